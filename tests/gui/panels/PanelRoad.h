#pragma once

#include "gui/panels/UIComponent_Base.h"
#include "support/FakeAudioApp.h"
#include "support/InstrumentRoad.h"

namespace vx_test
{
/** A list of texts written inline (a braced list of juce::String is ambiguous for StringArray). */
inline juce::StringArray texts (std::initializer_list<juce::String> items)
{
    juce::StringArray a;
    for (const auto& item : items)
        a.add (item);
    return a;
}

/** A panel that records its after-change steps. */
struct Recording_Panel : qdk_gui::UIComponent_Base
{
    using UIComponent_Base::UIComponent_Base;

    bool value_changed (int index, int value) override
    {
        changes.add (juce::String (index) + " " + juce::String (value));
        return false;
    }
    void control_all (qdk_midi::Parameter* p, int value) override
    {
        control_alls.add (p->path + " " + juce::String (value));
    }

    juce::StringArray changes, control_alls;
};

/** The road from a panel to the instrument, with an application object that knows the processor. */
template <typename App = FakeAudioApp> using Basic_Panel_Road = Instrument_Road<App>;

using Panel_Road = Basic_Panel_Road<>;
} // namespace vx_test
