#pragma once

#include "gui/panels/BoundValueCallbacks.h"
#include "gui/panels/Envelope.h"
#include "gui/panels/UIComponent_Section.h"

#include <vector>

namespace qdk_midi
{
class LFO;
class VMod;
} // namespace qdk_midi

namespace qdk_gui
{
class VMods;

/** A row of four virtual source panels (the LFOs or the envelopes) side by side. */
class Virtual_Source_Row : public UIComponent_Base
{
public:
    Virtual_Source_Row (const juce::String& name, int colour_index_in);
    void resized() override;

    static constexpr int panel_count = 4;
    static constexpr float panel_gap = 5.0f;

    /** The four panels in order; children of the row. */
    juce::OwnedArray<UIComponent_Section> panels;
    /** The main window's panel colour slot, copied at construction. */
    int colour_index;
};

class LFOs : public Virtual_Source_Row
{
public:
    LFOs (qdk_app::AudioApp_Interface& app, int colour_index_in);
};

class Envs : public Virtual_Source_Row
{
public:
    Envs (qdk_app::AudioApp_Interface& app, int colour_index_in);
};

/** Section ids of the virtual panels. They are the group ids of the "/vlfo", "/venv" and "/vmod"
    parameters, chosen apart from every section of the edition (0 to 70, and the V-Macros from 1024)
    and apart from them modulo 100 too, where the marked-section sets and the part offsets look.
*/
namespace virtual_section_ids
{
constexpr int first_lfo = 71;
constexpr int first_env = first_lfo + Virtual_Source_Row::panel_count;
constexpr int first_vmod = first_env + Virtual_Source_Row::panel_count;
} // namespace virtual_section_ids

/** One virtual LFO's panel: its shape, offset and delay, and the control of the MIDI processor's
    virtual LFO of the same index.
*/
class LFO : public UIComponent_Section
{
public:
    LFO (qdk_app::AudioApp_Interface& app, LFOs& container_in, int index);

    void resized() override;

    static constexpr int expected_controls = 5;

    LFOs* container;

private:
    /** The MIDI processor's virtual LFO of this panel, or null. */
    qdk_midi::LFO* source();

    Bound_Value_Callbacks callbacks;
};

/** One virtual envelope's panel: four stage sliders with the envelope drawing over them when the
    setting "show_env" is on, and two more controls.
*/
class Env : public UIComponent_Section
{
public:
    Env (qdk_app::AudioApp_Interface& app, Envs& container_in, int index);

    void resized() override;

    static constexpr int expected_controls = 6;
    static constexpr int stage_sliders = 4;
    /** Share of the first slider's height that the drawing takes above the knobs. */
    static constexpr double drawing_share = 0.35;

    Envs* container;
    Envelope envelope;
};

/** One virtual modulator's panel: two sources, a target chosen from the container's list, a depth
    and a bypass switch, applied to the MIDI processor's virtual modulator of the same index.
*/
class VMod : public UIComponent_Section
{
public:
    VMod (qdk_app::AudioApp_Interface& app, VMods& container_in, int index, const juce::StringArray& target_names,
          const std::vector<qdk_midi::Parameter*>& target_list);

    void resized() override;

    /** A target index (from the "/dest" parameter): enables the sources and the depth for a target,
        disables them for "None" (0), and hands a new target with its range to the engine.
    */
    void handleCommandMessage (int id) override;

    static constexpr int expected_controls = 5;
    static constexpr int target_control = 2;
    static constexpr int target_columns = 4, target_rows = 10;

    VMods* container;
    const std::vector<qdk_midi::Parameter*>* targets;
    int last_target = -1;

private:
    /** The MIDI processor's virtual modulator of this panel, or null. */
    qdk_midi::VMod* modulator();
    void set_target_controls_enabled (bool enabled);

    int index;
    Bound_Value_Callbacks callbacks;
};

/** The page of the application's own modulation sources: two rows of four virtual modulators, a
    row of four virtual LFOs and a row of four virtual envelopes. The main window builds it only
    when the feature flag "has_vmod" is on.
*/
class VMods : public UIComponent_Base
{
public:
    /** colour_index: the main window's panel colour slot, which the envelope panels take. */
    VMods (qdk_app::AudioApp_Interface& app, int colour_index);
    ~VMods() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    /** True as soon as one modulator, LFO or envelope panel has edits. */
    bool is_dirty (bool flag) override;

    /** The target list of a parameter set: every parameter that has a display name, in index
        order, except the virtual panels' own.
    */
    static std::vector<qdk_midi::Parameter*> target_parameters (qdk_midi::Parameters* set);

    static constexpr int vmod_count = 8;
    static constexpr int vmods_per_row = 4;
    static constexpr float row_gap = 5.0f;
    static constexpr float source_row_grow = 0.75f;

    juce::OwnedArray<VMod> vmods;
    /** "None" (null), then the target parameters; the names are those the target combos list. */
    std::vector<qdk_midi::Parameter*> targets;
    juce::StringArray target_names;
    LFOs lfos;
    Envs envs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMods)
};
} // namespace qdk_gui
