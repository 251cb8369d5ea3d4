/*
 * Shows a grid of macros, each with its own controls and destination tabs, and can enlarge one
 * macro to fill the container. Macros::fill makes each macro, calls its init to make the tabs, and
 * then applies the view, which creates the header buttons. The container's selected and
 * single_view decide which macros are on show; the header combo and select_macro change the
 * selection and reapply the view through set_single. Inside a macro, shown_page picks the visible
 * tab. A destination change travels from its parameter through the tab's binding to the message
 * thread, where the tab adjusts its controls and tells its listener.
 */
#include "gui/panels/Macros.h"

#include "gui/panels/MacroPanelHelpers.h"
#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MySlider.h"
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
/** The numbers of the macro panels' layouts, in pixels unless said otherwise. */
struct Macro_Metrics
{
    static constexpr int edge = 5;     // around the tab and the header row
    static constexpr int name_gap = 5; // between the name and the position control
    static constexpr float header_row_max = 30.0f;
    static constexpr float position_flex = 4.0f;
    static constexpr float tab_flex_single = 8.0f;
    static constexpr int stacked_tab_gap = 2;
    static constexpr float mixer_weight = 1.2f;
    static constexpr float page_weight_touch = 0.8f, page_weight_desktop = 0.5f, letter_weight = 0.5f;
    static constexpr int caption_size = 50;
    static constexpr int text_box_width = 80, text_box_height = 20, position_box_height = 12;
    static constexpr int position_max = 127;
    static constexpr int caption_beside = 2; // a caption left of its control, as wide as its size
    static constexpr int row_caption_font = 15, row_caption_pad = 2;
};

// Sets only the part; everything else keeps the defaults of SectionOptions, whereas tab_options
// turns three of them off.
SectionOptions macro_options (int colour_index)
{
    SectionOptions o;
    o.part = colour_index;
    return o;
}

SectionOptions tab_options (int colour_index)
{
    SectionOptions o;
    o.part = colour_index;
    o.copy_paste = false;
    o.presets = false;
    o.ab_button = false;
    return o;
}

} // namespace

//============================================================================== tab
MacroTab::MacroTab (qdk_app::AudioApp_Interface& app_in, int colour_index, Macro& macro_in, int, int macro_index_in,
                    int tab_index_in, Listener* listener_in)
    : UIComponent_Section (app_in, "/m" + juce::String (macro_index_in + 1) + "/dest" + letter (tab_index_in, 'a'),
                           "Dest " + letter (tab_index_in, 'A'), macro_index_in + Macro::first_section_id,
                           tab_options (colour_index))
    , macro (&macro_in)
    , listener (listener_in)
    , macro_index (macro_index_in)
    , tab_index (tab_index_in)
{
    using M = Macro_Metrics;

    for (auto* c : std::initializer_list<juce::Component*>{&position_slider, &start_label, &end_label})
        addChildComponent (c);

    position_slider.setRange (0.0, (double) M::position_max, 1.0);
    position_slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, M::text_box_width, M::position_box_height);
    start_label.setText ("0", juce::dontSendNotification);
    end_label.setText ("127", juce::dontSendNotification);

    if (touch_layout())
    {
        // On a touch layout the header depends on the device: a tablet shows it when there is a
        // title, other touch layouts go without.
        has_header = tablet_layout() && title.isNotEmpty();
        title_label.setVisible (has_header);
        vertical_header = false;
        touch_follows_main = false;
        overlay_kind = 1;
    }

    bind_destination();
}

MacroTab::~MacroTab()
{
    // The destructor's body runs before the members and the base class are destroyed, so the
    // binding is let go while the tab is still whole.
    destination_binding.clear();
}

void MacroTab::bind_destination()
{
    // Clearing first keeps a repeated call from leaving a second callback behind. When the
    // parameter is not found, bound_destination stays null and the tab is simply unbound.
    destination_binding.clear();
    bound_destination = get_parameter ("/dest");

    if (bound_destination == nullptr)
        return;

    // The parameter may outlive the tab, and a value may come from another thread.
    juce::Component::SafePointer<MacroTab> safe (this);
    destination_binding.add (
        *bound_destination,
        [safe] (int v)
        {
            // A deleted tab reads as null here and the value is dropped. For a live one the work
            // goes to the message thread, because destination_changed touches components.
            if (auto* tab = safe.getComponent())
                run_on_message_thread<MacroTab> (*tab, [v] (MacroTab& t) { t.destination_changed (v); });
            return true;
        },
        true);
}

// Value 0 means no destination. Controls 1 to 3 are then disabled, while control 0, the one
// captioned "Dest", stays enabled so that a destination can be chosen again.
void MacroTab::destination_changed (int v)
{
    for (int i = 1; i <= 3 && i < controls.size(); ++i)
        if (auto* c = controls[i])
            c->setEnabled (v != 0);

    if (auto* set = get_parameters(); set != nullptr && bound_destination != nullptr)
        set->refresh_linked_controls (*bound_destination);

    outline_dim = v == 0 ? dim_without_destination : 0.0f;
    repaint();

    if (listener != nullptr)
        listener->dest_changed();
}

// Reads the parameter afresh instead of a value remembered by the binding; a missing parameter
// counts as no destination.
bool MacroTab::has_destination()
{
    auto* dest = get_parameter ("/dest");
    return dest != nullptr && dest->get_value() != 0;
}

// Switches the tab between its two looks. Tabbed: captions above, rotary sliders with the value
// below. Stacked: captions to the left, horizontal sliders with the value at the left. Tab 2 is
// captioned "Dest C" when stacked and plain "Dest" when tabbed.
void MacroTab::set_tabbed (bool tabbed)
{
    using M = Macro_Metrics;
    const auto caption = tabbed ? juce::String ("Dest") : "Dest " + letter (tab_index, 'A');
    const int kind = tabbed ? 0 : 1;

    auto place_caption = [&] (juce::Component* c, const juce::String& text)
    {
        if (auto* labelled = dynamic_cast<LabeledControl*> (c))
        {
            // 50 pixels is the width of a caption beside the control; above it keeps its height.
            labelled->set_label_layout (true, kind, M::caption_size, tabbed ? -1 : M::caption_size, -1,
                                        labelled->caption_colour_index, {});
            if (text.isNotEmpty())
                labelled->label_set_text (text);
        }
    };

    if (!controls.isEmpty())
        place_caption (controls[0], caption);

    for (int i = 1; i <= 3 && i < controls.size(); ++i)
    {
        // The empty text leaves the label's own wording as it is; only its placement changes.
        place_caption (controls[i], {});

        if (auto* s = slider_of (controls[i]))
        {
            s->setSliderStyle (tabbed ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal);
            s->setTextBoxStyle (tabbed ? juce::Slider::TextBoxBelow : juce::Slider::TextBoxLeft, false,
                                M::text_box_width, M::text_box_height);
        }

        // Parameters and controls are matched by index, so the parameter's idea of where its value
        // box stands must follow the text box style set just above.
        if (i < parameters.size())
            if (auto* p = parameters[i])
            {
                p->value_box_left = !tabbed;
                p->value_box_width = -1;
            }
    }
}

// An unchanged view returns early, which spares a new layout when the macro reapplies its view to
// all its tabs.
void MacroTab::set_single (bool s)
{
    if (s == single)
        return;

    show_first_control_caption (!s && !qdk_app::layout_phone.load());
    single = s;
    resized();
}

void MacroTab::resized()
{
    // The look is taken from the container at each layout, so a change of its tabbed flag takes
    // effect with the next resize. A tab without a macro or a container uses the stacked look.
    const bool tabbed = macro != nullptr && macro->owner_panel != nullptr && macro->owner_panel->tabbed;
    set_tabbed (tabbed);

    if (tabbed)
    {
        set_colour_index (part, colour_alpha);
        // The weights describe one cell above three equal ones, with the second row weighted twice
        // as much as the first.
        layout_grid (0, {{1.0f}, {1.0f, 1.0f, 1.0f}}, {1.0f, 2.0f});
        // This has to come after set_tabbed, which has just switched the first control's caption
        // on; on a phone or in single view it is hidden again here.
        show_first_control_caption (!qdk_app::layout_phone.load() && !single);
        return;
    }

    const auto content = layout_header();
    juce::FlexBox outer, top, bottom;
    outer.flexDirection = juce::FlexBox::Direction::column;

    // Missing controls are skipped, and the other control of that row then takes its full width.
    auto add = [this] (juce::FlexBox& row, int i)
    {
        if (i < controls.size() && controls[i] != nullptr)
            row.items.add (juce::FlexItem (*controls[i]).withFlex (1.0f));
    };

    // The order is not the numeric one: controls 0 and 3 share the top row, 1 and 2 the bottom
    // row.
    add (top, 0);
    add (top, 3);
    add (bottom, 1);
    add (bottom, 2);
    outer.items.add (juce::FlexItem (top).withFlex (1.0f));
    outer.items.add (juce::FlexItem (bottom).withFlex (1.0f));
    outer.performLayout (content);
}

void MacroTab::update_dirty_state (bool check, bool)
{
    UIComponent_Section::update_dirty_state (check);

    // Passing true tells the macro that the call came from a tab, so it updates only itself. With
    // false it would call its tabs, which would call it again without end.
    if (macro != nullptr)
        macro->update_dirty_state (check, true);
}

bool MacroTab::value_changed (int index, int value)
{
    const bool changed = UIComponent_Section::value_changed (index, value);

    // Only a real change goes further. With false the macro passes the check on to all its tabs,
    // this one included.
    if (changed && macro != nullptr)
        macro->update_dirty_state (true, false);

    return changed;
}

//============================================================================== macro
Macro::Macro (qdk_app::AudioApp_Interface& app_in, Macros& owner_in, int colour_index, int index_in)
    : UIComponent_Section (app_in, "/m" + juce::String (index_in + 1), "Macro " + juce::String (index_in + 1),
                           index_in + first_section_id, macro_options (colour_index))
    , owner_panel (&owner_in)
    , macro_colour_index (colour_index)
    , index (index_in)
{
    // The macro's own rows sit right under its prefix; its destinations' rows lie deeper.
    if (auto* set = get_parameters())
        build_controls (parameters_under (*set, prefix + "/", true), false, false);

    preset_section_id = preset_row;

    if (touch_layout())
    {
        compact_header = true;
        two_line_header = true;
        layout_header();
        touch_follows_main = false;
        overlay_kind = 1;

        // A phone gets the short title, "M 1" for index 0, and no caption on the first control; a
        // tablet keeps the full title in a visible header.
        if (qdk_app::layout_phone.load())
        {
            set_title ("M " + juce::String (index + 1));
            show_first_control_caption (false);
        }
        else
        {
            has_header = true;
            title_label.setVisible (true);
        }
    }
}

Macro::~Macro()
{
    // The tabs point back to this macro, which is also their listener, so they are dropped while
    // it is still whole.
    tabs.clear();
}

// Finishes what the constructor began, and has to run before the first set_single, which lays out
// the tabs and makes buttons for them. The container must be in its final tabbed or stacked mode,
// since the tabs' headers are decided here.
void Macro::init()
{
    for (int t = 0; t < tab_count(); ++t)
    {
        // The macro passes itself twice, as the tab's macro and as its listener. Macro index 2
        // with tab 1 gives the prefix "/m3/destb" and the title "Dest B".
        auto* tab = create_tab (*get_app(), macro_colour_index, *this, 0, index, t, this);

        if (tab == nullptr)
            continue;

        // Stacked tabs go without a header; the letter then shows in the caption that set_tabbed
        // gives the first control.
        if (owner_panel != nullptr && !owner_panel->tabbed)
        {
            tab->has_header = false;
            tab->vertical_header = false;
            tab->title_label.setVisible (false);
        }

        addAndMakeVisible (tab);
        tabs.add (tab);
    }

    position_parameter = get_parameter ("/pos");

    if (auto* set = get_parameters())
        name_parameter = set->find_param (prefix + "/name");

    header_combo.item_colours =
        [safe = juce::Component::SafePointer<Macro> (this)] (const juce::StringArray& names, int, int)
    {
        juce::Array<juce::Colour> colours;
        auto* self = safe.getComponent();
        auto* rows = self != nullptr && self->owner_panel != nullptr ? &self->owner_panel->rows : nullptr;

        for (int i = 0; i < names.size(); ++i)
        {
            // Entry i stands for the macro in row i, looked up when the colours are asked for, so
            // they follow the current destinations. If this macro is gone or the row does not
            // exist, the entry gets the empty colour.
            auto* m = rows != nullptr && i < rows->size() ? (*rows)[i] : nullptr;
            colours.add (m != nullptr && m->any_destination() ? self->header_colour
                                                              : juce::Colour (empty_macro_colour));
        }

        return colours;
    };
}

bool Macro::any_destination()
{
    for (auto* t : tabs)
        if (t != nullptr && t->has_destination())
            return true;
    return false;
}

void Macro::resized()
{
    using M = Macro_Metrics;
    const auto content = layout_header();
    // Without a container the macro counts as tabbed, here as in set_single and
    // create_instance_buttons.
    const bool tabbed = owner_panel == nullptr || owner_panel->tabbed;

    juce::FlexBox header_row;
    // The header row turns into a column in single view, to match the vertical position slider
    // chosen in set_single.
    header_row.flexDirection = single ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;

    if (name_parameter != nullptr && controls.size() > 1 && controls[1] != nullptr)
        header_row.items.add (
            juce::FlexItem (*controls[1]).withFlex (1.0f).withMargin (margin (0, (float) M::name_gap, 0, 0)));
    // The position control gets four times the name's share. In a grid row 255 pixels wide, the
    // name's gap takes 5, the name 50 and the position 200.
    if (!controls.isEmpty() && controls[0] != nullptr)
        header_row.items.add (juce::FlexItem (*controls[0]).withFlex (M::position_flex));

    juce::FlexBox outer;
    const auto e = (float) M::edge;

    if (!tabbed)
    {
        outer.flexDirection = juce::FlexBox::Direction::column;

        // Stacked tabs are all visible at once, whatever page was last shown. The header row below
        // them has the same flex as a tab but stops at header_row_max, and the tabs take what it
        // leaves.
        for (auto* t : tabs)
        {
            t->setVisible (true);
            outer.items.add (
                juce::FlexItem (*t).withFlex (1.0f).withMargin (margin (0, 0, 0, (float) M::stacked_tab_gap)));
        }

        outer.items.add (juce::FlexItem (header_row).withFlex (1.0f).withMaxHeight (M::header_row_max));
        outer.performLayout (content);
        return;
    }

    set_colour_index (macro_colour_index, MacroTab::colour_alpha);
    show_title = !(tablet_layout() && single);
    update_title();

    // The layouts below are built around the first tab, so a macro without tabs places its header
    // row alone, at most 30 pixels high.
    if (tabs.isEmpty())
    {
        header_row.performLayout (content.withHeight (juce::jmin (content.getHeight(), (int) M::header_row_max)));
        return;
    }

    auto& first = *tabs[0];

    if (!single)
    {
        outer.flexDirection = juce::FlexBox::Direction::column;
        outer.items.add (juce::FlexItem (first).withFlex (1.0f).withMargin (margin (e, e, 0, e)));
        outer.items.add (juce::FlexItem (header_row).withFlex (1.0f).withMaxHeight (M::header_row_max));
    }
    else
    {
        outer.flexDirection = juce::FlexBox::Direction::row;
        outer.items.add (juce::FlexItem (header_row).withFlex (1.0f).withMargin (margin (e, e, 0, e)));
        // The tab gets eight parts to the header column's one. Off the tablet, content 470 pixels
        // wide loses 20 to margins, leaving 50 for the column and 400 for the tab.
        outer.items.add (juce::FlexItem (first)
                             .withFlex (M::tab_flex_single)
                             .withMargin (margin (e, tablet_layout() ? 0.0f : e, 0, e)));
    }

    outer.performLayout (content);

    // The further tabs share the first one's place; the page on show stays on show, so that a
    // resize never leaves the macro without its destinations.
    for (int t = 1; t < tabs.size(); ++t)
    {
        tabs[t]->setBounds (first.getBounds());
        tabs[t]->setVisible (t == shown_page);
    }
}

// Only the header state depends on the view having changed. Everything after that block runs on
// each call, because Macros::fill needs the buttons made for new macros and a new selection has to
// reach the header combo.
void Macro::set_single (bool b)
{
    using M = Macro_Metrics;

    if (b != single)
    {
        if (touch_layout())
        {
            compact_header = true;
            two_line_header = !b;
            layout_header();
            show_title = !b;
            update_title();
        }

        // Must be set before create_instance_buttons below, which reads it to decide whether the
        // row starts with a Mixer button.
        mixer_button = b;
        single = b;
        compact_header = b;
        layout_header();
    }

    create_instance_buttons (true);

    for (auto* t : tabs)
        t->set_single (b);

    if (!controls.isEmpty() && controls[0] != nullptr)
    {
        auto* position = controls[0];
        const bool tabbed = owner_panel == nullptr || owner_panel->tabbed;

        auto* labelled = dynamic_cast<LabeledControl*> (position);

        if (labelled != nullptr && !b && !qdk_app::layout_phone.load() && tabbed)
        {
            // The grid's header row is one line high: a caption above the slider would leave the
            // slider no room and lie over it, so it stands left of the slider, as the name does.
            const juce::Font font ((float) M::row_caption_font);
            // The width is fitted to the text: a name 40 pixels wide with label borders of 5 on
            // each side gives 40 + 2 + 10 = 52.
            labelled->set_label_layout (true, M::caption_beside, -1,
                                        font.getStringWidth (position->getName()) + M::row_caption_pad +
                                            labelled->caption.getBorderSize().getLeftAndRight(),
                                        M::row_caption_font, labelled->caption_colour_index, {});
        }
        else
        {
            show_caption (position, false);
        }

        if (auto* s = slider_of (position))
            s->setSliderStyle (b ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    }

    if (position_parameter != nullptr)
    {
        position_parameter->value_box_left = !b;
        position_parameter->value_box_width = -1;

        if (auto* set = get_parameters())
            set->update_value_display (position_parameter);
    }

    // Without a container, or with a selection outside the combo's items, id 0 leaves the combo
    // with nothing selected. No notification is sent, because header_combo_changed would lead back
    // here through the container's set_single.
    const int s = owner_panel != nullptr ? owner_panel->selected : -1;
    header_combo.setSelectedId (juce::isPositiveAndBelow (s, header_combo.getNumItems()) ? header_combo.getItemId (s)
                                                                                         : 0,
                                juce::dontSendNotification);
    resized();
}

// Names and weights are filled in step, one weight for each name. In single view with one page of
// four destinations the row reads Mixer, A, B, C, D with weights 1.2 and four times 0.5. Several
// pages give numbers instead of letters, and a stacked macro gets no letters.
void Macro::create_instance_buttons (bool relayout)
{
    using M = Macro_Metrics;
    juce::StringArray names;
    std::vector<float> weights;

    if (mixer_button)
    {
        names.add ("Mixer");
        weights.push_back (M::mixer_weight);
    }

    const bool tabbed = owner_panel == nullptr || owner_panel->tabbed;

    if (pages > 1)
    {
        for (int p = 1; p <= pages; ++p)
        {
            names.add (juce::String (p));
            weights.push_back (touch_layout() ? M::page_weight_touch : M::page_weight_desktop);
        }
    }
    else if (dests_per_page > 1 && tabbed)
    {
        for (int d = 0; d < dests_per_page; ++d)
        {
            names.add (letter (d, 'A'));
            weights.push_back (M::letter_weight);
        }
    }

    // The button of the page on show starts on (the first page's at first); buttons made afresh
    // for a view change must not turn the macro back to its first page.
    set_header_buttons (names, relayout, weights, true, true, -1);

    // The Mixer button shifts the page buttons by one: page 2 is button 3 with it and button 2
    // without.
    if (auto* b = custom_buttons[(mixer_button ? 1 : 0) + shown_page])
        b->setToggleState (true, juce::dontSendNotification);

    // Fresh buttons have no destination colours yet, so these are applied again after each
    // rebuild.
    update_tab_button_colours();
}

// Undoes the shift made by the Mixer button: with it, button 0 leaves the macro panel without
// changing the page, and button 3 means page 2. Without it the button's index is the page.
void Macro::custom_button_pressed (int button, bool)
{
    int page = button;

    if (mixer_button)
    {
        if (single && button == 0)
        {
            if (auto* page_owner = owner_panel != nullptr ? owner_panel->find_synth_page() : nullptr)
                page_owner->show_macro_panel (false, -1, -1);
            return;
        }

        page = button - 1;
    }

    show_page (page);
}

// The page is remembered so that resized and create_instance_buttons can restore it. A number that
// matches no tab hides them all, so callers have to pass one in range.
void Macro::show_page (int page)
{
    shown_page = page;

    for (int j = 0; j < tabs.size(); ++j)
        tabs[j]->setVisible (j == page);
}

// Stores the choice and reapplies the current view. In single view this swaps the enlarged macro;
// in the grid it brings the other macros' combos into line.
void Macro::header_combo_changed (int i)
{
    if (owner_panel == nullptr)
        return;

    owner_panel->selected = i;
    owner_panel->set_single (owner_panel->single_view);
}

void Macro::update_tab_button_colours()
{
    if (owner_panel != nullptr && !owner_panel->tabbed)
        return;

    // The same shift as in create_instance_buttons, so tab t is matched with its own button and
    // not with Mixer.
    const int offset = mixer_button && single ? 1 : 0;
    const auto colour = table_colour (get_app(), macro_colour_index);

    for (int t = 0; t < tabs.size(); ++t)
        if (auto* b = custom_buttons[offset + t])
            b->set_colour (tabs[t]->has_destination() ? colour : juce::Colour (no_destination_colour), true,
                           MacroTab::colour_alpha);
}

void Macro::lookAndFeelChanged()
{
    // The base class goes first, so that the destination colours are set last and stay.
    UIComponent_Section::lookAndFeelChanged();
    update_tab_button_colours();
}

void Macro::update_dirty_state (bool check, bool from_tab)
{
    UIComponent_Section::update_dirty_state (check);

    // Each tab reports back with from_tab true, which ends the round there. With three tabs the
    // macro thus updates itself four times: once above and once for each tab.
    if (!from_tab)
        for (auto* t : tabs)
            t->update_dirty_state (check, false);
}

//============================================================================== container
Macros::Macros (qdk_app::AudioApp_Interface& app_in)
    : Side_Panel (&app_in, "Macros")
{
    addChildComponent (select_button);
}

Macros::~Macros()
{
    // The macros keep a pointer to this container, so they are dropped while it is still whole.
    rows.clear();
}

// May be called again: the old macros go first. A macro's place in rows equals its index i as long
// as create_macro returns one for each i, and selected and select_macro count by that place.
void Macros::fill()
{
    rows.clear();

    for (int i = 0; i < grid_rows * columns; ++i)
    {
        auto* m = create_macro (*get_app(), *this, macro_colour_index, i);

        if (m == nullptr)
            continue;

        // The tabs must exist before set_single below, which passes the view on to them.
        m->init();
        addAndMakeVisible (m);
        rows.add (m);
    }

    // The view gives each macro its header buttons.
    set_single (single_view);
}

// Searches upwards through the parents, so the answer is null while the container is not inside
// such a page.
SynthMain_Interface* Macros::find_synth_page()
{
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* page = dynamic_cast<SynthMain_Interface*> (c))
            return page;
    return nullptr;
}

void Macros::resized()
{
    // All are hidden first, and layout_cells shows again only the ones it places.
    for (auto* m : rows)
        m->setVisible (false);

    // Every cell keeps the gap right and below, the last column and row included.
    juce::Array<juce::Component*> cells;
    for (auto* m : rows)
        cells.add (m);

    macro_panels::layout_cells (cells, columns, grid_rows, gap, false, getLocalBounds());
    select_button.setVisible (false);

    // A resize in single view keeps that view: the grid alone would show every macro again,
    // under the selected one.
    if (single_view)
        set_single (true);
}

void Macros::set_single (bool s)
{
    // Back in the grid, the selected one gives up the container's bounds.
    const bool leaving = single_view && !s;
    // Stored before the macros are touched, because resized reads it: on leaving single view it
    // must find false there, or it would enlarge the selected macro again.
    single_view = s;

    for (int i = 0; i < rows.size(); ++i)
    {
        auto* m = rows[i];

        if (s)
        {
            // Only the selected macro is switched and enlarged; the others are merely hidden and
            // keep their look. A selection that matches no row leaves nothing visible.
            m->setVisible (i == selected);

            if (i == selected)
            {
                // The view is switched before the bounds, so a change of size is laid out in the
                // new look. If the size stays the same, the layout inside the macro's set_single
                // is enough.
                m->set_single (true);
                m->setBounds (getLocalBounds());
            }
        }
        else
        {
            m->set_single (false);
            m->setVisible (true);
        }
    }

    // The grid has to be laid out again because the selected macro still fills the container. This
    // cannot loop: resized calls back only in single view, and only with true, which is never
    // leaving.
    if (leaving)
        resized();
}

// Destination -1 only selects the macro. Otherwise the destination is turned into a page: with
// several pages of 4, destination 9 lies on page 9 / 4 = 2, while with a single page it is the
// tab's own index.
void Macros::select_macro (int index, int destination)
{
    selected = index;
    set_single (single_view);

    if (destination == -1)
        return;

    if (auto* m = rows[index])
        m->show_page (m->pages > 1 ? destination / m->dests_per_page : destination);
}

// A macro and its tabs are separate sections, so both are asked. The first dirty one ends the
// search, and an empty container is not dirty.
bool Macros::is_dirty (bool flag)
{
    for (auto* m : rows)
    {
        if (m->is_section_dirty (flag))
            return true;

        for (auto* t : m->tabs)
            if (t->is_section_dirty (flag))
                return true;
    }

    return false;
}
} // namespace qdk_gui
