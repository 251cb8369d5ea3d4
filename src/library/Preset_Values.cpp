/*
 * Stores path-to-value entries in two places that together act as one sorted map: a path in the
 * shared layout has a fixed array slot with a presence flag, and any other path goes into the
 * extra map. Lookups and edits try the slot first, then the map, so no path is held twice.
 * Iterators carry a position in both stores, which lets a walk merge them in key order. Whole sets
 * of values arrive through assign_all, which adopts a layout, or set_all, which keeps the current
 * one.
 */
#include "library/Preset_Values.h"

#include <algorithm>

namespace qdk_midi
{
// A slot number is the key's place in sorted order: keys a, c, f get 0, 1, 2. The binary search in
// slot_after relies on that order, which is asserted in debug builds only.
Preset_Values::Layout::Layout (std::vector<juce::String> sorted_unique_keys)
    : keys (std::move (sorted_unique_keys))
{
    jassert (std::is_sorted (keys.begin(), keys.end()));
    index.reserve (keys.size());

    for (size_t k = 0; k < keys.size(); ++k)
        index.try_emplace (keys[k], (int) k);
}

int Preset_Values::Layout::slot_of (const juce::String& key) const
{
    const auto it = index.find (key);
    return it == index.end() ? -1 : it->second;
}

//==============================================================================
Preset_Values::Preset_Values (const std::map<juce::String, int>& entries)
    : extra (entries)
{
}

// Drops the layout too, so afterwards even paths that had a slot live in the map.
Preset_Values& Preset_Values::operator= (const std::map<juce::String, int>& entries)
{
    layout.reset();
    slot_values.clear();
    present.clear();
    present_count = 0;
    extra = entries;
    return *this;
}

// Values must come in the layout's key order, one per key. The map is emptied because its paths
// may now have slots.
void Preset_Values::assign_all (std::shared_ptr<const Layout> shared_layout, const std::vector<int>& values)
{
    jassert (shared_layout != nullptr && values.size() == shared_layout->keys.size());
    layout = std::move (shared_layout);
    slot_values = values;
    present.assign (values.size(), 1);
    present_count = values.size();
    extra.clear();
}

// Needs one value per existing slot and marks erased slots present again; entries in the map stay.
void Preset_Values::set_all (const std::vector<int>& values)
{
    jassert (values.size() == slot_values.size());
    slot_values = values;
    std::fill (present.begin(), present.end(), std::uint8_t (1));
    present_count = present.size();
}

//==============================================================================
Preset_Values::iterator Preset_Values::begin() noexcept
{
    return {this, 0, extra.begin()};
}

Preset_Values::iterator Preset_Values::end() noexcept
{
    return {this, slot_end(), extra.end()};
}

Preset_Values::const_iterator Preset_Values::begin() const noexcept
{
    return {this, 0, extra.begin()};
}

Preset_Values::const_iterator Preset_Values::end() const noexcept
{
    return {this, slot_end(), extra.end()};
}

// With layout keys a, c, f, the path d gives 2, the slot of f, and z gives 3, one past the last.
size_t Preset_Values::slot_after (const juce::String& key) const
{
    if (layout == nullptr)
        return 0;

    return (size_t) (std::upper_bound (layout->keys.begin(), layout->keys.end(), key) - layout->keys.begin());
}

template <typename Self> auto Preset_Values::find_in (Self& self, const juce::String& key)
{
    using Result = Basic_Iterator<std::is_const_v<Self>>;

    // The map position is the first entry after the key, so a walk from here repeats nothing
    // already passed.
    if (const int s = self.slot_of (key); s >= 0)
        return self.present[(size_t) s] != 0 ? Result (&self, (size_t) s, self.extra.upper_bound (key)) : self.end();

    const auto it = self.extra.find (key);

    // The array position that follows the path, so that walking on from here keeps the order.
    return it == self.extra.end() ? self.end() : Result (&self, self.slot_after (key), it);
}

Preset_Values::iterator Preset_Values::find (const juce::String& key)
{
    return find_in (*this, key);
}

Preset_Values::const_iterator Preset_Values::find (const juce::String& key) const
{
    return find_in (*this, key);
}

size_t Preset_Values::count (const juce::String& key) const
{
    if (const int s = slot_of (key); s >= 0)
        return present[(size_t) s];

    return extra.count (key);
}

int& Preset_Values::at (const juce::String& key)
{
    // An absent slot falls through to the map, which cannot hold a layout path, so it throws like
    // an unknown one.
    if (const int s = slot_of (key); s >= 0 && present[(size_t) s] != 0)
        return slot_values[(size_t) s];

    const auto it = extra.find (key);

    if (it == extra.end())
        throw std::out_of_range ("Preset_Values::at");

    return it->second;
}

const int& Preset_Values::at (const juce::String& key) const
{
    return const_cast<Preset_Values&> (*this).at (key);
}

std::pair<Preset_Values::iterator, bool> Preset_Values::try_emplace (const juce::String& key, int value)
{
    if (const int s = slot_of (key); s >= 0)
    {
        const auto k = (size_t) s;
        const bool added = present[k] == 0;

        // A value already present is kept; an erased slot counts as absent and takes the new one.
        if (added)
        {
            present[k] = 1;
            slot_values[k] = value;
            ++present_count;
        }

        return {iterator (this, k, extra.upper_bound (key)), added};
    }

    const auto [it, added] = extra.try_emplace (key, value);
    return {iterator (this, slot_after (key), it), added};
}

size_t Preset_Values::erase (const juce::String& key)
{
    if (const int s = slot_of (key); s >= 0)
    {
        const auto k = (size_t) s;

        if (present[k] == 0)
            return 0;

        // The old number stays in slot_values, so only the flag tells whether it counts.
        present[k] = 0;
        --present_count;
        return 1;
    }

    return extra.erase (key);
}

void Preset_Values::clear() noexcept
{
    // The layout and array sizes survive, so set_all can refill the slots afterwards.
    std::fill (present.begin(), present.end(), std::uint8_t (0));
    present_count = 0;
    extra.clear();
}

bool Preset_Values::operator== (const Preset_Values& other) const
{
    if (size() != other.size())
        return false;

    // With one layout, equal slot numbers mean equal paths, so no strings from the layout are
    // compared.
    if (layout == other.layout)
    {
        if (extra != other.extra || present != other.present)
            return false;

        for (size_t k = 0; k < slot_values.size(); ++k)
            if (present[k] != 0 && slot_values[k] != other.slot_values[k])
                return false;

        return true;
    }

    // Slot numbers of different layouts do not match, so both are walked in key order; the equal
    // sizes keep b within its range.
    auto a = begin();
    auto b = other.begin();

    for (; a != end(); ++a, ++b)
        if (a->first != b->first || a->second != b->second)
            return false;

    return true;
}

bool Preset_Values::operator== (const std::map<juce::String, int>& other) const
{
    if (size() != other.size())
        return false;

    auto b = other.begin();

    for (auto a = begin(); a != end(); ++a, ++b)
        if (a->first != b->first || a->second != b->second)
            return false;

    return true;
}

std::map<juce::String, int> Preset_Values::to_map() const
{
    std::map<juce::String, int> result;

    // Keys arrive in ascending order, so the end is always the right hint and each insertion
    // avoids a search.
    for (const auto& [key, value] : *this)
        result.emplace_hint (result.end(), key, value);

    return result;
}
} // namespace qdk_midi
