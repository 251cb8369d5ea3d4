#pragma once

#include "gui/controls/MySlider.h"
#include "support/InstrumentRoad.h"

#include <functional>
#include <map>
#include <vector>

namespace vx_test
{
/** The road of an edit from a bound slider to the instrument, as the panel base drives it: the
    slider's value change goes to the MIDI processor's set_param_value for the edition's parameter,
    which sends it out of port 0 to an in-memory device pair. Header-only so the benchmarks can use
    it too; the message thread must exist.
*/
class Slider_Road : public Instrument_Road<No_App>, public juce::Slider::Listener
{
public:
    ~Slider_Road() override
    {
        for (auto& slider : bound)
            if (slider != nullptr)
                slider->removeListener (this);
    }

    /** Binds the slider to the parameter as the control builder does: range, value, the parameter's
        control, and this road as the listener that carries its moves.
    */
    bool bind (qdk_gui::MySlider& slider, qdk_midi::Parameter& p)
    {
        slider.setRange (p.midi.min, p.midi.max, 1.0);
        slider.setValue (p.get_value(), juce::dontSendNotification);
        slider.set_parameter (&p);
        if (!engine.map_control (0, p.index, &slider, channel, p.midi.cc_pair))
            return false;
        bindings[&slider] = p.index;
        bound.emplace_back (&slider);
        slider.addListener (this);
        return true;
    }

    void sliderValueChanged (juce::Slider* slider) override
    {
        if (on_value_change)
            on_value_change();
        if (auto it = bindings.find (slider); it != bindings.end())
            engine.set_param_value (0, channel, it->second, (int) slider->getValue(), true, false);
    }

    std::map<juce::Slider*, int> bindings;
    std::vector<juce::Component::SafePointer<juce::Slider>> bound;
    std::function<void()> on_value_change;
};
} // namespace vx_test
