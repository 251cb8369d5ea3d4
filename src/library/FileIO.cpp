/*
 * Moves patches, banks and whole application states between memory and disk, and shows the
 * choosers and alerts this needs. choose_file_to_load and choose_file_to_save work either on a
 * path, finishing before they return, or through a dialog, whose answer arrives later in a
 * callback; the bank and state functions pass their own reader or writer to them. XML input is
 * read through read_capped before it is parsed, and XML output is turned into text in full before
 * SafeFileWriter gets it. A single patch is loaded in two steps, parse_preset_file and then
 * read_preset_document, and only the second touches the Preset. The current dialogs, the last save
 * folder and the alert flag are shared by the whole process and belong to the message thread.
 */
#include "library/FileIO.h"
#include "library/FileIO_Texts.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/SafeXmlReader.h"
#include "library/PatchCopy.h"
#include "library/PatchXmlHelpers.h"
#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"
#include "params/Parameters.h"
#include "platform/SafeFileWriter.h"
#include "platform/FolderListing.h"

#include <cstring>
#include <optional>

namespace qdk_midi
{
namespace
{
/** The platform's own choosers and alerts. A chooser lives until its answer has been handled; it
    is released from the message loop afterwards, never from inside its own callback.
*/
struct NativeDialogs final : FileIO::Dialogs
{
    // The chooser is owned by its own callback: once this function returns, the shared pointer
    // captured in the lambda is what keeps it alive until the user answers.
    template <typename Answer> static void launch (const FileIO::ChooserRequest& request, Answer answer)
    {
        auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initial, request.patterns, true);
        auto* raw = chooser.get();
        raw->launchAsync (request.flags,
                          [chooser, answer = std::move (answer)] (const juce::FileChooser& fc) mutable
                          {
                              answer (fc);
                              // The move empties the capture and makes the posted message the
                              // owner. The empty body is enough, because destroying the message
                              // drops the pointer.
                              juce::MessageManager::callAsync ([keep = std::move (chooser)] {});
                          });
    }

    void open_file (const FileIO::ChooserRequest& request, std::function<void (const juce::URL&)> answer) override
    {
        // Cancelling gives an empty URL that is still passed on; choose_file_to_load tests for it.
        launch (request, [answer = std::move (answer)] (const juce::FileChooser& fc) { answer (fc.getURLResult()); });
    }

    void save_file (const FileIO::ChooserRequest& request, std::function<void (const juce::File&)> answer) override
    {
        launch (request, [answer = std::move (answer)] (const juce::FileChooser& fc) { answer (fc.getResult()); });
    }

    void choose_folder (const FileIO::ChooserRequest& request, std::function<void (const juce::File&)> answer) override
    {
        launch (request, [answer = std::move (answer)] (const juce::FileChooser& fc) { answer (fc.getResult()); });
    }

    void show_alert (const juce::MessageBoxOptions& options, std::function<void()> dismissed) override
    {
        juce::AlertWindow::showAsync (options,
                                      [dismissed = std::move (dismissed)] (int)
                                      {
                                          // show_stacking_alert passes an empty function, and
                                          // calling that would throw.
                                          if (dismissed)
                                              dismissed();
                                      });
    }

    void ask (const juce::MessageBoxOptions& options, std::function<void (int)> answer) override
    {
        juce::AlertWindow::showAsync (options,
                                      [answer = std::move (answer)] (int result)
                                      {
                                          if (answer)
                                              answer (result);
                                      });
    }
};

// Returned by reference so that set_dialogs can replace the object behind it. The native dialogs
// are made on first use.
std::shared_ptr<FileIO::Dialogs>& current_dialogs()
{
    static std::shared_ptr<FileIO::Dialogs> dialogs = std::make_shared<NativeDialogs>();
    return dialogs;
}

// Process-wide, message thread only; never stored, so every run starts in the documents folder.
std::optional<juce::File>& save_folder()
{
    // Empty until last_save_folder is first asked or a save dialog is answered.
    static std::optional<juce::File> folder;
    return folder;
}

// True while an alert from show_alert is up: set there and cleared when that alert is dismissed.
// show_stacking_alert neither reads nor sets it. A plain bool is enough because both places run on
// the message thread.
bool alert_open = false;

using namespace file_texts;

const juce::String too_large = "the document is too large";

/** The patch services of the application's MIDI processor, or null. */
Preset_Services* services_of (qdk_app::AudioApp_Interface* app)
{
    // Each link may be missing, so callers must be ready for null: no application, no parameters
    // object, or no services found for the processor.
    auto* parameters = app != nullptr ? app->get_parameters() : nullptr;
    return parameters != nullptr ? Preset_Services::find (parameters->midi_processor) : nullptr;
}

/** Puts back the SysEx part remembered before a whole-state file was written or read. */
void restore_sysex_part (Preset_Services* services, std::pair<int, int> remembered)
{
    // A -1 in either half means nothing was remembered. Callers start from (-1, -1) when there are
    // no services, so (2, 5) is selected again while (-1, -1) leaves the selection alone.
    if (services != nullptr && remembered.first != -1 && remembered.second != -1)
        services->select_sysex_part (remembered.first, remembered.second);
}

juce::String app_name_of (qdk_app::AudioApp_Interface& app)
{
    // Without a state the name is empty, which save_all treats as a reason not to write.
    auto* state = app.get_app_state();
    return state != nullptr ? state->app_name : juce::String();
}
} // namespace

namespace
{
/** The stream's bytes up to one past the reader's cap, or nothing when it says it holds more. */
std::optional<juce::MemoryBlock> read_capped (juce::InputStream& stream)
{
    // A stream that does not know its length reports a negative one. It passes the test below and
    // is read entirely by the second, limited step.
    const auto total = stream.getTotalLength();

    if (total > (juce::int64) qdk_app::SafeXmlReader::max_document_bytes)
        return std::nullopt;

    // One byte above the cap, so that an oversized document arrives longer than the cap instead of
    // being cut down to a size that looks allowed.
    const auto limit = (ssize_t) qdk_app::SafeXmlReader::max_document_bytes + 1;
    juce::MemoryBlock bytes;

    // A file says its size: reading that into one block saves growing the block step by step.
    if (total > 0)
    {
        bytes.setSize ((size_t) total);
        // Shrinks the block to what really came: if 1000 bytes were announced and 600 read, 600
        // remain. A failed read returns a negative count, which jmax turns into an empty block.
        bytes.setSize ((size_t) juce::jmax (0, stream.read (bytes.getData(), (int) total)));
    }

    // Whatever the stream holds beyond what it said (a file that grew), up to the cap.
    if (!stream.isExhausted())
    {
        // Appends to the bytes already read. The stream trims the block to its true size when it
        // is destroyed, so it has to go out of scope before bytes is returned.
        juce::MemoryOutputStream rest (bytes, true);
        // The limit left is at least 1, since the first step took no more than the cap. That
        // matters because a negative count would tell writeFromInputStream to read without limit.
        rest.writeFromInputStream (stream, limit - (ssize_t) bytes.getSize());
    }

    return bytes;
}
} // namespace

// Gives an owned XmlElement tree, which load_all needs because the application reads its state
// from an XmlElement.
qdk_app::SafeXmlReader::Result FileIO::read_xml (juce::InputStream& stream)
{
    const auto bytes = read_capped (stream);

    // Returned in the same form as a parse error, so callers need only one failure path.
    if (!bytes)
        return {nullptr, too_large};

    return qdk_app::SafeXmlReader::parse (bytes->getData(), bytes->getSize());
}

// Applies the same cap as read_xml but gives a tree that is walked from root(). Single patches and
// banks are read this way.
qdk_app::SafeXmlTree FileIO::read_xml_document (juce::InputStream& stream)
{
    const auto bytes = read_capped (stream);

    if (!bytes)
        return qdk_app::SafeXmlTree::refused (too_large);

    return qdk_app::SafeXmlTree::parse (bytes->getData(), bytes->getSize());
}

void FileIO::set_dialogs (std::shared_ptr<Dialogs> dialogs)
{
    // Null brings the native dialogs back, so the stored pointer is never empty and dialogs() can
    // dereference it without a test.
    current_dialogs() = dialogs != nullptr ? std::move (dialogs) : std::make_shared<NativeDialogs>();
}

// The reference is good only until the next set_dialogs, which may destroy the object; fetch it
// anew for each use instead of keeping it.
FileIO::Dialogs& FileIO::dialogs()
{
    return *current_dialogs();
}

juce::String FileIO::normalise_pattern (const juce::String& pattern)
{
    // Callers may give a bare extension or a finished pattern: "xml" becomes "*.xml", while
    // "*.xml" stays as it is.
    return pattern.startsWith ("*.") ? pattern : "*." + pattern;
}

juce::String FileIO::display_name (const juce::URL& location)
{
    // The URL's parameters are left out, so they cannot end up in the displayed name.
    const auto text = location.toString (false);
    // Cut first, unescape second: an escaped slash inside the name would otherwise be taken for a
    // folder separator. "Bank/My%20Patch.xml" gives "My Patch.xml".
    return juce::URL::removeEscapeChars (text.fromLastOccurrenceOf ("/", false, false));
}

FileIO::ChooserRequest FileIO::open_request (const juce::String& title, const juce::String& pattern)
{
    return {title,
            {},
            normalise_pattern (pattern),
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles};
}

FileIO::ChooserRequest FileIO::save_request (const juce::String& title, const juce::File& initial,
                                             const juce::String& pattern)
{
    // The question about overwriting is put by the chooser itself; choose_file_to_save does not
    // ask again once it has the answer.
    return {title, initial, normalise_pattern (pattern),
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                juce::FileBrowserComponent::warnAboutOverwriting};
}

FileIO::ChooserRequest FileIO::folder_request (const juce::String& title, const juce::String& patterns)
{
    // Unlike the file requests, the patterns are passed on without normalise_pattern. A blank
    // text, even one of spaces only, becomes "*".
    return {title,
            {},
            patterns.trim().isEmpty() ? juce::String ("*") : patterns,
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories};
}

juce::MessageBoxOptions FileIO::alert_options (const juce::String& title, const juce::String& message)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::InfoIcon)
        .withTitle (title)
        .withMessage (message)
        .withButton ("OK");
}

// pattern_or_path is a path when dialog is false and a chooser pattern when it is true. The reader
// borrows the stream: it is destroyed as soon as the reader returns, so the pointer must not be
// kept.
void FileIO::choose_file_to_load (const juce::String& title, const juce::String& pattern_or_path, bool dialog,
                                  std::function<void (juce::InputStream*, const juce::String&)> reader)
{
    if (!dialog)
    {
        // Only a regular file: a named pipe would block the open, or the read, for ever.
        const auto in = qdk_platform::open_regular_file (juce::File (pattern_or_path));

        if (in != nullptr && reader)
            reader (in.get(), pattern_or_path);

        return;
    }

    // The answer may come long after this function has returned, so the reader is moved into the
    // callback, and whatever it captured must live that long too.
    dialogs().open_file (open_request (title, pattern_or_path),
                         [reader = std::move (reader)] (const juce::URL& location)
                         {
                             // The chooser was cancelled: the reader is not called and nothing is
                             // reported.
                             if (location.isEmpty())
                                 return;

                             const auto name = display_name (location);
                             // The chooser answers with a URL, not a File, so the stream is opened
                             // through it. The timeout bounds the wait for a connection when the
                             // location is not a local file.
                             auto in = location.createInputStream (
                                 juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                     .withConnectionTimeoutMs (open_timeout_ms));

                             if (in == nullptr)
                                 show_stacking_alert (cannot_read_title, name);
                             else if (reader)
                                 reader (in.get(), name);
                         });
}

juce::File FileIO::last_save_folder()
{
    // The documents folder is looked up once; after that the stored folder is used, and
    // choose_file_to_save changes it.
    if (!save_folder().has_value())
        save_folder() = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    return *save_folder();
}

// The writer does the actual work and its result goes to completion, always in that order. A
// missing writer counts as a failed save.
void FileIO::choose_file_to_save (const juce::String& title, const juce::String& pattern_or_path, bool dialog,
                                  const juce::String& default_name, std::function<void (bool)> completion,
                                  std::function<bool (const juce::File&)> writer)
{
    if (!dialog)
    {
        // The background loader writes patch files through here: no process-wide state on this path.
        const auto ok = writer ? writer (juce::File (pattern_or_path)) : false;

        if (completion)
            completion (ok);

        return;
    }

    const auto folder = last_save_folder();
    // With a default name the chooser starts on that file inside the folder, for example
    // "A1-Bass.xml" in the last folder used; without one it starts on the folder itself.
    const auto initial = default_name.isEmpty() ? folder : folder.getChildFile (default_name);

    dialogs().save_file (save_request (title, initial, pattern_or_path),
                         [completion = std::move (completion), writer = std::move (writer)] (const juce::File& file)
                         {
                             // Cancelled: neither the writer nor the completion is called, and the
                             // remembered folder stays as it was.
                             if (file.getFullPathName().isEmpty())
                                 return;

                             // Remembered before the write, so the next dialog opens in the folder
                             // the user chose even when this write fails.
                             save_folder() = file.getParentDirectory();
                             const auto ok = writer ? writer (file) : false;

                             if (completion)
                                 completion (ok);
                         });
}

void FileIO::choose_dir (const juce::String& title, const juce::String& patterns,
                         std::function<void (const juce::String&)> continuation)
{
    dialogs().choose_folder (folder_request (title, patterns),
                             [continuation = std::move (continuation)] (const juce::File& folder)
                             {
                                 // A cancelled chooser is not filtered out here: the continuation
                                 // then gets an empty path and has to test for it.
                                 if (continuation)
                                     continuation (folder.getFullPathName());
                             });
}

// Shows one alert at a time. A message that comes while an earlier one is still open is dropped,
// which keeps a series of failures from burying the user; use show_stacking_alert where every
// message counts.
void FileIO::show_alert (const juce::String& title, const juce::String& message)
{
    // A worker thread (the patch loader) reports through here too; alerts belong to the message thread.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // The texts are copied into the message, and the second call then runs on the message
        // thread, so alert_open is never touched from a worker.
        juce::MessageManager::callAsync ([title, message] { show_alert (title, message); });
        return;
    }

    if (alert_open)
        return;

    // Set before the call: dialogs that report the dismissal at once would otherwise clear the
    // flag first and have it set afterwards, and no later alert would be shown.
    alert_open = true;
    dialogs().show_alert (alert_options (title, message), [] { alert_open = false; });
}

// Gathers all names into one alert, one full path per line, so that a folder with many of them
// does not open many windows. An empty list shows nothing.
void FileIO::report_unreadable_names (const juce::File& folder, const juce::StringArray& names)
{
    if (names.isEmpty())
        return;

    juce::StringArray paths;

    for (const auto& name : names)
        paths.add (folder.getFullPathName() + juce::File::getSeparatorString() + name +
                   file_texts::unreadable_name_note);

    show_stacking_alert (file_texts::cannot_read_title, paths.joinIntoString ("\n"));
}

// Shows every message, even over an open alert. Like show_alert, it posts itself to the message
// thread when called from another one.
void FileIO::show_stacking_alert (const juce::String& title, const juce::String& message)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([title, message] { show_stacking_alert (title, message); });
        return;
    }

    dialogs().show_alert (alert_options (title, message), {});
}

// A negative size is refused before the cast, since -1 as a size_t would be an enormous length.
// Failure is reported through show_alert, so several failed writes in a row show a single alert
// while it stays open.
bool FileIO::write_file_bytes (const juce::File& file, const void* data, int size)
{
    // The old file stays until the new one is complete: a failed write must not cost the user it.
    if (size < 0 || !qdk_app::SafeFileWriter::write (file, data, (size_t) size))
    {
        show_alert (cannot_write_title, file.getFullPathName());
        return false;
    }

    return true;
}

std::unique_ptr<unsigned char[]> FileIO::read_file_bytes (const juce::File& file, int expected_size,
                                                          const std::vector<unsigned char>& header, bool alert,
                                                          const Sysex_Converter& converter)
{
    const auto in = qdk_platform::open_regular_file (file);

    // The file must have exactly the expected length, even with a header or converter, where
    // read_patch_image alone would not insist on it. A missing file and one of the wrong length
    // are answered alike.
    if (in == nullptr || in->getTotalLength() != (juce::int64) expected_size)
    {
        if (alert)
            show_stacking_alert (cannot_read_title, file.getFullPathName());

        return nullptr;
    }

    // The offset of -1 means the image starts at the first byte.
    return read_patch_image (*in, expected_size, header, -1, converter);
}

// Takes one message from the stream in one of three ways: a converter gets all the bytes and makes
// the image, a header must match before the image is cut out at start_offset, and with neither the
// stream must be exactly the message. Null means refused; otherwise the caller owns the array.
std::unique_ptr<unsigned char[]> FileIO::read_patch_image (juce::InputStream& stream, int expected_size,
                                                           const std::vector<unsigned char>& header, int start_offset,
                                                           const Sysex_Converter& converter)
{
    if (expected_size < 0)
        return nullptr;

    // Negative offsets count as 0.
    const auto offset = (size_t) juce::jmax (0, start_offset);

    // Without a header or a converter only a stream of exactly one message is taken: anything
    // else is refused before it is read, and a stream of unknown length is read no further than
    // one byte past the message, however large it is.
    if (header.empty() && !converter && stream.getTotalLength() >= 0 &&
        stream.getTotalLength() != (juce::int64) expected_size)
        return nullptr;

    juce::MemoryBlock data;

    // A converter's input may have a different length from its result, so it gets the whole
    // stream. Otherwise reading stops one byte past the image: with an expected size of 100 and
    // offset 0 at most 101 bytes are read, and the 101st shows that the stream is too long.
    if (converter)
        stream.readIntoMemoryBlock (data);
    else
        stream.readIntoMemoryBlock (data, (ssize_t) (offset + (size_t) expected_size + 1));

    const auto size = data.getSize();
    const auto* bytes = static_cast<const unsigned char*> (data.getData());

    if (!header.empty())
    {
        // Compares up to header_end or the end of the list, whichever comes first. For the header
        // 240, header_any_byte, 7, header_end, byte 0 must be 240 and byte 2 must be 7, while byte
        // 1 may be anything.
        for (size_t i = 0; i < header.size() && header[i] != header_end; ++i)
        {
            if (header[i] == header_any_byte)
                continue;

            // The length is tested first, so a stream shorter than its header is refused without
            // reading past the data.
            if (i >= size || header[i] != bytes[i])
                return nullptr;
        }
    }
    else if (size != (size_t) expected_size && !converter)
    {
        // Catches what the earlier length test could not: a stream that did not know its length,
        // or one that delivered a different number of bytes than it announced.
        return nullptr;
    }

    if (converter)
    {
        // The call requires these arguments, but their values are dropped afterwards; only the
        // returned array is used.
        int a = -1, b = -1, c = -1;
        bool flag = false;
        juce::String text;
        // Ownership passes to the unique_ptr, which releases with delete[], so a converter must
        // return an array made with new[], or null for a refusal.
        return std::unique_ptr<unsigned char[]> (converter (bytes, (int) size, false, a, b, c, flag, text));
    }

    // A header match says nothing about the length, so the cut is checked against what was read.
    if (offset > size || size - offset < (size_t) expected_size)
        return nullptr;

    // By now the image is known to fit behind the offset: with offset 6 and an expected size of
    // 100, 106 bytes pass, while 103 leave only 97 and are refused.
    auto image = std::make_unique<unsigned char[]> ((size_t) expected_size);

    // An empty block may have a null data pointer, which must not go to memcpy. The caller still
    // gets a non-null, empty image for size 0.
    if (expected_size > 0)
        std::memcpy (image.get(), bytes + offset, (size_t) expected_size);

    return image;
}
//==============================================================================
std::unique_ptr<juce::XmlElement> FileIO::make_preset_document (Preset& preset)
{
    // The bank supplies the root tag, version and type, so a preset without an owner cannot be
    // written as a document.
    auto* bank = preset.get_owner();

    if (bank == nullptr)
        return nullptr;

    // read_preset_document builds the same tag from its own bank's name and refuses anything else,
    // so the two must change together.
    auto root = std::make_unique<juce::XmlElement> (document_prefix + bank->get_name());
    auto* entry = root->createNewChildElement (patch_tag);
    entry->setAttribute ("index", preset.index);
    entry->setAttribute ("name", preset.get_name (false, false));
    entry->setAttribute ("version", bank->get_version());

    // An empty type is left out instead of being written as an empty attribute.
    if (bank->get_type_text().isNotEmpty())
        entry->setAttribute ("type", bank->get_type_text());

    preset.write (*entry);
    return root;
}

juce::String FileIO::default_preset_file_name (const Preset& preset)
{
    // Both kinds of slash are replaced because the name goes to getChildFile, which would read
    // them as folders: number "A1" and name "Bass/Lead" give "A1-Bass_Lead".
    return (preset.get_number_text (preset.index) + "-" + preset.get_name (false, true))
        .replaceCharacter ('/', '_')
        .replaceCharacter ('\\', '_');
}

void FileIO::write_preset_xml (const juce::String& path_or_pattern, int, Preset* preset, bool use_dialog,
                               std::function<void (bool)> done)
{
    // Built before any dialog opens, so the file holds the patch as it was at the call, and the
    // preset need not outlive the chooser.
    auto document = preset != nullptr ? make_preset_document (*preset) : nullptr;

    if (document == nullptr)
    {
        if (done)
            done (false);

        return;
    }

    // The owner cannot be null here: make_preset_document returns a document only for a preset
    // that has one.
    save_single_xml (path_or_pattern, preset->get_owner()->get_item_tag(), default_preset_file_name (*preset),
                     *document, use_dialog, std::move (done));
}

void FileIO::save_single_xml (const juce::String& path_or_pattern, const juce::String& subject,
                              const juce::String& default_name, const juce::XmlElement& element, bool use_dialog,
                              std::function<void (bool)> done)
{
    // The element is only borrowed and may be gone when the chooser answers, so its text is made
    // now and captured by value.
    auto text = element.toString();

    choose_file_to_save ("Save", path_or_pattern, use_dialog, default_name, std::move (done),
                         [text, subject, use_dialog] (const juce::File& file)
                         {
                             if (!qdk_app::SafeFileWriter::write (file, text))
                             {
                                 // Alerts are tied to the dialog: a caller that gave a path learns
                                 // the outcome from done alone.
                                 if (use_dialog)
                                     show_alert (cannot_write_title, file.getFullPathName());

                                 return false;
                             }

                             if (use_dialog)
                                 show_stacking_alert ("Save " + subject,
                                                      "Saved " + file.getFileName() + " successfully");

                             return true;
                         });
}

// Reports only a file that cannot be opened. A refused document gives false without an alert,
// whatever report says; read_preset_file reports both cases and tells them apart in its result.
bool FileIO::read_preset_xml (const juce::File& file, Preset* preset, bool report)
{
    return read_preset_document (parse_preset_file (file), preset, report, false) == Read_Result::read;
}

FileIO::Read_Result FileIO::read_preset_file (const juce::File& file, Preset* preset, bool report)
{
    return read_preset_document (parse_preset_file (file), preset, report, report);
}

// Takes a file parsed beforehand, so the slow reading can be done separately from the change to
// the preset.
FileIO::Read_Result FileIO::read_preset_file (const Parsed_Preset_File& parsed, Preset* preset, bool report)
{
    return read_preset_document (parsed, preset, report, report);
}

Parsed_Preset_File FileIO::parse_preset_file (const juce::File& file)
{
    // The path is kept with the result so that read_preset_document can name the file in its
    // alerts. When the open fails, opened stays false and the document is not looked at.
    Parsed_Preset_File parsed;
    parsed.file = file;

    // Only a regular file: a named pipe in a patch folder would block the open for ever, and with
    // it whoever holds the bank's lock.
    const auto in = qdk_platform::open_regular_file (file);
    parsed.opened = in != nullptr;

    if (parsed.opened)
        parsed.document = read_xml_document (*in);

    return parsed;
}

// Checks everything before it changes the preset: file opened, bank present, document parsed, root
// tag, single patch element. A file that fails one of these leaves the preset as it was.
FileIO::Read_Result FileIO::read_preset_document (const Parsed_Preset_File& parsed, Preset* preset, bool report_open,
                                                  bool report_refused)
{
    if (!parsed.opened)
    {
        if (report_open)
            show_alert (cannot_read_title, parsed.file.getFullPathName());

        return Read_Result::cannot_open;
    }

    const auto refuse = [&]
    {
        if (report_refused)
            show_alert (invalid_patch_title, parsed.file.getFullPathName());

        return Read_Result::refused;
    };

    auto* bank = preset != nullptr ? preset->get_owner() : nullptr;
    const auto& document = parsed.document;

    if (bank == nullptr || !document.ok())
        return refuse();

    const auto root = document.root();
    const auto tag = document_prefix + bank->get_name();

    // Two root tags are accepted: the prefix with the bank's name, as make_preset_document writes
    // it, and the same followed by "-" and the item tag.
    if (!root.has_tag_name (tag) && !root.has_tag_name (tag + "-" + bank->get_item_tag()))
        return refuse();

    const auto element = root.first_child_element();

    // A single-patch document holds exactly one element.
    if (!element || element.next_sibling_element() || !element.has_tag_name (patch_tag))
        return refuse();

    // The stored values are read from the document itself; the rest of the patch is small.
    const auto copy = Patch_Copy::of (element);

    // The last test before the preset is altered; from set_name on there is no way back to
    // refused.
    if (copy.element == nullptr)
        return refuse();

    // The file's name is the patch's; its image keeps the name it has.
    preset->set_name (element.string_attribute ("name"), false);

    copy.read_into (*preset);

    return Read_Result::read;
}

//==============================================================================
void FileIO::save_presets (const juce::String& path, const juce::String& root_tag, Presets* bank, bool,
                           std::function<void (bool)> done)
{
    // The dialog argument is fixed to false, so the path is written and done is called before this
    // returns, and the bank pointer is not held any longer.
    choose_file_to_save ("Save " + root_tag, path, false, {}, std::move (done),
                         [root_tag, bank] (const juce::File& file)
                         {
                             // The root tag comes from the caller, and load_presets must be given
                             // the same one to accept the file.
                             juce::XmlElement root (root_tag);

                             if (bank != nullptr)
                                 bank->write (root);

                             if (!qdk_app::SafeFileWriter::write (file, root.toString()))
                             {
                                 show_stacking_alert (cannot_write_title, file.getFullPathName());
                                 return false;
                             }

                             return true;
                         });
}

void FileIO::load_presets (const juce::String& path, const juce::String& root_tag, Presets* bank, bool,
                           std::function<void (bool)> done)
{
    choose_file_to_load ("Load " + root_tag, path, false,
                         [root_tag, bank, done = std::move (done)] (juce::InputStream* in, const juce::String& name)
                         {
                             // Captures done by reference, which is fine because it is used only
                             // while this callback runs.
                             const auto finish = [&done] (bool ok)
                             {
                                 if (done)
                                     done (ok);
                             };

                             if (in == nullptr)
                                 return finish (false);

                             const auto document = read_xml_document (*in);

                             // A parse error falls through to the general alert below, so the user
                             // gets the reason as well as the failure. Both are stacking alerts,
                             // as show_alert would drop the second.
                             if (!document.ok())
                                 show_stacking_alert (cannot_parse_title, name + ": " + document.error());
                             else if (document.root().has_tag_name (root_tag) && bank != nullptr &&
                                      bank->read_entries (document.root()))
                                 return finish (true);

                             // Also reached when the root tag differs, the bank is null or
                             // read_entries returns false.
                             show_stacking_alert (cannot_load_title, name);
                             finish (false);
                         });
}

void FileIO::save_all (const juce::String& path_or_pattern, qdk_app::AudioApp_Interface* app, bool with_settings,
                       bool use_dialog, bool, std::function<void (bool)> done)
{
    auto* services = services_of (app);
    // Read before the state is written, so that restore_sysex_part can put the selection back.
    // With a dialog, app and services are held as plain pointers until the answer comes, so both
    // must live that long.
    const auto remembered = services != nullptr ? services->get_sysex_part() : std::pair<int, int> (-1, -1);

    choose_file_to_save ("Save All", path_or_pattern, use_dialog, {}, std::move (done),
                         [app, services, remembered, with_settings] (const juce::File& file)
                         {
                             // Without a name there is no root tag, so nothing is written.
                             if (app == nullptr || app_name_of (*app).isEmpty())
                                 return false;

                             juce::XmlElement root (app_name_of (*app));

                             // Has to come before app->write, so that the choice is in place when
                             // the state is written.
                             if (services != nullptr)
                                 services->set_save_settings (with_settings);

                             app->write (root);
                             const auto ok = qdk_app::SafeFileWriter::write (file, root.toString());

                             if (!ok)
                                 show_stacking_alert (cannot_write_title, file.getFullPathName());

                             // Done after a failed write too, since app->write has already run by
                             // then.
                             restore_sysex_part (services, remembered);
                             return ok;
                         });
}

void FileIO::load_all (const juce::String& path_or_pattern, qdk_app::AudioApp_Interface* app, bool with_settings,
                       bool use_dialog, std::function<void (bool)> done)
{
    auto* services = services_of (app);
    // Taken when loading is requested, before the file replaces the state.
    const auto remembered = services != nullptr ? services->get_sysex_part() : std::pair<int, int> (-1, -1);

    choose_file_to_load ("Load All", path_or_pattern, use_dialog,
                         [app, services, remembered, with_settings, done = std::move (done)] (juce::InputStream* in,
                                                                                              const juce::String& name)
                         {
                             const auto finish = [&done] (bool ok)
                             {
                                 if (done)
                                     done (ok);
                             };

                             if (in == nullptr || app == nullptr)
                                 return finish (false);

                             // The whole document is parsed before the application is touched, so
                             // a broken file leaves its state alone.
                             const auto document = read_xml (*in);

                             if (!document.ok())
                             {
                                 show_stacking_alert (cannot_parse_title, name + ": " + document.error);
                             }
                             else if (document.element->getTagName().equalsIgnoreCase (app_name_of (*app)))
                             {
                                 // The root tag has matched, ignoring case. The choice about
                                 // settings must be in place before app->read uses the document.
                                 if (services != nullptr)
                                     services->set_load_settings (with_settings);

                                 app->read (*document.element);
                                 // Needed only on this path: a file that is refused has not
                                 // reached app->read.
                                 restore_sysex_part (services, remembered);
                                 return finish (true);
                             }

                             // Reached after a parse error, which has already shown its own alert,
                             // and when the root tag is not this application's name.
                             show_stacking_alert (cannot_load_title, name);
                             finish (false);
                         });
}
} // namespace qdk_midi
