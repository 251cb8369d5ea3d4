/*
 * Checks the look-and-feel's alert windows, progress bar and spinner, together with some small
 * drawing and naming helpers. Drawing is tested by painting into an in-memory image and sampling
 * pixels. Alert sizes are read after switching the global layout flags, and the remaining helpers
 * are compared with fixed answers.
 */
#include "LafTestSupport.h"

#include "gui/controls/Spinner.h"

using namespace qdk_gui;
using vx_test::LafTest;
using vx_test::near;

TEST_F (LafTest, AlertsShowNoIconAndGreyButtons)
{
    for (auto icon : {juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::QuestionIcon})
    {
        std::unique_ptr<juce::AlertWindow> alert (
            laf.createAlertWindow ("Title", "Message", "Yes", "No", {}, icon, 2, nullptr));
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (alert->getNumButtons(), 2);
        // Counting the buttons keeps the colour check from passing just because the loop found no
        // button among the children.
        int buttons = 0;
        for (auto* child : alert->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child))
            {
                ++buttons;
                EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId).getARGB(), 0xff505050u);
            }
        EXPECT_EQ (buttons, 2);
    }
}

TEST_F (LafTest, AlertSizesFollowTheLayout)
{
    struct Case
    {
        bool phone, tablet;
        int button_height;
        float message, font;
    };
    // A tablet gets the same sizes as the desktop; the phone layout alone is smaller.
    for (auto c : {Case{false, false, 32, 25.0f, 20.0f}, Case{false, true, 32, 25.0f, 20.0f},
                   Case{true, false, 24, 20.0f, 15.0f}})
    {
        qdk_app::layout_phone = c.phone;
        qdk_app::layout_tablet = c.tablet;
        EXPECT_EQ (laf.getAlertWindowButtonHeight(), c.button_height);
        EXPECT_FLOAT_EQ (laf.getAlertWindowMessageFont().getHeight(), c.message);
        EXPECT_FLOAT_EQ (laf.getAlertWindowFont().getHeight(), c.font);
    }
}

TEST_F (LafTest, ProgressBarFillsOrShowsStripesWhileUnknown)
{
    const juce::Colour background (0xff202020), foreground (0xff3080e0);
    const auto render = [&] (double progress)
    {
        // juce::ProgressBar keeps a reference to its value, so the variable must outlive the bar.
        double value = progress;
        juce::ProgressBar bar (value);
        bar.setColour (juce::ProgressBar::backgroundColourId, background);
        bar.setColour (juce::ProgressBar::foregroundColourId, foreground);
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        laf.drawProgressBar (g, bar, 200, 20, progress, {});
        return image;
    };

    const auto part = render (0.3);
    EXPECT_EQ (part.getPixelAt (30, 10), foreground);
    // The fill ends at 0.3 * 200 = 60, so 58 is still filled and 61 is already background. The
    // pixels right at the edge are left out.
    EXPECT_EQ (part.getPixelAt (58, 10), foreground);
    EXPECT_EQ (part.getPixelAt (61, 10), background);
    EXPECT_EQ (part.getPixelAt (150, 10), background);

    // A finished task is a full bar, not a busy one.
    for (double p : {1.0, 1.5})
    {
        const auto full = render (p);
        for (int x : {1, 100, 198})
            EXPECT_EQ (full.getPixelAt (x, 10), foreground) << p << " at " << x;
    }

    for (double p : {-1.0, -0.01})
    {
        const auto image = render (p);
        // A negative progress means that the amount is unknown. More than 40 of the 200 pixels
        // must be bare and more than 40 covered, which neither an empty nor a full bar could
        // satisfy.
        int bare = 0, striped = 0;
        for (int x = 0; x < 200; ++x)
            (image.getPixelAt (x, 10) == background ? bare : striped)++;
        EXPECT_GT (bare, 40) << p;
        EXPECT_GT (striped, 40) << p;
    }
}

TEST (AlphaEffect, DimsWhenEnabledAndDrawsNothingOtherwise)
{
    juce::Image source (juce::Image::ARGB, 10, 10, true);
    source.clear (source.getBounds(), juce::Colours::white);

    for (bool enabled : {false, true})
    {
        AlphaEffect effect;
        effect.enabled = enabled;
        juce::Image target (juce::Image::ARGB, 10, 10, true);
        {
            // The inner scope ends the drawing context before the pixels are read.
            juce::Graphics g (target);
            effect.applyEffect (source, g, 1.0f, 1.0f);
        }
        EXPECT_NEAR (target.getPixelAt (5, 5).getAlpha(), enabled ? 51 : 0, 1); // a fifth of opaque
    }
}

TEST (FixedAnswers, ColoursNamesAndSizes)
{
    // The channels are divided by 1.4 and cut down while alpha is kept: 127 gives 90 (0x5a), 255
    // gives 182 (0xb6) and 7 gives 5.
    EXPECT_EQ (dim_accent_colour (juce::Colour (0xff7f7f7f)).getARGB(), 0xff5a5a5au);
    EXPECT_EQ (dim_accent_colour (juce::Colour (0x80ff0007)).getARGB(), 0x80b60005u);

    // Ids 1024 and 1031 are answered before the list is searched, so "Shadowed" is not returned.
    // For the duplicate 1032 the first entry wins, and an id that is not listed, such as 1023,
    // gives "Unknown".
    const std::vector<std::pair<int, juce::String>> panels{
        {3, "Filter"}, {1031, "Shadowed"}, {1032, "Extra"}, {1032, "Second"}};
    EXPECT_EQ (section_name (1024, panels), "VMacro");
    EXPECT_EQ (section_name (1031, panels), "VMacro");
    EXPECT_EQ (section_name (1032, panels), "Extra");
    EXPECT_EQ (section_name (1032, {}), "Unknown");
    EXPECT_EQ (section_name (3, panels), "Filter");
    EXPECT_EQ (section_name (1023, panels), "Unknown");

    EXPECT_EQ (fixed_number, 15);
    EXPECT_EQ (base_width, 800);
    EXPECT_EQ (base_height (0), 400);
    EXPECT_EQ (base_height (18), 570);
}

TEST_F (LafTest, SpinnerDrawsInItsColourAndPanelFillIsOpaqueBlack)
{
    Spinner spinner (juce::Colours::white, 50);
    spinner.setLookAndFeel (&laf);
    spinner.setSize (48, 48);
    const auto image = vx_test::paint_component (spinner);
    // Counts the pixels that were touched at all, since the exact shape is of no interest.
    int ink = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            ink += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (ink, 20);
    // Detached because JUCE expects that no component still refers to a look-and-feel when it is
    // destroyed.
    spinner.setLookAndFeel (nullptr);

    // The image starts out transparent, so an opaque black pixel can only come from the fill.
    juce::Image panel (juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g (panel);
        fill_panel_black (g);
    }
    EXPECT_EQ (panel.getPixelAt (2, 2), juce::Colours::black);
}
