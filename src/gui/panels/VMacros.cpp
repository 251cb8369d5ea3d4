/*
 * Shows eight V-Macros, each with a position control and four destination tabs, and keeps
 * controls, parameters and the MIDI processor's records in step. A parameter change reaches a tab
 * or panel through its bindings and is applied to the record on the message thread. The container
 * fills the destination lists first, then builds the panels, whose tabs keep a pointer into those
 * lists. News travels back up: a new destination recolours the letter buttons, a changed value
 * refreshes the dirty marks. The container's single and selected fields decide between the grid
 * and one expanded panel.
 */
#include "gui/panels/VMacros.h"

#include "gui/panels/MacroPanelHelpers.h"
#include "app/MainGUI_Interface.h"
#include "app/Randomiser_Interface.h"
#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MySlider.h"
#include "midi/MIDIProcessor.h"
#include "midi/VMacro_Data.h"
#include "params/Parameters.h"

namespace qdk_gui
{
using macro_panels::letter;
using macro_panels::margin;
using macro_panels::show_caption;
using macro_panels::slider_of;
using macro_panels::table_colour;

namespace
{
/** The numbers of the V-Macro layouts, in pixels unless said otherwise. */
struct VMacro_Metrics
{
    static constexpr float edge = 5.0f;
    static constexpr float tab_gap = 2.0f;
    // Weighed against the position control's flex of 1, so the tabs get eight ninths of the room
    // left after margins.
    static constexpr float tabs_flex = 8.0f;
    // In the collapsed column this stands against 1 for the position and 1 for the name.
    static constexpr float row_flex = 6.0f;
    static constexpr float name_height = 15.0f;
    static constexpr float mixer_weight = 1.2f;
    static constexpr float expanded_tablet_weight = 0.7f;
    static constexpr float letter_weight = 0.5f;
    static constexpr int combo_columns = 4, combo_rows = 2, combo_width = 50;
};

constexpr const char* mixer_text = "Mixer";

/** White text up to half luminance, black above. */
juce::Colour text_colour_for (juce::Colour c)
{
    // The weights add up to 1, so the result stays within 0 to 1. Alpha is ignored: the empty "on"
    // grey 0xd3 gives 211 / 255 = 0.83 and black text, the fully transparent "off" colour gives 0
    // and white text.
    const float luminance = 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue();
    return luminance <= 0.5f ? juce::Colour (0xffffffff) : juce::Colour (0xff000000);
}

// Multiplies the colour channels, cutting off fractions, and keeps alpha: 200 at a factor of
// 0.526316 becomes 105. The factor must lie within 0 to 1, as a product above 255 would wrap in
// the cast to uint8.
juce::Colour scaled (juce::Colour c, float factor)
{
    return juce::Colour ((juce::uint8) (int) ((float) c.getRed() * factor),
                         (juce::uint8) (int) ((float) c.getGreen() * factor),
                         (juce::uint8) (int) ((float) c.getBlue() * factor), c.getAlpha());
}

SectionOptions vmacro_options (int index)
{
    SectionOptions o;
    o.instance_index = index;
    o.number_in_prefix = false;
    o.space_before_number = !qdk_app::is_phone_or_tablet();
    o.copy_paste = false;
    o.presets = false;
    o.ab_button = false;
    return o;
}

SectionOptions tab_options()
{
    SectionOptions o;
    o.copy_paste = false;
    o.presets = false;
    o.ab_button = false;
    return o;
}

// Indices count from 0 but parameter paths from 1: index 2 gives "/vm3/".
juce::String macro_base (int index)
{
    return "/vm" + juce::String (index + 1) + "/";
}

/** Runs a parameter's value on the message thread at once, from elsewhere as a command message. */
void run_or_post_command (juce::Component& c, int value)
{
    // Without creating one: a null manager falls through to posting, as does a call from another
    // thread. A posted command arrives later, a direct call is finished on return.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm != nullptr && mm->isThisTheMessageThread())
        c.handleCommandMessage (value);
    else
        c.postCommandMessage (value);
}
} // namespace

//============================================================================== tab
VMacroTab::VMacroTab (qdk_app::AudioApp_Interface& app_in, VMacro& macro_in, int vmacro_index_in, int tab_index_in,
                      int section_id_in, const juce::StringArray& destination_names,
                      const juce::Array<qdk_midi::Parameter*>& destination_parameters_in, Listener* listener_in)
    : UIComponent_Section (app_in, macro_base (vmacro_index_in) + "dest" + letter (tab_index_in, 'a'),
                           "Dest " + letter (tab_index_in, 'A'), section_id_in, tab_options())
    , macro (&macro_in)
    , destination_parameters (&destination_parameters_in)
    , vmacro_index (vmacro_index_in)
    , tab_index (tab_index_in)
    , listener (listener_in)
{
    auto* set = get_parameters();

    // The rest of the class relies on the order of the controls built here: 0 is the destination
    // combo, 1 start, 2 end and 3 depth.
    if (set != nullptr)
        build_controls (parameters_under (*set, prefix + "/", false), false, false);

    if (macro->owner_panel != nullptr)
        header_colour_index = macro->owner_panel->vmacro_colour_index;

    start_parameter = get_parameter ("/start");
    end_parameter = get_parameter ("/end");
    depth_parameter = get_parameter ("/depth");

    if (auto* dest = get_parameter ("/dest"))
    {
        dest->midi.min = 0;
        dest->midi.max = destination_names.size();
        dest->range_set = true;
    }

    // Entry numbers of the combo are the destination values, so the names must stay in step with
    // destination_parameters.
    if (auto* combo = dynamic_cast<MultiCombo*> (get_combo (0)))
    {
        SelectionComponent::Options o;
        o.cell_width = grid_cell_width;
        combo->set_items (grid_columns, grid_rows, destination_names, o);
    }

    // Start, end and depth have no meaning without a destination; handleCommandMessage enables
    // them once one from the list is chosen.
    for (int i = 1; i <= 3 && i < controls.size(); ++i)
        if (auto* c = controls[i])
            c->setEnabled (false);

    // The callbacks copy this pointer. It turns null when the component is deleted, so a late call
    // finds no tab and does nothing.
    juce::Component::SafePointer<VMacroTab> safe (this);

    if (auto* dest = get_parameter ("/dest"))
        bindings.add (
            *dest,
            [safe] (int v)
            {
                if (auto* tab = safe.getComponent())
                    run_or_post_command (*tab, v);
                return true;
            },
            false);

    // The record and the instrument belong to the message thread: a value from elsewhere is
    // applied there, in the order it came.
    auto bind_field = [this, &safe] (qdk_midi::Parameter* p, Field field)
    {
        if (p == nullptr)
            return;

        // A command message carries a single int, too little for a field and its value, so these
        // go as a function instead of through run_or_post_command. The outer lambda's reference to
        // safe ends with the constructor; the inner one holds its own copy.
        bindings.add (
            *p,
            [safe, field] (int v)
            {
                if (auto* tab = safe.getComponent())
                    run_on_message_thread<VMacroTab> (*tab, [field, v] (VMacroTab& t) { t.store_field (field, v); });
                return true;
            },
            false);
    };

    bind_field (start_parameter, Field::start);
    bind_field (end_parameter, Field::end);
    bind_field (depth_parameter, Field::depth);
}

VMacroTab::~VMacroTab()
{
    // Detached first, while the tab is still whole: the SafePointer in the callbacks only turns
    // null in the Component base destructor, after this class's own members are gone.
    bindings.clear();
}

void VMacroTab::store_field (Field field, int value)
{
    auto* record = macro != nullptr ? macro->get_record() : nullptr;

    // Values can arrive with no record to hold them, for instance without a MIDI processor; they
    // are then dropped here.
    if (record == nullptr || !juce::isPositiveAndBelow (tab_index, qdk_midi::VMacro_Data::num_targets))
        return;

    auto& target = record->targets[(size_t) tab_index];
    (field == Field::start ? target.start : field == Field::end ? target.end : target.depth) = value;

    const bool send = macro->owner_panel == nullptr || macro->owner_panel->send;
    // Setting the position it already has makes the record work with the changed target at once,
    // without waiting for the next move of the position control. With no owner panel, send counts
    // as true.
    record->set_position (record->position, send);
}

void VMacroTab::fit_range (int control, qdk_midi::Parameter* parameter, const qdk_midi::Parameter& destination,
                           int value)
{
    const int lo = destination.midi.min, hi = destination.midi.max;

    // The range comes before the value: juce::Slider clamps a value to the range it has, so the
    // other order could pin it to the limits of the previous destination.
    if (auto* s = get_slider (control))
        s->setRange ((double) lo, (double) hi, 1.0);

    if (parameter == nullptr)
        return;

    parameter->midi.min = lo;
    parameter->midi.max = hi;
    // Bipolar only if the range lies on both sides of zero: -64 to 63 is, with an offset of 64; 0
    // to 127 and -24 to 0 are not, and leave bipolar_offset as it was.
    const bool bipolar = lo < 0 && hi > 0;
    parameter->midi.bipolar = bipolar;
    if (bipolar)
        parameter->midi.bipolar_offset = -lo;
    parameter->range_set = true;
    parameter->set_val (value, false);

    // Without notification, since the parameter already holds the value and the slider only has to
    // show it.
    if (auto* s = get_slider (control))
        s->setValue ((double) value, juce::dontSendNotification);
}

void VMacroTab::handleCommandMessage (int d)
{
    // Destination values and the dirty command share the one int, so the command is picked out
    // before the number is read as a destination.
    if (d == dirty_command)
    {
        UIComponent_Section::handleCommandMessage (d);
        return;
    }

    // "None" and a number past the list (from a patch) leave nothing to act on.
    const bool in_list = d > 0 && destination_parameters != nullptr && d < destination_parameters->size();

    // Comes before the early return below, so the enabled state is brought up to date even when
    // the destination repeats.
    for (int i = 1; i <= 3 && i < controls.size(); ++i)
        if (auto* c = controls[i])
            c->setEnabled (in_list);

    // Choosing a destination resets start and end to its full range. Returning on a repeat keeps
    // the user's edited start and end when the same number arrives again.
    if (d == current_destination)
        return;

    auto* record = macro != nullptr ? macro->get_record() : nullptr;
    auto* p = in_list ? (*destination_parameters)[d] : nullptr;

    if (p != nullptr)
    {
        // A new destination starts with the widest sweep: for a parameter from -64 to 63, start
        // becomes -64 and end 63.
        const int lo = p->midi.min, hi = p->midi.max;
        fit_range (1, start_parameter, *p, lo);
        fit_range (2, end_parameter, *p, hi);

        // Depth does not depend on the destination's range, so it is carried over: from the
        // slider, else from the parameter, else the default of a fresh Target.
        auto* depth_slider = get_slider (3);
        const int depth = depth_slider != nullptr      ? (int) depth_slider->getValue()
                          : depth_parameter != nullptr ? depth_parameter->get_value()
                                                       : qdk_midi::VMacro_Data::Target().depth;

        if (record != nullptr && juce::isPositiveAndBelow (tab_index, qdk_midi::VMacro_Data::num_targets))
        {
            record->targets[(size_t) tab_index] = {p, lo, hi, depth};
            record->update_label();
        }

        repaint();
    }
    else if (d == 0 && record != nullptr && juce::isPositiveAndBelow (tab_index, qdk_midi::VMacro_Data::num_targets))
    {
        // "None" only takes the parameter away; start, end and depth stay in the record.
        record->targets[(size_t) tab_index].parameter = nullptr;
        record->update_label();
    }

    // The listener is the owning VMacro, which reads the destination parameters themselves, so it
    // does not matter that current_destination is still the old one here.
    if (listener != nullptr)
        listener->dest_changed();

    current_destination = d;
}

void VMacroTab::resized()
{
    set_colour_index (macro != nullptr && macro->owner_panel != nullptr ? macro->owner_panel->vmacro_colour_index : 0,
                      colour_alpha);

    // Goes by the macro's expanded flag, not the tab's own, so the macro has to set its flag
    // before it lays out the tabs.
    const bool wide = tablet_layout() && macro != nullptr && macro->expanded;

    for (int i = 1; i <= 3; ++i)
        if (auto* s = get_slider (i))
            s->setSliderStyle (wide ? juce::Slider::LinearHorizontal : juce::Slider::RotaryVerticalDrag);

    // One row with the combo at half a slider's weight when wide; otherwise the combo has a row to
    // itself above the three sliders, which get twice its height.
    if (wide)
        layout_grid (1, {{0.5f, 1.0f, 1.0f, 1.0f}});
    else
        layout_grid (0, {{1.0f}, {1.0f, 1.0f, 1.0f}}, {1.0f, 2.0f});
}

void VMacroTab::update_dirty_state (bool check, bool)
{
    UIComponent_Section::update_dirty_state (check);

    // The second argument says that the call comes from a tab. The macro then refreshes itself
    // only; without it, macro and tabs would call each other without end.
    if (macro != nullptr)
        macro->update_dirty_state (check, true);
}

bool VMacroTab::value_changed (int index, int value)
{
    // The base goes first, so the dirty check that follows already sees the new value.
    const bool changed = UIComponent_Section::value_changed (index, value);

    if (macro != nullptr)
        macro->update_dirty_state (true, false);

    return changed;
}

//============================================================================== V-Macro
VMacro::VMacro (qdk_app::AudioApp_Interface& app_in, VMacros& owner_in, int index_in,
                const juce::StringArray& destination_names,
                const juce::Array<qdk_midi::Parameter*>& destination_parameters, float button_weight)
    : UIComponent_Section (app_in, macro_base (index_in) + "pos", qdk_app::is_phone_or_tablet() ? "VM" : "V-Macro",
                           first_section_id, vmacro_options (index_in))
    , vmacro_app (&app_in)
    , owner_panel (&owner_in)
    , index (index_in)
{
    auto* set = get_parameters();

    if (set != nullptr)
        build_controls (parameters_under (*set, prefix, false), false, false);

    for (int t = 0; t < tab_count; ++t)
    {
        // Section ids run on in fours: index 2 and tab 1 give 1032 + 4 * 2 + 1 = 1041. Init, reset
        // and randomise work out the same number, so the formulas must change together. The tabs
        // array owns the tab.
        auto* tab = new VMacroTab (app_in, *this, index, t, first_tab_section_id + tab_count_all * index + t,
                                   destination_names, destination_parameters, this);
        addAndMakeVisible (tab);
        tabs.add (tab);
    }

    header_colour_index = owner_panel->vmacro_colour_index;

    juce::StringArray names;
    std::vector<float> weights;
    for (int t = 0; t < tab_count; ++t)
    {
        names.add (letter (t, 'A'));
        weights.push_back (button_weight);
    }

    set_header_buttons (names, false, weights, false, false, -1);

    // One radio group, so that pressing a letter releases the others, as only one tab is on show
    // at a time.
    for (auto* b : custom_buttons)
    {
        b->setClickingTogglesState (true);
        b->setRadioGroupId (1);
    }

    // Matches the initial shown_tab of 0. No notification, as nothing has to be switched.
    if (auto* a = custom_buttons[0])
        a->setToggleState (true, juce::dontSendNotification);

    position_parameter = set != nullptr ? set->find_param (prefix) : nullptr;
    juce::Component::SafePointer<VMacro> safe (this);

    if (position_parameter != nullptr)
        bindings.add (
            *position_parameter,
            [safe] (int v)
            {
                if (auto* m = safe.getComponent())
                    run_or_post_command (*m, v);
                return true;
            },
            false);

    addAndMakeVisible (name_label);
    // A single click opens the editor, and losing the focus keeps the typed text.
    name_label.setEditable (true, false, false);
    name_label.addListener (this);

    // Without notification, or loading the name would pass for an edit by the user and reach
    // labelTextChanged.
    if (auto* record = get_record())
        name_label.setText (record->name, juce::dontSendNotification);

    title_left = true;
    buttons_left = false;

    if (!controls.isEmpty() && controls[0] != nullptr)
    {
        show_caption (controls[0], false);

        // The destructor has to undo this registration while the slider still exists.
        if (auto* s = slider_of (controls[0]))
            s->getValueObject().addListener (this);
    }

    header_band_extra = owner_panel->header_extra;
    preset_section_id = first_section_id;

    // Called later, whenever the combo asks for its colours, hence the SafePointer. Entry i stands
    // for panel i and is grey while that panel has no destination.
    header_combo.item_colours = [safe] (const juce::StringArray&, int, int)
    {
        juce::Array<juce::Colour> colours;
        auto* self = safe.getComponent();

        if (self == nullptr || self->owner_panel == nullptr)
            return colours;

        const auto c = table_colour (self->vmacro_app, self->owner_panel->vmacro_colour_index);

        for (int i = 0; i < VMacros::panel_count; ++i)
        {
            // OwnedArray gives null for an index past its end, so this also holds while the
            // container is still adding panels.
            auto* panel = self->owner_panel->rows[i];
            colours.add (panel != nullptr && panel->any_destination ? c : juce::Colour (empty_panel_colour));
        }

        return colours;
    };
}

VMacro::~VMacro()
{
    bindings.clear();

    if (!controls.isEmpty())
        if (auto* s = slider_of (controls[0]))
            s->getValueObject().removeListener (this);

    // Tabs hold a plain pointer to this macro, also as their listener, so they go while it is
    // still whole.
    tabs.clear();
}

// Looks the record up afresh at each call and gives null without a processor or for an index
// outside its list; callers must check.
qdk_midi::VMacro_Data* VMacro::get_record()
{
    auto* processor = get_midi_processor();

    if (processor == nullptr || !juce::isPositiveAndBelow (index, (int) processor->vmacros.size()))
        return nullptr;

    return &processor->vmacros[(size_t) index];
}

void VMacro::handleCommandMessage (int position)
{
    if (position == dirty_command)
    {
        UIComponent_Section::handleCommandMessage (position);
        return;
    }

    if (auto* record = get_record())
        record->set_position (position, owner_panel == nullptr || owner_panel->send);
}

void VMacro::labelTextChanged (juce::Label* label)
{
    if (label != &name_label)
    {
        UIComponent_Section::labelTextChanged (label);
        return;
    }

    const auto text = name_label.getText();
    // This method does not store the name in the record itself; it hands the text to the listeners
    // and refreshes the dirty marks.
    listeners.call ([this, &text] (Listener& l) { l.name_changed (index, text); });
    update_dirty_state (true, false);
}

void VMacro::resized()
{
    using M = VMacro_Metrics;
    colour_header (table_colour (vmacro_app, owner_panel != nullptr ? owner_panel->vmacro_colour_index : 0));
    // What the header leaves over; the position, tabs and name share it.
    const auto content = layout_header();

    auto* position = controls.isEmpty() ? nullptr : controls[0];
    const bool phone = qdk_app::layout_phone.load();
    const auto e = M::edge;

    // A FlexItem made from a FlexBox keeps only a pointer to it, so the nested boxes must live
    // until performLayout has run.
    juce::FlexBox outer, inner, first_row, second_row;
    juce::FlexItem position_item;
    if (position != nullptr)
        position_item = juce::FlexItem (*position).withFlex (1.0f);

    // A phone shows all four tabs at once, two by two beside the position control. It returns
    // before the loop at the end, so shown_tab plays no part here.
    if (phone && tabs.size() >= 4)
    {
        outer.flexDirection = juce::FlexBox::Direction::row;
        if (position != nullptr)
            outer.items.add (position_item.withMargin (margin (e, e, 0, e)));

        inner.flexDirection = juce::FlexBox::Direction::column;
        first_row.items.add (juce::FlexItem (*tabs[0]).withFlex (1.0f).withMargin (margin (0, M::tab_gap, 0, 0)));
        first_row.items.add (juce::FlexItem (*tabs[1]).withFlex (1.0f));
        second_row.items.add (juce::FlexItem (*tabs[2]).withFlex (1.0f).withMargin (margin (0, M::tab_gap, 0, 0)));
        second_row.items.add (juce::FlexItem (*tabs[3]).withFlex (1.0f));
        inner.items.add (juce::FlexItem (first_row).withFlex (1.0f));
        inner.items.add (juce::FlexItem (second_row).withFlex (1.0f));
        outer.items.add (juce::FlexItem (inner).withFlex (M::tabs_flex).withMargin (margin (e, 0, 0, e)));
        outer.performLayout (content);
        return;
    }

    outer.flexDirection = juce::FlexBox::Direction::column;

    // Alone in the container, the panel has width to spare: position and tab stand side by side,
    // and the name is not placed because set_expanded hides it.
    if (expanded)
    {
        if (position != nullptr)
            first_row.items.add (position_item.withMargin (margin (e, e, 0, e)));
        if (!tabs.isEmpty())
            first_row.items.add (juce::FlexItem (*tabs[0]).withFlex (M::tabs_flex).withMargin (margin (e, e, 0, e)));
        outer.items.add (juce::FlexItem (first_row).withFlex (M::row_flex).withMargin (margin (e, e, 0, e)));
    }
    else
    {
        if (!tabs.isEmpty())
            outer.items.add (juce::FlexItem (*tabs[0]).withFlex (M::row_flex).withMargin (margin (e, e, 0, e)));
        if (position != nullptr)
            outer.items.add (position_item.withMargin (margin (e, e, 0, e)));
        // An eighth of the height by flex, but capped: of 160 free pixels it would get 20 and is
        // cut to 15, the rest going to the tab and the position.
        outer.items.add (juce::FlexItem (name_label)
                             .withFlex (1.0f)
                             .withMaxHeight (M::name_height)
                             .withMargin (margin (e, e, 0, e)));
    }

    outer.performLayout (content);

    // The other tabs share the first one's place; the tab on show stays on show, so that a
    // resize never leaves the panel without its destination.
    for (int t = 1; t < tabs.size(); ++t)
    {
        // Tab 0 gives the bounds and is not touched itself; its visibility stays as select_tab
        // left it.
        tabs[t]->setBounds (tabs[0]->getBounds());
        tabs[t]->setVisible (t == shown_tab);
    }
}

void VMacro::set_expanded (bool e)
{
    using M = VMacro_Metrics;

    // The container calls this for its panels on every resize, so a repeat must not rebuild the
    // header.
    if (e == expanded)
        return;

    juce::StringArray names;
    std::vector<float> weights;
    bool keep = false;

    if (e && tablet_layout())
    {
        keep = true;
    }
    else if (e)
    {
        // Putting "Mixer" in front moves the letters up by one. The methods that map buttons to
        // tabs look at the first button's text to allow for it.
        names.add (mixer_text);
        weights.push_back (M::mixer_weight);
    }

    for (int t = 0; t < tab_count; ++t)
    {
        names.add (letter (t, 'A'));
        weights.push_back (e && tablet_layout() ? M::expanded_tablet_weight : M::letter_weight);
    }

    set_header_buttons (names, true, weights, keep, false, -1);

    if (e)
    {
        juce::StringArray numbers;
        for (int i = 1; i <= VMacros::panel_count; ++i)
            numbers.add (juce::String (i));
        set_combo_items (numbers, M::combo_columns, M::combo_rows, true, M::combo_width);
    }
    else
    {
        combo_width = -1;
        header_combo.setVisible (false);
    }

    for (auto* t : tabs)
    {
        if (t->expanded == e)
            continue;

        t->show_first_control_caption (!e);
        t->expanded = e;
        t->resized();
    }

    name_label.setVisible (!e);

    if (!controls.isEmpty() && controls[0] != nullptr)
    {
        show_caption (controls[0], !e);

        if (auto* s = slider_of (controls[0]))
            s->setSliderStyle (e ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    }

    // The combo's ids follow its entries, and id 0 means no selection, used when there is no owner
    // or the index is out of range. Without notification, as otherwise header_combo_changed would
    // start set_single_view again from within it.
    const int s = owner_panel != nullptr ? owner_panel->selected : -1;
    header_combo.setSelectedId (juce::isPositiveAndBelow (s, header_combo.getNumItems()) ? header_combo.getItemId (s)
                                                                                         : 0,
                                juce::dontSendNotification);

    // Set before resized(), which picks its layout by this flag, as the tabs do in theirs.
    expanded = e;
    resized();
    compact_header = e;
    layout_header();
    // The header buttons were set anew above, so their colours have to be put on again.
    update_tab_button_colours();
}

void VMacro::custom_button_pressed (int button, bool)
{
    const bool mixer = !custom_buttons.isEmpty() && custom_buttons[0]->getButtonText() == mixer_text;

    if (mixer && button == 0)
    {
        // Back to all eight, as the macro panels' "Mixer" does.
        if (owner_panel != nullptr)
            owner_panel->set_single_view (false);
        return;
    }

    // With "Mixer" first, button 2 is "B" and gives tab 1; without it, "B" is button 1 and gives
    // tab 1 as well.
    select_tab (mixer ? button - 1 : button);
}

void VMacro::select_tab (int tab)
{
    // Remembered so that a later resized() can bring back the same tab.
    shown_tab = tab;

    for (int j = 0; j < tabs.size(); ++j)
        tabs[j]->setVisible (j == tab);
}

void VMacro::header_combo_changed (int i)
{
    if (owner_panel == nullptr)
        return;

    // Stored first, because set_single_view reads it. Passing the current mode keeps that mode and
    // only rearranges the panels around the new selection.
    owner_panel->selected = i;
    owner_panel->set_single_view (owner_panel->single);
}

void VMacro::update_tab_button_colours()
{
    // Worked out afresh each time; the header combos of all panels read it to colour this one's
    // entry.
    any_destination = false;
    auto* set = get_parameters();
    const auto c = table_colour (vmacro_app, 0);

    // With "Mixer" first the letter buttons start at 1.
    const int offset = !custom_buttons.isEmpty() && custom_buttons[0]->getButtonText() == mixer_text ? 1 : 0;

    for (int i = 0; i < tab_count_all; ++i)
    {
        auto* b = custom_buttons[offset + i];

        if (b == nullptr)
            continue;

        auto* dest =
            set != nullptr ? set->find_param (macro_base (index) + "dest" + letter (i, 'a') + "/dest") : nullptr;
        // Value 0 is "None", and a missing parameter counts as such.
        const int d = dest != nullptr ? dest->get_value() : 0;

        juce::Colour on (empty_button_on), off (empty_button_off);

        if (d != 0)
        {
            any_destination = true;
            on = c;
            off = scaled (c, off_factor);
        }

        b->setColour (juce::TextButton::buttonOnColourId, on);
        b->setColour (juce::TextButton::buttonColourId, off);
        b->setColour (juce::TextButton::textColourOnId, text_colour_for (on));
        b->setColour (juce::TextButton::textColourOffId, text_colour_for (off));
    }
}

void VMacro::update_dirty_state (bool check, bool from_tab)
{
    UIComponent_Section::update_dirty_state (check);

    // A call from a tab stops here. Otherwise each tab is refreshed and calls back with from_tab
    // set, so with four tabs the base update above runs five times in all and then ends.
    if (!from_tab)
        for (auto* t : tabs)
            t->update_dirty_state (check, false);
}

bool VMacro::is_section_dirty (bool check)
{
    if (UIComponent_Section::is_section_dirty (check))
        return true;

    for (auto* t : tabs)
        if (t->is_section_dirty (check))
            return true;

    return false;
}

// The path of one tab's parameters: index 2 and tab 1 give "/vm3/destb/". The position,
// "/vm3/pos", does not begin with it and so stays out of whatever uses this filter.
juce::String VMacro::tab_filter (int tab) const
{
    return macro_base (index) + "dest" + letter (tab, 'a') + "/";
}

void VMacro::init_section()
{
    // Each destination by its own rows: the position is not touched.
    if (auto* set = get_parameters())
        for (int t = 0; t < tab_count_all; ++t)
            set->set_defaults (true, true, 0, first_tab_section_id + tab_count_all * index + t, tab_filter (t));
}

void VMacro::reset_section()
{
    // Same ids and filters as init_section, so here too the position keeps its value.
    if (auto* set = get_parameters())
        for (int t = 0; t < tab_count_all; ++t)
            set->reset (true, true, 0, first_tab_section_id + tab_count_all * index + t, tab_filter (t));
}

void VMacro::randomise_section (bool all)
{
    constexpr int absolute_mode = 0, full_amount = 100, amount_1 = 1;

    // The randomiser panel's mode and amounts, where the window has it.
    if (auto* randomiser = dynamic_cast<qdk_app::Randomiser_Interface*> (get_main_gui()))
    {
        for (int t = 0; t < tab_count_all; ++t)
            randomiser->randomise (first_tab_section_id + tab_count_all * index + t, tab_filter (t), all, true);
        return;
    }

    if (auto* set = get_parameters())
        for (int t = 0; t < tab_count_all; ++t)
        {
            // Kept in a variable because the call below takes its address.
            const auto filter_text = tab_filter (t);
            // Without the randomiser panel, fixed settings are used. This call takes the opposite
            // of all, whereas the randomiser above takes it as it is.
            set->randomise (absolute_mode, full_amount, 0, amount_1, 0, !all,
                            first_tab_section_id + tab_count_all * index + t, &filter_text, true, true, true);
        }
}

//============================================================================== container
VMacros::VMacros (qdk_app::AudioApp_Interface& app_in, int colour_index, qdk_midi::Parameters* set)
    : UIComponent_Base (&app_in, "VMacros")
    , vmacro_colour_index (colour_index)
{
    // Entry d of the combos is destination d of a patch's stored assignments: the same list.
    destination_names.add ("None");
    // A null entry for "None" keeps both lists in step, so that number d means the same in each.
    destination_parameters.add (nullptr);

    if (set != nullptr)
    {
        const auto listed = set->get_vmacro_destinations();
        // Decided once for the whole list, by the owner of its first parameter.
        const bool brackets =
            !listed.empty() && listed.front()->owner != nullptr && listed.front()->owner->bracket_names;

        for (auto* p : listed)
        {
            // The destination table's own name comes first, the parameter's display name only when
            // that is empty.
            auto name = set->macro_dests.entry_display_name (p->midi.dest_id);
            if (name.isEmpty())
                name = p->names.display_name;
            // Names may hold line breaks, while a combo entry should stay on one line.
            name = name.replaceCharacter ('\n', ' ');

            // Marks a parameter with neither a controller nor an NRPN number, both being -1:
            // "Name" becomes "[Name]".
            if (brackets && p->bracket_without_midi && p->midi.cc == -1 && p->midi.nrpn_lsb == -1)
                name = "[" + name + "]";

            destination_names.add (name);
            destination_parameters.add (p);
        }
    }

    for (int i = 0; i < panel_count; ++i)
    {
        // The lists must be complete by now: the tabs fill their combos from the names while being
        // built and keep a pointer to destination_parameters.
        auto* panel = new VMacro (app_in, *this, i, destination_names, destination_parameters, button_weight);
        addAndMakeVisible (panel);
        rows.add (panel);
    }

    // The parameters may already hold destinations, so the colours and any_destination are brought
    // up to date once before anything changes.
    for (auto* panel : rows)
        panel->update_tab_button_colours();
}

VMacros::~VMacros()
{
    // Members are destroyed in reverse order of declaration, which would take
    // destination_parameters before rows. Clearing the panels here means no tab outlives the list
    // it points to.
    rows.clear();
}

void VMacros::resized()
{
    // Two rows of four, the gap only between cells.
    juce::Array<juce::Component*> cells;
    for (auto* panel : rows)
        cells.add (panel);

    macro_panels::layout_cells (cells, columns, panel_count / columns, gap, true, getLocalBounds());
    // After the grid, since in single view the selected panel's cell has to be replaced by the
    // full bounds.
    set_single_view (single);
}

void VMacros::set_single_view (bool s)
{
    // The selected panel leaves the single view with the container's bounds: the grid is laid out
    // again, or it would cover the others.
    const bool leaving = single && !s;
    // Stored before resized() is called below. That calls back into this method, which then finds
    // single already false, so leaving is false and the calls end.
    single = s;

    if (rows.isEmpty())
        return;

    for (int i = 0; i < rows.size(); ++i)
    {
        auto* panel = rows[i];

        if (s)
        {
            if (i != selected)
            {
                // A hidden panel keeps its expanded state and its bounds until it is shown again
                // or the single view ends.
                panel->setVisible (false);
                continue;
            }

            panel->setVisible (true);
            panel->set_expanded (true);
            panel->setBounds (getLocalBounds());
        }
        else
        {
            // Called on all panels, since any that was selected during the single view may still
            // be expanded; the others return at once.
            panel->set_expanded (false);
            panel->setVisible (true);
        }
    }

    if (leaving)
        resized();
}

void VMacros::paint (juce::Graphics& g)
{
    // The panels do not cover the gaps between the cells, so the background is filled here.
    g.fillAll (juce::Colour (0xff000000));
}

bool VMacros::is_dirty (bool flag)
{
    // A panel's answer covers its position and its tabs, and the first dirty one ends the search.
    for (auto* panel : rows)
        if (panel->is_section_dirty (flag))
            return true;

    return false;
}
} // namespace qdk_gui
