#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <vector>

namespace qdk_app
{
/** The process-wide look of the controls: what the look-and-feel reads of the current skin.

    Only the record and its "current" slot live here; loading skins from their files is the skin
    loader's job. Until a skin is made current every field keeps its built-in default, which gives
    the drawn look (corner radius 7, slider style -1, no images). Message thread.
*/
struct Skin
{
    /** The images of a button that draws from a skin instead of as a shape. */
    struct ButtonImageSet
    {
        juce::Image normal, pressed;
        juce::Colour text_on_colour;
    };

    /** Four 128-frame filmstrips stacked top to bottom; frame f shows the value f / 127. */
    struct KnobImageSet
    {
        juce::Image enabled, bi_enabled, disabled, bi_disabled;
        float height_scale = 1.0f;
    };

    /** Linear-slider images; any may be absent (invalid). */
    struct SliderImageSet
    {
        juce::Image v_filmstrip, h_filmstrip;
        juce::Image v_track, v_track_overlay, v_fill, v_fill_disabled, v_thumb, v_indicator;
        juce::Image h_track, h_track_overlay, h_fill, h_fill_disabled, h_thumb, h_thumb_disabled;
    };

    static constexpr int num_frames = 128;

    /** The id get_skin looks for; the default record has -1. */
    int skin_id = -1;
    bool is_plugin = false;
    juce::String asset_folder;
    int corner_radius = 7;
    int slider_style = -1;
    std::vector<ButtonImageSet> button_images;
    std::vector<KnobImageSet> knobs;
    std::vector<SliderImageSet> sliders;

    /** The first knob set when it is usable (its "Enabled" filmstrip is valid), else null. */
    const KnobImageSet* knob_set() const noexcept
    {
        return (!knobs.empty() && knobs.front().enabled.isValid()) ? &knobs.front() : nullptr;
    }

    /** The first slider set when it is usable (its vertical track is valid), else null. */
    const SliderImageSet* slider_set() const noexcept
    {
        return (!sliders.empty() && sliders.front().v_track.isValid()) ? &sliders.front() : nullptr;
    }

    /** The button set at index when it exists and has a valid normal image, else null. */
    const ButtonImageSet* button_set (int index) const noexcept
    {
        if (index < 0 || index >= (int) button_images.size() || !button_images[(size_t) index].normal.isValid())
            return nullptr;
        return &button_images[(size_t) index];
    }

    /** Copies this skin into the current slot. */
    void make_current() const { current_slot() = *this; }

    /** The skin the controls draw with. */
    static const Skin& current() noexcept { return current_slot(); }

private:
    static Skin& current_slot() noexcept
    {
        static Skin skin;
        return skin;
    }
};

/** The process-wide skin registry, in registration order. Every application object holds it while
    it lives; only the last one to go empties it, so destroying one instance never takes the skins
    from another that still draws with them. Any thread.
*/
class Skin_Registry
{
public:
    static void add_holder()
    {
        auto& r = instance();
        const std::lock_guard<std::mutex> guard (r.lock);
        ++r.holders;
    }

    /** The last holder's release clears the registry and frees its storage. */
    static void remove_holder()
    {
        std::vector<Skin> released;
        auto& r = instance();
        const std::lock_guard<std::mutex> guard (r.lock);

        if (r.holders > 0 && --r.holders == 0)
            released.swap (r.skins);
    }

    static void add (const Skin& skin)
    {
        auto& r = instance();
        const std::lock_guard<std::mutex> guard (r.lock);
        r.skins.push_back (skin);
    }

    /** A copy of the first skin with that id, else the default record. */
    static Skin find (int skin_id)
    {
        auto& r = instance();
        const std::lock_guard<std::mutex> guard (r.lock);

        for (const auto& skin : r.skins)
            if (skin.skin_id == skin_id)
                return skin;

        return {};
    }

    static size_t size()
    {
        auto& r = instance();
        const std::lock_guard<std::mutex> guard (r.lock);
        return r.skins.size();
    }

private:
    static Skin_Registry& instance()
    {
        static Skin_Registry registry;
        return registry;
    }

    std::mutex lock;
    std::vector<Skin> skins;
    int holders = 0;
};
} // namespace qdk_app
