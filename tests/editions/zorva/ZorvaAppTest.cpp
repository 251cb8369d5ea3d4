/*
 * Runs the edition's application object against an emulated instrument and checks the result at
 * both ends. The first two tests build their own application on in-memory MIDI devices and look at
 * its banks, its parameter set and what its start costs in allocations. The others take a running
 * application from a shared fixture, wait for its synth output to open, hand it a plug-in state or
 * a SysEx file, and read the patch name back from the instrument's scratch slot. The wait comes
 * first because a restore with the output closed answers false.
 */
#include "editions/zorva/App.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "editions/zorva/PatchImage.h"
#include "editions/zorva/SysexProtocol.h"
#include "library/BrowserDB.h"
#include "audio_app/PatchLists.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"
#include "EmulatedProcessorFixture.h"
#include "support/AllocationCounter.h"
#include "support/FakeDialogs.h"
#include "support/MidiIoFixture.h"
#include "support/ProcessorFixture.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

// The edition's application object: its banks, the browser database it makes, and the plug-in
// state restore.

namespace
{
constexpr auto synth_port_name = "ZORVASYNTH KB";
constexpr int scratch_slot = 1023;

/** The patch name an image carries, without its padding. */
juce::String name_in (const qdk_platform::EmulatedZorvasynth::Bytes& image)
{
    namespace pi = qdk_vx::Zorva::patch_image;
    // An image too short to hold the whole name field gives an empty string, so a comparison fails
    // instead of reading past the end of the buffer.
    if ((int) image.size() < pi::name_offset + pi::name_length)
        return {};
    return juce::String (reinterpret_cast<const char*> (image.data() + pi::name_offset), (size_t) pi::name_length)
        .trimEnd();
}

// Builds the smallest state the restore tests need: a patch name, a program number and the MIDI
// port, with no parameter values. The caller owns the tree, and a temporary lives until the
// restore call it is passed to returns.
std::unique_ptr<juce::XmlElement> state_of (const juce::String& patch_name)
{
    auto root = std::make_unique<juce::XmlElement> ("Voxarelle-Zorva");
    auto* state = root->createNewChildElement ("current_state");
    state->setAttribute ("name", patch_name);
    // Read back through get_current_program() after a restore, so the two numbers must stay equal.
    state->setAttribute ("current_preset", 7);
    auto* instance = root->createNewChildElement ("per_instance");
    instance->setAttribute ("midi_port_0", synth_port_name);
    instance->setAttribute ("midi_ch_0", -1);
    return root;
}

class ZorvaAppTest : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
    }

    void TearDown() override
    {
        // The scope lets go of the devices before the base class tears down. It holds on to the
        // devices member, which is also why it is declared after it.
        scoped_devices.reset();
        TempHome::TearDown();
    }

    // The emulated instrument's port pair is the only MIDI device.
    qdk_platform::EmulatedSynthDevices devices;
    // Refers into devices, so it has to be declared after that member.
    qdk_platform::EmulatedZorvasynth& synth = devices.get_synth();
    std::unique_ptr<qdk_platform::ScopedMidiDevices> scoped_devices;
};

TEST_F (ZorvaAppTest, BanksAndTheBrowserDatabaseOfTheEdition)
{
    qdk_vx::Zorva::App app (nullptr);
    app.run_startup (true);

    EXPECT_EQ (app.get_main_bank()->get_size(), qdk_vx::Zorva::App::os2_bank_size);
    EXPECT_EQ (app.get_main_bank()->get_bank_count(), qdk_vx::Zorva::App::os2_bank_banks);

    const std::tuple<qdk_midi::Presets*, const char*, int> sub_banks[] = {{&app.get_mods(), "Mod", 16},
                                                                          {&app.get_delays(), "Delay", 8},
                                                                          {&app.get_reverbs(), "Reverb", 8},
                                                                          {&app.get_oscs(), "Osc", 16}};

    for (const auto& [bank, item_tag, size] : sub_banks)
    {
        EXPECT_EQ (bank->get_item_tag(), item_tag);
        EXPECT_EQ (bank->get_size(), size);
        EXPECT_EQ (bank->get_kind(), qdk_vx::Zorva::App::sub_bank_kind);
    }

    auto* database = app.get_browser_db();
    ASSERT_NE (database, nullptr);
    EXPECT_EQ (database->get_name(), "browserdb");
    EXPECT_FALSE (database->get_use_user_category());
    EXPECT_TRUE (database->get_use_user_genre());

    auto& set = *app.get_parameters();
    EXPECT_EQ (set.name, "Default");
    EXPECT_EQ (set.storage_tag, "Parameters");
    EXPECT_EQ (set.group_names, juce::StringArray ("fx:FX"));
    EXPECT_EQ (set.macro_count, 8);
    EXPECT_EQ (set.dests_per_macro, 8);
    // The processor must work on the very set the application holds; an equal copy would let edits
    // and MIDI drift apart.
    EXPECT_EQ (app.get_midi_processor()->get_parameters(), &set);

    // The editor's own parameters: the remote ones first, the eight virtual macros (the edition's
    // settings have the feature) after the tables.
    ASSERT_NE (set.find_param ("/custom/1"), nullptr);
    EXPECT_EQ (set.find_param ("/custom/1")->index, 0);
    EXPECT_EQ (set.find_param ("/morph/")->index, 24);
    int macro_positions = 0;
    for (auto* p : set.params)
        if (p->names.alt_name.startsWith ("VMacro "))
        {
            ++macro_positions;
            // With the remote parameters starting at index 0, an index above 1000 shows that the
            // macros were appended after the tables and did not shift the earlier positions.
            EXPECT_GT (p->index, 1000) << p->name;
        }
    EXPECT_EQ (macro_positions, 8);
}

// A database of thousands of patches is read once at the start: the start's allocations grow with
// the entries by what one read of the file makes, not by a multiple of it.
TEST_F (ZorvaAppTest, TheStartReadsTheBrowserDatabaseOnce)
{
    using qdk_audio_app::PatchLists;
    constexpr int entries = 3000;
    juce::File folder;
    {
        // The inner scope destroys this application before anything is measured. Both measured
        // starts then find the folders in place, and their creation does not distort the
        // difference.
        qdk_vx::Zorva::App first (nullptr); // the first start makes the folders
        first.run_startup (true);
        folder = first.get_data_folder();
    }
    const auto database_file = folder.getChildFile (juce::String (PatchLists::browser_db_name) + ".xml");

    // Counts what run_startup() allocates on this thread. The application is constructed before
    // the counter exists, and the count is taken before inspect runs, so neither adds to the
    // result.
    const auto start_allocations = [] (auto&& inspect)
    {
        qdk_vx::Zorva::App app (nullptr);
        vx_test::Thread_Allocation_Counter counter;
        app.run_startup (true);
        const auto counted = counter.allocations();
        inspect (app);
        return counted;
    };

    // The baseline start must find no database file, so that the difference between the two counts
    // comes from the entries.
    database_file.deleteFile();
    const auto without = start_allocations ([] (auto&) {});

    juce::MemoryOutputStream text;
    text << "<BrowserDB><Patches user_category=\"0\" user_genre=\"0\">";
    // Each entry gets a distinct id of 64 hex digits: i = 0 gives all zeros, i = 1 gives 9e3779b1
    // with zeros in front. The 64-bit cast keeps the product from overflowing. The categories run
    // from 0 to 16.
    for (int i = 0; i < entries; ++i)
        text << "<Entry type=\"0\" id=\""
             << juce::String::toHexString ((juce::int64) i * 2654435761).paddedLeft ('0', 64)
             << "\" index=\"0\" path=\"" << folder.getChildFile ("p" + juce::String (i) + "/P.xml").getFullPathName()
             << "\" name=\"P " << i << "\" cat=\"" << i % 17 << "\" genre=\"0\" rating=\"0\"/>";
    text << "</Patches></BrowserDB>";
    ASSERT_TRUE (database_file.replaceWithText (text.toString()));

    int one_read = 0;
    const auto with = start_allocations (
        [&] (qdk_vx::Zorva::App& app)
        {
            ASSERT_NE (app.get_browser_db(), nullptr);
            EXPECT_EQ (app.get_browser_db()->get_pack_count(), entries);

            // Measures one read of the same file as a yardstick. The start's own count has already
            // been taken, so this second read does not enter it.
            vx_test::Thread_Allocation_Counter counter;
            auto again = PatchLists::create_browser_db (&app, app.get_main_bank(), PatchLists::browser_db_name,
                                                        PatchLists::browser_db_key);
            one_read = counter.allocations();
        });

    // A failed ASSERT inside the lambda leaves just the lambda, with one_read still 0, and this
    // line then stops the test. It also shows that the read made more than one allocation per
    // entry, so the bound below means something.
    ASSERT_GT (one_read, entries);
    // Half a read is left as slack. If one read makes 4000 allocations the limit is 6000: a start
    // that reads once adds about 4000 and passes, one that reads twice adds about 8000 and fails.
    EXPECT_LT (with - without, one_read * 3 / 2) << "without " << without << ", with " << with;
}

using ZorvaRestoreTest = vx_test::Emulated_Processor_Test;

// Every restore the host asks for reaches the instrument's scratch slot, not only the first; a
// state already sent is not sent again.
TEST_F (ZorvaRestoreTest, EveryRestoredPatchReachesTheScratchSlot)
{
    auto& app = zorva_app();

    auto* port = app.get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port);
    ASSERT_NE (port, nullptr);
    // The output need not be open yet when the fixture hands over the application, and the uploads
    // below depend on it.
    ASSERT_TRUE (runUntil ([port] { return port->is_output_open(); }, 5000));

    // Reads the slot afresh on each call, so the same lambda serves after each restore.
    auto scratch_name = [this] { return name_in (synth.get_slot (scratch_slot)); };
    vx_test::ProcessorReports reports;
    // The listener is a local object and is removed at the end of the test. The checks in between
    // are EXPECTs, so a failed one cannot skip the removal.
    app.get_midi_processor()->add_listener (&reports);

    const int loads_before = reports.settings_loads;
    EXPECT_TRUE (app.restore_plugin_state (*state_of ("First"), true, true));
    EXPECT_EQ (reports.settings_loads, loads_before + 1) << "each restore tells the processor's listeners";
    EXPECT_EQ (scratch_name(), "First");
    EXPECT_TRUE (app.restore_plugin_state (*state_of ("Second"), true, true));
    EXPECT_EQ (scratch_name(), "Second");
    EXPECT_EQ (synth.get_last_uploaded_slot(), scratch_slot);
    EXPECT_EQ (app.get_current_program(), 7);
    EXPECT_EQ (*app.get_display_text(), "Second");

    // The instrument's count of received bodies is the evidence here, since load_plugin_state()
    // answers true whether or not it had to send.
    const auto uploads = synth.get_received_bodies().size();
    EXPECT_TRUE (app.load_plugin_state());
    EXPECT_EQ (synth.get_received_bodies().size(), uploads) << "the same state is not sent twice";

    // A refused upload leaves the flag down, so the next attempt sends again.
    synth.add_fault (qdk_platform::EmulatedZorvasynth::Fault::drop_answer, qdk_vx::Zorva::Protocol::cmd_start_transfer);
    // The fault is used up by this attempt: the load below succeeds without anything being
    // cleared. Until then the slot keeps the previous patch, and the retry needs no new state
    // because the application still holds "Third".
    EXPECT_FALSE (app.restore_plugin_state (*state_of ("Third"), true, true));
    EXPECT_EQ (scratch_name(), "Second");
    EXPECT_TRUE (app.load_plugin_state());
    EXPECT_EQ (scratch_name(), "Third");
    app.get_midi_processor()->remove_listener (&reports);
}

TEST_F (ZorvaRestoreTest, RestoreWithTheOutputClosedAppliesThePatchAndAnswersFalse)
{
    auto& app = zorva_app();
    auto* port = app.get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port);
    ASSERT_NE (port, nullptr);
    ASSERT_TRUE (runUntil ([port] { return port->is_output_open(); }, 5000));
    // Closing after the wait makes sure an open output is being closed, not one that could still
    // open later.
    app.get_midi_processor()->close_output (qdk_midi::MIDIProcessor::synth_port, true);

    EXPECT_FALSE (app.restore_plugin_state (*state_of ("Offline"), true, true));
    // -1 means that the instrument has seen no upload at all.
    EXPECT_EQ (synth.get_last_uploaded_slot(), -1);
    // The patch is in the bank's temporary preset all the same, so a false answer speaks of the
    // sending and not of the state being rejected.
    EXPECT_EQ (app.get_main_bank()->get_temp_preset (0)->get_name (false, false), "Offline");
}

/** A main window that only records the patch-state updates it is given. */
struct Patch_State_Window : qdk_app::MainGUI_Interface
{
    // Keeps a reference to the test's list, so the list must outlive the window and can be read
    // without going through it.
    explicit Patch_State_Window (juce::StringArray& updates_in)
        : updates (updates_in)
    {
    }

    void update_patch_state (bool a, bool b) override
    {
        updates.add (juce::String ((int) a) + " " + juce::String ((int) b));
    }

    juce::StringArray& updates;
};

// The banks' SysEx file loaders go through the application's MIDI processor: a single patch the
// user picks reaches the instrument's scratch slot and the window's patch state follows.
TEST_F (ZorvaRestoreTest, APickedSysexPatchReachesTheScratchSlotThroughTheApplication)
{
    auto& app = zorva_app();
    auto* port = app.get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port);
    ASSERT_NE (port, nullptr);
    ASSERT_TRUE (runUntil ([port] { return port->is_output_open(); }, 5000));

    // Each bank holds its own pointer to the processor, so one left unset would affect that bank's
    // loader alone.
    for (auto* bank : {app.get_main_bank(), &app.get_mods(), &app.get_delays(), &app.get_reverbs(), &app.get_oscs()})
        EXPECT_EQ (bank->midi_processor, app.get_midi_processor()) << bank->get_name();

    juce::StringArray updates;
    app.set_main_gui (new Patch_State_Window (updates));
    vx_test::ScopedFakeDialogs dialogs;

    auto* source = app.get_main_bank()->get (3);
    ASSERT_NE (source, nullptr);
    source->set_name ("From File", true);
    source->write_to_sysex_buffer (false, false);
    auto bytes = source->image.data;
    // The image ends without the end-of-exclusive byte, which a SysEx message in a file needs. It
    // is added to a copy, so the preset's own image stays as it was.
    bytes.push_back (0xF7);
    const auto file = homeFolder().getChildFile ("picked.syx");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    juce::String loaded_name;
    // This call just asks for a file. The fake dialogs keep the callback, and calling it below
    // plays the part of the user's pick. loaded_name is captured by reference and has to live
    // until then.
    app.get_main_bank()->load_single_sysex (
        qdk_vx::Zorva::patch_image::part, [&loaded_name] (const juce::String& n) { loaded_name = n; }, nullptr);
    ASSERT_TRUE (dialogs->pending_open != nullptr);
    dialogs->pending_open (juce::URL (file));

    EXPECT_EQ (loaded_name, "From File");
    // The name is reported as soon as the callback returns, while the upload may finish later, so
    // the slot is polled.
    ASSERT_TRUE (runUntil ([this] { return name_in (synth.get_slot (scratch_slot)) == "From File"; }, 5000));
    EXPECT_EQ (synth.get_last_uploaded_slot(), scratch_slot);
    // Comparing the whole list proves a single update, update_patch_state (false, true), written
    // as "0 1".
    EXPECT_EQ (updates, juce::StringArray ("0 1"));
    // Takes the window out while the list it writes to still exists.
    app.set_main_gui (nullptr);
}
} // namespace
