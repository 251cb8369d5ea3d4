#pragma once

#include <juce_core/juce_core.h>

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
} // namespace qdk_midi
