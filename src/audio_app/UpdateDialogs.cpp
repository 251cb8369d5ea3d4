/*
 * Builds the boxes of the update check and shows them through one replaceable object. The builders
 * only fill in a juce::MessageBoxOptions from their arguments; the object returned by get displays
 * it and passes the pressed button on. That object lives in a function-local static, which get
 * reads and set replaces.
 */
#include "audio_app/UpdateDialogs.h"

namespace qdk_audio_app
{
namespace
{
struct NativeUpdateDialogs final : UpdateDialogs
{
    void show (const juce::MessageBoxOptions& box, std::function<void (int)> answer) override
    {
        // The answer is moved into the lambda because the box is answered after show has returned.
        juce::AlertWindow::showAsync (box,
                                      [answer = std::move (answer)] (int result)
                                      {
                                          // Boxes that only inform come with an empty answer, and
                                          // calling an empty std::function throws.
                                          if (answer)
                                              answer (result);
                                      });
    }

    bool shift_held() override { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); }
};

// Returns the pointer itself by reference, so that set can assign to it.
std::shared_ptr<UpdateDialogs>& current_dialogs()
{
    static std::shared_ptr<UpdateDialogs> dialogs = std::make_shared<NativeUpdateDialogs>();
    return dialogs;
}

} // namespace

juce::MessageBoxOptions question_box (const juce::String& title, const juce::String& message)
{
    // The button order matters: the first gives 1 and the second 0, which offer_answered takes as
    // a refusal.
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::QuestionIcon)
        .withTitle (title)
        .withMessage (message)
        .withButton ("Ok")
        .withButton ("Cancel");
}

// The reference lasts only until set replaces the object, so fetch it anew for each use.
UpdateDialogs& UpdateDialogs::get()
{
    return *current_dialogs();
}

void UpdateDialogs::set (std::shared_ptr<UpdateDialogs> dialogs)
{
    // Null becomes a new native object, so the pointer is never empty and get need not test it.
    current_dialogs() = dialogs != nullptr ? std::move (dialogs) : std::make_shared<NativeUpdateDialogs>();
}

juce::MessageBoxOptions UpdateDialogs::info_box (const juce::String& title, const juce::String& message)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::InfoIcon)
        .withTitle (title)
        .withMessage (message)
        .withButton ("OK");
}

juce::MessageBoxOptions UpdateDialogs::offer_box (const juce::String& app_name, const juce::String& version_text,
                                                  bool installer_only)
{
    if (installer_only)
        return question_box (download_title, "Do you wish to download the latest installer?");

    // Only this text mentions SHIFT, because an installer-only offer has no version number to
    // skip.
    return question_box (download_title, "An updated version of " + app_name + " is available (" + version_text +
                                             ").\n\nDo you wish to download?\n\n(SHIFT-cancel to skip this release)");
}

juce::MessageBoxOptions UpdateDialogs::latest_box()
{
    return info_box (download_title, latest_message);
}

juce::MessageBoxOptions UpdateDialogs::not_configured_box()
{
    return info_box (download_title, "The update check is not configured.");
}

juce::MessageBoxOptions UpdateDialogs::beta_box()
{
    return info_box (beta_title, "A newer beta version is available.\n\nPlease check AppCenter to download.");
}

juce::MessageBoxOptions UpdateDialogs::failed_box (int status)
{
    // Status 404 gives "Download Failed (404)"; 0 means that no answer came.
    return info_box (juce::String (failed_title) + " (" + juce::String (status) + ")",
                     "The update could not be downloaded. Please try again later.\n\nIf the problem persists, "
                     "please contact " +
                         juce::String (support_address) + ".");
}

juce::MessageBoxOptions UpdateDialogs::cannot_write_box (const juce::File& target)
{
    return info_box (failed_title, "Cannot write:\n" + target.getFullPathName());
}

juce::MessageBoxOptions UpdateDialogs::complete_box (const juce::File& target)
{
    const auto where = "Downloaded to:\n\n" + target.getFullPathName();

#if JUCE_WINDOWS
    // A question here needs an answer callback, so download_finished passes one under the same
    // platform test.
    return question_box (complete_title, where + "\n\nLaunch now?");
#else
    // The installer is a Windows program: here it is only ever pointed at, never started.
    return info_box (complete_title, where);
#endif
}
} // namespace qdk_audio_app
