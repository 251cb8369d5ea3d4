#pragma once

#include "app/Mapping_Interface.h"
#include "gui/controls/Radio.h"
#include "gui/controls/Touch_Base.h"
#include "gui/controls/UIControl.h"
#include "params/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qdk_app
{
class AudioApp_Interface;
class AppState;
class MainGUI_Interface;
} // namespace qdk_app

namespace qdk_midi
{
class MIDIProcessor;
class Parameters;
} // namespace qdk_midi

namespace qdk_gui
{
/** The base of every panel of the editor: the links to the application object, the main window and
    the MIDI processor, the controls bound to parameters and the road each of their moves takes to
    the instrument or the host, the child panels that take the set-up calls, a flex layout with
    nested rows, the background, and the panel's side of the colour picker.

    Message thread only.
*/
class UIComponent_Base : public juce::Component,
                         public juce::Slider::Listener,
                         public qdk_app::Mapping_Interface,
                         public Touch_Base::Listener,
                         public juce::ChangeListener,
                         public juce::ComponentListener,
                         public qdk_midi::UIListener,
                         public App_Provider,
                         public Control_Owner
{
public:
    explicit UIComponent_Base (const juce::String& name);
    UIComponent_Base (qdk_app::AudioApp_Interface* application, const juce::String& name);
    ~UIComponent_Base() override;

    //============================================================================== links
    /** The application object: the one given, else the one the parent chain knows (stored once found). */
    qdk_app::AudioApp_Interface* get_app() override;
    qdk_app::MainGUI_Interface* get_main_gui();
    qdk_midi::MIDIProcessor* get_midi_processor();
    /** The parameter set of the MIDI processor, or null. */
    qdk_midi::Parameters* get_parameters();

    //============================================================================== virtual slots
    virtual void set_interfaces (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor);
    virtual void set_part (int part_in, bool to_children);
    virtual void ui_post_create();
    virtual void set_channel (int channel_in) { channel = channel_in; }
    /** Binds the control to the parameter at index; false when it is already bound, the index is
        not in the set or the parameter's MIDI slot holds another control. pass_through is not read.
    */
    virtual bool attach_control (juce::Component* control, int index, int pass_through, int port_in);
    /** attach_control for the parameter at path; port -1 takes the panel's port. */
    virtual bool attach_control_by_path (juce::Component* control, const juce::String& path, int port_in,
                                         int pass_through);
    virtual void enable() {}
    /** Subclasses lay themselves out for the mode (-1 keeps the current one) and answer four numbers. */
    virtual std::vector<int> get_xy_pair_default (int mode);
    virtual std::vector<int> get_xy_single_default();
    virtual void layout_flex();
    virtual void relayout() { resized(); }
    /** The after-change step of control_moved; the base does nothing. */
    virtual bool value_changed (int index, int value);
    /** True as soon as one child panel has edits. */
    virtual bool is_dirty (bool flag);
    virtual void post_fetch() {}
    virtual int clear_layout();
    /** The second after-change step, run only while the setting "select_control_all" is 1. */
    virtual void control_all (qdk_midi::Parameter* parameter, int value);
    /** Section panels answer from their parameters; plain panels never have edits of their own. */
    virtual bool is_section_dirty (bool) { return false; }

    //============================================================================== the edit road
    /** Empties the control map and frees the MIDI slots of the bound controls, so that the
        parameters can take other controls (a rebuild of the panel's controls, the panel going).
    */
    void detach_controls();

    /** The parameter index bound to the control, -1 when it is not bound. */
    int find_control_index (juce::Component* control);

    /** Carries a move of a bound control to its parameter, the instrument or the host, and runs the
        after-change steps; false when nothing was sent (see the panel guide).
    */
    bool control_moved (int index, int value, bool from_user) override;
    bool attach_to_parameter (juce::Component& control, int parameter_index, int channel) override;
    int parameter_index_of (const juce::String& path) override;

    void on_slider_changed (juce::Slider* slider);
    void on_combo_changed (juce::ComboBox* box);
    void on_radio_changed (Radio* radio);
    void on_toggle_changed (juce::Button* button);
    void on_text_changed (juce::Component* text_control);

    /** The 1-based channel of the parameter: the panel's channel for part -2, else the channel that
        the parameter's port gives its part; -1 when the port has none for it, 0 without the port.
    */
    int get_param_channel (const qdk_midi::Parameter& parameter);

    /** Set only by a developer chasing one parameter: control_moved then traces its moves. */
    static juce::String& trace_path();

    //============================================================================== layout
    /** Row n of the nested rows, made when missing; -1 appends a new row; other negatives give null. */
    juce::FlexBox* get_flex_row (int n);
    static void clear_flex_tree (juce::FlexBox& box);

    //============================================================================== colour picker
    /** What the colour picker's call-out holds, built apart from showing it. */
    struct Colour_Picker_Content
    {
        std::unique_ptr<juce::ColourSelector> selector;
        juce::Rectangle<int> selector_area;
        juce::Rectangle<int> callout_bounds;
    };

    /** Builds the picker's selector and the call-out's bounds for an area (empty: the default). */
    Colour_Picker_Content build_colour_picker (juce::Colour colour, juce::Rectangle<int>& area) const;

    /** Opens the colour picker in a call-out inside the panel; ignored while one is open. */
    void show_colour_picker (juce::Colour colour, int index, juce::Rectangle<int>& area,
                             std::function<void (int, juce::Colour)> on_change,
                             std::function<void (int, juce::Colour)> on_close);

    /** Takes a selector built by build_colour_picker as the open picker without showing it. */
    void adopt_colour_picker (juce::ColourSelector& selector, juce::Colour colour, int index,
                              std::function<void (int, juce::Colour)> on_change,
                              std::function<void (int, juce::Colour)> on_close);

    //============================================================================== framework
    void paint (juce::Graphics& g) override;
    void resized() override { layout_flex(); }
    void sliderValueChanged (juce::Slider* slider) override { on_slider_changed (slider); }
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    bool control_selected (juce::Component*, MappingMode, int, int) override { return false; }
    void long_press_clicked (juce::Component*) override {}
    void long_press_released (juce::Component*) override {}
    void alt_clicked (juce::Component*, const juce::String&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void componentBeingDeleted (juce::Component& component) override;
    void value_updated (int, qdk_midi::Parameter*, int) override {}

    static constexpr juce::uint32 flat_skin_colour = 0xff202020;
    static constexpr juce::uint32 gradient_light = 0xff282828, gradient_dark = 0xff101010;
    static constexpr int flat_skin = 3;
    static constexpr int picker_default_x = 0, picker_default_y = 50;
    static constexpr int picker_default_width = 500, picker_default_height = 350;
    static constexpr int picker_phone_width = 400, picker_phone_height = 250;
    static constexpr float callout_scale = 1.6f;

    qdk_app::AudioApp_Interface* app = nullptr;
    qdk_app::MainGUI_Interface* main_gui = nullptr;
    qdk_midi::MIDIProcessor* midi_processor = nullptr;
    juce::ColourSelector* colour_selector = nullptr; // not owned: the call-out owns it
    std::function<void (int, juce::Colour)> on_colour_changed;
    std::function<void (int, juce::Colour)> on_colour_closed;
    int colour_index = -1;
    juce::uint32 colour_value = 0;
    std::map<juce::Component*, int> control_map;
    std::vector<UIComponent_Base*> child_panels;
    int part = -1;
    int channel = -1;
    int port = 0;
    int margin_v = 2, margin_h = 0;
    int inset_v = 1, inset_h = 1;
    std::vector<std::unique_ptr<juce::FlexBox>> flex_rows;
    juce::FlexBox flex;

protected:
    /** The component that is the map's key for a control: the inner slider or combo box of a
        labelled control, else the control itself.
    */
    static juce::Component* map_key_of (juce::Component* control);

    /** The panel's settings object, else the process-wide one (either may be null). */
    qdk_app::AppState* get_settings();

private:
    /** The gradient background as last painted, with the area and pixel density it was made for. */
    juce::Image background;
    juce::Rectangle<int> background_area;
    float background_scale = 0.0f;
    /** Per map entry, the name of the parameter it was bound to (a rebuild of the set may give the
        same index to another parameter while the controls stay) and the control as it was passed.
    */
    struct Binding
    {
        juce::String name;
        juce::Component* control = nullptr;
    };
    std::map<juce::Component*, Binding> bindings;

    /** Points every map entry whose index now holds another parameter at the parameter of its
        name, or drops it; answers the index of the move being handled under the same rule.
    */
    int refresh_bound_indexes (int index_in_move);
    void forget_control (juce::Component* key);
    /** The parameter now at the control's index, or null. */
    qdk_midi::Parameter* bound_parameter (juce::Component* control);
    void detach_from (qdk_midi::MIDIProcessor* processor);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIComponent_Base)
};
} // namespace qdk_gui
