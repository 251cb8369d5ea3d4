#pragma once

#include "gui/controls/MyTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
/** The main window's patch bar, as far as the panels see it: whether it is expanded, and its
    "Send" button, which shows while the edited patch has not been sent.
*/
class Presets_UI : public juce::Component
{
public:
    Presets_UI();
    ~Presets_UI() override;

    /** Paints "Send" for the state (dark red while the edit still has to be sent). Any thread:
        a call from another thread is carried out on the message thread.
    */
    void show_dirty_colour (bool dirty);

    bool is_expanded() const noexcept { return expanded; }

    static constexpr juce::uint32 dirty_colour = 0xff8b0000;
    static constexpr juce::uint32 clean_colour = 0xff555555;

    bool expanded = false;
    MyTextButton send_button{"Send"};

private:
    bool dirty_shown = false;
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Presets_UI)
};
} // namespace qdk_gui
