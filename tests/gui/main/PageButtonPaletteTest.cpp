// The colours of the buttons that choose the synth page ("Synth" and the part buttons): the palette
// of the skin the program draws with, carried by the look-and-feel, else the parts' own colours.

#include "app/Skin.h"
#include "editions/zorva/MainWindowFixture.h"
#include "gui/controls/VoxarelleLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::MainGUI_Base;
using qdk_gui::VoxarelleLookAndFeel;

class PageButtonPalette : public vx_test::Edition_Window_Test
{
protected:
    void SetUp() override
    {
        Edition_Window_Test::SetUp();
        z->set->part_count = 2;
        make_window();
        ASSERT_EQ (window->part_buttons.size(), 2);
    }

    void TearDown() override
    {
        qdk_app::Skin::make_default_current();
        VoxarelleLookAndFeel::set_palette (juce::LookAndFeel::getDefaultLookAndFeel(), {});
        z->set->part_count = 1;
        Edition_Window_Test::TearDown();
    }

    /** Makes a skin with this palette current and tells the window, as the settings page does. */
    void use_skin (std::vector<juce::Colour> palette)
    {
        qdk_app::Skin skin;
        skin.palette = std::move (palette);
        skin.make_current();
        window->sendLookAndFeelChange();
    }

    /** The on and off faces a button coloured with colour at the bar's amount shows. */
    static std::pair<juce::Colour, juce::Colour> faces_for (juce::Colour colour)
    {
        qdk_gui::MyTextButton reference;
        reference.set_colour (colour, true, MainGUI_Base::Selector_Sizes::colour_amount);
        return faces (reference);
    }

    static std::pair<juce::Colour, juce::Colour> faces (juce::Button& b)
    {
        return {b.findColour (juce::TextButton::buttonOnColourId), b.findColour (juce::TextButton::buttonColourId)};
    }

    juce::Colour synth_on() const
    {
        return window->bar_buttons[MainGUI_Base::bar_synth]->findColour (juce::TextButton::buttonOnColourId);
    }
};
} // namespace

//==============================================================================
// A skin's palette colours "Synth" with colour 0 and part button i with colour i, on and off, and
// the colours stay through a rebuild of the bar. A palette shorter than the parts leaves the rest
// their own colours; a skin without a palette gives every button its part's colour back.
TEST_F (PageButtonPalette, PageButtonsTakeTheSkinPalette)
{
    const juce::Colour red (0xffc02020), green (0xff20c040), blue (0xff2040c0);
    ASSERT_NE (window->part_colour (0), red);

    use_skin ({red, green, blue});
    EXPECT_TRUE (VoxarelleLookAndFeel::has_palette (window->getLookAndFeel()));
    EXPECT_EQ (VoxarelleLookAndFeel::palette_colour (window->getLookAndFeel(), 2, {}), blue);
    EXPECT_EQ (synth_on(), red);
    EXPECT_EQ (faces (*window->part_buttons[0]), faces_for (red));
    EXPECT_EQ (faces (*window->part_buttons[1]), faces_for (green));

    window->set_edit_multi (true, true);
    window->rebuild_selector();
    EXPECT_EQ (faces (*window->part_buttons[1]), faces_for (green)) << "after a rebuild";

    use_skin ({blue});
    EXPECT_EQ (faces (*window->part_buttons[0]), faces_for (blue));
    EXPECT_EQ (faces (*window->part_buttons[1]), faces_for (window->part_colour (1))) << "past the palette's end";

    use_skin ({});
    EXPECT_FALSE (VoxarelleLookAndFeel::has_palette (window->getLookAndFeel()));
    EXPECT_EQ (synth_on(), window->part_colour (0));
    EXPECT_EQ (faces (*window->part_buttons[0]), faces_for (window->part_colour (0)));
}

// With the single-colour bar only "Synth" takes the palette. The window's restored state (start-up)
// applies the current skin's palette as a skin change does.
TEST_F (PageButtonPalette, SingleColourBarAndStartUp)
{
    const juce::Colour orange (0xffe08020), violet (0xff8020e0);
    window->single_colour_bar = true;
    use_skin ({orange, violet});
    EXPECT_EQ (synth_on(), orange);
    EXPECT_EQ (faces (*window->part_buttons[1]), faces_for (window->part_colour (1)));

    window->single_colour_bar = false;
    qdk_app::Skin skin;
    skin.palette = {violet, orange};
    skin.make_current();
    juce::PropertySet properties;
    window->restore_gui_state (properties);
    EXPECT_EQ (synth_on(), violet);
    EXPECT_EQ (faces (*window->part_buttons[1]), faces_for (orange));
}
