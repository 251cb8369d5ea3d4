/*
 * Shows MIDI note numbers as note names on a slider, and provides a small lamp that goes dark some
 * time after its last trigger. The slider carries its own look-and-feel just to style the value
 * box, and therefore copies the surrounding colours into it whenever the look or the parent
 * changes. The lamp keeps its state in atomics: a trigger records the time and lights it, and the
 * timer callback decides from that time whether to wait on or go dark.
 */
#include "gui/controls/NoteSlider.h"

namespace qdk_gui
{
namespace
{
constexpr int notes_per_octave = 12;
constexpr int max_note_text = 5;
const char* const note_names[notes_per_octave] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
} // namespace

// Runs whenever the slider builds its value box, so text_box follows each new label; the slider
// owns it.
juce::Label* NoteSliderLAF::createSliderTextBox (juce::Slider& slider)
{
    auto* label = VoxarelleLookAndFeel::createSliderTextBox (slider);
    label->setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), text_box_font_height, juce::Font::bold));
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    if (auto* mine = dynamic_cast<MyLabel*> (label))
        owner.text_box = mine;
    return label;
}

NoteSlider::NoteSlider (const juce::String& name, bool flag_in, int extra_octave_offset_in)
    : MySlider (name, flag_in)
    , extra_octave_offset (extra_octave_offset_in)
    , laf (std::make_unique<NoteSliderLAF> (*this))
{
    // Must wait for the constructor body: it can build the value box, which writes to members of
    // this object.
    setLookAndFeel (laf.get());
}

NoteSlider::~NoteSlider()
{
    // The component must let go of the look before the laf member is destroyed.
    setLookAndFeel (nullptr);
}

// Asks the parent's look, because the slider's own would only return the colours already copied.
// Without a parent the default look is used.
void NoteSlider::take_surrounding_colours()
{
    if (laf == nullptr)
        return;
    auto* parent = getParentComponent();
    auto& around = parent != nullptr ? parent->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    if (&around == laf.get())
        return;
    for (const int id : {juce::Slider::backgroundColourId, juce::Slider::thumbColourId, juce::Slider::trackColourId,
                         juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId,
                         juce::Slider::textBoxTextColourId, juce::Slider::textBoxBackgroundColourId,
                         juce::Slider::textBoxHighlightColourId, juce::Slider::textBoxOutlineColourId})
        laf->setColour (id, around.findColour (id));
}

void NoteSlider::lookAndFeelChanged()
{
    // Copied first, so that the base handler already works with the new colours.
    take_surrounding_colours();
    MySlider::lookAndFeelChanged();
}

void NoteSlider::parentHierarchyChanged()
{
    take_surrounding_colours();
    MySlider::parentHierarchyChanged();
    repaint();
}

juce::String NoteSlider::note_text (int note, int octave_offset)
{
    // The note range is 0..127 with -1 for none; a value below that has no name (the pitch class
    // of a negative number would index before the table).
    if (note < 0)
        return {};
    // With the default offset of -2, note 60 gives 60 / 12 - 2 = 3 and pitch class 0, hence C3;
    // note 66 gives F#3.
    const int octave = note / notes_per_octave + octave_offset;
    return (juce::String (note_names[note % notes_per_octave]) + juce::String (octave)).substring (0, max_note_text);
}

// The cast drops any fraction, so 60.9 still reads as note 60.
juce::String NoteSlider::getTextFromValue (double value)
{
    return note_text ((int) value, base_octave_offset + extra_octave_offset);
}

void Indicator::trigger()
{
    // Stored before the timer starts, since the callback measures from this time.
    last_trigger_ms = juce::Time::getMillisecondCounter();
    // Only the change from dark to lit posts a repaint, so a burst of triggers does not fill the
    // message queue.
    if (!lit.exchange (true))
        postCommandMessage (repaint_message);
    startTimer (period_ms);
}

void Indicator::timerCallback()
{
    // A restarted framework timer can come early (its countdown also loses the time that passed
    // before the restart), so the lamp measures from the last trigger itself.
    const auto since = (int) (juce::Time::getMillisecondCounter() - last_trigger_ms.load());
    if (since < period_ms)
    {
        // Waits just for the remainder: 100 ms after the last trigger, with a period of 150, the
        // timer is set to 50 ms.
        startTimer (period_ms - since);
        return;
    }
    lit = false;
    repaint();
    stopTimer();
}

void Indicator::handleCommandMessage (int)
{
    repaint();
}

void Indicator::paint (juce::Graphics& g)
{
    // A white base lets partly transparent lamp colours blend with white instead of with what lies
    // behind.
    g.fillAll (juce::Colours::white);
    g.fillAll (lit ? on_colour : off_colour);
}
} // namespace qdk_gui
