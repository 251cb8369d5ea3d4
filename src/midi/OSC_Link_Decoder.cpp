/*
 * Turns the bytes of one datagram into a message or bundle object, or into nothing if any part is
 * malformed. A cursor hands out bounds-checked values, and the read functions build objects from
 * them, with bundles recursing into a cursor limited to each element's bytes. A failure anywhere
 * is passed up and discards the whole datagram, so no partly read result gets out. There is no
 * shared state, so calls on different threads do not affect each other.
 */
#include "midi/OSC_Link_Decoder.h"

#include <cstring>

namespace qdk_midi
{
namespace
{
constexpr size_t alignment = 4;
constexpr size_t word = 4;
constexpr size_t time_tag_size = 8;
constexpr int max_bundle_depth = 8;
constexpr char bundle_tag[] = "#bundle";
constexpr char address_start = '/';
constexpr char type_tag_start = ',';

/** Strict UTF-8: the framework's text classes assume it. */
bool is_utf8 (const juce::uint8* s, size_t n)
{
    // Each round takes one character: a lead byte and the continuation bytes it announces. C3 A9
    // has one extra byte, so i moves by 2. C0, C1 and anything above F4 never occur in valid
    // UTF-8.
    for (size_t i = 0; i < n;)
    {
        const auto c = s[i];
        size_t extra = 0;

        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;

        // The lead byte itself counts among the n - i bytes left, so with 2 left one extra byte
        // fits and two do not.
        if (extra >= n - i)
            return false;

        for (size_t k = 1; k <= extra; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}

// A cursor over bytes it does not own. Every step keeps pos at or below size, so size - pos cannot
// wrap, and checks compare against that rather than adding to pos. A failed read may leave pos
// part of the way on, so the caller has to give up.
class Reader
{
public:
    Reader (const juce::uint8* d, size_t n)
        : data (d)
        , size (n)
    {
    }

    bool at_end() const noexcept { return pos == size; }

    /** A NUL-terminated, zero-padded OSC string. */
    std::optional<juce::String> string()
    {
        const auto* start = data + pos;
        const auto* nul = static_cast<const juce::uint8*> (std::memchr (start, 0, size - pos));

        if (nul == nullptr)
            return {};

        const auto length = (size_t) (nul - start);

        // The terminator counts before padding: "/xy" takes 4 bytes and "/mute" takes 8. Padding
        // that runs past the end is an error.
        if (!is_utf8 (start, length) || !skip (padded (length + 1)))
            return {};

        return juce::String::fromUTF8 (reinterpret_cast<const char*> (start), (int) length);
    }

    std::optional<juce::uint32> uint32()
    {
        if (size - pos < word)
            return {};

        const auto* p = data + pos;
        pos += word;
        // Most significant byte first, whatever the machine's order: 00 00 03 E8 gives 1000.
        return (juce::uint32) ((p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    }

    std::optional<juce::uint64> uint64()
    {
        const auto high = uint32();
        const auto low = high ? uint32() : std::nullopt;

        if (!low)
            return {};

        return ((juce::uint64) *high << 32) | *low;
    }

    std::optional<juce::MemoryBlock> blob()
    {
        // The length is checked before anything is copied, so a false one cannot cause a large
        // allocation or a read past the end. The padding is not part of it: a blob of 5 bytes
        // occupies 4 + 8.
        const auto length = uint32();

        if (!length || *length > size - pos)
            return {};

        juce::MemoryBlock block (data + pos, *length);

        if (!skip (padded (*length)))
            return {};

        return block;
    }

    /** The next bytes as a reader of their own. */
    std::optional<Reader> part (size_t n)
    {
        if (n > size - pos)
            return {};

        Reader r (data + pos, n);
        pos += n;
        return r;
    }

private:
    // Rounds up to a multiple of 4: 5 gives 8, while 4 and 0 stay as they are.
    static size_t padded (size_t n) { return (n + alignment - 1) / alignment * alignment; }

    bool skip (size_t n)
    {
        if (n > size - pos)
            return false;

        pos += n;
        return true;
    }

    const juce::uint8* data;
    size_t size;
    size_t pos = 0;
};

std::optional<juce::OSCMessage> read_message (Reader& in)
{
    const auto address = in.string();

    if (!address || !address->startsWithChar (address_start))
        return {};

    std::optional<juce::OSCMessage> message;

    try
    {
        // The framework's constructor throws on an address it does not accept. Caught here, as
        // nothing further up handles it on the reader thread.
        message.emplace (juce::OSCAddressPattern (*address));
    }
    catch (const juce::OSCFormatError&)
    {
        return {};
    }

    // A message without a type tag string has no arguments.
    if (in.at_end())
        return message;

    const auto tags = in.string();

    if (!tags || !tags->startsWithChar (type_tag_start))
        return {};

    // Starts behind the comma, so "," alone is a message without arguments. Each tag consumes its
    // value in turn, which is why an unknown tag ends the read: its size is not known.
    for (auto t = tags->getCharPointer() + 1; !t.isEmpty(); ++t)
    {
        switch (*t)
        {
            case 'i':
                if (const auto v = in.uint32())
                    message->addInt32 ((juce::int32) *v);
                else
                    return {};
                break;

            case 'f':
                if (const auto v = in.uint32())
                {
                    float f;
                    const auto bits = *v;
                    // Copies the bit pattern, so infinities and NaN pass through; users of the
                    // value have to check for them.
                    std::memcpy (&f, &bits, sizeof (f));
                    message->addFloat32 (f);
                }
                else
                    return {};
                break;

            case 's':
                if (const auto s = in.string())
                    message->addString (*s);
                else
                    return {};
                break;

            case 'b':
                if (auto b = in.blob())
                    message->addBlob (std::move (*b));
                else
                    return {};
                break;

            case 'r':
                if (const auto v = in.uint32())
                    message->addColour (juce::OSCColour::fromInt32 (*v));
                else
                    return {};
                break;

            default:
                return {};
        }
    }

    return message;
}

std::optional<juce::OSCBundle::Element> read_element (Reader& in, int depth);

std::optional<juce::OSCBundle> read_bundle (Reader& in, int depth)
{
    const auto tag = in.string();
    const auto time = tag && *tag == bundle_tag ? in.uint64() : std::nullopt;

    // The outermost bundle has depth 0, so eight levels are read and a ninth fails the datagram.
    // This bounds the recursion that the input can cause.
    if (!time || depth >= max_bundle_depth)
        return {};

    juce::OSCBundle bundle{juce::OSCTimeTag (*time)};

    while (!in.at_end())
    {
        const auto length = in.uint32();

        // An element of length 0 could hold neither a message nor a bundle, and a length off the
        // 4-byte grid would misalign what follows.
        if (!length || *length == 0 || *length % alignment != 0)
            return {};

        auto part = in.part (*length);
        // The element gets a cursor of its own and cannot read into its neighbour, even if its
        // inner sizes are false.
        auto element = part ? read_element (*part, depth + 1) : std::nullopt;

        if (!element)
            return {};

        bundle.addElement (*element);
    }

    return bundle;
}

std::optional<juce::OSCBundle::Element> read_element (Reader& in, int depth)
{
    // The first string tells a bundle ("#bundle") from a message ("/...").
    Reader copy = in;
    // Peeks through a copy, so that read_bundle or read_message starts again from the first byte.
    const auto first = copy.string();

    if (first && *first == bundle_tag)
    {
        if (auto bundle = read_bundle (in, depth))
            return juce::OSCBundle::Element (std::move (*bundle));
        return {};
    }

    auto message = read_message (in);

    // Bytes left over after the last argument mean the tags and the data disagree, so the message
    // is refused.
    if (!message || !in.at_end())
        return {};

    return juce::OSCBundle::Element (std::move (*message));
}
} // namespace

std::optional<juce::OSCBundle::Element> decode_osc_packet (const void* data, size_t size)
{
    // Everything in the format is padded to 4 bytes, so any other size is a cut or foreign
    // datagram.
    if (data == nullptr || size == 0 || size % alignment != 0)
        return {};

    Reader in (static_cast<const juce::uint8*> (data), size);
    return read_element (in, 0);
}
} // namespace qdk_midi
