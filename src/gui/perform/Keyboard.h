#pragma once

#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/SelectionComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace qdk_midi
{
class MIDIProcessor;
}

namespace qdk_gui
{
/** The on-screen keyboard: a scale keyboard (mode 1) or drum pads (mode 2) of up to 64 pads, with
    the modes and controls that a pad consults (hold, after-touch, latch, fixed velocity, velocity
    sensitivity and, for drum pads, per-pad note repeat). What it plays leaves through its listener.

    The pads do the mouse work; the keyboard keeps the state they share. Message thread only.
*/
class Keyboard : public juce::Component, private juce::Timer
{
public:
    /** Where the keyboard's notes go; the owner turns them into MIDI for the instrument. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void send_note_on (int channel, int note, int velocity) = 0;
        virtual void send_note_off (int channel, int note) = 0;
        virtual void poly_pressure (int channel, int note, int value) = 0;
        /** Starts note repeat on a pad; note -1 stops it. */
        virtual void set_repeat (int pad, int note, int velocity, int flag) = 0;
        virtual void set_repeat_velocity (int pad, int velocity) = 0;
    };

    class Pad;

    static constexpr int max_pads = 64;
    static constexpr int keyboard_mode_keys = 1;
    static constexpr int keyboard_mode_drums = 2;
    static constexpr int pending_press_ms = 10;
    static constexpr int default_velocity = 100;
    static constexpr juce::uint32 pad_off_colour = 0xff303030;

    /** A drum pad's note-repeat settings; rate 0 means no repeat. */
    struct Repeat_Settings
    {
        int velocity = default_velocity;
        bool fixed = false;
        int rate = 0;
        bool active = false;
        bool latch = false;
        bool quantise = false;
    };

    /** One kit: the channel it plays on and which of its notes sound now. */
    struct Kit
    {
        int channel = 1;
        std::array<bool, 128> held{};
        bool hold = false;

        int held_count() const;
        bool is_held (int note) const { return note >= 0 && note < 128 && held[(size_t) note]; }
        void set_held (int note, bool on)
        {
            if (note >= 0 && note < 128)
                held[(size_t) note] = on;
        }
    };

    /** pad_count pads (at most 64) in the mode; keys count up from first_note, drum pads from 36. */
    Keyboard (int mode, int pad_count, int first_note = 48);
    ~Keyboard() override;

    //============================================================================== playing
    /** Plays (or releases) a note on the current kit's channel through the listener. */
    void note_on (int note, int velocity);
    void note_off (int note);
    /** Switches every pad that sounds the note on or off (toggle state, no notification). */
    void light_pads (int note, bool on);
    /** Brings the sounding notes in line with the latched pads: newly latched pads start their
        note, released ones stop it.
    */
    void send_held_notes (bool);
    void update_chord_labels();

    /** The velocity a press starts with: the first press of a group opens a 10 ms window and
        gives its velocity; presses inside the window take that one, so pads pressed together
        sound alike.
    */
    int take_press_velocity (int velocity);

    /** The note a pad sounds: its own when set, else the pad-note table's entry. */
    int get_sounding_note (int pad_index) const;

    Kit& current() { return kits[(size_t) current_kit]; }
    Pad* get_pad (int i) const { return i >= 0 && i < (int) pads.size() ? pads[(size_t) i].get() : nullptr; }
    int get_pad_count() const { return (int) pads.size(); }

    //============================================================================== switches
    bool is_fixed() const { return fixed_button.getToggleState(); }
    bool is_vel_sens() const { return vel_sens_button.getToggleState(); }
    bool is_hold() const { return hold_button.getToggleState(); }

    void resized() override;
    void paint (juce::Graphics& g) override;

    Listener* listener = nullptr;
    std::vector<std::unique_ptr<Pad>> pads;
    std::array<int, max_pads> pad_notes{};
    std::vector<std::unique_ptr<MySlider>> velocity_sliders;
    int keyboard_mode = keyboard_mode_keys;
    int velocity_mode = 1;
    Pad* selected_drum_pad = nullptr;
    std::array<Repeat_Settings, max_pads> repeat_settings{};
    std::vector<Kit> kits;
    int current_kit = 0;
    bool latch_mode = false;
    bool after_touch_mode = false; // while the "After Touch" button is held down
    bool pad_select_mode = false;
    bool press_pending = false;
    int pending_velocity = 0;
    bool after_touch_option = false;

    MySlider vel_slider{"Vel"};
    MyTextButton fixed_button{"Fixed"}, vel_sens_button{"Vel Sens"}, latch_button{"Latch"}, quant_button{"Quant"},
        hold_button{"Hold"}, after_touch_button{"After Touch"}, send_off_button{"Send Off"};
    SelectionComponent repeat_grid{"Repeat"};
    juce::Rectangle<int> after_touch_bounds;

    /** Repeat rates offered by the "Repeat" grid; index 0 is "Off". */
    static juce::StringArray repeat_rate_names();

private:
    void timerCallback() override;
    void make_switch (MyTextButton& button);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keyboard)
};

/** One pad of the keyboard: a key of the scale keyboard or a drum pad. The press position sets the
    velocity (top edge 127, bottom edge 0).
*/
class Keyboard::Pad : public MyTextButton
{
public:
    Pad (Keyboard* owner, int index);

    /** The velocity of a point in the pad: 127 at the top edge, 0 at the bottom, held to that
        range for points outside the pad (a drag leaves it).
    */
    double position_velocity (float y) const;

    /** The pad's channel when it has one, else the current kit's. */
    int get_channel() const;
    int get_sounding_note() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    Keyboard* keyboard = nullptr;
    int index = 0;
    int channel = -1;
    int note = -1;
    int playing_note = -1;
    bool latched = false;
    int latch_velocity = -1;
    juce::Colour pad_colour{0xff2f7fbf};

private:
    MySlider* velocity_slider() const;
    void press_drum (double velocity);
    void press_key (double velocity);
    void show_repeat_settings();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pad)
};

/** The "left_hand" property of the process-wide settings: mirror the keyboard's layout. */
bool setting_left_hand();

/** The owner's side of the keyboard for a MIDI processor: notes, pressure and note repeat on one
    of its ports. Refuses channels outside 1..16 and notes outside 0..127; velocities and pressure
    are held to 0..127.
*/
class Keyboard_MIDI_Output : public Keyboard::Listener
{
public:
    Keyboard_MIDI_Output (qdk_midi::MIDIProcessor* processor, int port);

    void send_note_on (int channel, int note, int velocity) override;
    void send_note_off (int channel, int note) override;
    void poly_pressure (int channel, int note, int value) override;
    void set_repeat (int pad, int note, int velocity, int flag) override;
    void set_repeat_velocity (int pad, int velocity) override;

private:
    bool send (int status, int channel, int note, int value);

    qdk_midi::MIDIProcessor* processor = nullptr;
    int port = 0;
};
} // namespace qdk_gui
