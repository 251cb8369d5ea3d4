/*
 * Puts the motion page and the step sequencer page on one edition instance, with a host that plays
 * the window around them. SetUp makes the collection and its edit buffer first, then the pages,
 * and lets the host copy the patch into them. After that a click in a page comes back to the host
 * as a listener call, which moves data between page and edit buffer and leaves an entry in calls.
 * Temporary preset 0 is the patch both pages work on, so replacing it changes what they load into
 * and save from.
 */
#pragma once

#include "editions/zorva/ZorvaPreset.h"
#include "editions/zorva/ZorvaMidiFixture.h"
#include "gui/sequence/Motion.h"
#include "gui/sequence/SynthSeq.h"
#include "library/MotionData.h"
#include "library/Presets.h"
#include "support/FakeDialogs.h"
#include "SequenceTestDescriptions.h"

#include <memory>

namespace vx_test
{
/** The motion recorder of the tests: 4 lanes x 8 steps x 4 values. */
inline qdk_midi::Motion_Config motion_config()
{
    // The 4 lanes, 8 steps and 4 values must agree with the numbers SetUp passes to
    // lane_bank.init, since the host copies lane data across as it is.
    qdk_midi::Motion_Config c;
    c.motion_flag = 1;
    c.lanes = 4;
    c.steps = 8;
    c.values_per_step = 4;
    return c;
}

/** What the main window does for the pages: it moves lanes and sequences between the patch and
    the pages, and records each call.
*/
struct Page_Host : qdk_gui::Motion::Listener, qdk_gui::SynthSeq::Listener
{
    Page_Host (qdk_gui::Motion& m, qdk_gui::SynthSeq& s)
        : motion (m)
        , seq (s)
    {
        motion.add_listener (this);
        seq.add_listener (this);
    }

    // Nothing is sent from here, the request is only recorded, so a change of the Send button's
    // colour after a click is the page's own doing.
    void send_edit_buffer() override { calls.add ("send"); }

    // The patch must have motion data, as it is used without a check. Lanes are matched by index
    // up to the shorter of the two lists, and lanes beyond it keep what they had.
    void copy_motion_from_patch (qdk_midi::Preset* p) override
    {
        calls.add ("motion from " + p->name);
        motion.global_step_enables = p->motion->on;
        for (size_t i = 0; i < motion.lane_bank.lanes.size() && i < p->motion->lanes.size(); ++i)
        {
            auto& lane = motion.lane_bank.lanes[i];
            const auto& slot = p->motion->lanes[i];
            lane.param = slot.param;
            lane.on = slot.on;
            lane.smooth = slot.smooth;
            lane.set (slot.values, slot.steps_on);
        }
        // Lanes just taken from the patch hold no edits of their own, so Send goes to dark grey.
        motion.send_button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
        motion.lane_bank.refresh_lanes();
    }

    void copy_motion_to_patch (qdk_midi::Preset* p) override
    {
        calls.add ("motion to " + p->name);
        p->motion->on = motion.global_step_enables;
        for (size_t i = 0; i < motion.lane_bank.lanes.size() && i < p->motion->lanes.size(); ++i)
        {
            const auto& lane = motion.lane_bank.lanes[i];
            auto& slot = p->motion->lanes[i];
            slot.param = lane.param;
            slot.on = lane.on;
            slot.smooth = lane.smooth;
            slot.values = lane.data;
            // A lane without step flags counts as having every step on, so the patch gets one true
            // for each of its steps, 8 with the set-up used here.
            slot.steps_on = lane.steps_on.empty() ? std::vector<bool> ((size_t) lane.steps, true) : lane.steps_on;
        }
    }

    void copy_seq_from_patch (qdk_midi::Preset* p) override
    {
        calls.add ("seq from " + p->name);
        // The page works on its own copy, and the bank is pointed at that copy. Edits in the page
        // therefore stay out of the patch until copy_seq_to_patch runs.
        seq.current_seq = *p->sequence;
        seq.step_bank.set_sequence (&seq.current_seq);
        seq.send_button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
    }

    void copy_seq_to_patch (qdk_midi::Preset* p) override
    {
        calls.add ("seq to " + p->name);
        *p->sequence = seq.current_seq;
    }

    qdk_gui::Motion& motion;
    qdk_gui::SynthSeq& seq;
    juce::StringArray calls;
};

/** Both pages set up from the test descriptions on an edition instance whose current collection,
    "ZorvaPatches", has the patch at index 4 named Pad as its edit buffer.
*/
class Step_Pages : public Zorva_Midi
{
protected:
    void SetUp() override
    {
        Zorva_Midi::SetUp();
        z = &add_instance();
        bank = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", 8, 1);
        replace_edit_buffer ("Pad", 4);
        z->app.main_bank = bank.get();

        z->app.set_midi_processor (z->processor.get());
        pages = std::make_unique<Pages>();
        auto& [motion, seq, host] = *pages;
        motion.app = seq.app = &z->app;
        motion.lane_bank.configure (false, true, true, true);
        motion.lane_bank.init (4, 8, 4, 127);
        // One path of a real parameter and two texts that lead to none, so both ways of building a
        // parameter choice are covered.
        motion.description.parameter_paths = {"/lfo1/level", "Free", "/no/such"};
        motion.ui_post_create();
        seq.step_bank.init (sequencer_description());
        motion.setSize (900, 300);
        seq.setSize (900, 400);
        host.copy_motion_from_patch (edit_buffer());
        host.copy_seq_from_patch (edit_buffer());
        // The first filling of the pages is forgotten, so tests see only the calls they cause.
        host.calls.clear();
    }

    void TearDown() override
    {
        // The pages go before the instance whose processor they reach.
        pages.reset();
        dialogs.reset();
        Zorva_Midi::TearDown();
    }

    // The pointer is good only until replace_edit_buffer runs, so tests ask for it again each
    // time.
    qdk_midi::Preset* edit_buffer() const { return bank->get_temp_preset (0); }

    // Gives the patch both kinds of data because the host uses them unchecked. The pages are not
    // refreshed here. The index counts from 0, so 4 shows up as 5 in proposed file names.
    void replace_edit_buffer (const juce::String& name, int index)
    {
        auto p = std::make_unique<qdk_vx::Zorva::Preset> (z->processor.get(), index, name, false);
        p->motion = std::make_unique<qdk_midi::MotionData> (motion_config());
        p->sequence = std::make_unique<qdk_midi::SynthSeqData>();
        bank->set_temp_preset (std::move (p), 0);
    }

    juce::uint32 send_colour (juce::Button& send) const
    {
        return send.findColour (juce::TextButton::buttonColourId).getARGB();
    }

    Zorva_Instance* z = nullptr;
    std::unique_ptr<qdk_midi::Presets> bank;
    std::unique_ptr<ScopedFakeDialogs> dialogs = std::make_unique<ScopedFakeDialogs>();
    // The host refers to both pages, so it is declared last: it is made after them and destroyed
    // before them.
    struct Pages
    {
        qdk_gui::Motion motion;
        qdk_gui::SynthSeq seq;
        Page_Host host{motion, seq};
    };
    std::unique_ptr<Pages> pages;
};
} // namespace vx_test
