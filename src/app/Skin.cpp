#include "app/Skin.h"
#include "platform/StandardFolders.h"

#include "VxAssets.h"

namespace qdk_app
{
namespace
{
std::mutex source_lock;
std::unique_ptr<Skin::AssetSource> source_override;

Skin::AssetSource current_source()
{
    const std::lock_guard<std::mutex> guard (source_lock);
    return source_override != nullptr ? *source_override : Skin::default_asset_source();
}

/** The built-in copy of an asset, looked up by its file name; empty when there is none. */
juce::Image embedded_image (const juce::String& file_name)
{
    for (int i = 0; i < vx_assets::namedResourceListSize; ++i)
    {
        if (file_name != vx_assets::originalFilenames[i])
            continue;

        int size = 0;
        if (const auto* data = vx_assets::getNamedResource (vx_assets::namedResourceList[i], size))
            return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    return {};
}
} // namespace

Skin::AssetSource Skin::default_asset_source()
{
    return {qdk_platform::StandardFolders::sharedAssets(), true};
}

Skin::AssetSource Skin::get_asset_source()
{
    return current_source();
}

void Skin::set_asset_source (std::unique_ptr<AssetSource> source)
{
    const std::lock_guard<std::mutex> guard (source_lock);
    source_override = std::move (source);
}

juce::Image Skin::load_asset (const juce::String& file_name) const
{
    if (file_name.isEmpty())
        return {};

    const auto source = current_source();
    const auto relative = asset_folder + file_name;

    // Without an assets folder the path starts from an empty base, as the message shows.
    const bool has_folder = source.folder != juce::File();
    const auto file = has_folder ? source.folder.getChildFile (relative) : juce::File();
    const auto full_path = has_folder ? file.getFullPathName() : relative;

    if (has_folder && file.existsAsFile())
    {
        juce::Logger::writeToLog ("Loading asset: " + full_path);
        auto image = juce::ImageFileFormat::loadFrom (file);

        if (!image.isValid())
            juce::Logger::writeToLog ("*** Cannot load asset: " + file_name + ", " + asset_folder + ", " + full_path);

        return image;
    }

    if (source.use_embedded)
    {
        if (auto image = embedded_image (file_name); image.isValid())
        {
            juce::Logger::writeToLog ("Loading built-in asset: " + relative);
            return image;
        }
    }

    juce::Logger::writeToLog ("*** Cannot load asset: " + file_name + ", " + asset_folder + ", " + full_path +
                              ", plugin: " + (is_plugin ? "1" : "0"));
    return {};
}

juce::Image Skin::faded_copy (const juce::Image& image, float factor)
{
    if (!image.isValid())
        return {};

    // An ARGB copy, so that an opaque source gets an alpha channel to fade.
    auto copy = image.convertedToFormat (juce::Image::ARGB).createCopy();
    copy.multiplyAllAlphas (factor);
    return copy;
}

void Skin::add_knob_set (const juce::String& file_name, const juce::String& bipolar_file_name, float scale)
{
    KnobImages set;
    set.enabled = load_asset (file_name);
    // A named bipolar image that is missing stays missing: only an empty name means "the same".
    set.bi_enabled = load_asset (bipolar_file_name.isEmpty() ? file_name : bipolar_file_name);
    set.disabled = faded_copy (set.enabled, faded_fill_alpha);
    set.bi_disabled = faded_copy (set.bi_enabled, faded_fill_alpha);
    set.height_scale = scale;
    knobs.push_back (set);
}

void Skin::add_fader_set (const juce::String& back, const juce::String& slot, const juce::String& fill,
                          const juce::String& cap, const juce::String& level_scale, const juce::String& back_h,
                          const juce::String& slot_h, const juce::String& fill_h, const juce::String& cap_h)
{
    FaderImages set;
    set.v_track = load_asset (back);
    set.v_track_overlay = load_asset (slot);
    set.v_fill = load_asset (fill);
    set.v_thumb = load_asset (cap);
    set.v_fill_disabled = faded_copy (set.v_fill, faded_fill_alpha);
    set.v_thumb_disabled = faded_copy (set.v_thumb, faded_cap_alpha);
    set.v_indicator = load_asset (level_scale);
    set.h_track = load_asset (back_h);
    set.h_track_overlay = load_asset (slot_h);
    set.h_fill = load_asset (fill_h);
    set.h_thumb = load_asset (cap_h);
    set.h_fill_disabled = faded_copy (set.h_fill, faded_fill_alpha);
    set.h_thumb_disabled = faded_copy (set.h_thumb, faded_cap_alpha);
    sliders.push_back (set);
}
} // namespace qdk_app
