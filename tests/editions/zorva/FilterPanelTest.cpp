/*
 * Builds the two filter panels off screen and checks their identity, control visibility, layout
 * and MIDI output. A test picks the instrument instance where the OS matters, sets parameter
 * values, builds a panel through the fixture and looks its controls up by path suffix. Panel and
 * test share the same parameter objects, so a value set by a test or fetched from the instrument
 * must show in the panel, and a moved slider must come back as a parameter value and as bytes at
 * the instrument.
 */
#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/Filter.h"

#include <gtest/gtest.h>

// The filter panels: filter 1 with its vowel controls and right-hand block, filter 2 on its grid,
// with and without the instrument's OS 2.0, and the road to the instrument.

namespace
{
using qdk_vx::Zorva::Filter;

class FilterPanel : public vx_test::Edition_Panel_Test
{
protected:
    std::unique_ptr<Filter> filter (int instance)
    {
        auto panel = make_panel<Filter> (640, 260, instance);
        // Called directly so the layout has run at 640 x 260 before a test reads any bounds.
        panel->resized();
        return panel;
    }

    static juce::Component& control (Filter& f, const juce::String& suffix)
    {
        auto* c = qdk_vx::Zorva::control_of (f, suffix);
        EXPECT_NE (c, nullptr) << suffix;
        // A reference has to refer to something: a missing control is recorded as a failure above,
        // then the test goes on with this hidden component of empty bounds instead of
        // dereferencing null.
        static juce::Component none;
        return c != nullptr ? *c : none;
    }

    static juce::Rectangle<int> bounds (Filter& f, const juce::String& suffix)
    {
        // Bounds are relative to the control's parent, so comparing two of them assumes both sit
        // in the same parent.
        return control (f, suffix).getBounds();
    }
};

TEST_F (FilterPanel, ControlsAndIdentity)
{
    for (const bool os2 : {true, false})
    {
        use_instance (os2);
        for (const int instance : {0, 1})
        {
            SCOPED_TRACE ("filter " + juce::String (instance + 1) + (os2 ? " with" : " without") + " OS 2.0");
            auto f = filter (instance);
            EXPECT_EQ (f->prefix, "/filter" + juce::String (instance + 1));
            EXPECT_EQ (f->title, "Filter " + juce::String (instance + 1));
            EXPECT_EQ (f->section_id, 3 + instance);
            // The layout tests below name these same controls: 8 in the grid of filter 2, and 12
            // for filter 1, which adds routing, driveroute, drive, control and vowels but has no
            // morph.
            EXPECT_EQ (f->controls.size(), instance == 0 ? 12 : 8);
            EXPECT_EQ (f->type_parameter != nullptr, instance == 0);
        }
    }
}

TEST_F (FilterPanel, VowelTypeDependsOnTheOs)
{
    struct Case
    {
        bool os2;
        int type;
        bool vowel;
    };
    // The vowel is type 10 without OS 2.0 and type 15 with it, so each number is also tried under
    // the other OS, where it must not show the vowel controls.
    for (const auto& c : {Case{false, 10, true}, Case{false, 3, false}, Case{false, 15, false}, Case{true, 15, true},
                          Case{true, 10, false}, Case{true, 0, false}})
    {
        SCOPED_TRACE ("type " + juce::String (c.type) + (c.os2 ? " with" : " without") + " OS 2.0");
        use_instance (c.os2);
        auto& type = param ("/filter1/type");
        type.set_val (c.type);
        // Stops here if the value was not taken as given, since the visibility checks would then
        // judge another type.
        ASSERT_EQ (type.get_value(), c.type);
        // Built after the type is set, so this covers the state a new panel starts in; the next
        // test changes the type under an existing panel.
        auto f = filter (0);
        EXPECT_EQ (control (*f, "/control").isVisible(), c.vowel);
        EXPECT_EQ (control (*f, "/vowels").isVisible(), c.vowel);
    }
}

TEST_F (FilterPanel, Filter1RightHandBlockFollowsTheVowel)
{
    auto& type = param ("/filter1/type");
    type.set_val (0);
    auto f = filter (0);

    // Two rows of two: key track and velocity over the envelope and LFO amounts.
    EXPECT_FALSE (control (*f, "/control").isVisible());
    EXPECT_EQ (bounds (*f, "/keytrack").getY(), bounds (*f, "/velenv").getY());
    EXPECT_EQ (bounds (*f, "/env1amt").getY(), bounds (*f, "/lfo1amt").getY());
    // The bottom edge is exclusive, so the + 1 lets rows touch but not overlap: with the lower row
    // at y 130, a bottom of 130 passes and 131 fails.
    EXPECT_LT (bounds (*f, "/keytrack").getBottom(), bounds (*f, "/env1amt").getY() + 1);
    EXPECT_EQ (bounds (*f, "/keytrack").getX(), bounds (*f, "/env1amt").getX());
    EXPECT_NEAR (bounds (*f, "/velenv").getRight(), bounds (*f, "/lfo1amt").getRight(), 1);

    // The vowel: two rows of three, the velocity amount moved to the end of the lower row.
    ASSERT_TRUE (type.set_val (f->vowel_type()));
    EXPECT_TRUE (control (*f, "/control").isVisible());
    EXPECT_TRUE (control (*f, "/vowels").isVisible());
    const auto upper_y = bounds (*f, "/keytrack").getY();
    for (auto* s : {"/control", "/vowels"})
        EXPECT_EQ (bounds (*f, s).getY(), upper_y) << s;
    const auto lower_y = bounds (*f, "/env1amt").getY();
    EXPECT_GT (lower_y, upper_y);
    EXPECT_EQ (bounds (*f, "/lfo1amt").getY(), lower_y);
    EXPECT_EQ (bounds (*f, "/velenv").getY(), lower_y);
    EXPECT_GT (bounds (*f, "/velenv").getX(), bounds (*f, "/lfo1amt").getX());
    EXPECT_NEAR (bounds (*f, "/velenv").getRight(), bounds (*f, "/vowels").getRight(), 1);

    // Drive takes 2.25 shares of the left column; the right-hand block is 2.25 times the cutoff.
    const auto cutoff = bounds (*f, "/cutoff");
    const auto block = bounds (*f, "/vowels").getRight() - bounds (*f, "/keytrack").getX();
    // With a cutoff 100 wide the block should be 225, and 223 to 227 passes, which leaves room for
    // rounding to whole pixels.
    EXPECT_NEAR (block, 2.25 * cutoff.getWidth(), 2);
    EXPECT_NEAR (bounds (*f, "/drive").getHeight(), 2.25 * bounds (*f, "/type").getHeight(), 2);
    EXPECT_EQ (bounds (*f, "/routing").getY(), bounds (*f, "/driveroute").getY());
    EXPECT_LT (bounds (*f, "/type").getBottom(), bounds (*f, "/routing").getY() + 1);
    EXPECT_LT (bounds (*f, "/routing").getBottom(), bounds (*f, "/drive").getY() + 1);
    EXPECT_EQ (bounds (*f, "/res").getX(), cutoff.getRight());
}

TEST_F (FilterPanel, Filter2FillsItsGridInTableOrder)
{
    auto f = filter (1);

    // Five columns: (type, morph), (cutoff), (res), (keytrack, env1amt), (velenv, lfo1amt).
    const std::vector<std::vector<const char*>> columns{
        {"/type", "/morph"}, {"/cutoff"}, {"/res"}, {"/keytrack", "/env1amt"}, {"/velenv", "/lfo1amt"}};
    // Starts below zero so that a first column at x 0 still counts as further right.
    int last_x = -1;
    for (const auto& column : columns)
    {
        const auto first = bounds (*f, column.front());
        EXPECT_GT (first.getX(), last_x) << column.front();
        last_x = first.getX();
        if (column.size() == 2)
        {
            const auto second = bounds (*f, column.back());
            // Combos and sliders have slightly different side margins in a cell.
            EXPECT_NEAR (second.getX(), first.getX(), 1) << column.back();
            EXPECT_GT (second.getY(), first.getY()) << column.back();
        }
    }
    for (auto* c : f->controls)
        EXPECT_TRUE (c->isVisible());
}

TEST_F (FilterPanel, FetchedValuesShowAndAMovedKnobSendsItsNrpn)
{
    // Both panels exist before the fetch, so the fetched values have to reach sliders that are
    // already built.
    auto f1 = filter (0);
    auto f2 = filter (1);
    ASSERT_TRUE (fetch_random_patch());

    for (auto* f : {f1.get(), f2.get()})
        for (int i = 0; i < f->parameters.size(); ++i)
            if (auto* s = f->get_slider (i))
                EXPECT_EQ ((int) s->getValue(), f->parameters[i]->get_value()) << f->parameters[i]->name;

    // The fetched type decided the vowel controls.
    const bool vowel = param ("/filter1/type").get_value() == f1->vowel_type();
    EXPECT_EQ (control (*f1, "/vowels").isVisible(), vowel);

    auto& cutoff = param ("/filter2/cutoff");
    // Parameters and sliders share one index, which is how the slider of a given parameter is
    // found.
    auto* slider = f2->get_slider (f2->parameters.indexOf (&cutoff));
    ASSERT_NE (slider, nullptr);
    // Drops what the instrument received so far, so the comparison below sees the knob's bytes
    // alone.
    clear_received();
    // The random patch may already hold 300, and a slider set to its current value notifies
    // nobody, so 301 is used then.
    const int moved = cutoff.get_value() == 300 ? 301 : 300;
    slider->setValue (moved, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (cutoff.get_value(), moved);
    EXPECT_EQ (received_bytes(), nrpn_bytes (cutoff, moved));

    // A panel that went takes its callback with it.
    f1.reset();
    // Has no expectation of its own: a callback left behind by the destroyed panel would run here
    // on freed memory.
    param ("/filter1/type").set_val (1);
}
} // namespace
