/*
 * Describes the fixed-length patch image and corrects what passes between it and a patch's stored
 * values. The constant chunks written into an image also serve to recognise one. The image has a
 * single place for a free-running time and its synced division, so the rules class keeps the raw
 * numbers in a capture table during a decode and then copies them to the sync partners; on
 * encoding it picks the division or the time. Hence capture must have run for an image before
 * apply_sync_partners reads the table.
 */
#include "editions/zorva/PatchImage.h"

#include "editions/zorva/Parameters.h"
#include "library/Preset.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Engine.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

#include <algorithm>

namespace qdk_vx::Zorva
{
namespace
{
constexpr int first_bank_letter = 'A';
constexpr int slot_count = 1024;
constexpr int env_digit_index = 4; // "/env1..." and "/lfo1...": the instance digit follows the four letters

// Appends value count times as a 16-bit field, low byte first. Negative values keep their two's
// complement bits: -100 becomes 9C FF, and 127 becomes 7F 00.
void add_words (std::vector<juce::uint8>& bytes, int value, int count)
{
    for (int i = 0; i < count; ++i)
    {
        bytes.push_back ((juce::uint8) (value & 0xff));
        bytes.push_back ((juce::uint8) ((value >> 8) & 0xff));
    }
}

qdk_midi::Byte_Chunk fixed_chunk (int position, std::vector<juce::uint8> bytes)
{
    qdk_midi::Byte_Chunk c;
    c.kind = qdk_midi::Byte_Chunk::fixed;
    c.position = position;
    // Must be read before the move on the next line, which leaves bytes without a size to rely on.
    c.length = (int) bytes.size();
    c.bytes = std::move (bytes);
    return c;
}

// The trailing slash stays, so a sibling's name is made by plain appending: "/env1/attack" gives
// "/env1/", and adding "bpmsync" gives "/env1/bpmsync".
juce::String prefix_of (const juce::String& name)
{
    return name.upToLastOccurrenceOf ("/", true, false);
}

juce::String env (int n)
{
    return "/env" + juce::String (n);
}

juce::String lfo (int n)
{
    return "/lfo" + juce::String (n);
}

juce::String target (int m, int t)
{
    return "/m" + juce::String (m) + "t" + juce::String (t);
}

/** The instance 1..count named by the digit after "/env" or "/lfo", or 0. */
int instance_digit (const juce::String& name, int count)
{
    if (name.length() <= env_digit_index)
        return 0;

    const auto c = name[env_digit_index];
    const int n = (int) (c - '0');
    // One digit is read, so with count 5 the characters '1' to '5' pass, while '0', '6' or a
    // letter gives 0, which capture_row takes as no instance.
    return (n >= 1 && n <= count) ? n : 0;
}

int stored (const qdk_midi::Preset& preset, const juce::String& name, int absent)
{
    auto it = preset.values.find (name);
    return it == preset.values.end() ? absent : it->second;
}
} // namespace

//==============================================================================
bool register_patch_image (qdk_midi::Parameters& set, const juce::String& name)
{
    auto& buffer = set.add_sysex_template (patch_image::part, patch_image::kind, name);
    buffer.chunks.clear();
    buffer.configure (patch_image::part, patch_image::header_length, patch_image::length, patch_image::name_offset,
                      patch_image::name_length, {});
    return set.find_sysex_template (patch_image::part, patch_image::kind) != nullptr;
}

std::vector<qdk_midi::Byte_Chunk> make_patch_image_chunks (bool os2)
{
    using namespace patch_image;
    std::vector<qdk_midi::Byte_Chunk> list;

    std::vector<juce::uint8> format;
    // The format word tells the two systems apart: 200 is written as C8 00 and 154 as 9A 00, in
    // bytes 0 and 1.
    add_words (format, os2 ? format_os2 : format_os1, 1);
    list.push_back (fixed_chunk (format_offset, format));

    std::vector<juce::uint8> eights;
    add_words (eights, eight_words_value, eight_words_count);
    list.push_back (fixed_chunk (eight_words_offset, eights));

    std::vector<juce::uint8> unity;
    add_words (unity, unity_pair_value, unity_pair_count);
    list.push_back (fixed_chunk (unity_pair_offset, unity));

    std::vector<juce::uint8> hundreds;
    add_words (hundreds, minus_hundred_value, minus_hundred_count);
    list.push_back (fixed_chunk (minus_hundred_offset, hundreds));

    const juce::String tag (tag_text);
    // length() leaves out the terminator, so exactly four bytes go to 1762 to 1765. It counts
    // characters, which equals bytes because the tag is ASCII.
    list.push_back (
        fixed_chunk (tag_offset, std::vector<juce::uint8> (tag.toRawUTF8(), tag.toRawUTF8() + tag.length())));

    if (!os2)
        list.push_back (fixed_chunk (space_offset, {space_byte}));

    return list;
}

bool is_patch_image (const juce::uint8* image, int length)
{
    // The exact length has to be settled first: the comparison below reads at each chunk's
    // position, as far as byte 2456, with no bounds check of its own.
    if (image == nullptr || length != patch_image::length)
        return false;

    // True when the image holds one whole list of constants. An image starting C8 00 may have any
    // byte at 2456, while one starting 9A 00 needs 20 hex there.
    const auto carries = [image] (const std::vector<qdk_midi::Byte_Chunk>& list)
    {
        return std::all_of (list.begin(), list.end(),
                            [image] (const qdk_midi::Byte_Chunk& c)
                            { return std::equal (c.bytes.begin(), c.bytes.end(), image + c.position); });
    };

    // A patch from the other operating system is still this instrument's.
    return carries (make_patch_image_chunks (true)) || carries (make_patch_image_chunks (false));
}

void patch_image_edits (qdk_midi::Sysex_Processor& processor, bool os2)
{
    processor.chunks = make_patch_image_chunks (os2);
}

juce::String slot_name (int slot, bool with_bank)
{
    // Out-of-range slots are pulled to the nearest end, so -1 names slot 0 and 5000 names slot
    // 1023, which is "H128".
    slot = juce::jlimit (0, slot_count - 1, slot);
    // Patches count from 1 within a bank: slot 130 leaves remainder 2 and becomes "003", and 130 /
    // 128 = 1 selects letter B, giving "B003".
    const auto number = juce::String (slot % patch_image::patches_per_bank + 1).paddedLeft ('0', 3);

    if (!with_bank)
        return number;

    return juce::String::charToString ((juce::juce_wchar) (first_bank_letter + slot / patch_image::patches_per_bank)) +
           number;
}

//==============================================================================
Patch_Image_Rules::Patch_Image_Rules (Finder finder_in)
    : finder (std::move (finder_in))
{
}

// Matches on the prefix, the instance digit and the end of the name: "/env3/decay" gives 15 + 3 -
// 1 = 17. Since the name must end in "/decay", "/env3/decaysync" does not match, so the partners
// themselves are not captured.
int Patch_Image_Rules::capture_row (const juce::String& name)
{
    if (name.startsWith ("/env"))
    {
        const int n = instance_digit (name, env_count);

        if (n == 0)
            return -1;

        const std::pair<const char*, int> ends[] = {{"/attack", env_attack_row},
                                                    {"/decay", env_decay_row},
                                                    {"/release", env_release_row},
                                                    {"/delay", env_delay_row},
                                                    {"/hold", env_hold_row}};

        for (const auto& [end, row] : ends)
            if (name.endsWith (end))
                return row + n - 1;

        return -1;
    }

    if (name.startsWith ("/lfo"))
    {
        const int n = instance_digit (name, lfo_count);

        if (n == 0)
            return -1;

        const std::pair<const char*, int> ends[] = {
            {"/delay", lfo_delay_row}, {"/fadein", lfo_fadein_row}, {"/rate", lfo_rate_row}};

        for (const auto& [end, row] : ends)
            if (name.endsWith (end))
                return row + n - 1;

        return -1;
    }

    return name == "/fx/del/time" ? delay_time_row : -1;
}

void Patch_Image_Rules::capture (const qdk_midi::Parameter& p, int raw)
{
    const int row = capture_row (p.name);

    // The number is kept raw because it may be a time or a division; the sync switch settles that
    // in apply_sync_partners, once the values are decoded.
    if (row >= 0 && row < capture_size)
        sync_capture[(size_t) row] = raw;
}

int Patch_Image_Rules::value_to_sysex (qdk_midi::Sysex_Preset& preset, const qdk_midi::Parameter& p, int number) const
{
    const auto prefix = prefix_of (p.name);

    if (p.name == "/fx/pre/preset" || p.name == "/fx/post/preset")
    {
        const auto* type = find (prefix + "type");
        const auto* sidechain = find (prefix + "sc");

        // For side-chain type 8 the preset's place in the image carries the "sc" value, so that
        // goes out instead. apply_sync_partners reverses this after a decode.
        if (type != nullptr && sidechain != nullptr && preset.get_int_for_part (*type, -1, "t") == fx_sidechain_type)
            return preset.get_int_for_part (*sidechain, -1, "t");

        return number;
    }

    const auto* partner = find (p.name + "sync");
    const auto* sync_switch = find (prefix + "bpmsync");

    if (partner == nullptr || sync_switch == nullptr)
        return number;

    const int on = preset.get_int_for_part (*sync_switch, -1, "t");

    if (on == 0 || on == qdk_midi::no_value)
        return number;

    // Unsigned, so that a negative value or the no-value marker never counts as a division.
    const int division = preset.get_int_for_part (*partner, -1, "t");

    // A division must index the partner's names: with 16 names, 15 is written, while 16 or -1
    // falls through to number.
    if ((unsigned int) division < (unsigned int) partner->value_names.size())
        return division;

    return number;
}

juce::String Patch_Image_Rules::sync_log_text (const qdk_midi::Parameter& p, int raw) const
{
    const auto* partner = find (p.name + "sync");

    if (partner == nullptr || partner->value_names.isEmpty())
        return {};

    const auto text =
        (raw >= 0 && raw < partner->value_names.size()) ? partner->value_names[raw] : juce::String ("out of range");
    return ", sync: " + juce::String (raw) + " (" + text + ")";
}

juce::String Patch_Image_Rules::sync_out_log_text (qdk_midi::Sysex_Preset& preset, const qdk_midi::Parameter& p) const
{
    const auto* partner = find (p.name + "sync");

    if (partner == nullptr || partner->value_names.isEmpty())
        return {};

    return sync_log_text (p, preset.get_int_for_part (*partner, -1, "t"));
}

// Needs the captures of the same image and the decoded switches in preset. Where bpmsync is zero
// or absent, the partners keep their values and the captured numbers are not used.
void Patch_Image_Rules::apply_sync_partners (qdk_midi::Preset& preset) const
{
    auto set = [&preset] (const juce::String& name, int value) { preset.values[name] = value; };

    for (int n = 1; n <= env_count; ++n)
        if (stored (preset, env (n) + "/bpmsync", 0) != 0)
        {
            const std::pair<const char*, int> fields[] = {{"/delaysync", env_delay_row},
                                                          {"/holdsync", env_hold_row},
                                                          {"/attacksync", env_attack_row},
                                                          {"/decaysync", env_decay_row},
                                                          {"/releasesync", env_release_row}};

            // For envelope 2, "/decaysync" reads row 15 + 2 - 1 = 16, where capture_row put
            // "/env2/decay".
            for (const auto& [field, row] : fields)
                set (env (n) + field, sync_capture[(size_t) (row + n - 1)]);
        }

    for (int n = 1; n <= lfo_count; ++n)
        if (stored (preset, lfo (n) + "/bpmsync", 0) != 0)
        {
            const std::pair<const char*, int> fields[] = {
                {"/delaysync", lfo_delay_row}, {"/fadeinsync", lfo_fadein_row}, {"/ratesync", lfo_rate_row}};

            for (const auto& [field, row] : fields)
                set (lfo (n) + field, sync_capture[(size_t) (row + n - 1)]);
        }

    for (int n = 1; n <= mutant_count; ++n)
    {
        const auto mutant = "/mutant" + juce::String (n);
        // The second source is overwritten with the first. When source1 is missing, no_value is
        // stored, so the gap does not read as source 0.
        set (mutant + "/source2", stored (preset, mutant + "/source1", qdk_midi::no_value));
    }

    for (int m = 1; m <= macro_count; ++m)
        for (int t = 1; t <= target_count; ++t)
            if (stored (preset, target (m, t) + "/dest", 0) == 0)
            {
                // A target without a destination, stored as 0 or not at all, gets its button and
                // depth cleared.
                set (target (m, t) + "/button", 0);
                set (target (m, t) + "/depth", 0);
            }

    if (stored (preset, "/fx/del/bpmsync", 0) != 0)
        set ("/fx/del/timesync", sync_capture[(size_t) delay_time_row]);

    // Undoes the exchange made in value_to_sysex: with type 8 the number decoded as the preset is
    // the side-chain value. The preset entry itself is left as it is.
    for (const auto* slot : {"/fx/pre", "/fx/post"})
        if (stored (preset, juce::String (slot) + "/type", 0) == fx_sidechain_type)
            set (juce::String (slot) + "/sc", stored (preset, juce::String (slot) + "/preset", 0));
}

//==============================================================================
Patch_Image_Rules* find_patch_image_rules (qdk_midi::MIDIProcessor* processor)
{
    if (processor == nullptr)
        return nullptr;

    auto* host = dynamic_cast<Patch_Image_Host*> (processor->get_sysex_processor());
    return host != nullptr ? &host->get_patch_image_rules() : nullptr;
}

void prepare_effect_ranges (qdk_midi::Sysex_Processor& processor, qdk_midi::Parameters* set, const juce::uint8* image)
{
    auto* edition_set = dynamic_cast<Parameters*> (set);

    if (edition_set == nullptr || image == nullptr)
        return;

    for (const bool pre : {true, false})
        if (const auto* type = edition_set->find_param (pre ? "/fx/pre/type" : "/fx/post/type"))
        {
            // Read straight from the image, since the type parameter may still hold the previous
            // patch's type at this point.
            const int number = processor.get_param_sysex_buf (*type, image, -1, false, false);

            if (number != qdk_midi::no_value)
                edition_set->set_fx_param_names (type->midi_to_value (number, true), pre, false);
        }
}
} // namespace qdk_vx::Zorva
