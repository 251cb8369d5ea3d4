// The effect, mutator, delay and reverb panels in the gallery, after a fetch from the emulated
// instrument: the pre effect in every type, the mutator in every mode, the delay with and without
// tempo sync, on the desktop and on the phone layout.

#include "GalleryInstrument.h"
#include "GalleryPanels.h"

#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "editions/zorva/panels/Delay.h"
#include "editions/zorva/panels/Mutator.h"
#include "editions/zorva/panels/PreFX.h"
#include "editions/zorva/panels/Reverb.h"

namespace vx_gallery
{
namespace
{
using qdk_vx::Zorva::Delay;
using qdk_vx::Zorva::Mutator;
using qdk_vx::Zorva::PreFX;
using qdk_vx::Zorva::Reverb;
namespace Fx = qdk_vx::Zorva::tables::Fx_Type;

constexpr juce::uint32 header_colour = 0xff8a5a2b;

/** The main window's part in building controls: the text height of buttons (the delay's tempo
    sync), which a panel without a window leaves unset.
*/
struct Gallery_Window : juce::Component, qdk_app::MainGUI_Interface, qdk_gui::Main_Window_Style
{
    int get_button_font_size() override { return 15; }
};

/** A fetched edition whose panels find the window. */
struct Windowed_Edition : Fetched_Edition
{
    Windowed_Edition() { zorva.app.main_gui = &window; }
    Gallery_Window window;
};

struct Scoped_Phone
{
    explicit Scoped_Phone (bool phone)
    {
        qdk_app::layout_tablet = phone;
        qdk_app::layout_phone = phone;
    }
    ~Scoped_Phone()
    {
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }
};

/** Gives the parameter a value and its bound control the value, as a move on the instrument does. */
void set_shown (Fetched_Edition& e, const juce::String& name, int value)
{
    if (auto* p = e.set().find_param (name))
    {
        p->set_val (value);
        e.set().refresh_controls (false);
    }
}

/** The pre effect switched to a type, its knobs given legal values of that type. */
void show_type (Fetched_Edition& e, int type, juce::Random& random)
{
    set_shown (e, "/fx/pre/type", type);

    for (int k = 1; k <= PreFX::knob_count; ++k)
        if (auto* knob = e.set().find_param ("/fx/pre/param" + juce::String (k)))
            knob->set_val (vx_test::random_legal_value (*knob, random));

    e.set().refresh_controls (false);
}

std::vector<Panel_Section> effect_types()
{
    Panel_Section section{"Effects: the pre effect in every type, after a fetch", {}};
    Panel_Section values{"Effects: knob values in their units", {}};
    Windowed_Edition e;
    PreFX fx (e.page, true);
    fx.colour_header (juce::Colour (header_colour));
    fx.setSize (560, 200);
    e.fetch();

    juce::Random random (3);
    const auto& types = qdk_vx::Zorva::tables::fx_types();

    for (int type = 0; type < types.size(); ++type)
    {
        show_type (e, type, random);
        section.tiles.push_back ({types[type], paint (fx)});
    }

    // With the value boxes on, the knobs read in their units and labels.
    e.set().set_morph_bar_options (true, false, false);

    for (int type : {Fx::lo_fi, Fx::eq, Fx::compress})
    {
        show_type (e, type, random);
        values.tiles.push_back ({types[type] + ", values shown", paint (fx)});
    }

    return {section, values};
}

Panel_Section effect_slots()
{
    Panel_Section section{"Effects: post effect as fetched, phone layout", {}};
    {
        Windowed_Edition e;
        PreFX fx (e.page, false);
        fx.colour_header (juce::Colour (header_colour));
        fx.setSize (560, 200);

        // A patch whose post effect is on, with a preset every type has.
        for (int seed = vx_test::Random_Patch::default_seed; seed < vx_test::Random_Patch::default_seed + 20; ++seed)
            if (e.fetch (seed) && e.set().find_param ("/fx/post/type")->get_value() != 0 &&
                e.set().find_param ("/fx/post/preset")->get_value() < 2)
                break;
        const auto& types = qdk_vx::Zorva::tables::fx_types();
        section.tiles.push_back ({"Post FX: " + types[e.set().find_param ("/fx/post/type")->get_value()], paint (fx)});
    }
    {
        Scoped_Phone phone (true);
        Windowed_Edition e;
        PreFX fx (e.page, true);
        fx.setSize (560, 200);
        e.fetch();
        juce::Random random (4);
        show_type (e, Fx::lo_fi, random);
        section.tiles.push_back ({"phone: Pre FX, Lo-Fi", paint (fx)});
    }
    return section;
}

Panel_Section mutator_modes()
{
    Panel_Section section{"Mutators: every mode, after a fetch", {}};
    {
        Windowed_Edition e;
        Mutator m (e.page, 0);
        m.create_instance_buttons (false);
        m.colour_header (juce::Colour (0xff5b8f3a));
        m.setSize (600, 190);
        e.fetch();

        const auto& modes = e.set().find_param ("/mutant1/mode")->value_names;

        for (int mode = 0; mode < 8; ++mode)
        {
            set_shown (e, "/mutant1/mode", mode);
            section.tiles.push_back ({juce::String (mode) + " " + modes[mode], paint (m)});
        }
    }
    {
        Scoped_Phone phone (true);
        Windowed_Edition e;
        Mutator m (e.page, 1);
        m.setSize (600, 190);
        e.fetch();
        set_shown (e, "/mutant2/mode", Mutator::osc_sync);
        section.tiles.push_back ({"phone: OSC Sync", paint (m)});
    }
    return section;
}

Panel_Section delay_reverb()
{
    Panel_Section section{"Delay and reverb, after a fetch", {}};
    {
        Windowed_Edition e;
        Delay delay (e.page);
        Reverb reverb (e.page);
        for (auto* s : {(qdk_gui::UIComponent_Section*) &delay, (qdk_gui::UIComponent_Section*) &reverb})
        {
            s->colour_header (juce::Colour (0xff3a6f8f));
            s->setSize (460, 170);
        }
        e.fetch();

        set_shown (e, "/fx/del/bpmsync", 0);
        section.tiles.push_back ({"Delay: free time", paint (delay)});
        set_shown (e, "/fx/del/bpmsync", 1);
        section.tiles.push_back ({"Delay: tempo sync", paint (delay)});
        section.tiles.push_back ({"Reverb", paint (reverb)});
    }
    {
        Scoped_Phone phone (true);
        Windowed_Edition e;
        Delay delay (e.page);
        delay.setSize (480, 170);
        e.fetch();
        section.tiles.push_back ({"phone: Delay", paint (delay)});
    }
    return section;
}
} // namespace

std::vector<Panel_Section> effects_sections()
{
    auto sections = effect_types();

    for (auto&& s : {effect_slots(), mutator_modes(), delay_reverb()})
        sections.push_back (s);

    return sections;
}
} // namespace vx_gallery
