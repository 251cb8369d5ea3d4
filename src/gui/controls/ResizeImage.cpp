#include "gui/controls/ResizeImage.h"

#include <cmath>
#include <vector>

namespace qdk_gui
{
namespace
{
constexpr double lobes = 3.0;

double lanczos (double x)
{
    x = std::abs (x);
    if (x < 1.0e-9)
        return 1.0;
    if (x >= lobes)
        return 0.0;
    const auto px = juce::MathConstants<double>::pi * x;
    return lobes * std::sin (px) * std::sin (px / lobes) / (px * px);
}

/** For each output sample: the first source index and the normalised weights that follow it. */
struct FilterBank
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights; // count[i] weights per output sample, packed
    std::vector<size_t> offset;
};

FilterBank make_filter_bank (int source_size, int result_size)
{
    FilterBank bank;
    bank.first.resize ((size_t) result_size);
    bank.count.resize ((size_t) result_size);
    bank.offset.resize ((size_t) result_size);

    const double scale = (double) result_size / (double) source_size;
    // Downscaling widens the kernel so that it also low-passes; upscaling interpolates.
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = lobes * stretch;

    for (int i = 0; i < result_size; ++i)
    {
        // Pixel centres map onto pixel centres, so the whole source covers the whole result.
        const double centre = ((double) i + 0.5) / scale - 0.5;
        const int lo = (int) std::floor (centre - support) + 1;
        const int hi = (int) std::ceil (centre + support) - 1;

        std::vector<double> w;
        double sum = 0.0;
        int start = 0;
        bool started = false; // start may be negative: edge samples repeat the border pixel
        for (int s = lo; s <= hi; ++s)
        {
            const double v = lanczos ((double) (s - centre) / stretch);
            if (!started && v == 0.0)
                continue;
            if (!started)
            {
                start = s;
                started = true;
            }
            w.push_back (v);
            sum += v;
        }
        while (!w.empty() && w.back() == 0.0)
            w.pop_back();

        bank.first[(size_t) i] = start;
        bank.count[(size_t) i] = (int) w.size();
        bank.offset[(size_t) i] = bank.weights.size();
        for (auto v : w)
            bank.weights.push_back ((float) (sum != 0.0 ? v / sum : 0.0));
    }
    return bank;
}

/** Resamples one line of n-channel samples; samples outside the source repeat the edge one. */
void resample_line (const float* in, int in_size, size_t in_step, float* out, size_t out_step, const FilterBank& bank,
                    int channels)
{
    const auto result_size = (int) bank.first.size();
    for (int i = 0; i < result_size; ++i)
    {
        float acc[4] = {};
        const float* w = bank.weights.data() + bank.offset[(size_t) i];
        for (int k = 0; k < bank.count[(size_t) i]; ++k)
        {
            const int s = juce::jlimit (0, in_size - 1, bank.first[(size_t) i] + k);
            const float* px = in + (size_t) s * in_step;
            for (int c = 0; c < channels; ++c)
                acc[c] += w[k] * px[c];
        }
        float* o = out + (size_t) i * out_step;
        for (int c = 0; c < channels; ++c)
            o[c] = acc[c];
    }
}

juce::uint8 to_byte (float v)
{
    return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v));
}
} // namespace

juce::Image resize_image (const juce::Image& source, int width, int height)
{
    if (!source.isValid() || width < 1 || height < 1)
        return {};

    const auto format = source.getFormat();
    int channels = 0;
    switch (format)
    {
        case juce::Image::ARGB:
            channels = 4;
            break;
        case juce::Image::RGB:
            channels = 3;
            break;
        case juce::Image::SingleChannel:
            channels = 1;
            break;
        case juce::Image::UnknownFormat:
        default:
            return {};
    }

    const int sw = source.getWidth(), sh = source.getHeight();
    const auto n = (size_t) channels;

    // Packed float copy of the source: rows without gaps, channels in memory order.
    std::vector<float> packed ((size_t) sw * (size_t) sh * n);
    {
        const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
            {
                const auto* p = src.getPixelPointer (x, y);
                float* d = packed.data() + ((size_t) y * (size_t) sw + (size_t) x) * n;
                for (size_t c = 0; c < n; ++c)
                    d[c] = (float) p[c];
            }
    }

    const auto h_bank = make_filter_bank (sw, width);
    const auto v_bank = make_filter_bank (sh, height);

    // Horizontal pass: sw x sh -> width x sh.
    std::vector<float> wide ((size_t) width * (size_t) sh * n);
    for (int y = 0; y < sh; ++y)
        resample_line (packed.data() + (size_t) y * (size_t) sw * n, sw, n,
                       wide.data() + (size_t) y * (size_t) width * n, n, h_bank, channels);

    // Vertical pass: width x sh -> width x height, one column at a time.
    std::vector<float> result ((size_t) width * (size_t) height * n);
    for (int x = 0; x < width; ++x)
        resample_line (wide.data() + (size_t) x * n, sh, (size_t) width * n, result.data() + (size_t) x * n,
                       (size_t) width * n, v_bank, channels);

    juce::Image out (format, width, height, true);
    const juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);
    const bool premultiplied = format == juce::Image::ARGB;
    const int alpha_index = juce::PixelARGB::indexA;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* p = dst.getPixelPointer (x, y);
            const float* s = result.data() + ((size_t) y * (size_t) width + (size_t) x) * n;
            for (size_t c = 0; c < n; ++c)
                p[c] = to_byte (s[c]);

            // The filter's negative lobes can push a colour channel above its alpha; premultiplied
            // pixels must never hold more colour than coverage.
            if (premultiplied)
                for (int c = 0; c < 4; ++c)
                    if (c != alpha_index)
                        p[c] = juce::jmin (p[c], p[alpha_index]);
        }

    return out;
}
} // namespace qdk_gui
