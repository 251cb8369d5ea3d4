/*
 * Limits the file tree to patch files that fit the bound instrument, loads a chosen one into a
 * temporary patch, sends it to the edit slot, and copies it into a stored slot on request.
 * selectionChanged feeds choose, which takes the SysEx or the XML route; both have to leave the
 * patch's image filled, because the image is what gets sent. The transfer methods read the same
 * temporary patch, so they act on whatever was loaded there last. Until bind has supplied a preset
 * set, files are neither auditioned nor transferred.
 */
#include "gui/browser/FileBrowserComponent.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/SafeXmlReader.h"
#include "gui/browser/BrowserDialogs.h"
#include "library/FileIO.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"

namespace qdk_gui
{
namespace
{
constexpr int browser_flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::useTreeView |
                              juce::FileBrowserComponent::filenameBoxIsReadOnly;

juce::File start_folder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

/** The extension from the last "." on, compared as written. */
juce::String extension_of (const juce::File& file)
{
    // "lead.v2.syx" gives ".syx" and "README" an empty string. "A.SYX" gives ".SYX", which
    // isFileSuitable does not accept.
    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (dot) : juce::String();
}
} // namespace

// No separate filter object is passed: the base class hands itself to its file list as the filter,
// so the isFileSuitable override decides which files appear.
FileBrowserComponent::FileBrowserComponent()
    : juce::FileBrowserComponent (browser_flags, start_folder(), nullptr, nullptr)
{
    setColour (currentPathBoxBackgroundColourId, juce::Colour (0xff000000));
    setColour (currentPathBoxTextColourId, juce::Colour (0xffffffff));
    setColour (filenameBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (filenameBoxTextColourId, juce::Colour (0xffffffff));
    setFilenameBoxLabel ({});
}

void FileBrowserComponent::bind (qdk_app::AudioApp_Interface* app_in, qdk_midi::Presets* presets_in, int expected_size,
                                 const juce::String& suffix, Listener* listener_in)
{
    // The pointers are kept but not owned, so their targets must outlive the browser's use of
    // them. An empty suffix rules out XML files and a negative size rules out SysEx files; a
    // suffix "Abc" asks for the root tag "Voxarelle-Abc".
    app = app_in;
    presets = presets_in;
    expected_sysex_size = expected_size;
    root_tag_suffix = suffix;
    listener = listener_in;
}

bool FileBrowserComponent::isFileSuitable (const juce::File& file) const
{
    const auto extension = extension_of (file);

    if (root_tag_suffix.isNotEmpty() && extension == ".xml")
    {
        // Outside XML: only through the safe reader, and only the root tag matters.
        return qdk_app::SafeXmlReader::read_file_if_tag_matches (file, root_tag_prefix + root_tag_suffix).ok();
    }

    // The size must match to the byte: with 300 expected, a file of 299 bytes is hidden. An ".xml"
    // file that skipped the branch above fails here on its extension.
    return extension == ".syx" && expected_sysex_size >= 0 && file.getSize() == (juce::int64) expected_sysex_size;
}

void FileBrowserComponent::selectionChanged()
{
    juce::FileBrowserComponent::selectionChanged();
    // With nothing selected, choose receives an empty File, which its first branch handles without
    // trying to read it.
    choose (getNumSelectedFiles() > 0 ? getSelectedFile (0) : juce::File());
}

void FileBrowserComponent::choose (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
    {
        if (auto* state = app != nullptr ? app->get_app_state() : nullptr)
            state->set_setting (audition_path_key, file.getFullPathName(), true);
        return;
    }

    auto* patch = presets != nullptr ? presets->get_temp_preset (0) : nullptr;
    if (patch == nullptr)
        return;

    // Any extension but ".xml" takes the SysEx route. If loading fails, nothing is sent and the
    // listener hears nothing.
    const bool ok = extension_of (file) != ".xml" ? audition_sysex (file, *patch) : audition_xml (file, *patch);
    if (!ok)
        return;

    send_to_edit_slot (*patch);
    if (listener != nullptr)
        listener->file_auditioned (patch->get_name (false, false));
}

bool FileBrowserComponent::audition_sysex (const juce::File& file, qdk_midi::Preset& patch)
{
    const int header = juce::jmax (0, patch.image.layout.header_length);
    const int data = juce::jmax (0, patch.image.layout.length);
    // One closing byte follows header and data. With a header of 7 and 100 data bytes, 108 bytes
    // are expected and bytes 7 to 106 become the image. Clamping negative lengths to 0 keeps the
    // copy range from running backwards.
    const int expected = header + data + 1;

    auto bytes = qdk_midi::FileIO::read_file_bytes (file, expected, {}, false, {});
    if (bytes == nullptr)
        return false;

    patch.image.data.assign (bytes.get() + header, bytes.get() + header + data);
    patch.load_from_sysex_buffer (true, false, -1);
    patch.load_gui ({});
    return true;
}

bool FileBrowserComponent::audition_xml (const juce::File& file, qdk_midi::Preset& patch)
{
    if (!qdk_midi::FileIO::read_preset_xml (file, &patch, false))
        return false;

    patch.load_gui ({});
    // The SysEx route starts from the image, this one from the patch's values, so the image has to
    // be written before send_to_edit_slot reads it.
    patch.write_to_sysex_buffer (false, false);
    return true;
}

void FileBrowserComponent::send_to_edit_slot (qdk_midi::Preset& patch)
{
    // A patch without services is not sent, yet choose still reports it as auditioned.
    if (auto* services = patch.get_services())
        services->send_edit_patch (patch.image.data);
}

juce::MessageBoxOptions FileBrowserComponent::transfer_question (int target) const
{
    auto* source = presets != nullptr ? presets->get_temp_preset (0) : nullptr;
    auto* destination = presets != nullptr ? presets->get (target, false) : nullptr;
    const auto destination_name = destination != nullptr ? destination->get_name (true, false) : juce::String();
    const auto source_name = source != nullptr ? source->get_name (false, false) : juce::String();

    return BrowserDialogs::question ("Transfer",
                                     "Replace the contents of: " + destination_name + " with " + source_name + "?");
}

void FileBrowserComponent::do_transfer (int target)
{
    // Checked before asking, so no question appears for a slot or source that does not exist.
    if (presets == nullptr || presets->get (target, false) == nullptr || presets->get_temp_preset (0) == nullptr)
        return;

    // The answer may arrive after the browser has been deleted; the safe pointer is null by then
    // and the answer is dropped.
    juce::Component::SafePointer<FileBrowserComponent> safe (this);
    BrowserDialogs::ask() (transfer_question (target),
                           [safe, target] (int result)
                           {
                               if (result == 1 && safe != nullptr)
                                   safe->transfer_confirmed (target);
                           });
}

void FileBrowserComponent::transfer_confirmed (int target)
{
    // Both patches are looked up again because the set may have changed while the question was
    // open.
    auto* source = presets != nullptr ? presets->get_temp_preset (0) : nullptr;
    auto* destination = presets != nullptr ? presets->get (target, true) : nullptr;
    if (source == nullptr || destination == nullptr)
        return;

    // The order counts: the copy comes first, then the image is rebuilt from it, and only then is
    // the slot saved and the listener told.
    destination->copy_from (*source, true);
    destination->write_to_sysex_buffer (false, false);
    if (app != nullptr)
        app->auto_save (target, false, true, false);
    if (listener != nullptr)
        listener->transfer_done();
}
} // namespace qdk_gui
