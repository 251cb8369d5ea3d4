// The patch bar in the gallery: every arrangement it lays itself out in, on a bank of 640 patches
// in five banks, with the Store buttons marked as after an edit.

#include "GalleryPanels.h"

#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"

namespace vx_gallery
{
namespace
{
/** The window a bar sits in: the display area of the patch page. */
struct Bar_Window : juce::Component, qdk_app::MainGUI_Interface, qdk_gui::Presets_UI::Host
{
    juce::Colour get_highlight_colour() override { return juce::Colour (0xff2f6f9f); }
};

const char* const names[] = {"Warm Pad",    "Glass Bells", "Deep Bass", "Sync Lead", "Soft Keys",
                             "Noise Sweep", "Brass Stab",  "Choir",     "Pluck",     "Drone"};

// Members are destroyed in reverse order, so the bar goes first, then the bank it was given as a
// raw pointer, then the window that main_gui points to. Keep this declaration order: a bar that
// outlived either of them would hold a dangling pointer.
struct Bar_Rig
{
    Bar_Rig (int width, int height, bool strip)
    {
        set = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", 640, 1, 5);
        // Ten names are repeated over the whole bank by index, so patch 0 and patch 130 both read
        // "Warm Pad" (130 % 10 = 0).
        for (int i = 0; i < 640; ++i)
            set->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, names[i % 10], "Patch"), false);
        window.setSize (1024, 700);
        bar = std::make_unique<qdk_gui::Presets_UI> (set.get());
        bar->main_gui = &window;
        bar->in_strip = strip;
        window.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, width, height);
        bar->set_presets (nullptr, true, set.get(), 0, {}, {}, false);
        // With 640 patches spread evenly over five banks, each holds 128, so index 130 lies just
        // past the first bank.
        bar->load_preset (130, false, false, true);
        // The command handler is called directly instead of being posted, because no message loop
        // runs before the picture is taken. It comes after the load so that the mark belongs to
        // the loaded patch.
        bar->handleCommandMessage (qdk_gui::Presets_UI::command_modified);
        bar->update_controls (0);
    }

    Bar_Window window;
    std::unique_ptr<qdk_midi::Presets> set;
    std::unique_ptr<qdk_gui::Presets_UI> bar;
};

// Sets exactly one of the two touch flags and clears both at the end of the scope. Declare it
// before the rig: the bar is then built, painted and destroyed under the same flags.
struct Touch_Layout
{
    Touch_Layout (bool phone)
    {
        qdk_app::layout_phone = phone;
        qdk_app::layout_tablet = !phone;
    }
    ~Touch_Layout()
    {
        qdk_app::layout_phone = false;
        qdk_app::layout_tablet = false;
    }
};
} // namespace

std::vector<Panel_Section> patch_bar_sections()
{
    Panel_Section section{"Patch bar", {}};

    {
        Bar_Rig rig (900, 30, true);
        section.tiles.push_back ({"desktop strip, arrow closed, Store marked", paint (*rig.bar)});
        // The synchronous notification makes the button's listeners run before the next line
        // paints the bar.
        rig.bar->expand_button.setToggleState (true, juce::sendNotificationSync);
        section.tiles.push_back (
            {"desktop strip, arrow open: Load and Save, buttons capped at 90 px", paint (*rig.bar)});
    }
    {
        Bar_Rig rig (300, 230, false);
        section.tiles.push_back ({"desktop panel (side panel), Store marked", paint (*rig.bar)});
    }
    {
        Touch_Layout tablet (false);
        Bar_Rig rig (1024, 40, true);
        section.tiles.push_back ({"tablet strip", paint (*rig.bar)});
    }
    {
        Touch_Layout phone (true);
        Bar_Rig rig (400, 40, false);
        section.tiles.push_back ({"phone side row (the hidden number label keeps its share)", paint (*rig.bar)});
    }
    {
        Touch_Layout tablet (false);
        Bar_Rig rig (1024, 40, true);
        // The rig starts as a 40 px strip; the bar then takes the whole 1024 x 700 window before
        // it is expanded, so that the page has room for its column and viewer.
        rig.bar->setBounds (rig.window.getLocalBounds());
        rig.bar->set_expanded (true);
        section.tiles.push_back (
            {"tablet patch page: column beside the viewer (page 1 of 2, 64 cells)", paint (*rig.bar)});
    }
    return {section};
}
} // namespace vx_gallery
