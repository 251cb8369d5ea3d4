// The parameter set's host parameters, driven through a real framework processor that owns them,
// the real MIDI engine and an in-memory instrument port.

#include "editions/zorva/EmulatedSynthOffer.h"
#include "midi/MIDIPort.h"
#include "params/HostParameters.h"
#include "params/Parameters.h"
#include "support/BareHostProcessor.h"
#include "support/MidiIoFixture.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using qdk_midi::Parameter;

using HostProcessor = vx_test::Bare_Host_Processor;

/** The application's host services over that processor. */
class HostApp : public vx_test::FakeAudioApp
{
public:
    explicit HostApp (juce::AudioProcessor& p)
        : processor (p)
    {
    }

    void add_host_parameter (juce::AudioProcessorParameter* parameter) override { processor.addParameter (parameter); }
    const juce::Array<juce::AudioProcessorParameter*>& get_host_parameters() override
    {
        return processor.getParameters();
    }
    void update_host_display() override { ++display_updates; }

    juce::AudioProcessor& processor;
    int display_updates = 0;
};

/** What the host is told, as "begin k", "value k x" and "end k". */
struct HostReports : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int k, float x) override
    {
        lines.add ("value " + juce::String (k) + " " + juce::String (x, 4));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int k) override
    {
        lines.add ("begin " + juce::String (k));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int k) override
    {
        lines.add ("end " + juce::String (k));
    }

    juce::StringArray lines;
};

/** The remote block (custom controls at 0..15, XY axes at 16..23) and a few synth parameters of
    each host class; `extra` adds one parameter at the end and `drop_last` leaves the last one out,
    as a rebuild for another instrument model would.
*/
class HostTestSet : public qdk_midi::Parameters
{
public:
    HostTestSet()
        : Parameters ("Test")
    {
    }

    void create_parameters() override
    {
        add_sysex_template (1, 0, "Patch");
        defaults.block_key = 1;
        defaults.block_sub = 0;
        defaults.part = 0;
        defaults.type = 1;
        defaults.host_default = true;

        const auto add_remote = [this] (const juce::String& path, int host_index)
        {
            Parameter p (path);
            p.midi.remote = true;
            p.host_index = host_index;
            p.set_not_random().add_to (*this);
        };

        for (int n = 1; n <= 16; ++n)
            add_remote ("perf/custom/" + juce::String (n), n - 1);

        for (int i = 1; i <= 4; ++i)
        {
            add_remote ("perf/xy" + juce::String (i) + "/x", 16 + 2 * (i - 1));
            add_remote ("perf/xy" + juce::String (i) + "/y", 17 + 2 * (i - 1));
        }

        {
            Parameter p ("/amp/level");
            p.midi.cc = 21;
            p.set_default (100).add_to (*this);
        }
        {
            Parameter p ("/osc/sync");
            p.midi.cc = 22;
            p.set_value_names ({"off", "on"}).add_to (*this);
        }
        {
            Parameter p ("/osc/wave");
            p.midi.cc = 23;
            p.set_value_names ({"Saw", "Square", "Tri"}).add_to (*this);
        }
        {
            Parameter p ("/osc/mode");
            p.midi.cc = 24;
            p.set_value_names ({"On", "Off"}).set_default (1).add_to (*this);
        }
        {
            Parameter p ("/arp/latch");
            p.midi.cc = 25;
            p.set_value_names ({"off", "on"}).set_control_kind (qdk_midi::Control_Kind::button).add_to (*this);
        }
        {
            Parameter p ("/patch/hidden");
            p.midi.cc = 26;
            p.set_host_hidden().add_to (*this);
        }
        {
            Parameter p ("/osc/unnamed"); // a list without names: the host cannot show it
            p.midi.cc = 27;
            p.set_control_kind (qdk_midi::Control_Kind::list).add_to (*this);
        }
        if (!drop_last)
        {
            Parameter p ("/mod/depth");
            p.set_nrpn (3, 4, true, 11).set_max (1024).set_host_range_1024().add_to (*this);
        }
        if (extra)
        {
            Parameter p ("/mod/extra");
            p.midi.cc = 28;
            p.add_to (*this);
        }

        for (auto* p : params)
            p->owner = this;
    }

    bool extra = false;
    bool drop_last = false;
};

// The synth parameters the host sees after the remote block and the placeholders, in order.
const juce::StringArray synth_names{"/amp/level", "/osc/sync", "/osc/wave", "/osc/mode", "/arp/latch", "/mod/depth"};
constexpr int remote_count = 24;
constexpr int placeholder_count = 8;
constexpr int first_synth = remote_count + placeholder_count;

class HostAutomation : public vx_test::MidiEngineFixture
{
protected:
    void SetUp() override
    {
        MidiEngineFixture::SetUp();
        synth = devices.add_pair ("ZORVASYNTH KB");
        set = std::make_unique<HostTestSet>();
        set->set_owner (&app_for_host);
        set->create_parameters();

        auto& e = make (set.get(), 76);
        set->set_midi_processor (&e);
        e.midi_channel = 1;
        e.get_port (0)->set_midi_channel (0, 1);
        e.input_active = true;
        EXPECT_TRUE (e.open_ports (0, "ZORVASYNTH KB", false));
        EXPECT_TRUE (e.open_output_by_name (0, "ZORVASYNTH KB", false));
        e.remote_mode = 1;
        host_processor.addListener (&reports);
        clear_sent();
    }

    void TearDown() override
    {
        host_processor.removeListener (&reports);
        MidiEngineFixture::TearDown();
        set.reset(); // before the processor that owns the host parameters
    }

    int map() { return set->create_host_map (32); }

    Parameter& param (const juce::String& name)
    {
        auto* p = set->find_param (name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    juce::AudioProcessorParameter& host (int k) { return *host_processor.getParameters()[k]; }
    juce::AudioProcessorParameter& host_of (const juce::String& name)
    {
        return *qdk_midi::get_host_parameter (param (name));
    }

    juce::StringArray host_names()
    {
        juce::StringArray names;
        for (auto* h : host_processor.getParameters())
            names.add (h->getName (100));
        return names;
    }

    std::vector<juce::uint8> sent() { return devices.get_sent_bytes (synth.output.identifier); }
    void clear_sent()
    {
        devices.clear_sent (synth.output.identifier);
        reports.lines.clear();
    }
    qdk_midi::MIDIProcessor& engine() { return *processor; }

    vx_test::ScopedPluginHost plugin;
    HostProcessor host_processor;
    HostApp app_for_host{host_processor};
    HostReports reports;
    qdk_platform::InMemoryMidiDevices::Pair synth;
    std::unique_ptr<HostTestSet> set;
};

TEST_F (HostAutomation, TheHostSeesTheRemoteBlockThenPlaceholdersThenSynthParametersByClass)
{
    // One list without names is left out; one parameter is hidden.
    EXPECT_EQ (map(), first_synth + synth_names.size());
    EXPECT_EQ (app_for_host.display_updates, 1);

    const auto names = host_names();
    ASSERT_EQ (names.size(), first_synth + synth_names.size());
    for (int k = 0; k < remote_count; ++k)
        EXPECT_EQ (names[k], set->get_param (k)->names.display_name) << k;
    for (int i = 0; i < placeholder_count; ++i)
        EXPECT_EQ (names[remote_count + i], "Reserved" + juce::String (i + 1));
    for (int i = 0; i < synth_names.size(); ++i)
    {
        auto& p = param (synth_names[i]);
        EXPECT_EQ (names[first_synth + i], p.names.display_name);
        EXPECT_EQ (&host (first_synth + i), qdk_midi::get_host_parameter (p));
    }
    EXPECT_EQ (param ("/amp/level").host_index, first_synth);
    EXPECT_EQ (param ("/patch/hidden").host_index, -1);
    EXPECT_EQ (qdk_midi::get_host_parameter (param ("/osc/unnamed")), nullptr);

    // Kind 5 is an integer whatever its names; only an exact "off", "on" pair is a switch.
    EXPECT_NE (dynamic_cast<qdk_midi::VoxarelleHostInt*> (&host_of ("/amp/level")), nullptr);
    EXPECT_NE (dynamic_cast<qdk_midi::VoxarelleHostBool*> (&host_of ("/osc/sync")), nullptr);
    EXPECT_NE (dynamic_cast<qdk_midi::VoxarelleHostChoice*> (&host_of ("/osc/mode")), nullptr);
    EXPECT_NE (dynamic_cast<qdk_midi::VoxarelleHostInt*> (&host_of ("/arp/latch")), nullptr);

    // A list's default is its own: index 0 is reported as 0.
    auto* wave = dynamic_cast<qdk_midi::VoxarelleHostChoice*> (&host_of ("/osc/wave"));
    ASSERT_NE (wave, nullptr);
    EXPECT_EQ (wave->getIndex(), 0);
    EXPECT_EQ (host_of ("/osc/wave").getDefaultValue(), 0.0f);
    EXPECT_EQ (host_of ("/osc/wave").getText (1.0f, 10), "Tri");
    EXPECT_EQ (host_of ("/osc/mode").getDefaultValue(), 1.0f);
    EXPECT_EQ (host_of ("/amp/level").getDefaultValue(), 100.0f / 127.0f);

    // A change of a placeholder reaches nothing.
    host (remote_count).setValue (1.0f);
    EXPECT_TRUE (sent().empty());
}

TEST_F (HostAutomation, ReservedCountTakesMinusOneAs32AndZeroAsNoBlock)
{
    struct Case
    {
        int reserved;
        int placeholders;
        int first_free;
    };
    const Case cases[] = {{-1, 8, 32}, {0, 0, 24}, {40, 16, 40}};

    for (const auto& c : cases)
    {
        HostProcessor processor_for_case;
        HostApp app_for_case (processor_for_case);
        HostTestSet fresh;
        fresh.set_owner (&app_for_case);
        fresh.create_parameters();

        EXPECT_EQ (fresh.create_host_map (c.reserved), remote_count + c.placeholders + synth_names.size())
            << c.reserved;
        EXPECT_EQ (fresh.find_param ("/amp/level")->host_index, c.first_free) << c.reserved;
        EXPECT_EQ (processor_for_case.getParameters()[remote_count]->getName (20),
                   c.placeholders > 0 ? "Reserved1" : fresh.find_param ("/amp/level")->names.display_name);
    }
}

TEST_F (HostAutomation, OutsideThePlugInNothingIsMade)
{
    qdk_app::host_is_vst3 = false;
    EXPECT_EQ (map(), -1);
    EXPECT_EQ (set->update_host_all (false, -1), -1);
    EXPECT_TRUE (host_processor.getParameters().isEmpty());
    EXPECT_FALSE (set->update_host (&param ("/amp/level"), 5, true));
}

TEST_F (HostAutomation, AnEditReachesTheHostAsAGestureAndTheInstrumentOnce)
{
    map();
    clear_sent();
    auto& level = param ("/amp/level");
    const auto k = juce::String (level.host_index);
    const auto gesture = [] (const juce::String& index)
    { return juce::StringArray ("begin " + index, "value " + index + " 0.5039", "end " + index); };

    EXPECT_TRUE (engine().set_param_value (0, -1, level.index, 64, true, true));
    EXPECT_EQ (level.get_value(), 64);
    EXPECT_EQ (reports.lines, gesture (k));
    EXPECT_EQ (sent(), (std::vector<juce::uint8>{0xB0, 21, 64}));

    // An unchanged value is not pushed again unless forced; forced, it is a whole gesture again.
    clear_sent();
    EXPECT_FALSE (set->update_host (&level, 64, false));
    EXPECT_TRUE (reports.lines.isEmpty());
    EXPECT_TRUE (set->update_host (&level, 64, true));
    EXPECT_EQ (reports.lines, gesture (k));
    EXPECT_TRUE (sent().empty()) << "the value did not change";

    // The push of all values tells the host of those that differ from what it holds.
    set->update_host_all (false, -1);
    level.store_value (10);
    EXPECT_EQ (set->update_host_all (false, -1), 1);
    EXPECT_EQ (set->update_host_all (false, 2), 0) << "no parameter of that block";
}

TEST_F (HostAutomation, AHostChangeIsSetAndSentByClass)
{
    map();

    struct Case
    {
        const char* name;
        float position;
        int value;
        std::vector<juce::uint8> bytes;
    };
    const Case cases[] = {
        {"/amp/level", 0.5f, 64, {0xB0, 21, 64}},
        {"/osc/sync", 1.0f, 1, {0xB0, 22, 1}},
        {"/osc/wave", 0.5f, 1, {0xB0, 23, 1}},
        {"/arp/latch", 1.0f, 1, {0xB0, 25, 1}},
        // The host range 0..1024 keeps the value: 512 is the middle.
        {"/mod/depth", 0.5f, 512, {0xB0, 0x63, 3, 0xB0, 0x62, 4, 0xB0, 0x06, 4, 0xB0, 0x26, 0}},
    };

    for (const auto& c : cases)
    {
        clear_sent();
        host_of (c.name).setValue (c.position);
        EXPECT_EQ (param (c.name).get_value(), c.value) << c.name;
        EXPECT_EQ (sent(), c.bytes) << c.name;
    }

    // Taking the host's values stores them without sending.
    clear_sent();
    param ("/amp/level").store_value (3);
    set->fetch_host_state();
    EXPECT_EQ (param ("/amp/level").get_value(), 64);
    EXPECT_TRUE (param ("/amp/level").awaiting_ui.load());
    EXPECT_TRUE (sent().empty());

    // Host indices from outside are checked.
    for (const int index : {-1, 10000, first_synth + 100})
        set->audioProcessorParameterChanged (nullptr, index, 0.25f);
    set->audioProcessorParameterChanged (nullptr, param ("/amp/level").host_index, std::nanf (""));
    EXPECT_EQ (param ("/amp/level").get_value(), 64);
    EXPECT_TRUE (sent().empty());
}

TEST_F (HostAutomation, AValueTheInstrumentJustSentIsStoredButNotEchoed)
{
    map();
    clear_sent();
    auto& level = param ("/amp/level");

    level.awaiting_device = true;
    level.names.last_midi_in_ms = juce::Time::currentTimeMillis() - 30;
    host_of ("/amp/level").setValue (1.0f);

    EXPECT_EQ (level.get_value(), 127);
    EXPECT_FALSE (level.awaiting_device.load());
    EXPECT_TRUE (sent().empty());

    // Past 50 ms it goes out.
    level.names.last_midi_in_ms = juce::Time::currentTimeMillis() - 60;
    host_of ("/amp/level").setValue (0.0f);
    EXPECT_EQ (sent(), (std::vector<juce::uint8>{0xB0, 21, 0}));
}

TEST_F (HostAutomation, TheRemoteModeDecidesWhichSideFollowsTheHost)
{
    map();
    auto& custom = *set->find_param ("/custom/1");
    auto& level = param ("/amp/level");

    // update_host: remote parameters only in mode 2; parameters driven by a pad only in mode 1.
    struct Case
    {
        int mode;
        bool remote_pushed, driven_pushed;
    };
    const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};

    level.names.quiet_once = true;
    for (const auto& c : cases)
    {
        engine().remote_mode = c.mode;
        EXPECT_EQ (set->update_host (&custom, c.mode * 10 + 1, false), c.remote_pushed) << c.mode;
        EXPECT_EQ (set->update_host (&level, c.mode * 10 + 1, false), c.driven_pushed) << c.mode;
    }
    level.names.quiet_once = false;

    // A custom control moved by the host drives its assigned target, which is sent.
    engine().remote_mode = 1;
    custom.target = &level;
    clear_sent();
    host_of ("/custom/1").setValue (1.0f);
    EXPECT_EQ (custom.get_value(), 127);
    EXPECT_EQ (level.get_value(), 127);
    EXPECT_EQ (sent(), (std::vector<juce::uint8>{0xB0, 21, 127}));

    // Mode 0: only the remote parameter moves. Without a target, the same.
    engine().remote_mode = 0;
    host_of ("/custom/1").setValue (0.0f);
    engine().remote_mode = 1;
    custom.target = nullptr;
    host_of ("/custom/1").setValue (0.5f);
    EXPECT_EQ (custom.get_value(), 64);
    EXPECT_EQ (level.get_value(), 127);
    EXPECT_EQ (sent().size(), 3u);
}

TEST_F (HostAutomation, ARebuildPointsTheSameHostParametersAtTheNewParameters)
{
    ASSERT_EQ (map(), first_synth + synth_names.size());
    const auto before = host_processor.getParameters();
    const auto names = host_names();

    // The rebuild frees the parameters it replaced, so only the new ones are looked at after it.
    set->recreate_parameters (true);

    EXPECT_EQ (host_processor.getParameters(), before) << "no host parameter added";
    EXPECT_EQ (host_names(), names);
    auto& level = param ("/amp/level");
    EXPECT_EQ (qdk_midi::get_host_parameter (level), before[first_synth]);
    EXPECT_EQ (dynamic_cast<qdk_midi::VoxarelleHostParameter*> (before[first_synth])->parameter.load(), &level);

    // Host index k still drives the parameter the host shows at k.
    clear_sent();
    before[first_synth]->setValue (1.0f);
    EXPECT_EQ (level.get_value(), 127);
    EXPECT_EQ (sent(), (std::vector<juce::uint8>{0xB0, 21, 127}));
}

TEST_F (HostAutomation, ARebuildWithAnotherCountKeepsTheHostsListAsItIs)
{
    ASSERT_EQ (map(), first_synth + synth_names.size());
    const auto before = host_processor.getParameters();

    // One more: the host is not offered it.
    set->extra = true;
    set->recreate_parameters (true);
    EXPECT_EQ (host_processor.getParameters(), before);
    EXPECT_EQ (qdk_midi::get_host_parameter (param ("/mod/extra")), nullptr);
    EXPECT_EQ (set->get_host_params().size(), (size_t) before.size());

    // One fewer: the last host parameter stands for nothing until a rebuild fills it again.
    set->extra = false;
    set->drop_last = true;
    set->recreate_parameters (true);
    EXPECT_EQ (host_processor.getParameters(), before);
    EXPECT_EQ (set->get_host_params().back(), nullptr);
    clear_sent();
    before.getLast()->setValue (0.3f);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (before.getLast()->getName (20), "");

    set->drop_last = false;
    set->recreate_parameters (true);
    EXPECT_EQ (set->get_host_params().back(), &param ("/mod/depth"));
}

//==============================================================================
struct Chain : qdk_midi::UIListener
{
    void value_updated (int id, Parameter* p, int value) override
    {
        seen.push_back (id * 1000 + value);
        if (id == 1)
            set->queue_listener_call ({this, p, value + 1, 2});
    }

    qdk_midi::Parameters* set = nullptr;
    std::vector<int> seen;
};

TEST_F (HostAutomation, CallsQueuedWhileDeliveringAreDeliveredInTheSameRun)
{
    Chain chain;
    chain.set = set.get();
    set->queue_listener_call ({&chain, &param ("/amp/level"), 5, 1});
    set->handleUpdateNowIfNeeded();
    EXPECT_EQ (chain.seen, (std::vector<int>{1005, 2006}));
}

TEST_F (HostAutomation, PrintWritesOneLinePerParameterOrTheFilteredOne)
{
    map();
    testing::internal::CaptureStdout();
    set->print_params ("");
    const auto all = juce::StringArray::fromLines (juce::String (testing::internal::GetCapturedStdout()).trim());
    EXPECT_EQ (all.size(), set->size());

    testing::internal::CaptureStdout();
    set->print_params ("/amp/level");
    const auto& level = param ("/amp/level");
    EXPECT_EQ (juce::String (testing::internal::GetCapturedStdout()),
               "Index: " + juce::String (level.index) + ", name: /amp/level, val: 0, sysex_offset: -1, host_index: " +
                   juce::String (level.host_index) + "\n");
}

//==============================================================================
/** The edition's processor with the emulated instrument as its only MIDI device, run as a plug-in:
    its parameter set is rebuilt once, which makes its host map.
*/
class EditionHostAutomation : public vx_test::ProcessorFixture
{
protected:
    void SetUp() override
    {
        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
        ProcessorFixture::SetUp();
        // The processor records the wrapper it was built by: none here.
        qdk_app::host_is_vst3 = true;
        set().recreate_parameters (true);
    }

    void TearDown() override
    {
        ProcessorFixture::TearDown();
        qdk_app::host_is_vst3 = false;
        scoped_devices.reset();
    }

    qdk_midi::Parameters& set() { return *app().get_parameters(); }

    juce::StringArray host_names() const
    {
        juce::StringArray names;
        for (auto* h : processor->getParameters())
            names.add (h->getName (100));
        return names;
    }

    qdk_platform::EmulatedSynthDevices devices;
    qdk_platform::EmulatedZorvasynth& synth = devices.get_synth();
    std::unique_ptr<qdk_platform::ScopedMidiDevices> scoped_devices;
};

TEST_F (EditionHostAutomation, HostAutomationReachesTheInstrumentAndARebuildKeepsTheHostsList)
{
    auto* engine = app().get_midi_processor();
    auto* port = engine->get_port (qdk_midi::MIDIProcessor::synth_port);
    ASSERT_NE (port, nullptr);
    ASSERT_TRUE (runUntil ([engine] { return engine->output_enabled.load(); }, 5000));

    const auto params = processor->getParameters();
    const auto names = host_names();
    ASSERT_GT (params.size(), first_synth);
    // The reserved block: the remote parameters' slots, then placeholders up to index 31.
    int remote = 0;
    while (remote < first_synth && !names[remote].startsWith ("Reserved"))
        ++remote;
    EXPECT_EQ (names[remote], "Reserved1");
    EXPECT_EQ (names[first_synth - 1], "Reserved" + juce::String (first_synth - remote));
    EXPECT_FALSE (names[first_synth].startsWith ("Reserved"));

    // The first integer synth parameter the host sees that goes out as an NRPN.
    Parameter* p = nullptr;
    int k = first_synth;
    for (; k < params.size() && p == nullptr; ++k)
    {
        auto* candidate = set().get_host_params()[(size_t) k];
        if (candidate != nullptr && candidate->midi.nrpn_msb >= 0 && candidate->midi.nrpn_index == -1 &&
            dynamic_cast<qdk_midi::VoxarelleHostInt*> (params[k]) != nullptr &&
            candidate->midi.max - candidate->midi.min >= 4)
            p = candidate;
    }
    ASSERT_NE (p, nullptr);
    --k;

    const auto reached = [this] (const qdk_midi::Parameter* target, int value)
    {
        const int number = target->midi.nrpn_msb * 128 + target->midi.nrpn_lsb;
        const int raw = target->value_to_midi (value, false, false);
        return runUntil (
            [this, number, raw]
            {
                const auto nrpns = synth.get_nrpns();
                return !nrpns.empty() && nrpns.back().parameter == number && nrpns.back().value == raw;
            },
            2000);
    };

    synth.clear_received();
    params[k]->setValue (1.0f);
    EXPECT_EQ (p->get_value(), (int) p->midi.max);
    EXPECT_TRUE (reached (p, p->midi.max)) << p->name;

    // The rebuild points the same host parameters at the rebuilt set; the host sees no change. It
    // frees the parameters it replaced, so only the name of the old one is kept.
    const auto old_name = p->name;
    set().recreate_parameters (true);
    EXPECT_EQ (processor->getParameters(), params);
    EXPECT_EQ (host_names(), names);
    auto* rebuilt = set().get_host_params()[(size_t) k];
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_EQ (rebuilt->name, old_name);

    synth.clear_received();
    params[k]->setValue (0.5f);
    const int middle = dynamic_cast<juce::AudioParameterInt*> (params[k])->get();
    EXPECT_EQ (rebuilt->get_value(), middle);
    EXPECT_TRUE (reached (rebuilt, middle)) << rebuilt->name;
}
} // namespace
