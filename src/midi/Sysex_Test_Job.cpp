#include "midi/Sysex_Test_Job.h"

namespace qdk_midi
{
void Sysex_Test_Job::send_index (Services& s, int index, int value)
{
    if (index < 128)
        s.send_cc (index, value);
    else
        s.send_nrpn (index / 128 - 1, index % 128, value);
}

void Sysex_Test_Job::run (const std::function<bool()>& should_exit)
{
    ok = true;
    services.set_capture (true);

    // The instrument must be heard from at all before anything is set.
    services.reset_answer();
    if (!services.wait_answer (answer_timeout_ms))
        ok = false;

    // Every number to 0 first; this pass is not interrupted.
    for (int i = first_index; i < end_index && ok.load(); ++i)
    {
        send_index (services, i, 0);
        services.pause (reset_pause_ms);
    }

    const int span = juce::jmax (1, end_index - first_index);
    for (int j = first_index, n = 0; j < end_index && ok.load(); ++j, ++n)
    {
        current = j;
        if (should_exit())
            break;
        progress = (double) n / (double) span;

        // The answer may come at once: it is waited for from before the message goes.
        services.reset_answer();
        send_index (services, j, 1);
        services.pause (send_pause_ms);
        ok = services.wait_answer (answer_timeout_ms);
        if (ok.load())
            services.pause (answer_pause_ms);
    }

    services.set_capture (false);
}
} // namespace qdk_midi
