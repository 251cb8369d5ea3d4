/*
 * Holds a bank's patches in one ordered list, reads each from its own file on first request, and
 * converts the list to and from XML entries. Nearly all access goes through the plain get, a
 * range-checked lookup; the loading get adds the file read and sets the patch's loaded flag. Both
 * stored-element readers reduce their input to Stored_Entry items and meet in read_stored_entries,
 * which names and fills patches already attached. One re-entrant lock covers the list, so locked
 * methods call each other freely. Changes to the list or to names mark the name cache dirty, and
 * refresh_names rebuilds it later.
 */
#include "library/Presets.h"

#include "app/AppState.h"
#include "library/FileIO.h"
#include "library/PatchCopy.h"
#include "library/PatchXmlHelpers.h"
#include "library/Preset_Defaults_Scope.h"
#include "library/Preset_Services.h"

namespace qdk_midi
{
// With banks2 at -1 the second bank count copies the first, so banks = 4 gives 4 for both. The
// list starts empty: size describes the geometry, and patches arrive only through attach_preset.
Presets::Presets (const juce::String& bank_name, const juce::String& item, const juce::String& list, int bank_total,
                  int bank_kind, int banks, int banks2)
    : Storage_Base (storage_tag)
    , name (bank_name)
    , item_tag (item)
    , list_tag (list)
    , file_name (bank_name.toLowerCase())
    , size (bank_total)
    , kind (bank_kind)
    , bank_count (banks)
    , bank_count2 (banks2 == -1 ? banks : banks2)
{
}

Presets::~Presets()
{
    // Deletes the patches while the lock and the other members still exist, and in a fixed order,
    // which the vector's own destructor does not promise.
    clear_attached();
}

int Presets::get_count() const
{
    const juce::ScopedLock sl (lock);
    return (int) presets.size();
}

Preset* Presets::get (int i) const
{
    // juce::CriticalSection is re-entrant, so the loading get and load_parsed can call this while
    // they already hold the lock.
    const juce::ScopedLock sl (lock);
    return (i >= 0 && i < (int) presets.size()) ? presets[(size_t) i].get() : nullptr;
}

Preset* Presets::get (int index, bool make_current, bool load, bool report)
{
    // Held through the file access as well: a second thread asking for the same patch waits here,
    // then finds loaded set and does not read again.
    const juce::ScopedLock sl (lock);

    if (make_current)
        current_index = index;

    auto* preset = get (index);

    // Without a folder the patch is returned with loaded still false, so a later call can read it
    // once set_folder has been called.
    if (preset == nullptr || !load || preset->loaded || folder == juce::File())
        return preset;

    const auto file = get_patch_file (index);

    // Only a missing file is written from memory. One that exists but cannot be read may be
    // locked, damaged or from a newer version: it may be the user's only copy of the patch.
    if (!file.exists())
        FileIO::write_preset_xml (file.getFullPathName(), 0, preset, false, {});
    else
        FileIO::read_preset_file (file, preset, report);

    preset->loaded = true; // once per run, whatever the outcome
    return preset;
}

Preset* Presets::load_parsed (int index, const Parsed_Preset_File& parsed, bool report)
{
    const juce::ScopedLock sl (lock);
    auto* preset = get (index);

    // The folder may have changed since the parse, hence the file comparison. In each of these
    // cases the plain loading get decides, including returning null for an index outside the list.
    if (preset == nullptr || preset->loaded || folder == juce::File() || !parsed.opened ||
        parsed.file != get_patch_file (index))
        return get (index, false, true, report);

    FileIO::read_preset_file (parsed, preset, report);
    preset->loaded = true; // once per run, whatever the outcome
    return preset;
}

juce::File Presets::get_patch_file (int index) const
{
    const juce::ScopedLock sl (lock);
    return folder == juce::File() ? juce::File() : folder.getChildFile (get_patch_file_name (index));
}

void Presets::set_folder (const juce::File& f)
{
    const juce::ScopedLock sl (lock);
    folder = f;
}

Preset* Presets::attach_preset (std::unique_ptr<Preset> preset, bool reset)
{
    if (preset == nullptr)
        return nullptr;

    // The reset and the owner assignment come before the patch enters the list, so no other thread
    // can reach it there half prepared.
    if (reset)
        preset->reset_to_defaults ({}, false, false, false, -1, -1);

    preset->owner = this;

    const juce::ScopedLock sl (lock);
    presets.push_back (std::move (preset));
    names_dirty = true;
    return presets.back().get();
}

void Presets::clear_attached()
{
    const juce::ScopedLock sl (lock);

    // Popping from the back gives a defined order of deletion; clear() would leave the order to
    // the library.
    while (!presets.empty())
        presets.pop_back();

    presets.shrink_to_fit();
    names_dirty = true;
}

void Presets::set_third_preset (std::unique_ptr<Preset> preset)
{
    // Null is allowed and just deletes the present third patch.
    if (preset != nullptr)
    {
        preset->owner = this;
        preset->temporary = true;
    }

    third_preset = std::move (preset);
}

void Presets::set_names_dirty (bool refresh_now)
{
    names_dirty = true;

    if (refresh_now)
        refresh_names();
}

void Presets::refresh_names()
{
    const juce::ScopedLock sl (lock);

    // The flag is cleared before the rebuild, not after. A mark set during the loop by a thread
    // without the lock then survives and causes another rebuild, where clearing it last would lose
    // that change.
    if (!names_dirty.exchange (false))
        return;

    names.clearQuick();

    for (auto& p : presets)
        names.add (p->get_name (false, false));
}

// Walks the cached names once, remembering the last index of each. For the names A, B, A, A the
// result is -1, -1, 0, 2 with per_patch, and 2, 3 without.
std::vector<int> Presets::get_display_names (bool per_patch)
{
    refresh_names();

    // Exact names, looked up once each: a browser pane asks for this on every refresh of a
    // collection of thousands of patches, and an ordered map of names was most of that refresh.
    Name_Map<int> last_index_of;
    last_index_of.reserve ((size_t) names.size());
    std::vector<int> result;
    int i = 0;

    for (const auto& n : names)
    {
        const auto [found, added] = last_index_of.try_emplace (n, i);

        // A repeated "Init..." or "[Empty]" name falls through to the second branch, so with
        // per_patch the result still has one entry per cached name.
        if (!added && !n.startsWith ("Init") && !n.contains ("[Empty]"))
            result.push_back (per_patch ? found->second : i);
        else if (per_patch)
            result.push_back (-1);

        // Runs for first and repeated names alike, so the next repeat refers to the nearest
        // earlier one; it also advances i, which must happen after both uses above.
        found->second = i++;
    }

    return result;
}

void Presets::resize (int new_size, int new_bank_count, int new_bank_count2)
{
    const juce::ScopedLock sl (lock);
    // Must be worked out before bank_count is overwritten below.
    const auto shrinking = new_bank_count < bank_count;
    size = new_size;
    bank_count = new_bank_count;
    bank_count2 = new_bank_count2 == -1 ? new_bank_count : new_bank_count2;

    // Only a lower bank count drops patches. Going from 4 banks and size 128 to 2 banks and size
    // 64 keeps the first 64; a smaller size with the same bank count deletes nothing.
    if (shrinking && !presets.empty())
    {
        // The clamp turns a negative size into 0 and a size beyond the list into the list's
        // length, so the loop below ends correctly in both cases.
        const auto keep = (size_t) juce::jlimit (0, (int) presets.size(), size);

        // From the last to the first, as patches are always deleted.
        while (presets.size() > keep)
            presets.pop_back();

        names_dirty = true;
    }
}

juce::String Presets::get_bank_letter (int bank) const
{
    // Gives a letter for banks 0 to 25 only; the bank is not checked.
    return juce::String::charToString ((juce::juce_wchar) ('A' + bank));
}

juce::String Presets::get_slot_label (int bank, int index, bool numbered) const
{
    if (numbered)
    {
        // Slots are numbered across the whole collection: with size 128 in 4 banks, bank 2, index
        // 5 is 32 * 2 + 5 = 69.
        const auto n = (bank_count != 0 ? size / bank_count : size) * bank + index;
        return temp_presets[0] != nullptr ? temp_presets[0]->get_number_text (n) : juce::String (n);
    }

    if (bank == -1)
        return juce::String (index);

    return "Bank " + get_bank_letter (bank) + ", " + juce::String (index);
}

juce::StringArray Presets::get_names (int bank, bool labelled)
{
    const auto q = bank_count != 0 ? size / bank_count : size;
    const auto first = bank == -1 ? 0 : bank * q;
    // With size 128 in 4 banks, bank 1 covers 32 to 63; if only 40 patches are attached, end
    // becomes 40 and the result has 8 names.
    const auto end = juce::jmin (first + (bank == -1 ? size : q), get_count());
    juce::StringArray result;

    // A short bank (fewer attached patches than its size) names what it holds.
    for (int i = juce::jmax (0, first); i < end; ++i)
        if (auto* p = get (i, true))
        {
            // Taken after the loading get in the loop, since reading the file can rename the
            // patch.
            const auto plain = p->get_name (false, false);
            // With more banks than slots q is 0; the q > 0 test then avoids a division by zero and
            // leaves the name plain.
            result.add (labelled && q > 0 ? get_slot_label (i / q, i % q, true) + ": " + plain : plain);
        }

    return result;
}

// An item's id minus first_item_id is the patch index: with 32 slots per bank and a first id of
// 1000, bank 2, slot 5 gets 1069. Slots without a patch are skipped but keep their ids. JUCE
// reports a dismissed menu as 0, so no item may get that id.
void Presets::add_bank_menus (juce::PopupMenu& menu, int first_item_id)
{
    const auto per_bank = get_per_bank_count();

    for (int b = 0; b < bank_count; ++b)
    {
        juce::PopupMenu sub;

        for (int j = 0; j < per_bank; ++j)
            if (auto* p = get (b * per_bank + j, true))
                sub.addItem (first_item_id + b * per_bank + j,
                             get_slot_label (b, j, true) + ": " + p->get_name (false, false), true, false);

        menu.addSubMenu (bank_count <= 1 ? juce::String ("Presets") : "Bank " + get_bank_letter (b), sub);
    }
}

juce::String Presets::get_label (int index, const juce::String& name_override) const
{
    // At least 1, because it divides below even when the size is 0 or smaller than the bank count.
    const auto per_bank = juce::jmax (1, get_per_bank_count());
    const auto label = bank_count > 1 ? get_slot_label (index / per_bank, index % per_bank, true)
                                      : get_slot_label (-1, index % per_bank, false);

    if (name_override.isNotEmpty())
        return label + ": " + name_override;

    // This lookup does not load, so a patch whose file is still unread shows the name it has in
    // memory.
    const auto* p = get (index);
    return label + ": " + (p != nullptr ? p->get_name (false, false) : juce::String());
}

//==============================================================================
void Presets::read (const juce::XmlElement& element)
{
    read_entries (element);
}

// One entry on its way into a patch. The element is borrowed, so its owner must outlive the call
// to read_stored_entries; stored_values stays empty when the entry comes from a plain
// juce::XmlElement.
struct Presets::Stored_Entry
{
    const juce::XmlElement* element = nullptr;
    qdk_app::Xml_View stored_values;
};

bool Presets::read_entries (const juce::XmlElement& element)
{
    // Stays the element itself when no child carries the bank's name, so both a wrapped list and a
    // bare one can be read.
    const auto* list = &element;

    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
        {
            list = child;
            break;
        }

    std::vector<Stored_Entry> entries;

    // Text between the entries is skipped; any other child counts as an entry, whatever its tag.
    for (auto* entry : list->getChildIterator())
        if (!entry->isTextElement())
            entries.push_back ({entry, {}});

    return read_stored_entries (entries);
}

bool Presets::read_entries (const qdk_app::Xml_View& element)
{
    const juce::ScopedLock sl (lock);

    // Nothing to fill is not a refusal, so this answers true and spares the copying.
    if (presets.empty())
        return true;

    const auto own_list = element.child_ignoring_case (name);
    const auto copies = copy_patch_list (own_list ? own_list : element);

    // A failed copy refuses the whole list here, before any patch has been changed.
    if (!copies)
        return false;

    std::vector<Stored_Entry> entries;
    entries.reserve (copies->size());

    // The entries point into copies, which therefore has to live until read_stored_entries
    // returns.
    for (const auto& copy : *copies)
        entries.push_back ({copy.element.get(), copy.stored_values});

    return read_stored_entries (entries);
}

bool Presets::read_stored_entries (const std::vector<Stored_Entry>& entries)
{
    const juce::ScopedLock sl (lock);

    if (presets.empty())
        return true;

    // The first patch's services stand for the whole bank. When they are null, the layout check
    // and the auto-save are both skipped and the entries are still read.
    auto* services = presets.front()->get_services();

    // A bank of a kind without an image layout (the sub-banks) would decode into nothing.
    if (services != nullptr && !services->select_sysex_part (kind, 0))
        return false;

    const auto per_bank = juce::jmax (1, get_per_bank_count());

    // Every entry resets against the same parameter set and names the same values, mostly in the
    // same order: the defaults and each name's parameter are found once for all of them.
    const Preset_Defaults_Scope shared_defaults;

    for (const auto& [entry, stored_values] : entries)
    {
        const auto stored = entry->getIntAttribute ("index", 0);
        // With 32 slots per bank and target_bank 2, a stored index of 37 becomes 2 * 32 + 37 % 32
        // = 69. Entries from different source banks can thus meet in one slot, where the later one
        // is applied last. A missing index counts as 0.
        const auto index = target_bank == -1 ? stored : target_bank * per_bank + stored % per_bank;
        const auto entry_name = entry->getStringAttribute ("name");
        auto* preset = get (index);

        // An index outside the attached patches drops that entry alone; the rest are still read.
        if (preset == nullptr)
            continue;

        preset->set_name (entry_name.isEmpty() ? juce::String (empty_name) : entry_name, true);

        // A claimed entry keeps the name just set but takes its contents from work patch 0, and is
        // neither read nor auto-saved. Without work patch 0 the patch keeps its old contents.
        if (claims_element (*entry))
        {
            if (const auto* temp = temp_presets[0].get())
            {
                preset->values = temp->values;
                preset->texts = temp->texts;
                preset->xy_slots = temp->xy_slots;
            }

            continue;
        }

        preset->read (*entry, stored_values);

        if (auto_save_on_read && services != nullptr)
            services->auto_save (index);
    }

    names_dirty = true;
    return true;
}

void Presets::write (juce::XmlElement& element)
{
    write_entries (element, 0, get_count());
}

// Each entry is split at its first comma. One without a comma is all path and wants 0, so it
// matches a patch whose value is 0 or absent; an empty list matches every patch.
bool Presets::matches_value_list (const Preset& preset, const juce::StringArray& entries)
{
    for (const auto& entry : entries)
    {
        const auto path = entry.upToFirstOccurrenceOf (",", false, false);
        const auto wanted = entry.fromFirstOccurrenceOf (",", false, false).getIntValue();
        const auto actual = preset.has_value (path) ? preset.get_int_for_part_or_zero (path, -1, "t") : 0;

        if (actual != wanted)
            return false;
    }

    return true;
}

void Presets::set_temp_preset (std::unique_ptr<Preset> preset, int slot)
{
    // The patch was passed by value, so for any other slot it is deleted on return.
    if (slot < 0 || slot > 1)
        return;

    if (preset != nullptr)
    {
        preset->owner = this;
        preset->temporary = true;
    }

    temp_presets[slot] = std::move (preset);
}

Preset* Presets::get_temp_preset (int slot) const
{
    return slot == 0 || slot == 1 ? temp_presets[slot].get() : nullptr;
}

//==============================================================================
const Presets::Attribute_Record* Presets::find_attributes (const juce::String& preset_name) const
{
    // Looks up without inserting, unlike attributes_for, so asking about an unknown name leaves
    // the database as it was.
    auto it = attributes_db.records.find (preset_name);
    return it == attributes_db.records.end() ? nullptr : &it->second;
}

Presets::Attribute_Record& Presets::attributes_for (const juce::String& preset_name)
{
    return attributes_db.records[preset_name];
}

void Presets::bind_attributes_file (const juce::File& data_folder)
{
    // The path has to be set before read(), which takes no argument and works from the database's
    // own file.
    attributes_db.file = data_folder.getChildFile (name + AttributesDB::file_suffix).getFullPathName();
    attributes_db.read();
}

void Presets::set_category_for_name (const juce::String& preset_name, int category, bool in_parameters, bool save)
{
    // The background loader renames patches as it reads them, under the lock.
    const juce::ScopedLock sl (lock);

    // Names are not unique, so the loop goes on after a match and changes each patch of that name.
    for (auto& p : presets)
        if (p->name == preset_name)
            p->set_category (category, in_parameters, false, save);
}

void Presets::set_genre_for_name (const juce::String& preset_name, int genre, bool in_parameters, bool save)
{
    const juce::ScopedLock sl (lock);

    for (auto& p : presets)
        if (p->name == preset_name)
            p->set_genre (genre, in_parameters, false, save);
}

void Presets::apply_name_attributes (const Preset& preset)
{
    const juce::ScopedLock sl (lock);
    const auto it = name_attributes.find (preset.name);

    if (it == name_attributes.end())
        return;

    // Copies: the setters below may change the map and the patch's name may change after the lock.
    const auto attributes = it->second;
    const auto preset_name = preset.name;

    // Each field is tested by itself: category 3, genre -1, rating 5 sets the category and rating
    // and leaves the genre alone.
    if (attributes.category != -1)
        set_category_for_name (preset_name, attributes.category, false, false);
    if (attributes.genre != -1)
        set_genre_for_name (preset_name, attributes.genre, false, false);
    if (attributes.rating != -1)
        set_rating_for_name (preset_name, attributes.rating, false);
}

void Presets::set_rating_for_name (const juce::String& preset_name, int rating, bool save)
{
    const juce::ScopedLock sl (lock);

    for (auto& p : presets)
        if (p->name == preset_name)
            p->set_rating (rating, false, save);
}

//==============================================================================
void Presets::write_entries (juce::XmlElement& parent, int start, int count)
{
    const juce::ScopedLock sl (lock);

    if (presets.empty())
        return;

    auto state = qdk_app::global_app_state();
    const bool new_auto_save = state != nullptr && state->get_flag ("new_auto_save");
    // Under new_auto_save the entries go straight into the parent, otherwise into a child named
    // after the bank. The read_entries overloads accept both shapes.
    auto& target = new_auto_save ? parent : *parent.createNewChildElement (name);

    // The end is worked out in 64 bits: callers pass whole-range counts such as INT_MAX.
    const auto end = juce::jmin ((juce::int64) start + (juce::int64) count, (juce::int64) presets.size());

    // A negative start shortens the range instead of moving it: start -5 with count 10 ends at 5
    // and writes patches 0 to 4.
    for (int i = juce::jmax (0, start); i < end; ++i)
    {
        auto& preset = *presets[(size_t) i];
        auto* entry = target.createNewChildElement ("Patch");

        // Brings in the file's contents first; otherwise the entry would hold only what the unread
        // patch has in memory.
        if (!preset.loaded && folder != juce::File())
            FileIO::read_preset_xml (get_patch_file (preset.index), &preset, false);

        entry->setAttribute ("index", preset.index);
        entry->setAttribute ("name", preset.get_name (false, true));
        entry->setAttribute ("version", version);

        if (type_text.isNotEmpty())
            entry->setAttribute ("type", type_text);

        preset.write (*entry);
    }
}

} // namespace qdk_midi
