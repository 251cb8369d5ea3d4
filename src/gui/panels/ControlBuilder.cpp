/*
 * Builds the on-screen controls of a panel from a list of parameters. A section path is resolved
 * to parameters first, then build_controls empties the panel, works out name, caption height and
 * colour for each entry and lets build_one create, style and wire the widget. From there two roads
 * part: an ordinary build attaches the control to the parameter's MIDI slot, while a mirror stays
 * unattached and shares the value of the control already bound to that parameter. The controls
 * array owns the widgets, so their slots have to be detached before it is cleared, on a rebuild as
 * well as on destruction.
 */
#include "gui/panels/ControlBuilder.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/Radio.h"
#include "gui/panels/SynthMain_Interface.h"
#include "gui/controls/SelectionComponent.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

#include <cmath>

namespace qdk_gui
{
namespace
{
namespace Kind = qdk_midi::Control_Kind;

constexpr float button_colour_amount = 0.8f;

/** Flags of the choice grid's options record, as the builder sets them. */
void set_choice_flags (SelectionComponent::Options& o, bool min_combo_width)
{
    // The argument can only switch the flag on: a layout that already asks for the minimum width
    // keeps it when false is passed.
    o.min_combo_width = o.min_combo_width || min_combo_width;
    o.fill_combo = true;
}

// Matches the kinds that build_one makes as a labelled widget around an inner slider, so
// follow_bound_control knows where to find the value. A plain_slider has no such wrapper and is
// not among them.
bool is_slider_kind (int kind)
{
    return kind == Kind::label_slider || kind == Kind::label_slider_b || kind == Kind::slider_refreshed_apart ||
           kind == Kind::list_kind6 || kind == Kind::label_slider_c || kind == Kind::note_slider;
}

/** The slider steps every labelled slider kind shares. */
void prepare_inner_slider (MySlider& s, bool set_popup, bool popups)
{
    // With NoTextBox the 80 by 20 size shows nothing; a value is seen through the pop-up, if one
    // is enabled.
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);

    // One flag governs both the drag and the hover pop-up. The null parent lets the bubble open as
    // a desktop window of its own, so the panel's bounds do not clip it.
    if (set_popup)
        s.setPopupDisplayEnabled (popups, popups, nullptr, UIComponent_Controls::value_popup_timeout_ms);
}
} // namespace

UIComponent_Controls::~UIComponent_Controls()
{
    // The controls go before the base forgets them: free their MIDI slots first.
    detach_controls();
    controls.clear();
}

juce::Colour UIComponent_Controls::radio_text_colour (juce::Colour c)
{
    // Weighted brightness from 0 to 1, alpha ignored. Pure green gives 0.587 and so black text,
    // pure red 0.299 and so white; grey 127 gives about 0.498 (white), grey 128 about 0.502
    // (black).
    const double luma = c.getRed() / 255.0 * 0.299 + c.getGreen() / 255.0 * 0.587 + c.getBlue() / 255.0 * 0.114;
    return juce::Colour (luma <= 0.5 ? 0xffffffff : 0xff000000);
}

// Tries three lookups, each only if the one before found nothing: the exact group, the group
// without its final slash, then a scan of the whole set. In the scan a declared path needs only
// the same beginning, whereas a name must continue with a slash: "/fx/pre" takes the name
// "/fx/pre/level" but not "/fx/preamp/level".
int UIComponent_Controls::build_controls_for_path (qdk_midi::Parameters& set, const juce::String& path)
{
    auto list = set.get_name_group (path);

    if (list.isEmpty() && path.endsWith ("/"))
        list = set.get_name_group (path.dropLastCharacters (1));

    // A section path is either the parameters' declared path or their derived name, which puts the
    // table's group before a path declared below it ("/fx/pre" for the rows declared as "/pre/...").
    if (list.isEmpty())
        for (int i = 0; i < set.size(); ++i)
            if (auto* p = set.get_param (i);
                p != nullptr &&
                (p->path.startsWith (path) || p->name.startsWith (path.trimCharactersAtEnd ("/") + "/")))
                list.add (p);

    // A path that matches nothing still gets here with an empty list, which clears the panel and
    // answers 0.
    return build_controls (list, false, false);
}

int UIComponent_Controls::build_controls (const juce::Array<qdk_midi::Parameter*>& list, bool mirror, bool prefixed)
{
    // Detaching must precede clear(), which deletes the components the slots are bound to.
    detach_controls();
    controls.clear();
    parameters = list;

    auto* processor = get_midi_processor();
    // Pop-ups need show_val on and show_vals off; without a processor there are none. A parameter
    // with value_box_always opts out further down.
    const bool popup_rule = processor != nullptr && processor->show_val && !processor->show_vals;

    // Stays empty without an application or state, in which case a prefixed name simply begins
    // with the hyphen.
    juce::String device_name;
    if (get_app() != nullptr)
        if (auto* state = app->get_app_state())
            device_name = state->device_name;

    int count = 0;
    bool first_seen = false, brackets = false;

    for (auto* p : list)
    {
        if (p == nullptr)
        {
            // A null entry takes up a place in controls but is not counted in the result.
            controls.add (nullptr);
            continue;
        }

        if (!first_seen)
        {
            first_seen = true;
            // The bracket rule comes from the owner of the first non-null parameter and then holds
            // for the whole list.
            brackets = p->owner != nullptr && p->owner->bracket_names;
        }

        // Prefixed wins over mirror when both are set: device "Synth" and display name "Cutoff"
        // give "Synth-Cutoff".
        auto name = prefixed ? device_name + "-" + p->names.display_name
                    : mirror ? p->names.display_name
                             : p->names.title;

        // Marks a parameter that has no MIDI number at all: "Drive" becomes "[Drive]" only if all
        // three numbers are negative. Zero counts as a number, so a cc of 0 leaves the name bare.
        if (brackets && p->bracket_without_midi && p->midi.cc < 0 && p->midi.nrpn_lsb < 0 && p->midi.cc_spare < 0)
            name = "[" + name + "]";

        // A prefixed name is longer and gets room for two text lines: at the default font height
        // of 15 that is 2 * 15 + 2 = 32.
        const int caption_height = prefixed ? 2 * control_font_height + 2 : p->panel_number;
        // A mirror passes its colour index on even where use_colour is off; other builds then pass
        // -1.
        const int caption_colour = mirror || p->use_colour ? p->colour_index : -1;
        const bool popups = popup_rule && !p->value_box_always;

        // Null means a kind that build_one does not handle; it is neither counted nor linked.
        if (auto* made = build_one (*p, name, caption_height, caption_colour, popups, mirror, prefixed))
        {
            ++count;

            if (mirror)
                follow_bound_control (*made, *p);
        }
    }

    set_header_text_height (get_header_font_height());
    return count;
}

// Each handled case of the switch sets two handles to one widget: made owns the component, mix_in
// reaches its UIControl side. The steps after the switch are common to all kinds and rely on both
// being set. The returned pointer is owned by controls, not by the caller.
juce::Component* UIComponent_Controls::build_one (qdk_midi::Parameter& p, const juce::String& name, int caption_height,
                                                  int caption_colour, bool popups, bool mirror, bool prefixed)
{
    // The main window is asked for each role separately. If it lacks one, the pointer is null:
    // sizes then fall back to -1, or the controls get no mapping listener.
    auto* style = dynamic_cast<Main_Window_Style*> (get_main_gui());
    auto* mapping_host = dynamic_cast<UIControl::Listener*> (get_main_gui());
    const int font_size = style != nullptr ? style->get_control_font_size() : -1;
    const bool caption = p.panel_flag_f;

    const auto choice_options = [&] (juce::Component& font_target, bool min_combo_width)
    {
        auto o = SelectionComponent::Options::from_ui_layout (p.layout);
        set_choice_flags (o, min_combo_width);

        if (p.layout.window_wide())
        {
            o.size_reference = style != nullptr ? style->get_window_component() : nullptr;
            o.spare_flag_a = true;
            o.width_from_reference = false;
            o.auto_width = p.layout.window_auto_width();
        }

        // -1 leaves the sizes of the parameter's layout alone. A size of 14 sets cells 16 high and
        // turns automatic height off, while -3 is passed on as the font height but leaves both
        // cell settings untouched.
        if (font_size != -1)
        {
            o.font_height = font_size;

            if (font_size != -3)
            {
                o.cell_height = font_size + 2;
                o.auto_height = false;
            }

            font_target.getProperties().set ("font_size", font_size);
        }

        return o;
    };

    const int columns = p.layout.columns() == -1 ? 1 : p.layout.columns();

    std::unique_ptr<juce::Component> made;
    UIControl* mix_in = nullptr;

    const auto labelled =
        [&] (LabeledControl& lc, MySlider& inner, bool set_popup, int colour_slot, const juce::String& second)
    {
        prepare_inner_slider (inner, set_popup, popups);

        if (caption)
            lc.set_label_layout (true, 0, -1, caption_height, control_font_height, colour_slot, second);

        inner.set_parameter (&p);
        inner.listener = mapping_host;
        // Removing first keeps the panel registered just once, even if the slider already had it
        // as a listener.
        inner.removeListener (this);
        inner.addListener (this);
        addAndMakeVisible (lc);
    };

    switch (p.kind)
    {
        case Kind::plain_slider:
        {
            // Takes the title directly, so neither the device prefix nor the brackets appear on
            // this kind.
            auto slider = std::make_unique<MySlider> (p.names.title, p.midi.bipolar.load());
            mix_in = slider.get();
            made = std::move (slider);
            addAndMakeVisible (*made);
            break;
        }

        case Kind::label_slider:
        case Kind::label_slider_b:
        case Kind::label_slider_c:
        case Kind::slider_refreshed_apart:
        case Kind::list_kind6:
        {
            auto knob = std::make_unique<LabelSlider> (name, p.midi.bipolar.load(), &p);
            auto& inner = knob->get_slider_ref();
            const bool rotary = p.kind == Kind::label_slider || p.kind == Kind::slider_refreshed_apart;
            inner.setSliderStyle (rotary                           ? juce::Slider::RotaryVerticalDrag
                                  : p.kind == Kind::label_slider_b ? juce::Slider::LinearVertical
                                                                   : juce::Slider::LinearHorizontal);
            inner.display_mode = p.labels.display_mode;
            inner.display_min = p.labels.display_lo;
            inner.display_max = p.labels.display_hi;

            if (p.kind == Kind::label_slider)
                inner.value_names = p.labels.value_labels;

            // These two kinds pick from value_names through a choice grid attached to the slider,
            // so labelled() leaves their value pop-up unset.
            const bool choice = p.kind == Kind::slider_refreshed_apart || p.kind == Kind::list_kind6;
            labelled (*knob, inner, !choice, caption_colour, p.labels.label2);

            if (choice)
            {
                auto o = choice_options (inner, true);
                inner.set_choice_combo (true, this, p.value_names, o, p.layout.choice_width(), p.layout.font_height(),
                                        p.layout.label_height());
            }

            mix_in = knob.get();
            made = std::move (knob);
            break;
        }

        case Kind::note_slider:
        {
            auto note = std::make_unique<LabelNoteSlider> (name, false, 0);
            note->selected_colour = juce::Colour (0xa08080ff);
            note->unselected_colour = juce::Colour (0xb0404040);
            labelled (*note, note->get_note_slider(), true, caption_colour, p.labels.label2);
            mix_in = note.get();
            made = std::move (note);
            break;
        }

        case Kind::list:
        {
            auto list = std::make_unique<LabelMultiCombo> (name);
            auto& combo = list->get_combo();
            combo.set_parameter (&p);

            if (caption)
                list->set_label_layout (true, 0, -1, caption_height, control_font_height, -1, {});

            auto o = choice_options (combo, false);
            juce::StringArray items = p.value_names;

            // Without value_names the names of the value_list entries stand in.
            if (items.isEmpty())
                for (const auto& entry : p.value_list.entries)
                    items.add (entry.name);

            // The division must be done in floating point to round up: 10 items in 4 columns give
            // 2.5 and so 3 rows, where integer division would give 2 and lose two items. An empty
            // list gives 0, raised to 1 below.
            const int list_rows =
                p.layout.rows() != -1 ? p.layout.rows() : (int) std::ceil ((double) items.size() / (double) columns);
            // Pages hold many of these, seldom opened: each takes its list in when first used.
            combo.fill_when_used = true;
            combo.set_items (columns, juce::jmax (1, list_rows), items, o);
            // Preselects the first item silently, so that building a page does not look like a
            // user's choice to the listeners.
            combo.setSelectedItemIndex (0, juce::dontSendNotification);
            combo.set_owner (this, !prefixed && p.layout.window_wide() && style != nullptr
                                       ? style->get_window_component()
                                       : nullptr);
            combo.listener = mapping_host;
            addAndMakeVisible (*list);
            mix_in = list.get();
            made = std::move (list);
            break;
        }

        case Kind::button:
        {
            auto button = std::make_unique<MyTextButton> (name);
            button->setButtonText (name);
            button->set_toggle (p.buttons.texts);
            button->set_parameter (&p);

            // The parameter's own number comes first, then the window's; if both are -1 the button
            // keeps its own height.
            const int height = p.buttons.number != -1 ? p.buttons.number
                               : style != nullptr     ? style->get_button_font_size()
                                                      : -1;
            if (height != -1)
                button->own_font_height = height;

            const auto colour =
                colour_for (p.buttons.colour, style != nullptr ? style->get_button_colour() : juce::Colour(), mirror,
                            p.colour_index);

            button->set_colour (colour, false, button_colour_amount);
            addAndMakeVisible (*button);
            mix_in = button.get();
            made = std::move (button);
            break;
        }

        case Kind::radio:
        {
            auto radio = std::make_unique<Radio> (name);

            if (!p.radio.rows.empty())
            {
                std::vector<std::vector<float>> weights;
                for (const auto& row : p.radio.rows)
                    weights.emplace_back (row.begin(), row.end());
                radio->set_choices (p.radio.mode, weights,
                                    std::vector<float> (p.radio.cells.begin(), p.radio.cells.end()));
            }
            else
            {
                // Without a layout of its own the group is one row of equal weights: four names
                // give 1, 1, 1, 1.
                radio->set_choices (0, {std::vector<float> ((size_t) p.value_names.size(), 1.0f)}, {});
            }

            radio->set_parameter (&p);
            const int height = p.radio.number_a != -1 ? p.radio.number_a
                               : style != nullptr     ? style->get_radio_font_size()
                                                      : -1;
            const auto colour = colour_for (
                p.radio.colour, style != nullptr ? style->get_radio_colour() : juce::Colour(), mirror, p.colour_index);

            for (const auto& value_name : p.value_names)
            {
                auto* b = new MyTextButton (value_name);
                b->setButtonText (value_name);
                if (height != -1)
                    b->own_font_height = height;
                radio->add_button (b);
                b->setColour (juce::TextButton::buttonOnColourId, colour);
                // Applies to the lit state only. An unset colour is transparent black, whose luma
                // of 0 gives white text.
                b->setColour (juce::TextButton::textColourOnId, radio_text_colour (colour));
            }

            if (caption)
                radio->show_caption (control_font_height != -1 ? control_font_height : 15, radio_caption_height);

            // The group lives in this panel's controls: the panel outlives it.
            radio->full_screen = [this]
            {
                // The parents are walked at each call, so the answer follows wherever the panel
                // sits by then. The nearest synth page decides; without one the main window does,
                // and without a window the answer is false.
                for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
                    if (auto* page = dynamic_cast<SynthMain_Interface*> (c))
                        return page->is_full_screen();
                auto* window = get_main_gui();
                return window != nullptr && window->is_full_screen();
            };
            addAndMakeVisible (*radio);

            // Radio groups attach by index here, which is why the attachment by path further down
            // skips them. Mirrors, and parameters whose path this panel's set does not know, stay
            // unattached.
            if (auto* set = get_parameters(); set != nullptr && !mirror && set->find_param (p.path) != nullptr)
                radio->attach_index (p.index, p.radio.enabled, p.midi.part);

            mix_in = radio.get();
            made = std::move (radio);
            break;
        }

        case Kind::label:
        {
            auto label = std::make_unique<MyLabel> (name);
            label->setText (name, juce::dontSendNotification);
            // One click starts editing, and losing the focus keeps the typed text instead of
            // discarding it. The edit then reaches the panel through labelTextChanged.
            label->setEditable (true, false, false);
            label->setColour (juce::Label::textColourId, juce::Colours::white); // panels are dark
            label->addListener (this);
            addAndMakeVisible (*label);
            mix_in = label.get();
            made = std::move (label);
            break;
        }

        default:
            // Leaves before anything is shown or added, so an unknown kind gets no entry in
            // controls.
            return nullptr;
    }

    mix_in->owner = this;
    mix_in->listener = mapping_host;
    made->setWantsKeyboardFocus (false);
    mix_in->set_parameter (&p);

    if (mirror)
        mix_in->mappable = false;

    auto* control = made.get();
    // Ownership passes to the array here, since adding a child component does not transfer it. The
    // raw pointer serves the remaining steps.
    controls.add (made.release());

    if (!mirror && p.kind != Kind::radio)
        attach_control_by_path (control, p.path, -1, p.midi.part);

    // Must follow addAndMakeVisible, which would show the control again. A hidden control still
    // exists and keeps its attachment.
    if (p.midi.panel_flag_b)
        control->setVisible (false);

    return control;
}

juce::Colour UIComponent_Controls::colour_for (juce::uint32 own, juce::Colour window, bool mirror, int colour_slot)
{
    // Transparent black means "not set": the parameter's own, else the window's, else (mirrors) the table's.
    if (own != 0)
        return juce::Colour (own);
    // Outside a mirror the window's colour is returned even when unset, so the table is consulted
    // for mirrors only.
    if (window.getARGB() != 0 || !mirror)
        return window;

    auto* state = get_app() != nullptr ? app->get_app_state() : nullptr;
    if (state == nullptr)
        return window;

    const auto& table = state->colours;
    // A slot outside the table, -1 included, gives opaque white.
    return juce::Colour (juce::isPositiveAndBelow (colour_slot, table.size()) ? (juce::uint32) table[colour_slot]
                                                                              : (juce::uint32) 0xffffffff);
}

// Links a mirror to the control the parameter is bound to. The current state is copied silently
// first, then both are put on one shared Value, so that a change in either shows in the other. If
// nothing is bound, or the bound control is of another type than the kind expects, the mirror
// keeps its own state.
void UIComponent_Controls::follow_bound_control (juce::Component& made, qdk_midi::Parameter& p)
{
    auto* bound = p.control;

    if (bound == nullptr || bound == &made)
        return;

    if (is_slider_kind (p.kind))
    {
        // Every labelled slider, the note slider's included, shows its value in one inner slider.
        auto* labelled_source = dynamic_cast<Labelled_Slider_Base*> (bound);
        auto* source = labelled_source != nullptr ? labelled_source->get_slider() : nullptr;
        auto* inner = LabelSlider_as_slider (&made);

        // For a labelled widget this replaces the first lookup, so the note slider is covered too.
        if (auto* labelled = dynamic_cast<Labelled_Slider_Base*> (&made))
            inner = dynamic_cast<MySlider*> (labelled->get_slider());

        if (source != nullptr && inner != nullptr)
        {
            // A mirror is never attached, which is where a slider takes its range: it takes the
            // bound slider's, or it would clamp a shared value to the framework's default range.
            inner->setRange (source->getRange(), source->getInterval());
            inner->setValue (source->getValue(), juce::dontSendNotification);
            inner->getValueObject().referTo (source->getValueObject());
        }
    }
    else if (p.kind == Kind::list)
    {
        auto* source = dynamic_cast<MultiCombo*> (bound);
        auto* list = dynamic_cast<LabelMultiCombo*> (&made);

        if (source != nullptr && list != nullptr)
        {
            list->get_combo().setSelectedItemIndex (source->getSelectedItemIndex(), juce::dontSendNotification);
            list->get_combo().getSelectedIdAsValue().referTo (source->getSelectedIdAsValue());
        }
    }
    else if (p.kind == Kind::button)
    {
        auto* source = dynamic_cast<MyTextButton*> (bound);
        auto* button = dynamic_cast<MyTextButton*> (&made);

        if (source != nullptr && button != nullptr)
        {
            button->setToggleState (source->getToggleState(), juce::dontSendNotification);
            button->getToggleStateValue().referTo (source->getToggleStateValue());
        }
    }
    else if (p.kind == Kind::radio)
    {
        auto* source = dynamic_cast<Radio*> (bound);
        auto* radio = dynamic_cast<Radio*> (&made);

        if (source != nullptr && radio != nullptr)
        {
            // A radio group keeps its choice in a hidden slider, so sharing that slider's value is
            // enough to link the two groups.
            radio->get_hidden_slider().setValue (source->get_hidden_slider().getValue(), juce::dontSendNotification);
            radio->get_hidden_slider().getValueObject().referTo (source->get_hidden_slider().getValueObject());
        }
    }
}
} // namespace qdk_gui
