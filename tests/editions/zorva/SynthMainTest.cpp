#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/Macros.h"
#include "editions/zorva/panels/Mods.h"
#include "editions/zorva/panels/SynthMain.h"

#include <gtest/gtest.h>

// The synth page: the four-row grid, one instance of each group on show or the whole group side by
// side, and the panels that take the mixer's place, as the sections' header buttons ask.

namespace
{
using qdk_vx::Zorva::SynthMain;
using G = SynthMain::Group;

class SynthPage : public vx_test::Edition_Panel_Test
{
protected:
    void SetUp() override
    {
        Edition_Panel_Test::SetUp();
        page = std::make_unique<SynthMain> (&z->app, &window);
        page->setSize (width, 800);
    }

    void TearDown() override
    {
        page.reset();
        Edition_Panel_Test::TearDown();
    }

    static juce::StringArray buttons (qdk_gui::UIComponent_Section& s)
    {
        juce::StringArray names;
        for (auto* b : s.custom_buttons)
            names.add (b->getButtonText());
        return names;
    }

    static constexpr int width = 1000;
    vx_test::Fake_Window window;
    std::unique_ptr<SynthMain> page;
};

TEST_F (SynthPage, DesktopGridPutsTheGroupsInFourRows)
{
    auto& p = *page;
    // Three oscillators, five envelopes, five LFOs, two filters, four mutators and eleven single panels.
    EXPECT_EQ (p.sections.size(), 30u);

    // The last panel of each row ends flush with the page; the others leave a gap.
    for (juce::Component* last : {(juce::Component*) p.ring_noise.get(), (juce::Component*) p.filters[0].get(),
                                  (juce::Component*) p.lfos[0].get(), (juce::Component*) p.post_fx.get()})
        EXPECT_EQ (last->getRight(), width) << last->getName();
    EXPECT_EQ (p.oscs[0]->getRight() + SynthMain::panel_gap, p.mutators[0]->getX());

    // Row shares: 40/40/20, 60/40, 20/40/40, 25 each; four rows of equal height.
    EXPECT_NEAR (p.oscs[0]->getWidth(), 0.4 * width, 3);
    EXPECT_NEAR (p.mixer->getWidth(), 0.6 * width, 3);
    EXPECT_NEAR (p.amp->getWidth(), 0.2 * width, 3);
    EXPECT_NEAR (p.delay->getWidth(), 0.25 * width, 3);
    EXPECT_EQ (p.mixer->getY(), 200);
    EXPECT_EQ (p.amp->getY(), 400);
    EXPECT_EQ (p.pre_fx->getY(), 600);

    // Instances share their cell; the first of each group shows.
    EXPECT_EQ (p.oscs[2]->getBounds(), p.oscs[0]->getBounds());
    EXPECT_EQ (p.envs[4]->getBounds(), p.envs[0]->getBounds());
    EXPECT_EQ (p.filters[1]->getBounds(), p.filters[0]->getBounds());
    EXPECT_TRUE (p.oscs[0]->isVisible());
    EXPECT_FALSE (p.oscs[1]->isVisible());
    EXPECT_TRUE (p.mixer->isVisible());
    EXPECT_FALSE (p.arp->isVisible());
    EXPECT_EQ (buttons (*p.oscs[0]), juce::StringArray ("Auto", "1", "2", "3", "Ex"));
}

TEST_F (SynthPage, ExpandingTheOscillatorsAndClosingWithX)
{
    auto& p = *page;
    p.show_section ("/osc", 1, true); // "2"
    ASSERT_EQ (p.get_selected (G::osc), 1);

    p.oscs[1]->custom_button_pressed (4, true); // "Ex": index N + 1 of the instance buttons
    ASSERT_TRUE (p.is_expanded (G::osc));
    for (auto& o : p.oscs)
    {
        EXPECT_TRUE (o->isVisible());
        EXPECT_EQ (o->getY(), 0);
        EXPECT_FALSE (o->auto_on.load());
        EXPECT_EQ (buttons (*o), juce::StringArray ("X"));
    }
    EXPECT_EQ (p.oscs[2]->getRight(), width - SynthMain::panel_gap) << "an expanded row keeps its last gap";
    for (auto& m : p.mutators)
        EXPECT_FALSE (m->isVisible());
    EXPECT_FALSE (p.ring_noise->isVisible());

    p.oscs[0]->custom_button_pressed (0, true); // "X"
    EXPECT_FALSE (p.is_expanded (G::osc));
    EXPECT_TRUE (p.oscs[1]->isVisible()) << "the oscillator selected before";
    EXPECT_FALSE (p.oscs[0]->isVisible());
    EXPECT_TRUE (p.oscs[0]->auto_on.load());
    EXPECT_EQ (buttons (*p.oscs[0]), juce::StringArray ("Auto", "1", "2", "3", "Ex"));
    EXPECT_TRUE (p.ring_noise->isVisible());
}

TEST_F (SynthPage, ExpandedEnvelopesFillRowsThreeAndFour)
{
    auto& p = *page;
    p.show_section ("/env", 5, true);
    EXPECT_EQ (p.envs[0]->getY(), 400);
    EXPECT_EQ (p.envs[1]->getY(), 400);
    EXPECT_EQ (p.envs[2]->getY(), 600);
    EXPECT_EQ (p.envs[4]->getRight(), width - SynthMain::panel_gap);
    for (auto& e : p.envs)
        EXPECT_TRUE (e->isVisible());
    for (juce::Component* hidden :
         {(juce::Component*) p.amp.get(), (juce::Component*) p.filters[1].get(), (juce::Component*) p.pre_fx.get(),
          (juce::Component*) p.post_fx.get(), (juce::Component*) p.lfos[0].get()})
        EXPECT_FALSE (hidden->isVisible()) << hidden->getName();
}

TEST_F (SynthPage, ExpandingTheFiltersCollapsesTheLfos)
{
    auto& p = *page;
    p.show_section ("/lfo", 5, true);
    ASSERT_TRUE (p.is_expanded (G::lfo));
    p.show_section ("/filter", 2, true);
    EXPECT_TRUE (p.is_expanded (G::filter));
    EXPECT_FALSE (p.is_expanded (G::lfo));
    EXPECT_EQ (p.filters[1]->getBounds(), p.lfos[0]->getBounds());
    EXPECT_TRUE (p.filters[1]->isVisible());
    for (auto& l : p.lfos)
    {
        EXPECT_FALSE (l->isVisible());
        // Closed as "X" closes them: Auto back on and the group's buttons back.
        EXPECT_TRUE (l->auto_on.load());
        EXPECT_EQ (buttons (*l), juce::StringArray ("Auto", "1", "2", "3", "4", "5", "Ex"));
    }

    p.show_section ("/filter", 0, true); // any button of the expanded filters closes them
    EXPECT_FALSE (p.is_expanded (G::filter));
    EXPECT_TRUE (p.lfos[0]->isVisible());
}

TEST_F (SynthPage, AutoOfOneInstanceSetsTheWholeGroup)
{
    auto& p = *page;
    p.lfos[2]->custom_button_pressed (0, false); // "Auto" off
    for (auto& l : p.lfos)
        EXPECT_FALSE (l->auto_on.load());
    EXPECT_TRUE (p.lfos[0]->isVisible()) << "the shown LFO does not change";
}

TEST_F (SynthPage, PanelsInTheMixersPlace)
{
    auto& p = *page;
    p.mixer->custom_button_pressed (1, true); // "Voice"
    EXPECT_TRUE (p.voice->isVisible());
    EXPECT_FALSE (p.mixer->isVisible());
    EXPECT_EQ (p.voice->getBounds(), p.mixer->getBounds());

    p.voice->custom_button_pressed (0, true); // "Mixer"
    EXPECT_FALSE (p.voice->isVisible());
    EXPECT_TRUE (p.mixer->isVisible());

    p.show_section ("/mixer", 2, true); // "Ribbon/System"
    EXPECT_TRUE (p.ribbon->isVisible());
    EXPECT_TRUE (p.system->isVisible());
    EXPECT_EQ (p.ribbon->getX(), p.mixer->getX());
    EXPECT_EQ (p.system->getRight(), p.mixer->getRight());

    p.show_section ("/mixer", 3, true); // "Macro/Mod"
    for (juce::Component* c :
         {(juce::Component*) p.mixer.get(), (juce::Component*) p.arp.get(), (juce::Component*) p.voice.get(),
          (juce::Component*) p.ribbon.get(), (juce::Component*) p.system.get()})
        EXPECT_FALSE (c->isVisible()) << c->getName();
}
TEST_F (SynthPage, TouchLayoutsPlaceThePanelsTheyShow)
{
    auto effects = [] (SynthMain& p) {
        return std::vector<juce::Component*>{p.pre_fx.get(), p.delay.get(), p.reverb.get(), p.post_fx.get()};
    };
    auto two_by_two = [] (const std::vector<juce::Component*>& fx, juce::Rectangle<int> area)
    {
        EXPECT_EQ (fx[0]->getPosition(), area.getPosition());
        EXPECT_EQ (fx[1]->getRight(), area.getRight());
        EXPECT_EQ (fx[1]->getY(), fx[0]->getY());
        EXPECT_EQ (fx[2]->getX(), fx[0]->getX());
        EXPECT_GT (fx[2]->getY(), fx[0]->getBottom() - 1);
        EXPECT_EQ (fx[3]->getBottom(), area.getBottom());
    };

    {
        vx_test::Scoped_Layout tablet (true, false);
        SynthMain p (&z->app, &window);
        p.setSize (width, 800);

        // "Default": the desktop grid's cells in the tablet's row heights, every panel with a place
        // of its own; the effect row is as high as the effects' three-row arrangement needs.
        for (juce::Component* c : {(juce::Component*) p.oscs[0].get(), (juce::Component*) p.mixer.get()})
        {
            EXPECT_TRUE (c->isVisible()) << c->getName();
            EXPECT_FALSE (c->getBounds().isEmpty()) << c->getName();
            EXPECT_TRUE (p.getLocalBounds().contains (c->getBounds())) << c->getName();
        }
        EXPECT_EQ (p.oscs[0]->getX(), page->oscs[0]->getX());
        EXPECT_EQ (p.oscs[0]->getWidth(), page->oscs[0]->getWidth());
        EXPECT_EQ (p.mixer->getX(), page->mixer->getX());
        EXPECT_EQ (p.mixer->getWidth(), page->mixer->getWidth());
        EXPECT_LE (p.oscs[0]->getBottom(), p.mixer->getY());
        EXPECT_FALSE (p.oscs[0]->getBounds().intersects (p.mixer->getBounds()));

        // "FX": only the effects show, and they share the page.
        p.set_page (SynthMain::page_fx);
        EXPECT_FALSE (p.oscs[0]->isVisible());
        EXPECT_FALSE (p.mixer->isVisible());
        for (auto* fx : effects (p))
            EXPECT_TRUE (fx->isVisible()) << fx->getName();
        two_by_two (effects (p), p.getLocalBounds());

        // "Osc": the oscillator shows again, in its cell.
        p.set_page (1);
        EXPECT_TRUE (p.oscs[0]->isVisible());
        EXPECT_FALSE (p.oscs[0]->getBounds().isEmpty());
    }
    {
        vx_test::Scoped_Layout phone (false, true);
        SynthMain p (&z->app, &window);
        p.setSize (400, 700);
        {
            juce::Image image (juce::Image::ARGB, 400, 700, true);
            juce::Graphics g (image);
            p.paintEntireComponent (g, true);
        }
        for (auto* fx : effects (p))
            EXPECT_TRUE (fx->isVisible()) << fx->getName();
        EXPECT_FALSE (p.oscs[0]->isVisible());
        // One under the other, each across the whole width.
        const auto fx = effects (p);
        EXPECT_EQ (fx[0]->getPosition(), p.getLocalBounds().getPosition());
        EXPECT_EQ (fx[3]->getBottom(), p.getHeight());
        for (size_t i = 0; i < fx.size(); ++i)
        {
            EXPECT_EQ (fx[i]->getWidth(), p.getWidth()) << i;
            if (i > 0)
                EXPECT_GE (fx[i]->getY(), fx[i - 1]->getBottom()) << i;
        }
    }
}
} // namespace

namespace
{
// The desktop visibility rule as one table: a state of the page (selected instances, one expanded
// group, what takes the mixer's place) and every section panel that shows in it.
TEST_F (SynthPage, VisibilityTable)
{
    struct Row
    {
        const char* state;
        std::array<int, SynthMain::group_count> selected; // osc, env, lfo, filter, mutator
        std::optional<G> expanded;
        int mixer_button; // -1: the mixer itself; 0 Arp, 1 Voice, 2 Ribbon/System, 3 Macro/Mod
        const char* visible;
    };

    constexpr auto fx = " PreFX Delay Reverb PostFX";
    const std::vector<Row> rows = {
        {"start", {0, 0, 0, 0, 0}, {}, -1, "Osc1 Mutator1 RingNoise Mixer Filter1 Amp Env1 LFO1"},
        {"other instances", {2, 4, 3, 1, 3}, {}, -1, "Osc3 Mutator4 RingNoise Mixer Filter2 Amp Env5 LFO4"},
        {"oscillators expanded", {0, 0, 0, 0, 0}, G::osc, -1, "Osc1 Osc2 Osc3 Mixer Filter1 Amp Env1 LFO1"},
        {"mutators expanded",
         {0, 0, 0, 0, 0},
         G::mutator,
         -1,
         "Mutator1 Mutator2 Mutator3 Mutator4 Mixer Filter1 Amp Env1 LFO1"},
        {"envelopes expanded",
         {0, 0, 0, 0, 0},
         G::env,
         -1,
         "Osc1 Mutator1 RingNoise Mixer Filter1 Env1 Env2 Env3 Env4 Env5"},
        {"LFOs expanded",
         {0, 0, 0, 0, 0},
         G::lfo,
         -1,
         "Osc1 Mutator1 RingNoise Mixer Filter1 LFO1 LFO2 LFO3 LFO4 LFO5"},
        {"filters expanded", {0, 0, 0, 0, 0}, G::filter, -1, "Osc1 Mutator1 RingNoise Mixer Filter1 Filter2 Amp Env1"},
        {"arp", {0, 0, 0, 0, 0}, {}, 0, "Osc1 Mutator1 RingNoise Arp Filter1 Amp Env1 LFO1"},
        {"voice", {0, 0, 0, 0, 0}, {}, 1, "Osc1 Mutator1 RingNoise Voice Filter1 Amp Env1 LFO1"},
        {"ribbon and system", {0, 0, 0, 0, 0}, {}, 2, "Osc1 Mutator1 RingNoise Ribbon System Filter1 Amp Env1 LFO1"},
        {"macro and mod", {0, 0, 0, 0, 0}, {}, 3, "Osc1 Mutator1 RingNoise Filter1 Amp Env1 LFO1"},
    };
    const bool effects_hidden[] = {false, false, false, false, true, true, false, false, false, false, false};

    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto& row = rows[r];
        SCOPED_TRACE (row.state);
        SynthMain p (&z->app, &window);
        p.setSize (width, 800);

        const char* prefixes[] = {"/osc", "/env", "/lfo", "/filter", "/mutant"};
        for (size_t g = 0; g < SynthMain::group_count; ++g)
            p.show_section (prefixes[g], row.selected[g], true);
        if (row.expanded)
            p.set_expanded (*row.expanded, true);
        if (row.mixer_button >= 0)
            p.show_section ("/mixer", row.mixer_button, true);

        std::vector<std::pair<juce::String, juce::Component*>> panels;
        auto add = [&panels] (const juce::String& name, juce::Component* c) { panels.emplace_back (name, c); };
        for (size_t i = 0; i < p.oscs.size(); ++i)
            add ("Osc" + juce::String (i + 1), p.oscs[i].get());
        for (size_t i = 0; i < p.mutators.size(); ++i)
            add ("Mutator" + juce::String (i + 1), p.mutators[i].get());
        add ("RingNoise", p.ring_noise.get());
        add ("Mixer", p.mixer.get());
        add ("Arp", p.arp.get());
        add ("Voice", p.voice.get());
        add ("Ribbon", p.ribbon.get());
        add ("System", p.system.get());
        for (size_t i = 0; i < p.filters.size(); ++i)
            add ("Filter" + juce::String (i + 1), p.filters[i].get());
        add ("Amp", p.amp.get());
        for (size_t i = 0; i < p.envs.size(); ++i)
            add ("Env" + juce::String (i + 1), p.envs[i].get());
        for (size_t i = 0; i < p.lfos.size(); ++i)
            add ("LFO" + juce::String (i + 1), p.lfos[i].get());
        add ("PreFX", p.pre_fx.get());
        add ("Delay", p.delay.get());
        add ("Reverb", p.reverb.get());
        add ("PostFX", p.post_fx.get());

        juce::StringArray shown;
        for (const auto& [name, c] : panels)
            if (c->isVisible())
                shown.add (name);

        const juce::String expected = juce::String (row.visible) + (effects_hidden[r] ? "" : fx);
        EXPECT_EQ (shown.joinIntoString (" "), expected);
    }
}
} // namespace

namespace
{
// Every knob, slider and list of the page shows the fetched patch, the rows that the instrument's
// MIDI does not reach (macro and modulation rows, LFO steps, the custom scale) included.
TEST_F (SynthPage, EveryControlShowsTheFetchedPatch)
{
    std::vector<qdk_gui::UIComponent_Section*> all;
    for (auto* c : page->sections)
        all.push_back (dynamic_cast<qdk_gui::UIComponent_Section*> (c));
    for (auto* m : dynamic_cast<qdk_vx::Zorva::Macros&> (*page->macro_panel).rows)
    {
        all.push_back (m);
        for (auto* t : m->tabs)
            for (auto* a : dynamic_cast<qdk_vx::Zorva::MacroTab&> (*t).assignments)
                all.push_back (a);
    }
    for (auto* s : dynamic_cast<qdk_vx::Zorva::Mods&> (*page->mod_panel).rows)
        all.push_back (s);

    ASSERT_TRUE (fetch_random_patch());

    int checked = 0;
    for (auto* s : all)
    {
        ASSERT_NE (s, nullptr);
        for (int i = 0; i < s->parameters.size(); ++i)
        {
            auto* p = s->parameters[i];
            if (p == nullptr)
                continue;
            if (auto* slider = s->get_slider (i))
            {
                EXPECT_EQ ((int) slider->getValue(), p->get_value()) << p->name;
                ++checked;
            }
            else if (auto* combo = s->get_combo (i); combo != nullptr && p->get_value() < combo->getNumItems())
            {
                EXPECT_EQ (combo->getSelectedItemIndex(), p->get_value()) << p->name;
                ++checked;
            }
        }
    }
    EXPECT_GT (checked, 500);
}
} // namespace

#include "gui/controls/LabeledControl.h"

namespace
{
// Every caption a person can see on the page reads whole: its text fits its place at the font it
// is drawn with, neither cut nor squeezed.
TEST_F (SynthPage, EveryShownCaptionFitsItsPlace)
{
    auto cut_captions = [] (juce::Component& root)
    {
        juce::StringArray cut;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            if (!c.isVisible())
                return;
            if (auto* lc = dynamic_cast<qdk_gui::LabeledControl*> (&c);
                lc != nullptr && lc->caption.isVisible() && !lc->caption.getBounds().isEmpty())
            {
                const auto& caption = lc->caption;
                const auto area = caption.getBorderSize().subtractedFrom (caption.getLocalBounds());
                const auto font = caption.getFont();
                if (font.getStringWidthFloat (caption.getText()) > (float) area.getWidth() + 0.5f ||
                    font.getHeight() > (float) caption.getHeight() + 0.5f)
                    cut.add (caption.getText() + " " + caption.getBounds().toString());
            }
            for (auto* child : c.getChildren())
                walk (*child);
        };
        for (auto* child : root.getChildren()) // the page itself is never shown in a test
            walk (*child);
        return cut;
    };

    struct Case
    {
        const char* name;
        bool tablet;
        int w, h;
    };
    for (const auto& c : {Case{"desktop, the window's default size", false, 1700, 850}})
    {
        SCOPED_TRACE (c.name);
        vx_test::Scoped_Layout layout (c.tablet, false);
        SynthMain p (&z->app, &window);
        p.setSize (c.w, c.h);
        EXPECT_EQ (cut_captions (p).joinIntoString (", ").toStdString(), "");
    }
}
} // namespace

#include "gui/controls/MyTextButton.h"
#include "gui/controls/VoxarelleLookAndFeel.h"

namespace
{
using qdk_gui::UIComponent_Section;

/** Every visible descendant of the component that the predicate picks. */
std::vector<juce::Component*> visible_where (juce::Component& root, const std::function<bool (juce::Component&)>& pick)
{
    std::vector<juce::Component*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (!c.isVisible())
            return;
        if (pick (c))
            found.push_back (&c);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    for (auto* child : root.getChildren())
        walk (*child);
    return found;
}

/** The page states the selectors are checked in: the grid, and the panels it hides by default. */
void for_each_page_state (SynthMain& p, const std::function<void (const char*)>& check)
{
    check ("grid");
    p.show_section ("/osc", 2, true); // oscillator 3, which has no mode
    p.show_section ("/mutant", 1, true);
    check ("oscillator 3, mutator 2");
    p.show_section ("/osc", 3, true);
    check ("oscillators expanded");
    p.show_section ("/osc", 0, true);
    p.show_section ("/mixer", 2, true);
    check ("ribbon and system");
}

// Selectors look alike everywhere on the page: none is stretched into a tall box by its cell (the
// mutator's mode and source, the effects' type and preset, the oscillators' mode and bit depth),
// and the oscillators' wave picker keeps its caption, value box and fader instead of being squeezed
// into a strip or stretched over an empty band.
TEST_F (SynthPage, SelectorsAndTheWavePickerKeepTheirHeights)
{
    struct Case
    {
        const char* name;
        bool tablet;
        int w, h;
    };
    for (const auto& c : {Case{"desktop", false, 1700, 850}, Case{"tablet", true, 1024, 700}})
    {
        vx_test::Scoped_Layout layout (c.tablet, false);
        SynthMain p (&z->app, &window);
        p.setSize (c.w, c.h);
        ASSERT_TRUE (fetch_random_patch());

        for_each_page_state (p,
                             [&] (const char* state)
                             {
                                 SCOPED_TRACE (juce::String (c.name) + ", " + state);
                                 const auto selectors = visible_where (
                                     p, [] (juce::Component& x)
                                     { return dynamic_cast<qdk_gui::LabelMultiCombo*> (&x) != nullptr; });
                                 EXPECT_GT (selectors.size(), 5u);
                                 for (auto* s : selectors)
                                     EXPECT_LE (s->getHeight(), UIComponent_Section::selector_height (*s))
                                         << s->getName() << " in " << s->getParentComponent()->getName() << " "
                                         << s->getBounds().toString();
                             });

        // The wave picker of every oscillator in its single view: not stretched, and on the
        // desktop tall enough for its fader below the value box.
        p.show_section ("/osc", 3, true);
        for (auto& o : p.oscs)
        {
            if (auto* mode = o->get_parameter ("/mode"))
                mode->set_val (0);
            o->resized();
            auto* type = o->get_parameter ("/type");
            auto* picker = type != nullptr
                               ? dynamic_cast<qdk_gui::LabelSlider*> (o->controls[o->parameters.indexOf (type)])
                               : nullptr;
            ASSERT_NE (picker, nullptr) << o->getName();
            EXPECT_LE (picker->getHeight(), 64) << o->getName();
            if (!c.tablet)
            {
                EXPECT_GE (picker->get_slider_ref().getHeight(), 40) << o->getName();
            }
        }
        p.show_section ("/osc", 0, true);
    }
}

// On the tablet the instance buttons are wide: no section's title runs under a header button.
TEST_F (SynthPage, TitlesStayClearOfTheHeaderButtons)
{
    // The desktop's titles are as large as the captions, the tablet's narrow panels hold many
    // buttons: on both the title keeps clear of them.
    for (const bool tablet : {true, false})
    {
        SCOPED_TRACE (tablet ? "tablet" : "desktop");
        vx_test::Scoped_Layout layout (tablet, false);
        SynthMain p (&z->app, &window);
        p.setSize (tablet ? 1024 : 1700, tablet ? 700 : 850);

        for (auto* s : p.sections)
        {
            auto* section = dynamic_cast<UIComponent_Section*> (s);
            if (section == nullptr || !section->isVisible() || !section->title_label.isVisible())
                continue;

            const auto& title = section->title_label;
            const int text = (int) std::ceil (title.getFont().getStringWidthFloat (title.getText()));
            const auto label = title.getBounds();
            // A label draws its text centred in its bounds, squeezed into them where it is longer.
            const auto drawn =
                juce::Rectangle<int> (text, label.getHeight()).withCentre (label.getCentre()).getIntersection (label);

            std::vector<juce::TextButton*> buttons{&section->ab_compare_button, &section->opt_button};
            for (auto* b : section->custom_buttons)
                buttons.push_back (b);
            for (auto* b : buttons)
            {
                if (b->isVisible() && b->getParentComponent() == section)
                {
                    EXPECT_FALSE (drawn.intersects (b->getBounds()))
                        << title.getText() << " " << drawn.toString() << " under " << b->getButtonText() << " "
                        << b->getBounds().toString();
                }
            }
        }
    }
}

// On the phone the buttons are narrow and their text large: a one-word caption is drawn whole, a
// little smaller if need be, never cut to an ellipsis (Filter 1's routing buttons).
TEST_F (SynthPage, ButtonCaptionsFitOnThePhone)
{
    vx_test::Scoped_Layout layout (true, true);
    auto filter = make_panel<qdk_vx::Zorva::Filter> (480, 240, 0);
    filter->create_instance_buttons (false);
    ASSERT_TRUE (fetch_random_patch());
    filter->resized();

    qdk_gui::VoxarelleLookAndFeel laf;
    int checked = 0;
    for (auto* c : visible_where (*filter, [] (juce::Component& x)
                                  { return dynamic_cast<qdk_gui::MyTextButton*> (&x) != nullptr; }))
    {
        auto& b = dynamic_cast<qdk_gui::MyTextButton&> (*c);
        // Buttons the layout does not place (the touch overlay's) have nothing to fit.
        if (b.getButtonText().containsChar (' ') || b.getButtonText().isEmpty() || b.getBounds().isEmpty())
            continue;
        const auto t = laf.button_text_layout (b);
        EXPECT_EQ (t.text, b.getButtonText());
        EXPECT_LE (t.font.getStringWidthFloat (t.text), (float) t.area.getWidth() + 0.5f)
            << t.text << " in " << b.getBounds().toString();
        EXPECT_GE (t.font.getHeight(), qdk_gui::VoxarelleLookAndFeel::min_fitted_button_text);
        ++checked;
    }
    EXPECT_GE (checked, 2) << "the routing buttons at least";
}
} // namespace

#include "editions/zorva/Parameters.h"
#include "editions/zorva/panels/PreFX.h"

namespace
{
// The effect knobs take the names of the chosen effect's parameters on every layout, the crowded
// tablet grid included; a generic "Param" caption tells a person nothing.
TEST_F (SynthPage, EffectKnobsAreNamedForTheChosenEffectOnEveryLayout)
{
    struct Case
    {
        const char* name;
        bool tablet;
        int w, h;
    };
    for (const auto& c : {Case{"desktop", false, 1700, 850}, Case{"tablet", true, 1024, 700}})
    {
        SCOPED_TRACE (c.name);
        vx_test::Scoped_Layout layout (c.tablet, false);
        SynthMain p (&z->app, &window);
        p.setSize (c.w, c.h);
        ASSERT_TRUE (fetch_random_patch());
        p.resized();

        for (auto* fx : {p.pre_fx.get(), p.post_fx.get()})
        {
            const int type = fx->get_parameter ("/type")->get_value();
            const auto names = qdk_vx::Zorva::Parameters::fx_param_names (type);
            for (int k = 0; k < qdk_vx::Zorva::PreFX::knob_count; ++k)
            {
                auto* knob =
                    dynamic_cast<qdk_gui::LabeledControl*> (fx->controls[qdk_vx::Zorva::PreFX::first_knob_index + k]);
                ASSERT_NE (knob, nullptr);
                if (type == 0)
                    continue;
                EXPECT_TRUE (knob->isVisible() && knob->caption.isVisible()) << fx->title << " knob " << k + 1;
                EXPECT_EQ (knob->caption.getText(), names[k]) << fx->title << " knob " << k + 1;
                // What a touch layout draws when the caption is too wide for its cell.
                EXPECT_TRUE (knob->caption.name.isEmpty() || knob->caption.name == names[k])
                    << fx->title << " knob " << k + 1 << ": " << knob->caption.name;
            }
        }
    }
}
} // namespace
