#pragma once

#include "gui/panels/PanelRecords.h"

namespace vx_test
{
/** Parts "Synth 1" to "Synth n" on part numbers 1 to n and colour-table entries 0 to n - 1, every
    slider and the pad after-touch on. Header-only so that the gallery can use it too.
*/
inline qdk_gui::SynthPartsOptions synth_parts (int parts)
{
    qdk_gui::SynthPartsOptions options;
    options.channels.clear();
    options.names.clear();
    options.colour_indexes.clear();
    for (int i = 0; i < parts; ++i)
    {
        options.channels.add (i + 1);
        options.names.add ("Synth " + juce::String (i + 1));
        options.colour_indexes.add (i);
    }
    options.show_aftertouch_slider = true;
    options.pad_aftertouch = true;
    return options;
}
} // namespace vx_test
