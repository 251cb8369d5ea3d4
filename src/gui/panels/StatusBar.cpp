/*
 * Lays out the status strip, cycles its notices and passes the user's choices to listeners.
 * resized takes every child out and adds back only what the current mode calls for, so a field
 * that no layout step places stays hidden. timerCallback moves the two showing flags through a
 * cycle, and set_version_text turns them into the notice's text and colours. Ratings run opposite
 * to the combo's item order, so set_rating and comboBoxChanged both convert with 4 minus the value
 * and have to stay in step.
 */
#include "gui/panels/StatusBar.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "gui/panels/Presets_UI.h"

namespace qdk_gui
{
namespace
{
/** The zoom bar beside Help: the window's scale, from half size to one and a half. */
constexpr int zoom_width = 110;
// The range holds twenty steps, and the starting value of 1.0 lies on the tenth.
constexpr double zoom_min = 0.5, zoom_max = 1.5, zoom_step = 0.05;

/** Shows the fields in the bar, in one row across the area, each growing by its weight. */
void lay_out_fields (juce::Component& bar, juce::Rectangle<int> area,
                     std::initializer_list<std::pair<juce::Component*, float>> fields)
{
    juce::FlexBox row;
    for (const auto& [c, grow] : fields)
    {
        // The items have no basis width, so the weights alone share out the row, less a 2 pixel
        // gap to the right of each field.
        row.items.add (juce::FlexItem (*c).withFlex (grow, 1.0f).withMargin (juce::FlexItem::Margin (0, 2, 0, 0)));
        bar.addAndMakeVisible (c);
    }
    row.performLayout (area.toFloat());
}
} // namespace

StatusBar::StatusBar (qdk_app::MainGUI_Interface* gui_in, Presets_UI* patch_bar_in)
    : UIComponent_Base ("StatusBar")
    , gui (gui_in)
    , patch_bar (patch_bar_in)
{
    name_label.setColour (juce::Label::backgroundColourId, juce::Colour (name_background));
    name_label.setColour (juce::Label::textColourId, juce::Colour (notice_text_colour)); // readable on the dark field
    version_label.setJustificationType (juce::Justification::right);
    version_label.setColour (juce::Label::textColourId, juce::Colour (notice_text_colour));

    category_combo.setTooltip ("Category");
    genre_combo.setTooltip ("Genre");
    rating_combo.setTooltip ("Rating");

    help_button.setButtonText ("Help");
    // The click flips the state before buttonClicked runs, so listeners are told the new state.
    help_button.setClickingTogglesState (true);
    help_button.addListener (this);

    zoom_slider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoom_slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    zoom_slider.setRange (zoom_min, zoom_max, zoom_step);
    zoom_slider.setValue (1.0, juce::dontSendNotification);
    zoom_slider.setTooltip ("Zoom");
    zoom_slider.addListener (this);
}

StatusBar::~StatusBar()
{
    stopTimer();
    // This detaches the children without deleting them: the fields are members, and the patch bar
    // is held only by a raw pointer.
    removeAllChildren();
}

void StatusBar::set_title (const juce::String& text)
{
    version_label.setText (qdk_app::host_is_vst3.load() ? text + "(V3)" : text, juce::dontSendNotification);
}

void StatusBar::set_version_text()
{
    const auto text = showing_upgrade  ? "Upgrade available to: " + upgrade_version + " (Go to Settings)"
                      : showing_update ? "Update available to: " + update_version + " (Go to Settings)"
                                       : status_text;
    notice_label.setText (text, juce::dontSendNotification);

    // Screenshots keep the field as the layout made it.
    const auto settings = qdk_app::global_app_state();
    if (settings != nullptr && settings->get_flag ("do_screenshots"))
        return;

    notice_label.setColour (juce::Label::backgroundColourId,
                            juce::Colour (showing_upgrade || showing_update ? notice_colour : plain_colour));
    notice_label.setColour (juce::Label::textColourId, juce::Colour (notice_text_colour));
}

void StatusBar::fill_selector (MultiCombo& combo, const juce::StringArray& items)
{
    combo.set_owner (this, getParentComponent());
    combo.set_items (1, items.size(), items, SelectionComponent::Options{});
    // The lists can be set again; removing the listener first keeps it registered once, so one
    // choice gives one call.
    combo.removeListener (this);
    combo.addListener (this);
}

void StatusBar::set_categories (const juce::StringArray& categories)
{
    if (!categories.isEmpty())
        fill_selector (category_combo, categories);

    // The ratings go in even when the category list is empty. While the combo has no items,
    // set_rating can only clear the selection.
    fill_selector (rating_combo, rating_items());
}

void StatusBar::set_genres (const juce::StringArray& genres)
{
    if (!genres.isEmpty())
        fill_selector (genre_combo, genres);
}

void StatusBar::set_rating (int rating)
{
    // The list starts with the best rating: 4 gives item 0, 0 gives item 4 and -1 gives item 5,
    // "None". A rating of 5 gives -1 and -2 gives 6, which are no items, so the selection is
    // cleared.
    const int item = 4 - rating;

    if (juce::isPositiveAndBelow (item, rating_combo.getNumItems()))
        rating_combo.setSelectedItemIndex (item, juce::dontSendNotification);
    else
        rating_combo.setSelectedId (0, juce::dontSendNotification);
}

void StatusBar::buttonClicked (juce::Button* button)
{
    listeners.call ([button] (Listener& l) { l.help_toggled (button->getToggleState()); });
}

void StatusBar::comboBoxChanged (juce::ComboBox* box)
{
    // With nothing selected this is -1. Category and genre pass it on as it is, while the rating
    // becomes 4 - (-1) = 5, which set_rating turns back into an empty selection.
    const int i = box->getSelectedItemIndex();

    if (box == &category_combo)
        listeners.call ([i] (Listener& l) { l.category_changed (i); });
    else if (box == &genre_combo)
        listeners.call ([i] (Listener& l) { l.genre_changed (i); });
    else
        listeners.call ([i] (Listener& l) { l.rating_changed (4 - i); });
}

void StatusBar::sliderDragEnded (juce::Slider* slider)
{
    // As sliderValueChanged does nothing, listeners get the zoom when a drag ends; following every
    // change would rescale the slider under the mouse.
    const auto value = (float) slider->getValue();
    listeners.call ([value] (Listener& l) { l.zoom_changed (value); });
}

void StatusBar::timerCallback()
{
    // One step is taken per tick. With both versions known the notice goes from status text to
    // upgrade to update and back; with one known it alternates between that notice and the status
    // text.
    if (showing_upgrade)
    {
        showing_update = update_version.isNotEmpty();
        showing_upgrade = false;
    }
    else if (showing_update)
    {
        showing_update = false;
    }
    else if (upgrade_version.isNotEmpty())
    {
        showing_upgrade = true;

        // The old count is compared, so counts 0, 1 and 2 show the upgrade. The fourth turn finds
        // 3, hides it again and stops the timer, and the call below puts the status text back.
        if (blink_count++ == upgrade_blinks)
        {
            showing_upgrade = false;
            stopTimer();
        }
    }
    else if (update_version.isNotEmpty())
    {
        showing_update = true;
    }

    set_version_text();
}

void StatusBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void StatusBar::resized()
{
    // Counting down keeps the remaining indexes valid while children leave.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    if (qdk_app::is_phone_or_tablet())
        return;

    if (patch_bar != nullptr && patch_bar->is_expanded())
    {
        // An edge of 0 means none was given: a 1000 pixel bar then uses 750, while a given edge of
        // 700 becomes 698.
        const int edge = patch_bar_edge != 0 ? patch_bar_edge - 2 : getWidth() - patch_bar_margin;
        if (takes_patch_bar)
        {
            // The patch bar runs from beside the logo up to the name of what is playing, its
            // category and rating, which stand before the notices: a patch that comes from
            // elsewhere (a favourite, a browser) is named there, and a rating shows at once.
            const int group_x = juce::jmax (strip_start, edge - now_playing_width);
            addAndMakeVisible (patch_bar);
            patch_bar->in_strip = true;
            // With a strip start of 25 and an edge of 750, group_x is 430, the patch bar gets 403
            // pixels and the name group 318. In a narrow window group_x stops at strip_start and
            // the patch bar's width at 0.
            patch_bar->setBounds (strip_start, 0, juce::jmax (0, group_x - 2 - strip_start), getHeight());
            // setBounds triggers a layout only when the size changes, so this call makes sure that
            // in_strip takes effect.
            patch_bar->resized();
            // What shows follows where the bar now is: the strip's own buttons, Fetch among them.
            patch_bar->enable();
            layout_now_playing ({group_x, 0, juce::jmax (0, edge - 2 - group_x), getHeight()});
        }
        layout_notice_row (edge, -1);
        return;
    }

    layout_name_row ({name_row_x, 0, juce::jmax (name_row_width, 0), getHeight()});
    layout_notice_row (notice_x, notice_max_width);
}

void StatusBar::layout_name_row (juce::Rectangle<int> area)
{
    lay_out_fields (*this, area,
                    {{&name_label, 2.0f}, {&category_combo, 1.0f}, {&genre_combo, 1.0f}, {&rating_combo, 1.0f}});
}

void StatusBar::layout_now_playing (juce::Rectangle<int> area)
{
    // The genre is left out here and so stays hidden. Of 318 pixels the gaps leave 312, shared as
    // 156, about 94 and about 62.
    lay_out_fields (*this, area, {{&name_label, 2.0f}, {&category_combo, 1.2f}, {&rating_combo, 0.8f}});
}

void StatusBar::layout_notice_row (int x, int notice_max)
{
    if (qdk_app::is_phone_or_tablet())
        return;

    addAndMakeVisible (notice_label);
    addAndMakeVisible (version_label);

    juce::FlexBox row;
    auto notice = juce::FlexItem (notice_label).withFlex (1.0f);
    // A maximum of -1 means no cap. In a 1000 pixel row the version, zoom and help stop at 65, 110
    // and 60, and an uncapped notice takes the other 765.
    if (notice_max != -1)
        notice = notice.withMaxWidth ((float) notice_max);
    row.items.add (notice);
    row.items.add (juce::FlexItem (version_label).withFlex (1.0f).withMaxWidth ((float) version_max_width));

    // The zoom bar scales the whole window; the help names it.
    row.items.add (juce::FlexItem (zoom_slider).withFlex (1.0f).withMaxWidth ((float) zoom_width));
    addAndMakeVisible (zoom_slider);

    // At any other stage the button is not added, and its width goes to the other items.
    if (qdk_app::release_stage.load() == 0)
    {
        row.items.add (juce::FlexItem (help_button).withFlex (1.0f).withMaxWidth ((float) help_max_width));
        addAndMakeVisible (help_button);
    }

    // The width is held at 0 when x lies beyond the bar's right edge.
    row.performLayout (juce::Rectangle<int> (x, 0, juce::jmax (0, getWidth() - x), getHeight()).toFloat());
}
} // namespace qdk_gui
