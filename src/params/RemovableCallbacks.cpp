#include "params/RemovableCallbacks.h"

#include <algorithm>
#include <atomic>

namespace qdk_midi::removable_callbacks
{
namespace
{
/** The stored callback: the caller's function with the handle that finds it again. */
struct Tagged_Callback
{
    int handle;
    Parameter::Value_Callback fn;

    bool operator() (int value) const { return fn ? fn (value) : true; }
};

std::atomic<int> last_handle{0};
} // namespace

int add (Parameter& parameter, Parameter::Value_Callback fn, bool call_now)
{
    const int handle = ++last_handle;
    parameter.add_value_callback (Tagged_Callback{handle, std::move (fn)}, call_now);
    return handle;
}

bool remove (Parameter& parameter, int handle)
{
    auto& callbacks = parameter.value_callbacks;
    const auto found = std::find_if (callbacks.begin(), callbacks.end(),
                                     [handle] (const Parameter::Value_Callback& c)
                                     {
                                         const auto* tagged = c.target<Tagged_Callback>();
                                         return tagged != nullptr && tagged->handle == handle;
                                     });
    if (found == callbacks.end())
        return false;

    callbacks.erase (found);
    return true;
}

void Callback_Set::add_value (Parameter& parameter, Parameter::Value_Callback fn, bool call_now)
{
    // Held before the immediate call, so that a callback that runs at once is already in the set.
    entries.push_back ({&parameter, parameter.get_liveness(), add (parameter, fn, false), false});

    if (call_now && fn)
        fn (parameter.value);
}

void Callback_Set::add_display (Parameter& parameter, Parameter::Value_Callback fn)
{
    const int handle = parameter.add_display_callback (std::move (fn));
    entries.push_back ({&parameter, parameter.get_liveness(), handle, true});
}

void Callback_Set::clear()
{
    for (const auto& e : entries)
        if (auto alive = e.alive.lock())
            e.display ? e.parameter->remove_display_callback (e.handle) : remove (*e.parameter, e.handle);

    entries.clear();
}
} // namespace qdk_midi::removable_callbacks
