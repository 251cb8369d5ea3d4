#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <mutex>
#include <vector>

namespace qdk_app
{
/** The process-wide look of the controls: a skin's drawing settings and images, and the "current"
    slot the look-and-feel reads while painting.

    Until a skin is made current every field keeps its built-in default, which gives the drawn look
    (corner radius 7, slider style -1, no images). Copies share the images (reference-counted), so
    copying a skin never copies pixels. Message thread.
*/
struct Skin
{
    /** The images of a button that draws from a skin instead of as a shape. */
    struct ButtonImages
    {
        juce::Image normal, pressed;
        juce::Colour text_on_colour;
    };

    /** 128-frame filmstrips stacked top to bottom; frame f shows the value f / 127. The disabled pair
        are the enabled pair with their alpha faded, made when the images are loaded.
    */
    struct KnobImages
    {
        juce::Image enabled, bi_enabled, disabled, bi_disabled;
        /** The drawn knob height is its width times this. */
        float height_scale = 1.0f;
    };

    /** Linear-slider (fader) images; any may be absent (invalid). A whole-slider filmstrip (v_ or
        h_filmstrip) replaces the separate track, fill and cap of its orientation. v_indicator is the
        level scale drawn beside a vertical track.
    */
    struct FaderImages
    {
        juce::Image v_filmstrip, h_filmstrip;
        juce::Image v_track, v_track_overlay, v_fill, v_fill_disabled, v_thumb, v_thumb_disabled, v_indicator;
        juce::Image h_track, h_track_overlay, h_fill, h_fill_disabled, h_thumb, h_thumb_disabled;
    };

    static constexpr int num_frames = 128;

    /** Alpha factors of the disabled variants. */
    static constexpr float faded_fill_alpha = 0.6f;
    static constexpr float faded_cap_alpha = 0.8f;

    /** The id get_skin looks for; the default record has -1. */
    int skin_id = -1;
    bool is_plugin = false;
    /** Sub-folder of the assets folder with the skin's images, with a trailing "/"; empty for a
        skin without images.
    */
    juce::String asset_folder;
    int corner_radius = 7;
    /** The drawing style of controls without images: 0 to 3, or -1 for an image skin. */
    int slider_style = -1;
    /** The colours of the buttons that choose the synth page: "Synth" and then one per part
        button. Empty for a skin that brings none; the buttons then keep the parts' own colours.
    */
    std::vector<juce::Colour> palette;
    std::vector<ButtonImages> button_images;
    std::vector<KnobImages> knobs;
    std::vector<FaderImages> sliders;

    /** The first knob set when it is usable (its "Enabled" filmstrip is valid), else null. */
    const KnobImages* knob_set() const noexcept
    {
        return (!knobs.empty() && knobs.front().enabled.isValid()) ? &knobs.front() : nullptr;
    }

    /** The first slider set when it is usable (its vertical track is valid), else null. */
    const FaderImages* slider_set() const noexcept
    {
        return (!sliders.empty() && sliders.front().v_track.isValid()) ? &sliders.front() : nullptr;
    }

    /** The button set at index when it exists and has a valid normal image, else null. */
    const ButtonImages* button_set (int index) const noexcept
    {
        if (index < 0 || index >= (int) button_images.size() || !button_images[(size_t) index].normal.isValid())
            return nullptr;
        return &button_images[(size_t) index];
    }

    /** Copies this skin into the current slot. */
    void make_current() const
    {
        if (this != &current_slot())
            current_slot() = *this;
    }

    /** The skin the controls draw with. */
    static const Skin& current() noexcept { return current_slot(); }

    /** Makes the default record current; does nothing once the current slot has gone at exit, so
        a settings object destroyed late in the process's shut-down may call it too.
    */
    static void make_default_current()
    {
        if (!current_slot_gone)
            Skin().make_current();
    }

    //==============================================================================
    /** Loads one image of this skin from asset_folder + file_name in the assets folder, or from the
        copy built into the program when the folder has no such file. Empty when the name is empty or
        the image is missing or cannot be decoded; every failure is written to the framework's logger.
    */
    juce::Image load_asset (const juce::String& file_name) const;

    /** Appends a knob set: the two filmstrips (the bipolar one from file_name when bipolar_file_name
        is empty) and their faded copies.
    */
    void add_knob_set (const juce::String& file_name, const juce::String& bipolar_file_name, float scale);

    /** Appends a fader set from the nine images, in the order vertical track, slot, fill, cap, level
        scale, then horizontal track, slot, fill, cap; the faded fills and caps are made from them.
    */
    void add_fader_set (const juce::String& back, const juce::String& slot, const juce::String& fill,
                        const juce::String& cap, const juce::String& level_scale, const juce::String& back_h,
                        const juce::String& slot_h, const juce::String& fill_h, const juce::String& cap_h);

    /** An independent copy of the image with every alpha multiplied by factor; empty stays empty. */
    static juce::Image faded_copy (const juce::Image& image, float factor);

    /** Where load_asset looks. */
    struct AssetSource
    {
        /** The shared assets folder; an invalid File when there is none. */
        juce::File folder;
        /** Falls back to the images built into the program. */
        bool use_embedded = true;
    };

    /** The shared assets folder beside the binary, with the built-in images as the fallback. */
    static AssetSource default_asset_source();

    /** Where assets are read from now: the replacement a test made, else the default. */
    static AssetSource get_asset_source();

    /** Replaces where every skin loads from (tests); null brings back the default. */
    static void set_asset_source (std::unique_ptr<AssetSource> source);

private:
    // Constant-initialised and never destroyed, so it can be read at any point of the shut-down.
    static inline bool current_slot_gone = false;

    struct Slot
    {
        Skin* skin = new Skin();
        ~Slot()
        {
            current_slot_gone = true;
            delete skin;
        }
    };

    static Skin& current_slot() noexcept
    {
        static Slot slot;
        return *slot.skin;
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
