#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_midi
{
class MIDIProcessor;
class Preset;
class Presets;
} // namespace qdk_midi

namespace qdk_app
{
class AudioApp_Interface;
}

namespace qdk_gui
{
/** The Files source of a browser pane: a tree of this instrument's patch files. Choosing a file
    auditions it at once (into the pane's temporary patch 0, the editor and the instrument's edit
    slot); choosing a folder remembers it as "audition_path". do_transfer copies the auditioned
    patch into a slot after asking.

    Message thread, except isFileSuitable, which the framework's directory thread calls: it reads
    only the members set before the browser is shown, and the file.
*/
class FileBrowserComponent : public juce::FileBrowserComponent
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void file_auditioned (const juce::String& patch_name) = 0;
        virtual void transfer_done() = 0;
    };

    static constexpr auto audition_path_key = "audition_path";
    static constexpr auto root_tag_prefix = "Voxarelle-";

    FileBrowserComponent();

    /** Sets everything the browser reads; call before it is shown. */
    void bind (qdk_app::AudioApp_Interface* app, qdk_midi::Presets* presets, int expected_sysex_size,
               const juce::String& root_tag_suffix, Listener* listener);

    bool isFileSuitable (const juce::File& file) const override;
    void selectionChanged() override;

    /** Auditions a file or remembers a folder, as a choice in the tree does. */
    void choose (const juce::File& file);

    /** Asks, then copies the auditioned patch into slot target of the set. */
    void do_transfer (int target);
    /** The question do_transfer asks. */
    juce::MessageBoxOptions transfer_question (int target) const;
    /** What "Ok" does. */
    void transfer_confirmed (int target);

    qdk_app::AudioApp_Interface* app = nullptr;
    qdk_midi::Presets* presets = nullptr;
    int expected_sysex_size = -1;
    juce::String root_tag_suffix;
    Listener* listener = nullptr;

private:
    bool audition_sysex (const juce::File& file, qdk_midi::Preset& patch);
    bool audition_xml (const juce::File& file, qdk_midi::Preset& patch);
    void send_to_edit_slot (qdk_midi::Preset& patch);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowserComponent)
};
} // namespace qdk_gui
