// The MIDI processor's tuning collection: the tuning bank, the current table and the hand-over of
// received dumps.

#include "midi/MIDIProcessor.h"

#include "library/Presets.h"
#include "library/Tuning.h"

namespace qdk_midi
{
void MIDIProcessor::set_tuning_note (int, int note, int target, int fine)
{
    current_tuning.set_entry (note, target, fine);
    current_tuning.changed = true;
}

void MIDIProcessor::set_tuning_bank (std::unique_ptr<Presets> bank)
{
    {
        // A dump being read on the MIDI input thread finishes with the old bank first.
        const juce::ScopedLock sl (input_lock);
        std::swap (tuning_bank, bank);
    }
    // The old bank goes here, outside the lock.
}

TuningData::TuningTable* MIDIProcessor::get_tuning_table (int index) const
{
    auto* tuning = tuning_bank != nullptr ? dynamic_cast<Tuning*> (tuning_bank->get (index)) : nullptr;
    return tuning != nullptr ? &tuning->table : nullptr;
}

void MIDIProcessor::tuning_name_received (int index, const juce::String& name)
{
    // Patch names are the message thread's: the GUI reads them without a lock.
    auto rename = [index, name] (MIDIProcessor& processor)
    {
        if (auto* tuning = processor.tuning_bank != nullptr ? processor.tuning_bank->get (index) : nullptr)
            tuning->set_name (name, false);
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        rename (*this);
        return;
    }

    juce::WeakReference<MIDIProcessor> self (this);
    juce::MessageManager::callAsync (
        [self, rename]
        {
            if (auto* processor = self.get())
                rename (*processor);
        });
}
} // namespace qdk_midi
