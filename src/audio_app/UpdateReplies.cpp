#include "audio_app/UpdateReplies.h"

#include "app/SafeFileName.h"
#include "platform/Utf8.h"

#include <cmath>
#include <limits>

namespace qdk_audio_app
{
namespace
{
// Version texts are shown in a dialog: a few dozen characters are plenty.
constexpr int max_text_length = 64;

// The framework's JSON parser recurses per nesting level; replies nest two levels at most.
constexpr int max_nesting = 16;
// The framework's JSON parser overflows its 64-bit accumulator on longer runs of digits; no field
// of a reply needs more than an int's ten.
constexpr int max_number_digits = 18;
// Its exponent is read into an int with no bound (overflow is undefined); a double needs three digits.
constexpr int max_exponent_digits = 3;

bool is_loopback_host (const juce::String& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

/** True when the text nests arrays and objects no deeper than max_nesting and has no number of
    more than max_number_digits digits in a row, nor an exponent of more than max_exponent_digits
    digits (strings skipped).
*/
bool is_safe_to_parse (const juce::String& text)
{
    int depth = 0, digits = 0;
    bool in_string = false, escaped = false;
    bool in_exponent = false; // after the "e" of a number
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (in_string)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        }
        else if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > max_nesting)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;

        const bool digit = !in_string && juce::CharacterFunctions::isDigit (c);

        if (!in_string && (c == 'e' || c == 'E') && (juce::CharacterFunctions::isDigit (previous) || previous == '.'))
            in_exponent = true;
        else if (!digit && !(in_exponent && (c == '+' || c == '-') && (previous == 'e' || previous == 'E')))
            in_exponent = false;

        digits = digit ? digits + 1 : 0;

        if (digits > (in_exponent ? max_exponent_digits : max_number_digits))
            return false;

        previous = in_string ? 0 : c;
    }

    return true;
}

/** The reply's top-level object, or null when the body is not one. */
juce::DynamicObject::Ptr parse_object (const juce::String& body)
{
    if (body.isEmpty() || !is_safe_to_parse (body))
        return nullptr;

    juce::var parsed;

    if (juce::JSON::parse (body, parsed).failed())
        return nullptr;

    return parsed.getDynamicObject();
}

/** A number in the int range (fractions cut off); 0 for anything else. */
int int_field (const juce::DynamicObject& object, const char* key)
{
    const auto& v = object.getProperty (key);

    if (!(v.isInt() || v.isInt64() || v.isDouble() || v.isBool()))
        return 0;

    const auto d = (double) v;

    if (!std::isfinite (d) || d < (double) std::numeric_limits<int>::min() ||
        d > (double) std::numeric_limits<int>::max())
        return 0;

    return (int) d;
}

/** A string of printable characters, bounded; empty for anything else. */
juce::String text_field (const juce::DynamicObject& object, const char* key)
{
    const auto& v = object.getProperty (key);

    if (!v.isString())
        return {};

    auto text = v.toString().substring (0, max_text_length);

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return {};

    return text;
}
} // namespace

bool UpdateService::is_configured() const
{
    return version_key.isNotEmpty() && download_key.isNotEmpty() && is_allowed (juce::URL (version_address)) &&
           is_allowed (juce::URL (download_address));
}

bool UpdateService::is_allowed (const juce::URL& url)
{
    const auto text = url.toString (false);

    // No spaces, controls or credentials: an address the framework might read differently from us.
    if (text.containsAnyOf (" \t\r\n@\\") || url.getDomain().isEmpty())
        return false;

    const auto scheme = url.getScheme().toLowerCase();

    if (scheme == "https")
        return true;

    return scheme == "http" && is_loopback_host (url.getDomain().toLowerCase());
}

std::optional<juce::URL> UpdateService::redirect_target (const juce::URL& from, const juce::String& location)
{
    const auto text = location.trim();
    juce::URL to;

    if (text.startsWithIgnoreCase ("https://") || text.startsWithIgnoreCase ("http://"))
    {
        to = juce::URL (text);
    }
    else if (text.startsWithChar ('/') && !text.startsWith ("//"))
    {
        const auto port = from.getPort();
        to = juce::URL (from.getScheme() + "://" + from.getDomain() + (port > 0 ? ":" + juce::String (port) : "") +
                        text);
    }
    else
    {
        return std::nullopt;
    }

    if (!is_allowed (to))
        return std::nullopt;

    if (from.getScheme().equalsIgnoreCase ("https") && !to.getScheme().equalsIgnoreCase ("https"))
        return std::nullopt;

    return to;
}

std::unique_ptr<juce::WebInputStream> UpdateService::open (juce::URL url,
                                                           const std::function<void (juce::WebInputStream&)>& configure,
                                                           const std::function<bool (juce::WebInputStream*)>& track,
                                                           juce::String& refused)
{
    for (int hop = 0; hop <= max_redirects; ++hop)
    {
        auto stream = std::make_unique<juce::WebInputStream> (url, false);
        stream->withNumRedirectsToFollow (0);

        if (configure)
            configure (*stream);

        if (!track (stream.get()))
            return nullptr;

        const auto untrack = [&track] { track (nullptr); };

        if (!stream->connect (nullptr))
        {
            untrack();
            return nullptr;
        }

        const int status = stream->getStatusCode();

        // The caller keeps the connected stream tracked while it reads.
        if (status < 300 || status > 399 || status == 304)
            return stream;

        untrack();
        const auto location = stream->getResponseHeaders()["Location"];
        auto next = redirect_target (url, location);

        if (!next.has_value())
        {
            refused = "redirect refused: " + url.toString (false) + " -> " + location;
            return nullptr;
        }

        // Moved, not copied: the framework's copy of an empty post-data block passes null to memcpy.
        url = std::move (*next);
    }

    refused = "too many redirects";
    return nullptr;
}

VersionReply VersionReply::parse (const juce::String& body)
{
    VersionReply reply;

    if (const auto object = parse_object (body))
    {
        reply.version = int_field (*object, "version");
        reply.str_version = text_field (*object, "str_version");
        reply.beta_version = int_field (*object, "beta_version");
        reply.has_upgrade = int_field (*object, "has_upgrade");
        reply.upgrade_version = int_field (*object, "upgrade_version");
        reply.upgrade_str_version = text_field (*object, "upgrade_str_version");
        reply.test = int_field (*object, "test");
    }

    return reply;
}

InstallerReply InstallerReply::parse (const juce::String& body)
{
    InstallerReply reply;

    if (const auto object = parse_object (body))
    {
        const auto& success = object->getProperty ("success");
        reply.success = success.isBool() ? (bool) success : int_field (*object, "success") != 0;

        // An address, not a display text: bounded by the address length a server can sensibly send.
        if (const auto& filename = object->getProperty ("filename"); filename.isString())
            if (const auto text = filename.toString(); text.length() <= 2048)
                reply.filename = text;
    }

    return reply;
}

juce::String InstallerReply::local_name (const juce::String& filename)
{
    const auto name = filename.containsChar ('/') ? filename.fromLastOccurrenceOf ("/", false, false) : filename;
    return qdk_app::safe_file_name (name);
}

UpdateDecision UpdateDecision::decide (int status, const VersionReply& reply, int current_version, int skip_version,
                                       bool user_requested, int beta_number)
{
    UpdateDecision d;

    if (status != 200)
        return d;

    const int version = reply.version;

    if (version != 0)
    {
        d.has_update = version > current_version;
        d.has_upgrade = reply.has_upgrade == 1;

        if (d.has_upgrade)
        {
            d.upgrade_version = reply.upgrade_version;
            d.has_upgrade = d.upgrade_version != 0;
        }
    }

    d.offer = (skip_version != version || user_requested) && version != 0 && (!d.has_upgrade || user_requested) &&
              version > current_version;
    d.beta_notice = beta_number != 0 && reply.beta_version > beta_number;
    d.result = current_version < upgrade_threshold && d.has_upgrade;
    return d;
}

juce::String reply_text (const juce::MemoryBlock& body, size_t max_bytes)
{
    if (body.getSize() > max_bytes || !qdk_platform::is_strict_utf8 (body.getData(), body.getSize()))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
}
} // namespace qdk_audio_app
