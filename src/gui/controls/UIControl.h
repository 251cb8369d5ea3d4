#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace qdk_app
{
class AudioApp_Interface;
class Mapping_Interface;
} // namespace qdk_app

namespace qdk_midi
{
class MIDIPort;
class MIDIProcessor;
class Parameter;
} // namespace qdk_midi

namespace qdk_gui
{
class UIComponent_Base;

/** What the mapping host reports of one parameter's mappings: the parameters on the XY axes
    (entry i is pad i / 2 + 1, X for even i) and custom slots, and per macro and modulation entry
    its name, value text, target parameter and tick.
*/
struct MappingInfo
{
    static constexpr int xy_axis_count = 8;
    static constexpr int custom_slot_count = 16;

    MappingInfo()
    {
        global_xy_params.insertMultiple (0, nullptr, xy_axis_count);
        xy_params.insertMultiple (0, nullptr, xy_axis_count);
        custom_params.insertMultiple (0, nullptr, custom_slot_count);
    }

    juce::Array<qdk_midi::Parameter*> global_xy_params, xy_params, custom_params;
    juce::StringArray macro_names, macro_values;
    juce::Array<qdk_midi::Parameter*> macro_params;
    juce::Array<bool> macro_mapped;
    juce::StringArray mod_names, mod_values;
    juce::Array<qdk_midi::Parameter*> mod_params;
    juce::Array<bool> mod_mapped;
};

/** Answers a control's search for its application object: the main window, the panels and the
    tablet settings page implement it.
*/
class App_Provider
{
public:
    virtual ~App_Provider() = default;
    virtual qdk_app::AudioApp_Interface* get_app() = 0;
};

/** The mix-in of every control that can stand for a parameter: the bound parameter, the mapping
    host, the running selection mode and the carrying-out of the control's mapping-menu choice.

    It has no framework base; controls carry it beside their JUCE base and reach it by dynamic cast.
*/
class UIControl
{
public:
    /** The mapping host (the main window). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Assigns p to axis (0 = X, 1 = Y) of an XY pad; null clears that axis. */
        virtual void map_to_xy (qdk_midi::Parameter* p, bool global, int pad, int axis, bool save) = 0;
        /** Assigns p to a custom slot; null clears the slot. */
        virtual void map_to_custom (qdk_midi::Parameter* p, int slot, bool save) = 0;
        virtual void map_to_macro (qdk_midi::Parameter* p, int macro, bool unmap) = 0;
        virtual void map_to_mod (qdk_midi::Parameter* p, int slot, bool unmap) = 0;
        virtual void show_macro (int macro) = 0;
        virtual void show_mod (int group, int slot) = 0;
        virtual void get_mappings (MappingInfo& out, qdk_midi::Parameter* p) = 0;
    };

    /** What the mapping menu captured when it was built, handed back with the chosen id. */
    struct Map_Menu_Capture
    {
        juce::Component* control = nullptr;
        qdk_midi::MIDIPort* port = nullptr; // the control-surface port, or none
        qdk_midi::MIDIProcessor* processor = nullptr;
        int learned_index = -1;
        juce::Array<int> macros; // macros whose target is this parameter
        juce::Array<int> mods;   // modulation slots whose target is this parameter
    };

    /** A built mapping menu and what its result handler needs; tests read the menu's items. */
    struct Map_Menu
    {
        juce::PopupMenu menu;
        Map_Menu_Capture capture;
    };

    explicit UIControl (qdk_midi::Parameter* p = nullptr)
        : parameter (p)
    {
    }

    virtual ~UIControl() = default;

    virtual void set_mapping_target (qdk_app::Mapping_Interface* target, int mode, bool selected)
    {
        mapping_target = target;
        mapping_mode = mode;
        mapping_selected = selected;
    }

    virtual void set_mapping_selected (bool selected) { mapping_selected = selected; }
    virtual void set_parameter (qdk_midi::Parameter* p) { parameter = p; }

    /** The lowest / highest value of the control's range; -1 when it has none. */
    virtual int get_int_a() { return -1; }
    virtual int get_int_b() { return -1; }

    void set_name (const juce::String& n) { name = n; }

    /** Carries out a mapping-menu choice. The menu is offered only with a parameter and a
        listener; without either this does nothing.
    */
    void perform_map_action (int id, const Map_Menu_Capture& capture);

    /** The mapped-macro and mapped-modulation pop-ups number their items from 1 (macro or slot
        plus one); 0 is a dismissed pop-up.
    */
    void perform_mapped_macro (int id)
    {
        if (listener != nullptr && id > 0)
            listener->show_macro (id - 1);
    }

    void perform_mapped_mod (int id, int group)
    {
        if (listener != nullptr && id > 0)
            listener->show_mod (group, id - 1);
    }

    /** Whether a press asks for the mapping menu: the application's feature flag "has_control_rhm"
        is on and, on the desktop, the right button is down or, on the phone and tablet, the
        setting "select_map" is 1. Without an application object it never does.
    */
    bool wants_map_menu (const juce::ModifierKeys& mods);

    /** The application object, found once from the nearest ancestor that provides one. */
    qdk_app::AudioApp_Interface* get_app();

    /** Builds the control's mapping menu; nothing without a parameter or a mapping host. */
    std::optional<Map_Menu> build_map_rhm();
    /** Builds and shows the mapping menu; controls call it from their press handlers. */
    virtual void show_map_rhm();

    /** The marker-box pop-ups: the macros (or modulation slots) that drive the parameter, item id
        entry + 1. Empty without a parameter, a host or a destination index of that kind.
    */
    std::optional<juce::PopupMenu> build_mapped_macro();
    std::optional<juce::PopupMenu> build_mapped_mod();
    void show_mapped_macro();
    void show_mapped_mod();

    //============================================================================== marker boxes
    /** Whether marker boxes are shown at all: the feature and the user's setting are on and the
        parameter's set has macro slots or a modulation map.
    */
    bool map_boxes_enabled();
    void update_map_flags (bool repaint);
    /** Whether marker boxes are drawn now: enabled, and the parameter is a destination of a kind. */
    bool shows_map_boxes();
    /** Whether the boxes are drawn whenever the user's setting is on: the room a caption leaves
        for them must not change as the setting does.
    */
    bool may_show_map_boxes();
    /** Where the pointer reaches the boxes, in the owning component's coordinates. */
    static juce::Rectangle<int> map_box_hit_area();
    /** The pointer left the boxes. */
    void clear_map_box_hover();
    bool hit_macro_box (juce::Point<int> p);
    bool hit_mod_box (juce::Point<int> p);
    void map_box_mouse_move (const juce::MouseEvent& e);
    /** True when the press opened a pop-up. */
    bool map_box_mouse_down (const juce::MouseEvent& e);
    void paint_map_boxes (juce::Graphics& g);
    /** The colour of a box of one kind: grey without destination index, green when mapped (lighter
        while hovered), red otherwise.
    */
    static juce::Colour map_box_colour (bool is_destination, bool mapped, bool hovered);

    static constexpr juce::uint32 map_box_grey = 0xff808080, map_box_green = 0xff008000, map_box_red = 0xffff0000;
    static constexpr int map_box_x = 2, map_box_width = 4, map_box_height = 5;
    static constexpr int macro_box_y = 1, mod_box_y_below_macro = 7;
    /** The space kept between the boxes and a caption's text beside them. */
    static constexpr int map_box_gap = 3;

    /** Whether a selection mode is choosing this control now. */
    bool has_mapping_target() const noexcept { return mapping_target != nullptr; }

    /** The colour that fills a knob or slider while a mapping mode runs. */
    juce::Colour get_mapping_fill() const noexcept
    {
        if (mapping_mode == 1 || mapping_mode == 2 || mapping_mode == 3 || mapping_mode == 9)
            return mapping_selected ? selected_colour : juce::Colour (0xff555555);
        return selected_colour;
    }

    /** The mapping fill applies for every mode but 6. */
    bool draws_mapping_fill() const noexcept { return has_mapping_target() && mapping_mode != 6; }

    /** The overlay colour of a button in a selection mode: dimmed only when not chosen in modes
        1, 2 and 9.
    */
    juce::Colour get_overlay_colour() const noexcept
    {
        const bool dim_modes = mapping_mode == 1 || mapping_mode == 2 || mapping_mode == 9;
        return dim_modes && !mapping_selected ? unselected_colour : selected_colour;
    }

    qdk_app::AudioApp_Interface* app = nullptr;
    UIComponent_Base* owner = nullptr;
    qdk_midi::Parameter* parameter = nullptr;
    juce::String name;
    bool macro_mapped = false, mod_mapped = false, macro_hover = false, mod_hover = false;
    Listener* listener = nullptr;
    qdk_app::Mapping_Interface* mapping_target = nullptr;
    int mapping_mode = 0;
    bool mapping_selected = false;
    std::function<void()> menu_override;
    juce::Colour selected_colour{0xa08080ff};
    juce::Colour unselected_colour{0xb0404040};
    bool mappable = true;

private:
    juce::Component* as_component() { return dynamic_cast<juce::Component*> (this); }
    void repaint_map_boxes();
    bool has_macro_slots() const;
    bool has_mod_slots() const;
    void reset_value (bool to_default, qdk_midi::MIDIProcessor* processor);
    static void start_learn (qdk_midi::Parameter* p, const Map_Menu_Capture& capture);
};
} // namespace qdk_gui
