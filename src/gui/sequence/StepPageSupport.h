#pragma once

#include "gui/panels/UIComponent_Base.h"

#include <array>
#include <functional>

namespace qdk_midi
{
class MIDIProcessor;
class Preset;
} // namespace qdk_midi

namespace qdk_gui::step_page
{
/** Send's colour while the page holds edits the instrument has not received, and after Send. */
constexpr juce::uint32 changed_colour = 0xff8b0000;
constexpr juce::uint32 sent_colour = 0xff555555;

constexpr int button_column_width = 75, button_row_height = 25, gap = 5;

void set_send_colour (juce::Button& send, juce::uint32 colour);

/** A page's five buttons in their order: Send, Copy, Paste, Load, Save. */
using Buttons = std::array<juce::Button*, 5>;

/** Adds the buttons as visible children heard by the listener; Paste waits for the first Copy. */
void attach_buttons (juce::Component& page, const Buttons& buttons, juce::Button::Listener* listener);
void detach_buttons (const Buttons& buttons, juce::Button::Listener* listener);

/** Runs the action of the button clicked, in the buttons' order; any other button does nothing. */
void dispatch (const juce::Button* clicked, const Buttons& buttons,
               const std::array<std::function<void()>, 5>& actions);

/** Send: every listener sends the edit buffer, then Send shows dark grey. */
template <typename Listener_List> void send (Listener_List& listeners, juce::Button& send_button)
{
    listeners.call ([] (auto& l) { l.send_edit_buffer(); });
    set_send_colour (send_button, sent_colour);
}

/** Send's colour to dark red, then the parameter set re-evaluates its dirty state for its listeners. */
void mark_changed (UIComponent_Base& page, juce::Button& send);

/** The five buttons beside (desktop) or above (touch) the page's editor. */
void layout (juce::Component& page, const Buttons& buttons, juce::Component& editor);

/** The current collection's temporary patch 0, or null. */
qdk_midi::Preset* edit_buffer (qdk_midi::MIDIProcessor* processor);

/** The library's loader of one kind of side document into a patch. */
using Loader = void (*) (const juce::String&, qdk_midi::Preset*, bool, std::function<void (bool)>);

/** Loads a side document for the edit buffer P. The dialog answers later; meanwhile the collection
    may replace its edit buffer, so the document is read into a stand-in of P (prepare copies P's
    data into it) and only carried into P (take) when the page still exists and P is still the edit
    buffer. done then runs with P; a replaced edit buffer drops the result.
*/
void load_for_edit_buffer (UIComponent_Base& page, Loader loader,
                           std::function<void (qdk_midi::Preset& stand_in, const qdk_midi::Preset& target)> prepare,
                           std::function<void (const qdk_midi::Preset& stand_in, qdk_midi::Preset& target)> take,
                           std::function<void (qdk_midi::Preset* target)> done);
} // namespace qdk_gui::step_page
