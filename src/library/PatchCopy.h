#pragma once

#include "app/SafeXmlTree.h"

#include <memory>
#include <optional>
#include <vector>

namespace qdk_midi
{
class Preset;

/** A patch element of a checked document, ready for Preset::read: a copy of the element made
    without the attributes of its stored values (its first "Parameters" child), which are read from
    the document instead. A patch names several hundred values and a bank a thousand patches: they
    are read without a pair of strings made and freed for each.

    Lives no longer than the document. Any thread.
*/
struct Patch_Copy
{
    std::unique_ptr<juce::XmlElement> element; // null when the framework's element cannot hold it
    qdk_app::Xml_View stored_values;

    static constexpr auto stored_values_tag = "Parameters";

    static Patch_Copy of (const qdk_app::Xml_View& patch);

    /** Reads the patch from the element and the stored values. */
    void read_into (Preset& preset) const;
};

/** Every child element of list, copied as above; nothing when any one cannot be copied, so that a
    list is read whole or refused, as its document is.
*/
std::optional<std::vector<Patch_Copy>> copy_patch_list (const qdk_app::Xml_View& list);
} // namespace qdk_midi
