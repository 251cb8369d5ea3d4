/*
 * Runs a bar of entries held in a tree of flex boxes, and a button that opens a modal grid of
 * numbers. add_entries walks a subtree, puts its text buttons into one radio group and registers
 * the bar as their listener, so that a click arrives in buttonClicked and goes on to whoever asked
 * for it. Selecting and enabling by name walk that same tree, so the components in it must stay
 * alive until clear_entries. The grid's path runs from clicked through prepare_grid to
 * selection_clicked, which passes the choice to the owner and closes the grid.
 */
#include "gui/controls/Selector_Base.h"
#include "gui/controls/LegibleText.h"

#include "app/ProcessFlags.h"

namespace qdk_gui
{
namespace
{
constexpr int phone_owner_gap = 3;
constexpr int phone_owner_height = 30, tablet_owner_height = 45;
constexpr int tablet_font_height = 20;
// A selector whose font_height is -1 leaves the entries' own fonts alone in add_entries.
constexpr int keep_font_height = -1;

constexpr int number_grid_gap_x = 4, number_grid_gap_y = 2;
constexpr int number_cell_width = 60, number_cell_height = 25;
constexpr int phone_cell_width = 36, phone_cell_height = 15;
constexpr int number_grid_x = 55;
constexpr int number_font_height = 15;
} // namespace

TouchSelectButton::TouchSelectButton (const juce::String& name)
    : juce::TextButton (name)
    , grid (name)
{
}

TouchSelectButton::~TouchSelectButton() = default;

void TouchSelectButton::init_number_grid()
{
    juce::StringArray items;
    for (int i = 1; i <= number_item_count; ++i)
        items.add (juce::String (i));

    SelectionComponent::Options o;
    o.layout_mode = 0;
    o.h_gap = number_grid_gap_x;
    o.v_gap = number_grid_gap_y;
    o.x_margin = 5;
    o.y_margin = 5;
    o.cell_width = qdk_app::layout_phone ? phone_cell_width : number_cell_width;
    o.cell_height = qdk_app::layout_phone ? phone_cell_height : number_cell_height;
    o.first_number = 1;
    o.font_height = number_font_height;
    o.wrap_width = -1;
    o.justification = juce::Justification::centred;
    o.show_all_cells = true;
    o.disable_empty = true;
    o.auto_width = false;
    o.auto_height = false;
    o.multi_select = false;
    o.selectable = true;
    o.notify_initial = true;

    grid.create_cells (o, number_grid_size, number_grid_size, items);
    grid.setBounds (number_grid_x, 0, grid.get_grid_width(), grid.get_grid_height());
    // The caption on the next line is read from the grid's current index, so the selection has to
    // be made first.
    grid.set_selected_index (0, true);
    setButtonText (grid.item_text (grid.get_current_index()));
}

void TouchSelectButton::set_font_height (int height)
{
    grid.set_cell_font_height (height);
}

bool TouchSelectButton::prepare_grid()
{
    // Without a pop-up parent there is no size to fit the grid into, and clicked gives up before
    // showing anything.
    if (popup_parent == nullptr)
        return false;

    // An empty colour list from the owner leaves the grid's present colours in place.
    if (owner != nullptr)
        if (const auto colours = owner->get_item_colours (this); !colours.isEmpty())
            grid.set_item_colours (colours);

    // These are coordinates of the button's own parent. When the pop-up parent is not the
    // reference component, the reference's position is added, which gives pop-up coordinates if
    // the reference holds the button and is itself a direct child of the pop-up parent.
    int x = getX();
    int y = getBottom();
    if (reference != nullptr && popup_parent != reference)
    {
        x += reference->getX();
        y += reference->getY();
    }

    const int parent_w = popup_parent->getWidth(), parent_h = popup_parent->getHeight();
    const int w = grid.get_grid_width(), h = grid.get_grid_height();
    // A grid that would cross the right edge is lined up with the button's right edge instead, but
    // not further left than 0. With a parent 800 wide, a button at 700 that is 60 wide and a grid
    // of 300, 1000 exceeds 800 and x becomes 700 + 60 - 300 = 460.
    if (x + w > parent_w)
        x = juce::jmax (0, x + getWidth() - w);
    // At the lower edge the grid flips above the button: y is the button's bottom, so taking off
    // both heights puts the grid's lower edge on the button's top. Bottom 380, button height 40,
    // grid height 200 and parent height 400 give y = 140.
    if (y + h > parent_h)
        y = juce::jmax (0, y - getHeight() - h);

    // The offsets come in after the edge checks, so those checks do not account for them.
    grid.place_at (x + offset_x, y + offset_y, parent_w, parent_h);
    return true;
}

void TouchSelectButton::clicked()
{
    if (!prepare_grid())
        return;
    grid.setVisible (true);
    grid.toFront (false);
    grid.listener = this;
    grid.quiet = false;
    // This call returns at once and the choice arrives later in selection_clicked. The last
    // argument keeps JUCE from deleting the grid on dismissal, which it must not do to a member of
    // this button.
    grid.enterModalState (true, nullptr, false);
}

void TouchSelectButton::selection_clicked (SelectionComponent* source, int index, const juce::String& text,
                                           juce::ModifierKeys mods)
{
    // The caption comes from the grid's current index, not from the text passed in. The owner is
    // told while the grid is still open, and must not delete this button during that call because
    // the grid is used again below.
    setButtonText (grid.item_text (grid.get_current_index()));
    if (owner != nullptr)
        owner->selection_clicked (source, index, text, mods);
    if (grid.isCurrentlyModal())
        grid.exitModalState (0);
    grid.setVisible (false);
}

//==============================================================================
Selector_Base::Selector_Base (juce::Colour background)
    : juce::Component ("Selector_Base")
    , background_colour (background)
{
    // A phone gets gap 3 and height 30, a tablet height 45 and font 20 with the gap left at 5, and
    // other layouts keep the defaults 5, 40 and 15.
    const bool phone = qdk_app::layout_phone, tablet = qdk_app::layout_tablet;
    owner_gap = phone ? phone_owner_gap : owner_gap;
    owner_height = phone ? phone_owner_height : tablet ? tablet_owner_height : owner_height;
    font_height = tablet ? tablet_font_height : font_height;
}

Selector_Base::~Selector_Base()
{
    entry_listeners.clear();
    // An entry that outlives the selector must not call it back.
    for (auto& b : entry_buttons)
        if (b != nullptr)
            b->removeListener (this);
}

juce::FlexBox& Selector_Base::make_box()
{
    // Each box has its own heap allocation, so its address stays valid while more boxes are added;
    // flex items refer to nested boxes by pointer.
    return *layout_boxes.add (new juce::FlexBox());
}

int Selector_Base::add_entries (const juce::FlexItem& item, int radio_group, juce::Colour colour, int unused,
                                bool append_to_top)
{
    // Inner items are visited with append_to_top false, because the outer item already brings its
    // whole box along. A box with three buttons therefore answers 3 but adds a single item to the
    // top layout.
    int count = 0;
    if (item.associatedFlexBox != nullptr)
        for (const auto& inner : item.associatedFlexBox->items)
            count += add_entries (inner, radio_group, colour, unused, false);

    if (auto* c = item.associatedComponent)
    {
        if (auto* button = dynamic_cast<MyTextButton*> (c))
        {
            addAndMakeVisible (button);
            if (button->getRadioGroupId() != radio_group)
            {
                button->setRadioGroupId (radio_group, juce::sendNotification);
                button->setClickingTogglesState (true);
            }
            button->setClickingTogglesState (true);
            // Removing first leaves one registration when a button is added again, so a click is
            // reported once.
            button->removeListener (this);
            button->addListener (this);
            button->selected_outline = true;
            legible_text::mark (*button);
            // The application's highlight colour stands in for a transparent entry colour once the
            // application offers one; until then the given colour is used as it is.
            button->set_colour (colour, true, entry_darken_amount);
            if (font_height != keep_font_height)
                button->own_font_height = font_height;
            entry_buttons.emplace_back (button);
            ++count;
        }
        else if (dynamic_cast<MultiCombo*> (c) != nullptr)
        {
            addAndMakeVisible (c);
            ++count;
        }
        else if (auto* touch = dynamic_cast<TouchSelectButton*> (c))
        {
            if (font_height != keep_font_height)
                touch->set_font_height (font_height);
            ++count;
        }
    }

    if (append_to_top)
        layout.items.add (item);
    return count;
}

void Selector_Base::clear_entries()
{
    // The items point to the nested boxes, so they go before the boxes are deleted.
    layout.items.clear();
    layout_boxes.clear();
    for (auto& b : entry_buttons)
        if (b != nullptr)
            b->removeListener (this);
    // This detaches the children without deleting them, as the selector does not own its entries.
    removeAllChildren();
    entry_buttons.clear();
}

bool Selector_Base::visit (const juce::FlexBox& box, const std::function<bool (juce::Component*)>& fn)
{
    for (const auto& item : box.items)
    {
        // An item's nested box is searched before its own component, and a true answer passes up
        // through each level of the recursion.
        if (item.associatedFlexBox != nullptr && visit (*item.associatedFlexBox, fn))
            return true;
        if (item.associatedComponent != nullptr && fn (item.associatedComponent))
            return true;
    }
    return false;
}

bool Selector_Base::visit_entries (const std::function<bool (juce::Component*)>& fn) const
{
    return visit (layout, fn);
}

bool Selector_Base::select (const juce::String& name, bool notify, bool off)
{
    return visit_entries (
        [&] (juce::Component* c)
        {
            auto* b = dynamic_cast<MyTextButton*> (c);
            if (b == nullptr || b->getButtonText() != name)
                return false;
            const auto n = notify ? juce::sendNotificationSync : juce::dontSendNotification;
            // Switching a button on makes JUCE switch off the others of its radio group under the
            // same parent. With notify, a change of state is reported as a click, so buttonClicked
            // runs before select returns.
            b->setToggleState (!off, n);
            return true;
        });
}

bool Selector_Base::select_button (juce::Button* button, bool notify)
{
    // The search goes by text and not by identity, so of two entries with equal text the first in
    // the walk is switched.
    return button != nullptr && select (button->getButtonText(), notify, false);
}

bool Selector_Base::is_selected (const juce::String& name) const
{
    bool on = false;
    visit_entries (
        [&] (juce::Component* c)
        {
            auto* b = dynamic_cast<MyTextButton*> (c);
            // Each visited entry overwrites the result, but the walk ends at the first true, so a
            // hit is kept. A button with this name that is off does not end the search.
            on = b != nullptr && b->getButtonText() == name && b->getToggleState();
            return on;
        });
    return on;
}

bool Selector_Base::enable (const juce::String& name, bool enabled)
{
    return visit_entries (
        [&] (juce::Component* c)
        {
            // This cast also accepts a TouchSelectButton, which select and is_selected pass over.
            // Its text is its current choice, so a grid standing on 5 is found under "5".
            auto* b = dynamic_cast<juce::TextButton*> (c);
            if (b == nullptr || b->getButtonText() != name)
                return false;
            b->setEnabled (enabled);
            return true;
        });
}

bool Selector_Base::enable (juce::TextButton* button, bool enabled)
{
    // The pointer is used only after it was met in the tree; null or a button outside the bar
    // answers false.
    return visit_entries (
        [&] (juce::Component* c)
        {
            if (c != button)
                return false;
            button->setEnabled (enabled);
            return true;
        });
}

void Selector_Base::buttonClicked (juce::Button* button)
{
    // Stored before the callback, so a listener can already read it. A listener registered for the
    // button's text takes the click in place of the general one; a null registration falls back to
    // the general one.
    last_clicked = button;
    if (auto it = entry_listeners.find (button->getButtonText()); it != entry_listeners.end() && it->second != nullptr)
        it->second->selector_button_clicked (button);
    else if (listener != nullptr)
        listener->selector_button_clicked (button);
}

void Selector_Base::resized()
{
    if (!layout.items.isEmpty())
        layout.performLayout (getLocalBounds().toFloat());
}

void Selector_Base::paint (juce::Graphics& g)
{
    g.fillAll (background_colour);
}
} // namespace qdk_gui
