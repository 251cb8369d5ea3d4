#pragma once

#include "gui/panels/PanelBindings.h"
#include "gui/panels/SynthMain_Base.h"
#include "gui/panels/UIComponent_Section.h"

namespace qdk_gui
{
class Mods;

/** One modulation slot as a section panel, numbered from 1 in its title and prefix ("Mod 1",
    "/mod1"). The edition's subclass builds its controls; the base expects a "/depth" parameter
    with a slider and a "/dest" parameter, and marks the controls of the slot's destination.
*/
class Mod : public UIComponent_Section
{
public:
    Mod (SynthMain_Interface& owner, Mods& container, int index, const juce::String& prefix, const juce::String& title);
    ~Mod() override;

    virtual void set_single (bool single);
    /** True when the slider of the slot's "/depth" parameter shows a value other than 0. */
    virtual bool has_depth();

    void custom_button_pressed (int button, bool state) override;
    void header_combo_changed (int index) override;
    void create_instance_buttons (bool relayout) override;

    static constexpr int first_section_id = 37;
    static constexpr int preset_row = 37;
    static constexpr juce::uint32 no_depth_colour = 0xff383838;

    Mods* owner_panel = nullptr;
    bool single = false;
    bool mixer_button = false;

private:
    /** Asks the controls of the parameters that the slot's destination value v names to refresh
        their destination mark.
    */
    void refresh_marks (const qdk_midi::Parameter& dest, int v);

    Panel_Bindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mod)
};

/** The modulation slots in a grid, or the selected one alone (single view). Black behind. */
class Mods : public Side_Panel
{
public:
    explicit Mods (SynthMain_Interface& owner);
    ~Mods() override;

    virtual Mod* create_mod (SynthMain_Interface& owner, Mods& container, int part, int index) = 0;

    /** Creates grid_rows x columns slots in index order, each shown. */
    void fill();

    void set_single (bool single) override;
    /** Selects a slot and applies the current view again. */
    void select_entry (int entry, int sub) override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    bool is_dirty (bool flag) override;

    SynthMain_Interface* owner = nullptr;
    int selected = 0;
    int reserved = 0;
    MyTextButton select_button{"SelectVis"};
    int columns = 8;
    int grid_rows = 4;
    int reserved2 = -1;
    int gap = 5;
    juce::OwnedArray<Mod> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mods)
};
} // namespace qdk_gui
