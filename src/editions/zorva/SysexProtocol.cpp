/*
 * Builds and reads the instrument's SysEx frames. pack puts a CRC-32 in front of a command body,
 * turns both into base64 text and wraps that in header and end byte; unpack_message skips the
 * header and hands the text to unpack, which checks the CRC. An empty result stands for failure,
 * so a caller must test for it before reading a command code.
 */
#include "editions/zorva/SysexProtocol.h"

#include "midi/Base64Crc.h"

namespace qdk_vx::Zorva::Protocol
{
Bytes get_header (bool with_f0)
{
    Bytes h;
    if (with_f0)
        h.push_back (sysex_start);
    h.insert (h.end(), std::begin (header), std::end (header));
    return h;
}

Bytes make_body (uint8_t code, std::initializer_list<uint8_t> arguments)
{
    Bytes body{code, 0x00};
    body.insert (body.end(), arguments.begin(), arguments.end());
    return body;
}

Bytes pack (const Bytes& body)
{
    const auto crc = qdk_midi::crc32 (body.data(), (int32_t) body.size());

    Bytes packed;
    packed.reserve ((size_t) crc_size + body.size());
    // Low byte first: a CRC of 12345678 hex goes in as 78 56 34 12, and unpack puts it together in
    // the same order.
    for (int i = 0; i < crc_size; ++i)
        packed.push_back ((uint8_t) (crc >> (8 * i)));
    packed.insert (packed.end(), body.begin(), body.end());

    const auto text = qdk_midi::base64_encode (packed.data(), (uint32_t) packed.size());

    auto message = get_header (true);
    const auto* chars = text.toRawUTF8(); // base64 is plain ASCII
    // The terminating zero is not counted here, so none gets into the message.
    message.insert (message.end(), chars, chars + text.getNumBytesAsUTF8());
    message.push_back (sysex_end);
    return message;
}

Bytes unpack (const juce::String& text)
{
    const auto packed = qdk_midi::base64_decode (text);
    // Four bytes would be a CRC with no command code behind it, so they count as damaged too.
    if ((int) packed.size() <= crc_size)
        return {};

    uint32_t carried = 0;
    for (int i = 0; i < crc_size; ++i)
        carried |= (uint32_t) packed[(size_t) i] << (8 * i);

    if (qdk_midi::crc32 (packed.data() + crc_size, (int32_t) packed.size() - crc_size) != carried)
        return {};

    return {packed.begin() + crc_size, packed.end()};
}

Bytes unpack_message (const uint8_t* after_f0, int count)
{
    if (after_f0 == nullptr || count < header_size + 1)
        return {};

    // One character per byte; decoding stops at the first byte outside the alphabet (such as F7).
    juce::String text;
    text.preallocateBytes ((size_t) (count - header_size) + 1);
    for (int i = header_size; i < count; ++i)
    {
        const auto b = after_f0[i];
        if (b == 0 || b >= 0x80)
            break;
        text << (char) b;
    }

    return unpack (text);
}

bool has_header (const uint8_t* after_f0, int count)
{
    // count is tested before the compare, which reads five bytes whatever the buffer holds.
    return after_f0 != nullptr && count >= header_size && std::equal (std::begin (header), std::end (header), after_f0);
}

juce::String command_name (int code)
{
    switch (code)
    {
        case cmd_banks:
            return "Banks";
        case cmd_patch_rename:
            return "Patch rename";
        case cmd_patch_renamed:
            return "Patch renamed";
        case cmd_burn_request:
            return "Burn request";
        case cmd_burn_completed:
            return "Burn completed";
        case cmd_transfer_packet:
            return "Transfer packet received";
        case cmd_send_next_packet:
            return "Send next transfer packet";
        case cmd_start_transfer_request:
            return "Start transfer request";
        case cmd_start_transfer:
            return "Start transfer";
        case cmd_transfer_end:
            return "Transfer end";
        case cmd_transfer_completed:
            return "Transfer completed";
        default:
            // The code is printed in decimal, so 0x20 shows as 32.
            return "*** Unknown: " + juce::String (code);
    }
}
} // namespace qdk_vx::Zorva::Protocol
