#pragma once

#include "params/Parameter.h"

#include <memory>
#include <vector>

namespace qdk_vx::Zorva
{
/** The value callbacks a panel registers on its parameters, taken off them again when the holder
    goes (a member of the panel, so with the panel), so that none outlives the panel it calls.
    A parameter that is already gone is left alone. Message thread.
*/
class Bound_Callbacks
{
public:
    Bound_Callbacks() = default;
    ~Bound_Callbacks();

    /** Parameter::add_value_callback, remembered for removal. */
    void add (qdk_midi::Parameter& parameter, qdk_midi::Parameter::Value_Callback fn, bool call_now);

private:
    struct Entry
    {
        qdk_midi::Parameter* parameter = nullptr;
        std::weak_ptr<int> liveness;
        int handle = 0;
    };

    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (Bound_Callbacks)
};
} // namespace qdk_vx::Zorva
