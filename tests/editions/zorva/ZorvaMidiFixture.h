#pragma once

#include "editions/zorva/ZorvaInstrument.h"
#include "app/MainGUI_Interface.h"
#include "editions/zorva/EmulatedZorvasynth.h"
#include "editions/zorva/Parameters.h"
#include "editions/zorva/ZorvaMIDIProcessor.h"
#include "editions/zorva/ZorvaWiring.h"
#include "library/Presets.h"
#include "params/Parameter.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"
#include "support/FakeAudioApp.h"
#include "support/TestFixtures.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vx_test
{
/** The edition's main window as far as program-change following goes: it records the slots it is
    told and whether it was told on the message thread.
*/
struct Following_Window : qdk_app::MainGUI_Interface, qdk_vx::Zorva::Program_Follower
{
    void follow_program (int slot) override
    {
        followed.push_back (slot);
        all_on_message_thread = all_on_message_thread && juce::MessageManager::existsAndIsCurrentThread();
    }

    std::vector<int> followed;
    bool all_on_message_thread = true;
};

/** An edition instance whose parameters a test looks up by name. */
struct Zorva_Instance : Emulated_Zorva
{
    using Emulated_Zorva::Emulated_Zorva;

    qdk_midi::Parameter& param (const juce::String& name)
    {
        auto* p = set->find_param (name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }
};

/** In-memory devices, a process-wide settings object and a temporary home for edition instances. */
class Zorva_Midi : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
    }

    void TearDown() override
    {
        instances.clear();
        scoped_devices.reset();
        TempHome::TearDown();
    }

    Zorva_Instance& add_instance (const juce::String& port_name = qdk_platform::EmulatedZorvasynth::default_port_name,
                                  bool os2 = true)
    {
        instances.push_back (std::make_unique<Zorva_Instance> (devices, port_name, os2));
        qdk_midi::MIDIPort::reset_scan_logging();
        return *instances.back();
    }

    /** Sends the messages from the instrument's side and waits until they were handled. */
    void from_instrument (Zorva_Instance& instance, std::initializer_list<juce::MidiMessage> messages)
    {
        for (const auto& m : messages)
            ASSERT_TRUE (devices.inject (instance.synth.get_port().input.identifier, m));
        ASSERT_TRUE (devices.wait_until_idle (2000));
    }

    /** Fetches the slot into the edited patch and waits until the parameters have it. */
    bool fetch (Zorva_Instance& instance, int slot)
    {
        const int loads = instance.processor->get_edited_loads();
        instance.zorva().start_fetch (qdk_vx::Zorva::Sysex_Processor::patch_part, 0, false, slot, nullptr, {});
        return runUntil ([&] { return instance.processor->get_edited_loads() > loads; }, 5000);
    }

    qdk_platform::InMemoryMidiDevices devices;
    ScopedGlobalAppState global_state;
    std::vector<std::unique_ptr<Zorva_Instance>> instances;

private:
    std::unique_ptr<qdk_platform::ScopedMidiDevices> scoped_devices;
};

/** Edition instances at their defaults whose owner application can be given a bank of patches. */
class Zorva_Midi_With_Bank : public Zorva_Midi
{
protected:
    void TearDown() override
    {
        for (auto& z : instances)
        {
            z->set->set_owner (nullptr);
            z->app.main_bank = nullptr;
        }
        bank.reset();
        Zorva_Midi::TearDown();
    }

    /** A connected instance whose parameters hold their defaults. */
    Zorva_Instance& connected_at_defaults()
    {
        auto& z = add_instance();
        EXPECT_TRUE (z.connect());
        z.set->set_defaults (false, false, 0, -1, "");
        return z;
    }

    /** Waits until the instance's messages were handled, then forgets what the instrument got. */
    void settle (Zorva_Instance& z)
    {
        ASSERT_TRUE (devices.wait_until_idle (5000));
        z.synth.clear_received();
    }

    std::unique_ptr<qdk_midi::Presets> bank;
};
} // namespace vx_test
