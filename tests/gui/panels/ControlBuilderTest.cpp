/*
 * Checks how a controls panel turns a list of parameters into widgets: which control a kind makes,
 * how its caption is chosen, and how a second panel mirrors controls that are already bound. The
 * fixture's tests add parameters to the set in road, pass their addresses to a build call, and
 * then inspect panel.controls and the pointer a parameter keeps in its control field. Mirror tests
 * need an order: the bound panel is built first, then another panel with the second argument of
 * build_controls true. The last test needs no panel and only turns layout hints into grid options.
 */
#include "PanelRoad.h"

#include "gui/controls/ControlTestSupport.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/Radio.h"
#include "gui/panels/ControlBuilder.h"

#include <gtest/gtest.h>

namespace
{
namespace Kind = qdk_midi::Control_Kind;
using qdk_gui::UIComponent_Controls;
using vx_test::Panel_Road;

using vx_test::texts;

// GoogleTest makes a new fixture object for each test, so a path such as /test/knob can be added
// again by another test without clashing.
struct ControlBuilder : ::testing::Test
{
    /** A parameter of the kind, added to the edition's set under path (no MIDI numbers). */
    qdk_midi::Parameter& add (const juce::String& path, int kind, const juce::StringArray& names = {})
    {
        qdk_midi::Parameter p (path);
        if (!names.isEmpty())
            p.set_value_names (names);
        p.set_control_kind (kind);
        EXPECT_TRUE (p.add_to (road.set)) << path;
        // p is a local that ends with this call. Callers change the parameter and compare its
        // address later, so they need the object that lives in the set, found again by its path.
        auto* added = road.set.find_param (path);
        EXPECT_NE (added, nullptr) << path;
        return *added;
    }

    // Declared before panel, which takes the address of road.app. Members are destroyed in reverse
    // order, so the panel goes while the app still exists.
    Panel_Road road;
    UIComponent_Controls panel{&road.app, "Section"};
};
} // namespace

TEST_F (ControlBuilder, EachKindMakesItsControlAndANullEntryKeepsItsPlace)
{
    auto& knob = add ("/test/knob", Kind::label_slider);
    auto& list = add ("/test/list", Kind::list, {"One", "Two", "Three"});
    auto& button = add ("/test/button", Kind::button, {"Off", "On"});
    auto& radio = add ("/test/radio", Kind::radio, {"A", "B", "C"});
    auto& text = add ("/test/text", Kind::label);
    auto& fader = add ("/test/fader", Kind::label_slider_b);
    auto& none = add ("/test/none", 11);

    // Eight entries go in. Six make a control, the null entry fills a place but is not counted,
    // and kind 11 adds nothing. That gives 6 + 1 = 7 places, so the fader, last in the list, ends
    // up at index 6.
    const int made =
        panel.build_controls ({&knob, nullptr, &list, &button, &radio, &text, &none, &fader}, false, false);

    EXPECT_EQ (made, 6);
    ASSERT_EQ (panel.controls.size(), 7) << "the null entry keeps a place; kind 11 takes none";
    EXPECT_EQ (panel.controls[1], nullptr);
    auto* built_knob = dynamic_cast<qdk_gui::LabelSlider*> (panel.controls[0]);
    // The assert ends the test on a failed cast, because the next line dereferences the pointer.
    ASSERT_NE (built_knob, nullptr);
    EXPECT_EQ (built_knob->get_slider_ref().getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    // Both slider kinds make a LabelSlider; what tells them apart is the style of the inner
    // slider, rotary for the knob and vertical for the fader.
    EXPECT_EQ (dynamic_cast<qdk_gui::LabelSlider*> (panel.controls[6])->get_slider_ref().getSliderStyle(),
               juce::Slider::LinearVertical);
    auto* built_list = dynamic_cast<qdk_gui::LabelMultiCombo*> (panel.controls[2]);
    ASSERT_NE (built_list, nullptr);
    EXPECT_EQ (built_list->get_combo().getNumItems(), 3);
    EXPECT_EQ (built_list->get_combo().getSelectedItemIndex(), 0);
    EXPECT_NE (dynamic_cast<qdk_gui::MyTextButton*> (panel.controls[3]), nullptr);
    auto* built_radio = dynamic_cast<qdk_gui::Radio*> (panel.controls[4]);
    ASSERT_NE (built_radio, nullptr);
    EXPECT_EQ (built_radio->get_num_buttons(), 3);
    EXPECT_NE (dynamic_cast<qdk_gui::MyLabel*> (panel.controls[5]), nullptr);

    // Every control is bound: the labelled ones by their inner control.
    EXPECT_EQ (panel.find_control_index (&built_knob->get_slider_ref()), knob.index);
    EXPECT_EQ (panel.find_control_index (&built_list->get_combo()), list.index);
    EXPECT_EQ (panel.find_control_index (built_radio), radio.index);
    // The parameter points at the outer labelled control, although the index lookup above takes
    // the inner slider.
    EXPECT_EQ (knob.control, built_knob);

    // A second build replaces the controls and can bind the same parameters again.
    EXPECT_EQ (panel.build_controls ({&knob}, false, false), 1);
    // 1 and not 7 + 1 = 8: the earlier controls have left the array, so the built_ pointers from
    // the first build are no longer used from here on.
    EXPECT_EQ (panel.controls.size(), 1);
    EXPECT_EQ (knob.control, panel.controls[0]);
}

// A plain build captions a control with names.title, while mirror and prefixed builds use
// names.display_name. Brackets mark a title only if the set asks for them, the parameter has no
// MIDI number and it has not opted out.
TEST_F (ControlBuilder, NamesFollowThePrefixMirrorAndBracketRules)
{
    auto& plain = add ("/test/plain", Kind::label_slider);
    // The controller number is what keeps this title free of brackets; the other two parameters
    // have none.
    plain.midi.cc = 30;
    auto& bare = add ("/test/bare", Kind::label_slider);
    auto& unbracketed = add ("/test/unbracketed", Kind::label_slider);
    // Opts out by its own flag, so it stays without brackets even though it has no MIDI number.
    unbracketed.bracket_without_midi = false;

    // Reads the captions of the latest build in order. It dereferences each entry, so the builds
    // in this test must not contain a null.
    const auto names = [this]
    {
        juce::StringArray n;
        for (auto* c : panel.controls)
            n.add (c->getName());
        return n;
    };

    panel.build_controls ({&plain, &bare, &unbracketed}, false, false);
    EXPECT_EQ (names(), texts ({plain.names.title, bare.names.title, unbracketed.names.title}));

    road.set.bracket_names = true;
    panel.build_controls ({&plain, &bare, &unbracketed}, false, false);
    EXPECT_EQ (names(), texts ({plain.names.title, "[" + bare.names.title + "]", unbracketed.names.title}));

    // Brackets are off again, so the mirror build below differs from the first build only in its
    // second argument.
    road.set.bracket_names = false;
    panel.build_controls ({&plain, &bare}, true, false);
    EXPECT_EQ (names(), texts ({plain.names.display_name, bare.names.display_name}));

    // A prefixed build takes the device name and makes every caption 2 x font + 2 high.
    plain.panel_flag_f = true;
    panel.control_font_height = 12;
    panel.build_controls ({&plain}, true, true);
    EXPECT_EQ (names(), juce::StringArray (road.app.get_app_state()->device_name + "-" + plain.names.display_name));
    // With a font height of 12 the caption is 2 x 12 + 2 = 26 high.
    EXPECT_EQ (dynamic_cast<qdk_gui::LabeledControl*> (panel.controls[0])->get_label_size(), 2 * 12 + 2);
}

// The luma figures below fit the weights 0.299, 0.587 and 0.114 for red, green and blue. For the
// orange, red is 1.0, green 0.69 and blue 0, so 0.299 + 0.587 x 0.69 = 0.70, which calls for black
// text.
TEST_F (ControlBuilder, RadioButtonTextsAreBlackOrWhiteByTheColoursLuma)
{
    struct Case
    {
        juce::uint32 colour, text;
    };
    const Case cases[] = {
        {0xff800000, 0xffffffff}, // dark red, luma 0.15
        {0xffffb000, 0xff000000}, // orange, luma 0.70
        {0xffffff80, 0xff000000}, // light yellow, luma 0.94
    };

    auto& radio = add ("/test/radio", Kind::radio, {"A", "B"});
    for (const auto& c : cases)
    {
        // The same parameter is built again for each colour, so the colour has to be set before
        // the build.
        radio.radio.colour = c.colour;
        panel.build_controls ({&radio}, false, false);
        auto* built = dynamic_cast<qdk_gui::Radio*> (panel.controls[0]);
        ASSERT_NE (built, nullptr);
        EXPECT_EQ (built->get_button (1)->findColour (juce::TextButton::textColourOnId).getARGB(), c.text)
            << juce::String::toHexString ((juce::int64) c.colour);
        // The static helper must give the same answer as the colour found on the built button.
        EXPECT_EQ (UIComponent_Controls::radio_text_colour (juce::Colour (c.colour)).getARGB(), c.text);
    }
}

TEST_F (ControlBuilder, AToggleShowsTheCaptionOfItsState)
{
    auto& toggle = add ("/test/toggle", Kind::button);
    // The captions come from buttons.texts here; the parameter was added without value names.
    toggle.buttons.texts = {"Off", "On"};
    panel.build_controls ({&toggle}, false, false);
    auto* button = dynamic_cast<qdk_gui::MyTextButton*> (panel.controls[0]);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getButtonText(), "Off");
    // triggerClick only posts the click, so the state changes once the message loop has run.
    // Without the next line the checks would still see "Off".
    button->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (button->getToggleState());
    EXPECT_EQ (button->getButtonText(), "On");
}

TEST_F (ControlBuilder, MirrorsFollowABoundKnobButNotABoundLabelledList)
{
    auto& knob = add ("/test/knob", Kind::label_slider);
    knob.set_max (100);
    auto& list = add ("/test/list", Kind::list, {"One", "Two", "Three"});
    panel.build_controls ({&knob, &list}, false, false);
    auto* bound_knob = dynamic_cast<qdk_gui::LabelSlider*> (panel.controls[0]);
    auto* bound_list = dynamic_cast<qdk_gui::LabelMultiCombo*> (panel.controls[1]);
    bound_knob->get_slider_ref().setValue (40, juce::dontSendNotification);
    bound_list->get_combo().setSelectedItemIndex (2, juce::dontSendNotification);

    // A local of the test body, so the mirrors are destroyed before the fixture's panel, whose
    // controls they follow.
    UIComponent_Controls layout{&road.app, "Layout"};
    EXPECT_EQ (layout.build_controls ({&knob, &list}, true, false), 2);
    auto& mirror_knob = dynamic_cast<qdk_gui::LabelSlider*> (layout.controls[0])->get_slider_ref();
    auto& mirror_list = dynamic_cast<qdk_gui::LabelMultiCombo*> (layout.controls[1])->get_combo();

    EXPECT_EQ (mirror_knob.getValue(), 40.0);
    EXPECT_EQ (mirror_knob.getMaximum(), 100.0) << "a mirror moves over the bound knob's range";
    // No notification is sent and no message loop runs before the next line reads the mirror, so a
    // copy passed on by a callback could not make it agree.
    bound_knob->get_slider_ref().setValue (70, juce::dontSendNotification);
    EXPECT_EQ (mirror_knob.getValue(), 70.0) << "both share one value";
    EXPECT_FALSE (dynamic_cast<qdk_gui::LabelSlider*> (layout.controls[0])->mappable);
    EXPECT_EQ (knob.control, bound_knob) << "a mirror takes no MIDI slot";
    // The build returned 2, yet nothing was entered in the layout's own map: mirrors count as made
    // but are not bound.
    EXPECT_TRUE (layout.control_map.empty());

    // The bound list stands at index 2, so 0 shows that this mirror did not take over its
    // selection.
    EXPECT_EQ (mirror_list.getSelectedItemIndex(), 0) << "the check is for the inner combo class";
}

// A note slider is a labelled slider too: its mirror shares the bound note slider's value and
// range, so a move on either side reaches the other unclamped.
TEST_F (ControlBuilder, ANoteSliderMirrorFollowsTheBoundNoteSlider)
{
    auto& note = add ("/test/note", Kind::note_slider);
    note.set_max (127);
    panel.build_controls ({&note}, false, false);
    auto* bound = dynamic_cast<qdk_gui::LabelNoteSlider*> (panel.controls[0]);
    ASSERT_NE (bound, nullptr);
    bound->get_note_slider().setValue (60, juce::dontSendNotification);

    UIComponent_Controls layout{&road.app, "Layout"};
    ASSERT_EQ (layout.build_controls ({&note}, true, false), 1);
    auto* mirror = dynamic_cast<qdk_gui::LabelNoteSlider*> (layout.controls[0]);
    ASSERT_NE (mirror, nullptr);

    // 60 was set before the mirror existed, so this checks the value taken at build time. The
    // later 72 and 48 check one direction each, with a new number every time so that an old value
    // cannot pass.
    EXPECT_EQ (mirror->get_note_slider().getValue(), 60.0);
    bound->get_note_slider().setValue (72, juce::dontSendNotification);
    EXPECT_EQ (mirror->get_note_slider().getValue(), 72.0);
    mirror->get_note_slider().setValue (48, juce::dontSendNotification);
    EXPECT_EQ (bound->get_note_slider().getValue(), 48.0) << "both share one value";
    EXPECT_EQ (note.control, bound) << "a mirror takes no MIDI slot";
}

// Value pop-ups show on a drag only when "show_val" is on and "show_vals" (the values shown on
// the controls themselves) is off, and never for a parameter that asks for none.
TEST_F (ControlBuilder, ValuePopUpsFollowShowValAndShowVals)
{
    auto& knob = add ("/test/knob", Kind::label_slider);
    auto& fader = add ("/test/fader", Kind::label_slider_b);
    auto& note = add ("/test/note", Kind::note_slider);
    auto& quiet = add ("/test/quiet", Kind::label_slider);
    // This flag makes quiet the parameter that asks for no pop-up. It is last in the build list,
    // hence the test for index 3 below.
    quiet.value_box_always = true;
    for (auto* p : {&knob, &fader, &note, &quiet})
        p->set_max (127);

    struct Case
    {
        bool show_val, show_vals, popups;
    };
    // All four combinations of the two flags; only the first expects pop-ups.
    for (const auto& c :
         {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}, Case{false, true, false}})
    {
        // The flags are set before the build, so each round tests newly made controls.
        road.engine.show_val = c.show_val;
        road.engine.show_vals = c.show_vals;
        ASSERT_EQ (panel.build_controls ({&knob, &fader, &note, &quiet}, false, false), 4);
        panel.setBounds (0, 0, 400, 200);

        for (int i = 0; i < panel.controls.size(); ++i)
        {
            // A Labelled_Slider_Base replaces this first result with its own inner slider. If
            // neither way finds a MySlider, the assert below ends the test before it is used.
            auto* slider = qdk_gui::LabelSlider_as_slider (panel.controls[i]);
            if (auto* labelled = dynamic_cast<qdk_gui::Labelled_Slider_Base*> (panel.controls[i]))
                slider = dynamic_cast<qdk_gui::MySlider*> (labelled->get_slider());
            ASSERT_NE (slider, nullptr);
            slider->setBounds (0, 0, 60, 60);

            // The middle of the 60 x 60 bounds set just above.
            const auto centre = juce::Point<float> (30.0f, 30.0f);
            slider->mouseDown (vx_test::mouse_at (*slider, centre, vx_test::left_button));
            // Read between press and release, while the drag is still going on.
            const bool shown = slider->getCurrentPopupDisplay() != nullptr;
            slider->mouseUp (vx_test::mouse_at (*slider, centre, {}));

            EXPECT_EQ (shown, c.popups && i != 3)
                << "control " << i << ", show_val " << c.show_val << ", show_vals " << c.show_vals;
        }
    }
    road.engine.show_val = road.engine.show_vals = false;
}

TEST_F (ControlBuilder, APathTakesItsGroupOrEveryParameterBelowIt)
{
    auto& a = add ("/zz/a", Kind::label_slider);
    auto& b = add ("/zz/b", Kind::label_slider);
    EXPECT_EQ (panel.build_controls_for_path (road.set, "/zz/"), 2);
    // The arrays are compared element by element, so the order counts as well as the contents.
    EXPECT_EQ (panel.parameters, juce::Array<qdk_midi::Parameter*> ({&a, &b}));
    // A path that matches nothing still replaces the earlier build: the result is 0 and the two
    // controls from before are gone.
    EXPECT_EQ (panel.build_controls_for_path (road.set, "/nothing/here"), 0);
    EXPECT_TRUE (panel.controls.isEmpty());
}

TEST (ChoiceGridOptions, AreTakenFromTheParametersLayoutHints)
{
    const auto wide = qdk_midi::UI_Layout().set_place (8, 8).set_opt_e().set_opt_g().set_size_a (65);
    const auto o = qdk_gui::SelectionComponent::Options::from_ui_layout (wide);
    EXPECT_EQ (o.columns_hint, 8);
    EXPECT_EQ (o.rows_hint, 8);
    // The width hint of 65 becomes the cell width and also turns the automatic width off.
    EXPECT_EQ (o.cell_width, 65);
    EXPECT_FALSE (o.auto_width) << "a fixed width";
    EXPECT_EQ (o.font_height, 15) << "-1 gives 15";
    EXPECT_TRUE (wide.window_wide());
    EXPECT_EQ (wide.choice_width(), 65);

    // The opposite case: a rows hint of -1 is passed on unchanged, and with no width hint the
    // automatic width stays on.
    const auto small = qdk_midi::UI_Layout().set_place (2, -1).set_number_b_10();
    const auto s = qdk_gui::SelectionComponent::Options::from_ui_layout (small);
    EXPECT_EQ (s.font_height, 10);
    EXPECT_EQ (s.rows_hint, -1);
    EXPECT_TRUE (s.auto_width);
    EXPECT_FALSE (small.window_wide());
}
