#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

#include "app/BrowserDB_Interface.h"

namespace qdk_app
{
class AudioApp_Interface;
class Preset_Interface;
} // namespace qdk_app

namespace qdk_midi
{
class Preset;
class Presets;
} // namespace qdk_midi

namespace qdk_vx::Zorva
{
/** The ".zorva" bank archive: a ZIP of one bank's 128 raw patch images, slot 0 first, each named
    by its slot as two lower-case hex digits, the patch name and ".patch", then "list.xml".
*/
namespace bank_archive
{
constexpr int slot_count = 128;
constexpr int compression_level = 9;
constexpr juce::uint8 stored_first_byte = 0x98; // byte 0 of every stored image, whatever the image held
constexpr int slot_digits = 2;
constexpr auto extension = "zorva";
constexpr auto file_pattern = "*.zorva";
constexpr auto entry_suffix = ".patch";
constexpr auto list_entry_name = "list.xml";
constexpr auto list_tag = "list";
constexpr auto list_item_tag = "patch";
constexpr auto save_title = "Save Zorva Bank";
constexpr auto load_title = "Load Zorva Bank";
constexpr auto default_file_name = "patches";
constexpr auto category_value_name = "Category";

/** An archive or entry past this is not one this edition wrote: it is refused rather than read. */
constexpr juce::int64 max_archive_bytes = 64 * 1024 * 1024;
constexpr juce::int64 max_entry_bytes = 1024 * 1024;

/** The archive holds 128 patches and its list; one that declares more entries than this is refused
    before any entry is read (each entry costs a decompression, and entries may overlap).
*/
constexpr int max_archive_entries = 256;

constexpr auto not_archive_title = "Load Zorva Bank";
constexpr auto not_archive_text = " is not a Zorva bank: nothing was loaded.";
constexpr auto damaged_title = "Damaged Zorva Bank";
constexpr auto damaged_text = "These entries are damaged and were not read:\n";
} // namespace bank_archive

/** The entry name of a slot without ".patch": "0a" + the patch name made safe for a file name. */
juce::String archive_entry_name (int slot, const juce::String& patch_name);

/** The slot an entry name gives: its first two characters read as hex; -1 when they do not begin
    with a hex digit, -2 when the number is not a slot of one bank.
*/
int archive_entry_slot (const juce::String& entry_name);

/** Writes bank `bank` of the list as an archive; false when the stream refused the bytes. */
bool write_bank_archive (juce::OutputStream& stream, qdk_midi::Presets& list, int bank);

/** Bank mode: every ".patch" entry goes into its slot of bank `bank` of the list, which is decoded
    and auto-saved. Browser mode: every entry is decoded into the main bank's temporary patch 0 and
    added to the application's browser database. Returns the number of browser entries added (0 in
    bank mode).
*/
int read_bank_archive (qdk_app::AudioApp_Interface* app, bool browser_mode, const juce::File& file,
                       juce::InputStream& stream, int path_index, qdk_midi::Presets* list, int bank);

/** Loads the entry at entry_index into the patch; true when an entry was loaded. */
bool load_archive_entry (juce::InputStream& stream, qdk_midi::Preset& patch, int entry_index);

/** The patch bar's bank save and load: each returns at once and works when the user has chosen.
    `loaded` runs once the chosen archive has been read into the list (not when the dialog was
    cancelled or the file was not an archive), so that whoever shows the list can refresh it then.
*/
bool save_bank_dialog (qdk_midi::Presets* list, int bank);
bool load_bank_dialog (qdk_midi::Presets* list, int bank, std::function<void()> loaded = {});

/** The browser database's scan handler for "*.zorva": (handled, entries added). Only a ZIP archive
    is handled; any other file is left to the database's own readers, so plain patch files in the
    same folders are indexed too. The entries go into `database` and are decoded through `preview`,
    the scan's own working patch, so that a scan running on a worker thread touches neither the
    application's database nor its patches; without them (message thread only) the application's
    database and the main bank's temporary patch 0 serve.
*/
std::pair<bool, int> archive_scan_handler (qdk_app::AudioApp_Interface* app, const juce::File& file,
                                           qdk_app::Preset_Interface* preview, int path_index,
                                           qdk_app::BrowserDB_Interface* database = nullptr);

/** The browser database's load handler: true only when an entry was loaded into the patch, so
    that the database loads any other file its own way and never applies a patch it did not load.
*/
bool archive_load_handler (const qdk_app::BrowserDB_Interface::Entry* entry, qdk_app::Preset_Interface* patch,
                           int entry_index);

/** Registers both handlers with the database, with the pattern "*.zorva". */
void install_archive_handlers (qdk_app::AudioApp_Interface* app, qdk_app::BrowserDB_Interface& database);
} // namespace qdk_vx::Zorva
