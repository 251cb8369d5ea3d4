/*
 * Checks the framing of instrument messages in both directions. Packing puts a CRC of the body in
 * front of it, encodes both as Base64 and wraps the text in a fixed header and a closing F7.
 * Unpacking takes the bytes after F0 and returns the body, or an empty result when the frame is
 * cut short or the CRC does not match.
 */
#include "editions/zorva/SysexProtocol.h"
#include "midi/Base64Crc.h"

#include <gtest/gtest.h>

namespace P = qdk_vx::Zorva::Protocol;

namespace
{
class SysexProtocolTest : public ::testing::Test
{
protected:
    // The CRC table is built ahead of the tests' calls to crc32 and pack.
    void SetUp() override { qdk_midi::make_crc_table(); }
};
} // namespace

TEST_F (SysexProtocolTest, PacksTheStartRequestAsTheInstrumentExpects)
{
    const P::Bytes body{0x18, 0x00};
    const auto message = P::pack (body);

    const auto crc = qdk_midi::crc32 (body.data(), 2);
    // The CRC covers the body alone and is stored low byte first.
    const uint8_t packed[]{(uint8_t) crc, (uint8_t) (crc >> 8), (uint8_t) (crc >> 16), (uint8_t) (crc >> 24), 0x18,
                           0x00};
    const auto text = juce::Base64::toBase64 (packed, sizeof (packed));

    P::Bytes expected{0xF0, 0x00, 0x20, 0x2B, 0x00, 0x6F};
    for (auto c : text)
        expected.push_back ((uint8_t) c);
    expected.push_back (0xF7);

    EXPECT_EQ (message, expected);
    // 6 header bytes, 8 characters for the 6 packed bytes, and F7 make 15.
    EXPECT_EQ (message.size(), 15u);

    auto packet = P::make_body (P::cmd_transfer_packet, {0, 22});
    packet.resize (132, 0x55);
    // 132 body bytes and 4 of CRC make 136, which Base64 pads to 46 groups of 4 = 184 characters;
    // header and F7 add 7.
    EXPECT_EQ (P::pack (packet).size(), 191u);
}

TEST_F (SysexProtocolTest, UnpacksOnlyIntactFrames)
{
    const auto body = P::make_body (P::cmd_fetch_patch, {7, 127});
    auto message = P::pack (body);

    // After F0, with and without the trailing F7.
    EXPECT_EQ (P::unpack_message (message.data() + 1, (int) message.size() - 1), body);
    EXPECT_EQ (P::unpack_message (message.data() + 1, (int) message.size() - 2), body);
    EXPECT_TRUE (P::has_header (message.data() + 1, (int) message.size() - 1));

    // Decoding to exactly 4 bytes: no body.
    const uint8_t four[]{1, 2, 3, 4};
    EXPECT_TRUE (P::unpack (juce::Base64::toBase64 (four, 4)).empty());

    // A damaged CRC, a damaged body and a truncated message are all refused.
    auto damaged = message;
    // Index 6 is the first character after the header and carries CRC bits. The choice of letter
    // guarantees a real change.
    damaged[6] = damaged[6] == 'A' ? 'B' : 'A';
    EXPECT_TRUE (P::unpack_message (damaged.data() + 1, (int) damaged.size() - 1).empty());
    damaged = message;
    damaged[12] = damaged[12] == 'A' ? 'B' : 'A'; // a character that carries body bits
    EXPECT_TRUE (P::unpack_message (damaged.data() + 1, (int) damaged.size() - 1).empty());
    // Five bytes after F0 are the header alone, with no text to decode.
    EXPECT_TRUE (P::unpack_message (message.data() + 1, 5).empty());
    EXPECT_TRUE (P::unpack_message (nullptr, 0).empty());
}

TEST_F (SysexProtocolTest, NamesAndPacketCounts)
{
    EXPECT_EQ (P::command_name (0x19), "Start transfer");
    EXPECT_EQ (P::command_name (0x16), "Transfer packet received");
    EXPECT_EQ (P::command_name (0x04), "*** Unknown: 4");
    EXPECT_EQ (P::packet_count (P::transfer_data_size), 22);
    // 1023 = 7 * 128 + 127, the last patch of bank 7.
    EXPECT_EQ (P::bank_of (1023), 7);
    EXPECT_EQ (P::patch_of (1023), 127);
}
