#pragma once

#include "gui/controls/MyCombo.h"

namespace qdk_gui
{
/** A selector of the randomiser and morph panels: its pop-up grid of names opens over the main
    window, just under the selector, wherever the panel sits in it (side panel or performance
    page). Outside a window the grid opens over the topmost component that holds the selector.

    The two patch selectors of each panel share `fill_patches`: 8 columns of slot labels, one row
    per 8 patches with at least 1 and at most 12, cells 50 px wide.

    Message thread only.
*/
class GridSelector : public MultiCombo
{
public:
    static constexpr int patch_columns = 8, max_patch_rows = 12, patch_cell_width = 50;

    using MultiCombo::MultiCombo;

    /** Rows of a patch grid for a list of count patches: 1 to 12. */
    static int patch_rows (int count);

    /** Fills both selectors with the names in a grid of 8 columns and rows rows (patch_rows of the
        list's size when rows is -1); the first selector then shows entry 0 and the second entry 1,
        or nothing when the list is shorter, without notification.
    */
    static void fill_patches (GridSelector& first, GridSelector& second, const juce::StringArray& names,
                              int rows = -1);

    /** The component the grid opens over: the main window holding the selector, else the topmost
        component holding it.
    */
    juce::Component* popup_window();

    void showPopup() override;

private:
    void adopt_window();
};
} // namespace qdk_gui
