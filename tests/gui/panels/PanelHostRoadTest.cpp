// A value that the instrument sends, through the engine and the host, back to a panel's knob.

#include "PanelRoad.h"

#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "midi/MIDIPort.h"
#include "support/BareHostProcessor.h"

#include <gtest/gtest.h>

namespace
{
/** The plug-in's application object as far as host parameters go: it hands them to its processor,
    which outlives the parameter set.
*/
struct Host_App : vx_test::FakeAudioApp
{
    void add_host_parameter (juce::AudioProcessorParameter* p) override { processor.addParameter (p); }
    const juce::Array<juce::AudioProcessorParameter*>& get_host_parameters() override
    {
        return processor.getParameters();
    }
    vx_test::Bare_Host_Processor processor;
};

/** What the host hears of one host index, as "begin", "value" and "end". */
struct Gestures : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int k, float) override { add ("value", k); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int k) override { add ("begin", k); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int k) override { add ("end", k); }
    void add (const char* what, int k)
    {
        if (k == watched)
            lines.add (what);
    }
    int watched = -1;
    juce::StringArray lines;
};

struct Plugin_Flag
{
    Plugin_Flag() { qdk_app::host_is_vst3 = true; }
    ~Plugin_Flag() { qdk_app::host_is_vst3 = false; }
};

struct Knob : qdk_gui::LabelSlider
{
    Knob()
        : LabelSlider ("knob", false, nullptr)
    {
        get_slider_ref().setSliderStyle (juce::Slider::RotaryVerticalDrag);
    }
};
} // namespace

TEST (PanelHostRoad, AValueFromTheInstrumentMovesTheKnobAndTheHostHearsOneGesture)
{
    Plugin_Flag plugin;
    vx_test::ScopedGlobalAppState process_settings; // the engine reads input only with one
    Gestures gestures;
    vx_test::Basic_Panel_Road<Host_App> road;
    ASSERT_TRUE (road.opened);
    road.app.state.set_setting ("show_midi_monitor", 1, false);
    road.set.set_owner (&road.app);
    road.set.create_host_map (32);

    auto* p = road.find (
        [] (const qdk_midi::Parameter& q)
        {
            return q.midi.nrpn_msb >= 0 && q.midi.fourteen_bit && q.midi.nrpn_index < 0 && q.midi.part == 0 &&
                   q.host_index >= 0 && q.midi.max > 1000 && q.midi.min == 0;
        });
    ASSERT_NE (p, nullptr);

    vx_test::Recording_Panel panel (&road.app, "Panel");
    Knob knob;
    panel.addAndMakeVisible (knob);
    ASSERT_TRUE (panel.attach_control (&knob, p->index, 0, 0));
    auto& slider = knob.get_slider_ref();
    slider.setValue (0, juce::dontSendNotification);

    gestures.watched = p->host_index;
    road.app.processor.addListener (&gestures);

    // The instrument turns the knob: an NRPN on the port's input.
    const int value = 700;
    const int number = p->value_to_midi (value, false, false);
    const auto input = road.pair.input.identifier;
    for (const auto& m : {juce::MidiMessage::controllerEvent (1, 99, p->midi.nrpn_msb),
                          juce::MidiMessage::controllerEvent (1, 98, p->midi.nrpn_lsb),
                          juce::MidiMessage::controllerEvent (1, 6, (number >> 7) & 0x7F),
                          juce::MidiMessage::controllerEvent (1, 38, number & 0x7F)})
        ASSERT_TRUE (road.devices.inject (input, m));
    ASSERT_TRUE (road.devices.wait_until_idle (2000));

    // The main window's refresh timer shows marked values on their controls; this plays its part.
    for (int waited = 0; waited < 2000 && (int) slider.getValue() != value; waited += 10)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        road.set.refresh_controls (true);
    }

    juce::StringArray monitor;
    for (const auto& line : road.engine.get_monitor().get_lines_copy())
        monitor.add (line.label + " " + line.text);
    EXPECT_EQ ((int) slider.getValue(), value) << "the knob follows on the message thread\n"
                                               << monitor.joinIntoString ("\n");
    EXPECT_EQ (p->get_value(), value);
    EXPECT_EQ (gestures.lines, juce::StringArray ({"begin", "value", "end"}));
    road.clear_sent();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (road.sent().empty()) << "nothing is echoed to the instrument";
    road.app.processor.removeListener (&gestures);
}
