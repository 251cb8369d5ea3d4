// One pad of the keyboard's grid under the mouse: the press height goes to the keyboard.

#include "gui/perform/Keyboard.h"

namespace qdk_gui
{
Keyboard::Pad::Pad (Keyboard* owner, int index_in)
    : MyTextButton ("Pad" + juce::String (index_in))
    , keyboard (owner)
    , index (index_in)
{
}

int Keyboard::Pad::percent_at (float y) const
{
    const int height = juce::jmax (1, getHeight());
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
} // namespace qdk_gui
