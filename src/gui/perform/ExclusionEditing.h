#pragma once

#include "gui/controls/MyTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_app
{
class AppState;
}

namespace qdk_midi
{
class Parameters;
}

namespace qdk_gui
{
/** The exclusion editor of the randomiser (kind 1) or the morph panel (kind 2) switched on or
    off: the bound controls show and toggle which parameters take part, the settings' editing
    flag tells the section titles, and leaving stores the exclusions. Either pointer may be null.
*/
void set_exclusion_editing (qdk_midi::Parameters* set, qdk_app::AppState* settings, int kind, bool on);

/** The "Exclude" button of the randomiser or the morph panel with what it switches: the panel's
    listeners, told through the panel's own Listener operation, and the exclusion editor of its
    kind. The panel answers where its parameter set and settings are.

    Message thread only.
*/
template <typename Listener> class Exclusion_Switch
{
public:
    using Notify = void (Listener::*) (bool);

    Exclusion_Switch (const char* button_name, int kind_in, Notify notify_in)
        : exclude_button (button_name)
        , kind (kind_in)
        , notify (notify_in)
    {
    }
    virtual ~Exclusion_Switch() = default;

    /** Switches the exclusion editor fully off (mapping mode, settings flag, stored exclusions)
        without telling the listeners: the other panel's editor is taking over.
    */
    void set_exclude_silently (bool on)
    {
        if (exclude_button.getToggleState() == on)
            return;
        exclude_button.setToggleState (on, juce::dontSendNotification);
        apply_exclude (on);
    }
    bool is_exclude_on() const { return exclude_button.getToggleState(); }

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }
    /** The side panel's single listener (null removes it). */
    void set_listener (Listener* l)
    {
        if (single_listener != nullptr)
            listeners.remove (single_listener);
        single_listener = l;
        if (l != nullptr)
            listeners.add (l);
    }

    MyTextButton exclude_button;

protected:
    /** The user switched the button: the editor follows its new state. */
    void exclude_switched()
    {
        const bool on = exclude_button.getToggleState();

        // Leaving a marking mode releases every control, so the other panel's editor must be off
        // before this one takes the controls.
        if (on)
            listeners.call ([this] (Listener& l) { (l.*notify) (true); });

        apply_exclude (on);

        if (!on)
            listeners.call ([this] (Listener& l) { (l.*notify) (false); });
    }

    virtual qdk_midi::Parameters* exclusion_parameters() = 0;
    virtual qdk_app::AppState* exclusion_settings() = 0;

private:
    void apply_exclude (bool on) { set_exclusion_editing (exclusion_parameters(), exclusion_settings(), kind, on); }

    juce::ListenerList<Listener> listeners;
    Listener* single_listener = nullptr;
    const int kind;
    const Notify notify;
};
} // namespace qdk_gui
