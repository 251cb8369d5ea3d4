// The virtual modulation page in the gallery: eight modulators, four LFOs and four envelopes, on
// the desktop and the tablet layout, with the envelope drawings off and on.

#include "GalleryApp.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "audio_app/AudioApp_Base.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/panels/VMods.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace vx_gallery
{
namespace
{
namespace ids = qdk_gui::virtual_section_ids;
namespace Kind = qdk_midi::Control_Kind;

/** An application object that owns the edition's set on a MIDI processor without ports, as the
    program's does, with the page's parameters added.
*/
class VMods_App : public Gallery_App
{
public:
    VMods_App()
    {
        set_parameters (std::make_unique<qdk_vx::Zorva::Parameters> (get_app_state()));
        set_midi_processor (new qdk_midi::MIDIProcessor (this, nullptr, get_parameters(), nullptr, 113));
        get_parameters()->set_midi_processor (get_midi_processor());
        get_parameters()->create_parameters();
        add_page_parameters();
    }

private:
    /** The edition has no parameters for the page: these stand for those a set that has it would
        declare, in the order the panels lay them out.
    */
    void add_page_parameters()
    {
        const juce::StringArray shapes{"Zero", "Ramp Up", "Ramp Down", "Triangle", "Square"};
        const juce::StringArray sources{"None", "LFO 1", "LFO 2", "LFO 3", "LFO 4"};
        const juce::StringArray triggers{"Note", "Free", "Loop"};

        for (int n = 0; n < 4; ++n)
        {
            const auto lfo = "/vlfo" + juce::String (n + 1);
            add (lfo + "/type", "Shape", ids::first_lfo + n, Kind::list, shapes, 1 + n % 4);
            add (lfo + "/sync", "Sync", ids::first_lfo + n, Kind::button, {}, n % 2);
            add (lfo + "/rate", "Rate", ids::first_lfo + n, Kind::label_slider, {}, 30 + 20 * n);
            add (lfo + "/offset", "Offset", ids::first_lfo + n, Kind::label_slider, {}, 64);
            add (lfo + "/delay", "Delay", ids::first_lfo + n, Kind::label_slider, {}, 10 * n);

            const auto env = "/venv" + juce::String (n + 1);
            add (env + "/attack", "Attack", ids::first_env + n, Kind::label_slider, {}, 20 + 10 * n);
            add (env + "/decay", "Decay", ids::first_env + n, Kind::label_slider, {}, 50);
            add (env + "/sustain", "Sustain", ids::first_env + n, Kind::label_slider, {}, 80 - 10 * n);
            add (env + "/release", "Release", ids::first_env + n, Kind::label_slider, {}, 60);
            add (env + "/trigger", "Trigger", ids::first_env + n, Kind::list, triggers, 0);
            add (env + "/loop", "Loop", ids::first_env + n, Kind::button, {}, 0);
        }

        for (int n = 0; n < 8; ++n)
        {
            const auto vmod = "/vmod" + juce::String::charToString ((juce::juce_wchar) ('a' + n));
            add (vmod + "/source1", "Source 1", ids::first_vmod + n, Kind::list, sources, 1 + n % 4);
            add (vmod + "/source2", "Source 2", ids::first_vmod + n, Kind::list, sources, 0);
            add (vmod + "/dest", "Target", ids::first_vmod + n, Kind::list, {}, n < 3 ? 5 + 40 * n : 0);
            add (vmod + "/depth", "Depth", ids::first_vmod + n, Kind::label_slider, {}, 90);
            add (vmod + "/bypass", "Bypass", ids::first_vmod + n, Kind::button, {}, n == 2 ? 1 : 0);
        }
    }

    void add (const juce::String& path, const juce::String& title, int group, int kind, const juce::StringArray& names,
              int value)
    {
        qdk_midi::Parameter p (path);
        p.group_order = group;
        p.midi.min = 0;
        p.midi.max = names.isEmpty() ? (kind == Kind::button ? 1 : 127) : names.size() - 1;
        p.set_control_kind (kind);
        if (!names.isEmpty())
            p.set_value_names (names);
        p.add_to (*get_parameters());

        if (auto* added = get_parameters()->find_param (path))
        {
            added->names.title = title;
            added->set_val (value);
            added->set_saved_value (value);
        }
    }
};

constexpr int tile_width = 1080;

juce::Image page_image (bool tablet, bool show_env)
{
    qdk_app::layout_tablet = tablet;
    VMods_App app;
    app.get_app_state()->set_setting ("show_env", show_env ? 1 : 0, false);
    qdk_gui::VMods page (app, 0);

    // What the main window does once its views exist: the sections take their colours, the
    // controls their values.
    for (auto* v : page.vmods)
        v->ui_post_create();
    for (auto* row : {static_cast<qdk_gui::Virtual_Source_Row*> (&page.lfos),
                      static_cast<qdk_gui::Virtual_Source_Row*> (&page.envs)})
        for (auto* panel : row->panels)
            panel->ui_post_create();
    app.get_parameters()->refresh_controls (false);

    // The page at a window's usual size, scaled down to the sheet's width.
    page.setSize (tablet ? 1366 : 1440, tablet ? 1024 : 900);
    auto image = paint (page);
    qdk_app::layout_tablet = false;
    return image.rescaled (tile_width, image.getHeight() * tile_width / image.getWidth(),
                           juce::Graphics::highResamplingQuality);
}
} // namespace

std::vector<Panel_Section> vmods_sections()
{
    Panel_Section section{"Virtual modulation page", {}};
    section.tiles.push_back ({"desktop", page_image (false, false)});
    section.tiles.push_back ({"desktop, envelope drawings on", page_image (false, true)});
    section.tiles.push_back ({"tablet, envelope drawings on", page_image (true, true)});
    return {section};
}
} // namespace vx_gallery
