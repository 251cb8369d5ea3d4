// Controls as a panel holds them: the application object comes from the parent that provides it,
// and presses travel the framework's own routing to the component under the pointer.

#include "ControlTestSupport.h"

#include "gui/controls/LabeledControl.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/NoteSlider.h"
#include "gui/controls/Radio.h"

#include <gtest/gtest.h>

namespace
{
using namespace qdk_gui;
using vx_test::Pointer;
using vx_test::right_button;

/** One of each control that offers the mapping menu, counting its menus, in a panel that
    provides an application whose "has_control_rhm" flag is on or off.
*/
struct Menu_Panel
{
    explicit Menu_Panel (bool menu_on)
        : app (menu_on)
    {
        panel.app = &app;
        panel.setSize (400, 200);

        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // A text box would be a child component lying over part of the slider; without it a press
        // at the centre reaches the slider itself.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0, 127, 1);
        combo.addItemList ({"Saw", "Square"}, 1);
        for (auto* text : {"Off", "On"})
        {
            auto* b = new MyTextButton (text);
            b->setButtonText (text);
            radio.add_button (b);
        }
        radio.set_choices (0, {{1.0f, 1.0f}}, {});

        // The bounds don't overlap, so the centre of each control belongs to that control alone.
        const std::pair<juce::Component*, juce::Rectangle<int>> placed[] = {
            {&slider, {10, 10, 60, 60}},
            {&combo, {80, 10, 100, 24}},
            {&radio, {190, 10, 200, 40}},
            {&button, {10, 100, 80, 30}},
        };
        for (auto [c, bounds] : placed)
        {
            panel.addAndMakeVisible (c);
            c->setBounds (bounds);
        }

        // The two member buttons get a counter as well, so the test can tell a menu opened by the
        // group from one opened by the member that was pressed.
        for (auto* control : std::initializer_list<UIControl*>{&slider, &combo, &radio, &button, radio.get_button (0),
                                                               radio.get_button (1)})
            control->menu_override = [this, control] { ++menus[control]; };
    }

    // The result is in the parent's coordinates, so it suits direct children of the panel only. A
    // radio button needs its group's position added.
    static juce::Point<int> centre_of (juce::Component& c) { return c.getBoundsInParent().getCentre(); }

    // Declared first and so destroyed last: the panel keeps a plain pointer to it.
    vx_test::Rhm_App app;
    vx_test::Provider_Panel panel;
    MySlider slider{"Cutoff"};
    MultiCombo combo{"Wave"};
    Radio radio{"Mode"};
    MyTextButton button{"Hold"};
    // Reading a control that never asked for a menu creates its entry with 0, so the checks need
    // no lookup first.
    std::map<UIControl*, int> menus;
};

TEST (ControlsInAPanel, ARightClickOpensTheMappingMenuOfTheControlUnderThePointer)
{
    for (const bool on : {false, true})
    {
        SCOPED_TRACE (on);
        Menu_Panel m (on);
        // Declared after the panel's owner, so it is destroyed first and takes the panel off the
        // desktop while that still exists.
        Pointer pointer (m.panel);

        for (auto* c : std::initializer_list<juce::Component*>{&m.slider, &m.combo, &m.button})
            pointer.click (Menu_Panel::centre_of (*c), right_button);

        // The press lands on a member button, which hands it to its group.
        const auto member = m.radio.get_button (1)->getBoundsInParent().getCentre() + m.radio.getPosition();
        // Makes sure the press really lands on the member button; landing on the group itself
        // would prove nothing about the handing over.
        ASSERT_EQ (pointer.under (member), m.radio.get_button (1));
        pointer.click (member, right_button);

        const int expected = on ? 1 : 0;
        EXPECT_EQ (m.menus[&m.slider], expected);
        EXPECT_EQ (m.menus[&m.combo], expected);
        EXPECT_EQ (m.menus[&m.button], expected);
        EXPECT_EQ (m.menus[&m.radio], expected);
        // Stays 0 in both passes: with the flag on, the group's menu opens in place of the
        // member's.
        EXPECT_EQ (m.menus[m.radio.get_button (1)], 0);

        // A left click is still a choice.
        pointer.click (member, vx_test::left_button);
        EXPECT_EQ (m.radio.get_selected_index(), 1);
    }
}

TEST (ControlsInAPanel, EachControlAnswersItsRange)
{
    MySlider slider ("s");
    slider.setRange (-5, 20, 1);
    NoteSlider notes ("n", false, 0);
    notes.setRange (12, 108, 1);
    MultiCombo combo ("c");
    combo.addItemList ({"A", "B", "C"}, 1);
    MyTextButton button ("b");

    // The pointers are to the shared base class, so the range is asked for as generic code would.
    // A combo box answers with item indexes, 0 to 2 for three items, whatever their ids; a plain
    // button has no range and answers -1 twice.
    const std::tuple<const char*, UIControl*, int, int> cases[] = {
        {"slider", &slider, -5, 20},
        {"note slider", &notes, 12, 108},
        {"combo box", &combo, 0, 2},
        {"button", &button, -1, -1},
    };
    for (auto [what, control, lo, hi] : cases)
    {
        EXPECT_EQ (control->get_int_a(), lo) << what;
        EXPECT_EQ (control->get_int_b(), hi) << what;
    }
}

TEST (ControlsInAPanel, AComboBoxChosenInASelectionModeRecolours)
{
    vx_test::Recording_Target target;
    MultiCombo combo ("c");
    combo.set_mapping_target (&target, 1, false);
    EXPECT_EQ (combo.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xb0404040u);

    // Only the selected state is passed; the target and mode from the earlier call stay in force,
    // and the colours must change at once, without a new call to set_mapping_target().
    combo.set_mapping_selected (true);
    EXPECT_EQ (combo.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xa08080ffu);
    EXPECT_EQ (combo.findColour (juce::ComboBox::textColourId).getARGB(), 0xffffffffu);
}

TEST (ControlsInAPanel, ALabelledComboBoxOpensItsGridBelowItselfInThePanel)
{
    struct Case
    {
        const char* what;
        int kind;
        juce::Point<int> grid;
    };
    // The labelled control sits at (100, 50), 160 x 54; the caption is 20 high above, or 60 wide on
    // the left; the box is then 34 or 54 high.
    const Case cases[] = {
        {"caption above", 0, {100, 50 + 20 + 34}},
        {"caption left", 2, {100 + 60, 50 + 54}},
    };
    for (const auto& c : cases)
    {
        juce::Component holder;
        // Large enough for the grid to fit to the right and below in both cases, so no flip at an
        // edge disturbs the expected corner.
        holder.setSize (600, 400);
        LabelMultiCombo labelled ("Wave");
        holder.addAndMakeVisible (labelled);
        labelled.setBounds (100, 50, 160, 54);
        labelled.set_label_layout (true, c.kind, 60, c.kind == 0 ? 20 : 60, 13, -1, {});
        SelectionComponent::Options options;
        options.auto_width = false;
        labelled.get_combo().setup (&holder, 2, 2, {"A", "B", "C", "D"}, options);

        // Asks for the position without opening the grid. The combo is a grandchild of the holder,
        // so its own position inside the labelled control must be converted, not used as it is.
        EXPECT_EQ (labelled.get_combo().grid_position(), c.grid) << c.what;
    }
}
} // namespace
