#pragma once

#include "gui/controls/Bound_Control.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/NoteSlider.h"
#include "gui/controls/UIControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
/** A panel component that puts a caption above or beside one inner control and stands for that
    control towards the panel and the parameter: it lays both out, marks the caption while the
    parameter is dirty, flashes on request and draws the macro and modulation marker boxes.
*/
class LabeledControl : public juce::Component, public juce::Timer
{
public:
    explicit LabeledControl (const juce::String& name);
    ~LabeledControl() override;

    /** Caption shown or hidden, placed above (kind 0), left with `width` (1) or left with `size`
        (2); -1 keeps the current size or font height; an empty label name keeps the caption's
        control name.
    */
    virtual void set_label_layout (bool show, int kind, int width, int size, int font_height, int colour_index,
                                   const juce::String& label_name);
    virtual juce::Component* get_control() = 0;

    int get_label_size() const noexcept { return label_size; }

    /** The largest font height, up to the caption's set height, at which the text fits the caption's place. */
    float caption_fit (const juce::String& text) const;

    /** Names or clears the caption; the caption's listeners are not told. */
    void label_set_text (const juce::String& text) { caption.setText (text, juce::dontSendNotification); }

    /** Full-strength frame that fades out over about a second. */
    void flash_control();

    /** Refreshes the marker flags 150 ms from now; with the flag set also asks the main window
        to refresh its pages. Harmless when the control is gone by then.
    */
    void do_mapping_status_update (bool notify_main_window);

    /** The dirty mark of the caption. Any thread: off the message thread it is posted. */
    void post_dirty_mark (bool dirty);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int id) override;
    void timerCallback() override;

    static constexpr juce::uint32 dirty_colour = 0x80800080;
    static constexpr int flash_interval_ms = 100;
    static constexpr float flash_step = 0.1f;
    static constexpr int mapping_update_delay_ms = 150;
    static constexpr int main_gui_refresh_command = -108;
    static constexpr const char* main_gui_name = "Main_GUI";

    MyLabel caption{"Label"};
    int label_width = 100;
    int label_size = 20;
    int caption_font_height = 15;
    int caption_colour_index = 0;
    float flash_level = 0.0f;
    int label_kind = 0;
    bool show_label = false;
    bool notify_main_gui = false;

protected:
    /** The subclass's mapping part, which owns the marker boxes; null for none. */
    virtual UIControl* mapping_part() { return nullptr; }

private:
    /** Lies over the marker boxes while they are shown, above the caption and the inner control,
        so that the pointer reaches them there and nowhere else.
    */
    struct Marker_Zone : juce::Component
    {
        explicit Marker_Zone (LabeledControl& o);
        bool hitTest (int x, int y) override;
        void mouseEnter (const juce::MouseEvent& e) override { mouseMove (e); }
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;

        LabeledControl& owner;
    };

    qdk_app::AudioApp_Interface* find_app();
    void apply_caption_colour();
    /** The caption's font at its set height, or smaller where its text would not fit its place. */
    void fit_caption_font();
    /** Keeps the text of a caption above its control clear of the marker boxes in the top-left
        corner, on both sides so that it stays centred over the control.
    */
    void keep_caption_clear_of_markers();
    static constexpr int smallest_caption_font = 9;
    /** Below this a caption on a touch layout takes its short name, where that fits larger. */
    static constexpr int smallest_touch_caption_font = 12;

    Marker_Zone marker_zone{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledControl)
};

/** What the labelled knob and the labelled note slider share: one slider under the caption, to
    which the parameter's calls go. The derived class owns the slider and hands it over here.
*/
class Labelled_Slider_Base : public LabeledControl, public UIControl, public qdk_midi::Parameter::Control_Interface
{
public:
    juce::Component* get_control() override { return &inner; }

    int get_int_a() override { return (int) inner.getMinimum(); }
    int get_int_b() override { return (int) inner.getMaximum(); }

    void set_value (int value, bool notify) override { inner.set_value (value, notify); }
    void show_value (int value) override { inner.show_value (value); }
    bool is_selectable() override { return inner.mappable; }
    void show_mark() override { repaint(); }
    void set_mapping_selection (qdk_app::Mapping_Interface* target, int mode, bool selected) override;
    void show_marker (bool visible, double position) override { inner.show_marker (visible, position); }
    void show_destination() override { do_mapping_status_update (false); }
    void show_dirty (bool dirty) override { post_dirty_mark (dirty); }
    juce::Slider* get_slider() override { return &inner; }

protected:
    /** inner is a member of the derived class: it is only used once that class is built. */
    Labelled_Slider_Base (const juce::String& name, MySlider& inner_slider)
        : LabeledControl (name)
        , inner (inner_slider)
    {
    }

    UIControl* mapping_part() override { return this; }

private:
    MySlider& inner;
};

/** The labelled knob of a numeric parameter. */
class LabelSlider : public Labelled_Slider_Base
{
public:
    LabelSlider (const juce::String& name, bool flag, qdk_midi::Parameter* p);
    ~LabelSlider() override;

    MySlider& get_slider_ref() noexcept { return slider; }

    void show_destination() override;

private:
    MySlider slider;
};

/** The labelled combo box of a list parameter. */
class LabelMultiCombo : public LabeledControl, public UIControl, public qdk_midi::Parameter::Control_Interface
{
public:
    explicit LabelMultiCombo (const juce::String& name);
    ~LabelMultiCombo() override;

    juce::Component* get_control() override { return &combo; }
    MultiCombo& get_combo() noexcept { return combo; }

    int get_int_a() override { return 0; }
    int get_int_b() override { return combo.getNumItems() - 1; }

    void set_value (int value, bool notify) override { combo.set_value (value, notify); }
    void show_value (int value) override { combo.show_value (value); }
    bool is_selectable() override { return combo.mappable; }
    void show_mark() override { repaint(); }
    /** Only the inner combo box takes part in a selection mode. */
    void set_mapping_selection (qdk_app::Mapping_Interface* target, int mode, bool selected) override
    {
        combo.set_mapping_target (target, mode, selected);
    }
    void show_marker (bool, double) override {}
    void show_destination() override { do_mapping_status_update (false); }
    void show_dirty (bool dirty) override { post_dirty_mark (dirty); }
    juce::Slider* get_slider() override { return nullptr; }

protected:
    UIControl* mapping_part() override { return this; }

private:
    MultiCombo combo;
};

/** The labelled note slider. */
class LabelNoteSlider : public Labelled_Slider_Base
{
public:
    LabelNoteSlider (const juce::String& name, bool flag, int extra_octave_offset);
    ~LabelNoteSlider() override;

    NoteSlider& get_note_slider() noexcept { return slider; }

private:
    NoteSlider slider;
};

/** The labelled control that owns the component, or null. */
LabeledControl* find_labeled_owner (juce::Component* component);
} // namespace qdk_gui
