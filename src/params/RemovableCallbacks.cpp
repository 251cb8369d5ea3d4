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
} // namespace qdk_midi::removable_callbacks
