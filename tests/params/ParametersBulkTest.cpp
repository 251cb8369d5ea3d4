#include "params/Parameters.h"
#include "support/FakeAudioApp.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The parameter set's bulk operations on the ten-parameter set: filter, clipboard, reset and
// defaults, the dirty state and the refresh of bound controls.

namespace
{
using qdk_midi::Parameter;
using qdk_midi::Parameters;

/** A bound control that records what the set shows on it and on which thread. */
struct Recording_Control : juce::Component, Parameter::Control_Interface
{
    void set_value (int v, bool) override { set_values.push_back (v); }
    void show_value (int v) override { shown.push_back (v); }
    bool is_selectable() override { return true; }
    void show_mark() override {}
    void set_mapping_selection (qdk_app::Mapping_Interface*, int, bool) override {}
    void show_marker (bool, double) override {}
    void show_destination() override {}
    void show_dirty (bool d) override
    {
        dirty_marks.push_back (d);
        off_message_thread = off_message_thread || !juce::MessageManager::existsAndIsCurrentThread();
    }
    juce::Slider* get_slider() override { return nullptr; }

    std::vector<int> set_values, shown;
    std::vector<bool> dirty_marks;
    std::atomic<bool> off_message_thread{false};
};

struct Dirty_Listener : Parameters::Listener
{
    void dirty_state_changed (bool any, Parameter* changed) override
    {
        calls.push_back ({any, changed});
        off_message_thread = off_message_thread || !juce::MessageManager::existsAndIsCurrentThread();
    }

    std::vector<std::pair<bool, Parameter*>> calls;
    std::atomic<bool> off_message_thread{false};
};

/** An owner whose current collection is the fixture's bank. */
struct Bank_App : vx_test::FakeAudioApp
{
    qdk_app::Presets_Interface* get_current_presets() override { return bank; }
    qdk_app::Presets_Interface* bank = nullptr;
};

class ParametersBulk : public vx_test::PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        app.bank = &bank;
        app.state.set_setting ("param_show_dirty", 1, false);
        set().set_owner (&app);

        // Every parameter starts clean at its default.
        for (auto* p : set().params)
        {
            p->set_val (p->get_default_raw(), false);
            p->set_saved_value (p->get_value());
        }
    }

    void TearDown() override
    {
        set().remove_listener (&listener);
        for (auto* p : set().params)
            p->control = nullptr;
        PresetFixture::TearDown();
    }

    Parameters& set() { return params.set(); }

    Recording_Control& bind (Parameter& p)
    {
        controls.push_back (std::make_unique<Recording_Control>());
        p.control = controls.back().get();
        return *controls.back();
    }

    Bank_App app;
    Dirty_Listener listener;
    std::vector<std::unique_ptr<Recording_Control>> controls;
};
} // namespace

//==============================================================================
TEST_F (ParametersBulk, FilterSelectsBySectionTextAndPart)
{
    auto& s = set();
    s.part_prefix = "/p";

    struct Case
    {
        const char* name;
        int group_order;
        int section;
        const char* filter;
        std::vector<bool> sections;
        const char* selected_part;
        bool expected;
    };
    const Case cases[] = {
        {"/osc1/wave", 100, -1, "", {}, "", true},
        {"/osc1/wave", 100, 100, "", {}, "", true},
        {"/osc1/wave", 100, 200, "", {}, "", false},
        {"/osc1/wave", 100, 200, "wav", {}, "", true}, // a text filter replaces the section
        {"/osc1/wave", 100, -1, "level", {}, "", false},
        {"/osc1/wave", -1, -1, "", {}, "", true}, // no section: only the negative selections
        {"/osc1/wave", -1, 3, "", {}, "", false},
        {"/osc1/wave", -1, -2, "", {}, "", false},                          // nor in the marked sections
        {"/osc1/wave", 203, -2, "", {false, false, false, true}, "", true}, // section bits by order mod 100
        {"/osc1/wave", 204, -2, "", {false, false, false, true}, "", false},
        {"/p1/cutoff", 100, -3, "", {}, "", false}, // the first two parts stay out
        {"/p2/cutoff", 100, -3, "", {}, "", false},
        {"/p3/cutoff", 100, -3, "", {}, "", true},
        {"/p1/cutoff", 100, -1, "", {}, "/p3", false}, // a selected part keeps only its own
        {"/p3/cutoff", 100, -1, "", {}, "/p3", true},
        {"/osc1/wave", 100, -1, "", {}, "/p3", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String (c.section) + " " + c.filter);
        Parameter p (c.name);
        p.name = c.name;
        p.group_order = c.group_order;
        s.selected_part_prefix = c.selected_part;
        const juce::String filter (c.filter);
        EXPECT_EQ (s.matches_filter (&p, c.sections, c.section, &filter), c.expected);
    }

    s.selected_part_prefix.clear();
    s.part_prefix.clear();
}

//==============================================================================
TEST_F (ParametersBulk, CopyCountsChangedEntriesAndPasteRestoresWhatItHolds)
{
    auto& s = set();
    int non_zero = 0;
    for (auto* p : s.params)
        non_zero += p->get_value() != 0 ? 1 : 0;

    EXPECT_EQ (s.copy (-1, ""), non_zero);
    EXPECT_EQ (s.copy (-1, ""), 0);

    // Other values, then the clipboard back: every changed one counts, and the set tells its
    // listeners that it is now clean.
    param ("/osc1/level").set_val (5, false);
    param ("/fx/mix").set_val (77, false);
    s.add_listener (&listener);
    EXPECT_EQ (s.paste (false, false, 0, -1, ""), 2);
    EXPECT_EQ (param ("/osc1/level").get_value(), 100);
    EXPECT_EQ (param ("/fx/mix").get_value(), 0);
    ASSERT_FALSE (listener.calls.empty());
    EXPECT_EQ (listener.calls.back(), std::make_pair (false, (Parameter*) nullptr));

    // A key the clipboard does not hold leaves its parameter as it is.
    std::map<juce::String, int> only_mix{{"/fx/mix", 40}};
    param ("/osc1/level").set_val (9, false);
    EXPECT_EQ (s.paste (false, false, 0, -1, "", &only_mix), 1);
    EXPECT_EQ (param ("/fx/mix").get_value(), 40);
    EXPECT_EQ (param ("/osc1/level").get_value(), 9);
    EXPECT_EQ (only_mix.size(), 1u);
}

// Every parameter has its own clipboard entry, under its path: the instances of a group share a
// lookup key, and taking a head off the keys joined "osc1_level" and "amp1_level".
TEST_F (ParametersBulk, EveryParameterKeepsItsOwnClipboardEntry)
{
    auto& s = set();
    Parameter amp ("/amp1/level");
    amp.set_max (127).set_sysex_offset (80).add_to (s);

    struct Case
    {
        const char* path;
        int copied;
        int changed;
    };
    const Case cases[] = {
        {"/osc1/level", 50, 1}, {"/amp1/level", 7, 2}, {"/env1/attack", 20, 3}, {"/env2/attack", 90, 4}};

    for (const auto& c : cases)
        param (c.path).set_val (c.copied, false);

    std::map<juce::String, int> cb;
    s.copy (-1, "", &cb);
    for (const auto& c : cases)
    {
        EXPECT_EQ (cb.count (c.path), 1u) << c.path;
        param (c.path).set_val (c.changed, false);
    }

    EXPECT_EQ (s.paste (false, false, 0, -1, "", &cb), 4);
    for (const auto& c : cases)
        EXPECT_EQ (param (c.path).get_value(), c.copied) << c.path;
}

//==============================================================================
TEST_F (ParametersBulk, ResetTakesThePresetsValuesAndDefaultsForTheRest)
{
    auto& s = set();
    auto& preset = make_preset();
    preset.values["/osc1/level"] = 64;
    preset.values["/fx/mix"] = 30;

    param ("/osc1/level").set_val (3, false);
    param ("/patch/tempo").set_val (200, false);

    s.add_listener (&listener);
    EXPECT_EQ (s.reset (false, false, 0, -1, ""), 3);
    EXPECT_EQ (param ("/osc1/level").get_value(), 64);
    EXPECT_EQ (param ("/fx/mix").get_value(), 30);
    EXPECT_EQ (param ("/patch/tempo").get_value(), 120); // not stored: back to its default
    EXPECT_TRUE (listener.calls.empty());                // reset leaves the dirty state alone

    // Without an owner there is no current patch: everything goes back to its default.
    s.set_owner (nullptr);
    EXPECT_EQ (s.reset (false, false, 0, -1, ""), 2);
    EXPECT_EQ (param ("/osc1/level").get_value(), 100);
}

TEST_F (ParametersBulk, SetDefaultsLeavesEveryVisitedParameterClean)
{
    auto& s = set();
    param ("/osc1/level").set_val (3, true);
    param ("/fx/mix").set_saved_value (55);
    ASSERT_TRUE (s.update_dirty_state (false, nullptr));

    EXPECT_EQ (s.set_defaults (false, false, 0, -1, ""), 1);
    for (auto* p : s.params)
        EXPECT_FALSE (p->is_dirty()) << p->name;
    EXPECT_FALSE (s.update_dirty_state (false, nullptr));
}

//==============================================================================
TEST_F (ParametersBulk, DirtyStateStopsAtTheFirstDirtyParameterAndTellsTheListeners)
{
    auto& s = set();
    std::vector<Recording_Control*> bound;
    for (auto* p : s.params)
        bound.push_back (&bind (*p));

    s.add_listener (&listener);
    auto* third = s.params[2];
    third->set_saved_value (third->get_value() + 1);

    EXPECT_TRUE (s.update_dirty_state (true, third));
    EXPECT_TRUE (s.has_pending_changes());
    EXPECT_EQ (bound[0]->dirty_marks, std::vector<bool> ({false}));
    EXPECT_EQ (bound[1]->dirty_marks, std::vector<bool> ({false}));
    EXPECT_EQ (bound[2]->dirty_marks, std::vector<bool> ({true}));
    EXPECT_TRUE (bound[3]->dirty_marks.empty());
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0], std::make_pair (true, third));

    // All marks, from the saved values, with the setting.
    s.show_dirty_states();
    EXPECT_EQ (bound[2]->dirty_marks.back(), true);
    EXPECT_EQ (bound[5]->dirty_marks.back(), false);
    app.state.set_setting ("param_show_dirty", 0, false);
    s.show_dirty_states();
    EXPECT_EQ (bound[2]->dirty_marks.back(), false);
}

// A change on the MIDI input or host thread makes the set dirty at once, while the walk, the marks
// and the listeners are left to the message thread.
TEST_F (ParametersBulk, ADirtyUpdateFromAnotherThreadTouchesNoControlThere)
{
    auto& s = set();
    auto& level = param ("/osc1/level");
    auto& control = bind (level);
    s.add_listener (&listener);

    bool returned = false;
    std::thread midi_input ([&] { returned = level.set_val (12, true); });
    midi_input.join();

    ASSERT_TRUE (returned);
    EXPECT_TRUE (s.has_pending_changes()); // known at once, before the message thread runs
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_TRUE (control.dirty_marks.empty());

    ASSERT_TRUE (runUntil ([&] { return !listener.calls.empty(); }));
    EXPECT_EQ (listener.calls[0], std::make_pair (true, &level));
    EXPECT_FALSE (control.dirty_marks.empty());
    EXPECT_FALSE (listener.off_message_thread);
    EXPECT_FALSE (control.off_message_thread);

    // A set that is gone by the time the message thread runs is left alone.
    auto gone = std::make_unique<Parameters> ("Gone");
    gone->add_sysex_template (1, 0, "Patch");
    gone->set_default_block_keys (1, 0);
    Parameter p ("/osc1/level");
    p.set_max (127).add_to (*gone);
    gone->get_param (0)->set_saved_value (1);
    std::thread host ([&] { gone->update_dirty_state (true, nullptr); });
    host.join();
    gone.reset();
    vx_test::runMessageLoopFor (50);
}

TEST_F (ParametersBulk, NumDirtyCountsStoredParametersThatDifferUnderTheNamePrefix)
{
    auto& s = set();
    auto& preset = make_preset();
    preset.values["/osc1/level"] = 64; // differs
    preset.values["/osc1/wave"] = 0;   // equal
    preset.values["/fx/mix"] = 9;      // differs, outside the prefix
    auto& level_control = bind (param ("/osc1/level"));

    EXPECT_EQ (s.get_num_dirty (-1, "/osc1"), 1);
    EXPECT_TRUE (param ("/osc1/level").dirty);
    EXPECT_FALSE (param ("/osc1/wave").dirty);
    EXPECT_EQ (level_control.dirty_marks, std::vector<bool> ({true}));
    EXPECT_EQ (s.get_num_dirty (-1, ""), 2);
}

//==============================================================================
TEST_F (ParametersBulk, RefreshClearsAwaitingOfEveryParameterAndShowsOnlyTheAwaitingOnes)
{
    auto& s = set();
    auto& level = bind (param ("/osc1/level"));
    auto& mix = bind (param ("/fx/mix"));
    param ("/osc1/level").awaiting_ui = true;
    param ("/patch/tempo").awaiting_ui = true; // no control
    param ("/fx/mix").needs_repaint = true;

    s.refresh_controls (true);
    EXPECT_EQ (level.set_values, std::vector<int> ({100}));
    EXPECT_TRUE (mix.set_values.empty());
    EXPECT_FALSE (param ("/fx/mix").needs_repaint);
    for (auto* p : s.params)
        EXPECT_FALSE (p->awaiting_ui) << p->name;

    s.refresh_controls (false);
    EXPECT_EQ (mix.set_values, std::vector<int> ({0}));
}

TEST_F (ParametersBulk, UpdateUiShowsTheValueOnFrameworkControls)
{
    auto& s = set();
    auto& p = param ("/osc1/wave");

    juce::ComboBox combo;
    combo.addItemList ({"Saw", "Square", "Triangle"}, 1);
    p.control = &combo;
    EXPECT_TRUE (s.update_ui (&p, 1));
    EXPECT_EQ (combo.getSelectedId(), 2);
    EXPECT_TRUE (s.update_ui (&p, 5)); // beyond the items: nothing selected
    EXPECT_EQ (combo.getSelectedId(), 0);

    juce::TextButton button;
    p.buttons.set_texts ({"Off", "On"});
    p.control = &button;
    EXPECT_TRUE (s.update_ui (&p, 2));
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "On");
    EXPECT_TRUE (s.update_ui (&p, 0));
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "Off");

    juce::Slider slider;
    slider.setRange (0, 127, 1);
    p.control = &slider;
    p.names.notify_control = true;
    EXPECT_TRUE (s.update_ui (&p, 42));
    EXPECT_EQ (slider.getValue(), 42.0);
    EXPECT_FALSE (p.names.notify_control);

    auto& title = param ("/patch/title");
    juce::Label label;
    title.set_val (juce::String ("Pad"), false);
    title.control = &label;
    EXPECT_TRUE (s.update_ui (&title, 0));
    EXPECT_EQ (label.getText(), "Pad");
    title.control = nullptr;

    // Any other control gets the value through its interface.
    auto& own = bind (p);
    EXPECT_FALSE (s.update_ui (&p, 2));
    EXPECT_EQ (own.set_values, std::vector<int> ({2}));
    p.control = nullptr;
}

//==============================================================================
// The patch's parameter set may be smaller than the live one: the parameters past its end keep
// their values.
TEST_F (ParametersBulk, ApplyingAPatchOfASmallerSetChangesOnlyWhatItHolds)
{
    auto& s = set();
    s.apply_sends_patch = false;

    Parameters smaller ("Smaller");
    smaller.add_sysex_template (1, 0, "Patch");
    smaller.set_default_block_keys (1, 0);
    {
        Parameter p ("/osc1/wave");
        p.set_value_names ({"Saw", "Square", "Triangle"}).set_sysex_offset (10).add_to (smaller);
    }
    {
        Parameter p ("/osc1/level");
        p.set_max (127).set_sysex_offset (11).add_to (smaller);
    }
    smaller.get_param (0)->set_val (2, false);
    smaller.get_param (1)->set_val (33, false);

    auto& preset = make_preset();
    auto* own_set = preset.parameters;
    preset.parameters = &smaller;
    param ("/fx/mix").set_val (61, false);

    s.apply_preset_values (&preset, 0, 0, false);
    EXPECT_EQ (param ("/osc1/wave").get_value(), 2);
    EXPECT_EQ (param ("/osc1/level").get_value(), 33);
    EXPECT_TRUE (param ("/osc1/level").awaiting_ui);
    EXPECT_EQ (param ("/fx/mix").get_value(), 61);
    preset.parameters = own_set;
}
