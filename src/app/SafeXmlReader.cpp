#include "app/SafeXmlReader.h"
#include "app/SafeXmlTree.h"
#include "app/XmlAttributeNames.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace qdk_app
{
namespace
{
SafeXmlReader::Result refused (const juce::String& why)
{
    return {nullptr, why};
}

/** Text the document has already checked (see SafeXmlTree). Given its length, the framework copies
    the bytes as they are instead of decoding them character by character to count them.
*/
juce::String string_of (const char* text)
{
    return juce::String::fromUTF8 (text, (int) std::strlen (text));
}

bool is_text (const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

//==============================================================================
/*  The framework's element keeps its attributes and its children in singly linked lists, and adds
    an attribute only through setAttribute, which walks every attribute there to find one of the
    same name: a large element would cost the square of its size. Its own parser appends to both
    lists through their appenders, in one step each; this reader does the same, reaching the lists
    by the one route the language leaves to a private member (an explicit instantiation may name
    it). What setAttribute's walk would add, the document has checked already: names are valid and
    no element repeats one.
*/
template <auto member, typename Key> struct Private_Member
{
    friend constexpr auto member_of (Key) noexcept { return member; }
};

struct Element_Attributes
{
    friend constexpr auto member_of (Element_Attributes) noexcept;
};

struct Element_Children
{
    friend constexpr auto member_of (Element_Children) noexcept;
};

template struct Private_Member<&juce::XmlElement::attributes, Element_Attributes>;
template struct Private_Member<&juce::XmlElement::firstChildElement, Element_Children>;

template <typename Key> auto& list_of (juce::XmlElement& element) noexcept
{
    return element.*member_of (Key{});
}

/** Appends attributes to a new element in document order. */
class Attribute_Appender
{
    using List = std::remove_reference_t<decltype (list_of<Element_Attributes> (std::declval<juce::XmlElement&>()))>;
    using Node = std::remove_pointer_t<decltype (std::declval<List&>().get())>;

public:
    explicit Attribute_Appender (juce::XmlElement& element) noexcept
        : appender (list_of<Element_Attributes> (element))
    {
    }

    void append (const juce::Identifier& name, const juce::String& value) { appender.append (new Node (name, value)); }

private:
    typename List::Appender appender;
};

/** Appends children to a new element in document order. */
class Child_Appender
{
public:
    explicit Child_Appender (juce::XmlElement& element) noexcept
        : appender (list_of<Element_Children> (element))
    {
    }

    void append (std::unique_ptr<juce::XmlElement> child) noexcept { appender.append (child.release()); }

private:
    juce::LinkedListPointer<juce::XmlElement>::Appender appender;
};

//==============================================================================
thread_local std::uint64_t out_of_order_count = 0;

/** The attribute names of a document, put into the framework's string pool in its own order, and
    the pooled name of every attribute in the order the reader meets them.

    Every attribute name an element holds is an entry of one process-wide pool, an array kept
    sorted, and a name new to it is inserted by moving every entry after it: new names taken in
    document order cost the square of their number, whether they sit on one element or are spread
    over many (two elements whose names interleave). Taken in the pool's order, each new name lands
    after the one before it, so only entries the program held already ever move; the count of
    distinct names bounds that. Each name is looked up in the pool once per document, however many
    elements carry it, and held here until the elements hold their own.
*/
class Document_Names
{
public:
    /** Collects the names of the subtree (bare's excepted, which its reader takes from the document)
        in document order; false when there are more different ones than the reader takes.
    */
    bool collect (const pugi::xml_node& root, const pugi::xml_node& bare)
    {
        if (!walk (root, bare))
            return false;

        pool();
        return true;
    }

    /** The pooled name of the next attribute, in the order collect met them. */
    const juce::Identifier& next() noexcept { return pooled[order[used++]]; }

private:
    bool walk (const pugi::xml_node& node, const pugi::xml_node& bare)
    {
        if (node != bare)
        {
            for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
            {
                const auto index = index_of (attribute.name());

                if (index == refused_index)
                    return false;

                order.push_back (index);
            }
        }

        // The document has bounded the depth.
        for (auto child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element && !walk (child, bare))
                return false;

        return true;
    }

    static constexpr std::uint32_t refused_index = ~std::uint32_t{};

    /** The name's place among the distinct names, added when new; refused_index past the bound.
        An open-addressing table: a patch names several hundred values, each once.
    */
    std::uint32_t index_of (const char* name)
    {
        if (slots.size() < 2 * (distinct.size() + 1))
            grow();

        const auto mask = slots.size() - 1;

        for (auto i = hash_of (name) & mask;; i = (i + 1) & mask)
        {
            if (slots[i] == refused_index)
            {
                if (distinct.size() == Xml_Attribute_Names::max_distinct)
                    return refused_index;

                slots[i] = (std::uint32_t) distinct.size();
                distinct.push_back (name);
                return slots[i];
            }

            if (std::strcmp (distinct[slots[i]], name) == 0)
                return slots[i];
        }
    }

    static size_t hash_of (const char* name) noexcept
    {
        std::uint32_t hash = 2166136261u; // FNV-1a

        for (auto* p = reinterpret_cast<const unsigned char*> (name); *p != 0; ++p)
            hash = (hash ^ *p) * 16777619u;

        return hash;
    }

    void grow()
    {
        slots.assign (juce::jmax ((size_t) 64, slots.size() * 2), refused_index);
        const auto mask = slots.size() - 1;

        for (std::uint32_t index = 0; index < (std::uint32_t) distinct.size(); ++index)
        {
            auto i = hash_of (distinct[index]) & mask;

            while (slots[i] != refused_index)
                i = (i + 1) & mask;

            slots[i] = index;
        }
    }

    void pool()
    {
        // Names are ASCII (checked by the document), where byte order is the pool's character order.
        std::vector<std::uint32_t> sorted (distinct.size());

        for (std::uint32_t i = 0; i < (std::uint32_t) sorted.size(); ++i)
            sorted[i] = i;

        std::sort (sorted.begin(), sorted.end(),
                   [this] (auto a, auto b) { return std::strcmp (distinct[a], distinct[b]) < 0; });

        std::vector<std::uint32_t> rank (distinct.size());
        pooled.reserve (distinct.size());
        const char* previous = nullptr;

        for (const auto index : sorted)
        {
            const auto* name = distinct[index];

            if (previous != nullptr && std::strcmp (name, previous) < 0)
                ++out_of_order_count;

            previous = name;
            rank[index] = (std::uint32_t) pooled.size();
            pooled.emplace_back (name);
        }

        for (auto& index : order)
            index = rank[index];
    }

    std::vector<const char*> distinct;
    std::vector<std::uint32_t> slots;
    std::vector<std::uint32_t> order;
    std::vector<juce::Identifier> pooled;
    size_t used = 0;
};

/** The element read from source with its attributes and children, bare's attributes excepted. The
    document has checked names, text and depth already.
*/
std::unique_ptr<juce::XmlElement> convert (const pugi::xml_node& source, const pugi::xml_node& bare,
                                           Document_Names& names)
{
    auto target = std::make_unique<juce::XmlElement> (juce::StringRef (source.name()));

    if (source != bare)
    {
        Attribute_Appender attributes (*target);

        for (auto attribute = source.first_attribute(); attribute; attribute = attribute.next_attribute())
            attributes.append (names.next(), string_of (attribute.value()));
    }

    Child_Appender children (*target);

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
            if (pending_text != nullptr && child.type() == pugi::node_pcdata)
            {
                joined_text << child.value();
                continue;
            }

            finish_text();
            auto text =
                std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (string_of (child.value())));
            pending_text = child.type() == pugi::node_pcdata ? text.get() : nullptr;
            children.append (std::move (text));
            continue;
        }

        finish_text();

        if (child.type() == pugi::node_element)
            children.append (convert (child, bare, names));
    }

    finish_text();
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
SafeXmlReader::Result convert_document (const SafeXmlTree& document)
{
    if (!document.ok())
        return refused (document.error());

    Document_Names names;

    if (!names.collect (document.root().pugi_node(), {}))
        return refused ("more than " + juce::String ((int) Xml_Attribute_Names::max_distinct) +
                        " different attribute names");

    return {convert (document.root().pugi_node(), {}, names), {}};
}
} // namespace

std::unique_ptr<juce::XmlElement> to_xml_element (const Xml_View& element, const Xml_View& bare)
{
    if (!element.is_valid())
        return nullptr;

    if (element.is_text())
        return std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (element.text()));

    Document_Names names;

    if (!names.collect (element.pugi_node(), bare.pugi_node()))
        return nullptr;

    return convert (element.pugi_node(), bare.pugi_node(), names);
}

SafeXmlReader::Result SafeXmlReader::parse (const void* data, size_t size, size_t max_bytes)
{
    return convert_document (SafeXmlTree::parse (data, size, max_bytes));
}

SafeXmlReader::Result SafeXmlReader::parse (const juce::String& text, size_t max_bytes)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), max_bytes);
}

SafeXmlReader::Result SafeXmlReader::read_file (const juce::File& file, size_t max_bytes)
{
    return convert_document (SafeXmlTree::read_file (file, max_bytes));
}

SafeXmlReader::Result SafeXmlReader::read_file_if_tag_matches (const juce::File& file, const juce::String& required_tag)
{
    auto result = read_file (file);

    if (result.ok() && !result.element->getTagName().equalsIgnoreCase (required_tag))
        return refused ("root is " + result.element->getTagName() + ", not " + required_tag);

    return result;
}
} // namespace qdk_app
