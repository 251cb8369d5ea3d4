/*
 * Keeps a row of radio buttons in step with the current page: set_page_count rebuilds the row, and
 * a click on a button stores its position and calls the subclass's show_page.
 */
#include "gui/panels/UIComponent_Paged.h"

namespace qdk_gui
{
UIComponent_Paged::~UIComponent_Paged()
{
    page_buttons.clear();
}

void UIComponent_Paged::set_page_count (int n)
{
    current_page = 0;
    page_count = n;
    // The array owns the buttons, so this deletes the old row.
    page_buttons.clear();

    if (n < 2)
        return;

    for (int i = 1; i <= n; ++i)
    {
        auto* button = page_buttons.add (new MyTextButton (juce::String (i)));
        button->setButtonText (juce::String (i));
        button->setRadioGroupId (page_radio_group);
        button->addListener (this);
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
    }

    // No notification is sent, so show_page does not run here; the caller shows the first page
    // itself. Captions count from 1 and positions from 0: button "3" leads to page 2.
    page_buttons.getFirst()->setToggleState (true, juce::dontSendNotification);
}

void UIComponent_Paged::buttonClicked (juce::Button* button)
{
    const int position = page_buttons.indexOf (dynamic_cast<MyTextButton*> (button));

    // The radio group also reports the button that went off.
    if (position < 0 || !button->getToggleState())
        return;

    current_page = position;
    show_page (position);
}

void UIComponent_Paged::layout_page_buttons (juce::Rectangle<int> area)
{
    if (page_count <= 1)
        return;

    juce::FlexBox row;
    for (auto* button : page_buttons)
        row.items.add (juce::FlexItem (*button).withFlex (1.0f, 1.0f, 0.0f));

    row.performLayout (area.toFloat());
}

void UIComponent_Paged::hide_pages (juce::Component& component)
{
    for (auto* child : component.getChildren())
        child->setVisible (false);
}
} // namespace qdk_gui
