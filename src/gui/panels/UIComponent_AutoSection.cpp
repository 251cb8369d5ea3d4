#include "gui/panels/UIComponent_AutoSection.h"

#include "gui/panels/SynthMain_Interface.h"

namespace qdk_gui
{
SectionOptions UIComponent_AutoSection::numbered (SectionOptions options, int instance_index)
{
    options.instance_index = instance_index;
    options.first_instance_number = 1;
    options.number_in_title = true;
    options.number_in_prefix = true;
    options.space_before_number = true;
    return options;
}

UIComponent_AutoSection::UIComponent_AutoSection (SynthMain_Interface& owner_in, const juce::String& prefix_in,
                                                  int instance_index, int instance_count_in,
                                                  const juce::String& title_in, int section_id_in,
                                                  SectionOptions options_in)
    : UIComponent_Section (owner_in, prefix_in, title_in, section_id_in, numbered (options_in, instance_index))
    , instance_count (instance_count_in)
{
}

UIComponent_AutoSection::~UIComponent_AutoSection()
{
    cancelPendingUpdate();
}

void UIComponent_AutoSection::create_instance_buttons (bool relayout)
{
    juce::StringArray names{"Auto"};
    for (int i = 1; i <= instance_count; ++i)
        names.add (juce::String (i));

    set_header_buttons (names, relayout, {}, true, false, -1);

    // A vertical header lists the choices in the section menu and has no buttons.
    if (custom_buttons.isEmpty())
        return;

    if (auto* own = custom_buttons[options.instance_index + 1])
        own->setToggleState (true, juce::dontSendNotification);

    custom_buttons[0]->setClickingTogglesState (true);
    custom_buttons[0]->setToggleState (auto_on, juce::dontSendNotification);
}

void UIComponent_AutoSection::set_auto (bool value)
{
    auto_on = value;

    if (!custom_buttons.isEmpty())
        custom_buttons[0]->setToggleState (value, juce::dontSendNotification);
}

void UIComponent_AutoSection::custom_button_pressed (int index, bool state)
{
    if (owner != nullptr)
        owner->show_section (base_prefix, index - 1, state);
}

void UIComponent_AutoSection::follow_parameter (qdk_midi::Parameter& p)
{
    // May run on the thread that reported the change: only flags and the path are read here. A
    // change the instrument made brings the instance up (its mark counts once), as does a value
    // awaited with a time-out. Incoming values are not given that time-out: while it runs, a panel
    // drops the user's next move of the same control.
    const bool from_instrument = p.names.changed_by_instrument.exchange (false);

    if (auto_on && (from_instrument || p.awaiting_device.load()) && p.path.startsWith (base_prefix))
        triggerAsyncUpdate();
}

void UIComponent_AutoSection::handleAsyncUpdate()
{
    if (owner != nullptr)
        owner->show_section (base_prefix, options.instance_index, false);
}

UIComponent_AutoSection::Instance_Request UIComponent_AutoSection::instance_of_path (const juce::String& path)
{
    auto s = path.substring (1);
    if (const int slash = s.indexOfChar ('/'); slash >= 0)
        s = s.substring (0, slash);

    int k = -1;
    for (int i = 0; i < s.length(); ++i)
    {
        if (juce::CharacterFunctions::isDigit (s[i]))
        {
            k = i;
            break;
        }
    }

    int index = -1;
    if (k >= 0)
    {
        // Instance numbers are short; a longer run of digits is read no further than fits an int.
        constexpr int max_digits = 9;
        int end = k;
        while (end < s.length() && end - k < max_digits && juce::CharacterFunctions::isDigit (s[end]))
            ++end;
        index = s.substring (k, end).getIntValue() - 1;
    }

    const auto base = index == -1 ? s : s.substring (0, k);
    return {"/" + base, index};
}

void UIComponent_AutoSection::go_to_control (qdk_midi::Parameter& p)
{
    const auto request = instance_of_path (p.path);

    if (owner != nullptr)
        owner->show_section (request.prefix, request.instance, true);

    flash_control (p);
}
} // namespace qdk_gui
