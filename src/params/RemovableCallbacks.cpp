/*
 * Registers callbacks on parameters and keeps a handle and a weak liveness token for each, so that
 * clear() can take them off later.
 */
#include "params/RemovableCallbacks.h"

namespace qdk_midi::removable_callbacks
{
int add (Parameter& parameter, Parameter::Value_Callback fn, bool call_now)
{
    return parameter.add_removable_value_callback (std::move (fn), call_now);
}

bool remove (Parameter& parameter, int handle)
{
    if (!parameter.remove_value_callback (handle))
        return false;

    return true;
}

void Callback_Set::add_value (Parameter& parameter, Parameter::Value_Callback fn, bool call_now)
{
    // Held before the immediate call, so that a callback that runs at once is already in the set.
    entries.push_back ({&parameter, parameter.get_liveness(), add (parameter, fn, false), false});

    // The add above took a copy of fn, so it can still be called here; an empty one is skipped.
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
    // An expired token means that e.parameter dangles, so it is not dereferenced; the display flag
    // picks the removal call that matches how the handle was issued.
    for (const auto& e : entries)
        if (auto alive = e.alive.lock())
            e.display ? e.parameter->remove_display_callback (e.handle) : remove (*e.parameter, e.handle);

    entries.clear();
}
} // namespace qdk_midi::removable_callbacks
