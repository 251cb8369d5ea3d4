// Readers of bank archives, SysEx bank files and SysEx files, driven through their entry points.
#include "FuzzEntries.h"

#include "editions/zorva/PatchImage.h"
#include "editions/zorva/SysexProtocol.h"
#include "editions/zorva/Zorva_BankArchive.h"
#include "app/SafeXmlTree.h"
#include "library/AttributesDB.h"
#include "library/BrowserDB.h"
#include "library/FileIO.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "support/FakeDialogs.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace vx_fuzz
{
namespace
{
/** Answers every chooser with the input file and every question with "Ok". */
struct Answering
{
    explicit Answering (const juce::File& f)
        : file (f)
    {
        qdk_midi::FileIO::set_dialogs (dialogs);
    }
    ~Answering() { qdk_midi::FileIO::set_dialogs (nullptr); }

    void answer()
    {
        if (auto open = std::exchange (dialogs->pending_open, {}))
            open (juce::URL (file));
        if (auto question = std::exchange (dialogs->pending_answer, {}))
            question (1);
    }

    juce::File file;
    std::shared_ptr<vx_test::FakeDialogs> dialogs = std::make_shared<vx_test::FakeDialogs>();
};

/** Two banks of the archive's size, patches without a processor (nothing is decoded). */
std::unique_ptr<qdk_midi::Presets> archive_banks()
{
    namespace archive = qdk_vx::Zorva::bank_archive;
    auto bank = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", 2 * archive::slot_count, 1, 2);

    for (int i = 0; i < 2 * archive::slot_count; ++i)
        bank->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "Init", "Zorva Patch"), false);

    return bank;
}
} // namespace

namespace
{
void zorva_archive (const uint8_t* data, size_t size)
{
    static auto bank = archive_banks();
    juce::MemoryInputStream in (data, size, false);
    check (qdk_vx::Zorva::read_bank_archive (nullptr, false, {}, in, -1, bank.get(), 1) == 0);

    // Only the chosen bank (slots 128 to 255) is touched, and never past the image.
    for (int i = 0; i < bank->get_count(); ++i)
    {
        const auto& image = bank->get (i)->image.data;
        check (i < qdk_vx::Zorva::bank_archive::slot_count
                   ? image.empty()
                   : image.empty() || (int) image.size() == qdk_vx::Zorva::patch_image::length);
    }

    qdk_midi::Preset patch (nullptr, 0, "Init", "Zorva Patch");
    juce::MemoryInputStream again (data, size, false);
    const auto loaded = qdk_vx::Zorva::load_archive_entry (again, patch, size > 0 ? data[0] : 0);
    check (!loaded || (int) patch.image.data.size() == qdk_vx::Zorva::patch_image::length);
}

void sysex_bank (const uint8_t* data, size_t size)
{
    // A bank of two 8-byte images: messages of 9 bytes, a valid file of 18.
    constexpr int image_length = 8;
    qdk_midi::Presets bank ("ZorvaPatches", "Patch", "Patches", 2, 1);

    for (int i = 0; i < 2; ++i)
    {
        auto* p = bank.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "Init", "Zorva Patch"), false);
        p->image.layout.configure (1, 0, image_length, 1, 4, "Init");
        p->image.data.assign ((size_t) image_length, 0);
    }

    Answering answering (file_with ("bank.syx", data, size));
    int last = -1;
    qdk_midi::FileIO::load_sysex_bank ("syx", &bank, false, nullptr, false, 1, [&last] (int r) { last = r; });
    answering.answer();
    // -1: the frame could not open the file (an empty one, for instance) and called nothing.
    check (last == -1 || last == 0 || (last == 1 && size == 2 * (image_length + 1)));

    for (int i = 0; i < 2; ++i)
        check ((int) bank.get (i)->image.data.size() == image_length);

    // The folder reader takes files by their leading number, only of the message's size.
    const auto folder = work_folder().getChildFile ("folder");
    folder.createDirectory();
    file_with ("folder/1 - a.syx", data, size);
    qdk_midi::FileIO::read_sysex_folder (folder.getFullPathName(), &bank,
                                         [size] (bool loaded) { check (!loaded || size == image_length + 1); });
}

void sysex_file (const uint8_t* data, size_t size)
{
    const auto header = qdk_vx::Zorva::Protocol::get_header (false);
    const auto accepted = qdk_midi::FileIO::is_complete_sysex (data, size, header);
    check (!accepted || (data[0] == qdk_vx::Zorva::Protocol::sysex_start &&
                         data[size - 1] == qdk_vx::Zorva::Protocol::sysex_end && size >= header.size() + 2));

    Answering answering (file_with ("dump.syx", data, size));
    int calls = 0;
    qdk_midi::FileIO::load_sysex_file (
        "syx", nullptr, false,
        [&] (unsigned char* block, int count)
        {
            ++calls;
            // Without a processor no header is asked for.
            check ((block != nullptr) == qdk_midi::FileIO::is_complete_sysex (data, size, {}));
            check (block == nullptr || (count == (int) size && std::memcmp (block, data, size) == 0));
            delete[] block;
        });
    answering.answer();
    check (calls <= 1);
}

/** A browser database file: read whole or not at all, queried with every filter at once, and
    written back in a form that reads again to the same packs and entries.
*/
void browser_db (const uint8_t* data, size_t size)
{
    // Read as the program loads it, through the checked view; the written form goes back through
    // the framework's element.
    const auto parsed = qdk_app::SafeXmlTree::parse (data, size);
    qdk_audio_app::BrowserDB db (nullptr, nullptr, "browserdb", "db");

    if (parsed.ok())
        db.read_db_document (parsed.root());

    const auto entry_count = [] (const qdk_audio_app::BrowserDB& d)
    {
        int n = 0;
        for (const auto& pack : d.get_packs (true))
            n += pack.fromLastOccurrenceOf ("(", false, false).getIntValue();
        return n;
    };

    db.add_user_filter ("F", 3, 0, {{"a", 0, {}}, {"b", 15, {}}, {"c", 40, {}}}, "f");
    db.set_flags (size % 2 == 1, size % 3 == 1);

    for (const int rating : {-3, -2, -1, 0, 4})
    {
        const auto result = db.query (-1, size > 0 ? data[0] % 20 - 1 : -1, -1, rating, -1, "a", {{"F", 1}});
        check (result.rating_counts.size() == 6 && result.filter_counts.size() == 1);
        check (result.category_counts.size() <= qdk_audio_app::BrowserDB::category_count);
        check (result.genre_counts.size() <= qdk_audio_app::BrowserDB::genre_count);
        check (result.ids.size() == result.names.size() && result.names.size() == result.notes.size());
    }

    for (int pack = 0; pack <= db.get_pack_count() + 1 && pack < 4; ++pack)
        db.query (-1, -1, -1, -3, pack, {}, {});

    const auto text = db.make_db_document()->toString();
    const auto again = qdk_app::SafeXmlReader::parse (text);
    check (again.ok());
    qdk_audio_app::BrowserDB copy (nullptr, nullptr, "browserdb", "db");
    check (copy.read_db_document (*again.element));
    copy.set_flags (db.get_use_user_category(), db.get_use_user_genre());
    check (copy.get_pack_count() == db.get_pack_count());
    check (entry_count (copy) == entry_count (db));
}

/** A patch attributes file: read once, written so that it reads back to the same records. */
void attributes_db (const uint8_t* data, size_t size)
{
    qdk_midi::AttributesDB db;
    db.file = file_with ("ZorvaPatches_custom.xml", data, size).getFullPathName();
    db.read();
    check (db.loaded);

    db.records["Extra"].extras["bad key/with space"] = "x";
    db.records["Extra"].extras["/patch/colour"] = "red";
    db.file = work_folder().getChildFile ("written_custom.xml").getFullPathName();
    check (db.write());
    check (qdk_app::SafeXmlReader::read_file (juce::File (db.file)).ok());

    qdk_midi::AttributesDB back;
    back.file = db.file;
    back.read();

    for (const auto& [name, record] : back.records)
    {
        auto it = db.records.find (name);
        check (it != db.records.end());
        check (record.category == it->second.category && record.genre == it->second.genre &&
               record.rating == it->second.rating);
        check (record.extras.size() <= it->second.extras.size());
    }
}
} // namespace

std::vector<Target> with_bank_file_targets (std::vector<Target> list)
{
    list.push_back ({"zorva_archive", zorva_archive});
    list.push_back ({"sysex_bank", sysex_bank});
    list.push_back ({"sysex_file", sysex_file});
    list.push_back ({"browser_db", browser_db});
    list.push_back ({"attributes_db", attributes_db});
    return list;
}
} // namespace vx_fuzz
