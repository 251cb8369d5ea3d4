/*
 * Replaces the native dialogs with records that a test inspects and answers by hand. Each request
 * is stored with its callback and returns at once, so the test decides when, and whether, the
 * answer comes. A scope object installs the fake and, at its end, dismisses the open alerts before
 * the native dialogs return.
 */
#pragma once

#include "library/FileIO.h"

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace vx_test
{
/** Holds every chooser and alert request until the test answers it. */
struct FakeDialogs final : qdk_midi::FileIO::Dialogs
{
    std::vector<qdk_midi::FileIO::ChooserRequest> requests;
    // One slot for each kind: a second request before the first is answered replaces the callback,
    // while the requests list keeps both.
    std::function<void (const juce::URL&)> pending_open;
    std::function<void (const juce::File&)> pending_save, pending_folder;
    std::vector<juce::MessageBoxOptions> alerts;
    std::vector<std::function<void()>> pending_dismiss;
    std::atomic<int> alerts_off_message_thread{0};
    std::vector<juce::MessageBoxOptions> questions;
    std::function<void (int)> pending_question;

    void open_file (const qdk_midi::FileIO::ChooserRequest& r, std::function<void (const juce::URL&)> answer) override
    {
        requests.push_back (r);
        pending_open = std::move (answer);
    }
    void save_file (const qdk_midi::FileIO::ChooserRequest& r, std::function<void (const juce::File&)> answer) override
    {
        requests.push_back (r);
        pending_save = std::move (answer);
    }
    void choose_folder (const qdk_midi::FileIO::ChooserRequest& r,
                        std::function<void (const juce::File&)> answer) override
    {
        requests.push_back (r);
        pending_folder = std::move (answer);
    }
    void show_alert (const juce::MessageBoxOptions& o, std::function<void()> dismissed) override
    {
        // Also counts when no MessageManager exists, not just on a wrong thread.
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++alerts_off_message_thread;
        alerts.push_back (o);
        pending_dismiss.push_back (std::move (dismissed));
    }
    void ask_question (const juce::MessageBoxOptions& o, std::function<void (int)> answer) override
    {
        questions.push_back (o);
        pending_question = std::move (answer);
    }
    void dismiss_all()
    {
        // The list is emptied before the callbacks run, so an alert shown from within one joins
        // the fresh list and not the one being walked; it stays open until the next call.
        for (auto& d : std::exchange (pending_dismiss, {}))
            if (d)
                d();
    }

    /** Titles of the alerts shown so far, in order. */
    juce::StringArray alert_titles() const
    {
        juce::StringArray titles;
        for (const auto& a : alerts)
            titles.add (a.getTitle());
        return titles;
    }
};

/** Installs fake dialogs for the scope; dismisses what is open and brings back the native ones. */
class ScopedFakeDialogs
{
public:
    ScopedFakeDialogs() { qdk_midi::FileIO::set_dialogs (fake); }
    ~ScopedFakeDialogs()
    {
        // Runs while the fake is still installed, so an alert raised by a dismissal reaches it and
        // not a native box. Waiting chooser and question callbacks are not called.
        fake->dismiss_all();
        qdk_midi::FileIO::set_dialogs (nullptr);
    }

    FakeDialogs& operator*() const { return *fake; }
    FakeDialogs* operator->() const { return fake.get(); }

    std::shared_ptr<FakeDialogs> fake = std::make_shared<FakeDialogs>();
};
} // namespace vx_test
