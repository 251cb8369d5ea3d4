/*
 * Runs a step-sequence page whose five buttons act on one working sequence. The constructor
 * registers the page with its bank and buttons, and the destructor undoes both. A click is
 * dispatched to a private action; edits in the bank, Paste and a finished Load all reach
 * mark_changed. Load and Save hand the edit buffer to the listeners, which carry the sequence
 * between patch and page.
 */
#include "gui/sequence/SynthSeq.h"

#include "gui/sequence/StepPageSupport.h"
#include "library/FileIO.h"
#include "library/Preset.h"

namespace qdk_gui
{
SynthSeq::SynthSeq()
    : UIComponent_Base ("SynthSeq")
{
    addAndMakeVisible (step_bank);
    step_page::attach_buttons (*this, buttons(), this);
    step_bank.add_listener (this);
}

SynthSeq::~SynthSeq()
{
    step_bank.remove_listener (this);
    step_page::detach_buttons (buttons(), this);
}

void SynthSeq::resized()
{
    step_page::layout (*this, buttons(), step_bank);
}

void SynthSeq::buttonClicked (juce::Button* button)
{
    // The actions stand in the same order as the pointers in buttons(): Send, Copy, Paste, Load,
    // Save. Change both together.
    step_page::dispatch (button, buttons(),
                         {[this] { step_page::send (listeners, send_button); }, [this] { copy(); }, [this] { paste(); },
                          [this] { load(); }, [this] { save(); }});
}

void SynthSeq::mark_changed()
{
    step_page::mark_changed (*this, send_button);
}

void SynthSeq::copy()
{
    clipboard_seq = current_seq;
    paste_button.setEnabled (true);
}

void SynthSeq::paste()
{
    current_seq = clipboard_seq;
    // The bank is pointed at current_seq, not at the clipboard, so the page goes on editing its
    // own copy.
    step_bank.set_sequence (&current_seq);
    mark_changed();
}

void SynthSeq::load()
{
    step_page::load_for_edit_buffer (
        *this, &qdk_midi::FileIO::load_single_synth_seq,
        [] (qdk_midi::Preset& stand_in, const qdk_midi::Preset& target)
        {
            if (target.sequence != nullptr)
                stand_in.sequence = std::make_unique<qdk_midi::SynthSeqData> (*target.sequence);
        },
        [] (const qdk_midi::Preset& stand_in, qdk_midi::Preset& target)
        {
            if (stand_in.sequence != nullptr && target.sequence != nullptr)
                *target.sequence = *stand_in.sequence;
        },
        [safe = juce::Component::SafePointer<SynthSeq> (this)] (qdk_midi::Preset* target)
        {
            // The page can be deleted before this callback runs; the SafePointer then reads null.
            if (safe == nullptr)
                return;
            safe->mark_changed();
            safe->listeners.call ([target] (Listener& l) { l.copy_seq_from_patch (target); });
        });
}

void SynthSeq::save()
{
    auto* target = step_page::edit_buffer (get_midi_processor());
    if (target == nullptr)
        return;

    // The patch holds the sequence before any dialog opens, whatever the user then does.
    listeners.call ([target] (Listener& l) { l.copy_seq_to_patch (target); });
    qdk_midi::FileIO::save_single_synth_seq ("xml", target, true, {});
}
} // namespace qdk_gui
