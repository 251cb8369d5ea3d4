#include "editions/zorva/Zorva_BankArchive.h"

#include "app/AudioApp_Interface.h"
#include "app/SafeFileName.h"
#include "editions/zorva/PatchImage.h"
#include "library/BrowserDB.h"
#include "library/FileIO.h"
#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"
#include "library/ZipArchiveWriter.h"
#include "midi/Base64Crc.h"
#include "params/Parameters.h"
#include "platform/FolderListing.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <memory>

namespace qdk_vx::Zorva
{
namespace
{
using namespace bank_archive;

juce::uint32 little_endian_32 (const juce::uint8* p)
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

int little_endian_16 (const juce::uint8* p)
{
    return p[0] | (p[1] << 8);
}

/** What the archive's central directory says, read the way juce::ZipFile reads it, so that crcs[i]
    belongs to the framework's entry i.
*/
struct Directory
{
    int declared_entries = 0;
    std::vector<juce::uint32> crcs;
    bool overlapping = false; // two entries share bytes of the archive
};

/** Whether two entries' local headers and data share bytes. Each byte of an archive belongs to one
    entry at most: entries that point at the same compressed stream would inflate it once each, a
    few kilobytes of file costing as much work as the entries' full sizes many times over.
*/
bool entries_overlap (const juce::uint8* data, size_t size, std::vector<std::pair<size_t, size_t>> spans)
{
    constexpr size_t local_record = 30;

    for (auto& [start, end] : spans)
        if (start + local_record <= size)
            end += local_record + (size_t) little_endian_16 (data + start + 26) +
                   (size_t) little_endian_16 (data + start + 28);

    std::sort (spans.begin(), spans.end());

    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return true;

    return false;
}

Directory read_directory (const juce::MemoryBlock& bytes)
{
    constexpr juce::uint32 end_signature = 0x06054b50, header_signature = 0x02014b50;
    constexpr size_t end_record = 22, header_record = 46;
    constexpr juce::int64 search_window = 1024 * 1024;

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = (juce::int64) bytes.getSize();
    Directory directory;

    // The end record, searched from the end back in steps of its own size, as the framework does.
    juce::int64 end_at = -1;

    for (auto block = size; block > juce::jmax ((juce::int64) 0, size - search_window) && end_at < 0;)
    {
        block = juce::jmax ((juce::int64) 0, block - (juce::int64) end_record);

        for (juce::int64 i = block; i < block + (juce::int64) end_record && i + 4 <= size; ++i)
        {
            if (little_endian_32 (data + i) == end_signature)
            {
                end_at = i;
                break;
            }
        }

        if (block == 0)
            break;
    }

    if (end_at < 0 || end_at + (juce::int64) end_record > size)
        return directory;

    directory.declared_entries = little_endian_16 (data + end_at + 10);
    auto offset = (juce::int64) little_endian_32 (data + end_at + 16);

    // Some writers point just past the first header's signature; the framework allows for it.
    if (offset >= 4 && (offset + 4 > size || little_endian_32 (data + offset) != header_signature) && offset <= size &&
        little_endian_32 (data + offset - 4) == header_signature)
        offset -= 4;

    if (offset < 0 || offset >= size || directory.declared_entries > max_archive_entries)
        return directory;

    // Where each entry's local header starts, and (for now) its compressed size.
    std::vector<std::pair<size_t, size_t>> spans;

    for (auto pos = (size_t) offset; (int) directory.crcs.size() < directory.declared_entries;)
    {
        if (pos + header_record > (size_t) size)
            break;

        const auto* header = data + pos;
        const auto name_length = (size_t) little_endian_16 (header + 28);

        if (pos + header_record + name_length > (size_t) size)
            break;

        directory.crcs.push_back (little_endian_32 (header + 16));
        const auto local_at = (size_t) little_endian_32 (header + 42);
        spans.emplace_back (local_at, local_at + (size_t) little_endian_32 (header + 20));
        pos += header_record + name_length + (size_t) little_endian_16 (header + 30) +
               (size_t) little_endian_16 (header + 32);
    }

    directory.overlapping = entries_overlap (data, (size_t) size, std::move (spans));
    return directory;
}

/** An archive read into memory with its entries' checksums. */
struct Archive
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::ZipFile> zip;
    std::vector<juce::uint32> crcs;
    juce::StringArray damaged; // entries whose content did not match their checksum
};

/** False when the archive is too large, declares more entries than a bank archive can hold, has
    entries that share their bytes, or is not a ZIP archive.
*/
bool open_archive (juce::InputStream& stream, Archive& archive)
{
    const auto total = stream.getTotalLength();

    if (total > max_archive_bytes)
        return false;

    stream.readIntoMemoryBlock (archive.bytes, (ssize_t) max_archive_bytes + 1);

    if ((juce::int64) archive.bytes.getSize() > max_archive_bytes)
        return false;

    auto directory = read_directory (archive.bytes);

    if (directory.declared_entries > max_archive_entries || directory.overlapping)
        return false;

    archive.zip = std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (archive.bytes, false), true);
    archive.crcs = std::move (directory.crcs);

    if (archive.zip->getNumEntries() <= 0 || archive.zip->getNumEntries() > max_archive_entries)
    {
        archive.zip = nullptr;
        return false;
    }

    return true;
}

/** Shows the damaged entries of the archive, if any, naming each. */
void report_damaged (const Archive& archive, const juce::String& archive_name)
{
    if (!archive.damaged.isEmpty())
        qdk_midi::FileIO::show_stacking_alert (damaged_title, (archive_name.isNotEmpty() ? archive_name + "\n" : "") +
                                                                  damaged_text + archive.damaged.joinIntoString (", "));
}

bool is_patch_entry (const juce::ZipFile::ZipEntry& entry)
{
    return entry.filename.endsWith (entry_suffix);
}

/** The whole entry; false when it cannot be read, is larger than any patch entry can be, or does not
    match its checksum (it is then named in archive.damaged).
*/
bool read_entry (Archive& archive, int index, juce::MemoryBlock& out)
{
    auto& zip = *archive.zip;
    const auto* entry = zip.getEntry (index);

    if (entry == nullptr || entry->uncompressedSize < 0 || entry->uncompressedSize > max_entry_bytes)
        return false;

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr)
        return false;

    // No more than the declared size (and one byte to tell a longer stream) is inflated.
    out.reset();
    in->readIntoMemoryBlock (out, (ssize_t) entry->uncompressedSize + 1);

    // The device's CRC-32 is the complement of the archive's.
    const auto crc = ~qdk_midi::crc32 (static_cast<const uint8_t*> (out.getData()), (int32_t) out.getSize());

    // A stream that inflates to other than its declared size is damaged whatever its checksum says:
    // one that inflates to nothing has the checksum of nothing, which a damaged entry can carry.
    if ((juce::int64) out.getSize() != entry->uncompressedSize || (size_t) index >= archive.crcs.size() ||
        archive.crcs[(size_t) index] != crc)
    {
        archive.damaged.add (entry->filename);
        return false;
    }

    return true;
}

/** Copies the entry into the patch's image: a short entry leaves the rest zero, the surplus of a
    long one is dropped.
*/
void copy_into_image (qdk_midi::Preset& patch, const juce::MemoryBlock& entry)
{
    auto& data = patch.image.data;
    data.assign ((size_t) patch_image::length, 0);
    std::copy_n (static_cast<const juce::uint8*> (entry.getData()),
                 std::min (entry.getSize(), (size_t) patch_image::length), data.begin());
}

/** Forgets the patch's values and name and takes everything from its image. */
void decode_from_image (qdk_midi::Preset& patch)
{
    patch.clear ({});
    patch.load_from_sysex_buffer (true, false, patch_image::part);
}

qdk_midi::Presets* main_bank (qdk_app::AudioApp_Interface* app)
{
    return app != nullptr ? dynamic_cast<qdk_midi::Presets*> (app->get_presets()) : nullptr;
}

int read_into_bank (Archive& archive, qdk_midi::Presets& list, int bank)
{
    auto& zip = *archive.zip;
    int slot = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (entry == nullptr || !is_patch_entry (*entry))
            continue;

        const auto named = archive_entry_slot (entry->filename);

        // A slot of 128 or more would land in the next bank: the entry is not one of this bank's.
        if (named == -2)
            continue;

        if (named >= 0)
            slot = named;

        juce::MemoryBlock bytes;
        auto* patch = list.get (bank * slot_count + slot, false, true, true);

        if (patch == nullptr || !read_entry (archive, i, bytes))
            continue;

        copy_into_image (*patch, bytes);
        decode_from_image (*patch);
        patch->auto_save();
    }

    return 0;
}

/** Adds every patch entry of the archive to the database, decoding each through the working
    patch. Without a working patch or database of the scan's own, the main bank's temporary patch 0
    and the application's database serve (message thread only then).
*/
int read_into_browser (qdk_app::AudioApp_Interface* app, Archive& archive, const juce::File& file, int path_index,
                       qdk_midi::Preset* working, qdk_app::BrowserDB_Interface* database)
{
    auto& zip = *archive.zip;

    if (working == nullptr)
        if (auto* main = main_bank (app))
            working = main->get_temp_preset (0);

    if (database == nullptr && app != nullptr)
        database = app->get_browser_db();

    auto* bank = working != nullptr ? working->get_owner() : nullptr;

    if (working == nullptr || bank == nullptr || database == nullptr)
        return 0;

    const auto category_path = bank->get_category_path();
    auto* parameters = working->get_parameters();
    const auto* category = parameters != nullptr ? parameters->find_param (category_path) : nullptr;
    auto* services = working->get_services();
    int added = 0;

    // The image carries no genre, and the working patch must not lend an earlier patch's genre or
    // category to these entries.
    working->values.erase (bank->get_genre_path());

    if (category == nullptr || services == nullptr)
        working->values.erase (category_path);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        juce::MemoryBlock bytes;

        if (entry == nullptr || !is_patch_entry (*entry) || !read_entry (archive, i, bytes))
            continue;

        copy_into_image (*working, bytes);

        if (category != nullptr && services != nullptr)
            working->set_value (category_path, services->get_sysex_buf (*category, working->image, category_value_name),
                                false);

        const auto name = working->image.layout.get_name (working->image.data.data());
        const auto digest = juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString().toLowerCase();

        if (database->add_preset_entry (working, path_index, file.getFullPathName(), name, i, digest))
            ++added;
    }

    return added;
}

/** Whether the file begins as a ZIP archive does, read without taking in the whole file. */
bool starts_as_zip (const juce::File& file)
{
    const auto in = qdk_platform::open_regular_file (file);
    char signature[2] = {};
    return in != nullptr && in->read (signature, 2) == 2 && signature[0] == 'P' && signature[1] == 'K';
}
} // namespace

juce::String archive_entry_name (int slot, const juce::String& patch_name)
{
    return juce::String::toHexString (slot).paddedLeft ('0', slot_digits) + qdk_app::safe_file_name (patch_name);
}

int archive_entry_slot (const juce::String& entry_name)
{
    const auto digits = entry_name.substring (0, slot_digits);

    if (digits.isEmpty() || juce::CharacterFunctions::getHexDigitValue (digits[0]) < 0)
        return -1;

    // Like "%x": as many leading hex digits as there are.
    const auto hex = digits.initialSectionContainingOnly ("0123456789abcdefABCDEF");
    const auto slot = hex.getHexValue32();
    return slot < slot_count ? slot : -2;
}

bool write_bank_archive (juce::OutputStream& stream, qdk_midi::Presets& list, int bank)
{
    qdk_midi::ZipArchiveWriter archive (stream, compression_level);
    juce::XmlElement index (list_tag);
    const auto now = juce::Time::getCurrentTime();
    std::vector<juce::uint8> image ((size_t) patch_image::length, 0);
    bool written = true;

    for (int i = 0; i < slot_count; ++i)
    {
        auto* patch = list.get (bank * slot_count + i, false, true, true);
        const auto name = archive_entry_name (i, patch != nullptr ? patch->get_name (false, false) : juce::String());

        auto* item = index.createNewChildElement (list_item_tag);
        item->setAttribute ("name", name);
        item->setAttribute ("id", i);

        std::fill (image.begin(), image.end(), (juce::uint8) 0);

        if (patch != nullptr)
        {
            patch->write_to_sysex_buffer (false, false);
            std::copy_n (patch->image.data.begin(), std::min (patch->image.data.size(), image.size()), image.begin());
        }

        image[0] = stored_first_byte;
        written = archive.add_entry (image.data(), image.size(), name + entry_suffix, now) && written;
    }

    juce::MemoryOutputStream text;
    index.writeTo (text);
    written = archive.add_entry (text.getData(), text.getDataSize(), list_entry_name, now) && written;

    return archive.finish() && written;
}

int read_bank_archive (qdk_app::AudioApp_Interface* app, bool browser_mode, const juce::File& file,
                       juce::InputStream& stream, int path_index, qdk_midi::Presets* list, int bank)
{
    Archive archive;

    if (!open_archive (stream, archive))
        return 0;

    const auto added = browser_mode ? read_into_browser (app, archive, file, path_index, nullptr, nullptr)
                                    : (list != nullptr && bank >= 0 ? read_into_bank (archive, *list, bank) : 0);
    report_damaged (archive, file.getFileName());
    return added;
}

bool load_archive_entry (juce::InputStream& stream, qdk_midi::Preset& patch, int entry_index)
{
    // Entries the browser lists always carry their position; without one there is nothing to load.
    if (entry_index < 0)
        return false;

    Archive archive;
    const auto* entry = open_archive (stream, archive) ? archive.zip->getEntry (entry_index) : nullptr;
    juce::MemoryBlock content;

    if (entry == nullptr || !is_patch_entry (*entry) || !read_entry (archive, entry_index, content))
    {
        report_damaged (archive, {});
        return false;
    }

    copy_into_image (patch, content);
    decode_from_image (patch);
    return true;
}

bool save_bank_dialog (qdk_midi::Presets* list, int bank)
{
    qdk_midi::FileIO::choose_file_to_save (save_title, extension, true, default_file_name, {},
                                           [list, bank] (const juce::File& file)
                                           {
                                               if (list == nullptr)
                                                   return false;

                                               // Built whole first: the old archive stays until the new
                                               // one is complete.
                                               juce::MemoryOutputStream archive;

                                               if (!write_bank_archive (archive, *list, bank))
                                                   return false;

                                               return qdk_midi::FileIO::write_file_bytes (file, archive.getData(),
                                                                                          (int) archive.getDataSize());
                                           });
    return true;
}

bool load_bank_dialog (qdk_midi::Presets* list, int bank, std::function<void()> loaded)
{
    qdk_midi::FileIO::choose_file_to_load (
        load_title, extension, true,
        [list, bank, loaded = std::move (loaded)] (juce::InputStream* stream, const juce::String& name)
        {
            if (stream == nullptr || list == nullptr || bank < 0)
                return;

            Archive archive;

            if (!open_archive (*stream, archive))
            {
                qdk_midi::FileIO::show_stacking_alert (not_archive_title, name + not_archive_text);
                return;
            }

            read_into_bank (archive, *list, bank);
            report_damaged (archive, name);

            if (loaded)
                loaded();
        });
    return true;
}

std::pair<bool, int> archive_scan_handler (qdk_app::AudioApp_Interface* app, const juce::File& file,
                                           qdk_app::Preset_Interface* preview, int path_index,
                                           qdk_app::BrowserDB_Interface* database)
{
    // Anything but an archive goes back to the database, which reads patch files itself.
    if (!starts_as_zip (file))
        return {false, 0};

    const auto in = qdk_platform::open_regular_file (file);
    Archive archive;

    if (in == nullptr || !open_archive (*in, archive))
        return {false, 0};

    const auto added =
        read_into_browser (app, archive, file, path_index, dynamic_cast<qdk_midi::Preset*> (preview), database);
    report_damaged (archive, file.getFileName());
    return {true, added};
}

bool archive_load_handler (const qdk_app::BrowserDB_Interface::Entry* entry, qdk_app::Preset_Interface* patch,
                           int entry_index)
{
    auto* target = dynamic_cast<qdk_midi::Preset*> (patch);

    if (entry == nullptr || target == nullptr || !juce::File::isAbsolutePath (entry->path))
        return false;

    const auto in = qdk_platform::open_regular_file (juce::File (entry->path));
    return in != nullptr && load_archive_entry (*in, *target, entry_index);
}

void install_archive_handlers (qdk_app::AudioApp_Interface* app, qdk_app::BrowserDB_Interface& database)
{
    database.set_scan_handler ([app] (const juce::File& file, qdk_app::Preset_Interface* preview, int path_index,
                                      qdk_app::BrowserDB_Interface& target)
                               { return archive_scan_handler (app, file, preview, path_index, &target); },
                               file_pattern);
    database.set_load_handler (&archive_load_handler);
}
} // namespace qdk_vx::Zorva
