#pragma once

#include "params/Sysex_Buffer.h"

#include <functional>
#include <map>
#include <vector>

namespace qdk_midi
{
/** A patch image: the layout of one SysEx block, the patch type (block key) it holds and its
    bytes. Until the SysEx engine's image record carries its own bytes and length, the image keeps
    them here beside the layout.
*/
struct Patch_Image
{
    Patch_Image() = default;
    explicit Patch_Image (const juce::String& type_name)
        : layout (type_name)
    {
    }

    Sysex_Buffer layout;
    int patch_type = 1;
    std::vector<juce::uint8> data;
};

/** The SysEx processor's working images, one per (part, type), rebuilt from the parameter set's
    image templates. Message thread.
*/
class Patch_Image_Set
{
public:
    /** The byte length of an image built from a template. */
    using Length_Function = std::function<int (const Sysex_Buffer&)>;

    static int key_of (int part, int type) noexcept { return (part - 1) * 16 + type; }

    /** Rebuilds the set from the templates; every image gets a zeroed array of its length. */
    void load_from (const std::map<int, Sysex_Buffer>& templates, const Length_Function& total_length);

    /** The image of (part, type), or null when the set holds none: the key can come from outside
        data (a bank of a kind without a registered image), so callers refuse rather than crash.
    */
    Patch_Image* at (int part, int type);
    const Patch_Image* at (int part, int type) const;

    bool contains (int part, int type) const { return images.count (key_of (part, type)) != 0; }
    int size() const noexcept { return (int) images.size(); }

    std::map<int, Patch_Image> images;
};
} // namespace qdk_midi
