/*
 * Saves and loads a whole bank of presets as XML, either as one document or as a folder with one
 * file per slot. The folder form ties files to slots only by the number at the start of the file
 * name: the writer puts the slot index plus one there and the reader turns it back. The one-file
 * form runs through the shared choosers, whose callbacks do the work once a file is known. Results
 * go back through a done callback that may be empty. The callbacks hold the bank as a raw pointer,
 * so it must outlive an open dialog.
 */
#include "library/FileIO.h"
#include "library/FileIO_Texts.h"
#include "library/XmlValues.h"

#include "app/SafeFileName.h"
#include "platform/SafeFileWriter.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "platform/FolderListing.h"

#include <climits>
#include <memory>

namespace qdk_midi
{
namespace
{
using namespace file_texts;
const juce::String load_bank_title = "Load Bank";
const juce::String save_bank_title = "Save Bank";

const juce::String bank_folder_extension = ".xml";

/** The name without its extension, unless the dot is the name's first character. */
juce::String without_extension (const juce::String& file_name)
{
    // Only the last dot counts, so "Live.v2.xml" gives "Live.v2". In ".xml" the dot is at index 0
    // and the name stays whole, as does a name without a dot, where the search gives -1.
    const auto dot = file_name.lastIndexOfChar ('.');
    return dot >= 1 ? file_name.substring (0, dot) : file_name;
}
} // namespace

// The test matters because calling an empty std::function throws std::bad_function_call.
void FileIO::finish (const std::function<void (bool)>& done, bool ok)
{
    if (done)
        done (ok);
}

// Index 0 and the name Init give "1 - Init.xml" if the sanitiser leaves the text alone. The number
// must stay in front, since read_bank_folder finds the slot by it.
juce::String FileIO::bank_folder_file_name (const Preset& preset)
{
    const auto stem = juce::String (preset.index + 1) + " - " + preset.get_name (false, false);
    // The sanitiser's bound, not the file system's 255 bytes: the safe writer's temporary file
    // beside the target needs a longer name than the target's.
    return qdk_app::safe_file_name (stem) + bank_folder_extension;
}

// Both folder readers take a result below 1 as "no slot" and skip the file.
int FileIO::leading_number (const juce::String& file_name)
{
    return decimal_value (file_name);
}

//==============================================================================
void FileIO::save_bank (const juce::String& path_or_pattern, qdk_app::AudioApp_Interface*, Presets* bank,
                        bool folder_form, bool use_dialog, int first_slot, int slot_count,
                        std::function<void (bool)> done, bool announce)
{
    if (bank == nullptr)
        return;

    // In both arguments -1 asks for the default. A first_slot of 8 with a slot_count of -1 in a
    // bank of 128 gives 8 and 128, a range that runs past the end; write_bank_folder cuts it.
    const auto first = first_slot == -1 ? 0 : first_slot;
    const auto count = slot_count == -1 ? bank->get_count() : slot_count;

    if (folder_form)
    {
        if (!use_dialog)
            return write_bank_folder (path_or_pattern, bank, first, count, std::move (done));

        choose_dir ("Save Folder", normalise_pattern (path_or_pattern),
                    [bank, first, count, done = std::move (done)] (const juce::String& folder)
                    {
                        if (folder.isEmpty())
                            return finish (done, false);

                        // The lambda is not mutable, so its captured done is const and is passed
                        // on as a copy.
                        write_bank_folder (folder, bank, first, count, done);
                    });
        return;
    }

    // The chooser gets done itself; the lambda states its outcome by the bool it returns.
    choose_file_to_save (save_bank_title, path_or_pattern, use_dialog, bank->get_file_name(), std::move (done),
                         [bank, first, count, announce] (const juce::File& file)
                         {
                             // The root tag carries the bank's name, which load_bank compares
                             // before it reads any entry.
                             juce::XmlElement root (document_prefix + bank->get_name());
                             bank->write_entries (root, first, count);

                             // The next save dialog offers this name even when the write fails.
                             bank->set_file_name (without_extension (file.getFileName()));

                             if (!qdk_app::SafeFileWriter::write (file, root.toString()))
                             {
                                 show_stacking_alert (cannot_write_title, file.getFullPathName());
                                 return false;
                             }

                             // The announce flag silences only the success message; a failed write
                             // is shown in either case.
                             if (announce)
                                 show_stacking_alert (save_bank_title, "Saved " + file.getFileName() + " successfully");

                             return true;
                         });
}

// Goes on after a failed file, so that one bad slot does not cost the others. The result is true
// only if no write failed, and a range without presets counts as success.
void FileIO::write_bank_folder (const juce::String& folder_path, Presets* bank, int first_slot, int slot_count,
                                std::function<void (bool)> done)
{
    const juce::File folder (folder_path);
    bool all_written = bank != nullptr && folder_path.isNotEmpty();
    juce::String first_failure;

    if (all_written)
    {
        // Added in 64 bits, because the sum could overflow an int. For 120 and 128 in a bank of
        // 128 the end is min (248, 128) = 128, so slots 120 to 127 are written.
        const auto end = juce::jmin ((juce::int64) first_slot + slot_count, (juce::int64) bank->get_count());

        for (int i = juce::jmax (0, first_slot); i < end; ++i)
        {
            auto* preset = bank->get (i, false, true, true);

            if (preset == nullptr)
                continue;

            // One name component, so that a patch name can never place the file outside the folder.
            const auto file = folder.getChildFile (bank_folder_file_name (*preset));
            bool written = false;
            // The flag is read right after this call, so write_preset_xml has to call back before
            // it returns; the captured reference is valid no longer than the loop pass.
            write_preset_xml (file.getFullPathName(), 0, preset, false, [&written] (bool ok) { written = ok; });

            if (!written)
            {
                all_written = false;

                // Keeps the first path only, so a read-only folder gives one alert instead of one
                // per slot.
                if (first_failure.isEmpty())
                    first_failure = file.getFullPathName();
            }
        }
    }

    if (first_failure.isNotEmpty())
        show_alert (cannot_write_title, first_failure);

    finish (done, all_written);
}

//==============================================================================
void FileIO::load_bank (const juce::String& path_or_pattern, qdk_app::AudioApp_Interface*, Presets* bank,
                        bool folder_form, bool use_dialog, int target_bank, std::function<void (bool)> done,
                        bool confirm)
{
    if (bank == nullptr)
        return;

    if (folder_form)
    {
        if (!use_dialog)
            return read_bank_folder (path_or_pattern, bank, std::move (done));

        choose_dir ("Load Folder", normalise_pattern (path_or_pattern),
                    [bank, done = std::move (done)] (const juce::String& folder)
                    {
                        if (folder.isEmpty())
                            return finish (done, false);

                        read_bank_folder (folder, bank, done);
                    });
        return;
    }

    // Only the dialog takes a list of patterns. Without it the text is the path itself, and a
    // suffix would name another file.
    const auto pattern_or_path = use_dialog ? path_or_pattern + ";*.xml" : path_or_pattern;

    choose_file_to_load (
        load_bank_title, pattern_or_path, use_dialog,
        [bank, target_bank, confirm, done = std::move (done)] (juce::InputStream* in, const juce::String& name)
        {
            if (in == nullptr)
                return finish (done, false);

            // Read now: the stream is gone by the time the user answers.
            auto document = std::make_shared<qdk_app::SafeXmlTree> (read_xml_document (*in));

            // Applies the parsed document, at once or when the user has answered. It captures by
            // value because it can outlive this callback, and its copies share one tree through
            // the shared pointer. Parse errors are shown here, so with a question they appear
            // after the answer.
            const auto load = [bank, target_bank, confirm, done, name, document] (int answer)
            {
                if (answer == 0)
                    return finish (done, false);

                if (!document->ok())
                {
                    show_stacking_alert (cannot_parse_title, name + ": " + document->error());
                    return;
                }

                if (!document->root().has_tag_name (document_prefix + bank->get_name()))
                {
                    show_stacking_alert (invalid_patch_title, name + " (" + bank->get_name() + ")");
                    return;
                }

                // These two fields are parameters that read_entries takes through the bank. They
                // are set just before the call and reset just after it, ahead of the early return,
                // so that a failed read cannot leave them set for the next one.
                bank->target_bank = target_bank;
                bank->auto_save_on_read = confirm;
                const auto read = bank->read_entries (document->root());
                bank->target_bank = -1;
                bank->auto_save_on_read = false;

                if (!read)
                    return finish (done, false);

                bank->set_file_name (name.upToLastOccurrenceOf (".", false, false));

                if (confirm)
                    show_stacking_alert (load_bank_title, "Loaded " + name + " successfully");

                finish (done, true);
            };

            // Every answer but 0 means yes, so the silent load passes 1 and goes through the same
            // checks.
            if (!confirm)
                return load (1);

            const auto into = target_bank == -1 ? juce::String() : " into bank " + bank->get_bank_letter (target_bank);
            dialogs().ask (juce::MessageBoxOptions()
                               .withIconType (juce::MessageBoxIconType::QuestionIcon)
                               .withTitle (load_bank_title)
                               .withMessage ("Load " + name + into + "?")
                               .withButton ("Ok")
                               .withButton ("Cancel"),
                           load);
        });
}

// Loads each file into the slot its name gives. One file read is enough for success; a missing
// folder or one without usable files reports false.
void FileIO::read_bank_folder (const juce::String& folder_path, Presets* bank, std::function<void (bool)> done)
{
    const juce::File folder (folder_path);
    int read = 0;

    if (bank != nullptr && folder_path.isNotEmpty() && folder.isDirectory())
    {
        const auto listing = qdk_platform::list_files (folder, "*.xml");
        report_unreadable_names (folder, listing.skipped);

        for (const auto& file : listing.files)
        {
            const auto number = leading_number (file.getFileName());

            // With 128 slots the numbers 1 to 128 pass and become the indices 0 to 127. Two files
            // with the same number are both read into that slot, in listing order.
            if (number < 1 || number > bank->get_count())
                continue;

            if (read_preset_xml (file, bank->get (number - 1, false, true, true), true))
                ++read;
        }
    }

    finish (done, read > 0);
}
} // namespace qdk_midi
