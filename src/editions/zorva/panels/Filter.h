#pragma once

#include "editions/zorva/panels/EditionSection.h"
#include "editions/zorva/panels/PanelBindings.h"

namespace qdk_vx::Zorva
{
/** One of the instrument's two filters. Filter 1 has many types, a drive stage with its own
    routing and, for the vowel type only, two vowel controls, which rearrange its right-hand block;
    filter 2 is a morphing filter on a fixed grid. Message thread only.
*/
class Filter : public UIComponent_AutoSection
{
public:
    Filter (qdk_gui::SynthMain_Interface& owner, int instance_index);
    ~Filter() override;

    void resized() override;

    bool type_changed (int v);

    /** The "/type" value of the vowel filter: the instrument's OS 2.0 moves it to the end. */
    int vowel_type() const { return os2 ? vowel_type_os2 : vowel_type_os1; }
    bool vowel_selected() const;

    static constexpr int vowel_type_os1 = 10, vowel_type_os2 = 15;

    qdk_midi::Parameter* type_parameter = nullptr;

private:
    void layout_filter_1 (juce::Rectangle<int> area);

    Value_Bindings bindings; // last: its callbacks go before what they touch

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Filter)
};
} // namespace qdk_vx::Zorva
