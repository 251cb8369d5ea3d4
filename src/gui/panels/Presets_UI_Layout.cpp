/*
 * Arranges the preset bar's controls with JUCE flex boxes, measured in the bar's own space. One
 * pass of layout_flex picks a single arrangement from the small, expanded and strip states: a
 * patch page column, a small strip, a small plain row, a desktop strip or the desktop panel. Each
 * arrangement is a table of Item entries that perform_row turns into flex items. Controls that get
 * a cell are also gathered in the placed set, which starts empty on each pass. The small layouts
 * additionally bind and size the patch viewer before their controls are laid out.
 */
#include "gui/panels/Presets_UI.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "library/Presets.h"

namespace qdk_gui
{
namespace
{
/** One item of an arrangement: the control (null: an empty spacer box), whether it exists, and
    its flex values in px.
*/
struct Item
{
    // The tables below fill this struct by position, so the field order is part of their meaning:
    // a field inserted in the middle shifts the values after it. For example {&upload_button,
    // true, 1.0f, 0, -1, 25, -1, 0, 0, g, 0} reads as grow 1, no width limit, at least 25 px high,
    // and a top margin of g.
    juce::Component* control = nullptr;
    bool present = true;
    float grow = 0.0f;
    // A negative maximum means no limit; 0 is a real limit, because make_item tests for >= 0.
    float min_w = 0.0f, max_w = -1.0f, min_h = 0.0f, max_h = -1.0f;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

// The flex item keeps a pointer to the control or box, not a copy, so both must live until
// performLayout has run. The spacer must not be null when the item has no control.
juce::FlexItem make_item (const Item& i, juce::FlexBox* spacer)
{
    // An item built on a flex box has that box laid out inside its cell. An empty box therefore
    // just takes up room, and a filled one becomes a nested row, which is how the desktop panel
    // uses it.
    juce::FlexItem f = i.control != nullptr ? juce::FlexItem (*i.control) : juce::FlexItem (*spacer);
    f.flexGrow = i.grow;
    f.minWidth = i.min_w;
    f.minHeight = i.min_h;
    // Left alone, the maximum keeps JUCE's own "not assigned" value, so a table entry of -1 leaves
    // the cell free to grow.
    if (i.max_w >= 0.0f)
        f.maxWidth = i.max_w;
    if (i.max_h >= 0.0f)
        f.maxHeight = i.max_h;
    // JUCE takes margins clockwise from the top, while Item holds left, right, top, bottom; the
    // swap belongs here and nowhere else.
    f.margin = juce::FlexItem::Margin (i.top, i.right, i.bottom, i.left);
    return f;
}

/** Sizes of the phone and tablet patch page. */
struct Patch_Page_Sizes
{
    // Distance from the window's top edge to the button column; layout_flex cuts it down when the
    // display is shorter.
    int top_phone = 75, top_tablet = 175;
    int upload_gap_phone = 5, upload_gap_tablet = 10;
    int column_width = 160;
};
constexpr Patch_Page_Sizes patch_page;

constexpr float strip_cap = 90.0f;   // desktop strip buttons while the arrow is open
constexpr float arrow_width = 25.0f; // desktop strip steppers and arrow
constexpr int viewer_small_set = 32, viewer_medium_set = 64;
} // namespace

// Decides over how many pages the viewer spreads a set. A set of 32 gets one page everywhere, a
// set of 64 gets two on a phone and one otherwise, and a set of 128 gets four and two. The limits
// are inclusive, so 65 is the first size to take the larger split.
int Presets_UI::viewer_pages (int size, bool phone)
{
    if (size <= viewer_small_set)
        return 1;
    if (size <= viewer_medium_set)
        return phone ? 2 : 1;
    return phone ? 4 : 2;
}

// Runs one arrangement per pass: each branch ends in its own return and the desktop panel is what
// remains. The boxes are locals, which is enough because performLayout sets the controls' bounds
// before they go out of scope.
void Presets_UI::layout_flex()
{
    // Without a main window (a tuning page on its own) the bar's top-level component stands in.
    auto* window = get_window();
    if (window == nullptr)
        window = getTopLevelComponent();

    const bool small = is_small();
    const bool phone = qdk_app::layout_phone.load();
    const bool perform = is_perform();
    const bool combine = flag ("combine_preset_buttons");
    const bool backup_restore = flag ("has_backup_restore");
    auto* s = settings_state();
    const auto& o = options;
    const auto display = window->getLocalBounds();
    // Both desktop tables read this, so the audition button gets no cell on small layouts or in
    // layout mode 3, whatever the option says.
    const bool shows_audition = o.show_audition_button && !small && layout_mode != 3;

    // perform_row only adds to the set, so without this a control dropped from the arrangement
    // would still be listed from the pass before.
    placed.clear();
    laid_out = true;
    // One empty box can serve all the spacer items, since it has no content to lay out.
    juce::FlexBox spacer;

    // Appends to the box, so one row can be built by several calls, as the small strip does. An
    // absent item takes no room and is not listed in placed; a spacer takes room but has no
    // control to list.
    auto perform_row = [this, &spacer] (juce::FlexBox& box, std::initializer_list<Item> items)
    {
        for (const auto& i : items)
            if (i.present)
            {
                box.items.add (make_item (i, &spacer));
                if (i.control != nullptr)
                    placed.insert (i.control);
            }
    };

    if (small)
    {
        // The viewer pages by the set's size; a pass before binding has nothing to page.
        if (presets != nullptr && presets->get_bank_count() > 0)
        {
            // The guard above also protects the division by the bank count below. With 128 patches
            // in two banks on a phone this gives 4 pages, and each page then holds 128 / 2 / 4 =
            // 16 cells.
            const int pages = viewer_pages (presets->get_size(), phone);
            viewer.preset_listener = preset_listener;
            viewer.set_presets (presets);
            // Set silently: the button only mirrors the stored setting here, and a notification
            // would act like a click on it.
            viewer.switch_button.setToggleState (s != nullptr &&
                                                     (bool) s->get_setting_or ("presetviewer_autoswitch", false),
                                                 juce::dontSendNotification);
            // The cells of one page of one bank: a bank's patches spread over the pages.
            viewer.cells_per_page = presets->get_count() / presets->get_bank_count() / pages;
            viewer.set_page_count (pages);
            viewer.resized();
            if (full_viewer != nullptr) // the preset viewer in the plain grid's place
                full_viewer->bind_presets (preset_listener, presets, pages);
        }
        // While performing, the store button gives way to reload, except on the expanded patch
        // page, where both are visible.
        store_button.setVisible (expanded || !perform);
        reload_button.setVisible (perform);
        // The viewer covers the display; on the patch page it leaves the column its own width.
        const int column_edge =
            (get_host() != nullptr ? get_host()->get_selector_offset() : 0) + patch_page.column_width;
        // The display rectangle is in the window's coordinates and setBounds wants the bar's,
        // hence the conversion. With a selector offset of 50 the expanded viewer starts at x = 50
        // + 160 = 210 in the window.
        viewer_component().setBounds (
            getLocalArea (window, expanded ? display.withTrimmedLeft (column_edge) : display));

        if (expanded)
        {
            const int gap = phone ? patch_page.upload_gap_phone : patch_page.upload_gap_tablet;
            // The limit keeps the column's height from going negative: on a phone display 60 px
            // high, top becomes 60 and the height 0.
            const int top = juce::jmin (phone ? patch_page.top_phone : patch_page.top_tablet, display.getHeight());
            const int left = get_host() != nullptr ? get_host()->get_selector_offset() : 0;
            const float g = (float) gap;
            juce::FlexBox column;
            column.flexDirection = juce::FlexBox::Direction::column;
            // Grow values share out the spare height, so the two upload pickers, at 0.5, get half
            // the share of a plain button. The margins of g above the upload button and below the
            // patch picker set the upload controls apart as a group.
            perform_row (column,
                         {
                             {&load_bank_button, true, 1.1f, 0, -1, 25},
                             {&save_bank_button, true, 1.1f, 0, -1, 25},
                             {&store_button, o.show_store, 1.0f, 0, -1, 25},
                             {&store_to_button, o.show_store_to, 1.0f, 0, -1, 25},
                             {&init_all_button, o.show_init, 1.0f, 0, -1, 25},
                             {&upload_button, true, 1.0f, 0, -1, 25, -1, 0, 0, g, 0},
                             {&upload_bank_combo, show_banks, 0.5f, 0, -1, 25, -1, 0, 0, 0, 2},
                             {&upload_patch_combo, true, 0.5f, 0, -1, 25, -1, 0, 0, 0, g},
                             {&backup_button, backup_restore && o.show_backup, 1.1f, 0, -1, 25, -1, 0, 0, 0, 2},
                             {&restore_button, backup_restore && o.show_restore, 1.1f, 0, -1, 25, -1, 0, 0, 0, 2},
                             {&upload_all_button, true, 1.0f, 0, -1, 25},
                             {&fetch_all_button, true, 1.0f, 0, -1, 25},
                         });
            // The column sits at the window's left edge beside the viewer, in the bar's own space.
            const juce::Rectangle<int> area (left, top, patch_page.column_width, display.getHeight() - top);
            column.performLayout (getLocalArea (window, area).toFloat());
            name_combo.setVisible (false);
            // The viewer got its bounds by hand above, not through perform_row, so it has to be
            // listed here.
            placed.insert (&viewer_component());
            return;
        }

        if (in_strip)
        {
            // Undoes the hiding done by the expanded patch page, which shows the viewer instead of
            // the name list.
            name_combo.setVisible (true);
            juce::FlexBox row;
            perform_row (row, {
                                  {&bank_combo, show_banks, 1.0f, 0, -1, 0, -1, 0, 2},
                                  {&name_combo, true, 4.0f},
                                  {&previous_button, true, 1.0f, 0, -1, 0, -1, 2, 2},
                                  {&next_button, true, 1.0f, 0, -1, 0, -1, 0, 2},
                              });
            // Adds to the same row as the lists and steppers: a performing layout gets one reload
            // button where the others get the store and transfer buttons.
            if (perform)
                perform_row (row, {{&reload_button, true, 1.5f}});
            else
                perform_row (row, {
                                      {&store_button, o.show_store, 1.5f},
                                      {&store_to_button, o.strip_store_to, 1.5f},
                                      {&load_button, o.strip_load_save, 1.5f},
                                      {&save_button, o.strip_load_save, 1.5f},
                                      {&init_button, o.show_init, 1.5f, 0, -1, 0, -1, 2},
                                      {&fetch_button, o.show_fetch, 1.5f, 0, -1, 0, -1, 2},
                                      {&upload_button, o.show_upload, 1.5f, 0, -1, 0, -1, 2},
                                      {&send_button, o.show_send, 1.0f, 0, -1, 0, -1, 2},
                                  });
            row.performLayout (getLocalBounds().toFloat());
            return;
        }

        juce::FlexBox row;
        perform_row (row, {
                              {&previous_button, true, 0.75f},
                              {&next_button, true, 0.75f},
                              {&store_button, true, 1.0f},
                              {&patch_number_label, true, 0.5f, 0, 50},
                              {&fetch_button, o.show_fetch, 1.0f},
                              {&init_button, o.show_init, 0.75f},
                              {&upload_button, o.show_upload, 1.0f},
                          });
        row.performLayout (getLocalBounds().toFloat());
        return;
    }

    if (in_strip)
    {
        // With the arrow closed the buttons may spread without limit. Once it is open they are
        // held to 90 px each, which leaves room for the load and save buttons that join the row.
        const float cap = arrow_open ? strip_cap : -1.0f;
        juce::FlexBox row;
        perform_row (row, {
                              {&bank_combo, show_banks, 1.0f, 25, 40, 0, -1, 0, 2},
                              {&name_combo, true, 4.0f, 0, 150},
                              {&previous_button, true, 1.0f, 0, arrow_width, 0, -1, 2, 2},
                              {&next_button, true, 1.0f, 0, arrow_width, 0, -1, 0, 2},
                              {&store_button, o.show_store, 1.5f, 0, cap},
                              {&init_button, o.show_init, 1.5f, 0, cap, 0, -1, 2},
                              {&fetch_button, o.show_fetch, 1.5f, 0, cap, 0, -1, 2},
                              {&send_button, o.show_send, 1.5f, 0, cap, 0, -1, 2},
                              {&upload_button, o.show_upload, 1.5f, 0, cap, 0, -1, 2},
                              // The desktop's way into the audition panel: beside the patch actions.
                              {&audition_button, shows_audition, 1.5f, 0, cap, 0, -1, 2},
                              {&load_button, arrow_open, 1.0f, 0, strip_cap, 0, -1, 0, 2},
                              {&save_button, arrow_open, 1.0f, 0, strip_cap},
                              {&expand_button, true, 1.0f, 0, arrow_width, 0, -1, 2},
                          });
        row.performLayout (getLocalBounds().toFloat());
        return;
    }

    // The desktop panel: rows in a column.
    std::vector<std::unique_ptr<juce::FlexBox>> rows;
    juce::FlexBox main;
    main.flexDirection = juce::FlexBox::Direction::column;
    // Builds one row as a box of its own and hangs it into the main column. The row_item gives the
    // row's height, grow and margins; even_empty says whether a row without any items still holds
    // its place.
    auto add_row = [&] (std::initializer_list<Item> items, const Item& row_item, bool even_empty)
    {
        // On the heap, because the column's item points at the box: a box stored directly in the
        // vector would move when the vector grows.
        auto box = std::make_unique<juce::FlexBox>();
        perform_row (*box, items);
        // Dropping the box here is harmless to the column, since nothing points at it yet.
        if (box->items.isEmpty() && !even_empty)
            return;
        auto f = make_item (row_item, box.get());
        main.items.add (f);
        // Moving the pointer leaves the box where it is, so the item added above stays valid.
        rows.push_back (std::move (box));
    };
    // A row at least 25 px high that shares the spare height and stands 2 px below the one above.
    const Item row_25{nullptr, true, 1.0f, 0, -1, 25, -1, 0, 0, 2, 0};

    add_row ({{&bank_combo, show_banks, 0.15f, 15, -1, 0, -1, 0, 2},
              {&name_combo, true, 0.6f, 0, -1, 0, -1, 0, 2},
              {&previous_button, true, 0.2f, 0, 30, 0, -1, 2},
              {&next_button, true, 0.2f, 0, 30, 0, -1, 2, 2}},
             {nullptr, true, 1.0f, 0, -1, 30, 30}, true);
    // Kept even when the options turn off all three buttons, so the rows below do not move up into
    // its place.
    add_row ({{&store_button, o.show_store, 1.0f, 0, -1, 0, -1, 0, 2},
              {&store_to_button, o.show_store_to, 1.0f, 0, -1, 0, -1, 2, 2},
              {&init_button, o.show_init, 1.0f, 0, -1, 0, -1, 2}},
             row_25, true);
    // The outer test is needed because a spacer counts as an item: with add_spacer on, add_row
    // would otherwise keep a row that holds nothing else. Next to a single button the spacer takes
    // an equal share, so the button does not fill the whole width.
    if (o.show_fetch || o.show_upload)
        add_row ({{&fetch_button, o.show_fetch, 1.0f, 0, -1, 0, -1, 0, 2},
                  {&upload_button, o.show_upload, 1.0f, 0, -1, 0, -1, 2, 2},
                  {nullptr, o.add_spacer, 1.0f, 0, -1, 0, -1, 2}},
                 row_25, false);
    if (o.show_load_save)
        add_row ({{&load_button, true, 1.0f, 0, -1, 0, -1, 0, 2}}, row_25, false);
    add_row ({{&load_bank_button, true, 1.0f, 0, -1, 0, -1, 0, 2}}, row_25, false);
    // With saving on, patch and bank each get a row with load and save. Without it the two load
    // buttons share one row, and with the combined buttons neither form appears.
    if (!combine && o.save_sysex_banks)
    {
        add_row ({{&load_sysex_patch_button, true, 1.0f, 0, -1, 0, -1, 0, 2},
                  {&save_sysex_patch_button, true, 1.0f, 0, -1, 0, -1, 2}},
                 row_25, false);
        add_row ({{&load_sysex_bank_button, true, 1.0f, 0, -1, 0, -1, 0, 2},
                  {&save_sysex_bank_button, true, 1.0f, 0, -1, 0, -1, 2}},
                 row_25, false);
    }
    else if (!combine)
        add_row ({{&load_sysex_patch_button, true, 1.0f, 0, -1, 0, -1, 0, 2},
                  {&load_sysex_bank_button, true, 1.0f, 0, -1, 0, -1, 2}},
                 row_25, false);
    if (o.show_extract)
    {
        extract_sounds_button.setVisible (true);
        add_row ({{&extract_sounds_button, true, 1.0f, 0, -1, 25}}, {nullptr, true, 1.0f, 0, -1, 25, -1, 0, 0, 2, 2},
                 false);
    }
    // The desktop's way into the audition panel, under the rows above.
    add_row ({{&audition_button, shows_audition, 1.0f, 0, -1, 0, -1, 0, 2}}, row_25, false);
    // Lays out the column, then each row inside its cell, so the boxes held in rows must still be
    // alive here.
    main.performLayout (getLocalBounds().toFloat());
}
} // namespace qdk_gui
