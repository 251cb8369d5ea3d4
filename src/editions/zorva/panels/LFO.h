#pragma once

#include "editions/zorva/panels/EditionSection.h"
#include "gui/controls/MyTextButton.h"
#include "gui/sequence/MultiSlider.h"
#include "params/RemovableCallbacks.h"

#include <array>
#include <atomic>

namespace qdk_vx::Zorva
{
/** The panel of one of the instrument's five LFOs. With the step wave selected it offers the step
    count and the "S" button, which switches to step mode: a bar editor of the 64 steps takes the
    place of the timing knobs.

    Step values may arrive from the instrument on the thread that decoded them: every change is
    turned into one of the panel's command ids, handled at once on the message thread and posted
    there from any other, so the panel's components are only touched on the message thread.
*/
class LFO : public UIComponent_AutoSection, public qdk_gui::MultiSlider::Listener
{
public:
    LFO (qdk_gui::SynthMain_Interface& owner, int instance_index);
    ~LFO() override;

    void resized() override;
    void enable() override;
    /** The panel's commands below; every other id goes to the section (its dirty refresh). */
    void handleCommandMessage (int id) override;
    void buttonClicked (juce::Button* button) override;
    void step_value_changed (qdk_gui::MultiSlider& source, int index, int raw) override;

    /** The user dragged bar index to the bar value (0 to 1024): the step takes bar - 512. */
    void step_moved (int index, int bar);

    bool bpm_sync_changed (int value);
    bool wave_changed (int value);
    bool num_steps_changed (int value);
    /** A step's new value; any thread. */
    bool step_changed (int index, int value);
    /** The step editor shows the 64 steps as the parameters hold them now (each its value, else
        its default, else 0). Message thread.
    */
    void refresh_steps();

    /** The command that carries a step's value; values beyond the step range are clamped to it,
        so that no value reads as another step's.
    */
    static int step_command (int index, int value);

    /** The control built for the parameter under this section's prefix, or null. */
    juce::Component* control_for (const juce::String& key);

    static constexpr int section_id_first = 10;
    static constexpr int instance_count = 5;
    static constexpr int step_count = 64;
    static constexpr int step_wave_value = 10;
    static constexpr int step_min = -512, step_max = 512;

    /** Command ids. */
    static constexpr int command_enable = 0;
    static constexpr int command_wave = 1;
    static constexpr int command_step_count = 2;
    static constexpr int command_step_first = 1024;
    static constexpr int command_step_stride = step_max - step_min + 1;

    qdk_midi::Parameter* wave_parameter = nullptr;
    qdk_midi::Parameter* bpm_sync_parameter = nullptr;
    qdk_midi::Parameter* num_steps_parameter = nullptr;
    qdk_gui::MyTextButton step_button{"S"};
    qdk_gui::MultiSlider step_editor;
    std::atomic<bool> synced{false};
    std::atomic<bool> step_wave{false};
    std::atomic<bool> step_mode{false};
    std::array<qdk_midi::Parameter*, step_count> step_parameters{};

private:
    /** Handles the command now on the message thread, else posts it there. */
    void send_command (int id);

    qdk_midi::removable_callbacks::Callback_Set callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFO)
};
} // namespace qdk_vx::Zorva
