#pragma once

#include "params/Sysex_Buffer.h"

#include <vector>

namespace qdk_midi
{
/** A patch's own image: the layout of one SysEx block, the patch type (block key) it holds and its
    bytes. The SysEx processor's working images are its buffers (Sysex_Processor::buffers), one
    per part and type, each with its bytes; a patch copies a layout from there and keeps its bytes
    here.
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

} // namespace qdk_midi
