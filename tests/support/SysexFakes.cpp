#include "support/SysexFakes.h"

#include <gtest/gtest.h>

namespace vx_test
{
using qdk_midi::Parameter;

MapPreset::MapPreset (qdk_midi::Sysex_Processor& processor_in)
    : processor (processor_in)
{
    // The image gets its layout only when the processor already has a buffer for block 1, sub 0,
    // so load the processor's buffers before making a preset.
    if (auto* layout = processor.get_buffer (1, 0))
        buffer.copy_layout (*layout);
}

void MapPreset::set_name (const juce::String& n, bool also_in_image)
{
    name = n;

    // With false, get_name and the name inside the image differ until something writes the image.
    if (also_in_image)
        buffer.set_name (n);
}

int MapPreset::get_int_for_part (const Parameter& p, int, const juce::String&) const
{
    auto it = values.find (p.name);
    // A parameter without a stored value reads as no_value, not as its default: "/amp/level" gives
    // no_value here, not 100, until it is set.
    return it == values.end() ? qdk_midi::no_value : it->second;
}

bool MapPreset::set_value (const Parameter& p, int v)
{
    auto it = values.find (p.name);
    // The first store counts as a change whatever the value: storing 5 twice returns true, then
    // false.
    const bool changed = it == values.end() || it->second != v;
    values[p.name] = v;
    return changed;
}

bool MapPreset::get_text (const Parameter& p, juce::String& text) const
{
    auto it = texts.find (p.name);

    if (it == texts.end())
        return false;

    // Reached only for a stored text; otherwise the caller's string stays as it was.
    text = it->second;
    return true;
}

int MapPreset::load_from_sysex_buffer()
{
    // The thread is noted so a test can check where decoding ran. Both maps are emptied first, or
    // values of an earlier image would pass for decoded ones.
    decoded_on = std::this_thread::get_id();
    values.clear();
    texts.clear();
    return processor.set_preset_from_sysex (this, &buffer, 1, false);
}

//==============================================================================
void FakeSysexEngine::log (const juce::String& text, bool force)
{
    const juce::ScopedLock sl (lock);

    if (monitoring || force)
        lines.push_back (text);
}

void FakeSysexEngine::log_diagnostic (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    diagnostics.push_back (text);
}

void FakeSysexEngine::log_sysex (const juce::uint8*, int, int, const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    sysex_texts.push_back (text);
}

void FakeSysexEngine::log_difference (const juce::String& text, int received, int previous)
{
    const juce::ScopedLock sl (lock);
    // Recorded whatever monitoring says, unlike log: text "Level" with 5 received and 3 before
    // becomes "Level [5/3]".
    lines.push_back (text + " [" + juce::String (received) + "/" + juce::String (previous) + "]");
}

bool FakeSysexEngine::send_sysex (int, const juce::uint8* data, int count)
{
    const juce::ScopedLock sl (lock);
    // The bytes are copied, so the record outlasts the caller's buffer. The port is not kept, and
    // the send reports success.
    sent.emplace_back (data, data + count);
    return true;
}

void FakeSysexEngine::output_cc (const Parameter& p, int value)
{
    const juce::ScopedLock sl (lock);
    controllers.emplace_back (p.name, value);
}

qdk_midi::TuningData::TuningTable* FakeSysexEngine::get_tuning_table (int index)
{
    auto it = tunings.find (index);
    // The pointer leads into the map itself, so changes made through it stay, and adding other
    // tables does not move it.
    return it == tunings.end() ? nullptr : &it->second;
}

int FakeSysexEngine::get_int_setting (const juce::String& key, int default_value) const
{
    auto it = int_settings.find (key);
    return it == int_settings.end() ? default_value : it->second;
}

void FakeSysexEngine::load_fetched_preset_gui (qdk_midi::Sysex_Preset& preset, int sysex_kind)
{
    const juce::ScopedLock sl (lock);
    // Event and thread id are added under the same lock here and in the two methods below, so
    // gui_events[i] happened on gui_threads[i].
    gui_events.push_back ("load " + preset.get_name (false) + " kind " + juce::String (sysex_kind));
    gui_threads.push_back (std::this_thread::get_id());
}

void FakeSysexEngine::update_host_all (int host_part)
{
    const juce::ScopedLock sl (lock);
    gui_events.push_back ("host " + juce::String (host_part));
    gui_threads.push_back (std::this_thread::get_id());
}

void FakeSysexEngine::post_fetch_to_main_gui()
{
    const juce::ScopedLock sl (lock);
    gui_events.push_back ("post fetch");
    gui_threads.push_back (std::this_thread::get_id());
}

std::vector<juce::String> FakeSysexEngine::texts_containing (const juce::String& fragment) const
{
    const juce::ScopedLock sl (lock);
    std::vector<juce::String> found;

    for (const auto& l : lines)
        if (l.contains (fragment))
            found.push_back (l);

    return found;
}

//==============================================================================
ImageLayout::ImageLayout()
    : parameters (std::make_unique<qdk_midi::Parameters> ("Image"))
{
    auto& s = *parameters;
    midi.sysex_processor = &sysex;
    midi.parameters = &s;
    s.set_midi_processor (&midi);
    s.add_sysex_template (1, 0, "Patch").configure (1, 0, image_length, name_offset, name_length, "Init");
    // The parameters below name no block or part of their own; these defaults tie them to the
    // template (1, 0) above.
    s.defaults.block_key = 1;
    s.defaults.block_sub = 0;
    s.defaults.part = 0;
    s.defaults.type = 1;
    s.defaults.section_number = 1;
    s.set_order_base (0);

    {
        Parameter p ("/patch/name");
        p.set_type (qdk_midi::Sysex_Type::name).set_sysex_offset (name_offset).add_to (s);
    }
    {
        Parameter p ("/osc/shape");
        p.set_range (0, 7, -1, -1, false).set_sysex_offset (10);
        p.midi.bit_first = 0;
        p.midi.bit_last = 2;
        p.add_to (s);
    }
    {
        Parameter p ("/osc/sync");
        p.set_range (0, 1, -1, -1, false).set_sysex_offset (10);
        // Shares byte 10 with "/osc/shape", which holds bits 0 to 2: shape 5 with sync on makes 5
        // + 8 = 13. A write to one must keep the other's bits.
        p.midi.bit_first = 3;
        p.add_to (s);
    }
    {
        Parameter p ("/lfo/depth");
        p.set_type (qdk_midi::Sysex_Type::signed_word_lsb_first).set_range (-100, 100, -1, -1, false);
        // The word takes bytes 12 and 13, which is why the next parameter starts at 14.
        p.set_sysex_offset (12).add_to (s);
    }
    {
        Parameter p ("/amp/level");
        p.set_max (127).set_default (100).set_sysex_offset (14).add_to (s);
    }
    {
        Parameter p ("/patch/notes");
        p.set_type (qdk_midi::Sysex_Type::text).set_sysex_offset (20);
        // Covers bytes 20 to 31, inside the 64-byte image and clear of the other fields.
        p.midi.text_length = 12;
        p.add_to (s);
    }

    engine.parameters = &s;
    sysex.set_midi_processor (&midi);
    sysex.set_engine (&engine);
    // Comes last, when the set holds its template and parameters and the processor knows its
    // engine.
    sysex.load_buffers (s);
}

Parameter& ImageLayout::get (const juce::String& name)
{
    auto* p = parameters->find_param (name);

    if (p == nullptr)
        ADD_FAILURE() << "no parameter " << name;

    return *p;
}
} // namespace vx_test
