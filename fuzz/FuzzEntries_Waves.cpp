// The wave display's reader of the user's wave files, driven through its entry point and painted.
#include "FuzzEntries.h"

#include "editions/zorva/panels/WaveDisplay.h"

#include <cmath>

namespace vx_fuzz
{
namespace
{
void wave_file (const uint8_t* data, size_t size)
{
    using qdk_vx::Zorva::WaveDisplay;

    const auto file = file_with ("Wave_000.txt", data, size);
    WaveDisplay display;
    display.setSize (100, 40);
    // The first byte also picks the bit depth, so that every snapping path is painted.
    display.bit_depth = size > 0 ? (int) (data[0] % (WaveDisplay::max_bits + 3)) - 1 : -1;
    display.load_wave_file (file, 0);

    check (display.wave_number == 0);
    check (display.samples.size() <= size + 1);
    for (auto v : display.samples)
        check (std::isfinite (v) && std::abs (v) <= WaveDisplay::max_magnitude);

    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    display.paint (g);
}
} // namespace

std::vector<Target> with_wave_file_targets (std::vector<Target> list)
{
    list.push_back ({"wave_file", wave_file});
    return list;
}
} // namespace vx_fuzz
