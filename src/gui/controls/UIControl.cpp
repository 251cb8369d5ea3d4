/*
 * Connects a control's parameter with its mapping menus, two small map boxes and MIDI learn.
 * build_map_rhm asks the listener for the current assignments, show_map_rhm opens the menu, and
 * perform_map_action turns the chosen id into a listener call, a value reset or a change in the
 * port's table. A capture carries the processor, port, learned index and held entries from
 * building to choosing. The boxes are coloured from two flags that update_map_flags works out from
 * the parameter set before each painting. The menus are asynchronous, so their callbacks first
 * check that the control still exists.
 */
#include "gui/controls/UIControl.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/MapMenuIds.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
namespace ids = map_menu_ids;

// The hit limits are inclusive: x runs from 0 to 9, the upper band from y 1 to 6 and the lower
// from 7 to 12, so the bands meet without overlapping.
constexpr int map_box_hit_right = 9;
constexpr int macro_box_hit_top = 1, macro_box_hit_bottom = 6;
constexpr int mod_box_hit_top = 7, mod_box_hit_bottom = 12;
constexpr int map_box_area_width = 8, map_box_area_height = 16;
constexpr float hover_lightening = 0.7142857f; // a hovered box goes 1 / 1.4 of the way back from white
constexpr const char* no_assignment = "<Empty>";
constexpr const char* dest_field = "dest";
constexpr const char* depth_field = "depth";

juce::String axis_text (int i)
{
    // Axes are numbered pad by pad. With two axes to a pad, 0 gives "1-X", 1 gives "1-Y" and 2
    // gives "2-X".
    return juce::String (i / map_menu_ids::xy_axes + 1) + "-" + (i % map_menu_ids::xy_axes == 0 ? "X" : "Y");
}

juce::String assigned_name (qdk_midi::Parameter* p)
{
    return p != nullptr ? p->get_name() : juce::String (no_assignment);
}

/** A destination selector whose value picks `dest` with a depth that is not at its centre. */
bool selects (qdk_midi::Parameters& set, const juce::String& selector_path, const juce::String& depth_path, int dest)
{
    auto* selector = set.find_param (selector_path);
    if (selector == nullptr || selector->get_value() != dest)
        return false;
    // A destination without a depth parameter counts as driven, as there is no value that could
    // hold it at rest.
    auto* depth = set.find_param (depth_path);
    if (depth == nullptr)
        return true;
    // The resting depth is the offset for a bipolar parameter and 0 for others. With an offset of
    // 64, a depth of 64 answers false and 63 answers true.
    const int centre = depth->midi.bipolar.load() ? depth->midi.bipolar_offset.load() : 0;
    return depth->get_value() != centre;
}

bool driven_by_macro (qdk_midi::Parameters& set, const qdk_midi::Parameter& p)
{
    // Macro selectors hold dest_id, while modulation selectors hold dest_id2. update_map_flags
    // rules out -1 before calling, since that marks a parameter which is no destination.
    for (int m = 0; m < set.macro_count; ++m)
        for (int d = 0; d < set.dests_per_macro; ++d)
            if (selects (set, set.get_macro_path (m, d, dest_field), set.get_macro_path (m, d, depth_field),
                         p.midi.dest_id))
                return true;
    return false;
}

bool driven_by_mod (qdk_midi::Parameters& set, const qdk_midi::Parameter& p)
{
    // Only slot group 0 is searched; a set without a count for that group has nothing that could
    // drive the parameter.
    const auto count = set.mod_slot_counts.find (0);
    if (count == set.mod_slot_counts.end())
        return false;
    for (int i = 0; i < count->second; ++i)
        if (selects (set, set.get_mod_path (0, i, dest_field), set.get_mod_path (0, i, depth_field), p.midi.dest_id2))
            return true;
    return false;
}

/** Adds a "Map to" item per macro or modulation entry and, for the entries that hold the
    parameter, an unmap item; returns those entries.
*/
juce::Array<int> add_entry_items (juce::PopupMenu& map_menu, juce::PopupMenu& unmap_menu, qdk_midi::Parameter* p,
                                  const juce::StringArray& names, const juce::StringArray& values,
                                  const juce::Array<qdk_midi::Parameter*>& params, const juce::Array<bool>& ticks,
                                  int map_first, int unmap_first)
{
    // The length of names decides how many items appear. The other lists are read at the same
    // index, where JUCE gives an empty, null or false value beyond the end of a shorter one. The
    // returned indices let "Unmap all" release just the entries that held the parameter.
    juce::Array<int> held;
    for (int i = 0; i < names.size(); ++i)
    {
        map_menu.addItem (map_first + i, "Map to " + names[i] + ": " + values[i], true, ticks[i]);
        if (params[i] == p)
        {
            unmap_menu.addItem (unmap_first + i, "Unmap from " + names[i]);
            held.add (i);
        }
    }
    return held;
}

void add_axis_items (juce::PopupMenu& map_menu, juce::PopupMenu& unmap_menu, qdk_midi::Parameter* p,
                     const juce::Array<qdk_midi::Parameter*>& axes, const juce::String& label, int map_first,
                     int unmap_first)
{
    // Unlike add_entry_items this returns no indices, because "Unmap all" leaves the axes as they
    // are.
    for (int i = 0; i < axes.size(); ++i)
    {
        map_menu.addItem (map_first + i, "Map to " + label + " " + axis_text (i) + ": " + assigned_name (axes[i]));
        if (axes[i] == p)
            unmap_menu.addItem (unmap_first + i, "Unmap from " + label + " " + axis_text (i));
    }
}

bool has_real_item (const juce::PopupMenu& menu)
{
    // Separators do not count, so a menu made only of them is treated as empty and no "Unmap"
    // submenu is shown.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            return true;
    return false;
}
} // namespace

qdk_app::AudioApp_Interface* UIControl::get_app()
{
    if (app != nullptr)
        return app;
    // The answer is kept in app, so the walk up the parents is done until one provider gives a
    // non-null application. A control that has no parent yet leaves app null, and the next call
    // tries again.
    auto* self = as_component();
    for (auto* c = self != nullptr ? self->getParentComponent() : nullptr; c != nullptr && app == nullptr;
         c = c->getParentComponent())
        if (auto* provider = dynamic_cast<App_Provider*> (c))
            app = provider->get_app();
    return app;
}

std::optional<UIControl::Map_Menu> UIControl::build_map_rhm()
{
    // The parameter supplies the values and the listener the assignments; without either there is
    // no menu, and show_map_rhm opens nothing.
    if (parameter == nullptr || listener == nullptr)
        return std::nullopt;

    auto* p = parameter;
    MappingInfo info;
    listener->get_mappings (info, p);

    Map_Menu result;
    auto& menu = result.menu;
    auto& capture = result.capture;
    capture.control = as_component();

    menu.addItem (ids::reset_to_default, "Reset to default: " + juce::String (p->get_default_raw()));
    menu.addItem (ids::reset_to_patch, "Reset to patch: " + juce::String (p->saved_value.load()));
    menu.addSeparator();

    // One unmap menu collects items from the macro, mod, XY and custom sections as they are built,
    // so it can be attached only after them.
    juce::PopupMenu unmap_menu;
    // A dest_id of -1 means that macros cannot reach this parameter, so the submenu is left out
    // and the captured macro list stays empty. dest_id2 plays the same part for modulation below.
    if (p->midi.dest_id != -1)
    {
        juce::PopupMenu macros;
        capture.macros = add_entry_items (macros, unmap_menu, p, info.macro_names, info.macro_values, info.macro_params,
                                          info.macro_mapped, ids::macro_map_first, ids::macro_unmap_first);
        menu.addSubMenu ("Map to Macro", macros);
        menu.addSeparator();
    }
    if (p->midi.dest_id2 != -1)
    {
        juce::PopupMenu mods;
        capture.mods = add_entry_items (mods, unmap_menu, p, info.mod_names, info.mod_values, info.mod_params,
                                        info.mod_mapped, ids::mod_map_first, ids::mod_unmap_first);
        menu.addSubMenu ("Map to Mod", mods);
        menu.addSeparator();
    }
    if (p->mappable)
    {
        juce::PopupMenu global_xy, xy, custom;
        add_axis_items (global_xy, unmap_menu, p, info.global_xy_params, "global XY", ids::xy_global_first,
                        ids::xy_global_clear_first);
        menu.addSubMenu ("Map to global XY", global_xy);
        menu.addSeparator();
        add_axis_items (xy, unmap_menu, p, info.xy_params, "XY", ids::xy_patch_first, ids::xy_patch_clear_first);
        menu.addSubMenu ("Map to XY", xy);
        menu.addSeparator();
        for (int i = 0; i < info.custom_params.size(); ++i)
        {
            const auto slot = juce::String (i + 1);
            custom.addItem (ids::custom_first + i,
                            "Map to custom " + slot + ": " + assigned_name (info.custom_params[i]));
            if (info.custom_params[i] == p)
                unmap_menu.addItem (ids::custom_clear_first + i, "Unmap from custom " + slot);
        }
        menu.addSubMenu ("Map to custom", custom);

        if (has_real_item (unmap_menu))
        {
            unmap_menu.addSeparator();
            unmap_menu.addItem (ids::unmap_all, "Unmap all");
            menu.addSeparator();
            menu.addSubMenu ("Unmap", unmap_menu);
        }
    }

    // get_app stores its result in app, which is why app can be read directly once the call has
    // answered non-null.
    auto* processor = get_app() != nullptr ? app->get_midi_processor() : nullptr;
    capture.processor = processor;
    if (processor != nullptr)
    {
        if (auto* port = processor->get_port (qdk_midi::MIDIProcessor::control_surface_port))
        {
            capture.port = port;
            // The index is looked up once and kept in the capture, so choosing the unmap item acts
            // on the entry named in the menu. A negative index means that no controller is
            // learned, and "MIDI Learn" is offered instead.
            capture.learned_index = port->get_learned_index (p->control);
            menu.addSeparator();
            if (capture.learned_index < 0)
                menu.addItem (ids::midi_learn, "MIDI Learn");
            else
                menu.addItem (ids::midi_unlearn, "Unmap " + processor->get_mapping_text (capture.learned_index, -1));
        }
    }
    return result;
}

void UIControl::show_map_rhm()
{
    // An override replaces the built-in menu entirely, including the handling of the choice.
    if (menu_override)
    {
        menu_override();
        return;
    }
    auto built = build_map_rhm();
    if (!built)
        return;
    auto* self = as_component();
    // showMenuAsync returns at once, and the control may be deleted while the menu is open. The
    // callback holds a plain this, so it has to test the guard before touching any member. If
    // as_component answered null, the guard is null too and the choice is dropped.
    juce::Component::SafePointer<juce::Component> guard (self);
    auto options = juce::PopupMenu::Options();
    if (self != nullptr)
        options = options.withTargetComponent (self);
    built->menu.showMenuAsync (options,
                               [this, guard, capture = built->capture] (int result)
                               {
                                   if (guard != nullptr)
                                       perform_map_action (result, capture);
                               });
}

std::optional<juce::PopupMenu> UIControl::build_mapped_macro()
{
    if (parameter == nullptr || listener == nullptr || parameter->midi.dest_id == -1)
        return std::nullopt;
    MappingInfo info;
    listener->get_mappings (info, parameter);
    juce::PopupMenu menu;
    // The ids are list positions plus 1, because JUCE answers 0 for a dismissed menu. They do not
    // count the items shown: if entries 0 and 4 hold the parameter, the menu has ids 1 and 5.
    for (int i = 0; i < info.macro_params.size(); ++i)
        if (info.macro_params[i] == parameter)
            menu.addItem (i + 1, info.macro_names[i]);
    return menu;
}

std::optional<juce::PopupMenu> UIControl::build_mapped_mod()
{
    if (parameter == nullptr || listener == nullptr || parameter->midi.dest_id2 == -1)
        return std::nullopt;
    MappingInfo info;
    listener->get_mappings (info, parameter);
    juce::PopupMenu menu;
    // The numbering is that of the macro menu, taken from the position in the modulation list.
    for (int i = 0; i < info.mod_params.size(); ++i)
        if (info.mod_params[i] == parameter)
            menu.addItem (i + 1, info.mod_names[i]);
    return menu;
}

void UIControl::show_mapped_macro()
{
    if (auto menu = build_mapped_macro())
    {
        juce::Component::SafePointer<juce::Component> guard (as_component());
        menu->showMenuAsync ({},
                             [this, guard] (int r)
                             {
                                 if (guard != nullptr)
                                     perform_mapped_macro (r);
                             });
    }
}

void UIControl::show_mapped_mod()
{
    if (auto menu = build_mapped_mod())
    {
        juce::Component::SafePointer<juce::Component> guard (as_component());
        // Read while the parameter is known to be non-null and handed over with the choice, so a
        // parameter exchanged while the menu is open does not change the group.
        const int group = parameter->midi.link_key;
        menu->showMenuAsync ({},
                             [this, guard, group] (int r)
                             {
                                 if (guard != nullptr)
                                     perform_mapped_mod (r, group);
                             });
    }
}

//==============================================================================
bool UIControl::has_macro_slots() const
{
    auto* set = parameter != nullptr ? parameter->owner : nullptr;
    // Both counts have to be positive: four macros with no destinations each offer nothing to map
    // to.
    return set != nullptr && set->macro_count > 0 && set->dests_per_macro > 0;
}

bool UIControl::has_mod_slots() const
{
    auto* set = parameter != nullptr ? parameter->owner : nullptr;
    return set != nullptr && set->has_mappings();
}

bool UIControl::map_boxes_enabled()
{
    if (parameter == nullptr || get_app() == nullptr)
        return false;
    auto* state = app->get_app_state();
    // The application's flag and the setting must both be on; a setting that was never stored
    // counts as off.
    if (state == nullptr || !state->get_flag ("has_extended_macro_mod_map") ||
        !(bool) state->get_setting_or ("show_macro_mod_map", false))
        return false;
    // A true answer also means that parameter, its owner set and app are not null. shows_map_boxes
    // and update_map_flags rely on this when they use them without a test of their own.
    return has_macro_slots() || has_mod_slots();
}

void UIControl::update_map_flags (bool repaint)
{
    // While the boxes are not shown, the flags keep their last values and the set is not searched.
    if (!shows_map_boxes())
        return;
    auto& set = *parameter->owner;
    // The -1 tests stand before the searches, so a parameter that is no destination cannot match a
    // selector that happens to hold -1.
    macro_mapped = has_macro_slots() && parameter->midi.dest_id != -1 && driven_by_macro (set, *parameter);
    mod_mapped = has_mod_slots() && parameter->midi.dest_id2 != -1 && driven_by_mod (set, *parameter);
    if (repaint)
        repaint_map_boxes();
}

bool UIControl::may_show_map_boxes()
{
    if (parameter == nullptr || get_app() == nullptr)
        return false;
    auto* state = app->get_app_state();
    // The conditions are those of shows_map_boxes without the show_macro_mod_map setting, so this
    // tells whether the boxes could appear once that setting is on.
    return state != nullptr && state->get_flag ("has_extended_macro_mod_map") &&
           (has_macro_slots() || has_mod_slots()) && (parameter->midi.dest_id != -1 || parameter->midi.dest_id2 != -1);
}

bool UIControl::shows_map_boxes()
{
    // The order matters: the parameter is read only after map_boxes_enabled has found it to be
    // non-null.
    return map_boxes_enabled() && (parameter->midi.dest_id != -1 || parameter->midi.dest_id2 != -1);
}

juce::Rectangle<int> UIControl::map_box_hit_area()
{
    // JUCE rectangles exclude their right and bottom edges while the hit limits include them,
    // hence the added 1. The area has its corner at (0, 1) and is 10 wide and 12 high, covering
    // both bands.
    return juce::Rectangle<int>::leftTopRightBottom (0, macro_box_hit_top, map_box_hit_right + 1,
                                                     mod_box_hit_bottom + 1);
}

void UIControl::clear_map_box_hover()
{
    // With no hover to remove, the repaint is saved.
    if (!macro_hover && !mod_hover)
        return;
    macro_hover = mod_hover = false;
    repaint_map_boxes();
}

bool UIControl::hit_macro_box (juce::Point<int> p)
{
    return has_macro_slots() && p.x >= 0 && p.x <= map_box_hit_right && p.y >= macro_box_hit_top &&
           p.y <= macro_box_hit_bottom;
}

bool UIControl::hit_mod_box (juce::Point<int> p)
{
    if (!has_mod_slots() || p.x < 0 || p.x > map_box_hit_right)
        return false;
    // Without macro slots the mod box is drawn in the upper place, so its hit band moves up as
    // well. The point (4, 9) hits the mod box only when macro slots exist. This has to stay in
    // step with paint_map_boxes.
    if (!has_macro_slots())
        return p.y >= macro_box_hit_top && p.y <= macro_box_hit_bottom;
    return p.y >= mod_box_hit_top && p.y <= mod_box_hit_bottom;
}

void UIControl::map_box_mouse_move (const juce::MouseEvent& e)
{
    if (!map_boxes_enabled())
        return;
    // Hover is recorded for unmapped boxes too; map_box_colour lets it show only on a mapped one.
    macro_hover = hit_macro_box (e.getPosition());
    mod_hover = hit_mod_box (e.getPosition());
    repaint_map_boxes();
}

bool UIControl::map_box_mouse_down (const juce::MouseEvent& e)
{
    if (!map_boxes_enabled())
        return false;
    const auto pos = e.getPosition();
    bool shown = false;
    // Only a mapped box reacts. A press on an unmapped one answers false, which leaves the press
    // to the caller. The flags tested here are those of the last update_map_flags, normally made
    // by painting.
    if (macro_mapped && hit_macro_box (pos))
    {
        show_mapped_macro();
        // Dropping the hover returns the box to its plain colour while the menu is open.
        macro_hover = false;
        shown = true;
    }
    else if (mod_mapped && hit_mod_box (pos))
    {
        show_mapped_mod();
        mod_hover = false;
        shown = true;
    }
    if (shown)
        repaint_map_boxes();
    return shown;
}

juce::Colour UIControl::map_box_colour (bool is_destination, bool mapped, bool hovered)
{
    // The checks run in order of rank: a parameter that is no destination is grey whatever the
    // other arguments say, and hovering matters only once a box is mapped.
    if (!is_destination)
        return juce::Colour (map_box_grey);
    if (!mapped)
        return juce::Colour (map_box_red);
    const juce::Colour c (map_box_green);
    if (!hovered)
        return c;
    // The distance to 255 shrinks to five sevenths and the fraction is cut off: 0 becomes 255 -
    // 182.14 = 72.86, so 72, and 255 stays 255.
    auto lighten = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (float) (255 - v) * hover_lightening); };
    return juce::Colour (lighten (c.getRed()), lighten (c.getGreen()), lighten (c.getBlue()), c.getAlpha());
}

void UIControl::paint_map_boxes (juce::Graphics& g)
{
    if (!shows_map_boxes())
        return;
    // The flags are brought up to date without a repaint, because asking for one from inside
    // painting would make the control redraw itself over and over.
    update_map_flags (false);

    int y = macro_box_y;
    if (has_macro_slots())
    {
        g.setColour (map_box_colour (parameter->midi.dest_id != -1, macro_mapped, macro_hover));
        g.fillRect (map_box_x, y, map_box_width, map_box_height);
        y = mod_box_y_below_macro;
    }
    if (has_mod_slots())
    {
        g.setColour (map_box_colour (parameter->midi.dest_id2 != -1, mod_mapped, mod_hover));
        g.fillRect (map_box_x, y, map_box_width, map_box_height);
    }
}

void UIControl::repaint_map_boxes()
{
    // Only the corner that holds the boxes is redrawn, not the whole control.
    if (auto* c = as_component())
        c->repaint (0, 0, map_box_area_width, map_box_area_height);
}

bool UIControl::wants_map_menu (const juce::ModifierKeys& mods)
{
    // A control placed in a panel learns its application here, at its first press.
    auto* application = get_app();
    auto* state = application != nullptr ? application->get_app_state() : nullptr;
    if (state == nullptr || !state->get_flag ("has_control_rhm"))
        return false;
    // On touch layouts the select_map counter decides in place of a right click: a press asks for
    // the menu while it stands at 1.
    if (qdk_app::is_phone_or_tablet())
        return state->get_counter ("select_map") == 1;
    return mods.isRightButtonDown();
}

void UIControl::perform_map_action (int id, const Map_Menu_Capture& capture)
{
    // Tested again although build_map_rhm did so, because either may have been cleared while the
    // menu was open. The action applies to the parameter the control has now.
    if (parameter == nullptr || listener == nullptr)
        return;

    auto* p = parameter;
    const auto action = decode_map_action (id);
    using K = Map_Action::Kind;

    switch (action.kind)
    {
        case K::none:
            break;
        case K::reset_default:
        case K::reset_patch:
            reset_value (action.kind == K::reset_default, capture.processor);
            break;
        case K::xy:
            // Clearing an axis or a custom slot means assigning null to it, whereas macro and
            // modulation calls keep the parameter and pass an unmap flag.
            listener->map_to_xy (action.clear ? nullptr : p, action.global, action.index, action.axis, true);
            break;
        case K::custom:
            listener->map_to_custom (action.clear ? nullptr : p, action.index, true);
            break;
        case K::macro:
            listener->map_to_macro (p, action.index, action.unmap);
            break;
        case K::mod:
            listener->map_to_mod (p, action.index, action.unmap);
            break;
        // The entries released are those recorded when the menu was built; the listener is not
        // asked again.
        case K::unmap_all:
            // XY, custom and learned-controller assignments stay.
            for (auto m : capture.macros)
                listener->map_to_macro (p, m, true);
            for (auto s : capture.mods)
                listener->map_to_mod (p, s, true);
            break;
        case K::learn:
            start_learn (p, capture);
            break;
        case K::unlearn:
            // A control that never learned has index -1, which names no table entry.
            if (capture.port == nullptr || capture.learned_index < 0)
                break;
            // The bound control and the parameter are separate entries under one index. Both are
            // emptied before the state is saved, so that the save finds neither.
            capture.port->set_mapped_control (capture.learned_index, nullptr);
            capture.port->set_param_at (capture.learned_index, nullptr);
            if (capture.processor != nullptr && capture.processor->get_app() != nullptr)
                capture.processor->get_app()->save_auto_state (true);
            break;
    }
}

void UIControl::reset_value (bool to_default, qdk_midi::MIDIProcessor* processor)
{
    // Not tested for null here; perform_map_action has done so before calling.
    auto* p = parameter;
    const int value = to_default ? p->get_default_raw() : p->saved_value.load();
    p->set_val (value, true);
    p->set_awaiting_update (true, false);
    p->awaiting_device = false;
    if (p->notify_on_send)
        p->names.notify_control = true;

    // Without a processor the parameter still takes its new value, but nothing is sent.
    if (processor == nullptr)
        return;
    processor->set_refresh_pending (true);

    // The parameter's own output path sends every kind: controller, NRPN, or a patch upload for a
    // value that lives only in the patch image. It is sent even when the value did not change, as
    // the instrument may have drifted from the editor.
    const bool has_number =
        p->midi.cc >= 0 || p->midi.nrpn_msb >= 0 || qdk_midi::MIDIProcessor::combined_nrpn (*p) >= 0;
    // Forget the last value so an unchanged one is not skipped. The per-parameter forget knows only
    // the parts' channels; a parameter outside every part forgets its port's values.
    if (p->midi.part >= 0)
        processor->clear_last_value (*p);
    else
        processor->reset_last_values (p->port);
    // A parameter with a controller or NRPN number, 0 included, is sent in its MIDI form; one with
    // neither goes out as the raw value.
    const int wire = has_number ? p->value_to_midi (value, false, false) : value;
    processor->set_param_value (p->port, processor->get_part_channel (p->port, p->midi.part), p->index, wire, false,
                                false);
}

void UIControl::start_learn (qdk_midi::Parameter* p, const Map_Menu_Capture& capture)
{
    if (capture.port == nullptr)
        return;

    // The pointers are copied into locals because the callback runs after this call has returned,
    // when the capture passed by reference may be gone. The control is held weakly.
    auto* port = capture.port;
    auto* processor = capture.processor;
    juce::Component::SafePointer<juce::Component> control (capture.control);

    // The port offers the learned index on the MIDI input thread; binding the control and writing
    // the whole-state file belong to the message thread. Answering true empties the callback, so a
    // second controller moved before the binding lands is not learned again.
    port->add_learn_callback (
        [=] (int, int mapping_index)
        {
            juce::MessageManager::callAsync (
                [=]
                {
                    // Checked on the message thread, just before binding; if the control has gone,
                    // the table is left unchanged and nothing is saved.
                    if (control == nullptr)
                        return;
                    // These are the two entries that the unlearn action empties again, so both
                    // have to be set under the same index.
                    port->set_mapped_control (mapping_index, control.getComponent());
                    port->set_param_at (mapping_index, p);
                    if (processor != nullptr && processor->get_app() != nullptr)
                        processor->get_app()->save_auto_state (true);
                });
            return true;
        });
}
} // namespace qdk_gui
