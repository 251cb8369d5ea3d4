#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <vector>

namespace qdk_vx::Zorva
{
/** Draws one of the instrument's waves as a line, from a text file the user keeps in the folder
    "Zorva_waves" of the documents folder: "Wave_" + the wave number as three digits + ".txt",
    comma-separated values from -1 (bottom edge) to 1 (top edge).

    The files come from outside the program: a file that cannot be read leaves the picture as it
    was, and one that is too large to be a wave clears it. The owner writes colour and bit_depth
    directly and repaints. Transparent; message thread only.
*/
class WaveDisplay : public juce::Component
{
public:
    WaveDisplay();
    ~WaveDisplay() override;

    /** Reads the file of wave n and repaints; a missing file keeps the previous samples. */
    void load_wave (int n);

    /** Reads a wave file as load_wave does and takes n as the wave's number. */
    void load_wave_file (const juce::File& file, int n);

    /** Shows values that come from no file (a silent or empty slot); the wave number becomes -1. */
    void set_samples (std::vector<float> values);

    void paint (juce::Graphics& g) override;

    /** The line paint strokes for the current samples, size and bit depth (empty without samples).
        A single value has no spacing to spread over the width: it is drawn as a level line.
    */
    juce::Path build_path() const;

    /** The file of wave n, or an invalid File when the documents folder is not known. */
    static juce::File wave_file (int n);

    /** The values of a wave file's text: one per comma-separated token, each read as a decimal
        number after leading white space, whatever follows ignored, 0 for a token without a
        number. Values beyond the drawable range are held at +-max_magnitude.
    */
    static std::vector<float> parse_wave_text (const char* text, size_t size);

    /** The height of value v in a display h pixels high, snapped to 2^bits levels when bits is a
        drawable depth (1 to max_bits; anything else draws the value as it is).
    */
    static float value_to_y (float v, int bits, float h);

    /** Larger files are not waves: reading them would only stall the message thread. */
    static constexpr juce::int64 max_file_bytes = 1 << 20;
    /** Far outside the picture already, and small enough to keep path coordinates sane. */
    static constexpr float max_magnitude = 1000.0f;
    static constexpr int max_bits = 24;

    std::vector<float> samples;
    juce::Colour colour{0xffffffff};
    int wave_number = 0;
    int bit_depth = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveDisplay)
};
} // namespace qdk_vx::Zorva
