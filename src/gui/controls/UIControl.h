#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qdk_gui
{
/** The mapping state of a control that the look-and-feel reads: the short name some controls show
    when their text does not fit, and whether (and how) the control is a mapping target.

    The mapping menu and the selection modes that fill these fields belong to the controls
    themselves; the look-and-feel only reads them while painting.
*/
class UIControl
{
public:
    virtual ~UIControl() = default;

    /** Whether a mapping mode is choosing this control now, and in which mode. */
    bool has_mapping_target() const noexcept { return mapping_target != nullptr; }

    /** The colour that fills a knob or slider while a mapping mode runs. */
    juce::Colour get_mapping_fill() const noexcept
    {
        if (mapping_mode == 1 || mapping_mode == 2 || mapping_mode == 3 || mapping_mode == 9)
            return selected ? chosen_colour : juce::Colour (0xff555555);
        return chosen_colour;
    }

    /** The mapping fill applies for every mode but 6. */
    bool draws_mapping_fill() const noexcept { return has_mapping_target() && mapping_mode != 6; }

    juce::String ui_name;
    void* mapping_target = nullptr;
    int mapping_mode = 0;
    bool selected = false;
    juce::Colour chosen_colour{0xa08080ff};
    juce::Colour unchosen_colour{0xb0404040};
};
} // namespace qdk_gui
