/*
 * Shows one audition panel over whichever patch bar asks: every accepted request rebinds the same
 * panel to that bar's set, raises it and makes it modal, and leaving the modal state hides it.
 */
#include "editions/zorva/MainGUI.h"

#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"

namespace qdk_vx::Zorva
{
qdk_gui::Audition& MainGUI::get_audition (qdk_gui::Presets_UI& bar)
{
    if (audition == nullptr)
    {
        // A bar with no positive bank size passes its set's size instead, so per_bank 0 and a set
        // of 128 give 128; later bars do not change it.
        audition = std::make_unique<qdk_gui::Audition> (bar.per_bank > 0         ? bar.per_bank
                                                        : bar.presets != nullptr ? bar.presets->get_size()
                                                                                 : 0);
        audition->midi_processor = get_midi_processor();
        audition->bank_count = bar.bank_count;
        audition->setBounds (audition_x, audition_y, audition_width, audition_height);
        addChildComponent (*audition);
    }
    return *audition;
}

void MainGUI::browse_for_presets (qdk_midi::Presets* set, qdk_gui::Presets_UI* bar, int index, int offset,
                                  const juce::String& kind_text)
{
    if (set == nullptr || bar == nullptr)
        return;
    auto& panel = get_audition (*bar);
    panel.set_presets (set, bar, index, offset, kind_text);
    panel.setVisible (true);
    panel.toFront (true);
    panel.grabKeyboardFocus();
    // The last argument stays false because the window's unique_ptr owns the panel and reuses it.
    panel.enterModalState (true,
                           juce::ModalCallbackFunction::create (
                               [safe = juce::Component::SafePointer<qdk_gui::Audition> (&panel)] (int)
                               {
                                   // The callback can run after the window has destroyed the
                                   // panel; the pointer is null then.
                                   if (safe != nullptr)
                                       safe->setVisible (false);
                               }),
                           false);
}
} // namespace qdk_vx::Zorva
