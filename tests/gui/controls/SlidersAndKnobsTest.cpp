#include "ControlTestSupport.h"
#include "LafTestSupport.h"

#include "gui/controls/Controls.h"

#include <cmath>

using namespace qdk_gui;
using vx_test::LafTest;
using vx_test::near;
using vx_test::paint_component;

namespace
{
const juce::Colour thumb_colour (0xff4a90d9);

std::unique_ptr<MySlider> make_slider (juce::Slider::SliderStyle style, int w, int h, double lo, double hi,
                                       double value, double interval = 1.0)
{
    auto s = std::make_unique<MySlider> ("s");
    s->setSliderStyle (style);
    s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    s->setRange (lo, hi, interval);
    s->setValue (value, juce::dontSendNotification);
    s->setColour (juce::Slider::thumbColourId, thumb_colour);
    s->setColour (juce::Slider::rotarySliderFillColourId, thumb_colour);
    s->setColour (juce::Slider::trackColourId, juce::Colour (0xff505050));
    s->setSize (w, h);
    return s;
}

/** Paints with the look-and-feel attached for the duration only. */
juce::Image paint_with (juce::LookAndFeel& laf, juce::Component& c)
{
    c.setLookAndFeel (&laf);
    auto image = paint_component (c);
    c.setLookAndFeel (nullptr);
    return image;
}

int count_pixels (const juce::Image& image, const std::function<bool (juce::Colour)>& match, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += match (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}
} // namespace

TEST_F (LafTest, ThumbRadiusIsCappedBySizeAndSeven)
{
    struct Case
    {
        int w, h, expected;
    };
    for (auto c : {Case{40, 10, 7}, Case{100, 100, 9}, Case{6, 30, 5}, Case{0, 0, 2}})
    {
        juce::Slider slider;
        slider.setSize (c.w, c.h);
        EXPECT_EQ (laf.getSliderThumbRadius (slider), c.expected) << c.w << "x" << c.h;
    }
}

TEST_F (LafTest, ArcOnlyStyleHasABlackTrackAndNoThumb)
{
    for (int S : {0, 3})
    {
        use_slider_style (S);
        auto slider = make_slider (juce::Slider::LinearHorizontal, 200, 20, 0, 127, 20);
        const auto image = paint_with (laf, *slider);

        const auto track = image.getPixelAt (150, 10);
        const int above_track = count_pixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }, {0, 3, 200, 2});
        if (S == 3)
        {
            EXPECT_EQ (track, juce::Colours::black);
            EXPECT_EQ (above_track, 0) << "no thumb";
        }
        else
        {
            EXPECT_NE (track, juce::Colours::black);
            EXPECT_GT (above_track, 0) << "the bar thumb reaches above the track";
        }
    }
}

TEST_F (LafTest, CentreOriginBarFillsFromTheMiddle)
{
    const auto filled = [] (juce::Colour c) { return c.getAlpha() > 100; };
    auto bar = make_slider (juce::Slider::LinearBar, 200, 20, -64, 64, 40);
    bar->centre_origin = 1;
    auto image = paint_with (laf, *bar);
    EXPECT_FALSE (filled (image.getPixelAt (10, 10)));
    EXPECT_FALSE (filled (image.getPixelAt (95, 10)));
    EXPECT_TRUE (filled (image.getPixelAt (105, 10)));
    EXPECT_TRUE (filled (image.getPixelAt (150, 10)));
    EXPECT_FALSE (filled (image.getPixelAt (180, 10)));

    bar->setValue (-40, juce::dontSendNotification);
    image = paint_with (laf, *bar);
    EXPECT_TRUE (filled (image.getPixelAt (95, 10)));
    EXPECT_FALSE (filled (image.getPixelAt (105, 10)));
    EXPECT_FALSE (filled (image.getPixelAt (10, 10)));

    bar->centre_origin = 0;
    image = paint_with (laf, *bar);
    EXPECT_TRUE (filled (image.getPixelAt (10, 10))) << "a plain bar fills from its start";
}

TEST_F (LafTest, LevelLineShowsOnVerticalSlidersOnly)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        bool white;
        int white_pixels_min, red_pixels_min;
    };
    for (auto c : {Case{juce::Slider::LinearVertical, true, 100, 0}, Case{juce::Slider::LinearVertical, false, 0, 100},
                   Case{juce::Slider::LinearHorizontal, true, 0, 0}})
    {
        const bool vertical = c.style == juce::Slider::LinearVertical;
        // 31 px wide: the line's centre falls mid-pixel, so it covers one column in full.
        auto slider = make_slider (c.style, vertical ? 31 : 200, vertical ? 160 : 31, 0, 127, 10);
        slider->level_line = true;
        slider->level = 127;
        slider->level_colour = c.white;
        const auto image = paint_with (laf, *slider);
        const auto all = image.getBounds();
        const int white = count_pixels (
            image, [] (juce::Colour p) { return p == juce::Colours::white; }, all);
        const int red = count_pixels (
            image, [] (juce::Colour p) { return p == juce::Colours::red; }, all);
        if (c.white_pixels_min > 0)
            EXPECT_GE (white, c.white_pixels_min);
        else
            EXPECT_EQ (white, 0);
        if (c.red_pixels_min > 0)
            EXPECT_GE (red, c.red_pixels_min);
        else
            EXPECT_EQ (red, 0);
    }
}

//==============================================================================
namespace
{
/** A 4-set knob skin whose frame f is coloured (2 f, set marker, 0). */
qdk_app::Skin knob_skin()
{
    const auto strip = [] (juce::uint8 marker)
    {
        juce::Image image (juce::Image::ARGB, 8, 8 * qdk_app::Skin::num_frames, true);
        for (int f = 0; f < qdk_app::Skin::num_frames; ++f)
            image.clear ({0, f * 8, 8, 8}, juce::Colour ((juce::uint8) (2 * f), marker, 0));
        return image;
    };
    qdk_app::Skin skin;
    skin.knobs.push_back ({strip (10), strip (60), strip (110), strip (160), 1.0f});
    return skin;
}
} // namespace

TEST_F (LafTest, SkinKnobsPickTheirFilmstripAndFrame)
{
    knob_skin().make_current();
    struct Case
    {
        int size;
        bool centre, enabled;
        double lo, hi, value;
        int frame, marker, alpha;
    };
    const Case cases[] = {
        {120, true, true, -64, 63, 0, 64, 60, 255},      // centre origin at 0: the middle frame
        {120, true, true, -64, 63, -64, 0, 60, 255},     //
        {120, true, true, -64, 63, 63, 127, 60, 255},    //
        {120, false, true, 0, 127, 0, 0, 10, 255},       //
        {120, false, true, 0, 127, 127, 127, 10, 255},   //
        {120, false, false, 0, 127, 127, 127, 110, 255}, // big disabled knob: the "Disabled" strip
        {120, true, false, -64, 63, 0, 64, 160, 255},    //
        {48, false, false, 0, 127, 127, 127, 10, 191},   // small disabled knob: enabled frame at 75 %
        {48, true, true, -64, 63, 0, 64, 60, 255},       //
    };
    for (const auto& c : cases)
    {
        auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, c.size, c.size, c.lo, c.hi, c.value);
        knob->centre_origin = c.centre ? 1 : 0;
        knob->setEnabled (c.enabled);
        const auto pixel = paint_with (laf, *knob).getPixelAt (c.size / 2, c.size / 2);
        EXPECT_TRUE (
            near (pixel, juce::Colour ((juce::uint8) (2 * c.frame), (juce::uint8) c.marker, 0, (juce::uint8) c.alpha)))
            << c.size << " px, value " << c.value << ": got " << pixel.toDisplayString (true);
    }
    // Only the two small knobs were resampled: one frame each, per size and origin kind.
    EXPECT_EQ (laf.cached_knob_frames(), 2u);
}

TEST_F (LafTest, CentreOriginArcIsSkippedNearTheZeroPoint)
{
    struct Case
    {
        int style;
        double lo, hi, value;
        bool arc;
    };
    // Symmetric range: no arc while 0.499 <= p <= 0.504; asymmetric: while |p - t| <= 0.004.
    const Case cases[] = {{-1, -64, 64, 0.3, false},  {-1, -64, 64, 0.6, true},  {-1, -64, 64, -0.3, true},
                          {-1, -20, 100, 0.3, false}, {-1, -20, 100, 1.0, true}, {1, -64, 64, 0.3, false},
                          {1, -64, 64, 0.6, true}};
    for (const auto& c : cases)
    {
        use_slider_style (c.style);
        auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 400, 400, c.lo, c.hi, c.value, 0.1);
        knob->centre_origin = 1;
        const auto image = paint_with (laf, *knob);

        // The component's rotary area is inset by 1 px: centre (200, 200), r = 197.
        const auto params = knob->getRotaryParameters();
        const float start = params.startAngleRadians, end = params.endAngleRadians;
        const float t = (float) VoxarelleLookAndFeel::zero_proportion (*knob);
        const float p = (float) knob->valueToProportionOfLength (c.value);
        const float zero = start + t * (end - start), angle = start + p * (end - start);
        const float mid = zero + std::copysign (std::min (std::abs (angle - zero), 1.2f / 167.0f), angle - zero);
        // Inside the pie (0.7 r..r), or on the dashed ring (radius r) of style 1.
        const float radius = c.style == 1 ? 197.0f : 0.85f * 197.0f;
        const auto probe =
            image.getPixelAt ((int) (200.0f + radius * std::sin (mid)), (int) (200.0f - radius * std::cos (mid)));
        SCOPED_TRACE (juce::String (c.style) + " " + juce::String (c.lo) + ".." + juce::String (c.hi) + " value " +
                      juce::String (c.value));
        // The value colour is blue; the dashed ring of style 1 under the probe is dark grey.
        if (c.arc)
            EXPECT_GT (probe.getBlue(), 150);
        else
            EXPECT_LT (probe.getBlue(), 80);
    }
}

// The value thumb of a three-value slider is flat like every other thumb of the look: one colour
// across its middle, no glossy gradient.
TEST_F (LafTest, ThreeValueThumbsAreFlat)
{
    use_slider_style (0);
    auto slider = make_slider (juce::Slider::ThreeValueHorizontal, 200, 30, 0, 127, 60);
    slider->setMinAndMaxValues (20, 100, juce::dontSendNotification);
    slider->setValue (60, juce::dontSendNotification); // within the range now
    const auto image = paint_with (laf, *slider);
    const int cx = juce::roundToInt (slider->getPositionOfValue (60)), cy = 15;

    juce::Array<juce::uint32> colours;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            colours.addIfNotAlreadyThere (image.getPixelAt (x, y).getARGB());
    EXPECT_EQ (colours.size(), 1);
    EXPECT_GT (juce::Colour (colours[0]).getBlue(), 150) << "the thumb's own colour";
}

// The drawable knob's pointer reaches past the value ring, but not past the control: painted
// without a clip, nothing lands outside the knob's own square.
TEST_F (LafTest, TheDrawableKnobsPointerStaysInsideTheControl)
{
    use_slider_style (2);
    for (const double value : {0.0, 64.0, 100.0, 127.0})
    {
        auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 64, 64, 0, 127, value);
        const auto params = knob->getRotaryParameters();
        juce::Image image (juce::Image::ARGB, 104, 104, true);
        {
            juce::Graphics g (image);
            g.setOrigin (20, 20);
            laf.drawRotarySlider (g, 0, 0, 64, 64, (float) knob->valueToProportionOfLength (value),
                                  params.startAngleRadians, params.endAngleRadians, *knob);
        }
        const auto ink = [] (juce::Colour c) { return c.getAlpha() > 0; };
        EXPECT_GT (count_pixels (image, ink, {20, 20, 64, 64}), 0);
        EXPECT_EQ (count_pixels (image, ink, image.getBounds()), count_pixels (image, ink, {20, 20, 64, 64}))
            << "value " << value;
    }
}

TEST_F (LafTest, ArcOnlyKnobDrawsNoValueArcAtZero)
{
    use_slider_style (3);
    for (double value : {0.0, 1.0})
    {
        auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 200, 200, 0, 127, value);
        const auto image = paint_with (laf, *knob);
        // Between the ring's start (start + 0.2) and the style's own start (4.04697), inside the
        // value arc's band: black ring only, unless a value arc is drawn.
        const float r = 97.0f, angle = 4.008f, radius = 0.96f * (r - 2.2f);
        const auto probe =
            image.getPixelAt ((int) (100.0f + radius * std::sin (angle)), (int) (100.0f - radius * std::cos (angle)));
        if (value == 0.0)
            EXPECT_EQ (probe, juce::Colours::black);
        else
            EXPECT_GT (probe.getBlue(), 150);
    }
}

TEST_F (LafTest, InnerRingPaintsTheValueGreyAndTheBandInTheFillColour)
{
    auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 200, 200, 0, 127, 127);
    knob->getProperties().set ("has_inner_ring", true);
    const auto image = paint_with (laf, *knob);
    // At the top (p = 0.5 lies at 12 o'clock): the pie (0.7 r..r) grey, the band (0.9 r..0.99 r)
    // over it in the fill colour.
    EXPECT_TRUE (near (image.getPixelAt (100, 100 - 75), juce::Colour (0xff808080)));
    const auto band = image.getPixelAt (100, 100 - 92);
    EXPECT_GT (band.getBlue(), 200);
    EXPECT_LT (band.getRed(), 0x60);
}

TEST_F (LafTest, WithoutKnobArtworkDrawableStylesFallBackToTheDefaultKnob)
{
    auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 64, 64, 0, 127, 90);
    use_slider_style (-1);
    const auto default_look = paint_with (laf, *knob);

    laf.drop_knob();
    for (int S : {2, 3})
    {
        use_slider_style (S);
        const auto image = paint_with (laf, *knob);
        int differing = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                differing += image.getPixelAt (x, y) != default_look.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "style " << S;
    }
}

TEST_F (LafTest, TinyAndEmptyControlsPaintWithoutFault)
{
    knob_skin().make_current();
    const auto skinned = qdk_app::Skin::current();
    for (int S : {-1, 1, 2, 3, 99})
        for (bool skin : {false, true})
        {
            if (skin)
                skinned.make_current();
            else
                use_slider_style (S);
            for (int size : {0, 1, 2, 5, 13})
                for (auto style :
                     {juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::LinearHorizontal,
                      juce::Slider::LinearVertical, juce::Slider::LinearBar, juce::Slider::LinearBarVertical})
                    for (int centre : {0, 1})
                    {
                        auto slider = make_slider (style, size, size, -64, 63, 5);
                        slider->centre_origin = centre;
                        slider->level_line = true;
                        slider->level = 127;
                        paint_with (laf, *slider);
                    }
        }

    MyTextButton button ("x");
    button.setButtonText ("Caption");
    juce::ToggleButton toggle ("Toggle");
    juce::ComboBox combo;
    MyLabel label ("l", "Label");
    label.orientation = 1;
    for (juce::Component* c : std::initializer_list<juce::Component*>{&button, &toggle, &combo, &label})
        for (auto [w, h] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{3, 2}, std::pair{2000, 3}})
        {
            c->setSize (w, h);
            c->getProperties().set ("font_size", 5000);
            paint_with (laf, *c);
        }
}

TEST_F (LafTest, ArcOnlyStyleCentresTheKnobValueBox)
{
    struct Case
    {
        int style, text_box_y;
    };
    // 60 x 80 knob with a 16 px box below: the framework puts the box at y 64; arc-only knobs move
    // it to the middle of their knob area (0 + 64 / 2).
    for (auto c : {Case{-1, 64}, Case{3, 32}})
    {
        use_slider_style (c.style);
        auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 60, 80, 0, 127, 64);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
        const auto layout = laf.getSliderLayout (*knob);
        EXPECT_EQ (layout.textBoxBounds.getY(), c.text_box_y) << "style " << c.style;
        // The knob reaches over its value box.
        EXPECT_GT (layout.sliderBounds.getBottom(), layout.textBoxBounds.getY());
    }
}

TEST_F (LafTest, BubbleAimsAtItsOwnOrigin)
{
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (juce::Graphics&, int, int) override {}
    } bubble;
    bubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colours::white);
    bubble.setColour (juce::BubbleComponent::outlineColourId, juce::Colours::white);

    const auto render = [&] (juce::Rectangle<float> body)
    {
        juce::Image image (juce::Image::ARGB, 120, 120, true);
        juce::Graphics g (image);
        laf.drawBubble (g, bubble, {100.0f, 100.0f}, body);
        return image;
    };

    // Clear of the origin's row and column: a plain rounded box, nothing between it and (0, 0).
    auto image = render ({20.0f, 20.0f, 60.0f, 30.0f});
    EXPECT_EQ (image.getPixelAt (50, 35), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 15).getAlpha(), 0);

    // A body below the origin and spanning its column grows an arrow up to (0, 0), not to the tip.
    image = render ({-40.0f, 30.0f, 80.0f, 30.0f});
    EXPECT_GT (image.getPixelAt (0, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 95).getAlpha(), 0);
}

TEST_F (LafTest, SkinSlidersDrawTrackAndFillFromTheirImages)
{
    const auto solid = [] (juce::Colour c, int w = 8, int h = 8)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), c);
        return image;
    };
    const juce::Colour track (0xff20c020), fill (0xffc02020), h_track (0xff2020c0), h_fill (0xffc0c020);

    qdk_app::Skin skin;
    qdk_app::Skin::FaderImages set;
    set.v_track = solid (track);
    set.v_fill = solid (fill);
    set.h_track = solid (h_track);
    set.h_fill = solid (h_fill);
    skin.sliders.push_back (set);
    skin.make_current();

    auto vertical = make_slider (juce::Slider::LinearVertical, 40, 200, 0, 127, 64);
    auto image = paint_with (laf, *vertical);
    EXPECT_TRUE (near (image.getPixelAt (20, 40), track)) << "above the value: bare track";
    EXPECT_TRUE (near (image.getPixelAt (20, 170), fill)) << "below the value: fill";

    auto horizontal = make_slider (juce::Slider::LinearHorizontal, 200, 30, 0, 127, 64);
    image = paint_with (laf, *horizontal);
    EXPECT_TRUE (near (image.getPixelAt (30, 15), h_fill));
    EXPECT_TRUE (near (image.getPixelAt (170, 15), h_track));

    // A vertical filmstrip replaces track and fill: frame 127 for the top value, at the origin.
    juce::Image strip (juce::Image::ARGB, 8, 8 * qdk_app::Skin::num_frames, true);
    for (int f = 0; f < qdk_app::Skin::num_frames; ++f)
        strip.clear ({0, f * 8, 8, 8}, juce::Colour ((juce::uint8) (2 * f), 0, 0));
    skin.sliders.front().v_filmstrip = strip;
    skin.make_current();
    vertical->setValue (127, juce::dontSendNotification);
    image = paint_with (laf, *vertical);
    EXPECT_TRUE (near (image.getPixelAt (3, 3), juce::Colour (254, 0, 0)));
    EXPECT_FALSE (near (image.getPixelAt (20, 170), fill));
}

// A skin's thumb is taller than the room the slider keeps below its track: at the bottom of its
// travel it stays whole inside the slider rather than being cut by the slider's edge.
TEST_F (LafTest, ASkinThumbAtTheBottomOfItsTravelStaysWhole)
{
    const juce::Colour thumb (0xff30e0e0);
    juce::Image thumb_image (juce::Image::ARGB, 8, 8, true);
    thumb_image.clear (thumb_image.getBounds(), thumb);

    qdk_app::Skin skin;
    qdk_app::Skin::FaderImages set;
    juce::Image track (juce::Image::ARGB, 8, 8, true);
    track.clear (track.getBounds(), juce::Colour (0xff202020));
    set.v_track = set.v_fill = track;
    set.v_thumb = thumb_image;
    skin.sliders.push_back (set);
    skin.make_current();

    for (const int height : {60, 120, 200})
    {
        SCOPED_TRACE (height);
        auto slider = make_slider (juce::Slider::LinearVertical, 40, height, 0, 127, 0);
        const auto image = paint_with (laf, *slider);
        const int track = laf.getSliderLayout (*slider).sliderBounds.getHeight();
        const int expected = juce::jlimit (10, 40, (int) (0.4f * (float) track));

        int rows = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            rows += near (image.getPixelAt (20, y), thumb) ? 1 : 0;
        EXPECT_GE (rows, expected - 1);
    }
    qdk_app::Skin::make_default_current();
}

namespace
{
/** The largest difference on any channel of any pixel of two images of the same size. */
int largest_difference (const juce::Image& a, const juce::Image& b)
{
    int most = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const int d : {p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                p.getAlpha() - q.getAlpha()})
                most = juce::jmax (most, std::abs (d));
        }
    return most;
}

/** Paints the component at the given pixel density, as a scaled display would. */
juce::Image paint_scaled (juce::LookAndFeel& laf, juce::Component& c, float scale)
{
    c.setLookAndFeel (&laf);
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) c.getWidth() * scale),
                       (int) std::ceil ((float) c.getHeight() * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
    }
    c.setLookAndFeel (nullptr);
    return image;
}
} // namespace

// The parts of a knob kept between paints must never show a stale look: one look-and-feel keeps
// its cache across a row of changes, and after each the knob paints what an uncached one paints
// (a kept image is composited once more, which may round a channel by a step or two).
TEST_F (LafTest, CachedKnobPartsPaintWhatDirectDrawingPaintsAfterEveryChange)
{
    qdk_gui::VoxarelleLookAndFeel uncached;
    uncached.set_paint_caching (false);
    vx_test::Recording_Target target;

    auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 48, 48, 0, 127, 90);
    struct Step
    {
        const char* change;
        std::function<void()> apply;
        float scale = 1.0f;
    };
    const Step steps[] = {
        {"dashed ring", [&] { use_slider_style (1); }},
        {"another value", [&] { knob->setValue (20, juce::dontSendNotification); }},
        {"bigger", [&] { knob->setSize (72, 72); }},
        {"not square", [&] { knob->setSize (90, 60); }},
        {"other angles", [&] { knob->setRotaryParameters (3.5f, 9.0f, true); }},
        {"colour", [&] { knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffd04020)); }},
        {"inner ring", [&] { knob->getProperties().set ("has_inner_ring", true); }},
        {"centre origin", [&] { knob->centre_origin = 1; }},
        {"disabled", [&] { knob->setEnabled (false); }},
        {"mapping overlay", [&] { knob->set_mapping_target (&target, 1, false); }},
        {"scaled display", [] {}, 2.0f},
        {"drawable", [&] { use_slider_style (2); }},
        {"drawable, smaller", [&] { knob->setSize (40, 40); }},
        {"drawable, enabled, no overlay",
         [&]
         {
             knob->setEnabled (true);
             knob->set_mapping_target (nullptr, 0, false);
         }},
        {"drawable, fractional scale (drawn directly)", [] {}, 1.5f},
        {"back to the dashed ring at the first size",
         [&]
         {
             use_slider_style (1);
             knob->centre_origin = 0;
             knob->setSize (48, 48);
         }},
        {"artwork dropped",
         [&]
         {
             use_slider_style (2);
             laf.drop_knob();
             uncached.drop_knob();
         }},
    };

    for (const auto& step : steps)
    {
        step.apply();
        const auto cached_image = paint_scaled (laf, *knob, step.scale);
        const auto direct_image = paint_scaled (uncached, *knob, step.scale);
        EXPECT_LE (largest_difference (cached_image, direct_image), 2) << step.change;
        EXPECT_EQ (uncached.cached_knob_parts(), 0u) << step.change;
    }
}

// A dashed knob being turned paints a value it never showed before on every frame, and then the
// same value again once it rests: each paint shows what the plain drawing shows, within a step.
TEST_F (LafTest, TurnedDashedKnobPaintsWhatThePlainDrawingPaintsAtEveryValue)
{
    use_slider_style (1);
    qdk_gui::VoxarelleLookAndFeel plain;
    plain.set_paint_caching (false);

    struct Setup
    {
        const char* name;
        double lo, hi;
        int centre;
        bool inner_ring;
    };
    for (const auto& setup :
         {Setup{"plain", 0.0, 127.0, 0, false}, Setup{"centre origin", -64.0, 63.0, 1, false},
          Setup{"inner ring", 0.0, 127.0, 0, true}, Setup{"centre origin, inner ring", -1.0, 1.0, 1, true}})
    {
        qdk_gui::VoxarelleLookAndFeel turned;
        auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 48, 48, setup.lo, setup.hi, setup.lo, 0.0);
        knob->centre_origin = setup.centre;
        knob->getProperties().set ("has_inner_ring", setup.inner_ring);

        for (const double p : {0.0, 0.013, 0.25, 0.4999, 0.5, 0.61803, 0.77, 0.999, 1.0, 0.3})
        {
            knob->setValue (setup.lo + p * (setup.hi - setup.lo), juce::dontSendNotification);
            const auto expected = paint_with (plain, *knob);
            // First the new value, then the same again twice: drawn, kept, served from what was kept.
            for (int paint = 0; paint < 3; ++paint)
                EXPECT_LE (largest_difference (paint_with (turned, *knob), expected), 1)
                    << setup.name << " at " << p << ", paint " << paint;
        }
    }
}

// The kept parts are made once per size: repainting, even at other values, adds none.
TEST_F (LafTest, KnobPartsAreMadeOncePerSize)
{
    for (const int style : {1, 2})
    {
        use_slider_style (style);
        qdk_gui::VoxarelleLookAndFeel fresh;
        auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 48, 48, 0, 127, 90);
        paint_with (fresh, *knob);
        const auto after_first = fresh.cached_knob_parts();
        EXPECT_EQ (after_first, 1u) << "style " << style;
        for (const double value : {0.0, 30.0, 127.0})
        {
            knob->setValue (value, juce::dontSendNotification);
            paint_with (fresh, *knob);
        }
        EXPECT_EQ (fresh.cached_knob_parts(), after_first) << "style " << style;
        knob->setSize (64, 64);
        paint_with (fresh, *knob);
        EXPECT_EQ (fresh.cached_knob_parts(), after_first + 1) << "style " << style;
    }
}

// A knob or fader painted a second time as it was is drawn from a kept image, in every look. After
// each change below, the first paint and the repaint of one look-and-feel that keeps everything
// show what a look-and-feel that keeps nothing paints (within a step of compositing).
TEST_F (LafTest, KeptWholeKnobsAndTracksFollowEveryChangeInEveryLook)
{
    for (const int style : {-1, 1, 2, 3})
    {
        use_slider_style (style);
        qdk_gui::VoxarelleLookAndFeel kept, plain;
        plain.set_paint_caching (false);
        auto knob = make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 48, 48, 0, 127, 90);
        auto fader = make_slider (juce::Slider::LinearVertical, 30, 120, 0, 127, 40);

        struct Step
        {
            const char* change;
            std::function<void()> apply;
        };
        const Step steps[] = {
            {"first sight", [] {}},
            {"value",
             [&]
             {
                 knob->setValue (20, juce::dontSendNotification);
                 fader->setValue (100, juce::dontSendNotification);
             }},
            {"size",
             [&]
             {
                 knob->setSize (64, 56);
                 fader->setSize (40, 150);
             }},
            {"colour",
             [&]
             {
                 knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffd04020));
                 fader->setColour (juce::Slider::trackColourId, juce::Colour (0xff2060a0));
             }},
            {"inner ring", [&] { knob->getProperties().set ("has_inner_ring", true); }},
            {"centre origin, at the zero point",
             [&]
             {
                 knob->centre_origin = 1;
                 knob->setRange (-64, 63, 1);
                 knob->setValue (0, juce::dontSendNotification);
             }},
            {"disabled",
             [&]
             {
                 knob->setEnabled (false);
                 fader->setEnabled (false);
             }},
            {"enabled again",
             [&]
             {
                 knob->setEnabled (true);
                 fader->setEnabled (true);
             }},
        };

        for (const auto& step : steps)
        {
            step.apply();
            for (auto* control :
                 {static_cast<juce::Component*> (knob.get()), static_cast<juce::Component*> (fader.get())})
            {
                const auto expected = paint_with (plain, *control);
                for (int paint = 0; paint < 2; ++paint)
                    EXPECT_LE (largest_difference (paint_with (kept, *control), expected), 2)
                        << "style " << style << ", " << step.change << (control == knob.get() ? ", knob" : ", fader")
                        << ", paint " << paint;
            }
        }

        // A change of look keeps nothing of the one before.
        use_slider_style (style == 1 ? 2 : 1);
        EXPECT_LE (largest_difference (paint_with (kept, *knob), paint_with (plain, *knob)), 2)
            << "look changed from " << style;
    }
}

// The dashes of a dashed value arc are the same for every knob of one size up to its value: a page's
// first paint strokes each once, where stroking every arc afresh strokes each dash once per knob.
TEST_F (LafTest, AFirstPaintOfDashedKnobsOfOneSizeStrokesEachDashOnce)
{
    use_slider_style (1);
    qdk_gui::VoxarelleLookAndFeel fresh;
    juce::Component page;
    page.setSize (24 * 48, 48);
    juce::OwnedArray<MySlider> knobs;
    for (int i = 0; i < 24; ++i)
    {
        auto* k =
            knobs.add (make_slider (juce::Slider::RotaryHorizontalVerticalDrag, 48, 48, 0, 127, 5 + 5 * i).release());
        k->setTopLeftPosition (48 * i, 0);
        page.addAndMakeVisible (k);
    }

    page.setLookAndFeel (&fresh);
    paint_component (page);
    page.setLookAndFeel (nullptr);

    // The full ring at this size has about 20 dashes; the knobs' arcs hold about 240 between them.
    EXPECT_GT (fresh.stroked_dashes(), 0u);
    EXPECT_LE (fresh.stroked_dashes(), 24u + 24u) << "the shared dashes once, and each arc's last one";
}

// Label texts keep their layout between paints; a change of text, font, size or justification
// paints what a fresh layout paints. A page has more captions than the framework's own layout
// cache holds, so repainting one must make no layout again.
TEST_F (LafTest, KeptTextLayoutsFollowEveryChangeAndServeAWholePage)
{
    qdk_gui::VoxarelleLookAndFeel uncached;
    uncached.set_paint_caching (false);

    juce::Label label ("caption", "Cutoff");
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setSize (80, 20);
    struct Step
    {
        const char* change;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"first text", [] {}},
        {"other text", [&] { label.setText ("Resonance", juce::dontSendNotification); }},
        {"bigger font", [&] { label.setFont (juce::Font (17.0f)); }},
        {"bold", [&] { label.setFont (juce::Font (17.0f, juce::Font::bold)); }},
        {"narrower, squeezed", [&] { label.setSize (50, 20); }},
        {"two lines high", [&] { label.setSize (50, 40); }},
        {"right", [&] { label.setJustificationType (juce::Justification::centredRight); }},
        {"colour", [&] { label.setColour (juce::Label::textColourId, juce::Colour (0xffd04020)); }},
    };
    for (const auto& step : steps)
    {
        step.apply();
        EXPECT_EQ (largest_difference (paint_with (laf, label), paint_with (uncached, label)), 0) << step.change;
    }
    EXPECT_EQ (uncached.cached_text_layouts(), 0u);

    qdk_gui::VoxarelleLookAndFeel page_laf;
    juce::Component page;
    page.setSize (1600, 100);
    juce::OwnedArray<juce::Label> captions;
    for (int i = 0; i < 200; ++i)
    {
        auto* c = captions.add (new juce::Label ({}, "Control " + juce::String (i)));
        c->setBounds ((i % 20) * 80, (i / 20) * 10, 80, 10);
        page.addAndMakeVisible (c);
    }
    page.setLookAndFeel (&page_laf);
    paint_component (page);
    const auto layouts = page_laf.cached_text_layouts();
    EXPECT_EQ (layouts, 200u);
    paint_component (page);
    EXPECT_EQ (page_laf.cached_text_layouts(), layouts);
    page.setLookAndFeel (nullptr);
}
