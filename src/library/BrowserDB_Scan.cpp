/*
 * Rebuilds the entries from the patch files in the search folders, and loads a listed entry back
 * into the preview patch. A scan fills a separate copy of the database, reading file after file
 * through that copy's working patch, and adopt_scan then merges the outcome into the live one and
 * saves it. Each patch found is identified by a digest of its image, which ties ratings and
 * assigned classes to content rather than to files. An entry's offset links scanning to loading:
 * -1 means the file is a single patch, otherwise it is the byte position in a SysEx bank or the
 * place in an XML patch list. Both sides must therefore count offsets alike.
 */
#include "library/BrowserDB.h"

#include "app/SafeXmlTree.h"
#include "library/FileIO.h"
#include "library/FileIO_Texts.h"
#include "library/PatchCopy.h"
#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"
#include "platform/FolderListing.h"

#include <juce_cryptography/juce_cryptography.h>

#include <array>

namespace qdk_audio_app
{
namespace
{
constexpr auto sysex_extension = ".syx";
constexpr auto xml_extension = ".xml";
using qdk_midi::file_texts::cannot_read_title;
using qdk_midi::file_texts::unreadable_name_note;
constexpr auto default_category_path = "/patch/category";
constexpr auto default_genre_path = "/patch/genre";

/** After a file name that is not valid UTF-8 in the scan's alert (shown with "?" for its bytes). */

/** A SysEx file past this holds no bank of this instrument: it is not read whole. */
constexpr juce::int64 max_sysex_file_bytes = 64 * 1024 * 1024;

juce::String digest_of (const std::vector<juce::uint8>& image)
{
    // Equal images give equal ids wherever they are stored; add_preset_entry finds duplicates by
    // this and adopt_scan finds remembered attributes by it.
    return juce::SHA256 (image.data(), image.size()).toHexString().toLowerCase();
}

/** The patch's value for the path over all parts; -1 when missing or negative. */
int value_or_none (qdk_app::Preset_Interface& preview, const juce::String& path)
{
    const auto value = preview.get_int_for_part (path, -1, {});
    return value == qdk_midi::Preset::missing_value || value < 0 ? -1 : value;
}

/** The image length of the patch; a patch never encoded gets its layout that way. */
int image_length_of (qdk_midi::Preset& patch)
{
    // This can change the patch it measures. The result can still be 0, which callers have to
    // reject.
    if (patch.image.layout.length <= 0 && patch.image.data.empty())
        patch.write_to_sysex_buffer (false, false);

    return patch.image.layout.length > 0 ? patch.image.layout.length : (int) patch.image.data.size();
}

/** A file from a stored path; none for text that is no absolute path on this system. */
juce::File file_of (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

/** Whether the image is one of this instrument's patches; a patch without services cannot tell. */
bool is_own_image (qdk_midi::Preset& patch, const juce::uint8* image, int length)
{
    auto* services = patch.get_services();
    return services == nullptr || services->is_own_image (image, length);
}

/** The byte count of a SysEx bank file the browser lists and loads: the bank's count of whole
    messages, as the bank loader reads it too.
*/
juce::int64 sysex_bank_bytes (const qdk_midi::Presets& bank, int message_length)
{
    // With 256 patches in 2 banks and messages of 209 bytes this is 128 * 209 = 26752. The cast
    // comes first so that the product is made in 64 bits.
    return (juce::int64) message_length * (bank.get_size() / juce::jmax (1, bank.get_bank_count()));
}

juce::MemoryBlock read_whole (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // A file that cannot be opened gives an empty block and a longer one is cut at the limit, so
    // callers compare the size with what they expect.
    if (const auto in = qdk_platform::open_regular_file (file))
        in->readIntoMemoryBlock (bytes, (ssize_t) max_sysex_file_bytes);

    return bytes;
}
} // namespace

//==============================================================================
void BrowserDB::scan()
{
    // The flag covers both the reading and the merge. With no stop function given, scan_entries
    // runs to its end, so its result needs no check here.
    scanning = true;
    const auto scanned = make_scan_copy();
    scanned->scan_entries ({}, {});
    adopt_scan (*scanned);
    scanning = false;
}

// The settings a scan depends on are copied, but not the entries: the copy starts without them.
// Its paths are a snapshot, which adopt_scan later matches against the live list.
std::unique_ptr<BrowserDB> BrowserDB::make_scan_copy() const
{
    auto copy = std::make_unique<BrowserDB> (app, nullptr, name, juce::String());
    copy->file_name = file_name;
    copy->paths_key = paths_key;
    copy->paths = paths;
    copy->use_user_category = use_user_category;
    copy->use_user_genre = use_user_genre;
    copy->categories = categories;
    copy->genres = genres;
    copy->scan_handler = scan_handler;
    copy->load_handler = load_handler;
    copy->scan_pattern = scan_pattern;
    copy->user_filters = user_filters;
    copy->sources = sources;
    copy->source = source;

    // The scan reads every file through its working patch: a copy of the preview patch in a bank
    // shaped like the preview's, so that neither the preview nor its bank is touched meanwhile.
    const auto* preview = preview_patch();
    const auto* bank = preview != nullptr ? preview->get_owner() : nullptr;

    // Without a preview patch that belongs to a bank, no working patch is made here.
    if (bank != nullptr)
    {
        copy->scan_bank = std::make_unique<qdk_midi::Presets> (bank->get_name(), bank->get_item_tag(),
                                                               bank->get_list_tag(), bank->get_size(), bank->get_kind(),
                                                               bank->get_bank_count(), bank->get_bank_count2());
        copy->scan_bank->load_on_demand = false;
        copy->scan_bank->midi_processor = bank->midi_processor;

        auto working =
            std::make_unique<qdk_midi::Preset> (preview->processor, preview->index, preview->name, juce::String());
        working->image = preview->image;
        working->values = preview->values;
        working->texts = preview->texts;
        // The bank takes over the working patch, so the pointer is fetched back from it. It stays
        // valid only as long as scan_bank keeps that patch.
        copy->scan_bank->set_temp_preset (std::move (working), 0);
        copy->preview_preset = copy->scan_bank->get_temp_preset (0);
    }

    return copy;
}

// Fills this object from its search paths and returns false when stopped. After a stop the entries
// are partial and path_entry_counts can be shorter than paths.
bool BrowserDB::scan_entries (const std::function<bool()>& should_stop, const std::function<void (double)>& progress)
{
    // An empty function means the scan cannot be stopped.
    const auto stopped = [&should_stop] { return should_stop && should_stop(); };

    clear_entries();
    path_entry_counts.clear();
    scan_rejected.clear();

    auto pattern = juce::String (base_file_pattern);

    if (scan_pattern.isNotEmpty())
        pattern += ";" + scan_pattern;

    // Every folder is listed first, so that the progress counts files rather than folders.
    std::vector<qdk_platform::Folder_Listing> listings;
    int total = 0;

    for (const auto& path : paths)
    {
        if (stopped())
            return false;

        const auto folder = file_of (path);
        // A folder that is missing still gets an empty listing, so that listing i belongs to path
        // i. Entries carry this index.
        listings.push_back (folder.isDirectory() ? qdk_platform::list_files (folder, pattern)
                                                 : qdk_platform::Folder_Listing());
        total += listings.back().files.size();
    }

    int done = 0;

    for (int i = 0; i < (int) listings.size(); ++i)
    {
        int added = 0;

        // These files are only reported: their names could not be read, so they are not opened.
        for (const auto& skipped : listings[(size_t) i].skipped)
            scan_rejected.add (skipped + unreadable_name_note);

        for (const auto& file : listings[(size_t) i].files)
        {
            if (stopped())
                return false;

            scan_file (file, i, added);

            // The file just finished is included: the third of 40 files reports 0.075 and the last
            // one 1.
            if (progress)
                progress ((double) ++done / (double) juce::jmax (1, total));
        }

        // Pushed once per folder, also when nothing was added, to stay in step with paths.
        path_entry_counts.push_back (added);
    }

    // A stop asked for during the last file still counts as a stop.
    return !stopped();
}

// Replaces the entries with those of a finished scan and leaves the scanned database empty. The
// order matters: attributes are remembered before the old entries go, folder indexes are
// translated before packs are pruned, and the file is written last.
void BrowserDB::adopt_scan (BrowserDB& scanned)
{
    // Assigned attributes follow the patch content, not the file, through the rebuild: they are
    // taken from what this database holds now, so that nothing set while the scan ran is lost.
    std::map<juce::String, std::array<int, 3>> remembered;

    // An id held by several packs is remembered once, with the values of the last one walked.
    for (const auto& [pack_name, members] : entries)
        for (const auto& [id, e] : members)
            remembered[id] = {e.user_category, e.user_genre, e.rating};

    entries = std::move (scanned.entries);
    packs = std::move (scanned.packs);
    pack_name_counts = std::move (scanned.pack_name_counts);
    // Brings the moved-from containers back to a defined, empty state.
    scanned.clear_entries();

    // The search paths may have changed since the scan began: its counts and entries are carried
    // over by folder, and entries of a folder no longer listed are dropped.
    path_entry_counts.assign ((size_t) paths.size(), 0);

    // If the scan covered A, B and C and B has since been removed, the count of C moves from place
    // 2 to place 1. A folder added meanwhile keeps 0.
    for (int i = 0; i < scanned.paths.size() && i < (int) scanned.path_entry_counts.size(); ++i)
        if (const auto now = paths.indexOf (scanned.paths[i]); now >= 0)
            path_entry_counts[(size_t) now] = scanned.path_entry_counts[(size_t) i];

    bool dropped = false;

    for (auto& [pack_name, members] : entries)
    {
        for (auto it = members.begin(); it != members.end();)
        {
            auto& e = it->second;
            // An index outside the scanned paths is treated like a folder that is gone. This can
            // happen because scan handlers may add entries too.
            const auto now =
                e.index >= 0 && e.index < scanned.paths.size() ? paths.indexOf (scanned.paths[e.index]) : -1;

            if (now < 0)
            {
                auto& names = pack_name_counts[pack_name];

                // The name has to be erased at zero, not just counted down: add_preset_entry takes
                // a name as used as soon as it has a place in this map, whatever its number.
                if (--names[e.name] <= 0)
                    names.erase (e.name);

                // Last use of e: erasing ends its lifetime and gives the next entry, so the loop
                // must not advance as well.
                it = members.erase (it);
                dropped = true;
                continue;
            }

            // From here the index refers to the live paths, no longer to the scan's.
            e.index = now;

            // Content not seen before keeps the values the scan gave it.
            if (auto found = remembered.find (e.id); found != remembered.end())
            {
                e.user_category = found->second[0];
                e.user_genre = found->second[1];
                e.rating = found->second[2];
            }

            ++it;
        }
    }

    // Runs backwards so that removing a pack does not shift those still to be checked, and not at
    // all when nothing was dropped.
    for (int i = packs.size(); dropped && --i >= 0;)
    {
        if (entries[packs[i]].empty())
        {
            // The pack's name is read from the list for both maps, so the list lets go of it last.
            entries.erase (packs[i]);
            pack_name_counts.erase (packs[i]);
            packs.remove (i);
        }
    }

    if (!scanned.scan_rejected.isEmpty())
        qdk_midi::FileIO::show_stacking_alert (scan_alert_title,
                                               scan_alert_text + scanned.scan_rejected.joinIntoString (", "));

    // Saved only now, when indexes and attributes have their final values.
    write_xml();
}

// Offers the file to the scan handler first, then reads it by its extension. The count in added
// grows by the new entries only, so a file can be read well and add nothing.
void BrowserDB::scan_file (const juce::File& file, int path_index, int& added)
{
    if (scan_handler)
    {
        const auto [handled, count] = scan_handler (file, preview_preset, path_index, *this);

        if (handled)
        {
            added += count;
            return;
        }
    }

    const bool read = file.getFileExtension() == sysex_extension ? scan_sysex (file, path_index, added)
                                                                 : scan_xml (file, path_index, added);

    // The readers return false only for files the user should hear about, not for each file
    // without entries.
    if (!read)
        scan_rejected.add (file.getFileName());
}

void BrowserDB::add_single_file_entry (const juce::File& file, int path_index, int& added)
{
    // The caller must have found the preview patch and brought its image up to date, as the id is
    // made from that image.
    auto* preview = preview_patch();

    if (add_preset_entry (preview, path_index, file.getFullPathName(), preview->get_name (false, false), -1,
                          digest_of (preview->image.data)))
        ++added;
}

// Tries the file as a single patch first and as a patch list second. Returns false when the file
// should be reported as unreadable.
bool BrowserDB::scan_xml (const juce::File& file, int path_index, int& added)
{
    auto* preview = preview_patch();
    auto* bank = preview_bank();

    // With nothing to read through, the file is passed over without blaming it.
    if (preview == nullptr || bank == nullptr)
        return true;

    if (qdk_midi::FileIO::read_preset_xml (file, preview, false))
    {
        // The XML fills the patch's values; they are encoded here so that the digest covers this
        // patch and not the image left by the last one.
        preview->write_to_sysex_buffer (false, false);
        add_single_file_entry (file, path_index, added);
        return true;
    }

    const auto document = qdk_app::SafeXmlTree::read_file (file);

    if (!document.ok())
        return false;

    // Another program's document: not ours to report.
    if (!document.root().has_tag_name (qdk_midi::FileIO::document_prefix + bank->get_name()))
        return true;

    const auto patches = qdk_midi::copy_patch_list (document.root());

    // A list that cannot be copied is refused before a single entry of it is added.
    if (!patches)
        return false;

    // The place in the list becomes the entry's offset, which load_xml counts up to again.
    int j = 0;

    for (const auto& patch : *patches)
    {
        patch.read_into (*preview);
        preview->write_to_sysex_buffer (false, false);

        if (add_preset_entry (preview, path_index, file.getFullPathName(), patch.element->getStringAttribute ("name"),
                              j, digest_of (preview->image.data)))
            ++added;

        // Also raised when the patch was a duplicate, or the offsets of all later patches would be
        // one too low.
        ++j;
    }

    return true;
}

// Accepts a file holding exactly one message or exactly one bank, told apart by size alone.
// Returns false for anything else, and also for a bank with foreign messages, whose own patches
// are still listed.
bool BrowserDB::scan_sysex (const juce::File& file, int path_index, int& added)
{
    auto* preview = preview_patch();
    auto* bank = preview_bank();

    if (preview == nullptr || bank == nullptr)
        return true;

    const auto header = preview->image.layout.header_length;
    const auto image_length = image_length_of (*preview);
    // One byte follows the image and closes the message: a header of 8 and an image of 200 make
    // 209 bytes.
    const auto message_length = header + image_length + 1;

    // Without a usable layout no size could be compared and the bank loop would have no sound
    // step.
    if (header < 0 || image_length <= 0)
        return false;

    if (file.getSize() == message_length)
    {
        const auto in = qdk_platform::open_regular_file (file);
        const auto message =
            in != nullptr ? qdk_midi::FileIO::read_patch_image (*in, message_length, {}, -1, {}) : nullptr;

        if (message == nullptr || !is_own_image (*preview, message.get() + header, image_length))
            return false;

        // Only the image is kept, without the header and the closing byte, so ids do not depend on
        // them.
        preview->image.data.assign (message.get() + header, message.get() + header + image_length);

        // The entry is named after the preview patch, so the stored name has to be set before it
        // is added.
        if (const auto stored = preview->image.layout.get_name (preview->image.data.data()); stored.isNotEmpty())
            preview->set_name (stored, false);

        // Comes before adding, because the entry's category and genre are taken from the preview
        // patch.
        preview->read_image_attributes();
        add_single_file_entry (file, path_index, added);
        return true;
    }

    // A bank is listed only in the one form the browser loads back: the bank's count of whole
    // messages. Any other size would list entries that cannot be opened.
    const auto bank_bytes = sysex_bank_bytes (*bank, message_length);

    // Checked before reading, so a file of the wrong size costs no memory.
    if (file.getSize() != bank_bytes || bank_bytes > max_sysex_file_bytes)
        return false;

    const auto bytes = read_whole (file);

    // The file can change or fail between the size check and the read; past this line the loop may
    // rely on the full length.
    if ((juce::int64) bytes.getSize() != bank_bytes)
        return false;

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    bool all_own = true;

    // The size is a whole number of messages, so the last one ends with the data: 128 messages of
    // 209 bytes start at 0, 209 and so on up to 26543.
    for (juce::int64 position = 0; position < bank_bytes; position += message_length)
    {
        const auto* image = data + position + header;

        // Only this instrument's patches become entries; the file is named if any message is not.
        if (!is_own_image (*preview, image, image_length))
        {
            all_own = false;
            continue;
        }

        preview->image.data.assign (image, image + image_length);
        preview->read_image_attributes();

        // The position fits an int because the bank is at most 64 MiB. A patch already in this
        // pack is refused and the loop goes on.
        if (add_preset_entry (preview, path_index, file.getFullPathName(),
                              preview->image.layout.get_name (preview->image.data.data()), (int) position,
                              digest_of (preview->image.data)))
            ++added;
    }

    return all_own;
}

//==============================================================================
bool BrowserDB::add_preset_entry (qdk_app::Preset_Interface* preview, int path_index, const juce::String& path,
                                  const juce::String& entry_name, int offset, const juce::String& id)
{
    // From here an entry is built and stored under its pack; the result is false when the pack
    // already holds this content.
    const auto* bank = preview_bank();
    Entry entry;
    entry.index = path_index;
    entry.type = offset != -1 ? 1 : 0;
    entry.offset = offset;
    entry.id = id;
    entry.path = path;
    entry.name = entry_name;

    // Without a preview patch the entry keeps its default category and genre.
    if (preview != nullptr)
    {
        entry.category = value_or_none (*preview, bank != nullptr ? bank->get_category_path() : default_category_path);
        entry.genre = value_or_none (*preview, bank != nullptr ? bank->get_genre_path() : default_genre_path);
    }

    // The pack name is derived from the entry, so path and type have to be set before this.
    const auto pack_name = entry.get_file_name();

    // The pack list names the packs the entries hold: a pack new to the entries is new to it.
    auto [found, new_pack] = entries.try_emplace (pack_name);

    if (new_pack)
        packs.add (pack_name);

    auto& pack = found->second;

    // Content is unique within a pack only; the same patch may appear in another pack.
    if (pack.count (id) != 0)
        return false;

    const auto& names = pack_name_counts[pack_name];

    // Each try starts from the given name: a third "Lead" becomes "Lead(2)", not "Lead(1)(1)".
    for (int k = 1; names.count (entry.name) != 0; ++k)
        entry.name = entry_name + "(" + juce::String (k) + ")";

    // Called while the entry is still whole, since storing moves it away.
    on_entry_added (entry, preview);
    store (std::move (entry));
    return true;
}

//==============================================================================
void BrowserDB::send_to_edit_slot()
{
    auto* preview = preview_patch();

    // Sends the image as it stands, so callers must have encoded the patch by then.
    if (auto* services = preview != nullptr ? preview->get_services() : nullptr)
        services->send_edit_patch (preview->image.data);
}

// Loads an entry into the preview patch and, with apply set, also shows it and sends it to the
// edit slot. The result is empty when the entry has no path or its file is gone.
juce::String BrowserDB::load_file (const Entry& entry, bool apply)
{
    juce::String result;
    const auto file = file_of (entry.path);

    if (entry.path.isEmpty() || !file.existsAsFile())
        return result;

    // A handler that takes the entry replaces the built-in loading entirely.
    if (load_handler && load_handler (&entry, preview_preset, entry.offset))
    {
        if (apply && preview_preset != nullptr)
        {
            result = preview_preset->get_name (false, false);

            if (auto* preview = preview_patch())
                preview->load_gui ({});

            send_to_edit_slot();
        }

        return result;
    }

    // Both loaders use the patch and the bank without checking them again.
    if (preview_patch() == nullptr || preview_bank() == nullptr)
        return result;

    if (file.getFileExtension() != xml_extension)
        load_sysex (entry, apply, result);
    else
        load_xml (entry, apply, result);

    return result;
}

// Cuts one message out of the file, checks it and decodes it into the preview patch. The sizes are
// worked out as in scan_sysex, which the stored offset relies on.
bool BrowserDB::load_sysex (const Entry& entry, bool apply, juce::String& result)
{
    auto* preview = preview_patch();
    auto* bank = preview_bank();
    const auto file = file_of (entry.path);
    const auto header = preview->image.layout.header_length;
    const auto image_length = image_length_of (*preview);
    const auto message_length = header + image_length + 1;
    std::unique_ptr<unsigned char[]> message;

    if (header < 0 || image_length <= 0)
        return false;

    if (entry.offset == -1)
    {
        // The same length as in the scan is asked for; a null result ends the load further down.
        message = qdk_midi::FileIO::read_file_bytes (file, message_length, {}, false, {});

        // A file that no longer holds one of this instrument's patches loads nothing.
        if (message != nullptr && !is_own_image (*preview, message.get() + header, image_length))
            message = nullptr;
    }
    else
    {
        const auto expected = sysex_bank_bytes (*bank, message_length);
        // A file of another size is not read; the empty block then fails the checks below and
        // leads to the alert.
        const auto bytes = file.getSize() == expected ? read_whole (file) : juce::MemoryBlock();
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());

        // The file must still be the bank that was scanned, and the message must lie inside it and
        // be one of this instrument's patches.
        if ((juce::int64) bytes.getSize() == expected && expected > 0 && entry.offset >= 0 &&
            (juce::int64) entry.offset + message_length <= expected &&
            is_own_image (*preview, data + entry.offset + header, image_length))
        {
            // Copied out so that single files and banks leave the same kind of buffer for the
            // steps below.
            message = std::make_unique<unsigned char[]> ((size_t) message_length);
            std::memcpy (message.get(), data + entry.offset, (size_t) message_length);
        }
        else
        {
            qdk_midi::FileIO::show_stacking_alert (cannot_read_title, file.getFullPathName());
        }
    }

    if (message == nullptr)
        return false;

    preview->image.data.assign (message.get() + header, message.get() + header + image_length);
    // Decodes the image assigned just above, so the two lines must stay in this order.
    preview->load_from_sysex_buffer (true, false, -1);

    if (apply)
    {
        preview->load_gui ({});
        result = preview->image.layout.get_name (preview->image.data.data());
        send_to_edit_slot();
    }

    return true;
}

// Reads the entry's patch back by the same two forms scan_xml accepts, and alerts the user when it
// cannot.
bool BrowserDB::load_xml (const Entry& entry, bool apply, juce::String& result)
{
    auto* preview = preview_patch();
    auto* bank = preview_bank();
    const auto file = file_of (entry.path);
    bool loaded = false;

    if (entry.offset == -1)
    {
        loaded = qdk_midi::FileIO::read_preset_xml (file, preview, false);
    }
    else
    {
        const auto document = qdk_app::SafeXmlTree::read_file (file);

        // The root tag is checked again because the file may have been replaced since the scan.
        if (document.ok() && document.root().has_tag_name (qdk_midi::FileIO::document_prefix + bank->get_name()))
        {
            int j = 0;

            for (auto child = document.root().first_child_element(); child; child = child.next_sibling_element())
            {
                // Elements are counted from 0: an offset of 2 passes over two of them and reads
                // the third.
                if (j++ != entry.offset)
                    continue;

                if (const auto patch = qdk_midi::Patch_Copy::of (child); patch.element != nullptr)
                {
                    patch.read_into (*preview);
                    // The scan named the entry from this attribute too, so the patch gets the name
                    // the file gives it.
                    preview->set_name (patch.element->getStringAttribute ("name"), false);
                    loaded = true;
                }

                // Only the one element is tried: if it is no usable patch, a neighbour is not
                // loaded in its place.
                break;
            }
        }
    }

    if (!loaded)
    {
        qdk_midi::FileIO::show_alert (cannot_read_title, file.getFullPathName());
        return false;
    }

    if (apply)
    {
        preview->load_gui ({});
        // The XML filled the values and not the image, so they are encoded before the image is
        // sent. load_sysex needs no such step, as it starts from the image.
        preview->write_to_sysex_buffer (false, false);
        send_to_edit_slot();
    }

    result = preview->get_name (false, false);
    return true;
}
} // namespace qdk_audio_app
