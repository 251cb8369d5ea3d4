#pragma once

#include "app/Storage_Interface.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace qdk_app
{
class AppState;
}

namespace qdk_audio_app
{
/** One user scale: a name and semitone offsets above the root, in the order the user gave them. */
struct Custom_Scale
{
    juce::String name;
    std::vector<int> intervals;

    bool operator== (const Custom_Scale& other) const { return name == other.name && intervals == other.intervals; }
};

/** The user's scales for the keyboard's scale modes, stored as "custom_scale_0", "custom_scale_1"
    and so on ("Name:0:2:4:"). One instance serves the whole process (get_custom_scales). The list
    holds at least the default scale after loading. Message thread.
*/
class CustomScales : public qdk_app::Properties_Storage_Interface
{
public:
    /** Keys read back at most. */
    static constexpr int max_loaded = 64;

    explicit CustomScales (qdk_app::AppState* settings_in);

    /** Reads keys from position 0 up to the first missing one (64 at most); an empty result
        gives the default scale, which is not written.
    */
    void load_from_settings() override;

    /** Writes every scale under its position and removes the keys of positions past the list, so
        that deleted scales stay deleted; then saves the settings file.
    */
    void save_to_settings() override;

    static juce::String custom_scale_key (int position);

    /** "Custom 1": 0, 2, 4, 5, 7, 9, 11. */
    static Custom_Scale default_scale();

    /** The settings text of a scale; a ":" inside the name is written as "." so that it cannot
        turn into intervals when read back.
    */
    static juce::String to_text (const Custom_Scale& scale);
    static Custom_Scale parse_text (const juce::String& text);

    qdk_app::AppState* settings = nullptr;
    std::vector<Custom_Scale> scales;
};

/** The process-wide instance. A settings object passes itself when it attaches its settings file
    (it then shares the instance until release_custom_scales); everyone else passes null. The first
    call creates the instance bound to its argument and loads it; later calls return it. An
    instance bound to no settings object is bound to, and loaded from, the first one that comes.
*/
CustomScales* get_custom_scales (qdk_app::AppState* settings);

/** Called by a settings object's destructor. The instance moves to a settings object that still
    holds it; when none does, it is deleted and the process-wide pointer cleared.
*/
void release_custom_scales (qdk_app::AppState* settings);
} // namespace qdk_audio_app
