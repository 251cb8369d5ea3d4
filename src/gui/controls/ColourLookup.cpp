/*
 * Reads and sets component colours through the component's property set, using one cached property
 * name per colour id.
 */
#include "gui/controls/ColourLookup.h"

#include <unordered_map>

namespace qdk_gui
{
namespace
{
/** The property name the framework stores a component's colour under: "jcclr_" and the id in hex. */
const juce::Identifier& colour_property (int colour_id)
{
    // Unguarded, hence the single-thread rule. References to the map's elements survive later
    // insertions, so the returned name stays valid.
    static std::unordered_map<int, juce::Identifier> names;
    auto found = names.find (colour_id);
    if (found == names.end())
        found = names
                    .emplace (colour_id, juce::Identifier ("jcclr_" + juce::String::toHexString (
                                                                          (juce::int64) (juce::uint32) colour_id)))
                    .first;
    return found->second;
}
} // namespace

juce::Colour find_colour (const juce::Component& component, int colour_id)
{
    // The property holds the ARGB bits as a signed int: opaque white is stored as -1 and cast back
    // to 0xffffffff.
    if (auto* v = component.getProperties().getVarPointer (colour_property (colour_id)))
        return juce::Colour ((juce::uint32) static_cast<int> (*v));
    return component.getLookAndFeel().findColour (colour_id);
}

void set_colour (juce::Component& component, int colour_id, juce::Colour colour)
{
    auto* v = component.getProperties().getVarPointer (colour_property (colour_id));
    // Only the component's own colour counts: one inherited from the look-and-feel is still set,
    // even if equal.
    if (v == nullptr || (juce::uint32) static_cast<int> (*v) != colour.getARGB())
        component.setColour (colour_id, colour);
}
} // namespace qdk_gui
