#include "library/Patch_Image_Set.h"

#include <cmath>

namespace qdk_midi
{
void Patch_Image_Set::load_from (const std::map<int, Sysex_Buffer>& templates, const Length_Function& total_length)
{
    images.clear();

    for (const auto& [key, layout] : templates)
    {
        auto& image = images[key];
        image.layout = layout;
        image.patch_type = (int) std::floor (key / 16.0) + 1; // the block key of the template

        const int length = total_length ? total_length (layout) : 0;

        // Cleared, so that an image that was never encoded or decoded holds no stale bytes.
        image.data.assign ((size_t) juce::jmax (0, length), 0);
    }
}

Patch_Image* Patch_Image_Set::at (int part, int type)
{
    auto it = images.find (key_of (part, type));
    return it == images.end() ? nullptr : &it->second;
}

const Patch_Image* Patch_Image_Set::at (int part, int type) const
{
    auto it = images.find (key_of (part, type));
    return it == images.end() ? nullptr : &it->second;
}
} // namespace qdk_midi
