#include "app/ProcessFlags.h"
#include "editions/zorva/MainWindowFixture.h"
#include "gui/panels/Mods.h"
#include "midi/MIDIPort.h"

#include <gtest/gtest.h>

// The edition's main window built headless on the real data model, connected to the emulated
// instrument: what the window shows after a fetch, what reaches the instrument from it, and the
// window's commands, views, layout and sizes.

namespace
{
using qdk_gui::MainGUI_Base;
using Window = qdk_vx::Zorva::MainGUI;

class MainWindow : public vx_test::Edition_Window_Test
{
protected:
    void SetUp() override
    {
        message_sink = [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) {
            messages.push_back ({icon, title, text});
        };
        Edition_Window_Test::SetUp();
    }

    /** The window's components that show for a view, by name, as the view table lists them. */
    std::map<juce::String, bool> visible_pages()
    {
        return {{"synth", window->synth_page.isVisible()},    {"status", window->status_bar->isVisible()},
                {"tuning", window->tuning_page->isVisible()}, {"monitor", window->midi_monitor.isVisible()},
                {"keyboard", window->keyboard->isVisible()},  {"side", window->side_panel->isVisible()},
                {"organiser", window->organiser->isVisible()}};
    }

    struct Message
    {
        juce::MessageBoxIconType icon;
        juce::String title, text;
    };

    std::vector<Message> messages;
};

//==============================================================================
// The road a person takes: the instrument's patch arrives and shows on the synth page without any
// help from the test, and a knob turned in the window reaches the instrument as its own NRPN.
TEST_F (MainWindow, AFetchedPatchShowsOnTheSynthPageAndAKnobSendsItsNrpn)
{
    auto& env = *window->synth_page.envs[0];
    std::vector<std::pair<qdk_midi::Parameter*, juce::Slider*>> bound;
    for (auto* p : env.parameters)
        if (auto* slider = bound_slider (env, *p))
            bound.push_back ({p, slider});
    ASSERT_GT (bound.size(), 3u);

    std::vector<double> before;
    for (auto& [p, slider] : bound)
        before.push_back (slider->getValue());

    settle();
    clear_received();
    ASSERT_TRUE (z->fetch_random_patch());
    vx_test::runMessageLoopFor (100);
    settle();

    int changed = 0;
    for (size_t i = 0; i < bound.size(); ++i)
    {
        EXPECT_EQ ((int) bound[i].second->getValue(), bound[i].first->get_value()) << bound[i].first->path;
        changed += bound[i].second->getValue() != before[i] ? 1 : 0;
    }
    EXPECT_GT (changed, 0) << "the window refreshed the controls after the fetch";
    EXPECT_EQ (window->synth_page.patch_name_editor.getText(), "Road Test");

    auto& attack = param ("/env1/attack");
    auto* slider = bound_slider (env, attack);
    ASSERT_NE (slider, nullptr);
    const int moved = other_value (attack);
    EXPECT_EQ (turn (*slider, moved), nrpn_bytes (attack, moved));
}

// The sections hear their controls' value objects one second (20 ticks) after the start-up
// command; a fetch refreshing them afterwards sends nothing back to the instrument.
TEST_F (MainWindow, ValueListenersAttachTwentyTicksAfterStartUpAndNeverEchoAFetch)
{
    auto& attack = param ("/env1/attack");
    auto* slider = bound_slider (*window->synth_page.envs[0], attack);
    ASSERT_NE (slider, nullptr);

    // The ticks are counted here.
    window->stopTimer();
    window->handleCommandMessage (MainGUI_Base::command_startup);
    EXPECT_EQ (window->listener_countdown, MainGUI_Base::listener_delay_ticks);
    settle();

    // A value set on a mirror of the control reaches the instrument only through the section's
    // value listener: the mirror is never bound itself.
    juce::Slider mirror;
    mirror.setRange (slider->getRange(), slider->getInterval());
    mirror.getValueObject().referTo (slider->getValueObject());
    const auto quiet_move = [&]
    {
        int value = attack.midi.min;
        while (value == attack.get_value() || value == (int) slider->getValue())
            ++value;
        clear_received();
        mirror.setValue (value, juce::dontSendNotification);
        settle();
        return std::make_pair (value, received_bytes());
    };

    for (int tick = 1; tick < MainGUI_Base::listener_delay_ticks; ++tick)
        window->timerCallback();
    EXPECT_TRUE (quiet_move().second.empty()) << "not attached before the twentieth tick";

    window->timerCallback();
    EXPECT_EQ (window->listener_countdown, 0);
    const auto [value, bytes] = quiet_move();
    EXPECT_EQ (bytes, nrpn_bytes (attack, value));
    EXPECT_EQ (attack.get_value(), value);

    // A user's move goes out once, not again through the value listener.
    const int moved = other_value (attack);
    EXPECT_EQ (turn (*slider, moved), nrpn_bytes (attack, moved));

    clear_received();
    ASSERT_TRUE (z->fetch_random_patch (11));
    settle();
    juce::String hex;
    for (auto x : received_bytes())
        hex << juce::String::toHexString (x) << " ";
    EXPECT_TRUE (received_bytes().empty()) << "the refresh after a fetch is not sent back: " << hex;
}

TEST_F (MainWindow, TheTimerWaitsWhileAnotherProgramHasTheFocus)
{
    window->listener_countdown = 2;
    window->is_foreground = [] { return false; };
    window->timerCallback();
    window->timerCallback();
    EXPECT_EQ (window->listener_countdown, 2);

    window->is_foreground = [] { return true; };
    window->timerCallback();
    EXPECT_EQ (window->listener_countdown, 1);
}

//==============================================================================
// The notice is shown once per settings file, after the first command message, with the slot of
// the instrument's operating system.
TEST_F (MainWindow, EditBufferNoticeShowsOnceWithTheSlotOfTheOperatingSystem)
{
    const juce::String expected_os2 =
        "The Zorvasynth does not contain an edit buffer and thus all changes involving sending complete patches to "
        "the synth require a synth slot to occupy.\n\nThis is defaulted to 1023 (i.e.the last slot on the synth) but "
        "can be changed via a setting in the properties file.\n\nPlease refer to section 7 of the manual.";
    EXPECT_EQ (Window::edit_buffer_notice (true), expected_os2);
    EXPECT_EQ (Window::edit_buffer_notice (false), expected_os2.replace ("1023", "639"));

    for (const bool os2 : {true, false})
    {
        SCOPED_TRACE (os2 ? "os 2.0" : "os 1");
        close_window();
        use_instance (os2);
        messages.clear();
        make_window();

        // Off screen (a plug-in instance with no editor open) the notice waits for the window.
        bool on_screen = false;
        window->is_on_screen = [&on_screen] { return on_screen; };
        window->handleCommandMessage (MainGUI_Base::command_monitor_refresh);
        EXPECT_TRUE (messages.empty());
        on_screen = true;
        window->handleCommandMessage (MainGUI_Base::command_monitor_refresh);
        window->handleCommandMessage (MainGUI_Base::command_monitor_refresh);
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0].icon, juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (messages[0].title, juce::String ("Edit Buffer"));
        EXPECT_EQ (messages[0].text, Window::edit_buffer_notice (os2));
        EXPECT_EQ (z->app.settings.get_setting (Window::notice_shown_key).toString().getIntValue(), 1);

        make_window();
        window->handleCommandMessage (MainGUI_Base::command_monitor_refresh);
        EXPECT_EQ (messages.size(), 1u) << "a second window on the same settings stays quiet";
    }
}

//==============================================================================
// Which pages show in each view. The synth page shows in its own view and in its full-page
// modulation (6) and macro (7) views, whichever of the base and the edition ran last.
TEST_F (MainWindow, ViewVisibilityTable)
{
    struct Row
    {
        int view;
        bool synth, status, tuning, monitor, keyboard, side, organiser;
    };
    const Row rows[] = {
        {0, true, true, false, false, false, true, false},    {1, false, false, false, false, false, false, false},
        {3, false, false, false, false, false, false, false}, {4, false, false, false, false, true, false, false},
        {6, true, true, false, false, false, true, false},    {7, true, true, false, false, false, true, false},
        {8, false, true, false, false, false, true, false},   {13, false, false, true, false, false, false, false},
        {16, false, true, false, true, false, false, false},  {18, false, true, false, false, false, false, true},
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE ("view " + juce::String (r.view));
        window->set_view (r.view);
        const auto shown = visible_pages();
        EXPECT_EQ (shown.at ("synth"), r.synth);
        EXPECT_EQ (shown.at ("status"), r.status);
        EXPECT_EQ (shown.at ("tuning"), r.tuning);
        EXPECT_EQ (shown.at ("monitor"), r.monitor);
        EXPECT_EQ (shown.at ("keyboard"), r.keyboard);
        EXPECT_EQ (shown.at ("side"), r.side);
        EXPECT_EQ (shown.at ("organiser"), r.organiser);
    }

    window->set_view (7);
    EXPECT_TRUE (window->synth_page.macro_full);
    window->set_view (6);
    EXPECT_TRUE (window->synth_page.mod_full);
    EXPECT_FALSE (window->synth_page.macro_full);
}

TEST_F (MainWindow, BackReturnsToThePreviousViewAndStaysThere)
{
    window->set_view (13);
    window->set_view (16);
    window->set_view (MainGUI_Base::view_back);
    EXPECT_EQ (window->get_view(), 13);
    EXPECT_EQ (window->get_previous_view(), 13);
    window->set_view (MainGUI_Base::view_back);
    EXPECT_EQ (window->get_view(), 13);
}

// A box left modal on a page that a switch hides takes every click until Escape with nothing on
// screen; the window closes it once the switch's click is handled. A box that can still be seen stays.
TEST_F (MainWindow, ABoxOnAPageThatASwitchHidesIsClosedAndOneStillSeenStays)
{
    window->setBounds (0, 0, window->get_window_default_width(), window->get_window_default_height());
    window->set_view (MainGUI_Base::view_tuning);
    vx_test::runMessageLoopFor (50);

    juce::Component on_hidden_page, on_shown_page, outside;
    on_hidden_page.setBounds (10, 10, 100, 40);
    window->tuning_page->addAndMakeVisible (on_hidden_page);
    outside.setBounds (window->getWidth() + 50, 10, 100, 40);
    window->addAndMakeVisible (outside);
    on_hidden_page.enterModalState (false);
    outside.enterModalState (false);

    window->set_view (MainGUI_Base::view_back);
    ASSERT_FALSE (window->tuning_page->isVisible());
    on_shown_page.setBounds (10, 10, 100, 40);
    window->synth_page.addAndMakeVisible (on_shown_page);
    on_shown_page.enterModalState (false);
    vx_test::runMessageLoopFor (100);

    EXPECT_FALSE (on_hidden_page.isCurrentlyModal (false));
    EXPECT_FALSE (outside.isCurrentlyModal (false));
    EXPECT_TRUE (on_shown_page.isCurrentlyModal (false));
    on_shown_page.exitModalState (0);
}

//==============================================================================
// The desktop window at its default size: the status bar on top, the button bar, the synth page
// below them and the side panel under the content.
TEST_F (MainWindow, DesktopLayoutAndSizes)
{
    EXPECT_EQ (window->get_window_default_width(), 1700);
    EXPECT_EQ (window->get_window_default_height(), 850);
    EXPECT_EQ (window->get_size_limits(), juce::Point<int> (1700, 880));
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 1700, 880));

    EXPECT_EQ (window->status_bar->getBounds(), juce::Rectangle<int> (0, 0, 1700, 20));
    EXPECT_EQ (window->get_page_area(), juce::Rectangle<int> (0, 42, 1700, 808));
    EXPECT_EQ (window->synth_page.getBounds(), juce::Rectangle<int> (0, 42, 1700, 807));
    EXPECT_EQ (window->side_panel->getBounds(), juce::Rectangle<int> (0, 855, 1700, 200));

    // The help starts below the page bar; its checkbox sits under the last tip, in line with the
    // tips: neither a tip nor the checkbox covers a bar.
    EXPECT_EQ (window->get_help_origin(), juce::Point<int> (80, 42));
    const auto checkbox = window->help_checkbox.getBounds();
    EXPECT_EQ (checkbox, juce::Rectangle<int> (80, 42 + window->help_tip_rows * 22 + 10, 200, 25));
    EXPECT_GT (window->help_tip_rows, 10);
    for (const auto& item : window->help_items)
    {
        const juce::Rectangle<int> tip (item.x + 80, item.y + 42, 1600, 20);
        EXPECT_FALSE (checkbox.intersects (tip)) << item.text;
        EXPECT_FALSE (tip.intersects (window->edition_selector->getBounds())) << item.text;
    }
    EXPECT_FALSE (checkbox.intersects (window->status_bar->getBounds()));

    window->show_sub_panel (true);
    EXPECT_EQ (window->get_size_limits(), juce::Point<int> (1700, 1060));
    window->show_sub_panel (false);

    // The organiser is 170 pixels taller and the side panel has no height.
    window->set_view (MainGUI_Base::view_organiser);
    EXPECT_EQ (window->get_default_height(), 1020);
    EXPECT_EQ (window->get_side_panel_height(), 0);
}

// On the desktop the status bar holds the patch bar as a strip, left of its notices: the patch
// names and the bar's buttons are on screen with the synth page.
TEST_F (MainWindow, TheStatusBarHoldsThePatchBarOnTheDesktop)
{
    auto& bar = *window->presets_ui;
    ASSERT_EQ (bar.getParentComponent(), window->status_bar);
    EXPECT_TRUE (bar.in_strip);
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getHeight(), window->status_bar->getHeight());
    EXPECT_GT (bar.getWidth(), 1000);

    const auto names = bar.name_combo.getBounds();
    EXPECT_FALSE (names.isEmpty());
    EXPECT_TRUE (bar.getLocalBounds().contains (names));
    EXPECT_TRUE (bar.name_combo.isVisible());

    // The strip's own buttons show where it places them, Fetch among them: a person reaches them.
    for (auto* button : std::initializer_list<juce::Component*>{&bar.previous_button, &bar.next_button,
                                                                &bar.store_button, &bar.fetch_button})
    {
        EXPECT_TRUE (button->isVisible()) << button->getName();
        EXPECT_FALSE (button->getBounds().isEmpty()) << button->getName();
        EXPECT_TRUE (bar.getLocalBounds().contains (button->getBounds())) << button->getName();
    }

    // Nothing of the bar lies under the notices on its right.
    for (auto* c : bar.getChildren())
        if (c->isVisible() && !c->getBounds().isEmpty())
            EXPECT_LE (bar.getX() + c->getRight(), window->status_bar->getWidth() - 250) << c->getName();
}

// The motion editor above the step sequencer: the sequencer is four thirds of the motion editor's
// height, with 10 pixels between them.
TEST_F (MainWindow, MotionAndStepSequencerShareTheirViewInProportion)
{
    window->set_view (MainGUI_Base::view_motion_and_seq);
    const auto motion = window->motion->getBounds();
    const auto seq = window->synth_seq->getBounds();
    const auto area = window->get_page_area();

    EXPECT_EQ (motion.getY(), area.getY());
    EXPECT_EQ (seq.getY(), motion.getBottom() + 10);
    EXPECT_EQ (seq.getBottom(), area.getBottom());
    EXPECT_NEAR (seq.getHeight(), motion.getHeight() * 4.0 / 3.0, 1.0);
    EXPECT_TRUE (window->motion->isVisible());
    EXPECT_TRUE (window->synth_seq->isVisible());
}

// The tablet's window is narrower than a tip: each tip wraps between words inside the window, the
// tips after it move down, and the checkbox stays under the last one.
TEST_F (MainWindow, HelpTipsWrapInsideANarrowWindow)
{
    qdk_app::layout_tablet = true;
    make_window();
    window->setSize (1024, 700);

    const juce::Font font (MainGUI_Base::help_font_height);
    const auto items = window->layout_help_items();
    ASSERT_EQ (items.size(), window->help_items.size());

    int wrapped = 0, previous_bottom = 0;
    for (int i = 0; i < window->help_tip_rows; ++i)
    {
        const auto& item = items[(size_t) i];
        SCOPED_TRACE (window->help_items[(size_t) i].text);
        EXPECT_LE (item.bounds.getRight(), window->getWidth());
        EXPECT_GE (item.bounds.getY(), previous_bottom);
        for (const auto& line : item.lines)
            EXPECT_LE (font.getStringWidthFloat (line), (float) item.bounds.getWidth()) << line;
        // Nothing is lost: the lines read back as the tip.
        EXPECT_EQ (item.lines.joinIntoString (" "), window->help_items[(size_t) i].text);
        wrapped += item.lines.size() > 1 ? 1 : 0;
        previous_bottom = item.bounds.getBottom();
    }
    EXPECT_GT (wrapped, 0);
    EXPECT_GE (window->help_checkbox.getY(), previous_bottom);
}

TEST_F (MainWindow, WindowSizeIgnoresZeroByZero)
{
    qdk_app::layout_tablet = true;
    window->set_window_size (800, 600);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    window->set_window_size (0, 0);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_EQ (window->get_window_width(), 800);
    EXPECT_EQ (window->get_window_height(), 600);
}

// On a touch layout a window lower than the bottom strip gives it all its height.
TEST_F (MainWindow, TouchWindowShorterThanTheBottomStripHasNoContent)
{
    qdk_app::layout_tablet = true;
    window->keep_bottom_strip = false;
    window->setSize (600, 40);
    EXPECT_TRUE (window->get_page_area().isEmpty());
    EXPECT_EQ (window->synth_page.getHeight(), 0);
}

//==============================================================================
TEST_F (MainWindow, SectionNamesReachTheParameterMenus)
{
    auto& names = z->set->context.get_section_name;
    ASSERT_TRUE (names);
    EXPECT_EQ (names (1027), juce::String ("VMacro"));
    EXPECT_EQ (names (999), juce::String ("Unknown"));
    EXPECT_EQ (names (window->synth_page.oscs[0]->section_id), window->synth_page.oscs[0]->title);

    close_window();
    EXPECT_FALSE (z->set->context.get_section_name) << "the parameters no longer reach a window that went";
}

TEST_F (MainWindow, PartButtonsOnlyForSeveralParts)
{
    EXPECT_EQ (window->part_buttons.size(), 0);

    z->set->part_count = 2;
    make_window();
    ASSERT_EQ (window->part_buttons.size(), 2);
    EXPECT_EQ (window->part_buttons[0]->getButtonText(), juce::String ("Part A"));
    EXPECT_EQ (window->part_buttons[1]->getButtonText(), juce::String ("Part B"));
    z->set->part_count = 1;
}

// An unset part has no channel: -1, as for a part the port does not know, never 0.
TEST_F (MainWindow, ChannelForPart)
{
    auto* port = z->processor->get_port (0);
    ASSERT_NE (port, nullptr);
    port->part_channels[0] = 0;
    port->part_channels[3] = -1;

    EXPECT_EQ (window->channel_for_part (0), 1);
    EXPECT_EQ (window->channel_for_part (3), -1);
    EXPECT_EQ (window->channel_for_part (16), -1);
    EXPECT_EQ (window->channel_for_part (-1), -1);
}

TEST_F (MainWindow, EditionAnswers)
{
    window->current_part = 1;
    EXPECT_EQ (window->get_current_part_page(), nullptr);
    window->current_part = 0;
    EXPECT_EQ (window->get_current_part_page(), &window->synth_page);

    juce::uint32 colour = 0;
    ASSERT_FALSE (z->app.settings.colours.isEmpty());
    EXPECT_TRUE (window->get_part_page_value (colour, -1));
    EXPECT_EQ (colour, (juce::uint32) z->app.settings.colours[0]);
    EXPECT_EQ (window->get_panel_colour(), 0xff503716u);
    EXPECT_EQ (window->get_dim_colour(), 0xff503716u);
    EXPECT_EQ (window->getName(), juce::String ("ML_MainGUI"));
}

// The host-state re-apply turns a normalised value into the parameter's range with ties to even.
TEST (MainWindowHostValue, NearestWithTiesToEven)
{
    struct Case
    {
        int min, max;
        double normalised;
        int expected;
    };
    for (const auto& c : {Case{0, 127, 0.0, 0}, Case{0, 127, 1.0, 127}, Case{0, 1, 0.5, 0}, Case{0, 3, 0.5, 2},
                          Case{-64, 63, 0.5, 0}, Case{-3, 0, 0.5, -2}, Case{0, 10, 0.26, 3}})
        EXPECT_EQ (MainGUI_Base::host_value (c.min, c.max, c.normalised), c.expected)
            << c.min << ".." << c.max << " at " << c.normalised;
}
//==============================================================================
// "Auto" follows the instrument: a value its own knob sends for envelope 4 brings envelope 4 up on
// the synth page, and only it; the other groups keep the instance they show. A value set from the
// screen side (here, as a fetch sets it) moves nothing.
TEST_F (MainWindow, AValueFromTheInstrumentForEnvelopeFourShowsEnvelopeFourAndNothingElse)
{
    auto& page = window->synth_page;
    auto shown = [&page]
    {
        juce::StringArray names;
        auto add = [&names] (auto& group)
        {
            for (auto& section : group)
                if (section->isVisible())
                    names.add (section->title);
        };
        add (page.envs);
        add (page.lfos);
        add (page.oscs);
        add (page.filters);
        return names;
    };
    const juce::StringArray at_start{"Env 1", "LFO 1", "Osc 1", "Filter 1"};
    ASSERT_EQ (shown(), at_start);
    settle();

    // Set on this side, as a fetch or the screen sets it: the page stays as it is.
    auto& attack = param ("/env4/attack");
    attack.set_val (other_value (attack), true);
    vx_test::runMessageLoopFor (100);
    EXPECT_EQ (shown(), at_start);

    const int value = other_value (attack);
    const auto bytes = nrpn_bytes (attack, value);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        from_instrument (*z, {juce::MidiMessage (bytes[i], bytes[i + 1], bytes[i + 2])});
    ASSERT_TRUE (runUntil ([&] { return attack.get_value() == value; }, 2000));
    vx_test::runMessageLoopFor (100);

    EXPECT_EQ (shown(), juce::StringArray ({"Env 4", "LFO 1", "Osc 1", "Filter 1"}));
}
/** The index of the combo's item with that text, -1 for none. */
int item_named (qdk_gui::MultiCombo& combo, const juce::String& text)
{
    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i) == text)
            return i;
    return -1;
}

// A modulation slot's source and destination chosen in the window reach the instrument, the source
// on its own address and the destination on its source's, and both come back with a patch that
// holds them.
TEST_F (MainWindow, ASlotsSourceAndDestinationReachTheInstrumentAndComeBackFromAFetch)
{
    window->stopTimer();
    window->handleCommandMessage (MainGUI_Base::command_startup);
    settle();
    for (int tick = 0; tick < MainGUI_Base::listener_delay_ticks; ++tick)
        window->timerCallback();

    auto* mods = dynamic_cast<qdk_gui::Mods*> (window->synth_page.mod_panel.get());
    ASSERT_NE (mods, nullptr);
    auto* slot = mods->rows[0];
    ASSERT_NE (slot, nullptr);
    auto* source = slot->get_combo (0);
    auto* dest = slot->get_combo (1);
    ASSERT_TRUE (source != nullptr && dest != nullptr);
    auto& source_p = param ("/mod1/source");
    auto& dest_p = param ("/mod1/dest");

    const int lfo3 = item_named (*source, "LFO 3");
    const int wave_scan = item_named (*dest, "Osc 2/Wave Scan");
    ASSERT_GT (lfo3, 0) << source->getNumItems() << " sources, the third " << source->getItemText (2);
    ASSERT_GT (wave_scan, 0) << dest->getNumItems() << " destinations, the second " << dest->getItemText (1) << ", "
                             << dest->getItemText (20);

    auto choose = [this] (qdk_gui::MultiCombo& combo, int index)
    {
        settle();
        clear_received();
        combo.setSelectedItemIndex (index, juce::sendNotificationSync);
        vx_test::runMessageLoopFor (100);
        settle();
        return received_bytes();
    };

    EXPECT_EQ (choose (*source, lfo3), nrpn_bytes (source_p, lfo3)) << "the source";
    EXPECT_EQ (source_p.get_value(), lfo3);

    const auto heard = choose (*dest, wave_scan);
    const int number = dest_p.value_to_midi (dest_p.get_value(), false, false);
    EXPECT_GT (number, 0);
    EXPECT_EQ (heard, (std::vector<juce::uint8>{0xB0, 0x63, 62, 0xB0, 0x62, 0, 0xB0, 0x06, (juce::uint8) (number >> 7),
                                                0xB0, 0x26, (juce::uint8) (number & 0x7F)}))
        << "the destination, on the source's address";

    // Stored with the patch in a slot, chosen otherwise, then fetched: both come back.
    ASSERT_TRUE (z->synth.set_slot (9, z->processor->make_edited_patch_image()));
    choose (*source, 0);
    choose (*dest, 0);
    ASSERT_NE (source_p.get_value(), lfo3);

    ASSERT_TRUE (z->fetch_slot (9));
    vx_test::runMessageLoopFor (100);
    EXPECT_EQ (source->getSelectedItemIndex(), lfo3);
    EXPECT_EQ (dest->getSelectedItemIndex(), wave_scan);
    EXPECT_EQ (dest_p.value_to_midi (dest_p.get_value(), false, false), number);
}
} // namespace
