#pragma once

#include "params/Sysex_Buffer.h"

namespace qdk_midi
{
/** Gives target the layout of other (part, lengths, name field and codec) without an image, and
    frees an image target held: a patch keeps its bytes apart and reads them through the layout
    alone, so a bank's thousand patches carry no second, unused image each.
*/
void copy_layout_without_image (Sysex_Buffer& target, const Sysex_Buffer& other);
} // namespace qdk_midi
