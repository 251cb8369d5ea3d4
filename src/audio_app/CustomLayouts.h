#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qdk_app
{
class AppState;
}

namespace qdk_audio_app
{
/** The store of the user's custom screen layouts of one application object: the settings object
    it keeps them in, its layout tables and how many layouts may be made. Its users (the tablet
    settings page and the performance views) fill it; the start-up sequence only makes it.
*/
class Custom_Layouts
{
public:
    /** A limited edition offers one layout, otherwise six. */
    static constexpr int limited_layout_count = 1;
    static constexpr int full_layout_count = 6;

    struct Entry
    {
        juce::String name;
        juce::var value;
    };

    struct Layout_Table
    {
        juce::String name;
        juce::NamedValueSet values;
        std::vector<Entry> entries;
    };

    /** The settings object is not owned and must outlive the store. */
    Custom_Layouts (qdk_app::AppState* settings_in, bool limited_in)
        : settings (settings_in)
        , max_layouts (limited_in ? limited_layout_count : full_layout_count)
        , max_layouts_shown (max_layouts)
        , limited (limited_in)
    {
    }

    qdk_app::AppState* settings = nullptr;
    std::vector<Layout_Table> tables;
    int max_layouts;
    int max_layouts_shown;
    bool modified = false;
    bool limited;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Custom_Layouts)
};
} // namespace qdk_audio_app
