/*
 * Holds one tuning table, a target note and a fine value for each note, and converts it to and
 * from two forms: a sparse text for settings and patches, and a SysEx dump. Name and entries are
 * guarded by a lock, which each method takes for its own access. The text lists only changed
 * entries, so loading it means reset first, then parse_text; a dump carries every entry and needs
 * no reset.
 */
#include "library/TuningTable.h"

#include "app/AppState.h"
#include "app/Helpers.h"

namespace qdk_midi::TuningData
{
namespace
{
constexpr auto settings_key_prefix = "tuning_";
constexpr auto piece_separator = ";";
constexpr auto field_separator = ":";
constexpr auto separator_in_name = ",";
constexpr int fine_max = 255;
// Notes up to this value index the entries directly, so Dump::note_count must be at least 128.
constexpr int note_max = 127;
constexpr int seven_bits = 0x7F;
constexpr int seven_bit_shift = 7;
constexpr int fine_fraction_shift = 6; // the dump's 14-bit fraction is fine x 64
constexpr juce::uint8 end_of_exclusive = 0xF7;
constexpr juce::uint8 checksum_byte = 0x00; // sent as 0; never checked on receipt
constexpr char name_pad = ' ';
constexpr char non_ascii_stand_in = '?';
} // namespace

TuningTable::TuningTable (qdk_app::AppState* settings_in, int number_in)
    : settings (settings_in)
    , number (number_in)
{
    reset();
}

TuningTable::TuningTable (const TuningTable& other)
{
    *this = other;
}

TuningTable& TuningTable::operator= (const TuningTable& other)
{
    if (this == &other)
        return *this;

    // Called before the lock is taken, so that this table's lock is not held while the other's is
    // being acquired.
    copy_contents_from (other);

    const juce::ScopedLock sl (lock);
    settings = other.settings;
    number = other.number;
    return *this;
}

void TuningTable::copy_contents_from (const TuningTable& other)
{
    if (this == &other)
        return;

    // Goes through local copies so that the two locks are never held together. Otherwise one
    // thread copying a to b and another copying b to a could each wait for the other for good.
    juce::String other_name;
    std::array<Entry, Dump::note_count> other_entries;

    {
        const juce::ScopedLock sl (other.lock);
        other_name = other.name;
        other_entries = other.entries;
    }

    const juce::ScopedLock sl (lock);
    changed = other.changed.load();
    name = other_name;
    entries = other_entries;
}

void TuningTable::reset()
{
    const juce::ScopedLock sl (lock);

    // The identity: each note maps to itself with no fine offset. The name and the changed mark
    // stay as they are.
    for (int i = 0; i < Dump::note_count; ++i)
        entries[(size_t) i] = {i, i, 0};
}

void TuningTable::load_from_settings()
{
    const juce::String key = settings_key_prefix + juce::String (number);

    // Without a stored entry the table keeps its present contents.
    if (settings == nullptr || !settings->has_setting (key))
        return;

    reset();
    parse_text (settings->get_setting (key).toString(), true);
}

void TuningTable::save_to_settings()
{
    // to_text releases the lock before set_setting runs, so the settings are not called with the
    // table locked.
    if (settings != nullptr)
        settings->set_setting (settings_key_prefix + juce::String (number), to_text (true), true);
}

juce::String TuningTable::to_text (bool with_name) const
{
    const juce::ScopedLock sl (lock);
    juce::String text;

    // A ";" inside the name would end it early when parsed, so it is stored as ",". The name
    // "My;Tune" with note 60 sent to 61 at fine 128 gives "My,Tune;60:61:128;".
    if (with_name)
        text << name.replace (piece_separator, separator_in_name) << piece_separator;

    for (const auto& e : entries)
        if (e.target != e.note || e.fine > 0)
            text << e.note << field_separator << e.target << field_separator << e.fine << piece_separator;

    return text;
}

// Changes only the entries the text names, and a note listed twice takes its last values. Callers
// wanting exactly the stored table reset it first.
void TuningTable::parse_text (const juce::String& text, bool with_name)
{
    // The name is everything before the first ";", even when empty: an unnamed table must not
    // take its first entry for its name.
    auto rest = text;
    juce::String new_name;

    if (with_name)
    {
        new_name = text.upToFirstOccurrenceOf (piece_separator, false, false);
        rest = text.fromFirstOccurrenceOf (piece_separator, false, false);
    }

    auto pieces = juce::StringArray::fromTokens (rest, piece_separator, "");
    // Each entry ends in ";", so the split leaves an empty piece after the last one.
    pieces.removeEmptyStrings (false);

    const juce::ScopedLock sl (lock);

    if (with_name)
        name = new_name;

    for (const auto& piece : pieces)
    {
        const auto fields = juce::StringArray::fromTokens (piece, field_separator, "");
        const int note = qdk_app::parse_leading_int (fields[0]);

        // The note is used as an index, so a piece with a bad one is dropped whole, whereas target
        // and fine are pulled into range.
        if (note < 0 || note > note_max)
            continue;

        // Settings files are outside input: a target above 127 would break the framing of a dump.
        entries[(size_t) note].target = juce::jlimit (0, note_max, qdk_app::parse_leading_int (fields[1]));
        entries[(size_t) note].fine = juce::jlimit (0, fine_max, qdk_app::parse_leading_int (fields[2]));
    }
}

// The result starts at the name; the 0xF0 and the header before it are not included.
std::vector<juce::uint8> TuningTable::make_tuning_dump() const
{
    // Held to the end, because c below points into the name's own characters.
    const juce::ScopedLock sl (lock);
    std::vector<juce::uint8> body;
    body.reserve ((size_t) Dump::body_length);

    // Inside SysEx a byte of 0x80 or more is a status byte: one character, one 7-bit byte.
    auto c = name.getCharPointer();

    for (int i = 0; i < Dump::name_length; ++i)
    {
        // A short name is filled up with spaces and a long one is cut, so the entries start at a
        // fixed offset.
        const auto ch = c.isEmpty() ? (juce::juce_wchar) name_pad : c.getAndAdvance();
        body.push_back ((juce::uint8) (ch <= seven_bits ? ch : non_ascii_stand_in));
    }

    for (const auto& e : entries)
    {
        body.push_back ((juce::uint8) (e.target & seven_bits));
        // The 8 bits of fine are split over two 7-bit bytes: the upper seven here, the lowest as
        // bit 6 of the next. Fine 129 gives 64 and 64.
        body.push_back ((juce::uint8) ((e.fine >> 1) & seven_bits));
        body.push_back ((juce::uint8) ((e.fine << fine_fraction_shift) & seven_bits));
    }

    body.push_back (checksum_byte);
    body.push_back (end_of_exclusive);
    return body;
}

bool TuningTable::load_from_sysex (const juce::uint8* data, int count)
{
    // Rejected before anything is written, so the table is unchanged when this returns false.
    if (data == nullptr || count < Dump::minimum_count)
        return false;

    // Trailing spaces go first, then the name ends at its first 0 byte. The name is ASCII on the
    // wire; anything else must not reach a String as text.
    int length = Dump::name_length;

    while (length > 0 && data[Dump::name_position + length - 1] == (juce::uint8) name_pad)
        --length;

    juce::String received_name;

    for (int i = 0; i < length && data[Dump::name_position + i] != 0; ++i)
    {
        const auto c = data[Dump::name_position + i];
        received_name += (juce::juce_wchar) (c > seven_bits ? non_ascii_stand_in : c);
    }

    const juce::ScopedLock sl (lock);
    name = received_name;

    for (int n = 0; n < Dump::note_count; ++n)
    {
        const auto* p = data + Dump::notes_position + n * Dump::bytes_per_note;
        entries[(size_t) n].target = p[0] & seven_bits;
        // Reverses the split in make_tuning_dump: 64 and 64 join to 8256, and shifted right by 6
        // that is 129. The largest 14-bit value, 16383, gives 255, so no clamp is needed; the six
        // lowest bits are dropped.
        entries[(size_t) n].fine =
            (((p[1] & seven_bits) << seven_bit_shift) | (p[2] & seven_bits)) >> fine_fraction_shift;
    }

    return true;
}

juce::String TuningTable::get_name() const
{
    const juce::ScopedLock sl (lock);
    return name;
}

void TuningTable::set_name (const juce::String& n)
{
    const juce::ScopedLock sl (lock);
    name = n;
}

Entry TuningTable::get_entry (int note) const
{
    const juce::ScopedLock sl (lock);
    // A note outside 0 to 127 yields a default Entry instead of reading past the array.
    return (note >= 0 && note <= note_max) ? entries[(size_t) note] : Entry{};
}

void TuningTable::set_entry (int note, int target, int fine)
{
    if (note < 0 || note > note_max)
        return;

    const juce::ScopedLock sl (lock);
    // Out-of-range values are clamped, not refused: target 130 is stored as 127. The entry's own
    // note field stays equal to its index.
    entries[(size_t) note].target = juce::jlimit (0, note_max, target);
    entries[(size_t) note].fine = juce::jlimit (0, fine_max, fine);
}
} // namespace qdk_midi::TuningData
