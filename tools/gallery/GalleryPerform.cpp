// The performance page in the gallery: the "Perform" controls with sources, ranges, banks and
// excludes, in their page and side-panel arrangements, and the page in the edition's window in its
// All, Slider and XY modes with the morph strip, on the desktop and the tablet layout.

#include "GalleryApp.h"
#include "GalleryInstrument.h"
#include "GalleryPanels.h"
#include "GalleryWindow.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/MainGUI.h"
#include "gui/perform/PerformanceView.h"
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
    // Walks the parameter set in order and stops at six sliders or at the end of the set, so there
    // may be fewer than six sources; make_perform() therefore counts the array instead of assuming
    // six.
    Perform_App()
    {
        engine = make_parameters();
        auto& set = *get_parameters();
        for (int i = 0; i < set.size() && sources.size() < 6; ++i)
        {
            auto* p = set.get_param (i);
            // Skips missing and remote parameters, those that already have a control, and those
            // whose range spans less than 64. What remains must have a path that begins with
            // "/filter" or "/osc".
            if (p == nullptr || p->midi.remote || p->control != nullptr || p->midi.max - p->midi.min < 64 ||
                (!p->path.startsWith ("/filter") && !p->path.startsWith ("/osc")))
                continue;
            auto* s = sources.add (new qdk_gui::MySlider (p->path));
            s->setRange (p->midi.min, p->midi.max, 1.0);
            // The new slider is already in the array here, so the count starts at 1 and the
            // positions run from 2/8 to 7/8 of the range. For a range of 0 to 127 the first slider
            // stands near 31 and the sixth near 111. No notification is sent, since the parameter
            // does not point to the slider yet.
            s->setValue (p->midi.min + (p->midi.max - p->midi.min) * (sources.size() + 1) / 8,
                         juce::dontSendNotification);
            p->control = s;
        }
    }

    // The body runs before the slider array is destroyed, so each parameter that still points to
    // one of these sliders is detached while the slider exists. Parameters bound to other controls
    // keep their pointer. The cast makes both sides of the comparison the same base class pointer.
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

// Fills each second control from 0 on, so six sources take controls 0, 2, 4, 6, 8 and 10 of the
// 16, and the ones between stay empty. The result keeps a raw pointer to the app and uses its
// sliders, so the app must outlive it.
std::unique_ptr<qdk_gui::PerformControls> make_perform (Perform_App& app)
{
    auto perform = std::make_unique<qdk_gui::PerformControls> (qdk_gui::PerformControls::perform_name);
    perform->app = &app;
    perform->init (nullptr, app.engine, 16, true, false, {});
    for (int i = 0; i < app.sources.size(); ++i)
    {
        // The ranges alternate between the full 0 to 100 percent for even sources and 20 to 80
        // percent for odd ones, so that both kinds appear in one picture when ranges are shown.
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
        // Built after the layout flag is set, so its sliders are created under the layout they are
        // pictured in. The three modes share it, while each gets new perform controls that are
        // destroyed before it.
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
            // The exclude state and its button are set separately because the button is toggled
            // without a notification. Both take the same value, so the button shows what the
            // controls hold.
            perform->set_excluded (1, m.exclude);
            perform->exclude_buttons[1]->setToggleState (m.exclude, juce::dontSendNotification);
            // The size was set before the mode, banks and excludes were chosen, and setting the
            // same size again would not trigger a layout. The direct call arranges the controls
            // for the switches as they now stand.
            perform->resized();
            perform->show_range (m.range);
            section.tiles.push_back ({juce::String (m.caption) + layout, paint (*perform)});
        }
    }
    // The last pass of the loop leaves the flag on, and it is shared by the whole process, so it
    // must go back to the desktop before other sections are built.
    qdk_app::layout_tablet = false;
    return section;
}

/** The performance page as the window shows it after a fetch: the V-Macro page, the "Perform"
    controls with sources, the window's XY pads with two axes assigned and the morph strip.
*/
Panel_Section performance_page()
{
    Panel_Section section{"Performance page", {}};

    struct Layout
    {
        const char* name;
        bool tablet;
        int w, h;
    };
    struct Look
    {
        const char* caption;
        int mode;
        bool banks_and_ranges;
    };

    // The outer loop picks the layout and the inner one the look, which gives six tiles, with the
    // three desktop ones first.
    for (const auto& l : {Layout{"desktop 1700 x 850, scaled to the sheet", false, 1700, 850},
                          Layout{"tablet 1024 x 768", true, 1024, 768}})
        for (const auto& look : {Look{"All with morph strip", qdk_gui::PerformanceView::mode_all, false},
                                 Look{"Slider with banks and ranges", qdk_gui::PerformanceView::mode_slider, true},
                                 Look{"XY with morph strip", qdk_gui::PerformanceView::mode_xy, false}})
        {
            const auto image = paint_edition_window (
                l.tablet, l.w, l.h,
                [&look] (qdk_vx::Zorva::MainGUI& window, Fetched_Edition& e)
                {
                    e.fetch();

                    // Sources for some perform controls and two axes of pad 1, as a user maps them.
                    auto& set = e.set();
                    // Unlike in Perform_App, a parameter must already have a control here, since
                    // the window has built its own knobs. The slot advances by two for each match
                    // only, so at most six parameters land in slots 0 to 10 and the search ends
                    // when the slot reaches 12.
                    for (int i = 0, slot = 0; i < set.size() && slot < 12; ++i)
                        if (auto* p = set.get_param (i); p != nullptr && !p->midi.remote && p->control != nullptr &&
                                                         p->midi.max - p->midi.min >= 64 &&
                                                         (p->path.startsWith ("/filter") || p->path.startsWith ("/osc")))
                        {
                            window.map_to_custom (p, slot, false);
                            slot += 2;
                        }
                    // Both axes read the list of names, at index 0 and 1, so it must hold at least
                    // two; otherwise the pad stays unassigned. Pads are counted from 0 in the
                    // call.
                    if (auto* xy = window.get_xy_panel(); xy != nullptr && xy->get_names().size() > 1)
                    {
                        xy->assign (0, qdk_gui::XYPad::axis_x, xy->get_names()[0]);
                        xy->assign (0, qdk_gui::XYPad::axis_y, xy->get_names()[1]);
                    }

                    window.resized();
                    window.set_view (qdk_gui::MainGUI_Base::view_performance);
                    window.rebuild_selector();
                    auto& page = *window.performance_page;
                    // The toggle is set silently and the strip is then shown by a direct call, so
                    // the button's look and the page's state are brought into line by hand.
                    page.morph_button.setToggleState (true, juce::dontSendNotification);
                    page.show_morph (true);
                    page.set_xy_mode (look.mode);
                    // Banks go through the page's click handler, which is called with the button
                    // already toggled on, while range editing is switched on by its own method. In
                    // both cases the toggle alone would change only the button, as it sends no
                    // notification.
                    if (look.banks_and_ranges)
                    {
                        page.banks_button.setToggleState (true, juce::dontSendNotification);
                        page.button_clicked (&page.banks_button);
                        page.range_button.setToggleState (true, juce::dontSendNotification);
                        page.set_range_editing (true);
                    }
                    // Runs the message loop for 30 ms so that updates queued by the mapping and
                    // the view change can be handled before the window is painted.
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
                });
            section.tiles.push_back ({juce::String (look.caption) + ", " + l.name, image});
        }
    return section;
}
} // namespace

std::vector<Panel_Section> perform_sections()
{
    return {perform_controls(), performance_page()};
}
} // namespace vx_gallery
