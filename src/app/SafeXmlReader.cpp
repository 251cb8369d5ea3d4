#include "app/SafeXmlReader.h"

#include <pugixml.hpp>

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qdk_app
{
namespace
{
// Processing instructions, comments, the declaration and the document type are skipped, as JUCE's
// parser does; whitespace inside attribute values is kept as written, as JUCE keeps it.
constexpr unsigned int parse_options = (pugi::parse_default & ~pugi::parse_wconv_attribute);

constexpr unsigned char utf8_bom[] = {0xef, 0xbb, 0xbf};

SafeXmlReader::Result refused (const juce::String& why)
{
    return {nullptr, why};
}

bool to_string (const char* text, juce::String& out)
{
    const auto size = std::strlen (text);

    // Character references are decoded by pugixml, so a valid file can still name a surrogate or a
    // code point past U+10FFFF; JUCE's strings must only ever hold valid UTF-8.
    if (!SafeXmlReader::is_valid_utf8 (text, size))
        return false;

    out = juce::String::fromUTF8 (text, (int) size);
    return true;
}

/** A name JUCE both writes and reads back: its writer takes XML names, but its parser only ASCII
    letters, digits and "_-:." (and no digit, "-" or "." first). Our own documents use only these.
*/
bool is_name_juce_reads (const juce::String& name)
{
    if (name.isEmpty() || !juce::XmlElement::isValidXmlName (name))
        return false;

    for (auto c : name)
        if (c > 0x7f ||
            !(juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.'))
            return false;

    return true;
}

bool is_text (const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

/** Where the attributes of elements with one tag go instead of onto the element. */
struct Split
{
    std::string tag;
    SafeXmlReader::Split_Attributes* lists = nullptr;

    bool applies_to (const pugi::xml_node& node) const { return lists != nullptr && tag == node.name(); }
};

/** Reads the element's attributes in document order; false when any is refused. pugixml lets a
    repeated name through, which JUCE's element cannot hold.
*/
bool read_attributes (const pugi::xml_node& source, SafeXmlReader::Attribute_List& list, juce::String& error)
{
    std::unordered_set<std::string_view> names;

    for (auto attribute = source.first_attribute(); attribute; attribute = attribute.next_attribute())
    {
        juce::String name, value;

        if (!to_string (attribute.name(), name) || !to_string (attribute.value(), value))
        {
            error = "invalid character in an attribute";
            return false;
        }

        if (!is_name_juce_reads (name))
        {
            error = "invalid attribute name";
            return false;
        }

        if (!names.insert (attribute.name()).second)
        {
            error = "repeated attribute";
            return false;
        }

        list.emplace_back (std::move (name), std::move (value));
    }

    return true;
}

/** Copies the element's attributes and children into target; false when anything is refused. */
bool convert (const pugi::xml_node& source, juce::XmlElement& target, int depth, const Split& split,
              juce::String& error)
{
    if (depth > SafeXmlReader::max_depth)
    {
        error = "nested too deeply";
        return false;
    }

    SafeXmlReader::Attribute_List attributes;

    if (!read_attributes (source, attributes, error))
        return false;

    if (split.applies_to (source))
        (*split.lists)[&target] = std::move (attributes);
    else
        for (const auto& [name, value] : attributes)
            target.setAttribute (juce::Identifier (name), value);

    // Gathered first and then put in front one by one from the last: adding at the end walks the
    // whole list each time, which a database of thousands of entries cannot afford.
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    juce::XmlElement* pending_text = nullptr; // JUCE joins text around a skipped comment into one

    for (auto child = source.first_child(); child; child = child.next_sibling())
    {
        if (is_text (child))
        {
            juce::String text;

            if (!to_string (child.value(), text))
            {
                error = "invalid character in text";
                return false;
            }

            if (pending_text != nullptr && child.type() == pugi::node_pcdata)
            {
                pending_text->setText (pending_text->getText() + text);
                continue;
            }

            children.emplace_back (juce::XmlElement::createTextElement (text));
            pending_text = child.type() == pugi::node_pcdata ? children.back().get() : nullptr;
            continue;
        }

        pending_text = nullptr;

        if (child.type() != pugi::node_element)
            continue;

        juce::String tag;

        if (!to_string (child.name(), tag) || !is_name_juce_reads (tag))
        {
            error = "invalid element name";
            return false;
        }

        children.push_back (std::make_unique<juce::XmlElement> (tag));

        if (!convert (child, *children.back(), depth + 1, split, error))
            return false;
    }

    for (auto it = children.rbegin(); it != children.rend(); ++it)
        target.prependChildElement (it->release());

    return true;
}
} // namespace

//==============================================================================
bool SafeXmlReader::is_valid_utf8 (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < size)
    {
        const auto lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        juce::uint32 code = 0, lowest = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            code = lead & 0x1fu;
            lowest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            code = lead & 0x0fu;
            lowest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            code = lead & 0x07u;
            lowest = 0x10000;
        }
        else
        {
            return false; // a continuation byte or a lead byte no valid sequence starts with
        }

        if (size - i <= (size_t) extra)
            return false; // the sequence runs past the end

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + (size_t) k];

            if ((next & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (next & 0x3fu);
        }

        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

namespace
{
SafeXmlReader::Result parse_document (const void* data, size_t size, size_t max_bytes, const Split& split)
{
    if (size > max_bytes)
        return refused ("larger than " + juce::String ((juce::int64) max_bytes) + " bytes");

    const auto* bytes = static_cast<const char*> (data);

    if (size >= sizeof (utf8_bom) && std::memcmp (bytes, utf8_bom, sizeof (utf8_bom)) == 0)
    {
        bytes += sizeof (utf8_bom);
        size -= sizeof (utf8_bom);
    }

    if (size == 0)
        return refused ("empty document");

    if (!SafeXmlReader::is_valid_utf8 (bytes, size))
        return refused ("not valid UTF-8");

    pugi::xml_document document;
    const auto parsed = document.load_buffer (bytes, size, parse_options, pugi::encoding_utf8);

    if (!parsed)
        return refused (juce::String (parsed.description()) + " at byte " + juce::String ((juce::int64) parsed.offset));

    pugi::xml_node root;

    for (auto node = document.first_child(); node; node = node.next_sibling())
    {
        if (is_text (node) || (node.type() == pugi::node_element && root))
            return refused ("more than one top-level element");

        if (node.type() == pugi::node_element)
            root = node;
    }

    if (!root)
        return refused ("no element");

    juce::String tag, error;

    if (!to_string (root.name(), tag) || !is_name_juce_reads (tag))
        return refused ("invalid element name");

    auto element = std::make_unique<juce::XmlElement> (tag);

    if (!convert (root, *element, 1, split, error))
        return refused (error);

    return {std::move (element), {}};
}
} // namespace

SafeXmlReader::Result SafeXmlReader::parse (const void* data, size_t size, size_t max_bytes)
{
    return parse_document (data, size, max_bytes, {});
}

SafeXmlReader::Result SafeXmlReader::parse_splitting (const void* data, size_t size, const juce::String& split_tag,
                                                      Split_Attributes& split, size_t max_bytes)
{
    split.clear();
    auto result = parse_document (data, size, max_bytes, {split_tag.toStdString(), &split});

    if (!result.ok())
        split.clear();

    return result;
}

SafeXmlReader::Result SafeXmlReader::parse (const juce::String& text, size_t max_bytes)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), max_bytes);
}

SafeXmlReader::Result SafeXmlReader::read_file (const juce::File& file, size_t max_bytes)
{
    if (!file.existsAsFile())
        return refused ("no such file: " + file.getFullPathName());

    // Checked before reading, so that a huge file is never loaded just to be refused.
    if ((juce::uint64) file.getSize() > (juce::uint64) max_bytes)
        return refused ("larger than " + juce::String ((juce::int64) max_bytes) + " bytes");

    juce::FileInputStream in (file);

    if (!in.openedOk())
        return refused ("cannot open " + file.getFullPathName());

    // The file may have grown since its size was taken: read one byte past the cap at most.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) max_bytes + 1);

    return parse (bytes.getData(), bytes.getSize(), max_bytes);
}

SafeXmlReader::Result SafeXmlReader::read_file_if_tag_matches (const juce::File& file, const juce::String& required_tag)
{
    auto result = read_file (file);

    if (result.ok() && !result.element->getTagName().equalsIgnoreCase (required_tag))
        return refused ("root is " + result.element->getTagName() + ", not " + required_tag);

    return result;
}
} // namespace qdk_app
