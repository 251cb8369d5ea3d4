/*
 * Uploads SysEx blocks to an instrument's bootloader and collects the sessions it sends back.
 * send_file and download first go through connect_to_bootloader, whose connection_task hands the
 * port work to handleAsyncUpdate; then a BootloadTask is built, made active by replace_task and
 * launched. handle_sysex is the receiving end: it fills the download buffer or recognises an
 * acknowledgement, and signals the active task's event. transfer_lock guards the active pointer,
 * the buffer and the counters, which have to be set up before anything is sent, because answers
 * can follow at once.
 */
#include "midi/Quendry_Bootloader.h"

#include "library/FileIO.h"
#include "midi/MIDIProcessor.h"

namespace qdk_midi
{
namespace
{
using namespace Bootloader_Sysex;

juce::String instrument_name (bool qtr)
{
    return qtr ? "QTR" : "Corvalt";
}

juce::MessageBoxOptions box (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    return juce::MessageBoxOptions().withIconType (icon).withTitle (title).withMessage (text).withButton (TRANS ("OK"));
}
} // namespace

Quendry_Bootloader::Quendry_Bootloader (MIDIProcessor& owner, int bootloader_port, int other_port,
                                        const juce::String& name, const juce::String& port_name)
    : processor (owner)
    , port (bootloader_port)
    , second_port (other_port)
    , device_name (name)
    , bootloader_port_name (port_name)
    , connection_task ("Connecting to " + name, BootloadTask::Cmd::reconnect_port)
{
    show_box = [] (const juce::MessageBoxOptions& options) { juce::AlertWindow::showAsync (options, nullptr); };
    // Only posts an update, so the ports are opened and closed on the message thread, whichever
    // thread the command comes from.
    connection_task.port_command = [this] { triggerAsyncUpdate(); };
}

// The order matters. Clearing active under the lock first keeps handle_sysex from reaching a task
// that is being deleted. The connection thread is then waited for without a time limit, and the
// pending update is cancelled last, because until that thread has ended it could post another one.
Quendry_Bootloader::~Quendry_Bootloader()
{
    {
        const juce::ScopedLock sl (transfer_lock);
        active = nullptr;
    }

    task.reset();
    connection_task.signalThreadShouldExit();
    connection_task.stopThread (-1);
    cancelPendingUpdate();
}

//============================================================================== boxes
juce::MessageBoxOptions Quendry_Bootloader::cannot_connect_box (const juce::String& device_name)
{
    return box (juce::MessageBoxIconType::InfoIcon, "Cannot connect to bootloader",
                "If problem persists try entering bootloader manually by powering on " + device_name +
                    " whilst holding Scales, Note & Velocity");
}

juce::MessageBoxOptions Quendry_Bootloader::upload_failed_box (const juce::String& device_name)
{
    return box (juce::MessageBoxIconType::WarningIcon, "Send to " + device_name,
                "Failed to upload file contents to " + device_name);
}

juce::MessageBoxOptions Quendry_Bootloader::download_failed_box (const juce::String& device_name)
{
    return box (juce::MessageBoxIconType::WarningIcon, "Fetch from " + device_name,
                "Failed to download from " + device_name);
}

//============================================================================== ports
bool Quendry_Bootloader::connect_to_bootloader (Callback callback)
{
    // connect_to_bootloader and reconnect_io share this one task, so its command and completion
    // handler must not be replaced while it runs. The refused call returns false and its callback
    // is not called.
    if (connection_task.is_running())
        return false;

    connection_task.cmd = BootloadTask::Cmd::reconnect_port;
    connection_task.timing = timing;
    connection_task.on_complete = [this, callback] (bool success, BootloadTask::Cmd)
    {
        if (!success)
        {
            callback (false);
            return;
        }

        // A successful task is not yet a connection: the output must also open by name before the
        // callback hears true.
        if (processor.open_output_by_name (port, bootloader_port_name, false))
        {
            connection_task.setStatusMessage ("Sending to " + device_name);
            callback (true);
            return;
        }

        // The input opened for the bootloader is not left open on its own.
        processor.close_input (port, true);
        callback (false);
    };

    return connection_task.launch();
}

bool Quendry_Bootloader::reconnect_io (Callback callback)
{
    if (connection_task.is_running())
        return false;

    // Same task as for connecting, but this command makes run_port_command work on second_port
    // instead of port.
    connection_task.cmd = BootloadTask::Cmd::reopen_port;
    connection_task.timing = timing;
    connection_task.on_complete = [callback] (bool success, BootloadTask::Cmd) { callback (success); };
    return connection_task.launch();
}

void Quendry_Bootloader::handleAsyncUpdate()
{
    run_port_command();
}

// Makes one attempt at the task's current command. A failed attempt reports nothing: ok, done and
// the event are touched only on success, so failure has to be decided by the task itself.
void Quendry_Bootloader::run_port_command()
{
    bool succeeded = false;

    if (connection_task.cmd == BootloadTask::Cmd::reconnect_port)
    {
        processor.reopen_port (port, {});
        succeeded = processor.open_ports (port, bootloader_port_name, false);
    }
    else if (connection_task.cmd == BootloadTask::Cmd::reopen_port)
    {
        processor.reopen_port (second_port, {});
        auto* p = processor.get_port (second_port);
        // Input and output are opened with the same index, the one selected on the port, or -1
        // when there is no such port.
        const int pair = p != nullptr ? p->get_selected_index() : -1;
        const bool in_open = processor.open_input (second_port, pair);
        const bool out_open = processor.open_output (second_port, pair);

        // An input without its output is of no use for a transfer, so it is not left open.
        if (!out_open)
            processor.close_input (second_port, true);

        succeeded = in_open && out_open;
    }

    if (succeeded)
    {
        // Both flags are set before the signal, so that a thread woken by it finds them set.
        connection_task.ok = true;
        connection_task.done = true;
        connection_task.event.signal();
    }
}

//============================================================================== upload
bool Quendry_Bootloader::send_file (std::vector<juce::uint8> contents, bool is_qtr, Callback callback)
{
    // Shared, because the completion handler is a std::function that gets copied: the copies refer
    // to one set of bytes, and clearing it once releases them for all.
    auto file = std::make_shared<std::vector<juce::uint8>> (std::move (contents));

    return connect_to_bootloader (
        [this, file, is_qtr, callback] (bool connected) mutable
        {
            if (connected)
            {
                send_to_bootloader (*file, is_qtr, callback);
            }
            else
            {
                show_box (cannot_connect_box (device_name));
                callback (false);
            }

            // Can go already, although the upload has only started: send_to_bootloader has copied
            // the bytes into the task's blocks.
            file->clear();
            file->shrink_to_fit();
        });
}

std::vector<std::vector<juce::uint8>> Quendry_Bootloader::split_blocks (const std::vector<juce::uint8>& contents)
{
    std::vector<std::vector<juce::uint8>> blocks;
    std::vector<juce::uint8> current;
    bool inside = false;

    for (const auto byte : contents)
    {
        // Tested before anything else, so a start byte inside an unfinished block discards that
        // block and begins again: F0 01 F0 02 F7 gives the single block F0 02 F7.
        if (byte == start_of_exclusive)
        {
            current.assign (1, byte);
            inside = true;
        }
        else if (inside)
        {
            current.push_back (byte);

            if (byte == end_of_exclusive)
            {
                blocks.push_back (std::move (current));
                // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
                current.clear();
                inside = false;
            }
        }
    }

    return blocks;
}

// Builds the upload task, one block per SysEx message, and returns 0 once it is launched; the
// outcome comes through the callback. The raw pointer is taken before ownership moves to
// replace_task, and lets the completion handler retire exactly this task.
int Quendry_Bootloader::send_to_bootloader (const std::vector<juce::uint8>& contents, bool is_qtr, Callback callback)
{
    auto t = std::make_unique<BootloadTask> ("Sending To " + instrument_name (is_qtr), BootloadTask::Cmd::send_blocks);
    t->timing = timing;
    t->blocks = split_blocks (contents);
    t->sender = [this] (const std::vector<juce::uint8>& block)
    { return processor.send_sysex (port, block.data(), (int) block.size(), 0, 0); };

    auto* raw = t.get();
    t->on_complete = [this, raw, callback] (bool success, BootloadTask::Cmd)
    {
        if (!success)
            show_box (upload_failed_box (device_name));

        retire_task (raw, true);
        callback (success);
    };

    {
        const juce::ScopedLock sl (transfer_lock);
        qtr = is_qtr;
        // Every upload starts afresh: its first acknowledgement may repeat the last address of an earlier one.
        last_address = -1;
    }

    // Must come before the launch: an acknowledgement that arrives while active still points
    // elsewhere would not wake this task.
    replace_task (std::move (t));
    raw->launch();
    return 0;
}

// active is switched to the new task before the old one is destroyed, so the MIDI input thread
// cannot pick up a pointer to a deleted task. After the swap the parameter t owns the old task,
// which dies when the method returns.
void Quendry_Bootloader::replace_task (std::unique_ptr<BootloadTask> t)
{
    {
        const juce::ScopedLock sl (transfer_lock);
        active = t.get();
    }

    // Deleting the previous task stops its thread, outside the lock the answers take.
    std::swap (task, t);
}

// Both steps check that t is still the current task, so a late call for an old transfer neither
// silences nor deletes a newer one.
void Quendry_Bootloader::retire_task (BootloadTask* t, bool delete_it)
{
    {
        const juce::ScopedLock sl (transfer_lock);
        if (active == t)
            active = nullptr;
    }

    if (delete_it && task.get() == t)
        task.reset();
}

//============================================================================== download
bool Quendry_Bootloader::download (bool is_qtr, Callback callback)
{
    return connect_to_bootloader (
        [this, is_qtr, callback] (bool connected)
        {
            if (!connected)
            {
                show_box (cannot_connect_box (device_name));
                callback (false);
                return;
            }

            start_download (is_qtr, callback);
        });
}

void Quendry_Bootloader::start_download (bool is_qtr, Callback callback)
{
    auto t =
        std::make_unique<BootloadTask> ("Downloading From " + instrument_name (is_qtr), BootloadTask::Cmd::download);
    t->timing = timing;
    t->expected = is_qtr ? qtr_session_blocks : corvalt_session_blocks;
    t->on_complete = [this, callback] (bool success, BootloadTask::Cmd) { finish_download (success, callback); };

    // The buffer and the active task are both in place before the request goes out; handle_sysex
    // collects session blocks only while the buffer has a size.
    prepare_download (is_qtr, is_qtr ? qtr_session_bytes : corvalt_session_bytes);

    auto* raw = t.get();
    replace_task (std::move (t));

    const auto& request = is_qtr ? qtr_download_request : corvalt_download_request;
    processor.send_sysex (port, request.data(), (int) request.size(), 0, 0);
    raw->launch();
}

void Quendry_Bootloader::finish_download (bool success, Callback callback)
{
    // The sessions leave the shared buffer, so that late blocks cannot touch what is saved.
    auto sessions = std::make_shared<std::vector<juce::uint8>>();
    {
        const juce::ScopedLock sl (transfer_lock);
        active = nullptr;

        // Only the filled part is copied. append_download keeps download_length within the buffer,
        // so the range is valid.
        if (success)
            sessions->assign (download_buffer.begin(), download_buffer.begin() + download_length);

        // An empty buffer is the sign that no download is going on, so later session blocks are no
        // longer collected.
        download_buffer = {};
        download_length = 0;
    }

    if (!success)
    {
        show_box (download_failed_box (device_name));
        callback (false);
        return;
    }

    // The callback reports whether the file was saved, not just whether the download worked. The
    // saving function shares ownership of the bytes, so they last as long as it does.
    FileIO::choose_file_to_save (
        "Save Sessions", "*.syx", true, device_name + " sessions", [callback] (bool saved) { callback (saved); },
        [sessions] (const juce::File& file)
        {
            const bool written = FileIO::write_file_bytes (file, sessions->data(), (int) sessions->size());
            sessions->clear();
            sessions->shrink_to_fit();
            return written;
        });
}

void Quendry_Bootloader::prepare_download (bool is_qtr, int capacity)
{
    const juce::ScopedLock sl (transfer_lock);
    qtr = is_qtr;
    // The size of the vector is the fixed capacity, and download_length tells how much of it is
    // filled. A negative capacity counts as 0, which means no download.
    download_buffer.assign ((size_t) juce::jmax (0, capacity), 0);
    download_length = 0;
    block_count = 0;
    overflowed = false;
}

int Quendry_Bootloader::get_download_capacity() const
{
    const juce::ScopedLock sl (transfer_lock);
    return (int) download_buffer.size();
}

int Quendry_Bootloader::get_download_length() const
{
    const juce::ScopedLock sl (transfer_lock);
    return download_length;
}

//============================================================================== answers
void Quendry_Bootloader::append_download (std::initializer_list<juce::uint8> before, const juce::uint8* data,
                                          int length, std::initializer_list<juce::uint8> after)
{
    // The size after this append, framing bytes included: a 10-byte block with F7 F0 in front
    // needs 12 more. Filling the buffer exactly is allowed.
    const auto needed = (size_t) download_length + before.size() + (size_t) length + after.size();

    // Sessions beyond the fixed size are not written past the buffer: the download fails instead of
    // saving a file with sessions missing.
    if (overflowed || needed > download_buffer.size())
    {
        // Stays set until prepare_download, so that a shorter block that would still fit is not
        // appended after a gap.
        overflowed = true;

        if (active != nullptr)
        {
            active->ok = false;
            active->event.signal();
        }
        return;
    }

    auto* out = download_buffer.data() + download_length;
    out = std::copy (before.begin(), before.end(), out);
    out = std::copy (data, data + length, out);
    std::copy (after.begin(), after.end(), out);
    download_length = (int) needed;
}

// Returns the address an acknowledgement carries, or -1 when the message is too short; real
// addresses are never negative, so the two cannot be confused.
int Quendry_Bootloader::acknowledged_address (const juce::uint8* d, int length) const
{
    if (qtr)
    {
        if (length < qtr_ack_length)
            return -1;

        int address = 0;
        // Each step shifts the result by one nibble: 0, 1, 2, 3 gives 0, 1, 18 and finally 291.
        for (int i = 0; i < qtr_address_nibbles; ++i)
            address = address * 16 + d[qtr_address_first + i];
        return address;
    }

    if (length < corvalt_ack_length)
        return -1;

    // The integer division drops the low four bits of the first byte: 48 and 2 give 48 / 16 + 2 *
    // 8 = 19.
    return d[corvalt_address_low] / corvalt_address_divisor + d[corvalt_address_high] * corvalt_address_multiplier;
}

bool Quendry_Bootloader::handle_sysex (const juce::uint8* d, int length)
{
    // Too short to say what it is.
    if (d == nullptr || length <= kind_position)
        return false;

    // Held to the end of the method, so the task behind active cannot be replaced or retired while
    // it is used here.
    const juce::ScopedLock sl (transfer_lock);
    const auto kind = d[kind_position];
    const bool buffered = !download_buffer.empty();

    if (kind == last_session_block)
    {
        if (buffered)
        {
            // Blocks arrive without F0 and F7, and each later block first closes the one before
            // it. Three blocks A, B, C are stored as F0 A, then F7 F0 B, then F7 F0 C F7, so only
            // the last one adds its own end.
            append_download ({end_of_exclusive, start_of_exclusive}, d, length, {end_of_exclusive});

            if (active != nullptr)
                active->signalThreadShouldExit();
        }

        if (active != nullptr)
            active->event.signal();

        return true;
    }

    if (kind == first_session_block && buffered)
    {
        // A first block starts the collection over, dropping whatever was stored before it. The
        // block itself is not counted.
        download_length = 0;
        append_download ({start_of_exclusive}, d, length, {});
        block_count = 0;

        if (active != nullptr)
            active->received = 0;

        return false;
    }

    if (kind == session_block && buffered)
    {
        append_download ({end_of_exclusive, start_of_exclusive}, d, length, {});

        // The count goes up even without an active task, but progress is passed on only at blocks
        // 100, 200 and so on, which spares the task a wake-up for each block.
        if (++block_count % progress_interval == 0 && active != nullptr)
        {
            active->received = block_count;
            active->event.signal();
        }

        return false;
    }

    // An acknowledgement too short to hold its address is not one.
    const int address = acknowledged_address (d, length);

    // A repeated acknowledgement must not release another block: addresses 5, 5, 6 signal twice,
    // not three times. After the reset to -1 in send_to_bootloader, any address counts as new.
    if (address >= 0 && (last_address == -1 || address != last_address))
    {
        last_address = address;

        if (active != nullptr)
            active->event.signal();
    }

    return false;
}
} // namespace qdk_midi
