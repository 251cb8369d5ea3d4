// The randomiser in its four modes, the morph panel in both forms, the "Custom" page playing and
// editing, and the preset viewer, on the desktop and the tablet layout.

#include "GalleryApp.h"
#include "GalleryPanels.h"

#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/perform/CustomLayout.h"
#include "gui/perform/MorphControls.h"
#include "gui/perform/PresetViewer.h"
#include "gui/perform/RandControls.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/UserLayout.h"

namespace vx_gallery
{
namespace
{
// One instance is passed by reference to the randomiser, morph and custom sections, so they share
// its engine and whatever state they leave in it. The parameters are made in the constructor, so a
// panel can be given the app straight away.
class Morph_App : public Gallery_App
{
public:
    Morph_App() { engine = make_parameters(); }
    qdk_midi::MIDIProcessor* engine = nullptr;
};

// Answers true to every morph change and ignores the exclusion switch. It exists so that the strip
// has a callback to be built with.
struct Morph_Page : qdk_gui::Morph_Callback
{
    bool morph_changed (const juce::String, int, int) override { return true; }
    void exclude_changed (bool) override {}
};

// The letter moves on after each 128 labels and the number restarts at 001: index 0 gives A001,
// 127 gives A128, 128 gives B001 and 199 gives B072.
juce::StringArray slot_labels (int count)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (juce::String::charToString ((juce::juce_wchar) ('A' + i / 128)) +
                   juce::String (i % 128 + 1).paddedLeft ('0', 3));
    return names;
}

/** Paints the component on a dark ground, as the side panel shows it. */
juce::Image on_ground (juce::Component& c)
{
    // At least one pixel each way, so a component without a size still yields a valid image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1c1c1c));
    // paint leaves the background transparent, so the dark ground shows wherever the component
    // draws nothing.
    g.drawImageAt (paint (c), 0, 0);
    return image;
}

// Calls render twice, desktop first, with the global tablet flag already set. The call is
// synchronous, so callers may capture their locals by reference. The phone flag is left as it is,
// and the tablet flag is false again afterwards.
void for_layouts (const std::function<void (const juce::String&)>& render)
{
    for (bool tablet : {false, true})
    {
        qdk_app::layout_tablet = tablet;
        render (tablet ? "tablet" : "desktop");
    }
    qdk_app::layout_tablet = false;
}

Panel_Section rand_section (Morph_App& app)
{
    Panel_Section section{"Randomiser: modes", {}};
    for_layouts (
        [&] (const juce::String& layout)
        {
            for (int mode = 0; mode < 4; ++mode)
            {
                // A new control for each mode and layout, so no choice carries over from the tile
                // before and the control is built under the current flag.
                qdk_gui::RandControls rand;
                rand.app = &app;
                rand.build_options();
                rand.set_preset_names (slot_labels (40));
                rand.setSize (qdk_app::is_phone_or_tablet() ? 700 : 600, qdk_app::is_phone_or_tablet() ? 110 : 55);
                // The notification is synchronous, so the combo's listeners have adapted the
                // control before it is painted a few lines below.
                rand.mode_combo.setSelectedItemIndex (mode, juce::sendNotificationSync);
                // Undo is enabled by hand, so that one tile per layout shows the button in its
                // active state.
                if (mode == 3)
                    rand.undo_button.setEnabled (true);
                section.tiles.push_back ({rand.mode_combo.getText() + ", " + layout, on_ground (rand)});
            }
        });
    return section;
}

/** The panel in a window of the height given, filled once it is placed, with the selector's grid
    open over the window.
*/
juce::Image grid_open (juce::Component& panel, qdk_gui::GridSelector& selector, int window_height,
                       const std::function<void()>& fill)
{
    // This stands in for the main window. It only borrows the panel, which stays the caller's.
    juce::Component window;
    window.setSize (640, window_height);
    window.addAndMakeVisible (panel);
    // The panel ends at y = 65, which leaves the rest of the window to the grid: 135 pixels in a
    // window 200 high, 315 in one 380 high.
    panel.setBounds (20, 10, 600, 55);
    fill();
    // The order matters: the names are filled in before the grid opens, and the picture is taken
    // while it is still open.
    selector.showPopup();
    auto image = on_ground (window);
    // The grid is closed before the local window it was opened over goes away.
    qdk_gui::MultiCombo::close_open_grid();
    // The panel outlives this window, so it is detached and handed back without a parent.
    window.removeChildComponent (&panel);
    return image;
}

Panel_Section morph_section (Morph_App& app)
{
    Panel_Section section{"Morph: both forms", {}};
    for_layouts (
        [&] (const juce::String& layout)
        {
            qdk_gui::MorphControls morph;
            morph.app = &app;
            morph.ui_post_create();
            morph.set_preset_names (slot_labels (40));
            morph.setSize (600, qdk_app::is_phone_or_tablet() ? 110 : 55);
            // Set without notification: the sliders show the values, but no listener acts on them.
            morph.morph_slider.setValue (80, juce::dontSendNotification);
            morph.noise_slider.setValue (-12, juce::dontSendNotification);
            section.tiles.push_back ({"side panel, " + layout, on_ground (morph)});
        });

    // Declared before the strip, which is given its address, so that it is destroyed after it.
    Morph_Page page;
    qdk_gui::MorphControls strip;
    strip.app = &app;
    // The strip is set up through a callback, where the side panel above uses ui_post_create.
    strip.set_callback (&page, "Perform");
    strip.setSize (60, 300);
    strip.morph_slider.setValue (40, juce::dontSendNotification);
    strip.resized();
    section.tiles.push_back ({"performance page strip", on_ground (strip)});

    // A patch selector's grid open over the window that holds the panel: 40 patches for the
    // morph's "2nd preset" (8 x 5), 200 for the randomiser's "1st preset" (8 x 12, in pages).
    {
        qdk_gui::MorphControls morph;
        morph.app = &app;
        morph.ui_post_create();
        section.tiles.push_back ({"side panel, the 2nd preset's grid open (40 patches)",
                                  grid_open (morph, morph.preset2_combo, 200,
                                             [&]
                                             {
                                                 morph.set_preset_names (slot_labels (40));
                                                 // The index counts from zero, so the thirteenth
                                                 // entry is the chosen one when the grid opens.
                                                 morph.preset2_combo.setSelectedItemIndex (12,
                                                                                           juce::dontSendNotification);
                                             })});
    }
    {
        qdk_gui::RandControls rand;
        rand.app = &app;
        rand.build_options();
        section.tiles.push_back ({"randomiser \"Preset\", the 1st preset's grid open (200 patches)",
                                  grid_open (rand, rand.preset1_combo, 380,
                                             [&]
                                             {
                                                 rand.set_preset_names (slot_labels (200));
                                                 // Synchronous, so the change to this mode is
                                                 // complete before grid_open shows the selector's
                                                 // grid.
                                                 rand.mode_combo.setSelectedItemIndex (
                                                     qdk_gui::RandControls::mode_preset, juce::sendNotificationSync);
                                             })});
    }
    return section;
}

Panel_Section custom_section (Morph_App& app)
{
    Panel_Section section{"Custom page", {}};
    for_layouts (
        [&] (const juce::String& layout)
        {
            // The store is declared first because the page is built on it and must be destroyed
            // before it.
            qdk_midi::UserLayout store (&app);
            qdk_gui::CustomLayout page (app, store);
            page.setSize (1000, 520);
            // The window gives every section its part colour, this page too.
            page.colour_header (juce::Colour (0xffcf4a20));

            // A page of six dials with snapshots shown.
            page.toggle_edit();
            // Fills the cells from the first parameters of kind 1, passing over entry 0 of the
            // list. The loop also ends with the list, so fewer matches simply leave cells
            // unfilled.
            int cell = 0;
            for (int k = 1; k < page.offered.size() && cell < 6; ++k)
                if (page.offered[k]->kind == 1)
                {
                    // The handler is called directly, as if the entry had been picked. The same k
                    // must index both offered and offered_names.
                    page.parameter_choosers[cell]->item_selected (nullptr, k, page.offered_names[k]);
                    ++cell;
                }
            // The choosers take an index and its text, and both counts start at 2: index 0 is two
            // rows, index 1 three columns, which makes exactly the six cells filled above.
            page.row_chooser.item_selected (nullptr, 0, "2");
            page.column_chooser.item_selected (nullptr, 1, "3");
            section.tiles.push_back ({"editing, " + layout, on_ground (page)});
            // toggle_edit flips the mode, so the calls must stay in pairs; an extra one would swap
            // the editing and playing pictures that follow.
            page.toggle_edit();
            // The button's state is changed silently and its click handler then called by hand, so
            // the handler finds the new state already in place.
            page.snapshots_button.setToggleState (true, juce::dontSendNotification);
            page.selector_button_clicked (&page.snapshots_button);
            page.pages_button.setToggleState (true, juce::dontSendNotification);
            page.selector_button_clicked (&page.pages_button);
            section.tiles.push_back ({"playing, " + layout, on_ground (page)});
            // Without the bars the top row's captions stand at the page's top edge.
            page.snapshots_button.setToggleState (false, juce::dontSendNotification);
            page.selector_button_clicked (&page.snapshots_button);
            page.pages_button.setToggleState (false, juce::dontSendNotification);
            page.selector_button_clicked (&page.pages_button);
            section.tiles.push_back ({"playing without the bars, " + layout, on_ground (page)});

            page.toggle_edit();
            // Index 6 is eight columns, by the same offset of two.
            page.column_chooser.item_selected (nullptr, 6, "8");
            section.tiles.push_back ({"editing 8 columns, " + layout, on_ground (page)});
            page.toggle_edit();
        });
    return section;
}

/** A set of count patches in banks banks, named from a short list. */
std::unique_ptr<qdk_midi::Presets> viewer_set (int count, int banks)
{
    // The six names repeat in turn: patch 5 is "Pluck", patch 6 is "Warm Pad" again, and patch 197
    // is "Pluck" too, since 197 % 6 is 5.
    auto set = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", count, 1, banks);
    const juce::StringArray names{"Warm Pad", "Glass Bells", "Sub Bass", "Wide Lead", "Brass Stab", "Pluck"};
    for (int i = 0; i < count; ++i)
        set->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, names[i % names.size()], "Patch"), false);
    return set;
}

Panel_Section viewer_section()
{
    // The settings' default highlight colour, which the patch bar hands the viewer.
    const juce::Colour highlight (0xffffffff);
    Panel_Section section{"Preset viewer", {}};
    for (bool phone : {false, true})
    {
        // Exactly one of the two flags is on in each pass.
        qdk_app::layout_tablet = !phone;
        qdk_app::layout_phone = phone;
        // The bar and the viewer work on this set, so it is declared before them and destroyed
        // last.
        auto set = viewer_set (256, 2);
        qdk_gui::Presets_UI bar (set.get());
        bar.set_presets (nullptr, true, set.get(), 0, {}, {}, false);
        qdk_gui::PresetViewer viewer (bar, qdk_gui::PresetViewer::max_cells_per_page);
        viewer.setSize (phone ? 420 : 900, phone ? 640 : 760);
        // The number of pages follows from the set's size and the layout, and is bound before the
        // first page is filled.
        viewer.bind_presets (nullptr, set.get(), qdk_gui::Presets_UI::viewer_pages (set->get_size(), phone));
        viewer.set_highlight_colour (highlight);
        viewer.fill_page (false, 0);
        viewer.set_current (5);
        section.tiles.push_back ({phone ? "phone" : "tablet", paint (viewer)});
        if (!phone)
        {
            // Switched on after the plain tablet tile has been painted, so the same viewer gives
            // both pictures. No notification is sent, so only the look of the toggles changes.
            for (auto* t : {&viewer.single_toggle, &viewer.sysex_toggle})
                t->setToggleState (true, juce::dontSendNotification);
            section.tiles.push_back ({"tablet, \"Sysex\" and \"Single\" on", paint (viewer)});
        }
    }

    // One bank of 200 that two pages cannot hold: four pages of 64, the last with the bank's 8 last.
    qdk_app::layout_tablet = true;
    qdk_app::layout_phone = false;
    {
        auto set = viewer_set (200, 1);
        qdk_gui::Presets_UI bar (set.get());
        bar.set_presets (nullptr, true, set.get(), 0, {}, {}, false);
        qdk_gui::PresetViewer viewer (bar, qdk_gui::PresetViewer::max_cells_per_page);
        viewer.setSize (900, 760);
        viewer.bind_presets (nullptr, set.get(), qdk_gui::Presets_UI::viewer_pages (set->get_size(), false));
        viewer.set_highlight_colour (highlight);
        viewer.fill_page (false, 0);
        // With 64 to a page the fourth starts at patch 192, so 197 is the sixth of the eight
        // patches there.
        viewer.set_current (197);
        // The viewer was filled with page 0. Choosing the last button synchronously turns the page
        // before the picture is taken; otherwise the marked patch would not be in view.
        viewer.page_buttons.getLast()->setToggleState (true, juce::sendNotificationSync);
        section.tiles.push_back ({"tablet, one bank of 200: page 4 of 4", paint (viewer)});
    }
    qdk_app::layout_tablet = false;
    qdk_app::layout_phone = false;
    return section;
}
} // namespace

std::vector<Panel_Section> morph_sections()
{
    // The sections keep finished images, so the app is needed only until this function returns.
    Morph_App app;
    std::vector<Panel_Section> sections;
    sections.push_back (rand_section (app));
    sections.push_back (morph_section (app));
    sections.push_back (custom_section (app));
    sections.push_back (viewer_section());
    return sections;
}
} // namespace vx_gallery
