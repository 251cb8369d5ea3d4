#include "editions/zorva/panels/SynthMain.h"

#include "app/ProcessFlags.h"
#include "midi/MIDIProcessor.h"

namespace qdk_vx::Zorva
{
namespace
{
/** Flex weights of the desktop grid's four rows. */
constexpr float row1_osc = 2.0f, row1_mutator = 2.0f, row1_ring_noise = 1.0f;
constexpr float row2_mixer = 0.6f, row2_filter = 0.4f;
constexpr float row3_amp = 0.2f, row3_env = 0.4f, row3_lfo = 0.4f;
constexpr float row4_effect = 1.0f;
/** The part of the tablet's "Osc" page the oscillators take, side by side or one alone; the
    effects have the rest. One oscillator needs less height than three side by side, whose
    narrower cells stack their controls: the rest goes to the effects rather than to an empty
    band under the oscillator's knobs.
*/
constexpr float osc_page_share = 0.55f, single_osc_page_share = 0.4f;
/** The macro and modulation panels share the mixer's cell 2 : 1. */
constexpr float macro_share = 2.0f, mod_share = 1.0f;

struct Group_Info
{
    const char* prefix;
    int count;
};
constexpr std::array<Group_Info, SynthMain::group_count> groups{
    {{"/osc", 3}, {"/env", 5}, {"/lfo", 5}, {"/filter", 2}, {"/mutant", 4}}};

/** Tablet pages: the oscillators show on "Default" and "Osc", the other panels on "Default" and
    "Env & LFO"; the effects follow the desktop rule.
*/
constexpr bool osc_page (int page)
{
    return page == 0 || page == 1;
}
constexpr bool main_page (int page)
{
    return page == 0 || page == 2;
}

juce::FlexItem cell (juce::Component& c, float weight, bool last)
{
    return juce::FlexItem (c)
        .withFlex (weight, 1.0f, 0.0f)
        .withMargin ({0, last ? 0.0f : (float) SynthMain::panel_gap, 0, 0});
}
} // namespace

SynthMain::SynthMain (qdk_app::AudioApp_Interface* application, qdk_app::MainGUI_Interface* gui)
    : SynthMain_Base (application, gui, 0)
{
    for (int i = 0; i < (int) oscs.size(); ++i)
        oscs[(size_t) i] = std::make_unique<Osc> (*this, i);
    for (int i = 0; i < (int) envs.size(); ++i)
        envs[(size_t) i] = std::make_unique<Env> (*this, i);
    for (int i = 0; i < (int) lfos.size(); ++i)
        lfos[(size_t) i] = std::make_unique<LFO> (*this, i);
    for (int i = 0; i < (int) filters.size(); ++i)
        filters[(size_t) i] = std::make_unique<Filter> (*this, i);
    for (int i = 0; i < (int) mutators.size(); ++i)
        mutators[(size_t) i] = std::make_unique<Mutator> (*this, i);
    arp = std::make_unique<Arp> (*this);
    amp = std::make_unique<Amp> (*this);
    voice = std::make_unique<Voice> (*this);
    ribbon = std::make_unique<Ribbon> (*this);
    system = std::make_unique<System> (*this);
    ring_noise = std::make_unique<RingNoise> (*this);
    pre_fx = std::make_unique<PreFX> (*this, true);
    delay = std::make_unique<Delay> (*this);
    reverb = std::make_unique<Reverb> (*this);
    post_fx = std::make_unique<PreFX> (*this, false);
    mixer = std::make_unique<Mixer> (*this);

    set_page_count (page_count_total);

    // The order the dirty check and the section refresh walk.
    for (auto& o : oscs)
        sections.push_back (o.get());
    for (auto& e : envs)
        sections.push_back (e.get());
    for (auto& l : lfos)
        sections.push_back (l.get());
    for (auto& f : filters)
        sections.push_back (f.get());
    for (auto& m : mutators)
        sections.push_back (m.get());
    for (qdk_gui::UIComponent_Controls* s : std::initializer_list<qdk_gui::UIComponent_Controls*>{
             pre_fx.get(), delay.get(), reverb.get(), post_fx.get(), mixer.get(), voice.get(), arp.get(), amp.get(),
             ribbon.get(), system.get(), ring_noise.get()})
        sections.push_back (s);

    for (auto* s : sections)
        addAndMakeVisible (s);

    for (int g = 0; g < group_count; ++g)
        for (auto* instance : instances_of ((Group) g))
            instance->create_instance_buttons (false);

    create_side_panels();

    enable();
    side_by_side = true;
}

void SynthMain::unbind_control (juce::Component* control)
{
    if (control == nullptr)
        return;
    if (auto* processor = get_midi_processor())
        processor->unmap_control (control);
    // Out of the map, the control is never looked at again; what the page remembers of its
    // binding is only compared by address.
    control_map.erase (map_key_of (control));
}

SynthMain::~SynthMain()
{
    // The side panels' controls look up through their parents while they go: they go while this
    // page is still whole, not from the base's destructor.
    if (macro_panel != nullptr)
        removeChildComponent (macro_panel.get());
    if (mod_panel != nullptr)
        removeChildComponent (mod_panel.get());
    mod_panel.reset();
    macro_panel.reset();

    // The base's list points into the panels below: emptied before they go, in reverse order.
    sections.clear();
    mixer.reset();
    post_fx.reset();
    reverb.reset();
    delay.reset();
    pre_fx.reset();
    ring_noise.reset();
    system.reset();
    ribbon.reset();
    voice.reset();
    amp.reset();
    arp.reset();
    for (auto& m : mutators)
        m.reset();
    for (auto& f : filters)
        f.reset();
    for (auto& l : lfos)
        l.reset();
    for (auto& e : envs)
        e.reset();
    for (auto& o : oscs)
        o.reset();
}

void SynthMain::create_side_panels()
{
    if (auto* application = get_app())
    {
        auto macros = std::make_unique<Macros> (*application);
        addAndMakeVisible (*macros);
        macros->fill();
        macro_panel = std::move (macros);
    }

    auto mods = std::make_unique<Mods> (*this);
    addChildComponent (*mods);
    mods->fill();

    for (auto* slot : mods->rows)
    {
        slot->combo_width = mod_combo_width;
        slot->header_button_width = mod_button_width;
    }

    mod_panel = std::move (mods);
}

//============================================================================== groups
std::optional<SynthMain::Group> SynthMain::group_of (const juce::String& prefix)
{
    for (int g = 0; g < group_count; ++g)
        if (prefix == groups[(size_t) g].prefix)
            return (Group) g;
    return std::nullopt;
}

int SynthMain::instance_count (Group g)
{
    return groups[(size_t) g].count;
}

std::vector<UIComponent_AutoSection*> SynthMain::instances_of (Group g)
{
    std::vector<UIComponent_AutoSection*> list;
    auto add = [&list] (auto& array)
    {
        for (auto& p : array)
            if (p != nullptr)
                list.push_back (p.get());
    };

    switch (g)
    {
        case Group::osc:
            add (oscs);
            break;
        case Group::env:
            add (envs);
            break;
        case Group::lfo:
            add (lfos);
            break;
        case Group::filter:
            add (filters);
            break;
        case Group::mutator:
            add (mutators);
            break;
    }
    return list;
}

void SynthMain::set_expanded (Group g, bool value)
{
    expanded[(size_t) g] = value;
    resized();
    enable();

    for (auto* instance : instances_of (g))
    {
        instance->set_auto (!value);
        instance->create_instance_buttons (true);
    }
}

//============================================================================== SynthMain_Interface
void SynthMain::show_section (const juce::String& prefix, int index, bool state)
{
    if (const auto group = group_of (prefix))
    {
        const auto g = *group;

        // Any header button of an expanded group closes the expanded view.
        if (is_expanded (g))
        {
            set_expanded (g, false);
            return;
        }

        if (index == instance_count (g))
        {
            // The second filter takes the first LFO's cell: the LFOs close their expanded view
            // properly, so that they get their Auto state and "Ex" buttons back.
            if (g == Group::filter && is_expanded (Group::lfo))
                set_expanded (Group::lfo, false);
            set_expanded (g, true);
            return;
        }

        if (index == -1)
        {
            for (auto* instance : instances_of (g))
                instance->set_auto (state);
            return;
        }

        if (!juce::isPositiveAndBelow (index, instance_count (g)) || selected[(size_t) g] == index)
            return;

        selected[(size_t) g] = index;
        enable();
        return;
    }

    if (prefix == "/mixer")
    {
        arp_shown = index == 0;
        voice_shown = index == 1;
        ribbon_system_shown = index == 2;
        show_macro_panel (index == 3, -1, -1);
        show_mod_panel (index == 3, 0, -1);
        enable();
    }
    else if (prefix == "/voice" || prefix == "/ribbon" || prefix == "/system")
    {
        voice_shown = false;
        ribbon_system_shown = false;
        enable();
    }
    else if (prefix == "/arp")
    {
        arp_shown = false;
        enable();
    }
}

void SynthMain::show_macro_panel (bool show, int macro, int destination)
{
    SynthMain_Base::show_macro_panel (show, macro, destination);
    if (mod_shown != show)
        show_mod_panel (show, 0, -1);
}

void SynthMain::show_mod_panel (bool show, int option, int slot)
{
    SynthMain_Base::show_mod_panel (show, option, slot);
    if (macro_shown != show)
        show_macro_panel (show, -1, -1);
}

void SynthMain::set_page (int page)
{
    page_index = page;
    resized();
    // On the tablet the page decides which panels show.
    enable();
}

//============================================================================== visibility
void SynthMain::enable()
{
    SynthMain_Base::enable();

    if (macro_full || mod_full)
        return;

    if (qdk_app::layout_tablet.load() && !qdk_app::layout_phone.load())
        set_visibility_tablet();
    else
        set_visibility_desktop();
}

void SynthMain::set_visibility_desktop()
{
    const bool osc_x = is_expanded (Group::osc), env_x = is_expanded (Group::env), lfo_x = is_expanded (Group::lfo),
               filter_x = is_expanded (Group::filter), mut_x = is_expanded (Group::mutator);
    auto chosen = [this] (Group g, int i) { return selected[(size_t) g] == i; };
    const bool phone = qdk_app::layout_phone.load();
    auto show = [phone] (juce::Component* c, bool visible)
    {
        // The phone layout shows the effect panels only.
        if (c != nullptr)
            c->setVisible (visible && !phone);
    };

    for (int i = 0; i < (int) oscs.size(); ++i)
        show (oscs[(size_t) i].get(), !mut_x && (osc_x || chosen (Group::osc, i)));
    for (int i = 0; i < (int) mutators.size(); ++i)
        show (mutators[(size_t) i].get(), !osc_x && (mut_x || chosen (Group::mutator, i)));
    show (ring_noise.get(), !osc_x && !mut_x);
    show (mixer.get(), !arp_shown && !voice_shown && !ribbon_system_shown && !macro_shown);
    show (arp.get(), arp_shown);
    show (voice.get(), voice_shown);
    show (ribbon.get(), ribbon_system_shown);
    show (system.get(), ribbon_system_shown);
    show (filters[0].get(), filter_x || chosen (Group::filter, 0));
    show (filters[1].get(), !env_x && !lfo_x && (filter_x || chosen (Group::filter, 1)));
    show (amp.get(), !env_x && !lfo_x);
    for (int i = 0; i < (int) envs.size(); ++i)
        show (envs[(size_t) i].get(), !lfo_x && (env_x || chosen (Group::env, i)));
    for (int i = 0; i < (int) lfos.size(); ++i)
        show (lfos[(size_t) i].get(), !env_x && !(filter_x && !lfo_x) && (lfo_x || chosen (Group::lfo, i)));

    for (auto* fx : {(juce::Component*) pre_fx.get(), (juce::Component*) delay.get(), (juce::Component*) reverb.get(),
                     (juce::Component*) post_fx.get()})
        if (fx != nullptr)
            fx->setVisible (!env_x && !lfo_x);
}

void SynthMain::set_visibility_tablet()
{
    // The desktop rule decides within the group; the page decides whether the group shows at all.
    set_visibility_desktop();

    for (auto& o : oscs)
        if (!osc_page (page_index))
            o->setVisible (false);

    for (auto* s : sections)
    {
        const bool is_osc = std::any_of (oscs.begin(), oscs.end(), [s] (auto& o) { return o.get() == s; });
        const bool is_fx = s == pre_fx.get() || s == delay.get() || s == reverb.get() || s == post_fx.get();
        if (!is_osc && !is_fx && !main_page (page_index))
            s->setVisible (false);
    }
}

//============================================================================== layout
void SynthMain::layout_row (const std::vector<juce::Component*>& panels, juce::Rectangle<int> area)
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    for (auto* p : panels)
        row.items.add (juce::FlexItem (*p).withFlex (1.0f, 1.0f, 0.0f).withMargin ({0, (float) panel_gap, 0, 0}));
    row.performLayout (area);
}

// On a tablet the effect row is high enough for the effects to stack their selectors over two rows
// of three knobs, where every caption and choice reads whole; the other rows share the rest. The
// amplifier's three knobs stand two over one in a narrower cell, so that the envelope's trigger
// selectors get the room to show their choices. The ribbon's sixteen controls need more of the
// mixer's cell than the system's five.
const SynthMain::Grid_Shape SynthMain::desktop_shape{{1.0f, 1.0f, 1.0f}, row3_amp, row3_env, row3_lfo, 0, 1.0f, 1.0f};
const SynthMain::Grid_Shape SynthMain::tablet_shape{
    {16.0f, 13.5f, 16.0f}, 0.14f, 0.43f, 0.43f, UIComponent_Section::touch_rows_height, 0.71f, 0.29f};

void SynthMain::layout_desktop (juce::Rectangle<int> area)
{
    layout_grid (area, desktop_shape);
}

void SynthMain::layout_grid (juce::Rectangle<int> area, const Grid_Shape& shape)
{
    std::array<juce::FlexBox, desktop_rows> rows;
    for (auto& r : rows)
        r.flexDirection = juce::FlexBox::Direction::row;

    rows[0].items.add (cell (*oscs[0], row1_osc, false));
    rows[0].items.add (cell (*mutators[0], row1_mutator, false));
    rows[0].items.add (cell (*ring_noise, row1_ring_noise, true));
    rows[1].items.add (cell (*mixer, row2_mixer, false));
    rows[1].items.add (cell (*filters[0], row2_filter, true));
    rows[2].items.add (cell (*amp, shape.amp, false));
    rows[2].items.add (cell (*envs[0], shape.env, false));
    rows[2].items.add (cell (*lfos[0], shape.lfo, true));
    rows[3].items.add (cell (*pre_fx, row4_effect, false));
    rows[3].items.add (cell (*delay, row4_effect, false));
    rows[3].items.add (cell (*reverb, row4_effect, false));
    rows[3].items.add (cell (*post_fx, row4_effect, true));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    for (size_t i = 0; i < rows.size(); ++i)
        column.items.add (juce::FlexItem (rows[i]).withFlex (i < shape.upper_rows.size() ? shape.upper_rows[i] : 1.0f));
    // A fixed effect row, where the page has room for it beside three rows.
    if (const int h = shape.effect_row_height; h > 0 && h * desktop_rows < area.getHeight() * 2)
        column.items.getReference (desktop_rows - 1) =
            juce::FlexItem (rows[desktop_rows - 1]).withFlex (0.0f).withHeight ((float) h);
    column.performLayout (area);

    // An expanded group takes the whole width of the rows it stands in, at each row's own height
    // (on a tablet the effect row is higher than the others).
    const int row_height = oscs[0]->getHeight();
    const bool own_heights = shape.effect_row_height > 0;
    auto row_of = [&area, row_height, own_heights] (const juce::Component& c)
    { return juce::Rectangle<int> (area.getX(), c.getY(), area.getWidth(), own_heights ? c.getHeight() : row_height); };

    if (is_expanded (Group::osc))
        layout_row ({oscs[0].get(), oscs[1].get(), oscs[2].get()}, row_of (*oscs[0]));
    else
        for (size_t i = 1; i < oscs.size(); ++i)
            oscs[i]->setBounds (oscs[0]->getBounds());

    filters[1]->setBounds (is_expanded (Group::filter) ? lfos[0]->getBounds() : filters[0]->getBounds());

    // Rows 3 and 4 of the grid, remembered before the expanded groups move the panels in them.
    const auto row3 = row_of (*amp), row4 = row_of (*pre_fx);
    const auto env_bounds = envs[0]->getBounds();
    const auto lfo_bounds = lfos[0]->getBounds();

    if (is_expanded (Group::env))
    {
        layout_row ({envs[0].get(), envs[1].get()}, row3);
        layout_row ({envs[2].get(), envs[3].get(), envs[4].get()}, row4);
    }
    else
        for (size_t i = 1; i < envs.size(); ++i)
            envs[i]->setBounds (env_bounds);

    if (is_expanded (Group::lfo))
    {
        layout_row ({lfos[0].get(), lfos[1].get()}, row3);
        layout_row ({lfos[2].get(), lfos[3].get(), lfos[4].get()}, row4);
    }
    else
        for (size_t i = 1; i < lfos.size(); ++i)
            lfos[i]->setBounds (lfo_bounds);

    if (is_expanded (Group::mutator))
        layout_row ({mutators[0].get(), mutators[1].get(), mutators[2].get(), mutators[3].get()},
                    row_of (*mutators[0]));
    else
        for (size_t i = 1; i < mutators.size(); ++i)
            mutators[i]->setBounds (mutators[0]->getBounds());

    voice->setBounds (mixer->getBounds());
    arp->setBounds (mixer->getBounds());

    juce::FlexBox mixer_area;
    mixer_area.items.add (cell (*ribbon, shape.ribbon, false));
    mixer_area.items.add (cell (*system, shape.system, true));
    mixer_area.performLayout (mixer->getBounds());

    // The side panels follow the mixer's cell, which has only now got its size.
    if (macro_shown || mod_shown)
        layout_macro_panel (true, -1, -1);
}

void SynthMain::layout_effects_grid (juce::Rectangle<int> area)
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    std::array<juce::FlexBox, 2> rows;
    rows[0].items.add (cell (*pre_fx, 1.0f, false));
    rows[0].items.add (cell (*delay, 1.0f, true));
    rows[1].items.add (cell (*reverb, 1.0f, false));
    rows[1].items.add (cell (*post_fx, 1.0f, true));
    column.items.add (juce::FlexItem (rows[0]).withFlex (1.0f).withMargin ({0, 0, (float) panel_gap, 0}));
    column.items.add (juce::FlexItem (rows[1]).withFlex (1.0f));
    column.performLayout (area);
}

void SynthMain::layout_tablet (juce::Rectangle<int> area)
{
    // Every panel keeps a place, so that a page or view change never shows one without bounds.
    layout_grid (area, tablet_shape);

    if (page_index == page_fx || page_index == page_misc)
        layout_effects_grid (area);
    else if (page_index == page_osc)
        layout_osc_page (area);
    else if (page_index == page_env_lfo && !is_expanded (Group::mutator))
    {
        // The oscillators' cell is free on this page: the mutator takes it.
        const auto cell = mutators[0]->getBounds();
        for (auto& m : mutators)
            m->setBounds (cell.withLeft (area.getX()));
    }
}

void SynthMain::layout_osc_page (juce::Rectangle<int> area)
{
    // Only the oscillators and the effects show: the oscillators across the upper part, the
    // effects in one row below.
    const float share = is_expanded (Group::osc) ? osc_page_share : single_osc_page_share;
    auto top = area.removeFromTop (juce::roundToInt ((float) area.getHeight() * share));
    area.removeFromTop (juce::jmin (panel_gap, area.getHeight()));

    if (is_expanded (Group::osc))
        layout_row ({oscs[0].get(), oscs[1].get(), oscs[2].get()}, top);
    else
        for (auto& o : oscs)
            o->setBounds (top);

    juce::FlexBox row;
    row.items.add (cell (*pre_fx, row4_effect, false));
    row.items.add (cell (*delay, row4_effect, false));
    row.items.add (cell (*reverb, row4_effect, false));
    row.items.add (cell (*post_fx, row4_effect, true));
    row.performLayout (area);
}

void SynthMain::layout_phone (juce::Rectangle<int> area, int)
{
    layout_desktop (area);

    // A phone is narrow: the effects one under the other, each across the whole width.
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    for (auto* fx : {(juce::Component*) pre_fx.get(), (juce::Component*) delay.get(), (juce::Component*) reverb.get(),
                     (juce::Component*) post_fx.get()})
        column.items.add (juce::FlexItem (*fx).withFlex (1.0f).withMargin (
            {0, 0, fx == post_fx.get() ? 0.0f : (float) panel_gap, 0}));
    column.performLayout (area);
}

void SynthMain::layout_macro_panel (bool shown, int, int)
{
    if (macro_panel == nullptr || mod_panel == nullptr)
        return;

    if (!shown)
    {
        macro_panel->setBounds (getLocalBounds());
        mod_panel->setBounds (getLocalBounds());
        return;
    }

    juce::FlexBox side;
    side.items.add (cell (*macro_panel, macro_share, false));
    side.items.add (cell (*mod_panel, mod_share, true));
    side.performLayout (mixer->getBounds());
}

void SynthMain::layout_mod_panel (bool shown, int, int)
{
    layout_macro_panel (shown, -1, -1);
}
} // namespace qdk_vx::Zorva
