// The window's performance page and its "Perform" controls: building them, switching view 1 on and
// off, their row in the page bar and their stored block in the window's state.

#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/SafeXmlReader.h"
#include "gui/perform/PerformanceView.h"

namespace qdk_gui
{
namespace
{
constexpr auto perf_flag = "has_perf";
constexpr auto perf_controls_flag = "has_perf_controls";
constexpr auto vmacro_flag = "has_vmacro";
constexpr auto xy_flag = "has_xy";
constexpr auto state_key = "perform_controls";
constexpr int perform_control_count = 16;
} // namespace

XYPanel* MainGUI_Base::get_perform_xy_panel()
{
    return flag (xy_flag) ? xy_panel.get() : nullptr;
}

std::unique_ptr<PerformanceView> MainGUI_Base::create_performance_view()
{
    return std::make_unique<PerformanceView> (this, get_perform_xy_panel(), perform_controls.get(), nullptr,
                                              juce::StringArray(), juce::StringArray(), flag (vmacro_flag));
}

void MainGUI_Base::build_performance_page()
{
    if (!flag (perf_flag))
        return;

    // The page replaces the placeholder that stood for it.
    if (performance_view != nullptr)
    {
        removeChildComponent (performance_view.get());
        performance_view.reset();
    }

    if (perform_controls == nullptr)
    {
        perform_controls = std::make_unique<PerformControls> (PerformControls::perform_name);
        perform_controls->app = app;
        addChildComponent (*perform_controls);
    }

    performance_page.reset();
    performance_page = create_performance_view();
    performance_page->app = app;
    performance_page->window = this;
    performance_page->window_handler = [this] (juce::Button* b) { return selector_clicked (b); };
    performance_page->window_view = [this] { return view; };
    // The side panel's tab ids for the XY pads and the perform controls are its content modes.
    performance_page->side_panel_content = [this] { return side_panel_shown ? side_panel->tab : 0; };
    performance_page->set_interfaces (this, get_midi_processor());

    if (perform_controls->get_control_count() < 0)
        perform_controls->init (this, get_midi_processor(), perform_control_count, true, false, {});
    side_panel->set_owner_view (SubPanel::tab_perf, perform_controls.get());
}

bool MainGUI_Base::switch_performance_page()
{
    if (performance_page == nullptr)
        return false;

    // The XY pads and the "Perform" controls have one owner, the window, and one place at a time:
    // the page while view 1 shows, else the side panel. The side panel gives them up first, so that
    // a layout of it while the page shows cannot take them back.
    const bool on = view == view_performance;
    const bool was_on = performance_page->active;
    auto* xy = performance_page->xy_panel;
    if (on && !was_on)
    {
        if (xy != nullptr)
            side_panel->set_owner_view (SubPanel::tab_xy, nullptr);
        side_panel->set_owner_view (SubPanel::tab_perf, nullptr);
    }

    performance_page->set_active (on);

    if (!on)
    {
        if (was_on)
        {
            // The side panel arranges them again (its layout switches the controls back).
            if (xy != nullptr)
                side_panel->set_owner_view (SubPanel::tab_xy, xy);
            side_panel->set_owner_view (SubPanel::tab_perf, perform_controls.get());
        }
        return false;
    }

    update_view();
    return true;
}

void MainGUI_Base::attach_performance_row (Selector_Base& selector)
{
    if (performance_page != nullptr && view == view_performance)
    {
        performance_page->create_selector (selector, {}, {}, {}, false);
        selector.listener = performance_page.get();
    }
    else if (selector.listener == performance_page.get())
    {
        selector.listener = this;
    }
}

void MainGUI_Base::save_perform_state (juce::PropertySet& properties)
{
    if (perform_controls == nullptr || !flag (perf_controls_flag))
        return;
    juce::XmlElement element (state_key);
    perform_controls->write (element);
    properties.setValue (state_key, element.toString());
}

void MainGUI_Base::restore_perform_state (juce::PropertySet& properties)
{
    if (perform_controls == nullptr || !flag (perf_controls_flag) || !properties.containsKey (state_key))
        return;
    // The text comes from the settings file: it is read through the safe reader.
    const auto parsed = qdk_app::SafeXmlReader::parse (properties.getValue (state_key));
    if (parsed.element != nullptr)
        perform_controls->read (*parsed.element);
}
} // namespace qdk_gui
