#include "editions/zorva/MainWindowFixture.h"
#include "editions/zorva/Parameters.h"

#include <future>
#include <gtest/gtest.h>

// The patch-name field of the synth page in the edition's window on the emulated instrument: what
// a person types becomes the patch's name and reaches the instrument in the patch it is sent.

namespace
{
constexpr int scratch_slot = 1023;

class PatchNameField : public vx_test::Edition_Window_Test
{
protected:
    juce::TextEditor& field() { return window->synth_page.patch_name_editor; }

    /** Clicks into the field, replaces its text by typing, and lets the posted messages run. */
    void type (const juce::String& text)
    {
        field().setText ({}, false);
        field().insertTextAtCaret (text);
    }

    /** The name field of the patch image that the window's patch makes, as uploaded to the
        instrument's scratch slot and read back from it.
    */
    std::vector<juce::uint8> name_bytes_on_the_instrument()
    {
        const auto image = z->processor->make_edited_patch_image();
        const bool sent = std::async (std::launch::async, [&] { return z->processor->send_edit_patch (image); }).get();
        EXPECT_TRUE (sent);
        const auto slot = z->synth.get_slot (scratch_slot);
        using P = qdk_vx::Zorva::Parameters;
        if ((int) slot.size() < P::patch_name_offset + P::patch_name_length)
            return {};
        return {slot.begin() + P::patch_name_offset, slot.begin() + P::patch_name_offset + P::patch_name_length};
    }

    /** The name the bytes hold: one character a byte, the padding after it left out. */
    static juce::String name_of (const std::vector<juce::uint8>& bytes)
    {
        juce::String name;
        for (auto b : bytes)
            name += juce::String::charToString ((juce::juce_wchar) b);
        return name.trimCharactersAtEnd (juce::String::charToString (0) + " ");
    }
};

// Return and leaving the field both commit; the field keeps to what the instrument's name field
// holds: 17 characters of printable ASCII, one byte each.
TEST_F (PatchNameField, ATypedNameReachesTheParameterAndTheInstrument)
{
    struct Case
    {
        const char* what;
        juce::String typed, expected;
        bool by_return;
    };
    const Case cases[] = {
        {"Return commits", "Night Bells", "Night Bells", true},
        {"leaving the field commits", "Glass Choir 2", "Glass Choir 2", false},
        {"a long name is cut to the field", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQ", true},
        {"characters outside printable ASCII are not taken", juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x98\x83 Pad\t"),
         "Caf  Pad", true},
    };

    EXPECT_TRUE (field().getWantsKeyboardFocus()) << "a name is typed into the field";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        type (c.typed);
        EXPECT_EQ (field().getText(), c.expected);
        EXPECT_NE (param ("/patch/name").get_text(), c.expected) << "nothing is committed while typing";

        if (c.by_return)
            field().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else
            field().focusLost (juce::Component::focusChangedByMouseClick);
        vx_test::runMessageLoopFor (50);

        EXPECT_EQ (param ("/patch/name").get_text(), c.expected);
        settle();
        const auto bytes = name_bytes_on_the_instrument();
        EXPECT_EQ (bytes.size(), (size_t) qdk_vx::Zorva::Parameters::patch_name_length);
        EXPECT_EQ (name_of (bytes), c.expected);
    }
}

// Escape gives up what was typed: the field shows the patch's name again and the name stays.
TEST_F (PatchNameField, EscapePutsBackThePatchsName)
{
    type ("Kept");
    field().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    vx_test::runMessageLoopFor (50);

    type ("Dropped");
    field().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    vx_test::runMessageLoopFor (50);

    EXPECT_EQ (field().getText(), "Kept");
    EXPECT_EQ (param ("/patch/name").get_text(), "Kept");
}
} // namespace
