/*
 * Switches a parameter set's exclusion mode and the matching settings flag together, storing the
 * exclusions once the mode is off.
 */
#include "gui/perform/ExclusionEditing.h"

#include "app/AppState.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
constexpr int random_kind = 1;
}

void set_exclusion_editing (qdk_midi::Parameters* set, qdk_app::AppState* settings, int kind, bool on)
{
    // A kind other than 1 takes the morph side.
    const bool random = kind == random_kind;

    if (set != nullptr)
    {
        set->set_exclusion_mode (on ? set : nullptr, on, kind);
        if (!on)
            set->save_rand_morph_exclusions (random);
    }

    if (settings != nullptr)
        (random ? settings->rand_select_mode : settings->morph_select_mode) = on;
}
} // namespace qdk_gui
