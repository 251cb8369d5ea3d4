/*
 * Checks the store of user layout pages and their snapshots, which is kept in the settings as
 * comma-separated text. Loading turns the keys into pages of cells; saving a page, renaming and
 * storing a snapshot write keys back. The tests cover both directions, by setting a key before a
 * load or by loading a second store from the same settings. The recall test follows stored values
 * further, into the parameters and the MIDI bytes sent. A store has no pages until load has been
 * called.
 */
#include "app/ProcessFlags.h"
#include "midi/UserLayout.h"
#include "support/MidiIoFixture.h"

#include <gtest/gtest.h>

using qdk_midi::Layout_Item;
using qdk_midi::UserLayout;

namespace
{
// Keeps the global phone flag on for one scope. The destructor sets it to false and does not
// restore an earlier value, so these scopes must not be nested.
struct ScopedPhoneLayout
{
    ScopedPhoneLayout() { qdk_app::layout_phone = true; }
    ~ScopedPhoneLayout() { qdk_app::layout_phone = false; }
};
} // namespace

class UserLayoutStore : public vx_test::MidiIoFixture
{
protected:
    qdk_app::AppState& settings() { return app.state; }

    // Each call builds a new store from the current settings, so a second call shows what the
    // first store really wrote.
    std::unique_ptr<UserLayout> loaded_store()
    {
        auto store = std::make_unique<UserLayout> (&app);
        store->load();
        return store;
    }
};

TEST_F (UserLayoutStore, WithoutKeysSixEmptyPagesOfTheDefaultGridAreListedInBrackets)
{
    auto store = loaded_store();

    ASSERT_EQ (store->pages.size(), 6u);
    for (int p = 0; p < 6; ++p)
    {
        const auto& page = store->pages[(size_t) p];
        EXPECT_EQ (page.name, "Page " + juce::String (p + 1));
        EXPECT_EQ (page.columns, 6);
        EXPECT_EQ (page.rows, 5);
        EXPECT_EQ (page.cells.size(), 30u);
        ASSERT_EQ (page.snapshots.size(), 6u);
        EXPECT_EQ (page.snapshots[5].name, "Snapshot 6");
    }

    // Brackets mark an entry with nothing stored in it. The first argument picks pages or
    // snapshots; the second asks for a save and is off here.
    EXPECT_EQ (store->get_names (true, false)[0], "[Page 1]");
    EXPECT_EQ (store->get_names (false, false)[2], "[Snapshot 3]");
    EXPECT_FALSE (settings().has_setting ("layout_names")) << "listing without save writes nothing";
}

TEST_F (UserLayoutStore, PageTextsReadAsGridAndCells)
{
    // One layout text and the page expected from it. first_cells may be shorter than cell_count,
    // because the comparison covers the listed cells and the size check covers the rest.
    struct Case
    {
        const char* text;
        int columns, rows;
        std::vector<Layout_Item> first_cells;
        size_t cell_count;
    };
    // A cell reads as parameter, style and the two ends of the range, and parameter -1 marks an
    // empty cell. In the fourth text two cells are given for a 3 × 2 grid, so four empty ones are
    // added.
    const Case cases[] = {
        // 13 is no column count: the whole text is cells on the default grid, completed to 6 × 5.
        {"13,5,1,2,3", 6, 5, {{13}, {5}, {1}, {2}, {3}, {-1}}, 30},
        {"2,2,4:1:10:20,-1,-1,-1", 2, 2, {{4, 1, 10, 20}, {-1}, {-1}, {-1}}, 4},
        // Three fields keep the defaults for style and range.
        {"2,2,4:1:10", 2, 2, {{4, 0, 0, 127}, {-1}, {-1}, {-1}}, 4},
        // Fewer cells than the grid: completed with empty cells, never read past.
        {"3,2,-1,7:2:10:100", 3, 2, {{-1}, {7, 2, 10, 100}, {-1}, {-1}, {-1}, {-1}}, 6},
        // An empty token is parameter 0; junk reads as its leading digits.
        {"2,2,,12x:1:2:3,-1,-1", 2, 2, {{0}, {12, 1, 2, 3}, {-1}, {-1}}, 4},
    };

    for (const auto& c : cases)
    {
        // Keys count from 0 like the vector, so layout_1 fills pages[1]. The key has to be set
        // before the store is loaded.
        settings().set_setting ("layout_1", c.text, false);
        auto store = loaded_store();
        const auto& page = store->pages[1];

        EXPECT_EQ (page.columns, c.columns) << c.text;
        EXPECT_EQ (page.rows, c.rows) << c.text;
        EXPECT_EQ (page.cells.size(), c.cell_count) << c.text;
        for (size_t i = 0; i < c.first_cells.size(); ++i)
            EXPECT_EQ (page.cells[i], c.first_cells[i]) << c.text << " cell " << i;
    }
}

TEST_F (UserLayoutStore, SnapshotEntriesReadWithOrWithoutTheDevicePartAndWriteInKeyTextOrder)
{
    std::map<juce::String, int> values;
    // 1:2:3:4 has one part too many and is dropped. An entry without a device part is stored under
    // a key with an empty one, so 12:64 becomes :12 with the value 64.
    UserLayout::read_snapshot ("12:64,:30:5,x:5:100,1:2:3:4,10:1,9:2", values);

    const std::map<juce::String, int> expected{{":12", 64}, {":30", 5}, {"x:5", 100}, {":10", 1}, {":9", 2}};
    EXPECT_EQ (values, expected);
    // Keys sort as text and not as numbers: :10 comes before :9 because the character 1 sorts
    // before 9.
    EXPECT_EQ (UserLayout::write_snapshot (values), ":10:1,:12:64,:30:5,:9:2,x:5:100");

    // Otherwise the :12 from the first read would still be there, and the check below would prove
    // nothing.
    values.clear();
    UserLayout::read_snapshot (":12:64", values);
    EXPECT_EQ (values.at (":12"), 64) << "12:64 and :12:64 are the same entry";
}

TEST_F (UserLayoutStore, SavedPageWritesGridAndOneTokenPerPosition)
{
    auto store = loaded_store();
    auto& page = store->pages[0];
    page.cells[0] = {12, 0, 0, 127};
    store->save_page (0);

    const auto text = settings().get_setting ("layout_0").toString();
    EXPECT_TRUE (text.startsWith ("6,5,12:0:0:127,-1,")) << text;
    // Two grid numbers and 6 × 5 = 30 cells make 32 tokens.
    EXPECT_EQ (juce::StringArray::fromTokens (text, ",", {}).size(), 32);

    // Cleared cells run to the largest grid (12 × 8 here) but only the grid's positions are stored.
    store->clear_cells();
    EXPECT_EQ (page.cells.size(), 96u);
    EXPECT_EQ (page.columns, 6);
    store->save_page (0);
    EXPECT_EQ (juce::StringArray::fromTokens (settings().get_setting ("layout_0").toString(), ",", {}).size(), 32);
}

TEST_F (UserLayoutStore, PhoneLayoutUsesItsOwnGridLimitsAndSnapshotNames)
{
    // Declared before the store, so the flag is on when the pages are loaded and stays on until
    // the store is gone.
    ScopedPhoneLayout phone;
    auto store = loaded_store();

    EXPECT_EQ (store->pages[0].cells.size(), 12u);
    EXPECT_EQ (store->pages[0].snapshots[3].name, "Snap 4");

    // The name is changed first, so that the default name can come back through the reset alone.
    store->pages[0].snapshots[3].name = "Kept";
    store->reset_snapshot (3);
    EXPECT_EQ (store->pages[0].snapshots[3].name, "Snap 4");

    store->clear_cells();
    // The phone's largest grid has as many cells as its default one, so clearing does not enlarge
    // the page here.
    EXPECT_EQ (store->pages[0].cells.size(), 12u);
}

TEST_F (UserLayoutStore, NamesWithACommaAreRefusedAndOthersReadBackInPlace)
{
    auto store = loaded_store();

    // Page names share one comma-separated key, so a comma inside a name would shift the names
    // after it. The rename is refused as a whole: the old name stays and no key is written.
    EXPECT_FALSE (store->rename_page (1, "Bass, Lead"));
    EXPECT_FALSE (store->rename_snapshot (0, "a,b"));
    EXPECT_EQ (store->pages[1].name, "Page 2");
    EXPECT_FALSE (settings().has_setting ("layout_names"));

    EXPECT_TRUE (store->rename_page (1, "Bass"));
    EXPECT_TRUE (store->rename_snapshot (2, "Open"));
    // A page has six snapshots, so 5 is the last valid index.
    EXPECT_FALSE (store->rename_snapshot (6, "Beyond"));

    // No save is called in between, so the renames must have written the settings themselves. The
    // third page was not renamed and keeps both its place and its default name.
    auto again = loaded_store();
    EXPECT_EQ (again->pages[1].name, "Bass");
    EXPECT_EQ (again->pages[2].name, "Page 3");
    EXPECT_EQ (again->pages[0].snapshots[2].name, "Open");
}

TEST_F (UserLayoutStore, SnapshotsCaptureOncePerParameterAndEmptyOnesLoseTheirKey)
{
    make_engine();
    app.set_midi_processor (processor.get());
    auto store = loaded_store();
    auto& level = param ("/amp/level");
    auto& rate = param ("/lfo/rate");
    level.set_val (90, false);
    rate.set_val (10, false);

    auto& page = store->pages[0];
    // The null entry is a position without a parameter. It is skipped, which is why three entries
    // give two stored values.
    page.parameters = {&level, nullptr, &rate};
    EXPECT_EQ (store->store_snapshot (1), 2);
    // The key names page 0 and snapshot 1. Entries are written in key text order, so the expected
    // string relies on the level's index sorting before the rate's as text.
    EXPECT_EQ (settings().get_setting ("layout_snapshot_0_1").toString(),
               ":" + juce::String (level.index) + ":90,:" + juce::String (rate.index) + ":10");
    EXPECT_EQ (store->get_names (false, false)[1], "Snapshot 2");

    page.parameters.clear();
    // With no parameters there is nothing to capture, so the key is removed instead of being left
    // with old values, and the brackets return.
    EXPECT_EQ (store->store_snapshot (1), 0);
    EXPECT_FALSE (settings().has_setting ("layout_snapshot_0_1"));
    EXPECT_EQ (store->get_names (false, false)[1], "[Snapshot 2]");

    EXPECT_EQ (store->store_snapshot (7), 0) << "a snapshot beyond the page is not acted on";
}

TEST_F (UserLayoutStore, RecallSetsSendsAndMarksEachStoredValue)
{
    auto& e = make_engine();
    app.set_midi_processor (&e);
    auto store = loaded_store();
    auto& level = param ("/amp/level");
    auto& rate = param ("/lfo/rate");

    auto& snapshot = store->pages[0].snapshots[0].values;
    snapshot[":" + juce::String (level.index)] = 64;
    snapshot[":" + juce::String (rate.index)] = 5;
    snapshot["x:" + juce::String (level.index)] = 1; // another device's entry: never applied
    store->pages[0].parameters = {&level, &rate};
    // Cleared first, so that the pending refresh checked below must come from the recall.
    e.set_refresh_pending (false);

    EXPECT_EQ (store->recall_snapshot (0), 2);
    // 64 and not 1 shows that the entry with the device part x was left out, in line with the
    // count of 2.
    EXPECT_EQ (level.get_value(), 64);
    EXPECT_EQ (rate.get_value(), 5);
    EXPECT_TRUE (level.awaiting_ui.load());
    EXPECT_TRUE (e.is_refresh_pending());

    // Both reach the instrument: CC 21 for the level, then the rate's 7-bit NRPN 2/7.
    const auto out = sent();
    const auto cc = bytes ({0xB0, 21, 64});
    // Controllers 0x63 and 0x62 select the parameter number, and 0x06 carries the value 5. A 7-bit
    // value needs no 0x26 message after it.
    const auto nrpn = bytes ({0xB0, 0x63, 0x02, 0xB0, 0x62, 0x07, 0xB0, 0x06, 0x05});
    // The searches allow other bytes around each sequence and do not check which of the two was
    // sent first.
    EXPECT_NE (std::search (out.begin(), out.end(), cc.begin(), cc.end()), out.end());
    EXPECT_NE (std::search (out.begin(), out.end(), nrpn.begin(), nrpn.end()), out.end());
}

TEST_F (UserLayoutStore, ARepeatedStartUpReloadsTheSameStore)
{
    auto store = loaded_store();
    store->current_page = 3;
    // Both keys change after the load, so the store has to reload to pick them up.
    settings().set_setting ("layout_names", "A,B", false);
    settings().set_setting ("layout_3", "2,2,4:1:10:20,-1,-1,-1", false);

    const auto* before = &store->pages;
    store->reload();

    EXPECT_EQ (&store->pages, before);
    EXPECT_EQ (store->pages[1].name, "B");
    // The fourth page shrinks from the default 30 cells to 2 × 2 = 4.
    EXPECT_EQ (store->pages[3].cells.size(), 4u);
    EXPECT_EQ (store->current_page, 3) << "the page shown stays";
    EXPECT_EQ (store->max_columns, 12);

    UserLayout unloaded (&app);
    unloaded.reload();
    EXPECT_TRUE (unloaded.pages.empty()) << "a store the page never loaded stays empty";
}
