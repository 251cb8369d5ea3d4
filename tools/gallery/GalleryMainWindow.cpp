/*
 * Produces the main window pictures for the gallery's contact sheet. Each section supplies one
 * preparation callback, which runs once per layout on a newly built window that is then painted
 * into an image and stored as a captioned tile. The layout flags are process-wide state, set
 * before a window is constructed and cleared after it is destroyed, so pictures have to be made
 * one at a time.
 */
#include "GalleryInstrument.h"
#include "GalleryPanels.h"
#include "GalleryWindow.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/MainGUI.h"

namespace vx_gallery
{
juce::Image paint_edition_window (bool tablet, int width, int height,
                                  const std::function<void (qdk_vx::Zorva::MainGUI&, Fetched_Edition&)>& prepare)
{
    // The contact sheet is 1100 wide: a wider picture would lose its right-hand side.
    constexpr int sheet_width = 1080;

    qdk_app::layout_tablet = tablet;
    qdk_app::layout_phone = false;
    juce::Image image;
    {
        // Declared before the window so that it is destroyed after it: the window is given a
        // pointer to the app inside this object.
        Fetched_Edition e;
        qdk_vx::Zorva::MainGUI window (&e.zorva.app, qdk_vx::Zorva::MainGUI::default_title, 640, 5);
        e.zorva.app.main_gui = &window;
        window.build_views (true, {});
        // A width of 0 keeps the size the window has after build_views, and the height is then
        // ignored.
        if (width > 0)
            window.setSize (width, height);
        prepare (window, e);
        image = paint (window);
        // Cleared while the window still exists, so the app is not left with a dangling pointer
        // when the window is destroyed just before it.
        e.zorva.app.main_gui = nullptr;
    }
    qdk_app::layout_tablet = false;
    // Only shrinks, never enlarges. Multiplying before dividing keeps the proportions in integer
    // arithmetic: 1700 x 880 becomes 1080 x 559, while a 1024 wide tablet picture is returned as
    // it is.
    return image.getWidth() > sheet_width
               ? image.rescaled (sheet_width, image.getHeight() * sheet_width / image.getWidth(),
                                 juce::Graphics::highResamplingQuality)
               : image;
}

namespace
{
/** The edition's window on the desktop (scaled to the sheet) and the tablet, each prepared the same
    way after its views are built.
*/
Panel_Section window_section (const juce::String& title,
                              const std::function<void (qdk_vx::Zorva::MainGUI&, Fetched_Edition&)>& prepare)
{
    Panel_Section section{title, {}};

    struct Layout
    {
        const char* caption;
        bool tablet;
        int w, h;
    };

    for (const auto& l : {Layout{"desktop, 1700 x 880, scaled to the sheet", false, 0, 0},
                          Layout{"tablet, 1024 x 768", true, 1024, 768}})
        section.tiles.push_back ({l.caption, paint_edition_window (l.tablet, l.w, l.h, prepare)});
    return section;
}
} // namespace

std::vector<Panel_Section> main_window_sections()
{
    return {window_section ("Main window: the editor at its default size after a fetch",
                            [] (qdk_vx::Zorva::MainGUI& window, Fetched_Edition& e)
                            {
                                e.fetch();
                                window.resized();
                                window.update_view();
                            }),
            window_section ("Main window: the keyboard page",
                            [] (qdk_vx::Zorva::MainGUI& window, Fetched_Edition&)
                            {
                                window.resized();
                                window.set_view (qdk_gui::MainGUI_Base::view_keyboard);
                            }),
            window_section ("Main window: the help a first start opens (tips over the dimmed page)",
                            [] (qdk_vx::Zorva::MainGUI& window, Fetched_Edition& e)
                            {
                                e.fetch();
                                window.resized();
                                // sendNotification makes the toggle reach the button's listeners
                                // as a user's click would. Without a status bar the window's
                                // handler is called directly.
                                if (window.status_bar != nullptr)
                                    window.status_bar->help_button.setToggleState (true, juce::sendNotification);
                                else
                                    window.help_toggled (true);
                            }),
            window_section ("Main window: the settings page opened with \"Setup\" (the tablet page on touch)",
                            [] (qdk_vx::Zorva::MainGUI& window, Fetched_Edition&)
                            {
                                window.resized();
                                if (window.side_button != nullptr && qdk_app::is_phone_or_tablet())
                                    window.side_button->triggerClick();
                                else
                                {
                                    window.show_sub_panel (true);
                                    window.show_side_page (1);
                                }
                                // triggerClick only posts a message, so the loop runs for 30 ms to
                                // let the click arrive before the window is painted.
                                juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
                            })};
}
} // namespace vx_gallery
