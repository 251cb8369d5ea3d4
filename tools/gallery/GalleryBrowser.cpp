// The preset browser in the gallery: the side panel's browser on each source, the organiser with
// its two panes, the path list with its scan's progress window and the favourites, on the desktop
// and the tablet layout.

#include "GalleryPanels.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "gui/browser/Favourites.h"
#include "gui/browser/PresetBrowser.h"
#include "gui/browser/ScanProgressWindow.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"
#include "support/FakeAudioApp.h"

namespace vx_gallery
{
namespace
{
// Settings for the browser pages. The flags are set in the constructor, so they are already on
// when a browser built on Browser_App asks for them through get_app_state().
class Browser_Settings : public qdk_app::AppState
{
public:
    Browser_Settings()
        : AppState ("Voxarelle-Zorva", "Zorva", "Zorva", 0, {})
    {
        for (auto* f : {"has_patch_browse", "browser_has_rating", "browser_has_upload"})
            set_flag (f, true);
        theme_colour_a = 0xffcf4a20;
    }
};

/** An application with a bank of named patches (some rated, categorised, repeated, empty and
    initialised), a browser database of a few packs, a data folder and the favourites.
*/
struct Browser_App : vx_test::FakeAudioApp
{
    Browser_App()
        : main ("ZorvaPatches", "Patch", "Patches", 128, 0, 1)
        , favourites ("Favourites", "Favourite", "Favourites", 16, 1, 1)
        , db (this, nullptr, "browserdb", "db")
    {
        // The folder sits at a fixed place in the temp directory and is emptied first, so a
        // database or pack left by an earlier run can't show up in the pictures.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vx_gallery_browser");
        folder.deleteRecursively();
        folder.createDirectory();

        // "Warm Pad" stands at 0 and 7 to give two patches with exactly the same name, while
        // "Init" and "[Empty]" supply the initialised and empty ones.
        const juce::StringArray names{"Warm Pad",   "Glass Bells", "Sub Bass",     "Wide Lead",
                                      "Init",       "[Empty]",     "Brass Stack",  "Warm Pad",
                                      "Pluck Keys", "Dark Drone",  "Soft Strings", "Acid Line"};
        main.load_on_demand = false;
        for (int i = 0; i < 128; ++i)
        {
            // The twelve names repeat over 128 slots, and from slot 12 on the slot number is
            // appended: slot 7 is "Warm Pad", slot 12 "Warm Pad 12" and slot 127 "Dark Drone 127"
            // would need 117, so 127 gives "Acid Line"'s neighbour by 127 % 12 = 7, "Warm Pad
            // 127".
            auto* p = main.attach_preset (
                std::make_unique<qdk_midi::Preset> (
                    nullptr, i, names[i % names.size()] + (i >= 12 ? " " + juce::String (i) : ""), ""),
                false);
            p->set_category (i % 18, true, false, false);
            p->set_genre (i % 15, true, false, false);
            // Every fourth patch gets a rating, and as 4 and 5 share no factor all values from 0
            // to 4 turn up: slots 0, 4, 8, 12 and 16 get 0, 4, 3, 2 and 1.
            if (i % 4 == 0)
                p->set_rating (i % 5, false, false);
        }
        main.set_temp_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Temp", ""), 0);

        favourites.load_on_demand = false;
        plugin_favourites.load_on_demand = false;
        const juce::StringArray favourite_names{"Warm Pad", "Glass Bells", "<Empty>", "Sub Bass", "<Empty>"};
        for (int i = 0; i < 16; ++i)
        {
            // Five names over sixteen slots leave 2, 4, 7, 9, 12 and 14 as "<Empty>", so filled
            // and empty slots are mixed.
            favourites.attach_preset (
                std::make_unique<qdk_midi::Preset> (nullptr, i, favourite_names[i % favourite_names.size()], ""),
                false);
            // Only slots 0, 3, 6, 9, 12 and 15 are filled, a pattern that tells this bank from the
            // global favourites when both are painted.
            plugin_favourites.attach_preset (
                std::make_unique<qdk_midi::Preset> (nullptr, i, i % 3 == 0 ? "Acid Line" : "<Empty>", ""), false);
        }

        juce::String text = "<BrowserDB><Patches>";
        const juce::StringArray packs{"Factory", "Ambient", "Bass Pack"};
        // Sixty entries, twenty for each pack, with the same names and categories as the first
        // sixty patches of the main bank. The id is i + 1 in hex, padded to 64 digits, so each is
        // unique: entry 59 ends in 3c. Names go into the XML unescaped, so a name added to the
        // list must not contain characters such as & or <.
        for (int i = 0; i < 60; ++i)
            text << "<Entry type=\"1\" id=\"" << juce::String::toHexString (i + 1).paddedLeft ('0', 64) << "\" path=\""
                 << folder.getChildFile (packs[i % 3] + ".zorva").getFullPathName() << "\" offset=\"" << i
                 << "\" name=\"" << names[i % names.size()] << (i < 12 ? "" : " " + juce::String (i)) << "\" cat=\""
                 << (i % 18) << "\"/>";
        // The file has to be written before load() is called, and folder has to be set before
        // either.
        folder.getChildFile ("browserdb.xml").replaceWithText (text + "</Patches></BrowserDB>");
        db.load();
        db.add_path (folder.getChildFile ("Patches").getFullPathName());
        db.add_path (folder.getChildFile ("More Patches").getFullPathName());
    }

    // The getters hand out pointers to members and keep ownership, so this object must outlive
    // every browser that has been given it as its app.
    qdk_app::Presets_Interface* get_current_presets() override { return &main; }
    qdk_app::Presets_Interface* get_favourites() override { return &favourites; }
    qdk_app::Presets_Interface* get_plugin_favourites() override { return &plugin_favourites; }
    qdk_audio_app::BrowserDB* get_browser_db() override { return &db; }
    qdk_app::AppState* get_app_state() override { return &settings; }
    juce::File get_data_folder() override { return folder; }

    // Members are built in the order declared: the settings and banks exist before db, which
    // receives this object in its constructor. folder comes last and gets its path only in the
    // constructor's body.
    Browser_Settings settings;
    qdk_midi::Presets main, favourites, plugin_favourites{"Favourites", "Favourite", "Favourites", 16, 1, 1};
    qdk_audio_app::BrowserDB db;
    juce::File folder;
};

/** Renders the component on the desktop and the tablet layout. */
void add_layouts (Panel_Section& section, const juce::String& caption, juce::Component& c, int w, int h,
                  const std::function<void()>& prepare)
{
    // prepare runs once for each layout, so it must give the same result when repeated.
    for (bool tablet : {false, true})
    {
        qdk_app::layout_tablet = tablet;
        c.setSize (tablet ? w * 3 / 4 : w, h);
        prepare();
        // JUCE's setSize() calls resized() only when the size changes, so the explicit call makes
        // sure the layout follows the new flag and whatever prepare did.
        c.resized();
        section.tiles.push_back ({caption + (tablet ? ", tablet" : ", desktop"), paint (c)});
    }
    // The flag is global, so it goes back to desktop for whatever is built or painted next.
    qdk_app::layout_tablet = false;
}
} // namespace

std::vector<Panel_Section> browser_sections()
{
    // Built for these pictures and gone with them: the pages below are done with it on return.
    Browser_App app;
    std::vector<Panel_Section> sections;

    Panel_Section browser_section{"Preset browser", {}};
    {
        qdk_gui::PresetBrowser browser;
        // The app is assigned before ui_post_create(), and the same order is kept for each browser
        // and favourites panel below.
        browser.app = &app;
        browser.setSize (700, 460);
        browser.ui_post_create();
        browser.set_visible_state (true);

        const std::pair<const char*, int> sources[] = {{"Internal", 0}, {"External", 1}, {"User", 3}};
        for (const auto& [name, source] : sources)
            add_layouts (browser_section, juce::String ("Browser, ") + name, browser, 700, 460,
                         [&browser, source = source]
                         {
                             // source is copied into the capture by name because C++17 lambdas
                             // can't capture a structured binding directly.
                             browser.left_pane.set_source (source);
                             browser.left_pane.resized();
                         });

        // The loop above ends on "User", so the pane is put back on "Internal" first.
        browser.left_pane.set_source (0);
        // The index counts from zero, so this picks the third item. The synchronous notification
        // runs the box's listeners before the call returns, in time for the next picture.
        browser.colour_box.setSelectedItemIndex (2, juce::sendNotificationSync);
        add_layouts (browser_section, "Browser, category colours", browser, 700, 460, [] {});

        browser.db_button.setEnabled (true);
        browser.show_paths = true;
        browser.update_filters (false);
        browser.enable();
        add_layouts (browser_section, "Browser, scan folders", browser, 700, 460, [] {});

        // The scan's progress window as it opens, painted without starting the scan.
        qdk_gui::ScanProgressWindow scan (app.db, &browser, {});
        auto* window = scan.getAlertWindow();
        window->setMessage (qdk_gui::ScanProgressWindow::message);
        window->setVisible (true);
        // Running the thread is what normally shows the window. As that never happens here, the
        // window and its children are made visible by hand.
        for (auto* child : window->getChildren())
            child->setVisible (true);
        browser_section.tiles.push_back ({"Scan, as it starts", paint (*window)});
    }
    sections.push_back (std::move (browser_section));

    Panel_Section organiser_section{"Organiser", {}};
    {
        qdk_gui::PresetBrowser organiser ("Organiser", true);
        organiser.app = &app;
        organiser.setSize (1100, 640);
        organiser.ui_post_create();
        organiser.set_visible_state (true);
        add_layouts (organiser_section, "Organiser, Internal and Internal", organiser, 1100, 640,
                     [&organiser]
                     {
                         organiser.left_pane.refresh();
                         organiser.right_pane.refresh();
                     });

        // Left and right get different sources, 2 and 3, so the two panes can be told apart in the
        // picture.
        organiser.right_pane.source_box.setText ("User", juce::sendNotificationSync);
        organiser.right_pane.set_source (3);
        organiser.left_pane.set_source (2);
        add_layouts (organiser_section, "Organiser, Files and User", organiser, 1100, 640,
                     [&organiser]
                     {
                         organiser.left_pane.resized();
                         organiser.right_pane.resized();
                     });
    }
    sections.push_back (std::move (organiser_section));

    Panel_Section favourites_section{"Favourites", {}};
    {
        qdk_gui::Favourites favourites;
        favourites.app = &app;
        favourites.setSize (500, 300);
        favourites.ui_post_create();
        add_layouts (favourites_section, "Favourites", favourites, 500, 300, [] {});

        // The plug-in adds the instance's own sixteen beside the global ones.
        qdk_app::host_is_vst3 = true;
        {
            qdk_gui::Favourites plugin;
            plugin.app = &app;
            plugin.setSize (900, 300);
            plugin.ui_post_create();
            add_layouts (favourites_section, "Favourites, plug-in", plugin, 900, 300, [] {});
        }
        // Reset only after the plug-in panel has been painted and destroyed, so it sees one value
        // throughout and later sections are back to the standalone state.
        qdk_app::host_is_vst3 = false;
    }
    sections.push_back (std::move (favourites_section));

    return sections;
}
} // namespace vx_gallery
