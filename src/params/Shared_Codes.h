#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace qdk_midi
{
/** A table of device codes shared between copies until one of them changes it.

    Every modulation and macro selector carries the codes of the same long destination list (two
    tables of some 750 numbers each), and the tables' code lists are built once per process:
    copying them per parameter allocated and filled both tables at every build of a set. Reads
    see a `const juce::Array<int>&` and answer as that array does (an index it lacks reads 0). A
    change copies the table first when another holder shares it; changes are made on the message
    thread only, or on a parameter no other thread reads yet.
*/
class Shared_Codes
{
public:
    Shared_Codes() noexcept = default;
    Shared_Codes (const juce::Array<int>& codes)
        : Shared_Codes (juce::Array<int> (codes))
    {
    }
    Shared_Codes (juce::Array<int>&& codes)
    {
        if (!codes.isEmpty())
            items = std::make_shared<juce::Array<int>> (std::move (codes));
    }
    Shared_Codes (std::initializer_list<int> codes)
        : Shared_Codes (juce::Array<int> (codes))
    {
    }

    const juce::Array<int>& get() const noexcept { return items != nullptr ? *items : none(); }
    operator const juce::Array<int>&() const noexcept { return get(); }

    int size() const noexcept { return items != nullptr ? items->size() : 0; }
    bool isEmpty() const noexcept { return size() == 0; }
    bool isNotEmpty() const noexcept { return size() != 0; }

    /** The code at the index; 0 for an index the table lacks. */
    int operator[] (int index) const noexcept { return get()[index]; }

    const int* begin() const noexcept { return get().begin(); }
    const int* end() const noexcept { return get().end(); }

    int indexOf (int code) const noexcept { return get().indexOf (code); }
    bool contains (int code) const noexcept { return get().contains (code); }

    void add (int code) { own().add (code); }
    void clear() noexcept { items.reset(); }

    /** True when both hold the very same table (not merely equal codes). */
    bool shares_table_with (const Shared_Codes& other) const noexcept
    {
        return items != nullptr && items == other.items;
    }

    friend bool operator== (const Shared_Codes& a, const Shared_Codes& b)
    {
        return a.items == b.items || a.get() == b.get();
    }
    friend bool operator== (const Shared_Codes& a, const juce::Array<int>& b) { return a.get() == b; }
    friend bool operator== (const juce::Array<int>& a, const Shared_Codes& b) { return a == b.get(); }

private:
    static const juce::Array<int>& none() noexcept
    {
        static const juce::Array<int> empty;
        return empty;
    }

    juce::Array<int>& own()
    {
        if (items == nullptr)
            items = std::make_shared<juce::Array<int>>();
        else if (items.use_count() > 1)
            items = std::make_shared<juce::Array<int>> (*items);

        return *items;
    }

    std::shared_ptr<juce::Array<int>> items;
};
} // namespace qdk_midi
