/*
 * Transfers patches as SysEx, a bank in one file or a folder with one file per slot, and also
 * loads a free SysEx file as raw bytes. A bank file is a run of messages of equal length, each
 * with a header, an image and a closing byte, so the message for slot i starts at i times that
 * length. The length is measured on slot 0, and without that patch no bank can be loaded. Saving
 * encodes each patch and asks the processor's services for a dump. Loading a bank file checks its
 * size and every message, asks the user, and only then copies and decodes the images.
 */
#include "app/SafeFileName.h"
#include "library/FileIO.h"
#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"
#include "platform/SafeFileWriter.h"
#include "platform/FolderListing.h"

#include <algorithm>
#include <limits>

namespace qdk_midi
{
namespace
{
constexpr unsigned char sysex_start = 0xF0;
constexpr unsigned char sysex_end = 0xF7;
// Data bytes inside a SysEx message have the top bit clear, so any byte from this value up either
// ends the message or breaks it.
constexpr unsigned char first_status_byte = 0x80;

/** A SysEx file past this is no file the instrument takes: it is refused without being read whole. */
constexpr juce::int64 max_sysex_file_bytes = 64 * 1024 * 1024;

// Only this answer starts the copying in load_sysex_bank; any other leaves the bank as it was.
constexpr int load_answer_ok = 1;

const juce::String folder_file_pattern = "*.syx";

// A missing processor and a processor without services both end as nullptr, so callers have one
// thing to test.
Preset_Services* services_of (qdk_app::MIDIProcessor_Interface* processor)
{
    return processor != nullptr ? Preset_Services::find (processor) : nullptr;
}

/** The image length of the patch; a patch that has never been encoded gets its layout that way. */
int image_length_of (Preset& patch)
{
    // Encoding is forced only while the layout and the buffer are both empty. It fills the patch's
    // image, which is why the patch is not const here.
    if (patch.image.layout.length <= 0 && patch.image.data.empty())
        patch.write_to_sysex_buffer (false, false);

    // The layout's length goes first and the buffer's size stands in for it. A result of 0 means
    // that neither gives a length.
    return patch.image.layout.length > 0 ? patch.image.layout.length : (int) patch.image.data.size();
}

/** Copies one message's image (after its header) into the patch, decodes it and names the patch
    after it.
*/
void take_image (Preset& patch, const unsigned char* message, int header_length, int image_length)
{
    // The message must hold at least header_length + image_length bytes; the callers cut the image
    // length to fit before they call.
    patch.image.data.assign (message + header_length, message + header_length + image_length);
    // Read from the raw image but set after the decoding, so that this name stands whatever the
    // decoding does to the patch's own.
    const auto name = patch.image.layout.get_name (patch.image.data.data());
    patch.load_from_sysex_buffer (true, false, -1);
    patch.set_name (name, false);
}

/** first and count (-1: from 0, to the end) cut to the bank's slots. */
std::pair<int, int> slot_range (const Presets& bank, int first, int count)
{
    const auto total = bank.get_count();
    // A first slot past the end becomes the total, which gives an empty range: 200 in a bank of
    // 128 yields 128 to 128.
    const auto begin = std::clamp (first == -1 ? 0 : first, 0, total);
    const auto length = count == -1 ? (juce::int64) total : (juce::int64) std::max (count, 0);
    // The end is exclusive, and the sum is taken in 64 bits so that a huge count cannot overflow.
    // In a bank of 128, first 120 and count 16 give 120 and min (128, 136) = 128.
    return {begin, (int) std::min ((juce::int64) total, begin + length)};
}

/** The number (from 1) of the first message of a bank file that is no patch of this instrument: a
    message with a header that does not open with F0 and close with F7, or an image the
    instrument's codec does not take. 0 when every message is one.
*/
int first_foreign_message (const juce::MemoryBlock& bytes, int message_length, int header_length,
                           Preset_Services* services)
{
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    // The message length is the divisor and must be above 0. The caller sees to that by calling
    // only for a file whose size fits.
    const auto count = (int) (bytes.getSize() / (size_t) message_length);
    const auto image_length = message_length - header_length - 1;

    for (int i = 0; i < count; ++i)
    {
        const auto* message = data + (size_t) i * (size_t) message_length;
        // Without a header the frame is not tested, and only the codec's check is left.
        const bool framed =
            header_length <= 0 || (message[0] == sysex_start && message[message_length - 1] == sysex_end);

        // Without services the frame alone decides. The result is the index plus one, which suits
        // the message to the user and keeps 0 free for "none found".
        if (!framed || (services != nullptr && !services->is_own_image (message + header_length, image_length)))
            return i + 1;
    }

    return 0;
}

/** The whole stream, at most limit + 1 bytes of it. */
juce::MemoryBlock read_bounded (juce::InputStream& stream, juce::int64 limit)
{
    juce::MemoryBlock bytes;
    // The one extra byte tells a stream that ends at the limit from a longer one: with a limit of
    // 264, a result of 265 bytes means that there was more.
    stream.readIntoMemoryBlock (bytes, (ssize_t) limit + 1);
    return bytes;
}
} // namespace

// Measures slot 0 and takes the result for the whole bank, so the slots are expected to share one
// layout. A header of 7 and an image of 256 give 264. The call may encode that first patch, and it
// gives -1 if there is none.
int FileIO::sysex_message_length (Presets& bank)
{
    auto* first = bank.get (0, false, true, true);

    if (first == nullptr)
        return -1;

    return first->image.layout.header_length + image_length_of (*first) + 1;
}

// Accepts one or more whole messages back to back, each made of F0, the given header, data bytes
// below 80 and F7. With the header 01, F0 01 10 F7 passes, F0 01 90 F7 fails at the status byte,
// and F0 01 10 fails for want of an end. With an empty header only the frame and the data bytes
// count.
bool FileIO::is_complete_sysex (const unsigned char* bytes, size_t size, const std::vector<unsigned char>& header)
{
    // Without this test an empty buffer would skip the loop and count as complete.
    if (bytes == nullptr || size == 0)
        return false;

    size_t i = 0;

    while (i < size)
    {
        if (bytes[i++] != sysex_start)
            return false;

        // The bound is tested before the byte is read, so a message cut off inside its header
        // fails instead of being read past its end.
        for (const auto h : header)
            if (i >= size || bytes[i++] != h)
                return false;

        while (i < size && bytes[i] != sysex_end)
            if (bytes[i++] >= first_status_byte)
                return false;

        // Steps over the F7, so that the next pass starts on the byte right after it, which must
        // be another F0. If the data ran out first, i has already reached size.
        if (i++ >= size)
            return false; // no F7
    }

    return true;
}

void FileIO::save_sysex_bank (const juce::String& pattern, Presets* bank, bool folder,
                              qdk_app::MIDIProcessor_Interface* processor, bool, int first, int count,
                              std::function<void (bool)> done)
{
    if (bank == nullptr)
        return;

    if (folder)
    {
        choose_dir (save_sysex_folder_title, normalise_pattern (pattern),
                    [bank, processor, first, count, done] (const juce::String& path)
                    {
                        if (path.isEmpty())
                        {
                            if (done)
                                done (false);
                            return;
                        }

                        write_sysex_folder (path, bank, processor, first, count, done);
                    });
        return;
    }

    choose_file_to_save (
        save_sysex_bank_title, pattern, true, bank->get_file_name(), std::move (done),
        [bank, processor, first, count] (const juce::File& file)
        {
            // The dumps are collected before the file is touched: a save that yields nothing, or
            // fails, must leave the user's old file as it was.
            auto* services = services_of (processor);
            juce::MemoryOutputStream collected;
            const auto [begin, end] = slot_range (*bank, first, count);

            // Without services the loop never runs, and the empty collection leads to the failure
            // message below.
            for (int i = begin; i < end && services != nullptr; ++i)
            {
                auto* patch = bank->get (i, false, true, true);

                if (patch == nullptr)
                    continue;

                patch->write_to_sysex_buffer (false, false);
                const auto dump = services->create_single_dump (patch->image.data.data(), patch->index, false);

                // A slot without a dump adds no bytes, and the messages after it move up in the
                // file.
                if (dump.block != nullptr)
                {
                    // A length of -1 is replaced by the header, the image and one closing byte.
                    const auto length = dump.length == -1
                                            ? patch->image.layout.header_length + image_length_of (*patch) + 1
                                            : dump.length;
                    // A negative length becomes 0 first, since the cast to size_t would turn it
                    // into a huge number.
                    collected.write (dump.block.get(), (size_t) std::max (length, 0));
                }

                // The services can end the save early through this flag; the slots after it are
                // not asked for.
                if (dump.last)
                    break;
            }

            if (collected.getDataSize() == 0)
            {
                show_stacking_alert (save_sysex_bank_title, "Failed to save sysex bank.");
                return false;
            }

            if (!qdk_app::SafeFileWriter::write (file, collected.getData(), collected.getDataSize()))
            {
                show_stacking_alert (save_sysex_bank_title, "Cannot open for writing:\n\n" + file.getFullPathName());
                return false;
            }

            show_stacking_alert (save_sysex_bank_title, "Saved " + file.getFileName() + " successfully");
            // The bank takes the new name only after a successful write, whereas save_bank sets it
            // before writing.
            bank->set_file_name (file.getFileNameWithoutExtension());
            return true;
        });
}

// Writes one file per patch and goes on after a failure; the result is true only if every patch
// visited was written. The slot number from 1 leads each name, because read_sysex_folder finds the
// slot by it.
void FileIO::write_sysex_folder (const juce::String& folder_path, Presets* bank,
                                 qdk_app::MIDIProcessor_Interface* processor, int first, int count,
                                 std::function<void (bool)> done)
{
    const juce::File folder (folder_path);
    auto* services = services_of (processor);
    // The folder has to exist already; it is not created here.
    bool all_written = bank != nullptr && folder.isDirectory();

    if (all_written)
    {
        const auto [begin, end] = slot_range (*bank, first, count);

        for (int i = begin; i < end; ++i)
        {
            auto* patch = bank->get (i, false, true, true);

            if (patch == nullptr)
                continue;

            // The patch name is outside text: the file stays inside the chosen folder.
            const auto file = qdk_app::safe_child_file (
                folder, juce::String (patch->index + 1) + " - " + patch->get_name (false, false), ".syx");

            patch->write_to_sysex_buffer (false, false);
            // Without services each dump is empty, so each patch in the range counts as a failure.
            auto dump = services != nullptr
                            ? services->create_single_dump (patch->image.data.data(), patch->index, true)
                            : Single_Dump{};

            if (dump.block == nullptr)
            {
                all_written = false;
            }
            else
            {
                const auto length =
                    dump.length == -1 ? patch->image.layout.header_length + image_length_of (*patch) + 1 : dump.length;
                // The write stands to the left of && so that it runs even after an earlier
                // failure. The other way round, the first failure would keep all later files from
                // being written.
                all_written = write_file_bytes (file, dump.block.get(), length) && all_written;
            }

            if (dump.last)
                break;
        }
    }

    if (done)
        done (all_written);
}

void FileIO::load_sysex_bank (const juce::String& pattern, Presets* bank, bool folder,
                              qdk_app::MIDIProcessor_Interface* processor, bool, int target_bank,
                              std::function<void (int)> done)
{
    if (bank == nullptr)
        return;

    if (folder)
    {
        choose_dir (load_sysex_folder_title, pattern,
                    [bank, done] (const juce::String& path)
                    {
                        if (path.isEmpty())
                        {
                            if (done)
                                done (0);
                            return;
                        }

                        read_sysex_folder (path, bank,
                                           [done] (bool loaded)
                                           {
                                               // The folder reader reports a bool, while this
                                               // function's callers expect 1 or 0.
                                               if (done)
                                                   done (loaded ? 1 : 0);
                                           });
                    });
        return;
    }

    choose_file_to_load (
        load_sysex_bank_title, pattern, true,
        [bank, processor, target_bank, done] (juce::InputStream* stream, const juce::String& name)
        {
            const auto message_length = stream != nullptr ? sysex_message_length (*bank) : -1;

            if (stream != nullptr)
            {
                // Multiplied in 64 bits: 264 bytes for each of 128 slots make 33792. An unknown
                // message length of -1 counts as 0 here and is turned down by the sized test.
                const auto required = (juce::int64) std::max (message_length, 0) * bank->get_count();
                const auto total = stream->getTotalLength();
                // Shared, because the answer can come when this callback and its stream are gone.
                // Reading stops one byte past the required size, which is enough to show that a
                // file is too long.
                auto bytes = std::make_shared<juce::MemoryBlock> (read_bounded (*stream, required));
                // A stream that does not know its length reports a negative total; the bytes
                // really read then take its place.
                const auto actual = total >= 0 ? total : (juce::int64) bytes->getSize();
                // Both the reported length and the bytes read must match, because a read can break
                // off before the reported end.
                const bool sized =
                    message_length > 0 && actual == required && (juce::int64) bytes->getSize() == required;

                // Bytes of the right size are not yet a bank: every message is checked before the
                // question, so that a load replaces either all the slots or none.
                const auto* first = sized ? bank->get (0, false, true, true) : nullptr;
                // The value 0 also comes out when no check was made, so the branches below test
                // sized as well.
                const auto foreign =
                    first == nullptr ? 0
                                     : first_foreign_message (*bytes, message_length, first->image.layout.header_length,
                                                              services_of (processor));

                if (sized && foreign > 0)
                {
                    show_stacking_alert (invalid_sysex_bank_title, name + "\n(message " + juce::String (foreign) +
                                                                       " is not a patch of this instrument)");
                }
                else if (sized)
                {
                    const auto suffix =
                        target_bank == -1 ? juce::String() : " into bank " + bank->get_bank_letter (target_bank);
                    const auto question = juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                              .withTitle (load_sysex_bank_title)
                                              .withMessage ("Load " + name + suffix + "?")
                                              .withButton ("Ok")
                                              .withButton ("Cancel");

                    dialogs().ask (
                        question,
                        [bank, bytes, message_length, name, done] (int answer)
                        {
                            if (answer != load_answer_ok)
                                return;

                            // The bank may have changed while the question was open: never read past
                            // the bytes, whatever its geometry now is.
                            const auto* data = static_cast<const unsigned char*> (bytes->getData());
                            // The bytes and the message length are those from before the question.
                            // With 33792 bytes at 264 each, a bank that now has 256 slots still
                            // gets 128 messages, and one with 64 slots gets 64.
                            const auto slots = (int) std::min ((juce::int64) bank->get_count(),
                                                               (juce::int64) bytes->getSize() / message_length);

                            for (int i = 0; i < slots; ++i)
                            {
                                auto* patch = bank->get (i, false, true, true);

                                if (patch == nullptr)
                                    continue;

                                const auto header = patch->image.layout.header_length;
                                // The image is cut to what the message leaves after the header and
                                // the closing byte, here 264 - 7 - 1 = 256, so the copy cannot
                                // reach into the next message.
                                const auto length = std::min (image_length_of (*patch), message_length - header - 1);

                                // A header that fills the message leaves no room for an image, and
                                // such a slot keeps its patch.
                                if (header < 0 || length <= 0)
                                    continue;

                                take_image (*patch, data + (size_t) i * (size_t) message_length, header, length);
                                patch->auto_save();
                            }

                            bank->set_file_name (name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false)
                                                                         : name);
                            show_stacking_alert (load_sysex_bank_title, "Loaded " + name);

                            if (done)
                                done (1);
                        });
                }
                else
                {
                    show_stacking_alert (invalid_sysex_bank_title, name +
                                                                       "\n(required size: " + juce::String (required) +
                                                                       ", actual size: " + juce::String (actual) + ")");
                }
            }

            if (done)
                done (0);
        });
}

// Loads each file into the slot its leading number gives, 5 into index 4, and skips those that do
// not fit. One patch loaded is enough for success.
void FileIO::read_sysex_folder (const juce::String& folder_path, Presets* bank, std::function<void (bool)> done)
{
    int loaded = 0;
    // One length, measured on slot 0, serves for all the files. Without a bank or a first patch it
    // is -1, and the folder is not even listed.
    const auto message_length = bank != nullptr ? sysex_message_length (*bank) : -1;

    if (message_length > 0)
    {
        const juce::File folder (folder_path);
        const auto listing = qdk_platform::list_files (folder, folder_file_pattern);
        report_unreadable_names (folder, listing.skipped);

        for (const auto& file : listing.files)
        {
            const auto number = leading_number (file.getFileName());

            if (number < 1 || number > bank->get_count())
                continue;

            auto* patch = bank->get (number - 1, false, true, true);

            if (patch == nullptr)
                continue;

            const auto header = patch->image.layout.header_length;
            // The same limit as in the bank load: no more than the message holds between its
            // header and its closing byte.
            const auto length = std::min (image_length_of (*patch), message_length - header - 1);
            auto block = read_file_bytes (file, message_length, {}, true, {});

            // Tested before take_image, which reads from the block without a check of its own.
            if (block == nullptr || header < 0 || length <= 0)
                continue;

            take_image (*patch, block.get(), header, length);
            ++loaded;
        }
    }

    if (done)
        done (loaded > 0);
}

// Hands the raw bytes of a file to done and changes no patch or bank. On success done receives an
// array that it owns and must release with delete[]; on a failure it gets nullptr and 0.
void FileIO::load_sysex_file (const juce::String& pattern, qdk_app::MIDIProcessor_Interface* processor, bool,
                              std::function<void (unsigned char*, int)> done)
{
    choose_file_to_load (load_sysex_bank_title, pattern, true,
                         [processor, done] (juce::InputStream* stream, const juce::String& name)
                         {
                             if (stream == nullptr)
                             {
                                 if (done)
                                     done (nullptr, 0);
                                 return;
                             }

                             // These bytes go to the instrument: only whole messages of its own pass.
                             auto* services = services_of (processor);
                             // Without services the header is empty, and the check below covers
                             // only the frame and the data bytes.
                             const auto header =
                                 services != nullptr ? services->get_message_header() : std::vector<juce::uint8>();
                             const auto bytes = read_bounded (*stream, max_sysex_file_bytes);
                             const auto* data = static_cast<const unsigned char*> (bytes.getData());

                             // The size comes first, so that an oversized buffer is refused before
                             // it is scanned byte by byte.
                             if ((juce::int64) bytes.getSize() > max_sysex_file_bytes ||
                                 !is_complete_sysex (data, bytes.getSize(), header))
                             {
                                 show_stacking_alert (invalid_sysex_file_title, name);

                                 if (done)
                                     done (nullptr, 0);
                                 return;
                             }

                             auto* block = new unsigned char[bytes.getSize()];
                             std::copy_n (data, bytes.getSize(), block);

                             // The cast to int cannot overflow, as at most 67108864 bytes get this
                             // far. Without a receiver nobody would take over the block, so it is
                             // released here.
                             if (done)
                                 done (block, (int) bytes.getSize());
                             else
                                 delete[] block;
                         });
}
} // namespace qdk_midi
