/*
 * Small helpers for panel code: flex margins, letters, table colours, access to a control's slider
 * and caption, and a grid layout. They keep no state between calls. Null controls are accepted:
 * slider_of answers null, show_caption does nothing and layout_cells passes over them.
 */
#include "gui/panels/MacroPanelHelpers.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MySlider.h"

#include <vector>

namespace qdk_gui::macro_panels
{
juce::FlexItem::Margin margin (float left, float right, float top, float bottom)
{
    // JUCE's Margin takes its sides clockwise from the top, unlike this function's left, right,
    // top, bottom.
    return {top, right, bottom, left};
}

juce::String letter (int index, char first)
{
    return juce::String::charToString ((juce::juce_wchar) (first + index));
}

juce::Colour table_colour (qdk_app::AudioApp_Interface* app, int index)
{
    auto* state = app != nullptr ? app->get_app_state() : nullptr;

    if (state == nullptr || state->colours.isEmpty())
        return juce::Colour (0xffffffff);

    return juce::Colour ((juce::uint32) state->colours[juce::jlimit (0, state->colours.size() - 1, index)]);
}

juce::Slider* slider_of (juce::Component* control)
{
    if (auto* labelled = dynamic_cast<Labelled_Slider_Base*> (control))
        return labelled->get_slider();
    return dynamic_cast<juce::Slider*> (control);
}

void show_caption (juce::Component* control, bool show)
{
    if (auto* labelled = dynamic_cast<LabeledControl*> (control))
        labelled->set_label_layout (show, 0, -1, -1, -1, labelled->caption_colour_index, {});
    else if (auto* slider = dynamic_cast<MySlider*> (control))
        slider->show_name_label (show);
}

void layout_cells (const juce::Array<juce::Component*>& cells, int columns, int rows, int gap, bool between_only,
                   juce::Rectangle<int> area)
{
    constexpr int max_rows = 16;
    // Rows past max_rows are not laid out, and a negative count gives none: 20 becomes 16, -1
    // becomes 0.
    const int row_count = juce::jlimit (0, max_rows, rows);

    // Items keep references to their boxes: all rows are made before any is filled.
    std::vector<juce::FlexBox> boxes ((size_t) row_count);
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;

    for (int r = 0; r < row_count; ++r)
    {
        auto& box = boxes[(size_t) r];

        for (int c = 0; c < columns; ++c)
        {
            // An index past the end of the array reads as null. Null cells take no room, so with 5
            // cells in 4 columns the fifth gets the whole second row, less its margin.
            auto* cell = cells[r * columns + c];

            if (cell == nullptr)
                continue;

            const float right = !between_only || c < columns - 1 ? (float) gap : 0.0f;
            const float bottom = !between_only || r < row_count - 1 ? (float) gap : 0.0f;
            box.items.add (juce::FlexItem (*cell).withFlex (1.0f).withMargin (margin (0, right, 0, bottom)));
            cell->setVisible (true);
        }

        // A row without cells still takes its equal share of the height.
        column.items.add (juce::FlexItem (box).withFlex (1.0f));
    }

    column.performLayout (area);
}
} // namespace qdk_gui::macro_panels
