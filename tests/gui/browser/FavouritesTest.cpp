// The favourites panel: one row per slot with its number, store, name (recall) and clear, the
// global set alone in the standalone program and both sets in the plug-in.

#include "BrowserFixture.h"

#include "app/ProcessFlags.h"
#include "gui/browser/Favourites.h"

namespace
{
using qdk_gui::Favourites;

/** The application with a plug-in set beside the global one. */
struct Favourites_App : vx_test::Browser_App
{
    Favourites_App()
        : Browser_App (8, 1, {})
    {
        plugin.load_on_demand = false;
        for (int i = 0; i < Favourites::slot_count; ++i)
            plugin.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "<Empty>", ""), false);
    }

    qdk_app::Presets_Interface* get_plugin_favourites() override { return &plugin; }

    qdk_midi::Presets plugin{"Favourites", "Favourite", "Favourites", Favourites::slot_count, 1, 1};
};

/** Stores and clears by renaming the slot, as the real listeners' work shows in the names. */
struct Favourite_Calls : Favourites::Listener
{
    explicit Favourite_Calls (Favourites_App& a)
        : app (a)
    {
    }

    qdk_midi::Presets& set (bool plugin) { return plugin ? app.plugin : app.favourites; }

    void store_favourite (int index, bool plugin) override
    {
        calls.add ("store " + juce::String (index) + (plugin ? " plugin" : ""));
        set (plugin).get (index)->name = "Stored " + juce::String (index);
    }
    void clear_favourite (int index, bool plugin) override
    {
        calls.add ("clear " + juce::String (index) + (plugin ? " plugin" : ""));
        set (plugin).get (index)->name = "<Empty>";
    }
    void recall_favourite (int index, bool plugin) override
    {
        calls.add ("recall " + juce::String (index) + (plugin ? " plugin" : ""));
    }

    Favourites_App& app;
    juce::StringArray calls;
};

/** Runs the test as inside a VST3 host. */
struct As_Plugin
{
    As_Plugin() { qdk_app::host_is_vst3 = true; }
    ~As_Plugin() { qdk_app::host_is_vst3 = false; }
};

class FavouritesPanel : public vx_test::TempHome
{
protected:
    std::unique_ptr<Favourites> make()
    {
        auto panel = std::make_unique<Favourites>();
        panel->app = &app;
        panel->add_listener (&calls);
        panel->add_listener (&calls);
        panel->add_listener (nullptr);
        panel->setSize (900, 300);
        panel->ui_post_create();
        return panel;
    }

    static void click (Favourites::Favourite& row, juce::Button& button) { row.buttonClicked (&button); }

    Favourites_App app;
    Favourite_Calls calls{app};
};

TEST_F (FavouritesPanel, RowsShowTheSetAndOnlyAStoredFavouriteCanBeRecalledOrCleared)
{
    auto panel = make();
    ASSERT_EQ (panel->global_rows.size(), 16);
    for (int i = 0; i < 16; ++i)
    {
        const auto& row = *panel->global_rows[i];
        EXPECT_EQ (row.index_label.getText(), juce::String (i + 1));
        EXPECT_EQ (row.name_button.getButtonText(), "<Empty>");
        EXPECT_FALSE (row.name_button.isEnabled());
        EXPECT_FALSE (row.clear_button.isEnabled());
        EXPECT_TRUE (row.store_button.isEnabled());
    }

    // Every click goes to the listener once, however often it was added, and the row follows.
    auto& row = *panel->global_rows[3];
    click (row, row.store_button);
    EXPECT_EQ (row.name_button.getButtonText(), "Stored 3");
    EXPECT_EQ (row.name_button.text, "Stored 3");
    EXPECT_TRUE (row.name_button.isEnabled());
    EXPECT_TRUE (row.clear_button.isEnabled());
    click (row, row.name_button);
    click (row, row.clear_button);
    EXPECT_EQ (row.name_button.getButtonText(), "<Empty>");
    EXPECT_FALSE (row.name_button.isEnabled());
    EXPECT_FALSE (row.clear_button.isEnabled());
    EXPECT_EQ (calls.calls, (juce::StringArray{"store 3", "recall 3", "clear 3"}));

    // Only the exact "<Empty>" marks a free slot.
    app.favourites.get (5)->name = "<EMPTY>";
    panel->update_rows (false);
    EXPECT_TRUE (panel->global_rows[5]->name_button.isEnabled());
}

TEST_F (FavouritesPanel, TheStandaloneProgramLaysOutTheGlobalSetAndThePlugInBothSets)
{
    auto standalone = make();
    const auto& g = standalone->global_rows;
    EXPECT_EQ (g[7]->getX(), g[0]->getX());
    EXPECT_GT (g[7]->getY(), g[0]->getY());
    EXPECT_GT (g[8]->getX(), g[0]->getX());
    EXPECT_EQ (g[8]->getRight(), standalone->getWidth());
    EXPECT_TRUE (standalone->plugin_rows[0]->getBounds().isEmpty());
    EXPECT_EQ (standalone->global_caption.getParentComponent(), nullptr);

    // Row: number and "+" at most 30 wide, the name takes the rest, "X" at most 30.
    EXPECT_EQ (g[0]->index_label.getWidth(), 30);
    EXPECT_EQ (g[0]->clear_button.getRight(), g[0]->getWidth());
    EXPECT_GT (g[0]->name_button.getWidth(), g[0]->getWidth() / 2);

    As_Plugin plugin;
    app.plugin.get (2)->name = "Own";
    auto both = make();
    EXPECT_TRUE (both->global_caption.isVisible());
    EXPECT_TRUE (both->plugin_caption.isVisible());
    EXPECT_EQ (both->global_caption.getHeight(), 15);
    EXPECT_GT (both->plugin_caption.getX(), both->global_caption.getX());
    EXPECT_GT (both->plugin_rows[0]->getX(), both->global_rows[8]->getX());
    EXPECT_GT (both->plugin_rows[8]->getX(), both->plugin_rows[0]->getX());
    EXPECT_EQ (both->global_rows[0]->getY(), 15);
    EXPECT_EQ (both->plugin_rows[2]->name_button.getButtonText(), "Own");

    auto& row = *both->plugin_rows[4];
    click (row, row.store_button);
    EXPECT_EQ (calls.calls, (juce::StringArray{"store 4 plugin"}));
    EXPECT_EQ (row.name_button.getButtonText(), "Stored 4");
    EXPECT_EQ (both->global_rows[4]->name_button.getButtonText(), "<Empty>");
}
} // namespace
