#include "audio_app/AudioApp_Base.h"

#include "app/AppState.h"
#include "app/Helpers.h"
#include "app/Log.h"
#include "app/SettingsFiles.h"
#include "audio_app/AppState.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "midi/Sysex_Processor.h"
#include "params/HostParameters.h"

#include <cmath>
#include <map>
#include <utility>

namespace qdk_audio_app
{
namespace
{
constexpr int working_slot = 0;
constexpr int first_part = 0;

// The plug-in state document.
constexpr auto current_state_tag = "current_state";
constexpr auto name_attribute = "name";
constexpr auto current_preset_attribute = "current_preset";
constexpr auto version_attribute = "version";
constexpr auto per_instance_tag = "per_instance";
constexpr auto instance_attribute = "plugin_instance";
constexpr auto port_attribute = "midi_port_0";
constexpr auto channel_attribute = "midi_ch_0";
constexpr auto favourites_tag = "favourites";
// What the host saw of each host parameter, by parameter id, as 0..1.
constexpr auto host_values_tag = "host_values";
constexpr auto host_value_tag = "value";
constexpr auto host_id_attribute = "id";
constexpr auto host_value_attribute = "v";
constexpr int host_value_decimals = 8;
constexpr double host_value_tolerance = 1.0e-6;

// Port 0's channel: -1 leaves it to the MIDI processor's own channel setting.
constexpr int processor_channel = -1;
constexpr int lowest_channel = 1;
constexpr int highest_channel = 16;

constexpr auto no_output_text = "load_plugin_state: Not sending MIDI as output port not open";
constexpr auto send_failed_text = "load_plugin_state: Error sending MIDI";

// The application's stored state ("Save All").
constexpr auto general_tag = "General";
constexpr auto properties_tag = "Properties";
constexpr auto property_tag = "Property";
constexpr auto property_name_attribute = "name";
constexpr auto property_value_attribute = "val";
} // namespace

qdk_midi::Preset* AudioApp_Base::refresh_working_patch()
{
    auto* patch = presets != nullptr ? presets->get_temp_preset (working_slot) : nullptr;

    if (patch == nullptr)
        return nullptr;

    patch->clear ({});
    patch->store_from_parameters (first_part, false, false);

    if (main_gui != nullptr)
        main_gui->store_patch_extras (*patch);

    return patch;
}

bool AudioApp_Base::store_plugin_state (juce::XmlElement& root)
{
    if (presets == nullptr || midi_processor == nullptr)
        return false;

    // Always from the parameters, open editor or not: host automation and knob moves on the
    // instrument change them while no editor is open, and the project must keep what is heard.
    if (auto* patch = refresh_working_patch())
    {
        midi_processor->log ("store_plugin_state: preset: " + juce::String (get_current_program()) + ", " +
                             patch->get_name (false, false));

        auto* state = root.createNewChildElement (current_state_tag);
        patch->write (*state);
        state->setAttribute (name_attribute, patch->get_name (false, false));
        state->setAttribute (current_preset_attribute, get_current_program());
        state->setAttribute (version_attribute, presets->get_version());
    }

    auto* instance = root.createNewChildElement (per_instance_tag);
    instance->setAttribute (instance_attribute, instance_index);
    instance->setAttribute (port_attribute, midi_processor->get_port_name (qdk_midi::MIDIProcessor::synth_port));

    auto* port = midi_processor->get_port (qdk_midi::MIDIProcessor::synth_port);
    instance->setAttribute (channel_attribute, port != nullptr ? port->default_channel : processor_channel);

    auto* favourites_element = root.createNewChildElement (favourites_tag);

    if (plugin_favourites != nullptr)
        plugin_favourites->write (*favourites_element);

    write_host_values (root);
    return true;
}

void AudioApp_Base::write_host_values (juce::XmlElement& root)
{
    if (processor == nullptr)
        return;

    auto* values = root.createNewChildElement (host_values_tag);

    for (auto* parameter : get_host_parameters())
        if (auto* with_id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
        {
            auto* value = values->createNewChildElement (host_value_tag);
            value->setAttribute (host_id_attribute, with_id->paramID);
            value->setAttribute (host_value_attribute,
                                 juce::String ((double) parameter->getValue(), host_value_decimals));
        }
}

void AudioApp_Base::read_host_values (const juce::XmlElement& values)
{
    if (processor == nullptr)
        return;

    std::map<juce::String, juce::AudioProcessorParameter*> by_id;

    for (auto* parameter : get_host_parameters())
        if (auto* with_id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            by_id[with_id->paramID] = parameter;

    // Only taken, not sent: the restored patch goes to the instrument whole.
    const qdk_midi::Scoped_Host_Restore restoring;

    for (auto* value : values.getChildWithTagNameIterator (host_value_tag))
    {
        const auto found = by_id.find (value->getStringAttribute (host_id_attribute));
        const auto x = value->getDoubleAttribute (host_value_attribute, -1.0);

        if (found == by_id.end() || !(x >= 0.0 && x <= 1.0))
            continue;

        auto* parameter = found->second;

        if (std::abs ((double) parameter->getValue() - x) <= host_value_tolerance)
            continue;

        parameter->setValue ((float) x);
        parameter->sendValueChangedMessageToListeners ((float) x);
    }
}

bool AudioApp_Base::restore_plugin_state (const juce::XmlElement& root, bool load_patch, bool)
{
    // Written to the log file too, so that a user's report shows whether the patch was restored.
    if (midi_processor != nullptr)
        midi_processor->log ("Restore DAW state: " + juce::String (load_patch ? "1" : "0"), false, true);

    if (load_patch)
    {
        // What the host saw of every host parameter comes first, taken without sending; the patch
        // then brings back its own values and sends them whole, so the patch wins where both hold
        // a value, and the rest (remote controls, reserved slots) keep the host's.
        if (auto* values = root.getChildByName (host_values_tag))
            read_host_values (*values);

        bool first = true;

        for (auto* state : root.getChildWithTagNameIterator (current_state_tag))
        {
            // A restore is a new patch to send, whatever happened to the one restored before it.
            // A second copy in the same document replaces the first and goes out only when the
            // first could not be sent.
            if (std::exchange (first, false))
                state_restored_pending = false;

            pending_plugin_state = std::make_unique<juce::XmlElement> (*state);
            load_plugin_state();
        }
    }

    for (auto* instance : root.getChildWithTagNameIterator (per_instance_tag))
    {
        if (app_state == nullptr || midi_processor == nullptr)
            break;

        const auto port_name = instance->getStringAttribute (port_attribute);
        app_state->set_setting (port_attribute, port_name, false);

        // The reopen step opens the device the project names, not the one found at start-up.
        if (auto* port = midi_processor->get_port (qdk_midi::MIDIProcessor::synth_port))
            port->saved_pair_name = port_name == qdk_midi::MIDIPort::none_name ? juce::String() : port_name;

        // A patch sent to another instrument than the one the project names is not restored on
        // it: the reopen step sends it again once that one is open.
        if (port_name.isNotEmpty() && port_name != qdk_midi::MIDIPort::none_name &&
            port_name != midi_processor->get_port_name (qdk_midi::MIDIProcessor::synth_port))
            state_restored_pending = false;

        // The channel comes from the host's project: only a channel the port can use is taken.
        const int channel = qdk_app::parse_leading_int (instance->getStringAttribute (channel_attribute, "0"));

        if (channel == processor_channel || (channel >= lowest_channel && channel <= highest_channel))
        {
            app_state->set_setting (channel_attribute, channel, false);

            if (auto* port = midi_processor->get_port (qdk_midi::MIDIProcessor::synth_port);
                port != nullptr && channel != processor_channel)
                port->default_channel = channel;
        }

        midi_processor->announce_settings_loaded();
        midi_processor->log (
            "restore_plugin_state: per_instance: " +
            juce::String (qdk_app::parse_leading_int (instance->getStringAttribute (instance_attribute))) +
            ", midi_port_0: " + port_name + ", midi_ch_0: " + juce::String (channel));
    }

    if (auto* favourites_element = root.getChildByName (favourites_tag); favourites_element != nullptr)
        if (plugin_favourites != nullptr)
            plugin_favourites->read (*favourites_element);

    return state_restored_pending;
}

juce::String AudioApp_Base::get_pending_state_name() const
{
    return pending_plugin_state != nullptr ? pending_plugin_state->getStringAttribute (name_attribute) : juce::String();
}

bool AudioApp_Base::load_plugin_state()
{
    auto* sysex = midi_processor != nullptr ? midi_processor->sysex_processor : nullptr;

    if (state_restored_pending || sysex == nullptr || !sysex->has_patch_buffer())
        return state_restored_pending;

    // With nothing restored the working patch stays as it is.
    auto* patch = presets != nullptr ? presets->get_temp_preset (working_slot) : nullptr;

    if (pending_plugin_state == nullptr || patch == nullptr)
        return false;

    const auto& state = *pending_plugin_state;
    int program = -1;

    // The project is outside input: only a program of the main bank becomes the current one.
    if (state.hasAttribute (current_preset_attribute))
    {
        const int saved = qdk_app::parse_leading_int (state.getStringAttribute (current_preset_attribute));

        if (saved >= 0 && saved < presets->get_count())
        {
            program = saved;
            set_current_program (program);
        }
    }

    midi_processor->select_sysex_part (working_part, working_patch_type);
    // From here the restored patch is the edited one: the answer to a fetch asked for earlier holds
    // what the instrument had before and is not loaded over it.
    midi_processor->note_edited_patch_restored();
    patch->read (state);

    if (const auto name = state.getStringAttribute (name_attribute); name.isNotEmpty())
        patch->set_name (name, false);

    midi_processor->log ("load_plugin_state: " + juce::String (program) + ", " + patch->get_name (false, false));
    on_plugin_patch_read (*patch);
    patch->write_to_sysex_buffer (false, false);

    bool sent = false;

    if (auto* port = midi_processor->get_port (qdk_midi::MIDIProcessor::synth_port))
    {
        // The working part is selected above: the edit-slot upload of the engine sends the image
        // there and refuses one of the wrong size.
        if (!port->is_output_open())
            midi_processor->log (no_output_text, true, true);
        else if (!(sent = midi_processor->send_edit_patch (patch->image.data)))
            midi_processor->log (send_failed_text, true, true);
    }

    patch->load_gui ({});
    midi_processor->get_sysex_engine().update_host_all (-1);

    display_text = state.getStringAttribute (name_attribute);
    state_restored_pending = sent;
    return sent;
}

//==============================================================================
void AudioApp_Base::write (juce::XmlElement& parent)
{
    auto* general = parent.createNewChildElement (general_tag);

    if (midi_processor != nullptr && midi_processor->save_settings_in_state.load())
    {
        auto* properties = general->createNewChildElement (properties_tag);

        if (auto* file = app_state != nullptr ? app_state->get_settings_file() : nullptr)
        {
            const auto& all = file->getAllProperties();

            for (int i = 0; i < all.size(); ++i)
            {
                auto* property = properties->createNewChildElement (property_tag);
                property->setAttribute (property_name_attribute, all.getAllKeys()[i]);
                property->setAttribute (property_value_attribute, all.getAllValues()[i]);
            }
        }
    }

    if (!external_instance && presets != nullptr)
        presets->write (parent);

    if (main_gui != nullptr)
        main_gui->write (parent);
}

void AudioApp_Base::read (const juce::XmlElement& parent)
{
    const bool with_settings = midi_processor != nullptr && midi_processor->load_settings_from_state.load();

    for (auto* general : parent.getChildWithTagNameIterator (general_tag))
    {
        if (!with_settings || app_state == nullptr)
            break;

        auto* properties = general->getChildByName (properties_tag);

        if (properties == nullptr)
            break;

        // More settings than a settings file may hold are not ours: the settings stay as they were.
        if (const auto count = properties->getNumChildElements(); count > qdk_app::SettingsFiles::max_keys)
        {
            qdk_app::Log().write ("Stored settings not loaded: " + juce::String (count) + " of them, more than " +
                                      juce::String (qdk_app::SettingsFiles::max_keys),
                                  false);
            break;
        }

        // Set together: one by one, each would cost a search through all the settings.
        std::map<juce::String, juce::String> stored;

        for (auto* property : properties->getChildWithTagNameIterator (property_tag))
        {
            // The file may have been edited: a property without a name has no key to go under.
            const auto key = property->getStringAttribute (property_name_attribute);

            if (key.isNotEmpty())
                stored[key] = property->getStringAttribute (property_value_attribute);
        }

        if (auto* file = app_state->get_settings_file(); file != nullptr && !stored.empty())
        {
            qdk_app::SettingsFiles::set_values (*file, stored);
            file->save();
        }
        else
        {
            for (const auto& [key, value] : stored)
                app_state->set_setting (key, value, false);
        }
    }

    if (!external_instance && presets != nullptr)
        presets->read (parent);

    if (main_gui != nullptr)
        main_gui->read (parent);
}
} // namespace qdk_audio_app
