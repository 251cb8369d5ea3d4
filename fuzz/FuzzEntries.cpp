#include "FuzzEntries.h"

#include "app/SafeXmlReader.h"
#include "app/SettingsFiles.h"
#include "app/AppState.h"
#include "app/Log.h"
#include "editions/zorva/SysexProtocol.h"
#include "midi/Base64Crc.h"
#include "midi/MIDIProcessor.h"
#include "library/FileIO.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/Sysex_Processor.h"
#include "library/CustomScales.h"
#include "library/Tuning.h"
#include "library/TuningTable.h"
#include "support/ZorvaTestLink.h"

#include <cstdlib>
#include <cstring>

namespace vx_fuzz
{
namespace
{
/** A fault the fuzzer must report: it stops on a crash, so crash. */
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

/** Settings values arrive as text: valid UTF-8 as it is, anything else one character per byte. */
juce::String text_of (const uint8_t* data, size_t size)
{
    size = juce::jmin (size, (size_t) 1 << 16);
    const auto* chars = reinterpret_cast<const char*> (data);

    if (juce::CharPointer_UTF8::isValidString (chars, (int) size))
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
    static const std::vector<Target> all = {
        {"xml_reader", xml_reader},   {"patch_xml", patch_xml},       {"settings", settings},
        {"zorva_sysex", zorva_sysex}, {"base64_crc", base64_crc},     {"sysex_scan", sysex_scan},
        {"mts_dump", mts_dump},       {"sysex_unpack", sysex_unpack}, {"incoming_midi", incoming_midi},
        {"tuning_dump", tuning_dump}, {"tuning_text", tuning_text},   {"scale_text", scale_text},
    };
    static const auto with_files = with_bank_file_targets (all);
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
