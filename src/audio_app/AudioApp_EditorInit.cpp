#include "audio_app/AudioApp_Base.h"

#include "app/AppState.h"
#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "app/WindowLookHold.h"
#include "audio_app/AppState.h"
#include "audio_app/AudioProcessorEditor_Base.h"
#include "library/Tuning.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameters.h"

namespace qdk_audio_app
{
namespace
{
constexpr auto zoom_key_prefix = "zoom_";
constexpr int connected_state = 0;

// The value display options of the touch layouts live in the process-wide settings.
constexpr auto show_vals_key = "show_vals";
constexpr auto show_val_key = "show_val";
constexpr auto show_vals_above_key = "show_vals_above";

// The control-surface port and its stored device and learned controls; "2" is part of the keys.
constexpr int surface_port = qdk_midi::MIDIProcessor::control_surface_port;
constexpr auto surface_port_key = "midi_port_2";
constexpr auto surface_port_old_key = "midi_in_2";
constexpr auto surface_map_key = "midi_map_2";
constexpr auto map_entry_separator = ",";

// The routing ports: an input and an output that other programs reach by name.
constexpr auto routing_key = "enable_midi_routing";
constexpr int routing_in_port = 5;
constexpr int routing_out_port = 6;
constexpr auto routing_in_name = "voxarelleroutein";
constexpr auto routing_out_name = "voxarellerouteout";

bool is_on (const qdk_app::AppState& settings, const juce::String& key)
{
    return qdk_app::parse_leading_int (settings.get_setting (key).toString()) != 0;
}
} // namespace

juce::Component* AudioApp_Base::get_window_component() const
{
    return dynamic_cast<juce::Component*> (main_gui.get());
}

// Each new editor (and the processor's asynchronous update, with or without one) comes here: the
// window is made once and kept, then attached; the extra ports and learned controls follow the
// settings as they are now.
bool AudioApp_Base::post_editor_init (juce::AudioProcessorEditor* editor, bool visible)
{
    if (midi_processor != nullptr && midi_processor->get_tuning_bank() == nullptr)
        midi_processor->set_tuning_bank (
            qdk_midi::make_tuning_bank (app_state.get(), midi_processor.get(), features.tuning_table_count));

    bool created_now = false;

    if (main_gui == nullptr)
    {
        if (require_parameters_for_gui && !external_instance && (parameters == nullptr || parameters->params.empty()))
            return false;

        created_now = true;
        create_window();
    }

    attach_window (editor, visible);

    if (!external_instance && midi_processor != nullptr)
    {
        if (auto* sysex = midi_processor->get_sysex_processor(); sysex != nullptr && sysex->has_patch_buffer())
            midi_processor->select_sysex_part (working_part, working_patch_type);

        if (parameters != nullptr)
            parameters->update_control_markers();
    }

    open_extra_ports();

    if (main_gui != nullptr)
        main_gui->post_command (qdk_app::is_plugin() && !created_now ? qdk_app::MainGUI_Interface::reattach_command
                                                                     : qdk_app::MainGUI_Interface::startup_command);
    return true;
}

void AudioApp_Base::create_window()
{
    // The look is applied to the whole window once it is built (below): the skin the settings page
    // applies while it is built is left to that.
    bool look_owed = false;
    {
        const qdk_app::Window_Look_Hold hold;
        create_gui (true);

        // Shift held while the window is made starts it at its default zoom.
        if (main_gui != nullptr && !external_instance && app_state != nullptr &&
            !juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown())
        {
            if (const auto key = zoom_key_prefix + qdk_app::plugin_format_name(); app_state->has_setting (key))
                main_gui->set_zoom ((float) app_state->get_setting (key).toString().getDoubleValue(), 0, true, false);
        }

        create_gui (false);
        look_owed = hold.owed();
    }

    // The edition may not make a window yet: the editor then shows the placeholder.
    if (main_gui == nullptr)
    {
        if (parameters != nullptr && midi_processor != nullptr)
            parameters->set_morph_bar_options (midi_processor->get_show_vals(), midi_processor->get_show_val(),
                                               midi_processor->get_show_vals_above());
        return;
    }

    if (auto* window = get_window_component())
    {
        // A new look is a new object, never the window's own: setting it walks the window.
        if (auto* made = make_look_and_feel())
            window->setLookAndFeel (made);
        else if (look_owed)
            window->sendLookAndFeelChange();
    }

    if (!external_instance && instance_properties != nullptr)
    {
        main_gui->read_window_state (*instance_properties);
        main_gui->after_state_restored();
    }

    if (auto* port =
            midi_processor != nullptr ? midi_processor->get_port (qdk_midi::MIDIProcessor::synth_port) : nullptr)
    {
        const int state = port->get_state();
        main_gui->show_connection_state (state == connected_state);
        port->set_state (state, true);
    }

    if (parameters == nullptr)
        return;

    if (qdk_app::is_phone_or_tablet())
    {
        const auto global = qdk_app::global_app_state();
        const auto option = [&global] (const char* key) { return global != nullptr && is_on (*global, key); };
        parameters->set_morph_bar_options (option (show_vals_key), option (show_val_key), option (show_vals_above_key));
    }
    else if (midi_processor != nullptr)
    {
        parameters->set_morph_bar_options (midi_processor->get_show_vals(), midi_processor->get_show_val(),
                                           midi_processor->get_show_vals_above());
    }
}

void AudioApp_Base::attach_window (juce::AudioProcessorEditor* editor, bool visible)
{
    auto* window = get_window_component();

    if (auto* host = dynamic_cast<AudioProcessorEditor_Base*> (editor))
    {
        // Until the edition makes a main window, the editor shows the placeholder (always: it is
        // all the editor has to show).
        host->attach_window (window != nullptr ? window : get_placeholder(), visible || window == nullptr);
    }
    else if (editor != nullptr && window != nullptr)
    {
        window->setVisible (visible);
        editor->addChildComponent (window, -1);
    }
    else if (window != nullptr && visible)
    {
        window->setVisible (true);
    }

    editor_attached = true;
}

void AudioApp_Base::open_extra_ports()
{
    if (midi_processor == nullptr || app_state == nullptr)
        return;

    auto device = app_state->get_setting (surface_port_key).toString();

    if (device.isEmpty())
        device = app_state->get_setting (surface_port_old_key).toString();

    if (device.isNotEmpty() && device != qdk_midi::MIDIPort::none_name)
        midi_processor->open_ports (surface_port, device, true);

    if (is_on (*app_state, routing_key))
    {
        const struct
        {
            int port;
            const char* name;
            bool input;
        } routes[] = {{routing_in_port, routing_in_name, true}, {routing_out_port, routing_out_name, false}};

        for (const auto& route : routes)
        {
            // A MIDI processor with fewer ports has no routing.
            auto* port = midi_processor->get_port (route.port);

            if (port == nullptr)
                continue;

            port->set_name_lists (juce::StringArray (route.name), {});

            if (juce::MessageManager::existsAndIsCurrentThread())
                port->handleAsyncUpdate();
            else
                port->triggerAsyncUpdate();

            port->refresh_devices (false, true);

            if (route.input)
                midi_processor->open_ports (route.port, route.name, false);
            else
                midi_processor->open_output_by_name (route.port, route.name, false);
        }
    }

    if (auto* surface = midi_processor->get_port (surface_port))
        surface->assign_learned_controls (juce::StringArray::fromTokens (
            app_state->get_setting (surface_map_key).toString(), map_entry_separator, ""));
}
} // namespace qdk_audio_app
