/*
 * Checks a paged grid of text cells: how items are spread over cells and pages, how clicks and
 * keys become selections and reports, and how size, colours and wrapped text follow from the
 * options. The helpers build a grid with fixed-width cells at its own natural size, press its
 * labels by calling their mouse handlers, and record what the listener hears. Other tests build
 * grids by hand, because they need measured widths or control over when the labels come into
 * being. Asking for a cell makes the labels, so a grid meant to stay without them must not be
 * asked.
 */
#include "ControlTestSupport.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::MyLabel;
using qdk_gui::SelectionComponent;
using vx_test::left_button;
using vx_test::mouse_at;
using Options = SelectionComponent::Options;

/** Records every report as "clicked i text" or "released i text". */
struct Grid_Reports : SelectionComponent::Listener
{
    void selection_clicked (SelectionComponent*, int index, const juce::String& text, juce::ModifierKeys) override
    {
        // An empty text still leaves the separating space, so a cancel is stored as "clicked -1 "
        // with a trailing blank that expected lists must spell out.
        calls.add ("clicked " + juce::String (index) + " " + text);
    }
    void selection_released (SelectionComponent*, int index, const juce::String& text) override
    {
        calls.add ("released " + juce::String (index) + " " + text);
    }
    // One list for both kinds of report, in order of arrival, so a test can check that a click is
    // reported before its release.
    juce::StringArray calls;
};

// Gives "0" to n - 1, so a cell's text is also its item's index and an expected page reads as a
// range of indexes. With n at 0 the list is empty.
juce::StringArray numbered (int n)
{
    juce::StringArray items;
    for (int i = 0; i < n; ++i)
        items.add (juce::String (i));
    return items;
}

/** A grid of columns x rows fixed-size cells holding items. */
std::unique_ptr<SelectionComponent> make_grid (int columns, int rows, const juce::StringArray& items,
                                               Options options = {})
{
    // Overrides whatever the caller passed, on the copy taken by value: with measured widths, the
    // sizes expected in the tests would depend on the font.
    options.auto_width = false;
    auto grid = std::make_unique<SelectionComponent> ("grid");
    grid->apply_options (columns, rows, items, options);
    grid->setSize (grid->get_grid_width(), grid->get_grid_height());
    return grid;
}

/** Presses and releases a cell as the user does, with the given modifiers. */
void click_cell (SelectionComponent& grid, int cell, juce::ModifierKeys mods = left_button)
{
    auto* label = grid.get_cell (cell, true);
    // In a helper this assertion leaves click_cell, not the test that called it; it keeps the
    // calls below from using a null label.
    ASSERT_NE (label, nullptr);
    label->mouseDown (mouse_at (*label, {2, 2}, mods));
    // The release carries no modifiers, so a shift or ctrl click has to be recognised from the
    // press.
    label->mouseUp (mouse_at (*label, {2, 2}, {}, {2, 2}));
}

// Keeps empty strings as entries, which the expected pages need for their blank cells.
juce::StringArray texts (std::initializer_list<const char*> list)
{
    juce::StringArray a;
    for (auto* t : list)
        a.add (t);
    return a;
}
} // namespace

// Checks the page arithmetic on 8 cells. Up to 8 items fit without paging, and the page count is
// then 0, not 1. Beyond that the first page gives its last cell to navigation and shows 7 items,
// while later pages set both end cells aside and advance by 6, so 9 items make 9 / 6 + 1 = 2
// pages.
TEST (SelectionGrid, ListsLongerThanTheCellsArePagedBehindNavigationCells)
{
    struct Case
    {
        int items, pages;
        std::vector<juce::StringArray> shown; // per page
    };
    // 12 items is the edge case: 12 / 6 + 1 = 3, yet the first two pages already hold 7 + 5 items,
    // so the third shows nothing but its way back.
    const Case cases[] = {
        {8, 0, {texts ({"0", "1", "2", "3", "4", "5", "6", "7"})}},
        {9,
         2,
         {texts ({"0", "1", "2", "3", "4", "5", "6", ">> 2/2"}), texts ({"<< 1/2", "7", "8", "", "", "", "", ""})}},
        {12,
         3,
         {texts ({"0", "1", "2", "3", "4", "5", "6", ">> 2/3"}),
          texts ({"<< 1/3", "7", "8", "9", "10", "11", "", ">> 3/3"}), texts ({"<< 2/3", "", "", "", "", "", "", ""})}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.items);
        auto grid = make_grid (4, 2, numbered (c.items));
        EXPECT_EQ (grid->get_page_count(), c.pages);
        // Runs over the expected pages, not up to get_page_count(), so the unpaged case with a
        // count of 0 still has its page 0 checked.
        for (int p = 0; p < (int) c.shown.size(); ++p)
        {
            grid->show_page (p);
            EXPECT_EQ (grid->get_shown_texts(), c.shown[(size_t) p]) << "page " << p;
        }
    }
}

// Follows the page index through clicks on the end cells: 0, 1, 2, then with shift to the last
// page 3 and back to 0, and finally one step forward and back. A navigation text names the page it
// leads to, counted from 1, so at index 2 the ends read 2/4 and 4/4.
TEST (SelectionGrid, NavigationCellsTurnPagesAndShiftJumpsToTheEnds)
{
    auto grid = make_grid (4, 2, numbered (20)); // 20 / 6 + 1 = 4 pages
    ASSERT_EQ (grid->get_page_count(), 4);

    click_cell (*grid, 7);
    click_cell (*grid, 7);
    EXPECT_EQ (grid->get_page(), 2);
    EXPECT_EQ (grid->get_cell (0, true)->getText(), "<< 2/4");
    EXPECT_EQ (grid->get_cell (7, true)->getText(), ">> 4/4");
    EXPECT_EQ (grid->get_cell (0, true)->captions[MyLabel::shift_index], "First");
    EXPECT_EQ (grid->get_cell (7, true)->captions[MyLabel::shift_index], "Last");
    // The pair is the first item and the number of items on the page: 7 on the first page and 6 on
    // the second put the start at 13, and the 6 inner cells hold 13 to 18.
    EXPECT_EQ (grid->get_visible_range(), std::make_pair (13, 6));

    const juce::ModifierKeys shift_left (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    click_cell (*grid, 7, shift_left);
    EXPECT_EQ (grid->get_page(), 3);
    click_cell (*grid, 0, shift_left);
    EXPECT_EQ (grid->get_page(), 0);
    click_cell (*grid, 7);
    click_cell (*grid, 0);
    EXPECT_EQ (grid->get_page(), 0);

    // Selecting an item shows its page.
    grid->set_selected_index (13, false);
    // Item 13 is the first one of page index 2, so a page worked out one item off would show here.
    EXPECT_EQ (grid->get_page(), 2);
    EXPECT_EQ (grid->get_current_index(), 13);
}

// With the two navigation cells taken away, 1 or 2 cells leave -1 or 0 items per page, which is no
// usable divisor. Such a grid counts 0 pages, and selecting item 4, which has no cell, must not
// move it off page 0.
TEST (SelectionGrid, TooFewCellsForPagingShowTheFirstItemsInsteadOfDividingByZero)
{
    for (int cells : {1, 2})
    {
        SCOPED_TRACE (cells);
        auto grid = make_grid (cells, 1, numbered (5));
        EXPECT_EQ (grid->get_page_count(), 0);
        EXPECT_EQ (grid->get_shown_texts(), numbered (cells));
        EXPECT_EQ (grid->get_visible_range(), std::make_pair (0, cells));
        grid->set_selected_index (4, false);
        EXPECT_EQ (grid->get_page(), 0);
    }
}

// With sub_labels on, a text such as "Bass : Deep" is split over two labels: get_cell (i, false)
// is the upper one and get_cell (i, true) the main one. A text without the separator goes whole
// into the main label and leaves the upper one empty.
TEST (SelectionGrid, SubLabelsWordWrapAndCellTexts)
{
    Options o;
    o.sub_labels = 1;
    auto grid = make_grid (2, 1, texts ({"Bass : Deep", "Lead"}), o);
    EXPECT_EQ (grid->get_cell (0, false)->getText(), "Bass");
    EXPECT_EQ (grid->get_cell (0, true)->getText(), "Deep");
    EXPECT_EQ (grid->get_cell (1, false)->getText(), "");
    EXPECT_EQ (grid->get_cell (1, true)->getText(), "Lead");
    EXPECT_TRUE (grid->get_cell (0, false)->getY() < grid->get_cell (0, true)->getY()) << "the sub-label sits above";

    struct Case
    {
        const char* text;
        int width;
        const char* wrapped;
    };
    // The width counts characters. "ab cd ef" has 8 and adding " gh" would make 11, more than 10,
    // so the line breaks there and the break replaces the space. A word longer than the width is
    // cut, 12 letters at 5 into 5, 5 and 2. "twothree" has exactly 8 and still fits a width of 8.
    for (const auto& c : {Case{"ab cd ef gh", 10, "ab cd ef\ngh"}, Case{"abcdefghijkl", 5, "abcde\nfghij\nkl"},
                          Case{"short", 10, "short"}, Case{"one twothree four", 8, "one\ntwothree\nfour"}})
        EXPECT_EQ (SelectionComponent::wrap_text (c.text, c.width), c.wrapped) << c.text;

    Options wrapping;
    wrapping.wrap_width = 10;
    auto wrapped = make_grid (1, 1, texts ({"ab cd ef gh"}), wrapping);
    EXPECT_EQ (wrapped->get_cell (0, true)->getText(), "ab cd ef\ngh");
}

// In the fixed-width face a wrapped cell follows the size it is laid out at: lines no longer than
// its width holds (never past the wrap width), broken between words, and an ellipsis where its
// height ends. Room enough keeps the plain wrap.
TEST (SelectionGrid, WrappedFixedWidthTextFitsItsCell)
{
    // Fonts measure through the default look-and-feel, as in the program, whose own it is.
    qdk_gui::VoxarelleLookAndFeel laf;
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    // Runs on every way out, also after a failed ASSERT. Locals are destroyed in reverse order, so
    // the default is reset after the grid is gone and before laf is.
    const juce::ScopeGuard restore{[] { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }};
    // A face found for this name before, under another look-and-feel, would still be remembered.
    juce::Typeface::clearTypefaceCache();
    Options o;
    o.font_name = qdk_gui::VoxarelleLookAndFeel::fixed_width_font_name;
    o.wrap_width = 9;
    o.auto_width = false;
    SelectionComponent grid ("grid");
    grid.setLookAndFeel (&laf);
    grid.apply_options (1, 1, texts ({"12: Soft Strings Evening"}), o);
    auto* cell = grid.get_cell (0, true);
    const auto font = cell->getFont();
    const float char_width = font.getStringWidthFloat ("0");
    // Equal widths for a narrow and a wider character show that the face is fixed-width; with a
    // proportional fallback the characters per line worked out below would mean nothing.
    ASSERT_EQ (font.getStringWidthFloat ("i"), char_width) << "the embedded fixed-width face";

    // At 30 characters' width the wrap width of 9 is the limit, not the cell, which gives "12:
    // Soft", "Strings" and "Evening".
    grid.setSize ((int) (char_width * 30), 300);
    EXPECT_EQ (cell->getText(), SelectionComponent::wrap_text ("12: Soft Strings Evening", 9));

    // The extra 16 pixels make up for what margins and border take away, leaving room for 6
    // characters by 2 lines. The assertions below confirm that before the text is compared.
    grid.setSize ((int) (char_width * 6) + 16, 40);
    const auto area = cell->getBorderSize().subtractedFrom (cell->getLocalBounds());
    const int per_line = (int) ((float) area.getWidth() / char_width);
    const int lines = (int) ((float) area.getHeight() / font.getHeight());
    ASSERT_EQ (per_line, 6);
    ASSERT_EQ (lines, 2);
    // "12: Soft" has 8 characters, too many for 6, so the line breaks after "12:". "Strings" would
    // need a third line, so the second one ends in an ellipsis (U+2026), 5 characters in all.
    EXPECT_EQ (cell->getText(), juce::String ("12:\nSoft") + juce::String::charToString ((juce::juce_wchar) 0x2026));
    // A scale of 1 keeps the label from squeezing its text sideways, which would hide a line that
    // is too long.
    EXPECT_EQ (cell->getMinimumHorizontalScale(), 1.0f);
    grid.setLookAndFeel (nullptr);
}

// A plain click replaces the selection with one item, shift extends it from the item clicked
// before, and ctrl adds one item while the rest stay. Clicking 2 and then 5 with shift gives 2 to
// 5, both ends included.
TEST (SelectionGrid, ListStyleSelectsRangesWithShiftAndSinglesWithAPlainClick)
{
    Options o;
    o.multi_select = true;
    o.list_style = true;
    auto grid = make_grid (4, 2, numbered (8), o);

    click_cell (*grid, 2);
    const juce::ModifierKeys shift_left (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    click_cell (*grid, 5, shift_left);
    EXPECT_EQ (grid->get_selected_indexes(), juce::Array<int> ({2, 3, 4, 5}));
    // Cell 3 was not clicked itself, so its colour shows that the range reaches the labels as well
    // as the stored indexes.
    EXPECT_EQ (grid->get_cell (3, true)->findColour (juce::Label::backgroundColourId),
               juce::Colour (SelectionComponent::selected_cell_colour));

    click_cell (*grid, 0);
    EXPECT_EQ (grid->get_selected_indexes(), juce::Array<int> ({0}));

    const juce::ModifierKeys ctrl_left (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    click_cell (*grid, 6, ctrl_left);
    EXPECT_EQ (grid->get_selected_indexes(), juce::Array<int> ({0, 6}));
}

// With toggle_off a second click on the selected item clears the selection. No "clicked" report
// comes ahead of that release, and the release still names the item that was switched off, not -1.
TEST (SelectionGrid, ClicksReportChoicesAndToggleOffDeselects)
{
    Options o;
    o.toggle_off = true;
    auto grid = make_grid (3, 1, texts ({"A", "B", "C"}), o);
    Grid_Reports reports;
    grid->listener = &reports;
    grid->quiet = false;

    click_cell (*grid, 1);
    EXPECT_EQ (reports.calls, texts ({"clicked 1 B", "released 1 B"}));
    EXPECT_EQ (grid->get_cell (1, true)->findColour (juce::Label::backgroundColourId),
               juce::Colour (SelectionComponent::selected_cell_colour));

    // Starts a fresh list, so entry 0 below is the first report of the second click.
    reports.calls.clear();
    click_cell (*grid, 1);
    EXPECT_EQ (reports.calls[0], "released 1 B") << "the old index";
    EXPECT_EQ (grid->get_current_index(), -1);
    EXPECT_NE (grid->get_cell (1, true)->findColour (juce::Label::backgroundColourId),
               juce::Colour (SelectionComponent::selected_cell_colour));
}

// Both ways of cancelling report index -1 with an empty text. The report may arrive through the
// message loop, so each step waits for it, and waiting for a count of 1 before the second cancel
// keeps the two apart.
TEST (SelectionGrid, EscapeAndClicksOutsideCancelWithMinusOne)
{
    auto grid = make_grid (2, 1, texts ({"A", "B"}));
    Grid_Reports reports;
    grid->listener = &reports;

    EXPECT_TRUE (grid->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([&] { return reports.calls.size() == 1; }));
    // JUCE calls this when the user clicks outside a modal component; called directly, it does not
    // need the grid to be modal.
    grid->inputAttemptWhenModal();
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([&] { return reports.calls.size() == 2; }));
    EXPECT_EQ (reports.calls, texts ({"clicked -1 ", "clicked -1 "}));
    // Returning false tells JUCE the key was not used, so it can be offered to the parent.
    EXPECT_FALSE (grid->keyPressed (juce::KeyPress ('a')));
}

// The size is made of cells, the gaps between them and a margin at each edge. For 3 x 2 cells of
// 100 x 25 the width is 4 + 300 + 10 = 314 and the height 1 + 50 + 10 = 61, with 2 pixels between
// columns, 1 between rows and 5 at the edges.
TEST (SelectionGrid, SizeFollowsCellsGapsAndMargins)
{
    auto grid = make_grid (3, 2, numbered (6));
    EXPECT_EQ (grid->get_grid_width(), 2 * 2 + 3 * 100 + 2 * 5);
    EXPECT_EQ (grid->get_grid_height(), 1 * 1 + 2 * 25 + 2 * 5);

    Options fit;
    fit.fit_to_items = true;
    auto fitted = make_grid (4, 3, numbered (2), fit);
    EXPECT_EQ (fitted->get_grid_width(), 2 + 2 * 100 + 10) << "two used columns";
    EXPECT_EQ (fitted->get_grid_height(), 25 + 10) << "one used row";
    // Cell 4 is the first of the second row, which has no item.
    EXPECT_FALSE (fitted->get_cell (4, true)->isVisible());

    // Automatic width follows the widest text.
    Options automatic;
    // Made without make_grid, which would switch the measured width off. The bounds below are
    // loose because text widths depend on the font.
    auto measured = std::make_unique<SelectionComponent> ("grid");
    measured->apply_options (1, 2, texts ({"x", "a much longer entry"}), automatic);
    EXPECT_GT (measured->get_cell_width(), 100);
    EXPECT_LT (measured->get_cell_width(), 250);
}

// An item's own colour wins over the colour for selected cells, and the text turns white or black
// to stand out from what lies behind it.
TEST (SelectionGrid, ItemColoursNavigationColourAndContrastText)
{
    EXPECT_EQ (SelectionComponent().navigation_colour, juce::Colour (0xff004200));

    auto grid = make_grid (2, 1, texts ({"Red", "Blue"}));
    // Supplies one colour per item, in item order, which refresh_from_source then takes over.
    grid->set_callback (
        [] (const juce::StringArray&, int, int) {
            return juce::Array<juce::Colour> ({juce::Colour (0xffc00000), juce::Colour (0xff0000c0)});
        });
    grid->refresh_from_source (true);
    grid->set_selected_index (0, false);

    const auto bg = [&] (int i) { return grid->get_cell (i, true)->findColour (juce::Label::backgroundColourId); };
    EXPECT_EQ (bg (0), juce::Colour (0xffc00000)) << "a selected cell shows its item colour";
    EXPECT_EQ (bg (1), juce::Colour (0xff0000c0)) << "darken amount 0";
    EXPECT_EQ (grid->get_cell (0, true)->findColour (juce::Label::textColourId), juce::Colours::white);

    // New colours alone are enough to update the text: the light grey now calls for black, without
    // a new selection or refresh.
    grid->set_item_colours ({juce::Colour (0xfff0f0f0), juce::Colour (0xff0000c0)});
    EXPECT_EQ (grid->get_cell (0, true)->findColour (juce::Label::textColourId), juce::Colours::black);

    // Empty cells are disabled and darker.
    auto sparse = make_grid (3, 1, texts ({"A"}));
    EXPECT_FALSE (sparse->get_cell (2, true)->isEnabled());
    EXPECT_EQ (sparse->get_cell (2, true)->findColour (juce::Label::backgroundColourId),
               sparse->get_cell (1, true)->findColour (juce::Label::backgroundColourId));
    // Compared by brightness, so the test holds whatever the amount of darkening.
    EXPECT_LT (sparse->get_cell (2, true)->findColour (juce::Label::backgroundColourId).getBrightness(),
               sparse->normal_colour.getBrightness());
}

namespace
{
/** Everything a cell's label shows or keeps, in one line. */
juce::String cell_state (MyLabel& c)
{
    bool clicks = false, child_clicks = false;
    c.getInterceptsMouseClicks (clicks, child_clicks);
    // Joined into one text, so a failed comparison prints both states whole. A field added to
    // MyLabel has to be added here too, or the comparison of hidden and shown grids will not
    // notice it.
    juce::StringArray s{c.getName(),
                        c.getText(),
                        c.base_text,
                        c.getTooltip(),
                        c.captions[MyLabel::shift_index],
                        c.caption_colours[MyLabel::shift_index].toString(),
                        c.findColour (juce::Label::backgroundColourId).toString(),
                        c.findColour (juce::Label::textColourId).toString(),
                        c.normal_colour.toString(),
                        c.remembered_colour.toString(),
                        c.getBounds().toString(),
                        juce::String (c.getJustificationType().getFlags()),
                        c.getFont().toString(),
                        c.drag_description,
                        c.getProperties()["drag_index"].toString()};
    for (bool flag : {c.isVisible(), c.isEnabled(), c.selectable, c.hover_highlight, c.click_through,
                      c.accepts_right_click, clicks, child_clicks})
        s.add (flag ? "1" : "0");
    return s.joinIntoString ("|");
}

/** The states of a grid's children in their order, front-most last. */
juce::StringArray children_state (const SelectionComponent& grid)
{
    juce::StringArray states;
    // The cast to a reference throws if a child is not a MyLabel, so a foreign child fails the
    // test instead of being skipped.
    for (auto* child : grid.getChildren())
        states.add (cell_state (dynamic_cast<MyLabel&> (*child)));
    return states;
}
} // namespace

// A grid made while hidden makes its labels when it is first shown, and they then hold exactly
// what those of a grid made shown hold after the same changes.
TEST (SelectionGrid, AGridBuiltHiddenShowsTheSameCellsWhenFirstShown)
{
    struct Case
    {
        const char* name;
        int columns, rows;
        juce::StringArray items;
        Options options;
        // Applied alike to each grid after its options; whether the labels exist at that moment is
        // the difference under test.
        std::function<void (SelectionComponent&)> changes;
    };

    Options single;
    single.auto_width = false;
    single.right_click = true;
    Options multi;
    multi.multi_select = true;
    multi.list_style = true;
    multi.sub_labels = 1;
    multi.click_through = true;
    Options fitted;
    fitted.fit_to_items = true;
    fitted.show_all_cells = false;

    const Case cases[] = {
        {"paged, coloured, then not selectable",
         4,
         2,
         numbered (20),
         single,
         [] (SelectionComponent& g)
         {
             g.set_tooltips (texts ({"t0", "t1", "t2"}));
             g.set_shift_captions ("Copy", juce::Colours::orange);
             g.set_items (numbered (20), false, true, {});
             g.set_callback ([] (const juce::StringArray&, int, int)
                             { return juce::Array<juce::Colour> ({juce::Colour (0xffc00000)}); });
             g.set_selected_index (13, false);
             g.refresh_from_source (true);
             g.set_item_colours ({juce::Colour (0xff0000c0), juce::Colour (0xfff0f0f0)});
             g.set_selectable (false);
             // Gives this case a size of its own, so the loop below does not replace it with the
             // natural one.
             g.setSize (300, 90);
         }},
        {"multi-choice list with sub-labels",
         3,
         2,
         texts ({"Bass : Deep", "Lead", "Pad : Warm", "", "Keys"}),
         multi,
         [] (SelectionComponent& g)
         {
             g.set_selected_flags ({true, false, true, false, false});
             g.set_cell_font_height (11);
             g.set_cell_drag_description ("cell");
             // Undoes the selection made by the flags, so labels made later must show none of it.
             g.deselect();
         }},
        {"fitted to fewer items",
         4,
         3,
         numbered (5),
         fitted,
         [] (SelectionComponent& g)
         {
             // The list shrinks from 5 items to 2 and one is picked by its text, which -1 then
             // clears, so the fit has to follow the new list.
             g.set_items (texts ({"a", "a much longer entry"}), false, true, "a much longer entry");
             g.set_selected_index (-1, false);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A JUCE component starts out invisible: shown becomes visible before it is filled, hidden
        // after all changes, and pictured is painted without being made visible.
        SelectionComponent shown ("grid"), hidden ("grid"), pictured ("grid");
        shown.setVisible (true);
        for (auto* grid : {&shown, &hidden, &pictured})
        {
            grid->apply_options (c.columns, c.rows, c.items, c.options);
            c.changes (*grid);
            if (grid->getWidth() == 0)
                grid->setSize (grid->get_grid_width(), grid->get_grid_height());
        }
        // Comes before any call that would make the labels, and shows that the changes so far were
        // kept without them.
        EXPECT_EQ (hidden.getNumChildComponents(), 0);
        EXPECT_EQ (hidden.get_shown_texts(), shown.get_shown_texts());
        EXPECT_EQ (hidden.get_cell_width(), shown.get_cell_width());
        EXPECT_EQ (hidden.current_normal_colour, shown.current_normal_colour);

        hidden.setVisible (true);
        const auto expected = children_state (shown);
        // Guards against two empty lists comparing equal: the cases expect 4 x 2 = 8, 3 x 2 x 2 =
        // 12 with sub-labels, and 4 x 3 = 12 labels.
        EXPECT_EQ (expected.size(), c.columns * c.rows * (c.options.sub_labels != 0 ? 2 : 1));
        EXPECT_EQ (children_state (hidden), expected);

        // A picture of a grid never shown has its cells in it.
        const auto picture = [] (SelectionComponent& g)
        {
            juce::Image image (juce::Image::ARGB, juce::jmax (1, g.getWidth()), juce::jmax (1, g.getHeight()), true);
            juce::Graphics graphics (image);
            g.paintEntireComponent (graphics, true);
            return image;
        };
        // The picture has to be taken before the children of pictured are read, since painting is
        // what makes its labels.
        const auto seen = picture (pictured), wanted = picture (shown);
        EXPECT_EQ (children_state (pictured), expected);
        // Ends the test if the sizes differ, because the loops below read both images at the same
        // coordinates.
        ASSERT_EQ (seen.getBounds(), wanted.getBounds());
        // A count gives one failure for a mismatch instead of one for each pixel.
        int differing = 0;
        for (int y = 0; y < seen.getHeight(); ++y)
            for (int x = 0; x < seen.getWidth(); ++x)
                differing += seen.getPixelAt (x, y) != wanted.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }

    // Asking for a cell makes the labels too, as a hidden grid's owner may before showing it.
    SelectionComponent asked ("grid");
    asked.apply_options (2, 1, texts ({"A", "B"}), single);
    ASSERT_NE (asked.get_cell (1, true), nullptr);
    EXPECT_EQ (asked.get_cell (1, true)->getText(), "B");
    // Asking for one cell makes the labels of both.
    EXPECT_EQ (asked.getNumChildComponents(), 2);
}

// Grids made one after another for the same or nearly the same lists each get the cell width of
// their own texts in their own font: what one grid measured is never handed to another list or
// another font.
TEST (SelectionGrid, EachGridIsMeasuredForItsOwnTextsAndFont)
{
    // The lists agree up to the third text, so a remembered width matched on too few texts would
    // be caught.
    const auto short_list = texts ({"a", "bb", "ccc"});
    const auto long_list = texts ({"a", "bb", "a much longer entry"});
    struct Case
    {
        const juce::StringArray* items;
        int font_height;
        int rows; // only the texts that have a cell are measured
    };
    // The order matters. An exact repeat comes first, then list, font height and number of rows
    // change, and at the end earlier combinations return, so a width kept from a former grid would
    // show up as wrong.
    const std::vector<Case> cases{{&short_list, 15, 3}, {&short_list, 15, 3}, {&long_list, 15, 3},
                                  {&short_list, 30, 3}, {&long_list, 30, 3},  {&long_list, 15, 2},
                                  {&short_list, 15, 3}, {&long_list, 15, 3}};

    for (const auto& c : cases)
    {
        Options automatic;
        automatic.font_height = c.font_height;
        SelectionComponent grid ("grid");
        grid.apply_options (1, c.rows, *c.items, automatic);

        // The cells' own font, measured here, text by text.
        const auto font = grid.get_cell (0, true)->getFont();
        float widest = 0.0f;
        for (int i = 0; i < c.rows; ++i)
            widest = juce::jmax (widest, font.getStringWidthFloat ((*c.items)[i]));
        // One font height is added to the widest text, and each part is rounded up by itself: a
        // text of 20.3 at a font height of 15.5 gives 21 + 16 = 37, where rounding the sum would
        // give 36.
        EXPECT_EQ (grid.get_cell_width(), (int) std::ceil (widest) + (int) std::ceil (font.getHeight()))
            << (*c.items)[2] << " at " << c.font_height << " in " << c.rows << " rows";
    }
}
