// The parameter set's values as an XML element, and pending edits pushed into a patch.

#include "params/Parameters.h"

#include "app/Helpers.h"
#include "library/Preset.h"

#include <stdexcept>

namespace qdk_midi
{
namespace
{
// Block keys of the stored identifiers' first word: the attribute names leave it out.
constexpr int synth_block_key = 1;
constexpr int session_block_key = 2;
constexpr auto synth_prefix = "Synth_";
constexpr auto session_prefix = "Session_";
constexpr auto mono_prefix = "Mono_";

// Joins a repeated attribute name and the parameter's place among those sharing it. Identifier
// names never hold it, so such a name cannot meet a plain one.
constexpr auto repeat_separator = ".";

bool is_default (const Parameter& p)
{
    // In value units on both sides: get_default_raw() is the wire form, which for a coarse
    // fourteen-bit parameter is the default shifted up and would hide a value equal to it.
    const int default_value = p.midi.default_value != unset_value ? p.midi.default_value : 0;
    return p.get_value() == default_value;
}

/** The decimal number stored for value v: its MIDI number, which reading converts back. A list
    whose MIDI codes are not used for sending still reads a number as one of its codes, so there
    the entry's code is stored instead; otherwise every entry but the first would read back as 0.
*/
int stored_number (const Parameter& p, int v)
{
    const int raw = p.value_to_midi (v, false, false);

    if (p.midi_to_value (raw, false) == v)
        return raw;

    const auto& codes = p.midi.midi_values;

    if (v >= 0 && v < codes.size() && p.midi_to_value (codes[v], false) == v)
        return codes[v];

    return raw;
}

juce::String prefix_for_block (int block_key)
{
    if (block_key == synth_block_key)
        return synth_prefix;
    if (block_key == session_block_key)
        return session_prefix;
    return mono_prefix;
}
} // namespace

/** The attribute name of every parameter that may be stored. Parameters that share a short
    identifier (the same field of several instances) would otherwise share one attribute: the last
    of them keeps the plain name, which is what files written before held its value under, and each
    earlier one gets the name followed by its place among them.
*/
std::vector<std::pair<Parameter*, juce::String>> Parameters::storage_names()
{
    std::vector<std::pair<Parameter*, juce::String>> names;
    Name_Map<int> seen;

    for (auto* p : params)
    {
        if (p == nullptr || p->index == -1 || !is_in_current_block (*p) || !should_store (p) ||
            p->midi.type == Value_Type::patch_name || p->names.short_ident_name.isEmpty())
            continue;

        ++seen[p->names.short_ident_name];
        names.emplace_back (p, p->names.short_ident_name);
    }

    Name_Map<int> place;

    for (auto& [p, attribute] : names)
    {
        const int count = seen[attribute];
        const int n = ++place[attribute];

        if (n < count)
            attribute += repeat_separator + juce::String (n);
    }

    return names;
}

void Parameters::write (juce::XmlElement& parent)
{
    auto* element = parent.createNewChildElement (storage_element_tag);

    for (const auto& [p, attribute] : storage_names())
        if (!is_default (*p))
            element->setAttribute (attribute, stored_number (*p, p->get_value()));
}

void Parameters::read (const juce::XmlElement& parent)
{
    set_defaults (true, true, 0, -1, {});

    const auto prefix = prefix_for_block (get_current_block().key);

    const juce::XmlElement* element = nullptr;

    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (storage_element_tag))
        {
            element = child;
            break;
        }

    if (element != nullptr)
    {
        Name_Map<Parameter*> by_attribute;

        for (const auto& [p, attribute] : storage_names())
            by_attribute.emplace (attribute, p);

        for (int i = 0; i < element->getNumAttributes(); ++i)
        {
            const auto attribute = element->getAttributeName (i);
            Parameter* p = nullptr;

            if (const auto it = by_attribute.find (attribute); it != by_attribute.end())
                p = it->second;
            else if (const auto found = by_ident_name.find (prefix + attribute); found != by_ident_name.end())
                p = found->second;

            if (p == nullptr)
                continue;

            p->set_from_raw (qdk_app::parse_leading_int (element->getAttributeValue (i)), false, false);
            p->dirty = false;
        }
    }

    update_dirty_state (true, nullptr);

    // Unsigned so that a large set wraps instead of overflowing.
    juce::uint32 checksum = 0, position = 0;

    for (auto* p : params)
        if (p != nullptr)
            checksum += (juce::uint32) p->get_value() * ++position;

    values_checksum = (int) checksum;
}

void Parameters::push_pending_values (Preset& preset)
{
    auto* target_set = preset.get_parameters();

    if (pending_changes && target_set != nullptr)
    {
        for (auto* r : params)
        {
            if (r == nullptr || !is_in_current_block (*r))
                continue;

            if (r->index < 0 || r->index >= target_set->size())
                throw std::out_of_range ("invalid vector subscript");

            auto* t = target_set->get_param (r->index);
            const int v = r->get_value();

            if (t != nullptr && t->get_value() != v)
                t->set_val (v, false);
        }
    }

    pending_changes = false;
}
} // namespace qdk_midi
