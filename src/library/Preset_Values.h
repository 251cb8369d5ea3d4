#pragma once

#include "params/ParameterRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qdk_midi
{
/** A patch's stored integer values by path, read and written like a sorted map.

    A bank holds a thousand patches of the same parameter set, and every one of them holds a value
    for nearly every parameter. Keeping a tree node per value made each patch a thousand
    allocations, paid again on every read, copy and reset. Here the paths the patches share live
    once, in a Layout (sorted, with an index); a patch keeps one flat array of values by the path's
    position in it, and only a path outside its layout takes a node of its own.

    Walking gives the entries in the order of their paths, as a std::map<juce::String, int> would,
    whichever of the two places holds them. An entry is a pair of references (first, second),
    valid until the store changes.
*/
class Preset_Values
{
public:
    /** The paths a set of patches shares: sorted, unique, and indexed. Never changed once built. */
    struct Layout
    {
        explicit Layout (std::vector<juce::String> sorted_unique_keys);

        /** The position of the path, or -1. */
        int slot_of (const juce::String& key) const;

        std::vector<juce::String> keys;
        Name_Map<int> index;
    };

    template <bool is_const> class Basic_Iterator;
    using iterator = Basic_Iterator<false>;
    using const_iterator = Basic_Iterator<true>;
    using key_type = juce::String;
    using mapped_type = int;
    using size_type = size_t;

    Preset_Values() = default;
    Preset_Values (const Preset_Values&) = default;
    Preset_Values (Preset_Values&&) noexcept = default;
    Preset_Values& operator= (const Preset_Values&) = default;
    Preset_Values& operator= (Preset_Values&&) noexcept = default;

    /** The entries of the map, kept apart from any layout. */
    Preset_Values (const std::map<juce::String, int>& entries);
    Preset_Values& operator= (const std::map<juce::String, int>& entries);

    /** Takes the layout with every path of it present, holding the given values (one per key). */
    void assign_all (std::shared_ptr<const Layout> shared_layout, const std::vector<int>& slot_values);

    /** Gives every path of the layout it holds the given values (one per key); keeps the others. */
    void set_all (const std::vector<int>& slot_values);

    const std::shared_ptr<const Layout>& get_layout() const noexcept { return layout; }

    //============================================================================== map interface
    iterator begin() noexcept;
    iterator end() noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

    iterator find (const juce::String& key);
    const_iterator find (const juce::String& key) const;
    size_t count (const juce::String& key) const;
    size_t size() const noexcept { return present_count + extra.size(); }
    bool empty() const noexcept { return size() == 0; }

    int& at (const juce::String& key);
    const int& at (const juce::String& key) const;
    int& operator[] (const juce::String& key) { return try_emplace (key, 0).first->second; }
    std::pair<iterator, bool> try_emplace (const juce::String& key, int value);

    size_t erase (const juce::String& key);
    void clear() noexcept;

    /** Same paths with the same values, wherever each side keeps them. */
    bool operator== (const Preset_Values& other) const;
    bool operator!= (const Preset_Values& other) const { return !(*this == other); }
    bool operator== (const std::map<juce::String, int>& other) const;

    std::map<juce::String, int> to_map() const;

    //============================================================================== walking
    /** One entry, as references into the store. */
    template <bool is_const> struct Basic_Entry
    {
        const juce::String& first;
        std::conditional_t<is_const, const int&, int&> second;
    };

    template <bool is_const> class Basic_Iterator
    {
    public:
        using Owner = std::conditional_t<is_const, const Preset_Values, Preset_Values>;
        using Entry = Basic_Entry<is_const>;
        using Extra_Iterator = std::conditional_t<is_const, std::map<juce::String, int>::const_iterator,
                                                  std::map<juce::String, int>::iterator>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;

        Basic_Iterator() = default;
        Basic_Iterator (Owner* store, size_t slot_position, Extra_Iterator extra_position)
            : owner (store)
            , slot (slot_position)
            , extra_it (extra_position)
        {
            skip_absent();
        }

        Basic_Iterator (const Basic_Iterator& o)
            : owner (o.owner)
            , slot (o.slot)
            , extra_it (o.extra_it)
        {
        }

        Basic_Iterator& operator= (const Basic_Iterator& o)
        {
            owner = o.owner;
            slot = o.slot;
            extra_it = o.extra_it;
            entry.reset();
            return *this;
        }

        // A mutable iterator converts to a const one, as a map's does.
        template <bool other_const, typename = std::enable_if_t<is_const && !other_const>>
        Basic_Iterator (const Basic_Iterator<other_const>& o)
            : owner (o.owner)
            , slot (o.slot)
            , extra_it (o.extra_it)
        {
        }

        Entry& operator*() const
        {
            if (in_slots())
                entry.emplace (Entry{owner->layout->keys[slot], owner->slot_values[slot]});
            else
                entry.emplace (Entry{extra_it->first, extra_it->second});

            return *entry;
        }

        Entry* operator->() const { return &**this; }

        Basic_Iterator& operator++()
        {
            if (in_slots())
                ++slot;
            else
                ++extra_it;

            skip_absent();
            entry.reset();
            return *this;
        }

        Basic_Iterator operator++ (int)
        {
            auto before = *this;
            ++*this;
            return before;
        }

        bool operator== (const Basic_Iterator& o) const { return slot == o.slot && extra_it == o.extra_it; }
        bool operator!= (const Basic_Iterator& o) const { return !(*this == o); }

    private:
        template <bool> friend class Basic_Iterator;
        friend class Preset_Values;

        size_t slot_count() const { return owner->layout != nullptr ? owner->layout->keys.size() : 0; }

        /** True when the next entry in path order is in the array, false when in the map. */
        bool in_slots() const
        {
            if (slot >= slot_count())
                return false;

            return extra_it == owner->extra.end() || owner->layout->keys[slot] < extra_it->first;
        }

        void skip_absent()
        {
            while (slot < slot_count() && owner->present[slot] == 0)
                ++slot;
        }

        Owner* owner = nullptr;
        size_t slot = 0;
        Extra_Iterator extra_it{};
        mutable std::optional<Entry> entry;
    };

private:
    int slot_of (const juce::String& key) const { return layout != nullptr ? layout->slot_of (key) : -1; }
    size_t slot_end() const noexcept { return layout != nullptr ? layout->keys.size() : 0; }
    size_t slot_after (const juce::String& key) const;
    template <typename Self> static auto find_in (Self& self, const juce::String& key);

    std::shared_ptr<const Layout> layout;
    std::vector<int> slot_values;
    std::vector<std::uint8_t> present;
    size_t present_count = 0;

    // Paths outside the layout.
    std::map<juce::String, int> extra;
};
} // namespace qdk_midi
