#include "app/MIDIProcessor_Interface.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qdk_midi
{
namespace
{
constexpr int default_awaiting_interval_ms = 100;

// Wire spans of the signed types: a negative value travels as value + span.
constexpr juce::int64 span_7bit = 128;
constexpr juce::int64 span_byte = 256;
constexpr juce::int64 span_12bit = 4096;
constexpr juce::int64 span_14bit = 8192;
constexpr juce::int64 span_16bit = 65536;
constexpr juce::int64 seven_bit_mask = 0x7F;

// Where the plain readings turn negative.
constexpr int signed_7bit_top = 64;
constexpr int signed_14bit_top = 4096;
constexpr int signed_12bit_top = 2048;

bool on_message_thread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

/** Rounds to nearest with ties to even (the default floating-point rounding mode). */
juce::int64 round_even (double x)
{
    return static_cast<juce::int64> (std::nearbyint (x));
}

bool is_byte_signed (int type)
{
    return type == Value_Type::signed_7bit || type == Value_Type::signed_byte;
}

bool is_14bit_signed (int type)
{
    return type == Value_Type::signed_14bit_a || type == Value_Type::signed_14bit_b;
}

/** Posts a call to the message thread that runs only while the token is alive. */
void post_guarded (std::weak_ptr<int> token, std::function<void()> fn)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    juce::MessageManager::callAsync (
        [token = std::move (token), fn = std::move (fn)]
        {
            if (token.lock() != nullptr)
                fn();
        });
}
} // namespace

//==============================================================================
bool Parameter::store_checked (int v, bool only_if_changed)
{
    bool dirty_changed = false;

    {
        const juce::SpinLock::ScopedLockType sl (value_lock.lock);

        if (only_if_changed && v == value)
            return false;

        const bool d = v != saved_value;
        dirty_changed = d != dirty;
        dirty = d;
        previous_value = value.load();
        value = v;
    }

    if (dirty_changed)
        show_dirty_on_control();

    return true;
}

void Parameter::store_value (int v)
{
    store_checked (v, false);
}

void Parameter::show_dirty_on_control()
{
    // The dirty display touches a component: only ever from the message thread.
    if (owner == nullptr || !on_message_thread() || !owner->get_show_dirty_setting())
        return;

    if (auto* c = dynamic_cast<Control_Interface*> (control))
        c->show_dirty (dirty);
}

void Parameter::notify_value_listeners (int v)
{
    for (size_t i = 0; i < value_callbacks.size(); ++i)
    {
        auto fn = value_callbacks[i]; // a listener may add listeners while it runs
        if (fn)
            fn (v);
    }
}

void Parameter::deliver_change (int v)
{
    if (on_message_thread())
    {
        notify_value_listeners (v);

        if (owner != nullptr)
            owner->notify_listeners (this);

        return;
    }

    // Another thread: a parameter of a set marks itself and the set delivers the value as it is
    // by then, once however many changes came meanwhile.
    if (owner != nullptr)
    {
        pending_value = true;
        owner->mark_changed_off_thread();
    }
    else if (may_have_listeners())
    {
        post_guarded (alive.get(), [this, v] { deliver_change (v); });
    }
}

void Parameter::deliver_pending()
{
    if (pending_awaiting_timer.exchange (false) && awaiting_device)
        start_awaiting_timer();

    if (pending_value.exchange (false))
        deliver_change (value);

    if (pending_text.exchange (false))
        notify_value_listeners (-1);
}

bool Parameter::may_have_listeners() const
{
    // A parameter outside a set (a table row being built, on whatever thread builds the set) is
    // told nothing later: it has no one to tell, and it may be gone before the message thread
    // would run the call, on a thread the liveness check cannot keep up with.
    return owner != nullptr || !value_callbacks.empty();
}

void Parameter::update_owner_dirty_state()
{
    if (owner == nullptr)
        return;

    // The set works out the state on this thread and hands its control and listener updates to
    // the message thread itself.
    owner->update_dirty_state (true, this);
}

void Parameter::request_refresh() const
{
    if (owner != nullptr && owner->midi_processor != nullptr)
        owner->midi_processor->set_refresh_pending (true);
}

//==============================================================================
bool Parameter::set_val (int v, bool update_owner, bool, bool)
{
    if (!in_range (v) || !store_checked (v, true))
        return false;

    if (update_owner)
        update_owner_dirty_state();

    deliver_change (v);
    return true;
}

bool Parameter::set_val (double position, bool update_owner, bool notify)
{
    // The range is read once: an effect's type switch may change it on another thread.
    const int range_min = midi.min, range_max = midi.max;

    if (!std::isfinite (position) || range_max < range_min)
        return false;

    // Clamped to one step past either end before the cast, so a huge position stays refused and
    // never reaches an integer it cannot fit.
    const double span = (double) range_max - (double) range_min;
    const auto v = range_min + round_even (juce::jlimit (-1.0, span + 1.0, span * position));

    if (v < range_min || v > range_max || !store_checked ((int) v, true))
        return false;

    if (update_owner)
        update_owner_dirty_state();

    if (notify)
        deliver_change ((int) v);

    return true;
}

bool Parameter::set_val (const juce::String& t, bool update_owner, bool)
{
    {
        const juce::SpinLock::ScopedLockType sl (value_lock.lock);
        const bool changed = t != text;
        text = t;

        if (!changed)
            return false;
    }

    if (update_owner && owner != nullptr)
    {
        update_owner_dirty_state();
        dirty = t != get_saved_text();
    }

    // Text parameters tell their listeners -1; the set's listeners are not told.
    if (on_message_thread())
    {
        notify_value_listeners (-1);
    }
    else if (owner != nullptr)
    {
        pending_text = true;
        owner->mark_changed_off_thread();
    }
    else if (may_have_listeners())
    {
        post_guarded (alive.get(), [this] { notify_value_listeners (-1); });
    }

    return true;
}

bool Parameter::is_dirty() const
{
    if (no_dirty)
        return false;

    const juce::SpinLock::ScopedLockType sl (value_lock.lock);

    if (text.isEmpty() && saved_text.isEmpty())
        return value != saved_value;

    return text != saved_text;
}

//==============================================================================
int Parameter::value_offset() const noexcept
{
    if (midi.bipolar)
        return midi.midi_offset != 0 ? midi.midi_offset : -midi.min;

    return midi.midi_offset == -1 ? 0 : midi.midi_offset;
}

bool Parameter::is_signed_type (bool sysex) const noexcept
{
    return is_byte_signed (midi.type) || is_14bit_signed (midi.type) ||
           (midi.type == Value_Type::signed_12bit && !sysex);
}

juce::int64 Parameter::signed_wire_number (juce::int64 v, bool sysex) const noexcept
{
    if (v >= 0)
        return v;

    if (is_byte_signed (midi.type))
        return v + span_byte;

    if (is_14bit_signed (midi.type))
        return v + (sysex ? span_16bit : span_14bit);

    return v + span_12bit;
}

juce::int64 Parameter::resolve_signed_reading (int raw, bool sysex, juce::int64 reading) const noexcept
{
    // Some wire numbers stand for two values (-64 and +64 both arrive as 64 on a 7-bit data
    // byte). The parameter's range decides between them; where it cannot, the plain reading wins.
    auto matches = [this, raw, sysex] (juce::int64 x)
    {
        const auto w = signed_wire_number (x, sysex);

        if (w == raw || (sysex && x == raw))
            return true;

        // A control change carries only the low seven bits of the byte forms.
        return !sysex && is_byte_signed (midi.type) && raw >= 0 && raw <= seven_bit_mask && (w & seven_bit_mask) == raw;
    };

    auto fits = [this] (juce::int64 x) { return x >= midi.min && x <= midi.max; };

    if (fits (reading) && matches (reading))
        return reading;

    juce::int64 candidates[3] = {raw, raw, raw};

    if (is_byte_signed (midi.type))
    {
        candidates[1] = raw - span_7bit;
        candidates[2] = raw - span_byte;
    }
    else if (is_14bit_signed (midi.type))
    {
        candidates[1] = raw - span_14bit;
        candidates[2] = raw - span_16bit;
    }
    else
    {
        candidates[1] = raw - span_12bit;
    }

    for (auto x : candidates)
        if (fits (x) && matches (x))
            return x;

    return reading;
}

int Parameter::value_to_midi (int v, bool alt_table, bool sysex) const
{
    if (v == unset_value)
    {
        v = value;

        if (v == unset_value)
            return 0;
    }

    const int type = midi.type;
    const int range_min = midi.min, range_max = midi.max; // read once, see set_val
    juce::int64 r = 0;

    if (is_signed_type (sysex))
    {
        r = signed_wire_number (v, sysex);
    }
    else if (midi.midi_lo != -1 && midi.midi_hi != -1 && midi.use_value_table)
    {
        int lo = midi.midi_lo, hi = midi.midi_hi;

        if (sysex && midi.sysex_lo != -1)
            lo = midi.sysex_lo;
        if (sysex && midi.sysex_hi != -1)
            hi = midi.sysex_hi;

        if (v < range_min || v > range_max)
            r = 0;
        else if (range_max == range_min)
            r = lo;
        else
            r = round_even ((double) (v - range_min) / (double) (range_max - range_min) * (double) (hi - lo) + lo);
    }
    else if (offset_mode)
    {
        r = (juce::int64) v + midi.alt_offset;
    }
    else
    {
        r = (juce::int64) v + value_offset();
    }

    const auto& table = alt_table ? midi.sysex_values : midi.midi_values;

    if (!table.isEmpty() && (alt_table || midi.use_value_table))
        r = (r < 0 || r >= table.size()) ? 0 : table[(int) r];

    if (is_byte_signed (type) || is_14bit_signed (type))
        return (int) r;

    const int top = get_midi_max();

    if (r < 0)
        return 0;

    return r > top ? top : (int) r;
}

int Parameter::midi_to_value (int raw, bool sysex) const
{
    const int type = midi.type;
    const int range_min = midi.min, range_max = midi.max; // read once, see set_val
    juce::int64 n = 0;

    if (is_byte_signed (type))
    {
        n = raw > signed_7bit_top ? (juce::int64) raw - span_7bit : raw;
        n = resolve_signed_reading (raw, sysex, n);
    }
    else if (is_14bit_signed (type))
    {
        n = raw > signed_14bit_top ? (juce::int64) raw - span_14bit : raw;
        n = resolve_signed_reading (raw, sysex, n);
    }
    else if (type == Value_Type::signed_12bit && !sysex)
    {
        n = raw >= signed_12bit_top ? (juce::int64) raw - span_12bit : raw;
        n = resolve_signed_reading (raw, sysex, n);
    }
    else if (midi.midi_lo != -1 && midi.midi_hi != -1)
    {
        int lo = midi.midi_lo, hi = midi.midi_hi;

        if (sysex && midi.sysex_lo != -1)
            lo = midi.sysex_lo;
        if (sysex && midi.sysex_hi != -1)
            hi = midi.sysex_hi;

        if (raw < juce::jmin (lo, hi) || raw > juce::jmax (lo, hi))
            n = 0;
        else if (hi == lo)
            n = range_min;
        else
            n = round_even ((double) (raw - lo) / (double) (hi - lo) * (double) (range_max - range_min) + range_min);
    }
    else if (offset_mode)
    {
        n = (juce::int64) raw - midi.alt_offset;
    }
    else
    {
        n = (juce::int64) raw - value_offset();
    }

    const auto& table = midi.midi_values;

    if (!table.isEmpty())
    {
        const int found = table.indexOf ((int) n);

        if (found >= 0)
        {
            n = found;
        }
        else
        {
            for (int i = 0; i < table.size() - 1; ++i)
            {
                if (table[i] <= n && n < table[i + 1])
                {
                    n = i;
                    break;
                }
            }
        }
    }

    if (n >= range_min && n <= range_max)
        return (int) n;

    if (sysex && owner != nullptr && owner->midi_processor != nullptr)
    {
        const int converted = (n < INT_MIN || n > INT_MAX) ? range_min : (int) n;

        if (const auto fallback = owner->midi_processor->convert_sysex_fallback (*this, raw, converted))
            if (*fallback >= range_min && *fallback <= range_max)
                return *fallback;
    }

    return clamp_to_max ? range_max : range_min;
}

bool Parameter::set_from_raw (int raw, bool update_owner, bool sysex)
{
    int v = midi_to_value (raw, sysex);

    if (v == value)
        return false;

    // Signed types carry no offset on the wire: their check number is the value itself.
    const bool check_value = (midi.midi_lo != -1 && midi.midi_hi != -1) || offset_mode || is_signed_type (sysex);
    const juce::int64 c = check_value ? (juce::int64) v : (juce::int64) raw - value_offset();

    const int range_min = midi.min, range_max = midi.max; // read once, see set_val
    juce::int64 a = range_min, b = range_max;

    const auto& table = midi.midi_values;

    if (!table.isEmpty())
    {
        // A list may file late entries under high codes, so the table need not be in order: its span
        // from the minimum on is the legal range.
        const int first = (range_min >= 0 && range_min < table.size()) ? range_min : 0;
        a = b = first == range_min ? table[first] : 0;
        for (int i = first; i < table.size(); ++i)
        {
            a = juce::jmin (a, (juce::int64) table[i]);
            b = juce::jmax (b, (juce::int64) table[i]);
        }
    }

    if (c < juce::jmin (a, b) || c > juce::jmax (a, b))
        v = (range_min <= 0 && 0 <= range_max) ? 0 : (clamp_to_max ? range_max : range_min);

    store_value (v);

    if (update_owner && owner != nullptr)
    {
        const auto* engine = owner->midi_processor;
        const bool skip = names.from_midi && engine != nullptr && !engine->get_midi_sets_dirty();

        if (!skip)
            update_owner_dirty_state();
    }

    return true;
}

//==============================================================================
double Parameter::get_position (int v, int lo_percent, int hi_percent) const
{
    if (v == unset_value)
    {
        v = value;

        if (v == unset_value)
            return 0.0;
    }

    const int range_min = midi.min, range_max = midi.max; // read once, see set_val
    const double span = range_max - range_min;
    const int lo = lo_percent == unset_value ? range_min : (int) (lo_percent / 100.0 * span + range_min);
    const int hi = hi_percent == unset_value ? range_max : (int) (hi_percent / 100.0 * span + range_min);

    if (v == lo || hi == lo)
        return 0.0;

    const double r = (double) (v - lo) / (double) (hi - lo);

    if (r >= 0.0 && r <= 1.0)
        return r;

    if (lo_percent == unset_value && hi_percent == unset_value)
        return 0.0;

    return r < 0.0 ? 0.0 : 1.0;
}

double Parameter::get_raw_position (int raw) const
{
    const int v = raw == unset_value ? (int) value : midi_to_value (raw, false);

    const int range_min = midi.min, range_max = midi.max; // read once, see set_val

    if (v == range_min || range_max == range_min)
        return 0.0;

    const double r = (double) (v - range_min) / (double) (range_max - range_min);
    return (r >= 0.0 && r <= 1.0) ? r : 0.0;
}

int Parameter::from_position (double x) const
{
    const int range_min = midi.min, range_max = midi.max; // read once, see set_val
    return (int) (range_min + round_even ((double) (range_max - range_min) * x));
}

//==============================================================================
void Parameter::start_awaiting_timer()
{
    auto* timer = invoker.get();

    if (timer == nullptr)
        return;

    timer->stopTimer();
    timer->function = [this] { awaiting_device = false; };
    timer->startTimer (owner != nullptr ? owner->awaiting_interval : default_awaiting_interval_ms);
}

void Parameter::set_awaiting_update (bool notify_engine, bool with_timeout)
{
    awaiting_ui = true;
    awaiting_device = with_timeout;

    if (with_timeout)
    {
        if (on_message_thread())
        {
            start_awaiting_timer();
        }
        else if (owner != nullptr)
        {
            pending_awaiting_timer = true;
            owner->mark_changed_off_thread();
        }
        else
        {
            post_guarded (alive.get(), [this] { start_awaiting_timer(); });
        }
    }

    if (notify_on_send)
        names.notify_control = true;

    if (notify_engine)
        request_refresh();
}

void Parameter::mark_sent (int v)
{
    set_val (v, true);
    awaiting_ui = true;
    awaiting_device = false;

    if (notify_on_send)
        names.notify_control = true;

    request_refresh();
}

void Parameter::mark_repaint()
{
    needs_repaint = true;
    request_refresh();
}

//==============================================================================
void Parameter::add_value_callback (Value_Callback fn, bool call_now)
{
    value_callbacks.push_back (fn);

    if (call_now && fn)
        fn (value);
}

void Parameter::add_midi_in_callback (Value_Callback fn)
{
    midi_in_callbacks.push_back (std::move (fn));
}

int Parameter::add_display_callback (Value_Callback fn)
{
    static std::atomic<int> last_handle{0};
    const int handle = ++last_handle;
    const std::lock_guard<std::recursive_mutex> guard (display_callbacks.lock);
    display_callbacks.list.emplace_back (handle, std::move (fn));
    return handle;
}

bool Parameter::remove_display_callback (int handle)
{
    const std::lock_guard<std::recursive_mutex> guard (display_callbacks.lock);
    auto& list = display_callbacks.list;
    const auto found = std::find_if (list.begin(), list.end(), [handle] (const auto& e) { return e.first == handle; });

    if (found == list.end())
        return false;

    list.erase (found);
    return true;
}

void Parameter::call_display_callbacks (int v)
{
    // Held while the callbacks run, so that a panel taking its callback off waits for a call
    // under way instead of being called after it has gone.
    const std::lock_guard<std::recursive_mutex> guard (display_callbacks.lock);
    const auto list = display_callbacks.list; // a callback may take itself off

    for (const auto& [handle, fn] : list)
        if (fn)
            fn (v);
}

Parameter::Display_Callbacks::Display_Callbacks (Display_Callbacks&& other) noexcept
{
    const std::lock_guard<std::recursive_mutex> guard (other.lock);
    list = std::move (other.list);
    other.list.clear();
}

Parameter::Display_Callbacks& Parameter::Display_Callbacks::operator= (Display_Callbacks&& other) noexcept
{
    if (this != &other)
    {
        const std::scoped_lock guard (lock, other.lock);
        list = std::move (other.list);
        other.list.clear();
    }
    return *this;
}

void Parameter::set_value_updated_callback (UIListener* listener, int id, bool)
{
    Value_Callback forward = [this, listener, id] (int v)
    {
        if (on_message_thread())
            listener->value_updated (id, this, v);
        else if (owner != nullptr)
            owner->queue_listener_call ({listener, this, v, id});
        else
            post_guarded (alive.get(), [this, listener, id, v] { listener->value_updated (id, this, v); });

        return true;
    };

    value_callbacks.push_back (forward);
    forward (value);
}

//==============================================================================
namespace
{
/** A value callback with the handle that finds it again among its parameter's callbacks. */
struct Handled_Callback
{
    int handle;
    Parameter::Value_Callback fn;

    bool operator() (int v) const { return fn ? fn (v) : true; }
};

std::atomic<int> last_callback_handle{0};
} // namespace

int Parameter::add_removable_value_callback (Value_Callback fn, bool call_now)
{
    int handle = ++last_callback_handle;

    if (handle == 0) // wrapped round
        handle = ++last_callback_handle;

    add_value_callback (Handled_Callback{handle, std::move (fn)}, call_now);
    return handle;
}

bool Parameter::remove_value_callback (int handle)
{
    const auto found = std::find_if (value_callbacks.begin(), value_callbacks.end(),
                                     [handle] (const Value_Callback& c)
                                     {
                                         const auto* handled = c.target<Handled_Callback>();
                                         return handled != nullptr && handled->handle == handle;
                                     });
    if (found == value_callbacks.end())
        return false;

    value_callbacks.erase (found);
    return true;
}
} // namespace qdk_midi
