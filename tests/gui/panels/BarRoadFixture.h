#pragma once

#include "editions/zorva/EmulatedProcessorFixture.h"
#include "editions/zorva/PatchImage.h"
#include "editions/zorva/SysexProtocol.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

#include <gtest/gtest.h>

namespace vx_test
{
/** A patch bar on the edition's main bank, with the emulated instrument connected. */
class Bar_Road_Test : public Emulated_Processor_Test
{
protected:
    /** Binds the bar under host once the instrument's port is open. */
    void set_up_bar (qdk_gui::Presets_UI::Host* host)
    {
        auto* port = zorva_app().get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port);
        ASSERT_NE (port, nullptr);
        ASSERT_TRUE (runUntil ([port] { return port->is_output_open(); }, 5000));
        bank = zorva_app().get_main_bank();
        ASSERT_NE (bank, nullptr);

        bar = std::make_unique<qdk_gui::Presets_UI> (bank);
        bar->app = &zorva_app();
        bar->host = host;
        bar->setSize (900, 30);
        bar->set_presets (nullptr, true, bank, 0, {}, {}, false);
    }

    /** The patch's image as the instrument keeps it in slot: with its own address written in. */
    static std::vector<juce::uint8> image_at (qdk_midi::Preset& patch, int slot)
    {
        namespace pi = qdk_vx::Zorva::patch_image;
        patch.write_to_sysex_buffer (false, false);
        std::vector<juce::uint8> image (patch.image.data.begin(),
                                        patch.image.data.begin() + qdk_vx::Zorva::Protocol::patch_image_size);
        image[pi::slot_patch_offset] = (juce::uint8) (slot % pi::patches_per_bank);
        image[pi::slot_bank_offset] = (juce::uint8) (slot / pi::patches_per_bank);
        return image;
    }

    qdk_midi::Presets* bank = nullptr;
    std::unique_ptr<qdk_gui::Presets_UI> bar;
};
} // namespace vx_test
