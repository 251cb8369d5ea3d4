/*
 * Checks the lifetime of the one application state a process shares while audio processors come
 * and go. Each new processor installs a fresh state and becomes its owner; destroying the owner
 * hands the same state to a survivor, and destroying the last processor clears it. The tests watch
 * this through the global state and owner pointers, finally with a second thread reading.
 */
#include "audio_app/AppState.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/AudioProcessor.h"
#include "support/TestFixtures.h"

#include <thread>

namespace
{
using qdk_app::global_app_state;
using qdk_audio_app::owner_processor;

class ProcessWideAppStateTest : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        // A state left over from an earlier test would falsify the comparisons; a failed assertion
        // here skips the test body.
        TempHome::SetUp();
        ASSERT_EQ (global_app_state(), nullptr);
    }
};

TEST_F (ProcessWideAppStateTest, EachProcessorReplacesItAndTheLastOneFreesIt)
{
    auto first = std::make_unique<qdk_vx::Zorva::AudioProcessor>();
    // Holding this reference keeps the first object's address from being reused, so the later
    // inequality proves a real replacement.
    const auto first_state = global_app_state();
    ASSERT_NE (first_state, nullptr);
    EXPECT_NE (dynamic_cast<qdk_vx::Zorva::AppState*> (first_state.get()), nullptr);
    EXPECT_EQ (owner_processor.load(), first.get());
    EXPECT_TRUE (first_state->get_flag ("os_2.0"));

    auto second = std::make_unique<qdk_vx::Zorva::AudioProcessor>();
    const auto second_state = global_app_state();
    EXPECT_NE (second_state, first_state);
    EXPECT_EQ (owner_processor.load(), second.get());

    // A reader that still held the old object keeps a live one.
    EXPECT_EQ (first_state->app_name, "Voxarelle-Zorva");

    first.reset(); // not the owner: the object stays
    EXPECT_EQ (global_app_state(), second_state);

    second.reset();
    EXPECT_EQ (global_app_state(), nullptr);
    EXPECT_EQ (owner_processor.load(), nullptr);
}

TEST_F (ProcessWideAppStateTest, ASurvivorTakesOverWhenTheOwnerGoesFirst)
{
    auto first = std::make_unique<qdk_vx::Zorva::AudioProcessor>();
    auto second = std::make_unique<qdk_vx::Zorva::AudioProcessor>();
    const auto state = global_app_state();

    second.reset(); // the owner goes while the first processor still reads the object
    EXPECT_EQ (global_app_state(), state);
    EXPECT_EQ (owner_processor.load(), first.get());

    first.reset();
    EXPECT_EQ (global_app_state(), nullptr);
}

TEST_F (ProcessWideAppStateTest, ReplacementWhileAnotherThreadReads)
{
    auto processor = std::make_unique<qdk_vx::Zorva::AudioProcessor>();
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};

    // The MIDI thread reads flags and settings at every message.
    std::thread reader (
        [&]
        {
            while (!stop)
            {
                // One local copy serves both reads, even if the state is replaced between them; it
                // is null once the last processor has gone.
                if (auto state = global_app_state())
                    if (state->get_flag ("has_vmacro") && state->get_setting_string ("midi_thru", "1") == "1")
                        ++reads;
            }
        });

    // The new processor is built before the assignment destroys the old one, so the two overlap in
    // every round.
    for (int i = 0; i < 50; ++i)
        processor = std::make_unique<qdk_vx::Zorva::AudioProcessor>();

    // Resetting before stopping lets the reader run across the final release too.
    processor.reset();
    stop = true;
    reader.join();
    EXPECT_EQ (global_app_state(), nullptr);
}
} // namespace
