/*
 * Finds parameters by name prefix and keeps a panel's value callbacks removable. Each binding
 * holds a parameter, a weak token of its life and a callback handle; clear touches a parameter
 * only while the token still locks, so panel and parameter may go in either order.
 */
#include "gui/panels/PanelBindings.h"

#include "params/Parameters.h"
#include "params/RemovableCallbacks.h"

namespace qdk_gui
{
juce::Array<qdk_midi::Parameter*> parameters_under (qdk_midi::Parameters& set, const juce::String& base,
                                                    bool direct_only)
{
    juce::Array<qdk_midi::Parameter*> list;

    for (auto* p : set.params)
        if (p != nullptr && p->name.startsWith (base) &&
            (!direct_only || !p->name.substring (base.length()).containsChar ('/')))
            list.add (p);

    return list;
}

void Panel_Bindings::add (qdk_midi::Parameter& parameter, qdk_midi::Parameter::Value_Callback fn, bool call_now)
{
    // Kept before the call now, which may already reach code that binds afresh.
    const int handle = qdk_midi::removable_callbacks::add (parameter, fn, false);
    bindings.push_back ({&parameter, parameter.get_liveness(), handle});

    // An empty fn is still registered, but not called.
    if (call_now && fn)
        fn (parameter.value.load());
}

void Panel_Bindings::clear()
{
    for (const auto& b : bindings)
        if (auto alive = b.alive.lock())
            qdk_midi::removable_callbacks::remove (*b.parameter, b.handle);

    bindings.clear();
}
} // namespace qdk_gui
