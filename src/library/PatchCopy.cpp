/*
 * Copies patch elements out of a parsed document and keeps a view of their stored values beside
 * each copy, so that a preset can later be read from the two together.
 */
#include "library/PatchCopy.h"
#include "library/Preset.h"

namespace qdk_midi
{
Patch_Copy Patch_Copy::of (const qdk_app::Xml_View& patch)
{
    Patch_Copy copy;
    copy.stored_values = patch.child_ignoring_case (stored_values_tag);
    copy.element = qdk_app::to_xml_element (patch, copy.stored_values);
    return copy;
}

void Patch_Copy::read_into (Preset& preset) const
{
    preset.read (*element, stored_values);
}

std::optional<std::vector<Patch_Copy>> copy_patch_list (const qdk_app::Xml_View& list)
{
    std::vector<Patch_Copy> copies;

    for (auto entry = list.first_child_element(); entry; entry = entry.next_sibling_element())
    {
        auto copy = Patch_Copy::of (entry);

        // One failed copy also discards the copies already made.
        if (copy.element == nullptr)
            return std::nullopt;

        copies.push_back (std::move (copy));
    }

    return copies;
}
} // namespace qdk_midi
