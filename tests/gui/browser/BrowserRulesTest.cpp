// The browser's listing, filter, count, colour, bank-name and drop rules, as plain functions.

#include "gui/browser/BrowserRules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace qdk_gui::browser_rules;

// The value -1 stands for no category, no genre and no rating. A rating of 0 is already one star.
Patch_Row row (const char* name, int category = -1, int genre = -1, int rating = -1)
{
    Patch_Row r;
    r.name = name;
    r.text = juce::String ("1: ") + name;
    r.category = category;
    r.genre = genre;
    r.rating = rating;
    return r;
}

TEST (BrowserRules, NameFilterIgnoresCaseAndRatingFiltersFollowTheirTable)
{
    // Each row carries the name, category, genre and rating in that order. Results are given as
    // positions in this list.
    const std::vector<Patch_Row> rows{row ("Bright PAD", 1, 2, -1), row ("dark pad", 1, 3, 0), row ("Lead", 2, 2, 4),
                                      row ("Pad Sweep", 3, 2, 2)};

    Filter_Values f;
    // Matches "Bright PAD", "dark pad" and "Pad Sweep" but not "Lead", so the result skips
    // position 2.
    f.text = "pad";
    EXPECT_EQ (list_internal (rows, 1, f, {}).shown_indexes, (std::vector<int>{0, 1, 3}));

    // A star filter wants exactly that rating: 3 finds nothing although one row has 4.
    // rating_rated takes 0, 4 and 2 alike, and rating_none takes just the row with -1.
    const std::pair<int, std::vector<int>> ratings[] = {
        {rating_any, {0, 1, 2, 3}}, {rating_rated, {1, 2, 3}}, {rating_none, {0}}, {0, {1}}, {4, {2}}, {3, {}}};
    for (const auto& [rating, expected] : ratings)
    {
        Filter_Values r;
        r.rating = rating;
        EXPECT_EQ (list_internal (rows, 1, r, {}).shown_indexes, expected) << "rating " << rating;
    }

    // Filters combine by "and": category 1 holds rows 0 and 1, genre 3 holds row 1, so row 1 is
    // left.
    Filter_Values both;
    both.category = 1;
    both.genre = 3;
    EXPECT_EQ (list_internal (rows, 1, both, {}).shown_indexes, (std::vector<int>{1}));
}

TEST (BrowserRules, CountsCoverEveryPatchWhateverIsShown)
{
    const std::vector<Patch_Row> rows{row ("a", 1, 0, -1), row ("b", 1, 2, 0), row ("c", 4, -1, 4),
                                      row ("d", -1, 2, 4)};
    Filter_Values f;
    f.text = "nothing matches";
    const auto listing = list_internal (rows, 1, f, {});

    EXPECT_TRUE (listing.shown_indexes.empty());
    // The position is the category and the list ends at the highest one present. Categories 1, 1,
    // 4 and -1 give two at position 1 and one at position 4, and the -1 is left out.
    EXPECT_EQ (listing.category_counts, (std::vector<int>{0, 2, 0, 0, 1}));
    EXPECT_EQ (listing.genre_counts, (std::vector<int>{1, 0, 2}));
    // Ratings are shifted by one to make room for the unrated at position 0, so rating 0 is
    // counted at position 1 and the two ratings of 4 at position 5.
    EXPECT_EQ (listing.rating_counts, (std::vector<int>{1, 1, 0, 0, 0, 2}));

    // "[Rated]" counts one to five stars, "[None]" the unrated ones.
    const auto items = rating_items_with_counts (listing.rating_counts);
    EXPECT_EQ (items.joinIntoString ("|"), "[All]|***** (2)|**** (0)|*** (0)|** (0)|* (1)|[None] (1)|[Rated] (3)");
    // Turns the position in the list above back into a filter value, so both must keep the same
    // order. Position -1, which a box without a selection gives, means no filter.
    const int filters[] = {rating_any, 4, 3, 2, 1, 0, rating_none, rating_rated};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (rating_filter_for_item (i), filters[i]) << i;
    EXPECT_EQ (rating_filter_for_item (-1), rating_any);
}

TEST (BrowserRules, UserFieldValuesOutsideTheirRangeAreNotCounted)
{
    auto r = row ("a");
    // One patch holds four values for a single field. The field has three possible values, 0 to 2,
    // so just the 1 may be counted; using 7 or -1 as a position would reach outside the counts.
    r.field_values = {{1, 7, absent_value, -1}};
    Filter_Values f;
    const auto listing = list_internal ({r}, 1, f, {{"Mood", 3}});
    EXPECT_EQ (listing.user_field_counts, (std::vector<std::vector<int>>{{0, 1, 0}}));

    // A filter value is one more than the value it looks for, so 2 finds the stored 1, and 1 looks
    // for a 0 that this patch does not hold.
    f.user_fields["Mood"] = 2; // value 1
    EXPECT_EQ (list_internal ({r}, 1, f, {{"Mood", 3}}).shown_indexes, (std::vector<int>{0}));
    f.user_fields["Mood"] = 1; // value 0
    EXPECT_TRUE (list_internal ({r}, 1, f, {{"Mood", 3}}).shown_indexes.empty());
}

TEST (BrowserRules, BankWindowsGridRowsAndPadding)
{
    // The columns are bank, size, number of banks, and the window's start and end, the end being
    // exclusive. A bank covers 128 patches, so bank 4 starts at 4 * 128 = 512, and -1 means the
    // whole collection. The last row shows that the window is not cut to the size: bank 2 gives
    // 256 to 384 even for 128 patches.
    const std::tuple<int, int, int, int, int> windows[] = {
        {-1, 640, 5, 0, 640},    {0, 640, 5, 0, 128}, {4, 640, 5, 512, 640}, {3, 1024, 8, 384, 512},
        {7, 1024, 8, 896, 1024}, {0, 128, 1, 0, 128}, {2, 128, 1, 256, 384}};
    for (const auto& [bank, size, banks, from, to] : windows)
        EXPECT_EQ (bank_window (bank, size, banks), std::make_pair (from, to)) << bank << " of " << size;

    std::vector<Patch_Row> rows;
    for (int i = 0; i < 640; ++i)
        rows.push_back (row ("p"));
    Filter_Values f;
    // Bank 2 shows patches 256 to 383. The result must hold these patch numbers and not restart at
    // zero.
    f.bank = 2;
    const auto listing = list_internal (rows, 5, f, {});
    ASSERT_EQ (listing.shown_indexes.size(), 128u);
    EXPECT_EQ (listing.shown_indexes.front(), 256);

    // The rows double when all three conditions hold; each of the next lines switches one of them
    // off and must get the plain eight.
    EXPECT_EQ (grid_rows (8, true, true, true), 16);
    EXPECT_EQ (grid_rows (8, false, true, true), 8);
    EXPECT_EQ (grid_rows (8, true, false, true), 8);
    EXPECT_EQ (grid_rows (8, true, true, false), 8);

    // Two items grow to 8 * 8 = 64 by adding empty texts at the end, so the first cells keep their
    // items.
    juce::StringArray items{"a", "b"};
    pad_items (items, 8, 8);
    EXPECT_EQ (items.size(), 64);
    EXPECT_TRUE (items[63].isEmpty());
}

//==============================================================================
juce::uint8 brighter (juce::uint8 c, float a)
{
    // Shrinks the distance to white by the factor 1 + a and cuts off the fraction: 128 with 0.3
    // gives 255 - 127 / 1.3 = 157.3, so 157. Written out here so that the expected colours don't
    // come from the code under test.
    return (juce::uint8) (255.0f - (255.0f - (float) c) / (1.0f + a));
}

juce::uint32 brighter (juce::uint32 argb, float a)
{
    // Alpha passes through unchanged. Narrowing each shifted value to eight bits drops the
    // channels above it, so each call sees a single channel.
    return (argb & 0xff000000) | ((juce::uint32) brighter ((juce::uint8) (argb >> 16), a) << 16) |
           ((juce::uint32) brighter ((juce::uint8) (argb >> 8), a) << 8) | brighter ((juce::uint8) argb, a);
}

TEST (BrowserRules, DefaultColourTableAndStoredColours)
{
    // Nineteen entries, with a transparent one in front for "no colour". The checks sample plain
    // colours and their lighter shades at 0.3 and 0.6; entry 13 is the exception, a darker yellow
    // placed before the plain one.
    const auto table = default_colour_table();
    ASSERT_EQ (table.size(), 19);
    EXPECT_EQ (table[0].getARGB(), 0x00000000u);
    EXPECT_EQ (table[1].getARGB(), 0xff800080u);
    EXPECT_EQ (table[2].getARGB(), brighter (0xff800080u, 0.3f));
    EXPECT_EQ (table[6].getARGB(), brighter (0xff0000ffu, 0.6f));
    EXPECT_EQ (table[13].getARGB(), 0xffc4c400u); // yellow darker(0.3): 255 / 1.3 truncated
    EXPECT_EQ (table[14].getARGB(), 0xffffff00u);
    EXPECT_EQ (table[16].getARGB(), 0xffff8c00u);
    EXPECT_EQ (table[18].getARGB(), brighter (0xffff8c00u, 0.6f));

    // Opaque colours lie above the int range and must come back unchanged.
    const juce::Array<juce::Colour> stored{juce::Colour (0xff000000), juce::Colour (0xfffefdfc),
                                           juce::Colour (0x7f123456), juce::Colour (0x00000000)};
    const auto text = format_colours (stored);
    EXPECT_EQ (text, "4278190080,4294901244,2131899478,0");
    EXPECT_EQ (parse_colours (text), stored);
    // A word, a negative number and a number beyond 32 bits each turn into the transparent
    // default. They keep their place, so a bad entry does not shift the colours after it.
    EXPECT_EQ (parse_colours ("12,blue,-5,99999999999"),
               (juce::Array<juce::Colour>{juce::Colour (12u), juce::Colour(), juce::Colour(), juce::Colour()}));

    // One stored colour for a list of four: the missing ones are filled with opaque black.
    const auto colours = list_colours (4, juce::Array<juce::Colour>{juce::Colour (0xff112233)});
    EXPECT_EQ (colours, (juce::Array<juce::Colour>{juce::Colour (0xff112233), juce::Colour (0xff000000),
                                                   juce::Colour (0xff000000), juce::Colour (0xff000000)}));
}

TEST (BrowserRules, PageColoursLandOnTheirOwnCellsOnEveryPage)
{
    // Sixteen items, page two shows items 8 to 15.
    juce::StringArray items;
    // The marked texts all sit on the second page, so code that read them by cell number instead
    // of item number would find plain names there.
    for (int i = 0; i < 16; ++i)
        items.add (i == 9 ? "[DUPL] x" : i == 10 ? "10: [Empty]" : i == 11 ? "11: Init 1" : "p" + juce::String (i));
    // One flag for each item of the whole list, not of the page: item 8 is held and must colour
    // cell 0 of page two.
    std::vector<bool> held (16, false);
    held[8] = true;

    const juce::Colour base (0xff202020), accent (0xffcf4a20);
    const auto external = external_colours (items, 8, 8, held, base, accent);
    ASSERT_EQ (external.size(), 8);
    EXPECT_EQ (external[0].getARGB(), 0xff933416u); // accent * 5/7, on item 8 itself
    EXPECT_EQ (external[1].getARGB(), duplicate_cell_colour);
    EXPECT_EQ (external[2].getARGB(), 0xff353535u); // base a tenth of the way toward white

    // Item 13 is named as a duplicate by its number, although its text is ordinary, and shows up
    // in cell 13 - 8 = 5. Cells 4 and 6 are plain patches.
    const auto states = patch_state_colours (items, 8, 8, {13});
    ASSERT_EQ (states.size(), 8);
    EXPECT_EQ (states[2].getARGB(), empty_cell_colour);
    EXPECT_EQ (states[3].getARGB(), init_cell_colour);
    EXPECT_EQ (states[4].getARGB(), patch_cell_colour);
    EXPECT_EQ (states[5].getARGB(), duplicate_cell_colour);
    EXPECT_EQ (states[6].getARGB(), patch_cell_colour);

    const auto table = default_colour_table();
    // The function is asked by cell, 0 to 7, not by item number. Cell 0 answers -1, cell 1 answers
    // 0, and cell 7 answers 30, far past the 19 entries of the table.
    const auto classes = class_colours (
        items, 8, 8, [] (int j) { return j == 7 ? 30 : j - 1; }, table);
    EXPECT_TRUE (classes[0].isTransparent()); // class -1: none
    EXPECT_EQ (classes[1], table[1]);         // class 0 takes entry 1
    EXPECT_TRUE (classes[7].isTransparent()); // past the table
}

TEST (BrowserRules, TypedBankNamesThatAreNotPlainFileNamesAreRefused)
{
    // Blank names, path separators of either kind, a control character and a colon are refused,
    // and so are two dots in a row, even in the middle of a name.
    for (const char* bad : {"", "  ", "../x", "..", "a/b", "a\\b", "x..y", "tab\there", "a:b"})
        EXPECT_FALSE (is_acceptable_bank_name (bad)) << bad;
    for (const char* good : {"Bank 1", "My Pads", "Live-2026"})
        EXPECT_TRUE (is_acceptable_bank_name (good)) << good;

    EXPECT_EQ (free_bank_name ({}), "Bank 1");
    // The first free number is taken, so the gap at 2 is filled before 4 is used.
    EXPECT_EQ (free_bank_name ({"Bank 1", "Bank 3"}), "Bank 2");
}

//==============================================================================
/** Slots holding names, and what was saved. */
struct Name_Slots : Drop_Slots
{
    // dragged is a separate copy of the names being moved, so overwriting a slot during a drop
    // can't change what is still to be put down.
    std::vector<std::string> slots, dragged;
    std::vector<int> saved;

    int size() const override { return (int) slots.size(); }
    void copy_slot (int to, int from) override { slots[(size_t) to] = slots[(size_t) from]; }
    void put_dragged (int to, int j) override { slots[(size_t) to] = dragged[(size_t) j]; }
    void changed (int slot) override { saved.push_back (slot); }

    // Each slot starts with its own number as its name, so the text after a drop shows where every
    // item came from.
    static Name_Slots of (int n)
    {
        Name_Slots s;
        for (int i = 0; i < n; ++i)
            s.slots.push_back (std::to_string (i));
        return s;
    }
};

// The end is exclusive: 0 and 6 join the first six names.
std::string joined (const std::vector<std::string>& v, size_t from, size_t to)
{
    std::string s;
    for (size_t i = from; i < to; ++i)
        s += (i > from ? "," : "") + v[i];
    return s;
}

TEST (BrowserRules, DropsSwapCopyInsertAndStopAtTheEnd)
{
    struct Case
    {
        const char* what;
        std::vector<int> selected;
        int target;
        bool ctrl, shift, within;
        int size;
        std::string expected; // slots 0..size-1 afterwards
    };
    // Across sets a plain drag copies where it would swap within one. Dropping 3 and 4 onto 10
    // with ctrl closes the gap first: 5 to 11 move up by two and the pair lands in slots 10 and
    // 11. In the last case slots 10 and 11 take 1 and 2, and the 3 has no slot left.
    const Case cases[] = {
        {"swap 2 and 7", {2}, 7, false, false, true, 12, "0,1,7,3,4,5,6,2,8,9,10,11"},
        {"shift copies", {2}, 7, false, true, true, 12, "0,1,2,3,4,5,6,2,8,9,10,11"},
        {"ctrl 10,11 onto 3", {10, 11}, 3, true, false, true, 12, "0,1,2,10,11,3,4,5,6,7,8,9"},
        {"ctrl 3,4 onto 10", {3, 4}, 10, true, false, true, 12, "0,1,2,5,6,7,8,9,10,11,3,4"},
        {"across sets copies", {2}, 7, false, false, false, 12, "0,1,2,3,4,5,6,2,8,9,10,11"},
        {"cut at the end", {1, 2, 3}, 10, false, true, true, 12, "0,1,2,3,4,5,6,7,8,9,1,2"},
    };

    for (const auto& c : cases)
    {
        auto slots = Name_Slots::of (c.size);
        // The names are taken before the drop, as a drag would carry them, and equal the slot
        // numbers because of how Name_Slots is filled.
        for (const int s : c.selected)
            slots.dragged.push_back (std::to_string (s));

        Drop_Plan plan;
        plan.selected = c.selected;
        plan.target = c.target;
        plan.drag_count = (int) slots.dragged.size();
        plan.within_one_set = c.within;
        plan.mode = drop_mode (c.ctrl, c.shift, c.within);
        plan.insert_end = c.size;
        apply_drop (plan, slots);

        EXPECT_EQ (joined (slots.slots, 0, slots.slots.size()), c.expected) << c.what;
    }

    EXPECT_EQ (drop_mode (false, true, false), Drop_Mode::copy);
    // With both keys held, ctrl decides.
    EXPECT_EQ (drop_mode (true, true, false), Drop_Mode::insert);
}

TEST (BrowserRules, ASwapSavesBothSlotsAndAnInsertAcrossSetsShiftsToTheBankEnd)
{
    auto slots = Name_Slots::of (12);
    slots.dragged = {"x"};
    Drop_Plan swap{{2}, 7, 1, Drop_Mode::swap, true, 12};
    apply_drop (swap, slots);
    // Both ends of a swap have changed, so both must be reported, the source slot first. Reporting
    // just the target would leave slot 2 unsaved.
    EXPECT_EQ (slots.saved, (std::vector<int>{2, 7}));

    // Into a user bank from another pane: later slots move down to its end, the last drops off.
    auto user = Name_Slots::of (6);
    user.dragged = {"a", "b"};
    // 40 and 41 are positions in the other pane and lie outside these six slots, so with the
    // within-one-set value false they must not be used as slot numbers here. The old 1, 2 and 3
    // move to slots 3 to 5, and 4 and 5 drop off.
    Drop_Plan insert{{40, 41}, 1, 2, Drop_Mode::insert, false, 6};
    apply_drop (insert, user);
    EXPECT_EQ (joined (user.slots, 0, 6), "0,a,b,1,2,3");
}
} // namespace
