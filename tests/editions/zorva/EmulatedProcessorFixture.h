#pragma once

#include "editions/zorva/App.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"
#include "support/ProcessorFixture.h"

#include <memory>

namespace vx_test
{
/** The edition's processor as a host makes it, with the emulated instrument as the only MIDI device. */
class Emulated_Processor_Test : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
        ProcessorFixture::SetUp();
    }

    void TearDown() override
    {
        ProcessorFixture::TearDown();
        scoped_devices.reset();
    }

    qdk_vx::Zorva::App& zorva_app() { return dynamic_cast<qdk_vx::Zorva::App&> (app()); }

    qdk_platform::EmulatedSynthDevices devices;
    qdk_platform::EmulatedZorvasynth& synth = devices.get_synth();
    std::unique_ptr<qdk_platform::ScopedMidiDevices> scoped_devices;
};
} // namespace vx_test
