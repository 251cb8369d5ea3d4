#include "app/ProcessFlags.h"
#include "gui/panels/Tuning.h"
#include "library/Presets.h"
#include "library/Tuning.h"
#include "PanelRoad.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::Tuning;

struct Tuning_App : vx_test::FakeAudioApp
{
    const qdk_app::MainGUI_Options& get_main_gui_options() override { return options; }
    qdk_app::MainGUI_Options options;
};

struct Layout_Guard
{
    ~Layout_Guard()
    {
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }
};

constexpr int preset_count = 4;

/** The tuning page on a MIDI processor with a tuning bank, built as the main window builds it. */
struct Tuning_Rig
{
    explicit Tuning_Rig (int kind = 1, int pages = 1)
    {
        road.app.options.tuning_page_kind = kind;
        road.app.options.tuning_fine_max = 255;
        road.engine.set_tuning_bank (qdk_midi::make_tuning_bank (&road.app.state, &road.engine, preset_count));

        page = std::make_unique<Tuning> (&road.app, &road.engine);
        page->set_page_count (pages);
        page->ui_post_create();
        page->setBounds (0, 0, 1600, 900);
        page->ask = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> answer)
        {
            questions.push_back (o);
            pending_answer = std::move (answer);
        };
        vx_test::runMessageLoopFor (10);
    }

    qdk_midi::TuningData::TuningTable& preset_table (int index)
    {
        return dynamic_cast<qdk_midi::Tuning*> (road.engine.get_tuning_bank()->get (index))->table;
    }

    qdk_midi::TuningData::TuningTable& working() { return road.engine.get_current_tuning(); }

    Tuning::Note& row (int note) { return *page->notes[note]; }

    juce::StringArray visible_range() const
    {
        int first = -1, last = -1, count = 0;
        for (int i = 0; i < page->notes.size(); ++i)
            if (page->notes[i]->isVisible())
            {
                first = first < 0 ? i : first;
                last = i;
                ++count;
                EXPECT_FALSE (page->notes[i]->getBounds().isEmpty()) << i;
            }
        return {juce::String (first), juce::String (last), juce::String (count)};
    }

    Layout_Guard guard;
    vx_test::Basic_Panel_Road<Tuning_App> road;
    std::unique_ptr<Tuning> page;
    std::vector<juce::MessageBoxOptions> questions;
    std::function<void (int)> pending_answer;
};

class TuningPage : public vx_test::MessageLoop
{
};

TEST_F (TuningPage, WithoutAPageKindThePageStaysEmpty)
{
    Tuning_Rig rig (0);
    EXPECT_TRUE (rig.page->notes.isEmpty());
    EXPECT_EQ (rig.page->bar, nullptr);
    EXPECT_EQ (rig.page->getNumChildComponents(), 0);
}

// Each layout's pages share the 128 notes equally, every note on exactly one page.
TEST_F (TuningPage, EveryLayoutShowsEachNoteOnExactlyOnePage)
{
    struct Case
    {
        bool tablet, phone;
        int pages;
        std::vector<juce::String> shown; // first, last and count of the visible rows per page
    };
    const Case cases[] = {{false, false, 1, {"0 127 128"}},
                          {true, false, 2, {"0 63 64", "64 127 64"}},
                          {false, true, 4, {"0 31 32", "32 63 32", "64 95 32", "96 127 32"}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pages);
        qdk_app::layout_tablet = c.tablet;
        qdk_app::layout_phone = c.phone;
        Tuning_Rig rig (1, c.pages);

        for (int p = 0; p < c.pages; ++p)
        {
            if (c.pages > 1)
                rig.page->page_buttons[p]->triggerClick();
            vx_test::runMessageLoopFor (10);
            EXPECT_EQ (rig.visible_range().joinIntoString (" "), c.shown[(size_t) p]) << "page " << p;
            if (c.pages > 1)
            {
                EXPECT_TRUE (rig.page->page_buttons[p]->getToggleState());
                EXPECT_FALSE (rig.page->page_buttons[p]->getBounds().isEmpty());
            }
        }
    }

    Tuning_Rig names;
    EXPECT_EQ (names.row (0).name_label.getText(), "C-2");
    EXPECT_EQ (names.row (60).name_label.getText(), "C3");
    EXPECT_EQ (names.row (127).name_label.getText(), "G8");
    EXPECT_EQ (names.row (61).target.getText(), "C#3");
}

TEST_F (TuningPage, ADragSendsOneEditWhenItEndsAndATypedValueAtOnce)
{
    Tuning_Rig rig;
    auto& row = rig.row (10);
    ASSERT_EQ (rig.page->current_table, Tuning::working_table);

    row.sliderDragStarted (&row.tune);
    for (const double v : {3.0, 17.0, 42.0})
        row.tune.setValue (v, juce::sendNotificationSync);
    EXPECT_EQ (rig.working().get_entry (10).fine, 0);
    EXPECT_FALSE (rig.working().changed);

    row.sliderDragEnded (&row.tune);
    EXPECT_EQ (rig.working().get_entry (10).fine, 42);
    EXPECT_EQ (rig.working().get_entry (10).target, 10);
    EXPECT_TRUE (rig.working().changed);
    vx_test::runMessageLoopFor (10);
    EXPECT_TRUE (rig.page->bar->is_modified());

    // The value box: no drag around it, so it goes as it comes.
    rig.row (11).tune.setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.working().get_entry (11).fine, 7);

    rig.row (12).target.setSelectedItemIndex (19, juce::sendNotificationSync);
    EXPECT_EQ (rig.working().get_entry (12).target, 19);
}

TEST_F (TuningPage, LoadingAPresetAsksFirstWhenTheWorkingTableHasEdits)
{
    Tuning_Rig rig;
    rig.preset_table (2).set_entry (5, 7, 100);

    // No edits: the preset loads at once and the rows show it.
    EXPECT_TRUE (rig.page->bar->change_preset (2));
    EXPECT_TRUE (rig.questions.empty());
    EXPECT_EQ (rig.row (5).target.getSelectedItemIndex(), 7);
    EXPECT_EQ ((int) rig.row (5).tune.getValue(), 100);

    rig.row (20).target.setSelectedItemIndex (21, juce::sendNotificationSync);
    vx_test::runMessageLoopFor (10);
    ASSERT_TRUE (rig.page->bar->is_modified());

    // Edits: the warning; "Cancel" leaves the preset and the edits as they were.
    EXPECT_FALSE (rig.page->bar->change_preset (1));
    ASSERT_EQ (rig.questions.size(), 1u);
    EXPECT_EQ (rig.questions[0].getTitle(), "Discard Changes - Tuning");
    EXPECT_EQ (rig.questions[0].getMessage(), "Changes made to this preset will be discarded if you continue");
    EXPECT_EQ (rig.questions[0].getButtonText (0), "Ok");
    EXPECT_EQ (rig.questions[0].getButtonText (1), "Cancel");
    rig.pending_answer (0);
    EXPECT_EQ (rig.working().get_entry (20).target, 21);
    EXPECT_EQ (rig.working().get_entry (5).target, 7);
    EXPECT_TRUE (rig.working().changed);

    // "Ok" drops them and loads: every row shows the preset and the bar is no longer marked.
    rig.page->bar->change_preset (1);
    rig.pending_answer (1);
    vx_test::runMessageLoopFor (10);
    EXPECT_FALSE (rig.working().changed);
    for (int note : {5, 20})
        EXPECT_EQ (rig.row (note).target.getSelectedItemIndex(), note);
    EXPECT_FALSE (rig.page->bar->is_modified());
    EXPECT_EQ (rig.page->current_table, Tuning::working_table);
}

// A preset chosen in the bar's selector is shown, not loaded; an edit of what is shown makes that
// preset the working table with the edit on top, instead of writing into the table not shown.
TEST_F (TuningPage, AnEditOfAShownPresetEditsWhatIsShown)
{
    Tuning_Rig rig;
    rig.preset_table (3).set_entry (5, 7, 100);

    rig.page->bar->preset_selector.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.page->current_table, 3);
    EXPECT_EQ (rig.row (5).target.getSelectedItemIndex(), 7);
    EXPECT_EQ (rig.working().get_entry (5).target, 5);

    rig.row (9).target.setSelectedItemIndex (30, juce::sendNotificationSync);
    EXPECT_EQ (rig.page->current_table, Tuning::working_table);
    EXPECT_EQ (rig.working().get_entry (5).target, 7);
    EXPECT_EQ (rig.working().get_entry (9).target, 30);
    EXPECT_EQ (rig.preset_table (3).get_entry (9).target, 9);
    EXPECT_EQ (rig.row (9).target.getSelectedItemIndex(), 30);
    EXPECT_TRUE (rig.working().changed);

    // With edits pending elsewhere, the same edit asks first; "Cancel" keeps everything as it was
    // and the rows show the preset as it is stored.
    rig.preset_table (2).set_entry (40, 41, 0);
    rig.page->bar->preset_selector.setSelectedItemIndex (2, juce::sendNotificationSync);
    rig.row (40).target.setSelectedItemIndex (50, juce::sendNotificationSync);
    ASSERT_EQ (rig.questions.size(), 1u);
    rig.pending_answer (0);
    EXPECT_EQ (rig.row (40).target.getSelectedItemIndex(), 41);
    EXPECT_EQ (rig.working().get_entry (40).target, 40);
    EXPECT_EQ (rig.working().get_entry (9).target, 30);
    EXPECT_EQ (rig.page->current_table, 2);

    // "Ok" takes the preset and the edit.
    rig.row (40).target.setSelectedItemIndex (50, juce::sendNotificationSync);
    rig.pending_answer (1);
    EXPECT_EQ (rig.working().get_entry (40).target, 50);
    EXPECT_EQ (rig.working().get_entry (9).target, 9);
    EXPECT_EQ (rig.row (40).target.getSelectedItemIndex(), 50);
}
} // namespace
