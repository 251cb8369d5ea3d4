#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qdk_audio_app
{
/** An Ok/Cancel question with the question icon: answer 1 is Ok, 0 Cancel (and Escape). */
juce::MessageBoxOptions question_box (const juce::String& title, const juce::String& message);

/** The boxes of the update check and the installer download: builders that say what each box
    shows, and the one object that shows them (replaceable, so that tests answer them headless).
*/
struct UpdateDialogs
{
    virtual ~UpdateDialogs() = default;

    /** Shows the box and returns at once; answer (when set) gets 1 for "Ok" and 0 for "Cancel" or
        for closing the box, on the message thread.
    */
    virtual void show (const juce::MessageBoxOptions& box, std::function<void (int)> answer) = 0;

    /** Whether SHIFT is held right now. */
    virtual bool shift_held() = 0;

    /** The dialogs in use: the platform's own unless replaced. Message thread. */
    static UpdateDialogs& get();

    /** Replaces the dialogs (tests); null brings back the platform's own. */
    static void set (std::shared_ptr<UpdateDialogs> dialogs);

    //==============================================================================
    static constexpr const char* download_title = "Download Update";
    static constexpr const char* complete_title = "Download Complete";
    static constexpr const char* beta_title = "Beta Update";
    static constexpr const char* failed_title = "Download Failed";
    static constexpr const char* latest_message = "You are running the latest version";
    static constexpr const char* support_address = "support@quillmere.com";

    /** "Download Update": Ok/Cancel, asking to download the installer. */
    static juce::MessageBoxOptions offer_box (const juce::String& app_name, const juce::String& version_text,
                                              bool installer_only);
    static juce::MessageBoxOptions latest_box();
    static juce::MessageBoxOptions not_configured_box();
    static juce::MessageBoxOptions beta_box();
    /** "Download Failed (status)": try again later, or contact support. */
    static juce::MessageBoxOptions failed_box (int status);
    static juce::MessageBoxOptions cannot_write_box (const juce::File& target);
    /** "Download Complete" with the installer's path; on Windows it asks whether to launch it. */
    static juce::MessageBoxOptions complete_box (const juce::File& target);

    /** An information box with one "OK" button. */
    static juce::MessageBoxOptions info_box (const juce::String& title, const juce::String& message);
};
} // namespace qdk_audio_app
