#pragma once

#include "gui/controls/MyTextButton.h"
#include "gui/controls/Selector_Base.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/perform/MorphControls.h"
#include "gui/perform/PerformControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qdk_gui
{
class PerformanceMixer;
class XYPanel;

/** The performance page, view 1 of the main window: a slider page (Macro, Mod or V-Macro), the
    window's "Perform" controls, the window's XY pads, a morph strip and, when the window hands one
    over, the mixer, with a row of buttons in the window's selector bar.

    A controller, not a container: it is never added to a parent and never painted. The window
    gives it bounds in the window's own coordinates, and it lays out components that are children
    of the window (the XY pads and the "Perform" controls are shared with the side panel).

    The window tells it what it cannot see from here through the hooks below: its own handler of
    selector clicks, its view, the side panel's content mode and the auto-save.

    Message thread only.
*/
class PerformanceView : public UIComponent_Base,
                        public Morph_Callback,
                        public SelectionComponent::Listener,
                        public Selector_Base::Listener
{
public:
    enum XY_Mode
    {
        mode_all = 0,
        mode_slider = 1,
        mode_xy = 2,
        mode_mixer = 3
    };

    enum Page
    {
        page_macro = 0,
        page_mod = 1,
        page_vmacro = 2
    };

    static constexpr int vmacro_count = 8;
    static constexpr juce::uint32 background = 0xffffc0cb;

    struct Sizes
    {
        static constexpr int gap = 2;
        static constexpr float morph_flex = 0.1f, column_flex_with_morph = 0.9f;
        static constexpr int morph_max_width = 50;
        static constexpr int morph_initial_width = 55, morph_initial_height = 535;
        static constexpr float row_flex = 2.0f;
        static constexpr int size_hint = 200;
    };

    PerformanceView (juce::Component* owner_unused, XYPanel* xy, PerformControls* perform, PerformanceMixer* mixer_in,
                     const juce::StringArray& macro_paths_in, const juce::StringArray& mod_paths_in,
                     bool has_vmacro_page);
    ~PerformanceView() override;

    //============================================================================== window hooks
    /** The window's own handler of a selector click; true when it took the click. */
    std::function<bool (juce::Button*)> window_handler;
    /** The window's current view mode. */
    std::function<int()> window_view;
    /** The side panel's content mode: 2 XY pads, 3 perform controls, 4 both. */
    std::function<int()> side_panel_content;
    /** The window's component, parent of every component the page lays out. */
    juce::Component* window = nullptr;

    //============================================================================== set-up
    void set_interfaces (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor) override;
    void create_selector (Selector_Base& selector, std::vector<MyTextButton*>, std::vector<MyTextButton*>,
                          std::vector<MyTextButton*>, bool) override;
    void selector_button_clicked (juce::Button* button) override { button_clicked (button); }
    /** What a click in the page's row does; answers true for Range, Banks, XY Global, Snap, Auto
        and for every click the window's own handler took.
    */
    bool button_clicked (juce::Button* button);

    //============================================================================== state
    void set_active (bool on);
    void set_xy_mode (int mode);
    void show_morph (bool on);
    void enable() override;
    void update_macro_names();
    void snapshot (bool take);
    void set_auto (bool on);
    void set_auto_home();
    void set_range_editing (bool on);

    /** The morph strip moved: morphs the "Perform" controls between the two slots its selectors
        show; false for another callback name.
    */
    bool morph_changed (const juce::String name, int position, int noise) override;
    void exclude_changed (bool on) override;

    /** The XY Patch grid's choice: the page selects nothing with it. A grid closed without any
        number chosen yet leaves the button named.
    */
    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (background)); }
    void resized() override;
    void long_press_clicked (juce::Component* c) override;
    int get_size_hint() const { return Sizes::size_hint; }

    //============================================================================== members
    XYPanel* xy_panel = nullptr;
    PerformControls macro_controls{"Macro"};
    PerformControls* perform_controls = nullptr;
    PerformControls mod_controls{"Mod"};
    PerformControls vmacro_controls{"V-Macro"};
    PerformanceMixer* mixer = nullptr;
    int xy_mode = mode_all;
    int saved_xy_mode = mode_all;
    int page = page_macro;
    juce::StringArray page_names;
    juce::StringArray macro_paths, mod_paths;
    bool active = false;
    bool morph_shown = false;
    bool select_mode = false;
    bool has_vmacro_page = false;
    int vmacro_colour_index = 0;
    int label_height = 0;

    MyTextButton all_button{"All"}, morph_button{"Morph"}, mixer_button{"Mixer"}, range_button{"Range"},
        banks_button{"Banks"}, select_button{"Select"}, xy_global_button{"XY Global"}, snap_button{"Snap"},
        auto_button{"Auto"}, sliders_button{"Sliders"};
    std::unique_ptr<TouchSelectButton> xy_patch_button;
    bool xy_patch_chosen = false;
    /** The desktop's empty cell where the touch layouts put "XY Patch". */
    juce::Component xy_patch_cell;
    /** The morph strip: the morph panel in its page form, between two slots of the "Perform"
        controls. The side panel's own morph panel blends patches and stays where it is.
    */
    MorphControls morph_controls;

    bool mixer_visible = false, macro_visible = false, perform_visible = false, mod_visible = false,
         vmacro_visible = false, xy_visible = false;

private:
    juce::Component::SafePointer<Selector_Base> selector;
    /** The page controls that exist, in the order Macro, Mod, V-Macro. */
    std::vector<PerformControls*> built_pages();
    PerformControls* reference_page();
};
} // namespace qdk_gui
