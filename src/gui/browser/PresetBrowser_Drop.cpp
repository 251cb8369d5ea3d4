/*
 * Turns a drop of cells between or within the two browser panes into changes to the patch slots of
 * the destination set. The drop is resolved to a pane and a cell, the dragged patches are copied
 * into drag_list, and a Drop_Plan describes the change in slot positions. apply_drop() then works
 * through Set_Slots, which reads and writes the real set. The copies must be complete before that
 * call, because source and destination can be the same set and a slot may be overwritten while it
 * is still needed.
 */
#include "gui/browser/PresetBrowser.h"

#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"

namespace qdk_gui
{
using namespace browser_rules;

namespace
{
/** A patch set and the drag list as the drop rules see them. */
class Set_Slots : public Drop_Slots
{
public:
    // Holds references only, so the set and the drag list must outlive this object and the list
    // must not change while it is in use.
    Set_Slots (qdk_midi::Presets& set_in, juce::OwnedArray<qdk_midi::Preset>& dragged_in,
               qdk_app::AudioApp_Interface* app_in, bool save_in)
        : set (set_in)
        , dragged (dragged_in)
        , app (app_in)
        , save (save_in)
    {
    }

    int size() const override { return set.get_count(); }

    void copy_slot (int to, int from) override
    {
        auto* target = set.get (to, true);
        auto* source = set.get (from, true);
        if (target != nullptr && source != nullptr)
            target->copy_from (*source, true);
    }

    // j is a position in the drag list, not a slot; a position outside the list leaves the target
    // slot as it is.
    void put_dragged (int to, int j) override
    {
        auto* target = set.get (to, true);
        if (target != nullptr && j >= 0 && j < dragged.size())
            target->copy_from (*dragged[j], true);
    }

    // Automatic saving applies only when save is set, which drop() does for the main set and not
    // for the user bank.
    void changed (int slot) override
    {
        if (save && app != nullptr)
            app->auto_save (slot, false, true, false);
    }

private:
    qdk_midi::Presets& set;
    juce::OwnedArray<qdk_midi::Preset>& dragged;
    qdk_app::AudioApp_Interface* app;
    bool save;
};

/** The property in which every cell of a grid carries its own position. */
const juce::Identifier cell_drag_index ("drag_index");

// A bank choice alone does not count as a filter: the cells then still follow the slots in order
// and differ from them only by a fixed offset.
bool is_filtered_internal (const PresetBrowserSelectionComponent& pane)
{
    const auto& f = pane.filter;
    return pane.source == source_internal &&
           (f.category != -1 || f.genre != -1 || f.rating != rating_any || f.name_text.isNotEmpty() ||
            std::any_of (f.user_fields.begin(), f.user_fields.end(), [] (const auto& e) { return e.second != 0; }));
}
} // namespace

// Returns positions in the source's whole list, not on the visible page. If the dragged component
// is gone or is no cell of this grid, the selection is used as it stands.
juce::Array<int> PresetBrowser::dragged_cells (PresetBrowserSelectionComponent& source, const SourceDetails& details)
{
    auto selected = source.grid.get_selected_indexes();

    // A cell dragged from outside the selection is dragged alone: the press that started the drag
    // has not selected it.
    auto* cell = details.sourceComponent.get();
    const auto drag_index = cell != nullptr ? cell->getProperties()[cell_drag_index] : juce::var();
    if (cell != nullptr && cell->getParentComponent() == &source.grid && drag_index.isInt() && (int) drag_index >= 0)
    {
        // The property counts from the first visible cell: with 40 as the first visible index,
        // cell 3 is position 43.
        const int dragged = source.grid.get_visible_range().first + (int) drag_index;
        if (!selected.contains (dragged))
            selected = {dragged};
    }
    return selected;
}

bool PresetBrowser::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    return organiser && (description == PresetBrowserSelectionComponent::left_drag_description ||
                         description == PresetBrowserSelectionComponent::right_drag_description);
}

// The modifier keys are read at the moment of release and passed on, so drop() itself does not
// depend on the keyboard.
void PresetBrowser::itemDropped (const SourceDetails& details)
{
    const auto mods = juce::ModifierKeys::currentModifiers;
    drop (details, mods.isCtrlDown(), mods.isShiftDown());
}

// Takes a point relative to the pane and returns a position in the whole list, or -1 for the
// header, a gap between cells or a point outside.
int PresetBrowser::drop_index (PresetBrowserSelectionComponent& pane, juce::Point<int> point)
{
    point.y -= pane_header_height;
    if (point.x < 0 || point.y < 0)
        return -1;

    // Cell bounds are in the grid's space; the grid sits at the pane's origin below the header.
    const auto in_grid = point + juce::Point<int> (0, pane_header_height) - pane.grid.getPosition();
    for (int i = 0; i < pane.grid.get_cell_count(); ++i)
    {
        auto area = juce::Rectangle<int>();
        if (auto* cell = pane.grid.get_cell (i, true))
            area = cell->getBounds();
        // A cell and its companion count as one target. The union is the smallest rectangle around
        // both, so a drop on the space between them counts too.
        if (auto* companion = pane.grid.get_cell (i, false); companion != nullptr && !companion->getBounds().isEmpty())
            area = area.isEmpty() ? companion->getBounds() : area.getUnion (companion->getBounds());
        if (!area.isEmpty() && area.contains (in_grid))
            return pane.grid.get_visible_range().first + i;
    }
    return -1;
}

void PresetBrowser::drop (const SourceDetails& details, bool ctrl, bool shift)
{
    if (!organiser)
        return;

    const auto description = details.description.toString();
    PresetBrowserSelectionComponent* destination = nullptr;
    for (auto* pane : {&left_pane, &right_pane})
        if (pane->getBounds().contains (details.localPosition))
            destination = pane;
    if (destination == nullptr)
        return;

    // The description tells which pane the drag began in; anything but the right pane's
    // description is taken as the left.
    const bool from_right = description == PresetBrowserSelectionComponent::right_drag_description;
    auto& source = from_right ? right_pane : left_pane;
    const bool same_pane = &source == destination;

    const int index = drop_index (*destination, details.localPosition - destination->getPosition());
    if (index < 0)
        return;

    auto* main = get_main_presets();
    auto set_of = [this, main] (PresetBrowserSelectionComponent& pane)
    { return pane.source == source_internal ? main : user_bank.get(); };
    const int bank_size = main == nullptr ? 0 : main->get_per_bank_count();
    // First slot of the bank a pane shows. With 100 patches per bank, bank 2 starts at 200; a
    // negative bank, meaning no single bank, starts at 0, as does the user bank.
    auto offset_of = [bank_size] (const PresetBrowserSelectionComponent& pane)
    { return pane.source == source_internal ? bank_size * juce::jmax (0, pane.filter.bank) : 0; };

    // Copies of the dragged patches, in selection order.
    const auto selected = dragged_cells (source, details);
    drag_list.clear();
    for (const int cell : selected)
    {
        const qdk_midi::Preset* from = nullptr;
        auto* source_set = source.get_presets();

        switch (source.source)
        {
            case source_internal:
                // shown_indexes translates a cell into its slot, which also holds for a filtered
                // list.
                if (cell >= 0 && cell < (int) source.shown_indexes.size() && source_set != nullptr)
                    from = source_set->get (source.shown_indexes[(size_t) cell], true);
                break;
            case source_external:
            {
                // An entry the database no longer finds would copy whatever the temporary patch
                // holds: it is left out.
                auto* db = get_db();
                auto* entry = db != nullptr && cell >= 0 && cell < source.entry_keys.size()
                                  ? db->get_entry (source.filter.path + 1, source.entry_keys[cell])
                                  : nullptr;
                if (entry != nullptr && source_set != nullptr)
                {
                    if (pane_listener != nullptr)
                        pane_listener->load_browser_entry (entry, false);
                    // Each entry passes through the same temporary patch, so its copy has to be
                    // made before the next turn of the loop loads another.
                    from = source_set->get_temp_preset (0);
                }
                break;
            }
            case source_files:
                from = source_set != nullptr ? source_set->get_temp_preset (0) : nullptr;
                break;
            default:
                from = source_set != nullptr ? source_set->get (cell, true) : nullptr;
                break;
        }

        // Cells without a patch are skipped, so drag_list can be shorter than the selection. The
        // list takes ownership of each copy and keeps it until the next drop.
        if (from != nullptr)
            drag_list.add (source.make_copy (*from, drag_list.size()).release());
    }

    auto* destination_set = set_of (*destination);
    if (destination_set == nullptr || index >= destination_set->get_count())
        return;
    // One patch dropped on its own cell changes nothing. A larger selection dropped on one of its
    // own cells still goes on.
    if (same_pane && selected.size() == 1 && selected[0] == index)
        return;

    // Two panes with the same source count as one set even when they show different banks.
    const bool within_one_set = same_pane || left_pane.source == right_pane.source;

    Drop_Plan plan;
    plan.within_one_set = within_one_set;
    // Cells of a filtered list are not slot positions: such drops only copy, onto the patch the
    // destination cell shows.
    const bool filtered = is_filtered_internal (source) || is_filtered_internal (*destination);
    plan.mode = filtered ? Drop_Mode::copy : drop_mode (ctrl, shift, within_one_set);
    // Cell 5 of bank 2, with 100 patches per bank, is slot 205.
    plan.target = offset_of (*destination) + index;
    if (is_filtered_internal (*destination))
    {
        if (index >= (int) destination->shown_indexes.size())
            return;
        // Replaces the sum above: if the filtered list shows slots 7, 19 and 42, a drop on cell 1
        // goes to slot 19.
        plan.target = destination->shown_indexes[(size_t) index];
    }
    // Counts the copies made, not the cells selected, so positions below it are valid in
    // drag_list.
    plan.drag_count = drag_list.size();
    for (const int cell : selected)
        plan.selected.push_back (cell + offset_of (source));

    // The limit is one past the last slot of the shown bank, 300 for bank 2 with 100 per bank.
    // Without a single bank it is the end of the set.
    const bool one_bank = destination->source == source_internal && destination->filter.bank >= 0;
    plan.insert_end = one_bank ? offset_of (*destination) + bank_size : destination_set->get_count();

    Set_Slots slots (*destination_set, drag_list, get_app(), destination_set == main);
    apply_drop (plan, slots);

    // Both panes are refreshed because either may show the changed set. The selection uses the
    // cell index, not plan.target, which is a slot.
    left_pane.refresh();
    right_pane.refresh();
    destination->grid.set_selected_index (index, false);
    if (auto* window = get_main_gui())
        window->refresh_dirty (true);
}
} // namespace qdk_gui
