#pragma once

#include "gui/controls/NoteSlider.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/sequence/MultiSlider.h"
#include "gui/sequence/SeqDescription.h"
#include "gui/sequence/StepContainer.h"

#include <memory>
#include <vector>

namespace qdk_midi
{
struct Seq_Step;
struct Seq_Track;
} // namespace qdk_midi

namespace qdk_gui
{
class MultiStepBank;

/** The lane editor of one sequencer track: one row of controls per lane of the description (a row
    of toggles, a row of note steppers or a step editor), each editing one field of every step of
    the track shown. Edits are written into the track, then reported to the listeners.

    Message thread only.
*/
class MultiStep : public UIComponent_Base,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener,
                  public juce::Label::Listener,
                  public SelectionComponent::Listener,
                  public MultiSlider::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void step_field_changed (int step, int field, int value) = 0;
    };

    explicit MultiStep (MultiStepBank& owner);
    ~MultiStep() override;

    /** Builds one row per lane of the owner's description. */
    void build_lanes();
    void set_step_count (int n) { step_count = n; }
    /** Shows the track in every lane; nobody is told. */
    void set_track (qdk_midi::Seq_Track* track);
    /** Writes one field of one step of the shown track (through the lane's filter) and tells the
        listeners. Nothing happens without a track or for a step it does not hold.
    */
    void set_step_field (int step, int field, int value, const SeqLaneDescription::Filter& filter,
                         juce::Component* row = nullptr);

    /** A step's field as a lane shows it: flags read 1 or 0. */
    static int read_field (const qdk_midi::Seq_Step& step, int field);
    static void write_field (qdk_midi::Seq_Step& step, int field, int value);

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void labelTextChanged (juce::Label*) override {}
    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;
    void step_value_changed (MultiSlider& slider, int index, int raw) override;

    static constexpr int row_gap = 5;
    static constexpr int toggle_row_max_height = 25;
    static constexpr int note_lane_max_height = 40, note_lane_max_height_touch = 60;
    static constexpr int note_box_width = 60, note_box_height = 30;
    static constexpr int note_default = 36;
    static constexpr int container_margin = 2;

    int step_count = 16;
    juce::ListenerList<Listener> listeners;
    /** One slot per lane of the description, in order: null where the lane's kind makes no
        control, so that every later lane keeps its own row.
    */
    std::vector<std::unique_ptr<juce::Component>> rows;
    std::vector<std::unique_ptr<NoteSlider>> note_steppers;
    MultiStepBank& owner;
    qdk_midi::Seq_Track* current_track = nullptr;

private:
    const juce::Array<SeqLaneDescription>& lane_descriptions() const;
    int row_index_of (const juce::Component* row) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStep)
};
} // namespace qdk_gui
