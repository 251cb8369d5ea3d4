#include "params/Parameter.h"
#include "params/Parameters.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <juce_gui_basics/juce_gui_basics.h>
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

/** A set of named parameters on a MIDI engine that owns a SysEx processor; each has a controller
    number, so that binding a control enters it in the synthesizer port's tables. The names the next
    build declares can be changed.
*/
struct Engine_Set : Parameters
{
    Engine_Set() { set_midi_processor (&engine); }

    ~Engine_Set() override { engine.parameters = nullptr; }

    void create_parameters() override
    {
        ++creations;
        add_sysex_template (1, 0, "Patch");
        set_default_block_keys (1, 0);

        for (int i = 0; i < names.size(); ++i)
        {
            Parameter p ("/osc/" + names[i]);
            p.midi.cc = first_cc + i;
            p.midi.sysex_offset = i;
            p.add_to (*this);
        }
    }

    /** The token of every parameter the set holds now. */
    std::vector<std::weak_ptr<int>> tokens() const
    {
        std::vector<std::weak_ptr<int>> out;
        for (auto* p : params)
            out.push_back (p->get_liveness());
        return out;
    }

    static int count_alive (const std::vector<std::weak_ptr<int>>& tokens)
    {
        return (int) std::count_if (tokens.begin(), tokens.end(), [] (const auto& t) { return !t.expired(); });
    }

    /** The parameter and control that an incoming controller of the parameter reaches on port 0. */
    std::pair<Parameter*, juce::Component*> mapped_at (int cc) const
    {
        auto* port = engine.get_port (qdk_midi::MIDIProcessor::synth_port);
        const int index = port->get_mapping_index (-1, cc, -1, -1);
        return {port->get_any_param_at (index), port->get_any_control_at (index)};
    }

    static constexpr int first_cc = 20;
    juce::StringArray names{"cutoff", "resonance", "drive"};
    std::atomic<int> creations{0};
    qdk_midi::MIDIProcessor engine{nullptr, nullptr, this, new qdk_midi::Sysex_Processor};
};

class Rebuild_With_Engine : public vx_test::MessageLoop
{
protected:
    void SetUp() override
    {
        MessageLoop::SetUp();
        set.recreate_parameters (true);
        // The SysEx processor's copies of the templates, which the rebuilds below do not reload.
        set.engine.sysex_processor->load_buffers (set);
    }

    Engine_Set set;
};

// Repeated rebuilds free what they replace: the live parameters stay those of one table, and no
// name map, template map or table of the engine points at a replaced one.
TEST_F (Rebuild_With_Engine, RepeatedRebuildsFreeWhatTheyReplace)
{
    std::vector<std::weak_ptr<int>> earlier;

    for (int round = 0; round < 5; ++round)
    {
        const auto before = set.tokens();
        earlier.insert (earlier.end(), before.begin(), before.end());
        set.recreate_parameters (true);
        EXPECT_EQ (Engine_Set::count_alive (earlier), 0) << "round " << round;
        EXPECT_EQ (set.get_replaced_count(), 0);
        ASSERT_EQ (set.size(), 3);
    }

    auto& processor = *set.engine.sysex_processor;
    const auto* buffer = processor.get_buffer (1, 0);
    ASSERT_NE (buffer, nullptr);

    for (int i = 0; i < set.size(); ++i)
    {
        auto* p = set.get_param (i);
        SCOPED_TRACE (p->name);
        EXPECT_EQ (set.find_param (p->name), p);
        EXPECT_EQ (set.find_param (p->names.display_name, true), p);
        EXPECT_EQ (set.find_param (p->names.ident_name, false, true), p);
        EXPECT_EQ (set.find_sysex_template (1, 0)->find_by_name (p->name), p);
        EXPECT_EQ (set.find_sysex_template (1, 0)->find_by_offset (i), p);
        EXPECT_EQ (processor.parameters.at (i), p);
        EXPECT_EQ (buffer->find_by_name (p->name), p);
    }
}

// Moving the engine to the successors of a rebuild walks the codec's lookups only while they can
// hold a replaced parameter: copies loaded from the set as it is now hold none, and are left alone.
TEST_F (Rebuild_With_Engine, TheCodecIsAskedForSuccessorsOnlyWhileItHoldsReplacedParameters)
{
    auto& processor = *set.engine.sysex_processor;
    int asked = 0;
    const auto count_asks = [&asked] (Parameter* p)
    {
        ++asked;
        return p;
    };

    processor.replace_parameters (count_asks);
    EXPECT_EQ (asked, 0) << "its copies are those of the set as it is";

    // Emptied without recreation, the set has replaced every parameter the codec holds.
    set.recreate_parameters (false);
    processor.replace_parameters (count_asks);
    EXPECT_GE (asked, 3);

    // The next rebuild, which does not reload the codec, moves it to the new parameters.
    set.recreate_parameters (true);
    const auto* buffer = processor.get_buffer (1, 0);
    ASSERT_NE (buffer, nullptr);

    for (int i = 0; i < set.size(); ++i)
    {
        auto* p = set.get_param (i);
        EXPECT_EQ (processor.parameters.at (i), p) << p->name;
        EXPECT_EQ (buffer->find_by_name (p->name), p) << p->name;
        EXPECT_EQ (buffer->find_by_offset (i), p) << p->name;
    }
}

// A bound control is bound to the new parameter of its name, in the set and in the port's tables;
// the old parameter, which the control may still hold, lives as long as the control and drives
// the new one's index. A control whose name is gone keeps its old parameter, which reaches
// nothing: the port forgets it and its index is none.
TEST_F (Rebuild_With_Engine, BoundControlsFollowTheirNameAndKeepTheirOldParameterWhileTheyLive)
{
    auto kept = std::make_unique<juce::Slider>();
    auto gone = std::make_unique<juce::Slider>();
    ASSERT_TRUE (set.engine.map_control (0, 0, kept.get(), -1, false));
    ASSERT_TRUE (set.engine.map_control (0, 2, gone.get(), -1, false));
    auto* old_kept = set.get_param (0);
    auto* old_gone = set.get_param (2);
    const auto cutoff_name = old_kept->name, drive_name = old_gone->name;
    const auto old_tokens = set.tokens();

    // The next table declares "drive" no more and puts a new name first.
    set.names = {"sub", "cutoff", "resonance"};
    set.recreate_parameters (true);

    auto* cutoff = set.find_param (cutoff_name);
    ASSERT_NE (cutoff, nullptr);
    EXPECT_EQ (cutoff->index, 1);
    EXPECT_EQ (cutoff->control, kept.get());
    EXPECT_EQ (set.find_param (drive_name), nullptr);

    using Mapping = std::pair<Parameter*, juce::Component*>;
    EXPECT_EQ (set.mapped_at (Engine_Set::first_cc), Mapping{}) << "the old entry of the kept control";
    EXPECT_EQ (set.mapped_at (Engine_Set::first_cc + 1), Mapping (cutoff, kept.get()));
    EXPECT_EQ (set.mapped_at (Engine_Set::first_cc + 2), Mapping{}) << "the gone name's control";

    EXPECT_FALSE (old_tokens[0].expired());
    EXPECT_TRUE (old_tokens[1].expired()) << "no control held it";
    EXPECT_FALSE (old_tokens[2].expired());
    EXPECT_EQ (old_kept->index, cutoff->index);
    EXPECT_EQ (old_gone->index, -1);
    EXPECT_EQ (old_gone->control, gone.get());
    EXPECT_EQ (set.get_replaced_count(), 2);

    // Once the controls are gone (their panel unbinds them first), the next rebuild frees the rest.
    cutoff->control = nullptr;
    kept.reset();
    gone.reset();
    set.recreate_parameters (true);
    EXPECT_EQ (Engine_Set::count_alive (old_tokens), 0);
    EXPECT_EQ (set.get_replaced_count(), 0);
}

// Without recreation the set is empty and the replaced parameters wait (the host and the controls
// still point at them); the next rebuild binds the controls remembered before and frees them.
TEST_F (Rebuild_With_Engine, RecreateFalseThenTrueRebindsAndFreesAfterwards)
{
    juce::Slider slider;
    ASSERT_TRUE (set.engine.map_control (0, 1, &slider, -1, false));
    auto* old_resonance = set.get_param (1);
    const auto resonance_name = old_resonance->name;
    const auto first = set.tokens();

    set.recreate_parameters (false);
    EXPECT_EQ (set.size(), 0);
    EXPECT_EQ (set.find_param (resonance_name), nullptr);
    EXPECT_EQ (Engine_Set::count_alive (first), 3);
    EXPECT_EQ (set.mapped_at (Engine_Set::first_cc + 1).first, old_resonance);

    set.recreate_parameters (true);
    auto* resonance = set.find_param (resonance_name);
    ASSERT_NE (resonance, nullptr);
    EXPECT_EQ (resonance->control, &slider);
    EXPECT_EQ (set.mapped_at (Engine_Set::first_cc + 1).first, resonance);
    EXPECT_EQ (Engine_Set::count_alive (first), 1) << "only the one the slider may hold";
    resonance->control = nullptr;
}

// What the engine holds besides the synthesizer port's bindings moves to the parameter of the same
// name, or lets go when the name is gone: a learned control-surface binding, virtual-macro and
// virtual-modulator targets; a host update queued for a replaced parameter is dropped.
TEST_F (Rebuild_With_Engine, EngineTablesMoveToTheSuccessorsByName)
{
    juce::Slider learned;
    auto* surface = set.engine.get_port (qdk_midi::MIDIProcessor::control_surface_port);
    constexpr int learned_index = 5, orphan_index = 6;
    surface->set_mapped_control (learned_index, &learned);
    surface->set_param_at (learned_index, set.get_param (1));
    surface->set_param_at (orphan_index, set.get_param (2));
    auto& targets = set.engine.vmacros[0].targets;
    targets[0].parameter = set.get_param (1);
    targets[1].parameter = set.get_param (2);
    set.engine.vmods[0].target = set.get_param (1);
    set.engine.vmods[1].target = set.get_param (2);
    set.engine.queue_host_update (set.get_param (0), 1, 0);
    const auto resonance_name = set.get_param (1)->name;

    set.names = {"cutoff", "resonance"};
    set.recreate_parameters (true);

    auto* resonance = set.find_param (resonance_name);
    ASSERT_NE (resonance, nullptr);
    EXPECT_EQ (surface->get_param_at (learned_index), resonance);
    EXPECT_EQ (surface->get_control_at (learned_index), &learned);
    EXPECT_EQ (surface->get_param_at (orphan_index), nullptr);
    EXPECT_EQ (targets[0].parameter, resonance);
    EXPECT_EQ (targets[1].parameter, nullptr);
    EXPECT_EQ (set.engine.vmods[0].target, resonance);
    EXPECT_EQ (set.engine.vmods[1].target, nullptr);
    EXPECT_EQ (set.engine.get_host_update_count(), 0u);
    surface->set_mapped_control (learned_index, nullptr);
}

// Every rebuild names each parameter as a fresh set of the same table does, however the table
// changed since the last build (rows kept in place, moved, added, gone); a replaced parameter that
// a control still holds keeps every name it had.
TEST_F (Rebuild_With_Engine, RebuiltParametersAreNamedAsInAFreshSet)
{
    const auto texts = [] (const Parameter& p)
    {
        return std::vector<juce::String>{p.name,           p.names.name_path,     p.names.display_name,
                                         p.names.ident_name, p.names.short_ident_name, p.names.key_name,
                                         p.names.alt_name, p.names.title,         p.names.title_fallback,
                                         p.path,           p.path_seg1,           p.path_seg2,
                                         p.path_seg3};
    };

    juce::Slider slider;
    ASSERT_TRUE (set.engine.map_control (0, 1, &slider, -1, false));
    const auto* held = set.get_param (1);
    const auto held_texts = texts (*held);

    const std::vector<juce::StringArray> tables{{"cutoff", "resonance", "drive"},
                                                {"drive", "cutoff", "resonance"},
                                                {"sub", "cutoff", "drive", "resonance"},
                                                {"cutoff"}};

    for (const auto& table : tables)
    {
        SCOPED_TRACE (table.joinIntoString (","));
        set.names = table;
        set.recreate_parameters (true);

        Engine_Set fresh;
        fresh.names = table;
        fresh.recreate_parameters (true);
        ASSERT_EQ (set.size(), fresh.size());

        for (int i = 0; i < set.size(); ++i)
            EXPECT_EQ (texts (*set.get_param (i)), texts (*fresh.get_param (i))) << i;
    }

    EXPECT_EQ (texts (*held), held_texts);
}

// While the MIDI input thread handles a message, a rebuild does not begin to empty the set: it
// waits for the input lock.
TEST_F (Rebuild_With_Engine, ARebuildWaitsForTheMessageBeingHandled)
{
    juce::WaitableEvent held, release;
    std::thread input (
        [&]
        {
            const juce::ScopedLock handling (set.engine.get_input_lock());
            held.signal();
            release.wait (5000);
        });
    ASSERT_TRUE (held.wait (5000));

    const int before = set.creations;
    auto rebuild = std::async (std::launch::async, [this] { set.recreate_parameters (true); });
    EXPECT_EQ (rebuild.wait_for (std::chrono::milliseconds (200)), std::future_status::timeout);
    EXPECT_EQ (set.creations, before);

    release.signal();
    input.join();
    EXPECT_EQ (rebuild.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_EQ (set.creations, before + 1);
}

// A value listener call queued from another thread for a parameter that a rebuild then deletes is
// dropped, not delivered with a dangling parameter.
TEST_F (Rebuild_With_Engine, QueuedListenerCallsOfReplacedParametersAreDropped)
{
    struct Recorder : qdk_midi::UIListener
    {
        void value_updated (int, Parameter* p, int) override { seen.push_back (p); }
        std::vector<Parameter*> seen;
    } recorder;

    std::thread other ([&] { set.queue_listener_call ({&recorder, set.get_param (0), 5, 1}); });
    other.join();
    set.recreate_parameters (true);
    set.queue_listener_call ({&recorder, set.get_param (1), 6, 2});

    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (recorder.seen, std::vector<Parameter*>{set.get_param (1)});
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
/** A set that declares the given paths and groups its names, as an edition does. */
class Grouped_Set : public Parameters
{
public:
    void create_parameters() override
    {
        for (const auto& path : paths)
            Parameter (path).add_to (*this);

        build_name_groups();
    }

    /** Group -> the names of its parameters, each checked to be a live parameter of this set. */
    std::map<juce::String, juce::StringArray> groups() const
    {
        std::map<juce::String, juce::StringArray> out;

        for (const auto& [group, members] : name_groups)
            for (auto* p : members)
            {
                EXPECT_EQ (get_param (p->index), p) << group;
                out[group].add (p->name);
            }

        return out;
    }

    juce::StringArray paths;
};

TEST (ParametersRebuild, NameGroupsOfARebuildAreThoseOfAFreshSetOfTheSameTable)
{
    // Groups that come and go, change order and change size between the builds; two sets take
    // turns, so that each build may meet what the other's last build left.
    const juce::StringArray tables[] = {
        {"/osc1/wave", "/osc1/level", "/osc2/wave", "/filter/cutoff"},
        {"/filter/cutoff", "/filter/res", "/osc1/wave", "/amp/level"},
        {"/amp/level", "/osc2/wave", "/osc2/level", "/osc2/pan", "/osc1/wave"},
        {"/osc1/wave"},
        {},
        {"/filter/cutoff", "/osc1/level"},
    };

    Grouped_Set a, b;

    for (const auto& table : tables)
        for (auto* set : {&a, &b})
        {
            set->paths = table;
            set->recreate_parameters (true);

            Grouped_Set fresh;
            fresh.paths = table;
            fresh.create_parameters();

            EXPECT_EQ (set->groups(), fresh.groups()) << table.joinIntoString (",");
            EXPECT_EQ (set->name_groups.size(), fresh.name_groups.size());
        }
}

} // namespace
