#pragma once

#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"

namespace qdk_midi
{
class Preset;
}

namespace qdk_gui
{
/** The favourite slots: sixteen global favourites and, in the plug-in, the instance's own sixteen.
    Each row shows the slot number, "+" to store the current edit into it, the stored patch's name
    (a click recalls it) and "X" to clear it. The panel keeps no patches: it reads the names from
    the application's two favourites sets and hands every request to its listeners.
*/
class Favourites : public UIComponent_Base
{
public:
    static constexpr int slot_count = 16;
    static constexpr auto empty_name = "<Empty>";

    /** `plugin` chooses the set: the plug-in instance's own (true) or the global one (false). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void store_favourite (int index, bool plugin) = 0;
        virtual void clear_favourite (int index, bool plugin) = 0;
        virtual void recall_favourite (int index, bool plugin) = 0;

        /** Stores `source`, or the current edit when it is null, into favourite index. What "+"
            calls; a listener that stores only the current edit keeps the two-argument form.
        */
        virtual void store_favourite (int index, bool plugin, const qdk_midi::Preset* source)
        {
            juce::ignoreUnused (source);
            store_favourite (index, plugin);
        }
    };

    /** One slot: number, store, name (recall) and clear. */
    class Favourite : public juce::Component, public juce::Button::Listener
    {
    public:
        Favourite (Favourites& owner, int index, bool plugin);
        ~Favourite() override;

        void buttonClicked (juce::Button* button) override;
        void resized() override;

        Favourites& owner;
        MyLabel index_label{"Index"};
        MyTextButton store_button{"+"};
        MyTextButton name_button{"Name"};
        MyTextButton clear_button{"X"};
        const int index;
        const bool plugin;
    };

    Favourites();
    ~Favourites() override;

    /** Adds a listener once; null is ignored. */
    void add_listener (Listener* l);
    void remove_listener (Listener* l) { listeners.remove (l); }

    /** Shows the names of the global set and, in the plug-in, of the plug-in set. */
    void ui_post_create() override;

    /** Shows the current names of one set; "Name" and "X" only for a stored favourite. */
    void update_rows (bool plugin);

    /** What the rows' buttons do: the request goes to every listener, then the set's rows follow.
        An index outside the set is handed on as it is; the listeners ignore it.
    */
    void store (int index, bool plugin);
    void clear (int index, bool plugin);
    void recall (int index, bool plugin);

    /** Both sets' rows follow their names. */
    void refresh_names();

    void resized() override;

    juce::OwnedArray<Favourite> global_rows, plugin_rows;
    /** The global rows' name buttons, in slot order, for callers of the earlier one-button form. */
    std::vector<MyTextButton*> buttons;
    juce::Label global_caption{"Global", "Global"};
    juce::Label plugin_caption{"Plugin", "Plugin"};

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Favourites)
};
} // namespace qdk_gui
