// The performance page: its selector row, which components show, their layout, Snap, Auto and
// home positions, the V-Macro names and the morph strip's moves.

#include "gui/perform/PerformanceView.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/perform/PerformanceMixer.h"
#include "gui/perform/XYPanel.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
// Runs the page from a few state fields: active, xy_mode, page and morph_shown. Clicks change a
// field and call resized(), which first has enable() turn the fields into visibility and then lays
// out what shows; a change of slider page needs enable() alone. The controls are children of the
// window, not of this page, so their bounds are in window coordinates. set_interfaces() must run
// before create_selector(), because it fills the page names that decide whether the row gets a
// Sliders button. Snap, Auto and home positions are passed on to the pads, the perform controls
// and the slider pages that have controls.
constexpr int long_press_ms = 300;

// Used only while the page is inactive, to decide whether the side panel's pads and controls may
// show. View 0 is also what enable() assumes when no window_view callback is set.
bool is_synth_view (int v)
{
    return v == 0 || v == 6 || v == 7 || v == 8;
}
} // namespace

PerformanceView::PerformanceView (juce::Component*, XYPanel* xy, PerformControls* perform, PerformanceMixer* mixer_in,
                                  const juce::StringArray& macro_paths_in, const juce::StringArray& mod_paths_in,
                                  bool has_vmacro_page_in)
    : UIComponent_Base ("PerformanceView")
    , xy_panel (xy)
    , perform_controls (perform)
    , mixer (mixer_in)
    , macro_paths (macro_paths_in)
    , mod_paths (mod_paths_in)
    , has_vmacro_page (has_vmacro_page_in)
{
    for (auto* b : {&all_button, &morph_button, &mixer_button, &range_button, &banks_button, &select_button,
                    &xy_global_button, &snap_button, &auto_button, &sliders_button})
        b->setButtonText (b->getName());

    if (qdk_app::is_phone_or_tablet())
    {
        // Made only on touch devices. Elsewhere the pointer stays null, and create_selector() puts
        // xy_patch_cell in this place in the row.
        xy_patch_button = std::make_unique<TouchSelectButton> ("XY Patch");
        xy_patch_button->init_number_grid();
        // Setting the grid up selects its first number and puts it on the button; until a number
        // is chosen the button says what it is.
        xy_patch_button->setButtonText ("XY Patch");
        xy_patch_button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff00008b));
        // A long press reaches set_auto_home(), which on a desktop is done with a Shift click on
        // the same button.
        auto_button.enable_long_press (this, long_press_ms);
    }

    // The mixer reads its label height through this back pointer, so the destructor has to clear
    // it.
    if (mixer != nullptr)
        mixer->page = this;
}

PerformanceView::~PerformanceView()
{
    // Cleared only if it still names this page: another page may have taken the mixer over in the
    // meantime, and its link must survive.
    if (mixer != nullptr && mixer->page == this)
        mixer->page = nullptr;
    if (auto* s = selector.getComponent(); s != nullptr && s->listener == this)
        s->listener = nullptr;
}

//============================================================================== set-up
void PerformanceView::set_interfaces (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor)
{
    UIComponent_Base::set_interfaces (gui, processor);

    // The strip is the window's child, so that its grids find the window as their pop-up parent.
    morph_controls.app = app;
    // addChildComponent() adds the strip without showing it; enable() decides when it appears. The
    // slider pages below are added in the same way.
    if (window != nullptr)
        window->addChildComponent (morph_controls);
    // The name given here comes back in morph_changed(), which ignores moves that carry another
    // name.
    morph_controls.set_callback (this, PerformControls::perform_name);
    morph_controls.setBounds (0, 0, Sizes::morph_initial_width, Sizes::morph_initial_height);

    if (xy_patch_button != nullptr && window != nullptr)
    {
        xy_patch_button->popup_parent = window;
        xy_patch_button->offset_x = 65;
        xy_patch_button->owner = this;
    }

    select_button.set_state_key (app, "selector_select");
    if (qdk_app::is_phone_or_tablet())
    {
        select_button.getProperties().set ("trigger_up_and_down", true);
        select_button.setClickingTogglesState (false);
    }

    if (mixer != nullptr && window != nullptr)
        window->addAndMakeVisible (*mixer);

    // Emptied first, so that a second call does not list the same page twice.
    page_names.clear();
    // The names are added in calling order, and the Sliders button later uses that list as its
    // options. A page without paths is skipped, so the list holds just the pages in use.
    auto add_page =
        [this, gui, processor] (PerformControls& controls, const juce::StringArray& paths, const juce::String& name)
    {
        controls.app = app;
        if (window != nullptr)
            window->addChildComponent (controls);
        controls.init (gui, processor, paths.size(), true, false, paths);
        page_names.add (name);
    };

    if (!macro_paths.isEmpty())
        add_page (macro_controls, macro_paths, "Macro");
    if (!mod_paths.isEmpty())
        add_page (mod_controls, mod_paths, "Mod");
    if (has_vmacro_page)
    {
        juce::StringArray paths, names;
        // Numbering starts at 1: the first control gets "/vm1/pos" and the label "V-Macro 1".
        // These labels stand until update_macro_names() puts the processor's names in their place.
        for (int n = 1; n <= vmacro_count; ++n)
        {
            paths.add ("/vm" + juce::String (n) + "/pos");
            names.add ("V-Macro " + juce::String (n));
        }
        add_page (vmacro_controls, paths, "V-Macro");
        vmacro_controls.set_labels (names);

        // White is the fallback when there is no app, no app state or no colour at this index; the
        // index check keeps the array access in range.
        auto* settings = app != nullptr ? app->get_app_state() : nullptr;
        const auto colour =
            settings != nullptr && juce::isPositiveAndBelow (vmacro_colour_index, settings->colours.size())
                ? juce::Colour ((juce::uint32) settings->colours[vmacro_colour_index])
                : juce::Colours::white;
        juce::Array<juce::Colour> colours;
        colours.insertMultiple (0, colour, vmacro_count);
        vmacro_controls.set_colours (colours);
    }

    // The position in this list is the page number, so its order must match page_macro, page_mod
    // and page_vmacro, and its texts must equal the names given to add_page() above.
    const juce::StringArray order{"Macro", "Mod", "V-Macro"};
    page = page_names.isEmpty() ? page_macro : order.indexOf (page_names[0]);
}

// Hidden pages are included, so Snap, Auto and Select also reach sliders that are not on show.
std::vector<PerformControls*> PerformanceView::built_pages()
{
    std::vector<PerformControls*> result;
    for (auto* p : {&macro_controls, &mod_controls, &vmacro_controls})
        if (p->get_control_count() > 0)
            result.push_back (p);
    return result;
}

// Picks the page that takes the sliders' slot in the layout. In resized() the other pages copy its
// bounds, which is why it may be laid out while it is itself hidden.
PerformControls* PerformanceView::reference_page()
{
    if (macro_controls.get_control_count() > 0)
        return &macro_controls;
    if (vmacro_controls.get_control_count() > 0)
        return &vmacro_controls;
    return nullptr;
}

void PerformanceView::create_selector (Selector_Base& selector_in, std::vector<MyTextButton*>,
                                       std::vector<MyTextButton*>, std::vector<MyTextButton*>, bool)
{
    // Kept so that enable() can switch the All and Sliders buttons whenever the mixer comes or
    // goes.
    selector = &selector_in;
    auto& row = selector_in.make_box();
    auto add = [&row] (juce::Component& c) { row.items.add (juce::FlexItem (c).withFlex (1.0f)); };

    if (mixer != nullptr)
        add (mixer_button);
    add (all_button);
    // With a single page there is nothing to choose, so the button is left out and page keeps its
    // value from set_interfaces().
    if (page_names.size() > 1)
        add (sliders_button);
    for (auto* b : {&morph_button, &range_button, &banks_button, &select_button, &xy_global_button})
        add (*b);
    if (xy_patch_button != nullptr)
        add (*xy_patch_button);
    else
        add (xy_patch_cell);
    add (snap_button);
    add (auto_button);

    // The row's buttons take the bar's entry colour, so that they read as buttons beside "Back"
    // rather than as text on the bar's black.
    selector_in.add_entries (juce::FlexItem (row).withFlex (Sizes::row_flex), 0,
                             juce::Colour (Selector_Base::default_entry_colour), 0, true);
    if (xy_patch_button != nullptr)
        selector_in.addAndMakeVisible (*xy_patch_button);

    // The option index is used directly as the mode, so the order of these texts must follow the
    // mode constants.
    all_button.set_options (
        {"All", "Slider", "XY"}, [this] (int option) { set_xy_mode (option); }, false);
    all_button.setClickingTogglesState (false);
    if (page_names.size() > 1)
    {
        sliders_button.set_options (
            page_names,
            [this] (int option)
            {
                // The option counts only the pages in use, so it is translated through the name.
                // With Macro and V-Macro present, option 1 is "V-Macro", which is 2 in this list.
                const juce::StringArray order{"Macro", "Mod", "V-Macro"};
                page = order.indexOf (page_names[option]);
                // No new layout is needed: the pages share the same bounds, so switching only
                // changes which one is visible.
                enable();
            },
            false);
        sliders_button.setClickingTogglesState (false);
    }
    if (qdk_app::is_phone_or_tablet())
    {
        select_button.getProperties().set ("trigger_up_and_down", true);
        select_button.setClickingTogglesState (false);
    }
    selector_in.enable (&all_button, xy_mode != mode_mixer);
    selector_in.enable (&sliders_button, xy_mode != mode_mixer);
}

bool PerformanceView::button_clicked (juce::Button* button)
{
    // The window gets each click first, and one it handles never reaches the code below.
    if (window_handler && window_handler (button))
        return true;

    const bool state = button->getToggleState();

    if (button == &morph_button)
        show_morph (state);
    else if (button == &mixer_button)
    {
        if (state && mixer != nullptr)
        {
            // Remembered so that switching the mixer off returns to the earlier mode: from the
            // slider mode, the second click calls set_xy_mode(mode_slider).
            saved_xy_mode = xy_mode;
            xy_mode = mode_mixer;
            if (xy_panel != nullptr)
                xy_panel->set_columns (4);
            resized();
        }
        else
            set_xy_mode (saved_xy_mode);
    }
    else if (button == &range_button)
    {
        set_range_editing (state);
        return true;
    }
    else if (button == &banks_button)
    {
        if (perform_controls != nullptr)
            perform_controls->show_banks (state);
        return true;
    }
    else if (button == &select_button)
    {
        // On touch devices the button does not toggle, so its toggle state says nothing; Select is
        // on only while the button is held down.
        const bool on = qdk_app::is_phone_or_tablet() ? button->isDown() : state;
        select_mode = on;
        if (perform_controls != nullptr)
            perform_controls->set_select_mode (on);
        for (auto* p : built_pages())
            p->set_select_mode (on);
    }
    else if (button == &xy_global_button)
    {
        if (xy_panel != nullptr)
            xy_panel->select_set (state ? XYPanel::global_set : XYPanel::patch_set, true);
        return true;
    }
    else if (button == &snap_button)
    {
        snapshot (state);
        // Snap and Auto exclude each other. The synchronous notification lets the other button's
        // own handler switch its function off too. That handler then sees an off state and changes
        // nothing back, so the two cannot keep triggering each other.
        if (state)
            auto_button.setToggleState (false, juce::sendNotificationSync);
        return true;
    }
    else if (button == &auto_button)
    {
        if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
            set_auto_home();
        else
        {
            set_auto (state);
            if (state)
                snap_button.setToggleState (false, juce::sendNotificationSync);
        }
        return true;
    }
    return false;
}

void PerformanceView::selection_clicked (SelectionComponent*, int index, const juce::String&, juce::ModifierKeys)
{
    // Once a number has been chosen the button keeps its text. Before that, a negative index,
    // meaning no choice, restores the caption.
    if (index >= 0)
        xy_patch_chosen = true;
    else if (!xy_patch_chosen && xy_patch_button != nullptr)
        xy_patch_button->setButtonText ("XY Patch");
}

void PerformanceView::long_press_clicked (juce::Component* c)
{
    if (c == &auto_button)
        set_auto_home();
}

//============================================================================== state
void PerformanceView::set_active (bool on)
{
    active = on;
    if (on)
    {
        // Adding a component to the window takes it away from its former parent. Being made
        // visible here is provisional, since resized() calls enable(), which hides whatever the
        // mode leaves out.
        for (juce::Component* c : {(juce::Component*) xy_panel, (juce::Component*) perform_controls})
            if (c != nullptr)
            {
                c->setVisible (true);
                if (window != nullptr)
                    window->addAndMakeVisible (c);
            }
        resized();
    }
    else
    {
        // The pads go back to the side panel in the row the page found them in.
        if (xy_mode == mode_xy && xy_panel != nullptr && xy_panel->get_columns() != XYPanel::pad_count)
            xy_panel->set_columns (XYPanel::pad_count);
        // Only visibility is settled here. The page no longer places anything once inactive, and
        // the side panel's content decides whether pads and controls show.
        enable();
    }
}

void PerformanceView::set_xy_mode (int mode)
{
    xy_mode = mode;
    // Two columns apply only to the slider mode in the tablet layout, and the phone flag wins if
    // both are set. This must precede resized(), which may choose another arrangement when the
    // pads are alone.
    if (xy_panel != nullptr)
        xy_panel->set_columns (
            mode == mode_slider && qdk_app::layout_tablet.load() && !qdk_app::layout_phone.load() ? 2 : 4);
    resized();
}

void PerformanceView::show_morph (bool on)
{
    morph_shown = on;
    resized();
}

// Works out each visibility flag from the state and applies it, without doing any layout. That
// lets resized() call it first without recursion.
void PerformanceView::enable()
{
    mixer_visible = active && xy_mode == mode_mixer;
    const bool sliders = !mixer_visible && (xy_mode == mode_all || xy_mode == mode_slider);
    macro_visible = active && sliders && page == page_macro;
    mod_visible = active && sliders && page == page_mod;
    vmacro_visible = active && sliders && page == page_vmacro;

    // A missing callback counts as 0. While inactive, content 4 shows both pads and controls, 2
    // only the pads and 3 only the controls, each in a synth view; content 0 shows neither.
    const int view = window_view ? window_view() : 0;
    const int content = side_panel_content ? side_panel_content() : 0;
    if (active)
        perform_visible = sliders;
    else
        perform_visible = (content == 3 || content == 4) && is_synth_view (view);

    if (mixer_visible)
        xy_visible = false;
    else if (active)
        xy_visible = xy_mode == mode_all || xy_mode == mode_xy;
    else
        xy_visible = (content == 2 || content == 4) && is_synth_view (view);

    if (perform_controls != nullptr)
        perform_controls->setVisible (perform_visible);
    if (xy_panel != nullptr)
        xy_panel->setVisible (xy_visible);
    morph_controls.setVisible (active && morph_shown);
    macro_controls.setVisible (macro_visible);
    mod_controls.setVisible (mod_visible);
    vmacro_controls.setVisible (vmacro_visible);

    if (mixer != nullptr)
    {
        if (mixer_visible)
        {
            mixer->setVisible (true);
            if (window != nullptr)
                window->addAndMakeVisible (*mixer);
        }
        else
            mixer->setVisible (false);
    }

    if (selector != nullptr)
    {
        selector->enable (&all_button, !mixer_visible);
        selector->enable (&sliders_button, !mixer_visible);
    }
}

void PerformanceView::resized()
{
    enable();
    // While inactive, the flags have been brought up to date but no bounds are touched, so the
    // side panel's placing stands.
    if (!active)
        return;

    if (perform_controls != nullptr)
        perform_controls->set_side_panel_mode (false, true);
    if (xy_panel != nullptr)
        xy_panel->set_compact (false);

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    const float gap = (float) Sizes::gap;

    // The visible parts get equal heights: macro sliders, perform controls and pads together take
    // a third each, less the gaps. With the mixer on, the other flags are false and it fills the
    // column.
    if (mixer_visible && mixer != nullptr)
        column.items.add (juce::FlexItem (*mixer).withFlex (1.0f));
    else if (macro_visible || mod_visible || vmacro_visible)
        if (auto* ref = reference_page())
            column.items.add (juce::FlexItem (*ref).withFlex (1.0f));

    // The gap goes above a part only when something already stands there, so the first one starts
    // at the top edge.
    if (perform_visible && perform_controls != nullptr)
        column.items.add (juce::FlexItem (*perform_controls)
                              .withFlex (1.0f)
                              .withMargin ({column.items.isEmpty() ? 0.0f : gap, 0, 0, 0}));
    if (xy_visible && xy_panel != nullptr)
        column.items.add (
            juce::FlexItem (*xy_panel).withFlex (1.0f).withMargin ({column.items.isEmpty() ? 0.0f : gap, gap, 0, 0}));

    juce::FlexBox row;
    // The strip stands left of the column and stops growing at its maximum width; the column takes
    // the rest.
    if (morph_shown)
        row.items.add (juce::FlexItem (morph_controls)
                           .withFlex (Sizes::morph_flex)
                           .withMaxWidth ((float) Sizes::morph_max_width)
                           .withMargin ({0, gap, 0, 0}));
    row.items.add (juce::FlexItem (column)
                       .withFlex (morph_shown ? Sizes::column_flex_with_morph : 1.0f)
                       .withMargin ({0, gap, 0, 0}));
    // The window places full pages right of its left margin at its full width: the page keeps to
    // the part that is inside the window, so nothing is cut off at its right edge.
    auto area = getBounds();
    // For example, a page at x = 50 and 1000 wide in a 1000 wide window is laid out in 950.
    if (window != nullptr)
        area = area.getIntersection (window->getLocalBounds());
    // Has to come before the steps below: the best column count depends on the pads' new size, and
    // the other pages copy bounds that are set here.
    row.performLayout (area.toFloat());

    // Alone on the page, the pads take the arrangement that makes them largest: on a page about
    // twice as wide as it is high, two rows of two fill the height that one row leaves empty.
    if (xy_visible && xy_mode == mode_xy && xy_panel != nullptr)
        if (const int best = xy_panel->columns_for_largest_pads(); best != xy_panel->get_columns())
            xy_panel->set_columns (best);

    // Macro is not in the loop because, when it has controls, it is itself the reference page.
    if (auto* ref = reference_page())
        for (auto* p : {&mod_controls, &vmacro_controls})
            if (p != ref && p->get_control_count() > 0)
                p->setBounds (ref->getBounds());
}

void PerformanceView::update_macro_names()
{
    auto* processor = get_midi_processor();
    // Without a processor the present labels stay as they are.
    if (processor == nullptr)
        return;
    juce::StringArray names;
    for (auto& macro : processor->vmacros)
        names.add (macro.name);
    vmacro_controls.set_labels (names);
}

void PerformanceView::snapshot (bool take)
{
    if (xy_panel != nullptr)
        xy_panel->keep_positions (take);
    if (perform_controls != nullptr)
        perform_controls->snapshot (take);
    for (auto* p : built_pages())
        p->snapshot (take);
}

void PerformanceView::set_auto (bool on)
{
    if (xy_panel != nullptr)
        xy_panel->set_return_on_release (on);
    if (perform_controls != nullptr)
        perform_controls->set_auto (on);
    for (auto* p : built_pages())
        p->set_auto (on);
}

void PerformanceView::set_auto_home()
{
    // Home positions are set on the pads, the perform controls and each slider page in use,
    // visible or not. Auto itself is not switched on or off here.
    if (xy_panel != nullptr)
        xy_panel->set_rest_positions (-1, -1);
    if (perform_controls != nullptr)
        perform_controls->set_auto_home();
    for (auto* p : built_pages())
        p->set_auto_home();
}

void PerformanceView::set_range_editing (bool on)
{
    if (perform_controls != nullptr)
        perform_controls->show_range (on);
    if (xy_panel != nullptr)
        xy_panel->show_ranges (on);
    // Saving waits until range editing is switched off, so it happens once per edit and not while
    // ranges are still being changed.
    if (!on && app != nullptr)
        app->auto_save (-1, false, true, false);
}

//============================================================================== morph strip
bool PerformanceView::morph_changed (const juce::String name, int position, int noise)
{
    // The result tells whether the name was ours, not whether anything moved: true is also
    // returned when no blend was possible.
    if (name != PerformControls::perform_name)
        return false;

    // An empty combo box selection gives -1. Both ends need a bank, so the move is dropped if
    // either is missing.
    const int a = morph_controls.preset1_combo.getSelectedItemIndex();
    const int b = morph_controls.preset2_combo.getSelectedItemIndex();
    if (perform_controls == nullptr || a < 0 || b < 0)
        return true;

    // One blend for the strip and the controls' own morph: the controls' floating-point one.
    perform_controls->morph_banks (a, b, position, noise != 0);
    return true;
}

void PerformanceView::exclude_changed (bool on)
{
    if (perform_controls != nullptr)
        perform_controls->show_exclude (on);
}
} // namespace qdk_gui
