#include "gui/perform/Keyboard.h"

#include "app/AppState.h"
#include "midi/ArpRepeat.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
constexpr int first_drum_note = 36;
constexpr int controls_height = 30;
constexpr int control_gap = 4;
constexpr int slider_width = 140;
constexpr int switch_width = 76;
constexpr int key_columns = 12;
constexpr int drum_columns = 4;
constexpr int pad_gap = 4;
constexpr int status_note_on = 0x90;
constexpr int status_poly_pressure = 0xA0;
constexpr auto left_hand_key = "left_hand";
} // namespace

int Keyboard::Kit::held_count() const
{
    int n = 0;
    for (bool h : held)
        n += h ? 1 : 0;
    return n;
}

Keyboard::Keyboard (int mode, int pad_count, int first_note)
    : keyboard_mode (mode)
{
    setName ("Keyboard");
    kits.resize (1);
    pad_count = juce::jlimit (0, max_pads, pad_count);
    const int base = mode == keyboard_mode_drums ? first_drum_note : first_note;

    for (int i = 0; i < max_pads; ++i)
        pad_notes[(size_t) i] = juce::jlimit (0, 127, base + i);

    for (int i = 0; i < pad_count; ++i)
    {
        auto pad = std::make_unique<Pad> (this, i);
        pad->setButtonText (juce::MidiMessage::getMidiNoteName (pad_notes[(size_t) i], true, true, 4));
        addAndMakeVisible (*pad);
        pads.push_back (std::move (pad));

        auto slider = std::make_unique<MySlider> ("Vel " + juce::String (i + 1));
        slider->setSliderStyle (juce::Slider::LinearBar);
        slider->setRange (0, 127, 1);
        slider->setValue (default_velocity, juce::dontSendNotification);
        addChildComponent (*slider);
        velocity_sliders.push_back (std::move (slider));
    }

    vel_slider.setSliderStyle (juce::Slider::LinearBar);
    vel_slider.setRange (0, 127, 1);
    vel_slider.setValue (default_velocity, juce::dontSendNotification);
    addAndMakeVisible (vel_slider);

    for (auto* b : {&fixed_button, &vel_sens_button, &latch_button, &hold_button})
        make_switch (*b);

    vel_sens_button.setToggleState (true, juce::dontSendNotification);
    latch_button.onClick = [this] { latch_mode = latch_button.getToggleState(); };

    addAndMakeVisible (send_off_button);
    send_off_button.setButtonText ("Send Off");
    addChildComponent (after_touch_button);
    after_touch_button.setButtonText ("After Touch");
    after_touch_button.onStateChange = [this] { after_touch_mode = after_touch_button.isDown(); };

    if (mode == keyboard_mode_drums)
    {
        make_switch (quant_button);
        SelectionComponent::Options options;
        options.font_height = 13;
        repeat_grid.apply_options (repeat_rate_names().size(), 1, repeat_rate_names(), options);
        repeat_grid.set_selectable (false);
        addAndMakeVisible (repeat_grid);
    }
}

Keyboard::~Keyboard()
{
    stopTimer();
    selected_drum_pad = nullptr;
}

void Keyboard::make_switch (MyTextButton& button)
{
    button.setButtonText (button.getName());
    button.setClickingTogglesState (true);
    addAndMakeVisible (button);
}

juce::StringArray Keyboard::repeat_rate_names()
{
    juce::StringArray names{"Off"};
    for (const auto* label : qdk_midi::ArpRepeat::rate_labels)
        names.add (label);
    return names;
}

//==============================================================================
void Keyboard::note_on (int note, int velocity)
{
    if (listener != nullptr)
        listener->send_note_on (current().channel, note, velocity);
}

void Keyboard::note_off (int note)
{
    if (listener != nullptr)
        listener->send_note_off (current().channel, note);
}

void Keyboard::light_pads (int note, bool on)
{
    for (int i = 0; i < (int) pads.size(); ++i)
        if (get_sounding_note (i) == note)
            pads[(size_t) i]->setToggleState (on, juce::dontSendNotification);
}

void Keyboard::send_held_notes (bool)
{
    auto& kit = current();

    for (auto& pad : pads)
    {
        const int note = pad->get_sounding_note();

        if (pad->latched && pad->playing_note < 0)
        {
            const int velocity = pad->latch_velocity >= 0 ? pad->latch_velocity : (int) vel_slider.getValue();
            note_on (note, velocity);
            kit.set_held (note, true);
            pad->playing_note = note;
        }
        else if (!pad->latched && pad->playing_note >= 0)
        {
            note_off (pad->playing_note);
            kit.set_held (pad->playing_note, false);
            pad->playing_note = -1;
        }
    }
}

void Keyboard::update_chord_labels()
{
    for (auto& pad : pads)
        pad->repaint();
}

int Keyboard::take_press_velocity (int velocity)
{
    if (press_pending)
        return pending_velocity;

    press_pending = true;
    pending_velocity = velocity;
    startTimer (pending_press_ms);
    return velocity;
}

void Keyboard::timerCallback()
{
    stopTimer();
    press_pending = false;
}

int Keyboard::get_sounding_note (int pad_index) const
{
    if (auto* pad = get_pad (pad_index); pad != nullptr && pad->note >= 0)
        return pad->note;
    return pad_index >= 0 && pad_index < max_pads ? pad_notes[(size_t) pad_index] : -1;
}

//==============================================================================
void Keyboard::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff181818));
}

void Keyboard::resized()
{
    auto area = getLocalBounds().reduced (control_gap);
    auto row = area.removeFromTop (controls_height);

    vel_slider.setBounds (row.removeFromLeft (slider_width));
    for (auto* b : {&fixed_button, &vel_sens_button, &latch_button, &hold_button})
    {
        row.removeFromLeft (control_gap);
        b->setBounds (row.removeFromLeft (switch_width));
    }

    row.removeFromLeft (control_gap);
    after_touch_bounds = row.removeFromLeft (switch_width + 20);
    send_off_button.setBounds (after_touch_bounds);
    after_touch_button.setBounds (after_touch_bounds);

    if (keyboard_mode == keyboard_mode_drums)
    {
        row.removeFromLeft (control_gap);
        quant_button.setBounds (row.removeFromLeft (switch_width));
        // The repeat rates take a row of their own: their captions need the width.
        area.removeFromTop (control_gap);
        repeat_grid.setBounds (area.removeFromTop (controls_height));
        repeat_grid.layout_cells (true);
    }

    area.removeFromTop (control_gap);
    const int count = (int) pads.size();
    if (count == 0)
        return;

    const int columns = juce::jmin (count, keyboard_mode == keyboard_mode_drums ? drum_columns : key_columns);
    const int rows = (count + columns - 1) / columns;
    const int w = (area.getWidth() - pad_gap * (columns - 1)) / columns;
    const int h = (area.getHeight() - pad_gap * (rows - 1)) / rows;
    const bool mirrored = setting_left_hand();

    for (int i = 0; i < count; ++i)
    {
        // Drum pads count up from the bottom row, as on the instrument's pad grid.
        const int column = mirrored ? columns - 1 - i % columns : i % columns;
        const int r = keyboard_mode == keyboard_mode_drums ? rows - 1 - i / columns : i / columns;
        const juce::Rectangle<int> cell (area.getX() + column * (w + pad_gap), area.getY() + r * (h + pad_gap), w, h);
        pads[(size_t) i]->setBounds (cell);
        velocity_sliders[(size_t) i]->setBounds (cell.withTrimmedTop (cell.getHeight() * 3 / 4).reduced (2));
    }
}

//==============================================================================
bool setting_left_hand()
{
    auto settings = qdk_app::global_app_state();
    return settings != nullptr && (bool) settings->get_setting_or (left_hand_key, false);
}

//==============================================================================
Keyboard_MIDI_Output::Keyboard_MIDI_Output (qdk_midi::MIDIProcessor* processor_in, int port_in)
    : processor (processor_in)
    , port (port_in)
{
}

bool Keyboard_MIDI_Output::send (int status, int channel, int note, int value)
{
    if (processor == nullptr || channel < 1 || channel > 16 || note < 0 || note > 127)
        return false;

    // Straight to the port: the note path of the processor would put the notes on the port's
    // channel, and a drum kit plays on its own.
    const auto message = juce::MidiMessage (status + channel - 1, note, juce::jlimit (0, 127, value));
    return processor->send_raw (port, message);
}

void Keyboard_MIDI_Output::send_note_on (int channel, int note, int velocity)
{
    send (status_note_on, channel, note, velocity);
}

void Keyboard_MIDI_Output::send_note_off (int channel, int note)
{
    send (status_note_on, channel, note, 0);
}

void Keyboard_MIDI_Output::poly_pressure (int channel, int note, int value)
{
    send (status_poly_pressure, channel, note, value);
}

void Keyboard_MIDI_Output::set_repeat (int pad, int note, int velocity, int)
{
    if (processor != nullptr)
        processor->get_arp_repeat().start_repeat (pad, note, velocity == -1 ? -1 : juce::jlimit (0, 127, velocity), 0);
}

void Keyboard_MIDI_Output::set_repeat_velocity (int pad, int velocity)
{
    if (processor != nullptr)
        processor->get_arp_repeat().set_velocity (false, pad, juce::jlimit (0, 127, velocity));
}
} // namespace qdk_gui
