// The window's XY pads: the panel it owns, the names it gives it, where it shows it, the global set
// kept in the setting "xy_global", the patch set's copy that travels with a patch, and the panel's
// side of the controls' mapping menu.

#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/SafeXmlReader.h"
#include "library/Preset.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
constexpr auto xy_flag = "has_xy";
constexpr auto extra_global_xy = "Glob XY";
constexpr auto extra_patch_xy = "XY";
} // namespace

void MainGUI_Base::build_xy_panel()
{
    xy_panel = std::make_unique<XYPanel>();
    xy_panel->listener = &xy_random_source;

    // Every change of the patch set is copied at once: a host may store the patch from any thread.
    xy_panel->on_patch_set_change = [this] (const XYPanel::Assignment_Set& set)
    {
        XY_Set copy;
        for (size_t k = 0; k < (size_t) xy_axis_count; ++k)
            copy[k] = {set.param[k], set.min[k], set.max[k], set.invert[k]};

        const std::lock_guard<std::mutex> guard (xy_lock);
        xy_patch_set = copy;
    };

    addChildComponent (*xy_panel);
}

void MainGUI_Base::attach_xy_panel()
{
    if (xy_panel == nullptr || !flag (xy_flag))
        return;

    // The panel and its pads find the application and the parameter set through the window.
    xy_panel->app = app;
    for (int p = 0; p < XYPanel::pad_count; ++p)
    {
        xy_panel->get_frame (p).app = app;
        xy_panel->get_frame (p).get_pad().app = app;
    }

    // The stored indices are positions in this list: it is built the same way at every start.
    if (auto* set = get_parameters())
        xy_panel->set_names (set->assignable_names);
    xy_panel->set_interfaces (this, get_midi_processor());
    xy_panel->select_set (xy_global_shown ? XYPanel::global_set : XYPanel::patch_set, false);

    side_panel->set_owner_view (SubPanel::tab_xy, xy_panel.get());
}

void MainGUI_Base::select_xy_set (bool global)
{
    if (xy_panel != nullptr)
        xy_panel->select_set (global ? XYPanel::global_set : XYPanel::patch_set, true);
}

void MainGUI_Base::toggle_xy_set (MyTextButton& pressed)
{
    if (xy_panel == nullptr)
        return;

    // The panel's own set decides, so a switch made on the performance page is not undone here.
    xy_global_shown = xy_panel->get_current_set() != XYPanel::global_set;
    select_xy_set (xy_global_shown);

    if (xy_global_shown)
    {
        pressed.set_colour (part_colour (0), true, Selector_Sizes::colour_amount);
    }
    else
    {
        // Back to the look every other button of its row has.
        for (auto id : {juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                        juce::TextButton::textColourOffId, juce::TextButton::textColourOnId})
            pressed.removeColour (id);
    }
}

bool MainGUI_Base::choose_extra_xy (const juce::String& choice)
{
    const bool global = choice == extra_global_xy;
    if (xy_panel == nullptr || (!global && choice != extra_patch_xy))
        return false;

    // As a click on "XY" opens the pads; then the chosen set shows, whichever was current.
    auto* xy = bar_buttons[bar_xy];
    xy->setToggleState (true, juce::dontSendNotification);
    selector_clicked (xy);

    if ((xy_panel->get_current_set() == XYPanel::global_set) != global)
        toggle_xy_set (side_panel->xy_button);
    return true;
}

MainGUI_Base::XY_Set MainGUI_Base::get_xy_patch_set() const
{
    const std::lock_guard<std::mutex> guard (xy_lock);
    return xy_patch_set;
}

//============================================================================== window state
void MainGUI_Base::save_xy_state (juce::PropertySet& properties)
{
    if (xy_panel == nullptr || !flag (xy_flag))
        return;

    juce::XmlElement root (xy_global_key);
    xy_panel->write (root);
    properties.setValue (xy_global_key, root.toString());
}

void MainGUI_Base::restore_xy_state (juce::PropertySet& properties)
{
    if (xy_panel == nullptr || !flag (xy_flag) || !properties.containsKey (xy_global_key))
        return;

    // The setting is outside text: it goes through the reader that cannot hang or overrun, and a
    // value that does not parse leaves the global set as it was.
    const auto document = qdk_app::SafeXmlReader::parse (properties.getValue (xy_global_key));
    if (!document.ok())
        return;

    xy_panel->read (*document.element);
    if (xy_panel->get_current_set() == XYPanel::global_set)
        xy_panel->select_set (XYPanel::global_set, false);
}

//============================================================================== patch extras
void MainGUI_Base::store_xy_extras (qdk_midi::Preset& preset)
{
    const auto set = get_xy_patch_set();
    for (int k = 0; k < xy_axis_count; ++k)
    {
        auto& slot = preset.xy_slots[(size_t) k];
        const auto& axis = set[(size_t) k];
        slot.id = axis.parameter;
        slot.min = axis.min;
        slot.max = axis.max;
        slot.inv = axis.invert;
    }
}

//============================================================================== mapping host
void MainGUI_Base::get_xy_mappings (MappingInfo& out)
{
    if (xy_panel == nullptr)
        return;

    const auto fill = [this] (int set, juce::Array<qdk_midi::Parameter*>& into)
    {
        const auto assigned = xy_panel->get_assigned_parameters (set);
        into.clearQuick();
        for (auto* p : assigned)
            into.add (p);
    };
    fill (XYPanel::global_set, out.global_xy_params);
    fill (XYPanel::patch_set, out.xy_params);
}

void MainGUI_Base::map_to_xy (qdk_midi::Parameter* p, bool global, int pad, int axis, bool save)
{
    if (xy_panel == nullptr)
        return;

    const int set = global ? XYPanel::global_set : XYPanel::patch_set;
    bool changed = false;

    if (p != nullptr)
    {
        const int index = xy_panel->find_name (*p);
        changed = index >= 0 && xy_panel->assign (set, pad, axis, xy_panel->get_names()[index]);
    }
    else
    {
        xy_panel->clear_axis_in_set (set, pad, axis);
        changed = true;
    }

    if (save && global && changed && app != nullptr)
        app->save_auto_state (true);
}
} // namespace qdk_gui
