#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <compare>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <tuple>
#include <memory>
#include <vector>

namespace qdk_gui
{
class MultiCombo;

/** The look-and-feel that draws every control, alert, tooltip and progress bar of the program.

    It sets no colours of its own: every colour it reads is the one set on the component, else the
    framework's V3 default. Images that small controls draw from a skin are resampled once per size
    and kept in the caches below. Message thread, except getTypefaceForFont (any thread).
*/
class VoxarelleLookAndFeel : public juce::LookAndFeel_V3
{
public:
    VoxarelleLookAndFeel();
    ~VoxarelleLookAndFeel() override;

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** The fixed-width font name that the embedded DejaVu Sans Mono answers for. */
    static constexpr auto fixed_width_font_name = "Courier New";

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int button_height) override;
    /** The font a button's text is drawn in within width pixels: smaller when one word would not
        fit, never below min_fitted_button_text.
    */
    static juce::Font fit_button_font (const juce::Font& font, const juce::String& text, int width);
    /** Where and how drawButtonText draws a button's text. */
    struct Button_Text
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<int> area;
    };
    Button_Text button_text_layout (juce::TextButton& button);
    static constexpr float min_fitted_button_text = 8.0f;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool enabled,
                      bool highlighted, bool down) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool down, int button_x, int button_y, int button_w,
                       int button_h, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    /** How much of its colour a disabled label's text keeps: half, but a marked legible text (or
        a marked combo box's) keeps enough to read, still plainly fainter than when enabled.
    */
    static float disabled_text_alpha (const juce::Label&);
    static constexpr float dimmed_text_alpha = 0.5f, legible_dimmed_text_alpha = 0.7f;

    //==============================================================================
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position, float min_position,
                           float max_position, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float position,
                                     float min_position, float max_position, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float position,
                                float min_position, float max_position, juce::Slider::SliderStyle,
                                juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion, float start_angle,
                           float end_angle, juce::Slider&) override;

    //==============================================================================
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType icon, int num_buttons,
                                          juce::Component* associated) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& text) override;

    //==============================================================================
    /** The skin's palette: the colours of the buttons that choose the synth page ("Synth" and the
        part buttons), kept as colours of the look-and-feel so that every window drawing with it
        reads the same ones. Palette colour i is colour id palette_colour_id + i. A look-and-feel
        cannot forget a colour, so palette_size_id holds how many of them are the palette: its
        ARGB value is the count (none set: no palette).
    */
    static constexpr int palette_size_id = 0x3017000;
    static constexpr int palette_colour_id = 0x3017001;
    static constexpr int max_palette_colours = 64;

    /** Replaces the palette of the look-and-feel by colours (the first max_palette_colours);
        empty removes it.
    */
    static void set_palette (juce::LookAndFeel&, const std::vector<juce::Colour>& colours);
    static bool has_palette (const juce::LookAndFeel&);
    /** Palette colour index, or fallback when the palette has no such entry. */
    static juce::Colour palette_colour (const juce::LookAndFeel&, int index, juce::Colour fallback);

    //==============================================================================
    /** Fills a button shape and strokes its highlight line and rim. */
    static void draw_button_shape (juce::Graphics&, const juce::Path& path, juce::Colour colour, float height);

    /** The colour of a value or thumb: saturation up when focused, down otherwise; lighter or
        darker while hovered or pressed.
    */
    static juce::Colour make_base_colour (juce::Colour colour, bool focused, bool over, bool down);

    /** Where the value 0 lies along the slider (0..1); the middle for a range symmetric within 1. */
    static double zero_proportion (juce::Slider&);

    /** The knob artwork (none when the stored document was not accepted). */
    const juce::Drawable* get_knob() const noexcept { return knob.get(); }

    /** Drops the knob artwork, so that drawable-styled knobs fall back to the drawn look. */
    void drop_knob()
    {
        knob.reset();
        knob_part_cache.clear();
        knob_cache.clear();
        knobs_seen.clear();
    }

    /** Parts of a control that change with its size alone (the dashed ring, the drawable artwork,
        a fader's track) are drawn once per size into an image and reused; a knob painted a second
        time as it was is kept whole; dashed value arcs keep their outlines by value, and their
        dashes by line; the layout of a label's text is kept while its text, font and area stay.
        Off, everything is made afresh on each paint; what is already kept is dropped.
    */
    void set_paint_caching (bool on)
    {
        paint_caching = on;
        knob_part_cache.clear();
        dashed_arc_cache.clear();
        dash_outline_cache.clear();
        knob_cache.clear();
        knobs_seen.clear();
        text_layout_cache.clear();
    }
    size_t cached_knob_parts() const noexcept { return knob_part_cache.size(); }
    size_t cached_text_layouts() const noexcept { return text_layout_cache.size(); }
    /** How many dashes of dashed value arcs were stroked since the look was made. */
    size_t stroked_dashes() const noexcept { return dash_strokes; }

    /** How many resampled images the knob and button caches hold (for tests and the gallery). */
    size_t cached_knob_frames() const noexcept { return knob_frame_cache.size() + centre_knob_frame_cache.size(); }
    size_t cached_button_images() const noexcept { return button_image_cache.size(); }

private:
    /** Which size-only part of a control, drawn at which place of which size, between which angles
        (for a fader's track: its width and whether it is enabled) and in which colour.
    */
    struct Knob_Part_Key
    {
        int part, x, y, w, h;
        bool centre;
        float start, end, scale;
        juce::uint32 colour = 0;
        auto operator<=> (const Knob_Part_Key&) const = default;
    };

    /** The kinds of kept parts. */
    static constexpr int dashed_ring = 0, knob_artwork = 1, fader_track = 2;

    /** A dashed value arc: centre, radius, angles, stroke width, dash length, pixel density. */
    struct Dashed_Arc_Key
    {
        float cx, cy, r, from, to, width, dash, scale;
        auto operator<=> (const Dashed_Arc_Key&) const = default;
    };

    /** A whole knob as it shows: its look (the skin's slider style), area, angles, value, colours,
        state and pixel density. The colours and flags are the ones the look draws with.
    */
    struct Knob_Key
    {
        int style, x, y, w, h;
        bool centre, inner_ring, arc_drawn;
        float start, end, angle, arc_angle, scale;
        juce::uint32 ring_colour, value_colour, inner_colour, pointer_colour;
        auto operator<=> (const Knob_Key&) const = default;
    };

    /** A kept drawing: the part of it that holds any pixel at all, and where that part lies in the
        drawing (in its pixels). Transparent borders cost as much to composite as visible pixels.
    */
    struct Kept_Image
    {
        juce::Image image;
        juce::Point<int> origin;
    };

    /** The outline that stroking the dashed arc fills, kept while caching is on. */
    juce::Path dashed_arc_outline (juce::Graphics&, Dashed_Arc_Key key);

    /** Draws the part through draw, from the cache when caching is on; area is where draw paints. */
    void draw_knob_part (juce::Graphics&, Knob_Part_Key key, const std::function<void (juce::Graphics&)>& draw);

    /** Draws text fitted into the area as Graphics::drawFittedText does, with the layout kept. */
    void draw_fitted_text (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area,
                           juce::Justification justification, int lines, float minimum_scale);

    /** Draws a whole knob through draw, from a kept image when it was painted so before. */
    void draw_whole_knob (juce::Graphics&, Knob_Key key, juce::Rectangle<int> area,
                          const std::function<void (juce::Graphics&)>& draw);

    void draw_dashed_ring_knob (juce::Graphics&, juce::Slider&, juce::Rectangle<int> area, float r, float angle,
                                float start_angle, float end_angle, float proportion);
    bool draw_skin_knob (juce::Graphics&, int x, int y, int w, int h, juce::Slider&);
    void draw_skin_slider_background (juce::Graphics&, int x, int y, int w, int h, float position,
                                      juce::Slider::SliderStyle, juce::Slider&);
    void draw_skin_slider_thumb (juce::Graphics&, int x, int y, int w, int h, float position, juce::Slider::SliderStyle,
                                 juce::Slider&);

    std::unique_ptr<juce::Drawable> knob;
    juce::OwnedArray<juce::Image> image_list_a, image_list_b;
    juce::HashMap<int, juce::Image> image_table;

    std::map<int, juce::Image> knob_frame_cache;
    std::map<int, juce::Image> image_cache_2;
    std::map<int, juce::Image> centre_knob_frame_cache;
    std::map<int, juce::Image> image_cache_4;
    /** Resampled button images by image set, pressed, width and height. */
    std::map<std::tuple<int, bool, int, int>, juce::Image> button_image_cache;
    std::map<Knob_Part_Key, Kept_Image> knob_part_cache;
    std::map<Dashed_Arc_Key, juce::Path> dashed_arc_cache;
    /** The outline of each dash of a dashed value arc, by its line, stroke width and pixel density. */
    std::unordered_map<std::string, juce::Path> dash_outline_cache;
    size_t dash_strokes = 0;
    /** Whole knobs as last painted: a page repaint draws each knob as one image. */
    std::map<Knob_Key, Kept_Image> knob_cache;
    /** Whole knobs painted once, directly: a second paint keeps the image. */
    std::set<Knob_Key> knobs_seen;
    /** Fitted text layouts by font (name, style, height, scale, kerning, flags), text, area,
        justification, lines and minimum scale. A page shows more labels than the framework's own
        layout cache keeps, so that one would make every layout again on every repaint.
    */
    using Text_Layout_Key = std::tuple<juce::String, juce::String, float, float, float, int, juce::String, int, int,
                                       int, int, int, int, float>;
    std::map<Text_Layout_Key, juce::GlyphArrangement> text_layout_cache;
    bool paint_caching = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoxarelleLookAndFeel)
};

/** The knob artwork parsed from the stored SVG document, or null when it is not accepted. */
std::unique_ptr<juce::Drawable> create_knob_drawable();

/** Parses an SVG document into a drawable; null unless the text is XML with the root "svg". */
std::unique_ptr<juce::Drawable> create_drawable_from_svg_text (const juce::String& svg_text);

/** Colours a toggle-style button from the application's highlight colour. */
void set_button_highlight_colours (juce::Colour highlight, juce::Button& button);

/** Background to colour, text white on a dark colour and black on a light one. */
void set_label_colours (juce::Label& label, juce::Colour colour);

/** The name-label offsets a combo box leaves free for its label (0, 0 unless it is a MultiCombo). */
juce::Point<int> combo_label_offsets (const juce::ComboBox&);
} // namespace qdk_gui
