#include "gui/panels/Presets_UI.h"

#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
Presets_UI::Presets_UI()
    : juce::Component ("Presets_UI")
{
    send_button.setButtonText ("Send");
    addAndMakeVisible (send_button);
}

Presets_UI::Presets_UI (int kind_in, int, int, bool)
    : juce::Component ("Presets_UI")
    , kind (kind_in)
{
    for (auto* button : {&load_button, &store_button})
    {
        button->setButtonText (button->getName());
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (preset_selector);
    load_button.onClick = [this] { load_preset (preset_selector.getSelectedItemIndex(), false, 0, false); };
    store_button.onClick = [this] { store_preset (preset_selector.getSelectedItemIndex()); };
}

Presets_UI::~Presets_UI()
{
    alive.reset();
}

void Presets_UI::set_presets (qdk_midi::Preset::Listener* listener, bool, qdk_midi::Presets* presets_in, int,
                              const Options& options_in, juce::String, juce::String)
{
    preset_listener = listener;
    presets = presets_in;
    options = options_in;
    refresh_names();
}

void Presets_UI::refresh_names()
{
    const int chosen = preset_selector.getSelectedItemIndex();
    preset_selector.clear (juce::dontSendNotification);

    for (int i = 0; presets != nullptr && i < presets->get_count(); ++i)
        if (auto* preset = presets->get (i))
            preset_selector.addItem (preset->get_name (false, false), i + 1);

    if (chosen >= 0)
        preset_selector.setSelectedItemIndex (chosen, juce::dontSendNotification);
}

bool Presets_UI::load_preset (int index, bool, int, bool)
{
    if (presets == nullptr || index < 0 || index >= presets->get_count())
        return false;

    if (options.discard_check != nullptr)
    {
        auto carry_on = [this, index, weak = std::weak_ptr<int> (alive)] (bool agreed)
        {
            if (agreed && !weak.expired())
                load_now (index);
        };

        if (!options.discard_check (carry_on))
            return false;
    }

    load_now (index);
    return true;
}

void Presets_UI::load_now (int index)
{
    auto* tuning = presets != nullptr ? presets->get (index, false, true, true) : nullptr;
    if (tuning == nullptr)
        return;

    preset_selector.setSelectedItemIndex (index, juce::dontSendNotification);

    qdk_midi::Preset::Load_Request request;
    request.part = kind;
    request.listener = preset_listener;
    tuning->load_gui (request);

    if (auto* engine = dynamic_cast<qdk_midi::MIDIProcessor*> (tuning->get_processor()))
        if (auto* sysex = engine->get_sysex_processor())
            sysex->send_tuning (index, -1);
}

bool Presets_UI::store_preset (int index)
{
    auto* tuning = presets != nullptr && index >= 0 && index < presets->get_count() ? presets->get (index) : nullptr;
    if (tuning == nullptr)
        return false;

    tuning->store_from_parameters (0, false, true);
    show_modified (false);
    return true;
}

void Presets_UI::tuning_received (int)
{
    refresh_names();
}

void Presets_UI::handleCommandMessage (int command)
{
    if (command == command_modified)
        show_modified (true);
    else if (command == command_not_modified)
        show_modified (false);
}

void Presets_UI::show_modified (bool on)
{
    modified = on;
    const auto colour =
        on ? juce::Colour (dirty_colour) : getLookAndFeel().findColour (juce::TextButton::buttonColourId);
    store_button.setColour (juce::TextButton::buttonColourId, colour);
    store_button.repaint();
}

void Presets_UI::resized()
{
    if (kind == 0)
        return;

    juce::FlexBox row;
    row.items.add (juce::FlexItem (preset_selector).withFlex (3.0f).withMargin ({0, 5, 0, 0}));
    row.items.add (juce::FlexItem (load_button).withFlex (1.0f).withMargin ({0, 5, 0, 0}));
    row.items.add (juce::FlexItem (store_button).withFlex (1.0f));
    row.performLayout (getLocalBounds().toFloat());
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
