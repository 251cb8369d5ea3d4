#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"

#include <functional>
#include <memory>

namespace qdk_gui
{
class MainGUI_Base;

/** The settings page: the version line, the instrument's MIDI ports and channel with the connection
    state, the MIDI routing, value-display and panel options, the skin, double-click and remote
    modes, and the buttons that load or save everything, check for updates and open the user guide.

    The page keeps no option of its own: every control mirrors a key of the application's settings
    or an option of the MIDI processor, is refreshed when the processor reports that it loaded its
    settings, and writes back on every change.

    The controls and layout live in Setup_Controls.cpp, the option handlers in Setup_Handlers.cpp,
    the ports and the connection state in Setup_Ports.cpp.

    Message thread only, except port_opened, port_closed and state_changed, which the ports may call
    from the MIDI input thread or a timer and which then only post to the page.
*/
class Setup : public UIComponent_Base,
              public juce::TextEditor::Listener,
              public juce::ComboBox::Listener,
              public juce::Button::Listener,
              public qdk_midi::MIDIPort::Listener,
              public qdk_midi::MIDIProcessor::Listener
{
public:
    /** The page's options; the edition fills them. */
    struct Options
    {
        bool has_channel_rows = true;
        bool channel_rows_enabled = true;
        bool has_track_pc = true;
        bool has_track_pc_refresh = true;
        bool has_load_at_startup = true;
        bool unused_flag = false;
        bool has_auto_upload = false;
        bool has_auto_send = false;
        int channel_row_count = 1;
        juce::StringArray channel_row_captions;
        juce::StringArray operation_modes;
        juce::Array<int> channel_list{1};
    };

    //============================================================================== texts and colours
    static constexpr const char* none_port = "[None]";
    static constexpr const char* maker_name = "Quillmere";
    static constexpr const char* operation_mode_key = "startup";
    static constexpr const char* update_button_id = "update";
    static constexpr const char* connected_text = "Connected";
    static constexpr const char* open_failed_text = "Failed to open MIDI input/output";
    static constexpr const char* handshake_failed_text = "Handshake failed";
    static constexpr const char* handshake_sent_text = "Sending handshake";
    static constexpr const char* no_port_text =
        "Please select synth MIDI port in Synth MIDI - Control Surface MIDI port "
        "is for a MIDI controller, e.g. Pivot Deck XL";
    static constexpr const char* unknown_state_text = "Unknown";
    static constexpr const char* plugin_port_note =
        "\n\nAs Windows MIDI drivers are not multi-client, Voxarelle will not be able to connect if your DAW has the "
        "MIDI ports open at startup.";

    static constexpr juce::uint32 connected_colour = 0xff204020;
    static constexpr juce::uint32 status_background = 0xff202020;
    static constexpr juce::uint32 update_colour = 0xffff0000;
    static constexpr juce::uint32 osc_toggle_text = 0xfff0ffff;
    static constexpr juce::uint32 osc_field_background = 0xff323232;

    /** The connection states of a port. */
    enum Port_State
    {
        state_connected = 0,
        state_handshake_failed = 4,
        state_handshake_sent = 6,
        state_no_device = 7
    };

    /** Layout numbers of the desktop and compact pages, in one place. */
    struct Sizes
    {
        static constexpr int port_label_width = 200, port_label_font = 20;
        static constexpr int channel_label_width = 120, channel_label_font = 20;
        static constexpr int dc_label_width = 75, skin_label_width = 50, remote_label_width = 100;
        static constexpr int mode_label_font = 15;
        static constexpr int port_grid_columns = 4, port_grid_rows = 5, port_grid_rows_phone = 10,
                             port_cell_width = 200;
        static constexpr int channel_grid_columns = 4, channel_grid_rows = 4;
        static constexpr int half_gap = 5;
        static constexpr int mode_width = 150, guide_width = 100;
        static constexpr int show_all_max_width = 150, rescan_max_width = 100;
        static constexpr int channel_max_width = 200, channel_gap = 10;
        static constexpr int button_gap = 10;
        static constexpr int mode_row_max_height = 25, skin_margin = 20;
        static constexpr int compact_item_height = 30;
        static constexpr int compact_font = 20, compact_status_font = 25;
        static constexpr int osc_field_font = 12;
        static constexpr int field_shift = 5, field_narrow = 10;
    };

    Setup (qdk_app::AudioApp_Interface* application, const Options& options);
    ~Setup() override;

    //============================================================================== set-up by the main window
    /** Called once by the main window after it built its views. */
    void setup_from_settings (MainGUI_Base* window, qdk_midi::MIDIProcessor* processor,
                              const juce::StringArray& port_names);
    void set_about_text (const juce::String& version);
    /** A newer version exists: the update button says so in red. Nothing for an empty version. */
    void show_update (const juce::String& version);
    void show_osc_fields (bool show);
    virtual void launch_user_guide();
    /** The user guide for the current layout: a document installed with the program. */
    juce::File get_user_guide() const;
    void relayout();

    //============================================================================== ports
    virtual void set_port_status_text (int port_index, const juce::String& text);
    virtual void show_connection_state (int port_index, int state);
    virtual bool open_port_by_name (int port_index, const juce::String& name, bool input_only, bool& changed);
    virtual bool open_port_by_index (int port_index, int item, const juce::String& name, bool input_only,
                                     bool& changed);
    virtual juce::String get_connection_text (int state);
    /** The combo and status-label colours of a state. */
    static juce::Colour get_connection_colour (int state);
    void fill_synth_ports();
    void fill_control_surface_ports();
    /** A port combo's device entries as the grid shows them. */
    static void set_port_items (MultiCombo& combo, const juce::StringArray& names);
    void build_channel_rows();
    void refresh_channel_rows();
    /** The alert text of a device that failed to open; empty when nothing is to be shown. */
    static juce::String open_failure_text (bool input_opened, bool input_only, const juce::String& name, bool plugin);

    //============================================================================== what the tablet page reads
    bool is_multi_part() const { return options.has_channel_rows; }
    int get_part_count() const { return options.channel_row_count; }
    juce::String get_part_name (int part_index) const;
    const juce::StringArray& get_operation_modes() const { return options.operation_modes; }

    //============================================================================== listeners
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override { textEditorReturnKeyPressed (editor); }

    void settings_loaded (qdk_midi::MIDIProcessor* processor) override;
    void listener_op_2() override {}
    void value_received (qdk_midi::MIDIProcessor*, qdk_midi::Parameter*, int) override {}
    void program_change_received (int, int, int) override {}
    void listener_op_5() override {}
    void listener_op_6() override {}
    void edit_patch_pending (bool) override {}
    void program_loaded (qdk_midi::Preset*, int, bool) override {}

    void port_opened (qdk_midi::MIDIPort* port, const juce::String& device_name, const juce::String& display_name,
                      bool is_input) override;
    void port_closed (qdk_midi::MIDIPort*, const juce::String&, const juce::String&, bool) override {}
    void port_unavailable (qdk_midi::MIDIPort*, const juce::String&, const juce::String&, bool) override {}
    void state_changed (qdk_midi::MIDIPort* port, int state) override;
    void channel_changed (qdk_midi::MIDIPort*, int, int) override {}
    void activity_a (qdk_midi::MIDIPort*) override {}
    void activity_b (qdk_midi::MIDIPort*) override {}

    void handleCommandMessage (int command_id) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    //============================================================================== injectable
    /** Shows a message box; a test replaces it to read the box's texts. */
    std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)> show_message;
    /** Asks an Ok / Cancel question; the answer goes to the callback. A test answers it. */
    std::function<void (const juce::String& title, const juce::String& text, std::function<void (bool)>)> ask;
    /** Opens a document in the default browser; a test records it. */
    std::function<bool (const juce::URL&)> open_document;
    /** Whether Shift is held during a click. */
    std::function<bool()> shift_held;
    /** The component that hears port 0's state as a command message, when one is registered. */
    juce::Component::SafePointer<juce::Component> state_observer;

    //============================================================================== controls
    juce::ToggleButton load_at_startup{"Load at startup"}, show_envelope{"Show Envelope"},
        show_envelope_controls{"Show Envelope Controls"}, auto_upload{"Auto Upload"}, auto_send{"Auto Send"},
        write_global{"Write global"}, perform{"Perform"}, track_pc{"Track Prog Change"},
        track_pc_refresh{"Track PC Refresh"}, midi_thru{"MIDI Thru"}, midi_in{"MIDI In"}, enable_osc{"Enable OSC"},
        show_vals{"Show Vals"}, show_val{"Show Val"}, show_vals_above{"Show Vals Above"}, fine_control{"Fine Control"},
        show_all_midi{"Show all MIDI"}, midi_sets_dirty{"MIDI Sets Dirty"}, host_midi{"Host MIDI"},
        show_mapped{"Show Mapped"}, combine_macros{"Combine Macros"}, show_dirty{"Show dirty params"},
        midi_monitor{"MIDI Monitor"};
    MyTextButton rescan{"Rescan"}, load{"Load"}, save{"Save"}, user_guide{"User Guide"}, osc{"OSC"},
        check_updates{"Check for Updates"};
    MultiCombo synth_port{"Synth MIDI"}, surface_port{"Control Surface MIDI"};
    MultiCombo remote_mode{"Remote Mode"}, double_click{"Double Click"}, skin{"Skin"}, operation_mode{"Mode"};
    juce::TextEditor osc_host{"Host"}, osc_out_port{"Out Port"}, osc_in_port{"In Port"}, osc_prefix{"Prefix"};
    juce::Label version_label{"Version"}, status_label{"Status"};
    juce::OwnedArray<MultiCombo> channel_rows;

    Options options;
    /** The patch bar's own auto-upload and auto-send options, which the toggles also need. */
    bool bar_auto_upload = false, bar_auto_send = false;
    juce::StringArray port_names;
    bool osc_fields_shown = false;
    juce::String app_name, year_range;
    MainGUI_Base* window = nullptr;

protected:
    /** The settings object the page reads and writes (the application's), or null. */
    qdk_app::AppState* settings();
    bool flag (const char* name);
    /** Writes a settings key and saves at once. */
    void write_setting (const char* key, bool value);
    void store_state();
    /** The processor's options that the value-display toggles mirror, pushed to the parameter set. */
    void apply_value_display();
    void set_port_controls_enabled (bool enabled);
    void load_all();

private:
    /** The steps of both open operations; item -1 opens by name. */
    bool open_port (int port_index, int item, const juce::String& name, bool input_only, bool& changed);
    void build_controls();
    /** Which controls the layout places, for the desktop and the compact page. */
    void build_desktop_layout();
    void build_compact_layout();
    void perform_layout();
    void set_toggle (juce::ToggleButton& toggle, bool on, bool notify = false);
    void on_skin_chosen (int index);
    void on_operation_mode (const juce::String& mode);

    juce::FlexBox layout;
    std::vector<std::unique_ptr<juce::FlexBox>> boxes;
    juce::FlexBox& new_box (juce::FlexBox::Direction direction);
    bool compact = false;
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Setup)
};
} // namespace qdk_gui
