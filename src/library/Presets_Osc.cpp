#include "app/MIDIProcessor_Interface.h"
#include "app/OSC_Link_Interface.h"
#include "library/Preset.h"
#include "library/Presets.h"

namespace qdk_midi
{
namespace
{
/** Patch names go to the surface's display, not through the link's prefix. */
constexpr const char* preset_address = "/corvalt/preset";
constexpr const char* name_field = "name";
/** Characters per display line. */
constexpr int line_length = 8;
/** Messages per bundle after the first, which carries patch 0 alone. */
constexpr int names_per_bundle = 16;

/** The two display lines of a patch name: one word is cut into two lines, two words take a line
    each, anything else shows the first word's two lines.
*/
std::pair<juce::String, juce::String> split_name (const juce::String& name)
{
    auto words = juce::StringArray::fromTokens (name, " \n\r\t", "\"");
    words.removeEmptyStrings();

    // Quotes only group words; they are not part of the word.
    for (auto& w : words)
        w = w.removeCharacters ("\"");

    if (words.size() == 2)
        return {words[0].substring (0, line_length), words[1].substring (0, line_length)};

    if (words.isEmpty())
        return {};

    return {words[0].substring (0, line_length), words[0].substring (line_length)};
}

qdk_app::MIDIProcessor_Interface* processor_of (const Presets& list)
{
    for (int i = 0; i < list.get_count(); ++i)
        if (auto* p = list.get (i); p != nullptr && p->get_processor() != nullptr)
            return p->get_processor();

    return nullptr;
}
} // namespace

void Presets::send_names_osc()
{
    // The patches of a list share the list's MIDI processor.
    auto* processor = processor_of (*this);
    auto* link = qdk_app::OSC_Link_Interface::find (processor);

    // Nothing goes out before the processor's start-up refresh.
    if (link == nullptr || !link->is_enabled() || !processor->is_input_active())
        return;

    juce::OSCBundle bundle (juce::OSCTimeTag::immediately);
    int pending = 0;

    for (int i = 0; i < get_count(); ++i)
    {
        const auto* patch = get (i);
        const auto [line1, line2] = split_name (patch != nullptr ? patch->get_name (false, false) : juce::String());

        juce::OSCMessage message (preset_address);
        message.addInt32 (i);
        message.addString (name_field);
        message.addString (line1);
        message.addString (line2);
        bundle.addElement (message);
        ++pending;

        if (i % names_per_bundle == 0)
        {
            link->send_bundle (bundle);
            bundle = juce::OSCBundle (juce::OSCTimeTag::immediately);
            pending = 0;
        }
    }

    if (pending > 0)
        link->send_bundle (bundle);
}
} // namespace qdk_midi
