#include "library/TuningTable.h"

#include "app/AppState.h"

#include <cstring>

namespace qdk_midi::TuningData
{
namespace
{
constexpr auto settings_key_prefix = "tuning_";
constexpr int fine_max = 255;
constexpr int note_max = 127;
constexpr int seven_bits = 0x7F;
constexpr int fine_fraction_shift = 6; // the dump's 14-bit fraction is fine x 64
constexpr juce::uint8 end_of_exclusive = 0xF7;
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

    juce::String other_name;
    std::array<Entry, Dump::note_count> other_entries;

    {
        const juce::ScopedLock sl (other.lock);
        other_name = other.name;
        other_entries = other.entries;
    }

    const juce::ScopedLock sl (lock);
    settings = other.settings;
    number = other.number;
    changed = other.changed.load();
    name = other_name;
    entries = other_entries;
    return *this;
}

void TuningTable::reset()
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < Dump::note_count; ++i)
        entries[(size_t) i] = {i, i, 0};
}

void TuningTable::load_from_settings()
{
    const juce::String key = settings_key_prefix + juce::String (number);

    if (settings == nullptr || !settings->has_setting (key))
        return;

    reset();
    parse_text (settings->get_setting (key).toString(), true);
}

void TuningTable::save_to_settings()
{
    if (settings != nullptr)
        settings->set_setting (settings_key_prefix + juce::String (number), to_text (true), true);
}

juce::String TuningTable::to_text (bool with_name) const
{
    const juce::ScopedLock sl (lock);
    juce::String text;

    if (with_name)
        text << name << ";";

    for (const auto& e : entries)
        if (e.target != e.note || e.fine > 0)
            text << e.note << ":" << e.target << ":" << e.fine << ";";

    return text;
}

void TuningTable::parse_text (const juce::String& text, bool with_name)
{
    auto pieces = juce::StringArray::fromTokens (text, ";", "");
    pieces.removeEmptyStrings (false);

    const juce::ScopedLock sl (lock);
    int first = 0;

    if (with_name && !pieces.isEmpty())
    {
        name = pieces[0];
        first = 1;
    }

    for (int i = first; i < pieces.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (pieces[i], ":", "");
        const int note = fields[0].getIntValue();

        if (note < 0 || note > note_max)
            continue;

        entries[(size_t) note].target = juce::jlimit (0, note_max, fields[1].getIntValue());
        entries[(size_t) note].fine = juce::jlimit (0, fine_max, fields[2].getIntValue());
    }
}

std::vector<juce::uint8> TuningTable::make_tuning_dump() const
{
    const juce::ScopedLock sl (lock);
    std::vector<juce::uint8> body;
    body.reserve ((size_t) Dump::body_length);

    // Inside SysEx a byte of 0x80 or more is a status byte: one character, one 7-bit byte.
    auto c = name.getCharPointer();

    for (int i = 0; i < Dump::name_length; ++i)
    {
        const auto ch = c.isEmpty() ? (juce::juce_wchar) name_pad : c.getAndAdvance();
        body.push_back ((juce::uint8) (ch <= seven_bits ? ch : non_ascii_stand_in));
    }

    for (const auto& e : entries)
    {
        body.push_back ((juce::uint8) (e.target & seven_bits));
        body.push_back ((juce::uint8) ((e.fine >> 1) & seven_bits));
        body.push_back ((juce::uint8) ((e.fine << fine_fraction_shift) & seven_bits));
    }

    body.push_back (0);
    body.push_back (end_of_exclusive);
    return body;
}

bool TuningTable::load_from_sysex (const juce::uint8* data, int count)
{
    if (data == nullptr || count < Dump::minimum_count)
        return false;

    char name_bytes[Dump::name_length + 1] = {};
    std::memcpy (name_bytes, data + Dump::name_position, (size_t) Dump::name_length);

    // The name is ASCII on the wire; anything else must not reach a String as text.
    for (auto& c : name_bytes)
        if ((juce::uint8) c >= 0x80)
            c = '?';

    const auto received_name = juce::String (juce::CharPointer_ASCII (name_bytes)).trimCharactersAtEnd (" ");

    const juce::ScopedLock sl (lock);
    name = received_name;

    for (int n = 0; n < Dump::note_count; ++n)
    {
        const auto* p = data + Dump::notes_position + n * Dump::bytes_per_note;
        entries[(size_t) n].target = p[0] & seven_bits;
        entries[(size_t) n].fine = (((p[1] & seven_bits) << 7) | (p[2] & seven_bits)) >> fine_fraction_shift;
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
    return (note >= 0 && note <= note_max) ? entries[(size_t) note] : Entry{};
}

void TuningTable::set_entry (int note, int target, int fine)
{
    if (note < 0 || note > note_max)
        return;

    const juce::ScopedLock sl (lock);
    entries[(size_t) note].target = juce::jlimit (0, note_max, target);
    entries[(size_t) note].fine = juce::jlimit (0, fine_max, fine);
}
} // namespace qdk_midi::TuningData
