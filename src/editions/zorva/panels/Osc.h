#pragma once

#include "editions/zorva/panels/EditionSection.h"
#include "editions/zorva/panels/PanelBindings.h"
#include "editions/zorva/panels/WaveDisplay.h"

#include <array>
#include <functional>
#include <memory>

namespace qdk_vx::Zorva
{
/** One of the instrument's three oscillators: its controls and a picture of the selected wave.
    Oscillators 1 and 2 play one wave ("Single") or scan up to eight ("Wavescan"), when the panel
    shows a band of eight wave slots, each with a small picture, instead of the main picture.
    Oscillator 3 always plays one wave. Message thread only.
*/
class Osc : public UIComponent_AutoSection
{
public:
    Osc (qdk_gui::SynthMain_Interface& owner, int instance_index);
    ~Osc() override;

    void resized() override;
    void lookAndFeelChanged() override;

    bool mode_changed (int v);
    bool type_changed (int v);
    bool bit_redux_changed (int v);
    bool wave_changed (int k, int v);

    /** Bits of resolution of a "/bitredux" value; -1 (none) for "Off" and for values the
        instrument does not have.
    */
    static int bit_depth_of (int bit_redux);

    static constexpr int slot_count = 8;
    static constexpr int wavescan_mode = 1;
    /** Slots 2 to 8 list "Off" and "Silence" before the waves. */
    static constexpr int slot_off = 0, slot_silence = 1, slot_first_wave = 2;

    WaveDisplay main_display;
    std::array<std::unique_ptr<WaveDisplay>, slot_count> slot_displays;
    qdk_midi::Parameter* mode_parameter = nullptr;

private:
    bool full() const { return mode_parameter != nullptr; }
    void layout_single (juce::Rectangle<int> area);
    void layout_wavescan (juce::Rectangle<int> area);
    void show (const juce::String& suffix, bool visible);
    /** Registers a value callback on the parameter at prefix + suffix, when there is one. */
    void bind (const juce::String& suffix, std::function<void (int)> apply);

    Value_Bindings bindings; // last: its callbacks go before what they touch

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Osc)
};
} // namespace qdk_vx::Zorva
