/*
 * Carries values between the host's parameters and the program's own. A host change arrives in
 * valueChanged, where an integer is also mapped from the host range and checked, and goes through
 * forward_to_owner to the parameter's set, or straight into the parameter while a
 * Scoped_Host_Restore exists on the thread. host_position converts the other way, from a value to
 * 0..1. The integer and choice wrappers hold ranges of their own, which can change after
 * construction.
 */
#include "params/HostParameters.h"

#include "params/Parameter.h"
#include "params/Parameters.h"

#include <cmath>

namespace qdk_midi
{
namespace
{
constexpr int id_version_hint = 1;

float snap_to_integer (float start, float end, float v)
{
    return std::nearbyint (juce::jlimit (start, end, v)); // ties to even
}

/** A range of whole numbers start..end, rounding ties to even. */
juce::NormalisableRange<float> integer_range (float start, float end)
{
    juce::NormalisableRange<float> r (
        start, end, [] (float lo, float hi, float v) { return juce::jlimit (lo, hi, lo + (hi - lo) * v); },
        // In double, as the pushes compute a value's position, so that equal values compare equal.
        [] (float lo, float hi, float v)
        { return hi > lo ? (float) juce::jlimit (0.0, 1.0, ((double) v - lo) / ((double) hi - lo)) : 0.0f; },
        snap_to_integer);
    // The constructor that takes functions leaves the interval at zero.
    r.interval = 1.0f;
    return r;
}

// One flag per thread: a restore on one thread leaves host changes arriving on another to go their
// usual way.
thread_local bool restoring_host_values = false;
} // namespace

Scoped_Host_Restore::Scoped_Host_Restore()
    : previous (restoring_host_values)
{
    restoring_host_values = true;
}

Scoped_Host_Restore::~Scoped_Host_Restore()
{
    // Puts back the earlier state instead of false, so an inner scope that ends inside an outer
    // one does not end the restore.
    restoring_host_values = previous;
}

bool Scoped_Host_Restore::is_active() noexcept
{
    return restoring_host_values;
}

float host_position (const Parameter& parameter, int value)
{
    const int lo = parameter.midi.min, hi = parameter.midi.max; // read once: an effect's type may change them

    // An empty range returns here, before it could divide by zero. Otherwise a range of -64..63
    // puts value 0 at 64/127, about 0.504.
    if (value == lo || hi == lo)
        return 0.0f;

    const double x = ((double) value - (double) lo) / ((double) hi - (double) lo);
    return x >= 0.0 && x <= 1.0 ? (float) x : 0.0f;
}

juce::AudioProcessorParameter* get_host_parameter (const Parameter& parameter)
{
    return static_cast<juce::AudioProcessorParameter*> (parameter.host_parameter);
}

//==============================================================================
void VoxarelleHostParameter::forward_to_owner (const juce::AudioProcessorParameter& self, int value) const
{
    // Loaded once, since another thread may change the pointer between the null test and its use.
    auto* p = parameter.load();

    if (p == nullptr || p->owner == nullptr)
        return;

    if (restoring_host_values)
    {
        p->set_val (value, true);
        return;
    }

    // The set takes a position, not a value: for a range of 0..127, value 127 goes out as 1.0.
    p->owner->audioProcessorParameterChanged (nullptr, self.getParameterIndex(), host_position (*p, value));
}

juce::String VoxarelleHostParameter::name_of (int maximumStringLength) const
{
    auto* p = parameter.load();
    return p != nullptr ? p->names.display_name.substring (0, maximumStringLength) : juce::String();
}

//==============================================================================
VoxarelleHostInt::VoxarelleHostInt (Parameter* p, const juce::String& id, const juce::String& name, int min, int max,
                                    int default_value, const juce::String& label)
    : juce::AudioParameterInt (juce::ParameterID (id, id_version_hint), name, min, max, default_value,
                               juce::AudioParameterIntAttributes().withLabel (label))
    , VoxarelleHostParameter (p)
{
    // The framework converts through getNormalisableRange, which returns this object's range;
    // until this call that is the default 0..1.
    set_range (min, max);
}

VoxarelleHostInt::~VoxarelleHostInt() = default;

void VoxarelleHostInt::set_range (int min, int max)
{
    range = integer_range ((float) min, (float) max);
}

void VoxarelleHostInt::valueChanged (int v)
{
    auto* p = parameter.load();

    if (p == nullptr || p->owner == nullptr)
        return;

    const int lo = p->midi.min, hi = p->midi.max;
    const int host_lo = p->midi.host_lo, host_hi = p->midi.host_hi;

    // A host range maps onto the parameter's range (the edition only sets one of the same span).
    if (host_lo != -1)
    {
        // With host range 0..1024 and parameter range -512..512, host value 256 becomes 0.25 *
        // 1024 - 512 = -256. Anything outside the host range counts as 0, which the test below
        // still drops when the parameter's range leaves 0 out.
        if (v < host_lo || v > host_hi || host_hi == host_lo)
            v = 0;
        else
            v = (int) ((double) (v - host_lo) / (double) (host_hi - host_lo) * ((double) hi - (double) lo) + lo);
    }

    if (v < lo || v > hi)
        return;

    forward_to_owner (*this, v);
}

//==============================================================================
VoxarelleHostBool::VoxarelleHostBool (Parameter* p, const juce::String& id, const juce::String& name,
                                      bool default_value)
    : juce::AudioParameterBool (juce::ParameterID (id, id_version_hint), name, default_value)
    , VoxarelleHostParameter (p)
{
}

VoxarelleHostBool::~VoxarelleHostBool() = default;

void VoxarelleHostBool::valueChanged (bool b)
{
    forward_to_owner (*this, b ? 1 : 0);
}

//==============================================================================
VoxarelleHostChoice::VoxarelleHostChoice (Parameter* p, const juce::String& id, const juce::String& name,
                                          const juce::StringArray& choices_in, int default_index,
                                          const juce::String& label)
    : juce::AudioParameterChoice (juce::ParameterID (id, id_version_hint), name, choices_in, default_index,
                                  juce::AudioParameterChoiceAttributes().withLabel (label))
    , VoxarelleHostParameter (p)
    , choices (choices_in)
{
    set_range();
}

VoxarelleHostChoice::~VoxarelleHostChoice() = default;

void VoxarelleHostChoice::set_range()
{
    // Five choices give 0..4; one or none gives 0..0, where every position converts to 0. Has to
    // run again whenever choices changes.
    range = integer_range (0.0f, (float) juce::jmax (0, choices.size() - 1));
}

void VoxarelleHostChoice::valueChanged (int i)
{
    forward_to_owner (*this, i);
}
} // namespace qdk_midi
