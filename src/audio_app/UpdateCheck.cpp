/*
 * Takes an update from the version question to a saved installer as a chain of asynchronous steps.
 * A check sends the version request, its reply becomes a decision, the decision may show an offer,
 * Ok sends the installer request, and that reply starts the download. The offered version number
 * travels from step to step inside the lambdas, while the service settings read at the start stay
 * in a member for the later steps. Callbacks lock a weak pointer before they touch the object, so
 * it must be owned by a shared_ptr before start is called.
 */
#include "audio_app/UpdateCheck.h"

#include "app/AppState.h"
#include "audio_app/DownloaderTask.h"
#include "audio_app/UpdateDialogs.h"
#include "library/FileIO.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace qdk_audio_app
{
/** One GET request on its own thread; a stop request cancels the connection at once. */
class UpdateCheck::Request : public juce::Thread, private juce::Thread::Listener
{
public:
    /** Called on the request's thread with the status (0 when no answer came) and the body of a
        status-200 answer (empty when it was too long or not text). Not called after a stop request.
    */
    using Done = std::function<void (int status, const juce::String& body, const juce::String& refused)>;

    Request (const juce::URL& address, const juce::String& header_lines, Done done_callback)
        : juce::Thread ("Update check request")
        , url (address)
        , headers (header_lines)
        , done (std::move (done_callback))
    {
        // Makes a stop request reach exitSignalSent, which is what ends a connect or read that
        // blocks.
        addListener (this);
    }

    ~Request() override
    {
        // Signals the exit, which runs exitSignalSent, and then waits up to 5000 ms for run to
        // return. The listener must still be registered here, or nothing would cancel a blocked
        // read.
        stopThread (request_timeout_ms);
        removeListener (this);
    }

private:
    void run() override
    {
        // Told about the stream before it connects, and given null when it is done with. A stop
        // signalled earlier makes this return false, and open then gives up without connecting; a
        // later one finds the stream in current and cancels it.
        const auto track = [this] (juce::WebInputStream* stream)
        {
            const std::lock_guard<std::mutex> guard (lock);
            current = stream;
            return stream == nullptr || !threadShouldExit();
        };

        juce::String refused;
        const auto stream = UpdateService::open (
            url,
            [this] (juce::WebInputStream& s)
            { s.withExtraHeaders (headers).withConnectionTimeout (request_timeout_ms); },
            track, refused);

        int status = 0;
        juce::String body;

        if (stream != nullptr)
        {
            status = stream->getStatusCode();

            if (status == 200)
            {
                juce::MemoryBlock block;
                // Reads at most one byte over the limit, so a huge body cannot fill the memory.
                // The extra byte lets reply_text tell 65536 bytes, which it accepts, from 65537,
                // which it turns into an empty text.
                stream->readIntoMemoryBlock (block, (ssize_t) max_reply_bytes + 1);
                body = reply_text (block, max_reply_bytes);
            }

            // open leaves the connected stream tracked, so it is cleared here, before the local
            // stream is destroyed at the end of run.
            track (nullptr);
        }

        if (!threadShouldExit())
            done (status, body, refused);
    }

    // Runs on the thread that asks for the stop, not on the request's own, hence the lock around
    // current.
    void exitSignalSent() override
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (current != nullptr)
            current->cancel();
    }

    const juce::URL url;
    const juce::String headers;
    const Done done;
    std::mutex lock;
    juce::WebInputStream* current = nullptr;
};

//==============================================================================
UpdateCheck::UpdateCheck (Context c)
    : context (std::move (c))
{
}

UpdateCheck::~UpdateCheck()
{
    request.reset();

    // The task deletes itself once its thread has stopped; its completion finds this object gone.
    if (download != nullptr)
        download->signalThreadShouldExit();
}

UpdateService UpdateCheck::service_from (const qdk_app::AppState& settings)
{
    UpdateService s;
    s.version_address = settings.get_setting_string (UpdateService::version_address_setting, {});
    s.download_address = settings.get_setting_string (UpdateService::download_address_setting, {});
    s.version_key = settings.get_setting_string (UpdateService::version_key_setting, {});
    s.download_key = settings.get_setting_string (UpdateService::download_key_setting, {});

    // Missing or non-numeric text reads as 0, so it gets the default just like a zero or negative
    // value; "20000" gives 20000 ms.
    const int stall = settings.get_setting_string (UpdateService::stall_timeout_setting, {}).getIntValue();
    s.stall_timeout_ms = stall > 0 ? stall : UpdateService::default_stall_timeout_ms;
    return s;
}

void UpdateCheck::log (const juce::String& text) const
{
    if (context.log)
        context.log (text);
}

void UpdateCheck::start (bool user_requested, bool installer_only)
{
    // The later steps are reached only through here, which is why they use context.settings
    // without testing it for null.
    if (is_busy() || context.settings == nullptr)
        return;

    // Read again at each start, so changed settings count from the next check on. The
    // installer-only path needs them too, for its download request.
    service = service_from (*context.settings);

    if (!service.is_configured())
    {
        log ("version: the update check is not configured");

        if (user_requested)
            UpdateDialogs::get().show (UpdateDialogs::not_configured_box(), {});

        return;
    }

    if (installer_only)
    {
        // Version 0 means that no number is known: offer_answered will not store it as skipped,
        // nor download_finished as downloaded.
        offer (0, {}, true);
        return;
    }

    const auto url = juce::URL (service.version_address)
                         .getChildURL (UpdateService::version_path)
                         .withParameter ("app", context.product_code);

    send (url, service.version_key,
          [user_requested] (UpdateCheck& self, int status, const juce::String& body)
          { self.version_answered (user_requested, status, body); });
}

void UpdateCheck::send (const juce::URL& url, const juce::String& key,
                        std::function<void (UpdateCheck&, int, const juce::String&)> answer)
{
    std::weak_ptr<UpdateCheck> weak = weak_from_this();

    request =
        std::make_unique<Request> (url, UpdateService::key_header_line (key),
                                   [weak, answer] (int status, const juce::String& body, const juce::String& refused)
                                   {
                                       // This runs on the request's thread, so it only posts
                                       // copies. Locking the weak pointer here could leave this
                                       // thread with the last reference, and the destructor would
                                       // then wait for the very thread it runs on.
                                       juce::MessageManager::callAsync (
                                           [weak, answer, status, body, refused]
                                           {
                                               if (auto self = weak.lock())
                                               {
                                                   // The thread has nothing left to do but end, so the
                                                   // destructor's wait is no obstacle. Resetting before
                                                   // the answer runs makes is_busy false for the next
                                                   // step; the lambda's own copies of status and body
                                                   // outlive the request.
                                                   self->request.reset();

                                                   if (refused.isNotEmpty())
                                                       self->log ("version: " + refused);

                                                   answer (*self, status, body);
                                               }
                                           });
                                   });
    request->startThread();
}

void UpdateCheck::version_answered (bool user_requested, int status, const juce::String& body)
{
    const auto reply = status == 200 ? VersionReply::parse (body) : VersionReply();

    if (status == 200 && context.checked)
        context.checked();

    // With 2105 skipped and 2100 running, an automatic check that learns of 2105 offers nothing,
    // while 2106 is offered again if no upgrade comes with it. The default 0 skips no version.
    const int skip = context.settings->get_setting_or (skip_download_key, 0).toString().getIntValue();
    const auto decision =
        UpdateDecision::decide (status, reply, context.current_version, skip, user_requested, context.beta_number);

    // The version stays 0 when the request failed, the body could not be parsed or the field was
    // missing; then nothing is learned or logged.
    if (reply.version != 0)
    {
        if (decision.has_update && context.learned_version)
            context.learned_version (reply.version, reply.str_version);

        // Looks at the reply's own flag, which is wider than decision.has_upgrade: that one also
        // needs an upgrade version other than 0.
        if (reply.has_upgrade == 1 && context.learned_upgrade)
            context.learned_upgrade (reply.upgrade_str_version);

        log ("version: app: " + context.product_code + ", update version: " + juce::String (reply.version) +
             ", has_update: " + (decision.has_update ? "1" : "0") + ", upgrade_version: " +
             juce::String (decision.upgrade_version) + ", has_upgrade: " + (decision.has_upgrade ? "1" : "0"));
    }

    // A test reply ends here without a box, even for a check the user asked for, but the callbacks
    // above have already run.
    if (reply.test != 0)
    {
        result = true;
        return;
    }

    if (decision.beta_notice)
        UpdateDialogs::get().show (UpdateDialogs::beta_box(), {});

    if (decision.offer)
        offer (reply.version, reply.str_version, false);
    else if (user_requested)
        UpdateDialogs::get().show (UpdateDialogs::latest_box(), {});

    result = decision.result;
}

void UpdateCheck::offer (int version, const juce::String& version_text, bool installer_only)
{
    std::weak_ptr<UpdateCheck> weak = weak_from_this();

    UpdateDialogs::get().show (UpdateDialogs::offer_box (context.app_name, version_text, installer_only),
                               [weak, version] (int answer)
                               {
                                   if (auto self = weak.lock())
                                       self->offer_answered (answer, version);
                               });
}

void UpdateCheck::offer_answered (int answer, int version)
{
    if (answer == 0)
    {
        // SHIFT is read when the answer arrives, not when the box opens. The stored number is what
        // version_answered compares with the next reply.
        if (version != 0 && UpdateDialogs::get().shift_held())
            context.settings->set_setting (skip_download_key, version, true);

        return;
    }

    // An open box does not count as busy, so another check may have started meanwhile; sending now
    // would replace its request.
    if (is_busy())
        return;

    const auto url = juce::URL (service.download_address)
                         .getChildURL (UpdateService::download_path)
                         .withParameter ("app", context.product_code)
                         .withParameter ("platform", context.platform_name);

    send (url, service.download_key,
          [version] (UpdateCheck& self, int status, const juce::String& body)
          { self.installer_answered (version, status, body); });
}

void UpdateCheck::installer_answered (int version, int status, const juce::String& body)
{
    if (status == 200)
    {
        const auto reply = InstallerReply::parse (body);

        // The address comes from outside: it is fetched only under the rules of the service's own.
        if (reply.success && reply.filename.isNotEmpty() && UpdateService::is_allowed (juce::URL (reply.filename)))
        {
            start_download (version, reply.filename);
            return;
        }
    }

    // Reached by a bad status as well as by an unusable reply, so a refused address in a good
    // answer shows "Download Failed (200)".
    UpdateDialogs::get().show (UpdateDialogs::failed_box (status), {});
}

void UpdateCheck::start_download (int version, const juce::String& address)
{
    // Only the part after the last slash counts: "files/setup.exe" hands "setup.exe" to
    // safe_file_name, so the reply cannot choose the folder.
    const auto target = context.download_folder.getChildFile (InstallerReply::local_name (address));

    auto* task = new qdk_app::DownloaderTask (UpdateDialogs::download_title);
    task->download_url = juce::URL (address);
    task->target_file = target;
    task->app_code = context.product_code;
    task->platform_name = context.platform_name;
    task->stall_timeout_ms = service.stall_timeout_ms;

    std::weak_ptr<UpdateCheck> weak = weak_from_this();
    task->on_complete = [weak, version, target] (bool success, bool cancelled, int status)
    {
        if (auto self = weak.lock())
        {
            // The task deletes itself, so the pointer is dropped before anything else; this also
            // ends the busy state.
            self->download = nullptr;
            self->download_finished (version, target, success, cancelled, status);
        }
    };

    // Stored before the launch, so that a completion can only clear the pointer after it was set.
    download = task;
    task->launch();
}

void UpdateCheck::download_finished (int version, const juce::File& target, bool success, bool cancelled, int status)
{
    if (!success)
    {
        // A cancelled download ends silently, since the user already knows.
        if (!cancelled)
            UpdateDialogs::get().show (UpdateDialogs::failed_box (status), {});

        return;
    }

    if (version != 0)
        context.settings->set_setting (last_downloaded_key, version, true);

#if JUCE_WINDOWS
    // Copied because the box may be answered after this object is gone; the lambda needs neither
    // it nor a weak pointer.
    const auto standalone = context.standalone;
    // Taken at completion and compared at the answer, so a file whose size changed while the box
    // was open fails the test.
    const auto size = target.getSize();

    UpdateDialogs::get().show (UpdateDialogs::complete_box (target),
                               [target, standalone, size] (int answer)
                               {
                                   // Only the file this download wrote is ever started.
                                   qdk_midi::FileIO::installer_answer (
                                       answer, target.getFullPathName(), standalone,
                                       [size] (const juce::File& file) { return file.getSize() == size; },
                                       [] { juce::JUCEApplicationBase::quit(); });
                               });
#else
    // The installer is never run here: the box shows where it was saved.
    UpdateDialogs::get().show (UpdateDialogs::complete_box (target), {});
#endif
}
} // namespace qdk_audio_app
