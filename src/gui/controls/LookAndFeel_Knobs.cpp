// Rotary knobs of VoxarelleLookAndFeel.

#include "gui/controls/ColourLookup.h"
#include "gui/controls/Controls.h"
#include "gui/controls/ResizeImage.h"
#include "app/Skin.h"
#include "gui/controls/VoxarelleLookAndFeel.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace qdk_gui
{
namespace
{
constexpr juce::uint32 ring_colour = 0xff383838;
constexpr juce::uint32 inner_line = 0xffe0e0e0;
constexpr juce::uint32 inner_line_disabled = 0xff808080;
constexpr juce::uint32 centre_disc = 0x80505050;
constexpr juce::uint32 disabled_value = 0x80606060;
constexpr juce::uint32 disabled_knob = 0x80808080;
constexpr juce::uint32 inner_ring_pie = 0xff808080;

/** How many kept parts the cache holds at most. */
constexpr size_t max_cached_knob_parts = 128;
constexpr int part_margin = 2;
constexpr size_t max_cached_dashed_arcs = 1024;
constexpr size_t max_cached_dash_outlines = 4096;
/** Whole knobs kept as images: more than a page shows. */
constexpr size_t max_cached_knobs = 512;

/** Knobs at least this big draw the filmstrip frame directly instead of a resampled copy. */
constexpr int resample_limit = 96;

/** The drawable knob's own angle ranges. */
constexpr float centre_range_start = 3.76991f, centre_range_end = 8.79646f;
constexpr float range_start = 4.04697f, range_end = 8.51941f;

/** Whether the knob shows its value on an inner ring too (the property's name is made once). */
bool has_inner_ring (const juce::Slider& slider)
{
    static const juce::Identifier name ("has_inner_ring");
    return (bool) slider.getProperties().getWithDefault (name, false);
}

bool is_centre_origin (const juce::Slider& slider)
{
    auto* s = dynamic_cast<const MySlider*> (&slider);
    return s != nullptr && s->centre_origin != 0;
}

/** Where a centre-origin value arc starts, and whether it is drawn at all (not at the zero point). */
struct ZeroArc
{
    float angle;
    bool drawn;
};

ZeroArc centre_zero_arc (juce::Slider& slider, float p, float a, float b, float start, float end)
{
    const float t = (float) VoxarelleLookAndFeel::zero_proportion (slider);
    if (std::abs (slider.getMaximum() + slider.getMinimum()) > 1.0)
        return {a + t * (b - a), std::abs (p - t) > 0.004f};
    return {start + t * (end - start), p > 0.504f || p < 0.499f};
}

juce::Path pointer_path (float half_width, float length, float angle, float cx, float cy)
{
    juce::Path p;
    p.addTriangle (-half_width, 0.0f, 0.0f, -length, half_width, 0.0f);
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    return p;
}

void fill_pie (juce::Graphics& g, juce::Rectangle<float> square, float from, float to, float inner, juce::Colour colour)
{
    juce::Path p;
    p.addPieSegment (square, from, to, inner);
    g.setColour (colour);
    g.fillPath (p);
}

/** The smallest area of the image that holds every pixel with any alpha; empty when none has. */
juce::Rectangle<int> visible_bounds (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int left = data.width, right = -1, top = data.height, bottom = -1;

    for (int y = 0; y < data.height; ++y)
    {
        const auto* row = data.getLinePointer (y);
        int first = -1, last = -1;

        for (int x = 0; x < data.width; ++x)
        {
            if (reinterpret_cast<const juce::PixelARGB*> (row + x * data.pixelStride)->getAlpha() != 0)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        }

        if (first >= 0)
        {
            left = juce::jmin (left, first);
            right = juce::jmax (right, last);
            top = juce::jmin (top, y);
            bottom = y;
        }
    }

    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

/** Draws what draw paints into the area from a kept image, made now when the cache lacks it. The
    image is made at the context's pixel density; a fractional density is drawn directly, since a
    copy would not land on the same pixel grid. A cache that reaches its limit starts again: sizes
    and values change while a window is resized or a knob is dragged.
*/
template <typename Key, typename Kept>
void draw_through_cache (juce::Graphics& g, std::map<Key, Kept>& cache, size_t limit, const Key& key,
                         juce::Rectangle<int> area, float scale, const std::function<void (juce::Graphics&)>& draw)
{
    if (area.isEmpty() || scale != std::round (scale) || scale < 1.0f)
    {
        draw (g);
        return;
    }

    auto found = cache.find (key);
    if (found == cache.end())
    {
        if (cache.size() >= limit)
            cache.clear();

        // A margin keeps the edge pixels of strokes that reach the area's rim: the destination's
        // own clip trims them as it would trim what is drawn directly.
        const int m = part_margin;
        juce::Image image (juce::Image::ARGB,
                           juce::jmax (1, (int) std::ceil ((float) (area.getWidth() + 2 * m) * scale)),
                           juce::jmax (1, (int) std::ceil ((float) (area.getHeight() + 2 * m) * scale)), true,
                           juce::SoftwareImageType());
        {
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::translation ((float) (m - area.getX()), (float) (m - area.getY()))
                                 .scaled (scale));
            draw (ig);
        }

        // Only the drawn part is kept: compositing a transparent pixel leaves the destination as
        // it was, so leaving the border out changes nothing but the time.
        const auto visible = visible_bounds (image);
        Kept kept;
        kept.origin = visible.getPosition();
        if (!visible.isEmpty())
            kept.image = visible == image.getBounds() ? image : image.getClippedImage (visible).createCopy();
        found = cache.emplace (key, std::move (kept)).first;
    }

    // An image is drawn with the opacity of the current colour: the image was drawn opaque.
    g.setOpacity (1.0f);

    const auto& kept = found->second;
    if (!kept.image.isValid())
        return;

    g.drawImageTransformed (kept.image,
                            juce::AffineTransform::translation ((float) kept.origin.x, (float) kept.origin.y)
                                .scaled (1.0f / scale)
                                .translated ((float) (area.getX() - part_margin), (float) (area.getY() - part_margin)));
}

/** Strokes a dashed version of the path: equal dashes and gaps of the given length. */
void stroke_dashed (juce::Graphics& g, const juce::Path& path, float width, float dash, juce::Colour colour)
{
    const juce::PathStrokeType stroke (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const float dashes[] = {dash, dash};
    juce::Path dashed;
    stroke.createDashedStroke (dashed, path, dashes, 2);
    g.setColour (colour);
    g.strokePath (dashed, stroke);
}
} // namespace

double VoxarelleLookAndFeel::zero_proportion (juce::Slider& slider)
{
    if (std::abs (slider.getMaximum() + slider.getMinimum()) > 1.0)
        return juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength (0.0));
    return 0.5;
}

bool VoxarelleLookAndFeel::draw_skin_knob (juce::Graphics& g, int x, int y, int w, int h, juce::Slider& slider)
{
    const auto* set = qdk_app::Skin::current().knob_set();
    if (set == nullptr)
        return false;

    const int s = juce::jmin (w, h);
    if (s <= 0)
        return true;

    const bool enabled = slider.isEnabled();
    const bool centre = is_centre_origin (slider);
    const bool big = s >= resample_limit;
    // Small knobs always take an enabled filmstrip; their disabled look is the same frame faded.
    const auto& image = centre ? ((!enabled && big) ? set->bi_disabled : set->bi_enabled)
                               : ((!enabled && big) ? set->disabled : set->enabled);

    const double lo = slider.getMinimum(), hi = slider.getMaximum(), v = slider.getValue();
    int frame = (centre && v == 0.0) ? 64 : (int) ((v - lo) / (hi - lo) * 127.0);
    frame = juce::jlimit (0, qdk_app::Skin::num_frames - 1, frame);

    const int dx = x + (w - s) / 2, dy = y + (h - s) / 2;
    const int ds = (int) ((float) s * set->height_scale);

    if (auto* mine = dynamic_cast<MySlider*> (&slider); mine != nullptr && mine->draws_mapping_fill())
        g.fillAll (mine->get_mapping_fill());

    if (!image.isValid())
        return true;

    const int fh = image.getHeight() / qdk_app::Skin::num_frames, fw = image.getWidth();
    if (fh <= 0 || fw <= 0)
        return true;

    if (big)
    {
        g.drawImage (image, dx, dy, s, ds, 0, frame * fh, fw, fh);
        return true;
    }

    auto& cache = centre ? centre_knob_frame_cache : knob_frame_cache;
    const int key = s * qdk_app::Skin::num_frames + frame;
    auto found = cache.find (key);
    if (found == cache.end())
        found = cache.emplace (key, resize_image (image.getClippedImage ({0, frame * fh, fw, fh}), s, s)).first;

    const auto& scaled = found->second;
    if (!scaled.isValid())
        return true;

    if (enabled)
        g.drawImage (scaled, dx, dy, s, ds, 0, 0, s, s);
    else
    {
        auto faded = scaled.createCopy();
        faded.multiplyAllAlphas (0.75f);
        g.drawImage (faded, dx, dy, s, ds, 0, 0, s, s);
    }
    return true;
}

void VoxarelleLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float start,
                                             float end, juce::Slider& slider)
{
    if (draw_skin_knob (g, x, y, w, h, slider))
        return;

    const int S = qdk_app::Skin::current().slider_style;
    const bool enabled = slider.isEnabled();
    const bool over = enabled && slider.isMouseOverOrDragging();
    const bool centre = is_centre_origin (slider);

    const int sm = juce::jmin (w, h);
    const float r = (float) (sm / 2 - 2);
    const float cx = (float) x + 0.5f * (float) w, cy = (float) y + 0.5f * (float) h;
    const juce::Rectangle<float> square (cx - r, cy - r, 2.0f * r, 2.0f * r);
    const auto fill = find_colour (slider, juce::Slider::rotarySliderFillColourId);
    const juce::Rectangle<int> area (x, y, w, h);

    if ((S == 2 || S == 3) && knob != nullptr)
    {
        if (r <= 0.0f)
            return;
        const float a = (centre && S == 2) ? centre_range_start : range_start;
        const float b = (centre && S == 2) ? centre_range_end : range_end;
        const float angle = a + p * (b - a);
        const auto value = enabled ? fill : juce::Colour (disabled_value);

        ZeroArc arc{start + 0.2f, S == 2 || p != 0.0f};
        if (centre)
            arc = centre_zero_arc (slider, p, a, b, start, end);

        if (S == 3)
        {
            draw_whole_knob (
                g,
                {S, x, y, w, h, centre, false, arc.drawn, start, end, angle, arc.angle, 0.0f, 0, value.getARGB(), 0, 0},
                area,
                [&] (juce::Graphics& kg)
                {
                    fill_pie (kg, square, start + 0.2f, end - 0.25f, 0.8f, juce::Colours::black);
                    if (arc.drawn && r > 2.2f)
                        fill_pie (kg, square.reduced (2.2f), arc.angle, angle, 0.92f, value);
                });
            return;
        }

        const auto pointer_colour =
            !enabled ? juce::Colour (disabled_value)
            : over   ? juce::Colour::fromFloatRGBA (fill.getFloatRed() / 1.2f, fill.getFloatGreen() / 1.2f,
                                                    fill.getFloatBlue() / 1.2f, fill.getFloatAlpha())
                     : fill;

        draw_whole_knob (
            g,
            {S, x, y, w, h, centre, false, arc.drawn, a, b, angle, arc.angle, 0.0f, 0, value.getARGB(), 0,
             pointer_colour.getARGB()},
            area,
            [&] (juce::Graphics& kg)
            {
                if (arc.drawn)
                    fill_pie (kg, square, arc.angle, angle, 0.97f, value);

                kg.setColour (pointer_colour);
                // Reaches past the value ring, but never past the control's own edge.
                kg.fillPath (pointer_path (0.5f * r, juce::jmin (1.15f * r, 0.5f * (float) sm - 1.0f), angle, cx, cy));

                const auto bounds = knob->getDrawableBounds();
                const float side = (float) (sm - 14);
                if (side > 0.0f && bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
                    draw_knob_part (kg, {knob_artwork, x, y, w, h, false, 0.0f, 0.0f, 0.0f},
                                    [&] (juce::Graphics& ag)
                                    {
                                        knob->draw (ag, 1.0f,
                                                    juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                                        .scaled (side / bounds.getWidth(), side / bounds.getHeight())
                                                        .translated ((float) x + 7.0f + (float) (w - sm) / 2.0f,
                                                                     (float) y + 7.0f + (float) (h - sm) / 2.0f));
                                    });
            });
        return;
    }

    if (r <= 1.0f)
        return;

    const float angle = start + p * (end - start);
    const auto knob_colour = enabled ? fill.withAlpha (over ? 1.0f : 0.9f) : juce::Colour (disabled_knob);
    const auto value_colour = enabled ? fill.withAlpha (over ? 1.0f : 0.9f) : juce::Colour (disabled_value);

    ZeroArc arc{start, true};
    if (centre)
        arc = centre_zero_arc (slider, p, start, end, start, end);

    if (S == 1)
    {
        draw_dashed_ring_knob (g, slider, area, r, angle, start, end, p);
        return;
    }

    const bool inner_ring = has_inner_ring (slider);
    // The band is shown at the zero point of an asymmetric range too, so the value never vanishes.
    const bool band =
        inner_ring && (arc.drawn || (centre && std::abs (slider.getMaximum() + slider.getMinimum()) > 1.0));
    const auto pointer_colour = fill.withAlpha (over ? 1.0f : 0.5f);

    // The default look: every style number but the three drawn above.
    draw_whole_knob (
        g,
        {0, x, y, w, h, centre, inner_ring, arc.drawn, start, end, angle, arc.angle, 0.0f, knob_colour.getARGB(),
         value_colour.getARGB(), band ? 1u : 0u, pointer_colour.getARGB()},
        area,
        [&] (juce::Graphics& kg)
        {
            if (arc.drawn)
                fill_pie (kg, square, arc.angle, angle, 0.7f, inner_ring ? juce::Colour (inner_ring_pie) : knob_colour);

            if (band)
            {
                const float gr = 0.9f * r;
                fill_pie (kg, {cx - gr, cy - gr, 2.0f * gr, 2.0f * gr}, arc.angle, angle, 1.1f, value_colour);
            }

            const float half = 0.5f * r;
            fill_pie (kg, {cx - half, cy - half, 2.0f * half, 2.0f * half}, start, end, 0.7f,
                      juce::Colour (centre_disc));

            kg.setColour (pointer_colour);
            kg.fillPath (pointer_path (0.1f * r, 0.77f * r, angle, cx, cy));
        });
}

void VoxarelleLookAndFeel::draw_knob_part (juce::Graphics& g, Knob_Part_Key key,
                                           const std::function<void (juce::Graphics&)>& draw)
{
    // Drawn at the context's pixel density, so that a scaled display gets a sharp copy.
    key.scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (!paint_caching)
    {
        draw (g);
        return;
    }

    draw_through_cache (g, knob_part_cache, max_cached_knob_parts, key, {key.x, key.y, key.w, key.h}, key.scale, draw);
}

namespace
{
/** Calls take with each dash of the path, split as PathStrokeType::createDashedStroke splits it
    (equal dashes and gaps of the given length), as the points of its line.
*/
template <typename Take> void for_each_dash (const juce::Path& path, float dash, Take&& take)
{
    // The same steps, in the same arithmetic, as the framework's dashing.
    std::vector<juce::Point<float>> line;
    const auto finish = [&]
    {
        if (line.size() > 1)
            take (line);
        line.clear();
    };

    juce::PathFlatteningIterator it (path, {}, juce::Path::defaultToleranceForMeasurement);
    bool first = true;
    int dash_number = 0;
    float pos = 0.0f, line_length = 0.0f, line_end = 0.0f, dx = 0.0f, dy = 0.0f;

    for (;;)
    {
        const bool solid = (dash_number++ & 1) == 0;
        pos += dash;

        while (pos > line_end)
        {
            if (!it.next())
            {
                if (solid && !first)
                    line.push_back ({it.x2, it.y2});
                finish();
                return;
            }

            if (!(solid && !first))
                finish();
            line.push_back ({it.x1, it.y1});

            dx = it.x2 - it.x1;
            dy = it.y2 - it.y1;
            line_length = juce::juce_hypot (dx, dy);
            line_end += line_length;
            first = it.closesSubPath;
        }

        const float alpha = (pos - (line_end - line_length)) / line_length;
        if (!solid)
            finish();
        line.push_back ({it.x1 + dx * alpha, it.y1 + dy * alpha});
    }
}
} // namespace

juce::Path VoxarelleLookAndFeel::dashed_arc_outline (juce::Graphics& g, Dashed_Arc_Key key)
{
    // What Graphics::strokePath fills for the dashed arc, at the same accuracy.
    key.scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::PathStrokeType stroke (key.width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    juce::Path arc;
    arc.addCentredArc (key.cx, key.cy, key.r, key.r, 0.0f, key.from, key.to, true);

    if (!paint_caching)
    {
        const float dashes[] = {key.dash, key.dash};
        juce::Path dashed, outline;
        stroke.createDashedStroke (dashed, arc, dashes, 2);
        stroke.createStrokedPath (outline, dashed, {}, key.scale);
        return outline;
    }

    auto found = dashed_arc_cache.find (key);
    if (found != dashed_arc_cache.end())
        return found->second;

    // A dash is stroked on its own as it is within the whole arc, so the outline is its dashes'
    // outlines one after the other. Arcs of one size from the same start share all their dashes
    // but the last: each is stroked once, for every value of every knob of that size.
    juce::Path outline;
    for_each_dash (arc, key.dash,
                   [&] (const std::vector<juce::Point<float>>& line)
                   {
                       std::string name (sizeof (float) * (2 * line.size() + 2), '\0');
                       std::memcpy (name.data(), line.data(), sizeof (float) * 2 * line.size());
                       std::memcpy (name.data() + sizeof (float) * 2 * line.size(), &key.width, sizeof (float));
                       std::memcpy (name.data() + sizeof (float) * (2 * line.size() + 1), &key.scale, sizeof (float));

                       auto kept = dash_outline_cache.find (name);
                       if (kept == dash_outline_cache.end())
                       {
                           if (dash_outline_cache.size() >= max_cached_dash_outlines)
                               dash_outline_cache.clear();
                           juce::Path dash, stroked, twice;
                           dash.startNewSubPath (line.front());
                           for (size_t i = 1; i < line.size(); ++i)
                               dash.lineTo (line[i]);
                           stroke.createStrokedPath (stroked, dash);
                           stroke.createStrokedPath (twice, stroked, {}, key.scale);
                           ++dash_strokes;
                           kept = dash_outline_cache.emplace (std::move (name), std::move (twice)).first;
                       }
                       outline.addPath (kept->second);
                   });

    // A dragged knob passes through many values: start again rather than grow without end.
    if (dashed_arc_cache.size() >= max_cached_dashed_arcs)
        dashed_arc_cache.clear();
    return dashed_arc_cache.emplace (key, std::move (outline)).first->second;
}

void VoxarelleLookAndFeel::draw_dashed_ring_knob (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<int> area,
                                                  float r, float angle, float start, float end, float p)
{
    const bool enabled = slider.isEnabled();
    const bool over = enabled && slider.isMouseOverOrDragging();
    const bool centre = is_centre_origin (slider);
    const bool inner_ring = has_inner_ring (slider);
    const float dash = centre ? 4.8f : 5.6f;
    const auto fill = find_colour (slider, juce::Slider::rotarySliderFillColourId);
    const float cx = (float) area.getX() + 0.5f * (float) area.getWidth();
    const float cy = (float) area.getY() + 0.5f * (float) area.getHeight();

    const float half = 0.5f * r;

    ZeroArc arc{start, true};
    if (centre)
        arc = centre_zero_arc (slider, p, start, end, start, end);

    const auto value_colour = enabled ? fill.withAlpha (over ? 1.0f : 0.9f) : juce::Colour (disabled_value);
    const auto inner_colour = juce::Colour (enabled ? inner_line : inner_line_disabled);
    const auto pointer_colour = fill.withAlpha (over ? 1.0f : 0.5f);

    const auto draw = [&] (juce::Graphics& kg)
    {
        // The ring under the value and the disc in the middle are the same at every value: they
        // are made once per size. The disc lies well inside the value arc, so drawing it first
        // changes no pixel.
        draw_knob_part (
            kg, {dashed_ring, area.getX(), area.getY(), area.getWidth(), area.getHeight(), centre, start, end, 0.0f},
            [&] (juce::Graphics& rg)
            {
                if (!centre)
                {
                    juce::Path ring;
                    ring.addCentredArc (cx, cy, r, r, 0.0f, start, end, true);
                    stroke_dashed (rg, ring, 3.0f, dash, juce::Colour (ring_colour));
                }
                else
                {
                    // Two halves from the top centre outwards, so that the dashes start at the top.
                    const float middle = start + 0.5f * (end - start);
                    juce::Path ring;
                    ring.addCentredArc (cx, cy, r, r, 0.0f, middle, end, true);
                    stroke_dashed (rg, ring, 3.0f, dash, juce::Colour (ring_colour));
                    ring.clear();
                    ring.addCentredArc (cx, cy, r, r, 0.0f, middle, start, true);
                    stroke_dashed (rg, ring, 3.0f, dash, juce::Colour (ring_colour));
                }
                fill_pie (rg, {cx - half, cy - half, 2.0f * half, 2.0f * half}, start, end, 0.7f,
                          juce::Colour (centre_disc));
            });

        if (arc.drawn)
        {
            kg.setColour (value_colour);
            kg.fillPath (dashed_arc_outline (kg, {cx, cy, r, arc.angle, angle, 3.0f, dash, 0.0f}));
            if (inner_ring)
            {
                kg.setColour (inner_colour);
                kg.fillPath (dashed_arc_outline (kg, {cx, cy, r, arc.angle, angle, 1.5f, dash, 0.0f}));
            }
        }

        kg.setColour (pointer_colour);
        kg.fillPath (pointer_path (0.1f * r, 0.77f * r, angle, cx, cy));
    };

    draw_whole_knob (g,
                     {1, area.getX(), area.getY(), area.getWidth(), area.getHeight(), centre, inner_ring, arc.drawn,
                      start, end, angle, arc.angle, 0.0f, ring_colour, value_colour.getARGB(), inner_colour.getARGB(),
                      pointer_colour.getARGB()},
                     area, draw);
}

void VoxarelleLookAndFeel::draw_whole_knob (juce::Graphics& g, Knob_Key key, juce::Rectangle<int> area,
                                            const std::function<void (juce::Graphics&)>& draw)
{
    if (!paint_caching)
    {
        draw (g);
        return;
    }

    // A page repaint finds most knobs where they were: each is then one image. A knob being turned
    // shows a new value on every paint, which no kept image serves: one is made only for a look
    // painted before, so a value shown once is drawn directly.
    key.scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (knob_cache.find (key) == knob_cache.end() && knobs_seen.insert (key).second)
    {
        if (knobs_seen.size() >= max_cached_knobs)
            knobs_seen = {key};
        draw (g);
        return;
    }

    draw_through_cache (g, knob_cache, max_cached_knobs, key, area, key.scale, draw);
}
} // namespace qdk_gui
