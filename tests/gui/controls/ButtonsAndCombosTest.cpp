/*
 * Paints buttons, toggles, combo boxes and labels into images with the look-and-feel and checks
 * single pixels, since a wrong shape, colour or offset shows up there. Where no picture is needed,
 * it asks the look-and-feel for text bounds and fonts directly. The skin tests also count the
 * cached button images, so they depend on the order of the paint calls: an earlier paint fills the
 * cache that a later one must or must not use.
 */
#include "LafTestSupport.h"

#include "gui/controls/Controls.h"

using namespace qdk_gui;
using vx_test::LafTest;
using vx_test::near;
using vx_test::paint_component;

namespace
{
const juce::Colour tick_on (0xff3070c0);

// One flat colour, so a pixel of the scaled result still tells which image was drawn, wherever it
// is probed.
juce::Image solid (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), c);
    return image;
}
} // namespace

TEST_F (LafTest, ArrowButtonsShowOnlyTheirGlyph)
{
    struct Case
    {
        bool left, right, enabled;
    };
    // The first case sets both properties and is expected to show the left arrow, so left wins
    // over right.
    for (auto c : {Case{true, true, true}, Case{false, true, true}, Case{true, false, false}})
    {
        juce::TextButton button;
        button.setLookAndFeel (&laf);
        // A strong background colour, so that any shape painted behind the glyph would be seen.
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
        button.getProperties().set ("left_arrow", c.left);
        button.getProperties().set ("right_arrow", c.right);
        button.setEnabled (c.enabled);
        button.setSize (40, 30);
        const auto image = paint_component (button);

        // No shape: the corners and the middle of the button stay clear of red.
        EXPECT_EQ (image.getPixelAt (20, 2).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (35, 15).getAlpha(), 0);

        // The glyph sits at x 10..17, y 11..18; it is pale blue, at half opacity when disabled.
        int strongest = 0;
        double ink_sum = 0.0, ink_x = 0.0;
        juce::Colour ink;
        for (int y = 10; y < 20; ++y)
            for (int x = 9; x < 19; ++x)
            {
                const int alpha = image.getPixelAt (x, y).getAlpha();
                ink_sum += alpha;
                // Weighs the pixel's centre, x + 0.5, by its alpha; divided by ink_sum this gives
                // the glyph's centre of mass.
                ink_x += alpha * (x + 0.5);
                // The colour is taken at the most opaque pixel, because the smoothed edges hold
                // too little ink to judge it by.
                if (alpha > strongest)
                {
                    strongest = alpha;
                    ink = image.getPixelAt (x, y);
                }
            }
        EXPECT_GT (ink.getBlue(), 240);
        EXPECT_GT (ink.getBlue(), ink.getRed());
        // Half of 255 is about 128, so the limits 200 and 140 keep the two states well apart.
        if (c.enabled)
            EXPECT_GT (strongest, 200);
        else
            EXPECT_LT (strongest, 140);

        // A triangle's ink leans towards its base: right of the middle for a left arrow.
        ASSERT_GT (ink_sum, 0.0);
        // For a triangle between x 10 and 17 the centre of mass is (10 + 17 + 17) / 3 = 14.7 with
        // the base on the right and (10 + 10 + 17) / 3 = 12.3 with it on the left, either side of
        // 13.5.
        const double centroid = ink_x / ink_sum;
        if (c.left)
            EXPECT_GT (centroid, 13.5);
        else
            EXPECT_LT (centroid, 13.5);
        button.setLookAndFeel (nullptr);
    }
}

TEST_F (LafTest, ConnectedEdgesSquareTheirCornersAndEmptyButtonsDrawNothing)
{
    MyTextButton button ("b");
    button.setLookAndFeel (&laf);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::orange);
    button.setSize (60, 24);

    auto image = paint_component (button);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (58, 22).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (30, 12).getAlpha(), 200);

    // Left and right together touch all four corners, so the two opposite ones probed above must
    // now be filled.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    image = paint_component (button);
    EXPECT_GT (image.getPixelAt (1, 1).getAlpha(), 200) << "square corner on a connected edge";
    EXPECT_GT (image.getPixelAt (58, 22).getAlpha(), 200);

    // A single side of 0 or 1 px is enough to draw nothing, however long the other one is.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{1, 30}, std::pair{30, 1}, std::pair{1, 1}})
    {
        button.setSize (w, h);
        const auto tiny = paint_component (button);
        EXPECT_EQ (tiny.getPixelAt (0, 0).getAlpha(), 0) << w << "x" << h;
    }
    button.setLookAndFeel (nullptr);
}

TEST_F (LafTest, SkinButtonImagesAreResampledOncePerSizeAndState)
{
    qdk_app::Skin skin;
    // The images are twice the button's 40 x 24, so they must be resampled. The first is for the
    // off state, the second for the on state.
    skin.button_images.push_back (
        {solid (80, 48, juce::Colour (0xff20a020)), solid (80, 48, juce::Colour (0xffa02020)), juce::Colours::yellow});
    skin.make_current();

    MyTextButton button ("img");
    button.setLookAndFeel (&laf);
    button.setSize (40, 24);

    auto image = paint_component (button);
    EXPECT_TRUE (near (image.getPixelAt (20, 12), juce::Colour (0xff20a020)));
    EXPECT_EQ (laf.cached_button_images(), 1u);
    paint_component (button);
    // The second paint at the same size and state finds the entry and adds none.
    EXPECT_EQ (laf.cached_button_images(), 1u);

    button.setToggleState (true, juce::dontSendNotification);
    image = paint_component (button);
    EXPECT_TRUE (near (image.getPixelAt (20, 12), juce::Colour (0xffa02020)));
    EXPECT_EQ (laf.cached_button_images(), 2u);

    // Hovering draws the unscaled image under a dark overlay and caches nothing new.
    button.setToggleState (false, juce::dontSendNotification);
    // Calls the drawing method directly, because its highlighted flag can then be set without a
    // mouse over the button.
    juce::Image hovered (juce::Image::ARGB, 40, 24, true);
    {
        juce::Graphics g (hovered);
        laf.drawButtonBackground (g, button, juce::Colours::grey, true, false);
    }
    const auto plain = juce::Colour (0xff20a020), shown = hovered.getPixelAt (20, 12);
    EXPECT_FALSE (near (shown, plain, 4));
    // The overlay's alpha 0x40 is about a quarter, so green goes from 160 towards 48 and ends near
    // 132. The check before this one makes sure that the change is visible at all.
    EXPECT_TRUE (near (shown, plain.overlaidWith (juce::Colour (0x40303030)), 3));
    EXPECT_EQ (laf.cached_button_images(), 2u);

    // An index outside the list draws a shape.
    button.image_set_index = 3;
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
    image = paint_component (button);
    EXPECT_GT (image.getPixelAt (20, 12).getBlue(), image.getPixelAt (20, 12).getGreen());
    button.setLookAndFeel (nullptr);
}

// Only one side under 96 px takes the cache: a wide normal button and a narrow pressed one of the
// same height must not share an entry.
TEST_F (LafTest, WideAndNarrowSkinButtonsKeepTheirOwnImages)
{
    qdk_app::Skin skin;
    const juce::Colour normal (0xff20a020), pressed (0xffa02020);
    skin.button_images.push_back ({solid (80, 48, normal), solid (80, 48, pressed), juce::Colours::yellow});
    skin.make_current();

    MyTextButton wide ("wide"), narrow ("narrow");
    for (auto* b : {&wide, &narrow})
        b->setLookAndFeel (&laf);
    // The shared height of 24 is under 96 and lets both buttons into the cache, although one is
    // 200 wide and the other 72.
    wide.setSize (200, 24);
    narrow.setSize (72, 24);
    narrow.setToggleState (true, juce::dontSendNotification);

    // Probed beside the centred caption.
    EXPECT_TRUE (near (paint_component (wide).getPixelAt (4, 4), normal));
    EXPECT_TRUE (near (paint_component (narrow).getPixelAt (4, 4), pressed));
    EXPECT_EQ (laf.cached_button_images(), 2u);

    for (auto* b : {&wide, &narrow})
        b->setLookAndFeel (nullptr);
}

TEST_F (LafTest, SquareToggleWithoutTextGetsAn18PixelBoxAtX4)
{
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&laf);
    toggle.setColour (juce::TextButton::buttonOnColourId, tick_on);
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    toggle.getProperties().set ("square", true);
    // The 18 px box is centred in the height: (20 - 18) / 2 = 1, so it covers y 1 to 18. Its x is
    // fixed at 4.
    toggle.setSize (30, 20);
    toggle.setToggleState (true, juce::dontSendNotification);

    const auto image = paint_component (toggle);
    // The probes below come in pairs, one pixel outside and one inside an edge, so a box shifted
    // or resized by one pixel fails.
    const auto inked = [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha() > 0; };
    // The box spans x 4..21 and y 1..18.
    EXPECT_FALSE (inked (3, 10));
    EXPECT_TRUE (inked (4, 10));
    EXPECT_TRUE (inked (21, 10));
    EXPECT_FALSE (inked (22, 10));
    EXPECT_FALSE (inked (10, 0));
    EXPECT_TRUE (inked (10, 1));
    EXPECT_TRUE (inked (10, 18));
    EXPECT_FALSE (inked (10, 19));
    // The rim at 40 % of the on colour, the tick square inside it in the tick colour, and on the
    // square a tick mark in the colour that stands out from it.
    EXPECT_TRUE (near (image.getPixelAt (5, 2), tick_on.withAlpha (0.4f), 3));
    // A point inside the tick square but away from the mark, so it shows the pure tick colour.
    EXPECT_EQ (image.getPixelAt (7, 5), juce::Colours::white);
    EXPECT_LT (image.getPixelAt (11, 13).getBrightness(), 0.3f) << "no tick mark at its elbow";
    toggle.setLookAndFeel (nullptr);
}

TEST_F (LafTest, NarrowTickBoxDrawsAnEmptyTick)
{
    juce::ToggleButton toggle;
    toggle.setColour (juce::TextButton::buttonOnColourId, tick_on);
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        // The box is 4 px wide and ticked. After the rim no width is left for the tick square,
        // which must then vanish rather than get a negative size.
        laf.drawTickBox (g, toggle, 0.0f, 0.0f, 4.0f, 10.0f, true, true, false, false);
    }
    // Scans the whole image, not just the box, so a tick that spills outside it is caught as well.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_NE (image.getPixelAt (x, y), juce::Colours::white) << x << "," << y;
}

TEST_F (LafTest, ComboGeometryFollowsArrowAndLabelRules)
{
    juce::ComboBox plain;
    plain.setLookAndFeel (&laf);
    plain.setSize (100, 10);
    juce::Label label;
    laf.positionComboBoxText (plain, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 90, 10)) << "a 10 px box has a 10 px arrow area";

    MultiCombo multi;
    multi.setLookAndFeel (&laf);
    multi.name_label = std::make_unique<MyLabel> ("n", "Name");
    multi.getProperties().set ("font_size", 14);
    multi.setSize (120, 40);
    laf.positionComboBoxText (multi, label);
    // The name above takes 15 + 2 = 17 px, which is the label's y, and 120 - 104 = 16 px stay free
    // on the right.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 17, 104, 16)) << "label size 15 + extra 2 on top";

    multi.standard_look = false;
    multi.label_on_top = false;
    multi.name_label_width = 30;
    laf.positionComboBoxText (multi, label);
    // With the name beside the box the text starts at x 30 and runs to the right edge, 30 + 90 =
    // 120: without the standard look no room is kept there.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (30, 0, 90, 16));

    // In the 5 x 300 box an arrow area as wide as the box is high would exceed the width, so the
    // label's width must be held at 0 or more.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{5, 300}})
    {
        plain.setSize (w, h);
        laf.positionComboBoxText (plain, label);
        EXPECT_GE (label.getWidth(), 0);
        paint_component (plain);
    }
    plain.setLookAndFeel (nullptr);
    multi.setLookAndFeel (nullptr);
}

TEST_F (LafTest, ComboFontFollowsTheLayout)
{
    // A font_size of -1 means that the property is left unset and the layout's default applies. A
    // set size loses 2: 12 gives 10 on the phone, while 40 on the desktop is first cut to 25.5 and
    // gives 23.5.
    struct Case
    {
        bool phone, tablet;
        int font_size;
        float expected;
    };
    // Box height 30: the desktop takes 85 % of it (25.5).
    for (auto c : {Case{false, false, -1, 14.0f}, Case{false, true, -1, 18.0f}, Case{true, false, -1, 13.0f},
                   Case{false, false, 40, 23.5f}, Case{true, false, 12, 10.0f}})
    {
        // These flags are global, so each round sets both; otherwise a case would inherit the
        // layout of the one before.
        qdk_app::layout_phone = c.phone;
        qdk_app::layout_tablet = c.tablet;
        juce::ComboBox box;
        box.setSize (100, 30);
        if (c.font_size != -1)
            box.getProperties().set ("font_size", c.font_size);
        EXPECT_FLOAT_EQ (laf.getComboBoxFont (box).getHeight(), c.expected)
            << "phone " << c.phone << " tablet " << c.tablet << " font_size " << c.font_size;
    }
}

TEST (ButtonHighlightColours, TextContrastsWithTheHighlight)
{
    struct Case
    {
        juce::uint32 highlight, off, text_on, text_off;
    };
    // For red and the pale yellow the off colour is the highlight at about 52 %: 255 becomes 134,
    // 224 becomes 117 and 160 becomes 84. White does not follow this and gives the dark grey 0x20.
    // The text is black on the two light highlights and white elsewhere.
    for (auto c :
         {Case{0xffff0000, 0xff860000, 0xffffffff, 0xffffffff}, Case{0xffffffff, 0xff202020, 0xff000000, 0xffffffff},
          Case{0xffe0e0a0, 0xff757554, 0xff000000, 0xffffffff}})
    {
        juce::TextButton button;
        set_button_highlight_colours (juce::Colour (c.highlight), button);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), c.highlight);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), c.off);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId).getARGB(), c.text_on);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId).getARGB(), c.text_off);
    }
}

TEST_F (LafTest, VerticalLabelTurnsItsTextButNotItsOutline)
{
    MyLabel label ("l", "WWWWWWWW");
    label.setLookAndFeel (&laf);
    label.orientation = 1;
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);
    // Tall and narrow, so text that was not turned would have 24 px of width and could not reach
    // far down.
    label.setSize (24, 120);

    const auto image = paint_component (label);
    // The outline runs round the label's own bounds.
    EXPECT_EQ (image.getPixelAt (0, 60), juce::Colours::red);
    // Left, right and top edges lie on the unturned bounds; an outline turned together with the
    // text would miss them.
    EXPECT_EQ (image.getPixelAt (23, 60), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (12, 0), juce::Colours::red);

    // The text reads downwards: ink far down the label, right of the baseline at x 5.
    int ink_low = 0, ink_left_of_baseline = 0;
    // Starts one pixel in to skip the outline. Asking for high green as well as red finds the
    // white text and ignores any red.
    for (int y = 1; y < 119; ++y)
        for (int x = 1; x < 23; ++x)
            if (image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() > 200)
            {
                ink_low += y > 60 ? 1 : 0;
                ink_left_of_baseline += x < 4 ? 1 : 0;
            }
    // Ink in the lower half proves that the text runs along the height, and none left of x 4
    // proves which way it is turned.
    EXPECT_GT (ink_low, 10);
    EXPECT_EQ (ink_left_of_baseline, 0);
    label.setLookAndFeel (nullptr);
}
