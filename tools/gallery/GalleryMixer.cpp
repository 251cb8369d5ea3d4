// The mixer, amplifier, ring-noise, arpeggiator and voice panels after a fetch of a random legal
// patch from the emulated instrument, on the desktop and the phone layouts.

#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/panels/Amp.h"
#include "editions/zorva/panels/Arp.h"
#include "editions/zorva/panels/Mixer.h"
#include "editions/zorva/panels/RingNoise.h"
#include "editions/zorva/panels/Voice.h"
#include "gui/panels/ControlBuilder.h"

namespace vx_gallery
{
namespace
{
// The two flags are copied into the global layout flags by picture; the name goes only into the
// caption.
struct Layout
{
    const char* name;
    bool tablet, phone;
};

constexpr Layout desktop{"desktop", false, false};
constexpr Layout phone{"phone", true, true};

/** The main window as far as the control builder asks it: its buttons' text height. */
struct Styled_Window : vx_test::Fake_Window, qdk_gui::Main_Window_Style
{
    int get_button_font_size() override { return 15; }
};

/** Builds the panel on a freshly fetched instrument (with or without OS 2.0), lets the caller set
    switches the layout follows, and paints it at the size given.
*/
template <typename Panel>
Panel_Tile picture (const juce::String& caption, Layout layout, bool os2, int w, int h,
                    std::initializer_list<std::pair<const char*, int>> values = {})
{
    // The flags are global, so they are set before anything is built: construction, layout, fetch
    // and painting then all see the same layout.
    qdk_app::layout_tablet = layout.tablet;
    qdk_app::layout_phone = layout.phone;
    // The tile is declared outside the block, so the finished image outlives the panel, the window
    // and the edition, which are gone before the flags are put back.
    Panel_Tile tile;
    {
        Fetched_Edition e (os2);
        Styled_Window window;
        window.setSize (1200, 800);
        // The window is hooked up before the panel is constructed, so it is there for whatever the
        // panel builds.
        e.zorva.app.main_gui = &window;
        Panel panel (e.page);
        panel.setSize (w, h);
        panel.resized();
        // The fetch runs once the panel exists. A failure does not stop the gallery: the picture
        // is still taken and its caption ends in "fetch failed)".
        const bool fetched = e.fetch();
        // Applied after the fetch, so the random patch cannot replace these values. A path the set
        // does not know is skipped silently.
        for (const auto& [path, value] : values)
            if (auto* p = e.set().find_param (path))
                p->set_val (value);
        tile = {caption + " (" + layout.name + (os2 ? ", OS 2.0" : "") + (fetched ? ")" : ", fetch failed)"),
                paint (panel)};
    }
    // Back to the desktop state, so the next picture or section does not inherit this layout.
    qdk_app::layout_tablet = false;
    qdk_app::layout_phone = false;
    return tile;
}
} // namespace

std::vector<Panel_Section> mixer_sections()
{
    using namespace qdk_vx::Zorva;

    Panel_Section mixer{"Mixer, amplifier and ring noise after a fetch", {}};
    mixer.tiles.push_back (picture<Mixer> ("mixer: level, pan over routing", desktop, true, 900, 280));
    mixer.tiles.push_back (picture<Mixer> ("mixer: header at the top", phone, true, 900, 280));
    mixer.tiles.push_back (picture<Amp> ("amplifier", desktop, true, 260, 130));
    mixer.tiles.push_back (picture<Amp> ("amplifier", phone, true, 260, 130));
    mixer.tiles.push_back (picture<RingNoise> ("ring noise", desktop, true, 260, 190));
    mixer.tiles.push_back (picture<RingNoise> ("ring noise", phone, true, 260, 190));

    Panel_Section arp{"Arpeggiator after a fetch", {}};
    arp.tiles.push_back (picture<Arp> ("arpeggiator: nine columns", desktop, false, 760, 240));
    // The extra 80 pixels make room for the tenth column at about the same width: 760 / 9 and 840
    // / 10 both come to 84.
    arp.tiles.push_back (picture<Arp> ("arpeggiator: step offset in a tenth column", desktop, true, 840, 240));
    arp.tiles.push_back (picture<Arp> ("arpeggiator", phone, true, 840, 240));

    Panel_Section voice{"Voice after a fetch", {}};
    // Glide and vibrato are fixed in each voice tile, since otherwise the random patch would
    // decide which arrangement the caption has to match.
    voice.tiles.push_back (picture<Voice> ("voice: glide off, free vibrato rate", desktop, false, 760, 270,
                                           {{"/voice/glide", 0}, {"/voice/vibbpm", 0}}));
    voice.tiles.push_back (picture<Voice> ("voice: glide on, synchronised vibrato", desktop, false, 760, 270,
                                           {{"/voice/glide", 1}, {"/voice/vibbpm", 1}}));
    voice.tiles.push_back (picture<Voice> ("voice: glide off, modulation columns", desktop, true, 1000, 270,
                                           {{"/voice/glide", 0}, {"/voice/vibbpm", 0}}));
    voice.tiles.push_back (picture<Voice> ("voice: glide on, legato heads column B", desktop, true, 1000, 270,
                                           {{"/voice/glide", 1}, {"/voice/vibbpm", 1}}));
    voice.tiles.push_back (
        picture<Voice> ("voice", phone, true, 1000, 280, {{"/voice/glide", 1}, {"/voice/vibbpm", 0}}));

    return {mixer, arp, voice};
}
} // namespace vx_gallery
