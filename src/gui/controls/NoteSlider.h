#pragma once

#include "gui/controls/MySlider.h"
#include "gui/controls/VoxarelleLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace qdk_gui
{
class NoteSlider;

/** The note slider's look-and-feel: the program's, with a bold white value box. */
class NoteSliderLAF : public VoxarelleLookAndFeel
{
public:
    explicit NoteSliderLAF (NoteSlider& owner_in)
        : owner (owner_in)
    {
    }

    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    static constexpr float text_box_font_height = 14.0f;

private:
    NoteSlider& owner;
};

/** A slider over MIDI note numbers that shows its value as a note name such as C3 or F#4. */
class NoteSlider : public MySlider
{
public:
    NoteSlider (const juce::String& name, bool flag, int extra_octave_offset);
    ~NoteSlider() override;

    /** The note name of a note number; empty for -1 (no note) and for any other negative value. */
    static juce::String note_text (int note, int octave_offset);

    juce::String getTextFromValue (double value) override;
    /** The typed text is read as a number, never as a note name. */
    double getValueFromText (const juce::String& text) override { return juce::Slider::getValueFromText (text); }

    /** The own look only changes the value box: the colours are those of the look around it. */
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    static constexpr int base_octave_offset_default = -2;

    /** The value box the look-and-feel made for this slider (owned by the framework slider). */
    MyLabel* text_box = nullptr;
    int base_octave_offset = base_octave_offset_default;
    int extra_octave_offset = 0;

private:
    void take_surrounding_colours();

    std::unique_ptr<NoteSliderLAF> laf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteSlider)
};

/** A lamp that lights for a short period when triggered, and stays lit while triggers keep
    coming.
*/
class Indicator : public juce::Component, private juce::Timer
{
public:
    Indicator() = default;

    /** Lights the lamp until period_ms after the last trigger. Any thread: the repaint is posted to
        the message thread.
    */
    void trigger();
    bool is_lit() const noexcept { return lit.load(); }

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void handleCommandMessage (int id) override;

    static constexpr int repaint_message = 0;

    int period_ms = 150;
    juce::Colour on_colour{0xff008000};
    juce::Colour off_colour{0xff555555};

private:
    void timerCallback() override;

    std::atomic<bool> lit{false};
    std::atomic<juce::uint32> last_trigger_ms{0};
};
} // namespace qdk_gui
