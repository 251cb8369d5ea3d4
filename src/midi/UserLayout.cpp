/*
 * Keeps pages of parameter cells and their snapshots in memory and mirrors them as comma-separated
 * texts in a keyed settings store. load() builds the pages from those texts, and the other
 * operations mostly act on the page selected by current_page. Capturing and recalling go through
 * that page's parameter pointers, which loading leaves empty, so they must be filled in first.
 * Grid, names and snapshot values live under separate keys and are written by separate methods, so
 * an edit is kept only once the matching one has run.
 */
#include "midi/UserLayout.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"

namespace qdk_midi
{
namespace
{
/** Splits at every separator, with no quoting; empty pieces count. */
juce::StringArray split_at (const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray pieces;
    for (int start = 0;;)
    {
        // A separator at the end yields one more empty piece: "a,,b" gives "a", "", "b", and "a,"
        // gives "a", "". The result therefore has at least one piece, which lets read_cell() take
        // the first field unchecked.
        const int found = text.indexOfChar (start, separator);
        pieces.add (found < 0 ? text.substring (start) : text.substring (start, found));
        if (found < 0)
            return pieces;
        start = found + 1;
    }
}

/** A stored list: an empty text is an empty list. */
juce::StringArray split_list (const juce::String& text)
{
    // Without this test an empty text would split into one empty piece, which read_cell() would
    // turn into index 0, a real parameter index, instead of no cell at all.
    return text.isEmpty() ? juce::StringArray() : split_at (text, ',');
}

juce::StringArray split_fields (const juce::String& token)
{
    return split_at (token, ':');
}

bool is_phone()
{
    // Read afresh on each call, so a change of layout mode affects later default names and default
    // grids but not pages already loaded.
    return qdk_app::layout_phone.load();
}
} // namespace

bool Layout_Group::is_empty() const
{
    // Only the index decides; a cell with index -1 counts as empty whatever its style and range
    // say.
    for (const auto& cell : cells)
        if (cell.index != -1)
            return false;

    return true;
}

//==============================================================================
UserLayout::UserLayout (qdk_app::AudioApp_Interface* app_in)
    : app (app_in)
{
    if (app != nullptr)
        settings = app->get_app_state();

    // Reached without an application and also when the application has no state object to give.
    // The shared pointer keeps the fallback alive for as long as the raw settings pointer uses it.
    if (settings == nullptr)
    {
        global_settings = qdk_app::global_app_state();
        settings = global_settings.get();
    }
}

// Stops at the first character that is not a digit, so "12abc" gives 12, while "abc" and a text
// with a leading space give 0.
int UserLayout::parse_int (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    // Clamping after each digit keeps the 64-bit value from overflowing however long the text is:
    // "99999999999" ends as 2147483647, and with a minus sign as -2147483647.
    while (juce::CharacterFunctions::isDigit (*p))
    {
        value = value * 10 + (p.getAndAdvance() - '0');
        if (value > std::numeric_limits<int>::max())
            value = std::numeric_limits<int>::max();
    }

    return (int) (negative ? -value : value);
}

juce::String UserLayout::write_cell (const Layout_Item& item)
{
    // An empty cell drops its style and range, and reads back with the defaults. A used one
    // becomes, for example, "12:0:0:127": index, style, minimum, maximum.
    if (item.index == -1)
        return "-1";

    return juce::String (item.index) + ":" + juce::String (item.display) + ":" + juce::String (item.min) + ":" +
           juce::String (item.max);
}

Layout_Item UserLayout::read_cell (const juce::String& token)
{
    Layout_Item item;
    const auto fields = split_fields (token);
    item.index = parse_int (fields[0]);

    // With any other number of fields only the index is taken, and the cell keeps the rotary style
    // and the range 0 to 127.
    if (fields.size() == 4)
    {
        item.display = parse_int (fields[1]);
        item.min = parse_int (fields[2]);
        item.max = parse_int (fields[3]);
    }

    return item;
}

// Adds to the map without clearing it; when an index occurs twice, the later entry wins. Entries
// with neither two nor three fields are skipped.
void UserLayout::read_snapshot (const juce::String& text, std::map<juce::String, int>& values)
{
    for (const auto& entry : split_list (text))
    {
        const auto fields = split_fields (entry);

        // Both stored forms end at the same key: "12:64" has two fields and ":12:64" has three,
        // the first empty, and each sets ":12" to 64. Passing the index through parse_int() also
        // makes "012" and "12" one key.
        if (fields.size() == 2)
            values[":" + juce::String (parse_int (fields[0]))] = parse_int (fields[1]);
        else if (fields.size() == 3)
            values[fields[0] + ":" + juce::String (parse_int (fields[1]))] = parse_int (fields[2]);
    }
}

juce::String UserLayout::write_snapshot (const std::map<juce::String, int>& values)
{
    juce::StringArray entries;
    // The key already starts with its colon, so index 12 with value 64 is written as ":12:64", the
    // three-field form that read_snapshot() accepts.
    for (const auto& [key, value] : values)
        entries.add (key + ":" + juce::String (value));

    return entries.joinIntoString (",");
}

juce::String UserLayout::default_snapshot_name (int s) const
{
    return (is_phone() ? "Snap " : "Snapshot ") + juce::String (s + 1);
}

//==============================================================================
juce::String UserLayout::read_setting (const juce::String& key) const
{
    return settings != nullptr ? settings->get_setting (key).toString() : juce::String();
}

void UserLayout::write_setting (const juce::String& key, const juce::String& value)
{
    if (settings != nullptr)
        settings->set_setting (key, value, true);
}

void UserLayout::remove_setting (const juce::String& key)
{
    if (settings != nullptr && settings->has_setting (key))
        settings->remove_setting (key);
}

void UserLayout::load (int max_columns_in, int max_rows_in)
{
    // Zero or a negative limit selects the layout mode's own. These limits size the grid made by
    // clear_cells(); the stored grid below is checked against the fixed maximum instead.
    max_columns = max_columns_in > 0 ? max_columns_in : (is_phone() ? phone_max_columns : max_grid_columns);
    max_rows = max_rows_in > 0 ? max_rows_in : (is_phone() ? phone_max_rows : max_grid_rows);

    // Pointers handed out earlier to pages or snapshots become invalid here, and the parameter
    // lists are gone until they are filled again.
    pages.clear();
    current_page = 0;

    const auto names = split_list (read_setting ("layout_names"));
    const int grid_columns = is_phone() ? phone_max_columns : default_columns;
    const int grid_rows = is_phone() ? phone_max_rows : default_rows;

    for (int p = 0; p < page_count; ++p)
    {
        Layout_Group page;
        page.columns = grid_columns;
        page.rows = grid_rows;

        if (settings != nullptr && settings->has_setting (page_key (p)))
        {
            const auto tokens = split_list (read_setting (page_key (p)));
            int first_cell = 0;

            if (tokens.size() >= 3)
            {
                // The first two tokens are a grid size only if both lie in range: "6,5,..." means
                // 6 columns and 5 rows, with cells from the third token on. Starting with "-1,-1",
                // the list has no size, so it is read as cells from its first token and the
                // default grid stays.
                const int c = parse_int (tokens[0]), r = parse_int (tokens[1]);
                if (c >= min_grid && c <= max_grid_columns && r >= min_grid && r <= max_grid_rows)
                {
                    page.columns = c;
                    page.rows = r;
                    first_cell = 2;
                }
            }

            for (int i = first_cell; i < tokens.size(); ++i)
                page.cells.push_back (read_cell (tokens[i]));
        }

        // The page reads one cell for every position of its grid: a short list (written by hand or
        // by an older build) is completed with empty cells instead of being read past its end.
        if ((int) page.cells.size() < page.columns * page.rows)
            page.cells.resize ((size_t) (page.columns * page.rows));

        // A name list shorter than the page count is filled up with default names, as is the
        // snapshot name list below.
        page.name = p < names.size() ? names[p] : default_page_name (p);

        const auto snapshot_names = split_list (read_setting (snapshot_names_key (p)));
        for (int s = 0; s < snapshot_count; ++s)
        {
            Layout_Snapshot snapshot;
            snapshot.owner = this;
            snapshot.name = s < snapshot_names.size() ? snapshot_names[s] : default_snapshot_name (s);
            read_snapshot (read_setting (snapshot_key (p, s)), snapshot.values);
            page.snapshots.push_back (std::move (snapshot));
        }

        pages.push_back (std::move (page));
    }

    loaded = true;
}

void UserLayout::reload()
{
    if (!loaded)
        return;

    // load() goes back to page 0, so the selection is saved first and limited to the valid range
    // afterwards. The limits passed are the ones resolved earlier, so a changed layout mode does
    // not replace them.
    const int page = current_page;
    load (max_columns, max_rows);
    current_page = juce::jlimit (0, page_count - 1, page);
}

Layout_Group* UserLayout::get_current_page()
{
    return juce::isPositiveAndBelow (current_page, (int) pages.size()) ? &pages[(size_t) current_page] : nullptr;
}

Layout_Snapshot* UserLayout::get_snapshot (int s)
{
    auto* page = get_current_page();
    if (page == nullptr || !juce::isPositiveAndBelow (s, (int) page->snapshots.size()))
        return nullptr;

    return &page->snapshots[(size_t) s];
}

juce::StringArray UserLayout::get_names (bool want_pages, bool save)
{
    juce::StringArray shown, plain;
    // Two lists are built side by side: the brackets go only into the returned names, so they
    // never reach the settings and pile up on each load and save.
    const auto add = [&] (const juce::String& name, bool empty)
    {
        plain.add (name);
        shown.add (empty ? "[" + name + "]" : name);
    };

    if (want_pages)
    {
        for (const auto& page : pages)
            add (page.name, page.is_empty());

        if (save)
            write_setting ("layout_names", plain.joinIntoString (","));
    }
    else if (auto* page = get_current_page())
    {
        for (const auto& snapshot : page->snapshots)
            add (snapshot.name, snapshot.is_empty());

        if (save)
            write_setting (snapshot_names_key (current_page), plain.joinIntoString (","));
    }

    return shown;
}

void UserLayout::save_snapshots()
{
    for (int p = 0; p < (int) pages.size(); ++p)
    {
        const auto& snapshots = pages[(size_t) p].snapshots;
        for (int s = 0; s < (int) snapshots.size(); ++s)
        {
            // An emptied snapshot loses its key, so its old values do not come back on the next
            // load. Names are not written here; get_names() does that.
            if (snapshots[(size_t) s].is_empty())
                remove_setting (snapshot_key (p, s));
            else
                write_setting (snapshot_key (p, s), write_snapshot (snapshots[(size_t) s].values));
        }
    }
}

int UserLayout::store_snapshot (int s)
{
    auto* snapshot = get_snapshot (s);
    if (snapshot == nullptr)
        return 0;

    // The old values go before anything is captured, so with no parameters on the page the
    // snapshot ends up empty, its key is removed on saving and the result is 0.
    snapshot->values.clear();
    int count = 0;

    for (auto* parameter : get_current_page()->parameters)
    {
        if (parameter == nullptr)
            continue;

        // Two cells showing the same parameter share one key but are both counted, so the returned
        // number can exceed the number of stored values.
        snapshot->values[":" + juce::String (parameter->index)] = parameter->get_value();
        ++count;
    }

    save_snapshots();
    return count;
}

int UserLayout::recall_snapshot (int s)
{
    auto* snapshot = get_snapshot (s);
    if (snapshot == nullptr)
        return 0;

    auto* processor = app != nullptr ? app->get_midi_processor() : nullptr;
    int count = 0;

    for (const auto& [key, value] : snapshot->values)
    {
        // ":12" splits into an empty device part and "12"; keys that do name a device are skipped.
        const auto fields = split_fields (key);
        if (fields.size() < 2 || fields[0].isNotEmpty())
            continue;

        const int index = parse_int (fields[1]);

        // The search goes on after a match, so the value is applied and counted for each cell that
        // shows the parameter. Stored indices that the page does not show are passed over.
        for (auto* parameter : get_current_page()->parameters)
        {
            if (parameter == nullptr || parameter->index != index)
                continue;

            // A value outside the range is refused by the parameter; its current value still goes
            // out, so the instrument and the controls agree.
            parameter->set_val (value, false);

            if (processor != nullptr)
            {
                processor->send_param (*parameter, false, true, false);
                processor->set_refresh_pending (true);
            }

            parameter->set_awaiting_update (true, false);
            ++count;
        }
    }

    return count;
}

void UserLayout::reset_snapshot (int s)
{
    auto* snapshot = get_snapshot (s);
    if (snapshot == nullptr)
        return;

    snapshot->values.clear();
    snapshot->name = default_snapshot_name (s);
    // Two writes are needed: this one removes the key of the emptied values, the next stores the
    // page's snapshot names with the default one back in place.
    save_snapshots();
    get_names (false, true);
}

void UserLayout::clear_cells()
{
    if (auto* page = get_current_page())
    {
        // The list is sized by the limits, not by the page's own grid: 12 × 8 gives 96 cells even
        // on a 6 × 5 page, whose columns and rows stay as they were. The parameter list is dropped
        // with the cells it belonged to.
        page->cells.assign ((size_t) (max_columns * max_rows), Layout_Item{});
        page->parameters.clear();
    }
}

void UserLayout::save_page (int p)
{
    if (!juce::isPositiveAndBelow (p, (int) pages.size()))
        return;

    const auto& page = pages[(size_t) p];
    // The size goes first because load() looks for it there; a 6 × 5 page is stored as 2 + 30 = 32
    // tokens.
    juce::StringArray tokens{juce::String (page.columns), juce::String (page.rows)};

    // Exactly one token per grid position: cells beyond the grid (after a clear) are not stored.
    for (int i = 0; i < page.columns * page.rows; ++i)
        tokens.add (i < (int) page.cells.size() ? write_cell (page.cells[(size_t) i]) : "-1");

    write_setting (page_key (p), tokens.joinIntoString (","));
}

bool UserLayout::rename_page (int p, const juce::String& name)
{
    if (!is_valid_name (name) || !juce::isPositiveAndBelow (p, (int) pages.size()))
        return false;

    pages[(size_t) p].name = name;
    // Page names share one key, so renaming one page rewrites the whole list.
    get_names (true, true);
    return true;
}

bool UserLayout::rename_snapshot (int s, const juce::String& name)
{
    auto* snapshot = get_snapshot (s);
    if (snapshot == nullptr || !is_valid_name (name))
        return false;

    snapshot->name = name;
    // Writes the names of the current page, the same page get_snapshot() took the snapshot from.
    get_names (false, true);
    return true;
}
} // namespace qdk_midi
