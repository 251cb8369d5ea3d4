#pragma once

#include "editions/zorva/ZorvaMidiFixture.h"
#include "gui/panels/SectionRoad.h"
#include "support/InstrumentRoad.h"

#include <memory>
#include <utility>

namespace vx_test
{
/** The edition's panels on their real road: an edition instance connected to its emulated
    instrument, and a synth page that records what the panels ask of it. Panels are made with the
    page as their owner and find the set and the MIDI processor through its application object.
*/
class Edition_Panel_Test : public Zorva_Midi
{
protected:
    void SetUp() override
    {
        Zorva_Midi::SetUp();
        use_instance (true);
    }

    void TearDown() override
    {
        owner.reset();
        Zorva_Midi::TearDown();
    }

    /** Makes a fresh instance (with or without the instrument's OS 2.0) the one panels are built
        on; the earlier ones stay connected until the test ends.
    */
    void use_instance (bool os2)
    {
        owner.reset();
        const juce::String port (qdk_platform::EmulatedZorvasynth::default_port_name);
        z = &add_instance (instances.empty() ? port : port + " " + juce::String (instances.size() + 1), os2);
        ASSERT_TRUE (z->connect());
        owner = std::make_unique<Fake_Owner> (z->app);
    }

    /** A panel of the given class with the page as its owner, laid out at the size given. */
    template <typename Panel, typename... Args> std::unique_ptr<Panel> make_panel (int w, int h, Args&&... args)
    {
        auto panel = std::make_unique<Panel> (*owner, std::forward<Args> (args)...);
        panel->setSize (w, h);
        return panel;
    }

    /** Puts a patch of random legal values into an instrument slot, fetches it and shows every
        value on its bound control, as the main window does after a fetch. Build panels first.
    */
    bool fetch_random_patch (int seed = Random_Patch::default_seed)
    {
        if (!z->fetch_random_patch (seed))
            return false;
        z->set->refresh_controls (false);
        return true;
    }

    qdk_midi::Parameter& param (const juce::String& path) { return z->param (path); }

    /** Waits until what was sent has reached the instrument, then runs what it posted. */
    void settle()
    {
        ASSERT_TRUE (devices.wait_until_idle (5000));
        runMessageLoopFor (50);
    }

    /** The channel messages the instrument received, as bytes in order. */
    std::vector<juce::uint8> received_bytes() const
    {
        std::vector<juce::uint8> bytes;
        for (const auto& m : z->synth.get_channel_messages())
            bytes.insert (bytes.end(), m.getRawData(), m.getRawData() + m.getRawDataSize());
        return bytes;
    }

    void clear_received() { z->synth.clear_received(); }

    /** The bytes of one NRPN message of the parameter at value. */
    static std::vector<juce::uint8> nrpn_bytes (const qdk_midi::Parameter& p, int value)
    {
        return Instrument_Road<No_App>::nrpn_bytes (p, value);
    }

    Zorva_Instance* z = nullptr;
    std::unique_ptr<Fake_Owner> owner;
};
} // namespace vx_test
