// Section panels in the gallery: the header in its layouts, the dirty mark, A/B compare, the
// section menu and an auto section's instance buttons, bound to the edition's envelope.

#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/panels/SynthMain_Interface.h"
#include "gui/panels/UIComponent_AutoSection.h"
#include "midi/MIDIProcessor.h"

namespace vx_gallery
{
namespace
{
/** A page that owns the sections and asks nothing of them. */
struct Gallery_Page : qdk_gui::SynthMain_Interface
{
    qdk_app::AudioApp_Interface* get_app() override { return nullptr; }
    qdk_app::AudioApp_Interface* get_main_app() override { return nullptr; }
    void relayout() override {}
    juce::uint32 get_part_colour() override { return 0; }
    void update_dirty (bool) override {}
    // Both the part and the page are reported as -1, although there is one part and the page
    // counts as visible. With null app pointers as well, a section pictured here has to manage
    // without an application.
    int get_part (bool) override { return -1; }
    int get_part_count() override { return 1; }
    void show_section (const juce::String&, int, bool) override {}
    void enable_page() override {}
    void resize_page() override {}
    void enable_self() override {}
    bool is_visible() override { return true; }
    bool is_full_screen() override { return false; }
    void post_command (int) override {}
    void set_macro_full (bool) override {}
    void set_mod_full (bool) override {}
    void show_macro_panel (bool, int, int) override {}
    void show_mod_panel (bool, int, int) override {}
    void set_enabled (bool) override {}
    int get_page() override { return -1; }
    void set_page (int) override {}
};

struct Edition
{
    // The set and the engine refer to each other. The set is built on the settings, the engine
    // takes the set's address, and only then is the set told of its engine. The parameters are
    // created after that link exists. The members must stay declared as settings, set, engine,
    // because each is built from the one before.
    Edition()
        : settings (nullptr)
        , set (&settings)
        , engine (nullptr, nullptr, &set, nullptr, 113)
    {
        set.set_midi_processor (&engine);
        set.create_parameters();
        engine.current_part = 1;
        engine.current_patch_type = 0;
    }

    /** The first envelope's main knobs and switches. */
    juce::Array<qdk_midi::Parameter*> envelope()
    {
        // The order of the names is the order of the controls in the grid: delay, attack, hold and
        // decay in the first row, the other three in the second. A name the set does not know is
        // skipped, which shortens the list and moves the later controls up one cell.
        juce::Array<qdk_midi::Parameter*> list;
        for (const auto* name : {"delay", "attack", "hold", "decay", "sustain", "release", "loop"})
            if (auto* p = set.find_param (juce::String ("/env1/") + name))
                list.add (p);
        return list;
    }

    qdk_vx::Zorva::AppState settings;
    qdk_vx::Zorva::Parameters set;
    qdk_midi::MIDIProcessor engine;
    Gallery_Page page;
};

/** An envelope section of the size given, built, coloured and laid out in a 4 x 2 grid. */
std::unique_ptr<qdk_gui::UIComponent_Section>
envelope_section (Edition& e, int w, int h, const std::function<void (qdk_gui::UIComponent_Section&)>& setup)
{
    qdk_gui::SectionOptions o;
    // Index 0 goes with the first envelope, whose paths begin with "/env1/": the index counts from
    // 0, the paths from 1.
    o.instance_index = 0;
    auto s = std::make_unique<qdk_gui::UIComponent_Section> (e.page, "/env", "Env", 5, o);
    s->set_interfaces (nullptr, &e.engine);
    s->build_controls (e.envelope(), false, false);
    // Entries of the control list may be null, so each is checked before it is shown.
    for (auto* c : s->controls)
        if (c != nullptr)
            c->setVisible (true);
    // The caller's setup runs after the controls exist but before the size and the grid are set,
    // so header changes such as a vertical band are taken into account by the layout below.
    s->colour_header (juce::Colour (0xff2a6fb0));
    if (setup)
        setup (*s);
    s->setSize (w, h);
    // Two rows of four and three equal cells match the seven parameters that envelope() looks up.
    // Change both together.
    s->layout_grid (0, {{1, 1, 1, 1}, {1, 1, 1}});
    return s;
}

// Draws the menu's text lines into an image, so no popup has to be opened. Each line takes 18 px,
// with 6 px above and below: five lines give 18 * 5 + 12 = 102 px. A line that is just "-" becomes
// a rule through the middle of its row, so as the third line it is drawn at 6 + 36 + 9 = 51.
juce::Image menu_as_text (qdk_gui::UIComponent_Section& s)
{
    const auto lines = s.menu_items_as_text();
    juce::Image image (juce::Image::ARGB, 170, 18 * lines.size() + 12, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff202020));
    g.setFont (14.0f);
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        // A bracket anywhere in the text is taken as the sign of a disabled entry and turns the
        // line grey. An enabled entry with a bracket in its name would be drawn grey too.
        const bool disabled = line.contains ("(");
        g.setColour (disabled ? juce::Colour (0xff808080) : juce::Colours::white);
        if (line == "-")
            g.drawHorizontalLine (6 + 18 * i + 9, 6.0f, 164.0f);
        else
            g.drawText (line, 8, 6 + 18 * i, 160, 18, juce::Justification::centredLeft);
    }
    return image;
}
} // namespace

std::vector<Panel_Section> section_panel_sections()
{
    // One edition serves every section below, and the sections hold references to its page and
    // engine, so it is declared first and outlives them. A parameter changed for one tile stays
    // changed for the next unless it is put back.
    Edition e;
    Panel_Section headers{"Section panels: headers", {}};
    Panel_Section states{"Section panels: dirty, A/B and menus", {}};

    {
        auto s = envelope_section (e, 420, 260, {});
        headers.tiles.push_back ({"desktop, horizontal header", paint (*s)});
    }
    {
        auto s = envelope_section (e, 440, 240,
                                   [] (qdk_gui::UIComponent_Section& v)
                                   {
                                       v.vertical_header = true;
                                       v.header_band_extra = 10;
                                   });
        headers.tiles.push_back ({"desktop, vertical header", paint (*s)});
    }
    {
        // The flag is set before the section is built, and the section is deleted by hand before
        // the flag is cleared, so its whole life passes under the tablet layout.
        qdk_app::layout_tablet = true;
        auto s = envelope_section (e, 460, 280, {});
        headers.tiles.push_back ({"tablet header", paint (*s)});
        // The custom buttons arrive after envelope_section() has already laid the section out, so
        // the grid is laid out once more before the overlay is shown.
        s->set_header_buttons (juce::StringArray ("Loop", "Sync"), true);
        s->layout_grid (0, {{1, 1, 1, 1}, {1, 1, 1}});
        s->show_touch_editor (true, true);
        headers.tiles.push_back ({"tablet, touch overlay with two custom buttons", paint (*s)});
        states.tiles.push_back ({"tablet menu", menu_as_text (*s)});
        s.reset();
        qdk_app::layout_tablet = false;
    }
    {
        qdk_gui::SectionOptions o;
        // The 1 is an instance index counted from 0, hence instance 2 in the caption. No parameter
        // controls are built here, so laying out the header is enough.
        auto s = std::make_unique<qdk_gui::UIComponent_AutoSection> (e.page, "/env", 1, 4, "Env", 5, o);
        s->set_interfaces (nullptr, &e.engine);
        s->title_left = true;
        s->create_instance_buttons (false);
        s->colour_header (juce::Colour (0xff7a3fa0));
        s->setSize (420, 120);
        s->layout_header();
        headers.tiles.push_back ({"auto section: Auto and instance buttons, instance 2", paint (*s)});
    }

    {
        auto s = envelope_section (e, 420, 260, {});
        auto* attack = e.set.find_param ("/env1/attack");
        if (attack != nullptr)
        {
            const int saved = attack->get_value();
            // Picks a value that is sure to differ from the saved one: the maximum, or the minimum
            // if the parameter already stands at its maximum. With a range of 0 to 127, a saved
            // 127 becomes 0 and a saved 64 becomes 127.
            attack->set_val (saved == attack->midi.max ? attack->midi.min : attack->midi.max);
            s->update_dirty_state (true);
            states.tiles.push_back ({"dirty: \"*\" before the title", paint (*s)});
            // The saved value goes back and the dirty state is worked out again, so the star is
            // gone from the tiles that follow and the shared edition is left as it was.
            attack->set_val (saved);
            s->update_dirty_state (true);
        }
        states.tiles.push_back ({"desktop menu", menu_as_text (*s)});
        // The silent toggle changes only the button; the call after it switches the section itself
        // to compare. The plain desktop menu is captured before this point, since the menu is read
        // from the section's current state.
        s->ab_compare_button.setToggleState (true, juce::dontSendNotification);
        s->set_ab_compare (true, true);
        states.tiles.push_back ({"A/B on: controls disabled", paint (*s)});
        states.tiles.push_back ({"desktop menu during A/B", menu_as_text (*s)});
    }

    return {headers, states};
}
} // namespace vx_gallery
