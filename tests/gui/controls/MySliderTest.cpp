/*
 * Checks MySlider from its text conversion to its painted pixels: display modes, press and drag
 * behaviour, the attached choice box, the mapping overlay and the colours a parameter brings.
 * make_slider supplies a slider without a value box, fine_parameter the one parameter that turns
 * on fine text, and drag_up a whole press, drag and release. Several tests build two sliders or
 * two images and compare them, so they first make sure that the two sides really differ, or that
 * there is something to compare.
 */
#include "ControlTestSupport.h"
#include "gui/controls/MySlider.h"
#include "params/Parameter.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::MySlider;
using vx_test::left_button;
using vx_test::mouse_at;
using vx_test::Recording_Target;

/** A 14-bit NRPN parameter kept in 7-bit units: the one the fine text is for. */
std::unique_ptr<qdk_midi::Parameter> fine_parameter (bool coarse = true, int kind = 1)
{
    // The two arguments each switch off one condition for the fine text: coarse false, or another
    // kind, makes the same value show as a plain number. The maximum 16383 is the top of 14 bits.
    auto p = std::make_unique<qdk_midi::Parameter> ("/test/fine");
    p->midi.nrpn_msb = 1;
    p->midi.nrpn_lsb = 2;
    p->midi.fourteen_bit = true;
    p->midi.coarse = coarse;
    p->midi.max = 16383;
    p->kind = kind;
    return p;
}

std::unique_ptr<MySlider> make_slider (double lo, double hi,
                                       juce::Slider::SliderStyle style = juce::Slider::RotaryVerticalDrag)
{
    // The name given here is what the name label shows later, and the 60 by 60 size puts the press
    // point (30, 30) at the centre. Tests that need a value box or another size set it afterwards.
    auto s = std::make_unique<MySlider> ("Cutoff");
    s->setSliderStyle (style);
    s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    s->setRange (lo, hi, 1.0);
    s->setSize (60, 60);
    return s;
}

// The left button flag has to be in the set, since Shift by itself would not describe a mouse
// press.
const juce::ModifierKeys shift_left (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

/** Press, one drag step upwards (the rotary drag raises the value) and release. */
void drag_up (MySlider& s, juce::ModifierKeys mods = left_button)
{
    s.mouseDown (mouse_at (s, {30, 30}, mods));
    // The drag event carries the press position (30, 30) as its start, so the slider sees a
    // movement of 30 pixels upwards.
    s.mouseDrag (mouse_at (s, {30, 0}, mods, {30, 30}));
    s.mouseUp (mouse_at (s, {30, 0}, {}, {30, 30}));
}
} // namespace

TEST (MySliderText, DisplayModesNamesAndUnits)
{
    // Selects the parameter that a case binds; none leaves the pointer null.
    enum Param
    {
        none,
        fine,
        fourteen_only,
        kind_4,
        ranged
    };
    struct Case
    {
        int mode;
        Param param;
        int value;
        const char* text;
        // Asks for the fine text without a parameter: 8202 then reads "64.07" instead of "8202".
        bool force = false;
    };
    // Fine text is the value over 128 with two decimals cut off, not rounded: 8202 / 128 = 64.078
    // gives "64.07". Mode 1 divides the same way without a parameter, 200 / 128 = 1.5625 giving
    // "1.56". Mode 2 shows tenths, and -5 must keep its sign although its whole part is zero.
    const Case cases[] = {
        {0, fine, 16383, "127.99"},
        {0, fine, 8192, "64.00"},
        {0, fine, 8202, "64.07"},
        {0, fourteen_only, 8202, "8202"},
        {0, kind_4, 8202, "8202"},
        {0, none, 8202, "8202"},
        {0, none, 8202, "64.07", true},
        {1, none, 200, "1.56"},
        {2, none, -5, "-0.5"},
        {2, none, 125, "12.5"},
        {2, none, -15, "-1.5"},
        {2, ranged, 127, "10.0"},
        {2, ranged, 64, "5.0"},
        {3, none, 27, "27 : 100"},
        {4, none, 27, "100 : 27"},
        {5, none, 27, "100"},
        {7, none, 27, "27"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.value));
        // Modes 3 to 5 show the value's complement, so the top has to be 127 there: 127 - 27 =
        // 100. The lower end of -100 leaves room for the negative cases in mode 2.
        auto slider = make_slider (-100, c.mode >= 3 ? 127 : 16383);
        std::unique_ptr<qdk_midi::Parameter> p;
        if (c.param == fine)
            p = fine_parameter();
        else if (c.param == fourteen_only)
            p = fine_parameter (false);
        else if (c.param == kind_4)
            p = fine_parameter (true, qdk_midi::Control_Kind::slider_refreshed_apart);
        else if (c.param == ranged)
        {
            p = std::make_unique<qdk_midi::Parameter> ("/test/ranged");
            // Values 0 to 127 are spread over this display range before the tenths are taken: 127
            // becomes 100 and shows "10.0", 64 becomes 50.4 and shows "5.0". The slider's own top
            // of 16383 plays no part in it.
            slider->display_min = 0;
            slider->display_max = 100;
        }
        slider->set_parameter (p.get());
        slider->display_mode = c.mode;
        slider->force_fine_display = c.force;
        EXPECT_EQ (slider->getTextFromValue (c.value), c.text);
    }

    auto named = make_slider (0, 3);
    // The value is the index into the names. The range allows 3 but the list ends at 2, so 3 falls
    // back to "N/A".
    named->value_names = {"Off", "Low", "High"};
    EXPECT_EQ (named->getTextFromValue (1), "Low");
    EXPECT_EQ (named->getTextFromValue (3), "N/A");

    auto unit = make_slider (0, 127);
    qdk_midi::Parameter time ("/test/time");
    time.set_unit_text (" ms");
    unit->set_parameter (&time);
    EXPECT_EQ (unit->getTextFromValue (40), "40 ms");
    // Names replace the number but not the unit, which is added even to the fallback text.
    unit->value_names = {"a"};
    EXPECT_EQ (unit->getTextFromValue (5), "N/A ms");
}

TEST (MySliderText, TypedTextIsScaledBackByTheDisplayMode)
{
    auto slider = make_slider (-1000, 16383);
    auto p = fine_parameter();
    slider->set_parameter (p.get());
    // The inverse of the fine text: typed units are multiplied by 128, so 64.5 becomes 8256. Mode
    // 2 multiplies by 10 and mode 1 by 128, while mode 3 takes the number as it stands.
    EXPECT_EQ (slider->getValueFromText ("64.5"), 64.5 * 128);
    slider->display_mode = 2;
    EXPECT_EQ (slider->getValueFromText ("12.5"), 125.0);
    slider->display_mode = 1;
    EXPECT_EQ (slider->getValueFromText ("1"), 128.0);
    slider->display_mode = 3;
    EXPECT_EQ (slider->getValueFromText ("27"), 27.0);

    // Mode 0 again, now without a parameter: the factor of 128 came from the parameter and not
    // from the mode, so 27 stays 27.
    slider->display_mode = 0;
    slider->set_parameter (nullptr);
    EXPECT_EQ (slider->getValueFromText ("27"), 27.0);
}

class MySliderPress : public vx_test::LayoutTest
{
};

TEST_F (MySliderPress, RightClickIsANormalPressUnlessTheMappingMenuIsOn)
{
    for (bool on : {false, true})
    {
        SCOPED_TRACE (on);
        vx_test::Rhm_App app (on);
        vx_test::Provider_Panel panel;
        panel.app = &app;
        auto slider = make_slider (0, 127);
        panel.addAndMakeVisible (*slider);
        int menus = 0;
        // Counts the requests for the menu, so the test can tell a menu press from a slider press.
        slider->menu_override = [&] { ++menus; };

        slider->mouseDown (mouse_at (*slider, {30, 30}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        EXPECT_EQ (menus, on ? 1 : 0);
        EXPECT_EQ (slider->mouse_is_down, !on);
        // The release is sent in both rounds. After a menu press the slider gets it without having
        // recorded a press, and must still end up not held down.
        slider->mouseUp (mouse_at (*slider, {30, 30}, {}));
        EXPECT_FALSE (slider->mouse_is_down);
    }
}

TEST_F (MySliderPress, PressAndReleaseFrameTheHostGesture)
{
    auto slider = make_slider (0, 127);
    qdk_midi::Parameter p ("/test/p");
    slider->set_parameter (&p);

    slider->mouseDown (mouse_at (*slider, {30, 30}, left_button));
    // One flag is up while the button is held, the other goes up at the release. The mouse does
    // not move in between, so the gesture does not depend on a change of value.
    EXPECT_TRUE (p.host_gesture.load());
    EXPECT_FALSE (p.host_gesture_once.load());
    slider->mouseUp (mouse_at (*slider, {30, 30}, {}));
    EXPECT_FALSE (p.host_gesture.load());
    EXPECT_TRUE (p.host_gesture_once.load());
}

TEST_F (MySliderPress, SelectionModesChooseTheSliderInsteadOfMovingIt)
{
    Recording_Target target;
    auto slider = make_slider (0, 127);
    qdk_midi::Parameter p ("/test/p");
    slider->set_parameter (&p);

    slider->set_mapping_target (&target, 1, false);
    drag_up (*slider);
    EXPECT_EQ (slider->getValue(), 0.0);
    EXPECT_TRUE (slider->mapping_selected);
    EXPECT_EQ (target.calls, juce::StringArray ("1 1 0"));

    // The mode stays on while the parameter becomes ineligible: the press is neither reported nor
    // turned into a drag, so the value stays at 0.
    p.mappable = false;
    drag_up (*slider);
    EXPECT_EQ (target.calls.size(), 1) << "a parameter that cannot be chosen ignores the press";
    EXPECT_EQ (slider->getValue(), 0.0);

    slider->set_mapping_target (&target, 0, false);
    drag_up (*slider);
    EXPECT_EQ (target.calls[1], "-1 0 0");

    // Without a parameter, mode 6 picks the slider once and lets it move.
    auto free_slider = make_slider (0, 127);
    // Two full drags give a single report here, the third in the list after one from mode 1 and
    // one from mode 0.
    free_slider->set_mapping_target (&target, 6, false);
    drag_up (*free_slider);
    drag_up (*free_slider);
    EXPECT_EQ (target.calls.size(), 3);
    EXPECT_EQ (target.calls[2], "6 0 0");
    EXPECT_GT (free_slider->getValue(), 0.0);
}

TEST_F (MySliderPress, SpringBackReturnsToTheRestValueAndShiftMakesTheStartTheRest)
{
    auto slider = make_slider (0, 127);
    slider->setValue (10, juce::dontSendNotification);
    // A rest value of -1 stands for the current value, so the slider takes over 10.
    slider->set_rest_value (-1);
    EXPECT_EQ (slider->rest_value, 10);
    slider->set_rest_value (64);
    slider->set_spring_back (true);

    // The drag starts at 10 and ends higher, which value_at_release keeps; the slider itself then
    // goes to 64, not back to 10.
    drag_up (*slider);
    EXPECT_EQ (slider->getValue(), 64.0);
    EXPECT_GT (slider->value_at_release, 10);

    slider->setValue (20, juce::dontSendNotification);
    // With Shift the value at the press, 20, replaces the rest value of 64 before the drag, so the
    // release returns to 20.
    drag_up (*slider, shift_left);
    EXPECT_EQ (slider->rest_value, 20);
    EXPECT_EQ (slider->getValue(), 20.0);
    EXPECT_NE (slider->value_at_release, 20);

    // On the tablet a Shift press keeps the rest value.
    qdk_app::layout_tablet = true;
    slider->setValue (30, juce::dontSendNotification);
    drag_up (*slider, shift_left);
    EXPECT_EQ (slider->rest_value, 20);
}

TEST (MySliderChoice, TheChoiceComboFollowsTheValueAndSetsIt)
{
    juce::Component holder;
    holder.setSize (300, 300);
    // The range 0 to 2 matches the three items, as the value is used as the item index.
    auto slider = make_slider (0, 2, juce::Slider::LinearHorizontal);
    slider->setSize (100, 80);
    holder.addAndMakeVisible (*slider);
    slider->show_name_label (true, -1, "cutoff");
    slider->set_choice_combo (true, &holder, {"Off", "Low", "High"}, {}, -1, -1, -1);
    ASSERT_TRUE (slider->choice_combo_shown());
    auto& combo = *slider->choice_combo;
    EXPECT_FALSE (combo.standard_look);
    EXPECT_EQ (combo.getNumItems(), 3);

    EXPECT_EQ (slider->name_label->getText(), "Cutoff");
    // In a slider 100 wide, 3 pixels stay free on both sides, which leaves 94. The name takes the
    // top 17 pixels and the box starts right below it.
    EXPECT_EQ (slider->name_label->getBounds(), juce::Rectangle<int> (3, 0, 94, 17));
    EXPECT_EQ (combo.getBounds(), juce::Rectangle<int> (3, 17, 94, 20));

    slider->setValue (2, juce::sendNotificationSync);
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    // Asking for a text is enough to move the box: it goes to item 1 although the slider was last
    // set to 2. Code that calls this just to read a text has that side effect.
    slider->getTextFromValue (1);
    EXPECT_EQ (combo.getSelectedItemIndex(), 1);

    // A value shown from the parameter (a fetch) notifies nobody, yet the combo follows it.
    slider->show_value (2);
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    slider->set_value (0, false);
    EXPECT_EQ (combo.getSelectedItemIndex(), 0);

    combo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([&] { return slider->getValue() == 0.0; }));

    Recording_Target target;
    slider->set_mapping_target (&target, 1, false);
    EXPECT_FALSE (combo.isEnabled());
    slider->set_mapping_target (nullptr, 0, false);
    EXPECT_TRUE (combo.isEnabled());

    // The reference taken above is read again after this call, so switching the box off must hide
    // it and keep the object alive.
    slider->set_choice_combo (false, nullptr, {}, {}, -1, -1, -1);
    EXPECT_FALSE (slider->choice_combo_shown());
    EXPECT_FALSE (combo.isVisible());
}

TEST (MySliderPaint, MappingOverlayFillsAndOutlinesTheSlider)
{
    Recording_Target target;
    auto slider = make_slider (0, 127, juce::Slider::LinearBar);
    // Keeps the slider's normal drawing out of the image, so the centre pixel shows the overlay or
    // nothing.
    slider->draw_with_look_and_feel = false;
    slider->setSize (40, 40);

    auto paint = [&]
    {
        // Each call starts from a new cleared image. Otherwise translucent overlays would pile up
        // from one paint to the next and the alpha checks would mean nothing.
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        slider->paint (g);
        return image;
    };

    EXPECT_EQ (paint().getPixelAt (20, 20).getAlpha(), 0) << "nothing but the bar outline";
    slider->set_mapping_target (&target, 1, true);
    const auto chosen = paint();
    slider->set_mapping_target (&target, 1, false);
    const auto unchosen = paint();
    EXPECT_NE (chosen.getPixelAt (20, 20), unchosen.getPixelAt (20, 20));
    // The point (3, 20) lies on the outline near the left edge, (20, 20) in the plain fill.
    EXPECT_NE (chosen.getPixelAt (3, 20), chosen.getPixelAt (20, 20)) << "the outline doubles the overlay";
    slider->set_mapping_target (&target, 6, false);
    EXPECT_EQ (paint().getPixelAt (20, 20).getAlpha(), 0) << "mode 6 draws no overlay";
}

namespace
{
/** What a choice box answers about its items and its selection, and what it shows, in one line. */
juce::String choice_answers (qdk_gui::MultiCombo& box)
{
    juce::StringArray parts{juce::String (box.getNumItems()), juce::String (box.getSelectedId()),
                            juce::String (box.getSelectedItemIndex()), box.getText()};
    // Runs from one before the first item to one past the last, so answers for invalid indexes are
    // compared too: four items give six entries.
    for (int i = -1; i <= box.getNumItems(); ++i)
        parts.add (box.getItemText (i) + "#" + juce::String (box.getItemId (i)));
    return parts.joinIntoString ("|");
}
} // namespace

// A choice box whose grid fills it takes its list in when first used; until then, and after, it
// answers, shows and sets the slider's value as the box filled at once (a grid that leaves the box
// alone) does, whatever reaches it first.
TEST (MySliderChoice, AChoiceBoxFilledWhenUsedAnswersAsOneFilledAtOnce)
{
    const juce::StringArray items{"Off", "Low", "Mid", "High"};
    struct Step
    {
        const char* what;
        std::function<void (MySlider&)> act;
        // Whether the box that fills late should still be without its list after the action.
        bool still_waiting;
    };
    // The first value can be shown without the list, so the first three steps leave the fill
    // pending. Another value, one past the end, a choice, a key or opening the box brings the list
    // in.
    const std::vector<Step> steps{
        {"nothing", [] (MySlider&) {}, true},
        {"the first value shown", [] (MySlider& s) { s.show_value (0); }, true},
        {"the first value's text", [] (MySlider& s) { s.getTextFromValue (0); }, true},
        {"another value set", [] (MySlider& s) { s.setValue (2, juce::sendNotificationSync); }, false},
        {"another value shown", [] (MySlider& s) { s.show_value (3); }, false},
        {"another value's text", [] (MySlider& s) { s.getTextFromValue (1); }, false},
        {"a value past the list", [] (MySlider& s) { s.getTextFromValue (7); }, false},
        {"an item chosen in the box",
         [] (MySlider& s) { s.choice_combo->setSelectedItemIndex (3, juce::sendNotificationSync); }, false},
        {"a key on the box", [] (MySlider& s) { s.choice_combo->keyPressed (juce::KeyPress (juce::KeyPress::downKey)); },
         false},
        {"the box opened", [] (MySlider& s) { s.choice_combo->showPopup(); }, false},
    };

    for (const auto& step : steps)
    {
        juce::Component holder;
        holder.setSize (300, 300);
        auto lazy = make_slider (0, 3, juce::Slider::LinearHorizontal);
        auto eager = make_slider (0, 3, juce::Slider::LinearHorizontal);
        qdk_gui::SelectionComponent::Options at_once;
        // With this off the grid leaves the box alone, and the box is filled during
        // set_choice_combo. The other slider takes the default options and waits.
        at_once.fill_combo = false;
        for (auto* s : {lazy.get(), eager.get()})
        {
            s->setSize (100, 80);
            holder.addAndMakeVisible (*s);
        }
        lazy->set_choice_combo (true, &holder, items, {}, -1, -1, -1);
        eager->set_choice_combo (true, &holder, items, at_once, -1, -1, -1);
        // Without this difference at the start, comparing the two boxes would prove nothing.
        ASSERT_TRUE (lazy->choice_combo->is_fill_pending());
        ASSERT_FALSE (eager->choice_combo->is_fill_pending());

        step.act (*lazy);
        step.act (*eager);
        // The last step opens a grid, which must not stay open while the answers are compared.
        qdk_gui::MultiCombo::close_open_grid();
        // The condition is never true, so this runs for the full time and lets queued changes
        // arrive before the comparison.
        vx_test::runMessageLoopUntil ([] { return false; }, 50);

        EXPECT_EQ (lazy->choice_combo->is_fill_pending(), step.still_waiting) << step.what;
        EXPECT_EQ (choice_answers (*lazy->choice_combo), choice_answers (*eager->choice_combo)) << step.what;
        EXPECT_EQ (lazy->getValue(), eager->getValue()) << step.what;
    }
}

// Binding a parameter colours the thumb and the fill; the slider ends as one given the same colours
// one by one, value box included, and a colour set later still reaches the value box.
TEST (MySliderColours, BindingColoursTheSliderAsColoursSetOneByOne)
{
    qdk_midi::Parameter p ("/test/plain");
    p.midi.max = 127;
    auto bound = make_slider (0, 127);
    auto reference = make_slider (0, 127);
    // Gives both sliders a value box, which make_slider leaves out, before a colour is set, so
    // that the box has to follow the change.
    for (auto* s : {bound.get(), reference.get()})
        s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);

    bound->set_parameter (&p);
    EXPECT_EQ (bound->findColour (juce::Slider::thumbColourId), juce::Colours::white);
    EXPECT_EQ (bound->findColour (juce::Slider::rotarySliderFillColourId), juce::Colours::white);
    reference->setColour (juce::Slider::thumbColourId, juce::Colours::white);
    reference->setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::white);

    // Puts text, bounds, text colour and visibility of the value box into one comparable line. The
    // name label is a juce::Label too and has to be passed over.
    const auto value_box = [] (MySlider& s)
    {
        for (auto* child : s.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child); box != nullptr && box != s.name_label.get())
                return box->getText() + "|" + box->getBounds().toString() + "|" +
                       box->findColour (juce::Label::textColourId).toString() + "|" + juce::String ((int) box->isVisible());
        return juce::String ("none");
    };
    // Two sliders without a value box would both answer "none" and compare equal.
    EXPECT_NE (value_box (*bound), "none");
    EXPECT_EQ (value_box (*bound), value_box (*reference));

    for (auto* s : {bound.get(), reference.get()})
        s->setColour (juce::Slider::textBoxTextColourId, juce::Colours::orange);
    EXPECT_EQ (value_box (*bound), value_box (*reference));
    // Equality would also hold if neither box had taken the colour, so orange itself is looked
    // for.
    EXPECT_NE (value_box (*bound).indexOf (juce::Colours::orange.toString()), -1);
}
