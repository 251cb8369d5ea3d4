#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/EditionSection.h"
#include "support/PictureChecks.h"

#include <gtest/gtest.h>

// What every panel of the instrument's synth page shares: the header metrics, the phone header,
// the OS 2.0 switch and the jump to a control from a path.

namespace
{
using qdk_vx::Zorva::UIComponent_AutoSection;
using qdk_vx::Zorva::UIComponent_Section;

class EditionSection : public vx_test::Edition_Panel_Test
{
protected:
    std::unique_ptr<UIComponent_Section> single (const juce::String& title = "Arp")
    {
        return make_panel<UIComponent_Section> (300, 200, "/arp", title, 20, UIComponent_Section::options_without_ab());
    }

    std::unique_ptr<UIComponent_AutoSection> env (int instance)
    {
        return make_panel<UIComponent_AutoSection> (300, 200, "/env", instance, 5, "Env", 5,
                                                    qdk_gui::auto_section_options_init());
    }
};

TEST_F (EditionSection, HeaderMetricsPerLayout)
{
    struct Case
    {
        bool tablet, phone;
        int font, button;
    };
    for (const auto& c : {Case{false, false, 11, 32}, Case{true, false, 15, 40}, Case{true, true, 15, 40}})
    {
        vx_test::Scoped_Layout layout (c.tablet, c.phone);
        for (qdk_gui::UIComponent_Section* s :
             std::initializer_list<qdk_gui::UIComponent_Section*>{single().release(), env (0).release()})
        {
            std::unique_ptr<qdk_gui::UIComponent_Section> owned (s);
            SCOPED_TRACE (s->title + (c.phone ? " phone" : c.tablet ? " tablet" : " desktop"));
            EXPECT_EQ (s->get_header_height(), 30);
            EXPECT_EQ (s->get_header_extra(), 0);
            EXPECT_EQ (s->get_header_font_height(), c.font);
            EXPECT_EQ (s->get_header_button_width(), c.button);
            // The band the layout reserves is the edition's, not the generic 20 or 25 px.
            EXPECT_EQ (s->header_band (false), 30);
        }
    }
}

TEST_F (EditionSection, DesktopTitleReadsAsLargeAsTheCaptionsUnderIt)
{
    // A 14 px caption's capitals stand about 10 px high: the title's must not be smaller.
    for (qdk_gui::UIComponent_Section* s :
         std::initializer_list<qdk_gui::UIComponent_Section*>{single ("Amp").release(), env (0).release()})
    {
        std::unique_ptr<qdk_gui::UIComponent_Section> owned (s);
        SCOPED_TRACE (s->title);
        s->resized();
        // The title label alone: the header's buttons beside it are no part of its text.
        const auto picture = vx_test::picture_of (s->title_label);
        EXPECT_GE (vx_test::ink_height (picture, s->title_label.getLocalBounds()), 10);
    }
}

TEST_F (EditionSection, PhoneHeaderIsVerticalWithGreyButtonsAndOnlyWithATitle)
{
    vx_test::Scoped_Layout layout (true, true);

    auto titled = single ("Arp");
    EXPECT_TRUE (titled->has_header);
    EXPECT_TRUE (titled->vertical_header);
    EXPECT_TRUE (titled->title_label.isVisible());
    EXPECT_FALSE (titled->desktop_colours);
    for (auto* b : {&titled->ab_compare_button, &titled->opt_button})
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff808080));

    auto untitled = single ("");
    EXPECT_FALSE (untitled->has_header);
    EXPECT_FALSE (untitled->title_label.isVisible());

    // The desktop keeps the generic header.
    vx_test::Scoped_Layout desktop (false, false);
    auto plain = single ("Arp");
    EXPECT_FALSE (plain->vertical_header);
    EXPECT_TRUE (plain->desktop_colours);
}

TEST_F (EditionSection, AutoInstanceIsNumberedInPrefixTitleAndId)
{
    auto e = env (2);
    EXPECT_EQ (e->prefix, "/env3");
    EXPECT_EQ (e->title, "Env 3");
    EXPECT_EQ (e->section_id, 7);
    EXPECT_EQ (e->instance_count, 5);
    EXPECT_TRUE (e->auto_on.load());
}

TEST_F (EditionSection, ReadsTheOs2FlagOfItsInstance)
{
    EXPECT_TRUE (single()->os2);
    EXPECT_TRUE (env (0)->os2);
    use_instance (false);
    EXPECT_FALSE (single()->os2);
    EXPECT_FALSE (env (0)->os2);
}

TEST_F (EditionSection, GoToControlShowsTheSectionOrTheModulationPanel)
{
    auto e = env (0);
    auto* slot = z->set->find_param ("/mod12/depth");
    ASSERT_NE (slot, nullptr);
    slot->midi.link_key = 4;

    struct Case
    {
        juce::String path;
        juce::String request;
    };
    qdk_midi::Parameter arp_mode ("/arp/mode");
    for (const auto& c :
         {Case{"/env3/attack", "/env 2 1"}, Case{"/mod12/depth", "mod panel 1 4 11"}, Case{"/arp/mode", "/arp -1 1"}})
    {
        SCOPED_TRACE (c.path);
        owner->requests.clear();
        auto* p = z->set->find_param (c.path);
        e->go_to_control (p != nullptr ? *p : arp_mode);
        EXPECT_EQ (owner->requests.joinIntoString ("|").toStdString(), c.request.toStdString());
    }
}
} // namespace

namespace
{
// The fixture every edition panel test stands on: a fetched patch shows in the section's knobs, and
// a knob turned by the user reaches the instrument as its own NRPN.
TEST_F (EditionSection, FetchedValuesShowAndAMovedKnobSendsItsNrpn)
{
    auto e = env (0);
    ASSERT_GT (e->add_controls_here (-1), 0);
    e->resized();
    ASSERT_TRUE (fetch_random_patch());

    auto& attack = param ("/env1/attack");
    auto* slider = bound_slider (*e, attack);
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ ((int) slider->getValue(), attack.get_value());

    const int moved = other_value (attack);
    EXPECT_EQ (turn (*slider, moved), nrpn_bytes (attack, moved));
    EXPECT_EQ (attack.get_value(), moved);
}
} // namespace
