/*
 * Plays the control surface against a live link and checks both directions: Surface::packets holds
 * what the link sent, Reports holds what the link told its listener. Arrivals are seen only while
 * a test runs the message loop, so each check first waits for packets or for a closing mark. A
 * test connects before it receives, because connecting yields the port the surface sends to. The
 * later tests build the link on a processor with open instrument ports and check when that
 * processor mirrors values, refreshes, stores settings and maps controls through the link.
 */
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/OSC_Link.h"
#include "support/MidiIoFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <thread>

// The OSC link over real UDP on loopback, with the shipped MIDI processor, parameter set and patch list.

namespace
{
using Messages = std::vector<juce::OSCMessage>;

/** The control surface: one loopback socket that gets what the link sends and sends from the
    port the link sends to. Message thread.
*/
struct Surface : juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
{
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The receiver
    // shares the socket that send() uses, so the link sees one address and port for both
    // directions.
    explicit Surface (const juce::String& address = "127.0.0.1")
    {
        EXPECT_TRUE (socket.bindToPort (0, address));
        receiver.connectToSocket (socket);
        receiver.addListener (this);
    }

    // The receiver only borrows the socket, so it is disconnected while the socket is still open.
    ~Surface() override
    {
        receiver.removeListener (this);
        receiver.disconnect();
    }

    // A lone message is stored as a packet of one, so packets has one entry per datagram whether
    // or not it was a bundle.
    void oscMessageReceived (const juce::OSCMessage& m) override { packets.push_back ({m}); }

    // Keeps the messages of one bundle together and in order, which lets tests check how the link
    // grouped them. Bundles inside the bundle are skipped.
    void oscBundleReceived (const juce::OSCBundle& b) override
    {
        Messages messages;
        for (const auto& e : b)
            if (e.isMessage())
                messages.push_back (e.getMessage());
        packets.push_back (messages);
    }

    // The sender is made for this one message but borrows the bound socket, so the datagram leaves
    // from port(). With a socket of its own it would come from another port, and the link would
    // not take it for its peer.
    bool send (const juce::String& to_address, int port, const juce::OSCMessage& m)
    {
        juce::OSCSender s;
        return s.connectToSocket (socket, to_address, port) && s.send (m);
    }

    int port() const { return socket.getBoundPort(); }

    juce::DatagramSocket socket{false};
    juce::OSCReceiver receiver{"surface"};
    // One entry per datagram, in order of arrival. Tests clear it to start counting from zero.
    std::vector<Messages> packets;
};

/** Every listener call as a short text. */
struct Reports : qdk_midi::OSC_Link::Listener
{
    // Traffic is counted apart from calls, so that tests can compare the whole call list without
    // an entry for each datagram.
    void osc_received() override { ++received; }
    void osc_sent() override { ++sent; }
    // Pad 2, y, 0.5 becomes "xy 2 y 0.5". Tests compare these texts literally, so a change of
    // format here breaks their expectations.
    void xy_changed (int pad, bool is_y, float v) override
    {
        calls.add ("xy " + juce::String (pad) + (is_y ? " y " : " x ") + juce::String (v));
    }
    void xy_global_changed (bool on) override { calls.add ("xy_global " + juce::String ((int) on)); }
    void custom_changed (int index, float v) override
    {
        calls.add ("custom " + juce::String (index) + " " + juce::String (v));
    }
    void mute_changed (int index, bool on) override
    {
        calls.add ("mute " + juce::String (index) + " " + juce::String ((int) on));
    }
    void refresh_requested() override { calls.add ("refresh"); }
    void connection_changed (bool on) override { calls.add ("connected " + juce::String ((int) on)); }

    int received = 0, sent = 0;
    juce::StringArray calls;
};

// Arguments may mix integers, floats and strings, since each converts to an OSCArgument. Without
// any, the message goes out with an address only, which some tests rely on. JUCE throws if the
// address is not a valid OSC pattern.
juce::OSCMessage message (const juce::String& address, std::initializer_list<juce::OSCArgument> args = {})
{
    juce::OSCMessage m{juce::OSCAddressPattern (address)};
    for (const auto& a : args)
        m.addArgument (a);
    return m;
}

/** The link's settings as the settings file holds them. */
juce::PropertySet stored_link_settings()
{
    // There is deliberately no key for the ping: one test compares the saved set with this one as
    // a whole, so keys, values and their order all count.
    juce::PropertySet stored;
    stored.setValue ("osc_enabled", 1);
    stored.setValue ("osc_prefix", "/zv");
    stored.setValue ("osc_host", "127.0.0.1");
    stored.setValue ("osc_in_port", 9000);
    stored.setValue ("osc_out_port", 9001);
    return stored;
}

class OSC_LinkTest : public vx_test::MidiIoFixture
{
protected:
    // "/amp/pan" gets no OSC name, which gives the tests a parameter that the link has to leave
    // out. The link is left unconnected, so a test can set values first and see them in the bundle
    // that connecting sends.
    void SetUp() override
    {
        MidiIoFixture::SetUp();
        make_engine (false);
        // An OSC name is the address without the link's prefix.
        param ("/amp/level").remote_address = "/level";
        param ("/amp/range").remote_address = "/range";
        param ("/lfo/rate").remote_address = "/rate";
        link = std::make_unique<qdk_midi::OSC_Link> (engine());
        link->set_listener (&reports);
    }

    // The link was built on the engine, so it goes before the base fixture is torn down.
    void TearDown() override
    {
        link.reset();
        MidiIoFixture::TearDown();
    }

    /** Points the link at the surface, listening on a free loopback port, and connects. */
    void connect (const juce::String& prefix = "/ctl")
    {
        link->prefix = prefix;
        link->host = "127.0.0.1";
        link->out_port = surface.port();
        link->set_enabled (true);
        link->connect (true);
        ASSERT_TRUE (link->is_connected());
        // Read back after binding, because the system chose the port. It changes with every
        // connect, so a test that reconnects must go through this helper again.
        in_port = link->get_bound_in_port();
    }

    /** Sends the messages from the surface, then a closing one, and waits until the closing one
        has been handled: everything before it has been handled too.
    */
    void receive (const std::vector<juce::OSCMessage>& messages)
    {
        // An empty list is allowed: the call then only waits until datagrams sent earlier by the
        // surface have been handled.
        for (const auto& m : messages)
            ASSERT_TRUE (surface.send ("127.0.0.1", in_port, m));
        closing_mark (surface, "127.0.0.1");
    }

    // The address is a parameter because a link bound to another loopback address is reached only
    // there. The mark carries the current prefix, otherwise the link would drop it, and index 99
    // is used by no test. It adds one to reports.received, which tests have to include in their
    // counts.
    void closing_mark (Surface& from, const juce::String& to_address)
    {
        // Messages sent before the mark may still be on their way when it goes out: wait for the
        // mark itself, which comes after them from the same sender.
        ASSERT_TRUE (from.send (to_address, in_port, message (link->prefix + "/custom", {99, 0.0f})));
        ASSERT_TRUE (runUntil ([&] { return reports.calls.contains ("custom 99 0"); }));
        // The mark has to be the last call, so that removing the last entry leaves exactly the
        // calls the test caused.
        ASSERT_EQ (reports.calls.strings.getLast(), "custom 99 0");
        reports.calls.remove (reports.calls.size() - 1);
    }

    /** Connects and drops the values that connecting sends. */
    void connect_quietly()
    {
        // Waiting for the bundle before clearing matters: if it came in later, it would shift
        // every packet index the test checks. The "connected 1" report stays in reports.calls.
        connect();
        ASSERT_TRUE (wait_for_packets (1));
        surface.packets.clear();
    }

    // Satisfied by count or more packets, so a test that must rule out extra ones checks the size
    // itself afterwards.
    bool wait_for_packets (size_t count)
    {
        return runUntil ([&] { return surface.packets.size() >= count; });
    }

    // The surface and the reports are declared before the link, so they outlive it: members are
    // destroyed in reverse order.
    Surface surface;
    Reports reports;
    std::unique_ptr<qdk_midi::OSC_Link> link;
    // The port the link is bound to, -1 until connect() has succeeded.
    int in_port = -1;
};

TEST_F (OSC_LinkTest, ConnectingSendsEveryNamedParameterScaledToItsRange)
{
    // The values are set before connect() because connecting itself sends them. They cover the top
    // of the range, no value at all and the bottom; the last two both go out as 0.
    param ("/amp/level").value = 127;                         // its maximum
    param ("/amp/range").value = qdk_midi::unset_value;       // no value
    param ("/lfo/rate").value = param ("/lfo/rate").midi.min; // its minimum

    connect();

    EXPECT_EQ (reports.calls.joinIntoString (";"), "connected 1");
    ASSERT_TRUE (wait_for_packets (1));
    const auto& bundle = surface.packets[0];
    ASSERT_EQ (bundle.size(), 3u) << "one bundle, only the parameters with an OSC name, in index order";

    const std::pair<const char*, float> expected[] = {{"/ctl/level", 1.0f}, {"/ctl/range", 0.0f}, {"/ctl/rate", 0.0f}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (bundle[i].getAddressPattern().toString(), expected[i].first);
        ASSERT_EQ (bundle[i].size(), 1);
        EXPECT_EQ (bundle[i][0].getFloat32(), expected[i].second);
    }

    // Closing: nothing goes out any more.
    link->connect (false);
    EXPECT_FALSE (link->is_connected());
    EXPECT_FALSE (link->send_param (param ("/amp/level"), 0));
    // The count covers the named parameters while output is enabled, whether or not the link is
    // open. With output switched off it is 0, as the next test checks.
    EXPECT_EQ (engine().get_parameters()->send_all_osc (true, true), 3) << "counted, though not sent";
    // Runs the loop for a while, so that a packet sent by mistake would have arrived before the
    // count is checked.
    vx_test::runMessageLoopFor (100);
    EXPECT_EQ (surface.packets.size(), 1u);
}

TEST_F (OSC_LinkTest, ASingleValueGoesOutUnderThePrefix)
{
    connect_quietly();

    auto& level = param ("/amp/level");
    const int sent_before = reports.sent;

    // Range, value, what is sent.
    struct Case
    {
        int min, max, value;
        float sent;
    };
    // The value is sent as its position in the range, (value - min) / (max - min): 0 in -64..63
    // gives 64 / 127. No value goes out as 0, and so does 254, which lies above 0..127 and is not
    // pulled down to 1.
    const Case cases[] = {
        {0, 127, 0, 0.0f},   {0, 127, 127, 1.0f},  {0, 127, qdk_midi::unset_value, 0.0f},
        {0, 127, 254, 0.0f}, {-64, 63, -64, 0.0f}, {-64, 63, 0, 64.0f / 127.0f},
    };
    for (const auto& c : cases)
    {
        level.midi.min = c.min;
        level.midi.max = c.max;
        level.value = c.value;
        EXPECT_TRUE (link->send_param (level, 12345)) << "the raw value is not used";
    }

    // Each call sends a packet of its own, not a bundle, so packet i belongs to case i.
    ASSERT_TRUE (wait_for_packets (std::size (cases)));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        ASSERT_EQ (surface.packets[i].size(), 1u);
        const auto& m = surface.packets[i][0];
        EXPECT_EQ (m.getAddressPattern().toString(), "/ctl/level");
        EXPECT_FLOAT_EQ (m[0].getFloat32(), cases[i].sent) << i;
    }
    EXPECT_EQ (reports.sent, sent_before + 6);

    // An effect page switch goes out bare, and the listener is not told.
    auto& rate = param ("/lfo/rate");
    // The name has no leading slash here, so the prefix brings the separator: "/fx/" and
    // "fx1_param" are simply joined. The usual prefix is put back right after the send.
    rate.remote_address = "fx1_param";
    link->prefix = "/fx/";
    EXPECT_TRUE (link->send_param (rate, 0));
    link->prefix = "/ctl";
    ASSERT_TRUE (wait_for_packets (7));
    EXPECT_EQ (surface.packets[6][0].getAddressPattern().toString(), "/fx/fx1_param");
    EXPECT_TRUE (surface.packets[6][0].isEmpty());
    EXPECT_EQ (reports.sent, sent_before + 6);

    // The ping, under the prefix, without an argument.
    link->send_ping();
    ASSERT_TRUE (wait_for_packets (8));
    EXPECT_EQ (surface.packets[7][0].getAddressPattern().toString(), "/ctl/ping");
    EXPECT_TRUE (surface.packets[7][0].isEmpty());

    // A single value's address is cut to 63 characters.
    level.remote_address = "/" + juce::String::repeatedString ("a", 70);
    EXPECT_TRUE (link->send_param (level, 0));
    ASSERT_TRUE (wait_for_packets (9));
    EXPECT_EQ (surface.packets[8][0].getAddressPattern().toString(), ("/ctl" + level.remote_address).substring (0, 63));
    level.remote_address = "/level";

    // Refused: no OSC name, an address that is not one, output switched off.
    EXPECT_FALSE (link->send_param (param ("/amp/pan"), 0));
    // Joined with the name this gives "ctl /level", which has no leading slash and contains a
    // space, so no OSC address can be made of it.
    link->prefix = "ctl ";
    EXPECT_FALSE (link->send_param (level, 0));
    link->prefix = "/ctl";
    link->set_enabled (false);
    EXPECT_FALSE (link->send_param (level, 0));
    EXPECT_EQ (engine().get_parameters()->send_all_osc (true, true), 0);
    vx_test::runMessageLoopFor (100);
    // Six cases, the page switch, the ping and the cut address make nine; none of the refused
    // sends added a packet.
    EXPECT_EQ (surface.packets.size(), 9u);
}

TEST_F (OSC_LinkTest, PatchNamesGoOutAsTwoLinesInBundlesOfOneThenSixteen)
{
    qdk_midi::Presets bank ("Test", "Patch", "Patches", 40, 1);
    // Each name tries one rule of the split: short, too long for a line, two words, three words,
    // empty, a tab as separator, quotes that hold words together, and blanks at both ends. The
    // remaining 32 patches are called "Init".
    const juce::StringArray names{"Bass", "Brightness", "Warm Pad",          "Deep Space Pad",
                                  "",     "Warm\tPad",  "\"Big Bass\" Lead", "  Lead  "};
    for (int i = 0; i < 40; ++i)
        bank.attach_preset (
            std::make_unique<qdk_midi::Preset> (&engine(), i, i < names.size() ? names[i] : "Init", "Patch"), false);

    connect_quietly();

    // Not before the processor's start-up refresh.
    engine().input_active = false;
    bank.send_names_osc();
    vx_test::runMessageLoopFor (100);
    EXPECT_TRUE (surface.packets.empty());

    // The refresh sends the values (the application has no main bank here).
    engine().refresh_osc();
    ASSERT_TRUE (wait_for_packets (1));
    surface.packets.clear();
    bank.send_names_osc();
    ASSERT_TRUE (wait_for_packets (4));
    std::vector<size_t> sizes;
    Messages all;
    // Takes the bundles apart but keeps their sizes: 1 + 16 + 16 + 7 covers all 40 patches.
    for (const auto& p : surface.packets)
    {
        sizes.push_back (p.size());
        all.insert (all.end(), p.begin(), p.end());
    }
    EXPECT_EQ (sizes, (std::vector<size_t>{1, 16, 16, 7}));
    ASSERT_EQ (all.size(), 40u);

    // A single word longer than eight letters breaks after the eighth, so "Brightness" becomes
    // "Brightne" and "ss". Two words take a line each, even where both would fit into eight
    // characters. Of three words only the first is sent, unless quotes join some of them.
    const std::pair<const char*, const char*> lines[] = {{"Bass", ""},         {"Brightne", "ss"}, {"Warm", "Pad"},
                                                         {"Deep", ""},         {"", ""},           {"Warm", "Pad"},
                                                         {"Big Bass", "Lead"}, {"Lead", ""}};
    for (int i = 0; i < 40; ++i)
    {
        const auto& m = all[(size_t) i];
        // Each message carries the patch index, the word "name" and the two lines; an unused
        // second line is sent as an empty string.
        EXPECT_EQ (m.getAddressPattern().toString(), "/corvalt/preset") << "no prefix for names";
        ASSERT_EQ (m.size(), 4);
        EXPECT_EQ (m[0].getInt32(), i);
        EXPECT_EQ (m[1].getString(), "name");
        EXPECT_EQ (m[2].getString(), i < 8 ? lines[i].first : "Init") << i;
        EXPECT_EQ (m[3].getString(), i < 8 ? lines[i].second : "") << i;
    }

    // Output switched off: nothing.
    surface.packets.clear();
    link->set_enabled (false);
    bank.send_names_osc();
    vx_test::runMessageLoopFor (100);
    EXPECT_TRUE (surface.packets.empty());
}

TEST_F (OSC_LinkTest, IncomingCommandsNeedThePrefixAndTheirArguments)
{
    connect_quietly();
    reports.calls.clear();

    receive ({
        message ("/ctl/refresh", {1}),
        message ("/refresh", {1}),
        message ("/ctl/refresh"),
        message ("/ctl/xy", {2, juce::String ("y"), 0.5f}),
        message ("/ctl/xy", {2, juce::String ("y")}),
        message ("/ctl/xy", {3, juce::String ("x"), 0.25f}),
        message ("/ctl/custom", {juce::String ("a"), 0.75f}),
        message ("/ctl/xy_global", {1.0f}),
        message ("/ctl/xy_global", {0.5f}),
        message ("/ctl/mute", {4, 1.0f}),
        message ("/ctl/mute", {4}),
        message ("/ctl/pong", {1}),
        message ("/ctl/unknown", {1}),
    });

    // The second "xy" lacks its value and is dropped, while the second "mute" lacks its state and
    // counts as off. A text where "custom" expects an index is read as 0, and 0.5 for "xy_global"
    // is off.
    EXPECT_EQ (reports.calls.joinIntoString (";"),
               "refresh;xy 2 y 0.5;xy 3 x 0.25;custom 0 0.75;xy_global 1;xy_global 0;mute 4 1;mute 4 0");
    // Of the 13 messages, "/refresh" lacks the prefix and one "/ctl/refresh" has no argument,
    // which leaves 11. Incomplete, unknown and "pong" messages are counted although they cause no
    // call.
    EXPECT_EQ (reports.received, 11 + 1) << "every message under the prefix with arguments, the closing one too";

    // The refresh sent every named parameter again.
    ASSERT_TRUE (wait_for_packets (1));
    EXPECT_EQ (surface.packets[0].size(), 3u);

    // An empty prefix takes every address.
    link->connect (false);
    // The closing mark follows the prefix, so it goes out as plain "/custom" here. The calls are
    // cleared again to drop the connection reports.
    connect ("");
    reports.calls.clear();
    receive ({message ("/refresh", {1})});
    EXPECT_EQ (reports.calls.joinIntoString (";"), "refresh");
}

TEST_F (OSC_LinkTest, AMappedAddressMovesTheBoundControl)
{
    juce::Slider slider;
    slider.setRange (0.0, 127.0, 1.0);
    auto& level = param ("/amp/level");
    level.control = &slider;
    // The address is registered without the prefix, while the surface sends "/ctl/level": the
    // prefix is taken off before the lookup.
    link->add_address ("/level", &level);

    juce::ComboBox combo;
    // The ids 1 to 4 match the range set below, so a parameter value can be used directly as the
    // item to select.
    for (int id = 1; id <= 4; ++id)
        combo.addItem (juce::String (id), id);
    auto& range = param ("/amp/range");
    range.midi.min = 1;
    range.midi.max = 4;
    range.control = &combo;
    link->add_address ("/range", &range);

    connect();
    reports.calls.clear();

    struct Case
    {
        juce::OSCArgument argument;
        double slider_after;
    };
    // The cases run in order on one slider, so an ignored argument is expected to leave the result
    // of the case before it. A position p goes to p x 127, rounded: 0.25 gives 31.75 and so 32. A
    // negative position changes nothing, while one above 1 is held at the maximum.
    const Case cases[] = {
        {0.5f, 64.0},                                    // 63.5 rounds to even
        {juce::OSCArgument (-1.0f), 64.0},               // no change
        {1, 127.0},                                      // an integer is a position too
        {0.25f, 32.0},                                   // 31.75
        {juce::OSCArgument (juce::String ("x")), 32.0},  // not a number: ignored
        {std::numeric_limits<float>::quiet_NaN(), 32.0}, // ignored
        {2.0f, 127.0},                                   // kept to the range
    };

    for (const auto& c : cases)
    {
        slider.setValue (slider.getValue(), juce::dontSendNotification);
        receive ({message ("/ctl/level", {c.argument})});
        EXPECT_EQ (slider.getValue(), c.slider_after) << c.argument.getType();
    }

    EXPECT_TRUE (level.awaiting_ui.load());
    EXPECT_TRUE (engine().is_refresh_pending()) << "the processor's pending incoming change";

    receive ({message ("/ctl/range", {0.5f})});
    EXPECT_EQ (combo.getSelectedId(), 2) << "1 + 3 x 0.5 = 2.5 rounds to even";
    // receive() has already removed its marks, so an empty list means that none of the mapped
    // messages reached the listener.
    EXPECT_TRUE (reports.calls.isEmpty()) << "a mapped address is no command";
}

TEST_F (OSC_LinkTest, OnlyThePeerIsHeard)
{
    connect();

    // Another program on the same machine, from a port of its own.
    Surface stranger;
    // The stranger shares the surface's address and differs only in its port, so this checks that
    // the link compares the port as well.
    ASSERT_TRUE (stranger.send ("127.0.0.1", in_port, message ("/ctl/refresh", {1})));
    ASSERT_TRUE (stranger.send ("127.0.0.1", in_port, message ("/ctl/mute", {1, 1.0f})));
    // Another address on the loopback network.
    Surface other_host ("127.0.0.2");
    ASSERT_TRUE (other_host.send ("127.0.0.1", in_port, message ("/ctl/mute", {2, 1.0f})));

    // The surface speaks last, so the foreign datagrams were already on their way when the closing
    // mark went out.
    receive ({message ("/ctl/mute", {3, 1.0f})});
    EXPECT_EQ (reports.calls.joinIntoString (";"), "connected 1;mute 3 1");
    // The surface's mute and the closing mark. Foreign datagrams are dropped before they are even
    // counted.
    EXPECT_EQ (reports.received, 2);
}

TEST_F (OSC_LinkTest, ListensOnLoopbackUnlessToldOtherwise)
{
    // Bound to every interface, the link would also take datagrams for 127.0.0.3.
    connect();
    ASSERT_TRUE (surface.send ("127.0.0.3", in_port, message ("/ctl/mute", {1, 1.0f})));
    receive ({});
    EXPECT_EQ (reports.calls.joinIntoString (";"), "connected 1");

    link->connect (false);
    // Set while the link is closed, since the address is used when the socket is bound. The peer
    // remains 127.0.0.1.
    link->bind_address = "127.0.0.3";
    connect();
    reports.calls.clear();
    ASSERT_TRUE (surface.send ("127.0.0.3", in_port, message ("/ctl/mute", {2, 1.0f})));
    closing_mark (surface, "127.0.0.3");
    EXPECT_EQ (reports.calls.joinIntoString (";"), "mute 2 1");
}

TEST_F (OSC_LinkTest, ASocketThatCannotOpenLeavesTheLinkClosed)
{
    struct Case
    {
        juce::String host;
        int out_port;
        juce::String bind_address;
        std::string line;
    };
    // Each case spoils one setting: the address to bind to, the peer's host, then the peer's port.
    // The inbound message ends in the link's own port, which is 0 here, and the outbound one names
    // host and port.
    const Case cases[] = {
        {"127.0.0.1", surface.port(), "no address", "Cannot open inbound OSC: 0"},
        {"", surface.port(), "127.0.0.1", "Cannot open inbound OSC: 0"}, // no peer to listen to
        {"127.0.0.1", 0, "127.0.0.1", "Cannot open outbound OSC: 127.0.0.1:0"},
    };

    for (const auto& c : cases)
    {
        std::ostringstream errors;
        // The link reports failures on std::cerr, so its output is caught here. The old buffer
        // must be back before errors goes out of scope, or std::cerr would write to a destroyed
        // stream.
        auto* previous = std::cerr.rdbuf (errors.rdbuf());
        link->host = c.host;
        link->out_port = c.out_port;
        link->bind_address = c.bind_address;
        link->set_enabled (true);
        link->connect (true);
        std::cerr.rdbuf (previous);

        EXPECT_FALSE (link->is_connected()) << c.line;
        EXPECT_NE (errors.str().find (c.line), std::string::npos) << errors.str();
        EXPECT_FALSE (link->send_message (message ("/ctl/x", {1})));
    }

    // A failed attempt is silent for the listener: there is not even a "connected 0".
    EXPECT_EQ (reports.calls.joinIntoString (";"), "") << "no connection reported";
    vx_test::runMessageLoopFor (100);
    EXPECT_TRUE (surface.packets.empty());
}

TEST_F (OSC_LinkTest, SettingsUseTheirKeys)
{
    auto stored = stored_link_settings();

    link->load_settings (stored);
    EXPECT_TRUE (link->is_enabled());
    // The stored settings have no key for it, so loading must leave it on.
    EXPECT_TRUE (link->ping_enabled);
    EXPECT_EQ (link->prefix, "/zv");
    EXPECT_EQ (link->host, "127.0.0.1");
    EXPECT_EQ (link->in_port, 9000);
    EXPECT_EQ (link->out_port, 9001);

    juce::PropertySet written;
    link->save_settings (written);
    // The description lists keys and values in the order they were added, so a missing, extra or
    // reordered key fails too.
    EXPECT_EQ (written.getAllProperties().getDescription(), stored.getAllProperties().getDescription());
}

//============================================================================== the processor's side
/** An application whose main bank is the test's. */
struct Bank_App : vx_test::FakeAudioApp
{
    qdk_app::Presets_Interface* get_presets() override { return bank; }
    // Borrowed, not owned; null stands for an application without a main bank.
    qdk_app::Presets_Interface* bank = nullptr;
};

/** The link registered for a processor that talks to the instrument. */
class OSC_LinkWiringTest : public OSC_LinkTest
{
protected:
    void SetUp() override
    {
        OSC_LinkTest::SetUp();
        // The link still refers to the processor that is replaced on the next line, so it has to
        // go first. A new one is built once the new processor is set up.
        link.reset();
        processor = std::make_unique<vx_test::MidiIoProcessor> (&bank_app, nullptr, params.get(), nullptr, 76);
        params->set_midi_processor (processor.get());
        engine().midi_channel = 1;
        engine().get_port (0)->set_midi_channel (0, 1);
        // Both ports and output_enabled are needed: a value is mirrored to the surface only when
        // it was really sent to the instrument.
        ASSERT_TRUE (engine().open_ports (0, "ZORVASYNTH KB", false));
        ASSERT_TRUE (engine().open_output_by_name (0, "ZORVASYNTH KB", false));
        engine().output_enabled = true;
        link = std::make_unique<qdk_midi::OSC_Link> (engine());
        link->set_listener (&reports);
    }

    /** Every address the surface got, in order, each with its value. */
    juce::StringArray received()
    {
        // Flattens the packets to lines such as "/ctl/level 1.000". A message whose first argument
        // is not a float gives its address only.
        juce::StringArray lines;
        for (const auto& packet : surface.packets)
            for (const auto& m : packet)
                lines.add (m.getAddressPattern().toString() +
                           (m.size() > 0 && m[0].isFloat32() ? " " + juce::String (m[0].getFloat32(), 3) : ""));
        return lines;
    }

    /** Waits for the closing value of "/lfo/rate", sent after everything a test checks. */
    juce::StringArray received_until_closing()
    {
        // The maximum always goes out as 1.000, which makes the closing line predictable. Every
        // line with that text is removed, so a test cannot use "/lfo/rate" at its maximum for a
        // check of its own. The packets are cleared for the next round.
        auto& rate = param ("/lfo/rate");
        rate.value = rate.midi.max;
        EXPECT_TRUE (link->send_param (rate, 0));
        EXPECT_TRUE (runUntil ([&] { return received().contains ("/ctl/rate 1.000"); }));
        auto lines = received();
        lines.removeString ("/ctl/rate 1.000");
        surface.packets.clear();
        return lines;
    }

    Bank_App bank_app;
};

TEST_F (OSC_LinkWiringTest, ValuesSentToTheInstrumentAreMirroredWhileTheLinkIsConnected)
{
    connect_quietly();

    auto& e = engine();
    const int level = index_of ("/amp/level");
    const int pan = index_of ("/amp/pan");

    EXPECT_TRUE (e.set_param_value (0, 1, level, 127, true, false));
    EXPECT_FALSE (e.set_param_value (0, 1, level, 127, true, false)) << "unchanged: nothing sent";
    // The call succeeds because the instrument gets the value; the surface must not see it, so
    // only the level is listed below.
    EXPECT_TRUE (e.set_param_value (0, 1, pan, 5, true, false)) << "no OSC name";
    EXPECT_FALSE (sent().empty());
    EXPECT_EQ (received_until_closing(), juce::StringArray ("/ctl/level 1.000"));

    // Nothing went to the instrument: nothing to mirror.
    e.output_enabled = false;
    EXPECT_FALSE (e.set_param_value (0, 1, level, 0, true, false));
    e.output_enabled = true;
    EXPECT_EQ (received_until_closing(), juce::StringArray());

    // The processor's own send, also when the tablet layout keeps a value that came from the
    // instrument from going back to it.
    param ("/amp/level").value = 0;
    EXPECT_TRUE (e.send_param (param ("/amp/level"), false, false, true));
    // Empties the record of what the instrument got, so that the check below speaks for the tablet
    // case alone.
    clear_sent();
    qdk_app::layout_tablet = true;
    param ("/amp/range").value = 255;
    param ("/amp/range").names.from_midi = true;
    EXPECT_TRUE (e.send_param (param ("/amp/range"), false, false, false));
    // The layout flag is global, so it is put back at once to keep it from affecting other tests.
    qdk_app::layout_tablet = false;
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (received_until_closing(), juce::StringArray ({"/ctl/level 0.000", "/ctl/range 1.000"}));

    // A send that failed is not mirrored: a value only the patch image carries goes up with the patch.
    auto& image_only = param ("/patch/imageonly");
    // With an OSC name the value could be mirrored, so only the failed send can explain why
    // nothing arrives.
    image_only.remote_address = "/image";
    EXPECT_FALSE (e.send_param (image_only, false, true, false));
    EXPECT_EQ (received_until_closing(), juce::StringArray());

    // A closed link gets nothing.
    link->connect (false);
    // The processor's own sends still succeed; a closed link must not make them fail.
    EXPECT_TRUE (e.set_param_value (0, 1, level, 64, true, false));
    EXPECT_TRUE (e.send_param (param ("/amp/level"), false, false, true));
    vx_test::runMessageLoopFor (100);
    EXPECT_TRUE (surface.packets.empty());
}

TEST_F (OSC_LinkWiringTest, AValueSentFromAnotherThreadReachesTheSurfaceOnTheMessageThread)
{
    connect_quietly();
    const int level = index_of ("/amp/level");

    const int sent_before = reports.sent;
    std::thread host ([&] { EXPECT_TRUE (engine().set_param_value (0, 1, level, 127, true, false)); });
    host.join();
    // The message loop has not run since the thread ended, so the mirrored value can only be
    // waiting. It goes out when the loop runs below.
    EXPECT_EQ (reports.sent, sent_before) << "the link is not used off the message thread";
    EXPECT_EQ (received_until_closing(), juce::StringArray ("/ctl/level 1.000"));
}

TEST_F (OSC_LinkWiringTest, TheRefreshSendsPatchNamesThenValuesWhenTheLinkIsOn)
{
    qdk_midi::Presets bank ("Test", "Patch", "Patches", 3, 1);
    for (int i = 0; i < 3; ++i)
        bank.attach_preset (std::make_unique<qdk_midi::Preset> (&engine(), i, "Pad " + juce::String (i), "Patch"),
                            false);
    bank_app.bank = &bank;

    connect_quietly();

    struct Case
    {
        bool link, enabled;
        std::vector<size_t> packets;
    };
    // The case without a link must come last, because the loop drops the link and does not make a
    // new one.
    const Case cases[] = {
        {true, false, {}},
        {true, true, {1, 2, 3}}, // patch 0 alone, the other names, the three named parameters
        {false, true, {}},
    };

    for (const auto& c : cases)
    {
        // Makes each round a first refresh again. The input has to become active in all three
        // cases, with or without a link to send to.
        engine().input_active = false;
        link->set_enabled (c.enabled);
        if (!c.link)
            link.reset();

        engine().refresh_osc();
        EXPECT_TRUE (engine().is_input_active());

        if (!c.packets.empty())
        {
            ASSERT_TRUE (wait_for_packets (c.packets.size()));
        }
        // Gives surplus packets time to arrive, since the wait above ends as soon as the expected
        // number is there.
        vx_test::runMessageLoopFor (50);

        std::vector<size_t> sizes;
        for (const auto& p : surface.packets)
            sizes.push_back (p.size());
        EXPECT_EQ (sizes, c.packets) << c.link << c.enabled;

        if (!c.packets.empty())
        {
            // The second message of the second bundle belongs to patch 2, "Pad 2", whose first
            // line is "Pad".
            EXPECT_EQ (surface.packets[1][1].getAddressPattern().toString(), "/corvalt/preset");
            EXPECT_EQ (surface.packets[1][1][2].getString(), "Pad");
            EXPECT_EQ (surface.packets[2][0].getAddressPattern().toString(), "/ctl/level");
        }
        surface.packets.clear();
    }
    // The bank ends with this test while the application object lives on in the fixture, so the
    // pointer is cleared.
    bank_app.bank = nullptr;
}

TEST_F (OSC_LinkWiringTest, TheProcessorKeepsTheLinkSettingsOnlyWhileThereIsALink)
{
    auto stored = stored_link_settings();

    engine().load_settings (stored);
    EXPECT_TRUE (link->is_enabled());
    EXPECT_TRUE (link->ping_enabled);
    EXPECT_EQ (link->prefix + link->host + juce::String (link->in_port) + juce::String (link->out_port),
               "/zv127.0.0.190009001");

    // Written after the control-surface mappings, before the program-change options.
    juce::PropertySet written;
    engine().save_settings (written);
    const auto keys = written.getAllProperties().getAllKeys();
    const int map_at = keys.indexOf ("midi_map_2");
    // The five link keys fill the places map_at + 1 to map_at + 5, directly after the last
    // mapping, so place 6 must hold the first program-change option.
    EXPECT_EQ (keys[map_at + 1] + " " + keys[map_at + 5] + " " + keys[map_at + 6],
               "osc_enabled osc_out_port send_pc_on_load");
    for (const auto* key : {"osc_enabled", "osc_prefix", "osc_host", "osc_in_port", "osc_out_port"})
        EXPECT_EQ (written.getValue (key), stored.getValue (key)) << key;

    link.reset();
    juce::PropertySet without;
    engine().save_settings (without);
    for (const auto& key : without.getAllProperties().getAllKeys())
        EXPECT_FALSE (key.startsWith ("osc_")) << key;
    // Link settings may be present although there is no link to take them; loading them has to
    // pass without one.
    engine().load_settings (stored);
}

TEST_F (OSC_LinkWiringTest, ControlMappingLetsTheSurfaceMoveNamedParameters)
{
    juce::Slider level_slider, pan_slider;
    level_slider.setRange (0.0, 127.0, 1.0);
    pan_slider.setRange (0.0, 127.0, 1.0);
    juce::ComboBox combo;
    combo.addItem ("1", 1);
    combo.addItem ("2", 2);

    // Bound before the link existed: no address for it.
    link.reset();
    // map_control() gives the link an address only at the moment of binding, so a link made
    // afterwards does not know this control.
    ASSERT_TRUE (engine().map_control (2, index_of ("/amp/range"), &combo, 1, false));
    link = std::make_unique<qdk_midi::OSC_Link> (engine());
    link->set_listener (&reports);
    ASSERT_TRUE (engine().map_control (2, index_of ("/amp/level"), &level_slider, 1, false));
    ASSERT_TRUE (engine().map_control (2, index_of ("/amp/pan"), &pan_slider, 1, false)) << "no OSC name";
    EXPECT_FALSE (engine().map_control (2, index_of ("/amp/level"), &pan_slider, 1, false)) << "bound already";

    connect();
    receive ({message ("/ctl/level", {0.5f}), message ("/ctl/range", {1.0f})});
    EXPECT_EQ (level_slider.getValue(), 64.0);
    // No item is selected: the message arrived, but the address was never registered. The level
    // went to 63.5, rounded to 64.
    EXPECT_EQ (combo.getSelectedId(), 0);
    EXPECT_EQ (pan_slider.getValue(), 0.0);
}
} // namespace
