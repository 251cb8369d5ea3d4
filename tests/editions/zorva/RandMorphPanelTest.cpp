// The randomiser and morph panels on the edition's whole parameter set, with the shipped MIDI
// processor and the emulated instrument receiving what they send.

#include "editions/zorva/ZorvaMidiFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "gui/perform/MorphControls.h"
#include "gui/perform/RandControls.h"
#include "library/Presets.h"
#include "params/HostParameters.h"
#include "support/BareHostProcessor.h"
#include "support/MidiIoFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace
{
using namespace vx_test;
using Values = std::map<juce::String, int>;

constexpr juce::uint32 fixed_seed = 777;

class Panel_Road : public Zorva_Midi_With_Bank
{
protected:
    Zorva_Instance& connected()
    {
        auto& z = connected_at_defaults();
        // Fixed seeds, a new one for every run.
        z.set->random_seed_source = [seed = fixed_seed]() mutable { return seed++; };
        bank = std::make_unique<qdk_midi::Presets> ("Bank", "Patch", "Patches", 4, 1);
        z.app.main_bank = bank.get();
        z.set->set_owner (&z.app);
        settle (z);
        return z;
    }

    template <typename Panel> void attach (Panel& panel, Zorva_Instance& z)
    {
        panel.app = &z.app;
        panel.midi_processor = z.processor.get();
        panel.setSize (600, 60);
    }

    Values edited_values (Zorva_Instance& z)
    {
        Values values;
        for (auto* p : z.set->params)
            if (p != nullptr && z.set->is_in_current_block (*p))
                values[p->name] = p->get_value();
        return values;
    }

    /** Single-byte NRPN parameters that can hold 10 and 110 as themselves. */
    std::vector<qdk_midi::Parameter*> morphable (Zorva_Instance& z)
    {
        std::vector<qdk_midi::Parameter*> out;
        for (auto* p : z.set->params)
        {
            if (p == nullptr || !z.set->is_in_current_block (*p) || p->group_order == -1)
                continue;
            const int t = p->midi.type;
            if (p->midi.nrpn_msb != -1 && p->midi.nrpn_index == -1 && p->midi.sysex_offset >= 0 && p->midi.min == 0 &&
                p->midi.max >= 110 && !p->midi.bipolar && p->midi.midi_values.isEmpty() &&
                p->value_to_midi (110, false, false) == 110 && p->value_to_midi (10, false, false) == 10 &&
                p->midi_to_value (110, false) == 110 && p->midi_to_value (10, false) == 10 && t != 10 && t != 11 &&
                t != 16 && t != 17 && p->random_allowed && p->morph_include && qdk_midi::Parameters::is_dial (p->kind))
                out.push_back (p);
        }
        return out;
    }

    void add_patch (Zorva_Instance& z, const std::vector<qdk_midi::Parameter*>& params, int value)
    {
        auto* patch = bank->attach_preset (
            std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), bank->get_count(), "Stored", false), false);
        for (auto* p : params)
            patch->set_value (p->name, value, false);
    }

    /** The morph panel between a stored patch holding 10 and one holding 110 in every parameter. */
    void between_two_patches (qdk_gui::MorphControls& morph, Zorva_Instance& z,
                              const std::vector<qdk_midi::Parameter*>& params)
    {
        add_patch (z, params, 10);
        add_patch (z, params, 110);
        attach (morph, z);
        morph.ui_post_create();
        morph.set_preset_names ({"A001", "A002"});
    }

    std::map<int, int> sent_nrpns (Zorva_Instance& z)
    {
        std::map<int, int> sent;
        for (const auto& n : z.synth.get_nrpns())
            sent[n.parameter] = n.value;
        return sent;
    }
};

//==============================================================================
// Two Rand presses, then two Undos: the values come back step by step, Undo switches itself off
// with the last snapshot, and the instrument's scratch slot ends holding the original image.
TEST_F (Panel_Road, RandTwiceThenUndoTwiceRestoresTheValuesAndTheScratchSlot)
{
    auto& z = connected();
    qdk_gui::RandControls rand;
    attach (rand, z);
    rand.build_options();

    // The instrument's scratch slot first takes the patch as it is.
    const int scratch = qdk_vx::Zorva::Sysex_Processor::scratch_slot_os2;
    const auto original = edited_values (z);
    ASSERT_TRUE (z.processor->send_current_patch());
    ASSERT_TRUE (runUntil ([&] { return z.synth.get_last_uploaded_slot() == scratch; }, 10000));
    ASSERT_TRUE (devices.wait_until_idle (5000));
    const auto original_image = z.synth.get_slot (scratch);
    z.synth.set_slot (scratch, std::vector<juce::uint8> (original_image.size(), 0));

    rand.rand_button.triggerClick();
    runMessageLoopFor (20);
    const auto after_first = edited_values (z);
    EXPECT_NE (after_first, original);
    EXPECT_TRUE (rand.undo_button.isEnabled());

    rand.rand_button.triggerClick();
    runMessageLoopFor (20);
    EXPECT_NE (edited_values (z), after_first);

    rand.undo_button.triggerClick();
    runMessageLoopFor (20);
    EXPECT_EQ (edited_values (z), after_first);
    EXPECT_TRUE (rand.undo_button.isEnabled());

    rand.undo_button.triggerClick();
    runMessageLoopFor (20);
    EXPECT_EQ (edited_values (z), original);
    EXPECT_FALSE (rand.undo_button.isEnabled());

    EXPECT_TRUE (runUntil ([&] { return z.synth.get_slot (scratch) == original_image; }, 10000))
        << "the restored patch went to the scratch slot whole";
}

// "Rand All" of a section takes the section's non-dial controls even with Dials Only on; the
// section's Rand and "Rand Dials" keep to the dials.
TEST_F (Panel_Road, DialsOnlyHoldsUnlessTheCallerAsksForAllControls)
{
    auto& z = connected();
    qdk_gui::RandControls rand;
    attach (rand, z);
    rand.build_options();

    // A section with both kinds of control.
    std::map<int, std::pair<int, int>> kinds; // section -> (dials, others)
    for (auto* p : z.set->params)
        if (p != nullptr && z.set->is_in_current_block (*p) && p->group_order >= 0 && p->random_allowed &&
            p->random_include && p->midi.max > p->midi.min)
            (qdk_midi::Parameters::is_dial (p->kind) ? kinds[p->group_order].first : kinds[p->group_order].second)++;
    int section = -1;
    for (const auto& [s, n] : kinds)
        if (n.first > 0 && n.second > 2)
            section = s;
    ASSERT_NE (section, -1);

    const auto non_dial_values = [&]
    {
        std::vector<int> values;
        for (auto* p : z.set->params)
            if (p != nullptr && p->group_order == section && !qdk_midi::Parameters::is_dial (p->kind))
                values.push_back (p->get_value());
        return values;
    };

    for (bool all : {false, true})
    {
        SCOPED_TRACE (all);
        z.set->set_defaults (false, false, 0, -1, "");
        const auto before = non_dial_values();
        ASSERT_TRUE (rand.randomise (section, {}, all, false));
        EXPECT_EQ (non_dial_values() != before, all);
    }
}

//==============================================================================
// A drag of the morph slider between two stored patches sends the blended values; the same patch
// twice with no noise and a move of Noise or a selector send nothing.
TEST_F (Panel_Road, MorphSliderBlendsTwoStoredPatchesIntoTheInstrument)
{
    auto& z = connected();
    const auto params = morphable (z);
    ASSERT_GE (params.size(), 5u);
    qdk_gui::MorphControls morph;
    between_two_patches (morph, z, params);
    settle (z);

    for (const auto& [position, expected] : {std::pair (32, 35), std::pair (64, 60), std::pair (127, 109)})
    {
        SCOPED_TRACE (position);
        z.synth.clear_received();
        morph.morph_slider.setValue (position, juce::sendNotificationSync);
        ASSERT_TRUE (devices.wait_until_idle (5000));
        const auto sent = sent_nrpns (z);
        for (auto* p : params)
        {
            EXPECT_EQ (p->get_value(), expected) << p->name;
            const int nrpn = p->midi.nrpn_msb * 128 + p->midi.nrpn_lsb;
            ASSERT_EQ (sent.count (nrpn), 1u) << p->name;
            EXPECT_EQ (sent.at (nrpn), expected) << p->name;
        }
    }

    // Noise alone, a selector change, and the same patch twice at Noise 0 send nothing.
    z.synth.clear_received();
    morph.noise_slider.setValue (20, juce::sendNotificationSync);
    morph.preset2_combo.setSelectedItemIndex (0, juce::sendNotificationSync);
    morph.noise_slider.setValue (0, juce::sendNotificationSync);
    morph.morph_slider.setValue (10, juce::sendNotificationSync);
    ASSERT_TRUE (devices.wait_until_idle (5000));
    EXPECT_TRUE (z.synth.get_nrpns().empty());
}

// A learned controller reaches the morph on the MIDI input thread: that thread only posts, and the
// message thread morphs once, to the latest position.
TEST_F (Panel_Road, ControllerPositionsFromAnotherThreadMorphOnceOnTheMessageThread)
{
    auto& z = connected();
    const auto params = morphable (z);
    qdk_gui::MorphControls morph;
    between_two_patches (morph, z, params);
    ASSERT_NE (morph.morph_parameter, nullptr);
    ASSERT_FALSE (morph.morph_parameter->midi_in_callbacks.empty());

    std::thread input (
        [&]
        {
            for (int v : {20, 40, 64})
                for (auto& callback : morph.morph_parameter->midi_in_callbacks)
                    EXPECT_TRUE (callback (v));
        });
    input.join();
    EXPECT_EQ (morph.get_morph_count(), 0) << "nothing morphs on the input thread";

    runMessageLoopFor (50);
    EXPECT_EQ (morph.get_morph_count(), 1);
    EXPECT_EQ (params.front()->get_value(), 60);

    // The host's change moves the slider too, without a second morph.
    ASSERT_TRUE (morph.morph_parameter->on_host_change);
    morph.morph_parameter->on_host_change (32);
    runMessageLoopFor (50);
    EXPECT_EQ (morph.get_morph_count(), 2);
    EXPECT_EQ ((int) morph.morph_slider.getValue(), 32);
    EXPECT_EQ (params.front()->get_value(), 35);
}

/** The edition's application in a plug-in: its processor owns the host parameters. */
struct Host_Zorva_App : Zorva_Test_App
{
    void add_host_parameter (juce::AudioProcessorParameter* p) override { processor.addParameter (p); }
    const juce::Array<juce::AudioProcessorParameter*>& get_host_parameters() override
    {
        return processor.getParameters();
    }
    Bare_Host_Processor processor;
};

/** A host that records one parameter and plays back what it was given from its own thread, as a
    host reading its automation does.
*/
struct Echoing_Host : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int k, float x) override
    {
        if (k == watched)
            heard.push_back (x);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void play_back (juce::AudioProcessorParameter& parameter, float x)
    {
        std::thread host_thread ([&parameter, x] { parameter.setValue (x); });
        host_thread.join();
    }

    int watched = -1;
    std::vector<float> heard;
};

class Morph_Host_Road : public Panel_Road
{
protected:
    // Outlives the instances, which the fixture's tear-down ends: the host parameters are its.
    Host_Zorva_App host_app;
    ScopedPluginHost plugin;
};

// In a plug-in a slider move goes to the host, which plays it back: the morph and its sends happen
// once. A later change the host makes on its own still morphs.
TEST_F (Morph_Host_Road, TheHostsEchoOfAMorphMoveDoesNotMorphAgain)
{
    auto& z = connected();
    const auto params = morphable (z);
    ASSERT_GE (params.size(), 5u);

    z.set->set_owner (&host_app);
    ASSERT_GT (z.set->create_host_map (32), 0);
    z.set->set_owner (&z.app);

    qdk_gui::MorphControls morph;
    between_two_patches (morph, z, params);
    ASSERT_NE (morph.morph_parameter, nullptr);
    auto* host_parameter = qdk_midi::get_host_parameter (*morph.morph_parameter);
    ASSERT_NE (host_parameter, nullptr) << "the host sees the morph position";

    Echoing_Host host;
    host.watched = morph.morph_parameter->host_index;
    host_app.processor.addListener (&host);
    settle (z);

    const auto nrpn_counts = [&]
    {
        std::map<int, int> counts;
        for (const auto& n : z.synth.get_nrpns())
            ++counts[n.parameter];
        return counts;
    };
    const auto nrpn_of = [] (const qdk_midi::Parameter* p) { return p->midi.nrpn_msb * 128 + p->midi.nrpn_lsb; };

    morph.morph_slider.setValue (64, juce::sendNotificationSync);
    ASSERT_EQ (host.heard.size(), 1u);
    host.play_back (*host_parameter, host.heard.back());
    runMessageLoopFor (100);
    ASSERT_TRUE (devices.wait_until_idle (5000));

    EXPECT_EQ (morph.get_morph_count(), 1);
    EXPECT_EQ ((int) morph.morph_slider.getValue(), 64);
    const auto counts = nrpn_counts();
    for (auto* p : params)
    {
        EXPECT_EQ (p->get_value(), 60) << p->name;
        EXPECT_EQ (counts.count (nrpn_of (p)) ? counts.at (nrpn_of (p)) : 0, 1) << p->name;
    }

    // The host's own automation to another position morphs and moves the slider.
    z.synth.clear_received();
    host.play_back (*host_parameter, qdk_midi::host_position (*morph.morph_parameter, 32));
    runMessageLoopFor (100);
    ASSERT_TRUE (devices.wait_until_idle (5000));
    EXPECT_EQ (morph.get_morph_count(), 2);
    EXPECT_EQ ((int) morph.morph_slider.getValue(), 32);
    EXPECT_EQ (params.front()->get_value(), 35);
    EXPECT_EQ (nrpn_counts().count (nrpn_of (params.front())), 1u);
    host_app.processor.removeListener (&host);
}

// Switching one editor on switches the other fully off: its flag, its marking of the controls,
// and its exclusions are stored.
TEST_F (Panel_Road, AnExclusionEditorTakingOverSwitchesTheOtherFullyOff)
{
    auto& z = connected();
    qdk_gui::RandControls rand;
    qdk_gui::MorphControls morph;
    attach (rand, z);
    attach (morph, z);

    struct Cross : qdk_gui::RandControls::Listener, qdk_gui::MorphControls::Listener
    {
        void rand_exclude_changed (bool on) override
        {
            if (on)
                m->set_exclude_silently (false);
        }
        void morph_exclude_changed (bool on) override
        {
            if (on)
                r->set_exclude_silently (false);
        }
        qdk_gui::RandControls* r;
        qdk_gui::MorphControls* m;
    } cross;
    cross.r = &rand;
    cross.m = &morph;
    rand.set_listener (&cross);
    morph.set_listener (&cross);

    auto& settings = z.app.settings;
    auto* p = morphable (z).front();

    morph.exclude_button.triggerClick();
    runMessageLoopFor (30);
    EXPECT_TRUE (settings.morph_select_mode);
    p->morph_include = false;

    rand.exclude_button.triggerClick();
    runMessageLoopFor (30);
    EXPECT_TRUE (rand.is_exclude_on());
    EXPECT_FALSE (morph.is_exclude_on());
    EXPECT_FALSE (settings.morph_select_mode);
    EXPECT_TRUE (settings.rand_select_mode);
    EXPECT_TRUE (settings.get_setting ("exclude_morph").toString().contains (juce::String (p->index)))
        << "the morph exclusions were stored when its editor was switched off";

    p->random_include = false;
    rand.exclude_button.triggerClick();
    runMessageLoopFor (30);
    EXPECT_FALSE (settings.rand_select_mode);
    EXPECT_TRUE (settings.get_setting ("exclude_rand").toString().contains (juce::String (p->index)));
    rand.set_listener (nullptr);
    morph.set_listener (nullptr);
}
} // namespace
