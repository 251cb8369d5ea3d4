#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qdk_app
{
class AudioApp_Interface;
}

namespace qdk_midi
{
class MIDIProcessor;
class MIDIPort;
} // namespace qdk_midi

namespace qdk_gui
{
/** MIDI learn and unmap of a performance control on the control-surface port, shared by the
    morph slider and the perform controls.

    The port calls the learn callback on the MIDI input thread: it only takes the mapping index and
    posts. Binding the index to the control, the port's parameter entry and the settings save follow
    on the message thread, and only while the control still lives. Without a control-surface port
    there is nothing to learn on: no menu items, no learn.
*/
class ControlLearn
{
public:
    static constexpr int default_learn_id = 1, default_unmap_id = 2;

    /** The port the bindings live on, or null when the processor has none. */
    static qdk_midi::MIDIPort* get_surface_port (qdk_midi::MIDIProcessor* processor);

    /** Adds "MIDI Learn" for an unbound control, or "Unmap " and the binding's text for a bound one. */
    static void add_menu_items (juce::PopupMenu& menu, qdk_midi::MIDIProcessor* processor, juce::Component* control,
                                int learn_id = default_learn_id, int unmap_id = default_unmap_id);

    /** Waits for the next controller on the control-surface port and binds it to the control and
        to the parameter at path; on_learned then runs with the index (message thread). Replaces a
        pending learn. False when there is no control-surface port.
    */
    static bool start_learn (qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app,
                             juce::Component* control, const juce::String& path,
                             std::function<void (int)> on_learned = {});

    /** Removes the control's binding and the port's parameter entry for it, then saves the settings;
        false when the control has no binding.
    */
    static bool unmap (qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app, juce::Component* control);

    /** Acts on an id chosen from a menu that add_menu_items filled: learn_id starts a learn for
        the control and path, unmap_id unmaps it; 0 and any other id do nothing (false).
    */
    static bool handle_menu_result (int id, qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app,
                                    juce::Component* control, const juce::String& path,
                                    std::function<void (int)> on_learned = {}, int learn_id = default_learn_id,
                                    int unmap_id = default_unmap_id);

    /** The control's learn menu ("MIDI Learn" or "Unmap ..."), shown at the control; the choice is
        handled as handle_menu_result does, while the control still lives. Nothing shows without a
        control-surface port.
    */
    static void show_menu (qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app,
                           juce::Component* control, const juce::String& path,
                           std::function<void (int)> on_learned = {});

    /** The message-thread half of a learn. */
    static void bind (qdk_midi::MIDIProcessor* processor, qdk_app::AudioApp_Interface* app, juce::Component* control,
                      const juce::String& path, int mapping_index);
};
} // namespace qdk_gui
