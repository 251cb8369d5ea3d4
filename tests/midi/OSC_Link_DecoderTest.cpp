/*
 * Builds OSC datagrams byte by byte, runs them through decode_osc_packet and checks that each
 * comes back either as a complete message or bundle, or not at all. The helpers follow OSC's
 * layout of four-byte units, so a case can be put together from its parts and broken in one chosen
 * place.
 */
#include "midi/OSC_Link_Decoder.h"

#include <gtest/gtest.h>

// The link's reader of incoming datagrams: what a surface sends, and what it must not be able to
// do with broken ones.

namespace
{
using Bytes = std::vector<juce::uint8>;

// At least one zero is added, because OSC strings must end in one: "/x" grows to 4 bytes, and a
// text of four characters would grow to 8.
Bytes padded (std::string text)
{
    Bytes b (text.begin(), text.end());
    do
        b.push_back (0);
    while (b.size() % 4 != 0);
    return b;
}

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// OSC numbers are big-endian. Floats use this too, given as their bit pattern.
Bytes int32 (juce::uint32 v)
{
    return {(juce::uint8) (v >> 24), (juce::uint8) (v >> 16), (juce::uint8) (v >> 8), (juce::uint8) v};
}

Bytes bundle (std::initializer_list<Bytes> elements)
{
    // The two words after the name are the time tag; 0 and 1 together mean "immediately" in OSC.
    // Each element is preceded by its size in bytes.
    auto b = padded ("#bundle") + int32 (0) + int32 (1);
    for (const auto& e : elements)
        b = b + int32 ((juce::uint32) e.size()) + e;
    return b;
}

std::optional<juce::OSCBundle::Element> decode (const Bytes& b)
{
    return qdk_midi::decode_osc_packet (b.data(), b.size());
}

TEST (OSC_Link_Decoder, ReadsMessagesAndBundlesOfTheArgumentTypesItKnows)
{
    // 0x3e800000 is 0.25 as a float. The blob has three bytes plus one of padding, which must not
    // count towards its size.
    const auto message = padded ("/zv/xy") + padded (",isfb") + int32 (2) + padded ("y") + int32 (0x3e800000) +
                         int32 (3) + Bytes{1, 2, 3, 0};
    const auto m = decode (message);
    ASSERT_TRUE (m && m->isMessage());
    const auto& xy = m->getMessage();
    EXPECT_EQ (xy.getAddressPattern().toString(), "/zv/xy");
    ASSERT_EQ (xy.size(), 4);
    EXPECT_EQ (xy[0].getInt32(), 2);
    EXPECT_EQ (xy[1].getString(), "y");
    EXPECT_EQ (xy[2].getFloat32(), 0.25f);
    EXPECT_EQ (xy[3].getBlob().getSize(), 3u);

    // "/pong" has no type tags at all and is still accepted as a message without arguments.
    const auto b = decode (bundle ({padded ("/refresh") + padded (",i") + int32 (1), bundle ({padded ("/pong")})}));
    ASSERT_TRUE (b && b->isBundle());
    ASSERT_EQ (b->getBundle().size(), 2);
    EXPECT_EQ (b->getBundle()[0].getMessage().getAddressPattern().toString(), "/refresh");
    EXPECT_TRUE (b->getBundle()[1].isBundle());
}

TEST (OSC_Link_Decoder, RefusesWhatItCannotReadWhole)
{
    // A complete message with the value 0.5, from which several of the broken cases are made.
    const auto good = padded ("/level") + padded (",f") + int32 (0x3f000000);
    const Bytes broken_text{'/', 0xCD, 0xCD, '{', 0xCD, 0, 0, 0};
    auto deep = padded ("/x");
    // Ten bundles around one message, each valid by itself, so only the depth can be the reason
    // for refusal.
    for (int i = 0; i < 10; ++i)
        deep = bundle ({deep});

    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"not a multiple of four", Bytes (good.begin(), good.end() - 1)},
        {"argument cut off", Bytes (good.begin(), good.end() - 4)},
        {"trailing bytes", good + int32 (0)},
        {"broken UTF-8 in the address", broken_text},
        {"broken UTF-8 in a string", padded ("/s") + padded (",s") + Bytes{0xE2, 0x28, 0xA1, 0}},
        {"no terminating zero", Bytes{'/', 'a', 'b', 'c'}},
        {"no leading slash", padded ("level") + padded (",f") + int32 (0)},
        {"address the framework refuses", padded ("/a b") + padded (",i") + int32 (0)},
        {"unknown argument type", padded ("/x") + padded (",d") + int32 (0) + int32 (0)},
        {"blob longer than the datagram", padded ("/x") + padded (",b") + int32 (64)},
        {"bundle element longer than the bundle", padded ("#bundle") + int32 (0) + int32 (1) + int32 (64) + good},
        {"bundle element of size zero", padded ("#bundle") + int32 (0) + int32 (1) + int32 (0)},
        {"bundles nested too deep", deep},
    };

    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE (decode (bytes).has_value()) << what;

    // The unbroken message must be read, otherwise the refusals above would prove nothing about
    // the damage.
    EXPECT_TRUE (decode (good).has_value());
}
} // namespace
