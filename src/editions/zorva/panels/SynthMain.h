#pragma once

#include "editions/zorva/panels/Amp.h"
#include "editions/zorva/panels/Arp.h"
#include "editions/zorva/panels/Delay.h"
#include "editions/zorva/panels/Env.h"
#include "editions/zorva/panels/Filter.h"
#include "editions/zorva/panels/LFO.h"
#include "editions/zorva/panels/Macros.h"
#include "editions/zorva/panels/Mixer.h"
#include "editions/zorva/panels/Mods.h"
#include "editions/zorva/panels/Mutator.h"
#include "editions/zorva/panels/Osc.h"
#include "editions/zorva/panels/PreFX.h"
#include "editions/zorva/panels/Reverb.h"
#include "editions/zorva/panels/RibbonSystem.h"
#include "editions/zorva/panels/RingNoise.h"
#include "editions/zorva/panels/Voice.h"
#include "gui/panels/SynthMain_Base.h"

#include <array>
#include <memory>

namespace qdk_vx::Zorva
{
/** The synth page: every section of the instrument on one screen. Instances of a group share one
    cell (one on show, or the whole group side by side when expanded), and the arpeggiator, voice,
    ribbon and system panels and the macro and modulation panels take the mixer's place on request.
*/
class SynthMain : public qdk_gui::SynthMain_Base
{
public:
    SynthMain (qdk_app::AudioApp_Interface* application, qdk_app::MainGUI_Interface* gui);
    ~SynthMain() override;

    /** Unbinds a control the page bound for another component, which goes before the page. */
    void unbind_control (juce::Component* control);

    /** The groups whose instances share one cell. */
    enum class Group
    {
        osc,
        env,
        lfo,
        filter,
        mutator
    };
    static constexpr int group_count = 5;
    static constexpr int page_count_total = 5;
    /** Tablet pages, as the tablet settings page names them. */
    static constexpr int page_default = 0, page_osc = 1, page_env_lfo = 2, page_fx = 3, page_misc = 4;

    //============================================================================== page
    void enable() override;
    void layout_desktop (juce::Rectangle<int> area) override;
    /** The four-row grid in the tablet's proportions (an effect row high enough for the effects'
        three-row arrangement, a narrower amplifier, the ribbon wider than the system section),
        with the room of the panels a page hides given to those it shows: on
        "Osc" the oscillators over the upper part and the effects in a row below, on "Env & LFO"
        the mutator in the oscillators' cell, on the pages that show only the effects ("FX",
        "Misc") the effects two by two over the whole page.
    */
    void layout_tablet (juce::Rectangle<int> area) override;
    /** The phone shows only the effects: one under the other over the whole page. */
    void layout_phone (juce::Rectangle<int> area, int) override;
    void layout_macro_panel (bool shown, int macro, int destination) override;
    void layout_mod_panel (bool shown, int option, int slot) override;

    //============================================================================== SynthMain_Interface
    void show_section (const juce::String& prefix, int index, bool state) override;
    void enable_page() override { enable(); }
    void enable_self() override { enable(); }
    void show_macro_panel (bool show, int macro, int destination) override;
    void show_mod_panel (bool show, int option, int slot) override;
    int get_page() override { return page_index; }
    void set_page (int page) override;

    //============================================================================== groups
    /** The group a section prefix names ("/osc", "/env", ...), if any. */
    static std::optional<Group> group_of (const juce::String& prefix);
    static int instance_count (Group g);
    bool is_expanded (Group g) const { return expanded[(size_t) g]; }
    int get_selected (Group g) const { return selected[(size_t) g]; }
    void set_expanded (Group g, bool value);
    /** The instances of a group, in order. */
    std::vector<UIComponent_AutoSection*> instances_of (Group g);

    //============================================================================== sections
    std::array<std::unique_ptr<Osc>, 3> oscs;
    std::array<std::unique_ptr<Env>, 5> envs;
    std::array<std::unique_ptr<LFO>, 5> lfos;
    std::array<std::unique_ptr<Filter>, 2> filters;
    std::array<std::unique_ptr<Mutator>, 4> mutators;
    std::unique_ptr<Arp> arp;
    std::unique_ptr<Amp> amp;
    std::unique_ptr<Voice> voice;
    std::unique_ptr<Ribbon> ribbon;
    std::unique_ptr<System> system;
    std::unique_ptr<RingNoise> ring_noise;
    std::unique_ptr<PreFX> pre_fx;
    std::unique_ptr<Delay> delay;
    std::unique_ptr<Reverb> reverb;
    std::unique_ptr<PreFX> post_fx;
    std::unique_ptr<Mixer> mixer;

    int page_index = 0;
    bool voice_shown = false, ribbon_system_shown = false, arp_shown = false;

    /** Gaps between the panels of a row, and the page's row count on the desktop. */
    static constexpr int panel_gap = 2;
    static constexpr int desktop_rows = 4;
    /** Header metrics the page gives every modulation slot. */
    static constexpr int mod_combo_width = 48, mod_button_width = 32;

private:
    /** The proportions of the four-row grid: the upper three rows' heights, the third row's split and the effect row's
       height (0 for a quarter of the page, like the other rows), and the ribbon's share of the mixer's cell beside the
       system section.
    */
    struct Grid_Shape
    {
        std::array<float, 3> upper_rows;
        float amp, env, lfo;
        int effect_row_height;
        float ribbon, system;
    };
    static const Grid_Shape desktop_shape, tablet_shape;
    void layout_grid (juce::Rectangle<int> area, const Grid_Shape& shape);

    std::array<bool, group_count> expanded{};
    std::array<int, group_count> selected{};

    /** The macro and modulation panels, filled with the instrument's 8 macros and 32 slots. */
    void create_side_panels();
    void set_visibility_desktop();
    void set_visibility_tablet();
    /** The four effect panels two by two over the area. */
    void layout_effects_grid (juce::Rectangle<int> area);
    /** The tablet's "Osc" page: the oscillators above, the effects in a row below. */
    void layout_osc_page (juce::Rectangle<int> area);
    /** Lays the panels out in one row of equal cells across the area, each with a right margin. */
    static void layout_row (const std::vector<juce::Component*>& panels, juce::Rectangle<int> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthMain)
};
} // namespace qdk_vx::Zorva
