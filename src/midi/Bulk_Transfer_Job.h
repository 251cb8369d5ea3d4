#pragma once

#include "midi/Sysex_Processor.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

namespace qdk_midi
{
/** The loop behind every transfer of several patches: one item after the other, each waiting for
    the instrument's answer where it has one, with the pauses the settings ask for. It knows nothing
    of windows: whoever runs it gives it the work through Services, a test included, and reads the
    item, the progress and the outcome from its atomics while it runs.

    run() is called on one worker thread; current, progress and ok may be read from any thread.
*/
class Bulk_Transfer_Job
{
public:
    enum class Cmd
    {
        init = 0,
        fetch = 1,
        fetch_to_index = 2,
        fetch_bank = 3,
        upload = 4,
        request = 5,
        upload_burn = 6,
        program_send = 7,
        sysex_dump = 8,
        fetch_tuning = 9,
        send_tuning = 10,
        save = 11
    };

    /** How long an item waits for the instrument's answer. */
    static constexpr int answer_timeout_ms = 5000;
    /** A whole-bank fetch polls for its last patch this often, this far apart. */
    static constexpr int bank_polls = 300;
    static constexpr int bank_poll_ms = 100;
    /** The pause after a dump message, a tuning table or a program change. */
    static constexpr int message_pause_ms = 100;
    /** How often a wait looks whether the run was asked to stop. */
    static constexpr int stop_check_ms = 20;

    /** The work of each kind of item. Called on the worker thread; whatever touches the library,
        the settings or files is the implementation's to carry to the message thread.
    */
    struct Services
    {
        virtual ~Services() = default;

        /** Resets library patch index to its defaults, saving it when asked; false when it did not run. */
        virtual bool init_patch (int index, bool save) = 0;
        /** Saves library patch index; false when it did not run. */
        virtual bool save_patch (int index) = 0;

        /** Starts the fetch of instrument slot into its library patch; the waiter is signalled when it ends. */
        virtual void start_fetch (int slot, juce::WaitableEvent& waiter) = 0;
        /** How the fetch the waiter was given to ended; afterwards the waiter is never signalled again. */
        virtual Fetch_Outcome end_fetch_wait (juce::WaitableEvent& waiter) = 0;
        /** One request for a whole bank; progress is told the index of each patch that arrives. */
        virtual void start_bank_fetch (std::function<void (int)> progress) { juce::ignoreUnused (progress); }
        /** The run of fetches is over. */
        virtual void end_bulk_fetch() {}

        /** Uploads library patch index (or the image, when one is given) to instrument slot,
            burning after it when asked; whether the instrument took all of it. It may stop waiting
            for the instrument when should_stop says so.
        */
        virtual bool upload (int index, int slot, bool burn, const std::vector<juce::uint8>& image,
                             const std::function<bool()>& should_stop) = 0;
        /** The per-patch request of an upload by request; the waiter is signalled with the answer. */
        virtual void request_patch (int item, juce::WaitableEvent& waiter) { juce::ignoreUnused (item, waiter); }

        /** Bank 0, program on channel 16, without the values again. */
        virtual void send_program (int program) { juce::ignoreUnused (program); }
        /** Library patch index to the instrument's edit slot. */
        virtual void send_edit_patch (int index) { juce::ignoreUnused (index); }
        /** One complete SysEx message, as it is. */
        virtual void send_raw (const juce::uint8* bytes, int count) { juce::ignoreUnused (bytes, count); }

        /** Asks for tuning program index + 1; the waiter is signalled once it has been taken in. */
        virtual void request_tuning (int index, juce::WaitableEvent& waiter) { juce::ignoreUnused (index, waiter); }
        virtual void send_tuning (int index) { juce::ignoreUnused (index); }

        /** A pause of the run. */
        virtual void pause (int ms) { juce::Thread::sleep (ms); }
    };

    struct Setup
    {
        Cmd cmd = Cmd::init;
        int count = 0;
        int part = 1;
        int first_bank = -1;
        int second_bank = -1;
        /** When not empty, item i works on its i-th entry and count is its size. */
        std::vector<int> indices;
        /** A dump of concatenated messages, each ending with F7 (sysex_dump only); the caller keeps it. */
        const juce::uint8* data = nullptr;
        int data_length = 0;
        /** How long an item waits for the instrument's answer. */
        int answer_timeout_ms = Bulk_Transfer_Job::answer_timeout_ms;
        /** Pauses after each fetch and each upload. */
        int fetch_ms = 0;
        int upload_ms = 100;
        /** An initialised patch is saved at once; otherwise only after the last. */
        bool save_each = false;
        /** An upload of one item sends this image (the edit buffer's) instead of a library patch. */
        std::vector<juce::uint8> image;
    };

    Bulk_Transfer_Job (Setup setup, Services& services);
    ~Bulk_Transfer_Job();

    /** Works through the items until all are done, one fails or should_exit answers true. */
    void run (const std::function<bool()>& should_exit);

    /** Library patch that item i works on. */
    int index_of (int item) const;
    /** Distance from a library patch to the instrument slot an upload writes it to. */
    int slot_offset() const;

    /** Messages in the first length bytes: the number of F7 bytes. */
    static int count_messages (const juce::uint8* data, int length);

    /** Whether the run of this command reloads the bar's current patch at its end. */
    static bool reloads_current (Cmd cmd);
    static bool is_fetch (Cmd cmd);

    const Setup& get_setup() const noexcept { return setup; }
    /** Before the run: the image an upload sends instead of the library patch. */
    void set_image (std::vector<juce::uint8> image) { setup.image = std::move (image); }
    Cmd get_cmd() const noexcept { return setup.cmd; }
    int get_count() const noexcept { return setup.count; }

    /** The item being worked on (after a failure: the one that failed). */
    std::atomic<int> current{0};
    /** True while every item succeeded. */
    std::atomic<bool> ok{false};
    /** item / count before each item. */
    std::atomic<double> progress{0.0};

private:
    bool run_item (int item, bool last, const std::function<bool()>& should_exit);
    bool wait_for (juce::WaitableEvent& event, const std::function<bool()>& should_exit) const;
    bool wait_for_fetch (int slot, const std::function<bool()>& should_exit);
    void run_bank_fetch (const std::function<bool()>& should_exit);

    Setup setup;
    Services& services;
    // Kept for the job's life: a late signal after a wait gave up finds them still here.
    juce::WaitableEvent reply_event;
    juce::WaitableEvent upload_event;
    int dump_position = 0;
};

/** Runs fn on the message thread and waits for it, looking at should_exit while it waits; at once
    when called there. False when it gave up waiting (fn then runs later, or not at all when it had
    not started: it is told it was abandoned by its flag).
*/
bool run_on_message_thread_and_wait (std::function<bool()> fn, const std::function<bool()>& should_exit);
} // namespace qdk_midi
