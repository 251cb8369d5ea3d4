// The update check at start-up, through the program's own application object and window: the
// window's start-up does not wait for the maker's service, and the answer reaches the status bar
// later, on the message thread.

#include "audio_app/AppState.h"
#include "audio_app/UpdateCheck.h"
#include "audio_app/UpdateReplies.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/panels/StatusBar.h"
#include "support/FakeUpdateService.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
using qdk_audio_app::UpdateService;
using vx_test::object;

// Runs the program as a standalone application against a local fake of the update service, which
// the test can keep silent for as long as it needs.
class UpdateAtStartup : public vx_test::ProcessorFixture
{
protected:
    // The wrapper type is set first, so that what the base fixture builds already finds a
    // standalone program.
    void SetUp() override
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        ProcessorFixture::SetUp();
    }

    // The processor goes while the service still exists, and the wrapper type is put back last. It
    // is a static, so a value left behind would reach later tests in the same process.
    void TearDown() override
    {
        processor.reset();
        service.reset();
        ProcessorFixture::TearDown();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    std::unique_ptr<vx_test::FakeUpdateService> service;
};

TEST_F (UpdateAtStartup, TheWindowStartsWhileTheServiceIsSilentAndShowsItsAnswerLater)
{
    // The file does not exist yet; the service withholds its version reply until it does.
    const auto hold = homeFolder().getChildFile ("release_answer");
    service = std::make_unique<vx_test::FakeUpdateService> (homeFolder().getChildFile ("service"));
    ASSERT_TRUE (service->is_running());
    service->configure (object ({{"version_key", "version-key"},
                                 {"version_hold", hold.getFullPathName()},
                                 {"version_reply", object ({{"version", 2050}, {"str_version", "2.0.5"}})}}));

    // The addresses and keys have to be in place before the editor is made, since the window's
    // start-up sends the request.
    auto* settings = app().get_own_app_state();
    ASSERT_NE (settings, nullptr);
    settings->set_setting (UpdateService::version_address_setting, service->address(), false);
    settings->set_setting (UpdateService::version_key_setting, "version-key", false);
    settings->set_setting (UpdateService::download_address_setting, service->address(), false);
    settings->set_setting (UpdateService::download_key_setting, "download-key", false);

    auto editor = make_editor();
    ASSERT_NE (editor, nullptr);

    qdk_gui::MainGUI_Base* window = nullptr;
    ASSERT_TRUE (runUntil (
        [&]
        {
            // Looked up again on every poll, because the main window may not exist yet when
            // polling begins.
            window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
            return window != nullptr && window->isVisible() && window->listener_countdown > 0;
        },
        30000))
        << "the window ran its start-up";

    // The service has the request and holds its answer: the window is up all the same.
    ASSERT_TRUE (runUntil ([&] { return service->requests().size() == 1; }, 10000));
    auto* check = app().get_update_check();
    ASSERT_NE (check, nullptr);
    // Has to be checked before the hold file is created; afterwards the reply could end the check
    // at any moment.
    EXPECT_TRUE (check->is_busy());
    auto* bar = dynamic_cast<qdk_gui::StatusBar*> (window->get_status_bar());
    ASSERT_NE (bar, nullptr);
    EXPECT_TRUE (bar->update_version.isEmpty());

    // Creating the file releases the answer.
    ASSERT_TRUE (hold.create());
    EXPECT_TRUE (runUntil ([&] { return bar->update_version == "2.0.5"; }, 20000))
        << "the answer reaches the status bar";
    // The reply's number goes to the application and its text to the status bar.
    EXPECT_EQ (app().get_latest_version(), 2050);
}
} // namespace
