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

    for (const int index : indices)
    {
        const auto* p = get_param (index);
        if (p == nullptr || (prefix.isNotEmpty() && !p->name.startsWith (prefix)))
            continue;

        juce::StringArray pieces;
        pieces.addTokens (prefix.isEmpty() ? p->name : p->name.replace (prefix, ""), "/", "");

        if (pieces.size() == 3)
        {
            auto title =
                context.get_section_name ? context.get_section_name (p->group_order) : juce::String (unknown_section);
            // A parameter of no section on screen goes under its own group's name ("Voice"),
            // never under a catch-all "Unknown".
            if (title.isEmpty() || title == unknown_section)
                title = pieces[1].substring (0, 1).toUpperCase() + pieces[1].substring (1);
            const bool bracket = p->bracket_without_midi && p->midi.cc == -1 && p->midi.nrpn_lsb == -1;
            const auto& text = p->names.title_fallback;
            subs[title].addItem (id_base + index, bracket ? "[" + text + "]" : text);
        }
        else if (pieces.size() > 3 && nested.insert (pieces[1]).second)
        {
            build_param_menu (indices, subs[pieces[1]], large_ids, prefix + "/" + pieces[1]);
        }
    }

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
