#pragma once

namespace qdk_platform
{
/** Makes a bare X server (one without a window manager, such as a virtual display) usable.

    The framework looks up the window-manager protocol atoms without creating them and then sets
    window properties with them; on a server where no window manager ever created them, that
    property change is rejected and Xlib ends the process. Interning the atoms first is harmless
    on a normal desktop, where they already exist.

    Call it before the first window or display query. Does nothing without an X display.
*/
void prepare_bare_display();
} // namespace qdk_platform
