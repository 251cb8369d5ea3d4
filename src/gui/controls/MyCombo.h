#pragma once

#include "gui/controls/Bound_Control.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/controls/Touch_Base.h"
#include "gui/controls/UIControl.h"
#include "params/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qdk_gui
{
class LabeledControl;
/** The system's combo box: the mapping mix-in, mapping-selection colours, the mapping menu, an
    optional name label, and the layout values the look-and-feel reads.
*/
class MyCombo : public juce::ComboBox, public UIControl
{
public:
    explicit MyCombo (const juce::String& name = {});
    ~MyCombo() override;

    virtual bool is_label_on_left() const { return !label_on_top; }
    virtual int get_label_size() const { return label_size; }
    virtual bool has_name_label() const { return name_label_enabled && name_label != nullptr; }

    void set_mapping_target (qdk_app::Mapping_Interface* target, int mode, bool selected) override;
    void set_mapping_selected (bool selected) override
    {
        mapping_selected = selected;
        update_mapping_colours();
    }
    void update_mapping_colours();

    /** The range of item positions. */
    int get_int_a() override { return 0; }
    int get_int_b() override { return getNumItems() - 1; }

    void set_name_label_text (const juce::String& text);
    /** Creates the name label above the combo (label_size is what get_label_size answers). */
    void show_name_label (int size, int font_height);
    void show_name_label_left (int size, int font_height);
    /** Background from the stored colour, text in its contrast colour. */
    void apply_stored_colour();

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    static constexpr juce::uint32 default_background = 0xff202020;
    static constexpr juce::uint32 dimmed_text = 0xff808080;

    /** False: the look-and-feel draws the plain embedded form (no arrow) of a slider's choice combo. */
    bool standard_look = true;
    std::unique_ptr<MyLabel> name_label;
    bool name_label_visible = false;
    /** -1: the combo's width; the look-and-feel offsets a left label's text by it. */
    int name_label_width = -1;
    int label_size = 15;
    /** The two layout values the look-and-feel's combo drawing reads: the gap under a name label
        above the box, and a fixed box height (-1: from the font or the combo).
    */
    int extra_height = 2;
    int box_height = -1;
    bool label_on_top = true;
    bool name_label_enabled = true;
    juce::String name_label_text;
    int label_font_height = 15;
    juce::Colour stored_colour{0xff000000};
    bool use_stored_colour = false;

private:
    /** The look-and-feel the box's text label was last made with (only compared, never used). */
    const juce::LookAndFeel* label_made_with = nullptr;
};

/** A combo box whose choices open as the framework's drop-down, as a nested menu built from
    "group/entry" texts, or as a pop-up grid that it keeps in step with its own selection.
*/
class MultiCombo : public MyCombo,
                   public SelectionComponent::Listener,
                   public juce::ComboBox::Listener,
                   public Touch_Base,
                   public Bound_Control<MultiCombo>
{
public:
    /** Asked, per modifier state of the opening press, whether the grid may open. */
    class Grid_Permission
    {
    public:
        virtual ~Grid_Permission() = default;
        virtual bool allow_plain() = 0;
        virtual bool allow_shift() = 0;
        virtual bool allow_ctrl() = 0;
    };

    struct Menu_Item
    {
        juce::String text;
        int id = 0;
    };

    using Items_Provider = std::function<std::pair<juce::StringArray, juce::String>()>;

    MultiCombo (const juce::String& name = {}, int columns = 0, int rows = 0, juce::Component* popup_parent = nullptr,
                const SelectionComponent::Options& options = {});
    ~MultiCombo() override;

    //==============================================================================
    /** The nested menu of menu_items and group_rules, as showPopup shows it. */
    juce::PopupMenu build_menu() const;
    /** What a nested-menu result does: selects the entry whose id + 1 is result, silently. */
    void menu_result (int result);

    void showPopup() override;
    /** The grid path of showPopup: installs, places, shows and makes the grid modal. */
    void open_grid_popup();
    /** Installs the items and colours and places the grid for opening, without showing it.
        Answers false when the permission object refused.
    */
    bool prepare_grid_popup();
    /** Where the grid opens in its holder, before it is shrunk to fit. */
    juce::Point<int> grid_position() const;
    /** Closes the grid pop-up that is open anywhere in the program (result 0). */
    static void close_open_grid();
    static MultiCombo* get_open_grid_owner();

    void item_selected (SelectionComponent* grid, int index, const juce::String& text);
    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    void set_item_list (const juce::StringArray& items, const juce::String& text);
    void set_owner (juce::Component* owner, juce::Component* holder);
    void set_popup_parent (juce::Component* component);
    void set_items (int columns, int rows, const juce::StringArray& items, const SelectionComponent::Options& options);
    void set_number_items (int columns, int rows, const SelectionComponent::Options& options, int count);
    void setup (juce::Component* owner, int columns, int rows, const juce::StringArray& items,
                const SelectionComponent::Options& options);
    void setup_numbered (juce::Component* owner, int columns, int rows, const SelectionComponent::Options& options,
                         int count);
    void set_on_item_selected (std::function<bool (int, const juce::String&)> callback);
    void set_popup_presenter (std::function<void (std::function<void (bool)>)> presenter);
    void set_on_select (SelectionComponent::Colour_Source source);

    int get_label_size() const override;
    /** The labelled control this combo box sits in, or null. */
    const LabeledControl* labelled_owner() const;
    bool is_label_on_left() const override;
    bool has_name_label() const override;

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void timerCallback (int id) override { Touch_Base::timerCallback (id); }

    void set_value (int value, bool notify) override;
    void show_value (int) override {}
    juce::Slider* get_slider() override { return nullptr; }

    int get_int_b() override { return getNumItems() - 1; }

    //============================================================================== the box's items
    /* These stand in for the framework box's own: a list that waits to be filled in (see
       fill_when_used) answers as the filled box would, and goes in first where the answer needs it.
    */
    int getNumItems() const;
    juce::String getItemText (int index) const;
    int getItemId (int index) const;
    int indexOfItemId (int item_id) const;
    int getSelectedId() const;
    int getSelectedItemIndex() const;
    void setSelectedId (int item_id, juce::NotificationType notification = juce::sendNotificationAsync);
    void setSelectedItemIndex (int index, juce::NotificationType notification = juce::sendNotificationAsync);
    void setText (const juce::String& text, juce::NotificationType notification = juce::sendNotificationAsync);
    void clear (juce::NotificationType notification = juce::sendNotificationAsync);
    void addItem (const juce::String& text, int item_id);
    void addItemList (const juce::StringArray& items, int first_item_id);
    void addSeparator();
    void addSectionHeading (const juce::String& heading);
    void setItemEnabled (int item_id, bool enabled);
    bool isItemEnabled (int item_id) const;
    void changeItemText (int item_id, const juce::String& text);
    juce::PopupMenu* getRootMenu();
    const juce::PopupMenu* getRootMenu() const;
    juce::Value& getSelectedIdAsValue();
    /** The selection's value for listening to and comparing with, without filling a waiting list:
        a waiting box holds its first item's id there as the filled box does. Whatever writes to
        the value or refers it elsewhere takes getSelectedIdAsValue.
    */
    juce::Value& selection_value_to_hear();
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /** True while a list waits to be filled in. */
    bool is_fill_pending() const noexcept { return pending_list != nullptr; }

    SelectionComponent& get_grid() noexcept { return grid; }
    juce::Component* get_holder() const noexcept { return holder; }

    juce::Component* popup_parent = nullptr;
    juce::Component* owner_component = nullptr;
    SelectionComponent::Options options;
    juce::StringArray group_rules;
    std::vector<Menu_Item> menu_items;
    Grid_Permission* grid_open_handler = nullptr;
    SelectionComponent::Colour_Source item_colours;
    Items_Provider items_provider;
    std::function<void()> on_no_selection;
    std::function<void (std::function<void (bool)>)> popup_presenter;
    std::function<bool (int, const juce::String&)> on_item_selected;
    /** -1: the grid drops by the combo's height. */
    int popup_drop = -1;
    juce::Point<int> popup_offset;
    /** Set before set_items: the list goes into the framework's box only when something needs it
        there (the box opened, a key or the wheel, another item selected, the items changed); until
        then the box shows its first item and answers as if filled. For boxes made by the dozen
        with one long list that are seldom opened: copying the list into each is what costs.
    */
    bool fill_when_used = false;

    /** The items of one list as the framework's box holds them, made once for many boxes. */
    struct Filled_List
    {
        juce::StringArray items;
        juce::PopupMenu menu;
    };

private:
    void hide_grid();
    /** Puts a waiting list into the framework's box, first item selected. */
    void fill_pending() const;

    mutable std::shared_ptr<const Filled_List> pending_list;

    SelectionComponent grid;
    juce::Component* holder = nullptr;
    /** The process-wide open grid: one at a time in the whole program. */
    static juce::Component::SafePointer<MultiCombo> open_grid_owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiCombo)
};

/** A combo box's item count and selection by position, through the program's own box where it
    is one: a list that waits to be filled answers as filled there, and goes in when selected.
*/
int item_count_of (const juce::ComboBox& box);
void select_item_of (juce::ComboBox& box, int index, juce::NotificationType notification);

/** The MultiCombo behind a combo-like component: the component itself when it is one, else null. */
juce::ComboBox* LabelMultiCombo_as_combo (juce::Component* component);
} // namespace qdk_gui
