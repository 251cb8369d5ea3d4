/*
 * Keeps user-given patch attributes in a map by patch name and turns that map into an XML document
 * and back. read loads the file once through read_document; write builds a fresh document from the
 * whole map and hands its text to the file writer. Extras travel as attributes beside the fixed
 * ones, so attribute_name_for_key decides which keys may be written, and reading turns the
 * underscores back into slashes. Fixed values at their defaults are left out, and reading starts
 * each record from those same defaults.
 */
#include "library/AttributesDB.h"

#include "app/Helpers.h"
#include "app/SafeXmlTree.h"
#include "platform/SafeFileWriter.h"

#include <cstring>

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

    // isLetter can also accept letters outside ASCII, hence the separate upper bound, which
    // refuses a name starting with an accented letter.
    if (!(juce::CharacterFunctions::isLetter (first) || first == '_' || first == ':') || first > 0x7f)
        return false;

    return name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:.");
}
} // namespace

juce::String AttributesDB::attribute_name_for_key (const juce::String& key)
{
    // For example, "osc/1/wave" becomes "osc_1_wave", while "cat" clashes with the category
    // attribute and "1/osc" would begin with a digit, so both give an empty string.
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

        // -1 marks a patch without a rating, so 0 is a real value and is written.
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

bool AttributesDB::read_document (const qdk_app::Xml_View& root)
{
    if (!root.has_tag_name (root_tag))
        return false;

    const auto list = root.first_child_element();

    // A document with the right root but no list counts as a valid, empty database.
    if (!list)
        return true;

    for (auto element = list.first_child_element(); element; element = element.next_sibling_element())
    {
        juce::String name;
        Attribute_Record record;

        element.for_each_attribute (
            [&] (const char* attribute, const char* value)
            {
                // Parsing waits for the call, so only the three numeric attributes go through the
                // integer parser.
                const auto number = [value] { return qdk_app::parse_leading_int (juce::CharPointer_UTF8 (value)); };

                if (std::strcmp (attribute, name_attribute) == 0)
                    name = juce::String::fromUTF8 (value);
                else if (std::strcmp (attribute, category_attribute) == 0)
                    record.category = number();
                else if (std::strcmp (attribute, genre_attribute) == 0)
                    record.genre = number();
                else if (std::strcmp (attribute, rating_attribute) == 0)
                    record.rating = number();
                else
                    record.extras[juce::String::fromUTF8 (attribute).replaceCharacter ('_', '/')] =
                        juce::String::fromUTF8 (value);
            });

        // Records merge by name: one already in memory is replaced whole, not field by field, and
        // of two elements with the same name the later wins.
        records[name] = std::move (record);
    }

    return true;
}

void AttributesDB::read()
{
    if (loaded)
        return;

    // Set before the checks, so a missing or refused file also counts as read and later calls do
    // not try it again.
    loaded = true;

    if (file.isEmpty() || !juce::File::isAbsolutePath (file) || !juce::File (file).existsAsFile())
        return;

    const auto document = qdk_app::SafeXmlTree::read_file (juce::File (file));

    if (document.ok())
        read_document (document.root());
}
} // namespace qdk_midi
