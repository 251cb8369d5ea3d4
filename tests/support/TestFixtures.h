#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>

namespace vx_test
{
/** Runs the JUCE message loop until the condition holds or the time is up.
    Returns whether the condition held. Never sleeps on hope: it dispatches messages meanwhile.
*/
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 2000);

/** Dispatches messages for at least the given time and until everything posted before the call
    has been dispatched.
*/
void runMessageLoopFor (int milliseconds);

/** A test fixture for tests that need the message loop: checks that the loop runs on this
    thread (the test program initialises the GUI once, in main).
*/
class MessageLoop : public ::testing::Test
{
protected:
    void SetUp() override;

    static bool runUntil (const std::function<bool()>& condition, int timeoutMs = 2000)
    {
        return runMessageLoopUntil (condition, timeoutMs);
    }
};

/** Points HOME (and with it the documents and application-data folders) at a fresh temporary
    folder inside the build folder for the life of the object, then removes it.
*/
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();

    const juce::File& folder() const noexcept { return home; }

private:
    juce::File home;
    juce::String previousHome, previousConfigHome;
    bool hadConfigHome = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempHome)
};

/** A file made with exactly these name bytes, as another program could make it, and removed again
    when this goes: the framework's own folder listing (which File::deleteRecursively uses, as the
    temporary home does) overruns its buffer on a name that is not strict UTF-8.
*/
class ScopedRawFile
{
public:
    ScopedRawFile (const juce::File& folder, const std::string& name, const std::string& content = "x");
    ~ScopedRawFile();

    const std::string& path() const noexcept { return full_path; }

private:
    std::string full_path;

    JUCE_DECLARE_NON_COPYABLE (ScopedRawFile)
};

/** A test fixture with a temporary home: no test touches a real user folder. */
class TempHome : public MessageLoop
{
protected:
    void SetUp() override;
    void TearDown() override;

    const juce::File& homeFolder() const { return tempHome->folder(); }

    std::unique_ptr<ScopedTempHome> tempHome;
};
} // namespace vx_test
