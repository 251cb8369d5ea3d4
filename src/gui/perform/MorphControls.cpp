/*
 * Blends two stored patches by a slider position, or hands the position to a callback when one is
 * set. A user's drag enters at sliderValueChanged, which acts at once and then stores and
 * publishes the position. Controller and host moves enter at post_position on other threads and
 * are handled later by handleAsyncUpdate on the message thread. The morph itself runs in morph(),
 * which prepares the two selected patches and gives them to the parameter set. ui_post_create
 * links the panel to its parameter, and the destructor cuts that link through the locked
 * post_target, which the parameter's callbacks share with the panel.
 */
#include "gui/perform/MorphControls.h"
#include "gui/perform/ExclusionEditing.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/perform/ControlLearn.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

#include <array>

namespace qdk_gui
{
namespace
{
// The panel's layout numbers.
struct Morph_Layout
{
    static constexpr int text_box_width = 30, text_box_height = 20;
    static constexpr int numbered_rows = 2;

    // The performance-page form: fixed places.
    static constexpr std::array<int, 4> noise{0, 0, 82, 20}, morph{137, 0, 254, 20}, preset1{84, 0, 48, 20},
        preset2{394, 0, 48, 20}, dials{448, 0, 88, 20}, exclude{548, 0, 52, 20};

    static juce::Rectangle<int> rect (const std::array<int, 4>& r) { return {r[0], r[1], r[2], r[3]}; }
    static constexpr int strip_exclude_height = 22, strip_exclude_width = 50, strip_selector_width = 50,
                         strip_selector_height = 20, strip_slider_top = 10, strip_slider_gap = 35,
                         strip_exclude_room = 23;

    // The side-panel form.
    static constexpr float noise_grow = 1.5f, selector_grow = 1.0f, slider_grow = 5.0f, slider_grow_phone = 3.0f;
    static constexpr float dials_grow = 1.5f, exclude_grow = 1.2f, row_1_touch_grow = 4.0f, row_2_touch_grow = 1.0f;
    static constexpr int selector_min_width = 64, selector_max_width = 100, max_item_height = 25, side_margin = 10,
                         touch_margin = 10;
    static constexpr int noise_margin_right = 10, exclude_margin_left = 2, row_gap = 5;
    static constexpr int phone_column_max_width = 75, phone_column_margin_left = 5;
};

constexpr int noise_range = 50;
constexpr int morph_max = 127;
} // namespace

MorphControls::MorphControls()
    : UIComponent_Base ("MorphControls")
    , Exclusion_Switch ("Exclude Morph", exclusion_kind, &Listener::morph_exclude_changed)
{
    using L = Morph_Layout;

    noise_slider.setSliderStyle (juce::Slider::LinearHorizontal);
    noise_slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, L::text_box_width, L::text_box_height);
    noise_slider.setRange (-noise_range, noise_range, 1.0);
    noise_slider.setValue (0, juce::dontSendNotification);
    noise_slider.setTooltip ("Noise");
    noise_slider.setDoubleClickReturnValue (true, 0.0);
    noise_slider.centre_origin = 1;

    morph_slider.setSliderStyle (juce::Slider::LinearHorizontal);
    morph_slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    morph_slider.setRange (0, morph_max, 1.0);
    morph_slider.setTooltip ("Morph %age");
    morph_slider.addListener (this);
    morph_slider.menu_override = [this] { show_learn_menu(); };

    preset1_combo.setTooltip ("1st preset");
    preset2_combo.setTooltip ("2nd preset");
    preset1_combo.addListener (this);
    preset2_combo.addListener (this);

    // The phone layout is looked at once, here: a later change of layout does not alter the text.
    exclude_button.setButtonText (qdk_app::layout_phone.load() ? "Excl" : "Exclude Morph");
    exclude_button.setTooltip ("Exclude parameters");
    exclude_button.setClickingTogglesState (true);
    exclude_button.addListener (this);

    dials_toggle.setButtonText ("Dials Only");
    dials_toggle.setClickingTogglesState (true);
    dials_toggle.setToggleState (true, juce::dontSendNotification);
    dials_toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    dials_toggle.addListener (this);

    for (juce::Component* c : std::initializer_list<juce::Component*>{&noise_slider, &morph_slider, &preset1_combo,
                                                                      &preset2_combo, &exclude_button, &dials_toggle})
        addAndMakeVisible (c);

    // Starting places on a panel that has no size yet; resized() replaces them with the form that
    // applies.
    noise_slider.setBounds (L::rect (L::noise));
    morph_slider.setBounds (L::rect (L::morph));
    preset1_combo.setBounds (L::rect (L::preset1));
    preset2_combo.setBounds (L::rect (L::preset2));
    dials_toggle.setBounds (L::rect (L::dials));
    exclude_button.setBounds (L::rect (L::exclude));
}

MorphControls::~MorphControls()
{
    // No controller or host change may reach the panel once it goes.
    {
        // A callback holds this lock while it posts, so taking it waits for one already under way.
        // Callbacks that come later find no owner and post nothing.
        const std::lock_guard<std::mutex> guard (post_target->lock);
        post_target->owner = nullptr;
    }
    // Another panel may have bound its own slider to the parameter since; its links are then left
    // alone.
    if (morph_parameter != nullptr && morph_parameter->control == &morph_slider)
    {
        morph_parameter->on_host_change = nullptr;
        morph_parameter->control = nullptr;
    }
    // Must follow the clearing of the owner: cancelled earlier, the update could be triggered
    // again by a callback still able to reach the panel.
    cancelPendingUpdate();
    preset1_combo.removeListener (this);
    preset2_combo.removeListener (this);
}

//==============================================================================
int MorphControls::grid_rows (int count)
{
    return GridSelector::patch_rows (count);
}

void MorphControls::fill_selectors (const juce::StringArray& names, int rows)
{
    GridSelector::fill_patches (preset1_combo, preset2_combo, names, rows);
}

void MorphControls::set_preset_names (const juce::StringArray& names)
{
    entry_count = names.size();
    fill_selectors (names, grid_rows (entry_count));
}

void MorphControls::fill_numbered()
{
    // The entries read "1" to "16" in two rows, standing for slots by position and not by patch
    // name.
    juce::StringArray numbers;
    for (int i = 1; i <= numbered_entry_count; ++i)
        numbers.add (juce::String (i));
    fill_selectors (numbers, Morph_Layout::numbered_rows);
}

void MorphControls::set_callback (Morph_Callback* callback, const juce::String& name)
{
    // From here on sliderValueChanged hands moves to the callback and buttonClicked does the same
    // with Exclude clicks. The callback is a plain pointer, so it must live as long as the panel
    // can be moved.
    morph_callback = callback;
    callback_name = name;
    layout_form = 1;
    entry_count = numbered_entry_count;
    callback_exclusion = true;
    morph_slider.setSliderStyle (juce::Slider::LinearVertical);
    // Noise is hidden but its value still goes along with each move sent to the callback.
    noise_slider.setVisible (false);
    exclude_button.setVisible (true);
    dials_toggle.setVisible (false);
    fill_numbered();
}

//==============================================================================
qdk_midi::Presets* MorphControls::current_list()
{
    // Null without an application, and also when its current list is of another type than Presets;
    // the callers test for both at once.
    auto* application = get_app();
    return application != nullptr ? dynamic_cast<qdk_midi::Presets*> (application->get_current_presets()) : nullptr;
}

void MorphControls::prepare_patch (int index)
{
    auto* list = current_list();
    // A selector without a selection gives -1, and its entries are filled apart from the list, so
    // an index can also lie past the list's end.
    if (index < 0 || list == nullptr || index >= list->get_count())
        return;

    // Brings the patch's sysex buffer up to date with the patch. It is done when a patch is chosen
    // and again before each morph step, as the patch may have changed in between.
    if (auto* patch = list->get (index, false, true, true))
        patch->write_to_sysex_buffer (false, false);
}

bool MorphControls::morph (int position)
{
    auto* set = get_parameters();
    auto* list = current_list();
    const int first = preset1_combo.getSelectedItemIndex();
    const int second = preset2_combo.getSelectedItemIndex();

    // All of this is tested before anything is written, so a refused step leaves both patches and
    // the count as they were. The selectors can offer more entries than the list holds: entry 16
    // of a list of 10 is refused here.
    if (set == nullptr || list == nullptr || first < 0 || second < 0 || first >= list->get_count() ||
        second >= list->get_count())
        return false;

    prepare_patch (first);
    prepare_patch (second);

    // Fetched again after the preparation, now as the concrete type that the parameter set's morph
    // needs; an entry of another type ends the step.
    auto* patch1 = dynamic_cast<qdk_midi::Preset*> (list->get (first, false, true, true));
    auto* patch2 = dynamic_cast<qdk_midi::Preset*> (list->get (second, false, true, true));
    if (patch1 == nullptr || patch2 == nullptr)
        return false;

    // Counts the steps that reach the parameter set, not the refused ones.
    ++morph_count;
    // Positions outside the slider's range are pulled to its ends, so 200 morphs as 127. Noise and
    // Dials Only are read at this moment, so a change to either takes effect with the next step.
    set->morph (patch1, patch2, (float) juce::jlimit (0, morph_max, position), (int) noise_slider.getValue(),
                dials_toggle.getToggleState() ? 1 : 0, true);
    return true;
}

void MorphControls::post_position (int position, bool from_host)
{
    // The position is stored before the update is triggered, so the message thread finds it. Later
    // calls overwrite it: 10, 20 and 30 arriving before the message thread runs give a single
    // morph to 30.
    pending_position.store (position);
    // The mark is set here but not cleared for a controller's move: otherwise a controller value
    // arriving just after a host value would keep the slider from following.
    if (from_host)
        pending_from_host.store (true);
    triggerAsyncUpdate();
}

void MorphControls::handleAsyncUpdate()
{
    // Taking the value and leaving -1 in one step means that a position is used once, and that one
    // stored during the morph is kept for the next update.
    const int position = pending_position.exchange (-1);
    const bool from_host = pending_from_host.exchange (false);
    if (position < 0)
        return;

    morph (position);

    // Set silently: a notification would enter sliderValueChanged, morph a second time and push
    // the value back to the host.
    if (from_host)
        morph_slider.setValue (position, juce::dontSendNotification);
}

//==============================================================================
void MorphControls::ui_post_create()
{
    // May run again for the same panel: the slider, the owner and the host callback are simply set
    // anew, while registered_on guards the controller callback, which would otherwise pile up and
    // post each value several times.
    auto* set = get_parameters();
    morph_parameter = set != nullptr ? set->find_param (morph_path) : nullptr;
    if (morph_parameter == nullptr)
        return;

    morph_parameter->control = &morph_slider;
    {
        // Callbacks from an earlier run may already be reading the owner on another thread.
        const std::lock_guard<std::mutex> guard (post_target->lock);
        post_target->owner = this;
    }

    // The callback owns a share of the target and not a pointer to the panel, so it can be called
    // after the panel is gone. Holding the lock through post_position keeps the destructor waiting
    // until the post is done.
    const auto post = [target = post_target] (int value, bool from_host)
    {
        const std::lock_guard<std::mutex> guard (target->lock);
        if (target->owner != nullptr)
            target->owner->post_position (value, from_host);
        return true;
    };

    // A learned controller, on the MIDI input thread. Answering true lets the engine apply the
    // value to the parameter as usual, which moves the slider without a second morph. The
    // callback stays with the parameter for good, so it is added once.
    if (post_target->registered_on != morph_parameter)
    {
        post_target->registered_on = morph_parameter;
        morph_parameter->add_midi_in_callback ([post] (int value) { return post (value, false); });
    }

    // The host's automation, maybe on one of its threads; the slider follows once morphed.
    morph_parameter->on_host_change = [post] (int value) { return post (value, true); };
}

void MorphControls::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &morph_slider)
    {
        // Sliders other than Morph take the base class's way for bound controls; one it does not
        // know gives a negative index and is ignored.
        if (const int index = find_control_index (slider); index >= 0)
            control_moved (index, (int) slider->getValue(), false);
        return;
    }

    // Whole steps from 0 to 127. The morph or the callback comes first, and the parameter is told
    // afterwards.
    const int position = (int) morph_slider.getValue();

    if (morph_callback != nullptr)
        morph_callback->morph_changed (callback_name, position, (int) noise_slider.getValue());
    else
        morph (position);

    // Without the parameter the move has already had its effect; there is just nothing to store or
    // to tell a host.
    auto* set = get_parameters();
    if (set == nullptr || morph_parameter == nullptr)
        return;

    // The parameter holds the position the slider shows, as it does after a controller or the
    // host moved it: a host playing the position back then changes nothing and morphs no more.
    morph_parameter->store_value (position);
    if (qdk_app::host_is_standalone.load())
        return;

    // The host parameter's own answer to the push must not morph a second time either. The mark
    // is taken back when nothing went to the host, so that it does not swallow a later real change.
    morph_parameter->names.host_echo = true;
    if (!set->update_host (morph_parameter, position, false))
        morph_parameter->names.host_echo = false;
}

void MorphControls::comboBoxChanged (juce::ComboBox* box)
{
    // Choosing a patch prepares it but does not morph: the sound follows at the next slider move.
    if (box == &preset1_combo || box == &preset2_combo)
        prepare_patch (box->getSelectedItemIndex());
}

void MorphControls::buttonClicked (juce::Button* button)
{
    // Dials Only ends here too: its toggle state is read by morph(), so the click needs no action.
    if (button != &exclude_button)
        return;

    // In the performance-page form the page owns the exclusions, so the click goes out even if
    // nothing can take it. In the side panel the switch from Exclusion_Switch handles it.
    if (callback_exclusion)
    {
        if (morph_callback != nullptr)
            morph_callback->exclude_changed (exclude_button.getToggleState());
        return;
    }

    exclude_switched();
}

//==============================================================================
juce::PopupMenu MorphControls::build_learn_menu()
{
    juce::PopupMenu menu;
    ControlLearn::add_menu_items (menu, get_midi_processor(), &morph_slider, learn_item, unmap_item);

    // Without a control-surface port the item is still offered; choosing it does nothing.
    if (menu.getNumItems() == 0)
        menu.addItem (learn_item, "MIDI Learn");
    return menu;
}

// Closing the menu without a choice gives 0, which matches neither item, so nothing happens.
void MorphControls::learn_menu_result (int result)
{
    auto* processor = get_midi_processor();
    if (result == learn_item)
        ControlLearn::start_learn (processor, get_app(), &morph_slider, morph_path);
    else if (result == unmap_item)
        ControlLearn::unmap (processor, get_app(), &morph_slider);
}

void MorphControls::show_learn_menu()
{
    // The menu stays open after this method returns, and the panel may be deleted meanwhile; the
    // safe pointer then reads as null and the choice is dropped.
    juce::Component::SafePointer<MorphControls> guard (this);
    build_learn_menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&morph_slider),
                                      [guard] (int result)
                                      {
                                          if (guard != nullptr)
                                              guard->learn_menu_result (result);
                                      });
}

//==============================================================================
void MorphControls::resized()
{
    using L = Morph_Layout;

    if (layout_form == 1)
    {
        // Worked for a height of 200 with Exclude visible: a is 23, so Exclude covers 178 to 200,
        // the slider 10 to 152, and the second selector 157 to 177. With Exclude hidden a is 0 and
        // the slider and second selector gain those 23 pixels.
        const int w = getWidth(), h = getHeight();
        const int a = exclude_button.isVisible() ? L::strip_exclude_room : 0;
        if (callback_exclusion)
            exclude_button.setBounds (0, h - L::strip_exclude_height, L::strip_exclude_width, L::strip_exclude_height);
        preset1_combo.setBounds (0, 0, L::strip_selector_width, L::strip_selector_height);
        morph_slider.setBounds (0, L::strip_slider_top, w, h - a - L::strip_slider_gap);
        preset2_combo.setBounds (0, h - a - L::strip_selector_height, L::strip_selector_width,
                                 L::strip_selector_height);
        return;
    }

    layout_side_panel();
}

void MorphControls::layout_side_panel()
{
    using L = Morph_Layout;
    const bool touch = qdk_app::is_phone_or_tablet();
    const bool phone = qdk_app::layout_phone.load();
    const float touch_margin = touch ? (float) L::touch_margin : 0.0f;

    // Both selectors share these limits: they grow with the row between 64 and 100 pixels wide and
    // stay at most 25 high. On touch devices 10 pixels are kept free above and below.
    const auto selector = [touch_margin] (juce::Component& c)
    {
        return juce::FlexItem (c)
            .withFlex (L::selector_grow, 1.0f)
            .withMinWidth ((float) L::selector_min_width)
            .withMaxWidth ((float) L::selector_max_width)
            .withMaxHeight ((float) L::max_item_height)
            .withMargin ({touch_margin, 0, touch_margin, 0});
    };

    // A flex item made from a box refers to that box and does not copy it. The rows below are
    // therefore locals of this method, alive until performLayout has run.
    juce::FlexBox row_1;
    row_1.flexDirection = juce::FlexBox::Direction::row;
    row_1.items.add (juce::FlexItem (noise_slider)
                         .withFlex (L::noise_grow, 1.0f)
                         .withMargin ({0, (float) L::noise_margin_right, 0, 0}));
    row_1.items.add (selector (preset1_combo));
    row_1.items.add (juce::FlexItem (morph_slider)
                         .withFlex (phone ? L::slider_grow_phone : L::slider_grow, 1.0f)
                         .withMargin ({0, (float) L::side_margin, 0, (float) L::side_margin}));
    row_1.items.add (selector (preset2_combo));

    const auto exclude_item = juce::FlexItem (exclude_button)
                                  .withFlex (L::exclude_grow, 1.0f)
                                  .withMaxHeight ((float) L::max_item_height)
                                  .withMargin ({touch_margin, 0, touch_margin, (float) L::exclude_margin_left});

    juce::FlexBox row_2;
    row_2.flexDirection = juce::FlexBox::Direction::row;
    row_2.items.add (juce::FlexItem (dials_toggle).withFlex (L::dials_grow, 1.0f));
    row_2.items.add (exclude_item);

    // Holds the same two buttons as row_2, stacked. Just one of the two boxes is added to the
    // whole, so the buttons are placed once.
    juce::FlexBox phone_column;
    phone_column.flexDirection = juce::FlexBox::Direction::column;
    phone_column.items.add (juce::FlexItem (dials_toggle).withFlex (1.0f, 1.0f));
    phone_column.items.add (juce::FlexItem (exclude_button).withFlex (1.0f, 1.0f));

    juce::FlexBox whole;
    if (!touch)
    {
        // With a mouse the rows stand one above the other, each at most 25 pixels high with 5
        // between them; spare height below stays empty.
        whole.flexDirection = juce::FlexBox::Direction::column;
        whole.items.add (juce::FlexItem (row_1)
                             .withFlex (1.0f, 1.0f)
                             .withMaxHeight ((float) L::max_item_height)
                             .withMargin ({0, 0, (float) L::row_gap, 0}));
        whole.items.add (juce::FlexItem (row_2).withFlex (1.0f, 1.0f).withMaxHeight ((float) L::max_item_height));
    }
    else
    {
        whole.flexDirection = juce::FlexBox::Direction::row;
        // On touch devices the parts stand side by side, sharing the width 4 to 1. The phone's
        // column also stops at 75 pixels, and the width it gives up goes to the first row.
        whole.items.add (juce::FlexItem (row_1).withFlex (L::row_1_touch_grow, 1.0f));
        if (phone)
            whole.items.add (juce::FlexItem (phone_column)
                                 .withFlex (L::row_2_touch_grow, 1.0f)
                                 .withMaxWidth ((float) L::phone_column_max_width)
                                 .withMargin ({0, 0, 0, (float) L::phone_column_margin_left}));
        else
            whole.items.add (juce::FlexItem (row_2).withFlex (L::row_2_touch_grow, 1.0f));
    }

    whole.performLayout (getLocalBounds());
}
} // namespace qdk_gui
