/*
 * Implements two combo boxes: a base one with an optional name label and mapping clicks, and a
 * derived one that shows its items in a grid or a grouped menu. The framework's box holds the
 * selection and the grid mirrors it, synchronised on notified changes and again just before it
 * opens. A cell click comes back through the grid's listener call, which updates the box and then
 * hides the grid. A list given to a box may wait unfilled, with just its first item in the
 * framework's menu, until a call needs the rest. One static pointer tracks the box whose grid is
 * open, so opening a grid closes the previous one.
 */
#include "gui/controls/MyCombo.h"

#include "gui/controls/LabeledControl.h"

#include "app/Mapping_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/MySlider.h"

#include <algorithm>
#include <map>
#include <vector>

namespace qdk_gui
{
namespace
{
using Mapping = qdk_app::Mapping_Interface;

constexpr float name_label_width_share = 0.94f;
constexpr int name_label_inset = 4;
constexpr int left_label_top = 2;
// Used by grid_position: added to the label size to get the popup's drop, which is then capped at
// the box height.
constexpr int left_label_drop_extra = 5;
constexpr int top_label_drop_extra = 10;
constexpr float phone_cell_scale = 0.8f;
constexpr int phone_font_height = 13;

bool is_plugin()
{
    return qdk_app::host_is_vst || qdk_app::host_is_vst3 || qdk_app::host_is_au;
}

// Lets presses on the label fall through to the box beneath it, so the label does not cover part
// of the clickable area.
void make_click_through (MyLabel& label)
{
    label.click_through = true;
    label.setInterceptsMouseClicks (false, false);
}

/** The items numbered from 1, as addItemList puts them into a box. Panels fill many boxes in turn
    with a few lists (sources and destinations on every slot of a page): the menus made for the
    last lists are copied whole, in one allocation, instead of growing each box's item array item
    by item. A box still waiting for its list keeps it even once it has left the cache.
*/
std::shared_ptr<const MultiCombo::Filled_List> list_for (const juce::StringArray& items)
{
    // The cache is a static without a lock, so every call has to come from the same thread.
    constexpr size_t kept_lists = 8;
    static std::vector<std::shared_ptr<const MultiCombo::Filled_List>> made; // the most recent last

    // Lists match by content, so two separate arrays with the same strings in the same order share
    // one menu.
    auto found = std::find_if (made.begin(), made.end(), [&items] (const auto& m)
                               { return m->items.size() == items.size() && m->items == items; });
    if (found == made.end())
    {
        // Each hit is moved to the back, so the front entry is the one unused for longest.
        if (made.size() == kept_lists)
            made.erase (made.begin());
        auto fresh = std::make_shared<MultiCombo::Filled_List>();
        // Ids start at 1 because the framework reserves 0 for "nothing selected".
        int id = 1;
        for (const auto& item : items)
            fresh->menu.addItem (id++, item);
        fresh->items = items;
        made.push_back (std::move (fresh));
        found = made.end() - 1;
    }
    else if (found != made.end() - 1)
    {
        // Moves the hit to the back and keeps the order of the others: a hit on A in A, B, C gives
        // B, C, A. The iterator then points at B, so it has to be set again.
        std::rotate (found, found + 1, made.end());
        found = made.end() - 1;
    }
    return *found;
}
} // namespace

MyCombo::MyCombo (const juce::String& name)
    : juce::ComboBox (name)
    , name_label_text (name)
    , label_made_with (&getLookAndFeel()) // the framework's box made its label just now
{
}

MyCombo::~MyCombo() = default;

// The colours are worked out from the mapping fields, so they are refreshed after the base class
// has received the new target, mode and selection.
void MyCombo::set_mapping_target (qdk_app::Mapping_Interface* target, int mode, bool selected)
{
    UIControl::set_mapping_target (target, mode, selected);
    update_mapping_colours();
}

// Starts from the default colours and overrides them while a target is set. Mode 0 shows the
// selected colour whatever mapping_selected says; randomise and morph show the selection state and
// dim the text of unselected boxes. Other modes keep the defaults.
void MyCombo::update_mapping_colours()
{
    auto background = juce::Colour (default_background);
    auto text = juce::Colours::white;
    if (mapping_target != nullptr)
    {
        if (mapping_mode == 0)
            background = selected_colour;
        else if (mapping_mode == Mapping::randomise || mapping_mode == Mapping::morph)
        {
            background = mapping_selected ? selected_colour : unselected_colour;
            text = mapping_selected ? juce::Colours::white : juce::Colour (dimmed_text);
        }
    }
    setColour (juce::ComboBox::backgroundColourId, background);
    setColour (juce::ComboBox::textColourId, text);
}

// The text is stored even when no label exists yet, so a later show_name_label picks it up.
void MyCombo::set_name_label_text (const juce::String& text)
{
    name_label_text = text;
    if (name_label != nullptr)
        name_label->setText (text, juce::dontSendNotification);
    repaint();
}

// Makes a new label on each call, replacing an earlier one, and resets the placement to the top. A
// font_height of -1 keeps the height set before.
void MyCombo::show_name_label (int size, int font_height)
{
    label_size = size;
    name_label_visible = true;
    label_on_top = true;
    if (font_height != -1)
        label_font_height = font_height;

    name_label = std::make_unique<MyLabel> ("Label", name_label_text, false, nullptr);
    addAndMakeVisible (*name_label);
    name_label->setJustificationType (juce::Justification::centredTop);
    name_label->setColour (juce::Label::textColourId, juce::Colours::white);
    name_label->setBorderSize ({1, 1, 1, 1});
    name_label->setFont (juce::Font ((float) label_font_height));
    make_click_through (*name_label);
    // Adding the label does not change the box's own size, so the layout has to be run by hand or
    // the label would stay without bounds.
    resized();
}

// Builds on show_name_label, which sets label_on_top; the flag is therefore cleared after that
// call, and a second layout moves the label to its left-hand place.
void MyCombo::show_name_label_left (int size, int font_height)
{
    show_name_label (size, font_height);
    label_on_top = false;
    name_label->setJustificationType (juce::Justification::centredLeft);
    resized();
}

// The text colour is derived from the background, so both have to be set together to keep the text
// readable.
void MyCombo::apply_stored_colour()
{
    setColour (juce::ComboBox::backgroundColourId, stored_colour);
    setColour (juce::ComboBox::textColourId, MyLabel::text_colour_for (stored_colour));
}

void MyCombo::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        juce::ComboBox::resized();

    if (name_label_visible && name_label != nullptr)
    {
        // A name_label_width of -1 follows the box. A box of 100 by 24 then gives a label 94 wide
        // and 20 high, at y 0 for a top label and y 2 for a left one.
        const int w = name_label_width == -1 ? getWidth() : name_label_width;
        name_label->setBounds (0, label_on_top ? 0 : left_label_top, (int) (name_label_width_share * (float) w),
                               getHeight() - name_label_inset);
    }
}

// The framework makes a new text label here, so the look it was made with is recorded for the
// comparison in parentHierarchyChanged.
void MyCombo::lookAndFeelChanged()
{
    juce::ComboBox::lookAndFeelChanged();
    label_made_with = &getLookAndFeel();
}

void MyCombo::parentHierarchyChanged()
{
    // The framework's box makes its text label anew whenever it or a parent of it changes parent,
    // in case the look-and-feel it inherits changed. Panels are put together inside out, so each
    // box's label was made once per level of nesting. With the same look-and-feel the new label is
    // the old one again; what the framework's way also does is done here: the label comes to the
    // front of the box's children and is placed again (its place may follow the parent).
    if (&getLookAndFeel() != label_made_with)
    {
        // The framework's handler calls lookAndFeelChanged, whose override records the new look.
        juce::ComboBox::parentHierarchyChanged();
        return;
    }

    repaint();

    // The name label is skipped by its pointer, which leaves the framework's text label. The loop
    // has to stop after toFront, because that call reorders the very child list being walked.
    for (auto* child : getChildren())
        if (auto* text = dynamic_cast<juce::Label*> (child); text != nullptr && text != name_label.get())
        {
            text->toFront (false);
            break;
        }

    resized();
}

// Handles a press in order of priority: the map menu, then an active mapping target, then the
// framework's popup. While a mapping target is set, a left press is reported to it and the popup
// stays closed.
void MyCombo::mouseDown (const juce::MouseEvent& e)
{
    // Inside a plug-in host the next change of the bound parameter goes out as a user gesture.
    if (is_plugin() && e.mods.isLeftButtonDown() && parameter != nullptr)
    {
        parameter->host_gesture = true;
        parameter->host_gesture_once = true;
    }

    if (wants_map_menu (e.mods))
    {
        show_map_rhm();
        juce::ComboBox::mouseDown (e);
        return;
    }

    if (e.mods.isLeftButtonDown() && mapping_target != nullptr)
    {
        if (mapping_mode != 0)
        {
            // The state is flipped before the report, so the target receives the new selection and
            // the colours are drawn from it.
            mapping_selected = !mapping_selected;
            mapping_target->control_selected (this, (Mapping::MappingMode) mapping_mode, mapping_selected, 0);
            update_mapping_colours();
        }
        else
        {
            mapping_target->control_selected (this, Mapping::plain_click, 0, 0);
        }
        return;
    }

    juce::ComboBox::mouseDown (e);
}

//==============================================================================
juce::Component::SafePointer<MultiCombo> MultiCombo::open_grid_owner;

// With columns at 0 the grid is left without items, to be given later by set_items or
// set_number_items.
MultiCombo::MultiCombo (const juce::String& name, int columns, int rows, juce::Component* popup_parent_in,
                        const SelectionComponent::Options& options_in)
    : MyCombo (name)
    , popup_parent (popup_parent_in)
    , options (options_in)
    , grid (name)
{
    // The combo never arms a long press of its own.
    Touch_Base::enabled = false;
    // The box listens to its grid for cell clicks, and below to itself, so that comboBoxChanged
    // can carry notified selections back to the grid.
    grid.listener = this;
    if (columns != 0)
        set_number_items (columns, rows, options, -1);
    addListener (this);
}

MultiCombo::~MultiCombo()
{
    if (open_grid_owner == this)
        open_grid_owner = nullptr;
    if (grid.isCurrentlyModal (false))
        grid.exitModalState (0);
    // The grid is a member of this object but a child of some other component, so it is taken out
    // of that parent before it is destroyed.
    if (auto* parent = grid.getParentComponent())
        parent->removeChildComponent (&grid);
}

//==============================================================================
juce::PopupMenu MultiCombo::build_menu() const
{
    // Sub-menus, and groups of sub-menus made by the rules, stay sorted by name.
    struct Node
    {
        juce::PopupMenu menu;
        std::map<juce::String, juce::PopupMenu> nested;
    };
    juce::PopupMenu root;
    std::map<juce::String, Node> subs;

    for (const auto& item : menu_items)
    {
        if (item.text.isEmpty())
            continue;
        // The first slash alone splits the text: "a/b/c" becomes the item "b/c" in the sub-menu
        // "a". Ids go in one higher because a menu result of 0 means dismissed; menu_result takes
        // the shift into account.
        const int slash = item.text.indexOfChar ('/');
        if (slash < 0)
            root.addItem (item.id + 1, item.text);
        else
            subs[item.text.substring (0, slash)].menu.addItem (item.id + 1, item.text.substring (slash + 1));
    }

    // A rule is a prefix with an optional exclusion after a colon. "Wave:Wave FM" moves the
    // sub-menus "Wave A" and "Wave B" into a group "Wave" and leaves "Wave FM" where it is. Rules
    // with an empty prefix or more than two parts are skipped.
    for (const auto& rule : group_rules)
    {
        juce::StringArray words;
        words.addTokens (rule, ":", {});
        if (words.isEmpty() || words.size() > 2 || words[0].isEmpty())
            continue;

        const auto& prefix = words[0];
        std::map<juce::String, juce::PopupMenu> moved;
        for (auto it = subs.begin(); it != subs.end();)
        {
            // A node that already holds a group is left alone, so a later rule cannot bury an
            // earlier group and the menus stay at most two levels deep.
            const bool take = it->second.nested.empty() && it->first.startsWith (prefix) &&
                              !(words.size() == 2 && it->first.startsWith (words[1]));
            if (take)
            {
                moved[it->first] = it->second.menu;
                it = subs.erase (it);
            }
            else
            {
                ++it;
            }
        }
        // A plain sub-menu named exactly like the prefix has been moved into the group as well, so
        // the group can take over its name without losing its items.
        if (!moved.empty())
            subs[prefix].nested = std::move (moved);
    }

    for (auto& [name, node] : subs)
    {
        if (node.nested.empty())
        {
            root.addSubMenu (name, node.menu);
            continue;
        }
        juce::PopupMenu group;
        for (auto& [inner_name, inner] : node.nested)
            group.addSubMenu (inner_name, inner);
        root.addSubMenu (name, group);
    }
    return root;
}

// Turns a menu result back into an item: an item with id 6 was offered as 7. The item's position
// in menu_items, not its id, is selected, so menu_items must be in the same order as the box's own
// items.
void MultiCombo::menu_result (int result)
{
    if (result != 0)
        for (size_t i = 0; i < menu_items.size(); ++i)
            if (menu_items[i].id + 1 == result)
            {
                setSelectedItemIndex ((int) i, juce::dontSendNotification);
                break;
            }

    // The framework marks the popup active before it calls showPopup. Unless hidePopup clears that
    // mark, the next press would not open anything.
    if (isPopupActive())
        hidePopup();
}

// Picks the popup in this order: the grouped menu if there are menu items, the framework's own
// list if no grid has been placed, the presenter if one is set, and otherwise the grid directly.
void MultiCombo::showPopup()
{
    // Whichever popup follows, it has to work on the whole list rather than on its first item.
    fill_pending();
    if (!menu_items.empty())
    {
        build_menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                    [safe = SafePointer<MultiCombo> (this)] (int result)
                                    {
                                        // The menu answers later, when the box may already have
                                        // been deleted, so the pointer is checked first.
                                        if (safe != nullptr)
                                            safe->menu_result (result);
                                    });
        return;
    }

    if (owner_component == nullptr || holder == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }

    if (popup_presenter)
    {
        // The presenter decides when to answer: true opens the grid, false clears the popup's
        // active mark. The box may be gone by then as well.
        popup_presenter (
            [safe = SafePointer<MultiCombo> (this)] (bool show)
            {
                if (safe == nullptr)
                    return;
                if (show)
                    safe->open_grid_popup();
                else
                    safe->hidePopup();
            });
        return;
    }

    open_grid_popup();
}

MultiCombo* MultiCombo::get_open_grid_owner()
{
    return open_grid_owner.getComponent();
}

void MultiCombo::close_open_grid()
{
    auto* open = open_grid_owner.getComponent();
    // Cleared before the grid is hidden, so nothing that runs while hiding still finds this box as
    // the open one.
    open_grid_owner = nullptr;
    if (open != nullptr)
        open->hide_grid();
}

void MultiCombo::hide_grid()
{
    // Quiet comes first, so that ending the modal state and hiding cannot be reported as a cell
    // click.
    grid.quiet = true;
    if (grid.isCurrentlyModal (false))
        grid.exitModalState (0);
    grid.setVisible (false);
    if (isPopupActive())
        hidePopup();
}

void MultiCombo::open_grid_popup()
{
    if (grid_open_handler != nullptr)
    {
        // Shift is tested before Ctrl, so with both held allow_shift alone decides.
        const auto mods = juce::ModifierKeys::getCurrentModifiers();
        const bool allowed = mods.isShiftDown()  ? grid_open_handler->allow_shift()
                             : mods.isCtrlDown() ? grid_open_handler->allow_ctrl()
                                                 : grid_open_handler->allow_plain();
        if (!allowed)
        {
            // A refused opening still has to clear the active mark, or the box would not react to
            // the next press.
            hidePopup();
            return;
        }
    }

    close_open_grid();
    prepare_grid_popup();

    grid.setVisible (true);
    grid.toFront (false);
    // Has to follow close_open_grid, which resets this pointer.
    open_grid_owner = this;
    // Clicks on cells report through selection_clicked while the grid is open.
    grid.quiet = false;
    grid.enterModalState (true);
}

// Brings the grid up to date in a fixed order: selection, fresh items from the provider, colours
// for the texts now shown, and last the position.
bool MultiCombo::prepare_grid_popup()
{
    if (grid.get_current_index() != getSelectedItemIndex())
        grid.set_selected_index (getSelectedItemIndex(), false);

    if (items_provider)
    {
        const auto [items, text] = items_provider();
        clear (juce::dontSendNotification);
        addItemList (items, 1);
        grid.set_items (items, false, true, text);
        setText (text, juce::dontSendNotification);
    }

    if (item_colours)
    {
        const auto colours = item_colours (grid.get_shown_texts(), -1, -1);
        grid.set_item_colours (colours);
    }

    // Worked out last, because grid_position reads the grid's width and height, which new items
    // may have changed.
    const auto at = grid_position();
    const int W = holder != nullptr ? holder->getWidth() : 0, H = holder != nullptr ? holder->getHeight() : 0;
    grid.place_at (at.x, at.y, W, H);
    return true;
}

// Returns the grid's top left corner in the holder's coordinates. It starts at the box or its
// wrapper, goes down by the drop, adds the owner's corner, and then shifts the result left or
// above the box if the grid would not fit.
juce::Point<int> MultiCombo::grid_position() const
{
    auto* parent = getParentComponent();
    auto* owner = labelled_owner();
    auto position = getPosition();
    // Inside a slider or labelled control the box's own position is relative to that wrapper, so
    // the wrapper's position is the one to start from.
    if (parent != nullptr && (dynamic_cast<MySlider*> (parent) != nullptr || owner != nullptr))
        position = parent->getPosition();
    for (auto* p = parent; p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<juce::Viewport*> (p) != nullptr)
            position += p->getPosition();

    const bool labelled = has_name_label();
    const bool label_left = labelled && is_label_on_left();
    const bool label_above = labelled && !label_left;
    // A popup_drop other than -1 replaces the derived drop.
    int d = popup_drop != -1 ? popup_drop : getHeight();
    int x = position.x;
    if (owner != nullptr)
    {
        // Measured from the labelled control's corner: past its caption, then below the box.
        if (const int font_size = getProperties().getWithDefault ("font_size", -1); popup_drop == -1 && font_size != -1)
            d = extra_height + 2 + font_size;
        // With label_kind 0 the caption's height pushes the grid down; with another kind its width
        // pushes the grid to the right.
        if (owner->show_label && owner->label_kind == 0)
            d += owner->caption.getHeight();
        else if (owner->show_label)
            x += owner->caption.getWidth();
    }
    else if (popup_drop == -1 && labelled)
    {
        // For a label size of 12 and a box 40 high, a left label gives min (12 + 5, 40) = 17 and a
        // label above gives min (2 * 12 + 10, 40) = 34.
        d = label_left ? juce::jmin (get_label_size() + left_label_drop_extra, getHeight())
                       : juce::jmin (2 * get_label_size() + top_label_drop_extra, getHeight());
    }

    int y = position.y + d;
    if (owner_component != nullptr && owner_component != holder)
    {
        // The owner's corner in the holder, however deep the owner sits in it.
        const auto corner = holder != nullptr && holder->isParentOf (owner_component)
                                ? holder->getLocalPoint (owner_component, juce::Point<int>())
                                : owner_component->getPosition();
        x += corner.x;
        y += corner.y;
    }
    if (label_left)
        x += get_label_size();

    const int W = holder != nullptr ? holder->getWidth() : 0, H = holder != nullptr ? holder->getHeight() : 0;
    const int w = grid.get_grid_width(), h = grid.get_grid_height();
    // On overflow the right edges are lined up. A grid 120 wide under an 80 wide box at x 300
    // would end at 420 in a holder of 400, so x becomes 300 + 80 - 120 = 260 and both end at 380.
    if (x + w > W)
        x += getWidth() - w;
    x = juce::jmax (0, x);

    if (y + h > H)
    {
        // Subtracting d undoes the drop, so the grid ends where the box begins. With the box at
        // 300, d 24, a grid height of 100 and a holder of 400, y is 324 and would end at 424;
        // above is 324 - 24 - 100 = 200.
        const int above = y - d - h - (label_above ? get_label_size() : 0);
        y = above >= 0 ? above : y - h - getHeight() + (label_above ? get_label_size() : 0);
        y = juce::jmax (0, y);
    }
    // The offset is added after the fitting, so it is not itself limited to the holder.
    return {x + popup_offset.x, y + popup_offset.y};
}

//==============================================================================
void MultiCombo::selection_clicked (SelectionComponent* g, int index, const juce::String& text, juce::ModifierKeys)
{
    item_selected (g, index, text);
}

// Takes a choice from the grid to the box and hides the grid in every case. An index of -1 means
// no cell was chosen and leaves the selection alone.
void MultiCombo::item_selected (SelectionComponent*, int index, const juce::String& text)
{
    if (open_grid_owner == this)
        open_grid_owner = nullptr;

    if (index == -1)
    {
        if (on_no_selection)
            on_no_selection();
    }
    else if (on_item_selected)
    {
        // The callback runs while the box still has its old selection, and its return value
        // decides whether listeners are told of the new one.
        const bool notify = on_item_selected (index, text);
        setSelectedItemIndex (index, notify ? juce::sendNotificationAsync : juce::dontSendNotification);
    }
    else if (index != getSelectedItemIndex())
    {
        setSelectedItemIndex (index, juce::sendNotificationAsync);
    }

    hide_grid();
}

// Silent selections do not reach this; the grid catches up with them in prepare_grid_popup.
void MultiCombo::comboBoxChanged (juce::ComboBox*)
{
    grid.set_selected_index (getSelectedItemIndex(), false);
    if (use_stored_colour)
        apply_stored_colour();
}

// Box and grid get the same list, so item index i in one is index i in the other. An empty text is
// not applied to the box.
void MultiCombo::set_item_list (const juce::StringArray& items, const juce::String& text)
{
    clear (juce::dontSendNotification);
    addItemList (items, 1);
    grid.set_items (items, false, true, text);
    if (text.isNotEmpty())
        setText (text, juce::dontSendNotification);
}

// The owner is what the popup's position is measured from; the holder is the component that
// carries the grid. Without a separate holder the owner serves as both.
void MultiCombo::set_owner (juce::Component* owner_in, juce::Component* grid_holder)
{
    if (grid_holder != nullptr && grid.getParentComponent() == grid_holder)
        grid_holder->removeChildComponent (&grid);
    owner_component = owner_in;
    holder = grid_holder != nullptr ? grid_holder : owner_in;
    if (holder != nullptr)
    {
        grid.setVisible (false);
        holder->addChildComponent (grid);
    }
}

// Moves the grid to another holder but keeps the owner, whose corner grid_position then converts
// into the new holder's coordinates.
void MultiCombo::set_popup_parent (juce::Component* component)
{
    if (owner_component != nullptr && grid.getParentComponent() == owner_component)
        owner_component->removeChildComponent (&grid);
    if (component != nullptr)
    {
        component->addChildComponent (grid);
        holder = component;
    }
}

void MultiCombo::set_items (int columns, int rows, const juce::StringArray& items,
                            const SelectionComponent::Options& options_in)
{
    auto copy = options_in;
    if (qdk_app::layout_phone)
    {
        // Phone cells shrink to 0.8 of their size, so 50 by 20 becomes 40 by 16. Automatic sizing
        // is turned off below so that these sizes hold.
        copy.cell_width = (int) (phone_cell_scale * (float) copy.cell_width);
        copy.cell_height = (int) (phone_cell_scale * (float) copy.cell_height);
        copy.auto_width = false;
        copy.auto_height = false;
        copy.font_height = phone_font_height;
    }
    if (copy.min_combo_width)
        copy.owner_combo = this;

    options = copy;
    grid.apply_options (columns, rows, items, copy);

    if (copy.fill_combo)
    {
        clear (juce::dontSendNotification);
        auto list = list_for (items);
        // An empty list has no first item to stand in for the rest, so it takes the direct way.
        if (fill_when_used && !items.isEmpty())
        {
            // The framework's box holds the first item only, selected: its text, selected id and
            // value are the filled box's already, so filling it later changes none of them. The
            // rest of the list waits.
            pending_list = std::move (list);
            // The qualified calls are needed because pending_list is already set: this class's own
            // getRootMenu would fill the box at once, and its setSelectedId would return without
            // selecting.
            juce::ComboBox::getRootMenu()->addItem (1, items[0]);
            juce::ComboBox::setSelectedId (1, juce::dontSendNotification);
        }
        else
        {
            *juce::ComboBox::getRootMenu() = list->menu;
            juce::ComboBox::setSelectedId (1, juce::dontSendNotification);
        }
    }
}

void MultiCombo::set_number_items (int columns, int rows, const SelectionComponent::Options& options_in, int count)
{
    options = options_in;
    grid.set_number_grid (columns, rows, options_in, count);
    if (options_in.fill_combo)
    {
        clear (juce::dontSendNotification);
        addItemList (grid.get_items(), 1);
        setSelectedId (1, juce::dontSendNotification);
    }
}

// The owner is set first, so the grid has its holder before it is filled. The options'
// size_reference doubles as that holder; null falls back to the owner.
void MultiCombo::setup (juce::Component* owner_in, int columns, int rows, const juce::StringArray& items,
                        const SelectionComponent::Options& options_in)
{
    set_owner (owner_in, options_in.size_reference);
    set_items (columns, rows, items, options_in);
}

void MultiCombo::setup_numbered (juce::Component* owner_in, int columns, int rows,
                                 const SelectionComponent::Options& options_in, int count)
{
    set_owner (owner_in, options_in.size_reference);
    set_number_items (columns, rows, options_in, count);
}

void MultiCombo::set_on_item_selected (std::function<bool (int, const juce::String&)> callback)
{
    on_item_selected = std::move (callback);
}

void MultiCombo::set_popup_presenter (std::function<void (std::function<void (bool)>)> presenter)
{
    popup_presenter = std::move (presenter);
}

void MultiCombo::set_on_select (SelectionComponent::Colour_Source source)
{
    // Copied here before the original is moved into the grid; the other way round this member
    // would end up with an emptied function.
    item_colours = source;
    grid.set_callback (std::move (source));
}

// Looks at the direct parent alone; a labelled control further up does not count.
const LabeledControl* MultiCombo::labelled_owner() const
{
    return dynamic_cast<const LabeledControl*> (getParentComponent());
}

// Inside a labelled control the caption is the owner's: the combo has no label of its own.
int MultiCombo::get_label_size() const
{
    if (auto* owner = labelled_owner())
        return owner->get_label_size();
    return label_size;
}

bool MultiCombo::is_label_on_left() const
{
    return labelled_owner() == nullptr && !label_on_top;
}

bool MultiCombo::has_name_label() const
{
    return labelled_owner() == nullptr && name_label != nullptr && name_label_enabled;
}

void MultiCombo::resized()
{
    MyCombo::resized();
    // The grid is not a child of this box, so a new box size does not lay it out by itself.
    grid.resized();
}

// Ctrl with the left button picks the first cell as if it had been clicked, without opening a
// popup. The grid is quiet while closed, so quiet is lifted for the call and restored afterwards.
void MultiCombo::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown() && e.mods.isLeftButtonDown())
    {
        if (auto* first = grid.get_cell (0, true))
        {
            const juce::ScopedValueSetter<bool> loud (grid.quiet, false);
            grid.label_clicked (first, first->getText(), {}, false);
        }
        return;
    }
    MyCombo::mouseDown (e);
}

// The value is a zero-based item index, not an item id.
void MultiCombo::set_value (int value, bool notify)
{
    setSelectedItemIndex (value, notify ? juce::sendNotificationAsync : juce::dontSendNotification);
}

//==============================================================================
void MultiCombo::fill_pending() const
{
    if (pending_list == nullptr)
        return;
    // The member is emptied before the box is touched, because the overrides consult it and would
    // otherwise still answer from the waiting list. It runs from const getters too, hence the
    // cast.
    const auto list = std::move (pending_list);
    pending_list = nullptr;
    auto& box = const_cast<MultiCombo&> (*this);
    *box.juce::ComboBox::getRootMenu() = list->menu;
    box.juce::ComboBox::setSelectedId (1, juce::dontSendNotification);
}

// While a list waits, its first item is the selected one: the answers come from the list.
int MultiCombo::getNumItems() const
{
    return pending_list != nullptr ? pending_list->items.size() : juce::ComboBox::getNumItems();
}

juce::String MultiCombo::getItemText (int index) const
{
    // An index out of range gives an empty string, as StringArray's operator does.
    return pending_list != nullptr ? pending_list->items[index] : juce::ComboBox::getItemText (index);
}

int MultiCombo::getItemId (int index) const
{
    // Matches the numbering of the filled box: with three items, index 2 gives id 3 and index 3
    // gives 0, the framework's "no item".
    if (pending_list != nullptr)
        return juce::isPositiveAndBelow (index, pending_list->items.size()) ? index + 1 : 0;
    return juce::ComboBox::getItemId (index);
}

int MultiCombo::indexOfItemId (int item_id) const
{
    if (pending_list != nullptr)
        return item_id >= 1 && item_id <= pending_list->items.size() ? item_id - 1 : -1;
    return juce::ComboBox::indexOfItemId (item_id);
}

int MultiCombo::getSelectedId() const
{
    return pending_list != nullptr ? 1 : juce::ComboBox::getSelectedId();
}

int MultiCombo::getSelectedItemIndex() const
{
    return pending_list != nullptr ? 0 : juce::ComboBox::getSelectedItemIndex();
}

void MultiCombo::setSelectedId (int item_id, juce::NotificationType notification)
{
    // Selecting the item already selected changes nothing, filled or not.
    if (pending_list != nullptr && item_id == 1)
        return;
    fill_pending();
    juce::ComboBox::setSelectedId (item_id, notification);
}

// Goes through the id, so index 0 on a waiting list becomes id 1 and returns without filling. An
// index out of range becomes 0, which clears the selection.
void MultiCombo::setSelectedItemIndex (int index, juce::NotificationType notification)
{
    setSelectedId (getItemId (index), notification);
}

void MultiCombo::setText (const juce::String& text, juce::NotificationType notification)
{
    // The framework looks for the text among the items and selects a match, so all of them have to
    // be there.
    fill_pending();
    juce::ComboBox::setText (text, notification);
}

void MultiCombo::clear (juce::NotificationType notification)
{
    // The framework's box holds the first item only: clearing it clears as the filled box would.
    pending_list = nullptr;
    juce::ComboBox::clear (notification);
}

void MultiCombo::addItem (const juce::String& text, int item_id)
{
    // The waiting list has to go in first: fill_pending replaces the whole menu and would wipe out
    // an item added before it. The same holds for the other calls below that change the menu.
    fill_pending();
    juce::ComboBox::addItem (text, item_id);
}

void MultiCombo::addItemList (const juce::StringArray& items, int first_item_id)
{
    fill_pending();
    juce::ComboBox::addItemList (items, first_item_id);
}

void MultiCombo::addSeparator()
{
    fill_pending();
    juce::ComboBox::addSeparator();
}

void MultiCombo::addSectionHeading (const juce::String& heading)
{
    fill_pending();
    juce::ComboBox::addSectionHeading (heading);
}

void MultiCombo::setItemEnabled (int item_id, bool enabled)
{
    fill_pending();
    juce::ComboBox::setItemEnabled (item_id, enabled);
}

bool MultiCombo::isItemEnabled (int item_id) const
{
    fill_pending();
    return juce::ComboBox::isItemEnabled (item_id);
}

void MultiCombo::changeItemText (int item_id, const juce::String& text)
{
    fill_pending();
    juce::ComboBox::changeItemText (item_id, text);
}

juce::PopupMenu* MultiCombo::getRootMenu()
{
    // The caller gets the menu itself and may read or alter it, so it must be complete before it
    // is handed out.
    fill_pending();
    return juce::ComboBox::getRootMenu();
}

const juce::PopupMenu* MultiCombo::getRootMenu() const
{
    fill_pending();
    return juce::ComboBox::getRootMenu();
}

juce::Value& MultiCombo::getSelectedIdAsValue()
{
    // A caller may write an id into this value, which can refer to an item that is still waiting.
    fill_pending();
    return juce::ComboBox::getSelectedIdAsValue();
}

// Gives the value without filling the box. It suits listeners; writing an id other than 1 through
// it could name an item not yet in the box.
juce::Value& MultiCombo::selection_value_to_hear()
{
    return juce::ComboBox::getSelectedIdAsValue();
}

bool MultiCombo::keyPressed (const juce::KeyPress& key)
{
    // The framework steps through its own items on arrow keys, and would find just one of them
    // while the list waits. The mouse wheel needs the same.
    fill_pending();
    return juce::ComboBox::keyPressed (key);
}

void MultiCombo::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    fill_pending();
    juce::ComboBox::mouseWheelMove (e, wheel);
}

// The framework's getNumItems is not virtual, so through a plain ComboBox reference a box with a
// waiting list would count 1. The cast reaches the version that knows the list.
int item_count_of (const juce::ComboBox& box)
{
    if (auto* multi = dynamic_cast<const MultiCombo*> (&box))
        return multi->getNumItems();
    return box.getNumItems();
}

// Needs the cast for the same reason: the framework's own version would not find a waiting item
// beyond the first.
void select_item_of (juce::ComboBox& box, int index, juce::NotificationType notification)
{
    if (auto* multi = dynamic_cast<MultiCombo*> (&box))
        multi->setSelectedItemIndex (index, notification);
    else
        box.setSelectedItemIndex (index, notification);
}

// Finds the box behind a component, whether it is wrapped in a labelled control or stands alone.
// Other components and null give null.
juce::ComboBox* LabelMultiCombo_as_combo (juce::Component* component)
{
    if (auto* labelled = dynamic_cast<LabelMultiCombo*> (component))
        return &labelled->get_combo();
    return dynamic_cast<MultiCombo*> (component);
}
} // namespace qdk_gui
