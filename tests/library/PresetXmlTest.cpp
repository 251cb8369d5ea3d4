/*
 * Checks how a patch travels through XML: what is written, what may be left out, and how a reader
 * restores the rest. Most tests write a patch into an element, read it into a second patch and
 * compare the two, while hand-written documents cover input that the writer would not produce.
 * Later tests go through the bank's write_entries and through files read by FileIO. Attribute
 * names depend on flags in the current application state, so those flags must be installed before
 * anything is written or read.
 */
#include "library/FileIO.h"
#include "library/Preset_Defaults_Scope.h"
#include "library/XmlValues.h"
#include "support/PresetFixture.h"

#include <climits>
#include <optional>

namespace
{
using qdk_midi::Preset;
using vx_test::FlagAppState;
using vx_test::ScopedAppState;

class PresetXmlTest : public vx_test::PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        // Installed after the base set-up and removed before the base tear-down, so the flag holds
        // during each test body. With it, attributes carry the full name, which is also what
        // xml_name returns.
        app = std::make_unique<ScopedAppState> (
            std::make_shared<FlagAppState> (juce::StringArray{"preset_storage_use_full_xml_name"}));
    }

    void TearDown() override
    {
        app.reset();
        PresetFixture::TearDown();
    }

    /** Writes the patch into a "Patch" element as the bank does. */
    static std::unique_ptr<juce::XmlElement> written (Preset& p)
    {
        auto element = std::make_unique<juce::XmlElement> ("Patch");
        element->setAttribute ("version", 1);
        // The patch writes only its content into an element that the caller supplies. The tag and
        // the version are set here, as they are not part of what write adds.
        p.write (*element);
        return element;
    }

    static std::unique_ptr<juce::XmlElement> parse (const char* text) { return juce::parseXML (juce::String (text)); }

    juce::String xml_name (const char* path) { return param (path).names.ident_name; }

    std::unique_ptr<ScopedAppState> app;
};

TEST_F (PresetXmlTest, DefaultValuesAreNotWritten)
{
    auto& p = make_preset(); // attached with reset: every value at its default
    auto element = written (p);

    auto* stored = element->getChildByName ("Parameters");
    ASSERT_NE (stored, nullptr);
    // The element itself must exist even without attributes: a reader takes its presence as the
    // sign that values were stored and that those not listed are at their defaults.
    EXPECT_EQ (stored->getNumAttributes(), 0);

    p.values["/osc1/level"] = 64;
    element = written (p);
    stored = element->getChildByName ("Parameters");
    ASSERT_EQ (stored->getNumAttributes(), 1);
    EXPECT_EQ (stored->getStringAttribute (xml_name ("/osc1/level")), "64");

    // Reading the all-default form back leaves every value at its default.
    auto& fresh = make_preset();
    fresh.values["/osc1/level"] = 3;
    // The target starts at 3, so the read has to put the default back actively. Merely skipping
    // absent attributes would leave the 3, and a patch loaded over another would keep remains of
    // it.
    fresh.read (*written (make_preset()));
    EXPECT_EQ (fresh.get_value ("/osc1/level", -1), 100);
}

TEST_F (PresetXmlTest, TextsAreWrittenAlsoWithoutIntegerValues)
{
    auto& p = make_preset();
    // With no integers at all the writer must still create the element, or the title would be lost
    // without notice.
    p.values.clear();
    p.texts["/patch/title"] = "Glass Lead";

    auto element = written (p);
    auto* stored = element->getChildByName ("Parameters");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute (xml_name ("/patch/title")), "Glass Lead");

    auto& back = make_preset();
    back.read (*element);
    EXPECT_EQ (back.get_string_value ("/patch/title"), "Glass Lead");
}

TEST_F (PresetXmlTest, XySlotsRoundTripWithTheirOwnRanges)
{
    auto& p = make_preset();
    // Slot 2 uses id 0, the smallest assigned id. It has to be told apart from an unassigned slot,
    // whose id is -1.
    p.xy_slots[2] = {0, 20, 30, false};
    p.xy_slots[3] = {5, 10, 90, true};

    auto element = written (p);
    auto* xy = element->getChildByName ("XY");
    ASSERT_NE (xy, nullptr);

    struct Attribute
    {
        const char* name;
        const char* value;
    } expected[] = {{"id_3", "6"}, {"min_3", "10"}, {"max_3", "90"}, {"inv_3", "1"},
                    {"id_2", "1"}, {"min_2", "20"}, {"max_2", "30"}, {"inv_2", "0"}};

    // Ids are written one higher than they are held, so 5 becomes "6" and 0 becomes "1". The slot
    // numbers in the attribute names are not shifted: slot 3 is "id_3".
    for (const auto& a : expected)
        EXPECT_EQ (xy->getStringAttribute (a.name), a.value) << a.name;

    EXPECT_FALSE (xy->hasAttribute ("id_0"));

    auto& back = make_preset();
    back.read (*element);
    EXPECT_TRUE (back.xy_slots[3] == p.xy_slots[3]);
    EXPECT_TRUE (back.xy_slots[2] == p.xy_slots[2]);
    EXPECT_EQ (back.xy_slots[0].id, -1);
}

TEST_F (PresetXmlTest, XyReadingRules)
{
    // The cases separate three situations: a listed slot takes its id less one, so "3" gives 2,
    // while a stored 0 stays 0 and does not become -1. Unlisted slots keep their ids, unless a
    // Parameters element shows that the patch was stored in full, which clears them.
    struct Case
    {
        const char* what;
        const char* document;
        int expected_id_0, expected_id_1;
    } cases[] = {
        {"an id of 0 reads as 0", "<Patch><XY id_0=\"0\" min_0=\"1\" max_0=\"2\"/></Patch>", 0, 7},
        {"Parameters with an empty XY clears every slot", "<Patch><Parameters/><XY/></Patch>", -1, -1},
        {"neither element leaves the slots", "<Patch/>", 4, 7},
        {"tags are matched without regard to case", "<Patch><xy id_1=\"3\"/></Patch>", 4, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& p = make_preset();
        p.xy_slots[0].id = 4;
        p.xy_slots[1].id = 7;

        p.read (*parse (c.document));

        EXPECT_EQ (p.xy_slots[0].id, c.expected_id_0);
        EXPECT_EQ (p.xy_slots[1].id, c.expected_id_1);
        // Even an empty element counts as a load. Otherwise the patch could be fetched from the
        // bank's folder again later, over what was just set.
        EXPECT_TRUE (p.loaded);
    }
}

TEST_F (PresetXmlTest, ABankOfAllPartsPatchesWritesNeitherXyNorVMacros)
{
    auto& first = make_preset();
    // Set on the first patch only. The second patch is refused its slots and macro names as well,
    // so the first patch of the bank decides for all of them.
    first.all_parts = true;
    first.xy_slots[0].id = 1;
    first.vmacro_names.set (0, "Macro");

    auto element = written (first);
    EXPECT_EQ (element->getChildByName ("XY"), nullptr);
    EXPECT_EQ (element->getChildByName ("VMacros"), nullptr);
    // Writing alone also leaves the patch marked as loaded.
    EXPECT_TRUE (first.loaded);

    auto& second = make_preset();
    second.read (*parse ("<Patch><XY id_0=\"3\"/><VMacros name_0=\"X\"/></Patch>"));
    EXPECT_EQ (second.xy_slots[0].id, -1);
    EXPECT_EQ (second.vmacro_names[0], "");
}

TEST_F (PresetXmlTest, SysexChunksAreKeptOnlyWhereARawRegionStarts)
{
    // Only address 100 starts a raw region. The writer puts out both chunks, and the reader is the
    // one that drops the chunk at 7, whose start it does not recognise.
    services.raw_starts = {100};
    auto& p = make_preset();
    p.sysex_chunks = {{100, {1, 2, 3}}, {7, {9}}};

    auto element = written (p);
    auto* sysex = element->getChildByName ("Sysex");
    ASSERT_NE (sysex, nullptr);
    EXPECT_EQ (sysex->getNumChildElements(), 2);

    auto& back = make_preset();
    back.read (*element);
    ASSERT_EQ (back.sysex_chunks.size(), 1u);
    EXPECT_EQ (back.sysex_chunks[0].start, 100);
    EXPECT_EQ (back.sysex_chunks[0].data, (std::vector<juce::uint8>{1, 2, 3}));
}

TEST_F (PresetXmlTest, StoredBinaryIsDecodedOnlyAsFarAsItsCharactersReach)
{
    // What the framework writes reads back byte for byte, at every length around a character group.
    for (size_t size = 0; size < 20; ++size)
    {
        juce::MemoryBlock original (size);
        for (size_t i = 0; i < size; ++i)
            original[i] = (char) (i * 37 + 200);

        juce::MemoryBlock back;
        ASSERT_TRUE (qdk_midi::decode_stored_base64 (original.toBase64Encoding(), back)) << size;
        EXPECT_TRUE (size == 0 ? back.isEmpty() : back == original) << size; // empty blocks hold no pointer to compare
    }

    // A byte count from the file is never trusted past the characters that follow it.
    const struct
    {
        const char* text;
        bool accepted;
        size_t size;
    } cases[] = {
        {"3.AQID", true, 3},
        {"4.AQID", false, 0},
        {"-1.AQID", false, 0},
        {"2000000000.AQID", false, 0},
        {"99999999999.A", false, 0},
        {"AQID", false, 0},
        {"0.", true, 0},
        {"2.A Q\nI", true, 2},
        {"1.", false, 0},
    };

    // Each character carries six bits. Four of them hold 24 bits, enough for the 3 bytes in
    // "3.AQID" but not for the 32 bits that "4.AQID" claims. In "2.A Q\nI" three characters give
    // 18 bits for the 16 needed, and the white space is passed over. A refused text must leave the
    // output empty.
    for (const auto& c : cases)
    {
        juce::MemoryBlock out;
        EXPECT_EQ (qdk_midi::decode_stored_base64 (c.text, out), c.accepted) << c.text;
        EXPECT_EQ (out.getSize(), c.size) << c.text;
    }

    // Through a patch, as a patch file, favourites, the browser or a host project reach it.
    services.raw_starts = {1};
    auto& p = make_preset();
    // Both chunks name an accepted start, so they can only be dropped because their data does not
    // decode. The read itself goes on.
    p.read (*parse ("<Patch version=\"1\"><Sysex><Data start=\"1\" data=\"-1.AQID\"/>"
                    "<Data start=\"1\" data=\"2000000000.AQID\"/></Sysex></Patch>"));
    EXPECT_TRUE (p.sysex_chunks.empty());
}

TEST_F (PresetXmlTest, ShortNamesAreQualifiedByTheItemTag)
{
    // Without the full-name flag the document holds short names; the reader puts the bank's item
    // tag and an underscore in front. "/osc1/level" is "Osc1_Level" in full, "Level" short.
    app.reset();
    // The earlier scope is ended first, so the two application states do not overlap and the new
    // one is in force for both the writing and the reading below.
    ScopedAppState short_names (std::make_shared<FlagAppState> (juce::StringArray{}));
    ASSERT_EQ (xml_name ("/osc1/level"), "Osc1_Level");

    struct Case
    {
        const char* item_tag;
        int expected;
    } cases[] = {{"Osc1", 64}, {"Patch", 100}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item_tag);
        // The second argument is the item tag that the reader joins to the short name. "Osc1" and
        // "Level" give "Osc1_Level", which exists. "Patch" gives "Patch_Level", which matches no
        // parameter here, so the value stays at its default of 100.
        qdk_midi::Presets osc_bank ("Oscs", c.item_tag, "Oscs", 16, 1);
        auto& p = *osc_bank.attach_preset (std::make_unique<Preset> (&params.engine, 0, "Saw", "Zorva Patch"), true);
        p.values["/osc1/level"] = 64;

        auto element = written (p);
        EXPECT_EQ (element->getChildByName ("Parameters")->getStringAttribute ("Level"), "64");

        auto& back =
            *osc_bank.attach_preset (std::make_unique<Preset> (&params.engine, 1, "Back", "Zorva Patch"), true);
        back.read (*element);
        EXPECT_EQ (back.get_value ("/osc1/level", -1), c.expected);
    }
}

TEST_F (PresetXmlTest, AFullPatchComparesEqualAfterARoundTrip)
{
    // The configuration has to be set before either patch is made, since both need motion and
    // sequence objects for the comparison.
    services.with_config = true;
    services.config.motion_flag = 1;
    services.config.sequencer_flag = 1;
    services.config.steps = 3;

    auto& p = make_preset ("Glass Lead");
    p.values["/osc1/level"] = 64;
    p.values["/osc1/wave"] = 2;
    p.values["/arp/stepoffset"] = -12;
    p.values["/patch/tempo"] = 140;
    p.texts["/patch/title"] = "Shimmer";
    p.xy_slots[0] = {2, 0, 127, false};
    p.xy_slots[5] = {7, 5, 60, true};
    p.vmacro_names.set (0, "Bright");
    p.vmacro_names.set (7, "Wide");
    p.motion->lanes[0].param = 3;
    p.motion->lanes[0].smooth = false;
    p.motion->lanes[0].values[5] = 42;
    p.sequence->tracks[2].steps[1] = {60, 100, 50, true};
    p.sequence->bpm = 98.5f;

    juce::XmlElement list ("List");
    // Goes through the bank, which adds the name and index that the patch's own write does not put
    // there, and wraps the patch in an element for the bank.
    bank.write_entries (list, p.index, 1);
    ASSERT_EQ (list.getNumChildElements(), 1);
    auto* bank_element = list.getChildElement (0);
    ASSERT_EQ (bank_element->getTagName(), "ZorvaPatches"); // "new_auto_save" is off here
    auto* element = bank_element->getChildByName ("Patch");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("name"), "Glass Lead");
    EXPECT_EQ (element->getIntAttribute ("index"), p.index);
    EXPECT_EQ (element->getIntAttribute ("version"), 1);
    EXPECT_FALSE (element->hasAttribute ("type"));

    // Through text, as a file would carry it.
    auto reparsed = juce::parseXML (element->toString());
    ASSERT_NE (reparsed, nullptr);

    // The name is handed over at construction and the index is deliberately a different one, 99,
    // so the later comparison covers content and not position. The bank takes ownership, and the
    // reference stays usable through it.
    auto fresh = std::make_unique<Preset> (&params.engine, 99, reparsed->getStringAttribute ("name"), "Zorva Patch");
    auto& back = *bank.attach_preset (std::move (fresh), true);
    back.read (*reparsed);

    EXPECT_EQ (back.name, p.name);
    EXPECT_EQ (back.texts, p.texts);
    EXPECT_EQ (back.xy_slots, p.xy_slots);
    EXPECT_EQ (back.vmacro_names, p.vmacro_names);
    EXPECT_EQ (back.motion->lanes[0].values, p.motion->lanes[0].values);
    EXPECT_EQ (back.sequence->tracks[2].steps[1].note, 60);
    EXPECT_FLOAT_EQ (back.sequence->bpm, 98.5f);

    // The values match for every stored parameter, written or left at the default.
    for (auto* parameter : params.set().params)
        EXPECT_EQ (back.get_value (parameter->name, -1), p.get_value (parameter->name, -1)) << parameter->name;
}

TEST_F (PresetXmlTest, WriteEntriesPutsPatchesDirectlyIntoTheParentWithNewAutoSave)
{
    // Replaces the fixture's state by one that holds both flags. The full-name flag must be
    // repeated, because the new state does not inherit from the old one.
    app.reset();
    ScopedAppState flags (
        std::make_shared<FlagAppState> (juce::StringArray{"preset_storage_use_full_xml_name", "new_auto_save"}));
    bank.set_type_text ("Zorva Patch");

    for (const char* n : {"One", "Two", "Three"})
        make_preset (n);

    juce::XmlElement parent ("Parent");
    // Start 1 with count 5 asks for the indexes 1 to 5, of which only 1 and 2 exist.
    bank.write_entries (parent, 1, 5); // indexes past the last patch are skipped

    ASSERT_EQ (parent.getNumChildElements(), 2);
    EXPECT_EQ (parent.getChildElement (0)->getTagName(), "Patch");
    EXPECT_EQ (parent.getChildElement (0)->getStringAttribute ("name"), "Two");
    EXPECT_EQ (parent.getChildElement (1)->getStringAttribute ("type"), "Zorva Patch");

    // Counts and starts at the ends of the int range write what lies inside the bank.
    struct Range_Case
    {
        int start, count, written;
    };
    // Start 1 plus INT_MAX does not fit an int, so the end cannot be computed by plain addition.
    // Start -1 with count 3 covers -1, 0 and 1 and writes the last two, while a negative count
    // writes none.
    for (const auto& c : {Range_Case{1, INT_MAX, 2}, Range_Case{INT_MAX, INT_MAX, 0}, Range_Case{0, INT_MIN, 0},
                          Range_Case{INT_MIN, INT_MAX, 0}, Range_Case{-1, 3, 2}, Range_Case{2, -1, 0}})
    {
        juce::XmlElement range ("Parent");
        bank.write_entries (range, c.start, c.count);
        EXPECT_EQ (range.getNumChildElements(), c.written) << c.start << " + " << c.count;
    }

    // A bank without patches must leave the parent untouched, with no empty wrapper added.
    qdk_midi::Presets empty ("Empty", "Patch", "Patches", 16, 1);
    juce::XmlElement untouched ("Parent");
    empty.write_entries (untouched, 0, 4);
    EXPECT_EQ (untouched.getNumChildElements(), 0);
}

TEST_F (PresetXmlTest, WriteEntriesLoadsAPatchNeverLoadedFromTheBankFolder)
{
    vx_test::ScopedTempHome home;
    auto folder = home.folder().getChildFile ("patches");
    ASSERT_TRUE (folder.createDirectory());
    bank.set_folder (folder);

    auto& p = make_preset ("On Disk");
    // The precondition of the test: a patch already marked as loaded would be written from memory,
    // and the file would not be opened.
    ASSERT_FALSE (p.loaded);
    folder.getChildFile ("Patch_" + juce::String (p.index) + ".xml")
        .replaceWithText ("<Voxarelle-ZorvaPatches><Patch index=\"0\" name=\"On Disk\" version=\"1\">"
                          "<Parameters " +
                          xml_name ("/osc1/level") + "=\"33\"/></Patch></Voxarelle-ZorvaPatches>");

    juce::XmlElement parent ("Parent");
    bank.write_entries (parent, p.index, 1);

    EXPECT_TRUE (p.loaded);
    // The 33 exists only in the file, while the default is 100, so the bank must have read the
    // file before it wrote the entry.
    EXPECT_EQ (p.get_value ("/osc1/level", -1), 33);
}
} // namespace

namespace
{
class PresetDocumentTest : public PresetXmlTest
{
protected:
    // Writes the bytes unchanged, with no conversion through a string class, so that a broken
    // UTF-8 sequence reaches the reader as it is. Each call overwrites the same file.
    juce::File file_with (const std::string& bytes)
    {
        auto file = home.folder().getChildFile ("Patch_0.xml");
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    vx_test::ScopedTempHome home;
};

TEST_F (PresetDocumentTest, ReadPresetXmlChecksTheDocumentAndRenamesThePatch)
{
    const auto level = xml_name ("/osc1/level").toStdString();
    const std::string body = "<Parameters " + level + "=\"33\"/>";

    // A document is accepted when its root belongs to this bank and holds a single patch element,
    // compared without regard to case. A refused one must leave the patch as it was, so the
    // expected name stays "Old".
    struct Case
    {
        const char* what;
        std::string document;
        bool accepted;
        const char* name_after;
    } cases[] = {
        {"the bank's root",
         "<Voxarelle-ZorvaPatches><Patch index=\"9\" name=\"Read\">" + body +
             "</Patch>"
             "</Voxarelle-ZorvaPatches>",
         true, "Read"},
        {"root with the item tag, any case",
         "<voxarelle-zorvapatches-patch><PATCH name=\"Cased\">" + body + "</PATCH></voxarelle-zorvapatches-patch>",
         true, "Cased"},
        {"no name attribute", "<Voxarelle-ZorvaPatches><Patch>" + body + "</Patch></Voxarelle-ZorvaPatches>", true, ""},
        {"processing instruction inside the patch",
         "<Voxarelle-ZorvaPatches><Patch name=\"PI\">" + body + "<?a?>b</Patch></Voxarelle-ZorvaPatches>", true, "PI"},
        {"broken lead byte at the end", "<Voxarelle-ZorvaPatches><Patch name=\"X\">" + body + "\xfe", false, "Old"},
        {"a bare Patch root", "<Patch name=\"X\">" + body + "</Patch>", false, "Old"},
        {"another bank's root", "<Voxarelle-Tunings><Patch name=\"X\"/></Voxarelle-Tunings>", false, "Old"},
        {"two elements", "<Voxarelle-ZorvaPatches><Patch name=\"X\"/><Patch/></Voxarelle-ZorvaPatches>", false, "Old"},
        {"child is not a patch", "<Voxarelle-ZorvaPatches><Tuning name=\"X\"/></Voxarelle-ZorvaPatches>", false, "Old"},
        {"not XML", "Patch", false, "Old"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& p = make_preset ("Old");
        const auto file = file_with (c.document);

        // An accepted document without a name sets the name to an empty string and does not keep
        // "Old".
        EXPECT_EQ (qdk_midi::FileIO::read_preset_xml (file, &p, false), c.accepted);
        EXPECT_EQ (p.name, c.name_after);
        // The default of 100 after a refusal shows that no value from a partly read document got
        // through. That matters for the broken lead byte, which comes after a valid value.
        EXPECT_EQ (p.get_value ("/osc1/level", -1), c.accepted ? 33 : 100);
        EXPECT_EQ (p.index, bank.get_count() - 1); // the document's index is not read back
        EXPECT_TRUE (file.existsAsFile());
    }

    EXPECT_FALSE (
        qdk_midi::FileIO::read_preset_xml (home.folder().getChildFile ("missing.xml"), &make_preset(), false));
}

TEST_F (PresetDocumentTest, AFileReadsTheValuesItsElementHoldsWhateverTheirOrder)
{
    // A file's stored values are read from the document itself, and during a bank load each name's
    // parameter is remembered by its place: files may still list them in any order, with names
    // no parameter has among them.
    const auto level = xml_name ("/osc1/level").toStdString();
    const auto title = xml_name ("/patch/title").toStdString();

    // Integers are read leniently: " 7x" skips the space, takes the 7 and stops at the letter.
    // Entities in texts have to be resolved, so "&amp;" arrives as a plain ampersand.
    struct Case
    {
        const char* what;
        std::string stored;
        int level_after;
        const char* title_after;
    } cases[] = {
        {"in order", "<Parameters " + level + "=\"33\" Unknown=\"5\" " + title + "=\"A &amp; B\"/>", 33, "A & B"},
        {"turned round", "<Parameters " + title + "=\"Pad\" " + level + "=\" 7x\"/>", 7, "Pad"},
        {"a name of none", "<Parameters Unknown=\"1\"/>", 100, ""},
        {"no values", "<Sysex/>", 100, ""},
    };

    for (const bool bank_load : {false, true})
    {
        // The optional lets one loop run both with and without a scope. It lives across all the
        // cases, so the reversed file meets the positions remembered from the file in the usual
        // order, which is where a wrong match would show.
        std::optional<qdk_midi::Preset_Defaults_Scope> shared;

        if (bank_load)
            shared.emplace();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (bank_load ? ", bank load" : ""));
            const auto document = "<Voxarelle-ZorvaPatches><Patch name=\"N\" version=\"1\">" + c.stored +
                                  "</Patch></Voxarelle-ZorvaPatches>";

            auto& from_file = make_preset ("Old");
            // Both patches start with the same old text, so a difference between the two readers
            // in keeping or removing it would be noticed.
            from_file.texts["/patch/title"] = "Kept?";
            ASSERT_TRUE (qdk_midi::FileIO::read_preset_xml (file_with (document), &from_file, false));
            EXPECT_EQ (from_file.get_value ("/osc1/level", -1), c.level_after);

            auto& from_element = make_preset ("Old");
            from_element.texts["/patch/title"] = "Kept?";
            // The parsed document is a temporary that lasts until the end of the statement, long
            // enough for the read. The child of the root is passed, as read expects the patch
            // element itself.
            from_element.read (*juce::parseXML (juce::String::fromUTF8 (document.c_str()))->getFirstChildElement());
            EXPECT_TRUE (from_file.values == from_element.values);
            EXPECT_EQ (from_file.texts, from_element.texts);
            EXPECT_EQ (from_file.get_string_value ("/patch/title"), from_element.get_string_value ("/patch/title"));

            // For cases without a title only the agreement of the two readers is required, and it
            // is checked above. An explicit text is compared when the case names one.
            if (c.title_after[0] != 0)
                EXPECT_EQ (from_file.get_string_value ("/patch/title"), c.title_after);
        }
    }
}
} // namespace
