#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <vector>

namespace qdk_midi
{
/** One monitor entry as the engine produces it: a text, a short message with a label, or a SysEx
    message shown in rows.
*/
struct Monitor_Entry
{
    bool incoming = false;
    bool sysex_layout = false;
    bool has_message = false;
    int rows = -1;
    juce::String label;
    juce::String text;
    std::vector<juce::uint8> bytes;
};

/** Where the engine's monitor entries go: a lock-guarded queue of the newest entries. Any thread. */
class MonitorFeed
{
public:
    static constexpr size_t max_entries = 10000;

    /** Appends a copy unless paused and not forced; drops the oldest beyond max_entries. */
    void add (const Monitor_Entry& entry, bool force)
    {
        if (paused && !force)
            return;

        const juce::ScopedLock sl (lock);
        entries.push_back (entry);
        while (entries.size() > max_entries)
            entries.pop_front();
        ++added_count;
    }

    std::vector<Monitor_Entry> get_entries() const
    {
        const juce::ScopedLock sl (lock);
        return {entries.begin(), entries.end()};
    }

    /** The texts of all entries, oldest first. */
    juce::StringArray get_texts() const
    {
        juce::StringArray texts;
        const juce::ScopedLock sl (lock);
        for (const auto& e : entries)
            texts.add (e.text);
        return texts;
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        entries.clear();
        ++clear_count;
        ++added_count;
    }

    std::atomic<bool> paused{false};
    std::atomic<int> added_count{0}, clear_count{0};

private:
    juce::CriticalSection lock;
    std::deque<Monitor_Entry> entries;
};
} // namespace qdk_midi
