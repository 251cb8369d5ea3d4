#pragma once

#include "app/Storage_Interface.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

namespace qdk_app
{
class AppState;
}

namespace qdk_midi
{
namespace TuningData
{
/** Layout of a MIDI Tuning Standard bulk tuning dump, counted from the byte after F0. */
namespace Dump
{
constexpr juce::uint8 universal_non_realtime = 0x7E;
constexpr juce::uint8 tuning_sub_id = 0x08;
constexpr juce::uint8 bulk_dump = 0x01;
constexpr juce::uint8 bulk_dump_request = 0x00;
constexpr juce::uint8 device_0 = 0x00;
constexpr int program_position = 4;
constexpr int name_position = 5;
constexpr int name_length = 16;
constexpr int notes_position = name_position + name_length;
constexpr int note_count = 128;
constexpr int bytes_per_note = 3;
constexpr int checksum_position = notes_position + note_count * bytes_per_note;

/** Bytes a received dump must hold (after F0) before it is read: everything up to the last note. */
constexpr int minimum_count = checksum_position;

/** Body after the header (name, notes, checksum 0, F7). */
constexpr int body_length = name_length + note_count * bytes_per_note + 2;
} // namespace Dump

/** One note's mapping. */
struct Entry
{
    int note = 0;
    int target = 0;
    int fine = 0; // 0..255 in 1/256 semitone
};

/** Receives single-note edits of the current table (the tuning page calls it; the MIDI processor
    answers). The table argument is not used.
*/
class Listener
{
public:
    virtual ~Listener() = default;
    virtual void set_tuning_note (int table, int note, int target, int fine) = 0;
};

/** A tuning table: 128 notes mapped to a target note and a fine offset, with a name. Stored in the
    settings as "tuning_" + number. Reads and writes of the entries and the name take the table's
    lock, since a dump arrives on the MIDI input thread.
*/
class TuningTable : public qdk_app::Properties_Storage_Interface
{
public:
    TuningTable (qdk_app::AppState* settings_in = nullptr, int number_in = -1);
    TuningTable (const TuningTable& other);

    /** Copies everything: settings object, number, changed, name and entries. */
    TuningTable& operator= (const TuningTable& other);

    /** Copies name, entries and changed; the settings object and number stay. */
    void copy_contents_from (const TuningTable& other);

    /** Identity entries; name and number are kept. */
    void reset();

    /** Reads the key "tuning_" + number when the settings hold it; otherwise nothing changes. */
    void load_from_settings() override;

    /** Writes the key "tuning_" + number and saves the settings file. Any thread. */
    void save_to_settings() override;

    /** "Name;note:target:fine;..." for every entry that is not the identity. A ";" inside the name
        is written as "," so that the name cannot turn into entries when the text is read back.
    */
    juce::String to_text (bool with_name) const;

    /** With with_name, the text up to the first ";" is the name (possibly empty). Pieces with a
        note outside 0..127 are ignored; targets and fine values are held to their ranges.
    */
    void parse_text (const juce::String& text, bool with_name);

    /** The body of a bulk tuning dump: the name (its first 16 characters, space padded; a
        character outside ASCII goes out as "?"), 3 bytes per note, a 0 checksum byte and F7.
        Any thread: every call builds bytes of its own.
    */
    std::vector<juce::uint8> make_tuning_dump() const;

    /** Reads a received bulk dump (data after F0); false, with nothing changed, when count is too
        short to hold every note. MIDI input thread.
    */
    bool load_from_sysex (const juce::uint8* data, int count);

    juce::String get_name() const;
    void set_name (const juce::String& n);
    Entry get_entry (int note) const;
    void set_entry (int note, int target, int fine);

    qdk_app::AppState* settings = nullptr;
    int number = -1;
    std::atomic<bool> changed{false};

private:
    juce::String name;
    std::array<Entry, Dump::note_count> entries;
    mutable juce::CriticalSection lock;
};

/** The MIDI processor as a tuning patch sees it: the holder of the current table (which a tuning
    patch is loaded into and stored from) and the listener for single-note edits.
*/
class Tuning_Holder : public Listener
{
public:
    ~Tuning_Holder() override = default;

    virtual TuningTable& get_current_tuning() = 0;
};
} // namespace TuningData
} // namespace qdk_midi
