/*
 * Checks the patch image byte by byte: its registered layout, its constant bytes, the fields that
 * share or replace each other's values, and the round trip from image to patch and back. Most
 * tests build a fresh set, write raw numbers into a zeroed image or values into a patch, run the
 * codec one way and compare the result. The helpers at the top map each bit to its owner, make
 * random images that a patch can represent in full, and name the fields behind differing bytes.
 * Several tests run twice, with and without the "os_2.0" flag, because the table and the constants
 * differ.
 */
#include "editions/zorva/PatchImageFixture.h"

#include "params/Parameter.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <cstring>
#include <set>

using qdk_vx::Zorva::slot_name;
using vx_test::Zorva_Image_Set;
namespace image = qdk_vx::Zorva::patch_image;

namespace
{
class PatchImage : public vx_test::TempHome
{
};

// A run of bytes and, optionally, the bits used in each of them. A bit_first of -1 means whole
// bytes; a bit_first with bit_last at -1 means that single bit.
struct Owned_Bits
{
    juce::String owner;
    int first, length, bit_first = -1, bit_last = -1;
};

/** Bytes a field takes: the codec's width in 8-bit mode, two for the rows with their own writer. */
int field_width (const qdk_midi::Parameter& p)
{
    // Tested before the type, so a row with its own writer counts as two bytes whatever type it
    // declares.
    if (p.custom_writer)
        return 2;
    if (p.midi.type == qdk_midi::Sysex_Type::name)
        return image::name_length;
    if (p.midi.type == qdk_midi::Sysex_Type::text)
        return p.midi.text_length;
    return qdk_midi::sysex_field_width (p.midi.type, true);
}

/** Every image field of the set and every constant chunk, bit by bit; fails on any shared bit. */
void expect_no_overlap (Zorva_Image_Set& s, bool os2)
{
    std::vector<Owned_Bits> fields;

    // Constants leave both bit limits at -1 and so claim all eight bits of every byte they cover.
    for (const auto& c : qdk_vx::Zorva::make_patch_image_chunks (os2))
        fields.push_back ({"constant " + juce::String (c.position), c.position, (int) c.bytes.size()});

    for (auto* p : s.set->params)
    {
        // The editor's own remote parameters live in no block of the image.
        if (p == nullptr || p->midi.no_sysex || p->midi.block_key != qdk_vx::Zorva::Parameters::patch_block_key)
            continue;

        const auto& m = p->midi;
        ASSERT_GE (m.sysex_offset, 0) << p->name;
        fields.push_back ({p->name, m.sysex_offset, field_width (*p), m.bit_first, m.bit_last});

        // Some fields keep part of their value in a second place, which is entered as a one-byte
        // field of its own with its own bit range.
        if (m.sysex_offset2 != -1)
            fields.push_back ({p->name + " (second)", m.sysex_offset2, 1, m.bit_first2, m.bit_last2});
    }

    // One entry per bit, 22288 for an image of 2786 bytes. The entries point into the list of
    // fields, so nothing may be added to that list from here on.
    std::vector<const Owned_Bits*> owner ((size_t) image::length * 8, nullptr);

    for (const auto& f : fields)
    {
        ASSERT_GT (f.length, 0) << f.owner;
        ASSERT_LE (f.first + f.length, image::length) << f.owner;

        for (int b = f.first; b < f.first + f.length; ++b)
        {
            // With bit_first 3 and bit_last 5 the field claims bits 3 to 5; with bit_first 3 and
            // bit_last -1 only bit 3; with bit_first -1 bits 0 to 7.
            const int lo = f.bit_first == -1 ? 0 : f.bit_first;
            const int hi = f.bit_first == -1 ? 7 : (f.bit_last == -1 ? f.bit_first : f.bit_last);

            for (int bit = lo; bit <= hi; ++bit)
            {
                auto& slot = owner[(size_t) (b * 8 + bit)];
                // The message reads the earlier owner's name through the pointer, which works
                // because it is built only on failure, when the pointer is not null.
                EXPECT_EQ (slot, nullptr) << f.owner << " overlaps " << slot->owner << " at byte " << b;
                // The newcomer takes the bit over, so a third claimant is reported against the
                // second and not the first.
                slot = &f;
            }
        }
    }
}

/** A valid image: every walked field holds a random value of its range, the constants and a name. */
std::vector<juce::uint8> random_image (Zorva_Image_Set& s, std::mt19937& rng)
{
    auto* buffer = s.sysex.get_buffer (image::part, image::kind);
    std::vector<juce::uint8> bytes ((size_t) image::length, 0);
    // Values by parameter name, all settled before any byte is written, because the rules further
    // down change some of them to match others.
    std::map<juce::String, int> chosen;

    // Both limits are included, so a field's minimum and maximum can come up too.
    auto pick = [&rng] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };

    std::vector<qdk_midi::Parameter*> walk;

    for (const auto& [key, index] : buffer->by_sysex_key)
        if (auto* p = s.set->get_param (index))
        {
            if (p->midi.type == qdk_midi::Sysex_Type::text)
            {
                // Gives "T0" to "T999", at most four characters, cut to the field if that is
                // shorter; the bytes after it stay zero.
                const auto text = "T" + juce::String (pick (0, 999));
                const int n = juce::jmin (p->midi.text_length, text.length());
                std::memcpy (bytes.data() + p->midi.sysex_offset, text.toRawUTF8(), (size_t) n);
            }
            else if (p->midi.type != qdk_midi::Sysex_Type::byte_skipped && p->midi.type != qdk_midi::Sysex_Type::name)
            {
                // Names and skipped bytes stay out of the walk; the name is written once at the
                // end.
                walk.push_back (p);
            }
        }

    // The slots' types first: a decode gives the effect knobs their type's ranges before it reads them.
    // A slot of type 8 carries its side-chain source in the preset field, written as the raw
    // source number and read back through the preset list: only the other types round-trip.
    for (const bool pre : {true, false})
    {
        auto& type = s.param (pre ? "/fx/pre/type" : "/fx/post/type");
        int t = pick (type.midi.min, type.midi.max);
        // Type 8 is turned into 7 rather than drawn again, which keeps the loop simple and makes 7
        // twice as likely as the others.
        if (t == 8)
            t = 7;
        chosen[type.name] = t;
        // This changes the minimum and maximum of the slot's knobs, so it has to come before the
        // loop below draws values from those ranges.
        s.set->set_fx_param_names (t, pre, false);
    }

    for (auto* p : walk)
        if (chosen.count (p->name) == 0)
        {
            // An entry whose device code the list holds twice reads back as the first of them.
            const int v = pick (p->midi.min, p->midi.max);
            const auto& codes = p->midi.midi_values;
            // With codes 0, 5, 5 a drawn value of 2 becomes 1, the first entry holding 5. A value
            // outside the list, or one without a list, is kept as drawn.
            chosen[p->name] = (v >= 0 && v < codes.size()) ? codes.indexOf (codes[v]) : v;
        }

    // What the partner rules make of a decode: the patch can only hold values they leave alone.
    for (int n = 1; n <= 4; ++n)
    {
        const auto m = "/mutant" + juce::String (n);
        // Copied from source 1 because a decode overwrites source 2 with it; a differing value
        // would come back changed and break the byte comparison.
        if (chosen.count (m + "/source2") != 0 && chosen.count (m + "/source1") != 0)
            chosen[m + "/source2"] = chosen[m + "/source1"];
    }

    for (int m = 1; m <= 8; ++m)
        for (int t = 1; t <= 8; ++t)
        {
            const auto prefix = "/m" + juce::String (m) + "t" + juce::String (t);
            // A target whose destination is 0 loses its button and depth on decoding, so they are
            // zeroed here. Indexing the map adds a 0 for a name it lacks, but the writing loop
            // looks up only walked parameters.
            if (chosen[prefix + "/dest"] == 0)
                chosen[prefix + "/button"] = chosen[prefix + "/depth"] = 0;
        }

    // With the delay synced, its time field carries the division and the division field follows it.
    if (chosen["/fx/del/bpmsync"] != 0)
        chosen["/fx/del/timesync"] = chosen["/fx/del/time"];

    for (auto* p : walk)
    {
        const int number = p->value_to_midi (chosen[p->name], true, true);

        // A row with its own writer places its bytes itself; the others go through the processor's
        // general field writer.
        if (p->custom_writer)
            p->custom_writer (*p, number, bytes.data());
        else
            s.sysex.set_param_sysex_buf (*p, number, bytes.data());
    }

    // The name and the constants complete the image. An encoded patch carries both, so leaving
    // either out would show up as a difference after the round trip.
    buffer->set_name ("Round Trip", bytes.data(), s.sysex.name_pad);
    s.sysex.write_fixed_bytes (bytes.data(), *buffer, nullptr);
    return bytes;
}

// Lists the first twelve differing bytes, each with the field it probably belongs to, for use in a
// failure message.
juce::String differences (Zorva_Image_Set& s, const std::vector<juce::uint8>& a, const std::vector<juce::uint8>& b)
{
    juce::String text;
    int shown = 0;

    for (size_t i = 0; i < a.size() && i < b.size() && shown < 12; ++i)
        if (a[i] != b[i])
        {
            juce::String owner;
            // Looks for a field starting at this byte or up to three bytes before it, so that byte
            // 87 is credited to the two-byte field at 86. The owner stays empty if none starts
            // there.
            for (int back = 0; back < 4 && owner.isEmpty(); ++back)
                if (auto* p = s.sysex.get_buffer (1, 0)->find_by_offset ((int) i - back))
                    owner = p->name;
            text << "byte " << (int) i << " (" << owner << "): " << (int) a[i] << " != " << (int) b[i] << "\n";
            ++shown;
        }

    return text;
}
} // namespace

TEST_F (PatchImage, RegisteredLayoutAndItsCopies)
{
    Zorva_Image_Set s (true);
    auto* tmpl = s.set->find_sysex_template (1, 0);
    ASSERT_NE (tmpl, nullptr);
    EXPECT_EQ (tmpl->name, "Patch");
    EXPECT_EQ (tmpl->part, 1);
    EXPECT_EQ (tmpl->length, 2786);
    EXPECT_EQ (tmpl->name_offset, 5);
    EXPECT_EQ (tmpl->name_length, 17);
    EXPECT_TRUE (tmpl->default_name.isEmpty());

    // The SysEx processor holds its own zeroed copy with the whole table's walk.
    auto* copy = s.sysex.get_buffer (1, 0);
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy, tmpl);
    EXPECT_EQ (copy->length, 2786);
    EXPECT_EQ (copy->by_sysex_key.size(), tmpl->by_sysex_key.size());
    EXPECT_GT (copy->by_sysex_key.size(), 1000u);
    ASSERT_TRUE (copy->has_image());
    EXPECT_EQ (copy->image, std::vector<juce::uint8> (2786, 0));
    // The processor must know every parameter in the set's index, not only those with a place in
    // the image.
    EXPECT_EQ (s.sysex.parameters.size(), s.set->by_index.size());
}

TEST_F (PatchImage, EveryEncodedImageCarriesTheConstants)
{
    for (const bool os2 : {true, false})
    {
        SCOPED_TRACE (os2 ? "os_2.0" : "without os_2.0");
        Zorva_Image_Set s (os2);
        auto preset = s.make_preset ("Consts");

        // Gives every parameter its default first, so that the bytes checked below come from
        // defaults and constants alone.
        for (auto* p : s.set->params)
            if (p != nullptr)
                preset->set_value (p->name, p->midi.default_value, false);

        const auto bytes = s.encode (*preset);
        ASSERT_EQ ((int) bytes.size(), image::length);

        EXPECT_EQ (bytes[0], os2 ? 0xC8 : 0x9A);
        EXPECT_EQ (bytes[1], 0x00);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.data() + 1762, 4), "ETCD");
        EXPECT_EQ (bytes[2456], 0x20); // untouched patches encode the space either way

        // Five two-byte entries, filling bytes 2386 to 2395.
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (bytes[(size_t) (2386 + 2 * i)], 0x9C);
            EXPECT_EQ (bytes[(size_t) (2387 + 2 * i)], 0xFF);
        }

        // Eight two-byte entries, filling bytes 2412 to 2427.
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (bytes[(size_t) (2412 + 2 * i)], 0x80);
            EXPECT_EQ (bytes[(size_t) (2413 + 2 * i)], 0x00);
        }

        EXPECT_EQ (std::vector<juce::uint8> (bytes.begin() + 470, bytes.begin() + 474),
                   (std::vector<juce::uint8>{0x7F, 0x00, 0x7F, 0x00}));
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.data() + 5, 6), "Consts");

        // Oscillator 3's default semitone is written sign-extended.
        EXPECT_EQ (bytes[134], 0xF4);
        // Low byte first, 0xF4 and 0xFF make 0xFFF4, which is -12 as a signed 16-bit number; a
        // zero here would turn it into 244.
        EXPECT_EQ (bytes[135], 0xFF);
    }
}

TEST_F (PatchImage, StepOffsetEditsSurviveWithTheSecondSystem)
{
    {
        Zorva_Image_Set s (true);
        auto preset = s.make_preset();
        preset->set_value ("/arp/stepoffset", 5, false);
        auto bytes = s.encode (*preset);
        // The field is stored 32 higher than its value: 5 goes out as 37, and 0 as 32, the 0x20
        // seen in an untouched patch.
        EXPECT_EQ (bytes[2456], 32 + 5);
        EXPECT_EQ (bytes[2457], 0);

        auto back = s.make_preset();
        s.decode (*back, bytes);
        EXPECT_EQ (back->get_int_for_part ("/arp/stepoffset", -1, "t"), 5);
    }
    {
        Zorva_Image_Set s (false);
        // Without the flag there is no such parameter, yet byte 2456 must still go out as 0x20,
        // just as an offset of 0 would.
        EXPECT_EQ (s.set->find_param ("/arp/stepoffset"), nullptr);
        auto preset = s.make_preset();
        EXPECT_EQ (s.encode (*preset)[2456], 0x20);
    }
}

TEST_F (PatchImage, NoTwoFieldsOrConstantsOverlap)
{
    for (const bool os2 : {true, false})
    {
        SCOPED_TRACE (os2 ? "os_2.0" : "without os_2.0");
        Zorva_Image_Set s (os2);
        constexpr int remote_parameters = 25;
        // The exact totals are pinned: 1245 entries with the flag and 1217 without. Adding or
        // removing a parameter means changing the number here.
        EXPECT_EQ ((int) s.set->by_index.size(), remote_parameters + (os2 ? 1220 : 1192));
        expect_no_overlap (s, os2);
    }
}

TEST_F (PatchImage, WaveScanKeepsItsWholeImageRange)
{
    Zorva_Image_Set s (true);

    for (const auto& [name, offset] : {std::pair<const char*, int>{"/osc1/wavescan", 86}, {"/osc2/wavescan", 114}})
    {
        SCOPED_TRACE (name);
        auto& p = s.param (name);
        EXPECT_EQ (p.midi.type, 3);
        EXPECT_EQ (p.midi.sysex_offset, offset);

        std::vector<juce::uint8> bytes ((size_t) image::length, 0);
        // The low byte comes first, so 0x00 followed by 0x04 is 4 * 256 = 1024.
        bytes[(size_t) offset] = 0x00;
        bytes[(size_t) offset + 1] = 0x04; // 1024

        auto preset = s.make_preset();
        s.decode (*preset, bytes);
        const int value = preset->get_int_for_part (name, -1, "t");
        // The image number 1024 must land on the top of the value range, and encoding that value
        // must give the same two bytes again.
        EXPECT_EQ (value, p.midi.max);

        const auto out = s.encode (*preset);
        EXPECT_EQ (out[(size_t) offset], 0x00);
        EXPECT_EQ (out[(size_t) offset + 1], 0x04);

        // Every value whose image number fit the old single byte lands on that byte, high byte zero.
        for (int v = p.midi.min; v <= p.midi.max; ++v)
        {
            preset->set_value (name, v, false);
            const int number = p.value_to_midi (v, true, true);
            const auto out_v = s.encode (*preset);
            // The number is split over the two bytes: 300, for example, would be 0x2C in the first
            // and 1 in the second.
            EXPECT_EQ (out_v[(size_t) offset], number & 0xff) << v;
            EXPECT_EQ (out_v[(size_t) offset + 1], number >> 8) << v;

            if (number < 256)
            {
                EXPECT_EQ (out_v[(size_t) offset + 1], 0) << v;
            }
        }
    }
}

// The wave type is a 16-bit field: its high byte is written and read, whatever the image held there.
TEST_F (PatchImage, OscillatorTypesOwnTheirWholeWord)
{
    Zorva_Image_Set s (true);
    const std::pair<const char*, int> types[] = {{"/osc1/type", 78}, {"/osc2/type", 106}, {"/osc3/type", 132}};

    auto preset = s.make_preset();
    // Decoding a blank image first gives the patch image data of full length, which the loop below
    // needs in order to index into it.
    s.decode (*preset, std::vector<juce::uint8> ((size_t) image::length, 0));

    for (const auto& [name, offset] : types)
    {
        EXPECT_EQ (s.param (name).midi.type, 3) << name;
        preset->set_value (name, 218, false);
        // Plants a stale high byte in the patch's own image. The encode must replace it with 0,
        // since 218 fits in the low byte.
        preset->image.data[(size_t) offset + 1] = 0xFF;
    }

    const auto out = s.encode (*preset);
    for (const auto& [name, offset] : types)
    {
        EXPECT_EQ (out[(size_t) offset], 218) << name;
        EXPECT_EQ (out[(size_t) offset + 1], 0) << name;
    }

    // A high byte from the instrument takes part in the value: 0x0105 is no wave, 0x0005 is wave 5.
    auto bytes = out;
    for (const auto& [name, offset] : types)
    {
        bytes[(size_t) offset] = 5;
        bytes[(size_t) offset + 1] = 0;
    }
    // Byte 79 is the high byte of the first oscillator's type at 78, so only that field becomes
    // 0x0105, or 261.
    bytes[79] = 1;
    auto decoded = s.make_preset();
    s.decode (*decoded, bytes);
    EXPECT_NE (decoded->get_int_for_part ("/osc1/type", -1, "t"), 5);
    EXPECT_EQ (decoded->get_int_for_part ("/osc2/type", -1, "t"), 5);
    EXPECT_EQ (decoded->get_int_for_part ("/osc3/type", -1, "t"), 5);
}

TEST_F (PatchImage, WholeTableRoundTripIsByteIdentical)
{
    for (const bool os2 : {true, false})
    {
        SCOPED_TRACE (os2 ? "os_2.0" : "without os_2.0");
        Zorva_Image_Set s (os2);
        // Fixed seeds make a failing image come up again on the next run. The generator carries on
        // through the four rounds, so each round draws its own image.
        std::mt19937 rng (os2 ? 2024u : 7u);

        for (int round = 0; round < 4; ++round)
        {
            const auto original = random_image (s, rng);
            auto preset = s.make_preset();
            s.decode (*preset, original);
            EXPECT_EQ (preset->get_name (false, false), "Round Trip");

            const auto encoded = s.encode (*preset);
            ASSERT_EQ (encoded.size(), original.size());
            // The list of differences is worked out only when the comparison fails.
            EXPECT_TRUE (encoded == original) << differences (s, original, encoded);
        }
    }
}

TEST_F (PatchImage, SlotNames)
{
    // A bank holds 128 slots and numbers within it start at 1. Slot 639 is 4 * 128 + 127, so bank
    // E and number 128; slot 200 is 128 + 72, which gives 073 when the bank letter is left off.
    const std::tuple<int, bool, const char*> cases[] = {
        {0, true, "A001"}, {1023, true, "H128"}, {639, true, "E128"}, {200, false, "073"}, {127, true, "A128"},
    };

    for (const auto& [slot, with_bank, text] : cases)
        EXPECT_EQ (slot_name (slot, with_bank), text) << slot;
}

TEST_F (PatchImage, SyncPartnersAfterDecode)
{
    Zorva_Image_Set s (true);
    auto& attack = s.param ("/env2/attack");
    auto& sync = s.param ("/env2/bpmsync");
    // Stops the test here if the partner is absent, because its pointer is followed without a
    // check further down.
    ASSERT_NE (s.set->find_param ("/env2/attacksync"), nullptr);

    std::vector<juce::uint8> bytes ((size_t) image::length, 0);
    // Written as a raw image number, not converted from a time, because with the switch on the
    // same field is read as the index of a division.
    s.sysex.set_param_sysex_buf (attack, 7, bytes.data());
    s.sysex.set_param_sysex_buf (sync, sync.value_to_midi (1, false, true), bytes.data());

    auto preset = s.make_preset();
    s.decode (*preset, bytes);
    EXPECT_EQ (preset->get_int_for_part ("/env2/attacksync", -1, "t"), 7);
    // The raw 7 must also be in the capture, which the processor's hook fills while the codec
    // decodes.
    EXPECT_EQ (s.sysex.rules.get_capture()[10 + 1], 7);

    // With the switch off the sync value keeps what the generic decode left.
    s.sysex.set_param_sysex_buf (sync, sync.value_to_midi (0, false, true), bytes.data());
    s.decode (*preset, bytes);
    // The same patch is decoded again, so a partner marked no_sysex must lose the 7 it got the
    // first time, while one with a place in the image must hold a value.
    EXPECT_EQ (preset->has_value ("/env2/attacksync"),
               s.set->find_param ("/env2/attacksync")->midi.no_sysex ? false : true);

    // Mutator source 2 follows source 1 on every decode.
    auto& source1 = s.param ("/mutant1/source1");
    // Only source 1 is written and the bytes of source 2 stay as they were, so the match below has
    // to come from the partner rule.
    s.sysex.set_param_sysex_buf (source1, source1.value_to_midi (2, false, true), bytes.data());
    s.decode (*preset, bytes);
    EXPECT_EQ (preset->get_int_for_part ("/mutant1/source2", -1, "t"),
               preset->get_int_for_part ("/mutant1/source1", -1, "t"));
    // Checked as well as the match, since two equal but wrong sources would pass the comparison
    // alone.
    EXPECT_EQ (preset->get_int_for_part ("/mutant1/source1", -1, "t"), 2);

    // A macro target without a destination has no button and no depth.
    EXPECT_EQ (preset->get_int_for_part ("/m1t1/button", -1, "t"), 0);
    EXPECT_EQ (preset->get_int_for_part ("/m1t1/depth", -1, "t"), 0);
}

TEST_F (PatchImage, SidechainAndSyncedValuesAreEncodedInPlace)
{
    Zorva_Image_Set s (true);
    auto& preset_field = s.param ("/fx/post/preset");
    ASSERT_NE (s.set->find_param ("/fx/post/sc"), nullptr);

    // Both cases set the same side-chain source and preset and read the same image field: type 8
    // must send the source's raw 3, type 7 the device number of preset 1.
    for (const auto& [type, expected] : {std::pair<int, int>{8, 3}, {7, preset_field.value_to_midi (1, true, true)}})
    {
        auto preset = s.make_preset();
        preset->set_value ("/fx/post/type", type, false);
        preset->set_value ("/fx/post/sc", 3, false);
        preset->set_value ("/fx/post/preset", 1, false);
        const auto bytes = s.encode (*preset);
        EXPECT_EQ (s.sysex.get_param_sysex_buf (preset_field, bytes.data(), -1, true, false), expected) << type;
    }

    // An envelope time carries the synced division while its switch is on.
    auto& attack = s.param ("/env1/attack");
    auto& partner = s.param ("/env1/attacksync");
    // Index 4 is used below, both as a division and to look up its name, so the list needs at
    // least five entries.
    ASSERT_GT (partner.value_names.size(), 4);

    const int free_time = attack.midi.max / 2;
    auto preset = s.make_preset();
    preset->set_value ("/env1/attack", free_time, false);
    preset->set_value ("/env1/attacksync", 4, false);
    preset->set_value ("/env1/bpmsync", 1, false);
    // The encoded bytes are a temporary that lasts until the whole expression ends, long enough
    // for the field to be read from them.
    EXPECT_EQ (s.sysex.get_param_sysex_buf (attack, s.encode (*preset).data(), -1, true, false), 4);

    // A division beyond the partner's list is not written: the free time goes out instead.
    preset->set_value ("/env1/attacksync", partner.value_names.size(), false);
    EXPECT_EQ (s.sysex.get_param_sysex_buf (attack, s.encode (*preset).data(), -1, true, false),
               attack.value_to_midi (free_time, false, true));

    preset->set_value ("/env1/bpmsync", 0, false);
    // Puts back a valid division, so that it is the switch being off, and not a bad index, that
    // sends the free time.
    preset->set_value ("/env1/attacksync", 4, false);
    EXPECT_EQ (s.sysex.get_param_sysex_buf (attack, s.encode (*preset).data(), -1, true, false),
               attack.value_to_midi (free_time, false, true));

    // Three outcomes: an index in the list gives its name, one past the list is called out of
    // range, and a parameter without a sync partner gives no text.
    EXPECT_EQ (s.sysex.rules.sync_log_text (attack, 4), ", sync: 4 (" + partner.value_names[4] + ")");
    EXPECT_EQ (s.sysex.rules.sync_log_text (attack, 9999), ", sync: 9999 (out of range)");
    EXPECT_TRUE (s.sysex.rules.sync_log_text (s.param ("/osc1/cent"), 4).isEmpty());
}

TEST_F (PatchImage, EditionPatchDecodesWithItsPartnersAndSlotNames)
{
    Zorva_Image_Set s (true);
    // Starts from a value that no patch sets, so that the 1 expected below shows that making the
    // patch changed it.
    s.engine.current_part = -1;

    auto patch = s.make_zorva_preset (true);
    EXPECT_EQ (s.engine.current_part, 1);
    EXPECT_EQ (s.engine.current_patch_type, 0);
    EXPECT_EQ (s.param ("/m1/name").get_text(), "Macro1"); // the set's full reset ran
    EXPECT_EQ (patch->image.layout.length, image::length);
    EXPECT_EQ (patch->image.data.size(), (size_t) image::length);

    EXPECT_EQ (patch->get_slot_label (639, true), "E128");
    // The fixture makes this patch for slot 3, and -1 asks for the patch's own number, hence A004.
    EXPECT_EQ (patch->get_number_text (-1), "A004");
    EXPECT_EQ (patch->get_number_text (200, false), "073");

    // The edition's decode runs the partner rules itself.
    auto& attack = s.param ("/env3/attack");
    auto& sync = s.param ("/env3/bpmsync");
    std::vector<juce::uint8> bytes ((size_t) image::length, 0);
    s.sysex.set_param_sysex_buf (attack, 5, bytes.data());
    s.sysex.set_param_sysex_buf (sync, sync.value_to_midi (1, false, true), bytes.data());
    patch->image.data = bytes;
    // Loads directly rather than through the fixture's decode, so any partner value found below
    // was set by the patch class itself.
    patch->load_from_sysex_buffer (true, false, 1);
    EXPECT_EQ (patch->get_int_for_part ("/env3/attacksync", -1, "t"), 5);
    EXPECT_EQ (patch->get_int_for_part ("/mutant2/source2", -1, "t"),
               patch->get_int_for_part ("/mutant2/source1", -1, "t"));

    qdk_vx::Zorva::Presets bank ("Bank", "Patch", "Patches", 128, 0);
    // The fourth argument offsets the numbering: index 0 in a bank starting at 128 is patch 128 +
    // 0 + 1 = 129.
    EXPECT_EQ (bank.default_patch_name (0), "patch 129");
}

TEST_F (PatchImage, EffectKnobsTakeTheImageTypesRangesBeforeDecoding)
{
    Zorva_Image_Set s (true);
    auto& type = s.param ("/fx/pre/type");
    const auto names = qdk_vx::Zorva::Parameters::fx_param_names (3);
    ASSERT_EQ (names.size(), 5);

    std::vector<juce::uint8> bytes ((size_t) image::length, 0);
    s.sysex.set_param_sysex_buf (type, type.value_to_midi (3, false, true), bytes.data());

    // Takes a snapshot of the five knobs as text, each with its range and unit, so that two effect
    // types can be compared as whole lists.
    auto knobs = [&s]
    {
        juce::StringArray state;
        for (int i = 1; i <= 5; ++i)
        {
            auto& k = s.param ("/fx/pre/param" + juce::String (i));
            state.add (juce::String (k.midi.min) + ".." + juce::String (k.midi.max) + k.get_unit_text());
        }
        return state;
    };

    // Records what type 3 looks like before the table is moved to another type.
    s.set->set_fx_param_names (3, true, false);
    const auto of_type_3 = knobs();

    // Start from a type whose knobs differ, so the decode has something to change.
    int other = 1;
    // The loop leaves the table set to the first type that differs. Type 3 can never end it, being
    // equal to the record; if no type differs, other reaches 10 and the check after the loop
    // fails.
    for (; other <= 9; ++other)
    {
        s.set->set_fx_param_names (other, true, false);
        if (knobs() != of_type_3)
            break;
    }
    ASSERT_LE (other, 9);

    auto patch = s.make_zorva_preset();
    patch->image.data = bytes;
    patch->load_from_sysex_buffer (false, false, 1);
    EXPECT_EQ (patch->get_int_for_part ("/fx/pre/type", -1, "t"), 3);
    // The ranges belong to the shared parameter table and not to the patch, so the load must have
    // switched the table itself back to type 3.
    EXPECT_EQ (knobs(), of_type_3);
}
