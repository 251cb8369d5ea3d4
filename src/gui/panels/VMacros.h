#pragma once

#include "gui/panels/PanelBindings.h"
#include "gui/panels/UIComponent_Section.h"

namespace qdk_midi
{
struct VMacro_Data;
}

namespace qdk_gui
{
class VMacro;
class VMacros;

/** One destination of a virtual macro: the destination choice ("/vm" n "/dest" l "/dest") and its
    start, end and depth. Choosing a destination points the macro's record at that parameter and
    fits start and end to its range.
*/
class VMacroTab : public UIComponent_Section
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The tab's destination changed. */
        virtual void dest_changed() = 0;
    };

    VMacroTab (qdk_app::AudioApp_Interface& app, VMacro& macro, int vmacro_index, int tab_index, int section_id,
               const juce::StringArray& destination_names,
               const juce::Array<qdk_midi::Parameter*>& destination_parameters, Listener* listener);
    ~VMacroTab() override;

    /** Applies a destination value (message thread; other threads post it here as a command). */
    void handleCommandMessage (int destination) override;
    void resized() override;
    void update_dirty_state (bool check, bool ignored = false) override;
    bool value_changed (int index, int value) override;

    static constexpr float colour_alpha = 0.8f;
    static constexpr int grid_columns = 6, grid_rows = 10, grid_cell_width = 160;

    VMacro* macro = nullptr;
    const juce::Array<qdk_midi::Parameter*>* destination_parameters = nullptr;
    int vmacro_index = 0;
    int tab_index = 0;
    int current_destination = 0;
    qdk_midi::Parameter* start_parameter = nullptr;
    qdk_midi::Parameter* end_parameter = nullptr;
    qdk_midi::Parameter* depth_parameter = nullptr;
    Listener* listener = nullptr;
    bool expanded = false;

private:
    enum class Field
    {
        start,
        end,
        depth
    };

    /** Stores a start, end or depth into the record's target and applies the position again. */
    void store_field (Field field, int value);
    /** Fits a start or end control and its parameter to the destination's range, at value. */
    void fit_range (int control, qdk_midi::Parameter* parameter, const qdk_midi::Parameter& destination, int value);

    Panel_Bindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMacroTab)
};

/** One virtual macro: its position control, its editable name, header buttons "A" to "D" and its
    four destination tabs. Shown expanded, alone, in the container's single view.
*/
class VMacro : public UIComponent_Section, public VMacroTab::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The user edited the name of V-Macro index. */
        virtual void name_changed (int index, const juce::String& name) = 0;
    };

    VMacro (qdk_app::AudioApp_Interface& app, VMacros& owner, int index, const juce::StringArray& destination_names,
            const juce::Array<qdk_midi::Parameter*>& destination_parameters, float button_weight);
    ~VMacro() override;

    void set_expanded (bool expanded);
    void select_tab (int tab);
    void update_tab_button_colours();
    void add_listener (Listener* l) { listeners.add (l); }

    /** The MIDI processor's record of this V-Macro, or null. */
    qdk_midi::VMacro_Data* get_record();

    void dest_changed() override { update_tab_button_colours(); }
    void resized() override;
    /** Applies a position (message thread; other threads post it here as a command). */
    void handleCommandMessage (int position) override;
    void custom_button_pressed (int button, bool state) override;
    void header_combo_changed (int index) override;
    void update_dirty_state (bool check, bool from_tab = false) override;
    bool is_section_dirty (bool check) override;
    void init_section() override;
    void reset_section() override;
    void randomise_section (bool all) override;
    void labelTextChanged (juce::Label* label) override;

    static constexpr int first_section_id = 1024;
    static constexpr int first_tab_section_id = 1032;
    static constexpr int tab_count_all = 4;
    static constexpr juce::uint32 empty_panel_colour = 0xff585858;
    static constexpr juce::uint32 empty_button_on = 0xffd3d3d3, empty_button_off = 0x00000000;
    static constexpr float off_factor = 0.526316f;

    qdk_app::AudioApp_Interface* vmacro_app = nullptr;
    VMacros* owner_panel = nullptr;
    juce::OwnedArray<VMacroTab> tabs;
    juce::ListenerList<Listener> listeners;
    MyLabel name_label{"MacroName", {}};
    qdk_midi::Parameter* position_parameter = nullptr;
    int index = 0;
    int tab_count = tab_count_all;
    bool expanded = false;
    bool any_destination = false;
    /** The tab that select_tab last showed. */
    int shown_tab = 0;

private:
    juce::String tab_filter (int tab) const;

    Panel_Bindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMacro)
};

/** The eight V-Macro panels in 2 rows of 4, or the selected one alone and expanded (single view). */
class VMacros : public UIComponent_Base
{
public:
    /** Builds the destination lists from the set's V-Macro destination list and the 8 panels. */
    VMacros (qdk_app::AudioApp_Interface& app, int colour_index, qdk_midi::Parameters* set);
    ~VMacros() override;

    void set_single_view (bool single);

    void resized() override;
    void paint (juce::Graphics& g) override;
    bool is_dirty (bool flag) override;

    static constexpr int panel_count = 8;
    static constexpr int columns = 4;
    static constexpr int gap = 5;
    static constexpr float button_weight = 0.6f;

    juce::OwnedArray<VMacro> rows;
    juce::Array<qdk_midi::Parameter*> destination_parameters;
    juce::StringArray destination_names;
    int reserved = 0;
    bool single = false;
    int selected = 0;
    int vmacro_colour_index = 0;
    int header_extra = -1;
    bool send = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMacros)
};
} // namespace qdk_gui
