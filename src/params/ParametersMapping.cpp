// Modulation and macro mapping: pointing a slot's "dest" selector at a parameter, listing and
// marking what points at a parameter, the assignable list and the colour table.
#include "params/Parameters.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"

#include <unordered_map>

namespace qdk_midi
{
namespace
{
// Finds which modulation and macro slots point at a parameter, and points them elsewhere. A slot
// is a pair of parameters, a selector that holds a destination number and a depth, both looked up
// by path for the part in question. Modulation slots use dest_id2 and dest_group2 and macro slots
// dest_id and dest_group; Slot_Kind carries that choice so that both share the same helpers. The
// target queries list every slot, the mapped queries stop at the first match, and the setters
// write through mark_sent.
constexpr juce::uint32 opaque_white = 0xffffffff;
constexpr auto extended_map_flag = "has_extended_macro_mod_map";
constexpr auto show_map_setting = "show_macro_mod_map";
constexpr auto dest_field = "dest";
constexpr auto depth_field = "depth";

// Value types a custom control or XY pad cannot drive: the 16- and 32-bit words (2, 4), the patch
// name (6) and type 18.
bool is_assignable_type (int type)
{
    return type != 2 && type != 4 && type != 6 && type != 18;
}

/** Which of the two destination numbers a kind of slot stores. */
struct Slot_Kind
{
    // Pointers to members, so that midi.*kind.id reads dest_id or dest_id2 depending on the kind.
    int Param_Midi_Def::*id;
    int Param_Midi_Def::*group;
    // When set, a slot whose depth is 0 counts as pointing nowhere.
    bool option;
};

/** The first parameter, in index order, that stands under each destination number. */
std::unordered_map<int, Parameter*> first_by_number (const std::vector<Parameter*>& params, const Slot_Kind& kind)
{
    std::unordered_map<int, Parameter*> first;

    // emplace leaves an existing key alone, so the first parameter with a number keeps it.
    // Building the table once per query spares a walk over all parameters for every slot.
    for (auto* q : params)
        if (q != nullptr && q->midi.*kind.id != -1)
            first.emplace (q->midi.*kind.id, q);

    return first;
}

/** The slots that one query walks: (selector, depth) names and the display name of each. */
struct Slot_Names
{
    juce::String name, selector, depth;
};

void add_slot (MappingInfo& info, Parameters& set, const Parameter& p, const Slot_Names& slot, const ValueList& list,
               const Slot_Kind& kind, const std::unordered_map<int, Parameter*>& first)
{
    // Added before the lookups, so that a skipped slot has its name in the list too.
    info.names.add (slot.name);

    // Every list keeps one entry per slot, so that entry i of each describes slot i: a slot
    // without its selector or depth parameter has no text, no target and is not mapped.
    auto skip = [&info] (Parameter* selector)
    {
        info.selectors.push_back (selector);
        info.texts.add ({});
        info.mapped.push_back (false);
        info.targets.push_back (nullptr);
    };

    auto* selector = set.find_param (set.get_part_path (slot.selector, p.instance));
    if (selector == nullptr)
    {
        skip (nullptr);
        return;
    }

    const int u = selector->get_value();

    auto* depth = set.find_param (set.get_part_path (slot.depth, p.instance));
    if (depth == nullptr)
    {
        // The selector does exist here and is kept in its list; only the text, the target and the
        // mapped state stay empty.
        skip (selector);
        return;
    }

    info.selectors.push_back (selector);

    const int depth_value = depth->get_value();
    // A selector entry shown as "Cutoff" with a depth of -12 reads "Cutoff (-12)".
    info.texts.add (list.entry_display_name (u) + " (" + juce::String (depth_value) + ")");

    // Only the number is compared. If two parameters share number 5, a slot set to 5 counts as
    // mapped for either, while its target is the one that comes first in the set.
    const bool points_at_p = u == p.midi.*kind.id;
    const auto found = first.find (u);
    auto* pointed_at = found != first.end() ? found->second : nullptr;

    if (kind.option)
    {
        info.mapped.push_back (points_at_p && depth_value != 0);
        // With the option on, the depth decides whether there is a target; with it off, the depth
        // is ignored and a selector at 0 has none.
        info.targets.push_back (depth_value != 0 ? pointed_at : nullptr);
    }
    else
    {
        info.mapped.push_back (points_at_p);
        info.targets.push_back (u != 0 ? pointed_at : nullptr);
    }
}

// With the option off the depth parameter is not even looked up, so a slot without one can still
// match here, whereas add_slot reports it as not mapped.
bool slot_points_at (Parameters& set, const Parameter& p, const juce::String& selector_name,
                     const juce::String& depth_name, const Slot_Kind& kind)
{
    auto* selector = set.find_param (set.get_part_path (selector_name, p.instance));
    if (selector == nullptr || selector->get_value() != p.midi.*kind.id)
        return false;

    if (!kind.option)
        return true;

    auto* depth = set.find_param (set.get_part_path (depth_name, p.instance));
    return depth != nullptr && depth->get_value() != 0;
}

void show_destination_of (Parameters& set, const Parameter& depth_parameter, const Slot_Kind& kind)
{
    const auto& context = set.context;
    const bool enabled = context.has_feature_flag && context.has_feature_flag (extended_map_flag) &&
                         context.get_bool_setting && context.get_bool_setting (show_map_setting);
    if (!enabled)
        return;

    // Derives the selector's name from the depth's: a name ending in "/depth" becomes one ending
    // in "/dest". replace changes every occurrence, so "depth" elsewhere in the name is altered
    // too.
    auto* selector = set.find_param (depth_parameter.name.replace (depth_field, dest_field));
    if (selector == nullptr)
        return;

    const int u = selector->get_value();

    // The walk does not stop at the first hit, so every control whose parameter has this number
    // and group is shown.
    for (auto* q : set.params)
        if (q != nullptr && q->midi.*kind.id == u && q->midi.*kind.group == depth_parameter.instance)
            if (auto* c = dynamic_cast<Parameter::Control_Interface*> (q->control))
                c->show_destination();
}
} // namespace

//==============================================================================
juce::uint32 Parameters::get_colour (int index)
{
    // Holds a reference to the global state until the function returns, since state is only a bare
    // pointer into it.
    std::shared_ptr<qdk_app::AppState> global;
    const auto* state =
        owner_app != nullptr ? owner_app->get_app_state() : (global = qdk_app::global_app_state()).get();

    // An index the table lacks gets the colour of an empty table rather than a read past its end.
    if (state == nullptr || index < 0 || index >= state->colours.size())
        return opaque_white;

    return (juce::uint32) state->colours[index];
}

//==============================================================================
void Parameters::set_mod_dest (int slot, const Parameter& target, bool unmap)
{
    const int key = target.midi.link_key;
    auto* selector = find_param (get_part_path (get_mod_path (key, slot, dest_field), target.instance));

    // The old destination has to be read before mark_sent overwrites the selector, or the
    // parameters that need repainting could no longer be found.
    if (selector != nullptr)
    {
        // The old destination drops its mapping ring.
        if (const int old = selector->get_value(); old != 0)
        {
            for (auto* q : params)
            {
                if (q != nullptr && q->midi.dest_id2 == old && q->midi.dest_group2 == target.instance)
                {
                    q->needs_repaint = true;

                    if (midi_processor != nullptr)
                        midi_processor->set_refresh_pending (true);
                }
            }
        }

        // 0 is the selector value for no destination.
        selector->mark_sent (unmap ? 0 : target.midi.dest_id2);
    }

    // The depth is reset only on unmapping; pointing a slot at a new target keeps the depth it
    // had.
    if (unmap)
        if (auto* depth = find_param (get_part_path (get_mod_path (key, slot, depth_field), target.instance)))
            depth->mark_sent (0);
}

void Parameters::set_macro_dest (int combined, const Parameter& target, bool unmap)
{
    // Guards the division and the remainder below against zero.
    if (dests_per_macro <= 0)
        return;

    // With 4 destinations per macro, a combined index of 9 is macro 2, destination 1.
    const int macro = combined / dests_per_macro;
    const int dest = combined % dests_per_macro;

    if (auto* selector = find_param (get_part_path (get_macro_path (macro, dest, dest_field), target.instance)))
        selector->mark_sent (unmap ? 0 : target.midi.dest_id);

    if (unmap)
        if (auto* depth = find_param (get_part_path (get_macro_path (macro, dest, depth_field), target.instance)))
            depth->mark_sent (0);
}

//==============================================================================
MappingInfo Parameters::get_mod_targets (const Parameter& p)
{
    MappingInfo info;
    const int key = p.midi.link_key;
    const auto list = mod_dest_lists.find (key);
    const auto count = mod_slot_counts.find (key);

    // A link key without a destination list or a slot count gives empty lists.
    if (list == mod_dest_lists.end() || count == mod_slot_counts.end())
        return info;

    const Slot_Kind kind{&Param_Midi_Def::dest_id2, &Param_Midi_Def::dest_group2, mod_map_option};
    const auto first = first_by_number (params, kind);

    for (int i = 0; i < count->second; ++i)
        add_slot (info, *this, p,
                  {get_mod_name (key, i), get_mod_path (key, i, dest_field), get_mod_path (key, i, depth_field)},
                  list->second, kind, first);

    return info;
}

MappingInfo Parameters::get_macro_targets (const Parameter& p)
{
    MappingInfo info;

    if (macro_count <= 0 || macro_dests.entries.empty())
        return info;

    const Slot_Kind kind{&Param_Midi_Def::dest_id, &Param_Midi_Def::dest_group, macro_map_option};
    const auto first = first_by_number (params, kind);

    // Macros on the outside and destinations on the inside make entry m * dests_per_macro + d
    // describe slot (m, d), which is the combined index that set_macro_dest takes apart.
    for (int m = 0; m < macro_count; ++m)
        for (int d = 0; d < dests_per_macro; ++d)
            add_slot (
                info, *this, p,
                {get_macro_dest_name (m, d), get_macro_path (m, d, dest_field), get_macro_path (m, d, depth_field)},
                macro_dests, kind, first);

    return info;
}

//==============================================================================
bool Parameters::is_mod_mapped (const Parameter& p)
{
    // The link key selects which family of slots is searched; only the slots counted under that
    // key can match.
    const int key = p.midi.link_key;
    const auto count = mod_slot_counts.find (key);

    // A parameter that stands in no list (-1) cannot be a selector's number; controls ask on every paint.
    if (count == mod_slot_counts.end() || p.midi.dest_id2 == -1 || p.instance != p.midi.dest_group2)
        return false;

    const Slot_Kind kind{&Param_Midi_Def::dest_id2, &Param_Midi_Def::dest_group2, mod_map_option};

    for (int i = 0; i < count->second; ++i)
        if (slot_points_at (*this, p, get_mod_path (key, i, dest_field), get_mod_path (key, i, depth_field), kind))
            return true;

    return false;
}

// Macro slots have no link key, so a parameter that is not mapped costs a lookup for every
// destination of every macro. The checks on number and group come first to avoid that walk.
bool Parameters::is_macro_mapped (const Parameter& p)
{
    if (p.midi.dest_id == -1 || p.instance != p.midi.dest_group)
        return false;

    const Slot_Kind kind{&Param_Midi_Def::dest_id, &Param_Midi_Def::dest_group, macro_map_option};

    for (int m = 0; m < macro_count; ++m)
        for (int d = 0; d < dests_per_macro; ++d)
            if (slot_points_at (*this, p, get_macro_path (m, d, dest_field), get_macro_path (m, d, depth_field), kind))
                return true;

    return false;
}

//==============================================================================
void Parameters::show_mod_map (const Parameter& depth_parameter)
{
    if (!mod_map_option)
        return;

    // show_destination_of uses only the two member pointers of the kind; the option has already
    // been tested above.
    show_destination_of (*this, depth_parameter, {&Param_Midi_Def::dest_id2, &Param_Midi_Def::dest_group2, true});
}

void Parameters::show_macro_map (const Parameter& depth_parameter)
{
    if (!macro_map_option)
        return;

    show_destination_of (*this, depth_parameter, {&Param_Midi_Def::dest_id, &Param_Midi_Def::dest_group, true});
}

//==============================================================================
void Parameters::collect_assignables()
{
    // Both lists are cleared first and filled together, so entry i of one belongs to entry i of
    // the other. Only parameters that already have a control are taken, so this has to run after
    // the controls are attached.
    assignable_indices.clear();
    assignable_names.clear();

    for (auto* p : params)
    {
        if (p != nullptr && is_assignable_type (p->midi.type) && p->index != -1 && p->control != nullptr && p->mappable)
        {
            assignable_indices.push_back (p->index);
            assignable_names.add (p->names.display_name);
        }
    }
}

juce::Array<Parameter*> Parameters::get_name_group (const juce::String& group) const
{
    // Groups are kept by their first segment without the leading "/"; sections ask by their path
    // prefix ("/env1"), which names the same group.
    const auto found = name_groups.find (group.startsWithChar ('/') ? group.substring (1) : group);
    // Returns a copy, and an empty array for a group that does not exist.
    return found != name_groups.end() ? found->second : juce::Array<Parameter*>();
}
} // namespace qdk_midi
