#include "platform/WaitingInput.h"

#if JUCE_LINUX
// The framework's own X declarations: the display it opened and the symbols it loaded.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
namespace juce
{
// The framework's hidden window for messages: events sent to it are read and dropped.
extern ::Window juce_messageWindowHandle;
} // namespace juce
#endif

namespace qdk_platform
{
WaitingInput::WaitingInput()
{
    startTimer (interval_ms);
}

WaitingInput::~WaitingInput()
{
    stopTimer();
}

void WaitingInput::timerCallback()
{
    check();
}

bool WaitingInput::check()
{
#if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();

    if (system == nullptr || !system->isX11Available())
        return false;

    auto* display = system->getDisplay();

    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what Xlib already holds: this reads nothing from the connection.
    if (x->xEventsQueued (display, QueuedAlready) <= 0)
        return false;

    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = x->xInternAtom (display, "VOXARELLE_WAKE", False);
    wake.xclient.format = 32;
    x->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x->xFlush (display);
    return true;
#else
    return false;
#endif
}
} // namespace qdk_platform
