// Rows that only the instrument's second operating system has.
#include "editions/zorva/tables/ParameterSetTables.h"
#include "editions/zorva/tables/TableRow.h"
#include "editions/zorva/tables/ValueLists.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_vx::Zorva::tables
{
namespace
{
constexpr int codec_type = 3;

constexpr int step_offset_image = 2456;
constexpr int voice_mod_count = 8;
constexpr int voice_mod_msb = 113;
// Eight fields of two bytes from here, so the last one, for n = 8, starts at 2396 + 14 = 2410.
constexpr int voice_mod_image = 2396;
constexpr int sus_pedal_msb = 113, sus_pedal_lsb = 0;
constexpr int sus_pedal_image = 2454;
constexpr int osc_count = 3;
constexpr int bit_redux_msb = 63, bit_redux_lsb = 64;
constexpr int bit_redux_image = 2480;
constexpr int env_lfo_count = 5;
constexpr int quantize_msb = 113;
// Added to n from 1 to 5, this gives 17 to 21, and the LFO base gives 22 to 26. Both share their
// first number with the voice mods (1 to 8) and the sustain pedal (0), so the ranges must stay
// apart.
constexpr int env_quantize_lsb_base = 16;
constexpr int lfo_quantize_lsb_base = 21;
// Five envelope fields fill 2460 to 2469, the LFO fields start at 2470 and the bit reduction
// fields at 2480. Raising env_lfo_count would make them overlap.
constexpr int env_quantize_image = 2460;
constexpr int lfo_quantize_image = 2470;
constexpr int semi_lock_image = 2326;
constexpr int image_field_width = 2;

/** Codes k * 8 that an incoming value is looked up among; outgoing MIDI carries the entry number. */
void set_list_codes (qdk_midi::Parameter& p, int count)
{
    const auto& codes = lists::stepped_list_codes (count);
    p.set_value_map (codes.midi, codes.image, false);

    // The image holds the entry number, but reading a number back always looks it up among the
    // MIDI codes: entry 5 would read as entry 0. The reader hands the decoder the entry's code.
    p.custom_reader = [] (const qdk_midi::Parameter& param, const juce::uint8* bytes) -> int
    {
        // Offset and codes come from the parameter passed in, so the lambda captures nothing and
        // one reader serves every list set up here.
        const int offset = param.midi.sysex_offset;

        // Without image data or an image offset there is nothing to read, so the value is reported
        // as unset.
        if (bytes == nullptr || offset < 0)
            return qdk_midi::unset_value;

        // Two bytes, low byte first. Entry 5 is stored as 5, 0 and is handed on as code 40.
        const int entry = bytes[offset] | (bytes[offset + 1] << 8);
        const auto& codes = param.midi.midi_values;
        // A number beyond the list is returned unchanged instead of indexing past the codes.
        return (entry >= 0 && entry < codes.size()) ? codes[entry] : entry;
    };
}

int field (int base, int n)
{
    // n counts from 1: field (2460, 3) is 2464.
    return base + image_field_width * (n - 1);
}

struct Env_Lfo_Paths
{
    explicit Env_Lfo_Paths (int n)
        : env_quantize (numbered ("/envs-env", n) + "/quantize")
        , lfo_quantize (numbered ("/lfos-lfo", n) + "/quantize")
        , lfo_semi_lock (numbered ("/lfos-lfo", n) + "/semi_lock")
    {
    }

    juce::String env_quantize, lfo_quantize, lfo_semi_lock;
};

struct Voice_Mod_Path
{
    explicit Voice_Mod_Path (int n)
        : path (numbered ("/voice/mod_", n))
    {
    }

    juce::String path;
};

struct Bit_Redux_Path
{
    explicit Bit_Redux_Path (int n)
        : path (numbered ("/oscs-osc", n) + "/bit_redux")
    {
    }

    juce::String path;
};
} // namespace

const qdk_midi::Shared_Texts& os2_sus_pedal_modes()
{
    static const qdk_midi::Shared_Texts list{"Sustain", "Sosten", "Mod Only"};
    return list;
}

const qdk_midi::Shared_Texts& os2_bit_depths()
{
    // The position in the list is the value, so the order matters: "Off" is 0, which is also the
    // default, and "12" is 2.
    static const qdk_midi::Shared_Texts list{"Off", "16", "12", "10", "9", "8", "7", "6", "5", "4", "3", "2"};
    return list;
}

const qdk_midi::Shared_Texts& os2_quantize_steps()
{
    // With the stepped codes each position counts as 8: "33" is entry 4 and has code 32.
    static const qdk_midi::Shared_Texts list{"Off", "257", "129", "65", "33", "17", "9", "5", "3"};
    return list;
}

void declare_os2_rows (qdk_midi::Parameters& set)
{
    {
        // Has no NRPN number, only an image offset, so the type is set on its own rather than
        // through set_nrpn().
        qdk_midi::Parameter p ("/arp/step_offset");
        p.set_type (codec_type)
            .set_range2 (-32, 32, -32, 32, 0, 64)
            .set_sysex_offset (step_offset_image)
            .set_default (0);
        p.move_to (set);
    }

    for (int n = 1; n <= voice_mod_count; ++n)
    {
        qdk_midi::Parameter p (instance<Voice_Mod_Path, voice_mod_count> (n).path);
        // The default 0 is the middle of -128 to 128; the middle of the image range 0 to 256 is
        // 128.
        p.set_nrpn (voice_mod_msb, n, true, codec_type)
            .set_range2 (-128, 128, 0, 2048, 0, 256)
            .set_sysex_offset (field (voice_mod_image, n))
            .set_default (0);
        p.move_to (set);
    }

    {
        qdk_midi::Parameter p ("/voice/sus_pedal");
        p.set_nrpn (sus_pedal_msb, sus_pedal_lsb, true, codec_type)
            .set_value_names (os2_sus_pedal_modes())
            .set_sysex_offset (sus_pedal_image)
            .set_default (0);
        // Takes the count from the name list, so names and codes stay equally long. It has to come
        // before move_to(), which hands the parameter over to the set.
        set_list_codes (p, os2_sus_pedal_modes().size());
        p.move_to (set);
    }

    for (int n = 1; n <= osc_count; ++n)
    {
        qdk_midi::Parameter p (instance<Bit_Redux_Path, osc_count> (n).path);
        // The oscillators share one NRPN pair and are told apart by the third number, 0 to 2,
        // while their image fields are counted from 1.
        p.set_nrpn3 (bit_redux_msb, bit_redux_lsb, n - 1, true, codec_type)
            .set_value_names (os2_bit_depths())
            .set_sysex_offset (field (bit_redux_image, n))
            .set_default (0);
        p.move_to (set);
    }

    for (int n = 1; n <= env_lfo_count; ++n)
    {
        const auto& paths = instance<Env_Lfo_Paths, env_lfo_count> (n);

        qdk_midi::Parameter env (paths.env_quantize);
        env.set_nrpn (quantize_msb, env_quantize_lsb_base + n, true, codec_type)
            .set_value_names (os2_quantize_steps())
            .set_sysex_offset (field (env_quantize_image, n))
            .set_default (0);
        set_list_codes (env, os2_quantize_steps().size());
        env.move_to (set);

        qdk_midi::Parameter lfo (paths.lfo_quantize);
        lfo.set_nrpn (quantize_msb, lfo_quantize_lsb_base + n, true, codec_type)
            .set_value_names (os2_quantize_steps())
            .set_sysex_offset (field (lfo_quantize_image, n))
            .set_default (0);
        set_list_codes (lfo, os2_quantize_steps().size());
        lfo.move_to (set);

        // Like the step offset, the lock is reached through the image alone and has no NRPN
        // number.
        qdk_midi::Parameter lock (paths.lfo_semi_lock);
        lock.set_type (codec_type)
            .set_control_kind (qdk_midi::Control_Kind::button)
            .set_sysex_offset (field (semi_lock_image, n))
            .set_default (0);
        lock.move_to (set);
    }
}
} // namespace qdk_vx::Zorva::tables
