// Macro, modulation-slot and virtual macro panels in the gallery, bound to the edition's parameters
// through an application object, as the synth page and the main window build them.

#include "GalleryApp.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "audio_app/AudioApp_Base.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/panels/Macros.h"
#include "gui/panels/Mods.h"
#include "gui/panels/SectionRoad.h"
#include "gui/panels/VMacros.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace vx_gallery
{
namespace
{
/** An application object with the edition's parameter set (virtual macros on) on a processor. */
class Macro_App : public Gallery_App
{
public:
    Macro_App()
    {
        make_parameters ([] (const juce::String& flag) { return flag == "has_vmacro"; });
    }
};

/** The slots' owner: the tests' synth page, which only records what it is asked. */
using Page = vx_test::Fake_Owner;

/** A tab on the edition's destination rows ("/m" n "t" k): what the edition's tab will do. */
struct Tab : qdk_gui::MacroTab
{
    Tab (qdk_app::AudioApp_Interface& a, int colour, qdk_gui::Macro& m, int macro_index, int tab_index,
         qdk_gui::MacroTab::Listener* l)
        : MacroTab (a, colour, m, 0, macro_index, tab_index, l)
    {
        prefix = "/m" + juce::String (macro_index + 1) + "t" + juce::String (tab_index + 1);
        if (auto* set = get_parameters())
            build_controls (qdk_gui::parameters_under (*set, prefix + "/", false), false, false);
        bind_destination();
    }
};

struct Macro : qdk_gui::Macro
{
    Macro (qdk_app::AudioApp_Interface& a, qdk_gui::Macros& o, int colour, int i, int pages_in, int per_page)
        : qdk_gui::Macro (a, o, colour, i)
    {
        pages = pages_in;
        dests_per_page = per_page;
    }

    qdk_gui::MacroTab* create_tab (qdk_app::AudioApp_Interface& a, int colour, qdk_gui::Macro& m, int, int macro_index,
                                   int tab_index, qdk_gui::MacroTab::Listener* l) override
    {
        return new Tab (a, colour, m, macro_index, tab_index, l);
    }
};

struct Macros : qdk_gui::Macros
{
    Macros (qdk_app::AudioApp_Interface& a, int pages_in, int per_page)
        : qdk_gui::Macros (a)
        , pages (pages_in)
        , per_page (per_page)
    {
    }

    qdk_gui::Macro* create_macro (qdk_app::AudioApp_Interface& a, qdk_gui::Macros& o, int colour, int i) override
    {
        return new Macro (a, o, colour, i, pages, per_page);
    }

    int pages, per_page;
};

/** A slot laid out as the edition's will be: its four controls in two rows. */
struct Mod : qdk_gui::Mod
{
    Mod (qdk_gui::SynthMain_Interface& o, qdk_gui::Mods& c, int i)
        : qdk_gui::Mod (o, c, i, "/mod", "Mod")
    {
        if (auto* set = get_parameters())
            build_controls (qdk_gui::parameters_under (*set, prefix + "/", false), false, false);
    }

    void resized() override { layout_grid (0, {{1.0f, 1.0f}, {1.0f, 1.0f}}); }
};

struct Mods : qdk_gui::Mods
{
    using qdk_gui::Mods::Mods;

    qdk_gui::Mod* create_mod (qdk_gui::SynthMain_Interface& o, qdk_gui::Mods& c, int, int i) override
    {
        return new Mod (o, c, i);
    }
};

void set_layout (bool tablet)
{
    qdk_app::layout_tablet = tablet;
    qdk_app::layout_phone = false;
}

Panel_Section macro_section (bool tablet)
{
    set_layout (tablet);
    Panel_Section section{tablet ? "Macros: tablet layout" : "Macros: desktop", {}};
    Macro_App app;
    auto* set = app.get_parameters();

    // A few destinations set, so that the header buttons and combos show both states.
    for (const char* path : {"/m1t1/dest", "/m1t3/dest", "/m2t2/dest"})
        if (auto* p = set != nullptr ? set->find_param (path) : nullptr)
            p->set_val (3);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    struct Grid
    {
        const char* caption;
        int pages, per_page;
    };

    for (const auto& g : {Grid{"2 pages of 4 destinations", 2, 4}, Grid{"1 page of 4 destinations", 1, 4},
                          Grid{"1 page of 1 destination", 1, 1}})
    {
        Macros macros (app, g.pages, g.per_page);
        macros.fill();
        for (auto* m : macros.rows)
            m->ui_post_create();
        macros.setSize (1000, tablet ? 520 : 440);
        section.tiles.push_back ({juce::String (g.caption) + ", grid", paint (macros)});

        if (g.pages == 2)
        {
            macros.select_macro (0, 5);
            macros.set_single (true);
            section.tiles.push_back ({juce::String (g.caption) + ", single view at page 2", paint (macros)});
        }
    }

    set_layout (false);
    return section;
}

Panel_Section mod_section (bool tablet)
{
    set_layout (tablet);
    Panel_Section section{tablet ? "Modulation slots: tablet layout" : "Modulation slots: desktop", {}};
    Macro_App app;
    Page page (app);

    if (auto* depth = app.get_parameters()->find_param ("/mod2/depth"))
        depth->set_val (depth->midi.max.load());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    Mods mods (page);
    mods.fill();
    for (auto* m : mods.rows)
        m->ui_post_create();
    mods.setSize (1080, tablet ? 640 : 520);
    section.tiles.push_back ({"32 slots, 8 x 4", paint (mods)});

    mods.select_entry (1, -1);
    mods.set_single (true);
    mods.setSize (500, 200);
    section.tiles.push_back ({"single view, slot 2", paint (mods)});

    set_layout (false);
    return section;
}

Panel_Section vmacro_section (bool tablet)
{
    set_layout (tablet);
    Panel_Section section{tablet ? "V-Macros: tablet layout" : "V-Macros: desktop", {}};
    Macro_App app;
    auto* set = app.get_parameters();

    // The records carry their automatic names before the panels show them.
    for (auto& record : app.get_midi_processor()->vmacros)
        record.update_label();

    qdk_gui::VMacros panels (app, 2, set);
    for (auto* panel : panels.rows)
        panel->ui_post_create();
    panels.setSize (1000, tablet ? 560 : 480);

    // The first V-Macro drives two destinations, the third one.
    const int count = panels.destination_names.size();
    for (auto [path, d] : std::vector<std::pair<const char*, int>>{
             {"/vm1/desta/dest", 11}, {"/vm1/destb/dest", 30}, {"/vm3/destc/dest", 60}})
        if (auto* p = set->find_param (path); p != nullptr && d < count)
            p->set_val (d);
    if (auto* pos = set->find_param ("/vm1/pos"))
        pos->set_val (90);

    // The bound controls follow their parameters on the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    section.tiles.push_back ({"8 V-Macros, 2 x 4", paint (panels)});

    panels.selected = 0;
    panels.set_single_view (true);
    panels.setSize (700, 320);
    section.tiles.push_back ({"V-Macro 1 expanded", paint (panels)});

    panels.rows[0]->select_tab (1);
    section.tiles.push_back ({"V-Macro 1 expanded, destination B", paint (panels)});

    set_layout (false);
    return section;
}
} // namespace

std::vector<Panel_Section> macro_sections()
{
    std::vector<Panel_Section> sections;

    for (const bool tablet : {false, true})
    {
        sections.push_back (macro_section (tablet));
        sections.push_back (mod_section (tablet));
        sections.push_back (vmacro_section (tablet));
    }

    return sections;
}
} // namespace vx_gallery
