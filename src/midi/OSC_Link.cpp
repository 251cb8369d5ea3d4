/*
 * Carries parameter values and performance commands between a MIDI processor and one remote
 * surface over two UDP sockets. Outbound calls build an address from the prefix and pass through
 * one sender, which borrows the outbound socket. Inbound datagrams are read and decoded on a
 * thread of their own, then posted to the message thread, where the prefix is stripped and the
 * rest is matched against the mapped parameters and the built-in commands. The reader borrows the
 * inbound socket, so teardown stops it before the socket goes. Settings changes take effect on the
 * sockets only at the next connect.
 */
#include "midi/OSC_Link.h"

#include "midi/MIDIProcessor.h"
#include "midi/OSC_Link_Decoder.h"
#include "midi/Parameter_Successors.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

#include <cmath>

#if JUCE_WINDOWS
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>
#endif

namespace qdk_midi
{
namespace
{
constexpr const char* key_enabled = "osc_enabled";
constexpr const char* key_prefix = "osc_prefix";
constexpr const char* key_host = "osc_host";
constexpr const char* key_in_port = "osc_in_port";
constexpr const char* key_out_port = "osc_out_port";

constexpr const char* ping_suffix = "/ping";
constexpr const char* pong_address = "/pong";
constexpr const char* xy_address = "/xy";
constexpr const char* custom_address = "/custom";
constexpr const char* refresh_address = "/refresh";
constexpr const char* xy_global_address = "/xy_global";
constexpr const char* mute_address = "/mute";
constexpr const char* y_axis = "y";

/** Effect parameter pages: the surface is told to switch page, without a value. */
constexpr const char* fx1_param = "fx1_param";
constexpr const char* fx2_param = "fx2_param";

/** A mapped value of -1 stands for "no change". */
constexpr float no_change = -1.0f;
// Pad number, axis name and value, in that order.
constexpr int xy_argument_count = 3;
constexpr int custom_argument_count = 2;
constexpr int highest_port = 65535;
/** The largest datagram UDP carries. */
constexpr int max_datagram = 65535;
/** How often the reader looks whether it is asked to stop. */
constexpr int reader_poll_ms = 100;
// Twenty times the poll interval, so a reader between two polls has ample time to leave by itself.
constexpr int reader_stop_ms = 2000;
/** Datagrams that reached the inbound socket before it was tied to its peer are dropped. */
constexpr int max_stale_datagrams = 1024;

// Port 0 is refused because this checks a destination. The inbound port has its own check, which
// accepts 0.
bool is_port (int port) noexcept
{
    return port > 0 && port <= highest_port;
}

// Arguments of the wrong type, or missing ones, read as 0 or as the empty string.
int int_argument (const juce::OSCMessage& m, int i)
{
    return i < m.size() && m[i].isInt32() ? m[i].getInt32() : 0;
}

// Types are not converted: an int32 argument of 1 reads as 0.0f here, so a surface has to send
// real floats for these values.
float float_argument (const juce::OSCMessage& m, int i)
{
    return i < m.size() && m[i].isFloat32() ? m[i].getFloat32() : 0.0f;
}

juce::String string_argument (const juce::OSCMessage& m, int i)
{
    return i < m.size() && m[i].isString() ? m[i].getString() : juce::String();
}

/** The framework binds text it cannot read to the broadcast address: only a real address is taken. */
bool is_ipv4_address (const juce::String& address)
{
    // Only dotted IPv4 text gives 1. A host name such as "localhost" or an empty string gives 0
    // and is refused.
    in_addr parsed{};
    return inet_pton (AF_INET, address.toRawUTF8(), &parsed) == 1;
}

/** Ties the socket to one peer, so that the system drops datagrams from any other sender before
    they reach the link's reader.
*/
bool limit_to_peer (juce::DatagramSocket& socket, const juce::String& peer_host, int peer_port)
{
    if (peer_host.isEmpty() || !is_port (peer_port))
        return false;

    // The peer may be a host name as well as an address, since getaddrinfo resolves both. A name
    // can make this call wait for the lookup.
    addrinfo hints{};
    hints.ai_family = AF_INET; // the framework's datagram sockets are IPv4
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* info = nullptr;

    if (getaddrinfo (peer_host.toRawUTF8(), juce::String (peer_port).toRawUTF8(), &hints, &info) != 0 ||
        info == nullptr)
        return false;

#if JUCE_WINDOWS
    // On a datagram socket this sends nothing; it only fixes the peer address. Host and port must
    // both match, so the surface has to send from the same port it receives on.
    const bool ok = ::connect ((SOCKET) socket.getRawSocketHandle(), info->ai_addr, (int) info->ai_addrlen) == 0;
#else
    const bool ok = ::connect (socket.getRawSocketHandle(), info->ai_addr, (socklen_t) info->ai_addrlen) == 0;
#endif
    // The address list is needed until connect has returned, and is freed whether or not that
    // succeeded.
    freeaddrinfo (info);

    if (ok)
    {
        // Each read takes a whole datagram off the queue even though only 16 bytes fit, so the
        // buffer can be tiny and the result is ignored. The zero timeout ends the loop as soon as
        // the queue is empty, and the limit keeps a steady stream from holding up the message
        // thread.
        char scratch[16];
        for (int i = 0; i < max_stale_datagrams && socket.waitUntilReady (true, 0) == 1; ++i)
            socket.read (scratch, (int) sizeof (scratch), false);
    }

    return ok;
}
} // namespace

//==============================================================================
/** Reads the inbound socket on a thread of its own and hands each datagram, read by the link's own
    checked decoder, to the link on the message thread.
*/
class OSC_Link::Reader : public juce::Thread
{
public:
    // The socket is held by reference and has to outlive the thread. The link is held weakly,
    // because posted calls may still be waiting when it is destroyed.
    Reader (juce::DatagramSocket& s, juce::WeakReference<OSC_Link> l)
        : juce::Thread ("OSC link")
        , socket (s)
        , link (std::move (l))
    {
    }

    void run() override
    {
        std::vector<char> buffer ((size_t) max_datagram);

        while (!threadShouldExit())
        {
            const int ready = socket.waitUntilReady (true, reader_poll_ms);

            // The stop flag is tested again after the wait, because shutting the socket down also
            // ends the wait.
            if (ready < 0 || threadShouldExit())
                return;

            if (ready == 0)
                continue;

            const int n = socket.read (buffer.data(), max_datagram, false);

            if (n < 0)
                return;

            // A datagram that does not decode is dropped and the loop goes on. An empty one (n is
            // 0) ends up here too and gives no element.
            if (auto element = decode_osc_packet (buffer.data(), (size_t) n))
                juce::MessageManager::callAsync (
                    [target = link, e = std::move (*element)]
                    {
                        // The link is looked up when the call runs, not when it is posted. The
                        // link is also destroyed on the message thread, so it cannot vanish during
                        // the call.
                        if (auto* l = target.get())
                            e.isMessage() ? l->oscMessageReceived (e.getMessage())
                                          : l->oscBundleReceived (e.getBundle());
                    });
        }
    }

private:
    juce::DatagramSocket& socket;
    const juce::WeakReference<OSC_Link> link;
};

//==============================================================================
OSC_Link::OSC_Link (MIDIProcessor& owner)
    : processor (owner)
{
    attach (&processor, this);
}

OSC_Link::~OSC_Link()
{
    stopTimer();

    // Another link may have been registered for the same processor since; its registration must
    // stay.
    if (find (&processor) == this)
        attach (&processor, nullptr);

    close_sockets();
}

void OSC_Link::replace_parameters (const std::function<Parameter*(Parameter*)>& successor)
{
    replace_parameters_in (address_map, successor);
}

// Null also when the registered object is some other implementation of the interface.
OSC_Link* OSC_Link::of (MIDIProcessor& owner)
{
    return dynamic_cast<OSC_Link*> (find (&owner));
}

// Does not open or close sockets. The flag gates send_param and the ping, while send_message and
// send_bundle ask only for a connection.
void OSC_Link::set_enabled (bool on)
{
    enabled = on;
    ping_enabled = true;
}

void OSC_Link::load_settings (const juce::PropertySet& properties)
{
    // Any stored number other than 1 counts as off.
    enabled = properties.getIntValue (key_enabled, 0) == 1;
    prefix = properties.getValue (key_prefix, {});
    host = properties.getValue (key_host, {});
    in_port = properties.getIntValue (key_in_port, 0);
    out_port = properties.getIntValue (key_out_port, 0);
    ping_enabled = true;
}

void OSC_Link::save_settings (juce::PropertySet& properties) const
{
    properties.setValue (key_enabled, enabled ? 1 : 0);
    properties.setValue (key_prefix, prefix);
    properties.setValue (key_host, host);
    properties.setValue (key_in_port, in_port);
    properties.setValue (key_out_port, out_port);
}

// With an in port of 0 the system picks a free port, and this is the way to learn which one.
int OSC_Link::get_bound_in_port() const
{
    return in_socket != nullptr ? in_socket->getBoundPort() : -1;
}

//==============================================================================
void OSC_Link::connect (bool open)
{
    // A half-open earlier attempt is closed too, not only a connected link.
    close_sockets();

    bool out_open = false, in_open = false;

    if (open)
    {
        out_open = open_outbound();
        in_open = open_inbound();
    }

    // Built once per connect, so a prefix changed later reaches the ping only at the next connect,
    // while the other addresses use the new prefix at once.
    ping_address = prefix + ping_suffix;
    // Both directions must be open. If one fails, the other socket stays open until the next
    // close_sockets, but nothing is sent through it.
    connected = open && out_open && in_open;

    if (connected)
    {
        if (listener != nullptr)
            listener->connection_changed (true);

        // Has to come after connected is set, since the send methods refuse to send before that.
        // It brings the surface up to date with the current values.
        if (auto* set = processor.get_parameters())
            set->send_all_osc (true, true);
    }
}

void OSC_Link::close_sockets()
{
    // The sender refers to the outbound socket, so it lets go before the socket is destroyed.
    sender.disconnect();
    out_socket.reset();

    if (reader != nullptr)
    {
        // Shut down after the stop request, so that the reader wakes and sees it at once.
        reader->signalThreadShouldExit();
        if (in_socket != nullptr)
            in_socket->shutdown();
        reader->stopThread (reader_stop_ms);
        reader.reset();
    }

    // Only now is the thread that reads through this socket gone.
    in_socket.reset();

    connected = false;
}

bool OSC_Link::open_outbound()
{
    auto socket = std::make_unique<juce::DatagramSocket> (true);

    // Binding to port 0 lets the system choose the local port; out_port is the destination. The
    // sender keeps a reference to the socket object, which stays valid when the pointer is moved
    // to out_socket.
    if (is_port (out_port) && socket->bindToPort (0) && sender.connectToSocket (*socket, host, out_port))
    {
        out_socket = std::move (socket);
        return true;
    }

    juce::Logger::writeToLog ("Cannot open outbound OSC: " + host + ":" + juce::String (out_port));
    return false;
}

bool OSC_Link::open_inbound()
{
    auto socket = std::make_unique<juce::DatagramSocket> (false);

    // The order matters: the address is checked before the bind, and the peer is fixed after the
    // bind but before the reader starts, so the reader never sees datagrams queued from other
    // senders in between, up to the drain limit.
    if (juce::isPositiveAndNotGreaterThan (in_port, highest_port) && is_ipv4_address (bind_address) &&
        socket->bindToPort (in_port, bind_address) && limit_to_peer (*socket, host, out_port))
    {
        in_socket = std::move (socket);
        reader = std::make_unique<Reader> (*in_socket, juce::WeakReference<OSC_Link> (this));
        reader->startThread();
        return true;
    }

    juce::Logger::writeToLog ("Cannot open inbound OSC: " + juce::String (in_port));
    return false;
}

//==============================================================================
void OSC_Link::notify_sent()
{
    if (listener != nullptr)
        listener->osc_sent();
}

bool OSC_Link::send_message (const juce::OSCMessage& message)
{
    notify_sent();
    return connected && sender.send (message);
}

bool OSC_Link::send_bundle (const juce::OSCBundle& bundle)
{
    notify_sent();
    return connected && sender.send (bundle);
}

bool OSC_Link::send_param (const Parameter& parameter, int)
{
    const auto& name = parameter.remote_address;

    if (!enabled || name.isEmpty())
        return false;

    auto message = make_message (make_address (prefix, name, max_single_address));

    if (!message)
        return false;

    // An effect page switch goes out bare and is not traffic the listener shows.
    if (name == fx1_param || name == fx2_param)
        return connected && sender.send (*message);

    const int v = parameter.value;
    message->addFloat32 (normalised_value (v != unset_value, v, parameter.midi.min, parameter.midi.max));
    return send_message (*message);
}

void OSC_Link::send_ping()
{
    if (!connected || !enabled || !ping_enabled)
        return;

    if (auto message = make_message (ping_address))
        send_message (*message);
}

void OSC_Link::timerCallback()
{
    send_ping();
}

//==============================================================================
void OSC_Link::oscBundleReceived (const juce::OSCBundle& bundle)
{
    // Messages run in order and at once, whatever the time tag says. Bundles nested inside this
    // one are passed over.
    for (const auto& element : bundle)
        if (element.isMessage())
            oscMessageReceived (element.getMessage());
}

void OSC_Link::oscMessageReceived (const juce::OSCMessage& message)
{
    // Commands without an argument are dropped too, so "/refresh" needs at least one.
    // apply_mapped_value relies on this when it reads message[0].
    if (message.isEmpty())
        return;

    const auto address = message.getAddressPattern().toString();

    if (!address.startsWith (prefix))
        return;

    // With the prefix "/a", the address "/a/xy" leaves "/xy".
    const auto rest = address.substring (prefix.length());

    if (listener != nullptr)
        listener->osc_received();

    // A pong has already been reported as traffic above and needs nothing more. A subclass comes
    // next, ahead of the map and the built-in commands.
    if (rest == pong_address || handle_message (message, rest))
        return;

    // A mapped address hides a built-in command of the same name. An entry with a null parameter
    // swallows the message.
    if (const auto it = address_map.find (rest); it != address_map.end())
    {
        if (it->second != nullptr)
            apply_mapped_value (*it->second, message);
        return;
    }

    if (rest == xy_address)
    {
        // Only the count is checked: (2, "y", 0.5) reports pad 2, y axis, 0.5, and any axis text
        // other than "y" means x.
        if (message.size() == xy_argument_count && listener != nullptr)
            listener->xy_changed (int_argument (message, 0), string_argument (message, 1) == y_axis,
                                  float_argument (message, 2));
    }
    else if (rest == custom_address)
    {
        if (message.size() == custom_argument_count && listener != nullptr)
            listener->custom_changed (int_argument (message, 0), float_argument (message, 1));
    }
    else if (rest == refresh_address)
    {
        if (listener != nullptr)
            listener->refresh_requested();

        if (auto* set = processor.get_parameters())
            set->send_all_osc (true, true);
    }
    else if (rest == xy_global_address)
    {
        // Only a float of exactly 1 switches on; an int32 of 1 switches off.
        if (listener != nullptr)
            listener->xy_global_changed (float_argument (message, 0) == 1.0f);
    }
    else if (rest == mute_address)
    {
        if (listener != nullptr)
            listener->mute_changed (int_argument (message, 0), float_argument (message, 1) == 1.0f);
    }
}

// Takes a position from 0 to 1 within the parameter's range, as an int32 or a float. Returns
// false, with nothing touched, for other types and for values that are not applied.
bool OSC_Link::apply_mapped_value (Parameter& parameter, const juce::OSCMessage& message)
{
    float v = 0.0f;

    if (message[0].isInt32())
        v = (float) message[0].getInt32();
    else if (message[0].isFloat32())
        v = message[0].getFloat32();
    else
        return false;

    // A value from the network that is not a number would make the conversion below undefined.
    if (v == no_change || !std::isfinite (v))
        return false;

    const double min = parameter.midi.min, max = parameter.midi.max;
    // With a range of 0 to 127, 0.25 gives 31.75 and so 32, and 2 is cut to 127. The range may run
    // downwards: from 127 to 0, 0.25 gives 95. Limiting comes before the conversion to int, since
    // a huge float would not fit.
    const double scaled = std::nearbyint (min + (max - min) * (double) v);
    const int value = (int) juce::jlimit (juce::jmin (min, max), juce::jmax (min, max), scaled);

    // The control is moved rather than the parameter, and its listeners run later from the message
    // loop, after this method has returned. For a combo box the value is an item ID, not an index.
    if (auto* slider = dynamic_cast<juce::Slider*> (parameter.control))
        slider->setValue (value, juce::sendNotificationAsync);
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (parameter.control))
        combo->setSelectedId (value, juce::sendNotificationAsync);

    parameter.set_awaiting_update (false, false);
    processor.set_values_changed (true);
    return true;
}
} // namespace qdk_midi
