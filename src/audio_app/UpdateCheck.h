#pragma once

#include "audio_app/UpdateReplies.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace qdk_app
{
class AppState;
class DownloaderTask;
} // namespace qdk_app

namespace qdk_audio_app
{
/** Asks the maker's web service for a newer version, offers the installer and downloads it.

    The web requests run on a worker thread and every box is shown on the message thread. Whatever
    answers later (a request, a box, the download) reaches this object only through a weak
    reference, so an owner that goes meanwhile (a plug-in closed mid-download) is never called;
    its destruction also stops the request and the download in flight.

    Message thread.
*/
class UpdateCheck : public std::enable_shared_from_this<UpdateCheck>
{
public:
    /** What the check needs of its application. */
    struct Context
    {
        /** skip_download, last_version_downloaded and the service settings; not owned. */
        qdk_app::AppState* settings = nullptr;
        juce::String product_code, app_name, platform_name;
        int current_version = 0;
        /** The running build's beta number (0 for a release). */
        int beta_number = 0;
        /** Where installers are saved. */
        juce::File download_folder;
        bool standalone = false;
        std::function<void (const juce::String&)> log;
        /** A version check was answered with status 200. */
        std::function<void()> checked;
        /** A newer version than the running one was learned: its number and text. */
        std::function<void (int, const juce::String&)> learned_version;
        /** An upgrade was offered: its text. */
        std::function<void (const juce::String&)> learned_upgrade;
    };

    static constexpr const char* skip_download_key = "skip_download";
    static constexpr const char* last_downloaded_key = "last_version_downloaded";
    static constexpr int request_timeout_ms = 5000;
    static constexpr size_t max_reply_bytes = 65536;

    explicit UpdateCheck (Context context);
    ~UpdateCheck();

    /** Starts a check: asks the service (unless installer_only, which offers the latest installer
        at once) and shows its boxes when the answer is in. Ignored while a request or a download
        is in flight. user_requested confirms "latest version", ignores a skipped version and an
        upgrade, and reports a check that is not configured.
    */
    void start (bool user_requested, bool installer_only);

    /** A request or a download is in flight. */
    bool is_busy() const noexcept { return request != nullptr || download != nullptr; }

    /** The result of the last answered check: true when the reply's "test" was set, or when a
        running version below 2000 was offered an upgrade. Empty until a check has ended.
    */
    std::optional<bool> last_result() const noexcept { return result; }

    /** The download in flight, or null. */
    qdk_app::DownloaderTask* current_download() const noexcept { return download; }

    /** The service settings of the application's settings object. */
    static UpdateService service_from (const qdk_app::AppState& settings);

private:
    class Request;

    void send (const juce::URL& url, const juce::String& key,
               std::function<void (UpdateCheck&, int status, const juce::String& body)> answer);
    void version_answered (bool user_requested, int status, const juce::String& body);
    void offer (int version, const juce::String& version_text, bool installer_only);
    void offer_answered (int answer, int version);
    void installer_answered (int version, int status, const juce::String& body);
    void start_download (int version, const juce::String& address);
    void download_finished (int version, const juce::File& target, bool success, bool cancelled, int status);

    void log (const juce::String& text) const;

    Context context;
    UpdateService service;
    std::unique_ptr<Request> request;
    qdk_app::DownloaderTask* download = nullptr;
    std::optional<bool> result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheck)
};
} // namespace qdk_audio_app
