#include "editions/zorva/ZorvaMidiFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "app/Log.h"
#include "midi/MIDI_Monitor_Buffer.h"
#include "support/MidiIoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

// The edition's MIDI processor as it ships, between the real parameter set and an emulated
// instrument on in-memory devices.

namespace
{
using namespace vx_test;
using Bytes = std::vector<juce::uint8>;
using Fault = qdk_platform::EmulatedZorvasynth::Fault;
using Zorva_Sysex = qdk_vx::Zorva::Sysex_Processor;
namespace P = qdk_vx::Zorva::Protocol;

constexpr int scratch_slot = 1023;
constexpr int bank_select_lsb = 32;
constexpr int nrpn_msb = 99, nrpn_lsb = 98, data_msb = 6, data_lsb = 38;
constexpr int mod_source_msb = 62;
constexpr int mod_slot = 5;   // "/mod_6", the sixth slot, is slot 5 on the wire
constexpr int quiet_ms = 400; // longer than the follow delay (200 ms) with room to spare

Bytes bytes (std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b.push_back ((juce::uint8) v);
    return b;
}

/** The channel messages the instrument received, as bytes in order. */
Bytes received_bytes (const qdk_platform::EmulatedZorvasynth& synth)
{
    Bytes out;
    for (const auto& m : synth.get_channel_messages())
        out.insert (out.end(), m.getRawData(), m.getRawData() + m.getRawDataSize());
    return out;
}

int count_bodies (const qdk_platform::EmulatedZorvasynth& synth, const Bytes& body)
{
    const auto bodies = synth.get_received_bodies();
    return (int) std::count (bodies.begin(), bodies.end(), body);
}

int count_fetch_requests (const qdk_platform::EmulatedZorvasynth& synth)
{
    int n = 0;
    for (const auto& b : synth.get_received_bodies())
        n += !b.empty() && b[0] == P::cmd_fetch_patch ? 1 : 0;
    return n;
}

/** An image of the slot that the instrument's initial one is not: its name is given. */
Bytes named_image (int slot, const juce::String& name)
{
    auto image = qdk_platform::EmulatedZorvasynth::make_initial_image (slot);
    for (int i = 0; i < qdk_vx::Zorva::Parameters::patch_name_length; ++i)
        image[(size_t) (qdk_vx::Zorva::Parameters::patch_name_offset + i)] =
            (juce::uint8) (i < name.length() ? name[i] : 0);
    return image;
}

juce::String name_in_image (const Bytes& image)
{
    if ((int) image.size() < qdk_vx::Zorva::Parameters::patch_image_length)
        return {};
    return juce::String::createStringFromData (image.data() + qdk_vx::Zorva::Parameters::patch_name_offset,
                                               qdk_vx::Zorva::Parameters::patch_name_length)
        .trim();
}

juce::StringArray monitor_texts (qdk_midi::MIDIProcessor& processor)
{
    juce::StringArray texts;
    for (const auto& line : processor.get_monitor().get_lines_copy())
        texts.add (line.text);
    return texts;
}

/** Lets the instance follow the instrument's program changes, with the window when one is given. */
void follow_programs (Zorva_Instance& z, Following_Window* window, bool refresh)
{
    z.app.main_gui = window;
    z.app.settings.set_setting ("track_pc", 1, false);
    z.app.settings.set_setting ("track_pc_refresh", refresh ? 1 : 0, false);
}
} // namespace

//==============================================================================
TEST_F (Zorva_Midi, ConstructionFollowsTheFeatureFlagAndPutsPortZeroOnChannelOne)
{
    for (const bool os2 : {true, false})
    {
        SCOPED_TRACE (os2);
        auto& z = add_instance (os2 ? "ZORVASYNTH KB" : "ZORVASYNTH DR", os2);
        auto& p = *z.processor;

        EXPECT_EQ (p.max_nrpn_msb, os2 ? 113 : 76);
        EXPECT_EQ (p.get_port (0)->default_channel, 1);
        EXPECT_EQ (p.get_part_channel (0, 0), 1);
        EXPECT_EQ (p.current_part, Zorva_Sysex::patch_part);
        EXPECT_EQ (p.current_patch_type, 0);
        EXPECT_EQ (p.sysex_processor, &z.zorva());
        EXPECT_EQ (z.zorva().midi_processor, &p);
        EXPECT_EQ (z.zorva().get_scratch_slot(), os2 ? 1023 : 639);
    }
}

// The start-up road once the ports are open: the handshake logs the scratch slot and the first
// asynchronous update fetches the instrument's current patch into the edited patch.
TEST_F (Zorva_Midi, ConnectingLogsTheScratchSlotAndFetchesTheEditedPatch)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.synth.set_slot (0, named_image (0, "At Start")));

    ASSERT_TRUE (z.connect (true));
    EXPECT_TRUE (monitor_texts (*z.processor).contains ("Edit patch: 1023"));

    ASSERT_TRUE (runUntil ([&] { return z.processor->get_edited_loads() == 1; }, 5000));
    EXPECT_EQ (count_bodies (z.synth, bytes ({P::cmd_fetch_patch, 0x00, 0, 0})), 1);
    EXPECT_EQ (z.param ("/patch/name").get_text(), "At Start");
    EXPECT_EQ (z.zorva().get_busy(), 0);
}

// A SysEx message arriving at port 0's input goes through the engine's scan to the edition's
// handler; the fetched patch lands in the collection's work patch and the parameters, or in its
// library slot.
TEST_F (Zorva_Midi, AFetchedPatchArrivesThroughTheShippedProcessor)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    constexpr int bank_size = 8;
    qdk_midi::Presets bank ("Bank", "Patch", "Patches", bank_size, 1);
    for (int i = 0; i < bank_size; ++i)
        bank.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), i, "Init", false), false);
    bank.set_temp_preset (std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), 0, "Work", false), 0);
    z.app.main_bank = &bank;

    constexpr int slot = 7;
    auto image = named_image (slot, "Fetched");
    image[100] ^= 0x5A;
    ASSERT_TRUE (z.synth.set_slot (slot, image));

    ASSERT_TRUE (fetch (z, slot));
    EXPECT_EQ (z.processor->get_last_edited(), image);
    EXPECT_EQ (z.param ("/patch/name").get_text(), "Fetched");
    EXPECT_EQ (bank.get_temp_preset (0)->get_name (false, false), "Fetched");
    EXPECT_EQ (z.zorva().get_busy(), 0);

    // Into the library: the patch at the slot's index takes the image and its name.
    ASSERT_TRUE (z.synth.set_slot (2, named_image (2, "Library")));
    juce::WaitableEvent taken;
    z.zorva().start_fetch (Zorva_Sysex::patch_part, 0, true, 2, &taken, {});
    // The library belongs to the message thread: the patch is written there before the waiter is told.
    ASSERT_FALSE (taken.wait (200));
    ASSERT_TRUE (runUntil ([&] { return taken.wait (0); }, 5000));
    EXPECT_EQ (bank.get (2)->get_name (false, false), "Library");
    EXPECT_EQ (bank.get (2)->image.data, named_image (2, "Library"));
    EXPECT_EQ (z.param ("/patch/name").get_text(), "Fetched");

    z.app.main_bank = nullptr;
}

TEST_F (Zorva_Midi, FetchesAskForTheSlotTheyAreMeantFor)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());

    z.processor->fetch_edit_patch (true);
    ASSERT_TRUE (devices.wait_until_idle (2000));
    EXPECT_TRUE (z.synth.get_received_bodies().empty());

    // The audio processor's current program names the slot of fetch_patch: 137 is bank 1, patch 9.
    z.app.current_program = 137;
    EXPECT_FALSE (z.processor->fetch_patch (false));
    ASSERT_TRUE (runUntil ([&] { return z.processor->get_edited_loads() == 1; }, 5000));
    EXPECT_EQ (count_bodies (z.synth, bytes ({P::cmd_fetch_patch, 0x00, 1, 9})), 1);

    // The edited patch is fetched from the slot asked for last.
    z.processor->fetch_edit_patch (false);
    ASSERT_TRUE (runUntil ([&] { return z.processor->get_edited_loads() == 2; }, 5000));
    EXPECT_EQ (count_bodies (z.synth, bytes ({P::cmd_fetch_patch, 0x00, 1, 9})), 2);
}

//==============================================================================
// Program-change following.

TEST_F (Zorva_Midi, AFollowedProgramChangeFetchesTheSlotTheInstrumentSwitchedTo)
{
    auto& z = add_instance();
    Following_Window window;
    follow_programs (z, &window, true);
    ASSERT_TRUE (z.connect());
    ASSERT_TRUE (z.synth.set_slot (261, named_image (261, "Followed")));

    from_instrument (
        z, {juce::MidiMessage::controllerEvent (1, bank_select_lsb, 2), juce::MidiMessage::programChange (1, 5)});
    EXPECT_EQ (z.processor->tracked_slot.load(), 261);

    // The window and the audio processor hear of it on the message thread; the fetch waits.
    ASSERT_TRUE (runUntil ([&] { return !window.followed.empty(); }));
    EXPECT_EQ (window.followed, std::vector<int> ({261}));
    EXPECT_TRUE (window.all_on_message_thread);
    EXPECT_EQ (z.app.current_program, 261);
    EXPECT_EQ (count_fetch_requests (z.synth), 0);

    ASSERT_TRUE (runUntil ([&] { return z.processor->get_edited_loads() == 1; }, 5000));
    EXPECT_EQ (count_bodies (z.synth, bytes ({P::cmd_fetch_patch, 0x00, 0x02, 0x05})), 1);
    EXPECT_EQ (z.processor->get_last_edited(), named_image (261, "Followed"));
    EXPECT_EQ (z.param ("/patch/name").get_text(), "Followed");
}

TEST_F (Zorva_Midi, ASecondProgramChangeWithinTheDelayFetchesOnlyTheLastSlot)
{
    auto& z = add_instance();
    Following_Window window;
    follow_programs (z, &window, true);
    ASSERT_TRUE (z.connect());

    from_instrument (z, {juce::MidiMessage::controllerEvent (1, bank_select_lsb, 2),
                         juce::MidiMessage::programChange (1, 5), juce::MidiMessage::programChange (1, 6)});
    ASSERT_TRUE (runUntil ([&] { return z.processor->get_edited_loads() == 1; }, 5000));
    vx_test::runMessageLoopFor (quiet_ms);

    EXPECT_EQ (window.followed, std::vector<int> ({261, 262}));
    EXPECT_EQ (count_fetch_requests (z.synth), 1);
    EXPECT_EQ (count_bodies (z.synth, bytes ({P::cmd_fetch_patch, 0x00, 0x02, 0x06})), 1);
}

// Without the edition's window (or with "track_pc_refresh" off) nothing but the slot is followed.
TEST_F (Zorva_Midi, WithoutTheEditionsWindowOnlyTheSlotIsTracked)
{
    struct Case
    {
        const char* what;
        bool window, refresh;
        std::vector<int> followed;
    };
    const Case cases[] = {{"no window", false, true, {}}, {"no refresh", true, false, {5}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& z = add_instance (juce::String ("ZORVASYNTH ") + c.what);
        Following_Window window;
        follow_programs (z, c.window ? &window : nullptr, c.refresh);
        ASSERT_TRUE (z.connect());

        from_instrument (z, {juce::MidiMessage::programChange (1, 5)});
        EXPECT_EQ (z.processor->tracked_slot.load(), 5);
        vx_test::runMessageLoopFor (quiet_ms);

        EXPECT_EQ (window.followed, c.followed);
        EXPECT_EQ (z.app.current_program, c.window ? 5 : 0);
        EXPECT_EQ (count_fetch_requests (z.synth), 0);
    }
}

// The bank of the instrument's last bank select belongs to the instance that received it.
TEST_F (Zorva_Midi, EachInstanceFollowsTheBankOfItsOwnInstrument)
{
    auto& first = add_instance ("ZORVASYNTH KB");
    auto& second = add_instance ("ZORVASYNTH DR");
    for (auto* z : {&first, &second})
    {
        follow_programs (*z, nullptr, false);
        ASSERT_TRUE (z->connect());
    }

    from_instrument (first, {juce::MidiMessage::controllerEvent (1, bank_select_lsb, 2)});
    from_instrument (second, {juce::MidiMessage::programChange (1, 5)});
    from_instrument (first, {juce::MidiMessage::programChange (1, 5)});

    EXPECT_EQ (second.processor->tracked_slot.load(), 5);
    EXPECT_EQ (first.processor->tracked_slot.load(), 261);
    EXPECT_EQ (second.processor->get_program_bank(), 0);
}

//==============================================================================
// The modulation matrix: destinations on their source's address.

TEST_F (Zorva_Midi, ModulationDestinationsGoOutOnTheirSourcesAddress)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    auto& dest = z.param ("/mod6/dest");

    struct Case
    {
        int value;
        Bytes wire;
    };
    // A value outside 0..16383 is split as it is, each half held to seven bits.
    const Case cases[] = {
        {1000, bytes ({0xB0, 0x63, 0x3E, 0xB0, 0x62, 0x05, 0xB0, 0x06, 0x07, 0xB0, 0x26, 0x68})},
        {16384 + 1000, bytes ({0xB0, 0x63, 0x3E, 0xB0, 0x62, 0x05, 0xB0, 0x06, 0x07, 0xB0, 0x26, 0x68})},
        {0, bytes ({0xB0, 0x63, 0x3E, 0xB0, 0x62, 0x05, 0xB0, 0x06, 0x00, 0xB0, 0x26, 0x00})},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        z.synth.clear_received();
        z.processor->get_monitor().clear();

        EXPECT_TRUE (z.processor->output_nrpn (0, 1, dest.index, c.value, true));
        ASSERT_TRUE (devices.wait_until_idle (2000));
        EXPECT_EQ (received_bytes (z.synth), c.wire);

        // One entry, which names the destination's own address for every slot.
        const auto lines = z.processor->get_monitor().get_lines_copy();
        ASSERT_EQ (lines.size(), 1u);
        EXPECT_FALSE (lines[0].incoming);
        auto shown = c.wire;
        shown[2] = 0x3D;
        shown[5] = 0x3E;
        EXPECT_EQ (lines[0].bytes, shown);
        EXPECT_EQ (lines[0].text, dest.get_name() + " " + juce::String (c.value));
    }

    // Every other parameter goes the engine's own way, on its own address.
    auto& depth = z.param ("/mod6/depth");
    z.synth.clear_received();
    EXPECT_TRUE (z.processor->output_nrpn (0, 1, depth.index, 1000, true));
    ASSERT_TRUE (devices.wait_until_idle (2000));
    EXPECT_EQ (received_bytes (z.synth), bytes ({0xB0, 0x63, depth.midi.nrpn_msb, 0xB0, 0x62, depth.midi.nrpn_lsb, 0xB0,
                                                 0x06, 0x07, 0xB0, 0x26, 0x68}));
}

TEST_F (Zorva_Midi, AnIncomingValueOnASourcesAddressSetsTheSourceOrTheDestination)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    auto& source = z.param ("/mod6/source");
    auto& dest = z.param ("/mod6/dest");
    juce::Component source_control, dest_control;
    ASSERT_TRUE (z.processor->map_control (0, source.index, &source_control, 1, false));
    ASSERT_TRUE (z.processor->map_control (0, dest.index, &dest_control, 1, false));

    auto send = [&] (int value)
    {
        from_instrument (z, {juce::MidiMessage::controllerEvent (1, nrpn_msb, mod_source_msb),
                             juce::MidiMessage::controllerEvent (1, nrpn_lsb, mod_slot),
                             juce::MidiMessage::controllerEvent (1, data_msb, value / 128),
                             juce::MidiMessage::controllerEvent (1, data_lsb, value % 128)});
    };

    // A code of the source's list selects that source.
    const int source_entry = 3;
    ASSERT_GT (source.midi.midi_values.size(), source_entry);
    send (source.midi.midi_values[source_entry]);
    EXPECT_EQ (source.get_value(), source_entry);

    // Any other value is the destination's, as the destination sends it.
    const int dest_value = 10;
    const int dest_code = dest.value_to_midi (dest_value, false, false);
    ASSERT_FALSE (source.midi.midi_values.contains (dest_code));
    const int dest_before = dest.get_value();
    send (dest_code);
    EXPECT_NE (dest_before, dest_value);
    EXPECT_EQ (dest.get_value(), dest_value);
    EXPECT_EQ (source.get_value(), source_entry);
}

//==============================================================================
// Uploads.

// An upload answers whether the instrument took it: an instrument that never starts the transfer
// fails it, and a request the instrument cannot take sends nothing.
TEST_F (Zorva_Midi, UploadsAnswerWhetherTheInstrumentTookThem)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    auto in_background = [] (std::function<bool()> upload) { return std::async (std::launch::async, upload).get(); };

    const auto image = named_image (0, "Uploaded");
    EXPECT_TRUE (in_background ([&] { return z.processor->send_edit_patch (image); }));
    EXPECT_EQ (z.synth.get_last_uploaded_slot(), scratch_slot);
    EXPECT_TRUE (in_background ([&] { return z.processor->send_patch_to_slot (12, image, false, false); }));
    EXPECT_EQ (z.synth.get_last_uploaded_slot(), 12);

    z.synth.add_fault (Fault::drop_answer, P::cmd_start_transfer, 2);
    EXPECT_FALSE (in_background ([&] { return z.processor->send_edit_patch (image); }));
    EXPECT_FALSE (in_background ([&] { return z.processor->send_patch_to_slot (12, image, false, false); }));

    // Nothing is sent for no slot, a slot past the instrument's memory, or a cut image.
    ASSERT_TRUE (devices.wait_until_idle (2000));
    z.synth.clear_received();
    const Bytes cut (image.begin(), image.begin() + 100);
    EXPECT_FALSE (in_background ([&] { return z.processor->send_patch_to_slot (-1, image, false, false); }));
    EXPECT_FALSE (in_background ([&] { return z.processor->send_patch_to_slot (P::slot_count, image, false, false); }));
    EXPECT_FALSE (in_background ([&] { return z.processor->send_patch_to_slot (3, cut, false, false); }));
    EXPECT_FALSE (in_background ([&] { return z.processor->send_edit_patch (cut); }));
    ASSERT_TRUE (devices.wait_until_idle (2000));
    EXPECT_TRUE (z.synth.get_received_bodies().empty());
}

// A caller may stop waiting for a background send (Cancel during a burn); the processor still owns
// it: going away, it makes the send give up its wait at once and waits for it to end.
TEST_F (Zorva_Midi, ABackgroundSendLeftBehindEndsBeforeTheProcessorGoes)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    z.synth.add_fault (Fault::drop_answer, P::cmd_burn_completed, -1);

    auto* processor = z.processor.get();
    const auto image = named_image (0, "Burnt");
    auto send = processor->start_background_send ([processor, image]
                                                  { return processor->send_patch_to_slot (7, image, false, true); });

    ASSERT_TRUE (runUntil (
        [&]
        {
            const auto bodies = z.synth.get_received_bodies();
            return std::any_of (bodies.begin(), bodies.end(),
                                [&] (const Bytes& b) { return !b.empty() && b[0] == P::cmd_burn_request; });
        },
        5000));
    EXPECT_FALSE (send->done.wait (0)); // still waiting for the burn's answer

    instances.clear();
    EXPECT_TRUE (send->done.wait (0));
    EXPECT_FALSE (send->ok.load());
}

// Without an image the upload takes the collection's work patch or its current patch.
TEST_F (Zorva_Midi, AnUploadWithoutAnImageTakesTheWorkOrTheCurrentPatch)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    qdk_midi::Presets bank ("Bank", "Patch", "Patches", 2, 1);
    bank.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), 0, "Current", false), false);
    bank.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), 1, "Other", false), false);
    bank.set_temp_preset (std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), 0, "Work", false), 0);
    z.app.main_bank = &bank;

    auto name_in_slot = [&] (int slot) { return name_in_image (z.synth.get_slot (slot)); };
    auto upload = [&] (int slot, bool use_temporary, bool burn)
    {
        return std::async (std::launch::async,
                           [&] { return z.processor->send_patch_to_slot (slot, {}, use_temporary, burn); })
            .get();
    };

    EXPECT_TRUE (upload (40, true, false));
    EXPECT_EQ (name_in_slot (40), "Work");
    EXPECT_TRUE (upload (41, false, true));
    EXPECT_EQ (name_in_slot (41), "Current");
    EXPECT_TRUE (z.synth.get_burned (41).has_value());

    z.app.main_bank = nullptr;
}

TEST_F (Zorva_Midi, IncomingValuesAreRefusedWhileAnUploadRuns)
{
    constexpr int late_start_ms = 600; // within the upload's wait for the start
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    auto& depth = z.param ("/mod6/depth");
    juce::Component control;
    ASSERT_TRUE (z.processor->map_control (0, depth.index, &control, 1, false));

    // Handled at once, as the input thread would: a message without a source counts as port 0.
    auto move_depth = [&] (int value)
    {
        const int code = depth.value_to_midi (value, false, false);
        for (const auto& m : {juce::MidiMessage::controllerEvent (1, nrpn_msb, depth.midi.nrpn_msb),
                              juce::MidiMessage::controllerEvent (1, nrpn_lsb, depth.midi.nrpn_lsb),
                              juce::MidiMessage::controllerEvent (1, data_msb, code / 128),
                              juce::MidiMessage::controllerEvent (1, data_lsb, code % 128)})
            z.processor->handleIncomingMidiMessage (nullptr, m);
    };

    z.synth.set_late_delay_ms (late_start_ms);
    z.synth.add_fault (Fault::late_answer, P::cmd_start_transfer);
    auto upload =
        std::async (std::launch::async, [&] { return z.processor->send_edit_patch (named_image (0, "Uploaded")); });
    ASSERT_TRUE (runUntil ([&] { return z.zorva().is_sending(); }));

    const int before = depth.get_value();
    const int moved = before == 100 ? 200 : 100;
    EXPECT_FALSE (z.processor->is_idle());
    move_depth (moved);
    EXPECT_EQ (depth.get_value(), before);

    EXPECT_TRUE (upload.get());
    EXPECT_TRUE (z.processor->is_idle());
    move_depth (moved);
    EXPECT_EQ (depth.get_value(), moved);
}

// The edition's parameter set puts a patch on the instrument through this processor.
TEST_F (Zorva_Midi, TheParameterSetUploadsPatchesThroughTheProcessor)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    ASSERT_TRUE (z.set->edit_slot_upload != nullptr);

    qdk_midi::Patch_Image image;
    image.data = named_image (0, "Applied");
    const bool ok =
        std::async (std::launch::async, [&] { return z.set->edit_slot_upload (Zorva_Sysex::patch_part, 0, image); })
            .get();
    EXPECT_TRUE (ok);
    EXPECT_EQ (z.synth.get_last_uploaded_slot(), scratch_slot);

    z.processor.reset();
    EXPECT_TRUE (z.set->edit_slot_upload == nullptr);
}

// A host's program change either picks a library patch by bank select, which goes to the scratch
// slot, or is passed on with the host's bank + 1.
TEST_F (Zorva_Midi, HostProgramChangesPickALibraryPatchOrArePassedOn)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());

    constexpr int bank_size = 256, banks = 2;
    qdk_midi::Presets bank ("Bank", "Patch", "Patches", bank_size, 1, banks);
    for (int i = 0; i < bank_size; ++i)
        bank.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), i, "Init", false), false);
    z.app.main_bank = &bank;

    // Bank MSB 17 is the main bank's second bank: program 3 is patch 131.
    bank.get (131)->set_name ("Chosen", true);
    z.processor->host_bank_msb = 17;
    z.processor->host_bank_lsb = 0;
    EXPECT_EQ (z.processor->find_program_patch (17, 3), bank.get (131));
    EXPECT_EQ (z.processor->find_program_patch (16 + banks, 3), nullptr);
    EXPECT_TRUE (z.processor->load_program (1, 3, false, true));
    ASSERT_TRUE (z.processor->wait_for_patch_uploads (5000));
    EXPECT_EQ (z.synth.get_last_uploaded_slot(), scratch_slot);
    EXPECT_EQ (name_in_image (z.synth.get_slot (scratch_slot)), "Chosen");

    // Below MSB 16 the program change goes to the instrument, with the bank one higher.
    z.synth.clear_received();
    z.processor->host_bank_msb = 3;
    EXPECT_TRUE (z.processor->load_program (1, 9, false, true));
    ASSERT_TRUE (devices.wait_until_idle (2000));
    EXPECT_EQ (received_bytes (z.synth), bytes ({0xB0, bank_select_lsb, 4, 0xC0, 9}));

    z.app.main_bank = nullptr;
}

TEST_F (Zorva_Midi, LoadedSettingsAreAnnouncedOnceMore)
{
    auto& z = add_instance();
    ProcessorReports reports;
    z.processor->add_listener (&reports);
    EXPECT_EQ (reports.settings_loads, 1);

    juce::PropertySet properties;
    z.processor->load_settings (properties);
    EXPECT_EQ (reports.settings_loads, 3);
    z.processor->remove_listener (&reports);
}

//==============================================================================
// On port 0 an incoming raw value has the parameter's minimum added before it is converted, unless
// the parameter has a MIDI range or is of a signed type. In this edition every parameter with a
// minimum other than 0 has one or the other (the oscillators' semitones are signed bytes), so each
// value arrives where the output sends it; the monitor shows the value the parameter takes.
TEST_F (Zorva_Midi, AnIncomingSignedValueLandsAndShowsAsTheValueSent)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());

    qdk_midi::Parameter* semi = nullptr;
    for (int i = 0; i < z.set->size() && semi == nullptr; ++i)
        if (auto* p = z.set->get_param (i); p != nullptr && p->path == "/oscs-osc1/semi")
            semi = p;
    ASSERT_NE (semi, nullptr);
    ASSERT_LT (semi->midi.min.load(), 0);
    juce::Component control;
    ASSERT_TRUE (z.processor->map_control (0, semi->index, &control, 1, false));

    for (const int value : {5, -5, 0})
    {
        SCOPED_TRACE (value);
        const int code = semi->value_to_midi (value, false, false);
        z.processor->get_monitor().clear();
        from_instrument (z, {juce::MidiMessage::controllerEvent (1, nrpn_msb, semi->midi.nrpn_msb),
                             juce::MidiMessage::controllerEvent (1, nrpn_lsb, semi->midi.nrpn_lsb),
                             juce::MidiMessage::controllerEvent (1, data_msb, semi->midi.nrpn_index),
                             juce::MidiMessage::controllerEvent (1, data_lsb, code & 0x7F)});
        EXPECT_EQ (semi->get_value(), value);

        const auto texts = monitor_texts (*z.processor);
        ASSERT_EQ (texts.size(), 1);
        EXPECT_TRUE (texts[0].endsWith (", real_val: " + juce::String (value))) << texts[0];
    }
}

// The monitor shows MIDI: how a fetched image was read, value by value, goes to the application's
// log while the monitor is on, not into the monitor, which keeps the fetch's own messages.
TEST_F (Zorva_Midi, HowAFetchedPatchWasReadGoesToTheLogAndTheMonitorShowsTheMessages)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    qdk_midi::Presets bank ("Bank", "Patch", "Patches", 1, 1);
    bank.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), 0, "Current", false), false);
    bank.set_temp_preset (std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), 0, "Work", false), 0);
    z.app.main_bank = &bank;
    ASSERT_TRUE (z.processor->is_monitoring());
    ASSERT_TRUE (z.synth.set_slot (3, named_image (3, "Read")));
    z.processor->get_monitor().clear();

    ASSERT_TRUE (fetch (z, 3));
    EXPECT_EQ (bank.get_temp_preset (0)->get_name (false, false), "Read");

    int decode_lines = 0, sysex_lines = 0;
    for (const auto& line : z.processor->get_monitor().get_lines_copy())
    {
        decode_lines +=
            line.text.startsWith ("set_preset_from_sysex: ") || line.text.startsWith ("store sysex: ") ? 1 : 0;
        sysex_lines += line.bytes.size() > 0 && line.bytes[0] == 0xF0 ? 1 : 0;
    }
    EXPECT_EQ (decode_lines, 0);
    EXPECT_GT (sysex_lines, 1) << "the fetch's messages";

    qdk_app::Log::flush();
    const auto log = qdk_app::Log::default_file().loadFileAsString();
    EXPECT_TRUE (log.contains ("set_preset_from_sysex: ")) << log.substring (0, 2000);

    z.app.main_bank = nullptr;
}
