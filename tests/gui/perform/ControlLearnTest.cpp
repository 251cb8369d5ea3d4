/*
 * Exercises MIDI learn across the two threads it spans. A test arms a learn for a control and a
 * parameter path, a helper thread offers a mapping index to the control-surface port, and pumping
 * the message loop lets the binding take place. The tests then read the result from the port's
 * mapping, the rebuilt menu and the count of automatic state saves. That order matters: until the
 * loop runs, an accepted offer has changed neither the mapping nor the save count.
 */
#include "gui/perform/ControlLearn.h"
#include "midi/MIDIPort.h"
#include "support/MidiIoFixture.h"

#include <gtest/gtest.h>

#include <thread>

using qdk_gui::ControlLearn;

namespace
{
/** An engine built with only the ports before the control-surface port. */
struct TwoPortProcessor : vx_test::MidiIoProcessor
{
    using MidiIoProcessor::MidiIoProcessor;
    void drop_surface_ports() { ports.resize (2); }
};

class ControlLearnTest : public vx_test::MidiIoFixture
{
protected:
    // Dereferences the port unchecked, so a test that drops the control-surface port must not call
    // this.
    qdk_midi::MIDIPort& surface() { return *processor->get_port (qdk_midi::MIDIProcessor::control_surface_port); }

    /** The controller arrives as the MIDI input thread delivers it: on a thread of its own. */
    bool arrive_from_input_thread (int mapping_index)
    {
        bool taken = false;
        // The join comes before the read of the result, so a plain bool is enough. It also keeps
        // the calling thread blocked until the offer has been answered.
        std::thread input ([&] { taken = surface().offer_to_learn (mapping_index); });
        input.join();
        return taken;
    }

    juce::StringArray menu_texts (juce::Component& control)
    {
        juce::PopupMenu menu;
        // The menu is built anew on each call, so its texts reflect the binding at that moment.
        ControlLearn::add_menu_items (menu, processor.get(), &control);
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);
        return texts;
    }

    static constexpr int controller_index = 10;
};
} // namespace

TEST_F (ControlLearnTest, ALearnedControllerIsBoundOnTheMessageThreadAndSaved)
{
    make_engine();
    juce::Slider morph;
    EXPECT_EQ (menu_texts (morph), juce::StringArray ({"MIDI Learn"}));

    // Starts at -1, which no learned index here equals, so the later check proves that the
    // callback ran.
    int learned = -1;
    ASSERT_TRUE (
        ControlLearn::start_learn (processor.get(), &app, &morph, "/amp/level", [&] (int index) { learned = index; }));
    EXPECT_TRUE (arrive_from_input_thread (controller_index));

    // Nothing is bound on the input thread itself.
    EXPECT_EQ (surface().get_mapped_index (&morph), -1);
    EXPECT_EQ (app.auto_state_saves, 0);

    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (learned, controller_index);
    EXPECT_EQ (surface().get_mapped_index (&morph), controller_index);
    EXPECT_EQ (surface().get_param_at (controller_index), &param ("/amp/level"));
    EXPECT_EQ (app.auto_state_saves, 1);

    // One learn binds one controller: the next one is not taken.
    EXPECT_FALSE (arrive_from_input_thread (controller_index + 1));
    ASSERT_EQ (menu_texts (morph).size(), 1);
    EXPECT_TRUE (menu_texts (morph)[0].startsWith ("Unmap "));

    // Unmapping clears the slot and saves again, taking the count from 1 to 2. A repeated unmap
    // finds no binding and returns false.
    EXPECT_TRUE (ControlLearn::unmap (processor.get(), &app, &morph));
    EXPECT_EQ (surface().get_param_at (controller_index), nullptr);
    EXPECT_EQ (menu_texts (morph), juce::StringArray ({"MIDI Learn"}));
    EXPECT_EQ (app.auto_state_saves, 2);
    EXPECT_FALSE (ControlLearn::unmap (processor.get(), &app, &morph));
}

TEST_F (ControlLearnTest, AControlGoneBeforeThePostRunsIsNotBound)
{
    make_engine();
    auto control = std::make_unique<juce::Slider>();
    ASSERT_TRUE (ControlLearn::start_learn (processor.get(), &app, control.get(), "/amp/level"));
    EXPECT_TRUE (arrive_from_input_thread (controller_index));

    // Destroyed after the offer was accepted but before the loop runs, which is the gap in which a
    // stored raw pointer would dangle. The check below looks the slot up by index because there is
    // no control left to ask for.
    control.reset();
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (surface().get_control_at (controller_index), nullptr);
    EXPECT_EQ (app.auto_state_saves, 0);
}

TEST_F (ControlLearnTest, AnUnknownPathStillBindsTheControlButStoresNothing)
{
    make_engine();
    juce::Slider control;
    // No parameter answers to this path, so the slot ends up with a control and a null parameter,
    // and no save is counted.
    ASSERT_TRUE (ControlLearn::start_learn (processor.get(), &app, &control, "/custom/99"));
    EXPECT_TRUE (arrive_from_input_thread (controller_index));
    vx_test::runMessageLoopFor (50);

    EXPECT_EQ (surface().get_mapped_index (&control), controller_index);
    EXPECT_EQ (surface().get_param_at (controller_index), nullptr);
    EXPECT_EQ (app.auto_state_saves, 0);
}

TEST_F (ControlLearnTest, WithoutAControlSurfacePortThereIsNoLearn)
{
    // The typed reference is needed because only the derived engine can shorten its port list.
    auto& e = make_engine<TwoPortProcessor>();
    e.drop_surface_ports();
    juce::Slider control;

    EXPECT_TRUE (menu_texts (control).isEmpty());
    EXPECT_FALSE (ControlLearn::start_learn (processor.get(), &app, &control, "/amp/level"));
    EXPECT_FALSE (ControlLearn::unmap (processor.get(), &app, &control));
}

// The menu's choices as the morph slider's and the perform controls' menus hand them on.
TEST_F (ControlLearnTest, MenuResultsLearnUnmapOrDoNothing)
{
    make_engine();
    juce::Slider control;

    // A popup menu returns 0 when it is dismissed without a choice.
    EXPECT_FALSE (ControlLearn::handle_menu_result (0, processor.get(), &app, &control, "/amp/level"));
    EXPECT_FALSE (ControlLearn::handle_menu_result (ControlLearn::default_unmap_id, processor.get(), &app, &control,
                                                    "/amp/level"))
        << "nothing bound yet";

    // True here means only that the learn is armed. The binding still needs an arriving controller
    // and a run of the message loop.
    EXPECT_TRUE (ControlLearn::handle_menu_result (ControlLearn::default_learn_id, processor.get(), &app, &control,
                                                   "/amp/level"));
    EXPECT_TRUE (arrive_from_input_thread (controller_index));
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (surface().get_mapped_index (&control), controller_index);

    EXPECT_TRUE (ControlLearn::handle_menu_result (ControlLearn::default_unmap_id, processor.get(), &app, &control,
                                                   "/amp/level"));
    EXPECT_EQ (surface().get_mapped_index (&control), -1);
}
