/*
 * Switches and lays out the side area. A click on a tab button reaches buttonClicked(), which
 * stores the tab's id in `tab`, tells the listener, and runs resized() and enable(): the first
 * builds a flex layout for that tab, the second sets which views can be seen. Both work from `tab`
 * and the has_ flags, which ui_post_create() fills from the settings. Views of the main window may
 * be missing or sit under another parent, so each layout adopts those it needs. Favourites are
 * fetched from the application's lists, changed in place and, for the global list, saved at once.
 */
#include "gui/main/SubPanel.h"
#include "gui/controls/LegibleText.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/panels/StatusBar.h"
#include "gui/perform/XYPanel.h"
#include "app/ProcessFlags.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "app/Preset_Interface.h"
#include "app/Presets_Interface.h"
#include "library/FileIO.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
// The panel's layout numbers.
// Layout of the tab row and the views under it.
constexpr int default_button_bar_height = 20;
constexpr int tab_row_margin_bottom = 5;
constexpr int settings_margin_left = 10, settings_margin_right = 5;
// Width caps of the XY view outside phones and tablets; resized() takes the wider one when the
// settings carry the has_control_rhm flag.
constexpr int xy_max_width = 600, xy_max_width_rhm = 780;
constexpr int xy_margin_right = 10, perf_margin_right = 5;
// Width left over for each pad when resized() hands the pads' spare width to the perform controls.
constexpr int xy_pad_gap = 4;
constexpr float label_font_height = 20.0f;
/** The desktop editor's resize corner: a square of this many pixels on the screen at the
    window's bottom-right, over whatever the panel draws there.
*/
constexpr float resize_corner_size = 18.0f;

/** The width the corner takes from the panel's right end, in the window's own pixels, at the
    smallest scale the window is drawn at (where the corner is largest against the panel).
*/
int corner_room()
{
    // There is no resize corner on a phone or tablet, so no width is given up there.
    if (qdk_app::is_phone_or_tablet())
        return 0;
    // Dividing by the scale turns screen pixels into window pixels, and rounding up keeps the
    // margin from falling short: at a smallest scale of 0.7, 18 / 0.7 is about 25.7, so 26.
    return (int) std::ceil (resize_corner_size / legible_text::smallest_scale());
}
constexpr juce::uint32 background_colour = 0xff1c1c1c;

// The stored setting that makes ui_post_create() open the panel on the settings tab.
constexpr auto show_sub_panel_key = "show_sub_panel";
// A flag of the process-wide state, not of the panel's settings: when set, the panel starts on
// "Hide" whatever the stored setting says.
constexpr auto control_surface_flag = "vxcontrol";
constexpr auto cannot_save_title = "Favourites";
constexpr int first_part = 0;
} // namespace

// Adds the panel's own views hidden and registers the panel as their listener; the destructor
// undoes the registrations. The views of the main window are still null here and arrive through
// set_owner_view(), so code that uses them has to allow for null.
SubPanel::SubPanel (qdk_app::MainGUI_Interface* main_gui_in, Listener* listener_in)
    : UIComponent_Base ("SubPanel")
    , main_window (main_gui_in)
    , hide_button ("Hide")
    , settings_button ("Settings")
    , xy_button ("XY / Performance")
    , rand_morph_button ("Randomise / Morph")
    , favourites_button ("Favourites")
    , browse_button ("Browse")
    , monitor_button ("MIDI Monitor")
    , rand_label ("Randomise", "Randomise")
    , morph_label ("Morph", "Morph")
    , listener (listener_in)
{
    // The window calls ui_post_create on this panel itself, so it does not join the window's
    // panel list (which would run it a second time).
    main_gui = main_window;
    // favourites_list() and save_global_favourites() reach the application through this pointer,
    // which stays null without a main window.
    app = main_window != nullptr ? main_window->get_app() : nullptr;

    // Added without being made visible: enable() alone decides which of them the current tab
    // shows.
    for (auto* view : std::initializer_list<juce::Component*>{&rand_controls, &morph_controls, &favourites, &browser})
        addChildComponent (view);

    for (auto [button, id] : get_tab_buttons())
    {
        juce::ignoreUnused (id);
        button->setButtonText (button->getName());
        // The shared group keeps one tab on at a time. JUCE also sends a click for the button that
        // the group switches off, which buttonClicked() has to filter out.
        button->setRadioGroupId (button_radio_group);
        button->setClickingTogglesState (true);
        legible_text::mark (*button);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // The browser cannot be chosen until it exists as a view of its own.
    browse_button.setEnabled (false);

    for (auto* label : {&rand_label, &morph_label})
    {
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (label_font_height));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addChildComponent (label);
    }

    favourites.add_listener (this);
    rand_controls.set_listener (this);
    morph_controls.set_listener (this);
}

SubPanel::~SubPanel()
{
    // The views are members and outlive this body, so they must let go of the panel before it is
    // taken apart.
    favourites.remove_listener (this);
    rand_controls.set_listener (nullptr);
    morph_controls.set_listener (nullptr);

    for (auto [button, id] : get_tab_buttons())
    {
        juce::ignoreUnused (id);
        button->removeListener (this);
    }
}

// The order is a contract with resized(), which pairs entry i with entry i of its own visibility
// array; a new tab has to go into both at the same place. The ids are not positions:
// tab_favourites is 10 but stands at index 4.
std::array<std::pair<MyTextButton*, int>, 7> SubPanel::get_tab_buttons()
{
    return {{{&hide_button, tab_hide},
             {&settings_button, tab_settings},
             {&xy_button, tab_xy_perf},
             {&rand_morph_button, tab_rand_morph},
             {&favourites_button, tab_favourites},
             {&browse_button, tab_browse},
             {&monitor_button, tab_monitor}}};
}

void SubPanel::set_owner_view (int tab_id, juce::Component* view)
{
    // Only these four tabs show a view of the main window; another id gives null and the call
    // changes nothing.
    auto* slot = tab_id == tab_settings  ? &settings_view
                 : tab_id == tab_xy      ? &xy_view
                 : tab_id == tab_perf    ? &perf_view
                 : tab_id == tab_monitor ? &monitor_view
                                         : nullptr;
    if (slot == nullptr)
        return;

    // The old view is removed only while it is still this panel's child. If another component has
    // adopted it meanwhile, it must stay where it is.
    if (auto* old = slot->getComponent(); old != nullptr && old != view && old->getParentComponent() == this)
        removeChildComponent (old);

    *slot = view;

    // Adding the view takes it away from its former parent. A null view just empties the slot.
    if (view != nullptr)
        addChildComponent (view);

    // The view may belong to the tab that is open now, so it is placed at once instead of at the
    // next tab change.
    resized();
    enable();
}

//==============================================================================
void SubPanel::ui_post_create()
{
    favourites.ui_post_create();
    rand_controls.ui_post_create();
    morph_controls.ui_post_create();

    // The flags are false until this point, so a layout that runs earlier offers only "Hide",
    // "Settings" and, if the application allows it, the monitor. Without settings they stay that
    // way.
    if (auto* settings = get_settings())
    {
        has_xy = settings->get_flag ("has_xy");
        has_perf = settings->get_flag ("has_perf");
        has_rand = settings->get_flag ("has_rand");
        has_morph = settings->get_flag ("has_morph");
        has_presets = settings->get_flag ("has_presets");
        has_setup = settings->get_flag ("has_setup");
        has_favourites = settings->get_flag ("has_favourites");
        has_patch_browse = settings->get_flag ("has_patch_browse");
    }

    // The browser is prepared only when its tab will be offered, unlike the three views above,
    // which are prepared in any case.
    if (has_patch_browse)
        browser.ui_post_create();

    if (has_rand)
        rand_controls.build_options (false);

    if (auto process_settings = qdk_app::global_app_state();
        process_settings != nullptr && process_settings->get_flag (control_surface_flag))
    {
        // Leaves before the stored setting is read, and without switching any tab button on.
        tab = tab_hide;
        return;
    }

    auto* settings = get_settings();

    if (settings != nullptr && (bool) settings->get_setting_or (show_sub_panel_key, false))
    {
        // Without a notification buttonClicked() does not run, so `tab` is set by hand and the
        // listener is not called from here. Button and `tab` must be changed together.
        settings_button.setToggleState (true, juce::dontSendNotification);
        tab = tab_settings;
    }
    else
    {
        // `tab` still has its initial value, tab_hide, so only the button needs setting.
        hide_button.setToggleState (true, juce::dontSendNotification);
    }
}

void SubPanel::buttonClicked (juce::Button* button)
{
    // Drops the click of the button that the radio group has just switched off; otherwise the tab
    // being left could be chosen again. A click on the tab that is already on passes, and so
    // repeats the steps below.
    if (!button->getToggleState())
        return;

    // Ids start at 0 with tab_hide, so "not one of the tab buttons" needs a negative value.
    int id = -1;
    for (auto [b, tab_id] : get_tab_buttons())
        if (b == button)
            id = tab_id;

    if (id < 0)
        return;

    if (id == tab_rand_morph)
        set_marking_modes();

    // On the desktop this tab is what opens the pads: with Shift it also switches them between the
    // patch's assignments and the global ones, as the bar's "XY" button does.
    if (id == tab_xy_perf && !qdk_app::is_phone_or_tablet() && juce::ModifierKeys::currentModifiers.isShiftDown())
        if (auto* window = dynamic_cast<MainGUI_Base*> (main_window))
            window->toggle_xy_set (xy_button);

    // Must come before the listener calls and the layout below, since resized() and enable() read
    // `tab`.
    tab = id;
    browser.set_visible_state (tab == tab_browse);

    if (listener != nullptr)
    {
        // "Hide" leads to two calls in this order: show_sub_panel (false), then sub_panel_closed
        // (true). Any other tab leads to show_sub_panel (true) only.
        listener->show_sub_panel (tab != tab_hide);
        if (tab == tab_hide)
            listener->sub_panel_closed (true);
    }

    resized();
    enable();
}

// Brings the parameters' marking modes in line with the two exclude switches; runs whenever the
// randomise and morph tab is chosen.
void SubPanel::set_marking_modes()
{
    auto* parameters = get_parameters();
    if (parameters == nullptr)
        return;

    // Switching a kind off releases every control from marking, so the kind that is off goes
    // first; otherwise it would undo the one that is on.
    const std::array<std::pair<int, bool>, 2> modes{{{RandControls::exclusion_kind, rand_controls.is_exclude_on()},
                                                     {MorphControls::exclusion_kind, morph_controls.is_exclude_on()}}};
    // The first pass handles the kinds that are off, the second those that are on. With randomise
    // on and morph off, morph is switched off first and randomise on after it; with both off, the
    // second pass makes no call.
    for (bool on : {false, true})
        for (auto [kind, kind_on] : modes)
            if (kind_on == on)
                parameters->set_exclusion_mode (on ? parameters : nullptr, on, kind);
}

//==============================================================================
void SubPanel::rand_exclude_changed (bool exclude_on)
{
    // Switching this choice on ends morph's; switching it off leaves morph's as it is.
    if (exclude_on)
        morph_controls.set_exclude_silently (false);
    // The window tints the section titles the randomiser leaves alone while the choice is open.
    if (auto* window = dynamic_cast<MainGUI_Base*> (main_window))
        window->show_excluded_controls (exclude_on, 1);
}

void SubPanel::morph_exclude_changed (bool exclude_on)
{
    // The mirror of rand_exclude_changed(). The number passed to the window tells the two apart: 1
    // for the randomiser, 2 for morph.
    if (exclude_on)
        rand_controls.set_exclude_silently (false);
    if (auto* window = dynamic_cast<MainGUI_Base*> (main_window))
        window->show_excluded_controls (exclude_on, 2);
}

//==============================================================================
qdk_app::Presets_Interface* SubPanel::favourites_list (bool plugin)
{
    // Without an application neither list can be reached; the callers treat null as nothing to do.
    if (get_app() == nullptr)
        return nullptr;
    return plugin ? app->get_plugin_favourites() : app->get_favourites();
}

// Overwrites the entry with the sound being edited. If the list or the entry is missing, nothing
// is changed and no file is written.
void SubPanel::store_favourite (int index, bool plugin)
{
    auto* list = favourites_list (plugin);
    auto* favourite = list != nullptr ? list->get (index, false, true, false) : nullptr;

    if (favourite == nullptr)
        return;

    favourite->store_from_parameters (first_part, false, false);
    // The pads' patch assignments belong to the sound as much as its values do.
    if (main_window != nullptr)
        main_window->store_patch_extras (*favourite);

    if (!plugin)
        save_global_favourites();
}

// Stores a given preset instead of the edited sound. A null source falls back to the overload
// above, which reads the current parameters.
void SubPanel::store_favourite (int index, bool plugin, const qdk_midi::Preset* source)
{
    if (source == nullptr)
    {
        store_favourite (index, plugin);
        return;
    }

    auto* list = favourites_list (plugin);
    auto* favourite = list != nullptr ? list->get (index, false, true, false) : nullptr;

    if (favourite == nullptr)
        return;

    favourite->copy_from (*source, false);

    if (!plugin)
        save_global_favourites();
}

void SubPanel::clear_favourite (int index, bool plugin)
{
    auto* list = favourites_list (plugin);
    auto* favourite = list != nullptr ? list->get (index, false, true, false) : nullptr;

    if (favourite == nullptr)
        return;

    // The entry is only renamed, not removed, so the list keeps its length and the other
    // favourites keep their indices.
    favourite->set_name (qdk_midi::Presets::empty_name, false);

    if (!plugin)
        save_global_favourites();
}

void SubPanel::recall_favourite (int index, bool plugin)
{
    auto* list = favourites_list (plugin);
    // The steps below need the full Preset class, not just its interface, so an entry of another
    // type is treated like a missing one.
    auto* favourite =
        dynamic_cast<qdk_midi::Preset*> (list != nullptr ? list->get (index, false, true, false) : nullptr);

    if (favourite == nullptr)
        return;

    // The favourite becomes the edited patch whole: its values, its virtual-macro and XY
    // assignments, the instrument's sound, the host's automation values and the name shown for the patch.
    favourite->load_gui ({});
    favourite->apply_vmacros();
    if (auto* window = dynamic_cast<MainGUI_Base*> (main_window))
        window->apply_patch_extras (*favourite);

    if (auto* processor = get_midi_processor())
        processor->send_current_patch();

    if (auto* set = get_parameters())
        set->update_host_all (false, -1);

    // The label is set without a notification, so its listeners do not take the recall for an edit
    // of the name.
    if (auto* bar = main_window != nullptr ? dynamic_cast<StatusBar*> (main_window->get_status_bar()) : nullptr)
        bar->name_label.setText (favourite->get_name (false, false), juce::dontSendNotification);
}

// Writes the whole global list, not just the changed entry. The store and clear functions call it
// after each change to that list and ignore the result.
bool SubPanel::save_global_favourites()
{
    auto* list = dynamic_cast<qdk_midi::Presets*> (favourites_list (false));
    const auto folder = get_app() != nullptr ? app->get_data_folder() : juce::File();

    // A missing list fails quietly, while a missing data folder is reported to the user below.
    if (list == nullptr)
        return false;

    if (folder == juce::File() || !folder.isDirectory())
    {
        qdk_midi::FileIO::show_alert (cannot_save_title,
                                      "The favourites could not be saved: the data folder is missing.");
        return false;
    }

    // Stays false unless the callback reports success. The callback writes to this local by
    // reference and the value is returned right after the call, so it has to run before
    // save_presets() returns.
    bool saved = false;
    qdk_midi::FileIO::save_presets (folder.getChildFile (favourites_file_name).getFullPathName(), favourites_list_tag,
                                    list, false, [&saved] (bool ok) { saved = ok; });
    return saved;
}

//==============================================================================
bool SubPanel::shows_monitor_tab()
{
    auto* application = get_app();
    return application != nullptr && application->show_midi_monitor (true);
}

int SubPanel::tab_row_height()
{
    // The row follows the window's own bar height; the default serves only when the main window is
    // not a MainGUI_Base.
    if (auto* window = dynamic_cast<MainGUI_Base*> (main_window))
        return window->button_bar_height;
    return default_button_bar_height;
}

void SubPanel::enable()
{
    // Accepts null because a view of the main window may not have been handed over, or may have
    // been deleted since.
    const auto show = [] (juce::Component* c, bool visible)
    {
        if (c != nullptr)
            c->setVisible (visible);
    };

    // tab_xy_perf is a combination: it counts here for the pads and again below for the perform
    // controls, just as tab_rand_morph shows both the randomiser and morph.
    const bool xy_tab = tab == tab_xy || tab == tab_xy_perf;
    show (settings_view, tab == tab_settings);
    show (xy_view, xy_tab);
    show (perf_view, tab == tab_perf || tab == tab_xy_perf);
    show (&rand_controls, tab == tab_rand || tab == tab_rand_morph);
    show (&rand_label, tab == tab_rand || tab == tab_rand_morph);
    show (&morph_controls, tab == tab_morph || tab == tab_rand_morph);
    // Unlike the randomiser's label, this one is shown only on the combined tab, not on tab_morph
    // alone.
    show (&morph_label, tab == tab_rand_morph);
    show (&favourites, tab == tab_favourites);
    show (&browser, tab == tab_browse);
    // The monitor would otherwise stay on top of whichever view comes next.
    show (monitor_view, tab == tab_monitor);

    // Another view of the main window took the XY panel: adopt it again.
    if (xy_tab && xy_view != nullptr && xy_view->getParentComponent() != this)
        resized();
}

void SubPanel::resized()
{
    const auto tabs = get_tab_buttons();
    // Same order as get_tab_buttons(). The randomise and morph tab appears if either feature
    // exists.
    const std::array<bool, 7> tab_shown{
        true, true, has_xy, has_rand || has_morph, has_favourites, has_patch_browse, shows_monitor_tab()};

    juce::FlexBox tab_row;
    tab_row.flexDirection = juce::FlexBox::Direction::row;
    for (size_t i = 0; i < tabs.size(); ++i)
    {
        // A button that is not offered is hidden and also left out of the row, so the others share
        // the full width: five buttons in 400 pixels get 80 each.
        tabs[i].first->setVisible (tab_shown[i]);
        if (tab_shown[i])
            tab_row.items.add (juce::FlexItem (*tabs[i].first).withFlex (1.0f));
    }

    juce::FlexBox content;
    content.flexDirection = juce::FlexBox::Direction::row;
    // A FlexItem only points at a nested box, so the boxes are declared outside the switch and
    // must live until the last performLayout() below.
    juce::FlexBox rand_morph_column;
    rand_morph_column.flexDirection = juce::FlexBox::Direction::column;

    // Takes a view back if another component holds it, and reports whether there is a view at all,
    // so no item is built on a null pointer.
    const auto adopt = [this] (juce::Component* view)
    {
        if (view != nullptr && view->getParentComponent() != this)
            addAndMakeVisible (view);
        return view != nullptr;
    };

    switch (tab)
    {
        case tab_settings:
            if (adopt (settings_view))
                content.items.add (juce::FlexItem (*settings_view)
                                       .withFlex (1.0f)
                                       .withMargin ({0, settings_margin_right, 0, settings_margin_left}));
            break;

        case tab_xy:
        case tab_perf:
        case tab_xy_perf:
            // All three ids lay out both views side by side; enable() then hides the one that the
            // tab does not show, though its share of the width stays reserved. This flag governs
            // the perform controls too.
            if (has_xy)
            {
                if (adopt (xy_view))
                {
                    auto item = juce::FlexItem (*xy_view).withFlex (1.0f).withMargin ({0, xy_margin_right, 0, 0});
                    if (!qdk_app::is_phone_or_tablet())
                    {
                        auto* settings = get_settings();
                        const bool control_rhm = settings != nullptr && settings->get_flag ("has_control_rhm");
                        item = item.withMaxWidth ((float) (control_rhm ? xy_max_width_rhm : xy_max_width));
                    }
                    content.items.add (item);
                }

                if (adopt (perf_view))
                {
                    // The controls come back from the performance page in its arrangement.
                    if (auto* perform = dynamic_cast<PerformControls*> (perf_view.getComponent()))
                        perform->set_side_panel_mode (true, false);
                    content.items.add (
                        juce::FlexItem (*perf_view).withFlex (1.0f).withMargin ({0, perf_margin_right, 0, 0}));
                }

                if (auto* xy_panel = dynamic_cast<XYPanel*> (xy_view.getComponent()))
                    xy_panel->set_compact (true);
            }
            break;

        case tab_rand:
        case tab_morph:
        case tab_rand_morph:
            // Labels and controls share the height 1:2:1:2, so 300 pixels become 50, 100, 50 and
            // 100. For tab_rand or tab_morph alone the proportions are the same, with the other
            // half hidden.
            rand_morph_column.items.add (juce::FlexItem (rand_label).withFlex (1.0f));
            rand_morph_column.items.add (juce::FlexItem (rand_controls).withFlex (2.0f));
            rand_morph_column.items.add (juce::FlexItem (morph_label).withFlex (1.0f));
            rand_morph_column.items.add (juce::FlexItem (morph_controls).withFlex (2.0f));
            content.items.add (juce::FlexItem (rand_morph_column).withFlex (1.0f));
            break;

        case tab_favourites:
            // The list's right column ends clear of the window's resize corner below it.
            content.items.add (
                juce::FlexItem (favourites).withFlex (1.0f).withMargin ({0, (float) corner_room(), 0, 0}));
            break;

        case tab_browse:
            content.items.add (juce::FlexItem (browser).withFlex (1.0f));
            break;

        case tab_monitor:
            if (adopt (monitor_view))
                content.items.add (juce::FlexItem (*monitor_view).withFlex (1.0f));
            break;

        // "Hide" ends here: the content stays empty and only the tab row is laid out.
        default:
            break;
    }

    juce::FlexBox outer;
    outer.flexDirection = juce::FlexBox::Direction::column;
    // The row and the content grow alike, but the row stops at its maximum and the content takes
    // the rest: in 500 pixels with a row of 20 and a margin of 5, the content gets 475.
    outer.items.add (juce::FlexItem (tab_row)
                         .withFlex (1.0f)
                         .withMaxHeight ((float) tab_row_height())
                         .withMargin ({0, 0, (float) tab_row_margin_bottom, 0}));
    outer.items.add (juce::FlexItem (content).withFlex (1.0f));
    outer.performLayout (getLocalBounds());

    // The pads are squares as high as the tab's area: the width their frames have beyond that (but
    // a gap between them) goes to the perform controls beside them, whose captions need it.
    if ((tab == tab_xy || tab == tab_xy_perf) && !qdk_app::is_phone_or_tablet() && !content.items.isEmpty() &&
        content.items.getReference (0).associatedComponent == xy_view.getComponent())
        if (auto* xy_panel = dynamic_cast<XYPanel*> (xy_view.getComponent()))
        {
            // The pads have their real sizes only after the first layout pass, so the spare width
            // is measured here. With two pads of 200 by 150 it would be 50 + 50, less 2 * 4 for
            // the gaps, so 92; an XY view 420 wide would then be capped at 328.
            int spare = 0;
            for (int p = 0; p < XYPanel::pad_count; ++p)
            {
                const auto& pad = xy_panel->get_frame (p).get_pad();
                // A pad that is higher than wide counts as 0, so it does not use up what another
                // pad can spare.
                spare += juce::jmax (0, pad.getWidth() - pad.getHeight());
            }
            spare -= XYPanel::pad_count * xy_pad_gap;
            if (spare > 1)
            {
                // Changes the item inside `content`, which `outer` points to, so laying out
                // `outer` again is enough to apply the new cap.
                auto& item = content.items.getReference (0);
                item.maxWidth = (float) juce::jmax (0, xy_panel->getWidth() - spare);
                outer.performLayout (getLocalBounds());
            }
        }

    // Has to come last: adopt() makes a view visible as it adds it, and this call hides again
    // whatever the tab does not show.
    enable();
}

void SubPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (background_colour));
}
} // namespace qdk_gui
