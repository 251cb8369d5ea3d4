/*
 * Stores up to two sequencers in one XML document and reads them back, on a given path and without
 * a dialog. Each sequencer fills its own child element under a common root. Either may be absent:
 * saving leaves out a null one, and loading skips a part if its element or its sequencer is
 * missing.
 */
#include "library/FileIO.h"
#include "library/FileIO_Texts.h"

#include "app/Storage_Interface.h"
#include "library/PatchXmlHelpers.h"
#include "platform/SafeFileWriter.h"

namespace qdk_midi
{
namespace
{
const juce::String root_tag = "Sequencer";
using namespace file_texts;
const juce::String pattern_seq_tag = "PatternSeq";
} // namespace

void FileIO::save_seq (const juce::String& path, qdk_app::Sequencer_Interface* sequencer,
                       qdk_app::PatternSequencer_Interface* pattern_sequencer, bool, bool,
                       std::function<void (bool)> done)
{
    // Leaving before the chooser keeps an existing file from being replaced by a document without
    // content.
    if (sequencer == nullptr && pattern_sequencer == nullptr)
        return;

    choose_file_to_save ("Save Seq", path, false, {}, std::move (done),
                         [sequencer, pattern_sequencer] (const juce::File& file)
                         {
                             juce::XmlElement root (root_tag);

                             // The root creates the child and owns it; the sequencer only fills it
                             // in.
                             if (sequencer != nullptr)
                                 sequencer->write (*root.createNewChildElement (seq_tag));

                             if (pattern_sequencer != nullptr)
                                 pattern_sequencer->write (*root.createNewChildElement (pattern_seq_tag));

                             if (!qdk_app::SafeFileWriter::write (file, root.toString()))
                             {
                                 show_stacking_alert (cannot_write_title, file.getFullPathName());
                                 return false;
                             }

                             return true;
                         });
}

void FileIO::load_seq (const juce::String& path, qdk_app::Sequencer_Interface* sequencer,
                       qdk_app::PatternSequencer_Interface* pattern_sequencer, bool, std::function<void (bool)> done)
{
    choose_file_to_load (
        "Load Seq", path, false,
        [sequencer, pattern_sequencer, done = std::move (done)] (juce::InputStream* in, const juce::String& name)
        {
            if (in == nullptr)
                return finish (done, false);

            // The parsed tree lives as long as this local, and root below refers into it, so both
            // sequencers must finish reading before the callback returns.
            const auto document = read_xml (*in);

            if (!document.ok())
            {
                show_stacking_alert (cannot_parse_title, name + ": " + document.error);
                return finish (done, false);
            }

            const auto& root = *document.element;

            // The tag is compared without regard to case. A foreign document brings no alert; only
            // done learns of it.
            if (!root.getTagName().equalsIgnoreCase (root_tag))
                return finish (done, false);

            // A part that is missing leaves its sequencer as it was, and the load still counts as
            // a success.
            if (const auto* seq = patch_xml::find_child (root, seq_tag); seq != nullptr && sequencer != nullptr)
                sequencer->read (*seq);

            if (const auto* pattern = patch_xml::find_child (root, pattern_seq_tag);
                pattern != nullptr && pattern_sequencer != nullptr)
                pattern_sequencer->read (*pattern);

            finish (done, true);
        });
}
} // namespace qdk_midi
