// The side panel with its tabs in the gallery, on the desktop and the tablet layout.

#include "GalleryApp.h"
#include "GalleryPanels.h"

#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "audio_app/AudioApp_Base.h"
#include "editions/zorva/AppState.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/main/SubPanel.h"
#include "gui/panels/MIDI_Monitor.h"
#include "library/Preset.h"
#include "midi/MIDI_Monitor_Buffer.h"
#include "library/Presets.h"

namespace vx_gallery
{
namespace
{
/** An application object with favourites and nothing started. */
class Side_App : public Gallery_App
{
public:
    Side_App()
    {
        // Six names are cycled over the slots with i % 6, so slot 6 is "Warm Pad" again and slots
        // 2 and 5 are "<Empty>". If the favourites are absent or of another type, the cast gives
        // null and nothing is filled.
        const juce::StringArray names{"Warm Pad", "Glass Bells", "<Empty>", "Sub Bass", "Wide Lead", "<Empty>"};
        if (auto* list = dynamic_cast<qdk_midi::Presets*> (get_favourites()))
            for (int i = 0; i < list->get_size(); ++i)
                list->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, names[i % names.size()], "Patch"),
                                     false);
    }
};

// Answers the panel's request for the application. The pointer starts null, so side_panel sets it
// before it builds the panel on this window.
struct Side_Window : qdk_app::MainGUI_Interface
{
    qdk_app::AudioApp_Interface* get_app() override { return app; }
    qdk_app::AudioApp_Interface* app = nullptr;
};

/** Where the window's own views (settings page, XY pads, monitor) sit in the side area. */
struct Window_View : juce::Component
{
    // The text is stored as the component's name, which paint reads back for the label.
    explicit Window_View (const juce::String& text)
        : juce::Component (text)
    {
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff2a3440));
        g.setColour (juce::Colours::white);
        g.setFont (18.0f);
        g.drawText (getName() + " (the main window's view)", getLocalBounds(), juce::Justification::centred);
    }
};

// Paints one component twice, desktop first, and runs prepare before each picture. The component
// is not rebuilt between calls, so a tab chosen in one call is still chosen when the next begins.
void add_layouts (Panel_Section& section, const juce::String& caption, juce::Component& c,
                  const std::function<void()>& prepare)
{
    struct Mode
    {
        const char* name;
        bool tablet;
    };
    for (auto mode : {Mode{"desktop", false}, Mode{"tablet", true}})
    {
        // The flag is global and has to be set before prepare and resized, so that both run under
        // the layout being painted.
        qdk_app::layout_tablet = mode.tablet;
        prepare();
        // Called directly because the size is the same for both layouts, and JUCE calls resized by
        // itself only when a size changes.
        c.resized();
        section.tiles.push_back ({caption + ", " + mode.name, paint (c)});
    }
    // Back to desktop, so that sections built later do not inherit the tablet flag.
    qdk_app::layout_tablet = false;
}

Panel_Section side_panel()
{
    Panel_Section section{"Side panel: tabs", {}};

    Side_App app;
    Side_Window window;
    window.app = &app;
    qdk_gui::SubPanel panel (&window, nullptr);
    Window_View settings ("Settings page"), xy ("XY pads"), perf ("Performance controls");

    // The monitor tab shows the real monitor window over a few lines.
    qdk_midi::MIDI_Monitor_Buffer buffer;
    // Raw MIDI that agrees with the texts below: 0x90 is note on for channel 1, 0x3c is key 60 and
    // 0x64 is velocity 100.
    const uint8_t note_on[] = {0x90, 0x3c, 0x64}, note_off[] = {0x80, 0x3c, 0x00};
    buffer.add (qdk_midi::MIDI_Monitor_Line::make_text ("Connected: ZORVASYNTH KB"), true);
    buffer.add (qdk_midi::MIDI_Monitor_Line::make_midi (false, note_on, 3, "Note On", "C3 vel 100"), true);
    buffer.add (qdk_midi::MIDI_Monitor_Line::make_midi (false, note_off, 3, "Note Off", "C3"), true);
    qdk_gui::MIDI_Monitor monitor;
    monitor.set_buffer (&buffer);
    monitor.refresh();
    panel.set_owner_view (qdk_gui::SubPanel::tab_settings, &settings);
    panel.set_owner_view (qdk_gui::SubPanel::tab_xy, &xy);
    panel.set_owner_view (qdk_gui::SubPanel::tab_perf, &perf);
    panel.set_owner_view (qdk_gui::SubPanel::tab_monitor, &monitor);
    panel.setSize (760, 420);
    panel.ui_post_create();

    // Makes a prepare step that acts like a click on the given button. The toggle is set without
    // notification and the handler is called by hand, so the choice is made at once, without a
    // message loop. Panel and button are held by reference and must outlive the step.
    const auto choose = [&panel] (juce::Button& b)
    {
        return [&panel, &b]
        {
            b.setToggleState (true, juce::dontSendNotification);
            panel.buttonClicked (&b);
        };
    };

    // This has to come first: it shows the panel before any tab was chosen, and its prepare step
    // does nothing.
    add_layouts (section, "\"Hide\" (start)", panel, [] {});
    add_layouts (section, "\"Settings\"", panel, choose (panel.settings_button));
    add_layouts (section, "\"XY / Performance\"", panel, choose (panel.xy_button));

    // The panel is shared by all the tiles, so the switch is on just for this pair and is turned
    // off again afterwards.
    panel.rand_controls.set_exclude_silently (true);
    add_layouts (section, "\"Randomise / Morph\", Exclude Rand on", panel, choose (panel.rand_morph_button));
    panel.rand_controls.set_exclude_silently (false);

    add_layouts (section, "\"Favourites\"", panel, choose (panel.favourites_button));
    add_layouts (section, "\"MIDI Monitor\"", panel, choose (panel.monitor_button));
    return section;
}

} // namespace

std::vector<Panel_Section> side_panel_sections()
{
    std::vector<Panel_Section> sections;
    sections.push_back (side_panel());
    return sections;
}
} // namespace vx_gallery
