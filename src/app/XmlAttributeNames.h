#pragma once

#include <cstddef>
#include <cstdint>

namespace qdk_app
{
/** How SafeXmlReader bounds the attribute names of a document it turns into juce::XmlElement.

    The framework keeps every attribute name in one process-wide pool, an array kept sorted, and a
    name new to it is inserted by moving every entry after it. So the reader puts a document's names
    into the pool once, in the pool's own order, before it builds any element, and refuses a
    document with more different names than max_distinct ("more than 16384 different attribute
    names"). Our documents name each of the instrument's parameters at most: a few thousand.
*/
struct Xml_Attribute_Names
{
    static constexpr size_t max_distinct = 16384;

    /** How many names this thread's reads have handed the pool after a greater one, since the
        thread began: each such name moves the pool's entries after it.
    */
    static std::uint64_t pooled_out_of_order() noexcept;
};
} // namespace qdk_app
