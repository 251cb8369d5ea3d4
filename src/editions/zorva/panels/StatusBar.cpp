#include "editions/zorva/panels/StatusBar.h"

#include "editions/zorva/panels/SynthMain.h"

#include "app/MainGUI_Interface.h"

namespace qdk_vx::Zorva
{
namespace
{
/** Without a synth page the fields stand where a page as wide as the bar would put them: the first
    mutator over the second two fifths, the ring-noise section over the last fifth.
*/
constexpr float mutator_start = 0.4f, ring_noise_start = 0.8f;

SynthMain* find_page_in (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* page = dynamic_cast<SynthMain*> (child))
            return page;
        if (auto* found = find_page_in (*child))
            return found;
    }
    return nullptr;
}
} // namespace

StatusBar::StatusBar (qdk_app::MainGUI_Interface* gui_in, qdk_gui::Presets_UI* patch_bar_in)
    : qdk_gui::StatusBar (gui_in, patch_bar_in)
{
    find_synth_page = [this] { return default_synth_page(); };
}

SynthMain* StatusBar::default_synth_page() const
{
    auto* window = dynamic_cast<juce::Component*> (gui);
    return window != nullptr ? find_page_in (*window) : nullptr;
}

StatusBar::Positions StatusBar::positions_for (juce::Rectangle<int> first_mutator, juce::Rectangle<int> ring_noise)
{
    Positions p;
    p.name_right = first_mutator.getX();
    p.group_x = first_mutator.getX();
    p.group_width = juce::jmax (0, first_mutator.getWidth() - group_width_reduction);
    p.right_group_x = ring_noise.getX() - right_group_lead;
    return p;
}

void StatusBar::resized()
{
    auto* page = find_synth_page ? find_synth_page() : nullptr;
    const bool laid_out =
        page != nullptr && page->mutators[0] != nullptr && page->ring_noise != nullptr && page->getWidth() > 0;

    if (laid_out)
    {
        // In the bar's coordinates, so that a page placed further right still lines up.
        auto in_bar = [this] (juce::Component& c) { return getLocalArea (&c, c.getLocalBounds()); };
        positions = positions_for (in_bar (*page->mutators[0]), in_bar (*page->ring_noise));
    }
    else
    {
        // No synth page (yet) for the current part: a layout of the bar's own width.
        const int w = getWidth();
        const int gap = SynthMain::panel_gap;
        positions = positions_for (
            {juce::roundToInt (w * mutator_start), 0, juce::roundToInt (w * (ring_noise_start - mutator_start)) - gap,
             1},
            {juce::roundToInt (w * ring_noise_start), 0, w - juce::roundToInt (w * ring_noise_start), 1});
    }

    name_row_x = positions.group_x;
    name_row_width = positions.group_width;
    notice_x = positions.right_group_x;

    qdk_gui::StatusBar::resized();
}

void StatusBar::layout_name_row (juce::Rectangle<int> area)
{
    juce::FlexBox row;
    for (auto* c : std::initializer_list<juce::Component*>{&category_combo, &genre_combo, &rating_combo})
    {
        row.items.add (juce::FlexItem (*c).withFlex (1.0f, 1.0f).withMargin (juce::FlexItem::Margin (0, 2, 0, 0)));
        addAndMakeVisible (c);
    }
    row.performLayout (area.toFloat());

    addAndMakeVisible (name_label);
    name_label.setBounds (0, 0, juce::jmax (0, positions.name_right - name_gap), getHeight());
}
} // namespace qdk_vx::Zorva
