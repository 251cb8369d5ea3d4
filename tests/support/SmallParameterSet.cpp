/*
 * Builds a small, fixed parameter set and wires it to its own MIDI engine and SysEx processor. The
 * constructor registers the SysEx template and the shared defaults, adds the parameters section by
 * section, then builds the name groups and loads the buffers from the finished set. Tests then
 * fetch single parameters by canonical name.
 */
#include "support/SmallParameterSet.h"

#include <gtest/gtest.h>

namespace vx_test
{
using qdk_midi::Parameter;

SmallParameterSet::SmallParameterSet()
    : parameters (std::make_unique<qdk_midi::Parameters> ("Test"))
{
    auto& s = *parameters;
    // The engine keeps the addresses of this object's own members, so the object must stay in
    // place while the engine is in use.
    engine.sysex_processor = &sysex;
    engine.parameters = &s;
    s.set_midi_processor (&engine);
    s.add_sysex_template (1, 0, "Patch");
    s.defaults.block_key = 1;
    s.defaults.block_sub = 0;
    s.defaults.part = 0;
    s.defaults.type = 3;

    s.defaults.section_number = 1;
    s.set_order_base (0);
    {
        Parameter p ("/osc1/wave");
        p.midi.cc = 20;
        p.set_value_names ({"Saw", "Square", "Triangle"}).set_sysex_offset (10).add_to (s);
    }
    {
        Parameter p ("/osc1/level");
        p.midi.cc = 21;
        p.set_max (127).set_default (100).set_sysex_offset (11).add_to (s);
    }

    s.defaults.section_number = 2;
    for (int env = 1; env <= 2; ++env)
    {
        Parameter p ("/envs-env" + juce::String (env) + "/attack");
        // The offset follows the instance number: env 1 gets 30 and env 2 gets 40.
        p.set_sysex_offset (20 + env * 10).add_to (s);
    }

    s.defaults.section_number = 3;
    {
        Parameter p ("/arp/step_offset");
        p.set_type (20).set_range (-64, 63, -1, -1, false).set_sysex_offset (50).add_to (s);
    }
    {
        Parameter p ("/filter/cutoff");
        p.set_nrpn (1, 2, true, 11).set_sysex_offset (60).add_to (s);
    }
    {
        Parameter p ("/filter/mode");
        p.midi.cc = 22;
        // Names and values pair up by position, so BP, the second name, goes with 10.
        p.set_value_names ({"LP", "BP", "HP"}).set_value_map ({0, 10, 20}, {}, true).set_sysex_offset (62).add_to (s);
    }
    {
        Parameter p ("/fx/mix");
        p.midi.cc = 23;
        p.set_range (0, 100, 0, 127, false).set_sysex_offset (64).add_to (s);
    }
    {
        Parameter p ("/patch/tempo");
        p.set_max (300).set_default (120).set_sysex_offset (-1).add_to (s);
    }
    {
        Parameter p ("/patch/title");
        p.set_type (19).set_sysex_offset (70);
        // Set before add_to, since p is a local that ends with this block.
        p.midi.text_length = 16;
        p.add_to (s);
    }

    s.build_name_groups();

    // The engine edits block (1, 0), as the edition's engine does.
    sysex.load_buffers (s);
    engine.select_sysex_part (1, 0);
}

Parameter& SmallParameterSet::get (const juce::String& canonical_name)
{
    auto* p = parameters->find_param (canonical_name);

    if (p == nullptr)
        ADD_FAILURE() << "no parameter " << canonical_name;

    return *p;
}
} // namespace vx_test
