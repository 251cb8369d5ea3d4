#include "library/AttributesDB.h"

#include "app/SafeXmlReader.h"
#include "library/XmlValues.h"
#include "platform/SafeFileWriter.h"

namespace qdk_midi
{
namespace
{
constexpr auto root_tag = "AttributesDB";
constexpr auto list_tag = "Patches";
constexpr auto record_tag = "Patch";
constexpr auto name_attribute = "name";
constexpr auto category_attribute = "cat";
constexpr auto genre_attribute = "genre";
constexpr auto rating_attribute = "rating";

/** The names the safe reader accepts back: ASCII letters, digits and "_-:.", not starting with a
    digit, "-" or ".".
*/
bool is_readable_name (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    const auto first = name[0];

    if (!(juce::CharacterFunctions::isLetter (first) || first == '_' || first == ':') || first > 0x7f)
        return false;

    return name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:.");
}
} // namespace

juce::String AttributesDB::attribute_name_for_key (const juce::String& key)
{
    const auto name = key.replaceCharacter ('/', '_');

    for (const auto* own : {name_attribute, category_attribute, genre_attribute, rating_attribute})
        if (name == own)
            return {};

    return is_readable_name (name) ? name : juce::String();
}

bool AttributesDB::has_extra_key (const juce::String& name, const juce::String& key) const
{
    auto it = records.find (name);
    return it != records.end() && it->second.extras.count (key) != 0;
}

std::unique_ptr<juce::XmlElement> AttributesDB::make_document() const
{
    auto root = std::make_unique<juce::XmlElement> (root_tag);
    auto* list = root->createNewChildElement (list_tag);

    for (const auto& [name, record] : records)
    {
        if (record.is_empty())
            continue;

        auto* element = list->createNewChildElement (record_tag);
        element->setAttribute (name_attribute, name);

        if (record.category != 0)
            element->setAttribute (category_attribute, record.category);

        if (record.genre != 0)
            element->setAttribute (genre_attribute, record.genre);

        if (record.rating != -1)
            element->setAttribute (rating_attribute, record.rating);

        // A key that makes no valid attribute name stays in memory only: written, it would make
        // the whole file unreadable, or overwrite the record's own values.
        for (const auto& [key, text] : record.extras)
            if (const auto attribute = attribute_name_for_key (key); attribute.isNotEmpty())
                element->setAttribute (attribute, text);
    }

    return root;
}

bool AttributesDB::write() const
{
    if (file.isEmpty() || !juce::File::isAbsolutePath (file))
        return false;

    return qdk_app::SafeFileWriter::write (juce::File (file), make_document()->toString());
}

bool AttributesDB::read_document (const juce::XmlElement& root)
{
    if (!root.hasTagName (root_tag))
        return false;

    const auto* list = qdk_midi::first_element_child (root);

    if (list == nullptr)
        return true;

    for (const auto* element : list->getChildIterator())
    {
        if (element->isTextElement())
            continue;

        juce::String name;
        Attribute_Record record;

        for (const auto& [attribute, value] : attributes_of (*element))
        {
            if (attribute == name_attribute)
                name = value;
            else if (attribute == category_attribute)
                record.category = decimal_value (value);
            else if (attribute == genre_attribute)
                record.genre = decimal_value (value);
            else if (attribute == rating_attribute)
                record.rating = decimal_value (value);
            else
                record.extras[attribute.replaceCharacter ('_', '/')] = value;
        }

        records[name] = std::move (record);
    }

    return true;
}

void AttributesDB::read()
{
    if (loaded)
        return;

    loaded = true;

    if (file.isEmpty() || !juce::File::isAbsolutePath (file) || !juce::File (file).existsAsFile())
        return;

    const auto parsed = qdk_app::SafeXmlReader::read_file (juce::File (file));

    if (parsed.ok())
        read_document (*parsed.element);
}
} // namespace qdk_midi
