#include "editions/zorva/MainWindowFixture.h"

#include "gui/perform/PerformanceView.h"
#include "midi/MIDIPort.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <thread>

using qdk_gui::MainGUI_Base;

namespace
{
using PerformPageRoad = vx_test::Edition_Window_Test;

/** How many times the bytes of one message occur, back to back, in what the instrument received. */
int occurrences (const std::vector<juce::uint8>& all, const std::vector<juce::uint8>& message)
{
    int n = 0;
    for (size_t i = 0; i + message.size() <= all.size(); ++i)
        if (std::equal (message.begin(), message.end(), all.begin() + (long) i))
        {
            ++n;
            i += message.size() - 1;
        }
    return n;
}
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
    EXPECT_GT (window->perform_controls->getHeight(), 0);
    EXPECT_EQ (window->edition_selector->listener, window->performance_page.get());

    window->set_view (MainGUI_Base::view_synth);
    window->rebuild_selector();
    EXPECT_FALSE (window->performance_page->active);
    EXPECT_FALSE (window->performance_page->vmacro_controls.isVisible());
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
        value = value + 3 == cutoff.get_value() ? value + 4 : value + 3;
        settle();
        clear_received();
        slider->setValue (value, juce::sendNotificationSync);
        settle();
        vx_test::runMessageLoopFor (100); // any echo through a shared value would come by now
        settle();
        EXPECT_EQ (occurrences (received_bytes(), nrpn_bytes (cutoff, value)), 1) << "move " << move;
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
    auto& target = param ("/filter1/cutoff");
    auto& macro = z->processor->vmacros[0];
    macro.targets[0].parameter = &target;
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
    EXPECT_EQ (occurrences (received_bytes(), nrpn_bytes (target, 100)), 1);
}

TEST_F (PerformPageRoad, AControllerLearnedForControlTwoDrivesItsSource)
{
    auto& cutoff = param ("/filter1/cutoff");
    window->map_to_custom (&cutoff, 1, false);
    auto& perform = *window->perform_controls;
    perform.perform_menu_result (1, qdk_gui::PerformControls::menu_learn);

    auto* surface = z->processor->get_port (qdk_midi::MIDIProcessor::control_surface_port);
    constexpr int controller = 20;
    std::thread input ([surface] { surface->offer_to_learn (controller); });
    input.join();
    vx_test::runMessageLoopFor (50);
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
