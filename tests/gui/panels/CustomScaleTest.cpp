/*
 * Works the custom scale editor as a user would and checks the scales in memory, their text in the
 * settings and the calls that reach a listener. Scale_Rig puts the stored strings into the
 * settings, lets the list load them and only then builds the editor over that list. Button clicks
 * are posted and need the message loop, while combo box changes are sent synchronously. A scale is
 * stored as its name and then its offsets, each followed by a colon.
 */
#include "app/AppState.h"
#include "gui/panels/CustomScale.h"
#include "library/CustomScales.h"
#include "support/FakeAudioApp.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::CustomScale;

// Writes each callback as one line of text, so a test can compare kind, arguments and order in a
// single check. Index 0 with notes 0, 2 and 4 becomes "changed 0 0,2,4".
struct Recording_Listener : CustomScale::Listener
{
    void custom_scale_selected (int index) override { calls.add ("selected " + juce::String (index)); }
    void custom_scale_edit_mode_changed (bool on) override { calls.add ("edit " + juce::String ((int) on)); }
    void custom_scale_changed (int index, const std::vector<int>& notes) override
    {
        juce::StringArray n;
        for (auto v : notes)
            n.add (juce::String (v));
        calls.add ("changed " + juce::String (index) + " " + n.joinIntoString (","));
    }
    void custom_scale_removed (int index) override { calls.add ("removed " + juce::String (index)); }

    juce::StringArray calls;
};

/** An editor over a scale list of its own, stored in a settings object of its own. */
struct Scale_Rig
{
    // With no stored strings the loop writes nothing, and the list starts with its single default
    // scale, "Custom 1".
    explicit Scale_Rig (const juce::StringArray& stored = {})
    {
        for (int i = 0; i < stored.size(); ++i)
            app.state.set_setting (qdk_audio_app::CustomScales::custom_scale_key (i), stored[i], false);
        list.load_from_settings();
        editor = std::make_unique<CustomScale> (&app, &list);
        editor->add_listener (&listener);
        editor->setBounds (0, 0, 400, 200);
    }

    // triggerClick only posts the click, so the loop has to run before its effect can be checked.
    void click (juce::Button& button)
    {
        button.triggerClick();
        vx_test::runMessageLoopFor (20);
    }

    juce::StringArray shown_intervals() const
    {
        juce::StringArray texts;
        for (auto* selector : editor->interval_selectors)
            texts.add (selector->getText());
        return texts;
    }

    juce::String stored (int position) const
    {
        return app.state.get_setting (qdk_audio_app::CustomScales::custom_scale_key (position)).toString();
    }

    // The order matters: list points at app.state, and editor at app, list and listener. The
    // editor is declared last and so is destroyed first.
    vx_test::FakeAudioApp app;
    qdk_audio_app::CustomScales list{&app.state};
    Recording_Listener listener;
    std::unique_ptr<CustomScale> editor;
};

class CustomScaleEditor : public vx_test::MessageLoop
{
};

TEST_F (CustomScaleEditor, TheDefaultScaleShowsItsIntervalsAndPlusCopiesIt)
{
    Scale_Rig rig;
    // Seven notes but six selectors: the leading 0 is in every scale and has no selector, so
    // selector n shows note n + 1.
    EXPECT_EQ (rig.shown_intervals().joinIntoString (" "), "2 4 5 7 9 11");
    EXPECT_EQ (rig.editor->scale_selector.getText(), "Custom 1");
    EXPECT_FALSE (rig.editor->remove_button.isEnabled());

    rig.click (rig.editor->add_button);
    ASSERT_EQ (rig.list.scales.size(), 2u);
    EXPECT_EQ (rig.list.scales[1].name, "Custom 2");
    EXPECT_EQ (rig.list.scales[1].intervals, (std::vector<int>{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ (rig.editor->selected, 1);
    EXPECT_EQ (rig.editor->scale_selector.getText(), "Custom 2");
    EXPECT_TRUE (rig.editor->remove_button.isEnabled());
    EXPECT_EQ (rig.stored (1), "Custom 2:0:2:4:5:7:9:11:");
    // Adding a scale also selects it, but the listener hears of neither.
    EXPECT_TRUE (rig.listener.calls.isEmpty());
}

TEST_F (CustomScaleEditor, UnsetIntervalsAreDroppedAtTheEndAndKeptInTheMiddle)
{
    struct Case
    {
        int selector;
        std::vector<int> notes;
        juce::String stored;
    };
    // Selector 5 holds the last note, 11, so unsetting it shortens the scale to six notes.
    // Selector 2 holds the 5 in the middle, which becomes -1 so that 7, 9 and 11 keep their
    // places.
    const Case cases[] = {{5, {0, 2, 4, 5, 7, 9}, "Custom 1:0:2:4:5:7:9:"},
                          {2, {0, 2, 4, -1, 7, 9, 11}, "Custom 1:0:2:4:-1:7:9:11:"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selector);
        Scale_Rig rig;
        // Item 0 is the unset entry. The synchronous notification runs the editor's handler before
        // this call returns, so no message loop is needed.
        rig.editor->interval_selectors[c.selector]->setSelectedItemIndex (0, juce::sendNotificationSync);

        EXPECT_EQ (rig.list.scales[0].intervals, c.notes);
        EXPECT_EQ (rig.stored (0), c.stored);
        ASSERT_EQ (rig.listener.calls.size(), 1);
        EXPECT_TRUE (rig.listener.calls[0].startsWith ("changed 0 "));
    }

    // A stored offset the selectors cannot show reads as unset instead of selecting nothing.
    Scale_Rig odd ({"Odd:0:40:7:"});
    // 40 turns into N/A and 7 stays in the second selector; the other four have no stored offset.
    EXPECT_EQ (odd.shown_intervals().joinIntoString (" "), "N/A 7 N/A N/A N/A N/A");
}

TEST_F (CustomScaleEditor, DeletingTheMiddleOfThreeLeavesTwoInMemoryAndInTheSettings)
{
    Scale_Rig rig ({"Low:0:1:", "Mid:0:2:", "High:0:3:"});
    rig.editor->scale_selector.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.listener.calls.joinIntoString ("|"), "selected 1");
    EXPECT_EQ (rig.shown_intervals()[0], "2");

    rig.listener.calls.clear();
    rig.click (rig.editor->remove_button);

    ASSERT_EQ (rig.list.scales.size(), 2u);
    EXPECT_EQ (rig.list.scales[1].name, "High");
    EXPECT_EQ (rig.stored (0), "Low:0:1:");
    // "High" moves from position 2 to 1 in the settings too, and its old key must go, or the scale
    // would be stored twice.
    EXPECT_EQ (rig.stored (1), "High:0:3:");
    EXPECT_FALSE (rig.app.state.has_setting (qdk_audio_app::CustomScales::custom_scale_key (2)));
    // The selected index stays 1 and now means "High". The listener gets only the removal, with no
    // "selected" call for the new scale.
    EXPECT_EQ (rig.editor->selected, 1);
    EXPECT_EQ (rig.editor->scale_selector.getText(), "High");
    EXPECT_EQ (rig.listener.calls.joinIntoString ("|"), "removed 1");

    // Down to one scale, "-" gives up.
    rig.click (rig.editor->remove_button);
    EXPECT_FALSE (rig.editor->remove_button.isEnabled());
    // A disabled button ignores a triggered click, so the handler is called directly to show that
    // it keeps the last scale by itself.
    rig.editor->buttonClicked (&rig.editor->remove_button);
    EXPECT_EQ (rig.list.scales.size(), 1u);
}

TEST_F (CustomScaleEditor, EditShowsTheIntervalsAndButtonsAndTellsTheListeners)
{
    Scale_Rig rig;
    EXPECT_FALSE (rig.editor->interval_selectors[0]->isVisible());
    EXPECT_FALSE (rig.editor->add_button.isVisible());
    // Kept for comparison: in edit mode the scale selector has to give up height to the rows below
    // it.
    const auto browsing_height = rig.editor->scale_selector.getHeight();

    rig.click (rig.editor->edit_button);
    EXPECT_TRUE (rig.editor->editing);
    EXPECT_EQ (rig.listener.calls.joinIntoString ("|"), "edit 1");
    for (auto* c : std::initializer_list<juce::Component*>{rig.editor->interval_selectors[0],
                                                           rig.editor->interval_selectors[5], &rig.editor->add_button,
                                                           &rig.editor->remove_button, &rig.editor->rename_button})
    {
        EXPECT_TRUE (c->isVisible());
        EXPECT_FALSE (c->getBounds().isEmpty());
    }
    // Two rows of three intervals, then the buttons.
    EXPECT_LT (rig.editor->scale_selector.getHeight(), browsing_height);
    // Selector 3 starts the second row, so it sits at the left edge and below selector 0.
    EXPECT_EQ (rig.editor->interval_selectors[3]->getX(), 0);
    EXPECT_GT (rig.editor->interval_selectors[3]->getY(), rig.editor->interval_selectors[0]->getY());
    EXPECT_GT (rig.editor->add_button.getY(), rig.editor->interval_selectors[3]->getY());

    rig.click (rig.editor->rename_button);
    // Still only "edit 1": pressing rename has told the listener nothing.
    EXPECT_EQ (rig.listener.calls.size(), 1);

    // The same button leaves edit mode, which is reported as "edit 0" and hides the selectors
    // again.
    rig.click (rig.editor->edit_button);
    EXPECT_EQ (rig.listener.calls.joinIntoString ("|"), "edit 1|edit 0");
    EXPECT_FALSE (rig.editor->interval_selectors[0]->isVisible());
}
} // namespace
