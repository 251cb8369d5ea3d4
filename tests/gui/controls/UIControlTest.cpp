/*
 * Runs the actions of a control's mapping menu and checks what they do to the listener, the
 * parameter and the MIDI port. The dispatch tests need no MIDI: a recording host writes the calls
 * down as text, which is compared with the expected text. The MapMenuMidi tests use a real
 * parameter set and processor on an in-memory port pair, so sent bytes can be read back. A capture
 * carries what the menu knew when it opened, such as the control, the port, the mapped macros and
 * the learned index.
 */
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/controls/MapMenuIds.h"
#include "gui/controls/MyTextButton.h"
#include "midi/MIDIPort.h"
#include "params/Parameter.h"
#include "support/MidiEngineFixture.h"
#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using vx_test::Recording_Host;

TEST (MapMenuDispatch, EachIdRangeReachesItsListenerCall)
{
    const struct
    {
        // The offset within a range carries the arguments. In the xy ranges it is split into slot
        // and axis: 21 - 16 = 5 gives 5 / 2 = 2 and 5 % 2 = 1. Elsewhere it is used whole, as in
        // 127 - 48 = 79 or 4100 - 4096 = 4. The rows sit on both ends of most ranges, so a shifted
        // boundary shows up.
        int id;
        const char* call; // empty: no call
    } cases[] = {
        {0, ""},
        {3, ""},
        {15, ""},
        {16, "xy p g 0 0"},
        {21, "xy p g 2 1"},
        {31, "xy p g 7 1"},
        {32, "xy p s 0 0"},
        {47, "xy p s 7 1"},
        {48, "custom p 0"},
        {127, "custom p 79"},
        {128, "xy - g 0 0"},
        {143, "xy - g 7 1"},
        {144, "xy - s 0 0"},
        {159, "xy - s 7 1"},
        {160, "custom - 0"},
        {1023, "custom - 863"},
        {1024, "macro p 0 on"},
        {2047, "macro p 1023 on"},
        {2048, "macro p 0 off"},
        {3071, "macro p 1023 off"},
        {3072, "mod p 0 on"},
        {4095, "mod p 1023 on"},
        {4096, "mod p 0 off"},
        {4100, "mod p 4 off"},
    };

    qdk_midi::Parameter parameter ("/osc/level");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // A new host for each id keeps the calls of earlier rows out of the comparison.
        Recording_Host host;
        qdk_gui::MyTextButton control ("b");
        control.parameter = &parameter;
        control.listener = &host;
        control.perform_map_action (c.id, {});
        EXPECT_EQ (host.calls.joinIntoString ("|"), juce::String (c.call));
    }
}

TEST (MapMenuDispatch, UnmapAllUnmapsMacrosFirstThenModsAndLeavesTheRest)
{
    qdk_midi::Parameter parameter ("/osc/level");
    Recording_Host host;
    qdk_gui::MyTextButton control ("b");
    control.parameter = &parameter;
    control.listener = &host;

    qdk_gui::UIControl::Map_Menu_Capture capture;
    // The unmapping follows the captured lists, in their order, so nothing outside them is
    // touched.
    capture.macros = {3, 5};
    capture.mods = {2};
    control.perform_map_action (qdk_gui::map_menu_ids::unmap_all, capture);
    EXPECT_EQ (host.calls, juce::StringArray ({"macro p 3 off", "macro p 5 off", "mod p 2 off"}));
}

TEST (MapMenuDispatch, MappedPopUpsShowTheChosenMacroOrSlot)
{
    Recording_Host host;
    qdk_gui::MyTextButton control ("b");
    control.listener = &host;
    // A result of 0 means that nothing was chosen, as with a dismissed JUCE menu, and makes no
    // call. Other results count from 1, so 3 shows macro 2.
    control.perform_mapped_macro (0);
    control.perform_mapped_macro (3);
    control.perform_mapped_mod (0, 1);
    control.perform_mapped_mod (1, 2);
    EXPECT_EQ (host.calls, juce::StringArray ({"show macro 2", "show mod 2 0"}));
}

TEST (MapMenuDispatch, WithoutParameterOrListenerNothingHappens)
{
    qdk_midi::Parameter parameter ("/osc/level");
    Recording_Host host;
    qdk_gui::MyTextButton unbound ("a"), unhosted ("b");
    unbound.listener = &host;
    unhosted.parameter = &parameter;
    // Id 21 does produce a call when both pointers are set, so the silence here is due to the one
    // that is missing.
    unbound.perform_map_action (21, {});
    unhosted.perform_map_action (21, {});
    EXPECT_TRUE (host.calls.isEmpty());
}

/** The edition's parameter set on a processor whose synth port is an in-memory pair. */
class MapMenuMidi : public vx_test::MidiEngineFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is prepared first, since the device list and make() used below come
        // from it.
        MidiEngineFixture::SetUp();
        pair = devices.add_pair ("ZORVASYNTH KB");
        settings = std::make_unique<qdk_vx::Zorva::AppState> (nullptr);
        set = std::make_unique<qdk_vx::Zorva::Parameters> (settings.get());
        auto& e = make (set.get(), 113);
        set->set_midi_processor (&e);
        set->create_parameters();
        e.midi_channel = 1;
        e.get_port (0)->set_midi_channel (0, 1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // both ports being open.
        ASSERT_TRUE (e.open_ports (0, "ZORVASYNTH KB", false));
        ASSERT_TRUE (e.open_output_by_name (0, "ZORVASYNTH KB", false));

        control.listener = &host;
        capture.control = &control;
        capture.processor = &e;
        capture.port = e.get_port (qdk_midi::MIDIProcessor::control_surface_port);
    }

    void TearDown() override
    {
        // The processor was built on the parameter set, so it goes before the set does. The
        // settings, whose address the set received, stay alive until the fixture itself is
        // destroyed.
        processor.reset();
        set.reset();
        MidiEngineFixture::TearDown();
    }

    /** The first parameter of the table that goes out as a controller or an NRPN. */
    qdk_midi::Parameter* controller_parameter()
    {
        // Empty table entries are skipped, and the range must not be a single value, so that min
        // and max are two different settings. Returns null if nothing fits, which the tests assert
        // against.
        for (int i = 0; i < set->size(); ++i)
            if (auto* p = set->get_param (i);
                p != nullptr && (p->midi.cc >= 0 || p->midi.nrpn_msb >= 0) && p->midi.max > p->midi.min)
                return p;
        return nullptr;
    }

    std::vector<juce::uint8> take_sent()
    {
        // Reads and then clears, so a call returns just the bytes sent since the previous one.
        auto sent = devices.get_sent_bytes (pair.output.identifier);
        devices.clear_sent (pair.output.identifier);
        return sent;
    }

    qdk_platform::InMemoryMidiDevices::Pair pair;
    std::unique_ptr<qdk_vx::Zorva::AppState> settings;
    std::unique_ptr<qdk_vx::Zorva::Parameters> set;
    Recording_Host host;
    qdk_gui::MyTextButton control{"b"};
    qdk_gui::UIControl::Map_Menu_Capture capture;
};

TEST_F (MapMenuMidi, ResetToPatchSendsTheValueEvenWhenItIsUnchanged)
{
    auto* p = controller_parameter();
    ASSERT_NE (p, nullptr);
    control.parameter = p;

    // The patch value is the maximum and the current value the minimum, so the first reset has to
    // change the parameter. The bytes caused by this preparation are thrown away by take_sent().
    const int patch_value = p->midi.max;
    p->set_saved_value (patch_value);
    p->set_val (p->midi.min);
    take_sent();

    control.perform_map_action (qdk_gui::map_menu_ids::reset_to_patch, capture);
    EXPECT_EQ (p->get_value(), patch_value);
    const auto first = take_sent();
    ASSERT_FALSE (first.empty());
    // The upper four bits of a MIDI status byte give the message type, and 0xB0 is a control
    // change. This holds for an NRPN too, since it is sent as a series of control changes.
    EXPECT_EQ (first[0] & 0xF0, 0xB0);

    // Already at the patch value: set_val changes nothing, the value still goes out.
    control.perform_map_action (qdk_gui::map_menu_ids::reset_to_patch, capture);
    EXPECT_EQ (take_sent(), first);

    control.perform_map_action (qdk_gui::map_menu_ids::reset_to_default, capture);
    EXPECT_EQ (p->get_value(), p->get_default_raw());
    EXPECT_FALSE (take_sent().empty());
}

TEST_F (MapMenuMidi, LearnBindsOnTheMessageThreadAndFiresOnce)
{
    auto* p = controller_parameter();
    ASSERT_NE (p, nullptr);
    control.parameter = p;
    auto* port = capture.port;
    ASSERT_NE (port, nullptr);

    control.perform_map_action (qdk_gui::map_menu_ids::midi_learn, capture);
    ASSERT_TRUE (port->has_learn_callback());

    // The port offers learned controllers on the MIDI input thread.
    bool first = false, second = true;
    // The first offer uses up the learn request, so controller 6 is refused although nothing has
    // been bound yet. Joining the thread before the flags are read makes their values visible here
    // without a race.
    std::thread input (
        [&]
        {
            first = port->offer_to_learn (5);
            second = port->offer_to_learn (6);
        });
    input.join();
    EXPECT_TRUE (first);
    EXPECT_FALSE (second);
    EXPECT_EQ (port->get_control_at (5), nullptr) << "bound off the message thread";

    // The binding was posted to the message thread and takes effect once the loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (port->get_control_at (5), &control);
    EXPECT_EQ (port->get_param_at (5), p);
    EXPECT_EQ (port->get_control_at (6), nullptr);
}

TEST_F (MapMenuMidi, LearnForAControlDestroyedMeanwhileBindsNothing)
{
    auto* p = controller_parameter();
    ASSERT_NE (p, nullptr);
    auto gone = std::make_unique<qdk_gui::MyTextButton> ("gone");
    gone->parameter = p;
    gone->listener = &host;
    capture.control = gone.get();
    gone->perform_map_action (qdk_gui::map_menu_ids::midi_learn, capture);
    // The offer is still accepted because the request is armed. The control is destroyed before
    // the posted binding runs, so that binding has to notice and leave controller 5 free.
    EXPECT_TRUE (capture.port->offer_to_learn (5));
    gone.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (capture.port->get_control_at (5), nullptr);
}

TEST_F (MapMenuMidi, UnlearnClearsTheCapturedIndexAndRefusesMinusOne)
{
    auto* p = controller_parameter();
    ASSERT_NE (p, nullptr);
    control.parameter = p;
    auto* port = capture.port;

    for (int index : {-1, 0})
    {
        SCOPED_TRACE (index);
        // The mapping is set up again in both passes, so the outcome depends on the captured index
        // alone: -1 stands for nothing learned and leaves slot 0 as it is, while 0 clears its
        // control and its parameter.
        port->set_mapped_control (0, &control);
        port->set_param_at (0, p);
        capture.learned_index = index;
        control.perform_map_action (qdk_gui::map_menu_ids::midi_unlearn, capture);
        const bool cleared = index == 0;
        EXPECT_EQ (port->get_control_at (0) == nullptr, cleared);
        EXPECT_EQ (port->get_param_at (0) == nullptr, cleared);
    }
}
} // namespace
