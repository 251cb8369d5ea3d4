// The envelope editor: its bindings to the stage parameters and the road of a handle drag.

#include "PanelRoad.h"

#include "gui/controls/ControlTestSupport.h"
#include "gui/controls/LabeledControl.h"
#include "gui/panels/Envelope.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

namespace
{
using qdk_gui::Envelope;
using qdk_gui::EnvelopeDisplay;
using vx_test::left_button;
using vx_test::mouse_at;
using D = EnvelopeDisplay;

// Answers the envelope's sync question from a plain field, so a test can flip the state between
// two value changes without setting the type again.
struct Sync_Owner : Envelope::Listener
{
    bool is_synced() override { return synced; }
    bool synced = false;
};

/** A set holding the stage parameters of one envelope under "/e", sync and curve variants included. */
struct Envelope_Set
{
    Envelope_Set()
    {
        for (const auto* suffix :
             {"/delay", "/delaysync", "/attack", "/attacksync", "/attackcurve", "/hold", "/holdsync", "/decay",
              "/decaysync", "/decaycurve", "/sustain", "/release", "/releasesync", "/relcurve"})
        {
            qdk_midi::Parameter p (juce::String ("/e") + suffix);
            p.set_max (127).set_sysex_offset (-1).add_to (set);
        }
    }
    // Dereferences the lookup without a check, so the suffix has to be one of those the
    // constructor adds.
    qdk_midi::Parameter& get (const char* suffix) { return *set.find_param (juce::String ("/e") + suffix); }

    qdk_midi::Parameters set{"Test"};
};

// Runs the message loop in steps of 10 ms until the condition holds, for at most 100 steps or
// about one second. Running out of steps is not reported, so callers test the condition once more
// afterwards.
void pump_until (const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

TEST (Envelope, TimesFollowThePlainOrTheSyncParameterByTheOwnersSyncState)
{
    // The declaration order matters: the envelope goes first at the end of the test, while the
    // owner and the parameters it is tied to still exist.
    Envelope_Set s;
    s.get ("/attack").set_val (10);
    s.get ("/attacksync").set_val (3);
    Sync_Owner owner;
    Envelope envelope (&s.set);
    envelope.owner_listener = &owner;
    envelope.set_type (D::DAHDSR, "/e");
    EXPECT_EQ (envelope.display.attack, 10.0) << "the current value is drawn at once";

    // Plain and sync parameter feed the same display field, and the one the owner's state does not
    // select must leave it alone. Unsynced, the 5 is ignored and the 20 that follows on the plain
    // parameter is drawn.
    s.get ("/attacksync").set_val (5);
    EXPECT_EQ (envelope.display.attack, 10.0);
    s.get ("/attack").set_val (20);
    EXPECT_EQ (envelope.display.attack, 20.0);

    // No set_type follows the flip, so the state has to be asked at each value change and not
    // remembered from binding. The plain 30 now leaves the 20 standing, and the sync parameter's 6
    // replaces it.
    owner.synced = true;
    s.get ("/attack").set_val (30);
    EXPECT_EQ (envelope.display.attack, 20.0);
    s.get ("/attacksync").set_val (6);
    EXPECT_EQ (envelope.display.attack, 6.0);

    // The curve does not reach the display as its raw number: 64 arrives as 1.0, and 0 as 0.0.
    s.get ("/relcurve").set_val (64);
    EXPECT_EQ (envelope.display.release_curve, 1.0);
    s.get ("/relcurve").set_val (0);
    EXPECT_EQ (envelope.display.release_curve, 0.0);
}

TEST (Envelope, RebindingReplacesTheCallbacksAndTheEnvelopeTakesThemWhenItGoes)
{
    Envelope_Set s;
    auto& attack = s.get ("/attack");
    // Counts are compared with this starting value, so the test does not depend on how many
    // callbacks a parameter has before an envelope binds it.
    const auto before = attack.value_callbacks.size();
    {
        Envelope envelope (&s.set);
        envelope.set_type (D::DAHDSR, "/e");
        const auto bound = attack.value_callbacks.size();
        const int count = envelope.bound_callback_count();
        EXPECT_EQ (bound, before + 1);

        // Owners set the type again on every sync change.
        for (int i = 0; i < 5; ++i)
            envelope.set_type (D::DAHDSR, "/e");
        // Had each call added a callback without removing the last, the attack would now hold
        // before + 6 instead of before + 1. The envelope's own total must stay level too, which
        // covers the other stages.
        EXPECT_EQ (attack.value_callbacks.size(), bound);
        EXPECT_EQ (envelope.bound_callback_count(), count);

        envelope.set_type (D::AR, "/e");
        EXPECT_EQ (attack.value_callbacks.size(), before) << "AR binds nothing";
        // A type with sustain and decay is set again after AR, so that the end of the scope tests
        // the destructor's clean-up and not the removal the switch to AR has already done.
        envelope.set_type (D::ADSR, "/e");
    }
    EXPECT_EQ (attack.value_callbacks.size(), before);
    // Has no expectation of its own: a callback left behind would run here on a destroyed
    // envelope.
    attack.set_val (40); // nothing left that points at the envelope
}

TEST (Envelope, CommandMessagesCarryCodeAndValueAndWideValuesKeepTheirCode)
{
    // Without a parameter set and with an empty prefix there is nothing to bind, so the display
    // changes through command messages alone.
    Envelope envelope (nullptr);
    envelope.set_type (D::ADSR, {});

    // The compact form is code * 1024 + value: 3172 / 1024 gives code 3, the sustain, and the
    // remainder 100 is the value.
    envelope.handleCommandMessage (3 * 1024 + 100);
    EXPECT_EQ (envelope.display.sustain, 100.0);

    // Values of 1024 and more do not fit beside the code: they take the wide form and so cannot
    // spill into the next code (the release here).
    const auto wide = Envelope::command_id (Envelope::code_sustain, 1024);
    ASSERT_TRUE (wide.has_value());
    envelope.handleCommandMessage (*wide);
    EXPECT_EQ (envelope.display.sustain, 1024.0);
    EXPECT_EQ (envelope.display.release, 0.0);

    EXPECT_EQ (Envelope::command_id (Envelope::code_sustain, 100), 3172);
    // An id is refused for a negative value, for an unknown code and for a value equal to
    // wide_value_span, which makes that span an exclusive upper limit. The empty optional keeps a
    // caller from posting a number that would decode as something else.
    EXPECT_FALSE (Envelope::command_id (Envelope::code_sustain, -1).has_value());
    EXPECT_FALSE (Envelope::command_id (9, 1).has_value());
    EXPECT_FALSE (Envelope::command_id (Envelope::code_sustain, Envelope::wide_value_span).has_value());

    envelope.handleCommandMessage (9 * 1024 + 5); // no such code: nothing changes
    // The negated id of a valid message must not be taken for sustain 100; the 1024 from the wide
    // message stays.
    envelope.handleCommandMessage (-3172);
    EXPECT_EQ (envelope.display.sustain, 1024.0);
}

TEST (Envelope, AnUpdateFromAnotherThreadIsDrawnOnTheMessageThread)
{
    Envelope envelope (nullptr);
    envelope.set_type (D::ADSR, {});

    // The join makes sure update_env has returned before the display is read. As the message loop
    // has not run in between, the 0.0 shows that the call handed the value over and did not write
    // it itself.
    std::thread other ([&] { envelope.update_env (Envelope::code_decay, 77); });
    other.join();
    EXPECT_EQ (envelope.display.decay, 0.0) << "written only on the message thread";

    // Running the loop here delivers the waiting update. The expectation is repeated below because
    // the pump also returns when it gives up.
    pump_until ([&] { return envelope.display.decay == 77.0; });
    EXPECT_EQ (envelope.display.decay, 77.0);
}

//============================================================================== the real road
namespace
{
// A rotary knob without a text box, the kind of control the handles are paired with on the panel
// below.
struct Knob : qdk_gui::LabelSlider
{
    explicit Knob (const juce::String& name)
        : LabelSlider (name, false, nullptr)
    {
        get_slider_ref().setSliderStyle (juce::Slider::RotaryVerticalDrag);
        get_slider_ref().setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }
};

/** The edition's first envelope with its knobs bound on a panel and the editor beside them. */
struct EnvelopeRoad : ::testing::Test
{
    static constexpr const char* prefix = "/env1";

    // Attaches one knob per stage by its parameter path before the editor is placed. A fatal
    // failure in here keeps the test body from running, so the tests can rely on an opened road
    // and on all six knobs.
    void SetUp() override
    {
        ASSERT_TRUE (road.opened);
        panel.setBounds (0, 0, 800, 400);
        for (const auto* suffix : {"/delay", "/attack", "/hold", "/decay", "/sustain", "/release"})
        {
            auto knob = std::make_unique<Knob> (suffix);
            panel.addAndMakeVisible (*knob);
            ASSERT_TRUE (panel.attach_control_by_path (knob.get(), juce::String (prefix) + suffix, -1, 0)) << suffix;
            // The panel does not own its child components, so the map keeps the knobs alive.
            // Moving the unique_ptr leaves the knob at its address, and the pointer handed to the
            // panel above stays good.
            knobs[suffix] = std::move (knob);
        }
        panel.addAndMakeVisible (envelope);
        // The tests below press and drag at fixed pixel positions, so they depend on this size.
        envelope.setBounds (0, 200, 604, 104);
    }

    qdk_midi::Parameter& param (const char* suffix) { return *road.set.find_param (juce::String (prefix) + suffix); }

    // The order of these members is needed: the panel is built from the road's app and the
    // envelope from its set. On the way out the envelope goes first, then the knobs, then the
    // panel, each before what it refers to.
    vx_test::Panel_Road road;
    vx_test::Recording_Panel panel{&road.app, "Panel"};
    std::map<juce::String, std::unique_ptr<Knob>> knobs;
    Envelope envelope{&road.set};
};
} // namespace

TEST_F (EnvelopeRoad, DraggingTheSustainHandleMovesItsKnobAndTheInstrumentReceivesIt)
{
    param ("/sustain").set_val (200);
    envelope.set_type (D::DAHDSR, prefix);
    auto& d = envelope.display;
    EXPECT_EQ (d.sustain, 200.0) << "bound with the current value";
    // The display's sustain range is set by hand to the parameter's maximum, and the geometry
    // worked out again, before the handle's position is asked. Otherwise the press could miss the
    // handle, and the drag would be scaled to another range.
    d.sustain_max = param ("/sustain").midi.max;
    d.update_geometry();

    const auto* sustain = d.find_stage (D::stage_sustain);
    const auto handle = d.handle_position (*sustain);
    // Drops what the setup has sent, so that the bytes examined below come from the drag.
    road.clear_sent();
    d.mouseDown (mouse_at (d, handle.toFloat(), left_button));
    ASSERT_EQ (d.drag_stage, (int) D::stage_sustain);
    d.mouseDrag (mouse_at (d, {(float) handle.x, 60.0f}, left_button));
    d.mouseDrag (mouse_at (d, {(float) handle.x, 50.0f}, left_button));
    d.mouseUp (mouse_at (d, {(float) handle.x, 50.0f}, {}));

    auto& p = param ("/sustain");
    // The last drag position counts, not the 60 passed on the way: y = 50 on a span of 100 pixels
    // is half the maximum, cut to a whole number. A maximum of 255, for instance, would give 127.
    const int expected = (int) (50.0 / 100.0 * p.midi.max);
    EXPECT_EQ (p.get_value(), expected);
    EXPECT_EQ ((int) knobs["/sustain"]->get_slider_ref().getValue(), expected);
    EXPECT_EQ (d.sustain, (double) expected) << "the parameter's callback redrew the display";
    const auto sent = road.sent();
    // A 14-bit NRPN takes four control change messages of three bytes, hence 12. Earlier drag
    // steps may have sent values of their own, so the last 12 bytes are compared, and the size has
    // to be known before stepping back from the end.
    ASSERT_GE (sent.size(), 12u);
    if (p.midi.fourteen_bit)
    {
        EXPECT_EQ (std::vector<uint8_t> (sent.end() - 12, sent.end()), vx_test::Panel_Road::nrpn_bytes (p, expected));
    }
}

TEST_F (EnvelopeRoad, AVerticalAttackDragWithoutAnAttackLevelChangesTheAttackTime)
{
    param ("/attack").set_val (0);
    envelope.set_type (D::DAHDSR, prefix);
    auto& d = envelope.display;
    d.update_geometry();
    const auto handle = d.handle_position (*d.find_stage (D::stage_attack));

    // The press lands one pixel right of and below the handle's position and must still pick the
    // attack.
    d.mouseDown (mouse_at (d, handle.toFloat() + juce::Point<float> (1, 1), left_button));
    ASSERT_EQ (d.drag_stage, (int) D::stage_attack);
    d.mouseDrag (mouse_at (d, {(float) handle.x + 2, 50.0f}, left_button));
    d.mouseDrag (mouse_at (d, {(float) handle.x + 50, 40.0f}, left_button));

    EXPECT_GT (param ("/attack").get_value(), 0);
    // The display keeps the time as a double while the parameter takes whole numbers, so the
    // fraction is cut before comparing: 12.7 on the display would be 12 in the parameter.
    EXPECT_EQ (param ("/attack").get_value(), (int) d.attack);
}

TEST_F (EnvelopeRoad, ARightClickOnAHandleOpensTheMappingMenuOfItsKnobUnlessEnvelopeControlsShow)
{
    envelope.set_type (D::DAHDSR, prefix);
    auto& d = envelope.display;
    d.update_geometry();
    int opened = 0;
    // Stands in for the knob's menu, so a click is counted and no real menu opens in the test run.
    knobs["/sustain"]->menu_override = [&] { ++opened; };
    const auto handle = d.handle_position (*d.find_stage (D::stage_sustain)).toFloat();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // The cast turns the knob into the UIControl base pointer that map_control_for returns, so
    // both sides are compared as the same type.
    EXPECT_EQ (d.map_control_for (D::stage_sustain), static_cast<qdk_gui::UIControl*> (knobs["/sustain"].get()));
    d.mouseDown (mouse_at (d, handle, right));
    EXPECT_EQ (opened, 1);
    EXPECT_FALSE (d.dragging) << "a right click starts no drag";

    // The setting takes effect on the next click without setting the type again: the same right
    // click leaves the count at 1.
    road.app.state.set_setting ("show_env_controls", 1, false);
    d.mouseDown (mouse_at (d, handle, right));
    EXPECT_EQ (opened, 1);
}

TEST_F (EnvelopeRoad, TheBubbleShowsTheHoveredStageFollowsTheDragAndGoesAfterTheMouseLeaves)
{
    param ("/attack").set_val (0);
    param ("/hold").set_val (0);
    envelope.set_type (D::DAHDSR, prefix);
    auto& d = envelope.display;
    d.update_geometry();
    const auto attack = d.handle_position (*d.find_stage (D::stage_attack)).toFloat();
    const auto sustain = d.handle_position (*d.find_stage (D::stage_sustain)).toFloat();

    d.mouseMove (mouse_at (d, sustain, {}));
    ASSERT_NE (d.get_popup(), nullptr);
    const auto first = d.get_popup()->get_text();
    EXPECT_TRUE (first.startsWith ("Sustain: ")) << first;

    // Straight on to another handle: the bubble keeps its text.
    d.mouseMove (mouse_at (d, attack, {}));
    // The text belongs to the handle hovered first, so it still reads as the sustain although the
    // mouse is now over the attack.
    EXPECT_EQ (d.get_popup()->get_text(), first);

    // Over no handle the bubble goes at once.
    d.mouseMove (mouse_at (d, {300, 50}, {}));
    EXPECT_EQ (d.get_popup(), nullptr);

    // While dragging, the bubble shows the new value; after leaving it goes 500 ms later.
    d.mouseMove (mouse_at (d, sustain, {}));
    d.mouseDown (mouse_at (d, sustain, left_button));
    d.mouseDrag (mouse_at (d, {sustain.x, 70}, left_button));
    d.mouseDrag (mouse_at (d, {sustain.x, 60}, left_button));
    ASSERT_NE (d.get_popup(), nullptr);
    // Building the expected text from the parameter ties the bubble to the value the drag has
    // stored, not to a number worked out from pixels.
    EXPECT_EQ (d.get_popup()->get_text(), "Sustain: " + juce::String (param ("/sustain").get_value()));
    d.mouseUp (mouse_at (d, {sustain.x, 60}, {}));
    d.mouseExit (mouse_at (d, {sustain.x, 60}, {}));
    // Leaving only starts the wait, so the bubble is still there. It needs the message loop to run
    // out, and the pump's limit of about one second leaves room for the 500 ms.
    EXPECT_NE (d.get_popup(), nullptr);
    pump_until ([&] { return d.get_popup() == nullptr; });
    EXPECT_EQ (d.get_popup(), nullptr);
}

TEST_F (EnvelopeRoad, WithTheMapShownADestinationsHandleIsRedAndTurnsGreenOnceAMacroOrSlotDrivesIt)
{
    envelope.set_type (D::DAHDSR, prefix);
    auto& d = envelope.display;
    // The stage values go straight into the display, past the parameters, to give the stages
    // length and set their handles apart.
    d.delay = 20;
    d.attack = 30;
    d.hold = 20;
    d.decay = 40;
    d.sustain = 64;
    d.release = 50;

    // A stage that no macro or modulation slot can reach keeps a white handle.
    auto& delay = param ("/delay");
    // dest_id is the number macros select a parameter by and dest_id2 the one modulation slots
    // use; -1 means not reachable, so both have to be cleared.
    delay.midi.dest_id = delay.midi.dest_id2 = -1;
    auto& sustain = param ("/sustain");
    ASSERT_NE (sustain.midi.dest_id, -1) << "the sustain is a macro destination";

    // Paints the whole display into a fresh image on each call, so it shows the settings and
    // parameters of that moment. The position is asked after painting, and the pixel read lies one
    // inside the handle on both axes.
    const auto handle = [&] (int stage)
    {
        juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
        juce::Graphics g (image);
        d.paint (g);
        const auto at = d.handle_position (*d.find_stage (stage));
        return image.getPixelAt (at.x + 1, at.y + 1);
    };
    const juce::Colour white (0xffffffff), red (0xffff0000), green (0xff008000);

    EXPECT_EQ (handle (D::stage_sustain), white) << "without the map every handle is white";

    road.app.state.set_setting ("show_macro_mod_map", 1, false);
    EXPECT_EQ (handle (D::stage_sustain), red) << "a destination nothing drives yet";
    EXPECT_EQ (handle (D::stage_delay), white);

    // Macro 1's first destination pointed at the sustain, with a depth.
    auto* selector = road.set.find_param (road.set.get_macro_path (0, 0, "dest"));
    auto* depth = road.set.find_param (road.set.get_macro_path (0, 0, "depth"));
    ASSERT_NE (selector, nullptr);
    ASSERT_NE (depth, nullptr);
    // The selector's value is the destination number itself. The assert stops the test if the
    // number is refused, as the colours below would then say nothing about the depth.
    ASSERT_TRUE (selector->set_val (sustain.midi.dest_id));
    depth->set_val (depth->midi.max);
    EXPECT_EQ (handle (D::stage_sustain), green);
    EXPECT_EQ (handle (D::stage_delay), white);

    // A macro without depth drives nothing; the first modulation slot then does.
    depth->set_val (0);
    // The macro still points at the sustain, but with depth 0 the handle falls back to red, not
    // white: it remains a destination.
    EXPECT_EQ (handle (D::stage_sustain), red);
    ASSERT_NE (sustain.midi.dest_id2, -1) << "the sustain is a modulation destination";
    // Slots are found through the sustain's link_key and select it by dest_id2, not by the dest_id
    // the macro used.
    auto* slot = road.set.find_param (road.set.get_mod_path (sustain.midi.link_key, 0, "dest"));
    auto* amount = road.set.find_param (road.set.get_mod_path (sustain.midi.link_key, 0, "depth"));
    ASSERT_NE (slot, nullptr);
    ASSERT_NE (amount, nullptr);
    ASSERT_TRUE (slot->set_val (sustain.midi.dest_id2));
    amount->set_val (amount->midi.max);
    EXPECT_EQ (handle (D::stage_sustain), green);

    // While the envelope's own controls show, they carry the map: the handles stay white.
    road.app.state.set_setting ("show_env_controls", 1, false);
    // The map setting is still on and the slot still drives the sustain, so the white comes from
    // show_env_controls alone.
    EXPECT_EQ (handle (D::stage_sustain), white);
}
