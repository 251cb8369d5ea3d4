#pragma once

namespace qdk_app
{
class AppState;
}

namespace qdk_midi
{
class Parameters;
}

namespace qdk_gui
{
/** The exclusion editor of the randomiser (kind 1) or the morph panel (kind 2) switched on or
    off: the bound controls show and toggle which parameters take part, the settings' editing
    flag tells the section titles, and leaving stores the exclusions. Either pointer may be null.
*/
void set_exclusion_editing (qdk_midi::Parameters* set, qdk_app::AppState* settings, int kind, bool on);
} // namespace qdk_gui
