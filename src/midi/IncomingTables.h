#pragma once

namespace juce
{
class Component;
} // namespace juce

namespace qdk_midi
{
class MIDIPort;
class MIDIProcessor;
class Parameter;

/** Enters the parameter at its slots in the port's tables of incoming MIDI, bound to the control
    unless it is null. A slot the parameter holds already without a control takes the control; a
    slot of another parameter, or one bound to a control, refuses. Answers whether every slot took it.
*/
bool enter_in_tables (MIDIProcessor& processor, MIDIPort& port, Parameter& param, juce::Component* control, int channel,
                      bool pair_flag);

/** Enters a parameter that takes MIDI in the synthesizer port's tables without a control, on its
    part's channel, so that a value heard from the instrument reaches it whether or not a control
    shows it. A parameter whose channel is its panel's is left to the panel.
*/
bool enter_parameter (MIDIProcessor& processor, Parameter& param);

/** Enters every parameter of the processor's set (enter_parameter); the set's builds call it. */
void enter_parameters (MIDIProcessor& processor);
} // namespace qdk_midi
