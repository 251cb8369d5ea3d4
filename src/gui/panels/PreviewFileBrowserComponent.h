#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_midi
{
class MIDIProcessor;
class Presets;
class Preset;
} // namespace qdk_midi

namespace qdk_app
{
class AppState;
}

namespace qdk_gui
{
class Audition;

/** The audition panel's file list: this instrument's patch files in a folder tree. Selecting a
    file sends it to the instrument's edit slot at once (through the set's edit buffer), so that
    files can be heard before they come into the library; a selected folder is remembered as
    "audition_path" and the next list starts there.

    Message thread, except isFileSuitable, which the framework's directory thread calls: it reads
    only what bind set before the list is shown, and the file.
*/
class PreviewFileBrowserComponent : public juce::FileBrowserComponent
{
public:
    static constexpr int browser_flags =
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
        juce::FileBrowserComponent::useTreeView | juce::FileBrowserComponent::filenameBoxIsReadOnly;
    static constexpr const char* audition_path_key = "audition_path";

    PreviewFileBrowserComponent (qdk_midi::MIDIProcessor* processor, Audition* owner);

    /** The set whose edit buffer takes the files, the kind text that XML roots must name
        ("Voxarelle-" + kind text; empty: no XML is listed) and the size of a SysEx patch file.
    */
    void bind (qdk_midi::Presets* set, const juce::String& kind_text, int expected_sysex_size);
    void set_presets (qdk_midi::Presets* set) { presets = set; }

    bool isFileSuitable (const juce::File& file) const override;
    void selectionChanged() override;

    /** What selecting the file does; a folder or no file is remembered as the place to start. */
    void choose (const juce::File& file);

    /** Where a list starts: the remembered folder when it still exists, else the documents folder. */
    static juce::File start_folder (qdk_app::AppState* settings);

    qdk_midi::MIDIProcessor* midi_processor = nullptr;
    Audition* owner = nullptr;
    qdk_midi::Presets* presets = nullptr;
    int expected_size = -1;
    juce::String kind;
    /** The root of the set's own patch documents. */
    juce::String own_root;

private:
    qdk_app::AppState* settings() const;
    bool read_sysex (const juce::File& file, qdk_midi::Preset& edit);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewFileBrowserComponent)
};
} // namespace qdk_gui
