#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/StatusBar.h"
#include "editions/zorva/panels/SynthMain.h"

#include <gtest/gtest.h>

// The edition's status bar lines its fields up with the synth page above it: the name over the
// oscillators, the selectors over the first mutator, the notice group from just left of the
// ring-noise section to the bar's right edge.

namespace
{
using qdk_vx::Zorva::StatusBar;
using qdk_vx::Zorva::SynthMain;

class ZorvaStatusBar : public vx_test::Edition_Panel_Test
{
protected:
    void SetUp() override
    {
        Edition_Panel_Test::SetUp();
        window.setSize (2200, 900);
        bar = std::make_unique<StatusBar> (&window, nullptr);
        window.addAndMakeVisible (*bar);
    }

    void TearDown() override
    {
        bar.reset();
        page.reset();
        Edition_Panel_Test::TearDown();
    }

    void add_page (juce::Rectangle<int> bounds)
    {
        page = std::make_unique<SynthMain> (&z->app, &window);
        window.addAndMakeVisible (*page);
        page->setBounds (bounds);
    }

    /** The right edge of the bar's rightmost child. */
    int rightmost() const
    {
        int right = 0;
        for (auto* c : bar->getChildren())
            right = juce::jmax (right, c->getRight());
        return right;
    }

    vx_test::Fake_Window window;
    std::unique_ptr<SynthMain> page;
    std::unique_ptr<StatusBar> bar;
};

TEST_F (ZorvaStatusBar, FieldsLineUpWithTheFirstMutatorAndTheRingNoiseSection)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> page, bar;
    };
    for (const auto& c : {Case{"page and bar as wide", {0, 0, 1700, 850}, {0, 850, 1700, 20}},
                          Case{"page further right", {120, 0, 1500, 850}, {0, 850, 1700, 20}},
                          Case{"bar wider than the page", {0, 0, 1700, 850}, {0, 850, 2100, 20}}})
    {
        SCOPED_TRACE (c.what);
        add_page (c.page);
        bar->setBounds (c.bar);
        bar->resized(); // as the window does after laying the page out

        const int mutant_x = c.page.getX() + page->mutators[0]->getX();
        const int mutant_w = page->mutators[0]->getWidth();
        const int ring_x = c.page.getX() + page->ring_noise->getX();

        EXPECT_EQ (bar->name_label.getX(), 0);
        EXPECT_EQ (bar->name_label.getRight(), mutant_x - 2);
        EXPECT_EQ (bar->category_combo.getX(), mutant_x);
        EXPECT_TRUE (bar->category_combo.isVisible());
        EXPECT_LE (bar->rating_combo.getRight(), mutant_x + mutant_w - StatusBar::group_width_reduction);
        EXPECT_GE (bar->rating_combo.getRight(), mutant_x + mutant_w - StatusBar::group_width_reduction - 3);
        EXPECT_EQ (bar->notice_label.getX(), ring_x - StatusBar::right_group_lead);
        EXPECT_EQ (rightmost(), c.bar.getWidth()) << "the right-hand group runs to the bar's edge";

        page.reset();
    }
}

TEST_F (ZorvaStatusBar, AMutatorNarrowerThan105LeavesTheSelectorsNoWidth)
{
    add_page ({0, 0, 250, 400});
    ASSERT_LT (page->mutators[0]->getWidth(), StatusBar::group_width_reduction);
    bar->setBounds (0, 400, 250, 20);
    EXPECT_EQ (bar->positions.group_width, 0);
    EXPECT_EQ (bar->category_combo.getWidth(), 0);
    EXPECT_EQ (bar->rating_combo.getWidth(), 0);
}

TEST_F (ZorvaStatusBar, WithoutASynthPageTheBarLaysItselfOutOverItsOwnWidth)
{
    bar->setBounds (0, 850, 1700, 20);
    EXPECT_GT (bar->name_label.getWidth(), 0);
    EXPECT_GT (bar->category_combo.getWidth(), 0);
    EXPECT_GT (bar->notice_label.getX(), bar->rating_combo.getRight());
    EXPECT_EQ (rightmost(), 1700);

    // A window that names no page finder at all.
    bar->find_synth_page = nullptr;
    bar->setBounds (0, 850, 1600, 20);
    EXPECT_EQ (rightmost(), 1600);
}
} // namespace
