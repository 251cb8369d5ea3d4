#pragma once

#include "app/MainGUI_Interface.h"
#include "app/Preset_Interface.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/Selector_Base.h"
#include "gui/controls/Spinner.h"
#include "gui/main/SubPanel.h"
#include "gui/panels/MIDI_Monitor.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/StatusBar.h"
#include "gui/panels/SynthMain_Base.h"
#include "gui/panels/Tuning.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/perform/Keyboard.h"
#include "gui/perform/XYPanel.h"
#include "gui/perform/PerformControls.h"
#include "gui/perform/PerformanceView.h"
#include "gui/sequence/Motion.h"
#include "gui/sequence/SynthSeq.h"
#include "params/Parameters.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qdk_audio_app
{
class AudioProcessorEditor_Base;
}

namespace qdk_midi
{
class ArpRepeat;
}

namespace qdk_gui
{
class UIComponent_Section;

/** A page of the main window that a later version of the program fills: it names itself and says
    so, rather than leaving an empty area behind a button.
*/
class Pending_Page : public juce::Component
{
public:
    explicit Pending_Page (const juce::String& title);

    void paint (juce::Graphics& g) override;

    /** The line under the title. */
    static constexpr const char* notice = "This page is not available in this version.";
};

/** The editor window: one component that fills the standalone window or the plug-in's editor and
    owns every page the user reaches (the edition's synth page, the status bar, the side panel, the
    settings, tuning, MIDI monitor and keyboard pages, and the pages still to come), the patch bar
    and the bar buttons. It finishes the start-up once an editor exists (command -100), switches
    between views, shows the patch's dirty state and sizes, scales and full-screens the window.

    The edition derives its own window from it, builds its synth page and status bar and passes the
    objects only it can make to the constructor.

    Message thread only, except do_post_fetch and loading_complete, which may be called from any
    thread and only post work.
*/
class Setup;

class MainGUI_Base : public qdk_app::MainGUI_Interface,
                     public qdk_midi::Preset::Listener,
                     public UIComponent_Base,
                     public juce::Button::Listener,
                     public juce::Timer,
                     public juce::AsyncUpdater,
                     public Selector_Base::Listener,
                     public SubPanel::Listener,
                     public StatusBar::Listener,
                     public Keyboard::Listener,
                     public qdk_midi::Parameters::Listener,
                     public UIControl::Listener,
                     public MIDI_Monitor::Listener,
                     public PresetBrowserSelectionComponent::Listener,
                     public Motion::Listener,
                     public SynthSeq::Listener
{
public:
    /** The window's construction options; the edition fills them. */
    struct Window_Options
    {
        bool want_keyboard = true;
        bool want_drum_pad = false;
        bool custom_layout_flag = false;
        bool monitor_option = true;
        bool flag_e = true;
        bool flag_f = true;
        std::array<int, 4> values{0, -1, -1, -1};

        /** One entry per synth part. */
        struct Part_List
        {
            juce::Array<int> channels{1};
            juce::StringArray names{"Synth 1"};
            juce::Array<int> colours{0};
            juce::StringArray extra;
            std::array<bool, 4> flags{true, true, false, false};
        };
        Part_List keyboard;
        Part_List drum_pad;
    };

    //============================================================================== ids
    static constexpr int command_startup = qdk_app::MainGUI_Interface::startup_command; // -100
    static constexpr int command_dirty = -101;
    static constexpr int command_zoom = -102;
    static constexpr int command_refresh_part_pages = -103;
    static constexpr int command_monitor_refresh = -104;
    static constexpr int command_update_names = -105;
    static constexpr int command_reattach = qdk_app::MainGUI_Interface::reattach_command; // -106
    static constexpr int command_loading_done = -107;
    static constexpr int command_update_part_pages = -108;

    enum View
    {
        view_synth = 0,
        view_performance = 1,
        view_seq_sliders = 2,
        view_settings = 3,
        view_keyboard = 4,
        view_drum_pad = 5,
        view_synth_mod = 6,
        view_synth_macro = 7,
        view_vmacros = 8,
        view_vmods = 9,
        view_custom_layout = 10,
        view_pattern_seq = 11,
        view_motion = 12,
        view_tuning = 13,
        view_step_seq = 14,
        view_motion_and_seq = 15,
        view_monitor = 16,
        view_back = 17,
        view_organiser = 18
    };

    /** The bar buttons, in order; the captions are in bar_captions. */
    static constexpr int bar_button_count = 40;
    static constexpr int bar_synth = 1, bar_v_macro = 4, bar_v_mod = 5, bar_section = 6, bar_all = 7, bar_map = 8,
                         bar_browse = 19, bar_p_seq = 27, bar_keys = 29, bar_drumpad = 30, bar_sysex = 31;
    static const std::array<const char*, bar_button_count> bar_captions;

    /** The layout numbers of the window, in one place. */
    struct Sizes
    {
        static constexpr int default_width = 800, default_height = 400;
        static constexpr int organiser_extra_height = 170;
        static constexpr int side_panel_height = 200;
        static constexpr int status_bar_default_height = 20;
        static constexpr int bar_height_default = 20;
        static constexpr int bar_gap = 10;
        static constexpr int status_gap = 2;
        static constexpr int bottom_strip = 46;
        static constexpr int full_page_top = 20;
        static constexpr int full_screen_extra = 8;
        static constexpr int side_panel_gap = 5;
        static constexpr int help_checkbox_width = 200, help_checkbox_height = 25, help_checkbox_gap = 10;
        static constexpr int audition_x = 100, audition_y = 30;
        static constexpr int logo_width = 100;
        static constexpr int selector_gap = 4;
        static constexpr int motion_gap = 10;
        static constexpr float motion_weight = 0.75f, seq_weight = 1.0f;
        static constexpr int full_screen_shrink = 3;
        static constexpr int info_label_width_tablet = 100, info_label_width = 70, info_label_height = 12;
        static constexpr float logo_scale_y = 1.2f, logo_scale_touch = 1.6f;
    };

    static constexpr int timer_interval_ms = 50;
    static constexpr int listener_delay_ticks = 20;
    static constexpr int logo_long_press_ms = 300;
    static constexpr juce::uint32 background_colour = 0xff000000;
    static constexpr juce::uint32 logo_overlay_colour = 0x80ff0000;
    static constexpr juce::uint32 update_button_colour = 0xffff0000;
    static constexpr int update_notice_ms = 30000;
    static constexpr int tablet_status_bar_height = 30;
    static constexpr const char* running_version = "2.0.4";

    MainGUI_Base (qdk_app::AudioApp_Interface* application, std::unique_ptr<juce::Component> setup,
                  std::unique_ptr<Selector_Base> edition_selector, std::unique_ptr<juce::Component> mixer,
                  const juce::String& title, int bank_size, int bank_count, const Window_Options& options);
    ~MainGUI_Base() override;

    /** The second construction stage, called once by the edition after its own construction. */
    virtual void build_views (bool editor_page, const Presets_UI::Options& options);

    /** Attaches the status bar (owned by the edition's window) with its height. */
    void set_status_bar (StatusBar* bar, int height);

    //============================================================================== MainGUI_Interface
    qdk_app::AudioApp_Interface* get_app() override { return app; }
    void set_zoom (float factor, int unused, bool keep_scale, bool guarded) override;
    double get_zoom() const override { return zoom; }
    void update_patch_state (bool refresh, bool notify) override { update_dirty_display (refresh, notify); }
    void post_command (int command) override;
    void add_panel (juce::Component* panel) override;
    void remove_panel (juce::Component* panel) override;
    int get_part_count() override { return juce::jmax (1, (int) part_pages.size()); }
    bool is_full_screen() override { return full_screen; }
    void refresh_dirty (bool notify) override { update_dirty_flag (notify); }
    juce::Component* get_status_bar() override { return status_bar; }
    void read (const juce::XmlElement& parent) override;

    //============================================================================== commands and start-up
    void handleCommandMessage (int command_id) override;
    void timerCallback() override;
    void handleAsyncUpdate() override {}

    /** Switches to a whole-window page; 17 goes back to the view before the last switch. */
    virtual void set_view (int new_view);
    int get_view() const noexcept { return view; }
    int get_previous_view() const noexcept { return previous_view; }
    void show_organiser (bool show) { set_view (show ? view_organiser : view_synth); }

    /** Shows the pages that belong to the current view and hides the others. */
    void update_view();

    /** Ends the modal state of every component inside the window that can no longer be seen (its
        page was hidden, or it lies outside the window): such a component would take every click
        until Escape without anything showing. Returns how many were ended.
    */
    int dismiss_unseen_modal_components();

    /** Any thread: every registered panel runs its post-fetch step on the message thread. */
    void do_post_fetch();
    /** Any thread: the main bank has loaded in the background. */
    void loading_complete() override;
    virtual void update_part_pages();
    virtual void refresh_part_pages() {}
    void request_controls_refresh();
    void attach_value_listeners();
    void detach_value_listeners();
    void rebuild_section_headers();
    void show_touch_editors (bool on);

    //============================================================================== dirty state
    bool is_patch_dirty();
    bool update_dirty_flag (bool notify);
    virtual void update_dirty_display (bool refresh, bool notify);
    void set_dirty_and_refresh (bool notify);

    bool preset_changed (int kind, int index, const juce::String& name, bool, bool) override;

    //============================================================================== pages and sections
    /** index -1 stands for the current part; null when the edition registered no part pages. */
    SynthMain_Interface* get_part_page (int index);
    virtual SynthMain_Interface* get_current_part_page();
    void add_part_page (SynthMain_Base* page);
    virtual std::pair<int, int> show_part_pages();
    void select_part (int part_index, bool remember, bool force);

    /** "VMacro" for the virtual macros, else the name of the registered section, else "Unknown". */
    juce::String get_section_name (int section_id);
    /** Every section panel of the part pages, in page order. */
    std::vector<UIComponent_Controls*> get_sections() const;

    virtual bool get_part_page_value (juce::uint32& colour, int part);
    virtual void layout_edition_page (juce::Rectangle<int>) {}
    virtual void set_layout_page (int) {}

    //============================================================================== layout
    void resized() override { layout(); }
    void paint (juce::Graphics& g) override;
    /** A new skin: the look-and-feel takes its palette and the page buttons their colours. */
    void lookAndFeelChanged() override { colour_page_buttons(); }
    /** The look-and-feel takes the palette of the current skin; "Synth" (with the synth-button
        colour) and, unless the bar is single-coloured, each part button take their page colours.
    */
    void colour_page_buttons();
    virtual void layout();
    virtual void layout_side_panel (bool force);
    void relayout_all();
    void update_setup_controls();
    virtual int get_window_default_width() { return Sizes::default_width; }
    virtual int get_window_default_height() { return Sizes::default_height; }
    int get_default_width() { return get_window_default_width(); }
    int get_default_height();
    int get_side_panel_height() const { return view == view_organiser ? 0 : Sizes::side_panel_height; }
    int get_status_bar_default_height() const { return Sizes::status_bar_default_height; }
    virtual int get_left_margin() { return 0; }
    int get_content_left();
    virtual juce::uint32 get_panel_colour();
    virtual juce::uint32 get_dim_colour();
    virtual bool is_view_locked() { return false; }

    //============================================================================== size, full screen, zoom
    /** Width and height the window asks of its editor for the view and side panel. */
    juce::Point<int> get_size_limits();
    void apply_size();
    void set_window_size (int width, int height);
    void set_full_screen (bool on);
    void set_scale (float scale);
    void layout_sequence_pages (int for_view);
    /** Sends the edit buffer, with the window's extras, to the instrument. */
    void send_edit_buffer() override;
    /** The 1-based channel of the part on the instrument's port, -1 when there is none. */
    int channel_for_part (int part_index);

    bool get_full_screen() const noexcept { return full_screen; }
    bool get_side_panel_shown() const noexcept { return side_panel_shown; }
    int get_window_width() const noexcept { return window_size.x; }
    int get_window_height() const noexcept { return window_size.y; }
    juce::Rectangle<int> get_page_area() const noexcept { return page_area; }
    juce::Rectangle<int> get_selector_area() const noexcept { return selector_area; }

    //============================================================================== logo
    virtual void init_logo (bool plain);
    /** The window's logo, drawn here and kept in the framework's image cache. */
    static juce::Image make_logo_image();

    //============================================================================== listeners
    void buttonClicked (juce::Button* button) override;
    void show_sub_panel (bool show) override;
    void sub_panel_closed (bool) override;
    void zoom_changed (float) override;
    void category_changed (int index) override;
    void genre_changed (int index) override;
    void rating_changed (int rating) override;
    void help_toggled (bool on) override;
    void long_press_clicked (juce::Component* component) override;
    void long_press_released (juce::Component* component) override;
    /** Opens (view 3) or closes (back to the view before) the settings page of the touch layouts. */
    void toggle_touch_settings (bool show);

    //============================================================================== Listener hub and note sources
    /** The channel the keyboard page's controllers go out on, and the drum pads'. */
    virtual int get_keyboard_channel() { return 1; }
    virtual int get_drum_channel() { return 10; }

    // The on-screen keyboard and drum pads: part numbers count from 1 (part n is entry n - 1 of the
    // instrument port's part-channel table and arpeggio part n - 1 of the engine).
    void send_note_on (int part, int note, int velocity) override;
    void send_note_off (int part, int note) override;
    void send_pad_note_on (int part, int note, int velocity) override;
    void send_pad_note_off (int part, int note) override;
    void send_controller (int controller, int value, bool drum_channel) override;
    void send_pitch_bend (int part, int value) override;
    void send_expression (int part, int value) override;
    void send_aftertouch (int part, int value) override;
    void send_poly_pressure (int part, int note, int value) override;
    void set_tempo (int bpm) override;
    void set_active_value (int part, int value) override;
    void set_notes (int part, const std::vector<int>& notes, const std::vector<int>& velocities,
                    int start_delay) override;
    void set_arp_mode (int part, int mode) override;
    void set_arp_division (int part, int division, bool defer) override;
    void set_arp_gate (int part, int percent) override;
    void set_arp_swing (int part, int percent) override;
    void set_arp_velocity (int part, int value) override;
    void set_chord (int part, int octaves) override;
    void set_arp_option_a (int part, int value) override;
    void set_arp_option_b (int part, int value) override;
    void set_step_pattern (int part, const std::vector<juce::uint8>& steps) override;
    void set_arp_spare (int part, int value) override;
    std::vector<int> shift_notes (int part, int root, int steps, const std::vector<int>& scale) override;
    void set_repeat_countdown (int part, int ticks) override;
    void repeat_note (int part, int note, int velocity, int countdown) override;
    void set_repeat_division (int part, int division, bool defer) override;
    void set_repeat_gate (int part, int percent) override;
    void set_repeat_swing (int part, int percent) override;
    void set_repeat_velocity (int part, int value) override;
    void before_send() override {}

    /** The engine's note-repeat slot of a keyboard part: its channel on the instrument's port,
        counted from 0; -1 when the part has no channel there.
    */
    int repeat_slot_for_part (int part);
    /** The status byte of a channel message of kind (0x90, 0xA0, 0xB0, 0xE0) on a channel 1-16;
        a channel outside that range is taken as the nearest one.
    */
    static int status_byte (int kind, int channel);

    /** The section panels hear which parameter the user touched (their Auto follow). */
    void parameter_changed (qdk_midi::Parameter* parameter) override;
    /** "+" / "=" next patch, "-" / "_" previous, Ctrl+0..5 rate the current patch. */
    bool keyPressed (const juce::KeyPress& key) override;
    void paintOverChildren (juce::Graphics& g) override;

    struct Help_Item
    {
        juce::String text;
        int x = 0, y = 0;
        bool highlighted = false;
    };
    /** What the help overlay draws: the numbered tips and the credits. */
    std::vector<Help_Item> help_items;
    /** Where the help overlay's item (0, 0) is drawn: below the status bar and the page bar, so
        that no tip covers a bar button.
    */
    juce::Point<int> get_help_origin();
    static constexpr float help_font_height = 20.0f;
    static constexpr int help_item_width = 1600, help_item_height = 20, help_item_indent = 80;
    static constexpr juce::uint32 help_colour = 0xffffffff, help_highlight_colour = 0xff008000;

    /** One help item as the overlay draws it in the window's current width: its lines and the
        rectangle they fill. A tip wider than the window wraps between words, and the tips after it
        move down by the lines it took.
    */
    struct Help_Layout_Item
    {
        juce::StringArray lines;
        juce::Rectangle<int> bounds;
        bool highlighted = false;
    };
    std::vector<Help_Layout_Item> layout_help_items();
    /** Where the numbered tips end, wrapped lines included. */
    int help_tips_bottom();
    static constexpr int help_right_margin = 10;

    //============================================================================== window state and patch extras
    /** Writes the window's state keys ("zoom_" and the plug-in format) into the properties. */
    void save_gui_state (juce::PropertySet& properties);
    /** Reads back what save_gui_state writes, except the zoom, which the application applies. */
    void restore_gui_state (juce::PropertySet& properties);
    void write_window_state (juce::PropertySet& properties) override { save_gui_state (properties); }
    void read_window_state (juce::PropertySet& properties) override { restore_gui_state (properties); }

    /** Any thread: copies the XY pads' patch assignments into the patch. It reads the window's own
        copy of them, never a component, so that a host may save its project from any thread.
    */
    void store_patch_extras (qdk_app::Preset_Interface& patch) override;
    /** Takes the patch's XY assignments and shows its category, genre and rating. */
    bool apply_patch_extras (qdk_app::Preset_Interface& patch);

    /** The motion editor's lanes and the step sequencer's sequence to and from a patch; each acts
        only when the application describes that editor (lanes, tracks). Message thread.
    */
    void copy_motion_to_patch (qdk_midi::Preset* patch) override;
    void copy_motion_from_patch (qdk_midi::Preset* patch) override;
    void copy_seq_to_patch (qdk_midi::Preset* patch) override;
    void copy_seq_from_patch (qdk_midi::Preset* patch) override;
    Motion* get_motion_page() { return dynamic_cast<Motion*> (motion.get()); }
    SynthSeq* get_seq_page() { return dynamic_cast<SynthSeq*> (synth_seq.get()); }

    /** The refresh after a patch or a whole setup was loaded: the virtual macros and the organiser's
        filters take the edit buffer's settings, the pages name the macros, and the patch bar its
        patches (at once in the foreground, else when the program has the focus).
    */
    void preset_loaded();
    void after_state_restored() override { preset_loaded(); }
    /** The virtual macros take the patch's assignments: the "/vm" parameters its stored values,
        the engine's macros their destinations, and the V-Macro page shows them as not edited.
    */
    void take_vmacros_from (qdk_midi::Preset& patch);
    /** The V-Macro page and the performance page name the macros as the engine now names them. */
    void show_macro_names();
    /** The organiser's Category, Genre and Rating filters select the patch's own, and a shown
        organiser lists what they now let through.
    */
    void organiser_follow (qdk_midi::Preset& patch);
    /** The edition's grid options for both browsers, the side panel's first, then the organiser's;
        given before the views are set up.
    */
    void set_browser_grid_settings (const BrowserGridSettings& settings);

    //============================================================================== XY pads
    // The window owns the XY panel: the side panel's XY tab shows it (and the performance page,
    // which takes it while it is current). The panel's patch set travels with the patch, its
    // global set in the setting "xy_global".

    /** The XY pads' patch assignments: axis k is axis k % 2 of pad k / 2. */
    struct XY_Axis
    {
        int parameter = -1;
        int min = 0, max = 100;
        bool invert = false;
        bool operator== (const XY_Axis& o) const noexcept
        {
            return parameter == o.parameter && min == o.min && max == o.max && invert == o.invert;
        }
    };
    static constexpr int xy_axis_count = 8;
    using XY_Set = std::array<XY_Axis, xy_axis_count>;
    /** Any thread: the window's copy of the panel's patch set, taken whenever the panel changes it. */
    XY_Set get_xy_patch_set() const;

    /** The window's XY panel (never null while the window lives). */
    XYPanel* get_xy_panel() noexcept { return xy_panel.get(); }
    /** Shows the global set (true) or the patch set on the pads, re-sending the host's values. */
    void select_xy_set (bool global);
    /** Shift and the button that opens the pads: the pads switch to the other set, and the button
        shows which one is current (the first palette colour for the global set).
    */
    void toggle_xy_set (MyTextButton& pressed);
    /** The "Extra" choices "Glob XY" and "XY": the XY view opens with the global or the patch set.
        Answers false for any other choice.
    */
    bool choose_extra_xy (const juce::String& choice);

    static constexpr const char* xy_global_key = "xy_global";

    void show_setup (bool show);
    void set_setup_hidden (bool on);
    void set_patch_page_full (bool on);
    void reset_select_modes();
    void set_edit_mode (int mode, bool force);
    int get_edit_mode() const noexcept { return edit_mode; }
    int edit_mode = -1;
    /** The parameter set's exclusion display is switched off (reset_select_modes, set_edit_mode). */
    std::function<void()> on_exclusion_display_off;

    //============================================================================== injectable
    /** Whether the program has the focus; the timer does nothing while it has not. */
    std::function<bool()> is_foreground = [] { return juce::Process::isForegroundProcess(); };
    /** Shows a message box; a test replaces it to read the box's texts. */
    std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)> show_message =
        [] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    { juce::AlertWindow::showMessageBoxAsync (icon, title, text); };

    //============================================================================== members
    // The lists come first: panels that go with the window take themselves out of them.
    std::vector<juce::Component*> panels;
    std::vector<SynthMain_Base*> part_pages;

    MyImageButton logo_button{"Logo", this};
    Window_Options window_options;
    MIDI_Monitor midi_monitor;
    std::unique_ptr<Tuning> tuning_page;
    AlphaEffect alpha_effect;
    int status_bar_height = Sizes::bar_height_default;
    int button_bar_height = Sizes::bar_height_default;
    bool full_screen = false;
    bool monitor_refresh_pending = false;
    int last_monitor_count = 0;
    juce::Rectangle<int> full_screen_bounds;
    Spinner spinner{juce::Colours::white, 0};
    std::unique_ptr<SubPanel> side_panel;
    std::unique_ptr<Presets_UI> presets_ui;
    StatusBar* status_bar = nullptr;
    juce::String title;
    std::unique_ptr<juce::Component> setup;
    std::unique_ptr<Selector_Base> edition_selector;
    std::unique_ptr<Selector_Base> view_selector;
    std::unique_ptr<juce::Component> mixer;
    std::unique_ptr<juce::Component> performance_view, custom_layout, organiser, motion, synth_seq, keyboard, drum_pad;
    /** Makes the "Custom" page, which is built when it is first shown: until then the placeholder
        in custom_layout stands in its place. Empty once the page is built (or when there is none).
    */
    std::function<std::unique_ptr<juce::Component>()> make_custom_layout;
    /** The "Custom" page, built now when it has not been yet. */
    juce::Component* get_custom_layout();
    bool editor_page_flag = false;
    bool keep_bottom_strip = true;
    bool side_panel_shown = false;
    bool help_mode = false;
    bool settings_shown = false;
    bool patch_page_full = false;
    bool setup_hidden = false;
    bool phone_layout = false;
    std::atomic<bool> loading_done{false};
    bool status_bar_visible = true;
    float base_scale = 1.0f;
    float zoom = 1.0f;
    bool whole_synth_view = true;
    int listener_countdown = 0;
    int current_part = 0;
    int view = view_synth;
    int previous_view = view_synth;
    MyTextButton help_checkbox{"Don't show Help at startup"};
    juce::Rectangle<int> selector_area, page_area;
    /** The row of the button bar, where the selectors sit. */
    juce::Rectangle<int> button_bar_area;
    juce::Point<int> window_size;
    std::unique_ptr<juce::TextButton> side_button;
    MyTextButton clear_button{"Clear"};
    juce::OwnedArray<MyTextButton> part_buttons;
    juce::OwnedArray<MyTextButton> bar_buttons;
    std::array<juce::Label, 5> info_labels;
    juce::Label randomise_label{"Randomise", "Randomise"}, morph_label{"Morph", "Morph"};
    bool beta_notice_shown = false;

    //============================================================================== Selectors and side pages
    // The page bar (edition_selector) and the tool bar (view_selector): what they hold for the
    // view and the feature flags, what their buttons do, and where they sit.

    /** The bar buttons by what they stand for (their index in bar_buttons). */
    enum Bar_Button
    {
        bar_patches = 0,
        bar_perform = 2,
        bar_user = 3,
        bar_multi = 9,
        bar_hide = 11,
        bar_xy = 12,
        bar_perf = 13,
        bar_xy_perf = 14,
        bar_rand = 15,
        bar_morph = 16,
        bar_rand_morph = 17,
        bar_faves = 18,
        bar_settings = 20,
        bar_back = 21,
        bar_full = 22,
        bar_help = 23,
        bar_setup = 24,
        bar_more = 25,
        bar_seq = 26,
        bar_motion = 32,
        bar_second_seq = 33,
        bar_audition = 34,
        bar_tuning = 35,
        bar_monitor = 36,
        bar_second_monitor = 37,
        bar_macro = 38,
        bar_mod = 39
    };

    /** Radio groups of the bars: page entries exclude one another, part buttons only each other. */
    static constexpr int page_radio_group = 3, part_radio_group = 2, tool_radio_group = 4;

    /** The layout numbers of the bars, in one place. */
    struct Selector_Sizes
    {
        static constexpr int desktop_size = 65, tablet_size = 100;
        static constexpr int entry_gap = 2, group_gap = 10;
        static constexpr int touch_button_max_height = 30, section_gap = 10, section_gap_phone = 5;
        static constexpr int audition_gap_below = 10;
        static constexpr float back_row_weight = 0.25f, more_row_weight = 0.5f, row_weight = 1.0f;
        static constexpr int tool_gap_given = 5, tool_gap_view = 10;
        static constexpr int band_tablet = 170, band_tablet_vx = 130, band_phone = 70, band_phone_vx = 45;
        static constexpr int band_desktop = 60, view_selector_inset = 5;
        static constexpr int logo_x = 2, logo_size = 18;
        static constexpr int side_button_width = 100;
        static constexpr int picker_width = 500, picker_height = 350, part_picker_width = 600, part_picker_height = 400,
                             phone_picker_width = 400, phone_picker_height = 250;
        static constexpr float colour_amount = 0.8f;
        static constexpr juce::uint32 default_entry_colour = Selector_Base::default_entry_colour;
    };

    /** Refills a selector: the page row for the view and flags, then the tool row. The arrays are
        extra entries an edition adds: the first after the page entries, the second after "Mod",
        the third (the part buttons go first) at the end.
    */
    void create_selector (Selector_Base& selector, std::vector<MyTextButton*> first, std::vector<MyTextButton*> second,
                          std::vector<MyTextButton*> third, bool clear) override;
    virtual void start_selector (Selector_Base& selector, std::vector<MyTextButton*>& first,
                                 std::vector<MyTextButton*>& second, std::vector<MyTextButton*>& third, bool clear);
    virtual void show_tool_buttons (Selector_Base& selector);
    /** What a click on a bar entry does; false when the click was ignored. */
    virtual bool selector_clicked (juce::Button* button);
    void selector_button_clicked (juce::Button* button) override { selector_clicked (button); }
    /** Rebuilds the page bar for the current view. */
    void rebuild_selector() { create_selector (*edition_selector, {}, {}, {}, true); }
    /** Places the logo, the two bars and the "Extra" combo in the area. */
    void layout_selectors (juce::Rectangle<int> area);
    /** The text height of the bar's entries. */
    virtual int get_selector_font_height();
    /** The text height of the entries that step through options; -1 keeps the entries' height. */
    virtual int get_selector_option();
    /** The space before each group of entries in the bar; -1 keeps the bar's own. */
    virtual int get_selector_spacing();
    /** The bar entry of the current view is selected (none for a view without one). */
    void sync_selector_to_view();
    /** The side panel shows the page (0 none, 1 settings ... 12 MIDI monitor). */
    void show_side_page (int page);

    virtual void build_vmacros_page();
    virtual void build_vmods_page();
    /** Fills the "Extra" combo of the tablet layout. */
    void build_extra_combo();
    /** The "Extra" combo's choices act as clicks on the bar's side-panel entries. */
    void attach_extra_combo();
    void extra_chosen (const juce::String& item);

    /** Whether the application offers the motion editor, the step sequencer and the tuning page:
        the device description has motion lanes, a sequencer, tuning tables.
    */
    bool has_motion_capability();
    bool has_sequencer_capability();
    bool has_tuning_capability();

    /** The MIDI monitor page over the page area (to the window's bottom outside the phone layout). */
    void place_monitor();
    /** The colour picker of a part's colour (part 0 for "Synth"). */
    void open_part_colour_picker (int part, int width, int height);
    /** The motion editor, configured from the application's motion description. */
    std::unique_ptr<juce::Component> make_motion_page();
    /** The part colour i of the settings, the default entry colour without a table. */
    juce::Colour part_colour (int part);
    /** The colour of the page button i ("Synth" is 0, part button i is i): the skin palette's
        colour i when the skin brings one, else the part's own colour.
    */
    juce::Colour page_button_colour (int index);

    int back_view = view_synth;
    int side_page = 0;
    bool more_shown = false;
    bool xy_global_shown = false;
    bool has_seq = false;
    bool synth_button_colour = true;
    /** Only "Synth" takes a palette colour; the part buttons keep theirs. */
    bool single_colour_bar = false;
    /** The part buttons the page bar shows: none in single-part editing. */
    std::vector<MyTextButton*> bar_part_buttons;
    /** The area the layout last gave the bars. */
    juce::Rectangle<int> saved_bounds;
    std::unique_ptr<MultiCombo> extra_combo;
    std::unique_ptr<juce::Component> vmacros_page, vmods_page;
    /** The options int handed to the V-Macro page, and the part number of the first part button. */
    int vmacro_option() const { return window_options.values[0]; }
    int first_part_offset() const { return window_options.values[3] < 0 ? 0 : window_options.values[3]; }

    //============================================================================== Multi-part editing, info and help
    /** Switches between editing the whole instrument and one part of a multi. */
    void set_edit_multi (bool multi, bool refresh);
    /** The patch bar lists the bank (the main or the multi bank), with the window hearing its loads. */
    void rebind_patch_bar (qdk_midi::Presets* bank);
    /** The status bar names the part: "Part: " and the part's patch name, and its category. */
    void show_part_name (int part);
    /** Re-lays out the window, the settings page and the patch bar after a layout-mode change. */
    void apply_info_mode();
    /** Fills the help overlay's numbered tips for the patch bar's bank count. */
    void build_help_text (bool flag);
    void add_help_line (const juce::String& text, bool first);
    bool preset_name_changed (int index, const juce::String& name) override;
    /** A pane renamed patch index of the current collection: the bar and the status bar follow. */
    void rename_item (int index, const juce::String& name) override;

    //============================================================================== the browser panes' side
    void select_in_bar (int index, bool bank_command, bool refresh_names) override;
    void load_browser_entry (const PresetBrowserSelectionComponent::Entry* entry, bool apply) override;
    void load_preset (qdk_midi::Preset* patch) override;
    void add_favourite (int slot, bool plugin, qdk_midi::Preset* patch) override;
    /** The browser panes' Init and Upload run the patch bar's flows (a hook set here takes them instead). */
    void init_patches (bool all, int bank, const std::vector<int>& indexes, std::function<void()> done) override;
    void upload_patches (bool all, int bank, const std::vector<int>& indexes, bool flag,
                         std::function<void()> done) override;
    std::function<void (bool, int, const std::vector<int>&, std::function<void()>)> init_patches_hook;
    std::function<void (bool, int, const std::vector<int>&)> upload_patches_hook;
    void show_category (int index, int category) override;
    void show_genre (int index, int genre) override;
    void show_rating (int index, int rating) override;
    void refresh_bar() override;
    /** Opens (on) or closes the organiser page; the other browser follows when it closes. */
    void set_organiser (bool on) override;
    void show_name (const juce::String& name) override;
    void user_field_chosen (int, const std::vector<int>&, std::function<void()>) override {}
    void browser_hook (const juce::String&, qdk_midi::Presets*) override {}
    void browser_mode_changed (const juce::String&) override {}
    void show_patch_name (const juce::String& name);
    /** Tints the section labels whose sections the randomiser (kind 1) or morph excludes. */
    void show_excluded_controls (bool on, int kind);
    /** Registers a section title label with its section bit (-1: none) for the exclusion tint. */
    void add_section_label (juce::Label* label, int section_bit);

    static constexpr juce::uint32 excluded_colour = 0xa0c080ff, included_colour = 0xb0404040;
    static constexpr int help_line_height = 22;
    static constexpr const char* menu_path = "/synth/menu";
    static constexpr const char* initialise_title = "Initialise";
    static constexpr const char* initialise_text = "Do you wish to initialise a part or all of the multi?";

    /** Rows the numbered tips take in the overlay; the help checkbox sits under them. */
    int help_tip_rows = 0;
    /** The bank count of the main bank, as the patch bar shows it. */
    int bank_count = 1;
    juce::String credits_text;
    bool multi_mode = false;
    int remembered_part = -1;
    juce::String single_caption, multi_caption;
    /** The question the patch bar's initialise asks in multi mode: 0 part A, 1 part B, -1 all. */
    std::function<void (std::function<void (int)>)> init_hook;

    struct Section_Label
    {
        juce::Component::SafePointer<juce::Label> label;
        int section_bit = -1;
        juce::Colour own_colour;
        bool on = false;
    };
    std::vector<Section_Label> section_labels;

    //============================================================================== settings page, mapping host,
    // monitor actions
    /** The settings page in use: the one the tablet page embeds on the phone and tablet, else setup. */
    Setup* get_setup();
    /** Fills the settings page and hands it (or the tablet page around it) to the side panel. */
    void attach_settings_page();
    /** The tablet settings page, made by the edition on the phone and tablet layouts. */
    std::unique_ptr<juce::Component> tablet_setup;

    void map_to_xy (qdk_midi::Parameter* p, bool global, int pad, int axis, bool save) override;
    void map_to_custom (qdk_midi::Parameter* p, int slot, bool save) override;
    void map_to_macro (qdk_midi::Parameter* p, int macro, bool unmap) override;
    void map_to_mod (qdk_midi::Parameter* p, int slot, bool unmap) override;
    void show_macro (int macro) override;
    void show_mod (int group, int slot) override;
    void get_mappings (MappingInfo& out, qdk_midi::Parameter* p) override;

    void monitor_clear() override;
    void monitor_save_output() override;
    void monitor_fetch() override;
    void monitor_scan() override;
    void monitor_set_diff (bool on) override;
    void monitor_load_sysex (const juce::String& path) override;
    void monitor_parse_sysex (const juce::String& path) override;
    void monitor_set_capture (bool on) override;
    void monitor_send_sysex (const juce::String& path, bool upload) override;
    /** Where the monitor dump goes: "midi_mon.txt" in the documents folder. */
    std::function<juce::File()> monitor_dump_file;
    /** Writes the monitor feed as text through the safe writer; false when it could not. */
    bool write_monitor_dump (const juce::File& file);
    /** After a macro or modulation mapping: ends the tap-to-map mode, repaints the control. */
    void finish_mapping (qdk_midi::Parameter* p);

    //============================================================================== Performance page
    // View 1 and the "Perform" controls it shares with the side panel (MainGUI_Perform.cpp).
    /** The "Perform" controls on "/custom/1".."/custom/16"; null without "has_perf". */
    std::unique_ptr<PerformControls> perform_controls;
    /** The performance page: a controller the window gives bounds, never a child of it. */
    std::unique_ptr<PerformanceView> performance_page;
    /** The page factory; an edition's may pass its mixer and slider pages. */
    virtual std::unique_ptr<PerformanceView> create_performance_view();
    /** The XY pads the page lays out: the window's own panel, none without "has_xy". */
    virtual XYPanel* get_perform_xy_panel();
    void build_performance_page();
    /** The page follows the view; true when view 1 is now shown (the view switch ends there). */
    bool switch_performance_page();
    /** In view 1 the page adds its row to the page bar and hears its clicks; else the window does. */
    void attach_performance_row (Selector_Base& selector);
    void save_perform_state (juce::PropertySet& properties);
    void restore_perform_state (juce::PropertySet& properties);

protected:
    /** Builds what the settings page's update button shows once the update check has answered. */
    void show_update_result();
    /** The start-up sequence of command -100. */
    virtual void run_startup_command();
    /** The host-state re-apply of command -106. */
    void reapply_host_state();

public:
    /** The value a host parameter's normalised value stands for: min + (max - min) x normalised,
        to the nearest integer with ties to even.
    */
    static int host_value (int min, int max, double normalised);

protected:
    /** Views 0, 6 and 7: the synth page with or without its full-page modulation or macro view. */
    static bool is_synth_view (int v) { return v == view_synth || v == view_synth_mod || v == view_synth_macro; }
    /** The main display's user area. */
    static juce::Rectangle<int> user_area();
    /** The window's unscaled size in full screen. It fills the main display's user area (3 pixels
        shorter) once the editor has scaled it down so that the default page with the side panel
        open fits; on a display large enough it is the user area's size itself.
    */
    juce::Point<int> get_full_screen_size();
    /** The editor that shows this window, when there is one. */
    qdk_audio_app::AudioProcessorEditor_Base* get_editor_host();
    /** The settings object of the application, or null. */
    qdk_app::AppState* settings();
    bool flag (const char* name);
    bool setting_on (const char* key);

private:
    /** Hears the value objects of one section's bound controls for the section. A value that the
        parameter already holds (the control was refreshed from it, or the user's move has already
        gone through the control's own listener) is not handed on, so that a fetch is never echoed
        back to the instrument and a move is never sent twice.
    */
    class Value_Relay : public juce::Value::Listener
    {
    public:
        explicit Value_Relay (UIComponent_Section& s)
            : section (s)
        {
        }
        void valueChanged (juce::Value& value) override;
        void hand_on (juce::Value& value);
        UIComponent_Section& section;
        std::shared_ptr<int> alive = std::make_shared<int> (0);
    };
    /** Every value object of the section's bound controls. */
    static void for_each_value_source (UIComponent_Section& section, const std::function<void (juce::Value&)>& fn);
    /** Every section among the component's descendants, parents before their children. */
    static void for_each_section_within (juce::Component& parent, const std::function<void (UIComponent_Section&)>& fn);
    std::vector<std::unique_ptr<Value_Relay>> value_relays;
    juce::Component* page_for_view (int for_view);

    // Listener hub and note sources
    /** The part's channel on the instrument's port (1-16), -1 when it has none. */
    int channel_of_part_number (int part);
    void set_category_or_genre (bool genre, int index);
    bool play (int status_kind, int channel, int data1, int data2);
    bool send (int status_kind, int channel, int data1, int data2, bool only_if_changed);
    qdk_midi::ArpRepeat* arp_engine();
    //============================================================================== XY pads
    /** The random parameter groups the pad menu offers: this system's application names none. */
    struct XY_Random_Source : public XYPanel::Listener
    {
        juce::StringArray get_random_groups() override { return {}; }
        qdk_midi::Parameter* get_random_parameter (const juce::String&, bool) override { return nullptr; }
    };
    /** The constructor's part: the panel exists, hidden, with the window as its listener. */
    void build_xy_panel();
    /** The view construction's part: names, interfaces, and the side panel's XY tab. */
    void attach_xy_panel();
    void save_xy_state (juce::PropertySet& properties);
    void restore_xy_state (juce::PropertySet& properties);
    void store_xy_extras (qdk_midi::Preset& patch);
    void get_xy_mappings (MappingInfo& out);
    XY_Random_Source xy_random_source;
    std::unique_ptr<XYPanel> xy_panel;
    mutable std::mutex xy_lock;
    XY_Set xy_patch_set;
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainGUI_Base)
};
} // namespace qdk_gui
