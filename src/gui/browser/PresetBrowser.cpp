/*
 * Joins filter boxes, two patch panes, a folder list and a private user bank into a browser whose
 * form is fixed at construction: one pane, or an organiser with two panes and drag and drop. The
 * constructor wires the children, ui_post_create fills them from the application's settings and
 * database, and set_visible_state builds the filters when first shown. Events from the panes come
 * back through callbacks here, which update the boxes, the other pane and what may be dragged.
 * Both panes point to the one user bank owned here.
 */
#include "gui/browser/PresetBrowser.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "audio_app/AudioApp_Base.h"
#include "gui/browser/ScanProgressWindow.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"

namespace qdk_gui
{
using namespace browser_rules;

namespace
{
constexpr juce::uint32 text_filter_background = 0xff3c3c3c;
constexpr int help_font_height = 12;
constexpr int filter_column_width = 100;
constexpr int box_height = 40, row_height = 25, caption_height = 15, text_height = 20, gap = 5;
constexpr int help_height = 15, help_gap = 2;
} // namespace

PresetBrowser::PresetBrowser (const juce::String& name, bool organiser_in)
    : UIComponent_Base ("PresetBrowser::" + name)
    , left_pane (name + "::left", drag_list, category_colours, genre_colours, false)
    , right_pane (name + "::right", drag_list, category_colours, genre_colours, true)
    , organiser (organiser_in)
{
    mode_box.setText ("Internal", juce::dontSendNotification);
    db_button.setButtonText ("DB");
    organise_button.setButtonText ("Organise");
    db_button.setClickingTogglesState (true);
    organise_button.setClickingTogglesState (true);
    // Stays disabled until the left pane reports the external source through source_changed.
    pack_box.setEnabled (false);
    db_button.setEnabled (false);

    for (auto* box : {&category_box, &genre_box, &rating_box, &pack_box, &colour_box})
        box->show_name_label (caption_height, caption_height);

    // A single click starts editing, a double click does nothing extra, and losing the focus keeps
    // the typed text instead of discarding it.
    text_filter.setEditable (true, false, false);
    text_filter.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffffffff));
    text_filter.setColour (juce::Label::backgroundColourId, juce::Colour (text_filter_background));
    text_filter.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (text_filter_background));
    filter_caption.setText ("Filter", juce::dontSendNotification);
    filter_caption.setJustificationType (juce::Justification::centred);
    filter_caption.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    for (auto* help : {&left_help, &right_help})
        help->setFont (juce::Font ((float) help_font_height));

    for (auto* c : std::initializer_list<juce::Component*>{&mode_box, &db_button, &organise_button, &category_box,
                                                           &genre_box, &pack_box, &rating_box, &colour_box,
                                                           &filter_caption, &text_filter, &left_pane})
        addAndMakeVisible (c);
    // Both start hidden: enable swaps the folder list with the left pane, and the right pane is
    // shown only in the organiser.
    addChildComponent (path_list);
    addChildComponent (right_pane);

    db_button.addListener (this);
    organise_button.addListener (this);
    // The rating and pack boxes are missing here because ui_post_create connects them once they
    // have their items.
    for (auto* box : {&mode_box, &category_box, &genre_box, &colour_box})
        box->addListener (this);
    text_filter.addListener (this);
    path_list.add_listener (this);

    // The colour table is read at each call, not captured now, so colours loaded later in
    // ui_post_create apply without setting the callback again.
    category_box.item_colours = [this] (const juce::StringArray& items, int, int)
    { return list_colours (items.size(), category_colours); };
    genre_box.item_colours = [this] (const juce::StringArray& items, int, int)
    { return list_colours (items.size(), genre_colours); };
    category_box.get_grid().set_callback (category_box.item_colours);
    genre_box.get_grid().set_callback (genre_box.item_colours);

    if (organiser)
    {
        // Only the organiser reacts to a chosen item this way. The flag names the table concerned:
        // false for categories, true for genres.
        category_box.set_on_item_selected ([this] (int index, const juce::String&)
                                           { return colour_item_chosen (false, index); });
        genre_box.set_on_item_selected ([this] (int index, const juce::String&)
                                        { return colour_item_chosen (true, index); });
        for (auto* pane : {&left_pane, &right_pane})
        {
            pane->organiser = true;
            pane->colour_mode = PresetBrowserSelectionComponent::colour_patch_state;
        }
        addAndMakeVisible (left_help);
        addAndMakeVisible (right_help);
        right_pane.setVisible (true);
    }

    for (auto* pane : {&left_pane, &right_pane})
        pane->browser_listener = this;

    update_drag_sources();
}

PresetBrowser::~PresetBrowser()
{
    path_list.remove_listener (this);
    for (auto* pane : {&left_pane, &right_pane})
    {
        // The panes hold plain pointers to the bank and to this object. Clearing them first means
        // that the order in which the members are destroyed does not matter.
        pane->user_bank = nullptr;
        pane->browser_listener = nullptr;
    }
}

void PresetBrowser::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

qdk_audio_app::BrowserDB* PresetBrowser::get_db()
{
    return get_app() != nullptr ? app->get_browser_db() : nullptr;
}

qdk_midi::Presets* PresetBrowser::get_main_presets()
{
    // The cast gives null when the application's current set is of another class, so callers must
    // treat null as "no main set" even when an application exists.
    return get_app() != nullptr ? dynamic_cast<qdk_midi::Presets*> (app->get_current_presets()) : nullptr;
}

bool PresetBrowser::has_category_filter()
{
    auto* settings = get_settings();
    auto* db = get_db();
    // The settings flag alone is not enough: an empty category list also switches the filter off.
    // Setup, visibility, layout and relabelling all ask this same question, which keeps them in
    // agreement.
    return settings != nullptr && settings->get_flag ("has_patch_browse") && db != nullptr &&
           !db->get_categories().isEmpty();
}

bool PresetBrowser::has_genre_filter()
{
    auto* settings = get_settings();
    auto* db = get_db();
    return settings != nullptr && settings->get_flag ("has_patch_browse") && db != nullptr &&
           !db->get_genres().isEmpty();
}

juce::StringArray PresetBrowser::get_category_names()
{
    auto* db = get_db();
    return db != nullptr ? db->get_categories() : juce::StringArray();
}

juce::StringArray PresetBrowser::get_genre_names()
{
    auto* db = get_db();
    return db != nullptr ? db->get_genres() : juce::StringArray();
}

void PresetBrowser::set_pane_listener (PresetBrowserSelectionComponent::Listener* l)
{
    pane_listener = l;
    left_pane.listener = l;
    right_pane.listener = l;
}

void PresetBrowser::load_colours (juce::Array<juce::Colour>& colours, const char* key)
{
    colours.clear();
    auto* settings = get_settings();
    // A stored setting replaces the whole default table. The caller's array is refilled in place,
    // so the box callbacks that read the member see the new colours.
    if (settings != nullptr && settings->has_setting (key))
        colours = parse_colours (settings->get_setting (key).toString());
    else
        colours = default_colour_table();
}

void PresetBrowser::set_grid_settings (const BrowserGridSettings& settings)
{
    // The browser and both panes each hold their own settings, so a change has to reach all three.
    grid_settings = settings;
    left_pane.grid_settings = settings;
    right_pane.grid_settings = settings;
}

//==============================================================================
void PresetBrowser::ui_post_create()
{
    const juce::String key = get_app() != nullptr ? app->get_controller_name() : juce::String ("CTRL");
    left_help.setText ("SELECTION: Hold " + key + " to add cells to selection; Hold SHIFT to extend selection",
                       juce::dontSendNotification);
    right_help.setText ("DRAG & DROP: Hold " + key +
                            " to insert; SHIFT to copy; Normal operation is swap. Hit ESC to cancel drop",
                        juce::dontSendNotification);

    // Popup lists get the grandparent, or the parent if there is no grandparent. The browser must
    // therefore already be in its parent when this runs, or the pointer is null.
    auto* popup_parent = getParentComponent() != nullptr && getParentComponent()->getParentComponent() != nullptr
                             ? getParentComponent()->getParentComponent()
                             : getParentComponent();
    SelectionComponent::Options list_options;
    list_options.min_combo_width = true;

    if (has_category_filter())
    {
        // "[All]" takes item 0 and shifts the database's entries by one: the category at position
        // 2 is item 3.
        juce::StringArray items{"[All]"};
        items.addArray (get_category_names());
        category_box.setup (this, 1, items.size(), items, list_options);
        category_box.set_popup_parent (popup_parent);
    }
    if (has_genre_filter())
    {
        juce::StringArray items{"[All]"};
        items.addArray (get_genre_names());
        genre_box.setup (this, 1, items.size(), items, list_options);
        genre_box.set_popup_parent (popup_parent);
    }

    // The first call creates the bank, so it has to come before the panes receive their pointers
    // to it.
    clear_user_bank ({});
    left_pane.user_bank = user_bank.get();
    right_pane.user_bank = user_bank.get();

    auto small = list_options;
    small.cell_height = 20;
    // filter_counts_changed later replaces these texts by position, so their order must agree with
    // that of rating_items_with_counts.
    rating_box.setup (this, 1, 8, {"[All]", "*****", "****", "***", "**", "*", "[None]", "[Rated]"}, small);
    colour_box.setup (this, 1, 4, {"[Default]", "None", "Category", "Genre"}, small);
    rating_box.addListener (this);
    colour_box.addListener (this);

    load_colours (category_colours, category_colours_key);
    load_colours (genre_colours, genre_colours_key);

    update_pack_list();
    pack_box.addListener (this);

    if (organiser)
    {
        // The organiser uses its own grid shape: the fourth value replaces both the column count
        // and the second value, the fifth replaces the rows. With 4 and 32, each pane gets 4
        // columns and 32 rows. The panes need these settings before their own ui_post_create, so
        // set_grid_settings has to be called earlier still.
        grid_settings.columns = grid_settings.fourth_value;
        grid_settings.second_value = grid_settings.fourth_value;
        grid_settings.rows = grid_settings.fifth_value;
        for (auto* pane : {&left_pane, &right_pane})
        {
            pane->grid_settings = grid_settings;
            pane->ui_post_create();
        }
    }

    enable();

    if (auto* db = get_db())
        for (const auto& f : db->get_user_filters())
        {
            // Boxes are appended in the order of the database's filters, and filter_counts_changed
            // pairs the two by index. Nothing clears the array first, so this method expects to
            // run once.
            auto* box = user_field_boxes.add (new MultiCombo (f.name));
            auto o = list_options;
            o.cell_height = 25;
            box->setup (this, 1, f.values.size(), f.values, o);
            box->show_name_label (caption_height, caption_height);
            box->addListener (this);
            addAndMakeVisible (box);
        }
}

void PresetBrowser::enable()
{
    left_pane.setVisible (!show_paths);
    path_list.setVisible (show_paths);

    const auto mode = mode_box.getText();
    // True when the mode text contains neither "Internal" nor "Storage"; the filter controls are
    // then hidden, while the mode box and the "DB" button stay. The test reads the displayed text,
    // so renaming a mode can change what is shown.
    const bool other_mode = !mode.contains ("Internal") && !mode.contains ("Storage");
    auto* settings = get_settings();
    const bool has_rating = settings != nullptr && settings->get_flag ("browser_has_rating");

    mode_box.setVisible (true);
    db_button.setVisible (true);
    category_box.setVisible (has_category_filter() && !other_mode);
    genre_box.setVisible (has_genre_filter() && !other_mode);
    rating_box.setVisible (has_rating && !other_mode);
    for (auto* c : std::initializer_list<juce::Component*>{&pack_box, &colour_box, &text_filter, &filter_caption})
        c->setVisible (!other_mode);
}

void PresetBrowser::resized()
{
    auto* settings = get_settings();
    const bool has_rating = settings != nullptr && settings->get_flag ("browser_has_rating");
    // Items share the column's height equally up to their own maximum, so in a low window they
    // shrink together instead of running off the end. `top` is the gap above the item.
    auto item = [] (juce::Component& c, int max_height, int top) {
        return juce::FlexItem (c).withFlex (1).withMaxHeight ((float) max_height).withMargin ({(float) top, 0, 0, 0});
    };
    auto spacer = [] (int max_height, int top) {
        return juce::FlexItem().withFlex (1).withMaxHeight ((float) max_height).withMargin ({(float) top, 0, 0, 0});
    };

    juce::FlexBox filters;
    filters.flexDirection = juce::FlexBox::Direction::column;
    if (!organiser)
        filters.items.add (item (mode_box, row_height, 0));

    for (auto [box, exists] :
         {std::pair{&category_box, has_category_filter()}, std::pair{&genre_box, has_genre_filter()}})
    {
        // In the single-pane form a missing filter leaves a gap of the same size, so the controls
        // below keep their place. The organiser closes the gap.
        if (exists)
            filters.items.add (item (*box, box_height, gap));
        else if (!organiser)
            filters.items.add (spacer (box_height, gap));
    }
    filters.items.add (item (pack_box, box_height, gap));

    juce::FlexBox second;
    second.flexDirection = juce::FlexBox::Direction::column;
    // A reference, not a copy: the organiser appends the text, rating and colour controls to its
    // only filter column, the single-pane form puts them into a second one.
    auto& text_column = organiser ? filters : second;
    if (!organiser)
    {
        filters.items.add (item (db_button, text_height, gap));
        second.items.add (item (organise_button, row_height, 0));
    }
    text_column.items.add (item (filter_caption, caption_height, gap));
    text_column.items.add (item (text_filter, text_height, gap));
    if (has_rating)
        text_column.items.add (item (rating_box, box_height, gap));
    text_column.items.add (item (colour_box, box_height, gap));
    // User field boxes are placed only in the organiser; the single-pane layout gives them no
    // bounds.
    if (organiser)
        for (auto* box : user_field_boxes)
            filters.items.add (item (*box, box_height, gap));

    juce::FlexBox left_column, right_column;
    left_column.flexDirection = right_column.flexDirection = juce::FlexBox::Direction::column;
    if (organiser)
    {
        left_column.items.add (
            juce::FlexItem (left_help).withFlex (1).withMaxHeight (help_height).withMargin ({0, 0, help_gap, 0}));
        right_column.items.add (
            juce::FlexItem (right_help).withFlex (1).withMaxHeight (help_height).withMargin ({0, 0, help_gap, 0}));
        right_column.items.add (juce::FlexItem (right_pane).withFlex (1));
    }
    left_column.items.add (juce::FlexItem (left_pane).withFlex (1));

    // The nested boxes are held by reference, so all of them must still exist when performLayout
    // below places the whole tree in one pass.
    juce::FlexBox outer;
    outer.items.add (juce::FlexItem (filters).withFlex (1).withMaxWidth (filter_column_width));
    if (!organiser)
        outer.items.add (
            juce::FlexItem (second).withFlex (1).withMaxWidth (filter_column_width).withMargin ({0, 0, 0, gap}));
    outer.items.add (juce::FlexItem (left_column).withFlex (1).withMargin ({0, 0, 0, gap}));
    if (organiser)
        outer.items.add (juce::FlexItem (right_column).withFlex (1).withMargin ({0, help_gap, 0, gap}));
    outer.performLayout (getLocalBounds());

    // The folder list takes the left pane's place when shown, so its bounds are copied after the
    // layout has set them.
    path_list.setBounds (left_pane.getBounds());

    if (organiser)
    {
        // enable makes these two visible in either form, so the organiser hides them by giving
        // them no area.
        mode_box.setBounds ({});
        db_button.setBounds ({});
        // Placed by hand at the bottom of the filter column: in a browser 600 high it covers 570
        // to 595.
        organise_button.setBounds (0, getHeight() - 30, filter_column_width, row_height);
        addAndMakeVisible (organise_button);
    }
}

//==============================================================================
void PresetBrowser::set_visible_state (bool shown_in)
{
    shown = shown_in;
    // Hiding the browser, or showing it once filters_built is set, only records the flag; the
    // costlier first build waits until the browser is really displayed.
    if (!shown || filters_built)
        return;

    update_filters (true);
    if (organiser)
    {
        // Set silently, so that marking the button as on does not run its click handling.
        organise_button.setToggleState (true, juce::dontSendNotification);
        left_pane.refresh();
        right_pane.refresh();
    }
}

void PresetBrowser::refresh_if_shown (bool rebuild_modes)
{
    if (!shown)
        return;
    // Filters are updated first because resized and enable both ask again which of them exist.
    update_filters (rebuild_modes);
    resized();
    enable();
    right_pane.refresh();
}

void PresetBrowser::clear_user_bank (const std::vector<int>& indexes)
{
    // Two jobs in one method: the first call creates the bank with all its slots empty and ignores
    // `indexes`; later calls blank slots in the existing bank, so pointers to it stay valid.
    if (user_bank == nullptr)
    {
        auto* main = get_main_presets();
        // The bank is as large as one bank of the main set, or 128 slots without a main set.
        const int size = main == nullptr ? 128 : main->get_per_bank_count();
        user_bank = std::make_unique<qdk_midi::Presets> (user_bank_name, "Patch", "Patches", size,
                                                         main != nullptr ? main->get_kind() : 0);
        user_bank->midi_processor = main != nullptr ? main->midi_processor : nullptr;
        user_bank->load_on_demand = false;

        auto* base = dynamic_cast<qdk_audio_app::AudioApp_Base*> (get_app());
        // Asks the application for a preset first. If it has none to give, a plain Preset is built
        // on the main set's temporary patch 0, taking its processor and a copy of its image so
        // that the new patch has the same layout.
        auto make = [base, main] (int i, const juce::String& n) -> std::unique_ptr<qdk_midi::Preset>
        {
            if (base != nullptr)
                if (auto p = base->create_preset (i, n, false))
                    return p;
            auto* model = main != nullptr ? main->get_temp_preset (0) : nullptr;
            auto p = std::make_unique<qdk_midi::Preset> (model != nullptr ? model->processor : nullptr, i, n,
                                                         juce::String());
            if (model != nullptr)
                p->image = model->image;
            return p;
        };

        for (int i = 0; i < size; ++i)
            user_bank->attach_preset (make (i, PresetBrowserSelectionComponent::empty_patch_name), false);
        // Marked as temporary before the move, because `temp` is empty once the bank has taken it
        // over.
        auto temp = make (0, "Temp Patch 1");
        temp->temporary = true;
        user_bank->set_temp_preset (std::move (temp), 0);
        return;
    }

    auto clear_slot = [this] (int i)
    {
        if (auto* p = user_bank->get (i, false))
            p->clear (PresetBrowserSelectionComponent::empty_patch_name);
    };

    // An empty list means every slot, not none: {} clears the whole bank, {2, 5} only those two.
    // Slots for which the bank returns null are passed over.
    if (indexes.empty())
        for (int i = 0; i < user_bank->get_count(); ++i)
            clear_slot (i);
    else
        for (const int i : indexes)
            clear_slot (i);
    user_bank->set_names_dirty (false);
}

void PresetBrowser::source_changed (PresetBrowserSelectionComponent* pane, int source)
{
    // Packs apply to the left pane's external source only, so changes in the right pane leave the
    // box alone. The drag rules are worked out again in either case, as they depend on the left
    // pane's source.
    if (pane == &left_pane)
        pack_box.setEnabled (source == source_external);
    update_drag_sources();
}

void PresetBrowser::filter_counts_changed (PresetBrowserSelectionComponent* pane,
                                           const std::vector<int>& category_counts,
                                           const std::vector<int>& genre_counts, const std::vector<int>& rating_counts,
                                           const std::vector<std::vector<int>>& user_field_counts)
{
    // The filter boxes describe the left pane, so counts from the right one would put wrong
    // numbers into them.
    if (pane != &left_pane)
        return;

    auto relabel = [] (MultiCombo& box, const juce::StringArray& items)
    {
        // Replacing the items changes their texts, so the selection is carried over by index: item
        // 3 stays item 3 with its new count. The text is set without notification, or the update
        // would look like a new choice by the user. With no selection, or an index beyond the new
        // list, the text is not set.
        const int selected = box.getSelectedItemIndex();
        box.set_item_list (items, {});
        if (selected >= 0 && items[selected].isNotEmpty())
            box.setText (items[selected], juce::dontSendNotification);
    };

    if (has_category_filter())
        relabel (category_box, items_with_counts (get_category_names(), category_counts));
    if (has_genre_filter())
        relabel (genre_box, items_with_counts (get_genre_names(), genre_counts));
    relabel (rating_box, rating_items_with_counts (rating_counts));

    if (auto* db = get_db())
    {
        const auto& filters = db->get_user_filters();
        // The boxes date from ui_post_create while the filters are read now, so both lengths limit
        // the loop.
        for (int j = 0; j < user_field_boxes.size() && j < (int) filters.size(); ++j)
        {
            juce::StringArray names;
            // Value 0 is skipped, just as categories and genres are passed without their "[All]":
            // values {"[All]", "A", "B"} give the names {"A", "B"}. The box indexes stay aligned
            // only if items_with_counts supplies the leading entry.
            for (int v = 1; v < filters[(size_t) j].values.size(); ++v)
                names.add (filters[(size_t) j].values[v]);
            relabel (*user_field_boxes[j],
                     items_with_counts (names, j < (int) user_field_counts.size() ? user_field_counts[(size_t) j]
                                                                                  : std::vector<int>()));
        }
    }
}

void PresetBrowser::selection_changed (PresetBrowserSelectionComponent* pane, int index)
{
    // The slot selected on the right is where a transfer from the left pane goes.
    if (pane == &right_pane)
        left_pane.transfer_target = index;
}

void PresetBrowser::pane_changed (PresetBrowserSelectionComponent* pane)
{
    // Works in one direction only: a change reported by the right pane is ignored, so the two
    // panes cannot keep refreshing each other.
    if (pane == &left_pane)
        right_pane.refresh();
}

void PresetBrowser::refresh_other_pane (PresetBrowserSelectionComponent* pane)
{
    (pane == &left_pane ? right_pane : left_pane).refresh();
}

void PresetBrowser::update_drag_sources()
{
    if (!organiser)
        return;
    left_pane.set_draggable (true);
    const auto& f = left_pane.filter;
    // The right pane can be dragged from only while the left one shows an internal or user source
    // with no category, genre, path or rating filter. Choosing category 3 on the left, for
    // example, turns it off. This must run again whenever the left source or filter changes.
    right_pane.set_draggable (f.category == -1 && f.genre == -1 && f.path == -1 && f.rating == rating_any &&
                              (left_pane.source == source_internal || left_pane.source == source_user));
}

void PresetBrowser::update_pack_list()
{
    juce::StringArray items{"[All]"};
    if (auto* db = get_db())
    {
        const auto packs = db->get_packs (true);
        // The database's own entry for all packs is left out because "[All]" already stands at the
        // top.
        for (const auto& p : packs)
            if (p != qdk_audio_app::BrowserDB::all_packs_name)
                items.add (p);
    }
    SelectionComponent::Options o;
    o.layout_mode = 1;
    o.min_combo_width = true;
    o.fit_to_items = true;
    pack_box.setup (this, 16, 16, items, o);
}

void PresetBrowser::update_path_rows()
{
    // set_rows pairs folders and counts by position, so both must come from the database in the
    // same order. The row numbers then serve as path indexes for path_removed.
    if (auto* db = get_db())
        path_list.set_rows (db->get_paths(), db->get_path_entry_counts());
}

//==============================================================================
void PresetBrowser::scan_paths()
{
    auto* db = get_db();
    // An existing window means that a scan is still running or just closing, and a second request
    // is ignored until scan_finished has released it.
    if (db == nullptr || scan_window != nullptr)
        return;

    // The window reports back later, so the callback must cope with the browser having been
    // deleted meanwhile.
    juce::Component::SafePointer<PresetBrowser> safe (this);
    scan_window = std::make_unique<ScanProgressWindow> (*db, this,
                                                        [safe] (bool completed)
                                                        {
                                                            if (safe != nullptr)
                                                                safe->scan_finished (completed);
                                                        });
    scan_window->launchThread();
}

void PresetBrowser::scan_finished (bool completed)
{
    // A scan that did not complete leaves the pack list and the folder rows as they were.
    if (completed)
    {
        update_pack_list();
        update_path_rows();
    }

    // The window is still inside the call that reported: it goes once that has returned.
    juce::Component::SafePointer<PresetBrowser> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (safe != nullptr)
                safe->scan_window.reset();
        });
}

void PresetBrowser::path_added (const juce::String& folder)
{
    if (auto* db = get_db())
        db->add_path (folder);
    // The rows are read back from the database instead of adding the folder directly, so they show
    // what it actually holds.
    update_path_rows();
}

void PresetBrowser::path_removed (int index)
{
    if (auto* db = get_db())
        db->remove_path (index);
    // Rebuilding at once renumbers the rows: after removing row 1 of three, the former row 2
    // reports index 1. Stale rows would remove the wrong folder on the next click.
    update_path_rows();
}
} // namespace qdk_gui
