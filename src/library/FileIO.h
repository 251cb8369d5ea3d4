#pragma once

#include "app/SafeXmlTree.h"
#include "app/SafeXmlReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qdk_app
{
class AudioApp_Interface;
class MIDIProcessor_Interface;
class Sequencer_Interface;
class PatternSequencer_Interface;
} // namespace qdk_app

namespace qdk_midi
{
class Preset;
class Presets;

/** Turns the bytes of a file of another format into a patch image: (data, byte count, flag, three
    integer out-values, flag out-value, text out-value). Returns a block made with new[] that the
    caller takes over, or null when the data cannot be converted. The frame ignores the out-values.
*/
using Sysex_Converter =
    std::function<unsigned char*(const unsigned char*, int, bool, int&, int&, int&, bool&, juce::String&)>;

/** A patch file read and checked but not yet put into a patch: the part of reading a patch that
    touches no patch, so that several files can be read at once on other threads. The document is
    kept as read, without an element tree: the patch reads its values straight from it.
*/
struct Parsed_Preset_File
{
    juce::File file;
    bool opened = false; // false when the file is missing or cannot be opened
    qdk_app::SafeXmlTree document;
};

/** The frame of every patch-library file operation: asynchronous choosers with continuations, the
    alert that reports outcomes, and whole-file reading and writing.

    Message thread only, apart from show_alert, which posts itself there. The dialogs and alerts go
    through one Dialogs object, replaceable so that every file operation runs headless in tests.
*/
class FileIO
{
public:
    /** What a chooser is asked to show. */
    struct ChooserRequest
    {
        juce::String title;
        juce::File initial;
        juce::String patterns;
        int flags = 0; // juce::FileBrowserComponent::FileChooserFlags
    };

    /** Shows the choosers and alerts. Each call returns at once and answers later, on the message
        thread: an empty location, file or folder when the user cancelled.
    */
    struct Dialogs
    {
        virtual ~Dialogs() = default;

        virtual void open_file (const ChooserRequest&, std::function<void (const juce::URL&)> answer) = 0;
        virtual void save_file (const ChooserRequest&, std::function<void (const juce::File&)> answer) = 0;
        virtual void choose_folder (const ChooserRequest&, std::function<void (const juce::File&)> answer) = 0;
        virtual void show_alert (const juce::MessageBoxOptions&, std::function<void()> dismissed) = 0;

        /** A question: the answer is the index of the button pressed, counted from 1 so that
            the last button also answers 0 when the window is closed. Dialogs that cannot ask
            answer as if cancelled.
        */
        virtual void ask (const juce::MessageBoxOptions&, std::function<void (int)> answer)
        {
            if (answer)
                answer (0);
        }
    };

    /** Replaces the dialogs (tests); null brings back the platform's native ones. */
    static void set_dialogs (std::shared_ptr<Dialogs> dialogs);

    // The builders: what each chooser and alert shows.
    static ChooserRequest open_request (const juce::String& title, const juce::String& pattern);
    static ChooserRequest save_request (const juce::String& title, const juce::File& initial,
                                        const juce::String& pattern);
    static ChooserRequest folder_request (const juce::String& title, const juce::String& patterns);
    static juce::MessageBoxOptions alert_options (const juce::String& title, const juce::String& message);

    /** "xml" becomes "*.xml"; a pattern that already begins with "*." stays as it is. */
    static juce::String normalise_pattern (const juce::String& pattern);

    /** The display name of an opened location: the text after its last "/", unescaped. */
    static juce::String display_name (const juce::URL& location);

    /** With the dialog flag the second argument is a file-type pattern and the user picks the
        file; without it, it is the file's full path, and the reader runs before this returns
        (nothing happens when the file cannot be opened). The reader gets the stream and the
        file's display name (dialog) or the full path (no dialog).
    */
    static void choose_file_to_load (const juce::String& title, const juce::String& pattern_or_path, bool dialog,
                                     std::function<void (juce::InputStream*, const juce::String&)> reader);

    /** The writer writes the chosen file; its result goes to the completion callback. Save
        dialogs open in the folder of the last file chosen in one during this run.
    */
    static void choose_file_to_save (const juce::String& title, const juce::String& pattern_or_path, bool dialog,
                                     const juce::String& default_name, std::function<void (bool)> completion,
                                     std::function<bool (const juce::File&)> writer);

    /** The continuation always runs: with the chosen folder's full path, or "" when cancelled. */
    static void choose_dir (const juce::String& title, const juce::String& patterns,
                            std::function<void (const juce::String&)> continuation);

    /** Where the next save dialog opens; the documents folder until a save dialog chooses a file. */
    static juce::File last_save_folder();

    /** Writes the whole file through the safe writer: a failed write leaves the old file as it was,
        shows "Cannot open for writing" and returns false.
    */
    static bool write_file_bytes (const juce::File& file, const void* data, int size);

    /** Reads a file of exactly expected_size bytes (optionally through a header check or a
        converter). Null when the size differs or the file cannot be opened (with an alert when
        asked) or when the data is refused.
    */
    static std::unique_ptr<unsigned char[]> read_file_bytes (const juce::File& file, int expected_size,
                                                             const std::vector<unsigned char>& header, bool alert,
                                                             const Sysex_Converter& converter);

    /** Cuts expected_size bytes from start_offset (-1 means 0) out of the whole stream, after the
        header check (an empty header asks for exactly expected_size bytes instead). Null when
        refused or when the data is too short for the header or the cut.
    */
    static std::unique_ptr<unsigned char[]> read_patch_image (juce::InputStream& stream, int expected_size,
                                                              const std::vector<unsigned char>& header,
                                                              int start_offset, const Sysex_Converter& converter);

    //============================================================================== patch documents
    /** The single-patch document of the patch: root "Voxarelle-" + its bank's name, one "Patch"
        element with "index", "name", "version" and, when the bank has one, "type", then the body.
        Writing the body marks the patch loaded. Null for a patch without a bank.
    */
    static std::unique_ptr<juce::XmlElement> make_preset_document (Preset& preset);

    /** "A005-Brass_Pad": the patch's number text, "-", its plain name with slashes made "_". */
    static juce::String default_preset_file_name (const Preset& preset);

    /** Saves the patch's document. With the dialog the user picks a file for the pattern, and the
        outcome is shown; without it the document goes to path_or_pattern at once, silently.
        Without the dialog any thread (the background loader writes missing patch files).
    */
    static void write_preset_xml (const juce::String& path_or_pattern, int unused, Preset* preset, bool use_dialog,
                                  std::function<void (bool)> done);

    enum class Read_Result
    {
        read,
        cannot_open,
        refused // not XML, not a document of the patch's bank, or not exactly one "Patch"
    };

    /** Reads a single-patch document into the patch (renaming it, not its image); true when read.
        A file that cannot be opened is reported when asked; a refused one never is. Any thread.
    */
    static bool read_preset_xml (const juce::File& file, Preset* preset, bool report);

    /** The same, telling why it failed; with report a refused document is shown too. Any thread. */
    static Read_Result read_preset_file (const juce::File& file, Preset* preset, bool report);

    /** Reads and checks a patch file without a patch. Any thread. */
    static Parsed_Preset_File parse_preset_file (const juce::File& file);

    /** read_preset_file with the reading done beforehand by parse_preset_file. Any thread. */
    static Read_Result read_preset_file (const Parsed_Preset_File& parsed, Preset* preset, bool report);

    //============================================================================== lists and state
    /** Writes the bank's entries under root_tag to path, no dialog; a failed write leaves the old
        file, shows "Cannot open for writing" and reports false.
    */
    static void save_presets (const juce::String& path, const juce::String& root_tag, Presets* bank, bool unused,
                              std::function<void (bool)> done);

    /** Reads a patch list file whose root is root_tag into the bank. A file that does not open
        leaves done uncalled and the bank unchanged.
    */
    static void load_presets (const juce::String& path, const juce::String& root_tag, Presets* bank, bool unused,
                              std::function<void (bool)> done);

    /** Writes the application's whole state, rooted in its name. The MIDI processor's
        save-settings switch is left at with_settings and its SysEx part as it was.
    */
    static void save_all (const juce::String& path_or_pattern, qdk_app::AudioApp_Interface* app, bool with_settings,
                          bool use_dialog, bool unused, std::function<void (bool)> done);

    /** Reads a whole-state file into the application. */
    static void load_all (const juce::String& path_or_pattern, qdk_app::AudioApp_Interface* app, bool with_settings,
                          bool use_dialog, std::function<void (bool)> done);

    //============================================================================== single patches, sequencers, banks
    /** Loads a single-patch document chosen by the user into the patch (name, not image). */
    static void load_single (const juce::String& pattern, Preset* preset, bool unused, std::function<void (bool)> done);

    /** Loads a SysEx file of exactly header + image + 1 bytes into the patch's image and values. */
    static void load_single_sysex (const juce::String& pattern, Preset* preset, bool unused,
                                   std::function<void (bool)> done);

    /** Saves the patch as the single-patch dump of the processor's engine; fails when it makes none. */
    static void save_single_sysex (const juce::String& pattern, qdk_app::MIDIProcessor_Interface* processor,
                                   Preset* preset, bool unused, std::function<void (bool)> done);
    /** Whether the processor's engine makes the single-patch dump that save_single_sysex writes. */
    static bool makes_single_dump (qdk_app::MIDIProcessor_Interface* processor, Preset& preset);

    /** The patch's motion or step-sequence data to and from a document of its own. */
    static void load_single_motion (const juce::String& pattern, Preset* preset, bool unused,
                                    std::function<void (bool)> done);
    static void load_single_synth_seq (const juce::String& pattern, Preset* preset, bool unused,
                                       std::function<void (bool)> done);
    static void save_single_motion (const juce::String& pattern, Preset* preset, bool unused,
                                    std::function<void (bool)> done);
    static void save_single_synth_seq (const juce::String& pattern, Preset* preset, bool unused,
                                       std::function<void (bool)> done);

    /** Writes the sequencers' state to path (nothing at all when both are null). */
    static void save_seq (const juce::String& path, qdk_app::Sequencer_Interface* sequencer,
                          qdk_app::PatternSequencer_Interface* pattern_sequencer, bool unused1, bool unused2,
                          std::function<void (bool)> done);

    /** Reads a sequencer document into the sequencers given; a file that does not open calls nothing. */
    static void load_seq (const juce::String& path, qdk_app::Sequencer_Interface* sequencer,
                          qdk_app::PatternSequencer_Interface* pattern_sequencer, bool unused,
                          std::function<void (bool)> done);

    /** Saves slots first .. first + count - 1 (-1: 0 and the whole bank) as one bank file or as a
        bank folder of one document per slot.
    */
    static void save_bank (const juce::String& path_or_pattern, qdk_app::AudioApp_Interface* unused, Presets* bank,
                           bool folder_form, bool use_dialog, int first_slot, int slot_count,
                           std::function<void (bool)> done, bool announce);

    /** Loads a bank file (into target_bank, -1: the slots it names) or a bank folder. With confirm
        the user is asked first, and every loaded slot is auto-saved.
    */
    static void load_bank (const juce::String& path_or_pattern, qdk_app::AudioApp_Interface* unused, Presets* bank,
                           bool folder_form, bool use_dialog, int target_bank, std::function<void (bool)> done,
                           bool confirm);

    /** One document per slot, named by bank_folder_file_name; done (false) when any failed. */
    static void write_bank_folder (const juce::String& folder, Presets* bank, int first_slot, int slot_count,
                                   std::function<void (bool)> done);

    /** Reads every "N - ....xml" of the folder into slot N - 1; done (true) when one was read. */
    static void read_bank_folder (const juce::String& folder, Presets* bank, std::function<void (bool)> done);

    /** "1 - Init P1.xml": the slot number and the patch name, made one safe file name. */
    static juce::String bank_folder_file_name (const Preset& preset);

    /** The number a bank-folder file name begins with, read as atoi reads it but saturating. */
    static int leading_number (const juce::String& file_name);

    //============================================================================== SysEx banks and files
    /** Saves slots first .. first + count - 1 (-1: from 0, every slot) as one SysEx bank file or, in
        folder form, as one "N - Name.syx" file per slot. The chosen file is only replaced once the
        new content exists; nothing to write is reported. Nothing happens without a bank.
    */
    static void save_sysex_bank (const juce::String& pattern, Presets* bank, bool folder,
                                 qdk_app::MIDIProcessor_Interface* processor, bool unused, int first, int count,
                                 std::function<void (bool)> done);

    /** Loads a whole SysEx bank file (after the user's "Ok"), or a SysEx folder, into the bank's
        patch images and values. done gets 0 when the file is refused or the question is asked, then
        1 once the bank is loaded; a folder gives 1 when a file was loaded.
    */
    static void load_sysex_bank (const juce::String& pattern, Presets* bank, bool folder,
                                 qdk_app::MIDIProcessor_Interface* processor, bool unused, int target_bank,
                                 std::function<void (int)> done);

    /** Hands over the bytes of a SysEx file the user picks, only when it is nothing but complete
        F0 ... F7 messages that begin with the instrument's header. The block (new[]) belongs to the
        receiver; null and 0 when refused.
    */
    static void load_sysex_file (const juce::String& pattern, qdk_app::MIDIProcessor_Interface* processor, bool unused,
                                 std::function<void (unsigned char*, int)> done);

    /** done is called once: true only when every slot of the range was written. */
    static void write_sysex_folder (const juce::String& folder, Presets* bank,
                                    qdk_app::MIDIProcessor_Interface* processor, int first, int count,
                                    std::function<void (bool)> done);

    /** done(true) when at least one file of the folder was loaded into its slot. */
    static void read_sysex_folder (const juce::String& folder, Presets* bank, std::function<void (bool)> done);

    /** True when the bytes are one or more complete SysEx messages, each F0, the header, data
        bytes below 0x80 and F7, with nothing before, between or after them.
    */
    static bool is_complete_sysex (const unsigned char* bytes, size_t size, const std::vector<unsigned char>& header);

    /** The bytes of one slot's message in a SysEx bank file or folder file: header, image and one
        closing byte. -1 when the bank has no first patch.
    */
    static int sysex_message_length (Presets& bank);

    /** The answer to "install the downloaded update?". On Windows a confirmed, verified installer
        starts and the standalone program quits; elsewhere nothing is ever started and the user is
        shown where the installer was saved. True when the installer was started.
    */
    static bool installer_answer (int result, const juce::String& installer_path, bool standalone,
                                  std::function<bool (const juce::File&)> verify, std::function<void()> quit);

    /** Titles and texts of the SysEx and installer alerts. */
    static constexpr const char* save_sysex_bank_title = "Save Sysex Bank";
    static constexpr const char* save_sysex_folder_title = "Save Sysex Folder";
    static constexpr const char* load_sysex_bank_title = "Load Sysex Bank";
    static constexpr const char* load_sysex_folder_title = "Load Sysex Folder";
    static constexpr const char* invalid_sysex_bank_title = "Not a valid sysex bank file";
    static constexpr const char* invalid_sysex_file_title = "Not a valid sysex file";
    static constexpr const char* installer_saved_title = "Update Downloaded";

private:
    /** Opens a document "Voxarelle-" + prefix + "-" + tag and hands over its first child tag
        (null when it failed, after saying why).
    */
    static void load_single_xml (const juce::String& pattern, const juce::String& prefix, const juce::String& tag,
                                 bool unused, std::function<void (juce::XmlElement*)> continuation);

    /** Reads a whole stream as an outside document, bounded like every other. */
    static qdk_app::SafeXmlReader::Result read_xml (juce::InputStream& stream);

    /** Reads a whole stream as an outside document kept for reading only, bounded the same way. */
    static qdk_app::SafeXmlTree read_xml_document (juce::InputStream& stream);

    /** Calls done, when there is one, with ok. */
    static void finish (const std::function<void (bool)>& done, bool ok);

public:
    /** The document prefix of every bank's files. */
    static constexpr const char* document_prefix = "Voxarelle-";

    /** Header bytes with these values match any byte, or end the comparison. */
    static constexpr unsigned char header_any_byte = 0xFF;
    static constexpr unsigned char header_end = 0xFE;

    /** The time allowed to open a chosen location. */
    static constexpr int open_timeout_ms = 10000;

    /** One alert at a time: a request while one is open is dropped. Any thread. */
    static void show_alert (const juce::String& title, const juce::String& message);

    /** An alert that may stack on others. Any thread, like show_alert. */
    static void show_stacking_alert (const juce::String& title, const juce::String& message);

    /** Tells of the files a folder load left out because their names are not valid UTF-8 (as the
        folder listing shows them): one "Cannot open for reading" alert naming each. Nothing when
        there are none. Any thread.
    */
    static void report_unreadable_names (const juce::File& folder, const juce::StringArray& names);

private:
    /** Writes the element as a document; the subject word names it in the dialog's alerts. */
    static void save_single_xml (const juce::String& path_or_pattern, const juce::String& subject,
                                 const juce::String& default_name, const juce::XmlElement& element, bool use_dialog,
                                 std::function<void (bool)> done);

    static Read_Result read_preset_document (const Parsed_Preset_File& parsed, Preset* preset, bool report_open,
                                             bool report_refused);

    static Dialogs& dialogs();
};
} // namespace qdk_midi
