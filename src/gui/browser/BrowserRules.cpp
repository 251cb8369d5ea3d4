/*
 * Turns plain patch rows and filter choices into what a browser pane shows, and carries out drops
 * on patch slots. list_internal walks the rows once, tallying them and keeping those that pass the
 * filter; its tallies have the layout that rating_items_with_counts and items_with_counts expect.
 * external_colours, patch_state_colours and class_colours take a page starting at item `first` and
 * return colours indexed by page position, not by item. drop_mode picks the mode that a Drop_Plan
 * carries into apply_drop, which works through the Drop_Slots interface. Nothing is kept between
 * calls.
 */
#include "gui/browser/BrowserRules.h"

#include "app/SafeFileName.h"

namespace qdk_gui::browser_rules
{
namespace
{
// Negative values mean "none" and are not tallied. The vector grows to fit: value 5 on an empty
// vector leaves six counters, the last one at 1.
void count_into (std::vector<int>& counts, int value)
{
    if (value < 0)
        return;
    if ((size_t) value >= counts.size())
        counts.resize ((size_t) value + 1, 0);
    ++counts[(size_t) value];
}

// Fields are matched to the filter by name and to the row by position, so `fields` and
// `row.field_values` must share one order. A row that lacks a chosen field fails.
bool fields_pass (const Patch_Row& row, const Filter_Values& filter, const std::vector<User_Field_Shape>& fields)
{
    if (filter.user_fields.empty())
        return true;

    for (size_t k = 0; k < fields.size(); ++k)
    {
        const auto chosen = filter.user_fields.find (fields[k].name);
        const int c = chosen != filter.user_fields.end() ? chosen->second : 0;

        if (c == 0)
            continue;

        // The field's first path decides.
        if (k >= row.field_values.size() || row.field_values[k].empty() || row.field_values[k].front() != c - 1)
            return false;
    }
    return true;
}

juce::Colour brighter (juce::Colour c, float amount)
{
    return c.brighter (amount);
}
} // namespace

std::pair<int, int> bank_window (int bank, int size, int bank_count)
{
    if (bank < 0)
        return {0, size};

    // Integer division: 768 patches in 6 banks give 128 each, so bank 2 is 256 to 384, end
    // excluded. Patches left over by an uneven division fall past the last bank and show only with
    // bank -1.
    const int per_bank = bank_count >= 2 ? size / bank_count : size;
    return {bank * per_bank, (bank + 1) * per_bank};
}

bool rating_passes (int filter, int rating)
{
    if (filter == rating_any)
        return true;
    if (filter == rating_rated)
        return rating >= 0;
    // Covers unrated (-1) as well as the star values 0 to 4; the two special filters lie below
    // that range and cannot collide with a rating.
    return rating == filter;
}

bool name_passes (const juce::String& text, const juce::String& name)
{
    return text.isEmpty() || name.containsIgnoreCase (text);
}

Listing list_internal (const std::vector<Patch_Row>& rows, int bank_count, const Filter_Values& filter,
                       const std::vector<User_Field_Shape>& fields)
{
    Listing out;
    out.rating_counts.assign (rating_count_places, 0);
    for (const auto& f : fields)
        out.user_field_counts.emplace_back ((size_t) juce::jmax (0, f.value_count), 0);

    const auto [from, to] = bank_window (filter.bank, (int) rows.size(), bank_count);

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];

        // Tallied before the filter is looked at, so the numbers beside the filter entries stay
        // the same whatever is chosen.
        count_into (out.category_counts, row.category);
        count_into (out.genre_counts, row.genre);
        if (row.rating >= -1 && row.rating < rating_count_places - 1)
            ++out.rating_counts[(size_t) (row.rating + 1)];

        for (size_t k = 0; k < fields.size() && k < row.field_values.size(); ++k)
        {
            // Unlike the category counters these have a fixed size, set from value_count above. A
            // patch adds one for each path that holds a value in range.
            auto& counts = out.user_field_counts[k];
            for (const int v : row.field_values[k])
                if (v != absent_value && v >= 0 && v < (int) counts.size())
                    ++counts[(size_t) v];
        }

        const bool shown = i >= from && i < to && (filter.category == -1 || row.category == filter.category) &&
                           (filter.genre == -1 || row.genre == filter.genre) &&
                           rating_passes (filter.rating, row.rating) && name_passes (filter.text, row.name) &&
                           fields_pass (row, filter, fields);

        if (shown)
        {
            // Both lists grow together, so position p in `items` belongs to the patch at
            // shown_indexes[p].
            out.shown_indexes.push_back (i);
            out.items.add (row.text);
        }
    }
    return out;
}

int grid_rows (int configured_rows, bool left_pane, bool full_screen, bool all_banks)
{
    return left_pane && full_screen && all_banks ? configured_rows * 2 : configured_rows;
}

// Only ever appends: a list already longer than the grid keeps its extra items.
void pad_items (juce::StringArray& items, int columns, int rows)
{
    while (items.size() < columns * rows)
        items.add ({});
}

//==============================================================================
int rating_filter_for_item (int item)
{
    if (item < 1)
        return rating_any;
    if (item == 6)
        return rating_none;
    if (item == 7)
        return rating_rated;
    // Stars run downwards in the box: item 1 gives 4 (five stars), item 5 gives 0 (one star).
    return 5 - item;
}

juce::StringArray rating_items_with_counts (const std::vector<int>& counts)
{
    auto at = [&counts] (int i) { return i < (int) counts.size() ? counts[(size_t) i] : 0; };
    auto with = [] (const char* text, int n) { return juce::String (text) + " (" + juce::String (n) + ")"; };

    // Position 0 holds the unrated patches, so the sum starts at 1.
    int rated = 0;
    for (int i = 1; i <= 5; ++i)
        rated += at (i);

    return {"[All]",
            with ("*****", at (5)),
            with ("****", at (4)),
            with ("***", at (3)),
            with ("**", at (2)),
            with ("*", at (1)),
            with ("[None]", at (0)),
            with ("[Rated]", rated)};
}

// "[All]" takes index 0, so name i ends up at item i + 1, matching the c - 1 step in fields_pass.
juce::StringArray items_with_counts (const juce::StringArray& names, const std::vector<int>& counts)
{
    juce::StringArray items{"[All]"};
    for (int i = 0; i < names.size(); ++i)
        items.add (names[i] + " (" + juce::String (i < (int) counts.size() ? counts[(size_t) i] : 0) + ")");
    return items;
}

//==============================================================================
juce::Array<juce::Colour> external_colours (const juce::StringArray& items, int first, int count,
                                            const std::vector<bool>& in_internal_bank, juce::Colour base,
                                            juce::Colour accent)
{
    // Moves a channel one eleventh of the way to white: 145 becomes 255 - 110 * 10 / 11 = 155, and
    // 255 stays 255.
    auto lighten = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) * 10 / 11); };
    const juce::Colour light (lighten (base.getRed()), lighten (base.getGreen()), lighten (base.getBlue()),
                              base.getAlpha());
    auto scale = [] (juce::uint8 c) { return (juce::uint8) (c * 5 / 7); };
    const juce::Colour marked (scale (accent.getRed()), scale (accent.getGreen()), scale (accent.getBlue()),
                               accent.getAlpha());

    juce::Array<juce::Colour> colours;
    colours.insertMultiple (0, light, juce::jmax (0, count));

    // Positions are those of the visible page, whatever its first item.
    for (int j = 0; j < count && j < colours.size(); ++j)
    {
        const int entry = first + j;
        // Cells past the known entries, such as the padding of a last page, keep the light base
        // colour.
        if (entry < 0 || entry >= (int) in_internal_bank.size())
            continue;
        // Being in the internal bank takes precedence over the "[DUPL]" mark.
        if (in_internal_bank[(size_t) entry])
            colours.set (j, marked);
        else if (items[entry].startsWith ("[DUPL]"))
            colours.set (j, juce::Colour (duplicate_cell_colour));
    }
    return colours;
}

juce::Array<juce::Colour> patch_state_colours (const juce::StringArray& items, int first, int count,
                                               const std::vector<int>& repeat_items)
{
    juce::Array<juce::Colour> colours;
    colours.insertMultiple (0, juce::Colours::transparentBlack, juce::jmax (0, count));

    for (int j = 0; j < count; ++j)
    {
        const auto& text = items[first + j];
        if (text.isEmpty())
            continue;
        if (text.contains ("[Empty]"))
            colours.set (j, juce::Colour (empty_cell_colour));
        else if (text.contains (": Init"))
            colours.set (j, juce::Colour (init_cell_colour));
        else
            colours.set (j, juce::Colour (patch_cell_colour));
    }

    // Runs after the loop above so that a repeat overrides the init or ordinary colour. Items on
    // other pages are skipped: with `first` 128, item 130 colours cell 2 and item 5 nothing.
    for (const int item : repeat_items)
    {
        const int j = item - first;
        if (j >= 0 && j < count && items[first + j].isNotEmpty())
            colours.set (j, juce::Colour (duplicate_cell_colour));
    }
    return colours;
}

juce::Array<juce::Colour> class_colours (const juce::StringArray& items, int first, int count,
                                         const std::function<int (int)>& class_of,
                                         const juce::Array<juce::Colour>& table)
{
    juce::Array<juce::Colour> colours;
    colours.insertMultiple (0, juce::Colours::transparentBlack, juce::jmax (0, count));

    for (int j = 0; j < count; ++j)
    {
        if (items[first + j].isEmpty())
            continue;
        // class_of receives the page position j, not the item index. Class 0 takes table entry 1,
        // since entry 0 stands for "none"; cells without a usable class stay transparent.
        const int c = class_of (j);
        if (c >= 0 && c + 1 < table.size())
            colours.set (j, table[c + 1]);
    }
    return colours;
}

juce::Array<juce::Colour> list_colours (int item_count, const juce::Array<juce::Colour>& table)
{
    juce::Array<juce::Colour> colours;
    for (int i = 0; i < item_count; ++i)
        colours.add (i < table.size() ? table[i] : juce::Colour (missing_list_colour));
    return colours;
}

juce::Array<juce::Colour> default_colour_table()
{
    juce::Array<juce::Colour> table{juce::Colour (0x00000000)};
    const juce::Colour purple (0xff800080), blue (0xff0000ff), green (0xff008000), red (0xffff0000),
        yellow (0xffffff00), orange (0xffff8c00);

    // Three shades per hue after the transparent entry 0: these four fill entries 1 to 12, yellow
    // 13 to 15 and orange 16 to 18. Stored classes index this order, so inserting a hue shifts the
    // colours of later classes.
    for (auto c : {purple, blue, green, red})
        table.addArray (juce::Array<juce::Colour>{c, brighter (c, 0.3f), brighter (c, 0.6f)});

    table.addArray (juce::Array<juce::Colour>{yellow.darker (0.3f), yellow, brighter (yellow, 0.6f)});
    table.addArray (juce::Array<juce::Colour>{orange, brighter (orange, 0.3f), brighter (orange, 0.6f)});
    return table;
}

juce::String format_colours (const juce::Array<juce::Colour>& colours)
{
    juce::StringArray pieces;
    for (const auto& c : colours)
        pieces.add (juce::String ((juce::uint64) c.getARGB()));
    return pieces.joinIntoString (",");
}

juce::Array<juce::Colour> parse_colours (const juce::String& text)
{
    juce::Array<juce::Colour> colours;
    // Empty pieces are kept and read as 0, so "1,,2" gives three colours and later entries hold
    // their positions.
    for (const auto& piece : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto trimmed = piece.trim();
        // Read as unsigned: opaque colours lie above the int range.
        const bool number = trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789") && trimmed.length() <= 10;
        // At most ten digits reach the conversion, which fits 64 bits; ten digits can still exceed
        // 32 bits, hence the range check, which turns such a value into 0.
        const auto value = number ? (juce::uint64) trimmed.getLargeIntValue() : 0;
        colours.add (juce::Colour ((juce::uint32) (value <= 0xffffffffull ? value : 0)));
    }
    return colours;
}

//==============================================================================
bool is_acceptable_bank_name (const juce::String& name)
{
    if (name.trim().isEmpty() || name.contains ("..") || name.containsAnyOf ("/\\"))
        return false;
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    // A name that safe_file_name would alter is refused rather than changed behind the user's
    // back.
    return qdk_app::safe_file_name (name) == name;
}

juce::String free_bank_name (const juce::StringArray& taken)
{
    // Ends because `taken` is finite. The comparison ignores case: with "bank 1" and "Bank 3"
    // taken, the result is "Bank 2".
    for (int n = 1;; ++n)
        if (!taken.contains ("Bank " + juce::String (n), true))
            return "Bank " + juce::String (n);
}

//==============================================================================
Drop_Mode drop_mode (bool ctrl, bool shift, bool within_one_set)
{
    // Ctrl is tested first, so it wins over Shift and also applies across sets.
    if (ctrl)
        return Drop_Mode::insert;
    if (!within_one_set)
        return Drop_Mode::copy;
    return shift ? Drop_Mode::copy : Drop_Mode::swap;
}

// Slots are overwritten before the dragged patches are written, so put_dragged must deliver entry
// j as it was before the drop. For an insert within one set, `selected` is read as a run in
// ascending order: its front and back bound the slots that shift.
void apply_drop (const Drop_Plan& plan, Drop_Slots& slots)
{
    const int size = slots.size();
    const int n = plan.drag_count;
    auto inside = [size] (int i) { return i >= 0 && i < size; };

    if (plan.mode == Drop_Mode::insert && n > 0 && !plan.selected.empty())
    {
        const int end = plan.within_one_set ? plan.selected.back() + 1 : plan.insert_end;

        if (plan.target < end)
        {
            // Goes from the top down so that a slot is read before it is overwritten. Dragging 5
            // and 6 to 2 gives end 7: 4, 3 and 2 move to 6, 5 and 4, and the dragged pair then
            // fills 2 and 3.
            for (int i = juce::jmin (end, size) - 1; i >= plan.target + n; --i)
                if (inside (i - n))
                {
                    slots.copy_slot (i, i - n);
                    slots.changed (i);
                }
        }
        else if (plan.within_one_set)
        {
            // Moving towards the end closes the gap instead, upwards for the same reason. Dragging
            // 2 and 3 to 6 copies 4 to 7 into 2 to 5, then the pair fills 6 and 7.
            for (int i = plan.selected.front(); i < plan.target; ++i)
                if (inside (i) && inside (i + n))
                {
                    slots.copy_slot (i, i + n);
                    slots.changed (i);
                }
        }
    }

    int target = plan.target;
    for (int j = 0; j < n && target < size; ++j, ++target)
    {
        // The entry is used up along with the slot: with target -1, entry 0 is dropped and entry 1
        // lands in slot 0.
        if (target < 0)
            continue;

        // The target's old patch must reach the source slot before put_dragged replaces it.
        // `selected` is used here as slots of the destination set, which holds because drop_mode
        // gives swap only within one set.
        if (plan.mode == Drop_Mode::swap && j < (int) plan.selected.size() && inside (plan.selected[(size_t) j]))
        {
            slots.copy_slot (plan.selected[(size_t) j], target);
            slots.changed (plan.selected[(size_t) j]);
        }

        slots.put_dragged (target, j);
        slots.changed (target);
    }
}
} // namespace qdk_gui::browser_rules
