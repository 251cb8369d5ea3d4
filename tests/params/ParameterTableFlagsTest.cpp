/*
 * Checks that set_panel_flag_a sets its own flag alone, can be chained, and that the flag starts
 * out false.
 */
#include "params/Parameter.h"

#include <gtest/gtest.h>

using qdk_midi::Parameter;

TEST (ParameterTableFlags, OptionASetsPanelFlagAAndChains)
{
    Parameter p ("/pre/dry_wet");
    p.set_panel_flag_a().set_max (7);

    EXPECT_TRUE (p.midi.panel_flag_a);
    EXPECT_FALSE (p.midi.panel_flag_b);
    EXPECT_EQ (p.midi.max, 7);

    Parameter q ("/pre/type");
    EXPECT_FALSE (q.midi.panel_flag_a);
}
