/*
 * Shows a user-made grid of parameter controls, and in edit mode replaces each control with four
 * editors for parameter, display, minimum and maximum. The layout store holds the pages;
 * set_layout copies one into the editors and the live controls, and leaving edit mode writes the
 * editors back and loads the page again. The offered list links the two sides: a chooser's item
 * number is an index into it, while a stored cell holds the parameter's own index. Visibility
 * flags are set first and resized then places what they allow. Dialogs answer later through
 * callbacks that first check that the page still exists.
 */
#include "gui/perform/CustomLayout.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/LegibleText.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "params/Parameters.h"

#include <algorithm>

namespace qdk_gui
{
namespace
{
// The page's layout numbers.
struct Custom_Layout_Sizes
{
    // The bar height is an upper limit, not a fixed size: bars and cell rows share the page's
    // height, and whatever a bar gives up above 30 goes to the rows.
    static constexpr int bar_max_height = 30, bar_gap = 5, item_gap = 5;
    static constexpr int cell_side = 3, editor_max_height = 20, editor_gap = 3, slider_gap = 10, label_gap = 3;
    static constexpr int value_box_width = 30, value_box_height = 20;
    static constexpr int chooser_columns = 8, chooser_rows = 10, chooser_columns_touch = 4;
    // Shares of the toolbar's width. With both choosers, Clear and Copy shown the shares are 1 + 1
    // + 2 + 2 = 6, so each chooser gets about a sixth of the row and each button about a third.
    static constexpr float chooser_weight = 1.0f, button_weight = 2.0f;
    static constexpr float hint_font_height = 18.0f;
    static constexpr int hint_max_width = 900, hint_height = 90;
    static constexpr juce::uint32 hint_colour = 0xffc8c8c8;
};

// Both keys name stored settings, read in the constructor and written in selector_button_clicked.
// Changing the text would lose the choice a user has already stored.
constexpr auto show_pages_key = "layout_show_pages";
constexpr auto show_snapshots_key = "layout_show_snapshots";
// The rename dialog's text field is added and later read back under this one name, so both places
// must use it.
constexpr auto name_field = "name";
constexpr juce::uint32 dialog_button_colour = 0xff505050;

// Control kinds and value types a cell cannot show.
constexpr int first_kind = 1, last_kind = 8, excluded_kind = 7;
// With the kind limits above, these are tested only in build_offered_parameters. A parameter
// refused there cannot be chosen, and a stored cell that refers to it is shown as "None".
constexpr int excluded_type_a = 6, excluded_type_b = 19;

// The order matters: a chooser's item number is stored as the cell's display value, and
// display_for_kind's result is used as an item number. The names must therefore stay in step with
// the Layout_Item::display_ constants.
const juce::StringArray display_names{"Rotary", "Vertical", "Horizontal"};

SectionOptions page_options()
{
    SectionOptions o;
    o.copy_paste = o.presets = o.ab_button = o.menu = o.number_in_title = o.number_in_prefix = false;
    return o;
}

/** The page and snapshot bars: the cells share the bar's width rather than each fitting its text,
    so that a bar leaves no empty stretch at its end.
*/
SelectionComponent::Options page_bar_options()
{
    SelectionComponent::Options o;
    o.auto_width = false;
    return o;
}

/** The display a parameter's control kind suggests; -1 when its control ignores the display. */
int display_for_kind (int kind)
{
    // Kinds 3 and 5 pass the filter for offered parameters but have no case here, so they give -1,
    // and parameter_chosen then greys the cell's display and limit editors.
    switch (kind)
    {
        case 1:
        case 4:
            return qdk_midi::Layout_Item::display_rotary;
        case 2:
            return qdk_midi::Layout_Item::display_vertical;
        case 6:
        case 8:
            return qdk_midi::Layout_Item::display_horizontal;
        default:
            return -1;
    }
}
} // namespace

// The order of the steps matters: the grid limits come before the store loads with them, the
// offered list before the editors that show its names, and the editors before set_layout, which
// fills them.
CustomLayout::CustomLayout (qdk_app::AudioApp_Interface& application, qdk_midi::UserLayout& layouts_in)
    : UIComponent_Section (application, {}, "Custom", section_number, page_options())
    , layouts (layouts_in)
{
    // The section's own header has no place on this page, nor its band: the top row's captions
    // would stand on it.
    has_header = false;
    // This must run before the page adds any child of its own: at this point the children are
    // those the base class made, and a later loop would hide the page's bars and buttons as well.
    for (auto* child : getChildren())
    {
        section_header.push_back (child);
        child->setVisible (false);
    }

    // The limits differ by device and stay fixed for the life of the page. The columns and rows
    // set here are only starting values, which set_layout replaces with those of the page it
    // loads.
    const bool phone = qdk_app::layout_phone.load();
    max_columns = phone ? qdk_midi::UserLayout::phone_max_columns : qdk_midi::UserLayout::max_grid_columns;
    max_rows = phone ? qdk_midi::UserLayout::phone_max_rows : qdk_midi::UserLayout::max_grid_rows;
    columns = phone ? qdk_midi::UserLayout::phone_max_columns : qdk_midi::UserLayout::default_columns;
    rows = phone ? qdk_midi::UserLayout::phone_max_rows : qdk_midi::UserLayout::default_rows;

    layouts.load (max_columns, max_rows);
    layout_count = (int) layouts.pages.size();

    // Without a settings object the two flags keep their initial values, and the bars can still be
    // switched on, though the choice is then not stored.
    if (auto* settings = get_settings())
    {
        show_pages = (bool) settings->get_setting_or (show_pages_key, false);
        show_snapshots = (bool) settings->get_setting_or (show_snapshots_key, false);
    }

    // The offered list comes first because each parameter chooser is filled from offered_names.
    build_offered_parameters();
    create_edit_cells();

    const auto bar_options = page_bar_options();
    for (auto* bar : {&page_bar, &snapshot_bar})
    {
        bar->listener = this;
        addAndMakeVisible (bar);
    }
    // The first argument of get_names selects page names (true) or snapshot names (false). The
    // second asks for the list to be stored as well, which a plain refill does not need.
    page_bar.apply_options (layout_count, 1, layouts.get_names (true, false), bar_options);
    for (int i = 0; i < page_bar.get_cell_count(); ++i)
        if (auto* cell = page_bar.get_cell (i, true))
            cell->enable_long_press (this, -1);
    refill_snapshot_bar();

    // These are added hidden; update_visibility shows them when edit mode calls for them.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&column_chooser, &row_chooser, &clear_button,
                                                                      &copy_button, &paste_button, &half_button})
        addChildComponent (c);
    for (auto* b : {&clear_button, &copy_button, &paste_button})
    {
        b->setButtonText (b->getName());
        b->addListener (this);
    }

    // Option 1 selects the columns from half_columns upwards. Only the range of columns drawn
    // changes, not the cells' contents, so a new layout pass is enough.
    half_button.set_options (
        {"Page 2", "Page 1"},
        [this] (int option)
        {
            second_half = option == 1;
            resized();
        },
        false);

    // The lists begin at the smallest grid size, so item k stands for k + min_grid. The callbacks
    // below add that offset and set_layout takes it off again; all of them must agree.
    juce::StringArray column_items, row_items;
    for (int i = qdk_midi::UserLayout::min_grid; i <= max_columns; ++i)
        column_items.add (juce::String (i));
    for (int i = qdk_midi::UserLayout::min_grid; i <= max_rows; ++i)
        row_items.add (juce::String (i));
    SelectionComponent::Options chooser_options;
    // The choosers open their pop-up grids over the page, which holds them.
    for (auto* combo : {&column_chooser, &row_chooser})
    {
        combo->set_owner (this, nullptr);
        legible_text::mark (*combo);
    }
    column_chooser.set_items (1, column_items.size(), column_items, chooser_options);
    row_chooser.set_items (1, row_items.size(), row_items, chooser_options);
    column_chooser.set_on_item_selected (
        [this] (int k, const juce::String&)
        {
            set_columns (k + qdk_midi::UserLayout::min_grid);
            return false;
        });
    row_chooser.set_on_item_selected (
        [this] (int k, const juce::String&)
        {
            set_rows (k + qdk_midi::UserLayout::min_grid);
            return false;
        });

    // The header buttons live in the window's selector bar, which reports their clicks.
    for (auto* b : {&edit_button, &pages_button, &snapshots_button})
    {
        // A click flips the button's own state before it is reported. The Pages and Snapshots
        // handlers read that state as the new choice, while toggle_edit flips its own flag and
        // sets the button to match.
        b->setButtonText (b->getName());
        b->setClickingTogglesState (true);
    }

    using S = Custom_Layout_Sizes;
    empty_hint.setText (empty_hint_text, juce::dontSendNotification);
    empty_hint.setFont (juce::Font (S::hint_font_height));
    empty_hint.setJustificationType (juce::Justification::centred);
    empty_hint.setColour (juce::Label::textColourId, juce::Colour (S::hint_colour));
    // The hint lies over the cells' place, so clicks must pass through it to what is beneath.
    empty_hint.setInterceptsMouseClicks (false, false);
    addChildComponent (empty_hint);

    // Visibility is settled before the first page is loaded, because set_layout ends up in
    // resized, which places components but leaves the bars' and toolbar's visibility alone.
    update_visibility();
    set_layout (0);
}

CustomLayout::~CustomLayout()
{
    // This comes first so that the weak pointers held by open dialogs expire. A dialog can outlive
    // the page, and its callback then finds the pointer expired and does nothing.
    alive.reset();
    // The window's selector bar must neither lay out nor call back a page that is gone.
    if (auto* selector = dynamic_cast<Selector_Base*> (edit_button.getParentComponent()))
    {
        // Another page may already have made itself the listener; only this page's own
        // registration is withdrawn.
        if (selector->listener == this)
            selector->listener = nullptr;
        selector->clear_entries();
    }
    // The store outlives the page: it must not keep pointers to controls' parameters of a page gone.
    for (auto& page : layouts.pages)
        page.parameters.clear();
}

//==============================================================================
void CustomLayout::build_offered_parameters()
{
    // Entry 0 of both lists is the "None" choice, with a null parameter. Code that walks the list
    // must therefore start at 1, as set_layout does, before reading through its pointers.
    offered.clearQuick();
    offered_names.clearQuick();
    offered.add (nullptr);
    offered_names.add ("None");

    auto* set = get_parameters();
    if (set == nullptr)
        return;

    for (auto* p : set->params)
    {
        // An index of -1 must be kept out because a stored cell uses that value to mean that it is
        // empty.
        if (p == nullptr || p->index == -1 || !p->mappable || p->midi.name_flag_a || p->midi.remote ||
            p->group_order == -1)
            continue;
        // Kinds 1 to 6 and 8 pass; 7 lies within the limits but is left out by itself.
        if (p->kind < first_kind || p->kind > last_kind || p->kind == excluded_kind)
            continue;
        if (p->midi.type == excluded_type_a || p->midi.type == excluded_type_b)
            continue;

        auto name = p->names.display_name.isNotEmpty() ? p->names.display_name : p->name;
        // Names may contain line breaks, which would spoil a one-line list entry. Each break
        // character becomes one space, so "Low\nPass" turns into "Low Pass", and spaces at the
        // ends are dropped.
        name = name.replaceCharacters ("\r\n", "  ").trim();
        // Such a parameter reaches the instrument only with the whole patch.
        if (set->menu_flag && p->bracket_without_midi && p->midi.cc == -1 && p->midi.nrpn_msb == -1)
            name = "[" + name + "]";

        // Both lists grow together. Adding to one without the other would make a chooser's text
        // stand for a different parameter from the one stored.
        offered.add (p);
        offered_names.add (name);
    }
}

// Makes one set of four editors for each of cell_count() cells, whatever the current grid size, so
// changing the size only shows or hides editors. The lists share one numbering: entry i of each
// belongs to cell i.
void CustomLayout::create_edit_cells()
{
    const bool touch = qdk_app::is_phone_or_tablet();
    using S = Custom_Layout_Sizes;

    parameter_choosers.clear();
    display_choosers.clear();
    min_sliders.clear();
    max_sliders.clear();

    SelectionComponent::Options options;
    for (int i = 0; i < cell_count(); ++i)
    {
        // Every cell of every size of grid has its editors, most never opened: each box gets its
        // long list of names only when it is used.
        auto* chooser = parameter_choosers.add (std::make_unique<MultiCombo> ("Param " + juce::String (i)));
        chooser->fill_when_used = true;
        chooser->set_items (touch ? S::chooser_columns_touch : S::chooser_columns, S::chooser_rows, offered_names,
                            options);
        // The cell number is captured by value, since the loop variable is gone when the user
        // makes a choice.
        chooser->set_on_item_selected (
            [this, i] (int k, const juce::String&)
            {
                parameter_chosen (i, k);
                return false;
            });

        chooser->set_owner (this, nullptr);

        auto* display = display_choosers.add (std::make_unique<MultiCombo> ("Display " + juce::String (i)));
        display->set_owner (this, nullptr);
        display->fill_when_used = true;
        display->set_items (1, display_names.size(), display_names, options);

        for (auto* list : {&min_sliders, &max_sliders})
        {
            // The loop runs once for each limit, and the list's address decides the name: cell 4
            // gets "Min 4" and "Max 4".
            auto* slider =
                list->add (std::make_unique<MySlider> ((list == &min_sliders ? "Min " : "Max ") + juce::String (i)));
            slider->setSliderStyle (juce::Slider::LinearHorizontal);
            slider->setTextBoxStyle (juce::Slider::TextBoxRight, true, S::value_box_width, S::value_box_height);
            // A placeholder range; parameter_chosen sets the real one once the cell has a
            // parameter.
            slider->setRange (0, 1, 1);
            // The page listens to these sliders so that sliderValueChanged can keep each minimum
            // at or below its maximum.
            slider->addListener (this);
        }

        // The boxes' short texts ("None", "Rotary") read on a small display, greyed ones too.
        for (auto* box : {chooser, display})
            legible_text::mark (*box);
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{chooser, display, min_sliders[i], max_sliders[i]})
            addChildComponent (c);
    }
}

// Serves both a choice by the user and the loading of a page. It gives the cell the parameter's
// own display and full range, so a caller with stored values must apply them afterwards.
void CustomLayout::parameter_chosen (int cell, int k)
{
    if (cell < 0 || cell >= cell_count())
        return;

    auto* display = display_choosers[cell];
    auto* lo = min_sliders[cell];
    auto* hi = max_sliders[cell];
    bool enabled = k != 0;

    if (auto* p = k > 0 && k < offered.size() ? offered[k] : nullptr)
    {
        // When the control ignores the display, all three editors are greyed, yet the limits below
        // are still set. Leaving edit mode thus stores the parameter's full range for such a cell.
        const int d = display_for_kind (p->kind);
        if (d >= 0)
            display->setSelectedItemIndex (d, juce::sendNotificationAsync);
        else
            enabled = false;

        // The slider's range needs an end above its start. For a parameter whose minimum and
        // maximum are both 5 the range becomes 5 to 6, while both values stay at 5.
        for (auto* s : {lo, hi})
            s->setRange (p->midi.min, juce::jmax ((int) p->midi.min + 1, (int) p->midi.max), 1);
        // The values follow the ranges because a slider confines its value to the range it has at
        // that moment.
        lo->setValue (p->midi.min, juce::dontSendNotification);
        hi->setValue (p->midi.max, juce::dontSendNotification);
    }

    for (juce::Component* c : std::initializer_list<juce::Component*>{display, lo, hi})
        c->setEnabled (enabled);
}

void CustomLayout::set_columns (int count)
{
    // The change stays in the page's own members until edit mode ends. Cells are numbered row by
    // row, so a new width moves them: going from 4 to 5 columns takes cell 4 from the start of the
    // second row to the end of the first.
    columns = juce::jlimit (qdk_midi::UserLayout::min_grid, max_columns, count);
    half_button.setEnabled (columns > half_columns);
    update_visibility();
    resized();
}

void CustomLayout::set_rows (int count)
{
    // The number of rows plays no part in a cell's number, so the remaining cells keep their
    // places. Rows cut off keep their editors' contents until edit mode ends, when only cells
    // inside the grid are stored.
    rows = juce::jlimit (qdk_midi::UserLayout::min_grid, max_rows, count);
    resized();
}

//==============================================================================
void CustomLayout::set_layout (int index)
{
    // An index outside the list leaves the present page as it is. This also covers an empty store,
    // for which the constructor still asks for page 0.
    if (index < 0 || index >= (int) layouts.pages.size())
        return;

    current_page = index;
    // The store keeps its own page number, which must change together with this one: calls such as
    // clear_cells and recall_snapshot are not told which page is meant.
    layouts.current_page = index;
    auto& page = layouts.pages[(size_t) index];
    columns = page.columns;
    rows = page.rows;
    // The choosers are set silently because the grid size has already been taken from the page;
    // their callbacks would only set it again and lay the page out too early.
    column_chooser.setSelectedItemIndex (columns - qdk_midi::UserLayout::min_grid, juce::dontSendNotification);
    row_chooser.setSelectedItemIndex (rows - qdk_midi::UserLayout::min_grid, juce::dontSendNotification);
    half_button.setEnabled (columns > half_columns);

    juce::Array<qdk_midi::Parameter*> bound;
    const int shown = juce::jmin (columns * rows, cell_count());
    for (int i = 0; i < shown; ++i)
    {
        // A page may hold fewer cells than its grid has places. A default item stands in for each
        // missing one, so nothing is read past the end of the list.
        const auto item = i < (int) page.cells.size() ? page.cells[(size_t) i] : qdk_midi::Layout_Item{};
        int k = -1;
        // Cells store a parameter's own index, not its place in the offered list, because that
        // place changes when the list is rebuilt. If no entry matches, k stays -1 and the cell is
        // shown as "None".
        for (int j = 1; j < offered.size() && item.index != -1; ++j)
            if (offered[j]->index == item.index)
            {
                k = j;
                break;
            }

        if (k < 0)
        {
            bound.add (nullptr);
            parameter_choosers[i]->setSelectedItemIndex (0, juce::dontSendNotification);
            parameter_chosen (i, 0);
            continue;
        }

        bound.add (offered[k]);
        parameter_choosers[i]->setSelectedItemIndex (k, juce::dontSendNotification);
        parameter_chosen (i, k);
        // The stored values must come after parameter_chosen, which has just set the defaults. For
        // a parameter of 0 to 127 stored with limits 20 and 100, the sliders stand at 0 and 127
        // until these lines move them.
        display_choosers[i]->setSelectedItemIndex (item.display, juce::dontSendNotification);
        min_sliders[i]->setValue (item.min, juce::dontSendNotification);
        max_sliders[i]->setValue (item.max, juce::dontSendNotification);
    }

    // The list has an entry for each shown cell, null for an empty one. Controls are later looked
    // up by cell number, so leaving out the nulls would shift each control after an empty cell.
    build_controls (bound, true, false);
    // These are plain pointers that the page does not own, which is why the destructor clears them
    // from the store.
    page.parameters.assign (bound.begin(), bound.end());
    resized();

    // Applies the cell's stored display and limits to the new control. A control that is not a
    // slider, or an empty place, is passed over and keeps what build_controls gave it.
    for (int i = 0; i < shown && i < controls.size(); ++i)
    {
        auto* slider = LabelSlider_as_slider (controls[i]);
        if (slider == nullptr || i >= (int) page.cells.size())
            continue;
        const auto& item = page.cells[(size_t) i];
        slider->setSliderStyle (item.display == qdk_midi::Layout_Item::display_vertical ? juce::Slider::LinearVertical
                                : item.display == qdk_midi::Layout_Item::display_horizontal
                                    ? juce::Slider::LinearHorizontal
                                    : juce::Slider::RotaryVerticalDrag);
        // Limits that are equal or reversed cannot form a range, so the control then keeps the one
        // it was built with.
        if (item.max > item.min)
            slider->setRange (item.min, item.max, 1);
    }

    // Snapshots belong to a page, so their names change with it.
    refill_snapshot_bar();
}

void CustomLayout::toggle_edit()
{
    // The flag changes first because the visibility, the header row and the layout are all worked
    // out from it.
    edit = !edit;
    edit_button.setToggleState (edit, juce::dontSendNotification);
    update_visibility();
    relayout_header();

    // The listener is told before the cells are stored, so when edit mode ends the store still
    // holds the old page at this point.
    if (on_edit_changed)
        on_edit_changed (edit);

    if (edit)
    {
        resized();
        return;
    }

    // Collects the cells in row order, as many as the grid has places. The list replaces the old
    // one whole: shrinking a grid from 12 places to 9 drops the last three cells.
    auto& page = layouts.pages[(size_t) current_page];
    std::vector<qdk_midi::Layout_Item> cells;
    for (int i = 0; i < columns * rows && i < cell_count(); ++i)
    {
        qdk_midi::Layout_Item item;
        const int k = parameter_choosers[i]->getSelectedItemIndex();
        // Both "None" (item 0) and no selection become -1, the mark of an empty cell.
        item.index = k > 0 && k < offered.size() ? offered[k]->index : -1;
        item.display = juce::jmax (0, display_choosers[i]->getSelectedItemIndex());
        item.min = (int) min_sliders[i]->getValue();
        item.max = (int) max_sliders[i]->getValue();
        cells.push_back (item);
    }
    page.cells = std::move (cells);
    page.columns = columns;
    page.rows = rows;
    layouts.save_page (current_page);
    // Loading the page just saved rebuilds the live controls from it; without this they would
    // still show the layout from before the edit.
    set_layout (current_page);
}

// Only sets flags and moves nothing. A caller that changes what is shown must also call resized,
// which leaves hidden toolbar items out of the row.
void CustomLayout::update_visibility()
{
    page_bar.setVisible (layout_count > 1 && !edit && show_pages);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&column_chooser, &row_chooser, &clear_button, &copy_button})
        c->setVisible (edit);
    paste_button.setVisible (edit && has_copy);
    half_button.setVisible (edit && columns > half_columns);
    snapshot_bar.setVisible (!edit && show_snapshots);
    pages_button.setVisible (!edit && layout_count > 1);
    snapshots_button.setVisible (!edit);
}

//==============================================================================
void CustomLayout::refill_snapshot_bar()
{
    snapshot_bar.apply_options (layouts.snapshot_count, 1, layouts.get_names (false, false), page_bar_options());
    // After a refill no snapshot is marked as chosen, since the names may now belong to another
    // page.
    snapshot_bar.deselect();
    for (int i = 0; i < snapshot_bar.get_cell_count(); ++i)
        if (auto* cell = snapshot_bar.get_cell (i, true))
            cell->enable_long_press (this, -1);
}

void CustomLayout::refill_page_bar()
{
    page_bar.set_items (layouts.get_names (true, false), false, true, {});
}

void CustomLayout::buttonClicked (juce::Button* button)
{
    if (button == &copy_button)
    {
        // Copies the page as stored, not as the open editors show it: changes in the editors reach
        // the store when edit mode ends.
        paste_buffer = layouts.pages[(size_t) current_page];
        // The pointers belong to the controls now shown, and the buffer may be kept long after
        // those are rebuilt.
        paste_buffer.parameters.clear();
        has_copy = true;
        paste_button.setVisible (edit);
        // The toolbar is laid out again to make room for Paste, which may just have appeared.
        resized();
        return;
    }

    if (button != &clear_button && button != &paste_button)
        return;

    const bool paste = button == &paste_button;
    auto box = build_question (paste);
    // The window is handed over here: the last argument of enterModalState has it deleted when it
    // is dismissed, so it must not stay in the unique_ptr.
    auto* raw = box.release();
    std::weak_ptr<int> weak = alive;
    raw->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [this, weak, paste] (int result)
                              {
                                  if (!weak.expired())
                                      question_answered (paste, result);
                              }),
                          true);
}

std::unique_ptr<juce::AlertWindow> CustomLayout::build_question (bool paste)
{
    auto box = std::make_unique<juce::AlertWindow> (
        paste ? "Paste User Layout" : "Clear User Layout",
        paste ? "This will overwrite this layout with the paste buffer - this operation cannot be undone"
              : "This will clear this layout - this operation cannot be undone",
        juce::MessageBoxIconType::QuestionIcon);
    box->addButton ("Ok", dialog_ok, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", dialog_cancel, juce::KeyPress (juce::KeyPress::escapeKey));
    return box;
}

void CustomLayout::question_answered (bool paste, int result)
{
    if (result == dialog_cancel)
        return;

    if (!paste)
    {
        // Clearing changes the store; loading the page again brings the editors and controls into
        // line with it.
        layouts.clear_cells();
        set_layout (current_page);
        return;
    }

    if (!has_copy)
        return;

    // The fields are copied one by one, leaving out the parameter pointers, which set_layout fills
    // for the page as it is now.
    auto& page = layouts.pages[(size_t) current_page];
    page.name = paste_buffer.name;
    page.columns = paste_buffer.columns;
    page.rows = paste_buffer.rows;
    page.cells = paste_buffer.cells;
    page.snapshots = paste_buffer.snapshots;
    // Each snapshot points back to its store, so the pasted copies are tied to this one
    // explicitly.
    for (auto& s : page.snapshots)
        s.owner = &layouts;

    // The name and the snapshots are stored at once: nothing else would store them before exit.
    layouts.get_names (true, true);
    // The cells and the grid size are not saved here: set_layout loads them into the editors, and
    // they are stored when edit mode ends.
    layouts.save_snapshots();
    refill_page_bar();
    set_layout (current_page);
}

//==============================================================================
std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> CustomLayout::build_rename_dialog (bool snapshot)
{
    auto& page = layouts.pages[(size_t) current_page];
    // The snapshot number may be unset or beyond this page's list, for instance after a change of
    // page; the field then starts empty.
    const auto current_name = snapshot ? (current_snapshot >= 0 && current_snapshot < (int) page.snapshots.size()
                                              ? page.snapshots[(size_t) current_snapshot].name
                                              : juce::String())
                                       : page.name;

    auto dialog = std::make_unique<qdk_app::VoxarelleDynamicAlertWindow> (
        snapshot ? "Snapshot" : "User Layout",
        juce::String ("Please enter ") + (snapshot ? "snapshot" : "page") + " name");
    if (auto* field = dialog->add_styled_text_editor (name_field, current_name, -1, -1, true))
    {
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
        field->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
        field->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        field->setColour (juce::TextEditor::highlightColourId, juce::Colours::white);
        field->setCaretPosition (field->getTotalNumChars());
    }

    dialog->addButton (snapshot ? "Store" : "Ok", dialog_ok, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", dialog_cancel);
    if (snapshot)
        dialog->addButton ("Clear", dialog_clear);
    // This follows the last addButton call, so that the optional Clear button is coloured too.
    for (auto* child : dialog->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (dialog_button_colour));
    return dialog;
}

void CustomLayout::rename (bool snapshot)
{
    // For a snapshot the caller has made the pressed item the current snapshot.
    auto dialog = build_rename_dialog (snapshot);
    dialog->place_and_focus();
    auto* raw = dialog.release();
    std::weak_ptr<int> weak = alive;
    // The callback may read the field through raw because it runs before the dismissed window is
    // deleted. The weak pointer guards the page itself, which may have gone in the meantime.
    raw->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [this, weak, raw, snapshot] (int result)
                              {
                                  if (!weak.expired())
                                      rename_result (snapshot, result, raw->getTextEditorContents (name_field));
                              }),
                          true);
}

void CustomLayout::show_error (const juce::String& message)
{
    // A listener for errors takes the place of the message box rather than adding to it.
    if (on_error)
        on_error (message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "User Layout", message);
}

void CustomLayout::rename_result (bool snapshot, int result, const juce::String& name)
{
    if (result == dialog_cancel)
        return;

    // The stored name lists are split at commas: such a name would shift every later name.
    if (result == dialog_ok && !qdk_midi::UserLayout::is_valid_name (name))
    {
        show_error ("A name cannot contain a comma (\",\"): \"" + name + "\" was not taken.");
        return;
    }

    if (!snapshot)
    {
        // The bar is refilled and the names stored only if the store reports that it took the new
        // name.
        if (result == dialog_ok && layouts.rename_page (current_page, name))
        {
            // Called for its storing effect; the returned list is not used here.
            layouts.get_names (true, true);
            refill_page_bar();
        }
        return;
    }

    if (result == dialog_ok)
    {
        layouts.rename_snapshot (current_snapshot, name);
        layouts.store_snapshot (current_snapshot);
        layouts.get_names (false, true);
    }
    else if (result == dialog_clear)
    {
        layouts.reset_snapshot (current_snapshot);
    }
    // Both Store and Clear end here, so the bar shows the names as the store now has them.
    refill_snapshot_bar();
}

//==============================================================================
void CustomLayout::selector_button_clicked (juce::Button* button)
{
    // The window gets the first say: if its handler returns true, the page does nothing more with
    // the click.
    if (window_handler && window_handler (button))
        return;

    if (button == &edit_button)
    {
        toggle_edit();
        return;
    }

    auto* settings = get_settings();
    if (button == &pages_button)
    {
        // The flag is set before update_visibility, which reads it, and resized follows so that
        // the cells take up or give back the bar's space.
        show_pages = pages_button.getToggleState();
        update_visibility();
        resized();
        if (settings != nullptr)
            settings->set_setting (show_pages_key, show_pages, true);
    }
    else if (button == &snapshots_button)
    {
        show_snapshots = snapshots_button.getToggleState();
        update_visibility();
        resized();
        if (settings != nullptr)
            settings->set_setting (show_snapshots_key, show_snapshots, true);
    }
}

std::vector<MyTextButton*> CustomLayout::get_header_buttons()
{
    // Asking for the buttons also brings their lit state into line with the flags. The conditions
    // below match those in update_visibility, so a hidden button gets no place in the row.
    pages_button.setToggleState (show_pages, juce::dontSendNotification);
    snapshots_button.setToggleState (show_snapshots, juce::dontSendNotification);
    std::vector<MyTextButton*> buttons{&edit_button};
    if (!edit && layout_count > 1)
        buttons.push_back (&pages_button);
    if (!edit)
        buttons.push_back (&snapshots_button);
    return buttons;
}

void CustomLayout::create_selector (Selector_Base& selector, std::vector<MyTextButton*>, std::vector<MyTextButton*>,
                                    std::vector<MyTextButton*>, bool)
{
    // Every header button joins the bar, which registers and colours it; the row then holds only
    // those shown now.
    auto& row = selector.make_box();
    row.flexDirection = juce::FlexBox::Direction::row;
    std::vector<MyTextButton*> all{&edit_button};
    if (layout_count > 1)
        all.push_back (&pages_button);
    all.push_back (&snapshots_button);
    for (auto* b : all)
        row.items.add (juce::FlexItem (*b).withFlex (1.0f));
    selector.add_entries (juce::FlexItem (row).withFlex (1.0f), 0, juce::Colour (header_colour), 0, true);
    // The bar gives every entry one grey, lit only a shade lighter than unlit: Edit, which changes
    // what the whole page does, lights up in a colour of its own.
    const juce::Colour edit_on (edit_on_colour);
    edit_button.setColour (juce::TextButton::buttonOnColourId, edit_on);
    edit_button.setColour (juce::TextButton::textColourOnId, MyTextButton::contrast_colour (edit_on));
    // Both are needed by relayout_header, called at the end. The row belongs to the selector, so
    // this pointer is good only as long as the bar keeps its entries.
    header_selector = &selector;
    header_row = &row;

    // The bar shows the page's state, whatever the bar did to the buttons when it took them.
    edit_button.setToggleState (edit, juce::dontSendNotification);
    pages_button.setToggleState (show_pages, juce::dontSendNotification);
    snapshots_button.setToggleState (show_snapshots, juce::dontSendNotification);
    update_visibility();
    relayout_header();
}

void CustomLayout::relayout_header()
{
    // A bar that dropped its entries dropped the row with them, and the Edit button with it.
    if (header_selector == nullptr || header_row == nullptr ||
        edit_button.getParentComponent() != header_selector.getComponent())
        return;

    // The items refer to the buttons without owning them, so clearing the row deletes none. In
    // edit mode only Edit is put back, and it then fills the whole width.
    header_row->items.clear();
    for (auto* b : get_header_buttons())
        header_row->items.add (juce::FlexItem (*b).withFlex (1.0f));
    header_selector->resized();
}

void CustomLayout::selection_clicked (SelectionComponent* grid, int index, const juce::String&, juce::ModifierKeys mods)
{
    if (index < 0)
        return;

    // On a desktop a click recalls a snapshot and Shift-click renames it. On a phone or tablet,
    // snapshot clicks are left to selection_released and long presses; pages switch on a click
    // everywhere.
    const bool desktop = !qdk_app::is_phone_or_tablet();
    if (grid == &page_bar)
    {
        // The page is switched first, so that the dialog opened by Shift-click names the page just
        // clicked.
        set_layout (index);
        if (desktop && mods.isShiftDown())
            rename (false);
    }
    else if (grid == &snapshot_bar && desktop)
    {
        // This must come before rename, which takes the snapshot's number from here.
        current_snapshot = index;
        if (mods.isShiftDown())
            rename (true);
        else
            layouts.recall_snapshot (index);
    }
}

void CustomLayout::selection_released (SelectionComponent* grid, int index, const juce::String&)
{
    // Touch devices recall on release because a press may still become a long press, which opens
    // the rename dialog instead.
    if (grid != &snapshot_bar || index < 0 || !qdk_app::is_phone_or_tablet())
        return;

    current_snapshot = index;
    layouts.recall_snapshot (index);
}

void CustomLayout::long_press_clicked (juce::Component* component)
{
    // The component may be a cell or something inside one; isParentOf finds it at any depth.
    // Anything outside the snapshot bar is treated as a page press, and the dialog is then for the
    // current page.
    const bool snapshot = component != nullptr && snapshot_bar.isParentOf (component);
    if (snapshot)
    {
        // The dialog is for the snapshot pressed, not for whichever the bar last selected.
        for (int i = 0; i < snapshot_bar.get_cell_count(); ++i)
            if (auto* cell = snapshot_bar.get_cell (i, true);
                cell != nullptr && (cell == component || cell->isParentOf (component)))
                current_snapshot = i;
    }
    rename (snapshot);
}

void CustomLayout::sliderValueChanged (juce::Slider* slider)
{
    // The slider being moved wins and pushes the other along: with limits 20 and 60, dragging the
    // minimum to 80 sets the maximum to 80 too. The push is silent, so it does not call back into
    // this method.
    if (const int i = min_sliders.indexOf (dynamic_cast<MySlider*> (slider)); i >= 0)
    {
        if (slider->getValue() > max_sliders[i]->getValue())
            max_sliders[i]->setValue (slider->getValue(), juce::dontSendNotification);
        return;
    }
    if (const int i = max_sliders.indexOf (dynamic_cast<MySlider*> (slider)); i >= 0)
    {
        if (slider->getValue() < min_sliders[i]->getValue())
            min_sliders[i]->setValue (slider->getValue(), juce::dontSendNotification);
        return;
    }
    // Any slider that is not one of the limit editors is left to the base class.
    UIComponent_Section::sliderValueChanged (slider);
}

void CustomLayout::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The editors are filled from the offered list and the page is matched against it, so the
    // three steps must keep this order. Loading the stored page replaces any choices still open in
    // the editors.
    build_offered_parameters();
    create_edit_cells();
    set_layout (current_page);
}

//==============================================================================
void CustomLayout::resized()
{
    using S = Custom_Layout_Sizes;

    // Everything is hidden first and only what the grid uses is shown again. Without this, editors
    // from the other half, a larger grid or the other mode would stay on the page.
    for (auto* list : {&parameter_choosers, &display_choosers})
        for (auto* c : *list)
            c->setVisible (false);
    for (auto* list : {&min_sliders, &max_sliders})
        for (auto* c : *list)
            c->setVisible (false);
    for (auto* c : controls)
        if (c != nullptr)
            c->setVisible (false);
    column_labels.clear();

    const bool pages_shown = !edit && layout_count > 1 && show_pages;
    const bool snaps_shown = !edit && show_snapshots;

    juce::FlexBox page_box;
    page_box.flexDirection = juce::FlexBox::Direction::column;
    // For example, on a page 600 high with one bar and five rows, the bar stops at 30 and its gap
    // takes 5, leaving 565, or 113 for each row.
    const auto bar_item = [] (juce::Component& c, float top_gap, float bottom_gap)
    {
        return juce::FlexItem (c)
            .withFlex (1.0f)
            .withMaxHeight ((float) S::bar_max_height)
            .withMargin ({top_gap, 0, bottom_gap, 0});
    };

    // Declared outside the branch below because the page's box refers to it rather than copying
    // it; it must live until performLayout has run.
    juce::FlexBox toolbar;
    toolbar.flexDirection = juce::FlexBox::Direction::row;
    if (edit)
    {
        // The toolbar closes up around what is hidden (Paste before the first Copy, the column
        // half with six columns or fewer), so no empty place is left in the row.
        std::vector<std::pair<juce::Component*, float>> items;
        for (const auto& [c, weight] :
             std::initializer_list<std::pair<juce::Component*, float>>{{&column_chooser, S::chooser_weight},
                                                                       {&row_chooser, S::chooser_weight},
                                                                       {&clear_button, S::button_weight},
                                                                       {&copy_button, S::button_weight},
                                                                       {&paste_button, S::button_weight},
                                                                       {&half_button, S::button_weight}})
            if (c->isVisible())
                items.emplace_back (c, weight);
        // Each item but the last has a gap to its right, so the row ends flush with the page's
        // edge.
        for (size_t i = 0; i < items.size(); ++i)
            toolbar.items.add (juce::FlexItem (*items[i].first)
                                   .withFlex (items[i].second)
                                   .withMargin ({0, i + 1 < items.size() ? (float) S::item_gap : 0.0f, 0, 0}));
        page_box.items.add (juce::FlexItem (toolbar)
                                .withFlex (1.0f)
                                .withMaxHeight ((float) S::bar_max_height)
                                .withMargin ({0, 0, (float) S::bar_gap, 0}));
    }
    else if (pages_shown)
    {
        page_box.items.add (bar_item (page_bar, 0, (float) S::bar_gap));
    }

    const bool split = edit && columns > half_columns;
    // With eight columns and a half of six, the first half draws columns 0 to 5 and the second 6
    // and 7. Outside edit mode the whole grid is drawn.
    const int first_column = split && second_half ? half_columns : 0;
    const int last_column = split && !second_half ? half_columns : columns;
    // Each half shows its columns as wide as a full half would: six shares of the page, less the
    // cells' side margins.
    const float max_width = split ? (float) getWidth() / half_columns - 2.0f * S::cell_side : -1.0f;

    // Items refer to their boxes by address, so each box is held by pointer: the vector may grow
    // and move its entries while the boxes, and the row reference below, stay where they are.
    std::vector<std::unique_ptr<juce::FlexBox>> boxes;
    for (int r = 0; r < rows; ++r)
    {
        auto& row = *boxes.emplace_back (std::make_unique<juce::FlexBox>());
        row.flexDirection = juce::FlexBox::Direction::row;

        for (int c = first_column; c < last_column; ++c)
        {
            // Uses the full number of columns even when half is shown, so both halves address the
            // same cells: with eight columns, row 1 and column 6 give cell 14.
            const int i = r * columns + c;
            if (i >= cell_count())
                continue;

            if (!edit)
            {
                auto* control = i < controls.size() ? controls[i] : nullptr;
                if (control != nullptr)
                {
                    control->setVisible (true);
                    row.items.add (juce::FlexItem (*control).withFlex (1.0f));
                }
                else
                {
                    // An empty item keeps the place of an empty cell, so the controls beside it
                    // stay in their own columns.
                    row.items.add (juce::FlexItem().withFlex (1.0f));
                }
                continue;
            }

            auto& stack = *boxes.emplace_back (std::make_unique<juce::FlexBox>());
            stack.flexDirection = juce::FlexBox::Direction::column;
            if (r == 0 && columns > half_columns)
            {
                // The number is that of the column in the whole grid, so the second half starts at
                // 7 and the user can tell the halves apart.
                auto* label =
                    column_labels.add (std::make_unique<juce::Label> (juce::String (c + 1), juce::String (c + 1)));
                label->setColour (juce::Label::textColourId, juce::Colours::white);
                label->setJustificationType (juce::Justification::centred);
                addAndMakeVisible (label);
                stack.items.add (juce::FlexItem (*label)
                                     .withFlex (1.0f)
                                     .withMaxHeight ((float) S::editor_max_height)
                                     .withMargin ({0, 0, (float) S::label_gap, 0}));
            }
            const std::vector<std::pair<juce::Component*, int>> editors{{parameter_choosers[i], S::editor_gap},
                                                                        {display_choosers[i], S::editor_gap},
                                                                        {min_sliders[i], S::slider_gap},
                                                                        {max_sliders[i], S::slider_gap}};
            for (auto [editor, gap] : editors)
            {
                editor->setVisible (true);
                stack.items.add (juce::FlexItem (*editor)
                                     .withFlex (1.0f)
                                     .withMaxHeight ((float) S::editor_max_height)
                                     .withMargin ({0, 0, (float) gap, 0}));
            }
            auto item =
                juce::FlexItem (stack).withFlex (1.0f).withMargin ({0, (float) S::cell_side, 0, (float) S::cell_side});
            if (max_width > 0)
                item = item.withMaxWidth (max_width);
            row.items.add (item);
        }
        page_box.items.add (juce::FlexItem (row).withFlex (1.0f));
    }

    if (snaps_shown)
        page_box.items.add (bar_item (snapshot_bar, (float) S::bar_gap, 0));

    // Runs only when every row and bar is in place; the hint below needs the bars' positions from
    // this pass.
    page_box.performLayout (getLocalBounds());

    // The cells' place, between the bars, holds the hint while none of them has a control.
    const bool empty =
        !edit && std::none_of (controls.begin(), controls.end(), [] (juce::Component* c) { return c != nullptr; });
    // An empty list of controls counts as no control too, so the hint also appears on a page
    // without any cells.
    empty_hint.setVisible (empty);
    if (empty)
    {
        auto area = getLocalBounds();
        // Only a bar that is shown trims the area; a hidden one still has the bounds of an earlier
        // pass.
        if (pages_shown)
            area.setTop (page_bar.getBottom());
        if (snaps_shown)
            area.setBottom (snapshot_bar.getY());
        // The hint shrinks with the page: an area of 700 by 60 is filled whole, a larger one holds
        // 900 by 90 in its middle.
        empty_hint.setBounds (area.withSizeKeepingCentre (juce::jmin (area.getWidth(), S::hint_max_width),
                                                          juce::jmin (area.getHeight(), S::hint_height)));
        empty_hint.toFront (false);
    }
}
} // namespace qdk_gui
