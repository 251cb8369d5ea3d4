#pragma once

#include "gui/panels/PanelBindings.h"
#include "gui/panels/SynthMain_Base.h"
#include "gui/panels/UIComponent_Section.h"

#include <vector>

namespace qdk_gui
{
class Macro;
class Macros;

/** One destination tab of a macro: a destination control and the controls that act on the chosen
    destination, built by the edition's subclass under the tab's prefix ("/m" n "/dest" l).
    Control 0 is taken to be the captioned destination combo, controls 1 to 3 sliders.
*/
class MacroTab : public UIComponent_Section
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The tab's destination value changed. */
        virtual void dest_changed() = 0;
    };

    MacroTab (qdk_app::AudioApp_Interface& app, int colour_index, Macro& macro, int reserved, int macro_index,
              int tab_index, Listener* listener);
    ~MacroTab() override;

    /** True when the tab has a "/dest" parameter whose value is not 0. */
    virtual bool has_destination();
    virtual void set_single (bool single);
    virtual void set_tabbed (bool tabbed);

    /** Follows the tab's "/dest" parameter (with a call now), replacing an earlier binding; an
        edition that moves the tab's prefix binds again. Nothing without a "/dest" parameter.
    */
    void bind_destination();

    void resized() override;
    void update_dirty_state (bool check, bool ignored = false) override;
    bool value_changed (int index, int value) override;

    static constexpr float dim_without_destination = 0.5f;
    static constexpr float colour_alpha = 0.8f;

    // For edition subclasses: created hidden, never placed here.
    MySlider position_slider{"MacroPos"};
    MyLabel start_label{"Start", "0"};
    MyLabel end_label{"End", "127"};

    Macro* macro = nullptr;
    bool single = false;
    Listener* listener = nullptr;
    int macro_index = 0;
    int tab_index = 0;

private:
    void destination_changed (int value);

    qdk_midi::Parameter* bound_destination = nullptr;
    Panel_Bindings destination_binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroTab)
};

/** One macro as a section panel: its position and name controls in a header row and its
    destinations as tabs, paged by header buttons ("1".."n" for pages, "A".."D" for single
    destinations, "Mixer" first in single view).
*/
class Macro : public UIComponent_Section, public MacroTab::Listener
{
public:
    Macro (qdk_app::AudioApp_Interface& app, Macros& owner, int colour_index, int index);
    ~Macro() override;

    /** Second construction step, right after the container's create_macro. */
    void init();

    virtual MacroTab* create_tab (qdk_app::AudioApp_Interface& app, int colour_index, Macro& macro, int reserved,
                                  int macro_index, int tab_index, MacroTab::Listener* listener) = 0;
    virtual void extra_hook() {}
    virtual void set_single (bool single);

    void show_page (int page);
    void update_tab_button_colours();
    /** Destinations per tab: one page of destinations per tab when there are several pages. */
    int tab_count() const { return pages == 1 ? dests_per_page : pages; }
    /** Whether a tab of this macro has a destination. */
    bool any_destination();

    void dest_changed() override { update_tab_button_colours(); }
    void resized() override;
    void custom_button_pressed (int button, bool state) override;
    void header_combo_changed (int index) override;
    void create_instance_buttons (bool relayout) override;
    void update_dirty_state (bool check, bool from_tab = false) override;
    void lookAndFeelChanged() override;

    static constexpr int preset_row = 29;
    static constexpr int first_section_id = 29;
    static constexpr juce::uint32 no_destination_colour = 0xff808080;
    static constexpr juce::uint32 empty_macro_colour = 0xff383838;

    Macros* owner_panel = nullptr;
    juce::OwnedArray<MacroTab> tabs;
    int macro_colour_index = 0;
    bool mixer_button = false;
    bool single = false;
    int index = 0;
    int dests_per_page = 4;
    int pages = 2;
    /** The tab that show_page last showed. */
    int shown_page = 0;
    qdk_midi::Parameter* position_parameter = nullptr;
    qdk_midi::Parameter* name_parameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Macro)
};

/** The macros in a grid, or the selected one alone at full size (single view). The edition's
    subclass makes the macros (create_macro); its synth page fills the container and switches the view.
*/
class Macros : public Side_Panel
{
public:
    explicit Macros (qdk_app::AudioApp_Interface& app);
    ~Macros() override;

    virtual Macro* create_macro (qdk_app::AudioApp_Interface& app, Macros& owner, int colour_index, int index) = 0;

    /** Creates grid_rows x columns macros in index order, each initialised and shown. */
    void fill();

    void set_single (bool single) override;
    void select_macro (int index, int destination);
    void select_entry (int entry, int sub) override { select_macro (entry, sub); }

    /** The synth page the container sits in, found up the parent chain; null when there is none. */
    SynthMain_Interface* find_synth_page();

    void resized() override;
    bool is_dirty (bool flag) override;

    juce::OwnedArray<Macro> rows;
    bool tabbed = true;
    int selected = 0;
    int reserved = 0;
    int macro_colour_index = 0;
    int columns = 4;
    int grid_rows = 2;
    int reserved2 = -1;
    int gap = 5;
    MyTextButton select_button{"SelectVis"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Macros)
};
} // namespace qdk_gui
