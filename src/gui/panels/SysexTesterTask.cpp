/*
 * Runs the SysEx test on a worker thread behind a progress window. The job reaches MIDI only
 * through a small adapter over the processor, while a timer copies its progress to the window. The
 * object deletes itself on completion, so it must be created with new and not used after that.
 */
#include "gui/panels/SysexTesterTask.h"

#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
constexpr int test_port = 0;
constexpr int test_channel = 1;
constexpr int progress_pump_ms = 50;

// Every call tolerates a null processor: sends do nothing and wait_answer reports no answer.
class Processor_Services : public qdk_midi::Sysex_Test_Job::Services
{
public:
    explicit Processor_Services (qdk_midi::MIDIProcessor* p)
        : processor (p)
    {
    }

    void set_capture (bool on) override
    {
        if (processor != nullptr)
            processor->sysex_capture = on;
    }
    void reset_answer() override
    {
        if (processor != nullptr)
            processor->capture_event.reset();
    }
    bool wait_answer (int ms) override { return processor != nullptr && processor->capture_event.wait (ms); }
    void send_cc (int number, int value) override
    {
        if (processor != nullptr)
            processor->send_message (test_port, juce::MidiMessage::controllerEvent (test_channel, number, value), true,
                                     false, "Sysex test", false);
    }
    void send_nrpn (int msb, int lsb, int value) override
    {
        if (processor != nullptr)
            processor->send_nrpn (test_port, test_channel, lsb, msb, value, false, false);
    }

private:
    qdk_midi::MIDIProcessor* processor;
};
} // namespace

std::unique_ptr<qdk_midi::Sysex_Test_Job::Services> SysexTesterTask::make_services (qdk_midi::MIDIProcessor* p)
{
    return std::make_unique<Processor_Services> (p);
}

SysexTesterTask::SysexTesterTask (qdk_midi::MIDIProcessor* processor_in)
    : juce::ThreadWithProgressWindow ("Sysex Tester", true, true, cancel_timeout_ms, {}, nullptr)
    , processor (processor_in)
    , services (make_services (processor_in))
    , job (*services)
{
    pump.tick = [this] { setProgress (job.progress.load()); };
}

SysexTesterTask::~SysexTesterTask()
{
    // The timer and then the worker are stopped before the job they both use is destroyed.
    pump.stopTimer();
    stopThread (cancel_timeout_ms);
}

void SysexTesterTask::start()
{
    pump.startTimer (progress_pump_ms);
    launchThread();
}

void SysexTesterTask::run()
{
    job.run ([this] { return threadShouldExit(); });
}

void SysexTesterTask::threadComplete (bool)
{
    pump.stopTimer();
    // The capture belongs to the test alone, even when the worker was stopped mid-way.
    if (processor != nullptr)
        processor->sysex_capture = false;
    delete this;
}
} // namespace qdk_gui
