#include "editions/zorva/PatchImageFixture.h"

#include "params/Parameter.h"
#include "params/Sysex_Layout.h"

#include <gtest/gtest.h>

#include <functional>

using vx_test::Zorva_Image_Set;
namespace image = qdk_vx::Zorva::patch_image;

namespace
{
class PatchImageLayout : public vx_test::TempHome
{
};

juce::String hex (const std::vector<juce::uint8>& bytes)
{
    return juce::String::toHexString (bytes.data(), (int) bytes.size(), 0);
}

/** A whole image with a name and a few set fields, as the instrument or a file would bring it. */
std::vector<juce::uint8> named_image (Zorva_Image_Set& s)
{
    std::vector<juce::uint8> bytes ((size_t) image::length, 0);
    s.sysex.get_buffer (image::part, image::kind)->set_name ("Night Bells", bytes.data(), ' ');
    s.sysex.set_param_sysex_buf (s.param ("/env3/attack"), 17, bytes.data());
    s.sysex.set_param_sysex_buf (s.param ("/osc1/type"), 3, bytes.data());
    return bytes;
}

// A patch takes the layout of its image (lengths, name field) without bytes of its own: its bytes
// are the image data alone. Every reader and writer of the image must answer as it did when the
// layout carried a zeroed image too.
TEST_F (PatchImageLayout, ALayoutWithoutBytesAnswersAsOneWithAnImage)
{
    Zorva_Image_Set s (true);

    const struct
    {
        const char* what;
        std::function<juce::String (qdk_midi::Preset&)> run;
    } cases[] = {
        {"name of a zeroed image", [&] (qdk_midi::Preset& p) { return s.services->read_image_name (p.image); }},
        {"name written into the image",
         [&] (qdk_midi::Preset& p)
         {
             s.services->write_image_name (p.image, "Dusk Pad");
             return hex (p.image.data) + "|" + s.services->read_image_name (p.image);
         }},
        {"image without bytes",
         [&] (qdk_midi::Preset& p)
         {
             p.image.data.clear();
             const auto name = s.services->read_image_name (p.image);
             return name + "|" + juce::String (s.services->get_sysex_buf (s.param ("/osc1/type"), p.image, {}));
         }},
        {"decoded image",
         [&] (qdk_midi::Preset& p)
         {
             s.decode (p, named_image (s));
             return p.get_name (false, false) + "|" + juce::String (p.get_int_for_part ("/env3/attack", -1, "t")) +
                    "|" + juce::String (s.services->get_sysex_buf (s.param ("/osc1/type"), p.image, {}));
         }},
        {"bytes sent after a decode and an edit",
         [&] (qdk_midi::Preset& p)
         {
             s.decode (p, named_image (s));
             p.set_value ("/env3/attack", 42, true);
             p.set_name ("Edited", true);
             return hex (s.encode (p)) + "|" + s.services->read_image_name (p.image);
         }},
        {"file written",
         [&] (qdk_midi::Preset& p)
         {
             s.decode (p, named_image (s));
             juce::XmlElement element ("PATCH");
             p.write (element);
             return element.toString();
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The edition's patch takes its layout when it is made; a plain patch on its first use.
        auto lean = s.make_zorva_preset();
        auto plain = s.make_preset();
        auto full = s.make_zorva_preset();
        full->image.layout.image.assign ((size_t) image::length, 0);
        ASSERT_EQ (lean->image.layout.length, image::length);
        EXPECT_FALSE (lean->image.layout.has_image());

        const auto expected = c.run (*full);
        EXPECT_EQ (c.run (*lean), expected);
        EXPECT_EQ (c.run (*plain), expected);

        // Nothing the readers and writers did gave either layout bytes of its own.
        EXPECT_EQ (lean->image.layout.length, image::length);
        EXPECT_TRUE (lean->image.layout.image.empty());
        EXPECT_TRUE (plain->image.layout.image.empty());
    }
}

// A copy of a layout stays a layout; a copy of a working buffer gets zeroed bytes of its own.
TEST_F (PatchImageLayout, CopiesKeepWhetherTheyHoldAnImage)
{
    Zorva_Image_Set s (true);
    auto patch = s.make_zorva_preset();
    auto* buffer = s.sysex.get_buffer (image::part, image::kind);
    buffer->get_image()[image::name_offset] = 'X';

    const qdk_midi::Patch_Image copied = patch->image;
    EXPECT_EQ (copied.layout.length, image::length);
    EXPECT_EQ (copied.layout.name_offset, image::name_offset);
    EXPECT_FALSE (copied.layout.has_image());

    const qdk_midi::Sysex_Buffer working = *buffer;
    ASSERT_TRUE (working.has_image());
    EXPECT_EQ (working.image, std::vector<juce::uint8> ((size_t) image::length, 0));

    qdk_midi::Sysex_Buffer relaid;
    qdk_midi::copy_layout_without_image (relaid, *buffer);
    EXPECT_EQ (relaid.length, image::length);
    EXPECT_FALSE (relaid.has_image());
}
} // namespace
