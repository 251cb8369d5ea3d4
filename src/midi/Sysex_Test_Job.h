#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace qdk_midi
{
/** The developer's SysEx test: sets every controller and NRPN number the instrument might answer
    to and waits after each for a SysEx message back, stopping at the first number that gets none.
    Index i below 128 is control change i; from 128 on it is the NRPN with MSB i / 128 - 1 and LSB
    i % 128, so the indices up to 2175 cover NRPN MSB 0 to 15.

    run() on one worker thread; current, progress and ok may be read from any thread.
*/
class Sysex_Test_Job
{
public:
    static constexpr int index_end = 2176;
    static constexpr int answer_timeout_ms = 5000;
    static constexpr int reset_pause_ms = 1;
    static constexpr int send_pause_ms = 10;
    static constexpr int answer_pause_ms = 200;

    struct Services
    {
        virtual ~Services() = default;
        /** While on, every incoming SysEx message is captured and signals the answer. */
        virtual void set_capture (bool on) = 0;
        /** Forgets an answer that came before now. */
        virtual void reset_answer() = 0;
        /** Whether an answer came within ms. */
        virtual bool wait_answer (int ms) = 0;
        /** A control change on channel 1, left out when the controller already has that value. */
        virtual void send_cc (int number, int value) = 0;
        /** An NRPN on channel 1, sent every time. */
        virtual void send_nrpn (int msb, int lsb, int value) = 0;
        virtual void pause (int ms) { juce::Thread::sleep (ms); }
    };

    explicit Sysex_Test_Job (Services& s)
        : services (s)
    {
    }

    /** Sends value for index: a control change or an NRPN. */
    static void send_index (Services& services, int index, int value);

    void run (const std::function<bool()>& should_exit);

    int first_index = 0;
    int end_index = index_end;

    std::atomic<int> current{-1};
    std::atomic<bool> ok{false};
    std::atomic<double> progress{0.0};

private:
    Services& services;
};
} // namespace qdk_midi
