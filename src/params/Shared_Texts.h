#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace qdk_midi
{
/** A list of texts shared between copies until one of them changes it.

    The tables build each of their lists once per process, and every parameter that shows a list
    refers to that one copy: copying the list per parameter would count up and later free every
    text in it, at every build of a set. Reads see a `const juce::StringArray&`. A change copies
    the list first when another holder shares it; changes are made on the message thread only.
*/
class Shared_Texts
{
public:
    using value_type = juce::String;
    using const_iterator = const juce::String*;
    using iterator = const_iterator;

    Shared_Texts() noexcept = default;
    Shared_Texts (const juce::StringArray& texts)
        : Shared_Texts (juce::StringArray (texts))
    {
    }
    Shared_Texts (juce::StringArray&& texts)
    {
        if (!texts.isEmpty())
            items = std::make_shared<juce::StringArray> (std::move (texts));
    }
    Shared_Texts (std::initializer_list<const char*> texts)
        : Shared_Texts (juce::StringArray (texts))
    {
    }

    const juce::StringArray& get() const noexcept { return items != nullptr ? *items : none(); }
    operator const juce::StringArray&() const noexcept { return get(); }

    int size() const noexcept { return items != nullptr ? items->size() : 0; }
    bool isEmpty() const noexcept { return size() == 0; }
    bool isNotEmpty() const noexcept { return size() != 0; }

    /** The text at the index; an empty text for an index the list lacks. */
    const juce::String& operator[] (int index) const noexcept { return get()[index]; }

    const juce::String* begin() const noexcept { return get().begin(); }
    const juce::String* end() const noexcept { return get().end(); }

    int indexOf (juce::StringRef text, bool ignore_case = false, int start = 0) const
    {
        return get().indexOf (text, ignore_case, start);
    }
    bool contains (juce::StringRef text, bool ignore_case = false) const { return get().contains (text, ignore_case); }
    juce::String joinIntoString (juce::StringRef separator, int start = 0, int count = -1) const
    {
        return get().joinIntoString (separator, start, count);
    }

    void add (juce::String text) { own().add (std::move (text)); }
    void clear() noexcept { items.reset(); }

    /** True when both hold the very same list (not merely equal texts). */
    bool shares_list_with (const Shared_Texts& other) const noexcept
    {
        return items != nullptr && items == other.items;
    }

    friend bool operator== (const Shared_Texts& a, const Shared_Texts& b)
    {
        return a.items == b.items || a.get() == b.get();
    }
    friend bool operator== (const Shared_Texts& a, const juce::StringArray& b) { return a.get() == b; }

private:
    static const juce::StringArray& none() noexcept
    {
        static const juce::StringArray empty;
        return empty;
    }

    juce::StringArray& own()
    {
        if (items == nullptr)
            items = std::make_shared<juce::StringArray>();
        else if (items.use_count() > 1)
            items = std::make_shared<juce::StringArray> (*items);

        return *items;
    }

    std::shared_ptr<juce::StringArray> items;
};
} // namespace qdk_midi
