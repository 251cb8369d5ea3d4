/*
 * Pictures the settings page in several states and the mappings of one knob, each on a real main
 * window joined to a fetched instrument. Setup_Window does the wiring that these pictures share:
 * it fetches, builds the window, makes it known to the app and registers the settings page with
 * the processor. The functions then change the page or the parameters directly and paint at once,
 * without running the message loop themselves. A section whose page or parameters cannot be found
 * is still returned, but with no tiles.
 */
#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/MainGUI.h"
#include "editions/zorva/Setup.h"
#include "gui/main/TabletSetup.h"

namespace vx_gallery
{
namespace
{
/** The edition's window on a connected instance, its settings page registered as the application
    object registers it.
*/
struct Setup_Window
{
    // The fetch comes before the window is built, so the views are created on an instrument whose
    // data is already there. The app learns of the window before build_views() runs.
    Setup_Window()
    {
        e.fetch();
        window = std::make_unique<qdk_vx::Zorva::MainGUI> (&e.zorva.app, qdk_vx::Zorva::MainGUI::default_title, 640, 5);
        e.zorva.app.main_gui = window.get();
        window->build_views (true, {});
        page = window->get_setup();
        if (page != nullptr)
        {
            // The page is registered twice, once for the processor's messages and once for changes
            // of its ports.
            e.zorva.processor->add_listener (page);
            e.zorva.processor->add_port_listener (page);
        }
    }

    ~Setup_Window()
    {
        // The window is deleted while the edition is still complete, and the app's pointer to it
        // is cleared before the edition's own destructor runs.
        window.reset();
        e.zorva.app.main_gui = nullptr;
    }

    Fetched_Edition e;
    std::unique_ptr<qdk_vx::Zorva::MainGUI> window;
    // Does not own the page. It stays null if the window has no settings page, so each user checks
    // it first.
    qdk_gui::Setup* page = nullptr;
};

// Setting a size the page already has triggers no layout, so relayout() is called each time; the
// second picture at 1600 x 190 depends on it.
juce::Image page_image (qdk_gui::Setup& page, int w, int h)
{
    page.setSize (w, h);
    page.relayout();
    return paint (page);
}

// Shrinks to the width given and keeps the proportions in whole pixels: 1600 x 190 becomes 1100 x
// 130. Narrower pictures are returned unchanged.
juce::Image fit (const juce::Image& image, int max_width)
{
    if (image.getWidth() <= max_width)
        return image;
    return image.rescaled (max_width, image.getHeight() * max_width / image.getWidth(),
                           juce::Graphics::highResamplingQuality);
}
} // namespace

std::vector<Panel_Section> setup_sections()
{
    std::vector<Panel_Section> sections;
    qdk_app::layout_tablet = false;
    qdk_app::layout_phone = false;

    {
        Panel_Section desktop{"Settings page: desktop, as the side panel shows it, connected", {}};
        Setup_Window s;
        if (s.page != nullptr)
        {
            desktop.tiles.push_back (
                {"1600 x 190, connected to the instrument", fit (page_image (*s.page, 1600, 190), 1100)});
            // The list must be open while the page is painted, and it is closed again straight
            // afterwards so that it does not show in the connection states below.
            s.page->synth_port.showPopup();
            auto with_grid = page_image (*s.page, 1600, 190);
            desktop.tiles.push_back ({"the port list open", fit (with_grid, 1100)});
            qdk_gui::MultiCombo::close_open_grid();
        }
        sections.push_back (desktop);

        Panel_Section states{"Settings page: connection states of the synth port", {}};
        // All these states are drawn on the same page, so each call replaces the state before it.
        // Only the left 800 px of the 1600 px page are kept for each tile.
        for (int state : {0, 1, 2, 4, 5, 6, 7, 9})
            if (s.page != nullptr)
            {
                s.page->show_connection_state (0, state);
                s.page->setSize (1600, 190);
                s.page->relayout();
                auto image = paint (*s.page);
                states.tiles.push_back ({"state " + juce::String (state), image.getClippedImage ({0, 0, 800, 190})});
            }
        sections.push_back (states);
    }

    {
        Panel_Section tablet{"Tablet settings page: the compact settings page inside", {}};
        qdk_app::layout_tablet = true;
        {
            // The inner scope destroys the window before the tablet flag is cleared, so no part of
            // it lives on under the desktop layout.
            Setup_Window s;
            if (auto* t = dynamic_cast<qdk_gui::TabletSetup*> (s.window->tablet_setup.get()))
            {
                t->setSize (1024, 768);
                t->resized();
                tablet.tiles.push_back ({"tablet, 1024 x 768", paint (*t)});
            }
        }
        qdk_app::layout_tablet = false;
        sections.push_back (tablet);
    }

    {
        Panel_Section mapping{"Mapping host: a knob's mapping menu with a few mappings", {}};
        Setup_Window s;
        auto& set = *s.e.zorva.set;
        auto* attack = set.find_param ("/env2/attack");
        auto* cutoff = set.find_param ("/filter1/cutoff");
        if (attack != nullptr && cutoff != nullptr)
        {
            // Mapping comes first, then the depth is set, so the menu has an amount to show.
            // Attack is mapped to the macro at index 0 and the modulation slot at index 0, whose
            // depth paths count from 1. Cutoff goes to the macro at index 9.
            s.window->map_to_macro (attack, 0, false);
            if (auto* depth = set.find_param ("/m1t1/depth"))
                depth->set_val (64, false);
            s.window->map_to_macro (cutoff, 9, false);
            s.window->map_to_mod (attack, 0, false);
            if (auto* depth = set.find_param ("/mod1/depth"))
                depth->set_val (100, false);

            qdk_gui::MappingInfo info;
            s.window->get_mappings (info, attack);
            juce::StringArray lines;
            // At most 12 macro and 4 modulation entries are listed, fewer if there are fewer
            // names. The loops check only the names, so the mapped flags and values must be at
            // least as long.
            for (int i = 0; i < 12 && i < info.macro_names.size(); ++i)
                lines.add ((info.macro_mapped[i] ? "[x] " : "[ ] ") + info.macro_names[i] + ": " +
                           info.macro_values[i]);
            for (int i = 0; i < 4 && i < info.mod_names.size(); ++i)
                lines.add ((info.mod_mapped[i] ? "[x] " : "[ ] ") + info.mod_names[i] + ": " + info.mod_values[i]);

            // The title takes the top 28 px and 2 px stay free at the bottom, so 16 lines give 18
            // * 16 + 30 = 318 px.
            juce::Image image (juce::Image::ARGB, 520, 18 * lines.size() + 30, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff202020));
            g.setColour (juce::Colours::white);
            g.setFont (14.0f);
            g.drawText ("Env 2 Attack: what its mapping menu lists", 8, 4, 500, 20, juce::Justification::centredLeft);
            for (int i = 0; i < lines.size(); ++i)
                g.drawText (lines[i], 8, 28 + 18 * i, 504, 18, juce::Justification::centredLeft);
            mapping.tiles.push_back ({"macro and modulation entries of Env 2 Attack", image});
        }
        sections.push_back (mapping);
    }

    return sections;
}
} // namespace vx_gallery
