/*
 * Runs the preset bar: its buttons and combos, the set of presets they act on and a plain name
 * grid for small screens. construct wires the controls once; set_presets then binds a set, fills
 * the combos from it and, except for a tuning list, listens to the edit parameters.
 * update_controls settles what shows in a fixed order: common rules, layout, then enable, which
 * ends by hiding whatever the layout did not place. Edits and tuning changes are turned into
 * posted commands, so the bar reacts to them later on the message thread and not inside the
 * callback.
 */
#include "gui/panels/Presets_UI.h"

#include "app/App_Interface.h"
#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
/** The colour table's defaults (entries 0 to 11), overridden by "colour_" + entry. */
constexpr juce::uint32 default_colours[] = {0xff808080, 0xffffffff, 0xff555555, 0xff0000ff, 0xff2f4f4f, 0xffff8c00,
                                            0xffffff00, 0xff006400, 0xff000000, 0xff800080, 0xffff0000, 0xff008000};
constexpr int long_press_ms = 600;
constexpr int upload_cell_width = 50;
constexpr int grid_columns = 8;
constexpr int max_upload_rows = 16;
constexpr int max_selector_rows = 12;
} // namespace

//==============================================================================
Patch_Page_Grid::Patch_Page_Grid()
    : juce::Component ("PresetViewer")
{
    switch_button.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    switch_button.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    switch_button.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::grey);
    addAndMakeVisible (switch_button);
}

void Patch_Page_Grid::set_page_count (int pages)
{
    // A count of 0 or less becomes one page.
    page_count = juce::jmax (1, pages);
    // The new buttons have empty bounds until resized runs again.
    page_buttons.clear();

    // One page needs no buttons.
    for (int i = 0; page_count >= 2 && i < page_count; ++i)
        addAndMakeVisible (page_buttons.add (new juce::TextButton (juce::String (i + 1))));
}

void Patch_Page_Grid::fill_page (bool, int first)
{
    offset = first;
    names.clear();
    if (presets == nullptr)
        return;

    // Takes the names of all pages from first on and stops at the end of the set. With 64 cells, 2
    // pages and 100 presets, first 0 gives 100 names and first 64 gives 36.
    for (int i = 0; i < cells_per_page * page_count && first + i < presets->get_count(); ++i)
        if (auto* p = presets->get (first + i, false, true, false))
            names.add (p->get_name (false, true));
    repaint();
}

void Patch_Page_Grid::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (30);
    // Taken before the page buttons, so the switch keeps its 90 px however many pages there are.
    switch_button.setBounds (top.removeFromRight (90));
    for (auto* b : page_buttons)
        b->setBounds (top.removeFromLeft (40).reduced (2));
}

void Patch_Page_Grid::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    if (cells_per_page <= 0)
        return;

    // From 64 cells on there are 8 columns, below that 4, and the rows round up: 64 cells give 8
    // rows, 10 cells give (10 + 3) / 4 = 3.
    const int columns = cells_per_page >= 64 ? 8 : 4;
    const int rows = (cells_per_page + columns - 1) / columns;
    auto area = getLocalBounds().withTrimmedTop (30).reduced (4);
    const float w = (float) area.getWidth() / (float) columns;
    const float h = (float) area.getHeight() / (float) juce::jmax (1, rows);
    // The text takes 0.4 of the cell height within 10 to 16, so a cell 30 px high gets a height of
    // 12.
    g.setFont (juce::jlimit (10.0f, 16.0f, h * 0.4f));

    // names can hold several pages, but no more than the first cells_per_page of them are drawn.
    for (int i = 0; i < cells_per_page && i < names.size(); ++i)
    {
        juce::Rectangle<float> cell (area.getX() + w * (float) (i % columns), area.getY() + h * (float) (i / columns),
                                     w, h);
        cell = cell.reduced (2.0f);
        // highlighted counts from the start of the set, not of the grid: with an offset of 64,
        // cell 3 stands for index 67.
        g.setColour (offset + i == highlighted ? highlight_colour : juce::Colour (0xff303030));
        g.fillRect (cell);
        g.setColour (juce::Colours::white);
        g.drawFittedText (names[i], cell.toNearestInt().reduced (3), juce::Justification::centred, 2);
    }
}

//==============================================================================
Presets_UI::Presets_UI (int size, int banks)
    : UIComponent_Base ("Presets_UI")
{
    construct (size, banks, 1);
}

Presets_UI::Presets_UI (qdk_midi::Presets* set)
    : UIComponent_Base ("Presets_UI")
{
    // Built from a set, the bar takes each of its banks as writable; built from a size, it takes
    // one. Without a set, the -1 values switch the bank controls off and leave per_bank at 0.
    if (set != nullptr)
        construct (set->get_size(), set->get_bank_count(), set->get_bank_count());
    else
        construct (-1, -1, -1);
}

Presets_UI::~Presets_UI()
{
    // Goes first, so that callbacks holding a weak copy, such as the popup presenter in
    // set_presets, see the bar as gone before the rest is taken down.
    alive.reset();
    // A store's upload still running finishes before the bar goes: it holds nothing of the bar.
    upload_pool.removeAllJobs (false, 30000);
    // set_presets may have registered the bar here, and the parameters can outlive it.
    if (auto* set = edit_parameters())
        set->remove_listener (this);
    if (open_store_dialog != nullptr)
        delete open_store_dialog.getComponent();
}

void Presets_UI::construct (int size, int banks, int writable)
{
    bank_count = banks;
    writable_banks = writable;
    show_banks = banks > 1;
    // The test keeps a count of 0 or -1 from being divided by. 512 presets in 4 banks give 128 per
    // bank.
    per_bank = banks > 0 ? size / banks : 0;

    // One list serves both the adding and the wiring below; a control in it that is no
    // MyTextButton is made visible and gets no button listener. bank_combo is missing on purpose,
    // as it joins at the end and only when there are banks.
    juce::Component* controls[] = {&name_combo,
                                   &store_button,
                                   &store_to_button,
                                   &load_bank_button,
                                   &save_bank_button,
                                   &load_sysex_patch_button,
                                   &save_sysex_patch_button,
                                   &load_button,
                                   &save_button,
                                   &init_button,
                                   &fetch_button,
                                   &extract_sounds_button,
                                   &extract_pattern_button,
                                   &next_button,
                                   &previous_button,
                                   &upload_button,
                                   &send_button,
                                   &load_sysex_bank_button,
                                   &save_sysex_bank_button,
                                   &audition_button,
                                   &upload_all_button,
                                   &fetch_all_button,
                                   &init_all_button,
                                   &patch_number_label,
                                   &patches_button,
                                   &expand_button,
                                   &reload_button,
                                   &backup_button,
                                   &restore_button,
                                   &upload_patch_combo};
    for (auto* c : controls)
        addAndMakeVisible (c);
    addChildComponent (upload_bank_combo);

    name_combo.addListener (this);
    // Every button of the bar has the bar as its listener and its name as its first text.
    for (auto* c : controls)
        if (auto* b = dynamic_cast<MyTextButton*> (c))
        {
            b->setButtonText (b->getName());
            b->addListener (this);
        }

    const std::pair<MyTextButton*, const char*> tips[] = {
        {&store_button, "Store/rename current patch"},
        {&store_to_button, "Store/rename current patch"},
        {&load_bank_button, "Load bank"},
        {&save_bank_button, "Save bank"},
        {&load_sysex_patch_button, "Load sysex patch"},
        {&save_sysex_patch_button, "Save sysex patch"},
        {&load_button, "Load patch"},
        {&save_button, "Save patch"},
        {&extract_sounds_button, "Extract sounds from patch"},
        {&extract_pattern_button, "Extract pattern from patch"},
        {&send_button, "Send patch to synth"},
        {&load_sysex_bank_button, "Load sysex bank"},
        {&save_sysex_bank_button, "Save sysex bank"},
        {&upload_all_button, "Upload all patches to synth"},
        {&fetch_all_button, "Fetch all patches from synth"},
        {&init_all_button, "Initialise patch"},
        {&expand_button, "Expand presets bar"},
    };
    for (const auto& [button, tip] : tips)
        button->setTooltip (tip);

    // The steppers are 25 px wide in a desktop strip: a small indent keeps "+" whole.
    for (auto* b : {&next_button, &previous_button})
        b->own_h_indent = 1;
    expand_button.setClickingTogglesState (true);
    expand_button.getProperties().set ("right_arrow", true);
    for (auto* b : {&store_button, &store_to_button})
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (store_on_colour));

    set_multi_mode (show_banks);

    auto* s = settings_state();
    if (flag ("presets_xml_folder"))
    {
        load_bank_button.set_ctrl_text ("Load Folder");
        save_bank_button.set_ctrl_text ("Save Folder");
        load_bank_button.setTooltip (juce::String ("Load bank (") + "CTRL" + " for load folder");
        save_bank_button.setTooltip (juce::String ("Save bank (") + "CTRL" + " for save folder");
    }

    extract_sounds_button.set_shift_text ("Extract All Sounds");
    // The default stands unless the settings have a colour table long enough to hold entry 1.
    juce::Colour text_colour (default_colours[1]);
    if (s != nullptr && s->colours.size() > 1)
        text_colour = juce::Colour ((juce::uint32) s->colours[1]);
    save_bank_button.setColour (juce::TextButton::textColourOffId, text_colour);
    save_sysex_bank_button.setColour (juce::TextButton::textColourOffId, text_colour);

    const bool small = qdk_app::is_phone_or_tablet();
    // A small screen starts without Store To, which enable brings back when the bar is expanded,
    // and lets Store react to a long press. The viewer is added hidden, because it shows only in
    // the expanded bar.
    if (small)
    {
        store_to_button.setVisible (false);
        store_button.enable_long_press (this, long_press_ms);
        addChildComponent (viewer);
        if (qdk_app::layout_phone.load())
            upload_all_button.setButtonText ("Upld All");
        if (show_banks)
            for (auto* b : {&upload_all_button, &fetch_all_button, &init_all_button})
                b->enable_long_press (this, long_press_ms);
    }

    // Must follow the loop that sets each button's text from its name, or that loop would
    // overwrite these.
    load_bank_button.setButtonText (small ? "Load" : "Load Bank");
    save_bank_button.setButtonText (small ? "Save" : "Save Bank");

    // The combo becomes a child here only if show_banks is already true; a later set_multi_mode
    // (true) does not add it.
    if (show_banks)
    {
        addAndMakeVisible (bank_combo);
        bank_combo.addListener (this);
    }
}

//==============================================================================
qdk_app::AppState* Presets_UI::settings_state()
{
    return get_settings();
}

bool Presets_UI::flag (const char* name)
{
    auto* s = settings_state();
    return s != nullptr && s->get_flag (name);
}

qdk_midi::Parameters* Presets_UI::edit_parameters()
{
    return get_parameters();
}

// A host set on the bar wins over the main window. The result is null when neither is a Host, so
// callers test it.
Presets_UI::Host* Presets_UI::get_host()
{
    if (host != nullptr)
        return host;
    return dynamic_cast<Host*> (get_main_gui());
}

juce::Component* Presets_UI::get_window()
{
    return dynamic_cast<juce::Component*> (get_main_gui());
}

bool Presets_UI::is_small() const
{
    return qdk_app::is_phone_or_tablet();
}

bool Presets_UI::is_perform()
{
    // A desktop never counts as performing, whatever its settings say.
    auto* s = settings_state();
    return is_small() && s != nullptr && (bool) s->get_setting_or ("tablet_perform", false) &&
           s->get_flag ("has_performance_mode");
}

// Rounds down within 1 to 12 rows: 100 presets give 100 / 8 = 12, and so do 200.
int Presets_UI::selector_rows (int count)
{
    // A set of fewer than eight patches still needs a row to show them.
    return juce::jlimit (1, max_selector_rows, count / grid_columns);
}

int Presets_UI::upload_rows (int n)
{
    // Rounds up, unlike selector_rows, so that a part row still gets its slots: 100 presets give
    // 107 / 8 = 13 rows. The cap of 16 rows allows 128 cells, and 0 presets give 0 rows.
    return juce::jmin ((n + grid_columns - 1) / grid_columns, max_upload_rows);
}

//==============================================================================
void Presets_UI::set_multi_mode (bool banks)
{
    show_banks = banks;
    init_button.setTooltip ("Init patches");
    fetch_button.setTooltip ("Fetch patches");
    upload_button.setTooltip ("Upload patches");
}

// Binds the bar to a set, or to none when set is null. The options are taken over first in either
// case, because the steps that follow read them.
void Presets_UI::set_presets (qdk_midi::Preset::Listener* listener, bool, qdk_midi::Presets* set, int,
                              const Options& options_in, const juce::String&, bool)
{
    options = options_in;
    // An empty check leaves the earlier one in force, such as the one attach_main_presets stored.
    if (options.discard_check)
        discard_check = options.discard_check;

    // For the set already bound, only the options, the check and the part index change; combos,
    // listener and names stay as they are.
    if (set != nullptr && set == presets)
    {
        part_index = 0;
        return;
    }

    const int initial = set != nullptr ? set->get_current_index() : -1;

    if (set != nullptr)
    {
        // The upload slot grid counts a bank when the set is banked, else the whole set.
        const int n = show_banks ? per_bank : set->get_count();
        SelectionComponent::Options grid;
        grid.cell_width = upload_cell_width;
        grid.auto_width = false;
        // With -1 the grid keeps its own first number.
        if (options.first_patch_number != -1)
            grid.first_number = options.first_patch_number;
        upload_patch_combo.set_owner (this, get_window());
        // With 128 presets per bank this makes 8 columns by 16 rows with 128 slots.
        upload_patch_combo.set_number_items (grid_columns, upload_rows (n), grid, n);

        juce::StringArray letters;
        for (int i = 0; i < bank_count; ++i)
            letters.add (set->get_bank_letter (i));
        SelectionComponent::Options bank_grid;
        bank_grid.fit_to_items = true;
        for (auto* combo : {&bank_combo, &upload_bank_combo})
        {
            combo->set_owner (this, get_window());
            // A bar made without a set has a bank_count of -1. The letters are then empty, and the
            // combo still gets one row.
            combo->set_items (1, juce::jmax (1, bank_count), letters, bank_grid);
        }
    }

    patches_button.setButtonText ("Patches");

    if (set != nullptr)
    {
        // Without a processor the set keeps the one it has.
        if (auto* processor = get_midi_processor())
            set->midi_processor = processor;
        read_attributes_file (*set);
    }

    preset_listener = listener;
    presets = set;
    current_index = set != nullptr ? set->get_current_index() : -1;
    kind = set != nullptr ? set->get_kind() : -1;
    part_index = 0;

    if (auto* params = edit_parameters(); params != nullptr && !options.tuning_list)
    {
        // Removing first keeps the bar from standing in the list twice when one set after another
        // is bound.
        params->remove_listener (this);
        params->add_listener (this);
    }

    update_controls (-1);

    if (set != nullptr && !options.tuning_list)
    {
        juce::StringArray labels;
        for (int i = 0; i < set->get_count(); ++i)
            if (auto* p = set->get (i, false, false, false))
                labels.add (p->get_number_text (-1));
        // The rows follow the labels gathered and not the set's count, so a preset that came back
        // null takes no room.
        if (auto* h = get_host())
            h->set_patch_selectors (labels, selector_rows (labels.size()));
    }

    update_controls (-1);
    update_names (true);

    // The label counts from 1, so index 0 reads "1". An index outside the set, such as -1 for no
    // current preset, leaves label and name alone.
    if (set != nullptr && set->get_count() > 0 && initial >= 0 && initial < set->get_count())
    {
        patch_number_label.setText (juce::String (initial + 1), juce::dontSendNotification);
        if (auto* p = set->get (initial, false, true, false))
            current_name = p->get_name (false, true);
    }

    // The lists open at once: looking at them, or choosing the patch that is loaded, leaves nothing
    // behind. Only a choice that loads another patch asks first (comboBoxChanged). The tuning
    // page's list only shows the table chosen, and its own check asks when the list opens.
    if (options.tuning_list)
    {
        // The weak copy of alive tells whether the bar still exists when a list is about to open;
        // if it does not, show is never called. A discard_check takes the place of
        // can_change_preset, and whichever runs is handed show to answer through.
        auto presenter = [this, weak = std::weak_ptr<int> (alive)] (std::function<void (bool)> show)
        {
            if (weak.expired())
                return;
            if (discard_check)
                discard_check (std::move (show));
            else
                can_change_preset (std::move (show));
        };
        name_combo.set_popup_presenter (presenter);
        bank_combo.set_popup_presenter (presenter);
    }
    else
    {
        // Takes off the presenter that an earlier tuning list may have left on the combos.
        name_combo.set_popup_presenter (nullptr);
        bank_combo.set_popup_presenter (nullptr);
    }
}

void Presets_UI::read_attributes_file (qdk_midi::Presets& set)
{
    // The set reads its file once in the life of the program; a missing file leaves no attributes.
    if (auto* application = get_app())
        if (!set.get_attributes_db().loaded)
            set.bind_attributes_file (application->get_data_folder());
}

void Presets_UI::attach_main_presets (juce::Component* owner, qdk_midi::Presets* set, const Options& options_in,
                                      Discard_Check check)
{
    options = options_in;
    discard_check = std::move (check);
    main_presets = set;
    // The window binds its bar before the bar joins it: what the binding hands to the window (the
    // morph and randomiser lists) goes to the owner.
    if (host == nullptr)
        host = dynamic_cast<Host*> (owner);
    set_multi_mode (show_banks);
    patches_button.setVisible (false);
    layout_flex();
    patches_button.setClickingTogglesState (true);
    // Comes last because the binding already uses the options and the host: it hands the selector
    // labels to the host and runs the layout again. An owner that is no Preset::Listener leaves
    // the bar without one.
    set_presets (dynamic_cast<qdk_midi::Preset::Listener*> (owner), true, set, 0, options, {}, false);
}

//==============================================================================
void Presets_UI::apply_common_visibility()
{
    // What the arrangement places shows unless a rule below hides it; the rest is hidden later.
    for (auto* c : placed)
        if (c != &viewer_component())
            c->setVisible (true);

    const bool small = is_small();
    // A desktop bar counts as open at all times, a small one only while expanded.
    const bool open = !small || expanded;
    const auto& o = options;

    // Loading a single sysex patch is the one sysex action that layout mode 3 keeps. There, with
    // show_sysex on and the bar open, this button shows and the three below stay hidden.
    load_sysex_patch_button.setVisible (o.show_sysex && open);
    for (auto* b : {&save_sysex_patch_button, &load_sysex_bank_button, &save_sysex_bank_button})
        b->setVisible (o.show_sysex && open && layout_mode != 3);
    upload_button.setVisible (o.show_upload && open);
    send_button.setVisible (o.show_send && (small ? expanded : in_strip));
    upload_all_button.setVisible (o.show_upload && small && expanded);
    fetch_all_button.setVisible (o.show_upload && small && expanded);
    init_all_button.setVisible (small && expanded);
    patch_number_label.setVisible (false);
    audition_button.setVisible (o.show_audition_button && !small && layout_mode != 3);
    load_button.setVisible (o.show_load_save);
    save_button.setVisible (o.show_load_save);
}

// Adjusts the common rules to the screen size, so that pass has to run first. Both paths end in
// hide_unplaced, which has the last word: a control made visible here still hides if the layout
// gave it no place.
void Presets_UI::enable()
{
    apply_common_visibility();
    const auto& o = options;
    const int mode = layout_mode;

    if (is_small())
    {
        // Performing on a small screen clears Init, Fetch, Upload and Send from the bar, while the
        // buttons of the expanded bar do not depend on it.
        const bool perform = is_perform();
        // Fetch, Upload and Send need one of these modes on a small screen, so in mode 4, for one,
        // all three hide. The steppers also accept mode 3.
        const bool narrow_mode = mode <= 2 || mode == 6;
        next_button.setVisible (!expanded && (mode <= 3 || mode == 6));
        previous_button.setVisible (!expanded && (mode <= 3 || mode == 6));
        init_button.setVisible (!expanded && o.show_init && !perform);
        store_to_button.setVisible (expanded || o.strip_store_to);
        fetch_button.setVisible (o.show_fetch && !expanded && !perform && narrow_mode);
        load_bank_button.setVisible (expanded);
        // Overrides the common pass, which shows the two sysex bank buttons in an expanded bar
        // when show_sysex is on.
        load_sysex_bank_button.setVisible (false);
        save_sysex_bank_button.setVisible (false);
        upload_button.setVisible (o.show_upload && !perform && narrow_mode);
        send_button.setVisible (o.show_send && !perform && narrow_mode);
        upload_all_button.setVisible (o.show_upload && expanded);
        fetch_all_button.setVisible (expanded);
        upload_patch_combo.setVisible (o.show_upload);
        upload_bank_combo.setVisible (o.show_upload && show_banks);
        hide_unplaced();
        return;
    }

    // The strip places Fetch and is the desktop's only patch bar: there it shows expanded too,
    // rather than leave an empty slot and no way to fetch.
    fetch_button.setVisible (o.show_fetch && (!expanded || in_strip) && mode != 3);
    upload_button.setVisible (o.show_upload && mode != 3);
    send_button.setVisible (o.show_send && mode != 3 && in_strip);
    upload_patch_combo.setVisible (o.show_upload);
    upload_bank_combo.setVisible (o.show_upload && show_banks);
    bank_combo.setVisible (show_banks);

    // A strip shows its file buttons exactly while its arrow is open.
    if (in_strip)
        for (auto* b :
             {&store_to_button, &load_button, &save_button, &load_bank_button, &save_bank_button,
              &load_sysex_patch_button, &save_sysex_patch_button, &load_sysex_bank_button, &save_sysex_bank_button})
            b->setVisible (arrow_open);

    hide_unplaced();
}

// Does nothing before the first layout, as an empty placed would hide every child but the viewer.
void Presets_UI::hide_unplaced()
{
    // A control the arrangement did not place would show at stale bounds over its neighbours.
    if (!laid_out)
        return;
    // The viewer is left out because update_controls shows and hides it with the expanded state.
    for (auto* child : getChildren())
        if (child != &viewer_component() && placed.count (child) == 0)
            child->setVisible (false);
}

// Brings the whole bar up to date. A mode of -1 keeps the layout mode in force; any other value
// replaces it before the rules read it.
std::vector<int> Presets_UI::update_controls (int mode)
{
    if (mode != -1)
        layout_mode = mode;

    // enable repeats this pass after the layout, because the pass starts by showing what is in
    // placed. Calling enable before layout_flex would judge the controls by the previous
    // arrangement.
    apply_common_visibility();
    layout_flex();
    enable();

    if (is_small())
    {
        load_bank_button.setClickingTogglesState (false);
        load_bank_button.setButtonText ("Load");
        for (auto* b : {&init_all_button, &store_to_button, &store_button})
            b->setEnabled (true);
        // An expanded small bar shows Fetch All even without show_fetch, so here it is greyed out
        // instead.
        fetch_all_button.setEnabled (options.show_fetch);
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{&upload_button, &upload_all_button, &upload_patch_combo})
            c->setEnabled (options.show_upload);
        send_button.setEnabled (options.show_send);
        if (expanded)
        {
            auto* h = get_host();
            viewer.highlight_colour = h != nullptr ? h->get_highlight_colour() : juce::Colour (no_window_highlight);
            // The plain grid is kept current even while the full viewer stands in its place, so it
            // is right again once that viewer is taken away.
            viewer.highlight (current_index);
            if (full_viewer != nullptr) // the preset viewer in the plain grid's place
            {
                full_viewer->set_highlight_colour (viewer.highlight_colour);
                full_viewer->set_current (current_index);
            }
        }
        viewer_component().setVisible (expanded);
    }

    // The result is the same four values for each mode and state.
    return {0, 0, 0, 1};
}

void Presets_UI::paint (juce::Graphics& g)
{
    auto* s = settings_state();
    // Entry 8 of the colour table, or its default when the settings or the entry are missing.
    juce::Colour colour (default_colours[8]);
    if (s != nullptr && s->colours.size() > 8)
        colour = juce::Colour ((juce::uint32) s->colours[8]);
    g.fillAll (colour);
}

//==============================================================================
void Presets_UI::dirty_state_changed (bool edited, qdk_midi::Parameter* changed)
{
    juce::ignoreUnused (changed);
    mark_modified (edited);
}

void Presets_UI::mark_modified (bool edited)
{
    // Compared with what the Store buttons will show once the commands already posted have run:
    // a change and its undo before the first command runs must post the second one too.
    const bool coming = posted_mark >= 0 ? posted_mark == 1 : store_marked;
    // Say Store is unmarked and an edit is undone at once. The edit sets posted_mark to 1 and
    // posts the first command; the undo then compares with 1, not with the unmarked button, and
    // posts the second. Compared with store_marked alone, the undo would post nothing and Store
    // would end up marked. A negative posted_mark means that the button's own state counts.
    if (edited == coming)
        return;
    posted_mark = edited ? 1 : 0;
    postCommandMessage (edited ? command_modified : command_not_modified);
}

void Presets_UI::name_received (const juce::String& name)
{
    // Only keeps the name; no control is updated here.
    current_name = name;
}

void Presets_UI::tuning_received (int)
{
    if (!options.tuning_list)
        return;
    // The reload is posted ahead of the mark so that it runs first. The mark is left out when
    // Store already shows it.
    postCommandMessage (command_reload);
    if (!store_marked)
        postCommandMessage (command_modified);
}
//============================================================================== the preset viewer
void Presets_UI::set_viewer (std::unique_ptr<Viewer> v)
{
    // The old viewer leaves the bar while it still exists, since the move below destroys it.
    if (full_viewer != nullptr)
        removeChildComponent (&full_viewer->get_component());

    full_viewer = std::move (v);
    // A viewer that goes takes its file-kind toggles with it.
    if (full_viewer == nullptr)
        file_toggles = {};

    // The plain grid stays for the bar's own bookkeeping but no longer shows.
    viewer.setVisible (false);
    // Added hidden, as update_controls shows it once the bar is expanded. On a desktop the viewer
    // is owned by the bar but never becomes its child here.
    if (full_viewer != nullptr && qdk_app::is_phone_or_tablet())
        addChildComponent (full_viewer->get_component());
}

} // namespace qdk_gui
