#pragma once

#include "app/OSC_Link_Interface.h"

#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include <functional>

#include <map>
#include <memory>

namespace qdk_midi
{
class MIDIProcessor;
class Parameter;

/** Mirrors parameters and patch names to one remote control surface over OSC (UDP) and takes
    parameter moves and performance commands back from it.

    The inbound socket listens on the bind address (loopback unless set otherwise) and takes
    datagrams only from the peer, the host and out port it sends to; a reader thread of its own
    decodes them with checks the framework's receiver lacks. Creating a link registers it for its
    MIDI processor; nothing in the system creates one.

    Message thread: incoming messages are delivered there, and every operation runs there.
*/
class OSC_Link : public qdk_app::OSC_Link_Interface, public juce::Timer
{
public:
    /** Told about traffic and remote commands. Message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void osc_received() {}
        virtual void osc_sent() {}
        virtual void xy_changed (int /*pad*/, bool /*is_y*/, float /*value*/) {}
        virtual void xy_global_changed (bool) {}
        virtual void custom_changed (int /*index*/, float /*value*/) {}
        virtual void mute_changed (int /*index*/, bool) {}
        virtual void refresh_requested() {}
        virtual void connection_changed (bool) {}
    };

    static constexpr const char* default_bind_address = "127.0.0.1";

    explicit OSC_Link (MIDIProcessor& processor);
    ~OSC_Link() override;

    /** The link registered for the processor, or null. Only the message thread may use the link;
        finding it is safe on any thread.
    */
    static OSC_Link* of (MIDIProcessor& processor);

    /** Closes both sockets and, with open, opens them again with the current host and ports. */
    void connect (bool open);

    /** Output on or off; the ping goes with it. */
    void set_enabled (bool on);

    /** Sends the parameter's current value; the raw value is not used. */
    bool send_param (const Parameter& parameter, int raw_value);

    bool send_message (const juce::OSCMessage& message);
    bool send_bundle (const juce::OSCBundle& bundle) override;

    bool is_enabled() const override { return enabled; }
    juce::String get_prefix() const override { return prefix; }
    bool is_connected() const noexcept { return connected; }

    /** The MIDI processor's control mapping adds the parameters a surface may move. */
    void add_address (const juce::String& osc_name, Parameter* parameter) { address_map[osc_name] = parameter; }

    /** For a rebuild of the parameter set: an address whose parameter `successor` replaces moves to
        the successor, or goes when there is none.
    */
    void replace_parameters (const std::function<Parameter*(Parameter*)>& successor);

    void set_listener (Listener* l) noexcept { listener = l; }

    /** Reads and writes the settings "osc_enabled", "osc_prefix", "osc_host", "osc_in_port" and
        "osc_out_port"; reading also switches the ping on (it goes out only while enabled).
    */
    void load_settings (const juce::PropertySet& properties);
    void save_settings (juce::PropertySet& properties) const;

    /** The port the inbound socket is bound to, -1 when it is closed. */
    int get_bound_in_port() const;

    /** Sends the ping when connected, enabled and pinging. The owner chooses the interval
        (startTimer); nothing starts it by itself.
    */
    void send_ping();

    //============================================================================== fields
    juce::String prefix;
    juce::String host;
    int in_port = 0;
    int out_port = 0;
    /** The local address the inbound socket listens on. */
    juce::String bind_address{default_bind_address};
    bool ping_enabled = false;

protected:
    /** A specialised link may take a message before the built-in handling (true: handled). The
        address comes without the prefix.
    */
    virtual bool handle_message (const juce::OSCMessage&, const juce::String& /*address*/) { return false; }

private:
    class Reader;

    void oscMessageReceived (const juce::OSCMessage& message);
    void oscBundleReceived (const juce::OSCBundle& bundle);
    void timerCallback() override;

    void close_sockets();
    bool open_outbound();
    bool open_inbound();
    bool apply_mapped_value (Parameter& parameter, const juce::OSCMessage& message);
    void notify_sent();

    MIDIProcessor& processor;
    std::unique_ptr<Reader> reader;
    juce::OSCSender sender;
    std::unique_ptr<juce::DatagramSocket> in_socket, out_socket;
    std::map<juce::String, Parameter*> address_map;
    bool connected = false;
    bool enabled = false;
    juce::String ping_address;
    Listener* listener = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OSC_Link)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSC_Link)
};
} // namespace qdk_midi
