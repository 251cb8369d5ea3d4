#include "editions/zorva/SynthRowsFixture.h"
#include "editions/zorva/tables/OscSemiCodec.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using vx_test::SynthRows;

namespace
{
/** Bytes a field takes in the image. Type 10 counts two bytes (its width outside 8-bit mode). */
int field_width (const qdk_midi::Parameter& p)
{
    if (p.custom_writer)
        return 2;

    switch (p.midi.type)
    {
        case 1:
        case 7:
        case 8:
        case 14:
        case 15:
        case 20:
            return 1;
        case 4:
        case 18:
        case 23:
            return 4;
        case 6:
            return 17; // the patch name field
        case 19:
            return p.midi.text_length;
        default:
            return 2;
    }
}

struct Field
{
    juce::String owner;
    int first, length;
};

/** The constant bytes that every encoded image carries. */
const Field constant_fields[] = {
    {"constant 0", 0, 2},        {"constant 470", 470, 4},    {"constant 1762", 1762, 4},
    {"constant 2386", 2386, 10}, {"constant 2412", 2412, 16}, {"constant 2456", 2456, 1},
};
} // namespace

TEST_F (SynthRows, ImageFieldsDoNotOverlap)
{
    std::vector<Field> fields (std::begin (constant_fields), std::end (constant_fields));

    for (int i = 0; i < rows.set.size(); ++i)
    {
        auto& p = *rows.set.get_param (i);

        if (p.midi.no_sysex)
            continue;

        ASSERT_GE (p.midi.sysex_offset, 0) << p.name;
        fields.push_back ({p.name, p.midi.sysex_offset, field_width (p)});
    }

    std::vector<const Field*> owner_of (vx_test::patch_image_length, nullptr);

    for (const auto& f : fields)
    {
        ASSERT_GT (f.length, 0) << f.owner;
        ASSERT_LE (f.first + f.length, vx_test::patch_image_length) << f.owner;

        for (int b = f.first; b < f.first + f.length; ++b)
        {
            EXPECT_EQ (owner_of[(size_t) b], nullptr)
                << f.owner << " overlaps " << owner_of[(size_t) b]->owner << " at byte " << b;
            owner_of[(size_t) b] = &f;
        }
    }

    // Every row in the image holds its own SysEx key, so the codec walks each one.
    int in_image = 0;

    for (int i = 0; i < rows.set.size(); ++i)
        if (!rows.set.get_param (i)->midi.no_sysex)
        {
            ++in_image;
            EXPECT_NE (rows.set.get_param (i)->sysex_key, -1) << rows.set.get_param (i)->name;
        }

    EXPECT_EQ ((int) rows.set.find_sysex_template (1, 0)->by_sysex_key.size(), in_image);
}

TEST_F (SynthRows, NoTwoRowsShareAnNrpnAddress)
{
    // A plain NRPN and a selector NRPN of the same number would catch each other's values.
    std::map<std::pair<int, int>, std::map<int, juce::String>> used;

    for (int i = 0; i < rows.set.size(); ++i)
    {
        auto& p = *rows.set.get_param (i);

        if (p.midi.nrpn_msb == -1)
            continue;

        auto& selectors = used[{p.midi.nrpn_msb, p.midi.nrpn_lsb}];
        const int selector = p.midi.nrpn_index;

        EXPECT_EQ (selectors.count (selector), 0u) << p.name << " and " << selectors[selector];

        if (selector == -1 && !selectors.empty())
            ADD_FAILURE() << p.name << " shares its number with selector rows";
        if (selector != -1 && selectors.count (-1) != 0)
            ADD_FAILURE() << p.name << " shares its number with " << selectors[-1];

        selectors[selector] = p.name;
    }
}

TEST_F (SynthRows, OscillatorSemitoneImageCodec)
{
    auto& semi = rows.get ("/osc3/semi");
    ASSERT_TRUE (semi.custom_writer);
    ASSERT_TRUE (semi.custom_reader);

    std::vector<juce::uint8> image ((size_t) vx_test::patch_image_length, 0);

    const std::tuple<int, juce::uint8, juce::uint8> cases[] = {{-12, 0xF4, 0xFF}, {7, 0x07, 0x00}, {-36, 0xDC, 0xFF},
                                                               {36, 0x24, 0x00},  {0, 0x00, 0x00}, {-1, 0xFF, 0xFF}};

    for (const auto& [value, low, high] : cases)
    {
        SCOPED_TRACE (value);
        image[134] = image[135] = 0xAA;
        semi.custom_writer (semi, semi.value_to_midi (value, false, true), image.data());
        EXPECT_EQ (image[134], low);
        EXPECT_EQ (image[135], high);
        EXPECT_EQ (image[133], 0); // neighbours untouched
        EXPECT_EQ (image[136], 0);
        EXPECT_EQ (semi.custom_reader (semi, image.data()), value);
    }

    // The default of oscillator 3 is written as F4 FF at its own offsets.
    semi.custom_writer (semi, semi.value_to_midi (semi.midi.default_value, false, true), image.data());
    EXPECT_EQ (image[134], 0xF4);
    EXPECT_EQ (image[135], 0xFF);

    // Handed the signed value instead of the image number, the writer still gives F4 FF.
    image[134] = image[135] = 0;
    semi.custom_writer (semi, -12, image.data());
    EXPECT_EQ (image[134], 0xF4);
    EXPECT_EQ (image[135], 0xFF);

    using qdk_vx::Zorva::tables::osc_semi_number;
    EXPECT_EQ (osc_semi_number (0xFF, 0x3F), 0x3FFF);
    EXPECT_EQ (osc_semi_number (0x00, 0x40), 0x4000 - 0x10000);
    EXPECT_EQ (qdk_vx::Zorva::tables::osc_semi_decode (semi, nullptr), qdk_midi::unset_value);
}
