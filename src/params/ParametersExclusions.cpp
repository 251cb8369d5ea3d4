// The selection mode in which a click on a control includes or excludes its parameter from
// randomise and morph, and clearing dirty marks.

#include "params/Parameters.h"

namespace qdk_midi
{
namespace
{
// Switches the controls of the set in and out of a click-to-select mode and records what the
// clicks choose. Entering the mode hands each selectable control its current include flag, and
// control_selected writes the new state back to that flag.
constexpr int exclusion_random = 1, exclusion_morph = 2;
constexpr auto morph_bar_name = "MorphBar";
} // namespace

void Parameters::set_exclusion_mode (qdk_app::Mapping_Interface* target, bool on, int type)
{
    for (auto* p : params)
    {
        if (p == nullptr || p->control == nullptr)
            continue;

        if (type == exclusion_morph && p->control->getName() == morph_bar_name)
            continue;

        auto* control = dynamic_cast<Parameter::Control_Interface*> (p->control);

        if (control == nullptr || !control->is_selectable())
            continue;

        // A parameter barred from random has its control disabled while either mode is on, and
        // enabled on leaving whatever its state was before.
        if ((type == exclusion_random || type == exclusion_morph) && !p->random_allowed)
            p->control->setEnabled (!on);

        // Any type other than these two starts with nothing selected.
        const bool selected = type == exclusion_random  ? p->random_include.load()
                              : type == exclusion_morph ? p->morph_include.load()
                                                        : false;
        control->set_mapping_selection (on ? target : nullptr, type, selected);
        p->control->repaint();
    }
}

bool Parameters::control_selected (juce::Component* control, MappingMode mode, int value, int)
{
    if (auto* p = find_param_by_control (control))
    {
        if (mode == MappingMode::randomise)
            p->random_include = value == 1;
        else if (mode == MappingMode::morph)
            p->morph_include = value == 1;
    }

    // The result is false even when a flag was written, so it does not tell whether a parameter
    // was found.
    return false;
}

int Parameters::clear_dirty (bool do_it)
{
    if (!do_it)
        return 0;

    // Dirty parameters outside the current block keep their mark.
    for (auto* p : params)
        if (p != nullptr && is_in_current_block (*p) && p->is_dirty())
            p->dirty = false;

    return 0;
}
} // namespace qdk_midi
