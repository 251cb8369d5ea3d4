#pragma once

#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"

namespace qdk_gui
{
/** A panel that shows one of several pages, with a row of numbered buttons to switch between them.
    What a page is and how it is shown is the subclass's business (show_page).
*/
class UIComponent_Paged : public UIComponent_Base, public juce::Button::Listener
{
public:
    using UIComponent_Base::UIComponent_Base;
    ~UIComponent_Paged() override;

    /** Shows the page; the subclass decides what that means. */
    virtual void show_page (int page) = 0;

    /** Back to the first page with n pages; two or more get numbered buttons, "1" switched on. */
    void set_page_count (int n);
    /** Shares the area's width equally among the page buttons; nothing with fewer than two pages. */
    void layout_page_buttons (juce::Rectangle<int> area);
    /** Hides every child of the component. */
    static void hide_pages (juce::Component& component);

    void buttonClicked (juce::Button* button) override;

    static constexpr int page_radio_group = 1;

    int page_count = 0;
    int current_page = 0;
    juce::OwnedArray<MyTextButton> page_buttons;
};
} // namespace qdk_gui
