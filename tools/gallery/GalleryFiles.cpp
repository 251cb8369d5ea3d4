// The patch bar's file side in the gallery: the audition panel with its file list (desktop and
// tablet, eight and four columns) and the Load and Save menus as the lists they offer.

#include "GalleryPanels.h"

#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/panels/Audition.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/PreviewFileBrowserComponent.h"
#include "library/Presets.h"

namespace vx_gallery
{
namespace
{
// Stands in for the main window, as both the bar's main_gui and its host. It overrides nothing, so
// the interfaces' own defaults answer the calls.
struct Files_Window : juce::Component, qdk_app::MainGUI_Interface, qdk_gui::Presets_UI::Host
{
};

const char* const patch_names[] = {"Warm Pad",    "Glass Bells", "Deep Bass", "Sync Lead", "Soft Keys",
                                   "Noise Sweep", "Brass Stab",  "Choir",     "Pluck",     "Drone"};

/** A bar on size patches in banks banks, and the audition panel bound to bank 1. */
struct Audition_Rig
{
    Audition_Rig (int size, int banks, const juce::File& files)
    {
        set = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", size, 1, banks);
        // The set takes ownership of each preset. The ten names repeat, so preset 133 is called
        // "Sync Lead", as preset 3 is.
        for (int i = 0; i < size; ++i)
            set->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, patch_names[i % 10], "Patch"), false);
        window.setSize (1200, 500);
        bar = std::make_unique<qdk_gui::Presets_UI> (set.get());
        // The window is in place before set_presets() runs, so the bar already has its main window
        // and host by then.
        bar->main_gui = &window;
        bar->host = &window;
        bar->set_presets (nullptr, true, set.get(), 0, {}, {}, false);

        // The size has to be a multiple of the bank count, or the division drops the remainder and
        // the start of bank 1 is off.
        const int per_bank = size / banks;
        audition = std::make_unique<qdk_gui::Audition> (128);
        audition->bank_count = banks;
        window.addAndMakeVisible (*audition);
        audition->setBounds (0, 0, 960, 380);
        // With 1024 patches in 8 banks a bank holds 128, so the panel starts at 128 and patch 133
        // is current, the sixth of the second bank. With a single bank the start is 0 and the
        // current patch is 5.
        const int first = banks > 1 ? per_bank : 0;
        audition->set_presets (set.get(), bar.get(), first + 5, first, "ZorvaPatches-Patch");
        // The list is looked for only after set_presets(), and a panel without one is still
        // pictured.
        if (audition->file_list != nullptr)
            audition->file_list->setRoot (files);
    }

    // Members are destroyed from the last to the first: the panel goes before the bar and the set
    // it was given pointers to, and the window it sits in goes last. Keep this order.
    Files_Window window;
    std::unique_ptr<qdk_midi::Presets> set;
    std::unique_ptr<qdk_gui::Presets_UI> bar;
    std::unique_ptr<qdk_gui::Audition> audition;
};

// Turns the tablet layout on for a scope. Declare it before the rig, so that the flag is set while
// the panel is built and cleared only after the panel is gone. The destructor sets false whatever
// the flag was before, so these scopes do not nest.
struct Tablet_Layout
{
    Tablet_Layout() { qdk_app::layout_tablet = true; }
    ~Tablet_Layout() { qdk_app::layout_tablet = false; }
};

/** The menu's items as the user reads them, one line each, submenus indented under their title. */
juce::Image menu_list (const juce::String& title, const juce::PopupMenu& menu)
{
    juce::StringArray lines{title};
    // A std::function held by reference lets the lambda call itself for submenus, since the
    // iterator stays on one level. Depth 1 is the menu itself and each level adds two spaces.
    std::function<void (const juce::PopupMenu&, int)> add = [&] (const juce::PopupMenu& m, int depth)
    {
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.add (juce::String::repeatedString ("  ", depth) + "----");
            else
            {
                // An item that can be chosen shows its ID, so one named "Save" with ID 5 reads
                // "Save  (5)". An item that opens a submenu ends in " >" instead.
                lines.add (juce::String::repeatedString ("  ", depth) + item.text +
                           (item.subMenu == nullptr ? "  (" + juce::String (item.itemID) + ")" : " >"));
                if (item.subMenu != nullptr)
                    add (*item.subMenu, depth + 1);
            }
        }
    };
    add (menu, 1);

    constexpr int line_height = 18;
    // The height follows the number of lines: 20 lines give 20 * 18 + 8 = 368 pixels, with 4 to
    // spare above and below the text.
    juce::Image image (juce::Image::ARGB, 260, lines.size() * line_height + 8, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff383838));
    g.setFont (juce::Font (14.0f));
    for (int i = 0; i < lines.size(); ++i)
    {
        g.setColour (i == 0 ? juce::Colours::orange : juce::Colours::white);
        g.drawText (lines[i], 8, 4 + i * line_height, 250, line_height, juce::Justification::centredLeft);
    }
    return image;
}

/** A folder with a patch document, a SysEx file of the wrong size and a text file. */
juce::File sample_folder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vx_gallery_audition");
    // Clears what an earlier run may have left, so the list shows the same entries each time. The
    // whole folder is deleted, so its name must stay one that nothing else uses.
    folder.deleteRecursively();
    // Creating the subfolder also creates the folder above it, which the files below need.
    folder.getChildFile ("Factory").createDirectory();
    folder.getChildFile ("Warm Pad.xml")
        .replaceWithText ("<Voxarelle-ZorvaPatches-Patch><Patch index=\"0\" name=\"Warm Pad\"/>"
                          "</Voxarelle-ZorvaPatches-Patch>");
    folder.getChildFile ("Glass Bells.xml")
        .replaceWithText ("<Voxarelle-ZorvaPatches-Patch><Patch index=\"1\" name=\"Glass Bells\"/>"
                          "</Voxarelle-ZorvaPatches-Patch>");
    folder.getChildFile ("notes.txt").replaceWithText ("not a patch");
    return folder;
}
} // namespace

std::vector<Panel_Section> files_sections()
{
    Panel_Section section{"Patch files and audition", {}};
    const auto files = sample_folder();

    {
        Audition_Rig rig (1024, 8, files);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // the file list reads its folder
        section.tiles.push_back ({"audition, desktop: bank B, 8 columns, label 6 highlighted", paint (*rig.audition)});
    }
    {
        Audition_Rig rig (64, 1, files);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        section.tiles.push_back ({"audition, one bank of 64: 4 columns, no bank selector", paint (*rig.audition)});
    }
    {
        // Declared ahead of the rig because the layout flag has to be on when the panel is built.
        Tablet_Layout tablet;
        Audition_Rig rig (1024, 8, files);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        section.tiles.push_back ({"audition, tablet", paint (*rig.audition)});
    }
    {
        // The message loop is not run here: the menus are built by direct calls, and the panel's
        // file list is not pictured.
        Audition_Rig rig (1024, 8, files);
        section.tiles.push_back ({"Load menu (SysEx shown)", menu_list ("Load", rig.bar->build_load_menu())});
        section.tiles.push_back ({"Save menu (SysEx shown)", menu_list ("Save", rig.bar->build_save_menu())});

        // Binds the same bar a second time, now with an edition's own options in place of the
        // default ones, to show how the menus change. The function stands for both loading and
        // saving and only reports success.
        qdk_gui::Presets_UI::Options edition;
        edition.show_sysex = false;
        edition.load_bank_text = "Load Zorva Bank";
        edition.save_bank_text = "Save Zorva Bank";
        edition.load_bank_fn = edition.save_bank_fn = [] (qdk_midi::Presets*, int) { return true; };
        rig.bar->set_presets (nullptr, true, rig.set.get(), 0, edition, {}, false);
        section.tiles.push_back ({"Load menu, edition archive", menu_list ("Load", rig.bar->build_load_menu())});
        section.tiles.push_back ({"Save menu, edition archive", menu_list ("Save", rig.bar->build_save_menu())});
    }
    // The rigs were destroyed with their scopes, so no file list is still showing the folder when
    // it goes.
    files.deleteRecursively();
    return {section};
}
} // namespace vx_gallery
