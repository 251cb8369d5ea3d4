/*
 * Tests the section panel: how it names and numbers itself, lays out its header and grid, marks
 * unsaved edits, compares with the stored patch, answers keys and menus, and keeps presets. The
 * fixture's road stands in for the program around a section and holds its parameter set, window
 * and settings. A typical test adds parameters first, then builds a section that finds them by
 * group number, acts on it and reads the outcome from the section, the parameters or the window.
 * Some effects travel through the message loop, so those tests run it before they look. The last
 * part compares a list box filled at first use with one filled at once.
 */
#include "SectionRoad.h"

#include "gui/controls/ControlTestSupport.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "gui/panels/UIComponent_AutoSection.h"

#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using qdk_gui::SectionOptions;
using qdk_gui::UIComponent_Section;
using vx_test::Scoped_Layout;
using vx_test::Section_Road;

// The instance counts from 0 while the shown number counts from 1: 2 gives "/env3" and "Env 3",
// and -1 gives no number. The remaining options keep their defaults.
SectionOptions numbered (int instance)
{
    SectionOptions o;
    o.instance_index = instance;
    return o;
}

/** A section that records the section-wide actions the keys and the title reach. */
struct Recording_Section : UIComponent_Section
{
    using UIComponent_Section::UIComponent_Section;

    // These overrides replace the real actions, so a key can be checked by the word it leaves here
    // while the parameters keep their values.
    void init_section() override { actions.add ("init"); }
    void reset_section() override { actions.add ("reset"); }
    void randomise_section (bool all) override { actions.add (all ? "rand all" : "rand dials"); }

    // In the order of the calls. The key test clears it before each press, so one press must leave
    // exactly one word.
    juce::StringArray actions;
};

// Sections a test makes are its locals and hold on to the road, a member of the fixture; they
// therefore go before it.
struct SectionPanel : ::testing::Test
{
    /** Section "/sec" id 40 instance 2 ("/sec3", id 42) with three knobs and a button. */
    std::unique_ptr<UIComponent_Section> make_section (SectionOptions o = numbered (2))
    {
        // The base id 40 plus instance 2 gives section id 42, the group number that
        // add_parameters() uses.
        auto s = std::make_unique<UIComponent_Section> (road.app, "/sec", "Sec", 40, o);
        // Controls come from parameters already in the set, so a test that needs them calls
        // add_parameters() before make_section().
        s->add_controls_here (4);
        // The pixel values in the grid test follow from this size: a margin of 3 at each side
        // leaves a content width of 294.
        s->setSize (300, 200);
        return s;
    }

    // The values 10, 20 and 30 also count as the stored ones: the dirty mark goes out again when
    // "a" returns to 10. The order of adding gives the control indices 0 to 3.
    void add_parameters()
    {
        a = &road.add ("/sec3/a", 42, 10);
        b = &road.add ("/sec3/b", 42, 20);
        c = &road.add ("/sec3/c", 42, 30);
        button = &road.add ("/sec3/on", 42, 0, qdk_midi::Control_Kind::button);
        button->midi.max = 1;
    }

    Section_Road road;
    // Null until add_parameters() has run, so a test that skips it must not use them.
    qdk_midi::Parameter *a = nullptr, *b = nullptr, *c = nullptr, *button = nullptr;
};
} // namespace

//============================================================================== identity
TEST_F (SectionPanel, InstanceAndPartNumberThePrefixTitleAndIds)
{
    // One way of numbering a section and the identity expected from it.
    struct Case
    {
        const char* what;
        SectionOptions options;
        int parts, part;
        juce::String prefix, title;
        // The id includes instance and part. The row is where presets are kept, -1 for none, and
        // the colour is -1 when the section belongs to no part.
        int id, row, colour;
    };

    SectionOptions no_title_number = numbered (2);
    no_title_number.number_in_title = false;
    // A request for a number in the title has no effect without an instance, so both title and
    // prefix stay bare.
    SectionOptions unnumbered = numbered (-1);
    unnumbered.number_in_title = true;
    SectionOptions two_parts = numbered (2);
    two_parts.part = 1;
    // Instance 0 shows as 1. Without the blank the title reads "Env1", and without presets the row
    // is -1 although the section id is still 5.
    SectionOptions no_presets = numbered (0);
    no_presets.presets = false;
    no_presets.space_before_number = false;

    // Ids are base + instance, here 5 + 2 = 7; a part adds 100 * (part + 1), so part 1 gives 5 + 2
    // + 200 = 207. The preset row stays at the base id 5, so the instances of a section share
    // their presets.
    const Case cases[] = {
        {"instance 2", numbered (2), 1, -1, "/env3", "Env 3", 7, 5, -1},
        {"no number", unnumbered, 1, -1, "/env", "Env", 5, 5, -1},
        {"number only in the prefix", no_title_number, 1, -1, "/env3", "Env", 7, 5, -1},
        {"part 1 of two", two_parts, 2, 1, road.set.get_part_path ("/env3", 1), "Env 3", 207, 5, 1},
        {"no presets, no blank", no_presets, 1, -1, "/env1", "Env1", 5, -1, -1},
    };

    for (const auto& k : cases)
    {
        // Set before the section is built, because the identity is checked straight after
        // construction and depends on the number of parts.
        road.window.parts = k.parts;
        UIComponent_Section s (road.app, "/env", "Env", 5, k.options);

        EXPECT_EQ (s.prefix, k.prefix) << k.what;
        EXPECT_EQ (s.base_prefix, "/env") << k.what;
        EXPECT_EQ (s.title, k.title) << k.what;
        EXPECT_EQ (s.title_label.getText(), k.title) << k.what;
        EXPECT_EQ (s.section_id, k.id) << k.what;
        EXPECT_EQ (s.preset_section_id, k.row) << k.what;
        EXPECT_EQ (s.header_colour_index, k.colour) << k.what;
        EXPECT_EQ (s.title_label.button_value, k.id == 207 ? 7 : k.id) << "the title randomises without the part";
    }

    // On two parts an unset part is asked of the owner.
    vx_test::Fake_Owner owner (road.app);
    owner.part = 0;
    road.window.parts = 2;
    UIComponent_Section owned (owner, "/env", "Env", 5, numbered (2));
    // Part 0 still adds 100: 5 + 2 + 100 = 107, which keeps it apart from the 7 of a section
    // without parts.
    EXPECT_EQ (owned.section_id, 107);
    EXPECT_EQ (owned.prefix, road.set.get_part_path ("/env3", 0));
}

//============================================================================== header and grid
TEST_F (SectionPanel, DesktopAndTabletHeadersLeaveTheContentRectangle)
{
    {
        UIComponent_Section s (road.app, "/env", "Env", 5, {});
        s.setSize (300, 200);

        EXPECT_EQ (s.header_band (true), 21);
        // The content starts 3 pixels below the 21-pixel band, at 24, and ends 3 above the bottom:
        // 200 - 24 - 3 = 173. Across, 300 - 2 * 3 = 294.
        EXPECT_EQ (s.layout_header(), juce::Rectangle<int> (3, 24, 294, 173));
        EXPECT_EQ (s.title_label.getY(), 2);
        EXPECT_EQ (s.ab_compare_button.getWidth(), 34);
        EXPECT_EQ (s.opt_button.getWidth(), 48);
        EXPECT_EQ (s.opt_button.getRight(), 300 - 4 - 2) << "Opt ends the right-hand group";
        EXPECT_LT (s.ab_compare_button.getRight(), s.opt_button.getX());
        EXPECT_TRUE (s.ab_compare_button.isVisible());
        EXPECT_TRUE (s.opt_button.isVisible());

        // A section without a size must give an empty rectangle and not one with negative sides.
        s.setSize (0, 0);
        EXPECT_EQ (s.layout_header(), juce::Rectangle<int>());
    }
    {
        SectionOptions o;
        // Switching the button off must both hide it and free its place, so visibility and bounds
        // are checked apart.
        o.ab_button = false;
        UIComponent_Section s (road.app, "/env", "Env", 5, o);
        s.setSize (300, 200);
        EXPECT_FALSE (s.ab_compare_button.isVisible());
        EXPECT_TRUE (s.ab_compare_button.getBounds().isEmpty()) << "no place in the header";
    }
    {
        // Declared before the section, so the tablet layout holds while the section is built and
        // until it is gone.
        Scoped_Layout tablet (true, false);
        UIComponent_Section s (road.app, "/env", "Env", 5, {});
        s.setSize (300, 200);
        EXPECT_EQ (s.get_header_button_width(), 46);
        EXPECT_EQ (s.get_header_font_height(), 20);
        // The band is 5 pixels taller than on the desktop, so the content starts at 29 and its
        // height falls from 173 to 168; the bottom edge stays at 197.
        EXPECT_EQ (s.layout_header(), juce::Rectangle<int> (3, 29, 294, 168));
        EXPECT_EQ (s.opt_button.getWidth(), 46);
        EXPECT_TRUE (s.rand_button.isVisible() && s.init_button.isVisible() && s.reset_button.isVisible());
    }
    {
        UIComponent_Section s (road.app, "/env", "Env", 5, {});
        // Both fields are set before the size, so they already hold for any layout that the resize
        // brings about.
        s.vertical_header = true;
        s.header_band_extra = 10;
        s.setSize (300, 200);
        const auto r = s.layout_header();
        // A vertical header takes its room from the left: the margin of 3 and a column of 30, of
        // which header_band_extra gives 10.
        EXPECT_EQ (r.getX(), 33);
        EXPECT_EQ (s.opt_button.getButtonText(), ">");
        EXPECT_EQ (s.opt_button.getHeight(), 18);
        EXPECT_EQ (s.opt_button.getBottom(), 200 - 2 * 2);
    }
}

// On the tablet "A/B" and "Opt" are captioned in the section's colour; a section colour as dark as
// the buttons' face would hide the captions, which then read light grey instead.
TEST_F (SectionPanel, TabletHeaderCaptionsStandOutFromTheirButtons)
{
    // Must come before the section, whose header is built for the layout in force.
    Scoped_Layout tablet (true, false);
    UIComponent_Section s (road.app, "/env", "Env", 5, {});
    s.setSize (300, 200);

    // The weights add up to 1, so the result runs from 0 for black to 1 for white, and the 0.35
    // asked for below is about a third of that range.
    auto luma = [] (juce::Colour c)
    { return 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue(); };

    // The two greys have a luma of about 0.18 and 0.19, too dark to serve as captions on the
    // button face; the orange has about 0.68 and must be kept as it is.
    for (const auto section_colour : {juce::Colour (0xff2f2f2f), juce::Colour (0xff303030), juce::Colour (0xfff0a040)})
    {
        s.colour_header (section_colour);
        for (auto* b : {&s.ab_compare_button, &s.opt_button})
        {
            SCOPED_TRACE (b->getName() + " " + section_colour.toString());
            const auto text = b->findColour (juce::TextButton::textColourOffId);
            const auto face = b->findColour (juce::TextButton::buttonColourId);
            // The distance counts in either direction, so a dark caption on a light face would
            // pass as well.
            EXPECT_GE (std::abs (luma (text) - luma (face)), 0.35f);
            if (luma (section_colour) > 0.5f)
            {
                EXPECT_EQ (text, section_colour) << "a bright section colour stays the caption's";
            }
        }
    }
}

// The pointer passing over a header (or a menu closing above it) must leave the section's colour:
// the title once fell back to its transparent button colour, and the header read black from then on.
TEST_F (SectionPanel, PassingOverTheTitleKeepsTheHeaderColour)
{
    UIComponent_Section s (road.app, "/env", "Env", 5, {});
    s.setSize (300, 200);
    s.colour_header (juce::Colour (0xffc03030));
    const auto coloured = s.title_label.findColour (juce::Label::backgroundColourId);
    // With a transparent colour to begin with, the comparisons below would prove nothing, so the
    // test stops here in that case.
    ASSERT_GT (coloured.getAlpha(), 0);

    auto& title = s.title_label;
    // Shift is tried too, because the title is a button whose hover look may depend on the
    // modifier keys.
    for (const auto mods : {juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier)})
    {
        SCOPED_TRACE (mods.isShiftDown() ? "with Shift" : "plain");
        title.mouseEnter (vx_test::mouse_at (title, {5.0f, 5.0f}, mods));
        const auto over = title.findColour (juce::Label::backgroundColourId);
        EXPECT_GT (over.getAlpha(), 0) << "hovered, the header keeps a visible colour";
        // Shift is let go while the pointer is still over the title, so the key change and the
        // exit are two separate chances to lose the colour.
        title.modifierKeysChanged ({});
        title.mouseExit (vx_test::mouse_at (title, {5.0f, 5.0f}, {}));
        EXPECT_EQ (title.findColour (juce::Label::backgroundColourId), coloured);
    }

    // A colour change while hovered is what the header shows once the pointer leaves.
    title.mouseEnter (vx_test::mouse_at (title, {5.0f, 5.0f}, {}));
    // Leaving must not bring back a colour remembered on entry: the header has been recoloured
    // since, and the new colour has to win.
    s.colour_header (juce::Colour (0xff3050c0));
    const auto recoloured = s.title_label.findColour (juce::Label::backgroundColourId);
    title.mouseExit (vx_test::mouse_at (title, {5.0f, 5.0f}, {}));
    EXPECT_EQ (title.findColour (juce::Label::backgroundColourId), recoloured);
}

// Drives one section through several grids in turn. Each layout_grid() call moves the controls it
// places and leaves the others where they were, so after each call the test reads just the
// controls that matter to it.
TEST_F (SectionPanel, GridPlacesRowsSpacersAndEmptyCellsAndSurvivesShortMaps)
{
    add_parameters();
    auto s = make_section();
    ASSERT_EQ (s->controls.size(), 4);
    // Asks the control anew at each call, so the same expression gives the new place after another
    // layout.
    auto bounds = [&s] (int i) { return s->controls[i]->getBounds(); };

    // Two rows, a 2-pixel gap under the first; three controls placed.
    s->layout_grid (0, {{1, 1}, {1}});
    EXPECT_EQ (bounds (0).getY(), bounds (1).getY());
    EXPECT_LT (bounds (0).getRight(), bounds (1).getX());
    EXPECT_GE (bounds (2).getY(), bounds (0).getBottom() + 2);
    // Alone in its row, the control gets the whole content width of 294 less a side margin of 2 at
    // each end, which is 290.
    EXPECT_EQ (bounds (2).getWidth(), 294 - 2 * 2);

    // A 0 spacer takes only its margins and no control; a -1 entry takes a place and a cell.
    s->layout_grid (0, {{1, 0, 1}});
    // From left to right: the right margin of control 0, the two margins of the spacer and the
    // left margin of control 1, 2 pixels each, 8 in sum.
    EXPECT_EQ (bounds (1).getX() - bounds (0).getRight(), 2 + 2 + 2 + 2) << "two side margins and the spacer's";
    // The map names a control for each cell: control 2 goes first, the middle cell stays empty and
    // control 0 goes last. Three cells share 294 pixels, 98 each, so control 2 ends near 99 and
    // control 0 starts near 201, well over 90 apart.
    s->layout_grid (0, {{1, 1, 1}}, {}, {2, -1, 0});
    EXPECT_EQ (bounds (2).getX(), 3 + 2);
    EXPECT_GT (bounds (0).getX(), bounds (2).getRight() + 90) << "control 0 in the third of three equal cells";

    // A map shorter than the cells, or naming controls that do not exist, leaves cells empty.
    s->layout_grid (0, {{1, 1, 1, 1}}, {}, {1});
    // The first cell starts at the content edge, 3, and the control sits 2 further in. The other
    // three cells have no entry and stay empty.
    EXPECT_EQ (bounds (1).getX(), 3 + 2);
    // Neither index names one of the four controls, so the call has to pass over both without
    // reaching outside the list.
    s->layout_grid (0, {{1, 1}}, {}, {99, -7});
    const auto map = s->cell_map_for_paths (vx_test::texts ({"c", "nothing", "a"}));
    // The result holds control indices in the order of the paths. An unknown path is dropped and
    // leaves no -1 behind, so "a" moves up from the third place to the second.
    EXPECT_EQ (map, (qdk_gui::Cell_Map{2, 0}));
    s->layout_grid_by_paths ({{1, 1, 1}}, vx_test::texts ({"c", "nothing", "a"}));
    EXPECT_LT (bounds (2).getY(), bounds (0).getY()) << "mode 2 stacks a column: c above a";

    // A text button keeps its text height + 5 with weight 1 and stretches with -1.
    auto* text_button = dynamic_cast<qdk_gui::MyTextButton*> (s->controls[3]);
    // Control 3 comes from the button parameter. Its height is governed by its font, so the test
    // needs the concrete type to set one.
    ASSERT_NE (text_button, nullptr);
    text_button->own_font_height = 15;
    s->layout_grid (0, {{1}}, {}, {3});
    // The font height of 15 plus 5, however high the cell is; the row itself could offer more than
    // 100.
    EXPECT_EQ (text_button->getHeight(), 20);
    s->layout_grid (0, {{-1}}, {}, {3});
    EXPECT_GT (text_button->getHeight(), 100);

    // A parameter without a control place keeps its control where it was.
    a->set_control_kind (qdk_midi::Control_Kind::plain_slider);
    // An odd little rectangle that no layout would produce, so finding it unchanged shows that the
    // control was passed over.
    s->controls[0]->setBounds (1, 1, 5, 5);
    s->layout_grid (0, {{1, 1}});
    EXPECT_EQ (bounds (0), juce::Rectangle<int> (1, 1, 5, 5));

    // With no room at all the grid returns an empty rectangle, as the header does.
    s->setSize (0, 0);
    EXPECT_EQ (s->layout_grid (0, {{1}}), juce::Rectangle<int>());
}

//============================================================================== dirty mark, A/B, keys
TEST_F (SectionPanel, DirtyMarkAppearsClearsAndComesFromOtherThreadsOnlyThroughTheCommand)
{
    add_parameters();
    auto s = make_section();
    // With nothing edited the check leaves the title plain, which gives the later texts a starting
    // point.
    s->update_dirty_state (true);
    EXPECT_EQ (s->title_label.getText(), "Sec 3");

    a->set_val (11);
    s->update_dirty_state (true);
    EXPECT_EQ (s->title_label.getText(), "*Sec 3");
    s->show_title = false;
    // The star belongs to the state and not to the title, so it stays visible when the title is
    // hidden.
    s->update_title();
    EXPECT_EQ (s->title_label.getText(), "*");
    s->show_title = true;

    // Going back to the stored value clears the mark: the state comes from comparing values and
    // not from remembering that an edit took place.
    a->set_val (10);
    s->update_dirty_state (true);
    EXPECT_EQ (s->title_label.getText(), "Sec 3");

    // Another thread only asks; a burst of reports shows once the command has run.
    b->set_val (21);
    // Components may be touched on the message thread alone, so a call from this thread has to
    // leave the label as it is and pass the work on.
    std::thread midi_input (
        [&s]
        {
            for (int i = 0; i < 5; ++i)
                s->update_dirty_state (true);
        });
    // Joined before the label is read. The message loop has not run since, so the old title must
    // still stand.
    midi_input.join();
    EXPECT_EQ (s->title_label.getText(), "Sec 3");
    // Emptied so that the count below covers just what the burst of five calls causes.
    road.window.refreshes.clear();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (s->title_label.getText(), "*Sec 3");
    EXPECT_EQ (road.window.refreshes, vx_test::texts ({"notify"})) << "one command for the burst";
}

// A/B swaps the edited values for the stored ones and back. While it is on, the edits wait in
// ab_buffer and the section is locked; switching it off must bring back both the values and the
// enabled state each control had before.
TEST_F (SectionPanel, ABCompareShowsTheStoredPatchAndRestoresEditsAndEnabledStates)
{
    add_parameters();
    auto s = make_section();
    a->set_val (50);
    // Disabled beforehand, so that switching A/B off cannot pass by simply enabling the whole
    // section.
    s->controls[2]->setEnabled (false);

    // The synchronous notification runs the switch before this call returns, so the results can be
    // read on the next line.
    s->ab_compare_button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (s->ab_on);
    EXPECT_NE (a->get_value(), 50) << "the stored patch plays";
    // The buffer is keyed by the full parameter path, with the instance number in it.
    EXPECT_EQ (s->ab_buffer.at ("/sec3/a"), 50);
    for (auto* control : s->controls)
        EXPECT_FALSE (control->isEnabled());
    EXPECT_FALSE (s->init_button.isEnabled());
    // Items in brackets are disabled. Copy and Paste stay available while loading, saving, Init,
    // Reset and the two Rand items are locked.
    EXPECT_EQ (s->menu_items_as_text(), vx_test::texts ({"1 Copy", "2 Paste", "-", "3 (Load)", "4 (Save)", "-",
                                                         "5 (Init)", "6 (Reset)", "7 (Rand Dials)", "8 (Rand All)"}));

    s->ab_compare_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (s->ab_on);
    EXPECT_EQ (a->get_value(), 50) << "the edit returns";
    EXPECT_TRUE (s->controls[0]->isEnabled());
    EXPECT_FALSE (s->controls[2]->isEnabled()) << "disabled before A/B, disabled after";
    EXPECT_TRUE (s->init_button.isEnabled());
}

// Sends key presses straight to the section. The return value tells whether the key was used;
// false lets it travel on to other components.
TEST_F (SectionPanel, KeysReachTheSectionWideActions)
{
    add_parameters();
    Recording_Section s (road.app, "/sec", "Sec", 40, numbered (2));
    s.add_controls_here (4);

    struct Case
    {
        // The modifiers are part of the case, since the letter R alone stands for three different
        // actions.
        int key;
        juce::ModifierKeys mods;
        const char* action;
    };
    const Case cases[] = {
        {'R', juce::ModifierKeys::shiftModifier, "rand all"},
        {'R', juce::ModifierKeys::ctrlModifier, "reset"},
        {'R', {}, "rand dials"},
        {'I', juce::ModifierKeys::altModifier, "init"},
    };

    for (const auto& k : cases)
    {
        s.actions.clear();
        EXPECT_TRUE (s.keyPressed (juce::KeyPress (k.key, k.mods, 0), &s));
        EXPECT_EQ (s.actions, vx_test::texts ({k.action})) << (char) k.key;
    }

    // C copies into the set's clipboard, P pastes it back; other keys pass on.
    road.set.clipboard.clear();
    EXPECT_TRUE (s.keyPressed (juce::KeyPress ('C'), &s));
    // One entry for each of the four parameters of the section.
    EXPECT_EQ (road.set.clipboard.size(), 4u);
    a->set_val (99);
    EXPECT_TRUE (s.keyPressed (juce::KeyPress ('P'), &s));
    // The copy was taken while "a" held 10, so pasting undoes the 99 set in between.
    EXPECT_EQ (a->get_value(), 10);
    EXPECT_FALSE (s.keyPressed (juce::KeyPress ('Q'), &s));
}

//============================================================================== menu and presets
TEST_F (SectionPanel, MenuFollowsOptionsAndLayout)
{
    // Without copy, paste and presets the separators go as well, but the remaining items keep
    // their numbers 5 to 8. A chosen number therefore means the same in a short menu as in the
    // full one.
    SectionOptions bare;
    bare.copy_paste = false;
    bare.presets = false;
    SectionOptions none;
    none.menu = false;

    UIComponent_Section full (road.app, "/env", "Env", 5, {});
    EXPECT_EQ (full.menu_items_as_text(), vx_test::texts ({"1 Copy", "2 Paste", "-", "3 Load", "4 Save", "-", "5 Init",
                                                           "6 Reset", "7 Rand Dials", "8 Rand All"}));
    UIComponent_Section plain (road.app, "/env", "Env", 5, bare);
    EXPECT_EQ (plain.menu_items_as_text(), vx_test::texts ({"5 Init", "6 Reset", "7 Rand Dials", "8 Rand All"}));
    UIComponent_Section empty (road.app, "/env", "Env", 5, none);
    EXPECT_TRUE (empty.menu_items_as_text().isEmpty());
    EXPECT_FALSE (empty.opt_button.isVisible());

    // A vertical header lists its buttons in the menu, also without the section's own items.
    empty.vertical_header = true;
    // Header buttons are numbered from 100, clear of the section's own 1 to 8.
    empty.set_header_buttons (vx_test::texts ({"One", "Two"}), false);
    EXPECT_EQ (empty.menu_items_as_text(), vx_test::texts ({"100 One", "101 Two"}));
    // The Opt button follows the menu: it was hidden while the menu was empty and returns once
    // there is something to list.
    EXPECT_TRUE (empty.opt_button.isVisible());

    Scoped_Layout tablet (true, false);
    UIComponent_Section touch (road.app, "/env", "Env", 5, {});
    // The two Rand items are missing on the tablet, where the header shows a Rand button of its
    // own.
    EXPECT_EQ (touch.menu_items_as_text(),
               vx_test::texts ({"1 Copy", "2 Paste", "-", "3 Load", "4 Save", "-", "5 Init", "6 Reset"}));

    const auto question = UIComponent_Section::paste_confirmation();
    EXPECT_EQ (question.getTitle(), "Confirm Paste");
    EXPECT_EQ (question.getMessage(), "Are you sure you want to paste the current buffer?");
    // Button 0 confirms and button 1 cancels.
    EXPECT_EQ (question.getButtonText (0), "Ok");
    EXPECT_EQ (question.getButtonText (1), "Cancel");
}

// Goes through the preset list in both uses. load_save_section (false) opens it for saving and
// (true) for loading; a click closes it, so the test opens it again before each further click that
// is meant to count.
TEST_F (SectionPanel, PresetListSavesByModifierAndLoads)
{
    add_parameters();
    auto s = make_section();
    auto& store = road.settings;
    // Row 40 is the base id. The section's own id is 42, but presets are filed without the
    // instance.
    auto& names = store.section_slot_names[40];

    s->load_save_section (false);
    auto& list = s->get_preset_list();
    ASSERT_TRUE (list.isVisible());
    // The list is a child of the window and not of the section, so it can reach beyond the
    // section's edges.
    EXPECT_EQ (list.getParentComponent(), &road.window);
    EXPECT_EQ (list.get_items().size(), 10);
    EXPECT_EQ (list.getWidth(), 100);

    // A free slot asks for a name; "Ok" stores, "Cancel" does not.
    s->selection_clicked (&list, 2, {}, {});
    EXPECT_FALSE (list.isVisible());
    ASSERT_NE (s->get_naming_dialog(), nullptr);
    EXPECT_EQ (s->get_naming_dialog()->getTextEditorContents ("Filename"), "");
    // Called in place of a real button press. The arguments are the slot, the dialog's result and
    // the name typed; 0 is Cancel, so the name is dropped, and 1 is Ok.
    s->naming_dialog_closed (2, 0, "Ignored");
    EXPECT_EQ (names[2], "");
    s->naming_dialog_closed (2, 1, "Bright");
    EXPECT_EQ (names[2], "Bright");
    // Slot 2 of row 40 holds a value for each path, here the 20 that "b" was given at the start.
    EXPECT_EQ (store.section_slot_values[40][2].at ("/sec3/b"), 20);

    // Shift on a named slot proposes its name; Ctrl frees the name and keeps the values; a plain
    // click overwrites at once.
    s->load_save_section (false);
    s->selection_clicked (&list, 2, "Bright", juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (s->get_naming_dialog()->getTextEditorContents ("Filename"), "Bright");
    // A new value shows whether the plain click really overwrites the slot: it must then hold 77
    // in place of 20.
    b->set_val (77);
    s->load_save_section (false);
    s->selection_clicked (&list, 2, "Bright", {});
    EXPECT_EQ (store.section_slot_values[40][2].at ("/sec3/b"), 77);
    s->load_save_section (false);
    s->selection_clicked (&list, 2, "Bright", juce::ModifierKeys::commandModifier);
    // Freeing a slot empties its name alone. The 77 stays, which the load below relies on.
    EXPECT_EQ (names[2], "");
    EXPECT_EQ (store.section_slot_values[40][2].at ("/sec3/b"), 77);

    // Loading takes the slot's values whatever its name; a click while hidden is ignored.
    b->set_val (5);
    s->load_save_section (true);
    // While loading, empty slots are marked as not selectable in the list, yet a click that does
    // arrive is judged by the stored values and not by the name.
    EXPECT_TRUE (list.get_options().disable_empty);
    s->selection_clicked (&list, 2, "", {});
    EXPECT_EQ (b->get_value(), 77);
    b->set_val (5);
    // The click before this one closed the list, so this one must leave the 5 alone.
    s->selection_clicked (&list, 2, "", {});
    EXPECT_EQ (b->get_value(), 5);

    // Near the window's right and bottom edges the list moves left or above, never below 0.
    s->setTopLeftPosition (950, 600);
    s->configure_preset_list (true);
    // Below a section at 600 there is too little room, so the list goes 200 pixels up, to 400.
    EXPECT_EQ (list.getY(), 600 - 200);
    s->setTopLeftPosition (0, 100);
    s->configure_preset_list (true);
    // With room enough the list opens under the header: the section's top at 100 and 26 more.
    EXPECT_EQ (list.getY(), 100 + 20 + 6);
    // Now the place at 126 leaves too little room below, and 200 above the section would be 100 -
    // 200 = -100, which is held at 0.
    road.window.setSize (1000, 250);
    s->configure_preset_list (true);
    EXPECT_EQ (list.getY(), 0) << "above the section, not below 0";
}

// Covers rows that have no slots and slots beyond the ten of a row. Both must be ignored without
// opening the list or enlarging the stored arrays.
TEST_F (SectionPanel, PresetRowsWithoutSlotsAndOutOfRangeClicksTouchNothing)
{
    add_parameters();
    SectionOptions o = numbered (2);
    auto s = make_section (o);
    auto& list = s->get_preset_list();

    // One value below the rows and two that have no slots either.
    for (int row : {-1, 100, 1023})
    {
        s->preset_section_id = row;
        EXPECT_FALSE (s->keyPressed (juce::KeyPress ('Q'), s.get()));
        // S and L still count as used for such a row, so they do not travel on to other
        // components, but the list stays closed.
        EXPECT_TRUE (s->keyPressed (juce::KeyPress ('S'), s.get()));
        EXPECT_TRUE (s->keyPressed (juce::KeyPress ('L'), s.get()));
        EXPECT_FALSE (list.isVisible()) << row;
        // Direct calls are tried too, since they do not pass through the list that would otherwise
        // stop them.
        s->store_section_preset (0, "X");
        s->load_section_preset (0);
    }

    s->preset_section_id = 40;
    s->load_save_section (false);
    // The slots run from 0 to 9, so 10 is the first one beyond the end; 12 is tried for loading.
    s->selection_clicked (&list, 10, "", {});
    s->load_save_section (true);
    s->selection_clicked (&list, 12, "", {});
    // Still ten names: a click beyond the end must not have added a slot.
    EXPECT_EQ (road.settings.section_slot_names[40].size(), 10);
}

// Saves through one settings object, closes its file, then reads that file into a second object as
// a new start of the program would.
TEST_F (SectionPanel, StoredPresetSurvivesARestartAndANamelessSaveKeepsItsValues)
{
    // A name not yet in use, so the test neither reads nor overwrites a file that is already
    // there.
    const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("section_presets", ".properties");
    auto file = std::make_unique<juce::PropertiesFile> (path, juce::PropertiesFile::Options());
    road.settings.attach_settings_file (file.get());

    // Group 7 is the base id 5 plus instance 2, so the section built below finds both parameters.
    road.add ("/env3/attack", 7, 33);
    road.add ("/env3/decay", 7, 44);
    UIComponent_Section s (road.app, "/env", "Env", 5, numbered (2));
    s.add_controls_here (2);

    s.store_section_preset (2, "Pluck");
    // Ok with an empty name still stores the values. The slot then carries its default name, which
    // is checked after the restart.
    s.naming_dialog_closed (4, 1, "");

    // The settings hold a plain pointer to the file, so they must let go of it before it is
    // destroyed. Destroying it also writes out what has not been saved yet.
    road.settings.attach_settings_file (nullptr);
    file.reset();

    juce::PropertiesFile reread (path, juce::PropertiesFile::Options());
    // The key is made of the row and the slot, 5 and 2, and holds the name. Each value has a key
    // of its own with the parameter path added.
    EXPECT_EQ (reread.getValue ("_section:5:2"), "Pluck");
    EXPECT_EQ (reread.getValue ("_section:5:2:/env3/attack"), "33");
    EXPECT_EQ (reread.getValue ("_section:5:2:/env3/decay"), "44");

    vx_test::Switchable_Settings restarted;
    restarted.attach_settings_file (&reread);
    restarted.load_section_presets();
    // The section looks its settings up through the application, so changing this pointer is
    // enough to show it the reread presets.
    road.app.settings = &restarted;
    EXPECT_EQ (s.preset_row_names()[2], "Pluck");
    EXPECT_EQ (restarted.section_slot_names[5][4], UIComponent_Section::default_preset_name (4));
    EXPECT_EQ (restarted.section_slot_values[5][4].at ("/env3/decay"), 44) << "nameless save kept";
    // Put back before the test ends: "restarted" is destroyed earlier than the section and the
    // road, which would be left with a dangling pointer.
    road.app.settings = &road.settings;
    restarted.attach_settings_file (nullptr);
    path.deleteFile();
}

// Takes a section away while things it opened in the window are still showing, to check that it
// clears them up and that late callbacks do no harm.
TEST_F (SectionPanel, SectionGoesWhileItsDialogAndListAreOpen)
{
    auto s = make_section();
    s->load_save_section (false);
    s->selection_clicked (&s->get_preset_list(), 1, {}, {});
    ASSERT_NE (s->get_naming_dialog(), nullptr);

    // A second dialog replaces the first, whose closing leaves the second alone.
    s->load_save_section (false);
    s->selection_clicked (&s->get_preset_list(), 3, "Named", juce::ModifierKeys::shiftModifier);
    // Closing the first dialog reports back through the message loop. That late report must not
    // take the second dialog down with it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_NE (s->get_naming_dialog(), nullptr);
    EXPECT_EQ (s->get_naming_dialog()->getTextEditorContents ("Filename"), "Named");
    s->load_save_section (true);
    s.reset();
    // Neither the list nor the dialog may remain in the window once its section is gone.
    EXPECT_EQ (road.window.getNumChildComponents(), 0);
    // Runs whatever was still queued at that moment; a callback that reached for the destroyed
    // section would show up here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

//============================================================================== auto section
TEST_F (SectionPanel, AutoSectionAsksItsOwnerForInstances)
{
    // Records each request as a line of prefix, instance and a flag, for instance "/osc 2 0". The
    // section asks its owner and does not change the instance itself.
    vx_test::Fake_Owner owner (road.app);
    auto& p = road.add ("/osc3/level", 32, 1);
    road.add ("/osc2/level", 31, 1);

    // Instance 1 of 3 with base id 30: the prefix ends in 2 and the id is 30 + 1 = 31.
    qdk_gui::UIComponent_AutoSection s (owner, "/osc", 1, 3, "Osc", 30, {});
    EXPECT_EQ (s.prefix, "/osc2");
    EXPECT_EQ (s.title, "Osc 2");
    EXPECT_EQ (s.section_id, 31);
    EXPECT_TRUE (s.custom_buttons.isEmpty()) << "the owner asks for the buttons";

    s.create_instance_buttons (false);
    // One button for each of the three instances and "Auto" in front of them, so button n stands
    // for instance n - 1 and button 0 for -1.
    ASSERT_EQ (s.custom_buttons.size(), 4);
    juce::StringArray shown, on;
    for (auto* button : s.custom_buttons)
    {
        shown.add (button->getButtonText());
        if (button->getToggleState())
            on.add (button->getButtonText());
    }
    EXPECT_EQ (shown, vx_test::texts ({"Auto", "1", "2", "3"}));
    // Auto and the shown instance light up side by side, since following is independent of which
    // instance is on view.
    EXPECT_EQ (on, vx_test::texts ({"Auto", "2"}));

    s.custom_buttons[3]->triggerClick();
    s.custom_buttons[0]->triggerClick();
    // triggerClick() only posts the click, so the requests arrive when the loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (owner.requests, vx_test::texts ({"/osc 2 0", "/osc -1 0"}));

    // A burst of timed-awaiting changes gives one request; otherwise none.
    owner.requests.clear();
    p.set_awaiting_update (false, true);
    for (int i = 0; i < 3; ++i)
        s.follow_parameter (p);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (owner.requests, vx_test::texts ({"/osc 1 0"}));

    owner.requests.clear();
    // Two reasons not to follow are tried one after the other: first Auto is off, then Auto is on
    // but the parameter awaits no device. One run of the loop afterwards shows that neither call
    // left a request.
    s.set_auto (false);
    EXPECT_FALSE (s.custom_buttons[0]->getToggleState());
    s.follow_parameter (p);
    s.set_auto (true);
    p.awaiting_device = false;
    s.follow_parameter (p);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (owner.requests.isEmpty());

    // Paths to instances.
    struct Case
    {
        const char* path;
        const char* prefix;
        int instance;
    };
    // The number at the end of the first path part becomes the instance, less 1: "/lfo12" gives
    // 11. A 0 is no valid number, so "/osc0" stays whole with -1. Of a very long number the first
    // nine digits count, 123456789 - 1, which keeps the result within an int.
    for (const auto& k : {Case{"/env3/attack", "/env", 2}, Case{"/arp/mode", "/arp", -1}, Case{"/osc0/x", "/osc0", -1},
                          Case{"/lfo12", "/lfo", 11}, Case{"", "/", -1}, Case{"/lfo12345678901/x", "/lfo", 123456788}})
    {
        const auto r = qdk_gui::UIComponent_AutoSection::instance_of_path (k.path);
        EXPECT_EQ (r.prefix, k.prefix) << k.path;
        EXPECT_EQ (r.instance, k.instance) << k.path;
    }

    owner.requests.clear();
    s.go_to_control (p);
    // The path "/osc3/level" leads to instance 2, and the flag is 1 here where a button click
    // sends 0.
    EXPECT_EQ (owner.requests, vx_test::texts ({"/osc 2 1"}));

    // A vertical header offers the instances in the menu.
    qdk_gui::UIComponent_AutoSection v (owner, "/osc", 0, 2, "Osc", 30, {});
    v.vertical_header = true;
    v.create_instance_buttons (false);
    EXPECT_TRUE (v.custom_buttons.isEmpty());
    EXPECT_TRUE (v.menu_items_as_text().contains ("100 Auto"));
    owner.requests.clear();
    v.menu_item_chosen (100);
    // Item 100 is "Auto" and so asks for -1, as button 0 does, but with the flag set.
    EXPECT_EQ (owner.requests, vx_test::texts ({"/osc -1 1"}));
}

//============================================================================== lists filled when used
namespace
{
/** What a list box answers about its items and its selection, through the program's box and
    through the framework's, in one line.
*/
juce::String list_answers (qdk_gui::MultiCombo& box)
{
    // Seen as the framework's type, calls to functions that are not virtual reach the framework's
    // own versions. Code that knows just a ComboBox must get the same answers.
    auto& plain = static_cast<juce::ComboBox&> (box);
    juce::StringArray parts{juce::String (box.getNumItems()),
                            juce::String (box.getSelectedId()),
                            juce::String (box.getSelectedItemIndex()),
                            box.getText(),
                            juce::String (plain.getSelectedId()),
                            juce::String (plain.getSelectedItemIndex()),
                            plain.getText(),
                            box.selection_value_to_hear().toString()};
    // Goes from one before the first item to one past the last, so the answers for indices out of
    // range are compared as well.
    for (int i = -1; i <= box.getNumItems(); ++i)
        parts.add (box.getItemText (i) + "#" + juce::String (box.getItemId (i)) + "@" +
                   juce::String (box.indexOfItemId (i + 1)));
    return parts.joinIntoString ("|");
}

juce::String menu_items (const juce::PopupMenu& menu)
{
    // Lists the top level of the menu, each entry as its text and number.
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        parts.add (it.getItem().text + ":" + juce::String (it.getItem().itemID));
    return parts.joinIntoString (" ");
}

bool same_pixels (const juce::Image& a, const juce::Image& b)
{
    // Sizes are compared first, so the loops below never read outside the second image.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

juce::Image picture_of (juce::Component& c)
{
    // Cleared to transparent, so areas the component leaves unpainted are equal in both pictures.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** Hears a box's changes and its selection's value, and hands the value on to its section as the
    main window does.
*/
struct List_Ear : juce::ComboBox::Listener, juce::Value::Listener
{
    // Keeps references, so the section and the box must outlive it. In the test it is declared
    // after the section and goes first.
    List_Ear (UIComponent_Section& s, qdk_gui::MultiCombo& b)
        : section (s)
        , box (b)
    {
        box.addListener (this);
        box.selection_value_to_hear().addListener (this);
    }
    ~List_Ear() override
    {
        box.removeListener (this);
        box.selection_value_to_hear().removeListener (this);
    }
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    void valueChanged (juce::Value& v) override
    {
        ++values;
        // Passed on after counting, so a choice in the box can travel through the section to the
        // parameter.
        section.valueChanged (v);
    }

    UIComponent_Section& section;
    qdk_gui::MultiCombo& box;
    // Changes heard from the box and from its value, counted apart because one of the two may fire
    // without the other.
    int changes = 0, values = 0;
};
} // namespace

// A list a section builds for its parameter takes its items in only when first used: before and
// after, it answers, notifies, draws, opens and carries its parameter's value as a list filled at
// once does, read through the section as the main window and the modulation panels read it.
TEST_F (SectionPanel, ABoundListFilledWhenUsedActsAsOneFilledAtOnce)
{
    const juce::StringArray names{"Off", "Saw", "Square", "Noise"};
    const auto add_list = [this, &names] (const juce::String& path) -> qdk_midi::Parameter&
    {
        // A temporary that fills the set. The set's own parameter is then looked up by path, since
        // this one ends with the lambda.
        qdk_midi::Parameter p (path);
        p.group_order = 42;
        p.midi.min = 0;
        // Four names give the values 0 to 3, so the 9 used in a step below lies outside the list.
        p.midi.max = names.size() - 1;
        p.set_value_names (names);
        p.set_control_kind (qdk_midi::Control_Kind::list);
        p.add_to (road.set);
        auto* added = road.set.find_param (path);
        EXPECT_NE (added, nullptr) << path;
        // Both lists get the same title, so their pictures can be compared although their paths
        // differ.
        added->names.title = "Wave";
        return *added;
    };

    using Box = qdk_gui::MultiCombo;
    using P = qdk_midi::Parameter;
    // One way of using a list. The action is done once to each box, and still_waiting tells
    // whether the late one may remain unfilled afterwards.
    struct Step
    {
        const char* what;
        std::function<void (Box&, P&, Section_Road&)> act;
        bool still_waiting;
    };
    // Reading and showing the first item leave the list waiting, as the answers are known without
    // its items. The other steps, even a value of 9 that matches no item, must fill it.
    const std::vector<Step> steps{
        {"only read", [] (Box&, P&, Section_Road&) {}, true},
        {"the parameter shows its first item", [] (Box&, P& p, Section_Road& r) { r.set.update_ui (&p, 0); }, true},
        {"the parameter shows another item", [] (Box&, P& p, Section_Road& r) { r.set.update_ui (&p, 2); }, false},
        {"a value the list cannot show", [] (Box&, P& p, Section_Road& r) { r.set.update_ui (&p, 9); }, false},
        {"opened", [] (Box& b, P&, Section_Road&) { b.showPopup(); }, false},
        {"pressed by an accessibility client",
         [] (Box& b, P&, Section_Road&)
         {
             auto* handler = b.getAccessibilityHandler();
             ASSERT_NE (handler, nullptr);
             // The value must read "Off" before the press, when the late list has not taken in its
             // items yet.
             EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Off");
             handler->getActions().invoke (juce::AccessibilityActionType::press);
         },
         false},
        {"a key", [] (Box& b, P&, Section_Road&) { b.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); }, false},
        {"the wheel",
         [] (Box& b, P&, Section_Road&)
         {
             juce::MouseWheelDetails wheel{};
             wheel.deltaY = -1.0f;
             b.mouseWheelMove (vx_test::mouse_at (b, {5, 5}, {}), wheel);
         },
         false},
        {"an item chosen", [] (Box& b, P&, Section_Road&) { b.setSelectedItemIndex (3, juce::sendNotificationSync); },
         false},
    };

    int made = 0;
    for (const auto& step : steps)
    {
        ++made;
        // The parameters stay in the set from one step to the next, so each step needs paths of
        // its own; the first gets "b", as made is already 1.
        const auto tag = juce::String::charToString ((juce::juce_wchar) ('a' + made));
        auto& lazy_p = add_list ("/sec3/lazy" + tag);
        auto& eager_p = add_list ("/sec3/eager" + tag);
        auto s = make_section();
        ASSERT_EQ (s->build_controls ({&lazy_p, &eager_p}, false, false), 2);
        // On the desktop the section has a native window, without which the framework gives no
        // accessibility handler.
        s->addToDesktop (0);
        s->setVisible (true);
        auto* lazy = s->get_combo (0);
        auto* eager = s->get_combo (1);
        ASSERT_TRUE (lazy != nullptr && eager != nullptr);
        // Asking for the menu fills the list, which is how the second box becomes the one filled
        // at once.
        eager->getRootMenu(); // filled at once
        // The same bounds for both, as a difference in size would already make the pictures
        // unequal.
        for (auto* c : s->controls)
            c->setBounds (0, 0, 120, 44);
        ASSERT_TRUE (lazy->is_fill_pending()) << step.what;
        ASSERT_FALSE (eager->is_fill_pending());
        // Attached after the early list was filled, so the counts cover the step alone.
        List_Ear lazy_ear (*s, *lazy), eager_ear (*s, *eager);
        EXPECT_EQ (list_answers (*lazy), list_answers (*eager)) << step.what;

        step.act (*lazy, lazy_p, road);
        step.act (*eager, eager_p, road);
        vx_test::runMessageLoopFor (30);
        // Some steps leave the list's grid open; it is closed before the next section is built.
        Box::close_open_grid();

        // Checked before the menus are compared below, because asking the late list for its menu
        // fills it.
        EXPECT_EQ (lazy->is_fill_pending(), step.still_waiting) << step.what;
        EXPECT_EQ (list_answers (*lazy), list_answers (*eager)) << step.what;
        EXPECT_EQ (lazy_ear.changes, eager_ear.changes) << step.what;
        EXPECT_EQ (lazy_ear.values, eager_ear.values) << step.what;
        EXPECT_EQ (lazy_p.get_value(), eager_p.get_value()) << step.what;
        EXPECT_TRUE (same_pixels (picture_of (*s->controls[0]), picture_of (*s->controls[1]))) << step.what;
        EXPECT_EQ (menu_items (*lazy->getRootMenu()), menu_items (*eager->getRootMenu())) << step.what;
        // The grid must mark the same current item, also when the late list was filled just now by
        // the comparison above.
        EXPECT_EQ (lazy->get_grid().get_current_index(), eager->get_grid().get_current_index()) << step.what;
        s->removeFromDesktop();
    }
}
