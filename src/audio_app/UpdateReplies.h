#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace qdk_audio_app
{
/** The maker's web service: its two endpoints, the header that carries the key, and where the
    addresses and keys are kept (settings of the application, empty until configured).
*/
struct UpdateService
{
    static constexpr const char* version_path = "default/app_version";
    static constexpr const char* download_path = "default/download_installer";
    static constexpr const char* key_header = "X-API-Key:";

    static constexpr const char* version_address_setting = "update_version_address";
    static constexpr const char* download_address_setting = "update_download_address";
    static constexpr const char* version_key_setting = "update_version_api_key";
    static constexpr const char* download_key_setting = "update_download_api_key";
    static constexpr const char* stall_timeout_setting = "update_stall_timeout_ms";

    /** How long a download may deliver nothing before it is given up (also its connection time). */
    static constexpr int default_stall_timeout_ms = 30000;

    juce::String version_address, download_address, version_key, download_key;
    int stall_timeout_ms = default_stall_timeout_ms;

    /** Both addresses are usable and both keys are set. */
    bool is_configured() const;

    /** The header line for a key: the header name immediately followed by the key. */
    static juce::String key_header_line (const juce::String& key) { return key_header + key; }

    /** Requests go over HTTPS only; plain HTTP only to this machine's loopback address. */
    static bool is_allowed (const juce::URL& url);

    /** Redirects a request follows before it gives up. */
    static constexpr int max_redirects = 5;

    /** Where a redirect from an address leads: the location (absolute, or from the root of the
        same server) when it is allowed, none when it is not or when an address reached over HTTPS
        would go on over plain HTTP.
    */
    static std::optional<juce::URL> redirect_target (const juce::URL& from, const juce::String& location);

    /** Opens an address and follows its redirects itself (the framework's own following would go
        from HTTPS to plain HTTP without asking). configure sets up each stream before it connects;
        track is told of each stream (and of null once it is done with it) and returns false to
        stop. Returns the connected stream of the last address, or null with the reason in
        refused when a redirect was refused or there were too many. The returned stream stays
        tracked: the caller tells track null when it is done reading. Worker thread.
    */
    static std::unique_ptr<juce::WebInputStream> open (juce::URL url,
                                                       const std::function<void (juce::WebInputStream&)>& configure,
                                                       const std::function<bool (juce::WebInputStream*)>& track,
                                                       juce::String& refused);
};

/** The version-check reply. It comes from outside: every field is checked, and a field that is
    missing or of the wrong kind reads as 0 or empty, as does a reply that is not a JSON object.
*/
struct VersionReply
{
    int version = 0;
    juce::String str_version;
    int beta_version = 0;
    int has_upgrade = 0;
    int upgrade_version = 0;
    juce::String upgrade_str_version;
    int test = 0;

    static VersionReply parse (const juce::String& body);
};

/** The installer-download reply, checked like the version reply. */
struct InstallerReply
{
    /** true, or a non-zero number. */
    bool success = false;
    /** The installer's download address. */
    juce::String filename;

    static InstallerReply parse (const juce::String& body);

    /** The local file name the address gives: its part after the last "/" (all of it without one),
        made safe to join to the download folder.
    */
    static juce::String local_name (const juce::String& filename);
};

/** What a version-check answer leads to. */
struct UpdateDecision
{
    bool has_update = false;
    bool has_upgrade = false;
    int upgrade_version = 0;
    /** Offer the download. */
    bool offer = false;
    /** Tell the user of a newer beta. */
    bool beta_notice = false;
    /** The check's result: a running version below the upgrade threshold with an upgrade offered. */
    bool result = false;

    /** Below this running version an offered upgrade makes the check's result true. */
    static constexpr int upgrade_threshold = 2000;

    /** status is the request's HTTP status; a failed request decides nothing but the result false. */
    static UpdateDecision decide (int status, const VersionReply& reply, int current_version, int skip_version,
                                  bool user_requested, int beta_number);
};

/** The reply body as text: empty when it is larger than max_bytes or not valid UTF-8. */
juce::String reply_text (const juce::MemoryBlock& body, size_t max_bytes);
} // namespace qdk_audio_app
