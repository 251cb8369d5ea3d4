// The built standalone program, started as a person would start it with the emulated instrument, in
// a fresh home folder: it must connect, shake hands and fetch the edited patch by itself, and its log
// must show each step. The instrument's port carries no identity pattern, so the handshake completes
// without a request; "Edit patch: " is written once it has.

#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

namespace
{
juce::File output_folder (const char* test)
{
    return juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile (test);
}

bool tools_present()
{
    for (auto* tool : {"Xvfb", "xdotool", "import"})
        if (juce::ChildProcess which;
            !which.start (juce::StringArray{"which", tool}) || (which.readAllProcessOutput(), which.getExitCode() != 0))
            return false;

    return true;
}
} // namespace

TEST (ProgramEndToEnd, TheStandaloneProgramConnectsShakesHandsAndFetchesTheEditedPatch)
{
    ASSERT_TRUE (tools_present()) << "Xvfb, xdotool and ImageMagick come with scripts/install-deps";
    const juce::File program (VX_STANDALONE_PROGRAM);
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();

    vx_test::StandaloneSession run (program, output_folder ("connects_and_fetches"));
    ASSERT_TRUE (run.start());

    // The handshake completes while the output opens, so the scratch slot's line comes before the
    // port initialiser's last line; the fetch follows it.
    const juce::StringArray steps{"Version: 2.0.4; ", "Attempting to open MIDI out", "Edit patch: 1023",
                                  "Emulated instrument: sending slot"};
    juce::StringArray lines;
    const bool shown = run.wait_for_log (steps, lines);
    run.keep_log();
    EXPECT_TRUE (shown) << "log so far:\n" << lines.joinIntoString ("\n") << "\n" << run.get_program_output();

    // The start-up begins a new log: a line with only the time stamp, then the version line.
    ASSERT_GE (lines.size(), 2);
    EXPECT_TRUE (lines[1].contains ("Version: 2.0.4; ")) << lines[1];
    EXPECT_GE (vx_test::StandaloneSession::find_line (lines, "Opening MIDI ports completed", 2), 2);
    EXPECT_TRUE (run.get_data_folder().isDirectory());

    // Its window shows, as a person sees it after the start.
    const auto window = run.wait_for_window();
    ASSERT_NE (window, 0) << run.get_program_output();
    EXPECT_FALSE (run.get_window_geometry (window).isEmpty());
    EXPECT_TRUE (run.screenshot (window, "started.png"));
}

// Ending the program from outside (the session ending, kill, Ctrl+C) is a normal quit: the program
// leaves through its shut-down and saves its settings, window place included.
TEST (ProgramEndToEnd, SigtermQuitsTheProgramNormallyWithItsSettingsSaved)
{
    ASSERT_TRUE (tools_present());
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output_folder ("sigterm_quits"));
    ASSERT_TRUE (run.start());
    juce::StringArray lines;
    ASSERT_TRUE (run.wait_for_log ({"Version: 2.0.4; ", "Opening MIDI ports completed"}, lines))
        << lines.joinIntoString ("\n") << "\n"
        << run.get_program_output();

    EXPECT_TRUE (run.quit()) << run.get_program_output();

    const auto settings = run.get_settings_file().loadFileAsString();
    EXPECT_TRUE (settings.contains ("windowX")) << settings;
}
