/*
 * Checks what the setters of a parameter leave behind, alone and chained, and what a copy takes
 * over. The first test runs a table: each row builds a parameter of its own with one function and
 * inspects it with another, so no row sees the state of an earlier one. The second covers the
 * records handed to a parameter, lists of values and of button texts. The last two, on a message
 * loop fixture, cover a placeholder's first value and the timer and liveness token, which belong
 * to one parameter object alone.
 */
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

using qdk_midi::Parameter;

namespace
{
struct Builder_Case
{
    const char* label;
    std::function<void (Parameter&)> build;
    std::function<void (const Parameter&)> check;
};
} // namespace

TEST (ParameterBuilder, EdgeCasesOfTheSetters)
{
    const std::vector<Builder_Case> cases = {
        {"button kind forces max 1", [] (Parameter& p) { p.set_max (127).set_control_kind (5); },
         [] (const Parameter& p)
         {
             // The kind is set after the maximum, so its 1 replaces the 127.
             EXPECT_EQ (p.midi.max, 1);
             EXPECT_TRUE (p.kind_set);
         }},
        {"bipolar range", [] (Parameter& p) { p.set_range (-64, 63, 0, 127, false); },
         [] (const Parameter& p)
         {
             EXPECT_TRUE (p.midi.bipolar);
             // The offset is the low end with its sign turned: -64 gives 64, which lifts -64..63
             // to 0..127.
             EXPECT_EQ (p.midi.bipolar_offset, 64);
             EXPECT_TRUE (p.range_set && p.midi_range_set);
         }},
        {"unipolar range after bipolar keeps the offset",
         [] (Parameter& p) { p.set_range (-64, 63, 0, 127, false).set_range (0, 127, 0, 127, false); },
         [] (const Parameter& p)
         {
             EXPECT_FALSE (p.midi.bipolar);
             // A range from 0 clears the flag but leaves the 64 in place, so a nonzero offset does
             // not by itself mean bipolar.
             EXPECT_EQ (p.midi.bipolar_offset, 64);
         }},
        {"double range keeps bipolar",
         [] (Parameter& p) { p.set_range (-64, 63, 0, 127, false).set_range_double (0, 1, 0, 1.0); },
         [] (const Parameter& p) { EXPECT_TRUE (p.midi.bipolar); }},
        {"no SysEx offset keeps the old offset", [] (Parameter& p) { p.set_sysex_offset (12).set_sysex_offset (-1); },
         [] (const Parameter& p)
         {
             EXPECT_TRUE (p.midi.no_sysex);
             // The -1 only raises the flag and is not stored, so the 12 survives.
             EXPECT_EQ (p.midi.sysex_offset, 12);
         }},
        {"three value names",
         [] (Parameter& p) {
             p.set_value_names ({"a", "b", "c"});
         },
         [] (const Parameter& p)
         {
             // The maximum is the last index, 3 names - 1 = 2; the empty list in the next row
             // gives -1 by the same sum.
             EXPECT_EQ (p.midi.max, 2);
             EXPECT_EQ (p.kind, 3);
             EXPECT_TRUE (p.is_list);
         }},
        {"empty value names", [] (Parameter& p) { p.set_value_names ({}); },
         [] (const Parameter& p) { EXPECT_EQ (p.midi.max, -1); }},
        {"type 13", [] (Parameter& p) { p.set_type (13); }, [] (const Parameter& p) { EXPECT_EQ (p.midi.max, 65535); }},
        {"7-bit NRPN leaves the type", [] (Parameter& p) { p.set_nrpn (63, 53, false, 10); },
         [] (const Parameter& p)
         {
             // The type argument 10 is taken only when the 14-bit argument is true, as in the next
             // row; here the type stays 0.
             EXPECT_EQ (p.midi.type, 0);
             EXPECT_EQ (p.midi.max, 127);
             EXPECT_EQ (p.midi.nrpn_msb, 63);
         }},
        {"14-bit NRPN", [] (Parameter& p) { p.set_nrpn (63, 53, true, 10); },
         [] (const Parameter& p)
         {
             EXPECT_EQ (p.midi.type, 10);
             // The largest 14-bit number, 128 * 128 - 1.
             EXPECT_EQ (p.midi.max, 16383);
         }},
        {"three-number NRPN of an unknown type", [] (Parameter& p) { p.set_nrpn3 (1, 2, 3, true, 1); },
         [] (const Parameter& p)
         {
             EXPECT_EQ (p.midi.max, 255);
             EXPECT_EQ (p.midi.nrpn_index, 3);
         }},
        {"value map without controllers serves the image too",
         [] (Parameter& p) {
             p.set_value_map ({1, 5}, {}, false);
         },
         [] (const Parameter& p)
         {
             EXPECT_EQ (p.midi.sysex_values, juce::Array<int> ({1, 5}));
             EXPECT_TRUE (p.midi.use_value_table);
         }},
        {"value map with a controller",
         [] (Parameter& p)
         {
             // Assigned before the call because set_value_map depends on it: with a controller the
             // values stay out of sysex_values, while the row above, without one, gets them there
             // too.
             p.midi.cc = 7;
             p.set_value_map ({1, 5}, {}, false);
         },
         [] (const Parameter& p)
         {
             EXPECT_TRUE (p.midi.sysex_values.isEmpty());
             EXPECT_FALSE (p.midi.use_value_table);
         }},
        {"coarse 14-bit default is shifted",
         [] (Parameter& p)
         {
             p.set_nrpn (1, 2, true, 11).set_default (64);
             // Set after the default and still effective, because the shift happens when
             // get_default_raw reads it: 64 * 128 = 8192.
             p.midi.coarse = true;
         },
         [] (const Parameter& p) { EXPECT_EQ (p.get_default_raw(), 8192); }},
        {"kind 4 keeps the default unshifted",
         [] (Parameter& p)
         {
             // Same numbers as the row above; kind 4 alone turns the shift off, so 64 comes back
             // as it was given.
             p.set_nrpn (1, 2, true, 11).set_default (64).set_control_kind (4);
             p.midi.coarse = true;
         },
         [] (const Parameter& p) { EXPECT_EQ (p.get_default_raw(), 64); }},
        {"label pair resets the panel number",
         [] (Parameter& p)
         {
             p.panel_number = 4;
             p.set_label_pair ("Dest", "x");
         },
         [] (const Parameter& p)
         {
             EXPECT_EQ (p.labels.label, "Dest");
             EXPECT_EQ (p.panel_number, -1);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Parameter p ("/test/param");
        c.build (p);
        c.check (p);
    }
}

TEST (ParameterBuilder, ValueListAndButtonRecords)
{
    // The "x" given here is not counted among the entries: 3 added and 128 numbered ones make the
    // 131 below.
    qdk_midi::ValueList list ({"x"});
    list.add ("a", 1).add ("b", 2).add ("c", 3);
    list.add_numbered_0_127 ("CC");

    ASSERT_EQ (list.entries.size(), 131u);
    EXPECT_EQ (list.entries[3].name, "CC/0");
    EXPECT_EQ (list.entries[3].position, 3);
    // A numbered entry's value is 640 plus its number, up to 640 + 127 = 767, while its position
    // runs on from the three entries before it.
    EXPECT_EQ (list.entries[3].value, 640);
    EXPECT_EQ (list.entries[130].position, 130);
    EXPECT_EQ (list.entries[130].value, 767);
    // An id is the entry's position until ids_are_values is set; then entry 5, which is CC/2,
    // answers 640 + 2 = 642.
    EXPECT_EQ (list.get_ids()[5], 5);
    list.ids_are_values = true;
    EXPECT_EQ (list.get_ids()[5], 642);
    EXPECT_TRUE (list.to_text (true).startsWith ("a\nb\nc\nCC 0\n"));

    // Only the first "/" of an entry's name becomes a blank; a missing entry has no name.
    qdk_midi::ValueList targets;
    targets.add ("Env/2/Attack", 4).add ("Off", 0);
    EXPECT_EQ (targets.entry_display_name (0), "Env 2/Attack");
    EXPECT_EQ (targets.entry_display_name (1), "Off");
    EXPECT_EQ (targets.entry_display_name (2), "");
    EXPECT_EQ (list.entry_display_name (3), "CC 0");

    Parameter p ("/test/list");
    p.set_value_list (list);
    // The last position of the 131 entries, not the largest value, which is 767.
    EXPECT_EQ (p.midi.max, 130);
    EXPECT_EQ (p.kind, 3);

    qdk_midi::ButtonList buttons;
    buttons.set_texts ({"Off", "On"});
    p.set_button_list (buttons);
    EXPECT_EQ (p.buttons.texts, juce::StringArray ({"Off", "On"}));
    // set_button_list empties the list it is given, so a caller that needs the texts again has to
    // keep its own copy.
    EXPECT_TRUE (buttons.texts.isEmpty());
    EXPECT_EQ (p.kind, 5);
}

class ParameterCopy : public vx_test::MessageLoop
{
};

TEST_F (ParameterCopy, PlaceholderStoresMinusOneThroughTheStoreStep)
{
    Parameter p ("Host 3", 3);
    EXPECT_EQ (p.value, -1);
    EXPECT_EQ (p.previous_value, 0);
    EXPECT_EQ (p.host_index, 3);
    EXPECT_EQ (p.get_name(), "Host 3");
    EXPECT_NE (p.get_invoker(), nullptr);
}

TEST_F (ParameterCopy, CopiesNeverShareTheTimerOrTheLivenessToken)
{
    // Copies used to take over the owned timer, so two parameters deleted the same one.
    auto original = std::make_unique<Parameter> ("Host 1", 1);
    // Kept only to compare addresses; it must not be used once the original is reset below.
    auto* original_timer = original->get_invoker();

    Parameter copy_constructed (*original);
    // A plain copy gets no timer at all, whereas a copy made under a new name gets one of its own.
    EXPECT_EQ (copy_constructed.get_invoker(), nullptr);

    Parameter named ("Other", *original);
    EXPECT_NE (named.get_invoker(), nullptr);
    EXPECT_NE (named.get_invoker(), original_timer);
    EXPECT_EQ (named.get_name(), "Other");
    EXPECT_EQ (named.host_index, 1);

    Parameter assigned ("Host 2", 2);
    auto* assigned_timer = assigned.get_invoker();
    assigned = *original;
    // Assignment takes over the data, such as the host index, but the target keeps the timer it
    // already had.
    EXPECT_EQ (assigned.get_invoker(), assigned_timer);
    EXPECT_EQ (assigned.host_index, 1);

    // Two expired tokens would lock to equal null pointers, so this also shows that at least one
    // of them is live.
    EXPECT_NE (named.get_liveness().lock(), original->get_liveness().lock());
    EXPECT_NE (assigned.get_liveness().lock(), original->get_liveness().lock());

    // The token is made on first request and stays the same until the parameter goes.
    const auto token = original->get_liveness();
    EXPECT_EQ (token.lock(), original->get_liveness().lock());

    original.reset(); // the copies still own their timers: no double delete under the sanitizer
    EXPECT_TRUE (token.expired());
    // Used after the original is gone, to show that the copy's timeout state does not depend on
    // it.
    named.set_awaiting_update (false, true);
    EXPECT_TRUE (named.is_awaiting_timeout());
}
