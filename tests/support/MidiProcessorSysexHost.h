#pragma once

#include "editions/zorva/ZorvaSysexProcessor.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace vx_test
{
/** The edition SysEx processor's surroundings taken from a real MIDI processor, until the edition's
    own MIDI processor provides them: messages go out through the processor's port 0, a fetched
    patch for the edited patch is decoded into the processor's parameter set on the message thread,
    and an upload of the patch buffer takes a fresh encode of that set.
*/
class MidiProcessorSysexHost : public qdk_vx::Zorva::Sysex_Host
{
public:
    MidiProcessorSysexHost (qdk_midi::MIDIProcessor& p, qdk_midi::Parameters& s)
        : processor (&p)
        , set (&s)
    {
    }

    /** A host for a SysEx processor that its MIDI processor is built with: bind it before any
        message goes out or comes in.
    */
    MidiProcessorSysexHost() = default;

    void bind (qdk_midi::MIDIProcessor& p, qdk_midi::Parameters& s)
    {
        processor = &p;
        set = &s;
    }

    void attach (qdk_vx::Zorva::Sysex_Processor* p) { sysex = p; }

    void send_sysex (const Bytes& message) override
    {
        if (processor != nullptr)
            processor->send_sysex (0, message);
    }

    void send_program_change (int bank, int program) override
    {
        if (processor != nullptr)
            processor->send_program_change (bank, program, 1, true);
    }

    void log (const juce::String& text) override
    {
        if (processor != nullptr)
            processor->log (text, false);
    }
    void monitor (const juce::String&) override {}
    void monitor_sysex (bool, const Bytes&, const juce::String&) override {}

    juce::var get_setting (const juce::String&, const juce::var& default_value) override { return default_value; }
    bool get_flag (const juce::String& name) override { return name == "os_2.0"; }

    void load_into_library (int, const Bytes&) override {}

    /** Decodes on the message thread, which owns the parameters. MIDI input thread. */
    void load_into_edited_patch (const Bytes& image) override
    {
        {
            std::lock_guard lock (mutex);
            last_edited = image;
        }
        std::weak_ptr<int> token = alive;
        juce::MessageManager::callAsync (
            [this, token, image]
            {
                if (token.expired() || sysex == nullptr)
                    return;
                sysex->apply_sysex_to_parameters (set, qdk_vx::Zorva::Sysex_Processor::patch_part, image.data(), false,
                                                  false, true);
                std::lock_guard lock (mutex);
                ++edited_loads;
            });
    }

    Bytes get_patch_image (bool, int, bool) override { return get_buffer_image(); }

    /** Encodes the set as it stands. */
    Bytes get_buffer_image() override
    {
        if (sysex == nullptr)
            return {};
        auto* buffer = sysex->get_buffer (qdk_vx::Zorva::Sysex_Processor::patch_part, 0);
        if (buffer == nullptr || !buffer->has_image())
            return {};
        Bytes image ((size_t) buffer->length, 0);
        sysex->store_sysex (set, qdk_vx::Zorva::Sysex_Processor::patch_part, image.data(), false, false);
        return image;
    }

    /** The last image a fetch handed over for the edited patch. */
    Bytes get_last_edited() const
    {
        std::lock_guard lock (mutex);
        return last_edited;
    }

    int get_edited_loads() const
    {
        std::lock_guard lock (mutex);
        return edited_loads;
    }

private:
    qdk_midi::MIDIProcessor* processor = nullptr;
    qdk_midi::Parameters* set = nullptr;
    qdk_vx::Zorva::Sysex_Processor* sysex = nullptr;
    std::shared_ptr<int> alive = std::make_shared<int> (0);
    mutable std::mutex mutex;
    int edited_loads = 0;
    Bytes last_edited;
};
} // namespace vx_test
