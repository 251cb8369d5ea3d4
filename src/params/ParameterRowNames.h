#pragma once

#include "params/ParameterNames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace qdk_midi::Name_Cache
{
/** What the naming gave the row at one position of the last build on the calling thread. A set
    declares the same rows in the same order at every build, so the row at a position is nearly
    always the one remembered there: comparing its texts is cheaper than looking them up.
*/
struct Row_Names
{
    juce::String path;
    std::array<juce::String, 3> segments;
    juce::String prefix, group, segment;
    Naming_Options options;
    std::shared_ptr<const Derived_Names> names;
    /** The display words of `names` without trailing blanks: the display name. */
    juce::String display_name;
    /** The hash the set's name maps file the display name under. */
    std::uint32_t display_hash = 0;
    /** The last canonical name grouped at this position and its group (its first segment). */
    juce::String grouped_name, group_key;
};

/** The records of the calling thread as they stand: `rows` holds `count` of them. A build asks
    for every position three times, so the common case reads them without a call. Only the
    table's growth writes these.
*/
struct Row_Table_View
{
    Row_Names* rows = nullptr;
    size_t count = 0;
};

/** Plain data: the thread reaches it without a guard for its construction. */
inline Row_Table_View& row_table_view() noexcept
{
    thread_local Row_Table_View view;
    return view;
}

/** As row_names, for a position the table does not hold yet (or one past its end). */
Row_Names& row_names_grown (int position);

/** The record of the position for the calling thread (an empty one the first time). The
    reference holds until the next call on the same thread.
*/
inline Row_Names& row_names (int position)
{
    const auto& view = row_table_view();

    if (position >= 0 && (size_t) position < view.count)
        return view.rows[position];

    return row_names_grown (position);
}

/** True when both hold the same text; the same buffer is the quick case. */
inline bool same_text (const juce::String& a, const juce::String& b) noexcept
{
    const auto* x = a.getCharPointer().getAddress();
    const auto* y = b.getCharPointer().getAddress();
    return x == y || std::strcmp (x, y) == 0;
}

/** Gives `to` the text of `from`, sharing its buffer. A plain assignment counts the buffer up and
    swaps it in with a locked exchange; a copy moved in needs the count alone. For a parameter no
    other thread sees yet.
*/
inline void share_text (juce::String& to, const juce::String& from)
{
    to = juce::String (from);
}

/** As share_text, but when `retiring` (a text of a parameter that is about to go, or null) holds
    the very buffer of `from`, `to` takes it over from there: neither side counts the buffer.
*/
inline void share_text (juce::String& to, const juce::String& from, juce::String* retiring)
{
    if (retiring != nullptr && retiring->getCharPointer().getAddress() == from.getCharPointer().getAddress())
        to = std::move (*retiring);
    else
        to = juce::String (from);
}
} // namespace qdk_midi::Name_Cache
