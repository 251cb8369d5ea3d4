#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/SelectionComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace qdk_gui
{
/** A text button for the touch layouts that opens a numbered grid beside itself, shows the
    chosen item as its caption and tells its owner of the choice.
*/
class TouchSelectButton : public juce::TextButton, public SelectionComponent::Listener
{
public:
    explicit TouchSelectButton (const juce::String& name);
    ~TouchSelectButton() override;

    /** Items "1" to "64" on an 8 x 8 grid, the first chosen. */
    void init_number_grid();
    void set_font_height (int height);

    /** Refreshes the grid's colours from the owner and places it for opening; false without a
        pop-up parent.
    */
    bool prepare_grid();
    /** Opens the grid: prepare_grid, then shown and modal. */
    void clicked() override;

    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;

    SelectionComponent& get_grid() noexcept { return grid; }

    static constexpr int number_grid_size = 8;
    static constexpr int number_item_count = 64;

    juce::Component* reference = nullptr;
    SelectionComponent::Listener* owner = nullptr;
    juce::Component* popup_parent = nullptr;
    int offset_x = 0, offset_y = 0;

private:
    SelectionComponent grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TouchSelectButton)
};

/** The selector bar: a flex tree of entries (text buttons in one radio group, combo boxes and
    touch selector buttons) that selects and enables entries by their text and reports clicks on
    entry buttons to one listener. The entries stay owned by whoever created them.
*/
class Selector_Base : public juce::Component, public SelectionComponent::Listener, public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selector_button_clicked (juce::Button* button) = 0;
        /** The owner fills a selector with entries; the selector never calls it. */
        virtual void create_selector (Selector_Base&, std::vector<MyTextButton*>, std::vector<MyTextButton*>,
                                      std::vector<MyTextButton*>, bool)
        {
        }
    };

    explicit Selector_Base (juce::Colour background);
    ~Selector_Base() override;

    /** A nested box for entry groups, owned by the selector until clear_entries. */
    juce::FlexBox& make_box();

    /** Adds one entry subtree and answers how many entries it holds (buttons, combo boxes, touch
        selector buttons). The fourth argument is not used.
    */
    int add_entries (const juce::FlexItem& item, int radio_group, juce::Colour colour, int, bool append_to_top);
    void clear_entries();
    /** Depth first in item order; stops at the first call that answers true. */
    bool visit_entries (const std::function<bool (juce::Component*)>& fn) const;
    bool select (const juce::String& name, bool notify, bool off);
    bool select_button (juce::Button* button, bool notify = false);
    bool is_selected (const juce::String& name) const;
    bool enable (const juce::String& name, bool enabled);
    bool enable (juce::TextButton* button, bool enabled);

    void selection_clicked (SelectionComponent*, int, const juce::String&, juce::ModifierKeys) override {}
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    static constexpr float entry_darken_amount = 0.8f;
    /** The colour of the bar's entries, which a page's own row of entries takes too. */
    static constexpr juce::uint32 default_entry_colour = 0xff555555;

    int owner_size = 0;
    int owner_gap = 5;
    int owner_value = -1;
    int owner_height = 40;
    int font_height = 15;
    /** Not owned; weak, as the owner may delete an entry before the selector. */
    std::vector<juce::Component::SafePointer<MyTextButton>> entry_buttons;
    std::map<juce::String, Listener*> entry_listeners;
    juce::Colour background_colour;
    Listener* listener = nullptr;
    juce::Button* last_clicked = nullptr;
    juce::FlexBox layout;

private:
    static bool visit (const juce::FlexBox& box, const std::function<bool (juce::Component*)>& fn);

    juce::OwnedArray<juce::FlexBox> layout_boxes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Selector_Base)
};
} // namespace qdk_gui
