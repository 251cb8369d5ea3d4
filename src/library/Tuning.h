#pragma once

#include "library/Preset.h"
#include "library/Presets.h"
#include "library/TuningTable.h"

#include <memory>

namespace qdk_app
{
class AppState;
}

namespace qdk_midi
{
/** A patch that carries one tuning table instead of parameter values, so that tunings are listed,
    chosen, named, stored and reset with the bank machinery. Its table's number is the patch's
    index; the table lives in the settings as "tuning_" + index.
*/
class Tuning : public Preset
{
public:
    static constexpr const char* patch_type_name = "Tuning";

    /** Loads the table from the settings; a stored table brings its name. The processor may be
        null (no current table to load into or store from).
    */
    Tuning (qdk_app::AppState* settings, TuningData::Tuning_Holder* processor, int index, const juce::String& name);
    ~Tuning() override;

    /** Takes the processor's current table (with update_dirty clearing its changed mark first) and
        saves it. Returns 0.
    */
    int store_from_parameters (int part, bool only_dirty, bool update_dirty) override;

    /** The identity table under the new name, saved. Returns 0. */
    int reset_to_defaults (const juce::String& new_name, bool only_dirty, bool set_parameters, bool check, int part,
                           int version) override;

    /** Makes the table the processor's current table and tells the request's listener (kind: the
        request's part). Returns 0. Any thread: off the message thread the listener call is queued.
    */
    int load_gui (const Load_Request& request) override;

    /** Only the entry list, as the attribute "tuning". */
    void write (juce::XmlElement& element) override;

    /** The entry list from the attribute "tuning", when there is one. */
    void read (const juce::XmlElement& element, const qdk_app::Xml_View&) override;
    using Preset::read;

    TuningData::TuningTable table;

private:
    TuningData::Tuning_Holder* holder = nullptr;

    /** Posted listener calls check it: the patch may be gone by then. */
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tuning)
};

/** The tuning bank: temporary patch 0 "Temp Tuning" (table -1) and count tunings named
    "Init Table 1" and so on, unless the settings give them names of their own.
*/
std::unique_ptr<Presets> make_tuning_bank (qdk_app::AppState* settings, TuningData::Tuning_Holder* processor,
                                           int count);
} // namespace qdk_midi
