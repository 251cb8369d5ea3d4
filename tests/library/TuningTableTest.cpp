#include "app/AppState.h"
#include "library/TuningTable.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Bytes = std::vector<juce::uint8>;
using qdk_midi::TuningData::TuningTable;
namespace Dump = qdk_midi::TuningData::Dump;

/** The three dump bytes of one note. */
Bytes note_bytes (const Bytes& body, int note)
{
    const auto at = body.begin() + Dump::name_length + note * Dump::bytes_per_note;
    return Bytes (at, at + Dump::bytes_per_note);
}

/** A received dump after F0, as the scan hands it over: header, then the body. */
Bytes received (const Bytes& body)
{
    Bytes m{0x7E, 0x00, 0x08, 0x01, 0x01};
    m.insert (m.end(), body.begin(), body.end());
    return m;
}

bool all_seven_bit (const Bytes& body)
{
    return std::all_of (body.begin(), body.end() - 1, [] (juce::uint8 b) { return b < 0x80; }) && body.back() == 0xF7;
}

TEST (TuningTable, SettingsText)
{
    TuningTable fresh;
    EXPECT_EQ (fresh.to_text (true), ";");
    EXPECT_EQ (fresh.to_text (false), "");

    TuningTable stretch;
    stretch.set_name ("Stretch");
    stretch.set_entry (64, 63, 220);
    EXPECT_EQ (stretch.to_text (true), "Stretch;64:63:220;");
    stretch.set_entry (65, 65, 1); // its own note, but a fine offset: not the identity
    EXPECT_EQ (stretch.to_text (false), "64:63:220;65:65:1;");

    struct Case
    {
        const char* text;
        const char* name;
        const char* entries;
    };

    const Case cases[] = {
        {"X;200:1:1;7:8;", "X", "7:8:0;"},                     // note outside 0..127 ignored, missing fine 0
        {";64:63:220;", "", "64:63:220;"},                     // an unnamed table keeps its first entry
        {"X;10:200:300;11:-5:-1;", "X", "10:127:255;11:0:0;"}, // targets and fines held to their ranges
        {"X;4294967360:1:1;-1:2:2;", "X", ""},                 // no wrap-around into a valid note
        {"X;;;12:abc:7;;", "X", "12:0:7;"},                    // empty pieces skipped, text reads 0
        {"Only a name", "Only a name", ""},
        {"", "", ""},
    };

    for (const auto& c : cases)
    {
        TuningTable t;
        t.parse_text (c.text, true);
        EXPECT_EQ (t.get_name(), c.name) << c.text;
        EXPECT_EQ (t.to_text (false), c.entries) << c.text;
    }

    // A ";" in a name (a received dump can bring one) must not come back as entries.
    TuningTable odd;
    odd.set_name ("A;64:1:0");
    TuningTable back;
    back.parse_text (odd.to_text (true), true);
    EXPECT_EQ (back.get_name(), "A,64:1:0");
    EXPECT_EQ (back.to_text (false), "");

    // Without the name the text is the entry list alone.
    TuningTable entries_only;
    entries_only.set_name ("Kept");
    entries_only.parse_text ("5:6:7;", false);
    EXPECT_EQ (entries_only.to_text (true), "Kept;5:6:7;");
}

TEST (TuningTable, DumpBytes)
{
    TuningTable t;
    t.set_name ("Stretch");
    t.set_entry (64, 63, 220);
    t.set_entry (65, 65, 1);

    const auto body = t.make_tuning_dump();
    ASSERT_EQ (body.size(), 402u);
    EXPECT_EQ (note_bytes (body, 64), (Bytes{0x3F, 0x6E, 0x00}));
    EXPECT_EQ (note_bytes (body, 65), (Bytes{0x41, 0x00, 0x40}));
    EXPECT_EQ (note_bytes (body, 0), (Bytes{0x00, 0x00, 0x00}));
    EXPECT_EQ (note_bytes (body, 127), (Bytes{0x7F, 0x00, 0x00}));
    EXPECT_EQ (Bytes (body.end() - 2, body.end()), (Bytes{0x00, 0xF7})); // checksum always 0

    struct Case
    {
        const char* name;
        const char* field;
    };

    for (const auto& c : {Case{"Abc", "Abc             "}, Case{"Twenty characters!!!", "Twenty character"},
                          Case{"", "                "}})
    {
        t.set_name (c.name);
        const auto b = t.make_tuning_dump();
        EXPECT_EQ (std::string (b.begin(), b.begin() + Dump::name_length), c.field) << c.name;
    }

    // Names and targets from settings files are outside input: every byte stays below 0x80.
    TuningTable from_file;
    from_file.parse_text (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9\xe2\x82\xac;1:255:255;2:999:-3;")),
                          true);
    const auto b = from_file.make_tuning_dump();
    EXPECT_TRUE (all_seven_bit (b));
    EXPECT_EQ (std::string (b.begin(), b.begin() + 4), "?t??");
    EXPECT_EQ (note_bytes (b, 1), (Bytes{0x7F, 0x7F, 0x40}));
}

TEST (TuningTable, ReadingAReceivedDump)
{
    TuningTable sent;
    sent.set_name ("Pure");
    for (int n = 0; n < 128; ++n)
        sent.set_entry (n, 127 - n, n * 2);

    auto m = received (sent.make_tuning_dump());
    EXPECT_EQ (std::string (m.begin() + Dump::name_position, m.begin() + Dump::notes_position), "Pure            ");

    TuningTable got (nullptr, 7);
    ASSERT_TRUE (got.load_from_sysex (m.data(), (int) m.size()));
    EXPECT_EQ (got.get_name(), "Pure");
    EXPECT_EQ (got.to_text (false), sent.to_text (false));
    EXPECT_EQ (got.number, 7);
    EXPECT_EQ (got.get_entry (5).note, 5);
    EXPECT_FALSE (got.changed);

    // Every fine value survives the 14-bit fraction.
    for (int f = 0; f <= 255; ++f)
    {
        TuningTable one;
        one.set_entry (0, 0, f);
        const auto dump = received (one.make_tuning_dump());
        TuningTable back;
        ASSERT_TRUE (back.load_from_sysex (dump.data(), (int) dump.size()));
        ASSERT_EQ (back.get_entry (0).fine, f);
    }

    // The name ends at its first 0 byte, after trailing spaces went.
    m[Dump::name_position + 2] = 0;
    ASSERT_TRUE (got.load_from_sysex (m.data(), (int) m.size()));
    EXPECT_EQ (got.get_name(), "Pu");

    // A message cut before its last note is not read at all.
    TuningTable untouched;
    EXPECT_FALSE (untouched.load_from_sysex (m.data(), Dump::minimum_count - 1));
    EXPECT_FALSE (untouched.load_from_sysex (nullptr, 1000));
    EXPECT_EQ (untouched.to_text (true), ";");
}

TEST (TuningTable, EachDumpHasItsOwnBuffer)
{
    TuningTable a, b;
    a.set_name ("A");
    b.set_name ("B");
    a.set_entry (10, 11, 12);
    b.set_entry (20, 21, 22);
    const auto expected_a = a.make_tuning_dump();
    const auto expected_b = b.make_tuning_dump();
    ASSERT_NE (expected_a, expected_b);

    // The message thread and a transfer thread build dumps at the same time.
    std::atomic<int> wrong{0};
    auto build = [&wrong] (const TuningTable& t, const Bytes& expected)
    {
        for (int i = 0; i < 500; ++i)
            if (t.make_tuning_dump() != expected)
                ++wrong;
    };

    std::thread other (build, std::cref (b), std::cref (expected_b));
    build (a, expected_a);
    other.join();
    EXPECT_EQ (wrong.load(), 0);
}

TEST (TuningTable, StoredInTheSettings)
{
    qdk_app::AppState settings ("Voxarelle-Zorva", "Zorva", "Zorva", 0, {});

    TuningTable t (&settings, 3);
    t.set_entry (1, 2, 3);
    t.load_from_settings(); // no key: nothing changes
    EXPECT_EQ (t.to_text (true), ";1:2:3;");

    t.set_name ("Mine");
    t.save_to_settings();
    EXPECT_EQ (settings.get_setting ("tuning_3").toString(), "Mine;1:2:3;");

    settings.set_setting ("tuning_3", "Other;9:8:7;", false);
    t.load_from_settings(); // the stored table replaces every entry
    EXPECT_EQ (t.to_text (true), "Other;9:8:7;");

    // A whole copy takes settings and number; a content copy keeps its own.
    TuningTable elsewhere (nullptr, 9);
    elsewhere.copy_contents_from (t);
    EXPECT_EQ (elsewhere.number, 9);
    EXPECT_EQ (elsewhere.settings, nullptr);
    EXPECT_EQ (elsewhere.to_text (true), "Other;9:8:7;");
    elsewhere = t;
    EXPECT_EQ (elsewhere.number, 3);
    EXPECT_EQ (elsewhere.settings, &settings);
}
} // namespace
