#include "midi/VMacro_Data.h"

#include "params/Parameter.h"

namespace qdk_midi
{
void VMacro_Data::set_name (const juce::String& new_name)
{
    custom_name = new_name.isNotEmpty();

    if (custom_name)
        name = new_name;

    update_label();
}

void VMacro_Data::update_label()
{
    const Parameter* only = nullptr;
    int count = 0;

    for (const auto& t : targets)
    {
        if (t.parameter != nullptr)
        {
            only = t.parameter;
            ++count;
        }
    }

    const juce::String number (index + 1);

    // Without a destination the macro does nothing, and says so even when the user named it.
    if (count == 0)
        name = "[V-Macro " + number + "]";
    else if (custom_name)
        return;
    else if (count == 1)
        name = only->names.display_name;
    else
        name = "V-Macro " + number;
}
} // namespace qdk_midi
