/*
 * Checks what a parameter set does to the controls bound to its parameters: laying out the value
 * display when the options change, and moving the reference marker. The first test uses a set
 * whose override logs each refreshed parameter and then runs the base version, so the log shows
 * which ones the set picked. The marker tests link a set and a MIDI engine both ways: the engine
 * holds the marker mode, and the set works out each position and passes it to a control that
 * records it.
 */
#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// The value display options and the reference markers that the set applies to its bound controls.

namespace
{
using qdk_midi::Parameter;
using qdk_midi::Parameters;

/** A bound control that records the marker it was told to show. */
struct Marker_Control : juce::Component, Parameter::Control_Interface
{
    void set_value (int, bool) override {}
    void show_value (int) override {}
    bool is_selectable() override { return true; }
    void show_mark() override {}
    void set_mapping_selection (qdk_app::Mapping_Interface*, int, bool) override {}
    void show_marker (bool visible, double position) override
    {
        // A hidden marker is stored as nullopt, which differs from the starting -99, so a test can
        // tell a control that was told to hide its marker from one that was never called.
        marker = visible ? std::optional (position) : std::nullopt;
    }
    void show_destination() override {}
    void show_dirty (bool) override {}
    juce::Slider* get_slider() override { return nullptr; }

    std::optional<double> marker{-99.0}; // -99: never told
};

/** A set that records which parameters had their value display refreshed. */
struct Display_Set : Parameters
{
    bool update_value_display (Parameter* p) override
    {
        refreshed.push_back (p->name);
        return Parameters::update_value_display (p);
    }

    Parameter& add (const juce::String& path)
    {
        Parameter p (path);
        p.add_to (*this);
        // Callers must change the stored parameter, which is the one at the back of the set,
        // because the local one ends with this function.
        return *params.back();
    }

    std::vector<juce::String> refreshed;
};

TEST (ParametersDisplay, MorphBarOptionsAreStoredAndRefreshOnlyBoundDisplayableParameters)
{
    Display_Set set;
    Marker_Control control;
    juce::Slider slider;

    struct Row
    {
        const char* path;
        juce::Component* control;
        bool remote;
        int kind;
        bool refreshed;
    };

    // A row is refreshed when it has a control, is not remote and is of neither of the last two
    // kinds. The marker row has no slider to offer, yet the set still asks for its refresh.
    const Row rows[] = {
        {"/a/slider", &slider, false, qdk_midi::Control_Kind::label_slider, true},
        {"/a/marker", &control, false, qdk_midi::Control_Kind::list, true},
        {"/a/unbound", nullptr, false, qdk_midi::Control_Kind::label_slider, false},
        {"/a/remote", &slider, true, qdk_midi::Control_Kind::label_slider, false},
        {"/a/apart", &slider, false, qdk_midi::Control_Kind::slider_refreshed_apart, false},
        {"/a/kindsix", &slider, false, qdk_midi::Control_Kind::list_kind6, false},
    };

    std::vector<juce::String> expected;

    for (const auto& row : rows)
    {
        auto& p = set.add (row.path);
        p.control = row.control;
        p.midi.remote = row.remote;
        p.kind = row.kind;

        if (row.refreshed)
            expected.push_back (p.name);
    }

    set.set_morph_bar_options (true, false, true);
    EXPECT_TRUE (set.show_vals);
    EXPECT_FALSE (set.show_val);
    EXPECT_TRUE (set.show_vals_above);
    // Compared before the direct calls below, because those go through the same override and would
    // lengthen the log.
    EXPECT_EQ (set.refreshed, expected);

    // Whether there is a slider to lay out.
    EXPECT_TRUE (set.update_value_display (set.get_param (0)));
    // The marker control returns null from get_slider, and the next parameter has no control at
    // all: both give false.
    EXPECT_FALSE (set.update_value_display (set.get_param (1)));
    EXPECT_FALSE (set.update_value_display (set.get_param (2)));
}

class Markers : public vx_test::MessageLoop
{
protected:
    void SetUp() override
    {
        MessageLoop::SetUp();
        set.set_midi_processor (&engine);
    }

    // Cuts the engine's link to the set before either member is destroyed.
    void TearDown() override { engine.parameters = nullptr; }

    // Declared before the engine, which takes its address, so the set is built first and destroyed
    // last.
    Parameters set;
    qdk_midi::MIDIProcessor engine{nullptr, nullptr, &set};
};

// Mode 1 marks a bipolar parameter's offset (plus its minimum) when the offset lies inside the
// range, else 0; 2 the default; 3 the current value, -1 included; any other mode hides the marker.
// Remote parameters and controls without the control interface are left alone.
TEST_F (Markers, EachModeMarksItsValueAndOtherModesHideIt)
{
    struct Row
    {
        const char* path;
        bool bipolar;
        int midi_offset;
        int min, max, default_value, value;
    };

    // In mode 1 the signed row gives 10 + (-64) = -54. The offsets 200 and -1 fall outside 0..127
    // and give 0, and so does the plain row, which is not bipolar.
    const Row rows[] = {
        {"/m/centred", true, 64, 0, 127, 10, 20},   {"/m/offset_outside", true, 200, 0, 127, 10, 20},
        {"/m/no_offset", true, -1, 0, 127, 10, 20}, {"/m/plain", false, 64, 0, 127, 10, 20},
        {"/m/signed", true, 10, -64, 63, -5, -1},
    };

    struct Mode
    {
        int mode;
        std::vector<std::optional<double>> expected;
    };

    const std::optional<double> hidden;
    // The expected markers stand in the order of the rows above. Mode 0 follows mode 3, so its
    // empty markers can only come from calls that hide what was shown before.
    const Mode modes[] = {
        {1, {64.0, 0.0, 0.0, 0.0, -54.0}},
        {2, {10.0, 10.0, 10.0, 10.0, -5.0}},
        {3, {20.0, 20.0, 20.0, 20.0, -1.0}},
        {0, {hidden, hidden, hidden, hidden, hidden}},
        {4, {hidden, hidden, hidden, hidden, hidden}},
    };

    std::vector<std::unique_ptr<Marker_Control>> controls;

    for (const auto& row : rows)
    {
        Parameter p (row.path);
        p.midi.bipolar = row.bipolar;
        p.midi.midi_offset = row.midi_offset;
        p.midi.min = row.min;
        p.midi.max = row.max;
        p.midi.default_value = row.default_value;
        p.value = row.value;
        // Held by pointer so that each control keeps its address while the vector grows, as the
        // parameters store that address.
        controls.push_back (std::make_unique<Marker_Control>());
        p.control = controls.back().get();
        p.add_to (set);
    }

    Marker_Control remote_control;
    Parameter remote ("/m/remote");
    remote.midi.remote = true;
    remote.control = &remote_control;
    remote.add_to (set);

    juce::Slider plain_slider;
    Parameter unmarked ("/m/slider");
    unmarked.control = &plain_slider;
    unmarked.add_to (set);

    for (const auto& m : modes)
    {
        engine.marker_mode = m.mode;
        set.update_control_markers();

        for (size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ (controls[i]->marker, m.expected[i]) << "mode " << m.mode << ", " << rows[i].path;

        EXPECT_EQ (remote_control.marker, std::optional (-99.0)) << "remote parameters are left alone";
    }
}

// The engine's settings bring the marker mode; loading them shows the markers at once.
TEST_F (Markers, LoadingTheEngineSettingsShowsTheMarkers)
{
    Marker_Control control;
    Parameter p ("/m/level");
    p.midi.default_value = 33;
    p.control = &control;
    p.add_to (set);

    juce::PropertySet settings;
    settings.setValue ("dc_mode", 2);
    engine.load_settings (settings);
    EXPECT_EQ (control.marker, std::optional (33.0));

    settings.setValue ("dc_mode", 0);
    engine.load_settings (settings);
    EXPECT_EQ (control.marker, std::nullopt);
}
} // namespace
