// The oscillator and filter panels after a fetch of a random legal patch from the emulated
// instrument: Single and Wavescan oscillators, the vowel filter and the morphing filter, on the
// desktop and the phone layout, and the wave display's own cases.
//
// The program ships no wave files; the gallery writes a set of made-up waves into a documents
// folder of its own for the pictures to have something to draw.

#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/panels/Filter.h"
#include "editions/zorva/panels/Osc.h"
#include "platform/StandardFolders.h"

#include <cmath>
#include <cstdlib>

namespace vx_gallery
{
namespace
{
constexpr int wave_count = 219;

/** Points HOME at a folder whose documents hold a made-up wave for every wave number, and back. */
struct Gallery_Waves
{
    Gallery_Waves()
    {
        previous_home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        auto folder = qdk_platform::StandardFolders::documents().getChildFile ("Zorva_waves");
        folder.createDirectory();

        // A few harmonics whose mix changes with the wave number, so that neighbours look different.
        for (int n = 0; n < wave_count; ++n)
        {
            juce::StringArray values;
            constexpr int points = 96;
            for (int i = 0; i < points; ++i)
            {
                const double t = juce::MathConstants<double>::twoPi * i / (points - 1);
                const double v = std::sin (t) * (1.0 - (n % 7) * 0.1) + std::sin (t * (2 + n % 5)) * (n % 7) * 0.1 +
                                 (n % 3 == 0 ? 0.25 * std::sin (t * 9) : 0.0);
                values.add (juce::String (juce::jlimit (-1.0, 1.0, v), 4));
            }
            folder.getChildFile ("Wave_" + juce::String::formatted ("%03d", n) + ".txt")
                .replaceWithText (values.joinIntoString (","));
        }
    }

    ~Gallery_Waves()
    {
        setenv ("HOME", previous_home.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::TemporaryFile temp;
    juce::File home{temp.getFile()};
    juce::String previous_home;
};

struct Layout
{
    const char* name;
    bool tablet, phone;
};

constexpr Layout layouts[] = {{"desktop", false, false}, {"phone", true, true}};

struct Scoped_Layout_Flags
{
    explicit Scoped_Layout_Flags (const Layout& l)
    {
        qdk_app::layout_tablet = l.tablet;
        qdk_app::layout_phone = l.phone;
    }
    ~Scoped_Layout_Flags()
    {
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }
};

/** A panel built on a fetched edition, coloured, with its instance buttons, after the fetch. */
template <typename Panel>
juce::Image fetched_panel (const Layout& l, int instance, int w, int h,
                           const std::function<void (Fetched_Edition&, Panel&)>& after_fetch)
{
    Scoped_Layout_Flags flags (l);
    Fetched_Edition e;
    Panel p (e.page, instance);
    p.create_instance_buttons (false);
    p.colour_header (juce::Colour (0xff2a6fb0));
    p.lookAndFeelChanged();
    p.setSize (w, h);
    e.fetch();
    if (after_fetch)
    {
        after_fetch (e, p);
        e.set().refresh_controls (false); // the controls show what the tile set, as after a fetch
    }
    p.resized();
    return paint (p);
}

void set (Fetched_Edition& e, const juce::String& path, int v)
{
    if (auto* p = e.set().find_param (path))
        p->set_val (v);
}

/** A wave display of the size given with values and a bit depth, on a dark ground. */
juce::Image wave (std::vector<float> values, int bits, int w = 100, int h = 40)
{
    juce::Component ground;
    qdk_vx::Zorva::WaveDisplay d;
    ground.setSize (w + 8, h + 8);
    ground.addAndMakeVisible (d);
    d.setBounds (4, 4, w, h);
    d.samples = std::move (values);
    d.bit_depth = bits;

    juce::Image image (juce::Image::ARGB, ground.getWidth(), ground.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff181818));
    g.setColour (juce::Colour (0xff404040));
    g.drawRect (d.getBounds().expanded (1));
    ground.paintEntireComponent (g, true);
    return image;
}
} // namespace

std::vector<Panel_Section> osc_filter_sections()
{
    Gallery_Waves waves;
    using qdk_vx::Zorva::Filter;
    using qdk_vx::Zorva::Osc;

    Panel_Section oscs{"Oscillator panels after a fetch", {}};
    Panel_Section filters{"Filter panels after a fetch", {}};

    for (const auto& l : layouts)
    {
        const juce::String layout (l.name);
        const int w = l.phone ? 480 : 560, h = 240;

        oscs.tiles.push_back (
            {layout + ": osc 1 Single",
             fetched_panel<Osc> (l, 0, w, h, [] (Fetched_Edition& e, Osc&) { set (e, "/osc1/mode", 0); })});
        oscs.tiles.push_back (
            {layout + ": osc 2 Wavescan, eight slots",
             fetched_panel<Osc> (l, 1, w, h, [] (Fetched_Edition& e, Osc&) { set (e, "/osc2/mode", 1); })});
        if (!l.phone)
        {
            oscs.tiles.push_back ({layout + ": osc 3", fetched_panel<Osc> (l, 2, w, h, {})});
            oscs.tiles.push_back ({layout + ": osc 1 Single, 3 bits", fetched_panel<Osc> (l, 0, w, h,
                                                                                          [] (Fetched_Edition& e, Osc&)
                                                                                          {
                                                                                              set (e, "/osc1/mode", 0);
                                                                                              set (e, "/osc1/bitredux",
                                                                                                   10);
                                                                                          })});
        }

        filters.tiles.push_back (
            {layout + ": filter 1",
             fetched_panel<Filter> (l, 0, w, h, [] (Fetched_Edition& e, Filter&) { set (e, "/filter1/type", 2); })});
        filters.tiles.push_back (
            {layout + ": filter 1, vowel",
             fetched_panel<Filter> (l, 0, w, h,
                                    [] (Fetched_Edition& e, Filter& f) { set (e, "/filter1/type", f.vowel_type()); })});
        if (!l.phone)
            filters.tiles.push_back ({layout + ": filter 2", fetched_panel<Filter> (l, 1, w, h, {})});
    }

    Panel_Section displays{"Wave display", {}};
    displays.tiles.push_back ({"0, 1, 0, -1, 0 at 100 x 40", wave ({0, 1, 0, -1, 0}, -1)});
    displays.tiles.push_back ({"the same at 2 bits", wave ({0, 1, 0, -1, 0}, 2)});
    std::vector<float> sine;
    for (int i = 0; i < 64; ++i)
        sine.push_back ((float) std::sin (juce::MathConstants<double>::twoPi * i / 63));
    displays.tiles.push_back ({"a sine, no reduction", wave (sine, -1, 160)});
    displays.tiles.push_back ({"a sine at 3 bits", wave (sine, 3, 160)});
    displays.tiles.push_back ({"one value: a level line", wave ({0.5f}, -1)});
    displays.tiles.push_back ({"1, 2: the second beyond the top", wave ({1, 2}, -1)});
    displays.tiles.push_back ({"empty file: nothing", wave ({}, -1)});

    return {oscs, filters, displays};
}
} // namespace vx_gallery
