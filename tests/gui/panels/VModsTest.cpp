// The virtual modulation page: its modulator, LFO and envelope panels over the engine's virtual
// sources, on sets with and without the panels' parameters.

#include "PanelRoad.h"

#include "gui/controls/LabeledControl.h"
#include "gui/panels/VMods.h"
#include "midi/VirtualModulators.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
using qdk_gui::VMods;
namespace ids = qdk_gui::virtual_section_ids;
namespace Kind = qdk_midi::Control_Kind;

/** The edition's road; the virtual panels' parameters are added by the tests that want them. */
struct VModsRoad : ::testing::Test
{
    void SetUp() override { road.app.state.colours.clear(); }

    /** A parameter of the virtual panels, range 0..max, stored and saved at value. */
    qdk_midi::Parameter& add (const juce::String& path, int group, int kind, int max = 127, int value = 0)
    {
        qdk_midi::Parameter p (path);
        p.group_order = group;
        p.midi.min = 0;
        p.midi.max = max;
        p.set_control_kind (kind);
        p.add_to (road.set);
        auto* added = road.set.find_param (path);
        added->set_val (value);
        added->set_saved_value (value);
        return *added;
    }

    /** The parameters of LFO n, envelope n and modulator n (0-based), as the panels expect them. */
    void add_lfo (int n)
    {
        const auto base = "/vlfo" + juce::String (n + 1);
        add (base + "/type", ids::first_lfo + n, Kind::list, 4, 1);
        add (base + "/sync", ids::first_lfo + n, Kind::button, 1);
        add (base + "/rate", ids::first_lfo + n, Kind::label_slider);
        add (base + "/offset", ids::first_lfo + n, Kind::label_slider);
        add (base + "/delay", ids::first_lfo + n, Kind::label_slider);
    }
    void add_env (int n)
    {
        const auto base = "/venv" + juce::String (n + 1);
        for (const auto* stage : {"/attack", "/decay", "/sustain", "/release"})
            add (base + stage, ids::first_env + n, Kind::label_slider, 127, 40);
        add (base + "/trigger", ids::first_env + n, Kind::list, 3);
        add (base + "/loop", ids::first_env + n, Kind::button, 1);
    }
    void add_vmod (int n)
    {
        const auto base = "/vmod" + juce::String::charToString ((juce::juce_wchar) ('a' + n));
        add (base + "/source1", ids::first_vmod + n, Kind::list, 4);
        add (base + "/source2", ids::first_vmod + n, Kind::list, 4);
        add (base + "/dest", ids::first_vmod + n, Kind::list, 127);
        add (base + "/depth", ids::first_vmod + n, Kind::label_slider);
        add (base + "/bypass", ids::first_vmod + n, Kind::button, 1);
    }

    std::unique_ptr<VMods> build()
    {
        auto page = std::make_unique<VMods> (road.app, 0);
        page->setBounds (0, 0, 1200, 800);
        return page;
    }

    qdk_midi::Parameter& param (const juce::String& path) { return *road.set.find_param (path); }

    static juce::Image render (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }

    vx_test::Panel_Road road;
};

void pump_until (const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

TEST_F (VModsRoad, ThePageBuildsItsPanelsAndLaysOutOverSetsMissingSomeOrAllOfTheirControls)
{
    // The edition's own set has none of the panels' parameters; these two panels get a few.
    add ("/venv2/loop", ids::first_env + 1, Kind::button, 1); // the first control is no slider
    add ("/vmodb/dest", ids::first_vmod + 1, Kind::list);     // no sources, depth or bypass

    for (const bool show_env : {false, true})
    {
        road.app.state.set_setting ("show_env", show_env ? 1 : 0, false);
        auto page = build();
        page->resized();

        ASSERT_EQ (page->vmods.size(), VMods::vmod_count);
        ASSERT_EQ (page->lfos.panels.size(), 4);
        ASSERT_EQ (page->envs.panels.size(), 4);
        EXPECT_EQ (page->vmods[0]->controls.size(), 0);
        EXPECT_EQ (page->vmods[1]->controls.size(), 1);
        EXPECT_EQ (page->envs.panels[1]->controls.size(), 1);

        for (auto* v : page->vmods)
            for (const int target : {0, 3, 0})
                v->handleCommandMessage (target);

        const int target = show_env ? 3 : 2;
        param ("/vmodb/dest").set_val (target);
        EXPECT_EQ (page->vmods[1]->last_target, target);

        // Two rows of modulators, 5 pixels apart, then the LFOs and envelopes at three quarters
        // of a row each.
        const auto row = page->vmods[0]->getBounds();
        EXPECT_EQ (page->vmods[1]->getX(), row.getRight() + 5);
        EXPECT_EQ (page->vmods[4]->getY(), row.getBottom() + 5);
        EXPECT_EQ (page->vmods[4]->getHeight(), row.getHeight());
        EXPECT_NEAR (page->lfos.getHeight(), 0.75 * row.getHeight(), 1.0);
        EXPECT_EQ (page->envs.getBottom(), page->getHeight());
        EXPECT_EQ (page->lfos.panels[3]->getRight(), page->getWidth());

        const auto image = render (*page);
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 255) << "the page paints its background";
    }
}

TEST_F (VModsRoad, SectionIdsAndPresetRowsStandApartFromEveryOtherSectionOfTheEdition)
{
    // Section ids are the group ids of the sections' parameters: those of the edition's set,
    // the V-Macros' included (which the program's settings switch on), are the ids its other
    // sections use.
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray ("has_vmacro")));
    road.set.create_vmacro_parameters();
    std::set<int> used, residues;
    for (int i = 0; i < road.set.size(); ++i)
        if (auto* p = road.set.get_param (i); p != nullptr && p->group_order >= 0)
        {
            used.insert (p->group_order);
            residues.insert (p->group_order % 100);
        }
    ASSERT_TRUE (used.count (1025) == 1) << "the V-Macros' parameters are part of the set";

    auto page = build();
    std::vector<qdk_gui::UIComponent_Section*> sections;
    for (auto* v : page->vmods)
        sections.push_back (v);
    for (auto* p : page->lfos.panels)
        sections.push_back (p);
    for (auto* p : page->envs.panels)
        sections.push_back (p);

    std::set<int> own;
    for (auto* s : sections)
    {
        EXPECT_EQ (used.count (s->section_id), 0u) << s->title << " " << s->section_id;
        EXPECT_EQ (residues.count (s->section_id % 100), 0u) << s->title << " marks another section's bit";
        EXPECT_EQ (used.count (s->preset_section_id), 0u) << s->title << " shares a preset row";
        EXPECT_TRUE (own.insert (s->section_id).second) << s->title << " " << s->section_id;
    }

    EXPECT_EQ (page->lfos.panels[2]->title, "LFO 3");
    EXPECT_EQ (page->lfos.panels[2]->prefix, "/vlfo3");
    EXPECT_EQ (page->envs.panels[0]->prefix, "/venv1");
    EXPECT_EQ (page->vmods[7]->title, "V-Mod 8");
    EXPECT_EQ (page->vmods[7]->prefix, "/vmodh");
}

TEST_F (VModsRoad, TheTargetChoiceEnablesTheModulatorAndHandsTheTargetWithItsRangeToTheEngine)
{
    add_vmod (0);
    auto page = build();
    auto& panel = *page->vmods[0];
    auto& engine_vmod = road.engine.vmods[0];
    ASSERT_EQ (panel.controls.size(), 5);

    // The combo lists "None" and the targets; the destination's range holds one value per name,
    // "None" included, and ends at the last name's index.
    auto* combo = dynamic_cast<qdk_gui::MultiCombo*> (panel.get_combo (qdk_gui::VMod::target_control));
    ASSERT_NE (combo, nullptr);
    EXPECT_EQ (combo->getNumItems(), page->target_names.size());
    EXPECT_EQ (combo->getItemText (0), "None");
    EXPECT_EQ (param ("/vmoda/dest").midi.min, 0);
    EXPECT_EQ (param ("/vmoda/dest").midi.max, page->target_names.size() - 1);
    EXPECT_EQ (page->targets.size(), (size_t) page->target_names.size());
    ASSERT_GT (page->targets.size(), 3u);
    for (auto* t : page->targets)
    {
        if (t != nullptr)
        {
            EXPECT_FALSE (t->path.startsWith ("/vmod")) << "the panels' own parameters are no targets";
        }
    }

    const auto enabled = [&]
    {
        juce::String s;
        for (auto* c : panel.controls)
            s << (c->isEnabled() ? "1" : "0");
        return s;
    };
    EXPECT_EQ (enabled(), "00101") << "bound with \"None\": sources and depth disabled";
    EXPECT_EQ (engine_vmod.target, nullptr);

    auto* target = page->targets[3];
    param ("/vmoda/dest").set_val (3);
    EXPECT_EQ (enabled(), "11111");
    EXPECT_EQ (engine_vmod.target, target);
    EXPECT_EQ (engine_vmod.depth_min, target->midi.min);
    EXPECT_EQ (engine_vmod.depth_max, target->midi.max);

    // The same target again changes nothing in the engine.
    engine_vmod.target = nullptr;
    panel.handleCommandMessage (3);
    EXPECT_EQ (engine_vmod.target, nullptr);
    engine_vmod.target = target;

    // "None" disables the controls and keeps the engine's target; an index past the list changes none.
    param ("/vmoda/dest").set_val (0);
    EXPECT_EQ (enabled(), "00101");
    EXPECT_EQ (engine_vmod.target, target);
    panel.handleCommandMessage ((int) page->targets.size());
    EXPECT_EQ (engine_vmod.target, target);
    EXPECT_EQ (panel.last_target, (int) page->targets.size());

    // Run on another thread (the parameter model may run copies of its callbacks there), the
    // callback leaves the choice to the message thread.
    const auto callbacks = param ("/vmoda/dest").value_callbacks;
    std::thread other (
        [&]
        {
            for (const auto& fn : callbacks)
                fn (2);
        });
    other.join();
    EXPECT_EQ (panel.last_target, (int) page->targets.size());
    pump_until ([&] { return panel.last_target == 2; });
    EXPECT_EQ (engine_vmod.target, page->targets[2]);

    // An edit makes the page dirty until it is undone.
    EXPECT_FALSE (page->is_dirty (true));
    param ("/vmoda/depth").set_val (33);
    EXPECT_TRUE (page->is_dirty (true));
    param ("/vmoda/depth").set_val (0);
    EXPECT_FALSE (page->is_dirty (true));
}

TEST_F (VModsRoad, SourcesDepthBypassAndLfoSettingsDriveTheEnginesVirtualObjects)
{
    add_vmod (1);
    add_lfo (2);
    param ("/vmodb/source2").set_val (2);
    param ("/vmodb/depth").set_val (90);
    param ("/vmodb/bypass").set_val (1);
    param ("/vlfo3/type").set_val (3);
    auto page = build();

    // A modulator follows one source: both source parameters set it, the last change wins.
    auto& m = road.engine.vmods[1];
    auto& lfo = road.engine.vlfos[2];
    EXPECT_TRUE (road.engine.vlfos[1].has_listener (&m)) << "the modulator's callbacks run at once";
    EXPECT_EQ (m.depth, 90);
    EXPECT_TRUE (m.muted);
    EXPECT_EQ (lfo.shape, 1) << "the LFO's callbacks wait for a change";

    param ("/vmodb/source1").set_val (4);
    EXPECT_FALSE (road.engine.vlfos[1].has_listener (&m));
    EXPECT_TRUE (road.engine.vlfos[3].has_listener (&m));
    param ("/vmodb/bypass").set_val (0);
    EXPECT_FALSE (m.muted);

    param ("/vlfo3/type").set_val (4);
    EXPECT_EQ (lfo.get_current_table(), qdk_midi::LFO::get_table (4));
    param ("/vlfo3/offset").set_val (17);
    EXPECT_EQ (lfo.panel_setting, 17);
    auto& type = param ("/vlfo3/type");
    type.midi.max = 5;
    type.set_val (5);
    EXPECT_EQ (lfo.get_current_table(), nullptr) << "no table for a shape past the last";

    // Gone with the page: the callbacks leave the parameters, later changes reach nobody.
    const auto held = param ("/vmodb/depth").value_callbacks.size();
    page.reset();
    EXPECT_EQ (param ("/vmodb/depth").value_callbacks.size(), held - 1);
    param ("/vmodb/depth").set_val (10);
    EXPECT_EQ (m.depth, 90);
}

TEST_F (VModsRoad, TheEnvelopeDrawingTakesTheTopOfTheStageSlidersWhenShown)
{
    add_env (0);
    auto page = build();
    auto& env = dynamic_cast<qdk_gui::Env&> (*page->envs.panels[0]);
    ASSERT_EQ (env.controls.size(), 6);
    auto& first = dynamic_cast<qdk_gui::LabelSlider&> (*env.controls[0]).get_slider_ref();
    auto& fourth = dynamic_cast<qdk_gui::LabelSlider&> (*env.controls[3]).get_slider_ref();
    EXPECT_EQ (env.envelope.display.sustain, 40.0) << "bound to the panel's own parameters";

    page->resized();
    EXPECT_FALSE (env.envelope.isVisible());
    EXPECT_EQ (first.getSliderStyle(), juce::Slider::LinearVertical);
    const auto plain = first.getBounds();

    road.app.state.set_setting ("show_env", 1, false);
    env.resized();
    env.resized(); // laying out again moves nothing further
    EXPECT_TRUE (env.envelope.isVisible());
    EXPECT_EQ (fourth.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (first.getY(), plain.getY() + (int) (plain.getHeight() * 0.35));
    EXPECT_EQ (first.getHeight(), (int) (plain.getHeight() * 0.65));
    const auto at = env.getLocalArea (first.getParentComponent(), plain);
    EXPECT_EQ (env.envelope.getBounds(),
               juce::Rectangle<int> (at.getX(), at.getY(), 4 * at.getWidth(), (int) (plain.getHeight() * 0.35)));

    // Switched off again, the sliders get their whole room back.
    road.app.state.set_setting ("show_env", 0, false);
    env.resized();
    EXPECT_FALSE (env.envelope.isVisible());
    EXPECT_EQ (first.getBounds(), plain);

    // With an empty colour table the header and the curve are white.
    EXPECT_EQ (env.header_colour, juce::Colour (0xffffffff));
    EXPECT_EQ (env.envelope.display.line_colour, juce::Colour (0xffffffff));
}
