/*
 * Checks how the performance page shares one window with the perform strip, the XY panel, the
 * V-Macro columns, the morph strip and an optional mixer. Each test builds a page through the
 * fixture, drives it by calling its methods or its buttons directly, and reads back flags, bounds,
 * slider values or the pixels of a rendered picture. The page asks its window for the current
 * view, the side panel content and first refusal of a click through callbacks, which here read
 * plain fixture members. A test therefore sets those members first and then makes the page look
 * again. Nothing is shown on a real desktop window.
 */
#include "gui/perform/PerformFixture.h"

#include "gui/controls/LegibleText.h"
#include "gui/perform/PerformanceMixer.h"
#include "gui/perform/PerformanceView.h"
#include "gui/perform/XYPanel.h"
#include "midi/MIDIProcessor.h"
#include "support/PictureChecks.h"

#include <gtest/gtest.h>

using qdk_gui::PerformanceView;
using vx_test::runMessageLoopFor;
namespace legible = qdk_gui::legible_text;

namespace
{
// Owns the window, the XY panel and the page. The perform strip comes from the base fixture and is
// made once per test, so it keeps its values and assignments when a test builds a second page.
class PerformanceViewTest : public vx_test::PerformFixture
{
protected:
    // The base goes first because make_perform hands its app and its processor to the strip. The
    // strip is added with addChildComponent, which leaves it hidden, so whatever visibility a test
    // sees was set by the page.
    void SetUp() override
    {
        PerformFixture::SetUp();
        window.setSize (1000, 700);
        make_perform();
        window.addChildComponent (*perform);
    }

    // The page goes before the panel and the strip because it was given raw pointers to both; the
    // base then destroys the strip and only after that takes down the engine fixture.
    void TearDown() override
    {
        view.reset();
        xy.reset();
        PerformFixture::TearDown();
    }

    // Replaces the page and its XY panel, so a test may call it repeatedly, but references from an
    // earlier call dangle afterwards. A mixer passed in stays owned by the caller and must outlive
    // the page.
    PerformanceView& make_view (qdk_gui::PerformanceMixer* mixer = nullptr)
    {
        // The old page has to go before the next line destroys the XY panel it points to.
        view.reset();
        xy = std::make_unique<qdk_gui::XYPanel>();
        window.addChildComponent (*xy);
        view = std::make_unique<PerformanceView> (nullptr, xy.get(), perform.get(), mixer, juce::StringArray(),
                                                  juce::StringArray(), true);
        view->app = &app;
        view->window = &window;
        // The callbacks capture the fixture and read its members at each call, so a test can
        // change the window's answers without building the page again.
        view->window_view = [this] { return window_view; };
        view->side_panel_content = [this] { return content; };
        // Claims just the one button stored in the member; while that is null, no real button is
        // claimed and clicks stay with the page.
        view->window_handler = [this] (juce::Button* b) { return b == taken_by_window; };
        view->set_interfaces (nullptr, processor.get());
        view->setBounds (0, 0, 1000, 700);
        return *view;
    }

    // Collects the button texts in the order the selector visits its entries, so comparing the
    // result checks both which buttons are present and their order. Entries that are not buttons
    // are skipped.
    juce::StringArray row_texts (qdk_gui::Selector_Base& selector)
    {
        juce::StringArray texts;
        selector.visit_entries (
            [&texts] (juce::Component* c)
            {
                if (auto* b = dynamic_cast<juce::Button*> (c))
                    texts.add (b->getButtonText());
                // False lets the visit go on to the next entry; the whole row is wanted, not the
                // first match.
                return false;
            });
        return texts;
    }

    // Declared ahead of the panel and the page, so it is destroyed after them.
    juce::Component window;
    std::unique_ptr<qdk_gui::XYPanel> xy;
    std::unique_ptr<PerformanceView> view;
    // What the page is told when it asks which view the window shows; tests set it before calling
    // enable.
    int window_view = 0;
    // What the page is told when it asks what the side panel holds.
    int content = 0;
    juce::Button* taken_by_window = nullptr;
};
} // namespace

// Without a tablet layout and without a mixer the row has neither "XY Patch" nor "Mixer"; two
// later tests cover the rows that have them.
TEST_F (PerformanceViewTest, TheEditionsRowAndWhatItsButtonsAnswer)
{
    auto& v = make_view();
    EXPECT_EQ (v.page_names, juce::StringArray ({"V-Macro"}));
    EXPECT_EQ (v.page, PerformanceView::page_vmacro);
    ASSERT_EQ (v.vmacro_controls.get_control_count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (v.vmacro_controls.labels[i], "V-Macro " + juce::String (i + 1));

    qdk_gui::Selector_Base selector (juce::Colours::black);
    v.create_selector (selector, {}, {}, {}, false);
    EXPECT_EQ (row_texts (selector),
               juce::StringArray ({"All", "Morph", "Range", "Banks", "Select", "XY Global", "Snap", "Auto"}));
    // The row's buttons stand out from the bar's black as the bar's own entries do.
    for (auto* b : {&v.all_button, &v.morph_button, &v.snap_button})
        EXPECT_GT (b->findColour (juce::TextButton::buttonColourId).getBrightness(), 0.15f) << b->getName();

    struct Case
    {
        juce::Button* button;
        // The expected return value of button_clicked, not the button's toggle state.
        bool answer;
    };
    for (const auto& c : {Case{&v.all_button, false}, Case{&v.morph_button, false}, Case{&v.range_button, true},
                          Case{&v.banks_button, true}, Case{&v.select_button, false}, Case{&v.xy_global_button, true},
                          Case{&v.snap_button, true}, Case{&v.auto_button, true}})
        EXPECT_EQ (v.button_clicked (c.button), c.answer) << c.button->getName();

    // A click the window takes never reaches the page's table.
    taken_by_window = &v.morph_button;
    // Set silently, so the direct call below is the only click. With the toggle on, a click that
    // got through to the page would ask for the morph strip, which makes morph_shown a fair
    // witness.
    v.morph_button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (v.button_clicked (&v.morph_button));
    EXPECT_FALSE (v.morph_shown);
}

// An active page goes by its mode, whatever the side panel holds; an inactive one goes by the
// window's view and the side panel content, and never shows the V-Macro columns.
TEST_F (PerformanceViewTest, VisibilityFollowsModeViewAndSidePanel)
{
    struct Case
    {
        bool active;
        int mode, view, content;
        bool perform, xy, vmacro;
    };
    // Contents 3, 2 and 4 stand for the perform strip, the XY panel and both together, in that
    // order of appearance. View 9 shows nothing even with content 4, where views 6 and 8 show
    // both, and content 0 shows nothing.
    const Case cases[] = {
        {true, PerformanceView::mode_all, 1, 0, true, true, true},
        {true, PerformanceView::mode_slider, 1, 0, true, false, true},
        {true, PerformanceView::mode_xy, 1, 0, false, true, false},
        {false, 0, 0, 3, true, false, false},
        {false, 0, 6, 4, true, true, false},
        {false, 0, 7, 2, false, true, false},
        {false, 0, 8, 4, true, true, false},
        {false, 0, 9, 4, false, false, false},
        {false, 0, 0, 0, false, false, false},
    };
    // One page runs through all the rows, so each row also checks that the state left by the row
    // before it is undone.
    auto& v = make_view();
    for (const auto& c : cases)
    {
        // The window's answers and the mode must be in place before set_active and enable, which
        // work out the visibility from them.
        window_view = c.view;
        content = c.content;
        v.xy_mode = c.mode;
        v.set_active (c.active);
        v.enable();
        EXPECT_EQ (v.perform_visible, c.perform) << c.view << "/" << c.content << "/" << c.mode;
        EXPECT_EQ (v.xy_visible, c.xy) << c.view << "/" << c.content << "/" << c.mode;
        EXPECT_EQ (v.vmacro_controls.isVisible(), c.vmacro);
        // The flag alone could be right while the component was left as it was, so the component
        // is asked too.
        EXPECT_EQ (perform->isVisible(), c.perform);
    }
}

// Top to bottom the order is V-Macro columns, perform strip, XY panel, with no overlap. The morph
// strip takes a narrow column at the left and pushes the perform strip to its right.
TEST_F (PerformanceViewTest, LayoutSharesOneRectangleAndTheMorphStrip)
{
    auto& v = make_view();
    v.set_active (true);
    const auto page = v.vmacro_controls.getBounds();
    EXPECT_GT (page.getHeight(), 0);
    EXPECT_LT (page.getBottom(), perform->getY());
    EXPECT_LT (perform->getBottom(), xy->getY());

    v.show_morph (true);
    EXPECT_TRUE (v.morph_controls.isVisible());
    // The strip is a child of the window, as the perform strip is, so the two x positions compared
    // below share one coordinate system.
    EXPECT_EQ (v.morph_controls.getParentComponent(), &window);
    EXPECT_LE (v.morph_controls.getWidth(), 50);
    EXPECT_GT (perform->getX(), v.morph_controls.getRight());

    // Not active: no bounds are set.
    v.set_active (false);
    // Taken after the page is switched off, so that only the resize could change it.
    const auto before = perform->getBounds();
    v.setBounds (0, 0, 500, 300);
    EXPECT_EQ (perform->getBounds(), before);
}

TEST_F (PerformanceViewTest, VMacroTitlesReadAcrossAndColumnsThatDriveNothingSaySo)
{
    auto& v = make_view();
    v.set_active (true);
    auto& macros = v.vmacro_controls;
    ASSERT_TRUE (macros.isVisible());

    // Each title runs across the top of its column (on one line or two): its letters take more
    // width than height, where a title turned down the column's side would be tall and narrow.
    auto picture = vx_test::picture_of (macros);
    for (int i = 0; i < macros.controls.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto* slider = dynamic_cast<qdk_gui::MySlider*> (macros.get_slider (i));
        ASSERT_NE (slider, nullptr);
        ASSERT_NE (slider->name_label, nullptr);
        const auto column = macros.controls[i]->getBounds();
        // Only the top 60 pixels of the column are searched, so that what is drawn further down
        // does not count as part of the title.
        const auto title = vx_test::ink_bounds (picture, column.withHeight (60));
        EXPECT_GT (title.getWidth(), title.getHeight());
    }

    // A macro without a destination and a perform control without a source say that they drive
    // nothing (the note's grey letters); once given one, the note goes.
    const juce::Colour note (qdk_gui::PerformControls::Sizes::hint_colour);
    for (auto* strip : {&macros, perform.get()})
    {
        SCOPED_TRACE (strip->getName());
        picture = vx_test::picture_of (*strip);
        EXPECT_FALSE (strip->is_assigned (0));
        EXPECT_GE (vx_test::count_colour (picture, strip->hint_area (0), note, 4), 20);
    }
    // The two strips are assigned in different ways: a macro through a target parameter in the
    // processor, a perform control through a source slider. Only index 0 is given one, so index 1
    // can show that the note is judged column by column.
    processor->vmacros[0].targets[0].parameter = &param ("/amp/level");
    ASSERT_TRUE (perform->assign_control (0, &sources->level));
    for (auto* strip : {&macros, perform.get()})
    {
        SCOPED_TRACE (strip->getName());
        picture = vx_test::picture_of (*strip);
        EXPECT_TRUE (strip->is_assigned (0));
        // A limit of 5 instead of 0 leaves room for a few other pixels that happen to come close
        // to the note's grey.
        EXPECT_LT (vx_test::count_colour (picture, strip->hint_area (0), note, 4), 5);
        EXPECT_GE (vx_test::count_colour (picture, strip->hint_area (1), note, 4), 20) << "the next one keeps it";
    }
}

// However narrow the columns of the V-Macro page and of the "Perform" strip, the note of a column
// that drives nothing is drawn whole inside the column, clear of its edges, or, where not even
// one word fits at a readable size, not at all.
TEST_F (PerformanceViewTest, TheNotAssignedNoteFitsItsColumnClearOfItsEdges)
{
    using Sizes = qdk_gui::PerformControls::Sizes;
    auto& v = make_view();
    v.set_active (true);
    const juce::Colour note (Sizes::hint_colour);

    for (auto* strip : {&v.vmacro_controls, perform.get()})
        for (int width : {1600, 1300, 1000, 700, 480})
        {
            SCOPED_TRACE (strip->getName() + " " + juce::String (width) + " wide");
            // The strip is sized directly, past the page's own layout, so that both strips get
            // exactly the widths in the list.
            strip->setBounds (0, 0, width, 320);
            const auto picture = vx_test::picture_of (*strip);
            const auto column = strip->controls[1]->getBounds();
            ASSERT_FALSE (strip->is_assigned (1));
            // The lower half keeps the title at the top out of the count, and one pixel is taken
            // off each side so the column's outermost pixels are not counted.
            const auto lower = column.reduced (1, 0).withTrimmedTop (column.getHeight() / 2);

            const auto hint = strip->hint_of (1);
            // Works out independently whether a note is due: the word "assigned" at the smallest
            // readable height must fit between the two margins. The strip's own answer has to
            // agree in both directions, so a note missing from a wide column fails as well.
            const bool room = juce::Font (legible::floor_height()).getStringWidthFloat ("assigned") <=
                              (float) (column.getWidth() - 2 * Sizes::hint_margin);
            ASSERT_EQ (!hint.lines.isEmpty(), room) << column.toString();
            if (!room)
            {
                EXPECT_EQ (vx_test::count_colour (picture, lower, note, 4), 0);
                continue;
            }

            // Joining the lines with spaces must give back the full wording, which shows that
            // wrapping dropped no word.
            EXPECT_EQ (hint.lines.joinIntoString (" "), qdk_gui::PerformControls::unassigned_hint);
            EXPECT_GE (hint.font_height, legible::floor_height());
            EXPECT_TRUE (column.reduced (Sizes::hint_margin, 0).contains (hint.area)) << hint.area.toString();
            for (const auto& line : hint.lines)
                EXPECT_LE (juce::Font (hint.font_height).getStringWidthFloat (line), (float) hint.area.getWidth())
                    << line;

            // No letter of the note is drawn next to the column's edges.
            EXPECT_GT (vx_test::count_colour (picture, lower, note, 4), 0) << "the note is drawn";
            // As the area already starts one pixel inside the column, a band one less than the
            // margin ends exactly where the note may begin. With a margin of 4, the left band
            // covers pixels 1 to 3 and the note starts at 4 or later.
            for (const auto& edge : {lower.withWidth (Sizes::hint_margin - 1),
                                     lower.withTrimmedLeft (lower.getWidth() - (Sizes::hint_margin - 1))})
                EXPECT_EQ (vx_test::count_colour (picture, edge, note, 4), 0) << column.toString();
        }
}

// The closing 0 in the list checks that four columns come back after slider mode, not just that
// they are there at the start.
TEST_F (PerformanceViewTest, TabletSliderModeGivesTwoPadsPerRow)
{
    vx_test::ScopedLayout tablet (true, false);
    auto& v = make_view();
    for (int mode : {0, 1, 2, 0})
    {
        v.set_xy_mode (mode);
        EXPECT_EQ (xy->get_columns(), mode == 1 ? 2 : 4) << mode;
    }
}

// Alone on the page the pads fill its height: no empty band stays under them, on the desktop
// window's sizes and the tablet's, with the morph strip shown or not; back in the side panel
// they stand in one row again.
TEST_F (PerformanceViewTest, PadsAloneOnThePageTakeItsHeight)
{
    struct Case
    {
        int width, height;
        bool tablet, morph;
    };
    for (const auto& c : {Case{1700, 850, false, true}, Case{1700, 850, false, false}, Case{1366, 707, false, true},
                          Case{1920, 1040, false, false}, Case{1024, 768, true, true}})
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.tablet ? " tablet" : "") +
                      (c.morph ? " with the morph strip" : ""));
        // Lives for one pass of the loop, so the tablet flag of one case does not leak into the
        // next.
        vx_test::ScopedLayout layout (c.tablet, false);
        auto& v = make_view();
        window.setSize (c.width, c.height);
        v.setBounds (0, 0, c.width, c.height);
        v.set_active (true);
        v.show_morph (c.morph);
        v.set_xy_mode (PerformanceView::mode_xy);
        ASSERT_TRUE (xy->isVisible());

        // The squares the pads draw, in the panel's coordinates.
        juce::RectangleList<int> squares;
        for (int p = 0; p < qdk_gui::XYPanel::pad_count; ++p)
        {
            auto& frame = xy->get_frame (p);
            auto& pad = frame.get_pad();
            // Adds up three nested offsets, the frame in the panel, the pad in its frame and the
            // square in its pad, so that all squares can be compared in one coordinate system.
            const auto square = juce::Rectangle<int> (pad.get_size(), pad.get_size())
                                    .withPosition (frame.getPosition() + pad.getPosition() + pad.square_offset);
            EXPECT_TRUE (xy->getLocalBounds().contains (square)) << p;
            // Tested before the square is added, otherwise each would intersect itself.
            EXPECT_FALSE (squares.intersects (square)) << p;
            squares.add (square);
        }
        const auto block = squares.getBounds();
        // For a panel 600 pixels high, at most 30 may stay empty below the pads, and the block of
        // squares must be taller than 540.
        EXPECT_LE (xy->getHeight() - block.getBottom(), xy->getHeight() / 20) << "the band under the pads";
        EXPECT_GT (block.getHeight(), xy->getHeight() * 9 / 10);
    }

    // This is the page of the last case, the tablet one, but its layout flags were already cleared
    // when the loop ended.
    view->set_active (false);
    EXPECT_EQ (xy->get_columns(), qdk_gui::XYPanel::pad_count);
}

// Setting its grid up selects the first number, which used to leave the button reading "1": it says
// what it is until a number is chosen, then shows the number.
TEST_F (PerformanceViewTest, TheTabletsXyPatchButtonIsNamedUntilANumberIsChosen)
{
    vx_test::ScopedLayout tablet (true, false);
    auto& v = make_view();
    ASSERT_NE (v.xy_patch_button, nullptr);
    qdk_gui::Selector_Base selector (juce::Colours::black);
    v.create_selector (selector, {}, {}, {}, false);
    EXPECT_EQ (row_texts (selector), juce::StringArray ({"All", "Morph", "Range", "Banks", "Select", "XY Global",
                                                         "XY Patch", "Snap", "Auto"}));

    auto& button = *v.xy_patch_button;
    EXPECT_EQ (button.owner, &v);
    // Opened and closed without a choice, it keeps its name.
    button.selection_clicked (&button.get_grid(), -1, {}, {});
    EXPECT_EQ (button.getButtonText(), "XY Patch");

    // Indices count from zero, so index 4 is the number "5". An index of -1 in the calls around
    // this one means that the grid was closed without a choice.
    button.get_grid().set_selected_index (4, false);
    button.selection_clicked (&button.get_grid(), 4, "5", {});
    EXPECT_EQ (button.getButtonText(), "5");
    button.selection_clicked (&button.get_grid(), -1, {}, {});
    EXPECT_EQ (button.getButtonText(), "5") << "a cancel keeps the number chosen";
}

TEST_F (PerformanceViewTest, SnapAndAutoExcludeEachOtherAndRangeSavesOnLeaving)
{
    auto& v = make_view();
    // Snap is switched on while the control stands at 30, and the control is moved to 90
    // afterwards, so the snapshot and the live value differ when Auto takes over.
    perform->get_slider (0)->setValue (30, juce::dontSendNotification);
    v.snap_button.setToggleState (true, juce::sendNotificationSync);
    v.button_clicked (&v.snap_button);
    perform->get_slider (0)->setValue (90, juce::dontSendNotification);

    v.auto_button.setToggleState (true, juce::sendNotificationSync);
    v.button_clicked (&v.auto_button);
    EXPECT_FALSE (v.snap_button.getToggleState()) << "Auto on switches Snap off, which restores the snapshot";

    v.snap_button.setToggleState (true, juce::sendNotificationSync);
    v.button_clicked (&v.snap_button);
    EXPECT_FALSE (v.auto_button.getToggleState());

    // Empties the list so that the counts below belong to the Range button alone: opening the
    // ranges saves nothing, closing them saves once.
    app.auto_saves.clear();
    v.range_button.setToggleState (true, juce::dontSendNotification);
    v.button_clicked (&v.range_button);
    EXPECT_TRUE (perform->range_shown);
    EXPECT_TRUE (app.auto_saves.isEmpty());
    v.range_button.setToggleState (false, juce::dontSendNotification);
    v.button_clicked (&v.range_button);
    EXPECT_EQ (app.auto_saves.size(), 1);
}

TEST_F (PerformanceViewTest, TheMorphStripBlendsTheBanks)
{
    auto& v = make_view();
    // The strip is the morph panel in its page form: slots 1 to 16, the moves come to the page.
    auto& strip = v.morph_controls;
    EXPECT_EQ (strip.callback_name, "Perform");
    EXPECT_EQ (strip.preset1_combo.getNumItems(), 16);
    EXPECT_EQ (strip.preset1_combo.getSelectedItemIndex(), 0);
    EXPECT_EQ (strip.preset2_combo.getSelectedItemIndex(), 1);
    for (int i = 0; i < 16; ++i)
    {
        perform->set_bank_value (0, i, 0);
        // Bank 0 is all zeros and bank 1 falls from 120, except that control 2 is equal in both.
        // Control 5 differs between the banks (0 and 115), so it is held back by its exclusion and
        // not by equal values.
        perform->set_bank_value (1, i, i == 2 ? 0 : 120 - i);
    }
    perform->set_excluded (5, true);
    perform->get_slider (2)->setValue (33, juce::dontSendNotification);
    perform->get_slider (5)->setValue (44, juce::dontSendNotification);

    // A move that carries another panel's callback name is not the page's to handle.
    EXPECT_FALSE (v.morph_changed ("Other", 127, 0));
    struct Case
    {
        int position;
        int control0;
    };
    // Position 64 of 127 on the way from 0 to 120 is 60.47, which is expected on the slider as 60;
    // the two ends must give the banks' values exactly.
    for (const auto& c : {Case{0, 0}, Case{127, 120}, Case{64, 60}})
    {
        EXPECT_TRUE (v.morph_changed ("Perform", c.position, 0));
        runMessageLoopFor (30);
        EXPECT_EQ (perform->get_slider (0)->getValue(), c.control0) << c.position;
        EXPECT_EQ (perform->get_slider (2)->getValue(), 33.0) << "equal values stay";
        EXPECT_EQ (perform->get_slider (5)->getValue(), 44.0) << "excluded stays";
    }

    // The strip's own slider reaches the page.
    strip.morph_slider.setValue (127, juce::sendNotificationSync);
    runMessageLoopFor (30);
    EXPECT_EQ (perform->get_slider (0)->getValue(), 120.0);
    strip.morph_slider.setValue (0, juce::sendNotificationSync);
    runMessageLoopFor (30);
    EXPECT_EQ (perform->get_slider (0)->getValue(), 0.0);

    // Its Exclude button shows the controls' exclude buttons.
    strip.exclude_button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (perform->exclude_shown);
    strip.exclude_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (perform->exclude_shown);

    // Id 0 means that no item is selected. The value 7 is neither bank's, so any blend at position
    // 127 would show, yet the move still counts as handled.
    strip.preset1_combo.setSelectedId (0, juce::dontSendNotification);
    perform->get_slider (0)->setValue (7, juce::dontSendNotification);
    EXPECT_TRUE (v.morph_changed ("Perform", 127, 0));
    runMessageLoopFor (30);
    EXPECT_EQ (perform->get_slider (0)->getValue(), 7.0) << "no selection: nothing moves";
}

// The mixer is tried without a page first, then with one: its button leads the row, and switching
// it on hides the perform strip and disables the All button until it is switched off again.
TEST_F (PerformanceViewTest, MixerModeAndItsStrip)
{
    qdk_gui::PerformanceMixer::Config config;
    config.show_name_labels = true;
    qdk_gui::PerformanceMixer mixer (nullptr, {"One", "Two"}, config);
    ASSERT_EQ (mixer.strips.size(), 1);
    EXPECT_EQ (mixer.strips[0]->label.getText(), "One");
    EXPECT_EQ (mixer.strips[0]->level.getMaximum(), 127.0);
    EXPECT_EQ (mixer.get_label_height(), 0) << "no page: no crash, no label row";
    mixer.setSize (200, 300);

    auto& v = make_view (&mixer);
    EXPECT_EQ (mixer.page, &v);
    v.set_active (true);
    qdk_gui::Selector_Base selector (juce::Colours::black);
    v.create_selector (selector, {}, {}, {}, false);
    EXPECT_EQ (row_texts (selector)[0], "Mixer");

    v.mixer_button.setToggleState (true, juce::dontSendNotification);
    v.button_clicked (&v.mixer_button);
    EXPECT_TRUE (v.mixer_visible);
    EXPECT_FALSE (v.all_button.isEnabled());
    EXPECT_FALSE (perform->isVisible());
    v.mixer_button.setToggleState (false, juce::dontSendNotification);
    v.button_clicked (&v.mixer_button);
    EXPECT_FALSE (v.mixer_visible);
    EXPECT_TRUE (v.all_button.isEnabled());
    // The page must go here, while the local mixer is still alive, since TearDown runs only after
    // the mixer has been destroyed. It also shows that a page clears the mixer's pointer to it as
    // it goes.
    view.reset();
    EXPECT_EQ (mixer.page, nullptr);
}
