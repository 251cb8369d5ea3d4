// The main window with its keyboard page (the "Keys" view), on the desktop and the tablet.

#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/MainGUI.h"

namespace vx_gallery
{
// Builds a new edition and window for each layout, so nothing carries over from the desktop
// picture to the tablet one.
std::vector<Panel_Section> window_keyboard_sections()
{
    Panel_Section section{"Main window: the keyboard page", {}};
    constexpr int sheet_width = 1200;

    struct Layout
    {
        const char* caption;
        bool tablet;
        int w, h;
    };

    // A width of 0 keeps the size the window gave itself.
    for (const auto& l :
         {Layout{"desktop, scaled to the sheet", false, 0, 0}, Layout{"tablet, 1024 x 768", true, 1024, 768}})
    {
        qdk_app::layout_tablet = l.tablet;
        qdk_app::layout_phone = false;
        {
            // Declared before the window, so it outlives the window that points to its
            // application.
            Fetched_Edition e;
            qdk_vx::Zorva::MainGUI window (&e.zorva.app, qdk_vx::Zorva::MainGUI::default_title, 640, 5);
            e.zorva.app.main_gui = &window;
            window.build_views (true, {});
            if (l.w > 0)
                window.setSize (l.w, l.h);
            window.resized();
            window.set_view (qdk_gui::MainGUI_Base::view_keyboard);
            const auto image = paint (window);
            // Wider pictures shrink in proportion: 1600 x 900 would become 1200 x 675, while the
            // tablet's 1024 stays as it is.
            section.tiles.push_back (
                {l.caption, image.getWidth() > sheet_width
                                ? image.rescaled (sheet_width, image.getHeight() * sheet_width / image.getWidth(),
                                                  juce::Graphics::highResamplingQuality)
                                : image});
            // Cleared while the window still exists, so the application is not left pointing to a
            // destroyed one.
            e.zorva.app.main_gui = nullptr;
        }
    }
    qdk_app::layout_tablet = false;
    return {section};
}
} // namespace vx_gallery
