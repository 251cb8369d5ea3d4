// Starts of the program in one home, each the whole start-up (processor, settings file, window and
// its start-up command) on the real files of a temporary home: what the window shows and the
// settings page ticks is what the settings file holds at every start, and the help opens on a first
// start and on the first start after an update only, never under the first start's notice.

#include "app/AppState.h"
#include "app/Skin.h"
#include "editions/zorva/MainGUI.h"
#include "gui/main/Setup.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "platform/StandardFolders.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
juce::File settings_file()
{
    return qdk_platform::StandardFolders::applicationData()
        .getChildFile ("Voxarelle-Zorva")
        .getChildFile ("Voxarelle-Zorva.properties");
}

/** The stored value of a key as the file on disk holds it, empty when absent. */
juce::String stored (const juce::String& key)
{
    const auto xml = juce::parseXML (settings_file());
    if (xml == nullptr)
        return {};
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        if (e->getStringAttribute ("name") == key)
            return e->getStringAttribute ("val");
    return {};
}

/** What one start showed and stored. */
struct Seen
{
    juce::String file_skin, file_env, file_env_controls, file_map;
    int current_skin = -1, combo_skin = -1;
    bool tick_env = false, tick_env_controls = false, tick_map = false, envelope_shown = false;
    int curve_pixels = 0; ///< lit pixels inside the envelope display's frame
};

class SameHomeStarts : public vx_test::StandaloneProcessorFixture
{
protected:
    void SetUp() override
    {
        // Each start is made by the test.
    }

    /** Starts the program in the home, lets it finish its start-up, hands its window to look and
        ends it.
    */
    void run (const std::function<void (qdk_vx::Zorva::MainGUI&, qdk_gui::Setup&)>& look)
    {
        // The first start makes the home; later ones start again in it.
        if (!home_made)
            ProcessorFixture::SetUp();
        else
            processor.reset (createPluginFilter());
        home_made = true;

        auto editor = make_editor();
        auto* window = editor != nullptr && wait_for_main_window (editor)
                           ? dynamic_cast<qdk_vx::Zorva::MainGUI*> (editor->get_main_gui())
                           : nullptr;
        auto* page = window != nullptr ? window->get_setup() : nullptr;
        if (page != nullptr)
            look (*window, *page);
        else
            ADD_FAILURE() << "no window with a settings page";

        close_message_box();
        editor.reset();
        processor.reset();
    }

    /** The message box on screen, if any. */
    bool home_made = false;

    static juce::AlertWindow* message_box()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
                box != nullptr && box->isVisible())
                return box;
        return nullptr;
    }

    static void close_message_box()
    {
        if (auto* box = message_box())
            box->exitModalState (0);
        vx_test::runMessageLoopFor (100);
    }

    /** Reads what one start shows and stores, after an optional change on the settings page. */
    Seen start (const std::function<void (qdk_gui::Setup&)>& change = {})
    {
        Seen seen;
        run ([&] (qdk_vx::Zorva::MainGUI& window, qdk_gui::Setup& page) { seen = read (window, page, change); });
        return seen;
    }

    Seen read (qdk_vx::Zorva::MainGUI& window_ref, qdk_gui::Setup& page_ref,
               const std::function<void (qdk_gui::Setup&)>& change)
    {
        Seen seen;
        auto* window = &window_ref;
        auto* page = &page_ref;

        if (change)
        {
            change (*page);
            vx_test::runMessageLoopFor (100);
        }

        if (auto* file = app().get_instance_properties())
            file->saveIfNeeded();
        seen.file_skin = stored ("skin");
        seen.file_env = stored ("show_env");
        seen.file_env_controls = stored ("show_env_controls");
        seen.file_map = stored ("show_macro_mod_map");
        seen.current_skin = qdk_app::Skin::current().skin_id;
        seen.combo_skin = page->skin.getSelectedItemIndex();
        seen.tick_env = page->show_envelope.getToggleState();
        seen.tick_env_controls = page->show_envelope_controls.getToggleState();
        seen.tick_map = page->show_mapped.getToggleState();
        auto& env = *window->synth_page.envs[0];
        seen.envelope_shown = env.envelope.isVisible();
        if (seen.envelope_shown)
        {
            // An envelope with every stage half way, as a patch may hold it.
            for (auto* stage : {"/env1/attack", "/env1/decay", "/env1/sustain", "/env1/release"})
                if (auto* p = app().get_parameters()->find_param (stage))
                    p->set_val ((p->midi.min + p->midi.max) / 2);
                else
                    ADD_FAILURE() << "no " << stage;
            vx_test::runMessageLoopFor (200);

            // The patch's envelope is drawn: its filled curve covers the inside of the frame, not
            // only the stage handles (4 pixels square each).
            auto& display = env.envelope.display;
            const auto picture = display.createComponentSnapshot (display.getLocalBounds(), false);

            for (int y = 3; y < picture.getHeight() - 3; ++y)
                for (int x = 3; x < picture.getWidth() - 3; ++x)
                    seen.curve_pixels += picture.getPixelAt (x, y).getAlpha() > 200 ? 1 : 0;
        }
        return seen;
    }

    static void expect_agree (const Seen& s, const char* which)
    {
        SCOPED_TRACE (which);
        EXPECT_EQ (s.file_skin.getIntValue(), s.current_skin) << "the skin drawn is not the one stored";
        EXPECT_EQ (s.combo_skin, s.current_skin) << "the settings page names another skin";
        EXPECT_EQ (s.file_env == "1", s.tick_env);
        EXPECT_EQ (s.file_env == "1", s.envelope_shown);
        if (s.envelope_shown)
            EXPECT_GT (s.curve_pixels, 200) << "the envelope display shows no envelope";
        EXPECT_EQ (s.file_env_controls == "1", s.tick_env_controls);
        EXPECT_EQ (s.file_map == "1", s.tick_map);
    }
};
} // namespace

TEST_F (SameHomeStarts, TheWindowAndTheSettingsPageShowWhatTheFileHoldsAtEveryStart)
{
    const auto first = start();
    expect_agree (first, "first start");
    // The defaults a fresh home starts with: the image skin, the envelope editor with its
    // controls, and the macro and modulation markers.
    EXPECT_EQ (first.file_skin, "4");
    EXPECT_EQ (first.file_env, "1");
    EXPECT_EQ (first.file_env_controls, "1");
    EXPECT_EQ (first.file_map, "1");

    const auto second = start();
    expect_agree (second, "second start");
    EXPECT_EQ (second.file_skin, first.file_skin);
    EXPECT_EQ (second.tick_env, first.tick_env);
    EXPECT_EQ (second.envelope_shown, first.envelope_shown);
    EXPECT_EQ (second.tick_map, first.tick_map);

    // Changed on the settings page as a person changes them: the envelope off, skin 2.
    const auto changed = start (
        [] (qdk_gui::Setup& page)
        {
            page.show_envelope.triggerClick();
            page.show_mapped.triggerClick();
            page.skin.setSelectedItemIndex (2, juce::sendNotificationSync);
        });
    EXPECT_EQ (changed.file_env, "0");
    EXPECT_EQ (changed.file_map, "0");
    EXPECT_EQ (changed.file_skin, "2");

    const auto third = start();
    expect_agree (third, "after the change");
    EXPECT_EQ (third.file_skin, "2");
    EXPECT_FALSE (third.tick_env);
    EXPECT_FALSE (third.envelope_shown);
    EXPECT_FALSE (third.tick_map);
}

TEST_F (SameHomeStarts, TheHelpOpensOnAFirstStartAndAfterAnUpdateAndTheNoticeFollowsIt)
{
    // A fresh home: the help opens, the notice about the edit buffer waits for it to close and then
    // opens alone.
    run (
        [] (qdk_vx::Zorva::MainGUI& window, qdk_gui::Setup&)
        {
            EXPECT_TRUE (window.help_mode);
            // On screen, as the program's window is: the next command would show a waiting notice.
            window.is_on_screen = [] { return true; };
            window.handleCommandMessage (qdk_gui::MainGUI_Base::command_monitor_refresh);
            vx_test::runMessageLoopFor (300);
            EXPECT_EQ (message_box(), nullptr) << "a message box over the help";

            window.help_checkbox.triggerClick();
            EXPECT_TRUE (runUntil ([] { return message_box() != nullptr; }, 5000));
            EXPECT_FALSE (window.help_mode);
            if (auto* box = message_box())
                EXPECT_EQ (box->getName(), "Edit Buffer");
        });

    // The same home again: no help, no notice.
    run (
        [] (qdk_vx::Zorva::MainGUI& window, qdk_gui::Setup&)
        {
            vx_test::runMessageLoopFor (300);
            EXPECT_FALSE (window.help_mode);
            EXPECT_EQ (message_box(), nullptr);
        });

    // A home an older version ran in, with the help switched off at start: the help opens once more.
    {
        auto options = juce::PropertiesFile::Options();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile file (settings_file(), options);
        file.setValue ("last_version_run", "2.0.3");
        ASSERT_TRUE (file.save());
    }
    run ([] (qdk_vx::Zorva::MainGUI& window, qdk_gui::Setup&) { EXPECT_TRUE (window.help_mode); });
    EXPECT_EQ (stored ("last_version_run"), "2.0.4");
    run ([] (qdk_vx::Zorva::MainGUI& window, qdk_gui::Setup&) { EXPECT_FALSE (window.help_mode); });
}
