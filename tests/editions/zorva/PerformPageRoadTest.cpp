/*
 * Drives the performance view of a built editor window and checks its layout as well as the MIDI
 * that leaves it. The sending tests share a pattern: tie a parameter to a control, macro or pad,
 * call settle() and clear_received() to drop earlier traffic, move something, let the work finish,
 * then compare what was received and the parameter's value. The tests with pads rest on one set of
 * controls and pads that changes its parent between the side panel and the window. They must call
 * open() first, while the others use the window their base fixture provides.
 */
#include "editions/zorva/MainWindowFixture.h"

#include "gui/controls/LabeledControl.h"
#include "gui/perform/PerformanceView.h"
#include "gui/perform/XYPanel.h"
#include "midi/MIDIPort.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using qdk_gui::MainGUI_Base;

namespace
{
using PerformPageRoad = vx_test::Edition_Window_Test;

/** How many times the bytes of one message occur, back to back, in what the instrument received. */
int occurrences (const std::vector<juce::uint8>& all, const std::vector<juce::uint8>& message)
{
    int n = 0;
    // Adding on the left keeps the unsigned sizes from wrapping when fewer bytes came than the
    // message has; the loop then ends at once with 0.
    for (size_t i = 0; i + message.size() <= all.size(); ++i)
        if (std::equal (message.begin(), message.end(), all.begin() + (long) i))
        {
            ++n;
            // Moves to the last byte of the match, so that ++i lands just behind it and matches
            // never overlap: a 12-byte message found at 0 sets i to 11, and the search goes on at
            // 12.
            i += message.size() - 1;
        }
    return n;
}

/** The window with its XY pads, the side panel showing its "XY / Performance" tab. */
class PerformPageWithPads : public vx_test::Edition_Window_Test
{
protected:
    void SetUp() override
    {
        Edition_Window_Test::SetUp();
        // open() makes its window after this, so the flag already holds when that window is built.
        z->app.settings.set_flag ("has_xy", true);
    }

    // Makes a new window at the given size with the side panel open. References into an earlier
    // window must be fetched again afterwards.
    void open (int width, int height)
    {
        make_window();
        window->setSize (width, height);
        auto& side = *window->side_panel;
        window->show_sub_panel (true);
        side.xy_button.setToggleState (true, juce::dontSendNotification);
        // The toggle was set without a notification, so the handler is called by hand: the tab
        // switch is then complete before the window is laid out below.
        side.buttonClicked (&side.xy_button);
        window->resized();
    }

    // Both accessors dereference what the current window holds, so open() must have run in the
    // test.
    qdk_gui::XYPanel& pads() { return *window->get_xy_panel(); }
    qdk_gui::PerformanceView& page() { return *window->performance_page; }

    /** A shown component inside the area, and each of its shown children inside it. */
    static void expect_inside (juce::Component& c, juce::Rectangle<int> area, const juce::String& where,
                               bool children = true)
    {
        // Hidden or empty components pass unchecked. A test that needs one to show has to assert
        // that itself, as the page-fits test does for the morph controls.
        if (!c.isVisible() || c.getWidth() <= 0 || c.getHeight() <= 0)
            return;
        // getBounds() is in the parent's coordinates, so area must be too. For the children that
        // is c's own local area, and the false passed along with them stops the descent after one
        // level.
        EXPECT_TRUE (area.contains (c.getBounds()))
            << where << " " << c.getName() << " " << c.getBounds().toString() << " outside " << area.toString();
        if (children)
            for (auto* child : c.getChildren())
                expect_inside (*child, c.getLocalBounds(), where + " / " + c.getName(), false);
    }
};
} // namespace

TEST_F (PerformPageRoad, ViewOneIsThePerformancePage)
{
    ASSERT_NE (window->performance_page, nullptr);
    ASSERT_NE (window->perform_controls, nullptr);
    EXPECT_EQ (window->performance_view, nullptr) << "the page replaced the placeholder";
    EXPECT_EQ (window->perform_controls->get_control_count(), 16);
    EXPECT_EQ (window->performance_page->page_names, juce::StringArray ({"V-Macro"}));
    EXPECT_EQ (window->performance_page->mixer, nullptr);

    window->set_view (MainGUI_Base::view_performance);
    window->rebuild_selector();
    EXPECT_TRUE (window->performance_page->active);
    EXPECT_TRUE (window->perform_controls->isVisible());
    EXPECT_TRUE (window->performance_page->vmacro_controls.isVisible());
    // Visibility alone would also hold for controls that were never given a size.
    EXPECT_GT (window->perform_controls->getHeight(), 0);
    EXPECT_EQ (window->edition_selector->listener, window->performance_page.get());

    window->set_view (MainGUI_Base::view_synth);
    window->rebuild_selector();
    EXPECT_FALSE (window->performance_page->active);
    EXPECT_FALSE (window->performance_page->vmacro_controls.isVisible());
    // The selector has one listener, so leaving the page must hand it back to the window;
    // otherwise its choices would still go to the hidden page.
    EXPECT_EQ (window->edition_selector->listener, window.get());
}

TEST_F (PerformPageRoad, APerformControlMappedToTheCutoffSendsItsNrpnOncePerMove)
{
    auto& cutoff = param ("/filter1/cutoff");
    ASSERT_NE (cutoff.control, nullptr);
    window->map_to_custom (&cutoff, 2, true);
    auto& perform = *window->perform_controls;
    ASSERT_EQ (perform.get_source (2), cutoff.control);

    auto* slider = perform.get_slider (2);
    int value = (int) slider->getMinimum();
    for (int move = 0; move < 5; ++move)
    {
        // Steps by 3, or by 4 when 3 would hit the value the cutoff already has, so that each move
        // is a real change. With a minimum of 0 and the cutoff at 3, the first move goes to 4.
        // After that the cutoff follows the slider and the step stays 3.
        value = value + 3 == cutoff.get_value() ? value + 4 : value + 3;
        settle();
        clear_received();
        slider->setValue (value, juce::sendNotificationSync);
        settle();
        vx_test::runMessageLoopFor (100); // any echo through a shared value would come by now
        settle();
        EXPECT_EQ (occurrences (received_bytes(), nrpn_bytes (cutoff, value)), 1) << "move " << move;
        // The count above finds the expected message; comparing the total length as well rules out
        // any other message beside it.
        EXPECT_EQ (received_bytes().size(), nrpn_bytes (cutoff, value).size()) << "nothing else went out";
        EXPECT_EQ (cutoff.get_value(), value);
    }
}

TEST_F (PerformPageRoad, AVMacroPageSliderSendsItsMacrosTarget)
{
    // The program's settings carry the virtual macros; the set and the window are built with them.
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray{"has_vmacro"}));
    close_window();
    use_instance (true);
    make_window();
    // Looked up only after use_instance(), so that the reference belongs to the instance this
    // window shows.
    auto& target = param ("/filter1/cutoff");
    auto& macro = z->processor->vmacros[0];
    macro.targets[0].parameter = &target;
    // A range of 0 to 127 at depth 127 passes the macro's position through unchanged, so position
    // 100 must reach the cutoff as 100.
    macro.targets[0].start = 0;
    macro.targets[0].end = 127;
    macro.targets[0].depth = 127;

    auto& page = window->performance_page->vmacro_controls;
    auto* slider = page.get_slider (0);
    ASSERT_NE (slider, nullptr);
    settle();
    clear_received();
    slider->setValue (100, juce::sendNotificationSync);
    settle();
    vx_test::runMessageLoopFor (100);
    settle();
    EXPECT_EQ (param ("/vm1/pos").get_value(), 100);
    EXPECT_EQ (target.get_value(), 100);
    // Unlike in the cutoff test, the total length is not compared, so other messages may go out
    // beside the target's.
    EXPECT_EQ (occurrences (received_bytes(), nrpn_bytes (target, 100)), 1);
}

TEST_F (PerformPageRoad, AControllerLearnedForControlTwoDrivesItsSource)
{
    auto& cutoff = param ("/filter1/cutoff");
    // Control indexes count from 0 while the parameter paths count from 1: index 1 here is
    // "/custom/2" below.
    window->map_to_custom (&cutoff, 1, false);
    auto& perform = *window->perform_controls;
    perform.perform_menu_result (1, qdk_gui::PerformControls::menu_learn);

    auto* surface = z->processor->get_port (qdk_midi::MIDIProcessor::control_surface_port);
    constexpr int controller = 20;
    // Offered from a second thread, as a controller arrives on the MIDI input thread. The join
    // ends the call itself; the message loop then gets time for work handed over to it before the
    // binding is checked.
    std::thread input ([surface] { surface->offer_to_learn (controller); });
    input.join();
    vx_test::runMessageLoopFor (50);
    // The controller is bound to the control's own parameter, not to its source, so the 77 sent
    // below has to travel from "/custom/2" on to the cutoff.
    ASSERT_EQ (surface->get_param_at (controller), &param ("/custom/2"));

    // The learned controller sets "/custom/2" (as the engine does for an incoming message, from
    // the MIDI input thread); its forwarding sends the source's NRPN.
    settle();
    clear_received();
    std::thread incoming ([this] { param ("/custom/2").set_val (77, true); });
    incoming.join();
    vx_test::runMessageLoopFor (100);
    settle();
    EXPECT_EQ (cutoff.get_value(), 77);
    EXPECT_EQ (occurrences (received_bytes(), nrpn_bytes (cutoff, 77)), 1);
}

TEST_F (PerformPageRoad, WindowStateRestoresSourcesRangesAndSlots)
{
    auto& perform = *window->perform_controls;
    perform.set_range_percent (4, 10, 90);
    window->map_to_custom (&param ("/filter1/cutoff"), 4, false);
    perform.set_bank_value (3, 4, 42);

    juce::PropertySet properties;
    window->save_gui_state (properties);
    ASSERT_TRUE (properties.containsKey ("perform_controls"));
    EXPECT_TRUE (properties.getValue ("perform_controls").startsWith ("<?xml"));

    make_window();
    // Taken from the new window, since perform belongs to the one before. The empty source checked
    // next shows that whatever is found after the restore came from the properties and did not
    // simply outlive the old window.
    auto& back = *window->perform_controls;
    EXPECT_EQ (back.get_source (4), nullptr);
    window->restore_gui_state (properties);
    EXPECT_EQ (back.get_source (4), param ("/filter1/cutoff").control);
    EXPECT_EQ (back.get_min_percent (4), 10);
    EXPECT_EQ (back.get_max_percent (4), 90);
    EXPECT_EQ (back.get_bank_value (3, 4), 42);

    // Damaged text leaves the controls as they are.
    properties.setValue ("perform_controls", "<perform_controls><Perform");
    window->restore_gui_state (properties);
    EXPECT_EQ (back.get_source (4), param ("/filter1/cutoff").control);
}

TEST_F (PerformPageWithPads, ThePadsAndTheControlsMoveToThePageAndBack)
{
    open (1700, 850);
    auto* side = window->side_panel.get();
    auto& perform = *window->perform_controls;
    ASSERT_EQ (page().xy_panel, &pads()) << "the page lays out the window's own pads";
    EXPECT_EQ (pads().getParentComponent(), side);
    EXPECT_EQ (perform.getParentComponent(), side);
    EXPECT_TRUE (perform.side_panel_mode);

    window->set_view (MainGUI_Base::view_performance);
    EXPECT_EQ (pads().getParentComponent(), window.get());
    EXPECT_EQ (perform.getParentComponent(), window.get());
    EXPECT_EQ (page().morph_controls.getParentComponent(), window.get());
    EXPECT_TRUE (pads().isVisible());
    EXPECT_FALSE (perform.side_panel_mode);
    EXPECT_TRUE (page().getBounds().contains (pads().getBounds()));

    // A layout of the side panel while the page shows takes nothing back.
    side->resized();
    side->enable();
    EXPECT_EQ (pads().getParentComponent(), window.get());
    EXPECT_EQ (perform.getParentComponent(), window.get());

    window->set_view (MainGUI_Base::view_synth);
    EXPECT_EQ (pads().getParentComponent(), side);
    EXPECT_EQ (perform.getParentComponent(), side);
    EXPECT_TRUE (perform.side_panel_mode) << "the side panel arranges the controls again";
    EXPECT_TRUE (pads().isVisible());
    // Back in the side panel the pads' bounds are in its coordinates, hence the check against its
    // local bounds instead of the page's.
    EXPECT_TRUE (side->getLocalBounds().contains (pads().getBounds()));
    EXPECT_FALSE (page().morph_controls.isVisible());
}

// The side panel arranges the controls each time it lays itself out: a control with a source goes
// on naming its source there, in its colour, also after a stay on the page.
TEST_F (PerformPageWithPads, AControlWithASourceKeepsItsSourcesCaptionInTheSidePanel)
{
    open (1700, 850);
    auto& cutoff = param ("/filter1/cutoff");
    window->map_to_custom (&cutoff, 2, false);
    auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (window->perform_controls->get_control (2));
    ASSERT_NE (labelled, nullptr);

    const auto expect_source_caption = [&] (const char* when)
    {
        EXPECT_TRUE (labelled->caption.isVisible()) << when;
        EXPECT_EQ (labelled->caption.getText(), cutoff.names.display_name) << when;
        EXPECT_EQ (labelled->caption.findColour (juce::Label::textColourId),
                   qdk_gui::PerformControls::source_colour (cutoff))
            << when;
    };
    window->side_panel->resized();
    expect_source_caption ("side panel laid out");
    window->set_view (MainGUI_Base::view_performance);
    // No resized() is called after this round trip: the switch itself has to bring back the
    // caption's text and colour.
    window->set_view (MainGUI_Base::view_synth);
    expect_source_caption ("back from the page");
}

TEST_F (PerformPageWithPads, ThePageFitsTheWindowInEveryMode)
{
    struct Size
    {
        bool tablet;
        int w, h;
    };
    for (const auto& size : {Size{false, 1700, 850}, Size{true, 1024, 768}})
    {
        // Set before open(), so that the new window is made under the layout being tested.
        qdk_app::layout_tablet = size.tablet;
        open (size.w, size.h);
        window->set_view (MainGUI_Base::view_performance);
        page().show_morph (true);
        for (int mode : {qdk_gui::PerformanceView::mode_all, qdk_gui::PerformanceView::mode_slider,
                         qdk_gui::PerformanceView::mode_xy})
        {
            page().set_xy_mode (mode);
            // The page may reach beyond the window; only the part inside it counts as room for the
            // controls.
            const auto area = page().getBounds().getIntersection (window->getLocalBounds());
            const juce::String where = juce::String (size.w) + " mode " + juce::String (mode);
            // Reports a collapsed page before the single components are checked: the 1700 pixel
            // window needs more than 850, the 1024 pixel one more than 512.
            ASSERT_GT (area.getWidth(), size.w / 2) << where;
            for (juce::Component* c :
                 {(juce::Component*) window->perform_controls.get(), (juce::Component*) &pads(),
                  (juce::Component*) &page().vmacro_controls, (juce::Component*) &page().morph_controls})
                expect_inside (*c, area, where);
        }
        // Stands after the mode loop, so it sees the strip as mode_xy, the last mode, leaves it.
        EXPECT_TRUE (page().morph_controls.isVisible());
        EXPECT_GE (page().morph_controls.getWidth(), 40) << "the strip is wide enough for its selectors";
    }
}

// The real road: a drag on pad 1 of the page reaches the instrument as its two parameters' NRPNs.
TEST_F (PerformPageWithPads, APadDragOnThePageSendsItsTwoParametersNrpns)
{
    open (1700, 850);
    std::vector<qdk_midi::Parameter*> chosen;
    // Takes the first two parameters offered by the pads that have an NRPN address without an
    // index and a span of at least 20, so that each fifth of the drag is a change of 4 or more.
    for (const auto& name : pads().get_names())
        if (auto* p = z->set->find_param (name, true);
            p != nullptr && p->midi.nrpn_msb >= 0 && p->midi.nrpn_index == -1 && p->midi.max - p->midi.min >= 20)
            if (chosen.push_back (p); chosen.size() == 2)
                break;
    ASSERT_EQ (chosen.size(), 2u);
    window->map_to_xy (chosen[0], false, 0, qdk_gui::XYPad::axis_x, true);
    window->map_to_xy (chosen[1], false, 0, qdk_gui::XYPad::axis_y, true);

    window->set_view (MainGUI_Base::view_performance);
    auto& pad = pads().get_frame (0).get_pad();
    ASSERT_TRUE (pad.isShowing() || pad.getParentComponent() != nullptr);
    const int m = pad.get_max_position();
    ASSERT_GT (m, 20);
    // Takes a point inside the pad's square and shifts it by square_offset into the component's
    // own coordinates, which mouse events carry. As y grows downwards, (0, m) is the bottom left
    // corner and (m, 0) the top right.
    const auto at = [&pad] (int x, int y)
    {
        const auto pos = (juce::Point<int> (x, y) + pad.square_offset).toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &pad, &pad, juce::Time(), pos, juce::Time(), 1, false);
    };

    settle();
    clear_received();
    pad.mouseDown (at (0, m));
    // With m = 100 the pointer goes through (20, 80) and (40, 60) to (100, 0). Multiplying before
    // dividing makes the last step exactly m; a rounded fifth could stop short of the corner,
    // where both parameters are expected at their maximum.
    for (int step = 1; step <= 5; ++step)
        pad.mouseDrag (at (m * step / 5, m - m * step / 5));
    pad.mouseUp (at (m, 0));
    settle();

    // An NRPN number joins two 7-bit halves: 1/5 gives 1 * 128 + 5 = 133. Sets are compared
    // because a drag may send a parameter many times, yet a missing or a third parameter still
    // fails.
    const std::set<int> expected{chosen[0]->midi.nrpn_msb * 128 + chosen[0]->midi.nrpn_lsb,
                                 chosen[1]->midi.nrpn_msb * 128 + chosen[1]->midi.nrpn_lsb};
    std::set<int> heard;
    for (const auto& n : z->synth.get_nrpns())
        heard.insert (n.parameter);
    EXPECT_EQ (heard, expected);
    EXPECT_EQ (chosen[0]->get_value(), chosen[0]->midi.max);
    EXPECT_EQ (chosen[1]->get_value(), chosen[1]->midi.max);
}
