// Buttons, toggles, tick boxes, combo boxes and labels of VoxarelleLookAndFeel.

#include "app/ProcessFlags.h"
#include "gui/controls/ColourLookup.h"
#include "gui/controls/Controls.h"
#include "gui/controls/LegibleText.h"
#include "gui/controls/ResizeImage.h"
#include "app/Skin.h"
#include "gui/controls/VoxarelleLookAndFeel.h"

#include <VxAssets.h>

#include <optional>

namespace qdk_gui
{
namespace
{
constexpr juce::uint32 button_rim = 0xff202020;
constexpr juce::uint32 image_overlay = 0x40303030;
// Out of 255, so the stored colour covers a tinted button image at about 30 %.
constexpr juce::uint8 tint_alpha = 0x4c;
constexpr juce::uint32 disabled_box = 0xff181818;
constexpr juce::uint32 disabled_tick = 0xff808080;

/** Buttons at least this big in both directions let the graphics context scale their image. */
constexpr int resample_limit = 96;

/** How many fitted text layouts the look-and-feel keeps before it starts again. */
constexpr size_t max_cached_text_layouts = 2048;

/** The paging-arrow glyphs, decoded once for the process. */
const juce::Image& arrow_image (bool left)
{
    // Data that cannot be decoded gives an invalid Image, which is kept as well; the caller tests
    // isValid before drawing it.
    static const juce::Image left_arrow =
        juce::ImageFileFormat::loadFrom (vx_assets::arrow_left_png, (size_t) vx_assets::arrow_left_pngSize);
    static const juce::Image right_arrow =
        juce::ImageFileFormat::loadFrom (vx_assets::arrow_right_png, (size_t) vx_assets::arrow_right_pngSize);
    return left ? left_arrow : right_arrow;
}

/** A component's numeric property; -1 when absent. */
int int_property (const juce::Component& c, const char* name)
{
    // A stored -1 cannot be told from a missing property, so callers treat -1 as "not set" and
    // fall back to their own default.
    return (int) c.getProperties().getWithDefault (name, -1);
}

bool bool_property (const juce::Component& c, const char* name)
{
    return (bool) c.getProperties().getWithDefault (name, false);
}

// Capped at full saturation: 0.8 with a factor of 1.3 would be 1.04 and becomes 1.
juce::Colour with_saturation_factor (juce::Colour c, float factor)
{
    return c.withSaturation (juce::jmin (1.0f, c.getSaturation() * factor));
}

/** The image set a MyTextButton draws from, or null when it is drawn as a shape. */
const qdk_app::Skin::ButtonImages* image_set_of (const juce::Button& button)
{
    // A non-null result proves that the button is a MyTextButton. The static_casts in
    // drawButtonBackground rest on this, so keep the type check if another kind of button gets
    // images.
    if (auto* b = dynamic_cast<const MyTextButton*> (&button))
        return qdk_app::Skin::current().button_set (b->image_set_index);
    return nullptr;
}

/** Side margin of a button text that needs the room. */
constexpr int narrow_text_indent = 2;

int text_width (const juce::Font& font, const juce::String& text)
{
    // Rounded up, so a text of 41.2 px counts as 42 and is not taken to fit into 41.
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

juce::Font VoxarelleLookAndFeel::fit_button_font (const juce::Font& font, const juce::String& text, int width)
{
    // A single word wider than a narrow button (touch layouts make the text large) is drawn
    // smaller rather than cut down to an ellipsis; a caption of several words may still wrap.
    const int needed = text_width (font, text);
    // The width test also protects the division and scaling below: an area with no width would
    // otherwise ask for a font of zero or negative height.
    if (needed <= width || width <= 0 || text.containsChar (' '))
        return font;

    // Text width grows about in step with font height: a word 100 px wide at height 20 in a 60 px
    // area gives 20 * 60 / 100 = 12. Rounding down leaves a little slack, and
    // min_fitted_button_text stops the shrinking even if the word then still does not fit.
    const float fitted = font.getHeight() * (float) width / (float) needed;
    return font.withHeight (juce::jmax (min_fitted_button_text, std::floor (fitted)));
}

//==============================================================================
void VoxarelleLookAndFeel::draw_button_shape (juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                              float height)
{
    g.setColour (colour);
    g.fillPath (path);

    // Both lines take their strength from the fill, so a faded button gets faded edges. With a
    // fill alpha of 0.9 and brightness 0.5, a is 0.36 and the white line gets 0.36 * 0.25 = 0.09.
    const float a = colour.getFloatAlpha() * 0.4f;
    const float b = colour.getBrightness();
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // A thin white line just inside the top edge, brighter on brighter buttons.
    if (height > 0.0f)
    {
        // The transform maps y to k * y + k, which pulls both horizontal edges inwards. For height
        // 20, k is 0.92: a top edge at 0.5 moves to 1.38 and a bottom edge at 20.5 to 19.78. The
        // height test above keeps a tiny button's inner shape, whose height can be 0 or less, away
        // from this division.
        const float k = (height - 1.6f) / height;
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, a * b * b)));
        g.strokePath (path, stroke, juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, k, k));
    }

    // Drawn after the white line so that the dark edge stays on top where the two overlap. This
    // colour is also what the context is left with on return.
    g.setColour (juce::Colours::black.withAlpha (a));
    g.strokePath (path, stroke);
}

void VoxarelleLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                 const juce::Colour& background, bool highlighted, bool down)
{
    const int w = button.getWidth(), h = button.getHeight();
    const bool enabled = button.isEnabled();

    const bool left_arrow = bool_property (button, "left_arrow");
    const bool right_arrow = bool_property (button, "right_arrow");
    if (left_arrow || right_arrow)
    {
        // If both properties are set, the left arrow wins. An arrow button gets no background at
        // all, even when its image is invalid.
        const auto& arrow = arrow_image (left_arrow);
        if (arrow.isValid())
        {
            // The glyph is drawn at half size, so half its height is centred: 40 px in a button 30
            // high gives (30 - 20) / 2 = 5. The translation follows the scaling, so the 10 px side
            // offset is not halved.
            const int ih = arrow.getHeight();
            g.setOpacity (enabled ? 1.0f : 0.5f);
            g.drawImageTransformed (arrow,
                                    juce::AffineTransform::scale (0.5f).translated (10.0f, (float) ((h - ih / 2) / 2)));
        }
        return;
    }

    // Focus is shown by saturation and the disabled state by alpha, both applied before the hover
    // and press contrast, so the states combine. Only the shape drawing further down uses this
    // colour; image buttons ignore it.
    auto base = with_saturation_factor (background, button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha (enabled ? 0.9f : 0.5f);

    if (const auto* set = image_set_of (button))
    {
        // A button that is toggled on shows the same image as one held down. The pressed image is
        // not tinted by the stored colour.
        const bool pressed = button.getToggleState() || down;
        const auto& image = pressed ? set->pressed : set->normal;
        const bool tint = !pressed && static_cast<MyTextButton&> (button).tint;

        if (tint || highlighted || down)
        {
            // Coloured images are drawn afresh on each paint and bypass the cache, which holds
            // plain copies only. An empty image or button gives no size to stretch from or to.
            if (!image.isValid() || w <= 0 || h <= 0)
                return;
            // Hover and press take precedence over the tint: a tinted button under the mouse shows
            // the grey overlay instead of its stored colour, not both.
            const auto overlay = (highlighted || down)
                                     ? juce::Colour (image_overlay)
                                     : static_cast<MyTextButton&> (button).stored_colour.withAlpha (tint_alpha);
            juce::DrawableImage drawable (image);
            drawable.setOverlayColour (overlay);
            drawable.drawWithin (g, {0.0f, 0.0f, (float) w, (float) h}, juce::RectanglePlacement::stretchToFit, 1.0f);
        }
        else if (w >= resample_limit && h >= resample_limit)
        {
            g.drawImage (image, 0, 0, w, h, 0, 0, image.getWidth(), image.getHeight());
        }
        else
        {
            // A button of 200 x 30 comes here, since both sides must reach resample_limit for
            // direct scaling. Width and height are both part of the key, so each size gets its own
            // resampled copy and the draw below is one to one.
            const int index = static_cast<MyTextButton&> (button).image_set_index;
            // Only one side needs to be small to get here: the other may be any width.
            const auto key = std::make_tuple (index, pressed, w, h);
            auto found = button_image_cache.find (key);
            if (found == button_image_cache.end())
                found = button_image_cache.emplace (key, resize_image (image, w, h)).first;
            // A failed resize is kept too, so it is not tried again on later paints; the button
            // then simply shows no image.
            const auto& scaled = found->second;
            if (scaled.isValid())
                g.drawImage (scaled, 0, 0, w, h, 0, 0, scaled.getWidth(), scaled.getHeight());
        }
        return;
    }

    // contrasting() returns the colour already overlaid with black or white.
    const auto fill_colour = down ? base.contrasting (0.2f) : highlighted ? base.contrasting (0.1f) : base;

    // The outer shape is one pixel smaller than the button in each direction and would have no
    // area here.
    if (w - 1 <= 0 || h - 1 <= 0)
        return;

    const float r = (float) qdk_app::Skin::current().corner_radius;
    const bool cl = button.isConnectedOnLeft(), cr = button.isConnectedOnRight();
    const bool ct = button.isConnectedOnTop(), cb = button.isConnectedOnBottom();
    // A corner is rounded only when neither of its two sides joins a neighbour. With a button
    // connected on the left alone, both left corners are square and both right ones round, so a
    // row reads as one bar.
    const bool tl = !(cl || ct), tr = !(ct || cr), bl = !(cl || cb), br = !(cb || cr);

    juce::Path outer;
    // The half-pixel inset puts the one-pixel edge stroke on whole pixels. The inner shape starts
    // one pixel further in and is two pixels smaller, which leaves the outer one visible as a rim
    // around it.
    outer.addRoundedRectangle (0.5f, 0.5f, (float) (w - 1), (float) (h - 1), r, r, tl, tr, bl, br);
    draw_button_shape (g, outer, juce::Colour (button_rim), (float) (h - 1));

    juce::Path inner;
    inner.addRoundedRectangle (1.5f, 1.5f, (float) (w - 3), (float) (h - 3), r, r, tl, tr, bl, br);
    draw_button_shape (g, inner, fill_colour, (float) (h - 3));

    if (auto* b = dynamic_cast<MyTextButton*> (&button))
        if (b->selected_outline && b->getRadioGroupId() != 0 && b->getToggleState())
        {
            // Only a chosen member of a radio group gets this. The 2 px stroke centred on 3.5
            // covers 2.5 to 4.5, inside the inner shape. No colour is set here: the stroke uses
            // the translucent black that draw_button_shape left in the context.
            juce::Path outline;
            outline.addRoundedRectangle (3.5f, 3.5f, (float) (w - 7), (float) (h - 7), r, r, true, true, true, true);
            g.strokePath (outline,
                          juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
}

juce::Font VoxarelleLookAndFeel::getTextButtonFont (juce::TextButton& button, int button_height)
{
    // An own height of -1 means none was given; any other negative value counts by its size, so
    // -14 gives 14.
    int size = 20;
    if (auto* b = dynamic_cast<MyTextButton*> (&button); b != nullptr && b->own_font_height != -1)
        size = std::abs (b->own_font_height);
    // For a button 24 high this is min (16.8, 20) = 16.8. If the button is marked and the floor is
    // 20, the text is raised to 20; a floor of 30 would stop at the button's 24.
    float height = juce::jmin (0.7f * (float) button_height, (float) size);
    if (qdk_gui::legible_text::is_marked (button))
        height = juce::jmax (height, juce::jmin (qdk_gui::legible_text::floor_height(), (float) button_height));
    // A button without height would otherwise ask for a font of height 0.
    return juce::Font (juce::jmax (1.0f, height));
}

// The steps depend on each other in this order: the font sets the margins, the margins decide
// between the full text and the short name, the chosen text may take the side margins back, and
// only then is the font shrunk to the final width. A caller must draw with the returned font, text
// and area together.
VoxarelleLookAndFeel::Button_Text VoxarelleLookAndFeel::button_text_layout (juce::TextButton& button)
{
    const int w = button.getWidth(), h = button.getHeight();
    Button_Text result;
    result.font = getTextButtonFont (button, h);

    auto* mine = dynamic_cast<MyTextButton*> (&button);

    // 30 % of the height up to 4 px: a button 10 high gets 3, one 30 high gets 4.
    int v_indent = juce::jmin (4, juce::roundToInt (0.3f * (float) h));
    if (mine != nullptr && mine->own_v_indent != -1)
        v_indent = mine->own_v_indent;
    // A text raised to the legible floor takes the margins above and below it.
    if (qdk_gui::legible_text::is_marked (button))
        v_indent = juce::jmin (v_indent, juce::jmax (0, (int) ((float) h - result.font.getHeight()) / 2));

    // For a 60 x 24 button with a 16.8 px font this is min (10, 12 / 2 + 2) = 8, leaving 44 px for
    // the text; connected on the left it is 12 / 4 + 2 = 5. An own indent replaces the result and
    // is also kept when the text does not fit.
    const int divisor = button.isConnectedOnLeft() ? 4 : 2;
    int h_indent =
        juce::jmin (juce::roundToInt (0.6f * result.font.getHeight()), (juce::jmin (w, h) / 2) / divisor + 2);
    if (mine != nullptr && mine->own_h_indent != -1)
        h_indent = mine->own_h_indent;

    // The short name is chosen against the full margins, so it is used even where the long text
    // would have fitted with the narrow ones.
    result.text = button.getButtonText();
    if (mine != nullptr && mine->name.isNotEmpty() && text_width (result.font, result.text) > w - 2 * h_indent)
        result.text = mine->name;

    // A narrow button gives its side margins to a text that would not fit before the text shrinks.
    if (text_width (result.font, result.text) > w - 2 * h_indent && (mine == nullptr || mine->own_h_indent == -1))
        h_indent = juce::jmin (h_indent, narrow_text_indent);

    result.area = {h_indent, v_indent, w - 2 * h_indent, h - 2 * v_indent};
    // Done last because the width may just have grown: a 50 px word in the 60 px button gets 56 px
    // with 2 px margins and keeps its size.
    result.font = fit_button_font (result.font, result.text, result.area.getWidth());
    return result;
}

void VoxarelleLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto layout = button_text_layout (button);
    if (layout.area.getWidth() <= 0 || layout.area.getHeight() <= 0)
        return;

    // When the button is on, the image set's own text colour replaces the looked-up one, because
    // the text then lies on the pressed image.
    const bool on = button.getToggleState();
    auto colour = find_colour (button, on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    if (on)
        if (const auto* set = image_set_of (button))
            colour = set->text_on_colour;
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (layout.font);
    // Two lines at most: fit_button_font leaves a text with spaces at its size and relies on this
    // to wrap it.
    g.drawFittedText (layout.text, layout.area, juce::Justification::centred, 2);
}

void VoxarelleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const int w = button.getWidth(), h = button.getHeight();

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (find_colour (button, juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, w, h);
    }

    // Without the property the text takes 75 % of the height, up to 15: a button 24 high gives min
    // (18, 15) = 15 and a box of 16.5.
    float f = (float) int_property (button, "font_size");
    if (f == -1.0f)
        f = juce::jmin (0.75f * (float) h, 15.0f);

    const bool has_text = button.getButtonText().isNotEmpty();
    float box_w = 1.1f * f, box_h = 1.1f * f;
    if (!has_text)
    {
        // With no text the box may fill the button. "square" limits its width by the height, since
        // drawTickBox sizes the square from the width alone.
        box_w = (float) (w - 4);
        box_h = (float) (h - 4);
        if (bool_property (button, "square"))
            box_w = box_h = (float) juce::jmin (w - 4, h);
    }

    // The y passed here and the centring inside drawTickBox cancel the box height out: for a
    // height of 24 the 14.85 px square starts at 3.75 + 0.825 = 4.575, which is (24 - 14.85) / 2.
    drawTickBox (g, button, 4.0f, ((float) h - box_h) * 0.5f, box_w, box_h, button.getToggleState(), button.isEnabled(),
                 highlighted, down);

    // For the 16.5 px box this is 16, so the text starts at 21, just past the square's right edge
    // at 4 + 14.85. The 7 taken from the width is that gap of 5 plus 2 px at the right.
    const int t = (int) box_w;
    if (has_text && f > 0.0f && w - t - 7 > 0)
    {
        g.setColour (find_colour (button, juce::ToggleButton::textColourId));
        g.setFont (f);
        // This has to follow setColour, which would set the opacity again. It replaces the text
        // colour's alpha instead of multiplying it.
        if (!button.isEnabled())
            g.setOpacity (0.5f);
        g.drawFittedText (button.getButtonText(), t + 5, 0, w - t - 7, h, juce::Justification::centredLeft, 10);
    }
}

void VoxarelleLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                        float h, bool ticked, bool enabled, bool, bool)
{
    const float s = 0.9f * w;
    // Written as a negated test so that a NaN width is turned away as well.
    if (!(s > 0.0f))
        return;
    // The square's side comes from w alone; h only centres it vertically.
    const float top = y + (h - s) / 2.0f;

    juce::Colour box (disabled_box);
    if (enabled)
    {
        // The mouse state is read from the component, and the two flags passed for it are ignored.
        // The box is at full strength under the mouse and at 0.4 otherwise.
        const bool active =
            component.isEnabled() && (component.isMouseOverOrDragging() || component.isMouseButtonDown());
        box = find_colour (component, juce::TextButton::buttonOnColourId).withAlpha (active ? 1.0f : 0.4f);
    }
    g.setColour (box);
    g.fillRect (x, top, s, s);

    if (ticked)
    {
        const auto fill =
            enabled ? find_colour (component, juce::ToggleButton::tickColourId) : juce::Colour (disabled_tick);
        g.setColour (fill);
        // Leaves a 2 px frame of the box colour all round; a square under 4 px gets a fill of no
        // size, not a negative one.
        const float side = juce::jmax (s - 4.0f, 0.0f);
        g.fillRect (x + 2.0f, top + 2.0f, side, side);

        // A tick mark on the filled square, so a ticked box never reads as a plain lit square.
        if (side >= 4.0f)
        {
            const juce::Rectangle<float> r (x + 2.0f, top + 2.0f, side, side);
            juce::Path tick;
            // The points are fractions of the filled square, so the mark scales with it: short
            // stroke down to the right, then the long one up.
            tick.startNewSubPath (r.getRelativePoint (0.2f, 0.52f));
            tick.lineTo (r.getRelativePoint (0.42f, 0.75f));
            tick.lineTo (r.getRelativePoint (0.8f, 0.25f));
            g.setColour (fill.contrasting (1.0f));
            // The line is 16 % of the side but at least 1.5 px, so the minimum applies to fills
            // below about 9.4 px.
            g.strokePath (tick, juce::PathStrokeType (juce::jmax (1.5f, side * 0.16f), juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
    }
}

//==============================================================================
juce::Point<int> combo_label_offsets (const juce::ComboBox& box)
{
    // The offset is the room the name label takes from the box: x when it stands on the left, y
    // when it stands above. Drawing, font and text placement all start from this value, so they
    // must keep using it together.
    if (auto* multi = dynamic_cast<const MultiCombo*> (&box); multi != nullptr && multi->has_name_label())
    {
        if (multi->is_label_on_left())
            return {multi->name_label_width, 0};
        return {0, multi->extra_height + multi->get_label_size()};
    }
    return {};
}

namespace
{
/** The box height a combo box draws and places its text at, and the arrow extent with it. */
std::pair<int, int> combo_box_height (const juce::ComboBox& box, int height, int top)
{
    // An explicit box_height wins, then the font_size property plus any extra_height, then
    // whatever the name label leaves. A font_size of 14 with an extra_height of 6 gives a box of
    // 20, however tall the component is.
    auto* multi = dynamic_cast<const MultiCombo*> (&box);
    if (multi != nullptr && multi->box_height != -1)
        return {multi->box_height, multi->box_height};
    const int font_size = int_property (box, "font_size");
    if (font_size != -1)
    {
        const int hb = font_size + (multi != nullptr ? multi->extra_height : 0);
        return {hb, hb};
    }
    // Only the arrow extent is clamped here. The box height can be negative when the label needs
    // more than the component has, so callers clamp it themselves.
    return {height - top, juce::jmax (height - top, 0)};
}

/** What the border of the label a combo box shows its text in takes of its height (the
    framework's label's own border: 1 above, 1 below). */
constexpr int combo_text_border = 2;

// A plain ComboBox has the arrow cell; a MultiCombo has it only with the standard look.
// positionComboBoxText asks the same question, so text and arrow agree on the room.
bool combo_shows_arrow (const juce::ComboBox& box)
{
    auto* multi = dynamic_cast<const MultiCombo*> (&box);
    return multi == nullptr || multi->standard_look;
}
} // namespace

void VoxarelleLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    const auto offset = combo_label_offsets (box);
    // The arrow cell is up to 16 px wide and sits at the component's right edge, whatever the
    // label offset.
    const int a = height < 0 ? 0 : juce::jmin (height, 16);
    const int ax = width - juce::jmin (height, 16);
    const auto [hb, e] = combo_box_height (box, height, offset.y);

    const juce::Rectangle<int> area (offset.x, offset.y, juce::jmax (0, width - offset.x), juce::jmax (0, hb));
    g.setColour (find_colour (box, juce::ComboBox::backgroundColourId));
    g.fillRect (area);

    // Focus changes both the frame's colour and its thickness, from 1 to 2 px; a disabled box does
    // not show it.
    const bool focused = box.isEnabled() && box.hasKeyboardFocus (false);
    const auto outline = find_colour (box, focused ? juce::ComboBox::buttonColourId : juce::ComboBox::outlineColourId);
    g.setColour (outline);
    g.drawRect (area, focused ? 2 : 1);

    if (!combo_shows_arrow (box))
        return;

    g.drawRect (ax, offset.y, a, juce::jmax (0, hb), 1);

    const float fa = (float) a, fe = (float) e, fx = (float) ax, t = (float) offset.y;
    // These come to 0.2 and 0.25. With an extent of 20, the upper triangle has its tip at 5 and
    // base at 9, the lower one its base at 11 and tip at 15, leaving a 2 px gap around the middle.
    const float low = 0.5f - 0.3f, quarter = 0.45f - 0.2f;
    juce::Path arrows;
    arrows.addTriangle (fx + 0.5f * fa, t + quarter * fe, fx + low * fa, t + 0.45f * fe, fx + 0.8f * fa,
                        t + 0.45f * fe);
    arrows.addTriangle (fx + 0.5f * fa, t + 0.75f * fe, fx + low * fa, t + 0.55f * fe, fx + 0.8f * fa, t + 0.55f * fe);
    g.setColour (find_colour (box, juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath (arrows);
}

juce::Font VoxarelleLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // f is the wanted size and v the height left below the name label; the smaller one decides.
    float f = (float) int_property (box, "font_size");
    float v = (float) (box.getHeight() - combo_label_offsets (box).y);

    // The phone flag is tested first and wins if both are set. Only the desktop branch also limits
    // the text to 85 % of the height.
    if (qdk_app::layout_phone.load())
        f = f == -1.0f ? 15.0f : f;
    else if (qdk_app::layout_tablet.load())
        f = f == -1.0f ? 20.0f : f;
    else
    {
        f = f == -1.0f ? 16.0f : f;
        v *= 0.85f;
    }
    // A desktop box 24 high without properties gives min (20.4, 16) - 2 = 14.
    float height = juce::jmin (v, f) - 2.0f;
    // A marked box's text reaches the screen at the legible floor as far as its text label's
    // room (the box less the label's border) allows.
    if (qdk_gui::legible_text::is_marked (box))
    {
        // Uses the drawn box height, not the component's, since box_height or font_size can make
        // the box smaller. The 24 px box has room for 22, so a floor of 20 raises the text from 14
        // to 20.
        const auto room =
            combo_box_height (box, box.getHeight(), combo_label_offsets (box).y).first - combo_text_border;
        height = juce::jmax (height, juce::jmin (qdk_gui::legible_text::floor_height(), (float) room));
    }
    // A box too small for any text still gets a font the framework accepts.
    return juce::Font (juce::jmax (1.0f, height));
}

void VoxarelleLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto offset = combo_label_offsets (box);
    const int width = box.getWidth() - offset.x;
    const int hl = combo_box_height (box, box.getHeight(), offset.y).first;

    // A box 120 wide and 24 high leaves 104 px for the text beside the arrow cell. Inside this
    // method the name hides the text_width function above.
    const int text_width = combo_shows_arrow (box) ? width - juce::jmin (hl, 16) : width;
    label.setBounds (offset.x, offset.y, juce::jmax (0, text_width), juce::jmax (0, hl));
    // The font must follow the same box height as the bounds just set, so both are renewed
    // together.
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void VoxarelleLookAndFeel::draw_fitted_text (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                             juce::Justification justification, int lines, float minimum_scale)
{
    // Both paths must give the same picture; the cache only saves repeating the text layout.
    if (!paint_caching)
    {
        g.drawFittedText (text, area, justification, lines, minimum_scale);
        return;
    }
    // Checked before the key is built, so text outside the area being repainted costs neither a
    // layout nor a cache entry.
    if (text.isEmpty() || area.isEmpty() || !g.clipRegionIntersects (area))
        return;

    const auto font = g.getCurrentFont();
    // Everything that shapes or places the glyphs has to be in the key, or a text would be drawn
    // with another one's layout. The position belongs to it because the kept glyphs have absolute
    // coordinates. Colour is left out on purpose: it is applied on drawing, so one layout serves
    // enabled and dimmed text.
    Text_Layout_Key key{font.getTypefaceName(),
                        font.getTypefaceStyle(),
                        font.getHeight(),
                        font.getHorizontalScale(),
                        font.getExtraKerningFactor(),
                        font.getStyleFlags(),
                        text,
                        area.getX(),
                        area.getY(),
                        area.getWidth(),
                        area.getHeight(),
                        justification.getFlags(),
                        lines,
                        minimum_scale};

    auto found = text_layout_cache.find (key);
    if (found == text_layout_cache.end())
    {
        // Value texts change all the time: start again rather than grow without end.
        if (text_layout_cache.size() >= max_cached_text_layouts)
            text_layout_cache.clear();

        juce::GlyphArrangement arrangement;
        arrangement.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                                   (float) area.getHeight(), justification, lines, minimum_scale);
        // The key is moved from here and must not be used afterwards. Assigning found also
        // replaces the iterator that a clear of the cache made invalid.
        found = text_layout_cache.emplace (std::move (key), std::move (arrangement)).first;
    }
    // Takes the context's current colour, so the caller sets it first.
    found->second.draw (g);
}

float VoxarelleLookAndFeel::disabled_text_alpha (const juce::Label& label)
{
    // The label inside a combo box need not be marked itself: its parent's mark counts too. A
    // label without a parent gives a null box.
    const auto* box = dynamic_cast<const juce::ComboBox*> (label.getParentComponent());
    const bool legible =
        qdk_gui::legible_text::is_marked (label) || (box != nullptr && qdk_gui::legible_text::is_marked (*box));
    return legible ? legible_dimmed_text_alpha : dimmed_text_alpha;
}

void VoxarelleLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const int w = label.getWidth(), h = label.getHeight();
    g.fillAll (find_colour (label, juce::Label::backgroundColourId)); // keeps the current colour

    auto* mine = dynamic_cast<MyLabel*> (&label);
    std::optional<juce::Colour> outline; // the colour of the frame, when this paint sets it
    if (mine != nullptr && mine->rounded_outline)
    {
        // This path hides the optional of the same name until the block ends, so the rounded frame
        // does not affect the decision about the rectangular one at the end.
        juce::Path outline;
        outline.addRoundedRectangle (5.5f, 2.5f, (float) (w - 11), (float) (h - 5), 2.0f);
        g.strokePath (outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    if (!label.isBeingEdited())
    {
        // One alpha dims both the text and the frame. While the label is being edited this whole
        // branch is skipped, since the editor shows the text.
        const float alpha = label.isEnabled() ? 1.0f : disabled_text_alpha (label);
        const auto font = getLabelFont (label);
        g.setColour (find_colour (label, juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        if (mine != nullptr && mine->orientation == 1)
        {
            // The rotation must be undone before the frame is drawn, or that would be turned as
            // well.
            g.saveState();
            // About a quarter turn: a point (x, y) lands at (-y, x). The text drawn at (0, -5)
            // therefore has its baseline 5 px from the left edge and runs downwards from the top.
            const float angle = 1.5708f;
            g.addTransform (juce::AffineTransform (std::cos (angle), -std::sin (angle), 0.0f, std::sin (angle),
                                                   std::cos (angle), 0.0f));
            g.drawSingleLineText (label.getText(), 0, -5);
            g.restoreState();
        }
        else
        {
            const auto border = label.getBorderSize();
            const auto area = border.subtractedFrom (label.getLocalBounds());
            auto text = label.getText();
            // A legible caption on the desktop takes its short name only where its words do not
            // wrap into its lines.
            const int lines_there = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
            // An area 30 high with a 14 px font has 2 lines, so a marked caption is too wide only
            // if its words need 3. A word wider than the area makes lines_needed return its large
            // number, which selects the short name too. An unmarked label is measured as a single
            // line.
            const bool too_wide = qdk_gui::legible_text::is_marked (label)
                                      ? qdk_gui::legible_text::lines_needed (text, font.getHeight(),
                                                                             (float) area.getWidth()) > lines_there
                                      : text_width (font, text) > area.getWidth();
            // An unmarked label on the desktop keeps its full text here and is left to the fitting
            // below.
            if ((qdk_app::is_phone_or_tablet() || qdk_gui::legible_text::is_marked (label)) && mine != nullptr &&
                mine->name.isNotEmpty() && too_wide)
                text = mine->name;
            // A legible caption that wraps breaks between its words, never inside one.
            else if (qdk_gui::legible_text::is_marked (label) && lines_there > 1 && !too_wide)
                text = qdk_gui::legible_text::wrapped (text, font.getHeight(), (float) area.getWidth());

            // The same quotient as lines_there, so a text wrapped above is drawn with the line
            // count it was checked against.
            const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
            if (area.getWidth() > 0 && area.getHeight() > 0)
                draw_fitted_text (g, text, area, label.getJustificationType(), lines,
                                  label.getMinimumHorizontalScale());
        }

        // Remembered as well as set, so the end of the method can tell a transparent frame and
        // skip it.
        outline = find_colour (label, juce::Label::outlineColourId).withMultipliedAlpha (alpha);
        g.setColour (*outline);
    }
    else if (label.isEnabled())
    {
        outline = find_colour (label, juce::Label::outlineColourId);
        g.setColour (*outline);
    }

    // Most labels have no outline: a transparent one would change no pixel.
    if (!outline.has_value() || !outline->isTransparent())
        g.drawRect (0, 0, w, h, 1);
}
} // namespace qdk_gui
