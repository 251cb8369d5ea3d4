/*
 * Holds a browser's patch entries in memory and answers lookups and edits on them. store files
 * each entry under its pack name and then its id, and keeps two companions in step with that map:
 * the pack list, whose order gives the pack numbers callers use, and a count of names per pack.
 * Attribute getters go through get_entry, which resolves the number with pack_for_number. One id
 * may sit in several packs, so set_attribute changes every copy. Search paths and their entry
 * counts are parallel lists, and add_path and remove_path end in write_xml.
 */
#include "library/BrowserDB.h"

#include "app/AudioApp_Interface.h"
#include "library/Preset.h"
#include "library/Presets.h"

#include <cstdlib>
#include <iterator>
#include <utility>

namespace qdk_audio_app
{
namespace
{
const char* const category_names[] = {"None", "Arp",      "Bass",   "Bell",   "Classic", "Drum",
                                      "Keys", "Lead",     "Pad",    "Poly",   "SFX",     "String",
                                      "User", "Voc/Tune", "User 1", "User 2", "User 3",  "User 4"};

const char* const genre_names[] = {"None",       "Classic", "Dubstep",  "D&B/Breaks", "House",
                                   "Industrial", "Jazz",    "R&B/HHop", "Rock/Pop",   "Trance",
                                   "Techno",     "User 1",  "User 2",   "User 3",     "User 4"};

// The constructor passes these counts as the lengths of the raw arrays, so a count larger than its
// table would read past the end.
static_assert (std::size (category_names) == BrowserDB::category_count);
static_assert (std::size (genre_names) == BrowserDB::genre_count);

constexpr auto user_value_prefix = "User ";
} // namespace

BrowserDB::BrowserDB (qdk_app::AudioApp_Interface* application, qdk_app::Preset_Interface* preview,
                      const juce::String& base_name, const juce::String& key_base)
    : app (application)
    , name (base_name)
    , categories (category_names, category_count)
    , genres (genre_names, genre_count)
    , file_name (base_name + ".xml")
    , paths_key (key_base + "_paths")
    , preview_preset (preview)
{
}

// Defined here, where Presets is a complete type, because the unique_ptr scan_bank must be able to
// delete one.
BrowserDB::~BrowserDB() = default;

void BrowserDB::set_flags (bool user_category, bool user_genre)
{
    use_user_category = user_category;
    use_user_genre = user_genre;
}

qdk_midi::Preset* BrowserDB::preview_patch() const
{
    return dynamic_cast<qdk_midi::Preset*> (preview_preset);
}

qdk_midi::Presets* BrowserDB::preview_bank() const
{
    auto* preview = preview_patch();
    return preview != nullptr ? preview->get_owner() : nullptr;
}

//==============================================================================
void BrowserDB::store (Entry entry, Store_Hint* hint)
{
    const auto& pack_name = entry.get_file_name();
    Pack* pack = nullptr;
    std::map<juce::String, int>* names = nullptr;

    // A hint serves only while its pack name matches. Its pointers survive further stores because
    // std::map does not move its elements on insertion, but clear_entries leaves them dangling.
    if (hint != nullptr && hint->pack != nullptr && hint->pack_name == pack_name)
    {
        pack = hint->pack;
        names = hint->names;
    }
    else
    {
        // The pack list names the packs the entries hold, no more: a pack new to the entries is new
        // to the list. Searching the list instead would cost each of thousands of single-patch
        // files (a pack each) a walk over all the others.
        const auto [found, new_pack] = entries.try_emplace (pack_name);

        if (new_pack)
            packs.add (pack_name);

        pack = &found->second;
        names = &pack_name_counts[pack_name];

        if (hint != nullptr)
            *hint = {pack_name, pack, names};
    }

    // The new name is counted before a replaced entry's name is uncounted. Replacing an entry by
    // one of the same name thus takes a count of 1 to 2 and back to 1, and the name is not erased.
    ++(*names)[entry.name];

    // A file's entries are written in id order: each then goes after the last, found at once.
    if (!pack->empty() && std::prev (pack->end())->first < entry.id)
    {
        // The id is copied because the entry is moved in the same call. An id above the last one
        // cannot be in the pack yet, so no old name needs uncounting on this path.
        auto key = entry.id;
        pack->emplace_hint (pack->end(), std::move (key), std::move (entry));
        return;
    }

    auto [it, inserted] = pack->try_emplace (entry.id);

    if (!inserted)
    {
        auto& counts = *names;
        if (--counts[it->second.name] == 0)
            counts.erase (it->second.name);
    }

    it->second = std::move (entry);
}

void BrowserDB::clear_entries()
{
    entries.clear();
    packs.clear();
    pack_name_counts.clear();
}

const BrowserDB::Pack* BrowserDB::pack_for_number (int pack, bool& all) const
{
    // Pack numbers start at 1, and 0 means all packs. With two packs, 2 gives packs[1], while 3 or
    // -1 gives null with all false, which get_entry treats as no match.
    all = pack == 0;

    if (pack <= 0 || pack > packs.size())
        return nullptr;

    const auto& pack_name = packs[pack - 1];

    if (pack_name == all_packs_name)
    {
        all = true;
        return nullptr;
    }

    auto it = entries.find (pack_name);
    return it != entries.end() ? &it->second : nullptr;
}

const BrowserDB::Entry* BrowserDB::get_entry (int pack, const juce::String& id) const
{
    bool all = false;
    const auto* chosen = pack_for_number (pack, all);

    if (all)
    {
        // Packs are visited in the map's key order, not in the order of the pack list; if several
        // hold the id, the first one answers.
        for (const auto& [pack_name, members] : entries)
            if (auto it = members.find (id); it != members.end())
                return &it->second;

        return nullptr;
    }

    if (chosen == nullptr)
        return nullptr;

    auto it = chosen->find (id);
    return it != chosen->end() ? &it->second : nullptr;
}

BrowserDB::Entry* BrowserDB::get_entry (int pack, const juce::String& id)
{
    return const_cast<Entry*> (std::as_const (*this).get_entry (pack, id));
}

juce::StringArray BrowserDB::get_packs (bool with_counts) const
{
    if (!with_counts)
        return packs;

    juce::StringArray result;

    for (const auto& pack_name : packs)
    {
        auto it = entries.find (pack_name);
        result.add (pack_name + " (" + (it != entries.end() ? juce::String ((int) it->second.size()) : "N/A") + ")");
    }

    return result;
}

qdk_app::Preset_Interface* BrowserDB::load_random_entry (const Random_Draw& draw_in)
{
    // Nothing to pick from: no patch rather than a division by zero.
    if (packs.isEmpty())
        return nullptr;

    const Random_Draw draw =
        draw_in ? draw_in : [] (int n) { return n > 0 ? juce::Random::getSystemRandom().nextInt (n) : 0; };
    // The pack is drawn first, then an entry within it, so with an even draw a pack of 1 and a
    // pack of 100 come up equally often. The limits keep a caller's own draw function from
    // indexing outside the list.
    auto it = entries.find (packs[juce::jlimit (0, packs.size() - 1, draw (packs.size()))]);

    if (it == entries.end() || it->second.empty())
        return nullptr;

    auto chosen = std::next (it->second.begin(), (std::ptrdiff_t) juce::jlimit (0, (int) it->second.size() - 1,
                                                                                draw ((int) it->second.size())));
    load_file (chosen->second, false);
    return preview_preset;
}

//==============================================================================
void BrowserDB::add_path (const juce::String& path)
{
    paths.add (path);
    // Keeps the counts parallel to the paths: the new path's count sits at the same index and
    // starts at 0.
    path_entry_counts.push_back (0);
    write_xml();
}

void BrowserDB::remove_path (int index)
{
    if (index >= 0 && index < paths.size())
    {
        paths.remove (index);

        if (index < (int) path_entry_counts.size())
            path_entry_counts.erase (path_entry_counts.begin() + index);
    }

    write_xml();
}

//==============================================================================
void BrowserDB::set_scan_handler (Scan_Handler handler, const juce::String& pattern)
{
    scan_handler = std::move (handler);
    scan_pattern = pattern;
}

void BrowserDB::set_load_handler (Load_Handler handler)
{
    load_handler = std::move (handler);
}

void BrowserDB::set_source_handler (Browser_Handler handler)
{
    source_handler = std::move (handler);
}

void BrowserDB::set_selection_handlers (Browser_Handler first, Browser_Handler second)
{
    selection_handler_1 = std::move (first);
    selection_handler_2 = std::move (second);
}

//==============================================================================
int BrowserDB::get_attribute (int type, const juce::String& id) const
{
    // Pack 0 searches all packs and the first copy found answers for the id. An unknown id and an
    // unknown type both give -1.
    const auto* entry = get_entry (0, id);

    if (entry == nullptr)
        return -1;

    switch (type)
    {
        case attribute_category:
            return entry->user_category;
        case attribute_genre:
            return entry->user_genre;
        case attribute_rating:
            return entry->rating;
        default:
            return -1;
    }
}

void BrowserDB::set_attribute (int type, const juce::String& id, int value, bool save)
{
    // The conditional picks the field itself, not its value, so the assignment changes the entry.
    // An unknown type changes no entry, though a requested save still runs. With save false, a
    // caller can change several entries and write once at the end.
    if (type == attribute_category || type == attribute_genre || type == attribute_rating)
        for (auto& [pack_name, members] : entries)
            if (auto it = members.find (id); it != members.end())
                (type == attribute_category ? it->second.user_category
                 : type == attribute_genre  ? it->second.user_genre
                                            : it->second.rating) = value;

    if (save)
        write_xml();
}

void BrowserDB::set_category (const juce::String& id, int value, bool save)
{
    set_attribute (attribute_category, id, value, save);
}

void BrowserDB::set_genre (const juce::String& id, int value, bool save)
{
    set_attribute (attribute_genre, id, value, save);
}

void BrowserDB::set_rating (const juce::String& id, int value, bool save)
{
    set_attribute (attribute_rating, id, value, save);
}

int BrowserDB::get_category (const juce::String& id) const
{
    if (use_user_category)
        return get_attribute (attribute_category, id);

    const auto* entry = get_entry (0, id);
    return entry != nullptr ? entry->category : -1;
}

int BrowserDB::get_genre (const juce::String& id) const
{
    return get_attribute (attribute_genre, id);
}

int BrowserDB::get_rating (const juce::String& id) const
{
    return get_attribute (attribute_rating, id);
}

//==============================================================================
void BrowserDB::add_user_filter (const juce::String& filter_name, int value_count, int kind,
                                 const std::vector<User_Field>& fields, const juce::String& key)
{
    User_Filter filter;
    filter.name = filter_name;
    // The catch-all comes first, so "User v" sits at index v: a value_count of 3 gives "[All]",
    // "User 1", "User 2", "User 3".
    filter.values.add (all_packs_name);

    for (int v = 1; v <= value_count; ++v)
        filter.values.add (user_value_prefix + juce::String (v));

    filter.kind = kind;
    filter.key = key;
    filter.fields = fields;
    user_filters.push_back (std::move (filter));
}

void BrowserDB::set_user_filter (int index, const User_Filter& filter)
{
    if (index < 0)
        return;

    // Any index past the end appends: with two filters held, index 7 lands at position 2.
    if (index >= (int) user_filters.size())
        user_filters.push_back (filter);
    else
        user_filters[(size_t) index] = filter;
}

void BrowserDB::set_user_filter_values (int index, const juce::StringArray& values)
{
    // Starting from a copy keeps the filter's other fields. An index past the end starts from a
    // blank filter, which is then appended; a negative one is dropped by set_user_filter.
    auto copy = index >= 0 && index < (int) user_filters.size() ? user_filters[(size_t) index] : User_Filter{};
    copy.values = values;
    set_user_filter (index, copy);
}

void BrowserDB::set_sources (const juce::StringArray& names, const juce::String& current)
{
    sources = names;
    // Without a current name the first one is chosen. JUCE's StringArray returns an empty string
    // for an index out of range, so an empty list gives an empty source.
    source = current.isNotEmpty() ? current : names[0];
}
} // namespace qdk_audio_app
