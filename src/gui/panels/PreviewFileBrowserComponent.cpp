/*
 * Lists patch files and plays a selected one through the set's edit buffer. bind supplies the root
 * names and the SysEx size that isFileSuitable filters by, so no patch file is listed before it
 * has run. A selection goes from selectionChanged to choose, which fills temp preset 0 from SysEx
 * or XML, brings its values and byte image into step, loads the controls and sends the image to
 * the edit slot. Choosing a folder only stores its path, which start_folder reads when the next
 * browser is built.
 */
#include "gui/panels/PreviewFileBrowserComponent.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/SafeXmlReader.h"
#include "gui/panels/Audition.h"
#include "gui/panels/Presets_UI.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
qdk_app::AppState* settings_of (const Audition* owner)
{
    auto* application = owner != nullptr && owner->bar != nullptr ? owner->bar->get_app() : nullptr;
    return application != nullptr ? application->get_app_state() : nullptr;
}
} // namespace

juce::File PreviewFileBrowserComponent::start_folder (qdk_app::AppState* state)
{
    const auto stored = state != nullptr ? state->get_setting_or (audition_path_key, {}).toString() : juce::String();
    // The text is tested before a File is made from it, because juce::File expects an absolute
    // path. Without a state the text is empty and fails the same test.
    if (juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
        return juce::File (stored);
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

// The base is built before the owner member is set, so the start folder is found through
// settings_of and the argument; settings() would read an unset pointer here.
PreviewFileBrowserComponent::PreviewFileBrowserComponent (qdk_midi::MIDIProcessor* processor, Audition* owner_in)
    : juce::FileBrowserComponent (browser_flags, start_folder (settings_of (owner_in)), nullptr, nullptr)
    , midi_processor (processor)
    , owner (owner_in)
{
    setColour (currentPathBoxBackgroundColourId, juce::Colours::black);
    setColour (currentPathBoxTextColourId, juce::Colours::white);
    setColour (filenameBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (filenameBoxTextColourId, juce::Colours::white);
    // The boxes take their colours only when the look changes; the base built them with its own.
    lookAndFeelChanged();
    setFilenameBoxLabel ({});
}

qdk_app::AppState* PreviewFileBrowserComponent::settings() const
{
    return settings_of (owner);
}

void PreviewFileBrowserComponent::bind (qdk_midi::Presets* set, const juce::String& kind_text, int sysex_size)
{
    presets = set;
    kind = kind_text;
    // Left empty without a set, which switches off the second root test in isFileSuitable.
    own_root = set != nullptr ? qdk_midi::FileIO::document_prefix + set->get_name() : juce::String();
    expected_size = sysex_size;
}

bool PreviewFileBrowserComponent::isFileSuitable (const juce::File& file) const
{
    const auto extension = file.getFileExtension();
    if (kind.isNotEmpty() && extension == ".xml")
    {
        // The kind names the set and its item ("ZorvaPatches-Patch"); the patch files this system
        // writes carry the set's name alone as their root, and are listed too.
        const auto document = qdk_app::SafeXmlReader::read_file (file);
        if (!document.ok())
            return false;
        const auto tag = document.element->getTagName();
        return tag.equalsIgnoreCase (qdk_midi::FileIO::document_prefix + kind) ||
               (own_root.isNotEmpty() && tag.equalsIgnoreCase (own_root));
    }
    // Only the exact length passes, so a longer or cut-off file stays out. The initial
    // expected_size of -1 refuses every .syx file.
    return extension == ".syx" && expected_size > 0 && file.getSize() == (juce::int64) expected_size;
}

void PreviewFileBrowserComponent::selectionChanged()
{
    // The base updates its list of chosen files here, and the next line reads that list.
    juce::FileBrowserComponent::selectionChanged();
    choose (getNumSelectedFiles() > 0 ? getSelectedFile (0) : juce::File());
}

bool PreviewFileBrowserComponent::read_sysex (const juce::File& file, qdk_midi::Preset& edit)
{
    const auto& layout = edit.image.layout;
    const int header = juce::jmax (0, layout.header_length);
    const int data = juce::jmax (0, layout.length);
    // One byte after the data is read but not copied: a header of 8 and a length of 200 ask for
    // 209 bytes, and bytes 8 to 207 become the image.
    const int size = header + data + 1;

    auto bytes = qdk_midi::FileIO::read_file_bytes (file, size, {}, false, {});
    if (bytes == nullptr)
        return false;
    edit.image.data.assign (bytes.get() + header, bytes.get() + header + data);
    edit.load_from_sysex_buffer (true, false, -1);
    return true;
}

void PreviewFileBrowserComponent::choose (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
    {
        // With no file the stored path is empty, so the next browser starts in the documents
        // folder.
        if (auto* state = settings())
            state->set_setting (audition_path_key, file.getFullPathName(), true);
        return;
    }

    auto* edit = presets != nullptr ? presets->get_temp_preset (0) : nullptr;
    if (edit == nullptr)
        return;

    if (file.getFileExtension() != ".xml")
    {
        if (!read_sysex (file, *edit))
            return;
    }
    else
    {
        if (!qdk_midi::FileIO::read_preset_xml (file, edit, true))
            return;
        // XML fills the preset's values, so the image must be written from them before it is sent
        // below; the SysEx branch goes the other way, from image to values.
        edit->write_to_sysex_buffer (false, false);
    }

    qdk_midi::Preset::Load_Request request;
    request.reset_preset_val = true;
    edit->load_gui (request);
    if (auto* sysex = midi_processor != nullptr ? midi_processor->get_sysex_processor() : nullptr)
        sysex->send_to_edit_slot (presets->get_kind(), 0, edit->image.data.data());
    if (auto* host = owner != nullptr && owner->bar != nullptr ? owner->bar->get_host() : nullptr)
        host->refresh_after_patch_load();
}
} // namespace qdk_gui
