#include "app/SettingsFiles.h"

#include <mutex>
#include <utility>
#include "app/Log.h"
#include "platform/SafeFileWriter.h"
#include "app/SafeXmlReader.h"

#include <map>
#include <vector>

namespace qdk_app
{
namespace
{
// The framework's names for its XML properties files.
constexpr const char* file_tag = "PROPERTIES";
constexpr const char* value_tag = "VALUE";
constexpr const char* name_attribute = "name";
constexpr const char* value_attribute = "val";

/** The framework's parser grows a value by one reallocation per entity it reads: a document whose
    entities times its length pass this is refused rather than stalling every save.
*/
constexpr juce::int64 most_entity_cost = 1 << 30;

/** Bytes the framework writes for one attribute: a space, the name, '="', the escaped value, '"'. */
int written_length (const juce::XmlElement& element, int attribute)
{
    juce::XmlElement alone ("a");
    alone.setAttribute (element.getAttributeName (attribute), element.getAttributeValue (attribute));
    return alone.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).getNumBytesAsUTF8() -
           4; // "<a" and "/>"
}

/** Whether the framework can write the element on one line, as it does for every value it loads
    or stores. It writes an element that follows text as if indented, and then breaks lines: before
    a child element that follows no text, before the end tag after a child element, and between
    attributes once they pass its line width. The one-line form has no line break to write, so
    such a document would take the program down wherever it is written (strlen of null).
*/
bool fits_on_one_line (const juce::XmlElement& element, bool indented = false)
{
    if (element.isTextElement())
        return true;

    if (indented)
    {
        int line = 0;

        for (int i = 0; i + 1 < element.getNumAttributes(); ++i)
            if ((line += written_length (element, i)) > juce::XmlElement::TextFormat().lineWrapLength)
                return false;
    }

    bool after_text = false;

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            after_text = true;
            continue;
        }

        if ((indented && !after_text) || !fits_on_one_line (*child, indented || after_text))
            return false;

        after_text = false;
    }

    return !indented || element.getFirstChildElement() == nullptr || after_text;
}

constexpr auto unwritable_document = "a document of text and elements that cannot be written on one line";

/** The document the framework would write for the same values, or null with an error. */
std::unique_ptr<juce::XmlElement> framework_form (const juce::XmlElement& read, juce::String& error)
{
    auto result = std::make_unique<juce::XmlElement> (file_tag);
    int count = 0;

    for ([[maybe_unused]] auto* value : read.getChildWithTagNameIterator (value_tag))
        if (++count > SettingsFiles::max_keys)
            return (error = "more than " + juce::String (SettingsFiles::max_keys) + " settings", nullptr);

    for (auto* value : read.getChildWithTagNameIterator (value_tag))
    {
        const auto name = value->getStringAttribute (name_attribute);

        if (name.isEmpty())
            continue; // the framework skips it too

        auto* entry = result->createNewChildElement (value_tag);
        entry->setAttribute (name_attribute, name);

        if (auto* child = value->getFirstChildElement())
        {
            if (!fits_on_one_line (*child))
                return (error = "value " + name + ": " + unwritable_document, nullptr);

            entry->addChildElement (new juce::XmlElement (*child));
            continue;
        }

        const auto text = value->getStringAttribute (value_attribute);
        juce::String stored, why;

        if (!SettingsFiles::value_for_file (text, stored, why))
        {
            error = "value " + name + ": " + why;
            return nullptr;
        }

        // A document goes where the framework's save would put it as well.
        if (auto document = stored.startsWithChar ('<') ? SafeXmlReader::parse (stored) : SafeXmlReader::Result();
            document.ok())
            entry->addChildElement (document.element.release());
        else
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

/** A properties file that checks every value set on it before the framework can save it. */
class Checked_Properties_File final : public juce::PropertiesFile
{
public:
    Checked_Properties_File (const juce::File& file, const Options& options)
        : juce::PropertiesFile (file, options)
    {
        check_values();
    }

protected:
    void propertyChanged() override
    {
        check_values();
        juce::PropertiesFile::propertyChanged();
    }

private:
    /** Same text: a value the set has not touched still shares its text with the copy taken. */
    static bool same (const juce::String& a, const juce::String& b) noexcept
    {
        return a.getCharPointer().getAddress() == b.getCharPointer().getAddress();
    }

    // Called with the set's lock held (it is re-entrant), right after the change. Only the entries
    // the change touched are checked: a value set keeps its place, a new key comes at the end, so
    // comparing each entry with the copy taken last time (which shares its text) finds them without
    // building anything. The values taken are remembered so that a refused one can give way to the
    // value its key had before.
    void check_values()
    {
        const juce::ScopedLock sl (getLock());
        auto& all = getAllProperties();
        const auto& keys = all.getAllKeys();
        const auto& values = all.getAllValues();
        const auto count = (size_t) keys.size();

        // Built only when keys moved (a removal): the earlier values by key.
        std::unique_ptr<std::map<juce::String, juce::String>> by_key;
        bool moved = count < taken.size();

        // One key more and nothing else: a value set under a new key, which comes at the end.
        const auto first = count == taken.size() + 1 && !check_all ? taken.size() : 0;
        check_all = false;

        const auto earlier = [&] (size_t i, const juce::String& key) -> const juce::String*
        {
            if (i < taken.size() && same (taken[i].first, key))
                return &taken[i].second;

            // Past the entries taken, with none moved: a key new to the set.
            if (!moved)
                return nullptr;

            if (by_key == nullptr)
            {
                by_key = std::make_unique<std::map<juce::String, juce::String>>();

                for (const auto& [k, v] : taken)
                    by_key->emplace (k, v);
            }

            const auto found = by_key->find (key);
            return found != by_key->end() ? &found->second : nullptr;
        };

        juce::StringArray remove;

        for (size_t i = first; i < count; ++i)
        {
            const auto& key = keys.getReference ((int) i);
            const auto& value = values.getReference ((int) i);
            const bool in_place = i < taken.size() && same (taken[i].first, key);

            if (in_place && same (taken[i].second, value))
                continue;

            moved = moved || (i < taken.size() && !in_place) || (i > taken.size());

            const auto* before = earlier (i, key);
            juce::String accepted = value, stored, why;

            if (before == nullptr && count - (size_t) remove.size() > (size_t) SettingsFiles::max_keys)
            {
                log_line ("Setting " + key + " refused (more than " + juce::String (SettingsFiles::max_keys) +
                          " settings)");
                remove.add (key);
                continue;
            }

            if (!value.containsChar ('<') || (before != nullptr && *before == value))
            {
            }
            else if (SettingsFiles::value_for_file (value, stored, why))
            {
                accepted = stored;

                if (stored != value)
                    all.set (key, stored);
            }
            else
            {
                log_line ("Setting " + key + " refused (" + why + ")");

                if (before == nullptr)
                {
                    remove.add (key);
                    continue;
                }

                accepted = *before;
                all.set (key, accepted);
            }

            if (in_place && !moved)
                taken[i] = {key, accepted};
            else if (i == taken.size() && !moved)
                taken.emplace_back (key, accepted);
            else
                moved = true;
        }

        for (const auto& key : remove)
            all.remove (juce::StringRef (key));

        if (moved || !remove.isEmpty())
        {
            taken.clear();

            for (int i = 0; i < all.size(); ++i)
                taken.emplace_back (all.getAllKeys()[i], all.getAllValues()[i]);
        }
    }

    std::vector<std::pair<juce::String, juce::String>> taken; // every entry as last taken, in order
    bool check_all = false;                                   // the next check walks every entry

public:
    /** Sets every value at once, then checks what changed in one walk. */
    void set_values (const std::map<juce::String, juce::String>& values)
    {
        const juce::ScopedLock sl (getLock());
        getAllProperties().addMap (values);
        check_all = true;
        propertyChanged();
    }
};
} // namespace

bool SettingsFiles::value_for_file (const juce::String& value, juce::String& stored, juce::String& why)
{
    stored = value;

    if (!value.containsChar ('<'))
        return true;

    // The parser skips a header it finds anywhere in the text, and reads a document type.
    const bool has_markup = value.contains ("<?") || value.contains ("<!");

    if (!value.trimStart().startsWithChar ('<'))
    {
        if (has_markup)
            why = "processing instruction or document type in text";

        return !has_markup;
    }

    if (auto document = SafeXmlReader::parse (value); document.ok() && !fits_on_one_line (*document.element))
        return (why = unwritable_document, false);
    else if (document.ok())
        stored = document.element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    else if (has_markup)
        return (why = document.error, false);

    // Text that only looks like XML ("<init>") is kept as it is: the parser gives up on it.
    const auto entities = (juce::int64) stored.length() - (juce::int64) stored.removeCharacters ("&").length();

    if (entities * (juce::int64) stored.length() > most_entity_cost)
    {
        why = "too many escaped characters";
        return false;
    }

    return true;
}

void SettingsFiles::set_values (juce::PropertiesFile& file, const std::map<juce::String, juce::String>& values)
{
    if (values.empty())
        return;

    if (auto* checked = dynamic_cast<Checked_Properties_File*> (&file))
    {
        checked->set_values (values);
        return;
    }

    for (const auto& [key, value] : values)
        file.setValue (key, value);
}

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
        auto settings = std::make_unique<Checked_Properties_File> (damaged_name (file), in_memory);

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

    return std::make_unique<Checked_Properties_File> (file, options);
}
} // namespace qdk_app
