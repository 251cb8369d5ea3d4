#include "library/Presets.h"

#include "app/AppState.h"
#include "app/SafeXmlReader.h"
#include "library/PatchXmlHelpers.h"
#include "library/Preset.h"

namespace qdk_midi
{
Presets::Presets (const juce::String& bank_name, const juce::String& item, const juce::String& list, int bank_total,
                  int bank_kind, int banks, int banks2)
    : name (bank_name)
    , item_tag (item)
    , list_tag (list)
    , size (bank_total)
    , kind (bank_kind)
    , bank_count (banks)
    , bank_count2 (banks2 == -1 ? banks : banks2)
{
}

Presets::~Presets() = default;

Preset* Presets::get (int i) const
{
    return (i >= 0 && i < (int) presets.size()) ? presets[(size_t) i].get() : nullptr;
}

Preset* Presets::attach (std::unique_ptr<Preset> preset, bool reset)
{
    if (preset == nullptr)
        return nullptr;

    if (reset)
        preset->reset_to_defaults ({}, false, false, false, -1, -1);

    preset->owner = this;
    presets.push_back (std::move (preset));
    names_dirty = true;
    return presets.back().get();
}

void Presets::set_names_dirty (bool refresh_now)
{
    names_dirty = true;

    if (refresh_now)
        refresh_names();
}

void Presets::refresh_names()
{
    if (!names_dirty.exchange (false))
        return;

    names.clearQuick();

    for (auto& p : presets)
        names.add (p->get_name (false, false));
}

std::vector<int> Presets::get_display_names (bool per_patch)
{
    refresh_names();

    std::map<juce::String, int> last_index_of;
    std::vector<int> result;
    int i = 0;

    for (const auto& n : names)
    {
        const auto found = last_index_of.find (n);

        if (found != last_index_of.end() && !n.startsWith ("Init") && !n.contains ("[Empty]"))
            result.push_back (per_patch ? found->second : i);
        else if (per_patch)
            result.push_back (-1);

        last_index_of[n] = i++;
    }

    return result;
}

void Presets::resize (int new_size, int new_bank_count, int new_bank_count2)
{
    const auto shrinking = new_bank_count < bank_count;
    size = new_size;
    bank_count = new_bank_count;
    bank_count2 = new_bank_count2 == -1 ? new_bank_count : new_bank_count2;

    if (shrinking && !presets.empty())
    {
        const auto keep = (size_t) juce::jlimit (0, (int) presets.size(), size);

        // From the last to the first, as patches are always deleted.
        while (presets.size() > keep)
            presets.pop_back();

        names_dirty = true;
    }
}

juce::String Presets::get_bank_letter (int bank) const
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + bank));
}

juce::String Presets::get_slot_label (int bank, int index, bool numbered) const
{
    if (numbered)
    {
        const auto n = (bank_count != 0 ? size / bank_count : size) * bank + index;
        return temp_presets[0] != nullptr ? temp_presets[0]->get_number_text (n) : juce::String (n);
    }

    if (bank == -1)
        return juce::String (index);

    return "Bank " + get_bank_letter (bank) + ", " + juce::String (index);
}

juce::String Presets::get_label (int index, const juce::String& name_override) const
{
    const auto per_bank = juce::jmax (1, get_per_bank_count());
    const auto label = bank_count > 1 ? get_slot_label (index / per_bank, index % per_bank, true)
                                      : get_slot_label (-1, index % per_bank, false);

    if (name_override.isNotEmpty())
        return label + ": " + name_override;

    const auto* p = get (index);
    return label + ": " + (p != nullptr ? p->get_name (false, false) : juce::String());
}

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
    auto it = attributes.find (preset_name);
    return it == attributes.end() ? nullptr : &it->second;
}

Presets::Attribute_Record& Presets::attributes_for (const juce::String& preset_name)
{
    return attributes[preset_name];
}

void Presets::set_category_for_name (const juce::String& preset_name, int category, bool in_parameters, bool save)
{
    for (auto& p : presets)
        if (p->name == preset_name)
            p->set_category (category, in_parameters, false, save);
}

void Presets::set_genre_for_name (const juce::String& preset_name, int genre, bool in_parameters, bool save)
{
    for (auto& p : presets)
        if (p->name == preset_name)
            p->set_genre (genre, in_parameters, false, save);
}

void Presets::set_rating_for_name (const juce::String& preset_name, int rating, bool save)
{
    for (auto& p : presets)
        if (p->name == preset_name)
            p->set_rating (rating, false, save);
}

//==============================================================================
void Presets::write_entries (juce::XmlElement& parent, int start, int count)
{
    if (presets.empty())
        return;

    auto state = qdk_app::global_app_state();
    const bool new_auto_save = state != nullptr && state->get_flag ("new_auto_save");
    auto& target = new_auto_save ? parent : *parent.createNewChildElement (name);

    // The end is worked out in 64 bits: callers pass whole-range counts such as INT_MAX.
    const auto end = juce::jmin ((juce::int64) start + (juce::int64) count, (juce::int64) presets.size());

    for (int i = juce::jmax (0, start); i < end; ++i)
    {
        auto& preset = *presets[(size_t) i];
        auto* entry = target.createNewChildElement ("Patch");

        if (!preset.loaded && folder != juce::File())
            read_preset_xml (preset, folder.getChildFile (item_tag + "_" + juce::String (preset.index) + ".xml"));

        entry->setAttribute ("index", preset.index);
        entry->setAttribute ("name", preset.get_name (false, true));
        entry->setAttribute ("version", version);

        if (type_text.isNotEmpty())
            entry->setAttribute ("type", type_text);

        preset.write (*entry);
    }
}

bool Presets::read_preset_xml (Preset& preset, const juce::File& file)
{
    if (!file.existsAsFile())
        return false;

    const auto document = qdk_app::SafeXmlReader::read_file (file);

    if (!document.ok())
        return false;

    const auto& root = *document.element;
    const auto tag = "Voxarelle-" + name;

    if (!root.getTagName().equalsIgnoreCase (tag) && !root.getTagName().equalsIgnoreCase (tag + "-" + item_tag))
        return false;

    const juce::XmlElement* element = nullptr;

    for (auto* child : root.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        if (element != nullptr)
            return false; // a single-patch document holds exactly one element

        element = child;
    }

    if (element == nullptr || !element->getTagName().equalsIgnoreCase ("Patch"))
        return false;

    // The file's name is the patch's; its image keeps the name it has.
    preset.set_name (element->getStringAttribute ("name"), false);
    preset.read (*element);
    return true;
}
} // namespace qdk_midi
