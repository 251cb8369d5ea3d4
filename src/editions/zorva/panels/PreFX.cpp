#include "editions/zorva/panels/PreFX.h"

#include "editions/zorva/Parameters.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MyCombo.h"

namespace qdk_vx::Zorva
{
namespace
{
// Layout: four columns of two cells, read as two rows (type, preset, knob 1, knob 2 over
// knob 3, knob 4, knob 5, dry/wet). The combos' cells keep the rows even (weight -1); the combos
// themselves keep a selector's height at the top of their cells.
constexpr int grid_by_columns = 2;
const std::vector<std::vector<float>> grid_columns{{-1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
const qdk_gui::Cell_Map grid_cells{0, 4, 1, 5, 2, 6, 3, 7};

// A bypassed effect's note over the knobs' place: the captions' grey, a little larger.
constexpr const char* bypass_text = "Effect bypassed";
constexpr juce::uint32 bypass_text_colour = 0xff8a8a8a;
constexpr int bypass_font_height = 22;

bool is_type (int type)
{
    return type >= tables::Fx_Type::bypass && type < tables::Fx_Type::count;
}
} // namespace

PreFX::PreFX (qdk_gui::SynthMain_Interface& owner_in, bool pre_in)
    : UIComponent_Section (owner_in, pre_in ? "/fx/pre" : "/fx/post", pre_in ? "Pre FX" : "Post FX",
                           pre_in ? pre_section_id : post_section_id, qdk_gui::auto_section_options_init())
    , pre (pre_in)
{
    type_presets = {{
        {"Chorus 1", "Chorus 2", "Chorus 3"},
        {"Flanger 1", "Flanger 2", "Flanger 3"},
        {"Rotary 1", "Rotary 2", "Rotary 3"},
        {"Phaser 1", "Phaser 2", "Phaser 3"},
        {"Lo-Fi 1", "Lo-Fi 2"},
        {"Tremelo 1", "Tremelo 2", "Tremelo 3"},
        {"Flat", "Low Boost", "Bass Cut", "High Cut", "Smile", "Lo-Fi", "Warm"},
        // The compressor keeps its sidechain source where the others keep their preset; its
        // preset combo is hidden.
        {"Off", "BPM Duck", "Tap", "Mod In 1", "Mod In 2", "Lo-Fi", "Warm"},
        {"Drive 1", "Drive 2", "Drive 3"},
    }};

    add_controls_here (expected_controls);

    if (auto* type = get_parameter ("/type"))
        callbacks.add (
            *type, [this] (int t) { return type_changed (t); }, true);

    if (auto* preset = get_parameter ("/preset"))
        callbacks.add (
            *preset,
            [this] (int)
            {
                show_unlisted_preset();
                return true;
            },
            true);
}

PreFX::~PreFX() = default;

//==============================================================================
void PreFX::resized()
{
    // In a narrow touch cell the two selectors share the first row, the knobs the two below.
    if (is_narrow_touch())
        layout_touch_rows ({type_index, preset_index, 2, 3, 4, 5, 6, dry_wet_index});
    else
        layout_grid (grid_by_columns, grid_columns, {}, grid_cells);

    // The selectors stay at the top of their cells, as high as every other selector on the page,
    // level with the knobs' captions beside them.
    for (int index : {type_index, preset_index})
        if (index < controls.size() && controls[index] != nullptr)
        {
            auto& c = *controls[index];
            const int h = selector_height (c);
            if (h > 0 && c.getHeight() > h)
                c.setSize (c.getWidth(), h);
        }

    // The sidechain source shows where the compressor has no preset.
    if (controls.size() > sidechain_index && controls[sidechain_index] != nullptr && controls[preset_index] != nullptr)
        controls[sidechain_index]->setBounds (controls[preset_index]->getBounds());
}

juce::Rectangle<int> PreFX::knob_area() const
{
    juce::Rectangle<int> area;
    for (int k = 0; k < knob_count; ++k)
        if (auto* c = controls[first_knob_index + k])
            area = area.isEmpty() ? c->getBounds() : area.getUnion (c->getBounds());
    return area;
}

void PreFX::paint (juce::Graphics& g)
{
    UIComponent_Section::paint (g);

    // The knobs are hidden for the bypass only (other types keep them, at worst without names).
    auto* first = controls[first_knob_index];
    if (first == nullptr || first->isVisible())
        return;

    const auto area = knob_area();
    if (area.isEmpty())
        return;

    g.setColour (juce::Colour (bypass_text_colour));
    g.setFont (juce::Font ((float) juce::jmin (bypass_font_height, area.getHeight()), juce::Font::plain));
    g.drawFittedText (bypass_text, area, juce::Justification::centred, 1);
}

//==============================================================================
bool PreFX::type_changed (int type)
{
    const auto show = [this] (int index, bool visible)
    {
        if (juce::isPositiveAndBelow (index, controls.size()) && controls[index] != nullptr)
            controls[index]->setVisible (visible);
    };

    show (preset_index, type != tables::Fx_Type::bypass && type != tables::Fx_Type::compress);
    show (sidechain_index, type == tables::Fx_Type::compress);

    for (int k = 0; k < knob_count; ++k)
        show (first_knob_index + k, type != tables::Fx_Type::bypass);
    repaint();

    refill_presets (type);

    auto* set = dynamic_cast<Parameters*> (get_parameters());

    if (set != nullptr)
        set->set_fx_param_names (type, pre, true);

    const auto names = Parameters::fx_param_names (type);

    for (int k = 0; k < knob_count; ++k)
        set_up_knob (k, names[k], type);

    return true;
}

void PreFX::refill_presets (int type)
{
    auto* combo = dynamic_cast<qdk_gui::MultiCombo*> (get_combo (preset_index));

    if (combo == nullptr)
        return;

    const juce::StringArray items =
        is_type (type) && type != tables::Fx_Type::bypass ? type_presets[(size_t) type - 1] : juce::StringArray();

    // The list starts on the preset the patch holds; a number the list does not name selects
    // nothing, and the box shows the number instead.
    juce::String selected;

    if (auto* preset = get_parameter ("/preset"))
        if (juce::isPositiveAndBelow (preset->get_value(), items.size()))
            selected = items[preset->get_value()];

    combo->set_item_list (items, selected);
    show_unlisted_preset();
}

void PreFX::show_unlisted_preset()
{
    auto* combo = get_combo (preset_index);
    auto* preset = get_parameter ("/preset");

    if (combo == nullptr || preset == nullptr)
        return;

    // A patch may hold a preset number that the effect's list does not name (a patch made on
    // other firmware, or a type changed on the instrument): the box shows that number rather
    // than nothing, and the value stays as the patch has it.
    const int v = preset->get_value();
    const auto name =
        juce::isPositiveAndBelow (v, preset->value_names.size()) ? preset->value_names[v] : juce::String (v + 1);
    combo->setTextWhenNothingSelected (juce::isPositiveAndBelow (v, combo->getNumItems()) ? juce::String()
                                                                                          : "Preset " + name);
}

const juce::StringArray& PreFX::choices_for (const juce::String& name) const
{
    static const juce::StringArray none;

    if (name == "Mono/Stereo")
        return mono_stereo_items;
    if (name == "Filter Type")
        return filter_type_items;
    if (name == "LFO Shape")
        return lfo_shape_items;
    return none;
}

void PreFX::set_up_knob (int knob, const juce::String& name, int type)
{
    const int index = first_knob_index + knob;
    auto* labelled = juce::isPositiveAndBelow (index, controls.size())
                         ? dynamic_cast<qdk_gui::LabelSlider*> (controls[index])
                         : nullptr;
    auto* p = get_parameter ("/param" + juce::String (knob + 1));

    if (labelled == nullptr || p == nullptr)
        return;

    auto& slider = labelled->get_slider_ref();

    slider.control_set_label_texts (name);
    slider.setName (name);
    // A touch layout draws the caption's short name where its text is too wide for the cell: the
    // short name follows the effect too, or a crowded grid would show the generic "ParamN".
    labelled->caption.set_name (name);
    // The caption was fitted to the text it had: fitted again to the effect's name, it shows whole.
    labelled->resized();

    // The display mapping the type switch has just given the parameter.
    slider.display_mode = p->labels.display_mode;
    slider.display_min = p->labels.display_lo;
    slider.display_max = p->labels.display_hi;

    const auto labels = build_value_labels (name, type);
    slider.value_names = labels.labels;

    // The knobs' numbers go to the instrument as they are: no lookup table of an earlier meaning.
    if (!p->midi.midi_values.isEmpty())
        p->midi.midi_values.clear();
    if (!p->midi.sysex_values.isEmpty())
        p->midi.sysex_values.clear();

    if (labels.suffix.isNotEmpty())
        p->set_unit_text (labels.suffix);

    const auto& choices = choices_for (name);

    if (!choices.isEmpty())
    {
        qdk_gui::SelectionComponent::Options options;
        options.columns_hint = 1;
        options.rows_hint = choices.size();
        slider.set_choice_combo (true, this, choices, options, -1, -1, -1);
        slider.value_names = choices;
        // The choice combo takes the clicks; the knob body is not drawn.
        slider.setInterceptsMouseClicks (false, true);
        slider.draw_with_look_and_feel = false;
    }
    else
    {
        if (slider.choice_combo_shown())
        {
            slider.choice_combo_flag = false;
            slider.choice_width = -1;
            slider.choice_items.clear();
            slider.choice_combo->setVisible (false);
            slider.resized();
        }

        slider.setInterceptsMouseClicks (true, true);
        slider.draw_with_look_and_feel = true;

        if (auto* set = get_parameters())
            set->update_value_display (p);
    }

    // One source for the range: the parameter as the type switch has set it up, so the knob never
    // offers a value the parameter would refuse or shows one it cannot reach.
    const int lo = p->midi.min.load(), hi = p->midi.max.load();

    slider.repaint();
    slider.setRange (lo, hi, 1.0);
    slider.flag = p->midi.bipolar.load();

    // The new range may have clamped what the knob shows; the parameter's value is unchanged.
    slider.show_value (p->get_value());
}
} // namespace qdk_vx::Zorva
