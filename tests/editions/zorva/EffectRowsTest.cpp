/*
 * Checks the effect part of the Zorva parameter table: the order and addresses of its rows, the
 * conversion of values to wire and image codes, the label lists, and how set_fx_param_names gives
 * the five knobs of the pre or post slot new ranges. The row tests look parameters up by name and
 * compare them with numbers written out here. RecordingSet notes repaint calls, for the rule that
 * ranges change at once on the calling thread while controls are touched on the message thread.
 * Posted repaints appear in that record once the message queue has run.
 */
#include "editions/zorva/tables/EffectTables.h"
#include "editions/zorva/tables/SynthTables.h"
#include "editions/zorva/ZorvaTestSet.h"

#include <gtest/gtest.h>

#include <thread>

using qdk_midi::Parameter;
namespace tables = qdk_vx::Zorva::tables;

namespace
{
// Derived names of the effect rows, in declaration order.
const char* const effect_names[] = {
    "/fx/pre/type",    "/fx/pre/preset",   "/fx/pre/param1",  "/fx/pre/param2",    "/fx/pre/param3",
    "/fx/pre/param4",  "/fx/pre/param5",   "/fx/pre/drywet",  "/fx/pre/sc",        "/fx/del/type",
    "/fx/del/time",    "/fx/del/bpmsync",  "/fx/del/fback",   "/fx/del/fbacktone", "/fx/del/wettone",
    "/fx/del/drywet",  "/fx/del/timesync", "/fx/rev/type",    "/fx/rev/predelay",  "/fx/rev/hidamp",
    "/fx/rev/time",    "/fx/rev/lodamp",   "/fx/rev/tone",    "/fx/rev/drywet",    "/fx/post/type",
    "/fx/post/preset", "/fx/post/param1",  "/fx/post/param2", "/fx/post/param3",   "/fx/post/param4",
    "/fx/post/param5", "/fx/post/drywet",  "/fx/post/sc",
};

// Gives each test a parameter set built with the edition's settings, so a range changed by one
// test does not reach the next.
class EffectRows : public vx_test::ZorvaSetFixture
{
protected:
    void SetUp() override
    {
        ZorvaSetFixture::SetUp();
        build (edition_settings.get());
    }
};

/** Records on which thread each knob's control was asked to repaint. */
class RecordingSet : public qdk_vx::Zorva::Parameters
{
public:
    using qdk_vx::Zorva::Parameters::Parameters;

    // Filled on whichever thread calls repaint_control, so the tests read it after the worker
    // thread is joined.
    std::vector<std::pair<juce::String, bool>> repaints; // name, on the message thread

protected:
    // Takes the place of the real repaint and does not call it: the name and the thread are kept,
    // and no control is needed.
    void repaint_control (Parameter& p) override
    {
        repaints.emplace_back (p.name, juce::MessageManager::existsAndIsCurrentThread());
    }
};

// One knob's range in three forms, value, wire and image, with what the display shows. Chorus
// feedback reads -63 to 63, 8 to 1016 and 0 to 127: value 63 is sent as 1016 and stored as 127.
struct Range
{
    int lo, hi, midi_lo, midi_hi, image_lo, image_hi;
    // True in the expectations below wherever lo is negative.
    bool bipolar;
    // The display limits are -1 in the expectations with mode 0. With mode 2 they are numbers of
    // their own, which can differ from the value's: chorus depth runs to 1024 and has a display
    // limit of 1280.
    int display_mode, display_lo, display_hi;
    const char* unit;
};

// Compares the three forms together, because a switch of type that updated the value range and
// left the wire or image range behind would convert wrongly.
void expect_range (const Parameter& p, const Range& r, const juce::String& where)
{
    SCOPED_TRACE (where.toStdString() + " " + p.name.toStdString());
    EXPECT_EQ (p.midi.min, r.lo);
    EXPECT_EQ (p.midi.max, r.hi);
    EXPECT_EQ (p.midi.midi_lo, r.midi_lo);
    EXPECT_EQ (p.midi.midi_hi, r.midi_hi);
    EXPECT_EQ (p.midi.sysex_lo, r.image_lo);
    EXPECT_EQ (p.midi.sysex_hi, r.image_hi);
    EXPECT_EQ (p.midi.bipolar, r.bipolar);
    EXPECT_EQ (p.labels.display_mode, r.display_mode);
    EXPECT_EQ (p.labels.display_lo, r.display_lo);
    EXPECT_EQ (p.labels.display_hi, r.display_hi);
    EXPECT_EQ (p.get_unit_text(), juce::String (r.unit));
    EXPECT_TRUE (p.range_set && p.midi_range_set);
}
} // namespace

TEST_F (EffectRows, DeclaredInOrderUnderTheirDerivedNames)
{
    // Starts one below the first row, so the loop's check holds for that row as well and asks for
    // consecutive indices from there on.
    int previous = param (effect_names[0]).index - 1;
    EXPECT_GT (previous, 0); // after the synthesizer rows

    for (const auto* name : effect_names)
    {
        const auto& p = param (name);
        // A gap or a swapped pair fails here, so a row declared between two of these has to be
        // added to effect_names too.
        EXPECT_EQ (p.index, previous + 1) << name;
        EXPECT_EQ (p.prefix, "fx") << name;
        previous = p.index;
    }

    EXPECT_EQ (set->defaults.prefix, ""); // rows declared later are not in the group
}

TEST_F (EffectRows, SpotRows)
{
    struct Case
    {
        const char* name;
        // An offset of -1 stands for a row that has no place in the image.
        int min, max, def, msb, lsb, offset, group_order, kind;
    };

    // The group_order column shows four blocks, 22 for pre, 23 for post, 24 for del and 25 for
    // rev, which is not the order of declaration: post is declared last.
    const Case cases[] = {
        {"/fx/pre/type", 0, 9, 0, 59, 127, 348, 22, 3},         {"/fx/pre/drywet", 0, 1024, 512, 65, 110, 362, 22, 1},
        {"/fx/del/type", 0, 4, 0, 59, 113, 364, 24, 3},         {"/fx/del/bpmsync", 0, 1, 0, 59, 112, 366, 24, 5},
        {"/fx/del/wettone", -512, 512, 0, 65, 119, 374, 24, 1}, {"/fx/del/timesync", 0, 20, 0, 67, 116, 376, 24, 6},
        {"/fx/rev/tone", -640, 640, -500, 65, 122, 386, 25, 1}, {"/fx/rev/predelay", 0, 1024, 190, 65, 125, 392, 25, 1},
        {"/fx/post/param5", 0, 1024, 0, 60, 80, 408, 23, 1},    {"/fx/post/sc", 0, 4, 0, 60, 115, -1, 23, 3},
    };

    for (const auto& c : cases)
    {
        const auto& p = param (c.name);
        SCOPED_TRACE (c.name);
        EXPECT_EQ (p.midi.min, c.min);
        EXPECT_EQ (p.midi.max, c.max);
        EXPECT_EQ (p.midi.default_value, c.def);
        EXPECT_EQ (p.midi.nrpn_msb, c.msb);
        EXPECT_EQ (p.midi.nrpn_lsb, c.lsb);
        EXPECT_EQ (p.midi.no_sysex, c.offset == -1);
        // Without a place in the image the offset means nothing, so it is not compared.
        if (c.offset != -1)
        {
            EXPECT_EQ (p.midi.sysex_offset, c.offset);
        }
        EXPECT_EQ (p.group_order, c.group_order);
        EXPECT_EQ (p.kind, c.kind);
        EXPECT_EQ (p.midi.type, 3);
        // Holds for the switches too: /fx/del/bpmsync is just 0 or 1 and is still a fourteen-bit
        // parameter.
        EXPECT_TRUE (p.midi.fourteen_bit);
        EXPECT_TRUE (p.host_exposed);
        EXPECT_EQ (p.midi.part, 0);
    }

    EXPECT_EQ (param ("/fx/del/bpmsync").labels.label, "BPM Sync");
    EXPECT_EQ (param ("/fx/rev/predelay").get_unit_text(), " ms");
    EXPECT_EQ (param ("/fx/post/param5").midi.host_hi, 1024);
    EXPECT_TRUE (param ("/fx/rev/drywet").midi.panel_flag_a);
    EXPECT_EQ (param ("/fx/rev/tone").labels.display_lo, -640);
    EXPECT_EQ (param ("/fx/del/time").labels.value_labels.size(), tables::fx_label_count);
}

TEST_F (EffectRows, ListCodesOnTheWireAndInTheImage)
{
    auto& type = param ("/fx/pre/type");
    // On the wire a list entry is eight times its number, so 9 goes out as 72 and 16 comes in as
    // 2; the image holds the number itself. The two flags choose the form: both false for the
    // wire, both true for the image.
    EXPECT_EQ (type.value_to_midi (9, false, false), 72);
    EXPECT_EQ (type.value_to_midi (9, true, true), 9);
    EXPECT_EQ (type.midi_to_value (16, false), 2);

    // Ten codes for five delay types: the codes past the names are never selected.
    auto& delay = param ("/fx/del/type");
    EXPECT_EQ (delay.midi.midi_values.size(), 10);
    EXPECT_EQ (delay.value_to_midi (4, false, false), 32);
    // 72 is the code of entry 9, past the five delay types, and reads back as type 0.
    EXPECT_EQ (delay.midi_to_value (72, false), 0);

    auto& sync = param ("/fx/del/bpmsync");
    EXPECT_EQ (sync.value_to_midi (1, false, false), 8);
    EXPECT_EQ (sync.value_to_midi (1, true, true), 1);

    auto& knob = param ("/fx/del/time");
    // The factor of eight holds for a plain knob as well: 1024 * 8 = 8192.
    EXPECT_EQ (knob.value_to_midi (1024, false, false), 8192);
    EXPECT_EQ (knob.value_to_midi (1024, true, true), 1024);
    // A range that starts below zero is shifted first, so its lowest value is wire code 0.
    EXPECT_EQ (param ("/fx/del/wettone").value_to_midi (-512, false, false), 0);
}

TEST_F (EffectRows, ImageBytes348To411ExceptTwoAndNoSidechain)
{
    juce::Array<int> offsets;

    for (const auto* name : effect_names)
        if (!param (name).midi.no_sysex)
            offsets.add (param (name).midi.sysex_offset);

    // Needed because offsets do not rise in declaration order: predelay is declared before tone
    // but lies at 392, after tone's 386.
    offsets.sort();
    juce::Array<int> expected;

    // Offsets lie two bytes apart. The span holds 32 such places, less the one at 382: 31, which
    // matches 33 rows without their two sidechains.
    for (int b = 348; b < 412; b += 2)
        if (b != 382)
            expected.add (b);

    // Duplicates are not removed, so two rows on one offset fail here just as a missing one does.
    EXPECT_EQ (offsets, expected);
    EXPECT_TRUE (param ("/fx/pre/sc").midi.no_sysex);
    EXPECT_TRUE (param ("/fx/post/sc").midi.no_sysex);
    // A sidechain is left out of the image but still has its NRPN address.
    EXPECT_EQ (param ("/fx/post/sc").midi.nrpn_msb, 60);
}

//==============================================================================
TEST (EffectLabels, DelayTimeFollowsTheCurveAndTheTextRule)
{
    const auto& labels = tables::fx_delay_time_labels();
    // One text for each value from 0 to 1024, so the value is the index.
    ASSERT_EQ (labels.size(), 1025);

    // Fixed points 64 values apart; what lies between them is held by the loop below.
    const std::pair<int, const char*> given[] = {
        {0, "1.0 ms"},   {64, "9.0 ms"},  {128, "25 ms"},  {192, "55 ms"},  {256, "95 ms"},   {320, "135 ms"},
        {384, "200 ms"}, {448, "280 ms"}, {512, "360 ms"}, {576, "480 ms"}, {640, "640 ms"},  {704, "850 ms"},
        {768, "1.09 s"}, {832, "1.50 s"}, {896, "1.90 s"}, {960, "2.30 s"}, {1024, "3.00 s"},
    };

    for (const auto& [v, text] : given)
        EXPECT_EQ (labels[v], text) << v;

    EXPECT_EQ (labels[1], "1.1 ms");

    // Every text reads as a time that never falls, in the form its size asks for.
    double last = 0.0;

    for (int v = 0; v < labels.size(); ++v)
    {
        // Texts are turned back into milliseconds to compare across the two units: 1.09 s counts
        // as 1090 and so follows 850 ms.
        const auto& t = labels[v];
        const bool seconds = t.endsWith (" s");
        const double ms = t.getDoubleValue() * (seconds ? 1000.0 : 1.0);
        // Equal neighbours are allowed, since rounding can give two values the same text.
        EXPECT_GE (ms, last) << v << " " << t;
        last = ms;

        const auto number = t.upToFirstOccurrenceOf (" ", false, false);
        // For 1.09 the length is 4 and the point is at index 1, which leaves 4 - 1 - 1 = 2
        // decimals; a text without a point has none.
        const int decimals = number.containsChar ('.') ? number.length() - number.indexOfChar ('.') - 1 : 0;
        // Seconds take two decimals, times under 10 ms one and longer ones none, as in 1.50 s, 9.0
        // ms and 25 ms.
        const int wanted = seconds ? 2 : (ms < 10.0 ? 1 : 0);
        EXPECT_EQ (decimals, wanted) << v << " " << t;
    }
}

TEST (EffectLabels, ReverbPreDelayAndTime)
{
    const auto& pre = tables::reverb_pre_delay_labels();
    ASSERT_EQ (pre.size(), 1025);
    EXPECT_EQ (pre[0], "0.5");
    // A straight line from 0.5 to 250.0 passes 0.5 + 249.5 / 2 = 125.25 at the middle, written
    // 125.2. At value 1 it gives about 0.74, written 0.7.
    EXPECT_EQ (pre[512], "125.2"); // the one exact half goes to the even digit
    EXPECT_EQ (pre[1], "0.7");
    EXPECT_EQ (pre[1024], "250.0");

    const auto& time = tables::reverb_time_labels();
    ASSERT_EQ (time.size(), 1025);

    // The first eight values share one text and the next one starts at 8. At the other end 1016
    // and 1023 still read the same, and 1024 has Freeze to itself.
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ (time[v], "120 ms");

    EXPECT_EQ (time[8], "130 ms");
    EXPECT_EQ (time[1016], "90.0 s");
    EXPECT_EQ (time[1023], "90.0 s");
    EXPECT_EQ (time[1024], "Freeze");
}

TEST (EffectLists, KnobNamesPerType)
{
    // Type 0 is bypass, and 10 and -1 lie outside the list; the answer is an empty list, not a
    // failure.
    EXPECT_TRUE (tables::fx_param_names (0).isEmpty());
    EXPECT_TRUE (tables::fx_param_names (10).isEmpty());
    EXPECT_TRUE (tables::fx_param_names (-1).isEmpty());
    EXPECT_EQ (tables::fx_param_names (4), (juce::StringArray{"Rate", "Feedback", "Depth", "Phase", "Offset"}));
    EXPECT_EQ (tables::fx_param_names (9)[4], "Output");
    EXPECT_EQ (tables::fx_types().size(), 10);
    // Matches the range 0 to 20 of /fx/del/timesync.
    EXPECT_EQ (tables::fx_sync_divisions().size(), 21);
}

//==============================================================================
TEST_F (EffectRows, PhaserToChorusAndBack)
{
    // The second argument picks the slot, true for pre; the third asks for a repaint, which these
    // range checks do not need.
    set->set_fx_param_names (tables::Fx_Type::phaser, true, false);
    // Wire 64 to 8128 spans 8064 steps for 1260 values, 6.4 for each, where the plain knobs take
    // eight.
    expect_range (param ("/fx/pre/param2"), {-630, 630, 64, 8128, 0, 1024, true, 2, -630, 630, ""}, "phaser feedback");
    expect_range (param ("/fx/pre/param4"), {0, 127, 0, 1016, 0, 127, false, 0, -1, -1, ""}, "phaser phase");
    expect_range (param ("/fx/pre/param3"), {0, 127, 0, 1016, 0, 127, false, 0, -1, -1, ""}, "phaser depth");
    expect_range (param ("/fx/pre/param1"), {0, 1024, 0, 8192, 0, 1024, false, 0, -1, -1, " Hz"}, "phaser rate");

    set->set_fx_param_names (tables::Fx_Type::chorus, true, false);
    // This depth has the plain range again, but with display limits of 0 and 1280.
    expect_range (param ("/fx/pre/param2"), {0, 1024, 0, 8192, 0, 1024, false, 2, 0, 1280, ""}, "chorus depth");
    // param4 turns from a one-sided 0 to 127 into a two-sided -63 to 63 over the same image range,
    // so a stored 127 must now read as 63.
    expect_range (param ("/fx/pre/param4"), {-63, 63, 8, 1016, 0, 127, true, 0, -1, -1, ""}, "chorus feedback");
    expect_range (param ("/fx/pre/param3"), {-180, 180, 0, 2880, 0, 360, true, 0, -1, -1, ""}, "chorus offset");

    // The new ranges convert at once; the post slot is untouched.
    auto& feedback = param ("/fx/pre/param4");
    // Worked out: (-63 + 63) * 8 + 8 = 8 and (63 + 63) * 8 + 8 = 1016.
    EXPECT_EQ (feedback.value_to_midi (-63, false, false), 8);
    EXPECT_EQ (feedback.value_to_midi (63, false, false), 1016);
    EXPECT_EQ (feedback.midi_to_value (127, true), 63);
    expect_range (param ("/fx/post/param4"), {0, 1024, 0, 8192, 0, 1024, false, 0, -1, -1, ""}, "post untouched");

    set->set_fx_param_names (tables::Fx_Type::phaser, true, false);
    // Going back must also take away what chorus brought, such as the display limit of 1280 and
    // the negative values of param4.
    expect_range (param ("/fx/pre/param2"), {-630, 630, 64, 8128, 0, 1024, true, 2, -630, 630, ""}, "back");
    expect_range (param ("/fx/pre/param4"), {0, 127, 0, 1016, 0, 127, false, 0, -1, -1, ""}, "back");
}

TEST_F (EffectRows, OutputDependsOnTheTypeAndPhaseOnTheSlot)
{
    // Output has a different range in the three types tried, 0 to 512 in compress, -6 to 36 in
    // lo-fi and -360 to 240 in distort, so the name alone cannot decide it.
    set->set_fx_param_names (tables::Fx_Type::compress, false, false);
    expect_range (param ("/fx/post/param5"), {0, 512, 0, 4096, 0, 512, false, 0, -1, -1, ""}, "compress output");
    EXPECT_EQ (param ("/fx/post/param1").get_unit_text(), ":1");
    EXPECT_EQ (param ("/fx/post/param3").get_unit_text(), " ms");

    set->set_fx_param_names (tables::Fx_Type::lo_fi, false, false);
    // Sampling is stored counted from 1: value 0 is 1 in the image and 8 on the wire, value 15 is
    // 16 and 128.
    expect_range (param ("/fx/post/param5"), {0, 15, 8, 128, 1, 16, false, 0, -1, -1, " Hz"}, "lo-fi sampling");
    // The 336 wire steps cover 42 values, eight for each, which puts value 0 at 464 + 6 * 8 = 512.
    expect_range (param ("/fx/post/param4"), {-6, 36, 464, 800, 0, 1024, true, 0, -1, -1, " dB"}, "lo-fi output");

    set->set_fx_param_names (tables::Fx_Type::distort, false, false);
    expect_range (param ("/fx/post/param5"), {-360, 240, 0, 4800, 0, 600, true, 2, -360, 240, " dB"}, "distort");
    expect_range (param ("/fx/post/param2"), {-640, 640, 0, 8192, 0, 1024, true, 2, -640, 640, ""}, "distort tone");

    set->set_fx_param_names (tables::Fx_Type::tremelo, false, false);
    // Phase runs from -180 to 180 here, while phaser's knob of that name, also param4, runs from 0
    // to 127.
    expect_range (param ("/fx/post/param4"), {-180, 180, 0, 2880, 0, 1016, true, 0, -1, -1, ""}, "tremelo phase");

    set->set_fx_param_names (tables::Fx_Type::eq, false, false);
    expect_range (param ("/fx/post/param3"), {-360, 240, 0, 4800, 0, 600, true, 2, -360, 240, " dB"}, "mid gain");
    // The other two forms start 32 higher: value 0 is 32 in the image and 32 * 8 = 256 on the
    // wire.
    expect_range (param ("/fx/post/param5"), {0, 968, 256, 8000, 32, 1000, false, 0, -1, -1, " Hz"}, "crossover hi");

    // No type, or a number past the list: the knobs keep what they have.
    for (int type : {0, 10, -3})
    {
        // Eq was set last, so the range of its Crossover Hi is what must remain.
        set->set_fx_param_names (type, false, false);
        expect_range (param ("/fx/post/param5"), {0, 968, 256, 8000, 32, 1000, false, 0, -1, -1, " Hz"}, "kept");
    }
}

TEST_F (EffectRows, RangesChangeOnTheCallersThreadControlsOnlyOnTheMessageThread)
{
    // A set of its own, since the fixture's does not record repaints.
    RecordingSet recording (edition_settings.get());
    recording.set_midi_processor (&engine);
    recording.create_parameters();

    std::thread midi_input ([&] { recording.set_fx_param_names (tables::Fx_Type::chorus, true, true); });
    // Joined before the checks, so the thread's writes can be read here and the posted repaints
    // are the one thing still open.
    midi_input.join();

    // The decode that follows on that thread already sees the type's ranges.
    EXPECT_EQ (recording.find_param ("/fx/pre/param4")->midi.min, -63);
    // The test has not run the message queue yet, so a repaint found here would have been made
    // directly by the other thread.
    EXPECT_TRUE (recording.repaints.empty());

    // Runs messages until the five knobs of the slot have been repainted.
    ASSERT_TRUE (runUntil ([&] { return recording.repaints.size() == 5; }));

    for (const auto& [name, on_message_thread] : recording.repaints)
        EXPECT_TRUE (on_message_thread) << name;

    EXPECT_EQ (recording.repaints[0].first, "/fx/pre/param1");

    // Without repaint nothing reaches a control; from the message thread it happens at once.
    recording.repaints.clear();
    // The call without repaint must add nothing: the five entries counted below come from the
    // second call, and ten would mean that both had repainted.
    recording.set_fx_param_names (tables::Fx_Type::eq, false, false);
    recording.set_fx_param_names (tables::Fx_Type::eq, true, true);
    EXPECT_EQ (recording.repaints.size(), 5u);
}

TEST_F (EffectRows, PostedRepaintsAfterTheSetIsGoneDoNothing)
{
    // Held by pointer so that it can be deleted while its repaints are still waiting in the queue.
    auto recording = std::make_unique<RecordingSet> (edition_settings.get());
    recording->create_parameters();

    std::thread midi_input ([&] { recording->set_fx_param_names (tables::Fx_Type::rotary, false, true); });
    midi_input.join();
    // Has to come before the queue runs; otherwise the repaints would find a living set and the
    // test would prove nothing.
    recording.reset();

    // Messages run in order: once the marker has run, so have the posted repaints, which must
    // not have touched the deleted set.
    bool marker = false;
    juce::MessageManager::callAsync ([&marker] { marker = true; });
    EXPECT_TRUE (runUntil ([&] { return marker; }));
}

TEST_F (EffectRows, NarrowedKnobsKeepThePlainScaling)
{
    // Knobs that take only part of the plain 0..1024: every value they offer goes to the wire and
    // into the image as the plain knob sent and stored it (eight steps per value, the value itself).
    struct Case
    {
        // knob counts from 1, as in the parameter's name.
        int type, knob, lo, hi;
    };

    using namespace tables::Fx_Type;
    // Lo-fi sampling is not among them: it is stored one higher than its value, so the plain rule
    // checked below does not hold for it.
    const Case cases[] = {
        {phaser, 3, 0, 127},   {rotary, 3, 0, 127},   {rotary, 4, 0, 127},   {tremelo, 5, 0, 127},
        {compress, 3, 1, 400}, {compress, 4, 5, 560}, {compress, 5, 0, 512}, {distort, 3, 0, 128},
        {distort, 4, 0, 128},  {chorus, 5, 0, 1},     {lo_fi, 3, 0, 5},      {tremelo, 3, 0, 1},
    };

    for (const auto& c : cases)
    {
        set->set_fx_param_names (c.type, true, false);
        const auto& p = param ("/fx/pre/param" + juce::String (c.knob));
        SCOPED_TRACE (juce::String (c.type) + " " + p.name);
        EXPECT_EQ (p.midi.min, c.lo);
        EXPECT_EQ (p.midi.max, c.hi);
        EXPECT_FALSE (p.midi.bipolar);

        // Both ends and the middle in whole numbers: compress attack, 1 to 400, tries 1, 200 and
        // 400, which go out as 8, 1600 and 3200.
        for (int v : {c.lo, (c.lo + c.hi) / 2, c.hi})
        {
            EXPECT_EQ (p.value_to_midi (v, false, false), 8 * v);
            EXPECT_EQ (p.value_to_midi (v, true, true), v);
            // The way back has to land on the same value, or a knob would jump when its own value
            // was read in again.
            EXPECT_EQ (p.midi_to_value (8 * v, false), v);
            EXPECT_EQ (p.midi_to_value (v, true), v);
        }
    }

    // The loop ended on tremelo, so compress is set again. Its output has no unit, although lo-fi
    // gave the same parameter hertz earlier in the loop.
    set->set_fx_param_names (compress, true, false);
    EXPECT_EQ (param ("/fx/pre/param3").get_unit_text(), " ms");
    EXPECT_EQ (param ("/fx/pre/param4").get_unit_text(), " ms");
    EXPECT_EQ (param ("/fx/pre/param5").get_unit_text(), "");

    // The hertz knobs keep their unit through every switch, a fetch's among them.
    set->set_fx_param_names (lo_fi, true, false);
    EXPECT_EQ (param ("/fx/pre/param1").get_unit_text(), " Hz");
    EXPECT_EQ (param ("/fx/pre/param5").get_unit_text(), " Hz");
    // Across this switch param5 goes from Sampling to Crossover Hi, both in hertz, while param4
    // has to trade the dB of lo-fi's output for hertz.
    set->set_fx_param_names (eq, true, false);
    EXPECT_EQ (param ("/fx/pre/param4").get_unit_text(), " Hz");
    EXPECT_EQ (param ("/fx/pre/param5").get_unit_text(), " Hz");
}
