#pragma once

#include <map>
#include <mutex>

namespace qdk_app
{
/** Which object serves which owner (a MIDI processor's services, its OSC link): pointers only,
    nothing owned. Any thread.
*/
template <typename Key, typename Value> class Pointer_Registry
{
public:
    /** The process's one registry of this kind. */
    static Pointer_Registry& shared()
    {
        static Pointer_Registry registry;
        return registry;
    }

    /** Registers value for key; null removes the entry. */
    void set (Key* key, Value* value)
    {
        std::lock_guard<std::mutex> guard (lock);

        if (value == nullptr)
            entries.erase (key);
        else
            entries[key] = value;
    }

    /** The value registered for key, or null. */
    Value* find (Key* key) const
    {
        if (key == nullptr)
            return nullptr;

        std::lock_guard<std::mutex> guard (lock);
        const auto it = entries.find (key);
        return it == entries.end() ? nullptr : it->second;
    }

private:
    mutable std::mutex lock;
    std::map<Key*, Value*> entries;
};
} // namespace qdk_app
