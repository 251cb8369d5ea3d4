/*
 * Tests saving and loading a single patch, a list of patches and the whole application state as
 * XML through FileIO, in a temporary home folder with faked dialogs. A call either takes a full
 * path and works at once, or opens a dialog and waits until the test answers it with pending_save.
 * Results arrive in an Outcome, and the alerts collected by the fake dialogs are compared by title
 * and order. Failures are forced with a file size limit, a read-only folder or unsuitable text,
 * and the old file or list must come through unchanged.
 */
#include "app/SafeXmlReader.h"
#include "editions/zorva/ZorvaPreset.h"
#include "library/FileIO.h"
#include "support/FakeAudioApp.h"
#include "support/FakeDialogs.h"
#include "support/PresetFixture.h"
#include "support/ScopedFileSizeLimit.h"

#include <optional>
#include <unistd.h>

namespace
{
using qdk_midi::FileIO;

/** Where a completion callback went: not called, or called with the result. */
struct Outcome
{
    std::optional<bool> result;
    std::function<void (bool)> callback()
    {
        // The lambda keeps a pointer to this Outcome, so the Outcome must stay in place until the
        // callback has run, which for a dialog save is not before pending_save. A further call
        // overwrites the earlier result.
        return [this] (bool ok) { result = ok; };
    }
};

/** An application whose state is one element and whose writing selects other SysEx parts, as the
    real one does while it writes its banks.
*/
class StateApp : public vx_test::FakeAudioApp
{
public:
    StateApp (qdk_midi::Parameters& p, vx_test::FakePresetServices& s)
        : parameters (p)
        , services (s)
    {
    }

    qdk_midi::Parameters* get_parameters() override { return &parameters; }
    void write (juce::XmlElement& e) override
    {
        // Moves away from the (1, 0) that the test selects, so the part is right afterwards only
        // if the save puts it back.
        services.select_sysex_part (1, 3);
        e.createNewChildElement ("General")->setAttribute ("level", level);
    }
    void read (const juce::XmlElement& e) override
    {
        services.select_sysex_part (1, 5);
        if (auto* general = e.getChildByName ("General"))
            level = general->getIntAttribute ("level");
        // Lets a test tell a load that was turned down before it reached the application from one
        // that was read.
        ++reads;
    }

    qdk_midi::Parameters& parameters;
    vx_test::FakePresetServices& services;
    int level = 7;
    int reads = 0;
};

class PatchDocumentsTest : public vx_test::PresetFixture
{
protected:
    /** A favourites bank of 16 patches named as given (then "<Empty>"). */
    std::unique_ptr<qdk_midi::Presets> favourites (const juce::StringArray& names = {})
    {
        auto list = std::make_unique<qdk_midi::Presets> ("Favourites", "Favourite", "Favourites", 16, 1, 1, 0);

        // An index past the end of a StringArray gives an empty string, so {"Lead", "Pad"} names
        // slots 0 and 1 and leaves slots 2 to 15 as <Empty>.
        for (int i = 0; i < 16; ++i)
            list->attach_preset (std::make_unique<qdk_midi::Preset> (
                                     &params.engine, i, names[i].isEmpty() ? "<Empty>" : names[i], "Zorva Patch"),
                                 false);
        return list;
    }

    juce::File file_with (const juce::String& name, const juce::String& text)
    {
        auto f = home.folder().getChildFile (name);
        f.replaceWithText (text);
        return f;
    }

    static juce::String text_of (const juce::File& f) { return f.loadFileAsString(); }

    vx_test::ScopedTempHome home;
    vx_test::ScopedFakeDialogs dialogs;
};

TEST_F (PatchDocumentsTest, APatchSavedThroughTheDialogOffersItsSlotAndNameAndWritesOneElement)
{
    // Slot index 4 is offered as A005, counted from one, and the slash, which would separate
    // folders in a path, becomes an underscore: A005-Brass_Pad.
    auto& p = *bank.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (nullptr, 4, "Brass/Pad", false), false);
    Outcome outcome;
    // With the dialog flag set, the first argument is the extension, which becomes the pattern
    // *.xml. Without the flag, as in the loop below, it is the full path to write.
    FileIO::write_preset_xml ("xml", 0, &p, true, outcome.callback());

    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].initial.getFileName(), "A005-Brass_Pad");
    EXPECT_EQ (dialogs->requests[0].patterns, "*.xml");

    const auto file = home.folder().getChildFile ("brass.xml");
    // Answers the waiting dialog. The write and the callback happen inside this call, so the
    // result can be checked straight after it.
    dialogs->pending_save (file);
    EXPECT_EQ (outcome.result, true);
    EXPECT_TRUE (p.loaded);
    EXPECT_EQ (dialogs->alert_titles().joinIntoString (","), "Save Patch");
    EXPECT_EQ (dialogs->alerts[0].getMessage(), "Saved brass.xml successfully");

    const auto text = text_of (file);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Inside the file the name keeps its slash and the index stays zero-based, unlike in the
    // offered file name.
    EXPECT_TRUE (text.contains ("<Patch index=\"4\" name=\"Brass/Pad\" version=\"1\""));
    const auto doc = qdk_app::SafeXmlReader::read_file (file);
    ASSERT_TRUE (doc.ok());
    EXPECT_EQ (doc.element->getTagName(), "Voxarelle-ZorvaPatches");
    EXPECT_EQ (doc.element->getNumChildElements(), 1);
    EXPECT_FALSE (doc.element->getChildByName ("Patch")->hasAttribute ("type"));

    // A failed write keeps the old file: with the dialog it says so, without it it is silent.
    for (const bool use_dialog : {true, false})
    {
        SCOPED_TRACE (use_dialog ? "dialog" : "no dialog");
        const auto before = text_of (file);
        // Drops the alerts of the successful save or of the previous pass, so that the titles
        // checked below belong to this pass alone.
        dialogs->dismiss_all();
        dialogs->alerts.clear();
        Outcome failed;
        {
            // The limit has to cover pending_save as well, because the dialog's write happens only
            // there. It is lifted before the file is read back.
            vx_test::ScopedFileSizeLimit limit;
            ASSERT_TRUE (limit.is_active());
            FileIO::write_preset_xml (use_dialog ? juce::String ("xml") : file.getFullPathName(), 0, &p, use_dialog,
                                      failed.callback());
            if (use_dialog)
                dialogs->pending_save (file);
        }
        EXPECT_EQ (failed.result, false);
        EXPECT_EQ (text_of (file), before);
        EXPECT_EQ (dialogs->alert_titles().joinIntoString (","), use_dialog ? "Cannot open for writing" : "");
    }
}

TEST_F (PatchDocumentsTest, FavouritesRoundTripInBothLayouts)
{
    for (const bool new_auto_save : {false, true})
    {
        SCOPED_TRACE (new_auto_save ? "new_auto_save" : "nested");
        // The flag picks the layout: with it the 16 Patch elements sit directly under the root,
        // without it a second Favourites element lies between and holds them.
        vx_test::ScopedAppState state (std::make_shared<vx_test::FlagAppState> (
            new_auto_save ? juce::StringArray{"new_auto_save"} : juce::StringArray{}));

        auto saved = favourites ({"Lead", "Pad"});
        // The value is read back below with -1 as its fallback, so a result of 200 means that it
        // travelled through the file.
        saved->get (1)->values["/patch/tempo"] = 200;
        const auto path = home.folder().getChildFile ("favourites.xml").getFullPathName();
        Outcome wrote;
        FileIO::save_presets (path, "Favourites", saved.get(), false, wrote.callback());
        ASSERT_EQ (wrote.result, true);

        const auto doc = qdk_app::SafeXmlReader::read_file (juce::File (path));
        ASSERT_TRUE (doc.ok());
        EXPECT_EQ (doc.element->getTagName(), "Favourites");
        const auto* first = doc.element->getFirstChildElement();
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->getTagName(), new_auto_save ? "Patch" : "Favourites");
        EXPECT_EQ ((new_auto_save ? doc.element.get() : first)->getNumChildElements(), 16);

        // A fresh list has <Empty> in each slot, so Lead and Pad can only come from the file.
        auto loaded = favourites();
        Outcome read;
        FileIO::load_presets (path, "Favourites", loaded.get(), false, read.callback());
        EXPECT_EQ (read.result, true);
        EXPECT_EQ (loaded->get (0)->name, "Lead");
        EXPECT_EQ (loaded->get (1)->name, "Pad");
        EXPECT_EQ (loaded->get (2)->name, "<Empty>");
        EXPECT_EQ (loaded->get (1)->get_value ("/patch/tempo", -1), 200) << "found by its patch name";
        EXPECT_TRUE (dialogs->alerts.empty());
    }
}

TEST_F (PatchDocumentsTest, ListLoadsThatFailReportInOrderAndChangeNothing)
{
    qdk_midi::Presets mods ("Mods", "Mod", "Mods", 16, 2, 1);
    mods.attach_preset (std::make_unique<qdk_midi::Preset> (&params.engine, 0, "Init", "Zorva Patch"), false);

    struct Case
    {
        const char* what;
        const char* text;
        // Null stands for a fresh favourites list, made anew for each case.
        qdk_midi::Presets* target;
        const char* alerts;
        bool message_has_error;
    } cases[] = {
        {"another root", "<Favs><Patch index=\"0\" name=\"X\"/></Favs>", nullptr, "Cannot Load", false},
        {"not XML", "favourites", nullptr, "Cannot parse XML,Cannot Load", true},
        {"a sub-bank without an image layout", "<Favourites><Patch index=\"0\" name=\"X\"/></Favourites>", &mods,
         "Cannot Load", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto list = favourites();
        auto* target = c.target != nullptr ? c.target : list.get();
        const auto file = file_with ("favourites.xml", c.text);
        Outcome outcome;
        FileIO::load_presets (file.getFullPathName(), "Favourites", target, false, outcome.callback());

        EXPECT_EQ (outcome.result, false);
        // Slot 0 must still have its name from before the load: Init for mods, <Empty> for a fresh
        // list.
        EXPECT_EQ (target->get (0)->name, target == &mods ? "Init" : "<Empty>");
        EXPECT_EQ (dialogs->alert_titles().joinIntoString (","), c.alerts);
        // The last alert is Cannot Load with the bare path. Text that does not parse raises an
        // earlier alert too, whose message is the path, a colon and then more text.
        EXPECT_EQ (dialogs->alerts.back().getMessage(), file.getFullPathName());
        if (c.message_has_error)
        {
            EXPECT_TRUE (dialogs->alerts[0].getMessage().startsWith (file.getFullPathName() + ": "));
        }
        dialogs->dismiss_all();
        dialogs->alerts.clear();
    }

    // A file that does not open: nothing is called, nothing is shown.
    Outcome missing;
    auto list = favourites();
    FileIO::load_presets (home.folder().getChildFile ("none.xml").getFullPathName(), "Favourites", list.get(), false,
                          missing.callback());
    EXPECT_FALSE (missing.result.has_value());
    EXPECT_TRUE (dialogs->alerts.empty());
}

TEST_F (PatchDocumentsTest, AFailedListSaveLeavesTheOldFileAndSaysSo)
{
    auto list = favourites ({"Lead"});
    const auto folder = home.folder().getChildFile ("data");
    const auto file = folder.getChildFile ("favourites.xml");
    Outcome first;
    FileIO::save_presets (file.getFullPathName(), "Favourites", list.get(), false, first.callback());
    ASSERT_EQ (first.result, true);
    const auto before = text_of (file);
    // Makes the list differ from the file, so a save that got through in spite of the limit would
    // show in the comparison.
    list->get (0)->set_name ("Changed", false);

    // Returns the optional and not a plain bool, so a save that never calls back does not pass for
    // one that reported false.
    const auto save = [&]
    {
        Outcome o;
        FileIO::save_presets (file.getFullPathName(), "Favourites", list.get(), false, o.callback());
        return o.result;
    };

    {
        vx_test::ScopedFileSizeLimit limit; // a write error part-way
        ASSERT_TRUE (limit.is_active());
        EXPECT_EQ (save(), false);
    }
    EXPECT_EQ (text_of (file), before);
    ASSERT_EQ (dialogs->alert_titles().joinIntoString (","), "Cannot open for writing");
    EXPECT_EQ (dialogs->alerts[0].getMessage(), file.getFullPathName());

    // A read-only folder refuses everyone but the superuser.
    folder.setReadOnly (true, false);
    // Asks the system whether the folder can be written: for the superuser access still answers 0,
    // and the failing save is then not tried.
    if (access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
    {
        EXPECT_EQ (save(), false);
        EXPECT_EQ (text_of (file), before);
    }
    // Write access has to come back before the last save, which shows that the earlier failures do
    // not keep the list from being saved later.
    folder.setReadOnly (false, false);
    EXPECT_EQ (save(), true);
    EXPECT_TRUE (text_of (file).contains ("Changed"));
}

TEST_F (PatchDocumentsTest, WholeStateFilesKeepTheSysexPartAndReportFailuresInOrder)
{
    StateApp app (params.set(), services);
    services.select_sysex_part (1, 0);
    const auto file = home.folder().getChildFile ("state.xml");

    Outcome saved;
    FileIO::save_all (file.getFullPathName(), &app, false, false, false, saved.callback());
    EXPECT_EQ (saved.result, true);
    EXPECT_EQ (services.sysex_part, (std::pair<int, int> (1, 0))) << "the part is put back after the write";
    EXPECT_EQ (services.save_settings, false);
    EXPECT_EQ (qdk_app::SafeXmlReader::read_file (file).element->getTagName(), "Voxarelle-Zorva");

    // Differs from the 7 in the file, so the level can return to 7 only through StateApp::read.
    app.level = 0;
    Outcome loaded;
    FileIO::load_all (file.getFullPathName(), &app, true, false, loaded.callback());
    EXPECT_EQ (loaded.result, true);
    EXPECT_EQ (app.level, 7);
    EXPECT_EQ (services.load_settings, true);
    // The read selected part (1, 5), so a load must restore the part just as a save does.
    EXPECT_EQ (services.sysex_part, (std::pair<int, int> (1, 0)));

    // Through the dialog, with the settings.
    FileIO::save_all ("xml", &app, true, true, false, saved.callback());
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].title, "Save All");
    dialogs->pending_save (file);
    EXPECT_EQ (services.save_settings, true);

    const auto before = text_of (file);
    {
        vx_test::ScopedFileSizeLimit limit;
        ASSERT_TRUE (limit.is_active());
        FileIO::save_all (file.getFullPathName(), &app, false, false, false, saved.callback());
    }
    EXPECT_EQ (saved.result, false);
    EXPECT_EQ (text_of (file), before);
    // The part must also be back at (1, 0) when the save fails.
    EXPECT_EQ (services.sysex_part, (std::pair<int, int> (1, 0)));

    const auto not_xml = file_with ("state.txt", "not a state");
    const auto other_root = file_with ("other.xml", "<Other/>");
    // Counted before the two bad loads, which must both be refused without StateApp::read being
    // called.
    const auto reads = app.reads;
    FileIO::load_all (not_xml.getFullPathName(), &app, false, false, loaded.callback());
    EXPECT_EQ (loaded.result, false);
    FileIO::load_all (other_root.getFullPathName(), &app, false, false, loaded.callback());
    EXPECT_EQ (loaded.result, false);
    EXPECT_EQ (app.reads, reads);
    // The first title comes from the size-limited save, the next two from the text that is not
    // XML, and the last from the wrong root. The successful saves and the load added none.
    EXPECT_EQ (dialogs->alert_titles().joinIntoString (","),
               "Cannot open for writing,Cannot parse XML,Cannot Load,Cannot Load");
    EXPECT_EQ (dialogs->alerts[3].getMessage(), other_root.getFullPathName());
}
} // namespace
