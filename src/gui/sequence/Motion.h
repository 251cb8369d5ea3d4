#pragma once

#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/sequence/StepPageSupport.h"
#include "gui/sequence/MotionDescription.h"
#include "gui/sequence/MultiSliderBank.h"

#include <vector>

namespace qdk_midi
{
class Preset;
}

namespace qdk_gui
{
/** The motion editor page: the lane bank beside Send, Copy, Paste, Load and Save. It holds a
    working copy of the edit buffer's motion lanes; its listener (the main window) moves them
    between the patch and the page.

    Message thread only.
*/
class Motion : public UIComponent_Base,
               public juce::Button::Listener,
               public MultiSlider::Listener,
               public MultiSliderBank::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Send the edit buffer to the instrument. */
        virtual void send_edit_buffer() = 0;
        /** Show the patch's motion data in the page. */
        virtual void copy_motion_from_patch (qdk_midi::Preset* preset) = 0;
        /** Store the page's lanes in the patch's motion data. */
        virtual void copy_motion_to_patch (qdk_midi::Preset* preset) = 0;
    };

    Motion();
    ~Motion() override;

    /** Fills the lane bank's parameter choices from the description's paths. */
    void ui_post_create() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    void step_value_changed (MultiSlider&, int, int) override { mark_changed(); }
    void step_enable_changed (MultiSlider&, bool, int, bool) override { mark_changed(); }
    void lane_param_changed (int) override { mark_changed(); }
    void smooth_changed (bool) override { mark_changed(); }
    void lane_enable_changed (int) override { mark_changed(); }

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    std::vector<bool> global_step_enables;
    MultiSliderBank lane_bank{&global_step_enables};
    MotionDescription description;
    MyTextButton send_button{"Send"};
    MyTextButton copy_button{"Copy"};
    MyTextButton paste_button{"Paste"};
    MyTextButton load_button{"Load"};
    MyTextButton save_button{"Save"};
    juce::ListenerList<Listener> listeners;

private:
    step_page::Buttons buttons() { return {&send_button, &copy_button, &paste_button, &load_button, &save_button}; }
    void mark_changed();
    void copy();
    void paste();
    void load();
    void save();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Motion)
};
} // namespace qdk_gui
