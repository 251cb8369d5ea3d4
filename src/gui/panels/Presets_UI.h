#pragma once

#include "gui/controls/MyTextButton.h"
#include "library/Preset.h"
#include "midi/Sysex_Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qdk_midi
{
class Presets;
}

namespace qdk_gui
{
/** The main window's patch bar, as far as the panels see it: whether it is expanded, and its
    "Send" button, which shows while the edited patch has not been sent.

    The tuning page's variant works on the collection of tuning presets: a selector of the
    presets, "Load" (the chosen preset becomes the working table and goes to the instrument) and
    "Store" (the working table goes into the chosen preset). While the working table has edits
    that no preset holds, the store buttons are dark red.
*/
class Presets_UI : public juce::Component, public qdk_midi::Sysex_Processor::Listener
{
public:
    struct Options
    {
        /** Asked before the loaded preset changes, with the step that carries on (true: the user
            agreed to drop edits). Answers true when the change may go ahead at once.
        */
        std::function<bool (std::function<void (bool)>)> discard_check;
    };

    /** Commands posted to the bar (postCommandMessage). */
    static constexpr int command_modified = 5;
    static constexpr int command_not_modified = 6;

    Presets_UI();
    /** The variant for a preset kind (the tuning page passes its tuning page kind). */
    Presets_UI (int kind, int, int, bool);
    ~Presets_UI() override;

    /** Binds the bar to a collection; the listener hears every preset loaded through the bar. */
    void set_presets (qdk_midi::Preset::Listener* listener, bool, qdk_midi::Presets* presets, int,
                      const Options& options, juce::String, juce::String);

    /** Loads preset index into the working table and sends it, after the discard check agreed.
        Answers whether it was loaded now (false: refused, or waiting for the user).
    */
    bool load_preset (int index, bool, int, bool);

    /** The working table into preset index, stored; clears the modified mark. */
    bool store_preset (int index);

    bool is_modified() const noexcept { return modified; }
    void handleCommandMessage (int command) override;
    void resized() override;
    void tuning_received (int index) override;

    /** Fills the selector with the collection's names, keeping the choice. */
    void refresh_names();

    /** Paints "Send" for the state (dark red while the edit still has to be sent). Any thread:
        a call from another thread is carried out on the message thread.
    */
    void show_dirty_colour (bool dirty);

    bool is_expanded() const noexcept { return expanded; }

    static constexpr juce::uint32 dirty_colour = 0xff8b0000;
    static constexpr juce::uint32 clean_colour = 0xff555555;

    bool expanded = false;
    MyTextButton send_button{"Send"};

    int kind = 0;
    qdk_midi::Presets* presets = nullptr;
    qdk_midi::Preset::Listener* preset_listener = nullptr;
    Options options;
    juce::ComboBox preset_selector{"Tuning"};
    MyTextButton load_button{"Load"}, store_button{"Store"};

private:
    void load_now (int index);
    void show_modified (bool on);

    bool modified = false;
    bool dirty_shown = false;
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Presets_UI)
};
} // namespace qdk_gui
