// The keyboard's construction: its controls, the stored choices it restores, the parts it plays
// and the "Octave" grid.

#include "gui/perform/Keyboard.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"

namespace qdk_gui
{
namespace
{
constexpr auto left_hand_key = "left_hand";
constexpr int grid_cell_width = 100, grid_cell_height = 25;
constexpr int root_cell_width = 50, root_cell_height = 40;
constexpr int scale_cell_width = 120;
// Four columns by three rows make 12 cells, one for each entry of root_names.
constexpr int root_columns = 4, root_rows = 3;
constexpr int scale_columns = 3, scale_rows = 7;
constexpr int chord_config_columns = 6, chord_config_rows = 4;
constexpr int lowest_octave_number = -2;
constexpr int key_width_default = 80;
constexpr int scroll_button_width = 20;
constexpr int lowest_visible_key = 36;
constexpr juce::uint32 channel_text_colour = 0xffffff00;
/** A switch that is on: light with dark text against the dark "off". */
constexpr juce::uint32 switch_on_colour = 0xffc8dcf4;
constexpr float channel_cell_darkening = 0.1f; // cells at 1 / 1.1 of the part colour

const juce::StringArray root_names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// The stored view mode is an index into this list, so a change of order changes what an existing
// setting selects.
const juce::StringArray view_mode_names{"Standard", "Iso", "Piano", "Root"};

qdk_app::AudioApp_Interface* app_of (Keyboard::Listener* listener)
{
    // This runs in the constructor's initialiser list, before the base class exists, so the
    // listener comes in as an argument. A null listener, or one that is not a main window, gives
    // null, which is why part_colour checks app before using it.
    auto* window = dynamic_cast<qdk_app::MainGUI_Interface*> (listener);
    return window != nullptr ? window->get_app() : nullptr;
}

SelectionComponent::Options fixed_cells (int width, int height)
{
    SelectionComponent::Options o;
    o.cell_width = width;
    o.cell_height = height;
    o.auto_width = false;
    return o;
}
} // namespace

// The order of the steps matters: the chord names are chosen before the chord slots and the
// configuration grid read them, and the controls exist before the stored choices are put on them.
// The parts arrive later through set_keyboard_config, so the root and scale restored here are
// those stored for part 0.
Keyboard::Keyboard (Listener* listener_in, Mode mode_in)
    : UIComponent_Base (app_of (listener_in), mode_in == drum_pad_mode ? "Drumpad" : "Keyboard")
    , listener (listener_in)
{
    mode = mode_in;
    pad_notes.fill (-1);
    chord_names() = qdk_app::is_phone_or_tablet() ? chord_names_touch() : chord_names_desktop();

    create_controls();
    restore_settings();

    octave_grid.listener = this;
    octave_grid.quiet = false;
    channels_grid.set_callback ([this] (const juce::StringArray&, int, int count) { return channel_colours (count); });

    restore_chord_slots();
    chord_config_grid.apply_options (chord_config_columns, chord_config_rows, chord_names(),
                                     fixed_cells (grid_cell_width, grid_cell_height));
    chord_inv_grid.apply_options (2, 2, {}, fixed_cells (grid_cell_width, grid_cell_height));
    // Hold and after touch act through these press callbacks, which receive the button's down
    // state; create_controls leaves both out of the buttons that toggle on a click.
    hold_button.set_on_press ([this] (bool down) { hold_pressed (down); });
    after_touch_button.set_on_press ([this] (bool down) { after_touch_pressed (down); });

    if (is_drum_pad())
    {
        // The pads' repeat rates; a pad's own shows when it is pressed.
        auto cells = fixed_cells (grid_cell_width, grid_cell_height);
        repeat_grid.apply_options (1, repeat_rates.size(), repeat_rates, cells);
        repeat_grid.listener = this;
        repeat_grid.quiet = false;
        repeat_grid.set_selected_index (0, false);
        addChildComponent (repeat_grid);
        assign_drum_notes();
    }

    build_quant_selector (true);
}

Keyboard::~Keyboard()
{
    // The timer and these two listener links are cut before the members go, so none of them can
    // call into a half-destroyed keyboard.
    stopTimer();
    keyboard_state.removeListener (this);
    if (custom_scale != nullptr)
        custom_scale->remove_listener (this);
}

// Builds the controls in the order they depend on each other: listeners first, then the custom
// scale, the child lists that include it, the default values, and last the pads and the selectors'
// grids.
void Keyboard::create_controls()
{
    for (auto* slider : {&key_width_slider, &vel_slider, &bend_slider, &mod_slider, &at_slider})
    {
        slider->addListener (this);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider->show_name_label (true);
    }
    key_width_slider.setSliderStyle (juce::Slider::LinearHorizontal);
    key_width_slider.setRange (20, 100, 1);
    for (auto* slider : {&vel_slider, &bend_slider, &mod_slider, &at_slider})
        slider->setSliderStyle (juce::Slider::LinearVertical);
    vel_slider.setRange (0, 127, 1);
    // These are the 16384 steps of a signed 14-bit pitch bend, with 0 as the centre that a double
    // click returns to.
    bend_slider.setRange (-8192, 8191, 1);
    bend_slider.setDoubleClickReturnValue (true, 0.0);
    mod_slider.setRange (-64, 63, 1);
    at_slider.setRange (0, 127, 1);

    for (auto* button : {&fixed_button, &hold_button, &send_off_button, &vel_sens_button, &auto_button, &latch_button,
                         &conf_button, &after_touch_button, &select_button, &pad_latch_button})
    {
        button->addListener (this);
        button->setButtonText (button->getName());
    }
    // Only the buttons in this list keep an on state by themselves, so only they need the colours
    // for it.
    for (auto* button : {&fixed_button, &auto_button, &vel_sens_button, &latch_button, &conf_button, &select_button,
                         &pad_latch_button})
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (switch_on_colour));
        button->setColour (juce::TextButton::textColourOnId,
                           MyTextButton::contrast_colour (juce::Colour (switch_on_colour)));
    }
    chords_toggle.addListener (this);
    chords_toggle.setButtonText (chords_toggle.getName());
    chords_toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);

    for (auto* combo : {&root_combo, &scale_combo, &view_mode_combo})
        combo->addListener (this);

    // Has to exist before the child list below takes its pointer and before its listener and
    // enabled state are set.
    custom_scale = std::make_unique<CustomScale> (app);

    for (auto* grid : {&channels_grid, &octave_grid, &chord_grid, &chord_config_grid, &chord_inv_grid})
    {
        grid->listener = this;
        grid->quiet = false;
    }

    // These show from the start. The next list is added hidden, and an entry appears only when
    // other code shows it, as set_keyboard_config does for the hold and send-off buttons.
    for (auto* c : std::initializer_list<juce::Component*>{&keyboard_component, &key_width_slider, &vel_slider,
                                                           &mod_slider, &bend_slider, &at_slider, &fixed_button,
                                                           &view_mode_combo, &auto_button})
        addAndMakeVisible (c);
    for (auto* c : std::initializer_list<juce::Component*>{
             &hold_button, &send_off_button, &vel_sens_button, &latch_button, &conf_button, &after_touch_button,
             &select_button, &chords_toggle, &root_combo, &scale_combo, custom_scale.get(), &channels_grid,
             &octave_grid, &chord_grid, &chord_config_grid, &chord_inv_grid, &pad_latch_button})
        addChildComponent (c);
    pad_latch_button.setTooltip ("A press latches a pad's note on, a second one lets it go");
    custom_scale->add_listener (this);
    // The custom scale is enabled only while the chosen scale is custom_scale_index;
    // restore_settings and set_keyboard_config both work this out again.
    custom_scale->setEnabled (false);

    keyboard_component.setScrollButtonWidth (scroll_button_width);
    keyboard_component.setLowestVisibleKey (lowest_visible_key);
    keyboard_state.addListener (this);
    chords_toggle.setToggleState (true, juce::dontSendNotification);
    auto_button.setToggleState (true, juce::dontSendNotification);
    // The synchronous notification runs the slider's listener right here, inside the constructor,
    // so whatever that handler touches must exist by now. The pads do not: their list is still
    // empty at this point.
    key_width_slider.setValue (key_width_default, juce::sendNotificationSync);
    vel_slider.setValue (default_velocity, juce::sendNotificationSync);

    // The pad is added as a child and then moved into the list. Moving the pointer leaves the pad
    // itself at the same address, so the parent's link to it stays valid.
    for (int i = 0; i < pad_count; ++i)
    {
        auto pad = std::make_unique<Pad> (this, i);
        pad->addListener (this);
        addChildComponent (*pad);
        pads.push_back (std::move (pad));
    }

    root_combo.setup (this, root_columns, root_rows, root_names, fixed_cells (root_cell_width, root_cell_height));
    auto scale_options = fixed_cells (scale_cell_width, grid_cell_height);
    scale_options.layout_mode = 1;
    scale_options.min_combo_width = true;
    scale_combo.setup (this, scale_columns, scale_rows, scale_names(), scale_options);
    view_mode_combo.setup (this, 1, (int) view_mode_names.size(), view_mode_names, {});
}

//==============================================================================
void Keyboard::store_setting (const juce::String& key, const juce::var& value)
{
    // Without settings the value is dropped silently, and the choice is not there at the next
    // start.
    if (auto* settings = get_settings())
        settings->set_setting (key, value, true);
}

int Keyboard::stored_int (const juce::String& key, int lowest, int highest)
{
    // Settings files are outside input: an index that left its list would address the tables
    // past their ends.
    auto* settings = get_settings();
    // A missing setting, or no settings at all, counts as 0 before the limits apply. With the
    // limits 0 and 11, a stored 40 comes back as 11 and a stored -3 as 0.
    const int value = settings != nullptr ? (int) settings->get_setting_or (key, 0) : 0;
    return juce::jlimit (lowest, highest, value);
}

// The controls are set without notification, so their listeners do not run and the effects are
// applied by hand: apply_view_mode for the view, chords_on for the chords. The root and scale keys
// end in 0, the number of the first part; set_keyboard_config later shows the choices of the part
// being played.
void Keyboard::restore_settings()
{
    const int view_mode = stored_int ("keyboard_view_mode", 0, view_mode_names.size() - 1);
    view_mode_combo.setSelectedItemIndex (view_mode, juce::dontSendNotification);
    apply_view_mode (view_mode);

    vel_sens_button.setToggleState (stored_int ("keyboard_vel_sens", 0, 1) != 0, juce::dontSendNotification);
    chords_toggle.setToggleState (stored_int ("keyboard_chords", 0, 1) != 0, juce::dontSendNotification);
    chords_on = chords_toggle.getToggleState();

    root_combo.setSelectedItemIndex (stored_int ("keyboard_root_0", 0, 11), juce::dontSendNotification);
    const int scale = stored_int ("keyboard_scale_0", 0, scale_count - 1);
    scale_combo.setSelectedItemIndex (scale, juce::dontSendNotification);
    custom_scale->setEnabled (scale == custom_scale_index);
    custom_scale->fill_scales (stored_int ("keyboard_custom_scale_0", 0, std::numeric_limits<int>::max()), true);
}

void Keyboard::restore_chord_slots()
{
    // Emptying the list first keeps it at chord_slot_count entries however often this runs. Slot
    // 2, for example, reads chord_2_index and chord_2_inversion.
    chord_slots.clear();
    for (int k = 0; k < chord_slot_count; ++k)
    {
        const auto prefix = "chord_" + juce::String (k);
        ChordSlot slot (stored_int (prefix + "_index", 0, chord_count - 1));
        auto* settings = get_settings();
        slot.chord_set_inversion (settings != nullptr ? (int) settings->get_setting_or (prefix + "_inversion", 0) : 0);
        chord_slots.push_back (slot);
    }
    fill_chord_grid();
}

void Keyboard::fill_chord_grid()
{
    juce::StringArray names;
    for (const auto& slot : chord_slots)
        names.add (chord_names()[slot.chord_index]);

    // The grid is built once, as one column with a cell per slot, and takes its selectable state
    // from the latch button then. Later calls only replace the names and pass on the active slot's
    // name.
    if (chord_grid.get_cell_count() == 0)
    {
        chord_grid.apply_options (1, chord_slot_count, names, fixed_cells (grid_cell_width, grid_cell_height));
        chord_grid.set_selectable (latch_button.getToggleState());
    }
    else
    {
        chord_grid.set_items (names, false, false, names[active_chord_slot]);
    }
}

void Keyboard::build_quant_selector (bool)
{
    // The keyboard has no note-repeat rates to offer: the set-up only lays the keyboard out again.
    relayout();
}

//==============================================================================
void Keyboard::set_keyboard_config (const SynthPartsOptions& options)
{
    // Brings the channel grid and the part list to the size of the options. Parts already listed
    // keep their root, scale and octave, and only added ones read theirs from the settings: going
    // from 2 parts to 4 reads keyboard_root_2 and keyboard_root_3 and leaves parts 0 and 1 alone.
    part_options = options;
    const int parts = options.channels.size();

    // Detached during the rebuild, so nothing the grid reports meanwhile reaches the keyboard
    // while grid and part list differ in size.
    channels_grid.listener = nullptr;
    auto cells = fixed_cells (grid_cell_width, grid_cell_height);
    cells.darken_amount = channel_cell_darkening;
    channels_grid.apply_options (juce::jmax (1, parts), 1, options.names, cells);
    for (int i = 0; i < channels_grid.get_cell_count(); ++i)
        if (auto* cell = channels_grid.get_cell (i, true))
            cell->setColour (juce::Label::textColourId, juce::Colour (channel_text_colour));
    channels_grid.listener = this;

    for (int n = channels.size(); n < parts; ++n)
    {
        KeyboardChannel part;
        part.channel = options.channels[n];
        // A part's colour comes in one of two forms: an index that part_colour looks up in the
        // settings, where the white set here goes unread, or a fixed colour marked by the index
        // -1.
        if (!options.colour_indexes.isEmpty())
        {
            part.colour_index = options.colour_indexes[n];
            part.colour = juce::Colours::white;
        }
        else
        {
            part.colour_index = -1;
            part.colour = options.colours[n];
        }
        part.name = options.names[n];
        const auto number = juce::String (n);
        part.root = stored_int ("keyboard_root_" + number, 0, 11);
        part.scale = stored_int ("keyboard_scale_" + number, 0, scale_count - 1);
        // The number of octaves is not known here, so only negative values are cut off. The
        // selection is limited to the grid's cells further down, and by set_octave_range when the
        // count changes.
        part.octave = stored_int ("keyboard_oct_" + number, 0, std::numeric_limits<int>::max());
        channels.add (part);
    }
    // Removing from the end leaves the other parts their positions, which their settings keys are
    // built from.
    while (channels.size() > parts)
        channels.removeLast();
    // With 2 parts left, a current part of 3 becomes 1. With none left, the inner limit gives 0
    // instead of -1, and current() then returns null.
    current_channel = juce::jlimit (0, juce::jmax (0, channels.size() - 1), current_channel);

    // The restored choices of the part being played show on its controls.
    if (auto* c = current())
    {
        root_combo.setSelectedItemIndex (c->root, juce::dontSendNotification);
        scale_combo.setSelectedItemIndex (c->scale, juce::dontSendNotification);
        custom_scale->setEnabled (c->scale == custom_scale_index);
        // An octave of 9 in a grid of 4 cells selects cell 3, while the part itself keeps 9. A
        // grid not built yet is left to set_octave_range.
        if (octave_grid.get_cell_count() > 0)
            octave_grid.set_selected_index (juce::jmin (c->octave, octave_grid.get_cell_count() - 1), false);
    }

    channels_grid.refresh_from_source (true);
    channels_grid.setVisible (parts > 1);
    hold_button.setVisible (true);
    send_off_button.setVisible (true);

    refresh_channel_names();
    relayout();
}

void Keyboard::refresh_channel_names()
{
    juce::StringArray names;
    for (const auto& part : channels)
        names.add (part.name);
    // With no parts the name list is empty, and StringArray answers an index outside the list with
    // an empty string.
    channels_grid.set_items (names, false, false, names[current_channel]);
}

// Needs a current part, so it has an effect only after set_keyboard_config has listed one. A call
// with the count already in use returns at once, whatever its index.
void Keyboard::set_octave_range (int count, int index)
{
    auto* c = current();
    if (c == nullptr || count == octave_count)
        return;

    octave_count = count;
    // An index of -1 stands for the part's own octave, which may lie beyond the new count; the
    // limit on the last line brings it back into the grid.
    if (index == -1)
        index = c->octave;

    const int columns = count == 4 ? 2 : 3;
    // 4 octaves take 2 by 2 cells, other counts up to 9 take 3 by 3, and larger ones 3 by 4, which
    // has room for 12.
    const int rows = count == 4 ? 2 : (count <= 9 ? 3 : 4);
    auto options = fixed_cells (grid_cell_width, grid_cell_height);
    // The labels start at -2, but the selection and the part's octave are positions from 0:
    // position 2 is the cell for octave 0.
    options.first_number = lowest_octave_number;
    octave_grid.set_number_grid (columns, rows, options, count);
    octave_grid.set_selected_index (juce::jlimit (0, count - 1, index), true);
}

//==============================================================================
KeyboardChannel* Keyboard::current()
{
    // The pointer leads into the array, so it is good only until parts are added or removed;
    // set_keyboard_config asks for it after the list has its final size.
    return juce::isPositiveAndBelow (current_channel, channels.size()) ? &channels.getReference (current_channel)
                                                                       : nullptr;
}

// Gives the channel the options assigned to the part, not its position in the list; -1 means there
// is no part.
int Keyboard::current_part_number() const
{
    return juce::isPositiveAndBelow (current_channel, channels.size()) ? channels.getReference (current_channel).channel
                                                                       : -1;
}

juce::Colour Keyboard::part_colour (const KeyboardChannel& part) const
{
    if (part.colour_index == -1)
        return part.colour;

    // The colour is looked up at each call, so a change in the settings takes effect without
    // touching the part. No settings, or an index outside their list, gives white.
    auto* settings = app != nullptr ? app->get_app_state() : qdk_app::global_app_state().get();
    if (settings == nullptr || !juce::isPositiveAndBelow (part.colour_index, settings->colours.size()))
        return juce::Colours::white;
    return juce::Colour ((juce::uint32) settings->colours[part.colour_index]);
}

juce::Colour Keyboard::dark_part_colour() const
{
    juce::Colour colour = juce::Colours::white;
    if (juce::isPositiveAndBelow (current_channel, channels.size()))
    {
        colour = part_colour (channels.getReference (current_channel));
    }
    else
    {
        // With no part to take a colour from, a temporary one with index 0 borrows the first
        // colour of the settings.
        KeyboardChannel first;
        first.colour_index = 0;
        colour = part_colour (first);
    }

    // Red, green and blue shrink by the same factor and lose their fraction, so a white part's 255
    // becomes 182; alpha is kept.
    constexpr float dark = 5.0f / 7.0f;
    return juce::Colour ((juce::uint8) (colour.getRed() * dark), (juce::uint8) (colour.getGreen() * dark),
                         (juce::uint8) (colour.getBlue() * dark), colour.getAlpha());
}

juce::Array<juce::Colour> Keyboard::channel_colours (int cells) const
{
    juce::Array<juce::Colour> colours;
    // Too few parts give an empty list rather than a partial one, which also keeps the loop inside
    // the array. This happens when there are no parts, since the grid still has one cell.
    if (channels.size() < cells)
        return colours;
    for (int i = 0; i < cells; ++i)
        colours.add (part_colour (channels.getReference (i)));
    return colours;
}

//==============================================================================
bool setting_left_hand()
{
    // Without application settings, or with no stored choice, the answer is false.
    auto settings = qdk_app::global_app_state();
    return settings != nullptr && (bool) settings->get_setting_or (left_hand_key, false);
}
} // namespace qdk_gui
