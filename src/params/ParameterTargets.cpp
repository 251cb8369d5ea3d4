// Destination lists: the entries that modulation slots and macros select by number, and the
// linking of every "dest" selector to its list.
#include "params/ParameterRowNames.h"
#include "params/Parameters.h"
#include "params/Slot_Path_Cache.h"

#include <array>
#include <vector>

namespace qdk_midi
{
namespace
{
// Bounds the slots that add_mod_depth_targets visits and sizes the number_text table, which must
// reach the highest one-based number asked for, here 32.
constexpr int mod_slot_count = 32;
constexpr int macro_count_max = 8;
// Slot and macro entry values count up from these bases: slot index 4 gets 580, macro index 2 gets
// 338.
constexpr int first_mod_depth_value = 576;
constexpr int first_macro_pos_value = 336;
constexpr auto placeholder_path = "/dummy";

// Decides whether mark_target overwrites a parameter's link_key. It matters only for lists with
// opt_b set.
enum class Link_Key_Rule
{
    set,
    keep
};

// A list with number_b -1 or without an owner uses paths as they stand; otherwise the owner turns
// them into paths of part number_b.
juce::String qualify (const ValueList& list, const juce::String& path)
{
    if (list.number_b == -1 || list.owner == nullptr)
        return path;

    return list.owner->get_part_path (path, list.number_b);
}

Parameter* find_target (const ValueList& list, const juce::String& path)
{
    return list.owner != nullptr ? list.owner->find_param (path) : nullptr;
}

/** Stamps the parameter with the index the next entry takes. */
void mark_target (const ValueList& list, Parameter& p, Link_Key_Rule rule)
{
    // The size before the append is the new entry's index, so this has to run before the entry is
    // pushed: with five entries present, the parameter gets 5.
    const int c = (int) list.entries.size();

    if (list.opt_a)
    {
        p.midi.dest_id = c;
        p.midi.dest_group = list.number_b;
    }

    // Independent of opt_a: the second pair of fields lets a parameter keep its index in one list
    // while another list stamps the first pair. Marking it again through the same pair overwrites
    // the earlier index.
    if (list.opt_b)
    {
        p.midi.dest_id2 = c;
        p.midi.dest_group2 = list.number_b;

        if (rule == Link_Key_Rule::set)
            p.midi.link_key = list.number_a;
    }
}

/** A text joined from two others, remembered per position of the list being built on this thread:
    a set's destination lists join the same paths and entry names at every build, and the texts
    they are joined from are mostly the very same buffers again.
*/
class Joined_Texts
{
public:
    // The reference points into the memo vector, so a later call that grows the vector invalidates
    // it; use or copy the text before joining again.
    const juce::String& join (size_t position, const juce::String& first, const char* separator,
                              const juce::String& second)
    {
        if (position >= memo.size())
            memo.resize (position + 1);

        auto& m = memo[position];

        // The separator is compared by address, not by text. The same characters at another
        // address only cause a rebuild, never a wrong result.
        if (!Name_Cache::same_text (m.first, first) || !Name_Cache::same_text (m.second, second) ||
            m.separator != separator)
        {
            // Holding the source strings keeps their buffers alive, so an equal address at the
            // next build really means the same text.
            m.first = first;
            m.second = second;
            m.separator = separator;
            m.joined = first + separator + second;
        }

        return m.joined;
    }

private:
    struct Memo
    {
        juce::String first, second, joined;
        const char* separator = nullptr;
    };

    std::vector<Memo> memo;
};

/** The numbers of the slots and macros as texts, made once. */
const juce::String& number_text (int n)
{
    static const auto texts = []
    {
        std::array<juce::String, mod_slot_count + 1> all;

        for (int i = 0; i <= mod_slot_count; ++i)
            all[(size_t) i] = juce::String (i);

        return all;
    }();

    jassert (n >= 0 && n <= mod_slot_count);
    return texts[(size_t) n];
}

Joined_Texts& joined_paths()
{
    thread_local Joined_Texts texts;
    return texts;
}

// Kept apart from joined_paths because both are indexed by entry position: in one shared table, a
// path and an entry name would evict each other on every row.
Joined_Texts& joined_entry_names()
{
    thread_local Joined_Texts texts;
    return texts;
}

/** A list's codes, worked out once for all the selectors that share it: each selector refers to
    these two tables instead of copying them.
*/
struct Selector_Codes
{
    explicit Selector_Codes (const ValueList& l)
        : list (l)
        , values (l.get_values())
        , ids (l.get_ids())
    {
    }

    // A reference, so the list must outlive this object and stay unchanged while selectors are
    // linked, or the codes and the maximum would disagree.
    const ValueList& list;
    Shared_Codes values, ids;
};

void link_selector (Parameter& selector, const Selector_Codes& codes)
{
    selector.value_list = codes.list;
    // The highest valid index: 40 entries give 39, an empty list gives -1.
    selector.midi.max = (int) codes.list.entries.size() - 1;
    selector.set_value_map (codes.values, codes.ids, true);
}
} // namespace

// Resolves each name under the base path, stamps the parameter found and appends its entry. A name
// without a parameter adds nothing, so later indices close up while values still follow the name's
// place: with values 10, 11, 12 and the second name missing, the third gets index 1 and value 12.
ValueList& ValueList::add_param_targets (const juce::String& label, const juce::String& base,
                                         const juce::StringArray& names_in, const juce::Array<int>& values,
                                         juce::Array<int> positions)
{
    // A lone -1 means that positions equal the values. An empty array instead gives each entry its
    // own index as position.
    if (positions.size() == 1 && positions[0] == -1)
        positions = values;

    // A leading colon bypasses the part: base ":/fx" and name "mix" join to ":/fx/mix", and
    // dropping the first character leaves "/fx/mix".
    const bool unqualified = base.startsWithChar (':');
    // Taken before the loop so that a name's memo slot doesn't depend on how many earlier names
    // were skipped.
    const auto first = entries.size();

    for (int i = 0; i < names_in.size(); ++i)
    {
        const auto& joined = joined_paths().join (first + (size_t) i, base, "/", names_in[i]);
        const auto path = unqualified ? joined.substring (1) : qualify (*this, joined);
        const int value = i < values.size() ? values[i] : 0;
        const int position = positions.isEmpty() ? (int) entries.size() : positions[i];

        if (path == placeholder_path)
        {
            // The unnamed entry takes up an index without stamping a parameter, so the entries
            // after it keep their numbers.
            entries.push_back ({{}, value, position});
            continue;
        }

        if (auto* p = find_target (*this, path))
        {
            mark_target (*this, *p, Link_Key_Rule::set);
            entries.push_back (
                {joined_entry_names().join (entries.size(), label, "/", p->names.title), value, position});
        }
    }

    return *this;
}

// Label and value come from the slot, not the entry index, so a missing slot leaves a gap in both
// rather than renumbering the slots after it.
ValueList& ValueList::add_mod_depth_targets (const juce::String& label)
{
    if (owner == nullptr)
        return *this;

    for (int slot = 0; slot < mod_slot_count; ++slot)
    {
        static const juce::String depth_field ("depth");
        const auto path = qualify (*this, owner->get_mod_path (0, slot, depth_field));

        if (auto* p = find_target (*this, path))
        {
            // Leaves a link_key set elsewhere untouched, unlike the other two target builders.
            mark_target (*this, *p, Link_Key_Rule::keep);
            add (joined_entry_names().join (entries.size(), label, "/", number_text (slot + 1)),
                 first_mod_depth_value + slot);
        }
    }

    return *this;
}

ValueList& ValueList::add_macro_pos_targets (const juce::String& label)
{
    if (owner == nullptr)
        return *this;

    for (int macro = 0; macro < macro_count_max; ++macro)
    {
        static const juce::String pos_field ("pos");
        const auto path = qualify (*this, owner->get_macro_path (macro, -1, pos_field));

        if (auto* p = find_target (*this, path))
        {
            mark_target (*this, *p, Link_Key_Rule::set);
            add (joined_entry_names().join (entries.size(), label, "/", number_text (macro + 1)),
                 first_macro_pos_value + macro);
        }
    }

    return *this;
}

//==============================================================================
juce::String Parameters::get_mod_name (int, int slot)
{
    return "Mod " + juce::String (slot + 1);
}

juce::String Parameters::get_macro_dest_name (int macro, int dest)
{
    return "Macro " + juce::String (macro + 1) + "-Dest: " + juce::String (dest + 1);
}

juce::String Parameters::get_mod_path (int, int slot, const juce::String& field)
{
    thread_local Slot_Path_Cache<mod_slot_count, 0, 1> paths;
    return paths.get (slot, 0, field, [] (int s, int, const juce::String& f)
                      { return "/mod" + juce::String (s + 1) + "/" + f; });
}

juce::String Parameters::get_macro_path (int macro, int dest, const juce::String& field)
{
    thread_local Slot_Path_Cache<macro_count_max, -1, macro_count_max + 1> paths;
    return paths.get (macro, dest, field,
                      [] (int m, int d, const juce::String& f)
                      {
                          // Destination -1 addresses the macro itself: macro 0 with "pos" gives
                          // "/m1/pos", while macro 0, destination 1 with "dest" gives
                          // "/m1d2/dest".
                          if (d == -1)
                              return "/m" + juce::String (m + 1) + "/" + f;

                          return "/m" + juce::String (m + 1) + "d" + juce::String (d + 1) + "/" + f;
                      });
}

// Sorts the parameters by the dest_id that mark_target stamped, whatever their order in params. If
// two share an index, the later one wins.
std::vector<Parameter*> Parameters::get_vmacro_destinations() const
{
    const auto& list = macro_dests;
    std::vector<Parameter*> by_entry (list.entries.size(), nullptr);

    for (auto* p : params)
        if (p != nullptr && p->midi.dest_group == list.number_b && p->midi.dest_id >= 0 &&
            p->midi.dest_id < (int) by_entry.size())
            by_entry[(size_t) p->midi.dest_id] = p;

    // Entries without a parameter, such as placeholders, are dropped here, so a place in the
    // result is not necessarily a dest_id.
    std::vector<Parameter*> result;

    for (auto* p : by_entry)
        if (p != nullptr)
            result.push_back (p);

    return result;
}

// Run this once the destination lists are complete, since codes and maximum are taken from their
// entries at this point. Selectors that the part lacks are skipped.
void Parameters::link_macro_dests (int part)
{
    static const juce::String dest_field ("dest");
    const Selector_Codes macro_codes (macro_dests);

    for (int m = 0; m < macro_count; ++m)
        for (int d = 0; d < dests_per_macro; ++d)
            if (auto* p = find_param (get_part_path (get_macro_path (m, d, dest_field), part)))
                link_selector (*p, macro_codes);

    // An edition that registers no list 0 has no modulation selectors to link.
    const auto list = mod_dest_lists.find (0);
    const auto count = mod_slot_counts.find (0);

    if (list == mod_dest_lists.end() || count == mod_slot_counts.end())
        return;

    const Selector_Codes mod_codes (list->second);

    for (int i = 0; i < count->second; ++i)
        if (auto* p = find_param (get_part_path (get_mod_path (0, i, dest_field), part)))
            link_selector (*p, mod_codes);
}
} // namespace qdk_midi
