/*
 * Connects two side panel toggles to the exclusion state kept elsewhere. A click first writes the
 * view's settings flag, then switches the parameter set's exclusion mode, and finally tells the
 * listener through exclude_switched. A switch made from code takes a shorter path that moves only
 * the toggle and the flag.
 */
#include "gui/perform/RandMorphControls.h"

#include "app/AppState.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
constexpr int toggle_width = 150;
constexpr int toggle_height = 30;
constexpr int margin = 6;
} // namespace

Exclude_View::Exclude_View (const juce::String& name, const juce::String& toggle_text, int kind_in)
    : UIComponent_Base (name)
    , exclude_toggle (toggle_text)
    , kind (kind_in)
{
    exclude_toggle.setButtonText (toggle_text);
    exclude_toggle.setClickingTogglesState (true);
    exclude_toggle.onClick = [this] { toggle_clicked(); };
    addAndMakeVisible (exclude_toggle);
}

void Exclude_View::toggle_clicked()
{
    const bool on = exclude_toggle.getToggleState();
    set_marking_flag (on);

    if (auto* parameters = get_parameters())
        parameters->set_exclusion_mode (on ? parameters : nullptr, on, kind);

    exclude_switched (on);
}

void Exclude_View::set_exclude_silently (bool on)
{
    // Without a notification onClick doesn't run, so neither the parameter set nor the listener
    // hears of this switch.
    exclude_toggle.setToggleState (on, juce::dontSendNotification);
    set_marking_flag (on);
}

void Exclude_View::set_marking_flag (bool on)
{
    // The randomiser's kind selects rand_select_mode; every other kind lands on morph_select_mode.
    if (auto* settings = get_settings())
        (kind == RandControls::exclusion_kind ? settings->rand_select_mode : settings->morph_select_mode) = on;
}

void Exclude_View::resized()
{
    // The margin is kept on both sides: a view 100 pixels wide gets a toggle of 88.
    exclude_toggle.setBounds (margin, margin, juce::jmin (toggle_width, getWidth() - 2 * margin), toggle_height);
}

//==============================================================================
RandControls::RandControls()
    : Exclude_View ("RandControls", "Exclude Rand", exclusion_kind)
{
}

void RandControls::exclude_switched (bool on)
{
    if (listener != nullptr)
        listener->rand_exclude_switched (on);
}

MorphControls::MorphControls()
    : Exclude_View ("MorphControls", "Exclude Morph", exclusion_kind)
{
}

void MorphControls::exclude_switched (bool on)
{
    if (listener != nullptr)
        listener->morph_exclude_switched (on);
}
} // namespace qdk_gui
