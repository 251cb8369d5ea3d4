#pragma once

#include <atomic>

namespace qdk_app
{
/** How the process runs, recorded once by the first application object and read everywhere.

    Written on the thread that builds the first instance, read from any thread (the MIDI and host
    threads among them), hence atomics.
*/
inline std::atomic<bool> host_is_standalone{false};
inline std::atomic<bool> host_is_vst{false};
inline std::atomic<bool> host_is_vst3{false};
inline std::atomic<bool> host_is_au{false};

/** The screen layout in force for the whole process; never cleared once set. */
inline std::atomic<bool> layout_tablet{false};
inline std::atomic<bool> layout_phone{false};

/** The phone layout was chosen through the "phone_mode" setting on a tablet layout. */
inline std::atomic<bool> phone_mode{false};

/** Tempo of the standalone tempo clock. */
inline std::atomic<int> tempo_bpm{120};

/** Number of application objects created so far in this process. */
inline std::atomic<int> app_instance_count{0};

/** Screen area of a simulated device layout (x, y, width, height); empty on the desktop. */
inline std::atomic<int> simulated_screen_x{0}, simulated_screen_y{0}, simulated_screen_w{0}, simulated_screen_h{0};

/** True on the tablet or the phone layout, false on the desktop. */
inline bool is_phone_or_tablet() noexcept
{
    return layout_tablet.load() || layout_phone.load();
}
} // namespace qdk_app
