/*
 * Follows values between the live parameters, the SysEx image and presets. store_sysex and
 * apply_sysex_to_parameters move them between parameters and image, outgoing_sysex and the load
 * calls between preset and image, and fetch_complete decodes a fetched image and then has it
 * shown. The fixture builds a new ImageLayout for each test, with the name at byte 0, shape and
 * sync in byte 10, depth at 12, level at 14 and notes at 20. Many checks rest on the returned
 * counts, whose rules differ from call to call. Decoding may run on another thread, while display
 * work waits for the message thread.
 */
#include "editions/zorva/tables/OscSemiCodec.h"
#include "midi/Sysex_Processor.h"
#include "support/SysexFakes.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Bytes = std::vector<juce::uint8>;
using qdk_midi::no_value;

class SysexProcessorTest : public vx_test::MessageLoop
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, so the base set-up has to be called by hand.
        MessageLoop::SetUp();
        layout = std::make_unique<vx_test::ImageLayout>();
    }

    qdk_midi::Sysex_Processor& sysex() { return layout->sysex; }
    qdk_midi::Sysex_Buffer& patch_buffer() { return *sysex().get_buffer (1, 0); }
    qdk_midi::Parameter& param (const juce::String& name) { return layout->get (name); }

    void set_live_values (int shape, int sync, int depth, int level, const juce::String& notes)
    {
        param ("/osc/shape").set_val (shape);
        param ("/osc/sync").set_val (sync);
        param ("/lfo/depth").set_val (depth);
        param ("/amp/level").set_val (level);
        param ("/patch/notes").set_val (notes, false);
    }

    std::unique_ptr<vx_test::ImageLayout> layout;
};

TEST_F (SysexProcessorTest, BuffersAreZeroedCopiesOfTheTemplates)
{
    auto* tmpl = layout->parameters->find_sysex_template (1, 0);
    // Puts a byte into the template, so that the zeros found after loading show that its layout is
    // copied and its contents are not.
    tmpl->get_image()[3] = 0x55;
    sysex().load_buffers (*layout->parameters);

    ASSERT_TRUE (sysex().has_patch_buffer());
    EXPECT_EQ (patch_buffer().image, Bytes (vx_test::ImageLayout::image_length, 0));
    EXPECT_NE (patch_buffer().get_image(), tmpl->get_image());
    EXPECT_EQ (patch_buffer().by_sysex_key.size(), 6u);
    EXPECT_EQ (sysex().get_buffer (-1, -1), &patch_buffer()); // the current part and kind
    EXPECT_EQ (sysex().get_buffer (2, 0), nullptr);
}

TEST_F (SysexProcessorTest, ParametersToImageToParametersIsTheIdentity)
{
    set_live_values (5, 1, -42, 77, "Warm pad");
    param ("/patch/name").set_val (juce::String ("Dusk"), false);

    // A null target means the processor's own patch buffer. It starts at zero and none of the four
    // numbers is 0, so each of them counts as written.
    const int stored = sysex().store_sysex (nullptr, -1, nullptr, false, false);
    EXPECT_EQ (stored, 5); // four numbers and the text; the name is not counted

    const auto& image = patch_buffer().image;
    // Shape and sync share this byte: 5 in the low bits and 1 in bit 3 give 5 + 8 = 13.
    EXPECT_EQ (image[10], 5 | (1 << 3));
    EXPECT_EQ (image[12], 0xD6); // -42 as 0xFFD6, low byte first
    EXPECT_EQ (image[13], 0xFF);
    EXPECT_EQ (image[14], 77);
    EXPECT_EQ (juce::String ((const char*) image.data() + 20, 8), "Warm pad");
    EXPECT_EQ (juce::String ((const char*) image.data(), 8), "Dusk    "); // names pad with spaces here

    // A copy of its own serves as the source, so the last check can tell whether applying wrote to
    // the buffer.
    const Bytes snapshot = image;
    // Each number must differ from the stored one, because apply does not count unchanged
    // parameters unless it is forced.
    set_live_values (0, 0, 0, 0, "other");
    param ("/patch/name").set_val (juce::String ("x"), false);

    // Only the four numbers are counted here. The text and the name are applied too, as checked
    // below, whereas store_sysex does count the text.
    const int applied = sysex().apply_sysex_to_parameters (nullptr, -1, snapshot.data(), false, false, false);
    EXPECT_EQ (applied, 4);
    EXPECT_EQ (param ("/osc/shape").get_value(), 5);
    EXPECT_EQ (param ("/osc/sync").get_value(), 1);
    EXPECT_EQ (param ("/lfo/depth").get_value(), -42);
    EXPECT_EQ (param ("/amp/level").get_value(), 77);
    EXPECT_EQ (param ("/patch/notes").get_text(), "Warm pad");
    EXPECT_EQ (param ("/patch/name").get_text(), "Dusk");
    EXPECT_GT (layout->engine.incoming_changes, 0);
    EXPECT_EQ (patch_buffer().image, snapshot);
}

TEST_F (SysexProcessorTest, StoreSkipsFieldsThatAlreadyHoldTheValue)
{
    set_live_values (3, 0, 10, 20, "abc");
    Bytes target (vx_test::ImageLayout::image_length, 0);
    // Sync is 0 and so is the target, so that field is skipped: three numbers and the text make 4.
    EXPECT_EQ (sysex().store_sysex (nullptr, -1, target.data(), false, false), 4);

    // Only the text (always written) counts the second time; a changed byte outside the fields stays.
    target[40] = 0x99;
    EXPECT_EQ (sysex().store_sysex (nullptr, -1, target.data(), false, false), 1);
    EXPECT_EQ (target[40], 0x99);

    param ("/amp/level").set_val (21);
    // Level went from 20 to 21, so one number and the text are written.
    EXPECT_EQ (sysex().store_sysex (nullptr, -1, target.data(), false, false), 2);
    EXPECT_EQ (target[14], 21);

    // Without a current part nothing is stored.
    layout->engine.part = -1;
    EXPECT_EQ (sysex().store_sysex (nullptr, -1, target.data(), false, false), 0);
}

TEST_F (SysexProcessorTest, ApplyWithForceCallsTheValueCallbacksOfUnchangedParameters)
{
    set_live_values (2, 0, 0, 50, {});
    // Brings image and parameters into line, so that the first apply below finds no difference.
    sysex().store_sysex (nullptr, -1, nullptr, false, false);

    int calls = 0, last = -1;
    param ("/amp/level")
        .add_value_callback (
            [&] (int v)
            {
                ++calls;
                last = v;
                return true;
            },
            false);

    EXPECT_EQ (sysex().apply_sysex_to_parameters (nullptr, -1, nullptr, false, false, false), 0);
    EXPECT_EQ (calls, 0);

    // With force all four numbers count, changed or not. The callback has run by the time the call
    // returns, because this is already the message thread.
    EXPECT_EQ (sysex().apply_sysex_to_parameters (nullptr, -1, nullptr, false, false, true), 4);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (last, 50);
}

TEST_F (SysexProcessorTest, ACallbackTakenOffBeforeADecodedValueArrivesIsNotCalled)
{
    // A patch decoded on the MIDI thread reaches the value callbacks later, on the message
    // thread: a panel that took its callback off in between (it closed) must not be called.
    set_live_values (2, 0, 0, 50, {});
    sysex().store_sysex (nullptr, -1, nullptr, false, false);

    std::atomic<int> calls{0};
    auto& level = param ("/amp/level");
    // The handle is what later takes off this one callback.
    const int handle = level.add_removable_value_callback (
        [&calls] (int)
        {
            ++calls;
            return true;
        },
        false);

    // Joined before the callback is taken off, so that the value is already on its way by then.
    // Force is needed because image and parameters agree, and an unchanged value would call
    // nothing.
    std::thread decoder ([this] { sysex().apply_sysex_to_parameters (nullptr, -1, nullptr, false, false, true); });
    decoder.join();

    EXPECT_TRUE (level.remove_value_callback (handle));
    // The waiting call gets its chance only while the loop runs; without this line a count of 0
    // would prove nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (calls.load(), 0);

    // A callback still there when the call runs gets the value.
    level.add_removable_value_callback (
        [&calls] (int)
        {
            ++calls;
            return true;
        },
        false);
    std::thread again ([this] { sysex().apply_sysex_to_parameters (nullptr, -1, nullptr, false, false, true); });
    again.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (calls.load(), 1);
}

TEST_F (SysexProcessorTest, ListsTravelInTheImageAsTheirAlternativeCodes)
{
    // Entry k goes out over MIDI as k x 8 and sits in the image as k.
    {
        qdk_midi::Parameter p ("/fx/type");
        // The first map holds the codes sent over MIDI, the second the codes kept in the image.
        p.set_value_names ({"Off", "Chorus", "Phaser", "Flanger"}).set_value_map ({0, 8, 16, 24}, {0, 1, 2, 3}, true);
        p.set_sysex_offset (40).add_to (*layout->parameters);
    }
    // Loaded again because the buffers are built from the parameter set, which has just gained a
    // field. The image pointer is taken only after this.
    sysex().load_buffers (*layout->parameters);
    auto& type = param ("/fx/type");
    const auto* image = patch_buffer().get_image();

    for (int entry = 0; entry < 4; ++entry)
    {
        SCOPED_TRACE (entry);
        type.set_val (entry);
        sysex().store_sysex (nullptr, -1, nullptr, false, false);
        // For entry 2 the image holds 2, the raw read gives 2 and the converted read gives 16.
        EXPECT_EQ (image[40], entry);
        EXPECT_EQ (sysex().get_param_sysex_buf (type, nullptr, -1, true, false), entry);
        // Read back as the primary code, which the parameter's conversion turns into the entry.
        EXPECT_EQ (sysex().get_param_sysex_buf (type, nullptr, -1, false, false), entry * 8);

        // Moves the parameter off the entry, or apply would have nothing to restore.
        type.set_val (entry == 0 ? 1 : 0);
        sysex().apply_sysex_to_parameters (nullptr, -1, nullptr, false, false, false);
        EXPECT_EQ (type.get_value(), entry);

        // Takes the same entry through a preset, whose values are entries and not MIDI codes.
        vx_test::MapPreset preset (sysex());
        preset.values = {{"/fx/type", entry}};
        sysex().outgoing_sysex (&preset, &preset.buffer, 1, false);
        EXPECT_EQ (preset.buffer.image[40], entry);

        vx_test::MapPreset decoded (sysex());
        decoded.buffer.image = preset.buffer.image;
        decoded.load_from_sysex_buffer();
        EXPECT_EQ (decoded.values["/fx/type"], entry);
    }

    // A field that already holds the entry's code is not written again: only the text counts.
    Bytes target (vx_test::ImageLayout::image_length, 0);
    sysex().store_sysex (nullptr, -1, target.data(), false, false);
    EXPECT_EQ (target[40], 3);
    EXPECT_EQ (sysex().store_sysex (nullptr, -1, target.data(), false, false), 1);
}

TEST_F (SysexProcessorTest, PresetToImageToPresetIsTheIdentity)
{
    vx_test::MapPreset preset (sysex());
    preset.name = "Night";
    preset.values = {{"/osc/shape", 6}, {"/osc/sync", 1}, {"/lfo/depth", 99}, {"/amp/level", 3}};
    preset.texts = {{"/patch/notes", "hello"}};

    EXPECT_EQ (sysex().outgoing_sysex (&preset, &preset.buffer, 1, false), 5);

    vx_test::MapPreset decoded (sysex());
    // Hands over only the bytes, so what decoded holds afterwards must come from the image.
    decoded.buffer.image = preset.buffer.image;
    EXPECT_EQ (decoded.load_from_sysex_buffer(), 5);
    EXPECT_EQ (decoded.values, preset.values);
    EXPECT_EQ (decoded.texts, preset.texts);
    EXPECT_EQ (decoded.name, "Night");

    // The name is padded with the processor's pad, here zeros.
    sysex().name_pad = 0;
    // "Night" fills bytes 0 to 4, so byte 5 is the first one that takes the pad.
    sysex().outgoing_sysex (&preset, &preset.buffer, 1, false);
    EXPECT_EQ (preset.buffer.image[5], 0);
}

TEST_F (SysexProcessorTest, OutgoingClearsItsTargetAndMarksMissingTexts)
{
    vx_test::MapPreset preset (sysex());
    preset.values = {{"/amp/level", 200}}; // outside 0..127: written as 0

    // Fills the image with a value that would remain wherever the target is not cleared.
    std::fill (preset.buffer.image.begin(), preset.buffer.image.end(), (juce::uint8) 0xEE);
    // Part -1 gives 0 and part 2 gives -1, yet both calls leave a cleared image behind, so a
    // caller cannot count on the old bytes after either result.
    EXPECT_EQ (sysex().outgoing_sysex (&preset, &preset.buffer, -1, false), 0);
    EXPECT_EQ (preset.buffer.image, Bytes (vx_test::ImageLayout::image_length, 0));

    std::fill (preset.buffer.image.begin(), preset.buffer.image.end(), (juce::uint8) 0xEE);
    EXPECT_EQ (sysex().outgoing_sysex (&preset, &preset.buffer, 2, false), -1); // no parameters there
    EXPECT_EQ (preset.buffer.image, Bytes (vx_test::ImageLayout::image_length, 0));

    // The two are level, which counts although its value was replaced by 0, and the placeholder
    // for the missing text.
    EXPECT_EQ (sysex().outgoing_sysex (&preset, &preset.buffer, 1, false), 2);
    EXPECT_EQ (juce::String ((const char*) preset.buffer.image.data() + 20, 11), "<not found>");
    // The placeholder takes 11 bytes from byte 20 on, so byte 31 is the first one after it.
    EXPECT_EQ (preset.buffer.image[31], 0);
    EXPECT_EQ (preset.buffer.image[14], 0);
    EXPECT_EQ (preset.buffer.image[10], 0);                                         // absent values write nothing
    EXPECT_EQ (juce::String ((const char*) preset.buffer.image.data(), 4), "Init"); // empty name: default
}

TEST_F (SysexProcessorTest, DecodingCountsEmptyTextsAndKeepsPreservedBytes)
{
    // Covers bytes 50 to 52. Decoding copies them into the preset as they are, while the fixed
    // chunk below carries its own bytes.
    sysex().chunks.push_back ({qdk_midi::Byte_Chunk::preserved, 50, 3, {}});
    sysex().chunks.push_back ({qdk_midi::Byte_Chunk::fixed, 60, 0, {0x98, 0x01}});

    vx_test::MapPreset preset (sysex());
    preset.buffer.image[50] = 7;
    preset.buffer.image[52] = 9;
    preset.texts = {{"/patch/notes", "x"}};

    EXPECT_EQ (preset.load_from_sysex_buffer(), 5); // four numbers and the empty text
    // The four numbers count again although the preset already holds them; the load of a single
    // parameter, in contrast, returns false when nothing changed.
    EXPECT_EQ (preset.load_from_sysex_buffer(), 5); // an empty text counts every time
    EXPECT_TRUE (preset.texts.empty());
    ASSERT_EQ (preset.preserved.size(), 1u);
    EXPECT_EQ (preset.preserved[0].bytes, (Bytes{7, 0, 9}));

    // The image is zeroed first, so 7 and 9 come back from the preset's preserved bytes, and 0x98
    // 0x01 from the fixed chunk.
    sysex().outgoing_sysex (&preset, &preset.buffer, 1, false);
    EXPECT_EQ (preset.buffer.image[50], 7);
    EXPECT_EQ (preset.buffer.image[52], 9);
    EXPECT_EQ (preset.buffer.image[60], 0x98);
    EXPECT_EQ (preset.buffer.image[61], 0x01);
}

TEST_F (SysexProcessorTest, FetchDecodesOnItsThreadAndShowsOnTheMessageThread)
{
    vx_test::MapPreset preset (sysex());
    preset.values = {{"/amp/level", 64}};
    sysex().outgoing_sysex (&preset, &preset.buffer, 1, false);
    // Now only the image holds the 64, so finding it in the preset again shows that the fetch
    // decoded it.
    preset.values.clear();

    juce::String received;
    struct NameListener : qdk_midi::Sysex_Processor::Listener
    {
        juce::String* out;
        std::thread::id thread;
        void name_received (const juce::String& n) override
        {
            *out = n;
            thread = std::this_thread::get_id();
        }
    } listener;
    listener.out = &received;
    // The processor is given the address of a local object, which therefore has to be removed
    // before the test returns.
    sysex().add_listener (&listener);

    std::thread::id input_id;
    std::thread input (
        [&]
        {
            input_id = std::this_thread::get_id();
            sysex().fetch_complete (&preset, "Fetched");
        });
    // After the join the decoding is complete, but the message loop has not run yet, so the
    // display work must still be waiting.
    input.join();

    // Decoded on the input thread; nothing of the display has happened yet.
    EXPECT_EQ (preset.decoded_on, input_id);
    EXPECT_EQ (preset.values["/amp/level"], 64);
    EXPECT_EQ (preset.name, "Fetched");
    EXPECT_EQ (preset.attribute_calls, 1);
    EXPECT_TRUE (layout->engine.gui_events.empty());

    ASSERT_TRUE (runUntil ([&] { return layout->engine.gui_events.size() == 3; }));
    EXPECT_EQ (layout->engine.gui_events, (std::vector<juce::String>{"load Fetched kind 0", "host 2", "post fetch"}));

    for (auto id : layout->engine.gui_threads)
        EXPECT_EQ (id, std::this_thread::get_id());

    EXPECT_EQ (received, "Fetched");
    EXPECT_EQ (listener.thread, std::this_thread::get_id());
    sysex().remove_listener (&listener);
}

TEST_F (SysexProcessorTest, FetchIntoTheFetchPresetTellsEveryPartAndADeadPresetIsNotShown)
{
    vx_test::MapPreset fetch (sysex());
    layout->engine.fetch_preset = &fetch;
    // Without a preset the engine's fetch preset is used. No name is given and the image is all
    // zeros, so the default name Init is shown.
    sysex().fetch_complete (nullptr, {}); // on the message thread: at once
    EXPECT_EQ (layout->engine.gui_events, (std::vector<juce::String>{"load Init kind 0", "host -1", "post fetch"}));

    // Cleared because the three events of the first fetch would make the final check fail.
    layout->engine.gui_events.clear();
    auto doomed = std::make_unique<vx_test::MapPreset> (sysex());
    std::thread input ([&] { sysex().fetch_complete (doomed.get(), "Gone"); });
    input.join();
    // Destroyed after its display work was queued and before the loop runs, so the waiting call
    // has to notice that the preset is gone.
    doomed.reset();
    vx_test::runMessageLoopFor (50);
    EXPECT_TRUE (layout->engine.gui_events.empty());
}

TEST (SysexProcessorMisc, BuildMessageBusyCounterAndRawSend)
{
    struct WithHeader : qdk_midi::Sysex_Processor
    {
        // The leading F0 comes from this function, not from build_message: without an override, as
        // in plain below, a message has no F0 even when one is asked for.
        std::vector<juce::uint8> get_header (bool with_f0) override
        {
            Bytes h{0x00, 0x20, 0x2B};
            if (with_f0)
                h.insert (h.begin(), 0xF0);
            return h;
        }
    } sysex;

    EXPECT_EQ (sysex.build_message ({1, 2}, true, true), (Bytes{0xF0, 0x00, 0x20, 0x2B, 1, 2, 0xF7}));
    // The data already ends in F7, so no second one is added.
    EXPECT_EQ (sysex.build_message ({1, 0xF7}, false, true), (Bytes{0x00, 0x20, 0x2B, 1, 0xF7}));
    EXPECT_EQ (sysex.build_message ({1}, false, false), (Bytes{0x00, 0x20, 0x2B, 1}));

    qdk_midi::Sysex_Processor plain;
    EXPECT_EQ (plain.build_message ({}, true, true), (Bytes{0xF7}));

    // A release at zero is ignored, so the counter does not go negative.
    plain.set_busy (false);
    EXPECT_EQ (plain.get_busy(), 0);
    plain.set_busy (true);
    plain.set_busy (true);
    plain.set_busy (false);
    EXPECT_EQ (plain.get_busy(), 1);
    // The result is the argument less one. Going from 4 to 3 leaves the busy count alone, while
    // going from 2 to 1 below also lowers it.
    EXPECT_EQ (plain.end_busy (4), 3);
    EXPECT_EQ (plain.get_busy(), 1);
    EXPECT_EQ (plain.end_busy (2), 1);
    EXPECT_EQ (plain.get_busy(), 0);

    vx_test::FakeSysexEngine engine;
    plain.set_engine (&engine);
    const Bytes raw{0xF0, 1, 0xF7};
    EXPECT_TRUE (plain.send_raw_sysex (raw.data(), 3));
    EXPECT_EQ (engine.sent, std::vector<Bytes>{raw});

    plain.chunks.push_back ({qdk_midi::Byte_Chunk::preserved, 7, 2, {}});
    // The chunk covers bytes 7 and 8, but only its starting offset matches.
    EXPECT_TRUE (plain.has_chunk_at (7));
    EXPECT_FALSE (plain.has_chunk_at (8));
}
} // namespace

namespace
{
TEST_F (SysexProcessorTest, SecondFieldsJoinBelowTheFirstAndSingleParametersLoad)
{
    auto& level = param ("/amp/level");
    // Gives level two more bits, taken from byte 16. The width of this second field decides how
    // far the first is shifted: 5 << 2 is 20, and adding 3 makes 23.
    level.midi.sysex_offset2 = 16;
    level.midi.bit_first2 = 0;
    level.midi.bit_last2 = 1;

    vx_test::MapPreset preset (sysex());
    preset.buffer.image[14] = 5;
    preset.buffer.image[16] = 3;
    preset.buffer.image[20] = 'h';
    preset.buffer.image[21] = 'i';
    preset.load_from_sysex_buffer();
    EXPECT_EQ (preset.values["/amp/level"], 23); // 3 | 5 << 2

    // Emptied so that the first single load has something to change; its result tells whether the
    // preset changed.
    preset.values.clear();
    preset.texts.clear();
    EXPECT_TRUE (qdk_midi::load_param_from_sysex (sysex(), level, preset));
    EXPECT_FALSE (qdk_midi::load_param_from_sysex (sysex(), level, preset)); // unchanged now
    EXPECT_EQ (preset.values["/amp/level"], 23);
    EXPECT_TRUE (qdk_midi::load_param_from_sysex (sysex(), param ("/patch/notes"), preset));
    EXPECT_EQ (preset.texts["/patch/notes"], "hi");
    // The name parameter is not loaded this way. The preset keeps the Init that the full load gave
    // it from an empty name field.
    EXPECT_FALSE (qdk_midi::load_param_from_sysex (sysex(), param ("/patch/name"), preset));
    EXPECT_EQ (preset.name, "Init");
}
} // namespace

namespace
{
TEST_F (SysexProcessorTest, OwnReadersAndWritersReplaceTheTypeLayout)
{
    // The edition's semitone field: a signed byte to the parameter model, two bytes in the image.
    auto& semi = param ("/amp/level");
    semi.set_type (qdk_midi::Sysex_Type::signed_byte).set_range (-36, 36, -1, -1, false);
    // Writer and reader have to be replaced together, because both must agree on a field of two
    // bytes where the type itself describes one.
    semi.custom_writer = qdk_vx::Zorva::tables::osc_semi_encode;
    semi.custom_reader = qdk_vx::Zorva::tables::osc_semi_decode;

    // Covers both ends of the range, 0 and a value of each sign between them.
    for (int value : {-12, 7, -36, 36, 0})
    {
        vx_test::MapPreset preset (sysex());
        preset.values = {{"/amp/level", value}};
        sysex().outgoing_sysex (&preset, &preset.buffer, 1, false);

        vx_test::MapPreset decoded (sysex());
        decoded.buffer.image = preset.buffer.image;
        decoded.load_from_sysex_buffer();
        EXPECT_EQ (decoded.values["/amp/level"], value);
    }

    vx_test::MapPreset preset (sysex());
    preset.values = {{"/amp/level", -12}};
    sysex().outgoing_sysex (&preset, &preset.buffer, 1, false);
    // -12 is 0xFFF4, stored low byte first. The sign fills byte 15, so no other field may use that
    // byte.
    EXPECT_EQ (preset.buffer.image[14], 0xF4);
    EXPECT_EQ (preset.buffer.image[15], 0xFF);
}
} // namespace
