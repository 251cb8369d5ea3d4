// The edition's section base in the gallery: an envelope instance after a fetch from the emulated
// instrument, with the edition's header on the desktop and the phone layouts; the ribbon and system
// sections.

#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/panels/EditionSection.h"
#include "editions/zorva/panels/RibbonSystem.h"
#include "editions/zorva/panels/SynthMain.h"

namespace vx_gallery
{
std::vector<Panel_Section> edition_base_sections()
{
    Panel_Section base{"Edition sections: header and instances after a fetch", {}};

    struct Layout
    {
        const char* caption;
        bool tablet, phone;
        int w, h;
    };
    for (const auto& l : {Layout{"desktop: 30 px header, 11 px text", false, false, 460, 230},
                          Layout{"phone: vertical header, grey A/B and Opt", true, true, 460, 230}})
    {
        qdk_app::layout_tablet = l.tablet;
        qdk_app::layout_phone = l.phone;
        {
            Fetched_Edition e;
            qdk_vx::Zorva::UIComponent_AutoSection s (e.page, "/env", 1, 5, "Env", 5,
                                                      qdk_gui::auto_section_options_init());
            s.add_controls_here (-1);
            s.create_instance_buttons (false);
            s.colour_header (juce::Colour (0xff2a6fb0));
            s.setSize (l.w, l.h);
            s.layout_grid (0, {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}});
            e.fetch();
            base.tiles.push_back ({l.caption, paint (s)});
        }
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }
    Panel_Section mixer_area{"Edition sections: ribbon and system (in the mixer's place)", {}};
    {
        Fetched_Edition e;
        qdk_vx::Zorva::Ribbon ribbon (e.page);
        qdk_vx::Zorva::System system (e.page);
        ribbon.setSize (640, 130);
        system.setSize (540, 130);
        e.fetch();
        ribbon.resized();
        system.resized();
        mixer_area.tiles.push_back ({"ribbon", paint (ribbon)});
        mixer_area.tiles.push_back ({"system", paint (system)});
    }
    Panel_Section page{"Synth page after a fetch", {}};
    {
        Fetched_Edition e;
        vx_test::Fake_Window window;
        qdk_vx::Zorva::SynthMain synth (&e.zorva.app, &window);
        synth.setSize (1600, 1000);
        e.fetch();
        synth.resized();
        page.tiles.push_back ({"desktop grid, 1600 x 1000, scaled to the sheet",
                               paint (synth).rescaled (1080, 675, juce::Graphics::highResamplingQuality)});
        synth.show_section ("/env", 5, true);
        page.tiles.push_back (
            {"envelopes expanded", paint (synth).rescaled (1080, 675, juce::Graphics::highResamplingQuality)});
    }
    return {base, mixer_area, page};
}
} // namespace vx_gallery
