/*
 * Holds a set of parameters, owns them through raw pointers and makes them findable by index,
 * canonical name, display name, identifier name and SysEx position. Registering or adopting a
 * parameter ends in place_param(), which takes the next index, gets the names from a cache shared
 * between sets, and fills the lookup maps and the block's buffer. SysEx blocks therefore have to
 * be added before the parameters that refer to them when an engine is attached. Settings are read
 * through callbacks in the context, which set_owner() installs. Changes reach listeners directly,
 * or through a locked queue emptied by an asynchronous update.
 */
#include "params/Parameters.h"
#include "params/ParameterRowNames.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MIDIProcessor_Interface.h"

#include "params/ParameterNames.h"

#include <cstring>
#include <string>
#include <string_view>

namespace qdk_midi
{
namespace
{
constexpr auto show_dirty_key = "param_show_dirty";
// Parameters in this sub-block are marked remote by place_param(), whatever their definition says.
constexpr int remote_block_sub = 10;

// Field widths of the SysEx key, from the most significant field down. The sum stays below
// 64 bits so that every key is a positive signed number.
constexpr int key_bits_block_key = 10;
constexpr int key_bits_block_sub = 8;
// Stored as offset + 1, so offsets from -1 to 2097150 fit. All widths together are 10 + 8 + 21 + 8
// + 8 + 8 = 63, which leaves the sign bit clear and -1 free to mean "no key".
constexpr int key_bits_offset = 21;
constexpr int key_bits_type = 8;
constexpr int key_bits_bit = 8;

// The shift is done in 64 bits. Negative numbers are refused because their sign bits would
// overwrite the fields above them in the key.
bool fits_bits (juce::int64 v, int bits)
{
    return v >= 0 && v < (juce::int64 (1) << bits);
}

// A context whose callbacks are not set yields false for both options instead of calling an empty
// function.
Naming_Options naming_options (const Parameter_Context& context)
{
    static const juce::String acronyms_flag ("capitalise_acronymns");
    Naming_Options options;
    options.capitalise_acronyms = context.has_feature_flag ? context.has_feature_flag (acronyms_flag) : false;
    options.corvalt_family = context.is_corvalt_family ? context.is_corvalt_family() : false;
    return options;
}
} // namespace

Parameters::Parameters (const juce::String& set_name)
    : Storage_Base (storage_element_tag)
    , name (set_name.isEmpty() ? juce::String ("Default") : set_name)
    , sysex_templates (std::make_unique<Sysex_Template_Table>())
{
    // Installs the context callbacks at once, so that a set without an owner already reads the
    // process-wide settings.
    set_owner (nullptr);
}

// Replaces all the context callbacks together. Each captures the owner pointer by value, so a
// change of owner needs another call here; assigning owner_app alone would leave them reading the
// old settings.
void Parameters::set_owner (qdk_app::AudioApp_Interface* owner)
{
    owner_app = owner;

    // Without an owner, settings and flags come from the process-wide settings object, read afresh
    // on every call (it may be replaced while the set lives). An owner's settings object lives as
    // long as the owner, which outlives this set.
    const auto settings = [owner]() -> std::shared_ptr<qdk_app::AppState>
    {
        if (owner == nullptr)
            return qdk_app::global_app_state();

        // The aliasing constructor with an empty first pointer gives a shared_ptr that owns
        // nothing, so releasing it never deletes the owner's settings. A null settings pointer
        // stays null and fails the callers' tests.
        return std::shared_ptr<qdk_app::AppState> (std::shared_ptr<qdk_app::AppState>(), owner->get_app_state());
    };

    context.get_bool_setting = [settings] (const juce::String& key)
    {
        // The text is read as a number: "1" is true, while a missing setting, "0" or a word such
        // as "true" gives false.
        if (auto state = settings())
            return state->get_setting_string (key, "0").getIntValue() != 0;

        return false;
    };

    context.has_feature_flag = [settings] (const juce::String& flag)
    {
        if (auto state = settings())
            return state->get_flag (flag);

        return false;
    };

    context.is_corvalt_family = [settings]
    {
        if (auto state = settings())
            return state->get_device_name() == "Corvalt";

        return false;
    };

    context.is_external_instance = [owner] { return owner != nullptr && owner->is_external_instance(); };

    // An empty optional means the setting does not exist, which callers can tell apart from a
    // setting stored as empty text.
    context.find_setting = [settings] (const juce::String& key) -> std::optional<juce::String>
    {
        if (auto state = settings(); state != nullptr && state->has_setting (key))
            return state->get_setting (key).toString();

        return std::nullopt;
    };

    context.store_setting = [settings] (const juce::String& key, const juce::String& text)
    {
        if (auto state = settings())
            state->set_setting (key, text, false);
    };

    context.remove_setting = [settings] (const juce::String& key)
    {
        if (auto state = settings())
            state->remove_setting (key);
    };
}

Parameters::~Parameters()
{
    // Must come first: an update still pending would otherwise run on a set whose parameters are
    // gone. The host parameters are detached next, while the parameters still exist.
    cancelPendingUpdate();
    detach_host_parameters();

    for (auto& p : params)
    {
        delete p;
        p = nullptr;
    }

    params.clear();
    host_entries.clear();
    by_index.clear();
    next_index = 0;
    sysex_templates.reset();
}

//==============================================================================
Sysex_Buffer& Parameters::add_sysex_template (int block_key, int block_sub, const juce::String& buffer_name)
{
    // Adding the same pair again returns the buffer already there with its name replaced; the
    // parameters filed in it stay.
    auto& buffer = sysex_templates->buffers[template_key (block_key, block_sub)];
    buffer.name = buffer_name;
    return buffer;
}

Sysex_Buffer* Parameters::find_sysex_template (int block_key, int block_sub)
{
    auto it = sysex_templates->buffers.find (template_key (block_key, block_sub));
    return it == sysex_templates->buffers.end() ? nullptr : &it->second;
}

// Packs the fields with the most significant first, so keys sort by block, then offset, type and
// bits. Bits are stored plus one: a whole byte gives 0 and 0, bit 3 alone gives 4 and 4, bits 0 to
// 3 give 1 and 4. A field too large for its width makes the whole key -1, since it would spill
// into its neighbour and could equal another parameter's key.
juce::int64 Parameters::make_sysex_key (int block_key, int block_sub, int offset, int type, int bit_first, int bit_last)
{
    // A whole byte (-1) sorts before bit fields of the same offset; a single bit ends where it starts.
    const juce::int64 first = (juce::int64) bit_first + 1;
    const juce::int64 last = (juce::int64) (bit_last == -1 ? bit_first : bit_last) + 1;
    const juce::int64 off = (juce::int64) offset + 1;

    if (!fits_bits (block_key, key_bits_block_key) || !fits_bits (block_sub, key_bits_block_sub) ||
        !fits_bits (off, key_bits_offset) || !fits_bits (type, key_bits_type) || !fits_bits (first, key_bits_bit) ||
        !fits_bits (last, key_bits_bit))
        return -1;

    juce::int64 key = block_key;
    key = (key << key_bits_block_sub) | block_sub;
    key = (key << key_bits_offset) | off;
    key = (key << key_bits_type) | type;
    key = (key << key_bits_bit) | first;
    key = (key << key_bits_bit) | last;
    return key;
}

//==============================================================================
bool Parameters::register_param (Parameter& p, int)
{
    // Places a copy, so the caller keeps its parameter and may register it again. The index given
    // to the copy is also written to the caller's object.
    return place_param (p, false);
}

bool Parameters::adopt_param (Parameter&& p)
{
    // On success the contents are moved out of p; on refusal p keeps them.
    return place_param (p, true);
}

bool Parameters::adopt_param (std::unique_ptr<Parameter> built)
{
    if (built == nullptr)
        return false;

    // The reference is taken before the pointer is handed over, because dereferencing built in the
    // same call could happen after the move. If the parameter is refused, the object is destroyed
    // with the pointer.
    auto& p = *built;
    return place_param (p, true, std::move (built));
}

bool Parameters::place_param (Parameter& p, bool take_contents, std::unique_ptr<Parameter> built)
{
    // Copied out because p may have been moved from by the time the block numbers are needed again
    // below.
    const int block_key = p.midi.block_key;
    const int block_sub = p.midi.block_sub;
    Sysex_Buffer* buffer = nullptr;

    // A parameter whose SysEx block was never registered cannot be placed: refuse it before it
    // takes an index, so that indexes stay dense.
    if (midi_processor != nullptr && block_sub != -1)
    {
        buffer = find_sysex_template (block_key, block_sub);

        if (buffer == nullptr)
        {
            DBG ("register_param: no SysEx block " << block_key << "/" << block_sub << " for " << p.path);
            return false;
        }
    }

    p.index = next_index++;

    // The names depend only on the prefix, the group, the segment and the naming settings, so
    // a row named before (by this set or another) takes the names remembered then.
    // The settings the names depend on are read once per build, at its first row: reading them
    // goes through the settings object for every row otherwise.
    if (p.index == 0 || !build_naming.has_value())
        build_naming = naming_options (context);

    const auto options = *build_naming;
    // Two caches are tried in turn: the names last used at this position, which needs no key to be
    // built, then the shared cache by text. Names are made only when both miss. The naming options
    // are compared too, since the same words give different names under other settings.
    auto& row = Name_Cache::row_names (p.index);
    std::shared_ptr<const Derived_Names> remembered;

    if (row.names != nullptr && Name_Cache::same_text (row.group, p.path_seg2) &&
        Name_Cache::same_text (row.segment, p.path_seg3) && Name_Cache::same_text (row.prefix, p.prefix) &&
        row.options.capitalise_acronyms == options.capitalise_acronyms &&
        row.options.corvalt_family == options.corvalt_family)
    {
        remembered = row.names;
    }
    else
    {
        // Kept per thread so that its storage is reused from row to row. The zero bytes keep the
        // parts apart: without them "ab" + "c" and "a" + "bc" would share an entry.
        thread_local std::string cache_key;
        cache_key.assign (p.prefix.toRawUTF8());
        cache_key += '\0';
        cache_key += p.path_seg2.toRawUTF8();
        cache_key += '\0';
        cache_key += p.path_seg3.toRawUTF8();
        cache_key += '\0';
        cache_key += options.capitalise_acronyms ? '1' : '0';
        cache_key += options.corvalt_family ? '1' : '0';

        remembered = Name_Cache::find (cache_key);

        if (remembered == nullptr)
        {
            Derived_Names made;
            // Group "osc" and segment "wave" give "osc::wave" and the key "osc_wave"; a prefix "a"
            // makes the full name "a::osc::wave".
            const juce::String group_and_segment = p.path_seg2 + "::" + p.path_seg3;
            const juce::String full_name = p.prefix.isEmpty() ? group_and_segment : p.prefix + "::" + group_and_segment;
            made.key = p.path_seg2 + "_" + p.path_seg3;
            made.title = p.path_seg3;
            made.canonical = make_names (full_name, made.display_words, made.ident_words, made.short_ident_words,
                                         made.title, made.key);
            // Hashes are taken after make_names() has filled the texts. They are stored with the
            // names so that later placements can insert into the maps without hashing again.
            made.canonical_hash = Name_Map<Parameter*>::hash_of (made.canonical);
            made.ident_hash = Name_Map<Parameter*>::hash_of (made.ident_words);
            remembered = Name_Cache::add (cache_key, std::move (made));
        }

        row.names = remembered;
        // A path of one segment ("/morph") leaves an empty second word: hosts show the name as it is.
        row.display_name = remembered->display_words.trimEnd();
        // Hashed from the trimmed text, because the map is keyed by the trimmed name.
        row.display_hash = Name_Map<Parameter*>::hash_of (row.display_name);
        row.prefix = p.prefix;
        row.group = p.path_seg2;
        row.segment = p.path_seg3;
        row.options = options;
    }

    const auto& derived = *remembered;
    const auto& canonical = derived.canonical;
    const auto& display_words = derived.display_words;
    const auto& segment = derived.title;

    // Takes over the built object itself, moves the contents or copies them. From here on use c,
    // not p, which may be empty.
    auto* c = built != nullptr ? built.release() : take_contents ? new Parameter (std::move (p)) : new Parameter (p);
    c->make_own_invoker();
    c->owner = this;

    // In a rebuild the parameter replaced at this position usually carries the same names, in
    // the same buffers: those move over from it (see retiring_at).
    auto* retiring = retiring_at (c->index);
    // Points at the same field of the retiring parameter, or is null when there is none to take
    // text from.
    const auto from_retiring = [retiring] (juce::String Param_Name_Def::*field)
    { return retiring != nullptr ? &(retiring->names.*field) : nullptr; };

    Name_Cache::share_text (c->name, canonical);
    Name_Cache::share_text (c->names.name_path, canonical, from_retiring (&Param_Name_Def::name_path));
    Name_Cache::share_text (c->names.display_name, row.display_name, from_retiring (&Param_Name_Def::display_name));

    // The leading underscore makes these names differ from the cached ones, so they are built here
    // instead of shared.
    if (c->midi.name_flag_a || c->midi.name_flag_b)
    {
        c->names.ident_name = "_" + derived.ident_words;
        c->names.short_ident_name = "_" + derived.short_ident_words;
    }
    else
    {
        Name_Cache::share_text (c->names.ident_name, derived.ident_words, from_retiring (&Param_Name_Def::ident_name));
        Name_Cache::share_text (c->names.short_ident_name, derived.short_ident_words,
                                from_retiring (&Param_Name_Def::short_ident_name));
    }

    if (c->names.key_name.isEmpty())
        Name_Cache::share_text (c->names.key_name, derived.key, from_retiring (&Param_Name_Def::key_name));

    // A label takes the place of the segment as title; the fallback below still keeps the segment.
    Name_Cache::share_text (c->names.title, c->labels.label.isNotEmpty() ? c->labels.label : segment,
                            from_retiring (&Param_Name_Def::title));

    if (c->names.title_fallback.isEmpty())
        Name_Cache::share_text (c->names.title_fallback, segment, from_retiring (&Param_Name_Def::title_fallback));

    if (c->names.alt_name.isEmpty())
        Name_Cache::share_text (c->names.alt_name, display_words, from_retiring (&Param_Name_Def::alt_name));

    // Grows the list in step with the index, so that the slot filled further down exists: index 2
    // needs a size of 3. Until then the slot is null, which the loops over params skip.
    params.push_back (nullptr);
    // A later parameter of the same name replaces the earlier one in the lookup, though both stay
    // in params.
    by_name.with_hash (canonical, derived.canonical_hash) = c;
    by_display_name.with_hash (c->names.display_name, row.display_hash) = c;

    if (!(block_key == 1 && block_sub == 1))
    {
        // The stored hash belongs to the name without its underscore and would file this one
        // wrongly, so the map hashes it afresh.
        if (c->midi.name_flag_a || c->midi.name_flag_b)
            by_ident_name[c->names.ident_name] = c;
        else
            by_ident_name.with_hash (c->names.ident_name, derived.ident_hash) = c;
    }

    if (c->midi.bipolar)
        c->midi.alt_offset = c->midi.bipolar_offset;

    // -1 stands for no offset. Any other value switches to offset mode, where conversion adds
    // alt_offset on sending and subtracts it on reading: for a plain bipolar parameter with 64,
    // value -10 travels as 54 and comes back as -10.
    if (c->midi.bipolar_offset != -1)
    {
        c->offset_mode = true;

        if (c->midi.bipolar)
            c->midi.alt_offset = c->midi.bipolar_offset;

        c->midi.bipolar_offset = -1;
    }

    params[(size_t) c->index] = c;

    if (block_sub == remote_block_sub)
        c->midi.remote = true;

    // With an engine and a sub-block, buffer is known to be set, as a missing one was refused at
    // the top. The parameter records its key only if the buffer accepted it, so sysex_key never
    // names an entry that was turned down.
    if (!c->midi.no_sysex && midi_processor != nullptr && block_key != -1 && block_sub != -1)
    {
        const auto k = make_sysex_key (block_key, block_sub, c->midi.sysex_offset, c->midi.type, c->midi.bit_first,
                                       c->midi.bit_last);

        if (k != -1 && buffer->by_sysex_key.add (k, c->index))
            c->sysex_key = k;
    }

    by_index.insert_or_assign (by_index.end(), c->index, c); // indexes rise: the end is the place

    if (buffer != nullptr)
    {
        // Parameters without a SysEx key are filed here as well, including those flagged no_sysex.
        buffer->by_offset.add (c->midi.sysex_offset, c);
        buffer->by_name.with_hash (canonical, derived.canonical_hash) = c;
    }

    return true;
}

juce::String Parameters::make_names (const juce::String& full_name, juce::String& display_words,
                                     juce::String& ident_words, juce::String& short_ident_words,
                                     juce::String& name_segment, juce::String& key)
{
    return qdk_midi::make_names (full_name, display_words, ident_words, short_ident_words, name_segment, key,
                                 naming_options (context));
}

//==============================================================================
Parameter* Parameters::find_param (const juce::String& key, bool by_display, bool by_ident) const
{
    // The identifier map wins when both flags are set; with neither, the canonical name is looked
    // up.
    const auto& map = by_ident ? by_ident_name : (by_display ? by_display_name : by_name);
    auto it = map.find (key);
    return it == map.end() ? nullptr : it->second;
}

qdk_app::Sysex_Block Parameters::get_current_block() const
{
    return midi_processor != nullptr ? midi_processor->get_current_block() : qdk_app::Sysex_Block{};
}

Parameter* Parameters::get_param (int i) const
{
    return (i >= 0 && i < (int) params.size()) ? params[(size_t) i] : nullptr;
}

Parameter* Parameters::find_param_by_control (juce::Component* c) const
{
    // The parent is compared too, so a component directly inside a parameter's control finds that
    // parameter. Deeper nesting is not followed.
    if (c == nullptr)
        return nullptr;

    for (auto* p : params)
        if (p != nullptr && p->control != nullptr && (p->control == c || p->control == c->getParentComponent()))
            return p;

    return nullptr;
}

juce::String Parameters::get_part_path (const juce::String& path, int part) const
{
    // Parts count from 0 here and from 1 in the path: part 0 of "/x" becomes the prefix followed
    // by "1/x". -1 leaves the path as it is.
    return part == -1 ? path : part_prefix + juce::String (part + 1) + path;
}

// Sorts the parameters into lists by group, in index order. It only appends, so running it again
// over a filled name_groups would list each parameter twice.
void Parameters::build_name_groups()
{
    // Rows of one group are declared together, so the last group's list is usually the one. The
    // group of the name at a position is remembered from the last build, which nearly always
    // placed the same name there.
    const char* last_group = nullptr;
    // Points into name_groups, and is fetched again whenever the group changes, the one moment at
    // which the map can grow.
    juce::Array<Parameter*>* last_list = nullptr;

    for (size_t i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];

        if (p == nullptr)
            continue;

        auto& row = Name_Cache::row_names ((int) i);

        if (!Name_Cache::same_text (row.grouped_name, p->name))
        {
            // Canonical names begin with "/": the group is the first segment after it.
            const char* body = p->name.toRawUTF8();

            if (*body == '/')
                ++body;

            const char* slash = std::strchr (body, '/');
            // "/osc/wave" gives "osc"; a name without a second slash, such as "/morph", is its own
            // group.
            const auto length = slash != nullptr ? (size_t) (slash - body) : std::strlen (body);
            row.group_key = Name_Cache::intern (std::string_view (body, length));
            row.grouped_name = p->name;
        }

        const char* group = row.group_key.toRawUTF8();

        // Equal pointers settle the usual case without comparing text. last_list is tested first
        // because last_group is still null on the first row.
        if (last_list == nullptr || (group != last_group && std::strcmp (group, last_group) != 0))
        {
            last_group = group;
            last_list = &name_groups[row.group_key];
        }

        last_list->add (p);
    }
}

void Parameters::reserve_params (int count)
{
    // A negative count reserves nothing. Only blocks already added are reserved, each for the full
    // count, since how the parameters divide among them is not known yet.
    const auto n = (size_t) juce::jmax (0, count);
    params.reserve (n);
    by_name.reserve (n);
    by_display_name.reserve (n);
    by_ident_name.reserve (n);

    if (sysex_templates != nullptr)
        for (auto& [key, buffer] : sysex_templates->buffers)
            buffer.by_name.reserve (n);
}

void Parameters::refresh_linked_controls (const Parameter& changed)
{
    for (auto* q : params)
    {
        if (q == nullptr)
            continue;

        // Both the old and the new value count: after a change from 5 to 9, the controls pointing
        // at 5 and those pointing at 9 have to redraw.
        const bool points_at = q->midi.dest_id == changed.get_previous() || q->midi.dest_id == changed.get_value();

        if (points_at && q->midi.dest_group2 == changed.instance)
            if (auto* c = dynamic_cast<Parameter::Control_Interface*> (q->control))
                c->show_destination();
    }
}

void Parameters::add_listener (Listener* l)
{
    if (l != nullptr)
        listeners.add (l); // the list ignores duplicates
}

void Parameters::notify_listeners (Parameter* p)
{
    // Runs the listeners on the calling thread. Parameter::deliver_change() calls this from the
    // message thread and marks the set as changed when on any other.
    listeners.call ([p] (Listener& l) { l.parameter_changed (p); });
}

bool Parameters::has_mappings() const
{
    if (mod_dest_lists.empty())
        return false;

    // Editions always make list 0 first; without it there is nothing mapped.
    auto it = mod_dest_lists.find (0);
    return it != mod_dest_lists.end() && !it->second.entries.empty();
}

// Parts count from 1 here, with 0 for none, unlike get_part_path(), which counts from 0.
void Parameters::set_name_suffix (int part)
{
    if (part == 0)
        clear_name_suffix();
    else
        selected_part_prefix = part_prefix + juce::String (part);
}

bool Parameters::get_show_dirty_setting() const
{
    return context.get_bool_setting ? context.get_bool_setting (show_dirty_key) : false;
}

bool Parameters::is_external_instance() const
{
    return context.is_external_instance ? context.is_external_instance() : false;
}

//==============================================================================
void Parameters::queue_listener_call (const Pending_Call& call)
{
    {
        // The liveness token is taken while the parameter still exists, so a delivery can later
        // tell whether it has gone. A call without a parameter carries an empty token, which looks
        // the same as an expired one. The lock is released before the update is triggered.
        const juce::ScopedLock sl (pending_lock);
        pending_calls.emplace_back (call,
                                    call.parameter != nullptr ? call.parameter->get_liveness() : std::weak_ptr<int>());
    }

    // Several triggers before the message thread gets round to it lead to a single update, which
    // is why the calls are kept in a list.
    triggerAsyncUpdate();
}
} // namespace qdk_midi
