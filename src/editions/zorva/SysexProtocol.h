#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** The Zorvasynth's own SysEx framing: F0, the header 00 20 2B 00 6F, base64 text of the CRC-32 of
    the command body (least significant byte first) followed by the body, F7. Used by both sides of
    the protocol: the system's SysEx processor and the emulated instrument.
*/
namespace qdk_vx::Zorva::Protocol
{
using Bytes = std::vector<uint8_t>;

constexpr uint8_t sysex_start = 0xF0;
constexpr uint8_t sysex_end = 0xF7;
constexpr uint8_t header[]{0x00, 0x20, 0x2B, 0x00, 0x6F}; // manufacturer 00 20 2B, then 00 6F
constexpr int header_size = (int) sizeof (header);
constexpr int crc_size = 4;

// Command body: code, a reserved 00, arguments.
constexpr int body_code = 0;
constexpr int body_reserved = 1;
constexpr int body_arg_1 = 2; // packet index, or bank
constexpr int body_arg_2 = 3; // packet count, or patch
constexpr int packet_data_offset = 4;
constexpr int short_body_size = 2;

constexpr uint8_t cmd_banks = 0x01;
constexpr uint8_t cmd_fetch_patch = 0x04;
constexpr uint8_t cmd_patch_rename = 0x08;
constexpr uint8_t cmd_patch_renamed = 0x09;
constexpr uint8_t cmd_burn_request = 0x14;
constexpr uint8_t cmd_burn_completed = 0x15;
constexpr uint8_t cmd_transfer_packet = 0x16;
constexpr uint8_t cmd_send_next_packet = 0x17;
constexpr uint8_t cmd_start_transfer_request = 0x18;
constexpr uint8_t cmd_start_transfer = 0x19;
constexpr uint8_t cmd_transfer_end = 0x1A;
constexpr uint8_t cmd_transfer_completed = 0x1B;

// Transfer data: 06 00 bank patch, then the patch image.
constexpr uint8_t transfer_data_marker = 0x06;
constexpr int transfer_prefix_size = 4;
constexpr int transfer_bank_offset = 2;
constexpr int transfer_patch_offset = 3;
constexpr int packet_data_size = 128;

// The instrument's memory and the patch image.
constexpr int slot_count = 1024;
constexpr int slots_per_bank = 128;
constexpr int patch_image_size = 2786;
constexpr int image_patch_offset = 2; // slot % 128 in an uploaded image
constexpr int image_bank_offset = 3;  // slot / 128 in an uploaded image
constexpr int image_name_offset = 5;
constexpr int image_name_length = 17;
constexpr int transfer_data_size = transfer_prefix_size + patch_image_size;

/** The header, with or without the leading F0. */
Bytes get_header (bool with_f0);

/** A body of the short form: code, 00, then the arguments. */
Bytes make_body (uint8_t code, std::initializer_list<uint8_t> arguments = {});

/** The complete message for a body: header with F0, base64 of CRC and body, F7. */
Bytes pack (const Bytes& body);

/** The body carried by a base64 text, or empty when it decodes to 4 bytes or fewer or its CRC does
    not match.
*/
Bytes unpack (const juce::String& text);

/** The body of a received message given as its bytes after F0 (an F7 at the end is allowed).
    The header is not compared: the frame is recognised by its CRC alone. Empty when fewer than
    6 bytes follow F0 or the frame is damaged.
*/
Bytes unpack_message (const uint8_t* after_f0, int count);

/** Whether the bytes after F0 begin with the device header. */
bool has_header (const uint8_t* after_f0, int count);

/** The name a reader logs for a command code ("*** Unknown: " + code for others). */
juce::String command_name (int code);

/** Packets needed for a transfer of this many data bytes. */
constexpr int packet_count (int data_size)
{
    return (data_size + packet_data_size - 1) / packet_data_size;
}

constexpr int bank_of (int slot)
{
    return slot / slots_per_bank;
}
constexpr int patch_of (int slot)
{
    return slot % slots_per_bank;
}
} // namespace qdk_vx::Zorva::Protocol
