#include "app/SafeXmlTree.h"
#include "platform/FolderListing.h"

#include <cstring>
#include <vector>

namespace qdk_app
{
namespace
{
// Processing instructions, comments, the declaration and the document type are skipped, as JUCE's
// parser does; whitespace inside attribute values is kept as written, as JUCE keeps it. pugixml
// expands no entity the document declares itself, only the five predefined ones and character
// references. Read as a fragment, text outside the element is kept, so that it can be refused:
// otherwise pugixml drops it without a word.
constexpr unsigned int parse_options = (pugi::parse_default & ~pugi::parse_wconv_attribute) | pugi::parse_fragment;

constexpr unsigned char utf8_bom[] = {0xef, 0xbb, 0xbf};

bool is_name_start (unsigned char c) noexcept
{
    return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_name_body (unsigned char c) noexcept
{
    return is_name_start (c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

/** A name JUCE both writes and reads back: its writer takes XML names, but its parser only ASCII
    letters, digits and "_-:." (and no digit, "-" or "." first). Our own documents use only these.
*/
bool is_name_juce_reads (const char* name) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (name);

    if (!is_name_start (*p))
        return false;

    while (*++p != 0)
        if (!is_name_body (*p))
            return false;

    return true;
}

bool is_text_node (const pugi::xml_node& node) noexcept
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

/** Whether two of the element's count attributes share a name: pugixml lets a repeat through, which the
    framework's element cannot hold. A patch's stored values are an element of several hundred
    attributes, so larger elements go through a small open-addressing table instead of comparing
    every pair.
*/
bool has_repeated_attribute (const pugi::xml_node& element, size_t count)
{
    constexpr size_t compared_in_pairs = 8;

    if (count <= compared_in_pairs)
    {
        for (auto a = element.first_attribute(); a; a = a.next_attribute())
            for (auto b = a.next_attribute(); b; b = b.next_attribute())
                if (std::strcmp (a.name(), b.name()) == 0)
                    return true;

        return false;
    }

    size_t size = 16;

    while (size < count * 2)
        size *= 2;

    thread_local std::vector<const char*> slots;
    slots.assign (size, nullptr);
    const auto mask = size - 1;

    for (auto a = element.first_attribute(); a; a = a.next_attribute())
    {
        const char* name = a.name();
        std::uint32_t hash = 2166136261u; // FNV-1a

        for (auto* p = reinterpret_cast<const unsigned char*> (name); *p != 0; ++p)
            hash = (hash ^ *p) * 16777619u;

        auto i = (size_t) hash & mask;

        for (; slots[i] != nullptr; i = (i + 1) & mask)
            if (std::strcmp (slots[i], name) == 0)
                return true;

        slots[i] = name;
    }

    return false;
}

/** Whether the text holds "&#". Found through '&', which our documents hardly ever hold: much
    quicker than a search for the pair.
*/
bool has_character_reference (const char* text, size_t size) noexcept
{
    for (const auto* end = text + size;;)
    {
        const auto* amp = static_cast<const char*> (std::memchr (text, '&', (size_t) (end - text)));

        if (amp == nullptr || end - amp < 2)
            return false;

        if (amp[1] == '#')
            return true;

        text = amp + 1;
    }
}

/** Checks a document pugixml has read, as the framework's element would need it. */
class Checker
{
public:
    /** Character references can name a surrogate or a code point past U+10FFFF, which would put
        invalid UTF-8 into the tree. Without any, every text pugixml hands out is a slice of the
        input (already checked as a whole) cut at ASCII markup, or one of the predefined
        entities' ASCII characters, so it is valid as it stands and is not checked again.
    */
    explicit Checker (bool has_character_references) noexcept
        : check_text (has_character_references)
    {
    }

    bool check (const pugi::xml_node& element, int depth)
    {
        if (depth > SafeXmlReader::max_depth)
            return fail ("nested too deeply");

        if (!is_name_juce_reads (element.name()))
            return fail ("invalid element name");

        size_t count = 0;

        for (auto a = element.first_attribute(); a; a = a.next_attribute(), ++count)
        {
            const auto* name = a.name();

            if (!is_valid_text (name) || !is_valid_text (a.value()))
                return fail ("invalid character in an attribute");

            if (!is_name_juce_reads (name))
                return fail ("invalid attribute name");
        }

        if (has_repeated_attribute (element, count))
            return fail ("repeated attribute");

        for (auto child = element.first_child(); child; child = child.next_sibling())
        {
            if (is_text_node (child))
            {
                if (!is_valid_text (child.value()))
                    return fail ("invalid character in text");
            }
            else if (child.type() == pugi::node_element && !check (child, depth + 1))
            {
                return false;
            }
        }

        return true;
    }

    juce::String error;

private:
    bool is_valid_text (const char* text) const noexcept
    {
        return !check_text || SafeXmlReader::is_valid_utf8 (text, std::strlen (text));
    }

    bool fail (const char* why)
    {
        error = why;
        return false;
    }

    bool check_text = true;
};
} // namespace

//==============================================================================
bool Xml_View::is_text() const noexcept
{
    return is_text_node (node);
}

bool Xml_View::has_tag_name (juce::StringRef name) const noexcept
{
    return node.type() == pugi::node_element && juce::StringRef (node.name()).text.compareIgnoreCase (name.text) == 0;
}

const char* Xml_View::attribute_text (const char* name) const noexcept
{
    const auto a = node.attribute (name);
    return a ? a.value() : nullptr;
}

juce::String Xml_View::string_attribute (const char* name, const juce::String& fallback) const
{
    const auto* value = attribute_text (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : fallback;
}

int Xml_View::int_attribute (const char* name, int fallback) const noexcept
{
    const auto* value = attribute_text (name);
    return value != nullptr ? juce::CharPointer_UTF8 (value).getIntValue32() : fallback;
}

juce::String Xml_View::text() const
{
    if (is_text())
        return juce::String::fromUTF8 (node.value());

    juce::MemoryOutputStream joined;

    for (auto child = node.first_child(); child; child = child.next_sibling())
        if (is_text_node (child))
            joined << child.value();

    return joined.toUTF8();
}

Xml_View Xml_View::first_child_element() const noexcept
{
    auto child = node.first_child();

    while (child && child.type() != pugi::node_element)
        child = child.next_sibling();

    return Xml_View (child);
}

Xml_View Xml_View::next_sibling_element() const noexcept
{
    auto sibling = node.next_sibling();

    while (sibling && sibling.type() != pugi::node_element)
        sibling = sibling.next_sibling();

    return Xml_View (sibling);
}

Xml_View Xml_View::child_ignoring_case (juce::StringRef tag) const noexcept
{
    for (auto child = first_child_element(); child; child = child.next_sibling_element())
        if (child.has_tag_name (tag))
            return child;

    return {};
}

//==============================================================================
SafeXmlTree::~SafeXmlTree() = default;

SafeXmlTree SafeXmlTree::refused (const juce::String& why)
{
    SafeXmlTree result;
    result.error_text = why;
    return result;
}

SafeXmlTree SafeXmlTree::parse (const void* data, size_t size, size_t max_bytes)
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

    auto document = std::make_unique<pugi::xml_document>();
    const auto parsed = document->load_buffer (bytes, size, parse_options, pugi::encoding_utf8);

    if (!parsed)
        return refused (juce::String (parsed.description()) + " at byte " + juce::String ((juce::int64) parsed.offset));

    pugi::xml_node root;

    for (auto node = document->first_child(); node; node = node.next_sibling())
    {
        if (is_text_node (node) || (node.type() == pugi::node_element && root))
            return refused ("more than one top-level element");

        if (node.type() == pugi::node_element)
            root = node;
    }

    if (!root)
        return refused ("no element");

    Checker checker (has_character_reference (bytes, size));

    if (!checker.check (root, 1))
        return refused (checker.error);

    SafeXmlTree result;
    result.document = std::move (document);
    result.root_node = root;
    return result;
}

SafeXmlTree SafeXmlTree::read_file (const juce::File& file, size_t max_bytes)
{
    if (!file.existsAsFile())
        return refused ("no such file: " + file.getFullPathName());

    // Checked before reading, so that a huge file is never loaded just to be refused.
    if ((juce::uint64) file.getSize() > (juce::uint64) max_bytes)
        return refused ("larger than " + juce::String ((juce::int64) max_bytes) + " bytes");

    // A named pipe or device in a patch folder would block the open, or the read, for ever.
    const auto in = qdk_platform::open_regular_file (file);

    if (in == nullptr)
        return refused ("cannot open " + file.getFullPathName() + " as a regular file");

    // The file may have grown since its size was taken: read one byte past the cap at most.
    juce::MemoryBlock bytes;
    in->readIntoMemoryBlock (bytes, (ssize_t) max_bytes + 1);

    return parse (bytes.getData(), bytes.getSize(), max_bytes);
}
} // namespace qdk_app
