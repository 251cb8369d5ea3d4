/*
 * Ties parameter callbacks to a panel's life: add wraps the panel's function in a guard and
 * records the handle with which clear later unregisters it. Two helpers look up a section's
 * control and start a flex box.
 */
#include "editions/zorva/panels/PanelBindings.h"

#include "gui/panels/UIComponent_Section.h"
#include "params/Parameter.h"
#include "params/RemovableCallbacks.h"

namespace qdk_vx::Zorva
{
void Value_Bindings::add (qdk_midi::Parameter& p, juce::Component& panel, std::function<void (int)> apply)
{
    juce::Component::SafePointer<juce::Component> safe (&panel);

    // Parameters of the set call back on the message thread; anything else is carried there, and a
    // call that arrives after the panel went is dropped.
    auto callback = [safe, apply] (int v)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            if (safe != nullptr)
                apply (v);
        }
        else
        {
            juce::MessageManager::callAsync (
                [safe, apply, v]
                {
                    if (safe != nullptr)
                        apply (v);
                });
        }
        // True even when the call was posted or dropped, so the result does not tell whether apply
        // ran.
        return true;
    };

    const int handle = qdk_midi::removable_callbacks::add (p, callback, true);
    bindings.push_back ({&p, p.get_liveness(), handle});
}

void Value_Bindings::clear()
{
    // The raw pointer is followed only while its liveness token locks; a parameter already gone is
    // skipped.
    for (const auto& b : bindings)
        if (auto alive = b.alive.lock())
            qdk_midi::removable_callbacks::remove (*b.parameter, b.handle);
    // Emptied so that the destructor, after an explicit clear, does not remove the same handles
    // again.
    bindings.clear();
}

juce::Component* control_of (qdk_gui::UIComponent_Section& section, const juce::String& suffix)
{
    auto* p = section.get_parameter (suffix);
    if (p == nullptr)
        return nullptr;

    // Relies on parameters and controls running in parallel: a parameter's position is also its
    // control's.
    const int index = section.parameters.indexOf (p);
    return index >= 0 ? section.controls[index] : nullptr;
}

juce::FlexBox flex_box (juce::FlexBox::Direction direction)
{
    juce::FlexBox b;
    b.flexDirection = direction;
    return b;
}
} // namespace qdk_vx::Zorva
