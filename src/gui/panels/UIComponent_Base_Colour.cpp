/*
 * Lets a panel edit one colour in a pop-up picker. show_colour_picker builds a selector, registers
 * the panel as its listener and hands it to a call-out box, which owns it from then on. Moves
 * arrive in changeListenerCallback; the selector's destruction, reported to componentBeingDeleted,
 * counts as closing. Results go to the callbacks given at the start or, without them, into the
 * application's colour table while the user drags and into a "colour_<index>" setting on close.
 */
#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/panels/UIComponent_Base.h"

namespace qdk_gui
{
UIComponent_Base::Colour_Picker_Content UIComponent_Base::build_colour_picker (juce::Colour colour,
                                                                               juce::Rectangle<int>& area) const
{
    // A zero width asks for the default. It is written back through the reference, so the caller's
    // rectangle afterwards holds the area in use.
    if (area.getWidth() == 0)
        area = qdk_app::layout_phone.load()
                   ? juce::Rectangle<int> (picker_default_x, picker_default_y, picker_phone_width, picker_phone_height)
                   : juce::Rectangle<int> (picker_default_x, picker_default_y, picker_default_width,
                                           picker_default_height);

    constexpr int edge_gap = 4, colour_space_gap = 7;
    Colour_Picker_Content content;
    content.selector = std::make_unique<juce::ColourSelector> (
        juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace, edge_gap, colour_space_gap);
    content.selector->setCurrentColour (colour, juce::dontSendNotification);
    content.selector->setBounds (area);
    content.selector_area = area;
    content.callout_bounds = {0, 0, (int) ((float) area.getWidth() * callout_scale),
                              (int) ((float) area.getHeight() * callout_scale)};
    return content;
}

void UIComponent_Base::adopt_colour_picker (juce::ColourSelector& selector, juce::Colour colour, int index,
                                            std::function<void (int, juce::Colour)> on_change,
                                            std::function<void (int, juce::Colour)> on_close)
{
    on_colour_changed = std::move (on_change);
    on_colour_closed = std::move (on_close);
    // The starting colour is kept, alpha included, so that closing without a move gives on_close
    // the colour the picker opened with.
    colour_value = colour.getARGB();
    colour_index = index;
    colour_selector = &selector;
    selector.addChangeListener (this);
    selector.addComponentListener (this);
}

void UIComponent_Base::show_colour_picker (juce::Colour colour, int index, juce::Rectangle<int>& area,
                                           std::function<void (int, juce::Colour)> on_change,
                                           std::function<void (int, juce::Colour)> on_close)
{
    // One picker at a time: while one is open a new request is dropped, together with its
    // callbacks.
    if (colour_selector != nullptr)
        return;

    auto content = build_colour_picker (colour, area);
    // This must come before the launch below, which moves the selector out of content and leaves
    // that pointer null.
    adopt_colour_picker (*content.selector, colour, index, std::move (on_change), std::move (on_close));

    constexpr int dismissal_check_ms = 200;
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content.selector), getLocalBounds(), this);
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    box.setArrowSize (1.0f);
    box.updatePosition (getLocalBounds(), getLocalBounds());
    box.setBounds (content.callout_bounds);
    juce::ignoreUnused (dismissal_check_ms); // the call-out checks for dismissal on its own timer
}

void UIComponent_Base::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* selector = dynamic_cast<juce::ColourSelector*> (source);

    if (selector == nullptr)
        return;

    const auto colour = selector->getCurrentColour().withAlpha ((juce::uint8) 255);

    if (on_colour_changed)
    {
        colour_value = colour.getARGB();
        on_colour_changed (colour_index, colour);
    }
    else if (colour_index >= 0)
    {
        if (get_app() != nullptr)
            if (auto* state = app->get_app_state())
                state->colours.set (colour_index, (int) colour.getARGB());
        repaint();
    }
}

void UIComponent_Base::componentBeingDeleted (juce::Component& component)
{
    // By now the ColourSelector part is already destroyed and just its Component base is left, so
    // the address is compared and the final colour comes from colour_value or the table, not from
    // the selector.
    if (colour_selector == nullptr || &component != static_cast<juce::Component*> (colour_selector))
        return;

    if (on_colour_closed)
    {
        on_colour_closed (colour_index, juce::Colour (colour_value));
    }
    else if (colour_index >= 0) // a picker for no table entry (the keyboard's pads) stores nothing
    {
        if (get_app() != nullptr)
            if (auto* state = app->get_app_state())
            {
                const auto& table = state->colours;
                const auto entry = juce::isPositiveAndBelow (colour_index, table.size())
                                       ? (juce::uint32) table[colour_index]
                                       : (juce::uint32) 0xffffffff;
                state->set_setting ("colour_" + juce::String (colour_index), (int) entry, true);
            }
    }

    // Clearing the pointer lets show_colour_picker open the next picker, and dropping the
    // callbacks releases whatever they captured.
    colour_selector = nullptr;
    colour_index = -1;
    on_colour_changed = nullptr;
    on_colour_closed = nullptr;
}
} // namespace qdk_gui
