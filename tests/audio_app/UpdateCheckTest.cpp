/*
 * Runs the update check from the version request to the saved installer, against a service the
 * fixture starts and with message boxes that are recorded instead of shown. The fixture stores the
 * service's address and keys in the app's settings; a test then configures the replies, starts a
 * check, answers the newest box and looks at the boxes, requests, settings and files that result.
 * Requests and downloads finish while the message loop runs, so the helpers pump it until the
 * check is idle or no download task is left. The later tests call the redirect rules, reply
 * parsing, address check and local file names directly.
 */
#include "app/Log.h"
#include "app/ProcessFlags.h"
#include "audio_app/AppState.h"
#include "audio_app/DownloaderTask.h"
#include "audio_app/UpdateCheck.h"
#include "audio_app/UpdateDialogs.h"
#include "platform/StandardFolders.h"
#include "support/BareAudioApp.h"
#include "support/FakeUpdateService.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_audio_app::UpdateCheck;
using qdk_audio_app::UpdateDialogs;
using qdk_audio_app::UpdateService;
using vx_test::object;

/** Holds every box until the test answers it. */
struct RecordingDialogs final : UpdateDialogs
{
    // One box as it was asked for. It stays in the list after being answered, so titles() gives
    // the whole history of a test unless the test clears it.
    struct Box
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> answer;
    };

    // Returns at once without calling the answer, so the code under test carries on with the box
    // still open until answer() is called.
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> answer) override
    {
        boxes.push_back ({options, std::move (answer)});
    }

    bool shift_held() override { return shift; }

    juce::StringArray titles() const
    {
        juce::StringArray t;
        for (const auto& b : boxes)
            t.add (b.options.getTitle());
        return t;
    }

    /** Answers the newest box. */
    void answer (int result)
    {
        // The ASSERT macros leave only this helper when they fail; the test that called it goes
        // on.
        ASSERT_FALSE (boxes.empty());
        // The callback is copied out first: if it opens another box, the vector may reallocate and
        // would destroy the function while it is running.
        auto callback = boxes.back().answer;
        ASSERT_TRUE (callback != nullptr);
        callback (result);
    }

    std::vector<Box> boxes;
    // Stands for the Shift key. It keeps its value until a test changes it, so it applies to later
    // answers too.
    bool shift = false;
};

// 3 MiB, 3145728 bytes. It has to stay well above 1048576, the size that the failure table expects
// to be turned down as an error page.
constexpr int installer_size = 3 * 1024 * 1024;

class UpdateCheckTest : public vx_test::TempHome
{
protected:
    // The order matters: the service's folder lies inside the temporary home, and make_app() needs
    // the running service's address. If the service does not start, the test body is skipped but
    // TearDown() still runs, with no app made.
    void SetUp() override
    {
        TempHome::SetUp();
        service = std::make_unique<vx_test::FakeUpdateService> (homeFolder().getChildFile ("service"));
        ASSERT_TRUE (service->is_running());
        qdk_audio_app::UpdateDialogs::set (dialogs);
        make_app();
    }

    // The app goes first, so that a download it owns is told to stop while the dialogs and the
    // service still exist. The release stage is global and is put back for the tests that follow.
    void TearDown() override
    {
        app.reset();
        // A task that is still stopping must not outlive the test.
        runUntil ([] { return qdk_app::DownloaderTask::live_count() == 0; }, 15000);
        UpdateDialogs::set (nullptr);
        service.reset();
        qdk_app::release_stage = 0;
        TempHome::TearDown();
    }

    // Also called inside the table loops to replace the app. The new app is built before the old
    // one is destroyed, so two exist for a moment.
    void make_app()
    {
        app = std::make_unique<vx_test::BareAudioApp>();
        auto& s = settings();
        // Both requests go to the one service. The keys here must equal those given in serve(), or
        // the service refuses the request.
        s.set_setting (UpdateService::version_address_setting, service->address(), false);
        s.set_setting (UpdateService::download_address_setting, service->address(), false);
        s.set_setting (UpdateService::version_key_setting, "version-key", false);
        s.set_setting (UpdateService::download_key_setting, "download-key", false);
        // Kept short so that the stalled download ends within the 15000 ms its test allows.
        s.set_setting (UpdateService::stall_timeout_setting, 1000, false);
    }

    // Belongs to the current app: call it again after make_app() instead of keeping the reference.
    qdk_audio_app::AppState& settings() { return *app->get_own_app_state(); }

    /** The service's answers: the version reply, and an installer at the given path. */
    void serve (const juce::var& version_reply, const juce::String& installer_path = "files/Setup.exe",
                const juce::var& installer = object ({{"size", installer_size}}), int version_status = 200)
    {
        // The installer's address is built from the service's own, so the default path gives the
        // service's address followed by "/files/Setup.exe". The download status is not set here; a
        // test that needs another one configures the service itself.
        service->configure (object (
            {{"version_key", "version-key"},
             {"download_key", "download-key"},
             {"version_status", version_status},
             {"version_reply", version_reply},
             {"download_reply", object ({{"success", true}, {"filename", service->address() + "/" + installer_path}})},
             {"installer", installer}}));
    }

    // An app that has no check object yet counts as idle. An open offer does not count as busy:
    // check() returns while its box is still unanswered.
    bool idle() const
    {
        auto* check = app->get_update_check();
        return check == nullptr || !check->is_busy();
    }

    /** Runs a check until its request has been answered. */
    void check (bool user_requested, bool installer_only = false)
    {
        // When the check decides to ask nothing, idle() is already true and the wait succeeds as
        // well, so a test has to count requests to tell the two apart.
        app->check_for_update (user_requested, installer_only);
        ASSERT_TRUE (runUntil ([this] { return idle(); }, 10000));
    }

    /** Answers "Ok" to the offer and runs until the download (if any) has ended. */
    void download()
    {
        // 1 is the result of "Ok" and 0 that of "Cancel". The newest box must be the offer when
        // this is called.
        dialogs->answer (1);
        ASSERT_TRUE (runUntil ([this] { return idle(); }, 20000));
    }

    // The log is written to this same folder, which is why the file counts below expect 1 when no
    // installer was kept and 2 when one was.
    static juce::File download_folder() { return qdk_platform::StandardFolders::makerFolder(); }

    // Besides being checked, the paths serve as a signal: once the installer's path appears, the
    // transfer has reached the service.
    juce::StringArray request_paths() const
    {
        juce::StringArray paths;
        for (const auto& r : service->requests())
            paths.add (r["path"].toString());
        return paths;
    }

    std::unique_ptr<vx_test::FakeUpdateService> service;
    // Shared with UpdateDialogs, while the fixture keeps its own pointer. The recorded boxes can
    // therefore still be read after the app has been destroyed.
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::unique_ptr<vx_test::BareAudioApp> app;
};

// Carries no upgrade fields, so it leads to the plain update offer when the running version is
// 2040.
juce::var newer_version()
{
    return object ({{"version", 2050}, {"str_version", "2.0.5"}});
}

//==============================================================================
TEST_F (UpdateCheckTest, TheOfferFollowsTheReplyTheSkippedVersionAndTheRequest)
{
    // One reply seen from one state of the app. The boxes are the expected titles in order, and an
    // empty list means the check stays silent.
    struct Case
    {
        const char* name;
        juce::var reply;
        int status;
        int running_version;
        // 0 means that no skipped version is stored at all.
        int skipped;
        bool user_requested;
        juce::StringArray boxes;
        // Expected last_result(). It is true in just two rows: the test reply, and the upgrade
        // seen from version 1999.
        bool result;
    };

    // The reply always holds the newer version 2050 as well. With upgrade_version 3000 the
    // automatic check stays silent; with 0 the upgrade does not count and the offer of 2050
    // appears as usual.
    const auto upgrade = [] (int upgrade_version)
    {
        return object ({{"version", 2050},
                        {"str_version", "2.0.5"},
                        {"has_upgrade", 1},
                        {"upgrade_version", upgrade_version},
                        {"upgrade_str_version", "3.0"}});
    };
    // Both boxes carry the same title, so the table checks only that a box came. The two names
    // tell the reader which one a row means.
    const juce::String offer = UpdateDialogs::download_title, latest = UpdateDialogs::download_title;

    // A skip silences only the version it names, and only for automatic checks: with 2050 on
    // offer, a stored 2050 gives no box, a stored 2045 does, and a requested check shows the offer
    // in spite of the skip. A version sent as the text "2050" is not taken as a number, so that
    // row behaves as if no version came.
    const Case cases[] = {
        {"equal", object ({{"version", 2040}}), 200, 2040, 0, false, {}, false},
        {"equal, asked", object ({{"version", 2040}}), 200, 2040, 0, true, {latest}, false},
        {"newer", newer_version(), 200, 2040, 0, false, {offer}, false},
        {"newer, skipped", newer_version(), 200, 2040, 2050, false, {}, false},
        {"newer, skipped, asked", newer_version(), 200, 2040, 2050, true, {offer}, false},
        {"an older one skipped", newer_version(), 200, 2040, 2045, false, {offer}, false},
        {"upgrade", upgrade (3000), 200, 2040, 0, false, {}, false},
        {"upgrade, asked", upgrade (3000), 200, 2040, 0, true, {offer}, false},
        {"upgrade to version 0 is none", upgrade (0), 200, 2040, 0, false, {offer}, false},
        {"upgrade before 2000", upgrade (3000), 200, 1999, 0, false, {}, true},
        {"test reply", object ({{"version", 2050}, {"test", 1}}), 200, 2040, 0, true, {}, true},
        {"no version", object ({}), 200, 2040, 0, true, {latest}, false},
        {"not JSON", "<html>oops</html>", 200, 2040, 0, false, {}, false},
        {"wrong types", object ({{"version", "2050"}}), 200, 2040, 0, false, {}, false},
        {"server error", newer_version(), 500, 2040, 0, false, {}, false},
        {"server error, asked", newer_version(), 500, 2040, 0, true, {latest}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row needs a new app, because an automatic check after an answered one sends no
        // request and the row would then test nothing.
        make_app();
        dialogs->boxes.clear();
        serve (c.reply, "files/Setup.exe", object ({{"size", installer_size}}), c.status);
        // Must follow make_app(), since the number is kept in the new app's state.
        settings().version_number = c.running_version;
        if (c.skipped != 0)
            settings().set_setting (UpdateCheck::skip_download_key, c.skipped, false);

        check (c.user_requested);

        EXPECT_EQ (dialogs->titles(), c.boxes);
        ASSERT_TRUE (app->get_update_check()->last_result().has_value());
        EXPECT_EQ (*app->get_update_check()->last_result(), c.result);
        // What counts is the status, not the body: the "not JSON" row came with 200 and is marked
        // as checked, while a good reply sent with 500 is not.
        EXPECT_EQ (app->update_checked, c.status == 200);
    }
}

TEST_F (UpdateCheckTest, TheOfferNamesTheVersionAndTheLearnedValuesAreKept)
{
    // The reply claims an upgrade but gives its version as 0. The offer is therefore for 2.0.5 and
    // the log shows has_upgrade as 0, yet the text "3.0" is still remembered.
    serve (object ({{"version", 2050},
                    {"str_version", "2.0.5"},
                    {"has_upgrade", 1},
                    {"upgrade_version", 0},
                    {"upgrade_str_version", "3.0"}}));
    check (false);

    ASSERT_EQ (dialogs->boxes.size(), 1u);
    // This reference points into the vector of boxes and holds only while no further box is added.
    const auto& box = dialogs->boxes.front().options;
    EXPECT_EQ (box.getMessage(), "An updated version of Voxarelle-Zorva is available (2.0.5).\n\nDo you wish to "
                                 "download?\n\n(SHIFT-cancel to skip this release)");
    EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::QuestionIcon);
    // Button texts are counted from 0 in display order, unlike the results passed to answer(),
    // where "Ok" is 1 and "Cancel" is 0.
    EXPECT_EQ (box.getButtonText (0), "Ok");
    EXPECT_EQ (box.getButtonText (1), "Cancel");

    EXPECT_EQ (app->get_latest_version(), 2050);
    EXPECT_EQ (app->get_latest_version_text(), "2.0.5");
    EXPECT_EQ (app->get_upgrade_version_text(), "3.0");

    // Lines still waiting to be written would be absent from the file read next.
    qdk_app::Log::flush();
    const auto log = qdk_app::Log::default_file().loadFileAsString();
    EXPECT_TRUE (log.contains ("version: app: VX-513, update version: 2050, has_update: 1, upgrade_version: 0, "
                               "has_upgrade: 0"))
        << log;
}

// The key travels in the header, the product code in the query; an automatic check after an
// answered one asks nothing, a requested one asks again; a wrong key is a failed request.
TEST_F (UpdateCheckTest, RequestsCarryTheKeyFromTheSettingsAndTheProductCode)
{
    serve (object ({{"version", 2040}}));
    check (false);
    check (false);
    check (true);

    const auto requests = service->requests();
    // Three checks but two requests: the first automatic one and the requested one. The second
    // automatic check was dropped because the first had been answered.
    ASSERT_EQ (requests.size(), 2);
    for (const auto& r : requests)
    {
        EXPECT_EQ (r["path"].toString(), "/default/app_version");
        EXPECT_EQ (r["key"].toString(), "version-key");
        // The service reports each query parameter as a list of values, hence the index.
        EXPECT_EQ (r["query"]["app"][0].toString(), "VX-513");
    }

    make_app();
    dialogs->boxes.clear();
    // Only the app's key changes; the service still expects "version-key" and refuses the request.
    settings().set_setting (UpdateService::version_key_setting, "another-key", false);
    check (true);
    EXPECT_EQ (dialogs->titles(), juce::StringArray (UpdateDialogs::download_title));
    EXPECT_FALSE (app->update_checked) << "a refused request does not count as answered";
}

TEST_F (UpdateCheckTest, WithoutAddressesAndKeysTheCheckSaysItIsNotConfigured)
{
    // Each row spoils one setting and leaves the rest as make_app() stored them, so that setting
    // alone must stop the check.
    struct Case
    {
        const char* name;
        const char* setting;
        juce::String value;
    };
    const Case cases[] = {
        {"no version key", UpdateService::version_key_setting, ""},
        {"no download key", UpdateService::download_key_setting, ""},
        {"no address", UpdateService::version_address_setting, ""},
        {"plain HTTP elsewhere", UpdateService::version_address_setting, "http://example.com"},
        {"another scheme", UpdateService::download_address_setting, "ftp://127.0.0.1"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        make_app();
        dialogs->boxes.clear();
        // The service is ready to offer a newer version, so silence can come only from the
        // settings.
        serve (newer_version());
        settings().set_setting (c.setting, c.value, false);

        // An automatic check says nothing about missing settings; only the requested one that
        // follows may show the message.
        check (false);
        EXPECT_TRUE (dialogs->boxes.empty());
        check (true);
        ASSERT_EQ (dialogs->boxes.size(), 1u);
        EXPECT_EQ (dialogs->boxes[0].options.getMessage(), "The update check is not configured.");
    }

    // Covers the rows together, two checks in each. A missing download key alone already keeps the
    // version request from being sent.
    EXPECT_TRUE (service->requests().isEmpty());
}

TEST_F (UpdateCheckTest, ShiftCancelSkipsTheOfferedVersionAndPlainCancelStoresNothing)
{
    serve (newer_version());
    // The checks in this test are requested ones, since an automatic check would ask nothing once
    // the first had been answered.
    check (true);
    dialogs->answer (0);
    EXPECT_FALSE (settings().has_setting (UpdateCheck::skip_download_key));

    // Stays set to the end of the test, so the last cancel, on the installer-only offer, is a
    // Shift-cancel too and still stores nothing.
    dialogs->shift = true;
    check (true);
    dialogs->answer (0);
    // Compared as text, so the test does not depend on whether the setting holds a number or a
    // string.
    EXPECT_EQ (settings().get_setting (UpdateCheck::skip_download_key).toString(), "2050");

    // The installer alone: no version request, and a skip has no version to store.
    settings().remove_setting (UpdateCheck::skip_download_key);
    const auto before = service->requests().size();
    check (true, true);
    EXPECT_EQ (service->requests().size(), before);
    EXPECT_EQ (dialogs->boxes.back().options.getMessage(), "Do you wish to download the latest installer?");
    dialogs->answer (0);
    EXPECT_FALSE (settings().has_setting (UpdateCheck::skip_download_key));
}

TEST_F (UpdateCheckTest, ANewerBetaIsAnnouncedToABetaBuild)
{
    qdk_app::release_stage = 2;
    // Version 2040 is no update here, so the box is due to beta_version alone: 3 against the stage
    // 2 set above.
    serve (object ({{"version", 2040}, {"beta_version", 3}}));
    check (false);
    EXPECT_EQ (dialogs->titles(), juce::StringArray (UpdateDialogs::beta_title));
}

//==============================================================================
// The installer comes down under the server's name, made safe: it stays in the download folder.
TEST_F (UpdateCheckTest, TheInstallerIsSavedUnderASanitisedNameInTheDownloadFolder)
{
    // The name is what follows the last real slash. "%2F" is not decoded and so does not split it;
    // each ".." becomes "__" and the colon "_", while the single dots of 2.0.5 stay.
    serve (newer_version(), "files/..%2F..%2FSetup:2.0.5.exe");
    check (false);
    download();

    const auto target = download_folder().getChildFile ("__%2F__%2FSetup_2.0.5.exe");
    ASSERT_TRUE (target.existsAsFile()) << dialogs->titles().joinIntoString (", ") << " | "
                                        << request_paths().joinIntoString (", ") << " | "
                                        << qdk_app::DownloaderTask::live_count();
    EXPECT_EQ (target.getSize(), installer_size);
    juce::MemoryBlock data;
    ASSERT_TRUE (target.loadFileAsData (data));
    // The service fills the installer with the byte's offset modulo 256: offset 300 holds 44 and
    // the last one, 3145727, holds 255. Lost or shifted blocks would show here.
    EXPECT_EQ ((juce::uint8) data[300], 300 % 256);
    EXPECT_EQ ((juce::uint8) data[installer_size - 1], (installer_size - 1) % 256);
    // Also proves that no partly written file is left beside the finished one.
    EXPECT_EQ (download_folder().getNumberOfChildFiles (juce::File::findFiles), 2) << "the log and the installer";

    EXPECT_EQ (settings().get_setting (UpdateCheck::last_downloaded_key).toString(), "2050");
    ASSERT_EQ (dialogs->titles(), juce::StringArray (UpdateDialogs::download_title, UpdateDialogs::complete_title));
    EXPECT_EQ (dialogs->boxes.back().options.getMessage(), "Downloaded to:\n\n" + target.getFullPathName());
    EXPECT_EQ (dialogs->boxes.back().options.getNumButtons(), 1) << "nothing is offered to run here";

    const auto requests = service->requests();
    // In order: the version request, the request for the installer's address, and the installer
    // itself. The checks below rely on these positions.
    ASSERT_EQ (requests.size(), 3);
    EXPECT_EQ (requests[1]["path"].toString(), "/default/download_installer");
    EXPECT_EQ (requests[1]["key"].toString(), "download-key");
    EXPECT_EQ (requests[1]["query"]["app"][0].toString(), "VX-513");
    EXPECT_EQ (requests[1]["query"]["platform"][0].toString(), "linux64");
    // A void value means the header was absent, not that it was empty.
    EXPECT_TRUE (requests[2]["key"].isVoid()) << "the installer's own address gets no key";
    EXPECT_EQ (requests[2]["query"]["app"][0].toString(), "VX-513");
    EXPECT_EQ (requests[2]["query"]["linux64"][0].toString(), "1");
}

TEST_F (UpdateCheckTest, EveryFailedDownloadEndsInAFailureBoxWithItsStatus)
{
    // Each row breaks one step after the offer. The title shows the status of the last answer
    // received, so a reply that arrives properly but is turned down for its content still reads
    // 200.
    struct Case
    {
        const char* name;
        juce::var download_reply; // void: the service's own good reply
        int download_status;
        juce::var installer;
        juce::String expected_title;
    };
    const auto good = object ({{"size", installer_size}});
    // In the last row the announced size is one byte over the cap and the service sends no body,
    // so the download has to fail without receiving the data. The cast comes before the addition,
    // which is thus done in 64 bits.
    const Case cases[] = {
        {"refused request", {}, 500, good, "Download Failed (500)"},
        {"no success", object ({{"success", false}, {"filename", "x"}}), 200, good, "Download Failed (200)"},
        {"success 0", object ({{"success", 0}, {"filename", "x"}}), 200, good, "Download Failed (200)"},
        {"plain HTTP elsewhere", object ({{"success", 1}, {"filename", "http://example.com/Setup.exe"}}), 200, good,
         "Download Failed (200)"},
        {"a local file", object ({{"success", 1}, {"filename", "file:///etc/passwd"}}), 200, good,
         "Download Failed (200)"},
        {"an error page", {}, 200, object ({{"size", 1048576}}), "Download Failed (200)"},
        {"no length", {}, 200, object ({{"size", installer_size}, {"announce", false}}), "Download Failed (200)"},
        {"not found", {}, 200, object ({{"size", installer_size}, {"status", 404}}), "Download Failed (404)"},
        {"beyond the size cap",
         {},
         200,
         object ({{"size", (juce::int64) qdk_app::DownloaderTask::default_max_size + 1}, {"stall_after", 0}}),
         "Download Failed (200)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        make_app();
        dialogs->boxes.clear();
        serve (newer_version(), "files/Setup.exe", c.installer);

        // serve() can set neither the download status nor a reply of another shape, so these rows
        // configure the service again. No installer is described, as they fail before one is
        // requested.
        if (!c.download_reply.isVoid() || c.download_status != 200)
            service->configure (object ({{"version_key", "version-key"},
                                         {"download_key", "download-key"},
                                         {"version_reply", newer_version()},
                                         {"download_status", c.download_status},
                                         {"download_reply", c.download_reply}}));

        check (false);
        download();

        EXPECT_EQ (dialogs->titles(),
                   juce::StringArray (juce::String (UpdateDialogs::download_title), c.expected_title));
        EXPECT_TRUE (dialogs->boxes.back().options.getMessage().contains (UpdateDialogs::support_address));
        EXPECT_FALSE (download_folder().getChildFile ("Setup.exe").exists());
        // The version counts as downloaded only after success, so a failure must not store it.
        EXPECT_FALSE (settings().has_setting (UpdateCheck::last_downloaded_key));
    }
}

TEST_F (UpdateCheckTest, AStalledDownloadIsGivenUpAndLeavesNothingBehind)
{
    // 3 MiB are announced, but the service falls silent after the first 1048576 bytes.
    serve (newer_version(), "files/Setup.exe", object ({{"size", installer_size}, {"stall_after", 1048576}}));
    check (false);

    const auto started = juce::Time::getMillisecondCounter();
    download();

    // A tighter limit than the 20000 ms download() waits. The counter is unsigned, so the
    // difference stays right even if it wraps around in between.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 15000u);
    EXPECT_EQ (dialogs->titles(), juce::StringArray (UpdateDialogs::download_title, "Download Failed (200)"));
    EXPECT_EQ (download_folder().getNumberOfChildFiles (juce::File::findFiles), 1) << "only the log";
}

// The download's window is cancelled: no file, no message.
TEST_F (UpdateCheckTest, ACancelledDownloadLeavesNothingAndSaysNothing)
{
    serve (newer_version(), "files/Setup.exe", object ({{"size", installer_size}, {"delay_ms", 100}}));
    check (false);
    // Answered directly, because download() would wait until the transfer had ended.
    dialogs->answer (1);
    // Two conditions are awaited: the task must exist for its window to be reached, and its
    // request must have arrived for the cancel to fall within the transfer. The 100 ms delay in
    // the service keeps the transfer going long enough.
    ASSERT_TRUE (runUntil ([this] { return app->get_update_check()->current_download() != nullptr; }, 10000));
    ASSERT_TRUE (runUntil ([this] { return request_paths().contains ("/files/Setup.exe"); }, 10000));

    app->get_update_check()->current_download()->getAlertWindow()->exitModalState (0);
    // Waits for the task itself to go, since the file count below is meaningful only once it has
    // stopped and cleaned up.
    ASSERT_TRUE (runUntil ([] { return qdk_app::DownloaderTask::live_count() == 0; }, 15000));

    EXPECT_EQ (dialogs->titles(), juce::StringArray (UpdateDialogs::download_title));
    EXPECT_EQ (download_folder().getNumberOfChildFiles (juce::File::findFiles), 1) << "only the log";
}

// A plug-in closed in the middle of a download: the download stops, and nothing calls back into
// the application object that has gone.
TEST_F (UpdateCheckTest, AnOwnerDestroyedMidDownloadIsNeverCalledBack)
{
    serve (newer_version(), "files/Setup.exe", object ({{"size", installer_size}, {"delay_ms", 100}}));
    check (false);
    dialogs->answer (1);
    ASSERT_TRUE (runUntil ([this] { return request_paths().contains ("/files/Setup.exe"); }, 10000));
    vx_test::runMessageLoopFor (300);
    // Without a task still alive at this point, destroying the app would prove nothing about a
    // download in progress.
    ASSERT_EQ (qdk_app::DownloaderTask::live_count(), 1);

    // From here on idle() must not be called, as it goes through the app. The wait below looks at
    // the global count of tasks instead.
    app.reset();
    ASSERT_TRUE (runUntil ([] { return qdk_app::DownloaderTask::live_count() == 0; }, 15000));

    // A late callback reporting the broken transfer would have added a failure box to this list.
    EXPECT_EQ (dialogs->titles(), juce::StringArray (UpdateDialogs::download_title));
    EXPECT_EQ (download_folder().getNumberOfChildFiles (juce::File::findFiles), 1) << "only the log";
}

//==============================================================================
// The framework's own redirect following would take an HTTPS address on over plain HTTP: requests
// follow redirects themselves, and only to where a request may go.
TEST_F (UpdateCheckTest, RedirectsAreFollowedOnlyWhereARequestMayGo)
{
    // An HTTPS address may lead only to HTTPS, so even the local machine is refused over plain
    // HTTP, and the scheme's case makes no difference. A location starting with one slash keeps
    // the host and port, as with 8443; one starting with two slashes or with a bare name is
    // refused. Plain HTTP may go on only within the local machine.
    const struct
    {
        const char* from;
        const char* location;
        const char* expected; // empty: refused
    } targets[] = {
        {"https://updates.example.com/v", "http://updates.example.com/v", ""},
        {"https://updates.example.com/v", "HTTP://updates.example.com/v", ""},
        {"https://updates.example.com/v", "http://127.0.0.1:8080/v", ""},
        {"https://updates.example.com/v", "https://cdn.example.com/Setup.exe", "https://cdn.example.com/Setup.exe"},
        {"https://updates.example.com:8443/v", "/Setup.exe", "https://updates.example.com:8443/Setup.exe"},
        {"https://updates.example.com/v", "//evil.example.com/x", ""},
        {"https://updates.example.com/v", "Setup.exe", ""},
        {"http://127.0.0.1:8080/v", "http://127.0.0.1:8080/w", "http://127.0.0.1:8080/w"},
        {"http://127.0.0.1:8080/v", "http://example.com/w", ""},
    };
    for (const auto& t : targets)
    {
        const auto to = UpdateService::redirect_target (juce::URL (t.from), t.location);
        // A refusal has no value and is turned into an empty string, to match the empty
        // expectation in the table.
        EXPECT_EQ (to.has_value() ? to->toString (true) : juce::String(), juce::String (t.expected))
            << t.from << " -> " << t.location;
    }

    const auto base = service->address();
    // "/hop" leads to the installer in one step, "/out" leaves for a host that is not allowed, and
    // "/loop" points to itself and never ends.
    service->configure (vx_test::object ({{"redirects", vx_test::object ({{"/hop", base + "/installer"},
                                                                          {"/out", "http://example.com/x"},
                                                                          {"/loop", base + "/loop"}})},
                                          {"installer", vx_test::object ({{"size", 10}})}}));
    // The callback accepts every stream, so a null result comes from the redirect rules or a
    // failed request, and the reason is left in refused.
    const auto open = [] (const juce::String& address, juce::String& refused)
    {
        return UpdateService::open (
            juce::URL (address), {}, [] (juce::WebInputStream*) { return true; }, refused);
    };

    juce::String refused;
    const auto followed = open (base + "/hop", refused);
    ASSERT_NE (followed, nullptr) << refused;
    EXPECT_EQ (followed->getStatusCode(), 200);
    EXPECT_EQ (followed->getTotalLength(), 10);

    EXPECT_EQ (open (base + "/out", refused), nullptr);
    EXPECT_TRUE (refused.startsWith ("redirect refused")) << refused;
    // Cleared so that the reason checked next can only come from the loop.
    refused = {};
    EXPECT_EQ (open (base + "/loop", refused), nullptr);
    EXPECT_EQ (refused, "too many redirects");
    const auto paths = service->requests();
    // "/hop" takes two requests, itself and the installer, and "/out" takes one. "/loop" takes the
    // first request plus one for each redirect followed up to the limit.
    EXPECT_EQ (paths.size(), 2 + 1 + 1 + UpdateService::max_redirects) << "nothing requested past a refusal";
}

TEST (UpdateReplies, OutsideFieldsAreCheckedOneByOne)
{
    // Expected fields after parsing. A missing or unusable field gives 0 or an empty text, and the
    // others are still read.
    struct Case
    {
        const char* body;
        int version;
        const char* text;
        int test;
    };
    // 2050.7 loses its fraction and gives 2050, while 1e300 does not fit and gives 0 without
    // spoiling the test flag beside it, where true becomes 1. A text holding a line break is
    // dropped whole, and an array at the top level gives no fields even though its element would
    // be valid.
    const Case cases[] = {
        {R"({"version": 2050, "str_version": "2.0.5", "test": 0})", 2050, "2.0.5", 0},
        {R"({"version": 2050.7})", 2050, "", 0},
        {R"({"version": 1e300, "test": true})", 0, "", 1},
        {R"({"version": "2050", "str_version": 205})", 0, "", 0},
        {R"({"version": [2050], "str_version": {"a": 1}})", 0, "", 0},
        {R"({"str_version": "line\nbreak"})", 0, "", 0},
        {R"([{"version": 2050}])", 0, "", 0},
        {"", 0, "", 0},
        {"not json", 0, "", 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        const auto reply = qdk_audio_app::VersionReply::parse (c.body);
        EXPECT_EQ (reply.version, c.version);
        EXPECT_EQ (reply.str_version, c.text);
        EXPECT_EQ (reply.test, c.test);
    }

    // Deep nesting is refused before the parser recurses into it.
    const auto deep = "{\"version\": 1, \"x\": " + juce::String::repeatedString ("[", 100000) + "}";
    EXPECT_EQ (qdk_audio_app::VersionReply::parse (deep).version, 0);

    // A number too long for the parser's accumulator is refused before parsing; digits in a text
    // are the text's.
    const auto long_number = "{\"version\": 1, \"x\": " + juce::String::repeatedString ("9", 100) + "}";
    // The valid version 1 in front is not used either: the reply is refused as a whole, not field
    // by field.
    EXPECT_EQ (qdk_audio_app::VersionReply::parse (long_number).version, 0);

    const auto long_text =
        qdk_audio_app::VersionReply::parse ("{\"str_version\": \"" + juce::String::repeatedString ("9", 1000) + "\"}");
    // The 1000 digits pass because they stand inside quotes, and the text is then cut to 64
    // characters.
    EXPECT_EQ (long_text.str_version.length(), 64);
}

TEST (UpdateReplies, AddressesAndLocalNames)
{
    struct Address
    {
        const char* url;
        bool allowed;
    };
    // Plain HTTP is allowed only to the local machine. In the row with "@" the local address is
    // merely the user part and the real host comes after it, so it is refused; HTTPS without a
    // host is refused as well.
    const Address addresses[] = {
        {"https://updates.example.com", true},
        {"https://updates.example.com:8443/api", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:8080/x", true},
        {"http://example.com", false},
        {"http://127.0.0.1@example.com/", false},
        {"file:///etc/passwd", false},
        {"ftp://127.0.0.1/x", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& a : addresses)
        EXPECT_EQ (UpdateService::is_allowed (juce::URL (a.url)), a.allowed) << a.url;

    using qdk_audio_app::InstallerReply;
    // Takes the part after the last slash, or the whole text when there is none. ".." and an empty
    // part both become "_", so the result is always a usable name inside the folder.
    EXPECT_EQ (InstallerReply::local_name ("Setup.exe"), "Setup.exe");
    EXPECT_EQ (InstallerReply::local_name ("https://h/a/b/Setup.exe"), "Setup.exe");
    EXPECT_EQ (InstallerReply::local_name ("https://h/a/.."), "_");
    EXPECT_EQ (InstallerReply::local_name ("https://h/"), "_");
}
} // namespace
