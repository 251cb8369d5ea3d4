/*
 * Offers four ways to randomise the current parameters and to take the change back. The mode
 * decides which controls are visible, which ones resized lays out and what the four numbers from
 * get_amounts mean, so these three places have to agree. A press on Rand goes through randomise,
 * which checks the input, hands the numbers to the parameter set and has the main window work out
 * its patch state again; undo follows the same path back and also sends the patch out.
 * build_options and set_preset_names fill the selectors and have to run before the modes that read
 * them.
 */
#include "gui/perform/RandControls.h"
#include "gui/perform/ExclusionEditing.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
// The panel's layout numbers.
struct Rand_Layout
{
    // The grow values are relative shares of the free width within one row, not pixels; the
    // widths, heights, margins and gap are pixels.
    static constexpr int text_box_width = 30, text_box_height = 20;
    static constexpr float selector_grow = 0.5f, direction_grow = 0.9f;
    static constexpr float wide_grow = 3.0f, rel_grow = 2.5f, preset_grow = 1.0f;
    static constexpr float button_grow = 1.5f, box_grow = 1.0f;
    static constexpr float row_a_phone_grow = 3.0f, row_a_tablet_grow = 4.0f, row_c_grow = 1.0f;
    static constexpr int selector_min_width = 50, preset_min_width = 15, button_min_width = 50, touch_column_min = 40;
    static constexpr int max_item_height = 25, side_margin = 10, touch_margin = 10, row_gap = 5;
    static constexpr int two_toggle_min_width = 150;
};

constexpr int pce_default = 100;
constexpr int noise_range = 50, affinity_range = 50;
constexpr int rel_min = 5, rel_max = 50;
// An index into direction_names, counted from 0, so it has to follow any reordering there.
constexpr int direction_up_down = 2;

// The order is part of the logic: the selected index is compared with mode_abs, mode_rel,
// mode_preset and mode_combi, so moving a name would make it act as another mode.
const juce::StringArray mode_names{"Abs", "Rel", "Preset", "Combi"};
const juce::StringArray direction_names{"Up", "Down", "Up/Down"};
const juce::StringArray source_names{"Internal", "Storage", "Both"};

void setup_slider (MySlider& slider, int lo, int hi, int value, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, Rand_Layout::text_box_width,
                            Rand_Layout::text_box_height);
    // The range comes before the value, because a slider clips its value to the range it has at
    // that moment. The step of 1 keeps values whole, so the cast to int in get_amounts loses
    // nothing.
    slider.setRange (lo, hi, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    slider.setTooltip (tooltip);
}

void make_bipolar (MySlider& slider)
{
    // Zero is the neutral middle of such a slider, and a double click returns to it.
    slider.centre_origin = 1;
    slider.setDoubleClickReturnValue (true, 0.0);
}
} // namespace

RandControls::RandControls()
    : UIComponent_Base ("RandControls")
    , Exclusion_Switch ("Exclude Rand", exclusion_kind, &Listener::rand_exclude_changed)
{
    const bool phone = qdk_app::layout_phone.load();

    rand_button.setButtonText ("Rand");
    rand_button.setTooltip ("Randomise");
    undo_button.setButtonText ("Undo");
    undo_button.setTooltip ("Undo");
    // There is nothing to take back yet; randomise enables the button, and refresh_undo sets it
    // from the stored snapshots.
    undo_button.setEnabled (false);
    mode_combo.setTooltip ("Random mode");

    setup_slider (pce_slider, 0, 100, pce_default, "%age");
    setup_slider (noise_slider, -noise_range, noise_range, 0, "Noise");
    make_bipolar (noise_slider);
    setup_slider (affinity_slider, -affinity_range, affinity_range, 0, "Affinity");
    make_bipolar (affinity_slider);
    setup_slider (rel_slider, rel_min, rel_max, rel_min, "Max movement %age");
    // The range of 1 to 2 is a starting value that set_preset_names replaces once the number of
    // patches is known.
    setup_slider (max_preset_slider, 1, 2, 1, "Max number of presets to use");

    clip_toggle.setButtonText ("Clip");
    clip_toggle.setTooltip ("Clip out of bound values");
    clip_toggle.setToggleState (true, juce::dontSendNotification);
    dials_toggle.setButtonText (phone ? "Dials" : "Dials Only");
    dials_toggle.setTooltip ("Only randomise dial controls");
    dials_toggle.setToggleState (true, juce::dontSendNotification);
    for (auto* toggle : {&clip_toggle, &dials_toggle})
    {
        // A click flips the state by itself. buttonClicked does nothing for these two, because
        // their state is read when Rand is pressed.
        toggle->setClickingTogglesState (true);
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    }

    source_combo.setTooltip ("Source for presets");
    direction_combo.setTooltip ("Randomisation direction");
    // Item ids start at 1 because a combo box uses 0 for no selection; the code here works with
    // item indices, which start at 0.
    direction_combo.addItemList (direction_names, 1);
    preset1_combo.setTooltip ("1st preset");
    preset2_combo.setTooltip ("2nd preset");

    exclude_button.setButtonText (phone ? "Excl" : "Exclude Rand");
    exclude_button.setTooltip ("Exclude parameters");
    exclude_button.setClickingTogglesState (true);

    // The element type is spelled out because the controls have different classes, from which the
    // compiler cannot deduce one common pointer type.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &rand_button, &undo_button, &mode_combo, &pce_slider, &noise_slider, &clip_toggle, &dials_toggle,
             &source_combo, &affinity_slider, &direction_combo, &preset1_combo, &preset2_combo, &exclude_button,
             &rel_slider, &max_preset_slider})
        addAndMakeVisible (c);

    for (auto* s : {&pce_slider, &noise_slider, &affinity_slider, &rel_slider, &max_preset_slider})
        s->addListener (this);
    for (juce::Button* b :
         std::initializer_list<juce::Button*>{&rand_button, &undo_button, &exclude_button, &clip_toggle, &dials_toggle})
        b->addListener (this);
    for (auto* c : {&mode_combo, &source_combo, &direction_combo, &preset1_combo, &preset2_combo})
        c->addListener (this);
}

RandControls::~RandControls()
{
    for (auto* c : {&mode_combo, &source_combo, &direction_combo, &preset1_combo, &preset2_combo})
        c->removeListener (this);
}

//==============================================================================
void RandControls::build_options()
{
    SelectionComponent::Options options;
    options.fill_combo = true;
    options.spare_flag_a = false;

    mode_combo.set_items (1, mode_names.size(), mode_names, options);
    direction_combo.set_items (1, direction_names.size(), direction_names, options);
    source_combo.set_items (1, source_names.size(), source_names, options);
    // Selected without notification, so comboBoxChanged does not run for it, and neither
    // visibility nor layout is updated from here.
    mode_combo.setSelectedItemIndex (mode_abs, juce::dontSendNotification);
    direction_combo.setSelectedItemIndex (direction_up_down, juce::dontSendNotification);
}

void RandControls::set_preset_names (const juce::StringArray& names)
{
    // Fewer than eight patches still fill one row.
    GridSelector::fill_patches (preset1_combo, preset2_combo, names);

    // Keeps the true count, including 0, which the slider cannot express: an empty list still
    // leaves it at 1. randomise tests this field to refuse Combi.
    preset_count = names.size();
    // A slider's range needs two ends: a list of one patch keeps 1 as its only sensible value.
    max_preset_slider.setRange (1, juce::jmax (2, preset_count), 1.0);
    // Starts at the whole list: 128 names give a range of 1 to 128 and the value 128. The range
    // has to be widened first, or the value would be clipped to the old one.
    max_preset_slider.setValue (juce::jmax (1, preset_count), juce::dontSendNotification);
}

//==============================================================================
std::array<int, 4> RandControls::get_amounts() const
{
    const auto v = [] (const juce::Slider& s) { return (int) s.getValue(); };
    const auto t = [] (const juce::Button& b) { return b.getToggleState() ? 1 : 0; };

    // The parameter set gets these numbers by position, and a position changes meaning with the
    // mode: the toggle for Clip is third in Abs but second in Rel. With the starting values Abs
    // gives {100, 0, 1, 0}, and Rel gives {5, 1, 2, 0} once Up/Down is selected. Unused places,
    // and an unknown mode, give 0.
    switch (get_mode())
    {
        case mode_abs:
            return {v (pce_slider), v (affinity_slider), t (clip_toggle), 0};
        case mode_rel:
            return {v (rel_slider), t (clip_toggle), direction_combo.getSelectedItemIndex(), v (noise_slider)};
        case mode_preset:
            return {preset1_combo.getSelectedItemIndex(), preset2_combo.getSelectedItemIndex(), v (affinity_slider),
                    v (noise_slider)};
        case mode_combi:
            return {v (max_preset_slider), v (pce_slider), v (noise_slider), source_combo.getSelectedItemIndex()};
        default:
            return {0, 0, 0, 0};
    }
}

bool RandControls::randomise (int section, const juce::String& prefix, bool all_controls, bool send)
{
    const int mode = get_mode();
    const auto amounts = get_amounts();

    // In Preset the first two numbers are selector indices, and -1 means that nothing is selected.
    // Both patches must be chosen, or nothing is changed.
    if (mode == mode_preset && (amounts[0] < 0 || amounts[1] < 0))
        return false;

    // Combi draws patches from the list: without any there is no valid Max Preset to draw under.
    if (mode == mode_combi && preset_count < 1)
        return false;

    auto* set = get_parameters();
    if (set == nullptr)
        return false;

    // all_controls overrides the toggle: with Dials Only on and all_controls true, the other
    // controls are randomised too.
    const bool dials_only = dials_toggle.getToggleState() && !all_controls;
    // The prefix is passed by address, so the string has to stay alive for the whole call.
    set->randomise (mode, amounts[0], amounts[1], amounts[2], amounts[3], dials_only, section, &prefix, send, true,
                    true);
    undo_button.setEnabled (true);

    // Many values at once: the section headers and the Store mark are worked out again.
    if (auto* window = get_main_gui())
        window->update_patch_state (true, true);
    return true;
}

void RandControls::undo()
{
    auto* set = get_parameters();
    if (set == nullptr)
        return;

    // The values are restored first; the controls, the instrument and the window are then brought
    // up to date from them, so moving this down would show or send the randomised state.
    set->undo_randomise();
    set->refresh_controls (true);

    // The instrument takes the whole restored patch through its scratch slot.
    if (auto* processor = get_midi_processor())
        processor->send_current_patch();

    // Comes after the restore because it looks at the snapshots that are left: Undo stays enabled
    // while there is another one.
    refresh_undo();

    if (auto* window = get_main_gui())
        window->update_patch_state (true, true);
}

void RandControls::refresh_undo()
{
    auto* set = get_parameters();
    // Without a parameter set the button is off.
    undo_button.setEnabled (set != nullptr && !set->undo_snapshots.empty());
}

//==============================================================================
void RandControls::buttonClicked (juce::Button* button)
{
    if (button == &rand_button)
    {
        auto* set = get_parameters();
        // Without a parameter set the prefix is empty, and randomise itself then returns false.
        randomise (-1, set != nullptr ? set->selected_part_prefix : juce::String(), false, true);
    }
    else if (button == &undo_button)
    {
        undo();
    }
    else if (button == &exclude_button)
    {
        exclude_switched();
    }
}

void RandControls::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &mode_combo)
    {
        // Visibility and layout change together, since resized gives the controls of other modes
        // empty bounds. The direction and source selectors need no handling here, as their choice
        // is read when Rand is pressed.
        set_mode_visibility (mode_combo.getSelectedItemIndex());
        relayout();
    }
    else if (box == &preset1_combo || box == &preset2_combo)
    {
        prepare_patch (box->getSelectedItemIndex());
    }
}

qdk_midi::Presets* RandControls::current_list()
{
    auto* application = get_app();
    // Null when there is no application, no current list or a list of another type; prepare_patch
    // tests for it.
    return application != nullptr ? dynamic_cast<qdk_midi::Presets*> (application->get_current_presets()) : nullptr;
}

void RandControls::prepare_patch (int index)
{
    auto* list = current_list();
    // The selector's index is used directly as the list index, so the names given to
    // set_preset_names must be in the order of the current list. An empty selection (-1) or an
    // index past the end is ignored.
    if (index < 0 || list == nullptr || index >= list->get_count())
        return;

    if (auto* patch = list->get (index, false, true, true))
        patch->write_to_sysex_buffer (false, false);
}

void RandControls::set_mode_visibility (int i)
{
    // Each condition names the modes in which get_amounts reads that control. An index that fits
    // no mode, such as -1, hides all of them, while the mode selector, the buttons and the dials
    // toggle are not touched.
    pce_slider.setVisible (i == mode_abs || i == mode_combi);
    rel_slider.setVisible (i == mode_rel);
    affinity_slider.setVisible (i == mode_abs || i == mode_preset);
    noise_slider.setVisible (i == mode_rel || i == mode_preset || i == mode_combi);
    direction_combo.setVisible (i == mode_rel);
    clip_toggle.setVisible (i == mode_abs || i == mode_rel);
    preset1_combo.setVisible (i == mode_preset);
    preset2_combo.setVisible (i == mode_preset);
    source_combo.setVisible (i == mode_combi);
    max_preset_slider.setVisible (i == mode_combi);
}

//==============================================================================
void RandControls::resized()
{
    using L = Rand_Layout;
    const bool touch = qdk_app::is_phone_or_tablet();
    const bool phone = qdk_app::layout_phone.load();
    const float touch_margin = touch ? (float) L::touch_margin : 0.0f;
    const int mode = get_mode();

    // Items laid out in this pass; the rest keep no size.
    for (auto* c : getChildren())
        c->setBounds ({});

    const auto slider_item = [] (juce::Component& c, float grow)
    {
        // Margins are given in the order top, right, bottom, left, so sliders keep space at their
        // sides while the selectors below get it above and below.
        return juce::FlexItem (c)
            .withFlex (grow, 1.0f)
            .withMargin ({0, (float) L::side_margin, 0, (float) L::side_margin});
    };
    const auto combo_item = [touch_margin] (juce::Component& c, float grow, int min_width)
    {
        return juce::FlexItem (c)
            .withFlex (grow, 1.0f)
            .withMinWidth ((float) min_width)
            .withMaxHeight ((float) L::max_item_height)
            .withMargin ({touch_margin, 0, touch_margin, 0});
    };

    juce::FlexBox row_a;
    row_a.flexDirection = juce::FlexBox::Direction::row;
    row_a.items.add (combo_item (mode_combo, L::selector_grow, L::selector_min_width));

    switch (mode)
    {
        case mode_abs:
            row_a.items.add (slider_item (pce_slider, L::wide_grow));
            row_a.items.add (slider_item (affinity_slider, L::wide_grow));
            break;
        case mode_rel:
            row_a.items.add (slider_item (rel_slider, L::rel_grow));
            row_a.items.add (combo_item (direction_combo, L::direction_grow, L::selector_min_width));
            row_a.items.add (slider_item (noise_slider, L::rel_grow));
            break;
        case mode_preset:
            row_a.items.add (slider_item (noise_slider, L::wide_grow));
            row_a.items.add (combo_item (preset1_combo, L::preset_grow, L::preset_min_width));
            row_a.items.add (slider_item (affinity_slider, L::wide_grow));
            row_a.items.add (combo_item (preset2_combo, L::preset_grow, L::preset_min_width));
            break;
        case mode_combi:
            row_a.items.add (slider_item (max_preset_slider, L::wide_grow));
            row_a.items.add (slider_item (pce_slider, L::wide_grow));
            row_a.items.add (slider_item (noise_slider, L::wide_grow));
            // On touch layouts the source selector is left out and keeps the empty bounds given at
            // the start, even though Combi marks it visible.
            if (!touch)
                row_a.items.add (combo_item (source_combo, L::preset_grow, L::preset_min_width));
            break;
        default:
            break;
    }
    // The patch browser is the only other source and is chosen in Combi by the model itself.
    source_combo.setEnabled (false);

    juce::FlexBox box_b;
    box_b.flexDirection = touch ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;
    // Clip joins the box in the two modes that pass its state on; the dials toggle is there in
    // every mode.
    if (mode == mode_abs || mode == mode_rel)
        box_b.items.add (juce::FlexItem (clip_toggle).withFlex (1.0f, 1.0f));
    box_b.items.add (juce::FlexItem (dials_toggle).withFlex (1.0f, 1.0f).withMinWidth ((float) L::selector_min_width));

    juce::FlexBox touch_buttons;
    touch_buttons.flexDirection = juce::FlexBox::Direction::column;

    juce::FlexBox row_c;
    row_c.flexDirection = juce::FlexBox::Direction::row;
    // Clip and Dials Only side by side need room for both texts.
    const bool two_toggles = box_b.items.size() > 1 && !touch;
    // Abs and Rel on the desktop reserve 150 pixels for two toggles side by side. With one toggle,
    // or with two stacked on touch, 50 are enough.
    row_c.items.add (juce::FlexItem (box_b)
                         .withFlex (L::box_grow, 1.0f)
                         .withMinWidth ((float) (two_toggles ? L::two_toggle_min_width : L::selector_min_width)));
    if (!touch)
    {
        for (auto* b : {&exclude_button, &rand_button, &undo_button})
            row_c.items.add (juce::FlexItem (*b)
                                 .withFlex (L::button_grow, 1.0f)
                                 .withMinWidth ((float) L::button_min_width)
                                 .withMaxHeight ((float) L::max_item_height));
    }
    else
    {
        // Exclude and Rand are stacked in their own column here. Undo is not part of it and keeps
        // the empty bounds from the start of the pass.
        for (auto* b : {&exclude_button, &rand_button})
            touch_buttons.items.add (juce::FlexItem (*b).withFlex (1.0f, 1.0f));
        row_c.items.add (
            juce::FlexItem (touch_buttons).withFlex (1.0f, 1.0f).withMinWidth ((float) L::touch_column_min));
    }

    juce::FlexBox whole;
    if (!touch)
    {
        // Both rows stop growing at 25 pixels, so with the gap of 5 they take at most 55; in a
        // panel 80 high the lowest 25 stay free.
        whole.flexDirection = juce::FlexBox::Direction::column;
        whole.items.add (juce::FlexItem (row_a)
                             .withFlex (1.0f, 1.0f)
                             .withMaxHeight ((float) L::max_item_height)
                             .withMargin ({0, 0, (float) L::row_gap, 0}));
        whole.items.add (juce::FlexItem (row_c).withFlex (1.0f, 1.0f).withMaxHeight ((float) L::max_item_height));
    }
    else
    {
        whole.flexDirection = juce::FlexBox::Direction::row;
        // The first row gets 3 parts to 1 on a phone and 4 to 1 on a tablet: of 800 pixels that is
        // 600 and 200, or 640 and 160.
        whole.items.add (juce::FlexItem (row_a).withFlex (phone ? L::row_a_phone_grow : L::row_a_tablet_grow, 1.0f));
        whole.items.add (juce::FlexItem (row_c).withFlex (L::row_c_grow, 1.0f));
    }

    // The nested boxes are linked by pointer, so this has to run while the boxes above are still
    // in scope; it places the controls of all of them in one pass.
    whole.performLayout (getLocalBounds());
}
} // namespace qdk_gui
