#pragma once

#include <juce_core/juce_core.h>

namespace qdk_app
{
/** What the application's services read of one synthesizer parameter. */
class Parameter_Interface
{
public:
    virtual ~Parameter_Interface() = default;

    virtual const juce::String& get_name() const = 0;
    virtual int get_group_order() const = 0;
    /** Any thread. */
    virtual bool is_awaiting_timeout() const = 0;
    /** Any thread. */
    virtual bool get_spare_flag() const = 0;
};
} // namespace qdk_app
