#include "library/Preset_Services.h"

#include <map>
#include <mutex>

namespace qdk_midi
{
namespace
{
struct Registry
{
    std::mutex lock;
    std::map<qdk_app::MIDIProcessor_Interface*, Preset_Services*> entries;
};

Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

void Preset_Services::attach (qdk_app::MIDIProcessor_Interface* processor, Preset_Services* services)
{
    auto& r = registry();
    std::lock_guard<std::mutex> guard (r.lock);

    if (services == nullptr)
        r.entries.erase (processor);
    else
        r.entries[processor] = services;
}

Preset_Services* Preset_Services::find (qdk_app::MIDIProcessor_Interface* processor)
{
    if (processor == nullptr)
        return nullptr;

    auto& r = registry();
    std::lock_guard<std::mutex> guard (r.lock);
    auto it = r.entries.find (processor);
    return it == r.entries.end() ? nullptr : it->second;
}
} // namespace qdk_midi
