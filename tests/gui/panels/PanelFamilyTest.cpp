/*
 * Checks panels and controls by calling their methods directly and reading their public fields
 * back. Small subclasses stand in for a page, a window or a listener and record the calls a test
 * asks about, so that a whole sequence can be compared and not just the end state. The layout
 * flags are process-wide and take effect when a control is built or laid out, so tests that switch
 * them hold a guard. Clicks and calls from another thread arrive as messages, and a test must run
 * the message loop before it can see their effect.
 */
#include "app/AppState.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/Selector_Base.h"
#include "gui/panels/PanelRecords.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/StatusBar.h"
#include "gui/panels/SynthMain_Base.h"
#include "gui/panels/UIComponent_Paged.h"
#include "gui/sequence/MultiSlider.h"
#include "PanelRoad.h"
#include "support/FakeAudioApp.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using qdk_gui::StatusBar;

/** The framework keeps a component's weak-reference master private; an explicit instantiation may
    name it, so the tests can see whether a weak reference to a component exists.
*/
template <auto Member> struct Weak_Master_Access
{
    // The friend is defined inside the template, so instantiating the template for one member
    // pointer creates a namespace-level function with that member built in.
    friend juce::WeakReference<juce::Component>::Master& weak_master_of (juce::Component& c) { return c.*Member; }
};
// A friend defined only inside a class is hidden from ordinary lookup, and juce::Component gives
// argument-dependent lookup no reason to search this namespace. Without this declaration the calls
// below would not compile.
juce::WeakReference<juce::Component>::Master& weak_master_of (juce::Component& c);
// Access rules are not applied to names in an explicit instantiation, which is what lets the
// private masterReference be named here. The line also generates the body of weak_master_of.
template struct Weak_Master_Access<&juce::Component::masterReference>;

/** Restores the process-wide layout flags a test changes. */
struct Layout_Guard
{
    // As a destructor this also runs when an ASSERT leaves the test early. It writes the fixed
    // defaults, not the values found at construction, so a guard cannot be nested to return to a
    // switched layout.
    ~Layout_Guard()
    {
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
        qdk_app::release_stage = 0;
    }
};

struct Paged : qdk_gui::UIComponent_Paged
{
    Paged()
        : UIComponent_Paged ("Paged")
    {
    }
    // Keeps repeats as well, so showing the same page twice can be told from a single switch.
    void show_page (int page) override { shown.add (page); }
    juce::Array<int> shown;
};
} // namespace

// Choosing button 3 also turns button 1 off. Only the button going on may ask for a page, so one
// click has to leave exactly one entry in shown.
TEST (PagedPanel, NumberedButtonsSwitchPagesAndTheButtonGoingOffIsIgnored)
{
    Paged panel;
    // One page needs no choice, so no buttons are made, and the layout call that follows has to
    // cope with an empty list.
    panel.set_page_count (1);
    EXPECT_TRUE (panel.page_buttons.isEmpty());
    panel.layout_page_buttons ({0, 0, 300, 20}); // nothing to lay out

    panel.set_page_count (3);
    ASSERT_EQ (panel.page_buttons.size(), 3);
    EXPECT_EQ (panel.page_buttons[2]->getButtonText(), "3");
    EXPECT_TRUE (panel.page_buttons[0]->getToggleState());
    // Setting the count marks the first button without calling show_page; the owner is expected to
    // show its first page itself.
    EXPECT_TRUE (panel.shown.isEmpty());

    panel.page_buttons[2]->triggerClick();
    // triggerClick only posts a message, so the click has no effect until the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (panel.shown, juce::Array<int> ({2}));
    EXPECT_EQ (panel.current_page, 2);

    panel.buttonClicked (panel.page_buttons[2]); // the page already shown is shown again
    EXPECT_EQ (panel.shown, juce::Array<int> ({2, 2}));

    // The width is shared equally: 300 / 3 = 100 px each, which puts the second button at x = 100.
    panel.layout_page_buttons ({0, 0, 300, 20});
    EXPECT_EQ (panel.page_buttons[1]->getBounds(), juce::Rectangle<int> (100, 0, 100, 20));
}

namespace
{
// Holds the answers a page asks its window for, which a test may change between calls, and records
// the refresh requests. The bar pointer is not owned and stays null until a test sets it.
struct Window : qdk_app::MainGUI_Interface
{
    int get_part_count() override { return parts; }
    juce::Component* get_status_bar() override { return bar; }
    void refresh_dirty (bool flag) override { refreshes.add (flag); }
    int parts = 1;
    juce::Component* bar = nullptr;
    juce::Array<bool> refreshes;
};

// A page with both side panels and one plain child. The child stands for ordinary page content,
// which the full views have to hide.
struct Page : qdk_gui::SynthMain_Base
{
    explicit Page (qdk_app::MainGUI_Interface* gui)
        : SynthMain_Base (nullptr, gui, 0)
    {
        macro_panel = std::make_unique<qdk_gui::Side_Panel> ("Macros");
        mod_panel = std::make_unique<qdk_gui::Side_Panel> ("Mods");
        addAndMakeVisible (*macro_panel);
        addAndMakeVisible (*mod_panel);
        addAndMakeVisible (section);
    }
    void set_page (int) override {}
    // Counts the calls instead of placing anything, so a test can see whether the base class got
    // as far as the layout.
    void layout_desktop (juce::Rectangle<int>) override { ++desktop_layouts; }

    juce::Component section;
    int desktop_layouts = 0;
};
} // namespace

// The steps build on each other: each one starts from the panels the previous one left visible, so
// their order matters.
TEST (SynthMainBase, SidePanelsFollowTheBesideAndFullPageRules)
{
    Window window;
    Page page (&window);

    page.show_macro_panel (true, -1, -1);
    EXPECT_TRUE (page.macro_panel->isVisible());
    EXPECT_TRUE (page.macro_panel->single_view);
    page.show_mod_panel (true, 0, 3);
    EXPECT_TRUE (page.mod_panel->isVisible());
    EXPECT_FALSE (page.macro_panel->isVisible()) << "one beside the sections at a time";

    // With side_by_side on, opening the macro panel no longer closes the mod panel that is still
    // open from the step above.
    page.side_by_side = true;
    page.show_macro_panel (true, -1, -1);
    EXPECT_TRUE (page.macro_panel->isVisible());
    EXPECT_TRUE (page.mod_panel->isVisible());

    page.set_macro_full (true);
    EXPECT_FALSE (page.section.isVisible());
    EXPECT_FALSE (page.patch_name_editor.isVisible());
    EXPECT_TRUE (page.macro_panel->isVisible());
    EXPECT_FALSE (page.mod_panel->isVisible());
    // The macro full view is still on at this point. Turning the mod full view on as well leaves
    // neither side panel visible.
    page.set_mod_full (true);
    EXPECT_FALSE (page.macro_panel->isVisible());
    EXPECT_FALSE (page.mod_panel->isVisible());
}

TEST (SynthMainBase, PartsColoursSizesAndThePatchName)
{
    Window window;
    StatusBar bar (&window, nullptr);
    window.bar = &bar;
    Page page (&window);

    // With a single part the flag decides the answer: true gives -1 and false gives 0. Once the
    // window reports two parts, true gives the real part 0.
    EXPECT_EQ (page.get_part (true), -1);
    EXPECT_EQ (page.get_part (false), 0);
    window.parts = 2;
    EXPECT_EQ (page.get_part (true), 0);
    page.synth_part = -1;
    EXPECT_EQ (page.get_part_colour(), 0u);

    // The height changes from 0 to 400, so setBounds already calls resized once and the next line
    // calls it again. Neither call may reach layout_desktop while the width is 0.
    page.setBounds (0, 0, 0, 400);
    page.resized();
    EXPECT_EQ (page.desktop_layouts, 0) << "a page of width 0 is not laid out";

    // The name has to reach two places: the page's own editor and the status bar that the window
    // returns.
    page.preset_changed (0, 3, "Warm Pad", false, true);
    EXPECT_EQ (page.patch_name_editor.getText(), "Warm Pad");
    EXPECT_EQ (bar.name_label.getText(), "Warm Pad");
    EXPECT_TRUE (bar.use_name);
    page.preset_name_changed (3, "Cold Pad");
    EXPECT_EQ (bar.name_label.getText(), "Cold Pad");
    EXPECT_FALSE (bar.use_name);

    page.update_dirty (true);
    EXPECT_EQ (window.refreshes, juce::Array<bool> ({true}));
}

TEST (SelectorBase, DefaultsFollowTheLayout)
{
    Layout_Guard guard;
    struct Case
    {
        bool phone, tablet;
        int gap, value, height, font;
    };
    // The phone differs from the desktop in gap and height, the tablet in height and font. The
    // value stays -1 in all three layouts.
    for (const auto& c :
         {Case{true, false, 3, -1, 30, 15}, Case{false, true, 5, -1, 45, 20}, Case{false, false, 5, -1, 40, 15}})
    {
        // Both flags are written in every round, before the selector is built, so no layout
        // carries over from the previous case.
        qdk_app::layout_phone = c.phone;
        qdk_app::layout_tablet = c.tablet;
        qdk_gui::Selector_Base selector (juce::Colours::black);
        EXPECT_EQ (selector.owner_gap, c.gap) << c.phone << c.tablet;
        EXPECT_EQ (selector.owner_value, c.value);
        EXPECT_EQ (selector.owner_height, c.height) << c.phone << c.tablet;
        EXPECT_EQ (selector.font_height, c.font) << c.phone << c.tablet;
    }
}

namespace
{
// Writes each report as one line of text, so a single comparison checks the kind, the value and
// the order of the reports.
struct Bar_Reports : StatusBar::Listener
{
    void zoom_changed (float v) override { lines.add ("zoom " + juce::String (v)); }
    void category_changed (int i) override { lines.add ("category " + juce::String (i)); }
    void genre_changed (int i) override { lines.add ("genre " + juce::String (i)); }
    void rating_changed (int r) override { lines.add ("rating " + juce::String (r)); }
    void help_toggled (bool on) override { lines.add (on ? "help on" : "help off"); }
    juce::StringArray lines;
};

// The bar is given the addresses of window and patch_bar, so both are declared before it and
// outlive it. The bar measures 1000 by 30, and the coordinates in the layout test are worked out
// from that size.
struct StatusBarTest : ::testing::Test
{
    void SetUp() override
    {
        parent.setSize (1000, 200);
        parent.addAndMakeVisible (bar);
        bar.setBounds (0, 170, 1000, 30);
        bar.add_listener (&reports);
    }

    juce::Component parent;
    Window window;
    qdk_gui::Presets_UI patch_bar;
    StatusBar bar{&window, &patch_bar};
    Bar_Reports reports;
    Layout_Guard guard;
};
} // namespace

// One round shows upgrade, update and status. Three rounds take nine ticks; the tenth leaves the
// status text standing and stops the timer.
TEST_F (StatusBarTest, TheNoticeBlinksUpgradeUpdateStatusThreeTimesThenStops)
{
    bar.status_text = "Connected";
    bar.upgrade_version = "2.1.0";
    bar.update_version = "2.0.5";
    const juce::String upgrade = "Upgrade available to: 2.1.0 (Go to Settings)";
    const juce::String update = "Update available to: 2.0.5 (Go to Settings)";

    juce::StringArray texts;
    juce::Array<juce::uint32> colours;
    // The timer is started only so that its stopping can be seen. The loop calls timerCallback
    // itself and no messages run, so the test does not wait for real time.
    bar.startTimer (StatusBar::notice_period_ms);
    for (int tick = 0; tick < 10; ++tick)
    {
        bar.timerCallback();
        texts.add (bar.notice_label.getText());
        colours.add (bar.notice_label.findColour (juce::Label::backgroundColourId).getARGB());
    }

    const juce::String status = "Connected";
    EXPECT_EQ (texts,
               vx_test::texts ({upgrade, update, status, upgrade, update, status, upgrade, update, status, status}));
    // Entry 0 is the upgrade notice on red, entry 2 the plain status on black.
    EXPECT_EQ (colours[0], 0xffff0000u);
    EXPECT_EQ (colours[2], 0xff000000u);
    EXPECT_FALSE (bar.isTimerRunning());
    EXPECT_EQ (bar.notice_label.findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);

    // With only an update the field alternates for as long as the timer runs.
    StatusBar other (&window, nullptr);
    other.update_version = "2.0.5";
    juce::StringArray alternating;
    for (int tick = 0; tick < 4; ++tick)
    {
        other.timerCallback();
        alternating.add (other.notice_label.getText());
    }
    // The empty texts are the status turns, since this second bar was given no status_text.
    EXPECT_EQ (alternating, vx_test::texts ({update, {}, update, {}}));
}

// The items run from best to worst, so the rating is 4 minus the item index: item 0 is five stars
// (4), item 4 is one star (0) and item 5 is None (-1).
TEST_F (StatusBarTest, RatingsMapBetweenItemsAndStars)
{
    bar.set_categories ({});
    EXPECT_EQ (bar.category_combo.getNumItems(), 0) << "no categories, no selector";
    ASSERT_EQ (bar.rating_combo.getNumItems(), 6);

    struct Case
    {
        int rating;
        juce::String shown;
    };
    // Ratings outside -1 to 4 match no item and leave the box blank instead of showing the nearest
    // one.
    for (const auto& c : {Case{4, "*****"}, Case{0, "*"}, Case{-1, "None"}, Case{5, ""}, Case{-2, ""}})
    {
        bar.set_rating (c.rating);
        EXPECT_EQ (bar.rating_combo.getText(), c.shown) << c.rating;
    }
    EXPECT_TRUE (reports.lines.isEmpty()) << "set_rating tells nobody";

    // The synchronous notification calls the listener before the line returns, so the reports are
    // complete and in order without running the loop. Item 5 gives 4 - 5 = -1.
    bar.rating_combo.setSelectedItemIndex (5, juce::sendNotificationSync);
    bar.rating_combo.setSelectedItemIndex (0, juce::sendNotificationSync);
    // The category box is empty until now, so the list has to be set before an item can be chosen.
    // The report carries the index from zero, which makes Lead category 1.
    bar.set_categories ({"Bass", "Lead"});
    bar.category_combo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (reports.lines, vx_test::texts ({"rating -1", "rating 4", "category 1"}));
}

TEST_F (StatusBarTest, LayoutsPlaceTheRowsOrNothingOnTouchLayouts)
{
    bar.name_row_x = 10;
    bar.name_row_width = -5;
    bar.notice_x = 1200;
    // The fields and flags changed in this test do not trigger a layout themselves, so resized is
    // called by hand after each change.
    bar.resized();
    EXPECT_EQ (bar.name_label.getWidth(), 0) << "a negative width counts as 0";
    EXPECT_EQ (bar.notice_label.getWidth(), 0) << "a notice row beyond the bar";
    EXPECT_TRUE (bar.help_button.isVisible());

    qdk_app::release_stage = 3;
    bar.notice_x = 500;
    bar.resized();
    EXPECT_EQ (bar.help_button.getParentComponent(), nullptr) << "pre-releases have no Help toggle";
    // The row is filled from the right: zoom takes the last 110 px, the version 65 px before it,
    // and the notice what is left from x = 500, so 1000 - 110 - 65 - 500 = 325.
    EXPECT_EQ (bar.notice_label.getBounds(), juce::Rectangle<int> (500, 0, 325, 30));
    EXPECT_EQ (bar.version_label.getBounds(), juce::Rectangle<int> (825, 0, 65, 30));
    EXPECT_EQ (bar.zoom_slider.getBounds(), juce::Rectangle<int> (890, 0, 110, 30)) << "the zoom bar at the end";

    patch_bar.expanded = true;
    bar.resized();
    // With the patch bar expanded the notice starts 250 px from the right end, and the notice_x of
    // 500 set above no longer counts.
    EXPECT_EQ (bar.notice_label.getX(), 1000 - 250);
    EXPECT_EQ (bar.name_label.getParentComponent(), nullptr);

    qdk_app::layout_tablet = true;
    bar.resized();
    // Touch layouts remove the children from the bar rather than hiding them.
    EXPECT_EQ (bar.getNumChildComponents(), 0);
}

TEST (PanelRecords, DefaultsAndGridSizes)
{
    const auto parts = qdk_gui::synth_parts_options_init();
    EXPECT_EQ (parts.channels, juce::Array<int> ({1}));
    EXPECT_EQ (parts.names, juce::StringArray ("Synth 1"));
    EXPECT_EQ (parts.colour_indexes, juce::Array<int> ({0}));
    EXPECT_TRUE (parts.show_mod_slider && parts.show_bend_slider);
    EXPECT_FALSE (parts.show_aftertouch_slider || parts.pad_aftertouch);

    auto grid = qdk_gui::grid_options_init();
    // A third argument of -1 makes the second column count follow the first, here 6; the later
    // call passes 8 and keeps it.
    grid.grid_options_set_size (6, 4, -1);
    EXPECT_EQ (grid.columns, 6);
    EXPECT_EQ (grid.rows, 4);
    EXPECT_EQ (grid.second_columns, 6);
    EXPECT_EQ (grid.grid_options_set_size (10, 10, 8).second_columns, 8);

    const auto mixer = qdk_gui::mixer_options_init();
    EXPECT_EQ (mixer.level_min, 0);
    EXPECT_EQ (mixer.level_max, 127);
    EXPECT_FALSE (mixer.show_captions);
    EXPECT_EQ (mixer.custom_slider_count, 0);
}

TEST (LabelSetText, NamesTheCaptionWithoutTellingItsListeners)
{
    struct Caption_Listener : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override { ++changes; }
        int changes = 0;
    } listener;
    qdk_gui::LabelMultiCombo control ("Cutoff");
    control.caption.addListener (&listener);
    control.label_set_text ("Drive");
    EXPECT_EQ (control.caption.getText(), "Drive");
    EXPECT_EQ (listener.changes, 0);
    control.caption.removeListener (&listener);
}

TEST (MultiSliderRange, ARangeAcrossZeroCentresTheBarsAtOnce)
{
    struct Step_Listener : qdk_gui::MultiSlider::Listener
    {
        void step_value_changed (qdk_gui::MultiSlider&, int, int) override {}
    } listener;

    qdk_gui::MultiSlider steps;
    // Null and a listener that is already present are both ignored, so three calls leave one
    // entry.
    steps.add_listener (nullptr);
    steps.add_listener (&listener);
    steps.add_listener (&listener);
    EXPECT_EQ (steps.listeners.size(), 1);

    steps.setSize (320, 120); // a bar area 100 px high above the label row
    ASSERT_EQ (steps.panel.bar_height, 100);
    steps.panel.set_values ({0, 64, 127}, false);
    const auto bars = steps.panel.bar_heights;

    // Only a range with values on both sides of zero centres the bars. Ranges that merely touch
    // zero, and the empty range 0 to 0, leave the earlier heights alone.
    for (const auto& [lo, hi] : {std::pair (0, 127), std::pair (-5, 0), std::pair (0, 0)})
    {
        steps.set_range (lo, hi);
        EXPECT_FALSE (steps.panel.bipolar) << lo << " " << hi;
        EXPECT_EQ (steps.panel.bar_heights, bars) << "not recomputed";
    }

    steps.panel.set_values ({-512, 0, 256}, false);
    steps.set_range (-512, 512);
    EXPECT_TRUE (steps.panel.bipolar);
    EXPECT_EQ (steps.panel.value_range, 1024);
    // Heights are measured from the low end of the range: (value + 512) * 100 / 1024 gives 0, 50
    // and 75. The values were set before the range, so set_range must have recomputed them itself.
    EXPECT_EQ (steps.panel.bar_heights, std::vector<int> ({0, 50, 75}));
}

TEST (PresetsUI, TheSendColourIsPaintedOnceAndCallsFromOtherThreadsArePosted)
{
    qdk_gui::Presets_UI patch_bar;
    const auto colour = [&] { return patch_bar.send_button.findColour (juce::TextButton::buttonColourId).getARGB(); };
    const auto before = colour();
    // Taken before the worker starts, since the bar may already have weak references of its own;
    // only a change in the count matters.
    const int weak_references = weak_master_of (patch_bar).getNumActiveWeakReferences();

    std::thread worker ([&] { patch_bar.show_dirty_colour (true); });
    // Joining first means the worker's call has fully returned, so the checks below do not race
    // with it.
    worker.join();
    EXPECT_EQ (colour(), before) << "nothing is painted off the message thread";
    // A component makes its weak-reference master on first use, without a lock: the worker must
    // not take a component pointer, only the message thread may.
    EXPECT_EQ (weak_master_of (patch_bar).getNumActiveWeakReferences(), weak_references)
        << "the worker took a weak reference to the bar";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (colour(), qdk_gui::Presets_UI::dirty_colour) << "the call reaches the message thread";

    patch_bar.show_dirty_colour (false);
    EXPECT_EQ (colour(), qdk_gui::Presets_UI::clean_colour);
    // Blue serves as a marker: if the repeated clean state painted again, it would overwrite the
    // blue.
    patch_bar.send_button.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
    patch_bar.show_dirty_colour (false);
    EXPECT_EQ (colour(), juce::Colours::blue.getARGB()) << "an unchanged state paints nothing";
}
