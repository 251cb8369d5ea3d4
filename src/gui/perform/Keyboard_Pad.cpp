// The mouse side of one keyboard pad: press position to velocity, notes, note repeat, after-touch
// and latching.

#include "gui/perform/Keyboard.h"

namespace qdk_gui
{
namespace
{
constexpr float flash_level = 1.0f;
constexpr float flash_alpha_off = 0.8f;
constexpr float flash_alpha_latched = 0.8f;
constexpr float flash_alpha_drum = 0.5f;
constexpr double full_velocity = 127.0;
} // namespace

Keyboard::Pad::Pad (Keyboard* owner, int index_in)
    : MyTextButton ("Pad " + juce::String (index_in + 1))
    , keyboard (owner)
    , index (index_in)
{
}

double Keyboard::Pad::position_velocity (float y) const
{
    const int height = juce::jmax (1, getHeight());
    // A drag carries the position past the pad's edges; the velocity must stay a MIDI data byte.
    const int percent = juce::jlimit (0, 100, 100 - (int) (y / (float) height * 100.0f));
    return percent / 100.0 * full_velocity;
}

int Keyboard::Pad::get_channel() const
{
    return channel >= 1 ? channel : keyboard->current().channel;
}

int Keyboard::Pad::get_sounding_note() const
{
    return note >= 0 ? note : keyboard->pad_notes[(size_t) juce::jlimit (0, max_pads - 1, index)];
}

MySlider* Keyboard::Pad::velocity_slider() const
{
    return index < (int) keyboard->velocity_sliders.size() ? keyboard->velocity_sliders[(size_t) index].get() : nullptr;
}

//==============================================================================
void Keyboard::Pad::mouseDown (const juce::MouseEvent& e)
{
    MyTextButton::mouseDown (e);

    const double velocity = keyboard->is_fixed() ? keyboard->vel_slider.getValue() : position_velocity (e.position.y);

    if (keyboard->keyboard_mode == keyboard_mode_drums)
        press_drum (velocity);
    else
        press_key (velocity);
}

void Keyboard::Pad::press_drum (double velocity)
{
    auto* previous = keyboard->selected_drum_pad;

    if (previous != nullptr)
        previous->set_flash (false, juce::Colour (pad_off_colour), flash_level, flash_alpha_off);

    keyboard->selected_drum_pad = this;

    if (!keyboard->pad_select_mode)
    {
        auto& repeat = keyboard->repeat_settings[(size_t) index];

        if (repeat.rate != 0)
        {
            if (keyboard->listener != nullptr)
                keyboard->listener->set_repeat (index, get_sounding_note(), (int) velocity, 0);
            repeat.active = true;
            keyboard->update_chord_labels();
        }
        else if (keyboard->listener != nullptr)
        {
            keyboard->listener->send_note_on (get_channel(), get_sounding_note(), (int) velocity);
        }
    }

    if (previous != this)
        show_repeat_settings();

    set_flash (true, pad_colour, flash_level, flash_alpha_drum);
}

void Keyboard::Pad::show_repeat_settings()
{
    const auto& repeat = keyboard->repeat_settings[(size_t) index];
    keyboard->vel_slider.setValue (repeat.velocity, juce::dontSendNotification);
    keyboard->fixed_button.setToggleState (repeat.fixed, juce::dontSendNotification);
    keyboard->latch_button.setToggleState (repeat.latch, juce::dontSendNotification);
    keyboard->repeat_grid.set_selectable (repeat.latch);

    if (repeat.latch)
        keyboard->repeat_grid.set_selected_index (repeat.rate, false);

    keyboard->quant_button.setToggleState (repeat.quantise, juce::dontSendNotification);
}

void Keyboard::Pad::press_key (double velocity)
{
    auto& kit = keyboard->current();
    const int sounding = get_sounding_note();

    if (keyboard->latch_mode)
    {
        auto* slider = velocity_slider();

        if (latched)
        {
            set_flash (false, juce::Colour (pad_off_colour), flash_level, flash_alpha_off);
            if (slider != nullptr)
                slider->setVisible (false);
            latched = false;
            latch_velocity = -1;
        }
        else
        {
            set_flash (true, pad_colour, flash_level, flash_alpha_latched);
            if (slider != nullptr)
            {
                if (keyboard->is_hold() && keyboard->is_vel_sens())
                    slider->setVisible (true);
                slider->setValue ((int) velocity, juce::dontSendNotification);
            }
            latched = true;
            latch_velocity = keyboard->is_vel_sens() ? (int) velocity : -1;
        }

        keyboard->send_held_notes (true);
        return;
    }

    if (latched && keyboard->after_touch_mode)
    {
        // A second press on a held key while after-touch is on presses harder, it is not a new note.
        if (keyboard->listener != nullptr)
            keyboard->listener->poly_pressure (kit.channel, sounding, (int) velocity);
        return;
    }

    latched = true;
    latch_velocity = -1;

    const bool from_position = keyboard->velocity_mode == 1 && keyboard->is_vel_sens() && !keyboard->is_fixed();
    const int v =
        keyboard->take_press_velocity (from_position ? (int) velocity : (int) keyboard->vel_slider.getValue());

    keyboard->light_pads (sounding, true);
    kit.set_held (sounding, true);
    keyboard->note_on (sounding, v);
    playing_note = sounding;

    if (keyboard->after_touch_option && keyboard->is_vel_sens())
    {
        keyboard->after_touch_button.setBounds (keyboard->after_touch_bounds);
        keyboard->after_touch_button.toFront (false);
        keyboard->after_touch_button.setVisible (true);
        keyboard->send_off_button.setVisible (false);
    }
}

//==============================================================================
void Keyboard::Pad::mouseDrag (const juce::MouseEvent& e)
{
    MyTextButton::mouseDrag (e);

    const int v = (int) position_velocity (e.position.y);

    if (keyboard->keyboard_mode == keyboard_mode_drums)
    {
        auto& repeat = keyboard->repeat_settings[(size_t) index];

        if (repeat.rate != 0 && !keyboard->is_fixed())
        {
            if (keyboard->listener != nullptr)
                keyboard->listener->set_repeat_velocity (index, v);
            repeat.velocity = v;
        }
        return;
    }

    auto& kit = keyboard->current();

    if (keyboard->after_touch_mode)
    {
        if (kit.is_held (get_sounding_note()) && keyboard->listener != nullptr)
            keyboard->listener->poly_pressure (kit.channel, get_sounding_note(), v);
    }
    else if (keyboard->latch_mode && !keyboard->is_hold() && keyboard->is_vel_sens() && latched)
    {
        latch_velocity = v;
        keyboard->send_held_notes (true);
    }
}

//==============================================================================
void Keyboard::Pad::mouseUp (const juce::MouseEvent& e)
{
    MyTextButton::mouseUp (e);

    if (keyboard->is_hold() || keyboard->after_touch_mode)
        return;

    if (keyboard->keyboard_mode == keyboard_mode_drums)
    {
        auto& repeat = keyboard->repeat_settings[(size_t) index];

        if (repeat.rate != 0)
        {
            if (!repeat.latch)
            {
                repeat.active = false;
                if (keyboard->listener != nullptr)
                    keyboard->listener->set_repeat (index, -1, -1, 0);
            }
        }
        else if (keyboard->listener != nullptr)
        {
            keyboard->listener->send_note_off (get_channel(), get_sounding_note());
        }
        return;
    }

    auto& kit = keyboard->current();
    const int sounding = get_sounding_note();

    // A latched key keeps sounding after the release: the press toggled it, the release only
    // puts its light out. The next press on it releases it.
    if (keyboard->latch_mode)
    {
        keyboard->light_pads (sounding, false);
        return;
    }

    if (kit.held_count() == 1)
    {
        keyboard->after_touch_button.setVisible (false);
        keyboard->send_off_button.setVisible (true);
    }

    keyboard->light_pads (sounding, false);
    latched = false;
    latch_velocity = -1;

    if (playing_note >= 0)
    {
        keyboard->note_off (playing_note);
        kit.set_held (playing_note, false);
        playing_note = -1;
    }
}
} // namespace qdk_gui
