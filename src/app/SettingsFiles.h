#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

namespace qdk_app
{
/** The one way the system opens a properties file (the standalone program's ".settings", the
    application's ".properties" and ".startup").

    JUCE's PropertiesFile parses its file in its constructor, and again parses every stored value
    that looks like XML when it saves, with the framework's own XML parser. So the file is read
    through SafeXmlReader first: a file it refuses is moved aside (kept, never deleted), a line goes
    to the log and the program starts with defaults; a file it reads is written back in the form
    the framework itself writes, when it is not already in that form, so that the framework's
    parser only ever sees text its own writer made. Message thread.
*/
struct SettingsFiles
{
    enum class Check
    {
        missing,    // no file yet: the first save creates it
        accepted,   // read; already in the framework's own form
        rewritten,  // read and written back in the framework's own form
        unwritable, // read, but it could not be written back: left as it is, used from memory
        moved_aside // damaged: renamed, see damaged_name
    };

    /** The most keys a file may hold. The framework finds a key by comparing it with every key
        held, so each costs more the more there are; the program stores a few hundred. A file with
        more is refused as damaged, and a new key past the count is refused (with a line in the
        log) while the program runs, so that the program never writes a file it would refuse.
    */
    static constexpr int max_keys = 4096;

    /** Makes the file safe to hand to a PropertiesFile, as described above. */
    static Check check (const juce::File& file);

    /** The framework's save hands every stored value to its own XML parser, which hangs on some
        text (a processing instruction inside an element) and may expand a document type. So a
        value is kept only in a form that parser reads safely: text in which it can find no element
        as it is; a document that SafeXmlReader reads, in the framework's own written form; anything
        else with "<" in it (a damaged document, a processing instruction or document type anywhere)
        is refused, as is a document whose entities would cost the parser more than its size allows.
        Returns false when refused, with the reason in why. Any thread.
    */
    static bool value_for_file (const juce::String& value, juce::String& stored, juce::String& why);

    /** Sets the values on the file together, as PropertiesFile::setValue would one by one (each
        checked, see open), at a cost that follows their number rather than its square: a whole
        state file brings thousands. Message thread.
    */
    static void set_values (juce::PropertiesFile& file, const std::map<juce::String, juce::String>& values);

    /** The name a damaged file is kept under: "<name>.damaged", numbered when that exists. */
    static juce::File damaged_name (const juce::File& file);

    /** Checks options.getDefaultFile() and opens the PropertiesFile over it. When a damaged file
        cannot even be moved aside, the result works in memory and never touches it; a sound file
        that cannot be written back is used from memory with its values, and left as it is.

        Values set while the program runs (a restored host state, a whole-state file, a name from
        the instrument) are checked as they arrive, as value_for_file describes: one that is refused
        is not kept (the key keeps its earlier value, or goes), and a line goes to the log.
    */
    static std::unique_ptr<juce::PropertiesFile> open (const juce::PropertiesFile::Options& options);

    /** The same for a file given by path. */
    static std::unique_ptr<juce::PropertiesFile> open (const juce::File& file,
                                                       const juce::PropertiesFile::Options& options);

    /** The log lines of every file moved aside in this process, oldest first: a start-up that
        begins a new log writes the earlier ones again. Any thread.
    */
    static juce::StringArray moved_aside_log_lines();

    /** What to tell the user of the files moved aside since the last call (each told once), one
        text per file. Any thread.
    */
    static juce::StringArray take_moved_aside_notices();

private:
    /** check, also handing out the values read (in the framework's form) when they are sound. */
    static Check check_and_read (const juce::File& file, std::unique_ptr<juce::XmlElement>& values);
};
} // namespace qdk_app
