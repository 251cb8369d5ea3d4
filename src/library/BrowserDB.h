#pragma once

#include "app/BrowserDB_Interface.h"

#include <map>
#include <memory>
#include <vector>

namespace qdk_app
{
class AudioApp_Interface;
class Preset_Interface;
class Xml_View;
} // namespace qdk_app

namespace qdk_midi
{
class Preset;
class Presets;
} // namespace qdk_midi

namespace qdk_audio_app
{
/** The browser database: every patch of the user's search paths, single-patch and bank files, XML
    and SysEx, plus what the edition's scan handler reads, grouped by pack and indexed by the digest
    of the patch image. Its entries live in "<name>.xml" in the data folder and its search paths in
    the settings value "<key base>_paths"; both are rewritten whole, together, on every change of
    the paths, after every scan and whenever an attribute is set with saving asked for.

    Message thread only: scan and load_file run synchronously on the caller's thread. A scan that
    must not hold the message thread runs on a copy (make_scan_copy, scan_entries on a worker) that
    adopt_scan swaps in; BrowserDB_Scan_Job does the three steps.
*/
class BrowserDB : public qdk_app::BrowserDB_Interface
{
public:
    static constexpr int category_count = 18;
    static constexpr int genre_count = 15;

    /** Attribute types of get_attribute and set_attribute. */
    static constexpr int attribute_category = 0;
    static constexpr int attribute_genre = 1;
    static constexpr int attribute_rating = 2;

    static constexpr auto all_packs_name = "[All]";
    static constexpr auto duplicate_mark = "[DUPL] ";
    static constexpr auto scan_alert_title = "Scan";
    static constexpr auto scan_alert_text =
        "It has not been possible to scan all patches due to some not being for this synth:\n";
    static constexpr auto base_file_pattern = "*.xml;*.syx";

    /** Reads nothing: load does. The preview patch belongs to its bank. */
    BrowserDB (qdk_app::AudioApp_Interface* app, qdk_app::Preset_Interface* preview, const juce::String& base_name,
               const juce::String& key_base);
    ~BrowserDB() override;

    //============================================================================== interface
    const juce::String& get_name() const override { return name; }
    void set_flags (bool user_category, bool user_genre) override;
    qdk_app::Preset_Interface* load_random_entry (const Random_Draw& draw = {}) override;
    void scan() override;
    bool is_scanning() const override { return scanning; }
    void add_path (const juce::String& path) override;
    void remove_path (int index) override;
    Query_Result query (const Query& q) override;
    Query_Result query (int browser_filter, int category, int genre, int rating, int pack, const juce::String& text,
                        const std::map<juce::String, int>& selections) override;
    const Entry* get_entry (int pack, const juce::String& id) const override;
    Entry* get_entry (int pack, const juce::String& id) override;
    juce::StringArray get_packs (bool with_counts) const override;
    const juce::StringArray& get_paths() const override { return paths; }
    const std::vector<int>& get_path_entry_counts() const override { return path_entry_counts; }
    juce::String load_file (const Entry& entry, bool apply) override;
    void set_scan_handler (Scan_Handler handler, const juce::String& pattern) override;
    void set_load_handler (Load_Handler handler) override;
    void set_source_handler (Browser_Handler handler) override;
    void set_selection_handlers (Browser_Handler first, Browser_Handler second) override;
    Browser_Handler get_source_handler() const override { return source_handler; }
    Browser_Handler get_selection_handler_1() const override { return selection_handler_1; }
    Browser_Handler get_selection_handler_2() const override { return selection_handler_2; }
    bool add_preset_entry (qdk_app::Preset_Interface* preview, int path_index, const juce::String& path,
                           const juce::String& name, int offset, const juce::String& id) override;
    void write_xml() override;
    bool get_use_user_category() const override { return use_user_category; }
    bool get_use_user_genre() const override { return use_user_genre; }
    const juce::StringArray& get_categories() const override { return categories; }
    const juce::StringArray& get_genres() const override { return genres; }
    int get_attribute (int type, const juce::String& id) const override;
    void set_attribute (int type, const juce::String& id, int value, bool save) override;
    void set_category (const juce::String& id, int value, bool save) override;
    void set_genre (const juce::String& id, int value, bool save) override;
    void set_rating (const juce::String& id, int value, bool save) override;
    int get_category (const juce::String& id) const override;
    int get_genre (const juce::String& id) const override;
    int get_rating (const juce::String& id) const override;
    void add_user_filter (const juce::String& name, int value_count, int kind, const std::vector<User_Field>& fields,
                          const juce::String& key) override;
    const std::vector<User_Filter>& get_user_filters() const override { return user_filters; }
    std::vector<User_Filter>& get_user_filters() override { return user_filters; }
    void set_user_filter (int index, const User_Filter& filter) override;
    void set_user_filter_values (int index, const juce::StringArray& values) override;
    void set_sources (const juce::StringArray& names, const juce::String& current) override;
    const juce::StringArray& get_sources() const override { return sources; }
    void set_source (const juce::String& s) override { source = s; }
    const juce::String& get_source() const override { return source; }
    int get_pack_count() const override { return (int) entries.size(); }

    //============================================================================== scan on a copy
    /** A database to scan into: this one's name, search paths, handlers and lists, no entries,
        and a working patch of its own (a copy of the preview patch, in a bank of its own), so that
        the scan touches nothing this database or the application holds.
    */
    std::unique_ptr<BrowserDB> make_scan_copy() const;

    /** The scan itself, on a database made by make_scan_copy: every search path read into it,
        file by file. Stops as soon as should_stop answers true and then returns false; progress
        receives the share of files read so far (0 to 1). Any thread: it touches nothing but this
        database, its working patch and the files.
    */
    bool scan_entries (const std::function<bool()>& should_stop, const std::function<void (double)>& progress);

    /** Takes the entries and counts of a completed scan in place of this database's own: the
        assigned category, genre and rating of every patch content this database holds now carry
        over, files that could not be read are named in one alert, and the database is written.
    */
    void adopt_scan (BrowserDB& scanned);

    /** Marks a scan of this database as running elsewhere (is_scanning answers it). */
    void set_scanning (bool on) noexcept { scanning = on; }

    //============================================================================== files
    /** Reads the search paths, then adds the database file's entries to what is held. */
    void load();

    /** Stores the search paths with their counts in the settings, saved at once. */
    void write_paths();

    /** Appends the stored search paths and their counts. */
    void read_paths();

    /** file_name in the application's data folder; none without an application. */
    juce::File get_db_file() const;

    /** The database document as it is written. */
    std::unique_ptr<juce::XmlElement> make_db_document() const;

    /** The search-paths document as it is stored in the settings. */
    std::unique_ptr<juce::XmlElement> make_paths_document() const;

    /** Adds the entries of a database document (root "BrowserDB"); false when refused. */
    bool read_db_document (const juce::XmlElement& root);

    /** The same, read straight from a checked document without building the framework's tree. */
    bool read_db_document (const qdk_app::Xml_View& root);

    const juce::String& get_paths_key() const noexcept { return paths_key; }

    /** The pack names in order of first appearance. */
    const juce::StringArray& get_pack_names() const noexcept { return packs; }

    /** Attributes of the "Patches" element that say whether "cat" and "genre" hold the assigned
        values: the flags are set after the database is loaded, so the file keeps their meaning.
    */
    static constexpr auto user_category_marker = "user_category";
    static constexpr auto user_genre_marker = "user_genre";

protected:
    /** Called by add_preset_entry just before the entry is stored. */
    virtual void on_entry_added (Entry&, qdk_app::Preset_Interface*) {}

    /** A note for the query's pack note; none here. */
    virtual juce::String get_entry_note (const Entry&) const { return {}; }

private:
    /** Reads one entry element; what it shares with the previous entry (its path and pack) is
        taken from that entry rather than made again.
    */
    template <typename Attributes>
    static Entry read_db_entry (const Attributes&, const Entry& previous, bool cat_is_user, bool genre_is_user);
    template <typename Attributes, typename Walk> void read_db_entries (const Attributes& list, Walk&& walk_entries);

    using Pack = std::map<juce::String, Entry>;

    /** Where the last of a run of stores went: the entries of a file arrive together, so the next
        one mostly lands in the same pack, after the last id.
    */
    struct Store_Hint
    {
        juce::String pack_name;
        Pack* pack = nullptr;
        std::map<juce::String, int>* names = nullptr;
    };

    /** Stores the entry under its pack and id, replacing one of the same id. A hint, kept by the
        caller across a run of stores into which nothing else stores or erases, saves the searches.
    */
    void store (Entry entry, Store_Hint* hint = nullptr);
    void clear_entries();

    /** The pack of get_entry's numbering: null for every pack. */
    const Pack* pack_for_number (int pack, bool& all) const;

    qdk_midi::Preset* preview_patch() const;
    qdk_midi::Presets* preview_bank() const;

    /** Reads one file of search path path_index; names it in scan_rejected when it cannot. */
    void scan_file (const juce::File& file, int path_index, int& added);
    bool scan_xml (const juce::File& file, int path_index, int& added);
    bool scan_sysex (const juce::File& file, int path_index, int& added);

    /** Adds the preview patch as the entry of a single-patch file. */
    void add_single_file_entry (const juce::File& file, int path_index, int& added);

    bool load_sysex (const Entry& entry, bool apply, juce::String& result);
    bool load_xml (const Entry& entry, bool apply, juce::String& result);
    void send_to_edit_slot();

    qdk_app::AudioApp_Interface* app = nullptr;
    juce::String name;
    juce::StringArray paths;
    juce::StringArray packs;
    std::vector<int> path_entry_counts;
    std::map<juce::String, Pack> entries;
    std::map<juce::String, std::map<juce::String, int>> pack_name_counts; // names in use per pack
    bool use_user_category = false;
    bool use_user_genre = false;
    juce::StringArray categories;
    juce::StringArray genres;
    Scan_Handler scan_handler;
    Load_Handler load_handler;
    Browser_Handler source_handler;
    Browser_Handler selection_handler_1, selection_handler_2;
    juce::String scan_pattern;
    bool scanning = false;
    juce::String file_name;
    juce::String paths_key;
    std::vector<User_Filter> user_filters;
    juce::StringArray sources{"Internal", "Storage"};
    juce::String source{"Internal"};
    qdk_app::Preset_Interface* preview_preset = nullptr;

    /** A scan copy's own bank, holding its working patch as temporary patch 0. */
    std::unique_ptr<qdk_midi::Presets> scan_bank;

    /** Files a scan could not read, named when the scan is adopted. */
    juce::StringArray scan_rejected;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrowserDB)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserDB)
};
} // namespace qdk_audio_app
