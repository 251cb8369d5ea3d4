/*
 * Drives the V-Macro panels through their parameters and checks the result in the controls, in the
 * engine's records and in the bytes sent. A destination parameter holds a number into the list the
 * container builds; setting it points a target of the macro's record at the listed parameter and
 * fits the start and end controls to that parameter's range. A move of the position then sends a
 * scaled value to the targets that are set. Changes from another thread take effect only when the
 * message loop runs, so those tests check once before running it and once after.
 */
#include "SectionRoad.h"

#include "gui/controls/LabeledControl.h"
#include "gui/panels/VMacros.h"
#include "library/Preset.h"
#include "midi/Sysex_Processor.h"
#include "midi/VMacro_Data.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using qdk_gui::VMacro;
using qdk_gui::VMacros;
using qdk_gui::VMacroTab;

// Runs the message loop for 50 ms, so that queued work, such as a triggered click or a change
// handed over from another thread, is done before the next check.
void run_messages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

struct Name_Recorder : VMacro::Listener
{
    void name_changed (int index, const juce::String& name) override { names.add (juce::String (index) + " " + name); }
    juce::StringArray names;
};

struct VMacroPanels : ::testing::Test
{
    VMacroPanels()
    {
        // The old function is copied into the new one, which answers for has_vmacro and passes
        // other flags on. Calling the member from inside the lambda instead would make it call
        // itself without end.
        auto flags = road.set.context.has_feature_flag;
        road.set.context.has_feature_flag = [flags] (const juce::String& flag)
        { return flag == "has_vmacro" || (flags && flags (flag)); };
        // The set was built before the flag was answered, so it is rebuilt here, ahead of the
        // panels that look up the /vm parameters in it.
        road.set.recreate_parameters (true);
        road.settings.colours = {(int) 0xff3060c0, (int) 0xffe0e0e0};
        panels = std::make_unique<VMacros> (road.app, 1, &road.set);
        panels->setSize (840, 410);
    }

    // The panels were given the road's app and parameter set, so they are destroyed while the road
    // still exists.
    ~VMacroPanels() override { panels.reset(); }

    qdk_midi::Parameter& param (const juce::String& name)
    {
        auto* p = road.set.find_param (name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    // Counts from 0 while the parameter paths count from 1: record (0) belongs to /vm1, and its
    // targets 0 to 3 belong to desta to destd.
    qdk_midi::VMacro_Data& record (int i) { return road.engine.vmacros[(size_t) i]; }

    /** The number of the first listed destination that matches. */
    int destination (const std::function<bool (const qdk_midi::Parameter&)>& match)
    {
        // Starts at 1 because entry 0 is "None" and has a null parameter, which must not be
        // dereferenced.
        for (int d = 1; d < panels->destination_parameters.size(); ++d)
            if (match (*panels->destination_parameters[d]))
                return d;
        return -1;
    }

    /** A 14-bit NRPN destination of part 0 with an unsigned range. */
    int nrpn_destination (int skip = 0)
    {
        for (int d = 1; d < panels->destination_parameters.size(); ++d)
        {
            const auto& p = *panels->destination_parameters[d];
            // skip is tested last, so it counts down only on parameters that meet the other
            // conditions: with skip 1 the first match is passed over and the second returned.
            if (p.midi.nrpn_msb >= 0 && p.midi.nrpn_index < 0 && p.midi.min == 0 && p.midi.max > 100 && skip-- == 0)
                return d;
        }
        return -1;
    }

    vx_test::Section_Road road;
    std::unique_ptr<VMacros> panels;
};
} // namespace

//============================================================================== identity and lists
TEST_F (VMacroPanels, PanelsTabsAndTheDestinationListTheyShare)
{
    ASSERT_EQ (panels->rows.size(), 8);
    auto& first = *panels->rows[0];
    EXPECT_EQ (first.title, "V-Macro 1");
    EXPECT_EQ (first.prefix, "/vm1/pos");
    EXPECT_EQ (first.section_id, 1024);
    EXPECT_EQ (first.position_parameter, &param ("/vm1/pos"));
    ASSERT_EQ (first.tabs.size(), 4);
    EXPECT_EQ (first.tabs[0]->title, "Dest A");
    EXPECT_EQ (first.tabs[0]->prefix, "/vm1/desta");
    EXPECT_EQ (first.tabs[0]->section_id, 1032);
    // Tab ids run on from panel to panel, four to a panel: 1032 + 7 * 4 + 3 = 1063.
    EXPECT_EQ (panels->rows[7]->tabs[3]->section_id, 1063);
    EXPECT_EQ (first.tabs[0]->start_parameter, &param ("/vm1/desta/start"));

    // Entry d of every destination combo is destination d of a stored patch.
    const auto listed = road.set.get_vmacro_destinations();
    ASSERT_FALSE (listed.empty());
    // The extra entry is "None" at index 0. It shifts the listed destinations up by one, so that a
    // stored 0 can mean no destination.
    ASSERT_EQ (panels->destination_parameters.size(), (int) listed.size() + 1);
    ASSERT_EQ (panels->destination_names.size(), (int) listed.size() + 1);
    EXPECT_EQ (panels->destination_names[0], "None");
    EXPECT_EQ (panels->destination_parameters[0], nullptr);
    EXPECT_EQ (panels->destination_parameters[1], listed.front());
    EXPECT_EQ (panels->destination_names[1], "Arp Mode");
    for (const auto& n : panels->destination_names)
        EXPECT_FALSE (n.containsChar ('\n')) << n;

    auto* combo = first.tabs[1]->get_combo (0);
    ASSERT_NE (combo, nullptr);
    EXPECT_EQ (combo->getNumItems(), panels->destination_names.size());
    // The maximum is one above the last entry: with n listed destinations there are n + 1 names,
    // numbered 0 to n, while the parameter accepts n + 1.
    EXPECT_EQ (param ("/vm1/destb/dest").midi.max.load(), panels->destination_names.size());

    // Start, end and depth wait for a destination.
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE (first.tabs[0]->controls[i]->isEnabled()) << i;
}

TEST_F (VMacroPanels, ADestinationChosenOnThePanelIsTheOneAStoredPatchNames)
{
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray{"has_vmacro"}));
    const int d = nrpn_destination (3);
    ASSERT_GT (d, 1);

    param ("/vm2/destb/dest").set_val (d);
    auto* chosen = record (1).targets[1].parameter;
    ASSERT_NE (chosen, nullptr);
    EXPECT_EQ (chosen, panels->destination_parameters[d]);
    EXPECT_EQ (panels->rows[1]->tabs[1]->get_combo (0)->getItemText (d), panels->destination_names[d]);

    // The patch stores what the parameters hold; a processor over the same set that loads it
    // points its record at the same parameter.
    qdk_midi::MIDIProcessor loader (nullptr, nullptr, &road.set, new qdk_midi::Sysex_Processor, 113);
    qdk_midi::Preset patch (&loader, 0, "Patch", "Patch");
    for (const char* field : {"dest", "start", "end", "depth"})
    {
        const auto key = juce::String ("/vm2/destb/") + field;
        patch.set_value (key, param (key).get_value(), false);
    }

    patch.apply_vmacros();

    const auto& loaded = loader.vmacros[1].targets[1];
    EXPECT_EQ (loaded.parameter, chosen);
    // Choosing the destination had set the end parameter to the target's maximum, so that is the
    // value the patch carried over.
    EXPECT_EQ (loaded.end, chosen->midi.max.load());
    EXPECT_EQ (loader.vmacros[1].name, record (1).name);
}

//============================================================================== choosing destinations
TEST_F (VMacroPanels, ADestinationFitsStartAndEndToItsRangeAndNoneClearsIt)
{
    // A range that goes below zero is needed here: with a minimum of 0 the bipolar checks and a
    // start fitted to the minimum would prove little.
    const int d = destination ([] (const qdk_midi::Parameter& p) { return p.midi.min < 0 && p.midi.max > 0; });
    ASSERT_GT (d, 0) << "the edition lists a signed destination";
    auto* target = panels->destination_parameters[d];
    const int lo = target->midi.min, hi = target->midi.max;

    auto& tab = *panels->rows[0]->tabs[0];
    param ("/vm1/desta/dest").set_val (d);

    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE (tab.controls[i]->isEnabled()) << i;
    EXPECT_EQ (tab.get_slider (1)->getMinimum(), (double) lo);
    EXPECT_EQ (tab.get_slider (2)->getMaximum(), (double) hi);
    EXPECT_EQ (tab.start_parameter->get_value(), lo);
    EXPECT_EQ (tab.end_parameter->get_value(), hi);
    EXPECT_TRUE (tab.start_parameter->midi.bipolar.load());
    // The offset lifts the minimum to zero: a range of -64 to 63 would give 64.
    EXPECT_EQ (tab.start_parameter->midi.bipolar_offset.load(), -lo);
    EXPECT_EQ (tab.get_slider (1)->getValue(), (double) lo);

    const auto& t = record (0).targets[0];
    EXPECT_EQ (t.parameter, target);
    EXPECT_EQ (t.start, lo);
    EXPECT_EQ (t.end, hi);
    EXPECT_EQ (t.depth, (int) tab.get_slider (3)->getValue());
    EXPECT_EQ (record (0).name, target->names.display_name);

    // The same destination again changes only the enabled state.
    record (0).targets[0].start = 5;
    tab.handleCommandMessage (d);
    EXPECT_EQ (record (0).targets[0].start, 5);

    // A number past the list disables the controls and leaves the record alone.
    param ("/vm1/desta/dest").set_val (panels->destination_names.size());
    EXPECT_FALSE (tab.controls[1]->isEnabled());
    EXPECT_EQ (record (0).targets[0].parameter, target);

    param ("/vm1/desta/dest").set_val (0);
    EXPECT_EQ (record (0).targets[0].parameter, nullptr);
    EXPECT_EQ (record (0).name, "[V-Macro 1]");
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE (tab.controls[i]->isEnabled()) << i;
}

TEST_F (VMacroPanels, ANameTheUserTypedOutlivesClearingAndChoosingDestinations)
{
    const int d = destination ([] (const qdk_midi::Parameter&) { return true; });
    ASSERT_GT (d, 0);
    param ("/vm1/desta/dest").set_val (d);
    record (0).set_name ("Sweep"); // what the main window does with the panel's name_changed

    // Clears, chooses again and clears again, as those are the steps that would otherwise replace
    // the name with an automatic one.
    for (const int chosen : {0, d, 0})
    {
        SCOPED_TRACE (chosen);
        param ("/vm1/desta/dest").set_val (chosen);
        EXPECT_EQ (record (0).targets[0].parameter, chosen == 0 ? nullptr : panels->destination_parameters[d]);
        EXPECT_EQ (record (0).name, "Sweep");
        EXPECT_TRUE (record (0).custom_name);
    }

    // Handing the name back gives the automatic label again.
    record (0).set_name ({});
    EXPECT_EQ (record (0).name, "[V-Macro 1]");
}

TEST_F (VMacroPanels, HeaderButtonsShowWhichDestinationsAreSet)
{
    auto& panel = *panels->rows[0];
    // In the grid view the header buttons 0 to 3 stand for A to D, so destc lights button 2 while
    // button 0 stays unset.
    param ("/vm1/destc/dest").set_val (nrpn_destination());

    const auto table = juce::Colour (0xff3060c0);
    struct Case
    {
        int button;
        juce::Colour on, off, text_on, text_off;
    };
    // For a set destination the off colour is the table colour with its channels scaled and cut to
    // whole numbers: 0x30, 0x60 and 0xc0, or 48, 96 and 192, become 25, 50 and 101. An unset one
    // is transparent when off.
    const Case cases[] = {
        {2, table,
         juce::Colour ((juce::uint8) (int) (0x30 * 0.526316f), (juce::uint8) (int) (0x60 * 0.526316f),
                       (juce::uint8) (int) (0xc0 * 0.526316f), (juce::uint8) 0xff),
         juce::Colours::white, juce::Colours::white},
        {0, juce::Colour (0xffd3d3d3), juce::Colour (0x00000000), juce::Colours::black, juce::Colours::white},
    };

    for (const auto& k : cases)
    {
        auto* b = panel.custom_buttons[k.button];
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->findColour (juce::TextButton::buttonOnColourId), k.on) << k.button;
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), k.off) << k.button;
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOnId), k.text_on) << k.button;
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), k.text_off) << k.button;
    }

    EXPECT_TRUE (panel.any_destination);
    const auto colours = panel.header_combo.item_colours ({}, -1, -1);
    ASSERT_EQ (colours.size(), 8);
    EXPECT_EQ (colours[0], juce::Colour (0xffe0e0e0)); // the container's colour
    // Entry 1 stands for the second panel, which has no destination in this test, so it gets grey.
    EXPECT_EQ (colours[1], juce::Colour (0xff585858));
}

//============================================================================== the road to the instrument
TEST_F (VMacroPanels, MovingThePositionSendsEveryTargetOnTheMessageThread)
{
    const int d1 = nrpn_destination (0), d2 = nrpn_destination (1);
    ASSERT_GT (d1, 0);
    ASSERT_GT (d2, d1);
    param ("/vm1/desta/dest").set_val (d1);
    param ("/vm1/destd/dest").set_val (d2);
    param ("/vm1/desta/depth").set_val (127);
    param ("/vm1/destd/depth").set_val (100);
    // Choosing destinations and depths can send messages of its own. They are run and cleared
    // first, so that only the bytes caused by the position remain.
    run_messages();
    road.clear_sent();

    // The join makes sure the change is complete before the check. Nothing has been sent at that
    // point because the message loop has not run since.
    std::thread ([this] { param ("/vm1/pos").set_val (64); }).join();
    EXPECT_TRUE (road.sent().empty());

    run_messages();

    // Depth and position each scale the span as a fraction of 127, and the cast drops the rest.
    // For a range of 0 to 127, depth 100 and position 64 give 127 * (100 / 127) * (64 / 127) =
    // 50.39, so 50.
    auto expected_value = [] (const qdk_midi::VMacro_Data::Target& t)
    { return (int) ((t.end - t.start) * (t.depth / 127.0) * (64 / 127.0) + t.start); };
    const auto& targets = record (0).targets;
    auto expected = road.nrpn_bytes (*targets[0].parameter, expected_value (targets[0]));
    const auto second = road.nrpn_bytes (*targets[3].parameter, expected_value (targets[3]));
    // Targets are sent in slot order, A before D, and the empty slots B and C add no bytes.
    expected.insert (expected.end(), second.begin(), second.end());
    EXPECT_EQ (road.sent(), expected);
    EXPECT_EQ (record (0).position, 64);
    EXPECT_EQ (targets[0].parameter->get_value(), expected_value (targets[0]));
}

TEST_F (VMacroPanels, StartEndAndDepthFromAnotherThreadAreAppliedOnTheMessageThread)
{
    const int d = nrpn_destination();
    param ("/vm1/desta/dest").set_val (d);
    param ("/vm1/desta/depth").set_val (127);
    // Set in the record directly, so the position parameter's callbacks do not run. At full
    // position and depth the result equals the end value whatever the start is, so the test checks
    // only that something is sent.
    record (0).position = 127;
    run_messages();
    road.clear_sent();

    // As a caller on another thread would run them.
    auto& start = param ("/vm1/desta/start");
    std::thread (
        [&start]
        {
            // Calls the callbacks without changing the parameter's value; empty slots are skipped.
            for (auto& callback : start.value_callbacks)
                if (callback)
                    callback (10);
        })
        .join();

    // The callback has returned, yet the record still holds the old start: the work is waiting for
    // the message loop.
    EXPECT_NE (record (0).targets[0].start, 10);
    EXPECT_TRUE (road.sent().empty());

    run_messages();
    EXPECT_EQ (record (0).targets[0].start, 10);
    EXPECT_FALSE (road.sent().empty());
}

//============================================================================== views
TEST_F (VMacroPanels, TheGridHasGapsOnlyBetweenCellsAndTheSingleViewExpandsTheSelectedPanel)
{
    const auto& rows = panels->rows;
    // Four columns by two rows with gaps of 5: the second column starts at 206 + 5 = 211 and the
    // second row at 200 + 5 = 205. The last cells end exactly at 840 and 410, so no gap is left at
    // the outer edge.
    EXPECT_EQ (rows[0]->getBounds(), juce::Rectangle<int> (0, 0, 206, 200));
    EXPECT_EQ (rows[1]->getX(), 211);
    EXPECT_EQ (rows[7]->getRight(), 840);
    EXPECT_EQ (rows[7]->getBottom(), 410);
    EXPECT_EQ (rows[4]->getY(), 205);
    // The title stands at the left, the letter buttons in the right-hand group.
    EXPECT_LE (rows[0]->title_label.getX(), 10);
    EXPECT_GT (rows[0]->custom_buttons[3]->getRight(), rows[0]->getWidth() * 2 / 3);

    // Set before the switch, since the single view expands the panel that selected names.
    panels->selected = 2;
    panels->set_single_view (true);
    auto& panel = *rows[2];
    EXPECT_TRUE (panel.expanded);
    EXPECT_EQ (panel.getBounds(), panels->getLocalBounds());
    EXPECT_FALSE (rows[0]->isVisible());
    EXPECT_FALSE (panel.name_label.isVisible());

    juce::StringArray names;
    for (auto* b : panel.custom_buttons)
        names.add (b->getButtonText());
    // Expanding puts "Mixer" at index 0 and moves the letters up by one, so button 2 below is B
    // and shows tab 1.
    EXPECT_EQ (names, vx_test::texts ({"Mixer", "A", "B", "C", "D"}));
    EXPECT_TRUE (panel.header_combo.isVisible());
    EXPECT_EQ (panel.header_combo.getSelectedItemIndex(), 2);

    panel.custom_buttons[2]->triggerClick();
    // triggerClick only posts the click, so the tab changes once messages are run.
    run_messages();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (panel.tabs[t]->isVisible(), t == 1) << t;

    // A resize keeps the tab on show.
    panels->setSize (800, 400);
    EXPECT_TRUE (panel.tabs[1]->isVisible());
    EXPECT_FALSE (panel.tabs[0]->isVisible());

    // "Mixer" leads back to the grid, where the other panels and the name label are shown again.
    panel.custom_buttons[0]->triggerClick();
    run_messages();
    EXPECT_FALSE (panels->single);
    EXPECT_FALSE (panel.expanded);
    EXPECT_TRUE (rows[0]->isVisible());
    EXPECT_EQ (panel.getWidth(), rows[0]->getWidth());
    EXPECT_TRUE (panel.name_label.isVisible());
}

TEST_F (VMacroPanels, OnAPhoneTheExpandedPanelShowsAllFourTabsBesideItsPosition)
{
    // The fixture's panels were built before this flag was set, so the test builds its own
    // container afterwards. Being declared first, the flag also outlasts that container.
    vx_test::Scoped_Layout phone (false, true);
    VMacros phone_panels (road.app, 0, &road.set);
    phone_panels.setSize (400, 600);
    phone_panels.set_single_view (true);
    auto& panel = *phone_panels.rows[0];

    EXPECT_EQ (panel.title, "VM1");
    for (auto* t : panel.tabs)
        EXPECT_TRUE (t->isVisible());
    // The tabs form two rows of two: A and B side by side with C below A's row, all to the right
    // of the position control.
    EXPECT_EQ (panel.tabs[0]->getY(), panel.tabs[1]->getY());
    EXPECT_LT (panel.tabs[0]->getX(), panel.tabs[1]->getX());
    EXPECT_GT (panel.tabs[2]->getY(), panel.tabs[0]->getY());
    EXPECT_LT (panel.controls[0]->getRight(), panel.tabs[0]->getX());
}

TEST_F (VMacroPanels, EditingTheNameTellsTheListeners)
{
    Name_Recorder recorder;
    auto& panel = *panels->rows[3];
    panel.add_listener (&recorder);
    EXPECT_EQ (panel.name_label.getText(), record (3).name);

    // The synchronous notification reaches the listener before setText returns, so no messages
    // need to run. The recorded index counts from 0: the fourth panel reports 3.
    panel.name_label.setText ("Sweep", juce::sendNotificationSync);

    EXPECT_EQ (recorder.names, vx_test::texts ({"3 Sweep"}));
}
