#pragma once

#include "params/Parameter.h"

namespace qdk_midi
{
/** Value callbacks that can be taken off their parameter again, through the parameter's own
    add_removable_value_callback and remove_value_callback. A panel that binds itself to
    parameters for a while (and may bind again, as its layout changes) adds its callbacks this way,
    and removes them with the handle it was given, so that they do not pile up or outlive it.
    Message thread, as for Parameter::add_value_callback.
*/
namespace removable_callbacks
{
/** Adds the callback as Parameter::add_value_callback does; returns its handle (never 0). */
int add (Parameter& parameter, Parameter::Value_Callback fn, bool call_now);

/** Takes off the callback of the handle; false when the parameter holds none of that handle. */
bool remove (Parameter& parameter, int handle);
} // namespace removable_callbacks
} // namespace qdk_midi
