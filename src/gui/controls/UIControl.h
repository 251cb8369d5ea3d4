#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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
    bool wants_map_menu (const juce::ModifierKeys& mods) const;

    /** Opens the control's mapping menu; controls call it from their press handlers. The menu
        itself belongs to the mapping-menu builder: until a control has one, nothing opens.
    */
    virtual void show_map_rhm() {}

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
    void reset_value (bool to_default, qdk_midi::MIDIProcessor* processor);
    static void start_learn (qdk_midi::Parameter* p, const Map_Menu_Capture& capture);
};
} // namespace qdk_gui
