#include "params/ParameterNames.h"
#include "params/ParameterRowNames.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Every parameter of a set is named once when the set is built, so this runs well over a thousand
// times per build. Paths are plain ASCII in practice; the work is done on UTF-8 bytes (every
// pattern below is ASCII, so bytewise matching is the same as matching characters) in plain
// std::string buffers, with one juce::String made per result.

namespace qdk_midi
{
namespace
{
// Multi-instance group markers, each a group word with a leading "/" or a trailing "-"; the order
// matters ("sidechains" precedes "sidechains-"). Both markers of a word are looked for only when
// the word itself occurs, which settles most names with one search per word.
struct Group_Word
{
    std::string_view word;
    std::array<std::string_view, 2> markers;
};

constexpr std::array<Group_Word, 9> group_words = {{
    {"envs", {"/envs", "envs-"}},
    {"lfos", {"/lfos", "lfos-"}},
    {"oscs", {"/oscs", "oscs-"}},
    {"ops", {"/ops", "ops-"}},
    {"sidechains", {"sidechains", "sidechains-"}},
    {"drums", {"/drums", "drums-"}},
    {"fms", {"/fms", "fms-"}},
    {"mutants", {"/mutants", "mutants-"}},
    {"filters", {"/filters", "filters-"}},
}};

struct Abbreviation
{
    std::string_view long_text, short_text;
};

// Applied once each, in this order; a run that shares a word is skipped when the word is absent.
struct Abbreviation_Run
{
    std::string_view shared_word;
    std::array<Abbreviation, 8> entries;
    size_t count;
};

constexpr std::array<Abbreviation_Run, 5> abbreviation_runs = {{
    {"sidechain", {{{"sidechain", "sc"}}}, 1},
    {"patchglobal", {{{"patchglobal", "patch"}}}, 1},
    {"macro",
     {{{"macro1", "m1"},
       {"macro2", "m2"},
       {"macro3", "m3"},
       {"macro4", "m4"},
       {"macro5", "m5"},
       {"macro6", "m6"},
       {"macro7", "m7"},
       {"macro8", "m8"}}},
     8},
    {"position", {{{"position", "pos"}}}, 1},
    {"send",
     {{{"synth1send", "s1send"},
       {"synth2send", "s2send"},
       {"drum1send", "d1send"},
       {"drum2send", "d2send"},
       {"drum3send", "d3send"},
       {"drum4send", "d4send"}}},
     6},
}};

juce::String to_juce (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

bool remove_first (std::string& text, std::string_view what)
{
    const auto at = text.find (what);

    if (at == std::string::npos)
        return false;

    text.erase (at, what.size());
    return true;
}

void replace_all (std::string& text, std::string_view what, std::string_view with)
{
    for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + with.size()))
        text.replace (at, what.size(), with);
}

void capitalise_first_ascii (std::string& piece)
{
    if (!piece.empty() && piece[0] >= 'a' && piece[0] <= 'z')
        piece[0] = (char) (piece[0] - 'a' + 'A');
}

// Pieces between underscores (empty ones kept), each with its first letter capitalised, joined by spaces.
std::string title_case (std::string segment)
{
    bool at_piece_start = true;

    for (auto& c : segment)
    {
        if (c == '_')
        {
            c = ' ';
            at_piece_start = true;
            continue;
        }

        if (at_piece_start && c >= 'a' && c <= 'z')
            c = (char) (c - 'a' + 'A');

        at_piece_start = false;
    }

    return segment;
}

bool is_break (char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

/** Splits as juce::StringArray::addTokens (text, " \n\r\t", "\"") does: empty tokens between
    neighbouring breaks are kept, a double-quoted stretch is never broken, empty text gives none. */
template <typename Visit> void for_each_token (const std::string& text, Visit&& visit)
{
    if (text.empty())
        return;

    size_t start = 0;
    bool quoted = false;

    for (size_t i = 0;; ++i)
    {
        if (i == text.size())
        {
            visit (std::string_view (text).substr (start));
            return;
        }

        const char c = text[i];

        if (!quoted && is_break (c))
        {
            visit (std::string_view (text).substr (start, i - start));
            start = i + 1;
        }
        else if (c == '"')
        {
            quoted = !quoted;
        }
    }
}

bool starts_with (std::string_view text, std::string_view prefix)
{
    return text.substr (0, prefix.size()) == prefix;
}
} // namespace

juce::String make_names (const juce::String& full_name, juce::String& display_words, juce::String& ident_words,
                         juce::String& short_ident_words, juce::String& name_segment, juce::String& key,
                         const Naming_Options& options)
{
    const std::string full (full_name.toRawUTF8());
    const auto separator = full.find ("::");
    const std::string_view tail =
        separator == std::string::npos ? std::string_view() : std::string_view (full).substr (separator + 2);

    std::string w = full;
    std::string new_key;
    bool key_replaced = false;

    for (const auto& group : group_words)
    {
        if (w.find (group.word) == std::string::npos)
            continue;

        for (const auto marker : group.markers)
        {
            if (!remove_first (w, marker))
                continue;

            new_key.clear();

            for (const char c : marker)
                if (c != '-')
                    new_key += c;

            new_key += '_';
            new_key += tail;
            key_replaced = true;
        }
    }

    // One left-to-right pass leaves no "::" behind (":::" becomes "/:").
    replace_all (w, "::", "/");
    w.erase (std::remove (w.begin(), w.end(), '_'), w.end());

    for (const auto& group : group_words)
    {
        if (w.find (group.word) == std::string::npos)
            continue;

        for (const auto marker : group.markers)
        {
            if (!remove_first (w, marker))
                continue;

            new_key.assign (marker.substr (1));
            new_key += '_';
            new_key += tail;
            key_replaced = true;
        }
    }

    for (const auto& run : abbreviation_runs)
    {
        if (w.find (run.shared_word) == std::string::npos)
            continue;

        for (size_t k = 0; k < run.count; ++k)
        {
            const auto& entry = run.entries[k];
            const auto at = w.find (entry.long_text);

            if (at != std::string::npos)
                w.replace (at, entry.long_text.size(), entry.short_text);
        }
    }

    std::string spaced = w;
    std::replace (spaced.begin(), spaced.end(), '/', ' ');

    int n = 0;
    for_each_token (spaced, [&n] (std::string_view) { ++n; });

    std::string d, e, s, word;
    int i = 0;

    for_each_token (spaced,
                    [&] (std::string_view token)
                    {
                        word.assign (token);
                        bool replaced = false;

                        if (options.capitalise_acronyms)
                        {
                            if (starts_with (word, "lfo"))
                            {
                                replace_all (word, "lfo", "LFO");
                                replaced = true;
                            }
                            else if (starts_with (word, "vco"))
                            {
                                replace_all (word, "vco", "VCO");
                                replaced = true;
                            }
                            else if (starts_with (word, "fx"))
                            {
                                replace_all (word, "fx", "FX");
                                replaced = true;
                            }
                        }

                        if (!replaced)
                            capitalise_first_ascii (word);

                        if (word != "Ss" && word != "Mono" && word != "Corvalt")
                            d += word;

                        if (i == 0 && options.corvalt_family)
                        {
                            if (word == "S1" || word == "S2")
                                word = "Patch";
                            else if (word == "Ss")
                                word = "Session";
                        }

                        e += word;

                        if (i > 0)
                            s += word;

                        if (i != n - 1)
                        {
                            if (!d.empty())
                                d += ' ';

                            e += '_';

                            if (i > 0)
                                s += '_';
                        }

                        ++i;
                    });

    replace_all (e, ">_", "");
    replace_all (s, ">_", "");

    display_words = to_juce (d);
    ident_words = to_juce (e);
    short_ident_words = to_juce (s);
    name_segment = to_juce (title_case (std::string (name_segment.toRawUTF8())));

    if (key_replaced)
        key = to_juce (new_key);

    return to_juce ("/" + w);
}

//==============================================================================
namespace
{
struct Text_Hash
{
    using is_transparent = void;
    size_t operator() (std::string_view text) const noexcept { return std::hash<std::string_view>() (text); }
};

// Far more than any table names; past it the store starts again, so that names made from other
// input cannot make it grow without bound. Strings already handed out stay valid.
constexpr size_t max_remembered = 16384;

struct Name_Store
{
    std::mutex lock;
    // Shared, so that a lookup hands out the entry without copying each of its texts.
    std::unordered_map<std::string, std::shared_ptr<const Derived_Names>, Text_Hash, std::equal_to<>> names;
    std::unordered_map<std::string, juce::String, Text_Hash, std::equal_to<>> texts;
    std::unordered_map<std::string, std::array<juce::String, 3>, Text_Hash, std::equal_to<>> paths;
};

Name_Store& name_store()
{
    static Name_Store store;
    return store;
}

template <typename Map> void make_room (Map& map)
{
    if (map.size() >= max_remembered)
        map.clear();
}
} // namespace

std::shared_ptr<const Derived_Names> Name_Cache::find (const std::string& key)
{
    auto& store = name_store();
    const std::lock_guard<std::mutex> guard (store.lock);
    const auto it = store.names.find (key);
    return it == store.names.end() ? nullptr : it->second;
}

std::shared_ptr<const Derived_Names> Name_Cache::add (const std::string& key, Derived_Names names)
{
    auto shared = std::make_shared<const Derived_Names> (std::move (names));
    auto& store = name_store();
    const std::lock_guard<std::mutex> guard (store.lock);
    make_room (store.names);
    store.names.insert_or_assign (key, shared);
    return shared;
}

juce::String Name_Cache::intern (std::string_view text)
{
    if (text.empty())
        return {};

    auto& store = name_store();
    const std::lock_guard<std::mutex> guard (store.lock);

    if (const auto it = store.texts.find (text); it != store.texts.end())
        return it->second;

    make_room (store.texts);
    return store.texts.emplace (std::string (text), to_juce (text)).first->second;
}

std::array<juce::String, 3> Name_Cache::path_segments (std::string_view path)
{
    auto& store = name_store();

    {
        const std::lock_guard<std::mutex> guard (store.lock);

        if (const auto it = store.paths.find (path); it != store.paths.end())
            return it->second;
    }

    // Walked over the UTF-8 bytes: indexing a juce::String by character is linear per call.
    std::array<juce::String, 3> segments;
    std::optional<std::string_view> rest (path);

    for (auto& segment : segments)
    {
        if (!rest.has_value())
            break;

        const auto slash = rest->find ('/');
        segment = intern (rest->substr (0, slash));
        rest = slash == std::string_view::npos ? std::nullopt : std::optional (rest->substr (slash + 1));
    }

    const std::lock_guard<std::mutex> guard (store.lock);
    make_room (store.paths);
    store.paths.emplace (std::string (path), segments);
    return segments;
}

namespace
{
/** The records of the calling thread. One record holds both tables, so that a call finds them
    with one thread-local lookup.
*/
struct Row_Table
{
    std::vector<Name_Cache::Row_Names> rows;
    Name_Cache::Row_Names scratch;
};

Row_Table& row_table()
{
    thread_local Row_Table table;
    return table;
}
} // namespace

Name_Cache::Row_Names& Name_Cache::row_names_grown (int position)
{
    // Past this a build is not a table: positions beyond it share one scratch record.
    constexpr int max_positions = 16384;
    auto& table = row_table();

    if (position < 0 || position >= max_positions)
        return table.scratch = {};

    if ((size_t) position >= table.rows.size())
        table.rows.resize ((size_t) position + 1);

    auto& view = row_table_view();
    view.rows = table.rows.data();
    view.count = table.rows.size();
    return table.rows[(size_t) position];
}
} // namespace qdk_midi
