/*
 * Checks that Parameter's setters can be chained and that each flag setter changes its own field.
 */
#include "midi/Parameter.h"

#include <gtest/gtest.h>

using qdk_midi::Parameter;

TEST (ParameterTableFlags, OptionAAndLayoutFlagSetTheirFieldsAndChain)
{
    qdk_midi::UI_Layout plain;
    // Cleared so that the true seen below comes from set_layout_flag.
    plain.opt_d = false;

    Parameter p ("/pre/dry_wet");
    p.set_value_names ({"a", "b"}, plain).set_panel_flag_a().set_layout_flag().set_max (7);

    EXPECT_TRUE (p.midi.panel_flag_a);
    EXPECT_FALSE (p.midi.panel_flag_b);
    EXPECT_TRUE (p.layout.opt_d);
    EXPECT_EQ (p.midi.max, 7);

    Parameter q ("/pre/type");
    EXPECT_FALSE (q.midi.panel_flag_a);
}
