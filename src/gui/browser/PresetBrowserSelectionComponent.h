#pragma once

#include "app/BrowserDB_Interface.h"
#include "gui/browser/BrowserRules.h"
#include "gui/browser/FileBrowserComponent.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/panels/UIComponent_Base.h"

#include <functional>
#include <map>
#include <vector>

namespace qdk_midi
{
class Preset;
class Presets;
} // namespace qdk_midi

namespace qdk_audio_app
{
class BrowserDB;
}

namespace qdk_gui
{
/** What a browser pane filters by; the owning browser writes it from its filter boxes. */
struct BrowserFilter
{
    int bank = -1;
    int category = -1;
    bool own_categories = false;
    int genre = -1;
    bool own_genres = false;
    int rating = browser_rules::rating_any;
    int path = -1;
    juce::String name_text;
    std::map<juce::String, int> user_fields;
};

/** The grid settings the owning browser keeps and copies into its panes. */
struct BrowserGridSettings
{
    juce::StringArray first_list;
    int columns = 8;
    int second_value = 8;
    int rows = 8;
    int fourth_value = 8;
    int fifth_value = 8;
    int cell_width = 100;
    int cell_height = 25;
    int font_height = -1;
    int organiser_text_value = 9;
    int last_value = 16;
    bool flag_a = false, flag_b = false, flag_c = false;
    juce::StringArray second_list;
};

/** One pane of the preset browser: a grid of the patches of one source (the current collection,
    the browser database, files on disk or the browser's user bank), filtered, coloured and chosen.
    What the user does goes to the main window (Listener) and to the owning browser
    (BrowserListener). Its sources are split by responsibility: construction, listing and layout
    here; the right-click menu and rename in _Menu; user banks in _UserBanks.

    Message thread only.
*/
class PresetBrowserSelectionComponent : public UIComponent_Base,
                                        public juce::Button::Listener,
                                        public juce::ComboBox::Listener,
                                        public SelectionComponent::Listener,
                                        public juce::Label::Listener,
                                        public FileBrowserComponent::Listener
{
public:
    using Entry = qdk_app::BrowserDB_Interface::Entry;

    /** The main window's side of a pane. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void select_in_bar (int index, bool bank_command, bool refresh_names) = 0;
        virtual void load_browser_entry (const Entry* entry, bool apply) = 0;
        virtual void load_preset (qdk_midi::Preset* patch) = 0;
        virtual void add_favourite (int slot, bool plugin, qdk_midi::Preset* patch) = 0;
        virtual void init_patches (bool all, int bank, const std::vector<int>& indexes, std::function<void()> done) = 0;
        virtual void upload_patches (bool all, int bank, const std::vector<int>& indexes, bool flag,
                                     std::function<void()> done) = 0;
        virtual void show_category (int index, int category) = 0;
        virtual void show_genre (int index, int genre) = 0;
        virtual void show_rating (int index, int rating) = 0;
        virtual void refresh_bar() = 0;
        virtual void set_organiser (bool on) = 0;
        virtual void show_name (const juce::String& name) = 0;
        virtual void user_field_chosen (int field, const std::vector<int>& indexes, std::function<void()> done) = 0;
        virtual void browser_hook (const juce::String& name, qdk_midi::Presets* bank) = 0;
        virtual void browser_mode_changed (const juce::String& mode) = 0;
        virtual void rename_item (int index, const juce::String& name) = 0;
    };

    /** The owning browser's side of a pane. */
    class BrowserListener
    {
    public:
        virtual ~BrowserListener() = default;
        virtual void source_changed (PresetBrowserSelectionComponent* pane, int source) = 0;
        virtual void filter_counts_changed (PresetBrowserSelectionComponent* pane,
                                            const std::vector<int>& category_counts,
                                            const std::vector<int>& genre_counts, const std::vector<int>& rating_counts,
                                            const std::vector<std::vector<int>>& user_field_counts) = 0;
        virtual void selection_changed (PresetBrowserSelectionComponent* pane, int index) = 0;
        virtual void pane_changed (PresetBrowserSelectionComponent* pane) = 0;
        virtual void clear_user_bank (const std::vector<int>& indexes) = 0;
        virtual void refresh_other_pane (PresetBrowserSelectionComponent* pane) = 0;
    };

    // Colour modes.
    static constexpr int colour_by_source = 0;
    static constexpr int colour_none = 1;
    static constexpr int colour_external = 2;
    static constexpr int colour_patch_state = 3;
    static constexpr int colour_category = 4;
    static constexpr int colour_genre = 5;

    // Menu item ids.
    static constexpr int menu_rename = 1;
    static constexpr int menu_copy = 2;
    static constexpr int menu_paste = 3;
    static constexpr int menu_rating_first = 16;
    static constexpr int menu_favourite = 32;
    static constexpr int menu_plugin_favourite = 64;
    static constexpr int menu_category = 128;
    static constexpr int menu_genre = 192;
    static constexpr int menu_init_selected = 256;
    static constexpr int menu_init_all = 257;
    static constexpr int menu_init_bank = 258;
    static constexpr int menu_upload_selected = 384;
    static constexpr int menu_upload_all = 385;
    static constexpr int menu_upload_bank = 386;
    static constexpr int menu_user_field = 1024;

    static constexpr auto left_drag_description = "PresetBrowser";
    static constexpr auto right_drag_description = "PresetOrganiser";
    static constexpr auto empty_patch_name = "[Empty]";
    static constexpr auto user_folder_name = "user";
    static constexpr juce::uint32 name_label_background = 0xff3c3c3c;

    PresetBrowserSelectionComponent (const juce::String& name, juce::OwnedArray<qdk_midi::Preset>& clipboard,
                                     const juce::Array<juce::Colour>& category_colours,
                                     const juce::Array<juce::Colour>& genre_colours, bool right_pane);
    ~PresetBrowserSelectionComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void ui_post_create() override;
    void enable() override;

    /** Rebuilds the grid for the current source and filter. */
    void refresh();
    void set_colour_mode (int mode);
    void set_draggable (bool on);
    /** The collection behind the source: the current one, or the user bank. */
    qdk_midi::Presets* get_presets();
    /** Chooses a source as the source box does. */
    void set_source (int new_source);

    juce::Array<juce::Colour> get_cell_colours (const juce::StringArray& items, int first, int count);
    void item_selected (SelectionComponent* grid, int position, const juce::String& text, int modifiers);

    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void labelTextChanged (juce::Label* label) override;
    void file_auditioned (const juce::String& patch_name) override;
    void transfer_done() override;

    //============================================================================== menu and rename
    /** The cells the menu acts on: the selection when it holds two or more, else the clicked cell. */
    std::vector<int> menu_cells (int position) const;
    /** Builds the menu for the clicked cell. */
    juce::PopupMenu build_menu (int position, const juce::String& text);
    /** Builds and shows the menu; the answer goes to menu_result. */
    void show_rhm (int position, const juce::String& text);
    void menu_result (int result, const std::vector<int>& positions, int clicked);
    /** Opens the rename dialog for patch index of the pane's collection. */
    void rename (int index);
    /** What the dialog's "Ok" does. */
    void rename_done (int index, const juce::String& new_name);
    int get_attribute (int kind, int position, bool patch_source);
    void set_attribute (int kind, const std::vector<int>& positions, int value, bool patch_source);
    bool has_own_categories();
    bool has_own_genres();
    juce::StringArray get_category_names();
    juce::StringArray get_genre_names();

    //============================================================================== user banks
    juce::File get_user_folder();
    void refresh_user_banks (bool load_first, bool clear_selection, const juce::String& select);
    void load_user_bank (const juce::String& name);
    /** Writes the user bank back to the file it was loaded from or last written to; without one,
        under the name label's name (asking first when that names a stored bank), or a free
        "Bank n" when the label is empty, which the bank box then lists and the label shows.
        False, with a warning, when nothing can be written (a refused name).
    */
    bool store_user_bank (bool show_notice);
    /** Writes the user bank under the name; false when the name cannot be a file name. */
    bool write_user_bank (const juce::String& bank_name, bool show_notice);
    /** Save: asks first when a stored bank of the typed name other than the one loaded exists. */
    void save_clicked();
    void new_clicked();
    void delete_clicked();
    /** The bank file of a typed or listed name, or none when the name cannot be a file name. */
    juce::File user_bank_file (const juce::String& bank_name);

    //============================================================================== state
    int source = browser_rules::source_internal;
    int colour_mode = colour_patch_state;
    bool organiser = false;
    bool right_pane = false;
    bool draggable = false;
    BrowserGridSettings grid_settings;
    BrowserFilter filter;
    std::vector<int> shown_indexes;
    juce::StringArray entry_keys;
    std::vector<bool> in_internal_bank;
    juce::String current_entry;
    int transfer_target = 0;
    qdk_midi::Presets* user_bank = nullptr;
    Listener* listener = nullptr;
    BrowserListener* browser_listener = nullptr;
    /** The main window shows full screen: the left pane then lists twice the rows. */
    bool full_screen = false;

    juce::OwnedArray<qdk_midi::Preset>& clipboard;
    const juce::Array<juce::Colour>& category_colours;
    const juce::Array<juce::Colour>& genre_colours;

    MultiCombo source_box{"Mode"};
    MyTextButton new_button{"New"}, export_button{"Export"}, save_button{"Save"}, delete_button{"Delete"};
    MyLabel name_label{"Path"};
    MultiCombo bank_box{"Bank"};
    MultiCombo user_bank_box{"Bank"};
    MyTextButton transfer_button{">>"};
    SelectionComponent grid{"Presets"};
    FileBrowserComponent file_browser;

private:
    qdk_audio_app::BrowserDB* get_db();
    /** The current collection of the application. */
    qdk_midi::Presets* get_current_presets();
    /** The patch a position of the Internal or User source shows, loaded; null past the end. */
    qdk_midi::Preset* patch_at (int position, bool load);
    /** The patch index a position stands for (Internal: through shown_indexes); -1 past the end. */
    int patch_index_at (int position) const;
    void refresh_internal();
    void refresh_external();
    void refresh_user();
    void apply_grid (juce::StringArray items);
    /** A copy of patch source made for the clipboard or the drag list at position index. */
    std::unique_ptr<qdk_midi::Preset> make_copy (const qdk_midi::Preset& source, int index);
    void copy_cells (const std::vector<int>& positions);
    void paste_at (int first_target);
    void update_bank_box();

    bool bank_box_listening = false;
    juce::String loaded_user_bank;

    friend class PresetBrowser;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserSelectionComponent)
};
} // namespace qdk_gui
