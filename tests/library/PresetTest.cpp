/*
 * Checks how a patch keeps integers and texts under parameter paths, trades them with live
 * parameters, the device image and its bank, and tells listeners about loads. Patches mostly come
 * from make_preset, which fills in the defaults unless its second argument is false; the tests
 * then shape the public maps directly and call the operation. Outcomes are read from the patch,
 * from the parameters, or from what the fixture's services object recorded. Settings that steer
 * construction, such as services.config, must be in place before the patch is made.
 */
#include "library/Preset_Defaults_Scope.h"
#include "support/PresetFixture.h"

#include <thread>

namespace
{
using qdk_midi::Preset;
using vx_test::FlagAppState;
using vx_test::ScopedAppState;

// The unsigned value 2147483649 does not fit an int, and the cast wraps it to -2147483647, one
// above the smallest int. The lookup by part returns it for an absent path, so absent and a stored
// 0 stay distinguishable.
constexpr int missing = static_cast<int> (0x80000001u);

class PresetTest : public vx_test::PresetFixture
{
};

/** Records preset_changed calls with the thread they arrived on. */
struct RecordingListener : Preset::Listener
{
    struct Call
    {
        int kind, index;
        juce::String name;
        // Taken inside the callback, because asking later would describe the thread of the test
        // and not the thread of the delivery.
        bool on_message_thread;
    };

    bool preset_changed (int kind, int index, const juce::String& name, bool, bool) override
    {
        // The vector has no lock. The worker test polls its size while loads are still running, so
        // it depends on the calls arriving on the message thread and not on the worker.
        calls.push_back ({kind, index, name, juce::MessageManager::existsAndIsCurrentThread()});
        return true;
    }

    std::vector<Call> calls;
};

//==============================================================================
TEST_F (PresetTest, PartQualifiedKeysAndMissingValues)
{
    auto& p = make_preset();
    // Drops the defaults that make_preset filled in. Otherwise "/osc1/level" would exist with its
    // default and the lookups would not depend on the three keys below alone.
    p.values.clear();
    p.values["/s1/osc1/level"] = 7;
    p.values["/t2/osc1/level"] = 9;
    p.values["/osc1/level"] = 3;

    struct Case
    {
        const char* path;
        int part;
        const char* prefix;
        int expected, expected_or_zero;
    } cases[] = {
        {"/osc1/level", -1, "t", 3, 3}, // part -1: the path itself, the prefix has no effect
        {"/osc1/level", 0, "s", 7, 7},  // slash, prefix, part + 1, path
        {"/osc1/level", 1, "t", 9, 9},     {"/osc1/level", 1, "s", missing, 0}, // "/s2/osc1/level" is absent
        {"/nothing", -1, "t", missing, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.path) + " part " + juce::String (c.part) + " prefix " + c.prefix);
        EXPECT_EQ (p.get_int_for_part (c.path, c.part, c.prefix), c.expected);
        // Same lookup, but an absent path gives 0. For part 1 with prefix "s" the first function
        // returns the marker and this one 0, so a caller that must tell absent from 0 needs the
        // first.
        EXPECT_EQ (p.get_int_for_part_or_zero (c.path, c.part, c.prefix), c.expected_or_zero);
    }

    EXPECT_EQ (p.get_value ("/nothing", 5), 5);
    EXPECT_EQ (p.get_value ("/osc1/level", 5), 3);
    // An absent text is answered with this visible marker, not with an empty string, so callers
    // must not take an empty result as the sign of absence.
    EXPECT_EQ (p.get_string_value ("/nothing"), "<not found>");
}

TEST_F (PresetTest, SetValueReportsChangesOnlyWhenChecked)
{
    struct Case
    {
        const char* what;
        bool present;
        int value;
        bool check;
        bool expected;
    } cases[] = {
        {"new path, unchecked", false, 4, false, false},   {"new path, checked", false, 4, true, true},
        {"other value, checked", true, 5, true, true},     {"same value, checked", true, 4, true, false},
        {"other value, unchecked", true, 5, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new patch for each case keeps the result of one write from becoming the starting value
        // of the next. No engine is passed, so writing a value must work without parameters.
        Preset p (nullptr, 0, "P", "Zorva Patch");

        if (c.present)
            p.values["/a"] = 4;

        // The result is a change report, not a success flag. Writing 5 over 4 gives true when
        // checked and false when unchecked, and the next line requires the value to be stored in
        // both cases.
        EXPECT_EQ (p.set_value ("/a", c.value, c.check), c.expected);
        EXPECT_EQ (p.values.at ("/a"), c.value);
    }
}

TEST_F (PresetTest, SetStringValueReportsAndStoresOnlyNonEmptyTexts)
{
    // An empty text is never stored, but what it does to an existing one depends on the check
    // flag: with it "Lead" is removed, without it "Lead" stays. Callers that want to delete a text
    // must therefore ask for the check.
    struct Case
    {
        const char* what;
        const char* before; // nullptr: absent
        const char* text;
        bool check;
        bool expected;
        const char* after; // nullptr: absent
    } cases[] = {
        {"empty on absent, checked: a change, nothing stored", nullptr, "", true, true, nullptr},
        {"empty on existing, unchecked: kept", "Lead", "", false, false, "Lead"},
        {"empty on existing, checked: removed", "Lead", "", true, true, nullptr},
        {"same text, checked", "Lead", "Lead", true, false, "Lead"},
        {"new text, unchecked", "Lead", "Pad", false, false, "Pad"},
        {"new text on absent, checked", nullptr, "Pad", true, true, "Pad"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Preset p (nullptr, 0, "P", "Zorva Patch");

        if (c.before != nullptr)
            p.texts["/t"] = c.before;

        EXPECT_EQ (p.set_string_value ("/t", c.text, c.check), c.expected);

        if (c.after == nullptr)
            EXPECT_FALSE (p.has_value ("/t"));
        else
            EXPECT_EQ (p.get_string_value ("/t"), c.after);
    }
}

//==============================================================================
TEST_F (PresetTest, StoreFromParametersCountsChangedValuesAndTexts)
{
    struct Case
    {
        const char* title;
        int first, second;
    } cases[] = {
        {"Lead", 4, 0}, // three integers and the text, then nothing
        {"", 4, 1},     // an empty text on a path without text reports a change every time
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("title '") + c.title + "'");
        auto& p = make_preset();
        p.values.clear();
        p.texts.clear();

        // Puts every parameter at a known 0 first, so that only the parameters set below can add
        // to the count. A 0 stored on an absent path is not counted: "/arp/stepoffset" stays at 0
        // here and is not among the four changes.
        for (auto* parameter : params.set().params)
            parameter->set_val (0, false);

        param ("/osc1/level").set_val (50, false);
        param ("/patch/tempo").set_val (200, false);
        param ("/fx/mix").set_val (30, false);
        param ("/patch/title").set_val (juce::String (c.title), false);

        // With title "Lead" the count is 50, 200, 30 and the text, so 4. With an empty title it is
        // also 4, since a checked empty text on an absent path reports a change.
        EXPECT_EQ (p.store_from_parameters (0, false, false), c.first);
        EXPECT_EQ (p.get_value ("/osc1/level", -1), 50);
        EXPECT_EQ (p.get_value ("/patch/tempo", -1), 200);
        // Nothing moved since the first store, so the integers now match. The empty title was
        // never stored and is reported once more, which makes this 1 and not 0.
        EXPECT_EQ (p.store_from_parameters (0, false, false), c.second);
    }
}

// A parameter at 0 whose default is not 0 comes back as 0, not as its default, from a patch that
// did not hold it before the store (a favourite stored from the editor).
TEST_F (PresetTest, AZeroStoredIntoAnEmptyPatchReadsBackAsZero)
{
    auto& p = make_preset();
    p.values.clear();
    auto& level = param ("/osc1/level");
    // The default has to differ from 0. With a default of 0, a patch that failed to store the
    // value would still appear to read back correctly.
    level.midi.default_value = 64;
    level.set_val (0, false);

    // Both arguments store into the same patch, and C++ leaves open which call runs first. That
    // does not matter, as the two counts only have to be equal: the store that adds the 0 reports
    // no more than the one that finds it.
    EXPECT_EQ (p.store_from_parameters (0, false, false), p.store_from_parameters (0, false, false));
    EXPECT_EQ (p.get_value ("/osc1/level", -1), 0);

    // Moves the parameter away from 0, so the load has to write the stored 0 back. Ending at 64
    // would mean the default was used, and ending at 30 that nothing was written.
    level.set_val (30, false);
    p.load_gui ({});
    EXPECT_EQ (level.get_value(), 0);
}

TEST_F (PresetTest, StoreFromParametersWithOnlyDirtySkipsCleanParameters)
{
    auto& p = make_preset();
    param ("/osc1/level").set_val (50, false);
    param ("/fx/mix").set_val (30, false);
    // A full store gives the patch 50 and 30 as its baseline, against which the next store with
    // only_dirty is measured.
    p.store_from_parameters (0, false, false);

    auto& level = param ("/osc1/level");
    level.set_val (60, false);
    ASSERT_TRUE (level.is_dirty());

    // A clean parameter whose value differs from the patch stays out.
    auto& mix = param ("/fx/mix");
    mix.set_val (40, false);
    // Moving the saved value along and lowering the flag makes the parameter count as unchanged,
    // though the patch still holds 30 against its 40. The flag is lowered after set_val, since a
    // new value marks a parameter dirty.
    mix.set_saved_value (40);
    mix.dirty = false;

    // Only the level goes in, 50 to 60, so the count is 1. The store also lowers the dirty flag of
    // the parameter it took, so a second such store would pass it over.
    EXPECT_EQ (p.store_from_parameters (0, true, false), 1);
    EXPECT_EQ (p.get_value ("/osc1/level", -1), 60);
    EXPECT_EQ (p.get_value ("/fx/mix", -1), 30);
    EXPECT_FALSE (level.dirty.load());
}

TEST_F (PresetTest, StoreFromParametersTakesVirtualMacroNamesInUse)
{
    ScopedAppState app (std::make_shared<FlagAppState> (juce::StringArray{"has_vmacro"}));
    services.macros = {{"Bright", true}, {"Unused", false}, {"Wide", true}};

    auto& p = make_preset();
    // Macro 1 is not in use, so its slot must keep the name it already has. Macros 0 and 2 are in
    // use and overwrite theirs; the position in the list decides the slot.
    p.vmacro_names.set (1, "Kept");
    p.store_from_parameters (0, false, false);

    EXPECT_EQ (p.vmacro_names[0], "Bright");
    EXPECT_EQ (p.vmacro_names[1], "Kept");
    EXPECT_EQ (p.vmacro_names[2], "Wide");
    EXPECT_EQ (p.vmacro_names[3], "");
}

TEST_F (PresetTest, WithoutMidiProcessorTheParameterOperationsRefuse)
{
    // The null engine is the condition under test. Transfers to and from parameters or the image
    // then answer -1, which cannot be confused with a count of 0 changes.
    Preset p (nullptr, 2, "Alone", "Zorva Patch");
    p.xy_slots[0].id = 3;

    EXPECT_EQ (p.store_from_parameters (0, false, false), -1);
    EXPECT_EQ (p.write_to_sysex_buffer (false, false), -1);
    p.values["/a"] = 1;
    EXPECT_EQ (p.load_from_sysex_buffer (true, false), -1);
    // The refusal comes before the map is emptied. With an engine the same load clears the values
    // first, so a refusal placed later would lose the patch's content.
    EXPECT_EQ (p.values.size(), 1u);
    // A reset is not refused like the others: it still takes the new name and reports 1, even with
    // the check flag off.
    EXPECT_EQ (p.reset_to_defaults ("Renamed", false, false, false, -1, -1), 1);
    EXPECT_EQ (p.name, "Renamed");
}

TEST_F (PresetTest, ImageLoadAndStoreGoThroughTheEngineServices)
{
    auto& p = make_preset ("Before");
    p.values["/fx/mix"] = 5;
    p.texts["/patch/title"] = "Old";
    services.image_name = "From Image";

    EXPECT_EQ (p.load_from_sysex_buffer (true, false), 1);
    EXPECT_EQ (services.decoded_part, bank.get_kind()); // part -1: the bank's kind
    EXPECT_EQ (p.values.size(), 1u);                    // emptied before the decode
    EXPECT_TRUE (p.texts.empty());
    EXPECT_EQ (p.name, "From Image");

    EXPECT_EQ (p.write_to_sysex_buffer (false, false), p.image.patch_type);
}

//==============================================================================
TEST_F (PresetTest, ResetToDefaultsClearsXySlotsAndRestoresDefaults)
{
    auto& p = make_preset();
    p.values["/osc1/level"] = 5;
    p.texts["/patch/title"] = "Lead";

    // Slots 0, 3 and 7 get the ids 1, 4 and 8, covering the first, a middle and a later slot. An
    // id of -1 marks a slot as unassigned, so 0 is an ordinary id.
    for (int k : {0, 3, 7})
        p.xy_slots[(size_t) k].id = k + 1;

    // The lower bound adds the three slots to the two edits above, the level going from 5 back to
    // 100 and the title being removed. The count covers slots and texts as well as integers.
    EXPECT_GE (p.reset_to_defaults ("", false, false, true, -1, -1), 3 + 2);

    for (const auto& slot : p.xy_slots)
        EXPECT_EQ (slot.id, -1);

    EXPECT_EQ (p.get_value ("/osc1/level", -1), 100);
    EXPECT_EQ (p.get_value ("/patch/tempo", -1), 120);
    EXPECT_FALSE (p.has_value ("/patch/title"));
}

TEST_F (PresetTest, AnEmptyPatchIsResetToTheSameValuesAndCountAsAFilledOne)
{
    // A patch without values takes a faster road to its defaults; it must end where the other does.
    auto& fresh = make_preset ("Fresh", false);
    auto& filled = make_preset ("Filled", false);
    // One path that belongs to no parameter is enough to make the map non-empty and so force the
    // slower road. It is erased again before the comparison, because a reset keeps such paths.
    filled.values["/not/a/parameter"] = 1;
    ASSERT_TRUE (fresh.values.empty());

    const auto fresh_changes = fresh.reset_to_defaults ("", false, false, true, -1, -1);
    const auto filled_changes = filled.reset_to_defaults ("", false, false, true, -1, -1);
    filled.values.erase ("/not/a/parameter");

    EXPECT_EQ (fresh_changes, filled_changes);
    EXPECT_EQ (fresh.values, filled.values);
    EXPECT_EQ (fresh.texts, filled.texts);
    EXPECT_GT (fresh.values.size(), 5u);

    // The next empty patch gets the same, and a changed default is seen.
    auto& next = make_preset ("Next", false);
    // A third empty patch shows that the first reset left nothing behind that would alter the
    // result or the count of later ones.
    EXPECT_EQ (next.reset_to_defaults ("", false, false, true, -1, -1), fresh_changes);
    EXPECT_EQ (next.values, fresh.values);
    EXPECT_EQ (next.reset_to_defaults ("", false, false, false, -1, -1), 0) << "unchecked counts nothing";

    // Changing a default between two resets catches defaults remembered for too long: outside a
    // scope, the next reset must read 90 and not the earlier 100.
    param ("/osc1/level").midi.default_value = 90;
    auto& later = make_preset ("Later", false);
    later.reset_to_defaults ("", false, false, false, -1, -1);
    EXPECT_EQ (later.get_value ("/osc1/level", -1), 90);
}

TEST_F (PresetTest, ResetsInsideADefaultsScopeEndWhereResetsOutsideEnd)
{
    // Gives a patch one foreign path, one value off its default and one text that a reset removes,
    // so that each kind of entry is covered.
    const auto fill = [] (Preset& p)
    {
        p.values["/not/a/parameter"] = 1;
        p.values["/osc1/level"] = 5;
        p.texts["/patch/title"] = "Lead";
    };

    auto& outside = make_preset ("Outside", false);
    fill (outside);
    // Run before the scope opens, so this result comes from defaults gathered for this reset alone
    // and can serve as the reference for those inside.
    const auto outside_changes = outside.reset_to_defaults ("", false, false, true, -1, -1);

    {
        // The object works by its lifetime: resets made while it exists share one gathered set of
        // defaults. A default changed meanwhile is not promised to be noticed, which is why the
        // test changes one only after the closing brace.
        const qdk_midi::Preset_Defaults_Scope shared;

        // The first reset gathers; the later ones, filled or empty, take what it gathered.
        for (const bool filled : {true, true, false})
        {
            SCOPED_TRACE (filled ? "filled" : "empty");
            auto& inside = make_preset ("Inside", false);

            if (filled)
                fill (inside);

            const auto changes = inside.reset_to_defaults ("", false, false, true, -1, -1);

            if (filled)
            {
                EXPECT_EQ (changes, outside_changes);
                EXPECT_EQ (inside.values, outside.values);
            }
            else
            {
                // The empty patch never held the foreign path, while the reference kept it through
                // its reset. Adding it here makes the maps comparable; the counts are not
                // compared, as the starting contents differ.
                inside.values["/not/a/parameter"] = 1;
                EXPECT_EQ (inside.values, outside.values);
            }

            EXPECT_EQ (inside.texts, outside.texts);
        }
    }

    // Once the scope is gone, a changed default is seen again.
    param ("/osc1/level").midi.default_value = 90;
    auto& later = make_preset ("Later", false);
    later.reset_to_defaults ("", false, false, false, -1, -1);
    EXPECT_EQ (later.get_value ("/osc1/level", -1), 90);
}

TEST_F (PresetTest, ResetToDefaultsResetsMotionAndSequence)
{
    // Must precede make_preset: the patch gets its motion and sequence objects when it is made,
    // and without the configuration the pointers checked below could be null.
    services.with_config = true;
    services.config.motion_flag = 1;
    services.config.sequencer_flag = 1;
    services.config.steps = 4;
    auto& p = make_preset();

    ASSERT_NE (p.motion, nullptr);
    ASSERT_NE (p.sequence, nullptr);
    p.motion->lanes[1].param = 12;
    p.motion->on[2] = true;
    p.sequence->tracks[0].steps[3].note = 60;
    // Gives the list a wrong length as well as wrong contents. The reset must bring it back to 16
    // entries, while the motion list follows the 4 configured steps.
    p.sequence->on.assign (3, false);

    p.reset_to_defaults ("", false, false, false, -1, -1);

    EXPECT_EQ (p.motion->lanes[1].param, 0);
    EXPECT_EQ (p.motion->on, std::vector<bool> (4, false));
    EXPECT_EQ (p.sequence->tracks[0].steps[3].note, 0);
    EXPECT_EQ (p.sequence->on, std::vector<bool> (16, true));
    EXPECT_EQ (p.sequence->active, std::vector<bool> (16, true));
}

//==============================================================================
TEST_F (PresetTest, LoadGuiSetsOutOfRangeValuesToZero)
{
    auto& p = make_preset();
    param ("/osc1/level").set_val (50, false);
    // The value 200 lies outside the level's range. It must end as 0, neither clamped to the
    // nearest limit nor ignored, which would leave the 50. The offset of -10 is within its own
    // range and passes unchanged.
    p.values["/osc1/level"] = 200;
    p.values["/arp/stepoffset"] = -10;

    p.load_gui ({0, nullptr, false, false, false});

    EXPECT_EQ (param ("/osc1/level").get_value(), 0);
    EXPECT_EQ (param ("/arp/stepoffset").get_value(), -10);
    EXPECT_GE (services.last_sent_resets.load(), 1);
}

TEST_F (PresetTest, LoadGuiAwaitingMarksAndSavedValues)
{
    struct Case
    {
        bool update_now, reset_preset_val;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("update_now ") + (c.update_now ? "on" : "off") + ", reset_preset_val " +
                      (c.reset_preset_val ? "on" : "off"));
        auto& p = make_preset();
        auto& level = param ("/osc1/level");
        // Value and saved value start equal at 10 with the mark lowered, so any mark or dirty
        // state seen afterwards comes from the load.
        level.set_val (10, false);
        level.set_saved_value (10);
        level.awaiting_ui = false;
        p.values["/osc1/level"] = 77;

        EXPECT_GE (p.load_gui ({0, nullptr, false, c.update_now, c.reset_preset_val}), 1);

        EXPECT_EQ (level.get_value(), 77);
        // The mark tells the interface that a parameter still has to be shown. A load that updates
        // at once leaves no mark; the other kind raises it.
        EXPECT_EQ (level.awaiting_ui.load(), !c.update_now);
        // With reset_preset_val the loaded 77 also becomes the saved value, so nothing differs.
        // Without it the saved value stays at 10 and the parameter counts as dirty.
        EXPECT_EQ (level.is_dirty(), !c.reset_preset_val);
    }
}

TEST_F (PresetTest, LoadGuiTellsTheListenerTheIndexOrMinusOneForTemporaryPatches)
{
    RecordingListener listener;
    auto& p = make_preset ("Bass");
    p.index = 12;

    p.load_gui ({0, &listener, false, false, false});
    p.temporary = true;
    p.load_gui ({0, &listener, false, false, false});

    // Nothing pumps messages between the loads and this check, so a load on the message thread has
    // to call the listener before it returns.
    ASSERT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (listener.calls[0].index, 12);
    EXPECT_EQ (listener.calls[0].kind, 1);
    EXPECT_EQ (listener.calls[0].name, "Bass");
    EXPECT_EQ (listener.calls[1].index, -1);
    EXPECT_TRUE (listener.calls[0].on_message_thread);
}

TEST_F (PresetTest, LoadGuiFromAWorkerThreadDeliversNotificationsInOrderOnTheMessageThread)
{
    RecordingListener listener;
    auto& p = make_preset ("", false);
    constexpr int loads = 50;

    // The worker queues while the message thread drains: the hand-over must hold under both.
    std::thread worker (
        [&]
        {
            for (int i = 0; i < loads; ++i)
            {
                // Name and index change before each load, so every notification must carry what
                // was current at its own load. A hand-over that looked them up on delivery could
                // report "Patch 9" for load 7.
                p.name = "Patch " + juce::String (i);
                p.index = i;
                p.load_gui ({0, &listener, false, false, false});
            }
        });

    const bool all = runUntil ([&] { return (int) listener.calls.size() == loads; }, 5000);
    // The join comes before the assertion, because a failing ASSERT leaves the function at once
    // and destroying a thread that is still joinable ends the whole program.
    worker.join();
    // If the first wait ran out while the worker was still loading, some notifications may have
    // been queued since. The second wait drains those before the size is judged.
    ASSERT_TRUE (all || runUntil ([&] { return (int) listener.calls.size() == loads; }));

    for (int i = 0; i < loads; ++i)
    {
        EXPECT_EQ (listener.calls[(size_t) i].index, i);
        EXPECT_EQ (listener.calls[(size_t) i].name, "Patch " + juce::String (i));
        EXPECT_TRUE (listener.calls[(size_t) i].on_message_thread);
    }
}

TEST_F (PresetTest, LoadGuiWithoutListenerQueuesNothing)
{
    auto& p = make_preset ("", false);
    std::thread worker ([&] { p.load_gui ({0, nullptr, false, false, false}); });
    // Once joined, the load is finished and anything it queued would be visible as a pending
    // update. Without a listener there is nobody to tell, so nothing may be pending.
    worker.join();

    EXPECT_FALSE (p.isUpdatePending());
}

//==============================================================================
TEST_F (PresetTest, AttributesComeFromTheBankRecordOfTheName)
{
    auto& p = make_preset ("Organ");

    // No record exists for "Organ" yet. The accessors then answer 0 for category and genre but -1
    // for rating, and -1 for the patch's own values, which true selects.
    EXPECT_EQ (p.get_category (false), 0);
    EXPECT_EQ (p.get_genre (false), 0);
    EXPECT_EQ (p.get_rating(), -1);
    EXPECT_EQ (p.get_category (true), -1);
    EXPECT_EQ (p.get_attribute_text ("note", "none"), "none");
    EXPECT_FALSE (p.has_attributes ("note"));

    // The first write through the name creates the bank's record. The attributes not written start
    // at 0 in it, matching what the accessors answered before.
    p.set_rating (3, false, false);
    const auto* record = bank.find_attributes ("Organ");
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->category, 0);
    EXPECT_EQ (record->genre, 0);
    EXPECT_EQ (record->rating, 3);

    p.set_genre (5, false, false, false);
    EXPECT_EQ (p.get_genre (false), 5);
    EXPECT_EQ (p.get_genre (true), -1);

    // Into the patch's own values; with save the patch's slot is auto-saved.
    p.set_category (4, true, false, true);
    EXPECT_EQ (p.get_category (true), 4);
    EXPECT_EQ (p.get_category (false), 0);
    // Exactly one entry proves that the two earlier setters, called with save off, did not trigger
    // an auto-save.
    EXPECT_EQ (services.auto_saved, std::vector<int>{p.index});
}

TEST_F (PresetTest, AttributeSettersForAllOfNameReachEveryPatchOfThatName)
{
    auto& a = make_preset ("Twin");
    auto& b = make_preset ("Twin");
    auto& other = make_preset ("Other");

    // The third argument widens the write to every patch sharing the name, here into their own
    // values, so b receives 6 although only a was called.
    a.set_category (6, true, true, false);
    EXPECT_EQ (b.get_category (true), 6);
    EXPECT_EQ (other.get_category (true), -1);

    // The record holds category 2, genre -1 and rating 4. A genre of -1 stands for unset and is
    // read back as 0 below.
    bank.name_attributes["Other"] = {2, -1, 4};
    other.apply_name_attributes();
    EXPECT_EQ (other.get_category (false), 2);
    EXPECT_EQ (other.get_genre (false), 0);
    EXPECT_EQ (other.get_rating(), 4);
}

TEST_F (PresetTest, WithoutOwnerAttributeAccessorsAnswerForAMissingRecord)
{
    auto& p = make_preset ("Loose", false);
    // Without a bank the setters have nowhere to write and must return quietly, even with save on.
    // The getters then give the same answers as for a name without a record.
    p.set_rating (2, false, true);
    p.set_category (2, false, false, true);

    EXPECT_EQ (p.get_rating(), -1);
    EXPECT_EQ (p.get_category (false), 0);
    EXPECT_EQ (p.get_genre (true), -1);
    EXPECT_EQ (p.get_attribute_text ("k", "d"), "d");
}

//==============================================================================
TEST_F (PresetTest, SwapExchangesNamesAndValuesOnly)
{
    auto& a = make_preset ("A");
    auto& b = make_preset ("B");
    a.values = {{"/osc1/level", 1}};
    b.values = {{"/osc1/level", 2}};
    a.xy_slots[0].id = 4;
    a.vmacro_names.set (0, "MA");

    a.swap_with (b);

    EXPECT_EQ (a.name, "B");
    EXPECT_EQ (b.name, "A");
    EXPECT_EQ (a.values.at ("/osc1/level"), 2);
    EXPECT_EQ (b.values.at ("/osc1/level"), 1);
    // Slots and macro names stay with their patch object. Code that wants to exchange two patches
    // completely cannot rely on swap_with alone.
    EXPECT_EQ (a.xy_slots[0].id, 4);
    EXPECT_EQ (b.xy_slots[0].id, -1);
    EXPECT_EQ (a.vmacro_names[0], "MA");
}

TEST_F (PresetTest, CopyFromTakesTheSecondTextOnlyWhenAsked)
{
    for (bool with_second : {false, true})
    {
        auto& source = make_preset ("Source");
        auto& target = make_preset ("Target");
        source.second_text = "theirs";
        target.second_text = "mine";
        source.xy_slots[2] = {5, 10, 90, true};
        source.texts["/patch/title"] = "Lead";
        // The macro names are left out of the copy, unlike the slots, texts and name. The target's
        // empty entry at the end confirms it.
        source.vmacro_names.set (0, "not copied");

        target.copy_from (source, with_second);

        EXPECT_EQ (target.second_text, with_second ? "theirs" : "mine");
        EXPECT_EQ (target.name, "Source");
        EXPECT_TRUE (target.xy_slots[2] == source.xy_slots[2]);
        EXPECT_EQ (target.get_string_value ("/patch/title"), "Lead");
        EXPECT_EQ (target.vmacro_names[0], "");
    }
}

TEST_F (PresetTest, ClearEmptiesBothMapsAndSetsTheName)
{
    auto& p = make_preset ("Old");
    p.values["/a"] = 1;
    p.texts["/b"] = "x";
    p.clear ("New");

    EXPECT_TRUE (p.values.empty());
    EXPECT_TRUE (p.texts.empty());
    EXPECT_EQ (p.name, "New");
}

TEST_F (PresetTest, NamesAndLabels)
{
    auto& p = make_preset ("Keys");
    p.index = 4;
    // Lowers the flag first, so that the check at the end can only be satisfied by set_name.
    bank.clear_names_dirty();

    EXPECT_EQ (p.get_name (false, false), "Keys");
    // The index counts from 0 and the shown number from 1, so index 4 appears as 5. The argument
    // -1 below selects the patch's own index, while get_label shows the 9 it is given unchanged.
    EXPECT_EQ (p.get_name (true, false), "5: Keys");
    EXPECT_EQ (p.get_number_text (-1), "5");
    EXPECT_EQ (p.get_label (9), "9");

    p.set_name ("Keys 2", true);
    EXPECT_EQ (services.image_name, "Keys 2");
    EXPECT_TRUE (bank.are_names_dirty());
}
} // namespace
