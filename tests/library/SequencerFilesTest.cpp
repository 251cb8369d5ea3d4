/*
 * Saves and loads sequencer state through FileIO and checks the file, the reported outcome and the
 * alerts. Small sequencers that hold one number show whether their state was written, restored or
 * left alone. Results are checked right after each call, so FileIO has to call back before it
 * returns. An outcome without a value means that the callback was not called.
 */
#include "app/SafeXmlReader.h"
#include "app/Storage_Interface.h"
#include "library/FileIO.h"
#include "support/FakeDialogs.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TestFixtures.h"

#include <optional>

namespace
{
using qdk_midi::FileIO;

using vx_test::Outcome;

/** A sequencer whose whole state is one number. */
template <typename Interface> struct NumberSequencer final : Interface
{
    explicit NumberSequencer (int n)
        : number (n)
    {
    }
    void write (juce::XmlElement& e) override { e.setAttribute ("number", number); }
    // The fallback of -1 makes an element without a number differ from the values the tests use.
    void read (const juce::XmlElement& e) override { number = e.getIntAttribute ("number", -1); }
    int number;
};
using Sequencer = NumberSequencer<qdk_app::Sequencer_Interface>;
using PatternSequencer = NumberSequencer<qdk_app::PatternSequencer_Interface>;

class SequencerFilesTest : public vx_test::MessageLoop
{
protected:
    // Replaces the one file the tests share, so its earlier content is gone after each call.
    juce::File file_with (const juce::String& text)
    {
        file.replaceWithText (text);
        return file;
    }

    vx_test::ScopedTempHome home;
    vx_test::ScopedFakeDialogs dialogs;
    // Built from home, which must therefore be declared above it.
    juce::File file = home.folder().getChildFile ("seq_auto_save.xml");
};

TEST_F (SequencerFilesTest, EachSequencerIsStoredAndRestoredOnlyWhenGiven)
{
    // Nothing to save: the old file stays and nobody is called.
    file_with ("old");
    Outcome nothing;
    FileIO::save_seq (file.getFullPathName(), nullptr, nullptr, false, false, nothing.callback());
    EXPECT_FALSE (nothing.result.has_value());
    EXPECT_EQ (file.loadFileAsString(), "old");

    PatternSequencer pattern (5);
    Outcome saved;
    FileIO::save_seq (file.getFullPathName(), nullptr, &pattern, false, false, saved.callback());
    EXPECT_EQ (saved.result, true);
    const auto doc = qdk_app::SafeXmlReader::read_file (file);
    ASSERT_TRUE (doc.ok());
    EXPECT_EQ (doc.element->getTagName(), "Sequencer");
    // The sequencer passed as null leaves no element behind, not even an empty one; the load below
    // depends on that.
    ASSERT_EQ (doc.element->getNumChildElements(), 1);
    EXPECT_EQ (doc.element->getFirstChildElement()->getTagName(), "PatternSeq");

    Sequencer sequencer (1);
    // Cleared so that the 5 expected after loading can come from nowhere but the file.
    pattern.number = 0;
    Outcome loaded;
    FileIO::load_seq (file.getFullPathName(), &sequencer, &pattern, false, loaded.callback());
    EXPECT_EQ (loaded.result, true);
    EXPECT_EQ (sequencer.number, 1) << "no Seq element: the sequencer keeps its state";
    EXPECT_EQ (pattern.number, 5);

    // Both, read back from a root in lower case; with no sequencers it reads nothing and succeeds.
    file_with ("<sequencer><seq number=\"8\"/><PatternSeq number=\"9\"/></sequencer>");
    FileIO::load_seq (file.getFullPathName(), &sequencer, &pattern, false, loaded.callback());
    EXPECT_EQ (loaded.result, true);
    EXPECT_EQ (sequencer.number, 8);
    EXPECT_EQ (pattern.number, 9);
    // Removes the earlier true, which would otherwise satisfy the next check even without a
    // callback.
    loaded.result.reset();
    FileIO::load_seq (file.getFullPathName(), nullptr, nullptr, false, loaded.callback());
    EXPECT_EQ (loaded.result, true);
    EXPECT_TRUE (dialogs->alerts.empty());
}

TEST_F (SequencerFilesTest, FailuresAreReportedAsTheyHappen)
{
    Sequencer sequencer (1);
    Outcome outcome;

    // A missing file is passed over in silence, with neither callback nor alert. This runs first
    // because the calls below share the outcome and give it a value.
    FileIO::load_seq (home.folder().getChildFile ("missing.xml").getFullPathName(), &sequencer, nullptr, false,
                      outcome.callback());
    EXPECT_FALSE (outcome.result.has_value());

    // Well-formed XML with the wrong root fails without an alert; text that can't be parsed, as in
    // the next step, raises one that names the file.
    file_with ("<Other><Seq number=\"3\"/></Other>");
    FileIO::load_seq (file.getFullPathName(), &sequencer, nullptr, false, outcome.callback());
    EXPECT_EQ (outcome.result, false);
    EXPECT_TRUE (dialogs->alerts.empty());

    file_with ("<Sequencer>");
    FileIO::load_seq (file.getFullPathName(), &sequencer, nullptr, false, outcome.callback());
    EXPECT_EQ (outcome.result, false);
    ASSERT_EQ (dialogs->alert_titles().joinIntoString (","), "Cannot parse XML");
    EXPECT_TRUE (dialogs->alerts[0].getMessage().startsWith (file.getFullPathName() + ": "));
    EXPECT_EQ (sequencer.number, 1);

    {
        vx_test::ScopedFileSizeLimit limit;
        ASSERT_TRUE (limit.is_active());
        FileIO::save_seq (file.getFullPathName(), &sequencer, nullptr, false, false, outcome.callback());
    }
    EXPECT_EQ (outcome.result, false);
    // The failed save must leave the earlier content whole instead of a cut or empty file.
    EXPECT_EQ (file.loadFileAsString(), "<Sequencer>");
    // Alerts are not cleared in this test, so the failed write is the second in the list, at index
    // 1.
    EXPECT_EQ (dialogs->alert_titles().joinIntoString (","), "Cannot parse XML,Cannot open for writing");
    EXPECT_EQ (dialogs->alerts[1].getMessage(), file.getFullPathName());
}
} // namespace
