#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace vx_bench
{
/** The high-resolution clock in microseconds, for latencies measured against a handed-over event. */
inline double now_us()
{
    return juce::Time::getMillisecondCounterHiRes() * 1000.0;
}

/** The p-th percentile (0 to 100) of the figures, nearest rank; 0 for none. */
inline double percentile (std::vector<double> v, int p)
{
    constexpr int hundred = 100;
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const auto i = std::min (v.size() - 1, (size_t) ((double) (v.size() - 1) * p / hundred + 0.5));
    return v[i];
}
} // namespace vx_bench
