/*
 * Translates between the byte image of a SysEx block and parameter values. Each block has a buffer
 * describing its layout, found by part and kind; walk lists the block's parameters, and one reader
 * and one writer handle a single field according to its type. Built on these are a decode and
 * encode pair for stored patches and another for the live parameters. The buffers must be loaded
 * first, since without one these operations end early. Decoding runs on the calling thread, while
 * listeners and windows are reached through the message thread, guarded by weak tokens.
 */
#include "midi/Sysex_Processor.h"

#include "midi/MIDIProcessor.h"
#include "midi/Parameter_Successors.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

namespace qdk_midi
{
namespace
{
constexpr juce::uint8 end_of_exclusive = 0xF7;
constexpr int buffer_key_stride = 16;
constexpr int patch_kind = 0;

// Default maxima of the range check for fields whose parameter gives none.
constexpr int max_7bit = 127;
constexpr int max_8bit = 255;
constexpr int max_16bit = 65535;
constexpr int max_14bit = 16383;
constexpr int max_10bit = 1023;
constexpr int max_32bit = 0x7FFFFFFF;

// Type 17 marks negative numbers with the top bit of both bytes.
constexpr int offset_word_bias = 0x8080;
constexpr int offset_word_sign_byte = 128;
// Types 21 and 22 read every number above this as negative.
constexpr int signed_word_top = 0x3FFF;
constexpr int word_span = 65536;

// Type 19 texts are laid out in an area of this size before they are copied into the field.
constexpr int text_area_length = 128;
constexpr auto missing_text = "<not found>";

// Type 10 without 8-bit mode: seven bits in the first byte, the lowest bit as bit 6 of the second.
constexpr int split_flag_shift = 6;

/** Bits start..end of a byte (end -1: start alone); empty when start lies above end. */
int bit_mask (int start, int end)
{
    if (end == -1)
        end = start;

    // Both ends are clamped to one byte. Bits 2 to 4 give 4 + 8 + 16 = 28, while 8 to 9 becomes 8
    // to 7, so the loop does not run and the mask is 0.
    start = juce::jmax (0, start);
    end = juce::jmin (7, end);
    int mask = 0;

    for (int b = start; b <= end; ++b)
        mask |= 1 << b;

    return mask;
}

// Signed fields bypass the range test in get_sysex_buf. A minimum of -1 means "not given" there
// and becomes 0, so with default bounds a stored -5 would otherwise be out of range.
bool is_range_exempt (int type)
{
    return type == Sysex_Type::signed_byte || type == Sysex_Type::signed_word_msb_first ||
           type == Sysex_Type::signed_word_lsb_first;
}

bool on_message_thread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

/** Bytes of a text laid out for a type-19 field: one byte per character, at most the area length. */
std::vector<juce::uint8> text_area (const juce::String& text)
{
    // The area starts as zeros, so copying it over a field also wipes what an earlier, longer text
    // left behind.
    std::vector<juce::uint8> area ((size_t) text_area_length, 0);
    const int count = juce::jmin (text_area_length, text.length());

    for (int i = 0; i < count; ++i)
        area[(size_t) i] = (juce::uint8) (text[i] & 0xFF);

    return area;
}
} // namespace

//==============================================================================
void Sysex_Processor::run_on_message_thread (std::weak_ptr<const void> token, std::function<void()> fn)
{
    // On the message thread fn runs before this call returns, and the token is not consulted.
    // Callers must therefore cope with both immediate and later execution.
    if (on_message_thread())
    {
        fn();
        return;
    }

    // Without a message manager there is no queue to deliver the call, so it is dropped.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    juce::MessageManager::callAsync (
        [token = std::move (token), fn = std::move (fn)]
        {
            // The token is tested at delivery, not when posting: what fn points to may be
            // destroyed while the call waits in the queue.
            if (token.lock() != nullptr)
                fn();
        });
}

Sysex_Processor::Sysex_Processor() = default;

Sysex_Processor::~Sysex_Processor()
{
    // Expires the weak pointers held by queued calls, so that one delivered later does not run on
    // a destroyed processor.
    alive.reset();
}

void Sysex_Processor::load_buffers (const Parameters& set)
{
    // Built outside the lock; the input thread then waits only for the swap.
    std::map<int, Sysex_Buffer> loaded;

    // A set without templates leaves the new map empty, and the swap below then removes the
    // present buffers too.
    if (set.sysex_templates != nullptr)
        for (const auto& [key, buffer] : set.sysex_templates->buffers)
            loaded[key] = buffer; // a copy starts with a zeroed image of its own

    auto by_index = set.by_index;

    {
        // The lock is optional because a processor may have no MIDI processor attached. When
        // taken, it is held to the end of this inner block.
        std::optional<juce::ScopedLock> input;

        if (midi_processor != nullptr)
            input.emplace (midi_processor->input_lock);

        // Both maps change under one lock, since walk looks up a buffer's indices in parameters
        // and must not mix two sets. The old maps end up in the locals and are freed after the
        // lock is released. Pointers obtained earlier from get_buffer point into the old map and
        // must not be used afterwards.
        buffers.swap (loaded);
        parameters.swap (by_index);
    }
}

void Sysex_Processor::replace_parameters (const std::function<Parameter*(Parameter*)>& successor)
{
    // A rebuild that loaded this codec from the rebuilt set leaves it nothing to move: lookups
    // that file the very parameters of the set's own, entry for entry, hold none it replaced.
    // Comparing them is a fraction of asking for the successor of every entry.
    const auto same_entries = [] (const auto& mine, const auto& set_ones)
    {
        if (mine.size() != set_ones.size())
            return false;

        // The two containers are walked in step, so entries count as the same only when they also
        // come in the same order. A mismatch costs no more than the full replacement pass.
        auto other = set_ones.begin();

        for (const auto& entry : mine)
        {
            if (entry.second != other->second)
                return false;

            if constexpr (std::is_same_v<std::decay_t<decltype (entry.first)>, juce::String>)
            {
                // Copies of a JUCE string share their storage, so equal addresses settle most
                // comparisons cheaply. The text is compared just when the addresses differ.
                if (entry.first.getCharPointer().getAddress() != other->first.getCharPointer().getAddress() &&
                    entry.first != other->first)
                    return false;
            }
            else if (entry.first != other->first)
                return false;

            ++other;
        }

        return true;
    };

    const auto holds_the_sets_lookups = [&]
    {
        // Each missing piece answers false, which leads to the full replacement rather than to
        // skipping it.
        const auto* set = midi_processor != nullptr ? midi_processor->parameters : nullptr;

        if (set == nullptr || set->sysex_templates == nullptr || !same_entries (parameters, set->by_index))
            return false;

        const auto& templates = set->sysex_templates->buffers;

        if (templates.size() != buffers.size())
            return false;

        auto t = templates.begin();

        for (const auto& [key, buffer] : buffers)
        {
            if (key != t->first || !same_entries (buffer.by_offset, t->second.by_offset) ||
                !same_entries (buffer.by_name, t->second.by_name))
                return false;

            ++t;
        }

        return true;
    };

    if (holds_the_sets_lookups())
        return;

    replace_parameters_in (parameters, successor);

    for (auto& [key, buffer] : buffers)
    {
        // Just these two lookups of a buffer hold parameter pointers that need moving.
        // by_sysex_key stores indices, which walk resolves through the parameters map already
        // updated above.
        replace_parameters_in (buffer.by_offset, successor);
        replace_parameters_in (buffer.by_name, successor);
    }
}

int Sysex_Processor::current_part() const
{
    // Without an engine the answer is -1, which get_buffer takes as unresolved and answers with
    // null.
    return engine != nullptr ? engine->get_sysex_part() : -1;
}

int Sysex_Processor::current_kind() const
{
    return engine != nullptr ? engine->get_sysex_kind() : -1;
}

bool Sysex_Processor::monitoring() const
{
    return engine != nullptr && engine->is_monitoring();
}

void Sysex_Processor::log (const juce::String& text, bool force)
{
    if (engine != nullptr)
        engine->log (text, force);
}

void Sysex_Processor::log_diagnostic (const juce::String& text)
{
    if (engine != nullptr)
        engine->log_diagnostic (text);
}

Sysex_Buffer* Sysex_Processor::get_buffer (int part, int kind)
{
    // -1 asks for the engine's current part or kind. If that is -1 as well, no key can be formed
    // and the result is null.
    if (part == -1)
        part = current_part();

    if (kind == -1)
        kind = current_kind();

    if (part == -1 || kind == -1)
        return nullptr;

    // Each part owns 16 consecutive keys: part 1, kind 3 gives 3 and part 2, kind 0 gives 16. A
    // kind of 16 or more would run into the next part's keys. The pointer refers to the map's own
    // entry and is not owned by the caller.
    auto it = buffers.find ((part - 1) * buffer_key_stride + kind);
    return it == buffers.end() ? nullptr : &it->second;
}

std::vector<Parameter*> Sysex_Processor::walk (const Sysex_Buffer& buffer) const
{
    std::vector<Parameter*> result;
    result.reserve (buffer.by_sysex_key.size());

    // Parameters come out in the order of by_sysex_key. An index that has no parameter in the
    // current set is passed over, so the result can be shorter than the map.
    for (const auto& [key, index] : buffer.by_sysex_key)
    {
        auto it = parameters.find (index);

        if (it == parameters.end() || it->second == nullptr)
            continue;

        const int type = it->second->midi.type;

        // These two types take no part in whole-block transfers, so the callers' loops need no
        // case for them.
        if (type == Sysex_Type::byte_skipped || type == Sysex_Type::unsupported_9)
            continue;

        result.push_back (it->second);
    }

    return result;
}

int Sysex_Processor::default_max (int type) const
{
    // Used by get_sysex_buf when the caller gives no maximum. A plain byte gets 127, or 255 in
    // 8-bit mode; wider types have limits that do not depend on the mode.
    switch (type)
    {
        case Sysex_Type::split_byte:
        case Sysex_Type::byte_8bit:
        case Sysex_Type::write_only_byte:
            return max_8bit;
        case Sysex_Type::word_msb_first:
        case Sysex_Type::word_lsb_first:
        case Sysex_Type::doubled_word:
            return max_16bit;
        case Sysex_Type::long_msb_first:
        case Sysex_Type::long_lsb_first:
            return max_32bit;
        case Sysex_Type::fourteen_bit:
        case Sysex_Type::fourteen_bit_coarse:
            return max_14bit;
        case Sysex_Type::ten_bit_lsb_first:
        case Sysex_Type::offset_word_lsb_first:
            return max_10bit;
        default:
            return eight_bit ? max_8bit : max_7bit;
    }
}

//==============================================================================
bool Sysex_Processor::set_sysex_buf (int part, int kind, int offset, int type, int value, const juce::String&,
                                     juce::uint8* target, int bit_start, int bit_end)
{
    // The buffer sets the bounds even when target is given. target must point at the first byte
    // after any header and hold at least the buffer's length of bytes.
    auto* buffer = get_buffer (part, kind);

    if (buffer == nullptr || !buffer->has_image() || offset < 0 || offset >= buffer->length)
        return false;

    if (type < Sysex_Type::first || type > Sysex_Type::last)
        return false;

    if (type == Sysex_Type::unsupported_5 || type == Sysex_Type::unsupported_9)
        return false;

    // Names and texts are written by their callers.
    if (type == Sysex_Type::name || type == Sysex_Type::text)
        return true;

    // The whole field must lie inside the image, not only its first byte.
    const int width = sysex_field_width (type, eight_bit);

    if (offset + width > buffer->length)
        return false;

    auto* d = (target != nullptr ? target : buffer->get_image()) + offset;
    // The 64-bit copy keeps the doubling and the shift below from overflowing an int.
    const juce::int64 v = value;
    auto put = [d] (int i, juce::int64 n) { d[i] = (juce::uint8) (n & 0xFF); };

    switch (type)
    {
        case Sysex_Type::byte:
        case Sysex_Type::byte_7:
        case Sysex_Type::byte_skipped:
        case Sysex_Type::byte_8bit:
            // Without a bit range the whole byte is replaced. With one, the other bits of the byte
            // are kept, since other parameters may share it.
            if (bit_start == -1)
            {
                put (0, v);
            }
            else
            {
                // The value is masked to the field so that it cannot spill into its neighbours.
                const int mask = bit_start > 7 ? 0 : bit_mask (bit_start, bit_end);
                const int shifted = bit_start > 7 ? 0 : (int) ((v << bit_start) & mask);
                // With bits 4 to 6 the mask is 0x70. Value 3 shifts to 0x30, and an old byte 0xC5
                // becomes 0x85 | 0x30 = 0xB5. A start above 7 has mask 0 and leaves the byte as it
                // was.
                d[0] = (juce::uint8) ((d[0] & ~mask) | shifted);
            }
            break;
        case Sysex_Type::word_msb_first:
            // 300 is stored as 1 and 44; put keeps just the low eight bits of the second number.
            put (0, v / 256);
            put (1, v);
            break;
        case Sysex_Type::word_lsb_first:
        case Sysex_Type::ten_bit_lsb_first:
        case Sysex_Type::offset_word_lsb_first:
            put (1, v / 256);
            put (0, v % 256);
            break;
        case Sysex_Type::long_msb_first:
            put (0, v / (1 << 24));
            put (1, (v % (1 << 24)) / (1 << 16));
            put (2, (v % (1 << 16)) / 256);
            put (3, v % 256);
            break;
        case Sysex_Type::split_byte:
            if (eight_bit)
            {
                put (0, v);
            }
            else
            {
                // 201 becomes 100 in the first byte and 64 in the second, and the reader restores
                // 100 * 2 + 1 = 201.
                put (0, (v & 0xFF) >> 1);
                put (1, (v & 1) << split_flag_shift);
            }
            break;
        case Sysex_Type::fourteen_bit:
            // 1000 becomes 7 and 104, because 7 * 128 + 104 = 1000.
            put (0, v / 128);
            put (1, v % 128);
            break;
        case Sysex_Type::fourteen_bit_coarse:
            // The low seven bits are dropped: 1000 is stored as 7 and 0 and reads back as 896.
            put (0, v / 128);
            put (1, 0);
            break;
        case Sysex_Type::doubled_word:
            // The field holds twice the value: 300 is stored as 600, in bytes 2 and 88, and the
            // reader halves it again.
            put (0, (v * 2) / 256);
            put (1, v * 2);
            break;
        case Sysex_Type::write_only_byte:
        case Sysex_Type::signed_byte:
            put (0, v);
            break;
        case Sysex_Type::nibbles:
            // Four bits go into each byte, highest first: 0x1234 is stored as 1, 2, 3, 4.
            put (0, v / 4096);
            put (1, (v % 4096) / 256);
            put (2, (v % 256) / 16);
            put (3, v % 16);
            break;
        case Sysex_Type::signed_word_msb_first:
        case Sysex_Type::signed_word_lsb_first:
        {
            // Negative numbers are stored in two's complement: -5 becomes 65531, bytes 255 and
            // 251. hi is the index of the high byte, which leaves 1 - hi for the low one.
            const juce::int64 t = v < 0 ? v + word_span : v;
            const int hi = type == Sysex_Type::signed_word_msb_first ? 0 : 1;
            put (hi, t / 256);
            put (1 - hi, t % 256);
            break;
        }
        case Sysex_Type::long_lsb_first:
            put (3, v / (1 << 24));
            put (2, (v % (1 << 24)) / (1 << 16));
            put (1, (v % (1 << 16)) / 256);
            put (0, v % 256);
            break;
        default:
            return false;
    }

    return true;
}

int Sysex_Processor::get_sysex_buf (int part, int kind, int offset, int type, const juce::String& path,
                                    const juce::uint8* source, int bit_start, int bit_end,
                                    const juce::Array<int>& values, const juce::Array<int>& numbers, int min, int max,
                                    bool raw, bool whole_byte)
{
    auto* buffer = get_buffer (part, kind);

    if (buffer == nullptr || !buffer->has_image() || offset == -1)
        return no_value;

    // -1 means that the parameter gives no bound, so it cannot be used as a real minimum or
    // maximum.
    if (min == -1)
        min = 0;

    if (max == -1)
        max = default_max (type);

    const int width = sysex_field_width (type, eight_bit);
    const bool readable = width > 0 && type != Sysex_Type::write_only_byte;

    // The whole field must lie inside the block. Write-only fields and types without a width have
    // nothing to read and give no_value.
    if (!readable || offset < 0 || offset + width > buffer->length)
        return no_value;

    const auto* b = (source != nullptr ? source : buffer->get_image()) + offset;
    juce::int64 n = 0;

    switch (type)
    {
        case Sysex_Type::byte:
        case Sysex_Type::byte_7:
        case Sysex_Type::byte_skipped:
        case Sysex_Type::byte_8bit:
            n = b[0];
            // Undoes the writer's shift: bits 4 to 6 of 0xB5 give 0x30 >> 4 = 3. whole_byte skips
            // this and returns the byte with its neighbours' bits, as the decode log wants it.
            if (bit_start != -1 && !whole_byte)
                n = bit_start > 7 ? 0 : (b[0] & bit_mask (bit_start, bit_end)) >> bit_start;
            break;
        case Sysex_Type::word_msb_first:
            n = b[0] * 256 + b[1];
            break;
        case Sysex_Type::word_lsb_first:
        case Sysex_Type::ten_bit_lsb_first:
            n = b[1] * 256 + b[0];
            break;
        case Sysex_Type::long_msb_first:
            // The shifts are done unsigned, since a first byte of 128 or more would not fit a
            // signed int. The cast then brings back the sign: FF FF FF FE reads as -2.
            n = (juce::int32) (((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) |
                               (juce::uint32) b[3]);
            break;
        case Sysex_Type::split_byte:
            // In 7-bit mode a nonzero second byte counts as the lowest bit, whichever of its bits
            // is set.
            n = eight_bit ? b[0] : b[0] * 2 + (b[1] != 0 ? 1 : 0);
            break;
        case Sysex_Type::fourteen_bit:
            // A second byte with its top bit set is read as 127, so it cannot carry into the upper
            // part: 7 and 200 give 896 + 127 = 1023.
            n = b[0] * 128 + (b[1] >= 128 ? 127 : b[1]);
            break;
        case Sysex_Type::fourteen_bit_coarse:
            n = b[0] * 128;
            break;
        case Sysex_Type::doubled_word:
            n = (b[0] * 256 + b[1]) >> 1;
            break;
        case Sysex_Type::offset_word_lsb_first:
            n = b[1] * 256 + b[0];
            if (b[1] >= offset_word_sign_byte)
                n -= offset_word_bias;
            break;
        case Sysex_Type::nibbles:
            n = b[0] * 4096 + b[1] * 256 + b[2] * 16 + b[3];
            break;
        case Sysex_Type::signed_byte:
            // The raw number is the unsigned byte: 251 stays 251 when raw and becomes -5
            // otherwise.
            n = raw ? b[0] : (juce::int8) b[0];
            break;
        case Sysex_Type::signed_word_msb_first:
        case Sysex_Type::signed_word_lsb_first:
        {
            const int hi = type == Sysex_Type::signed_word_msb_first ? 0 : 1;
            n = b[hi] * 256 + b[1 - hi];
            if (n > signed_word_top)
                n -= word_span;
            break;
        }
        case Sysex_Type::long_lsb_first:
            n = (juce::int32) (((juce::uint32) b[3] << 24) | ((juce::uint32) b[2] << 16) | ((juce::uint32) b[1] << 8) |
                               (juce::uint32) b[0]);
            break;
        default:
            return no_value;
    }

    int value = (int) n;

    // Raw callers want the field's own number, before list codes are mapped and the range is
    // tested.
    if (raw)
        return value;

    // numbers and values are parallel lists. With numbers 0, 5, 9 and values 0, 1, 2, a stored 5
    // becomes 1. A code missing from numbers passes unchanged, and one without a partner in values
    // becomes 0.
    if (!numbers.isEmpty())
    {
        const int i = numbers.indexOf (value);

        if (i >= 0)
            value = i < values.size() ? values[i] : 0;
    }

    if (is_range_exempt (type) || (value >= min && value <= max))
        return value;

    // An out-of-range number gets a second chance through the parameter registered at this offset.
    // With none registered it is returned as it is, so a result may lie outside min and max.
    auto* registered = buffer->find_by_offset (offset);

    if (registered == nullptr)
        return value;

    const int r = sysex_to_value (*registered, value, no_value);

    if (r != no_value && r >= min && r <= max)
        return r;

    // The conversion is tried once more on r, and the number is logged just when that fails too.
    // The result is no_value in either case.
    if (sysex_to_value (*registered, r, no_value) == no_value)
    {
        const auto* image = source != nullptr ? source : buffer->get_image();
        // The field may be the last byte of the block, so the following byte is read for the log
        // just when there is one.
        const int second = offset + 1 < buffer->length ? image[offset + 1] : 0;
        log ("get_sysex_buf: Invalid value: " + path + ", type: " + juce::String (type) +
             ", val: " + juce::String (value) + ", offset: " + juce::String (offset) +
             ", b1: " + juce::String (image[offset]) + ", b2: " + juce::String (second));
    }

    return no_value;
}

int Sysex_Processor::get_param_sysex_buf (const Parameter& p, const juce::uint8* source, int kind, bool raw,
                                          bool whole_byte)
{
    // The image holds a list's alternative codes (sysex_values); they are read back as the primary
    // codes (midi_values) at the same position, which the parameter's own conversion then looks up.
    return get_sysex_buf (p.midi.block_key, kind != -1 ? kind : p.midi.block_sub, p.midi.sysex_offset, p.midi.type,
                          p.path, source, p.midi.bit_first, p.midi.bit_last, p.midi.midi_values, p.midi.sysex_values,
                          p.midi.sysex_lo, p.midi.sysex_hi, raw, whole_byte);
}

bool Sysex_Processor::set_param_sysex_buf (const Parameter& p, int value, juce::uint8* target)
{
    // No list mapping happens on this side: the caller passes the number in the image's own codes,
    // as value_to_midi or value_to_sysex returned it.
    return set_sysex_buf (p.midi.block_key, p.midi.block_sub, p.midi.sysex_offset, p.midi.type, value, p.path, target,
                          p.midi.bit_first, p.midi.bit_last);
}

int Sysex_Processor::join_second_field (const Parameter& p, const juce::uint8* image, int number)
{
    const auto& m = p.midi;

    // The first field supplies the high bits, so without it there is nothing to join.
    if (number == no_value)
        return no_value;

    const int low = get_sysex_buf (m.block_key, m.block_sub, m.sysex_offset2, m.type, p.path, image, m.bit_first2,
                                   m.bit_last2, m.midi_values, m.sysex_values, -1, -1, false, false);
    // The second field's width tells how far the first is shifted up; a missing last bit means one
    // bit.
    const int width = m.bit_last2 == -1 ? 1 : m.bit_last2 - m.bit_first2 + 1;

    if (low == no_value || width < 0 || width > 30)
        return no_value;

    // With a second field in bits 0 to 3 the width is 4: a first number of 5 and a low part of 9
    // give 80 | 9 = 89.
    return (int) ((juce::uint32) low | ((juce::uint32) number << width));
}

bool load_param_from_sysex (Sysex_Processor& processor, const Parameter& p, Sysex_Preset& preset, bool)
{
    auto& own = preset.get_sysex_buffer();
    const auto* image = own.get_image();
    const auto& m = p.midi;

    if (image == nullptr)
        return false;

    // The name goes straight to the patch and is not reported as a changed value, hence the false.
    if (m.type == Sysex_Type::name)
    {
        preset.set_name (own.get_name (image), false);
        return false;
    }

    if (m.type == Sysex_Type::text)
    {
        if (m.sysex_offset < 0 || m.sysex_offset >= own.length)
            return false;

        // The text stops at the end of the block even if the parameter allows a longer one.
        const auto text =
            text_from_bytes (image + m.sysex_offset, juce::jmin (m.text_length, own.length - m.sysex_offset));
        juce::String old;
        const bool changed = !preset.get_text (p, old) || old != text;
        preset.set_text (p, text);
        return changed;
    }

    // raw serves the log below; number carries the value.
    const int raw = processor.get_param_sysex_buf (p, image, -1, true, false);
    int number = processor.get_param_sysex_buf (p, image, -1, false, false);
    int out = number == no_value ? no_value : p.midi_to_value (number, true);

    // The joined number takes the place of both inputs, because midi_to_value saw just the first
    // half of it.
    if (m.sysex_offset2 != -1)
        out = number = processor.join_second_field (p, image, number);

    const int v = processor.sysex_to_value (p, number, out);

    if (p.log_sysex && processor.monitoring())
        processor.log_diagnostic ("load_param_from_sysex: " + p.path + ", raw: " + juce::String (raw) +
                                  ", val: " + juce::String (number) + ", processed: " + juce::String (v) +
                                  ", offset: " + juce::String (m.sysex_offset));

    // Without a usable number the patch keeps its present value, and set_value is not called.
    return v != no_value && preset.set_value (p, v);
}

//==============================================================================
void Sysex_Processor::write_fixed_bytes (juce::uint8* image, const Sysex_Buffer& buffer, Sysex_Preset* preset)
{
    if (image == nullptr)
        return;

    auto write = [&] (int position, const std::vector<juce::uint8>& bytes)
    {
        if (position < 0 || position >= buffer.length)
            return;

        // A chunk that runs past the end of the block is cut there: ten bytes at position 60 of a
        // 64-byte block write four.
        const auto count = std::min ((size_t) (buffer.length - position), bytes.size());
        std::memcpy (image + position, bytes.data(), count);
    };

    // Where chunks overlap, the later write wins: the processor's own first, then the buffer's,
    // then the bytes the patch has kept.
    for (const auto* list : {&std::as_const (chunks), &buffer.chunks})
        for (const auto& c : *list)
            if (c.kind == Byte_Chunk::fixed)
                write (c.position, c.bytes);

    if (preset != nullptr)
        for (const auto& kept : preset->get_preserved_bytes())
            write (kept.position, kept.bytes);
}

int Sysex_Processor::set_preset_from_sysex (Sysex_Preset* preset, Sysex_Buffer* source, int part, bool with_header)
{
    // The results differ on purpose: 0 means nothing was changed, -1 means there is no layout with
    // fields for this part.
    if (part == -1)
        return 0;

    auto* buffer = get_buffer (part, patch_kind);

    if (buffer == nullptr || buffer->by_sysex_key.empty())
        return -1;

    if (preset == nullptr || source == nullptr || !source->has_image())
        return 0;

    const int base = with_header ? buffer->header_length : 0;

    // The codec reads the buffer's length of bytes after base: a shorter source reads as zeros.
    std::vector<juce::uint8> padded;
    const juce::uint8* src = source->get_image();

    // Padding keeps the field reads below within memory. The source itself is not resized.
    if ((int) source->image.size() < base + buffer->length)
    {
        padded.assign ((size_t) (base + buffer->length), 0);
        std::memcpy (padded.data(), src, source->image.size());
        src = padded.data();
    }

    auto& kept = preset->get_preserved_bytes();
    // The chunks of an earlier decode are dropped, so the list describes just this source.
    kept.clear();

    for (const auto* list : {&std::as_const (chunks), &std::as_const (buffer->chunks)})
        for (const auto& c : *list)
            if (c.kind == Byte_Chunk::preserved && c.position >= 0 && c.position < (int) source->image.size())
            {
                // Kept bytes come from the unpadded source and are cut at its end, so padding
                // zeros are not stored as patch content. Their positions count from the start of
                // the source, while field offsets count from after the header.
                const int count = juce::jmin (c.length, (int) source->image.size() - c.position);
                kept.push_back ({c.position, std::vector<juce::uint8> (source->image.begin() + c.position,
                                                                       source->image.begin() + c.position + count)});
            }

    const auto* image = src + base;
    int count = 0;

    for (auto* p : walk (*buffer))
    {
        const auto& m = p->midi;

        if (m.block_key != part || m.block_sub != patch_kind)
            continue;

        if (m.type == Sysex_Type::name)
        {
            // false keeps the name from being written back into the image it was just read from.
            // Names do not add to the count.
            preset->set_name (source->get_name (nullptr), false);
            continue;
        }

        if (m.type == Sysex_Type::text)
        {
            if (m.sysex_offset < 0 || m.sysex_offset >= buffer->length)
                continue;

            const int max_count = juce::jmin (m.text_length, buffer->length - m.sysex_offset);
            const auto text = text_from_bytes (image + m.sysex_offset, max_count);

            // An empty field removes the stored text instead of saving an empty one. It counts
            // even when there was no text to remove, so the result is not an exact number of
            // changes.
            if (text.isEmpty())
            {
                preset->remove_text (*p);
                ++count;
                continue;
            }

            juce::String old;

            // The comparison has to come before set_text, which would overwrite the old text.
            if (!preset->get_text (*p, old) || old != text)
                ++count;

            preset->set_text (*p, text);
            continue;
        }

        int byte = 0, raw = 0, number = 0;

        if (p->custom_reader)
        {
            // A custom reader gets the whole block after the header, so it may combine bytes from
            // several places. Its number also stands in for raw in the log.
            number = p->custom_reader (*p, image);
            raw = number;
        }
        else
        {
            // byte and raw serve just the log; number is the one that is converted and stored.
            byte = get_param_sysex_buf (*p, image, -1, true, true);
            raw = get_param_sysex_buf (*p, image, -1, true, false);
            number = get_param_sysex_buf (*p, image, -1, false, false);
        }

        int out = number == no_value ? no_value : p->midi_to_value (number, true);

        // As in load_param_from_sysex, a joined number bypasses midi_to_value. sysex_to_value then
        // has the last word on both paths.
        if (m.sysex_offset2 != -1)
            out = number = join_second_field (*p, image, number);

        const int v = sysex_to_value (*p, number, out);

        if (p->log_sysex && monitoring())
        {
            const auto value_name =
                (v >= 0 && v < p->value_names.size()) ? " (" + p->value_names[v] + ")" : juce::String();
            log_diagnostic ("set_preset_from_sysex: " + p->path + ", byte: " + juce::String (byte) +
                            ", raw: " + juce::String (raw) + ", val: " + juce::String (number) +
                            ", out: " + juce::String (v) + value_name + ", offset: " + juce::String (m.sysex_offset) +
                            ", min: " + juce::String (m.min) + ", max: " + juce::String (m.max) +
                            ", type: " + juce::String (m.type) + sysex_in_log_text (*p, number, v));
        }

        // A field that gives no_value leaves the patch's earlier value in place. set_value's
        // answer decides whether the field is counted.
        if (v != no_value && preset->set_value (*p, v))
            ++count;
    }

    return count;
}

int Sysex_Processor::outgoing_sysex (Sysex_Preset* preset, Sysex_Buffer* target, int part, bool with_header)
{
    // Clearing comes before the checks, so the early returns below do not leave bytes of a
    // previous patch in the target.
    if (target != nullptr)
        target->clear_image();

    if (part == -1)
        return 0;

    auto* buffer = get_buffer (part, patch_kind);

    if (buffer == nullptr || buffer->by_sysex_key.empty())
        return -1;

    if (preset == nullptr || target == nullptr || !target->has_image())
        return 0;

    const int base = with_header ? buffer->header_length : 0;

    // Fields are placed by the buffer's layout; a shorter target gets what fits of them.
    std::vector<juce::uint8> work;
    juce::uint8* dst = target->get_image();
    // With a 5-byte header, a 100-byte block and a 64-byte target, encoding runs in a 105-byte
    // work area and the first 64 bytes are copied back at the end.
    const bool needs_work = (int) target->image.size() < base + buffer->length;

    if (needs_work)
    {
        work.assign ((size_t) (base + buffer->length), 0);
        dst = work.data();
    }

    auto* image = dst + base;
    int count = 0;

    for (auto* p : walk (*buffer))
    {
        const auto& m = p->midi;

        // Fields of other kinds are let in just when the patch asks for all kinds; the decoder has
        // no such exception.
        if (m.block_key != part || (m.block_sub != patch_kind && !preset->get_all_kinds()))
            continue;

        if (m.type == Sysex_Type::name)
        {
            target->set_name (preset->get_name (false), dst, name_pad);
            continue;
        }

        if (m.type == Sysex_Type::text)
        {
            if (m.sysex_offset < 0 || m.sysex_offset >= buffer->length)
                continue;

            juce::String text;

            // A text the patch does not have is written as a visible placeholder, so the field is
            // not left blank.
            if (!preset->get_text (*p, text))
                text = missing_text;

            const auto area = text_area (text);
            // Three limits apply: the field's own length, the size of the prepared area and the
            // rest of the block.
            const int n = juce::jmin (m.text_length, text_area_length, buffer->length - m.sysex_offset);

            if (n > 0)
                std::memcpy (image + m.sysex_offset, area.data(), (size_t) n);

            ++count;
            continue;
        }

        const int value = preset->get_int_for_part (*p, -1, "t");

        // A parameter the patch has no value for leaves its field as cleared and is not counted.
        if (value == no_value)
            continue;

        // The image carries a list's alternative codes; the reader maps them back (get_param_sysex_buf).
        int number = p->value_to_midi (value, true, true);
        // value_to_sysex gets both the patch value and the converted number, and its result
        // replaces the number.
        number = value_to_sysex (preset, *p, value, number);

        if (p->log_sysex && monitoring())
        {
            const auto value_name =
                (value >= 0 && value < p->value_names.size()) ? " (" + p->value_names[value] + ")" : juce::String();
            log_diagnostic ("outgoing sysex: " + p->path + ", val: " + juce::String (value) + value_name +
                            ", out: " + juce::String (number) + ", offset: " + juce::String (m.sysex_offset) +
                            sysex_out_log_text (preset, *p));
        }

        // A value outside the parameter's range is sent as 0. The log above runs first and still
        // shows the number before this replacement.
        if (!p->in_range (value))
            number = 0;

        if (p->custom_writer)
        {
            // A custom writer places its own bytes and reports no result, so the field counts as
            // written.
            p->custom_writer (*p, number, image);
            ++count;
        }
        else if (set_param_sysex_buf (*p, number, image))
        {
            ++count;
        }
    }

    // The copy is limited by the target's size, so fields beyond its end are lost.
    if (needs_work)
        std::memcpy (target->get_image(), work.data(), target->image.size());

    // This must come last: fixed and kept bytes override fields at the same positions, and the
    // copy from the work area would otherwise wipe them.
    write_fixed_bytes (target->get_image(), *buffer, preset);
    return count;
}

Sysex_Buffer* Sysex_Processor::current_image_buffer()
{
    auto* buffer = get_buffer (-1, -1);
    return buffer != nullptr && buffer->has_image() ? buffer : nullptr;
}

int Sysex_Processor::store_sysex (Parameters*, int, juce::uint8* target, bool with_header, bool only_changed)
{
    const int part = current_part();
    const int kind = current_kind();
    auto* buffer = current_image_buffer();

    if (buffer == nullptr)
        return 0;

    // The buffer's own image has no header in front of it.
    int base = with_header ? buffer->header_length : 0;

    // Without a target the buffer's own image is rebuilt from empty.
    if (target == nullptr)
    {
        target = buffer->get_image();
        buffer->clear_image();
        base = 0;
    }

    auto* image = target + base;
    int count = 0;

    for (auto* p : walk (*buffer))
    {
        const auto& m = p->midi;

        if (m.block_key != part || m.block_sub != kind)
            continue;

        // A parameter is skipped just when it is both unedited and in step with the device. One
        // that has never been synced is stored even if nobody changed it.
        if (only_changed && !p->is_dirty() && p->device_synced)
            continue;

        if (m.type == Sysex_Type::name)
        {
            buffer->set_name (p->get_text(), image, ' ');
            continue;
        }

        if (m.type == Sysex_Type::text)
        {
            if (m.sysex_offset < 0 || m.sysex_offset >= buffer->length)
                continue;

            const auto area = text_area (p->get_text());
            const int n = juce::jmin (m.text_length, text_area_length, buffer->length - m.sysex_offset);

            if (n > 0)
                std::memcpy (image + m.sysex_offset, area.data(), (size_t) n);

            ++count;
            continue;
        }

        if (m.sysex_offset > buffer->length)
            continue;

        // Both in the image's own numbers: a list's alternative code against the field as it is.
        const int new_number = p->value_to_midi (p->get_value(), true, true);
        const int old_number = get_param_sysex_buf (*p, image, -1, true, false);

        if (p->log_sysex && monitoring())
            log_diagnostic ("store sysex: " + p->path + ", val: " + juce::String (new_number) +
                            ", offset: " + juce::String (m.sysex_offset));

        // Fields that already hold the number are neither written nor counted, so 0 can also mean
        // that the image was up to date.
        if (new_number != old_number && set_param_sysex_buf (*p, new_number, image))
            ++count;
    }

    // The live parameters have no patch behind them, so just the fixed chunks are written and no
    // kept bytes.
    write_fixed_bytes (target, *buffer, nullptr);
    return count;
}

int Sysex_Processor::apply_sysex_to_parameters (Parameters*, int, const juce::uint8* image, bool with_header,
                                                bool only_changed, bool force)
{
    const int part = current_part();
    const int kind = current_kind();
    auto* buffer = current_image_buffer();

    if (buffer == nullptr)
        return 0;

    int base = with_header ? buffer->header_length : 0;

    // The buffer's own image has no header, so base is dropped whatever with_header says.
    if (image == nullptr)
    {
        image = buffer->get_image();
        base = 0;
    }

    const auto* fields = image + base;
    int count = 0;

    auto mark_in_step = [this] (Parameter& p)
    {
        // store_sysex with only_changed relies on this flag to leave out parameters the device
        // already has.
        p.device_synced = true;

        if (engine != nullptr)
            engine->set_incoming_change();
    };

    for (auto* p : walk (*buffer))
    {
        const auto& m = p->midi;

        if (m.block_key != part || m.block_sub != kind)
            continue;

        // Here only_changed looks at the dirty mark alone; device_synced plays no part, unlike in
        // store_sysex.
        if (only_changed && !p->is_dirty())
            continue;

        if (m.type == Sysex_Type::name)
        {
            const auto received = buffer->get_name (fields);
            // The name is captured by value because the call may run after this method has
            // returned.
            notify_listeners ([received] (Listener& l) { l.name_received (received); });
            p->set_val (received, false);
            mark_in_step (*p);
            continue;
        }

        if (m.type == Sysex_Type::text)
        {
            if (m.sysex_offset < 0 || m.sysex_offset >= buffer->length)
                continue;

            p->set_val (
                text_from_bytes (fields + m.sysex_offset, juce::jmin (m.text_length, buffer->length - m.sysex_offset)),
                false);
            mark_in_step (*p);
            continue;
        }

        // A row's own reader applies to the live parameters as it does to a patch.
        const int n =
            p->custom_reader ? p->custom_reader (*p, fields) : get_param_sysex_buf (*p, fields, -1, false, false);

        if (n == no_value)
            continue;

        // set_from_raw stands first so that it runs in every case. force does not change what is
        // stored; it makes an unchanged value notify and count as well.
        if (p->set_from_raw (n, false, true) || force)
        {
            const int v = p->get_value();

            // The list of callbacks belongs to the message thread, where panels add and take off
            // theirs: it is read there, when the call runs, so a panel gone meanwhile is not called.
            run_on_message_thread (p->get_liveness(), [p, v] { p->notify_value_listeners (v); });

            // Unlike the value listeners, the display callbacks are called directly from this
            // thread.
            p->call_display_callbacks (v);
            mark_in_step (*p);
            ++count;
        }
    }

    // The received bytes become the buffer's image after the loop. memmove is needed because the
    // caller's pointer may lie inside that same image. The source must hold the block's full
    // length after the header.
    if (fields != buffer->get_image())
        std::memmove (buffer->get_image(), fields, (size_t) buffer->length);

    return count;
}

//==============================================================================
void Sysex_Processor::fetch_complete (Sysex_Preset* preset, const juce::String& name)
{
    // Noted before the engine's fetch patch can take its place, since it later decides whether the
    // host is given a collection kind or -1.
    const bool given = preset != nullptr;

    if (preset == nullptr && engine != nullptr)
        preset = engine->get_fetch_preset();

    if (preset == nullptr)
        return;

    preset->load_from_sysex_buffer();
    preset->apply_collection_attributes();

    // An explicit name must be set after loading, because decoding may set the name found in the
    // image.
    if (name.isNotEmpty())
        preset->set_name (name, false);

    juce::String path;
    int step = -1;

    {
        // The sweep state is copied under the lock, which is released before the parameter and
        // engine calls that follow.
        const juce::ScopedLock sl (sweep_lock);
        path = sweep_path;
        step = sweep_step;
    }

    // During a sweep the fetch is just one measurement: the value is recorded and the windows and
    // listeners below are not told.
    if (path.isNotEmpty())
    {
        auto* set = engine != nullptr ? engine->get_parameters() : nullptr;

        if (auto* p = set != nullptr ? set->find_param (path) : nullptr)
        {
            const int value = p->get_value();
            log ("fetch_complete: scan: " + juce::String (step) + ", val: " + juce::String (value) +
                 ", midi: " + juce::String (p->value_to_midi (value, false, false)));

            juce::MemoryOutputStream line;
            // writeString ends each string with a zero byte, so value 12 is recorded as "12", 0,
            // ",", 0. Whoever reads the record must expect those bytes.
            line.writeString (juce::String (value));
            line.writeString (",");
            append_sweep_record (*p, line.getMemoryBlock());
        }

        // Reached even when the path matches no parameter, in which case no record is added for
        // this step.
        sweep_parameter ({});
        return;
    }

    // The decode stays on this thread; panels, windows, listeners and the host are told on the
    // message thread.
    const auto plain_name = preset->get_name (false);
    const int host_part = given ? preset->get_collection_kind() : -1;
    // Two objects must outlive the wait in the queue. The processor's token is tested before the
    // call runs, the patch's inside finish_fetch_on_message_thread.
    std::weak_ptr<const void> preset_alive = preset->get_liveness();
    std::weak_ptr<const void> self = alive;

    run_on_message_thread (self, [this, preset, preset_alive, plain_name, host_part]
                           { finish_fetch_on_message_thread (preset, preset_alive, plain_name, host_part); });
}

void Sysex_Processor::finish_fetch_on_message_thread (Sysex_Preset* preset, std::weak_ptr<const void> preset_alive,
                                                      const juce::String& name, int host_part)
{
    // The patch pointer may be stale by now, so its token is tested before it is dereferenced.
    if (engine == nullptr || preset_alive.lock() == nullptr)
        return;

    engine->load_fetched_preset_gui (*preset, current_kind());
    listeners.call ([&name] (Listener& l) { l.name_received (name); });
    engine->update_host_all (host_part);

    constexpr int refresh_all_controls_mode = 3;

    if (engine->get_int_setting ("dc_mode", 0) == refresh_all_controls_mode)
        if (auto* set = engine->get_parameters())
            set->refresh_controls (false);

    engine->post_fetch_to_main_gui();
}

void Sysex_Processor::notify_listeners (std::function<void (Listener&)> call)
{
    std::weak_ptr<const void> self = alive;
    // The outer lambda owns a copy of call, so the caller's function may go out of scope. Off the
    // message thread, listeners hear of it after this method returns.
    run_on_message_thread (self, [this, call] { listeners.call ([&call] (Listener& l) { call (l); }); });
}

//==============================================================================
std::vector<juce::uint8> Sysex_Processor::build_message (const std::vector<juce::uint8>& payload, bool with_f0,
                                                         bool add_f7)
{
    auto message = get_header (with_f0);
    message.insert (message.end(), payload.begin(), payload.end());

    // A payload that already ends with F7 gets no second one: 01 02 gains the end byte, 01 02 F7
    // stays as it is.
    if (add_f7 && (message.empty() || message.back() != end_of_exclusive))
        message.push_back (end_of_exclusive);

    return message;
}

bool Sysex_Processor::send_raw_sysex (const juce::uint8* bytes, int count)
{
    return engine != nullptr && bytes != nullptr && count > 0 && engine->send_sysex (0, bytes, count);
}

int Sysex_Processor::end_busy (int state)
{
    // States 1 to 3 drop the whole count at once, however many set_busy (true) calls are still
    // open. Other states leave it alone.
    if (state >= 1 && state <= 3)
        busy_counter = 0;

    return state - 1;
}

void Sysex_Processor::set_busy (bool busy)
{
    if (busy)
    {
        ++busy_counter;
        return;
    }

    int current = busy_counter.load();

    // The count does not fall below zero, so an extra set_busy (false), for example after end_busy
    // has reset it, has no effect. When another thread changes the counter in between, the
    // exchange fails, reloads current and the test is made again.
    while (current > 0 && !busy_counter.compare_exchange_weak (current, current - 1))
    {
    }
}

bool Sysex_Processor::has_chunk_at (int position) const
{
    // The position must be the exact start of a preserved chunk; one inside it does not match. The
    // chunks of single buffers are not searched.
    return std::any_of (chunks.begin(), chunks.end(),
                        [position] (const Byte_Chunk& c)
                        { return c.kind == Byte_Chunk::preserved && c.position == position; });
}

bool Sysex_Processor::is_own_image (const juce::uint8* image, int length) const
{
    if (image == nullptr || length <= 0)
        return false;

    // Every fixed chunk of the processor must match. With none defined, any non-empty image is
    // accepted.
    return std::all_of (chunks.begin(), chunks.end(),
                        [image, length] (const Byte_Chunk& c)
                        {
                            return c.kind != Byte_Chunk::fixed ||
                                   (c.position >= 0 && c.position + (int) c.bytes.size() <= length &&
                                    std::equal (c.bytes.begin(), c.bytes.end(), image + c.position));
                        });
}
} // namespace qdk_midi
