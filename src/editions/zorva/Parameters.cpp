#include "editions/zorva/Parameters.h"

#include "app/AppState.h"
#include "editions/zorva/PatchImage.h"
#include "editions/zorva/tables/EffectTables.h"
#include "editions/zorva/tables/ParameterSetTables.h"
#include "editions/zorva/tables/SynthTables.h"
#include "library/Preset.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "params/Slot_Path_Cache.h"

#include <cmath>

namespace qdk_vx::Zorva
{
namespace
{
constexpr auto os2_flag = "os_2.0";
constexpr int part_slot = 0;
constexpr int significant_figures = 3;
constexpr juce::uint32 opaque_white = 0xffffffff;
constexpr int fx_knob_count = 5;
constexpr int edit_slot_patch_type = 0;

// The group words and the derived names the edition uses.
const qdk_midi::Shared_Texts& destination_group_words()
{
    static const qdk_midi::Shared_Texts words{"Osc", "Mutant", "Env", "LFO", "Filter"};
    return words;
}

juce::String macro_name_path (int macro)
{
    return "/m" + juce::String (macro) + "/name";
}
} // namespace

Parameters::Parameters (const qdk_app::AppState* settings_in, const juce::String& set_name)
    : qdk_midi::Parameters (set_name)
    , settings (settings_in)
{
    macro_count = edition_macro_count;
    dests_per_macro = edition_dests_per_macro;
}

Parameters::~Parameters()
{
    alive.reset();
}

bool Parameters::is_os2() const
{
    return settings != nullptr && settings->get_flag (os2_flag);
}

//==============================================================================
void Parameters::create_parameters()
{
    // The patch image every row is placed in.
    register_patch_image (*this, patch_template_name);
    reserve_params (expected_parameter_count);

    // Every parameter is exposed to the host and lives in part 1's patch image, part slot 0. The
    // remote parameters come first, so that they take the first indices; they take these defaults
    // too, apart from the block, which they have none of.
    tables::set_synth_section_defaults (*this);
    defaults.host_default = true;
    defaults.part = part_slot;
    create_remote_parameters (false, 0);
    set_default_block_keys (patch_block_key, patch_block_sub);
    randomise_sends_patch = false;

    create_synth_parameters();
    create_fx_parameters();
    link_macro_dests (-1);
    create_os2_parameters();
    create_vmacro_parameters();

    build_name_groups();

    for (auto* p : params)
        if (p != nullptr)
            p->owner = this;

    if (auto* engine = dynamic_cast<qdk_midi::MIDIProcessor*> (midi_processor))
    {
        engine->parameters = this;

        // The codec walks its own copies of the templates, which now hold the whole table.
        if (engine->sysex_processor != nullptr)
            engine->sysex_processor->load_buffers (*this);
    }
}

void Parameters::create_synth_parameters()
{
    tables::declare_synth_rows (*this, is_os2());
}

void Parameters::create_fx_parameters()
{
    tables::declare_effect_rows (*this, is_os2());
}

void Parameters::create_os2_parameters()
{
    if (is_os2())
        tables::declare_os2_rows (*this);
}

void Parameters::link_macro_dests (int part)
{
    qdk_midi::ValueList list;
    list.names = destination_group_words();
    list.owner = this;
    list.number_a = destination_list_id;
    list.number_b = -1;
    list.opt_a = true;
    list.opt_b = true;

    tables::add_destination_entries (list);

    macro_dests = list;
    mod_dest_lists[destination_list_id] = list;
    mod_slot_counts[destination_list_id] = mod_slot_count;

    qdk_midi::Parameters::link_macro_dests (part);
}

juce::String Parameters::get_macro_path (int macro, int dest, const juce::String& field)
{
    thread_local qdk_midi::Slot_Path_Cache<edition_macro_count, -1, edition_dests_per_macro + 1> paths;
    return paths.get (macro, dest, field,
                      [] (int m, int d, const juce::String& f)
                      {
                          if (d == -1)
                              return "/m" + juce::String (m + 1) + "/" + f;

                          return "/m" + juce::String (m + 1) + "t" + juce::String (d + 1) + "/" + f;
                      });
}

//==============================================================================
int Parameters::set_defaults (bool send, bool update_controls, int ignored, int section, const juce::String& filter)
{
    // The base sends value by value; a whole-patch send waits until the macro names are reset too.
    const bool individual = send && !defaults_send_patch;
    const int result = qdk_midi::Parameters::set_defaults (individual, update_controls, ignored, section, filter);

    if (section == -1)
        for (int m = 1; m <= edition_macro_count; ++m)
            if (auto* p = find_param (macro_name_path (m)))
                p->set_val ("Macro" + juce::String (m), false);

    if (send && defaults_send_patch)
        send_patch (true);

    return result;
}

juce::uint32 Parameters::get_colour (int index)
{
    if (index >= colour_count)
        return opaque_white;

    if (settings == nullptr || index < 0 || index >= settings->colours.size())
        return 0;

    return (juce::uint32) settings->colours[index];
}

bool Parameters::refresh_hook (qdk_midi::Parameter*, int)
{
    // Button captions follow the value once the button control exists; the answer stays false.
    return false;
}

void Parameters::apply_preset_values (qdk_midi::Preset* preset, int part, int, bool send)
{
    // A patch reaches the instrument as one upload of its image, never value by value.
    if (!send || preset == nullptr)
        return;

    preset->write_to_sysex_buffer (false, false);

    if (edit_slot_upload)
        edit_slot_upload (part, edit_slot_patch_type, preset->image);
}

//==============================================================================
juce::StringArray Parameters::fx_param_names (int type)
{
    return tables::fx_param_names (type);
}

void Parameters::set_fx_param_names (int type, bool pre, bool repaint)
{
    if (type <= tables::Fx_Type::bypass || type >= tables::Fx_Type::count)
        return;

    const auto names = fx_param_names (type);
    const juce::String slot = pre ? "pre" : "post";

    for (int i = 1; i <= fx_knob_count; ++i)
    {
        auto* p = find_param ("/fx/" + slot + "/param" + juce::String (i));

        if (p == nullptr)
            continue;

        tables::apply_fx_knob_rule (*p, names[i - 1], type);

        if (repaint)
            request_repaint (*p);
    }
}

void Parameters::request_repaint (qdk_midi::Parameter& p)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        repaint_control (p);
        return;
    }

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    juce::MessageManager::callAsync (
        [this, set_token = std::weak_ptr<int> (alive), param_token = p.get_liveness(), param = &p]
        {
            if (set_token.lock() != nullptr && param_token.lock() != nullptr)
                repaint_control (*param);
        });
}

void Parameters::repaint_control (qdk_midi::Parameter& p)
{
    if (p.control != nullptr)
        p.control->repaint();
}

//==============================================================================
double Parameters::round_to_3_figures (double x)
{
    if (x == 0.0 || !std::isfinite (x))
        return x;

    const int shift = significant_figures - (int) std::ceil (std::log10 (std::abs (x)));

    // Dividing by an exact power of ten keeps large numbers exact where 0.1 would not be.
    if (shift >= 0)
    {
        const double p = std::pow (10.0, shift);
        return std::round (x * p) / p;
    }

    const double q = std::pow (10.0, -shift);
    return std::round (x / q) * q;
}
} // namespace qdk_vx::Zorva
