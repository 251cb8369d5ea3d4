// The parameter set's face to the plug-in host: the host map, the pushes to the host and the
// changes that come from it, the delivery of queued listener calls, the whole-patch send and the
// debug dumps.

#include "params/Parameters.h"

#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "app/MIDIProcessor_Interface.h"
#include "params/HostParameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

namespace qdk_midi
{
namespace
{
// Keeps a list of parameters in host order beside the host's own parameter objects and moves
// values both ways between them. create_host_map builds that list, and host callbacks then find
// their parameter by position in it under host_lock. Values going out pass through update_host.
// Values coming in pass through audioProcessorParameterChanged, which stores them, and then
// finish_host_change, which sends them on the message thread, at once or with the next drain. The
// busy state keeps a value that has just arrived by MIDI from being sent back.
constexpr int default_reserved_count = 32;
constexpr int host_index_limit = 2048;
constexpr juce::int64 busy_after_midi_ms = 50;
constexpr int remote_mode_off = 0;
constexpr int remote_mode_target = 1;
constexpr int remote_mode_remote = 2;
constexpr auto placeholder_prefix = "Reserved";

// Shared by every parameter set in the process and used only for the number in the log line.
std::atomic<int> host_map_calls{0};

/** Trace lines are written for the parameter of this name only; none by default. */
bool is_traced (const Parameter& p)
{
    static const juce::String trace_name;
    return trace_name.isNotEmpty() && p.name == trace_name;
}

enum class Host_Class
{
    none,
    integer,
    boolean,
    choice
};

// The tests run in order, so the control kind wins over the value names. Of the remaining kinds,
// exactly "off" then "on" gives a boolean, while "on" then "off" gives a choice of two. A
// parameter with no value names gets none and is left out of the host map.
Host_Class host_class_of (const Parameter& p)
{
    if (p.kind == Control_Kind::button || p.kind <= Control_Kind::label_slider_b ||
        p.kind >= Control_Kind::label_slider_c)
        return Host_Class::integer;

    if (p.value_names.size() == 2 && p.value_names[0] == "off" && p.value_names[1] == "on")
        return Host_Class::boolean;

    return p.value_names.isEmpty() ? Host_Class::none : Host_Class::choice;
}

std::unique_ptr<juce::AudioProcessorParameter> make_host_parameter (Parameter& p, Host_Class c)
{
    const auto& id = p.names.display_name;
    const int d = p.get_default_raw();

    switch (c)
    {
        case Host_Class::integer:
            return std::make_unique<VoxarelleHostInt> (&p, id, id, p.midi.min, p.midi.max, d, juce::String());
        case Host_Class::boolean:
            return std::make_unique<VoxarelleHostBool> (&p, id, id, d == 1);
        case Host_Class::choice:
            // The raw default is used as a list index and clamped to the list: with four names, a
            // default of 7 becomes 3.
            return std::make_unique<VoxarelleHostChoice> (
                &p, id, id, p.value_names, juce::jlimit (0, p.value_names.size() - 1, d), juce::String());
        case Host_Class::none:
            break;
    }

    return nullptr;
}

/** Whether a host parameter made for one parameter can stand for another without the host seeing
    a different kind or range.
*/
bool fits (juce::AudioProcessorParameter* host, const Parameter& p, Host_Class c)
{
    switch (c)
    {
        case Host_Class::integer:
            if (auto* h = dynamic_cast<VoxarelleHostInt*> (host))
                return (int) h->range.start == p.midi.min && (int) h->range.end == p.midi.max;
            return false;
        case Host_Class::boolean:
            return dynamic_cast<VoxarelleHostBool*> (host) != nullptr;
        case Host_Class::choice:
            // Only the number of choices is compared, so a list with other texts but the same
            // length still fits.
            if (auto* h = dynamic_cast<VoxarelleHostChoice*> (host))
                return h->choices.size() == p.value_names.size();
            return false;
        case Host_Class::none:
            break;
    }

    return false;
}

VoxarelleHostParameter* host_link_of (juce::AudioProcessorParameter* host)
{
    return dynamic_cast<VoxarelleHostParameter*> (host);
}

/** Marks the parameter's control for the next refresh by the main window's timer. */
void mark_for_refresh (Parameter& p)
{
    // Clearing awaiting_device also ends the busy state that audioProcessorParameterChanged
    // derives from it.
    p.awaiting_ui = true;
    p.awaiting_device = false;

    if (p.notify_on_send)
        p.names.notify_control = true;
}

juce::String host_text (double x)
{
    return juce::String (x);
}
} // namespace

//==============================================================================
int Parameters::create_host_map (int reserved_count)
{
    const int calls = ++host_map_calls;
    // -1 selects the default of 32. Other counts are clamped to 0..2048, which keeps the walk over
    // the reserved block inside the taken array.
    const int reserved =
        juce::jlimit (0, host_index_limit, reserved_count == -1 ? default_reserved_count : reserved_count);

    if (!qdk_app::is_plugin())
        return -1;

    // The parameters the old list stood for no longer own its host parameters.
    {
        const juce::SpinLock::ScopedLockType sl (host_lock);

        for (auto* p : host_params)
            if (p != nullptr)
                p->host_parameter = nullptr;
    }

    if (owner_app != nullptr)
        owner_app->before_host_map();

    int exposed = 0;

    for (auto* p : params)
        if (p != nullptr && p->host_exposed)
            ++exposed;

    juce::Logger::writeToLog ("create_host_map: " + juce::String (exposed) + " entries, " + juce::String (calls));

    std::array<bool, host_index_limit> taken{};

    // Fixed indices are all claimed before any automatic one is handed out, so a parameter later
    // in the set cannot find its own index already given away.
    for (auto* p : params)
        if (p != nullptr && p->host_exposed && p->host_index >= 0 && p->host_index < host_index_limit)
            taken[(size_t) p->host_index] = true;

    // The reserved block's free slots are held by placeholders so that later parameters keep their
    // host indices when a remote parameter is added.
    int free_reserved = 0;

    if (reserve_host_slots)
        for (int k = 0; k < reserved; ++k)
            if (!taken[(size_t) k])
                ++free_reserved;

    // With 100 exposed parameters, a reserved block of 32 and 3 of its slots taken, 29
    // placeholders are added and the total is 129.
    const int total = exposed + free_reserved;
    const int search_from = reserve_host_slots ? reserved : 0;
    std::vector<Parameter*> by_position;

    for (auto* p : params)
    {
        if (p == nullptr || !p->host_exposed)
            continue;

        int i = p->host_index;

        // An index of -1 asks for the lowest free one, searched from behind the reserved block
        // when there is one. With 32 reserved slots the first such parameter gets 32 if no other
        // holds it.
        if (i == -1)
            for (int k = search_from; k < host_index_limit; ++k)
                if (!taken[(size_t) k])
                {
                    taken[(size_t) k] = true;
                    i = k;
                    break;
                }

        // An index at or past the total is not stored. An automatic parameter then stays at -1,
        // and one with a fixed index that high keeps it; both are left out of the list.
        if (i < total)
            p->host_index = i;

        if (p->host_index >= 0 && p->host_index < total)
            by_position.push_back (p);
    }

    // A stable sort keeps parameters with the same index in set order, which decides who comes
    // first when the duplicates are dropped below.
    std::stable_sort (by_position.begin(), by_position.end(),
                      [] (const Parameter* a, const Parameter* b) { return a->host_index < b->host_index; });

    // What the host should see, position by position: a placeholder or a parameter with its class.
    struct Wanted
    {
        Parameter* parameter = nullptr; // null: a placeholder
        Host_Class host_class = Host_Class::none;
        int host_index = 0;
    };

    std::vector<Wanted> wanted;
    wanted.reserve ((size_t) total);
    size_t next = 0;

    for (int k = 0; k < total; ++k)
    {
        if (reserve_host_slots && k < reserved && !taken[(size_t) k])
        {
            wanted.push_back ({nullptr, Host_Class::none, k});
            continue;
        }

        // The first parameter at this index that the host can take; the others get none.
        bool found = false;

        // The cursor next is never reset, because by_position is sorted and k only grows. An index
        // outside the reserved block that no parameter holds adds no entry, so a position in
        // wanted can be lower than the host index it carries.
        for (; next < by_position.size() && by_position[next]->host_index == k; ++next)
        {
            const auto c = host_class_of (*by_position[next]);

            if (!found && c != Host_Class::none)
            {
                wanted.push_back ({by_position[next], c, k});
                found = true;
            }
        }
    }

    std::vector<Parameter*> list;
    list.reserve (wanted.size());

    // Host objects are created only while there are none yet. Once the host has been given some,
    // later calls take the other branch and only change which parameter each one stands for.
    if (host_objects.empty())
    {
        int placeholder_number = 0;

        for (const auto& w : wanted)
        {
            Parameter* p = w.parameter;
            std::unique_ptr<juce::AudioProcessorParameter> host;
            std::unique_ptr<Parameter> placeholder;

            if (p == nullptr)
            {
                // The number counts placeholders, not slots: when slot 0 is taken and slot 1 is
                // free, slot 1 becomes Reserved1.
                const auto name = placeholder_prefix + juce::String (++placeholder_number);
                placeholder = std::make_unique<Parameter> (name, w.host_index); // value -1, range 0..127
                p = placeholder.get();
                host = std::make_unique<VoxarelleHostInt> (p, name, name, 0, 1, 0, juce::String());
            }
            else
            {
                host = make_host_parameter (*p, w.host_class);
            }

            if (host == nullptr || owner_app == nullptr)
                continue;

            // The application receives the bare pointer and decides its fate, so raw is only
            // compared by address until it is found at the end of the application's list.
            auto* raw = host.release();
            owner_app->add_host_parameter (raw);

            // Without a processor the application deletes it.
            const auto& added = owner_app->get_host_parameters();
            if (added.isEmpty() || added.getLast() != raw)
                continue;

            // Moving the unique_ptr does not move the Parameter itself, so p is still valid when
            // it goes into the list below.
            if (placeholder != nullptr)
                host_placeholders.push_back (std::move (placeholder));
            else
                p->host_parameter = raw;

            host_objects.push_back (raw);
            list.push_back (p);
        }
    }
    else
    {
        // A rebuild: the host keeps the parameters it was given, in their order; each now stands for
        // the rebuilt parameter at its position when that one has the same kind and range.
        for (size_t j = 0; j < host_objects.size(); ++j)
        {
            auto* host = host_objects[j];
            auto* link = host_link_of (host);
            auto* current = link != nullptr ? link->parameter.load() : nullptr;
            const bool is_placeholder =
                current != nullptr && std::any_of (host_placeholders.begin(), host_placeholders.end(),
                                                   [current] (const auto& ph) { return ph.get() == current; });
            Parameter* now = nullptr;

            // An object beyond the wanted entries, or one whose entry does not match, ends up with
            // no parameter. A placeholder can only go on as a placeholder; it is never turned into
            // a real parameter here.
            if (j < wanted.size())
            {
                const auto& w = wanted[j];

                if (w.parameter == nullptr)
                    now = is_placeholder ? current : nullptr;
                else if (!is_placeholder && fits (host, *w.parameter, w.host_class))
                    now = w.parameter;
            }

            // A placeholder that stays keeps its link as it is. Every other link is written, with
            // null when nothing fits, so that it no longer leads to the parameter it stood for
            // before.
            if (link != nullptr && !(is_placeholder && now == current))
                link->parameter = now;

            if (now != nullptr && !is_placeholder)
                now->host_parameter = host;

            // Null entries are pushed too. Leaving one out would shift all later positions, and
            // the host's index would then reach the wrong parameter.
            list.push_back (now);
        }

        // The host gets no new objects on a rebuild, so parameters beyond the existing ones are
        // only named in the log.
        for (size_t j = host_objects.size(); j < wanted.size(); ++j)
            if (auto* p = wanted[j].parameter)
                juce::Logger::writeToLog ("create_host_map: no host parameter for " + p->names.display_name);
    }

    {
        // The list is built aside and swapped in under the lock, so a callback on another thread
        // sees either the old list or the new one. The old vector is freed when the function
        // returns, after the lock has been released.
        const juce::SpinLock::ScopedLockType sl (host_lock);
        host_params.swap (list);
    }

    if (owner_app != nullptr)
        owner_app->update_host_display();

    const juce::SpinLock::ScopedLockType sl (host_lock);
    return (int) host_params.size();
}

// Nulls the link in each host object but keeps the objects in host_objects. With the list emptied
// as well, a later audioProcessorParameterChanged finds its index out of range and returns.
void Parameters::detach_host_parameters()
{
    for (auto* host : host_objects)
        if (auto* link = host_link_of (host))
            link->parameter = nullptr;

    const juce::SpinLock::ScopedLockType sl (host_lock);
    host_params.clear();
}

std::vector<Parameter*> Parameters::get_host_params() const
{
    // The caller gets a copy and can walk it without holding the lock. Entries may be null after a
    // rebuild.
    const juce::SpinLock::ScopedLockType sl (host_lock);
    return host_params;
}

//==============================================================================
bool Parameters::update_host (Parameter* p, int value, bool force)
{
    // The result is true when the host was told or when another push of the same parameter is
    // under way. It is false when one of the checks stops the call or the host already has the
    // value.
    if (p == nullptr || p->host_index == -1 || !host_ready.load())
        return false;

    const int mode = midi_processor != nullptr ? midi_processor->get_remote_mode() : remote_mode_off;

    if (p->midi.remote)
    {
        // The unsigned comparison refuses modes 0 and 1 only; a negative mode becomes a large
        // number and passes.
        if ((unsigned) mode < (unsigned) remote_mode_remote)
            return false;
    }
    else if (p->names.quiet_once && (mode == remote_mode_off || mode == remote_mode_remote))
    {
        return false;
    }

    // finish_host_change reads this mark and does not push a remote parameter's value back while
    // it is set. It is set before the checks below, so also when the host is not told in the end.
    if (!p->names.from_midi)
        p->names.skip_mark = true;

    int v = value;

    // An unset argument falls back to the parameter's own value, and if that is unset too the
    // position is 0.
    if (v == unset_value)
        v = p->value;

    const float x = v == unset_value ? 0.0f : host_position (*p, v);

    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(x >= 0.0f && x <= 1.0f))
        return false;

    auto* host = get_host_parameter (*p);

    if (host == nullptr)
        return false;

    const float cur = host->getValue();

    // This is an exact comparison of floats; force sends the value even when it is equal.
    if (cur == x && !force)
        return false;

    // Claimed atomically: a push from another thread for the same parameter does not interleave.
    if (p->names.host_busy.exchange (true))
        return true;

    if (is_traced (*p) && midi_processor != nullptr)
        midi_processor->log ("update_host: index: " + juce::String (p->index) + ", host_index: " +
                             juce::String (p->host_index) + ", " + p->name + ", val: " + juce::String (value) +
                             ", normalised_val: " + host_text (x) + ", curr: " + host_text (cur));

    // setValue alone does not notify anyone, so the listeners, the host among them, are told
    // separately. The gesture calls must stay paired around the change, since hosts use them to
    // tell where an edit starts and ends.
    host->beginChangeGesture();
    host->setValue (x);
    host->sendValueChangedMessageToListeners (x);
    host->endChangeGesture();
    // Released only after the gesture has ended, so a listener that calls update_host for the same
    // parameter during the push is turned away at the claim.
    p->names.host_busy = false;
    return true;
}

// Returns -1 outside a plug-in, 0 before the host is ready, and otherwise the number of parameters
// for which update_host returned true. A block_key of -1 takes every block, and remote parameters
// are included only in remote mode 2.
int Parameters::update_host_all (bool force, int block_key)
{
    if (!qdk_app::is_plugin())
        return -1;

    if (!host_ready.load())
        return 0;

    const int mode = midi_processor != nullptr ? midi_processor->get_remote_mode() : remote_mode_off;
    int told = 0;

    for (auto* p : params)
    {
        if (p == nullptr || p->host_index == -1)
            continue;

        if (p->midi.remote && mode != remote_mode_remote)
            continue;

        if (block_key != -1 && p->midi.block_key != block_key)
            continue;

        if (update_host (p, p->get_value(), force))
            ++told;
    }

    return told;
}

// Reads the host's value of each linked parameter into the set. Nothing is sent from here, and
// each parameter read is marked for refresh even when its value has not changed.
void Parameters::fetch_host_state()
{
    for (auto* p : params)
    {
        if (p == nullptr)
            continue;

        auto* host = get_host_parameter (*p);

        if (host == nullptr)
            continue;

        const float x = host->getValue();

        if (is_traced (*p) && midi_processor != nullptr && midi_processor->is_monitoring())
            midi_processor->log ("fetch_host_state: i: " + juce::String (p->index) + ", name: " + p->name +
                                 ", curr_val: " + juce::String (p->get_value()) + ", normalised_val: " + host_text (x));

        const int lo = p->midi.min, hi = p->midi.max;
        // Maps 0..1 onto the parameter's range: for 0..127, 0.5 gives 63.5, which rounds to 64,
        // and for -64..63 it gives 0. The range is taken in double and the sum in 64 bits, so wide
        // limits do not overflow.
        const auto v = (juce::int64) lo + (juce::int64) std::nearbyint (((double) hi - (double) lo) * (double) x);

        // A result outside the range is dropped rather than clamped, and the old value stays.
        if (v >= lo && v <= hi && v != p->value)
            p->store_value ((int) v);

        mark_for_refresh (*p);

        if (p->owner != nullptr && p->owner->midi_processor != nullptr)
            p->owner->midi_processor->set_refresh_pending (true);
    }
}

void Parameters::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    Parameter* p = nullptr;

    {
        const juce::SpinLock::ScopedLockType sl (host_lock);

        if (index < 0 || index >= (int) host_params.size())
            return;

        // The index is a position in the list, not the parameter's host_index. The lock covers
        // this lookup only and is released before set_val runs.
        p = host_params[(size_t) index];
    }

    // A placeholder has no owner; an entry a rebuild left without a parameter is null.
    if (p == nullptr || p->owner == nullptr)
        return;

    // Tests and clears the flag in one step, so each time it is set it swallows a single callback.
    if (p->names.host_echo.exchange (false))
        return;

    auto* engine = midi_processor;
    const auto since_midi = juce::Time::currentTimeMillis() - p->names.last_midi_in_ms.load();
    // With MIDI received at 1000 ms, a change at 1030 counts as busy and one at 1050 does not. A
    // negative difference, as after the clock was set back, does not count either.
    const bool busy = p->awaiting_device || (since_midi >= 0 && since_midi < busy_after_midi_ms);
    const bool midi_sets_dirty = engine != nullptr && engine->get_midi_sets_dirty();
    // False for remote parameters, and for busy ones unless the engine lets MIDI set the dirty
    // state.
    const bool update_owner = !(p->midi.remote || (busy && !midi_sets_dirty));

    // When set_val returns false the change ends here, with nothing queued or sent.
    if (!p->set_val ((double) value, update_owner, true))
        return;

    // The send and what follows it run on the message thread: a host's audio or parameter thread
    // neither allocates nor waits for the MIDI engine. The latest value goes out with the set's
    // next drain.
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        manager != nullptr && !manager->isThisTheMessageThread())
    {
        // The value and the busy state are written before the flag that announces them, and the
        // set is marked last. Keep this order, or a drain could pick up the flag with older data.
        p->pending_host_value = value;
        p->pending_host_busy = busy;
        p->pending_host_send = true;
        mark_changed_off_thread();
        return;
    }

    // Reached on the message thread, and also when no MessageManager exists.
    finish_host_change (p, value, busy);
}

// Carries out the part of a host change that follows the stored value. A remote parameter is
// handled first in its own right and then replaced by the target it drives; any other goes
// straight to the checks before the send.
void Parameters::finish_host_change (Parameter* p, float value, bool busy)
{
    auto* engine = midi_processor;

    const auto finish = [engine]
    {
        if (engine != nullptr)
            engine->set_refresh_pending (true);
    };

    if (p->midi.remote)
    {
        const int mode = engine != nullptr ? engine->get_remote_mode() : remote_mode_off;

        // With remote mode off nothing further happens, not even the request for a refresh.
        if (mode == remote_mode_off)
            return;

        // Only a remote parameter shown by a slider is refreshed and reported back; other controls
        // go straight on to the target.
        if (dynamic_cast<juce::Slider*> (p->control) != nullptr)
        {
            mark_for_refresh (*p);
            finish();

            // The host's value, now the parameter's own, goes back so that the host shows it.
            if (mode == remote_mode_remote && !p->names.skip_mark)
                update_host (p, p->get_value(), false);
        }

        // The custom control or XY axis drives the parameter it was assigned.
        auto* target = p->target;

        if (target == nullptr || target == p || !target->set_val ((double) value, false, true))
            return finish();

        // From here on p is the target, so the claim, the callback and the send concern it, while
        // value is still the host's position and busy still describes the remote parameter.
        p = target;
    }

    if (!busy)
        p->spare_flag = true;

    // The application is asked before the busy test, so it can claim a change that would not be
    // sent anyway. In that case awaiting_device is left as it was.
    if (owner_app != nullptr && owner_app->is_host_change_claimed (p, value))
        return finish();

    // The instrument is sending this value itself: it is not sent back.
    if (busy)
    {
        // Cleared so that the next host change is busy only if MIDI has arrived within the time
        // window.
        p->awaiting_device = false;
        return finish();
    }

    if (p->on_host_change && p->on_host_change (p->get_value()))
        return finish();

    if (is_traced (*p) && engine != nullptr)
        engine->log ("audioProcessorParameterChanged: " + p->name + ", val: " + host_text (value));

    // A send that fails still gets the control refreshed, so that it shows the value already
    // stored.
    if (engine != nullptr && !engine->send_param (*p, true, true, false))
        mark_for_refresh (*p);

    finish();
}

//==============================================================================
void Parameters::handleAsyncUpdate()
{
    // Cleared before the queues are read, so that work arriving during this run can post another
    // update.
    update_posted = false;
    drain_off_thread_changes (false);

    // Calls queued while these are delivered are delivered in this run too, in order.
    for (;;)
    {
        std::vector<std::pair<Pending_Call, std::weak_ptr<int>>> calls;

        {
            // Swapping empties the queue under the lock and lets the listeners run without it. A
            // call queued by a listener goes into pending_calls, not into the vector being walked.
            const juce::ScopedLock sl (pending_lock);
            calls.swap (pending_calls);
        }

        if (calls.empty())
            return;

        // A rebuild may have deleted a parameter since its call was queued.
        for (const auto& [call, alive] : calls)
            if (call.listener != nullptr && (call.parameter == nullptr || !alive.expired()))
                call.listener->value_updated (call.id, call.parameter, call.value);
    }
}

int Parameters::send_patch (bool store_first)
{
    // Current values have to be in the image before it goes out. The result of the store is not
    // checked; the return value, 1 or 0, reflects only the send.
    if (store_first)
        store_to_image_ex (nullptr, 0, 0);

    return midi_processor != nullptr && midi_processor->send_current_patch() ? 1 : 0;
}

//==============================================================================
void Parameter::print() const
{
    auto line = "Index: " + juce::String (index) + ", name: " + name + ", val: " + juce::String (get_value()) +
                ", sysex_offset: " + juce::String (midi.sysex_offset);

    if (host_index != -1)
        line << ", host_index: " << host_index;

    std::cout << line << std::endl;
}

void Parameters::print_params (const juce::String& filter)
{
    for (auto* p : params)
    {
        if (p == nullptr || (filter.isNotEmpty() && p->name != filter))
            continue;

        p->print();

        // A filter is an exact name, and printing stops at the first parameter that has it.
        if (filter.isNotEmpty())
            break;
    }

    // These entries are printed whatever the filter.
    for (const auto& entry : host_entries)
        for (auto* p : entry)
            if (p != nullptr)
                p->print();
}
} // namespace qdk_midi
