#include "library/FileIO.h"

#include "platform/SafeFileWriter.h"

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
    template <typename Answer> static void launch (const FileIO::ChooserRequest& request, Answer answer)
    {
        auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initial, request.patterns, true);
        auto* raw = chooser.get();
        raw->launchAsync (request.flags,
                          [chooser, answer = std::move (answer)] (const juce::FileChooser& fc) mutable
                          {
                              answer (fc);
                              juce::MessageManager::callAsync ([keep = std::move (chooser)] {});
                          });
    }

    void open_file (const FileIO::ChooserRequest& request, std::function<void (const juce::URL&)> answer) override
    {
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
                                          if (dismissed)
                                              dismissed();
                                      });
    }
};

std::shared_ptr<FileIO::Dialogs>& current_dialogs()
{
    static std::shared_ptr<FileIO::Dialogs> dialogs = std::make_shared<NativeDialogs>();
    return dialogs;
}

// Process-wide, message thread only; never stored, so every run starts in the documents folder.
std::optional<juce::File>& save_folder()
{
    static std::optional<juce::File> folder;
    return folder;
}

bool alert_open = false;

const juce::String cannot_read_title = "Cannot open for reading";
const juce::String cannot_write_title = "Cannot open for writing";
} // namespace

void FileIO::set_dialogs (std::shared_ptr<Dialogs> dialogs)
{
    current_dialogs() = dialogs != nullptr ? std::move (dialogs) : std::make_shared<NativeDialogs>();
}

FileIO::Dialogs& FileIO::dialogs()
{
    return *current_dialogs();
}

juce::String FileIO::normalise_pattern (const juce::String& pattern)
{
    return pattern.startsWith ("*.") ? pattern : "*." + pattern;
}

juce::String FileIO::display_name (const juce::URL& location)
{
    const auto text = location.toString (false);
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
    return {title, initial, normalise_pattern (pattern),
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                juce::FileBrowserComponent::warnAboutOverwriting};
}

FileIO::ChooserRequest FileIO::folder_request (const juce::String& title, const juce::String& patterns)
{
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

void FileIO::choose_file_to_load (const juce::String& title, const juce::String& pattern_or_path, bool dialog,
                                  std::function<void (juce::InputStream*, const juce::String&)> reader)
{
    if (!dialog)
    {
        juce::FileInputStream in{juce::File (pattern_or_path)};

        if (in.openedOk() && reader)
            reader (&in, pattern_or_path);

        return;
    }

    dialogs().open_file (open_request (title, pattern_or_path),
                         [reader = std::move (reader)] (const juce::URL& location)
                         {
                             if (location.isEmpty())
                                 return;

                             const auto name = display_name (location);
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
    if (!save_folder().has_value())
        save_folder() = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    return *save_folder();
}

void FileIO::choose_file_to_save (const juce::String& title, const juce::String& pattern_or_path, bool dialog,
                                  const juce::String& default_name, std::function<void (bool)> completion,
                                  std::function<bool (const juce::File&)> writer)
{
    const auto folder = last_save_folder();

    if (!dialog)
    {
        const auto ok = writer ? writer (juce::File (pattern_or_path)) : false;

        if (completion)
            completion (ok);

        return;
    }

    const auto initial = default_name.isEmpty() ? folder : folder.getChildFile (default_name);

    dialogs().save_file (save_request (title, initial, pattern_or_path),
                         [completion = std::move (completion), writer = std::move (writer)] (const juce::File& file)
                         {
                             if (file.getFullPathName().isEmpty())
                                 return;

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
                                 if (continuation)
                                     continuation (folder.getFullPathName());
                             });
}

void FileIO::show_alert (const juce::String& title, const juce::String& message)
{
    // A worker thread (the patch loader) reports through here too; alerts belong to the message thread.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([title, message] { show_alert (title, message); });
        return;
    }

    if (alert_open)
        return;

    alert_open = true;
    dialogs().show_alert (alert_options (title, message), [] { alert_open = false; });
}

void FileIO::show_stacking_alert (const juce::String& title, const juce::String& message)
{
    dialogs().show_alert (alert_options (title, message), {});
}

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
    juce::FileInputStream in (file);

    if (file.getSize() != (juce::int64) expected_size || !in.openedOk())
    {
        if (alert)
            show_stacking_alert (cannot_read_title, file.getFullPathName());

        return nullptr;
    }

    return read_patch_image (in, expected_size, header, -1, converter);
}

std::unique_ptr<unsigned char[]> FileIO::read_patch_image (juce::InputStream& stream, int expected_size,
                                                           const std::vector<unsigned char>& header, int start_offset,
                                                           const Sysex_Converter& converter)
{
    if (expected_size < 0)
        return nullptr;

    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data);
    const auto size = data.getSize();
    const auto* bytes = static_cast<const unsigned char*> (data.getData());

    if (!header.empty())
    {
        for (size_t i = 0; i < header.size() && header[i] != header_end; ++i)
        {
            if (header[i] == header_any_byte)
                continue;

            if (i >= size || header[i] != bytes[i])
                return nullptr;
        }
    }
    else if (size != (size_t) expected_size && !converter)
    {
        return nullptr;
    }

    if (converter)
    {
        int a = -1, b = -1, c = -1;
        bool flag = false;
        juce::String text;
        return std::unique_ptr<unsigned char[]> (converter (bytes, (int) size, false, a, b, c, flag, text));
    }

    // A header match says nothing about the length, so the cut is checked against what was read.
    const auto offset = (size_t) juce::jmax (0, start_offset);

    if (offset > size || size - offset < (size_t) expected_size)
        return nullptr;

    auto image = std::make_unique<unsigned char[]> ((size_t) expected_size);

    if (expected_size > 0)
        std::memcpy (image.get(), bytes + offset, (size_t) expected_size);

    return image;
}
} // namespace qdk_midi
