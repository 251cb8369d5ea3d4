/*
 * Round-trips a patch through the processor's image encoding, once with os_2.0 and once without.
 * Values set by name are written to the image, checked as raw bytes, then decoded into a second
 * preset that must give them back.
 */
#include "editions/zorva/ZorvaWiredSet.h"

#include "params/Parameter.h"

#include <gtest/gtest.h>

namespace
{
namespace image = qdk_vx::Zorva::patch_image;

class ZorvaPatchImageWiring : public vx_test::Zorva_Wired_Set
{
};
} // namespace

TEST_F (ZorvaPatchImageWiring, TheEditionProcessorEncodesAndDecodesWithTheImageRules)
{
    for (const bool os2 : {true, false})
    {
        SCOPED_TRACE (os2 ? "os_2.0" : "without os_2.0");
        build (os2);

        ASSERT_NE (sysex.get_buffer (1, 0), nullptr);
        // The lookup by engine must find the very object the processor holds, not an equal copy.
        EXPECT_EQ (qdk_vx::Zorva::find_patch_image_rules (&engine), &sysex.get_patch_image_rules());

        qdk_vx::Zorva::Preset patch (&engine, 0, "Wired", true);
        patch.set_value ("/fx/post/type", 8, false);
        patch.set_value ("/fx/post/sc", 3, false);
        patch.set_value ("/env4/bpmsync", 1, false);
        patch.set_value ("/env4/decaysync", 2, false);
        patch.set_value ("/fx/post/preset", 1, false); // the fields are written only for values the patch holds
        patch.set_value ("/env4/decay", 50, false);
        patch.write_to_sysex_buffer (false, false);

        const auto& bytes = patch.image.data;
        // Asserted, not expected, because the reads below use fixed offsets up to 1765 through a
        // raw pointer.
        ASSERT_EQ ((int) bytes.size(), image::length);
        EXPECT_EQ (bytes[0], os2 ? 0xC8 : 0x9A);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.data() + 1762, 4), "ETCD");
        // The synced values take over the plain fields: sc 3 replaces preset 1, and decaysync 2
        // replaces decay 50.
        EXPECT_EQ (sysex.get_param_sysex_buf (*set->find_param ("/fx/post/preset"), bytes.data(), -1, true, false), 3);
        EXPECT_EQ (sysex.get_param_sysex_buf (*set->find_param ("/env4/decay"), bytes.data(), -1, true, false), 2);

        // Starts under another name and receives only the bytes, so "Wired" below can only come
        // from the image.
        qdk_vx::Zorva::Preset back (&engine, 1, "Back", false);
        back.image.data = bytes;
        back.load_from_sysex_buffer (true, false, 1);
        EXPECT_EQ (back.get_name (false, false), "Wired");
        EXPECT_EQ (back.get_int_for_part ("/env4/decaysync", -1, "t"), 2);
        EXPECT_EQ (back.get_int_for_part ("/fx/post/sc", -1, "t"), back.get_int_for_part ("/fx/post/preset", -1, "t"));
        EXPECT_EQ (sysex.get_patch_image_rules().get_capture()[15 + 3], 2);

        qdk_midi::Preset_Services::attach (&engine, nullptr);
    }
}
