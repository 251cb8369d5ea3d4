#include "editions/zorva/panels/Macros.h"

#include "editions/zorva/panels/PanelBindings.h"

#include "app/AudioApp_Interface.h"
#include "gui/panels/MacroPanelHelpers.h"
#include "params/Parameters.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr int column_direction = 0;
constexpr float assignment_gap = 2.0f;

qdk_gui::SectionOptions assignment_options()
{
    auto o = qdk_gui::auto_section_options_init();
    o.part = 0;
    return o;
}
} // namespace

//============================================================================== assignment
MacroAssignment::MacroAssignment (qdk_app::AudioApp_Interface& app, int macro_number, int assignment_number)
    : UIComponent_Section (app, "/m" + juce::String (macro_number) + "t" + juce::String (assignment_number),
                           "Macro Assignment", qdk_gui::Macro::first_section_id + macro_number - 1,
                           assignment_options())
    , assignment_index (assignment_number - 1)
{
    // The macro's own id (28 + k), the one the edition model gives the parameters of macro k, so
    // that the section's Init, Reset and Rand reach this macro's rows and no other's.
    // Named section presets stay where earlier versions stored them, under the shared kind 29.
    preset_section_id = qdk_gui::Macro::preset_row;

    add_controls_here (expected_controls);
    compact_header = true;
    layout_header();
    set_title ("D" + juce::String (assignment_number));

    destination = get_parameter ("/dest");

    if (destination == nullptr)
        return;

    juce::Component::SafePointer<MacroAssignment> safe (this);
    bindings.add (
        *destination,
        [safe] (int v)
        {
            if (auto* self = safe.getComponent())
                qdk_gui::run_on_message_thread<MacroAssignment> (*self, [v] (MacroAssignment& a)
                                                                 { a.destination_changed (v); });
            return true;
        },
        true);
}

MacroAssignment::~MacroAssignment()
{
    bindings.clear();
}

int MacroAssignment::destination_value() const
{
    return destination != nullptr ? destination->get_value() : 0;
}

void MacroAssignment::destination_changed (int v)
{
    for (const auto* suffix : {"/button", "/depth"})
        if (auto* c = control_of (*this, suffix))
            c->setEnabled (v != 0);

    outline_dim = v == 0 ? dim_without_destination : 0.0f;
    repaint();

    if (listener != nullptr)
        listener->assignment_changed();

    if (auto* set = get_parameters(); set != nullptr && destination != nullptr)
        set->refresh_linked_controls (*destination);
}

void MacroAssignment::resized()
{
    // Three rows of one cell: destination, button value, depth. The key has no cell.
    layout_grid (column_direction, {{1.0f}, {1.0f}, {1.0f}}, {1.0f, 1.0f, 1.0f});
}

//============================================================================== tab
MacroTab::MacroTab (qdk_app::AudioApp_Interface& app, int colour_index, qdk_gui::Macro& macro_in, int macro_index_in,
                    int tab_index_in, qdk_gui::MacroTab::Listener* listener_in)
    : qdk_gui::MacroTab (app, colour_index, macro_in, 0, macro_index_in, tab_index_in, listener_in)
{
    // The tab's own prefix ("/m" k "/dest" a) names no row: the assignments bind the rows. Built
    // here too, the controls would take the rows' bindings away from the assignments.
    for (int i = 0; i < assignments_per_tab; ++i)
    {
        const int n = assignments_per_tab * tab_index_in + i + 1;
        auto* a = new MacroAssignment (app, macro_index_in + 1, n);
        a->listener = this;
        addAndMakeVisible (a);
        assignments.add (a);
    }
}

MacroTab::~MacroTab()
{
    // The assignments tell this tab about their changes until they go.
    for (auto* a : assignments)
        a->listener = nullptr;
    assignments.clear();
}

bool MacroTab::has_destination()
{
    for (auto* a : assignments)
        if (a->destination_value() != 0)
            return true;
    return false;
}

void MacroTab::set_single (bool compact)
{
    qdk_gui::MacroTab::set_single (compact);

    for (auto* a : assignments)
    {
        a->title_left = compact;
        a->layout_header();
    }
}

void MacroTab::resized()
{
    const bool collapsed = macro != nullptr && macro->single;

    juce::FlexBox outer;
    outer.flexDirection = juce::FlexBox::Direction::column;
    std::vector<juce::FlexBox> rows (collapsed ? 1 : 2);

    for (int i = 0; i < assignments.size(); ++i)
    {
        auto& row = rows[collapsed ? 0 : (size_t) (i / 2)];
        const bool left = !collapsed && i % 2 == 0;
        const bool last_of_collapsed = collapsed && i == assignments.size() - 1;
        const float right = left || (collapsed && !last_of_collapsed) ? assignment_gap : 0.0f;
        row.items.add (juce::FlexItem (*assignments[i]).withFlex (1.0f).withMargin ({0, right, 0, 0}));
    }

    for (auto& row : rows)
        outer.items.add (juce::FlexItem (row).withFlex (1.0f));

    outer.performLayout (getLocalBounds());
}

void MacroTab::assignment_changed()
{
    if (listener != nullptr)
        listener->dest_changed();
}

//============================================================================== macro
Macro::Macro (qdk_app::AudioApp_Interface& app, qdk_gui::Macros& owner, int colour_index, int index_in)
    : qdk_gui::Macro (app, owner, colour_index, index_in)
{
    dests_per_page = MacroTab::assignments_per_tab;
    pages = 2;
}

qdk_gui::MacroTab* Macro::create_tab (qdk_app::AudioApp_Interface& app, int colour_index, qdk_gui::Macro& macro_in, int,
                                      int macro_index, int tab_index, qdk_gui::MacroTab::Listener* listener)
{
    return new MacroTab (app, colour_index, macro_in, macro_index, tab_index, listener);
}

void Macro::create_instance_buttons (bool relayout)
{
    if (single)
    {
        set_header_buttons (juce::StringArray ("Mixer"), relayout, {mixer_weight}, false, false, -1);
    }
    else
    {
        // The button of the tab on show is on: a view change does not turn the macro to "1-4".
        set_header_buttons (juce::StringArray ("1-4", "5-8"), relayout, {}, false, true,
                            juce::jlimit (0, 1, shown_page));
    }

    update_tab_button_colours();
}

void Macro::set_single (bool collapsed)
{
    if (collapsed != single)
    {
        if (collapsed)
        {
            juce::StringArray numbers;
            for (int i = 1; i <= macro_count; ++i)
                numbers.add (juce::String (i));
            set_combo_items (numbers, selector_columns, selector_rows, false, selector_width);
        }
        else
        {
            combo_width = -1;
            header_combo.setVisible (false);
        }
    }

    qdk_gui::Macro::set_single (collapsed);
}

//============================================================================== panel
Macros::Macros (qdk_app::AudioApp_Interface& app)
    : qdk_gui::Macros (app)
{
    setName ("Macros");
    columns = 4;
    grid_rows = 2;
    gap = 5;
    selected = 0;
    macro_colour_index = 0;
    part = 0;
}

qdk_gui::Macro* Macros::create_macro (qdk_app::AudioApp_Interface& app, qdk_gui::Macros& owner, int colour_index,
                                      int index)
{
    return new Macro (app, owner, colour_index, index);
}
} // namespace qdk_vx::Zorva
