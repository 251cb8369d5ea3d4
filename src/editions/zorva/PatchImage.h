#pragma once

#include "params/Sysex_Buffer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

namespace qdk_midi
{
class MIDIProcessor;
class Parameter;
class Parameters;
class Preset;
class Sysex_Preset;
class Sysex_Processor;
} // namespace qdk_midi

namespace qdk_vx::Zorva
{
/** The Zorvasynth's patch image: one fixed-length block of 2786 bytes, little-endian fields. */
namespace patch_image
{
constexpr int part = 1;
constexpr int kind = 0;
constexpr int header_length = 0;
constexpr int length = 2786;
constexpr int name_offset = 5;
constexpr int name_length = 17;

// Where an upload puts the target slot.
constexpr int slot_patch_offset = 2;
constexpr int slot_bank_offset = 3;
constexpr int patches_per_bank = 128;

// Constant bytes every encoded image carries.
constexpr int format_offset = 0;
constexpr int format_os2 = 200;
constexpr int format_os1 = 154;
constexpr int unity_pair_offset = 470;
constexpr int unity_pair_value = 127;
constexpr int unity_pair_count = 2;
constexpr int tag_offset = 1762;
constexpr auto tag_text = "ETCD";
constexpr int minus_hundred_offset = 2386;
constexpr int minus_hundred_value = -100;
constexpr int minus_hundred_count = 5;
constexpr int eight_words_offset = 2412;
constexpr int eight_words_value = 128;
constexpr int eight_words_count = 8;
constexpr int space_offset = 2456; // the step-offset field of the second operating system
constexpr juce::uint8 space_byte = 0x20;
} // namespace patch_image

/** Configures the patch image template (part 1, kind 0) of the set under the given name; true
    when it is there afterwards.
*/
bool register_patch_image (qdk_midi::Parameters& set, const juce::String& name);

/** The constant chunks, in the order they are written. With the second operating system the
    step-offset parameter owns byte 2456, so its constant is left out: writing it last would lose
    every edit of that parameter.
*/
std::vector<qdk_midi::Byte_Chunk> make_patch_image_chunks (bool os2);

/** Whether length bytes at image are a patch image of this instrument: of the image's length and
    carrying the constant chunks of either operating system.
*/
bool is_patch_image (const juce::uint8* image, int length);

/** Replaces the processor's constant chunks by the edition's. */
void patch_image_edits (qdk_midi::Sysex_Processor& processor, bool os2);

/** "A001" (bank letter and patch number) with bank, else "001"; slots are 0 to 1023. */
juce::String slot_name (int slot, bool with_bank);

/** The edition's hooks into the image codec: the capture of the free-running times while an
    image is decoded, the sync partners and side-chain values written in their place when one is
    encoded, the partner rules applied after a decode and the log texts.

    Whoever holds it serialises decodes (the SysEx processor's callers do).
*/
class Patch_Image_Rules
{
public:
    /** Finds a parameter by its derived name; null when there is none. */
    using Finder = std::function<const qdk_midi::Parameter*(const juce::String&)>;

    static constexpr int capture_size = 41;
    static constexpr int env_count = 5;
    static constexpr int lfo_count = 5;
    static constexpr int mutant_count = 4;
    static constexpr int macro_count = 8;
    static constexpr int target_count = 8;
    static constexpr int fx_sidechain_type = 8;

    // First rows of the capture table; instance n (1..5) adds n - 1.
    static constexpr int env_delay_row = 0;
    static constexpr int env_hold_row = 5;
    static constexpr int env_attack_row = 10;
    static constexpr int env_decay_row = 15;
    static constexpr int env_release_row = 20;
    static constexpr int lfo_delay_row = 25;
    static constexpr int lfo_fadein_row = 30;
    static constexpr int lfo_rate_row = 35;
    static constexpr int delay_time_row = 40;

    explicit Patch_Image_Rules (Finder finder_in = {});

    void set_finder (Finder f) { finder = std::move (f); }

    /** Records the raw image value of a decoded parameter when it is a captured time. */
    void capture (const qdk_midi::Parameter& p, int raw);

    /** The number to write for a parameter: a side-chain value, a synced division, or number. */
    int value_to_sysex (qdk_midi::Sysex_Preset& preset, const qdk_midi::Parameter& p, int number) const;

    /** ", sync: <raw> (<partner's value name>)" or empty when p has no partner with value names. */
    juce::String sync_log_text (const qdk_midi::Parameter& p, int raw) const;

    /** The log text for the patch's value of the parameter's sync partner. */
    juce::String sync_out_log_text (qdk_midi::Sysex_Preset& preset, const qdk_midi::Parameter& p) const;

    /** Sets the partners in the patch's stored values after a decode, in the table's order. */
    void apply_sync_partners (qdk_midi::Preset& preset) const;

    /** Row of the capture table for a derived name, or -1. */
    static int capture_row (const juce::String& name);

    const std::array<int, capture_size>& get_capture() const noexcept { return sync_capture; }

    std::array<int, capture_size> sync_capture{};

private:
    const qdk_midi::Parameter* find (const juce::String& name) const { return finder ? finder (name) : nullptr; }

    Finder finder;
};
/** Implemented by the edition's SysEx processor, so that a patch finds the rules it decodes with. */
class Patch_Image_Host
{
public:
    virtual ~Patch_Image_Host() = default;
    virtual Patch_Image_Rules& get_patch_image_rules() = 0;
};

/** The rules of the processor's SysEx processor, or null when it has none. */
Patch_Image_Rules* find_patch_image_rules (qdk_midi::MIDIProcessor* processor);

/** Gives the five knobs of each effect slot the ranges of the slot's type in the image, before
    the image's values are decoded. Runs on the decoding thread.
*/
void prepare_effect_ranges (qdk_midi::Sysex_Processor& processor, qdk_midi::Parameters* set, const juce::uint8* image);
} // namespace qdk_vx::Zorva
