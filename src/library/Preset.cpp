/*
 * Holds a patch as integer values and texts keyed by parameter path, and moves them between the
 * live parameters, the SysEx image and XML. Storing copies the live parameters into the maps and
 * loading copies them back. Writing leaves out values equal to their defaults, so reading first
 * resets the patch and then applies the stored attributes. While a Preset_Defaults_Scope lives,
 * patches read on its thread share the gathered defaults and the attribute look-ups. Ratings and
 * other attributes kept by name belong to the owning bank, which is also told when a name may have
 * changed.
 */
#include "library/Preset.h"
#include "app/SafeXmlTree.h"
#include "library/XmlValues.h"

#include "app/AppState.h"
#include "app/MIDIProcessor_Interface.h"
#include "library/PatchXmlHelpers.h"
#include "library/Preset_Defaults_Scope.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cstring>
#include <typeindex>

namespace qdk_midi
{
namespace
{
constexpr auto tag_name_preset = "Preset";
constexpr auto empty_name = "<Empty>";
constexpr auto not_found_text = "<not found>";
constexpr auto second_part_prefix = "/s2";
constexpr auto first_part_prefix = "/s1";
constexpr auto own_value_prefix = "t";
constexpr auto favourites_bank_name = "Favourites";
constexpr auto favourites_item_prefix = "Patch_";
constexpr int device_patch_type = 1;
constexpr int raw_region_kind_chunk = 1;

// The bound control's flag word and the flag that asks for a redraw when a linked value loads.
constexpr auto control_flags_property = "control_flags";
constexpr int control_flag_link_redraw = 2;

bool app_flag (const char* flag)
{
    // Without an application state each flag reads as unset, so the features that depend on one
    // stay off.
    auto state = qdk_app::global_app_state();
    return state != nullptr && state->get_flag (flag);
}

/** "/vm<m+1>/dest<a..d>/": the stored assignment of a virtual macro's destination slot. */
juce::String vmacro_slot_path (int macro, int slot)
{
    // Macro 0 with slot 2 gives "/vm1/destc/". apply_vmacros appends "dest", "start", "end" or
    // "depth" to get the key of a stored value.
    return "/vm" + juce::String (macro + 1) + "/dest" + juce::String::charToString ((juce::juce_wchar) ('a' + slot)) +
           "/";
}

bool is_two_part_edition()
{
    auto state = qdk_app::global_app_state();

    if (state == nullptr)
        return false;

    const auto device = state->get_device_name();
    return device == "Corvalt" || device == "Didira";
}

//==============================================================================
// How the patch reads the parameter record: the path is the set's key (the canonical name), the
// patch type is the block key of the image the parameter lives in.
const juce::String& path_of (const Parameter& p)
{
    return p.name;
}
int patch_type_of (const Parameter& p)
{
    return p.midi.block_key;
}
int part_of (const Parameter& p)
{
    return p.midi.part;
}
bool is_text (const Parameter& p)
{
    return p.midi.type == Value_Type::text;
}
bool is_name (const Parameter& p)
{
    return p.midi.type == Value_Type::patch_name;
}
bool has_shared_name_mark (const Parameter& p)
{
    return p.midi.name_flag_a;
}
bool has_name_mark (const Parameter& p)
{
    return p.midi.name_flag_a || p.midi.name_flag_b;
}
bool is_outside_image (const Parameter& p)
{
    // A negative offset means the same as the flag: the image has no bytes for this parameter.
    return p.midi.no_sysex || p.midi.sysex_offset < 0;
}

// Values that live only in this system (remote parameters) stay in patches although the image
// has no place for them.
bool keeps_outside_image (const Parameter& p)
{
    return p.midi.remote;
}

// Text parameters start empty: the model has no other default text.
juce::String default_text_of (const Parameter&)
{
    return {};
}

bool is_stored_in_patches (Parameters& set, Parameter& p)
{
    return set.should_store (&p);
}

bool has_link (const Parameter& p)
{
    // An id of -1 marks an unused destination, so one id that is set is enough for a link.
    return p.midi.dest_id != -1 || p.midi.dest_id2 != -1;
}

bool control_wants_link_redraw (const Parameter& p)
{
    // The flag word lives on the component, which only the message thread may read.
    if (p.control == nullptr || !juce::MessageManager::existsAndIsCurrentThread())
        return false;

    return ((int) p.control->getProperties()[control_flags_property] & control_flag_link_redraw) != 0;
}

juce::String xml_name_of (const Parameter& p, bool full)
{
    // Writing and reading must use the same setting of full, because read puts the bank's item tag
    // in front of a name only when full is off.
    return (full || has_name_mark (p)) ? p.names.ident_name : p.names.short_ident_name;
}

int value_or (const Preset_Values& values, const juce::String& key, int fallback)
{
    auto it = values.find (key);
    return it == values.end() ? fallback : it->second;
}

/** One default a reset gathered: the parameter, the text of its path and the value. */
struct Gathered_Default
{
    const Parameter* parameter = nullptr;
    const void* path_text = nullptr;
    int value = 0;

    bool operator== (const Gathered_Default& o) const noexcept
    {
        // Compares the address of the path text and not its characters. That is reliable because
        // Laid_Out_Defaults::paths shares the old strings and keeps them alive, so a different
        // text cannot turn up at a remembered address.
        return parameter == o.parameter && path_text == o.path_text && value == o.value;
    }
};

/** The defaults of a reset, laid out for the value store: paths in order with their values, and
    the changes a checked reset of an empty patch counts. Every patch of a bank gathers the same
    defaults, so the last result is kept per thread and handed out again while they stay the same.
*/
struct Laid_Out
{
    std::shared_ptr<const Preset_Values::Layout> layout;
    std::vector<int> values;
    int changes = 0;
};

struct Laid_Out_Defaults
{
    std::vector<Gathered_Default> gathered;
    std::vector<juce::String> paths; // keeps the gathered path texts alive while they are compared
    Laid_Out laid;
};

// Sorts the gathered defaults by path, merges repeated paths and counts the changes. The result is
// a reference to thread-local data: it holds until the next call on this thread with other
// defaults, so a caller that wants to keep it has to copy it.
const Laid_Out& lay_out_defaults (const std::vector<Gathered_Default>& gathered)
{
    thread_local Laid_Out_Defaults last;

    // The layout test covers the first call, when an empty list would otherwise match the empty
    // initial state and return a result without a layout.
    if (last.laid.layout != nullptr && gathered == last.gathered)
        return last.laid;

    std::vector<std::pair<juce::String, int>> sorted;
    sorted.reserve (gathered.size());

    for (const auto& g : gathered)
        sorted.emplace_back (path_of (*g.parameter), g.value);

    // A path given twice keeps its last value, as one set_value after the other would.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<juce::String> keys;
    std::vector<int> values;
    int changes = 0;

    for (size_t k = 0; k < sorted.size(); ++k)
    {
        const auto& [path, d] = sorted[k];
        const bool repeat = k > 0 && sorted[k - 1].first == path;

        // Counts what separate checked stores into an empty patch would report. For one path given
        // the values 5, 5 and 7, the first 5 adds an entry, the second changes nothing and the 7
        // changes it, which makes 2.
        if (!repeat || sorted[k - 1].second != d)
            ++changes;

        if (repeat)
        {
            // The sort put equal paths side by side, so the last value pushed belongs to this same
            // path.
            values.back() = d;
        }
        else
        {
            keys.push_back (path);
            values.push_back (d);
        }
    }

    last.gathered = gathered;
    last.paths.clear();

    // These copies share the text storage of the parameter names, which keeps the addresses in
    // gathered valid for the next comparison.
    for (const auto& [path, d] : sorted)
        last.paths.push_back (path);

    // Built once per distinct set of defaults. store_defaults compares the layout pointer to
    // recognise a patch that already has exactly these keys.
    last.laid.layout = std::make_shared<const Preset_Values::Layout> (std::move (keys));
    last.laid.values = std::move (values);
    last.laid.changes = changes;
    return last.laid;
}

/** What a reset that only stores defaults gathers, as long as a Preset_Defaults_Scope lets
    the patches of its thread share it.
*/
struct Shared_Gathering
{
    // What a gathered list depends on. The dynamic type is included so that patches of different
    // classes do not share a list. Neither set_parameters nor only_dirty is here, because a reset
    // with one of them does not gather.
    struct Key
    {
        const Parameters* set = nullptr;
        std::type_index kind = typeid (void);
        int patch_type = 0;
        int part = -1;
        int version = -1;
        bool current_defaults = true;

        bool operator== (const Key& o) const noexcept
        {
            return set == o.set && kind == o.kind && patch_type == o.patch_type && part == o.part &&
                   version == o.version && current_defaults == o.current_defaults;
        }
    };

    Key key;
    std::vector<Gathered_Default> gathered;
    // Paths of the text parameters, which are reset one by one and so are kept apart from the
    // integer defaults.
    std::vector<juce::String> text_paths;
    Laid_Out laid;
};

/** Which parameter each stored attribute name reads into (null: none), found once per name while
    a Preset_Defaults_Scope lives: the files of a bank name the same parameters.
*/
struct Attribute_Lookup
{
    const Parameters* set = nullptr;
    std::type_index kind = typeid (void);
    // Part of the match, because the same attribute name leads to another parameter under another
    // bank's item tag.
    juce::String tag_prefix;
    bool full = false;
    bool favourites = false;
    Name_Map<Parameter*> found;

    /** The names in the order the last document gave them, with their parameters: the files of a
        bank list their values in the same order, so a name is mostly matched by one comparison.
    */
    std::vector<std::pair<std::string, Parameter*>> by_position;
};

struct Defaults_Sharing
{
    // Number of open scopes on this thread. Sharing is on while it is above 0.
    int depth = 0;
    std::vector<Shared_Gathering> kept; // a bank holds one or two kinds of patch
    // Held by pointer, because read keeps a raw pointer to its look-up and the look-up must not
    // move when the vector grows.
    std::vector<std::unique_ptr<Attribute_Lookup>> lookups;
};

Defaults_Sharing& defaults_sharing()
{
    // One instance per thread, so no lock is needed, and a scope on one thread has no effect on
    // patches read on another.
    thread_local Defaults_Sharing sharing;
    return sharing;
}

// The result points into a vector, so it holds only until the next keep_shared_gathering call on
// this thread or the end of the outermost scope.
const Shared_Gathering* find_shared_gathering (const Shared_Gathering::Key& key)
{
    auto& sharing = defaults_sharing();

    if (sharing.depth == 0)
        return nullptr;

    for (const auto& g : sharing.kept)
        if (g.key == key)
            return &g;

    return nullptr;
}

void keep_shared_gathering (Shared_Gathering gathering)
{
    // Outside a scope the gathering is dropped, since nothing would clear it later.
    if (auto& sharing = defaults_sharing(); sharing.depth > 0)
        sharing.kept.push_back (std::move (gathering));
}

/** The shared attribute look-up for these settings, or null outside a Preset_Defaults_Scope. */
Attribute_Lookup* shared_attribute_lookup (const Parameters* set, std::type_index kind, const juce::String& tag_prefix,
                                           bool full, bool favourites)
{
    auto& sharing = defaults_sharing();

    if (sharing.depth == 0)
        return nullptr;

    // All five settings have to match, since each of them can change which parameter a name leads
    // to.
    for (auto& l : sharing.lookups)
        if (l->set == set && l->kind == kind && l->tag_prefix == tag_prefix && l->full == full &&
            l->favourites == favourites)
            return l.get();

    auto made = std::make_unique<Attribute_Lookup>();
    made->set = set;
    made->kind = kind;
    made->tag_prefix = tag_prefix;
    made->full = full;
    made->favourites = favourites;
    sharing.lookups.push_back (std::move (made));
    return sharing.lookups.back().get();
}

/** Stores the gathered defaults; with check, the changes one store after the other would count. */
int store_defaults (Preset_Values& values, const std::vector<Gathered_Default>& gathered, const Laid_Out& laid,
                    bool check)
{
    if (gathered.empty())
        return 0;

    if (values.empty())
    {
        // An empty patch takes the laid-out keys and values whole, and the number of changes is
        // already known from the layout step.
        values.assign_all (laid.layout, laid.values);
        return check ? laid.changes : 0;
    }

    // The same layout means the same keys in the same order, so the values can be overwritten in
    // one go. A checked reset cannot take this way, because it has to compare each old value.
    if (!check && values.get_layout() == laid.layout)
    {
        values.set_all (laid.values);
        return 0;
    }

    int changes = 0;

    for (const auto& g : gathered)
    {
        // try_emplace leaves an existing entry as it is, so the old value can still be compared
        // before the assignment below replaces it.
        const auto [it, added] = values.try_emplace (path_of (*g.parameter), g.value);

        if (check && (added || it->second != g.value))
            ++changes;

        it->second = g.value;
    }

    return changes;
}
} // namespace

//==============================================================================
Preset_Defaults_Scope::Preset_Defaults_Scope()
{
    // Scopes may nest. The inner ones only raise and lower the count, and the shared data lives
    // until the outermost one ends.
    ++defaults_sharing().depth;
}

Preset_Defaults_Scope::~Preset_Defaults_Scope()
{
    auto& sharing = defaults_sharing();

    if (--sharing.depth == 0)
    {
        // The kept data holds raw pointers to the parameter set and its parameters, so it must not
        // outlive the scope. For the same reason the set has to stay alive and unchanged while a
        // scope is open.
        sharing.kept.clear();
        sharing.lookups.clear();
    }
}

bool Preset_Defaults_Scope::is_active() noexcept
{
    return defaults_sharing().depth > 0;
}

//==============================================================================
Preset::Preset (qdk_app::MIDIProcessor_Interface* midi_processor, int slot_index, const juce::String& preset_name,
                const juce::String& image_type_name)
    : qdk_app::Storage_Base (tag_name_preset)
    , processor (midi_processor)
    , index (slot_index)
    , name (preset_name)
    , image (image_type_name)
    , parameters (midi_processor != nullptr ? midi_processor->get_parameters() : nullptr)
    , services (Preset_Services::find (midi_processor))
{
    // One entry per macro from the start, so that the names can be set and read by macro number.
    for (int i = 0; i < vmacro_count; ++i)
        vmacro_names.add ({});

    if (services != nullptr)
    {
        // The configuration at construction decides whether the patch has motion and sequence
        // data. Later code takes a null pointer to mean that the patch has none and skips that
        // part.
        if (const auto* config = services->get_motion_config())
        {
            if (config->motion_flag != 0)
                motion = std::make_unique<MotionData> (*config);

            if (config->sequencer_flag != 0)
                sequence = std::make_unique<SynthSeqData>();
        }
    }
}

Preset::~Preset()
{
    // A pending callback would otherwise run handleAsyncUpdate on a destroyed patch. Notifications
    // still in the queue are not delivered.
    cancelPendingUpdate();
}

//==============================================================================
juce::String Preset::get_name (bool labelled, bool label_option) const
{
    // Slot 4 named "Lead" reads "5: Lead" with the label text that get_slot_label gives here.
    return labelled ? get_slot_label (index, label_option) + ": " + name : name;
}

void Preset::set_name (const juce::String& new_name, bool into_image)
{
    name = new_name;

    // A caller that took the name from the image passes false, which leaves the image bytes alone.
    if (into_image && services != nullptr)
        services->write_image_name (image, new_name);

    notify_owner_names_changed();
}

juce::String Preset::get_slot_label (int slot_index, bool) const
{
    return juce::String (slot_index + 1);
}

juce::String Preset::get_number_text (int n) const
{
    // The argument -1 asks for this patch's own number, counted from 1: index 4 gives "5". Another
    // argument is shown as it is, so 7 gives "7".
    return juce::String (n == -1 ? index + 1 : n);
}

int Preset::get_default_for_version (const Parameter& p, int) const
{
    // The version makes no difference here: older files get the current defaults too.
    return p.get_default_raw();
}

//==============================================================================
bool Preset::set_value (const juce::String& path, int value, bool check)
{
    // One lookup: a patch read or reset sets every value of the set.
    const auto [it, added] = values.try_emplace (path, value);
    // Without check the answer is false even when the value did change, so callers that count or
    // react to changes must pass true.
    const bool changed = check && (added || it->second != value);
    it->second = value;
    return changed;
}

bool Preset::set_string_value (const juce::String& path, const juce::String& text, bool check)
{
    auto it = texts.find (path);
    const bool changed = check && (it == texts.end() || it->second != text);

    // An empty text does not add an entry. load_gui reads a missing entry as empty text.
    if (text.isNotEmpty())
        texts[path] = text;
    else if (changed && it != texts.end())
        texts.erase (it);

    return changed;
}

bool Preset::has_value (const juce::String& path) const
{
    return values.count (path) != 0 || texts.count (path) != 0;
}

juce::String Preset::get_string_value (const juce::String& path) const
{
    auto it = texts.find (path);
    // A missing path gives the marker text and not an empty string, so a caller can tell the two
    // apart.
    return it == texts.end() ? juce::String (not_found_text) : it->second;
}

void Preset::clear (const juce::String& new_name)
{
    values.clear();
    texts.clear();
    name = new_name;
}

int Preset::get_int_for_part (const juce::String& path, int part, const juce::String& prefix) const
{
    // Part 1 with prefix "s" turns "/level" into "/s2/level". With part -1 the path is used
    // unchanged and the prefix is ignored.
    const auto key = part == -1 ? path : "/" + prefix + juce::String (part + 1) + path;
    return value_or (values, key, missing_value);
}

int Preset::get_int_for_part_or_zero (const juce::String& path, int part, const juce::String& prefix) const
{
    const int v = get_int_for_part (path, part, prefix);
    return v == missing_value ? 0 : v;
}

int Preset::get_value (const juce::String& path, int default_value) const
{
    return value_or (values, path, default_value);
}

//==============================================================================
bool Preset::owner_is_named (const juce::String& bank_name) const
{
    return owner != nullptr && owner->get_name() == bank_name;
}

bool Preset::owner_holds_all_parts() const
{
    auto* first = owner != nullptr ? owner->get (0) : nullptr;
    // The bank's first patch answers for the whole bank.
    return first != nullptr && first->all_parts;
}

void Preset::notify_owner_names_changed()
{
    if (owner != nullptr)
        owner->set_names_dirty (false);
}

void Preset::mark_modified()
{
    notify_owner_names_changed();
}

void Preset::auto_save()
{
    if (services != nullptr)
        services->auto_save (index);
}

//==============================================================================
int Preset::get_category (bool own_value) const
{
    if (owner == nullptr)
        return own_value ? -1 : 0;

    // The patch's own value lies under the bank's category path, with -1 for none. Otherwise the
    // bank's record for this name answers, with 0 for none. The two fallbacks differ, so callers
    // must not mix them up.
    if (own_value)
    {
        const auto path = owner->get_category_path();
        return has_value (path) ? get_int_for_part (path, -1, own_value_prefix) : -1;
    }

    const auto* record = owner->find_attributes (name);
    return record != nullptr ? record->category : 0;
}

int Preset::get_genre (bool own_value) const
{
    if (owner == nullptr)
        return own_value ? -1 : 0;

    // Follows the same two sources and the same fallbacks as get_category.
    if (own_value)
    {
        const auto path = owner->get_genre_path();
        return has_value (path) ? get_int_for_part (path, -1, own_value_prefix) : -1;
    }

    const auto* record = owner->find_attributes (name);
    return record != nullptr ? record->genre : 0;
}

int Preset::get_rating() const
{
    const auto* record = owner != nullptr ? owner->find_attributes (name) : nullptr;
    // A name without a record gives -1 here, unlike the 0 that category and genre use.
    return record != nullptr ? record->rating : -1;
}

juce::String Preset::get_attribute_text (const juce::String& key, const juce::String& default_value) const
{
    const auto* record = owner != nullptr ? owner->find_attributes (name) : nullptr;

    if (record == nullptr)
        return default_value;

    auto it = record->extras.find (key);
    return it == record->extras.end() ? default_value : it->second;
}

bool Preset::has_attributes (const juce::String& key) const
{
    const auto* record = owner != nullptr ? owner->find_attributes (name) : nullptr;
    return record != nullptr && record->extras.count (key) != 0;
}

void Preset::set_rating (int rating, bool for_all_of_name, bool save)
{
    if (owner == nullptr)
        return;

    if (for_all_of_name)
    {
        owner->set_rating_for_name (name, rating, save);
        return;
    }

    owner->attributes_for (name).rating = rating;

    if (save)
        owner->save_attributes();
}

void Preset::set_category (int category, bool in_parameters, bool for_all_of_name, bool save)
{
    set_attribute_field (false, category, in_parameters, for_all_of_name, save);
}

void Preset::set_genre (int genre, bool in_parameters, bool for_all_of_name, bool save)
{
    set_attribute_field (true, genre, in_parameters, for_all_of_name, save);
}

// The value goes to one of three places, tested in this order: all patches of this name through
// the bank, this patch's own values together with the live parameter, or the bank's record for the
// name. Saving differs too: the bank call takes the save flag itself, the second way saves the
// patch slot through auto_save, and the third saves the bank's attributes.
void Preset::set_attribute_field (bool genre, int value, bool in_parameters, bool for_all_of_name, bool save)
{
    if (owner == nullptr)
        return;

    if (for_all_of_name)
    {
        if (genre)
            owner->set_genre_for_name (name, value, in_parameters, save);
        else
            owner->set_category_for_name (name, value, in_parameters, save);

        return;
    }

    if (in_parameters)
    {
        const auto path = genre ? owner->get_genre_path() : owner->get_category_path();

        // Without the parameter the value is still kept with the patch.
        if (auto* p = parameters != nullptr ? parameters->find_param (path) : nullptr)
        {
            p->set_val (value, false);
            p->set_awaiting_update (true, false);
        }

        values[path] = value;

        if (save)
            auto_save();

        return;
    }

    // Has to be a reference: the conditional expression below picks one of its fields and assigns
    // to that field in the bank's record.
    auto& record = owner->attributes_for (name);
    (genre ? record.genre : record.category) = value;

    if (save)
        owner->save_attributes();
}

void Preset::apply_name_attributes()
{
    if (owner != nullptr)
        owner->apply_name_attributes (*this);
}

//==============================================================================
int Preset::load_from_sysex_buffer (bool with_name, bool flag, int part)
{
    if (processor == nullptr || services == nullptr)
        return -1;

    // With no part given, the bank's kind number serves as the part.
    if (part == -1 && owner != nullptr)
        part = owner->get_kind();

    // Emptied before decoding, so that entries the image does not supply cannot survive from the
    // previous contents.
    values.clear();
    texts.clear();

    const int result = services->set_preset_from_sysex (*this, image, part, false, flag);

    if (with_name)
    {
        const auto image_name = services->read_image_name (image);

        // An image without a name leaves the patch's current name in place. The name came from the
        // image, so it is not written back there.
        if (image_name.isNotEmpty())
            set_name (image_name, false);
    }

    return result;
}

int Preset::write_to_sysex_buffer (bool a, bool b)
{
    if (processor == nullptr || services == nullptr)
        return -1;

    return services->encode_preset (*this, image, image.patch_type, false, a, b);
}

void Preset::read_image_attributes()
{
    if (parameters == nullptr || services == nullptr || owner == nullptr)
        return;

    // Each image field is stored under the path from which get_category or get_genre reads the
    // patch's own value. A path without a parameter is skipped.
    const std::pair<juce::String, const char*> fields[] = {{owner->get_category_path(), "Category"},
                                                           {owner->get_genre_path(), "Genre"}};

    for (const auto& [path, value_name] : fields)
        if (auto* p = parameters->find_param (path))
            values[path] = services->get_sysex_buf (*p, image, value_name);
}

//==============================================================================
void Preset::copy_from (const qdk_app::Preset_Interface& other_interface, bool with_second_text)
{
    const auto* other = dynamic_cast<const Preset*> (&other_interface);

    // Another implementation of the interface, or the patch itself, is ignored.
    if (other == nullptr || other == this)
        return;

    // The image bytes, macro names, and motion and sequence data are not copied and stay those of
    // this patch.
    name = other->name;
    values = other->values;
    texts = other->texts;
    xy_slots = other->xy_slots;

    if (with_second_text)
        second_text = other->second_text;

    notify_owner_names_changed();
}

void Preset::swap_with (qdk_app::Preset_Interface& other_interface)
{
    auto* other = dynamic_cast<Preset*> (&other_interface);

    if (other == nullptr || other == this)
        return;

    std::swap (values, other->values);
    std::swap (texts, other->texts);
    std::swap (name, other->name);

    // The two patches may belong to different banks, so both owners have to hear of the new names.
    notify_owner_names_changed();
    other->notify_owner_names_changed();
}

//==============================================================================
int Preset::store_from_parameters (int part, bool only_dirty, bool update_dirty)
{
    // Tells a patch without a parameter set (-1) from one where nothing changed (0).
    if (parameters == nullptr)
        return -1;

    // In the session bank, patches of a type other than the device's are tied to part 0, whatever
    // the caller asks for. load_gui applies the same rule, so storing and loading use the same
    // parameters.
    if (image.patch_type != device_patch_type && owner_is_named (session_bank_name))
        part = 0;

    if (app_flag ("has_vmacro") && services != nullptr)
    {
        const int count = juce::jmin (vmacro_count, services->get_vmacro_count());

        for (int i = 0; i < count; ++i)
        {
            juce::String macro_name;
            bool in_use = false;

            // A macro that is not in use keeps the name the patch already has for it.
            if (!services->get_vmacro (i, macro_name, in_use) || !in_use)
                continue;

            while (vmacro_names.size() <= i)
                vmacro_names.add ({});

            vmacro_names.set (i, macro_name);
        }
    }

    int changes = 0;

    for (auto* p : parameters->params)
    {
        // Takes the parameters of this patch's type and part. A patch that holds all parts skips
        // the part test.
        if (p == nullptr || patch_type_of (*p) != image.patch_type || (!all_parts && part_of (*p) != part))
            continue;

        if (only_dirty)
        {
            if (!p->is_dirty())
                continue;

            // Cleared before the source is looked up, so the flag goes even when no source exists
            // and the parameter is skipped below.
            p->dirty = false;
        }

        const auto& path = path_of (*p);
        // The value is read from the parameter that map_path gives for the requested part, but it
        // is stored under the path of p. Paths that start with "/s2" already name their part and
        // are looked up unchanged.
        auto* source = parameters->find_param (path.startsWith (second_part_prefix) ? path : map_path (path, part));

        if (source == nullptr)
            continue;

        if (is_name (*p))
        {
            const auto text = source->get_text();
            set_name (text.isEmpty() ? juce::String (empty_name) : text, false);
        }
        else if (is_text (*p))
        {
            if (set_string_value (path, source->get_text(), true))
                ++changes;
        }
        else
        {
            int v = source->value;

            // A live value not yet set falls back to the parameter's default, and to 0 when the
            // default is missing too, so the marker itself is not stored in the patch.
            if (v == missing_value)
                v = source->midi.default_value;
            if (v == missing_value)
                v = 0;

            // A path the patch lacks compares as 0. With no entry, a live 0 is stored without
            // counting, while a live 5 is stored and counted as a change.
            const auto held = values.find (path);
            const int stored = held != values.end() ? held->second : 0;
            p->set_saved_value (stored);

            if (v == stored)
            {
                // A 0 the patch does not hold yet is kept all the same (not a change): reading it
                // back would otherwise give the parameter's default instead.
                if (held == values.end())
                    values[path] = v;
                continue;
            }

            // The live parameter now matches the patch, so its saved value moves along. The call
            // on p above recorded the old stored value.
            source->set_saved_value (v);
            values[path] = v;
            ++changes;
        }
    }

    if (update_dirty)
        parameters->update_dirty_state (true, nullptr);

    return changes;
}

void Preset::name_to_parameters (int part)
{
    if (parameters == nullptr)
        return;

    for (auto* p : parameters->params)
    {
        if (p == nullptr || !is_name (*p) || patch_type_of (*p) != image.patch_type ||
            (!all_parts && part_of (*p) != part))
            continue;

        if (auto* target = parameters->find_param (map_path (path_of (*p), part)))
            target->set_val (get_name (false, true), false);
    }
}

//==============================================================================
void Preset::apply_vmacros()
{
    if (processor == nullptr || services == nullptr || !app_flag ("has_vmacro"))
        return;

    const auto destinations = parameters != nullptr ? parameters->get_vmacro_destinations() : std::vector<Parameter*>{};

    // A key the patch lacks counts as 0 and is kept, so that the patch names every destination.
    auto stored = [this] (const juce::String& key) { return values.try_emplace (key, 0).first->second; };

    for (int m = 0; m < vmacro_count; ++m)
    {
        for (int slot = 0; slot < vmacro_slot_count; ++slot)
        {
            const auto base = vmacro_slot_path (m, slot);
            const int d = stored (base + "dest");

            // Destination numbers start at 1, and 0 means the slot is free. The way out comes
            // before the other three keys are asked for, so a free slot adds no more than its
            // "dest" entry to the patch.
            if (d == 0)
            {
                services->clear_vmacro_target (m, slot);
                continue;
            }

            const int start = stored (base + "start");
            const int end = stored (base + "end");
            const int depth = stored (base + "depth");

            // The number comes from a file: one outside the list names no destination.
            auto* target = d > 0 && d <= (int) destinations.size() ? destinations[(size_t) (d - 1)] : nullptr;
            // Number 3 picks destinations[2]. A number outside the list is passed on as a null
            // target with its range and depth.
            services->set_vmacro_target (m, slot, target, start, end, depth);
        }

        services->set_vmacro_name (m, vmacro_names[m]);
    }
}

// Puts the defaults into the patch in one of three ways: from a shared gathering, by gathering and
// storing in one step, or one value after the other when live parameters or dirty flags are
// involved. Values and texts count as changes only with check, and set_parameters reaches the live
// parameters only with check as well, because set_value and set_string_value report nothing
// without it. XY slots that are cleared count in either case.
int Preset::reset_to_defaults (const juce::String& new_name, bool only_dirty, bool set_parameters, bool check, int part,
                               int version)
{
    int changes = 0;

    if (parameters != nullptr)
    {
        const auto& prefix = parameters->part_prefix;
        const bool filter_on = part != -1;
        const auto filter_text = filter_on ? prefix + juce::String (part + 1) : juce::String();
        // Version -1 stands for the current defaults, and so does the bank's own version.
        const bool current_defaults = version == -1 || (owner != nullptr && version == owner->get_version());

        // A reset that only stores defaults (every patch a bank reads from its file) gathers them
        // and puts them in at once: a thousand separate stores cost more than the rest of the read.
        const bool gather = !set_parameters && !only_dirty;
        std::vector<Gathered_Default> gathered;
        std::vector<juce::String> text_paths;

        const Shared_Gathering::Key key{parameters, typeid (*this), image.patch_type, part, version, current_defaults};
        // The pointer stays valid throughout this call, because a new gathering is kept only when
        // none was found.
        const auto* shared = gather ? find_shared_gathering (key) : nullptr;

        if (shared != nullptr)
        {
            // Text parameters default to empty text.
            for (const auto& path : shared->text_paths)
                if (set_string_value (path, {}, check))
                    ++changes;

            changes += store_defaults (values, shared->gathered, shared->laid, check);
        }

        if (gather && shared == nullptr)
            gathered.reserve (parameters->params.size());

        // Takes the place of the parameter list when a shared gathering has already done the work,
        // so that the loop below does not run at all.
        static const std::vector<Parameter*> none;

        for (auto* p : shared != nullptr ? none : parameters->params)
        {
            if (p == nullptr || !is_stored_in_patches (*parameters, *p) || !includes_parameter (*p))
                continue;

            const auto& path = path_of (*p);

            if (filter_on && filter_text.isNotEmpty())
            {
                // The fixed positions fit a two-character prefix and a one-digit part number. With
                // prefix "/s" and part 1 the filter is "/s2": "/s2/level" passes, and "/s21/level"
                // fails because its character 3 is not a slash.
                const bool part_path = path.startsWith (prefix) && path.length() > 3 &&
                                       juce::CharacterFunctions::isDigit (path[2]) && path[3] == '/' &&
                                       path.startsWith (filter_text);
                if (!part_path)
                    continue;
            }

            // Device patches also take parameters with the shared name mark, whatever their type.
            // Otherwise a parameter must have the patch's type and belong to part 0.
            const bool belongs = (image.patch_type == device_patch_type && has_shared_name_mark (*p)) ||
                                 (patch_type_of (*p) == image.patch_type && part_of (*p) == 0);
            if (!belongs)
                continue;

            if (only_dirty)
            {
                if (!p->is_dirty())
                    continue;

                p->dirty = false;
            }

            // The look-up by path may give another object than p. The value is set on p and the
            // update mark on the registered one, and a path without a registered parameter is
            // skipped.
            auto* registered = parameters->find_param (path);

            if (registered == nullptr)
                continue;

            if (is_text (*p))
            {
                const auto text = default_text_of (*p);

                // Texts are stored at once even while gathering. Their paths are noted so that
                // later patches in the scope can reset them without this loop.
                if (gather)
                    text_paths.push_back (path);

                if (set_string_value (path, text, check))
                {
                    ++changes;

                    if (set_parameters && p->set_val (text, true))
                        registered->set_awaiting_update (true, false);
                }
            }
            else
            {
                // write leaves out values equal to their default, so a file depends on this number
                // for each value it does not name. Files of another version therefore ask
                // get_default_for_version.
                const int d = current_defaults ? p->get_default_raw() : get_default_for_version (*p, version);

                if (gather)
                {
                    gathered.push_back ({p, path.getCharPointer().getAddress(), d});
                    continue;
                }

                if (set_value (path, d, check))
                {
                    ++changes;

                    if (set_parameters && p->set_val (d, true))
                        registered->set_awaiting_update (true, false);
                }
            }
        }

        if (gather && shared == nullptr && !gathered.empty())
        {
            // Refers to thread-local data. The gathering kept below copies it, and the defaults
            // must be stored before gathered is moved away.
            const auto& laid = lay_out_defaults (gathered);
            changes += store_defaults (values, gathered, laid, check);

            if (Preset_Defaults_Scope::is_active())
                keep_shared_gathering ({key, std::move (gathered), std::move (text_paths), laid});
        }
    }

    // An empty name means that the patch keeps its own, which is how read calls this.
    if (new_name.isNotEmpty())
        set_name (new_name, false);

    for (auto& slot : xy_slots)
    {
        // An id of -1 marks a free slot, so a slot already free is not a change.
        if (slot.id != -1)
        {
            slot.id = -1;
            ++changes;
        }
    }

    if (motion != nullptr)
        motion->reset();

    if (sequence != nullptr)
        sequence->reset();

    notify_owner_names_changed();
    return changes;
}

//==============================================================================
int Preset::load_gui (const Load_Request& request)
{
    int part = request.part;

    // The same rule as in store_from_parameters.
    if (image.patch_type != device_patch_type && owner_is_named (session_bank_name))
        part = 0;

    int count = 0;

    if (parameters != nullptr)
    {
        const bool two_part = is_two_part_edition();

        for (auto* p : parameters->params)
        {
            if (p == nullptr || patch_type_of (*p) != image.patch_type)
                continue;
            if (!all_parts && part_of (*p) != part)
                continue;
            // A temporary patch does not touch parameters that have no place in the image, except
            // remote ones.
            if (temporary && is_outside_image (*p) && !keeps_outside_image (*p))
                continue;

            const auto& path = path_of (*p);
            Parameter* target = nullptr;
            juce::String key;

            // In these editions the second part is loaded from the values of the first: the target
            // "/s2/level" gets what is stored under "/s1/level". The target path is already
            // complete, so it does not go through map_path.
            if (two_part && path.startsWith (second_part_prefix))
            {
                target = parameters->find_param (path);
                key = first_part_prefix + path.substring (juce::String (second_part_prefix).length());
            }
            else
            {
                target = parameters->find_param (map_path (path, part));
                key = path;
            }

            if (target == nullptr)
                continue;

            if (is_name (*p))
            {
                target->set_val (get_name (false, true), false);
            }
            else if (is_text (*p))
            {
                auto it = texts.find (key);
                // A text in the bank's attributes for this name comes before the patch's own text
                // under the same key.
                const auto text = has_attributes (key) ? get_attribute_text (key, {})
                                                       : (it != texts.end() ? it->second : juce::String());
                target->set_saved_text (text);
                target->set_val (text, false);

                if (!request.update_now)
                    target->set_awaiting_update (true, false);
            }
            else
            {
                int v = value_or (values, key, p->get_default_raw());

                // A value outside the range becomes 0 and not the nearest limit: with a range of 0
                // to 127, a stored 200 loads as 0.
                if (v < p->midi.min || v > p->midi.max)
                    v = 0;

                const bool changed = target->set_val (v, false);

                // With force, a parameter that already had the value is marked and counted too, so
                // the result may be larger than the number of real changes.
                if (changed || request.force)
                {
                    if (request.reset_preset_val)
                        target->set_saved_value (v);

                    if (!request.update_now)
                        target->set_awaiting_update (true, false);

                    ++count;
                }
                else if (request.reset_preset_val)
                {
                    // Nothing was changed, but the current value still has to become the saved
                    // one, or the parameter could go on being compared with an older patch.
                    target->set_saved_value (target->get_value());
                }
            }
        }

        // A second pass, so that linked controls are redrawn after all values are in place. It
        // covers the whole set and not just this patch's type. Off the message thread it marks
        // nothing, because control_wants_link_redraw then answers false.
        for (auto* p : parameters->params)
        {
            if (p != nullptr && has_link (*p) && control_wants_link_redraw (*p))
            {
                p->needs_repaint = true;

                if (processor != nullptr)
                    processor->set_refresh_pending (true);
            }
        }
    }

    if (request.listener != nullptr)
    {
        const int kind = image.patch_type;
        // A temporary patch has no slot to report, so the listener gets -1.
        const int reported_index = temporary ? -1 : index;

        // Listeners are called on the message thread. From another thread the notification is
        // queued and handleAsyncUpdate delivers it later, so the listener must still exist by
        // then.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            request.listener->preset_changed (kind, reported_index, name, false, false);
        }
        else
        {
            {
                const juce::ScopedLock sl (notification_lock);
                notifications.push_back ({request.listener, name, reported_index, kind});
            }

            triggerAsyncUpdate();
        }
    }

    if (parameters != nullptr && services != nullptr)
        services->reset_last_sent_values();

    return count;
}

void Preset::handleAsyncUpdate()
{
    // Several triggers can end in a single callback, so one call has to empty the whole queue. The
    // oldest notification goes first.
    for (;;)
    {
        Preset_Notification next;

        {
            const juce::ScopedLock sl (notification_lock);

            if (notifications.empty())
                return;

            next = notifications.front();
            notifications.erase (notifications.begin());
        }

        // Called outside the lock: the listener may load another patch.
        next.listener->preset_changed (next.kind, next.index, next.name, false, false);
    }
}

//==============================================================================
void Preset::write (juce::XmlElement& element)
{
    const bool full = app_flag ("preset_storage_use_full_xml_name");

    // Texts are written also when the patch holds no integer value, so that they are not lost.
    if ((!values.empty() || !texts.empty()) && parameters != nullptr)
    {
        auto* stored = element.createNewChildElement ("Parameters");

        for (const auto& [path, v] : values)
        {
            auto* p = parameters->find_param (path);

            // A value equal to its default is left out, and read gets it back by resetting first.
            // An entry whose path no longer has a parameter is not written.
            if (p == nullptr || !is_stored_in_patches (*parameters, *p) || v == p->get_default_raw() || is_text (*p))
                continue;

            stored->setAttribute (xml_name_of (*p, full), v);
        }

        for (const auto& [path, text] : texts)
        {
            auto* p = parameters->find_param (path);

            if (p == nullptr || !is_stored_in_patches (*parameters, *p) || text == default_text_of (*p))
                continue;

            stored->setAttribute (xml_name_of (*p, full), text);
        }
    }

    if (!sysex_chunks.empty())
    {
        auto* sysex = element.createNewChildElement ("Sysex");

        for (const auto& chunk : sysex_chunks)
        {
            auto* data = sysex->createNewChildElement ("Data");
            data->setAttribute ("start", chunk.start);
            // JUCE's own text form with the byte count in front, not standard Base64, so the
            // reading side has to accept this form.
            data->setAttribute ("data", juce::MemoryBlock (chunk.data.data(), chunk.data.size()).toBase64Encoding());
        }
    }

    if (motion != nullptr)
        motion->write (element);

    if (sequence != nullptr)
        sequence->write (element);

    // In such a bank the XY slots and macro names are not written with the patch. read stops at
    // the same point.
    if (owner_holds_all_parts())
    {
        loaded = true;
        return;
    }

    auto* xy = element.createNewChildElement ("XY");

    for (int k = 0; k < xy_slot_count; ++k)
    {
        const auto& slot = xy_slots[(size_t) k];

        if (slot.id == -1)
            continue;

        const juce::String n (k);
        // Ids are stored one higher, so id 0 is written as 1 and read subtracts 1 again. Free
        // slots are not written at all.
        xy->setAttribute ("id_" + n, slot.id + 1);
        xy->setAttribute ("min_" + n, slot.min);
        xy->setAttribute ("max_" + n, slot.max);
        xy->setAttribute ("inv_" + n, slot.inv ? 1 : 0);
    }

    juce::XmlElement* macros = nullptr;

    for (int i = 0; i < juce::jmin (vmacro_count, vmacro_names.size()); ++i)
    {
        if (vmacro_names[i].isEmpty())
            continue;

        // Created with the first name found, so a patch without macro names has no such element.
        if (macros == nullptr)
            macros = element.createNewChildElement ("VMacros");

        macros->setAttribute ("name_" + juce::String (i), vmacro_names[i]);
    }

    loaded = true;
}

void Preset::read (const juce::XmlElement& element)
{
    // An empty view tells the other overload to take the values from the element itself.
    read (element, qdk_app::Xml_View());
}

void Preset::read (const juce::XmlElement& element, const qdk_app::Xml_View& stored_values)
{
    const bool full = app_flag ("preset_storage_use_full_xml_name");

    if (const auto* stored = patch_xml::find_child (element, "Parameters"))
    {
        // A patch without a version attribute counts as version 1.
        const int version = element.hasAttribute ("version") ? element.getIntAttribute ("version") : 1;

        // Has to come before the attributes are applied, since the file does not name values that
        // were at their default. It also clears the XY slots and the motion and sequence data, so
        // the sections read further down start from a reset state. Without a "Parameters" child
        // none of this happens and the old values stay.
        reset_to_defaults ({}, false, false, false, -1, version);

        // Short names are the bank's item tag, "_" and the name: the tag is the same for every one.
        const auto tag_prefix =
            full ? juce::String() : (owner != nullptr ? owner->get_item_tag() : juce::String()) + "_";

        const bool favourites = !full && owner_is_named (favourites_bank_name);
        // Null outside a Preset_Defaults_Scope, and each attribute is then resolved by itself.
        auto* lookup = shared_attribute_lookup (parameters, typeid (*this), tag_prefix, full, favourites);

        const auto find_parameter = [&] (const juce::String& attribute) -> Parameter*
        {
            const auto n = xml_name_to_path (attribute);
            juce::String key = n;

            // With the item tag "Lead", the converted name "cutoff" is looked up as "Lead_cutoff".
            // A name that starts with an underscore is used as it stands.
            if (!full && !n.startsWith ("_"))
                key = tag_prefix + n;

            auto* p = parameters->find_param (key, false, true);

            // In the Favourites bank, a name not found under the bank's own tag gets a second try
            // with "Patch_" in front.
            if (p == nullptr && favourites)
                p = parameters->find_param (favourites_item_prefix + n, false, true);

            return p;
        };

        // Name and value as UTF-8: a bank load reads them from the document without a copy.
        size_t position = 0;

        const auto read_value = [&] (const char* attribute, const char* text)
        {
            Parameter* p = nullptr;

            if (lookup == nullptr)
            {
                p = find_parameter (juce::String::fromUTF8 (attribute));
            }
            else
            {
                auto& known = lookup->by_position;

                // Works when this file has the same name at the same place as the last one. If
                // that one listed A, B, C and this one lists A, C, the second place misses, is
                // found by name instead and then holds C for the next file.
                if (position < known.size() && known[position].first == attribute)
                {
                    p = known[position].second;
                }
                else
                {
                    const auto name = juce::String::fromUTF8 (attribute);

                    // A name without a parameter is remembered as null too, so the costly search
                    // for an unknown name is made once per look-up.
                    if (const auto it = lookup->found.find (name); it != lookup->found.end())
                        p = it->second;
                    else
                        p = lookup->found.try_emplace (name, find_parameter (name)).first->second;

                    known.resize (juce::jmax (known.size(), position + 1));
                    known[position] = {attribute, p};
                }

                // Unknown names advance the position as well, which keeps it in step with the
                // document's order.
                ++position;
            }

            if (p == nullptr)
                return;

            // Integers go through convert_stored_value with the file's version before they are
            // stored. Text that is not a number reads as 0.
            if (is_text (*p))
                set_string_value (path_of (*p), juce::String::fromUTF8 (text), true);
            else // as juce::String::getIntValue reads it
                values[path_of (*p)] =
                    convert_stored_value (*p, version, juce::CharPointer_UTF8 (text).getIntValue32());
        };

        if (parameters != nullptr)
        {
            // A Patch_Copy leaves these attributes out of its element, so when a view is given it
            // is the one source that has them.
            if (stored_values)
            {
                stored_values.for_each_attribute (read_value);
            }
            else
            {
                for (const auto& [attribute, text] : attributes_of (*stored))
                    read_value (attribute.toRawUTF8(), text.toRawUTF8());
            }
        }
    }

    if (const auto* sysex = patch_xml::find_child (element, "Sysex"))
    {
        // The chunks are replaced only when the document has a "Sysex" element. Otherwise the
        // patch keeps those it has.
        sysex_chunks.clear();

        for (auto* data : sysex->getChildIterator())
        {
            juce::MemoryBlock bytes;

            if (!decode_stored_base64 (data->getStringAttribute ("data"), bytes))
                continue;

            const int start = data->getIntAttribute ("start", 0);

            // Keeps a chunk only when the services know a region at its start position. Without
            // services no chunk is kept.
            if (services == nullptr || !services->has_raw_region (raw_region_kind_chunk, start))
                continue;

            Sysex_Chunk chunk;
            chunk.start = start;
            chunk.data.assign (static_cast<const juce::uint8*> (bytes.getData()),
                               static_cast<const juce::uint8*> (bytes.getData()) + bytes.getSize());
            sysex_chunks.push_back (std::move (chunk));
        }
    }

    if (motion != nullptr)
        motion->read (element);

    if (sequence != nullptr)
        sequence->read (element);

    // Matches the early return in write, so XY slots and macro names are ignored in such a bank.
    // Both ways out mark the patch as loaded.
    if (owner_holds_all_parts())
    {
        loaded = true;
        return;
    }

    if (const auto* xy = patch_xml::find_child (element, "XY"))
    {
        for (int k = 0; k < xy_slot_count; ++k)
        {
            const juce::String n (k);

            // A slot the document does not name keeps its state, which is free after the reset
            // above.
            if (!xy->hasAttribute ("id_" + n))
                continue;

            auto& slot = xy_slots[(size_t) k];
            const int id = xy->getIntAttribute ("id_" + n);
            // Undoes the offset added by write: 5 becomes 4. Zero and negative ids are taken as
            // they are, so -1 still means a free slot.
            slot.id = id > 0 ? id - 1 : id;
            slot.min = xy->getIntAttribute ("min_" + n, 0);
            slot.max = xy->getIntAttribute ("max_" + n, 0);
            slot.inv = xy->getIntAttribute ("inv_" + n, 0) == 1;
        }
    }

    if (const auto* macros = patch_xml::find_child (element, "VMacros"))
    {
        for (int i = 0; i < juce::jmin (vmacro_count, vmacro_names.size()); ++i)
        {
            const auto attribute = "name_" + juce::String (i);

            // write leaves out empty names, so a missing attribute does not clear a name the patch
            // already has.
            if (macros->hasAttribute (attribute))
                vmacro_names.set (i, macros->getStringAttribute (attribute));
        }
    }

    loaded = true;
}

} // namespace qdk_midi
