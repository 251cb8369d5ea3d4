// The main window as the note source of its keyboard page: what each of the keyboard's operations
// sends to the emulated instrument, the keyboard page played with the mouse through the window, and
// the arpeggio and note-repeat settings the window hands to the engine.

#include "editions/zorva/MainWindowFixture.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/controls/SkinSliderCap.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "midi/ArpRepeat.h"
#include "midi/MIDIPort.h"
#include "platform/WaitingInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Window = qdk_vx::Zorva::MainGUI;
using qdk_gui::Keyboard;
using Bytes = std::vector<juce::uint8>;

class MainWindowKeys : public vx_test::Edition_Window_Test
{
protected:
    void SetUp() override
    {
        Edition_Window_Test::SetUp();
        settle();
        clear_received();
    }

    /** The channel messages the instrument heard since the last call. */
    Bytes sent()
    {
        settle();
        auto bytes = received_bytes();
        clear_received();
        return bytes;
    }

    /** Part 1's entry in the instrument port's part-channel table (0-based, -1 unset). */
    void set_part_1_channel_entry (int entry) { z->processor->get_port (0)->part_channels[0] = entry; }

    qdk_midi::ArpRepeat& engine() { return z->processor->get_arp_repeat(); }

    Keyboard& keys() { return *dynamic_cast<Keyboard*> (window->keyboard.get()); }
};

/** The fields of a repeat slot that the window's operations set. */
juce::String slot_text (const qdk_midi::Repeat_Slot& s)
{
    return juce::String (s.note) + " v" + juce::String (s.velocity) + " g" + juce::String (s.gate_percent) + " s" +
           juce::String (s.swing) + " r" + juce::String (s.rate_index) + " d" + juce::String (s.start_countdown);
}
} // namespace

//============================================================================== layout
// The faders' caps, at either end of their travel, stay on their own faders and clear of the "F"
// and "A" buttons beside them: at the window's default size and on a 1366 x 768 display, where the
// window is scaled down from its default width.
TEST_F (MainWindowKeys, TheFadersCapsStayOnTheirFadersClearOfTheButtonsBeside)
{
    // Under the program's look, which sizes the caps.
    struct Look
    {
        explicit Look (juce::Component& c)
            : window (c)
        {
            window.setLookAndFeel (&look);
        }
        ~Look() { window.setLookAndFeel (nullptr); }
        juce::Component& window;
        qdk_gui::VoxarelleLookAndFeel look;
    } program_look (*window);

    window->set_view (Window::view_keyboard);
    auto& k = keys();
    ASSERT_TRUE (k.isVisible());
    constexpr float min_gap = 2.0f; // display pixels
    for (auto* slider : {&k.vel_slider, &k.mod_slider, &k.bend_slider, &k.at_slider})
    {
        ASSERT_TRUE (slider->isVisible()) << slider->getName();
        for (const double value : {slider->getMinimum(), slider->getMaximum()})
        {
            slider->setValue (value, juce::dontSendNotification);
            const auto track = slider->getLookAndFeel().getSliderLayout (*slider).sliderBounds;
            const auto cap = qdk_gui::skin_vertical_cap_area (*slider, track);
            const auto trace = slider->getName() + " at " + juce::String (value) + ": " + cap.toString();
            EXPECT_TRUE (slider->getLocalBounds().toFloat().contains (cap)) << trace;

            const auto on_page = k.getLocalArea (slider, cap);
            for (auto* button : {&k.fixed_button, &k.auto_button})
                for (const float scale : {1.0f, 1366.0f / (float) Window::default_width})
                    EXPECT_FALSE (on_page.expanded (min_gap / scale).intersects (button->getBounds().toFloat()))
                        << trace << " against " << button->getButtonText() << " at scale " << scale;
        }
    }
}

//============================================================================== notes and controllers
TEST_F (MainWindowKeys, EachOperationSendsItsMessageOnThePartsChannel)
{
    struct Case
    {
        const char* what;
        int part_1_entry; // -1: part 1 has no channel on the port
        std::function<void (Window&)> play;
        Bytes expected;
    };
    const Case cases[] = {
        {"a note on part 1, velocity with bit 7 set",
         0,
         [] (Window& w) { w.send_note_on (1, 60, 200); },
         {0x90, 0x3C, 0x7F}},
        {"a note on part 1 on channel 5", 4, [] (Window& w) { w.send_note_on (1, 188, 64); }, {0x94, 0x3C, 0x40}},
        {"a release on a part without a channel", -1, [] (Window& w) { w.send_note_off (1, 60); }, {0x90, 0x3C, 0x00}},
        {"a note of a part the port does not know",
         0,
         [] (Window& w) { w.send_note_on (17, 60, 10); },
         {0x90, 0x3C, 0x0A}},
        {"a pad without a part", 0, [] (Window& w) { w.send_pad_note_on (-1, 36, 100); }, {0x99, 0x24, 0x64}},
        {"a pad release of a part without a channel",
         -1,
         [] (Window& w) { w.send_pad_note_off (1, 36); },
         {0x99, 0x24, 0x00}},
        {"a pad of a part with a channel", 2, [] (Window& w) { w.send_pad_note_on (1, 36, 100); }, {0x92, 0x24, 0x64}},
        {"a controller of the drum pads", 0, [] (Window& w) { w.send_controller (74, 64, true); }, {0xB9, 0x4A, 0x40}},
        {"a controller of the keyboard",
         5,
         [] (Window& w) { w.send_controller (74 + 128, 64, false); },
         {0xB0, 0x4A, 0x40}},
        {"the bend's centre on channel 3", 2, [] (Window& w) { w.send_pitch_bend (1, 8192); }, {0xE2, 0x00, 0x40}},
        {"the bend's top", 0, [] (Window& w) { w.send_pitch_bend (1, 16383); }, {0xE0, 0x7F, 0x7F}},
        {"expression on channel 16", 15, [] (Window& w) { w.send_expression (1, 127); }, {0xBF, 0x0B, 0x7F}},
        {"controller 80 on channel 16", 15, [] (Window& w) { w.send_aftertouch (1, 127); }, {0xBF, 0x50, 0x7F}},
        {"pressure, note and value kept to 7 bits",
         1,
         [] (Window& w) { w.send_poly_pressure (1, 300, 200); },
         {0xA1, 0x2C, 0x48}},
    };

    for (const auto& c : cases)
    {
        set_part_1_channel_entry (c.part_1_entry);
        c.play (*window);
        EXPECT_EQ (sent(), c.expected) << c.what;
    }
}

TEST (MainWindowStatusByte, ChannelsOutsideTheRangeTakeTheNearestOne)
{
    EXPECT_EQ (qdk_gui::MainGUI_Base::status_byte (0x90, -1), 0x90);
    EXPECT_EQ (qdk_gui::MainGUI_Base::status_byte (0x90, 0), 0x90);
    EXPECT_EQ (qdk_gui::MainGUI_Base::status_byte (0xB0, 16), 0xBF);
    EXPECT_EQ (qdk_gui::MainGUI_Base::status_byte (0xE0, 17), 0xEF);
}

// The window's own keyboard page, played with the mouse, reaches the instrument through the window.
TEST_F (MainWindowKeys, TheKeyboardPagePlaysOnTheInstrument)
{
    set_part_1_channel_entry (0);
    window->set_view (Window::view_keyboard);
    ASSERT_TRUE (keys().isVisible());
    EXPECT_EQ (keys().listener, window.get());

    auto& k = keys();
    // The page fills the window below its top strip, and the piano ends inside it.
    EXPECT_TRUE (window->getLocalBounds().withTrimmedTop (20).contains (k.getBounds())) << k.getBounds().toString();
    EXPECT_LE (k.keyboard_component.getRight(), k.getWidth());

    // On the test display: the piano takes presses only on keys on show. Places are the window's.
    vx_test::Pointer pointer (*window);
    const auto in_window = [&k] (juce::Point<int> p) { return k.getPosition() + p; };
    k.item_selected (&k.chord_grid, 0, {});
    sent();

    // A key of the piano view, pressed and released with the mouse: C plus its chord.
    auto& piano = k.keyboard_component;
    k.key_width_slider.setValue (20, juce::sendNotificationSync);
    juce::Point<float> c3;
    for (float x = 0; x < (float) piano.getWidth(); x += 2.0f)
        if (piano.getNoteAndVelocityAtPosition ({x, piano.getHeight() * 0.9f}).note == 60)
            c3 = {x, piano.getHeight() * 0.9f};
    ASSERT_GT (c3.x, 0.0f);
    const auto key = in_window (piano.getPosition() + c3.roundToInt());
    pointer.press (key, vx_test::left_button);
    pointer.release (key);
    const auto piano_bytes = sent();
    ASSERT_EQ (piano_bytes.size(), 18u);
    EXPECT_EQ (piano_bytes[0], 0x90);
    EXPECT_EQ (piano_bytes[1], 60);
    EXPECT_GE (piano_bytes[2], 1);
    EXPECT_EQ ((Bytes (piano_bytes.begin() + 9, piano_bytes.end())), (Bytes{0x90, 60, 0, 0x90, 64, 0, 0x90, 67, 0}));

    // A pad of the Iso grid at octave cell 3 (note 36), pressed at its top edge.
    k.view_mode_combo.setSelectedItemIndex (1, juce::sendNotificationSync);
    k.octave_grid.set_selected_index (3, true);
    sent();
    const auto top_of_pad = in_window (k.get_pad (56)->getBounds().getTopLeft() + juce::Point<int> (4, 1));
    ASSERT_EQ (pointer.under (top_of_pad), k.get_pad (56));
    pointer.press (top_of_pad, vx_test::left_button);
    pointer.release (top_of_pad);
    EXPECT_EQ (sent(), (Bytes{0x90, 36, 100, 0x90, 40, 100, 0x90, 43, 100, 0x90, 36, 0, 0x90, 40, 0, 0x90, 43, 0}));

    // "Bend" let go with "Auto" on returns to the centre.
    k.bend_slider.setValue (2000, juce::sendNotificationSync);
    sent();
    k.sliderDragEnded (&k.bend_slider);
    EXPECT_EQ (sent(), (Bytes{0xE0, 0x00, 0x40}));
}

//============================================================================== arpeggio and note repeat
TEST_F (MainWindowKeys, ArpeggioSettingsGoToTheEnginesPartBeforeThePartNumber)
{
    auto& arp = engine();
    arp.set_manual_clock (true);

    window->set_notes (2, {64, 60}, {90, 80}, 0);
    EXPECT_EQ (arp.get_part (1).held_notes, (std::vector<int>{64, 60}));
    EXPECT_TRUE (arp.get_part (1).running);
    EXPECT_TRUE (arp.get_part (0).held_notes.empty());

    // While the part plays a deferred division waits; otherwise it is taken at once.
    window->set_arp_division (2, 5, true);
    EXPECT_EQ (arp.get_part (1).rate_index, 3);
    EXPECT_EQ (arp.get_part (1).pending_rate, 5);
    window->set_arp_division (3, 6, true);
    EXPECT_EQ (arp.get_part (2).rate_index, 6);

    window->set_arp_gate (2, 70);
    window->set_arp_swing (2, 60);
    window->set_arp_velocity (2, 110);
    window->set_arp_spare (2, 16);
    window->set_arp_option_b (2, 1);
    const auto p = arp.get_part (1);
    EXPECT_EQ (p.gate_percent, 70);
    EXPECT_EQ (p.swing, 60);
    EXPECT_EQ (p.velocity, 110);
    EXPECT_EQ (p.reset_steps, 16);
    EXPECT_TRUE (p.skip_rhythm_notes);

    // A shorter step list leaves the later steps; a longer one fills all sixteen.
    window->set_step_pattern (2, {0, 0, 0, 0});
    auto rhythm = arp.get_part (1).rhythm;
    EXPECT_EQ (std::count (rhythm.begin(), rhythm.end(), 0), 4);
    EXPECT_EQ (rhythm[4], 1);
    window->set_step_pattern (2, std::vector<juce::uint8> (20, 0));
    rhythm = arp.get_part (1).rhythm;
    EXPECT_EQ (std::count (rhythm.begin(), rhythm.end(), 0), 16);

    // Part numbers with no engine part change nothing.
    for (int part : {0, 17, -1})
    {
        window->set_arp_gate (part, 5);
        window->set_notes (part, {70}, {}, 0);
    }
    for (int i = 0; i < qdk_midi::ArpRepeat::num_parts; ++i)
        EXPECT_NE (arp.get_part (i).gate_percent, 5) << i;
}

TEST_F (MainWindowKeys, ShiftedNotesStayInsideTheScaleAndTheNoteRange)
{
    engine().set_manual_clock (true);
    const std::vector<int> c_major{0, 2, 4, 5, 7, 9, 11, 12};

    window->set_notes (1, {60, 64, 67}, {}, 0);
    EXPECT_EQ (window->shift_notes (1, 0, 12, c_major), (std::vector<int>{72, 76, 79}));

    window->set_notes (2, {120}, {}, 0);
    EXPECT_EQ (window->shift_notes (2, 0, 12, c_major), (std::vector<int>{120}));

    // C sharp is in no degree of C major: the notes come back as they were.
    window->set_notes (3, {61, 64}, {}, 0);
    EXPECT_EQ (window->shift_notes (3, 0, 1, c_major), (std::vector<int>{61, 64}));
    EXPECT_TRUE (engine().get_part (2).pending_notes.empty());

    EXPECT_EQ (window->shift_notes (3, 0, 1, {}), (std::vector<int>{61, 64}));
}

// A part's repeat is the slot of its channel, counted from 0: channel 1 is slot 0, channel 16 slot
// 15; a part without a channel leaves every slot as it was.
TEST_F (MainWindowKeys, NoteRepeatsUseTheSlotOfThePartsChannel)
{
    auto& arp = engine();
    arp.set_manual_clock (true);

    struct Case
    {
        int part_1_entry;
        int slot;
    };
    for (const auto c : {Case{0, 0}, Case{15, 15}, Case{9, 9}, Case{-1, -1}})
    {
        std::array<juce::String, qdk_midi::ArpRepeat::num_slots> before;
        for (int i = 0; i < qdk_midi::ArpRepeat::num_slots; ++i)
            before[(size_t) i] = slot_text (arp.get_slot (i));

        set_part_1_channel_entry (c.part_1_entry);
        EXPECT_EQ (window->repeat_slot_for_part (1), c.slot);
        window->repeat_note (1, 36, 90, 5);
        window->set_repeat_gate (1, 30);
        window->set_repeat_swing (1, 55);
        window->set_repeat_velocity (1, 77);
        window->set_repeat_division (1, 8, false);

        for (int i = 0; i < qdk_midi::ArpRepeat::num_slots; ++i)
        {
            if (i == c.slot)
                EXPECT_EQ (slot_text (arp.get_slot (i)), "36 v77 g30 s55 r8 d5") << "channel entry " << c.part_1_entry;
            else
                EXPECT_EQ (slot_text (arp.get_slot (i)), before[(size_t) i])
                    << "slot " << i << ", channel entry " << c.part_1_entry;
        }
        window->repeat_note (1, -1, -1, 0);
    }
}

// The window's operations on the message thread while the engine's own timer plays the repeat.
TEST_F (MainWindowKeys, RepeatSettingsChangeWhileTheEngineTimerPlays)
{
    set_part_1_channel_entry (0);
    auto& arp = engine();

    // The engine times its steps on the touch layouts only.
    qdk_app::layout_tablet = true;
    window->set_repeat_division (1, 7, false);
    window->repeat_note (1, 36, 100, 0);
    ASSERT_TRUE (arp.is_timer_running());
    const auto start = arp.get_tick_count();

    for (int i = 0; i < 200 && arp.get_tick_count() < start + 50; ++i)
    {
        window->set_repeat_gate (1, 10 + i % 80);
        window->set_repeat_swing (1, 50 + i % 20);
        window->set_repeat_division (1, i % 13, i % 2 == 0);
        window->set_tempo (100 + i % 60);
        juce::Thread::sleep (1);
    }
    EXPECT_GT (arp.get_tick_count(), start) << "the timer ran while the settings changed";

    window->repeat_note (1, -1, -1, 0);
    EXPECT_TRUE (runUntil ([&] { return !arp.is_timer_running(); }, 5000));
}

// A key of the computer keyboard, typed as a person types it (an X key event on the test display),
// plays the keyboard page's note on the instrument through the window.
TEST_F (MainWindowKeys, AComputerKeyPlaysTheKeyboardPagesNote)
{
    set_part_1_channel_entry (0);
    window->set_view (Window::view_keyboard);
    // As in the program, where the editor around the window lets input through that an answer to
    // one of its own requests left waiting in the display connection's queue.
    const qdk_platform::WaitingInput waiting_input;
    vx_test::Pointer pointer (*window);
    auto& piano = keys().keyboard_component;
    piano.grabKeyboardFocus();
    vx_test::runMessageLoopFor (200);
    sent();

    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto id = juce::String ((juce::pointer_sized_int) peer->getNativeHandle());
    auto run = [] (const juce::StringArray& command)
    {
        juce::ChildProcess tool;
        return tool.start (command) && tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0;
    };
    // Other tests share the display, and a window of theirs may take its focus, and the keys with
    // it, at any moment: the key is typed again, with the focus taken back, until it plays. It is
    // sent to this window, so that a try that lost the focus types into no other test's window, and
    // a release that the display kept is let go.
    Bytes bytes;
    for (int attempt = 0; attempt < 8 && bytes.size() < 6; ++attempt)
    {
        if (!run ({"xdotool", "windowfocus", "--sync", id}))
            continue;
        vx_test::runMessageLoopFor (100);
        if (!piano.hasKeyboardFocus (false))
            piano.grabKeyboardFocus();
        if (!piano.hasKeyboardFocus (false))
            continue;

        // "a" is the first key of the piano's computer-keyboard octave, C of octave 6: note 72.
        run ({"xdotool", "key", "--window", id, "--delay", "100", "a"});
        run ({"xdotool", "keyup", "a"});
        runUntil (
            [&]
            {
                vx_test::runMessageLoopFor (20);
                bytes = received_bytes();
                return bytes.size() >= 6;
            },
            3000);
    }
    ASSERT_GE (bytes.size(), 6u);
    EXPECT_EQ (bytes[0], 0x90);
    EXPECT_EQ (bytes[1], 72);
    EXPECT_GE (bytes[2], 1);
    EXPECT_EQ ((Bytes (bytes.end() - 3, bytes.end())), (Bytes{0x90, 72, 0}));
}

//============================================================================== drum pads
// The drum pads play the kit's notes from 36 on the drum channel, the velocity by press height or,
// with the pad's "Fixed", its own; a release is the note with velocity 0. A pad with a repeat rate
// starts the kit's note repeat on the drum channel's slot instead, which stops on release unless
// the pad is latched.
TEST_F (MainWindowKeys, DrumPadsPlayTheKitOnTheDrumChannel)
{
    Keyboard pads (window.get(), Keyboard::drum_pad_mode);
    pads.setSize (500, 400);
    ASSERT_EQ (pads.get_pad (0)->getButtonText(), Keyboard::note_label (36));
    EXPECT_TRUE (pads.get_pad (15)->isVisible());
    EXPECT_FALSE (pads.get_pad (16)->isVisible());
    EXPECT_FALSE (pads.keyboard_component.isVisible());

    pads.pad_pressed (0, 100);
    pads.pad_released (0);
    pads.pad_pressed (5, 50);
    pads.pad_released (5);
    EXPECT_EQ (sent(), (Bytes{0x99, 0x24, 0x7F, 0x99, 0x24, 0x00, 0x99, 0x29, 0x3F, 0x99, 0x29, 0x00}));

    // Pad 5 is the selected pad: "Fixed" and "Vel" are its own from now on.
    pads.fixed_button.setToggleState (true, juce::sendNotificationSync);
    pads.vel_slider.setValue (100, juce::sendNotificationSync);
    pads.pad_pressed (5, 10);
    pads.pad_released (5);
    pads.pad_pressed (0, 10);
    pads.pad_released (0);
    EXPECT_EQ (sent(), (Bytes{0x99, 0x29, 0x64, 0x99, 0x29, 0x00, 0x99, 0x24, 0x0C, 0x99, 0x24, 0x00}));
    EXPECT_FALSE (pads.fixed_button.getToggleState()) << "the controls show pad 0's settings";
    pads.pad_pressed (5, 10);
    pads.pad_released (5);
    EXPECT_TRUE (pads.fixed_button.getToggleState());
    sent();

    // Note repeat: 1/16 on pad 2, played by the engine's slot of channel 10.
    auto& arp = engine();
    arp.set_manual_clock (true);
    pads.pad_pressed (2, 100);
    pads.pad_released (2);
    sent();
    pads.item_selected (&pads.repeat_grid, 3, "1/16");
    pads.pad_pressed (2, 100);
    EXPECT_TRUE (sent().empty()) << "the repeat plays the note, not the pad";
    const auto& slot = arp.get_slot (9);
    EXPECT_EQ (slot.note, 38);
    EXPECT_EQ (slot.velocity, 127);
    EXPECT_EQ (slot.rate_index, 7);
    pads.pad_released (2);
    EXPECT_EQ (arp.get_slot (9).note, -1) << "the release stops the repeat";

    pads.latch_button.setToggleState (true, juce::sendNotificationSync);
    pads.pad_pressed (2, 100);
    pads.pad_released (2);
    EXPECT_EQ (arp.get_slot (9).note, 38) << "a latched repeat plays on";
    pads.send_off_button.triggerClick();
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (arp.get_slot (9).note, -1);
    sent();

    // With "Select" a press only chooses the pad whose settings the controls show: nothing sounds,
    // no repeat starts, and a drag moves no velocity.
    pads.select_button.setToggleState (true, juce::sendNotificationSync);
    pads.pad_pressed (2, 100);
    pads.pad_dragged (2, 10);
    pads.pad_released (2);
    EXPECT_EQ (arp.get_slot (9).note, -1);
    EXPECT_EQ (arp.get_slot (9).velocity, 127);
    EXPECT_TRUE (pads.latch_button.getToggleState()) << "pad 2's settings show";
    pads.pad_pressed (5, 50);
    pads.pad_released (5);
    EXPECT_TRUE (sent().empty());
    EXPECT_TRUE (pads.fixed_button.getToggleState()) << "pad 5's settings show";
    EXPECT_FALSE (pads.latch_button.getToggleState());

    pads.select_button.setToggleState (false, juce::sendNotificationSync);
    pads.pad_pressed (5, 50);
    pads.pad_released (5);
    EXPECT_EQ (sent(), (Bytes{0x99, 0x29, 0x64, 0x99, 0x29, 0x00}));
}

namespace
{
// "Send Off" also lets go of what the instrument's arpeggiator holds latched: the latch goes out
// off and then back as it was. The latch lives only in the patch image, so each value goes out
// with the edited patch; the first is not overtaken by the second.
TEST_F (MainWindowKeys, SendOffReSendsTheArpeggiatorsLatchOffThenAsItWas)
{
    z->app.settings.set_setting ("auto_send", 1, false);
    auto& latch = param ("/arp/latch");
    ASSERT_LT (latch.midi.nrpn_msb, 0) << "a latch with an address of its own would go out as it";
    latch.set_val (1, false);
    ASSERT_TRUE (z->processor->wait_for_patch_uploads (5000));
    const auto before = z->processor->get_sent_edits().size();

    // The click only queues the latch off: the message thread never waits for the upload thread, and
    // the value as it was follows from the message loop once the first is on its way.
    auto& button = keys().send_off_button;
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    button.mouseDown (vx_test::mouse_at (button, centre, vx_test::left_button));
    button.mouseUp (vx_test::mouse_at (button, centre, {}));
    ASSERT_TRUE (z->processor->wait_for_patch_uploads (10000));
    EXPECT_EQ (z->processor->get_sent_edits().size(), before + 1) << "nothing more went out inside the click";

    for (int i = 0; i < 200 && z->processor->get_sent_edits().size() < before + 2; ++i)
    {
        vx_test::runMessageLoopFor (10);
        z->processor->wait_for_patch_uploads (1000);
    }
    settle();

    const auto edits = z->processor->get_sent_edits();
    ASSERT_EQ (edits.size(), before + 2);
    const auto at = (size_t) latch.midi.sysex_offset;
    ASSERT_LT (at, edits.back().size());
    EXPECT_EQ (edits[before][at], 0) << "the latch off";
    EXPECT_EQ (edits[before + 1][at], 1) << "then as it was";
    EXPECT_EQ (latch.get_value(), 1);
    EXPECT_EQ (z->synth.get_last_uploaded_slot(), z->zorva().get_scratch_slot());
}
} // namespace
