#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qdk_midi
{
class Parameter;

/** The position 0..1 of a value in the parameter's range, as the host sees it: 0 for the minimum,
    and 0 for anything that falls outside the range (an empty range included). Any thread.
*/
float host_position (const Parameter& parameter, int value);

/** The host parameter a parameter has been given, or null. */
juce::AudioProcessorParameter* get_host_parameter (const Parameter& parameter);

/** While one exists on a thread, host parameters set on that thread only take the value into their
    parameter: nothing is sent to the instrument. A restored state brings back the values the host
    saw this way, after the restored patch has been sent whole.
*/
class Scoped_Host_Restore
{
public:
    Scoped_Host_Restore();
    ~Scoped_Host_Restore();

    static bool is_active() noexcept;

private:
    const bool previous;
    JUCE_DECLARE_NON_COPYABLE (Scoped_Host_Restore)
};

/** The part every host parameter shares: the parameter it stands for.

    The host may set a host parameter on its own threads while a rebuild of the set points it at
    the rebuilt parameter, hence the atomic pointer. A rebuilt set keeps the parameters it replaced,
    so a pointer read just before the switch still refers to a live parameter.
*/
class VoxarelleHostParameter
{
public:
    explicit VoxarelleHostParameter (Parameter* p)
        : parameter (p)
    {
    }
    virtual ~VoxarelleHostParameter() = default;

    /** Not owned; null once the set has let go of this host parameter. */
    std::atomic<Parameter*> parameter;

protected:
    /** The host set this parameter to the given value: hands it to the parameter's set. */
    void forward_to_owner (const juce::AudioProcessorParameter& self, int value) const;

    /** The first maximumStringLength characters of the parameter's display name. */
    juce::String name_of (int maximumStringLength) const;
};

/** An integer host parameter. */
class VoxarelleHostInt : public juce::AudioParameterInt, public VoxarelleHostParameter
{
public:
    VoxarelleHostInt (Parameter* parameter, const juce::String& id, const juce::String& name, int min, int max,
                      int default_value, const juce::String& label);
    ~VoxarelleHostInt() override;

    juce::String getName (int maximumStringLength) const override { return name_of (maximumStringLength); }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    void set_range (int min, int max);

    juce::NormalisableRange<float> range;

protected:
    void valueChanged (int newValue) override;
};

/** An on/off host parameter, for lists whose two entries are "off" and "on". */
class VoxarelleHostBool : public juce::AudioParameterBool, public VoxarelleHostParameter
{
public:
    VoxarelleHostBool (Parameter* parameter, const juce::String& id, const juce::String& name, bool default_value);
    ~VoxarelleHostBool() override;

    juce::String getName (int maximumStringLength) const override { return name_of (maximumStringLength); }

protected:
    void valueChanged (bool newValue) override;
};

/** A host parameter that picks one of the parameter's value names. */
class VoxarelleHostChoice : public juce::AudioParameterChoice, public VoxarelleHostParameter
{
public:
    VoxarelleHostChoice (Parameter* parameter, const juce::String& id, const juce::String& name,
                         const juce::StringArray& choices, int default_index, const juce::String& label);
    ~VoxarelleHostChoice() override;

    juce::String getName (int maximumStringLength) const override { return name_of (maximumStringLength); }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    void set_range();

    juce::NormalisableRange<float> range;
    juce::StringArray choices;

protected:
    void valueChanged (int newValue) override;
};
} // namespace qdk_midi
