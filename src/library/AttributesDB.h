#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace qdk_app
{
class Xml_View;
}

namespace qdk_midi
{
/** The category, genre, rating and further named texts that the user gives the patches of one
    bank, kept per patch name in "<bank name>_custom.xml" beside the bank's other files. The patch
    object reads and changes the records by name; the file is read once and rewritten whole.

    Message thread only.
*/
class AttributesDB
{
public:
    struct Attribute_Record
    {
        int category = 0;
        int genre = 0;
        int rating = -1;
        std::map<juce::String, juce::String> extras; // keyed by path-like names, words joined by "/"

        bool is_empty() const noexcept { return category == 0 && genre == 0 && rating == -1 && extras.empty(); }
    };

    static constexpr auto file_suffix = "_custom.xml";

    /** Reads the file the first time it is called; later calls do nothing. */
    void read();

    /** Writes every record that is not empty; false when the file could not be written, in
        which case the old file stays as it was.
    */
    bool write() const;

    bool has_record (const juce::String& name) const { return records.count (name) != 0; }
    bool has_extra_key (const juce::String& name, const juce::String& key) const;

    /** The document as it is written. */
    std::unique_ptr<juce::XmlElement> make_document() const;

    /** Adds the records of a document (root "AttributesDB"); false when refused. */
    bool read_document (const qdk_app::Xml_View& root);

    /** The attribute name of an extra's key ("/" becomes "_"); empty when that name could not be
        written and read back as an XML attribute or would stand in for one of the record's own.
    */
    static juce::String attribute_name_for_key (const juce::String& key);

    juce::String file;
    std::map<juce::String, Attribute_Record> records;
    bool loaded = false;
};
} // namespace qdk_midi
