#include "app/Skin.h"
#include "platform/FolderListing.h"
#include "platform/StandardFolders.h"

#include "VxAssets.h"

#include <cstring>
#include <functional>
#include <future>

#include <zlib.h>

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

/** Whether every chunk of the PNG is whole, its checksum right, and the last one is IEND: a file
    cut short or damaged on disk fails here without being decoded.
*/
constexpr juce::uint8 png_signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

bool is_png (const void* bytes, size_t size)
{
    return bytes != nullptr && size >= sizeof (png_signature) &&
           std::memcmp (bytes, png_signature, sizeof (png_signature)) == 0;
}

bool png_chunks_intact (const void* bytes, size_t size)
{
    const auto* b = static_cast<const juce::uint8*> (bytes);
    size_t at = 8;

    while (at + 12 <= size)
    {
        const auto length = (size_t) ((juce::uint32) b[at] << 24 | (juce::uint32) b[at + 1] << 16 |
                                      (juce::uint32) b[at + 2] << 8 | b[at + 3]);

        if (length > size - at - 12)
            return false;

        const auto* type = b + at + 4;
        const auto stored = (juce::uint32) type[4 + length] << 24 | (juce::uint32) type[5 + length] << 16 |
                            (juce::uint32) type[6 + length] << 8 | type[7 + length];

        if (crc32 (0, type, (uInt) (4 + length)) != stored)
            return false;

        if (std::memcmp (type, "IEND", 4) == 0)
            return true;

        at += 12 + length;
    }

    return false;
}

/** Width, height and whether the pixels carry alpha, read from a PNG's header; false when the
    bytes do not start as a PNG. Files from disk have their chunks checked before they come here.
*/
bool read_png_header (const void* bytes, size_t size, int& width, int& height, bool& has_alpha)
{
    const auto* b = static_cast<const juce::uint8*> (bytes);

    // The signature, the first chunk's length and type ("IHDR"), width, height, depth, colour type.
    if (!is_png (bytes, size) || size < 26 || std::memcmp (b + 12, "IHDR", 4) != 0)
        return false;

    const auto be32 = [b] (size_t at)
    { return (juce::uint32) b[at] << 24 | (juce::uint32) b[at + 1] << 16 | (juce::uint32) b[at + 2] << 8 | b[at + 3]; };
    const auto w = be32 (16), h = be32 (20);

    if (w == 0 || h == 0 || w > 65535 || h > 65535)
        return false;

    width = (int) w;
    height = (int) h;
    // Grey with alpha and RGBA; a palette's transparency comes in a later chunk, not known here.
    has_alpha = b[25] == 4 || b[25] == 6;
    return true;
}

/** Pixels made when anything first reads or draws them: the image's size and format are known
    before, so holding it (and copying the skin that holds it) costs nothing. Pixels that are
    wanted soon are made on a worker from the start, and the first use waits for them.
*/
class Deferred_Pixels final : public juce::ImagePixelData
{
public:
    Deferred_Pixels (int w, int h, std::function<juce::Image()> make_in, bool start_now = false,
                     juce::String failure_report = {})
        : juce::ImagePixelData (juce::Image::ARGB, w, h)
        , make (std::move (make_in))
        , report (std::move (failure_report))
    {
        if (start_now)
            ahead = std::async (std::launch::async, make);
    }

    ~Deferred_Pixels() override
    {
        if (ahead.valid())
            ahead.wait();
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        return made().getPixelData()->createLowLevelContext();
    }

    Ptr clone() override { return made().getPixelData()->clone(); }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        made().getPixelData()->initialiseBitmapData (bitmap, x, y, mode);
    }

private:
    /** The real image, of exactly this size and format (blank, and reported, when making it failed). */
    const juce::Image& made()
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (!pixels.isValid())
        {
            auto image = ahead.valid() ? ahead.get() : make != nullptr ? make() : juce::Image();
            make = nullptr;

            if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
                image = image.convertedToFormat (juce::Image::ARGB);
            else
                image = {};

            if (!image.isValid() && report.isNotEmpty())
                juce::Logger::writeToLog (report);

            pixels = image.isValid() && image.getFormat() == juce::Image::ARGB
                         ? image
                         : juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        }

        return pixels;
    }

    std::mutex lock;
    std::function<juce::Image()> make;
    juce::String report;
    std::future<juce::Image> ahead;
    juce::Image pixels;
};

/** The faded copy of a strip (see Skin::faded_copy), made row by row as the rows are first read:
    a knob draws one frame of the strip, so a page of dimmed knobs makes the frames it shows, not
    the whole strip. Writing, cloning or drawing into it makes every row first.
*/
class Faded_Strip_Pixels final : public juce::ImagePixelData
{
public:
    Faded_Strip_Pixels (juce::Image source_in, float factor_in)
        : juce::ImagePixelData (juce::Image::ARGB, source_in.getWidth(), source_in.getHeight())
        , source (source_in.getFormat() == juce::Image::ARGB ? source_in
                                                             : source_in.convertedToFormat (juce::Image::ARGB))
        , factor (factor_in)
        , made_rows ((size_t) height, false)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        return all_made().getPixelData()->createLowLevelContext();
    }

    Ptr clone() override { return all_made().getPixelData()->clone(); }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // The bitmap's size is the area asked for; a read makes only those rows.
        const bool rows_known = mode == juce::Image::BitmapData::readOnly && bitmap.height > 0;
        auto& image = rows_known ? rows_made (y, juce::jmin (height, y + bitmap.height)) : all_made();
        image.getPixelData()->initialiseBitmapData (bitmap, x, y, mode);
    }

private:
    const juce::Image& all_made() { return rows_made (0, height); }

    /** The pixels, with rows [from, to) faded from the source. */
    const juce::Image& rows_made (int from, int to)
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (!pixels.isValid())
            pixels = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());

        for (int row = juce::jmax (0, from); row < to;)
        {
            if (made_rows[(size_t) row])
            {
                ++row;
                continue;
            }

            int end = row + 1;
            while (end < to && !made_rows[(size_t) end])
                ++end;

            make_rows (row, end);
            row = end;
        }

        return pixels;
    }

    void make_rows (int from, int to)
    {
        const auto rows = to - from;
        {
            const juce::Image::BitmapData in (source, 0, from, width, rows);
            juce::Image::BitmapData out (pixels, 0, from, width, rows, juce::Image::BitmapData::writeOnly);

            for (int r = 0; r < rows; ++r)
                std::memcpy (out.getLinePointer (r), in.getLinePointer (r), (size_t) (width * in.pixelStride));
        }
        pixels.getClippedImage ({0, from, width, rows}).multiplyAllAlphas (factor);

        for (int r = from; r < to; ++r)
            made_rows[(size_t) r] = true;
    }

    std::mutex lock;
    const juce::Image source;
    const float factor;
    std::vector<bool> made_rows;
    juce::Image pixels;
};

/** The built-in copy of an asset, looked up by its file name; empty when there is none. */
juce::Image embedded_image (const juce::String& file_name, bool deferred)
{
    for (int i = 0; i < vx_assets::namedResourceListSize; ++i)
    {
        if (file_name != vx_assets::originalFilenames[i])
            continue;

        int size = 0;
        const auto* data = vx_assets::getNamedResource (vx_assets::namedResourceList[i], size);
        if (data == nullptr)
            continue;

        int w = 0, h = 0;
        bool alpha = false;

        if (deferred && read_png_header (data, (size_t) size, w, h, alpha) && alpha)
            return juce::Image (*new Deferred_Pixels (
                w, h, [data, size] { return juce::ImageFileFormat::loadFrom (data, (size_t) size); }, true));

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

/** The skin's load_asset; when deferred, a whole PNG with alpha is found, read and named in the
    log now, decoded on a worker and waited for when its pixels are first used (a decoding failure
    is logged then).
*/
static juce::Image load_skin_asset (const Skin& skin, const juce::String& file_name, bool deferred)
{
    if (file_name.isEmpty())
        return {};

    const auto& asset_folder = skin.asset_folder;
    const bool is_plugin = skin.is_plugin;

    const auto source = current_source();
    const auto relative = asset_folder + file_name;

    // Without an assets folder the path starts from an empty base, as the message shows.
    const bool has_folder = source.folder != juce::File();
    const auto file = has_folder ? source.folder.getChildFile (relative) : juce::File();
    const auto full_path = has_folder ? file.getFullPathName() : relative;

    // Only a regular file is read: a named pipe in the assets folder would hold the start-up until
    // something wrote into it.
    if (auto in = has_folder ? qdk_platform::open_regular_file (file) : nullptr)
    {
        juce::Logger::writeToLog ("Loading asset: " + full_path);
        const auto failed = "*** Cannot load asset: " + file_name + ", " + asset_folder + ", " + full_path;

        auto bytes = std::make_shared<juce::MemoryBlock>();
        if (in->readIntoMemoryBlock (*bytes) != (size_t) juce::jmax ((juce::int64) 0, in->getTotalLength()))
            bytes->reset();
        in.reset();

        // A PNG cut short or damaged on disk is not handed to the decoder, which does not survive
        // every such file.
        if (is_png (bytes->getData(), bytes->getSize()) && !png_chunks_intact (bytes->getData(), bytes->getSize()))
        {
            juce::Logger::writeToLog (failed);
            return {};
        }

        int w = 0, h = 0;
        bool alpha = false;

        // Read now, decoded on a worker at once and waited for when first drawn.
        if (deferred && read_png_header (bytes->getData(), bytes->getSize(), w, h, alpha) && alpha)
            return juce::Image (*new Deferred_Pixels (
                w, h, [bytes] { return juce::ImageFileFormat::loadFrom (bytes->getData(), bytes->getSize()); }, true,
                failed));

        auto image = juce::ImageFileFormat::loadFrom (bytes->getData(), bytes->getSize());

        if (!image.isValid())
            juce::Logger::writeToLog (failed);

        return image;
    }

    if (source.use_embedded)
    {
        if (auto image = embedded_image (file_name, deferred); image.isValid())
        {
            juce::Logger::writeToLog ("Loading built-in asset: " + relative);
            return image;
        }
    }

    juce::Logger::writeToLog ("*** Cannot load asset: " + file_name + ", " + asset_folder + ", " + full_path +
                              ", plugin: " + (is_plugin ? "1" : "0"));
    return {};
}

juce::Image Skin::load_asset (const juce::String& file_name) const
{
    return load_skin_asset (*this, file_name, false);
}

/** faded_copy, made when first used if the image's own pixels are. */
static juce::Image deferred_faded_copy (const juce::Image& image, float factor)
{
    if (!image.isValid())
        return {};

    if (dynamic_cast<Deferred_Pixels*> (image.getPixelData()) == nullptr)
        return Skin::faded_copy (image, factor);

    return juce::Image (*new Faded_Strip_Pixels (image, factor));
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
    // The strips are large and most starts draw none of them: their pixels (and the faded copies')
    // are made when first drawn.
    KnobImages set;
    set.enabled = load_skin_asset (*this, file_name, true);
    // A named bipolar image that is missing stays missing: only an empty name means "the same".
    set.bi_enabled = load_skin_asset (*this, bipolar_file_name.isEmpty() ? file_name : bipolar_file_name, true);
    set.disabled = deferred_faded_copy (set.enabled, faded_fill_alpha);
    set.bi_disabled = deferred_faded_copy (set.bi_enabled, faded_fill_alpha);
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
