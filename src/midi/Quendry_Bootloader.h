#pragma once

#include "midi/BootloadTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qdk_midi
{
class MIDIProcessor;

/** The bootloader SysEx of the Corvalt and the QTR: requests are whole messages, positions count
    the bytes after F0.
*/
namespace Bootloader_Sysex
{
inline const std::vector<juce::uint8> corvalt_download_request{0xF0, 0x00, 0x20, 0x29, 0x00, 0x78, 0x00, 0x00,
                                                               0x00, 0x02, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                               0x01, 0x0A, 0x0D, 0x00, 0x00, 0x00, 0xF7};
inline const std::vector<juce::uint8> qtr_download_request{0xF0, 0x00, 0x20, 0x29, 0x00, 0x78, 0x00, 0x00,
                                                           0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                           0x02, 0x0D, 0x06, 0x00, 0x00, 0x00, 0xF7};

constexpr juce::uint8 start_of_exclusive = 0xF0;
constexpr juce::uint8 end_of_exclusive = 0xF7;

/** The byte that tells a session block from an acknowledgement. */
constexpr int kind_position = 4;
constexpr juce::uint8 first_session_block = 0x77;
constexpr juce::uint8 session_block = 0x79;
constexpr juce::uint8 last_session_block = 0x7A;

/** Corvalt acknowledgement: address = d[6] / 16 + d[7] x 8. */
constexpr int corvalt_address_low = 6;
constexpr int corvalt_address_high = 7;
constexpr int corvalt_address_divisor = 16;
constexpr int corvalt_address_multiplier = 8;
/** QTR acknowledgement: four nibbles d[7] .. d[10], most significant first. */
constexpr int qtr_address_first = 7;
constexpr int qtr_address_nibbles = 4;

/** Shortest acknowledgement each instrument sends (the last address byte must be there). */
constexpr int corvalt_ack_length = corvalt_address_high + 1;
constexpr int qtr_ack_length = qtr_address_first + qtr_address_nibbles;

constexpr int corvalt_session_blocks = 27456;
constexpr int corvalt_session_bytes = 2223974;
constexpr int qtr_session_blocks = 11615;
constexpr int qtr_session_bytes = 3484838;

/** A download reports progress (and shows it is alive) every this many blocks. */
constexpr int progress_interval = 100;
} // namespace Bootloader_Sysex

/** Talks to the bootloader of the Corvalt and the QTR over MIDI SysEx: uploads a SysEx file and
    downloads the instrument's sessions into one, each behind a progress window. It uses the MIDI
    processor's ports and SysEx sending; nothing in the system creates one.

    Message thread, except handle_sysex. Whoever receives the instrument's SysEx (an edition's
    MIDI processor) hands it to handle_sysex.
*/
class Quendry_Bootloader : private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (bool)>;

    Quendry_Bootloader (MIDIProcessor& processor, int port, int second_port, const juce::String& device_name,
                        const juce::String& bootloader_port_name);
    ~Quendry_Bootloader() override;

    /** Opens the bootloader port by name, retrying while the instrument comes up, then calls back.
        False when a connection attempt is already running.
    */
    bool connect_to_bootloader (Callback callback);

    /** Reopens the second port after a transfer, then calls back. */
    bool reconnect_io (Callback callback);

    /** Connects, then uploads the file; the contents are released when done. */
    bool send_file (std::vector<juce::uint8> contents, bool qtr, Callback callback);

    /** Uploads every SysEx message of the contents, each after the previous one was acknowledged. */
    int send_to_bootloader (const std::vector<juce::uint8>& contents, bool qtr, Callback callback);

    /** Connects, fetches the sessions and offers to save them. */
    bool download (bool qtr, Callback callback);

    /** One SysEx message from the instrument, without F0 and F7: collects session blocks and
        detects acknowledgements. True for the last session block. Any thread (the MIDI input
        thread).
    */
    bool handle_sysex (const juce::uint8* data, int length);

    /** Empties the download buffer and gives it room for capacity bytes (0: no download), for the
        instrument's answers from now on; a download does this before it asks for the sessions.
    */
    void prepare_download (bool qtr, int capacity);

    /** Each F0 starts a block that ends with the next F7; bytes outside blocks, and a block
        without its F7, are left out.
    */
    static std::vector<std::vector<juce::uint8>> split_blocks (const std::vector<juce::uint8>& contents);

    // The boxes the client shows.
    static juce::MessageBoxOptions cannot_connect_box (const juce::String& device_name);
    static juce::MessageBoxOptions upload_failed_box (const juce::String& device_name);
    static juce::MessageBoxOptions download_failed_box (const juce::String& device_name);

    /** Shows a box; replaceable so that the client runs headless. */
    std::function<void (const juce::MessageBoxOptions&)> show_box;

    /** Time limits of every task this client starts. */
    BootloadTask::Timing timing;

    /** The running or last transfer (a download stays until the next transfer replaces it). */
    BootloadTask* get_task() const noexcept { return task.get(); }
    BootloadTask& get_connection_task() noexcept { return connection_task; }

    /** Bytes the download buffer holds (0: none) and bytes received into it. */
    int get_download_capacity() const;
    int get_download_length() const;

private:
    void handleAsyncUpdate() override;
    void run_port_command();

    /** Makes t the running transfer; the previous one is deleted. */
    void replace_task (std::unique_ptr<BootloadTask> t);
    /** The transfer stops hearing from the instrument; a finished upload deletes itself. */
    void retire_task (BootloadTask* t, bool delete_it);

    void start_download (bool qtr, Callback callback);
    void finish_download (bool success, Callback callback);

    /** Appends to the download buffer under the transfer lock; an overflow fails the download. */
    void append_download (std::initializer_list<juce::uint8> before, const juce::uint8* data, int length,
                          std::initializer_list<juce::uint8> after);
    int acknowledged_address (const juce::uint8* data, int length) const;

    MIDIProcessor& processor;
    const int port, second_port;
    const juce::String device_name, bootloader_port_name;
    BootloadTask connection_task;
    std::unique_ptr<BootloadTask> task;

    // Shared with the MIDI input thread.
    mutable juce::CriticalSection transfer_lock;
    BootloadTask* active = nullptr;
    bool qtr = false;
    std::vector<juce::uint8> download_buffer;
    int download_length = 0;
    int block_count = 0;
    bool overflowed = false;
    int last_address = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Quendry_Bootloader)
};
} // namespace qdk_midi
