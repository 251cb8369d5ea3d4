// The perform controls' construction, their controls and buttons, display modes and layout.

#include "gui/perform/PerformControls.h"
#include "gui/controls/LegibleText.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/perform/ControlLearn.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
// Numbering starts at 1 while the control index starts at 0, so control 0 belongs to "/custom/1".
constexpr auto custom_prefix = "/custom/";
// Both flags are asked in resized() for the side panel: the first changes the height the controls
// get, the second leaves the map row out of the layout.
constexpr auto learn_flag = "has_midi_learn";
constexpr auto menu_flag = "has_control_rhm";
} // namespace

PerformControls::PerformControls (const juce::String& instance_name_in)
    : UIComponent_Base ("PerformControls")
    , qdk_app::Storage_Base (storage_tag)
    , instance_name (instance_name_in)
{
    // The full range from 0 to 100 percent, nothing excluded and nothing selected. init() copies
    // the percentages into the range sliders, so they must be set by then.
    min_percent.fill (0);
    max_percent.fill (100);
    exclude.fill (false);
    selected.fill (false);

    store_button.setButtonText ("Store");
    store_to_button.setButtonText ("Store\nTo");
    init_button.setButtonText ("Init");
    store_button.setTooltip ("Store current patch at selected slot");
    store_to_button.setTooltip ("Store current buffer to another slot");
    init_button.setTooltip ("Initialise patch");
    bank_selector.setTooltip ("1st preset");
    store_to_button.setClickingTogglesState (true);

    for (auto* b : {&store_button, &store_to_button, &init_button})
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }

    SelectionComponent::Options grid;
    grid.x_margin = grid.y_margin = Sizes::grid_margin;
    grid.cell_width = Sizes::grid_cell_width;
    grid.cell_height = Sizes::grid_cell_height;
    grid.font_height = Sizes::grid_font;
    juce::StringArray items;
    // Labels count from 1, slots from 0: the cell "1" is slot 0.
    for (int n = 1; n <= slot_count; ++n)
        items.add (juce::String (n));
    bank_selector.setup (this, Sizes::grid_columns, Sizes::grid_rows, items, grid);
    bank_selector.addListener (this);
    addAndMakeVisible (bank_selector);

    // The first slot is shown selected, silently: recalling it now would land after a restored
    // state and drive the controls, and their sources on the instrument, to slot 0.
    bank_selector.setSelectedItemIndex (0, juce::dontSendNotification);
}

PerformControls::~PerformControls()
{
    // The combo boxes are not owned here and may live on, so each must forget this listener;
    // entries can be null.
    for (auto& box : heard_combos)
        if (box != nullptr)
            box->removeListener (this);
    heard_combos.clear();

    // The parameters "/custom/n" show these controls; a refresh after they are gone must not reach
    // them. Their forwarding to the source stays, so a learned controller still drives it.
    if (is_perform)
        for (int i = 0; i < controls.size(); ++i)
            if (auto* own = own_parameter (i); own != nullptr && own->control == get_slider (i))
                own->control = nullptr;

    // The port drives learned controls from the MIDI input thread: it must not keep a pointer to
    // one that is gone. The parameter entries stay, so the learned controllers are still saved.
    // A learn still pending binds nothing: it checks that its control is alive.
    if (auto* port = ControlLearn::get_surface_port (midi_processor))
        for (int i = 0; i < controls.size(); ++i)
            for (juce::Component* c : {controls[i], (juce::Component*) get_slider (i)})
                if (const int k = port->get_mapped_index (c); k >= 0)
                    port->set_mapped_control (k, nullptr);

    // Done by hand while the buttons still exist, as the members are destroyed after this body.
    for (auto* p : {&store_button, &store_to_button, &init_button})
        p->removeListener (this);
    bank_selector.removeListener (this);
}

//============================================================================== set-up
void PerformControls::init (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor, int count, bool,
                            bool bipolar_in, const juce::StringArray& paths_in, std::function<void()>)
{
    // The count is negative until the first call and at least 0 from then on, so a second call
    // changes nothing. resized() uses the same mark to stay idle before the controls exist.
    if (control_count >= 0)
        return;

    set_interfaces (gui, processor);
    const auto hi = highlight();
    for (auto* b : {&init_button, &store_button, &store_to_button})
        set_button_highlight_colours (hi, *b);

    // Everything sized below follows the clamped count, not the one asked for.
    control_count = juce::jlimit (0, max_controls, count);
    bipolar = bipolar_in;
    paths = paths_in;
    // One flat array, slot after slot, with control_count values for each; get_bank_value and
    // set_bank_value use the same order.
    bank_values.assign ((size_t) (slot_count * control_count), 0);
    snapshot_values.assign ((size_t) control_count, 0);
    // Must be known before the loop: it decides whether a control is tied to its "/custom/"
    // parameter and gets a range slider.
    is_perform = instance_name == perform_name;

    const bool touch = touch_layout();
    const bool phone = qdk_app::layout_phone.load() || qdk_app::phone_mode.load();
    const int font = phone ? Sizes::font_phone : Sizes::font_other;
    auto* set = get_parameters();

    // The lists of this loop are read by control index elsewhere, so they must grow in step: each
    // pass adds one entry to them, even where that entry is empty or null. The learn buttons and
    // source labels are the exception and stay empty without a touch layout.
    for (int i = 0; i < control_count; ++i)
    {
        const int n = i + 1;
        invert.push_back (false);
        short_captions.add ({});
        const auto name = instance_name + " " + juce::String (n);
        MySlider* slider = nullptr;

        // Without paths the strip shows custom controls, each a slider wrapped with a caption.
        // With paths it is a page of plain bars, whose slider is the control itself. get_slider()
        // hides this difference from the other methods.
        if (paths.isEmpty())
        {
            // May be null, when there is no parameter set or it lacks this number; the control is
            // built all the same.
            auto* custom = set != nullptr ? set->find_param (custom_prefix + juce::String (n)) : nullptr;
            auto* labelled = new LabelSlider (name, false, custom);
            slider = &labelled->get_slider_ref();
            slider->setSliderStyle (juce::Slider::LinearVertical);
            labelled->set_label_layout (true, 0, -1, -1, font, -1, {});
            controls.add (labelled);
        }
        else
        {
            slider = new MySlider (name);
            slider->setSliderStyle (juce::Slider::LinearBarVertical);
            controls.add (slider);
        }

        slider->setName (name);
        slider->show_name_label (true, font);
        // On this page a bar's caption reads across the top of its column, as the captions of the
        // other strips do, not turned down its side.
        if (slider->name_label != nullptr)
            slider->name_label->orientation = 0;
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setColour (juce::Slider::thumbColourId, juce::Colour (Sizes::thumb_colour));
        // Both ranges have 128 whole steps; the bipolar one runs from -64 to 63 and is drawn from
        // its centre.
        slider->setRange (bipolar ? -64 : 0, bipolar ? 63 : 127, 1.0);
        slider->centre_origin = bipolar ? 1 : 0;
        slider->mappable = false;
        slider->addListener (this);
        // The index is captured by value, so each slider opens the menu of its own control.
        slider->menu_override = [this, i] { show_control_menu (i); };
        addAndMakeVisible (controls.getLast());

        // The parameter now points at this slider. The destructor takes the pointer back, unless
        // another control has replaced it by then.
        if (is_perform && set != nullptr)
            if (auto* custom = set->find_param (custom_prefix + juce::String (n)))
                custom->control = slider;

        // A null entry is added on other pages, so that range_sliders[i] still goes with
        // controls[i]; users of the list test for it.
        auto* range = range_sliders.add (is_perform ? new juce::Slider ("Range") : nullptr);
        if (range != nullptr)
        {
            range->setSliderStyle (juce::Slider::TwoValueVertical);
            range->setRange (0.0, 100.0);
            range->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            range->setColour (juce::Slider::thumbColourId, juce::Colour (Sizes::range_thumb_colour));
            // Set silently and before the listener is added, so building the strip does not look
            // like an edit of the range.
            range->setMinAndMaxValues (min_percent[(size_t) i], max_percent[(size_t) i], juce::dontSendNotification);
            range->addListener (this);
            // Hidden at first; show_range() decides when it appears.
            addChildComponent (range);
        }

        // Page controls share the value of the on-screen slider of their parameter.
        if (!paths.isEmpty() && set != nullptr)
            if (auto* p = set->find_param (paths[i]))
                if (auto* shown = dynamic_cast<juce::Slider*> (p->control))
                    slider->getValueObject().referTo (shown->getValueObject());

        // Touch layouts number the buttons, "M1", "M2" and so on, because their map view shows
        // them apart from the sliders; elsewhere the button stands under its control and reads
        // "Map".
        auto* map = map_buttons.add (new MyTextButton (touch ? "M" + juce::String (n) : juce::String ("Map")));
        map->setButtonText (map->getName());
        if (phone)
            map->own_font_height = Sizes::map_font_phone;
        else
        {
            map->set_shift_text ("Unmap");
            map->set_ctrl_text ("Invert");
        }
        map->setClickingTogglesState (true);
        map->addListener (this);
        set_button_highlight_colours (hi, *map);
        if (touch)
            map->enable_long_press (this, 300);
        addChildComponent (map);

        // Made for touch layouts alone. Elsewhere both lists stay empty, and reading an index past
        // their end gives null, which resized() relies on.
        if (touch)
        {
            auto* learn = learn_buttons.add (new MyTextButton ("L"));
            learn->setButtonText ("L");
            learn->setClickingTogglesState (true);
            learn->addListener (this);
            learn->enable_long_press (this, 300);
            set_button_highlight_colours (hi, *learn);
            addChildComponent (learn);

            auto* label = source_labels.add (new MyLabel ("Label"));
            label->setText ("[None]", juce::dontSendNotification);
            addChildComponent (label);
        }

        // The short text is for tablets; a device that counts as a phone as well gets the long
        // one.
        const bool tablet = qdk_app::layout_tablet.load() && !phone;
        auto* ex = exclude_buttons.add (new MyTextButton (tablet ? "Excl" : "Exclude"));
        ex->setButtonText (ex->getName());
        ex->setClickingTogglesState (true);
        ex->setColour (juce::TextButton::buttonOnColourId, juce::Colour (Sizes::exclude_on_colour));
        ex->addListener (this);
        addChildComponent (ex);

        sources.emplace_back();
    }

    if (touch)
    {
        map_view_button = std::make_unique<MyTextButton> ("Map View");
        map_view_button->setButtonText ("1 - 8");
        map_view_button->setClickingTogglesState (true);
        map_view_button->addListener (this);
        set_button_highlight_colours (hi, *map_view_button);
        map_view_button->setBounds (Sizes::map_view_x, Sizes::map_view_y, Sizes::map_view_width,
                                    Sizes::map_view_height);
        addAndMakeVisible (*map_view_button);
    }

    // Captions given before init() were stored without controls to show them; they are applied
    // now.
    set_labels (labels);
    update_learn_buttons();
}

void PerformControls::set_labels (const juce::StringArray& captions)
{
    labels = captions;
    for (int i = 0; i < controls.size(); ++i)
    {
        // Controls beyond the given captions get an empty one, so no old name is left behind.
        const auto text = i < labels.size() ? labels[i] : juce::String();
        if (auto* labelled = dynamic_cast<LabeledControl*> (controls[i]))
            labelled->label_set_text (text);
        // The text goes to the slider's own label as well as the wrapper's: which of the two shows
        // depends on the side-panel mode.
        if (auto* s = dynamic_cast<MySlider*> (get_slider (i)))
            s->control_set_label_texts (text);
    }
    if (!side_panel_mode)
        fit_captions();
    // New names come with new destinations: the "not assigned" notes follow.
    repaint();
}

void PerformControls::set_colours (const juce::Array<juce::Colour>& colours)
{
    for (int i = 0; i < controls.size(); ++i)
    {
        // Controls beyond the given colours fall back to the neutral colour and do not keep an
        // earlier one.
        const auto c = i < colours.size() ? colours[i] : juce::Colour (Sizes::no_colour);
        if (auto* labelled = dynamic_cast<LabeledControl*> (controls[i]))
            labelled->caption.setColour (juce::Label::textColourId, c);
        if (auto* s = get_slider (i))
            s->setColour (juce::Slider::thumbColourId, c);
    }
}

//============================================================================== access
juce::Slider* PerformControls::get_slider (int index) const
{
    // An index out of range gives null from the list, and both casts pass null on, so callers need
    // to test just the result.
    auto* c = controls[index];
    if (auto* labelled = dynamic_cast<LabelSlider*> (c))
        return &labelled->get_slider_ref();
    return dynamic_cast<juce::Slider*> (c);
}

qdk_midi::Parameter* PerformControls::own_parameter (int index) const
{
    // The accessor of the parameter set is not const; nothing is changed through this pointer
    // here.
    auto* self = const_cast<PerformControls*> (this);
    auto* set = self->get_parameters();
    if (set == nullptr || !juce::isPositiveAndBelow (index, control_count))
        return nullptr;
    if (paths.isEmpty())
        return set->find_param (custom_prefix + juce::String (index + 1));
    return set->find_param (paths[index]);
}

int PerformControls::index_of_control (juce::Component* c) const
{
    if (c == nullptr)
        return -1;
    // Accepts the control, its slider or a direct child of the control such as its caption, so a
    // click or drop on any of them finds the column. Deeper children are not matched.
    for (int i = 0; i < controls.size(); ++i)
        if (c == controls[i] || c == get_slider (i) || c->getParentComponent() == controls[i])
            return i;
    return -1;
}

int PerformControls::get_bank_value (int slot, int control) const
{
    // With 8 controls, slot 2 and control 3 give 2 * 8 + 3 = 19. A negative result turns huge in
    // the cast and so fails the same test as one past the end: reading then gives 0, and
    // set_bank_value writes nothing.
    const auto k = (size_t) (slot * control_count + control);
    return k < bank_values.size() ? bank_values[k] : 0;
}

void PerformControls::set_bank_value (int slot, int control, int value)
{
    const auto k = (size_t) (slot * control_count + control);
    if (k < bank_values.size())
        bank_values[k] = value;
}

bool PerformControls::touch_layout() const
{
    return qdk_app::is_phone_or_tablet();
}

juce::Colour PerformControls::highlight() const
{
    // The settings object's highlight colour starts white and nothing in this edition changes it.
    return juce::Colour (Sizes::no_colour);
}

//============================================================================== modes
namespace
{
/** A caption band of two lines at the caption's size (raised to the legible floor), with the
    caption's border above and below.
*/
int two_line_caption_band (int font_height)
{
    // Rounded up before the border is added, so that the second line is not cut: a raised size of
    // 12.3 gives 25 + 2 = 27 pixels.
    return (int) std::ceil (2.0f * legible_text::raised ((float) font_height)) + 2;
}
} // namespace

void PerformControls::set_side_panel_mode (bool side_panel, bool filter)
{
    // Just the captioned custom controls change their form; the bars of a page with paths are
    // passed over.
    for (int i = 0; i < controls.size(); ++i)
        if (auto* labelled = dynamic_cast<LabelSlider*> (controls[i]))
        {
            auto& s = labelled->get_slider_ref();
            // One caption is shown at a time: the bar carries the slider's own label, while the
            // side panel hides it and shows the wrapper's caption.
            s.setSliderStyle (side_panel ? juce::Slider::LinearVertical : juce::Slider::LinearBarVertical);
            if (s.name_label != nullptr)
                s.name_label->setVisible (!side_panel);
            // In the side panel's narrow columns a caption ("Perform 12") keeps a readable size on
            // two lines rather than shrinking to one.
            const bool two_lines = side_panel && !qdk_app::is_phone_or_tablet();
            if (two_lines)
                legible_text::mark (labelled->caption);
            // This must come before the source's name is set below, because it writes the
            // control's own name into the caption.
            labelled->set_label_layout (
                side_panel, 0, -1, two_lines ? two_line_caption_band (labelled->caption_font_height) : -1, -1, -1, {});
            // The layout captions the control with its own name: one with a source goes on naming
            // its source, in its colour.
            if (auto* p = side_panel ? source_parameter (i) : nullptr)
            {
                labelled->label_set_text (p->names.display_name);
                labelled->caption.setColour (juce::Label::textColourId, source_colour (*p));
            }
            labelled->caption.setVisible (side_panel);
            // The bounds may be the same as before, in which case no resize would follow; both are
            // laid out by hand to take up the new style.
            s.resized();
            labelled->resized();
        }

    // The strip as a whole is not laid out here: the new mode reaches the rows at the next
    // resized().
    side_panel_mode = side_panel;
    filter_selection = filter;
    if (side_panel)
    {
        // Leaving the side panel does not bring the range sliders back; show_range() has to be
        // called again.
        range_shown = false;
        for (auto* r : range_sliders)
            if (r != nullptr)
                r->setVisible (false);
    }
}

void PerformControls::set_select_mode (bool on)
{
    select_mode = on;
    for (int i = 0; i < controls.size(); ++i)
    {
        // While selecting, each slider reports to this strip and is marked if already selected;
        // afterwards its target is cleared.
        if (auto* ui = dynamic_cast<UIControl*> (get_slider (i)))
            ui->set_mapping_target (on ? this : nullptr, on ? 3 : 0, on && selected[(size_t) i]);
        controls[i]->repaint();
    }
    // The mode is stored first because apply_selection() reads it: all controls show while the
    // user picks, and just the picked ones afterwards.
    apply_selection (true, true);
}

void PerformControls::apply_selection (bool show, bool relayout)
{
    // With controls 2 and 5 selected just those two show. With none selected all show, since an
    // empty selection means no filter and not an empty strip.
    bool any = false;
    for (int i = 0; i < control_count; ++i)
        any = any || selected[(size_t) i];
    // While the user is selecting, nothing is filtered, or an unselected control could not be
    // picked.
    any = any && !select_mode;

    for (int i = 0; i < controls.size(); ++i)
        controls[i]->setVisible (show && (!any || selected[(size_t) i]));
    // resized() itself calls this with relayout false; laying out again from there would recurse
    // without end.
    if (relayout)
        resized();
}

void PerformControls::show_banks (bool on)
{
    banks_shown = on;
    resized();
}

void PerformControls::show_range (bool on)
{
    range_shown = on;
    for (int i = 0; i < range_sliders.size(); ++i)
        if (auto* r = range_sliders[i])
        {
            // A range has a meaning just for a control that drives something, so one without a
            // source keeps its slider hidden even when ranges are on.
            r->setVisible (on && controls[i]->isVisible() && get_source (i) != nullptr);
            r->setSliderStyle (juce::Slider::TwoValueVertical);
            r->setMinAndMaxValues (min_percent[(size_t) i], max_percent[(size_t) i], juce::sendNotificationAsync);
        }
}

void PerformControls::show_exclude (bool on)
{
    exclude_shown = on;
    for (int i = 0; i < exclude_buttons.size(); ++i)
    {
        // exclude and the buttons trade places as the holder of the state: showing copies the
        // stored flags into the buttons without notifying, hiding copies the buttons' states back.
        auto* b = exclude_buttons[i];
        if (on)
            b->setToggleState (exclude[(size_t) i], juce::dontSendNotification);
        else
            exclude[(size_t) i] = b->getToggleState();
        b->setVisible (on);
    }
    resized();
}

std::vector<int> PerformControls::get_xy_pair()
{
    resized();
    return {0, 0, 1, 1};
}

juce::Colour PerformControls::source_colour (const qdk_midi::Parameter& p)
{
    // The value is wide enough for -1 to mean "no colour" beside a full 32-bit colour such as
    // opaque white, 0xffffffff.
    const auto c = p.colour_index == -1 ? (juce::int64) -1 : p.get_colour();
    // A colour table without the entry answers nothing usable: the control would be invisible.
    if (c < 0 || juce::Colour ((juce::uint32) c).getAlpha() == 0)
        return juce::Colour (Sizes::no_colour);
    return juce::Colour ((juce::uint32) c);
}

//============================================================================== framework
void PerformControls::lookAndFeelChanged()
{
    // Controls with a source take its colour afresh, as the colours may differ under the new look;
    // the others keep what set_colours gave them.
    for (int i = 0; i < controls.size(); ++i)
        if (auto* p = source_parameter (i))
            if (auto* s = get_slider (i))
                s->setColour (juce::Slider::thumbColourId, source_colour (*p));
}

void PerformControls::paint (juce::Graphics& g)
{
    if (side_panel_mode)
        return;

    // A bar slider draws only its value: the track under it shows each column as a slider, also
    // at its lowest value.
    g.setColour (juce::Colour (Sizes::track_colour));
    for (auto* c : controls)
        if (c->isVisible())
            g.fillRect (c->getBounds());

    g.setColour (juce::Colour (Sizes::outline_colour));
    g.drawRect (getLocalBounds(), 1);
}

void PerformControls::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, because the bars would cover a note drawn in paint(). The side
    // panel shows no notes.
    if (side_panel_mode)
        return;

    // A column that drives nothing says so instead of standing as a blank grey box.
    g.setColour (juce::Colour (Sizes::hint_colour));
    for (int i = 0; i < controls.size(); ++i)
        if (controls[i]->isVisible() && !is_assigned (i))
        {
            const auto hint = hint_of (i);
            // No lines means that the note found no legible place; this also keeps the division
            // below from a zero count.
            if (hint.lines.isEmpty())
                continue;
            g.setFont (juce::Font (hint.font_height));
            auto area = hint.area;
            // hint_of() made the area a whole number of lines high, so this gives back the line
            // height it used.
            const int line_height = area.getHeight() / hint.lines.size();
            for (const auto& line : hint.lines)
                g.drawText (line, area.removeFromTop (line_height), juce::Justification::centred, false);
        }
}

PerformControls::Hint PerformControls::hint_of (int index) const
{
    auto* c = juce::isPositiveAndBelow (index, controls.size()) ? controls[index] : nullptr;
    if (c == nullptr)
        return {};

    // The note keeps off the column's edges (a column without a source shows no range slider).
    const auto column = c->getBounds().reduced (Sizes::hint_margin, 0);
    if (column.getWidth() <= 0)
        return {};

    // On one line where the column is wide enough, else a word on each line, smaller only where
    // even a word would not fit, and never below what the window's smallest scale shows legibly.
    const auto width = (float) column.getWidth();
    const auto words = juce::StringArray::fromTokens (unassigned_hint, " ", "");
    const float smallest = legible_text::floor_height();
    Hint hint;
    hint.font_height = legible_text::raised ((float) Sizes::hint_font);
    // The whole note is measured against the column's width less its margins; the font is already
    // at or above the legible floor here.
    if (juce::Font (hint.font_height).getStringWidthFloat (unassigned_hint) <= width)
        hint.lines.add (unassigned_hint);
    else
    {
        hint.lines = words;
        // Each word gets its own line, so the widest word alone decides whether the size fits.
        const auto widest = [&words] (float height)
        {
            float w = 0.0f;
            for (const auto& word : words)
                w = juce::jmax (w, juce::Font (height).getStringWidthFloat (word));
            return w;
        };
        // The size drops by one until the widest word fits. From 13 with a floor of 10 it tries
        // 13, 12, 11 and 10; at 9 it gives up and the column stays without a note.
        while (widest (hint.font_height) > width)
            if (--hint.font_height < smallest)
                return {};
    }

    const int line_height = (int) std::ceil (juce::Font (hint.font_height).getHeight());
    const int height = line_height * hint.lines.size();
    const auto b = c->getBounds();
    // The note starts at the column's middle and runs down. Two lines of 16 in a column from 0 to
    // 100 cover 50 to 82; in one 60 high they would end at 62, past the bottom, and the note is
    // left out.
    hint.area = column.withY (b.getCentreY()).withHeight (height);
    if (hint.area.getBottom() > b.getBottom())
        return {};
    return hint;
}

bool PerformControls::is_assigned (int index) const
{
    if (!juce::isPositiveAndBelow (index, controls.size()))
        return false;
    // A custom control is assigned when it has a source parameter.
    if (paths.isEmpty())
        return source_parameter (index) != nullptr;

    // A virtual macro's position moves its destinations: without one it moves nothing.
    const auto& path = paths[index];
    // A path of any other kind names a parameter that the control moves directly, so it counts as
    // assigned.
    if (!path.startsWith ("/vm") || !path.endsWith ("/pos"))
        return true;
    auto* processor = const_cast<PerformControls*> (this)->get_midi_processor();
    // The number after "/vm" counts from 1: "/vm3/pos" leaves "3/pos", which reads as 3 and gives
    // index 2.
    const int macro = path.fromFirstOccurrenceOf ("/vm", false, false).getIntValue() - 1;
    // Where the macro cannot be looked up, the column counts as assigned, so that no note claims
    // something unknown.
    if (processor == nullptr || !juce::isPositiveAndBelow (macro, (int) processor->vmacros.size()))
        return true;
    // One target with a parameter is enough; targets without one are empty places.
    for (const auto& target : processor->vmacros[(size_t) macro].targets)
        if (target.parameter != nullptr)
            return true;
    return false;
}

void PerformControls::fit_captions()
{
    const bool phone = qdk_app::layout_phone.load() || qdk_app::phone_mode.load();
    const bool touch = qdk_app::is_phone_or_tablet();
    // Normal shrinking stops at this floor, which differs for touch layouts. Only a caption with a
    // word still too wide goes on down to font_smallest.
    const float floor = (float) (touch ? Sizes::font_touch_floor : Sizes::font_smallest);
    float size = (float) (phone ? Sizes::font_phone : Sizes::font_other);
    // Each caption with the size it needs of its own, 0 for the strip's shared size.
    std::vector<std::pair<MySlider*, float>> captioned;

    // Captions break between words, so the widest word and not the whole text decides the size.
    const auto widest_word = [] (const juce::Font& font, const juce::String& text)
    {
        float widest = 0.0f;
        for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
            widest = juce::jmax (widest, font.getStringWidthFloat (word));
        return widest;
    };

    for (int i = 0; i < controls.size(); ++i)
    {
        auto* s = dynamic_cast<MySlider*> (get_slider (i));
        // Vertical captions run along the column and are not wrapped.
        if (s == nullptr || s->name_label == nullptr || s->name_label->orientation != 0 || !controls[i]->isVisible())
            continue;
        // Entered before the width is tested, so a caption not laid out yet still gets the shared
        // size.
        captioned.push_back ({s, 0.0f});

        auto& label = *s->name_label;
        // Squeezed letters read worse than a second line: captions break between words instead.
        label.setMinimumHorizontalScale (1.0f);
        const auto width = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
        if (width <= 0.0f)
            continue; // not laid out yet
        const auto font = label.getLookAndFeel().getLabelFont (label);

        // The look-and-feel draws a label's short text where its full text is too wide; the short
        // caption is given only to the captions that cannot show whole at the floor.
        auto text = label.getText();
        const auto& short_caption = short_captions[i];
        // The short form is for touch layouts, and just where a word of the full caption is too
        // wide even at the floor. A caption that fits at some allowed size keeps its full text.
        const bool use_short = touch && short_caption.isNotEmpty() && short_caption != text &&
                               widest_word (font.withHeight (floor), text) > width;
        // Called in both cases: the empty string takes back a short form given when the column was
        // narrower.
        label.set_name (use_short ? short_caption : juce::String());
        if (use_short)
            text = short_caption;

        // A word too wide for its column even at the floor would be cut in two: that one caption
        // goes smaller, the rest of the strip keeps its readable size.
        if (widest_word (font.withHeight (floor), text) > width)
        {
            // Ends at font_smallest even if the word is still too wide there. The last entry of
            // captioned is this control's, added earlier in the same pass.
            float own = floor;
            while (own > (float) Sizes::font_smallest && widest_word (font.withHeight (own), text) > width)
                own -= 1.0f;
            captioned.back().second = own;
            continue;
        }

        // size is shared and just goes down, so the neediest caption sets it: if one needs 12 and
        // a later one 13, the strip ends at 12. It can be applied only after the loop, when all
        // captions have been measured.
        while (size > floor && widest_word (font.withHeight (size), text) > width)
            size -= 1.0f;
    }

    for (auto [s, own] : captioned)
    {
        const int wanted = (int) (own > 0.0f ? own : size);
        // Left alone when already right, so repeated layouts do not set the same font again.
        if (s->get_name_label_font_height() != wanted)
            s->set_label_font_height (wanted);
    }
}

int PerformControls::caption_text_bottom (int index) const
{
    auto* s = dynamic_cast<MySlider*> (get_slider (index));
    // Without a visible horizontal caption there is no text to keep clear of, and the control's
    // own top is the answer. The index must be that of an existing control.
    const int control_top = controls[index]->getY();
    if (s == nullptr || s->name_label == nullptr || !s->name_label->isVisible() || s->name_label->orientation != 0 ||
        s->name_label->getText().isEmpty())
        return control_top;

    // The text as the look draws it: fitted into the label's inner area, its short form on a touch
    // layout when the full one is too wide.
    auto& label = *s->name_label;
    const auto font = label.getLookAndFeel().getLabelFont (label);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    if (area.isEmpty())
        return control_top;
    auto text = label.getText();
    if (qdk_app::is_phone_or_tablet() && label.name.isNotEmpty() &&
        font.getStringWidthFloat (text) > (float) area.getWidth())
        text = label.name;
    // The text is arranged as for drawing but not drawn, in as many lines as the area holds: 40
    // pixels with a font 14 high give 2, and a lower area still gets 1.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    const auto box = glyphs.getBoundingBox (0, -1, true);
    // Turned from the label's coordinates into the strip's and rounded outward, so the last row of
    // pixels is included.
    return getLocalArea (&label, box).toNearestIntEdges().getBottom();
}

void PerformControls::resized()
{
    if (control_count < 0)
        return;

    const bool touch = touch_layout();
    bool any = false;
    for (int i = 0; i < control_count; ++i)
        any = any || selected[(size_t) i];
    any = any && !select_mode;

    // Flex items refer to the boxes put in them and do not copy them, so these and the boxes
    // further down must live until performLayout.
    juce::FlexBox controls_row, map_row, exclude_row, bank_column;
    bank_column.flexDirection = juce::FlexBox::Direction::column;
    // The boxes are held by pointer because the list grows while items already refer to earlier
    // ones; stored by value they could move.
    std::vector<std::unique_ptr<juce::FlexBox>> strips;

    for (int i = 0; i < control_count; ++i)
    {
        auto* c = controls[i];
        // The main perform strip narrows to the selection just when filtering is on; other pages
        // do so whenever something is selected outside selection mode.
        c->setVisible ((is_perform && !filter_selection) || !any || selected[(size_t) i]);
        // The mapping controls start hidden on each layout, and the modes below show the ones they
        // use; otherwise those of the previous mode would stay on screen.
        map_buttons[i]->setVisible (false);
        // Null without a touch layout, where this list is empty.
        if (auto* l = learn_buttons[i])
            l->setVisible (false);
        if (auto* l = source_labels[i])
            l->setVisible (false);

        if (c->isVisible())
            controls_row.items.add (juce::FlexItem (*c).withFlex (1.0f));
        // One pixel between neighbours and none after the last, so the row ends at the strip's
        // edge.
        const float right = i + 1 < control_count ? 1.0f : 0.0f;
        map_row.items.add (juce::FlexItem (*map_buttons[i]).withFlex (1.0f).withMargin ({0, right, 0, 0}));
        exclude_row.items.add (juce::FlexItem (*exclude_buttons[i]).withFlex (1.0f).withMargin ({0, right, 0, 0}));
    }

    bank_column.items.add (juce::FlexItem (bank_selector)
                               .withFlex (1.0f)
                               .withMaxHeight ((float) Sizes::bank_selector_height)
                               .withMargin ({0, 0, (float) Sizes::bank_gap, 0}));
    bank_column.items.add (
        juce::FlexItem (init_button).withFlex (1.0f).withMargin ({0, 0, (float) Sizes::bank_gap, 0}));
    bank_column.items.add (
        juce::FlexItem (store_button).withFlex (1.0f).withMargin ({0, 0, (float) Sizes::bank_gap, 0}));
    bank_column.items.add (juce::FlexItem (store_to_button).withFlex (1.0f));

    juce::FlexBox top;
    top.flexDirection = juce::FlexBox::Direction::column;
    juce::FlexBox upper, strip_row_a, strip_row_b;
    // A touch side panel has no room for sliders and mapping together: it shows the mapping
    // controls alone, eight at a time.
    const bool paged = side_panel_mode && touch;

    if (filter_selection)
    {
        // Visibility is settled without another layout, then the row is rebuilt from the controls
        // that show, so hidden ones take no width.
        apply_selection (true, false);
        controls_row.items.clear();
        for (auto* c : controls)
            if (c->isVisible())
                controls_row.items.add (juce::FlexItem (*c).withFlex (1.0f));
        if (banks_shown)
            upper.items.add (juce::FlexItem (bank_column)
                                 .withFlex (1.0f)
                                 .withMaxWidth ((float) Sizes::bank_column_width)
                                 .withMargin ({0, (float) Sizes::bank_gap, 0, 0}));
        upper.items.add (juce::FlexItem (controls_row).withFlex (1.0f));
        top.items.add (juce::FlexItem (upper).withFlex (1.0f));
        if (exclude_shown)
            top.items.add (juce::FlexItem (exclude_row).withFlex (Sizes::exclude_row));
    }
    else if (paged)
    {
        const bool second = map_view_button != nullptr && map_view_button->getToggleState();
        // One page holds 0 to 7, the other 8 to 15, in two rows of four. i / 4 modulo 2 picks the
        // row: 0 to 3 and 8 to 11 go above, 4 to 7 and 12 to 15 below.
        for (int i = 0; i < control_count; ++i)
        {
            controls[i]->setVisible (false);
            if (second != (i >= 8))
                continue;
            auto& strip = *strips.emplace_back (std::make_unique<juce::FlexBox>());
            // A button, a learn button and a label share each strip by their weights; a missing
            // one is skipped and the others take its room.
            for (auto [c, flex] : {std::pair<juce::Component*, float> (map_buttons[i], Sizes::strip_map),
                                   {learn_buttons[i], Sizes::strip_learn},
                                   {source_labels[i], Sizes::strip_label}})
                if (c != nullptr)
                {
                    c->setVisible (true);
                    strip.items.add (juce::FlexItem (*c).withFlex (flex));
                }
            ((i / 4) % 2 == 0 ? strip_row_a : strip_row_b).items.add (juce::FlexItem (strip).withFlex (1.0f));
        }
        for (auto* row : {&strip_row_a, &strip_row_b})
            top.items.add (
                juce::FlexItem (*row).withFlex (1.0f).withMargin ({0, 0, 0, (float) Sizes::strip_left_margin}));
    }
    else if (side_panel_mode)
    {
        // Built from all controls, hidden ones included, so that each column stays above its
        // button in the map row.
        controls_row.items.clear();
        for (auto* c : controls)
            controls_row.items.add (juce::FlexItem (*c).withFlex (1.0f));
        for (auto* m : map_buttons)
            m->setVisible (true);
        const bool learn =
            app != nullptr && app->get_app_state() != nullptr && app->get_app_state()->get_flag (learn_flag);
        top.items.add (juce::FlexItem (controls_row).withFlex (learn ? Sizes::controls_learn : Sizes::controls_plain));
        const bool menus =
            app != nullptr && app->get_app_state() != nullptr && app->get_app_state()->get_flag (menu_flag);
        // With this flag set the map row is not added, and the controls take the full height.
        if (!menus)
            top.items.add (juce::FlexItem (map_row).withFlex (Sizes::map_row));
    }
    else
    {
        top.items.add (juce::FlexItem (controls_row).withFlex (1.0f));
    }

    // Gives the captions their widths, which fit_captions() measures, so the order matters.
    top.performLayout (getLocalBounds().toFloat());
    if (!side_panel_mode)
        fit_captions();

    // Comes after fit_captions(), because the caption's lower edge depends on the font it chose.
    // The paged form shows no sliders to put a range on.
    if (is_perform && !paged)
        for (int i = 0; i < range_sliders.size(); ++i)
            if (auto* r = range_sliders[i])
            {
                // Under the caption: the thumbs at the top of their travel stay clear of its text.
                const auto b = controls[i]->getBounds();
                // Kept within the control: a caption that fills it leaves a range slider of height
                // 0 and not a negative one.
                const int top = juce::jlimit (b.getY(), b.getBottom(), caption_text_bottom (i) + Sizes::range_gap);
                r->setBounds (b.getX() + Sizes::range_offset_x, top, Sizes::range_width, b.getBottom() - top);
            }

    // The bank controls follow the banks switch in every mode, whichever rows were laid out above.
    for (juce::Component* c : {(juce::Component*) &init_button, (juce::Component*) &store_button,
                               (juce::Component*) &store_to_button, (juce::Component*) &bank_selector})
        c->setVisible (banks_shown);
    if (map_view_button != nullptr)
        map_view_button->setVisible (paged);
}
} // namespace qdk_gui
