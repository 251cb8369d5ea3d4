#pragma once

#include <juce_core/juce_core.h>

namespace vx_test
{
/** The maker's web service on 127.0.0.1 (fake_update_service.py beside this file), started on a
    free port for the life of the object and stopped with it. The answers come from a JSON
    configuration that a test may change between requests; every request is recorded.
*/
class FakeUpdateService
{
public:
    /** Starts the server; its configuration and request log live in folder. */
    explicit FakeUpdateService (const juce::File& folder);
    ~FakeUpdateService();

    bool is_running() const noexcept { return port > 0; }

    /** "http://127.0.0.1:<port>". */
    juce::String address() const;

    /** Replaces the configuration (see the script for its keys). */
    void configure (const juce::var& config);

    /** The requests so far, oldest first: objects with "path", "query" (name to list of values)
        and "key" (the X-API-Key header, or null).
    */
    juce::Array<juce::var> requests() const;

private:
    juce::File config_file, log_file;
    juce::ChildProcess process;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE (FakeUpdateService)
};

/** Builds a JSON object from name/value pairs, e.g. object ({{"version", 2050}}). */
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties);
} // namespace vx_test
