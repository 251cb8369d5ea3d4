/*
 * Runs a Python web service as a child process and works with it through two files: one carries
 * the configured answers to it, the other brings back the requests it logged. Both are prepared
 * before the start, and the constructor then waits for the port number on the script's output.
 */
#include "support/FakeUpdateService.h"

namespace vx_test
{
FakeUpdateService::FakeUpdateService (const juce::File& folder)
    : config_file (folder.getChildFile ("fake_service.json"))
    , log_file (folder.getChildFile ("fake_service_requests.txt"))
{
    folder.createDirectory();
    configure (object ({}));
    // Requests logged by an earlier run in the same folder would otherwise show up in requests().
    log_file.deleteFile();

    const auto script = juce::File (VX_TEST_SOURCE_DIR).getChildFile ("support/fake_update_service.py");

    if (!process.start (juce::StringArray{"python3", script.getFullPathName(), config_file.getFullPathName(),
                                          log_file.getFullPathName()},
                        juce::ChildProcess::wantStdOut))
        return;

    // The first line of its output is the port it listens on.
    juce::String line;
    char c = 0;

    // Reading single bytes lets the loop stop at the newline without waiting for more output; it
    // also ends when a read fails.
    while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += c;

    // An empty or non-numeric line gives 0, which is_running() reports as false.
    port = line.getIntValue();
}

FakeUpdateService::~FakeUpdateService()
{
    if (process.isRunning())
    {
        process.kill();
        process.waitForProcessToFinish (5000);
    }
}

juce::String FakeUpdateService::address() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

void FakeUpdateService::configure (const juce::var& config)
{
    // Replaced in one step, so the server never reads half a file.
    const auto temp = config_file.getSiblingFile ("fake_service.tmp");
    temp.replaceWithText (juce::JSON::toString (config));
    temp.moveFileTo (config_file);
}

juce::Array<juce::var> FakeUpdateService::requests() const
{
    juce::Array<juce::var> result;
    juce::StringArray lines;
    lines.addLines (log_file.loadFileAsString());

    for (const auto& line : lines)
        if (line.isNotEmpty())
            result.add (juce::JSON::parse (line));

    return result;
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        o->setProperty (name, value);

    // The var holds a counted reference to the new object, which is deleted with the last one.
    return juce::var (o);
}
} // namespace vx_test
