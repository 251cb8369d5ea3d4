#include "audio_app/AudioProcessor_Base.h"

#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "app/SafeXmlReader.h"
#include "audio_app/AppState.h"
#include "audio_app/AudioApp_Base.h"
#include "audio_app/AudioProcessorEditor_Base.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"

namespace qdk_audio_app
{
namespace
{
constexpr int status_note_off = 0x80;
constexpr int status_poly_pressure = 0xA0;
constexpr int status_control_change = 0xB0;
constexpr int status_program_change = 0xC0;
constexpr int status_channel_pressure = 0xD0;
constexpr int status_pitch_bend = 0xE0;
constexpr int status_clock = 0xF8;
constexpr int status_type_mask = 0xF0;
constexpr int channel_mask = 0x0F;

constexpr int cc_bank_select_msb = 0;
constexpr int programs_per_bank = 128;
/** The channel argument that names the synthesizer port's first part. */
constexpr int first_part_channel = -1;
constexpr int cc_bank_select_lsb = 32;

constexpr auto host_prefix = "Host: ";

// The plug-in state.
constexpr char state_document_start = '<';
constexpr auto load_at_startup_key = "plugin_load_at_startup";
constexpr auto no_program_name = "N/A";
} // namespace

AudioProcessor_Base::AudioProcessor_Base()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    register_processor (this);
}

AudioProcessor_Base::~AudioProcessor_Base()
{
    // A reopen step still to come finds the instance gone.
    masterReference.clear();
    cancelPendingUpdate();

    if (app != nullptr)
        if (auto* midi = app->get_midi_processor())
            midi->all_notes_off (false);

    // Frees the process-wide settings object when this was its last processor; a survivor takes it
    // over otherwise.
    unregister_processor (this);

    app.reset();

    const juce::ScopedLock sl (host_midi_lock);
    host_midi_out.clear();
}

void AudioProcessor_Base::initialise()
{
    if (app != nullptr)
        app->run_startup (true);
}

const juce::String AudioProcessor_Base::getName() const
{
    return "Voxarelle-Zorva";
}

void AudioProcessor_Base::prepareToPlay (double, int) {}
void AudioProcessor_Base::releaseResources() {}

void AudioProcessor_Base::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    auto* engine = app != nullptr ? app->get_midi_processor() : nullptr;

    if (engine == nullptr)
        return;

    if (!midi.isEmpty() && engine->midi_thru)
        for (const auto metadata : midi)
            route_host_message (metadata.getMessage());

    // Hand over what the system queued for the host; the host's own events stay in the buffer.
    juce::OwnedArray<juce::MidiMessage> queued;
    {
        const juce::ScopedLock sl (host_midi_lock);
        queued.swapWith (host_midi_out);
    }

    for (auto* message : queued)
        midi.addEvent (*message, 0);
}

void AudioProcessor_Base::route_host_message (const juce::MidiMessage& message)
{
    auto* engine = app != nullptr ? app->get_midi_processor() : nullptr;

    if (engine == nullptr || message.getRawDataSize() < 1)
        return;

    const auto* raw = message.getRawData();
    const std::vector<juce::uint8> bytes (raw, raw + message.getRawDataSize());
    const int status = bytes[0];
    const int type = status & status_type_mask;
    const int channel = (status & channel_mask) + 1;
    const auto data = [&bytes] (size_t i) { return i < bytes.size() ? (int) bytes[i] : 0; };
    const auto show = [engine, &bytes] (const juce::String& line)
    {
        if (engine->is_monitoring())
            engine->log_midi (false, bytes, {}, line);
    };

    if (status >= status_clock)
    {
        if (status == status_clock)
            engine->send_raw (qdk_midi::MIDIProcessor::synth_port, message);
        return;
    }

    switch (type)
    {
        case status_note_off:
        case status_note_off + 0x10:
        {
            const bool on = message.isNoteOn (false);
            show ("Host: Note Ch." + juce::String (channel) + ": " + (on ? "on" : "off") + " " +
                  juce::String (data (1)) + " " + juce::String (data (2)));
            engine->send_note (engine->get_port (qdk_midi::MIDIProcessor::synth_port), message);
            return;
        }

        case status_control_change:
        {
            if (engine->host_midi_mode)
            {
                engine->handleIncomingMidiMessage (nullptr, message);
                return;
            }

            const int controller = data (1);
            const int value = data (2);
            show ("Host: CC Ch." + juce::String (channel) + ": " + juce::String (controller) + " " +
                  juce::String (value));

            if (controller == cc_bank_select_msb)
                engine->host_bank_msb = value;
            else if (controller == cc_bank_select_lsb)
                engine->host_bank_lsb = value;
            else
                engine->send_message (qdk_midi::MIDIProcessor::synth_port, message, true, false, {}, true);
            return;
        }

        case status_program_change:
            engine->load_program (channel, data (1), false, true);
            return;

        case status_pitch_bend:
        case status_poly_pressure:
        case status_channel_pressure:
            engine->send_message (qdk_midi::MIDIProcessor::synth_port, message, true, false, host_prefix, true);
            return;

        default:
            return; // SysEx and other system messages are not forwarded
    }
}

bool AudioProcessor_Base::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

bool AudioProcessor_Base::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* AudioProcessor_Base::createEditor()
{
    return new AudioProcessorEditor_Base (*this);
}

bool AudioProcessor_Base::acceptsMidi() const
{
    return true;
}
bool AudioProcessor_Base::producesMidi() const
{
    return true;
}
bool AudioProcessor_Base::isMidiEffect() const
{
    return false;
}
double AudioProcessor_Base::getTailLengthSeconds() const
{
    return 0.0;
}

int AudioProcessor_Base::getNumPrograms()
{
    auto* bank = app != nullptr ? app->get_main_bank() : nullptr;
    return bank != nullptr ? bank->get_count() : 0;
}

int AudioProcessor_Base::getCurrentProgram()
{
    return current_program;
}
void AudioProcessor_Base::setCurrentProgram (int index)
{
    // A VST3 host has no MIDI program change to give the plug-in (the plug-in maps no controller to
    // it): it chooses from the program list instead. The list is the main bank, whose patch i is
    // the instrument's slot i, so the choice selects that slot directly (a host's own bank select
    // goes through the edition's mapping of host banks instead).
    auto* engine = app != nullptr ? app->get_midi_processor() : nullptr;

    if (engine == nullptr || index < 0 || index >= getNumPrograms())
        return;

    current_program = index;
    engine->send_program_change (index / programs_per_bank, index % programs_per_bank, first_part_channel, false);
}

const juce::String AudioProcessor_Base::getProgramName (int index)
{
    auto* bank = app != nullptr ? app->get_main_bank() : nullptr;

    if (bank == nullptr || index < 0 || index >= bank->get_count())
        return no_program_name;

    auto* patch = bank->get (index, false, true, false);
    return patch != nullptr ? patch->get_name (false, false) : juce::String (no_program_name);
}

void AudioProcessor_Base::changeProgramName (int index, const juce::String& new_name)
{
    auto* bank = app != nullptr ? app->get_main_bank() : nullptr;

    if (bank == nullptr || index < 0 || index >= bank->get_count())
        return;

    if (auto* patch = bank->get (index, false, true, false))
        patch->set_name (new_name, false);
}

void AudioProcessor_Base::getStateInformation (juce::MemoryBlock& dest)
{
    if (qdk_app::host_is_standalone || app == nullptr || app->get_app_name().isEmpty())
        return;

    juce::XmlElement root (app->get_app_name());

    if (qdk_app::is_plugin())
        app->store_plugin_state (root);

    juce::MemoryOutputStream out (dest, true);
    root.writeTo (out);
}

std::unique_ptr<juce::XmlElement> AudioProcessor_Base::read_plugin_state (const void* data, int size,
                                                                          const juce::String& app_name)
{
    if (data == nullptr || size <= 0 || *static_cast<const char*> (data) != state_document_start)
        return nullptr;

    auto document = qdk_app::SafeXmlReader::parse (data, (size_t) size);

    if (!document.ok() || document.element->getTagName() != app_name)
        return nullptr;

    return std::move (document.element);
}

void AudioProcessor_Base::setStateInformation (const void* data, int size)
{
    if (qdk_app::host_is_standalone || app == nullptr)
        return;

    const auto root = read_plugin_state (data, size, app->get_app_name());

    if (root == nullptr)
        return;

    const bool load_patch = qdk_app::parse_leading_int (app->get_setting_string (load_at_startup_key, "0")) != 0;

    if (qdk_app::is_plugin())
    {
        const bool sent = app->restore_plugin_state (*root, load_patch, true);
        listeners.call ([sent] (Listener& l) { l.plugin_state_loaded (sent); });
    }

    juce::Timer::callAfterDelay (reopen_delay_ms,
                                 [weak = juce::WeakReference<AudioProcessor_Base> (this)]
                                 {
                                     if (auto* processor = weak.get())
                                         processor->reopen_midi_ports();
                                 });
}

void AudioProcessor_Base::reopen_midi_ports()
{
    auto* engine = app != nullptr ? app->get_midi_processor() : nullptr;

    if (engine == nullptr)
        return;

    if (auto* port = engine->get_port (qdk_midi::MIDIProcessor::synth_port);
        port != nullptr && port->is_input_open() && port->is_output_open())
        return;

    engine->log ("Attempting to reopen MIDI ports");

    // The ports may open only after the output's retries; the patch goes out then.
    app->initialise_midi (
        [weak = juce::WeakReference<AudioProcessor_Base> (this)] (bool opened)
        {
            auto* processor = weak.get();

            if (processor == nullptr || !opened || !qdk_app::is_plugin() || processor->app == nullptr)
                return;

            const bool sent = processor->app->load_plugin_state();
            processor->listeners.call ([sent] (Listener& l) { l.plugin_state_loaded (sent); });
        });
}

void AudioProcessor_Base::queue_host_midi (const juce::MidiMessage& message)
{
    auto copy = std::make_unique<juce::MidiMessage> (message);
    const juce::ScopedLock sl (host_midi_lock);
    host_midi_out.add (copy.release());
}

void AudioProcessor_Base::handleAsyncUpdate()
{
    if (app == nullptr)
        return;

    auto* editor = dynamic_cast<AudioProcessorEditor_Base*> (getActiveEditor());

    if (qdk_app::is_phone_or_tablet())
        app->run_startup (false);

    app->post_editor_init (editor, true);

    if (qdk_app::is_phone_or_tablet())
        return;

    // The standalone window is created hidden; it is shown once start-up has run.
    if (editor != nullptr)
        if (auto* top = editor->getTopLevelComponent())
            top->setVisible (true);
}
} // namespace qdk_audio_app
