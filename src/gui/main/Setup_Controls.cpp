// The settings page's controls, their set-up from the settings and the page's desktop and compact
// layouts.
#include "gui/main/Setup.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "gui/main/MainGUI_Base.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
// Item order matters: setup_from_settings clamps the processor's remote_mode to 0..2 and selects
// by index, so 0 shows "Off", 1 "Target" and 2 "Remote". Adding or reordering an item means
// changing that clamp and the numbers too.
const juce::StringArray remote_items{"Off", "Target", "Remote"};
const juce::StringArray double_click_items{"Off", "Zero/Centre", "Default", "Patch"};
// The skins by what sets them apart: the four drawn knob styles, then the image skin by its folder.
const juce::StringArray skin_items{"Solid", "Dashed", "Pointer", "Arc", "Moonlight"};
// Component property under which build_controls stores the larger caption size on the toggles of
// the touch page.
constexpr auto font_size_property = "font_size";
} // namespace

// Installs the default callbacks first, then builds the controls. Stored option values are not
// read here; they arrive with setup_from_settings, so until then the toggles and combos show only
// their initial states.
Setup::Setup (qdk_app::AudioApp_Interface* application, const Options& options_in)
    : UIComponent_Base (application, "Setup")
    , options (options_in)
{
    show_message = [] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    { juce::AlertWindow::showMessageBoxAsync (icon, title, text); };
    // Returns before the user has answered; the result reaches the caller only through the
    // callback, so nothing after a call to ask may assume an answer.
    ask = [] (const juce::String& title, const juce::String& text, std::function<void (bool)> answer)
    {
        // JUCE passes 1 for the first button and 0 for Cancel or a dismissed box, so only Ok gives
        // true.
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::QuestionIcon, title, text, "Ok", "Cancel", nullptr,
            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result == 1); }));
    };
    open_document = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };
    // Queries the live keyboard state instead of the modifiers stored with the last event.
    shift_held = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); };

    // Without settings both strings stay empty and set_about_text shows just the version and the
    // maker's name.
    if (auto* s = settings())
    {
        app_name = s->app_name;
        year_range = s->year_range;
    }

    build_controls();
}

// Sets the shared alive value to 1 before anything else, so a callback holding a copy of the
// pointer can still read it after the page is gone and skip its work.
Setup::~Setup()
{
    *alive = 1;
    if (auto* processor = get_midi_processor())
    {
        // The page was a plain pointer in these listener lists, and the processor and its ports
        // can outlive it. Staying registered would let them call a destroyed object.
        processor->remove_listener (this);
        for (int i = 0; i < qdk_midi::MIDIProcessor::num_ports; ++i)
            if (auto* p = processor->get_port (i))
                p->remove_listener (this);
    }
}

// Prefers the application's state and falls back to the base class's settings when the page has no
// application. The result can be null, so callers test it before use.
qdk_app::AppState* Setup::settings()
{
    return app != nullptr ? app->get_app_state() : get_settings();
}

// Missing settings count as "feature absent", so the optional controls stay hidden and no caller
// needs its own null check.
bool Setup::flag (const char* name)
{
    auto* s = settings();
    return s != nullptr && s->get_flag (name);
}

// By default the change is silent. That is what lets the page mirror stored values without running
// buttonClicked, which would treat the refresh as a user's click. With notify set, the listeners
// run before this returns.
void Setup::set_toggle (juce::ToggleButton& toggle, bool on, bool notify)
{
    toggle.setToggleState (on, notify ? juce::sendNotificationSync : juce::dontSendNotification);
}

// An index outside the captions gives an empty string: with two captions, 0 and 1 return text,
// while -1 and 2 return nothing.
juce::String Setup::get_part_name (int part_index) const
{
    if (part_index >= 0 && part_index < options.channel_row_captions.size())
        return options.channel_row_captions[part_index];
    return {};
}

//==============================================================================
void Setup::build_controls()
{
    // This asks about the device. It is separate from the layout_phone and layout_tablet switches
    // read further down, which only affect grid rows and captions.
    const bool touch = qdk_app::is_phone_or_tablet();

    // The port combos open their device lists as grids on the page.
    SelectionComponent::Options port_grid;
    port_grid.cell_width = Sizes::port_cell_width;
    for (auto* combo : {&synth_port, &surface_port})
    {
        // The item list starts empty because the ports are filled in by setup_from_settings. The
        // grid offers 4 x 5 = 20 cells, or 4 x 10 = 40 in the phone layout.
        combo->setup (this, Sizes::port_grid_columns,
                      qdk_app::layout_phone.load() ? Sizes::port_grid_rows_phone : Sizes::port_grid_rows, {},
                      port_grid);
        combo->show_name_label_left (Sizes::port_label_width, Sizes::port_label_font);
        combo->name_label_width = Sizes::port_label_width;
        combo->addListener (this);
        addAndMakeVisible (*combo);
    }
    synth_port.setTooltip ("MIDI In/Out Port");
    surface_port.setTooltip ("Optional MIDI port for connecting a control surface, e.g. Pivot Deck XL");

    const std::pair<juce::ToggleButton*, const char*> toggles[] = {
        {&load_at_startup, ""},
        {&show_envelope, "Show envelope display"},
        {&show_envelope_controls, "Show envelope controls"},
        {&auto_upload, "Auto upload patch to synth when storing"},
        {&auto_send, "Auto send patch to synth"},
        {&write_global, ""},
        {&perform, "Show performance controls"},
        {&track_pc, "Follow Program Change on synth"},
        {&track_pc_refresh, "Refresh editor after Program Change on synth"},
        {&midi_thru, "Process MIDI from DAW"},
        {&midi_in, "Process MIDI from Synth"},
        {&enable_osc, ""},
        {&show_vals, "Show value of controls"},
        {&show_val, "Show value moving control"},
        {&show_vals_above, "Show value above control"},
        {&fine_control, ""},
        {&show_all_midi, "Show all MIDI devices - for use with MIDI hubs"},
        {&midi_sets_dirty, "Incoming MIDI sets patch state to dirty"},
        {&host_midi, "Use DAW Host MIDI connection"},
        {&show_mapped, "Show macro/mod mappings"},
        {&combine_macros, "Combine macros into single tab"},
        {&show_dirty, "Show dirty parameters"},
        {&midi_monitor, ""},
    };
    // The caption is the component name given in the header, so renaming a toggle there also
    // changes what the user reads, unless it is overridden after this loop.
    for (auto [toggle, tip] : toggles)
    {
        toggle->setButtonText (toggle->getName());
        toggle->setTooltip (tip);
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        toggle->addListener (this);
        // Added hidden: each toggle appears only once an option, a flag or a layout pass makes it
        // visible. Giving it a place in a layout is not enough by itself.
        addChildComponent (*toggle);
    }
    // These captions differ from the component names and must be set after the loop, which would
    // overwrite them. The same goes for the colours below.
    show_vals.setButtonText ("Show vals");
    show_val.setButtonText ("Show val");
    show_vals_above.setButtonText ("Show vals above control");
    for (auto* toggle : {&midi_thru, &midi_in, &enable_osc, &host_midi})
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colour (osc_toggle_text));
    show_all_midi.setColour (juce::ToggleButton::tickColourId, juce::Colours::red);

    // Always placed on the desktop page.
    for (auto* toggle : {&perform, &midi_thru, &midi_in, &show_vals, &show_val, &show_vals_above, &show_all_midi,
                         &midi_sets_dirty, &midi_monitor})
        toggle->setVisible (true);
    if (options.has_track_pc)
        track_pc.setVisible (true);
    // Needs both options, as the refresh toggle is placed inside the row that exists only with
    // has_track_pc.
    if (options.has_track_pc && options.has_track_pc_refresh)
        track_pc_refresh.setVisible (true);
    // A plugin shows exactly one of these two toggles. build_desktop_layout picks the one to place
    // by the same condition; if the two disagreed, a hidden toggle would take up the space.
    if (qdk_app::is_plugin())
        (options.has_load_at_startup ? load_at_startup : write_global).setVisible (true);

    for (auto* button : {&rescan, &load, &save, &user_guide, &osc, &check_updates})
    {
        button->setButtonText (button->getName());
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    rescan.setTooltip ("Rescan MIDI Ports");
    save.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // Makes each click flip the button's on state, so it can act as a switch and not only as a
    // push button.
    osc.setClickingTogglesState (true);
    check_updates.setComponentID (update_button_id);

    // The rows must exist before the first desktop layout, which adds a pointer to each of these
    // combos to its fourth row.
    build_channel_rows();

    // The mode combos: a name label left of the box and a one-column grid.
    const std::tuple<MultiCombo*, const juce::StringArray*, int, const char*> modes[] = {
        {&remote_mode, &remote_items, Sizes::remote_label_width, "Rmt"},
        {&double_click, &double_click_items, Sizes::dc_label_width, "DblClk"},
        {&skin, &skin_items, Sizes::skin_label_width, "Skin"},
    };
    for (auto [combo, items, width, short_name] : modes)
    {
        juce::ignoreUnused (short_name);
        SelectionComponent::Options grid;
        // One column with as many rows as items, so the whole list fits: 3 rows for the remote
        // mode, 4 for double click and 5 for the skin.
        combo->setup (this, 1, items->size(), *items, grid);
        combo->show_name_label_left (width, Sizes::mode_label_font);
        combo->name_label_width = width;
        combo->addListener (this);
        addAndMakeVisible (*combo);
    }
    // Silent, so that building the page does not count as choosing a skin.
    skin.setSelectedItemIndex (0, juce::dontSendNotification);

    const std::tuple<juce::TextEditor*, const char*, const char*> fields[] = {
        {&osc_host, "OSC Target IP", "127.0.0.1"},
        {&osc_out_port, "OSC Target Port", "8000"},
        {&osc_in_port, "OSC Receive Port", "6666"},
        {&osc_prefix, "", "/corvalt"},
    };
    for (auto [field, tip, text] : fields)
    {
        field->setTooltip (tip);
        // The false suppresses the text-change message for this initial text.
        field->setText (text, false);
        field->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        field->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (osc_field_background));
        if (field != &osc_prefix)
            field->setFont (juce::Font ((float) Sizes::osc_field_font));
        field->addListener (this);
        addChildComponent (*field);
    }

    version_label.setColour (juce::Label::textColourId, juce::Colours::white);
    status_label.setColour (juce::Label::textColourId, juce::Colours::white);
    status_label.setColour (juce::Label::backgroundColourId, juce::Colour (status_background));
    status_label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (version_label);
    addAndMakeVisible (status_label);

    // Initial states shown until something refreshes them; set silently, so nothing is written
    // back.
    set_toggle (midi_in, true);
    set_toggle (midi_thru, true);
    set_toggle (show_all_midi, false);

    // The button loop above made osc visible, so it has to be hidden again here. The layout tests
    // the same flag before it gives these two a place.
    if (!flag ("has_osc"))
    {
        osc.setVisible (false);
        enable_osc.setVisible (false);
    }
    fine_control.setVisible (touch);
    // Undoes the visibility given in the port loop when the feature is absent. The third layout
    // row depends on the same flag.
    surface_port.setVisible (flag ("has_vmacro"));
    // Starts with the MIDI toggles showing and the OSC fields hidden. compact is still false at
    // this point even on a touch device; there, the first layout pass hides the toggles again.
    show_osc_fields (false);

    if (!qdk_app::layout_tablet.load())
    {
        midi_in.setButtonText ("MIDI In");
        midi_sets_dirty.setButtonText ("MIDI Dirty");
    }

    // Without modes the combo is never set up or added. Later code recognises that case by
    // getNumItems() being 0.
    if (!options.operation_modes.isEmpty())
    {
        SelectionComponent::Options grid;
        operation_mode.setup (this, 1, options.operation_modes.size(), options.operation_modes, grid);
        operation_mode.addListener (this);
        addAndMakeVisible (operation_mode);
    }

    if (touch)
    {
        // From here on relayout, perform_layout, show_osc_fields and paint take their compact
        // branches.
        compact = true;
        // Must come after all toggles have been added, since it reaches them through the child
        // list.
        for (auto* child : getChildren())
            if (dynamic_cast<juce::ToggleButton*> (child) != nullptr)
                child->getProperties().set (font_size_property, Sizes::compact_font);
        status_label.setFont (juce::Font ((float) Sizes::compact_status_font));
    }
}

//==============================================================================
void Setup::setup_from_settings (MainGUI_Base* window_in, qdk_midi::MIDIProcessor* processor,
                                 const juce::StringArray& names)
{
    window = window_in;
    // A null processor leaves the one the base class already has.
    if (processor != nullptr)
        midi_processor = processor;
    port_names = names;

    relayout();
    fill_synth_ports();
    if (flag ("has_midi_learn"))
        fill_control_surface_ports();

    // Same condition as for its place in the fifth desktop row, so the toggle is never visible
    // without a cell.
    host_midi.setVisible (qdk_app::is_plugin() && flag ("has_host_midi"));

    // Clamps to the three items: a stored 5 selects "Remote" and -1 selects "Off". Silent, so the
    // processor's own value is not sent back to it.
    if (auto* p = get_midi_processor())
        remote_mode.setSelectedItemIndex (juce::jlimit (0, 2, p->remote_mode), juce::dontSendNotification);

    auto* s = settings();
    // A missing settings object or an absent key reads as false.
    auto setting = [s] (const char* key) { return s != nullptr && (bool) s->get_setting_or (key, false); };

    if (flag ("has_envelope"))
    {
        set_toggle (show_envelope, setting ("show_env"));
        set_toggle (show_envelope_controls, setting ("show_env_controls"));
    }
    if (flag ("has_extended_macro_mod_map"))
        set_toggle (show_mapped, setting ("show_macro_mod_map"));
    if (flag ("has_combine_macros"))
        set_toggle (combine_macros, setting ("combine_macros"));

    set_toggle (show_dirty, setting ("param_show_dirty"));
    set_toggle (midi_monitor, setting ("show_midi_monitor"));
    // Outside release stage 0 the toggle still shows its stored state but cannot be clicked.
    midi_monitor.setEnabled (qdk_app::release_stage.load() == 0);
    // Red marks a monitor that is switched on.
    midi_monitor.setColour (juce::ToggleButton::textColourId,
                            midi_monitor.getToggleState() ? juce::Colours::red : juce::Colours::white);
    // The Perform toggle mirrors the key desktop_touch, not one named after its caption.
    set_toggle (perform, setting ("desktop_touch"));

    // Both the edition's option and the patch bar's own option are required, so bar_auto_upload
    // and bar_auto_send must be set before this method is called.
    if (options.has_auto_upload && bar_auto_upload)
        set_toggle (auto_upload, setting ("auto_upload"));
    if (options.has_auto_send && bar_auto_send)
        set_toggle (auto_send, setting ("auto_send"));

    if (operation_mode.getNumItems() > 0 && app != nullptr)
    {
        const int index = options.operation_modes.indexOf (app->get_startup_setting (operation_mode_key, {}));
        // A stored mode that is not in the list gives index -1, which jmax turns into 0, so the
        // first mode is selected.
        operation_mode.setSelectedItemIndex (juce::jmax (0, index), juce::dontSendNotification);
    }

    relayout();
}

void Setup::set_about_text (const juce::String& version)
{
    version_label.setText (app_name + " " + version + "  (c) " + year_range + " " + maker_name,
                           juce::dontSendNotification);
}

void Setup::show_update (const juce::String& version)
{
    if (version.isEmpty())
        return;
    check_updates.setButtonText ("Update: " + version);
    check_updates.setColour (juce::TextButton::buttonColourId, juce::Colour (update_colour));
}

// Swaps the three MIDI toggles for the three OSC fields in the same spots. No new layout is
// needed: the toggles keep their cells while hidden, and perform_layout gives the fields bounds
// taken from them. The compact page shows neither group.
void Setup::show_osc_fields (bool show)
{
    osc_fields_shown = show;
    for (auto* toggle : {&midi_in, &midi_thru, &midi_sets_dirty})
        toggle->setVisible (!show && !compact);
    for (auto* field : {&osc_host, &osc_out_port, &osc_in_port})
        field->setVisible (show && !compact);
}

//==============================================================================
juce::FlexBox& Setup::new_box (juce::FlexBox::Direction direction)
{
    // Each box is allocated separately because a FlexItem keeps only a pointer to its nested box.
    // Storing the boxes by value would move them when the vector grows and leave those pointers
    // dangling. The reference returned here lasts until boxes is cleared.
    auto& box = *boxes.emplace_back (std::make_unique<juce::FlexBox>());
    box.flexDirection = direction;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    return box;
}

// Rebuilds the page from the current flags and options. The boxes and the layout must be replaced
// together, because the layout's items point into the boxes. Call it after a change to what is
// placed; a mere change of size needs only resized.
void Setup::relayout()
{
    boxes.clear();
    layout = juce::FlexBox();
    if (compact)
        build_compact_layout();
    else
        build_desktop_layout();
    resized();
}

// Builds two equal halves, the left with the connection rows and the right with the options, and
// also switches the visibility of the toggles that depend on the instrument. An Item refers to its
// box by pointer, so a box can be added to its parent first and filled afterwards.
void Setup::build_desktop_layout()
{
    using Item = juce::FlexItem;
    using Dir = juce::FlexBox::Direction;
    auto* set = get_parameters();
    const bool plugin = qdk_app::is_plugin();

    layout.flexDirection = Dir::row;
    layout.alignItems = juce::FlexBox::AlignItems::stretch;

    auto& left = new_box (Dir::column);
    auto& right = new_box (Dir::column);
    // Margins are given as top, right, bottom, left, so the gap lies between the halves: a page
    // 805 wide gives (805 - 5) / 2 = 400 to each.
    layout.items.add (Item (left).withFlex (0.5f).withMargin ({0, (float) Sizes::half_gap, 0, 0}));
    layout.items.add (Item (right).withFlex (0.5f));

    // Every row has the same weight, so the height is shared equally: with the control-surface row
    // there are 7 rows, and 210 pixels give 30 each; without it there are 6 of 35.
    auto row = [this, &left]() -> juce::FlexBox&
    {
        auto& r = new_box (Dir::row);
        left.items.add (Item (r).withFlex (1.0f));
        return r;
    };

    // 1. The version, the operation mode and the user guide.
    auto& r1 = row();
    // The only flexible item in this row, so it takes whatever the fixed widths of the mode combo
    // and the guide button leave.
    r1.items.add (Item (version_label).withFlex (10.0f));
    if (operation_mode.getNumItems() > 0)
        r1.items.add (Item (operation_mode).withWidth ((float) Sizes::mode_width).withMargin ({0, 5, 2, 0}));
    r1.items.add (Item (user_guide).withWidth ((float) Sizes::guide_width));

    // 2. The instrument's ports.
    auto& r2 = row();
    r2.items.add (Item (synth_port).withFlex (1.0f));
    // The width limits on this toggle and on Rescan leave the extra space of a wide page to the
    // port combo.
    r2.items.add (Item (show_all_midi)
                      .withFlex (1.0f)
                      .withMaxWidth ((float) Sizes::show_all_max_width)
                      .withMargin ({1, 10, 1, 10}));
    r2.items.add (Item (rescan).withFlex (1.0f).withMaxWidth ((float) Sizes::rescan_max_width));

    // 3.
    if (flag ("has_vmacro"))
        row().items.add (Item (surface_port).withFlex (1.0f));

    // 4.
    auto& r4 = row();
    // OSC and the channel combos compete for the same row, and OSC wins. With neither, the row
    // stays empty but keeps its height, so the rows below do not move.
    if (flag ("has_osc"))
    {
        r4.items.add (Item (enable_osc).withFlex (1.0f));
        r4.items.add (Item (osc).withFlex (1.0f));
    }
    else if (options.has_channel_rows)
    {
        // The items point at the combos themselves, so relayout has to run after channel_rows is
        // rebuilt.
        for (auto* combo : channel_rows)
            r4.items.add (Item (*combo)
                              .withFlex (2.0f)
                              .withMaxWidth ((float) Sizes::channel_max_width)
                              .withMargin ({0, (float) Sizes::channel_gap, 0, 0}));
    }

    // 5.
    auto& r5 = row();
    if (plugin && flag ("has_host_midi"))
        r5.items.add (Item (host_midi).withFlex (1.0f));
    // Placed even while hidden, because the OSC fields take their positions from these three.
    for (auto* toggle : {&midi_in, &midi_thru, &midi_sets_dirty})
        r5.items.add (Item (*toggle).withFlex (1.0f));

    // 6.
    row().items.add (Item (status_label).withFlex (1.0f).withMargin ({1, 0, 1, 0}));

    // 7.
    auto& r7 = row();
    r7.items.add (Item (load).withFlex (1.0f));
    for (auto* button : {&save, &check_updates})
        r7.items.add (Item (*button).withFlex (1.0f).withMargin ({1, 0, 1, (float) Sizes::button_gap}));

    // The right half: the mode combos, then the option rows.
    auto& modes = new_box (Dir::row);
    // Weighted 1 to 6 against the options below but never taller than 25: a height of 175 gives 25
    // and 150, while at 350 the combos stay at 25 instead of growing to 50.
    right.items.add (Item (modes).withFlex (1.0f).withMaxHeight ((float) Sizes::mode_row_max_height));
    modes.items.add (Item (double_click).withFlex (1.0f));
    modes.items.add (
        Item (skin).withFlex (1.0f).withMargin ({0, (float) Sizes::skin_margin, 0, (float) Sizes::skin_margin}));
    modes.items.add (Item (remote_mode).withFlex (1.0f));

    auto& column = new_box (Dir::column);
    right.items.add (Item (column).withFlex (6.0f));
    auto option_row = [this, &column]() -> juce::FlexBox&
    {
        auto& r = new_box (Dir::row);
        column.items.add (Item (r).withFlex (1.0f));
        return r;
    };
    // An empty cell that keeps the columns aligned: two toggles and a spacer take a third of the
    // width each, like the three value toggles in the first row.
    auto spacer = [] (juce::FlexBox& r) { r.items.add (Item().withFlex (1.0f)); };

    auto& o1 = option_row();
    for (auto* toggle : {&show_vals, &show_vals_above, &show_val})
        o1.items.add (Item (*toggle).withFlex (1.0f));

    if (flag ("has_envelope"))
    {
        auto& o2 = option_row();
        o2.items.add (Item (show_envelope).withFlex (1.0f));
        o2.items.add (Item (show_envelope_controls).withFlex (1.0f));
        spacer (o2);
        show_envelope.setVisible (true);
        show_envelope_controls.setVisible (true);
    }

    // Macros count only if there are some and each can have a destination; 8 macros with 0
    // destinations offer nothing to map.
    const bool macros = set != nullptr && set->macro_count > 0 && set->dests_per_macro > 0;
    const bool mods = set != nullptr && !set->mod_slot_counts.empty();
    // Three cases: without the mapping feature "Show dirty params" gets a row of its own; with it
    // and something to map, both toggles share a row; with it but neither macros nor modulation
    // slots, the dirty toggle is hidden as well.
    if (!flag ("has_extended_macro_mod_map"))
    {
        option_row().items.add (Item (show_dirty).withFlex (1.0f));
        show_dirty.setVisible (true);
    }
    else if (macros || mods)
    {
        auto& o3 = option_row();
        show_mapped.setButtonText (macros && mods ? "Show Macro/Mod Maps"
                                   : macros       ? "Show Macro Maps"
                                                  : "Show Mod Maps");
        o3.items.add (Item (show_mapped).withFlex (1.0f));
        o3.items.add (Item (show_dirty).withFlex (1.0f));
        spacer (o3);
        show_mapped.setVisible (true);
        show_dirty.setVisible (true);
        // Comes after the spacer, so the row then has four cells with the third one empty.
        if (flag ("has_combine_macros"))
        {
            o3.items.add (Item (combine_macros).withFlex (1.0f));
            combine_macros.setVisible (true);
        }
    }
    else
    {
        show_dirty.setVisible (false);
    }

    const bool upload_allowed = options.has_auto_upload && bar_auto_upload;
    const bool send_allowed = options.has_auto_send && bar_auto_send;
    bool upload_placed = false;

    if (options.has_track_pc)
    {
        auto& o4 = option_row();
        o4.items.add (Item (track_pc).withFlex (1.0f));
        if (options.has_track_pc_refresh)
            o4.items.add (Item (track_pc_refresh).withFlex (1.0f));
        else if (upload_allowed)
        {
            // Uses the cell left free by the absent refresh toggle. upload_placed then keeps the
            // toggle from being added a second time further down.
            o4.items.add (Item (auto_upload).withFlex (1.0f));
            upload_placed = true;
        }
        spacer (o4);
    }

    if (plugin)
    {
        auto& toggle = options.has_load_at_startup ? load_at_startup : write_global;
        // Either branch gives the toggle a full-width line of its own, since a direct item of the
        // column weighs as much as a row.
        if (column.items.size() < 3)
            column.items.add (Item (toggle).withFlex (1.0f));
        else
            option_row().items.add (Item (toggle).withFlex (1.0f));
    }

    if (upload_allowed && !upload_placed)
    {
        auto& o6 = option_row();
        o6.items.add (Item (auto_upload).withFlex (1.0f));
        if (send_allowed)
        {
            o6.items.add (Item (auto_send).withFlex (1.0f));
            spacer (o6);
        }
    }
    auto_upload.setVisible (upload_allowed);
    auto_send.setVisible (send_allowed && upload_allowed);

    auto& o7 = option_row();
    o7.items.add (Item (perform).withFlex (1.0f));
    o7.items.add (Item (midi_monitor).withFlex (1.0f));
    spacer (o7);
}

// A wrapping list of two columns. perform_layout rebuilds it on each pass, because the items'
// minimum width is computed from the page's current width.
void Setup::build_compact_layout()
{
    using Item = juce::FlexItem;
    auto* set = get_parameters();
    layout.flexDirection = juce::FlexBox::Direction::row;
    layout.flexWrap = juce::FlexBox::Wrap::wrap;
    layout.alignContent = juce::FlexBox::AlignContent::flexStart;

    auto add = [this] (juce::Component& c)
    {
        c.setVisible (true);
        // Two items fit on a line and a third wraps: at 400 wide the minimum is 199, so two need
        // 398 and three 597. The pixel taken off leaves room for rounding. Items may grow, so an
        // odd last one fills its line.
        layout.items.add (Item (c)
                              .withFlex (1.0f, 0.0f, 0.5f)
                              .withMinWidth ((float) getWidth() / 2.0f - 1.0f)
                              .withMaxHeight ((float) Sizes::compact_item_height)
                              .withHeight ((float) Sizes::compact_item_height));
    };

    add (fine_control);
    if (flag ("has_envelope"))
    {
        add (show_envelope);
        add (show_envelope_controls);
    }
    // add makes its component visible, so the test has to come first or a toggle that was switched
    // off would appear.
    if (auto_upload.isVisible())
        add (auto_upload);
    if (auto_send.isVisible())
        add (auto_send);
    const bool macros = set != nullptr && set->macro_count > 0 && set->dests_per_macro > 0;
    const bool mods = set != nullptr && !set->mod_slot_counts.empty();
    if (macros || mods)
        add (show_mapped);
}

void Setup::resized()
{
    perform_layout();
}

void Setup::perform_layout()
{
    // Before the page has a size there is nothing to place, and a width of 0 would give the
    // compact items a minimum width of -1.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    if (compact)
    {
        // What the touch page does not show keeps empty bounds.
        for (auto* child : getChildren())
            child->setBounds ({});
        for (auto* hidden : std::initializer_list<juce::Component*>{
                 &midi_in, &midi_thru, &midi_sets_dirty, &show_vals, &show_vals_above, &track_pc, &show_all_midi,
                 &rescan, &load, &save, &osc, &enable_osc, &osc_host, &osc_out_port, &osc_in_port, &osc_prefix})
            hidden->setVisible (false);
        // The layout is emptied before the boxes it may point to are destroyed, then built anew
        // for the current width.
        layout = juce::FlexBox();
        boxes.clear();
        build_compact_layout();
        layout.performLayout (getLocalBounds());
        return;
    }

    // The desktop boxes hold proportions and limits, not the page's size, so those built by
    // relayout can be reused at any size.
    layout.performLayout (getLocalBounds());

    // The control-surface combo lines up with the synth port's.
    surface_port.setSize (synth_port.getWidth(), surface_port.getHeight());

    // The OSC fields sit over the toggles they replace.
    const std::pair<juce::TextEditor*, juce::ToggleButton*> over[] = {
        {&osc_host, &midi_in}, {&osc_out_port, &midi_thru}, {&osc_in_port, &midi_sets_dirty}};
    for (auto [field, toggle] : over)
    {
        const auto b = toggle->getBounds();
        // Insets the field by 5 on each side: a toggle at x 100 and 80 wide gives a field at 105,
        // 70 wide. Below 11 the width becomes 0, as subtracting 10 would leave nothing or a
        // negative width.
        field->setBounds (b.getWidth() < Sizes::field_narrow + 1
                              ? b.withWidth (0)
                              : b.translated (Sizes::field_shift, 0).withWidth (b.getWidth() - Sizes::field_narrow));
    }
}

void Setup::paint (juce::Graphics& g)
{
    // The compact page paints no background of its own, so whatever lies behind it shows through.
    if (!compact)
        g.fillAll (juce::Colours::black);
}
} // namespace qdk_gui
