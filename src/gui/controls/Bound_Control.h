#pragma once

#include "params/Parameter.h"

namespace qdk_gui
{
/** A control's side of its parameter binding. The mapping selection goes to the control's mapping
    mix-in and the parameter may choose the control when the control is mappable; marks, markers,
    destinations and dirty marks show nothing unless a control overrides them.
*/
template <typename Control> class Bound_Control : public qdk_midi::Parameter::Control_Interface
{
public:
    bool is_selectable() override { return self().mappable; }
    void set_mapping_selection (qdk_app::Mapping_Interface* target, int type, bool selected) override
    {
        self().set_mapping_target (target, type, selected);
    }
    void show_mark() override {}
    void show_marker (bool, double) override {}
    void show_destination() override {}
    void show_dirty (bool) override {}

private:
    Control& self() { return static_cast<Control&> (*this); }
};
} // namespace qdk_gui
