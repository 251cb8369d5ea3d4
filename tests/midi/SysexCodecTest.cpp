/*
 * Checks how numbers and names are packed into the bytes of a SysEx image and unpacked again. The
 * first tests go through Codec, whose processor owns one zeroed 32-byte image: a write or a
 * hand-placed byte changes it, and a read or a direct look at the bytes gives the result. One test
 * uses ImageLayout instead, because a range check needs a registered parameter. The last group
 * works on Sysex_Buffer alone: copying, names and loading. Table cases rely on a known starting
 * image, so they build a new Codec or clear the buffer first.
 */
#include "midi/Sysex_Processor.h"
#include "support/SysexFakes.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;
using qdk_midi::no_value;

/** A processor with one 32-byte image (part 1, kind 0) and nothing registered in it. */
struct Codec
{
    static constexpr int length = 32;

    Codec()
    {
        // With no parameter registered there is no range to check against, so a decoded number
        // comes back as it is. The two -1 values leave the layout without a name field.
        sysex.buffers[0].configure (1, 0, length, -1, -1, {});
        sysex.set_engine (&engine);
    }

    juce::uint8* image() { return sysex.buffers[0].get_image(); }

    bool write (int type, int value, int offset = 4, int bit_start = -1, int bit_end = -1)
    {
        return sysex.set_sysex_buf (1, 0, offset, type, value, "/test", nullptr, bit_start, bit_end);
    }

    // raw returns the stored number without the sign, the number list or the range check being
    // applied to it.
    int read (int type, int offset = 4, bool raw = false, int bit_start = -1, int bit_end = -1,
              const juce::Array<int>& values = {}, const juce::Array<int>& numbers = {})
    {
        return sysex.get_sysex_buf (1, 0, offset, type, "/test", nullptr, bit_start, bit_end, values, numbers, -1, -1,
                                    raw, false);
    }

    Bytes bytes_at (int offset, int count) { return Bytes (image() + offset, image() + offset + count); }

    // Copies without a bounds check: offset plus the size of b must stay within the image.
    void put (int offset, const Bytes& b) { std::copy (b.begin(), b.end(), image() + offset); }

    // Declared before sysex so that it is destroyed after it, since the processor is given its
    // address.
    vx_test::FakeSysexEngine engine;
    qdk_midi::Sysex_Processor sysex;
};

TEST (SysexCodecTest, EveryTypeWritesItsBytesAndReadsBack)
{
    struct Case
    {
        int type;
        bool eight_bit;
        int value;
        Bytes bytes;
        int read_back;
    };

    // Type 10 outside 8-bit mode halves the value and puts the odd bit in bit 6 of the second
    // byte: 201 gives 100 (0x64) and 0x40. Type 11 counts in 128s: 300 is 2 x 128 + 44, so 0x02
    // 0x2C. Type 12 keeps only the 128s, which is why 300 reads back as 256. Type 13 stores twice
    // the value, 100 as 200 (0xC8). Type 18 gives each hex digit its own byte.
    const Case cases[] = {
        {1, false, 100, {0x64}, 100},
        {7, false, 5, {0x05}, 5},
        {8, true, 200, {0xC8}, 200},
        {2, false, 0x1234, {0x12, 0x34}, 0x1234},
        {3, false, 0x1234, {0x34, 0x12}, 0x1234},
        {4, false, 0x12345678, {0x12, 0x34, 0x56, 0x78}, 0x12345678},
        {10, true, 201, {0xC9, 0x00}, 201}, // one byte in 8-bit mode: the next stays 0
        {10, false, 201, {0x64, 0x40}, 201},
        {11, false, 300, {0x02, 0x2C}, 300},
        {12, false, 300, {0x02, 0x00}, 256},
        {13, false, 100, {0x00, 0xC8}, 100},
        {14, false, 200, {0xC8}, 200},
        {15, false, -3, {0xFD}, no_value}, // write-only
        {16, false, 1000, {0xE8, 0x03}, 1000},
        {17, false, 128, {0x80, 0x00}, 128},
        {18, false, 0x1234, {0x01, 0x02, 0x03, 0x04}, 0x1234}, // out of range, but nothing registered there
        {20, false, -2, {0xFE}, -2},
        {21, false, -50, {0xFF, 0xCE}, -50},
        {22, false, -50, {0xCE, 0xFF}, -50},
        {22, false, 0x3FFF, {0xFF, 0x3F}, 0x3FFF},
        {23, false, 0x12345678, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
    };

    for (const auto& c : cases)
    {
        // A new image for each case, so that bytes of an earlier one can't satisfy or spoil the
        // checks beside the field.
        Codec codec;
        codec.sysex.eight_bit = c.eight_bit;
        SCOPED_TRACE ("type " + std::to_string (c.type) + " value " + std::to_string (c.value));

        ASSERT_TRUE (codec.write (c.type, c.value));
        EXPECT_EQ (codec.bytes_at (4, (int) c.bytes.size()), c.bytes);
        EXPECT_EQ (codec.read (c.type), c.read_back);
        EXPECT_EQ (codec.image()[3], 0) << "wrote before its field";
        EXPECT_EQ (codec.image()[4 + (int) c.bytes.size()], 0) << "wrote past its field";
    }
}

TEST (SysexCodecTest, ReadOnlyEdgeCases)
{
    struct Case
    {
        int type;
        Bytes bytes;
        bool raw;
        int expected;
    };

    // The first case is 1 x 128 + 127 = 255. For types 21 and 22 the value 0x4000 is already
    // negative: 16384 - 65536 = -49152.
    const Case cases[] = {
        {11, {0x01, 0x90}, false, 255},                                    // a second byte of 128 or more counts as 127
        {17, {0x80, 0x80}, false, 0},                                      // 0x8080 - 0x8080
        {17, {0x00, 0x81}, false, 128},                                    // 0x8100 - 0x8080
        {22, {0x00, 0x40}, false, -49152},                                 // above 0x3FFF is negative
        {21, {0x40, 0x00}, false, -49152}, {20, {0xFE}, true, 254},        // raw reads the byte unsigned
        {20, {0xFE}, false, -2},           {12, {0x03, 0x7F}, false, 384}, // the second byte is ignored
    };

    for (const auto& c : cases)
    {
        Codec codec;
        codec.put (4, c.bytes);
        EXPECT_EQ (codec.read (c.type, 4, c.raw), c.expected) << "type " << c.type;
    }
}

TEST (SysexCodecTest, TypesWithoutBytesAndUnknownTypes)
{
    Codec codec;

    // 5 and 9 lie among the valid type numbers but are refused just like the numbers outside them.
    for (int type : {5, 9, 0, 24, 99, -1})
    {
        EXPECT_FALSE (codec.write (type, 7)) << type;
        EXPECT_EQ (codec.read (type), no_value) << type;
    }

    // Names and texts are written by their callers: the write succeeds and changes nothing.
    for (int type : {6, 19})
    {
        EXPECT_TRUE (codec.write (type, 7)) << type;
        EXPECT_EQ (codec.read (type), no_value) << type;
    }

    // The value written was 7, not 0, so a single stray byte from the calls above would show here.
    EXPECT_EQ (codec.bytes_at (0, Codec::length), Bytes (Codec::length, 0));
}

TEST (SysexCodecTest, BitFieldsReadAndWriteOnlyTheirBits)
{
    Codec codec;
    // Bits 2 to 4 form the mask 0x1C, and the read shifts them down: (0xFF & 0x1C) >> 2 = 7.
    codec.image()[4] = 0xFF;
    EXPECT_EQ (codec.read (1, 4, false, 2, 4), 7);

    // 5 << 2 is 0x14. Clearing the mask leaves 0xE3, and 0xE3 | 0x14 = 0xF7, so the bits outside
    // the field keep their ones.
    ASSERT_TRUE (codec.write (1, 5, 4, 2, 4));
    EXPECT_EQ (codec.image()[4], 0xF7);

    // A value wider than its field stays inside it.
    codec.image()[4] = 0x00;
    ASSERT_TRUE (codec.write (1, 0xFF, 4, 2, 4));
    EXPECT_EQ (codec.image()[4], 0x1C);

    // A single bit (end -1) and an empty mask (start above end).
    codec.image()[4] = 0x00;
    // The field is one bit wide, so only the lowest bit of 3 is stored, in bit 6.
    ASSERT_TRUE (codec.write (14, 3, 4, 6, -1));
    EXPECT_EQ (codec.image()[4], 0x40);
    EXPECT_EQ (codec.read (14, 4, false, 6, -1), 1);
    // Start 5 above end 2 selects no bits: the write reports success but leaves the 0x40 of the
    // previous step.
    ASSERT_TRUE (codec.write (1, 3, 4, 5, 2));
    EXPECT_EQ (codec.image()[4], 0x40);

    // Whole byte ignores the bit range.
    EXPECT_EQ (codec.sysex.get_sysex_buf (1, 0, 4, 1, "/t", nullptr, 6, -1, {}, {}, -1, -1, true, true), 0x40);
}

TEST (SysexCodecTest, FieldsThatRunPastTheImageAreRefusedWhole)
{
    struct Case
    {
        int type;
        int offset;
    };

    // Each field starts inside the image but its last byte lies past the end.
    const Case cases[] = {{2, Codec::length - 1},  {3, Codec::length - 1},  {4, Codec::length - 3},
                          {23, Codec::length - 2}, {18, Codec::length - 1}, {10, Codec::length - 1},
                          {22, Codec::length - 1}};

    for (const auto& c : cases)
    {
        Codec codec;
        // Marks the last byte, which a write that checked its bytes one at a time would overwrite
        // before it failed.
        codec.image()[Codec::length - 1] = 0x11;
        // Type 4 at offset 29, for example, needs bytes 29 to 32, while the last one in the image
        // is 31.
        EXPECT_FALSE (codec.write (c.type, 0x7F7F7F7F, c.offset)) << c.type;
        EXPECT_EQ (codec.read (c.type, c.offset), no_value) << c.type;
        EXPECT_EQ (codec.image()[Codec::length - 1], 0x11) << c.type;
    }

    Codec codec;
    EXPECT_FALSE (codec.write (1, 1, Codec::length));
    EXPECT_FALSE (codec.write (1, 1, -1));
    EXPECT_EQ (codec.read (1, -1), no_value);
    // Bytes 30 and 31 are the last two, so this field just fits.
    EXPECT_TRUE (codec.write (3, 0x0102, Codec::length - 2));
    EXPECT_EQ (codec.read (3, Codec::length - 2), 0x0102);
}

TEST (SysexCodecTest, NumberListAndRawFlag)
{
    Codec codec;
    codec.image()[4] = 20;
    // 20 is at index 1 of the numbers, so the result is the value at index 1, which is 2.
    EXPECT_EQ (codec.read (1, 4, false, -1, -1, {1, 2}, {10, 20}), 2);
    EXPECT_EQ (codec.read (1, 4, true, -1, -1, {1, 2}, {10, 20}), 20);
    EXPECT_EQ (codec.read (1, 4, false, -1, -1, {1}, {10, 20}), 0);     // no value entry for the index
    EXPECT_EQ (codec.read (1, 4, false, -1, -1, {1, 2}, {10, 30}), 20); // a number not in the list stays
}

TEST (SysexCodecTest, OutOfRangeValueOfARegisteredOffsetIsReportedAsNoValue)
{
    vx_test::ImageLayout layout;
    auto& level = layout.get ("/amp/level");
    auto* image = layout.sysex.get_buffer (1, 0)->get_image();
    image[14] = 200; // above the default maximum of 127

    // Comes before the text checks because this read also leaves the one report they look for.
    EXPECT_EQ (layout.sysex.get_param_sysex_buf (level, nullptr, -1, false, false), no_value);
    ASSERT_EQ (layout.engine.texts_containing ("get_sysex_buf: Invalid value: /amp/level").size(), 1u);
    EXPECT_EQ (layout.engine.texts_containing ("Invalid value")[0],
               "get_sysex_buf: Invalid value: /amp/level, type: 1, val: 200, offset: 14, b1: 200, b2: 0");

    // The raw read keeps the number; in 8-bit mode the default maximum is 255.
    EXPECT_EQ (layout.sysex.get_param_sysex_buf (level, nullptr, -1, true, false), 200);
    // The limit follows the mode at the time of the read, so the same byte now passes without
    // being stored again.
    layout.sysex.eight_bit = true;
    EXPECT_EQ (layout.sysex.get_param_sysex_buf (level, nullptr, -1, false, false), 200);

    // Nothing registered at the offset: the value comes back as it is.
    Codec codec;
    codec.image()[14] = 200;
    EXPECT_EQ (codec.read (1, 14), 200);
}

//==============================================================================
TEST (SysexBufferTest, CopiesStartZeroedWithTheirOwnImage)
{
    qdk_midi::Sysex_Buffer a ("Patch");
    a.configure (1, 2, 16, 0, 8, "Init");
    a.chunks.push_back ({qdk_midi::Byte_Chunk::fixed, 3, 0, {0x42}});
    a.get_image()[5] = 9;

    // A copy takes the layout, the chunks and the names but not the bytes: the 9 at index 5 does
    // not reach b.
    qdk_midi::Sysex_Buffer b (a);
    ASSERT_TRUE (b.has_image());
    EXPECT_EQ (Bytes (b.image), Bytes (16, 0));
    EXPECT_NE (b.get_image(), a.get_image());
    EXPECT_EQ (b.chunks.size(), 1u);
    EXPECT_EQ (b.header_length, 2);
    EXPECT_EQ (b.default_name, "Init");

    qdk_midi::Sysex_Buffer c;
    EXPECT_EQ (c.name, "Unknown");
    EXPECT_FALSE (c.has_image());
    c = a;
    EXPECT_EQ (Bytes (c.image), Bytes (16, 0));

    qdk_midi::Sysex_Buffer d;
    // copy_layout carries over less than a copy does: the chunks stay behind.
    d.copy_layout (a);
    EXPECT_EQ (d.length, 16);
    EXPECT_TRUE (d.chunks.empty());
}

TEST (SysexBufferTest, NamesAreTrimmedPaddedAndCut)
{
    qdk_midi::Sysex_Buffer b ("Patch");
    // The name field starts at byte 5 and is 17 bytes long, so it ends at byte 21.
    b.configure (1, 0, 40, 5, 17, "Init");

    struct Case
    {
        const char* stored;
        const char* expected;
    };

    // Trailing spaces and exclamation marks are cut, a trailing star is not, and a field with
    // nothing left gives the default name.
    const Case cases[] = {{"Hello  ", "Hello"},          {"Pad*", "Pad*"}, {"Bass!!  ", "Bass"},
                          {"                 ", "Init"}, {"A.B", "A.B"},   {"", "Init"}};

    for (const auto& c : cases)
    {
        b.clear_image();
        std::memcpy (b.get_image() + 5, c.stored, std::strlen (c.stored));
        EXPECT_EQ (b.get_name(), c.expected) << "'" << c.stored << "'";
    }

    b.clear_image();
    b.set_name ("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ (Bytes (b.image.begin() + 5, b.image.begin() + 22),
               Bytes ({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q'}));
    EXPECT_EQ (b.image[22], 0);
    EXPECT_EQ (b.get_name(), "ABCDEFGHIJKLMNOPQ");

    // Byte 7 follows the two letters and held a 'C' from the long name, so it shows that the rest
    // of the field is overwritten with the given pad.
    b.set_name ("Hi", nullptr, 0);
    EXPECT_EQ (b.image[7], 0);
    b.set_name ("Hi", nullptr, ' ');
    EXPECT_EQ (b.image[7], ' ');
    b.set_name ("");
    EXPECT_EQ (b.get_name(), "Init");

    // A layout without a name field gives the default name and writes nothing.
    qdk_midi::Sysex_Buffer none ("X");
    none.configure (1, 0, 8, -1, -1, "Nameless");
    none.set_name ("Zed");
    EXPECT_EQ (none.get_name(), "Nameless");
    EXPECT_EQ (Bytes (none.image), Bytes (8, 0));
}

TEST (SysexBufferTest, NameCodecConvertsBothWays)
{
    qdk_midi::Sysex_Buffer b ("Patch");
    std::vector<bool> calls;
    b.configure (1, 0, 16, 2, 4, "Init",
                 [&calls] (juce::uint8* bytes, int length, bool decode)
                 {
                     calls.push_back (decode);
                     // Zeros are padding and stay as they are; flipped, they would become 0x20, a
                     // space.
                     for (int i = 0; i < length; ++i)
                         if (bytes[i] != 0)
                             bytes[i] ^= 0x20; // flips letter case
                 });

    b.set_name ("ab");
    EXPECT_EQ (b.image[2], 'A');
    EXPECT_EQ (b.image[4], 0);
    EXPECT_EQ (b.get_name(), "ab");
    EXPECT_EQ (calls, (std::vector<bool>{false, true}));
}

TEST (SysexBufferTest, LoadIsClampedToTheImage)
{
    qdk_midi::Sysex_Buffer b ("Patch");
    // A 2-byte header comes before the 4-byte image, so a complete source with its header takes 6
    // bytes.
    b.configure (1, 2, 4, -1, -1, {});
    const Bytes source{0xA, 0xB, 1, 2, 3, 4, 5, 6, 7};

    b.load (source.data(), true, (int) source.size()); // longer than header + image: cut
    EXPECT_EQ (b.image, (Bytes{1, 2, 3, 4}));

    b.load (source.data(), true, 4); // shorter: zero-filled
    EXPECT_EQ (b.image, (Bytes{1, 2, 0, 0}));

    // false means that the source has no header, so 0xA and 0xB count as image bytes.
    b.load (source.data(), false, 3);
    EXPECT_EQ (b.image, (Bytes{0xA, 0xB, 1, 0}));

    b.load (source.data(), true, 1); // not even the header
    EXPECT_EQ (b.image, (Bytes{0, 0, 0, 0}));

    // With -1 no length is given and the image is filled completely, so the source must hold at
    // least header and image.
    b.load (source.data(), true, -1);
    EXPECT_EQ (b.image, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ (b.image.size(), 4u);

    Bytes dest{1, 2, 3, 4};
    // The result tells whether the destination differed from the image, not whether the copy
    // worked.
    EXPECT_FALSE (b.copy_image_to (dest.data()));
    dest[0] = 9;
    EXPECT_TRUE (b.copy_image_to (dest.data()));
    EXPECT_EQ (dest, b.image);

    b.image = {0x10, 0x01, 0x05, 0x00};
    EXPECT_EQ (b.get_byte (0), 0x10);
    EXPECT_EQ (b.get_word_le (0), 0x0110);
    // 0x05 0x00 gives 5 x 2 + 0 = 10. The pair one byte earlier, 0x01 0x05, gives 1 x 2 + 1 = 3.
    EXPECT_EQ (b.get_pair_value (2), 10);
    EXPECT_EQ (b.get_pair_value (1), 3);
    // Index 4 is one past the end and reads as 0.
    EXPECT_EQ (b.get_byte (4), 0);
    EXPECT_EQ (b.make_zeroed_image(), Bytes (4, 0));
}
} // namespace
