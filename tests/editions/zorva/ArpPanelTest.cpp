#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/Arp.h"
#include "editions/zorva/panels/KeyedControl.h"

#include <gtest/gtest.h>

#include <set>

// The arpeggiator panel: its columns with and without the instrument's OS 2.0, the stretched
// choices of the second column and the "Mixer" button.

namespace
{
using qdk_vx::Zorva::Arp;
using qdk_vx::Zorva::keyed_control;

class ArpPanel : public vx_test::Edition_Panel_Test
{
protected:
    /** The main window's text height for built buttons, which the switches' natural height follows. */
    struct Styled_Window : vx_test::Fake_Window, qdk_gui::Main_Window_Style
    {
        int get_button_font_size() override { return 15; }
    };

    void SetUp() override
    {
        Edition_Panel_Test::SetUp();
        z->app.main_gui = &window;
    }

    void TearDown() override
    {
        z->app.main_gui = nullptr;
        Edition_Panel_Test::TearDown();
    }

    Styled_Window window;
};

TEST_F (ArpPanel, NineColumnsOrTenWithTheStepOffset)
{
    for (const bool os2 : {false, true})
    {
        SCOPED_TRACE (os2 ? "OS 2.0" : "before OS 2.0");
        use_instance (os2);
        z->app.main_gui = &window;
        auto a = make_panel<Arp> (800, 220);
        ASSERT_EQ (a->controls.size(), os2 ? Arp::expected_controls_os2 : Arp::expected_controls);
        a->resized();

        auto x_of = [&a] (const char* key) { return keyed_control (*a, key)->getX(); };
        std::set<int> columns;
        for (auto* c : a->controls)
            if (!c->getBounds().isEmpty())
                columns.insert (c->getX());
        EXPECT_EQ (columns.size(), os2 ? 10u : 9u);

        for (auto* key : {"/latch", "/taptrig", "/clocklock"})
            EXPECT_EQ (x_of (key), x_of ("/on")) << key;
        for (auto* key : {"/octavemode", "/octave", "/division"})
            EXPECT_EQ (x_of (key), x_of ("/mode")) << key;

        const char* knobs[] = {"/tempo", "/swing", "/phrase", "/length", "/ratchet", "/gate", "/chance"};
        int previous = x_of ("/mode");
        for (auto* key : knobs)
        {
            EXPECT_GT (x_of (key), previous) << key;
            previous = x_of (key);
        }
        if (os2)
        {
            EXPECT_GT (x_of ("/stepoffset"), x_of ("/chance"));
        }
    }
}

TEST_F (ArpPanel, TheFourChoicesShareTheirColumnsHeight)
{
    auto a = make_panel<Arp> (800, 260);
    a->resized();
    const auto content = a->layout_header();

    int total = 0;
    for (auto* key : {"/mode", "/octavemode", "/octave", "/division"})
        total += keyed_control (*a, key)->getHeight();

    // Stretched, the four fill the column but for their gaps; at their natural height they would not.
    EXPECT_GT (total, content.getHeight() - 20);
    EXPECT_LE (keyed_control (*a, "/division")->getBottom(), content.getBottom());
    // The switches keep their natural height: the button text and 5 px.
    for (auto* key : {"/on", "/latch", "/taptrig", "/clocklock"})
        EXPECT_EQ (keyed_control (*a, key)->getHeight(), 20) << key;
}

TEST_F (ArpPanel, MixerButtonGivesThePlaceBackAndThereIsNoAB)
{
    auto a = make_panel<Arp> (800, 220);
    a->resized();
    EXPECT_FALSE (a->ab_compare_button.isVisible());
    ASSERT_EQ (a->custom_buttons.size(), 1);
    EXPECT_EQ (a->custom_buttons[0]->getButtonText(), "Mixer");
    EXPECT_EQ (a->custom_buttons[0]->getWidth(), 48);

    a->custom_buttons[0]->triggerClick();
    vx_test::runMessageLoopFor (20);
    a->custom_button_pressed (0, true);
    EXPECT_EQ (owner->requests.joinIntoString ("|"), "/arp 0 0|/arp 0 1");
}
} // namespace
