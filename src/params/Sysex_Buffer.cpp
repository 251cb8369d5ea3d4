/*
 * Holds one fixed-length patch image together with the layout that says where its header ends and
 * its name lies. configure sets that layout and makes a zeroed image, so it must run before load
 * can fill anything. A buffer can also be a layout alone, with a length but no image bytes: load
 * then does nothing, byte reads give 0, and get_name and set_name work only on bytes the caller
 * passes in. Both name functions check the field against the layout length first, and run the
 * optional codec on a temporary copy.
 */
#include "params/Sysex_Buffer.h"
#include "params/Sysex_Layout.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>

namespace qdk_midi
{
namespace
{
constexpr auto unassigned_buffer_name = "Unknown";

// Tells get_name where trimming from the end stops: at an ASCII letter or digit, or at "*".
bool keeps_name_byte (juce::uint8 c)
{
    return c == '*' || (c < 0x80 && juce::CharacterFunctions::isLetterOrDigit ((char) c));
}

/** Name bytes as text: UTF-8 when they are valid UTF-8, else one character per byte. */
juce::String name_from_bytes (const char* bytes, int count)
{
    if (count <= 0)
        return {};

    // The framework's own check lets overlong forms and surrogates through, which its string
    // functions then size wrongly; anything less than strict UTF-8 is read byte by byte below.
    if (qdk_platform::is_strict_utf8 (bytes, (size_t) count))
        return juce::String::fromUTF8 (bytes, count);

    juce::String s;

    // The cast to an unsigned byte comes first, so that byte 0xE9 becomes character U+00E9 and not
    // a sign-extended value.
    for (int i = 0; i < count; ++i)
        s += juce::String::charToString ((juce::juce_wchar) (juce::uint8) bytes[i]);

    return s;
}
} // namespace

juce::String text_from_bytes (const juce::uint8* bytes, int max_count)
{
    if (bytes == nullptr || max_count <= 0)
        return {};

    // Without a zero byte the search ends at max_count, so a full field needs no terminator.
    const auto* end = std::find (bytes, bytes + max_count, (juce::uint8) 0);
    return name_from_bytes ((const char*) bytes, (int) (end - bytes));
}

int sysex_field_width (int type, bool eight_bit_mode) noexcept
{
    switch (type)
    {
        case Sysex_Type::byte:
        case Sysex_Type::byte_7:
        case Sysex_Type::byte_skipped:
        case Sysex_Type::byte_8bit:
        case Sysex_Type::write_only_byte:
        case Sysex_Type::signed_byte:
            return 1;
        // The only width that depends on the mode.
        case Sysex_Type::split_byte:
            return eight_bit_mode ? 1 : 2;
        case Sysex_Type::word_msb_first:
        case Sysex_Type::word_lsb_first:
        case Sysex_Type::fourteen_bit:
        case Sysex_Type::fourteen_bit_coarse:
        case Sysex_Type::doubled_word:
        case Sysex_Type::ten_bit_lsb_first:
        case Sysex_Type::offset_word_lsb_first:
        case Sysex_Type::signed_word_msb_first:
        case Sysex_Type::signed_word_lsb_first:
            return 2;
        case Sysex_Type::long_msb_first:
        case Sysex_Type::nibbles:
        case Sysex_Type::long_lsb_first:
            return 4;
        default:
            return 0;
    }
}

//==============================================================================
Sysex_Buffer::Sysex_Buffer()
    : Sysex_Buffer (unassigned_buffer_name)
{
}

Sysex_Buffer::Sysex_Buffer (const juce::String& buffer_name)
    : name (buffer_name)
{
}

Sysex_Buffer::Sysex_Buffer (const Sysex_Buffer& other)
{
    *this = other;
}

Sysex_Buffer& Sysex_Buffer::operator= (const Sysex_Buffer& other)
{
    // Without this check, assigning a buffer to itself would zero its own image below.
    if (this == &other)
        return *this;

    chunks = other.chunks;
    name = other.name;
    part = other.part;
    header_length = other.header_length;
    length = other.length;
    name_codec = other.name_codec;
    name_length = other.name_length;
    name_offset = other.name_offset;
    default_name = other.default_name;
    by_sysex_key = other.by_sysex_key;
    // The copied entries point at the same Parameter objects as those of other; no parameter is
    // duplicated.
    by_offset = other.by_offset;
    by_name = other.by_name;

    // A copy never shares or inherits image bytes: it starts from zeros, or stays without an image
    // when other is a layout alone (a patch's).
    image.assign (other.length > 0 && !other.has_image() ? 0 : (size_t) juce::jmax (0, length), 0);
    return *this;
}

// Negative lengths become 0. The chunks, the buffer's own name and the parameter maps stay as they
// were.
void Sysex_Buffer::configure (int part_in, int header_length_in, int image_length, int name_offset_in,
                              int name_length_in, const juce::String& default_name_in, Name_Codec codec)
{
    part = part_in;
    header_length = juce::jmax (0, header_length_in);
    length = juce::jmax (0, image_length);
    name_offset = name_offset_in;
    name_length = name_length_in;
    default_name = default_name_in;
    name_codec = std::move (codec);
    image.assign ((size_t) length, 0);
}

void Sysex_Buffer::copy_layout (const Sysex_Buffer& other)
{
    configure (other.part, other.header_length, other.length, other.name_offset, other.name_length, other.default_name,
               other.name_codec);
}

void copy_layout_without_image (Sysex_Buffer& target, const Sysex_Buffer& other)
{
    // Configured as copy_layout does, with no image to make, then given the image's length; an
    // image target held before goes.
    target.configure (other.part, other.header_length, 0, other.name_offset, other.name_length, other.default_name,
                      other.name_codec);
    // Set only after configure, which would otherwise allocate the image. The length differs from
    // the empty image's size, so has_image is false, yet the name field can still be checked
    // against it.
    target.length = juce::jmax (0, other.length);
    target.image.shrink_to_fit();
}

bool Sysex_Buffer::name_field_fits() const noexcept
{
    // A field at offset 10 with length 10 needs an image of at least 20 bytes.
    return name_offset >= 0 && name_length > 0 && name_offset + name_length <= length;
}

//==============================================================================
juce::String Sysex_Buffer::get_name (const juce::uint8* source) const
{
    if (name_offset == -1 || name_length == -1 || !name_field_fits())
        return default_name;

    if (source == nullptr)
        source = get_image();

    if (source == nullptr)
        return default_name;

    // The extra byte keeps a terminator behind a name that fills its whole field.
    std::vector<juce::uint8> bytes ((size_t) name_length + 1, 0);
    std::memcpy (bytes.data(), source + name_offset, (size_t) name_length);

    if (name_codec)
        name_codec (bytes.data(), name_length, true);

    bytes[(size_t) name_length] = 0;

    // Trailing padding, blanks and punctuation go; a trailing "*" is part of the name.
    for (int i = name_length - 1; i >= 0 && !keeps_name_byte (bytes[(size_t) i]); --i)
        bytes[(size_t) i] = 0;

    // A zero inside the field also ends the name. A field of padding alone is empty by now and
    // gives the default name.
    const auto end = std::find (bytes.begin(), bytes.end(), (juce::uint8) 0);
    const auto result = name_from_bytes ((const char*) bytes.data(), (int) (end - bytes.begin()));
    return result.isEmpty() ? default_name : result;
}

void Sysex_Buffer::set_name (const juce::String& new_name, juce::uint8* target, int pad)
{
    if (!name_field_fits())
        return;

    if (target == nullptr)
        target = get_image();

    if (target == nullptr)
        return;

    const auto text = new_name.isEmpty() ? default_name : new_name;

    // With a codec the rest of the field is zero before encoding, and pad is not used.
    if (name_codec)
    {
        std::vector<juce::uint8> bytes ((size_t) name_length, 0);
        const auto utf8 = text.toRawUTF8();
        std::memcpy (bytes.data(), utf8, std::min ((size_t) name_length, std::strlen (utf8)));
        name_codec (bytes.data(), name_length, false);
        std::memcpy (target + name_offset, bytes.data(), (size_t) name_length);
        return;
    }

    const int count = text.length();

    // Without a codec each character takes one byte. "Pad" in a field of 5 with the default pad
    // becomes 50 61 64 20 20 in hex.
    for (int i = 0; i < name_length; ++i)
        target[name_offset + i] = (juce::uint8) (i < count ? (text[i] & 0xFF) : (pad & 0xFF));
}

void Sysex_Buffer::load (const juce::uint8* source, bool skip_header, int count)
{
    if (!has_image())
        return;

    const int start = skip_header ? header_length : 0;

    if (source == nullptr)
    {
        clear_image();
        return;
    }

    // Here the caller vouches that source holds length bytes after start; nothing is cut.
    if (count == -1)
    {
        std::memcpy (image.data(), source + start, (size_t) length);
        return;
    }

    // The bytes come from the instrument or from a file: never more than the image holds.
    const int available = juce::jlimit (0, length, count - start);
    clear_image();

    if (available > 0)
        std::memcpy (image.data(), source + start, (size_t) available);
}

void Sysex_Buffer::clear_image()
{
    // Keeps the size, so has_image still holds afterwards.
    std::fill (image.begin(), image.end(), (juce::uint8) 0);
}

bool Sysex_Buffer::copy_image_to (juce::uint8* dest) const
{
    // dest is compared before it is written, so it must already hold length readable bytes.
    if (dest == nullptr || !has_image() || std::memcmp (dest, image.data(), (size_t) length) == 0)
        return false;

    std::memcpy (dest, image.data(), (size_t) length);
    return true;
}

int Sysex_Buffer::get_byte (int offset) const noexcept
{
    // Tests the real image size, not length, so a layout without an image reads as 0.
    return (offset >= 0 && offset < (int) image.size()) ? image[(size_t) offset] : 0;
}

int Sysex_Buffer::get_word_le (int offset) const noexcept
{
    // Bytes 34 12 in hex give 0x1234. A second byte past the end counts as 0.
    return get_byte (offset) | (get_byte (offset + 1) << 8);
}

int Sysex_Buffer::get_pair_value (int offset) const noexcept
{
    // The second byte supplies the lowest bit, and any nonzero value counts as 1: bytes 64 and 5
    // give 129.
    return get_byte (offset) * 2 + (get_byte (offset + 1) != 0 ? 1 : 0);
}
} // namespace qdk_midi
