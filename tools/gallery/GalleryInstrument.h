#pragma once

#include "editions/zorva/ZorvaInstrument.h"
#include "gui/panels/SectionRoad.h"
#include "platform/DefaultMidiDevices.h"
#include "support/FakeAudioApp.h"

namespace vx_gallery
{
/** The edition's data model connected to an emulated instrument, after a fetch of a patch with
    random legal values, and a synth page for panels to be built on: the edition's panels are
    pictured showing what a person sees after a fetch. Build the panels, then call fetch().
*/
struct Fetched_Edition
{
    explicit Fetched_Edition (bool os2 = true)
        : scoped (devices)
        , zorva (devices, qdk_platform::EmulatedZorvasynth::default_port_name, os2)
        , page (zorva.app)
    {
        connected = zorva.connect();
    }

    /** Fetches a patch of random legal values and shows every value on its control. */
    bool fetch (int seed = vx_test::Random_Patch::default_seed)
    {
        if (!connected || !zorva.fetch_random_patch (seed))
            return false;
        zorva.set->refresh_controls (false);
        return true;
    }

    qdk_vx::Zorva::Parameters& set() { return *zorva.set; }

    // The processor enables its output after the handshake only while a process-wide settings
    // object exists, as it does in the program; without it nothing could be fetched.
    vx_test::ScopedGlobalAppState global_state;
    qdk_platform::InMemoryMidiDevices devices;
    qdk_platform::ScopedMidiDevices scoped;
    vx_test::Emulated_Zorva zorva;
    vx_test::Fake_Owner page;
    bool connected = false;
};
} // namespace vx_gallery
