#pragma once

#include "editions/zorva/panels/EditionSection.h"
#include "gui/panels/Macros.h"
#include "gui/panels/PanelBindings.h"

namespace qdk_vx::Zorva
{
/** One destination of a macro: its destination, button value, depth and key, edited under
    "/m" k "t" n. A row without a destination is drawn darker, with its button value and depth off.
*/
class MacroAssignment : public UIComponent_Section
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The assignment's destination changed. */
        virtual void assignment_changed() = 0;
    };

    /** Assignment n (1 to 8) of macro k (1 to 8). */
    MacroAssignment (qdk_app::AudioApp_Interface& app, int macro_number, int assignment_number);
    ~MacroAssignment() override;

    /** Destination, button value and depth one under the other; the key gets no cell. */
    void resized() override;

    /** The destination's value now: its value, or its default while it has none. */
    int destination_value() const;

    static constexpr int expected_controls = 4;
    static constexpr float dim_without_destination = 0.5f;

    Listener* listener = nullptr;
    int assignment_index = 0;
    qdk_midi::Parameter* destination = nullptr;

private:
    void destination_changed (int value);

    qdk_gui::Panel_Bindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroAssignment)
};

class Macro;

/** Four destinations of a macro ("Dest A": 1 to 4, "Dest B": 5 to 8). The assignments hold the
    controls; the tab only lays them out and tells its macro when a destination changes.
*/
class MacroTab : public qdk_gui::MacroTab, public MacroAssignment::Listener
{
public:
    MacroTab (qdk_app::AudioApp_Interface& app, int colour_index, qdk_gui::Macro& macro, int macro_index, int tab_index,
              qdk_gui::MacroTab::Listener* listener);
    ~MacroTab() override;

    /** True when one of its assignments has a destination. */
    bool has_destination() override;
    /** Compact (the macro alone): the assignments' titles stand left, after their buttons. */
    void set_single (bool compact) override;
    /** Two rows of two, or, while the macro is collapsed, the four side by side. */
    void resized() override;

    void assignment_changed() override;

    static constexpr int assignments_per_tab = 4;

    juce::OwnedArray<MacroAssignment> assignments;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroTab)
};

/** One of the instrument's eight macros: position, name and two tabs of four destinations, paged
    by "1-4" and "5-8"; collapsed (on its own in the panel) it offers "Mixer" and a macro selector.
*/
class Macro : public qdk_gui::Macro
{
public:
    Macro (qdk_app::AudioApp_Interface& app, qdk_gui::Macros& owner, int colour_index, int index);

    qdk_gui::MacroTab* create_tab (qdk_app::AudioApp_Interface& app, int colour_index, qdk_gui::Macro& macro,
                                   int reserved, int macro_index, int tab_index,
                                   qdk_gui::MacroTab::Listener* listener) override;
    void create_instance_buttons (bool relayout) override;
    /** Collapsed is the single view: the header combo chooses among the eight macros. */
    void set_single (bool collapsed) override;

    static constexpr int macro_count = 8;
    static constexpr int selector_columns = 4, selector_rows = 2, selector_width = 35;
    static constexpr float mixer_weight = 1.2f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Macro)
};

/** The instrument's eight macros, four by two. */
class Macros : public qdk_gui::Macros
{
public:
    explicit Macros (qdk_app::AudioApp_Interface& app);

    qdk_gui::Macro* create_macro (qdk_app::AudioApp_Interface& app, qdk_gui::Macros& owner, int colour_index,
                                  int index) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Macros)
};
} // namespace qdk_vx::Zorva
