#pragma once

#include "library/MotionData.h"
#include "library/Patch_Image_Set.h"

#include <memory>
#include <utility>
#include <vector>

namespace qdk_app
{
class MIDIProcessor_Interface;
}

namespace qdk_midi
{
class Parameter;
class Preset;

/** A message of one slot for a SysEx file, as the SysEx processor makes it. */
struct Single_Dump
{
    bool last = false; // the dump covers everything: ask for no further slot
    int length = 0;    // -1: the image's header length + image length + 1
    std::unique_ptr<unsigned char[]> block;
};

/** What a patch asks of its MIDI engine, SysEx processor and application beyond the parameter
    set: the image codec, the virtual macros, the port's last-sent table, the motion configuration
    and auto-save. The engine registers one per MIDI processor; a patch without one behaves as a
    patch without those services (the operations report -1 or do nothing).

    The defaults answer "not available", so an engine implements only what it has.
*/
class Preset_Services
{
public:
    virtual ~Preset_Services() = default;

    //============================================================================== SysEx processor
    /** Decodes the image into the patch's values; the codec's result, -1 when there is none. */
    virtual int set_preset_from_sysex (Preset&, Patch_Image&, int /*part*/, bool, bool /*flag*/) { return -1; }

    /** Encodes the patch's values into the image; the codec's result, -1 when there is none. */
    virtual int encode_preset (Preset&, Patch_Image&, int /*patch_type*/, bool, bool, bool) { return -1; }

    /** One value decoded from the image at the parameter's place; value_name names it in messages. */
    virtual int get_sysex_buf (const Parameter&, const Patch_Image&, const juce::String& /*value_name*/)
    {
        return static_cast<int> (0x80000001u);
    }

    /** Writes the name into the image at its name position, padded with spaces. */
    virtual void write_image_name (Patch_Image&, const juce::String&) {}

    /** The name held by the image. */
    virtual juce::String read_image_name (const Patch_Image&) { return {}; }

    /** Whether a raw region of this kind begins at start in the patch image. */
    virtual bool has_raw_region (int /*kind*/, int /*start*/) { return false; }

    /** Makes (part, sub_part) the SysEx processor's current part; false when it has no image
        layout for it. Without a SysEx processor there is nothing to select.
    */
    virtual bool select_sysex_part (int /*part*/, int /*sub_part*/) { return true; }

    /** The message of one slot for a SysEx bank file (single false) or a file of its own; no
        block when the processor makes none.
    */
    virtual Single_Dump create_single_dump (const juce::uint8* /*image*/, int /*index*/, bool /*single*/) { return {}; }

    /** Whether length bytes at image hold a patch image of this instrument; without a SysEx
        processor nothing tells, so every image passes.
    */
    virtual bool is_own_image (const juce::uint8* /*image*/, int /*length*/) { return true; }

    /** The bytes every SysEx message of the instrument starts with after F0; empty without a SysEx processor. */
    virtual std::vector<juce::uint8> get_message_header() { return {}; }

    /** The SysEx processor's current part and sub-part; -1 each without one. */
    virtual std::pair<int, int> get_sysex_part() { return {-1, -1}; }

    /** Sends a patch image to the instrument's edit slot of the current part; false when nothing
        was sent (the generic engine leaves it to the edition).
    */
    virtual bool send_edit_patch (const std::vector<juce::uint8>& /*image*/) { return false; }

    //============================================================================== whole-state files
    /** Whether the MIDI processor writes, or reads, its settings into the whole-state file. */
    virtual void set_save_settings (bool) {}
    virtual void set_load_settings (bool) {}

    //============================================================================== MIDI processor
    virtual int get_vmacro_count() { return 0; }

    /** Name and in-use flag of virtual macro i; false when there is no such macro. */
    virtual bool get_vmacro (int /*i*/, juce::String& /*name*/, bool& /*in_use*/) { return false; }

    /** Points destination slot (0 to 3) of virtual macro i at the parameter (null: none) with its
        start, end and depth; the macro's label follows. Nothing when there is no such slot.
    */
    virtual void set_vmacro_target (int /*i*/, int /*slot*/, Parameter* /*parameter*/, int /*start*/, int /*end*/,
                                    int /*depth*/)
    {
    }

    /** Takes the destination of a slot of virtual macro i away, keeping its range; the label follows. */
    virtual void clear_vmacro_target (int /*i*/, int /*slot*/) {}

    /** Names virtual macro i; an empty name lets its label follow the destinations again. */
    virtual void set_vmacro_name (int /*i*/, const juce::String& /*name*/) {}

    /** Forgets the first port's last-sent values, so the next output of every value is sent.
        Any thread.
    */
    virtual void reset_last_sent_values() {}

    //============================================================================== application
    /** The application's motion configuration; null when there is none. */
    virtual const Motion_Config* get_motion_config() { return nullptr; }

    /** Asks the application to auto-save patch slot; false when nothing was written. */
    virtual bool auto_save (int /*slot*/) { return false; }

    /** Passes a patch-state update on to the application's main window, when there is one. */
    virtual void update_patch_state (bool, bool) {}

    //============================================================================== registry
    /** Makes services the ones of processor (null removes them); not owned. Any thread. */
    static void attach (qdk_app::MIDIProcessor_Interface* processor, Preset_Services* services);

    /** The services registered for processor, or null. Any thread. */
    static Preset_Services* find (qdk_app::MIDIProcessor_Interface* processor);
};
} // namespace qdk_midi
