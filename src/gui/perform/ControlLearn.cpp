/*
 * Lets the user tie a hardware controller to an on-screen control, or undo that, through a popup
 * menu. A chosen menu id leads either to a callback registered on the port, whose later result is
 * posted to the message thread and bound there, or straight to the removal of the binding. No
 * state is held here: the bindings live on the port, so every step looks the port up again and
 * gives up quietly when there is none.
 */
#include "gui/perform/ControlLearn.h"

#include "app/AudioApp_Interface.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_gui
{
qdk_midi::MIDIPort* ControlLearn::get_surface_port (qdk_midi::MIDIProcessor* processor)
{
    return processor != nullptr ? processor->get_port (qdk_midi::MIDIProcessor::control_surface_port) : nullptr;
}

void ControlLearn::add_menu_items (juce::PopupMenu& menu, qdk_midi::MIDIProcessor* processor, juce::Component* control,
                                   int learn_id, int unmap_id)
{
    auto* port = get_surface_port (processor);
    // A port that is not null also proves the processor is not null, which the "Unmap" text below
    // relies on.
    if (port == nullptr)
        return;

    const int index = port->get_mapped_index (control);
    // Index 0 is a real mapping; only a negative index means the control is unbound.
    if (index < 0)
        menu.addItem (learn_id, "MIDI Learn");
    else
        menu.addItem (unmap_id, "Unmap " + processor->get_mapping_text (index, -1));
}

bool ControlLearn::start_learn (qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app,
                                juce::Component* control, const juce::String& path,
                                std::function<void (int)> on_learned)
{
    auto* port = get_surface_port (processor);
    if (port == nullptr || control == nullptr)
        return false;

    // The controller may move long after this call, so the control is held weakly. The processor
    // and app are captured as plain pointers and must still exist when the posted call runs.
    juce::Component::SafePointer<juce::Component> target (control);

    port->add_learn_callback (
        [processor, app, target, path, on_learned] (int, int mapping_index)
        {
            // MIDI input thread: take the index and leave everything else to the message thread.
            juce::MessageManager::callAsync (
                [processor, app, target, path, on_learned, mapping_index]
                {
                    if (target == nullptr)
                        return;

                    bind (processor, app, target.getComponent(), path, mapping_index);
                    // Runs after the binding, and also when the path named no parameter and
                    // nothing was saved.
                    if (on_learned)
                        on_learned (mapping_index);
                });
            return true;
        });

    // True means that the learn is waiting, not that a controller has been bound.
    return true;
}

bool ControlLearn::handle_menu_result (int id, qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app,
                                       juce::Component* control, const juce::String& path,
                                       std::function<void (int)> on_learned, int learn_id, int unmap_id)
{
    // JUCE reports 0 for a menu dismissed without a choice, so it is ruled out before the caller's
    // ids are compared.
    if (id == 0)
        return false;
    if (id == learn_id)
        return start_learn (processor, app, control, path, std::move (on_learned));
    if (id == unmap_id)
        return unmap (processor, app, control);
    return false;
}

void ControlLearn::show_menu (qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app,
                              juce::Component* control, const juce::String& path, std::function<void (int)> on_learned)
{
    juce::PopupMenu menu;
    add_menu_items (menu, processor, control);
    if (menu.getNumItems() == 0)
        return;

    juce::Component::SafePointer<juce::Component> target (control);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (control),
                        [processor, app, target, path, on_learned] (int id)
                        {
                            // No ids are passed, so the defaults apply here just as they did when
                            // the menu was filled; changing one side alone would break the match.
                            if (target != nullptr)
                                handle_menu_result (id, processor, app, target.getComponent(), path, on_learned);
                        });
}

void ControlLearn::bind (qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app, juce::Component* control,
                         const juce::String& path, int mapping_index)
{
    auto* port = get_surface_port (processor);
    if (port == nullptr || control == nullptr)
        return;

    port->set_mapped_control (mapping_index, control);

    // Without the parameter the controller still drives the control, but nothing is stored.
    auto* set = processor->get_parameters();
    auto* parameter = set != nullptr ? set->find_param (path) : nullptr;
    if (parameter == nullptr)
        return;

    port->set_param_at (mapping_index, parameter);
    if (app != nullptr)
        app->save_auto_state (true);
}

bool ControlLearn::unmap (qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app,
                          juce::Component* control)
{
    auto* port = get_surface_port (processor);
    // A missing port becomes -1 too, so the single test below covers both cases and the port can
    // be used freely after it.
    const int index = port != nullptr ? port->get_mapped_index (control) : -1;
    if (index < 0)
        return false;

    port->set_mapped_control (index, nullptr);
    port->set_param_at (index, nullptr);
    // The control's own record of the index goes too, or the menu would still offer "Unmap".
    port->forget_control (control);

    if (app != nullptr)
        app->save_auto_state (true);
    return true;
}
} // namespace qdk_gui
