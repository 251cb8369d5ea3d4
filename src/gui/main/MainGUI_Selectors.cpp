// The main window's two bars of page buttons: what they hold for the view and the feature flags,
// what a click on one of their entries does, where they sit, and the V-Macro and virtual
// modulator pages that the window builds itself.

#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/Features.h"
#include "app/ProcessFlags.h"
#include "app/Skin.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/panels/SysexTesterTask.h"
#include "gui/panels/VMacros.h"
#include "gui/perform/CustomLayout.h"
#include "gui/panels/VMods.h"
#include "gui/sequence/Motion.h"
#include "gui/sequence/SynthSeq.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
// While no touch layout is in force, this setting makes start_selector offer "Perform", the user
// page, the keyboard and the drum pad on a desktop, each still subject to its own flag or option.
constexpr auto desktop_touch_key = "desktop_touch";
// Puts a desktop or phone layout into the tablet-like arrangement. It is ignored when the layout
// already is a tablet one.
constexpr auto phone_mode_key = "phone_mode";
// Set to 1 once the virtual modulator notice has been shown, so that it appears a single time per
// settings store.
constexpr auto vmod_shown_key = "vmod_shown";
constexpr auto vmod_notice_title = "Virtual Modulators";
constexpr int logo_gap = 4; // between the logo and the patch bar beside it
constexpr auto vmod_notice_text =
    "This functionality is provided by the application and will only operate when the application is running.";
// Compared for equality with the settings' device name. The notice comes up for these names alone.
constexpr const char* vmod_notice_devices[] = {"Corvalt", "Tavrin"};
constexpr auto vmacros_name = "VMacros";

using Row = juce::FlexBox;

/** One entry of a bar row: grows with weight 1 and keeps the given pixels free beside it. */
juce::FlexItem entry (juce::Component& c, int left, int right, int max_height = -1)
{
    // juce::FlexItem::Margin takes top, right, bottom, left, so the right gap comes before the
    // left one here.
    auto item = juce::FlexItem (c).withFlex (1.0f).withMargin (
        juce::FlexItem::Margin (0.0f, (float) right, 0.0f, (float) left));
    if (max_height > 0)
        item = item.withMaxHeight ((float) max_height);
    return item;
}

// These are the pages the "Motion" button steps through. Its press hook in start_selector asks
// this to tell a step between them from a first opening out of another page.
bool is_sequence_view (int v)
{
    return v == MainGUI_Base::view_motion || v == MainGUI_Base::view_step_seq || v == MainGUI_Base::view_motion_and_seq;
}
/** Lit, "Synth" shows the part's colour; unlit it looks like every other unlit page button, so that
    the bar shows plainly which page is current (the part colour darkened would still read as lit
    beside the grey of a lit "Macro").
*/
void colour_synth_button (MyTextButton& synth, juce::Colour part)
{
    using S = MainGUI_Base::Selector_Sizes;
    // The lit look is set first and the two unlit colours are copied over it afterwards, so the
    // copies have the last word on those ids.
    synth.set_colour (part, true, S::colour_amount);

    // A scratch button, never shown: it is coloured like an ordinary entry only so that its
    // resulting unlit colours can be read back.
    MyTextButton unlit;
    unlit.set_colour (juce::Colour (S::default_entry_colour), true, Selector_Base::entry_darken_amount);
    for (const auto id : {(int) juce::TextButton::buttonColourId, (int) juce::TextButton::textColourOffId})
        synth.setColour (id, unlit.findColour (id));
}

/** In the user layout view the "Custom" page adds its Edit, Pages and Snapshots row after "Back"
    and hears the bar's clicks, handing each to the window first; "Back" is off while it edits.
    Elsewhere the window hears the bar again.
*/
void attach_custom_layout_row (MainGUI_Base& window, Selector_Base& selector)
{
    // The cast gives null when the page has not been built or is of another type. The bar then
    // keeps whatever listener it has.
    auto* page = dynamic_cast<CustomLayout*> (window.custom_layout.get());
    if (page == nullptr)
        return;

    if (window.get_view() != MainGUI_Base::view_custom_layout)
    {
        // The listener is taken back only if this page holds it. In the performance view
        // attach_performance_row has just installed its own page as the listener, and an
        // unconditional reset here would undo that.
        if (selector.listener == page)
            selector.listener = &window;
        return;
    }

    page->window_handler = [&window] (juce::Button* b) { return window.selector_clicked (b); };
    // Both callbacks hold references, so the window and the selector must outlive any call the
    // page makes through them.
    page->on_edit_changed = [&window, &selector] (bool editing)
    { selector.enable (window.bar_buttons[MainGUI_Base::bar_back], !editing); };
    page->create_selector (selector, {}, {}, {}, false);
    selector.listener = page;
    // The callback above reports changes only. The bar can be rebuilt while an edit is already
    // under way, so the current state of "Back" is applied once here as well.
    selector.enable (window.bar_buttons[MainGUI_Base::bar_back], !page->edit);
}
} // namespace

//==============================================================================
bool MainGUI_Base::has_motion_capability()
{
    // The motion page holds the application's description of the motion recorder: lanes or none.
    auto* page = dynamic_cast<Motion*> (motion.get());
    // A null motion member fails the cast and counts as no capability, so this may be asked before
    // make_motion_page has run.
    return page != nullptr && page->description.lanes != 0;
}

bool MainGUI_Base::has_sequencer_capability()
{
    // The window's step-sequencer page says whether the edition described a sequencer for it.
    auto* seq = dynamic_cast<SynthSeq*> (synth_seq.get());
    return seq != nullptr && seq->step_bank.description.track_count > 0;
}

bool MainGUI_Base::has_tuning_capability()
{
    auto* features = app != nullptr ? app->get_features() : nullptr;
    return features != nullptr && features->tuning_table_count > 0;
}

// Reads the colour that open_part_colour_picker stores. Without settings, or for a part outside
// the stored list, the default entry colour is the answer, so callers need no range check of their
// own.
juce::Colour MainGUI_Base::part_colour (int part)
{
    auto* s = settings();
    if (s != nullptr && part >= 0 && part < s->colours.size())
        return juce::Colour ((juce::uint32) s->colours[part]);
    return juce::Colour (Selector_Sizes::default_entry_colour);
}

juce::Colour MainGUI_Base::page_button_colour (int index)
{
    return VoxarelleLookAndFeel::palette_colour (getLookAndFeel(), index, part_colour (index));
}

// The palette must reach the look-and-feel first, because page_button_colour reads it back from
// there. "Synth" shares index 0 with the first part.
void MainGUI_Base::colour_page_buttons()
{
    VoxarelleLookAndFeel::set_palette (getLookAndFeel(), qdk_app::Skin::current().palette);

    // The look-and-feel may change while the window is still being built.
    if (bar_buttons.size() > bar_synth && synth_button_colour)
        colour_synth_button (*bar_buttons[bar_synth], page_button_colour (0));
    // A single-coloured bar leaves the part buttons alone, but "Synth" has already taken its
    // colour above.
    if (single_colour_bar)
        return;
    for (int i = 0; i < part_buttons.size(); ++i)
        part_buttons[i]->set_colour (page_button_colour (i), true, Selector_Sizes::colour_amount);
}

int MainGUI_Base::get_selector_font_height()
{
    return qdk_app::layout_tablet.load() ? 15 : 20;
}

// A negative value means no text height of its own: start_selector then leaves own_font_height of
// "Multi" and "Motion" untouched.
int MainGUI_Base::get_selector_option()
{
    return -1;
}

// The gap in pixels before a group of entries. A negative value would make start_selector fall
// back to Selector_Sizes::group_gap.
int MainGUI_Base::get_selector_spacing()
{
    return 15;
}

//==============================================================================
void MainGUI_Base::create_selector (Selector_Base& selector, std::vector<MyTextButton*> first,
                                    std::vector<MyTextButton*> second, std::vector<MyTextButton*> third, bool clear)
{
    // Without the flag nothing is built and nothing is laid out either, so the existing bar stays
    // as it is.
    if (!flag ("has_main_selector"))
        return;

    if (!part_buttons.isEmpty())
    {
        auto* multi = bar_buttons[bar_multi];
        multi->set_options (
            {"Multi", "Single"},
            [this] (int option)
            {
                // Option 0 is the text "Multi" and option 1 the text "Single"; it is option 1 that
                // turns multi mode on. The status bar is laid out again because set_edit_multi
                // shows or hides its part label.
                set_edit_multi (option == 1, true);
                if (status_bar != nullptr)
                    status_bar->resized();
            },
            true);
    }

    // set_edit_multi fills bar_part_buttons in multi mode and empties it in single mode, so the
    // part buttons enter the bar only while a multi is edited. The vectors are passed by value,
    // which leaves the caller's lists unchanged.
    third.insert (third.begin(), bar_part_buttons.begin(), bar_part_buttons.end());
    start_selector (selector, first, second, third, clear);

    // The full-window pages (performance, user layout) fill the bar with their own entries once
    // they exist; the sequencer views add nothing.
    if (view != view_performance && view != view_custom_layout && view != view_seq_sliders && view != view_pattern_seq)
        show_tool_buttons (selector);
    // Both attach calls need the finished row, since the pages append their entries after "Back".
    // They also settle who listens to the bar for the view now in force.
    attach_performance_row (selector);
    attach_custom_layout_row (*this, selector);

    // start_selector hands add_entries one default colour for the whole row, so the parts' own
    // colours have to be applied after it.
    if (!single_colour_bar)
        for (int i = 0; i < part_buttons.size(); ++i)
            part_buttons[i]->set_colour (page_button_colour (i), true, Selector_Sizes::colour_amount);

    // The bar says which page is current: on the synth page that is "Synth", which nothing has
    // clicked when the window starts on it.
    if (view == view_synth && whole_synth_view && !bar_buttons[bar_synth]->getToggleState())
        selector.select (bar_captions[bar_synth], false, false);

    selector.resized();
    // Reuses the area of the last layout. Before the first one it is empty and layout_selectors
    // returns at once.
    layout_selectors (saved_bounds);
}

// Fills the page bar for the current view. The layout facts and feature flags are turned into one
// bool per entry, then the row is filled from left to right, added to the selector, and the
// entries that differ in toggling or radio group are adjusted last. The caller's groups stand at
// fixed places: first before "Multi", second after the macro and mod entries, third at the end.
// Call it again whenever the view, the mode or "More" changes, as nothing here updates itself.
void MainGUI_Base::start_selector (Selector_Base& selector, std::vector<MyTextButton*>& first,
                                   std::vector<MyTextButton*>& second, std::vector<MyTextButton*>& third, bool clear)
{
    using S = Selector_Sizes;

    // 1.
    const bool desktop_phone_mode = setting_on (phone_mode_key) && !qdk_app::layout_tablet.load();
    // With the phone mode setting on and layout_phone true but layout_tablet false,
    // desktop_phone_mode is true: tablet_like becomes true and phone false. The setting therefore
    // wins over the phone layout. layout_selectors derives the same facts and has to stay in step
    // with this.
    const bool tablet_like = qdk_app::layout_tablet.load() || desktop_phone_mode;
    const bool phone = qdk_app::layout_phone.load() && !desktop_phone_mode;
    const bool touch = phone || tablet_like;

    // 2.
    const int size = tablet_like ? S::tablet_size : S::desktop_size;
    // The selector is laid out anew only when the entry size really changes.
    if (selector.owner_size != size)
    {
        selector.owner_size = size;
        selector.resized();
    }
    if (clear)
        selector.clear_entries();
    // The window's text height for the bar's entries; the entries take it as they are added.
    selector.font_height = get_selector_font_height();
    const int option_font_height = get_selector_option();
    const int spacing = get_selector_spacing();
    const int group_gap = spacing >= 0 ? spacing : S::group_gap;

    // 3, 4.
    const bool external = app != nullptr && app->is_external_instance();
    // Counts only where no touch layout applies, so touch and desktop_touch are never true
    // together.
    const bool desktop_touch = !touch && setting_on (desktop_touch_key);
    const bool perform = !external && flag ("has_perf") && (touch || desktop_touch);
    const bool keys_capability_external = false;
    // A plain phone layout is left out on purpose of the test: it satisfies perform through touch,
    // yet neither tablet_like nor desktop_touch holds, so the keyboard and drum pad entries do not
    // appear there.
    const bool keys = window_options.want_keyboard && (tablet_like || desktop_touch) &&
                      (perform || (external && keys_capability_external));
    const bool drum_pad_entry = window_options.want_drum_pad && (tablet_like || desktop_touch) &&
                                (perform || (external && keys_capability_external));
    const bool user = flag ("app_has_controls") && (touch || desktop_touch);
    const bool v_macro = flag ("has_vmacro");
    const bool v_mod = flag ("has_vmod");
    const bool motion_entry = flag ("has_motion") && has_motion_capability();
    const bool sequence = flag ("has_synth_seq") && has_sequencer_capability();
    auto process_settings = qdk_app::global_app_state();
    // Either the window's flag or the process-wide one is enough. Both serve to keep the monitor
    // entry out of the bar while screenshots are made.
    const bool screenshots =
        flag ("do_screenshots") || (process_settings != nullptr && process_settings->get_flag ("do_screenshots"));
    const bool monitor = app != nullptr && app->show_midi_monitor (window_options.monitor_option) && !screenshots;
    const bool tuning = has_tuning_capability();
    const bool sysex = flag ("sysex_test");
    const bool audition = touch && flag ("tablet_has_audition");
    const bool p_seq_capability = false;
    const bool p_seq = flag ("has_pattern_seq") && p_seq_capability;
    const bool motion_button = flag ("full_screen_motion_seq") || touch;
    // "Synth" is offered only when another of these pages can take its place; with none of them
    // there would be nothing to come back from. In multi mode whole_synth_view is false and the
    // part buttons take over this role.
    const bool synth = !external && whole_synth_view && (v_mod || v_macro || keys);

    // 5.
    if (view_selector != nullptr)
        view_selector->clear_entries();
    // The box belongs to the selector and is used by reference, because a juce::FlexItem made from
    // a FlexBox keeps only a pointer to it. A row on the stack would be gone by the time the bar
    // is laid out.
    auto& row = selector.make_box();
    row.flexDirection = juce::FlexBox::Direction::row;

    // The performance and user layout pages replace the whole row by "Back"; they append their own
    // entries later, through the attach calls in create_selector.
    const bool back_shown = view == view_performance || view == view_custom_layout;
    const auto b = [this] (int index) { return bar_buttons[index]; };
    // The wide gap goes to the left of the group's first slot and sets the group apart from what
    // stands before it. Null slots are skipped, so callers may pass buttons that do not exist.
    const auto add_group = [&row, group_gap] (const std::vector<MyTextButton*>& buttons)
    {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] != nullptr)
                row.items.add (entry (*buttons[i], i == 0 ? group_gap : 0, S::entry_gap));
    };

    if (back_shown)
    {
        // 6.
        row.items.add (entry (*b (bar_back), 0, S::entry_gap));
        if (sysex)
            row.items.add (entry (*b (bar_sysex), 0, S::entry_gap));
    }
    else
    {
        // 7.
        if (audition)
            row.items.add (entry (*b (bar_audition), 0,
                                  phone || keys || tuning || user || drum_pad_entry ? 0 : S::audition_gap_below));
        if (tuning)
            row.items.add (entry (*b (bar_tuning), 0, S::entry_gap));
        if (monitor)
            row.items.add (entry (*b (bar_monitor), 0, S::entry_gap));
        if (perform)
            row.items.add (entry (*b (bar_perform), 0, S::entry_gap));
        if (user)
            row.items.add (entry (*b (bar_user), 0, S::entry_gap));
        if (keys)
            row.items.add (entry (*b (bar_keys), 0, S::entry_gap));
        if (drum_pad_entry)
            row.items.add (entry (*b (bar_drumpad), 0, S::entry_gap));
        if (has_seq)
            row.items.add (entry (*b (bar_seq), group_gap, S::entry_gap));
        if (p_seq)
            row.items.add (entry (*b (bar_p_seq), group_gap, S::entry_gap));
        add_group (first);
        // The "Multi" switch makes sense only for an instrument with parts. create_selector gives
        // it its options under the same condition.
        if (!part_buttons.isEmpty())
            row.items.add (entry (*b (bar_multi), 0, S::entry_gap));
        if (synth)
            row.items.add (entry (*b (bar_synth), 0, S::entry_gap));
        if (window_options.flag_e)
            row.items.add (entry (*b (bar_macro), 0, S::entry_gap));
        if (window_options.flag_f)
            row.items.add (entry (*b (bar_mod), 0, S::entry_gap));
        add_group (second);
        // The button needs at least one page to open: the motion recorder's or the step
        // sequencer's.
        if (motion_button && (motion_entry || sequence))
            row.items.add (entry (*b (bar_motion), 0, S::entry_gap));
        if (v_macro)
            row.items.add (entry (*b (bar_v_macro), 0, S::entry_gap));
        if (v_mod)
            row.items.add (entry (*b (bar_v_mod), 0, S::entry_gap));
        add_group (third);

        // 8. "Motion" steps through the pages it can open; pressed elsewhere it opens the page of
        // its caption and keeps it.
        juce::StringArray options;
        // The list holds only what can be opened, so an option's number has no fixed meaning. With
        // both capabilities option 1 is "Seq"; with the sequencer alone "Seq" is option 0. This is
        // why pages are looked up by caption rather than by number.
        if (motion_entry)
            options.add ("Motion");
        if (sequence)
            options.add ("Seq");
        if (motion_entry && sequence)
            options.add ("M/S");
        const auto caption_view = [] (const juce::String& caption) {
            return caption == "Motion" ? view_motion : caption == "Seq" ? view_step_seq : view_motion_and_seq;
        };
        // The list is captured by copy: the callback stays in the button long after this
        // function's local list is gone.
        const auto option_view = [options, caption_view] (int option) { return caption_view (options[option]); };
        auto* motion_button_entry = b (bar_motion);
        // The first callback opens the page of the option stepped to; the second decides whether a
        // press may step at all. Take "Motion" pressed on the synth page: the hook opens
        // view_motion and returns false, so the caption stays. Pressed again, it finds a sequence
        // view, returns true, and the button steps to "Seq", which opens view_step_seq.
        motion_button_entry->set_options (
            options, [this, option_view] (int option) { set_view (option_view (option)); }, true,
            [this, motion_button_entry, caption_view] (bool on)
            {
                // Switched off by a neighbour in the bar: not a press of this button.
                if (!on)
                    return false;
                if (is_sequence_view (view))
                    return true;
                set_view (caption_view (motion_button_entry->getButtonText()));
                return false;
            });

        // 9.
        const int v = view;
        const bool touch_view = v == view_synth || v == view_keyboard || v == view_drum_pad || v == view_synth_mod ||
                                v == view_synth_macro || v == view_vmacros || v == view_vmods || v == view_pattern_seq;
        // The section and map entries act on the synth pages and their relatives, so the tuning,
        // monitor and sequence pages do without them, as does an external instance.
        if (!external && touch && touch_view)
        {
            // The bar is one row: the gaps that set these apart in a column go to their left.
            row.items.add (
                entry (*b (bar_section), phone ? S::section_gap_phone : S::section_gap, 0, S::touch_button_max_height));
            row.items.add (entry (*b (bar_map), S::entry_gap, 0, S::touch_button_max_height));
            if (flag ("has_control_all") && window_options.custom_layout_flag)
                row.items.add (entry (*b (bar_all), S::entry_gap, 0, S::touch_button_max_height));
        }
        if (sysex)
            row.items.add (entry (*b (bar_sysex), 0, S::entry_gap));
    }

    // 10.
    const float weight = back_shown ? S::back_row_weight : more_shown ? S::more_row_weight : S::row_weight;
    // "Back" takes precedence over "More" when the weight is chosen, as its row holds at most two
    // entries and shares the bar with those of the full-window page.
    auto row_item = juce::FlexItem (row).withFlex (weight);
    if (back_shown)
        row_item = row_item.withMargin (juce::FlexItem::Margin (0.0f, (float) S::group_gap, 0.0f, 0.0f));
    // The one radio group given here goes to the whole row. The exceptions below must therefore
    // come after this call, or it would overwrite them.
    selector.add_entries (row_item, page_radio_group, juce::Colour (S::default_entry_colour), 0, true);
    // The entries that step through options ("Multi", "Motion") may read in a text of their own.
    if (option_font_height >= 0)
        for (int index : {(int) bar_multi, (int) bar_motion})
            b (index)->own_font_height = option_font_height;

    // 11.
    for (auto* part : third)
        if (part != nullptr)
            part->setRadioGroupId (part_radio_group, juce::dontSendNotification);
    // Group 0 means no radio group in JUCE: these two switch on and off by themselves and do not
    // put out the lit page button. It also lets their "off" clicks past the radio test in
    // selector_clicked.
    b (bar_map)->setRadioGroupId (0, juce::dontSendNotification);
    b (bar_help)->setRadioGroupId (0, juce::dontSendNotification);
    if (!flag ("seq_full_screen"))
        b (bar_seq)->setRadioGroupId (0, juce::dontSendNotification);

    // 12.
    for (int index : {(int) bar_section, (int) bar_all})
        b (index)->setClickingTogglesState (false);
    // Long presses stand in for actions a touch screen has no modifier keys for, and are reported
    // to the window. "Synth" gets one only when it carries a part's colour.
    if (touch)
    {
        b (bar_section)->enable_long_press (this, logo_long_press_ms);
        if (synth_button_colour)
            b (bar_synth)->enable_long_press (this, logo_long_press_ms);
    }
}

// Sets up the tool row beside the page bar and finishes a few entries that start_selector has put
// in place, so it has to run after it. create_selector skips it for the full-window pages and
// sequencer views.
void MainGUI_Base::show_tool_buttons (Selector_Base& selector)
{
    using S = Selector_Sizes;

    // 1. The tool row of this system is empty: it only keeps its place in the bar.
    const bool phone = qdk_app::layout_phone.load() && !(setting_on (phone_mode_key) && !qdk_app::layout_tablet.load());
    // Only a phone with "More" open has the tools in the page bar itself; elsewhere they go to the
    // separate view selector. If that does not exist, the remaining steps are skipped too.
    auto* target = phone && more_shown ? &selector : view_selector.get();
    if (target == nullptr)
        return;

    // 2.
    auto& row = target->make_box();
    row.flexDirection = juce::FlexBox::Direction::row;
    const float weight = more_shown ? S::more_row_weight : S::row_weight;
    // The gap above the row depends on which of the two bars receives it.
    const int above = target == &selector ? S::tool_gap_given : S::tool_gap_view;
    target->add_entries (
        juce::FlexItem (row).withFlex (weight).withMargin (juce::FlexItem::Margin ((float) above, 0.0f, 0.0f, 0.0f)),
        tool_radio_group, juce::Colour (S::default_entry_colour), 0, true);
    if (view_selector != nullptr)
        view_selector->resized();

    // 3.
    if (qdk_app::is_phone_or_tablet())
        for (auto* caption : {"Hide", "Rand", "Morph", "XY", "Perf"})
            selector.enable (caption, false);

    // 4.
    bar_buttons[bar_audition]->setClickingTogglesState (false);

    // 5.
    if (synth_button_colour)
        colour_synth_button (*bar_buttons[bar_synth], page_button_colour (0));
}

//==============================================================================
void MainGUI_Base::show_side_page (int page)
{
    // Remembered apart from the panel's own tab so that "Back" can bring the same page up again
    // after a full-window page.
    side_page = page;
    side_panel->tab = page;
    // Exactly the buttons whose id matches are lit. They change without notification, since a
    // reported change would come back as another click.
    for (auto [button, id] : side_panel->get_tab_buttons())
        button->setToggleState (id == page, juce::dontSendNotification);
    // The new tab must be set before the panel is laid out and enabled.
    side_panel->resized();
    side_panel->enable();
}

// Lights the button that belongs to the current view after the view was changed by something other
// than a click on that button, as "Back" does.
void MainGUI_Base::sync_selector_to_view()
{
    juce::String caption;
    switch (view)
    {
        case view_keyboard:
            caption = bar_captions[bar_keys];
            break;
        case view_drum_pad:
            caption = bar_captions[bar_drumpad];
            break;
        case view_vmacros:
            caption = bar_captions[bar_v_macro];
            break;
        case view_vmods:
            caption = bar_captions[bar_v_mod];
            break;
        case view_pattern_seq:
            caption = bar_captions[bar_p_seq];
            break;
        default:
            // Views without a case of their own, such as the tuning or sequence pages, light
            // "Synth", or the current part's button in multi mode.
            if (whole_synth_view)
                caption = bar_captions[bar_synth];
            else if (current_part >= 0 && current_part < (int) bar_part_buttons.size())
                caption = bar_part_buttons[(size_t) current_part]->getButtonText();
            break;
    }
    // The caption stays empty when current_part has no button in the bar; the selection is then
    // left as it was.
    if (caption.isNotEmpty())
        edition_selector->select (caption, false, false);
}

// Decides what a click on a bar entry does. True means the window has dealt with it; false leaves
// it to others: the option steps of "Motion", or the edition for an entry with no rule here. The
// performance and user layout pages also route their bar clicks through this method first, so its
// answer decides whether they act on them.
bool MainGUI_Base::selector_clicked (juce::Button* button)
{
    using S = Selector_Sizes;

    auto* clicked = dynamic_cast<MyTextButton*> (button);
    if (clicked == nullptr)
        return false;

    // Each search gives -1 for a button outside its list. One found in neither falls through to
    // the default case and is reported as not handled.
    const int index = bar_buttons.indexOf (clicked);
    const int part = part_buttons.indexOf (clicked);
    const bool on = clicked->getToggleState();
    const bool shift = juce::ModifierKeys::currentModifiers.isShiftDown();
    const bool touch = qdk_app::is_phone_or_tablet();
    const bool phone = qdk_app::layout_phone.load();

    // 2. Turning a radio entry off is the other half of a click on its neighbour.
    if (clicked->getRadioGroupId() != 0 && !on && index != bar_more)
        return false;

    // The present view is stored before set_view replaces it. Pressing "Perform" on the synth mod
    // page stores view_synth_mod, and "Back" later returns there.
    const auto full_page = [this] (int to_view)
    {
        back_view = view;
        set_view (to_view);
    };
    const auto reset = [this] { reset_select_modes(); };
    // Common to the entries that open a side panel page, and the counterpart of "Hide" below,
    // which sets keep_bottom_strip and shows tab_hide instead.
    const auto side_tool = [&] (int page)
    {
        keep_bottom_strip = false;
        if (touch)
            layout();
        show_side_page (page);
        reset();
        edition_selector->select (bar_captions[bar_hide], false, true);
    };

    if (part >= 0)
    {
        // With Shift a part button edits its colour and leaves the view and the selected part
        // alone.
        if (shift)
        {
            open_part_colour_picker (part, phone ? S::phone_picker_width : S::part_picker_width,
                                     phone ? S::phone_picker_height : S::part_picker_height);
        }
        else
        {
            // The view has to change first: select_part shows a page only if the view is a synth
            // view at that moment. It is forced, so clicking the part already selected still
            // enables its page again. The offset turns a button number into a page number: with an
            // offset of 1, button 0 opens page 1, for which select_part sets name suffix 1.
            set_view (view_synth);
            reset();
            select_part (part + first_part_offset(), true, true);
        }
        update_view();
        return true;
    }

    switch (index)
    {
        case bar_patches:
            patch_page_full = on;
            if (presets_ui != nullptr)
                presets_ui->expanded = on;
            update_setup_controls();
            logo_button.toFront (false);
            reset();
            break;
        case bar_full:
            side_panel_shown = on;
            rebuild_selector();
            break;
        case bar_setup:
            settings_shown = on;
            update_setup_controls();
            break;
        case bar_more:
            more_shown = on;
            rebuild_selector();
            break;
        case bar_synth:
            // Shift edits the colour of part 0, the one "Synth" is painted with, so it applies
            // only when the button carries that colour.
            if (shift && synth_button_colour)
            {
                open_part_colour_picker (0, phone ? S::phone_picker_width : S::picker_width,
                                         phone ? S::phone_picker_height : S::picker_height);
            }
            else
            {
                set_view (view_synth);
                reset();
            }
            break;
        case bar_perform:
        case bar_user:
        case bar_p_seq:
        {
            if (side_button != nullptr)
                side_button->setVisible (false);
            const int to = index == bar_perform ? view_performance
                           : index == bar_user  ? view_custom_layout
                                                : view_pattern_seq;
            full_page (on ? to : view_synth);
            reset();
            // Must follow the change of view, since start_selector reads the view to choose
            // between "Back" and the normal row. Only then can "Back" be selected.
            rebuild_selector();
            edition_selector->select (bar_captions[bar_back], false, false);
            break;
        }
        case bar_tuning:
            full_page (on ? view_tuning : view_synth);
            reset();
            rebuild_selector();
            break;
        case bar_monitor:
            midi_monitor.setVisible (true);
            midi_monitor.toFront (false);
            full_page (on ? view_monitor : view_synth);
            // The bounds depend on page_area, so the monitor is placed after the view has changed
            // and refreshed once it has its size.
            place_monitor();
            midi_monitor.refresh();
            reset();
            rebuild_selector();
            break;
        case bar_help:
            // The click is passed on to the status bar's help button, with notification, so that
            // both buttons share one path and show the same state. The window's help_toggled does
            // the actual work.
            if (status_bar != nullptr)
                status_bar->help_button.setToggleState (on, juce::sendNotification);
            break;
        case bar_audition:
            // The patch bar asks before an edited patch is dropped, then opens its audition view
            // through the window's browse_for_presets.
            if (presets_ui != nullptr)
                presets_ui->show_audition();
            break;
        case bar_motion:
        case bar_second_seq:
            // The option steps of the button serve it (see start_selector).
            if (flag ("full_screen_motion_seq") || touch)
                return false;
            // Reached where the button does not step through options: it opens its page directly.
            set_view (index == bar_motion ? view_motion : view_step_seq);
            break;
        case bar_seq:
            // With this flag start_selector keeps the button in the page radio group, as it opens
            // a page of its own. Without it the button is a free switch and only the select modes
            // are reset.
            if (flag ("seq_full_screen"))
                set_view (view_seq_sliders);
            else
                reset();
            break;
        case bar_keys:
            set_view (on ? view_keyboard : view_synth);
            reset();
            break;
        case bar_drumpad:
            set_view (on ? view_drum_pad : view_synth);
            reset();
            break;
        case bar_mod:
            set_view (on ? view_synth_mod : view_synth);
            reset();
            break;
        case bar_macro:
            set_view (on ? view_synth_macro : view_synth);
            reset();
            break;
        case bar_v_macro:
            set_view (on ? view_vmacros : view_synth);
            reset();
            break;
        case bar_v_mod:
        {
            // The notice needs settings, both to learn the device and to record that it was shown.
            // Without them the page simply opens.
            auto* s = settings();
            const auto device = s != nullptr ? s->get_device_name() : juce::String();
            if (s != nullptr &&
                std::find (std::begin (vmod_notice_devices), std::end (vmod_notice_devices), device) !=
                    std::end (vmod_notice_devices) &&
                !setting_on (vmod_shown_key))
            {
                show_message (juce::MessageBoxIconType::NoIcon, vmod_notice_title, vmod_notice_text);
                s->set_setting (vmod_shown_key, 1, true);
            }
            set_view (on ? view_vmods : view_synth);
            reset();
            break;
        }
        case bar_sysex:
            // The test owns itself behind its progress window and goes when it ends.
            (new SysexTesterTask (get_midi_processor()))->start();
            break;
        case bar_xy:
        case bar_xy_perf:
            if (!touch && shift)
            {
                // Shift on a desktop swaps the pads between the global and the ordinary XY set
                // before the page opens. The button wears part 0's colour while the global set is
                // on, so the state can be seen in the bar.
                xy_global_shown = !xy_global_shown;
                select_xy_set (xy_global_shown);
                clicked->set_colour (xy_global_shown ? part_colour (0) : juce::Colour (S::default_entry_colour), true,
                                     S::colour_amount);
            }
            else if (touch)
            {
                layout();
            }
            side_tool (index == bar_xy ? SubPanel::tab_xy : SubPanel::tab_xy_perf);
            break;
        case bar_perf:
            side_tool (SubPanel::tab_perf);
            break;
        case bar_rand:
            side_tool (SubPanel::tab_rand);
            break;
        case bar_morph:
            side_tool (SubPanel::tab_morph);
            break;
        case bar_rand_morph:
            side_tool (SubPanel::tab_rand_morph);
            break;
        case bar_faves:
            side_tool (SubPanel::tab_favourites);
            break;
        case bar_browse:
            side_tool (SubPanel::tab_browse);
            break;
        case bar_second_monitor:
            side_tool (SubPanel::tab_monitor);
            break;
        case bar_settings:
            side_tool (SubPanel::tab_settings);
            break;
        case bar_hide:
            // Set before the layout on touch devices and before the empty page is shown, in the
            // same order as side_tool clears it.
            keep_bottom_strip = true;
            if (touch)
                layout();
            show_side_page (SubPanel::tab_hide);
            break;
        case bar_back:
            if (side_button != nullptr)
                side_button->setVisible (true);
            // Undoes what opening a full-window page did: the view from full_page, then the side
            // page remembered by show_side_page. The bar is rebuilt only afterwards, because its
            // entries depend on the restored view.
            set_view (back_view);
            show_side_page (side_page);
            reset();
            rebuild_selector();
            // Both are put out silently, as a notification would arrive here as a new click.
            // sync_selector_to_view then lights the button of the restored view, which works only
            // on the rebuilt bar.
            bar_buttons[bar_perform]->setToggleState (false, juce::dontSendNotification);
            bar_buttons[bar_user]->setToggleState (false, juce::dontSendNotification);
            sync_selector_to_view();
            layout_side_panel (true);
            break;
        default:
            // Entries that no rule names (an edition's own) are the edition's.
            return false;
    }

    // 4.
    update_view();
    return true;
}

void MainGUI_Base::place_monitor()
{
    // On a phone the monitor covers the page area exactly; elsewhere it runs from the top of the
    // page area to the window's bottom edge. In a window 800 high with the page area at 120 it
    // gets 680 pixels. Capping top at the window's height keeps the result from going negative in
    // a very low window.
    const int top = juce::jmin (getHeight(), page_area.getY());
    const int height = phone_layout ? page_area.getHeight() : juce::jmax (0, getHeight() - top);
    midi_monitor.setBounds (page_area.getX(), phone_layout ? page_area.getY() : top, page_area.getWidth(), height);
}

void MainGUI_Base::open_part_colour_picker (int part, int width, int height)
{
    // The chosen colour becomes the part's colour, kept in the settings as "colour_<part>".
    juce::Rectangle<int> area (0, 0, width, height);
    // Captures nothing but the window, so it may still run after this method has returned while
    // the picker is open. The window must outlive the picker.
    const auto keep = [this] (int index, juce::Colour colour)
    {
        auto* s = settings();
        if (s == nullptr || index < 0)
            return;
        // Pads the list so that a part's index is also its position. With 2 colours stored and
        // part 4 chosen, three defaults are added, which makes the size 5, and the next line
        // replaces the last of them.
        while (s->colours.size() <= index)
            s->colours.add ((int) Selector_Sizes::default_entry_colour);
        // The unsigned ARGB value is stored as an int and cast back in part_colour. An opaque
        // white, 0xffffffff, is kept as -1 and reads back unchanged.
        s->colours.set (index, (int) colour.getARGB());
        s->set_setting ("colour_" + juce::String (index), (int) colour.getARGB(), true);
        if (index < part_buttons.size())
            part_buttons[index]->set_colour (colour, true, Selector_Sizes::colour_amount);
    };
    show_colour_picker (part_colour (part), part, area, keep, keep);
}

//==============================================================================
void MainGUI_Base::layout_selectors (juce::Rectangle<int> area)
{
    using S = Selector_Sizes;

    // Kept even when empty, as create_selector lays the bars out again with it after each rebuild.
    saved_bounds = area;
    if (area.isEmpty())
        return;

    // The same three facts as in start_selector. If the two differed, the entries would be built
    // for one layout and placed for another.
    const bool desktop_phone_mode = setting_on (phone_mode_key) && !qdk_app::layout_tablet.load();
    const bool tablet_like = qdk_app::layout_tablet.load() || desktop_phone_mode;
    const bool phone = qdk_app::layout_phone.load() && !desktop_phone_mode;

    // 1.
    const int x = get_content_left() < 0 ? area.getX() : juce::jmin (get_content_left(), area.getX());
    const auto display = user_area();
    const bool vx = flag ("vxcontrol");

    // 2.
    int band_start = 0, band_height = 0, view_start = 0, view_height = 0;
    // Touch layouts measure the band against the user area and have no separate view selector
    // strip: view_height stays 0, so step 4 leaves that selector where it is.
    if (tablet_like || phone)
    {
        band_start = tablet_like ? (vx ? S::band_tablet_vx : S::band_tablet)
                                 : (vx && view == view_performance ? S::band_phone_vx : S::band_phone);
        band_height = juce::jmax (0, display.getHeight() - band_start);
    }
    else
    {
        band_start = S::band_desktop;
        band_height = juce::jmax (0, get_default_height() - S::band_desktop);
        view_start = full_screen ? get_full_screen_size().y + Sizes::full_screen_shrink - get_side_panel_height() +
                                       S::view_selector_inset
                                 : get_default_height() - S::view_selector_inset;
        // Outside full screen this comes down to the height the window has beyond its default.
        // With a default of 700, an inset of 20 and a window of 760, the strip starts at 680 and
        // is 60 high. At the default height it is 0 and the view selector is not moved.
        view_height = juce::jmax (0, getHeight() - S::view_selector_inset - view_start);
    }

    // 3. The logo sits in the corner of the status bar, as high as the bar and as wide as its
    // picture's proportions ask.
    if (logo_button.getParentComponent() == this)
    {
        const auto picture = make_logo_image();
        // Multiplying before dividing keeps the proportion in whole numbers: a 150 by 100 picture
        // at size 40 gives 60, while 150 / 100 taken first would give 40. A picture without height
        // falls back to a square.
        const int width =
            picture.getHeight() > 0 ? S::logo_size * picture.getWidth() / picture.getHeight() : S::logo_size;
        logo_button.setBounds (S::logo_x, 0, width, S::logo_size);
        // The strip start is relative to the status bar, hence the subtraction of its x. A logo
        // ending at 130 beside a bar that begins at 10 gives 130 - 10 + 4 = 124. It is never
        // negative.
        if (status_bar != nullptr && !phone && !tablet_like)
            status_bar->set_strip_start (
                juce::jmax (0, logo_button.getBoundsInParent().getRight() - status_bar->getX() + logo_gap));
    }

    // 4. The bars keep no width until they are placed below.
    edition_selector->setBounds (x, band_start, 0, band_height);
    if (view_height != 0 && !(phone && more_shown))
        view_selector->setBounds (x, view_start, 0, view_height);

    // 5.
    if ((tablet_like || phone) && extra_combo != nullptr && view != view_performance && view != view_custom_layout &&
        view != view_pattern_seq)
        extra_combo->setBounds (extra_combo->getX(), band_height - extra_combo->getHeight(), extra_combo->getWidth(),
                                extra_combo->getHeight());

    // 6. The page bar is the row under the status bar while the status bar shows on top, else the
    // window's top row (above the full-window pages); the "Full" switch keeps its place at the
    // right end.
    const bool status_on_top = status_bar != nullptr && status_bar_visible && !phone;
    auto bar = juce::Rectangle<int> (area.getX(), status_on_top ? area.getY() : 0, area.getWidth(), button_bar_height);
    // The switch is cut off the right end before the bar takes the rest: of 800 pixels a 60 pixel
    // switch leaves 740. The cap covers a bar narrower than the switch. While a full-window page
    // hides the switch, the entries get the whole width.
    if (side_button != nullptr && side_button->isVisible())
        side_button->setBounds (bar.removeFromRight (juce::jmin (S::side_button_width, bar.getWidth())));
    // Replaces the zero-width bounds of step 4; this is the place the page bar finally has.
    edition_selector->setBounds (bar);
}

//==============================================================================
void MainGUI_Base::build_vmacros_page()
{
    // The page holds a reference to the application, so without one there is nothing to build and
    // an earlier page stays.
    if (app == nullptr)
        return;

    auto page = std::make_unique<VMacros> (*app, vmacro_option(), get_parameters());
    page->setName (vmacros_name);
    // Building again is allowed: the old page leaves the window before the pointer is replaced and
    // it is destroyed.
    if (vmacros_page != nullptr)
        removeChildComponent (vmacros_page.get());
    vmacros_page = std::move (page);
    // addChildComponent does not make the page visible; it stays hidden until a view asks for it.
    addChildComponent (*vmacros_page);
}

// Follows the same order as build_vmacros_page: build the new page, detach the old one, take
// ownership, then add the new one hidden.
void MainGUI_Base::build_vmods_page()
{
    if (app == nullptr)
        return;

    auto page = std::make_unique<VMods> (*app, 0);
    if (vmods_page != nullptr)
        removeChildComponent (vmods_page.get());
    vmods_page = std::move (page);
    addChildComponent (*vmods_page);
}

void MainGUI_Base::build_extra_combo()
{
    const bool desktop = !qdk_app::is_phone_or_tablet();
    juce::StringArray items;
    // Phones and tablets get no items at all. On a desktop with the XY and performance flags alone
    // the list ends up as "Hide", "Glob XY", "XY", "Perf"; "Hide" is put in front only if there is
    // something to hide.
    if (flag ("has_xy") && desktop)
        items.addArray ({"Glob XY", "XY"});
    if (flag ("has_perf") && desktop)
        items.add ("Perf");
    if (flag ("has_rand") && desktop)
        items.add ("Rand");
    if (flag ("has_morph") && desktop)
        items.add ("Morph");
    if (!items.isEmpty())
        items.insert (0, "Hide");

    // The combo is created once. Later calls reuse it and only give it its owner and items again.
    if (extra_combo == nullptr)
        extra_combo = std::make_unique<MultiCombo> ("Extra");
    extra_combo->set_owner (edition_selector.get(),
                            app != nullptr ? dynamic_cast<juce::Component*> (app->get_active_editor()) : nullptr);
    extra_combo->set_items (1, items.size(), items, {});
}
//==============================================================================
std::unique_ptr<juce::Component> MainGUI_Base::make_motion_page()
{
    // The page keeps the application's motion description; the lane bank is set up only for a
    // description with steps (this edition describes none, so the page stays empty and unoffered).
    auto page = std::make_unique<Motion>();
    // A reference into the page itself, valid as long as the page is; the heap object does not
    // move when the unique_ptr is returned.
    const auto& d = page->description;
    if (d.steps != 0)
    {
        page->lane_bank.configure (d.show_lane_switches, d.per_lane_smooth, d.show_step_enables, d.show_global_switch);
        page->lane_bank.init (d.lanes, d.steps, d.values_per_step, d.max_value);
        // One entry per step, all on: a description with 16 steps starts with 16 enabled ones.
        page->global_step_enables.assign ((size_t) d.steps, true);
    }
    // The window gets a plain pointer here while ownership goes to the caller, who must keep the
    // returned page alive for as long as the window uses the panel.
    add_panel (page.get());
    return page;
}
} // namespace qdk_gui
