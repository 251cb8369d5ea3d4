#pragma once

#include "editions/zorva/panels/Bound_Callbacks.h"
#include "editions/zorva/panels/EditionSection.h"
#include "editions/zorva/tables/EffectTables.h"

#include <array>

namespace qdk_vx::Zorva
{
/** The panel of the pre or the post insert effect: type, preset, five knobs whose meaning follows
    the type, dry/wet and, for the compressor, the sidechain source. A change of type, from the
    user, a fetched patch or the instrument, renames the knobs and gives them the ranges, texts and
    choices of their new meaning.
*/
class PreFX : public UIComponent_Section
{
public:
    PreFX (qdk_gui::SynthMain_Interface& owner, bool pre);
    ~PreFX() override;

    /** The texts a knob shows for its values and the unit that goes with them. */
    struct Value_Labels
    {
        juce::String suffix;
        juce::StringArray labels; // text of value i; empty when the knob shows plain numbers
    };

    /** The value texts of the knob called name in the effect type; names compare exactly. */
    static Value_Labels build_value_labels (const juce::String& name, int type);

    /** Shows, names and ranges the controls for the effect type; always true. Registered on
        "/type", so it runs at construction and on every change of the type.
    */
    bool type_changed (int type);

    void resized() override;
    /** The section, and over the knobs' place a bypassed effect's name: without it the panel
        would show a wide empty band.
    */
    void paint (juce::Graphics& g) override;

    /** The knobs' place, where a bypassed effect says so. */
    juce::Rectangle<int> knob_area() const;

    // Control indexes, in the order the section builds them.
    static constexpr int type_index = 0;
    static constexpr int preset_index = 1;
    static constexpr int first_knob_index = 2;
    static constexpr int knob_count = 5;
    static constexpr int dry_wet_index = 7;
    static constexpr int sidechain_index = 8;
    static constexpr int expected_controls = 9;

    static constexpr int pre_section_id = 22;
    static constexpr int post_section_id = pre_section_id | 1;

    const bool pre;
    std::array<juce::StringArray, tables::Fx_Type::count - 1> type_presets;
    const juce::StringArray mono_stereo_items{"Mono", "Stereo"};
    const juce::StringArray filter_type_items{"Thru", "PWBass", "Radio", "Tele", "Clean", "Lo"};
    const juce::StringArray lfo_shape_items{"Sine", "Square"};

private:
    /** The choice list a knob of that name offers instead of a dial; empty for a dial. */
    const juce::StringArray& choices_for (const juce::String& name) const;
    void refill_presets (int type);
    /** The patch's preset number in the box when the type's list has no entry for it. */
    void show_unlisted_preset();
    void set_up_knob (int knob, const juce::String& name, int type);

    Bound_Callbacks callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreFX)
};
} // namespace qdk_vx::Zorva
