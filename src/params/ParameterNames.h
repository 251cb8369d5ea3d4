#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qdk_midi
{
/** The two settings that naming depends on. */
struct Naming_Options
{
    bool capitalise_acronyms = false; // the feature flag "capitalise_acronymns"
    bool corvalt_family = false;      // the device name is of the Corvalt family
};

/** Derives the names of a parameter from its full name (group "::" segment, with an optional
    prefix "::" in front). Returns the canonical name; fills the display, ident and short ident
    words; title-cases `name_segment` in place; replaces `key` only for multi-instance groups.
*/
juce::String make_names (const juce::String& full_name, juce::String& display_words, juce::String& ident_words,
                         juce::String& short_ident_words, juce::String& name_segment, juce::String& key,
                         const Naming_Options& options);

/** Everything the naming derives for one parameter. */
struct Derived_Names
{
    juce::String canonical, display_words, ident_words, short_ident_words, title, key;
    /** The hashes the set's name maps file the canonical name and the ident words under. */
    std::uint32_t canonical_hash = 0, ident_hash = 0;
};

/** Derived names remembered by their inputs, shared by every set of the process: every set names
    the same table rows, and each rebuild names them again. Equal texts then share one buffer
    instead of each record allocating its own. Any thread.
*/
namespace Name_Cache
{
/** The names remembered under the key, or null when there are none. */
std::shared_ptr<const Derived_Names> find (const std::string& key);

/** Remembers the names under the key and returns the remembered copy. */
std::shared_ptr<const Derived_Names> add (const std::string& key, Derived_Names names);

/** A shared string holding the text, made once per distinct text. */
juce::String intern (std::string_view text);

/** The first three pieces of a path between slashes, empty ones kept ("/osc1/wave" gives "",
    "osc1", "wave"), each interned; remembered per path.
*/
std::array<juce::String, 3> path_segments (std::string_view path);
} // namespace Name_Cache
} // namespace qdk_midi
