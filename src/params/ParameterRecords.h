#pragma once

#include "params/Shared_Codes.h"
#include "params/Shared_Texts.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qdk_midi
{
class Parameters;

/** Stored in a value or default it means "unset"; passed as a value it means "the current value". */
constexpr int unset_value = static_cast<int> (0x80000001u);

/** Control kinds, as the panels' control factory reads them. */
namespace Control_Kind
{
constexpr int plain_slider = 0;
constexpr int label_slider = 1;
constexpr int label_slider_b = 2;
constexpr int list = 3;
constexpr int slider_refreshed_apart = 4;
constexpr int button = 5;
constexpr int list_kind6 = 6;
constexpr int radio = 7;
constexpr int label_slider_c = 8;
constexpr int label = 9;
constexpr int note_slider = 10;
} // namespace Control_Kind

/** Value type codes of the patch image that carry signed values or have their own widths. */
namespace Value_Type
{
constexpr int signed_7bit = 15;
constexpr int signed_byte = 20;
constexpr int signed_14bit_a = 21;
constexpr int signed_14bit_b = 22;
constexpr int signed_12bit = 24;
constexpr int patch_name = 6;
constexpr int text = 19;
} // namespace Value_Type

/** Largest raw value of a value type, as the type setter sees it (127 for any other type). */
int type_max_for_set_type (int type) noexcept;

/** Largest raw value of a value type for the three-number NRPN setter (255 for any other type). */
int type_max_for_nrpn3 (int type) noexcept;

/** Largest raw value of a value type for sending; `eight_bit` widens the plain types to 255. */
int type_max_for_midi (int type, bool eight_bit) noexcept;

/** Hashes a name over its UTF-8 bytes (equal names have equal bytes); much cheaper than walking
    its characters. */
struct Name_Hash
{
    size_t operator() (const juce::String& s) const noexcept
    {
        return std::hash<std::string_view>() (std::string_view (s.toRawUTF8()));
    }
};

/** Values by exact name, in one flat array of entries with an open-addressing index over it: a
    set names well over a thousand parameters in several of these, and a node per name would make
    each of them an allocation. Entries keep the order they were added in until one is erased
    (the last entry then takes its place).
*/
template <typename T> class Name_Map
{
public:
    using key_type = juce::String;
    using value_type = std::pair<juce::String, T>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    Name_Map() = default;
    Name_Map (Name_Map&&) noexcept = default;
    Name_Map& operator= (Name_Map&&) noexcept = default;

    // A copy takes the entries alone: the keys kept aside belong to the map that was cleared.
    Name_Map (const Name_Map& other)
        : entries (other.entries)
        , slots (other.slots)
        , replaying (other.replaying)
    {
    }

    Name_Map& operator= (const Name_Map& other)
    {
        if (this != &other)
        {
            entries = other.entries;
            slots = other.slots;
            replaying = other.replaying;
            spare_keys.clear();
        }

        return *this;
    }

    iterator begin() noexcept { return entries.begin(); }
    iterator end() noexcept { return entries.end(); }
    const_iterator begin() const noexcept { return entries.begin(); }
    const_iterator end() const noexcept { return entries.end(); }
    size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }

    /** Empties the map. The keys are kept aside: a set cleared for a rebuild files the very same
        names again in the same order, and taking each one back saves counting its text up and,
        for the one let go, down again. They go at the next clear or with the map.

        The index stays as it is, too: the same names filed in the same order land in the same
        slots, so while each name filed is the one kept at its position, it is only appended.
        Until then a slot of an entry not filed yet is passed over; the first name that differs
        (or an erase, or growth) builds the index again from the entries filed so far.
    */
    void clear()
    {
        spare_keys.clear();
        spare_keys.reserve (entries.size());

        for (auto& entry : entries)
            spare_keys.push_back (std::move (entry.first));

        entries.clear();
        replaying = true;
    }

    void reserve (size_t count)
    {
        entries.reserve (count);

        if (slots_for (count) > slots.size())
            rehash (slots_for (count));
    }

    iterator find (const juce::String& key)
    {
        const auto slot = find_slot (key, hash_of (key));
        return slot == npos ? end() : begin() + (std::ptrdiff_t) slots[slot].entry;
    }

    const_iterator find (const juce::String& key) const
    {
        const auto slot = find_slot (key, hash_of (key));
        return slot == npos ? end() : begin() + (std::ptrdiff_t) slots[slot].entry;
    }

    size_t count (const juce::String& key) const { return find (key) == end() ? 0 : 1; }
    bool contains (const juce::String& key) const { return find (key) != end(); }

    T& at (const juce::String& key)
    {
        const auto it = find (key);

        if (it == end())
            throw std::out_of_range ("Name_Map::at");

        return it->second;
    }

    const T& at (const juce::String& key) const { return const_cast<Name_Map&> (*this).at (key); }

    template <typename... Args> std::pair<iterator, bool> try_emplace (const juce::String& key, Args&&... args)
    {
        return try_emplace_hashed (key, hash_of (key), std::forward<Args> (args)...);
    }

    /** The hash the map files a key under: a caller that files the same name again and again
        can work it out once.
    */
    static std::uint32_t hash_of (const juce::String& key) noexcept { return (std::uint32_t) Name_Hash() (key); }

    /** As operator[], for a key whose `hash_of` the caller holds. */
    T& with_hash (const juce::String& key, std::uint32_t hash) { return try_emplace_hashed (key, hash).first->second; }

    template <typename... Args>
    std::pair<iterator, bool> try_emplace_hashed (const juce::String& key, std::uint32_t hash, Args&&... args)
    {
        jassert (hash == hash_of (key));

        if (replaying)
        {
            const auto position = entries.size();

            // The name kept at this position, in the same buffer: its slot is still in the index,
            // and no entry filed since can hold it (the kept names were all different).
            if (position < spare_keys.size() && same_buffer (spare_keys[position], key))
            {
                entries.emplace_back (std::piecewise_construct,
                                      std::forward_as_tuple (std::move (spare_keys[position])),
                                      std::forward_as_tuple (std::forward<Args> (args)...));
                return {end() - 1, true};
            }

            rehash (slots.size());
        }

        if (const auto slot = find_slot (key, hash); slot != npos)
            return {begin() + (std::ptrdiff_t) slots[slot].entry, false};

        if ((entries.size() + 1) * 4 > slots.size() * 3)
            rehash (slots_for (entries.size() + 1));

        const auto position = entries.size();

        if (position < spare_keys.size() && same_buffer (spare_keys[position], key))
            entries.emplace_back (std::piecewise_construct, std::forward_as_tuple (std::move (spare_keys[position])),
                                  std::forward_as_tuple (std::forward<Args> (args)...));
        else
            entries.emplace_back (std::piecewise_construct, std::forward_as_tuple (key),
                                  std::forward_as_tuple (std::forward<Args> (args)...));

        place (hash, (std::uint32_t) position);
        return {end() - 1, true};
    }

    std::pair<iterator, bool> emplace (const juce::String& key, T value)
    {
        return try_emplace (key, std::move (value));
    }

    std::pair<iterator, bool> insert_or_assign (const juce::String& key, T value)
    {
        auto result = try_emplace (key, value);

        if (!result.second)
            result.first->second = std::move (value);

        return result;
    }

    T& operator[] (const juce::String& key) { return try_emplace (key).first->second; }

    size_t erase (const juce::String& key)
    {
        if (replaying)
            rehash (slots.size());

        const auto slot = find_slot (key, hash_of (key));

        if (slot == npos)
            return 0;

        const auto gone = slots[slot].entry;
        remove_slot (slot);

        // The last entry moves into the gap; its slot follows it.
        const auto last = (std::uint32_t) (entries.size() - 1);

        if (gone != last)
        {
            const auto moved = find_slot (entries[last].first, hash_of (entries[last].first));
            slots[moved].entry = gone;
            entries[gone] = std::move (entries[last]);
        }

        entries.pop_back();
        return 1;
    }

private:
    struct Slot
    {
        std::uint32_t entry = empty_slot;
        std::uint32_t hash = 0;
    };

    static constexpr std::uint32_t empty_slot = 0xffffffffu;
    static constexpr size_t npos = ~size_t (0);

    /** Equal texts: names handed out by the name cache share their buffer, so most matches are
        one pointer comparison; otherwise the bytes (equal UTF-8 bytes are equal texts).
    */
    static bool same_text (const juce::String& a, const juce::String& b) noexcept
    {
        const char* x = a.toRawUTF8();
        const char* y = b.toRawUTF8();
        return x == y || std::strcmp (x, y) == 0;
    }

    static bool same_buffer (const juce::String& a, const juce::String& b) noexcept
    {
        return a.getCharPointer().getAddress() == b.getCharPointer().getAddress();
    }

    // A power of two at most three quarters full.
    static size_t slots_for (size_t count) noexcept
    {
        size_t n = 16;

        while (n * 3 < count * 4)
            n *= 2;

        return n;
    }

    size_t find_slot (const juce::String& key, std::uint32_t hash) const noexcept
    {
        if (slots.empty())
            return npos;

        const size_t mask = slots.size() - 1;

        for (size_t i = hash & mask;; i = (i + 1) & mask)
        {
            const auto& s = slots[i];

            if (s.entry == empty_slot)
                return npos;

            // While replaying, slots of entries not filed again yet stay in the index.
            if (s.entry >= entries.size())
                continue;

            if (s.hash == hash && same_text (entries[s.entry].first, key))
                return i;
        }
    }

    void place (std::uint32_t hash, std::uint32_t entry) noexcept
    {
        const size_t mask = slots.size() - 1;
        size_t i = hash & mask;

        while (slots[i].entry != empty_slot)
            i = (i + 1) & mask;

        slots[i] = {entry, hash};
    }

    /** Builds the index again for the entries there are: at a new size, or when a replay ends. */
    void rehash (size_t slot_count)
    {
        const auto old = std::move (slots);
        slots.assign (slot_count, Slot{});

        for (const auto& s : old)
            if (s.entry != empty_slot && s.entry < entries.size())
                place (s.hash, s.entry);

        replaying = false;
    }

    // Linear probing: later slots of the run that belong at or before the gap move back into it.
    void remove_slot (size_t gap) noexcept
    {
        const size_t mask = slots.size() - 1;

        for (size_t i = (gap + 1) & mask; slots[i].entry != empty_slot; i = (i + 1) & mask)
        {
            const size_t home = slots[i].hash & mask;
            const bool may_move = gap <= i ? (home <= gap || home > i) : (home <= gap && home > i);

            if (may_move)
            {
                slots[gap] = slots[i];
                gap = i;
            }
        }

        slots[gap] = Slot{};
    }

    std::vector<value_type> entries;
    std::vector<Slot> slots;
    /** The keys of the entries before the last clear, by position (a key taken back is left empty). */
    std::vector<juce::String> spare_keys;
    /** True from a clear until the index is built again (see clear). */
    bool replaying = false;
};

/** An ordered map for lookups that a build fills in whatever order its rows come: adding appends,
    and the entries are put in key order once, by the first read after adding. A key added twice
    keeps its first value or its last, as the map was made to. Reads may come from several threads
    once the building has ended; adding is for the building thread alone.
*/
template <typename K, typename V> class Registration_Map
{
public:
    enum class Keep
    {
        first,
        last
    };

    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    explicit Registration_Map (Keep keep_in)
        : keep (keep_in)
    {
    }

    Registration_Map (const Registration_Map& other)
        : keep (other.keep)
    {
        *this = other;
    }

    Registration_Map& operator= (const Registration_Map& other)
    {
        if (this != &other)
        {
            other.put_in_order();
            keep = other.keep;
            entries = other.entries;
            seen.clear(); // a copy is read, never added to: only its entries count
            seen_count = 0;
            ordered.store (true, std::memory_order_release);
        }
        return *this;
    }

    /** Adds the key's value; with Keep::first a key already present keeps its value and the call
        answers false. Building thread only.
    */
    bool add (const K& key, V value)
    {
        if (keep == Keep::first && !remember (key))
            return false;

        if (!entries.empty() && !(entries.back().first < key))
            ordered.store (false, std::memory_order_relaxed);

        entries.emplace_back (key, std::move (value));
        return true;
    }

    bool contains (const K& key) const { return find (key) != end(); }
    size_t count (const K& key) const { return contains (key) ? 1 : 0; }
    size_t size() const
    {
        put_in_order();
        return entries.size();
    }
    bool empty() const { return entries.empty(); }

    void clear() noexcept
    {
        entries.clear();
        // The table of seen keys keeps its size: a set cleared for a rebuild adds as many keys
        // again, and growing the table anew frees and allocates it at every step.
        std::fill (seen.begin(), seen.end(), std::pair<bool, K>{false, K{}});
        seen_count = 0;
        ordered.store (true, std::memory_order_release);
    }

    void reserve (size_t n) { entries.reserve (n); }

    const_iterator begin() const
    {
        put_in_order();
        return entries.begin();
    }
    const_iterator end() const { return entries.end(); }
    iterator begin()
    {
        put_in_order();
        return entries.begin();
    }
    iterator end() { return entries.end(); }

    const_iterator find (const K& key) const
    {
        put_in_order();
        auto it = std::lower_bound (entries.begin(), entries.end(), key, less_key);
        return it != entries.end() && it->first == key ? it : entries.end();
    }

    iterator find (const K& key)
    {
        put_in_order();
        auto it = std::lower_bound (entries.begin(), entries.end(), key, less_key);
        return it != entries.end() && it->first == key ? it : entries.end();
    }

    size_t erase (const K& key)
    {
        auto it = find (key);
        if (it == entries.end())
            return 0;
        entries.erase (it);
        return 1;
    }

private:
    static bool less_key (const value_type& entry, const K& key) { return entry.first < key; }

    void put_in_order() const
    {
        if (ordered.load (std::memory_order_acquire))
            return;

        const std::lock_guard<std::mutex> guard (order_lock);

        if (ordered.load (std::memory_order_relaxed))
            return;

        sort_entries();

        if (keep == Keep::last)
        {
            // Of each run of equal keys the last one stays.
            size_t out = 0;
            for (size_t i = 0; i < entries.size(); ++i)
            {
                if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first)
                    continue;
                if (out != i)
                    entries[out] = std::move (entries[i]);
                ++out;
            }
            entries.resize (out);
        }

        ordered.store (true, std::memory_order_release);
    }

    /** Puts the entries in key order, stably: of equal keys the first added comes first.

        A set adds the same keys in the same order at every build, so the order the last sort
        found is tried first: it holds when each entry is then in order with the one before it
        (by key, and by adding order among equal keys), which one pass checks. Otherwise, or the
        first time, the adding order is sorted and remembered.
    */
    void sort_entries() const
    {
        const auto n = entries.size();

        if (last_order.size() == n && apply_order())
            return;

        last_order.resize (n);

        for (size_t i = 0; i < n; ++i)
            last_order[i] = (std::uint32_t) i;

        std::stable_sort (last_order.begin(), last_order.end(),
                          [this] (std::uint32_t a, std::uint32_t b) { return entries[a].first < entries[b].first; });

        [[maybe_unused]] const bool applied = apply_order();
        jassert (applied);
    }

    /** Arranges the entries by last_order when that puts them in stable key order; false, with the
        entries as they were, when it does not.
    */
    bool apply_order() const
    {
        const auto n = entries.size();
        sorted_spare.clear();
        sorted_spare.reserve (n);

        bool in_order = true;

        for (size_t k = 0; k < n; ++k)
        {
            sorted_spare.push_back (std::move (entries[last_order[k]]));

            if (k > 0)
            {
                const auto& before = sorted_spare[k - 1].first;
                const auto& here = sorted_spare[k].first;

                if (here < before || (!(before < here) && last_order[k] < last_order[k - 1]))
                    in_order = false;
            }
        }

        if (!in_order)
        {
            for (size_t k = 0; k < n; ++k)
                entries[last_order[k]] = std::move (sorted_spare[k]);

            return false;
        }

        entries.swap (sorted_spare);
        return true;
    }

    /** Records the key among those added; false when it was there already. An open-addressing
        table, so that a build of over a thousand keys makes no allocation per key.
    */
    bool remember (const K& key)
    {
        if ((seen_count + 1) * 2 > seen.size())
        {
            std::vector<std::pair<bool, K>> old;
            old.swap (seen);
            seen.assign (std::max<size_t> (64, old.size() * 2), {false, K{}});
            seen_count = 0;
            for (const auto& [used, k] : old)
                if (used)
                    insert_seen (k);
        }

        return insert_seen (key);
    }

    bool insert_seen (const K& key)
    {
        // The top bits of a Fibonacci hash: keys that differ only in their high fields still spread.
        const size_t mask = seen.size() - 1;
        const auto shift = 64 - std::countr_zero ((std::uint64_t) seen.size());
        size_t i = (size_t) (((std::uint64_t) std::hash<K>{}(key) *0x9E3779B97F4A7C15ull) >> shift);

        for (;; i = (i + 1) & mask)
        {
            if (!seen[i].first)
            {
                seen[i] = {true, key};
                ++seen_count;
                return true;
            }
            if (seen[i].second == key)
                return false;
        }
    }

    Keep keep;
    mutable std::vector<value_type> entries;
    /** The adding positions of the entries in key order, as the last sort found them. */
    mutable std::vector<std::uint32_t> last_order;
    /** Room the sort arranges the entries in, kept between sorts. */
    mutable std::vector<value_type> sorted_spare;
    mutable std::atomic<bool> ordered{true};
    mutable std::mutex order_lock;
    std::vector<std::pair<bool, K>> seen;
    size_t seen_count = 0;
};

/** An ordered map kept as one sorted array of entries: the set's parameters by index (and the SysEx
    processor's copies of it) hold one entry per parameter, and a node per entry made every one of
    them an allocation. Keys arriving in rising order append; any other order inserts in place,
    which moves the entries after it, so it suits tables filled in key order.
*/
template <typename K, typename V> class Flat_Map
{
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() noexcept { return entries.begin(); }
    iterator end() noexcept { return entries.end(); }
    const_iterator begin() const noexcept { return entries.begin(); }
    const_iterator end() const noexcept { return entries.end(); }

    size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }
    void clear() noexcept { entries.clear(); }
    void reserve (size_t n) { entries.reserve (n); }
    void swap (Flat_Map& other) noexcept { entries.swap (other.entries); }

    iterator find (const K& key)
    {
        auto it = lower_bound (key);
        return it != entries.end() && it->first == key ? it : entries.end();
    }

    const_iterator find (const K& key) const
    {
        auto it = std::lower_bound (entries.begin(), entries.end(), key, less_key);
        return it != entries.end() && it->first == key ? it : entries.end();
    }

    size_t count (const K& key) const { return find (key) != end() ? 1 : 0; }

    V& at (const K& key)
    {
        auto it = find (key);
        if (it == end())
            throw std::out_of_range ("Flat_Map::at");
        return it->second;
    }

    const V& at (const K& key) const
    {
        auto it = find (key);
        if (it == end())
            throw std::out_of_range ("Flat_Map::at");
        return it->second;
    }

    V& operator[] (const K& key) { return place (key)->second; }

    std::pair<iterator, bool> insert_or_assign (const K& key, V value)
    {
        const auto before = entries.size();
        auto it = place (key);
        it->second = std::move (value);
        return {it, entries.size() != before};
    }

    /** The hint is ignored: placing at the end is already the fast path. */
    iterator insert_or_assign (const_iterator, const K& key, V value)
    {
        return insert_or_assign (key, std::move (value)).first;
    }

    size_t erase (const K& key)
    {
        auto it = find (key);
        if (it == end())
            return 0;
        entries.erase (it);
        return 1;
    }

    bool operator== (const Flat_Map& other) const { return entries == other.entries; }

    /** The entries in key order. */
    const std::vector<value_type>& items() const noexcept { return entries; }

    /** Takes entries already sorted by key, each key once. */
    void assign_sorted (std::vector<value_type> sorted)
    {
        jassert (std::is_sorted (sorted.begin(), sorted.end(),
                                 [] (const value_type& a, const value_type& b) { return a.first < b.first; }));
        entries = std::move (sorted);
    }

private:
    static bool less_key (const value_type& entry, const K& key) { return entry.first < key; }

    iterator lower_bound (const K& key)
    {
        if (entries.empty() || entries.back().first < key)
            return entries.end();
        return std::lower_bound (entries.begin(), entries.end(), key, less_key);
    }

    /** The entry of key, made with a default value when there is none. */
    iterator place (const K& key)
    {
        if (entries.empty() || entries.back().first < key)
        {
            entries.emplace_back (key, V{});
            return entries.end() - 1;
        }

        auto it = std::lower_bound (entries.begin(), entries.end(), key, less_key);
        if (it != entries.end() && it->first == key)
            return it;
        return entries.emplace (it, key, V{});
    }

    std::vector<value_type> entries;
};

/** An atomic that can still be copied with its record (the copy takes a snapshot of the value). */
template <typename T> struct Copyable_Atomic : std::atomic<T>
{
    Copyable_Atomic (T v = T{}) noexcept
        : std::atomic<T> (v)
    {
    }
    Copyable_Atomic (const Copyable_Atomic& other) noexcept
        : std::atomic<T> (other.load())
    {
    }
    Copyable_Atomic& operator= (const Copyable_Atomic& other) noexcept
    {
        this->store (other.load());
        return *this;
    }
    using std::atomic<T>::operator=;
};

/** How the value is numbered and carried. */
struct Param_Midi_Def
{
    int part = -1;
    int cc = -1;
    int cc_spare = -1;
    int nrpn_msb = -1;
    int nrpn_lsb = -1;
    int nrpn_index = -1;
    // The range fields change with an effect's type while a patch is decoded on the MIDI input
    // thread, so they are atomics the message thread can read at any time.
    Copyable_Atomic<int> min{0};
    Copyable_Atomic<int> max{127};
    Copyable_Atomic<int> midi_lo{-1}, midi_hi{-1};
    Copyable_Atomic<int> sysex_lo{-1}, sysex_hi{-1};
    int host_lo = -1, host_hi = -1;
    int default_value = 0;
    int midi_offset = -1;
    Copyable_Atomic<int> bipolar_offset{-1};
    int offset_spare = -1;
    Copyable_Atomic<int> alt_offset{0};
    double scale = 1.0;
    Shared_Codes midi_values;
    Shared_Codes sysex_values;
    bool panel_flag_a = false;
    Copyable_Atomic<bool> bipolar{false};
    bool remote = false;
    bool cc_pair = false;
    bool fourteen_bit = false;
    bool coarse = false;
    bool no_sysex = false;
    bool panel_flag_b = false;
    bool name_flag_a = false, name_flag_b = false;
    bool random_candidate = true;
    bool morph_candidate = true;
    bool panel_flag_j = true;
    bool midi_range_flag = true;
    bool use_value_table = true;
    juce::String unit;
    int type = 0;
    int block_key = -1, block_sub = -1;
    int sysex_offset = -1;
    int bit_first = -1, bit_last = -1;
    int sysex_offset2 = -1;
    int bit_first2 = -1, bit_last2 = -1;
    int text_length = -1;
    int link_spare = 0;
    int dest_id = -1, dest_group = -1;
    int dest_id2 = -1, dest_group2 = -1;
    int link_key = 0;
};

/** Values for the panels. The display range follows an effect's type like the range does; the unit
    text lives with the parameter's other texts, behind its lock.
*/
struct Param_Label_Def
{
    Copyable_Atomic<int> display_mode{0};
    Copyable_Atomic<int> display_lo{-1}, display_hi{-1};
    bool label_flag = false;
    Shared_Texts value_labels;
    juce::String label;
    juce::String label2;
};

/** The derived names and the MIDI and host bookkeeping. Flags touched from the MIDI and host
    threads are atomics.
*/
struct Param_Name_Def
{
    juce::String name_path;
    juce::String display_name;
    juce::String ident_name;
    juce::String short_ident_name;
    juce::String key_name;
    juce::String alt_name;
    juce::String title;
    juce::String title_fallback;
    bool spare_flag_d = false, spare_flag_e = false;
    Copyable_Atomic<bool> quiet_once{false};
    bool spare_flag_f = false;
    Copyable_Atomic<bool> host_echo{false};
    Copyable_Atomic<bool> host_busy{false};
    Copyable_Atomic<bool> skip_mark{false};
    Copyable_Atomic<bool> from_midi{false};
    /** Set when the instrument changed the value (its own knob, say); taken by the section that
        follows its group's last-touched instance.
    */
    Copyable_Atomic<bool> changed_by_instrument{false};
    Copyable_Atomic<juce::int64> last_midi_in_ms{0};
    Copyable_Atomic<int> pending_pair_value{-1};
    Copyable_Atomic<bool> notify_control{false};
    /** Set by XY pads and performance controls: the standalone program then leaves the patch clean. */
    Copyable_Atomic<bool> performance_change{false};
    /** The instrument's current patch is fetched shortly after an incoming change of this value. */
    bool fetch_after_change = false;
};

/** A list shared between copies until one of them changes it: every selector of a kind carries
    the same long destination list, and copying it per selector would copy every name. Changed
    only on the message thread. */
template <typename T> class Shared_Vector
{
public:
    size_t size() const noexcept { return items != nullptr ? items->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const T& operator[] (size_t i) const { return (*items)[i]; }
    const T& front() const { return items->front(); }
    const T& back() const { return items->back(); }
    auto begin() const noexcept { return view().begin(); }
    auto end() const noexcept { return view().end(); }

    void push_back (T item) { own().push_back (std::move (item)); }
    void clear() noexcept { items.reset(); }

private:
    const std::vector<T>& view() const noexcept
    {
        static const std::vector<T> none;
        return items != nullptr ? *items : none;
    }

    std::vector<T>& own()
    {
        if (items == nullptr)
            items = std::make_shared<std::vector<T>>();
        else if (items.use_count() > 1)
            items = std::make_shared<std::vector<T>> (*items);

        return *items;
    }

    std::shared_ptr<std::vector<T>> items;
};

/** Value list of a list parameter. */
struct ValueList
{
    struct Entry
    {
        juce::String name;
        int value = 0;
        int position = 0;
    };

    ValueList() = default;
    explicit ValueList (const juce::StringArray& names_in)
        : names (names_in)
    {
    }

    ValueList& add (const juce::String& entry_name, int value);

    /** Adds 128 entries named prefix, "/" and the number, with the values 640 to 767. */
    ValueList& add_numbered_0_127 (const juce::String& prefix);

    juce::String to_text (bool slash_to_blank) const;

    /** The name of entry i with its first "/" as a blank; empty for an index the list lacks. */
    juce::String entry_display_name (int i) const;

    juce::Array<int> get_values() const;
    juce::Array<int> get_ids() const;

    //==============================================================================
    // Destination entries. Each looks its parameters up by derived name in `owner` (part-qualified
    // when `number_b` is not -1), appends an entry for every one it finds and stamps it with the
    // entry's index; a name without a parameter adds nothing.

    /** Entries label/<title> for base/<name>; positions holding only -1 means "use the values",
        an empty positions array the running count. A base beginning with ":" is never qualified;
        the name "/dummy" adds a blank placeholder entry.
    */
    ValueList& add_param_targets (const juce::String& label, const juce::String& base, const juce::StringArray& names,
                                  const juce::Array<int>& values, juce::Array<int> positions);

    /** Entries label/1 to label/32 for the depth of modulation slots 1 to 32 (values 576 to 607). */
    ValueList& add_mod_depth_targets (const juce::String& label);

    /** Entries label/1 to label/8 for the position of macros 1 to 8 (values 336 to 343). */
    ValueList& add_macro_pos_targets (const juce::String& label);

    /** The parameter set the destination entries are looked up in (not owned). */
    Parameters* owner = nullptr;

    juce::int64 tag = 0;
    bool opt_a = false;
    bool opt_b = false;
    bool ids_are_values = false;
    int number_a = 0;
    int number_b = -1;
    juce::String text;
    /** Shared between copies: every selector of a kind carries the same list. */
    Shared_Texts names;
    Shared_Vector<Entry> entries;
};

/** Layout of a radio-button group; the panels read it, the model only keeps it. */
struct Radio_Def
{
    int mode = 2;
    int count = 1;
    std::vector<std::vector<int>> rows;
    std::vector<int> cells;
    juce::uint32 colour = 0x00000000; // transparent black: the panel's colour
    int number_a = -1, number_b = -1, number_c = -1, number_d = -1;
    bool enabled = true;
    int placement = -1;
    int group_number = -1;
};

/** Texts of a button parameter. */
struct ButtonList
{
    ButtonList& set_texts (const juce::StringArray& t)
    {
        texts = t;
        return *this;
    }

    juce::StringArray texts;
    int number = -1;
    juce::uint32 colour = 0x00000000;
    bool flag = false;
};

/** Layout hint for generated panels. */
struct UI_Layout
{
    UI_Layout& set_place (int a, int b)
    {
        place_a = a;
        place_b = b;
        return *this;
    }
    UI_Layout& set_size_a (int v, int = 0)
    {
        size_a = v;
        opt_b = false;
        return *this;
    }
    UI_Layout& set_opt_d (int = 0)
    {
        opt_d = true;
        return *this;
    }
    UI_Layout& set_opt_e (int = 0)
    {
        opt_e = true;
        number_a = 65;
        return *this;
    }
    UI_Layout& set_opt_f (int = 0)
    {
        opt_f = true;
        return *this;
    }
    UI_Layout& set_opt_g (int = 0)
    {
        opt_g = true;
        return *this;
    }
    UI_Layout& set_number_b_10 (int = 0)
    {
        number_b = 10;
        return *this;
    }

    // The hints by what the panels make of them (the pop-up choice grids of lists and knobs).
    int columns() const noexcept { return place_a; }
    int rows() const noexcept { return place_b; }
    int cell_width() const noexcept { return size_a; }
    int cell_height() const noexcept { return size_b; }
    bool auto_height() const noexcept { return opt_a; }
    bool auto_width() const noexcept { return opt_b; }
    bool width_from_reference() const noexcept { return opt_c; }
    bool min_combo_width() const noexcept { return opt_d; }
    /** The grid opens over the whole window instead of inside its section. */
    bool window_wide() const noexcept { return opt_e; }
    /** With window_wide: the cells take the width of their texts. */
    bool window_auto_width() const noexcept { return opt_g; }
    bool fit_to_items() const noexcept { return opt_f; }
    int layout_mode() const noexcept { return number_d; }
    /** Width of the choice box beside a knob, its font height and its label height; -1 for the defaults. */
    int choice_width() const noexcept { return number_a; }
    int font_height() const noexcept { return number_b; }
    int label_height() const noexcept { return number_c; }

    int place_a = -1;
    int place_b = -1;
    int size_a = 100;
    int size_b = 25;
    bool opt_a = false;
    bool opt_b = true;
    bool opt_c = false;
    bool opt_d = true;
    bool opt_e = false;
    int number_a = -1;
    int number_b = -1;
    int number_c = -1;
    bool opt_f = true;
    bool opt_g = false;
    int number_d = 0;
};
} // namespace qdk_midi
