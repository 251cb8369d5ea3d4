#include "params/Parameter.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

// The rebuild under the process-wide lock, the stored exclusions and the candidate lists.

namespace
{
using qdk_midi::Parameter;
using qdk_midi::Parameters;

/** A set of `count` plain parameters "/osc/level<i>" whose settings are a map the test fills. */
class Counted_Set : public Parameters
{
public:
    explicit Counted_Set (int count_in)
        : count (count_in)
    {
        context.find_setting = [this] (const juce::String& key) -> std::optional<juce::String>
        {
            auto it = settings.find (key);
            return it == settings.end() ? std::nullopt : std::optional<juce::String> (it->second);
        };
    }

    void create_parameters() override
    {
        ++creations;

        for (int i = 0; i < count; ++i)
        {
            Parameter p ("/osc/level" + juce::String (i));
            p.midi.remote = i == remote_index;
            p.midi.name_flag_a = i == flagged_index;
            p.random_allowed = i != disallowed_index;
            p.midi.morph_candidate = i != no_morph_index;
            p.add_to (*this);
        }
    }

    int count;
    int creations = 0;
    int remote_index = -1, flagged_index = -1, disallowed_index = -1, no_morph_index = -1;
    std::map<juce::String, juce::String> settings;
};

std::vector<bool> bits (std::initializer_list<int> values)
{
    std::vector<bool> out;
    for (auto v : values)
        out.push_back (v != 0);
    return out;
}

TEST (ParametersRebuild, StoredExclusionsIgnoreWordsAndIndicesOutsideTheSet)
{
    struct Case
    {
        const char* exclude;
        std::vector<int> excluded;
    };

    // A word must not read as parameter 0; negative and too large indices are ignored.
    const Case cases[] = {
        {"3,abc,-1,99999", {3}},
        {"0, 7 ,99", {0, 7, 99}},
        {"", {}},
        {"12abc,+5,100", {5}},
    };

    for (const auto& c : cases)
    {
        Counted_Set set (100);
        set.settings["exclude_rand"] = c.exclude;
        set.settings["exclude_morph"] = c.exclude;
        set.recreate_parameters (true);

        for (int i = 0; i < set.size(); ++i)
        {
            const bool excluded = std::find (c.excluded.begin(), c.excluded.end(), i) != c.excluded.end();
            EXPECT_EQ (set.get_param (i)->random_include.load(), !excluded) << c.exclude << " index " << i;
            EXPECT_EQ (set.get_param (i)->morph_include.load(), !excluded) << c.exclude << " index " << i;
        }
    }
}

TEST (ParametersRebuild, SectionListsArePaddedToTheirLengthAndOnlyOneIsSet)
{
    struct Case
    {
        const char* stored;
        size_t current_size;
        std::vector<bool> expected;
    };

    const Case cases[] = {
        {"1,0,1", 5, bits ({1, 0, 1, 0, 0})},
        {"yes,1", 0, bits ({0, 1})},
        {"1,1,1", 2, bits ({1, 1, 1})},
    };

    for (const auto& c : cases)
    {
        Counted_Set set (4);
        set.random_sections.assign (c.current_size, true);
        set.morph_sections.assign (c.current_size, true);
        set.settings["rand_sections"] = c.stored;
        set.settings["morph_sections"] = c.stored;
        set.recreate_parameters (true);
        EXPECT_EQ (set.random_sections, c.expected) << c.stored;
        EXPECT_EQ (set.morph_sections, c.expected) << c.stored;
    }

    Counted_Set untouched (4);
    untouched.random_sections = bits ({1, 0});
    untouched.recreate_parameters (true);
    EXPECT_EQ (untouched.random_sections, bits ({1, 0})) << "an absent key leaves the list";
}

TEST (ParametersRebuild, CandidatesLeaveOutRemoteFlaggedAndDisallowedParameters)
{
    Counted_Set set (6);
    set.remote_index = 1;
    set.flagged_index = 2;
    set.disallowed_index = 3;
    set.no_morph_index = 4;
    set.recreate_parameters (true);

    const auto indices = [] (const std::vector<Parameter*>& list)
    {
        std::vector<int> out;
        for (auto* p : list)
            out.push_back (p->index);
        return out;
    };

    EXPECT_EQ (indices (set.random_candidates), (std::vector<int>{0, 4, 5}));
    EXPECT_EQ (indices (set.morph_candidates), (std::vector<int>{0, 5}));

    set.recreate_parameters (false);
    EXPECT_EQ (set.size(), 0);
    EXPECT_TRUE (set.random_candidates.empty());
    EXPECT_TRUE (set.morph_candidates.empty());
}

// A forced second rebuild makes new parameters; the old ones stay valid (controls and posted calls
// may still hold them) and the bound controls are remembered by name.
TEST (ParametersRebuild, ASecondRebuildKeepsReplacedParametersAlive)
{
    Counted_Set set (3);
    set.recreate_parameters (true);
    auto* old_first = set.get_param (0);
    juce::Component control;
    old_first->control = &control;

    set.recreate_parameters (true);
    EXPECT_EQ (set.creations, 2);
    ASSERT_EQ (set.size(), 3);
    EXPECT_NE (set.get_param (0), old_first);
    EXPECT_EQ (set.find_param (old_first->name), set.get_param (0));
    EXPECT_EQ (set.by_index.at (0), set.get_param (0));
    EXPECT_EQ (set.bound_controls.count (old_first->name), 1u);
    EXPECT_EQ (old_first->control, &control) << "the old parameter is still readable";

    // Without recreation the set stays empty and keeps the controls it remembered for the next one.
    set.get_param (1)->control = &control;
    const auto second_name = set.get_param (1)->name;
    set.recreate_parameters (false);
    EXPECT_EQ (set.size(), 0);
    set.recreate_parameters (true);
    EXPECT_EQ (set.bound_controls.count (second_name), 1u);
}

// The lock is one for the process: a caller that holds it rebuilds through the locked form, and a
// rebuild on another thread waits until it is released.
TEST (ParametersRebuild, OneProcessWideLockTakenOnce)
{
    Counted_Set first (2), second (2);

    std::unique_lock<std::mutex> held (Parameters::rebuild_lock());
    first.recreate_parameters_locked (true);
    EXPECT_EQ (first.size(), 2);

    auto other = std::async (std::launch::async, [&second] { second.recreate_parameters (true); });
    EXPECT_EQ (other.wait_for (std::chrono::milliseconds (200)), std::future_status::timeout);
    EXPECT_EQ (second.creations, 0);

    held.unlock();
    EXPECT_EQ (other.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_EQ (second.size(), 2);
}
} // namespace
