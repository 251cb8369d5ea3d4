/*
 * Drives the combo boxes directly and compares what they answer: the menu built from
 * slash-separated names, the colours shown while a mapping target is set, the cell grid that takes
 * the place of the drop-down, and items that enter the framework's box only on demand. Helpers
 * flatten a menu, a box's answers or its text label into one string, so one comparison covers many
 * details. The open grid is state shared by the combos, so it has to be closed before its owner
 * goes. Change notifications can arrive through the message loop, so tests run the loop before
 * counting them.
 */
#include "ControlTestSupport.h"
#include "gui/controls/MyCombo.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::MultiCombo;
using qdk_gui::MyCombo;
using qdk_gui::SelectionComponent;
using vx_test::left_button;
using vx_test::mouse_at;
using vx_test::Recording_Target;
using Options = SelectionComponent::Options;

/** Counts the change notifications a combo box sends. */
struct Change_Count : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    int changes = 0;
};

/** One level of a menu as "text:id" for items and "text>[...]" for sub-menus. */
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;
    // The iterator stays on one level by default, so a sub-menu arrives as a single item and the
    // recursion below brackets its contents. "Arp/Up" with id 3 thus reads "Arp>[Up:4]".
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            parts.add (item.text + ">[" + describe (*item.subMenu) + "]");
        else
            parts.add (item.text + ":" + juce::String (item.itemID));
    }
    return parts.joinIntoString (" ");
}

// Ids given here are one lower than those in the finished menu: id 0 shows up as 1. A JUCE menu
// returns 0 when nothing was chosen, so no entry may carry that result.
MultiCombo::Menu_Item item (const char* text, int id)
{
    return {text, id};
}

/** A holder with a combo whose grid it hosts: 2 x 2 fixed cells (212 x 61 px). */
struct Grid_Setup
{
    explicit Grid_Setup (juce::Rectangle<int> combo_bounds, const juce::StringArray& items = {"A", "B", "C", "D"})
    {
        holder.setSize (400, 300);
        holder.addAndMakeVisible (combo);
        combo.setBounds (combo_bounds);
        Options o;
        // With automatic width off the cells keep their fixed size, which the position tests need
        // for their sums.
        o.auto_width = false;
        combo.setup (&holder, 2, 2, items, o);
    }

    // The open grid is remembered statically, not per combo. Closing it here keeps one test's
    // modal grid and owner from reaching the next, even when an assertion ends the test early.
    ~Grid_Setup() { MultiCombo::close_open_grid(); }

    // Declared before the combo so that it is destroyed after it; the combo was handed a pointer
    // to this component in setup().
    juce::Component holder;
    MultiCombo combo{"combo"};
};

struct Menu_Counting_Combo : MultiCombo
{
    using MultiCombo::MultiCombo;
    // Replaces the real menu with a count, so a test can tell that it was asked for without a menu
    // opening.
    void show_map_rhm() override { ++menus; }
    int menus = 0;
};
} // namespace

// Only the sub-menus are sorted: "Arp" moves ahead of "Pads", while "Warm" stays before "Cold" as
// listed. The entry with the empty name is left out, so no ":5" appears.
TEST (MultiComboMenu, PlainItemsComeFirstThenSubMenusSortedByName)
{
    MultiCombo combo ("c");
    combo.menu_items = {item ("Pads/Warm", 0), item ("Init", 1), item ("Pads/Cold", 2), item ("Arp/Up", 3),
                        item ("", 4)};
    EXPECT_EQ (describe (combo.build_menu()), "Init:2 Arp>[Up:4] Pads>[Warm:1 Cold:3]");
}

TEST (MultiComboMenu, GroupRulesGatherSubMenusUnderTheirPrefix)
{
    struct Case
    {
        const char* rule;
        const char* menu;
    };
    // A rule is "prefix" or "prefix:exception". "Bass:Bass2" gathers Bass1 and BassLow but leaves
    // Bass2x outside, because its name starts with the exception. A prefix that matches nothing
    // adds no empty group, and a rule with three parts has no effect.
    const Case cases[] = {
        {"Bass:Bass2", "Bass>[Bass1>[a:1] BassLow>[c:3]] Bass2x>[b:2] Lead>[d:4]"},
        {"Bass", "Bass>[Bass1>[a:1] Bass2x>[b:2] BassLow>[c:3]] Lead>[d:4]"},
        {"Zz", "Bass1>[a:1] Bass2x>[b:2] BassLow>[c:3] Lead>[d:4]"},
        {"Bass:Bass2:x", "Bass1>[a:1] Bass2x>[b:2] BassLow>[c:3] Lead>[d:4]"},
    };
    for (const auto& c : cases)
    {
        MultiCombo combo ("c");
        combo.menu_items = {item ("Bass1/a", 0), item ("Bass2x/b", 1), item ("BassLow/c", 2), item ("Lead/d", 3)};
        combo.group_rules = {c.rule};
        EXPECT_EQ (describe (combo.build_menu()), c.menu) << c.rule;
    }
}

TEST (MultiComboMenu, AMenuResultSelectsTheEntrySilently)
{
    MultiCombo combo ("c");
    combo.addItemList ({"Init", "Warm", "Cold"}, 1);
    combo.menu_items = {item ("Init", 10), item ("Pads/Warm", 11), item ("Pads/Cold", 12)};
    Change_Count count;
    combo.addListener (&count);

    // Menu results are one above the entry's id: 13 stands for id 12, the third entry, so index 2
    // becomes selected.
    combo.menu_result (13);
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    // 0 is the result of a dismissed menu and 99 belongs to no entry; both must leave the
    // selection at index 2.
    combo.menu_result (0);
    combo.menu_result (99);
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    // A combo box can deliver its change message asynchronously. Without this wait the count would
    // be 0 even if a notification were on its way.
    vx_test::runMessageLoopFor (20);
    EXPECT_EQ (count.changes, 0);
    combo.removeListener (&count);
}

TEST (MultiComboMenu, MappingColoursFollowTheSelectionMode)
{
    struct Case
    {
        bool target;
        int mode;
        bool selected;
        juce::uint32 background, text;
    };
    // Colours are ARGB. Without a target the mode and the selected state don't matter. With one,
    // mode 0 highlights even an unselected combo, modes 1 and 2 dim it until it is selected, and
    // mode 5 leaves the normal colours.
    const Case cases[] = {
        {false, 1, true, 0xff202020, 0xffffffff}, {true, 0, false, 0xa08080ff, 0xffffffff},
        {true, 1, true, 0xa08080ff, 0xffffffff},  {true, 1, false, 0xb0404040, 0xff808080},
        {true, 2, false, 0xb0404040, 0xff808080}, {true, 5, false, 0xff202020, 0xffffffff},
    };
    Recording_Target target;
    for (const auto& c : cases)
    {
        MyCombo combo ("c");
        combo.set_mapping_target (c.target ? &target : nullptr, c.mode, c.selected);
        EXPECT_EQ (combo.findColour (juce::ComboBox::backgroundColourId), juce::Colour (c.background)) << c.mode;
        EXPECT_EQ (combo.findColour (juce::ComboBox::textColourId), juce::Colour (c.text)) << c.mode;
    }

    MyCombo combo ("c");
    combo.setSize (80, 20);
    combo.set_mapping_target (&target, 1, false);
    // In a selection mode the press goes to the target instead of opening the popup. The record "1
    // 1 0" reads mode 1, value 1, no modifiers: the left button itself isn't passed on. The combo
    // takes the selected colour although this target answers false.
    combo.mouseDown (mouse_at (combo, {5, 5}, left_button));
    EXPECT_EQ (target.calls, juce::StringArray ("1 1 0"));
    EXPECT_EQ (combo.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xa08080ff));
    EXPECT_FALSE (combo.isPopupActive());
}

TEST (MultiComboGrid, AChosenCellSelectsTheItemAndAnEqualChoiceChangesNothing)
{
    Grid_Setup s ({10, 10, 80, 20});
    Change_Count count;
    s.combo.addListener (&count);
    EXPECT_EQ (s.combo.getSelectedItemIndex(), 0) << "filling selects the first entry";
    vx_test::runMessageLoopFor (20);
    EXPECT_EQ (count.changes, 0) << "silently";

    s.combo.showPopup();
    auto& grid = s.combo.get_grid();
    EXPECT_TRUE (grid.isVisible());
    // Passing false accepts a modal component anywhere in the modal stack, not just the foremost
    // one.
    EXPECT_TRUE (grid.isCurrentlyModal (false));
    EXPECT_EQ (MultiCombo::get_open_grid_owner(), &s.combo);

    auto* cell = grid.get_cell (2, true);
    // The press closes the grid, clears the owner and moves the selection before it returns; only
    // the change notification comes later, which is why the count is awaited below.
    cell->mouseDown (mouse_at (*cell, {2, 2}, left_button));
    EXPECT_FALSE (grid.isVisible());
    EXPECT_EQ (MultiCombo::get_open_grid_owner(), nullptr);
    EXPECT_EQ (s.combo.getSelectedItemIndex(), 2);
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([&] { return count.changes == 1; }));

    // Index 2 is already selected, so choosing it again must not notify. The count stays at 1
    // after the loop has run.
    s.combo.item_selected (&grid, 2, "C");
    vx_test::runMessageLoopFor (20);
    EXPECT_EQ (count.changes, 1);

    // The callback decides about the notification; -1 goes to the no-selection callback.
    int no_selection = 0;
    s.combo.on_no_selection = [&] { ++no_selection; };
    // The callback's return value says whether listeners hear of the choice. For "B" it returns
    // false, so the index moves to 1 while the count stays at 1. Index -1 leaves the selection
    // alone and only runs on_no_selection.
    s.combo.set_on_item_selected ([] (int, const juce::String& text) { return text == "D"; });
    s.combo.item_selected (&grid, 1, "B");
    s.combo.item_selected (&grid, -1, {});
    vx_test::runMessageLoopFor (20);
    EXPECT_EQ (s.combo.getSelectedItemIndex(), 1);
    EXPECT_EQ (count.changes, 1);
    EXPECT_EQ (no_selection, 1);

    // The grid follows the combo.
    s.combo.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (grid.get_current_index(), 3);
    // The counter is declared after the setup and so destroyed before it; unregistering keeps the
    // combo from holding a dead listener.
    s.combo.removeListener (&count);
}

TEST (MultiComboGrid, CtrlClickChoosesTheFirstCellAndItemListsReplaceTheEntries)
{
    Grid_Setup s ({10, 10, 80, 20});
    s.combo.setSelectedItemIndex (3, juce::dontSendNotification);
    const juce::ModifierKeys ctrl_left (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // Ctrl with a left press is a shortcut back to the first entry: the selection jumps from 3 to
    // 0 and the grid stays closed.
    s.combo.mouseDown (mouse_at (s.combo, {5, 5}, ctrl_left));
    EXPECT_EQ (s.combo.getSelectedItemIndex(), 0);
    EXPECT_FALSE (s.combo.get_grid().isVisible());

    // The second argument picks the selection by text. "Y" is the second of the three new entries,
    // so combo and grid both report it, the grid as index 1, and the four old entries are gone.
    s.combo.set_item_list ({"X", "Y", "Z"}, "Y");
    EXPECT_EQ (s.combo.getNumItems(), 3);
    EXPECT_EQ (s.combo.getText(), "Y");
    EXPECT_EQ (s.combo.get_grid().get_current_index(), 1);
    EXPECT_EQ (s.combo.get_grid().get_shown_texts()[2], "Z");
}

TEST (MultiComboGrid, OpeningAGridClosesTheOtherOne)
{
    Grid_Setup first ({10, 10, 80, 20});
    Grid_Setup second ({10, 10, 80, 20});
    first.combo.showPopup();
    // Stops here if the first grid never opened, since the checks for it being closed would then
    // pass without proving anything.
    ASSERT_TRUE (first.combo.get_grid().isVisible());

    // The two combos have separate holders, so the first grid can only learn of this through the
    // shared owner. It must also leave its modal state, or it would go on blocking input while
    // hidden.
    second.combo.showPopup();
    EXPECT_FALSE (first.combo.get_grid().isVisible());
    EXPECT_FALSE (first.combo.get_grid().isCurrentlyModal (false));
    EXPECT_TRUE (second.combo.get_grid().isVisible());
    EXPECT_EQ (MultiCombo::get_open_grid_owner(), &second.combo);
}

TEST (MultiComboGrid, TheGridFlipsAtTheHoldersRightAndBottomEdges)
{
    struct Case
    {
        juce::Rectangle<int> combo;
        juce::Point<int> grid;
    };
    // The grid is 212 x 61 px; the holder 400 x 300.
    const Case cases[] = {
        {{10, 10, 80, 20}, {10, 30}},     // below, left-aligned
        {{350, 10, 50, 20}, {188, 30}},   // right edge: right-aligned with the combo
        {{10, 270, 80, 20}, {10, 209}},   // bottom edge: above the combo
        {{390, 280, 10, 20}, {188, 219}}, // both
    };
    for (const auto& c : cases)
    {
        Grid_Setup s (c.combo);
        s.combo.showPopup();
        EXPECT_EQ (s.combo.get_grid().getPosition(), c.grid) << c.combo.toString();
        EXPECT_EQ (s.combo.get_grid().getWidth(), 212);
    }

    Grid_Setup offset ({10, 10, 80, 20});
    // A set popup_drop takes the place of the combo's height in the sum, and popup_offset is added
    // on both axes: x = 10 + 3 = 13, y = 10 + 5 + 4 = 19.
    offset.combo.popup_drop = 5;
    offset.combo.popup_offset = {3, 4};
    offset.combo.showPopup();
    EXPECT_EQ (offset.combo.get_grid().getPosition(), juce::Point<int> (13, 19));
}

TEST (MultiComboGrid, WithoutAnOwnerThePopupIsTheFrameworkDropDown)
{
    juce::Component parent;
    parent.setSize (200, 200);
    // setup() isn't called, so the combo has no holder for a grid and showPopup() falls back to
    // the drop-down.
    MultiCombo combo ("c");
    parent.addAndMakeVisible (combo);
    combo.setBounds (10, 10, 80, 20);
    combo.addItemList ({"A", "B"}, 1);

    combo.showPopup();
    EXPECT_TRUE (combo.isPopupActive());
    EXPECT_FALSE (combo.get_grid().isVisible());
    EXPECT_EQ (MultiCombo::get_open_grid_owner(), nullptr);
    // Dismisses the drop-down while its combo still exists and before the second half opens a
    // popup of its own.
    combo.hidePopup();

    // A presenter takes over the opening.
    Grid_Setup s ({10, 10, 80, 20});
    std::function<void (bool)> show;
    // The presenter receives the opening step as a function and may run it whenever it likes.
    // Keeping it here shows that showPopup() alone opens nothing; the grid appears once show
    // (true) is called.
    s.combo.set_popup_presenter ([&] (std::function<void (bool)> f) { show = std::move (f); });
    s.combo.showPopup();
    // Calling an empty std::function throws, so the test ends here if the presenter was never
    // asked.
    ASSERT_TRUE (show != nullptr);
    EXPECT_FALSE (s.combo.get_grid().isVisible());
    show (true);
    EXPECT_TRUE (s.combo.get_grid().isVisible());
}

// Gives these tests the base fixture's clean-up: the layout flags are globals, and its TearDown
// resets them even after a failed assertion.
class MultiComboLayout : public vx_test::LayoutTest
{
};

TEST_F (MultiComboLayout, PhoneGridsHaveSmallerCellsAndTheSmallFont)
{
    // Set before the combo is made and filled, so that set_items() already works with the phone
    // layout. It then writes the phone measures into combo.options, overriding the default Options
    // passed in.
    qdk_app::layout_phone = true;
    MultiCombo combo ("c");
    combo.set_items (2, 1, {"A", "B"}, Options());
    EXPECT_EQ (combo.options.cell_width, 80);
    EXPECT_EQ (combo.options.cell_height, 20);
    EXPECT_EQ (combo.options.font_height, 13);
    EXPECT_FALSE (combo.options.auto_width || combo.options.auto_height);
    EXPECT_EQ (combo.get_grid().get_cell_width(), 80);
    EXPECT_EQ (combo.get_grid().get_cell (0, true)->getFont().getHeight(), 13.0f);
}

TEST_F (MultiComboLayout, TheMappingMenuOpensOnlyWithTheFeatureFlag)
{
    for (bool on : {false, true})
    {
        vx_test::Rhm_App app (on);
        vx_test::Provider_Panel panel;
        // The combo has no application of its own; it finds the flag through the parent panel, so
        // it must be a child before the press.
        panel.app = &app;
        Menu_Counting_Combo combo ("c");
        panel.addAndMakeVisible (combo);
        combo.setSize (80, 20);
        const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
        combo.mouseDown (mouse_at (combo, {5, 5}, right));
        EXPECT_EQ (combo.menus, on ? 1 : 0);

        // On touch layouts the "select_map" setting stands for the right button.
        qdk_app::layout_tablet = true;
        // With the setting on, a plain left press counts as a right press. The count goes from 1
        // to 2 with the feature flag and stays 0 without it.
        app.rhm.counters["select_map"] = 1;
        combo.mouseDown (mouse_at (combo, {5, 5}, left_button));
        EXPECT_EQ (combo.menus, on ? 2 : 0);
        // TearDown runs only after the whole test, so the flag is reset by hand for the next pass
        // of the loop.
        qdk_app::layout_tablet = false;
    }
}

namespace
{
/** What a combo box answers about its items and its selection, in one line. */
juce::String answers (MultiCombo& box)
{
    juce::StringArray parts{juce::String (box.getNumItems()), juce::String (box.get_int_b()),
                            juce::String (box.getSelectedId()), juce::String (box.getSelectedItemIndex()),
                            box.getText()};
    // Runs one step past both ends, so the answers for invalid indexes are compared too. Ids start
    // at 1, hence i + 1: with four items i goes from -1 to 4 and the ids asked for from 0 to 5.
    for (int i = -1; i <= box.getNumItems(); ++i)
        parts.add (box.getItemText (i) + "#" + juce::String (box.getItemId (i)) + "@" +
                   juce::String (box.indexOfItemId (i + 1)));
    return parts.joinIntoString ("|");
}
} // namespace

// A box filled when used answers as one filled at once, before and after the list goes in, and
// only what needs the items in the framework's box puts them there.
TEST (MultiComboFillWhenUsed, AnswersAsAFilledBoxAndFillsOnlyWhenNeeded)
{
    const juce::StringArray names{"None", "Cutoff", "Resonance", "Drive"};
    struct Step
    {
        const char* what;
        std::function<void (MultiCombo&)> act;
        bool still_waiting;
    };
    // Each step runs on a fresh pair of boxes. Filling selects index 0, which has id 1, so
    // selecting either again changes nothing and the lazy box may keep waiting. Every step that
    // needs another selection, the item list or the popup has to fill it.
    const std::vector<Step> steps{
        {"queries only", [] (MultiCombo&) {}, true},
        {"the first item selected again", [] (MultiCombo& b) { b.setSelectedItemIndex (0, juce::dontSendNotification); },
         true},
        {"its id selected again", [] (MultiCombo& b) { b.setSelectedId (1, juce::sendNotificationSync); }, true},
        {"another item", [] (MultiCombo& b) { b.setSelectedItemIndex (2, juce::sendNotificationSync); }, false},
        {"a text", [] (MultiCombo& b) { b.setText ("Drive", juce::sendNotificationSync); }, false},
        {"an unknown text", [] (MultiCombo& b) { b.setText ("Other", juce::sendNotificationSync); }, false},
        {"a key", [] (MultiCombo& b) { b.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); }, false},
        {"an item added", [] (MultiCombo& b) { b.addItem ("Extra", 9); }, false},
        {"the menu asked for", [] (MultiCombo& b) { b.getRootMenu(); }, false},
        {"the grid opened", [] (MultiCombo& b) { b.showPopup(); }, false},
        {"cleared", [] (MultiCombo& b) { b.clear (juce::sendNotificationSync); }, false},
    };

    for (const auto& step : steps)
    {
        juce::Component holder;
        holder.setSize (400, 300);
        MultiCombo eager{"eager"}, lazy{"lazy"};
        Change_Count eager_changes, lazy_changes;
        // Must be set before setup(), which is where the items would otherwise go in.
        lazy.fill_when_used = true;
        for (auto* box : {&eager, &lazy})
        {
            holder.addAndMakeVisible (box);
            box->setBounds (10, 10, 80, 20);
            box->setup (&holder, 2, 2, names, Options{});
        }
        // Added after setup(), so only notifications caused by the step are counted.
        eager.addListener (&eager_changes);
        lazy.addListener (&lazy_changes);
        EXPECT_TRUE (lazy.is_fill_pending()) << step.what;
        EXPECT_FALSE (eager.is_fill_pending());

        step.act (eager);
        step.act (lazy);
        // The step that opens the grid does so for both boxes in turn, and the lazy one's is still
        // open at this point.
        MultiCombo::close_open_grid();
        // Has to come before the menu comparison below, because getRootMenu() itself fills a
        // waiting box.
        EXPECT_EQ (lazy.is_fill_pending(), step.still_waiting) << step.what;
        EXPECT_EQ (answers (lazy), answers (eager)) << step.what;
        EXPECT_EQ (lazy_changes.changes, eager_changes.changes) << step.what;
        EXPECT_EQ (describe (*lazy.getRootMenu()), describe (*eager.getRootMenu())) << step.what;
        EXPECT_EQ (lazy.get_grid().get_current_index(), eager.get_grid().get_current_index()) << step.what;
        eager.removeListener (&eager_changes);
        lazy.removeListener (&lazy_changes);
    }
}

// A waiting box keeps its list even when many other lists have gone through the shared cache since.
TEST (MultiComboFillWhenUsed, AWaitingListOutlivesTheSharedCache)
{
    MultiCombo lazy{"lazy"};
    lazy.fill_when_used = true;
    lazy.set_items (1, 3, {"P", "Q", "R"}, Options{});
    for (int n = 0; n < 20; ++n)
    {
        MultiCombo other;
        // Every pass uses a different text, so twenty distinct lists go by rather than one list
        // being found again.
        other.set_items (1, 1, {"list " + juce::String (n)}, Options{});
    }
    ASSERT_TRUE (lazy.is_fill_pending());
    // Leaving the first entry forces the fill, which must still produce P, Q and R and not one of
    // the later lists.
    lazy.setSelectedItemIndex (2, juce::dontSendNotification);
    EXPECT_FALSE (lazy.is_fill_pending());
    EXPECT_EQ (describe (*lazy.getRootMenu()), "P:1 Q:2 R:3");
    EXPECT_EQ (lazy.getText(), "R");

    // An empty list has nothing to wait for.
    lazy.set_items (1, 1, {}, Options{});
    EXPECT_FALSE (lazy.is_fill_pending());
    EXPECT_EQ (lazy.getNumItems(), 0);
}

namespace
{
/** Makes the framework's combo label with a mark, to tell which look-and-feel made it. */
struct Marked_Look : juce::LookAndFeel_V4
{
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override
    {
        auto* made = juce::LookAndFeel_V4::createComboBoxTextBox (box);
        // The id is the only difference from the default label, and describe_text_label() puts it
        // first, so a mismatch in origin shows at once.
        made->setComponentID ("marked");
        return made;
    }
};

/** The framework's text label of a box (not its name label). */
juce::Label* text_label_of (MyCombo& box)
{
    // Both labels are direct children of the box, so the name label is told apart by its pointer.
    // Returns null if the box has no text label.
    for (auto* child : box.getChildren())
        if (auto* text = dynamic_cast<juce::Label*> (child); text != nullptr && text != box.name_label.get())
            return text;
    return nullptr;
}

/** Everything of a box's text label that shows or takes input, in one line. */
juce::String describe_text_label (MyCombo& box)
{
    auto* text = text_label_of (box);
    if (text == nullptr)
        return "none";
    // The child index stands for the stacking order, which changes if a remade label lands on the
    // wrong side of the name label.
    juce::StringArray parts{text->getComponentID(), text->getText(), text->getBounds().toString(),
                            juce::String (text->getFont().getHeight()), juce::String ((int) text->isEditable()),
                            juce::String (text->getJustificationType().getFlags()),
                            juce::String (box.getIndexOfChildComponent (text)), juce::String ((int) text->isVisible())};
    for (const int id : {(int) juce::Label::textColourId, (int) juce::Label::backgroundColourId,
                         (int) juce::TextEditor::textColourId, (int) juce::TextEditor::highlightColourId})
        parts.add (text->findColour (id).toString());
    return parts.joinIntoString ("|");
}
} // namespace

// A box put into panels inside panels ends with the text label the framework would have made for it
// last: same look, text, colours, place and stacking with its name label. Under a parent with a
// look-and-feel of its own, that look-and-feel makes the label.
TEST (MyComboTextLabel, NestedBoxesEndWithTheLabelTheFrameworkWouldMake)
{
    Marked_Look marked;

    for (const bool own_look : {false, true})
        for (const bool name_label : {false, true})
        {
            const auto what = juce::String ("own look ") + (own_look ? "yes" : "no") + ", name label " +
                              (name_label ? "yes" : "no");
            juce::Component outer, middle, inner;
            outer.setSize (300, 200);
            middle.setBounds (10, 10, 250, 150);
            inner.setBounds (5, 5, 200, 100);
            if (own_look)
                middle.setLookAndFeel (&marked);

            MultiCombo box{"box"}, reference{"reference"};
            // Both boxes get the same treatment, and the tree is then joined from the inside out.
            // Each box therefore sees several changes of parent, and meets the marked look only
            // when the inner panel joins the middle one.
            for (auto* b : {&box, &reference})
            {
                b->setColour (juce::ComboBox::textColourId, juce::Colours::orange);
                if (name_label)
                    b->show_name_label (14, 11);
                b->set_items (1, 3, {"Saw", "Square", "Noise"}, Options{});
                b->setSelectedItemIndex (1, juce::dontSendNotification);
                b->setBounds (5, 5, 90, 40);
                inner.addAndMakeVisible (b);
            }
            middle.addAndMakeVisible (inner);
            outer.addAndMakeVisible (middle);

            // The framework's own answer to the last change of parent: the label made anew.
            reference.juce::ComboBox::parentHierarchyChanged();
            EXPECT_EQ (describe_text_label (box), describe_text_label (reference)) << what;
            // Checked apart from the comparison, which would also hold if both boxes had missed
            // the marked look.
            EXPECT_EQ (text_label_of (box)->getComponentID(), own_look ? "marked" : "") << what;

            // Taken out of the marked panel, the box's label is the default look's again.
            outer.addAndMakeVisible (inner);
            reference.juce::ComboBox::parentHierarchyChanged();
            EXPECT_EQ (describe_text_label (box), describe_text_label (reference)) << what;
            EXPECT_EQ (text_label_of (box)->getComponentID(), "") << what;
            middle.setLookAndFeel (nullptr);
        }
}
