/*
 * Lets a tuning table act as a patch in a bank. Each patch owns a table tied to one settings
 * entry, and the holder owns the current table: loading copies the patch's table into the current
 * one, storing copies back and saves. Constructing a patch already reads its settings entry, so a
 * new bank comes up with the stored tunings.
 */
#include "library/Tuning.h"

#include "app/MIDIProcessor_Interface.h"
#include "library/Presets.h"

namespace qdk_midi
{
namespace
{
constexpr auto tuning_attribute = "tuning";
constexpr auto bank_name = "TuningTables";
constexpr auto bank_item_tag = "Tuning";
constexpr auto bank_list_tag = "Tunings";
constexpr int bank_kind = 1;
constexpr int bank_count = 1;
// The number becomes part of the settings key, so the temporary patch uses "tuning_-1" and cannot
// collide with the bank's tables, which count from 0.
constexpr int temporary_table = -1;
constexpr int temporary_slot = 0;
constexpr auto temporary_name = "Temp Tuning";
constexpr auto init_name_prefix = "Init Table ";

// The patch keeps the engine pointer every patch has; the holder is that same MIDI processor.
qdk_app::MIDIProcessor_Interface* engine_of (TuningData::Tuning_Holder* holder)
{
    // A sideways cast between two interfaces of one object; it gives null for a null holder or one
    // that is not a MIDI processor.
    return dynamic_cast<qdk_app::MIDIProcessor_Interface*> (holder);
}
} // namespace

Tuning::Tuning (qdk_app::AppState* settings, TuningData::Tuning_Holder* processor, int index_in,
                const juce::String& name_in)
    : Preset (engine_of (processor), index_in, name_in, patch_type_name)
    , table (settings, index_in)
    , holder (processor)
{
    table.load_from_settings();

    const auto stored_name = table.get_name();

    // A table with no stored name leaves the patch the name it was constructed with, such as "Init
    // Table 3".
    if (stored_name.isNotEmpty())
    {
        set_name (stored_name, false);
        mark_modified();
    }
}

Tuning::~Tuning() = default;

int Tuning::store_from_parameters (int, bool, bool update_dirty)
{
    if (holder != nullptr)
    {
        auto& current = holder->get_current_tuning();

        // Must come before the copy, which takes the changed mark along with the entries.
        if (update_dirty)
            current.changed = false;

        // Copies name and entries but not the table number, so the save below goes to this patch's
        // own settings entry. Plain assignment would bring in the current table's number.
        table.copy_contents_from (current);
    }

    table.save_to_settings();
    return 0;
}

int Tuning::reset_to_defaults (const juce::String& new_name, bool, bool, bool, int, int)
{
    set_name (new_name, false);
    table.reset();
    // Resetting the table restores its entries but leaves its name alone, so the name is set
    // separately, before the save that writes both.
    table.set_name (new_name);
    table.save_to_settings();
    return 0;
}

int Tuning::load_gui (const Load_Request& request)
{
    // Full assignment: the current table also takes over this table's settings pointer and number.
    if (holder != nullptr)
        holder->get_current_tuning() = table;

    if (request.listener != nullptr)
    {
        const int reported_index = temporary ? -1 : index;

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            request.listener->preset_changed (request.part, reported_index, name, false, false);
        }
        else
        {
            // The call carries copies of the name and index, so it reads nothing from the patch
            // when it runs. The token covers the patch alone; the listener must also still exist
            // by then.
            juce::MessageManager::callAsync (
                [token = std::weak_ptr<int> (alive), listener = request.listener, kind = request.part, reported_index,
                 n = name]
                {
                    if (!token.expired())
                        listener->preset_changed (kind, reported_index, n, false, false);
                });
        }
    }

    return 0;
}

void Tuning::write (juce::XmlElement& element)
{
    // False leaves the name out of the text. read must pass the same flag, or parse_text would
    // take the first entry for a name.
    element.setAttribute (tuning_attribute, table.to_text (false));
}

void Tuning::read (const juce::XmlElement& element, const qdk_app::Xml_View&)
{
    if (!element.hasAttribute (tuning_attribute))
        return;

    // The text lists only entries that differ from the identity, so the rest have to be put back
    // first.
    table.reset();
    table.parse_text (element.getStringAttribute (tuning_attribute), false);
}

//==============================================================================
std::unique_ptr<Presets> make_tuning_bank (qdk_app::AppState* settings, TuningData::Tuning_Holder* processor, int count)
{
    count = juce::jmax (0, count);
    auto bank = std::make_unique<Presets> (bank_name, bank_item_tag, bank_list_tag, count, bank_kind, bank_count, -1);

    bank->set_temp_preset (std::make_unique<Tuning> (settings, processor, temporary_table, temporary_name),
                           temporary_slot);

    // Table numbers start at 0 and the names at 1: "Init Table 1" is table 0, stored under
    // "tuning_0".
    for (int i = 0; i < count; ++i)
        bank->attach_preset (std::make_unique<Tuning> (settings, processor, i, init_name_prefix + juce::String (i + 1)),
                             false);

    return bank;
}
} // namespace qdk_midi
