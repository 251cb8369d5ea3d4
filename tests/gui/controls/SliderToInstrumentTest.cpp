/*
 * Drags sliders with made-up mouse events and compares the bytes reaching the in-memory output
 * with the message each parameter's value calls for. A slider must be bound before its drag, since
 * binding sets its range and adds the listener that passes moves on. Both parameters share one
 * output, so its bytes are cleared between the drags.
 */
#include "ControlTestSupport.h"
#include "SliderRoad.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::MySlider;
using vx_test::left_button;
using vx_test::mouse_at;

constexpr int plain_controller = 21; // no table row uses it

std::vector<uint8_t> bytes (std::initializer_list<int> values)
{
    std::vector<uint8_t> b;
    for (int v : values)
        b.push_back ((uint8_t) v);
    return b;
}

/** A horizontal fader without a value box, so a press lands on the track. */
void make_fader (MySlider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setSize (1000, 30);
}

/** Drags the slider from one x to another as a user does. */
void drag (MySlider& slider, float from, float to)
{
    slider.mouseDown (mouse_at (slider, {from, 15}, left_button));
    slider.mouseDrag (mouse_at (slider, {to, 15}, left_button, {from, 15}));
    slider.mouseUp (mouse_at (slider, {to, 15}, {}, {from, 15}));
}
} // namespace

TEST (SliderToInstrument, MovingABoundSliderSendsItsParameterThroughTheMidiProcessor)
{
    vx_test::Slider_Road road;
    ASSERT_TRUE (road.opened);

    // A maximum above 1000 lets the value outgrow seven bits, so the high data byte matters too.
    auto* nrpn = road.find (
        [] (const qdk_midi::Parameter& p)
        {
            return p.midi.nrpn_msb >= 0 && p.midi.fourteen_bit && p.midi.nrpn_index < 0 && p.midi.min == 0 &&
                   p.midi.max > 1000;
        });
    auto* cc = road.add_controller ("/test/plain_cc", plain_controller);
    ASSERT_NE (nrpn, nullptr);
    ASSERT_NE (cc, nullptr);

    // Declared after the road, the sliders are destroyed first; its safe pointers are then null
    // and its destructor skips them.
    MySlider nrpn_slider ("nrpn"), cc_slider ("cc");
    make_fader (nrpn_slider);
    make_fader (cc_slider);
    ASSERT_TRUE (road.bind (nrpn_slider, *nrpn));
    ASSERT_TRUE (road.bind (cc_slider, *cc));
    EXPECT_EQ (nrpn->control, &nrpn_slider);

    drag (cc_slider, 100.0f, 500.0f);
    const int cc_value = (int) cc_slider.getValue();
    ASSERT_GT (cc_value, 0);
    EXPECT_EQ (cc->get_value(), cc_value);
    const auto cc_bytes = road.sent();
    // A drag may send several messages; only the last is compared, and stepping back three bytes
    // needs at least three.
    ASSERT_GE (cc_bytes.size(), 3u);
    EXPECT_EQ (std::vector<uint8_t> (cc_bytes.end() - 3, cc_bytes.end()), bytes ({0xB0, plain_controller, cc_value}));

    // Leftover three-byte controller messages could upset the multiple-of-twelve check below.
    road.devices.clear_sent (road.pair.output.identifier);
    drag (nrpn_slider, 0.0f, 800.0f);
    const int value = (int) nrpn_slider.getValue();
    EXPECT_EQ (nrpn->get_value(), value);
    const int number = nrpn->value_to_midi (value, false, false);
    const auto sent = road.sent();
    ASSERT_GE (sent.size(), 12u);
    // Four controller messages: parameter number high and low, then data high and low. A number of
    // 1000 splits into 7 and 104.
    EXPECT_EQ (std::vector<uint8_t> (sent.end() - 12, sent.end()),
               bytes ({0xB0, 0x63, nrpn->midi.nrpn_msb, 0xB0, 0x62, nrpn->midi.nrpn_lsb, 0xB0, 0x06,
                       (number >> 7) & 0x7F, 0xB0, 0x26, number & 0x7F}));
    EXPECT_EQ (sent.size() % 12, 0u) << "whole NRPN sequences only";
}
