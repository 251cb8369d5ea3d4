/*
 * Keeps the link from a MIDI processor to its services in one shared pointer registry, so code
 * holding only the processor pointer can find them.
 */
#include "library/Preset_Services.h"

#include "app/Pointer_Registry.h"

namespace qdk_midi
{
namespace
{
using Registry = qdk_app::Pointer_Registry<qdk_app::MIDIProcessor_Interface, Preset_Services>;
} // namespace

void Preset_Services::attach (qdk_app::MIDIProcessor_Interface* processor, Preset_Services* services)
{
    Registry::shared().set (processor, services);
}

Preset_Services* Preset_Services::find (qdk_app::MIDIProcessor_Interface* processor)
{
    return Registry::shared().find (processor);
}
} // namespace qdk_midi
