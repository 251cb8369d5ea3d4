#pragma once

#include "editions/zorva/ZorvaMIDIProcessor.h"
#include "editions/zorva/panels/SynthMain.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/panels/Audition.h"
#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "app/Randomiser_Interface.h"
#include "audio_app/AudioApp_Base.h"
#include "gui/perform/CustomLayout.h"
#include "gui/perform/PresetViewer.h"

#include <memory>

namespace qdk_gui
{
class PerformanceMixer;
}

namespace qdk_vx::Zorva
{
class App;

/** The Zorvasynth edition's editor window: the generic main window with the edition's synth page
    as its only part page and the edition's status bar, the answers the edition gives to the
    window's questions, the program changes of the instrument followed in the editor, and a one-time
    notice that whole patches go to the instrument through one of its slots.
*/
class MainGUI : public qdk_gui::MainGUI_Base,
                public Program_Follower,
                public qdk_gui::Presets_UI::Host,
                public qdk_app::Randomiser_Interface
{
public:
    static constexpr int default_width = 1700;
    static constexpr int default_height = 850;
    static constexpr juce::uint32 panel_colour = 0xff503716;
    static constexpr int selector_font_height = 14;
    static constexpr int selector_option = 18;
    static constexpr int selector_spacing = -1;
    static constexpr const char* component_name = "ML_MainGUI";
    static constexpr const char* default_title = "2.0.4";
    static constexpr const char* notice_shown_key = "zorva_edit_preset_shown";
    static constexpr const char* notice_title = "Edit Buffer";
    static constexpr int os2_edit_slot = 1023;
    static constexpr int os1_edit_slot = 639;

    /** The window's options as the edition asks for them. */
    static Window_Options make_options();
    /** The performance mixer the window owns: one strip, named knobs. The edition's performance
        page takes no mixer, so it is never placed.
    */
    static std::unique_ptr<qdk_gui::PerformanceMixer> make_mixer();

    MainGUI (qdk_app::AudioApp_Interface* application, const juce::String& title, int bank_size, int bank_count);
    ~MainGUI() override;

    /** The edition's application object, or null when the window runs on another. */
    App* get_zorva_app();

    /** The text of the edit-buffer notice for the instrument's operating system. */
    static juce::String edit_buffer_notice (bool os2);

    //============================================================================== window
    qdk_app::AudioApp_Interface* get_app() override;
    bool get_part_page_value (juce::uint32& colour, int part) override;
    int get_selector_font_height() override { return selector_font_height; }
    int get_selector_option() override { return selector_option; }
    int get_selector_spacing() override { return selector_spacing; }
    juce::uint32 get_panel_colour() override { return panel_colour; }
    juce::uint32 get_dim_colour() override { return panel_colour; }
    void layout_edition_page (juce::Rectangle<int> area) override;
    void set_layout_page (int page) override;
    void set_view (int new_view) override;
    qdk_gui::SynthMain_Interface* get_current_part_page() override;
    int get_window_default_width() override { return default_width; }
    int get_window_default_height() override { return default_height; }
    void handleCommandMessage (int command_id) override;
    /** The first start's notice about the edit buffer follows the help when it closes. */
    void help_toggled (bool on) override;
    bool preset_changed (int kind, int index, const juce::String& name, bool a, bool b) override;

    //============================================================================== Program_Follower
    void follow_program (int slot) override;

    //============================================================================== the keyboard page
    /** The keyboard page's reset: the arpeggiator's latch goes to the instrument off, then back as
        it was, so that notes the instrument holds latched are let go.
    */
    void before_send() override;
    /** The second half of the reset: the latch as it was, once the latch-off patch is on its way. */
    void send_latch_when_taken (int held, juce::uint32 give_up_at);
    static constexpr const char* latch_path = "/arp/latch";
    /** How long the reset waits for the latch-off patch to be on its way before the next, and how
        often it looks; the message thread keeps running meanwhile.
    */
    static constexpr int latch_upload_wait_ms = 100;
    static constexpr int latch_upload_poll_ms = 4;

    //============================================================================== the patch bar's host
    juce::String get_patch_name_text() override { return synth_page.patch_name_editor.getText(); }
    int get_name_limit() override;
    void apply_extras (qdk_midi::Preset& patch) override { apply_patch_extras (patch); }
    void update_edited_state (bool) override { update_dirty_display (true, true); }
    void set_patch_page (bool on) override { set_patch_page_full (on); }
    /** The patch page's column starts where the page selector leaves room. */
    int get_selector_offset() override { return juce::jmax (0, get_content_left()); }
    /** The viewer marks the current patch in the application's highlight colour. */
    juce::Colour get_highlight_colour() override
    {
        auto* s = settings();
        return juce::Colour (s != nullptr ? s->theme_colour_b : qdk_gui::Presets_UI::no_window_highlight);
    }
    /** The window keeps no separate patch view: the status bar, which sizes itself around the bar's
        strip, is laid out again when the strip's arrow opens or closes.
    */
    void show_expanded_patch_view (bool) override
    {
        if (status_bar != nullptr)
            status_bar->resized();
    }

    //============================================================================== audition panel
    static constexpr int audition_x = 160, audition_y = 50, audition_width = 960, audition_height = 380;
    /** Binds the audition panel to the bar's set and shows it as a modal view until it is closed. */
    void browse_for_presets (qdk_midi::Presets* set, qdk_gui::Presets_UI* bar, int index, int offset,
                             const juce::String& kind_text) override;
    /** The panel, built hidden on first use for the bar's bank size and kept for the window's life. */
    qdk_gui::Audition& get_audition (qdk_gui::Presets_UI& bar);
    std::unique_ptr<qdk_gui::Audition> audition;

    //============================================================================== the bar's host: A/B, browsers
    /** The organiser's user bank, which its "User" source shows; null until the organiser exists. */
    qdk_midi::Presets* get_user_presets() override;
    /** The organiser's right pane writes the user bank to the file it is named after. */
    bool store_user_bank() override;
    /** Every section showing its A/B copy goes back to the edited values, without a send. */
    void leave_ab_compare() override;
    void refresh_after_patch_load() override { update_dirty_display (true, true); }
    /** A loaded patch has named the virtual macros: the pages show the names. */
    void refresh_macro_names() override { show_macro_names(); }
    /** The browsers that are on screen list the stored patch's new name. */
    void refresh_browser() override;
    //============================================================================== randomiser and morph (side panel)
    /** The patch list's slot labels go to the randomiser's and the morph panel's selectors. */
    void set_patch_selectors (const juce::StringArray& labels, int) override
    {
        if (side_panel == nullptr || app == nullptr || app->get_app_state() == nullptr)
            return;
        if (app->get_app_state()->get_flag ("has_rand"))
            side_panel->rand_controls.set_preset_names (labels);
        if (app->get_app_state()->get_flag ("has_morph"))
            side_panel->morph_controls.set_preset_names (labels);
    }
    bool randomise (int section, const juce::String& prefix, bool all_controls, bool send) override
    {
        return side_panel != nullptr && side_panel->rand_controls.randomise (section, prefix, all_controls, send);
    }
    /** A loaded patch has nothing to undo: the randomiser's "Undo" is switched off until its next step. */
    void disable_random_undo() override
    {
        if (side_panel != nullptr)
            side_panel->rand_controls.undo_button.setEnabled (false);
    }
    //============================================================================== viewer and custom page
    /** The touch layouts' patch page shows the preset viewer; the bar has it before it is bound. */
    void build_views (bool editor_page, const qdk_gui::Presets_UI::Options& options) override
    {
        if (presets_ui != nullptr && qdk_app::is_phone_or_tablet() && presets_ui->full_viewer == nullptr)
            presets_ui->set_viewer (
                std::make_unique<qdk_gui::PresetViewer> (*presets_ui, qdk_gui::PresetViewer::max_cells_per_page));
        // The "Custom" page on the application's store of custom layouts, built when first shown.
        if (auto* base = dynamic_cast<qdk_audio_app::AudioApp_Base*> (app);
            base != nullptr && base->get_custom_layouts() != nullptr &&
            dynamic_cast<qdk_gui::CustomLayout*> (custom_layout.get()) == nullptr)
            make_custom_layout = [this, base]() -> std::unique_ptr<juce::Component>
            {
                if (base->get_custom_layouts() == nullptr)
                    return {};
                return std::make_unique<qdk_gui::CustomLayout> (*app, *base->get_custom_layouts());
            };
        MainGUI_Base::build_views (editor_page, options);
    }
    //==============================================================================

    SynthMain synth_page;
    std::unique_ptr<qdk_gui::StatusBar> status_bar_owned;

    /** Whether the window is on screen (by default isShowing); the edit-buffer notice waits for it. */
    std::function<bool()> is_on_screen;

private:
    /** The edition's status bar, built on the window and its patch bar. */
    std::unique_ptr<qdk_gui::StatusBar> make_status_bar();

    void show_edit_buffer_notice();
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    bool notice_waiting = false;

    /** The window's keys (patch steps, ratings, Up and Down over a control) also come while
        nothing inside it has the keyboard focus: the top-level window hands on what it leaves.
    */
    struct Top_Level_Keys : juce::KeyListener
    {
        explicit Top_Level_Keys (MainGUI& owner_in)
            : owner (owner_in)
        {
        }
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
        MainGUI& owner;
    };
    Top_Level_Keys top_level_keys{*this};
    juce::Component::SafePointer<juce::Component> key_host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainGUI)
};
} // namespace qdk_vx::Zorva
