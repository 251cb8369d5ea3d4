#pragma once

#include "params/Parameter.h"

#include <vector>

namespace vx_test
{
/** A bound control that records the destination marks and dirty marks it was told to show. */
class Recording_Control : public juce::Component, public qdk_midi::Parameter::Control_Interface
{
public:
    void set_value (int, bool) override {}
    void show_value (int) override {}
    bool is_selectable() override { return true; }
    void show_mark() override {}
    void set_mapping_selection (qdk_app::Mapping_Interface*, int, bool) override {}
    void show_marker (bool, double) override {}
    void show_destination() override { ++destinations; }
    void show_dirty (bool d) override { dirty_calls.push_back (d); }
    juce::Slider* get_slider() override { return nullptr; }

    std::vector<bool> dirty_calls;
    int destinations = 0;
};
} // namespace vx_test
