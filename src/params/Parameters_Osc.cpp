/*
 * Sends the current value of each parameter that has a remote address as one normalised float, all
 * in a single OSC bundle, and returns how many messages went in.
 */
#include "app/OSC_Link_Interface.h"
#include "params/Parameters.h"

namespace qdk_midi
{
int Parameters::send_all_osc (bool, bool flag)
{
    auto* link = qdk_app::OSC_Link_Interface::find (midi_processor);

    if (link == nullptr || !link->is_enabled())
        return 0;

    // Every parameter is accepted with all false too: the set has no parameter filter of its own.
    juce::OSCBundle bundle (juce::OSCTimeTag::immediately);
    int count = 0;
    const auto prefix = link->get_prefix();

    for (auto* p : params)
    {
        if (p == nullptr || p->remote_address.isEmpty())
            continue;

        const auto address = qdk_app::OSC_Link_Interface::make_address (
            prefix, p->remote_address, qdk_app::OSC_Link_Interface::max_refresh_address);
        auto message = qdk_app::OSC_Link_Interface::make_message (address);

        if (!message)
            continue;

        // An unset value is still sent: the first argument tells normalised_value that v holds no
        // real value.
        const int v = p->value;
        message->addFloat32 (
            qdk_app::OSC_Link_Interface::normalised_value (v != unset_value, v, p->midi.min, p->midi.max));
        bundle.addElement (*message);
        ++count;
    }

    if (count > 0)
        link->send_bundle (bundle);

    // Reached with a count of 0 too, but not when the link is missing or disabled; the flag is set
    // before the trigger so that it is in place when the update runs.
    osc_send_flag = flag;
    triggerAsyncUpdate();
    return count;
}
} // namespace qdk_midi
