// The keyboard's playing logic: notes with their chords, the pad grid's notes and presses, hold and
// after-touch, and the handlers of its sliders, combo boxes, grids and buttons.

#include "gui/perform/Keyboard.h"

#include "library/CustomScales.h"

namespace qdk_gui
{
namespace
{
// Also the ceiling for velocities and pressures, since every MIDI data byte clamped with it is 7
// bits wide.
constexpr int highest_note = 127;
constexpr int pitch_classes = 12;
// First note of the top pair of rows at octave 0. The three pairs below it then start at 24, 12
// and 0, so the lowest pair still begins on a valid note.
constexpr int piano_base_note = 36;
constexpr int piano_row_count = 4;
// Positions in the scale combo box and in scale_intervals; they must follow any reordering of the
// scales.
constexpr int pentatonic_major = 17, pentatonic_minor = 18;
constexpr int mod_centre = 64;
constexpr float config_height_in_cells = 2.5f;

// The Piano layout's two rows per octave: black keys above (-1 where there is none), white below.
constexpr std::array<int, 8> piano_upper_offsets{-1, 1, 3, -1, 6, 8, 10, -1};
// The closing 12 is the next octave's C, so the last white pad of one pair repeats the first white
// pad of the pair above it.
constexpr std::array<int, 8> piano_lower_offsets{0, 2, 4, 5, 7, 9, 11, 12};

constexpr juce::uint32 no_note_colour = 0xff000000;
constexpr juce::uint32 scale_pad_colour = 0xff606060;
constexpr juce::uint32 black_key_colour = 0xff555555;
constexpr juce::uint32 white_key_colour = 0xffffffff;
constexpr float no_note_off_amount = 0.8f;
constexpr float scale_off_amount = 0.6f;
constexpr float piano_off_amount = 0.0f;

/** A press height (100 at the top edge) as a 7-bit value, computed in floating point. A drag
    outside the pad gives heights beyond 0..100, which must not wrap in the data byte.
*/
int press_value (int percent)
{
    // The cast drops the fraction before the clamp: 50 gives 63, 120 gives 152 and then 127, and
    // -10 gives -12 and then 0.
    return juce::jlimit (0, highest_note, (int) (percent / 100.0 * highest_note));
}

bool is_note (int note)
{
    return note >= 0 && note <= highest_note;
}
} // namespace

//==============================================================================
void Keyboard::note_on (int note, int velocity)
{
    // Plays one note on the current part and, when a chord slot is active, the slot's intervals
    // above it. What was started is kept per played note in chord_notes, which is what note_off()
    // later works from.
    auto* c = current();
    if (c == nullptr || listener == nullptr || !is_note (note))
        return;

    // Velocity 0 would be a note-off: the quietest note-on is 1.
    velocity = juce::jlimit (1, highest_note, velocity);
    listener->send_note_on (c->channel, note, velocity);

    if (!juce::isPositiveAndBelow (active_chord_slot, (int) chord_slots.size()))
        return;

    // Reached only with a valid slot, so a plain note leaves its chord records untouched.
    c->chord_of_note[(size_t) note] = active_chord_slot;
    // Taken by reference and added to, not replaced: if the same note is played again with another
    // chord before its release, the earlier chord's notes stay listed and are stopped too.
    auto& started = c->chord_notes[(size_t) note];
    for (int e : chord_slots[(size_t) active_chord_slot].intervals)
    {
        // Interval 0 is the played note itself, which has already been sent. Notes past the range
        // are dropped: 125 with an interval of 4 would be 129.
        if (e == 0 || !is_note (note + e))
            continue;
        c->lit[(size_t) (note + e)] = true;
        listener->send_note_on (c->channel, note + e, velocity);
        // A repeated press must not list a note twice, or the release would send its note-off
        // twice.
        if (std::find (started.begin(), started.end(), note + e) == started.end())
            started.push_back (note + e);
    }
}

void Keyboard::note_off (int note)
{
    auto* c = current();
    if (c == nullptr || listener == nullptr || !is_note (note))
        return;

    // The played note's own entry in lit is left alone here; the pad code that set it clears it.
    listener->send_note_off (c->channel, note);

    // What this note started, not what its slot holds now: the slot's chord may have changed.
    auto& started = c->chord_notes[(size_t) note];
    for (int chord_note : started)
    {
        c->lit[(size_t) chord_note] = false;
        listener->send_note_off (c->channel, chord_note);
    }
    started.clear();
    c->chord_of_note[(size_t) note] = -1;
}

void Keyboard::handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity)
{
    // JUCE gives the velocity as 0 to 1, so 0.5 becomes 63. A result of 0 is raised to 1 in
    // note_on().
    note_on (note, fixed_button.getToggleState() ? (int) vel_slider.getValue() : (int) (velocity * highest_note));
}

void Keyboard::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    note_off (note);
}

juce::String Keyboard::note_label (int note)
{
    static const juce::StringArray names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The note must not be negative, or the name index would be too. Note 60 gives "C" over "3",
    // as 60 / 12 - 2 is 3.
    return names[note % pitch_classes] + "\n" + juce::String (note / pitch_classes - 2);
}

// Goes through the whole grid instead of one pad because the layouts repeat notes, and each copy
// has to light together. Nothing is notified, so lighting a pad does not count as a click.
void Keyboard::light_pads (int note, bool on)
{
    for (int i = 0; i < pad_count; ++i)
        if (pad_notes[(size_t) i] == note)
            pads[(size_t) i]->setToggleState (on, juce::dontSendNotification);
}

//==============================================================================
std::vector<int> Keyboard::custom_scale_steps() const
{
    if (custom_scale == nullptr || custom_scale->scales == nullptr)
        return {};
    const auto& list = custom_scale->scales->scales;
    const int row = custom_scale->selected;
    // A selected row outside the list, such as -1 for no selection, gives no steps, and
    // refresh_pads() then falls back to chromatic.
    return juce::isPositiveAndBelow (row, (int) list.size()) ? list[(size_t) row].intervals : std::vector<int>{};
}

// Works out each pad's note, label and colour from the root, scale, octave and layout. It reads
// the combo boxes and the octave grid, not the part's stored values, so callers must bring those
// controls up to date first.
void Keyboard::refresh_pads (bool relayout_after)
{
    // The drum pads keep the kit's notes whatever the keyboard's root, scale and octave.
    if (is_drum_pad())
        return;

    // The part's colour marks the chosen octave; on the grid's dark cells it would not read, so
    // they keep white text.
    const auto dark = dark_part_colour();
    for (int i = 0; i < octave_grid.get_cell_count(); ++i)
        if (auto* cell = octave_grid.get_cell (i, true))
            cell->setColour (juce::Label::textColourId,
                             i == octave_grid.get_current_index() ? dark : juce::Colours::white);
    keyboard_component.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, dark);

    auto* c = current();
    // The piano view has no pad notes to work out, so at most the layout is redone.
    if (keyboard_type == 0 || c == nullptr)
    {
        if (keyboard_type == 0 && relayout_after)
            relayout();
        return;
    }

    // An empty combo box reports index -1, which the limit turns into the first item.
    const int r = juce::jlimit (0, pitch_classes - 1, root_combo.getSelectedItemIndex());
    int s = juce::jlimit (0, scale_count - 1, scale_combo.getSelectedItemIndex());
    // The grid's selection comes before the part's stored octave because item_selected() refreshes
    // the pads before it writes c->octave; the stored value would still be the previous one.
    const int selected_octave = octave_grid.get_current_index();
    const int o = selected_octave >= 0 ? selected_octave : juce::jmax (0, c->octave);

    std::vector<int> steps;
    if (s == custom_scale_index)
    {
        // With no steps, s is changed to chromatic so that the walk below neither divides by a
        // degree count of zero nor indexes the empty list.
        steps = custom_scale_steps();
        // A custom scale without steps has no degrees to walk: it plays as chromatic.
        if (steps.empty())
            s = chromatic_scale_index;
    }
    else
    {
        steps = scale_intervals[(size_t) s];
    }

    const bool chromatic = s == chromatic_scale_index;
    const bool pentatonic = s == pentatonic_major || s == pentatonic_minor;
    const bool vel_sens = vel_sens_button.getToggleState();
    int octave_cells = 9;

    switch (grid_layout)
    {
        case grid_piano:
            pads_per_row = 7;
            octave_cells = vel_sens ? 10 : 8;
            break;
        case grid_root:
            pads_per_row = s == custom_scale_index ? (int) steps.size() : (pentatonic ? 5 : 7);
            octave_cells = vel_sens ? 8 : 4;
            break;
        default:
            pads_per_row = pentatonic ? 5 : 8;
            octave_cells = 9;
            break;
    }

    std::array<int, pad_count> notes{};
    // -1 marks a pad without a note; the last loop blanks these together with notes outside the
    // MIDI range.
    notes.fill (-1);

    if (grid_layout == grid_piano)
    {
        for (int q = 0; q < piano_row_count; ++q)
        {
            // The top pair of rows has the chosen octave and each pair below is one lower. Octave
            // 3 gives bases of 72, 60, 48 and 36 from top to bottom.
            const int base = (o - q) * pitch_classes + piano_base_note;
            for (size_t k = 0; k < piano_upper_offsets.size(); ++k)
            {
                // A pair of rows takes 16 pads, so pair 2 has its black keys from pad 32 and its
                // white keys from pad 40.
                const size_t upper = (size_t) (16 * q) + k;
                notes[upper] = piano_upper_offsets[k] < 0 ? -1 : base + piano_upper_offsets[k];
                notes[upper + pads_per_grid_row] = base + piano_lower_offsets[k];
            }
        }
    }
    else
    {
        // Degrees per octave. The last entry of a built-in interval list is not counted, so a list
        // of eight walks seven degrees, while a custom list counts in full. Chromatic has no use
        // for it and never divides by the 0.
        const int f = chromatic ? 0 : (s == custom_scale_index ? (int) steps.size() : (int) steps.size() - 1);
        // How many degrees each row starts above the row below it in the default layout. With 3,
        // the bottom row holds degrees 0 to 7 and the next 3 to 10, so 3 to 7 appear on both. With
        // 8, chromatic rows follow on without overlap.
        const int row_advance = chromatic ? 8 : (pentatonic ? 2 : 3);
        int n = 0;
        int rows_done = 0;
        // Pad 0 is at the top left, so the rows are filled from the last one upwards to put the
        // lowest notes at the bottom.
        for (int row = grid_rows - 1; row >= 0; --row)
        {
            const int row_first = n;
            for (int col = 0; col < pads_per_grid_row; ++col, ++n)
            {
                // n / f counts whole octaves and n % f picks the degree: with seven degrees, n = 9
                // is the third step one octave up.
                const int note =
                    chromatic ? r + pitch_classes * o + n : r + pitch_classes * (o + n / f) + steps[(size_t) (n % f)];
                notes[(size_t) (row * pads_per_grid_row + col)] = note;
            }
            ++rows_done;
            // The column loop has moved n past the row, so it is set again here. The root layout
            // starts rows at multiples of f, for example 0, 7 and 14, which puts the root in the
            // left column; the other layout climbs by row_advance from the row's own start.
            n = grid_layout == grid_root ? f * rows_done : row_first + row_advance;
        }
    }

    for (int i = 0; i < pad_count; ++i)
    {
        auto& pad = *pads[(size_t) i];
        const int note = notes[(size_t) i];
        // High octaves can run past 127. Both copies of the note become -1, so pad_note() reports
        // none and presses on the pad are ignored.
        if (!is_note (note))
        {
            pad.set_text ({});
            pad.set_colour (juce::Colour (no_note_colour), true, no_note_off_amount);
            pad.off_colour = pad.findColour (juce::TextButton::buttonColourId);
            pad.note = -1;
            pad_notes[(size_t) i] = -1;
            continue;
        }

        pad.set_text (note_label (note));
        pad.note = note;
        pad_notes[(size_t) i] = note;

        juce::Colour colour;
        if (grid_layout == grid_piano)
        {
            const int column = i % pads_per_grid_row;
            const bool upper = (i / pads_per_grid_row) % 2 == 0;
            // Even grid rows are the black keys. Only the C in the first column takes the part's
            // colour; the C that closes the row stays white.
            colour = upper ? juce::Colour (black_key_colour) : (column == 0 ? dark : juce::Colour (white_key_colour));
        }
        else
        {
            // Pads a whole number of octaves from the root take the part's colour: with root 2,
            // note 62 is 60 above it and 60 % 12 is 0.
            colour = ((note - r) % pitch_classes + pitch_classes) % pitch_classes == 0
                         ? dark
                         : juce::Colour (scale_pad_colour);
        }
        pad.set_colour (colour, true, grid_layout == grid_piano ? piano_off_amount : scale_off_amount);
        // Read back after set_colour(), so that off_colour matches the colour just given; keep
        // this order.
        pad.off_colour = pad.findColour (juce::TextButton::buttonColourId);
    }

    set_octave_range (octave_cells, -1);
    if (relayout_after)
        relayout();
}

//==============================================================================
int Keyboard::pad_note (int pad) const
{
    auto* p = get_pad (pad);
    if (p == nullptr)
        return -1;
    // The pad's own note comes first and the grid's table is the fallback. A result of -1 means
    // there is nothing to play, and it also covers a pad index that get_pad() does not know.
    return p->note != -1 ? p->note : pad_notes[(size_t) pad];
}

void Keyboard::show_after_touch (bool show)
{
    if (show)
    {
        // The two buttons share one place and exactly one of them is made visible. The bounds are
        // copied at each showing, so they follow any layout change.
        after_touch_button.setBounds (send_off_button.getBounds());
        after_touch_button.toFront (false);
    }
    after_touch_button.setVisible (show);
    send_off_button.setVisible (!show);
}

// Drum pads are handled first, then latching, then pressure on a held pad, and only what is left
// starts a note. In latch mode a press therefore toggles the pad even while after-touch is down.
void Keyboard::pad_pressed (int pad, int percent)
{
    if (is_drum_pad())
        return drum_pad_pressed (pad, percent);

    auto* c = current();
    const int n = pad_note (pad);
    if (c == nullptr || n == -1)
        return;

    // pad_note() found a note, so the index is known to be within the grid from here on.
    auto& p = *pads[(size_t) pad];
    if (latch_mode)
        return latch_pad_pressed (p, n, percent);

    // A second press on a pad that is still held changes the pressure of its note instead of
    // starting it again.
    if (after_touch_held && p.held)
    {
        if (listener != nullptr)
            listener->send_poly_pressure (c->channel, n, press_value (percent));
        return;
    }

    p.held = true;
    const bool vel_sens = vel_sens_button.getToggleState();
    int v = vel_sens && !fixed_button.getToggleState() ? press_value (percent) : (int) vel_slider.getValue();

    // The first press opens a short window and its velocity serves all presses until
    // timerCallback() closes it, so the fingers of one chord sound equally loud: a first press at
    // 90 makes a second one at 60 play at 90. Later presses do not restart the timer.
    if (!velocity_window_open)
    {
        velocity_window_open = true;
        window_velocity = v;
        startTimer (velocity_window_ms);
    }
    else
    {
        v = window_velocity;
    }

    light_pads (n, true);
    // lit is what release_all_notes() and the after-touch drag go by. note_on() marks only the
    // chord notes, so the played note is marked here.
    c->lit[(size_t) n] = true;
    note_on (n, v);
    // The release stops the note this press started, whatever the grid shows by then.
    p.sounding_note = n;

    if (part_options.pad_aftertouch && vel_sens)
        show_after_touch (true);
}

void Keyboard::pad_dragged (int pad, int percent)
{
    if (is_drum_pad())
        return drum_pad_dragged (pad, percent);

    auto* c = current();
    const int n = pad_note (pad);
    if (c == nullptr || n == -1 || listener == nullptr)
        return;
    // Pressure goes out only for a note that is sounding, so dragging across an unlit pad sends
    // nothing.
    if (after_touch_held && c->lit[(size_t) n])
        listener->send_poly_pressure (c->channel, n, press_value (percent));
    if (latch_mode)
        latch_pad_dragged (*pads[(size_t) pad], percent);
}

void Keyboard::pad_released (int pad)
{
    if (is_drum_pad())
        return drum_pad_released (pad);

    auto* c = current();
    const int n = pad_note (pad);
    // While hold or after-touch is down, a release changes nothing: the pad keeps its held flag
    // and its sounding_note, and the note goes on. n may be -1 without ending the release, as the
    // grid can have changed since the press and the started note must still stop.
    if (c == nullptr || get_pad (pad) == nullptr || hold_active || after_touch_held)
        return;

    // A latched pad stays latched: the release only puts out the press's light.
    if (latch_mode)
    {
        if (n != -1)
            light_pads (n, false);
        return;
    }

    // Counted before this release clears its own entry in lit, so a count of 1 means no second
    // note is lit and the after-touch button can make way.
    if (std::count (c->lit.begin(), c->lit.end(), true) == 1)
        show_after_touch (false);

    auto& p = *pads[(size_t) pad];
    if (n != -1)
        light_pads (n, false);
    p.held = false;

    if (p.sounding_note != -1)
    {
        // Uses the note from the press: if the pad played 60 and now shows 62, 60 is stopped.
        // note_off() clears lit for the chord notes only, hence the line after it.
        note_off (p.sounding_note);
        c->lit[(size_t) p.sounding_note] = false;
        p.sounding_note = -1;
    }
}

// Toggles a pad's latch and then hands on the complete set of latched notes. The caller must have
// checked that there is a current part, as c is used without a test.
void Keyboard::latch_pad_pressed (Pad& p, int n, int percent)
{
    auto* c = current();
    const bool vel_sens = vel_sens_button.getToggleState();
    const int v = fixed_button.getToggleState() ? (int) vel_slider.getValue() : press_value (percent);

    if (p.latched)
    {
        unlatch_pad (p);
    }
    else
    {
        // A velocity of -1 means the pad has none of its own and follows the velocity slider
        // through latched_velocity(). The pad must be latched before it is sounded, because
        // sound_latched_note() reads its note and velocity.
        p.set_latched (true, n, vel_sens ? v : -1, part_colour (*c));
        sound_latched_note (p, true);
        // The slider shows when it can be reached: with "Hold" down and the velocity set by the press.
        if (hold_active && vel_sens)
        {
            auto& slider = p.get_velocity_slider();
            slider.setValue (v, juce::dontSendNotification);
            slider.setVisible (true);
        }
        else if (p.velocity_slider != nullptr)
        {
            p.velocity_slider->setValue (v, juce::dontSendNotification);
        }
    }
    send_held_notes();
}

void Keyboard::latch_pad_dragged (Pad& p, int percent)
{
    // A drag on a latched pad plays it harder or softer, while the press height sets velocities.
    if (hold_active || !vel_sens_button.getToggleState() || !p.latched)
        return;
    const int v = press_value (percent);
    // Dragging on past an edge keeps giving the same clamped value, and the set is not sent again
    // for it.
    if (v == p.latch_velocity)
        return;
    p.latch_velocity = v;
    if (p.velocity_slider != nullptr)
        p.velocity_slider->setValue (v, juce::dontSendNotification);
    send_held_notes();
}

int Keyboard::latched_velocity (const Pad& p) const
{
    // A press at the bottom edge stores 0, which is raised to 1 here because velocity 0 would mean
    // note-off.
    return juce::jlimit (1, highest_note, p.latch_velocity != -1 ? p.latch_velocity : (int) vel_slider.getValue());
}

void Keyboard::send_held_notes()
{
    auto* c = current();
    if (c == nullptr || listener == nullptr)
        return;

    // A note latched on two pads (the grid repeats notes) is handed on once, with the first pad's velocity.
    std::vector<int> notes, velocities;
    for (const auto& pad : pads)
    {
        if (!pad->latched || !is_note (pad->latched_note))
            continue;
        if (std::find (notes.begin(), notes.end(), pad->latched_note) != notes.end())
            continue;
        notes.push_back (pad->latched_note);
        velocities.push_back (latched_velocity (*pad));
    }
    // The whole set is passed each time, not the change, so empty lists tell the listener that no
    // latched note remains.
    listener->set_notes (c->channel, notes, velocities, 0);
}

// Called after a pad is latched and before it is unlatched; p itself is skipped in the search, so
// its own state does not count.
void Keyboard::sound_latched_note (const Pad& p, bool on)
{
    auto* c = current();
    const int n = p.latched_note;
    if (c == nullptr || !is_note (n))
        return;
    // A note latched on two pads (the grid repeats notes) sounds once, until the last of them goes.
    for (const auto& other : pads)
        if (other.get() != &p && other->latched && other->latched_note == n)
            return;
    if (on)
    {
        c->lit[(size_t) n] = true;
        note_on (n, latched_velocity (p));
    }
    else if (c->lit[(size_t) n])
    {
        // Reached only if the note is still lit. After release_all_notes() has silenced it,
        // unlatching sends no second note-off.
        c->lit[(size_t) n] = false;
        note_off (n);
    }
}

void Keyboard::unlatch_pad (Pad& p)
{
    // The note has to stop first, while the pad still holds latched_note. Callers send the new set
    // themselves, which lets a group of pads be unlatched with one update.
    sound_latched_note (p, false);
    p.set_latched (false, -1, -1, {});
    if (p.velocity_slider != nullptr)
        p.velocity_slider->setVisible (false);
}

void Keyboard::release_latched_pads()
{
    bool any = false;
    for (auto& pad : pads)
    {
        if (!pad->latched)
            continue;
        any = true;
        unlatch_pad (*pad);
    }
    // One update after the whole group, and none if no pad was latched.
    if (any)
        send_held_notes();
}

void Keyboard::set_latch_mode (bool on)
{
    latch_mode = on;
    pad_latch_button.setToggleState (on, juce::dontSendNotification);
    if (!on)
        release_latched_pads();
}

void Keyboard::timerCallback()
{
    // JUCE timers repeat until stopped; this one is meant to fire once per window.
    stopTimer();
    velocity_window_open = false;
    window_velocity = -1;
}

void Keyboard::hold_pressed (bool down)
{
    hold_active = down;
    // Kept with the part as well, so that item_selected() can restore the hold state when the part
    // is chosen again.
    if (auto* c = current())
        c->hold = down;
    // With after-touch down the flags stay, since pad_pressed() needs them to turn a press into
    // pressure.
    if (!down && !after_touch_held)
        for (auto& pad : pads)
            pad->held = false;
}

void Keyboard::after_touch_pressed (bool down)
{
    if (down)
    {
        after_touch_held = true;
        return;
    }
    // With hold down, letting go leaves after_touch_held set, so the notes go on and held pads
    // still respond with pressure.
    if (hold_active)
        return;
    after_touch_held = false;
    release_all_notes();
    show_after_touch (false);
}

// Stops what lit records: pad notes, latched notes and chord notes. It sends the note-offs
// directly, because note_off() would send those of the chord notes as well and they have their own
// turn in the loop.
void Keyboard::release_all_notes()
{
    auto* c = current();
    if (c == nullptr)
        return;

    for (int note = 0; note <= highest_note; ++note)
    {
        if (!c->lit[(size_t) note])
            continue;
        if (listener != nullptr)
            listener->send_note_off (c->channel, note);
        c->lit[(size_t) note] = false;
    }
    // Every chord note is off now; a later release of its played note has nothing left to stop.
    for (auto& started : c->chord_notes)
        started.clear();
    c->chord_of_note.fill (-1);

    for (auto& pad : pads)
    {
        pad->setToggleState (false, juce::dontSendNotification);
        // Forgotten here so that lifting the finger later does not send another note-off. Latches
        // are not touched; release_latched_pads() ends those.
        pad->sounding_note = -1;
        pad->held = false;
    }
}

//==============================================================================
void Keyboard::sliderValueChanged (juce::Slider* slider)
{
    if (drum_slider_moved (slider))
        return;

    const int value = (int) slider->getValue();
    const int part = current_part_number();

    if (slider == &key_width_slider)
        keyboard_component.setKeyWidth ((float) value);
    else if (slider == &vel_slider)
    {
        if (auto* c = current(); c != nullptr && keyboard_type == 1)
            c->velocity = value;
    }
    else if (listener == nullptr)
        return;
    else if (slider == &bend_slider)
        listener->send_pitch_bend (part, value + bend_centre);
    else if (slider == &mod_slider)
        listener->send_expression (part, value + mod_centre);
    else if (slider == &at_slider)
        listener->send_aftertouch (part, value);
}

void Keyboard::sliderDragEnded (juce::Slider* slider)
{
    // The bend springs back only with the auto button on, while after-touch does so after each
    // drag. The synchronous notification runs sliderValueChanged(), which sends the reset value to
    // the listener.
    if (slider == &bend_slider && auto_button.getToggleState())
        bend_slider.setValue (0, juce::sendNotificationSync);
    else if (slider == &at_slider)
        at_slider.setValue (0, juce::sendNotificationSync);
}

void Keyboard::apply_view_mode (int item)
{
    // Item 0 is the piano view and leaves grid_layout as it was; the items after it are pad
    // layouts, so item 1 selects layout 0.
    keyboard_type = item != 0 ? 1 : 0;
    if (item != 0)
        grid_layout = item - 1;
}

void Keyboard::comboBoxChanged (juce::ComboBox* box)
{
    const int i = box->getSelectedItemIndex();
    if (i < 0)
        return;

    // Handled before the part is looked up, because the view applies to the whole keyboard and
    // must change even without a part.
    if (box == &view_mode_combo)
    {
        apply_view_mode (i);
        store_setting ("keyboard_view_mode", i);
        refresh_pads (true);
        return;
    }

    auto* c = current();
    if (c == nullptr)
        return;
    // Channels count from 1 but the setting keys from 0: channel 3 stores its root under
    // "keyboard_root_2".
    const auto p = juce::String (c->channel - 1);

    if (box == &root_combo)
    {
        c->root = i;
        store_setting ("keyboard_root_" + p, i);
        refresh_pads (true);
    }
    else if (box == &scale_combo)
    {
        custom_scale->setEnabled (i == custom_scale_index);
        c->scale = i;
        store_setting ("keyboard_scale_" + p, i);
        refresh_pads (true);
    }
}

//==============================================================================
void Keyboard::selection_clicked (SelectionComponent* grid, int index, const juce::String& text, juce::ModifierKeys)
{
    item_selected (grid, index, text);
}

void Keyboard::selection_released (SelectionComponent* grid, int index, const juce::String& text)
{
    selection_cleared (grid, index, text);
}

void Keyboard::item_selected (SelectionComponent* grid, int a, const juce::String&)
{
    if (a < 0)
        return;

    if (grid == &repeat_grid)
        return repeat_rate_chosen (a);

    if (grid == &channels_grid)
    {
        if (!juce::isPositiveAndBelow (a, channels.size()))
            return;
        // The latched notes belong to the part being left: they end with it.
        if (a != current_channel)
            release_latched_pads();
        // Despite its name, latched_pads takes the indices of the held pads. They are saved before
        // current_channel changes and read back for the new part below.
        if (auto* old = current())
        {
            old->latched_pads.clear();
            for (int i = 0; i < pad_count; ++i)
                if (pads[(size_t) i]->held)
                    old->latched_pads.add (i);
        }
        current_channel = a;
        auto& c = *current();
        // The controls are set without notification, or their handlers would treat the restored
        // values as user changes and store them again.
        vel_slider.setValue (c.velocity, juce::dontSendNotification);
        root_combo.setSelectedItemIndex (c.root, juce::dontSendNotification);
        scale_combo.setSelectedItemIndex (c.scale, juce::dontSendNotification);
        custom_scale->setEnabled (c.scale == custom_scale_index);
        // The number of octave cells depends on the layout, so a stored octave can lie past the
        // end: octave 6 in a grid of four cells selects the last one, index 3.
        octave_grid.set_selected_index (juce::jmin (c.octave, octave_grid.get_cell_count() - 1), false);
        fixed_button.setToggleState (c.fixed_velocity, juce::dontSendNotification);
        hold_button.setToggleState (c.hold, juce::dontSendNotification);
        hold_active = c.hold;
        for (int i = 0; i < pad_count; ++i)
            pads[(size_t) i]->held = c.latched_pads.contains (i);
        // Must come after the combo boxes and the octave grid are set, since the notes are worked
        // out from them.
        refresh_pads (false);
    }
    else if (grid == &octave_grid)
    {
        auto* c = current();
        if (c == nullptr)
            return;
        store_setting ("keyboard_oct_" + juce::String (c->channel - 1), a);
        refresh_pads (false);
        c->octave = a;
    }
    else if (grid == &chord_grid)
    {
        if (!juce::isPositiveAndBelow (a, (int) chord_slots.size()))
            return;
        // From here on note_on() adds this slot's chord to the notes played, until
        // selection_cleared() takes the slot away.
        active_chord_slot = a;
        if (conf_button.getToggleState())
            show_chord_config (a);
        else
            show_chord_inversions (a);
    }
    else if (grid == &chord_inv_grid)
    {
        if (!juce::isPositiveAndBelow (active_chord_slot, (int) chord_slots.size()))
            return;
        chord_slots[(size_t) active_chord_slot].chord_set_inversion (a);
        store_setting ("chord_" + juce::String (active_chord_slot) + "_inversion", a);
    }
    else if (grid == &chord_config_grid)
    {
        if (!juce::isPositiveAndBelow (active_chord_slot, (int) chord_slots.size()) || a >= chord_count)
            return;
        // A new chord starts without inversion, so the stored inversion is reset with it;
        // otherwise the old one would be left beside the new chord's index.
        chord_slots[(size_t) active_chord_slot] = ChordSlot (a);
        const auto prefix = "chord_" + juce::String (active_chord_slot);
        store_setting (prefix + "_index", a);
        store_setting (prefix + "_inversion", 0);
        fill_chord_grid();
    }
}

void Keyboard::selection_cleared (SelectionComponent* grid, int a, const juce::String&)
{
    if (grid != &chord_grid)
        return;

    const bool conf = conf_button.getToggleState();
    // With chord latch off, letting go of the cell ends the chord. With it on, the slot stays
    // active until the selection is cleared with -1.
    if (!latch_button.getToggleState() || a == -1)
    {
        active_chord_slot = -1;
        if (!conf)
            chord_inv_grid.setVisible (false);
    }
    if (conf)
        chord_config_grid.setVisible (false);
}

void Keyboard::show_chord_config (int slot)
{
    // The pop-up spans the first row of pads; in the piano view, which shows no pads, the piano.
    juce::Rectangle<int> span = keyboard_component.getBounds();
    auto* first = get_pad (0);
    if (keyboard_type == 1 && first != nullptr && first->isVisible())
        span = first->getBounds().getUnion (get_pad (7)->getBounds());
    else if (keyboard_type == 1)
        for (int i = 0; i < pad_count; ++i)
            if (pads[(size_t) i]->isVisible())
            {
                // Used when pad 0 is hidden: the first visible pad gives the row. Pad 19 gives a
                // row start of 16, so the span runs from pad 16 to pad 23.
                const int row_start = i - i % pads_per_grid_row;
                span = pads[(size_t) row_start]->getBounds().getUnion (
                    pads[(size_t) (row_start + pads_per_grid_row - 1)]->getBounds());
                break;
            }

    const auto* cell = chord_grid.get_cell (slot, true);
    const int cell_top = cell != nullptr ? cell->getY() : 0;
    const int cell_height = cell != nullptr ? cell->getHeight() : chord_grid.get_cell_height();
    juce::Rectangle<int> area (span.getX(), chord_grid.getY() + cell_top + span.getY(), span.getWidth(),
                               (int) (config_height_in_cells * (float) cell_height));

    // A pop-up that would pass the right edge moves left by its own width, but not beyond 0: at x
    // 300 with width 400 in a window of 600, it ends up at 0. The bottom edge is treated the same
    // way.
    if (area.getRight() > getWidth())
        area.setX (juce::jmax (0, area.getX() - area.getWidth()));
    if (area.getBottom() > getHeight())
        area.setY (juce::jmax (0, area.getY() - area.getHeight()));

    chord_config_grid.setBounds (area);
    chord_config_grid.set_selected_index (chord_slots[(size_t) slot].chord_index, false);
    chord_config_grid.toFront (false);
    chord_config_grid.setVisible (true);
}

void Keyboard::show_chord_inversions (int slot)
{
    const auto& chord = chord_slots[(size_t) slot];
    juce::StringArray items{"None", "I", "II"};
    // The third inversion needs a fourth chord note, so it is offered only for chords with more
    // than three base intervals. The item order matches the stored inversion number, with 0 for
    // "None".
    if (chord.base_intervals.size() > 3)
        items.add ("III");
    chord_inv_grid.set_items (items, false, true, {});
    chord_inv_grid.set_selected_index (chord.inversion, false);
    // Over the "Octave" grid; the piano view has none, so there it takes the key-width slider's place.
    chord_inv_grid.setBounds (octave_grid.isVisible() ? octave_grid.getBounds() : key_width_slider.getBounds());
    chord_inv_grid.layout_cells (true);
    chord_inv_grid.toFront (false);
    chord_inv_grid.setVisible (true);
}

//==============================================================================
void Keyboard::buttonClicked (juce::Button* button)
{
    if (drum_button_clicked (button))
        return;

    const bool on = button->getToggleState();

    if (button == &fixed_button)
    {
        if (auto* c = current())
            c->fixed_velocity = on;
    }
    else if (button == &vel_sens_button)
    {
        store_setting ("keyboard_vel_sens", on);
        relayout();
    }
    else if (button == &send_off_button)
    {
        // This goes first: it clears lit, so unlatching the pads afterwards sends no second
        // note-off for their notes.
        release_all_notes();
        release_latched_pads();
        // The edition may have more to let go of (an arpeggiator's latched notes).
        if (listener != nullptr)
            listener->before_send();
    }
    else if (button == &chords_toggle)
    {
        // The synchronous notification runs the latch branch below before the layout is redone,
        // which makes the chord grid unselectable and hides the inversions.
        if (!on)
            latch_button.setToggleState (false, juce::sendNotificationSync);
        store_setting ("keyboard_chords", on);
        chords_on = on;
        relayout();
    }
    else if (button == &latch_button)
    {
        chord_grid.set_selectable (on);
        if (!on)
            chord_inv_grid.setVisible (false);
    }
    else if (button == &conf_button)
    {
        // Runs when configuration is switched on and also when it is switched off, so a latched
        // chord selection does not carry over between the two modes.
        latch_button.setToggleState (false, juce::sendNotificationSync);
    }
    else if (button == &pad_latch_button)
    {
        set_latch_mode (on);
    }
}

void Keyboard::custom_scale_selected (int row)
{
    // The row is only stored here, under the part's zero-based number; custom_scale_steps() takes
    // the row in use from custom_scale->selected.
    if (auto* c = current())
        store_setting ("keyboard_custom_scale_" + juce::String (c->channel - 1), row);
    relayout();
}

void Keyboard::custom_scale_edit_mode_changed (bool)
{
    relayout();
}

// The row and intervals passed in are not used, as custom_scale_steps() reads the list itself when
// the pads' notes are worked out.
void Keyboard::custom_scale_changed (int, const std::vector<int>&)
{
    relayout();
}

void Keyboard::custom_scale_removed (int)
{
    relayout();
}
} // namespace qdk_gui
