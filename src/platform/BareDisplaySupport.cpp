#include "platform/BareDisplaySupport.h"

#include <juce_core/juce_core.h>

#include <utility>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace qdk_platform
{
void prepare_bare_display()
{
#if JUCE_LINUX
    static bool prepared = false;

    if (std::exchange (prepared, true))
        return;

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;

    // Loaded the way the framework loads it, so that the program needs no extra link dependency.
    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));

    if (openDisplay != nullptr && internAtom != nullptr)
    {
        // Held here for the life of the process, so that a leak checker sees it as still in use.
        static void* display = nullptr;
        display = openDisplay (nullptr);

        if (display != nullptr)
        {
            // A server with no other client resets when its last client leaves, taking the atoms
            // with it, so this connection stays open for the life of the process.
            for (auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                               "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                               "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                               "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_COMBO",
                               "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"})
                internAtom (display, name, 0);

            return;
        }
    }

    dlclose (library);
#endif
}
} // namespace qdk_platform
