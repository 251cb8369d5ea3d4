/*
 * Serves the program's fonts from embedded data, draws its alerts, tooltips and progress bars, and
 * supplies colour helpers for buttons and labels. Font requests reach getTypefaceForFont, which
 * answers from two shared singletons and hands what they don't cover to the framework. The palette
 * has no storage of its own: set_palette writes the colours and their count into a look-and-feel's
 * colour table, and has_palette and palette_colour read that count before trusting an entry. Alert
 * sizes follow the phone flag at the time of each call.
 */
#include "gui/controls/VoxarelleLookAndFeel.h"

#include "app/ProcessFlags.h"
#include "app/SafeXmlReader.h"

#include <VxAssets.h>

namespace qdk_gui
{
namespace
{
/** Holds the text face of the whole program, made once from the embedded font data and shared.
    Released when the framework shuts down, before its glyph bookkeeping goes away.
*/
class EmbeddedTypeface : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypeface()
        : face (juce::Typeface::createSystemTypefaceFor (vx_assets::DejaVuSans_ttf,
                                                         (size_t) vx_assets::DejaVuSans_ttfSize))
    {
    }

    // Resets the static instance pointer, which would otherwise still point at the deleted holder.
    ~EmbeddedTypeface() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr face;

    // The false permits re-creation: a request after the holder was deleted builds a new one.
    JUCE_DECLARE_SINGLETON (EmbeddedTypeface, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypeface)

juce::Typeface::Ptr embedded_typeface()
{
    return EmbeddedTypeface::getInstance()->face;
}

/** The fixed-width faces (regular and bold) that stand for "Courier New", which the organiser's
    cells ask for; made once, like the text face.
*/
class EmbeddedMonoTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedMonoTypefaces()
        : regular (juce::Typeface::createSystemTypefaceFor (vx_assets::DejaVuSansMono_ttf,
                                                            (size_t) vx_assets::DejaVuSansMono_ttfSize))
        , bold (juce::Typeface::createSystemTypefaceFor (vx_assets::DejaVuSansMonoBold_ttf,
                                                         (size_t) vx_assets::DejaVuSansMonoBold_ttfSize))
    {
    }

    ~EmbeddedMonoTypefaces() override { clearSingletonInstance(); }

    // Either may be null on its own, so the user of a face has to test the one it picked.
    const juce::Typeface::Ptr regular, bold;

    JUCE_DECLARE_SINGLETON (EmbeddedMonoTypefaces, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedMonoTypefaces)

bool is_phone() noexcept
{
    // Read anew on each call, since MainGUI_Base can change the flag while the window is being
    // built.
    return qdk_app::layout_phone.load();
}

constexpr juce::uint32 alert_button_colour = 0xff505050;
} // namespace

//==============================================================================
std::unique_ptr<juce::Drawable> create_drawable_from_svg_text (const juce::String& svg_text)
{
    // Read through the one reader that cannot hang or read past its input, like every document.
    auto document = qdk_app::SafeXmlReader::parse (svg_text);
    // ok() has to be tested first, because the tag test dereferences the element.
    if (document.ok() && document.element->hasTagName ("svg"))
        return juce::Drawable::createFromSVG (*document.element);
    return {};
}

std::unique_ptr<juce::Drawable> create_knob_drawable()
{
    return create_drawable_from_svg_text (juce::String::fromUTF8 (vx_assets::knob_svg, vx_assets::knob_svgSize));
}

VoxarelleLookAndFeel::VoxarelleLookAndFeel()
{
    knob = create_knob_drawable();
}

VoxarelleLookAndFeel::~VoxarelleLookAndFeel() = default;

juce::Typeface::Ptr VoxarelleLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Made on the first request of any kind, so that every later one shares the same object.
    auto face = embedded_typeface();
    // This is the framework's placeholder name for the default sans-serif. The style is not
    // examined, so bold and regular requests share one face.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName() && face != nullptr)
        return face;
    if (font.getTypefaceName() == fixed_width_font_name)
    {
        // Unlike the text face, these are not built until a font with the fixed-width name is
        // asked for.
        auto* mono = EmbeddedMonoTypefaces::getInstance();
        // A null face falls through to the framework's own lookup of the same name.
        if (auto chosen = font.isBold() ? mono->bold : mono->regular)
            return chosen;
    }
    return juce::LookAndFeel::getTypefaceForFont (font);
}

//==============================================================================
juce::AlertWindow* VoxarelleLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                            const juce::String& button1, const juce::String& button2,
                                                            const juce::String& button3, juce::MessageBoxIconType,
                                                            int num_buttons, juce::Component* associated)
{
    // No alert of the program shows an icon, whatever its caller asks for.
    auto* window = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3,
                                                            juce::MessageBoxIconType::NoIcon, num_buttons, associated);
    // The buttons are already children of the finished window here. A colour set on the button
    // itself takes precedence over the look-and-feel's.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (alert_button_colour));
    return window;
}

int VoxarelleLookAndFeel::getAlertWindowButtonHeight()
{
    return is_phone() ? 24 : 32;
}

juce::Font VoxarelleLookAndFeel::getAlertWindowMessageFont()
{
    return juce::Font (is_phone() ? 20.0f : 25.0f);
}

juce::Font VoxarelleLookAndFeel::getAlertWindowFont()
{
    return juce::Font (is_phone() ? 15.0f : 20.0f);
}

void VoxarelleLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 13.0f),
              findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    // Lines break at 400 pixels whatever the width passed in; width and height only place the
    // finished lines. Code that sizes the tooltip window has to measure with the same limit and
    // font, or the text will not fit.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    layout.draw (g, {0.0f, 0.0f, (float) width, (float) height});
}

void VoxarelleLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                            double progress, const juce::String& text)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.fillAll (background);

    // Only a negative progress is unknown; 1.0 and beyond are a finished, full bar.
    if (progress >= 0.0)
    {
        // One pixel is left free at each end. With width 102, progress 0.25 fills 25 pixels and
        // 1.5 fills 100. A width below 2 makes the product negative or zero, and the limits turn
        // that into 0.
        const int fill = juce::jlimit (0, juce::jmax (0, width - 2), (int) (juce::jmin (1.0, progress) * (width - 2)));
        g.setColour (foreground);
        if (height > 2)
            g.fillRect (1, 1, fill, height - 2);
    }
    else if (width > 0 && height > 0)
    {
        // Indeterminate: moving stripes.
        const int stripe = height * 2;
        // Moves one pixel every 15 ms and wraps after a full stripe period, where the pattern
        // repeats, so no jump shows. With height 20 the period is 40 pixels, or 600 ms. The height
        // test above also keeps this modulo from dividing by zero.
        const int position = (int) (juce::Time::getMillisecondCounter() / 15) % stripe;

        juce::Path stripes;
        // Each stripe is half a period wide and leans left by the bar's height: at height 20 its
        // top spans x to x + 20 and its bottom x - 20 to x. The loop runs past the right edge
        // because stripes starting there lean back into view.
        for (float x = (float) -position; x < (float) (width + stripe); x += (float) stripe)
            stripes.addQuadrilateral (x, 0.0f, x + (float) stripe * 0.5f, 0.0f, x, (float) height,
                                      x - (float) stripe * 0.5f, (float) height);

        juce::Image lozenge (juce::Image::ARGB, width, height, true);
        {
            // The inner scope ends this context, completing its drawing, before the image is used
            // as a fill.
            juce::Graphics lg (lozenge);
            drawGlassLozenge (lg, 1.0f, 1.0f, (float) (width - 2), (float) (height - 2), foreground, 0.5f, 0.0f, true,
                              true, true, true);
        }

        // The tile is as large as the bar and anchored at its origin, so the shading stays still
        // while the stripes move across it.
        g.setTiledImageFill (lozenge, 0, 0, 0.85f);
        g.fillPath (stripes);
    }

    if (text.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont ((float) height * 0.6f);
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

//==============================================================================
void set_button_highlight_colours (juce::Colour highlight, juce::Button& button)
{
    // Opaque white gets a fixed dark grey; other colours are scaled to about 53% per channel,
    // truncated, with alpha kept. For example 0xffff8000 (255, 128, 0) becomes (134, 67, 0).
    const auto off = highlight == juce::Colour (0xffffffff)
                         ? juce::Colour (0xff202020)
                         : juce::Colour ((juce::uint8) (highlight.getRed() * 0.5263158f),
                                         (juce::uint8) (highlight.getGreen() * 0.5263158f),
                                         (juce::uint8) (highlight.getBlue() * 0.5263158f), highlight.getAlpha());

    // Weighted brightness from 0 to 1, ignoring alpha. The orange (255, 128, 0) gives about 0.59
    // and so black text; its off colour (134, 67, 0) gives about 0.31 and so white text.
    const auto luminance = [] (juce::Colour c)
    { return (0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue()) / 255.0; };
    const auto text_on = [&] (juce::Colour c)
    { return luminance (c) <= 0.5 ? juce::Colours::white : juce::Colours::black; };

    button.setColour (juce::TextButton::buttonOnColourId, highlight);
    button.setColour (juce::TextButton::buttonColourId, off);
    button.setColour (juce::TextButton::textColourOnId, text_on (highlight));
    button.setColour (juce::TextButton::textColourOffId, text_on (off));
}

void VoxarelleLookAndFeel::set_palette (juce::LookAndFeel& look, const std::vector<juce::Colour>& colours)
{
    const int count = juce::jmin ((int) colours.size(), max_palette_colours);
    for (int i = 0; i < count; ++i)
        look.setColour (palette_colour_id + i, colours[(size_t) i]);
    // Written even when the count is 0, which is what removes a palette. Going from 8 colours to 3
    // leaves the ids of entries 3 to 7 set, but palette_colour no longer reaches them.
    look.setColour (palette_size_id, juce::Colour ((juce::uint32) count));
}

bool VoxarelleLookAndFeel::has_palette (const juce::LookAndFeel& look)
{
    // The first test is needed because findColour answers opaque black for an id never set, which
    // would read as a huge count.
    return look.isColourSpecified (palette_size_id) && look.findColour (palette_size_id).getARGB() > 0;
}

juce::Colour VoxarelleLookAndFeel::palette_colour (const juce::LookAndFeel& look, int index, juce::Colour fallback)
{
    // With a count of 3, indexes 0 to 2 are served and 3 gives the fallback, even if an earlier,
    // longer palette left a colour there.
    if (!look.isColourSpecified (palette_size_id) || index < 0 ||
        index >= (int) look.findColour (palette_size_id).getARGB())
        return fallback;
    return look.findColour (palette_colour_id + index);
}

void set_label_colours (juce::Label& label, juce::Colour colour)
{
    label.setColour (juce::Label::backgroundColourId, colour);
    // getBrightness is the largest channel, not the weighted sum used for buttons. Pure blue
    // therefore counts as 1.0 and gets black text here, while set_button_highlight_colours would
    // put white on it.
    label.setColour (juce::Label::textColourId,
                     colour.getBrightness() <= 0.5f ? juce::Colours::white : juce::Colours::black);
}
} // namespace qdk_gui
