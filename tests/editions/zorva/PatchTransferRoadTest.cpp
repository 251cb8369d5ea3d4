// Bulk fetches and uploads from the patch bar through the real task, the edition's MIDI processor
// and the emulated instrument: a fetch the instrument stops answering, Upload & Burn of a bank,
// and Cancel in the middle of each, after which every patch is old or new.

#include "app/AppState.h"
#include "editions/zorva/SysexProtocol.h"
#include "gui/panels/BarRoadFixture.h"
#include "gui/panels/BulkPresetTask.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

#include <gtest/gtest.h>

namespace
{
namespace P = qdk_vx::Zorva::Protocol;
using Fault = qdk_platform::EmulatedZorvasynth::Fault;
using Bytes = std::vector<juce::uint8>;

class PatchTransferRoad : public vx_test::Bar_Road_Test
{
protected:
    void SetUp() override
    {
        Bar_Road_Test::SetUp();
        set_up_bar (nullptr);
        ASSERT_NE (bar, nullptr);
        settings().set_setting ("ignore_discard_changes", true, false);
        settings().set_setting ("zorva_upload_shown", true, false);
        settings().set_setting ("bulk_upload_interval", 0, false);

        bar->transfer_ask = [] (const juce::MessageBoxOptions&, std::function<void (int)> answer) { answer (1); };
        bar->transfer_tell = [this] (const juce::MessageBoxOptions& o) { told.push_back (o.getMessage()); };
        // The real task, kept in sight so that a test can press its Cancel.
        bar->transfer_starter =
            [this] (const qdk_gui::Presets_UI::Transfer_Request& r, qdk_gui::Presets_UI::Transfer_Done done)
        {
            auto* t = r.indices.empty() ? new qdk_gui::BulkPresetTask (bar.get(), r.cmd, r.count, r.title, r.part,
                                                                       r.first_bank, r.second_bank)
                                        : new qdk_gui::BulkPresetTask (bar.get(), r.cmd, r.title, r.part, r.indices);
            task = t;
            t->start (
                [this, t, done] (bool ok, qdk_gui::BulkPresetTask::Cmd)
                {
                    task = nullptr;
                    ++finished;
                    succeeded = ok;
                    done (ok, t->get_current());
                });
        };
    }

    void TearDown() override
    {
        bar.reset();
        Bar_Road_Test::TearDown();
    }

    qdk_app::AppState& settings() { return *zorva_app().get_app_state(); }

    Bytes library_image (int index)
    {
        auto* patch = bank->get (index, false);
        if (patch == nullptr)
            return {};
        patch->write_to_sysex_buffer (false, false);
        return Bytes (patch->image.data.begin(),
                      patch->image.data.begin() + juce::jmin ((int) patch->image.data.size(), P::patch_image_size));
    }

    /** The image a library patch holds as it is, without encoding it afresh. */
    Bytes held_image (int index)
    {
        auto* patch = bank->get (index, false);
        if (patch == nullptr)
            return {};
        const auto& d = patch->image.data;
        return Bytes (d.begin(), d.begin() + juce::jmin ((int) d.size(), P::patch_image_size));
    }

    /** Lets the start-up's transfers end, so that a fault armed now hits the transfer meant. */
    void settle()
    {
        vx_test::runMessageLoopFor (300);
        ASSERT_TRUE (devices.wait_until_idle (5000));
        vx_test::runMessageLoopFor (100);
    }

    /** The instrument's image with the address an upload of library patch index writes into it. */
    static Bytes without_address (Bytes image)
    {
        if ((int) image.size() > P::image_bank_offset)
            image[(size_t) P::image_patch_offset] = image[(size_t) P::image_bank_offset] = 0;
        return image;
    }

    /** Gives the instrument's slots images of their own that the library does not hold. */
    void fill_instrument (int first, int count)
    {
        for (int s = first; s < first + count; ++s)
        {
            auto image = qdk_platform::EmulatedZorvasynth::make_initial_image (s);
            for (int k = 0; k < P::image_name_length; ++k)
                image[(size_t) (P::image_name_offset + k)] = (juce::uint8) (k < 4 ? "Inst"[k] : ' ');
            image[200] ^= 0x3C;
            ASSERT_TRUE (synth.set_slot (s, image));
        }
    }

    bool wait_finished (int n, int ms)
    {
        return runUntil ([&] { return finished >= n; }, ms);
    }

    qdk_gui::BulkPresetTask* task = nullptr;
    std::vector<juce::String> told;
    int finished = 0;
    bool succeeded = false;
};
} // namespace

TEST_F (PatchTransferRoad, AFetchOfBankCStoppedAtTheSixthPatchKeepsTheFiveBeforeIt)
{
    fill_instrument (256, 128);
    std::map<int, Bytes> before;
    for (int i = 256; i < 384; ++i)
        before[i] = held_image (i);

    // The sixth fetch stops with its first packet.
    settle();
    synth.add_fault (Fault::stall_transfer, P::cmd_transfer_packet, 1, 5 * P::packet_count (P::transfer_data_size));
    bar->fetch_patch (false, 2);
    ASSERT_TRUE (wait_finished (1, 20000));

    EXPECT_FALSE (succeeded);
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0], "Failed to fetch all Patches from Zorva (5/128)");
    for (int i = 256; i < 261; ++i)
        EXPECT_EQ (held_image (i), synth.get_slot (i)) << i;
    for (int i = 261; i < 384; ++i)
        EXPECT_EQ (held_image (i), before[i]) << i;
}

TEST_F (PatchTransferRoad, UploadAndBurnOfBankBWritesEverySlotAndBurnsOnceAtTheEnd)
{
    for (int i = 128; i < 256; ++i)
        bank->get (i, false)->set_name ("Lib " + juce::String (i), true);

    bar->upload_multiple (1, -1, {}, true);
    ASSERT_TRUE (wait_finished (1, 240000));
    EXPECT_TRUE (succeeded);
    EXPECT_TRUE (told.empty());

    for (int i = 128; i < 256; ++i)
        EXPECT_EQ (without_address (synth.get_slot (i)), without_address (library_image (i))) << i;
    EXPECT_EQ (synth.get_burn_count(), 1);
    EXPECT_TRUE (synth.get_burned (255).has_value());
    EXPECT_FALSE (synth.get_burned (128).has_value());
}

TEST_F (PatchTransferRoad, CancelDuringTheTenthItemLeavesEveryPatchOldOrNew)
{
    // A fetch of bank C and an upload of bank A, each cancelled while item 10 runs.
    fill_instrument (256, 128);
    for (const bool upload : {false, true})
    {
        const int first = upload ? 0 : 256;
        std::map<int, Bytes> library_before, instrument_before;
        for (int i = first; i < first + 128; ++i)
        {
            if (upload)
                bank->get (i, false)->set_name ("Up " + juce::String (i), true);
            library_before[i] = upload ? library_image (i) : held_image (i);
            instrument_before[i] = synth.get_slot (i);
        }

        settle();
        // Item 10 waits for a late instrument, and Cancel comes while it waits.
        synth.set_late_delay_ms (3000);
        if (upload)
            synth.add_fault (Fault::late_answer, P::cmd_start_transfer, 1, 10);
        else
            synth.add_fault (Fault::late_answer, P::cmd_transfer_packet, 1,
                             10 * P::packet_count (P::transfer_data_size));
        const int start = finished;
        if (upload)
            bar->upload_multiple (0, -1, {}, false);
        else
            bar->fetch_patch (false, 2);
        ASSERT_NE (task, nullptr);
        ASSERT_TRUE (runUntil ([&] { return task == nullptr || task->get_current() >= 10; }, 60000));
        ASSERT_NE (task, nullptr);
        task->getAlertWindow()->exitModalState (0); // Cancel
        ASSERT_TRUE (wait_finished (start + 1, 30000));
        EXPECT_FALSE (succeeded);
        vx_test::runMessageLoopFor (300); // anything still on its way lands

        int changed = 0;
        for (int i = first; i < first + 128; ++i)
        {
            if (upload)
            {
                const auto now = without_address (synth.get_slot (i));
                const bool is_old = now == without_address (instrument_before[i]);
                EXPECT_TRUE (is_old || now == without_address (library_before[i])) << i;
                changed += is_old ? 0 : 1;
            }
            else
            {
                const auto now = held_image (i);
                const bool is_old = now == library_before[i];
                EXPECT_TRUE (is_old || now == synth.get_slot (i)) << i;
                changed += is_old ? 0 : 1;
            }
        }
        EXPECT_GE (changed, 10) << (upload ? "upload" : "fetch");
        EXPECT_LE (changed, 11) << (upload ? "upload" : "fetch");
        synth.clear_faults();
    }
}
