#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/Amp.h"
#include "editions/zorva/panels/Arp.h"
#include "editions/zorva/panels/KeyedControl.h"
#include "editions/zorva/panels/Mixer.h"
#include "editions/zorva/panels/RingNoise.h"
#include "editions/zorva/panels/Voice.h"
#include "gui/controls/LabeledControl.h"

#include <gtest/gtest.h>

// The mixer, amplifier and ring-noise panels: the mixer's ten columns and header, the two small
// grids, the phone header, and the road from a fetched patch and a turned knob for every panel of
// this family (the arpeggiator and voice panel included).

namespace
{
using namespace qdk_vx::Zorva;

class MixerPanel : public vx_test::Edition_Panel_Test
{
protected:
    static juce::Rectangle<int> bounds_of (qdk_gui::UIComponent_Section& s, const juce::String& key)
    {
        auto* c = keyed_control (s, key);
        return c != nullptr ? c->getBounds() : juce::Rectangle<int>();
    }
};

TEST_F (MixerPanel, TenEqualColumnsLevelThenPanOverRouting)
{
    auto m = make_panel<Mixer> (620, 300);
    ASSERT_EQ (m->controls.size(), Mixer::expected_controls);
    m->resized();

    const auto content = m->layout_header();
    std::vector<juce::Rectangle<int>> columns;

    // Ring before noise, as the instrument's mixer reads.
    for (const auto& s : {"osc1", "osc2", "osc3", "ring", "noise"})
    {
        SCOPED_TRACE (s);
        const juce::String key = juce::String ("/") + s;
        const auto level = bounds_of (*m, key);
        const auto pan = bounds_of (*m, key + "pan");
        const auto route = bounds_of (*m, key + "fltroute");

        EXPECT_EQ (level.getY(), content.getY());
        EXPECT_EQ (level.getHeight(), content.getHeight());
        EXPECT_EQ (pan.getX(), route.getX());
        EXPECT_EQ (pan.getY(), content.getY());
        // Pan takes two thirds of what its 20 px margin leaves, routing the last third.
        const float shared = (float) content.getHeight() - 20.0f;
        EXPECT_NEAR (pan.getHeight(), shared * 2.0f / 3.0f, 1.0f);
        EXPECT_NEAR (route.getHeight(), shared / 3.0f, 1.0f);
        EXPECT_NEAR (route.getY(), pan.getBottom() + 20, 1);
        columns.push_back (level);
        columns.push_back (pan);
    }

    for (size_t i = 0; i < columns.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (columns[i].getWidth(), content.getWidth() / 10.0, 1.0);
        if (i > 0)
        {
            EXPECT_NEAR (columns[i].getX(), columns[i - 1].getRight(), 1);
        }
    }
    EXPECT_NEAR (columns.back().getRight(), content.getRight(), 1);

    // Solo is built with the others but has no place.
    EXPECT_TRUE (bounds_of (*m, "/solo").isEmpty());
}

TEST_F (MixerPanel, HeaderButtonsAskThePageForThePanelInTheMixersPlace)
{
    auto m = make_panel<Mixer> (620, 300);
    m->resized();
    ASSERT_EQ (m->custom_buttons.size(), 4);

    struct Case
    {
        const char* caption;
        int width; // the desktop's 32 px button width times the button's factor
    };
    const Case cases[] = {{"Arp", 32}, {"Voice", 48}, {"Ribbon/System", 96}, {"Macro/Mod", 80}};

    for (int i = 0; i < 4; ++i)
    {
        auto* b = m->custom_buttons[i];
        SCOPED_TRACE (cases[i].caption);
        EXPECT_EQ (b->getButtonText(), cases[i].caption);
        EXPECT_EQ (b->getWidth(), cases[i].width);
        EXPECT_FALSE (b->getToggleState());
        owner->requests.clear();
        b->triggerClick();
        vx_test::runMessageLoopFor (20);
        EXPECT_EQ (owner->requests.joinIntoString ("|"), "/mixer " + juce::String (i) + " 0");
    }
    // The mixer keeps the default header with A/B compare.
    EXPECT_TRUE (m->ab_compare_button.isVisible());
}

TEST_F (MixerPanel, AmpAndRingNoiseGridsWithoutAB)
{
    auto amp = make_panel<Amp> (300, 150);
    auto ring = make_panel<RingNoise> (300, 200);
    ASSERT_EQ (amp->controls.size(), Amp::expected_controls);
    ASSERT_EQ (ring->controls.size(), RingNoise::expected_controls);
    amp->resized();
    ring->resized();

    for (qdk_gui::UIComponent_Section* s : std::initializer_list<qdk_gui::UIComponent_Section*>{amp.get(), ring.get()})
    {
        EXPECT_FALSE (s->options.ab_button);
        EXPECT_FALSE (s->ab_compare_button.isVisible());
    }

    // One row: LFO 2 amount, velocity to envelope, level.
    const auto lfo = bounds_of (*amp, "/lfo2amt"), vel = bounds_of (*amp, "/velenv"), lvl = bounds_of (*amp, "/level");
    EXPECT_EQ (lfo.getY(), vel.getY());
    EXPECT_EQ (vel.getY(), lvl.getY());
    EXPECT_LT (lfo.getRight(), vel.getX());
    EXPECT_LT (vel.getRight(), lvl.getX());
    EXPECT_NEAR (lfo.getWidth(), lvl.getWidth(), 1);

    // The three choices stack in the first column and share its height; depth has the second.
    const auto content = ring->layout_header();
    const auto s1 = bounds_of (*ring, "/source1"), s2 = bounds_of (*ring, "/source2");
    const auto type = bounds_of (*ring, "/noisetype"), depth = bounds_of (*ring, "/depth");
    EXPECT_EQ (s1.getX(), type.getX());
    EXPECT_LT (s1.getBottom(), s2.getY() + 1);
    EXPECT_LT (s2.getBottom(), type.getY() + 1);
    EXPECT_NEAR (s1.getHeight(), type.getHeight(), 1);
    EXPECT_GT (s1.getHeight(), content.getHeight() / 4);
    EXPECT_GT (depth.getX(), s1.getRight());
}

TEST_F (MixerPanel, OnThePhoneTheMixerKeepsItsHeaderAtTheTop)
{
    vx_test::Scoped_Layout phone (true, true);
    auto m = make_panel<Mixer> (620, 300);
    auto ring = make_panel<RingNoise> (300, 200);
    m->resized();
    ring->resized();

    EXPECT_TRUE (m->has_header);
    EXPECT_FALSE (m->vertical_header);
    EXPECT_TRUE (m->title_label.isVisible());
    const auto content = m->layout_header();
    EXPECT_EQ (content.getX(), 3);
    EXPECT_GE (content.getY(), 30 + 3);

    // The header buttons became items of the section menu, so the phone keeps every choice.
    EXPECT_TRUE (m->custom_buttons.isEmpty());
    const auto menu = m->menu_items_as_text().joinIntoString ("|");
    for (auto* caption : {"Arp", "Voice", "Ribbon/System", "Macro/Mod"})
        EXPECT_TRUE (menu.contains (caption)) << caption;
    m->menu_item_chosen (101);
    EXPECT_EQ (owner->requests.joinIntoString ("|"), "/mixer 1 1");

    // The other sections of the edition take a band on the left.
    EXPECT_TRUE (ring->vertical_header);
    const auto side = ring->layout_header();
    EXPECT_EQ (side.getX(), 30 + 3);
    EXPECT_EQ (side.getY(), 3);
}

// On a tablet a low cell gives the ring-noise choices lower caption bands to keep them inside the
// panel; a taller cell afterwards (another page) lays them out as if the low one had never been.
TEST_F (MixerPanel, OnATabletTheRingNoiseChoicesTakeTheirOwnBandsBackInATallerCell)
{
    vx_test::Scoped_Layout tablet (true, false);
    auto fresh = make_panel<RingNoise> (300, 260);
    auto moved = make_panel<RingNoise> (300, 120);
    fresh->resized();
    moved->resized();
    auto* low_type = dynamic_cast<qdk_gui::LabeledControl*> (keyed_control (*moved, "/noisetype"));
    auto* tall_type = dynamic_cast<qdk_gui::LabeledControl*> (keyed_control (*fresh, "/noisetype"));
    ASSERT_TRUE (low_type != nullptr && tall_type != nullptr);
    EXPECT_LT (low_type->label_size, tall_type->label_size) << "the low cell lowers the caption band";

    moved->setSize (300, 260);
    for (auto* key : {"/source1", "/source2", "/noisetype"})
    {
        auto* was = dynamic_cast<qdk_gui::LabeledControl*> (keyed_control (*moved, key));
        auto* now = dynamic_cast<qdk_gui::LabeledControl*> (keyed_control (*fresh, key));
        ASSERT_NE (was, nullptr);
        ASSERT_NE (now, nullptr);
        EXPECT_EQ (was->label_size, now->label_size) << key;
        EXPECT_EQ (was->getBounds(), now->getBounds()) << key;
    }
}

// Every panel of the family after a fetch: each knob shows the fetched value, and a knob turned
// by the user sends exactly its parameter's NRPN.
TEST_F (MixerPanel, FetchedValuesShowAndATurnedKnobSendsItsNrpn)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<qdk_gui::UIComponent_Section>()> make;
        const char* knob;
    };
    const std::vector<Case> cases{
        {"mixer", [this] { return make_panel<Mixer> (620, 300); }, "/mixer/osc2pan"},
        {"amp", [this] { return make_panel<Amp> (300, 150); }, "/amp/level"},
        {"ring noise", [this] { return make_panel<RingNoise> (300, 200); }, "/ringnoise/depth"},
        {"arp", [this] { return make_panel<Arp> (700, 200); }, "/arp/tempo"},
        {"voice", [this] { return make_panel<Voice> (900, 250); }, "/voice/detune"},
    };

    for (int seed = 0; seed < (int) cases.size(); ++seed)
    {
        const auto& c = cases[(size_t) seed];
        SCOPED_TRACE (c.name);
        auto panel = c.make();
        panel->resized();
        ASSERT_TRUE (fetch_random_patch (vx_test::Random_Patch::default_seed + seed));

        int knobs = 0;
        for (int i = 0; i < panel->controls.size(); ++i)
            if (auto* slider = panel->get_slider (i); slider != nullptr && panel->parameters[i] != nullptr &&
                                                      panel->controls[i]->isVisible() &&
                                                      !panel->controls[i]->getBounds().isEmpty())
            {
                SCOPED_TRACE (panel->parameters[i]->name);
                EXPECT_EQ ((int) slider->getValue(), panel->parameters[i]->get_value());
                ++knobs;
            }
        EXPECT_GT (knobs, 0);

        auto& p = param (c.knob);
        auto* slider = panel->get_slider (panel->parameters.indexOf (&p));
        ASSERT_NE (slider, nullptr);
        clear_received();
        const int lowest = p.midi.min;
        const int moved = p.get_value() == lowest ? lowest + 1 : lowest;
        slider->setValue (moved, juce::sendNotificationSync);
        settle();
        EXPECT_EQ (p.get_value(), moved);
        EXPECT_EQ (received_bytes(), nrpn_bytes (p, moved));
    }
}
} // namespace
