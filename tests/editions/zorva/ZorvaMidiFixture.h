#pragma once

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

/** A light application with the edition's real settings object, a main window and collections a
    test may give it, and the audio processor's current program.
*/
class Zorva_Test_App : public FakeAudioApp
{
public:
    Zorva_Test_App() { settings.set_setting ("show_midi_monitor", 1, false); }

    qdk_app::AppState* get_app_state() override { return &settings; }
    qdk_app::MainGUI_Interface* get_main_gui() override { return main_gui; }
    qdk_app::Presets_Interface* get_presets() override { return main_bank; }
    qdk_app::Presets_Interface* get_second_presets() override { return second_list; }
    qdk_app::Presets_Interface* get_current_presets() override { return main_bank; }
    int get_current_program() override { return current_program; }
    void set_current_program (int program) override { current_program = program; }

    Zorva_Flag_Settings settings;
    qdk_app::MainGUI_Interface* main_gui = nullptr;
    qdk_midi::Presets* main_bank = nullptr;
    qdk_midi::Presets* second_list = nullptr;
    int current_program = 0;
};

/** The shipped processor, observed: every fetched image handed to the edited patch is recorded once
    the parameters have taken it (the count goes up on the message thread, after the decode).
*/
class Observed_Zorva_Processor : public qdk_vx::Zorva::MIDIProcessor
{
public:
    using MIDIProcessor::MIDIProcessor;

    void load_into_edited_patch (const Bytes& image) override
    {
        MIDIProcessor::load_into_edited_patch (image);
        juce::MessageManager::callAsync (
            [token = std::weak_ptr<int> (alive), this, image]
            {
                if (token.expired())
                    return;
                std::lock_guard lock (mutex);
                last_edited = image;
                ++edited_loads;
            });
    }

    int get_edited_loads() const
    {
        std::lock_guard lock (mutex);
        return edited_loads;
    }

    Bytes get_last_edited() const
    {
        std::lock_guard lock (mutex);
        return last_edited;
    }

private:
    std::shared_ptr<int> alive = std::make_shared<int> (0);
    mutable std::mutex mutex;
    int edited_loads = 0;
    Bytes last_edited;
};

/** One instance of the edition as its data model builds it: the real settings object, the whole
    parameter set and the shipped MIDI processor, connected to an emulated instrument of its own.
*/
struct Zorva_Instance
{
    Zorva_Instance (qdk_platform::InMemoryMidiDevices& devices, const juce::String& port_name, bool os2 = true)
        : synth (devices, port_name)
    {
        app.settings.set_flag ("os_2.0", os2);
        set = std::make_unique<qdk_vx::Zorva::Parameters> (&app.settings);
        processor = std::make_unique<Observed_Zorva_Processor> (&app, nullptr, set.get());
        set->set_midi_processor (processor.get());
        set->create_parameters();
        processor->get_zorva_sysex().patch_image_edits();
        processor->midi_channel = 1;
        processor->input_active = true;
    }

    ~Zorva_Instance()
    {
        processor.reset();
        set.reset();
    }

    /** Opens port 0 both ways on the instrument; without a reply pattern it counts as connected. */
    bool connect (bool fetch_on_connect = false)
    {
        processor->fetch_on_connect = fetch_on_connect;
        const auto& name = synth.get_port().output.name;
        return processor->open_ports (0, name, false) && processor->open_output_by_name (0, name, false) &&
               processor->output_enabled.load();
    }

    qdk_vx::Zorva::Sysex_Processor& zorva() { return processor->get_zorva_sysex(); }

    qdk_midi::Parameter& param (const juce::String& name)
    {
        auto* p = set->find_param (name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    Zorva_Test_App app;
    qdk_platform::EmulatedZorvasynth synth;
    std::unique_ptr<qdk_vx::Zorva::Parameters> set;
    std::unique_ptr<Observed_Zorva_Processor> processor;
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
