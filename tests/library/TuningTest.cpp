/*
 * Exercises tuning patches together with the MIDI processor that holds the current table. Storing
 * moves the current table into a patch and on to the settings, while loading copies a patch's
 * table back into the processor and tells a listener. Tests give the processor a bank first, since
 * the helper tuning() looks its patches up there. A patch and its table have separate names, and
 * several checks turn on which of the two is used.
 */
#include "library/Presets.h"
#include "library/Tuning.h"
#include "midi/MIDIProcessor.h"
#include "support/MidiEngineFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using qdk_midi::Tuning;

// Keeps each notification as one line of kind, index and name, such as "7 1 Init Table 2", so that
// order and content can be compared as text.
struct Told : qdk_midi::Preset::Listener
{
    bool preset_changed (int kind, int index, const juce::String& name, bool, bool) override
    {
        calls.add (juce::String (kind) + " " + juce::String (index) + " " + name);
        return true;
    }
    juce::StringArray calls;
};

/** Tuning patches against the shipped MIDI processor, which holds the current table. */
class TuningTest : public vx_test::MidiEngineFixture
{
protected:
    void SetUp() override
    {
        MidiEngineFixture::SetUp();
        midi = &make();
    }

    // Valid only after a tuning bank is set and for an index inside it, because the cast result is
    // dereferenced unchecked.
    Tuning& tuning (int index) { return *dynamic_cast<Tuning*> (midi->get_tuning_bank()->get (index)); }
    juce::String stored (int number) { return settings().get_setting ("tuning_" + juce::String (number)).toString(); }
    qdk_app::AppState& settings() { return app.state; }

    qdk_midi::MIDIProcessor* midi = nullptr;
};

// Builds the bank first with no tables and then with three, where the middle one is already in the
// settings.
TEST_F (TuningTest, TheBankHoldsTheTemporaryTuningAndOneTuningPerTable)
{
    // A count of 0 still brings the temporary tuning, which does not add to get_count().
    midi->set_tuning_bank (qdk_midi::make_tuning_bank (&settings(), midi, 0));
    auto* bank = midi->get_tuning_bank();
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->get_count(), 0);
    EXPECT_EQ (bank->get_name(), "TuningTables");
    EXPECT_EQ (bank->get_item_tag(), "Tuning");
    EXPECT_EQ (bank->get_list_tag(), "Tunings");
    EXPECT_EQ (midi->get_tuning_table (0), nullptr);
    // The temporary tuning's table carries the number -1, yet asking for table -1 must not return
    // it.
    EXPECT_EQ (midi->get_tuning_table (-1), nullptr);

    auto* temporary = dynamic_cast<Tuning*> (bank->get_temp_preset (0));
    ASSERT_NE (temporary, nullptr);
    EXPECT_EQ (temporary->name, "Temp Tuning");
    EXPECT_TRUE (temporary->temporary);
    EXPECT_EQ (temporary->table.number, -1);
    EXPECT_EQ (temporary->owner, bank);

    // A table stored in the settings brings its name and entries.
    settings().set_setting ("tuning_1", "Just;60:61:10;", false);
    midi->set_tuning_bank (qdk_midi::make_tuning_bank (&settings(), midi, 3));
    ASSERT_EQ (midi->get_tuning_bank()->get_count(), 3);
    EXPECT_EQ (tuning (0).name, "Init Table 1");
    EXPECT_EQ (tuning (1).name, "Just");
    EXPECT_EQ (tuning (2).name, "Init Table 3");
    EXPECT_EQ (tuning (1).table.to_text (false), "60:61:10;");
    EXPECT_EQ (tuning (2).table.number, 2);
    EXPECT_EQ (midi->get_tuning_table (1), &tuning (1).table);
}

// Follows the changed mark and the stored text through two stores and two resets.
TEST_F (TuningTest, StoringTakesTheCurrentTableAndResettingGivesTheIdentity)
{
    midi->set_tuning_bank (qdk_midi::make_tuning_bank (&settings(), midi, 2));
    midi->get_current_tuning().set_name ("Edited");
    midi->set_tuning_note (99, 64, 63, 220); // the table argument is not used
    EXPECT_TRUE (midi->get_current_tuning().changed);
    EXPECT_EQ (midi->get_current_tuning().get_entry (64).target, 63);

    // Without update_dirty the changed mark travels with the table.
    EXPECT_EQ (tuning (0).store_from_parameters (0, false, false), 0);
    EXPECT_TRUE (tuning (0).table.changed);
    EXPECT_EQ (stored (0), "Edited;64:63:220;");

    // With the last argument true the mark is cleared both in the processor's table and in the
    // stored copy.
    EXPECT_EQ (tuning (1).store_from_parameters (0, false, true), 0);
    EXPECT_FALSE (midi->get_current_tuning().changed);
    EXPECT_FALSE (tuning (1).table.changed);
    EXPECT_EQ (tuning (1).table.number, 1); // keeps its own number and settings
    EXPECT_EQ (stored (1), "Edited;64:63:220;");

    EXPECT_EQ (tuning (1).reset_to_defaults ("Fresh", true, true, true, 3, 4), 0);
    EXPECT_EQ (tuning (1).name, "Fresh");
    // A table equal to the identity has no entries to list, so only the new name and its separator
    // remain in the settings.
    EXPECT_EQ (stored (1), "Fresh;");

    // A patch bank's reset on attach goes through the same override.
    qdk_midi::Presets other ("TuningTables", "Tuning", "Tunings", 1, 1);
    // Table 0 still held "Edited;64:63:220;". The true argument resets the patch as it is
    // attached, which overwrites that text; the patch name "X" does not reach the table.
    other.attach_preset (std::make_unique<Tuning> (&settings(), midi, 0, "X"), true);
    EXPECT_EQ (stored (0), ";");
}

TEST_F (TuningTest, LoadingMakesTheTableCurrentAndTellsTheListener)
{
    midi->set_tuning_bank (qdk_midi::make_tuning_bank (&settings(), midi, 2));
    tuning (1).table.set_name ("Wide");
    tuning (1).table.set_entry (3, 4, 5);

    Told told;
    // The first value is the kind that the listener gets back, 7 in this call.
    EXPECT_EQ (tuning (1).load_gui ({7, &told}), 0);
    EXPECT_EQ (midi->get_current_tuning().to_text (true), "Wide;3:4:5;");
    EXPECT_EQ (midi->get_current_tuning().number, 1); // a whole copy
    // The listener is told the patch's name, not "Wide", which is the name of its table.
    EXPECT_EQ (told.calls, juce::StringArray ("7 1 Init Table 2"));

    auto* temporary = midi->get_tuning_bank()->get_temp_preset (0);
    temporary->load_gui ({2, &told});
    EXPECT_EQ (told.calls[1], "2 -1 Temp Tuning");
    // The temporary table is the identity without a name, so loading it replaces "Wide" and its
    // entry completely.
    EXPECT_EQ (midi->get_current_tuning().to_text (true), ";");

    // From another thread the listener hears of it on the message thread.
    std::thread loader ([&] { tuning (0).load_gui ({5, &told}); });
    // After the join the load has finished, but the count is still 2 because the message loop has
    // not run since; runUntil then lets the third call through.
    loader.join();
    EXPECT_EQ (told.calls.size(), 2);
    EXPECT_TRUE (runUntil ([&] { return told.calls.size() == 3; }));
    EXPECT_EQ (told.calls[2], "5 0 Init Table 1");
}

// The patch's XML carries the entries alone, so a read cannot bring back a table name.
TEST_F (TuningTest, TheElementHoldsOnlyTheEntryList)
{
    Tuning t (&settings(), midi, 0, "Named");
    t.table.set_name ("Named");
    t.table.set_entry (64, 63, 220);
    // Set beforehand to show that writing leaves the flag alone.
    t.loaded = true;

    juce::XmlElement e ("Tuning");
    t.write (e);
    EXPECT_EQ (e.getNumAttributes(), 1);
    EXPECT_EQ (e.getStringAttribute ("tuning"), "64:63:220;");
    EXPECT_EQ (e.getNumChildElements(), 0);
    EXPECT_TRUE (t.loaded);

    Tuning r (&settings(), midi, 1, "Reader");
    // An entry that differs from the written one: it must survive the read without an attribute
    // and be gone after the real one.
    r.table.set_entry (1, 2, 3);
    r.read (juce::XmlElement ("Tuning")); // no attribute: nothing read
    EXPECT_EQ (r.table.to_text (false), "1:2:3;");

    r.read (e);
    // Reading replaces the whole table: 1:2:3 has disappeared and the table name is empty,
    // although the written table was called "Named".
    EXPECT_EQ (r.table.to_text (true), ";64:63:220;");
    EXPECT_EQ (r.name, "Reader");
}
} // namespace
