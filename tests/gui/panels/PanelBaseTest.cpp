/*
 * Checks the base of the parameter panels: how controls are bound to parameters, how a moved
 * control becomes a stored value and MIDI bytes, and how the panel handles its layout, background
 * and colour picker. Most tests share a fixture whose road supplies the app, the engine and a
 * parameter set, and whose recording panel notes the changes it is told of. A move reaches
 * control_moved, which compares it with the current value, may hand it to an interceptor, and
 * otherwise stores and sends it. Tests clear the sent bytes first, so that what they read belongs
 * to the move under test. The rebuild test wires up its own set, because it has to change the
 * order of the parameters under an open panel.
 */
#include "PanelRoad.h"

#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/ControlTestSupport.h"
#include "midi/MIDIPort.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::LabelSlider;
using qdk_gui::MySlider;
using vx_test::left_button;
using vx_test::mouse_at;
using vx_test::Panel_Road;
using vx_test::Recording_Panel;

/** A knob as a section builds it: a labelled rotary slider with vertical drag and no text box. */
struct Knob : LabelSlider
{
    Knob()
        : LabelSlider ("knob", false, nullptr)
    {
        get_slider_ref().setSliderStyle (juce::Slider::RotaryVerticalDrag);
        get_slider_ref().setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }
};

// The destructor puts the global layout flag back however the test ends, including an ASSERT that
// returns early.
struct Layout_Guard_For_Phone
{
    ~Layout_Guard_For_Phone() { qdk_app::layout_phone = false; }
};

struct PanelBase : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can use the open
        // port and nrpn without checking them again.
        ASSERT_TRUE (road.opened);
        panel.setBounds (0, 0, 400, 300);
        nrpn = road.wide_nrpn();
        ASSERT_NE (nrpn, nullptr);
    }

    // The standalone flag is global; resetting it after each test keeps one test from changing how
    // the next one's moves are treated.
    void TearDown() override { qdk_app::host_is_standalone = false; }

    juce::StringArray monitor_lines()
    {
        juce::StringArray lines;
        for (const auto& line : road.engine.get_monitor().get_lines_copy())
            lines.add (line.text);
        return lines;
    }

    // Declared before the panel, which holds the app's address, so the panel is destroyed first.
    Panel_Road road;
    Recording_Panel panel{&road.app, "Panel"};
    qdk_midi::Parameter* nrpn = nullptr;
};
} // namespace

TEST_F (PanelBase, DraggingABoundKnobSendsExactlyItsParameterToTheInstrument)
{
    Knob knob;
    panel.addAndMakeVisible (knob);
    knob.setBounds (10, 10, 80, 100);
    ASSERT_TRUE (panel.attach_control_by_path (&knob, nrpn->path, -1, 0));
    EXPECT_EQ (nrpn->control, &knob);

    auto& slider = knob.get_slider_ref();
    EXPECT_EQ (panel.find_control_index (&slider), nrpn->index) << "the inner slider is the map's key";
    EXPECT_EQ (slider.getMaximum(), (double) nrpn->midi.max);

    road.clear_sent();
    // The drag starts at the slider's centre and goes 60 px up, which raises a slider with
    // vertical drag. Each later event also carries the starting point, and the release has no
    // button down.
    const juce::Point<float> centre (slider.getWidth() / 2.0f, slider.getHeight() / 2.0f);
    slider.mouseDown (mouse_at (slider, centre, left_button));
    slider.mouseDrag (mouse_at (slider, centre.translated (0, -60), left_button, centre));
    slider.mouseUp (mouse_at (slider, centre.translated (0, -60), {}, centre));

    const int value = (int) slider.getValue();
    ASSERT_GT (value, 0);
    EXPECT_EQ (nrpn->get_value(), value);
    const auto sent = road.sent();
    // One NRPN message is four controller messages of three bytes, so 12 bytes. The drag may send
    // several on its way; the last 12 bytes must carry the value the slider stopped at.
    ASSERT_GE (sent.size(), 12u);
    EXPECT_EQ (sent.size() % 12, 0u) << "whole NRPN messages only";
    EXPECT_EQ (std::vector<uint8_t> (sent.end() - 12, sent.end()), Panel_Road::nrpn_bytes (*nrpn, value));
    EXPECT_EQ (panel.changes[panel.changes.size() - 1], juce::String (nrpn->index) + " " + juce::String (value));
}

TEST_F (PanelBase, AttachingRefusesASecondBindingAndUnknownPaths)
{
    Knob knob, other;
    // The first binding succeeds, and the knob then refuses another parameter as well as its own
    // one by path. The lookup afterwards shows that the refused attempts left the first binding
    // alone.
    ASSERT_TRUE (panel.attach_control (&knob, nrpn->index, 0, 0));
    EXPECT_FALSE (panel.attach_control (&knob, nrpn->index + 1, 0, 0));
    EXPECT_FALSE (panel.attach_control_by_path (&knob, nrpn->path, -1, 0));
    EXPECT_EQ (panel.find_control_index (&knob.get_slider_ref()), nrpn->index);

    // The parameter's MIDI slot already holds the first knob.
    EXPECT_FALSE (panel.attach_control (&other, nrpn->index, 0, 0));
    EXPECT_FALSE (panel.attach_control_by_path (&other, "/no/such/path", -1, 0));
    // The set's size is the first index past its end.
    EXPECT_FALSE (panel.attach_control (&other, road.set.size(), 0, 0));
}

TEST_F (PanelBase, AnUnchangedValueSendsNothingButIsStillTraced)
{
    // Sets the current value to 100, so that the next move to 100 is no change and the one to 101
    // is.
    ASSERT_TRUE (panel.control_moved (nrpn->index, 100, true));
    road.clear_sent();
    panel.changes.clear();

    // trace_path() gives a reference to a setting shared by the panels, so it is assigned here and
    // emptied again below; left set, it would go on tracing this path in later tests.
    qdk_gui::UIComponent_Base::trace_path() = nrpn->path;
    EXPECT_FALSE (panel.control_moved (nrpn->index, 100, true));
    EXPECT_TRUE (panel.control_moved (nrpn->index, 101, true));
    qdk_gui::UIComponent_Base::trace_path() = {};

    // Equality, not containment: the repeated 100 must not have sent a single byte.
    EXPECT_EQ (road.sent(), Panel_Road::nrpn_bytes (*nrpn, 101));
    EXPECT_EQ (panel.changes, juce::StringArray (juce::String (nrpn->index) + " 101"));
    const auto lines = monitor_lines();
    // Builds the expected trace line. "curr" is the value before the move, so it is 100 both for
    // the move that changes nothing and for the one to 101.
    const auto line = [this] (int v, int curr, int updated)
    {
        return "control_moved: " + juce::String (nrpn->index) + ", " + nrpn->path + ", val: " + juce::String (v) +
               ", curr: " + juce::String (curr) + ", updated: " + juce::String (updated);
    };
    EXPECT_TRUE (lines.contains (line (100, 100, 0))) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains (line (101, 100, 1))) << lines.joinIntoString ("\n");
}

TEST_F (PanelBase, TheCurrentValueIsTheValueElseTheDefaultElseZero)
{
    struct Case
    {
        int value, default_value, move;
        bool sent;
    };
    const int unset = qdk_midi::unset_value;
    // A move is sent when it differs from the current value. With no value and a default of 9, a
    // move to 9 is dropped but one to 0 goes out; with neither, the current value is 0, so 0 is
    // dropped and 3 goes out.
    const Case cases[] = {
        {5, 9, 5, false}, {unset, 9, 9, false}, {unset, 9, 0, true}, {unset, unset, 0, false}, {unset, unset, 3, true},
    };

    for (const auto& c : cases)
    {
        // Written straight into the field, so that preparing a case sends nothing and unset can be
        // stored as it is.
        nrpn->value = c.value;
        nrpn->midi.default_value = c.default_value;
        road.clear_sent();
        panel.changes.clear();
        EXPECT_EQ (panel.control_moved (nrpn->index, c.move, false), c.sent) << c.value << " " << c.default_value;
        EXPECT_EQ (road.sent().empty(), !c.sent);
        EXPECT_EQ (panel.changes.isEmpty(), !c.sent);
    }
}

TEST_F (PanelBase, InTheStandaloneProgramTheMoveThatRacesAConfirmationIsDroppedOnce)
{
    qdk_app::host_is_standalone = true;
    // Marks the parameter as waiting for the instrument. In the standalone program the next move
    // only clears this mark; the same move made again is stored and sent.
    nrpn->awaiting_device = true;
    road.clear_sent();

    EXPECT_FALSE (panel.control_moved (nrpn->index, 300, false));
    EXPECT_FALSE (nrpn->awaiting_device.load());
    EXPECT_TRUE (road.sent().empty());
    EXPECT_TRUE (panel.control_moved (nrpn->index, 300, false));
    EXPECT_EQ (road.sent(), Panel_Road::nrpn_bytes (*nrpn, 300));
}

TEST_F (PanelBase, ControlAllRunsOnlyWhileTheSettingIsOne)
{
    int v = 10;
    // The void case comes first because it leaves the setting absent, which no later case could do
    // once a value is stored. Of the stored values 0, 2 and 1, only 1 runs the control-all step.
    for (const juce::var& setting : {juce::var(), juce::var (0), juce::var (2), juce::var (1)})
    {
        if (!setting.isVoid())
            road.app.get_app_state()->set_setting ("select_control_all", setting, false);
        panel.control_alls.clear();
        // The value goes up by one each time, since a repeated value would make control_moved
        // return false and end the test.
        ASSERT_TRUE (panel.control_moved (nrpn->index, ++v, false));
        EXPECT_EQ (panel.control_alls.size(), (int) setting == 1 && !setting.isVoid() ? 1 : 0) << setting.toString();
    }
}

TEST_F (PanelBase, AnInterceptedMoveUpdatesOnlyTheValue)
{
    juce::Array<int> intercepted;
    // Returning true claims the move: 600 is above 500, so it is stored but not sent. For 400 it
    // returns false and the bytes go out as usual, but the interceptor has still been asked.
    nrpn->value_interceptor = [&] (int v)
    {
        intercepted.add (v);
        return v > 500;
    };
    road.clear_sent();

    EXPECT_TRUE (panel.control_moved (nrpn->index, 600, false));
    EXPECT_EQ (nrpn->get_value(), 600);
    EXPECT_TRUE (road.sent().empty());

    // An interceptor that declines lets the move take the usual road.
    EXPECT_TRUE (panel.control_moved (nrpn->index, 400, false));
    EXPECT_EQ (road.sent(), Panel_Road::nrpn_bytes (*nrpn, 400));
    EXPECT_EQ (intercepted, juce::Array<int> ({600, 400}));
    // The lambda refers to a local array of this test, while the parameter lives on in the
    // fixture, so it must not keep the lambda.
    nrpn->value_interceptor = nullptr;
}

TEST_F (PanelBase, ATogglesMoveSendsOnlyWhenItDiffersFromTheCurrentValue)
{
    // Looks for a plain on/off parameter: it has a controller or NRPN number, a range of 0 to 1
    // and part 0.
    auto* toggle_param = road.find (
        [] (const qdk_midi::Parameter& p)
        {
            return (p.midi.cc >= 0 || p.midi.nrpn_msb >= 0) && p.midi.min == 0 && p.midi.max == 1 && p.midi.part == 0 &&
                   p.midi.nrpn_index < 0;
        });
    ASSERT_NE (toggle_param, nullptr);
    // Joins the panel to JUCE's click callback, so that a click on the bound button reaches
    // on_toggle_changed.
    struct Button_Panel : Recording_Panel, juce::Button::Listener
    {
        using Recording_Panel::Recording_Panel;
        void buttonClicked (juce::Button* b) override { on_toggle_changed (b); }
    } button_panel (&road.app, "Buttons");

    qdk_gui::MyTextButton button ("toggle");
    button.setClickingTogglesState (true);
    ASSERT_TRUE (button_panel.attach_control (&button, toggle_param->index, 0, 0));

    toggle_param->set_val (1, false);
    // Brings the button in line with the parameter without telling any listener; the direct call
    // below is then the only move, and it finds 1 on both sides.
    button.setToggleState (true, juce::dontSendNotification);
    road.clear_sent();
    button_panel.on_toggle_changed (&button);
    EXPECT_TRUE (road.sent().empty()) << "already on";

    // The synchronous notification runs the listeners before it returns, so the value and the
    // bytes can be checked right away.
    button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (toggle_param->get_value(), 0);
    EXPECT_FALSE (road.sent().empty());
}

TEST_F (PanelBase, TheChannelOfPartMinusTwoIsThePanelsForSendingAsForAttaching)
{
    // With part -2 the channel comes from the panel instead of the port. Channel 3 is sent as 0xB0
    // + 3 - 1 = 0xB2, since MIDI counts channels from 0 on the wire.
    nrpn->midi.part = -2;
    panel.set_channel (3);
    EXPECT_EQ (panel.get_param_channel (*nrpn), 3);

    Knob knob;
    ASSERT_TRUE (panel.attach_control (&knob, nrpn->index, 0, 0));
    road.clear_sent();
    ASSERT_TRUE (panel.control_moved (nrpn->index, 77, false));
    const auto sent = road.sent();
    ASSERT_EQ (sent.size(), 12u);
    EXPECT_EQ (sent[0], 0xB2) << "channel 3";

    nrpn->midi.part = 0;
    EXPECT_EQ (panel.get_param_channel (*nrpn), Panel_Road::channel);
}

TEST_F (PanelBase, FlexRowsAreMadeUpToTheOneAskedForOrAppended)
{
    // Asking for row 3 makes rows 0 to 3, and asking for row 1 afterwards makes nothing new. Each
    // -1 appends a row, at index 4 and then 5, while any other negative index, as -2 here, gives
    // null.
    auto* third = panel.get_flex_row (3);
    ASSERT_EQ (panel.flex_rows.size(), 4u);
    EXPECT_EQ (third, panel.flex_rows[3].get());
    auto* first = panel.get_flex_row (1);
    EXPECT_EQ (panel.flex_rows.size(), 4u);
    EXPECT_EQ (first, panel.flex_rows[1].get());
    auto* appended = panel.get_flex_row (-1);
    auto* appended_again = panel.get_flex_row (-1);
    ASSERT_EQ (panel.flex_rows.size(), 6u);
    EXPECT_EQ (appended, panel.flex_rows[4].get());
    EXPECT_EQ (appended_again, panel.flex_rows[5].get());
    EXPECT_EQ (panel.get_flex_row (-2), nullptr);

    // Clearing empties nested boxes reached through the items and deletes the rows.
    auto* row = panel.get_flex_row (0);
    juce::Component a;
    row->items.add (juce::FlexItem (a));
    // The item only refers to the row and does not own it, so the clearing has to empty panel.flex
    // as well as delete the rows, or the item would point at a deleted box.
    panel.flex.items.add (juce::FlexItem (*row));
    EXPECT_EQ (panel.clear_layout(), 0);
    EXPECT_TRUE (panel.flex.items.isEmpty());
    EXPECT_TRUE (panel.flex_rows.empty());
}

TEST_F (PanelBase, TheBackgroundIsFlatForSkinThreeElseAGradient)
{
    const auto centre_colour = [this]
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        panel.paint (g);
        // Samples the corner, which lies in the inset edge, and one pixel near each side at half
        // height, where a gradient running across the panel differs most.
        return std::tuple (image.getPixelAt (0, 0), image.getPixelAt (panel.getWidth() - 3, 150),
                           image.getPixelAt (2, 150));
    };

    road.engine.skin = 3;
    auto [corner, right, left] = centre_colour();
    EXPECT_EQ (corner.getARGB(), 0xff000000u) << "the inset edge stays black";
    EXPECT_EQ (right.getARGB(), 0xff202020u);
    EXPECT_EQ (left.getARGB(), 0xff202020u);

    road.engine.skin = 0;
    std::tie (corner, right, left) = centre_colour();
    EXPECT_GT (right.getBrightness(), left.getBrightness());
    // The gradient runs from 0x10 on the left to 0x28 on the right. The samples lie a few pixels
    // in from the ends, hence the tolerance.
    EXPECT_NEAR (right.getRed(), 0x28, 2);
    EXPECT_NEAR (left.getRed(), 0x10, 2);
}

// The gradient is kept between paints: after a resize or new insets the panel paints exactly
// what a panel built at that size paints, and the flat skin still wins over a kept gradient.
TEST_F (PanelBase, TheKeptBackgroundFollowsSizeInsetsAndSkin)
{
    const auto paint_of = [] (qdk_gui::UIComponent_Base& p)
    {
        juce::Image image (juce::Image::ARGB, p.getWidth(), p.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        p.paint (g);
        return image;
    };
    // Compares pixel by pixel over the first image's area; the bounds are checked last, so images
    // of different sizes do not count as the same.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return a.getBounds() == b.getBounds();
    };

    qdk_gui::UIComponent_Base kept ("kept");
    kept.setSize (300, 200);
    // Painted once at the old size, so that a background is already kept when the changes start.
    paint_of (kept);

    struct Change
    {
        const char* what;
        int w, h, inset_h, inset_v;
    };
    // The changes build on each other, and each alters one thing: the width from 300 to 500, then
    // the height from 200 to 90, then the insets. A failure thus names the change the kept
    // background missed.
    for (const auto& c :
         {Change{"wider", 500, 200, 1, 1}, Change{"lower", 500, 90, 1, 1}, Change{"other insets", 500, 90, 4, 3}})
    {
        kept.setSize (c.w, c.h);
        kept.inset_h = c.inset_h;
        kept.inset_v = c.inset_v;
        // Built anew for each change, so it has no earlier background and can serve as the
        // reference.
        qdk_gui::UIComponent_Base fresh ("fresh");
        fresh.setSize (c.w, c.h);
        fresh.inset_h = c.inset_h;
        fresh.inset_v = c.inset_v;
        EXPECT_TRUE (same (paint_of (kept), paint_of (fresh))) << c.what;
    }

    panel.setSize (300, 200);
    road.engine.skin = 0;
    // This paint makes the panel keep a gradient; after the switch to skin 3 the flat colour must
    // show in its place.
    paint_of (panel);
    road.engine.skin = 3;
    EXPECT_EQ (paint_of (panel).getPixelAt (150, 100).getARGB(), 0xff202020u);
    road.engine.skin = 0;
}

// Whatever way the kept background is drawn back, each pixel is the one the gradient itself
// gives, in a whole paint and in one limited to a part of the panel (outside it nothing is drawn):
// on a wide panel (few runs of one colour a row) and a narrow one (a new colour every few pixels).
TEST_F (PanelBase, TheBackgroundIsTheGradientPixelForPixelInWholeAndPartPaints)
{
    road.engine.skin = 0;

    for (const auto size : {juce::Point<int> (1000, 240), juce::Point<int> (60, 240)})
    {
        qdk_gui::UIComponent_Base page ("page");
        page.setSize (size.x, size.y);
        const auto area = juce::Rectangle<int> (page.inset_h, page.inset_v, page.getWidth() - 2 * page.inset_h,
                                                page.getHeight() - 2 * page.inset_v);
        // An opaque colour that is neither the black edge nor part of the gradient, so a pixel
        // drawn outside the clip shows up as wrong.
        const auto blank = juce::Colour (0xff3060c0u);

        const auto painted = [&] (juce::Rectangle<int> clip)
        {
            juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
            image.clear (image.getBounds(), blank);
            juce::Graphics g (image);
            g.reduceClipRegion (clip);
            page.paint (g);
            return image;
        };

        juce::Image gradient (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (gradient);
            g.fillAll (juce::Colours::black);
            // The reference draws the gradient directly: light at the right edge, dark at x = 0,
            // both at half height, so the colour depends on x alone. Only the inset area is filled
            // and the edge stays black.
            g.setGradientFill (juce::ColourGradient (juce::Colour (qdk_gui::UIComponent_Base::gradient_light),
                                                     (float) page.getWidth(), page.getHeight() / 2.0f,
                                                     juce::Colour (qdk_gui::UIComponent_Base::gradient_dark), 0.0f,
                                                     page.getHeight() / 2.0f, false));
            g.fillRect (area);
        }

        // For the panel 1000 wide the part is 217 x 77 at (333, 40); for the one 60 wide it is 30
        // x 77 at (20, 40). Both lie inside the panel and away from its edges.
        const juce::Rectangle<int> whole = page.getLocalBounds(),
                                   part (size.x / 3, 40, juce::jmin (217, size.x / 2), 77);

        for (int round = 0; round < 2; ++round) // the first paint makes the kept background, the second reuses it
            for (const auto clip : {whole, part})
            {
                const auto image = painted (clip);
                // Counted and checked once per paint, so that a shifted gradient gives one failure
                // instead of one for each pixel.
                int wrong = 0;

                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                        if (image.getPixelAt (x, y) != (clip.contains (x, y) ? gradient.getPixelAt (x, y) : blank))
                            ++wrong;

                EXPECT_EQ (wrong, 0) << size.toString() << ", round " << round << ", clip " << clip.toString();
            }
    }
}

namespace
{
/** A set whose rebuild can put a row in front of the others and leave one out, as a rebuild for
    another instrument model does.
*/
struct Shifting_Set : qdk_midi::Parameters
{
    Shifting_Set()
        : Parameters ("Shifting")
    {
    }

    // Unshifted, the indices are cutoff 0, gone 1, res 2; shifted, they are first 0, cutoff 1, res
    // 2. So index 0 changes hands, cutoff moves to the index gone had, and gone has none.
    void create_parameters() override
    {
        add_sysex_template (1, 0, "Patch");
        defaults.block_key = 1;
        defaults.block_sub = 0;
        defaults.part = 0;
        defaults.type = 1;

        const auto add = [this] (const juce::String& path, int controller)
        {
            qdk_midi::Parameter p (path);
            p.midi.cc = controller;
            p.add_to (*this);
        };

        if (shifted)
            add ("/osc/first", 20);
        add ("/osc/cutoff", 21);
        if (!shifted)
            add ("/osc/gone", 22);
        add ("/osc/res", 23);

        for (auto* p : params)
            if (p != nullptr)
                p->owner = this;
    }

    // Read while the parameters are created, so a change takes effect at the next rebuild, not at
    // once.
    bool shifted = false;
};
} // namespace

TEST (PanelRebuild, ARebuildUnderAnOpenPanelKeepsEachControlOnItsOwnParameterOrNone)
{
    qdk_platform::InMemoryMidiDevices devices;
    // Puts the in-memory devices in place before any port is opened, so that the engine opens the
    // pair added below.
    qdk_platform::ScopedMidiDevices scoped (devices);
    auto pair = devices.add_pair (Panel_Road::port_name);
    vx_test::FakeAudioApp app;
    Shifting_Set set;
    qdk_midi::MIDIProcessor engine (&app, nullptr, &set, nullptr, Panel_Road::max_nrpn_msb);
    app.set_midi_processor (&engine);
    // The engine is built with the set's address, so the way back can be wired only now, before
    // the parameters are created.
    set.set_midi_processor (&engine);
    set.create_parameters();
    engine.get_port (0)->set_midi_channel (0, 1);
    ASSERT_TRUE (engine.open_ports (0, Panel_Road::port_name, false));
    ASSERT_TRUE (engine.open_output_by_name (0, Panel_Road::port_name, false));
    engine.output_enabled = true;

    Recording_Panel panel (&app, "Panel");
    Knob cutoff, gone;
    panel.addAndMakeVisible (cutoff);
    panel.addAndMakeVisible (gone);
    ASSERT_TRUE (panel.attach_control_by_path (&cutoff, "/osc/cutoff", -1, 0));
    ASSERT_TRUE (panel.attach_control_by_path (&gone, "/osc/gone", -1, 0));
    ASSERT_EQ (set.find_param ("/osc/cutoff")->index, 0);

    // The rebuild puts "/osc/first" at index 0 and "/osc/res" at the index "/osc/gone" had.
    set.shifted = true;
    set.recreate_parameters (true);
    ASSERT_EQ (set.get_param (0)->path, "/osc/first");
    ASSERT_EQ (set.get_param (1)->path, "/osc/cutoff");
    ASSERT_EQ (set.get_param (2)->path, "/osc/res");

    // Returns the bytes and empties the record, so each call sees only what was sent since the one
    // before.
    const auto sent = [&]
    {
        auto bytes = devices.get_sent_bytes (pair.output.identifier);
        devices.clear_sent (pair.output.identifier);
        return bytes;
    };
    // Discards whatever attaching and rebuilding may have sent, so the next check sees the
    // slider's move alone.
    sent();

    cutoff.get_slider_ref().setValue (64, juce::sendNotificationSync);
    // Controller 21 is the cutoff's own number on channel 1. Had the panel kept the old index 0,
    // the move would have gone out as controller 20 of "/osc/first".
    EXPECT_EQ (sent(), (std::vector<uint8_t>{0xB0, 21, 64}));
    EXPECT_EQ (set.find_param ("/osc/cutoff")->get_value(), 64);
    EXPECT_EQ (set.find_param ("/osc/first")->get_value(), 0);
    EXPECT_EQ (panel.find_control_index (&cutoff.get_slider_ref()), 1);

    // This knob's parameter is gone after the rebuild. The slider can still be moved, but the move
    // must end in the panel: no bytes, no value on another parameter, and -1 for its index.
    gone.get_slider_ref().setValue (99, juce::sendNotificationSync);
    EXPECT_TRUE (sent().empty()) << "no other parameter takes the move";
    EXPECT_EQ (set.find_param ("/osc/res")->get_value(), 0);
    EXPECT_EQ (panel.find_control_index (&gone.get_slider_ref()), -1);
}

TEST_F (PanelBase, APanelThatGoesFreesItsControlsSlotsForTheNextPanel)
{
    {
        Recording_Panel first (&road.app, "First");
        // Declared after the panel, so the knob is destroyed first; the parameter's slot must
        // still be empty once the panel has gone too.
        Knob knob;
        first.addAndMakeVisible (knob);
        ASSERT_TRUE (first.attach_control (&knob, nrpn->index, 0, 0));
        first.removeChildComponent (&knob);
    }
    EXPECT_EQ (nrpn->control, nullptr);

    Knob knob;
    // An occupied slot would refuse this knob, so success shows that the slot was really freed.
    EXPECT_TRUE (panel.attach_control (&knob, nrpn->index, 0, 0));
    EXPECT_EQ (nrpn->control, &knob);
}

TEST_F (PanelBase, TheColourPickersContentHasTheDefaultSizes)
{
    Layout_Guard_For_Phone guard;
    for (const bool phone : {false, true})
    {
        qdk_app::layout_phone = phone;
        // Filled in by build_colour_picker with the selector's place inside the callout: below the
        // top 50 px, and smaller on a phone.
        juce::Rectangle<int> area;
        const auto content = panel.build_colour_picker (juce::Colours::red, area);
        EXPECT_EQ (area, phone ? juce::Rectangle<int> (0, 50, 400, 250) : juce::Rectangle<int> (0, 50, 500, 350));
        EXPECT_EQ (content.selector->getBounds(), area);
        EXPECT_EQ (content.callout_bounds,
                   phone ? juce::Rectangle<int> (0, 0, 640, 400) : juce::Rectangle<int> (0, 0, 800, 560));
        EXPECT_EQ (content.selector->getCurrentColour(), juce::Colours::red);
    }
}

TEST_F (PanelBase, ThePickerWritesTheColourTableOrHandsTheColourToItsCallbacks)
{
    auto& state = *road.app.get_app_state();
    state.colours.clear();

    {
        juce::Rectangle<int> area;
        auto content = panel.build_colour_picker (juce::Colours::red, area);
        // Index 0 equals the size of the emptied table, so the first change appends an entry. The
        // half-transparent red is stored with full alpha.
        panel.adopt_colour_picker (*content.selector, juce::Colours::red, 0, nullptr, nullptr);
        content.selector->setCurrentColour (juce::Colour (0x80ff0000), juce::sendNotificationSync);
        EXPECT_EQ (state.colours, juce::Array<int> ({(int) 0xffff0000})) << "opaque, appended at the table's end";
    }
    EXPECT_EQ (panel.colour_index, -1) << "closing forgets the picker";
    // The setting is written when the picker closes, which happens as content goes out of scope at
    // the end of the block.
    EXPECT_EQ (state.get_setting ("colour_0").toString(), juce::String ((int) 0xffff0000));

    // The keyboard's pads have no table entry: closing stores nothing.
    {
        juce::Rectangle<int> area;
        juce::Array<juce::uint32> changes;
        auto content = panel.build_colour_picker (juce::Colours::blue, area);
        // With index -1 and a change callback the colour goes to the callback instead of the
        // table.
        panel.adopt_colour_picker (
            *content.selector, juce::Colours::blue, -1,
            [&] (int index, juce::Colour c)
            {
                EXPECT_EQ (index, -1);
                changes.add (c.getARGB());
            },
            nullptr);
        content.selector->setCurrentColour (juce::Colour (0x80ff0000), juce::sendNotificationSync);
        // The expected value is read back from the selector with its alpha set to 255, so the
        // check is about the opacity and not about how the selector holds the colour.
        const auto shown = content.selector->getCurrentColour().withAlpha ((juce::uint8) 255).getARGB();
        EXPECT_EQ (changes, juce::Array<juce::uint32> ({shown})) << "made opaque";
        EXPECT_EQ (panel.colour_value, shown);

        // A second picker is refused while this one is open.
        juce::Rectangle<int> again;
        panel.show_colour_picker (juce::Colours::blue, 5, again, nullptr, nullptr);
        EXPECT_EQ (panel.colour_index, -1);
        // The index is -1 both for this picker and for a closed one, so the selector pointer is
        // what shows that the first picker is still the open one.
        EXPECT_EQ (panel.colour_selector, content.selector.get());
    }
    EXPECT_FALSE (state.has_setting ("colour_-1"));
    EXPECT_EQ (panel.colour_selector, nullptr);

    // Closing without callbacks on an empty table stores opaque white.
    state.colours.clear();
    {
        juce::ColourSelector selector;
        // Adopted and closed without a change. The table has no entry 3 to store, so the setting
        // becomes opaque white and not the red the picker was opened with.
        panel.adopt_colour_picker (selector, juce::Colours::red, 3, nullptr, nullptr);
    }
    EXPECT_EQ (state.get_setting ("colour_3").toString(), juce::String ((int) 0xffffffff));

    // With a close callback it is told the last colour instead.
    juce::String closed;
    {
        juce::ColourSelector selector;
        // The callback runs when the selector is destroyed at the end of the block, so the text it
        // writes to is declared outside. It gets index 4 and the red that was never changed, and
        // no setting is written.
        panel.adopt_colour_picker (selector, juce::Colours::red, 4, nullptr,
                                   [&] (int index, juce::Colour c)
                                   { closed = juce::String (index) + " " + c.toString(); });
    }
    EXPECT_EQ (closed, "4 " + juce::Colours::red.toString());
    EXPECT_FALSE (state.has_setting ("colour_4"));
}
