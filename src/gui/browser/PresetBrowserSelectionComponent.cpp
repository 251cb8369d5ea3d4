/*
 * Fills one pane's grid with patches from the chosen source and passes clicks, button presses and
 * combo choices on to the listeners. A refresh reads the filters, gathers the names, reports the
 * filter counts to the browser for the two filtered sources, and hands the cell texts to the grid
 * through apply_grid. What a grid position stands for depends on the source: Internal goes through
 * shown_indexes, External through entry_keys, and in User the position is the bank index. Clicks
 * and the colour callback use the same mapping, so these lists must match the cells on show. A
 * change of source goes through set_source, which refreshes, shows the right controls and lays the
 * pane out again.
 */
#include "gui/browser/PresetBrowserSelectionComponent.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "audio_app/AudioApp_Base.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"
#include "params/ParameterRecords.h"

namespace qdk_gui
{
using namespace browser_rules;

namespace
{
constexpr int header_height = 25;
constexpr int cell_width = 50;
constexpr int cell_height = 25;
constexpr int default_font_height = 15;
constexpr int organiser_justification = juce::Justification::topLeft;
// The inset is 5 more than the width and header_height is 5 more than the button's height, so the
// transfer button keeps a 5 pixel gap to the right and bottom edges.
constexpr int transfer_width = 50, transfer_height = 20, transfer_inset = 55;
constexpr auto organiser_font = "Courier New";

// A text's place in this list is the source number handed to set_source, so the order must not
// change by itself.
const juce::StringArray left_sources{"Internal", "External", "Files", "User"};
const juce::StringArray right_sources{"Internal", "User"};

// Both panes look their text up in the left list. The right pane's "User" is second in its own box
// but still gives 3. An unknown text gives -1.
int source_for_text (const juce::String& text)
{
    return left_sources.indexOf (text);
}
} // namespace

// The clipboard is held by reference, as an OwnedArray cannot be copied from another, so its owner
// must outlive the pane. PresetBrowser declares drag_list ahead of its panes, which destroys the
// panes first.
PresetBrowserSelectionComponent::PresetBrowserSelectionComponent (const juce::String& name,
                                                                  juce::OwnedArray<qdk_midi::Preset>& clipboard_in,
                                                                  const juce::Array<juce::Colour>& category_colours_in,
                                                                  const juce::Array<juce::Colour>& genre_colours_in,
                                                                  bool right)
    : UIComponent_Base ("PresetBrowserSelectionComponent::" + name)
    , right_pane (right)
    , clipboard (clipboard_in)
    , category_colours (category_colours_in)
    , genre_colours (genre_colours_in)
{
    for (auto* c :
         std::initializer_list<juce::Component*>{&source_box, &new_button, &export_button, &save_button, &delete_button,
                                                 &name_label, &bank_box, &user_bank_box, &transfer_button, &grid})
        addAndMakeVisible (c);
    // Added without being made visible: the pane starts on its grid, and resized() swaps the two
    // when the source is Files.
    addChildComponent (file_browser);

    for (auto* b : {&new_button, &export_button, &save_button, &delete_button, &transfer_button})
    {
        // The component name doubles as the caption, so renaming a button also changes what the
        // user reads.
        b->setButtonText (b->getName());
        b->addListener (this);
    }

    // One click opens the editor, and losing the focus keeps the typed text instead of discarding
    // it.
    name_label.setEditable (true, false, false);
    name_label.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffffffff));
    name_label.setColour (juce::Label::backgroundColourId, juce::Colour (name_label_background));
    name_label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (name_label_background));
    name_label.addListener (this);

    source_box.addListener (this);
    user_bank_box.addListener (this);
    grid.listener = this;
    // The grid stays on the pane (it is no pop-up): a click on a cell is always a choice.
    grid.quiet = false;
    // The callback captures this pane, so it must not outlast it; the destructor clears it.
    grid.set_callback ([this] (const juce::StringArray& items, int first, int count)
                       { return get_cell_colours (items, first, count); });

    // Saving needs a name: labelTextChanged enables the button once the label holds some text.
    save_button.setEnabled (false);
}

PresetBrowserSelectionComponent::~PresetBrowserSelectionComponent()
{
    // The grid is a member and is destroyed after this body has run, so its pointers back to the
    // pane are dropped while the pane is still whole.
    grid.listener = nullptr;
    grid.set_callback ({});
}

void PresetBrowserSelectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

//==============================================================================
qdk_audio_app::BrowserDB* PresetBrowserSelectionComponent::get_db()
{
    return get_app() != nullptr ? app->get_browser_db() : nullptr;
}

qdk_midi::Presets* PresetBrowserSelectionComponent::get_current_presets()
{
    // The cast gives null when the application's collection is of another type, so callers treat
    // that case like having no application.
    return get_app() != nullptr ? dynamic_cast<qdk_midi::Presets*> (app->get_current_presets()) : nullptr;
}

// External shares the current collection with Internal, because its names are compared against it.
// That does not make External cells patches of the collection: patch_index_at gives -1 for them.
qdk_midi::Presets* PresetBrowserSelectionComponent::get_presets()
{
    return source == source_internal || source == source_external ? get_current_presets() : user_bank;
}

// Turns a grid position into an index in the source's own collection, or -1. The filters leave
// gaps in Internal: with shown_indexes {3, 8}, position 1 is patch 8, and position 2 is a padding
// cell and gives -1. The user bank is listed unfiltered, so there the position is the index.
// External and Files have no patch index.
int PresetBrowserSelectionComponent::patch_index_at (int position) const
{
    if (position < 0)
        return -1;
    if (source == source_internal)
        return position < (int) shown_indexes.size() ? shown_indexes[(size_t) position] : -1;
    if (source == source_user)
        return user_bank != nullptr && position < user_bank->get_count() ? position : -1;
    return -1;
}

// Null for padding cells, for External and Files, and when there is no collection, so callers must
// test the result.
qdk_midi::Preset* PresetBrowserSelectionComponent::patch_at (int position, bool load)
{
    auto* presets = get_presets();
    const int index = patch_index_at (position);
    return presets != nullptr && index >= 0 ? presets->get (index, load) : nullptr;
}

//==============================================================================
void PresetBrowserSelectionComponent::ui_post_create()
{
    update_bank_box();

    const auto& sources = right_pane ? right_sources : left_sources;
    source_box.setup (this, 1, sources.size(), sources, {});
    // Set without notification: otherwise comboBoxChanged would run set_source and a refresh while
    // the pane is still being set up.
    source_box.setText (sources[0], juce::dontSendNotification);
    // The right pane's bank box has no "[All]" item, so its filter starts on the first bank.
    if (right_pane)
        filter.bank = 0;

    if (auto* presets = get_current_presets())
    {
        // Stays -1 without a temp preset. Negative layout parts count as 0: a header of 8 and a
        // length of 100 give 109, and a header of -1 with the same length gives 101.
        int expected = -1;
        if (auto* temp = presets->get_temp_preset (0))
            expected = juce::jmax (0, temp->image.layout.header_length) + juce::jmax (0, temp->image.layout.length) + 1;
        file_browser.bind (get_app(), presets, expected, presets->get_name(), this);
    }

    if (auto* settings = get_settings())
    {
        const auto folder = settings->get_setting_string (FileBrowserComponent::audition_path_key, {});
        // A juce::File may be built from an absolute path only, so an empty or relative setting
        // leaves the file browser's root as it is.
        if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
            file_browser.setRoot (juce::File (folder));
    }

    enable();
    refresh_user_banks (true, false, {});
}

// With fewer than two banks there is nothing to choose: the box stays unfilled and enable() keeps
// it hidden.
void PresetBrowserSelectionComponent::update_bank_box()
{
    auto* presets = get_current_presets();
    if (presets == nullptr || presets->get_bank_count() < 2)
        return;

    juce::StringArray items;
    // This extra item moves the bank letters down by one in the left pane, which comboBoxChanged
    // takes off again.
    if (!right_pane)
        items.add ("[All]");
    for (int b = 0; b < presets->get_bank_count(); ++b)
        items.add (presets->get_bank_letter (b));

    bank_box.setup (this, 1, items.size(), items, {});
    if (!bank_box_listening)
    {
        bank_box.addListener (this);
        bank_box_listening = true;
    }
}

// Shows the controls that belong to the current source, so it has to run after source changes. The
// export button is left to resized(), since it also depends on the organiser mode.
void PresetBrowserSelectionComponent::enable()
{
    auto* presets = get_current_presets();
    bank_box.setVisible (source == source_internal && presets != nullptr && presets->get_bank_count() >= 2);

    const bool user = source == source_user;
    for (auto* c : std::initializer_list<juce::Component*>{&new_button, &save_button, &delete_button, &name_label,
                                                           &user_bank_box})
        c->setVisible (user);
}

// The layout depends on the source as well as on the size, so set_source calls this even when the
// bounds stay the same. The header controls are given bounds in the organiser alone.
void PresetBrowserSelectionComponent::resized()
{
    const bool files = source == source_files;

    if (organiser)
    {
        juce::FlexBox header;
        header.flexDirection = juce::FlexBox::Direction::row;
        // The margin's order is top, right, bottom, left, so this leaves 5 pixels before the box.
        header.items.add (juce::FlexItem (source_box).withFlex (1).withMaxWidth (100).withMargin ({0, 0, 0, 5}));

        if (source == source_internal)
            header.items.add (juce::FlexItem (bank_box).withFlex (1).withMaxWidth (75).withMargin ({0, 0, 0, 5}));
        else if (source == source_user)
        {
            const std::pair<juce::Component*, float> items[] = {{&user_bank_box, 150.0f},
                                                                {&new_button, 50.0f},
                                                                {&delete_button, 60.0f},
                                                                {&save_button, 50.0f},
                                                                {&name_label, 100.0f}};
            for (const auto& [c, w] : items)
                header.items.add (juce::FlexItem (*c).withFlex (1).withMaxWidth (w).withMargin ({0, 0, 0, 5}));
            header.items.add (juce::FlexItem (export_button).withFlex (1).withMaxWidth (100));
        }

        header.performLayout (juce::Rectangle<int> (0, 0, getWidth(), header_height));
    }
    export_button.setVisible (source == source_user && organiser);

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // An empty item keeps the header's strip free. In a pane 325 high it stops at its maximum of
    // 25 and the grid or file browser takes the other 300.
    if (organiser)
        column.items.add (juce::FlexItem().withFlex (1).withMaxHeight ((float) header_height));
    column.items.add (juce::FlexItem (files ? static_cast<juce::Component&> (file_browser) : grid).withFlex (1));
    column.performLayout (getLocalBounds());

    // Placed after the column layout, because it reads the file browser's new right edge. With
    // that edge at 400 the button runs from 345 to 395.
    if (files)
        transfer_button.setBounds (file_browser.getRight() - transfer_inset, getHeight() - header_height,
                                   transfer_width, transfer_height);

    file_browser.setVisible (files);
    transfer_button.setVisible (files);
    grid.setVisible (!files);
    // The button lies over the file browser and would be hidden behind it otherwise; false leaves
    // the keyboard focus where it is.
    if (files)
        transfer_button.toFront (false);
}

//==============================================================================
void PresetBrowserSelectionComponent::refresh()
{
    if (auto* db = get_db())
    {
        // Read again on every refresh, so a change of these database options takes effect with the
        // next one. The row building, the query and the cell colours all go by these two copies.
        filter.own_categories = db->get_use_user_category();
        filter.own_genres = db->get_use_user_genre();
    }

    switch (source)
    {
        case source_internal:
            refresh_internal();
            break;
        case source_external:
            refresh_external();
            break;
        case source_user:
            refresh_user();
            break;
        default:
            // Files has no grid content of its own, so the cells of the previous source are
            // replaced by padding.
            apply_grid ({});
            break;
    }
    set_draggable (draggable);
}

// Builds one row per patch, lets list_internal apply the filters and count the matches, then makes
// cell texts for the patches that passed.
void PresetBrowserSelectionComponent::refresh_internal()
{
    auto* presets = get_current_presets();
    std::vector<Patch_Row> rows;
    std::vector<User_Field_Shape> fields;

    if (auto* db = get_db())
        for (const auto& f : db->get_user_filters())
            fields.push_back ({f.name, juce::jmax (0, f.values.size() - 1)});

    const bool own_categories = filter.own_categories, own_genres = filter.own_genres;

    if (presets != nullptr)
    {
        auto* db = get_db();
        const int count = presets->get_count();
        rows.reserve ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            Patch_Row row;
            if (auto* patch = presets->get (i, true))
            {
                // One look-up of the name's attributes serves category, genre and rating.
                row.name = patch->get_name (false, false);
                const auto* record = presets->find_attributes (row.name);
                // With own categories on, a name without a record falls into category 0; with them
                // off, the patch's own category is read. Genre follows the same rule. A missing
                // record gives a rating of -1, which keeps it apart from a rating of 0.
                row.category = own_categories ? (record != nullptr ? record->category : 0) : patch->get_category (true);
                row.genre = own_genres ? (record != nullptr ? record->genre : 0) : patch->get_genre (true);
                row.rating = record != nullptr ? record->rating : -1;

                if (db != nullptr && !db->get_user_filters().empty())
                    for (const auto& f : db->get_user_filters())
                    {
                        std::vector<int> values;
                        // absent_value marks a field that the patch does not have, so that it is
                        // not taken for a stored 0.
                        for (const auto& field : f.fields)
                            values.push_back (patch->has_value (field.label) ? patch->get_value (field.label, 0)
                                                                             : absent_value);
                        // Added in the order of get_user_filters(), the order in which the field
                        // shapes were collected above, so entry k of both belongs to the same
                        // filter.
                        row.field_values.push_back (std::move (values));
                    }
            }
            // A patch that could not be fetched still adds a blank row: the rows are looked up by
            // patch index below, and leaving one out would shift those after it.
            rows.push_back (std::move (row));
        }
    }

    Filter_Values values{filter.bank,   filter.category,  filter.genre,
                         filter.rating, filter.name_text, filter.user_fields};
    auto listing = list_internal (rows, presets != nullptr ? presets->get_bank_count() : 1, values, fields);

    if (browser_listener != nullptr)
        browser_listener->filter_counts_changed (this, listing.category_counts, listing.genre_counts,
                                                 listing.rating_counts, listing.user_field_counts);

    // Only the listed patches need their cell texts.
    juce::StringArray items;
    if (presets != nullptr)
        for (const int i : listing.shown_indexes)
            items.add (presets->get_label (i, rows[(size_t) i].name));

    // Moved once the loop above has finished with the listing, and before the grid is filled,
    // since the colour callback maps cells to patches through this list.
    shown_indexes = std::move (listing.shown_indexes);
    // Removes the hints that a previous External listing left on the cells.
    grid.set_tooltips ({});
    apply_grid (std::move (items));
}

// Lists the database entries that match the filters. entry_keys, in_internal_bank, the hints and
// the names run in parallel, one entry per cell. The first two are cleared up front, so that
// without a database no old keys stay behind the empty grid.
void PresetBrowserSelectionComponent::refresh_external()
{
    entry_keys.clear();
    in_internal_bank.clear();
    juce::StringArray items, hints;

    if (auto* db = get_db())
    {
        qdk_app::BrowserDB_Interface::Query q;
        q.category = filter.category;
        q.use_user_category = filter.own_categories;
        q.genre = filter.genre;
        q.use_user_genre = filter.own_genres;
        q.rating = filter.rating;
        q.pack = filter.path;
        q.text = filter.name_text;
        q.selections = filter.user_fields;
        const auto result = db->query (q);

        if (browser_listener != nullptr)
            browser_listener->filter_counts_changed (this, result.category_counts, result.genre_counts,
                                                     result.rating_counts, result.filter_counts);

        entry_keys = result.ids;

        // The first patch of each name in the current collection.
        // Looked up by hash: an ordered map of thousands of names cost more than the query.
        qdk_midi::Name_Map<int> first_of_name;
        if (auto* presets = get_current_presets())
        {
            // The names are brought up to date before the cached list is read, or the internal
            // locations could be stale.
            presets->refresh_names();
            const auto& names = presets->get_cached_names();
            first_of_name.reserve ((size_t) names.size());
            // Runs from the end so that the lowest index is written last and stays: a name held at
            // 7 and at 2 ends up as 2.
            for (int i = names.size(); --i >= 0;)
                first_of_name[names[i]] = i;
        }

        for (int i = 0; i < result.names.size(); ++i)
        {
            const auto found = first_of_name.find (result.names[i]);
            const bool held = found != first_of_name.end();
            in_internal_bank.push_back (held);
            auto hint = result.notes[i];
            if (held)
                hint << "; Internal location: " << juce::String (found->second + 1);
            hints.add (hint);
        }
        items = result.names;
    }

    grid.set_tooltips (hints);
    apply_grid (std::move (items));
}

// The user bank is listed whole, with no filters and no counts reported. Names are enough here, so
// the patches are fetched with load off; without a bank the grid holds just padding.
void PresetBrowserSelectionComponent::refresh_user()
{
    juce::StringArray items;
    if (user_bank != nullptr)
        for (int i = 0; i < user_bank->get_count(); ++i)
            if (auto* patch = user_bank->get (i, false))
                items.add (user_bank->get_label (i, patch->get_name (false, false)));

    grid.set_tooltips ({});
    apply_grid (std::move (items));
}

void PresetBrowserSelectionComponent::apply_grid (juce::StringArray items)
{
    // A hidden bank box counts as all banks. When it is visible, the first item means all banks in
    // the left pane, but in the right pane it is the first bank.
    const bool all_banks = bank_box.isVisible() ? bank_box.getSelectedItemIndex() == 0 && !right_pane : true;
    const int rows = grid_rows (grid_settings.rows, !right_pane, full_screen, all_banks);

    SelectionComponent::Options o;
    o.cell_width = cell_width;
    o.cell_height = cell_height;
    o.font_height = default_font_height;
    o.wrap_width = -1;
    o.justification = juce::Justification::left;
    o.auto_width = false;
    o.multi_initial = false;
    o.notify_initial = false;
    o.multi_select = true;
    o.list_style = true;
    o.right_click = true;

    if (organiser)
    {
        o.font_name = organiser_font;
        // The bold setting is read on each fill, so a change shows up with the next refresh.
        if (auto* settings = get_settings())
            if (settings->get_setting_string ("organiser_bold_font", "0").getIntValue() != 0)
                o.font_name << " Bold";
        o.wrap_width = grid_settings.organiser_text_value;
        o.justification = organiser_justification;
    }
    else if (grid_settings.font_height != -1)
        o.font_height = grid_settings.font_height;

    // Fills up the list with cells that stand for no patch. They lie behind the real items, so the
    // position checks in patch_index_at and item_selected turn them away.
    pad_items (items, grid_settings.columns, grid_settings.rows);
    grid.apply_options (grid_settings.columns, rows, items, o);
    // The cells share out the pane's grid area, whatever size the options started them at.
    grid.resized();
}

//==============================================================================
void PresetBrowserSelectionComponent::set_colour_mode (int mode)
{
    // colour_by_source is not stored but resolved for the source of the moment; set_source later
    // switches between the two automatic modes. A value that fits neither case leaves the mode
    // unchanged.
    if (mode >= colour_none && mode <= colour_genre)
        colour_mode = mode;
    else if (mode == colour_by_source)
        colour_mode = source == source_external ? colour_external
                      : source == source_files  ? colour_none
                                                : colour_patch_state;
    grid.refresh_from_source (true);
}

// Keeps the choice in draggable, which refresh() passes back in after it has rebuilt the grid. An
// empty description stands for dragging switched off.
void PresetBrowserSelectionComponent::set_draggable (bool on)
{
    draggable = on;
    grid.set_cell_drag_description (on ? (right_pane ? right_drag_description : left_drag_description) : "");
}

// The grid's callback, asked for the colours of count cells starting at first. Cell j of the
// answer therefore belongs to grid position first + j. An empty array means no colouring.
juce::Array<juce::Colour> PresetBrowserSelectionComponent::get_cell_colours (const juce::StringArray& items, int first,
                                                                             int count)
{
    switch (colour_mode)
    {
        case colour_external:
        {
            auto base = getLookAndFeel().findColour (juce::ComboBox::backgroundColourId);
            juce::Colour accent (0xffcf4a20);
            if (auto* settings = get_settings())
                if (settings->theme_colour_a != 0)
                    accent = juce::Colour (settings->theme_colour_a);
            return external_colours (items, first, count, in_internal_bank, base, accent);
        }
        case colour_patch_state:
        {
            std::vector<int> repeat_items;
            // External is left out because its cells are database entries, although get_presets()
            // returns a collection for it.
            if (auto* presets = get_presets(); presets != nullptr && source != source_external)
            {
                const auto repeats = presets->get_display_names (false);
                // The repeats become one flag per patch, so each cell needs a single look-up
                // instead of a search through the list. Indexes outside the collection are
                // skipped.
                std::vector<bool> is_repeat ((size_t) presets->get_count(), false);
                for (const int h : repeats)
                    if (h >= 0 && h < (int) is_repeat.size())
                        is_repeat[(size_t) h] = true;

                for (int j = 0; j < count; ++j)
                {
                    const int index = patch_index_at (first + j);
                    if (index >= 0 && index < (int) is_repeat.size() && is_repeat[(size_t) index])
                        repeat_items.push_back (first + j);
                }
            }
            return patch_state_colours (items, first, count, repeat_items);
        }
        case colour_category:
        case colour_genre:
        {
            const bool genre = colour_mode == colour_genre;
            auto* db = get_db();
            // Gives the category or genre number of cell j, or -1 for a cell without one, such as
            // padding. External asks the database by entry key; Internal and User ask the patch,
            // without loading it.
            auto class_of = [this, first, genre, db] (int j) -> int
            {
                const int position = first + j;
                if (source == source_external)
                {
                    if (db == nullptr || position >= entry_keys.size())
                        return -1;
                    return db->get_attribute (genre ? qdk_audio_app::BrowserDB::attribute_genre
                                                    : qdk_audio_app::BrowserDB::attribute_category,
                                              entry_keys[position]);
                }
                auto* patch = source == source_files ? nullptr : patch_at (position, false);
                if (patch == nullptr)
                    return -1;
                return genre ? patch->get_genre (!filter.own_genres) : patch->get_category (!filter.own_categories);
            };
            return class_colours (items, first, count, class_of, genre ? genre_colours : category_colours);
        }
        default:
            return {};
    }
}

//==============================================================================
void PresetBrowserSelectionComponent::selection_clicked (SelectionComponent* g, int index, const juce::String& text,
                                                         juce::ModifierKeys mods)
{
    // The raw flags are passed on, so item_selected can test the mouse button and the keys with
    // the same bit masks.
    item_selected (g, index, text, mods.getRawFlags());
}

void PresetBrowserSelectionComponent::item_selected (SelectionComponent*, int position, const juce::String& text,
                                                     int modifiers)
{
    if (position < 0)
        return;

    // Tested before the source, so a right click opens the menu without selecting or loading
    // anything here.
    if ((modifiers & juce::ModifierKeys::rightButtonModifier) != 0)
    {
        show_rhm (position, text);
        return;
    }

    // Padding cells stand for no patch: a click on one does nothing.
    if (source == source_internal)
    {
        const int index = patch_index_at (position);
        auto* presets = get_presets();
        if (index < 0 || presets == nullptr)
            return;

        presets->get (index, true);
        if (listener != nullptr)
            listener->select_in_bar (index, true, false);
        // Remembered for the Files source, which has no grid of its own: the transfer button later
        // writes to the internal patch clicked last.
        transfer_target = index;
        if (browser_listener != nullptr)
            browser_listener->selection_changed (this, index);

        // Both keys must be down: Shift alone leaves one bit of the mask unset and fails the
        // comparison. The patch has been selected by then, so the renaming applies to the current
        // one.
        const int both = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier;
        if (organiser && (modifiers & both) == both)
            rename (index);
    }
    else if (source == source_external)
    {
        if (position >= entry_keys.size())
            return;
        if (auto* presets = get_current_presets())
            presets->get_temp_preset (0);
        if (auto* db = get_db())
            if (auto* entry = db->get_entry (filter.path + 1, entry_keys[position]))
            {
                if (listener != nullptr)
                    listener->load_browser_entry (entry, true);
                // Set only when the database returned an entry, so a failed look-up keeps the
                // previous one.
                current_entry = entry_keys[position];
            }
    }
    else if (source == source_user)
    {
        if (auto* patch = patch_at (position, true))
            if (listener != nullptr)
                listener->load_preset (patch);
    }
}

// Numbers outside the known sources are ignored. The order matters: source is set before
// refresh(), enable() and resized(), which all read it.
void PresetBrowserSelectionComponent::set_source (int new_source)
{
    if (new_source < source_internal || new_source > source_user)
        return;

    if (new_source == source_user)
        refresh_user_banks (true, false, {});
    source = new_source;

    // The browser hears of the change before the refresh, so filters it alters in response are
    // already in place when the list is built.
    if (browser_listener != nullptr)
        browser_listener->source_changed (this, source);
    refresh();
    enable();
    resized();

    // An automatic colouring follows the source; a chosen one stays.
    if ((source == source_internal || source == source_user) && colour_mode == colour_external)
        colour_mode = colour_patch_state;
    else if (source == source_external && colour_mode == colour_patch_state)
        colour_mode = colour_external;
    // refresh() filled the grid before the colour mode was settled, so the grid is refreshed once
    // more under the final mode.
    grid.refresh_from_source (true);
}

void PresetBrowserSelectionComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &source_box)
    {
        const int s = source_for_text (source_box.getText());
        // An unknown text falls back to the current source, which still refreshes the pane.
        set_source (s >= 0 ? s : source);
    }
    else if (box == &bank_box)
    {
        // Item 2 of the left box is bank 1, as "[All]" comes first and gives -1, the value for no
        // bank filter. In the right box the item number is the bank.
        filter.bank = right_pane ? bank_box.getSelectedItemIndex() : bank_box.getSelectedItemIndex() - 1;
        refresh();
    }
    else if (box == &user_bank_box)
        load_user_bank (user_bank_box.getText());
}

void PresetBrowserSelectionComponent::buttonClicked (juce::Button* button)
{
    if (button == &new_button)
        new_clicked();
    else if (button == &save_button)
        save_clicked();
    else if (button == &delete_button)
        delete_clicked();
    else if (button == &export_button)
    {
        if (listener != nullptr)
            listener->browser_hook (name_label.getText(), user_bank);
    }
    else if (button == &transfer_button)
        file_browser.do_transfer (transfer_target);
}

void PresetBrowserSelectionComponent::labelTextChanged (juce::Label* label)
{
    // A label reports a finished edit and not each keystroke, so the button changes state when the
    // name is committed. Clearing the name disables it again.
    if (label == &name_label)
        save_button.setEnabled (name_label.getText().isNotEmpty());
}

void PresetBrowserSelectionComponent::file_auditioned (const juce::String& patch_name)
{
    if (listener != nullptr)
        listener->show_name (patch_name);
}

// A transfer changes a patch of the collection that the grids list, so the browser is told and
// decides what to refresh.
void PresetBrowserSelectionComponent::transfer_done()
{
    if (browser_listener != nullptr)
        browser_listener->pane_changed (this);
}

//==============================================================================
std::unique_ptr<qdk_midi::Preset> PresetBrowserSelectionComponent::make_copy (const qdk_midi::Preset& source_patch,
                                                                              int index)
{
    std::unique_ptr<qdk_midi::Preset> copy;
    // The application is asked first, so that the copy is of the preset type it creates itself.
    // The copy gets the index passed in, not that of its source.
    if (auto* base = dynamic_cast<qdk_audio_app::AudioApp_Base*> (get_app()))
        copy = base->create_preset (index, source_patch.name, false);
    if (copy == nullptr)
    {
        copy = std::make_unique<qdk_midi::Preset> (source_patch.processor, index, source_patch.name, juce::String());
        // A plain preset has no image set up by the application, so it takes the source's image
        // before the contents are copied.
        copy->image = source_patch.image;
    }
    // Runs for both kinds of copy, since create_preset was given just an index and a name. The
    // caller owns the result.
    copy->copy_from (source_patch, true);
    return copy;
}
} // namespace qdk_gui
