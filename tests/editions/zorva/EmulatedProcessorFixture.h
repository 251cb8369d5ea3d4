#pragma once

#include "editions/zorva/App.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/panels/Presets_UI.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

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

/** The program's window as the standalone program builds it, headless, with the emulated
    instrument as the only MIDI device: the main window is up and its patch bar is there.
*/
class Emulated_Window_Test : public StandaloneProcessorFixture
{
protected:
    void SetUp() override
    {
        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
        StandaloneProcessorFixture::SetUp();
        editor = make_editor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (wait_for_main_window (editor));
        window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
        ASSERT_NE (window, nullptr);
        bar = window->presets_ui.get();
        ASSERT_NE (bar, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        StandaloneProcessorFixture::TearDown();
        scoped_devices.reset();
    }

    qdk_vx::Zorva::App& zorva_app() { return dynamic_cast<qdk_vx::Zorva::App&> (app()); }

    qdk_platform::EmulatedSynthDevices devices;
    std::unique_ptr<qdk_platform::ScopedMidiDevices> scoped_devices;
    Editor editor;
    qdk_gui::MainGUI_Base* window = nullptr;
    qdk_gui::Presets_UI* bar = nullptr;
};
} // namespace vx_test
