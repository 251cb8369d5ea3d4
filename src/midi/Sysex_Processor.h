#pragma once

#include <atomic>

namespace qdk_midi
{
class Parameter;

/** The SysEx processor as far as the parameter model uses it: the eight-bit default of new
    parameters and the fallback conversion of a value read from a patch image. The codec itself
    belongs to the SysEx engine, which extends this class.
*/
class Sysex_Processor
{
public:
    virtual ~Sysex_Processor() = default;

    /** Called for a patch-image value that converted outside the parameter's range; the generic
        processor keeps the converted value.
    */
    virtual int convert_fallback (const Parameter&, int /*raw*/, int converted) { return converted; }

    std::atomic<bool> eight_bit{false};
};
} // namespace qdk_midi
