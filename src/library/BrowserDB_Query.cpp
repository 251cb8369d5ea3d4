/*
 * Answers a browser query over the stored entries in one pass: it counts how they spread over
 * categories, genres, ratings and user filter values, and gathers the entries that pass as
 * parallel lists of names, ids and notes. The counts are taken before the filters are applied, so
 * they describe the whole pack or database searched rather than the hits. Passing entries are
 * collected by name in a sorted map, and the result lists are filled from it at the end. The
 * overload taking a Query only unpacks it into the other.
 */
#include "library/BrowserDB.h"

namespace qdk_audio_app
{
namespace
{
constexpr int rating_any = -3;
constexpr int rating_rated = -2;
// The place of a rating is the rating plus one: -1 goes to place 0 and 4 to place 5.
constexpr int rating_count_places = 6; // not rated, then one to five stars
constexpr auto pack_note_prefix = "Pack: ";

/** Counts a category or genre. Values come from files written elsewhere, so only the numbers the
    database names get a place; anything else is not counted rather than growing the list.
*/
bool count_class (std::vector<int>& counts, int value, int known)
{
    // The upper bound is exclusive, and 0 gets no count either.
    if (value < 1 || value >= known)
        return false;

    // The list grows only as far as the highest value seen: a 4 counted in an empty list makes it
    // five long. A reader must check its size before indexing it.
    if ((int) counts.size() <= value)
        counts.resize ((size_t) value + 1, 0);

    ++counts[(size_t) value];
    return true;
}

void take_back (std::vector<int>& counts, int value, bool counted)
{
    // The flag from count_class proves that the place exists, since the list never shrinks.
    if (counted)
        --counts[(size_t) value];
}
} // namespace

BrowserDB::Query_Result BrowserDB::query (const Query& q)
{
    return query (q.browser_filter, q.category, q.genre, q.rating, q.pack, q.text, q.selections);
}

BrowserDB::Query_Result BrowserDB::query (int, int category, int genre, int rating, int pack, const juce::String& text,
                                          const std::map<juce::String, int>& selections)
{
    Query_Result result;
    result.rating_counts.assign (rating_count_places, 0);

    // One list per user filter in the same order, with a zero for each value the filter names.
    for (const auto& filter : user_filters)
        result.filter_counts.emplace_back ((size_t) filter.values.size(), 0);

    const juce::String* only_pack = nullptr;

    if (pack != -1)
    {
        // An unknown pack gives empty lists, though the rating and filter counts already have
        // their full size.
        if (pack < 0 || pack >= packs.size())
            return result;

        only_pack = &packs.getReference (pack);
    }

    // Name-ordered pointers to the stored entries: nothing is copied until the lists are filled.
    std::map<juce::String, const Entry*> listed;

    for (const auto& [pack_name, members] : entries)
    {
        if (only_pack != nullptr && pack_name != *only_pack)
            continue;

        for (const auto& [id, e] : members)
        {
            // A rating of -1 asks for the unrated entries by plain equality, while -2 takes
            // whatever is rated 0 or more.
            const bool passes =
                (category == -1 || category == e.category) && (genre == -1 || genre == e.genre) &&
                (rating == rating_any || (rating == rating_rated && e.rating >= 0) || rating == e.rating) &&
                (text.isEmpty() || e.name.containsIgnoreCase (text));

            const auto counted_category = use_user_category ? e.user_category : e.category;
            const auto counted_genre = use_user_genre ? e.user_genre : e.genre;
            const bool category_counted = count_class (result.category_counts, counted_category, category_count);
            const bool genre_counted = count_class (result.genre_counts, counted_genre, genre_count);
            const bool rating_counted = e.rating >= -1 && e.rating < rating_count_places - 1;

            if (rating_counted)
                ++result.rating_counts[(size_t) (e.rating + 1)];

            for (size_t k = 0; k < user_filters.size(); ++k)
            {
                auto& counts = result.filter_counts[k];

                // Each field that is set counts here, so one entry can add to several values of a
                // filter.
                for (const auto& field : user_filters[k].fields)
                {
                    if (field.index < 0 || field.index >= user_field_count || !e.user_set[(size_t) field.index])
                        continue;

                    const auto value = e.user_values[(size_t) field.index];

                    if (value >= 0 && value < (int) counts.size())
                        ++counts[(size_t) value];
                }
            }

            if (!passes)
                continue;

            bool admitted = true;

            if (!selections.empty())
            {
                for (const auto& filter : user_filters)
                {
                    const auto chosen = selections.find (filter.name);
                    const auto s = chosen != selections.end() ? chosen->second : 0;

                    // A choice is stored as the value plus one, which leaves 0 for a filter that
                    // is missing from the selections or set to nothing.
                    if (s == 0)
                        continue;

                    bool matched = false;

                    for (const auto& field : filter.fields)
                    {
                        if (field.index < 0 || field.index >= user_field_count || !e.user_set[(size_t) field.index])
                            continue;

                        // The first field that is set decides alone: a choice of 3 needs the value
                        // 2 there, and later fields are not tried. The sum is made in 64 bits so
                        // that the largest int does not overflow.
                        if ((juce::int64) e.user_values[(size_t) field.index] + 1 != s)
                            break;

                        matched = true;
                        break;
                    }

                    if (!matched)
                    {
                        admitted = false;
                        break;
                    }
                }
            }

            if (!admitted)
                continue;

            if (listed.try_emplace (e.name, &e).second)
                continue;

            // The second entry of a name is listed under a marked name, as the map holds one entry
            // per key.
            if (listed.try_emplace (duplicate_mark + e.name, &e).second)
                continue;

            // A third entry of one name is left out, and so are its counts.
            take_back (result.category_counts, counted_category, category_counted);
            take_back (result.genre_counts, counted_genre, genre_counted);

            if (rating_counted)
                --result.rating_counts[(size_t) (e.rating + 1)];
        }
    }

    // The map walks in name order, and the three lists are added to together, so one index fits
    // all of them.
    for (const auto& [display_name, e] : listed)
    {
        result.names.add (display_name);
        result.ids.add (e->id);

        auto note = pack_note_prefix + e->pack;

        if (const auto extra = get_entry_note (*e); extra.isNotEmpty())
            note += "; " + extra;

        result.notes.add (note);
    }

    return result;
}
} // namespace qdk_audio_app
