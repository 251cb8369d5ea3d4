#pragma once

#include <utility>

namespace qdk_app
{
/** While a main window is being built, the look it is given once built re-applies the look to
    every control in it; a look change asked for meanwhile (the settings page applying the chosen
    skin) is left to that single pass instead of walking the whole window twice. The builder holds
    one of these around the build and, if the window was owed a change and it sets no new look,
    sends the change itself. Message thread only.
*/
class Window_Look_Hold
{
public:
    Window_Look_Hold() noexcept
        : outer_owed (std::exchange (state().owed, false))
    {
        ++state().depth;
    }

    ~Window_Look_Hold()
    {
        // An outer hold keeps what it was owed; this one's change is its builder's to send.
        --state().depth;
        state().owed = outer_owed;
    }

    Window_Look_Hold (const Window_Look_Hold&) = delete;
    Window_Look_Hold& operator= (const Window_Look_Hold&) = delete;

    /** True when a hold takes the change (the caller then sends none); false when none is held. */
    static bool take_change() noexcept
    {
        if (state().depth == 0)
            return false;

        state().owed = true;
        return true;
    }

    /** Whether a change was left to this hold so far. */
    bool owed() const noexcept { return state().owed; }

private:
    struct State
    {
        int depth = 0;
        bool owed = false;
    };

    static State& state() noexcept
    {
        static State s;
        return s;
    }

    const bool outer_owed;
};
} // namespace qdk_app
