#pragma once

#include <functional>

namespace qdk_platform
{
/** Turns SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C, a closed terminal) into one call
    of the given function on a thread of its own, which the standalone program uses to post a
    normal quit request to the message thread, so that its settings are saved as after a close.

    The handler only writes one byte to a pipe; a watcher thread reads it. Installing again
    replaces the function; remove restores the actions the signals had before.
*/
struct QuitSignals
{
    static void install (std::function<void (int signal_number)> on_signal);
    static void remove();
};
} // namespace qdk_platform
