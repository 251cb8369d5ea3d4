#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace qdk_app
{
/** What the application object asks of its main window component. The window deletes itself
    through this interface when the application object goes.
*/
class MainGUI_Interface
{
public:
    virtual ~MainGUI_Interface() = default;

    /** A value forwarded by the application object (forward_to_main_gui). */
    virtual void apply_forwarded_value (const juce::var& /*value*/, bool /*flag*/) {}

    /** Restores the window's stored state (XY pads, performance controls) from the settings. */
    virtual void read_window_state (juce::PropertySet& /*settings*/) {}
};
} // namespace qdk_app
