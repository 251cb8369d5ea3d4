// Morphing the parameters between two patches' images.

#include "params/Parameters.h"

#include "library/Preset.h"

#include <cmath>
#include <optional>

namespace qdk_midi
{
namespace
{
// Moves the set's parameters to a point between two patches, working from the raw bytes of the
// patches' images. Each parameter that passes the checks has its two raw numbers turned into
// values, which are mixed by the position and sometimes replaced by noise. The outcome goes one of
// two ways: through the MIDI engine, parameter by parameter, or into the parameter alone, with one
// send_patch at the end when both send and morph_sends_patch are set.
constexpr int only_marked_sections = -2;
constexpr int dials_only_on = 1;
constexpr int percent = 100;

// The morph's far end: a position of 127 stops one step short of the second patch.
constexpr float position_end = 127.0f;
constexpr float position_last_step = 126.0f;
constexpr double position_span = 127.0;

// Value types whose raw number spans two bytes of the image.
constexpr int doubled_type_a = 10, doubled_type_b = 11;
constexpr int word_type_a = 16, word_type_b = 17;

/** The raw number at the parameter's place in an image; nothing when the place lies outside it. */
std::optional<int> read_raw (const std::vector<juce::uint8>& image, const Parameter& p)
{
    const int offset = p.midi.sysex_offset;
    const int type = p.midi.type;
    const bool two_bytes =
        type == doubled_type_a || type == doubled_type_b || type == word_type_a || type == word_type_b;
    const int width = two_bytes ? 2 : 1;

    // The width counts here so that a two-byte number starting on the image's last byte is
    // refused, not read past the end.
    if (offset < 0 || offset + width > (int) image.size())
        return std::nullopt;

    const auto at = [&image] (int i) { return (int) image[(size_t) i]; };

    // The first byte counts in twos and a non-zero second byte adds one: bytes 5 and 1 give 11.
    if (type == doubled_type_a || type == doubled_type_b)
        return 2 * at (offset) + (at (offset + 1) != 0 ? 1 : 0);

    // Low byte first: bytes 44 and 1 give 300.
    if (type == word_type_a || type == word_type_b)
        return at (offset) | (at (offset + 1) << 8);

    return at (offset);
}
} // namespace

void Parameters::morph (Preset* preset1, Preset* preset2, float position, int noise, int dials_only, bool send)
{
    if (preset1 == nullptr || preset2 == nullptr)
        return;

    const juce::String no_text;
    const int send_interval_ms = midi_processor != nullptr ? midi_processor->get_send_interval_ms() : 0;
    const float pos = position == position_end ? position_last_step : position;
    bool changed = false;

    for (auto* p : params)
    {
        if (p == nullptr || p->index == -1)
            continue;

        if (p->midi.cc == -1 && p->midi.nrpn_msb == -1 && p->midi.cc_spare == -1)
            continue;

        if (!p->morph_include || !p->random_allowed || p->group_order == -1)
            continue;

        if (dials_only == dials_only_on && !is_dial (p->kind))
            continue;

        if (p->midi.block_key != preset1->image.patch_type)
            continue;

        if (!matches_filter (p, morph_sections, only_marked_sections, &no_text))
            continue;

        const auto r1 = read_raw (preset1->image.data, *p);
        const auto r2 = read_raw (preset2->image.data, *p);

        if (!r1.has_value() || !r2.has_value())
            continue;

        if (*r1 == *r2 && noise == 0)
            continue;

        const int h = p->midi_to_value (*r1, false);
        const int l = p->midi_to_value (*r2, false);
        int m = l - h;
        // Subtracting a quotient of the negative span adds the step from h towards l, cut towards
        // zero. With h 20, l 80 and position 64 this is 20 + 30 = 50; position 127, taken as 126,
        // gives 79.
        int o = h - (int) std::trunc (pos / -position_span * m);

        // The size of noise is a chance in percent, its sign picks the kind.
        if (noise != 0 && h != l && draw (percent) < std::abs (noise))
        {
            // Positive noise leaves both patches behind and draws over the parameter's whole
            // range, from min to max - 1.
            if (noise > 0)
                m = p->midi.max - p->midi.min;

            if (m != 0)
                o = noise > 0 ? p->midi.min + draw (m) : h + draw (std::abs (m));
        }

        // A value already in place costs neither a message nor the pause after it.
        if (o == p->get_value())
            continue;

        if (send && !morph_sends_patch && midi_processor != nullptr)
        {
            // The engine stores the value and sends its wire number.
            const int channel = midi_processor->get_part_channel (p->port, p->midi.part);

            if (midi_processor->set_param_value (p->port, channel, p->index, o, true, false))
            {
                p->set_awaiting_update (true, false);

                if (send_interval_ms > 0)
                    juce::Thread::sleep (send_interval_ms);
            }
        }
        else
        {
            // With send set, this branch leaves the sending to send_patch after the loop.
            p->mark_sent (o);
            p->dirty = true;
        }

        changed = true;
    }

    if (changed && midi_processor != nullptr)
        midi_processor->set_refresh_pending (true);

    if (send && morph_sends_patch)
        send_patch (true);
}
} // namespace qdk_midi
