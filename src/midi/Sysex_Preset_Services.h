#pragma once

#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "midi/Sysex_Processor.h"

namespace qdk_midi
{
/** A patch seen through the SysEx processor's patch seam. The view holds a working copy of the
    patch's image bytes and preserved chunks: `pull` on construction, `push_image` and
    `push_preserved` to hand results back. Values and texts go straight to the patch, keyed by the
    parameter's name.
*/
class Preset_Sysex_View : public Sysex_Preset
{
public:
    Preset_Sysex_View (Preset& preset_in, Patch_Image& image_in, Sysex_Processor& processor_in);

    Sysex_Buffer& get_sysex_buffer() override { return buffer; }
    juce::String get_name (bool with_slot_label) const override { return preset.get_name (with_slot_label, false); }
    void set_name (const juce::String& new_name, bool also_in_image) override;
    int get_int_for_part (const Parameter& p, int part, const juce::String& prefix) const override;
    bool set_value (const Parameter& p, int v) override;
    bool get_text (const Parameter& p, juce::String& text) const override;
    void set_text (const Parameter& p, const juce::String& text) override;
    void remove_text (const Parameter& p) override;
    std::vector<Preserved_Bytes>& get_preserved_bytes() override { return preserved; }
    bool get_all_kinds() const override { return preset.all_parts; }
    int load_from_sysex_buffer() override;
    void apply_collection_attributes() override { preset.apply_name_attributes(); }
    int get_collection_kind() const override;
    std::weak_ptr<const void> get_liveness() const override { return token; }

    /** Copies the working image into the patch's image bytes. */
    void push_image();

    /** Makes the preserved chunks the patch's kept image bytes. */
    void push_preserved();

    Preset& preset;
    Patch_Image& image;

private:
    Sysex_Processor& processor;
    Sysex_Buffer buffer;
    std::vector<Preserved_Bytes> preserved;
    std::shared_ptr<int> token = std::make_shared<int> (0);
};

/** The SysEx half of the patch services: decoding, encoding, single values and names of a patch's
    image through the SysEx processor. The MIDI processor's services derive from it and add the
    rest. A patch image without a layout takes the processor's layout for its patch type.
*/
class Sysex_Preset_Services : public Preset_Services
{
public:
    explicit Sysex_Preset_Services (Sysex_Processor& processor_in)
        : processor (processor_in)
    {
    }

    int set_preset_from_sysex (Preset& preset, Patch_Image& image, int part, bool with_header, bool flag) override;
    int encode_preset (Preset& preset, Patch_Image& image, int patch_type, bool with_header, bool a, bool b) override;
    int get_sysex_buf (const Parameter& p, const Patch_Image& image, const juce::String& value_name) override;
    void write_image_name (Patch_Image& image, const juce::String& name) override;
    juce::String read_image_name (const Patch_Image& image) override;
    bool has_raw_region (int kind, int start) override;
    std::vector<juce::uint8> get_message_header() override;
    bool is_own_image (const juce::uint8* image, int length) override;

    /** Gives an image without a layout the processor's layout and at least its length of bytes. */
    static void ensure_layout (Patch_Image& image, Sysex_Processor& processor);

private:
    Sysex_Processor& processor;
};
} // namespace qdk_midi
