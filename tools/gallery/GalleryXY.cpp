// The XY pads in the gallery: the panel in one and two rows, compact, with the range sliders, and a
// pad with one axis only, on the desktop and the tablet layout, bound to the edition's parameters.

#include "GalleryApp.h"
#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "audio_app/AudioApp_Base.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/MainGUI.h"
#include "editions/zorva/Parameters.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/perform/XYPanel.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace vx_gallery
{
namespace
{
/** An application object with the edition's parameter set on a processor. */
class XY_App : public Gallery_App
{
public:
    XY_App() { engine = make_parameters(); }

    qdk_midi::MIDIProcessor* engine = nullptr;
};

/** The first few filter and oscillator parameters, set half way so that the dots sit inside. */
juce::StringArray assignable_names (qdk_midi::Parameters& set)
{
    juce::StringArray names;
    for (int i = 0; i < set.size() && names.size() < 8; ++i)
    {
        auto* p = set.get_param (i);
        if (p == nullptr || p->midi.remote || p->midi.max - p->midi.min < 64 || set.find_param (p->get_name()) != p)
            continue;
        if (!p->path.startsWith ("/filter") && !p->path.startsWith ("/osc") && !p->path.startsWith ("/env"))
            continue;

        p->set_val (p->midi.min + (p->midi.max - p->midi.min) * (names.size() + 2) / 10, false);
        names.add (p->get_name());
    }
    return names;
}

void render (Panel_Section& section, const juce::String& caption, XY_App& app, int width, int height,
             const std::function<void (qdk_gui::XYPanel&)>& prepare)
{
    for (bool tablet : {false, true})
    {
        qdk_app::layout_tablet = tablet;
        auto& set = *app.get_parameters();
        qdk_gui::XYPanel panel;
        panel.app = &app;
        for (int p = 0; p < qdk_gui::XYPanel::pad_count; ++p)
        {
            panel.get_frame (p).app = &app;
            panel.get_frame (p).get_pad().app = &app;
        }
        panel.set_names (assignable_names (set));
        panel.set_interfaces (nullptr, app.engine);
        panel.setSize (width, height);

        for (int p = 0; p < qdk_gui::XYPanel::pad_count; ++p)
        {
            panel.assign_index (p, qdk_gui::XYPad::axis_x, (2 * p) % juce::jmax (1, panel.get_names().size()), true);
            panel.assign_index (p, qdk_gui::XYPad::axis_y, (2 * p + 1) % juce::jmax (1, panel.get_names().size()),
                                true);
        }

        prepare (panel);
        panel.resized();
        section.tiles.push_back ({caption + (tablet ? ", tablet" : ", desktop"), paint (panel)});
    }
    qdk_app::layout_tablet = false;
}

Panel_Section xy_panels()
{
    Panel_Section section{"XY pads", {}};
    XY_App app;

    render (section, "One row", app, 760, 200, [] (qdk_gui::XYPanel&) {});
    render (section, "Two rows", app, 420, 420, [] (qdk_gui::XYPanel& p) { p.set_columns (2); });
    render (section, "Compact (side panel)", app, 900, 220, [] (qdk_gui::XYPanel& p) { p.set_compact (true); });
    render (section, "Ranges shown, pad 1 X 20..80", app, 760, 200,
            [] (qdk_gui::XYPanel& p)
            {
                p.set_range (0, qdk_gui::XYPad::axis_x, 20, 80);
                p.show_ranges (true);
            });
    render (section, "Pad 2 with one axis only, pad 3 inverted X", app, 760, 200,
            [] (qdk_gui::XYPanel& p)
            {
                p.clear_axis (1, qdk_gui::XYPad::axis_y);
                p.set_invert (2, qdk_gui::XYPad::axis_x, true);
            });
    return section;
}
/** The edition's window after a fetch with the side panel's "XY / Performance" tab chosen and each
    pad mapped through the controls' mapping menu, as a person maps them: desktop and tablet.
*/
Panel_Section xy_in_window()
{
    Panel_Section section{"XY pads in the main window's side panel", {}};
    constexpr int sheet_width = 1080;

    for (const bool tablet : {false, true})
    {
        qdk_app::layout_tablet = tablet;
        Fetched_Edition e;
        qdk_vx::Zorva::MainGUI window (&e.zorva.app, qdk_vx::Zorva::MainGUI::default_title, 640, 5);
        e.zorva.app.main_gui = &window;
        window.build_views (true, {});
        if (tablet)
            window.setSize (1024, 768);
        e.fetch();

        auto& panel = *window.get_xy_panel();
        const auto names = panel.get_names();
        for (int k = 0; k < qdk_gui::XYPanel::slot_count && k < names.size(); ++k)
            if (auto* p = e.set().find_param (names[k * 3 % names.size()], true))
                window.map_to_xy (p, false, k / 2, k % 2, false);

        // "XY Perf" on the bar, then the side panel's own tab, which opens the side area; the
        // desktop window takes the height it then asks for, as the program's window does.
        auto* button = window.bar_buttons[qdk_gui::MainGUI_Base::bar_xy_perf];
        button->setToggleState (true, juce::dontSendNotification);
        window.selector_button_clicked (button);
        auto& side = *window.side_panel;
        side.xy_button.setToggleState (true, juce::dontSendNotification);
        side.buttonClicked (&side.xy_button);
        if (!tablet)
            window.setSize (window.get_size_limits().x, window.get_size_limits().y);
        window.resized();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        auto image = paint (window);
        if (image.getWidth() > sheet_width)
            image = image.rescaled (sheet_width, image.getHeight() * sheet_width / image.getWidth(),
                                    juce::Graphics::highResamplingQuality);
        section.tiles.push_back ({tablet ? "tablet, 1024 x 768" : "desktop, scaled to the sheet", image});
        e.zorva.app.main_gui = nullptr;
    }

    qdk_app::layout_tablet = false;
    return section;
}
} // namespace

std::vector<Panel_Section> xy_sections()
{
    std::vector<Panel_Section> sections;
    sections.push_back (xy_panels());
    sections.push_back (xy_in_window());
    return sections;
}
} // namespace vx_gallery
