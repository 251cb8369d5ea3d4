#pragma once

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "editions/zorva/ZorvaSysexProcessor.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Preset_Services.h"
#include "support/ZorvaTestLink.h"

#include <memory>

namespace vx_test
{
/** The edition's settings with the "os_2.0" flag switchable. */
class Zorva_Flag_Settings : public qdk_vx::Zorva::AppState
{
public:
    Zorva_Flag_Settings()
        : qdk_vx::Zorva::AppState (nullptr)
    {
    }
    using qdk_vx::Zorva::AppState::set_flag;
};

/** The edition's own SysEx processor under the whole table, with patch services over it. Free of
    the test framework, so that the benchmarks wire the edition the same way as the tests.
*/
struct Zorva_Wiring
{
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

    /** Takes the services away from the engine before anything is destroyed. */
    void unwire() { qdk_midi::Preset_Services::attach (&engine, nullptr); }

    Zorva_Flag_Settings settings;
    ZorvaTestLink link;
    qdk_vx::Zorva::Sysex_Processor sysex{link};
    qdk_midi::MIDIProcessor engine;
    std::unique_ptr<qdk_vx::Zorva::Parameters> set;
    std::unique_ptr<qdk_midi::Sysex_Preset_Services> services;
};
} // namespace vx_test
