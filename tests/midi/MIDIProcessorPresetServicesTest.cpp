#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "midi/Sysex_Processor.h"
#include "support/MidiIoFixture.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

// The patch services of the shipped MIDI processor, used by patches built on it.

namespace
{
class ProcessorPresetServices : public vx_test::MidiIoFixture
{
protected:
    qdk_midi::MIDIProcessor& make_processor()
    {
        return make_engine<qdk_midi::MIDIProcessor> (true, {}, new qdk_midi::Sysex_Processor);
    }

    std::unique_ptr<qdk_midi::Preset> make_patch()
    {
        return std::make_unique<qdk_midi::Preset> (processor.get(), 5, "Loaded", "Patch");
    }
};
} // namespace

TEST_F (ProcessorPresetServices, AfterAPatchLoadTheValueSentBeforeGoesOutAgain)
{
    auto& e = make_processor();
    auto& level = param ("/amp/level");
    auto patch = make_patch();
    ASSERT_NE (patch->get_services(), nullptr);
    patch->set_value (level.name, 30, false);

    EXPECT_TRUE (e.set_param_value (0, 1, level.index, 64, true, false));
    EXPECT_EQ (sent(), bytes ({0xB0, 0x15, 64}));

    // The instrument takes a loaded patch whole; the values on screen follow without a message.
    clear_sent();
    EXPECT_GE (patch->load_gui ({0, nullptr, false, false, false}), 1);
    EXPECT_EQ (level.get_value(), 30);
    EXPECT_TRUE (sent().empty());

    EXPECT_TRUE (e.set_param_value (0, 1, level.index, 64, true, false));
    EXPECT_EQ (sent(), bytes ({0xB0, 0x15, 64}));
}

TEST_F (ProcessorPresetServices, PatchesStoreTheNamesOfMacrosInUseAndAutoSaveThroughTheApplication)
{
    auto& e = make_processor();
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray{"has_vmacro"}));

    e.vmacros[2].name = "Sweep";
    e.vmacros[2].in_use = 1;
    e.vmacros[3].name = "Idle";

    auto patch = make_patch();
    patch->store_from_parameters (0, false, false);
    EXPECT_EQ (patch->vmacro_names[2], "Sweep");
    EXPECT_EQ (patch->vmacro_names[3], "");

    patch->auto_save();
    EXPECT_EQ (app.auto_saves, juce::StringArray ("5 0 1 0"));

    // No motion description yet: patches get no motion or step data.
    EXPECT_EQ (patch->motion, nullptr);
    EXPECT_EQ (patch->sequence, nullptr);

    // The services go with their processor.
    auto* gone = processor.get();
    patch.reset();
    processor.reset();
    EXPECT_EQ (qdk_midi::Preset_Services::find (gone), nullptr);
}
