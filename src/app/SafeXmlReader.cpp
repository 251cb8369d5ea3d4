#include "app/SafeXmlReader.h"
#include "app/SafeXmlTree.h"
#include "app/XmlAttributeNames.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qdk_app
{
namespace
{
SafeXmlReader::Result refused (const juce::String& why)
{
    return {nullptr, why};
}

/** Text the document has already checked (see SafeXmlTree). */
juce::String string_of (const char* text)
{
    return juce::String::fromUTF8 (text);
}

bool is_text (const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

/** An element copied without its attributes, which its reader takes from the document instead. */
struct Split
{
    pugi::xml_node bare;
};

/** The element's attributes in document order. */
SafeXmlReader::Attribute_List attributes_of (const pugi::xml_node& source)
{
    SafeXmlReader::Attribute_List list;

    for (auto attribute = source.first_attribute(); attribute; attribute = attribute.next_attribute())
        list.emplace_back (string_of (attribute.name()), string_of (attribute.value()));

    return list;
}

/** Up to this many attributes an element takes them one by one; each juce::XmlElement::setAttribute
    walks every attribute already there, which costs nothing at this size.
*/
constexpr size_t attributes_set_one_by_one = 32;

/** A value with more characters to escape than this ("&", "<" and its quote) is not written for the
    framework's parser, which grows the value by one reallocation per escaped character: it is set
    after the parse instead.
*/
constexpr int most_escapes_inline = 64;

/** Values set after the parse cost one walk over the element's attributes each: past this many the
    element is refused. No document of ours comes near (such values are text-heavy names).
*/
constexpr int most_values_set_after = 64;

/** The document's attribute names, put into the framework's string pool in its own order.

    Every attribute name an element holds is an entry of one process-wide pool, an array kept
    sorted, and a name new to it is inserted by moving every entry after it: new names taken in
    document order cost the square of their number, whether they sit on one element or are spread
    over many (two elements whose names interleave). Taken in the pool's order, each new name lands
    after the one before it, so only entries the program held already ever move; the count of
    distinct names bounds that. The pool keeps a name while anything refers to it: these are held
    until the elements hold their own.
*/
struct Pooled_Names
{
    std::vector<juce::Identifier> names;
};

thread_local std::uint64_t out_of_order_count = 0;

/** Collects the distinct attribute names of the subtree (bare's excepted, which its reader takes
    from the document) and pools them in order; false when there are more than the reader takes.
*/
bool pool_names (const pugi::xml_node& root, const pugi::xml_node& bare, Pooled_Names& pooled)
{
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> names;
    std::vector<pugi::xml_node> pending{root};

    while (!pending.empty())
    {
        const auto node = pending.back();
        pending.pop_back();

        if (node != bare)
        {
            for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
            {
                if (const std::string_view name (attribute.name()); seen.insert (name).second)
                {
                    if (names.size() == Xml_Attribute_Names::max_distinct)
                        return false;

                    names.push_back (name);
                }
            }
        }

        for (auto child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                pending.push_back (child);
    }

    // Names are ASCII (checked by the document), where byte order is the pool's character order.
    std::sort (names.begin(), names.end());

    pooled.names.reserve (names.size());
    const char* previous = nullptr;

    for (const auto& name : names)
    {
        if (previous != nullptr && std::strcmp (name.data(), previous) < 0)
            ++out_of_order_count;

        previous = name.data();
        pooled.names.emplace_back (name.data());
    }

    return true;
}

/** An element carrying the attributes, already checked (names JUCE reads back, valid UTF-8, no
    repeats); null with an error when refused.

    juce::XmlElement has no way to append an attribute without walking all it holds, which makes a
    large element cost the square of its size. The framework's own parser does append as it reads,
    so a larger element is written out here as one empty element, from text already checked, and
    read back through it. The parser only ever sees this text, never the outside document.
*/
std::unique_ptr<juce::XmlElement> element_with (const juce::String& tag,
                                                const SafeXmlReader::Attribute_List& attributes, juce::String& error)
{
    if (attributes.size() <= attributes_set_one_by_one)
    {
        auto element = std::make_unique<juce::XmlElement> (tag);

        for (const auto& [name, value] : attributes)
            element->setAttribute (juce::Identifier (name), value);

        return element;
    }

    juce::MemoryOutputStream text;
    std::vector<size_t> set_after;
    text << "<" << tag;

    for (size_t i = 0; i < attributes.size(); ++i)
    {
        const auto& [name, value] = attributes[i];
        const bool has_double = value.containsChar ('"');
        const auto quote = has_double && !value.containsChar ('\'') ? '\'' : '"';
        int escapes = 0;

        for (auto c : value)
            if (c == '&' || c == '<' || c == (juce::juce_wchar) quote)
                ++escapes;

        text << " " << name << "=" << quote;

        if (escapes > most_escapes_inline)
        {
            set_after.push_back (i);
        }
        else if (escapes == 0)
        {
            text << value;
        }
        else
        {
            for (auto c : value)
            {
                if (c == '&')
                    text << "&amp;";
                else if (c == '<')
                    text << "&lt;"; // the framework's parser looks for "<?xml" anywhere in its input
                else if (c == (juce::juce_wchar) quote)
                    text << "&quot;";
                else
                    text.appendUTF8Char (c);
            }
        }

        text << quote;
    }

    text << "/>";

    if (set_after.size() > (size_t) most_values_set_after)
    {
        error = "too many attributes with long escaped values";
        return nullptr;
    }

    auto element = juce::parseXML (text.toUTF8());

    if (element == nullptr || element->getNumAttributes() != (int) attributes.size())
    {
        error = "attributes the framework cannot hold";
        return nullptr;
    }

    for (const auto i : set_after)
        element->setAttribute (juce::Identifier (attributes[i].first), attributes[i].second);

    return element;
}

/** The element read from source with its attributes and children; null when the framework cannot
    hold it. The document has checked names, text and depth already.
*/
std::unique_ptr<juce::XmlElement> convert (const pugi::xml_node& source, const Split& split, juce::String& error)
{
    const auto tag = string_of (source.name());
    std::unique_ptr<juce::XmlElement> target;

    if (source == split.bare)
    {
        target = std::make_unique<juce::XmlElement> (tag);
    }
    else if (target = element_with (tag, attributes_of (source), error); target == nullptr)
    {
        return nullptr;
    }

    // Gathered first and then put in front one by one from the last: adding at the end walks the
    // whole list each time, which a database of thousands of entries cannot afford.
    std::vector<std::unique_ptr<juce::XmlElement>> children;

    // JUCE joins text around a skipped comment into one; the pieces are gathered and joined once,
    // as joining them one by one costs the square of their number.
    juce::MemoryOutputStream joined_text;
    juce::XmlElement* pending_text = nullptr;

    const auto finish_text = [&]
    {
        if (pending_text != nullptr && joined_text.getDataSize() > 0)
            pending_text->setText (pending_text->getText() + joined_text.toUTF8());

        joined_text.reset();
        pending_text = nullptr;
    };

    for (auto child = source.first_child(); child; child = child.next_sibling())
    {
        if (is_text (child))
        {
            const auto text = string_of (child.value());

            if (pending_text != nullptr && child.type() == pugi::node_pcdata)
            {
                joined_text << text;
                continue;
            }

            finish_text();
            children.emplace_back (juce::XmlElement::createTextElement (text));
            pending_text = child.type() == pugi::node_pcdata ? children.back().get() : nullptr;
            continue;
        }

        finish_text();

        if (child.type() != pugi::node_element)
            continue;

        auto element = convert (child, split, error);

        if (element == nullptr)
            return nullptr;

        children.push_back (std::move (element));
    }

    finish_text();

    for (auto it = children.rbegin(); it != children.rend(); ++it)
        target->prependChildElement (it->release());

    return target;
}
} // namespace

//==============================================================================
std::uint64_t Xml_Attribute_Names::pooled_out_of_order() noexcept
{
    return out_of_order_count;
}

bool SafeXmlReader::is_valid_utf8 (const void* data, size_t size) noexcept
{
    return qdk_platform::is_strict_utf8 (data, size);
}

namespace
{
SafeXmlReader::Result convert_document (const SafeXmlTree& document, const Split& split)
{
    if (!document.ok())
        return refused (document.error());

    Pooled_Names pooled;

    if (!pool_names (document.root().pugi_node(), split.bare, pooled))
        return refused ("more than " + juce::String ((int) Xml_Attribute_Names::max_distinct) +
                        " different attribute names");

    juce::String error;
    auto element = convert (document.root().pugi_node(), split, error);

    if (element == nullptr)
        return refused (error);

    return {std::move (element), {}};
}

SafeXmlReader::Result parse_document (const void* data, size_t size, size_t max_bytes, const Split& split)
{
    return convert_document (SafeXmlTree::parse (data, size, max_bytes), split);
}
} // namespace

std::unique_ptr<juce::XmlElement> to_xml_element (const Xml_View& element, const Xml_View& bare)
{
    if (!element.is_valid())
        return nullptr;

    if (element.is_text())
        return std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (element.text()));

    Split split;
    split.bare = bare.pugi_node();
    Pooled_Names pooled;

    if (!pool_names (element.pugi_node(), split.bare, pooled))
        return nullptr;

    juce::String error;
    return convert (element.pugi_node(), split, error);
}

SafeXmlReader::Result SafeXmlReader::parse (const void* data, size_t size, size_t max_bytes)
{
    return parse_document (data, size, max_bytes, {});
}

SafeXmlReader::Result SafeXmlReader::parse (const juce::String& text, size_t max_bytes)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), max_bytes);
}

SafeXmlReader::Result SafeXmlReader::read_file (const juce::File& file, size_t max_bytes)
{
    return convert_document (SafeXmlTree::read_file (file, max_bytes), {});
}

SafeXmlReader::Result SafeXmlReader::read_file_if_tag_matches (const juce::File& file, const juce::String& required_tag)
{
    auto result = read_file (file);

    if (result.ok() && !result.element->getTagName().equalsIgnoreCase (required_tag))
        return refused ("root is " + result.element->getTagName() + ", not " + required_tag);

    return result;
}
} // namespace qdk_app
