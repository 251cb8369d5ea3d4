#pragma once

#include "gui/controls/MyLabel.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/panels/UIComponent_Base.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qdk_gui
{
/** The bars of a step editor: one value per step, drawn as bars that grow from the bottom or, for a
    range on both sides of zero, from the middle. Dragging over the bars draws new values; every
    change is reported as a raw value (the display value counted from the minimum, plus raw_offset).

    Message thread only.
*/
class MultiSliderPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The user changed a step: its index and its new raw value. */
        virtual void step_changed (int index, int raw) = 0;
    };

    MultiSliderPanel();

    /** The bar position of a display value in pixels from the bottom edge: the value itself before
        the first layout (no height yet).
    */
    int value_to_pixel (int value) const;
    /** Replaces the step values (raw units when raw is set, else display units) and redraws. */
    void set_values (const std::vector<int>& new_values, bool raw);
    /** Recomputes every bar position from the stored values. */
    void recompute_bars();
    /** The step whose column holds x, or -1 (the margins between columns belong to no step). */
    int step_at (int x) const;

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override { edit_at (e); }
    void mouseDrag (const juce::MouseEvent& e) override { edit_at (e); }
    void mouseUp (const juce::MouseEvent&) override { last_drag_y = -1; }

    static constexpr int max_steps = 128;

    int step_count = 16;
    int bar_height = 100;
    int min_value = 0;
    int max_value = 127;
    int raw_offset = 0;
    int value_range = 127;
    /** Bars grow up or down from the middle: set exactly when min_value < 0 < max_value. */
    bool bipolar = false;
    /** The vertical position of the last fine (Shift) drag event; -1 while none is under way. */
    int last_drag_y = -1;
    /** Bars are drawn fainter the shorter they are; cleared, every bar takes the bar colour as it is. */
    bool shade_by_height = true;
    juce::Colour background_colour{0xff000000};
    juce::Colour bar_colour{0xffffffff};
    std::vector<int> values = std::vector<int> (max_steps, 0);
    std::vector<int> bar_heights = std::vector<int> (max_steps, 0);
    std::vector<int> column_left, column_right;

private:
    void edit_at (const juce::MouseEvent& e);
    int clamp_to_range (int value) const
    {
        return juce::jlimit (juce::jmin (min_value, max_value), juce::jmax (min_value, max_value), value);
    }

    juce::ListenerList<Listener> listeners;
};

/** The step editor: a bar area with an optional row of per-step toggles above it and a row of
    value labels under it for short step lists. The owner pushes values in (set_values, set_step)
    and hears every drag and toggle through its listeners; nothing here is bound to a parameter.

    Message thread only.
*/
class MultiSlider : public UIComponent_Base,
                    public juce::Label::Listener,
                    public SelectionComponent::Listener,
                    private MultiSliderPanel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The user dragged step index to the raw value (0 at the range's minimum). */
        virtual void step_value_changed (MultiSlider& source, int index, int raw) = 0;
        /** The user toggled a step of the toggle row; shared is the slider's shared mode. */
        virtual void step_enable_changed (MultiSlider&, bool /*shared*/, int /*index*/, bool /*on*/) {}
    };

    /** 16 steps with value labels. shared_enables, when given, must outlive the slider. */
    explicit MultiSlider (std::vector<bool>* shared_enables = nullptr);
    ~MultiSlider() override;

    /** A null listener or one already listed is ignored. */
    void add_listener (Listener* listener);
    void remove_listener (Listener* listener) { listeners.remove (listener); }
    /** The bars' value range; a range across zero makes them grow from the middle at once. */
    void set_range (int min, int max);

    /** Sets the step count and rebuilds the value labels: one "Val" label per step when labels are
        allowed and there are at most 16 steps, else none.
    */
    void create_value_labels (int n);
    /** Replaces every step's value (raw units when raw is set, else display units). A non-empty
        enable list becomes the steps' own flags (shown unless in shared mode); an empty one shows
        the shared list when there is one.
    */
    void set_values (const std::vector<int>& new_values, const std::vector<bool>& enables, bool raw);
    void set_values (const std::vector<int>& new_values, bool raw) { set_values (new_values, {}, raw); }
    /** One step's value from outside: its label and bar follow, no listener is told. An index
        outside the step lists is ignored.
    */
    void set_step (int index, int raw);
    /** A fresh lane of n steps: linear 0..127, the bars recomputed for a 100 pixel height. */
    void reset_steps (int n);
    /** Builds the toggle row of step_count "On" cells and shows or hides it. */
    void build_enable_row (bool show);
    /** In shared mode the toggle row shows and edits the owner's shared list. */
    void set_shared_mode (bool on);
    /** Shows the flags on the toggle row; an empty list changes nothing. */
    void set_step_enables (const std::vector<bool>& on);

    int display_of_raw (int raw) const { return raw - panel.raw_offset + panel.min_value; }
    int raw_of_display (int display) const { return display - panel.min_value + panel.raw_offset; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void labelTextChanged (juce::Label* label) override;
    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;

    static constexpr int max_label_steps = 16;
    static constexpr int label_row_height = 20;
    static constexpr int enable_row_height = 30, enable_row_gap = 5;
    static constexpr int enable_cell_width = 150;
    static constexpr int enable_text_height = 14, enable_text_height_touch = 15;
    static constexpr int reset_bar_height = 100;

    /** The options of a row of per-step toggles; the sequencer's toggle rows share them. */
    static SelectionComponent::Options toggle_row_options();

    MultiSliderPanel panel;
    int step_count = 16;
    bool labels_allowed = true;
    bool labels_shown = true;
    bool enable_row_shown = false;
    std::vector<int> raw_values = std::vector<int> (64, 0);
    std::vector<bool> step_enables;
    juce::ListenerList<Listener> listeners;
    SelectionComponent enable_row{"Enable"};
    juce::OwnedArray<MyLabel> value_labels;
    std::vector<bool>* shared_enables = nullptr;
    bool shared_mode = false;

private:
    void step_changed (int index, int raw) override;
    void show_label (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSlider)
};
} // namespace qdk_gui
