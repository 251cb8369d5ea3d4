#include "app/SettingsFiles.h"

#include <mutex>
#include <utility>
#include "app/Log.h"
#include "platform/SafeFileWriter.h"
#include "app/SafeXmlReader.h"

namespace qdk_app
{
namespace
{
// The framework's names for its XML properties files.
constexpr const char* file_tag = "PROPERTIES";
constexpr const char* value_tag = "VALUE";
constexpr const char* name_attribute = "name";
constexpr const char* value_attribute = "val";

/** The framework hands a stored value to its XML parser when it saves; text that would reach the
    parser with a processing instruction or a document type is refused with the file.
*/
bool is_unsafe_for_framework_parser (const juce::String& text)
{
    return text.contains ("<?") || text.contains ("<!");
}

/** The document the framework would write for the same values, or null with an error. */
std::unique_ptr<juce::XmlElement> framework_form (const juce::XmlElement& read, juce::String& error)
{
    auto result = std::make_unique<juce::XmlElement> (file_tag);

    for (auto* value : read.getChildWithTagNameIterator (value_tag))
    {
        const auto name = value->getStringAttribute (name_attribute);

        if (name.isEmpty())
            continue; // the framework skips it too

        auto* entry = result->createNewChildElement (value_tag);
        entry->setAttribute (name_attribute, name);

        if (auto* child = value->getFirstChildElement())
        {
            entry->addChildElement (new juce::XmlElement (*child));
            continue;
        }

        const auto text = value->getStringAttribute (value_attribute);

        if (text.trimStart().startsWithChar ('<'))
        {
            auto nested = SafeXmlReader::parse (text);

            if (nested.ok())
            {
                // Where the framework's save would put it as well.
                entry->addChildElement (nested.element.release());
                continue;
            }

            if (is_unsafe_for_framework_parser (text))
            {
                error = "value " + name + ": " + nested.error;
                return nullptr;
            }
        }

        entry->setAttribute (value_attribute, text);
    }

    return result;
}

bool has_bytes (const juce::File& file, const juce::MemoryBlock& expected)
{
    juce::MemoryBlock actual;
    return file.loadFileAsData (actual) && actual == expected;
}

void log_line (const juce::String& text)
{
    Log().write (text, false);
}

struct Moved_Aside_Record
{
    std::mutex lock;
    juce::StringArray log_lines, untold;
};

Moved_Aside_Record& moved_aside_record()
{
    static Moved_Aside_Record record;
    return record;
}
} // namespace

juce::File SettingsFiles::damaged_name (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (false);
}

SettingsFiles::Check SettingsFiles::check (const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> values;
    return check_and_read (file, values);
}

SettingsFiles::Check SettingsFiles::check_and_read (const juce::File& file, std::unique_ptr<juce::XmlElement>& values)
{
    if (!file.exists())
        return Check::missing;

    auto read = SafeXmlReader::read_file_if_tag_matches (file, file_tag);
    juce::String error = read.error;
    std::unique_ptr<juce::XmlElement> canonical;

    if (read.ok())
        canonical = framework_form (*read.element, error);

    if (canonical != nullptr)
    {
        const auto text = canonical->toString();
        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

        values = std::move (canonical);

        if (has_bytes (file, bytes))
            return Check::accepted;

        if (SafeFileWriter::write (file, bytes))
        {
            log_line ("Settings file " + file.getFullPathName() + " rewritten in the standard form");
            return Check::rewritten;
        }

        // Nothing is wrong with the file: it stays as it is, and its values are used from memory.
        log_line ("Settings file " + file.getFullPathName() +
                  " cannot be written in the standard form; its values are used without saving");
        return Check::unwritable;
    }

    const auto aside = damaged_name (file);
    const auto moved = file.moveFileTo (aside);

    const auto line = "Settings file " + file.getFullPathName() + " is damaged (" + error + "); " +
                      (moved ? "kept as " + aside.getFileName() : juce::String ("it could not be moved aside")) +
                      ", starting with defaults";
    log_line (line);
    {
        auto& record = moved_aside_record();
        const std::lock_guard<std::mutex> guard (record.lock);
        record.log_lines.add (line);
        record.untold.add ("The settings file " + file.getFileName() + " was damaged" +
                           (moved ? " and is kept as " + aside.getFullPathName() : juce::String()) +
                           "; default settings are used.");
    }

    return Check::moved_aside;
}

juce::StringArray SettingsFiles::moved_aside_log_lines()
{
    auto& record = moved_aside_record();
    const std::lock_guard<std::mutex> guard (record.lock);
    return record.log_lines;
}

juce::StringArray SettingsFiles::take_moved_aside_notices()
{
    auto& record = moved_aside_record();
    const std::lock_guard<std::mutex> guard (record.lock);
    return std::exchange (record.untold, {});
}

std::unique_ptr<juce::PropertiesFile> SettingsFiles::open (const juce::PropertiesFile::Options& options)
{
    return open (options.getDefaultFile(), options);
}

std::unique_ptr<juce::PropertiesFile> SettingsFiles::open (const juce::File& file,
                                                           const juce::PropertiesFile::Options& options)
{
    std::unique_ptr<juce::XmlElement> values;
    const auto result = check_and_read (file, values);

    if (result == Check::unwritable || (result == Check::moved_aside && file.exists()))
    {
        // Work in memory over a name that does not exist, and leave the file alone; a sound file's
        // values come along, from what the reader took in.
        auto in_memory = options;
        in_memory.doNotSave = true;
        auto settings = std::make_unique<juce::PropertiesFile> (damaged_name (file), in_memory);

        if (result == Check::unwritable && values != nullptr)
        {
            for (auto* value : values->getChildWithTagNameIterator (value_tag))
            {
                const auto name = value->getStringAttribute (name_attribute);

                if (auto* nested = value->getFirstChildElement())
                    settings->setValue (name, nested);
                else
                    settings->setValue (name, value->getStringAttribute (value_attribute));
            }
        }

        return settings;
    }

    return std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace qdk_app
