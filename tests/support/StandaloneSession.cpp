#include "support/StandaloneSession.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <future>
#include <thread>

namespace vx_test
{
namespace
{
constexpr int poll_ms = 100;
constexpr const char* app_name = "Voxarelle-Zorva";

bool before (juce::uint32 deadline)
{
    return juce::Time::getMillisecondCounter() < deadline;
}

juce::uint32 deadline_in (int ms)
{
    return juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);
}

void pause_for_poll()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (poll_ms));
}
} // namespace

//==============================================================================
PrivateDisplay::PrivateDisplay() = default;

PrivateDisplay::~PrivateDisplay()
{
    if (server.isRunning())
        server.kill();
}

bool PrivateDisplay::start (int width, int height, int timeout_ms)
{
    // -displayfd: the server takes the first free number and writes it to its standard output once
    // it accepts connections. -noreset: clients coming and going never restart it.
    const juce::StringArray command{
        "Xvfb",      "-displayfd", "1",
        "-screen",   "0",          juce::String (width) + "x" + juce::String (height) + "x24",
        "-nolisten", "tcp",        "-noreset"};

    if (!server.start (command, juce::ChildProcess::wantStdOut))
        return false;

    // The read blocks until the server writes or ends; a server that does neither in time is
    // killed, which ends the read.
    auto number = std::async (std::launch::async,
                              [this]
                              {
                                  juce::String text;
                                  char c = 0;

                                  while (server.readProcessOutput (&c, 1) == 1 && c != '\n')
                                      text << c;

                                  return text.trim();
                              });

    if (number.wait_for (std::chrono::milliseconds (timeout_ms)) != std::future_status::ready)
    {
        server.kill();
        number.wait();
        return false;
    }

    const auto text = number.get();

    if (text.isEmpty() || !text.containsOnly ("0123456789"))
        return false;

    name = ":" + text;
    return true;
}

//==============================================================================
StandaloneSession::StandaloneSession (const juce::File& program_, const juce::File& output_, const juce::File& home_)
    : program (program_)
    , output (output_)
    , home (home_)
{
    if (home == juce::File())
    {
        home = juce::File::createTempFile ("vx_session_home");
        own_home = true;
    }
}

StandaloneSession::~StandaloneSession()
{
    if (process.isRunning())
        process.kill();

    if (own_home)
        home.deleteRecursively();
}

juce::File StandaloneSession::get_log_file() const
{
    return get_documents().getChildFile ("Quillmere").getChildFile ("voxarelle.txt");
}

juce::File StandaloneSession::get_data_folder() const
{
    return get_documents().getChildFile ("Quillmere").getChildFile (app_name);
}

juce::File StandaloneSession::get_properties_file() const
{
    return home.getChildFile (".config").getChildFile (app_name).getChildFile (juce::String (app_name) + ".properties");
}

juce::File StandaloneSession::get_settings_file() const
{
    return home.getChildFile (juce::String (".") + app_name).getChildFile (juce::String (app_name) + ".settings");
}

bool StandaloneSession::start()
{
    if (!output.createDirectory() || !home.createDirectory() || !get_documents().createDirectory())
        return false;

    pid_file().deleteFile();

    if (!display.start (screen.x, screen.y))
        return false;

    // The shell writes its own process id, then becomes the program (so the id is the program's);
    // the program's output goes to a file: a pipe nobody reads would block a program that writes
    // much. The folders the framework derives from the home folder must not come from outside it.
    juce::StringArray command{"sh",
                              "-c",
                              "echo $$ > \"$1\"; out=\"$2\"; shift 2; exec \"$@\" > \"$out\" 2>&1",
                              "sh",
                              pid_file().getFullPathName(),
                              output_file().getFullPathName(),
                              "env",
                              "-u",
                              "XDG_CONFIG_HOME",
                              "-u",
                              "XDG_DATA_HOME",
                              "-u",
                              "XDG_DOCUMENTS_DIR",
                              "HOME=" + home.getFullPathName(),
                              "DISPLAY=" + display.get_name(),
                              "VOXARELLE_EMULATED_SYNTH=1",
                              "ASAN_OPTIONS=detect_leaks=0"};
    command.add (program.getFullPathName());

    started = process.start (command, 0);
    return started;
}

bool StandaloneSession::is_running() const
{
    return started && process.isRunning();
}

int StandaloneSession::get_pid() const
{
    const auto deadline = deadline_in (tool_timeout_ms);

    // The shell writes the id at once; a loaded machine may take a moment to get there.
    while (before (deadline))
    {
        if (const int pid = pid_file().loadFileAsString().trim().getIntValue(); pid > 0)
            return pid;

        pause_for_poll();
    }

    return 0;
}

juce::StringArray StandaloneSession::get_log_lines() const
{
    juce::StringArray lines;
    lines.addLines (get_log_file().loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

int StandaloneSession::find_line (const juce::StringArray& lines, const juce::String& text, int from)
{
    for (int i = juce::jmax (0, from); i < lines.size(); ++i)
        if (lines[i].contains (text))
            return i;

    return -1;
}

juce::StringArray StandaloneSession::heard_from (const juce::StringArray& lines, int from)
{
    juce::StringArray heard;
    for (int i = juce::jmax (0, from); i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (!line.contains ("Emulated instrument: ") || line.contains ("Emulated instrument: sent slot") ||
            line.contains ("Emulated instrument: sending slot"))
            continue;
        if (line.contains ("Emulated instrument: CC 123 "))
            break;
        heard.add (line);
    }
    return heard;
}

bool StandaloneSession::wait_for_log (const juce::StringArray& texts, juce::StringArray& lines, int timeout_ms,
                                      int from)
{
    const auto deadline = deadline_in (timeout_ms);

    for (;;)
    {
        lines = get_log_lines();
        int at = juce::jmax (0, from);
        bool all = true;

        for (auto& text : texts)
        {
            at = find_line (lines, text, at);

            if (at < 0)
            {
                all = false;
                break;
            }

            ++at;
        }

        if (all)
            return true;

        if (!is_running() || !before (deadline))
            return false;

        pause_for_poll();
    }
}

/** Runs a command with its standard output read to the end; its exit code, or -1 when it could not
    run. The child is spawned rather than forked: a forked copy of this process that allocates
    before it runs the command can stall for good under the sanitizer when another thread held the
    allocator at the moment of the fork.
*/
static int spawn_and_read (const juce::StringArray& command, juce::String& output)
{
    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    int pipe_ends[2];
    if (::pipe2 (pipe_ends, O_CLOEXEC) != 0)
        return -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    const int failed = ::posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipe_ends[1]);

    juce::MemoryOutputStream read;
    if (failed == 0)
    {
        char buffer[4096];
        for (;;)
        {
            const auto n = ::read (pipe_ends[0], buffer, sizeof (buffer));
            if (n > 0)
                read.write (buffer, (size_t) n);
            else if (n == 0 || errno != EINTR)
                break;
        }
    }
    ::close (pipe_ends[0]);

    if (failed != 0)
        return -1;

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    output = read.toString();
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

bool StandaloneSession::run_tool (const juce::StringArray& arguments, juce::String& tool_output)
{
    // coreutils' timeout bounds the tool; its output is read to the end once it has ended.
    juce::StringArray command{"env", "DISPLAY=" + display.get_name(),      "timeout", "-k",
                              "5",   juce::String (tool_timeout_ms / 1000)};
    command.addArray (arguments);
    return spawn_and_read (command, tool_output) == 0;
}

juce::StringArray StandaloneSession::find_windows (const juce::String& title)
{
    const int pid = get_pid();
    juce::String found;

    // The framework names its windows with the process id; xdotool's names are expressions.
    if (pid <= 0 || !run_tool ({"xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (pid), "--name",
                                "^" + title + "$"},
                               found))
        return {};

    auto ids = juce::StringArray::fromLines (found.trim());
    ids.removeEmptyStrings();
    return ids;
}

juce::int64 StandaloneSession::wait_for_window (const juce::String& title, int timeout_ms)
{
    const auto deadline = deadline_in (timeout_ms);

    while (is_running() && before (deadline))
    {
        if (const auto ids = find_windows (title); !ids.isEmpty())
            return ids[0].getLargeIntValue();

        pause_for_poll();
    }

    return 0;
}

juce::int64 StandaloneSession::wait_for_other_window (juce::int64 besides, int min_height, int timeout_ms)
{
    return wait_for_other_window (juce::Array<juce::int64> {besides}, min_height, timeout_ms);
}

juce::int64 StandaloneSession::wait_for_other_window (const juce::Array<juce::int64>& besides, int min_height,
                                                      int timeout_ms)
{
    const auto deadline = deadline_in (timeout_ms);

    while (is_running() && before (deadline))
    {
        juce::String found;
        if (run_tool ({"xdotool", "search", "--onlyvisible", "--pid", juce::String (get_pid())}, found))
            for (auto& id : juce::StringArray::fromLines (found.trim()))
                if (const auto other = id.getLargeIntValue();
                    other != 0 && !besides.contains (other) && get_window_geometry (other).getHeight() >= min_height)
                    return other;

        pause_for_poll();
    }

    return 0;
}

bool StandaloneSession::is_shown (juce::int64 window)
{
    juce::String visible;

    // Only a window that is still mapped appears in a search for visible ones; a search that
    // finds none ends with an error and no output.
    if (!run_tool ({"xdotool", "search", "--onlyvisible", "--pid", juce::String (get_pid())}, visible) &&
        visible.isNotEmpty())
        return true;

    return juce::StringArray::fromLines (visible).contains (juce::String (window));
}

bool StandaloneSession::wait_until_gone (juce::int64 window, int timeout_ms)
{
    const auto deadline = deadline_in (timeout_ms);

    while (is_running() && before (deadline))
    {
        if (!is_shown (window))
            return true;

        pause_for_poll();
    }

    return false;
}

bool StandaloneSession::wait_until_focused (juce::int64 window, int timeout_ms)
{
    const auto deadline = deadline_in (timeout_ms);

    while (is_running() && before (deadline))
    {
        juce::String text;
        if (run_tool ({"xdotool", "getwindowfocus"}, text) && text.trim().getLargeIntValue() == window)
            return true;

        pause_for_poll();
    }

    return false;
}

bool StandaloneSession::press_key (juce::int64 window, const juce::String& key)
{
    // Sent to the window itself: the framework hands a key to the component that has the focus,
    // which after a start may still be one in another of the program's windows.
    // xdotool sends a key to a window through the server's own input while that window has the
    // focus, and as an event to the window otherwise. A box that closes on the press has lost the
    // focus by the release, which then went to the closed box: the server held the key down and
    // repeated it into the main window, where a focused button took each Return as a click. The
    // key is therefore released once more through the server's input.
    juce::String ignored;
    const bool sent = run_tool ({"xdotool", "key", "--window", juce::String (window), key}, ignored);
    // Apart: the release that went to a closed window ends that xdotool run with an error.
    run_tool ({"xdotool", "keyup", key}, ignored);
    return sent;
}

bool StandaloneSession::answer (juce::int64 window, const juce::String& key, int timeout_ms)
{
    // A program busy with its start handles a key late (ten seconds and more on a loaded machine,
    // under the sanitizers): the box may close while the test waits between two presses, and a
    // press to a box that has gone fails. So whether the box is still up is asked before each
    // press, not read from the press. Each wait is longer than the one before, so that a slow
    // program is not sent a pile of keys.
    constexpr int first_wait_ms = 3000, longest_wait_ms = 15000;
    const auto deadline = deadline_in (timeout_ms);
    int wait_ms = first_wait_ms;

    while (is_running() && before (deadline))
    {
        if (!is_shown (window))
            return true;

        // A key that reaches a box before the box has the keys, or after it has closed, goes to
        // whatever has them in the main window: a button there would take Return as a click.
        // So each press waits for the box to hold the keys.
        wait_until_focused (window, wait_ms);
        if (!is_shown (window))
            return true;

        press_key (window, key);

        if (wait_until_gone (window, wait_ms))
            return true;

        wait_ms = juce::jmin (longest_wait_ms, wait_ms * 2);
    }

    return is_running() && !is_shown (window);
}

juce::Rectangle<int> StandaloneSession::get_window_geometry (juce::int64 window)
{
    juce::String text;

    if (!run_tool ({"xdotool", "getwindowgeometry", "--shell", juce::String (window)}, text))
        return {};

    juce::StringPairArray values;

    for (auto& line : juce::StringArray::fromLines (text))
        if (line.contains ("="))
            values.set (line.upToFirstOccurrenceOf ("=", false, false).trim(),
                        line.fromFirstOccurrenceOf ("=", false, false).trim());

    return {values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
            values["HEIGHT"].getIntValue()};
}

bool StandaloneSession::click (juce::Point<int> at)
{
    // A press and a release one pixel on: xdotool waits for each move to arrive, and a move to
    // where the pointer already is never arrives.
    return drag ({at, at.translated (1, 0)}, 1);
}

bool StandaloneSession::drag (const juce::Array<juce::Point<int>>& path, int steps)
{
    if (path.isEmpty())
        return false;

    // One xdotool run: the press, the moves with the button held and the release arrive in order.
    // --sync waits for each move to reach the server before the next command.
    const auto move = [] (juce::Point<int> at) -> juce::StringArray {
        return {"mousemove", "--sync", juce::String (at.x), juce::String (at.y)};
    };
    auto command = move (path[0]);
    command.insert (0, "xdotool");
    command.addArray ({"mousedown", "1"});
    steps = juce::jmax (1, steps);

    for (int leg = 1; leg < path.size(); ++leg)
        for (int i = 1; i <= steps; ++i)
            command.addArray (move (path[leg - 1] + (path[leg] - path[leg - 1]) * i / steps));

    command.addArray ({"mouseup", "1"});
    juce::String ignored;
    return run_tool (command, ignored);
}

juce::int64 StandaloneSession::start_shown (juce::String& why, const juce::String& fetched)
{
    juce::StringArray lines;
    if (!start() || !wait_for_log ({"Opening MIDI ports completed", fetched}, lines))
    {
        why = lines.joinIntoString ("\n") + "\n" + get_program_output();
        return 0;
    }

    const auto window = wait_for_window();
    if (window == 0)
        why = "no main window\n" + get_program_output();
    return window;
}

bool StandaloneSession::close_first_start (juce::int64 window, juce::Point<int> checkbox, juce::String& why)
{
    // The help first; the notice about the edit buffer once it is closed.
    if (!close_help (window, checkbox))
    {
        why = "the first start's help stayed open\n" + get_program_output();
        return false;
    }
    const auto notice = wait_for_window ("Edit Buffer");
    if (notice == 0)
    {
        why = "no notice about the edit buffer after the help\n" + get_program_output();
        return false;
    }
    if (!answer (notice, "Return"))
    {
        why = "the notice about the edit buffer stayed open\n" + get_program_output();
        return false;
    }
    return true;
}

juce::int64 StandaloneSession::start_connected (juce::Point<int> checkbox, bool first, juce::String& why)
{
    const auto window = start_shown (why);
    if (window == 0 || !first)
        return window;
    return close_first_start (window, checkbox, why) ? window : 0;
}

bool StandaloneSession::close_help (juce::int64 window, juce::Point<int> checkbox, int timeout_ms)
{
    const auto stored = [this]
    { return get_properties_file().loadFileAsString().contains ("name=\"skip_help_at_startup\" val=\"1\""); };
    const auto at = get_window_geometry (window).getPosition() + checkbox;
    const auto deadline = deadline_in (timeout_ms);

    // The start-up opens the help and then notes the version it ran: a click before that would
    // land on the page below.
    const auto help_open = [this]
    { return get_properties_file().loadFileAsString().contains ("name=\"last_version_run\""); };
    while (!help_open() && before (deadline))
        pause_for_poll();

    // A busy start can handle a click seconds late, so the click is sent again only after a long
    // wait; a late second click lands on the page below the closed help, which tests allow for.
    constexpr int polls_per_click = 200;

    while (!stored() && before (deadline))
    {
        // A press and a release one pixel on: xdotool waits for each move to arrive, and a move to
        // where the pointer already is never arrives.
        if (!drag ({at, at.translated (1, 0)}, 1))
            return false;
        for (int i = 0; i < polls_per_click && !stored() && before (deadline); ++i)
            pause_for_poll();
    }

    return stored();
}

namespace
{
/** True when the picture holds more than one colour: a window mapped but not yet painted is one
    flat colour.
*/
bool is_drawn (const juce::File& file)
{
    const auto image = juce::ImageFileFormat::loadFrom (file);
    if (!image.isValid())
        return false;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto first = pixels.getPixelColour (0, 0);
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            if (pixels.getPixelColour (x, y) != first)
                return true;

    return false;
}
} // namespace

bool StandaloneSession::screenshot (juce::int64 window, const juce::String& file_name)
{
    const auto file = output.getChildFile (file_name);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) tool_timeout_ms;

    // The window may be on screen before its first paint: take the picture again until it shows
    // something.
    for (;;)
    {
        file.deleteFile();
        juce::String ignored;
        if (!run_tool ({"import", "-window", juce::String (window), file.getFullPathName()}, ignored))
            return false;

        if (is_drawn (file))
            return true;

        if (juce::Time::getMillisecondCounter() > deadline || !is_running())
            return false;

        juce::Thread::sleep (200);
    }
}

bool StandaloneSession::quit (int timeout_ms)
{
    if (!is_running())
        return false;

    // The program takes a termination request as a click on its close button: it shuts down
    // normally and saves what it saves when closed.
    if (const int pid = get_pid(); pid <= 0 || ::kill (pid, SIGTERM) != 0)
        return false;

    if (!process.waitForProcessToFinish (timeout_ms))
    {
        process.kill();
        return false;
    }

    return process.getExitCode() == 0;
}

juce::String StandaloneSession::get_program_output() const
{
    auto lines = juce::StringArray::fromLines (output_file().loadFileAsString());
    constexpr int shown = 40;

    if (lines.size() > shown)
        lines.removeRange (0, lines.size() - shown);

    return lines.joinIntoString ("\n");
}

void StandaloneSession::keep_log() const
{
    get_log_file().copyFileTo (output.getChildFile ("voxarelle.txt"));
}
} // namespace vx_test
