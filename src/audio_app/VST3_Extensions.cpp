#include "audio_app/VST3_Extensions.h"

// The wrapper's MIDI-controller parameters, whose ids the mapping below must repeat, exist only
// with its controller emulation on and its default parameter ids.
#if defined(JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS) && !JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS
#error "The plug-in's MIDI mapping needs the VST3 wrapper's controller parameters"
#endif
#if defined(JUCE_FORCE_USE_LEGACY_PARAM_IDS) && JUCE_FORCE_USE_LEGACY_PARAM_IDS
#error "Legacy parameter ids move the VST3 wrapper's controller parameters"
#endif

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra", "-Wshadow",
                                     "-Wdeprecated-copy-dtor", "-Wsign-conversion")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>

namespace qdk_audio_app
{
namespace
{
static_assert (VST3_Extensions::mapped_controllers == Steinberg::Vst::kCountCtrlNumber);

/** The MIDI mapping handed to the host. It holds no state, so each query gets its own object,
    which lives as long as the host keeps a reference, even past the processor.
*/
class Midi_Mapping final : public Steinberg::Vst::IMidiMapping
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Vst::IMidiMapping_iid) ||
            Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown_iid))
        {
            addRef();
            *obj = static_cast<Steinberg::Vst::IMidiMapping*> (this);
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    Steinberg::tresult PLUGIN_API getMidiControllerAssignment (Steinberg::int32 bus, Steinberg::int16 channel,
                                                               Steinberg::Vst::CtrlNumber controller,
                                                               Steinberg::Vst::ParamID& id) override
    {
        const auto parameter = VST3_Extensions::controller_parameter (bus, channel, controller);

        if (!parameter.has_value())
            return Steinberg::kResultFalse;

        id = *parameter;
        return Steinberg::kResultTrue;
    }

private:
    std::atomic<Steinberg::uint32> references{1};
};
} // namespace

std::optional<std::uint32_t> VST3_Extensions::controller_parameter (int bus, int channel, int controller)
{
    if (bus != 0 || !juce::isPositiveAndBelow (channel, midi_channels) ||
        !juce::isPositiveAndBelow (controller, mapped_controllers))
        return {};

    return controller_parameter_base + (std::uint32_t) (channel * mapped_controllers + controller);
}

std::int32_t VST3_Extensions::queryIEditController (const Steinberg::TUID iid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Vst::IMidiMapping_iid))
    {
        // Handed over with one reference, which the host releases.
        *obj = static_cast<Steinberg::Vst::IMidiMapping*> (new Midi_Mapping());
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}
} // namespace qdk_audio_app
