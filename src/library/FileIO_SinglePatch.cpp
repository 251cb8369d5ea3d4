/*
 * Moves one preset, or the motion or sequence attached to it, between a file and memory. Patches
 * travel as XML or as SysEx, the attached data as XML only. The SysEx paths work through the
 * preset's image buffer: a save encodes into it before a dump is made, and a load fills it and
 * then decodes it. The motion and sequence loaders share one routine that checks the document and
 * hands over the matching child, and their savers build the root tag that this routine expects.
 * The chooser callbacks keep the preset as a raw pointer, so it must outlive an open dialog.
 */
#include "library/FileIO.h"
#include "library/FileIO_Texts.h"

#include "app/SafeFileName.h"
#include "library/PatchXmlHelpers.h"
#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"

#include <cstring>

namespace qdk_midi
{
namespace
{
using namespace file_texts;
const juce::String single_sysex_save_title = "Save Single Sysex";

/** "1-Init": the slot number from 1 and the name, made a safe file name with the suffix. */
juce::String side_data_file_name (const Preset& preset, const juce::String& suffix)
{
    return qdk_app::safe_file_name (juce::String (preset.index + 1) + "-" + preset.get_name (false, true)) + suffix;
}
} // namespace

void FileIO::load_single (const juce::String& pattern, Preset* preset, bool, std::function<void (bool)> done)
{
    choose_file_to_load (
        "Load", pattern, true,
        [preset, done = std::move (done)] (juce::InputStream* in, const juce::String& name)
        {
            // The owner is looked up when the file arrives. A preset without a bank fails, since
            // the bank's name is needed for the expected root tag.
            auto* bank = preset != nullptr ? preset->get_owner() : nullptr;

            if (in == nullptr || bank == nullptr)
                return finish (done, false);

            const auto document = read_xml (*in);

            if (!document.ok())
            {
                show_stacking_alert (cannot_parse_title, name + ": " + document.error);
                return finish (done, false);
            }

            const auto root = document.element->getTagName();
            const auto expected = document_prefix + bank->get_name();

            // Two roots are accepted: the one save_bank writes and the one with the item tag
            // added. For a bank named A with the item tag B, the text after the prefix is "A" or
            // "A-B", in upper or lower case.
            if (!root.equalsIgnoreCase (expected) && !root.equalsIgnoreCase (expected + "-" + bank->get_item_tag()))
            {
                show_stacking_alert (invalid_patch_title, name + " (Expected:" + bank->get_name() + ")");
                return finish (done, false);
            }

            const auto* element = patch_xml::find_child (*document.element, patch_tag);

            if (element == nullptr)
                return finish (done, false);

            // The name changes before the bank is asked, so it is set even if the bank claims the
            // element. A missing attribute gives an empty name.
            preset->set_name (element->getStringAttribute ("name"), false);

            // An element the bank claims is not read into the preset here and brings no success
            // message, yet the load reports true.
            if (!bank->claims_element (*element))
            {
                preset->read (*element);
                show_stacking_alert ("Load " + bank->get_item_tag(), "Loaded " + name + " successfully");
            }

            finish (done, true);
        });
}

void FileIO::load_single_sysex (const juce::String& pattern, Preset* preset, bool, std::function<void (bool)> done)
{
    choose_file_to_load ("Load Sysex", pattern, true,
                         [preset, done = std::move (done)] (juce::InputStream* in, const juce::String& name)
                         {
                             if (in == nullptr || preset == nullptr)
                                 return finish (done, false);

                             // Negative layout values become 0, so that the copy range further
                             // down cannot run backwards.
                             const auto header_length = juce::jmax (0, preset->image.layout.header_length);
                             const auto image_length = juce::jmax (0, preset->image.layout.length);
                             // A message is the header, the image and one closing byte: a header
                             // of 7 and an image of 256 need 264 bytes.
                             const auto expected = header_length + image_length + 1;
                             // Used in the alert only; the size check itself is left to
                             // read_patch_image.
                             const auto actual = in->getTotalLength();

                             // The patch image carries neither a header pattern nor a converter.
                             const auto block = read_patch_image (*in, expected, {}, -1, {});

                             if (block == nullptr)
                             {
                                 show_stacking_alert ("Not a valid sysex patch file",
                                                      name + "\n(required size: " + juce::String (expected) +
                                                          ", actual size: " + juce::String (actual) + ")");
                                 return finish (done, false);
                             }

                             // Takes the image alone. With a header of 7 and an image of 256 these
                             // are the bytes 7 to 262, and the closing byte at 263 stays out. The
                             // buffer must be filled before the decoding call that follows.
                             preset->image.data.assign (block.get() + header_length,
                                                        block.get() + header_length + image_length);
                             preset->load_from_sysex_buffer (true, false, -1);
                             show_stacking_alert ("Load Single Sysex", "Loaded " + name + " successfully");
                             finish (done, true);
                         });
}

// Finds out whether a dump can be made by making one and dropping it. This is no pure query: the
// preset's image buffer is encoded anew.
bool FileIO::makes_single_dump (qdk_app::MIDIProcessor_Interface* processor, Preset& preset)
{
    auto* services = Preset_Services::find (processor);
    if (services == nullptr)
        return false;
    // The dump is built from image.data, which could still be empty or hold an older state without
    // this call.
    preset.write_to_sysex_buffer (false, false);
    return services->create_single_dump (preset.image.data.data(), preset.index, true).block != nullptr;
}

void FileIO::save_single_sysex (const juce::String& pattern, qdk_app::MIDIProcessor_Interface* processor,
                                Preset* preset, bool, std::function<void (bool)> done)
{
    if (preset == nullptr)
        return finish (done, false);

    // Worked out before the dialog opens, because the chooser needs it as its suggestion.
    const auto default_name =
        qdk_app::safe_file_name (preset->get_number_text (preset->index) + "-" + preset->get_name (false, true));

    choose_file_to_save (
        "Save Sysex", pattern, true, default_name, std::move (done),
        [processor, preset] (const juce::File& file)
        {
            // Encoding waits until the file is chosen, so a change made to the preset while the
            // dialog was open still gets into the dump.
            preset->write_to_sysex_buffer (false, false);

            auto* services = Preset_Services::find (processor);
            // An empty Single_Dump stands for missing services, so that case and a failed dump
            // both end in the one test on block.
            const auto dump = services != nullptr
                                  ? services->create_single_dump (preset->image.data.data(), preset->index, true)
                                  : Single_Dump{};

            if (dump.block == nullptr)
            {
                show_stacking_alert (single_sysex_save_title, "Failed to save sysex file.");
                return false;
            }

            // A length of -1 means that the dump names none, and it follows from the message form
            // instead: a header of 7, 256 image bytes and the closing byte make 264.
            const auto length = dump.length == -1
                                    ? preset->image.layout.header_length + (int) preset->image.data.size() + 1
                                    : dump.length;

            if (!write_file_bytes (file, dump.block.get(), length))
                return false;

            show_stacking_alert (single_sysex_save_title, "Saved " + file.getFileName() + " successfully");
            return true;
        });
}

//==============================================================================
void FileIO::load_single_xml (const juce::String& pattern, const juce::String& prefix, const juce::String& tag, bool,
                              std::function<void (juce::XmlElement*)> continuation)
{
    // The continuation runs once for each callback, with the child element or with nullptr after a
    // failure. The element lives in the document parsed here, so the continuation must use it at
    // once and neither keep nor delete it.
    choose_file_to_load (
        "Load", pattern, true,
        [prefix, tag, continuation = std::move (continuation)] (juce::InputStream* in, const juce::String& name)
        {
            // A reference to the continuation is enough, because hand_over is called only while
            // this callback runs.
            const auto hand_over = [&continuation] (juce::XmlElement* element)
            {
                if (continuation)
                    continuation (element);
            };

            if (in == nullptr)
                return hand_over (nullptr);

            const auto document = read_xml (*in);

            if (!document.ok())
            {
                show_stacking_alert (cannot_parse_title, name + ": " + document.error);
                return hand_over (nullptr);
            }

            // For the prefix A and the tag B the root must be the document prefix followed by
            // "A-B". The motion and sequence savers build theirs the same way, so a change to this
            // form has to be made in all three places.
            if (!document.element->getTagName().equalsIgnoreCase (document_prefix + prefix + "-" + tag))
            {
                show_stacking_alert (invalid_patch_title, name + " (" + prefix + ")");
                return hand_over (nullptr);
            }

            // The cast only fits the result to the continuation's parameter type; the two loaders
            // below just pass the element to a read call.
            auto* child = const_cast<juce::XmlElement*> (patch_xml::find_child (*document.element, tag));

            if (child == nullptr)
            {
                show_stacking_alert ("Invalid XML for " + tag, name);
                return hand_over (nullptr);
            }

            hand_over (child);
        });
}

// Leaves the file and its checks to load_single_xml and only reads the element it is given. The
// owner is needed because its name is part of the expected root tag.
void FileIO::load_single_motion (const juce::String& pattern, Preset* preset, bool unused,
                                 std::function<void (bool)> done)
{
    if (preset == nullptr || preset->get_owner() == nullptr)
        return finish (done, false);

    load_single_xml (pattern, preset->get_owner()->get_name(), motion_tag, unused,
                     [preset, done = std::move (done)] (juce::XmlElement* element)
                     {
                         // A null element stands for any failure in load_single_xml. The motion is
                         // tested only now, when the file has arrived, so a preset without one
                         // fails after the dialog, not before it.
                         if (element == nullptr || preset->motion == nullptr)
                             return finish (done, false);

                         preset->motion->read (*element);
                         finish (done, true);
                     });
}

// Follows the same path as load_single_motion, with the sequence tag and the preset's sequence.
void FileIO::load_single_synth_seq (const juce::String& pattern, Preset* preset, bool unused,
                                    std::function<void (bool)> done)
{
    if (preset == nullptr || preset->get_owner() == nullptr)
        return finish (done, false);

    load_single_xml (pattern, preset->get_owner()->get_name(), seq_tag, unused,
                     [preset, done = std::move (done)] (juce::XmlElement* element)
                     {
                         if (element == nullptr || preset->sequence == nullptr)
                             return finish (done, false);

                         preset->sequence->read (*element);
                         finish (done, true);
                     });
}

void FileIO::save_single_motion (const juce::String& pattern, Preset* preset, bool, std::function<void (bool)> done)
{
    if (preset == nullptr || preset->get_owner() == nullptr || preset->motion == nullptr)
        return finish (done, false);

    juce::XmlElement root (document_prefix + preset->get_owner()->get_name() + "-" + motion_tag);
    // The motion is written into the tree before the save is started, so the file holds the state
    // of this moment and not that of a later answer to a dialog.
    preset->motion->write (root);
    save_single_xml (pattern, motion_tag, side_data_file_name (*preset, "_motion"), root, true, std::move (done));
}

// The counterpart of load_single_synth_seq. Without an owner there is no root tag and without a
// sequence no content, so either one missing reports false before a file is asked for.
void FileIO::save_single_synth_seq (const juce::String& pattern, Preset* preset, bool, std::function<void (bool)> done)
{
    if (preset == nullptr || preset->get_owner() == nullptr || preset->sequence == nullptr)
        return finish (done, false);

    juce::XmlElement root (document_prefix + preset->get_owner()->get_name() + "-" + seq_tag);
    preset->sequence->write (root);
    save_single_xml (pattern, seq_tag, side_data_file_name (*preset, "_seq"), root, true, std::move (done));
}
} // namespace qdk_midi
