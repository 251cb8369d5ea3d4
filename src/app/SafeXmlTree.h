#pragma once

#include "app/SafeXmlReader.h"

#include <pugixml.hpp>

#include <memory>

namespace qdk_app
{
/** A read-only view of one node of a SafeXmlTree: an element or a text node.

    Readers that only read a document (a patch file during a bank load, the browser database) walk
    it through views instead of a juce::XmlElement copy, which costs a string and a node per name,
    value and element. Everything a view hands out has been checked as SafeXmlReader checks it.
    Names and values are the document's own UTF-8 text, valid while the document lives.

    A default-constructed view is empty: it has no tag, attributes or children.
    Any thread, as long as the document is not destroyed meanwhile.
*/
class Xml_View
{
public:
    Xml_View() = default;

    bool is_valid() const noexcept { return static_cast<bool> (node); }
    explicit operator bool() const noexcept { return is_valid(); }

    /** True for text and CDATA, which the framework's reader gives as text elements. */
    bool is_text() const noexcept;

    /** The tag as UTF-8; empty for text and for an empty view. */
    const char* tag() const noexcept { return node.name(); }
    juce::String tag_name() const { return juce::String::fromUTF8 (node.name()); }

    /** Compares the tag ignoring case, as juce::XmlElement::hasTagName does. */
    bool has_tag_name (juce::StringRef name) const noexcept;

    /** The attribute's text as UTF-8, or null when the element has none of that name. */
    const char* attribute_text (const char* name) const noexcept;

    bool has_attribute (const char* name) const noexcept { return attribute_text (name) != nullptr; }
    juce::String string_attribute (const char* name, const juce::String& fallback = {}) const;

    /** As juce::XmlElement::getIntAttribute reads it. */
    int int_attribute (const char* name, int fallback = 0) const noexcept;

    /** Calls fn (name, value) for every attribute in document order, both as UTF-8. */
    template <typename Fn> void for_each_attribute (Fn&& fn) const
    {
        for (auto a = node.first_attribute(); a; a = a.next_attribute())
            fn (a.name(), a.value());
    }

    /** The text of a text node, or all the text directly inside an element, joined. */
    juce::String text() const;

    /** Child elements, skipping text: `for (auto c = v.first_child_element(); c; c = c.next_sibling_element())`. */
    Xml_View first_child_element() const noexcept;
    Xml_View next_sibling_element() const noexcept;

    /** The first child element whose tag matches ignoring case; empty when there is none. */
    Xml_View child_ignoring_case (juce::StringRef tag) const noexcept;

    /** The pugixml node, for the reader's own conversions. */
    const pugi::xml_node& pugi_node() const noexcept { return node; }

private:
    friend class SafeXmlTree;
    explicit Xml_View (pugi::xml_node n) noexcept
        : node (n)
    {
    }

    pugi::xml_node node;
};

/** A document read from outside bytes and checked exactly as SafeXmlReader checks it, held in
    pugixml's tree and read through Xml_View. Either read whole or refused, never half-read.

    Move-only; the views it hands out die with it. Any thread.
*/
class SafeXmlTree
{
public:
    SafeXmlTree() = default;
    SafeXmlTree (SafeXmlTree&&) noexcept = default;
    SafeXmlTree& operator= (SafeXmlTree&&) noexcept = default;
    ~SafeXmlTree();

    /** Reads a document from memory; refused as SafeXmlReader::parse refuses it. */
    static SafeXmlTree parse (const void* data, size_t size, size_t max_bytes = SafeXmlReader::max_document_bytes);

    /** Reads a whole regular file; a missing, unreadable or oversized file is refused too. */
    static SafeXmlTree read_file (const juce::File& file, size_t max_bytes = SafeXmlReader::max_document_bytes);

    /** A document refused for the given reason. */
    static SafeXmlTree refused (const juce::String& why);

    bool ok() const noexcept { return document != nullptr; }

    /** Why the document was refused; empty when it was read. */
    const juce::String& error() const noexcept { return error_text; }

    /** The one top-level element; empty when refused. */
    Xml_View root() const noexcept { return Xml_View (root_node); }

private:
    std::unique_ptr<pugi::xml_document> document;
    pugi::xml_node root_node;
    juce::String error_text;
};

/** A juce::XmlElement copy of the viewed element and everything inside it, as SafeXmlReader::parse
    gives it, for readers that need the framework's element. The element viewed by bare (when it is
    inside) is copied without its attributes: its reader takes them from the view instead. Null for
    an empty view or an element the framework cannot hold. Any thread.
*/
std::unique_ptr<juce::XmlElement> to_xml_element (const Xml_View& element, const Xml_View& bare = {});
} // namespace qdk_app
