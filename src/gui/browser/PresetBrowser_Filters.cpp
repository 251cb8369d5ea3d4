/*
 * Turns the state of the browser's boxes, buttons and search text into the left pane's filter. The
 * button, combo box and label callbacks mostly end in update_filters, which reads the whole filter
 * afresh from the controls, so a callback has no single filter field to keep in step. A new mode
 * goes to the pane listener, the database and the left pane before the filter is rebuilt. The
 * colour functions work on the genre and category lists: Shift while choosing an item opens a
 * picker, its changes go into the list at once, and closing it stores the list in the settings.
 */
#include "gui/browser/PresetBrowser.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "library/BrowserDB.h"

namespace qdk_gui
{
using namespace browser_rules;

namespace
{
const juce::Rectangle<int> colour_picker_area (0, 50, 500, 350);
}

// The mode box is refilled only on request and when there is a database; the filter itself is
// rebuilt on each call, with or without one.
void PresetBrowser::update_filters (bool rebuild_modes)
{
    update_path_rows();
    auto* db = get_db();

    if (rebuild_modes && db != nullptr)
    {
        SelectionComponent::Options o;
        o.min_combo_width = true;
        o.cell_height = 20;
        mode_box.setup (this, 1, db->get_sources().size(), db->get_sources(), o);
        // Set quietly: a notification could reach comboBoxChanged, which sets the database's
        // source and calls this function again.
        mode_box.setText (db->get_source(), juce::dontSendNotification);
    }

    auto& f = left_pane.filter;
    // Item 0 is "[All]" and becomes -1, so item 3 filters by index 2. A box without a selection
    // reports -1 and gives -2 here, which the limits below raise to -1.
    f.category = has_category_filter() ? category_box.getSelectedItemIndex() - 1 : -1;
    f.genre = has_genre_filter() ? genre_box.getSelectedItemIndex() - 1 : -1;
    f.rating = rating_filter_for_item (rating_box.getSelectedItemIndex());
    f.path = pack_box.getSelectedItemIndex() - 1;
    f.name_text = text_filter_string;
    // Cleared first so that fields without a box drop out. These values keep the plain item index,
    // so 0 stands for the first item as well as for no selection.
    f.user_fields.clear();
    for (auto* box : user_field_boxes)
        f.user_fields[box->getName()] = juce::jmax (0, box->getSelectedItemIndex());

    // A box without a selection counts as "[All]".
    f.category = juce::jmax (-1, f.category);
    f.genre = juce::jmax (-1, f.genre);
    f.path = juce::jmax (-1, f.path);

    update_drag_sources();
    left_pane.refresh();
    filters_built = true;
}

void PresetBrowser::buttonClicked (juce::Button* button)
{
    if (button == &db_button)
    {
        show_paths = db_button.getToggleState();
        update_filters (false);
        enable();
    }
    else if (button == &organise_button)
    {
        if (pane_listener != nullptr)
            pane_listener->set_organiser (!organiser);
        // The button works as a trigger and its toggle goes back to off, quietly so that this does
        // not count as another click.
        organise_button.setToggleState (false, juce::dontSendNotification);
        resized();
        enable();
    }
}

void PresetBrowser::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &mode_box)
    {
        const auto text = mode_box.getText();
        if (pane_listener != nullptr)
            pane_listener->browser_mode_changed (text);
        auto* db = get_db();
        if (db != nullptr)
            db->set_source (text);

        const bool internal = text.contains ("Internal");
        const bool storage = text.contains ("Storage");
        // The source is read from the box's text: "Internal" anywhere in it selects the internal
        // source, any other text the external one.
        left_pane.source = internal ? source_internal : source_external;
        left_pane.refresh();

        // With the colour box unset or on its first item, the colouring follows the source set
        // above; a mode picked by the user stays.
        if (colour_box.getSelectedItemIndex() <= 0)
        {
            left_pane.colour_mode = left_pane.source == source_internal || left_pane.source == source_user
                                        ? PresetBrowserSelectionComponent::colour_patch_state
                                    : left_pane.source == source_external
                                        ? PresetBrowserSelectionComponent::colour_external
                                        : PresetBrowserSelectionComponent::colour_none;
            left_pane.grid.refresh_from_source (true);
        }

        pack_box.setEnabled (storage);
        db_button.setEnabled (!internal);
        // Read after the button's enabled state is set: an internal source hides the paths but
        // leaves the toggle as it was, so they come back with an external source.
        show_paths = db_button.isEnabled() && db_button.getToggleState();
        update_filters (false);
        enable();
    }
    else if (box == &colour_box)
    {
        // Maps the box's items to colour mode numbers: item 2 gives mode 4, and no selection (-1)
        // is limited to item 0.
        static constexpr int modes[] = {0, 1, 4, 5};
        const int i = juce::jlimit (0, 3, colour_box.getSelectedItemIndex());
        left_pane.set_colour_mode (modes[i]);
        right_pane.set_colour_mode (modes[i]);
    }
    else
        update_filters (false);
}

void PresetBrowser::labelTextChanged (juce::Label* label)
{
    if (label != &text_filter)
        return;
    // update_filters reads this copy and not the label, so it must be stored before the call.
    text_filter_string = text_filter.getText();
    update_filters (false);
}

//==============================================================================
bool PresetBrowser::colour_item_chosen (bool genre, int index)
{
    if (!juce::ModifierKeys::currentModifiers.isShiftDown())
        return true;

    const auto& colours = genre ? genre_colours : category_colours;
    // An item beyond the end of the list starts the picker at opaque black.
    const auto colour = index >= 0 && index < colours.size() ? colours[index] : juce::Colour (0xff000000);
    auto area = colour_picker_area;
    // The picker can outlive the browser, so its callbacks hold this pointer, which turns null on
    // deletion, and not a bare this.
    juce::Component::SafePointer<PresetBrowser> safe (this);
    show_colour_picker (
        colour, index, area,
        [safe, genre] (int i, juce::Colour c)
        {
            if (safe != nullptr)
                safe->colour_changed (genre, i, c);
        },
        [safe, genre] (int, juce::Colour)
        {
            if (safe != nullptr)
                safe->colour_picker_closed (genre);
        });
    return true;
}

// Changes the list in memory and redraws; storing it is left to colour_picker_closed. A negative
// index changes no colour but still refreshes the box and both panes.
void PresetBrowser::colour_changed (bool genre, int index, juce::Colour colour)
{
    auto& colours = genre ? genre_colours : category_colours;
    if (index >= 0)
    {
        // A list shorter than the filter's items grows in black up to the chosen item, so the
        // colour lands on the item it was chosen for.
        while (colours.size() < index)
            colours.add (juce::Colour (missing_list_colour));
        // With 3 colours and index 5 the loop adds two, the size is then 5, and add puts the
        // colour at index 5.
        if (index < colours.size())
            colours.set (index, colour);
        else
            colours.add (colour);
    }

    auto& box = genre ? genre_box : category_box;
    box.get_grid().refresh_from_source (true);
    if (box.use_stored_colour)
        box.apply_stored_colour();
    left_pane.grid.refresh_from_source (true);
    right_pane.grid.refresh_from_source (true);
}

// Written once on closing rather than at each step of a drag through the picker. Without settings
// the colours last only as long as the browser.
void PresetBrowser::colour_picker_closed (bool genre)
{
    if (auto* settings = get_settings())
        settings->set_setting (genre ? genre_colours_key : category_colours_key,
                               format_colours (genre ? genre_colours : category_colours), true);
}
} // namespace qdk_gui
