/*
 * Shared helpers for pages that put five buttons around a step editor. The order of the button
 * array ties them together: attach_buttons, dispatch and layout all rely on it. mark_changed
 * colours Send for a pending edit, and load_for_edit_buffer fetches a side document without
 * writing to the edit buffer until the load has succeeded. Nothing is stored here; the page keeps
 * the buttons and the state.
 */
#include "gui/sequence/StepPageSupport.h"

#include "app/ProcessFlags.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

#include <memory>

namespace qdk_gui::step_page
{
void set_send_colour (juce::Button& send, juce::uint32 colour)
{
    send.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
}

void attach_buttons (juce::Component& page, const Buttons& buttons, juce::Button::Listener* listener)
{
    for (auto* b : buttons)
    {
        page.addAndMakeVisible (*b);
        b->addListener (listener);
    }

    // Index 2 is Paste, and no helper here enables it again.
    buttons[2]->setEnabled (false);
}

void detach_buttons (const Buttons& buttons, juce::Button::Listener* listener)
{
    for (auto* b : buttons)
        b->removeListener (listener);
}

void dispatch (const juce::Button* clicked, const Buttons& buttons, const std::array<std::function<void()>, 5>& actions)
{
    // Actions pair with buttons by position, and an empty action is skipped instead of being
    // called.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked && actions[i])
            return actions[i]();
}

void mark_changed (UIComponent_Base& page, juce::Button& send)
{
    set_send_colour (send, changed_colour);

    if (auto* set = page.get_parameters())
        set->update_dirty_state (true, nullptr);
}

void layout (juce::Component& page, const Buttons& buttons, juce::Component& editor)
{
    using Item = juce::FlexItem;
    const bool touch = qdk_app::is_phone_or_tablet();
    const auto g = (float) gap;

    juce::FlexBox button_box;
    button_box.flexDirection = touch ? juce::FlexBox::Direction::row : juce::FlexBox::Direction::column;
    for (auto* b : buttons)
        button_box.items.add (Item (*b).withFlex (1.0f));

    juce::FlexBox outer;
    outer.flexDirection = touch ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;
    outer.items.add (
        touch ? Item (button_box).withFlex (1.0f).withMaxHeight ((float) button_row_height).withMargin ({0, 0, g, 0})
              : Item (button_box).withFlex (1.0f).withMaxWidth ((float) button_column_width).withMargin ({0, g, 0, 0}));
    outer.items.add (Item (editor).withFlex (1.0f));
    outer.performLayout (page.getLocalBounds());
}

qdk_midi::Preset* edit_buffer (qdk_midi::MIDIProcessor* processor)
{
    // Null passes through each stage, so callers must check the result.
    auto* presets = processor != nullptr ? processor->get_presets() : nullptr;
    return presets != nullptr ? presets->get_temp_preset (0) : nullptr;
}

void load_for_edit_buffer (UIComponent_Base& page, Loader loader,
                           std::function<void (qdk_midi::Preset&, const qdk_midi::Preset&)> prepare,
                           std::function<void (const qdk_midi::Preset&, qdk_midi::Preset&)> take,
                           std::function<void (qdk_midi::Preset*)> done)
{
    auto* target = edit_buffer (page.get_midi_processor());

    if (target == nullptr || target->get_owner() == nullptr)
        return;

    // The stand-in lives as long as the library's continuation, which holds this completion.
    auto stand_in = std::make_shared<qdk_midi::Preset> (nullptr, target->index, target->name, juce::String());
    stand_in->owner = target->get_owner();
    prepare (*stand_in, *target);

    // Turns null when the page is deleted, which the completion must test before asking the page
    // for its processor.
    juce::Component::SafePointer<UIComponent_Base> safe (&page);

    loader ("xml", stand_in.get(), true,
            [stand_in, safe, target, take = std::move (take), done = std::move (done)] (bool ok)
            {
                // A failed load leaves the edit buffer untouched, and done does not run.
                if (!ok || safe == nullptr)
                    return;

                // Only compared, never followed, until it is known to be the edit buffer still.
                if (edit_buffer (safe->get_midi_processor()) != target)
                    return;

                // take comes first, so done sees the edit buffer with the loaded data.
                take (*stand_in, *target);
                done (target);
            });
}
} // namespace qdk_gui::step_page
