#include "editions/zorva/App.h"
#include "library/BrowserDB.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameters.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

// The edition's application object: its banks, the browser database it makes, and the plug-in
// state restore.

namespace
{
constexpr auto synth_port_name = "ZORVASYNTH KB";

/** Stands in for the instrument's scratch slot until the edition's MIDI processor is built: every
    upload is recorded with the working patch's name at that moment.
*/
class Scratch_Slot : public qdk_midi::Sysex_Processor
{
public:
    bool send_to_edit_slot (int part, int patch_type, const juce::uint8* image) override
    {
        if (image != nullptr && working_patch_name)
            uploads.add (juce::String (part) + "/" + juce::String (patch_type) + " " + working_patch_name());
        return accept;
    }

    std::function<juce::String()> working_patch_name;
    juce::StringArray uploads;
    bool accept = true;
};

class Scratch_App : public qdk_vx::Zorva::App
{
public:
    Scratch_App()
        : App (nullptr)
    {
    }

    Scratch_Slot* slot = nullptr;

protected:
    qdk_midi::MIDIProcessor* make_midi_processor() override
    {
        slot = new Scratch_Slot();
        slot->working_patch_name = [this] { return presets->get_temp_preset (0)->get_name (false, false); };
        return new qdk_midi::MIDIProcessor (this, nullptr, parameters.get(), slot, 113);
    }
};

class ZorvaAppTest : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        devices.add_pair (synth_port_name);
        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
    }

    void TearDown() override
    {
        scoped_devices.reset();
        TempHome::TearDown();
    }

    static std::unique_ptr<juce::XmlElement> state_of (const juce::String& patch_name)
    {
        auto root = std::make_unique<juce::XmlElement> ("Voxarelle-Zorva");
        auto* state = root->createNewChildElement ("current_state");
        state->setAttribute ("name", patch_name);
        state->setAttribute ("current_preset", 7);
        return root;
    }

    qdk_platform::InMemoryMidiDevices devices;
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
    EXPECT_EQ (app.get_midi_processor()->get_parameters(), &set);
}

// Every restore the host asks for reaches the instrument's scratch slot, not only the first; a
// state already sent is not sent again.
TEST_F (ZorvaAppTest, EveryRestoredPatchReachesTheScratchSlot)
{
    Scratch_App app;
    app.run_startup (true);

    auto* port = app.get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port);
    ASSERT_NE (port, nullptr);
    ASSERT_TRUE (runUntil ([port] { return port->is_output_open(); }, 5000));

    EXPECT_TRUE (app.restore_plugin_state (*state_of ("First"), true, true));
    EXPECT_TRUE (app.restore_plugin_state (*state_of ("Second"), true, true));
    EXPECT_EQ (app.slot->uploads, juce::StringArray ({"1/0 First", "1/0 Second"}));
    EXPECT_EQ (app.get_current_program(), 0) << "no processor: the program number has nowhere to go";
    EXPECT_EQ (*app.get_display_text(), "Second");

    EXPECT_TRUE (app.load_plugin_state());
    EXPECT_EQ (app.slot->uploads.size(), 2) << "the same state is not sent twice";

    // A refused upload leaves the flag down, so the next attempt sends again.
    app.slot->accept = false;
    EXPECT_FALSE (app.restore_plugin_state (*state_of ("Third"), true, true));
    app.slot->accept = true;
    EXPECT_TRUE (app.load_plugin_state());
    EXPECT_EQ (app.slot->uploads.size(), 4);
}

TEST_F (ZorvaAppTest, RestoreWithTheOutputClosedAppliesThePatchAndAnswersFalse)
{
    devices.remove_device (devices.find_output (synth_port_name));
    Scratch_App app;
    app.run_startup (true);

    EXPECT_FALSE (app.restore_plugin_state (*state_of ("Offline"), true, true));
    EXPECT_TRUE (app.slot->uploads.isEmpty());
    EXPECT_EQ (app.get_main_bank()->get_temp_preset (0)->get_name (false, false), "Offline");
}
} // namespace
