#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <utility>
#include <vector>

namespace qdk_app
{
/** The one reader for XML that comes from outside the process: files, the host's saved state and
    the settings files.

    JUCE 7.0.5's own parser hangs on some well-formed input (a processing instruction inside an
    element) and reads past its buffer on text that ends in a broken UTF-8 sequence, so outside
    bytes are parsed by pugixml and converted to juce::XmlElement here. A document is either read
    whole or refused as damaged, never half-read. It is refused when pugixml refuses it, when it is
    larger than the cap, when it is not valid UTF-8 (a UTF-8 byte-order mark is allowed), when it
    holds more or less than one top-level element or text outside it, when it nests deeper than
    max_depth, or when a tag or attribute name is one JUCE would not write and read back (names
    are ASCII letters, digits and "_-:.", as in every document the system writes).

    The result matches what JUCE's parser gives for the same valid document: attributes in
    document order, text and CDATA as JUCE text elements (empty tag name, "text" attribute),
    whitespace-only text dropped, comments, processing instructions and the document type skipped.

    Any thread: the reader keeps no state.
*/
class SafeXmlReader
{
public:
    /** The largest document read, in bytes. A patch list of a whole bank (1024 patches of about
        20 KB each) and a browser database of tens of thousands of entries both stay well under it;
        anything larger is not one of ours and would only cost memory.
    */
    static constexpr size_t max_document_bytes = 64 * 1024 * 1024;

    /** Our documents nest a handful of levels; JUCE's element tree frees itself recursively, so an
        outside document must not be able to nest deep enough to exhaust the stack.
    */
    static constexpr int max_depth = 256;

    struct Result
    {
        std::unique_ptr<juce::XmlElement> element; // null when refused
        juce::String error;                        // why it was refused; empty when read

        bool ok() const noexcept { return element != nullptr; }
    };

    /** Reads a document from memory. */
    static Result parse (const void* data, size_t size, size_t max_bytes = max_document_bytes);

    /** Attributes in document order, as name and value. */
    using Attribute_List = std::vector<std::pair<juce::String, juce::String>>;

    /** Reads a document held in a string (the host's state, a settings value). */
    static Result parse (const juce::String& text, size_t max_bytes = max_document_bytes);

    /** Reads a whole file; a missing or unreadable file is refused too, with its own error text. */
    static Result read_file (const juce::File& file, size_t max_bytes = max_document_bytes);

    /** Reads a file only when its root tag equals required_tag (ignoring case); else refused. */
    static Result read_file_if_tag_matches (const juce::File& file, const juce::String& required_tag);

    /** True when the bytes are well-formed UTF-8 without NUL, overlong forms, surrogates or code
        points past U+10FFFF.
    */
    static bool is_valid_utf8 (const void* data, size_t size) noexcept;
};
} // namespace qdk_app
