// The performance page in the gallery: the "Perform" controls with sources, ranges, banks and
// excludes, in their page and side-panel arrangements, and the page in its All, Slider and XY
// modes with the morph strip, on the desktop and the tablet layout.

#include "GalleryApp.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "gui/perform/PerformanceView.h"
#include "gui/perform/RandMorphControls.h"
#include "gui/perform/XYPanel.h"

namespace vx_gallery
{
namespace
{
/** An application object with the edition's parameters and a row of source sliders bound to some
    of them, as a synth panel binds its knobs.
*/
struct Perform_App : Gallery_App
{
    Perform_App()
    {
        engine = make_parameters();
        auto& set = *get_parameters();
        for (int i = 0; i < set.size() && sources.size() < 6; ++i)
        {
            auto* p = set.get_param (i);
            if (p == nullptr || p->midi.remote || p->control != nullptr || p->midi.max - p->midi.min < 64 ||
                (!p->path.startsWith ("/filter") && !p->path.startsWith ("/osc")))
                continue;
            auto* s = sources.add (new qdk_gui::MySlider (p->path));
            s->setRange (p->midi.min, p->midi.max, 1.0);
            s->setValue (p->midi.min + (p->midi.max - p->midi.min) * (sources.size() + 1) / 8,
                         juce::dontSendNotification);
            p->control = s;
        }
    }

    ~Perform_App() override
    {
        if (auto* set = get_parameters())
            for (int i = 0; i < set->size(); ++i)
                if (auto* p = set->get_param (i); p != nullptr)
                    for (auto* s : sources)
                        if (p->control == static_cast<juce::Component*> (s))
                            p->control = nullptr;
    }

    qdk_midi::MIDIProcessor* engine = nullptr;
    juce::OwnedArray<qdk_gui::MySlider> sources;
};

std::unique_ptr<qdk_gui::PerformControls> make_perform (Perform_App& app)
{
    auto perform = std::make_unique<qdk_gui::PerformControls> (qdk_gui::PerformControls::perform_name);
    perform->app = &app;
    perform->init (nullptr, app.engine, 16, true, false, {});
    for (int i = 0; i < app.sources.size(); ++i)
    {
        perform->set_range_percent (i * 2, i % 2 == 0 ? 0 : 20, i % 2 == 0 ? 100 : 80);
        perform->assign_control (i * 2, app.sources[i]);
    }
    return perform;
}

Panel_Section perform_controls()
{
    Panel_Section section{"Perform controls", {}};
    struct Mode
    {
        const char* caption;
        bool side_panel, filter, banks, range, exclude;
    };
    for (bool tablet : {false, true})
    {
        qdk_app::layout_tablet = tablet;
        Perform_App app;
        const juce::String layout = tablet ? ", tablet" : ", desktop";
        for (const auto& m : {Mode{"page", false, true, false, false, false},
                              Mode{"page with banks, ranges and excludes", false, true, true, true, true},
                              Mode{"side panel", true, false, false, false, false}})
        {
            auto perform = make_perform (app);
            perform->setSize (tablet ? 900 : 1000, 260);
            perform->set_side_panel_mode (m.side_panel, m.filter);
            perform->show_banks (m.banks);
            perform->show_exclude (m.exclude);
            perform->set_excluded (1, m.exclude);
            perform->exclude_buttons[1]->setToggleState (m.exclude, juce::dontSendNotification);
            perform->resized();
            perform->show_range (m.range);
            section.tiles.push_back ({juce::String (m.caption) + layout, paint (*perform)});
        }
    }
    qdk_app::layout_tablet = false;
    return section;
}

Panel_Section performance_page()
{
    Panel_Section section{"Performance page", {}};
    for (bool tablet : {false, true})
    {
        qdk_app::layout_tablet = tablet;
        Perform_App app;
        for (int mode : {0, 1, 2})
        {
            juce::Component window;
            window.setSize (tablet ? 1000 : 1200, 700);
            auto perform = make_perform (app);
            window.addChildComponent (*perform);
            qdk_gui::XYPanel xy;
            xy.app = &app;
            for (int p = 0; p < qdk_gui::XYPanel::pad_count; ++p)
            {
                xy.get_frame (p).app = &app;
                xy.get_frame (p).get_pad().app = &app;
            }
            xy.set_interfaces (nullptr, app.engine);
            window.addChildComponent (xy);

            qdk_gui::PerformanceView view (&window, &xy, perform.get(), nullptr, {}, {}, true);
            view.app = &app;
            view.window = &window;
            view.window_view = [] { return 1; };
            view.morph_controls = std::make_unique<qdk_gui::MorphControls>();
            view.set_interfaces (nullptr, app.engine);
            view.setBounds (window.getLocalBounds());
            view.show_morph (true);
            view.set_active (true);
            view.set_xy_mode (mode);
            const char* names[] = {"All", "Slider", "XY"};
            section.tiles.push_back (
                {juce::String (names[mode]) + " with morph strip" + (tablet ? ", tablet" : ", desktop"),
                 paint (window)});
        }
    }
    qdk_app::layout_tablet = false;
    return section;
}
} // namespace

std::vector<Panel_Section> perform_sections()
{
    return {perform_controls(), performance_page()};
}
} // namespace vx_gallery
