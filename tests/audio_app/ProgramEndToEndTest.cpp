// The built standalone program, started as a person would start it with the emulated instrument, in
// a fresh home folder: it must connect, shake hands and fetch the edited patch by itself, and its log
// must show each step. The instrument's port carries no identity pattern, so the handshake completes
// without a request; "Edit patch: " is written once it has.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace
{
constexpr int start_timeout_ms = 90000;
constexpr int poll_interval_ms = 200;

struct Program_Run
{
    juce::TemporaryFile home{juce::String(), juce::TemporaryFile::useHiddenFile};
    juce::ChildProcess process;

    juce::File documents() const { return home.getFile().getChildFile ("Documents"); }
    juce::File log_file() const { return documents().getChildFile ("Quillmere").getChildFile ("voxarelle.txt"); }

    juce::File pid_file() const { return home.getFile().getChildFile ("program.pid"); }
    juce::File settings_file() const
    {
        return home.getFile().getChildFile (".Voxarelle-Zorva").getChildFile ("Voxarelle-Zorva.settings");
    }

    /** The program's own process id (the shell that starts it writes it, then becomes it). */
    int program_pid() const { return pid_file().loadFileAsString().trim().getIntValue(); }

    bool start()
    {
        home.getFile().createDirectory();
        documents().createDirectory();

        // A clean environment for the folders JUCE derives from the home folder.
        juce::StringArray command{"sh",
                                  "-c",
                                  "echo $$ > \"$0\" && exec \"$@\"",
                                  pid_file().getFullPathName(),
                                  "env",
                                  "-u",
                                  "XDG_CONFIG_HOME",
                                  "-u",
                                  "XDG_DATA_HOME",
                                  "-u",
                                  "XDG_DOCUMENTS_DIR",
                                  "HOME=" + home.getFile().getFullPathName(),
                                  "VOXARELLE_EMULATED_SYNTH=1",
                                  "ASAN_OPTIONS=detect_leaks=0",
                                  VX_STANDALONE_PROGRAM};
        // No output captured: a program that writes much must not block on a full pipe.
        return process.start (command, 0);
    }

    juce::StringArray log_lines() const
    {
        juce::StringArray lines;
        lines.addLines (log_file().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    /** The index of the first line at or after from that contains text, -1 for none. */
    static int find_line (const juce::StringArray& lines, const juce::String& text, int from)
    {
        for (int i = juce::jmax (0, from); i < lines.size(); ++i)
            if (lines[i].contains (text))
                return i;
        return -1;
    }

    /** Waits until the log shows every text, in this order. */
    bool wait_for_steps (const juce::StringArray& steps, juce::StringArray& lines)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) start_timeout_ms;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            lines = log_lines();
            int at = 0;
            bool all = true;

            for (auto& step : steps)
            {
                at = find_line (lines, step, at);
                if (at < 0)
                {
                    all = false;
                    break;
                }
            }

            if (all)
                return true;
            if (!process.isRunning())
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (poll_interval_ms));
        }

        return false;
    }

    ~Program_Run()
    {
        if (process.isRunning())
            process.kill();
        home.getFile().deleteRecursively();
    }
};
} // namespace

TEST (ProgramEndToEnd, TheStandaloneProgramConnectsShakesHandsAndFetchesTheEditedPatch)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";

    const juce::File program (VX_STANDALONE_PROGRAM);
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();

    Program_Run run;
    ASSERT_TRUE (run.start());

    // The handshake completes while the output opens, so the scratch slot's line comes before the
    // port initialiser's last line; the fetch follows it.
    const juce::StringArray steps{"Version: 2.0.4; ", "Attempting to open MIDI out", "Edit patch: 1023",
                                  "Emulated instrument: sending slot"};
    juce::StringArray lines;
    const bool shown = run.wait_for_steps (steps, lines);
    EXPECT_TRUE (shown) << "log so far:\n" << lines.joinIntoString ("\n");

    // The start-up begins a new log: a line with only the time stamp, then the version line.
    ASSERT_GE (lines.size(), 2);
    EXPECT_TRUE (lines[1].contains ("Version: 2.0.4; ")) << lines[1];
    EXPECT_GE (Program_Run::find_line (lines, "Opening MIDI ports completed", 2), 2);
    EXPECT_TRUE (run.documents().getChildFile ("Quillmere").getChildFile ("Voxarelle-Zorva").isDirectory());
}

// Ending the program from outside (the session ending, kill, Ctrl+C) is a normal quit: the program
// leaves through its shut-down and saves its settings, window place included.
TEST (ProgramEndToEnd, SigtermQuitsTheProgramNormallyWithItsSettingsSaved)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";

    Program_Run run;
    ASSERT_TRUE (run.start());
    juce::StringArray lines;
    ASSERT_TRUE (run.wait_for_steps ({"Version: 2.0.4; ", "Opening MIDI ports completed"}, lines))
        << lines.joinIntoString ("\n");
    const int pid = run.program_pid();
    ASSERT_GT (pid, 0);

    ASSERT_EQ (::kill (pid, SIGTERM), 0);
    ASSERT_TRUE (run.process.waitForProcessToFinish (start_timeout_ms));
    EXPECT_EQ (run.process.getExitCode(), 0u);

    const auto settings = run.settings_file().loadFileAsString();
    EXPECT_TRUE (settings.contains ("windowX")) << settings;
}
