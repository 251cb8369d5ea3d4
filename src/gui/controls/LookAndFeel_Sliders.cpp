// Linear sliders, slider layout, value text box and value bubble of VoxarelleLookAndFeel.

#include "gui/controls/ColourLookup.h"
#include "gui/controls/Controls.h"
#include "gui/controls/ResizeImage.h"
#include "gui/controls/SkinSliderCap.h"
#include "app/Skin.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "params/Parameter.h"

namespace qdk_gui
{
namespace
{
// Half-transparent grey in ARGB order. It stands in for the value colour of a disabled slider, so
// the user's thumb colour does not show at all in that state.
constexpr juce::uint32 disabled_value = 0x80606060;
constexpr juce::uint32 grey_thumb = 0xff808080;
constexpr juce::uint32 thumb_highlight = 0xffe0e0e0;
constexpr juce::uint32 thumb_highlight_disabled = 0xff808080;

using Style = juce::Slider::SliderStyle;

bool is_vertical_style (Style s)
{
    return s == Style::LinearVertical || s == Style::TwoValueVertical || s == Style::ThreeValueVertical;
}

bool is_horizontal_style (Style s)
{
    return s == Style::LinearHorizontal || s == Style::TwoValueHorizontal || s == Style::ThreeValueHorizontal;
}

// Bars are not counted by the vertical and horizontal tests above, so code that branches on those
// must deal with bars first, as getSliderLayout and drawLinearSlider do.
bool is_bar_style (Style s)
{
    return s == Style::LinearBar || s == Style::LinearBarVertical;
}

bool is_rotary_style (Style s)
{
    return s == Style::Rotary || s == Style::RotaryHorizontalDrag || s == Style::RotaryVerticalDrag ||
           s == Style::RotaryHorizontalVerticalDrag;
}

// Interaction state used to tint the value colour. All three flags are false on a disabled slider,
// so callers need not combine them with isEnabled themselves.
struct Pointer
{
    bool over, down, focused;
};

// Passing false to hasKeyboardFocus counts focus on the slider itself only; focus inside a child,
// such as its text box, does not make it look focused.
Pointer pointer_state (const juce::Slider& slider)
{
    const bool enabled = slider.isEnabled();
    return {enabled && slider.isMouseOverOrDragging(), enabled && slider.isMouseButtonDown(),
            enabled && slider.hasKeyboardFocus (false)};
}

// Any slider that is not a MySlider fills from its minimum, because the cast fails and the answer
// is false.
bool is_centre_origin (const juce::Slider& slider)
{
    auto* s = dynamic_cast<const MySlider*> (&slider);
    return s != nullptr && s->centre_origin != 0;
}

// Read from the current skin on each call, so a skin change takes effect at the next paint or
// layout. In this file 1 adds a highlight to the plain thumb, 2 draws a value fill with a grey
// thumb, and 3 draws a black track with a value fill and no thumb; other numbers get the gradient
// track and a plain thumb.
int slider_style_number()
{
    return qdk_app::Skin::current().slider_style;
}

// fillAll covers the whole clip region, not just the track, so this has to run before anything
// else is painted.
void fill_mapping (juce::Graphics& g, const juce::Slider& slider)
{
    if (auto* s = dynamic_cast<const MySlider*> (&slider); s != nullptr && s->draws_mapping_fill())
        g.fillAll (s->get_mapping_fill());
}

/** The value thumb of a three-value slider: a flat disc with a darker rim. */
void draw_flat_sphere (juce::Graphics& g, float x, float y, float diameter, juce::Colour colour, float thickness)
{
    if (diameter <= 0.0f)
        return;
    g.setColour (colour);
    g.fillEllipse (x, y, diameter, diameter);
    // Despite its name, thickness scales the rim's opacity; the line is always one pixel wide. The
    // half-pixel inset below keeps that line inside the disc.
    g.setColour (colour.darker (0.6f).withMultipliedAlpha (thickness));
    g.drawEllipse (x + 0.5f, y + 0.5f, diameter - 1.0f, diameter - 1.0f, 1.0f);
}

/** A range end of a two- or three-value slider: a flat arrow head pointing in the direction
    (1 right, 2 down, 3 left, 4 up), the same outline the framework's glass pointer has.
*/
void draw_flat_pointer (juce::Graphics& g, float x, float y, float diameter, juce::Colour colour, float thickness,
                        int direction)
{
    if (diameter <= 0.0f)
        return;
    juce::Path p;
    p.startNewSubPath (x + diameter * 0.5f, y);
    p.lineTo (x + diameter, y + diameter * 0.6f);
    p.lineTo (x + diameter, y + diameter);
    p.lineTo (x, y + diameter);
    p.lineTo (x, y + diameter * 0.6f);
    p.closeSubPath();
    // The outline is built with its tip at the top and turned clockwise about its centre by
    // direction quarter turns. Direction 1 gives 90 degrees, so the tip points right; 4 is a full
    // turn and leaves it pointing up.
    p.applyTransform (juce::AffineTransform::rotation ((float) direction * juce::MathConstants<float>::halfPi,
                                                       x + diameter * 0.5f, y + diameter * 0.5f));
    g.setColour (colour);
    g.fillPath (p);
    g.setColour (colour.darker (0.6f).withMultipliedAlpha (thickness));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

// Skips missing images and empty or negative sizes, so callers can pass optional skin images and
// computed lengths that may fall to zero or below. The image is stretched without keeping its
// aspect ratio.
void draw_image_in (juce::Graphics& g, const juce::Image& image, float x, float y, float w, float h)
{
    if (image.isValid() && w > 0.0f && h > 0.0f)
        g.drawImage (image, {x, y, w, h}, juce::RectanglePlacement::stretchToFit);
}
} // namespace

//==============================================================================
juce::Colour VoxarelleLookAndFeel::make_base_colour (juce::Colour colour, bool focused, bool over, bool down)
{
    // Focus raises the saturation and its absence lowers it slightly: 0.5 becomes 0.65 or 0.45.
    // The cap matters for vivid colours, since 0.8 * 1.3 would give 1.04.
    auto c = colour.withSaturation (juce::jmin (1.0f, colour.getSaturation() * (focused ? 1.3f : 0.9f)));
    // Pressed is tested before hovered because a pressed slider normally also counts as hovered,
    // and the stronger contrast has to win.
    if (down)
        return c.contrasting (0.2f);
    if (over)
        return c.contrasting (0.1f);
    return c;
}

// Ranges from 2 to 9. The drawing code subtracts the 2 again to get a track thickness or thumb
// radius of 0 to 7, and the skin cap adds 4 instead, so changing this formula resizes all of them
// as well as the layout. A 100 by 20 slider gives min(50, 10, 7) + 2 = 9.
int VoxarelleLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    return juce::jmin (slider.getWidth() / 2, slider.getHeight() / 2, 7) + 2;
}

// Only one placement flag is returned, so the bubble is not offered the other sides of the slider.
int VoxarelleLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

// Starts from the JUCE V2 layout and adjusts the track or knob area for the name label, the choice
// combo and the value box. Bars keep the V2 result untouched. Sizes are clamped at zero
// throughout, because a small slider can have less room than the insets ask for.
juce::Slider::SliderLayout VoxarelleLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto layout = juce::LookAndFeel_V2::getSliderLayout (slider);
    const auto style = slider.getSliderStyle();
    if (is_bar_style (style))
        return layout;

    // Height reserved at the top for the label and combo rows. With a label font height of 14 it
    // is 17 for a label alone, 33 for a label above a combo, 17 for a combo alone and 0 for
    // neither. A label whose orientation is 1 takes no row.
    int t = 0;
    bool combo_shown = false;
    auto* mine = dynamic_cast<MySlider*> (&slider);
    if (mine != nullptr)
    {
        const int f = mine->get_name_label_font_height();
        combo_shown = mine->choice_combo_shown();
        if (mine->name_label != nullptr && mine->label_above && mine->name_label->orientation != 1)
            t = combo_shown ? 2 * f + 5 : f + 3;
        else
            t = combo_shown ? f + 3 : 0;
    }

    const int r = getSliderThumbRadius (slider);
    auto& b = layout.sliderBounds;
    const auto text_position = slider.getTextBoxPosition();

    if (style == Style::IncDecButtons)
    {
        b.setX (b.getX() - r);
        b.setWidth (juce::jmax (b.getWidth() + 2 * r, 0));
        b.setHeight (juce::jmax (b.getHeight(), 0));
    }
    else if (is_horizontal_style (style))
    {
        // V2 insets a horizontal track by the thumb radius at each end. This takes that inset
        // back, so the fixed 8-pixel margin further down replaces it: a 200-pixel slider without
        // text box or combo ends up with a track from 8 to 192.
        b.setX (b.getX() - r);
        b.setWidth (juce::jmax (b.getWidth() + 2 * r, 0));
        const int h = juce::jmax (b.getHeight(), 0);
        b.setY (b.getY() + t);
        // Subtracting the smaller of h and t stops at zero when the label rows are taller than the
        // slider.
        b.setHeight (h - juce::jmin (h, t));
        if (combo_shown)
            b = b.withTrimmedLeft (3).withTrimmedRight (3);
        // Leaves a 3-pixel gap on the side where the value box sits, in addition to the margin
        // applied next.
        if (text_position == juce::Slider::TextBoxLeft)
            b = b.withTrimmedLeft (3);
        else if (text_position == juce::Slider::TextBoxRight)
            b.setWidth (juce::jmax (0, b.getWidth() - 3));
        b.setX (b.getX() + 8);
        b.setWidth (juce::jmax (b.getWidth() - 16, 0));
    }
    else if (is_vertical_style (style))
    {
        if (mine != nullptr)
        {
            // The offsets deliberately work for t below 13 too, where the height grows instead of
            // shrinking. With t = 0 the area starts 10 pixels higher and gains 13 in height; with
            // t = 17 it starts 7 lower and loses 4. Sliders that are not MySlider keep the V2
            // position.
            b.setY (b.getY() + (t - 10));
            b.setHeight (b.getHeight() - juce::jmin (b.getHeight(), t - 13));
        }
        b = {b.getX() + 1, b.getY() + 1, juce::jmax (b.getWidth() - 2, 0), juce::jmax (b.getHeight() - 2, 0)};
    }
    else if (is_rotary_style (style))
    {
        b.setY (b.getY() + t);
        b.setHeight (b.getHeight() - juce::jmin (b.getHeight(), t));
        if (text_position == juce::Slider::TextBoxAbove || text_position == juce::Slider::TextBoxBelow)
        {
            // Style 3 places the value box level with the middle of the knob area. This uses the
            // height left after the label rows are removed but before the knob is enlarged below,
            // so the order of these steps matters.
            if (slider_style_number() == 3)
                layout.textBoxBounds.setY (t + b.getHeight() / 2);
            if (text_position == juce::Slider::TextBoxAbove)
            {
                b.setY (b.getY() - 5);
                b.setHeight (b.getHeight() - juce::jmin (b.getHeight(), 3));
            }
            // The knob reaches over its value box.
            b.setHeight (b.getHeight() +
                         juce::jmax (juce::jmin (b.getHeight() - 15, layout.textBoxBounds.getHeight()), 0));
        }
        b = {b.getX() + 1, b.getY() + 1, juce::jmax (b.getWidth() - 2, 0), juce::jmax (b.getHeight() - 2, 0)};
    }
    return layout;
}

// Returns a new label that the calling slider takes ownership of. The label itself paints only
// text, since its background and outline are transparent; the TextEditor colours set here are
// meant for the editor that appears while a value is typed.
juce::Label* VoxarelleLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new MyLabel();
    if (auto* mine = dynamic_cast<MySlider*> (&slider))
    {
        label->set_lift_components (mine->lift_parent, mine->lift_target);
    }

    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    label->setBorderSize ({1, 1, 1, 1});

    const auto text = find_colour (slider, juce::Slider::textBoxTextColourId);
    const bool bar = is_bar_style (slider.getSliderStyle());
    label->setColour (juce::Label::textColourId, text);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::textColourId, text);
    // withAlpha replaces the alpha of the configured colour. On a bar slider the box lies over the
    // bar, so the editor stays partly see-through there and is opaque elsewhere.
    label->setColour (juce::TextEditor::backgroundColourId,
                      find_colour (slider, juce::Slider::textBoxBackgroundColourId).withAlpha (bar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, find_colour (slider, juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId,
                      find_colour (slider, juce::Slider::textBoxHighlightColourId));

    label->setFont (label->getFont().withHeight (14.0f).boldened());
    return label;
}

void VoxarelleLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>&,
                                       const juce::Rectangle<float>& body)
{
    // The arrow always aims at the bubble's own origin.
    const auto inner = body.reduced (0.5f)
                           .withWidth (juce::jmax (0.0f, body.getWidth() - 1.0f))
                           .withHeight (juce::jmax (0.0f, body.getHeight() - 1.0f));
    // The body is joined with a one-pixel square at the origin so that the allowed area contains
    // the arrow tip at (0, 0). The arrow's base is at most a fifth of the shorter side: a 100 by
    // 20 body gets a base 4 pixels wide.
    juce::Path p;
    p.addBubble (inner, body.getUnion ({0.0f, 0.0f, 1.0f, 1.0f}), {0.0f, 0.0f}, 5.0f,
                 juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    g.setColour (find_colour (bubble, juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);
    g.setColour (find_colour (bubble, juce::BubbleComponent::outlineColourId));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

//==============================================================================
void VoxarelleLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float min_position, float max_position, Style style, juce::Slider& slider)
{
    // Styles other than bars are painted in two passes, and the thumb has to come second to lie on
    // top of the track and its fill. The bar styles are painted entirely below.
    if (!is_bar_style (style))
    {
        drawLinearSliderBackground (g, x, y, width, height, position, min_position, max_position, style, slider);
        drawLinearSliderThumb (g, x, y, width, height, position, min_position, max_position, style, slider);
        return;
    }

    const bool enabled = slider.isEnabled();
    const bool centre = is_centre_origin (slider);
    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    juce::Rectangle<float> bar;
    if (style == Style::LinearBar)
    {
        if (centre)
        {
            // Fills from the middle towards the value, like the vertical bar.
            const float m = fx + (float) (width / 2);
            bar = position < m ? juce::Rectangle<float> (position, fy, m - position, fh)
                               : juce::Rectangle<float> (m, fy, position - m, fh);
        }
        else
            bar = {fx, fy, position - fx, fh};
    }
    else if (!centre)
        bar = {fx, position, fw, fh + 1.0f - position};
    else
    {
        const float m = (float) (height / 2);
        bar = position < m ? juce::Rectangle<float> (fx, position, fw, m - position)
                           : juce::Rectangle<float> (fx, m, fw, m - (fh - position));
    }

    const auto thumb = find_colour (slider, juce::Slider::thumbColourId);
    const auto base = thumb.withMultipliedSaturation (enabled ? 1.0f : 0.5f).withMultipliedAlpha (0.8f);

    if (bar.getWidth() > 0.0f && bar.getHeight() > 0.0f)
    {
        g.setGradientFill (
            juce::ColourGradient (base.brighter (0.08f), 0.0f, 0.0f, base.darker (0.08f), 0.0f, fh, false));
        g.fillRect (bar);
    }

    // One-pixel marker at the value position. It keeps the value visible when the fill is empty,
    // as at the minimum of a horizontal bar. A centred vertical bar gets no marker.
    g.setColour (enabled ? base.darker (0.2f) : juce::Colour (disabled_value));
    if (style == Style::LinearBar)
        g.fillRect (position, fy, 1.0f, fh);
    else if (!centre)
        g.fillRect (fx, position, fw, 1.0f);
}

void VoxarelleLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int w, int h, float p, float,
                                                       float, Style style, juce::Slider& slider)
{
    // The same condition guards drawLinearSliderThumb, and the two must stay alike, or a slider
    // would get a skin track with a flat thumb or the reverse. Two-value sliders stay flat under
    // every skin, while three-value ones do use the skin images.
    if (qdk_app::Skin::current().slider_set() != nullptr && style != Style::TwoValueHorizontal &&
        style != Style::TwoValueVertical)
    {
        draw_skin_slider_background (g, x, y, w, h, p, style, slider);
        return;
    }

    const bool enabled = slider.isEnabled();
    const auto pointer = pointer_state (slider);
    const int S = slider_style_number();
    // Here r is the thickness of the track, 7 pixels at most, and it is centred across the slider.
    const float r = (float) (getSliderThumbRadius (slider) - 2);
    const float fx = (float) x, fy = (float) y, fw = (float) w, fh = (float) h;

    const auto k = find_colour (slider, juce::Slider::trackColourId);
    const auto col1 = k.overlaidWith (juce::Colour (enabled ? 0x13000000u : 0x09000000u));
    const auto col2 = k.overlaidWith (juce::Colour (0x06000000u));
    const auto value_colour = enabled ? make_base_colour (find_colour (slider, juce::Slider::thumbColourId),
                                                          pointer.focused, pointer.over, pointer.down)
                                      : juce::Colour (disabled_value);

    const bool centre = is_centre_origin (slider);
    const double lo = slider.getMinimum(), hi = slider.getMaximum();
    // Tells ranges like -64 to 64, whose zero lies in the middle, from ranges like -20 to 80. A
    // range of 0 to 0 also counts as symmetric, which keeps it away from the division in the
    // vertical branch.
    const bool symmetric = std::abs (lo) == std::abs (hi);

    // S = 3 has a plain black track; the others a soft gradient with a thin contrasting outline,
    // which is the same at every value: it is made once per size and colour.
    const auto draw_track = [&] (juce::Rectangle<float> track, const juce::ColourGradient& gradient)
    {
        if (S == 3)
        {
            g.setColour (juce::Colours::black);
            g.fillRect (track);
            return;
        }
        // The braces form the key under which the finished track is kept. Everything the lambda
        // draws with has to follow from these values; a new input that is left out would show a
        // stale picture. The value fill changes with each move, so it is painted separately
        // afterwards.
        draw_knob_part (
            g, {fader_track, x, y, w, h, is_vertical_style (style), r, enabled ? 1.0f : 0.0f, 0.0f, k.getARGB()},
            [&] (juce::Graphics& tg)
            {
                tg.setGradientFill (gradient);
                tg.fillRect (track);
                juce::Path path;
                path.addRectangle (track);
                tg.setColour (k.contrasting (0.5f));
                tg.strokePath (path,
                               juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            });
    };

    if (!is_vertical_style (style))
    {
        const float iy = fy + 0.5f * fh - 0.5f * r;
        draw_track ({fx, iy, fw, r}, juce::ColourGradient (col1, 0.0f, iy, col2, 0.0f, iy + r, false));

        if (S == 2 || S == 3)
        {
            // q is the value's distance from the left end and m the middle. With w = 100 and fx =
            // 0, q = 30 fills 20 pixels from the value to the middle, and q = 80 fills 50 - (100 -
            // 80) = 30 pixels from the middle to the value.
            const float q = p - fx, m = (float) (w / 2);
            juce::Rectangle<float> fill;
            if (!centre)
                fill = {fx + 1.0f, iy + 2.0f, q, r - 4.0f};
            else if (q < m)
                fill = {symmetric ? p + 1.0f : p, iy + 2.0f, m - q, r - 4.0f};
            else
                fill = {fx + m, iy + 2.0f, m - (fw - q), r - 4.0f};
            g.setColour (value_colour);
            // The fill is inset by 2 pixels on both long sides, so a track of 4 pixels or less
            // leaves nothing to paint.
            if (!fill.isEmpty())
                g.fillRect (fill);
        }
        return;
    }

    const float ix = fx + 0.5f * fw - 0.5f * r;
    draw_track ({ix, fy, r, fh}, juce::ColourGradient (col1, ix, 0.0f, col2, ix + r, 0.0f, false));

    if (S == 2 || S == 3)
    {
        // Distance from the top, so it gets smaller as the value rises.
        const float q = p - fy;
        juce::Rectangle<float> fill;
        if (!centre)
            fill = {ix + 2.0f, p - 1.0f, r - 4.0f, fh - q};
        else if (symmetric)
        {
            const float m = (float) (h / 2);
            fill = q < m ? juce::Rectangle<float> (ix + 2.0f, p - 1.0f, r - 4.0f, m - q)
                         : juce::Rectangle<float> (ix + 2.0f, fy + m, r - 4.0f, m - (fh - q));
        }
        else
        {
            // Pixels per value unit, with z the distance from the top to the zero point, for a
            // range that spans zero. For -20 to 80 on 100 pixels, s = 1 and z = 80: value 70 gives
            // q = 20 and fills 61 pixels from just above the value down to zero, while value -10
            // gives q = 90 and fills 10 pixels below it.
            const float s = fh / (float) (std::abs (hi) + std::abs (lo));
            const float z = (float) (int) (std::abs (hi) * s);
            fill = q < z ? juce::Rectangle<float> (ix + 2.0f, p - 1.0f, r - 4.0f, z - q + s)
                         : juce::Rectangle<float> (ix + 2.0f, fy + z, r - 4.0f, q - z);
        }
        g.setColour (value_colour);
        if (!fill.isEmpty())
            g.fillRect (fill);
    }

    // Only vertical sliders get here, since the horizontal branch has returned. The line rises
    // from half a track thickness below the track, and a level of 127 gives its full length: with
    // fh = 100 and r = 7, level 64 gives 103.5 * 64 / 127, cut to 52 pixels.
    if (auto* mine = dynamic_cast<MySlider*> (&slider); mine != nullptr && mine->level_line)
    {
        const float lx = ix + 0.5f * r;
        const float yb = (float) (int) (fy + 0.5f * r + fh);
        const float length = (float) (int) ((fh + 0.5f * r) * (float) mine->level / 127.0f);
        g.setColour (mine->level_colour ? juce::Colours::white : juce::Colours::red);
        g.drawLine (lx, yb, lx, yb - length, 1.0f);
    }
}

void VoxarelleLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int w, int h, float p, float pmin,
                                                  float pmax, Style style, juce::Slider& slider)
{
    if (qdk_app::Skin::current().slider_set() != nullptr && style != Style::TwoValueHorizontal &&
        style != Style::TwoValueVertical)
    {
        draw_skin_slider_thumb (g, x, y, w, h, p, style, slider);
        return;
    }

    const int S = slider_style_number();
    // Returns ahead of the switch, so style 3 also shows no range arrows on two- and three-value
    // sliders; only its fill indicates a value.
    if (S == 3)
        return;

    const bool enabled = slider.isEnabled();
    const auto pointer = pointer_state (slider);
    const float m = (float) (getSliderThumbRadius (slider) - 2);
    const float fx = (float) x, fy = (float) y, fw = (float) w, fh = (float) h;
    const auto colour = enabled ? make_base_colour (find_colour (slider, juce::Slider::thumbColourId), pointer.focused,
                                                    pointer.over, pointer.down)
                                : juce::Colour (disabled_value);
    const float thickness = enabled ? 0.8f : 0.3f;

    switch (style)
    {
        case Style::ThreeValueVertical:
            draw_flat_sphere (g, fx + 0.5f * fw - m, p - m, 2.0f * m, colour, thickness);
            // A three-value slider is a two-value slider with a disc for the current value, so it
            // goes on to draw both range ends too.
            [[fallthrough]];
        case Style::TwoValueVertical:
            // The minimum's arrow sits left of the centre line and points right, the maximum's
            // sits right of it and points left. The limits on x pull them inwards when the slider
            // is too narrow for two arrows side by side.
            draw_flat_pointer (g, juce::jmax (0.0f, fx + 0.5f * fw - 2.0f * m), pmin - m, 2.0f * m, colour, thickness,
                               1);
            draw_flat_pointer (g, juce::jmin (fx + fw - 2.0f * m, fx + 0.5f * fw), pmax - juce::jmin (0.4f * fw, m),
                               2.0f * m, colour, thickness, 3);
            return;
        case Style::ThreeValueHorizontal:
            draw_flat_sphere (g, p - m, fy + 0.5f * fh - m, 2.0f * m, colour, thickness);
            [[fallthrough]];
        case Style::TwoValueHorizontal:
            draw_flat_pointer (g, pmin - juce::jmin (0.4f * fh, m), juce::jmax (0.0f, fy + 0.5f * fh - 2.0f * m),
                               2.0f * m, colour, thickness, 2);
            draw_flat_pointer (g, pmax - m, juce::jmin (fy + fh - 2.0f * m, fy + 0.5f * fh), 2.0f * m, colour,
                               thickness, 4);
            return;
        default:
            break;
    }

    const bool vertical = is_vertical_style (style);
    // The bar lies across the direction of travel. With m = 7 it is 21 wide and up to 4 high on a
    // vertical slider, and 3.5 wide and 14 high on a horizontal one.
    const auto thumb =
        vertical ? juce::Rectangle<float> (fx + (float) (w / 2) - 1.5f * m + 0.5f, p - 1.0f, 3.0f * m,
                                           juce::jmin (4.0f, 0.1f * fh))
                 : juce::Rectangle<float> (p - 0.25f * m, fy + (float) (h / 2) - m + 0.5f, 0.5f * m, 2.0f * m);

    // withAlpha overrides the half transparency of the disabled grey, so a disabled thumb is
    // opaque. Style 2 ignores both the hover and the disabled state.
    g.setColour (S == 2 ? juce::Colour (grey_thumb) : colour.withAlpha (pointer.over ? 0.5f : 1.0f));
    g.fillRect (thumb);

    if (S == 1)
    {
        g.setColour (juce::Colour (enabled ? thumb_highlight : thumb_highlight_disabled));
        const auto inner =
            vertical
                ? juce::Rectangle<float> (thumb.getX() + 1.0f, thumb.getY() + 1.0f, 3.0f * m - 2.0f, 0.5f * m - 2.0f)
                : juce::Rectangle<float> (thumb.getX() + 1.0f, thumb.getY() + 1.0f, 0.5f * m - 2.0f, 2.0f * m - 2.0f);
        // The inner area is 0.5 * m - 2 across its short side, so it vanishes once m is 4 or less
        // and a small thumb stays plain.
        if (!inner.isEmpty())
            g.fillRect (inner);
    }
}

//==============================================================================
void VoxarelleLookAndFeel::draw_skin_slider_background (juce::Graphics& g, int x, int y, int w, int h, float p,
                                                        Style style, juce::Slider& slider)
{
    // Dereferenced without a test: callers must have checked that the current skin has a slider
    // set, as drawLinearSliderBackground does.
    const auto& set = *qdk_app::Skin::current().slider_set();
    const bool enabled = slider.isEnabled();
    const float r = (float) (getSliderThumbRadius (slider) - 2);
    const float fx = (float) x, fy = (float) y, fw = (float) w, fh = (float) h;
    const double lo = slider.getMinimum(), hi = slider.getMaximum(), v = slider.getValue();
    const bool centre = is_centre_origin (slider);

    fill_mapping (g, slider);

    if (is_vertical_style (style))
    {
        const float tx = fx + 0.5f * fw - 0.5f * r;
        // Height of the cap, 40 percent of the track within 10 to 40 pixels.
        // skin_vertical_cap_area uses the same formula and has to match. For fh = 100 and fy = 0,
        // T is 40, the track image starts at 10 and H is 90, so the image still ends at the slider
        // area's bottom.
        const float T = (float) juce::jlimit (10, 40, (int) (0.4f * fh));
        const float top = fy + 0.5f * T - 10.0f;
        const float H = fh - 0.5f * T + 10.0f;

        if (!set.v_filmstrip.isValid())
        {
            draw_image_in (g, set.v_track, tx, top, r, H);
            draw_image_in (g, set.v_track_overlay, tx, top, r, H);
        }

        float shortening = 0.0f;
        auto* mine = dynamic_cast<MySlider*> (&slider);
        if (set.v_indicator.isValid() && mine != nullptr && mine->parameter != nullptr && mine->parameter->kind_set)
        {
            const auto scaled = resize_image (set.v_indicator, (int) (r + 20.0f), (int) (H - 16.0f));
            draw_image_in (g, scaled, tx - 10.0f, top + 8.0f, r + 20.0f, H - 16.0f);
            // The indicator ends 8 pixels above the track's end, and the fill that starts from the
            // minimum is cut by the same amount.
            shortening = 8.0f;
        }

        if (set.v_filmstrip.isValid())
        {
            // Frames are stacked from top to bottom in one image, with the minimum in the first.
            // The value maps to 0 to 127, rounded down: 50 in a range of 0 to 100 picks frame 63.
            // The frame is drawn unscaled at the component's origin, and it replaces track, fill
            // and cap.
            const int frame = (int) ((v - lo) / (hi - lo) * 127.0);
            const int fh_frame = set.v_filmstrip.getHeight() / qdk_app::Skin::num_frames;
            g.drawImage (set.v_filmstrip, 0, 0, set.v_filmstrip.getWidth(), fh_frame, 0, frame * fh_frame,
                         set.v_filmstrip.getWidth(), fh_frame);
            return;
        }

        const auto& fill = enabled ? set.v_fill : set.v_fill_disabled;
        if (!fill.isValid())
            return;
        if (!centre)
        {
            // Uses the slider's value instead of p, because the track image has its own top and
            // height. With H = 90, top = 10 and value 75 of 0 to 100, the fill starts at 32 and is
            // 68 high before shortening.
            const float yf = (float) (int) ((hi - v) / (hi - lo) * H + top);
            draw_image_in (g, fill, tx, yf, r, H + top - yf - shortening);
        }
        else
        {
            // Between the zero point (the middle for a symmetric range) and the value.
            const float zero = top + (float) (1.0 - zero_proportion (slider)) * H;
            const float value = (float) ((hi - v) / (hi - lo) * H + top);
            // The smaller y is the upper end whichever side of zero the value lies on, so one call
            // covers both directions.
            draw_image_in (g, fill, tx, juce::jmin (zero, value), r, std::abs (zero - value));
        }
        return;
    }

    const float ty = fy + 0.5f * fh - 0.5f * r;
    draw_image_in (g, set.h_track, fx, ty, fw, r);
    draw_image_in (g, set.h_track_overlay, fx, ty, fw, r);

    const auto& fill = enabled ? set.h_fill : set.h_fill_disabled;
    if (!fill.isValid())
        return;
    if (!centre)
    {
        // Stops half a track thickness short of the value position. Near the minimum the result
        // can be negative, and nothing is drawn then.
        const float fill_w = (float) (int) (p - 0.5f * r - fx);
        if (fill_w >= 0.0f)
            draw_image_in (g, fill, fx, ty, fill_w, r);
    }
    else
    {
        const float m = (float) (w / 2), c = fx + m;
        if (p < c)
            draw_image_in (g, fill, p + 1.0f, ty, c - p - 1.0f, r);
        else
            draw_image_in (g, fill, c, ty, p - fx - (fw - m), r);
    }
}

// Area of the cap in the slider's coordinates, computed from the value and the track alone.
// Minimum, maximum and value are cut to whole numbers, so the cap moves in steps of one unit. An
// empty range puts it at the top instead of dividing by zero.
juce::Rectangle<float> skin_vertical_cap_area (juce::Slider& slider, juce::Rectangle<int> track)
{
    const float l = (float) (slider.getLookAndFeel().getSliderThumbRadius (slider) + 4);
    const float fy = (float) track.getY(), fh = (float) track.getHeight();
    const float T = (float) juce::jlimit (10, 40, (int) (0.4f * fh));
    const int imax = (int) slider.getMaximum(), iv = (int) slider.getValue(), imin = (int) slider.getMinimum();
    const float proportion = imax == imin ? 0.0f : (float) (imax - iv) / (float) (imax - imin);
    // The cap's centre ends a little short of the track's end; the cap's lower half would then hang
    // below the slider, so its travel stops where the cap's bottom meets the slider's.
    const float travel =
        juce::jmax (0.0f, juce::jmin ((float) (int) (fh - 0.5f * T - 5.0f), (float) slider.getHeight() - T - fy));
    return {(float) track.getX() + (float) (track.getWidth() / 2) - 1.5f * l + 0.5f, fy + proportion * travel, 3.0f * l,
            T};
}

void VoxarelleLookAndFeel::draw_skin_slider_thumb (juce::Graphics& g, int x, int y, int w, int h, float p, Style style,
                                                   juce::Slider& slider)
{
    const auto& set = *qdk_app::Skin::current().slider_set();
    const float l = (float) (getSliderThumbRadius (slider) + 4);
    const float fy = (float) y;

    if (is_vertical_style (style))
    {
        // A filmstrip frame already contains the cap, and a range without a whole unit of span
        // gives it nowhere to move, so neither gets one.
        if (set.v_filmstrip.isValid() || (int) slider.getMaximum() == (int) slider.getMinimum())
            return;
        const auto area = skin_vertical_cap_area (slider, {x, y, w, h});
        draw_image_in (g, set.v_thumb, area.getX(), area.getY(), area.getWidth(), area.getHeight());
        return;
    }

    if (set.h_filmstrip.isValid())
        return;
    // The cap is l wide and twice as high, centred on p and on the track's middle. The casts cut
    // its corner to whole pixels so the image is not placed between them.
    draw_image_in (g, slider.isEnabled() ? set.h_thumb : set.h_thumb_disabled, (float) (int) (p - 0.5f * l),
                   (float) (int) (fy + (float) (h / 2) - l + 0.5f), l, 2.0f * l);
}
} // namespace qdk_gui
