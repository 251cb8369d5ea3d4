// The envelope and LFO panels in the gallery, after a fetch of a patch with random legal values
// from the emulated instrument: every mode the panels lay out differently (the graphic editor's
// settings, tempo sync, the step wave and step mode), on the desktop and the tablet layout.

#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/panels/Env.h"
#include "editions/zorva/panels/LFO.h"

#include <functional>

namespace vx_gallery
{
namespace
{
struct Layout_Mode
{
    const char* name;
    bool tablet;
    int w, h;
};

const Layout_Mode desktop{"desktop", false, 760, 250}, tablet{"tablet", true, 900, 320};

/** Builds a panel of the class on a freshly fetched edition, lets the caller set a mode, and
    pictures it.
*/
template <typename Panel>
Panel_Tile picture (const Layout_Mode& layout, int instance, const juce::String& caption,
                    const std::function<void (Fetched_Edition&, Panel&)>& set_mode)
{
    qdk_app::layout_tablet = layout.tablet;
    Panel_Tile tile;
    {
        Fetched_Edition e;
        Panel panel (e.page, instance);
        panel.create_instance_buttons (false);
        panel.set_colour_index (instance + 1, 0.1f);
        panel.setSize (layout.w, layout.h);
        e.fetch();
        set_mode (e, panel);
        e.set().refresh_controls (false); // the controls show the mode's values, as after a fetch
        // Values the instrument sent reach the panel through the message loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        panel.resized();
        tile = {juce::String (layout.name) + ": " + caption, paint (panel)};
    }
    qdk_app::layout_tablet = false;
    return tile;
}

void set (Fetched_Edition& e, const juce::String& path, int value)
{
    if (auto* p = e.set().find_param (path))
        p->set_val (value);
}
} // namespace

std::vector<Panel_Section> env_lfo_sections()
{
    using qdk_vx::Zorva::Env;
    using qdk_vx::Zorva::LFO;

    Panel_Section envs{"Envelope panels after a fetch", {}};

    struct Env_Mode
    {
        const char* caption;
        bool show_env, show_controls;
        int sync;
    };
    for (const auto& layout : {desktop, tablet})
        for (const auto& m : {Env_Mode{"sliders", false, false, 0}, Env_Mode{"bpm sync: sync sliders", false, false, 1},
                              Env_Mode{"graphic editor", true, false, 0},
                              Env_Mode{"graphic editor above slider strips", true, true, 0}})
        {
            if (layout.tablet && m.sync != 0)
                continue;

            envs.tiles.push_back (picture<Env> (layout, m.sync != 0 ? 1 : 0, m.caption,
                                                [&m] (Fetched_Edition& e, Env& panel)
                                                {
                                                    auto& settings = e.zorva.app.settings;
                                                    settings.set_setting ("show_env", m.show_env ? 1 : 0, false);
                                                    settings.set_setting ("show_env_controls", m.show_controls ? 1 : 0,
                                                                          false);
                                                    set (e, panel.prefix + "/bpmsync", m.sync);
                                                }));
        }

    Panel_Section lfos{"LFO panels after a fetch", {}};

    struct Lfo_Mode
    {
        const char* caption;
        int wave, sync;
        bool step_mode;
    };
    for (const auto& layout : {desktop, tablet})
        for (const auto& m :
             {Lfo_Mode{"free running", 1, 0, false}, Lfo_Mode{"bpm sync", 4, 1, false},
              Lfo_Mode{"step wave: step count and S", 10, 0, false}, Lfo_Mode{"step mode: step editor", 10, 0, true}})
        {
            if (layout.tablet && m.sync != 0)
                continue;

            lfos.tiles.push_back (picture<LFO> (layout, m.step_mode ? 2 : 0, m.caption,
                                                [&m] (Fetched_Edition& e, LFO& panel)
                                                {
                                                    set (e, panel.prefix + "/wave", m.wave);
                                                    set (e, panel.prefix + "/bpmsync", m.sync);
                                                    if (m.step_mode)
                                                        panel.step_button.setToggleState (true,
                                                                                          juce::sendNotificationSync);
                                                }));
        }

    return {envs, lfos};
}
} // namespace vx_gallery
