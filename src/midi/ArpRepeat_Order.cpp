/*
 * Turns an arpeggio mode and a note count into the order in which the notes are played, and holds
 * the selector labels for rates and modes. build_order returns indices rather than notes, so the
 * caller looks each one up in its own sequence. Its modes are built from small lambdas that append
 * runs or pairs to one local vector. Apart from the two random modes, which draw from std::rand,
 * the same arguments give the same order.
 */
#include "midi/ArpRepeat.h"

#include <cstdlib>

namespace qdk_midi
{
// Runs parallel to steps_per_beat: "1/4" at index 3 goes with 1.0 step per beat, "1/8T" at index 6
// with 3.0.
const std::array<const char*, ArpRepeat::num_rates> ArpRepeat::rate_labels{
    "1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T"};

// Must follow the order of the Mode enum, since the mode number is the index.
const std::array<const char*, ArpRepeat::num_modes> ArpRepeat::mode_labels{
    "Up",         "Down",      "Up/Down",  "Down/Up",    "Converge",  "Diverge", "Conv/Div", "Pinky Up",
    "Pinky Down", "Pinky U/D", "Thumb Up", "Thumb Down", "Thumb U/D", "Rand 1",  "Rand 2",   "Played"};

std::vector<int> ArpRepeat::build_order (int mode, int n, bool boundary)
{
    std::vector<int> order;
    // Leaving here also keeps the random mode below from dividing by zero.
    if (n <= 0)
        return order;

    const int half = n / 2;
    const bool odd = (n % 2) != 0;
    auto up = [&order] (int from, int to)
    {
        for (int i = from; i <= to; ++i)
            order.push_back (i);
    };
    auto down = [&order] (int from, int to)
    {
        for (int i = from; i >= to; --i)
            order.push_back (i);
    };
    auto pairs_down = [&order, n] (int from, int to)
    {
        for (int h = from; h >= to; --h)
        {
            order.push_back (h);
            order.push_back (n - 1 - h);
        }
    };
    // "Pinky": every note followed by the top one; "Thumb": the bottom one followed by every note.
    auto with_top = [&order, n] (int h)
    {
        order.push_back (h);
        order.push_back (n - 1);
    };
    auto with_bottom = [&order] (int h)
    {
        order.push_back (0);
        order.push_back (h);
    };

    switch (mode)
    {
        // Both modes give rising indices, so Played can differ from Up only through the sequence
        // they point into.
        case mode_up:
        case mode_played:
            up (0, n - 1);
            break;
        case mode_down:
            down (n - 1, 0);
            break;
        case mode_up_down:
            up (0, n - 1);
            // Without the boundary the end notes are not doubled when the order loops: four notes
            // give 0 1 2 3 2 1, with it 0 1 2 3 3 2 1 0. For one or two notes the short way down
            // is empty.
            boundary ? down (n - 1, 0) : down (n - 2, 1);
            break;
        case mode_down_up:
            down (n - 1, 0);
            if (boundary)
                up (0, n - 1);
            else if (n > 2)
                up (1, n - 2);
            break;
        case mode_converge:
            // Five notes give 0 4 1 3 and then the middle 2; diverge gives 2 1 3 0 4.
            for (int h = 0; h < half; ++h)
            {
                order.push_back (h);
                order.push_back (n - 1 - h);
            }
            if (odd)
                order.push_back (half);
            break;
        case mode_diverge:
            if (odd)
                order.push_back (half);
            pairs_down (half - 1, 0);
            break;
        case mode_conv_div:
            for (int h = 0; h < half; ++h)
            {
                order.push_back (h);
                order.push_back (n - 1 - h);
            }
            if (boundary)
            {
                if (odd)
                {
                    order.push_back (half);
                    order.push_back (half);
                }
                pairs_down (half - 1, 0);
            }
            else if (odd)
            {
                // Five notes give 0 4 1 3 2 1 3: the outer pair is left out on the way back
                // because the next round opens with it.
                order.push_back (half);
                pairs_down (half - 1, 1);
            }
            else
                pairs_down (half - 2, 1);
            break;
        case mode_pinky_up:
            // Four notes give 0 3 1 3 2 3. A single note gives an empty order in the Pinky and
            // Thumb modes.
            for (int h = 0; h <= n - 2; ++h)
                with_top (h);
            break;
        case mode_pinky_down:
            for (int h = n - 2; h >= 0; --h)
                with_top (h);
            break;
        case mode_pinky_up_down:
            for (int h = 0; h <= n - 2; ++h)
                with_top (h);
            for (int h = boundary ? n - 2 : n - 3; h >= (boundary ? 0 : 1); --h)
                with_top (h);
            break;
        case mode_thumb_up:
            for (int h = 1; h <= n - 1; ++h)
                with_bottom (h);
            break;
        case mode_thumb_down:
            for (int h = n - 1; h >= 1; --h)
                with_bottom (h);
            break;
        case mode_thumb_up_down:
            for (int h = 1; h <= n - 1; ++h)
                with_bottom (h);
            // Four notes add 0 2 on the way back, or 0 3 0 2 0 1 with the boundary.
            for (int h = boundary ? n - 1 : n - 2; h >= (boundary ? 1 : 2); --h)
                with_bottom (h);
            break;
        case mode_random:
            // Independent draws: an index may come up twice or be missing.
            for (int i = 0; i < n; ++i)
                order.push_back (std::rand() % n);
            break;
        case mode_random_once_each:
        {
            std::vector<int> pool;
            for (int i = 0; i < n; ++i)
                pool.push_back (i);
            while (!pool.empty())
            {
                // Drawing from a shrinking pool uses each index exactly once.
                const auto k = (size_t) (std::rand() % (int) pool.size());
                order.push_back (pool[k]);
                pool.erase (pool.begin() + (std::ptrdiff_t) k);
            }
            break;
        }
        default:
            break; // an unknown mode plays no order
    }

    return order;
}
} // namespace qdk_midi
