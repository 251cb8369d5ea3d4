/*
 * Fills the paired patch selectors and decides which component their pop-up grid lives in. Filling
 * and opening both look up the parent chain for the window first, and hand the grid over if its
 * place has changed. A selector without a parent finds no window, so its owner stays as it was
 * until a later call.
 */
#include "gui/perform/GridSelector.h"

#include "app/MainGUI_Interface.h"
#include "gui/panels/UIComponent_Base.h"

namespace qdk_gui
{
int GridSelector::patch_rows (int count)
{
    // 40 patches give 5 rows; an empty list still gets 1, and 200 patches stop at 12.
    return juce::jlimit (1, max_patch_rows, count / patch_columns);
}

void GridSelector::fill_patches (GridSelector& first, GridSelector& second, const juce::StringArray& names, int rows)
{
    SelectionComponent::Options options;
    options.cell_width = patch_cell_width;
    options.fill_combo = true;
    options.auto_width = false;
    options.spare_flag_a = false;
    const int grid_rows = rows > 0 ? rows : patch_rows (names.size());

    for (auto* combo : {&first, &second})
    {
        combo->adopt_window();
        combo->set_items (patch_columns, grid_rows, names, options);
    }

    first.setSelectedItemIndex (names.isEmpty() ? -1 : 0, juce::dontSendNotification);
    if (names.size() > 1)
        second.setSelectedItemIndex (1, juce::dontSendNotification);
    else
        second.setSelectedId (0, juce::dontSendNotification);
}

juce::Component* GridSelector::popup_window()
{
    // A panel's main window counts only if it contains this selector; otherwise the search goes on
    // to the outer panels.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* panel = dynamic_cast<UIComponent_Base*> (p))
            if (auto* window = dynamic_cast<juce::Component*> (panel->get_main_gui());
                window != nullptr && window->isParentOf (this))
                return window;
    return getParentComponent() != nullptr ? getTopLevelComponent() : nullptr;
}

void GridSelector::adopt_window()
{
    // The grid belongs to the window and is placed from the panel the selector sits in. Panels
    // move between the side panel and the pages, so this is asked again at every opening.
    auto* panel = getParentComponent();
    auto* window = popup_window();
    if (panel == nullptr || window == nullptr)
        return;
    // One difference is enough: in the same window, a new panel still changes where the grid is
    // placed from.
    if (owner_component != panel || get_holder() != window || get_grid().getParentComponent() != window)
        set_owner (panel, window);
}

void GridSelector::showPopup()
{
    adopt_window();
    MultiCombo::showPopup();
}
} // namespace qdk_gui
