#pragma once

#include "gui/panels/UIComponent_Section.h"

namespace qdk_gui
{
/** The section panel of one instance of a group that shares one place on the synth page: header
    buttons "Auto", "1" to "N" choose the instance on show, and while Auto is on the page follows
    the instrument to the instance whose parameter it is changing. The owner decides what is shown.
*/
class UIComponent_AutoSection : public UIComponent_Section, public juce::AsyncUpdater
{
public:
    UIComponent_AutoSection (SynthMain_Interface& owner, const juce::String& prefix, int instance_index,
                             int instance_count, const juce::String& title, int section_id, SectionOptions options);
    ~UIComponent_AutoSection() override;

    void create_instance_buttons (bool relayout) override;
    void set_auto (bool value);
    void custom_button_pressed (int index, bool state) override;
    /** Asks the owner, on the message thread, to show this instance when the change came from the
        instrument (a timed-awaiting parameter under the group's prefix) and Auto is on. Triggers
        coalesce into one request.
    */
    void follow_parameter (qdk_midi::Parameter& p) override;
    void handleAsyncUpdate() override;
    void go_to_control (qdk_midi::Parameter& p) override;

    /** The owner's request go_to_control makes for a path: "/" + base, instance index, true. */
    struct Instance_Request
    {
        juce::String prefix;
        int instance = -1;
    };
    static Instance_Request instance_of_path (const juce::String& path);

    int instance_count = 0;
    /** Read by follow_parameter, which may run on the thread that reported the change. */
    std::atomic<bool> auto_on{true};

private:
    static SectionOptions numbered (SectionOptions options, int instance_index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIComponent_AutoSection)
};
} // namespace qdk_gui
