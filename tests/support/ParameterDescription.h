/*
 * Flattens a parameter record into one line of text, so that records built in different ways can
 * be compared as strings. Fields go out in a fixed order with a separator after each, and a
 * difference in the text points to the field that differs. The line is for comparing and is not
 * parsed back. A field that is not written here is not compared, so new fields of the record need
 * a place in it.
 */
#pragma once

#include "params/Parameter.h"

#include <juce_core/juce_core.h>

namespace vx_test
{
/** Every field of a parameter record that a table row or the set gives it, as one line of text:
    two records that describe the same parameter give the same line. Pointers are left out, as
    are the value fields that change while the program runs.
*/
inline juce::String describe (const qdk_midi::Parameter& p)
{
    juce::String s;
    // The bar keeps neighbours apart: 1 then 23 gives "1|23|" and 12 then 3 gives "12|3|", where
    // both would otherwise read "123".
    const auto add = [&s] (const auto& v) { s << v << '|'; };
    // Closes a list with its own mark: {3, 4} gives "3|4|;|" and an empty list ";|". Without it, a
    // value moving from the end of one list to the start of the next would go unnoticed.
    const auto add_ints = [&add] (const juce::Array<int>& a)
    {
        for (auto v : a)
            add (v);
        add (";");
    };

    add (p.index);
    add (p.name);
    add (p.path);
    add (p.path_seg1);
    add (p.path_seg2);
    add (p.path_seg3);
    add (p.prefix);
    add (p.remote_address);
    add (p.get_unit_text());

    const auto& n = p.names;
    // Names are told apart by position alone, so the same text in a different name field gives a
    // different line.
    for (const auto* t : {&n.name_path, &n.display_name, &n.ident_name, &n.short_ident_name, &n.key_name, &n.alt_name,
                          &n.title, &n.title_fallback})
        add (*t);
    add ((int) n.fetch_after_change);

    const auto& l = p.labels;
    // Fields read with load() are taken one at a time. The line is a consistent picture only while
    // no other thread is changing the record.
    add (l.display_mode.load());
    add (l.display_lo.load());
    add (l.display_hi.load());
    add ((int) l.label_flag);
    // Joined into one field: "Off" and "On" give "Off~On|".
    add (l.value_labels.joinIntoString ("~"));
    add (l.label);
    add (l.label2);

    const auto& m = p.midi;
    // Written without field names, so the order here is part of the format. Both lines of a
    // comparison come from this function, which is why reordering does no harm but dropping an
    // entry hides differences in it.
    for (int v : {m.part,
                  m.cc,
                  m.cc_spare,
                  m.nrpn_msb,
                  m.nrpn_lsb,
                  m.nrpn_index,
                  m.min.load(),
                  m.max.load(),
                  m.midi_lo.load(),
                  m.midi_hi.load(),
                  m.sysex_lo.load(),
                  m.sysex_hi.load(),
                  m.host_lo,
                  m.host_hi,
                  m.default_value,
                  m.midi_offset,
                  m.bipolar_offset.load(),
                  m.offset_spare,
                  m.alt_offset.load(),
                  m.type,
                  m.block_key,
                  m.block_sub,
                  m.sysex_offset,
                  m.bit_first,
                  m.bit_last,
                  m.sysex_offset2,
                  m.bit_first2,
                  m.bit_last2,
                  m.text_length,
                  m.link_spare,
                  m.dest_id,
                  m.dest_group,
                  m.dest_id2,
                  m.dest_group2,
                  m.link_key})
        add (v);
    add (m.scale);
    add_ints (m.midi_values);
    add_ints (m.sysex_values);
    // Flags go out as 0 or 1; to find the one that differs, count along this list.
    for (bool b : {m.panel_flag_a, m.bipolar.load(), m.remote, m.cc_pair, m.fourteen_bit, m.coarse, m.no_sysex,
                   m.panel_flag_b, m.name_flag_a, m.name_flag_b, m.random_candidate, m.morph_candidate, m.panel_flag_j,
                   m.midi_range_flag, m.use_value_table})
        add ((int) b);
    add (m.unit);

    add (p.value_names.joinIntoString ("~"));

    const auto& list = p.value_list;
    add (list.tag);
    add ((int) list.opt_a);
    add ((int) list.opt_b);
    add ((int) list.ids_are_values);
    add (list.number_a);
    add (list.number_b);
    add (list.text);
    add (list.names.joinIntoString ("~"));
    // An entry "Saw" with value 2 at position 0 gives "Saw=2@0~". The order of the entries counts
    // too, as they are written in list order.
    for (const auto& e : list.entries)
        s << e.name << '=' << e.value << '@' << e.position << '~';
    add (";");

    const auto& r = p.radio;
    for (int v : {r.mode, r.count, r.number_a, r.number_b, r.number_c, r.number_d, r.placement, r.group_number})
        add (v);
    // Each row is closed separately, so the split into rows is compared as well: {1, 2}, {3} gives
    // "1|2|;|3|;|", while {1}, {2, 3} gives "1|;|2|3|;|".
    for (const auto& row : r.rows)
    {
        for (int v : row)
            add (v);
        add (";");
    }
    for (int v : r.cells)
        add (v);
    add ((juce::int64) r.colour);
    add ((int) r.enabled);

    add (p.buttons.texts.joinIntoString ("~"));
    add (p.buttons.number);
    add ((juce::int64) p.buttons.colour);
    add ((int) p.buttons.flag);

    const auto& u = p.layout;
    for (int v : {u.place_a, u.place_b, u.size_a, u.size_b, u.number_a, u.number_b, u.number_c, u.number_d})
        add (v);
    for (bool b : {u.opt_a, u.opt_b, u.opt_c, u.opt_d, u.opt_e, u.opt_f, u.opt_g})
        add ((int) b);

    for (int v : {p.instance, p.port, p.host_index, p.host_spare, p.colour_index, p.value_box_width, p.group_order,
                  p.panel_number, p.value_table_first, p.value_table_last, p.kind, p.increment_spare})
        add (v);
    add (p.sysex_key);
    for (bool b : {p.notify_on_send,       p.value_box_always, p.value_box_left,    p.spare_flag_b,
                   p.sysex_default,        p.any_channel,      p.any_channel_set,   p.panel_flag_d,
                   p.panel_flag_e,         p.panel_flag_f,     p.clamp_to_max,      p.bracket_without_midi,
                   p.panel_flag_h,         p.log_sysex,        p.panel_flag_i,      p.kind_set,
                   p.use_colour,           p.is_list,          p.random_allowed,    p.random_include.load(),
                   p.morph_include.load(), p.mappable,         p.spare_flag_c,      p.show_control_mark,
                   p.host_exposed,         p.host_exposed_set, p.eight_bit,         p.no_dirty,
                   p.offset_mode.load(),   p.relative,         p.range_flag.load(), p.range_set.load(),
                   p.midi_range_set.load()})
        add ((int) b);
    // Functions cannot be compared, so only whether one is set goes in. Records with different
    // readers or writers look the same here.
    add ((int) (bool) p.custom_reader);
    add ((int) (bool) p.custom_writer);
    // Callbacks are only counted, for the same reason.
    add ((int) p.midi_in_callbacks.size());
    add ((int) p.value_callbacks.size());
    // The current value is part of the line, so compare records before either has its value
    // changed, or with both set to the same value.
    add (p.get_value());
    return s;
}
} // namespace vx_test
