// The parameter set's rebuild under the process-wide lock, the stored randomise and morph
// exclusions, and the candidate lists.

#include "params/Parameters.h"

#include "app/Helpers.h"
#include "app/MIDIProcessor_Interface.h"
#include "params/ParameterRowNames.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <utility>

namespace qdk_midi
{
namespace
{
constexpr auto exclude_random_key = "exclude_rand";
constexpr auto exclude_morph_key = "exclude_morph";
constexpr auto random_sections_key = "rand_sections";
constexpr auto morph_sections_key = "morph_sections";
constexpr auto section_on_token = "1";
constexpr auto section_off_token = "0";
constexpr auto list_separator = ",";
constexpr int default_host_map_size = 32;
// Controls are re-bound on the synthesizer port, on any channel.
constexpr int synth_port = 0;
constexpr int any_channel = -1;

/** A parameter index of a stored list: only a whole decimal number counts (a stray word must not
    read as parameter 0); nothing for anything else.
*/
std::optional<int> parse_index_token (const juce::String& token)
{
    const auto t = token.trim();
    const auto digits = t.startsWithChar ('-') || t.startsWithChar ('+') ? t.substring (1) : t;

    if (digits.isEmpty() || !digits.containsOnly ("0123456789"))
        return std::nullopt;

    return qdk_app::parse_leading_int (t);
}

juce::StringArray split_list (const juce::String& text)
{
    return juce::StringArray::fromTokens (text, list_separator, {});
}

/** The replaced parameters and their successors for the engine's walk over its tables, which asks
    for every entry: an open-addressing table answers in a probe or two.
*/
class Successor_Index
{
public:
    Successor_Index (const std::vector<std::unique_ptr<Parameter>>& replaced,
                     const std::function<Parameter*(const Parameter&)>& successor_of)
        : slots (take_table())
    {
        size_t n = 16;
        while (n < replaced.size() * 2)
            n *= 2;

        slots.assign (n, {nullptr, nullptr});
        shift = 64 - std::countr_zero ((std::uint64_t) n);

        for (const auto& old_parameter : replaced)
        {
            size_t i = home (old_parameter.get());
            while (slots[i].first != nullptr)
                i = (i + 1) & (slots.size() - 1);
            slots[i] = {old_parameter.get(), successor_of (*old_parameter)};
        }
    }

    /** The successor of a replaced parameter (null when its name is gone); any other as it is. */
    Parameter* operator() (Parameter* p) const
    {
        if (p == nullptr)
            return p;

        for (size_t i = home (p);; i = (i + 1) & (slots.size() - 1))
        {
            if (slots[i].first == p)
                return slots[i].second;
            if (slots[i].first == nullptr)
                return p;
        }
    }

    Successor_Index (const Successor_Index&) = delete;
    Successor_Index& operator= (const Successor_Index&) = delete;

    ~Successor_Index() { give_back_table (std::move (slots)); }

private:
    using Table = std::vector<std::pair<Parameter*, Parameter*>>;

    // Each rebuild needs a table of the same size: the thread keeps the last one, so that the
    // next rebuild neither allocates it nor faults its pages in again.
    static Table& kept_table()
    {
        thread_local Table kept;
        return kept;
    }

    static Table take_table() { return std::exchange (kept_table(), Table{}); }

    static void give_back_table (Table&& table)
    {
        if (table.capacity() > kept_table().capacity())
            kept_table() = std::move (table);
    }

    size_t home (const Parameter* p) const
    {
        return (size_t) (((std::uint64_t) reinterpret_cast<std::uintptr_t> (p) * 0x9E3779B97F4A7C15ull) >> shift);
    }

    Table slots;
    int shift = 0;
};

juce::String sections_text (const std::vector<bool>& sections)
{
    juce::StringArray bits;

    for (const bool on : sections)
        bits.add (on ? section_on_token : section_off_token);

    return bits.joinIntoString (list_separator);
}
} // namespace

std::mutex& Parameters::rebuild_lock()
{
    static std::mutex lock;
    return lock;
}

void Parameters::recreate_parameters (bool recreate)
{
    const std::lock_guard<std::mutex> guard (rebuild_lock());
    recreate_parameters_locked (recreate);
}

void Parameters::recreate_parameters_locked (bool recreate)
{
    // The MIDI input thread reads the set and the engine's tables while it handles a message: it
    // waits until they are whole again.
    std::optional<juce::ScopedLock> input;

    if (midi_processor != nullptr)
        input.emplace (midi_processor->get_input_lock());

    pending_changes = false;
    next_index = 0;

    // A kept parameter goes once its control has gone.
    kept_for_controls.erase (std::remove_if (kept_for_controls.begin(), kept_for_controls.end(),
                                             [] (const Kept_For_Control& k) { return k.control == nullptr; }),
                             kept_for_controls.end());

    if (!params.empty())
    {
        bound_controls.clear();

        for (auto* p : params)
            if (p != nullptr && p->control != nullptr)
                bound_controls[p->name] = p->control;
    }

    // The old parameters stay allocated until the host parameters and the controls have moved to
    // their successors (a rebuild without recreate leaves that to the next one that recreates).
    for (auto*& p : params)
        if (p != nullptr)
            retired_params.emplace_back (std::exchange (p, nullptr));

    params.clear();
    host_entries.clear();
    by_index.clear();
    random_candidates.clear();
    morph_candidates.clear();
    // A rebuild names the same groups again: their lists keep their storage, and a group the build
    // leaves empty goes once it is done.
    if (recreate)
        for (auto& [group, list] : name_groups)
            list.clearQuick();
    else
        name_groups.clear();

    by_name.clear();
    by_display_name.clear();
    by_ident_name.clear();

    // The SysEx blocks' lookups are filled again by registration.
    if (sysex_templates != nullptr)
        for (auto& [key, buffer] : sysex_templates->buffers)
        {
            buffer.by_sysex_key.clear();
            buffer.by_offset.clear();
            buffer.by_name.clear();
        }

    if (recreate)
    {
        // Each build sets its section defaults as it goes: one that started from where the last
        // build stopped would give its first rows the last section's settings.
        defaults = Section_Defaults{};
        {
            const juce::ScopedValueSetter<bool> declaring (declaring_successors, true);
            create_parameters();
        }

        std::erase_if (name_groups, [] (const auto& group) { return group.second.isEmpty(); });

        if (midi_processor != nullptr)
            midi_processor->set_sysex_parameters (by_index.items());

        if (qdk_app::is_plugin())
            create_host_map (host_map_size != 0 ? host_map_size : default_host_map_size);

        // Before the controls are mapped again: the engine's tables must not hold the entries of
        // the replaced parameters, which would refuse the new ones.
        move_engine_to_successors();

        if (midi_processor != nullptr)
            for (const auto& [control_name, control] : bound_controls)
                if (auto* p = find_param (control_name))
                {
                    // As the panels bound them: only rows marked for MIDI control take MIDI slots.
                    if (p->midi.panel_flag_j)
                        midi_processor->map_control (synth_port, p->index, control, any_channel, false);
                    else if (p->control == nullptr)
                        p->control = control;
                }

        release_retired();
    }

    load_rand_morph_exclusions();
    refill_candidates();
}

void Parameters::move_engine_to_successors()
{
    if (midi_processor == nullptr || retired_params.empty())
        return;

    // The rebuilt table declares its rows in the same order, so a parameter's successor usually
    // sits at its old index; with every name taken once, the one there of the same name is it.
    const bool names_unique = by_name.size() == params.size();
    const auto successor_of = [this, names_unique] (const Parameter& p)
    {
        if (names_unique && p.index >= 0 && (size_t) p.index < params.size())
            if (auto* next = params[(size_t) p.index]; next != nullptr && Name_Cache::same_text (next->name, p.name))
                return next;

        return find_param (p.name);
    };
    const Successor_Index index (retired_params, successor_of);
    midi_processor->replace_parameters ([&index] (Parameter* p) { return index (p); });
}

Parameter* Parameters::retiring_at (int position) const noexcept
{
    if (!declaring_successors || position < 0 || (size_t) position >= retired_params.size())
        return nullptr;

    auto* old_parameter = retired_params[(size_t) position].get();

    if (old_parameter == nullptr || old_parameter->index != position || old_parameter->control != nullptr ||
        old_parameter->host_parameter != nullptr)
        return nullptr;

    return old_parameter;
}

void Parameters::release_retired()
{
    for (auto& p : retired_params)
        if (p->control != nullptr)
            kept_for_controls.push_back ({p->control, std::move (p)});

    retired_params.clear();

    // A control that still holds its old parameter drives it by index: let that be the index of
    // the parameter of the same name, or none.
    for (auto& kept : kept_for_controls)
    {
        auto* next = find_param (kept.parameter->name);
        kept.parameter->index = next != nullptr ? next->index : -1;
    }
}

void Parameters::load_rand_morph_exclusions()
{
    if (!context.find_setting)
        return;

    const auto exclude = [this] (const char* key, bool random)
    {
        const auto text = context.find_setting (key);

        if (!text.has_value())
            return;

        for (const auto& token : split_list (*text))
        {
            const auto index = parse_index_token (token);

            if (!index.has_value() || *index < 0 || *index >= (int) params.size() || params[(size_t) *index] == nullptr)
                continue;

            auto& p = *params[(size_t) *index];
            (random ? p.random_include : p.morph_include) = false;
        }
    };

    const auto read_sections = [this] (const char* key, std::vector<bool>& sections)
    {
        const auto text = context.find_setting (key);

        if (!text.has_value())
            return;

        std::vector<bool> bits;

        for (const auto& token : split_list (*text))
            bits.push_back (token == section_on_token);

        if (bits.size() < sections.size())
            bits.resize (sections.size(), false);

        sections = std::move (bits);
    };

    exclude (exclude_random_key, true);
    exclude (exclude_morph_key, false);
    read_sections (random_sections_key, random_sections);
    read_sections (morph_sections_key, morph_sections);
}

void Parameters::refill_candidates()
{
    random_candidates.clear();
    morph_candidates.clear();

    for (auto* p : params)
    {
        if (p == nullptr || p->midi.remote || p->midi.name_flag_a || p->midi.name_flag_b || !p->random_allowed)
            continue;

        if (p->midi.random_candidate)
            random_candidates.push_back (p);

        if (p->midi.morph_candidate)
            morph_candidates.push_back (p);
    }
}

void Parameters::save_rand_morph_exclusions (bool random)
{
    if (!context.store_setting)
        return;

    juce::StringArray excluded;

    for (auto* p : params)
        if (p != nullptr && !(random ? p->random_include : p->morph_include))
            excluded.add (juce::String (p->index));

    const auto* key = random ? exclude_random_key : exclude_morph_key;

    // With nothing excluded the old list must go too, or it comes back at the next start.
    if (!excluded.isEmpty())
        context.store_setting (key, excluded.joinIntoString (list_separator));
    else if (context.remove_setting)
        context.remove_setting (key);

    context.store_setting (random_sections_key, sections_text (random_sections));
    context.store_setting (morph_sections_key, sections_text (morph_sections));
}
} // namespace qdk_midi
