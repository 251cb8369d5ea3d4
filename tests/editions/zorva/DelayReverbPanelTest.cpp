#include "editions/zorva/panels/Delay.h"
#include "editions/zorva/panels/Reverb.h"

#include "EditionPanelFixture.h"
#include "gui/controls/LabeledControl.h"
#include "gui/panels/SectionRoad.h"

#include <gtest/gtest.h>

namespace
{
using qdk_vx::Zorva::Delay;
using qdk_vx::Zorva::Reverb;

struct DelayReverbPanel : ::testing::Test
{
    static juce::Component& control (qdk_gui::UIComponent_Section& s, const juce::String& suffix)
    {
        // The control is found by its parameter's position, so parameters and controls must keep
        // the same order. An unknown suffix gives -1, which fails the check below, while the clamp
        // to 0 still lets a reference be returned.
        const int index = s.parameters.indexOf (s.get_parameter (suffix));
        EXPECT_GE (index, 0) << suffix;
        return *s.controls[juce::jmax (0, index)];
    }

    // Must stay declared before the owner, which is constructed from this member's app.
    vx_test::Section_Road road;
    vx_test::Fake_Owner owner{road.app};
};
} // namespace

TEST_F (DelayReverbPanel, TempoSyncSwapsTheDelayTimeInItsCell)
{
    Delay delay (owner);
    delay.setSize (500, 180);
    ASSERT_EQ (delay.controls.size(), Delay::expected_controls);
    EXPECT_EQ (delay.prefix, "/fx/del");
    EXPECT_EQ (delay.section_id, 24);

    auto& time = control (delay, "/time");
    auto& synced = control (delay, "/timesync");
    auto* sync = delay.get_parameter ("/bpmsync");
    ASSERT_NE (sync, nullptr);

    // The panel starts in the patch's state.
    EXPECT_EQ (time.isVisible(), sync->get_value() == 0);
    EXPECT_EQ (synced.isVisible(), sync->get_value() != 0);
    // The synchronised time stands at the top of the free time's cell at a picker's height.
    auto in_the_cell = [&]
    {
        EXPECT_EQ (synced.getPosition(), time.getPosition());
        EXPECT_EQ (synced.getWidth(), time.getWidth());
        // The picker takes at most 64 pixels of the cell: a 70-pixel dial gives 64, a 50-pixel one
        // gives 50.
        EXPECT_EQ (synced.getHeight(), juce::jmin (time.getHeight(), 64));
    };
    in_the_cell();
    EXPECT_FALSE (time.getBounds().isEmpty());

    // Covers both directions of the switch whatever the starting value, and leaves sync on for the
    // checks after the loop.
    for (int v : {1, 0, 1})
    {
        ASSERT_TRUE (sync->set_val (v));
        EXPECT_EQ (time.isVisible(), v == 0) << v;
        EXPECT_EQ (synced.isVisible(), v != 0) << v;
    }

    // Not laid out again, and still sharing the one cell.
    in_the_cell();
    // Called directly with a value other than 0 or 1: any non-zero value has to count as on.
    delay.bpm_sync_changed (7);
    EXPECT_TRUE (synced.isVisible());
    EXPECT_FALSE (time.isVisible());
}

TEST_F (DelayReverbPanel, FourColumnsWithTheTypeAloneInTheFirst)
{
    Delay delay (owner);
    Reverb reverb (owner);
    EXPECT_EQ (reverb.prefix, "/fx/rev");
    EXPECT_EQ (reverb.section_id, 25);
    ASSERT_EQ (reverb.controls.size(), Reverb::expected_controls);

    struct Case
    {
        qdk_gui::UIComponent_Section& section;
        juce::StringArray top, bottom; // columns 2 to 4
    };

    // Entries at the same index form one column, so the delay's "/time" stands above "/bpmsync".
    const Case cases[] = {
        {delay, {"/time", "/fback", "/wettone"}, {"/bpmsync", "/fbacktone", "/drywet"}},
        {reverb, {"/predelay", "/time", "/tone"}, {"/hidamp", "/lodamp", "/drywet"}},
    };

    for (const auto& c : cases)
    {
        c.section.setSize (500, 180);
        SCOPED_TRACE (c.section.prefix);

        // The type combo keeps its own height at the top of its column, with room below it.
        auto& type = control (c.section, "/type");
        EXPECT_EQ (type.getY(), control (c.section, c.top[0]).getY());
        EXPECT_LT (type.getHeight(), control (c.section, c.top[0]).getHeight());
        EXPECT_LT (type.getBottom(), control (c.section, c.bottom[0]).getY());

        for (int column = 0; column < 3; ++column)
        {
            auto& top = control (c.section, c.top[column]);
            auto& bottom = control (c.section, c.bottom[column]);
            EXPECT_NEAR (top.getBounds().getCentreX(), bottom.getBounds().getCentreX(), 1) << c.top[column];
            EXPECT_LE (top.getBottom(), bottom.getY()) << c.top[column];
            // Touching edges are allowed: with the type ending at 125, an x of 125 passes and 124
            // fails.
            EXPECT_GT (top.getX(), type.getRight() - 1) << c.top[column];
        }
    }

    // The reverb's seven controls always show.
    for (auto* c : reverb.controls)
        EXPECT_TRUE (c->isVisible());
}

//==============================================================================
namespace
{
class DelayReverbPanelRoad : public vx_test::Edition_Panel_Test
{
};
} // namespace

TEST_F (DelayReverbPanelRoad, FetchedValuesShowAndMovedKnobsSendTheirNrpn)
{
    // Both panels must exist before the fetch, which refreshes the controls already bound to the
    // parameters.
    auto delay = make_panel<Delay> (500, 180);
    auto reverb = make_panel<Reverb> (500, 180);
    ASSERT_TRUE (fetch_random_patch());

    // The patch is random, so the expected visibility is read from the fetched value.
    const bool synced = param ("/fx/del/bpmsync").get_value() != 0;
    auto control_of = [this] (qdk_gui::UIComponent_Section& s, const juce::String& name)
    { return s.controls[s.parameters.indexOf (&param (name))]; };

    EXPECT_EQ (control_of (*delay, "/fx/del/time")->isVisible(), !synced);
    EXPECT_EQ (control_of (*delay, "/fx/del/timesync")->isVisible(), synced);

    for (auto [section, name] : {std::pair<qdk_gui::UIComponent_Section*, const char*>{delay.get(), "/fx/del/fback"},
                                 {reverb.get(), "/fx/rev/lodamp"}})
    {
        SCOPED_TRACE (name);
        auto& slider = dynamic_cast<qdk_gui::LabelSlider*> (control_of (*section, name))->get_slider_ref();
        const auto& p = param (name);
        EXPECT_EQ ((int) slider.getValue(), p.get_value());

        // The target always differs from the current value, so the slider really changes: in a
        // range of 0 to 127, 127 moves to 0 and 40 moves to 127.
        const int moved = p.get_value() == p.midi.max ? p.midi.min.load() : p.midi.max.load();
        // Drops what arrived earlier, so the comparison sees this move's message alone.
        clear_received();
        slider.setValue (moved, juce::sendNotificationSync);
        settle();
        EXPECT_EQ (received_bytes(), nrpn_bytes (p, moved));
    }
}
