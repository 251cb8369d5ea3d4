// The look of the main window: the skin the settings name is in force once the program's window is
// built, and the settings page applies a chosen skin to the whole window at once, unless the window
// is being built, when the single pass that ends the build applies it.

#include "app/AppState.h"
#include "app/Skin.h"
#include "app/WindowLookHold.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/main/Setup.h"
#include "midi/MIDIProcessor.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** Counts the look changes that reach it. */
struct Look_Counter final : juce::Component
{
    void lookAndFeelChanged() override { ++changes; }
    int changes = 0;
};

class WindowLook : public vx_test::StandaloneProcessorFixture
{
};

TEST_F (WindowLook, TheSkinChosenWhileTheWindowIsBuiltIsAppliedByOnePassAndLaterOnesAtOnce)
{
    // Skin 4 is the only one with knob strips.
    app().get_app_state()->set_setting ("skin", "4", false);
    auto* processor = app().get_midi_processor();
    ASSERT_NE (processor, nullptr);
    processor->skin = 4;

    auto editor = make_editor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (wait_for_main_window (editor));
    auto* window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
    ASSERT_NE (window, nullptr);
    auto* page = window->get_setup();
    ASSERT_NE (page, nullptr);

    // Built: the named skin draws, and no hold is left behind.
    EXPECT_NE (qdk_app::Skin::current().knob_set(), nullptr);
    EXPECT_EQ (processor->skin, 4);
    EXPECT_FALSE (qdk_app::Window_Look_Hold::take_change());

    Look_Counter counter;
    window->addChildComponent (counter);

    struct Case
    {
        int skin;
        bool held;
    };
    for (const auto c : {Case{0, false}, Case{4, true}, Case{0, true}, Case{4, false}})
    {
        SCOPED_TRACE (juce::String (c.skin) + (c.held ? " held" : ""));
        counter.changes = 0;
        processor->skin = c.skin;
        bool owed = false;
        {
            std::optional<qdk_app::Window_Look_Hold> hold;
            if (c.held)
                hold.emplace();
            page->settings_loaded (processor);
            owed = hold.has_value() && hold->owed();
            // Held, nothing reaches the window; else the one pass has.
            EXPECT_EQ (counter.changes, c.held ? 0 : 1);
        }
        EXPECT_EQ (owed, c.held);
        EXPECT_EQ (qdk_app::Skin::current().knob_set() != nullptr, c.skin == 4);
        EXPECT_EQ (processor->skin, c.skin);
        // A hold that ended owes nothing to the next one.
        EXPECT_FALSE (qdk_app::Window_Look_Hold().owed());
    }

    window->removeChildComponent (&counter);
}
} // namespace
