#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_app
{
class AudioApp_Interface;
}

namespace qdk_gui
{
/** What the macro, modulation-slot and V-Macro panels share. Message thread. */
namespace macro_panels
{
/** A flex margin given left, right, top, bottom. */
juce::FlexItem::Margin margin (float left, float right, float top, float bottom);

/** The letter of a destination: first ('A' or 'a') plus the index. */
juce::String letter (int index, char first);

/** The application colour table's entry (clamped to the table); white when the table is empty. */
juce::Colour table_colour (qdk_app::AudioApp_Interface* app, int index);

/** The slider of a control: the inner slider of a labelled one, else the control when it is one. */
juce::Slider* slider_of (juce::Component* control);

/** Shows or hides a control's caption: a labelled control's above it, a plain slider's own name. */
void show_caption (juce::Component* control, bool show);

/** Lays the panels out in rows of columns (cells flex 1, rows flex 1) over the area, and shows the
    ones placed. The gap stands right of and below every cell, or with between_only only between
    cells.
*/
void layout_cells (const juce::Array<juce::Component*>& cells, int columns, int rows, int gap, bool between_only,
                   juce::Rectangle<int> area);
} // namespace macro_panels
} // namespace qdk_gui
