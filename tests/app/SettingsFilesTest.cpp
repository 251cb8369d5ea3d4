#include "app/Log.h"
#include "app/SettingsFiles.h"
#include "support/AllocationCounter.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_app::SettingsFiles;
using Check = SettingsFiles::Check;

class SettingsFilesTest : public vx_test::TempHome
{
protected:
    juce::File write (const juce::String& file_name, const std::string& bytes)
    {
        auto file = homeFolder().getChildFile (".Voxarelle-Zorva").getChildFile (file_name);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    static std::unique_ptr<juce::PropertiesFile> open (const juce::File& file)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return SettingsFiles::open (file, options);
    }

    static juce::MemoryBlock bytes_of (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    static juce::String log_text()
    {
        qdk_app::Log::flush();
        return qdk_app::Log::default_file().loadFileAsString();
    }
};

const char* settings_files[] = {"Voxarelle-Zorva.settings", "Voxarelle-Zorva.properties", "Voxarelle-Zorva.startup"};

// Each input reaches the framework's parser through a settings file unless the check stops it.
TEST_F (SettingsFilesTest, TheFrameworksFaultsNeverReachItsParser)
{
    for (const auto* name : settings_files)
    {
        SCOPED_TRACE (name);

        // Well-formed: read, the processing instruction ignored, and written back in the form the
        // framework's own parser reads safely.
        auto file = write (name, "<PROPERTIES><?a?>b<VALUE name=\"midi_port_0\" val=\"ZORVASYNTH KB\"/></PROPERTIES>");
        auto settings = open (file);
        EXPECT_EQ (settings->getValue ("midi_port_0"), "ZORVASYNTH KB");
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_FALSE (file.loadFileAsString().contains ("<?a?>"));
        settings = nullptr;

        // Damaged: kept aside byte for byte, logged, defaults.
        const std::string damaged = "<PROPERTIES>\xfe";
        file = write (name, damaged);
        const auto aside = SettingsFiles::damaged_name (file);
        settings = open (file);
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (bytes_of (aside), juce::MemoryBlock (damaged.data(), damaged.size()));
        EXPECT_TRUE (log_text().contains (file.getFullPathName() + " is damaged"));

        // The program's next save writes a fresh file and leaves the kept one alone.
        settings->setValue ("k", "v");
        EXPECT_TRUE (settings->save());
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (bytes_of (aside), juce::MemoryBlock (damaged.data(), damaged.size()));
        settings = nullptr;
        aside.deleteFile();
        file.deleteFile();
    }
}

TEST_F (SettingsFilesTest, ValuesSetWhileRunningReachTheSaveOnlyInAFormItsParserReadsSafely)
{
    const struct
    {
        const char* value;
        const char* stored; // null: refused
    } cases[] = {
        {"ZORVASYNTH KB", "ZORVASYNTH KB"},
        {"a < b", "a < b"},
        {"<init>", "<init>"},               // a name that only looks like XML
        {"<a><?x?>b</a>", "<a>b</a>"},      // the framework's parser loops on the original
        {"x<?xml?><a><?x?>b</a>", nullptr}, // it looks for a header anywhere
        {"<init><?x?>", nullptr},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "<a>&amp;e;</a>"}, // entities not expanded
        {"<a><b/>", "<a><b/>"},                                       // damaged, without markup: the parser gives up
        {"  <a  x='1'><!-- note --><b/></a>", "<a x=\"1\"><b/></a>"}, // its own written form
        // The framework's one-line writer breaks lines inside an element that follows text: where
        // it would, the document is refused; where it would not, it is kept.
        {"<a>t<b>u<c/>v</b>w</a>", "<a>t<b>u<c/>v</b>w</a>"},
        {"<a>t<b x='1' y='2'/></a>", "<a>t<b x=\"1\" y=\"2\"/></a>"},
        {"<a>t<b><c/></b></a>", nullptr},  // a child element after no text
        {"<a>t<b>u<c/></b></a>", nullptr}, // an end tag after a child element
        {"<a>t<b x='0123456789012345678901234567890123456789' y='01234567890123456789' z='1'/></a>", nullptr},
    };

    for (const auto& c : cases)
    {
        juce::String stored, why;
        EXPECT_EQ (SettingsFiles::value_for_file (c.value, stored, why), c.stored != nullptr) << c.value;

        if (c.stored != nullptr)
            EXPECT_EQ (stored, c.stored) << c.value;
        else
            EXPECT_TRUE (why.isNotEmpty()) << c.value;
    }

    // Set on an open file, as a restored host state or a received name is: the save returns, a
    // refused value leaves the key as it was (or without a value) and is logged.
    auto file = write (".properties", "<PROPERTIES/>");
    auto settings = open (file);
    settings->setValue ("midi_port_0", "ZORVASYNTH KB");
    settings->setValue ("midi_port_0", "x<?xml?><a><?x?>b</a>");
    settings->setValue ("tuning_name_1", "<init><?x?>");
    settings->setValue ("layout", "<a  x='1'><?x?>b</a>");
    EXPECT_TRUE (settings->save());

    EXPECT_EQ (settings->getValue ("midi_port_0"), "ZORVASYNTH KB");
    EXPECT_FALSE (settings->containsKey ("tuning_name_1"));
    EXPECT_EQ (settings->getValue ("layout"), "<a x=\"1\">b</a>");
    EXPECT_TRUE (log_text().contains ("Setting midi_port_0 refused"));
    settings = nullptr;

    settings = open (file);
    EXPECT_EQ (settings->getValue ("midi_port_0"), "ZORVASYNTH KB");
    EXPECT_EQ (settings->getValue ("layout"), "<a x=\"1\">b</a>");
}

TEST_F (SettingsFilesTest, ChecksOfFilesOfEveryShape)
{
    // A file the framework wrote itself stays as it is.
    auto file = homeFolder().getChildFile ("own.settings");
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile own (file, options);
        own.setValue ("windowX", 12);
        auto xml = juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\"/>");
        own.setValue ("audioSetup", xml.get());
        ASSERT_TRUE (own.save());
    }
    const auto before = bytes_of (file);
    EXPECT_EQ (SettingsFiles::check (file), Check::accepted);
    EXPECT_EQ (bytes_of (file), before);
    EXPECT_EQ (SettingsFiles::check (homeFolder().getChildFile ("none.settings")), Check::missing);

    struct Case
    {
        const char* what;
        std::string bytes;
        Check expected;
    } cases[] = {
        {"hand-edited layout", "<PROPERTIES>\n<VALUE name=\"a\" val=\"1\"/>\n</PROPERTIES>", Check::rewritten},
        {"value holding XML with a processing instruction",
         "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;A&gt;&lt;?x?&gt;y&lt;/A&gt;\"/></PROPERTIES>",
         Check::rewritten},
        {"value holding broken XML with a processing instruction",
         "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;A&gt;&lt;?x?&gt;y\"/></PROPERTIES>", Check::moved_aside},
        {"value holding a document type",
         "<PROPERTIES><VALUE name=\"s\" val=\"&lt;!DOCTYPE a [&lt;!ENTITY x 'y'&gt;]&gt;\"/>"
         "</PROPERTIES>",
         Check::moved_aside},
        {"value holding a document the framework cannot write on one line",
         "<PROPERTIES><VALUE name=\"audioSetup\"><A>t<B><C/></B></A></VALUE></PROPERTIES>", Check::moved_aside},
        {"another root", "<SETTINGS/>", Check::moved_aside},
        {"not XML", "PROP\x01\x02", Check::moved_aside},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file = write ("case.settings", c.bytes);
        const auto aside = SettingsFiles::damaged_name (file);
        EXPECT_EQ (SettingsFiles::check (file), c.expected);

        if (c.expected == Check::moved_aside)
        {
            EXPECT_EQ (bytes_of (aside), juce::MemoryBlock (c.bytes.data(), c.bytes.size()));
            aside.deleteFile();
            continue;
        }

        // What is left is what the framework writes: a save parses every value, and must end.
        EXPECT_EQ (SettingsFiles::check (file), Check::accepted);
        auto settings = open (file);
        settings->setValue ("touched", 1);
        EXPECT_TRUE (settings->save());
    }

    // A value that only looks like XML is kept as text.
    file = write ("case.settings", "<PROPERTIES><VALUE name=\"last\" val=\"&lt;init&gt;\"/></PROPERTIES>");
    EXPECT_EQ (open (file)->getValue ("last"), "<init>");
}
} // namespace

namespace
{
TEST_F (SettingsFilesTest, ASoundFileThatCannotBeRewrittenIsKeptAndUsedFromMemory)
{
    // Hand-edited, so it wants rewriting; the rewrite fails part-way (the tests run as root, so a
    // read-only folder would not refuse: the process may not write files longer than a few bytes).
    const std::string bytes = "<PROPERTIES>\n  <VALUE name=\"a\" val=\"1\"/>\n  <VALUE name=\"b\">"
                              "<Setup rate=\"48000\"/></VALUE>\n</PROPERTIES>";
    const auto file = write ("kept.settings", bytes);

    std::unique_ptr<juce::PropertiesFile> settings;
    {
        vx_test::ScopedFileSizeLimit limit;
        ASSERT_TRUE (limit.is_active());
        settings = open (file);
    }

    EXPECT_EQ (bytes_of (file), juce::MemoryBlock (bytes.data(), bytes.size())) << "left as it is";
    EXPECT_FALSE (SettingsFiles::damaged_name (file).exists()) << "not taken for damaged";
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getValue ("a"), "1");
    auto setup = settings->getXmlValue ("b");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getIntAttribute ("rate"), 48000);

    settings->setValue ("a", 2);
    settings->saveIfNeeded();
    EXPECT_EQ (bytes_of (file), juce::MemoryBlock (bytes.data(), bytes.size())) << "never written over";
}

TEST_F (SettingsFilesTest, EachSettingSetCostsTheSameHoweverManyThereAre)
{
    auto settings = open (write ("many.settings", "<PROPERTIES/>"));

    // Set one by one, as a whole-state file's settings are: the work of each set must not grow
    // with the settings already held (the check used to copy every one of them per set).
    const int count = 2000;
    {
        const vx_test::Thread_Allocation_Counter counter;

        for (int i = 0; i < count; ++i)
            settings->setValue ("key_" + juce::String (i),
                                i % 100 == 0 ? juce::String ("<a x='1'/>") : juce::String (i));

        EXPECT_LT (counter.allocations(), 20 * count);
    }
    EXPECT_EQ (settings->getValue ("key_300"), "<a x=\"1\"/>");

    // After a removal the keys move: a refused value still gives way to its key's own earlier one.
    settings->removeValue ("key_10");
    settings->setValue ("key_11", "x<?xml?><a><?x?>b</a>");
    settings->setValue ("key_100", "<init><?x?>");
    EXPECT_EQ (settings->getValue ("key_11"), "11");
    EXPECT_EQ (settings->getValue ("key_100"), "<a x=\"1\"/>");
    EXPECT_EQ (settings->getAllProperties().size(), count - 1);
}

TEST_F (SettingsFilesTest, MoreKeysThanAFileMayHoldAreRefusedAndTheUsersKeysStay)
{
    const auto file_of = [this] (int keys)
    {
        juce::XmlElement root ("PROPERTIES");

        for (int i = keys; --i >= 0;)
        {
            auto* value = root.createNewChildElement ("VALUE");
            value->setAttribute ("name", "key_" + juce::String (i));
            value->setAttribute ("val", i);
        }

        return write ("keys.settings", root.toString().toStdString());
    };

    // At the limit the file is read; one key more and it is kept aside, the program starting with
    // defaults (an outside file of many thousand keys used to hold the start for minutes).
    auto file = file_of (SettingsFiles::max_keys);
    auto settings = open (file);
    EXPECT_EQ (settings->getAllProperties().size(), SettingsFiles::max_keys);

    // While the program runs, a new key past the limit is refused; known keys still change.
    settings->setValue ("one_more", 1);
    settings->setValue ("key_0", "changed");
    EXPECT_FALSE (settings->containsKey ("one_more"));
    EXPECT_EQ (settings->getValue ("key_0"), "changed");
    EXPECT_TRUE (log_text().contains ("Setting one_more refused (more than 4096 settings)"));
    settings = nullptr;

    file = file_of (SettingsFiles::max_keys + 1);
    const auto aside = SettingsFiles::damaged_name (file);
    EXPECT_EQ (SettingsFiles::check (file), Check::moved_aside);
    EXPECT_TRUE (aside.existsAsFile());
    EXPECT_TRUE (log_text().contains ("more than 4096 settings"));
}
} // namespace
