#include "app/ProcessFlags.h"
#include "editions/zorva/MainWindowFixture.h"
#include "gui/main/Setup.h"
#include "gui/main/TabletSetup.h"
#include "gui/perform/PerformanceMixer.h"
#include "gui/perform/PerformanceView.h"
#include "midi/MIDIPort.h"

#include <gtest/gtest.h>

#include <thread>

// What the edition's window sets up around the generic one: the patch bar hears the instrument's
// names, the status bar names, categorises and rates what plays, the bar's text sizes, what a patch
// change resets, the tablet's long-press list, the plug-in's start, the connection state and the
// performance mixer.

namespace
{
using qdk_gui::MainGUI_Base;

class WindowEditionSetup : public vx_test::Edition_Window_Bank_Test
{
protected:
    /** Whether the component shows inside the status bar, clear of the patch bar's strip. */
    bool shown_beside_the_strip (juce::Component& c)
    {
        auto& bar = *window->status_bar;
        const auto strip = window->presets_ui->getBounds();
        return c.isVisible() && c.getParentComponent() == &bar && !c.getBounds().isEmpty() &&
               bar.getLocalBounds().contains (c.getBounds()) && !strip.intersects (c.getBounds());
    }
};

// A name the instrument sends with a patch reaches the patch bar, as it reaches the tuning bar, and
// the status bar names the fetched patch as what plays.
TEST_F (WindowEditionSetup, ThePatchBarHearsTheNameOfAFetchedPatch)
{
    z->app.main_bank = &make_bank ("Main", 4);
    window->presets_ui->current_name = "Before";
    window->status_bar->name_label.setText ("Before", juce::dontSendNotification);
    settle();
    ASSERT_TRUE (z->fetch_random_patch());
    vx_test::runMessageLoopFor (100);
    settle();
    EXPECT_EQ (window->presets_ui->current_name, "Road Test");
    EXPECT_EQ (window->status_bar->name_label.getText(), "Road Test");
}

// On the desktop the patch bar is a strip of the status bar: the name of what plays, its category
// and its rating stand beside it. A patch from elsewhere (a browser, a favourite) is named there, a
// fetched patch's category shows and a chosen one becomes the patch's, and Ctrl+3 shows three stars.
TEST_F (WindowEditionSetup, WhatPlaysIsNamedCategorisedAndRatedBesideTheStrip)
{
    auto& status = *window->status_bar;
    ASSERT_EQ (window->presets_ui->getParentComponent(), &status);
    for (auto* c :
         std::initializer_list<juce::Component*>{&status.name_label, &status.category_combo, &status.rating_combo})
        EXPECT_TRUE (shown_beside_the_strip (*c)) << c->getName() << " " << c->getBounds().toString();

    window->show_patch_name ("From The Browser");
    EXPECT_EQ (status.name_label.getText(), "From The Browser");

    // The category is the patch's own parameter, and the box lists the instrument's categories.
    z->app.main_bank = &make_bank ("Main", 4);
    auto& category = param ("/patch/category");
    ASSERT_EQ (status.category_combo.getNumItems(), 19);
    z->set->update_ui (&category, 5);
    EXPECT_EQ (status.category_combo.getText(), "Chord");
    status.category_combo.setSelectedItemIndex (13, juce::sendNotificationSync);
    EXPECT_EQ (category.get_value(), 13) << "Pad";

    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('3', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (status.rating_combo.getText(), "***");
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('0', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (status.rating_combo.getText(), "None");
}

// The tablet's settings page lists the edition's long presses, the three bank operations among them.
TEST_F (WindowEditionSetup, TheTabletListsTheEditionsLongPresses)
{
    qdk_app::layout_tablet = true;
    make_window();
    auto* tablet = dynamic_cast<qdk_gui::TabletSetup*> (window->tablet_setup.get());
    ASSERT_NE (tablet, nullptr);
    const auto lines = juce::StringArray::fromLines (tablet->long_press_list.getText());
    EXPECT_EQ (lines.size(), 11);
    EXPECT_EQ (lines[0], "Section options - SECTION button or macro headers");
    EXPECT_EQ (lines[5], "Init bank - INIT ALL button in patches screen");
    EXPECT_EQ (lines[6], "Fetch bank - FETCH ALL button in patches screen");
    EXPECT_EQ (lines[7], "Upload bank - UPLOAD ALL button in patches screen");
    EXPECT_EQ (lines[10], "Store & Name Snapshot - Snapshot button");
}

// The page bar's entries read in the edition's text size, the entries that step through options in
// theirs.
TEST_F (WindowEditionSetup, ThePageBarUsesTheEditionsTextSizes)
{
    window->rebuild_selector();
    auto& macro = *window->bar_buttons[MainGUI_Base::bar_macro];
    ASSERT_EQ (macro.getParentComponent(), window->edition_selector.get());
    EXPECT_EQ (macro.own_font_height, Window::selector_font_height);
    EXPECT_EQ (window->bar_buttons[MainGUI_Base::bar_motion]->own_font_height, Window::selector_option);
}

// Another patch: "Send" no longer stands for an edit that waits to go out, and the first LFO's
// step editor shows the new patch's steps, whatever reached it before.
TEST_F (WindowEditionSetup, APatchChangeClearsSendAndShowsTheFirstLfosSteps)
{
    auto& bar = *window->presets_ui;
    bar.show_dirty_colour (true);
    ASSERT_TRUE (bar.send_marked);

    auto& lfo = *window->synth_page.lfos[0];
    for (int i = 0; i < 64; ++i)
        param ("/lfo1/step" + juce::String (i + 1)).store_value (i * 8 - 256);
    for (int i = 0; i < 64; ++i)
        lfo.step_editor.set_step (i, 0);

    window->preset_changed (0, 3, "Next", false, false);
    EXPECT_FALSE (bar.send_marked);
    EXPECT_EQ (bar.send_button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff555555));
    for (int i : {0, 1, 32, 63})
        EXPECT_EQ (lfo.step_editor.raw_values[(size_t) i], i * 8 - 256 + 512) << i;
}

// A state report from another thread that the command cannot carry is not lost: it shows as an
// unknown state.
TEST_F (WindowEditionSetup, AConnectionStateBeyondTheKnownOnesShowsAsUnknown)
{
    auto* page = window->get_setup();
    ASSERT_NE (page, nullptr);
    auto* port = z->processor->get_port (0);
    ASSERT_NE (port, nullptr);

    for (const int state : {6, 42, -3})
    {
        page->status_label.setText ("-", juce::dontSendNotification);
        std::thread input ([&] { page->state_changed (port, state); });
        input.join();
        vx_test::runMessageLoopFor (50);
        EXPECT_EQ (page->status_label.getText(), state == 6 ? "Sending handshake" : "Unknown") << state;
    }
}

// In a plug-in the start-up shows the host's current program in the patch bar, and its name in the
// status bar.
TEST_F (WindowEditionSetup, ThePluginsStartShowsTheHostsProgramInTheBar)
{
    auto& bank = make_bank ("Main", 16);
    z->app.main_bank = &bank;
    make_window();
    z->app.current_program = 6;
    qdk_app::host_is_vst3 = true;

    window->stopTimer();
    window->handleCommandMessage (MainGUI_Base::command_startup);
    EXPECT_EQ (window->presets_ui->name_combo.getSelectedItemIndex(), 6);
    EXPECT_EQ (window->status_bar->name_label.getText(), "Main 7");
}

// The window owns the edition's performance mixer: one strip with its level and name labels on the
// knobs; the edition's performance page takes no mixer, so it is never placed.
TEST_F (WindowEditionSetup, TheWindowOwnsAMixerItNeverPlaces)
{
    auto* mixer = dynamic_cast<qdk_gui::PerformanceMixer*> (window->mixer.get());
    ASSERT_NE (mixer, nullptr);
    EXPECT_EQ (mixer->getName(), "PerformanceMixer");
    EXPECT_TRUE (mixer->config.show_name_labels);
    ASSERT_EQ (mixer->strips.size(), 1);
    EXPECT_EQ (mixer->strips[0]->level.getMaximum(), 127.0);

    window->set_view (MainGUI_Base::view_performance);
    EXPECT_EQ (mixer->getParentComponent(), nullptr);
}
} // namespace
