#pragma once

#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"

#include <memory>
#include <vector>

namespace qdk_gui
{
/** The favourites view: one button per favourite of the global list, named after it. A click
    recalls the favourite; storing and clearing come from the owner's commands. Every request goes
    to the listeners, which do the work.
*/
class Favourites : public UIComponent_Base
{
public:
    /** `plugin` chooses the list: the plug-in instance's own (true) or the global one (false). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void store_favourite (int index, bool plugin) = 0;
        virtual void clear_favourite (int index, bool plugin) = 0;
        virtual void recall_favourite (int index, bool plugin) = 0;
    };

    Favourites();

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    /** Builds a button per favourite of the global list. */
    void ui_post_create() override;

    void store (int index, bool plugin);
    void clear (int index, bool plugin);
    void recall (int index, bool plugin);

    /** Shows the favourites' current names. */
    void refresh_names();

    void resized() override;

    std::vector<std::unique_ptr<MyTextButton>> buttons;

private:
    juce::StringArray read_names();

    juce::ListenerList<Listener> listeners;
};
} // namespace qdk_gui
