#pragma once

namespace juce
{
class Component;
}

namespace qdk_app
{
/** The receiver of mapping-selection clicks while a selection mode runs (the parameter set, the
    main window, a panel). Message thread.
*/
class Mapping_Interface
{
public:
    /** The selection a control reports. Targets define further modes of their own, and controls
        hand any value back unchanged, so the type holds every int.
    */
    enum MappingMode : int
    {
        plain_click = -1,
        randomise = 1,
        morph = 2,
    };

    virtual ~Mapping_Interface() {}

    /** A control was clicked in a selection mode: mode -1 for a plain click, else the control's
        mode with its new selected flag (or a label's button mode and value) as value. Answers true
        when the selection was taken.
    */
    virtual bool control_selected (juce::Component* control, MappingMode mode, int value, int modifiers) = 0;
};
} // namespace qdk_app
