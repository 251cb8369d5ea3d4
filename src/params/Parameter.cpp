/*
 * Builds parameters through chained setters, completes them from the defaults of their set and
 * answers for their value, colour and MIDI range. The usual path is to construct one, chain the
 * setters and call add_to or move_to, which fills the open fields before the set registers or
 * adopts the parameter. Setters take effect in call order, and several of them store the maximum,
 * so the last one wins. Memory comes from a pool that survives rebuilds. Texts that change later
 * are read and written under value_lock.
 */
#include "params/Parameter.h"

#include "app/MIDIProcessor_Interface.h"
#include "app/ProcessFlags.h"

#include "params/ParameterNames.h"
#include "params/ParameterRowNames.h"
#include "params/Parameters.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void) (address), (void) (size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void) (address), (void) (size))
#endif

namespace qdk_midi
{
namespace
{
std::function<bool()>& phone_or_tablet_query()
{
    // Local to the function, so it exists by its first use, even one made while other static
    // objects are being built.
    static std::function<bool()> query;
    return query;
}

constexpr int coarse_shift = 7;
constexpr int fourteen_bit_max = 16383;
constexpr int full_midi_lo = 0;
constexpr int full_midi_hi = 127;
constexpr int host_range_1024 = 1024;

/** Stores a field of a parameter that is being built or changed by its one writer: readers on
    other threads see each store and, once they see a later one, every earlier one. A plain store
    of an atomic is a full fence, and a table row sets a dozen of them.
*/
template <typename T> void put (Copyable_Atomic<T>& field, std::type_identity_t<T> v) noexcept
{
    // The value's type is not deduced, so an int converts to whatever the field holds. The range
    // setters store range_set after the bounds it vouches for, so a reader that acquires the flag
    // finds them in place.
    field.store (v, std::memory_order_release);
}

/** Blocks of a parameter's size, kept once a parameter lets its block go. A rebuild takes back
    what the last one gave; two whole sets' worth are kept at most, the rest go back to the
    system. A kept block is poisoned for the address sanitizer, so that a use of a deleted
    parameter is still reported.
*/
class Parameter_Blocks
{
public:
    static Parameter_Blocks& get()
    {
        // Never destroyed: parameters of static objects may go after it would have.
        static auto* blocks = new Parameter_Blocks();
        return *blocks;
    }

    void* take()
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);

            if (!kept.empty())
            {
                auto* block = kept.back();
                kept.pop_back();
                // Must come before the block is handed out, or constructing a parameter in it
                // would be reported as a use of poisoned memory.
                ASAN_UNPOISON_MEMORY_REGION (block, sizeof (Parameter));
                return block;
            }
        }

        return ::operator new (sizeof (Parameter));
    }

    void give (void* block) noexcept
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);

            if (kept.size() < most_kept)
            {
                ASAN_POISON_MEMORY_REGION (block, sizeof (Parameter));
                // Stays within the capacity reserved in the constructor, so it neither allocates
                // under the spin lock nor throws out of a noexcept function.
                kept.push_back (block);
                return;
            }
        }

        ::operator delete (block);
    }

private:
    Parameter_Blocks() { kept.reserve (most_kept); }

    static constexpr size_t most_kept = 4096;
    juce::SpinLock lock;
    std::vector<void*> kept;
};
} // namespace

bool is_phone_or_tablet()
{
    const auto& query = phone_or_tablet_query();
    return query ? query() : qdk_app::is_phone_or_tablet();
}

void set_phone_or_tablet_query (std::function<bool()> query)
{
    phone_or_tablet_query() = std::move (query);
}

//==============================================================================
Parameter::Parameter (const juce::String& path_in)
    : path (path_in)
{
}

// Sets part, port and block numbers itself, so complete_from_defaults, which replaces only -1
// there, leaves them alone. The type is 0, which still takes the type of the set.
Parameter::Parameter (const juce::String& name_in, int host_index_in)
{
    midi.part = 0;
    midi.cc = 0;
    midi.nrpn_msb = 0;
    midi.nrpn_lsb = 0;
    midi.min = 0;
    midi.max = 127;
    midi.type = 0;
    midi.block_key = 0;
    midi.block_sub = 0;
    midi.sysex_offset = 0;
    midi.default_value = -1;
    midi.bipolar = false;
    index = 0;
    port = 0;
    relative = true;
    host_index = host_index_in;
    name = name_in;
    names.name_path = name_in;
    names.display_name = name_in;
    store_value (-1);
    make_own_invoker();
}

// Copies everything, then replaces the names; the path stays that of other. The timer is reset, so
// the copy does not hold on to one from other.
Parameter::Parameter (const juce::String& name_in, const Parameter& other)
    : Parameter (other)
{
    name = name_in;
    names.name_path = name_in;
    names.display_name = name_in;
    make_own_invoker();
}

Parameter::~Parameter()
{
    invoker.timer.reset();
}

void* Parameter::operator new (size_t size)
{
    // The pool holds blocks of one size, so a larger derived class is allocated the ordinary way.
    // operator delete makes the same test to match.
    return size == sizeof (Parameter) ? Parameter_Blocks::get().take() : ::operator new (size);
}

void Parameter::operator delete (void* block, size_t size) noexcept
{
    if (block == nullptr)
        return;

    if (size == sizeof (Parameter))
        Parameter_Blocks::get().give (block);
    else
        ::operator delete (block);
}

void Parameter::make_own_invoker()
{
    invoker.timer.reset();
    invoker.may_have_timer = true;
}

//==============================================================================
Parameter& Parameter::set_type (int type_code)
{
    midi.type = type_code;
    // Replaces an earlier maximum, so set_max must follow this call when a different one is
    // wanted.
    put (midi.max, type_max_for_set_type (type_code));
    return *this;
}

Parameter& Parameter::set_nrpn (int msb, int lsb, bool fourteen, int type_code)
{
    midi.nrpn_msb = msb;
    midi.nrpn_lsb = lsb;
    midi.fourteen_bit = fourteen;

    if (fourteen)
    {
        midi.type = type_code;
        put (midi.max, fourteen_bit_max);
    }

    return *this;
}

Parameter& Parameter::set_nrpn3 (int msb, int lsb, int index_number, bool fourteen, int type_code)
{
    midi.nrpn_msb = msb;
    midi.nrpn_lsb = lsb;
    midi.nrpn_index = index_number;
    midi.fourteen_bit = fourteen;

    // Without fourteen the type code is ignored and the maximum stays. With it the maximum depends
    // on the type code, whereas set_nrpn gives 16383 whatever the type.
    if (fourteen)
    {
        midi.type = type_code;
        put (midi.max, type_max_for_nrpn3 (type_code));
    }

    return *this;
}

Parameter& Parameter::set_max (int v)
{
    put (midi.max, v);
    return *this;
}

Parameter& Parameter::set_default (int v)
{
    midi.default_value = v;
    return *this;
}

Parameter& Parameter::set_bipolar_zero()
{
    put (midi.bipolar, true);
    midi.midi_offset = 0;
    return *this;
}

Parameter& Parameter::set_display_ints (int mode, int lo, int hi)
{
    put (labels.display_mode, mode);
    put (labels.display_lo, lo);
    put (labels.display_hi, hi);
    return *this;
}

Parameter& Parameter::set_value_labels (const Shared_Texts& labels_in)
{
    labels.value_labels = labels_in;
    return *this;
}

Parameter& Parameter::set_value_labels_from_numbers (const juce::Array<int>& numbers)
{
    juce::StringArray texts;

    for (auto n : numbers)
        texts.add (juce::String (n));

    labels.value_labels = std::move (texts);
    return *this;
}

Parameter& Parameter::set_no_sysex_value (int, bool byte)
{
    midi.no_sysex = true;
    sysex_default = byte;
    return *this;
}

Parameter& Parameter::set_log_sysex (int)
{
    log_sysex = true;
    return *this;
}

Parameter& Parameter::set_host_range_1024 (int)
{
    // A host_lo other than -1 makes VoxarelleHostInt map host values 0..1024 back onto min..max.
    midi.host_lo = 0;
    midi.host_hi = host_range_1024;
    return *this;
}

Parameter& Parameter::set_value_box (bool left, int width)
{
    value_box_left = left;
    value_box_width = width;
    return *this;
}

Parameter& Parameter::set_sysex_offset (int offset)
{
    if (offset == -1)
    {
        midi.no_sysex = true;
        sysex_default = false;
        return *this;
    }

    midi.sysex_offset = offset;
    midi.bit_first = midi.bit_last = -1;
    midi.sysex_offset2 = -1;
    midi.bit_first2 = midi.bit_last2 = -1;
    return *this;
}

Parameter& Parameter::set_value_list (const ValueList& list, const UI_Layout& layout_in)
{
    value_list = list;
    layout = layout_in;
    // Values are positions in the list: five entries give a maximum of 4, and an empty list gives
    // -1.
    put (midi.max, static_cast<int> (list.entries.size()) - 1);
    kind = Control_Kind::list;
    is_list = true;
    return *this;
}

Parameter& Parameter::set_value_names (const Shared_Texts& names_in, const UI_Layout& layout_in)
{
    value_names = names_in;
    layout = layout_in;
    put (midi.max, names_in.size() - 1);
    kind = Control_Kind::list;
    is_list = true;
    return *this;
}

Parameter& Parameter::clear_candidate_flags()
{
    midi.random_candidate = false;
    midi.morph_candidate = false;
    midi.panel_flag_j = false;
    mappable = false;
    return *this;
}

Parameter& Parameter::set_unit_text (const juce::String& text_in)
{
    const juce::SpinLock::ScopedLockType sl (value_lock.lock);
    unit_text = text_in;
    return *this;
}

Parameter& Parameter::set_label_flag (int)
{
    labels.label_flag = true;
    return *this;
}

Parameter& Parameter::set_no_dirty (int)
{
    no_dirty = true;
    return *this;
}

Parameter& Parameter::set_value_names_kind6 (const Shared_Texts& names_in, const UI_Layout& layout_in)
{
    value_names = names_in;
    layout = layout_in;
    put (midi.max, names_in.size() - 1);
    kind = Control_Kind::list_kind6;
    // With coarse off, get_default_raw returns the default unshifted, and a fourteen-bit parameter
    // of type 11 becomes type 12 when it is completed.
    midi.coarse = false;
    return *this;
}

Parameter& Parameter::set_button_list (ButtonList& list)
{
    kind = Control_Kind::button;
    buttons.texts = list.texts;
    buttons.number = list.number;
    buttons.colour = list.colour;
    buttons.flag = list.flag;
    // The caller's list has no texts afterwards and has to be filled again before it serves
    // another parameter.
    list.texts.clear();
    return *this;
}

Parameter& Parameter::set_value_map (const Shared_Codes& midi_table, const Shared_Codes& sysex_table, bool use)
{
    if (&midi_table != &midi.midi_values)
        midi.midi_values = midi_table;

    // A parameter with no controller, no NRPN and no sysex table of its own uses the MIDI table
    // for sysex as well. The argument use is not stored on this path.
    if (midi.cc == -1 && midi.nrpn_msb == -1 && midi.nrpn_lsb == -1 && sysex_table.isEmpty())
    {
        midi.sysex_values = midi.midi_values;
        return *this;
    }

    midi.sysex_values = sysex_table;
    midi.use_value_table = use;
    return *this;
}

Parameter& Parameter::set_label_pair (const juce::String& first, const juce::String& second)
{
    labels.label = first;
    labels.label2 = second;
    panel_number = -1;
    return *this;
}

Parameter& Parameter::set_key_name (const juce::String& key)
{
    names.key_name = key;
    return *this;
}

Parameter& Parameter::set_panel_flag_b()
{
    midi.panel_flag_b = true;
    return *this;
}

Parameter& Parameter::set_range_double (int lo, int hi, int, double scale_in)
{
    midi.scale = scale_in;
    put (midi.min, lo);
    put (midi.max, hi);
    put (range_set, true);

    // A range that crosses zero is bipolar, and the offset lifts its lowest value to 0: -64..63
    // gives an offset of 64. For other ranges the flag stays as it was, while set_range clears it.
    if (lo < 0 && hi > 0)
    {
        put (midi.bipolar, true);
        put (midi.bipolar_offset, -lo);
    }

    return *this;
}

Parameter& Parameter::set_range (int lo, int hi, int m_lo, int m_hi, bool flag)
{
    put (midi.min, lo);
    put (midi.max, hi);

    if (lo < 0 && hi > 0)
    {
        put (midi.bipolar_offset, -lo);
        put (midi.bipolar, true);
    }
    else
    {
        put (midi.bipolar, false);
    }

    put (midi.midi_lo, m_lo);
    put (midi.midi_hi, m_hi);
    put (range_flag, flag);
    put (range_set, true);
    put (midi_range_set, true);
    return *this;
}

Parameter& Parameter::set_range2 (int lo, int hi, int m_lo, int m_hi, int s_lo, int s_hi)
{
    set_range (lo, hi, m_lo, m_hi, false);
    put (midi.sysex_lo, s_lo);
    put (midi.sysex_hi, s_hi);
    return *this;
}

Parameter& Parameter::set_not_random()
{
    random_allowed = false;
    mappable = false;
    return *this;
}

Parameter& Parameter::set_host_hidden()
{
    host_exposed = false;
    // Without this mark complete_from_defaults would put the set's host default over the false
    // above.
    host_exposed_set = true;
    return *this;
}

Parameter& Parameter::set_control_kind (int control_kind)
{
    kind = control_kind;
    kind_set = true;

    // A button has the two values 0 and 1; a different maximum has to be set after this call.
    if (control_kind == Control_Kind::button)
        put (midi.max, 1);

    return *this;
}

//==============================================================================
bool Parameter::add_to (Parameters& set)
{
    // Has to come before registration: it looks up the row at next_index, which is the one this
    // parameter is about to take.
    complete_from_defaults (set);
    return set.register_param (*this, 0);
}

bool Parameter::move_to (Parameters& set)
{
    complete_from_defaults (set);
    return set.adopt_param (std::move (*this));
}

bool Parameter::move_to (std::unique_ptr<Parameter> built, Parameters& set)
{
    if (built == nullptr)
        return false;

    built->complete_from_defaults (set);
    built->forget_building_calls();
    return set.adopt_param (std::move (built));
}

// Drops the token and the timer gathered while the parameter was being built, so neither goes with
// it into the set.
void Parameter::forget_building_calls()
{
    {
        const juce::SpinLock::ScopedLockType sl (alive.lock);
        alive.token.reset();
    }

    invoker.timer.reset();
}

// Fills in what the builder left open. An open number is -1 and an open type is 0; ranges and the
// host and channel flags have marks of their own, since -1 or false may be meant there.
void Parameter::complete_from_defaults (Parameters& set)
{
    const auto& d = set.defaults;

    // Leaves midi_range_set off, so a MIDI range among the set's defaults still replaces this one
    // further down: defaults of 10..100 end as 10..100, not 0..127.
    if (d.full_midi_range && midi.midi_lo == -1 && midi.midi_hi == -1)
    {
        put (midi.midi_lo, full_midi_lo);
        put (midi.midi_hi, full_midi_hi);
    }

    // An external instance keeps its own eight_bit, and so does a parameter whose engine gives no
    // answer.
    if (!set.is_external_instance())
        if (auto* engine = set.midi_processor)
            if (const auto sysex_eight_bit = engine->get_sysex_eight_bit())
                eight_bit = *sysex_eight_bit;

    {
        // The row the set places next usually has the path the last build placed there.
        auto& row = Name_Cache::row_names (set.next_index);

        if (!Name_Cache::same_text (row.path, path))
        {
            row.segments = Name_Cache::path_segments (path.toRawUTF8());
            row.path = path;
        }

        // In a rebuild, the parameter this row replaces hands over the segments it shares.
        auto* retiring = set.retiring_at (set.next_index);
        Name_Cache::share_text (path_seg1, row.segments[0], retiring != nullptr ? &retiring->path_seg1 : nullptr);
        Name_Cache::share_text (path_seg2, row.segments[1], retiring != nullptr ? &retiring->path_seg2 : nullptr);
        Name_Cache::share_text (path_seg3, row.segments[2], retiring != nullptr ? &retiring->path_seg3 : nullptr);
    }

    instance = d.instance;

    if (midi.block_key == -1)
        midi.block_key = d.block_key;
    if (midi.block_sub == -1)
        midi.block_sub = d.block_sub;
    if (port == -1)
        port = d.port;
    // Section 3 with base 5 gives 305, so sections stay in order as long as a base lies within
    // 0..99.
    if (group_order == -1)
        group_order = d.section_number * 100 + d.order_base;
    if (midi.part == -1)
        midi.part = d.part;
    if (colour_index == -1)
        colour_index = d.colour_index;

    if (d.min != -1 && d.max != -1 && !range_set)
    {
        put (midi.min, d.min);
        put (midi.max, d.max);
    }

    if (d.midi_lo != -1 && d.midi_hi != -1 && !midi_range_set)
    {
        put (midi.midi_lo, d.midi_lo);
        put (midi.midi_hi, d.midi_hi);
        midi.midi_range_flag = d.midi_range_flag;
    }

    radio.group_number = d.radio_int;

    if (value_box_width == -1)
        value_box_width = d.value_box_width;

    if (!any_channel_set)
        any_channel = d.any_channel;
    if (!host_exposed_set)
        host_exposed = d.host_default;
    // These three defaults can only switch a flag on; a parameter cannot opt out by leaving its
    // flag off.
    if (d.log_sysex)
        log_sysex = true;
    if (d.layout_flag)
        layout.opt_d = true;
    if (d.fourteen_bit)
        midi.fourteen_bit = true;

    // Follows the fourteen-bit default above, because the change from 11 to 12 needs the final
    // flag: a type 11 taken from the set can become 12 in the same pass.
    if (midi.type == 0)
        midi.type = d.type;
    if (midi.type == 11 && midi.fourteen_bit && !midi.coarse)
        midi.type = 12;

    // First 3 and last 6 give the table 3, 4, 5, 6. An existing table is kept, and -1 at either
    // end means no table.
    if (midi.midi_values.isEmpty() && value_table_first != -1 && value_table_last != -1 &&
        value_table_first <= value_table_last)
        for (int v = value_table_first; v <= value_table_last; ++v)
            midi.midi_values.add (v);

    Name_Cache::share_text (prefix, d.prefix);
    instance = d.instance;
}

//==============================================================================
int Parameter::get_value() const
{
    // Read once, so that a store from another thread cannot come between the test and the return.
    // An unset value falls back to the default, and an unset default to 0.
    const int v = value;

    if (v != unset_value)
        return v;

    return midi.default_value != unset_value ? midi.default_value : 0;
}

int Parameter::get_previous() const
{
    const int v = previous_value;

    if (v != unset_value)
        return v;

    return midi.default_value != unset_value ? midi.default_value : 0;
}

juce::int64 Parameter::get_colour (int colour) const
{
    const int i = colour == -1 ? colour_index : colour;

    if (i == -1 || owner == nullptr)
        return -1;

    return static_cast<juce::int64> (owner->get_colour (i));
}

int Parameter::get_default_raw() const
{
    // A coarse fourteen-bit NRPN has its default moved up by seven bits: 64 becomes 64 << 7 =
    // 8192. A list with a value table and the slider kind named here return the default as stored.
    const bool shifted = midi.nrpn_msb != -1 && midi.fourteen_bit && midi.coarse &&
                         kind != Control_Kind::slider_refreshed_apart && !(is_list && !midi.midi_values.isEmpty());

    return shifted ? midi.default_value << coarse_shift : midi.default_value;
}

int Parameter::get_midi_max() const
{
    if (midi.fourteen_bit)
        return fourteen_bit_max;

    bool engine_flag = false;

    if (owner != nullptr && owner->midi_processor != nullptr)
        engine_flag = owner->midi_processor->get_cc_pair_eight_bit_for_nrpn();

    // eight_bit always widens the range. cc_pair does so only for a parameter without an NRPN MSB,
    // or when the engine's flag is set; without an owner or engine that flag is false.
    const bool wide = (midi.nrpn_msb == -1 || engine_flag) ? (midi.cc_pair || eight_bit) : eight_bit;
    return type_max_for_midi (midi.type, wide);
}

juce::String Parameter::get_text() const
{
    // The copy is made under the lock, since a String must not be read while another thread
    // assigns it. Callers get their own String and need no lock.
    const juce::SpinLock::ScopedLockType sl (value_lock.lock);
    return text;
}

juce::String Parameter::get_unit_text() const
{
    const juce::SpinLock::ScopedLockType sl (value_lock.lock);
    return unit_text;
}

juce::String Parameter::get_saved_text() const
{
    const juce::SpinLock::ScopedLockType sl (value_lock.lock);
    return saved_text;
}

void Parameter::set_saved_text (const juce::String& t)
{
    const juce::SpinLock::ScopedLockType sl (value_lock.lock);
    saved_text = t;
}
} // namespace qdk_midi
