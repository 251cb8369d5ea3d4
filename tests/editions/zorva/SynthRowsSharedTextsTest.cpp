#include "editions/zorva/SynthRowsFixture.h"
#include "support/ParameterDescription.h"

#include <gtest/gtest.h>

// The table's lists, labels and paths are built once per process and shared by every set. Sets of
// both variants built one after another in one process must still each get their own variant.

namespace
{
juce::StringArray describe_rows (bool os2)
{
    vx_test::Synth_Rows_Set rows (os2);
    juce::StringArray lines;

    for (int i = 0; i < rows.set.size(); ++i)
        lines.add (rows.set.get_param (i) != nullptr ? vx_test::describe (*rows.set.get_param (i)) : "none");

    return lines;
}

TEST (SynthRowsSharedTexts, EachVariantKeepsItsOwnRowsWhicheverWasBuiltFirst)
{
    const auto os2_first = describe_rows (true);
    const auto os1_after_os2 = describe_rows (false);
    const auto os2_after_os1 = describe_rows (true);
    const auto os1_again = describe_rows (false);

    EXPECT_EQ (os2_first, os2_after_os1);
    EXPECT_EQ (os1_after_os2, os1_again);
    EXPECT_NE (os2_first, os1_after_os2);

    // The rows whose lists depend on the variant, side by side.
    vx_test::Synth_Rows_Set os2 (true), os1 (false);
    const struct
    {
        const char* name;
        int os2_max, os1_max;
    } lists[] = {
        {"/filter1/type", 15, 15}, {"/mod1/source", 162, 160}, {"/arp/octave", 5, 3},
        {"/lfo1/oneshot", 2, 1},   {"/voice/glide", 2, 1},
    };

    for (const auto& row : lists)
    {
        EXPECT_EQ (os2.get (row.name).midi.max, row.os2_max) << row.name;
        EXPECT_EQ (os1.get (row.name).midi.max, row.os1_max) << row.name;
    }

    EXPECT_EQ (os2.get ("/filter1/type").value_names[15], "Vowel");
    EXPECT_EQ (os1.get ("/filter1/type").value_names[10], "Vowel");
    EXPECT_EQ (os2.get ("/arp/octave").midi.midi_values.size(), 6);
    EXPECT_EQ (os1.get ("/arp/octave").midi.midi_values.size(), 4);
}

// Rows showing one of the table's lists refer to that list instead of copying its texts, in every
// set; one row given labels of its own leaves the others and the table as they were.
TEST (SynthRowsSharedTexts, RowsReferToTheTablesListsWithoutCopyingThem)
{
    vx_test::Synth_Rows_Set first (true), second (true);

    const struct
    {
        const char *a, *b;
        bool labels;
    } pairs[] = {
        {"/lfo1/rate", "/lfo5/rate", true},
        {"/env1/attack", "/env5/attack", true},
        {"/mod1/source", "/mod32/source", false},
        {"/osc1/type", "/osc2/type", false},
    };

    const auto texts_of = [] (qdk_midi::Parameter& p, bool labels) -> const qdk_midi::Shared_Texts&
    { return labels ? p.labels.value_labels : p.value_names; };

    for (const auto& pair : pairs)
    {
        const auto& a = texts_of (first.get (pair.a), pair.labels);
        ASSERT_FALSE (a.isEmpty()) << pair.a;
        EXPECT_TRUE (a.shares_list_with (texts_of (first.get (pair.b), pair.labels))) << pair.b;
        EXPECT_TRUE (a.shares_list_with (texts_of (second.get (pair.a), pair.labels))) << pair.a;
    }

    auto& rate = first.get ("/lfo1/rate");
    const auto rate_labels = rate.labels.value_labels.get();
    rate.set_value_labels_from_numbers ({1, 2, 3});

    EXPECT_EQ (rate.labels.value_labels, juce::StringArray ({"1", "2", "3"}));
    EXPECT_EQ (first.get ("/lfo5/rate").labels.value_labels, rate_labels);
    EXPECT_EQ (second.get ("/lfo1/rate").labels.value_labels, rate_labels);
}
} // namespace
