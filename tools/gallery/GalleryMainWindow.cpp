#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/MainGUI.h"

namespace vx_gallery
{
std::vector<Panel_Section> main_window_sections()
{
    Panel_Section section{"Main window: the editor at its default size after a fetch", {}};

    struct Layout
    {
        const char* caption;
        bool tablet;
        int w, h;
    };

    for (const auto& l : {Layout{"desktop, 1700 x 880, scaled to the sheet", false, 0, 0},
                          Layout{"tablet, 1024 x 768", true, 1024, 768}})
    {
        qdk_app::layout_tablet = l.tablet;
        qdk_app::layout_phone = false;
        {
            Fetched_Edition e;
            qdk_vx::Zorva::MainGUI window (&e.zorva.app, qdk_vx::Zorva::MainGUI::default_title, 640, 5);
            e.zorva.app.main_gui = &window;
            window.build_views (true, {});
            if (l.w > 0)
                window.setSize (l.w, l.h);
            e.fetch();
            window.resized();
            window.update_view();
            const auto image = paint (window);
            section.tiles.push_back (
                {l.caption, image.getWidth() > 1200 ? image.rescaled (1200, image.getHeight() * 1200 / image.getWidth(),
                                                                      juce::Graphics::highResamplingQuality)
                                                    : image});
            e.zorva.app.main_gui = nullptr;
        }
    }
    qdk_app::layout_tablet = false;
    return {section};
}
} // namespace vx_gallery
