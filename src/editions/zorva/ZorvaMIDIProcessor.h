#pragma once

#include "editions/zorva/ZorvaSysexProcessor.h"
#include "midi/MIDIProcessor.h"

#include <atomic>
#include <map>
#include <mutex>

namespace qdk_vx::Zorva
{
class Parameters;
}

namespace qdk_vx::Zorva
{
/** What the edition's main window does when the instrument switches to another patch: the patch bar
    selects the slot and loads that patch into the edited patch and the panels, without sending it
    back to the instrument. The MIDI processor finds it through the application's main window.
*/
class Program_Follower
{
public:
    virtual ~Program_Follower() = default;

    /** The instrument now plays device slot `slot` (bank x 128 + program). Message thread. */
    virtual void follow_program (int slot) = 0;
};

/** The Zorvasynth edition's MIDI processor: the generic engine with the device's patch transfers
    behind it (fetch, upload to a slot or the scratch slot), program-change following, the
    modulation destinations sent on their source's NRPN address, and incoming values refused while
    an upload runs. It is the edition SysEx processor's host: messages go out on port 0, lines go
    to the monitor and the log, fetched images go into the current collection and the parameters.

    Message thread unless an operation says otherwise.
*/
class MIDIProcessor : public Sysex_Host, public qdk_midi::MIDIProcessor
{
public:
    static constexpr int max_nrpn_msb_os2 = 113;
    static constexpr int max_nrpn_msb_os1 = 76;
    static constexpr int default_channel = 1;
    static constexpr int timer_program_fetch = 1;
    static constexpr int program_fetch_delay_ms = 200;

    /** Reads "os_2.0" from the application's settings object, creates the edition's SysEx
        processor (owned by the generic engine) and puts port 0 and its first part on channel 1.
        A Zorvasynth parameter set gets its edit-slot upload from this processor.
    */
    MIDIProcessor (qdk_app::AudioApp_Interface* app, qdk_app::Sequencer_Interface* sequencer,
                   qdk_midi::Parameters* parameters);
    ~MIDIProcessor() override;

    Sysex_Processor& get_zorva_sysex() const noexcept { return *zorva_sysex; }

    //============================================================================== transfers
    /** Shows patch 0 of the current collection, then fetches the instrument's current patch into
        the edited patch; nothing with skip.
    */
    void fetch_edit_patch (bool skip) override;

    /** Fetches the slot of the audio processor's current program. False: the patch arrives later. */
    bool fetch_patch (bool into_library) override;

    /** Uploads the image to the scratch slot; whether the instrument took it. An image that is not
        one whole patch image is not sent. Edit-patch upload thread or a worker, never the MIDI
        input thread.
    */
    bool send_edit_patch (const std::vector<juce::uint8>& image) override;

    /** Uploads the image (empty: the temporary or the current patch of the current collection) to
        a device slot, with a burn when asked; whether the instrument took all of it. A slot outside
        the instrument's memory (-1 included) and an image that is not one whole patch image send
        nothing and answer false. Blocks; never on the MIDI input thread.
    */
    bool send_patch_to_slot (int slot, const std::vector<juce::uint8>& image, bool use_temporary, bool burn) override;

    /** The live values of the current part as a patch image, with the constant bytes. */
    std::vector<juce::uint8> make_edited_patch_image() override;

    /** A program change from the host: a library patch chosen by bank select goes to the scratch
        slot; otherwise the program change is passed on with the host's bank + 1. Always true.
    */
    bool load_program (int channel, int program, bool suppress, bool forward) override;

    /** Main bank (bank MSB 16 on, one per bank) or the second list (MSB 32). */
    qdk_midi::Preset* find_program_patch (int bank_msb, int program) override;

    /** Queues the patch's image for the scratch slot on the upload thread, so that the host's
        thread is never held by the transfer.
    */
    bool send_program_patch (qdk_midi::Preset& patch, int part) override;

    //============================================================================== hooks
    /** Bank select LSB and, with follow, program changes of the instrument. MIDI input thread. */
    void program_change_hook (const juce::MidiMessage& message, bool follow) override;
    void track_program_change (const juce::MidiMessage& message, bool follow);

    /** A modulation slot's destination goes out on the NRPN address of the slot's source. Any thread. */
    bool nrpn_hook (int port, int channel, int index, int value) override;
    bool send_mod_dest_nrpn (int port, int channel, int index, int value);

    /** The central value change; an edit of the edited patch is remembered, so that a fetch on its
        way keeps it (apply_edited_image). Message thread or host thread.
    */
    bool set_param_value (int port, int channel, int index, int value, bool apply, bool mark_awaiting,
                          juce::uint8* sent_as_sysex = nullptr, bool keep_parameter = false,
                          bool skip_apply = false) override;

    /** Incoming values wait while an upload runs. MIDI input thread. */
    bool incoming_value_hook (const juce::MidiMessage& message, qdk_midi::Parameter* parameter, int value) override;
    bool is_idle() const;

    /** A modulation source's address carries the destination too: a value outside the source's
        codes belongs to the slot's destination. MIDI input thread.
    */
    void decode_cc (Decode_Result& result, int port, const juce::MidiMessage& message, bool learning) override;
    void handle_cc (Decode_Result& result, int port, const juce::MidiMessage& message, bool learning);

    void load_settings (juce::PropertySet& properties) override;
    void on_connected() override;
    void timerCallback (int timer_id) override;

    /** The bank of the instrument's last bank select LSB. Any thread. */
    int get_program_bank() const noexcept { return program_bank; }

    //============================================================================== Sysex_Host
    // Called by the edition's SysEx processor on the MIDI input thread and on uploading threads.
    void send_sysex (const Bytes& message) override;
    using qdk_midi::MIDIProcessor::send_sysex;
    void send_program_change (int bank, int program) override;
    using qdk_midi::MIDIProcessor::send_program_change;
    void log (const juce::String& text) override;
    void monitor (const juce::String& text) override;
    void monitor_sysex (bool incoming, const Bytes& bytes, const juce::String& text) override;
    juce::var get_setting (const juce::String& key, const juce::var& default_value) override;
    bool get_flag (const juce::String& name) override;
    void load_into_library (int slot, const Bytes& image) override;
    /** The library belongs to the message thread: the patch is written there, then loaded is called. */
    void load_into_library_then (int slot, const Bytes& image, std::function<void()> loaded) override;
    /** Loaded on the message thread, unless a restore replaced the edited patch after the fetch was asked for. */
    void load_into_edited_patch (const Bytes& image, juce::uint32 restores_when_asked) override;
    juce::uint32 count_edited_patch_restores() const override
    {
        return qdk_midi::MIDIProcessor::count_edited_patch_restores();
    }
    juce::uint32 count_sent_edits() const override;
    Bytes get_patch_image (bool from_library, int index, bool use_temporary) override;
    Bytes get_buffer_image() override;

private:
    static bool read_os2 (qdk_app::AudioApp_Interface* app);

    /** Steps of a followed program change that need the main window. Message thread. */
    void follow_on_message_thread (int slot);

    /** Puts a fetched image into the collection's work patch and the live parameters, which then
        count as unedited; the edits made after the fetch was asked for (after edits_mark) are put
        back over it, as the instrument has them. Message thread.
    */
    void apply_edited_image (const Bytes& image, juce::uint32 edits_mark);

    /** The latest edit of each parameter of the edited patch, numbered in the order they were made. */
    struct Sent_Edit
    {
        juce::uint32 number = 0;
        int value = 0;
    };
    mutable std::mutex edits_lock;
    std::map<int, Sent_Edit> sent_edits; // by parameter index, under edits_lock
    juce::uint32 edit_count = 0;         // under edits_lock

    Sysex_Processor* zorva_sysex = nullptr; // owned by the generic engine
    Parameters* edition_set = nullptr;      // outlives this processor (the application deletes it after)

    // The last bank select LSB from the instrument; each instance follows its own instrument.
    std::atomic<int> program_bank{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIProcessor)
};
} // namespace qdk_vx::Zorva
