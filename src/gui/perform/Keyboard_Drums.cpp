// The keyboard in drum-pad mode: sixteen pads on the drum kit's notes, their velocity by press
// height or "Fixed", and per pad a note repeat that the kit's part plays while the pad is held
// (or, with "Latch", until it is pressed again or switched off). While "Select" is on, a press
// only chooses the pad whose settings the controls show and edit.
//
// What a pad shows: lit while it sounds (held), lit in another colour while its repeat plays, and
// framed while it is the chosen pad whose settings the controls show.

#include "gui/perform/Keyboard.h"

namespace qdk_gui
{
namespace
{
constexpr int highest_value = 127;
constexpr int controls_width = 110, pad_gap = 4, control_gap = 5, button_height = 30;
constexpr int repeat_cell_height = 25;
constexpr juce::uint32 drum_pad_colour = 0xffa8a8b8; // sounding; unlit pads are three times darker
constexpr juce::uint32 repeat_pad_colour = 0xffe8a040; // repeating
constexpr juce::uint32 chosen_frame_colour = 0xfff4f4f4;
constexpr float chosen_frame_width = 2.0f, chosen_frame_corner = 4.0f;
constexpr float drum_pad_off_amount = 2.0f;

/** The velocity of a press height (100 at the top edge); a drag beyond the pad stays in 0..127. */
int height_velocity (int percent)
{
    return juce::jlimit (0, highest_value, (int) (percent / 100.0 * highest_value));
}
} // namespace

const juce::StringArray Keyboard::repeat_rates{"Off", "1/4", "1/8", "1/16", "1/32"};

int Keyboard::kit_part()
{
    auto* c = current();
    return c != nullptr ? c->channel : -1;
}

void Keyboard::drum_pad_pressed (int pad, int percent)
{
    const int note = pad_note (pad);
    if (note == -1 || !juce::isPositiveAndBelow (pad, drum_pad_count))
        return;

    // The pad's own "Fixed" and velocity, which the controls show while it is the selected pad.
    auto& settings = repeat_settings[(size_t) pad];
    const int velocity = settings.fixed ? settings.velocity : height_velocity (percent);

    const bool changed = pad != selected_drum_pad;
    selected_drum_pad = pad;

    // With "Select" on, a press only chooses the pad whose settings the controls edit.
    const bool sounds = !select_button.getToggleState();
    if (listener != nullptr && sounds)
    {
        if (settings.rate > 0)
        {
            // The kit has one repeat: the pad's rate goes with it, from the next step when it plays.
            listener->set_repeat_division (kit_part(), repeat_divisions[(size_t) settings.rate], true);
            listener->repeat_note (kit_part(), note, velocity, 0);
            // Another pad's repeat on the kit has ended.
            for (int i = 0; i < drum_pad_count; ++i)
                if (i != pad)
                    repeat_settings[(size_t) i].active = false;
            settings.active = true;
        }
        else
        {
            listener->send_pad_note_on (kit_part(), note, velocity);
        }
    }

    auto& p = *pads[(size_t) pad];
    p.held = sounds;
    p.sounding_note = sounds ? note : -1;
    if (changed)
        show_drum_pad_settings (pad);
    show_drum_pad_lights();
}

void Keyboard::drum_pad_dragged (int pad, int percent)
{
    if (!juce::isPositiveAndBelow (pad, drum_pad_count))
        return;

    auto& settings = repeat_settings[(size_t) pad];
    // Only a press that plays moves the velocity: one that only selected the pad sounds nothing.
    if (settings.rate > 0 && !settings.fixed && pads[(size_t) pad]->held && listener != nullptr)
    {
        settings.velocity = height_velocity (percent);
        listener->set_repeat_velocity (kit_part(), settings.velocity);
    }
}

void Keyboard::drum_pad_released (int pad)
{
    auto* p = get_pad (pad);
    if (p == nullptr || !juce::isPositiveAndBelow (pad, drum_pad_count) || hold_active || after_touch_held)
        return;

    auto& settings = repeat_settings[(size_t) pad];
    // A press that only selected the pad started nothing to stop.
    const bool was_held = p->held;
    p->held = false;

    if (settings.rate > 0)
    {
        // A latched repeat plays on; the release of a pad whose repeat another pad took stops nothing.
        if (was_held && !settings.latch && settings.active)
        {
            settings.active = false;
            if (listener != nullptr)
                listener->repeat_note (kit_part(), -1, -1, 0);
        }
    }
    else if (p->sounding_note != -1 && listener != nullptr)
    {
        listener->send_pad_note_off (kit_part(), p->sounding_note);
    }
    p->sounding_note = -1;
    show_drum_pad_lights();
}

void Keyboard::assign_drum_notes()
{
    for (int i = 0; i < pad_count; ++i)
    {
        const bool drum = i < drum_pad_count;
        pad_notes[(size_t) i] = drum ? first_drum_note + i : -1;
        if (drum)
        {
            pads[(size_t) i]->set_text (note_label (first_drum_note + i));
            pads[(size_t) i]->set_colour (juce::Colour (drum_pad_colour), true, drum_pad_off_amount);
        }
    }
}

void Keyboard::show_drum_pad_lights()
{
    for (int i = 0; i < drum_pad_count; ++i)
    {
        auto& p = *pads[(size_t) i];
        const bool repeating = repeat_settings[(size_t) i].active;
        const juce::Colour lit (repeating ? repeat_pad_colour : drum_pad_colour);
        p.setColour (juce::TextButton::buttonOnColourId, lit);
        p.setColour (juce::TextButton::textColourOnId, MyTextButton::contrast_colour (lit));
        p.setToggleState (repeating || p.held, juce::dontSendNotification);
    }
    // The chosen pad's frame.
    repaint();
}

juce::Rectangle<float> Keyboard::chosen_pad_frame() const
{
    auto* p = get_pad (selected_drum_pad);
    if (!is_drum_pad() || p == nullptr || !p->isVisible() || !juce::isPositiveAndBelow (selected_drum_pad, drum_pad_count))
        return {};
    // In the gap around the pad, clear of its fill whether it is lit or not.
    return p->getBounds().toFloat().expanded (chosen_frame_width / 2.0f);
}

void Keyboard::paintOverChildren (juce::Graphics& g)
{
    const auto frame = chosen_pad_frame();
    if (frame.isEmpty())
        return;
    g.setColour (juce::Colour (chosen_frame_colour));
    g.drawRoundedRectangle (frame, chosen_frame_corner, chosen_frame_width);
}

void Keyboard::show_drum_pad_settings (int pad)
{
    if (!juce::isPositiveAndBelow (pad, drum_pad_count))
        return;

    const auto& settings = repeat_settings[(size_t) pad];
    vel_slider.setValue (settings.velocity, juce::dontSendNotification);
    fixed_button.setToggleState (settings.fixed, juce::dontSendNotification);
    latch_button.setToggleState (settings.latch, juce::dontSendNotification);
    repeat_grid.set_selected_index (settings.rate, false);
}

void Keyboard::repeat_rate_chosen (int rate)
{
    if (!juce::isPositiveAndBelow (selected_drum_pad, drum_pad_count) ||
        !juce::isPositiveAndBelow (rate, (int) repeat_divisions.size()))
        return;

    auto& settings = repeat_settings[(size_t) selected_drum_pad];
    settings.rate = rate;
    // The list shows the chosen pad's rate whoever chose it.
    repeat_grid.set_selected_index (rate, false);
    if (listener == nullptr || !settings.active)
        return;

    // A playing repeat takes the new rate, or stops with "Off".
    if (rate > 0)
    {
        listener->set_repeat_division (kit_part(), repeat_divisions[(size_t) rate], true);
    }
    else
    {
        settings.active = false;
        listener->repeat_note (kit_part(), -1, -1, 0);
        show_drum_pad_lights();
    }
}

void Keyboard::release_drum_pads()
{
    for (int i = 0; i < drum_pad_count; ++i)
    {
        auto& settings = repeat_settings[(size_t) i];
        auto& p = *pads[(size_t) i];
        if (settings.active)
        {
            settings.active = false;
            if (listener != nullptr)
                listener->repeat_note (kit_part(), -1, -1, 0);
        }
        else if (p.sounding_note != -1 && listener != nullptr)
        {
            listener->send_pad_note_off (kit_part(), p.sounding_note);
        }
        p.sounding_note = -1;
        p.held = false;
    }
    show_drum_pad_lights();
}

bool Keyboard::drum_button_clicked (juce::Button* button)
{
    if (!is_drum_pad())
        return false;

    const bool on = button->getToggleState();
    auto* settings =
        juce::isPositiveAndBelow (selected_drum_pad, drum_pad_count) ? &repeat_settings[(size_t) selected_drum_pad]
                                                                     : nullptr;
    if (button == &fixed_button)
    {
        if (settings != nullptr)
            settings->fixed = on;
    }
    else if (button == &latch_button)
    {
        if (settings == nullptr)
            return true;
        settings->latch = on;
        // Unlatching a repeat whose pad is no longer held ends it.
        if (!on && settings->active && !pads[(size_t) selected_drum_pad]->held)
        {
            settings->active = false;
            if (listener != nullptr)
                listener->repeat_note (kit_part(), -1, -1, 0);
            show_drum_pad_lights();
        }
    }
    else if (button == &send_off_button)
    {
        release_drum_pads();
    }
    else if (button != &select_button)
    {
        return false;
    }
    return true;
}

bool Keyboard::drum_slider_moved (juce::Slider* slider)
{
    if (!is_drum_pad() || slider != &vel_slider)
        return false;

    if (juce::isPositiveAndBelow (selected_drum_pad, drum_pad_count))
    {
        auto& settings = repeat_settings[(size_t) selected_drum_pad];
        settings.velocity = (int) slider->getValue();
        if (settings.active && listener != nullptr)
            listener->set_repeat_velocity (kit_part(), settings.velocity);
    }
    return true;
}

void Keyboard::layout_drum_pads()
{
    for (int i = 0; i < pad_count; ++i)
        pads[(size_t) i]->setVisible (i < drum_pad_count);

    // Only the drum pads' own controls show; the pads lie with the kit's lowest note at the bottom left.
    const std::array<juce::Component*, 6> shown{&vel_slider,      &fixed_button, &latch_button,
                                                &send_off_button, &repeat_grid,  &select_button};
    for (auto* child : getChildren())
        if (dynamic_cast<Pad*> (child) == nullptr)
            child->setVisible (std::find (shown.begin(), shown.end(), child) != shown.end());

    auto area = getLocalBounds().reduced (control_gap);
    auto controls = area.removeFromLeft (juce::jmin (controls_width, area.getWidth() / 3));
    area.removeFromLeft (control_gap);

    send_off_button.setBounds (controls.removeFromBottom (button_height));
    controls.removeFromBottom (control_gap);
    select_button.setBounds (controls.removeFromBottom (button_height));
    controls.removeFromBottom (control_gap);
    latch_button.setBounds (controls.removeFromBottom (button_height));
    controls.removeFromBottom (control_gap);
    repeat_grid.setBounds (controls.removeFromBottom (repeat_cell_height * repeat_rates.size()));
    controls.removeFromBottom (control_gap);
    fixed_button.setBounds (controls.removeFromBottom (button_height));
    controls.removeFromBottom (control_gap);
    vel_slider.setBounds (controls);

    const int rows = drum_pad_count / drum_pads_per_row;
    const int cell_w = area.getWidth() / drum_pads_per_row, cell_h = area.getHeight() / rows;
    for (int i = 0; i < drum_pad_count; ++i)
    {
        const int column = i % drum_pads_per_row, row = rows - 1 - i / drum_pads_per_row;
        pads[(size_t) i]->setBounds (juce::Rectangle<int> (area.getX() + column * cell_w, area.getY() + row * cell_h,
                                                           cell_w, cell_h)
                                         .reduced (pad_gap / 2));
    }
}
} // namespace qdk_gui
