#include "gui/panels/VMods.h"

#include "app/AppState.h"
#include "gui/controls/LabeledControl.h"
#include "midi/MIDIProcessor.h"
#include "midi/VirtualModulators.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
bool on_message_thread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

/** The options every virtual panel is built with: the defaults (copy and paste, presets, A/B, the
    menu, no part), numbered from 1 in title and prefix.
*/
SectionOptions virtual_section_options (int index)
{
    auto o = auto_section_options_init();
    o.instance_index = index;
    o.first_instance_number = 1;
    o.space_before_number = false; // the titles end in a space already
    return o;
}

/** Puts a value callback on the section's parameter of the suffix; nothing when it does not exist. */
void bind (UIComponent_Section& section, Bound_Value_Callbacks& callbacks, const char* suffix, bool call_now,
           std::function<void (int)> apply)
{
    if (auto* p = section.get_parameter (suffix))
        callbacks.add (
            *p,
            [apply = std::move (apply)] (int value)
            {
                apply (value);
                return true;
            },
            call_now);
}

/** Lays the panels out in a row that fills the component, a gap right of all but the last. */
void lay_out_row (juce::FlexBox& row, juce::Array<juce::Component*> panels, float gap)
{
    for (int i = 0; i < panels.size(); ++i)
        row.items.add (juce::FlexItem (*panels[i])
                           .withFlex (1.0f)
                           .withMargin (juce::FlexItem::Margin (0.0f, i + 1 < panels.size() ? gap : 0.0f, 0.0f, 0.0f)));
}

bool read_flag (qdk_app::AppState* settings, const juce::String& key)
{
    return settings != nullptr && settings->has_setting (key) && (bool) settings->get_setting (key);
}
} // namespace

//============================================================================== rows of sources
Virtual_Source_Row::Virtual_Source_Row (const juce::String& name, int colour_index_in)
    : UIComponent_Base (name)
    , colour_index (colour_index_in)
{
}

void Virtual_Source_Row::resized()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    juce::Array<juce::Component*> children;
    for (auto* p : panels)
        children.add (p);
    lay_out_row (row, children, panel_gap);

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (row).withFlex (1.0f));
    column.performLayout (getLocalBounds().toFloat());
}

LFOs::LFOs (qdk_app::AudioApp_Interface& app, int colour_index_in)
    : Virtual_Source_Row ("LFOs", colour_index_in)
{
    for (int n = 0; n < panel_count; ++n)
    {
        auto* panel = panels.add (new LFO (app, *this, n));
        addAndMakeVisible (panel);
    }
}

Envs::Envs (qdk_app::AudioApp_Interface& app, int colour_index_in)
    : Virtual_Source_Row ("Envs", colour_index_in)
{
    for (int n = 0; n < panel_count; ++n)
    {
        auto* panel = panels.add (new Env (app, *this, n));
        addAndMakeVisible (panel);
    }
}

//============================================================================== LFO
LFO::LFO (qdk_app::AudioApp_Interface& app, LFOs& container_in, int index)
    : UIComponent_Section (app, "/vlfo", "LFO ", virtual_section_ids::first_lfo, virtual_section_options (index))
    , container (&container_in)
{
    add_controls ("/vlfo" + juce::String (index + 1), expected_controls);

    // The panel's shape and offset drive the processor's virtual LFO; the delay has nothing to
    // drive there yet.
    bind (*this, callbacks, "/type", false,
          [safe = SafePointer<LFO> (this)] (int value)
          {
              if (auto* self = safe.getComponent())
                  if (auto* lfo = self->source())
                      lfo->set_shape (value);
          });
    bind (*this, callbacks, "/offset", false,
          [safe = SafePointer<LFO> (this)] (int value)
          {
              if (auto* self = safe.getComponent())
                  if (auto* lfo = self->source())
                      lfo->panel_setting = value;
          });
}

qdk_midi::LFO* LFO::source()
{
    auto* processor = get_midi_processor();
    const int n = options.instance_index;

    if (processor == nullptr || n < 0 || n >= qdk_midi::MIDIProcessor::num_vlfos)
        return nullptr;

    return &processor->vlfos[(size_t) n];
}

void LFO::resized()
{
    layout_grid (2, {{-1.0f, -1.0f}, {1.0f}, {1.0f}, {1.0f}});
}

//============================================================================== Env
Env::Env (qdk_app::AudioApp_Interface& app, Envs& container_in, int index)
    : UIComponent_Section (app, "/venv", "Env ", virtual_section_ids::first_env, virtual_section_options (index))
    , container (&container_in)
    , envelope (get_parameters())
{
    add_controls (prefix, expected_controls);
    addChildComponent (envelope);
    envelope.set_type (EnvelopeDisplay::ADSR, prefix, -1);
}

void Env::resized()
{
    const auto c = colour_table_entry (container != nullptr ? container->colour_index : 0);
    colour_header (c);
    envelope.display.line_colour = c;
    envelope.display.repaint();

    layout_grid (2, {{1.0f}, {1.0f}, {1.0f}, {1.0f}, {-1.0f, -1.0f}});

    const bool show = read_flag (get_settings(), "show_env");
    envelope.setVisible (show);

    // Each stage slider's own layout comes first, so that laying out again never moves a slider
    // that was moved already, and switching the drawing off gives the sliders their room back.
    juce::Array<LabelSlider*> sliders;
    for (int i = 0; i < juce::jmin (stage_sliders, controls.size()); ++i)
        if (auto* knob = dynamic_cast<LabelSlider*> (controls[i]))
        {
            knob->resized();
            sliders.add (knob);
        }

    // The drawing sits over the top of the first slider, which a panel over a set without its
    // parameters does not have.
    auto* first = controls.isEmpty() ? nullptr : dynamic_cast<LabelSlider*> (controls.getFirst());
    if (first == nullptr)
        return;

    const auto& first_slider = first->get_slider_ref();
    const auto inner = first_slider.getBounds();
    const int top = (int) (inner.getHeight() * drawing_share);
    const int rest = juce::jmax (0, (int) (inner.getHeight() * (1.0 - drawing_share)));

    for (auto* knob : sliders)
    {
        auto& slider = knob->get_slider_ref();
        if (show)
            slider.setBounds (slider.getX(), inner.getY() + top, slider.getWidth(), rest);
        slider.setSliderStyle (show ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearVertical);
    }

    // In this panel's coordinates: the slider's bounds are its labelled control's.
    const auto at = getLocalArea (first, inner);
    envelope.setBounds (at.getX(), at.getY(), stage_sliders * at.getWidth(), top);
}

//============================================================================== VMod
VMod::VMod (qdk_app::AudioApp_Interface& app, VMods& container_in, int index_in, const juce::StringArray& target_names,
            const std::vector<qdk_midi::Parameter*>& target_list)
    : UIComponent_Section (app, "/vmod", "V-Mod ", virtual_section_ids::first_vmod, virtual_section_options (index_in))
    , container (&container_in)
    , targets (&target_list)
    , index (index_in)
{
    // The modulators are lettered, "/vmoda" to "/vmodh", rather than numbered.
    prefix = "/vmod" + juce::String::charToString ((juce::juce_wchar) ('a' + index));
    add_controls (prefix, expected_controls);

    if (auto* combo = dynamic_cast<MultiCombo*> (get_combo (target_control)))
        combo->set_items (target_columns, target_rows, target_names, {});

    if (auto* dest = get_parameter ("/dest"))
    {
        // One value per listed name, "None" (0) included: the last value is the last name's index.
        dest->midi.min = 0;
        dest->midi.max = target_names.size() - 1;
    }

    const SafePointer<VMod> safe (this);
    const auto source = [safe] (int value)
    {
        if (auto* self = safe.getComponent())
            if (auto* m = self->modulator())
                m->set_source ({value, -1});
    };

    bind (*this, callbacks, "/source1", true, source);
    bind (*this, callbacks, "/source2", true, source);
    bind (*this, callbacks, "/dest", true,
          [safe] (int value)
          {
              // Off the message thread the value is posted as the panel's command; the panel is
              // looked at only there, where it may have gone meanwhile.
              const auto deliver = [safe, value]
              {
                  if (auto* self = safe.getComponent())
                      self->handleCommandMessage (value);
              };

              if (on_message_thread())
                  deliver();
              else
                  juce::MessageManager::callAsync (deliver);
          });
    bind (*this, callbacks, "/depth", true,
          [safe] (int value)
          {
              if (auto* self = safe.getComponent())
                  if (auto* m = self->modulator())
                      m->depth = value;
          });
    bind (*this, callbacks, "/bypass", true,
          [safe] (int value)
          {
              if (auto* self = safe.getComponent())
                  if (auto* m = self->modulator())
                      m->muted = value == 1;
          });
}

qdk_midi::VMod* VMod::modulator()
{
    auto* processor = get_midi_processor();

    if (processor == nullptr || index < 0 || index >= qdk_midi::MIDIProcessor::num_vmods)
        return nullptr;

    return &processor->vmods[(size_t) index];
}

void VMod::set_target_controls_enabled (bool enabled)
{
    // The two sources and the depth; a panel over a set without them has nothing to switch.
    for (const int i : {0, 1, 3})
        if (i < controls.size() && controls[i] != nullptr)
            controls[i]->setEnabled (enabled);
}

void VMod::handleCommandMessage (int id)
{
    if (id == dirty_command)
    {
        UIComponent_Section::handleCommandMessage (id);
        return;
    }

    set_target_controls_enabled (id != 0);

    if (id == last_target)
        return;

    // "None" keeps the engine's previous target; an index past the list changes none.
    if (targets != nullptr && id > 0 && id < (int) targets->size())
        if (auto* target = (*targets)[(size_t) id]; target != nullptr)
            if (auto* m = modulator())
            {
                m->target = target;
                m->depth_min = target->midi.min;
                m->depth_max = target->midi.max;
            }

    last_target = id;
}

void VMod::resized()
{
    layout_grid (2, {{-1.0f, -1.0f, -1.0f}, {4.0f, 1.0f}});
}

//============================================================================== VMods
std::vector<qdk_midi::Parameter*> VMods::target_parameters (qdk_midi::Parameters* set)
{
    std::vector<qdk_midi::Parameter*> list;

    if (set == nullptr)
        return list;

    for (int i = 0; i < set->size(); ++i)
    {
        auto* p = set->get_param (i);

        if (p == nullptr || p->names.display_name.isEmpty())
            continue;

        if (p->path.startsWith ("/vlfo") || p->path.startsWith ("/venv") || p->path.startsWith ("/vmod"))
            continue;

        list.push_back (p);
    }

    return list;
}

VMods::VMods (qdk_app::AudioApp_Interface& app, int colour_index)
    : UIComponent_Base (&app, "VMods")
    , lfos (app, colour_index)
    , envs (app, colour_index)
{
    targets.push_back (nullptr);
    target_names.add ("None");

    for (auto* p : target_parameters (get_parameters()))
    {
        targets.push_back (p);
        target_names.add (p->names.display_name.removeCharacters ("\r\n"));
    }

    addAndMakeVisible (lfos);
    addAndMakeVisible (envs);

    for (int n = 0; n < vmod_count; ++n)
    {
        auto* panel = vmods.add (new VMod (app, *this, n, target_names, targets));
        addAndMakeVisible (panel);
    }
}

VMods::~VMods()
{
    // The modulators point into the target list: they go first.
    vmods.clear();
}

void VMods::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

bool VMods::is_dirty (bool)
{
    for (auto* v : vmods)
        if (v->is_section_dirty (true))
            return true;

    for (auto* row : {static_cast<Virtual_Source_Row*> (&lfos), static_cast<Virtual_Source_Row*> (&envs)})
        for (auto* p : row->panels)
            if (p->is_section_dirty (true))
                return true;

    return false;
}

void VMods::resized()
{
    juce::FlexBox top, bottom;
    juce::Array<juce::Component*> first, second;

    for (int i = 0; i < vmods.size(); ++i)
        (i < vmods_per_row ? first : second).add (vmods[i]);

    lay_out_row (top, first, row_gap);
    lay_out_row (bottom, second, row_gap);

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (
        juce::FlexItem (top).withFlex (1.0f).withMargin (juce::FlexItem::Margin (0.0f, 0.0f, row_gap, 0.0f)));
    column.items.add (juce::FlexItem (bottom).withFlex (1.0f));
    column.items.add (juce::FlexItem (lfos).withFlex (source_row_grow));
    column.items.add (juce::FlexItem (envs).withFlex (source_row_grow));
    column.performLayout (getLocalBounds().toFloat());
}
} // namespace qdk_gui
