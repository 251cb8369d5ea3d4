#pragma once

#include "params/ParameterNames.h"
#include "params/Parameters.h"

#include <memory>
#include <vector>

namespace qdk_vx::Zorva::tables
{
/** One row of the synthesizer table: a builder temporary with shorthands for the table's
    notes, so that each declaration reads like its table line. Calls run in the order written;
    later ones override earlier ones (`type` resets the maximum, lists and buttons set it).

    A row that names no image offset is left out of the image; `kept` keeps it in patch files.
*/
class Row
{
public:
    // Built on the heap, so that the set keeps the row's own parameter instead of a moved copy.
    Row (qdk_midi::Parameters& set_in, const juce::String& path)
        : set (set_in)
        , built (std::make_unique<qdk_midi::Parameter> (path))
        , p (*built)
    {
    }

    /** A row whose path is written out in the table: the text is kept once for every build. */
    Row (qdk_midi::Parameters& set_in, const char* path)
        : Row (set_in, qdk_midi::Name_Cache::intern (path))
    {
    }

    Row (const Row&) = delete;
    Row& operator= (const Row&) = delete;

    Row& type (int t) { return call (p.set_type (t)); }

    /** NRPN m/l; the full-data flag comes from the section defaults. */
    Row& nrpn (int msb, int lsb) { return call (p.set_nrpn (msb, lsb, false, 0)); }

    /** NRPN m/l:s: the selector s goes out as data-entry MSB, the value as LSB. */
    Row& nrpn (int msb, int lsb, int selector) { return call (p.set_nrpn3 (msb, lsb, selector, false, 0)); }

    Row& at (int offset) { return call (p.set_sysex_offset (offset)); }
    Row& kept() { return call (p.set_no_sysex_value (0, true)); }

    Row& max (int v) { return call (p.set_max (v)); }
    Row& def (int v) { return call (p.set_default (v)); }
    Row& range (int lo, int hi, int midi_lo, int midi_hi, bool option = false)
    {
        return call (p.set_range (lo, hi, midi_lo, midi_hi, option));
    }
    Row& range_image (int lo, int hi, int midi_lo, int midi_hi, int image_lo, int image_hi)
    {
        return call (p.set_range2 (lo, hi, midi_lo, midi_hi, image_lo, image_hi));
    }

    /** A value range without MIDI range. */
    Row& values (int lo, int hi) { return call (p.set_range_double (lo, hi, 1, 1.0)); }

    /** std: 0..1024 on MIDI 0..8192 and image 0..1024, shown as 0..1280. */
    Row& std_range() { return range_image (0, 1024, 0, 8192, 0, 1024).display (2, 0, 1280); }

    /** std bipolar: -512..512 on MIDI 0..8192 and image 0..1024, shown as -640..640. */
    Row& std_bipolar() { return range_image (-512, 512, 0, 8192, 0, 1024).display (2, -640, 640); }

    Row& display (int mode, int lo, int hi) { return call (p.set_display_ints (mode, lo, hi)); }
    Row& button() { return call (p.set_control_kind (qdk_midi::Control_Kind::button)); }
    Row& button (const juce::StringArray& captions)
    {
        qdk_midi::ButtonList list;
        list.set_texts (captions);
        p.set_control_kind (qdk_midi::Control_Kind::button);
        return call (p.set_button_list (list));
    }
    Row& kind (int k) { return call (p.set_control_kind (k)); }
    Row& list (const qdk_midi::Shared_Texts& names, const qdk_midi::UI_Layout& layout = {})
    {
        return call (p.set_value_names (names, layout));
    }
    Row& picker (const qdk_midi::Shared_Texts& names, const qdk_midi::UI_Layout& layout = {})
    {
        return call (p.set_value_names_kind6 (names, layout));
    }
    Row& value_list (const qdk_midi::ValueList& l, const qdk_midi::UI_Layout& layout = {})
    {
        return call (p.set_value_list (l, layout));
    }

    /** Device codes per list entry: primary (MIDI) and alternative (image). The table's code
        lists are built once and shared by every row that carries them.
    */
    Row& codes (const qdk_midi::Shared_Codes& primary, const qdk_midi::Shared_Codes& alternative)
    {
        return call (p.set_value_map (primary, alternative, true));
    }

    Row& name (const juce::String& display_name) { return call (p.set_label_pair (display_name, {})); }
    Row& unit (const juce::String& text) { return call (p.set_unit_text (text)); }
    Row& copy_key (const juce::String& key) { return call (p.set_key_name (key)); }
    Row& labels (const qdk_midi::Shared_Texts& texts) { return call (p.set_value_labels (texts)); }

    /** Morph-bar flag and number. */
    Row& bar (bool flag, int number) { return call (p.set_value_box (flag, number)); }

    Row& bipolar_zero() { return call (p.set_bipolar_zero()); }
    Row& no_dirty() { return call (p.set_no_dirty()); }
    Row& host_hidden() { return call (p.set_host_hidden()); }

    /** "clear patch flags": randomise and morph leave the row alone. */
    Row& clear_patch_flags() { return call (p.set_not_random()); }

    /** "clear mapping flags": no random or morph candidate, no mapping menu. */
    Row& clear_mapping_flags() { return call (p.clear_candidate_flags()); }

    /** Keeps a row without a mapping menu in the incoming MIDI tables: the instrument sends it when
        its own panel changes it, and the editor must follow.
    */
    Row& heard_from_instrument()
    {
        p.midi.panel_flag_j = true;
        return *this;
    }

    // Flags the panels interpret; the table only says which rows carry them.
    Row& option_a()
    {
        p.midi.panel_flag_a = true;
        return *this;
    }
    Row& option_b() { return call (p.set_panel_flag_b()); }
    Row& layout_flag() { return call (p.set_label_flag()); }

    /** Registers the row; rows without an image offset are marked as not in the image. */
    bool add()
    {
        if (p.midi.sysex_offset == -1 && !p.midi.no_sysex)
            p.set_no_sysex_value (0, false);

        // The parameter now belongs to the set (or is gone, when the set refused it).
        return qdk_midi::Parameter::move_to (std::move (built), set);
    }

    qdk_midi::Parameter& param() { return p; }

private:
    Row& call (qdk_midi::Parameter&) { return *this; }

    qdk_midi::Parameters& set;
    std::unique_ptr<qdk_midi::Parameter> built;
    qdk_midi::Parameter& p;
};

inline juce::String numbered (const juce::String& prefix, int n)
{
    return prefix + juce::String (n);
}

/** base + word + k for k = 1 .. count: the paths of a run of numbered rows. */
inline juce::StringArray numbered_paths (const juce::String& base, const char* word, int count)
{
    juce::StringArray paths;

    for (int k = 1; k <= count; ++k)
        paths.add (numbered (base + word, k));

    return paths;
}

/** Instance n (1 .. count) of a record of texts: the paths, keys and captions of one instance of
    a numbered section. They never change, so all instances are built together on first use and
    kept for the process: every set, and every rebuild of one, shares their texts instead of
    concatenating them again. Safe from any thread.
*/
template <typename Record, int count> const Record& instance (int n)
{
    static const std::vector<Record> all = []
    {
        std::vector<Record> records;
        records.reserve (count);

        for (int i = 1; i <= count; ++i)
            records.emplace_back (i);

        return records;
    }();
    return all[(size_t) n - 1];
}

/** Layout hints of the list rows. Styles 1 to 3 are the layout record's three style switches. */
namespace layout
{
inline qdk_midi::UI_Layout at (int x, int y)
{
    return qdk_midi::UI_Layout().set_place (x, y);
}

inline qdk_midi::UI_Layout style2()
{
    return qdk_midi::UI_Layout().set_opt_f();
}

/** Position, width and styles 1 and 3: the layout of the wide pickers. */
inline qdk_midi::UI_Layout wide_picker (int x, int y, int width)
{
    return qdk_midi::UI_Layout().set_place (x, y).set_opt_e().set_opt_g().set_size_a (width);
}
} // namespace layout

/** Per-section declarations, in table order. */
void declare_patch_rows (qdk_midi::Parameters& set, bool os2);
void declare_voice_rows (qdk_midi::Parameters& set, bool os2);
void declare_arp_rows (qdk_midi::Parameters& set, bool os2);
void declare_ribbon_rows (qdk_midi::Parameters& set, bool os2);
void declare_system_rows (qdk_midi::Parameters& set);
void declare_oscillator_rows (qdk_midi::Parameters& set);
void declare_mutator_rows (qdk_midi::Parameters& set, bool os2);
void declare_ring_noise_rows (qdk_midi::Parameters& set);
void declare_mixer_rows (qdk_midi::Parameters& set);
void declare_filter_rows (qdk_midi::Parameters& set, bool os2);
void declare_amp_rows (qdk_midi::Parameters& set);
void declare_envelope_rows (qdk_midi::Parameters& set);
void declare_lfo_rows (qdk_midi::Parameters& set, bool os2);
void declare_macro_rows (qdk_midi::Parameters& set);
void declare_mod_rows (qdk_midi::Parameters& set, bool os2);
void declare_misc_rows (qdk_midi::Parameters& set);
} // namespace qdk_vx::Zorva::tables
