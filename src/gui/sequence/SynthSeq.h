#pragma once

#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/sequence/StepPageSupport.h"
#include "gui/sequence/MultiStepBank.h"
#include "library/SynthSeqData.h"

namespace qdk_midi
{
class Preset;
}

namespace qdk_gui
{
/** The step-sequencer editor page: the step bank beside Send, Copy, Paste, Load and Save. It holds
    the sequence the bank edits; its listener (the main window) moves it between the patch and the
    page.

    Message thread only.
*/
class SynthSeq : public UIComponent_Base, public juce::Button::Listener, public MultiStepBank::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Send the edit buffer to the instrument. */
        virtual void send_edit_buffer() = 0;
        /** Show the patch's sequence in the page. */
        virtual void copy_seq_from_patch (qdk_midi::Preset* preset) = 0;
        /** Store the page's sequence in the patch. */
        virtual void copy_seq_to_patch (qdk_midi::Preset* preset) = 0;
    };

    SynthSeq();
    ~SynthSeq() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    void step_field_changed (int, int, int) override { mark_changed(); }
    void setting_changed (int, int) override { mark_changed(); }
    void step_on_changed (int, bool) override { mark_changed(); }
    void step_active_changed (int, bool) override { mark_changed(); }

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    MultiStepBank step_bank;
    qdk_midi::SynthSeqData current_seq;
    qdk_midi::SynthSeqData clipboard_seq;
    MyTextButton send_button{"Send"};
    MyTextButton copy_button{"Copy"};
    MyTextButton paste_button{"Paste"};
    MyTextButton load_button{"Load"};
    MyTextButton save_button{"Save"};
    juce::ListenerList<Listener> listeners;

private:
    step_page::Buttons buttons() { return {&send_button, &copy_button, &paste_button, &load_button, &save_button}; }
    void mark_changed();
    void copy();
    void paste();
    void load();
    void save();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthSeq)
};
} // namespace qdk_gui
