/*
 * Paints a plain status panel: a title, the state of the synthesizer's MIDI port, its input and
 * output names, and notices from the settings files. A timer polls instead of listening for
 * changes: each tick builds the text lines afresh and compares them with the ones last kept.
 * Painting reads only the kept lines and notices, never the MIDI objects. The line order is shared
 * knowledge: title first, state second, then the two ports.
 */
#include "audio_app/StartupPlaceholder.h"

#include "app/SettingsFiles.h"
#include "audio_app/AppState.h"
#include "audio_app/AudioApp_Base.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"

namespace qdk_audio_app
{
namespace
{
// Port states as the MIDI engine sets them.
constexpr int state_connected = 0;
constexpr int state_no_input = 1;
constexpr int state_no_output = 2;
constexpr int state_no_input_b = 3;
constexpr int state_handshake_failed = 4;
constexpr int state_no_output_b = 5;
constexpr int state_sending_handshake = 6;

constexpr int title_height = 48;
constexpr int line_height = 28;
constexpr int margin = 24;

const juce::Colour background{0xff101010};
const juce::Colour title_colour{0xffffffff};
const juce::Colour text_colour{0xffc0c0c0};
const juce::Colour connected_colour{0xff40c040};
const juce::Colour failed_colour{0xffe04040};
const juce::Colour notice_colour{0xffffc040};
} // namespace

StartupPlaceholder::StartupPlaceholder (AudioApp_Base& owner)
    : app (owner)
{
    setName ("StartupPlaceholder");
    setOpaque (true);
    setSize (default_width, default_height);
    // Filled before the timer starts, so the first paint has its lines and the first tick has
    // something to compare with.
    shown = get_lines();
    notices = qdk_app::SettingsFiles::take_moved_aside_notices();
    startTimer (poll_ms);
}

StartupPlaceholder::~StartupPlaceholder() = default;

juce::String StartupPlaceholder::state_text (int state)
{
    switch (state)
    {
        case state_connected:
            return "Connected";
        case state_no_input:
        case state_no_input_b:
            return "Cannot open MIDI input";
        case state_no_output:
        case state_no_output_b:
            return "Cannot open MIDI output";
        case state_handshake_failed:
            return "No answer from the instrument";
        case state_sending_handshake:
            return "Connecting...";
        default:
            return "Not connected";
    }
}

// Both return paths give four lines in the same order, because paint() picks out the title and the
// state by index.
juce::StringArray StartupPlaceholder::get_lines() const
{
    juce::StringArray lines;
    auto* settings = app.get_own_app_state();
    lines.add (settings != nullptr ? settings->app_name : juce::String ("Voxarelle-Zorva"));

    auto* midi = app.get_midi_processor();
    auto* port = midi != nullptr ? midi->get_port (qdk_midi::MIDIProcessor::synth_port) : nullptr;

    if (port == nullptr)
    {
        // -1 matches no case in state_text(), so this reads "Not connected".
        lines.add (state_text (-1));
        lines.add ("MIDI in: " + juce::String (qdk_midi::MIDIPort::none_name));
        lines.add ("MIDI out: " + juce::String (qdk_midi::MIDIPort::none_name));
        return lines;
    }

    // May be null, so the name is read only behind a check; a closed side or an empty name shows
    // none_name instead.
    const auto* pair = port->get_selected();
    const auto or_none = [] (bool open, const juce::String& name)
    { return open && name.isNotEmpty() ? name : juce::String (qdk_midi::MIDIPort::none_name); };

    lines.add (state_text (port->get_state()));
    lines.add ("MIDI in: " +
               or_none (port->is_input_open() && pair != nullptr, pair != nullptr ? pair->input_name : ""));
    lines.add ("MIDI out: " +
               or_none (port->is_output_open() && pair != nullptr, pair != nullptr ? pair->output_name : ""));
    return lines;
}

void StartupPlaceholder::timerCallback()
{
    const auto more = qdk_app::SettingsFiles::take_moved_aside_notices();
    notices.addArray (more);

    // Notices are not among the lines, so new ones must force the repaint themselves.
    if (auto lines = get_lines(); lines != shown || !more.isEmpty())
    {
        shown = std::move (lines);
        repaint();
    }
}

// Runs one poll without waiting for the timer; with nothing changed, it requests no repaint.
void StartupPlaceholder::repaint_now()
{
    timerCallback();
}

void StartupPlaceholder::paint (juce::Graphics& g)
{
    // The component is opaque, so this fill has to cover all of it.
    g.fillAll (background);

    auto area = getLocalBounds().reduced (margin);
    g.setColour (title_colour);
    g.setFont (juce::Font ((float) title_height * 0.7f, juce::Font::bold));
    g.drawText (shown[0], area.removeFromTop (title_height), juce::Justification::centredLeft);

    const bool connected = shown[1] == state_text (state_connected);
    g.setFont (juce::Font ((float) line_height * 0.7f));

    for (int i = 1; i < shown.size(); ++i)
    {
        g.setColour (i == 1 ? (connected ? connected_colour : failed_colour) : text_colour);
        g.drawText (shown[i], area.removeFromTop (line_height), juce::Justification::centredLeft);
    }

    g.setColour (notice_colour);
    for (const auto& notice : notices)
    {
        // Each notice uses 14 + 56 = 70 pixels of height, enough for two lines of text.
        area.removeFromTop (line_height / 2);
        g.drawFittedText (notice, area.removeFromTop (2 * line_height), juce::Justification::topLeft, 2);
    }
}
} // namespace qdk_audio_app
