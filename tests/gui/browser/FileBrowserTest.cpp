// The pane's file browser (which files it lists, folders it remembers, the transfer) and the path list.

#include "BrowserFixture.h"

namespace
{
using qdk_gui::FileBrowserComponent;
using qdk_gui::PathList;

// Keeps its calls as text in order, so one comparison proves both the sequence and that nothing
// else was called.
struct Transfers : FileBrowserComponent::Listener
{
    juce::StringArray calls;
    void file_auditioned (const juce::String& n) override { calls.add ("auditioned " + n); }
    void transfer_done() override { calls.add ("done"); }
};

// The browser holds raw pointers into app and to transfers. It is declared last and therefore
// destroyed first, while both still exist; keep that order when adding members.
class FileBrowser : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        app = std::make_unique<vx_test::Browser_App> (8, 1, juce::StringArray());
        app->folder = homeFolder();
        browser = std::make_unique<FileBrowserComponent>();
        // The 10 is the exact SysEx length in bytes that the browser will list, and "Main" is the
        // part of the XML root tag after "Voxarelle-".
        browser->bind (app.get(), &app->main, 10, "Main", &transfers);
    }

    juce::File make (const juce::String& name, const juce::String& content)
    {
        auto f = homeFolder().getChildFile (name);
        f.replaceWithText (content);
        return f;
    }

    Transfers transfers;
    vx_test::Scripted_Dialogs dialogs;
    std::unique_ptr<vx_test::Browser_App> app;
    std::unique_ptr<FileBrowserComponent> browser;
};

TEST_F (FileBrowser, ListsOnlyThisInstrumentsPatchFiles)
{
    const std::tuple<const char*, juce::String, bool> files[] = {
        {"a.xml", "<Voxarelle-Main/>", true},
        {"lower.xml", "<voxarelle-main/>", true},   // the root tag ignores case
        {"caps.XML", "<Voxarelle-Main/>", false},   // the extension does not
        {"other.xml", "<Voxarelle-Other/>", false}, // another patch type
        {"broken.xml", "<Voxarelle-Main>", false},  // not a document
        {"ten.syx", juce::String::repeatedString ("x", 10), true},
        {"eleven.syx", juce::String::repeatedString ("x", 11), false},
        {"nine.SYX", juce::String::repeatedString ("x", 10), false},
        {"noextension", "<Voxarelle-Main/>", false},
    };
    // The file is written before it is judged because the content counts as well as the name:
    // a.xml and broken.xml differ in nothing but the missing end of the tag.
    for (const auto& [name, content, suitable] : files)
        EXPECT_EQ (browser->isFileSuitable (make (name, content)), suitable) << name;

    // Without a root tag no XML file is listed; without an expected size no SysEx file is.
    browser->bind (app.get(), &app->main, -1, "", &transfers);
    // Both files were accepted under the first binding and still exist, so the refusal can come
    // from nothing but the -1 and the empty tag.
    EXPECT_FALSE (browser->isFileSuitable (homeFolder().getChildFile ("a.xml")));
    EXPECT_FALSE (browser->isFileSuitable (homeFolder().getChildFile ("ten.syx")));
}

TEST_F (FileBrowser, AFolderIsRememberedAndAuditionsNothing)
{
    auto folder = homeFolder().getChildFile ("patches");
    folder.createDirectory();
    browser->choose (folder);
    EXPECT_EQ (app->settings.get_setting ("audition_path").toString(), folder.getFullPathName());
    EXPECT_TRUE (transfers.calls.isEmpty());

    // A file that does not read is not auditioned either.
    browser->choose (make ("bad.syx", "xx"));
    // "xx" is 2 bytes where 10 are expected.
    EXPECT_TRUE (transfers.calls.isEmpty());
}

TEST_F (FileBrowser, TransferAsksThenCopiesTheAuditionedPatchIntoTheSlot)
{
    // The name is put straight into the temporary preset, the place do_transfer copies from, so no
    // file has to be read first.
    app->main.get_temp_preset (0)->name = "From Disk";
    // The answer is a result code, not a button index: 0 refuses although button 0 is "Ok", and 1
    // accepts.
    dialogs.next_answer = 0;
    browser->do_transfer (5);
    ASSERT_EQ (dialogs.questions.size(), 1u);
    const auto& q = dialogs.questions[0];
    EXPECT_EQ (q.getTitle(), "Transfer");
    // The message counts slots from one and the patch names count from zero, so slot 5 reads "6:
    // Patch 5".
    EXPECT_EQ (q.getMessage(), "Replace the contents of: 6: Patch 5 with From Disk?");
    EXPECT_EQ (q.getButtonText (0), "Ok");
    EXPECT_EQ (q.getButtonText (1), "Cancel");
    EXPECT_EQ (app->main.get (5)->name, "Patch 5");
    EXPECT_TRUE (app->auto_saves.isEmpty());

    dialogs.next_answer = 1;
    browser->do_transfer (5);
    EXPECT_EQ (app->main.get (5)->name, "From Disk");
    // The entry begins with the slot written. The refused attempt left none, so the list holds
    // this one alone.
    EXPECT_EQ (app->auto_saves, juce::StringArray ("5 0 1 0"));
    EXPECT_EQ (transfers.calls, juce::StringArray ("done"));

    // A slot past the set asks nothing.
    browser->do_transfer (99);
    // Still the two questions from the refused and the accepted transfer of slot 5.
    EXPECT_EQ (dialogs.questions.size(), 2u);
}

//==============================================================================
struct Path_Calls : PathList::Listener
{
    juce::StringArray calls;
    void scan_paths() override { calls.add ("scan"); }
    void path_added (const juce::String& f) override { calls.add ("added " + f); }
    void path_removed (int i) override { calls.add ("removed " + juce::String (i)); }
};

TEST (PathListRows, RowsFollowTheFoldersAndTheirCounts)
{
    PathList list;
    Path_Calls calls;
    list.add_listener (&calls);
    list.setSize (400, 200);

    list.set_rows ({"/a", "/b"}, {12, 3});
    ASSERT_EQ (list.rows.rows.size(), 2);
    // Two rows of 20 px. The height follows the row count, down to 0 for an empty list below.
    EXPECT_EQ (list.rows.getHeight(), 40);
    EXPECT_TRUE (list.rows.rows[1]->count.isVisible());
    EXPECT_EQ (list.rows.rows[1]->count.getText(), "3");
    EXPECT_EQ (list.rows.rows[1]->getHeight(), 20);

    list.rows.rows[1]->remove_button.triggerClick();
    // triggerClick posts a message instead of calling the listener, so the loop must run before
    // the next step or the recorded order would be wrong.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    list.scan_button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // An empty choice is dropped: the list compared below has no "added" entry for it.
    list.folder_chosen ({});
    list.folder_chosen (juce::File ("/music/patches"));
    EXPECT_EQ (calls.calls, (juce::StringArray{"removed 1", "scan", "added /music/patches"}));

    // A folder without a count still gets its row, but the count label is hidden rather than
    // showing 0.
    list.set_rows ({"/a"}, {});
    EXPECT_FALSE (list.rows.rows[0]->count.isVisible());
    list.set_rows ({}, {});
    EXPECT_EQ (list.rows.getHeight(), 0);
    // calls is destroyed before list, as it was declared later, so it is taken off while it still
    // exists.
    list.remove_listener (&calls);
}
} // namespace
