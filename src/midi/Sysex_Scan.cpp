// The incoming SysEx scan, MIDI Tuning Standard dumps and the developer aids of the SysEx processor.

#include "midi/Sysex_Processor.h"

#include "library/TuningTable.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "platform/SafeFileWriter.h"
#include "platform/StandardFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace qdk_midi
{
namespace
{
constexpr juce::uint8 start_of_exclusive = 0xF0;
constexpr juce::uint8 end_of_exclusive = 0xF7;
constexpr int tuning_header_length = 4; // 7E 00 08 01 after F0
// Data bytes in a SysEx message must stay below 0x80, so the one-based program number is cut to 7
// bits before it is sent.
constexpr int tuning_program_mask = 0x7F;
// Shared by scan, which saves received images under this name, and test_file_or_default, which
// picks the file up again.
constexpr auto fetch_dump_name = "patch_fetch";
constexpr int sweep_steps = 128;
// Wait between sending a controller value and fetching the patch that should show its effect.
constexpr int sweep_settle_ms = 250;
constexpr int packed_header_length = 6;
constexpr int packed_group_data = 7;
constexpr int max_debug_name_length = 64;

/** A debug file name from a parameter name or a caller's text: no separators, no "..". */
juce::String debug_file_name (const juce::String& name)
{
    // Separators are replaced first because createLegalFileName would drop them, turning "a/b"
    // into "ab" instead of "a_b". For example "../a/b" becomes ".._a_b", then "__a_b", and finally
    // "a_b" once the leading underscores are trimmed.
    auto legal = juce::File::createLegalFileName (name.replaceCharacters ("/\\", "__")).replace ("..", "_");
    legal = legal.trimCharactersAtStart ("_").substring (0, max_debug_name_length);
    return legal.isEmpty() ? juce::String ("unnamed") : legal;
}

// A missing, unreadable or empty file gives the same empty result, so callers need only one check.
std::vector<juce::uint8> read_file (const juce::File& file)
{
    juce::MemoryBlock block;

    if (!file.existsAsFile() || !file.loadFileAsData (block))
        return {};

    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return std::vector<juce::uint8> (data, data + block.getSize());
}

// A default-constructed File means that the caller chose nothing; the last saved dump in the
// documents folder is used then.
juce::File test_file_or_default (const juce::File& file)
{
    if (file != juce::File())
        return file;

    return qdk_platform::StandardFolders::documents().getChildFile (juce::String (fetch_dump_name) + ".syx");
}
} // namespace

//==============================================================================
bool write_debug_sysex (const juce::String& name, const juce::uint8* bytes, int count)
{
    if (bytes == nullptr || count < 0)
        return false;

    const auto file = qdk_platform::StandardFolders::documents().getChildFile (debug_file_name (name) + ".syx");
    return qdk_app::SafeFileWriter::write (file, bytes, (size_t) count);
}

// Example: with 16 source bytes, packed_end 14 and total 16, bytes 0 to 5 are copied, byte 6
// supplies the high bits for bytes 7 to 13, and bytes 14 and 15 are copied, which gives 15 bytes.
// The result shrinks by one byte for each group.
std::vector<juce::uint8> unpack_sysex_data (bool packed_bit_order, const juce::uint8* source, int source_size,
                                            int packed_end, int total)
{
    std::vector<juce::uint8> out;

    if (source == nullptr || source_size <= 0)
        return out;

    // Positions come from the caller's message: never past what the source holds.
    packed_end = juce::jlimit (0, source_size, packed_end);
    total = juce::jlimit (0, source_size, total);

    const int head = juce::jmin (packed_header_length, total);
    out.insert (out.end(), source, source + head);

    // Unpacking starts at the fixed header length even when total is smaller; the loop is then
    // bounded by packed_end alone, which is already clamped to the source size.
    int pos = packed_header_length;

    while (pos < packed_end)
    {
        const int high_bits = source[pos++];

        // The second condition lets the last group be short. A high-bit byte with no data after it
        // adds nothing.
        for (int k = 1; k <= packed_group_data && pos < packed_end; ++k)
        {
            // The two orders assign the high bits from opposite ends. With packed_bit_order the
            // first data byte takes bit 0, otherwise bit 6. So high bits 0x01 turn a first byte
            // 0x05 into 0x85 in the packed order and leave it at 0x05 in the other.
            const int bit = packed_bit_order ? (high_bits >> (k - 1)) & 1 : (high_bits >> (packed_group_data - k)) & 1;
            out.push_back ((juce::uint8) ((source[pos++] & 0x7F) | (bit << 7)));
        }
    }

    // The tail starts no earlier than the header's end, so header bytes are not copied twice when
    // packed_end lies inside the header.
    for (int i = juce::jmax (packed_end, packed_header_length); i < total; ++i)
        out.push_back (source[i]);

    return out;
}

//==============================================================================
Sysex_Processor::Handler_Result Sysex_Processor::handle_sysex (int, const juce::uint8*, int, bool)
{
    return {};
}

// Meant to be called from within handle_sysex: scan stores the raw message body before the handler
// runs and reads received_image again after it returns, so an image set here is the one that is
// saved and compared.
void Sysex_Processor::set_received_image (std::vector<juce::uint8> image)
{
    const juce::ScopedLock sl (receive_lock);
    received_image = std::move (image);
}

// Tuning dumps are taken in here directly and need no patch buffer; everything else goes to the
// edition's handle_sysex. Messages rejected before the handler answer processed false and complete
// true, so the caller does not wait for more of them.
Sysex_Processor::Scan_Result Sysex_Processor::scan (int port, const juce::uint8* message, int count, bool from_file)
{
    if (message == nullptr || count <= 0)
        return {false, true};

    using namespace TuningData;
    const bool is_tuning_dump = count >= tuning_header_length && message[0] == Dump::universal_non_realtime &&
                                message[1] == Dump::device_0 && message[2] == Dump::tuning_sub_id &&
                                message[3] == Dump::bulk_dump;

    if (is_tuning_dump)
    {
        // A short or crafted dump, or one for a tuning we do not hold, is ignored.
        if (count < Dump::minimum_count)
        {
            log ("Tuning dump too short: " + juce::String (count) + " bytes");
            return {false, true};
        }

        // Program numbers on the wire are one-based, matching the + 1 in send_tuning and
        // request_tuning: program 5 is tuning 4. Program 0 gives -1, which selects no table.
        const int index = message[Dump::program_position] - 1;
        auto* table = (index >= 0 && engine != nullptr) ? engine->get_tuning_table (index) : nullptr;

        if (table == nullptr || !table->load_from_sysex (message, count))
        {
            log ("Tuning dump for unknown tuning " + juce::String (index + 1));
            return {false, true};
        }

        engine->tuning_name_changed (index, table->get_name());

        // A dump that somebody asked for is saved at once; one that arrives unasked only marks the
        // table as changed and tells the listeners.
        if (reply_awaited)
        {
            // The settings belong to the message thread: the table is saved there, and only then
            // is the caller that waits for it told.
            run_on_message_thread (alive,
                                   [this, table]
                                   {
                                       table->save_to_settings();
                                       signal_reply_waiter();
                                   });
        }
        else
        {
            table->changed = true;
            // The index is captured by value because the call may be posted and run after scan has
            // returned.
            notify_listeners ([index] (Listener& l) { l.tuning_received (index); });
        }

        return {true, true};
    }

    // The header length comes from the patch buffer, so without one the patch body cannot be
    // located.
    if (!has_patch_buffer())
        return {false, true};

    const int header_length = buffers.at (0).header_length;

    // The message as received, F0 in front, F7 at the end (a file's count already holds it).
    std::vector<juce::uint8> whole;
    whole.reserve ((size_t) count + 2);
    whole.push_back (start_of_exclusive);
    whole.insert (whole.end(), message, message + count);

    if (whole.back() != end_of_exclusive)
        whole.push_back (end_of_exclusive);

    // Set before the handler runs, so that the handler can replace it. The header length counts
    // the F0, as it indexes whole. The end is capped at count + 1, which leaves out an F7 added
    // above but keeps one that came with the message: with header length 8 and 100 bytes without
    // F7, the image is whole[8] to whole[100], 93 bytes.
    if (header_length + 1 < count)
    {
        const juce::ScopedLock sl (receive_lock);
        received_image.assign (whole.begin() + header_length,
                               whole.begin() + juce::jmin ((int) whole.size(), count + 1));
    }

    const auto result = handle_sysex (port, message, count, from_file);

    if (result.show)
    {
        // During a sweep the monitor gets one short line per step instead of the full message. The
        // step is copied so that sweep_lock is not held while logging.
        int step = -1;
        {
            const juce::ScopedLock sl (sweep_lock);
            step = sweep_path.isNotEmpty() ? sweep_step : -1;
        }

        if (step != -1)
            log ("scan: received " + juce::String (step));
        else if (engine != nullptr)
            engine->log_sysex (whole.data(), (int) whole.size(), result.monitor_kind,
                               result.text.isNotEmpty() ? result.text
                                                        : juce::String (result.processed ? "Processed" : "Ignored"));
    }

    if (result.processed && result.complete)
    {
        // Works on a copy, so the file is written without holding receive_lock.
        std::vector<juce::uint8> image;
        {
            const juce::ScopedLock sl (receive_lock);
            image = received_image;
        }

        if (save_received_images && !image.empty())
            write_debug_sysex (fetch_dump_name, image.data(), (int) image.size());

        if (engine != nullptr && engine->is_sysex_diff_on())
        {
            if (image.empty())
                log ("Sysex diff not enabled", false);
            else
                compare_received_image();
        }
    }

    return {result.processed, result.complete};
}

// Compares the newest image with the one before it, then keeps the newest as the reference for the
// next call. The results stay in differences for get_differences until a later comparison replaces
// them.
void Sysex_Processor::compare_received_image()
{
    std::vector<int> found;
    bool any_previous = false;

    {
        const juce::ScopedLock sl (receive_lock);
        any_previous = !previous_image.empty();

        if (any_previous)
        {
            // Each difference takes three entries: new byte, old byte, position. A change from 5
            // to 9 at byte 20 is stored as 9, 5, 20. Only the length that both images share is
            // compared.
            differences.clear();
            const size_t n = std::min (received_image.size(), previous_image.size());

            for (size_t i = 0; i < n; ++i)
                if (received_image[i] != previous_image[i])
                    differences.insert (differences.end(), {received_image[i], previous_image[i], (int) i});
        }

        found = differences;
        // Moving the image out and clearing it means that the same image cannot be compared twice.
        previous_image = std::move (received_image);
        received_image.clear();
    }

    if (found.empty())
    {
        log ("No differences", true);
        return;
    }

    // One walk of the parameters for the whole comparison, then one lookup per differing byte.
    const auto paths = paths_by_offset();
    // Paths are recorded only at a field's first byte, so the byte before is tried as well; this
    // names the second byte of a two-byte field.
    const auto path_at = [&paths] (int position) -> juce::String
    {
        for (const int wanted : {position, position - 1})
            if (wanted >= 0 && wanted < (int) paths.size() && paths[(size_t) wanted].isNotEmpty())
                return paths[(size_t) wanted];

        return {};
    };

    // Steps through the triples. Reported positions are shifted by diff_offset: with an offset of
    // 2, image byte 20 is shown and looked up as 18.
    for (size_t i = 0; i + 2 < found.size(); i += 3)
    {
        const int position = found[i + 2] - diff_offset;
        const auto name = path_at (position);
        auto text = "Differed at byte " + juce::String (position);

        if (name.isNotEmpty())
            text << " (" << name << ")";

        if (engine != nullptr)
            engine->log_difference (text, found[i], found[i + 1]);
    }
}

std::vector<juce::String> Sysex_Processor::paths_by_offset() const
{
    std::vector<juce::String> paths;
    auto it = buffers.find (0);

    // An empty result is valid for the caller, which checks each position against the size and
    // then reports differences without a name.
    if (it == buffers.end())
        return paths;

    // In walk order, so a later parameter at the same offset names it.
    for (const auto& [key, index] : it->second.by_sysex_key)
    {
        auto p = parameters.find (index);

        if (p == parameters.end() || p->second == nullptr || p->second->midi.sysex_offset < 0)
            continue;

        const auto offset = (size_t) p->second->midi.sysex_offset;

        // The table grows only as far as the highest offset in use; the gaps stay empty strings,
        // which mean that no parameter starts there.
        if (offset >= paths.size())
            paths.resize (offset + 1);

        paths[offset] = p->second->path;
    }

    return paths;
}

std::vector<int> Sysex_Processor::get_differences() const
{
    const juce::ScopedLock sl (receive_lock);
    return differences;
}

//==============================================================================
void Sysex_Processor::send_tuning (int tuning_index, int program)
{
    // The tuning can be sent under another program number than its own index. Both are zero-based
    // here and become one-based in the message: tuning 4 with program -1 is sent as program 5.
    const int p = program == -1 ? tuning_index : program;
    auto* table = engine != nullptr ? engine->get_tuning_table (tuning_index) : nullptr;

    if (table == nullptr)
        return;

    using namespace TuningData;
    std::vector<juce::uint8> message{start_of_exclusive, Dump::universal_non_realtime,
                                     Dump::device_0,     Dump::tuning_sub_id,
                                     Dump::bulk_dump,    (juce::uint8) ((p + 1) & tuning_program_mask)};
    // Nothing is appended after this body, so it has to supply everything that follows the program
    // byte.
    const auto body = table->make_tuning_dump();
    message.insert (message.end(), body.begin(), body.end());
    engine->send_sysex (0, message.data(), (int) message.size());
}

void Sysex_Processor::request_tuning (int tuning_index, juce::WaitableEvent* waiter)
{
    {
        // The waiter is registered before the request goes out, so that a fast reply finds it.
        // Without a waiter reply_awaited is false, and scan treats the dump as an unasked one.
        const juce::ScopedLock sl (waiter_lock);
        reply_waiter = waiter;
        reply_awaited = waiter != nullptr;
    }

    using namespace TuningData;
    const juce::uint8 message[]{start_of_exclusive,      Dump::universal_non_realtime,
                                Dump::device_0,          Dump::tuning_sub_id,
                                Dump::bulk_dump_request, (juce::uint8) ((tuning_index + 1) & tuning_program_mask),
                                end_of_exclusive};

    if (engine != nullptr)
        engine->send_sysex (0, message, (int) sizeof (message));
}

// Replaces an earlier waiter without waking it, and unlike request_tuning leaves reply_awaited as
// it is.
void Sysex_Processor::set_reply_waiter (juce::WaitableEvent* waiter)
{
    const juce::ScopedLock sl (waiter_lock);
    reply_waiter = waiter;
}

void Sysex_Processor::forget_reply_waiter (juce::WaitableEvent* waiter)
{
    const juce::ScopedLock sl (waiter_lock);
    // The comparison protects a newer waiter that has since taken the place. Since signalling
    // happens under the same lock, the caller's event is no longer in use once this returns.
    if (reply_waiter == waiter)
        reply_waiter = nullptr;
}

void Sysex_Processor::signal_reply_waiter()
{
    const juce::ScopedLock sl (waiter_lock);

    if (reply_waiter != nullptr)
        reply_waiter->signal();

    // The waiter belongs to its caller: once told, it is not touched again.
    reply_waiter = nullptr;
    // Cleared even when nobody waits, so the next tuning dump counts as unasked.
    reply_awaited = false;
}

//==============================================================================
void Sysex_Processor::sweep_parameter (const juce::String& path)
{
    auto* set = engine != nullptr ? engine->get_parameters() : nullptr;
    juce::String current;
    int step = -1;

    {
        const juce::ScopedLock sl (sweep_lock);

        if (path.isNotEmpty())
        {
            auto* p = set != nullptr ? set->find_param (path) : nullptr;

            if (p == nullptr)
            {
                sweep_path.clear();
                sweep_step = -1;
                return;
            }

            sweep_path = path;
            sweep_step = 0;
            // append_sweep_record adds to this file, so records of an earlier sweep of the same
            // parameter must go first.
            qdk_platform::StandardFolders::documents().getChildFile (debug_file_name (p->name) + ".txt").deleteFile();
        }
        else
        {
            if (sweep_path.isEmpty())
                return;

            ++sweep_step;
        }

        // Steps 0 to 127 are sent; the call that would make step 128 ends the sweep instead.
        if (sweep_step >= sweep_steps)
        {
            sweep_path.clear();
            sweep_step = -1;
            return;
        }

        // Copied so that the controller is sent after sweep_lock has been released.
        current = sweep_path;
        step = sweep_step;
    }

    run_sweep_step (current, step);
}

void Sysex_Processor::run_sweep_step (const juce::String& path, int step)
{
    auto* set = engine != nullptr ? engine->get_parameters() : nullptr;
    // The parameter is looked up again by path rather than passed as a pointer. When it is found,
    // engine is known to be set, since the lookup went through it.
    auto* p = set != nullptr ? set->find_param (path) : nullptr;

    if (p == nullptr)
        return;

    engine->output_cc (*p, step);

    // Give the instrument time to settle before fetching, without holding up the calling thread
    // (later steps arrive on the MIDI input thread, inside its input lock).
    std::weak_ptr<const void> self = alive;
    run_on_message_thread (self,
                           [this, self]
                           {
                               juce::Timer::callAfterDelay (sweep_settle_ms,
                                                            [this, self]
                                                            {
                                                                // The processor may be destroyed during the delay,
                                                                // so the weak token is checked before any member is
                                                                // touched.
                                                                if (self.lock() != nullptr && engine != nullptr)
                                                                    engine->fetch_current_patch();
                                                            });
                           });
}

// Reads the whole file, adds the record in memory and writes everything back through
// SafeFileWriter.
void Sysex_Processor::append_sweep_record (const Parameter& p, const juce::MemoryBlock& record)
{
    const auto file = qdk_platform::StandardFolders::documents().getChildFile (debug_file_name (p.name) + ".txt");
    juce::MemoryBlock contents;

    if (file.existsAsFile())
        file.loadFileAsData (contents);

    contents.append (record.getData(), record.getSize());
    qdk_app::SafeFileWriter::write (file, contents);
}

juce::String Sysex_Processor::get_sweep_path() const
{
    const juce::ScopedLock sl (sweep_lock);
    return sweep_path;
}

int Sysex_Processor::get_sweep_step() const
{
    const juce::ScopedLock sl (sweep_lock);
    return sweep_step;
}

//==============================================================================
void Sysex_Processor::load_fetch_file (const juce::File& file)
{
    const auto bytes = read_file (test_file_or_default (file));

    if (bytes.empty())
        return;

    // Holding Ctrl passes the bytes unchanged to the edition's raw handler and leaves the fetch
    // patch alone.
    if (juce::ModifierKeys::currentModifiers.isCtrlDown())
    {
        receive_raw_file (bytes.data(), (int) bytes.size());
        return;
    }

    auto* preset = engine != nullptr ? engine->get_fetch_preset() : nullptr;

    if (preset == nullptr)
        return;

    // A shorter file is zero-padded, a longer one cut.
    preset->get_sysex_buffer().load (bytes.data(), false, (int) bytes.size());
    // No preset stands for the fetch patch, which has just been loaded, so the file takes the same
    // finish as a patch from the instrument.
    fetch_complete (nullptr, {});
}

void Sysex_Processor::scan_file (const juce::File& file)
{
    const auto bytes = read_file (test_file_or_default (file));

    // At least one byte must remain after the first is dropped: scan expects the bytes that follow
    // F0. The first byte is skipped without checking its value.
    if (bytes.size() < 2)
        return;

    scan (0, bytes.data() + 1, (int) bytes.size() - 1, true);
}

void Sysex_Processor::upload_file (const juce::File& file)
{
    const auto bytes = read_file (test_file_or_default (file));
    auto* buffer = get_buffer (1, 0);

    if (bytes.empty() || buffer == nullptr || !buffer->has_image())
        return;

    // The upload reads a whole image: a short file is zero-padded rather than read past its end.
    auto image = buffer->make_zeroed_image();
    std::memcpy (image.data(), bytes.data(), std::min (image.size(), bytes.size()));
    send_preset (1, 0, false, -1, -1, image.data(), false, nullptr, false, false);
}

// Lists the image positions that neither a chunk nor a parameter accounts for, as "6, 7" when an
// 8-byte image is covered only up to byte 5. The text is empty both when everything is covered and
// when there is no patch buffer.
juce::String Sysex_Processor::check_coverage()
{
    auto it = buffers.find (0);

    if (it == buffers.end())
        return {};

    const auto& buffer = it->second;
    std::vector<bool> covered ((size_t) juce::jmax (0, buffer.length), false);

    auto mark = [&covered] (int position, int count)
    {
        // Clipped to the image at both ends, so a field that reaches past the buffer's length
        // cannot write outside covered.
        for (int i = juce::jmax (0, position); i < position + count && i < (int) covered.size(); ++i)
            covered[(size_t) i] = true;
    };

    for (const auto& c : chunks)
        mark (c.position, c.kind == Byte_Chunk::fixed ? (int) c.bytes.size() : c.length);

    for (const auto& [key, index] : buffer.by_sysex_key)
    {
        auto p = parameters.find (index);

        if (p == parameters.end() || p->second == nullptr)
            continue;

        const auto& m = p->second->midi;
        // Types without a width of their own count as one byte. Widths from sysex_field_width
        // depend on eight_bit, so the result can change with that setting.
        int width = 1;

        if (m.type == Sysex_Type::name)
            width = buffer.name_length;
        else if (m.type == Sysex_Type::text)
            width = m.text_length;
        else if (m.type == Sysex_Type::twelve_bit_signed)
            width = 2;
        else if (sysex_field_width (m.type, eight_bit) > 0)
            width = sysex_field_width (m.type, eight_bit);

        mark (m.sysex_offset, width);
    }

    juce::StringArray uncovered;

    for (size_t i = 0; i < covered.size(); ++i)
        if (!covered[i])
            uncovered.add (juce::String ((int) i));

    return uncovered.joinIntoString (", ");
}
} // namespace qdk_midi
