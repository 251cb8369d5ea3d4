#pragma once

#include "gui/browser/Favourites.h"
#include "gui/browser/PresetBrowser.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/perform/RandMorphControls.h"

#include <array>

namespace qdk_app
{
class MainGUI_Interface;
class Presets_Interface;
} // namespace qdk_app

namespace qdk_gui
{
/** The main window's side panel: a column of tab buttons that chooses what the side area shows
    (nothing, the settings page, the XY pads and performance controls, the randomiser and morph
    controls, the favourites, the patch browser or the MIDI monitor). It holds the randomiser, the
    morph view, the favourites and the browser itself; the settings page, the XY pads, the
    performance controls and the MIDI monitor belong to the main window, which hands them over
    with set_owner_view.

    The favourites' store and clear land here: the global list is then written to
    "favourites.xml" in the application's data folder, the plug-in's own list travels in the
    plug-in state and is never written to a file.

    Message thread only.
*/
class SubPanel : public UIComponent_Base,
                 public juce::Button::Listener,
                 public RandControls::Listener,
                 public MorphControls::Listener,
                 public Favourites::Listener
{
public:
    /** The main window's side of the panel. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The side area is to be shown (any tab but "Hide") or hidden. */
        virtual void show_sub_panel (bool show) = 0;
        /** The "Hide" tab was chosen. */
        virtual void sub_panel_closed (bool) = 0;
    };

    // The views the tabs stand for; the ids without a button are shown as parts of others.
    static constexpr int tab_hide = 0;
    static constexpr int tab_settings = 1;
    static constexpr int tab_xy = 2;
    static constexpr int tab_perf = 3;
    static constexpr int tab_xy_perf = 4;
    static constexpr int tab_rand = 5;
    static constexpr int tab_morph = 6;
    static constexpr int tab_rand_morph = 7;
    static constexpr int tab_favourites = 10;
    static constexpr int tab_browse = 11;
    static constexpr int tab_monitor = 12;

    static constexpr int button_radio_group = 1;
    static constexpr const char* favourites_file_name = "favourites.xml";
    static constexpr const char* favourites_list_tag = "Favourites";

    SubPanel (qdk_app::MainGUI_Interface* main_gui, Listener* listener);
    ~SubPanel() override;

    /** A view of the main window that a tab shows: tab_settings, tab_xy, tab_perf or tab_monitor.
        The panel lays it out and shows or hides it, and never owns it.
    */
    void set_owner_view (int tab_id, juce::Component* view);

    void ui_post_create() override;
    void buttonClicked (juce::Button* button) override;
    /** Shows the views of the current tab and hides the others. */
    void enable() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    void rand_exclude_changed (bool exclude_on) override;
    void morph_exclude_changed (bool exclude_on) override;

    void store_favourite (int index, bool plugin) override;
    void store_favourite (int index, bool plugin, const qdk_midi::Preset* source) override;
    void clear_favourite (int index, bool plugin) override;
    void recall_favourite (int index, bool plugin) override;

    /** The tab buttons from top to bottom, with the tab each stands for. */
    std::array<std::pair<MyTextButton*, int>, 7> get_tab_buttons();

    qdk_app::MainGUI_Interface* main_window = nullptr;
    /** The two displays that follow single-part editing: on outside the main window's multi mode. */
    std::array<bool, 2> single_part_display{true, true};
    int tab = tab_hide;
    RandControls rand_controls;
    MorphControls morph_controls;
    Favourites favourites;
    PresetBrowser browser;
    MyTextButton hide_button, settings_button, xy_button, rand_morph_button, favourites_button, browse_button,
        monitor_button;
    juce::Label rand_label, morph_label;
    bool has_xy = false, has_perf = false, has_rand = false, has_morph = false, has_presets = false, has_setup = false,
         has_favourites = false, has_patch_browse = false;
    Listener* listener = nullptr;

private:
    /** The favourites list that `plugin` names, or null. */
    qdk_app::Presets_Interface* favourites_list (bool plugin);
    /** Writes the global favourites; false when there is nowhere to write them or the write failed. */
    bool save_global_favourites();
    void set_marking_modes();
    /** The "MIDI Monitor" tab is offered when the application shows the monitor. */
    bool shows_monitor_tab();
    /** The tab row is as high as the main window's button bar. */
    int tab_row_height();

    juce::Component::SafePointer<juce::Component> settings_view, xy_view, perf_view, monitor_view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubPanel)
};
} // namespace qdk_gui
