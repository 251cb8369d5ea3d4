/*
 * Drives a three-button radio group inside a panel that writes down what it is told. Button clicks
 * travel from the group to the panel as an index and a value, while the hidden slider, set_value
 * and a binding act on the group without sending a move. The mapping tests press the group itself,
 * and the layout tests read back button bounds. Clicks arrive through the message loop, so a test
 * has to call settle before it looks at the result.
 */
#include "ControlTestSupport.h"

#include "gui/controls/Radio.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::MyTextButton;
using qdk_gui::Radio;

/** A panel that records the moves its controls report as "index value". */
struct Recording_Panel : juce::Component, qdk_gui::Control_Owner
{
    bool control_moved (int index, int value, bool from_user) override
    {
        // A move not made by the user gets a suffix, so it would fail the comparisons with plain
        // "7 2" entries.
        moves.add (juce::String (index) + " " + juce::String (value) + (from_user ? "" : " program"));
        return true;
    }
    bool attach_to_parameter (juce::Component&, int index, int channel) override
    {
        // Noted before the answer is given, so a refused binding is recorded as well.
        attached.add (juce::String (index) + " on " + juce::String (channel));
        return index != refused_index;
    }
    int parameter_index_of (const juce::String& path) override { return path == "/osc1/mode" ? 12 : -1; }

    juce::StringArray moves, attached;
    // The one index the panel refuses to bind; -1 matches no index that the tests ask for.
    int refused_index = -1;
};

struct RadioGroup : ::testing::Test
{
    void SetUp() override
    {
        panel.addAndMakeVisible (radio);
        radio.parameter_index = 7;
        for (auto* text : {"Off", "Low", "High"})
        {
            auto* b = new MyTextButton (text);
            b->setButtonText (text);
            radio.add_button (b);
        }
        // The expected sizes in the layout tests rest on this area of 300 by 60.
        radio.setBounds (0, 0, 300, 60);
    }

    // JUCE posts a triggered click as a message instead of running it here, so nothing has
    // happened until settle is called.
    void click (int index) { radio.get_button (index)->triggerClick(); }
    void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // Declared before the radio so that it outlives its child.
    Recording_Panel panel;
    Radio radio{"Mode"};
};

TEST_F (RadioGroup, ClickingAButtonSendsItsIndexEvenWhenAlreadyOn)
{
    EXPECT_EQ (radio.get_selected_index(), 0) << "the first button starts on";
    // With three buttons the range ends at 3, the number of buttons, and not at the last index 2.
    EXPECT_EQ (radio.get_hidden_slider().getMaximum(), 3.0);
    click (2);
    settle();
    click (2);
    settle();
    EXPECT_EQ (panel.moves, juce::StringArray ({"7 2", "7 2"}));
    EXPECT_EQ (radio.get_selected_index(), 2);
    EXPECT_EQ (radio.get_hidden_slider().getValue(), 2.0);
}

TEST_F (RadioGroup, ValueMapTurnsTheIndexIntoTheSentValue)
{
    radio.value_map = [] (Radio*, int index) { return index * 10; };
    // The slider holds the mapped value, and its normal top of 3 would cut 10 down.
    radio.get_hidden_slider().setRange (0, 100, 1);
    click (1);
    settle();
    EXPECT_EQ (panel.moves.joinIntoString ("|"), "7 10") << "the button switched off sends nothing";
    EXPECT_EQ (radio.get_hidden_slider().getValue(), 10.0);
}

TEST_F (RadioGroup, TheHiddenSliderSelectsWithoutSending)
{
    radio.get_hidden_slider().setValue (1, juce::sendNotificationSync);
    // Gives a move that was posted late time to show up before the list is expected to be empty.
    settle();
    EXPECT_EQ (radio.get_selected_index(), 1);
    EXPECT_TRUE (panel.moves.isEmpty());

    // Outside the buttons nothing changes; set_value does the same without the slider.
    radio.set_value (5, true);
    EXPECT_EQ (radio.get_selected_index(), 1);
    radio.set_value (2, true);
    EXPECT_EQ (radio.get_selected_index(), 2);
    EXPECT_TRUE (panel.moves.isEmpty());
}

TEST_F (RadioGroup, SelectOverrideReplacesTheSelection)
{
    juce::Array<int> asked;
    radio.select_override = [&asked] (Radio*, int index)
    {
        asked.add (index);
        // True tells the group that the selection has been dealt with, so it stays at 0. Both ways
        // of selecting ask here first, hence 2 and then 1.
        return true;
    };
    radio.set_selected_index (2, true);
    radio.set_value (1, false);
    EXPECT_EQ (asked, juce::Array<int> ({2, 1}));
    EXPECT_EQ (radio.get_selected_index(), 0);
}

TEST_F (RadioGroup, APlainSelectionReportsTheGroupAsAPlainClick)
{
    vx_test::Recording_Target target;
    radio.set_mapping_target (&target, 0, false);
    radio.mouseDown (vx_test::mouse_at (radio, {150, 30}, vx_test::left_button));
    EXPECT_EQ (target.calls, juce::StringArray ({"-1 0 0"}));
    EXPECT_EQ (target.last_control, &radio);
    // The radio belongs to the fixture and outlives the local target, so the pointer is taken
    // back.
    radio.set_mapping_target (nullptr, 0, false);
}

TEST_F (RadioGroup, SelectionModeDisablesButtonsAndFlipsTheChoice)
{
    vx_test::Recording_Target target;
    // The group is chosen as a whole: its buttons are disabled and toggle_button appears until the
    // target is removed.
    radio.set_mapping_target (&target, 1, false);
    for (int i = 0; i < radio.get_num_buttons(); ++i)
        EXPECT_FALSE (radio.get_button (i)->isEnabled());
    EXPECT_TRUE (radio.toggle_button.isVisible());

    radio.mouseDown (vx_test::mouse_at (radio, {150, 30}, vx_test::left_button));
    EXPECT_TRUE (radio.mapping_selected);
    EXPECT_EQ (target.calls, juce::StringArray ({"1 1 0"}));
    EXPECT_TRUE (radio.mapping_click);

    radio.set_mapping_target (nullptr, 0, false);
    EXPECT_TRUE (radio.get_button (0)->isEnabled());
    EXPECT_FALSE (radio.toggle_button.isVisible());
}

TEST_F (RadioGroup, CaptionRowIsFourteenHighWhateverIsAsked)
{
    radio.set_choices (0, {{1.0f, 1.0f, 1.0f}}, {});
    radio.show_caption (18, 30);
    EXPECT_EQ (radio.caption_height, 14);
    EXPECT_EQ (radio.caption.getHeight(), 14);
    EXPECT_EQ (radio.caption.getText(), "Mode");
    EXPECT_GE (radio.get_button (0)->getY(), 14);
}

TEST_F (RadioGroup, RowWeightsShareTheRow)
{
    // Weights 1, 2 and 1 give shares of a quarter, a half and a quarter, about 75, 150 and 75 of
    // 300. The tolerance of 2 allows for rounding.
    radio.set_choices (0, {{1.0f, 2.0f, 1.0f}}, {});
    radio.resized();
    const int total =
        radio.get_button (0)->getWidth() + radio.get_button (1)->getWidth() + radio.get_button (2)->getWidth();
    EXPECT_NEAR (radio.get_button (1)->getWidth(), total / 2, 2);
    EXPECT_NEAR (radio.get_button (0)->getWidth(), total / 4, 2);
    EXPECT_GT (total, 290);
    EXPECT_LT (radio.get_button (0)->getRight(), radio.get_button (1)->getX() + 2);

    // Two rows of a column: the second row below the first.
    radio.set_choices (0, {{1.0f, 1.0f}, {1.0f}}, {1.0f, 1.0f});
    radio.resized();
    EXPECT_EQ (radio.get_button (2)->getY(), 30);
    EXPECT_EQ (radio.get_button (0)->getHeight(), 30);
}
TEST_F (RadioGroup, ButtonsKeepTheirWidthLimitExceptInFullScreen)
{
    radio.set_choices (0, {{1.0f, 1.0f, 1.0f}}, {});
    // Width plus padding makes 50, well below the equal share of 100. In full screen the limit is
    // dropped and the buttons come close to that share.
    radio.button_width = 40;
    radio.button_padding = 10;
    bool full_screen = false;
    radio.full_screen = [&full_screen] { return full_screen; };

    radio.resized();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (radio.get_button (i)->getWidth(), 50) << i;

    full_screen = true;
    radio.resized();
    for (int i = 0; i < 3; ++i)
        EXPECT_GT (radio.get_button (i)->getWidth(), 90) << i;
}
TEST_F (RadioGroup, AttachingByPathOrIndexBindsThroughThePanelAndSetsTheGrouping)
{
    struct Case
    {
        const char* path;
        bool grouping, bound;
        int group_id;
    };
    // Without grouping the id becomes 0, which in JUCE means no group. The -1 in the last case is
    // never compared, because nothing is bound there.
    for (const auto& c : {Case{"/osc1/mode", true, true, Radio::radio_group_id}, Case{"/osc1/mode", false, true, 0},
                          Case{"/nothing/here", true, false, -1}})
    {
        for (auto* b : radio.buttons)
            b->setRadioGroupId (77);
        panel.attached.clear();
        EXPECT_EQ (radio.attach_path (c.path, c.grouping, 3), c.bound) << c.path;
        EXPECT_EQ (panel.attached.joinIntoString ("|"), c.bound ? "12 on 3" : "") << c.path;
        for (auto* b : radio.buttons)
            EXPECT_EQ (b->getRadioGroupId(), c.bound ? c.group_id : 77) << c.path;
    }
    // The unknown path came last and did not overwrite the index of the earlier binding.
    EXPECT_EQ (radio.parameter_index, 12);

    // A parameter the panel cannot bind leaves the buttons as they were.
    panel.refused_index = 20;
    EXPECT_FALSE (radio.attach_index (20, true, 1));
    EXPECT_EQ (radio.get_button (0)->getRadioGroupId(), 77);

    // Outside a panel there is nothing to bind through.
    Radio loose ("Loose");
    EXPECT_FALSE (loose.attach_index (4, true, 1));
}
} // namespace
