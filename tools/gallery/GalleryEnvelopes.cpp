// Envelopes in the gallery: the drawing of each type with its handles, a few special states, the
// value bubble and the editor bound to the edition's first envelope.

#include "GalleryPanels.h"
#include "GalleryEdition.h"

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/panels/Envelope.h"
#include "gui/panels/EnvelopeDisplay.h"
#include "midi/MIDIProcessor.h"

namespace vx_gallery
{
namespace
{
using qdk_gui::EnvelopeDisplay;
using D = EnvelopeDisplay;

// Paints a component off screen, so no window has to be open. The background goes in first because
// the component is drawn over it. paintEntireComponent() includes the children, and its true
// argument leaves the component's own alpha level out of the drawing.
juce::Image paint_on_background (juce::Component& c)
{
    // A component without a size still gets an image of one pixel by one, since an image must not
    // have a width or height of zero.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff202020)); // the section background the display sits on
    c.paintEntireComponent (g, true);
    return image;
}

// Sets the stage times and levels only. Curves, colour and quantising keep what the display
// already has, so a caller that wants them sets them separately.
void typical_values (EnvelopeDisplay& d)
{
    d.delay = 40;
    d.attack = 50;
    d.attack_level = 110;
    d.ad_time = 60;
    d.ad_level = 70;
    d.hold = 40;
    d.decay = 80;
    d.sustain = 80;
    d.release = 90;
}

// The position in the array is the type number, so the order has to follow the numbers set_type()
// takes, or the captions name the wrong shape. The upper bound 8 is written by hand and has to
// grow with the list; a number outside 0 to 8 gives "?" and does not read past the array.
const char* type_name (int type)
{
    static const char* names[] = {"none", "ADSR", "AHD", "AHDSR", "A-AD-DSR", "AD", "DAHDSR", "DADSR", "AR"};
    return type >= 0 && type <= 8 ? names[type] : "?";
}
} // namespace

std::vector<Panel_Section> envelope_sections()
{
    std::vector<Panel_Section> sections;

    // Here touch changes only the size and the title. The process's layout flags are left alone.
    for (const bool touch : {false, true})
    {
        // Touch layouts give the display more room for fingers.
        const int w = touch ? 404 : 244, h = touch ? 164 : 104;
        Panel_Section section{touch ? "Envelopes: tablet layout" : "Envelopes: desktop", {}};

        // Type 0 is left out because it has its own tile further down. Each type gets a new
        // display, so nothing carries over between pictures.
        for (int type = 1; type <= 8; ++type)
        {
            EnvelopeDisplay d (nullptr);
            d.setBounds (0, 0, w, h);
            d.set_type (type);
            typical_values (d);
            section.tiles.push_back ({type_name (type), paint_on_background (d)});
        }

        // The special states are pictured once, at the desktop size: that section ends with 8 + 7
        // = 15 tiles, the tablet one with 8.
        if (!touch)
        {
            // This one display serves four tiles in a row, and each change stays in force for the
            // next. Moving a tile therefore changes what it shows.
            EnvelopeDisplay d (nullptr);
            d.setBounds (0, 0, w, h);
            d.set_type (D::DAHDSR);
            typical_values (d);
            d.attack_curve = 0.5;
            d.decay_curve = 1.0;
            d.release_curve = 1.0;
            d.line_colour = juce::Colour (0xff60c0ff);
            section.tiles.push_back ({"DAHDSR, curves, skin colour", paint_on_background (d)});

            d.hold = 0;
            d.attack_curve = d.decay_curve = d.release_curve = 0;
            section.tiles.push_back ({"hold 0: overlapping handles", paint_on_background (d)});

            d.quantise_steps = 5;
            section.tiles.push_back ({"quantised, 5 steps", paint_on_background (d)});

            // Quantising goes off again so that this tile differs from the "hold 0" one only by
            // being disabled; hold is still 0.
            d.quantise_steps = 0;
            d.setEnabled (false);
            section.tiles.push_back ({"disabled", paint_on_background (d)});

            EnvelopeDisplay none (nullptr);
            none.setBounds (0, 0, w, h);
            none.set_type (0);
            section.tiles.push_back ({"no type: frame only", paint_on_background (none)});

            // The value bubble as it floats above a hovered handle.
            D::PopupDisplayComponent bubble (nullptr);
            bubble.text = "Attack: 50; Hold: 0 (SHIFT to drag)";
            bubble.setAllowedPlacement (juce::BubbleComponent::above);
            // Positioning works out the bubble's bounds from its content and the allowed side, so
            // the text and placement have to be set before it.
            bubble.setPosition (juce::Rectangle<int> (0, 60, 300, 10), 15, 10);
            bubble.setTopLeftPosition (0, 0);
            section.tiles.push_back ({"value bubble", paint_on_background (bubble)});

            // The editor on the edition's first envelope, drawn from the parameters' values.
            Edition_Set edition;
            // The editor keeps to the set it is given, so the set is declared first and is
            // destroyed after it.
            qdk_gui::Envelope envelope (&edition.set);
            envelope.setBounds (0, 0, w, h);
            // A patch's values, set before binding so that the editor draws them at once.
            for (auto [suffix, share] : {std::pair{"/delay", 0.1},
                                         {"/attack", 0.3},
                                         {"/hold", 0.2},
                                         {"/decay", 0.5},
                                         {"/sustain", 0.6},
                                         {"/release", 0.7}})
                if (auto* p = edition.set.find_param (juce::String ("/env1") + suffix))
                    p->set_val ((int) (p->midi.max * share));
            // The values above are shares of each parameter's maximum, cut to whole numbers: with
            // a maximum of 127, a share of 0.5 gives 63.
            envelope.set_type (D::DAHDSR, "/env1");
            // Gives each stage of the display its parameter's own maximum, so that value and range
            // are in the same units when the editor is painted. A parameter that is not found
            // leaves its field as it was.
            for (auto [suffix, field] : {std::pair{"/delay", &D::delay_max},
                                         {"/attack", &D::attack_max},
                                         {"/hold", &D::hold_max},
                                         {"/decay", &D::decay_max},
                                         {"/sustain", &D::sustain_max},
                                         {"/release", &D::release_max}})
                if (auto* p = edition.set.find_param (juce::String ("/env1") + suffix))
                    envelope.display.*field = p->midi.max;
            section.tiles.push_back ({"editor on envelope 1", paint_on_background (envelope)});
        }

        sections.push_back (std::move (section));
    }

    return sections;
}
} // namespace vx_gallery
