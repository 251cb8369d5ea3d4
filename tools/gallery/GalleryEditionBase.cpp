// The edition's section base in the gallery: an envelope instance after a fetch from the emulated
// instrument, with the edition's header on the desktop and the phone layouts; the ribbon and system
// sections.

#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/AppState.h"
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
        // Their half of the mixer's cell on the 1700 x 850 page.
        ribbon.setSize (508, 212);
        system.setSize (508, 212);
        e.fetch();
        ribbon.resized();
        system.resized();
        mixer_area.tiles.push_back ({"ribbon", paint (ribbon)});
        mixer_area.tiles.push_back ({"system", paint (system)});
    }
    // A page wider than the sheet is scaled down to it, keeping its proportions.
    auto to_sheet = [] (const juce::Image& image)
    {
        constexpr int sheet = 1080;
        if (image.getWidth() <= sheet)
            return image;
        return image.rescaled (sheet, image.getHeight() * sheet / image.getWidth(),
                               juce::Graphics::highResamplingQuality);
    };
    // The page's sections take the part colour, as in the program's window.
    auto part_colours = [] (Fetched_Edition& e)
    {
        if (auto* s = e.zorva.app.get_app_state(); s != nullptr && s->colours.isEmpty())
            s->load_colours (juce::Array<int> ((int) qdk_vx::Zorva::AppState::edition_colour));
    };
    Panel_Section page{"Synth page after a fetch, 1700 x 850", {}};
    {
        Fetched_Edition e;
        part_colours (e);
        vx_test::Fake_Window window;
        qdk_vx::Zorva::SynthMain synth (&e.zorva.app, &window);
        synth.setSize (1700, 850);
        e.fetch();
        synth.resized();

        // Every state of the visibility table: each group expanded on its own, then the panels
        // that take the mixer's place.
        struct State
        {
            const char* caption;
            const char* prefix;
            int index;
        };
        for (const auto& st :
             {State{"desktop grid", nullptr, 0}, State{"oscillators expanded", "/osc", 3},
              State{"mutators expanded", "/mutant", 4}, State{"filters expanded", "/filter", 2},
              State{"envelopes expanded", "/env", 5}, State{"LFOs expanded", "/lfo", 5},
              State{"arpeggiator in the mixer's place", "/mixer", 0}, State{"voice in the mixer's place", "/mixer", 1},
              State{"ribbon and system in the mixer's place", "/mixer", 2},
              State{"macro and modulation panels in the mixer's place", "/mixer", 3}})
        {
            if (st.prefix != nullptr)
                synth.show_section (st.prefix, st.index, true);
            page.tiles.push_back ({st.caption, to_sheet (paint (synth))});

            // Back to the grid: any button of an expanded group closes it, "Mixer" brings the mixer back.
            if (st.prefix != nullptr && juce::String (st.prefix) != "/mixer")
                synth.show_section (st.prefix, 0, true);
        }
        synth.show_macro_panel (false, -1, -1);

        // The full-page views give the side panels the whole page: the grids of 8 macros and 32 slots.
        synth.macro_panel->setBounds (synth.getLocalBounds());
        synth.macro_panel->set_single (false);
        synth.macro_panel->setVisible (true);
        page.tiles.push_back ({"macro panel over the page (8 macros)", to_sheet (paint (*synth.macro_panel))});
        synth.macro_panel->setVisible (false);
        synth.mod_panel->setBounds (synth.getLocalBounds());
        synth.mod_panel->set_single (false);
        synth.mod_panel->setVisible (true);
        page.tiles.push_back ({"modulation panel over the page (32 slots)", to_sheet (paint (*synth.mod_panel))});
    }
    for (const bool phone : {false, true})
    {
        qdk_app::layout_tablet = !phone;
        qdk_app::layout_phone = phone;
        Fetched_Edition e;
        part_colours (e);
        vx_test::Fake_Window window;
        qdk_vx::Zorva::SynthMain synth (&e.zorva.app, &window);
        synth.setSize (phone ? 420 : 1024, phone ? 760 : 640);
        e.fetch();
        synth.resized();
        if (phone)
            page.tiles.push_back ({"phone, 420 x 760", to_sheet (paint (synth))});
        else
        {
            // Each of the tablet's pages, in a 1024 x 768 window.
            const juce::StringArray pages{"Default", "Osc", "Env & LFO", "FX", "Misc"};
            for (int i = 0; i < pages.size(); ++i)
            {
                synth.set_page (i);
                page.tiles.push_back ({"tablet, 1024 x 640, page " + pages[i], to_sheet (paint (synth))});
            }
            // Expanded groups on the tablet: the five envelopes over the amplifier's and the effects'
            // rows of "Env & LFO" (three in the effect row's narrow cells), the two filters side by side.
            using qdk_vx::Zorva::SynthMain;
            struct Expanded
            {
                const char* caption;
                int page;
                const char* prefix;
                int index;
            };
            for (const auto& st :
                 {Expanded{"tablet, page Env & LFO, envelopes expanded", SynthMain::page_env_lfo, "/env", 5},
                  Expanded{"tablet, page Default, filters expanded", SynthMain::page_default, "/filter", 2}})
            {
                synth.set_page (st.page);
                synth.show_section (st.prefix, st.index, true);
                page.tiles.push_back ({st.caption, to_sheet (paint (synth))});
                synth.show_section (st.prefix, 0, true);
            }
            synth.set_page (qdk_vx::Zorva::SynthMain::page_default);
            synth.show_section ("/mixer", 2, true);
            page.tiles.push_back (
                {"tablet, page Default, ribbon and system in the mixer's place", to_sheet (paint (synth))});
        }
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }
    return {base, mixer_area, page};
}
} // namespace vx_gallery
