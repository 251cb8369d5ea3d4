/*
 * Runs a grid of modulation slots that can also show one slot alone. The container's fill makes
 * the slots through the subclass's create_mod, and its set_single decides which of them show and
 * passes the view on to each one. Input travels the other way: a slot's header combo writes the
 * container's selected index and applies the view again, while its Mixer button goes to the synth
 * page. Apart from that, a slot follows its "/depth" and "/dest" parameters through bindings,
 * which move their work to the message thread before it touches a control.
 */
#include "gui/panels/Mods.h"

#include "gui/panels/MacroPanelHelpers.h"
#include "gui/controls/LabeledControl.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
constexpr float mixer_weight = 1.2f;
constexpr juce::uint32 black_background = 0xff000000;

SectionOptions slot_options (int index, int part)
{
    SectionOptions o;
    o.instance_index = index;
    o.part = part;
    o.copy_paste = false;
    return o;
}

} // namespace

//============================================================================== slot
Mod::Mod (SynthMain_Interface& owner_in, Mods& container, int index, const juce::String& prefix_in,
          const juce::String& title_in)
    : UIComponent_Section (owner_in, prefix_in, title_in, first_section_id, slot_options (index, container.part))
    , owner_panel (&container)
{
    preset_section_id = preset_row;
    // In the grid the title stands left of the header's buttons, as set_single (false) leaves it.
    title_left = true;

    auto* set = get_parameters();
    // The callbacks below capture this pointer instead of the slot itself, so one that runs after
    // the slot has gone finds null and does nothing.
    juce::Component::SafePointer<Mod> safe (this);

    // Bound only if mod_map_option is on at construction. The option is tested again when the work
    // runs, because posted work can run later, when the option may be off.
    if (auto* depth = get_parameter ("/depth"); set != nullptr && depth != nullptr && set->mod_map_option)
        bindings.add (
            *depth,
            [safe, depth] (int)
            {
                if (auto* self = safe.getComponent())
                    run_on_message_thread<Mod> (*self,
                                                [depth] (Mod& m)
                                                {
                                                    if (auto* s = m.get_parameters(); s != nullptr && s->mod_map_option)
                                                        s->show_mod_map (*depth);
                                                });
                return true;
            },
            false);

    if (auto* dest = get_parameter ("/dest"))
        bindings.add (
            *dest,
            [safe, dest] (int v)
            {
                if (auto* self = safe.getComponent())
                    run_on_message_thread<Mod> (*self, [dest, v] (Mod& m) { m.refresh_marks (*dest, v); });
                return true;
            },
            false);

    // Entry i gets the header colour when slot i has a depth. Entries past the last slot get
    // no_depth_colour too, so the result has one colour per name.
    header_combo.item_colours = [safe] (const juce::StringArray& names, int, int)
    {
        juce::Array<juce::Colour> colours;
        auto* self = safe.getComponent();
        auto* rows = self != nullptr && self->owner_panel != nullptr ? &self->owner_panel->rows : nullptr;

        for (int i = 0; i < names.size(); ++i)
        {
            auto* slot = rows != nullptr && i < rows->size() ? (*rows)[i] : nullptr;
            colours.add (slot != nullptr && slot->has_depth() ? self->header_colour : juce::Colour (no_depth_colour));
        }

        return colours;
    };
}

Mod::~Mod()
{
    // The bindings would clear themselves as a member, but only after this body; here the
    // callbacks come off first.
    bindings.clear();
}

void Mod::refresh_marks (const qdk_midi::Parameter& dest, int v)
{
    auto* set = get_parameters();

    if (set == nullptr)
        return;

    // The old destination loses its mark and the new one gains it.
    const int previous = dest.get_previous();

    for (auto* q : set->params)
    {
        // A parameter belongs to this slot when its dest_group2 equals the instance of the slot's
        // "/dest". If the destination goes from 5 to 9, the controls with dest_id2 5 and 9 refresh
        // and the rest are left alone.
        if (q == nullptr || q->midi.dest_group2 != dest.instance)
            continue;

        if (q->midi.dest_id2 == previous || q->midi.dest_id2 == v)
            if (auto* c = dynamic_cast<qdk_midi::Parameter::Control_Interface*> (q->control))
                c->show_destination();
    }
}

bool Mod::has_depth()
{
    auto* depth = get_parameter ("/depth");

    if (depth == nullptr || depth->control == nullptr)
        return false;

    // The control may wrap its slider or be one itself. Any other kind leaves this null and counts
    // as no depth.
    juce::Slider* slider = nullptr;

    if (auto* labelled = dynamic_cast<Labelled_Slider_Base*> (depth->control))
        slider = labelled->get_slider();
    else
        slider = dynamic_cast<juce::Slider*> (depth->control);

    return slider != nullptr && slider->getValue() != 0.0;
}

void Mod::set_single (bool a)
{
    if (a != single)
    {
        mixer_button = a;
        title_left = !a;
        single = a;
    }

    // Done on every call, even when the view stays the same, because the container's selection may
    // have moved and the combo must follow it.
    create_instance_buttons (true);

    // An index outside the combo's items becomes id 0, which clears the choice. No notification
    // goes out, since it could lead through header_combo_changed and the container back to this
    // method.
    const int s = owner_panel != nullptr ? owner_panel->selected : -1;
    header_combo.setSelectedId (juce::isPositiveAndBelow (s, header_combo.getNumItems()) ? header_combo.getItemId (s)
                                                                                         : 0,
                                juce::dontSendNotification);
}

void Mod::create_instance_buttons (bool relayout)
{
    juce::StringArray names;
    std::vector<float> weights;

    if (mixer_button)
    {
        names.add ("Mixer");
        weights.push_back (mixer_weight);
    }

    set_header_buttons (names, relayout, weights, true, false, -1);
}

void Mod::custom_button_pressed (int, bool)
{
    if (single && mixer_button && owner != nullptr)
        owner->show_mod_panel (false, 0, -1);
}

void Mod::header_combo_changed (int i)
{
    if (owner_panel == nullptr)
        return;

    // The choice goes through the container because another slot may have to appear. In single
    // view with slot 2 showing, choosing entry 5 hides slot 2 and gives slot 5 the full bounds.
    owner_panel->selected = i;
    owner_panel->set_single (owner_panel->single_view);
}

//============================================================================== container
Mods::Mods (SynthMain_Interface& owner_in)
    : Side_Panel (owner_in.get_app(), "Mods")
    , owner (&owner_in)
{
    addChildComponent (select_button);
    part = 0;
}

Mods::~Mods()
{
    // The slots point back to this container, so they go while it is still whole.
    rows.clear();
}

void Mods::fill()
{
    rows.clear();

    for (int i = 0; i < grid_rows * columns; ++i)
    {
        auto* m = create_mod (*owner, *this, part, i);

        // A null slot takes no place in rows, so the slots after it stand at a lower position
        // there than their i.
        if (m == nullptr)
            continue;

        addAndMakeVisible (m);
        rows.add (m);
    }

    set_single (single_view);
}

void Mods::resized()
{
    for (auto* m : rows)
        m->setVisible (false);

    // The gap only stands between cells.
    juce::Array<juce::Component*> cells;
    for (auto* m : rows)
        cells.add (m);

    macro_panels::layout_cells (cells, columns, grid_rows, gap, true, getLocalBounds());
    select_button.setVisible (false);

    // A resize in single view keeps that view.
    if (single_view)
        set_single (true);
}

void Mods::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (black_background));
}

void Mods::set_single (bool s)
{
    // Back in the grid, the selected one gives up the container's bounds.
    const bool leaving = single_view && !s;
    single_view = s;

    for (int i = 0; i < rows.size(); ++i)
    {
        auto* m = rows[i];

        if (s)
        {
            // If selected matches no slot, single view shows none.
            m->setVisible (i == selected);

            if (i == selected)
            {
                m->setBounds (getLocalBounds());
                m->set_single (true);
            }
        }
        else
        {
            m->setVisible (true);
            m->set_single (false);
        }
    }

    // Only the way back from single view lays out again. single_view is already false here, so
    // resized does not call set_single and the two cannot loop.
    if (leaving)
        resized();
}

void Mods::select_entry (int entry, int)
{
    selected = entry;
    set_single (single_view);
}

bool Mods::is_dirty (bool flag)
{
    for (auto* m : rows)
        if (m->is_section_dirty (flag))
            return true;

    return false;
}
} // namespace qdk_gui
