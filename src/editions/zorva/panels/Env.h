#pragma once

#include "editions/zorva/panels/EditionSection.h"
#include "gui/panels/Envelope.h"
#include "params/RemovableCallbacks.h"

namespace qdk_vx::Zorva
{
/** The panel of one of the instrument's five envelopes: delay, attack, hold, decay, sustain and
    release with their curves, triggers and switches. The stage sliders can be overlaid by the
    graphic envelope editor (settings "show_env" and "show_env_controls"), and with tempo sync on
    every time stage is edited through its synchronised twin.

    Message thread only.
*/
class Env : public UIComponent_AutoSection, public qdk_gui::Envelope::Listener
{
public:
    Env (qdk_gui::SynthMain_Interface& owner, int instance_index);
    ~Env() override;

    void resized() override;
    void lookAndFeelChanged() override;
    /** A fetched patch sets the stages without their value callbacks: the editor reads them again. */
    void post_fetch() override;
    /** The stage values drawn are the tempo-synchronised ones: "/bpmsync" is not 0. */
    bool is_synced() override;

    bool legato_changed (int value);
    bool quantize_changed (int value);
    bool bpm_sync_changed (int value);

    /** The control built for the parameter under this section's prefix, or null. */
    juce::Component* control_for (const juce::String& key);

    /** The number of quantise levels the display draws for a "/quantize" value; 0 draws smoothly. */
    static int quantise_levels (int value);

    static constexpr int section_id_first = 5;
    static constexpr int instance_count = 5;
    static constexpr int stage_strip_height = 50;
    static constexpr juce::uint32 default_line_colour = 0xffffffff;

    qdk_gui::Envelope envelope;
    qdk_midi::Parameter* legato_parameter = nullptr;
    qdk_midi::Parameter* bpm_sync_parameter = nullptr;

private:
    /** The visible captions of these controls take the smallest of their fitted font heights. */
    void equalise_caption_fonts (const std::vector<const char*>& keys);
    /** The layout of a cell too narrow on a touch layout for the trigger selectors' choices beside
        the stages: the stages and the switches over a row of the four trigger selectors.
        Takes the columns, their names and weights of the wide layout.
    */
    void layout_narrow_touch (std::vector<std::vector<float>> columns, juce::StringArray names,
                              std::vector<float> column_weights);
    static constexpr int narrow_row_gap = 2, narrow_trigger_box = 11;

    /** The current "/bpmsync": its value, else its default, else 0. */
    int bpm_sync_value();
    void show_line_colour();

    qdk_midi::removable_callbacks::Callback_Set callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Env)
};
} // namespace qdk_vx::Zorva
