#include "gui/panels/Presets_UI.h"

namespace qdk_gui
{
Presets_UI::Presets_UI()
    : juce::Component ("Presets_UI")
{
    send_button.setButtonText ("Send");
    addAndMakeVisible (send_button);
}

Presets_UI::~Presets_UI()
{
    alive.reset();
}

void Presets_UI::show_dirty_colour (bool dirty)
{
    // The engine's automatic sending reports from its own thread: dropping that call would leave
    // "Send" showing a state that is no longer true.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync (
            [this, dirty, weak = std::weak_ptr<int> (alive)]
            {
                if (!weak.expired())
                    show_dirty_colour (dirty);
            });
        return;
    }

    if (dirty == dirty_shown)
        return;

    send_button.setColour (juce::TextButton::buttonColourId, juce::Colour (dirty ? dirty_colour : clean_colour));
    dirty_shown = dirty;
}
} // namespace qdk_gui
