#pragma once

#include <juce_core/juce_core.h>

namespace qdk_midi
{
/** While one lives on a thread, the patches reset there to their defaults alone (a reset that
    neither sets parameters nor takes only dirty ones) take the defaults the first such reset
    gathered for the same parameter set, kind of patch, part and version.

    Gathering reads every parameter of the set, a cache miss or two apiece; a bank load resets a
    thousand patches against a set that does not change while it runs, so the loader gathers once.
    Only for work during which the set's parameters and their defaults stay as they are. Scopes
    may nest; the outermost one ends the sharing.
*/
class Preset_Defaults_Scope
{
public:
    Preset_Defaults_Scope();
    ~Preset_Defaults_Scope();

    /** True while a scope lives on the calling thread. */
    static bool is_active() noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (Preset_Defaults_Scope)
};
} // namespace qdk_midi
