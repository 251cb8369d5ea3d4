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

/** The value and display callbacks one panel has on its parameters, taken off together when the
    set is cleared or goes, so that none of them is left behind calling a panel that has gone. A
    parameter that went first is skipped. Message thread.
*/
class Callback_Set
{
public:
    Callback_Set() = default;
    ~Callback_Set() { clear(); }

    /** A value callback, as add does. */
    void add_value (Parameter& parameter, Parameter::Value_Callback fn, bool call_now);
    /** A display callback (Parameter::add_display_callback). */
    void add_display (Parameter& parameter, Parameter::Value_Callback fn);
    void clear();
    /** The callbacks the set holds now. */
    int size() const noexcept { return (int) entries.size(); }

private:
    struct Entry
    {
        Parameter* parameter;
        std::weak_ptr<int> alive;
        int handle;
        bool display;
    };
    std::vector<Entry> entries;

    Callback_Set (const Callback_Set&) = delete;
    Callback_Set& operator= (const Callback_Set&) = delete;
};
} // namespace removable_callbacks
} // namespace qdk_midi
