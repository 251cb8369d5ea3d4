#include "editions/zorva/EmulatedZorvasynth.h"
#include "editions/zorva/Parameters.h"
#include "editions/zorva/ZorvaSysexProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "params/Parameter.h"
#include "editions/zorva/ZorvaMidiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <future>

// One patch along the whole road without a window: the instrument's slot is fetched into the
// edition's parameter set, single values go out as controllers through the MIDI processor, and the
// edited patch goes back to the instrument's scratch slot.

namespace
{
using Z = qdk_vx::Zorva::Parameters;
using Bytes = std::vector<juce::uint8>;
using qdk_vx::Zorva::Sysex_Processor;

constexpr int fetched_slot = 5;
constexpr int late_answer_bound_ms = 5000;
constexpr int posted_work_ms = 50; // a decode posted to the message thread runs within it

// Controllers no table row uses; the pair's low half travels on controller + 32.
constexpr int plain_controller = 21;
constexpr int pair_controller = 20;
constexpr int pair_low_controller = pair_controller + 32;
/** The value type of a byte-wide value (0..255), which a controller pair needs to map its low half. */
constexpr int byte_value_type = 10;

class HeadlessRoad : public vx_test::Zorva_Midi
{
protected:
    void SetUp() override
    {
        Zorva_Midi::SetUp();
        z = &add_instance();
        ASSERT_TRUE (z->connect());
        ASSERT_TRUE (road().output_enabled.load());
    }

    vx_test::Observed_Zorva_Processor& road() { return *z->processor; }
    Sysex_Processor& zorva() { return z->zorva(); }
    qdk_platform::EmulatedZorvasynth& synth() { return z->synth; }
    Z& set() { return *z->set; }
    const qdk_app::AppState* settings() { return &z->app.settings; }

    /** Adds a controller parameter the table has no row for and binds it on port 0, as a panel does. */
    qdk_midi::Parameter* add_controller (const juce::String& path, int controller, bool pair, juce::Component& control)
    {
        qdk_midi::Parameter p (path);
        p.midi.cc = controller;
        p.midi.cc_pair = pair;
        if (pair)
            p.set_type (byte_value_type);
        if (!p.add_to (set()))
            return nullptr;

        auto* added = set().get_param (set().size() - 1);
        if (added == nullptr || added->path != path ||
            !road().map_control (0, added->index, &control, added->midi.part + 1, added->midi.cc_pair))
            return nullptr;
        return added;
    }

    void from_instrument (std::initializer_list<juce::MidiMessage> messages)
    {
        Zorva_Midi::from_instrument (*z, messages);
    }

    qdk_midi::Parameter& param (const juce::String& name) { return z->param (name); }

    /** The channel messages the instrument received, as bytes in order. */
    Bytes received_bytes() const
    {
        Bytes bytes;
        for (const auto& m : z->synth.get_channel_messages())
            bytes.insert (bytes.end(), m.getRawData(), m.getRawData() + m.getRawDataSize());
        return bytes;
    }

    /** Fetches the slot into the edited patch and waits for the decode. */
    bool fetch (int slot) { return Zorva_Midi::fetch (*z, slot); }

    /** Uploads an image to a slot from a worker thread, as the bulk transfer task does. */
    bool upload (int slot, const Bytes& image)
    {
        return std::async (std::launch::async,
                           [&]
                           {
                               return zorva().send_preset (Sysex_Processor::patch_part, 0, false, slot, -1,
                                                           image.data(), false, nullptr, false, false);
                           })
            .get();
    }

    /** Lets every answer on its way arrive, late ones too, then runs what they posted. */
    void settle()
    {
        ASSERT_TRUE (devices.wait_until_idle (late_answer_bound_ms));
        vx_test::runMessageLoopFor (posted_work_ms);
    }

    juce::StringArray monitor_texts()
    {
        juce::StringArray texts;
        for (const auto& line : road().get_monitor().get_lines_copy())
            texts.add (line.text);
        return texts;
    }

    bool monitor_has (const juce::String& text) { return monitor_texts().contains (text); }

    /** What the edited patch holds: every parameter's value, and the name. */
    std::vector<int> edited_values()
    {
        std::vector<int> values;
        for (int i = 0; i < set().size(); ++i)
            values.push_back (set().get_param (i)->get_value());
        return values;
    }

    vx_test::Zorva_Instance* z = nullptr;
    std::array<juce::Component, 2> controls; // bound controls of the added parameters
};

Bytes bytes (std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b.push_back ((juce::uint8) v);
    return b;
}

/** The first parameter of a kind, by its MIDI fields. */
qdk_midi::Parameter* first_of (Z& set, const std::function<bool (const qdk_midi::Parameter&)>& kind)
{
    for (int i = 0; i < set.size(); ++i)
        if (auto* p = set.get_param (i); p != nullptr && kind (*p))
            return p;
    return nullptr;
}
} // namespace

TEST_F (HeadlessRoad, FetchedSlotShowsEveryValueOfTheInstrument)
{
    vx_test::Random_Patch patch (settings());
    ASSERT_EQ (set().size(), patch.set.size());
    ASSERT_TRUE (synth().set_slot (fetched_slot, patch.image));

    ASSERT_TRUE (fetch (fetched_slot));

    juce::StringArray differing;
    for (int i = 0; i < set().size(); ++i)
    {
        auto* fetched = set().get_param (i);
        auto* sent = patch.set.get_param (i);
        if (fetched->midi.sysex_offset < 0)
            continue;
        const bool text =
            fetched->midi.type == qdk_midi::Sysex_Type::name || fetched->midi.type == qdk_midi::Sysex_Type::text;
        if (text ? fetched->get_text() != sent->get_text() : fetched->get_value() != sent->get_value())
            differing.add (fetched->path + " " + juce::String (fetched->get_value()) + " instead of " +
                           juce::String (sent->get_value()));
    }
    EXPECT_TRUE (differing.isEmpty()) << differing.size() << " differ: " << differing.joinIntoString (", ");
    EXPECT_EQ (param ("/patch/name").get_text(), "Road Test");
}

// The table carries every live value as a 14-bit NRPN: a plain one, a bipolar one and one with a fixed
// selector in the data MSB. Plain controllers and controller pairs are checked on parameters added below.
TEST_F (HeadlessRoad, SingleValuesReachTheInstrumentAsNrpns)
{
    auto* negative =
        first_of (set(), [] (auto& p) { return p.midi.nrpn_msb >= 0 && p.midi.nrpn_index < 0 && p.midi.min < 0; });
    auto* fourteen =
        first_of (set(), [] (auto& p)
                  { return p.midi.nrpn_msb >= 0 && p.midi.fourteen_bit && p.midi.nrpn_index < 0 && p.midi.max > 127; });
    auto* selected = first_of (set(), [] (auto& p) { return p.midi.nrpn_msb >= 0 && p.midi.nrpn_index >= 0; });

    for (auto* p : {fourteen, negative, selected})
    {
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (p->path);
        const int value = p->get_value() == p->midi.max ? p->midi.min : p->midi.max;
        const int number = p->value_to_midi (value, false, false);
        const int msb = p->midi.nrpn_msb, lsb = p->midi.nrpn_lsb;

        Bytes expected = bytes ({0xB0, 0x63, msb, 0xB0, 0x62, lsb});
        if (p == selected)
            expected.insert (expected.end(),
                             {0xB0, 0x06, (juce::uint8) p->midi.nrpn_index, 0xB0, 0x26, (juce::uint8) (number & 0x7F)});
        else
            expected.insert (expected.end(), {0xB0, 0x06, (juce::uint8) ((number >> 7) & 0x7F), 0xB0, 0x26,
                                              (juce::uint8) (number & 0x7F)});

        synth().clear_received();
        EXPECT_TRUE (road().set_param_value (0, 1, p->index, value, true, false));
        EXPECT_EQ (p->get_value(), value);
        EXPECT_EQ (received_bytes(), expected) << p->midi.min << ".." << p->midi.max << " " << number;
    }
}

TEST_F (HeadlessRoad, EditedPatchUploadsToTheScratchSlot)
{
    vx_test::Random_Patch patch (settings());
    ASSERT_TRUE (synth().set_slot (fetched_slot, patch.image));
    ASSERT_TRUE (fetch (fetched_slot));

    auto* edited = first_of (set(), [] (auto& p) { return p.midi.nrpn_msb >= 0 && p.midi.max > p.midi.min; });
    ASSERT_NE (edited, nullptr);
    const int value = edited->get_value() == edited->midi.max ? edited->midi.min : edited->midi.max;
    EXPECT_TRUE (road().set_param_value (0, 1, edited->index, value, true, false));

    const auto expected = road().get_buffer_image();
    ASSERT_EQ ((int) expected.size(), Z::patch_image_length);
    EXPECT_NE (expected, patch.image);

    const int scratch = zorva().get_scratch_slot();
    const bool ok = std::async (std::launch::async,
                                [&] { return zorva().send_to_edit_slot (Sysex_Processor::patch_part, 0, nullptr); })
                        .get();
    EXPECT_TRUE (ok);
    EXPECT_EQ (synth().get_last_uploaded_slot(), scratch);

    // The upload files the image under its slot; every other byte is the encode of the parameters.
    namespace P = qdk_vx::Zorva::Protocol;
    auto stamped = expected;
    stamped[(size_t) P::image_patch_offset] = (juce::uint8) P::patch_of (scratch);
    stamped[(size_t) P::image_bank_offset] = (juce::uint8) P::bank_of (scratch);
    EXPECT_EQ (synth().get_slot (scratch), stamped);
}

// No table row is a plain controller or a controller pair, so the real set gets one of each added.
TEST_F (HeadlessRoad, SingleValuesReachTheInstrumentAsControllersAndPairs)
{
    auto* plain = add_controller ("/road/plain_cc", plain_controller, false, controls[0]);
    auto* pair = add_controller ("/road/pair_cc", pair_controller, true, controls[1]);
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (pair, nullptr);

    synth().clear_received();
    EXPECT_TRUE (road().set_param_value (0, 1, plain->index, 100, true, false));
    EXPECT_EQ (plain->get_value(), 100);
    EXPECT_EQ (received_bytes(), bytes ({0xB0, plain_controller, 100}));

    const std::pair<int, int> halves[] = {{255, 0x40}, {254, 0x00}};
    for (const auto& [value, low] : halves)
    {
        synth().clear_received();
        EXPECT_TRUE (road().set_param_value (0, 1, pair->index, value, true, false));
        EXPECT_EQ (pair->get_value(), value);
        EXPECT_EQ (received_bytes(), bytes ({0xB0, pair_controller, 0x7F, 0xB0, pair_low_controller, low})) << value;
    }
}

TEST_F (HeadlessRoad, AControllerPairFromTheInstrumentArrivesAsOneValue)
{
    auto* pair = add_controller ("/road/pair_cc", pair_controller, true, controls[0]);
    ASSERT_NE (pair, nullptr);
    const int before = pair->get_value();

    from_instrument ({juce::MidiMessage::controllerEvent (1, pair_controller, 127)});
    EXPECT_EQ (pair->get_value(), before) << "the high half waits for the low one";

    from_instrument ({juce::MidiMessage::controllerEvent (1, pair_low_controller, 64)});
    EXPECT_EQ (pair->get_value(), 255);
    EXPECT_EQ (pair->names.pending_pair_value.load(), -1);
}

//==============================================================================
// Faults on the way back from the instrument. Whatever the instrument gets wrong, the edited patch
// keeps what it held: nothing half-loaded, nothing from an earlier fetch.

namespace
{
using Fault = qdk_platform::EmulatedZorvasynth::Fault;
namespace P = qdk_vx::Zorva::Protocol;

constexpr int good_slot = 3;
constexpr int uploaded_slot = 9;
constexpr int late_ms = 1800; // past the upload's give-up of a silent fetch (1000 ms) and the upload itself

int count_of (const juce::StringArray& lines, const juce::String& line)
{
    return (int) std::count (lines.begin(), lines.end(), line);
}
} // namespace

// A fetch that an upload gives up keeps nothing: a completion that turns up afterwards (here the
// upload's own, repeated late) loads neither its half nor its whole but stale image.
TEST_F (HeadlessRoad, AGivenUpFetchLeavesNothingForALaterCompletion)
{
    struct Case
    {
        const char* what;
        Fault fault;
        int code, skip;
    };
    const Case cases[] = {
        {"stalled after 10 of 22 packets", Fault::stall_transfer, P::cmd_transfer_packet, 10},
        {"completion damaged", Fault::corrupt_checksum, P::cmd_transfer_completed, 0},
    };

    vx_test::Random_Patch patch (settings());
    ASSERT_TRUE (synth().set_slot (fetched_slot, patch.image));
    ASSERT_TRUE (fetch (good_slot));
    const auto before = edited_values();
    const int loads = road().get_edited_loads();
    synth().set_late_delay_ms (late_ms);

    const juce::String given_up = "Fetch patch bank: 0, patch: 5 fail";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int lines = count_of (monitor_texts(), given_up);
        synth().add_fault (c.fault, c.code, 1, c.skip);
        zorva().start_fetch (Sysex_Processor::patch_part, 0, false, fetched_slot, nullptr, {});
        settle();
        EXPECT_EQ (zorva().get_busy(), 1);

        synth().add_fault (Fault::late_repeat, P::cmd_transfer_completed);
        EXPECT_TRUE (upload (uploaded_slot, qdk_platform::EmulatedZorvasynth::make_initial_image (uploaded_slot)));
        EXPECT_EQ (count_of (monitor_texts(), given_up), lines + 1);
        EXPECT_EQ (zorva().get_busy(), 0);
        EXPECT_TRUE (zorva().get_packet_buffer().empty());

        settle();
        EXPECT_EQ (road().get_edited_loads(), loads);
        EXPECT_EQ (edited_values(), before);
        synth().clear_faults();
    }

    // The instrument answers again: the next fetch loads the slot whole.
    ASSERT_TRUE (fetch (fetched_slot));
    EXPECT_EQ (road().get_last_edited(), patch.image);
}

// A packet that comes twice would shift the rest of the image: the fetch fails, says so and loads nothing.
TEST_F (HeadlessRoad, APacketOutOfSequenceFailsTheFetch)
{
    vx_test::Random_Patch patch (settings());
    ASSERT_TRUE (synth().set_slot (fetched_slot, patch.image));
    ASSERT_TRUE (fetch (good_slot));
    const auto before = edited_values();
    const int loads = road().get_edited_loads();

    synth().add_fault (Fault::duplicate_answer, P::cmd_transfer_packet, 1, 5);
    zorva().start_fetch (Sysex_Processor::patch_part, 0, false, fetched_slot, nullptr, {});
    settle();

    EXPECT_TRUE (monitor_has ("Fetch packet 6/22 out of sequence, expected 7/22: nothing loaded"));
    EXPECT_EQ (zorva().get_busy(), 0);
    EXPECT_EQ (road().get_edited_loads(), loads);
    EXPECT_EQ (edited_values(), before);

    ASSERT_TRUE (fetch (fetched_slot));
    EXPECT_EQ (road().get_last_edited(), patch.image);
}

// Only the answer to the system's own "End transfer" completes a fetch. A completion that comes
// before the last packet, or while a new fetch waits for its first, finds nothing to load: not the
// packets so far, and not the whole image an earlier fetch of another slot had gathered.
TEST_F (HeadlessRoad, ACompletionOutOfTurnLoadsNothing)
{
    struct Case
    {
        const char* what;
        Fault fault;
        int code, skip, slot;
        const char* line;
    };
    const Case cases[] = {
        {"after 10 of 22 packets", Fault::stall_transfer, P::cmd_transfer_packet, 10, fetched_slot,
         "Transfer completed early, 10/22 packets: nothing loaded"},
        {"before a new fetch's first packet", Fault::drop_answer, P::cmd_start_transfer, 0, good_slot, nullptr},
    };

    vx_test::Random_Patch patch (settings());
    ASSERT_TRUE (synth().set_slot (fetched_slot, patch.image));
    ASSERT_TRUE (fetch (good_slot));
    const auto before = edited_values();
    const int loads = road().get_edited_loads();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.line == nullptr)
        {
            // A whole image of the random slot is gathered, but its completion arrives damaged.
            synth().add_fault (Fault::corrupt_checksum, P::cmd_transfer_completed);
            zorva().start_fetch (Sysex_Processor::patch_part, 0, false, fetched_slot, nullptr, {});
            settle();
            ASSERT_EQ ((int) zorva().get_packet_buffer().size(), P::transfer_data_size);
        }

        synth().add_fault (c.fault, c.code, 1, c.skip);
        zorva().start_fetch (Sysex_Processor::patch_part, 0, false, c.slot, nullptr, {});
        settle();

        const auto stray = P::pack (P::make_body (P::cmd_transfer_completed));
        ASSERT_TRUE (
            devices.inject (synth().get_port().input.identifier, juce::MidiMessage (stray.data(), (int) stray.size())));
        settle();

        if (c.line != nullptr)
        {
            EXPECT_TRUE (monitor_has (c.line));
        }
        EXPECT_EQ (road().get_edited_loads(), loads);
        EXPECT_EQ (edited_values(), before);
        synth().clear_faults();
    }

    ASSERT_TRUE (fetch (fetched_slot));
    EXPECT_EQ (road().get_last_edited(), patch.image);
}
