// Parameters that exist only in the editor: the remote parameters through which the host and the
// performance page drive the custom controls, the XY pads and the morph position, and the eight
// virtual macros with four destinations each.

#include "params/Parameters.h"

#include "app/MIDIProcessor_Interface.h"

namespace qdk_midi
{
namespace
{
constexpr int custom_control_count = 16;
constexpr int xy_pad_count = 4;
// Host indices: the custom controls take 0..15, then each pad's x and y axes.
constexpr int first_xy_host_index = custom_control_count;
constexpr int remote_spare_default = 10;

constexpr int vmacro_count = 8;
constexpr int vmacro_order_base = 1023;
constexpr int vmacro_dest_order_base = 1032;
constexpr int vmacro_dest_count = 4;
constexpr int vmacro_end_default = 127;
constexpr int vmacro_depth_default = 127;
constexpr auto vmacro_feature_flag = "has_vmacro";

/** Kept out of the host, the randomiser, the morph and the patch image's SysEx. */
Parameter& make_internal (Parameter& p)
{
    p.midi.name_flag_a = true;
    p.clear_candidate_flags();
    p.set_no_sysex_value (0, false);
    p.bracket_without_midi = false;
    return p.set_host_hidden();
}

Parameter& make_remote (Parameter& p)
{
    p.midi.remote = true;
    return p.set_not_random();
}

/** Forwards a custom control's value to the parameter the performance page assigned to it. */
bool forward_custom_value (Parameters& set, int control, int value)
{
    auto* custom = set.find_param ("/custom/" + juce::String (control + 1));
    if (custom == nullptr || custom->target == nullptr || set.midi_processor == nullptr)
        return false;

    const auto& target = *custom->target;
    // Part -1 is the port's default part, whose channel the engine takes for channel -1; a port
    // that does not exist answers 0.
    const int channel = set.midi_processor->get_part_channel (target.port, target.midi.part);
    if (channel == 0)
        return false;

    return set.midi_processor->set_param_value (target.port, channel, target.index, value, true, true);
}
} // namespace

void Parameters::create_remote_parameters (bool, int)
{
    set_default_spare (remote_spare_default);
    set_default_block_keys (-1, -1);

    for (int n = 1; n <= custom_control_count; ++n)
    {
        Parameter p ("perf/custom/" + juce::String (n));
        p.host_index = n - 1;
        make_remote (p).add_to (*this);

        if (auto* added = find_param ("/custom/" + juce::String (n)))
            added->add_value_callback (
                [this, control = n - 1] (int v) { return forward_custom_value (*this, control, v); }, false);
    }

    for (int i = 1; i <= xy_pad_count; ++i)
        for (const char* axis : {"x", "y"})
        {
            Parameter p ("perf/xy" + juce::String (i) + "/" + axis);
            p.host_index = first_xy_host_index + 2 * (i - 1) + (axis[0] == 'y' ? 1 : 0);
            make_remote (p).add_to (*this);
        }

    Parameter morph ("/morph");
    morph.host_index = -1;
    morph.set_not_random().add_to (*this);
}

void Parameters::create_vmacro_parameters()
{
    defaults.prefix.clear();
    set_default_block_keys (1, 0);
    defaults.section_number = 0;
    set_default_colour_0();

    if (!context.has_feature_flag || !context.has_feature_flag (vmacro_feature_flag))
        return;

    for (int m = 1; m <= vmacro_count; ++m)
    {
        const auto macro = juce::String (m);
        set_order_base (vmacro_order_base + m);

        {
            Parameter p ("perf/vmacro/" + macro);
            p.random_include = false;
            p.morph_include = false;
            p.clear_candidate_flags();
            p.midi.name_flag_a = true;
            p.panel_flag_d = false;
            p.panel_flag_e = false;
            p.set_no_sysex_value (0, false).set_host_hidden().add_to (*this);
        }

        const auto base = "vmacros/vmacro_" + macro;
        {
            Parameter p (base + "/pos");
            p.set_control_kind (Control_Kind::label_slider_c).set_value_box (true, -1);
            p.midi.name_flag_a = true;
            p.midi.random_candidate = false;
            p.midi.morph_candidate = false;
            p.names.alt_name = p.names.title_fallback = "VMacro " + macro + " Pos";
            p.set_no_sysex_value (0, false);
            p.bracket_without_midi = false;
            p.host_index = -1;
            p.set_key_name ("macro_pos").add_to (*this);
        }
        {
            Parameter p (base + "/name");
            p.set_control_kind (Control_Kind::label);
            make_internal (p).add_to (*this);
        }

        for (int d = 0; d < vmacro_dest_count; ++d)
        {
            const auto letter = juce::String::charToString ((juce::juce_wchar) ('a' + d));
            const auto prefix = base + "::dest_" + letter + "/";
            const auto key = "macro_dest_" + letter;
            set_order_base (vmacro_dest_order_base + vmacro_dest_count * (m - 1) + d);

            {
                Parameter p (prefix + "dest");
                p.set_value_names ({"None"});
                make_internal (p).set_key_name (key + "_dest").add_to (*this);
            }
            {
                Parameter p (prefix + "start");
                make_internal (p).set_key_name (key + "_start").add_to (*this);
            }
            {
                Parameter p (prefix + "end");
                p.midi.default_value = vmacro_end_default;
                make_internal (p).set_key_name (key + "_end").add_to (*this);
            }
            {
                Parameter p (prefix + "depth");
                p.midi.default_value = vmacro_depth_default;
                make_internal (p).set_key_name (key + "_depth").add_to (*this);
            }
        }
    }
}
} // namespace qdk_midi
