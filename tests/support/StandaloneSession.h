#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace vx_test
{
/** An X display of its own (Xvfb) for one test: what the test's program shows and the pointer it
    moves meet no other test's windows, however many run at once. Xvfb picks a free display number
    itself and tells it once it accepts connections.
*/
class PrivateDisplay
{
public:
    static constexpr int default_width = 2000;
    static constexpr int default_height = 1700; // room above and below a tall window for drags

    PrivateDisplay();
    ~PrivateDisplay();

    /** Starts the server; false when it did not start within timeout_ms. */
    bool start (int width = default_width, int height = default_height, int timeout_ms = 30000);

    /** The DISPLAY value (":12"), empty before start. */
    const juce::String& get_name() const noexcept { return name; }

private:
    juce::ChildProcess server;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (PrivateDisplay)
};

/** The built standalone program, run as a person runs it: on its own display, with the emulated
    instrument and a fresh home folder, driven with X input events (xdotool) and photographed
    (ImageMagick's import). Every wait is bounded by a time-out on a condition; the program is quit
    the normal way (a termination request, which it treats as its close button) and killed only when
    it does not end in time.

    What a test leaves for a person to look at (screenshots, the program's output and log) goes into
    the output folder.
*/
class StandaloneSession
{
public:
    static constexpr int start_timeout_ms = 120000;
    static constexpr int tool_timeout_ms = 30000;
    static constexpr int quit_timeout_ms = 60000;

    /** program: the standalone executable; output: the folder for screenshots and the program's
        output (made when missing); home: the home folder to run in (a fresh temporary one when
        invalid, deleted at the end).
    */
    StandaloneSession (const juce::File& program, const juce::File& output, const juce::File& home = {});
    ~StandaloneSession();

    /** The size of the screen the program is shown on (before start): a person's display, to see
        how the window fits it. The default leaves room around a tall window for drags.
    */
    void set_screen_size (int width, int height) { screen = {width, height}; }
    juce::Point<int> get_screen_size() const noexcept { return screen; }

    /** Starts the display and the program; false when either failed to start. */
    bool start();

    bool is_running() const;
    int get_pid() const;

    //============================================================================== folders
    const juce::File& get_home() const noexcept { return home; }
    juce::File get_documents() const { return home.getChildFile ("Documents"); }
    juce::File get_log_file() const;
    /** The program's data folder (patches, favourites, auto-saves). */
    juce::File get_data_folder() const;
    /** The application's ".properties" settings file. */
    juce::File get_properties_file() const;
    /** The standalone shell's ".settings" file (window place, audio device). */
    juce::File get_settings_file() const;
    const juce::File& get_output_folder() const noexcept { return output; }

    //============================================================================== log
    juce::StringArray get_log_lines() const;

    /** The index of the first line at or after from that contains text, -1 for none. */
    static int find_line (const juce::StringArray& lines, const juce::String& text, int from = 0);

    /** What the instrument heard from log line from on, until the quit turned its notes off; the
        patch transfers are left out.
    */
    static juce::StringArray heard_from (const juce::StringArray& lines, int from);

    /** Waits until the log shows lines containing every text, the first at line from or later and
        each on a later line than the one before (a text may be given twice for two such lines);
        lines receives the log as last read. False on time-out or when the program ended first.
    */
    bool wait_for_log (const juce::StringArray& texts, juce::StringArray& lines, int timeout_ms = start_timeout_ms,
                       int from = 0);

    //============================================================================== the window
    /** The program's visible top-level window of that title (the main window's is the program's
        name), 0 when none showed within the time.
    */
    juce::int64 wait_for_window (const juce::String& title = "Voxarelle-Zorva", int timeout_ms = start_timeout_ms);

    /** A visible window of the program other than besides and at least min_height tall (a menu that
        opened from it, not a tooltip), 0 when none showed within the time.
    */
    juce::int64 wait_for_other_window (juce::int64 besides, int min_height, int timeout_ms = tool_timeout_ms);
    /** The same, besides every window listed (a sub-menu that opened from a menu of the window). */
    juce::int64 wait_for_other_window (const juce::Array<juce::int64>& besides, int min_height,
                                       int timeout_ms = tool_timeout_ms);

    /** Whether the window is still mapped (also true when the search broke off with output). */
    bool is_shown (juce::int64 window);

    /** Waits until the window is no longer shown; false on time-out. */
    bool wait_until_gone (juce::int64 window, int timeout_ms = start_timeout_ms);

    /** Waits until the window holds the X input focus: keys sent to it then reach it. */
    bool wait_until_focused (juce::int64 window, int timeout_ms);

    /** Types a key into the window (xdotool's key names: "Return"). */
    bool press_key (juce::int64 window, const juce::String& key);

    /** Answers a message box with a key, as a person does: again while it stays up, after longer
        and longer waits (a busy program handles a key late); true once the box has gone, also when
        it went between two presses; false when it is still up at the end.
    */
    bool answer (juce::int64 window, const juce::String& key, int timeout_ms = start_timeout_ms);

    /** The window's place and size on the screen, empty when it cannot be read. */
    juce::Rectangle<int> get_window_geometry (juce::int64 window);

    /** A click of the left button at a point of the screen. */
    bool click (juce::Point<int> at);

    /** Presses the left button at the path's first point, moves along the path in steps pointer
        moves per leg, and releases it at the last point.
    */
    bool drag (const juce::Array<juce::Point<int>>& path, int steps);

    /** Closes the help that a first start opens, as a person does: a click on its "Don't show Help
        at startup" checkbox (at checkbox, in the window's coordinates), once the start-up has opened
        it, and again after a long wait while the program has not stored the choice. A busy start may
        handle two clicks at once: the second lands on the page below. False when it never stored it.
    */
    bool close_help (juce::int64 window, juce::Point<int> checkbox, int timeout_ms = start_timeout_ms);

    /** Starts the display and the program and waits until the program has opened its ports, the
        instrument has sent a patch (fetched: the log text that tells it) and the main window shows.
        The main window, or 0 with why saying what did not come.
    */
    juce::int64 start_shown (juce::String& why, const juce::String& fetched = "Emulated instrument: sending slot");

    /** What a first start opens over the main window, closed as a person closes it: the help
        (close_help, checkbox in the window), then the notice about the edit buffer that follows it,
        answered. False with why saying what did not come or did not close.
    */
    bool close_first_start (juce::int64 window, juce::Point<int> checkbox, juce::String& why);

    /** start_shown, and on a first start (first) close_first_start. The main window, or 0 with why
        saying what went wrong.
    */
    juce::int64 start_connected (juce::Point<int> checkbox, bool first, juce::String& why);

    /** Saves a picture of the window as a PNG file in the output folder, once the window shows more than one flat
     * colour (taken again until then, bounded); false when it failed. */
    bool screenshot (juce::int64 window, const juce::String& file_name);

    //============================================================================== the end
    /** Asks the program to quit and waits for it; killed on time-out. True when it quit by itself
        with exit code 0.
    */
    bool quit (int timeout_ms = quit_timeout_ms);

    /** The last lines of the program's standard output and error, for failure messages. */
    juce::String get_program_output() const;

    /** Copies the log into the output folder, for a person to read after a failure. */
    void keep_log() const;

    /** Runs a tool on the session's display, bounded by tool_timeout_ms; its standard output. */
    bool run_tool (const juce::StringArray& arguments, juce::String& output);

private:
    /** The ids of the program's visible windows of that title. */
    juce::StringArray find_windows (const juce::String& title);

    juce::File program, output, home;
    bool own_home = false;
    PrivateDisplay display;
    juce::Point<int> screen{PrivateDisplay::default_width, PrivateDisplay::default_height};
    juce::ChildProcess process;
    bool started = false;

    juce::File pid_file() const { return output.getChildFile ("program.pid"); }
    juce::File output_file() const { return output.getChildFile ("program_output.txt"); }

    JUCE_DECLARE_NON_COPYABLE (StandaloneSession)
};
} // namespace vx_test
