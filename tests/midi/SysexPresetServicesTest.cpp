/*
 * Runs a library preset through the service that connects it to the SysEx processor, in both
 * directions between its values and its image. The fixture attaches one service to the layout's
 * MIDI object, and make_preset builds its presets on that same object, so their encode and decode
 * calls reach the layout's processor. The set-up order matters: layout, then service, then attach.
 */
#include "library/Preset.h"
#include "midi/Sysex_Preset_Services.h"
#include "support/SysexFakes.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
class SysexPresetServicesTest : public vx_test::MessageLoop
{
protected:
    void SetUp() override
    {
        MessageLoop::SetUp();
        layout = std::make_unique<vx_test::ImageLayout>();
        services = std::make_unique<qdk_midi::Sysex_Preset_Services> (layout->sysex);
        qdk_midi::Preset_Services::attach (&layout->midi, services.get());
    }

    // Detaches the service while it and the MIDI object both still exist.
    void TearDown() override { qdk_midi::Preset_Services::attach (&layout->midi, nullptr); }

    std::unique_ptr<qdk_midi::Preset> make_preset (const juce::String& name)
    {
        return std::make_unique<qdk_midi::Preset> (&layout->midi, 0, name, "Zorva Patch");
    }

    std::unique_ptr<vx_test::ImageLayout> layout;
    // Declared after layout so that it is destroyed first: it is built on a processor that the
    // layout owns.
    std::unique_ptr<qdk_midi::Sysex_Preset_Services> services;
};

TEST_F (SysexPresetServicesTest, APatchEncodesAndDecodesThroughTheProcessor)
{
    layout->sysex.chunks.push_back ({qdk_midi::Byte_Chunk::preserved, 50, 2, {}});

    auto source = make_preset ("Aurora");
    source->set_value ("/osc/shape", 4, false);
    source->set_value ("/lfo/depth", -7, false);
    source->set_value ("/amp/level", 99, false);
    source->texts["/patch/notes"] = "soft";
    source->sysex_chunks.push_back ({50, {0xAB, 0xCD}});

    // Shape, depth and level plus the text make 4; sync was never set, so it is not counted.
    EXPECT_EQ (source->write_to_sysex_buffer (false, false), 4);
    ASSERT_EQ (source->image.data.size(), (size_t) vx_test::ImageLayout::image_length);
    EXPECT_EQ (source->image.data[14], 99);
    EXPECT_EQ (source->image.data[50], 0xAB);
    EXPECT_EQ (services->read_image_name (source->image), "Aurora");

    auto copy = make_preset ("Blank");
    // Only the bytes pass over, so what copy holds afterwards was decoded from them.
    copy->image.data = source->image.data;
    EXPECT_EQ (copy->load_from_sysex_buffer (true, false, 1), 5); // four numbers (sync 0 included) and the text
    EXPECT_EQ (copy->get_name (false, false), "Aurora");
    EXPECT_EQ (copy->get_int_for_part ("/osc/shape", -1, "t"), 4);
    EXPECT_EQ (copy->get_int_for_part ("/lfo/depth", -1, "t"), -7);
    EXPECT_EQ (copy->get_int_for_part ("/amp/level", -1, "t"), 99);
    EXPECT_EQ (copy->get_string_value ("/patch/notes"), "soft");
    ASSERT_EQ (copy->sysex_chunks.size(), 1u);
    EXPECT_EQ (copy->sysex_chunks[0].data, (std::vector<juce::uint8>{0xAB, 0xCD}));
    EXPECT_TRUE (services->has_raw_region (qdk_midi::Byte_Chunk::preserved, 50));

    EXPECT_EQ (services->get_sysex_buf (layout->get ("/amp/level"), copy->image, "Level"), 99);

    copy->set_name ("Renamed", true);
    EXPECT_EQ (services->read_image_name (copy->image), "Renamed");
}

TEST_F (SysexPresetServicesTest, AShortImageIsReadAsZeroPadded)
{
    auto preset = make_preset ("Short");
    // Level lies at byte 14, beyond these five bytes. Both reads must come before the decode,
    // which resizes the image.
    preset->image.data.assign (5, 0x7F);
    EXPECT_EQ (services->get_sysex_buf (layout->get ("/amp/level"), preset->image, {}), 0);
    EXPECT_EQ (services->read_image_name (preset->image), "Init");

    // Decoding resizes the image to the layout rather than reading past it.
    EXPECT_GE (preset->load_from_sysex_buffer (false, false, 1), 0);
    EXPECT_EQ (preset->image.data.size(), (size_t) vx_test::ImageLayout::image_length);
}
} // namespace
