/*
 * Groups text buttons into one control whose choice is sent to a parameter through the nearest
 * owning panel. A hidden slider holds the numeric value: a click writes it and reports it to the
 * panel, while a change made to the slider from elsewhere switches the matching button silently,
 * so it is not reported again. Buttons should be added before attaching, and attaching works only
 * once the group sits inside a panel. Layout is computed afresh on each resize from the stored
 * rows and weights. During mapping the group is selected as a whole and its buttons are disabled.
 */
#include "gui/controls/Radio.h"

#include "app/Mapping_Interface.h"
#include "app/ProcessFlags.h"
#include "params/Parameter.h"

namespace qdk_gui
{
namespace
{
constexpr double hidden_range_max = 127.0;
constexpr int hidden_x = 8, hidden_y = 0, hidden_width = 48, hidden_height = 65;
constexpr int hidden_text_box_width = 80, hidden_text_box_height = 20;
constexpr float button_margin = 1.0f;
constexpr int font_height_slack = 2;
constexpr int no_font_height = -1;
constexpr int mode_without_frame = 6;

bool runs_as_plugin()
{
    return qdk_app::host_is_vst || qdk_app::host_is_vst3 || qdk_app::host_is_au;
}

/** The change that follows reaches the host as one complete gesture. */
void mark_whole_gesture (qdk_midi::Parameter* p)
{
    // The gesture flags mean something only inside a plug-in host, and a group may have no
    // parameter yet.
    if (p == nullptr || !runs_as_plugin())
        return;
    p->host_gesture = true;
    p->host_gesture_once = true;
}
} // namespace

Radio::Radio (const juce::String& name)
    : juce::Component (name)
{
    addAndMakeVisible (caption);
    addAndMakeVisible (toggle_button);
    // Appears only while a mapping target is set; see set_mapping_target().
    toggle_button.setVisible (false);

    addAndMakeVisible (hidden_slider);
    // A provisional range that the first add_button() replaces.
    hidden_slider.setRange (0.0, hidden_range_max, 0.0);
    hidden_slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    hidden_slider.setTextBoxStyle (juce::Slider::NoTextBox, false, hidden_text_box_width, hidden_text_box_height);
    hidden_slider.setVisible (false);
    hidden_slider.getValueObject().addListener (this);
}

Radio::~Radio()
{
    // Detached first, so no value change can call back into a group that is being torn down.
    hidden_slider.getValueObject().removeListener (this);
    for (int i = buttons.size(); --i >= 0;)
        buttons.remove (i);
}

// Registers the button and makes the first one the initial choice, silently. For automatic width
// the caption and font height must be set beforehand, because they are measured here.
void Radio::add_button (MyTextButton* button)
{
    if (button == nullptr)
        return;
    addAndMakeVisible (button);
    button->setClickingTogglesState (true);
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (button_on_colour));
    // Removing first keeps a button from reporting twice to this group.
    button->removeListener (this);
    button->addListener (this);
    if (grouping)
        button->setRadioGroupId (radio_group_id);
    if (buttons.isEmpty())
        button->setToggleState (true, juce::dontSendNotification);
    buttons.add (button);
    hidden_slider.setRange (0.0, (double) buttons.size(), 1.0);

    if (auto_width)
    {
        // The first button's font height measures all captions; abs() is needed because the height
        // may be negative.
        const juce::Font font ((float) std::abs (buttons[0]->own_font_height));
        int widest = 0;
        for (auto* b : buttons)
            widest = juce::jmax (widest, (int) std::ceil (font.getStringWidthFloat (b->getButtonText())));
        button_width = widest + auto_width_extra;
    }
}

// Only stores the arrangement, which takes effect at the next resized(). Each inner list is one
// row, with one growth factor per button.
void Radio::set_choices (int direction, const std::vector<std::vector<float>>& rows, const std::vector<float>& weights)
{
    layout_direction = direction;
    layout_rows = rows;
    row_weights = weights;
}

// Silent, and ignores an index outside the list. Within a radio group the framework switches the
// other buttons off.
void Radio::switch_on (int index)
{
    if (juce::isPositiveAndBelow (index, buttons.size()))
        buttons[index]->setToggleState (true, juce::dontSendNotification);
}

// The first button that is on wins; -1 means none is.
int Radio::get_selected_index() const
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->getToggleState())
            return i;
    return -1;
}

void Radio::set_selected_index (int index, bool notify)
{
    // An override takes over completely: it gets the index unchecked, and notify has no effect.
    if (select_override)
    {
        select_override (this, index);
        return;
    }
    // A notified change of state runs buttonClicked() before returning, so the value goes out
    // exactly as for a user's click.
    if (juce::isPositiveAndBelow (index, buttons.size()))
        buttons[index]->setToggleState (true, notify ? juce::sendNotificationSync : juce::dontSendNotification);
}

// A font height of -1 keeps the present font. The group's name is the caption text.
void Radio::show_caption (int font_height, int /*height: the row is always the fixed height*/)
{
    caption_shown = true;
    if (font_height != no_font_height)
        caption.setFont (juce::Font ((float) font_height));
    caption_height = fixed_caption_height;
    caption.setJustificationType (juce::Justification::centred);
    caption.setText (getName(), juce::dontSendNotification);
    resized();
}

// Affects only buttons already added. stored_colour is updated too, as it is what a button falls
// back to after flashing.
void Radio::set_on_colour (juce::Colour colour)
{
    for (auto* b : buttons)
    {
        b->stored_colour = colour;
        b->setColour (juce::TextButton::buttonOnColourId, colour);
        b->setColour (juce::TextButton::textColourOnId, MyLabel::text_colour_for (colour));
    }
}

void Radio::buttonClicked (juce::Button* button)
{
    // A button switched off by its group's new choice is not a choice of its own: sending it would
    // put the old value on the wire before the new one.
    if (!button->getToggleState() && (!value_map || button->getRadioGroupId() != 0))
        return;
    const int index = buttons.indexOf (dynamic_cast<MyTextButton*> (button));
    if (index < 0)
        return;
    // Without a map the value is the button's index. Ungrouped buttons with a map also get here
    // when switched off, so the map can take every change into account.
    const int value = value_map ? value_map (this, index) : index;
    hidden_slider.setValue (value, juce::sendNotificationSync);

    // The flags concern the change that follows, so they must be set before control_moved().
    mark_whole_gesture (parameter);

    if (auto* owner_panel = find_owner())
        owner_panel->control_moved (parameter_index, value, true);
}

// Searches on every call, so moving the group to another panel needs no update. The nearest owner
// wins.
Control_Owner* Radio::find_owner() const
{
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* owner_panel = dynamic_cast<Control_Owner*> (c))
            return owner_panel;
    return nullptr;
}

// Fails without a panel or when the panel refuses. The grouping and index are stored before that
// refusal is known, but the buttons' group ids change only on success.
bool Radio::attach_index (int index, bool grouping_in, int channel)
{
    auto* owner_panel = find_owner();
    if (owner_panel == nullptr)
        return false;

    grouping = grouping_in;
    parameter_index = index;

    if (!owner_panel->attach_to_parameter (*this, index, channel))
        return false;

    // Id 0 takes a button out of any radio group, so several can be on at once.
    for (auto* b : buttons)
        b->setRadioGroupId (grouping ? radio_group_id : 0);
    return true;
}

bool Radio::attach_path (const juce::String& path, bool grouping_in, int channel)
{
    auto* owner_panel = find_owner();
    // A missing panel is treated like an unknown path: both give -1 and the call returns false.
    const int index = owner_panel != nullptr ? owner_panel->parameter_index_of (path) : -1;
    return index >= 0 && attach_index (index, grouping_in, channel);
}

// Uses the silent switch, so a value written by buttonClicked() does not come back as another
// click.
void Radio::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (hidden_slider.getValueObject()))
        switch_on ((int) (double) value.getValue());
}

// The notify argument is ignored: this shows a value and never sends one.
void Radio::set_value (int value, bool)
{
    if (select_override)
        select_override (this, value);
    else
        switch_on (value);
}

// Also receives presses that member buttons hand up, already converted to the group's coordinates.
void Radio::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        mark_whole_gesture (parameter);

    if (wants_map_menu (e.mods) && hidden_slider.mappable)
    {
        show_map_rhm();
        return;
    }

    if (e.mods.isLeftButtonDown() && mapping_target != nullptr)
    {
        if (mapping_mode == 0)
            mapping_target->control_selected (this, qdk_app::Mapping_Interface::plain_click, 0, 0);
        else
        {
            // The flag is flipped first, so the target is told the new state: 1 for selected, 0
            // for released.
            mapping_selected = !mapping_selected;
            mapping_target->control_selected (this, (qdk_app::Mapping_Interface::MappingMode) mapping_mode,
                                              mapping_selected ? 1 : 0, 0);
            repaint();
        }
        mapping_click = true;
    }
}

void Radio::mouseUp (const juce::MouseEvent&)
{
    mapping_click = false;
}

void Radio::paint (juce::Graphics& g)
{
    if (mapping_target == nullptr || mapping_mode == mode_without_frame)
        return;
    // Only modes 1 and 2 distinguish an unselected group; the other framed modes use the selected
    // colour throughout.
    const bool dim = (mapping_mode == 1 || mapping_mode == 2) && !mapping_selected;
    g.setColour (dim ? unselected_colour : selected_colour);
    g.drawRect (getLocalBounds(), frame_thickness);
}

// Switches the whole group into or out of mapping. A disabled framework button does not click, so
// the choice cannot change meanwhile.
void Radio::set_mapping_target (qdk_app::Mapping_Interface* target, int mode, bool selected)
{
    UIControl::set_mapping_target (target, mode, selected);
    toggle_button.set_mapping_target (target, mode, selected);
    toggle_button.setVisible (target != nullptr);
    for (auto* b : buttons)
    {
        b->setEnabled (target == nullptr);
        // Members always get false, because the selection is kept by the group alone.
        if (target != nullptr)
            b->set_mapping_target (target, mode, false);
        else
            b->set_mapping_target (nullptr, 0, false);
        b->repaint();
    }
}

void Radio::resized()
{
    hidden_slider.setBounds (hidden_x, hidden_y, hidden_width, hidden_height);
    // A group without an area has nothing to lay out yet.
    if (getWidth() == 0 || getHeight() == 0)
        return;

    // A full-screen window leaves the buttons as wide as their cells.
    const bool width_limited = button_width != 0 && !(full_screen && full_screen());

    auto button_item = [this, width_limited] (MyTextButton& b, float grow)
    {
        juce::FlexItem item (b);
        item = item.withFlex (grow).withMargin (juce::FlexItem::Margin (0.0f, button_margin, 0.0f, 0.0f));
        if (width_limited)
            item = item.withMaxWidth ((float) (button_width + button_padding));
        // A button with a font height keeps that height and sits centred; others fill their row.
        if (b.own_font_height != no_font_height)
            item = item.withHeight ((float) (b.own_font_height + font_height_slack))
                       .withAlignSelf (juce::FlexItem::AlignSelf::center);
        return item;
    };

    // Flex items refer to nested boxes by address, so the boxes must outlive performLayout().
    // Holding them by pointer keeps those addresses fixed while the vector grows.
    std::vector<std::unique_ptr<juce::FlexBox>> boxes;
    auto make_box = [&boxes] (juce::FlexBox::Direction direction)
    {
        boxes.push_back (std::make_unique<juce::FlexBox>());
        auto& box = *boxes.back();
        box.flexDirection = direction;
        box.alignItems = juce::FlexBox::AlignItems::stretch;
        box.justifyContent = juce::FlexBox::JustifyContent::center;
        return &box;
    };

    juce::FlexBox* body = nullptr;
    // A single-row column gives every button its own line of equal weight. The growth factors and
    // row weights are not used here, and buttons beyond max_rows are not placed.
    if (layout_direction == column_direction && layout_rows.size() == 1)
    {
        body = make_box (juce::FlexBox::Direction::column);
        for (int i = 0; i < juce::jmin (buttons.size(), max_rows); ++i)
        {
            auto* row = make_box (juce::FlexBox::Direction::row);
            row->items.add (button_item (*buttons[i], 1.0f));
            body->items.add (juce::FlexItem (*row).withFlex (1.0f).withMargin (
                juce::FlexItem::Margin (0.0f, 0.0f, button_margin, 0.0f)));
        }
    }
    else
    {
        const auto row_direction =
            layout_direction == column_direction ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;
        // Direction 0 stacks the rows from top to bottom; any other value sets them side by side.
        body = make_box (layout_direction == 0 ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row);
        // Runs on across the rows: with rows {1, 1} and {1}, buttons 0 and 1 go in the first and
        // button 2 in the second. Surplus factors are skipped, and buttons without a factor are
        // not placed.
        int next = 0;
        for (size_t r = 0; r < layout_rows.size() && (int) r < max_rows; ++r)
        {
            auto* row = make_box (row_direction);
            for (float grow : layout_rows[r])
                if (next < buttons.size())
                    row->items.add (button_item (*buttons[next++], grow));
            // Rows without a weight of their own count as 1.
            const float weight = r < row_weights.size() ? row_weights[r] : 1.0f;
            body->items.add (juce::FlexItem (*row).withFlex (weight));
        }
    }

    juce::FlexBox* outer = body;
    if (caption_shown)
    {
        // The caption's maximum height stops it from growing, so the body below takes the
        // remaining space.
        outer = make_box (juce::FlexBox::Direction::column);
        outer->items.add (juce::FlexItem (caption)
                              .withFlex (1.0f)
                              .withHeight ((float) caption_height)
                              .withMaxHeight ((float) caption_height));
        outer->items.add (juce::FlexItem (*body).withFlex (1.0f));
    }
    // Laying out the outermost box also lays out the ones nested in it.
    outer->performLayout (getLocalBounds().toFloat());
}
} // namespace qdk_gui
