/*
 * Places the main window's bars, pages and side panel for desktop, tablet and phone, and keeps the
 * logo and setup controls in step. layout() starts from one rectangle and cuts strips off it in
 * turn, so each step depends on those before it; the areas left over are stored in selector_area,
 * button_bar_area and page_area for other methods to use. relayout_all() runs layout() first, then
 * refreshes the view and the children. update_setup_controls() decides visibility and, outside
 * full screen, has the window size applied again.
 */
#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"

namespace qdk_gui
{
namespace
{
constexpr auto skip_help_key = "skip_help_at_startup";
constexpr auto left_hand_key = "left_hand";
// Scales each colour channel in get_dim_colour; 255 becomes 182 once the fraction is dropped.
constexpr float dim_factor = 0.71428573f;
} // namespace

// The organiser needs extra height, so the result depends on the current view: set view before
// asking for a size or a layout.
int MainGUI_Base::get_default_height()
{
    return get_window_default_height() + (view == view_organiser ? Sizes::organiser_extra_height : 0);
}

int MainGUI_Base::get_content_left()
{
    if (!flag ("has_main_selector"))
        return 0;
    // Left-handed use gives the window's full width, otherwise the value held by edition_selector.
    // That selector has to exist wherever has_main_selector is set.
    return setting_on (left_hand_key) ? getWidth() : edition_selector->owner_value;
}

// Takes the first of the settings' colours, or background_colour when there are no settings or the
// list is empty.
juce::uint32 MainGUI_Base::get_panel_colour()
{
    auto* s = settings();
    return s != nullptr && !s->colours.isEmpty() ? (juce::uint32) s->colours[0] : background_colour;
}

juce::uint32 MainGUI_Base::get_dim_colour()
{
    const auto c = juce::Colour (get_panel_colour());
    return juce::Colour ((juce::uint8) (int) (c.getRed() * dim_factor), (juce::uint8) (int) (c.getGreen() * dim_factor),
                         (juce::uint8) (int) (c.getBlue() * dim_factor), c.getAlpha())
        .getARGB();
}

//==============================================================================
void MainGUI_Base::layout()
{
    const int W = getWidth();
    const int H = getHeight();
    const bool phone_unadjusted = qdk_app::layout_phone.load();
    const bool phone_on_tablet = qdk_app::phone_mode.load();
    // Phone mode counts as a tablet, even if the phone layout flag is set as well: with both on,
    // tablet is true and phone is false. phone_layout still records the plain flag.
    const bool tablet = qdk_app::layout_tablet.load() || phone_on_tablet;
    const bool phone = phone_unadjusted && !phone_on_tablet;
    const bool touch = tablet || phone;
    phone_layout = phone_unadjusted;

    // 2. The content height.
    int C;
    // Later tests override earlier ones: touch layouts take the full window height and a desktop
    // window its default height, so this first choice lasts only in full screen on the desktop.
    if (side_panel_shown)
        C = is_synth_view (view) ? H - get_side_panel_height() : H;
    else
        C = H - button_bar_height - Sizes::bar_gap;
    if (!touch && !full_screen)
        C = get_default_height();
    if (touch)
        C = H;

    // 3, 4.
    juce::Rectangle<int> R (get_left_margin(), 0, W, C);
    bool strip_taken = false;
    // Keeps the bottom strip free for the side panel, which layout_side_panel puts there on phones
    // and tablets.
    if (touch && !keep_bottom_strip)
    {
        R.removeFromBottom (juce::jmin (Sizes::bottom_strip, R.getHeight()));
        strip_taken = true;
    }

    // 5.
    selector_area = R;

    // 6. The status bar.
    if (status_bar != nullptr)
    {
        // Phone mode on a tablet doubles the bar's height.
        const int S = status_bar_height * (phone_on_tablet ? 2 : 1);
        if (!phone)
        {
            status_bar->setBounds (R.getX(), R.getY(), R.getWidth(), juce::jmax (S, 0));
            R.removeFromTop (juce::jmin (S + Sizes::status_gap, R.getHeight()));
        }
        else if (!strip_taken)
        {
            // On a phone the bar sits at the bottom, and only if the strip wasn't taken. R still
            // starts at y 0 here, so its height serves as its bottom edge.
            status_bar->setBounds (R.getX(), R.getHeight() - S, R.getWidth(), juce::jmax (S, 0));
            R.removeFromBottom (juce::jmin (S + Sizes::status_gap, R.getHeight()));
        }
    }
    else
    {
        // Keeps the bar's default height free even without a bar, so the pages below start in the
        // same kind of place.
        R.removeFromTop (juce::jmin (get_status_bar_default_height(), R.getHeight()));
    }

    // 7. Full pages.
    const int T = juce::jmin (C, Sizes::full_page_top);
    // Full pages are measured from T, not from what is left of R, so they ignore the strips
    // already cut off. The later jmax keeps a small window from giving them a negative height.
    const int P = full_screen ? C + Sizes::full_screen_extra : C - T;
    for (auto* page : {performance_view.get(), (juce::Component*) tuning_page.get(), custom_layout.get(),
                       keyboard.get(), drum_pad.get()})
        if (page != nullptr)
            page->setBounds (get_left_margin(), T, W, juce::jmax (0, P));
    if (performance_page != nullptr)
        performance_page->setBounds (get_left_margin(), T, W, juce::jmax (0, P));

    // 8. The button bar holds the selectors.
    button_bar_area = R.removeFromTop (juce::jmin (button_bar_height, R.getHeight()));
    layout_selectors (button_bar_area);
    // Must be set before layout_sequence_pages and the monitor's placement below, which both read
    // it.
    page_area = {R.getX(), R.getY(), R.getWidth(),
                 juce::jmax (0, full_screen ? C + Sizes::full_screen_extra : R.getHeight())};

    // 9.
    layout_sequence_pages (view);

    // 10.
    if (view == view_monitor)
    {
        // On a phone the monitor stays within the page area; elsewhere it runs on to the window's
        // bottom edge.
        if (phone_unadjusted)
            midi_monitor.setBounds (page_area);
        else
            midi_monitor.setBounds (page_area.getX(), juce::jmin (H, page_area.getY()), page_area.getWidth(),
                                    juce::jmax (0, H - page_area.getY()));
    }

    // 11.
    if (flag ("has_patch_browse") && organiser != nullptr)
        organiser->setBounds (R);

    // 12. The edition lays out its page below the bars.
    R.removeFromBottom (juce::jmin (1, R.getHeight()));
    layout_edition_page (R);
    for (auto* page : {vmacros_page.get(), vmods_page.get()})
        if (page != nullptr)
            page->setBounds (R);

    // 14. The help checkbox sits under the last tip, in line with the tips, so that it belongs to
    // the help display and covers no title or control of the page (which the help dims anyway).
    if (!setting_on (skip_help_key))
        help_checkbox.setBounds (get_help_origin().x, help_tips_bottom() + Sizes::help_checkbox_gap,
                                 Sizes::help_checkbox_width, Sizes::help_checkbox_height);

    // 15.
    layout_side_panel (false);
}

// The unnamed argument has no effect. On the desktop the panel is placed from the default or
// full-screen size, on phones and tablets in the strip at the window's bottom.
void MainGUI_Base::layout_side_panel (bool)
{
    if (!qdk_app::is_phone_or_tablet())
    {
        // In full screen the window's unscaled size stands for the user area (the editor scales
        // it to fit).
        const auto full = get_full_screen_size();
        int y;
        if (full_screen)
            y = full.y + Sizes::full_screen_shrink -
                (side_panel_shown ? get_side_panel_height() + Sizes::side_panel_gap
                                  : button_bar_height + Sizes::bar_gap);
        else
            y = get_default_height() + Sizes::side_panel_gap;
        const int total_width = full_screen ? full.x : get_default_width();
        // Only the side of the free margin changes: with a total width of 1000 and a margin of
        // 200, the panel spans 0 to 800 left-handed and 200 to 1000 otherwise.
        const int x = setting_on (left_hand_key) ? 0 : get_left_margin();
        side_panel->setBounds (x, y, total_width - get_left_margin(), get_side_panel_height());
        return;
    }

    // Capping the margin at the window's width keeps the panel's width from going negative.
    const int m = juce::jmin (getWidth(), get_left_margin());
    side_panel->setBounds (m, getHeight() - Sizes::bottom_strip, getWidth() - m, Sizes::bottom_strip);
}

void MainGUI_Base::relayout_all()
{
    layout();
    update_view();
    // Calls resized() on children whose bounds didn't change too, since setBounds would skip them.
    for (auto* child : getChildren())
        child->resized();

    // The touch layouts show the logo larger; the desktop keeps it as high as the status bar
    // allows, so that it stays clear of the bank box beside it.
    const bool plain_phone = qdk_app::layout_phone.load() && !qdk_app::phone_mode.load();
    // setTransform replaces the previous transform, so repeated calls don't add up and a phone
    // gets the logo back unscaled.
    if (plain_phone)
        logo_button.setTransform ({});
    else if (qdk_app::is_phone_or_tablet() || qdk_app::phone_mode.load())
        logo_button.setTransform (juce::AffineTransform::scale (Sizes::logo_scale_touch));
    else
        logo_button.setTransform (juce::AffineTransform::scale (1.0f, Sizes::logo_scale_y));
}

void MainGUI_Base::update_setup_controls()
{
    if (app != nullptr && !app->is_external_instance() && flag ("has_setup") && setup != nullptr)
    {
        if (qdk_app::is_phone_or_tablet())
            setup->setVisible (true);
        else
            setup->setVisible ((side_panel_shown && !setup_hidden) || settings_shown);
    }

    if (tablet_setup != nullptr)
        tablet_setup->setVisible (settings_shown);
    // On touch layouts the side button is disabled while the preset pane is expanded.
    if (qdk_app::is_phone_or_tablet() && side_button != nullptr)
        side_button->setEnabled (presets_ui == nullptr || !presets_ui->expanded);

    // This can only hide the two buttons: one that is hidden stays so after patch_page_full ends,
    // until other code shows it.
    bar_buttons[2]->setVisible (bar_buttons[2]->isVisible() && !patch_page_full);
    bar_buttons[3]->setVisible (bar_buttons[3]->isVisible() && !patch_page_full);

    if (!full_screen)
        apply_size();
}

// Gives page_area to the editors of the requested view; other views leave them where they are.
// Without has_motion, the motion view shows the step sequencer instead.
void MainGUI_Base::layout_sequence_pages (int for_view)
{
    const bool motion_shown = flag ("has_motion");

    if (for_view == view_motion)
    {
        (motion_shown ? motion.get() : synth_seq.get())->setBounds (page_area);
    }
    else if (for_view == view_step_seq)
    {
        synth_seq->setBounds (page_area);
    }
    else if (for_view == view_motion_and_seq)
    {
        // The motion editor above the step sequencer, in the weights' proportion, with a gap.
        const float total = Sizes::motion_weight + Sizes::seq_weight;
        // The gap comes off before the split, so the weights share only usable height. For
        // instance, weights 3 and 2, a gap of 10 and a height of 510 give the motion editor 300
        // and the sequencer the remaining 200, along with any rounding difference.
        const int available = juce::jmax (0, page_area.getHeight() - Sizes::motion_gap);
        const int motion_height = juce::roundToInt (available * Sizes::motion_weight / total);
        auto area = page_area;
        motion->setBounds (area.removeFromTop (motion_height));
        area.removeFromTop (juce::jmin (Sizes::motion_gap, area.getHeight()));
        synth_seq->setBounds (area);
    }
}
} // namespace qdk_gui
