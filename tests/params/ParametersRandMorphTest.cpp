/*
 * Checks randomising, the saved exclusion lists, the mode in which clicks choose what takes part,
 * the clearing of dirty marks and the layout of slider value boxes. All but the dirty test use a
 * set whose settings hooks work on a map and whose random seed is fixed, so stored text can be
 * read directly and a run can be repeated number for number. The selection test drives the set
 * from both ends: the set tells recording controls their state, and clicks passed back to it flip
 * the flags on the parameters.
 */
#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

// Randomise's number rules on a small set, the exclusion lists and selection mode, clearing dirty
// marks and the sliders' value display.

namespace
{
using qdk_midi::Parameter;
using qdk_midi::Parameters;

/** A set whose settings are a map. */
struct Stored_Set : Parameters
{
    // The hooks capture this, so they work on this object's own map and the set must stay where it
    // was built.
    Stored_Set()
    {
        context.find_setting = [this] (const juce::String& key) -> std::optional<juce::String>
        {
            auto it = settings.find (key);
            // A missing key gives nullopt and not an empty text, so an empty stored value still
            // counts as present.
            return it == settings.end() ? std::nullopt : std::optional<juce::String> (it->second);
        };
        context.store_setting = [this] (const juce::String& key, const juce::String& text) { settings[key] = text; };
        context.remove_setting = [this] (const juce::String& key) { settings.erase (key); };
        // A fixed seed makes each run draw the same numbers, which the repeat test below depends
        // on.
        random_seed_source = [] { return 77u; };
    }

    Parameter& add (const juce::String& path, int lo = 0, int hi = 127, int group = 0)
    {
        Parameter p (path);
        p.midi.min = lo;
        p.midi.max = hi;
        p.add_to (*this);
        params.back()->group_order = group;
        return *params.back();
    }

    std::map<juce::String, juce::String> settings;
};

// Abs with an affinity past the panel's reach lands every number on hi + lo (17 for 1..16):
// clipped to 16, or reflected to 15.
TEST (ParametersRandomise, AnAbsoluteNumberPastTheTopIsClippedOrReflected)
{
    // 17 overshoots the top of 16 by 1, so reflecting gives 16 - 1 = 15.
    for (const auto& [clip, expected] : {std::pair (1, 16), std::pair (0, 15)})
    {
        Stored_Set set;
        for (int i = 0; i < 20; ++i)
            set.add ("/a/p" + juce::String (i), 1, 16).set_val (1, false);

        const juce::String no_filter;
        set.randomise (0, 100, 70, clip, 0, false, -1, &no_filter, false, true, false);

        int moved = 0;
        for (auto* p : set.params)
        {
            if (p->get_value() == 1)
                continue; // not drawn
            ++moved;
            EXPECT_EQ (p->get_value(), expected) << p->name;
        }
        // Without this the loop could pass with nothing drawn, since undrawn parameters are
        // skipped.
        EXPECT_GT (moved, 10);
    }
}

// Who takes part: the filter, the dial kinds and both flags; a parameter without a section never.
// Mode -1 repeats the previous run's settings.
TEST (ParametersRandomise, CandidatesPassTheFilterAreDialsAndIncludedAndModeMinusOneRepeats)
{
    Stored_Set set;
    const juce::String no_filter;
    struct Row
    {
        const char* path;
        int kind;
        int group;
        bool include, allowed, eligible;
    };
    // The four ineligible rows each break one condition only, so a failure there points at the
    // condition that stopped working.
    const Row rows[] = {
        {"/a/dial", qdk_midi::Control_Kind::label_slider, 0, true, true, true},
        {"/a/list", qdk_midi::Control_Kind::list, 0, true, true, false},
        {"/a/nosection", qdk_midi::Control_Kind::label_slider, -1, true, true, false},
        {"/a/excluded", qdk_midi::Control_Kind::label_slider, 0, false, true, false},
        {"/a/notallowed", qdk_midi::Control_Kind::label_slider, 0, true, false, false},
        {"/a/kind8", qdk_midi::Control_Kind::label_slider_c, 0, true, true, true},
    };

    std::map<juce::String, bool> eligible;
    for (const auto& r : rows)
    {
        for (int i = 0; i < 10; ++i)
        {
            auto& p = set.add (r.path + juce::String (i), 0, 127, r.group);
            p.kind = r.kind;
            p.random_include = r.include;
            p.random_allowed = r.allowed;
            p.set_val (0, false);
            eligible[p.name] = r.eligible;
        }
    }

    set.randomise (0, 100, 50, 1, 0, true, -1, &no_filter, false, true, false);

    std::map<juce::String, int> after_first;
    for (auto* p : set.params)
    {
        after_first[p->name] = p->get_value();
        // Only the ineligible ones have a known result, 0; an eligible one may have gone undrawn,
        // so its value is merely kept for the second run.
        if (!eligible[p->name])
        {
            EXPECT_EQ (p->get_value(), 0) << p->name;
        }
    }

    // The same seed and the repeated settings give the same numbers again.
    for (auto* p : set.params)
        p->set_val (0, false);
    // The settings passed here differ from the first run's 100, 50, 1 and true, so equal results
    // show that -1 ignored them and took the stored ones.
    set.randomise (-1, 0, 0, 0, 0, false, -1, &no_filter, false, true, false);
    for (auto* p : set.params)
        EXPECT_EQ (p->get_value(), after_first[p->name]) << p->name;
}

//==============================================================================
TEST (ParametersExclusions, SavedListsNameTheExcludedIndexesAndAnEmptyListRemovesTheKey)
{
    Stored_Set set;
    for (int i = 0; i < 6; ++i)
        set.add ("/a/p" + juce::String (i));

    set.params[1]->random_include = false;
    set.params[4]->random_include = false;
    set.params[2]->morph_include = false;
    set.random_sections = {true, false};
    set.morph_sections = {};

    set.save_rand_morph_exclusions (true);
    set.save_rand_morph_exclusions (false);
    // The lists hold positions in the set, so they fit only a set whose parameters are added in
    // the same order, as fresh is below.
    EXPECT_EQ (set.settings["exclude_rand"], "1,4");
    EXPECT_EQ (set.settings["exclude_morph"], "2");
    EXPECT_EQ (set.settings["rand_sections"], "1,0");
    EXPECT_EQ (set.settings["morph_sections"], "");

    set.params[2]->morph_include = true;
    set.save_rand_morph_exclusions (false);
    // Asked with count, because reading through the index operator would insert the key being
    // looked for.
    EXPECT_EQ (set.settings.count ("exclude_morph"), 0u);

    Stored_Set fresh;
    for (int i = 0; i < 6; ++i)
        fresh.add ("/a/p" + juce::String (i));
    fresh.settings = set.settings;
    fresh.load_rand_morph_exclusions();
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (fresh.params[(size_t) i]->random_include.load(), i != 1 && i != 4) << i;
        EXPECT_TRUE (fresh.params[(size_t) i]->morph_include.load()) << i;
    }
    EXPECT_EQ (fresh.random_sections, (std::vector<bool>{true, false}));
    EXPECT_TRUE (fresh.morph_sections.empty());
}

/** A selectable control that records its selection state. */
struct Selectable : juce::Component, Parameter::Control_Interface
{
    void set_value (int, bool) override {}
    void show_value (int) override {}
    bool is_selectable() override { return selectable; }
    void show_mark() override {}
    void set_mapping_selection (qdk_app::Mapping_Interface* t, int type_in, bool selected_in) override
    {
        target = t;
        type = type_in;
        selected = selected_in;
        // Counts calls so that a control that was passed over can be told from one given the state
        // it already had.
        ++calls;
    }
    void show_marker (bool, double) override {}
    void show_destination() override {}
    void show_dirty (bool) override {}
    juce::Slider* get_slider() override { return slider; }

    bool selectable = true;
    qdk_app::Mapping_Interface* target = nullptr;
    int type = -1;
    bool selected = false;
    int calls = 0;
    juce::Slider* slider = nullptr;
};

class Selection : public vx_test::MessageLoop
{
protected:
    Stored_Set set;
    Selectable included, excluded, not_allowed, morph_bar, unselectable;
};

TEST_F (Selection, TheModeMarksSelectableControlsAndAClickTogglesTheirParameter)
{
    struct Row
    {
        Selectable* control;
        bool random_include, random_allowed;
        const char* name;
    };
    const Row rows[] = {
        {&included, true, true, "a"},         {&excluded, false, true, "b"},    {&not_allowed, true, false, "c"},
        {&morph_bar, true, true, "MorphBar"}, {&unselectable, true, true, "d"},
    };

    for (const auto& r : rows)
    {
        auto& p = set.add ("/s/" + juce::String (r.name));
        p.control = r.control;
        p.random_include = r.random_include;
        p.morph_include = r.random_include;
        p.random_allowed = r.random_allowed;
        r.control->setName (r.name);
    }
    unselectable.selectable = false;

    set.set_exclusion_mode (&set, true, 1);
    EXPECT_EQ (included.target, &set);
    EXPECT_TRUE (included.selected);
    EXPECT_FALSE (excluded.selected);
    // A parameter barred from randomising has its control disabled while the randomise mode is on,
    // and the end of the mode enables it again.
    EXPECT_FALSE (not_allowed.isEnabled());
    EXPECT_EQ (morph_bar.calls, 1) << "only the morph mode passes the morph bar over";
    EXPECT_EQ (unselectable.calls, 0);

    // A click on a child of the bound control reaches the parameter.
    juce::Component child;
    excluded.addAndMakeVisible (child);
    // The child itself is bound to nothing: the set finds the parameter through the child's
    // parent. The click flips the randomise flag from false to true.
    EXPECT_FALSE (set.control_selected (&child, qdk_app::Mapping_Interface::randomise, 1, 0));
    EXPECT_TRUE (set.params[1]->random_include.load());
    EXPECT_FALSE (set.control_selected (&included, qdk_app::Mapping_Interface::morph, 0, 0));
    EXPECT_FALSE (set.params[0]->morph_include.load());
    // A morph click leaves the randomise flag alone, so the two kinds of exclusion stay
    // independent.
    EXPECT_TRUE (set.params[0]->random_include.load());

    set.set_exclusion_mode (&set, false, 1);
    EXPECT_EQ (included.target, nullptr);
    EXPECT_TRUE (not_allowed.isEnabled());

    // Taken after the mode was switched off, as that step may call the bar too; only calls from
    // the morph mode count here.
    const int bar_calls = morph_bar.calls;
    set.set_exclusion_mode (&set, true, 2);
    EXPECT_EQ (morph_bar.calls, bar_calls);
    EXPECT_FALSE (included.selected) << "its morph flag was cleared by the click";

    // The XY pads' own mode: nothing disabled, nothing shown as selected.
    set.set_exclusion_mode (&set, false, 2);
    set.set_exclusion_mode (&set, true, 0);
    EXPECT_TRUE (not_allowed.isEnabled());
    // The click above set this parameter's randomise flag to true, yet the control is not shown as
    // selected: this mode does not display that flag.
    EXPECT_FALSE (excluded.selected);
    EXPECT_EQ (excluded.type, 0);
}

//==============================================================================
TEST (ParametersClearDirty, OnlyTheDirtyParametersOfTheEditedBlockAreCleared)
{
    Parameters set;
    qdk_midi::MIDIProcessor engine{nullptr, nullptr, &set};
    set.set_midi_processor (&engine);
    // Part 1 and patch type 0 select block (1, 0) as the edited one, so the third parameter, in
    // block (2, 0), must keep its mark.
    engine.current_part = 1;
    engine.current_patch_type = 0;

    set.add_sysex_template (1, 0, "Patch");
    set.add_sysex_template (2, 0, "Other");
    const std::pair<int, int> blocks[] = {{1, 0}, {1, 0}, {2, 0}};
    for (const auto& [key, sub] : blocks)
    {
        // Set before the parameter is added, since the set's defaults give a new parameter its
        // block.
        set.set_default_block_keys (key, sub);
        Parameter p ("/d/p" + juce::String (set.size()));
        p.add_to (set);
        set.params.back()->set_val (9, false);
        set.params.back()->dirty = true;
    }
    set.params[1]->set_saved_value (9); // not dirty against its saved value

    EXPECT_EQ (set.clear_dirty (false), 0);
    EXPECT_TRUE (set.params[0]->dirty.load());

    // The result is 0 in both calls, although this one clears a mark, so it is not the number of
    // marks cleared.
    EXPECT_EQ (set.clear_dirty (true), 0);
    EXPECT_FALSE (set.params[0]->dirty.load());
    EXPECT_TRUE (set.params[1]->dirty.load()) << "clean against its saved value: passed over";
    EXPECT_TRUE (set.params[2]->dirty.load()) << "another block";
    // Cuts the engine's link to the set before the two locals are destroyed, the engine first.
    engine.parameters = nullptr;
}

//==============================================================================
TEST (ParametersValueDisplay, TheTextBoxAndPopUpFollowTheOptionsAndTheParametersBoxSettings)
{
    struct Case
    {
        bool show_vals, show_val, above, always, left;
        int width;
        juce::Slider::TextEntryBoxPosition place;
        int box_width;
        bool popup;
    };

    // A width of -1 means the default of 32. In the third row the parameter's own always setting
    // brings up a box with both options off, and left wins over above. In the fourth, show_val
    // alone gives no box.
    const Case cases[] = {
        {true, false, false, false, false, -1, juce::Slider::TextBoxBelow, 32, false},
        {true, true, true, false, false, 40, juce::Slider::TextBoxAbove, 40, false},
        {false, false, true, true, true, -1, juce::Slider::TextBoxLeft, 32, false},
        {false, true, false, false, false, -1, juce::Slider::NoTextBox, 0, true},
        {false, false, false, false, false, -1, juce::Slider::NoTextBox, 0, false},
    };

    for (const auto& c : cases)
    {
        Stored_Set set;
        juce::Slider slider;
        auto& p = set.add ("/v/p");
        p.control = &slider;
        p.value_box_always = c.always;
        p.value_box_left = c.left;
        p.value_box_width = c.width;
        set.show_vals = c.show_vals;
        set.show_val = c.show_val;
        set.show_vals_above = c.above;

        EXPECT_TRUE (set.update_value_display (&p));
        EXPECT_EQ (slider.getTextBoxPosition(), c.place);
        if (c.place != juce::Slider::NoTextBox)
        {
            EXPECT_EQ (slider.getTextBoxWidth(), c.box_width);
            EXPECT_EQ (slider.getTextBoxHeight(), 12);
            EXPECT_TRUE (slider.isTextBoxEditable());
        }
        // The slider is destroyed before the set, being declared after it, so it is unbound while
        // both exist.
        p.control = nullptr;
    }

    // The morph bar keeps its own box; a compound control lends its slider.
    Stored_Set set;
    juce::Slider bar, inner;
    // The bar is known by its component name; the path of its parameter is just /v/bar.
    bar.setName ("MorphBar");
    bar.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    Selectable compound;
    compound.slider = &inner;
    auto& a = set.add ("/v/bar");
    auto& b = set.add ("/v/compound");
    a.control = &bar;
    b.control = &compound;
    set.show_vals = true;
    EXPECT_FALSE (set.update_value_display (&a));
    EXPECT_EQ (bar.getTextBoxPosition(), juce::Slider::TextBoxRight);
    // The compound control is not a slider itself, so the box goes to the one its get_slider
    // returns.
    EXPECT_TRUE (set.update_value_display (&b));
    EXPECT_EQ (inner.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    a.control = b.control = nullptr;
}
} // namespace
