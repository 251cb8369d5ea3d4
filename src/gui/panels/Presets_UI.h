#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"
#include "library/Preset.h"
#include "midi/Bulk_Transfer_Job.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace qdk_midi
{
class Presets;
}

namespace qdk_app
{
class VoxarelleDynamicAlertWindow;
}

namespace qdk_gui
{
/** The patch grid of the phone and tablet patch page: the bound set's patches of one bank page,
    paged by the bar's layout. It stands in for the full preset viewer, which keeps this surface.
*/
class Patch_Page_Grid : public juce::Component
{
public:
    Patch_Page_Grid();

    void set_presets (qdk_midi::Presets* set) { presets = set; }
    void set_page_count (int pages);
    void fill_page (bool, int offset);
    void highlight (int index)
    {
        highlighted = index;
        repaint();
    }

    void paint (juce::Graphics& g) override;
    void resized() override;

    qdk_midi::Presets* presets = nullptr;
    qdk_midi::Preset::Listener* preset_listener = nullptr;
    int page_count = 1;
    int cells_per_page = 0;
    int offset = 0;
    int highlighted = -1;
    juce::Colour highlight_colour{0xff909090};
    juce::ToggleButton switch_button{"Switch"};
    juce::OwnedArray<juce::TextButton> page_buttons;
    juce::StringArray names;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Patch_Page_Grid)
};

/** The patch bar: the strip through which the user steps through the patches of one preset set,
    loads them into the editor and the instrument, stores and renames them. The main window holds
    one on the main bank (and the set of multis while multi-part editing is on); the tuning page
    holds one on the tuning tables. On the desktop it is a row (a strip host) or a small panel (the
    side panel); on the phone and tablet it is a compact strip that expands into the patch page.

    Message thread only; other threads reach it through posted command messages.
*/
class Presets_UI : public UIComponent_Base,
                   public juce::ComboBox::Listener,
                   public juce::Button::Listener,
                   public qdk_midi::Parameters::Listener,
                   public qdk_midi::Sysex_Processor::Listener,
                   public juce::DragAndDropContainer
{
public:
    using Discard_Check = std::function<bool (std::function<void (bool)>)>;
    using Bank_Fn = std::function<bool (qdk_midi::Presets*, int)>;

    /** The record that configures a bar; the bar keeps its own copy. */
    struct Options
    {
        bool show_fetch = true;
        bool show_store = true;
        bool show_store_to = true;
        bool show_upload = true;
        bool spare_flag = true;
        bool offer_burn = false;
        bool show_send = false;
        bool add_spacer = true;
        bool show_sysex = true;
        bool save_sysex_banks = true;
        bool show_audition_button = true;
        bool show_init = true;
        bool show_load_save = false;
        bool audition_xml_kind = false;
        bool show_extract = false;
        bool show_backup = false;
        bool show_restore = false;
        bool upload_by_request = false;
        bool strip_store_to = false;
        bool strip_load_save = false;
        bool bank_fetch_request = false;
        bool save_whole_list = false;
        bool tuning_list = false;
        int first_patch_number = 1;
        int quick_button_count = 0;
        int patches_per_transfer = 1;
        int patches_per_request = 1;
        juce::String load_patch_text;
        juce::String load_bank_text;
        juce::String save_bank_text;
        bool load_bank_has_banks = true;
        bool save_bank_has_all = false;
        /** Asked before the current patch is left, with the step that carries on (called with true
            when the edits may go); replaces the bar's own discard prompt.
        */
        Discard_Check discard_check;
        std::function<bool()> load_patch_fn;
        Bank_Fn load_bank_fn;
        Bank_Fn save_bank_fn;
    };

    /** What the bar asks of the window above it. The main window implements it; every answer
        has a harmless default, so that a bar without a window (the tuning page's) works alone.
    */
    class Host
    {
    public:
        virtual ~Host() = default;
        /** The user list of the browser's "User" pane, or null. */
        virtual qdk_midi::Presets* get_user_presets() { return nullptr; }
        /** Writes the user list to its file. */
        virtual bool store_user_bank() { return false; }
        /** The text of the edit page's patch-name field; empty when the page shows none. */
        virtual juce::String get_patch_name_text() { return {}; }
        /** The longest patch name the instrument keeps; -1: no limit. */
        virtual int get_name_limit() { return -1; }
        virtual void leave_ab_compare() {}
        virtual void refresh_after_patch_load() {}
        virtual void apply_extras (qdk_midi::Preset&) {}
        virtual void update_edited_state (bool) {}
        virtual void refresh_browser() {}
        virtual void refresh_macro_names() {}
        /** The randomiser's Undo has nothing left to undo. */
        virtual void disable_random_undo() {}
        /** The morph and randomiser preset selectors take the slot labels in a grid of 8 columns. */
        virtual void set_patch_selectors (const juce::StringArray&, int /*rows*/) {}
        virtual void browse_for_presets (qdk_midi::Presets*, Presets_UI*, int /*index*/, int /*offset*/,
                                         const juce::String& /*title*/)
        {
        }
        virtual void set_patch_page (bool) {}
        virtual void show_expanded_patch_view (bool) {}
        virtual int get_selector_offset() { return 0; }
        virtual juce::Colour get_highlight_colour() { return juce::Colour (0xff909090); }
    };

    //============================================================================== commands
    static constexpr int command_reload = 0;
    static constexpr int command_update_names = 1;
    static constexpr int command_select_pending = 3;
    static constexpr int command_load_pending = 4;
    static constexpr int command_modified = 5;
    static constexpr int command_not_modified = 6;

    static constexpr juce::uint32 dirty_colour = 0xff8b0000;
    static constexpr juce::uint32 clean_colour = 0xff555555;
    static constexpr juce::uint32 store_on_colour = 0xfff0f8ff;
    static constexpr juce::uint32 no_window_highlight = 0xff909090;

    /** Result ids of the discard prompt. Escape and closing the prompt give Cancel. */
    enum Discard_Answer
    {
        discard_cancel = 0,
        discard_ok = 1,
        discard_never_ask = 2
    };

    /** The store menu's ids. */
    static constexpr int store_item_current = 1, store_item_typed = 2, store_item_rename = 3;
    static constexpr int store_item_bank_base = 100, store_item_user_base = 100000;

    //============================================================================== construction
    /** The tuning page's form: a set of size patches in bank_count banks, one writable bank. */
    Presets_UI (int size, int bank_count);
    /** The main window's form; set may be null. */
    explicit Presets_UI (qdk_midi::Presets* set = nullptr);
    ~Presets_UI() override;

    void set_presets (qdk_midi::Preset::Listener* listener, bool, qdk_midi::Presets* set, int, const Options& options,
                      const juce::String&, bool);
    void attach_main_presets (juce::Component* owner, qdk_midi::Presets* set, const Options& options,
                              Discard_Check check);
    void set_multi_mode (bool banks);
    std::vector<int> update_controls (int mode);
    void enable() override;
    void layout_flex() override;
    void paint (juce::Graphics& g) override;
    void resized() override { layout_flex(); }

    //============================================================================== names and navigation
    void update_names (bool numbered);
    void show_index (int n);
    void select_item (int p);
    void set_item_name (const juce::String& name, int index);
    void inc_preset (bool by_bank);
    void dec_preset (bool by_bank);
    /** Asks whether the current patch's edits may go and calls then with the answer, maybe later. */
    void can_change_preset (std::function<void (bool)> then);
    void show_audition();
    void handleCommandMessage (int command) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    /** The discard prompt, built apart from showing it; the answers are Discard_Answer ids. */
    std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> build_discard_prompt() const;
    /** What the prompt's answer does, with the request that waited for it. */
    void discard_answered (int result, const std::function<void (bool)>& then);
    /** The prompt that is open now (any bar's), or null. */
    static juce::Component* get_open_prompt();

    //============================================================================== buttons
    void buttonClicked (juce::Button* button) override;
    /** A click with the modifiers given (buttonClicked reads the held ones). */
    void button_clicked (juce::Button* button, juce::ModifierKeys mods);
    void send_edit_buffer();
    void show_dirty_colour (bool dirty);
    /** The range Save Bank writes: {first, count}, {-1, -1} for the whole set. */
    std::pair<int, int> save_bank_range() const;
    /** Whether a bank button's click with the modifiers works on a folder. */
    bool wants_folder (const MyTextButton& button, juce::ModifierKeys mods) const;
    /** Whether Load Bank and Save Bank take their file kind from the viewer's toggles (phone and
        tablet, one of them on); with all off they work as on the desktop.
    */
    bool uses_file_toggles() const;

    //============================================================================== loading and storing
    void load_preset (int index, bool send, bool load_flag, bool show);
    void select_preset (int index, bool to_user);
    void do_store_preset (const juce::String& name, int index, bool to_user);
    void store_preset (int index, bool to_user);
    /** The store dialog for index (-1: the current patch), built apart from showing it. */
    std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> build_store_dialog (int index, bool to_user);
    void store_dialog_done (int result, const juce::String& name, int index, bool to_user);
    /** The Store button's menu, built apart from showing it, and what a choice in it does. */
    juce::PopupMenu build_store_menu();
    void store_menu_result (int result);
    void store_popup_menu();
    bool long_press_clicked_at (juce::Component* pressed);
    void long_press_clicked (juce::Component* pressed) override { long_press_clicked_at (pressed); }
    void set_expanded (bool on);
    /** Waits until the automatic uploads started by stores have ended. */
    bool wait_for_uploads (int timeout_ms);
    /** Uploads started by stores so far. */
    int get_upload_count() const noexcept { return uploads_started.load(); }

    //============================================================================== listeners
    void dirty_state_changed (bool edited, qdk_midi::Parameter* changed) override;
    /** Marks the Store buttons as edited or not, by a posted command, unless they already show
        (or are about to show) that state.
    */
    void mark_modified (bool edited);
    void name_received (const juce::String& name) override;
    void tuning_received (int index) override;

    //============================================================================== the older callers' names
    /** Loads index after the discard check; true when it was loaded at once. */
    bool change_preset (int index);
    void refresh_names() { update_names (numbered); }
    bool is_modified() const noexcept { return store_marked; }
    bool is_expanded() const noexcept { return expanded; }

    //============================================================================== layout helpers
    /** Viewer pages for a set size on a phone or a tablet. */
    static int viewer_pages (int size, bool phone);
    /** Columns and rows of the name grid for a page of count entries. */
    static std::pair<int, int> name_grid (int count, bool phone, bool tablet);
    /** Rows of the morph and randomiser selectors for count patches (8 columns). */
    static int selector_rows (int count);
    /** Rows of the upload slot grid for n slots (8 columns). */
    static int upload_rows (int n);

    Host* get_host();
    juce::Component* get_window();
    bool is_small() const;
    bool is_perform();

    //============================================================================== members
    qdk_midi::Preset::Listener* preset_listener = nullptr;
    Discard_Check discard_check;
    Options options;
    qdk_midi::Presets* presets = nullptr;
    Patch_Page_Grid viewer;
    qdk_midi::Presets* main_presets = nullptr;
    int bank_count = 0;
    int writable_banks = 0;
    bool show_banks = false;
    int per_bank = 0;
    juce::String current_name;
    bool expanded = false;
    bool in_strip = false;
    bool loading = false;
    bool store_marked = false;
    bool send_marked = false;
    bool arrow_open = false;
    int layout_mode = 0;
    int current_index = -1;
    int current_bank = 0;
    int pending_index = -1;
    int kind = -1;
    int part_index = -1;
    int selected_part = -1;
    bool numbered = true;
    std::function<void()> init_hook;
    /** Set by a window (or a test) that is not the MIDI processor's main window. */
    Host* host = nullptr;

    MultiCombo name_combo{"PresetNames"};
    MyTextButton store_button{"Store"};
    MyTextButton store_to_button{"Store To"};
    MyTextButton load_bank_button{"Load Bank"};
    MyTextButton save_bank_button{"Save Bank"};
    MyTextButton load_sysex_patch_button{"Load Sysex Patch"};
    MyTextButton save_sysex_patch_button{"Save Sysex Patch"};
    MyTextButton load_button{"Load"};
    MyTextButton save_button{"Save"};
    MyTextButton init_button{"Init"};
    MyTextButton fetch_button{"Fetch"};
    MyTextButton extract_sounds_button{"Extract Sounds"};
    MyTextButton extract_pattern_button{"Extract Pattern"};
    MyTextButton next_button{"+"};
    MyTextButton previous_button{"-"};
    MyTextButton upload_button{"Upload"};
    MyTextButton send_button{"Send"};
    MyTextButton load_sysex_bank_button{"Load Sysex Bank"};
    MyTextButton save_sysex_bank_button{"Save Sysex Bank"};
    MyTextButton audition_button{"Audition"};
    MyTextButton upload_all_button{"Upload All"};
    MyTextButton fetch_all_button{"Fetch All"};
    MyTextButton init_all_button{"Init All"};
    juce::Label patch_number_label{"Patch Num", "0"};
    MyTextButton patches_button{"Tablet"};
    MyTextButton expand_button{""};
    MyTextButton reload_button{"Reload"};
    MyTextButton backup_button{"Backup"};
    MyTextButton restore_button{"Restore"};
    MultiCombo bank_combo{"PresetBanks"};
    MultiCombo upload_patch_combo{"UploadPreset"};
    MultiCombo upload_bank_combo{"UploadBank"};

    /** The name list under the name the tuning page knows it by. */
    juce::ComboBox& preset_selector = name_combo;

    /** Flows the bar starts but which live elsewhere (menus of fetch, init, upload and files);
        unset ones do nothing.
    */
    std::function<void (juce::Button*, juce::ModifierKeys)> on_unhandled_button;

    /** Takes a bank file flow ("load_bank", "save_bank", "load_sysex_bank", "save_sysex_bank")
        with its folder flag and range before the file dialogs open; true: handled.
    */
    std::function<bool (const juce::String&, bool, int, int)> file_hook;

    //============================================================================== the preset viewer
    /** The touch layouts' patch grid as the bar drives it. The viewer itself belongs to a higher
        layer; the window gives the bar one through set_viewer, which then takes the place of the
        plain grid above.
    */
    class Viewer
    {
    public:
        virtual ~Viewer() = default;
        virtual void bind_presets (qdk_app::Preset_Interface::Listener* listener, qdk_midi::Presets* list,
                                   int pages) = 0;
        virtual void fill_page (bool refresh_current, int base) = 0;
        virtual void set_current (int index) = 0;
        virtual void set_highlight_colour (juce::Colour colour) = 0;
        virtual bool is_sysex_on() const = 0;
        virtual bool is_single_on() const = 0;
        virtual bool is_folder_on() const = 0;
        virtual juce::Component& get_component() = 0;
    };

    /** Makes the viewer the bar's patch grid (null goes back to the plain one). */
    void set_viewer (std::unique_ptr<Viewer> v);
    /** The component that shows the patch grid now: the viewer, else the plain grid. */
    juce::Component& viewer_component() { return full_viewer != nullptr ? full_viewer->get_component() : viewer; }
    std::unique_ptr<Viewer> full_viewer;
    //==============================================================================

    //============================================================================== files: the Load and Save menus
    /** Item ids of both file menus; the bank items add the bank chosen in their submenu. */
    static constexpr int file_item_patch = 1, file_item_sysex_patch = 2, file_item_bank = 100,
                         file_item_sysex_bank = 200, file_item_folder = 300, file_item_sysex_folder = 400;
    static constexpr const char* no_patch_image_title = "Load Bank";
    static constexpr const char* no_patch_image_text =
        "This patch list has no patch image: no bank can be loaded into it.";

    /** The file-type choice of the phone and tablet layouts ("Single", "Sysex", "Folder"), set by the
        patch view that shows the toggles; the bank flows read it there.
    */
    struct File_Type_Toggles
    {
        bool single = false, sysex = false, folder = false;
    };
    File_Type_Toggles file_toggles;

    juce::PopupMenu build_save_menu();
    juce::PopupMenu build_load_menu();
    void save_popup_menu();
    void load_popup_menu();
    void add_bank_submenu (juce::PopupMenu& menu, const juce::String& title, int base_id, bool with_all);
    void save_menu_result (int id);
    void load_menu_result (int id);
    void process_save_preset (bool xml);
    void process_save_bank (bool xml, bool folder, int bank);
    void process_load_preset (bool xml);
    void process_load_bank (bool xml, bool folder, int bank);
    /** What the bar does with a patch just read into the edit buffer: panels, instrument, dirty state. */
    void apply_loaded_patch();

    //============================================================================== transfers
    // Fetching, initialising and uploading patches (Presets_UI_Transfer*.cpp).

    /** A transfer of several patches as a flow asks for it; the task is built from it. */
    struct Transfer_Request
    {
        qdk_midi::Bulk_Transfer_Job::Cmd cmd = qdk_midi::Bulk_Transfer_Job::Cmd::init;
        int count = 0;
        juce::String title;
        int part = 0;
        int first_bank = -1;
        int second_bank = -1;
        std::vector<int> indices;
        /** A single upload's image (the edit buffer's), sent instead of a library patch. */
        std::vector<juce::uint8> image;
    };
    /** A task's end: whether every item succeeded, and the item it stopped at. */
    using Transfer_Done = std::function<void (bool success, int current)>;

    static constexpr int transfer_item_current = 1, transfer_item_all = 2, transfer_item_bank_base = 3;
    static constexpr int upload_item_bank_base = 100, upload_item_slot_base = 100000;

    void fetch_patch (bool all, int bank);
    void init_patch (bool all, int bank, std::vector<int> indices, std::function<void()> done);
    void init_current (int variant, int index);
    void upload_patch (bool all, int index, int bank, int dest_bank, std::vector<int> indices);
    void upload_single (int index, int dest_bank, bool burn);
    void upload_multiple (int bank, int dest_bank, std::vector<int> indices, bool burn);

    /** The Fetch, Init and Upload menus, built apart from showing them, and what a choice does. */
    juce::PopupMenu build_fetch_menu();
    juce::PopupMenu build_init_menu();
    juce::PopupMenu build_upload_menu();
    void fetch_menu_result (int result);
    void init_menu_result (int result);
    void upload_menu_result (int result);
    void fetch_popup_menu();
    void init_popup_menu();
    void upload_popup_menu();

    /** Fetch, Init and Upload buttons and their long presses; false for any other button. */
    bool transfer_button_clicked (juce::Button* button, bool long_press);

    /** How the flows ask (answer: 1 for the first button, 2 for the second, 0 for the last or a
        closed box) and tell; unset, the alert windows do. Tests answer through them.
    */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> transfer_ask;
    std::function<void (const juce::MessageBoxOptions&)> transfer_tell;
    /** Starts a task for the request; unset, a BulkPresetTask with its progress window. */
    std::function<void (const Transfer_Request&, Transfer_Done)> transfer_starter;
    /** Replaces the initialisation of one patch: it decides how (it may ask) and calls the
        continuation with the variant. The main window sets it while multi-part editing is on.
    */
    std::function<void (std::function<void (int)>)> init_variant_hook;

private:
    void ask_transfer (const juce::MessageBoxOptions& options, std::function<void (int)> answer);
    void tell_transfer (const juce::MessageBoxOptions& options);
    void start_transfer (const Transfer_Request& request, Transfer_Done done);
    void fetch_confirmed (bool all, int bank, const juce::String& text);
    void fetch_finished (bool success, int current, const Transfer_Request& request);
    void init_confirmed (bool all, int bank, std::vector<int> indices, std::function<void()> done,
                         const juce::String& text);
    void init_finished (std::function<void()> done);
    void upload_confirmed (bool all, int index, int bank, int dest_bank, std::vector<int> indices,
                           const juce::String& text, const juce::String& confirm);
    juce::String transfer_device_name();
    int transfer_part() const;

private:
    void construct (int size, int banks, int writable);
    /** Runs load, which leaves the current patch for one chosen in a list, once the discard check
        allows it; when it does not, the lists show the current patch again.
    */
    void leave_for (std::function<void()> load);
    void hide_unplaced();
    /** Shows bank's page silently and selects entry there, which loads that patch alone. */
    void step_to (int bank, int entry);
    void apply_common_visibility();
    void read_attributes_file (qdk_midi::Presets& set);
    void upload_stored_patch (qdk_midi::Preset& patch, int index);
    void load_bank (bool folder);
    void load_sysex_bank (bool folder);
    void apply_current_patch (int part);
    //------------------------------------------------------------------------------ files
    /** The edit buffer with the parameters' values and the bar's name; null without a set. */
    qdk_midi::Preset* prepare_edit_buffer (bool with_index);
    void save_edit_buffer (bool as_sysex);
    void load_single_patch (bool xml);
    void load_bank_sysex (int bank, bool folder, bool browse);
    void load_bank_single (bool browse);
    void reload_after_bank_load (bool current_of_set);
    qdk_midi::Parameters* edit_parameters();
    qdk_app::AppState* settings_state();
    bool flag (const char* name);

    /** The controls the last layout pass placed; laid_out once a pass ran with a window. */
    std::set<juce::Component*> placed;
    bool laid_out = false;

    /** The state of the last mark command posted and not yet run (1 edited, 0 not), else -1. */
    int posted_mark = -1;
    /** Set while a step that has already asked the discard check selects its patch. */
    bool change_agreed = false;

    juce::ThreadPool upload_pool{1};
    std::atomic<int> uploads_started{0};
    std::shared_ptr<int> alive = std::make_shared<int> (0);
    juce::Component::SafePointer<juce::Component> open_store_dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Presets_UI)
};
} // namespace qdk_gui
