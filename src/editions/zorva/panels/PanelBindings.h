#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qdk_gui
{
class UIComponent_Section;
}

namespace qdk_midi
{
class Parameter;
}

namespace qdk_vx::Zorva
{
/** The value callbacks a panel registers on its parameters, taken off again when the panel goes
    (declare it after everything the callbacks touch, so that it goes first). A callback runs on
    the message thread, and only while its panel exists. Message thread only.
*/
class Value_Bindings
{
public:
    Value_Bindings() = default;
    ~Value_Bindings() { clear(); }

    /** Registers apply on the parameter and calls it with the current value now. */
    void add (qdk_midi::Parameter& p, juce::Component& panel, std::function<void (int)> apply);
    void clear();

    int size() const noexcept { return (int) bindings.size(); }

private:
    struct Binding
    {
        qdk_midi::Parameter* parameter;
        std::weak_ptr<int> alive; // the parameter may go before the panel
        int handle;
    };
    std::vector<Binding> bindings;

    JUCE_DECLARE_NON_COPYABLE (Value_Bindings)
};

/** The control a section built for the parameter at its prefix + suffix, or null. */
juce::Component* control_of (qdk_gui::UIComponent_Section& section, const juce::String& suffix);

/** A flexible box of that direction with the framework's defaults otherwise. */
juce::FlexBox flex_box (juce::FlexBox::Direction direction);
} // namespace qdk_vx::Zorva
