// The edition's section base in the gallery: an envelope instance after a fetch from the emulated
// instrument, with the edition's header on the desktop and the phone layouts.

#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/panels/EditionSection.h"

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
    return {base};
}
} // namespace vx_gallery
