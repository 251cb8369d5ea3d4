#pragma once

#include "app/MainGUI_Interface.h"
#include "editions/zorva/EmulatedZorvasynth.h"
#include "editions/zorva/Parameters.h"
#include "editions/zorva/ZorvaMIDIProcessor.h"
#include "editions/zorva/ZorvaSysexProcessor.h"
#include "editions/zorva/ZorvaWiring.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "params/Parameter.h"
#include "platform/InMemoryMidiDevices.h"
#include "support/FakeAudioApp.h"

#include <memory>
#include <mutex>
#include <vector>

// The edition's data model on the shipped MIDI processor, connected to an emulated instrument, and
// patches of random legal values to fetch from it. Free of the test framework, so that the gallery
// pictures its panels after the same fetch as the tests.

namespace vx_test
{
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
    qdk_app::Presets_Interface* get_favourites() override { return favourites; }
    juce::File get_data_folder() override { return data_folder; }
    qdk_audio_app::BrowserDB* get_browser_db() override { return browser_db; }
    qdk_audio_app::BrowserDB* get_multi_browser_db() override { return multi_browser_db; }

    Zorva_Flag_Settings settings;
    qdk_app::MainGUI_Interface* main_gui = nullptr;
    qdk_midi::Presets* main_bank = nullptr;
    qdk_midi::Presets* second_list = nullptr;
    int current_program = 0;
    qdk_midi::Presets* favourites = nullptr;
    juce::File data_folder;
    qdk_audio_app::BrowserDB* browser_db = nullptr;
    qdk_audio_app::BrowserDB* multi_browser_db = nullptr;
};

/** The shipped processor, observed: every fetched image handed to the edited patch is recorded once
    the parameters have taken it (the count goes up on the message thread, after the decode).
*/
class Observed_Zorva_Processor : public qdk_vx::Zorva::MIDIProcessor
{
public:
    using MIDIProcessor::MIDIProcessor;

    void load_into_edited_patch (const Bytes& image, juce::uint32 restores_when_asked) override
    {
        MIDIProcessor::load_into_edited_patch (image, restores_when_asked);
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

    /** Records every edited patch sent to the scratch slot, in order. */
    bool send_edit_patch (const std::vector<juce::uint8>& image) override
    {
        {
            std::lock_guard lock (mutex);
            sent_edits.push_back (image);
        }
        return MIDIProcessor::send_edit_patch (image);
    }

    std::vector<Bytes> get_sent_edits() const
    {
        std::lock_guard lock (mutex);
        return sent_edits;
    }

private:
    std::shared_ptr<int> alive = std::make_shared<int> (0);
    mutable std::mutex mutex;
    int edited_loads = 0;
    Bytes last_edited;
    std::vector<Bytes> sent_edits;
};

/** Declares the table; the set registers the patch image it lives in itself. */
inline void declare (qdk_vx::Zorva::Parameters& set, qdk_midi::MIDIProcessor& engine)
{
    set.set_midi_processor (&engine);
    set.create_parameters();
}

/** A legal value of the parameter: an entry of its list, else a value of its range. */
inline int random_legal_value (const qdk_midi::Parameter& p, juce::Random& random)
{
    const auto& entries = p.value_list.entries;
    std::vector<int> legal;
    for (const auto& e : entries)
        if (e.value >= p.midi.min && e.value <= p.midi.max)
            legal.push_back (e.value);
    if (!legal.empty())
        return legal[(size_t) random.nextInt ((int) legal.size())];
    const int lo = p.midi.min, hi = p.midi.max;
    return hi > lo ? lo + random.nextInt (hi - lo + 1) : lo;
}

/** The edition's set on a processor of its own, filled with random legal values, and its image. */
struct Random_Patch
{
    static constexpr int default_seed = 5;

    explicit Random_Patch (const qdk_app::AppState* settings, int seed = default_seed)
        : set (settings)
        , link (engine)
    {
        engine.sysex_processor = &sysex;
        sysex.eight_bit = true;
        sysex.packed_bit_order = true;
        engine.current_part = qdk_vx::Zorva::Parameters::patch_block_key;
        engine.current_patch_type = qdk_vx::Zorva::Parameters::patch_block_sub;
        sysex.set_midi_processor (&engine);
        sysex.set_engine (&link);
        declare (set, engine);
        sysex.load_buffers (set);

        juce::Random random (seed);
        for (int i = 0; i < set.size(); ++i)
            if (auto* p = set.get_param (i))
                p->set_val (random_legal_value (*p, random));

        // What an effect knob takes depends on its slot's type.
        for (const bool pre : {true, false})
        {
            const juce::String slot (pre ? "/fx/pre" : "/fx/post");
            set.set_fx_param_names (set.find_param (slot + "/type")->get_value(), pre, false);

            for (int k = 1; k <= 5; ++k)
                if (auto* knob = set.find_param (slot + "/param" + juce::String (k)))
                    knob->set_val (random_legal_value (*knob, random));
        }
        set.find_param ("/patch/name")->set_val (juce::String ("Road Test"), false);

        image.assign ((size_t) qdk_vx::Zorva::Parameters::patch_image_length, 0);
        sysex.store_sysex (&set, qdk_vx::Zorva::Parameters::patch_block_key, image.data(), false, false);
    }

    ~Random_Patch() { engine.sysex_processor = nullptr; }

    qdk_midi::MIDIProcessor engine;
    qdk_midi::Sysex_Processor sysex;
    qdk_vx::Zorva::Parameters set;
    qdk_midi::MIDIProcessor_Sysex_Engine link;
    std::vector<juce::uint8> image;
};

/** One instance of the edition as its data model builds it (the real settings object, the whole
    parameter set, the shipped MIDI processor) with an emulated instrument of its own on port 0.
    The in-memory devices must be installed while it lives.
*/
struct Emulated_Zorva
{
    Emulated_Zorva (qdk_platform::InMemoryMidiDevices& devices, const juce::String& port_name, bool os2 = true)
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

    ~Emulated_Zorva()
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

    /** Starts a fetch of the slot into the edited patch and runs the message loop until the
        parameters have it, or the bound passes.
    */
    bool fetch_slot (int slot, int bound_ms = 5000)
    {
        const int loads = processor->get_edited_loads();
        zorva().start_fetch (qdk_vx::Zorva::Sysex_Processor::patch_part, 0, false, slot, nullptr, {});
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) bound_ms;
        while (processor->get_edited_loads() == loads && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return processor->get_edited_loads() > loads;
    }

    /** Puts a patch of random legal values into the slot and fetches it into the edited patch. */
    bool fetch_random_patch (int seed = Random_Patch::default_seed, int slot = 5)
    {
        Random_Patch patch (&app.settings, seed);
        return synth.set_slot (slot, patch.image) && fetch_slot (slot);
    }

    Zorva_Test_App app;
    qdk_platform::EmulatedZorvasynth synth;
    std::unique_ptr<qdk_vx::Zorva::Parameters> set;
    std::unique_ptr<Observed_Zorva_Processor> processor;
};
} // namespace vx_test
