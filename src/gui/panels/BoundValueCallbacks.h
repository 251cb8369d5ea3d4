#pragma once

#include "params/Parameter.h"

#include <memory>
#include <vector>

namespace qdk_gui
{
/** The value callbacks a panel has put on parameters, taken off again by clear() and when the
    holder goes, so that they neither pile up when the panel binds again nor run after it is gone.
    A parameter that went first (its set was rebuilt) is skipped. Message thread.
*/
class Bound_Value_Callbacks
{
public:
    Bound_Value_Callbacks() = default;
    ~Bound_Value_Callbacks() { clear(); }

    /** Adds the callback to the parameter, calling it at once with the current value when call_now
        is set (Parameter::add_value_callback).
    */
    void add (qdk_midi::Parameter& parameter, qdk_midi::Parameter::Value_Callback fn, bool call_now);

    /** Takes every callback added here off its parameter. */
    void clear();

    int size() const noexcept { return (int) entries.size(); }

private:
    struct Entry
    {
        qdk_midi::Parameter* parameter;
        std::weak_ptr<int> alive; // the parameter's liveness
        int handle;
    };
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (Bound_Value_Callbacks)
};
} // namespace qdk_gui
