// The settings page's MIDI half: the port combos and channel rows, opening a chosen device with its
// failure alert, and the display of each port's connection state.
#include "gui/main/Setup.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "audio_app/AppState.h"
#include "gui/main/MainGUI_Base.h"

namespace qdk_gui
{
namespace
{
constexpr int synth_port_index = qdk_midi::MIDIProcessor::synth_port;
constexpr int surface_port_index = qdk_midi::MIDIProcessor::control_surface_port;
// A port index and a state travel in one command number, index times 16 plus state. Port 1 in
// state 6 becomes 22, and 22 / 16 = 1 with remainder 6 gives both back.
constexpr int states_per_port = 16;
// The highest code that fits, 15, stands in for states outside 0 to 15; the text and colour
// lookups both send it to their default case.
constexpr int unknown_state = states_per_port - 1;
// Negative, so it cannot collide with a packed port state, which starts at 0.
constexpr int refresh_channels_command = -1;
constexpr int channel_count = 16;
constexpr auto edition_name = "Zorva";
} // namespace

// Codes 1, 2, 3 and 5 share one text, while get_connection_colour still tells some of them apart:
// 2 and 3 are red, 5 is blue and 1 falls to black.
juce::String Setup::get_connection_text (int state)
{
    switch (state)
    {
        case 0:
            return connected_text;
        case 1:
        case 2:
        case 3:
        case 5:
            return open_failed_text;
        case 4:
            return handshake_failed_text;
        case 6:
            return handshake_sent_text;
        case 7:
            return no_port_text;
        default:
            return unknown_state_text;
    }
}

// Codes without a colour of their own, such as 1, 7 and the unknown state, give black.
juce::Colour Setup::get_connection_colour (int state)
{
    switch (state)
    {
        case 0:
            return juce::Colour (connected_colour);
        case 2:
        case 3:
            return juce::Colour (0xffff0000);
        case 4:
            return juce::Colour (0xff800080);
        case 5:
            return juce::Colour (0xff0000ff);
        case 6:
            return juce::Colour (0xffb8860b);
        default:
            return juce::Colours::black;
    }
}

// Called only after a failure, so an input that did open means the output is at fault, and that
// case must be tested first. If the input failed on a two-way port, the text names both
// directions, since the output was not tried.
juce::String Setup::open_failure_text (bool input_opened, bool input_only, const juce::String& name, bool plugin)
{
    juce::String text = input_opened ? "Unable to open MIDI out: \n\n"
                        : input_only ? "Unable to open MIDI in: \n\n"
                                     : "Unable to open MIDI in & MIDI out: \n\n";
    text << name;
    if (plugin)
        text << plugin_port_note;
    return text;
}

//==============================================================================
void Setup::set_port_items (MultiCombo& combo, const juce::StringArray& names)
{
    SelectionComponent::Options grid;
    grid.cell_width = Sizes::port_cell_width;
    // As few columns as hold the entries, then as few rows: the list shows no empty cells beyond
    // the last column's; past the full grid it pages.
    const int max_rows = qdk_app::layout_phone.load() ? Sizes::port_grid_rows_phone : Sizes::port_grid_rows;
    // An empty list counts as one entry, which keeps both divisions valid. The sums round up: with
    // a limit of 8 rows, 10 names need (10 + 7) / 8 = 2 columns, if that many are allowed, and
    // then (10 + 1) / 2 = 5 rows.
    const int n = juce::jmax (1, names.size());
    const int columns = juce::jlimit (1, (int) Sizes::port_grid_columns, (n + max_rows - 1) / max_rows);
    const int rows = juce::jlimit (1, max_rows, (n + columns - 1) / columns);
    combo.set_items (columns, rows, names, grid);
}

void Setup::fill_synth_ports()
{
    auto* processor = get_midi_processor();
    auto* port = processor != nullptr ? processor->get_port (synth_port_index) : nullptr;
    if (port == nullptr)
        return;

    set_port_items (synth_port, port->get_out_names (true));

    const auto* open = port->get_selected();
    // One open direction is enough for the port to count as open; otherwise the combo shows the
    // entry for no port.
    const bool is_open = open != nullptr && (open->input_open || open->output_open);
    // Set silently, because a notification would reach comboBoxChanged and be taken as a request
    // to open the device.
    synth_port.setText (is_open ? open->display_name : juce::String (none_port), juce::dontSendNotification);
}

void Setup::fill_control_surface_ports()
{
    auto* processor = get_midi_processor();
    auto* port = processor != nullptr ? processor->get_port (surface_port_index) : nullptr;
    if (port == nullptr)
        return;

    // The control surface lists input names, as it is opened for input only.
    set_port_items (surface_port, port->get_in_names (true));
    surface_port.setText (processor->get_port_name (surface_port_index), juce::dontSendNotification);
}

// Replaces all channel rows, so it suits a changed row count or caption; refresh_channel_rows
// updates the selections of existing rows without rebuilding them.
void Setup::build_channel_rows()
{
    if (!options.has_channel_rows)
        return;

    for (auto* combo : channel_rows)
        removeChildComponent (combo);
    channel_rows.clear();

    auto* processor = get_midi_processor();
    auto* port = processor != nullptr ? processor->get_port (synth_port_index) : nullptr;

    for (int i = 0; i < options.channel_row_count; ++i)
    {
        // A part without a name falls back to "Midi Ch", numbered from 1 when there are several
        // rows: the second of two reads "Midi Ch2".
        auto caption = get_part_name (i);
        if (caption.isEmpty())
            caption = options.channel_row_count > 1 ? "Midi Ch" + juce::String (i + 1) : juce::String ("Midi Ch");

        auto* combo = channel_rows.add (new MultiCombo (caption));
        SelectionComponent::Options grid;
        grid.cell_width = 50;
        combo->setup_numbered (this, Sizes::channel_grid_columns, Sizes::channel_grid_rows, grid, channel_count);
        combo->show_name_label_left (Sizes::channel_label_width, Sizes::channel_label_font);
        combo->name_label_width = Sizes::channel_label_width;
        combo->setTooltip ("MIDI Channel");
        combo->setEnabled (options.channel_rows_enabled);
        combo->addListener (this);

        // The stored channel counts from 0, like the item index. With no port, no entry for this
        // row or a negative entry, the row shows its own number, so the third row selects item 2,
        // which is channel 3. The selection is silent because the page already listens to the
        // combo.
        const int channel =
            port != nullptr && i < (int) port->part_channels.size() ? port->part_channels[(size_t) i] : -1;
        combo->setSelectedItemIndex (channel >= 0 ? channel : i, juce::dontSendNotification);
        addAndMakeVisible (combo);
    }
}

void Setup::refresh_channel_rows()
{
    auto* processor = get_midi_processor();
    auto* port = processor != nullptr ? processor->get_port (synth_port_index) : nullptr;

    for (int i = 0; i < channel_rows.size(); ++i)
    {
        const int channel =
            port != nullptr && i < (int) port->part_channels.size() ? port->part_channels[(size_t) i] : -1;
        channel_rows[i]->setSelectedItemIndex (channel >= 0 ? channel : i, juce::dontSendNotification);
    }
}

//==============================================================================
bool Setup::open_port_by_index (int port_index, int item, const juce::String& name, bool input_only, bool& changed)
{
    return open_port (port_index, item, name, input_only, changed);
}

bool Setup::open_port_by_name (int port_index, const juce::String& name, bool input_only, bool& changed)
{
    // The item -1 tells open_port to look the device up by name.
    return open_port (port_index, -1, name, input_only, changed);
}

// The result says whether the port is as requested, and changed says whether the old device was
// given up. An unchanged choice gives true and false, a new device true and true, a failed one
// false and true, and a missing port false and false.
bool Setup::open_port (int port_index, int item, const juce::String& name, bool input_only, bool& changed)
{
    changed = false;
    auto* processor = get_midi_processor();
    auto* port = processor != nullptr ? processor->get_port (port_index) : nullptr;
    if (port == nullptr)
        return false;

    // The device already open stays as it is.
    const auto* open = port->get_selected();
    const bool is_open = open != nullptr && (open->input_open || open->output_open);
    const auto open_name = is_open ? open->display_name : juce::String (none_port);
    // An empty name asks for nothing. A closed port has the no-port entry as its open name, so
    // choosing that entry again also ends here.
    if (name.isEmpty() || name == open_name || (is_open && name == processor->get_port_name (port_index)))
        return true;

    changed = true;
    // The old device is closed in both directions before the new one is tried, so a failed attempt
    // leaves the port closed and does not return to the old device.
    processor->close_output (port_index, true);
    processor->close_input (port_index, true);

    const bool by_name = item < 0;
    // By index, the first entry of the list means no device, so the port lists must keep it at
    // position 0.
    const bool none = by_name ? name == none_port : item == 0;

    // Choosing no device counts as success without any open call, because the test stops at the
    // first condition.
    const bool input_opened =
        none || (by_name ? processor->open_ports (port_index, name, false) : processor->open_input (port_index, item));
    // The output is tried only after the input has opened, and never for an input-only port or for
    // no device.
    bool ok = input_opened;
    if (!input_only && input_opened && !none)
        ok = by_name ? processor->open_output_by_name (port_index, name, false)
                     : processor->open_output (port_index, item);

    if (ok)
    {
        // The name is recorded on success only. Choosing no device sets the state here, since no
        // device was opened that could report one.
        port->set_selected_name (name);
        if (none)
            port->set_state (state_no_device, true);
        return true;
    }

    if (show_message)
        show_message (juce::MessageBoxIconType::WarningIcon, juce::String ("Connect ") + edition_name,
                      open_failure_text (input_opened, input_only, name, qdk_app::is_plugin()));

    // When just the output failed, the input is still open; closing both directions avoids a
    // half-open port.
    processor->close_output (port_index, true);
    processor->close_input (port_index, true);
    return false;
}

//==============================================================================
void Setup::port_opened (qdk_midi::MIDIPort* port, const juce::String& device_name, const juce::String& display_name,
                         bool is_input)
{
    if (port == nullptr)
        return;

    // A port may report from another thread: the combos are touched on the message thread only.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // The strings are captured as copies, because the caller's references may be gone when the
        // message runs. The call then enters this method again on the message thread, if the page
        // still exists.
        juce::MessageManager::callAsync (
            [weak = std::weak_ptr<int> (alive), this, port, device_name, display_name, is_input]
            {
                if (!weak.expired())
                    port_opened (port, device_name, display_name, is_input);
            });
        return;
    }

    // The synth combo follows the output and the surface combo the input; reports for the other
    // direction are ignored.
    const int index = port->get_index();
    if (index == synth_port_index && !is_input)
        synth_port.setText (display_name, juce::dontSendNotification);
    else if (index == surface_port_index && is_input)
    {
        // Filling the list also sets the combo's text, so the device name is written afterwards to
        // be the one that stays.
        fill_control_surface_ports();
        surface_port.setText (device_name, juce::dontSendNotification);
    }
}

void Setup::state_changed (qdk_midi::MIDIPort* port, int state)
{
    if (port == nullptr)
        return;

    // On another thread the state is posted as a command, which JUCE delivers on the message
    // thread and drops if the component has been deleted.
    const int index = port->get_index();
    if (juce::MessageManager::existsAndIsCurrentThread())
        show_connection_state (index, state);
    else
        // A state the command cannot carry still shows, as an unknown one (every code from 8 up).
        postCommandMessage (index * states_per_port + (state >= 0 && state < states_per_port ? state : unknown_state));
}

// Unpacks what state_changed posted. The refresh command is tested first, and other negative
// numbers are ignored.
void Setup::handleCommandMessage (int command_id)
{
    if (command_id == refresh_channels_command)
        refresh_channel_rows();
    else if (command_id >= 0)
        show_connection_state (command_id / states_per_port, command_id % states_per_port);
}

// The single status label belongs to the synth port; text for another port is dropped.
void Setup::set_port_status_text (int port_index, const juce::String& text)
{
    if (port_index == synth_port_index)
        status_label.setText (text, juce::dontSendNotification);
}

void Setup::show_connection_state (int port_index, int state)
{
    // In screenshot mode the synth port's real state is replaced by a connected one, under the
    // first stored device name or an empty text. This comes before the lookups below so that they
    // use the replaced state.
    if (flag ("do_screenshots") && port_index == synth_port_index)
    {
        auto* s = dynamic_cast<qdk_audio_app::AppState*> (settings());
        synth_port.setText (s != nullptr && !s->device_port_names.isEmpty() ? s->device_port_names[0] : juce::String(),
                            juce::dontSendNotification);
        state = state_connected;
    }

    const auto text = get_connection_text (state);
    const auto colour = get_connection_colour (state);

    // An empty text leaves the previous message standing.
    if (text.isNotEmpty())
        set_port_status_text (port_index, text);

    if (port_index == synth_port_index)
    {
        synth_port.setColour (juce::ComboBox::backgroundColourId, colour);
        if (auto* gui = get_main_gui())
            gui->show_connection_state (state == state_connected);
        // The label has just two backgrounds, connected or not, while the combo above takes the
        // colour of each state.
        status_label.setColour (juce::Label::backgroundColourId,
                                juce::Colour (state == state_connected ? connected_colour : status_background));
        // The observer receives the bare state, not the packed number that this page posts to
        // itself.
        if (state_observer != nullptr)
            state_observer->postCommandMessage (state);
    }
    else if (port_index == surface_port_index)
    {
        surface_port.setColour (juce::ComboBox::backgroundColourId, colour);
    }
}
} // namespace qdk_gui
