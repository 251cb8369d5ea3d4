/*
 * Gives the largest raw value for a value type, and fills and reads out the entries of a
 * ValueList. The three public maximum functions share one switch and differ only in the fallback
 * they pass. Numbered entries go in through add, which stamps each with its index. The text, value
 * and id readers all walk the entries in stored order, so item i of each result belongs to the
 * same entry.
 */
#include "params/ParameterRecords.h"

#include <utility>
#include <vector>

namespace qdk_midi
{
namespace
{
// Widths shared by every table; they differ only in what "any other type" gives.
int type_max_common (int type, int fallback) noexcept
{
    switch (type)
    {
        case 2:
        case 3:
        case 13:
            return 65535;
        case 4:
        case 23:
            return 2147483647;
        case 10:
        case 14:
            return 255;
        case 11:
        case 12:
        case 21:
        case 22:
            return 16383;
        case 15:
            return 127;
        case 16:
        case 17:
            return 1023;
        default:
            return fallback;
    }
}

constexpr int numbered_entry_count = 128;
constexpr int numbered_entry_base_value = 640;
} // namespace

int type_max_for_set_type (int type) noexcept
{
    return type_max_common (type, 127);
}

int type_max_for_nrpn3 (int type) noexcept
{
    return type_max_common (type, 255);
}

int type_max_for_midi (int type, bool eight_bit) noexcept
{
    // The flag reaches only types without a case of their own: type 15 stays at 127 even when
    // eight_bit is true.
    return type_max_common (type, eight_bit ? 255 : 127);
}

ValueList& ValueList::add (const juce::String& entry_name, int value)
{
    // The size is read before the append, so the first entry gets position 0.
    entries.push_back ({entry_name, value, static_cast<int> (entries.size())});
    return *this;
}

ValueList& ValueList::add_numbered_0_127 (const juce::String& prefix)
{
    // The same few prefixes come at every build of a set: their entry names are made once per
    // thread (a bounded number of prefixes) and shared after.
    constexpr size_t max_prefixes = 8;
    thread_local std::vector<std::pair<juce::String, juce::StringArray>> made;

    const juce::StringArray* names_of_prefix = nullptr;

    for (const auto& [p, texts] : made)
        if (p == prefix)
            names_of_prefix = &texts;

    if (names_of_prefix == nullptr)
    {
        juce::StringArray texts;

        for (int i = 0; i < numbered_entry_count; ++i)
            texts.add (prefix + "/" + juce::String (i));

        // The oldest prefix goes first, which keeps the store at eight at most.
        if (made.size() >= max_prefixes)
            made.erase (made.begin());

        made.emplace_back (prefix, std::move (texts));
        // Taken only after the append, since erasing or growing the vector moves its elements.
        names_of_prefix = &made.back().second;
    }

    // Prefix "Env" gives "Env/0" with 640 up to "Env/127" with 767.
    for (int i = 0; i < numbered_entry_count; ++i)
        add ((*names_of_prefix)[i], numbered_entry_base_value + i);

    return *this;
}

juce::String ValueList::to_text (bool slash_to_blank) const
{
    juce::StringArray lines;

    for (const auto& e : entries)
        lines.add (slash_to_blank ? e.name.replaceCharacter ('/', ' ') : e.name);

    return lines.joinIntoString ("\n");
}

juce::String ValueList::entry_display_name (int i) const
{
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (i < 0 || (size_t) i >= entries.size())
        return {};

    const auto& name = entries[(size_t) i].name;
    const int slash = name.indexOfChar ('/');
    // Only the first slash changes: "a/b/c" becomes "a b/c", whereas to_text blanks every one.
    return slash < 0 ? name : name.substring (0, slash) + " " + name.substring (slash + 1);
}

juce::Array<int> ValueList::get_values() const
{
    juce::Array<int> values;
    values.ensureStorageAllocated ((int) entries.size());

    for (const auto& e : entries)
        values.add (e.value);

    return values;
}

juce::Array<int> ValueList::get_ids() const
{
    juce::Array<int> ids;
    ids.ensureStorageAllocated ((int) entries.size());

    for (const auto& e : entries)
        ids.add (ids_are_values ? e.value : e.position);

    return ids;
}
} // namespace qdk_midi
