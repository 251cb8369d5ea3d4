#pragma once

#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"

namespace qdk_gui
{
/** What the randomiser and the morph view have in common so far: the toggle that puts the bound
    controls into exclusion-marking mode, so that a click includes or excludes a parameter instead
    of moving it. Only one of the two modes may be on at a time; the owner enforces that through
    the views' listeners.
*/
class Exclude_View : public UIComponent_Base
{
public:
    /** kind 1 marks randomise exclusions, 2 morph exclusions. */
    Exclude_View (const juce::String& name, const juce::String& toggle_text, int kind);

    /** Switches the toggle and the settings' marking flag without telling anyone: used when the
        other view's mode takes over the controls.
    */
    void set_exclude_silently (bool on);
    bool is_exclude_on() const { return exclude_toggle.getToggleState(); }

    void resized() override;

    MyTextButton exclude_toggle;
    const int kind;

protected:
    /** Tells the view's listener. */
    virtual void exclude_switched (bool on) = 0;

private:
    void set_marking_flag (bool on);
    void toggle_clicked();
};

/** The randomiser view (the part that the side panel needs so far). */
class RandControls : public Exclude_View
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The "Exclude Rand" toggle was switched by the user. */
        virtual void rand_exclude_switched (bool exclude_on) = 0;
    };

    static constexpr int exclusion_kind = 1;

    RandControls();

    void set_listener (Listener* l) { listener = l; }
    /** Builds the randomiser's option lists; there are none yet. */
    void build_options (bool) {}

private:
    void exclude_switched (bool on) override;
    Listener* listener = nullptr;
};

/** The morph view (the part that the side panel needs so far). */
class MorphControls : public Exclude_View
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The "Exclude Morph" toggle was switched by the user. */
        virtual void morph_exclude_switched (bool exclude_on) = 0;
    };

    static constexpr int exclusion_kind = 2;

    MorphControls();

    void set_listener (Listener* l) { listener = l; }

private:
    void exclude_switched (bool on) override;
    Listener* listener = nullptr;
};
} // namespace qdk_gui
