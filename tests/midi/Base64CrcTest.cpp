/*
 * Checks the Base64 coder and the CRC routine against zlib, JUCE and fixed values. The CRC is the
 * bitwise complement of zlib's, that is, the usual CRC-32 without its final inversion. Lengths
 * from 0 to 300 go through both routines, which covers each remainder of a division by 3 and so
 * each kind of padding. A table of short texts then fixes where the decoder stops, and the last
 * test calls the CRC without building its table first.
 */
#include "midi/Base64Crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace
{
std::vector<uint8_t> random_bytes (std::mt19937& rng, size_t n)
{
    // Drawn as int and narrowed afterwards, because the standard does not allow
    // uniform_int_distribution over a character-sized type.
    std::uniform_int_distribution<int> dist (0, 255);
    std::vector<uint8_t> v (n);
    for (auto& b : v)
        b = (uint8_t) dist (rng);
    return v;
}

std::vector<uint8_t> bytes_of (const char* text)
{
    return {text, text + std::strlen (text)};
}

// Builds the table before each test that uses it.
class Crc32Test : public ::testing::Test
{
protected:
    void SetUp() override { qdk_midi::make_crc_table(); }
};
} // namespace

TEST_F (Crc32Test, KnownCheckValues)
{
    const auto digits = bytes_of ("123456789");
    const auto abc = bytes_of ("abc");
    // The well-known check value for these nine digits is 0xCBF43926; its complement is
    // 0x340BC6D9.
    EXPECT_EQ (qdk_midi::crc32 (digits.data(), (int32_t) digits.size()), 0x340BC6D9u);
    EXPECT_EQ (qdk_midi::crc32 (abc.data(), (int32_t) abc.size()), 0xCADBBE3Du);
    // Without input the start value comes back, and a negative length counts as empty.
    EXPECT_EQ (qdk_midi::crc32 (abc.data(), 0), 0xFFFFFFFFu);
    EXPECT_EQ (qdk_midi::crc32 (abc.data(), -5), 0xFFFFFFFFu);
}

TEST_F (Crc32Test, IsTheComplementOfZlibOnRandomDataOfEveryLength)
{
    std::mt19937 rng (1234);

    for (size_t n = 0; n <= 300; ++n)
    {
        const auto data = random_bytes (rng, n);
        // zlib returns an unsigned long, which can be 64 bits wide. The cast comes before the
        // complement, so no high bits are set in the comparison.
        const auto zlib = (uint32_t)::crc32 (0L, data.data(), (uInt) n);
        ASSERT_EQ (qdk_midi::crc32 (data.data(), (int32_t) n), ~zlib) << "length " << n;
    }
}

TEST_F (Crc32Test, RebuildingTheTableChangesNothing)
{
    const auto digits = bytes_of ("123456789");
    // SetUp() has already built the table once, so this is the second build.
    qdk_midi::make_crc_table();
    EXPECT_EQ (qdk_midi::crc32 (digits.data(), (int32_t) digits.size()), 0x340BC6D9u);
}

TEST (Base64Test, EncodesLikeAnIndependentEncoderOnRandomDataOfEveryLength)
{
    std::mt19937 rng (99);

    for (size_t n = 0; n <= 300; ++n)
    {
        const auto data = random_bytes (rng, n);
        const auto ours = qdk_midi::base64_encode (data.data(), (uint32_t) n);
        const auto reference = juce::Base64::toBase64 (data.data(), n);
        ASSERT_EQ (ours, reference) << "length " << n;
        ASSERT_EQ (ours.length() % 4, 0);
    }
}

TEST (Base64Test, DecodesWithAndWithoutPaddingOnRandomDataOfEveryLength)
{
    std::mt19937 rng (7);

    for (size_t n = 0; n <= 300; ++n)
    {
        const auto data = random_bytes (rng, n);
        const auto padded = juce::Base64::toBase64 (data.data(), n);

        juce::MemoryOutputStream reference;
        ASSERT_TRUE (juce::Base64::convertFromBase64 (reference, padded));
        const auto* refBytes = static_cast<const uint8_t*> (reference.getData());
        // JUCE's own round trip is checked first, so a failure below points to our decoder and not
        // to the reference text.
        ASSERT_EQ (std::vector<uint8_t> (refBytes, refBytes + reference.getDataSize()), data);

        ASSERT_EQ (qdk_midi::base64_decode (padded), data) << "length " << n;
        ASSERT_EQ (qdk_midi::base64_decode (padded.trimCharactersAtEnd ("=")), data) << "length " << n;
    }
}

TEST (Base64Test, PaddingOfShortGroups)
{
    // These bits reach both special characters: 0xFB starts with 111110, which is 62 or '+', and
    // with 0xFF the next six are 111111, which is 63 or '/'.
    const uint8_t bytes[]{0xFB, 0xFF, 0x00};
    EXPECT_EQ (qdk_midi::base64_encode (bytes, 1), "+w==");
    EXPECT_EQ (qdk_midi::base64_encode (bytes, 2), "+/8=");
    EXPECT_EQ (qdk_midi::base64_encode (bytes, 3), "+/8A");
    EXPECT_EQ (qdk_midi::base64_encode (bytes, 0), "");
}

TEST (Base64Test, DecoderStopRules)
{
    using Bytes = std::vector<uint8_t>;

    struct Case
    {
        const char* text;
        Bytes expected;
    };

    // Decoding ends at the first character outside the alphabet, and what was collected so far is
    // completed. Two leftover characters hold 12 bits and give one byte, three hold 18 and give
    // two, but a single one holds 6 and gives none. In "QR==" the last four bits, 0001, are
    // dropped.
    const Case cases[]{
        {"", {}},
        {"=", {}},
        {"=QUJD", {}},  // padding first: nothing
        {"\nQUJD", {}}, // unaccepted character first: nothing
        {"QUJD", {'A', 'B', 'C'}},
        {"QUJDRA==", {'A', 'B', 'C', 'D'}},
        {"QUJDRA", {'A', 'B', 'C', 'D'}}, // missing padding accepted
        {"QUJDREU", {'A', 'B', 'C', 'D', 'E'}},
        {"QUJDR", {'A', 'B', 'C'}},             // a single leftover character gives nothing
        {"QUJD\nREVG", {'A', 'B', 'C'}},        // stops at a line break
        {"QUJDRA\nREVG", {'A', 'B', 'C', 'D'}}, // partial group before the break completed
        {"QUJD REVG", {'A', 'B', 'C'}},
        {"QQ==QUJD", {'A'}}, // nothing after the padding is read
        {"QR==", {'A'}},     // non-zero padding bits are ignored
    };

    for (const auto& c : cases)
        EXPECT_EQ (qdk_midi::base64_decode (juce::String (c.text)), c.expected) << "text: " << c.text;

    // A trailing end byte (as in a message read from a file) ends it like any other character.
    const juce::String withEnd = juce::String ("QUJD") + juce::String::charToString ((juce::juce_wchar) 0xF7);
    EXPECT_EQ (qdk_midi::base64_decode (withEnd), (Bytes{'A', 'B', 'C'}));
}

// Run alone (as CTest does) this checks a CRC asked for before start-up built the table.
TEST (Crc32BeforeStartUpTest, NeedsNoExplicitTableBuild)
{
    const auto digits = bytes_of ("123456789");
    EXPECT_EQ (qdk_midi::crc32 (digits.data(), (int32_t) digits.size()), 0x340BC6D9u);
}
