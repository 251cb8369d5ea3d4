/*
 * Shows one pad with its Map buttons, name labels and range sliders, and turns clicks and drags on
 * them into calls to the owning panel. The panel holds the assignments and calls back to
 * show_parameter, set_range and set_inverts. Until set_owner has supplied the panel, the Map
 * buttons and sliders change no assignment. The Map buttons belong to compact mode, and touch
 * layouts then give up the pad for the names. A range slider lies over the pad, and shows only
 * while ranges are wanted, its axis has a parameter and the pad is visible.
 */
#include "gui/perform/XYUI.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/perform/XYPanel.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
constexpr int long_press_delay_ms = 600;
/** Below this height a touch row cannot show its name: a frame too low for two such rows (the
    tablet's side strip) puts both axes side by side in one row, the Map buttons this wide.
*/
constexpr int touch_min_row_height = 18, touch_single_row_map_width = 44, touch_single_row_gap = 6;
} // namespace

XYUI::XYUI()
    : UIComponent_Base ("XYUI")
{
    for (auto* slider : {&range_x, &range_y})
    {
        slider->setRange (0.0, 100.0, 1.0);
        slider->setMinAndMaxValues (0.0, 100.0, juce::dontSendNotification);
        slider->setColour (juce::Slider::thumbColourId, juce::Colours::white);
        slider->addListener (this);
        addAndMakeVisible (*slider);
    }
    range_x.setName ("Range X");
    range_y.setName ("Range Y");

    addAndMakeVisible (pad);

    for (auto* button : {&map_x, &map_y})
    {
        // A click flips the button before buttonClicked runs, so map_clicked reads the new state.
        button->setClickingTogglesState (true);
        // These captions have to match the modifier branches in map_clicked: Shift unmaps, Ctrl
        // inverts, and both together draw at random.
        button->set_shift_text ("Unmap");
        button->set_ctrl_text ("Invert");
        button->set_shift_ctrl_text ("Rand");
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
        if (!qdk_app::is_phone_or_tablet())
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (map_button_colour));
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    map_x.set_text ("Map X");
    map_y.set_text ("Map Y");

    for (auto* label : {&x_label, &y_label})
    {
        label->setFont (juce::Font (label_font_height, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*label);
    }
}

XYUI::~XYUI()
{
    range_x.removeListener (this);
    range_y.removeListener (this);
    map_x.removeListener (this);
    map_y.removeListener (this);
}

void XYUI::set_owner (XYPanel* panel_in, int number)
{
    panel = panel_in;
    pad_number = number;

    // On touch layouts a long press on a Map button unmaps; the panel offers it to each pad in turn.
    if (qdk_app::is_phone_or_tablet() && panel != nullptr)
    {
        map_x.enable_long_press (panel, long_press_delay_ms);
        map_y.enable_long_press (panel, long_press_delay_ms);
    }
}

void XYUI::set_interfaces (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor)
{
    main_gui = gui;
    midi_processor = processor;
    pad.set_owner (this, processor);

    for (auto* button : {&map_x, &map_y})
    {
        button->setEnabled (true);
        set_button_highlight_colours (juce::Colours::white, *button);
    }
}

void XYUI::set_names (const juce::StringArray& names_in)
{
    // The extra first entry shifts this list by one against the panel's: the panel's index 3 is
    // position 4 here. shown_index holds the panel's index, so it must not be used on this list
    // unadjusted.
    names = names_in;
    names.insert (0, "[None]");
}

void XYUI::show_parameter (int axis, int index, const juce::String& name)
{
    // Index -1 marks the axis as unassigned and so hides its range slider. An empty name leaves
    // the label's text as it was.
    shown_index[(size_t) axis] = index;
    if (name.isNotEmpty())
        get_label (axis).setText (name, juce::dontSendNotification);
    update_range_visibility();
}

void XYUI::set_range (int axis, int min, int max)
{
    auto& slider = get_range_slider (axis);
    // Moving the thumbs from code does not count as a drag, so sliderDragEnded does not run and
    // the call does not come back to the panel.
    slider.setMinAndMaxValues ((double) min, (double) max, juce::sendNotificationAsync);
    pad.set_range (axis, min, max);
}

void XYUI::set_inverts (bool x, bool y)
{
    pad.set_invert_x (x);
    pad.set_invert_y (y);
}

void XYUI::keep_position (bool save)
{
    // Saving comes first: a call with false moves the dot to the position of the last save.
    if (save)
    {
        kept_x = pad.get_dot().x;
        kept_y = pad.get_dot().y;
    }
    else
    {
        pad.move (kept_x, kept_y, {});
    }
}

void XYUI::set_compact (bool flag)
{
    // Entering compact mode also forgets that the ranges were wanted, so they do not return with
    // the full layout until show_ranges (true) is called again.
    compact = flag;
    if (compact)
        ranges_shown = false;
    resized();
}

void XYUI::show_ranges (bool flag)
{
    ranges_shown = flag;
    update_range_visibility();
}

void XYUI::update_range_visibility()
{
    range_x.setVisible (ranges_shown && shown_index[0] != -1 && pad.isVisible());
    range_y.setVisible (ranges_shown && shown_index[1] != -1 && pad.isVisible());
}

void XYUI::map_clicked (int axis, juce::ModifierKeys mods)
{
    if (panel == nullptr)
        return;

    auto& button = get_map_button (axis);
    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown();

    // Both modifiers together are tested first, as either single test below would also accept that
    // click.
    if (shift && ctrl)
    {
        // A button that was on goes off with this click: the random draw still goes to this frame's
        // pad, never to "no pad".
        panel->begin_mapping (pad_number, axis, true);
        // begin_mapping releases the other Map buttons but spares the clicked one, so this one is
        // released here.
        button.setToggleState (false, juce::dontSendNotification);
    }
    else if (shift)
    {
        // A Shift click keeps the slot's stored range, while a long press also sets it back to 0
        // to 100.
        panel->clear_axis (pad_number, axis);
        panel->mark_patch_dirty();
    }
    else if (ctrl)
    {
        auto& memory = invert_memory[(size_t) axis];
        memory = !memory;
        // Stored in the current set, so that a set switch or the next start keeps it.
        panel->set_invert (pad_number, axis, memory);
    }
    else
    {
        // A button that has just gone on opens the wait for this pad. One that has just gone off
        // passes -1, which ends the wait.
        panel->begin_mapping (button.getToggleState() ? pad_number : -1, axis, false);
    }
}

void XYUI::buttonClicked (juce::Button* button)
{
    if (button == &map_x)
        map_clicked (XYPad::axis_x, juce::ModifierKeys::getCurrentModifiers());
    else if (button == &map_y)
        map_clicked (XYPad::axis_y, juce::ModifierKeys::getCurrentModifiers());
}

void XYUI::long_press_clicked (juce::Component* component)
{
    // A component that is neither of this frame's Map buttons leaves axis at -1, and the press is
    // ignored.
    int axis = -1;
    if (component == &map_x)
        axis = XYPad::axis_x;
    else if (component == &map_y)
        axis = XYPad::axis_y;

    if (axis == -1 || panel == nullptr)
        return;

    // Unmapping detaches the pad too: a pad left attached would go on driving the parameter.
    panel->clear_axis (pad_number, axis);
    panel->set_range (pad_number, axis, 0, 100);
    panel->mark_patch_dirty();
}

void XYUI::sliderDragEnded (juce::Slider* slider)
{
    const int axis = slider == &range_x ? XYPad::axis_x : slider == &range_y ? XYPad::axis_y : -1;
    if (axis == -1 || panel == nullptr)
        return;

    const int min = (int) slider->getMinValue(), max = (int) slider->getMaxValue();
    panel->set_range (pad_number, axis, min, max);
    pad.set_range (axis, min, max);
}

void XYUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void XYUI::resized()
{
    const bool touch = qdk_app::is_phone_or_tablet();
    auto* application = get_app();
    auto* state = application != nullptr ? application->get_app_state() : nullptr;
    // Without an application or its state, the flag counts as not set.
    const bool control_rhm = state != nullptr && state->get_flag ("has_control_rhm");

    map_x.setVisible (compact);
    map_y.setVisible (compact);
    x_label.setVisible (compact && touch);
    y_label.setVisible (compact && touch);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;

    juce::FlexBox row_x, row_y;
    // The limit is 2 * 18 = 36 pixels: a frame 35 high gets the single row, one 36 high still gets
    // two.
    if (compact && touch && getHeight() < 2 * touch_min_row_height)
    {
        // One row: Map X, its name, Map Y, its name; the buttons keep a width their caption fits.
        pad.setVisible (false);
        box.flexDirection = juce::FlexBox::Direction::row;
        // A quarter of the width caps each button, so that the two never take more than half the
        // row. A frame 120 wide gives 30 each; from 176 upwards they have the full 44.
        const float map_width = (float) juce::jmin (touch_single_row_map_width, getWidth() / 4);
        for (auto* item : {&map_x, &map_y})
        {
            auto& label = item == &map_x ? x_label : y_label;
            const float gap = item == &map_y ? (float) touch_single_row_gap : 0.0f;
            // The margin's last value is the left side, so the gap separates Map Y from the name
            // of the x axis before it.
            box.items.add (juce::FlexItem (*item).withWidth (map_width).withMargin ({0, 0, 0, gap}));
            box.items.add (juce::FlexItem (label).withFlex (1.0f));
        }
    }
    else if (compact && touch)
    {
        // Hiding the pad also skips the square's placement below and makes update_range_visibility
        // hide both sliders.
        pad.setVisible (false);
        row_x.items.add (juce::FlexItem (map_x).withFlex (touch_button_share));
        row_x.items.add (juce::FlexItem (x_label).withFlex (touch_label_share));
        row_y.items.add (juce::FlexItem (map_y).withFlex (touch_button_share));
        row_y.items.add (juce::FlexItem (y_label).withFlex (touch_label_share));
        box.items.add (juce::FlexItem (row_x).withFlex (1.0f));
        box.items.add (juce::FlexItem (row_y).withFlex (1.0f));
    }
    else if (compact)
    {
        pad.setVisible (true);
        box.items.add (juce::FlexItem (pad).withFlex (desktop_pad_share));
        if (!control_rhm)
        {
            box.items.add (juce::FlexItem (map_x).withFlex (desktop_button_share));
            box.items.add (juce::FlexItem (map_y).withFlex (desktop_button_share));
        }
    }
    else
    {
        pad.setVisible (true);
        box.items.add (juce::FlexItem (pad).withFlex (1.0f));
    }

    box.performLayout (getLocalBounds());

    if (pad.isVisible())
    {
        const int s = juce::jmin (pad.getWidth(), pad.getHeight());
        pad.resize_square (s);
        // The offsets centre the square in the pad's bounds: if those are 300 by 200, s is 200, dx
        // is 50 and dy is 0.
        const int dx = (pad.getWidth() - s) / 2, dy = (pad.getHeight() - s) / 2;
        pad.square_offset = {dx, dy};
        pad.repaint();

        // The sliders are children of this frame and not of the pad, so their position adds the
        // pad's origin to the square's offset. jmax keeps the length from going negative in a very
        // small square.
        range_x.setBounds (pad.getX() + dx + range_x_left, pad.getY() + dy + s - range_x_from_bottom,
                           juce::jmax (0, s - range_x_shorter), range_x_height);
        range_y.setBounds (pad.getX() + dx + range_y_left, pad.getY() + dy, range_y_width,
                           juce::jmax (0, s - range_y_shorter));
        range_x.toFront (false);
        range_y.toFront (false);
    }

    // This runs last because it depends on the pad's visibility, which the branches above have
    // just decided.
    update_range_visibility();
}
} // namespace qdk_gui
