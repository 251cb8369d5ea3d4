#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace qdk_app
{
class Preset_Interface;

/** The browser database as the browser, the start-up sequence and the edition see it: an index of
    every patch found in the user's patch folders, grouped by pack, with category, genre, rating and
    user fields, filled by a scan and answered by queries. Message thread only.
*/
class BrowserDB_Interface
{
public:
    static constexpr int user_field_count = 16;

    /** One indexed patch. */
    struct Entry
    {
        int index = 0;   // search path in which the file was found
        int type = 0;    // 0: a single-patch file; 1: one patch of a bank file
        juce::String id; // SHA-256 of the patch image, 64 lower-case hex digits
        juce::String path;
        juce::String name;
        int offset = -1; // position inside a bank file; -1 for a single-patch file
        juce::String pack;
        int category = -1;
        int genre = -1;
        int user_category = 0;
        int user_genre = 0;
        int rating = -1; // -1: not rated; 0 to 4: one to five stars
        std::array<int, user_field_count> user_values{};
        std::array<bool, user_field_count> user_set{};

        /** The pack name, worked out once and kept in pack: for a bank file its name without the
            extension, for a single-patch file the name of the folder that holds it.
        */
        const juce::String& get_file_name();
    };

    struct User_Field
    {
        juce::String label;
        int index = 0; // the user field, 0 to 15, it reads
        juce::StringArray values;
    };

    struct User_Filter
    {
        juce::String name;
        juce::StringArray values; // "[All]" first, then one name per value
        int kind = 0;
        juce::String key;
        std::vector<User_Field> fields;
    };

    /** The browser's filters. rating: -3 any, -2 rated only, -1 unrated only, 0 to 4 exactly that. */
    struct Query
    {
        int browser_filter = -1;
        int category = -1;
        bool use_user_category = false;
        int genre = -1;
        bool use_user_genre = false;
        int rating = -3;
        int pack = -1; // counts packs from 0
        juce::String text;
        std::map<juce::String, int> selections;
    };

    struct Query_Result
    {
        juce::StringArray ids;
        juce::StringArray names;
        juce::StringArray notes;
        std::vector<int> category_counts;
        std::vector<int> genre_counts;
        std::vector<int> rating_counts; // position rating + 1
        std::vector<std::vector<int>> filter_counts;
    };

    /** (handled, entries added) for a file of the edition's own kind. The entries go into
        `database` and the handler reads through `preview`: a scan fills a database of its own, on
        a worker thread, and swaps it in when it is done, so a handler must not reach for the
        application's database or its patches.
    */
    using Scan_Handler = std::function<std::pair<bool, int> (const juce::File& file, Preset_Interface* preview,
                                                             int path_index, BrowserDB_Interface& database)>;

    /** True only when the entry was loaded into the preview patch. */
    using Load_Handler = std::function<bool (const Entry* entry, Preset_Interface* preview, int offset)>;

    /** Kept for the browser, which defines what it passes. */
    using Browser_Handler = std::function<void()>;

    virtual ~BrowserDB_Interface() = default;

    virtual const juce::String& get_name() const = 0;
    virtual void set_flags (bool use_user_category, bool use_user_genre) = 0;
    /** Draws a number from 0 to n - 1 (0 for n below 1). */
    using Random_Draw = std::function<int (int n)>;

    /** Loads an entry of a random pack into the preview patch; null when there is none. The draws
        come from the caller's generator (a randomiser's seeded one), else from the system's.
    */
    virtual Preset_Interface* load_random_entry (const Random_Draw& draw = {}) = 0;
    virtual void scan() = 0;
    virtual bool is_scanning() const = 0;
    virtual void add_path (const juce::String& path) = 0;
    virtual void remove_path (int index) = 0;
    virtual Query_Result query (const Query& q) = 0;
    virtual Query_Result query (int browser_filter, int category, int genre, int rating, int pack,
                                const juce::String& text, const std::map<juce::String, int>& selections) = 0;
    virtual const Entry* get_entry (int pack, const juce::String& id) const = 0;
    virtual Entry* get_entry (int pack, const juce::String& id) = 0;
    virtual juce::StringArray get_packs (bool with_counts) const = 0;
    virtual const juce::StringArray& get_paths() const = 0;
    virtual const std::vector<int>& get_path_entry_counts() const = 0;
    virtual juce::String load_file (const Entry& entry, bool apply) = 0;
    virtual void set_scan_handler (Scan_Handler handler, const juce::String& pattern) = 0;
    virtual void set_load_handler (Load_Handler handler) = 0;
    virtual void set_source_handler (Browser_Handler handler) = 0;
    virtual void set_selection_handlers (Browser_Handler first, Browser_Handler second) = 0;
    virtual Browser_Handler get_source_handler() const = 0;
    virtual Browser_Handler get_selection_handler_1() const = 0;
    virtual Browser_Handler get_selection_handler_2() const = 0;
    virtual bool add_preset_entry (Preset_Interface* preview, int path_index, const juce::String& path,
                                   const juce::String& name, int offset, const juce::String& id) = 0;
    virtual void write_xml() = 0;
    virtual bool get_use_user_category() const = 0;
    virtual bool get_use_user_genre() const = 0;
    virtual const juce::StringArray& get_categories() const = 0;
    virtual const juce::StringArray& get_genres() const = 0;
    virtual int get_attribute (int type, const juce::String& id) const = 0;
    virtual void set_attribute (int type, const juce::String& id, int value, bool save) = 0;
    virtual void set_category (const juce::String& id, int value, bool save) = 0;
    virtual void set_genre (const juce::String& id, int value, bool save) = 0;
    virtual void set_rating (const juce::String& id, int value, bool save) = 0;
    virtual int get_category (const juce::String& id) const = 0;
    virtual int get_genre (const juce::String& id) const = 0;
    virtual int get_rating (const juce::String& id) const = 0;
    virtual void add_user_filter (const juce::String& name, int value_count, int kind,
                                  const std::vector<User_Field>& fields, const juce::String& key) = 0;
    virtual const std::vector<User_Filter>& get_user_filters() const = 0;
    virtual std::vector<User_Filter>& get_user_filters() = 0;
    virtual void set_user_filter (int index, const User_Filter& filter) = 0;
    virtual void set_user_filter_values (int index, const juce::StringArray& values) = 0;
    virtual void set_sources (const juce::StringArray& names, const juce::String& current) = 0;
    virtual const juce::StringArray& get_sources() const = 0;
    virtual void set_source (const juce::String& source) = 0;
    virtual const juce::String& get_source() const = 0;
    virtual int get_pack_count() const = 0;
};

inline const juce::String& BrowserDB_Interface::Entry::get_file_name()
{
    if (pack.isNotEmpty())
        return pack;

    // The platform's own path rules, so that the same code names packs on every system.
    if (!path.containsChar (juce::File::getSeparatorChar()))
    {
        const auto dot = path.lastIndexOfChar ('.');
        pack = type == 1 && dot > 0 ? path.substring (0, dot) : path;
        return pack;
    }

    // A stored path is absolute, and then the working directory plays no part: not asking for it
    // saves a system call per entry of a database of thousands.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path)
                                                        : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    pack = type == 1 ? file.getFileNameWithoutExtension() : file.getParentDirectory().getFileName();
    return pack;
}
} // namespace qdk_app
