// Input that Xlib fetched along with the answer to one of the program's requests sits in its queue,
// where the framework does not look until more data arrives on the connection.

#include "platform/WaitingInput.h"

#include "support/TestFixtures.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
struct Clicked : juce::Component
{
    int presses = 0;
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
};

TEST (WaitingInput, AClickLeftInTheQueueByARoundTripIsHandledWithoutFurtherInput)
{
    Clicked target;
    target.setBounds (100, 100, 120, 80);
    target.addToDesktop (0);
    target.setVisible (true);

    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        GTEST_SKIP() << "no X display";

    auto* display = system->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto window = (::Window) (juce::pointer_sized_uint) target.getPeer()->getNativeHandle();

    // Let the window come up and everything it brings be handled first. Coming up can itself leave
    // events in the queue (the very case at hand), so the queue is emptied the way the helper does it.
    vx_test::runMessageLoopUntil ([] { return false; }, 300);
    ASSERT_TRUE (vx_test::runMessageLoopUntil ([] { return !qdk_platform::WaitingInput::check(); }, 5000))
        << "input still waited before the click";
    ASSERT_EQ (target.presses, 0);

    {
        // A press sent to the window, then a round trip: Xlib reads the press with the answer.
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XEvent press{};
        press.xbutton.type = ButtonPress;
        press.xbutton.display = display;
        press.xbutton.window = window;
        press.xbutton.button = Button1;
        press.xbutton.x = 10;
        press.xbutton.y = 10;
        press.xbutton.same_screen = True;
        x->xSendEvent (display, window, False, ButtonPressMask, &press);
        x->xSync (display, False);
    }

    const qdk_platform::WaitingInput waiting_input;
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([&] { return target.presses == 1; }, 3000))
        << "the press stayed in the queue";
    EXPECT_FALSE (qdk_platform::WaitingInput::check()) << "input still waits after it was handled";
}
} // namespace
