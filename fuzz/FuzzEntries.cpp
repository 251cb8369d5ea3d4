#include "FuzzEntries.h"

#include "app/SafeXmlReader.h"
#include "audio_app/AudioProcessor_Base.h"
#include "audio_app/UpdateReplies.h"
#include "editions/zorva/App.h"
#include "app/SettingsFiles.h"
#include "app/AppState.h"
#include "app/Log.h"
#include "editions/zorva/SysexProtocol.h"
#include "midi/Base64Crc.h"
#include "midi/MIDIProcessor.h"
#include "library/FileIO.h"
#include "midi/OSC_Link.h"
#include "midi/Quendry_Bootloader.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/Sysex_Processor.h"
#include "library/CustomScales.h"
#include "library/Tuning.h"
#include "library/TuningTable.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "platform/BareDisplaySupport.h"
#include "platform/FolderListing.h"
#include "platform/StandardFolders.h"
#include "platform/Utf8.h"
#include "support/ZorvaTestLink.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace vx_fuzz
{
void check (bool holds)
{
    if (!holds)
        std::abort();
}

juce::File file_with (const char* name, const uint8_t* data, size_t size)
{
    auto file = work_folder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    out.write (data, size);
    out.flush();
    return file;
}

namespace
{

void xml_reader (const uint8_t* data, size_t size)
{
    auto result = qdk_app::SafeXmlReader::parse (data, size);
    check (result.ok() == result.error.isEmpty());

    if (!result.ok())
        return;

    // What the reader hands on, written out by the framework, is read back by the reader and
    // safely by the framework's own parser (the settings files rely on this). Adjacent texts merge
    // and empty ones vanish in the first round trip; from then on the written form is stable.
    const auto text = result.element->toString();
    auto again = qdk_app::SafeXmlReader::parse (text);
    check (again.ok());
    const auto settled = again.element->toString();
    auto third = qdk_app::SafeXmlReader::parse (settled);
    check (third.ok() && third.element->toString() == settled);
    check (juce::parseXML (text) != nullptr);
}

void patch_xml (const uint8_t* data, size_t size)
{
    qdk_midi::Presets bank ("ZorvaPatches", "Patch", "Patches", 1, 1);
    auto& preset = *bank.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Init", "Zorva Patch"), false);
    const auto accepted = qdk_midi::FileIO::read_preset_xml (file_with ("Patch_0.xml", data, size), &preset, false);
    check (accepted || preset.name == "Init");
}

void settings (const uint8_t* data, size_t size)
{
    const auto file = file_with ("fuzz.settings", data, size);
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;

    {
        auto properties = qdk_app::SettingsFiles::open (file, options);

        // Saving hands every value to the framework's parser once more.
        properties->setValue ("touched", 1);
        properties->save();
    }

    for (const auto& f : work_folder().findChildFiles (juce::File::findFiles, false, "fuzz.settings*"))
        f.deleteFile();

    qdk_app::Log::default_file().deleteFile();
}

void zorva_sysex (const uint8_t* data, size_t size)
{
    // First byte: bit 0 runs a fetch first, so that the message lands in a transfer; bit 1 frames
    // the rest as a body with a correct CRC, so that the handlers behind the check are reached too.
    if (size < 1)
        return;

    namespace P = qdk_vx::Zorva::Protocol;
    const auto mode = data[0];
    const P::Bytes rest (data + 1, data + juce::jmin (size, (size_t) 1 << 16));

    vx_test::ZorvaTestLink link;
    link.set_flag ("os_2.0", true);
    qdk_vx::Zorva::Sysex_Processor processor (link);

    if ((mode & 1) != 0)
        processor.start_fetch (1, 0, false, 0, nullptr, {});

    if ((mode & 2) != 0)
    {
        const auto message = P::pack (rest);
        processor.handle_sysex (0, message.data() + 1, (int) message.size() - 2, false);
    }
    else
    {
        (void) P::unpack_message (rest.data(), (int) rest.size());
        processor.handle_sysex (0, rest.data(), (int) rest.size(), false);
    }
}

/** The process-wide settings object the MIDI input needs, made once. */
qdk_app::AppState* process_settings()
{
    static const auto state = []
    {
        auto s =
            std::make_shared<qdk_app::AppState> ("Voxarelle-Zorva", "Zorvasynth", "Zorvasynth", 0, juce::StringArray{});
        qdk_app::exchange_global_app_state (s);
        return s;
    }();
    return state.get();
}

void incoming_midi (const uint8_t* data, size_t size)
{
    process_settings(); // the input takes nothing while no settings object exists

    if (size < 1)
        return;

    // First byte: bit 0 as after the identity handshake, bit 1 with the input routing on.
    qdk_midi::MIDIProcessor processor;
    processor.set_output_enabled ((data[0] & 1) != 0);
    if ((data[0] & 2) != 0)
        processor.refresh_osc();

    // The rest is a raw MIDI stream, cut into messages as a MIDI driver does.
    const auto* next = data + 1;
    int left = (int) juce::jmin (size - 1, (size_t) 1 << 16);
    juce::uint8 last_status = 0;

    while (left > 0)
    {
        int used = 0;
        const juce::MidiMessage message (next, left, used, last_status, 0.0, false);

        if (used <= 0)
            break;

        last_status = message.getRawData()[0];
        processor.handleIncomingMidiMessage (nullptr, message);
        next += used;
        left -= used;
    }
}

void base64_crc (const uint8_t* data, size_t size)
{
    // SysEx data bytes are 7-bit: that is what the decoder is ever given.
    std::string text;
    for (size_t i = 0; i < size; ++i)
        if ((data[i] & 0x7f) != 0)
            text.push_back ((char) (data[i] & 0x7f));

    const auto body = qdk_vx::Zorva::Protocol::unpack (juce::String (text.c_str()));
    check (body.empty() || (body.size() < size));
    (void) qdk_midi::crc32 (data, (int32_t) juce::jmin (size, (size_t) 1 << 20));
}

void sysex_scan (const uint8_t* data, size_t size)
{
    qdk_midi::Sysex_Processor processor;
    processor.scan (0, data, (int) juce::jmin (size, (size_t) 1 << 20), false);
}

void mts_dump (const uint8_t* data, size_t size)
{
    qdk_midi::TuningData::TuningTable table;
    table.load_from_sysex (data, (int) juce::jmin (size, (size_t) 1 << 20));
}

/** Values arrive as text: UTF-8 that the program's own reader takes (strict: no overlong forms or
    surrogates, which the framework's check lets through and the program never passes on) as it is,
    anything else one character per byte.
*/
juce::String text_of (const uint8_t* data, size_t size)
{
    size = juce::jmin (size, (size_t) 1 << 16);
    const auto* chars = reinterpret_cast<const char*> (data);

    if (qdk_platform::is_strict_utf8 (data, size))
        return juce::String::fromUTF8 (chars, (int) size);

    juce::String text;
    for (size_t i = 0; i < size; ++i)
        text += (juce::juce_wchar) data[i];
    return text;
}

/** A dump body is 402 bytes of 7-bit data ending in F7. */
void check_dump (const qdk_midi::TuningData::TuningTable& table)
{
    const auto body = table.make_tuning_dump();
    check ((int) body.size() == qdk_midi::TuningData::Dump::body_length && body.back() == 0xF7);

    for (size_t i = 0; i + 1 < body.size(); ++i)
        check (body[i] < 0x80);
}

void tuning_dump (const uint8_t* data, size_t size)
{
    // First byte: the tuning bank's table count (0 to 3). The rest follows F0 7E 00 08 01 and
    // goes through the processor's scan as a received message does.
    auto* state = process_settings();

    if (size < 1)
        return;

    qdk_midi::MIDIProcessor processor (nullptr, nullptr, nullptr, new qdk_midi::Sysex_Processor);
    processor.set_tuning_bank (qdk_midi::make_tuning_bank (state, &processor, data[0] & 3));

    std::vector<juce::uint8> message{0xF0, 0x7E, 0x00, 0x08, 0x01};
    message.insert (message.end(), data + 1, data + juce::jmin (size, (size_t) 1 << 12));
    message.push_back (0xF7);
    processor.handle_incoming_message (0, juce::MidiMessage (message.data(), (int) message.size()));

    for (int i = 0; i < processor.get_tuning_bank()->get_count(); ++i)
    {
        const auto& table = *processor.get_tuning_table (i);
        check_dump (table);

        // What was received is stored and read back unchanged.
        qdk_midi::TuningData::TuningTable back;
        back.parse_text (table.to_text (true), true);
        check (back.to_text (true) == table.to_text (true));
    }
}

void tuning_text (const uint8_t* data, size_t size)
{
    qdk_midi::TuningData::TuningTable table;
    table.parse_text (text_of (data, size), true);
    check_dump (table);

    for (int n = 0; n < qdk_midi::TuningData::Dump::note_count; ++n)
    {
        const auto e = table.get_entry (n);
        check (e.note == n && e.target >= 0 && e.target <= 127 && e.fine >= 0 && e.fine <= 255);
    }

    // Written once, the text reads back to itself.
    const auto text = table.to_text (true);
    qdk_midi::TuningData::TuningTable back;
    back.parse_text (text, true);
    check (back.to_text (true) == text);
}

void scale_text (const uint8_t* data, size_t size)
{
    // Each line is the value of the next custom-scale key.
    qdk_app::AppState settings ("Voxarelle-Zorva", "Zorva", "Zorva", 0, {});
    const auto lines = juce::StringArray::fromLines (text_of (data, size));

    for (int i = 0; i < lines.size(); ++i)
        settings.set_setting (qdk_audio_app::CustomScales::custom_scale_key (i), lines[i], false);

    qdk_audio_app::CustomScales scales (&settings);
    scales.load_from_settings();
    check (!scales.scales.empty() && (int) scales.scales.size() <= qdk_audio_app::CustomScales::max_loaded);

    // Saved and loaded again, the list is the same.
    const auto loaded = scales.scales;
    scales.save_to_settings();
    scales.load_from_settings();
    check (scales.scales.size() == loaded.size());

    for (size_t i = 0; i < loaded.size(); ++i)
        check (scales.scales[i].intervals == loaded[i].intervals &&
               scales.scales[i].name == loaded[i].name.replace (":", "."));
}

void sysex_unpack (const uint8_t* data, size_t size)
{
    if (size < 5)
        return;

    // Layout values come from the edition's tables in the program; here they vary as well.
    const bool packed_bit_order = (data[0] & 1) != 0;
    const int packed_end = ((data[1] << 8) | data[2]) & 0x1fff;
    const int total = ((data[3] << 8) | data[4]) & 0x1fff;
    auto image = qdk_midi::unpack_sysex_data (packed_bit_order, data + 5, (int) size - 5, packed_end, total);
    check (image.size() <= size - 5); // every byte out comes from a byte in
}

/** One T for the whole run, made on first use and deleted when the framework shuts down: for
    objects that are too slow to make for every input, or that build windows, which the windowing
    system does not take being made and dropped thousands of times a second.
*/
template <typename T> struct Kept : juce::DeletedAtShutdown
{
    explicit Kept (std::unique_ptr<T> made)
        : object (std::move (made))
    {
    }

    ~Kept() override { instance = nullptr; }
    static inline Kept* instance = nullptr;
    std::unique_ptr<T> object;
};

template <typename T> T& kept()
{
    // Made before it joins the framework's list: what it makes there on the way (the desktop, the
    // windowing system) is deleted after it, as the list goes from the last to the first.
    if (Kept<T>::instance == nullptr)
        Kept<T>::instance = new Kept<T> (std::make_unique<T>());
    return *Kept<T>::instance->object;
}

struct Boot_World
{
    qdk_midi::MIDIProcessor processor;
    qdk_midi::Quendry_Bootloader client{processor, 1, 0, "Fuzz", "Fuzz Boot"};
};

void bootloader_sysex (const uint8_t* data, size_t size)
{
    // First byte: bit 0 the QTR, bit 1 a download under way, with a buffer of the second byte + 1
    // times 64 bytes, small so that its end is reached. Then messages as the handler gets them
    // (without F0 and F7), each a length byte and that many bytes.
    if (size < 2)
        return;

    // The client's progress windows need a display that takes windows (the fuzz script gives one).
    qdk_platform::prepare_bare_display();

    constexpr int buffer_step = 64;
    auto& client = kept<Boot_World>().client;
    client.prepare_download ((data[0] & 1) != 0, (data[0] & 2) != 0 ? (data[1] + 1) * buffer_step : 0);

    const auto* next = data + 2;
    size_t left = size - 2;

    while (left > 0)
    {
        const size_t length = juce::jmin ((size_t) *next, left - 1);
        ++next;
        --left;

        // A copy of its own size, so that a read past the message's end is caught.
        const std::vector<juce::uint8> message (next, next + length);
        client.handle_sysex (message.data(), (int) message.size());
        check (client.get_download_length() <= client.get_download_capacity());

        next += length;
        left -= length;
    }
}

/** A link connected to a surface socket on loopback, with two mapped parameters bound to a slider
    and a combo box through the MIDI processor's control mapping. Kept for the run: closing a link
    waits for its receiving thread. Message thread.
*/
struct Osc_World : qdk_midi::OSC_Link::Listener
{
    static constexpr int marker_pad = 0x5eed;

    Osc_World()
    {
        set.add_sysex_template (1, 0, "Patch");
        auto add = [this] (const juce::String& path, int cc, int min, int max, const juce::String& osc_name)
        {
            qdk_midi::Parameter p (path);
            p.midi.cc = cc;
            p.midi.min = min;
            p.midi.max = max;
            p.remote_address = osc_name;
            p.set_type (1).add_to (set);
        };
        add ("/amp/level", 21, 0, 127, "/level");
        add ("/amp/range", 22, 1, 4, "/range");
        add ("/amp/pan", 23, -64, 63, "fx1_param");

        set.set_midi_processor (&processor);
        slider.setRange (0.0, 127.0, 1.0);
        for (int id = 1; id <= 4; ++id)
            combo.addItem (juce::String (id), id);

        check (surface.bindToPort (0, "127.0.0.1"));
        link.host = "127.0.0.1";
        link.out_port = surface.getBoundPort();
        link.set_listener (this);
        link.set_enabled (true);
        link.connect (true);
        check (link.is_connected());

        processor.map_control (2, set.find_param ("/amp/level")->index, &slider, 1, false);
        processor.map_control (2, set.find_param ("/amp/range")->index, &combo, 1, false);
    }

    ~Osc_World() override { link.set_listener (nullptr); }

    void custom_changed (int pad, float) override
    {
        if (pad == marker_pad)
            ++markers;
    }

    /** Sends the bytes to the link as one datagram from the surface, then a marker, and returns
        once the marker has been handled: the datagram has been handled too.
    */
    void deliver (const uint8_t* data, size_t size)
    {
        constexpr size_t max_datagram = 65000;
        constexpr double wait_ms = 2000.0;
        const int in_port = link.get_bound_in_port();
        const int before = markers;

        surface.write ("127.0.0.1", in_port, data, (int) juce::jmin (size, max_datagram));

        juce::OSCMessage marker (juce::OSCAddressPattern (link.prefix + "/custom"));
        marker.addInt32 (marker_pad);
        marker.addFloat32 (0.0f);
        juce::OSCSender sender;
        check (sender.connectToSocket (surface, "127.0.0.1", in_port) && sender.send (marker));

        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (markers == before && juce::Time::getMillisecondCounterHiRes() - start < wait_ms)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        // What the link sent back is not read.
        char scratch[256];
        while (surface.waitUntilReady (true, 0) == 1 && surface.read (scratch, (int) sizeof (scratch), false) > 0)
        {
        }
    }

    qdk_midi::Parameters set{"Fuzz"};
    qdk_midi::MIDIProcessor processor{nullptr, nullptr, &set, nullptr, 76};
    juce::Slider slider;
    juce::ComboBox combo;
    juce::DatagramSocket surface{false};
    qdk_midi::OSC_Link link{processor};
    int markers = 0;
};

void osc_link (const uint8_t* data, size_t size)
{
    // First byte: bit 0 the prefix "/zv" (else none), bit 1 output on. The rest is one datagram
    // from the peer, parsed as OSC by the link's receiver.
    if (size < 1)
        return;

    auto& world = kept<Osc_World>();
    world.link.prefix = (data[0] & 1) != 0 ? "/zv" : "";
    world.link.set_enabled ((data[0] & 2) != 0);
    world.deliver (data + 1, size - 1);
}
/** Answers every open dialog at once with one file; alerts and questions go nowhere. */
struct ChosenFileDialogs final : qdk_midi::FileIO::Dialogs
{
    explicit ChosenFileDialogs (juce::File f)
        : file (std::move (f))
    {
    }
    void open_file (const qdk_midi::FileIO::ChooserRequest&, std::function<void (const juce::URL&)> answer) override
    {
        answer (juce::URL (file));
    }
    void save_file (const qdk_midi::FileIO::ChooserRequest&, std::function<void (const juce::File&)>) override {}
    void choose_folder (const qdk_midi::FileIO::ChooserRequest&, std::function<void (const juce::File&)>) override {}
    void show_alert (const juce::MessageBoxOptions&, std::function<void()>) override {}

    juce::File file;
};

void single_patch (const uint8_t* data, size_t size)
{
    // First byte: the even ones open the rest as a patch document, the odd ones as a SysEx patch file.
    if (size < 1)
        return;

    constexpr int image_length = 2786;
    const bool as_sysex = (data[0] & 1) != 0;
    const auto file = file_with (as_sysex ? "patch.syx" : "patch.xml", data + 1, size - 1);
    qdk_midi::FileIO::set_dialogs (std::make_shared<ChosenFileDialogs> (file));

    qdk_midi::Presets bank ("ZorvaPatches", "Patch", "Patches", 1, 1);
    auto& preset = *bank.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Init", "Zorva Patch"), false);
    preset.image.layout.configure (1, 0, image_length, -1, -1, "Init");
    preset.image.data.assign ((size_t) image_length, 0);

    std::optional<bool> loaded;
    const auto done = [&loaded] (bool ok) { loaded = ok; };

    if (as_sysex)
        qdk_midi::FileIO::load_single_sysex ("syx", &preset, false, done);
    else
        qdk_midi::FileIO::load_single ("xml", &preset, false, done);

    qdk_midi::FileIO::set_dialogs (nullptr);
    check (loaded.has_value());
    check (preset.image.data.size() == (size_t) image_length);

    if (as_sysex)
        check (*loaded == (size - 1 == (size_t) image_length + 1));
    else if (!*loaded)
        check (preset.name == "Init");
}

void patch_list (const uint8_t* data, size_t size)
{
    // The favourites file as the start-up reads it, into a bank of 16 slots, in either list layout.
    constexpr int slots = 16;
    const auto file = file_with ("favourites.xml", data, size);
    qdk_midi::FileIO::set_dialogs (std::make_shared<ChosenFileDialogs> (file));

    qdk_midi::Presets bank ("Favourites", "Patch", "Favourites", slots, 1);
    for (int i = 0; i < slots; ++i)
        bank.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "<Empty>", "Zorva Patch"), false);

    std::optional<bool> loaded;
    qdk_midi::FileIO::load_presets (file.getFullPathName(), "Favourites", &bank, false,
                                    [&loaded] (bool ok) { loaded = ok; });
    qdk_midi::FileIO::set_dialogs (nullptr);

    check (bank.get_count() == slots);

    if (loaded.has_value() && !*loaded)
        for (int i = 0; i < slots; ++i)
            check (bank.get (i)->name == "<Empty>"); // a refused file changes nothing
}

// The web service's two replies and the installer name taken from one: the name must stay a plain
// file name in the download folder.
void update_reply (const uint8_t* data, size_t size)
{
    constexpr size_t reply_limit = 64 * 1024;
    const auto text = qdk_audio_app::reply_text (juce::MemoryBlock (data, size), reply_limit);

    const auto version = qdk_audio_app::VersionReply::parse (text);
    qdk_audio_app::UpdateDecision::decide (200, version, 2004, version.version, false, 0);

    const auto installer = qdk_audio_app::InstallerReply::parse (text);
    const auto name = qdk_audio_app::InstallerReply::local_name (installer.filename);
    check (!name.containsAnyOf ("/\\") && name != "." && name != "..");
    check (juce::File ("/tmp/downloads").getChildFile (name).getParentDirectory() == juce::File ("/tmp/downloads") ||
           name.isEmpty());
}

/** The edition's application object, started once in the home folder of the moment. At shutdown
    it writes its settings as it goes: into a home that was removed meanwhile (a test's temporary
    one), so that is removed again after it.
*/
struct Plugin_State_World
{
    Plugin_State_World()
    {
        // An existing patches folder keeps the start-up from writing the first thousand patch files.
        qdk_platform::StandardFolders::documents().getChildFile ("Quillmere/Voxarelle-Zorva/patches").createDirectory();
        app->run_startup (true);
    }

    ~Plugin_State_World()
    {
        const bool home_gone = !home.isDirectory();
        app.reset();
        if (home_gone)
            home.deleteRecursively();
    }

    juce::File home{juce::SystemStats::getEnvironmentVariable ("HOME", {})};
    std::unique_ptr<qdk_vx::Zorva::App> app = std::make_unique<qdk_vx::Zorva::App> (nullptr);
};

constexpr auto plugin_app_name = "Voxarelle-Zorva";

/** The kept instance with the host's saved state restored with the patch (read as
    setStateInformation reads it), or null when the reader refuses the state.
*/
qdk_vx::Zorva::App* restored_instance (const uint8_t* data, size_t size)
{
    const auto root = qdk_audio_app::AudioProcessor_Base::read_plugin_state (
        data, (int) juce::jmin (size, (size_t) 1 << 20), plugin_app_name);

    if (root == nullptr)
        return nullptr;

    auto* app = kept<Plugin_State_World>().app.get();
    app->restore_plugin_state (*root, true, true);
    return app;
}

void plugin_state (const uint8_t* data, size_t size)
{
    auto* app = restored_instance (data, size);

    if (app == nullptr)
        return;

    // What the instance saves afterwards is read back by the same reader.
    juce::XmlElement saved (plugin_app_name);
    check (app->store_plugin_state (saved));
    const auto text = saved.toString();
    check (qdk_audio_app::AudioProcessor_Base::read_plugin_state (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(),
                                                                  plugin_app_name) != nullptr);
}

void plugin_state_save (const uint8_t* data, size_t size)
{
    // Then the properties file saved at once: the framework's save hands every value to its own
    // XML parser, which must never see a value that hangs it.
    auto* app = restored_instance (data, size);

    if (app == nullptr)
        return;

    auto* settings = app->get_app_state();
    auto* file = settings != nullptr ? settings->get_settings_file() : nullptr;
    check (file != nullptr);
    file->save();
}

/** Empties and removes a folder of plain files by system calls: the framework's own listing (which
    File::deleteRecursively uses) overruns its buffer on a name that is not strict UTF-8.
*/
void remove_plain_folder (const std::string& path)
{
    if (auto* dir = ::opendir (path.c_str()))
    {
        while (const auto* entry = ::readdir (dir))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                ::unlink ((path + "/" + entry->d_name).c_str());

        ::closedir (dir);
    }

    ::rmdir (path.c_str());
}

void folder_listing (const uint8_t* data, size_t size)
{
    // The input is a list of file names separated by "/" (which no name can hold), each made as a
    // real file with exactly those bytes.
    const auto folder = work_folder().getChildFile ("listing");
    const auto folder_path = folder.getFullPathName().toStdString();
    remove_plain_folder (folder_path);
    folder.createDirectory();

    int made = 0;
    std::string name;

    const auto make = [&]
    {
        if (!name.empty() && name != "." && name != ".." && name.find ('\0') == std::string::npos && name.size() < 250)
        {
            const auto path = folder_path + "/" + name;
            const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd >= 0)
            {
                ::close (fd);
                ++made;
            }
        }

        name.clear();
    };

    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == '/')
            make();
        else
            name.push_back ((char) data[i]);
    }

    make();

    const auto listing = qdk_platform::list_files (folder, "*");
    check (listing.files.size() + listing.temporary_files.size() + listing.skipped.size() == made);

    for (const auto& file : listing.files)
    {
        check (file.existsAsFile() && file.getParentDirectory() == folder);
        check (qdk_platform::open_regular_file (file) != nullptr);
    }

    remove_plain_folder (folder_path);
}
} // namespace

const juce::File& work_folder()
{
    static const juce::File folder = []
    {
        // A memory file system where there is one: the writers sync every file they write.
        const juce::File shm ("/dev/shm");
        auto f = (shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory))
                     .getChildFile ("vx_fuzz_" + juce::String (juce::Time::currentTimeMillis()) + "_" +
                                    juce::String (juce::Random::getSystemRandom().nextInt()));
        f.createDirectory();
        return f;
    }();
    return folder;
}

const std::vector<Target>& targets()
{
    // One target per line, so that new ones are appended without touching the others.
    // clang-format off
    static const std::vector<Target> all = {
        {"xml_reader", xml_reader},
        {"patch_xml", patch_xml},
        {"settings", settings},
        {"zorva_sysex", zorva_sysex},
        {"base64_crc", base64_crc},
        {"sysex_scan", sysex_scan},
        {"mts_dump", mts_dump},
        {"sysex_unpack", sysex_unpack},
        {"incoming_midi", incoming_midi},
        {"tuning_dump", tuning_dump},
        {"tuning_text", tuning_text},
        {"scale_text", scale_text},
        {"bootloader_sysex", bootloader_sysex, [] { qdk_platform::prepare_bare_display(); kept<Boot_World>(); }},
        {"osc_link", osc_link, [] { kept<Osc_World>(); }},
        {"single_patch", single_patch},
        {"patch_list", patch_list},
        {"update_reply", update_reply},
        {"plugin_state", plugin_state, [] { kept<Plugin_State_World>(); }},
        {"plugin_state_save", plugin_state_save, [] { kept<Plugin_State_World>(); }},
        {"folder_listing", folder_listing},
    };
    // clang-format on
    static const auto with_files = with_wave_file_targets (with_bank_file_targets (all));
    return with_files;
}

const Target* find_target (const char* name)
{
    for (const auto& t : targets())
        if (std::strcmp (t.name, name) == 0)
            return &t;

    return nullptr;
}
} // namespace vx_fuzz
