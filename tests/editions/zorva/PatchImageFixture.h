/*
 * Builds a complete patch-image codec in memory, so that tests can turn patches into image bytes
 * and back. One class hooks the image rules into the SysEx processor; the other creates the
 * parameter table and ties it to the engine, processor and patch services. A decode puts the bytes
 * into the patch, runs the codec through the hooks, which note raw numbers on the way, and then
 * settles the values that depend on others. The parts hold plain pointers to each other, so the
 * order of wiring and of destruction matters.
 */
#pragma once

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "editions/zorva/PatchImage.h"
#include "editions/zorva/ZorvaPreset.h"
#include "library/Preset.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Preset_Services.h"
#include "midi/Sysex_Processor.h"
#include "editions/zorva/ZorvaWiring.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace vx_test
{
/** A SysEx processor with the edition's image hooks, as the edition's processor wires them. */
class Zorva_Image_Processor : public qdk_midi::Sysex_Processor, public qdk_vx::Zorva::Patch_Image_Host
{
public:
    Zorva_Image_Processor() { eight_bit = true; }

    qdk_vx::Zorva::Patch_Image_Rules& get_patch_image_rules() override { return rules; }

    int set_preset_from_sysex (qdk_midi::Sysex_Preset* preset, qdk_midi::Sysex_Buffer* source, int part,
                               bool with_header) override
    {
        // The effect knobs' ranges depend on the effect type inside the image, so they are set
        // before the base class converts any knob value.
        if (source != nullptr && source->has_image() && midi_processor != nullptr)
            qdk_vx::Zorva::prepare_effect_ranges (*this, midi_processor->parameters, source->get_image());

        return qdk_midi::Sysex_Processor::set_preset_from_sysex (preset, source, part, with_header);
    }

    int sysex_to_value (const qdk_midi::Parameter& p, int number, int converted) override
    {
        // Only notes the raw number and leaves the codec's value as it is; the partner rules read
        // the note once the decode is over.
        rules.capture (p, number);
        return converted;
    }

    int value_to_sysex (qdk_midi::Sysex_Preset* preset, const qdk_midi::Parameter& p, int, int number) override
    {
        return preset != nullptr ? rules.value_to_sysex (*preset, p, number) : number;
    }

    juce::String sysex_in_log_text (const qdk_midi::Parameter& p, int number, int) override
    {
        return rules.sync_log_text (p, number);
    }

    juce::String sysex_out_log_text (qdk_midi::Sysex_Preset* preset, const qdk_midi::Parameter& p) override
    {
        return preset != nullptr ? rules.sync_out_log_text (*preset, p) : juce::String();
    }

    qdk_vx::Zorva::Patch_Image_Rules rules;
};

/** The whole edition table (with or without "os_2.0") over the hooked processor, with patch
    services so that patches encode and decode through it.
*/
class Zorva_Image_Set
{
public:
    explicit Zorva_Image_Set (bool os2)
    {
        // The flag must be set before the table is created, because it decides which parameters
        // exist.
        settings.set_flag ("os_2.0", os2);
        engine.sysex_processor = &sysex;
        sysex.set_midi_processor (&engine);
        set = std::make_unique<qdk_vx::Zorva::Parameters> (&settings);
        set->set_midi_processor (&engine);
        set->create_parameters();
        sysex.rules.set_finder ([this] (const juce::String& name) { return set->find_param (name); });
        qdk_vx::Zorva::patch_image_edits (sysex, os2);
        services = std::make_unique<qdk_midi::Sysex_Preset_Services> (sysex);
        qdk_midi::Preset_Services::attach (&engine, services.get());
    }

    // Detaches first, since the services are destroyed before the engine, which would otherwise be
    // left with a dangling pointer.
    ~Zorva_Image_Set() { qdk_midi::Preset_Services::attach (&engine, nullptr); }

    std::unique_ptr<qdk_midi::Preset> make_preset (const juce::String& name = "Test")
    {
        return std::make_unique<qdk_midi::Preset> (&engine, 0, name, "Zorva Patch");
    }

    std::unique_ptr<qdk_vx::Zorva::Preset> make_zorva_preset (bool reset = false)
    {
        return std::make_unique<qdk_vx::Zorva::Preset> (&engine, 3, "Zorva", reset);
    }

    /** Decodes the image into the patch as the edition does: the codec, then the partner rules. */
    int decode (qdk_midi::Preset& preset, const std::vector<juce::uint8>& image)
    {
        preset.image.data = image;
        const int result = preset.load_from_sysex_buffer (true, false, qdk_vx::Zorva::patch_image::part);

        // The edition's own patch class runs the partner rules within its load, so only a plain
        // patch needs them applied here.
        if (dynamic_cast<qdk_vx::Zorva::Preset*> (&preset) == nullptr)
            sysex.rules.apply_sync_partners (preset);

        return result;
    }

    std::vector<juce::uint8> encode (qdk_midi::Preset& preset)
    {
        preset.write_to_sysex_buffer (false, false);
        return preset.image.data;
    }

    qdk_midi::Parameter& param (const juce::String& name)
    {
        auto* p = set->find_param (name);
        EXPECT_NE (p, nullptr) << name;
        // An unknown name fails the test but still yields a valid reference, so the caller runs
        // on; all such calls share this one placeholder.
        static qdk_midi::Parameter missing ("/missing/param");
        return p != nullptr ? *p : missing;
    }

    Zorva_Flag_Settings settings;
    Zorva_Image_Processor sysex;
    qdk_midi::MIDIProcessor engine;
    std::unique_ptr<qdk_vx::Zorva::Parameters> set;
    std::unique_ptr<qdk_midi::Sysex_Preset_Services> services;
};
} // namespace vx_test
