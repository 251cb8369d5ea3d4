// One libFuzzer program per target: VX_FUZZ_TARGET names the entry in FuzzEntries.cpp.
#include "FuzzEntries.h"

#include "app/Log.h"
#include "library/FileIO.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
/** Stands in for the choosers and alerts, as in the tests: a reader that reports damaged input
    opens no window, and a question is answered as if cancelled.
*/
struct Quiet_Dialogs final : qdk_midi::FileIO::Dialogs
{
    void open_file (const qdk_midi::FileIO::ChooserRequest&, std::function<void (const juce::URL&)> answer) override
    {
        if (answer)
            answer ({});
    }
    void save_file (const qdk_midi::FileIO::ChooserRequest&, std::function<void (const juce::File&)> answer) override
    {
        if (answer)
            answer ({});
    }
    void choose_folder (const qdk_midi::FileIO::ChooserRequest&,
                        std::function<void (const juce::File&)> answer) override
    {
        if (answer)
            answer ({});
    }
    void show_alert (const juce::MessageBoxOptions&, std::function<void()> dismissed) override
    {
        if (dismissed)
            dismissed();
    }
};
} // namespace

// The settings reader logs into the documents folder: keep that inside the fuzzer's own folder.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    setenv ("HOME", vx_fuzz::work_folder().getFullPathName().toRawUTF8(), 1);

    // Timers and posted calls of the MIDI classes need a message manager on this thread.
    juce::initialiseJuce_GUI();
    qdk_midi::FileIO::set_dialogs (std::make_shared<Quiet_Dialogs>());

    // What the framework's shutdown deletes uses what was made before it: the framework's own list
    // of such objects, the log's open files and whatever the target keeps for the run. Made here,
    // before the shutdown is arranged, they are still there when it runs (the process takes down
    // what it made in the reverse order); and the shutdown frees what the framework holds, so that
    // a leak report names only real leaks.
    qdk_app::Log::flush();

    // The framework's list is made with the first object on it.
    struct First_Of_Its_Kind final : juce::DeletedAtShutdown
    {
    };
    delete new First_Of_Its_Kind();

    if (const auto* target = vx_fuzz::find_target (VX_FUZZ_TARGET); target != nullptr && target->prepare != nullptr)
        target->prepare();

    std::atexit (
        []
        {
            juce::shutdownJuce_GUI();
            vx_fuzz::work_folder().deleteRecursively();
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto* target = vx_fuzz::find_target (VX_FUZZ_TARGET);

    if (target == nullptr)
        std::abort();

    target->run (data, size);

    // Delivers what the readers posted, so that it does not pile up.
    static int runs = 0;
    if (++runs % 1000 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return 0;
}
