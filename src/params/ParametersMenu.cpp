// The parameter chooser of the assign menus: parameters in sub-menus by section, arranged by the
// edition's rename, merge, group and nest lists.
#include "params/Parameters.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace qdk_midi
{
namespace
{
constexpr int first_item_id = 1000;
constexpr int first_large_item_id = 10000;
constexpr auto unknown_section = "Unknown";
constexpr auto macro_section = "Macro";
constexpr auto mod_section = "Mod";

using Sub_Menus = std::map<juce::String, juce::PopupMenu>;

void append_items (const juce::PopupMenu& from, juce::PopupMenu& to)
{
    for (juce::PopupMenu::MenuItemIterator it (from); it.next();)
        to.addItem (it.getItem());
}

/** Moves the items of the sub-menus that `take` picks (never `title` itself) into the one titled
    `title`, sorted; nothing is made when none is picked.
*/
template <typename Pick> void gather (Sub_Menus& subs, const juce::String& title, Pick take)
{
    juce::PopupMenu gathered;
    bool any = false;

    for (auto it = subs.begin(); it != subs.end();)
    {
        if (it->first != title && take (it->first))
        {
            append_items (it->second, gathered);
            it = subs.erase (it);
            any = true;
        }
        else
        {
            ++it;
        }
    }

    if (!any)
        return;

    auto& target = subs[title];
    append_items (gathered, target);
    Parameters::sort_menu (target);
}

/** A rule "a:b" as its two sides (a rule without ":" has an empty second side). */
std::pair<juce::String, juce::String> split_rule (const juce::String& rule)
{
    return {rule.upToFirstOccurrenceOf (":", false, false), rule.fromFirstOccurrenceOf (":", false, false)};
}

/** Takes the sub-menu titled key out; nothing when there is none or key is the title it goes to. */
std::optional<juce::PopupMenu> take_out (Sub_Menus& subs, const juce::String& key, const juce::String& destination)
{
    const auto found = subs.find (key);
    if (found == subs.end() || key == destination)
        return std::nullopt;

    auto items = std::move (found->second);
    subs.erase (found);
    return items;
}

void rename (Sub_Menus& subs, const juce::StringArray& rules)
{
    // Renamed onto an existing title, the two share one sub-menu.
    for (const auto& rule : rules)
        if (const auto [key, title] = split_rule (rule); auto items = take_out (subs, key, title))
            append_items (*items, subs[title]);
}

void merge (Sub_Menus& subs, const juce::StringArray& rules)
{
    for (const auto& rule : rules)
    {
        const auto [title, key_list] = split_rule (rule);
        const auto keys = juce::StringArray::fromTokens (key_list, ",", "");
        gather (subs, title, [&keys] (const juce::String& t) { return keys.contains (t); });
    }
}

void group (Sub_Menus& subs, const juce::StringArray& rules)
{
    for (const auto& rule : rules)
    {
        const auto parts = juce::StringArray::fromTokens (rule, ":", "");
        if (parts.isEmpty())
            continue;

        // A bare title gathers the sub-menus that begin with it ("Osc" takes "Osc 1" to "Osc 3").
        const auto& title = parts[0];
        const auto first = parts.size() > 1 ? parts[1] : title;
        const auto but_not = parts.size() > 2 ? parts[2] : juce::String();

        gather (subs, title,
                [&] (const juce::String& t)
                { return t.startsWith (first) && (but_not.isEmpty() || !t.startsWith (but_not)); });
    }
}

void nest (Sub_Menus& subs, const juce::StringArray& rules)
{
    for (const auto& rule : rules)
        if (const auto [parent, child] = split_rule (rule); auto items = take_out (subs, child, parent))
            subs[parent].addSubMenu (child, *items);
}

/** Where a macro's or a modulation slot's row stands in the menu: under "Macro", in a sub-menu
    of its own macro, or under "Mod", named by its slot.
*/
struct Slot_Place
{
    juce::String group, sub_group, words;
};

/** The group piece of a slot path ("/m1t2/depth" gives "m1t2"). */
juce::String group_piece (const juce::String& path)
{
    return path.fromFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("/", false, false);
}

/** A macro's title in the menu: its number, and the name the user gave it when that says more. */
juce::String macro_title (Parameters& set, int macro)
{
    const auto title = macro_section + juce::String (" ") + juce::String (macro + 1);
    const auto* name_row = set.find_param (set.get_macro_path (macro, -1, "name"));
    const auto name = name_row != nullptr ? name_row->get_text().trim() : juce::String();
    if (name.isEmpty() || name.removeCharacters (" ").equalsIgnoreCase (title.removeCharacters (" ")))
        return title;
    return title + ": " + name;
}

/** The places of the macros' and the modulation slots' rows, by their group piece: numbered
    names a person reads, where the rows' own group pieces ("m1t2", "mod7") are not.
*/
std::map<juce::String, Slot_Place> slot_places (Parameters& set)
{
    std::map<juce::String, Slot_Place> places;
    for (int m = 0; m < set.macro_count; ++m)
    {
        const auto title = macro_title (set, m);
        places[group_piece (set.get_macro_path (m, -1, "pos"))] = {macro_section, title, {}};
        for (int d = 0; d < set.dests_per_macro; ++d)
            places[group_piece (set.get_macro_path (m, d, "depth"))] = {macro_section, title,
                                                                        "Dest " + juce::String (d + 1) + " "};
    }
    if (set.has_mappings())
        for (const auto& [key, count] : set.mod_slot_counts)
            for (int i = 0; i < count; ++i)
                places.try_emplace (group_piece (set.get_mod_path (key, i, "depth")),
                                    Slot_Place{mod_section, {}, set.get_mod_name (key, i) + " "});
    return places;
}

/** Gives the items whose text repeats in the menu (not in its sub-menus) their parameter's full
    name; ids are the parameter index plus id_base.
*/
void name_repeats_in_full (const Parameters& set, juce::PopupMenu& menu, int id_base)
{
    std::map<juce::String, int> counts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu == nullptr)
            ++counts[it.getItem().text];

    bool renamed = false;
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto item = it.getItem();
        if (item.subMenu == nullptr && counts[item.text] > 1)
            if (const auto* p = set.get_param (item.itemID - id_base);
                p != nullptr && p->names.display_name.isNotEmpty())
            {
                item.text = p->names.display_name;
                renamed = true;
            }
        items.push_back (std::move (item));
    }

    if (!renamed)
        return;
    menu.clear();
    for (auto& item : items)
        menu.addItem (std::move (item));
    Parameters::sort_menu (menu);
}
} // namespace

void Parameters::build_param_menu (const std::vector<int>& indices, juce::PopupMenu& menu, bool large_ids,
                                   const juce::String& prefix)
{
    if (!menu_flag)
        return;

    Sub_Menus subs;
    std::set<juce::String> nested;
    const int id_base = large_ids ? first_large_item_id : first_item_id;
    const auto places = prefix.isEmpty() ? slot_places (*this) : std::map<juce::String, Slot_Place>();
    std::map<juce::String, Sub_Menus> slot_subs;

    for (const int index : indices)
    {
        const auto* p = get_param (index);
        if (p == nullptr || (prefix.isNotEmpty() && !p->name.startsWith (prefix)))
            continue;

        juce::StringArray pieces;
        pieces.addTokens (prefix.isEmpty() ? p->name : p->name.replace (prefix, ""), "/", "");

        if (pieces.size() == 3)
        {
            const bool bracket = p->bracket_without_midi && p->midi.cc == -1 && p->midi.nrpn_lsb == -1;
            const auto& text = p->names.title_fallback;
            const auto item_text = [&] (const juce::String& words) { return bracket ? "[" + words + "]" : words; };

            // A macro's or a modulation slot's row goes under its macro or slot, whatever section
            // happens to show it.
            if (const auto place = places.find (pieces[1]); place != places.end())
            {
                const auto& [group, sub_group, words] = place->second;
                auto& target = sub_group.isEmpty() ? subs[group] : slot_subs[group][sub_group];
                target.addItem (id_base + index, item_text (words + text));
                continue;
            }

            auto title =
                context.get_section_name ? context.get_section_name (p->group_order) : juce::String (unknown_section);
            // A parameter of no section on screen goes under its own group's name ("Voice"),
            // never under a catch-all "Unknown".
            if (title.isEmpty() || title == unknown_section)
                title = pieces[1].substring (0, 1).toUpperCase() + pieces[1].substring (1);
            subs[title].addItem (id_base + index, item_text (text));
        }
        else if (pieces.size() > 3 && nested.insert (pieces[1]).second)
        {
            build_param_menu (indices, subs[pieces[1]], large_ids, prefix + "/" + pieces[1]);
        }
    }

    for (auto& [group, own] : slot_subs)
        for (auto& [title, sub] : own)
        {
            sort_menu (sub);
            subs[group].addSubMenu (title, sub);
        }
    for (const auto& [group, own] : slot_subs)
        sort_menu (subs[group]);

    rename (subs, group_names);
    merge (subs, menu_merges);
    group (subs, menu_groups);
    nest (subs, menu_nests);

    // Texts that repeat within one sub-menu (the cutoffs of two filters gathered under "Filter")
    // are told apart by the parameters' full names.
    for (auto& [title, sub] : subs)
        name_repeats_in_full (*this, sub, id_base);

    menu.clear();

    for (const auto& [title, sub] : subs)
        menu.addSubMenu (title, sub);

    sort_menu (menu);
}

void Parameters::sort_menu (juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());

    std::stable_sort (items.begin(), items.end(),
                      [] (const auto& a, const auto& b) { return a.text.compareNatural (b.text) < 0; });

    menu.clear();

    for (auto& item : items)
        menu.addItem (std::move (item));
}
} // namespace qdk_midi
