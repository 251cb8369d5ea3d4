/*
 * Turns one parameter name, with parts joined by "::", into a slash path, spaced display words and
 * two identifiers joined by underscores. make_names edits one working copy in fixed steps: strip
 * group markers, turn separators into slashes, drop underscores, strip markers again, abbreviate,
 * then split into words. Each step matches the spelling left by the one before, so the order
 * matters. No state is kept between calls.
 */
#include "midi/ParameterNames.h"

#include <array>

namespace qdk_midi
{
namespace
{
// Multi-instance group markers; the order matters ("sidechains" precedes "sidechains-").
const std::array<const char*, 18> group_markers = {
    "/envs",       "envs-",  "/lfos",  "lfos-", "/oscs", "oscs-",    "/ops",     "ops-",     "sidechains",
    "sidechains-", "/drums", "drums-", "/fms",  "fms-",  "/mutants", "mutants-", "/filters", "filters-",
};

// Abbreviations as long:short, applied once each, in this order.
const std::array<const char*, 17> abbreviations = {
    "sidechain:sc",     "patchglobal:patch", "macro1:m1",         "macro2:m2",        "macro3:m3",
    "macro4:m4",        "macro5:m5",         "macro6:m6",         "macro7:m7",        "macro8:m8",
    "position:pos",     "synth1send:s1send", "synth2send:s2send", "drum1send:d1send", "drum2send:d2send",
    "drum3send:d3send", "drum4send:d4send",
};

bool remove_first (juce::String& text, const juce::String& what)
{
    const int at = text.indexOf (what);

    if (at < 0)
        return false;

    text = text.replaceSection (at, what.length(), {});
    return true;
}

juce::String capitalise_first_ascii (const juce::String& piece)
{
    if (piece.isEmpty())
        return piece;

    auto first = piece[0];

    if (first >= 'a' && first <= 'z')
        first = first - 'a' + 'A';

    return juce::String::charToString (first) + piece.substring (1);
}

juce::String title_case (const juce::String& segment)
{
    if (segment.isEmpty())
        return segment;

    juce::StringArray pieces;
    int start = 0;

    // Runs one step past the last character so that the final piece is added too: "osc_1_pitch"
    // adds "Osc" at 3, "1" at 5 and "Pitch" at 11, its length.
    for (int i = 0; i <= segment.length(); ++i)
    {
        if (i == segment.length() || segment[i] == '_')
        {
            pieces.add (capitalise_first_ascii (segment.substring (start, i)));
            start = i + 1;
        }
    }

    return pieces.joinIntoString (" ");
}
} // namespace

juce::String make_names (const juce::String& full_name, juce::String& display_words, juce::String& ident_words,
                         juce::String& short_ident_words, juce::String& name_segment, juce::String& key,
                         const Naming_Options& options)
{
    // Taken from the untouched name, so the key keeps the "::" and underscores that w loses.
    const auto tail = full_name.fromFirstOccurrenceOf ("::", false, false);
    auto w = full_name;

    for (const auto* marker : group_markers)
    {
        const juce::String m (marker);

        // A later match overwrites key, so the last marker found wins; with no match the caller's
        // value stays.
        if (remove_first (w, m))
            key = m.removeCharacters ("-") + "_" + tail;
    }

    while (w.contains ("::"))
        w = w.replace ("::", "/");

    // From here slashes alone part the words, and "patch_global" can match the abbreviation
    // "patchglobal".
    w = w.removeCharacters ("_");

    for (const auto* marker : group_markers)
    {
        const juce::String m (marker);

        // The slash markers can match now: "synth1::envs::2::attack" has become
        // "synth1/envs/2/attack", loses "/envs" and gets the key "envs_envs::2::attack".
        if (remove_first (w, m))
            key = m.substring (1) + "_" + tail;
    }

    for (const auto* entry : abbreviations)
    {
        const juce::String e (entry);
        const auto long_text = e.upToFirstOccurrenceOf (":", false, false);
        const auto short_text = e.fromFirstOccurrenceOf (":", false, false);
        const int at = w.indexOf (long_text);

        if (long_text.length() <= w.length() && at >= 0)
            w = w.replaceSection (at, long_text.length(), short_text);
    }

    // Built before the words are capitalised, so the example above returns "/synth1/2/attack".
    const auto canonical = "/" + w;

    juce::StringArray words;
    words.addTokens (w.replaceCharacter ('/', ' '), " \n\r\t", "\"");

    juce::String d, e, s;
    const int n = words.size();

    for (int i = 0; i < n; ++i)
    {
        auto word = words[i];
        bool replaced = false;

        if (options.capitalise_acronyms)
        {
            if (word.startsWith ("lfo"))
            {
                word = word.replace ("lfo", "LFO");
                replaced = true;
            }
            else if (word.startsWith ("vco"))
            {
                word = word.replace ("vco", "VCO");
                replaced = true;
            }
            else if (word.startsWith ("fx"))
            {
                word = word.replace ("fx", "FX");
                replaced = true;
            }
        }

        if (!replaced)
            word = capitalise_first_ascii (word);

        if (word != "Ss" && word != "Mono" && word != "Corvalt")
            d += word;

        // Renamed only after the display text took its word: "ss" is left out of the display words
        // but starts ident_words as "Session". The short form never holds the first word.
        if (i == 0 && options.corvalt_family)
        {
            if (word == "S1" || word == "S2")
                word = "Patch";
            else if (word == "Ss")
                word = "Session";
        }

        e += word;

        if (i > 0)
            s += word;

        if (i != n - 1)
        {
            // When the first word was left out, d is still empty and must not begin with a space.
            if (d.isNotEmpty())
                d += " ";

            e += "_";

            if (i > 0)
                s += "_";
        }
    }

    display_words = d;
    // A word ending in ">" is joined to the next one without an underscore.
    ident_words = e.replace (">_", "");
    short_ident_words = s.replace (">_", "");
    name_segment = title_case (name_segment);
    return canonical;
}
} // namespace qdk_midi
