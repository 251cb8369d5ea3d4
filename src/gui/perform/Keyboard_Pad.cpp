// One pad of the keyboard's grid under the mouse: the press height goes to the keyboard. A pad
// latched in latch mode flashes and may show its own velocity slider.

#include "gui/perform/Keyboard.h"

namespace qdk_gui
{
// The name carries the index as given, so the pad at index 0 is named "Pad0". The keyboard is held
// as a plain pointer and used without a test by the mouse handlers, so it must outlive the pad.
Keyboard::Pad::Pad (Keyboard* owner, int index_in)
    : MyTextButton ("Pad" + juce::String (index_in))
    , keyboard (owner)
    , index (index_in)
{
}

int Keyboard::Pad::percent_at (float y) const
{
    // A pad that has no height yet counts as one pixel high, which avoids a division by zero.
    const int height = juce::jmax (1, getHeight());
    // The top edge gives 100 and the bottom 0: at height 50, y = 10 gives 100 - 20 = 80. Nothing
    // is clamped here, so a drag above the pad passes 100 and one below it goes negative.
    return 100 - (int) (y * 100.0f / (float) height);
}

void Keyboard::Pad::mouseDown (const juce::MouseEvent& e)
{
    MyTextButton::mouseDown (e);
    keyboard->pad_pressed (index, percent_at (e.position.y));
}

void Keyboard::Pad::mouseDrag (const juce::MouseEvent& e)
{
    MyTextButton::mouseDrag (e);
    keyboard->pad_dragged (index, percent_at (e.position.y));
}

void Keyboard::Pad::mouseUp (const juce::MouseEvent& e)
{
    MyTextButton::mouseUp (e);
    keyboard->pad_released (index);
}

void Keyboard::Pad::resized()
{
    MyTextButton::resized();
    if (velocity_slider != nullptr)
    {
        // A quarter of the pad, at least 12 pixels, but no wider than the pad: 80 gives 20, 30
        // gives 12, 8 gives 8.
        constexpr int slider_share = 4, slider_min_width = 12;
        const int w = juce::jmin (getWidth(), juce::jmax (slider_min_width, getWidth() / slider_share));
        velocity_slider->setBounds (getLocalBounds().removeFromRight (w));
    }
}

void Keyboard::Pad::set_latched (bool on, int latched_on_note, int velocity, juce::Colour colour)
{
    latched = on;
    latched_note = on ? latched_on_note : -1;
    latch_velocity = on ? velocity : -1;
    constexpr float flash_level = 1.0f, flash_alpha = 0.8f;
    if (on)
        set_flash (true, colour, flash_level, flash_alpha);
    else
        set_flash (false, off_colour);
}

juce::Slider& Keyboard::Pad::get_velocity_slider()
{
    if (velocity_slider == nullptr)
    {
        velocity_slider = std::make_unique<juce::Slider> (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
        velocity_slider->setName ("Velocity");
        velocity_slider->setRange (1, 127, 1);
        velocity_slider->setTooltip ("Velocity of the latched note");
        velocity_slider->onValueChange = [this]
        {
            // An unlatched pad keeps its latch_velocity of -1 whatever the slider does.
            if (!latched)
                return;
            latch_velocity = (int) velocity_slider->getValue();
            keyboard->send_held_notes();
        };
        addChildComponent (*velocity_slider);
        // The pad's own size has not changed, so the new slider is placed by hand; it stays hidden
        // until someone shows it.
        resized();
    }
    return *velocity_slider;
}
} // namespace qdk_gui
