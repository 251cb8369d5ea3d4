/*
 * Builds a complete main window for each case, brings it into the wanted state and turns its
 * picture into a tile. Each case carries a function that arranges the window; render() sets the
 * layout flags, creates the instrument and the window, fetches, runs that function and lets the
 * message loop settle before it paints. Layout flags and the current skin are shared by the whole
 * process, so they are put back after use. The cases run one after another, first those cropped to
 * the bar and then those with the whole page.
 */
#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "app/Skin.h"
#include "editions/zorva/MainGUI.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/perform/CustomLayout.h"

#include <functional>

namespace vx_gallery
{
namespace
{
constexpr int sheet_width = 1080;

// Shrinks wide pictures to the sheet and leaves narrower ones alone: 1700 x 850 becomes 1080 x
// 540, while a 1024 px tablet picture stays as it is. The height is multiplied before it is
// divided, to keep the integer result exact, and never drops below 1 px.
juce::Image fit (const juce::Image& image)
{
    if (image.getWidth() <= sheet_width)
        return image;
    return image.rescaled (sheet_width, juce::jmax (1, image.getHeight() * sheet_width / image.getWidth()),
                           juce::Graphics::highResamplingQuality);
}

struct Case
{
    const char* caption;
    bool tablet;
    /** Arranges the window after it was built (flags, view, clicks). */
    std::function<void (qdk_vx::Zorva::MainGUI&, Fetched_Edition&)> arrange;
    /** Only the bars (the top strip), or the whole window. */
    bool strip;
    /** The window gets its "Custom" page on a store of layouts, as the program's start-up gives it. */
    bool custom_page = false;
};

// Gives null if the window has no custom page or holds another type there, so callers must check
// the result.
qdk_gui::CustomLayout* custom_page (qdk_vx::Zorva::MainGUI& w)
{
    return dynamic_cast<qdk_gui::CustomLayout*> (w.custom_layout.get());
}

void render (Panel_Section& section, const Case& c)
{
    qdk_app::layout_tablet = c.tablet;
    qdk_app::layout_phone = false;
    {
        // The order of these three matters: the window is declared last and so destroyed first,
        // while the app and the layout store that it and its custom page refer to still exist.
        Fetched_Edition e;
        qdk_midi::UserLayout layouts (&e.zorva.app);
        qdk_vx::Zorva::MainGUI window (&e.zorva.app, qdk_vx::Zorva::MainGUI::default_title, 640, 5);
        e.zorva.app.main_gui = &window;
        // The custom page has to be in place before build_views() runs, so that the window is
        // built with it.
        if (c.custom_page)
            window.custom_layout = std::make_unique<qdk_gui::CustomLayout> (e.zorva.app, layouts);
        window.build_views (true, {});
        if (c.tablet)
            window.setSize (1024, 768);
        e.fetch();
        // The case's function runs on a window that is built and filled. The selector and the
        // layout are renewed afterwards, so a case may change a setting or the view without doing
        // so itself.
        c.arrange (window, e);
        window.rebuild_selector();
        window.relayout_all();
        // The pages' controls follow their parameters on the message loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        auto image = paint (window);
        if (c.strip)
        {
            // The strip ends 4 px below the selector, or at the lower edge of the picture if that
            // comes first.
            const int bottom = window.edition_selector->getBottom() + 4;
            image = image.getClippedImage ({0, 0, image.getWidth(), juce::jmin (image.getHeight(), bottom)});
        }
        section.tiles.push_back ({c.caption, fit (image)});
        // The window is destroyed before the app at the end of this scope, so the app's pointer to
        // it is cleared here. The touch setting also returns to 0, whether or not the case had
        // switched it on.
        e.zorva.app.main_gui = nullptr;
        e.zorva.app.settings.set_setting ("desktop_touch", 0, false);
    }
    qdk_app::layout_tablet = false;
}
} // namespace

std::vector<Panel_Section> selector_sections()
{
    using W = qdk_vx::Zorva::MainGUI;
    const auto none = [] (W&, Fetched_Edition&) {};
    // Makes an arranging function for one view. The number is captured by value because the inner
    // function runs long after this call has returned.
    const auto view = [] (int v) { return [v] (W& w, Fetched_Edition&) { w.set_view (v); }; };
    const auto touch_entries = [] (W&, Fetched_Edition& e)
    { e.zorva.app.settings.set_setting ("desktop_touch", 1, false); };

    // The "Custom" page entered from the bar, with a few cells chosen.
    const auto edit_custom_page = [] (W& w, Fetched_Edition& e)
    {
        e.zorva.app.settings.set_setting ("desktop_touch", 1, false);
        w.set_view (W::view_custom_layout);
        w.rebuild_selector();
        // The page is looked up after the view change; without one the case still renders, just
        // without edit mode.
        auto* page = custom_page (w);
        if (page == nullptr)
            return;
        page->selector_button_clicked (&page->edit_button);
        // Entry 0 of the offered list is passed over, and only entries of kind 1 are chosen. The
        // cell moves on only when one is used: if entries 1, 3, 4 and 6 are of that kind, they
        // fill cells 0 to 3. Fewer matches leave the later cells unchosen.
        for (int cell = 0, k = 1; k < page->offered.size() && cell < 4; ++k)
            if (page->offered[k]->kind == 1)
                page->parameter_choosers[cell++]->item_selected (nullptr, k, page->offered_names[k]);
    };

    Panel_Section bars{"Main window: the page bar for each view", {}};
    const Case bar_cases[] = {
        {"desktop, synth page: Synth, Macro, Mod, V-Macro", false, none, true},
        {"desktop, macro page (Macro lit)", false,
         [] (W& w, Fetched_Edition&)
         {
             // Changing the view this way is not a click on the bar, so the Macro button is lit by
             // hand, without a notification that would run its action.
             w.set_view (W::view_synth_macro);
             w.bar_buttons[W::bar_macro]->setToggleState (true, juce::dontSendNotification);
         },
         true},
        {"desktop with \"desktop_touch\": Perform, User and Keys first", false, touch_entries, true},
        {"desktop, performance page: Back alone", false, view (W::view_performance), true},
        {"tablet 1024 x 768, synth page: touch entries, Section and Map last", true, none, true},
        {"tablet, custom page: Back, then the page's Edit, Pages and Snapshots", true, view (W::view_custom_layout),
         true, true},
        {"desktop, a skin with a palette: Synth lit in its first colour", false,
         [] (W& w, Fetched_Edition&)
         {
             qdk_app::Skin skin;
             skin.palette = {juce::Colour (0xff2a8f9d), juce::Colour (0xffc8643c)};
             skin.make_current();
             w.sendLookAndFeelChange();
         },
         true},
    };
    for (const auto& c : bar_cases)
        render (bars, c);
    // The skin made current by the last bar case outlasts its window. Both the skin and the
    // palette in the default look and feel are reset here, or the page pictures below would take
    // on its colours.
    qdk_app::Skin::make_default_current();
    qdk_gui::VoxarelleLookAndFeel::set_palette (juce::LookAndFeel::getDefaultLookAndFeel(), {});

    Panel_Section pages{"Main window: the pages the bar opens", {}};
    const Case page_cases[] = {
        {"desktop, V-Macro page", false, view (W::view_vmacros), false},
        {"desktop, macro page", false, view (W::view_synth_macro), false},
        {"tablet 1024 x 768, V-Macro page", true, view (W::view_vmacros), false},
        {"tablet, custom page in edit mode (Edit lit, Back off)", true, edit_custom_page, false, true},
        {"desktop with \"desktop_touch\", custom page in edit mode", false, edit_custom_page, false, true},
    };
    for (const auto& c : page_cases)
        render (pages, c);

    return {bars, pages};
}
} // namespace vx_gallery
