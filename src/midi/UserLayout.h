#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

namespace qdk_app
{
class AppState;
class AudioApp_Interface;
} // namespace qdk_app

namespace qdk_midi
{
class Parameter;
class MIDIProcessor;
class UserLayout;

/** One cell of a custom layout: which parameter it shows, in which style and over which range. */
struct Layout_Item
{
    static constexpr int display_rotary = 0, display_vertical = 1, display_horizontal = 2;

    int index = -1; // the parameter's index in the parameter set; -1 = empty cell
    int display = display_rotary;
    int min = 0, max = 127;

    bool operator== (const Layout_Item&) const = default;
};

/** The stored values of one snapshot, keyed ":" + parameter index (the part before the colon
    names a device and is always empty here). Keys sort as text, so ":10" comes before ":9".
*/
struct Layout_Snapshot
{
    UserLayout* owner = nullptr;
    juce::String name;
    std::map<juce::String, int> values;

    bool is_empty() const noexcept { return values.empty(); }
};

/** One page of the custom layout: copied by value, snapshots and all. */
struct Layout_Group
{
    juce::String name;
    int columns = 6, rows = 5;
    std::vector<Layout_Item> cells;
    /** One per shown cell, null for an empty one; filled by the page, never stored. */
    std::vector<Parameter*> parameters;
    std::vector<Layout_Snapshot> snapshots;

    bool is_empty() const;
};

/** The store of the user's custom layouts and their snapshots, kept as keyed settings.

    One per application object. Message thread only: the settings object guards its own keys.
*/
class UserLayout
{
public:
    static constexpr int default_page_count = 6, default_snapshot_count = 6;
    static constexpr int min_grid = 2, max_grid_columns = 12, max_grid_rows = 8;
    static constexpr int phone_max_columns = 4, phone_max_rows = 3;
    static constexpr int default_columns = 6, default_rows = 5;

    /** Keeps the application's settings object, or the process-wide one without an application;
        the application's MIDI processor sends recalled values.
    */
    explicit UserLayout (qdk_app::AudioApp_Interface* app);

    /** Fills the pages from the settings. Limits of -1 take the layout mode's own (12 × 8, or
        4 × 3 on the phone). Called once; a later call starts afresh.
    */
    void load (int max_columns_in = -1, int max_rows_in = -1);

    /** A repeated start-up: reads the same keys again into this store, which the page still holds,
        with the limits it was loaded with. An unloaded store stays unloaded.
    */
    void reload();

    /** Display names of the pages, or of the current page's snapshots; "[" + name + "]" marks an
        empty one. With save, the plain names are written too.
    */
    juce::StringArray get_names (bool pages, bool save);

    /** Writes or removes the key of every snapshot of every page. */
    void save_snapshots();

    /** Captures the current page's parameters into snapshot s; the number of values captured. */
    int store_snapshot (int s);

    /** Applies snapshot s of the current page and sends each value; the number applied. */
    int recall_snapshot (int s);

    /** Empties snapshot s of the current page and gives it back its default name. */
    void reset_snapshot (int s);

    /** Replaces the current page's cells by max_columns × max_rows empty cells; stores nothing. */
    void clear_cells();

    /** Writes page p's grid and cells. */
    void save_page (int p);

    /** Renames a page or a snapshot of the current page. A name with a "," is refused (the stored
        lists are split at commas), as is an index outside the store; false then, nothing changes.
    */
    bool rename_page (int p, const juce::String& name);
    bool rename_snapshot (int s, const juce::String& name);
    static bool is_valid_name (const juce::String& name) { return !name.containsChar (','); }

    juce::String default_snapshot_name (int s) const;
    static juce::String default_page_name (int p) { return "Page " + juce::String (p + 1); }

    /** The stored forms, for the page and the tests. */
    static juce::String write_cell (const Layout_Item& item);
    static Layout_Item read_cell (const juce::String& token);
    static void read_snapshot (const juce::String& text, std::map<juce::String, int>& values);
    static juce::String write_snapshot (const std::map<juce::String, int>& values);
    /** An optional sign and the leading digits; 0 when there are none. */
    static int parse_int (const juce::String& text);

    static juce::String page_key (int p) { return "layout_" + juce::String (p); }
    static juce::String snapshot_names_key (int p) { return "layout_snapshot_names_" + juce::String (p); }
    static juce::String snapshot_key (int p, int s)
    {
        return "layout_snapshot_" + juce::String (p) + "_" + juce::String (s);
    }

    Layout_Group* get_current_page();
    bool is_loaded() const noexcept { return loaded; }

    qdk_app::AppState* settings = nullptr;
    std::vector<Layout_Group> pages;
    int page_count = default_page_count;
    int snapshot_count = default_snapshot_count;
    int max_columns = max_grid_columns, max_rows = max_grid_rows;
    int current_page = 0;

private:
    qdk_app::AudioApp_Interface* app = nullptr;
    std::shared_ptr<qdk_app::AppState> global_settings; // held while the store uses it
    bool loaded = false;

    Layout_Snapshot* get_snapshot (int s);
    void write_setting (const juce::String& key, const juce::String& value);
    void remove_setting (const juce::String& key);
    juce::String read_setting (const juce::String& key) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserLayout)
};
} // namespace qdk_midi
