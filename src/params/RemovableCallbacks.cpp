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
} // namespace qdk_midi::removable_callbacks
