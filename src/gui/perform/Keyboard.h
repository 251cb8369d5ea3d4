#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/panels/CustomScale.h"
#include "gui/panels/PanelRecords.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/perform/ChordTables.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace qdk_gui
{
/** One synthesizer part that the keyboard plays, with what the keyboard remembers of it. */
struct KeyboardChannel
{
    KeyboardChannel() { chord_of_note.fill (-1); }

    /** The part number (1-16); the owner maps it to the part's MIDI channel. */
    int channel = 1;
    /** Entry of the application's colour table, -1 when `colour` is used. */
    int colour_index = -1;
    juce::Colour colour{0xffffffff};
    juce::String name;
    int octave = 0;
    int root = 0;
    int scale = 0;
    int velocity = 100;
    bool fixed_velocity = false;
    /** Notes this keyboard started on the part and has not stopped yet. */
    std::array<bool, 128> lit{};
    /** The chord slot applied when each note started, -1 for none. */
    std::array<int, 128> chord_of_note{};
    /** The chord notes each played note started, so that its release stops exactly those even
        when the slot's chord changed meanwhile.
    */
    std::array<std::vector<int>, 128> chord_notes;
    bool hold = false;
    /** Pads that were held when the keyboard switched away from this part. */
    juce::Array<int> latched_pads;
};

/** The on-screen keyboard: a piano view and a grid of 64 pads laid out by root, scale and octave
    (Iso, Piano and Root layouts), chords from eight slots, velocity, hold, polyphonic after-touch
    and the bend, modulation and after-touch sliders. Everything it plays leaves through its
    listener with the number of the part being played; it remembers the user's choices in the
    application's settings.

    Message thread only.
*/
class Keyboard : public UIComponent_Base,
                 public juce::MidiKeyboardState::Listener,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public SelectionComponent::Listener,
                 public juce::Timer,
                 public CustomScale::Listener
{
public:
    /** Where the keyboard's notes and controllers go: the main window, which sends them as MIDI
        on the part's channel. It is also how the keyboard finds the application object (through
        the window's MainGUI_Interface).
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void send_note_on (int part, int note, int velocity) = 0;
        /** A note-on with velocity 0. */
        virtual void send_note_off (int part, int note) = 0;
        /** Part -1 plays on channel 10. */
        virtual void send_pad_note_on (int part, int note, int velocity) = 0;
        virtual void send_pad_note_off (int part, int note) = 0;
        virtual void send_controller (int controller, int value, bool drum_channel) = 0;
        /** value 0-16383, 8192 centre. */
        virtual void send_pitch_bend (int part, int value) = 0;
        /** Controller 11; an unchanged value is not sent again. */
        virtual void send_expression (int part, int value) = 0;
        /** Controller 80; an unchanged value is not sent again. */
        virtual void send_aftertouch (int part, int value) = 0;
        virtual void send_poly_pressure (int part, int note, int value) = 0;

        // The arpeggiator and note repeat of a part. The keyboard page does not drive them yet;
        // the main window forwards them to the MIDI processor's arpeggio engine.
        virtual void set_tempo (int /*bpm*/) {}
        /** A start delay in ticks for a part whose arpeggio already runs. */
        virtual void set_active_value (int /*part*/, int /*value*/) {}
        virtual void set_notes (int /*part*/, const std::vector<int>& /*notes*/, const std::vector<int>& /*velocities*/,
                                int /*start_delay*/)
        {
        }
        virtual void set_arp_mode (int /*part*/, int /*mode*/) {}
        /** With defer set, a running arpeggio takes the new division at its next cycle. */
        virtual void set_arp_division (int /*part*/, int /*division*/, bool /*defer*/) {}
        virtual void set_arp_gate (int /*part*/, int /*percent*/) {}
        virtual void set_arp_swing (int /*part*/, int /*percent*/) {}
        virtual void set_arp_velocity (int /*part*/, int /*value*/) {}
        /** The octave count the arpeggio spreads its notes over. */
        virtual void set_chord (int /*part*/, int /*octaves*/) {}
        /** "Include Boundary Notes". */
        virtual void set_arp_option_a (int /*part*/, int /*value*/) {}
        /** "Skip Rhythm Notes". */
        virtual void set_arp_option_b (int /*part*/, int /*value*/) {}
        /** One byte per step button; a shorter list leaves the later steps as they are. */
        virtual void set_step_pattern (int /*part*/, const std::vector<juce::uint8>& /*steps*/) {}
        /** The reset count in steps, 0 for none. */
        virtual void set_arp_spare (int /*part*/, int /*value*/) {}
        /** The part's notes moved by scale degrees (or an octave with 12 / -12). */
        virtual std::vector<int> shift_notes (int /*part*/, int /*root*/, int /*steps*/,
                                              const std::vector<int>& /*scale*/)
        {
            return {};
        }
        virtual void set_repeat_countdown (int /*part*/, int /*ticks*/) {}
        /** Starts or retunes the part's note repeat; note -1 stops it, velocity -1 keeps it. */
        virtual void repeat_note (int /*part*/, int /*note*/, int /*velocity*/, int /*countdown*/) {}
        virtual void set_repeat_division (int /*part*/, int /*division*/, bool /*defer*/) {}
        virtual void set_repeat_gate (int /*part*/, int /*percent*/) {}
        virtual void set_repeat_swing (int /*part*/, int /*percent*/) {}
        virtual void set_repeat_velocity (int /*part*/, int /*value*/) {}

        /** Called by the page's reset buttons; an edition may re-send its own latch state. */
        virtual void before_send() = 0;
    };

    class Pad;

    enum Mode
    {
        keyboard_mode = 1,
        drum_pad_mode = 2
    };

    static constexpr int pad_count = 64;
    static constexpr int pads_per_grid_row = 8;
    static constexpr int grid_rows = 8;
    static constexpr int chord_slot_count = 8;
    static constexpr int velocity_window_ms = 10;
    static constexpr int default_velocity = 100;
    static constexpr int bend_centre = 8192;

    enum Grid_Layout
    {
        grid_iso = 0,
        grid_piano = 1,
        grid_root = 2
    };

    Keyboard (Listener* listener, Mode mode);
    ~Keyboard() override;

    //============================================================================== construction
    /** Takes the edition's parts: one keyboard part per synthesizer part. */
    void set_keyboard_config (const SynthPartsOptions& options);
    /** Fills the "Octave" grid with count cells from -2 and selects index (-1: the part's own). */
    void set_octave_range (int count, int index);
    /** The selector set-up that ends construction; lays the component out again. */
    void build_quant_selector (bool);

    //============================================================================== playing
    /** Plays a note and the active chord slot's notes on the current part. */
    void note_on (int note, int velocity);
    /** Releases a note and the chord notes its note_on started. */
    void note_off (int note);
    void pad_pressed (int pad, int percent);
    void pad_dragged (int pad, int percent);
    void pad_released (int pad);
    void light_pads (int note, bool on);
    /** Recomputes the pads' notes, captions and colours for the current part. */
    void refresh_pads (bool relayout);
    /** Releases everything this keyboard sounds on the current part. */
    void release_all_notes();
    void hold_pressed (bool down);
    void after_touch_pressed (bool down);

    //============================================================================== latch mode
    // In latch mode a press on a pad of the grid latches it or lets it go again. A latched pad's
    // note sounds until it is let go, and the latched pads' notes, each with its velocity, go to
    // the part's arpeggiator as its held notes.

    /** Switching it off lets every latched pad go. */
    void set_latch_mode (bool on);
    /** Hands the latched pads' notes (each once) and velocities to the listener. */
    void send_held_notes();
    /** Lets every latched pad go and, when one was latched, hands an empty set on. */
    void release_latched_pads();

    static juce::String note_label (int note);
    /** The part colours for the "Channels" grid's cells (none when there are fewer parts). */
    juce::Array<juce::Colour> channel_colours (int cells) const;
    void refresh_channel_names();
    /** The part's colour: its colour-table entry or its own colour. */
    juce::Colour part_colour (const KeyboardChannel& part) const;
    juce::Colour dark_part_colour() const;

    /** The current part, or null while there are none. */
    KeyboardChannel* current();
    int current_part_number() const;

    //============================================================================== handlers
    void item_selected (SelectionComponent* grid, int index, const juce::String& text);
    void selection_cleared (SelectionComponent* grid, int index, const juce::String& text);

    void handleNoteOn (juce::MidiKeyboardState*, int midi_channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midi_channel, int note, float velocity) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider* slider) override;
    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;
    void selection_released (SelectionComponent* grid, int index, const juce::String& text) override;
    void timerCallback() override;
    void custom_scale_selected (int row) override;
    void custom_scale_edit_mode_changed (bool) override;
    void custom_scale_changed (int, const std::vector<int>&) override;
    void custom_scale_removed (int) override;

    void resized() override;

    Pad* get_pad (int i) const { return i >= 0 && i < (int) pads.size() ? pads[(size_t) i].get() : nullptr; }

    //============================================================================== drum pads
    // In drum-pad mode the keyboard is a 4 x 4 grid of pads on the notes 36 to 51 of the drum kit.
    // A press plays its note on the kit's part (the drum channel without one), or, with a repeat
    // rate chosen for the pad, starts the kit's note repeat on it.

    /** What a drum pad keeps: its velocity, whether "Fixed" holds it, its repeat rate (an index of
        repeat_rates, 0 for none), whether its repeat plays, whether it goes on after the release.
    */
    struct Repeat_Settings
    {
        int velocity = default_velocity;
        bool fixed = false;
        int rate = 0;
        bool active = false;
        bool latch = false;
    };
    static constexpr int drum_pad_count = 16, drum_pads_per_row = 4, first_drum_note = 36;
    /** The "Repeat" grid's rates and the engine's division index each stands for (steps per beat
        1, 2, 4 and 8); "Off" has none.
    */
    static const juce::StringArray repeat_rates;
    static constexpr std::array<int, 5> repeat_divisions{-1, 3, 5, 7, 9};

    bool is_drum_pad() const noexcept { return mode == drum_pad_mode; }
    /** The part the drum pads play: the kit's part number, -1 (the drum channel) without one. */
    int kit_part();
    void drum_pad_pressed (int pad, int percent);
    void drum_pad_dragged (int pad, int percent);
    void drum_pad_released (int pad);
    /** The pad's settings on the "Vel" slider, "Fixed", "Latch" and "Repeat", without notification. */
    void show_drum_pad_settings (int pad);
    void repeat_rate_chosen (int rate);
    /** Stops every repeat and releases every sounding pad ("Send Off"). */
    void release_drum_pads();
    /** The drum-pad controls' handlers; false when the control is none of theirs. */
    bool drum_button_clicked (juce::Button* button);
    bool drum_slider_moved (juce::Slider* slider);
    void layout_drum_pads();
    /** The kit's notes on the first sixteen pads, the others without one. */
    void assign_drum_notes();
    /** Lights the pads that sound (held) and, in their own colour, those whose repeat plays. */
    void show_drum_pad_lights();
    /** Where the frame of the chosen drum pad is drawn; empty when none shows. */
    juce::Rectangle<float> chosen_pad_frame() const;
    void paintOverChildren (juce::Graphics& g) override;

    Mode mode = keyboard_mode;
    std::array<Repeat_Settings, drum_pad_count> repeat_settings;
    int selected_drum_pad = -1;
    SelectionComponent repeat_grid{"Repeat"};

    //============================================================================== state
    Listener* listener = nullptr;
    juce::MidiKeyboardState keyboard_state;
    juce::MidiKeyboardComponent keyboard_component{keyboard_state, juce::MidiKeyboardComponent::horizontalKeyboard};
    SynthPartsOptions part_options;
    juce::Array<KeyboardChannel> channels;
    int current_channel = 0;
    std::vector<ChordSlot> chord_slots;
    int active_chord_slot = -1;
    bool chords_on = true;
    int keyboard_type = 1;
    int grid_layout = grid_iso;
    int pads_per_row = 8;
    int octave_count = -1;
    std::vector<std::unique_ptr<Pad>> pads;
    std::array<int, pad_count> pad_notes{};
    bool hold_active = false;
    bool after_touch_held = false;
    bool velocity_window_open = false;
    int window_velocity = -1;
    bool latch_mode = false;

    MySlider key_width_slider{"KeyWidth", false}, vel_slider{"Vel", false}, bend_slider{"Bend", false},
        mod_slider{"Mod", false}, at_slider{"AT", false};
    MyTextButton fixed_button{"Fixed", "F"}, hold_button{"Hold"}, send_off_button{"Send Off"},
        vel_sens_button{"Vel Sens"}, auto_button{"Auto", "A"}, latch_button{"Latch"}, conf_button{"Conf"},
        after_touch_button{"After Touch"}, select_button{"Select"}, pad_latch_button{"Pad Latch"};
    MyToggleButton chords_toggle{"Chords"};
    MultiCombo root_combo{"Root"}, scale_combo{"Scale"}, view_mode_combo{"ViewMode"};
    std::unique_ptr<CustomScale> custom_scale;
    SelectionComponent channels_grid{"Channels"}, octave_grid{"Octave"}, chord_grid{"Chord"},
        chord_config_grid{"ChordConfig"}, chord_inv_grid{"ChordInv"};

private:
    void create_controls();
    void restore_settings();
    void restore_chord_slots();
    void fill_chord_grid();
    void apply_view_mode (int item);
    void store_setting (const juce::String& key, const juce::var& value);
    int stored_int (const juce::String& key, int lowest, int highest);
    void show_chord_config (int slot);
    void show_chord_inversions (int slot);
    /** The steps of the custom scale the editor shows; empty when there is none. */
    std::vector<int> custom_scale_steps() const;
    int pad_note (int pad) const;
    void show_after_touch (bool show);
    void latch_pad_pressed (Pad& p, int note, int percent);
    /** Starts or stops a latched pad's note on the instrument, which holds it while it is latched. */
    void sound_latched_note (const Pad& p, bool on);
    void unlatch_pad (Pad& p);
    void latch_pad_dragged (Pad& p, int percent);
    /** The velocity a latched pad hands on: its own, else the "Vel" slider's; never 0 (a note-off). */
    int latched_velocity (const Pad& p) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keyboard)
};

/** One pad of the keyboard's grid. Its mouse input goes to the keyboard as a press height in
    percent (100 at the top edge, near 0 at the bottom).
*/
class Keyboard::Pad : public MyTextButton
{
public:
    Pad (Keyboard* owner, int index);

    /** 100 - int (y x 100 / height); outside the pad (a drag) the result leaves 0..100. */
    int percent_at (float y) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    /** Latches the pad on its note, or lets it go; the light follows. */
    void set_latched (bool on, int latched_on_note, int velocity, juce::Colour colour);
    /** The pad's own velocity slider, made when first needed; it sits along the pad's right edge. */
    juce::Slider& get_velocity_slider();

    Keyboard* keyboard = nullptr;
    int index = 0;
    int note = -1;
    int sounding_note = -1;
    bool held = false;
    /** Latched on in latch mode, with the note it latched (the grid may change since). */
    bool latched = false;
    int latched_note = -1;
    /** -1: the keyboard's "Vel" slider gives the velocity. */
    int latch_velocity = -1;
    /** The colour the pad shows when its latch light goes out. */
    juce::Colour off_colour;
    std::unique_ptr<juce::Slider> velocity_slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pad)
};

/** The "left_hand" property of the process-wide settings: mirror the keyboard's layout. */
bool setting_left_hand();
} // namespace qdk_gui
