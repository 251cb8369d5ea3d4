#include "gui/controls/UIControl.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/MapMenuIds.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"

namespace qdk_gui
{
bool UIControl::wants_map_menu (const juce::ModifierKeys& mods) const
{
    auto* state = app != nullptr ? app->get_app_state() : nullptr;
    if (state == nullptr || !state->get_flag ("has_control_rhm"))
        return false;
    if (qdk_app::is_phone_or_tablet())
        return state->get_counter ("select_map") == 1;
    return mods.isRightButtonDown();
}

void UIControl::perform_map_action (int id, const Map_Menu_Capture& capture)
{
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
            capture.port->set_mapped_control (capture.learned_index, nullptr);
            capture.port->set_param_at (capture.learned_index, nullptr);
            if (capture.processor != nullptr && capture.processor->get_app() != nullptr)
                capture.processor->get_app()->save_auto_state (true);
            break;
    }
}

void UIControl::reset_value (bool to_default, qdk_midi::MIDIProcessor* processor)
{
    auto* p = parameter;
    const int value = to_default ? p->get_default_raw() : p->saved_value.load();
    p->set_val (value, true);
    p->set_awaiting_update (true, false);

    // Sent even when the value did not change: the instrument may have drifted from the editor.
    if (processor != nullptr)
        processor->output_param_cc (*p, value, -1, true);
}

void UIControl::start_learn (qdk_midi::Parameter* p, const Map_Menu_Capture& capture)
{
    if (capture.port == nullptr)
        return;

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
                    if (control == nullptr)
                        return;
                    port->set_mapped_control (mapping_index, control.getComponent());
                    port->set_param_at (mapping_index, p);
                    if (processor != nullptr && processor->get_app() != nullptr)
                        processor->get_app()->save_auto_state (true);
                });
            return true;
        });
}
} // namespace qdk_gui
