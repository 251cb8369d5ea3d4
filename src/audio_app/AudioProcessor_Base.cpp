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
#include "params/Parameters.h"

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
constexpr int status_sysex = 0xF0;
constexpr int status_clock = 0xF8;
constexpr int status_type_mask = 0xF0;
constexpr int channel_mask = 0x0F;

constexpr int cc_bank_select_msb = 0;
constexpr int cc_bank_select_lsb = 32;

constexpr auto host_prefix = "Host: ";

// The plug-in state.
constexpr char state_document_start = '<';
constexpr auto load_at_startup_key = "plugin_load_at_startup";
constexpr auto per_instance_tag = "per_instance";

/** The document without its per-instance element. */
std::unique_ptr<juce::XmlElement> without_instance (const juce::XmlElement& root)
{
    auto copy = std::make_unique<juce::XmlElement> (root);
    while (auto* instance = copy->getChildByName (per_instance_tag))
        copy->removeChildElement (instance, true);
    return copy;
}

std::unique_ptr<juce::XmlElement> instance_of (const juce::XmlElement& root)
{
    auto* instance = root.getChildByName (per_instance_tag);
    return std::make_unique<juce::XmlElement> (instance != nullptr ? *instance : juce::XmlElement (per_instance_tag));
}
constexpr auto no_program_name = "N/A";
} // namespace

struct AudioProcessor_Base::State_Watch final : juce::AudioProcessorListener, qdk_midi::Parameters::Listener
{
    explicit State_Watch (AudioProcessor_Base& p)
        : processor (p)
        , parameters (p.app != nullptr ? p.app->get_parameters() : nullptr)
    {
        processor.addListener (this);
        if (parameters != nullptr)
            parameters->add_listener (this);
    }

    ~State_Watch() override
    {
        processor.removeListener (this);
        if (parameters != nullptr)
            parameters->remove_listener (this);
    }

    // Host automation calls this on the audio thread: a count, nothing more.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { changed(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void parameter_changed (qdk_midi::Parameter*) override { changed(); }

    void changed() noexcept { processor.state_changes.fetch_add (1); }

    AudioProcessor_Base& processor;
    qdk_midi::Parameters* parameters;
};

AudioProcessor_Base::AudioProcessor_Base()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    register_processor (this);
}

AudioProcessor_Base::~AudioProcessor_Base()
{
    // A host may let an instance go on a thread of its own. Its window, alerts and timers are
    // taken down with the message thread held, as the plug-in wrapper does for its own views;
    // otherwise the message thread could run a timer or repaint of a component being deleted.
    std::unique_ptr<juce::MessageManagerLock> message_thread_held;
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        mm != nullptr && !mm->isThisTheMessageThread() && !mm->currentThreadHasLockedMessageManager())
        message_thread_held = std::make_unique<juce::MessageManagerLock>();

    // A reopen step or state call still to come finds the instance gone.
    masterReference.clear();
    reopen_timer.stopTimer();
    stopTimer();
    cancelPendingUpdate();

    state_watch.reset();

    if (app != nullptr)
        if (auto* midi = app->get_midi_processor())
            midi->all_notes_off (false);

    // Frees the process-wide settings object when this was its last processor; a survivor takes it
    // over otherwise.
    unregister_processor (this);

    app.reset();
}

void AudioProcessor_Base::initialise()
{
    if (app != nullptr)
        app->run_startup (true);

    state_watch = std::make_unique<State_Watch> (*this);

    // Host events and host automation reach the instrument and the listeners from the message
    // thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (host_input_poll_ms);
}

const juce::String AudioProcessor_Base::getName() const
{
    return "Voxarelle-Zorva";
}

void AudioProcessor_Base::prepareToPlay (double, int)
{
    note_host_set_up();
}

void AudioProcessor_Base::note_host_set_up()
{
    if (host_set_up.exchange (true))
        return;

    if (auto* set = app != nullptr ? app->get_parameters() : nullptr)
        set->set_host_ready (true);

    host_push_due.store (true);
}
void AudioProcessor_Base::releaseResources() {}

void AudioProcessor_Base::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    auto* engine = app != nullptr ? app->get_midi_processor() : nullptr;

    if (engine == nullptr)
        return;

    if (!midi.isEmpty() && engine->midi_thru)
    {
        // Only what block processing forwards is queued: SysEx and system messages other than the
        // clock are dropped here.
        for (const auto metadata : midi)
        {
            const int status = metadata.numBytes > 0 ? metadata.data[0] : 0;

            if (status < status_note_off || (status >= status_sysex && status != status_clock) || metadata.numBytes > 3)
                continue;

            const auto scope = host_input_fifo.write (1);

            if (scope.blockSize1 + scope.blockSize2 == 0)
            {
                dropped_host_events.fetch_add (1);
                continue;
            }

            auto& event = host_input[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
            event.size = metadata.numBytes;
            std::copy (metadata.data, metadata.data + metadata.numBytes, event.bytes.begin());
        }

        // Tests and hosts that process on the message thread get the routing at once.
        if (juce::MessageManager::existsAndIsCurrentThread())
            drain_host_input();
    }

    // Hand over what the system queued for the host; the host's own events stay in the buffer.
    hand_over_host_output (midi);
}

void AudioProcessor_Base::hand_over_host_output (juce::MidiBuffer& midi)
{
    for (;;)
    {
        if (host_output_fifo.getNumReady() < (int) sizeof (juce::uint32))
            return;

        juce::uint32 size = 0;
        {
            const auto scope = host_output_fifo.read ((int) sizeof (size));
            auto* out = reinterpret_cast<juce::uint8*> (&size);
            std::copy_n (host_output.data() + scope.startIndex1, scope.blockSize1, out);
            std::copy_n (host_output.data() + scope.startIndex2, scope.blockSize2, out + scope.blockSize1);
        }

        const auto scope = host_output_fifo.read ((int) size);
        auto* message = host_output_message.data();
        std::copy_n (host_output.data() + scope.startIndex1, scope.blockSize1, message);
        std::copy_n (host_output.data() + scope.startIndex2, scope.blockSize2, message + scope.blockSize1);
        midi.addEvent (message, (int) size, 0);
    }
}

void AudioProcessor_Base::drain_host_input()
{
    for (;;)
    {
        Host_Event event;
        {
            const auto scope = host_input_fifo.read (1);

            if (scope.blockSize1 + scope.blockSize2 == 0)
                return;

            event = host_input[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }

        route_host_message (juce::MidiMessage (event.bytes.data(), event.size));
    }
}

void AudioProcessor_Base::timerCallback()
{
    drain_host_input();

    if (host_push_due.exchange (false) && app != nullptr)
        if (auto* set = app->get_parameters())
            set->update_host_all (false, -1);

    if (host_set_up.load() && host_display_due.exchange (false))
        updateHostDisplay();

    // Host automation from the audio thread only marks the parameters it changed: their listeners
    // and the dirty state are brought up to date here.
    if (app != nullptr)
        if (auto* set = app->get_parameters())
            set->drain_off_thread_changes (true);
}

void AudioProcessor_Base::route_host_message (const juce::MidiMessage& message)
{
    auto* engine = app != nullptr ? app->get_midi_processor() : nullptr;

    if (engine == nullptr || message.getRawDataSize() < 1)
        return;

    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    const int status = raw[0];
    const int type = status & status_type_mask;
    const int channel = (status & channel_mask) + 1;
    const auto data = [raw, size] (int i) { return i < size ? (int) raw[i] : 0; };
    // The monitor line is made only while the monitor is on.
    const auto show = [engine, raw, size] (auto make_line)
    {
        if (engine->is_monitoring())
            engine->log_midi (false, std::vector<juce::uint8> (raw, raw + size), {}, make_line());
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
            show (
                [&]
                {
                    return "Host: Note Ch." + juce::String (channel) + ": " + (on ? "on" : "off") + " " +
                           juce::String (data (1)) + " " + juce::String (data (2));
                });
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
            show (
                [&] {
                    return "Host: CC Ch." + juce::String (channel) + ": " + juce::String (controller) + " " +
                           juce::String (value);
                });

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
    note_host_set_up();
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
    return 0;
}

int AudioProcessor_Base::getCurrentProgram()
{
    return current_program;
}

void AudioProcessor_Base::setCurrentProgram (int) {}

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

bool AudioProcessor_Base::run_on_message_thread (std::function<void()> fn, int wait_ms)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        fn();
        return true;
    }

    struct Job
    {
        std::function<void()> fn;
        juce::WaitableEvent done;
    };

    auto job = std::make_shared<Job>();
    job->fn = std::move (fn);

    juce::MessageManager::callAsync (
        [job, weak = juce::WeakReference<AudioProcessor_Base> (this)]
        {
            if (weak.get() != nullptr)
                job->fn();

            job->done.signal();
        });

    return job->done.wait (wait_ms);
}

juce::MemoryBlock AudioProcessor_Base::build_state()
{
    juce::MemoryBlock bytes;

    if (app == nullptr || app->get_app_name().isEmpty())
        return bytes;

    // Read first: a change made while the state is built makes it stale at once.
    const auto changes = state_changes.load();
    juce::XmlElement root (app->get_app_name());

    if (qdk_app::is_plugin())
        app->store_plugin_state (root);

    if (held_state != nullptr && still_as_restored (root))
    {
        bytes = held_state->bytes;
    }
    else
    {
        held_state.reset();
        juce::MemoryOutputStream out (bytes, false);
        root.writeTo (out);
    }

    const juce::ScopedLock sl (last_state_lock);
    last_state = bytes;
    last_state_changes = changes;
    return bytes;
}

void AudioProcessor_Base::getStateInformation (juce::MemoryBlock& dest)
{
    if (qdk_app::host_is_standalone || app == nullptr)
        return;

    // The working patch, the parameters and the window belong to the message thread: the state is
    // built there, whichever thread the host saves from.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        const auto built = build_state();
        dest.append (built.getData(), built.getSize());
        return;
    }

    struct Build
    {
        juce::MemoryBlock bytes;
        juce::WaitableEvent done;
    };

    auto build = std::make_shared<Build>();
    juce::MessageManager::callAsync (
        [build, weak = juce::WeakReference<AudioProcessor_Base> (this)]
        {
            if (auto* processor = weak.get())
                build->bytes = processor->build_state();

            build->done.signal();
        });

    const auto append_last_state = [this, &dest]
    {
        const juce::ScopedLock sl (last_state_lock);
        dest.append (last_state.getData(), last_state.getSize());
    };
    const auto last_state_is_current = [this]
    {
        const juce::ScopedLock sl (last_state_lock);
        return last_state.getSize() > 0 && last_state_changes == state_changes.load();
    };

    // A busy message thread: the last state built stands in for one built now only while nothing it
    // holds has changed since (a value the host or the user set just before would be missing).
    // Otherwise this waits on; the job still fills its own block later if it runs after all.
    bool built = build->done.wait (state_wait_ms);

    if (!built && last_state_is_current())
    {
        append_last_state();
        return;
    }

    if (!built)
        built = build->done.wait (first_state_wait_ms - state_wait_ms);

    if (built)
        dest.append (build->bytes.getData(), build->bytes.getSize());
    else
        append_last_state();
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

    std::shared_ptr<juce::XmlElement> root = read_plugin_state (data, size, app->get_app_name());

    if (root == nullptr)
        return;

    auto bytes = std::make_shared<juce::MemoryBlock> (data, (size_t) size);
    run_on_message_thread ([this, root, bytes] { apply_state (*root, *bytes); });
}

void AudioProcessor_Base::apply_state (const juce::XmlElement& root, const juce::MemoryBlock& bytes)
{
    if (app == nullptr)
        return;

    const bool load_patch = qdk_app::parse_leading_int (app->get_setting_string (load_at_startup_key, "0")) != 0;
    held_state.reset();

    if (qdk_app::is_plugin())
    {
        const bool sent = app->restore_plugin_state (root, load_patch, true);
        listeners.call ([sent] (Listener& l) { l.plugin_state_loaded (sent); });

        // The patch stays as the instance has it: what the project holds is kept for the next save.
        if (!load_patch)
        {
            juce::XmlElement own (app->get_app_name());
            app->store_plugin_state (own);

            auto held = std::make_unique<Held_State>();
            held->bytes = bytes;
            held->own = without_instance (own);
            held->own_instance = instance_of (own);
            held->restored_instance = instance_of (root);
            held_state = std::move (held);
        }
    }

    reopen_timer.fire = [this] { reopen_midi_ports(); };
    reopen_timer.startTimer (reopen_delay_ms);
}

bool AudioProcessor_Base::still_as_restored (const juce::XmlElement& built) const
{
    if (held_state == nullptr || !without_instance (built)->isEquivalentTo (held_state->own.get(), false))
        return false;

    // The reopen step may move the port to the device the project names; any other change of the
    // instance's port or channel is the user's.
    const auto now = instance_of (built);

    for (int i = 0; i < now->getNumAttributes(); ++i)
    {
        const auto& name = now->getAttributeName (i);
        const auto& value = now->getAttributeValue (i);

        if (value != held_state->own_instance->getStringAttribute (name) &&
            value != held_state->restored_instance->getStringAttribute (name))
            return false;
    }

    return true;
}

void AudioProcessor_Base::reopen_midi_ports()
{
    auto* engine = app != nullptr ? app->get_midi_processor() : nullptr;

    if (engine == nullptr)
        return;

    // Ports that are open stay, unless the restored state names another device. A restored patch
    // that found them still closed (the start-up opens them after a while) goes out now.
    if (auto* port = engine->get_port (qdk_midi::MIDIProcessor::synth_port);
        port != nullptr && port->is_input_open() && port->is_output_open() &&
        (port->saved_pair_name.isEmpty() ||
         port->saved_pair_name == engine->get_port_name (qdk_midi::MIDIProcessor::synth_port)))
    {
        if (qdk_app::is_plugin() && app->has_unsent_plugin_state())
        {
            const bool sent = app->load_plugin_state();
            listeners.call ([sent] (Listener& l) { l.plugin_state_loaded (sent); });
        }
        return;
    }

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

bool AudioProcessor_Base::queue_host_midi (const juce::MidiMessage& message)
{
    const auto size = (juce::uint32) juce::jmax (0, message.getRawDataSize());

    if (size == 0)
        return true;

    const auto* bytes = message.getRawData();
    const juce::ScopedLock sl (host_midi_lock);

    if (host_output_fifo.getFreeSpace() < (int) (sizeof (size) + size))
    {
        dropped_host_events.fetch_add (1);
        return false;
    }

    // Length and bytes in one write, so that the audio thread never sees a length without its bytes.
    const auto scope = host_output_fifo.write ((int) (sizeof (size) + size));
    int written = 0;
    const auto put = [this, &scope, &written] (const juce::uint8* from, int count)
    {
        for (int i = 0; i < count; ++i, ++written)
            host_output[(size_t) (written < scope.blockSize1 ? scope.startIndex1 + written
                                                             : scope.startIndex2 + written - scope.blockSize1)] =
                from[i];
    };

    put (reinterpret_cast<const juce::uint8*> (&size), (int) sizeof (size));
    put (bytes, (int) size);
    return true;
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
