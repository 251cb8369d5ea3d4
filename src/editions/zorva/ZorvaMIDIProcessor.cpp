/*
 * Ties the generic MIDI engine to this instrument: it starts patch fetches and uploads, follows
 * program changes, and sends and decodes the modulation matrix. Transfers run in the SysEx
 * processor, which holds this object as its host for settings, logging and images. A fetched image
 * comes back to load_into_edited_patch or load_into_library_then, and both do their patch work on
 * the message thread. Edits are numbered as they are made, so that those made during a fetch can
 * be put back over the fetched patch. The destructor must stop that traffic while this object is
 * still whole.
 */
#include "editions/zorva/ZorvaMIDIProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "editions/zorva/Parameters.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/Sysex_Preset_Services.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_vx::Zorva
{
namespace
{
namespace P = Protocol;

constexpr const char* flag_os2 = "os_2.0";
constexpr const char* setting_track_pc_refresh = "track_pc_refresh";

constexpr int patch_type = 0;
constexpr int first_part = 0;
constexpr int status_control_change = 0xB0;
constexpr int last_channel_offset = 15;
constexpr int seven_bits = 0x7F;
constexpr int data_byte_span = 128;
constexpr juce::uint8 cc_bank_select_lsb = 32;
constexpr juce::uint8 cc_nrpn_msb = 99;
constexpr juce::uint8 cc_nrpn_lsb = 98;
constexpr juce::uint8 cc_data_entry_msb = 6;
constexpr juce::uint8 cc_data_entry_lsb = 38;

// The modulation matrix: slot n's source sits on NRPN 62/n and its destination on 61/n. The
// instrument takes a destination on its source's address, as a value outside the source's codes.
constexpr juce::uint8 mod_source_msb = 62;
constexpr juce::uint8 mod_dest_msb = 61;

// Host bank selects: MSB 16 on picks a bank of the main bank, MSB 32 the second patch list.
constexpr int first_library_bank_msb = 16;
constexpr int second_list_bank_msb = 32;

bool is_whole_image (const std::vector<juce::uint8>& image)
{
    return (int) image.size() == P::patch_image_size;
}
} // namespace

//==============================================================================
MIDIProcessor::MIDIProcessor (qdk_app::AudioApp_Interface* application, qdk_app::Sequencer_Interface* seq,
                              qdk_midi::Parameters* parameter_set)
    // The host half is a base constructed before the engine, so the SysEx processor may hold it.
    : qdk_midi::MIDIProcessor (application, seq, parameter_set, new Sysex_Processor (*this),
                               read_os2 (application) ? max_nrpn_msb_os2 : max_nrpn_msb_os1)
{
    zorva_sysex = static_cast<Sysex_Processor*> (sysex_processor);
    current_part = Sysex_Processor::patch_part;
    current_patch_type = patch_type;

    auto& synth = *get_port (synth_port);
    synth.default_channel = default_channel;
    synth.set_midi_channel (first_part, default_channel);

    if (auto* set = dynamic_cast<Parameters*> (parameter_set))
    {
        edition_set = set;
        // The callback captures this, so the destructor has to clear it. The size test comes first
        // because send_to_edit_slot receives a bare pointer with no length.
        set->edit_slot_upload = [this] (int part, int type, qdk_midi::Patch_Image& image)
        { return is_whole_image (image.data) && zorva_sysex->send_to_edit_slot (part, type, image.data.data()); };
    }
}

MIDIProcessor::~MIDIProcessor()
{
    // The SysEx processor reaches this object as its host until the generic engine deletes it:
    // nothing may arrive, upload or fire from here on.
    for (int i = 0; i < num_ports; ++i)
        if (auto* port = get_port (i))
            if (auto* input = port->get_input())
                input->stop();

    stop_patch_uploads();
    stopTimer (timer_program_fetch);

    // The set is passed in from outside and may outlive this object; a later call would then run
    // on a destroyed processor.
    if (edition_set != nullptr)
        edition_set->edit_slot_upload = nullptr;
}

// Runs while the base's arguments are being built, so it works from its parameter alone and uses
// no member. Without an application or a state the first system's NRPN limit applies.
bool MIDIProcessor::read_os2 (qdk_app::AudioApp_Interface* application)
{
    auto* state = application != nullptr ? application->get_app_state() : nullptr;
    return state != nullptr && state->get_flag (flag_os2);
}

//==============================================================================
void MIDIProcessor::fetch_edit_patch (bool skip)
{
    if (skip)
        return;

    // The first patch shows until the instrument's own arrives.
    if (auto* bank = get_presets())
        if (auto* first = bank->get (0, false, true, false))
            first->load_gui ({});

    zorva_sysex->start_fetch (Sysex_Processor::patch_part, patch_type, false, -1, nullptr, {});
}

bool MIDIProcessor::fetch_patch (bool into_library)
{
    const int slot = app != nullptr ? app->get_current_program() : 0;
    zorva_sysex->start_fetch (current_part, current_patch_type, into_library, slot, nullptr, {});
    // False whatever becomes of the fetch, which is just started here.
    return false;
}

bool MIDIProcessor::send_edit_patch (const std::vector<juce::uint8>& image)
{
    // The transfer copies one whole image from what it is given.
    if (!is_whole_image (image))
        return false;

    return zorva_sysex->send_to_edit_slot (current_part, current_patch_type, image.data());
}

bool MIDIProcessor::send_patch_to_slot (int slot, const std::vector<juce::uint8>& image, bool use_temporary, bool burn)
{
    // An empty image is allowed and is passed on as a null pointer; any other must be exactly 2786
    // bytes, because the pointer carries no length.
    if (slot < 0 || slot >= P::slot_count || (!image.empty() && !is_whole_image (image)))
        return false;

    return zorva_sysex->send_preset (current_part, current_patch_type, false, slot, -1,
                                     image.empty() ? nullptr : image.data(), use_temporary, nullptr, true, burn);
}

std::vector<juce::uint8> MIDIProcessor::make_edited_patch_image()
{
    auto* buffer = zorva_sysex->get_buffer (current_part, current_patch_type);
    if (buffer == nullptr || buffer->length <= 0)
        return {};

    std::vector<juce::uint8> image ((size_t) buffer->length, 0);
    // Constants go in first and parameters second, so that a parameter's value wins wherever both
    // cover a byte. Bytes that neither covers stay 0.
    zorva_sysex->write_fixed_bytes (image.data(), *buffer, nullptr);
    zorva_sysex->store_sysex (parameters, current_part, image.data(), false, false);
    return image;
}

bool MIDIProcessor::load_program (int channel, int program, bool suppress, bool forward)
{
    // The base is asked with true in place of suppress, whatever the caller passed. When it
    // returns false and forwarding is wanted, the plain program change is sent here instead, so
    // the method can report true in both cases.
    if (!qdk_midi::MIDIProcessor::load_program (channel, program, true, forward) && forward)
        qdk_midi::MIDIProcessor::send_program_change (host_bank_msb + 1, program, channel, false);

    juce::ignoreUnused (suppress);
    return true;
}

qdk_midi::Preset* MIDIProcessor::find_program_patch (int bank_msb, int program)
{
    if (app == nullptr)
        return nullptr;

    // Tested before the main bank's range: MSB 32 would also fall into that range if the main bank
    // had more than 16 banks.
    if (bank_msb == second_list_bank_msb)
    {
        auto* list = dynamic_cast<qdk_midi::Presets*> (app->get_second_presets());
        return list != nullptr ? list->get (program, false, true, false) : nullptr;
    }

    auto* bank = dynamic_cast<qdk_midi::Presets*> (app->get_presets());
    if (bank == nullptr || bank_msb < first_library_bank_msb ||
        bank_msb >= first_library_bank_msb + bank->get_bank_count())
        return nullptr;

    // With 128 patches a bank, MSB 18 and program 5 give (18 - 16) * 128 + 5 = 261.
    const int index = (bank_msb - first_library_bank_msb) * bank->get_per_bank_count() + program;
    return bank->get (index, false, true, false);
}

bool MIDIProcessor::send_program_patch (qdk_midi::Preset& patch, int)
{
    // The instrument has one scratch slot; whatever the part, the patch goes there.
    patch.write_to_sysex_buffer (false, false);
    // The encode above fills the image, so the size is checked after it; a longer buffer is cut to
    // its first 2786 bytes.
    if ((int) patch.image.data.size() < P::patch_image_size)
        return false;

    queue_patch_upload ({patch.image.data.begin(), patch.image.data.begin() + P::patch_image_size});
    return true;
}

//==============================================================================
void MIDIProcessor::program_change_hook (const juce::MidiMessage& message, bool follow)
{
    track_program_change (message, follow);
}

void MIDIProcessor::track_program_change (const juce::MidiMessage& message, bool follow)
{
    // The bank is remembered even when follow is off, so a program change that is followed later
    // finds the right bank. It stays in force until the next bank select.
    if (message.isController() && message.getControllerNumber() == cc_bank_select_lsb)
    {
        program_bank = message.getControllerValue();
        return;
    }

    if (!message.isProgramChange() || !follow)
        return;

    // Bank 3 with program 5 is slot 3 * 128 + 5 = 389.
    const int slot = program_bank * P::slots_per_bank + message.getProgramChangeNumber();
    // The timer fetches this slot, not one passed along with it, so it gets the latest program
    // change.
    tracked_slot = slot;

    // The main window and the timer belong to the message thread.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<qdk_midi::MIDIProcessor> (this), slot]
        {
            if (auto* self = weak.get())
                static_cast<MIDIProcessor*> (self)->follow_on_message_thread (slot);
        });
}

void MIDIProcessor::follow_on_message_thread (int slot)
{
    auto* follower = app != nullptr ? dynamic_cast<Program_Follower*> (app->get_main_gui()) : nullptr;
    if (follower == nullptr)
        return;

    app->set_current_program (slot);
    follower->follow_program (slot);

    // A later program change within the delay restarts it: only the last slot is fetched.
    if (get_setting_bool (setting_track_pc_refresh))
        startTimer (timer_program_fetch, program_fetch_delay_ms);
}

bool MIDIProcessor::nrpn_hook (int port, int channel, int index, int value)
{
    return send_mod_dest_nrpn (port, channel, index, value);
}

bool MIDIProcessor::send_mod_dest_nrpn (int port, int channel, int index, int value)
{
    // Handles parameters on NRPN MSB 61 with a slot in range; for others it returns false before
    // anything is logged or sent.
    auto* p = parameters != nullptr ? parameters->get_param (index) : nullptr;
    if (p == nullptr || p->midi.nrpn_msb != mod_dest_msb || p->midi.nrpn_lsb < 0 ||
        p->midi.nrpn_lsb >= Parameters::mod_slot_count)
        return false;

    // Channels count from 1: channel 1 gives B0, and anything above 16 is held at BF.
    const auto status = (juce::uint8) (status_control_change + juce::jlimit (0, last_channel_offset, channel - 1));
    // Value 300 splits into high 2 and low 44, since 2 * 128 + 44 = 300.
    const auto high = (juce::uint8) ((value / data_byte_span) & seven_bits);
    const auto low = (juce::uint8) ((value % data_byte_span) & seven_bits);
    const auto slot = (juce::uint8) p->midi.nrpn_lsb;

    // The monitor names the destination's own address for every slot.
    log_midi (false,
              {status, cc_nrpn_msb, mod_dest_msb, status, cc_nrpn_lsb, mod_source_msb, status, cc_data_entry_msb, high,
               status, cc_data_entry_lsb, low},
              get_mapping_text (get_mapping_index (channel, mod_source_msb, mod_dest_msb, -1), -1),
              p->get_name() + " " + juce::String (value));

    const std::pair<juce::uint8, juce::uint8> sequence[] = {
        {cc_nrpn_msb, mod_source_msb}, {cc_nrpn_lsb, slot}, {cc_data_entry_msb, high}, {cc_data_entry_lsb, low}};

    // An NRPN address stays selected until another is sent, so the four messages must go out as
    // one group: an address from another sender in between would steer the data to a different
    // parameter. The lock keeps out senders that take it too.
    const juce::ScopedLock sl (send_lock);
    for (const auto& [controller, data] : sequence)
        send_message (port, juce::MidiMessage (status, controller, data), false, true, {}, true);
    return true;
}

bool MIDIProcessor::incoming_value_hook (const juce::MidiMessage&, qdk_midi::Parameter*, int)
{
    // The answer depends on the transfer state alone: false while the SysEx processor is sending,
    // whatever the message or parameter.
    return is_idle();
}

bool MIDIProcessor::is_idle() const
{
    return !zorva_sysex->is_sending();
}

void MIDIProcessor::decode_cc (Decode_Result& result, int port, const juce::MidiMessage& message, bool learning)
{
    handle_cc (result, port, message, learning);
}

// The receiving side of send_mod_dest_nrpn. The base decodes first and finds the source at 62/n; a
// value that is not one of the source's codes is taken as a destination, so the result is moved to
// the matching "dest" parameter. The value itself is not changed.
void MIDIProcessor::handle_cc (Decode_Result& result, int port, const juce::MidiMessage& message, bool learning)
{
    qdk_midi::MIDIProcessor::decode_cc (result, port, message, learning);

    auto* source = result.parameter;
    if (!result.valid || !result.nrpn || source == nullptr || parameters == nullptr || result.msb != mod_source_msb ||
        result.lsb < 0 || result.lsb >= Parameters::mod_slot_count || source->midi.midi_values.contains (result.value))
        return;

    if (auto* dest = parameters->find_param (source->get_name().replace ("source", "dest")))
    {
        result.parameter = dest;
        result.control = dest->control;
    }
}

void MIDIProcessor::load_settings (juce::PropertySet& properties)
{
    qdk_midi::MIDIProcessor::load_settings (properties);
    announce_settings_loaded();
}

void MIDIProcessor::on_connected()
{
    zorva_sysex->log_edit_slot();
}

void MIDIProcessor::timerCallback (int timer_id)
{
    if (timer_id != timer_program_fetch)
    {
        qdk_midi::MIDIProcessor::timerCallback (timer_id);
        return;
    }

    // JUCE timers repeat until stopped, and this fetch is to run once for each start.
    stopTimer (timer_program_fetch);
    zorva_sysex->start_fetch (Sysex_Processor::patch_part, patch_type, false, tracked_slot, nullptr, {});
}

//==============================================================================
void MIDIProcessor::send_sysex (const Bytes& message)
{
    qdk_midi::MIDIProcessor::send_sysex (synth_port, message);
}

void MIDIProcessor::send_program_change (int bank, int program)
{
    qdk_midi::MIDIProcessor::send_program_change (bank, program, -1, false);
}

void MIDIProcessor::log (const juce::String& text)
{
    qdk_midi::MIDIProcessor::log (text, false, true);
}

void MIDIProcessor::monitor (const juce::String& text)
{
    qdk_midi::MIDIProcessor::log (text, false, false);
}

void MIDIProcessor::monitor_sysex (bool incoming, const Bytes& bytes, const juce::String& text)
{
    log_sysex (incoming, bytes, text);
}

juce::var MIDIProcessor::get_setting (const juce::String& key, const juce::var& default_value)
{
    auto* state = get_app_state();
    return state != nullptr ? state->get_setting_or (key, default_value) : default_value;
}

bool MIDIProcessor::get_flag (const juce::String& name)
{
    auto* state = get_app_state();
    return state != nullptr && state->get_flag (name);
}

void MIDIProcessor::load_into_library (int slot, const Bytes& image)
{
    auto* bank = get_presets();
    auto* patch = bank != nullptr ? bank->get (slot) : nullptr;
    if (patch == nullptr)
        return;

    // The order matters: the layout is ensured, the bytes are replaced, and then the decode reads
    // them.
    qdk_midi::Sysex_Preset_Services::ensure_layout (patch->image, *zorva_sysex);
    patch->image.data = image;
    patch->load_from_sysex_buffer (true, false);
}

void MIDIProcessor::load_into_library_then (int slot, const Bytes& image, std::function<void()> loaded)
{
    // On the message thread the load is finished, and loaded has run, before the return. From
    // another thread the caller goes on at once, which is why image is captured by copy.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        load_into_library (slot, image);
        if (loaded)
            loaded();
        return;
    }

    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<qdk_midi::MIDIProcessor> (this), slot, image, loaded = std::move (loaded)]
        {
            auto* self = weak.get();
            if (self == nullptr)
                return;
            static_cast<MIDIProcessor*> (self)->load_into_library (slot, image);
            // Runs even when the slot had no patch to load into, but not when the processor is
            // gone.
            if (loaded)
                loaded();
        });
}

// The base call comes first; the edit is then noted for apply_edited_image. Edits that are not
// applied, or that the parameter did not end up holding, are left out, because putting them back
// would show a value that was not set.
bool MIDIProcessor::set_param_value (int port, int channel, int index, int value, bool apply, bool mark_awaiting,
                                     juce::uint8* sent_as_sysex, bool keep_parameter, bool skip_apply)
{
    const bool result = qdk_midi::MIDIProcessor::set_param_value (port, channel, index, value, apply, mark_awaiting,
                                                                  sent_as_sysex, keep_parameter, skip_apply);

    if (apply && !keep_parameter && !skip_apply)
        if (auto* p = get_param_at (index); p != nullptr && p->get_value() == value)
        {
            std::lock_guard lock (edits_lock);
            // One entry per parameter, with the newest number and value: edits 8 and 9 of the same
            // knob leave just number 9, and a fetch marked 7 brings that one back.
            sent_edits[index] = {++edit_count, value};
        }

    return result;
}

// The count at a given moment serves as a mark: edits numbered above it were made later. The lock
// is the one that guards the increment in set_param_value.
juce::uint32 MIDIProcessor::count_sent_edits() const
{
    std::lock_guard lock (edits_lock);
    return edit_count;
}

// Drops the fetched image if a restore happened since the request: asked at 2 restores and run at
// 3, it logs a line and leaves the edited patch alone.
void MIDIProcessor::load_into_edited_patch (const Bytes& image, juce::uint32 restores_when_asked)
{
    // Read while the SysEx processor still holds this fetch: the edits after the mark were made
    // after the instrument took the image it sent.
    const auto edits_mark = zorva_sysex->get_fetch_edit_mark();

    // The work patch and the parameters belong to the message thread, and so do restores: a
    // restore that comes before this runs wins over the answer of an older request.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<qdk_midi::MIDIProcessor> (this), image, restores_when_asked, edits_mark]
        {
            auto* self = static_cast<MIDIProcessor*> (weak.get());

            if (self == nullptr)
                return;

            if (self->count_edited_patch_restores() != restores_when_asked)
            {
                self->log ("Fetched patch not loaded: a restored patch replaced the edited one");
                return;
            }

            self->apply_edited_image (image, edits_mark);
        });
}

// The steps build on one another: the image sets the parameters, their values become the saved
// state, edits newer than the mark go on top, and the dirty state is worked out last. Updated any
// earlier, it would miss those edits.
void MIDIProcessor::apply_edited_image (const Bytes& image, juce::uint32 edits_mark)
{
    // The collection's work patch keeps the fetched sound as the edited patch.
    if (auto* bank = get_presets())
        if (auto* work = bank->get_temp_preset (0))
        {
            qdk_midi::Sysex_Preset_Services::ensure_layout (work->image, *zorva_sysex);
            work->image.data = image;
            work->load_from_sysex_buffer (true, false);
        }

    zorva_sysex->apply_sysex_to_parameters (parameters, current_part, image.data(), false, false, true);

    if (parameters != nullptr)
    {
        // The instrument's patch as it sent it is the patch the edits are measured against: the
        // rows it sets and the ones that follow from them.
        for (auto* p : parameters->params)
            if (p != nullptr && !p->midi.remote && p->midi.block_key == current_part &&
                p->midi.block_sub == current_patch_type)
            {
                // Taken before the later edits return, so that these still differ from what was
                // fetched.
                p->set_saved_value (p->get_value());
                p->set_saved_text (p->get_text());
            }

        // Edits made after the request reached the instrument after it took the image: they
        // were sent already, so the instrument holds them, and the window shows them again.
        std::vector<std::pair<int, int>> later;
        {
            std::lock_guard lock (edits_lock);
            for (const auto& [index, edit] : sent_edits)
                if (edit.number > edits_mark)
                    later.emplace_back (index, edit.value);
        }

        for (const auto& [index, value] : later)
            if (auto* p = get_param_at (index); p != nullptr && p->set_val (value, false))
            {
                // The window still has to take the value, while the instrument already has it.
                p->awaiting_ui = true;
                p->awaiting_device = false;
            }

        if (!later.empty())
            log ("Fetched patch: " + juce::String ((int) later.size()) + " edits made meanwhile kept");

        parameters->update_dirty_state (true, nullptr);
    }

    values_changed = true;
    // A host reads the fetched sound as it reads every other change the plug-in makes.
    get_sysex_engine().update_host_all (-1);
    // The window shows it: the controls, the panels and the dirty marks follow.
    get_sysex_engine().post_fetch_to_main_gui();
}

Sysex_Host::Bytes MIDIProcessor::get_patch_image (bool from_library, int index, bool use_temporary)
{
    auto* bank = get_presets();
    if (bank == nullptr)
        return {};

    qdk_midi::Preset* patch = nullptr;
    // The library wins over the temporary patch when both are asked for, and index counts in that
    // case alone.
    if (from_library)
        patch = bank->get (index, false, true, false);
    else if (use_temporary)
        patch = bank->get_temp_preset (0);
    else
        patch = bank->get (bank->get_current_index(), false, true, false);

    if (patch == nullptr)
        return {};

    patch->write_to_sysex_buffer (false, false);
    // Encoding comes first so that the bytes match the patch's values. A short buffer gives an
    // empty result, a long one its first 2786 bytes.
    if ((int) patch->image.data.size() < P::patch_image_size)
        return {};
    return {patch->image.data.begin(), patch->image.data.begin() + P::patch_image_size};
}

Sysex_Host::Bytes MIDIProcessor::get_buffer_image()
{
    // Encodes the live parameters, where get_patch_image encodes a stored patch.
    return make_edited_patch_image();
}
} // namespace qdk_vx::Zorva
