#pragma once

#include "params/ParameterRecords.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <vector>

namespace qdk_midi
{
class Parameter;

/** Returned by the codec when a field holds no value; below every minimum. */
constexpr int no_value = unset_value;

/** Codec types: each fixes the byte layout of one field of a patch image. */
namespace Sysex_Type
{
constexpr int first = 1;
constexpr int byte = 1;
constexpr int word_msb_first = 2;
constexpr int word_lsb_first = 3;
constexpr int long_msb_first = 4;
constexpr int unsupported_5 = 5;
constexpr int name = 6;
constexpr int byte_7 = 7;
constexpr int byte_skipped = 8; // a byte that image walks pass over
constexpr int unsupported_9 = 9;
constexpr int split_byte = 10; // one byte in 8-bit mode, else 7 bits plus a flag byte
constexpr int fourteen_bit = 11;
constexpr int fourteen_bit_coarse = 12;
constexpr int doubled_word = 13;
constexpr int byte_8bit = 14;
constexpr int write_only_byte = 15;
constexpr int ten_bit_lsb_first = 16;
constexpr int offset_word_lsb_first = 17;
constexpr int nibbles = 18;
constexpr int text = 19;
constexpr int signed_byte = 20;
constexpr int signed_word_msb_first = 21;
constexpr int signed_word_lsb_first = 22;
constexpr int long_lsb_first = 23;
constexpr int last = 23;
constexpr int twelve_bit_signed = 24; // counted as a word by the coverage check only
} // namespace Sysex_Type

/** Bytes a field of the type occupies, or 0 for the types without fixed-width bytes (names, texts,
    and the types that never write).
*/
int sysex_field_width (int type, bool eight_bit_mode) noexcept;

/** Text bytes of an image field: UTF-8 when valid, else one character per byte. Stops at a zero byte. */
juce::String text_from_bytes (const juce::uint8* bytes, int max_count);

/** Fixed or preserved bytes of an image. */
struct Byte_Chunk
{
    static constexpr int fixed = 0;     // written into every encoded image
    static constexpr int preserved = 1; // copied out of a decoded image, written back on encoding

    int kind = fixed;
    int position = 0;
    int length = 0;                 // preserved chunks
    std::vector<juce::uint8> bytes; // fixed chunks
};

/** The fixed-length patch image of one part and kind, with its layout and the parameters that
    live in it. A plain record: whoever holds it serialises access to its image.
*/
class Sysex_Buffer
{
public:
    /** Converts the name bytes in place; decode true when reading. */
    using Name_Codec = std::function<void (juce::uint8* bytes, int length, bool decode)>;

    Sysex_Buffer();
    explicit Sysex_Buffer (const juce::String& buffer_name);

    /** Copies layout, chunks and maps; the copy gets a zeroed image of its own. */
    Sysex_Buffer (const Sysex_Buffer& other);
    Sysex_Buffer& operator= (const Sysex_Buffer& other);

    /** Stores the layout and allocates a zeroed image of image_length bytes. */
    void configure (int part_in, int header_length_in, int image_length, int name_offset_in, int name_length_in,
                    const juce::String& default_name_in, Name_Codec codec = {});
    void copy_layout (const Sysex_Buffer& other);

    bool has_image() const noexcept { return length > 0 && (int) image.size() == length; }
    juce::uint8* get_image() noexcept { return has_image() ? image.data() : nullptr; }
    const juce::uint8* get_image() const noexcept { return has_image() ? image.data() : nullptr; }

    /** The name held at the name field of source (none: the image), or the default name. */
    juce::String get_name (const juce::uint8* source = nullptr) const;

    /** Writes the name into the name field of target (none: the image), padded with pad. */
    void set_name (const juce::String& new_name, juce::uint8* target = nullptr, int pad = ' ');

    /** Copies received bytes into the image. count is the number of bytes at source (-1: the header
        and a whole image); bytes beyond the image are cut, a short source leaves the rest zero.
    */
    void load (const juce::uint8* source, bool skip_header, int count);

    void clear_image();

    /** Copies the image into dest (of the image length) when they differ; returns whether it copied. */
    bool copy_image_to (juce::uint8* dest) const;

    std::vector<juce::uint8> make_zeroed_image() const { return std::vector<juce::uint8> ((size_t) length, 0); }

    /** Reads of the image; 0 outside it. */
    int get_byte (int offset) const noexcept;
    int get_word_le (int offset) const noexcept;
    int get_pair_value (int offset) const noexcept;

    /** Parameter index under a SysEx key, or -1. */
    int find_index_by_key (juce::int64 key) const
    {
        auto it = by_sysex_key.find (key);
        return it == by_sysex_key.end() ? -1 : it->second;
    }

    Parameter* find_by_offset (int offset) const
    {
        auto it = by_offset.find (offset);
        return it == by_offset.end() ? nullptr : it->second;
    }

    Parameter* find_by_name (const juce::String& param_name) const
    {
        auto it = by_name.find (param_name);
        return it == by_name.end() ? nullptr : it->second;
    }

    std::vector<Byte_Chunk> chunks;
    juce::String name;
    int part = -1;
    int header_length = 0;
    int length = 0;
    Name_Codec name_codec;
    int name_length = -1;
    int name_offset = -1;
    juce::String default_name;
    // walk order: sort key to parameter index; a key keeps the parameter registered first
    Registration_Map<juce::int64, int> by_sysex_key{Registration_Map<juce::int64, int>::Keep::first};
    // the parameter registered last at each offset
    Registration_Map<int, Parameter*> by_offset{Registration_Map<int, Parameter*>::Keep::last};
    Name_Map<Parameter*> by_name;
    std::vector<juce::uint8> image;

private:
    bool name_field_fits() const noexcept;
};
} // namespace qdk_midi
