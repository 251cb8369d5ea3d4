/*
 * Shows the steps of one track as a column of rows, one per lane of the owner bank's description,
 * and writes edits straight into that track. build_lanes makes the controls and set_track fills
 * them from the steps, so set_track has to follow a rebuild. An edit arrives in one of three
 * callbacks, which find the lane from the row and the step from the position in it. All three end
 * in set_step_field, which filters, writes and announces the value. Rows and lanes share their
 * index throughout.
 */
#include "gui/sequence/MultiStep.h"

#include "app/ProcessFlags.h"
#include "gui/sequence/MultiStepBank.h"
#include "library/SynthSeqData.h"

namespace qdk_gui
{
// Only a reference to the bank is kept, so the bank must outlive this component. There are no rows
// until build_lanes runs.
MultiStep::MultiStep (MultiStepBank& owner_bank)
    : UIComponent_Base ("MultiStep")
    , owner (owner_bank)
{
}

MultiStep::~MultiStep()
{
    // The steppers sit in their rows: they go first.
    note_steppers.clear();
    rows.clear();
}

// This is the bank's own list, not a copy, and may differ from the one the rows were built from;
// loops over it therefore also stop at the end of rows.
const juce::Array<SeqLaneDescription>& MultiStep::lane_descriptions() const
{
    return owner.description.lanes;
}

int MultiStep::row_index_of (const juce::Component* row) const
{
    // Slots without a control hold null, so a null argument must not match one of them.
    for (size_t i = 0; i < rows.size(); ++i)
        if (row != nullptr && rows[i].get() == row)
            return (int) i;
    return -1;
}

void MultiStep::build_lanes()
{
    // Pointers to earlier rows are invalid from here on.
    note_steppers.clear();
    rows.clear();

    const auto& d = owner.description;
    const int n = juce::jmax (0, d.step_count);

    for (int i = 0; i < d.lanes.size(); ++i)
    {
        const auto& lane = d.lanes.getReference (i);
        const auto row_name = "Lane " + juce::String (i);
        std::unique_ptr<juce::Component> row;

        if (lane.kind == SeqLaneDescription::toggle_row)
        {
            auto grid = std::make_unique<SelectionComponent> (row_name);
            juce::StringArray cells;
            for (int j = 0; j < n; ++j)
                cells.add (lane.name);
            // A grid without steps still gets one column. The listener is set afterwards, so
            // nothing announced while the cells are made counts as an edit.
            grid->apply_options (juce::jmax (1, n), 1, cells, MultiSlider::toggle_row_options());
            grid->listener = this;
            grid->quiet = false;
            row = std::move (grid);
        }
        else if (lane.kind == SeqLaneDescription::note_lane)
        {
            auto container = std::make_unique<StepContainer>();
            container->setName (row_name);
            container->margin = container_margin;

            for (int j = 0; j < n; ++j)
            {
                auto stepper = std::make_unique<NoteSlider> (row_name, false, d.octave_offset);
                // The range comes before the value, because a Slider clips a new value to the
                // range it has.
                stepper->setRange (d.note_min, d.note_max, 1.0);
                stepper->setSliderStyle (juce::Slider::IncDecButtons);
                stepper->setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);
                stepper->setTextBoxStyle (juce::Slider::TextBoxAbove, false, note_box_width, note_box_height);
                stepper->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff000000));
                stepper->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff));
                stepper->addListener (this);
                stepper->setValue (note_default, juce::dontSendNotification);
                // The order of adding is the step number: set_track and sliderValueChanged go by
                // child index, so the steppers must not be reordered, for instance with toFront.
                container->addAndMakeVisible (*stepper);
                // note_steppers owns the stepper; the container only displays it.
                note_steppers.push_back (std::move (stepper));
            }
            row = std::move (container);
        }
        else if (lane.kind == SeqLaneDescription::slider_lane)
        {
            auto slider = std::make_unique<MultiSlider>();
            slider->setName (row_name);
            slider->reset_steps (n);
            slider->add_listener (this);
            row = std::move (slider);
        }

        if (row != nullptr)
            addAndMakeVisible (*row);

        // Every lane keeps its slot, with or without a control, so that rows match lanes.
        rows.push_back (std::move (row));
    }

    // The new rows have no bounds yet, and this component's size need not change, so the layout is
    // run by hand.
    resized();
}

// Flags become 1 or 0, so that every field can be shown as an int. A field added here needs its
// counterpart in write_field, or its edits would be lost.
int MultiStep::read_field (const qdk_midi::Seq_Step& step, int field)
{
    switch (field)
    {
        case SeqLaneDescription::field_note:
            return step.note;
        case SeqLaneDescription::field_velocity:
            return step.vel;
        case SeqLaneDescription::field_gate:
            return step.gate;
        case SeqLaneDescription::field_extra_flag:
            return step.extra_flag ? 1 : 0;
        case SeqLaneDescription::field_trig:
            return step.trig ? 1 : 0;
        default:
            return 0;
    }
}

// Only 1 switches a flag on; 0 does not, and neither does 2. Numbers are stored without a range
// check, so limits have to come from the control or the lane's filter.
void MultiStep::write_field (qdk_midi::Seq_Step& step, int field, int value)
{
    switch (field)
    {
        case SeqLaneDescription::field_note:
            step.note = value;
            break;
        case SeqLaneDescription::field_velocity:
            step.vel = value;
            break;
        case SeqLaneDescription::field_gate:
            step.gate = value;
            break;
        case SeqLaneDescription::field_extra_flag:
            step.extra_flag = value == 1;
            break;
        case SeqLaneDescription::field_trig:
            step.trig = value == 1;
            break;
        default:
            break;
    }
}

void MultiStep::set_track (qdk_midi::Seq_Track* track)
{
    // The track is not owned and must stay alive until another one, or null, is set. After null
    // the rows keep their last values, but set_step_field drops edits.
    current_track = track;

    if (track == nullptr)
        return;

    const auto& lanes = lane_descriptions();
    // As many steps as the track holds, never more.
    const int steps = (int) track->steps.size();

    for (int i = 0; i < lanes.size() && i < (int) rows.size(); ++i)
    {
        const int field = lanes.getReference (i).field;
        auto* row = rows[(size_t) i].get();

        std::vector<int> values;
        for (int j = 0; j < steps; ++j)
            values.push_back (read_field (track->steps[(size_t) j], field));

        // The control's type decides how it is filled; an empty slot fails all three casts and is
        // passed over.
        if (auto* grid = dynamic_cast<SelectionComponent*> (row))
        {
            std::vector<bool> flags;
            for (const int v : values)
                flags.push_back (v == 1);
            grid->set_selected_flags (flags);
        }
        else if (auto* container = dynamic_cast<StepContainer*> (row))
        {
            // Stops at the shorter side: with 16 steppers and 12 steps, the last 4 steppers stay
            // as they were. Setting them silently keeps sliderValueChanged from writing the values
            // back as edits.
            for (int j = 0; j < steps && j < container->getNumChildComponents(); ++j)
                if (auto* stepper = dynamic_cast<juce::Slider*> (container->getChildComponent (j)))
                    stepper->setValue (values[(size_t) j], juce::dontSendNotification);
        }
        else if (auto* slider = dynamic_cast<MultiSlider*> (row))
        {
            slider->set_values (values, {}, true);
        }
    }
}

void MultiStep::set_step_field (int step, int field, int value, const SeqLaneDescription::Filter& filter,
                                juce::Component* row)
{
    // Rows are sized by the description and the track has its own length: with 16 cells and 12
    // steps, an edit at index 13 is dropped and not announced.
    if (current_track == nullptr || !juce::isPositiveAndBelow (step, (int) current_track->steps.size()))
        return;

    if (filter)
    {
        // If the filter answers true and 100 for a value of 130, then 100 is what gets written and
        // announced. The control is not updated here, but the filter is given the row.
        const auto [replace, replacement] = filter (step, value, row);
        if (replace)
            value = replacement;
    }

    write_field (current_track->steps[(size_t) step], field, value);
    listeners.call ([step, field, value] (Listener& l) { l.step_field_changed (step, field, value); });
}

//============================================================================== edits from the rows
void MultiStep::selection_clicked (SelectionComponent* grid, int index, const juce::String&, juce::ModifierKeys)
{
    // The grid's place among the rows gives the lane, and with it the field and the filter. A
    // negative index stands for no step.
    const int p = row_index_of (grid);
    if (p < 0 || p >= lane_descriptions().size() || index < 0)
        return;

    const auto& flags = grid->get_flags();
    const int value = index < (int) flags.size() && flags[(size_t) index] ? 1 : 0;
    const auto& lane = lane_descriptions().getReference (p);
    set_step_field (index, lane.field, value, lane.filter, grid);
}

void MultiStep::sliderValueChanged (juce::Slider* slider)
{
    const auto& lanes = lane_descriptions();

    for (int i = 0; i < lanes.size() && i < (int) rows.size(); ++i)
    {
        // A slider does not know its lane, so each note lane is asked whether the slider is one of
        // its children.
        auto* container = dynamic_cast<StepContainer*> (rows[(size_t) i].get());
        if (container == nullptr)
            continue;

        const int j = container->getIndexOfChildComponent (slider);
        if (j < 0)
            continue;

        const auto& lane = lanes.getReference (i);
        set_step_field (j, lane.field, (int) slider->getValue(), lane.filter, container);
        // A component has one parent, so no later row can match.
        return;
    }
}

void MultiStep::step_value_changed (MultiSlider& slider, int index, int raw)
{
    // raw is passed on unconverted, and set_step_field checks the index against the track.
    const int p = row_index_of (&slider);
    if (p < 0 || p >= lane_descriptions().size())
        return;

    const auto& lane = lane_descriptions().getReference (p);
    set_step_field (index, lane.field, raw, lane.filter, &slider);
}

//============================================================================== layout
void MultiStep::paint (juce::Graphics& g)
{
    // Seen in the gaps between rows, and below them when their height caps leave room.
    g.fillAll (juce::Colour (0xff000000));
}

void MultiStep::resized()
{
    // This is the component's own step_count, not the description's; while it is 0 the rows keep
    // the bounds they have.
    if (step_count == 0)
        return;

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    const auto& lanes = lane_descriptions();
    const bool touch = qdk_app::is_phone_or_tablet();

    for (int i = 0; i < lanes.size() && i < (int) rows.size(); ++i)
    {
        auto* row = rows[(size_t) i].get();
        // An empty slot takes no height, but i still counts it, so that the kind read below
        // belongs to this row.
        if (row == nullptr)
            continue;

        // Rows start with equal shares of the height; what a capped row cannot use goes to the
        // rows without a cap.
        auto item = juce::FlexItem (*row).withFlex (1.0f).withMargin ({0, 0, (float) row_gap, 0});
        const int kind = lanes.getReference (i).kind;

        if (kind == SeqLaneDescription::toggle_row || kind == 1)
            item = item.withMaxHeight ((float) toggle_row_max_height);
        else if (kind == SeqLaneDescription::note_lane)
            item = item.withMaxHeight ((float) (touch ? note_lane_max_height_touch : note_lane_max_height));

        column.items.add (item);
    }

    column.performLayout (getLocalBounds());
}
} // namespace qdk_gui
