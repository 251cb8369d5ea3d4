#pragma once

#include "params/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qdk_midi
{
class Parameters;
}

namespace qdk_gui
{
/** The parameters whose names lie under base (which ends with "/"), in the set's order; with
    direct_only, only those right under it ("/m1/pos", not "/m1/desta/dest").
*/
juce::Array<qdk_midi::Parameter*> parameters_under (qdk_midi::Parameters& set, const juce::String& base,
                                                    bool direct_only);

/** The value callbacks a panel puts on parameters, taken off again when the panel goes (or binds
    afresh), so that none outlives the panel it captures. A parameter that went first is skipped.
    Message thread.
*/
class Panel_Bindings
{
public:
    Panel_Bindings() = default;
    ~Panel_Bindings() { clear(); }

    /** Adds the callback to the parameter (Parameter::add_value_callback) and keeps its handle. */
    void add (qdk_midi::Parameter& parameter, qdk_midi::Parameter::Value_Callback fn, bool call_now);

    /** Takes every callback off its parameter. */
    void clear();

    int size() const noexcept { return (int) bindings.size(); }

private:
    struct Binding
    {
        qdk_midi::Parameter* parameter;
        std::weak_ptr<int> alive;
        int handle;
    };
    std::vector<Binding> bindings;

    JUCE_DECLARE_NON_COPYABLE (Panel_Bindings)
};

/** Runs the work at once on the message thread, else posts it there; a posted call is dropped when
    the component is gone by then. Any thread.
*/
template <typename C> void run_on_message_thread (C& component, std::function<void (C&)> work)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        work (component);
        return;
    }

    juce::Component::SafePointer<C> safe (&component);
    juce::MessageManager::callAsync (
        [safe, work = std::move (work)]
        {
            if (auto* c = safe.getComponent())
                work (*c);
        });
}
} // namespace qdk_gui
