#pragma once

#include <csignal>
#include <sys/resource.h>

namespace vx_test
{
/** While alive, the process may not write files longer than a few bytes: a real write error
    part-way, where a read-only folder would not refuse (the tests run as root). Writes past the
    limit fail instead of raising SIGXFSZ.
*/
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes = 16)
        : previous_handler (std::signal (SIGXFSZ, SIG_IGN))
    {
        getrlimit (RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        small.rlim_cur = bytes;
        active = setrlimit (RLIMIT_FSIZE, &small) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &old_limit);
        std::signal (SIGXFSZ, previous_handler);
    }

    /** False when the limit could not be set. */
    bool is_active() const noexcept { return active; }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    void (*previous_handler) (int);
    rlimit old_limit{};
    bool active = false;
};
} // namespace vx_test
