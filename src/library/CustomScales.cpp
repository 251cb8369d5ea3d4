#include "library/CustomScales.h"

#include "app/AppState.h"
#include "app/Helpers.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace qdk_audio_app
{
namespace
{
constexpr auto key_prefix = "custom_scale_";
constexpr auto separator = ":";
constexpr auto separator_in_name = ".";
constexpr auto default_name = "Custom 1";
const std::vector<int> default_intervals{0, 2, 4, 5, 7, 9, 11};

/** The instance and the settings objects that share it. Several plug-in instances live in one
    process, each with its own settings object: the instance must outlive every one of them that
    still uses it, and never point at one that is gone.
*/
struct Shared_Scales
{
    std::mutex lock;
    std::unique_ptr<CustomScales> instance;
    std::vector<qdk_app::AppState*> holders;
};

// Never destroyed: when the display goes away, Xlib ends the process with exit(), whose static
// destructors may then release a settings object that still holds the scales.
Shared_Scales& shared()
{
    static auto* s = new Shared_Scales();
    return *s;
}
} // namespace

CustomScales::CustomScales (qdk_app::AppState* settings_in)
    : settings (settings_in)
{
}

juce::String CustomScales::custom_scale_key (int position)
{
    return key_prefix + juce::String (position);
}

Custom_Scale CustomScales::default_scale()
{
    return {default_name, default_intervals};
}

juce::String CustomScales::to_text (const Custom_Scale& scale)
{
    auto text = scale.name.replace (separator, separator_in_name) + separator;

    for (auto interval : scale.intervals)
        text << interval << separator;

    return text;
}

Custom_Scale CustomScales::parse_text (const juce::String& text)
{
    // Without any ":" there is neither a name nor an interval.
    if (!text.contains (separator))
        return {};

    // The writer ends the text with ":", so the last piece is empty and is not an interval.
    const auto pieces = juce::StringArray::fromTokens (text, separator, "");
    Custom_Scale scale;
    scale.name = pieces[0];

    for (int i = 1; i < pieces.size() - 1; ++i)
        scale.intervals.push_back (qdk_app::parse_leading_int (pieces[i]));

    return scale;
}

void CustomScales::load_from_settings()
{
    scales.clear();

    for (int position = 0; settings != nullptr && position < max_loaded; ++position)
    {
        const auto key = custom_scale_key (position);

        if (!settings->has_setting (key))
            break;

        scales.push_back (parse_text (settings->get_setting (key).toString()));
    }

    if (scales.empty())
        scales.push_back (default_scale());
}

void CustomScales::save_to_settings()
{
    if (settings == nullptr)
        return;

    const int count = (int) scales.size();

    for (int i = 0; i < count; ++i)
        settings->set_setting (custom_scale_key (i), to_text (scales[(size_t) i]), i == count - 1);

    // Keys past the list would bring deleted scales back at the next start: every position that
    // can be read back goes, and so does any longer run of old keys.
    for (int position = count; position < max_loaded || settings->has_setting (custom_scale_key (position)); ++position)
        if (settings->has_setting (custom_scale_key (position)))
            settings->remove_setting (custom_scale_key (position));
}

//==============================================================================
CustomScales* get_custom_scales (qdk_app::AppState* settings)
{
    auto& s = shared();
    const std::lock_guard<std::mutex> guard (s.lock);

    if (settings != nullptr && std::find (s.holders.begin(), s.holders.end(), settings) == s.holders.end())
        s.holders.push_back (settings);

    if (s.instance == nullptr)
    {
        s.instance = std::make_unique<CustomScales> (settings);
        s.instance->load_from_settings();
    }
    else if (s.instance->settings == nullptr && settings != nullptr)
    {
        s.instance->settings = settings;
        s.instance->load_from_settings();
    }

    return s.instance.get();
}

void release_custom_scales (qdk_app::AppState* settings)
{
    if (settings == nullptr)
        return;

    std::unique_ptr<CustomScales> released;
    {
        auto& s = shared();
        const std::lock_guard<std::mutex> guard (s.lock);
        s.holders.erase (std::remove (s.holders.begin(), s.holders.end(), settings), s.holders.end());

        if (s.instance == nullptr || s.instance->settings != settings)
            return;

        if (s.holders.empty())
            released = std::move (s.instance);
        else
            s.instance->settings = s.holders.back(); // the newest survivor keeps the scales
    }
}
} // namespace qdk_audio_app
