/*
 * Decodes and encodes one patch through the shared SysEx processor without letting the processor
 * touch the patch's image directly. Each decode or encode builds a short-lived view that copies
 * the layout, image bytes and kept chunks, lets the processor work on the copies, and then hands
 * back just the half that the direction changes: chunks after decoding, image bytes after
 * encoding. Names and single fields skip the view and read the image directly, through a
 * zero-padded copy when it is shorter than its layout.
 */
#include "midi/Sysex_Preset_Services.h"

#include "library/Presets.h"
#include "params/Parameter.h"
#include "params/Sysex_Layout.h"

#include <cstring>

namespace qdk_midi
{
namespace
{
constexpr int patch_kind = 0;
} // namespace

Preset_Sysex_View::Preset_Sysex_View (Preset& preset_in, Patch_Image& image_in, Sysex_Processor& processor_in)
    : preset (preset_in)
    , image (image_in)
    , processor (processor_in)
{
    // The layout must be in place first, because the working buffer takes its shape from
    // image.layout on the next line.
    Sysex_Preset_Services::ensure_layout (image, processor);
    buffer.copy_layout (image.layout);

    // The image may be longer than its layout. The smaller size bounds the copy, and bytes beyond
    // it stay in the patch alone.
    const auto count = std::min (buffer.image.size(), image.data.size());

    if (count > 0)
        std::memcpy (buffer.image.data(), image.data.data(), count);

    for (const auto& c : preset.sysex_chunks)
        preserved.push_back ({c.start, c.data});
}

void Preset_Sysex_View::set_name (const juce::String& new_name, bool also_in_image)
{
    preset.set_name (new_name, also_in_image);

    if (also_in_image)
        buffer.set_name (new_name);
}

int Preset_Sysex_View::get_int_for_part (const Parameter& p, int part, const juce::String& prefix) const
{
    return preset.get_int_for_part (p.name, part, prefix);
}

bool Preset_Sysex_View::set_value (const Parameter& p, int v)
{
    return preset.set_value (p.name, v, true);
}

bool Preset_Sysex_View::get_text (const Parameter& p, juce::String& text) const
{
    auto it = preset.texts.find (p.name);

    if (it == preset.texts.end())
        return false;

    text = it->second;
    return true;
}

void Preset_Sysex_View::set_text (const Parameter& p, const juce::String& text)
{
    preset.texts[p.name] = text;
}

void Preset_Sysex_View::remove_text (const Parameter& p)
{
    preset.texts.erase (p.name);
}

int Preset_Sysex_View::load_from_sysex_buffer()
{
    // The patch decodes from its own image bytes, so the working copy has to be written back
    // before the call.
    push_image();
    return preset.load_from_sysex_buffer (false, false, -1);
}

int Preset_Sysex_View::get_collection_kind() const
{
    return preset.owner != nullptr ? preset.owner->get_kind() : -1;
}

void Preset_Sysex_View::push_image()
{
    // The image grows but does not shrink: bytes past the working copy's size keep their content.
    if (image.data.size() < buffer.image.size())
        image.data.resize (buffer.image.size(), 0);

    if (!buffer.image.empty())
        std::memcpy (image.data.data(), buffer.image.data(), buffer.image.size());
}

void Preset_Sysex_View::push_preserved()
{
    preset.sysex_chunks.clear();

    for (const auto& kept : preserved)
        preset.sysex_chunks.push_back ({kept.position, kept.bytes});
}

//==============================================================================
void Sysex_Preset_Services::ensure_layout (Patch_Image& image, Sysex_Processor& processor)
{
    // A layout that is already present is kept. If the processor has none for the patch type, the
    // length stays at zero or below and the resize below does nothing.
    if (image.layout.length <= 0)
        if (auto* layout = processor.get_buffer (image.patch_type, patch_kind))
            copy_layout_without_image (image.layout, *layout);

    if ((int) image.data.size() < image.layout.length)
        image.data.resize ((size_t) image.layout.length, 0);
}

int Sysex_Preset_Services::set_preset_from_sysex (Preset& preset, Patch_Image& image, int part, bool with_header, bool)
{
    Preset_Sysex_View view (preset, image, processor);
    const int result = processor.set_preset_from_sysex (&view, &view.get_sysex_buffer(), part, with_header);
    // The decoder clears and refills the kept chunks once its early checks pass. If it returns
    // before that, the copies taken at construction go back unchanged.
    view.push_preserved();
    return result;
}

int Sysex_Preset_Services::encode_preset (Preset& preset, Patch_Image& image, int patch_type, bool with_header, bool,
                                          bool)
{
    Preset_Sysex_View view (preset, image, processor);
    const int result = processor.outgoing_sysex (&view, &view.get_sysex_buffer(), patch_type, with_header);
    // Just the image goes back: encoding reads the kept chunks but does not alter them.
    view.push_image();
    return result;
}

int Sysex_Preset_Services::get_sysex_buf (const Parameter& p, const Patch_Image& image, const juce::String&)
{
    auto* layout = processor.get_buffer (p.midi.block_key, p.midi.block_sub);

    // The codec reads a layout's length of bytes: a short image is read through a padded copy.
    if (layout == nullptr || (int) image.data.size() >= layout->length)
        return processor.get_param_sysex_buf (p, image.data.data(), -1, false, false);

    // The image is const here, so the padding goes into a copy and the patch's own bytes keep
    // their length.
    auto padded = image.data;
    padded.resize ((size_t) layout->length, 0);
    return processor.get_param_sysex_buf (p, padded.data(), -1, false, false);
}

void Sysex_Preset_Services::write_image_name (Patch_Image& image, const juce::String& name)
{
    ensure_layout (image, processor);

    if (image.layout.length > 0)
        image.layout.set_name (name, image.data.data(), ' ');
}

juce::String Sysex_Preset_Services::read_image_name (const Patch_Image& image)
{
    // The image cannot be given a layout here as write_image_name does, so the processor's layout
    // is borrowed for the read.
    const Sysex_Buffer* layout =
        image.layout.length > 0 ? &image.layout : processor.get_buffer (image.patch_type, patch_kind);

    if (layout == nullptr)
        return image.layout.default_name;

    if ((int) image.data.size() >= layout->length)
        return layout->get_name (image.data.data());

    auto padded = image.data;
    padded.resize ((size_t) layout->length, 0);
    return layout->get_name (padded.data());
}

bool Sysex_Preset_Services::has_raw_region (int kind, int start)
{
    return kind == Byte_Chunk::preserved && processor.has_chunk_at (start);
}

std::vector<juce::uint8> Sysex_Preset_Services::get_message_header()
{
    return processor.get_header (false);
}

bool Sysex_Preset_Services::is_own_image (const juce::uint8* image, int length)
{
    return processor.is_own_image (image, length);
}
} // namespace qdk_midi
