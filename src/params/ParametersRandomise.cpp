// Randomising the parameters in four modes, with the randomiser's undo snapshots.

#include "params/Parameters.h"

#include "app/AudioApp_Interface.h"
#include "app/BrowserDB_Interface.h"
#include "library/BrowserDB.h"
#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"

#include <cmath>
#include <cstdlib>

namespace qdk_midi
{
namespace
{
// Gives chosen parameters new values by one of four modes: anywhere in the range, a step from the
// current value, between two patches, or taken from a drawn patch. A run seeds the generator,
// picks the candidates, saves their values for undo, and then passes them to randomise_section,
// which computes, checks, sends and stores each value. Combi over all sections calls randomise
// again for each marked section, with combining_sections holding off the seeding, the host update
// and the whole-patch send. The random numbers all come from one generator, so adding, dropping or
// moving a draw changes the results that follow for the same seed.
constexpr int repeat_last_mode = -1;
constexpr int mode_abs = 0, mode_rel = 1, mode_preset = 2, mode_combi = 3;

constexpr int all_sections = -1;
constexpr int only_marked_sections = -2;

// Outside Combi roughly nine parameters in ten take part: a draw below 1000 within these bounds.
constexpr int take_part_draws = 1000, take_part_low = 50, take_part_high = 950;
constexpr int coin_draws = 1000, coin_half = 500;
constexpr int percent = 100;

constexpr int seed_modulus = 1000000;

// Affinity pulls the value towards an end of the range by these weights.
constexpr double abs_affinity_weight = 70.0;
constexpr double bipolar_affinity_weight = 140.0;

constexpr int rel_noise_down_percent = 50, rel_noise_up_percent = 100;
constexpr int direction_down = 1, direction_both = 2;

constexpr int source_storage = 1, source_both = 2;
constexpr int storage_coin = 50;

// Value types that the randomiser does not convert through the value's position.
constexpr int unconverted_type_a = 8, unconverted_type_b = 9;

constexpr int whole_patch_part = -1;

/** The settings of the last run, which mode -1 repeats; shared by every parameter set. */
struct Last_Settings
{
    int mode = mode_abs;
    // What these four numbers mean depends on the mode. As set here for Abs, they give the full
    // range with no affinity, clipped at its ends.
    int a = 100, b = 0;
    int amount1 = 1, amount2 = 0;
    bool dials_only = true;
};

Last_Settings& last_settings()
{
    static Last_Settings settings;
    return settings;
}

int trunc_to_int (double x)
{
    return (int) std::trunc (x);
}

/** Reflects or clips a number that left lo..hi. */
int fold_into (int v, int lo, int hi, bool clip, bool mirror_low)
{
    // With lo 0 and hi 127, 130 becomes 124, or 127 when clipped, and -5 becomes 5. With
    // mirror_low and lo -64, -70 becomes -58. The number is reflected once at each end, so one
    // that is far out can still be outside afterwards.
    if (v < lo)
        v = clip ? lo : (mirror_low ? 2 * lo - v : std::abs (v));

    if (v > hi)
        v = clip ? hi : 2 * hi - v;

    return v;
}

/** Decodes a parameter the patch holds no value for from the patch's image, and keeps it there. */
void decode_into_patch (Preset& patch, const Parameter& p)
{
    auto* services = patch.get_services();

    if (services == nullptr)
        return;

    if (p.midi.type == Value_Type::patch_name)
    {
        const auto image_name = services->read_image_name (patch.image);

        if (image_name.isNotEmpty())
            patch.set_name (image_name, false);

        return;
    }

    if (p.midi.type == Value_Type::text)
    {
        const auto& bytes = patch.image.data;
        const int offset = p.midi.sysex_offset, length = p.midi.text_length;

        // The image comes from a file or the instrument: take only what lies inside it.
        if (offset < 0 || length <= 0 || offset >= (int) bytes.size())
            return;

        // A text that runs past the image is cut at its end: offset 10 and length 16 in an image
        // of 20 bytes take 10 bytes.
        const int end = std::min ((int) bytes.size(), offset + length);
        patch.set_string_value (p.name, text_from_bytes (bytes.data() + offset, end - offset).trimEnd(), false);
        return;
    }

    const int v = services->get_sysex_buf (p, patch.image, p.name);

    // An unset number is not stored, so the patch goes on holding no value for this parameter.
    if (v != unset_value)
        patch.set_value (p.name, v, false);
}
} // namespace

//==============================================================================
bool Parameters::is_dial (int kind)
{
    constexpr int dial_kind_mask = 342; // kinds 1, 2, 4, 6 and 8
    constexpr int last_dial_kind = 8;
    // The range is tested before the shift, because shifting by a negative or too large count is
    // undefined. Kind 4 gives 342 >> 4 = 21, which is odd and so a dial; kind 3 gives 42, which is
    // not.
    return kind >= 0 && kind <= last_dial_kind && ((dial_kind_mask >> kind) & 1) != 0;
}

int Parameters::draw (int n)
{
    // No range to draw from: the only number is its start.
    if (n <= 0)
        return 0;

    // The result runs from 0 to n - 1, so callers that want the upper end included pass one more.
    return (int) (random_generator() % (juce::uint32) n);
}

void Parameters::randomise (int mode, int a, int b, int amount1, int amount2, bool dials_only, int section,
                            const juce::String* text_filter, bool send, bool set_values, bool push_undo)
{
    auto& last = last_settings();

    if (mode == repeat_last_mode)
    {
        mode = last.mode;
        a = last.a;
        b = last.b;
        amount1 = last.amount1;
        amount2 = last.amount2;
        dials_only = last.dials_only;
    }
    else
    {
        // The inner calls of a combination come through here too, but carry the same settings as
        // the outer one, so a later repeat still gets the whole run.
        last = {mode, a, b, amount1, amount2, dials_only};
    }

    // The sections of a combination draw on from the sequence of the whole run: seeded again for
    // each, they would all draw the same numbers and take the same patch.
    if (!combining_sections)
    {
        // A seed source makes a run repeatable; without one the clock gives a seed from 0 to
        // 999999.
        const auto seed =
            random_seed_source ? random_seed_source() : (juce::uint32) (juce::Time::currentTimeMillis() % seed_modulus);
        random_generator.seed (seed);
    }

    const int filter_section = section == all_sections ? only_marked_sections : section;
    std::vector<Parameter*> candidates;

    for (const auto& [index, p] : by_index)
    {
        if (p == nullptr || !matches_filter (p, random_sections, filter_section, text_filter))
            continue;

        if (dials_only && !is_dial (p->kind))
            continue;

        if (mode != mode_combi)
        {
            // The draw comes before the include check, so excluding one parameter does not change
            // which of the others take part for the same seed.
            const int d = draw (take_part_draws);

            if (d < take_part_low || d > take_part_high)
                continue;
        }

        if (p->random_include && p->random_allowed)
            candidates.push_back (p);
    }

    if (push_undo)
    {
        // The snapshot must be taken before any value changes. With no candidates it holds the
        // whole set instead, and past max_undo_snapshots the oldest one is dropped.
        std::map<juce::String, int> snapshot;

        if (candidates.empty())
        {
            for (const auto& [index, p] : by_index)
                if (p != nullptr)
                    snapshot[p->name] = p->get_value();
        }
        else
        {
            for (auto* p : candidates)
                snapshot[p->name] = p->get_value();
        }

        undo_snapshots.push_back (std::move (snapshot));

        if (undo_snapshots.size() > max_undo_snapshots)
            undo_snapshots.erase (undo_snapshots.begin());
    }

    if (mode == mode_combi && section == all_sections)
    {
        // Each inner call names its section, so it takes the other branch and goes no deeper. It
        // passes false for push_undo, because the outer call's snapshot already serves the whole
        // run.
        const auto sections = random_sections;
        combining_sections = true;

        for (size_t i = 0; i < sections.size(); ++i)
            if (sections[i])
                randomise (mode_combi, a, b, amount1, amount2, dials_only, (int) i, text_filter, send, set_values,
                           false);

        combining_sections = false;
    }
    else
    {
        randomise_section (mode, a, b, amount1, amount2, candidates, send, set_values);
    }

    // The inner calls stop here; the host update and the patch send happen once, when the outer
    // call arrives with the flag cleared.
    if (combining_sections)
        return;

    update_host_all (false, -1);

    if (send && randomise_sends_patch)
        send_patch (true);
}

// The settings change meaning with the mode. Abs: a scales the draw in percent, b is the affinity,
// amount1 of 1 clips. Rel: a scales the step, b of 1 clips, amount1 is the direction, amount2 the
// noise. Preset: a and b are patch indices, amount1 is the affinity, amount2 the noise. Combi: a
// is how many collection patches to draw among, b the percentage of parameters taken over, amount1
// the noise, amount2 the source.
void Parameters::randomise_section (int mode, int a, int b, int amount1, int amount2,
                                    const std::vector<Parameter*>& candidates, bool send, bool set_values)
{
    auto* collection = owner_app != nullptr ? dynamic_cast<Presets*> (owner_app->get_current_presets()) : nullptr;

    const auto patch_at = [collection] (int i) -> Preset*
    {
        // No alert from here: a damaged patch file is reported where patches are loaded.
        return collection != nullptr ? dynamic_cast<Preset*> (collection->get (i, false, true, false)) : nullptr;
    };

    Preset* preset1 = nullptr;
    Preset* preset2 = nullptr;
    Preset* source_patch = nullptr;

    if (mode == mode_preset)
    {
        preset1 = patch_at (a);
        preset2 = patch_at (b);

        // Without both patches there is nothing to randomise between.
        if (preset1 == nullptr || preset2 == nullptr)
            return;
    }
    else if (mode == mode_combi)
    {
        // One source patch is drawn for the whole call, so the values taken over in a section
        // belong together, while each section of a combination draws its own.
        auto* db = owner_app != nullptr ? owner_app->get_browser_db() : nullptr;
        const bool db_has_path = db != nullptr && !db->get_paths().isEmpty();
        const int source = amount2;

        // The database draws through this set's generator, which keeps its choice within the
        // seeded sequence.
        if (db_has_path && (source == source_storage || (source == source_both && draw (percent) > storage_coin)))
            source_patch = dynamic_cast<Preset*> (db->load_random_entry ([this] (int n) { return draw (n); }));

        // The database found no patch: take one of the collection, as the internal source does.
        if (source_patch == nullptr)
            source_patch = patch_at (draw (a));
    }

    const int send_interval_ms = midi_processor != nullptr ? midi_processor->get_send_interval_ms() : 0;
    int rel_direction = amount1;

    for (auto* p : candidates)
    {
        const bool bipolar = p->midi.bipolar;
        const int min = p->midi.min, max = p->midi.max;
        const int midi_lo = p->midi.midi_lo, midi_hi = p->midi.midi_hi;
        // An end of -1 means that no wire limit is set, and each end is tested by itself. Bipolar
        // parameters work in their own min and max here.
        const int lo = bipolar || midi_lo == -1 ? min : midi_lo;
        const int hi = bipolar || midi_hi == -1 ? max : midi_hi;
        int cur = mode == mode_rel || mode == mode_combi ? p->get_value() : -1;
        int v = 0;

        if (mode == mode_abs && !bipolar)
        {
            const int affinity = b;
            const bool clip = amount1 == 1;
            // With lo 0, hi 127 and a 50, x stays at or below 63.5. If x is 100, affinity -20
            // leaves half of it and gives 50, near the low end, while affinity 20 gives 127 - 50 =
            // 77.
            const double x = draw (std::max (1, hi - lo + 1)) * a / 100.0;

            if (affinity == 0)
                v = lo + trunc_to_int (x);
            else if (affinity < 0)
                v = lo - trunc_to_int ((abs_affinity_weight - std::abs (affinity)) / -100.0 * x);
            else
                v = hi + lo - trunc_to_int ((abs_affinity_weight - affinity) / 100.0 * x);

            v = fold_into (v, lo, hi, clip, false);
        }
        else if (mode == mode_abs)
        {
            const int affinity = b;
            const int centre = p->midi.alt_offset;
            // Affinity fixes the side; without it a coin decides, so both halves are about equally
            // likely even when they differ in width.
            const bool down = affinity != 0 ? affinity < 0 : draw (coin_draws) > coin_half;
            const int span = down ? std::abs (lo) : hi;
            const double x = draw (span + 1) * a / 100.0;
            int part = 0;

            if (affinity == 0)
                part = down ? -trunc_to_int (x) : trunc_to_int (x);
            else if (!down)
                part = centre + hi - trunc_to_int ((bipolar_affinity_weight - 2 * affinity) / 100.0 * x);
            else
                part = trunc_to_int ((bipolar_affinity_weight - 2 * std::abs (affinity)) * x / 100.0);

            if (midi_lo != -1 && midi_hi != -1)
            {
                // A bipolar parameter with its own wire range takes the number scaled into it.
                v = part < lo || part > hi || hi == lo
                        ? 0
                        : trunc_to_int (midi_lo + (double) (part - lo) / (hi - lo) * (midi_hi - midi_lo));
            }
            else
            {
                // Without affinity, part is a signed distance: -40 around a centre of 64 gives 24.
                // With affinity it already counts from the wire's ends and must not be shifted
                // again.
                v = affinity == 0 ? centre + part : part;
            }
        }
        else if (mode == mode_rel)
        {
            const bool clip = b == 1;
            const int noise = amount2;
            int pct = a;

            if (noise != 0 && draw (percent) < std::abs (noise))
            {
                pct = noise < 0 ? rel_noise_down_percent : rel_noise_up_percent;
                rel_direction = direction_both;
            }

            // The step is at least 1, so a small draw or percentage still moves the value. A draw
            // of 40 with a at 50 gives 20, which takes 60 to 80, or to 40 when the direction is
            // down.
            double step = std::max (1.0, draw (std::max (1, hi - lo + 1)) * pct / 100.0);

            if (rel_direction == direction_down || (rel_direction == direction_both && draw (coin_draws) > coin_half))
                step = -step;

            // A bipolar low end is reflected about itself, because taking the absolute value would
            // throw a number just below -64 to the far positive side.
            v = fold_into (cur + trunc_to_int (step), lo, hi, clip, bipolar);
        }
        else if (mode == mode_preset)
        {
            const int affinity = amount1, noise = amount2;
            const int p1 = preset1->get_int_for_part_or_zero (p->name, whole_patch_part, {});
            const int p2 = preset2->get_int_for_part_or_zero (p->name, whole_patch_part, {});
            int low = std::min (p1, p2);
            const int high = std::max (p1, p2);
            int width = high - low;
            int effective_affinity = affinity;

            if (noise != 0 && draw (percent) < std::abs (noise))
            {
                // A noise hit drops the affinity. Negative noise still stays between the two
                // patches; positive noise opens the whole range.
                effective_affinity = 0;

                if (noise > 0)
                {
                    low = lo;
                    width = hi - lo;
                }
            }
            else if (affinity != 0)
            {
                // Affinity narrows the span and its sign picks the end: patch values 20 and 80
                // with affinity 50 give 50 to 80, with -50 they give 20 to 50.
                width = trunc_to_int ((100 - std::abs (affinity)) / 100.0 * width);
            }

            if (width == 0)
            {
                v = p1;
                // Making cur equal to v lets the unchanged test below skip the parameter, unless a
                // value table maps v to another number.
                cur = p1;
            }
            else
            {
                const int r = draw (width + 1);
                v = effective_affinity >= 1 ? high - r : low + r;
            }
        }
        else if (mode == mode_combi)
        {
            const int noise = amount1;
            v = cur;

            if (draw (percent) < b && source_patch != nullptr)
            {
                // Decoding happens on first need and stays in the patch, so the lookup that
                // follows finds the number.
                if (!source_patch->has_value (p->name))
                    decode_into_patch (*source_patch, *p);

                v = source_patch->get_int_for_part_or_zero (p->name, whole_patch_part, {});
            }

            if (noise != 0)
            {
                // Negative noise stays between the current and the taken value, positive noise
                // uses the full range. The upper bound is not reached: 30 and 50 give 30 to 49.
                // Equal bounds give that same number.
                const int bound_low = noise > 0 ? lo : std::min (cur, v);
                const int bound_high = noise > 0 ? hi : std::max (cur, v);

                if (draw (percent) < std::abs (noise))
                    v = bound_low + draw (bound_high - bound_low);
            }
        }
        else
        {
            continue;
        }

        // Abs and non-bipolar Rel produce wire numbers, checked from 0 to the wire's maximum; the
        // others produce values, checked against min and max. A number outside leaves the
        // parameter as it was.
        const bool wire_number = mode == mode_abs || (mode == mode_rel && !bipolar);

        if (wire_number ? (v < 0 || v > p->get_midi_max()) : (v < min || v > max))
            continue;

        // From here v is the table's entry, not its index, so the range check has to come first.
        if (const auto& table = p->midi.midi_values; !table.isEmpty())
            v = v >= 0 && v < table.size() ? table[v] : 0;

        if (v == cur)
            continue;

        if (wire_number && accepts_random_value (p, v) && p->midi.type != unconverted_type_a &&
            p->midi.type != unconverted_type_b)
        {
            // The wire number becomes a value, then a position, and that is spread over min to
            // max: a position of 0.25 in 0 to 200 gives 50.
            const int u = p->midi_to_value (v, false);
            v = (int) std::nearbyint (min + (max - min) * p->get_position (u, unset_value, unset_value));
        }

        if (send && !randomise_sends_patch && midi_processor != nullptr)
        {
            // send_param is given the parameter and no number, so the new value has to be stored
            // first.
            p->set_val (v, true);
            midi_processor->send_param (*p, false, true, false);

            if (send_interval_ms > 0)
                juce::Thread::sleep (send_interval_ms);
        }

        if (set_values)
        {
            p->mark_sent (v);
            p->dirty = true;
        }
    }
}

bool Parameters::undo_randomise()
{
    if (undo_snapshots.empty())
        return false;

    // The newest snapshot goes first and is used up. Values are found again by name, and a name
    // the set does not know is passed over.
    const auto snapshot = std::move (undo_snapshots.back());
    undo_snapshots.pop_back();

    for (const auto& [param_name, value] : snapshot)
    {
        if (auto* p = find_param (param_name))
        {
            p->set_val (value, true);
            p->set_awaiting_update (true, false);
        }
    }

    return true;
}
} // namespace qdk_midi
