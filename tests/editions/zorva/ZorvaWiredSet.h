#pragma once

#include "editions/zorva/PatchImageFixture.h"
#include "editions/zorva/ZorvaSysexProcessor.h"
#include "support/ZorvaTestLink.h"

#include <memory>

namespace vx_test
{
/** The edition's own SysEx processor under the whole table, with patch services over it. */
class Zorva_Wired_Set : public TempHome
{
protected:
    void build (bool os2)
    {
        settings.set_flag ("os_2.0", os2);
        link.set_flag ("os_2.0", os2);
        engine.sysex_processor = &sysex;
        sysex.set_midi_processor (&engine);
        set = std::make_unique<qdk_vx::Zorva::Parameters> (&settings);
        set->set_midi_processor (&engine);
        set->create_parameters();
        sysex.patch_image_edits();
        services = std::make_unique<qdk_midi::Sysex_Preset_Services> (sysex);
        qdk_midi::Preset_Services::attach (&engine, services.get());
    }

    void TearDown() override
    {
        qdk_midi::Preset_Services::attach (&engine, nullptr);
        TempHome::TearDown();
    }

    Zorva_Flag_Settings settings;
    ZorvaTestLink link;
    qdk_vx::Zorva::Sysex_Processor sysex{link};
    qdk_midi::MIDIProcessor engine;
    std::unique_ptr<qdk_vx::Zorva::Parameters> set;
    std::unique_ptr<qdk_midi::Sysex_Preset_Services> services;
};
} // namespace vx_test
