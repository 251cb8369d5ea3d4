#include "editions/zorva/panels/WaveDisplay.h"

#include "platform/FolderListing.h"
#include "platform/StandardFolders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace qdk_vx::Zorva
{
namespace
{
const char* const wave_folder_name = "Zorva_waves";

bool is_space (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit (char c)
{
    return c >= '0' && c <= '9';
}

/** Reads the leading decimal number of [p, end) as a string-to-double conversion would, without
    depending on the locale; 0 when there is none. Huge or long inputs stay cheap: only the first
    significant digits are kept and the exponent saturates.
*/
float read_number (const char* p, const char* end)
{
    while (p < end && is_space (*p))
        ++p;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';

    constexpr int kept_digits = 19;
    std::string digits;
    int point = 0; // digits before the decimal point, counted from the first significant one
    int leading = 0;
    bool any_digit = false, in_fraction = false;

    for (; p < end; ++p)
    {
        if (*p == '.' && !in_fraction)
        {
            in_fraction = true;
            continue;
        }

        if (!is_digit (*p))
            break;

        any_digit = true;

        if (digits.empty() && *p == '0')
        {
            // A zero before the first significant digit only moves the point.
            if (in_fraction)
                --leading;
            continue;
        }

        if (!in_fraction)
            ++point;
        if (digits.size() < (size_t) kept_digits)
            digits += *p;
    }

    if (!any_digit)
        return 0.0f;

    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        auto q = p + 1;
        bool exponent_negative = false;
        if (q < end && (*q == '+' || *q == '-'))
            exponent_negative = *q++ == '-';

        for (; q < end && is_digit (*q); ++q)
            exponent = std::min (exponent * 10 + (*q - '0'), 100000L);

        if (exponent_negative)
            exponent = -exponent;
    }

    if (digits.empty())
        return 0.0f;

    // The value is 0.<digits> x 10^scale.
    const long scale = point + leading + exponent;
    double magnitude = 0.0;

    if (scale > 5)
        magnitude = WaveDisplay::max_magnitude;
    else if (scale >= -60)
    {
        const auto text = "0." + digits + "e" + std::to_string (scale);
        std::from_chars (text.data(), text.data() + text.size(), magnitude);
    }

    magnitude = std::min (magnitude, (double) WaveDisplay::max_magnitude);
    return (float) (negative ? -magnitude : magnitude);
}
} // namespace

WaveDisplay::WaveDisplay()
{
    setName ("Wave");
    load_wave (0);
}

WaveDisplay::~WaveDisplay() = default;

juce::File WaveDisplay::wave_file (int n)
{
    const auto documents = qdk_platform::StandardFolders::documents();

    // Without a documents folder there is no place the user can have put waves.
    if (documents.getFullPathName().isEmpty() || !documents.isDirectory())
        return {};

    return documents.getChildFile (wave_folder_name)
        .getChildFile ("Wave_" + juce::String::formatted ("%03d", n) + ".txt");
}

void WaveDisplay::load_wave (int n)
{
    load_wave_file (wave_file (n), n);
}

void WaveDisplay::load_wave_file (const juce::File& file, int n)
{
    // Only a regular file is read: a folder reads as missing, and a named pipe in the wave folder
    // would otherwise hold the window until something wrote into it.
    if (const auto in = qdk_platform::open_regular_file (file))
    {
        juce::MemoryBlock bytes;
        const auto read = in->readIntoMemoryBlock (bytes, max_file_bytes + 1);
        const auto expected = juce::jmin (in->getTotalLength(), (juce::int64) max_file_bytes + 1);

        // A read that ends early (an error) leaves the previous picture, as a file that does not
        // open does.
        if ((juce::int64) read >= expected)
        {
            if (read > max_file_bytes)
                samples.clear();
            else
                samples = parse_wave_text (static_cast<const char*> (bytes.getData()), bytes.getSize());
        }
    }

    wave_number = n;
    repaint();
}

void WaveDisplay::set_samples (std::vector<float> values)
{
    samples = std::move (values);
    wave_number = -1;
    repaint();
}

std::vector<float> WaveDisplay::parse_wave_text (const char* text, size_t size)
{
    std::vector<float> values;

    // A file of nothing but white space holds no values, like an empty one.
    if (text == nullptr || std::all_of (text, text + size, is_space))
        return values;

    const auto* end = text + size;
    for (const auto* token = text;;)
    {
        const auto* comma = std::find (token, end, ',');
        values.push_back (read_number (token, comma));

        if (comma == end)
            break;

        token = comma + 1;
    }

    return values;
}

float WaveDisplay::value_to_y (float v, int bits, float h)
{
    if (bits >= 1 && bits <= max_bits)
    {
        const auto levels = (float) ((1 << bits) - 1);
        v = std::floor ((v + 1.0f) * 0.5f * levels + 0.5f) / levels * 2.0f - 1.0f;
    }

    return h / 2.0f - v * h / 2.0f;
}

juce::Path WaveDisplay::build_path() const
{
    juce::Path path;

    if (samples.empty())
        return path;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto n = samples.size();

    if (n == 1)
    {
        const auto y = value_to_y (samples.front(), bit_depth, h);
        path.startNewSubPath (0.0f, y);
        path.lineTo (w, y);
        return path;
    }

    for (size_t i = 0; i < n; ++i)
    {
        const auto x = (float) i / (float) (n - 1) * w;
        const auto y = value_to_y (samples[i], bit_depth, h);

        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    return path;
}

void WaveDisplay::paint (juce::Graphics& g)
{
    if (samples.empty())
        return;

    g.setColour (colour);
    g.strokePath (build_path(), juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace qdk_vx::Zorva
