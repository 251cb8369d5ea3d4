/*
 * Runs one titled section of a synth panel: its header, its bound controls and the actions that
 * cover the whole section. init turns prefix, instance and part into the parameter prefix and
 * section id that later calls pass to the parameter set. Input from buttons, title captions, keys
 * and bound values ends in changes to that set, after which the header's "*" is compared anew. The
 * dirty check may be requested from another thread and is then passed on to the message thread.
 * A/B comparison and the touch overlay both disable the controls through hold_controls and share
 * its one record of what was enabled.
 */
#include "gui/panels/UIComponent_Section.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "app/Randomiser_Interface.h"
#include "app/ProcessFlags.h"
#include "audio_app/AppState.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/Radio.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "gui/panels/SynthMain_Interface.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
constexpr int combo_background_id = 0x1000b00;
constexpr int button_colour_id = juce::TextButton::buttonColourId;
constexpr int button_on_colour_id = juce::TextButton::buttonOnColourId;
constexpr int text_off_colour_id = juce::TextButton::textColourOffId;
constexpr int text_on_colour_id = juce::TextButton::textColourOnId;
constexpr juce::uint32 light_grey = 0xffd3d3d3;
constexpr juce::uint32 exclusion_set_colour = 0xa0c080ff;
constexpr juce::uint32 exclusion_clear_colour = 0xb0404040;
constexpr float touch_button_darken = 0.8f;
constexpr float default_control_font_height = 20.0f;
constexpr float apply_colour_scale = 5.0f / 7.0f;
constexpr int title_random_mode = 5;
constexpr int desktop_header_height = 20, tablet_header_height = 25;
constexpr int tablet_header_font_height = 20;
constexpr int tablet_button_width = 46, tablet_vertical_button_width = 18;
constexpr float header_font_ratio = 0.8f, button_width_ratio = 2.5f;
constexpr int overlay_margin_small = 2, overlay_margin = 5;
constexpr int slider_step = 1, slider_big_step = 10;

juce::Colour scaled (juce::Colour c, float factor)
{
    // Fractions are cut off and alpha is kept: 211 at factor 0.5 gives 105. The factor has to stay
    // between 0 and 1, as a larger one could push a channel past 255, which does not fit the byte.
    return juce::Colour ((juce::uint8) (int) ((float) c.getRed() * factor),
                         (juce::uint8) (int) ((float) c.getGreen() * factor),
                         (juce::uint8) (int) ((float) c.getBlue() * factor), c.getAlpha());
}

float luma (juce::Colour c)
{
    // The weights add up to 1, so the result runs from 0 for black to 1 for white.
    return 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue();
}

/** Header text in the section's colour where that colour stands out from the button's face; a
    dark section colour on the dark face would leave the caption unreadable, so it reads light grey.
*/
constexpr float least_text_contrast = 0.35f;
juce::Colour readable_text (juce::Colour wanted, juce::Colour face)
{
    // For example, a wanted colour of luma 0.5 on a face of 0.2 differs by 0.3, which is below
    // 0.35, so the text turns light grey; at luma 0.6 it would keep its own colour.
    return std::abs (luma (wanted) - luma (face)) >= least_text_contrast ? wanted : juce::Colour (light_grey);
}
} // namespace

//============================================================================== construction
UIComponent_Section::UIComponent_Section (SynthMain_Interface& owner_in, const juce::String& prefix_in,
                                          const juce::String& title_in, int section_id_in, SectionOptions options_in)
    : UIComponent_Controls (owner_in.get_app(), title_in)
    , owner (&owner_in)
    , title (title_in)
{
    init (prefix_in, section_id_in, options_in);
}

// This form sets no owner. init then has nobody to ask for a part number, and
// custom_button_pressed has nobody to report to; both test for that.
UIComponent_Section::UIComponent_Section (qdk_app::AudioApp_Interface& application, const juce::String& prefix_in,
                                          const juce::String& title_in, int section_id_in, SectionOptions options_in)
    : UIComponent_Controls (&application, title_in)
    , title (title_in)
{
    init (prefix_in, section_id_in, options_in);
}

UIComponent_Section::~UIComponent_Section()
{
    // What may still be open on our behalf is cut loose first: its callbacks check a weak
    // reference, and the list is a child of the main window, which outlives us.
    if (naming_dialog != nullptr && naming_dialog->isCurrentlyModal (false))
        naming_dialog->exitModalState (0);
    naming_dialog.reset();

    if (preset_list != nullptr)
    {
        if (preset_list->isCurrentlyModal (false))
            preset_list->exitModalState (0);
        // The list calls back through this pointer, so it is cleared before the section goes.
        preset_list->listener = nullptr;
        if (auto* parent = preset_list->getParentComponent())
            parent->removeChildComponent (preset_list.get());
    }

    // Takes back what watch_parameters registered; a parameter that outlives the section would
    // otherwise call into a destroyed object.
    for (auto& w : watched_parameters)
        if (w.parameter != nullptr)
            w.parameter->set_value_updated_callback (nullptr, 0);

    removeKeyListener (this);
    custom_buttons.clear();
}

void UIComponent_Section::init (const juce::String& prefix_in, int section_id_in, SectionOptions options_in)
{
    title_label.setText (title, juce::dontSendNotification);
    title_label.base_text = title;
    preset_list = std::make_unique<SelectionComponent> ("Select");
    preset_list->setVisible (false);
    control_font_height = (int) default_control_font_height;

    options = options_in;
    // base_prefix keeps the prefix as it was passed in, while prefix may gain an instance number
    // and a part path below.
    prefix = base_prefix = prefix_in;
    section_id = section_id_in;
    part = options.part;

    // -1 means the section is not one of several. Otherwise the index shifts the id and, if asked
    // for, numbers the prefix and title: index 1 with a first number of 1 and id 30 gives number
    // "2" and id 31.
    if (options.instance_index != -1)
    {
        const juce::String n (options.instance_index + options.first_instance_number);

        if (options.number_in_prefix)
            prefix += n;

        section_id += options.instance_index;

        if (options.number_in_title)
            title += (options.space_before_number ? " " : "") + n;

        update_title();
        setName (title);
    }

    // Presets use the id from before the instance shift, so all instances of a section share one
    // preset id.
    if (options.presets)
        preset_section_id = section_id_in;

    addChildComponent (title_label);
    addChildComponent (ab_compare_button);
    addChildComponent (header_combo);
    addChildComponent (opt_button);
    addKeyListener (this);

    for (auto* b : {&ab_compare_button, &opt_button})
        b->own_h_indent = b->own_v_indent = 1;

    // Taken after the instance shift but before the part shift below; the title's button mode gets
    // this id, not the final section_id.
    const int title_section_id = section_id;

    if (auto* gui = get_main_gui())
    {
        // As a child of the window the list is not clipped to this section's bounds. The section
        // still owns it, which is why the destructor takes it out of the window.
        if (auto* window = dynamic_cast<juce::Component*> (gui))
            window->addChildComponent (*preset_list);

        if (gui->get_part_count() > 1)
        {
            int q = part;

            // A section without a part of its own takes the one its owner reports. If that is -1
            // too, prefix, colour and id stay as they are.
            if (q == -1 && owner != nullptr)
                q = owner->get_part (false);

            if (q != -1)
            {
                if (auto* set = get_parameters())
                    prefix = set->get_part_path (prefix, q);
                header_colour_index = q;
                // Each part has its own block of a hundred ids, starting at 100 for part 0:
                // section 7 becomes 107 in part 0 and 307 in part 2. Windows with a single part
                // keep the plain ids.
                section_id += q * 100 + 100;
            }
        }
    }

    header_combo.setColour (combo_background_id, juce::Colour (0x00000000));
    has_header = true;
    title_label.setVisible (true);
    title_label.label_listener = this;
    header_combo.addListener (this);

    if (touch_layout())
    {
        for (auto* b : {&rand_button, &init_button, &reset_button})
        {
            b->setVisible (true);
            addAndMakeVisible (*b);
            b->addListener (this);
            b->setColour (button_colour_id, juce::Colour (touch_button_colour));
        }

        if (qdk_app::layout_phone.load())
        {
            compact_header = true;
            layout_header();
        }
    }

    if (options.ab_button)
    {
        ab_compare_button.setVisible (true);
        ab_compare_button.setClickingTogglesState (true);
        ab_compare_button.addListener (this);
    }

    build_section_menu();

    // The section's own option wins, then the window style's size; if both are -1, the default set
    // at the top of init stays.
    if (options.control_font_height != -1)
        control_font_height = options.control_font_height;
    else if (auto* style = dynamic_cast<Main_Window_Style*> (get_main_gui());
             style != nullptr && style->get_control_font_size() != -1)
        control_font_height = style->get_control_font_size();

    // The header's font and the title's randomise captions hold on every layout; the touch long
    // press needs the window that hands it out.
    title_label.setFont (juce::Font ((float) get_header_height(), juce::Font::plain));
    title_label.set_button_mode (this, title_random_mode, title_section_id, 0, 0, juce::Colour (0x00000000));

    if (get_main_gui() != nullptr && touch_layout())
        title_label.enable_long_press (this, -1);

    // The faces are coloured before colour_header runs, because with desktop colours on a touch
    // layout it reads them back to choose a legible text colour.
    const bool grey = touch_layout() && !desktop_colours;
    for (auto* b : {&ab_compare_button, &opt_button})
        b->setColour (button_colour_id, juce::Colour (grey ? touch_button_colour : header_button_colour));

    colour_header (juce::Colour (header_button_colour));
}

bool UIComponent_Section::touch_layout()
{
    return qdk_app::is_phone_or_tablet();
}

bool UIComponent_Section::tablet_layout()
{
    // The phone flag wins if both are set, so a phone gets the desktop header sizes further down.
    return qdk_app::layout_tablet.load() && !qdk_app::layout_phone.load();
}

//============================================================================== binding
int UIComponent_Section::add_controls (const juce::String& path, int)
{
    auto* set = get_parameters();
    return set != nullptr ? build_controls_for_path (*set, path) : 0;
}

qdk_midi::Parameter* UIComponent_Section::get_parameter (const juce::String& suffix)
{
    auto* set = get_parameters();
    // The prefix already carries instance number and part path, so callers pass just the last
    // piece of the name and reach the parameter of their own instance. The result is null without
    // a parameter set.
    return set != nullptr ? set->find_param (prefix + suffix) : nullptr;
}

qdk_midi::Parameter* UIComponent_Section::find_parameter (const juce::String& suffix)
{
    return get_parameter (suffix);
}

juce::Slider* UIComponent_Section::get_slider (int index)
{
    // An index out of range gives null, and both casts pass null through, so callers have one
    // result to test. A labelled slider is unwrapped to the slider inside it; a control of another
    // kind also gives null.
    auto* c = juce::isPositiveAndBelow (index, controls.size()) ? controls[index] : nullptr;

    if (auto* labelled = dynamic_cast<LabelSlider*> (c))
        return &labelled->get_slider_ref();
    return dynamic_cast<MySlider*> (c);
}

MultiCombo* UIComponent_Section::get_combo (int index)
{
    auto* c = juce::isPositiveAndBelow (index, controls.size()) ? controls[index] : nullptr;

    if (auto* labelled = dynamic_cast<LabelMultiCombo*> (c))
        return &labelled->get_combo();
    return dynamic_cast<MultiCombo*> (c);
}

void UIComponent_Section::watch_parameters (const std::vector<Watched_Parameter>& list)
{
    // The list is kept so that the destructor can find the parameters again. They must therefore
    // live at least as long as the section, and w.a comes back as the tag that tells them apart.
    watched_parameters = list;

    for (auto& w : watched_parameters)
        if (w.parameter != nullptr)
            w.parameter->set_value_updated_callback (this, w.a);
}

//============================================================================== header
void UIComponent_Section::set_title (const juce::String& text)
{
    title = text;
    title_label.base_text = text;
    title_label.setText (text, juce::dontSendNotification);
}

void UIComponent_Section::update_title()
{
    // The "*" shown and the state remembered for it go together, whoever asks for the title: a
    // later check compares with what the header shows.
    const bool d = is_section_dirty (true);
    dirty = d;
    // With the title hidden, a changed section still shows a bare "*".
    const juce::String text = juce::String (d ? "*" : "") + (show_title ? title : juce::String());
    title_label.base_text = text;
    title_label.setText (text, juce::dontSendNotification);
}

void UIComponent_Section::show_first_control_caption (bool show)
{
    auto* first = controls.isEmpty() ? nullptr : controls[0];

    if (first == nullptr)
        return;

    if (auto* slider = dynamic_cast<MySlider*> (first))
    {
        if (slider->name_label != nullptr)
            slider->name_label->setVisible (show);
    }
    else if (auto* combo = dynamic_cast<MyCombo*> (first))
    {
        // The flag is stored even when there is no label at the moment, so the wish is not lost.
        combo->name_label_enabled = show;
        if (combo->name_label != nullptr)
            combo->name_label->setVisible (show);
    }
    else if (auto* labelled = dynamic_cast<LabeledControl*> (first))
    {
        labelled->show_label = show;
        labelled->caption.setVisible (show);
        // The caption's space has to be given to the control or taken from it, which takes a new
        // layout, not just a repaint.
        labelled->resized();
    }

    first->repaint();
}

juce::Colour UIComponent_Section::colour_table_entry (int index)
{
    auto* settings = get_settings();

    if (settings == nullptr || settings->colours.isEmpty())
        return juce::Colour (0xffffffff);

    // Out-of-range indices use the nearest entry: with 8 colours, 12 reads entry 7 and -1 reads
    // entry 0. An empty or absent table gives opaque white above, which also keeps the upper limit
    // from going below zero.
    return juce::Colour ((juce::uint32) settings->colours[juce::jlimit (0, settings->colours.size() - 1, index)]);
}

void UIComponent_Section::colour_header (juce::Colour c, juce::Colour)
{
    // The undimmed colour is remembered, so label_menu_choice can run this method again without
    // dimming twice.
    header_colour = c;

    // The title band is the header colour dimmed by the window's "ui_dim" factor (1 + dim).
    auto* settings = get_settings();
    const double dim = settings != nullptr ? (double) settings->get_setting_or ("ui_dim", 1.0) : 1.0;
    // With the default dim of 1.0 the factor is 1 / 2, so a channel of 200 becomes 100; a dim of 0
    // leaves the colour as it is. The alpha is then fixed at 0xbf, about three quarters.
    const auto background = scaled (c, (float) (1.0 / (1.0 + dim))).withAlpha ((juce::uint8) 0xbf);

    // The title's own colour, so that hovering, modifier captions and a closing menu above it all
    // come back to the header's colour (a marked exclusion colour still wins while it is set).
    title_label.set_normal_colour (background, true);

    if (!touch_layout())
    {
        ab_compare_button.setColour (text_off_colour_id, juce::Colour (light_grey));
        opt_button.setColour (text_off_colour_id, juce::Colour (light_grey));
        ab_compare_button.setColour (text_on_colour_id, juce::Colours::black);
    }
    else
    {
        if (desktop_colours)
        {
            for (auto* b : {&ab_compare_button, &opt_button})
                b->setColour (text_off_colour_id, readable_text (c, b->findColour (juce::TextButton::buttonColourId)));
            ab_compare_button.setColour (text_on_colour_id, juce::Colours::black);
        }
        else
        {
            ab_compare_button.set_colour (c, true, touch_button_darken);
        }

        for (auto* b : {&rand_button, &init_button, &reset_button})
            b->set_colour (c, true, touch_button_darken);

        // On touch layouts the custom buttons follow the title's text colour just when they sit in
        // the header; in the overlay, show_touch_editor colours them.
        if (!header_buttons_in_header)
            return;
    }

    for (auto* b : custom_buttons)
        b->setColour (text_off_colour_id, title_label.findColour (juce::Label::textColourId));
}

void UIComponent_Section::set_colour_index (int index, float dim)
{
    // -1 applies the remembered colour again and ignores the dim passed in; any other index is
    // remembered along with its dim. If nothing was remembered, entry 0 is used but not stored, so
    // header_colour_index stays -1.
    if (index == -1)
    {
        index = header_colour_index != -1 ? header_colour_index : 0;
        dim = colour_dim;
    }
    else
    {
        header_colour_index = index;
        colour_dim = dim;
    }

    colour_header (colour_table_entry (index));
    apply_colour (index);
}

void UIComponent_Section::apply_colour (int index)
{
    // The "on" face is 5/7 of the table colour, and the text is chosen from that darker shade: a
    // grey of 211 becomes 150, luma about 0.59, and gets black text.
    const auto c = scaled (colour_table_entry (index), apply_colour_scale);
    const auto text = luma (c) <= 0.5f ? juce::Colours::white : juce::Colours::black;

    auto colour_button = [&c, &text] (MyTextButton& b)
    {
        b.stored_colour = c;
        b.keep_stored_colour = false;
        b.setColour (button_on_colour_id, c);
        b.setColour (text_on_colour_id, text);
    };

    for (auto* control : controls)
    {
        // A Radio's buttons are not entries of controls themselves, so they are reached through
        // it. Other kinds of control are left alone.
        if (auto* b = dynamic_cast<MyTextButton*> (control))
            colour_button (*b);
        else if (auto* radio = dynamic_cast<Radio*> (control))
            for (int i = 0; i < radio->get_num_buttons(); ++i)
                if (auto* rb = radio->get_button (i))
                    colour_button (*rb);
    }
}

void UIComponent_Section::lookAndFeelChanged()
{
    // Without an assigned colour there is nothing to renew. The remembered dim is passed along
    // because set_colour_index stores what it is given.
    if (header_colour_index != -1)
    {
        set_colour_index (header_colour_index, colour_dim);
        apply_colour (header_colour_index);
    }
}

void UIComponent_Section::ui_post_create()
{
    UIComponent_Controls::ui_post_create();
    // -1 asks for the remembered colour, so the 0.0f is ignored and does not overwrite the stored
    // dim.
    set_colour_index (-1, 0.0f);
}

void UIComponent_Section::flash_control (qdk_midi::Parameter& parameter)
{
    // The cast gives null for a parameter with no control or with one that has no caption wrapper,
    // and nothing flashes.
    if (auto* labelled = dynamic_cast<LabeledControl*> (parameter.control))
        labelled->flash_control();
}

void UIComponent_Section::go_to_control (qdk_midi::Parameter& parameter)
{
    flash_control (parameter);
}

//============================================================================== dirty mark
bool UIComponent_Section::is_section_dirty (bool check)
{
    // With check off the answer is false without looking, which is not proof that the section is
    // unchanged.
    if (!check)
        return false;

    for (auto* p : parameters)
        if (p != nullptr && p->is_dirty())
            return true;

    return false;
}

void UIComponent_Section::update_dirty_state (bool check, bool)
{
    if (!check)
        return;

    // The parameter list and the controls belong to the message thread; another thread (the
    // MIDI input) only asks for the comparison, once however many changes it reports.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // exchange returns the earlier value, so the first change posts a message and later ones
        // find the flag set: fifty changes before the message arrives lead to one comparison.
        if (!dirty_post_pending.exchange (true))
            postCommandMessage (dirty_command);
        return;
    }

    const bool d = is_section_dirty (true);

    // Most changes leave the mark as it is, and stopping here saves a header layout and a window
    // refresh for each of them.
    if (d == dirty.load())
        return;

    dirty = d;
    update_title();
    layout_header();

    if (auto* gui = get_main_gui())
        gui->refresh_dirty (false);
}

void UIComponent_Section::show_dirty_result()
{
    // Unlike update_dirty_state this does not stop when the mark is unchanged: title, header and
    // window are refreshed every time.
    dirty = is_section_dirty (true);
    update_title();
    layout_header();

    if (auto* gui = get_main_gui())
        gui->refresh_dirty (true);
}

void UIComponent_Section::handleCommandMessage (int id)
{
    if (id != dirty_command)
        return;

    // Cleared before the comparison, not after it: a change that arrives while the parameters are
    // being read can then post a new message instead of being missed.
    dirty_post_pending = false;
    show_dirty_result();
}

bool UIComponent_Section::value_changed (int index, int value)
{
    auto* set = get_parameters();
    auto* p = set != nullptr ? set->get_param (index) : nullptr;

    // Called once the parameter holds the value: the header follows the parameter as it is now.
    if (p == nullptr || value != p->get_value())
        return false;

    update_dirty_state (true);
    return true;
}

//============================================================================== A/B
void UIComponent_Section::hold_controls (bool hold)
{
    if (hold)
    {
        // Takes one entry per control, null ones included, so that positions match on release. A
        // hold has to be released before the next one, since a second hold would record the
        // controls as disabled and the release would leave them so.
        saved_enabled.clear();

        for (auto* c : controls)
        {
            saved_enabled.push_back (c == nullptr || c->isEnabled());
            if (c != nullptr)
                c->setEnabled (false);
        }
        return;
    }

    // A control the record does not know was added since: it is enabled.
    for (int i = 0; i < controls.size(); ++i)
        if (auto* c = controls[i])
            c->setEnabled ((size_t) i < saved_enabled.size() ? saved_enabled[(size_t) i] : true);
}

void UIComponent_Section::set_ab_compare (bool on, bool silent)
{
    // Asking for the state already in force does nothing; this also keeps a second "on" from
    // overwriting the stored values with the reset ones.
    if (on == ab_on)
        return;

    // Sent without notification, as buttonClicked would otherwise call back into this method.
    if (!on)
        ab_compare_button.setToggleState (false, juce::dontSendNotification);

    for (auto* b : {&rand_button, &init_button, &reset_button})
        b->setEnabled (!on);

    if (!touch_layout() || desktop_colours)
        hold_controls (on);

    ab_on = on;
    build_section_menu();

    // A silent switch changes buttons, menu and enablement but leaves the parameter values and the
    // buffer untouched.
    if (silent)
        return;

    if (auto* set = get_parameters())
    {
        if (on)
        {
            // The edited values must be copied before the reset replaces them; switching off
            // pastes them back from this buffer.
            ab_buffer.clear();
            set->copy (section_id, {}, &ab_buffer);
            set->reset (true, true, 0, section_id, {});
        }
        else
        {
            set->paste (true, true, 0, section_id, {}, &ab_buffer);
        }
    }
}

//============================================================================== section-wide actions
void UIComponent_Section::init_section()
{
    // This and reset_section respect filter, whereas the header's own buttons pass an empty one.
    if (auto* set = get_parameters())
        set->set_defaults (true, true, 0, section_id, filter);
    update_dirty_state (true);
}

void UIComponent_Section::reset_section()
{
    if (auto* set = get_parameters())
        set->reset (true, true, 0, section_id, filter);
    update_dirty_state (true);
}

void UIComponent_Section::randomise_section (bool all)
{
    // Absolute mode at full amount, the randomiser's own starting settings; "all" takes every
    // control kind, else only the dials.
    constexpr int absolute_mode = 0, full_amount = 100, amount_1 = 1;

    // The randomiser panel's mode and amounts, where the window has it.
    if (auto* randomiser = dynamic_cast<qdk_app::Randomiser_Interface*> (get_main_gui()))
        randomiser->randomise (section_id, filter, all, true);
    else if (auto* set = get_parameters())
    {
        // The parameter set takes the filter as a pointer here, with null standing for no filter.
        // It points at the member, so no copy has to be kept alive.
        const juce::String* text_filter = filter.isNotEmpty() ? &filter : nullptr;
        set->randomise (absolute_mode, full_amount, 0, amount_1, 0, !all, section_id, text_filter, true, true, true);
    }

    update_dirty_state (true);
}

//============================================================================== listeners
bool UIComponent_Section::is_own_header_button (juce::Button* b) const
{
    return b == &ab_compare_button || b == &rand_button || b == &init_button || b == &reset_button || b == &opt_button;
}

void UIComponent_Section::buttonClicked (juce::Button* b)
{
    if (b == &ab_compare_button)
    {
        // The button toggles itself on a click, so its state is already the one the user asked
        // for.
        set_ab_compare (b->getToggleState(), false);
        return;
    }

    if (b == &rand_button || b == &init_button || b == &reset_button)
    {
        if (auto* set = get_parameters())
        {
            if (auto* randomiser = dynamic_cast<qdk_app::Randomiser_Interface*> (get_main_gui());
                b == &rand_button && randomiser != nullptr)
                randomiser->randomise (section_id, {}, false, true); // the randomiser panel's settings
            else if (b == &rand_button)
                set->randomise (0, 100, 0, 1, 0, true, section_id, nullptr, true, true, true);
            else if (b == &init_button)
                set->set_defaults (true, true, 0, section_id, {});
            else
                set->reset (true, true, 0, section_id, {});
        }

        update_title();
        layout_header();

        // One tap on an action closes the overlay and gives the controls back their enabled state.
        if (touch_layout())
            show_touch_editor (false, false);
        return;
    }

    if (b == &opt_button)
    {
        show_section_menu();
        return;
    }

    // A button that is not a MyTextButton casts to null, which is not found in the list and gives
    // -1.
    if (const int i = custom_buttons.indexOf (dynamic_cast<MyTextButton*> (b)); i >= 0)
        custom_button_pressed (i, b->getToggleState());
}

void UIComponent_Section::custom_button_pressed (int index, bool state)
{
    if (owner != nullptr)
        owner->show_section (prefix, index, state);
}

void UIComponent_Section::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &header_combo)
        header_combo_changed (header_combo.getSelectedItemIndex());
}

void UIComponent_Section::label_clicked (MyLabel* label, const juce::String& text, juce::ModifierKeys, bool)
{
    if (label == &title_label)
        label_menu_choice (label, text);
}

void UIComponent_Section::label_menu_choice (MyLabel*, const juce::String& text)
{
    if (text == "Rand" || text == "Rand Dials")
    {
        randomise_section (false);
    }
    else if (text == "Rand All")
    {
        randomise_section (true);
    }
    else if (auto* set = get_parameters())
    {
        auto* settings = get_settings();
        std::vector<bool>* marks = nullptr;

        if (settings != nullptr && settings->rand_select_mode)
            marks = &set->random_sections;
        else if (settings != nullptr && settings->morph_select_mode)
            marks = &set->morph_sections;

        // The marks are indexed by the final section_id, part shift included, so a list too short
        // for it is left alone. When both select modes are on, the randomise marks are the ones
        // changed.
        if (marks != nullptr && juce::isPositiveAndBelow (section_id, (int) marks->size()))
        {
            const bool now = !(*marks)[(size_t) section_id];
            (*marks)[(size_t) section_id] = now;
            title_label.set_alternate_colour (juce::Colour (now ? exclusion_set_colour : exclusion_clear_colour), true);
            colour_header (header_colour);
        }
    }

    update_dirty_state (true);
}

void UIComponent_Section::valueChanged (juce::Value& v)
{
    for (int i = 0; i < controls.size(); ++i)
    {
        auto* c = controls[i];
        juce::Slider* slider = get_slider (i);
        auto* combo = get_combo (i);

        // A Value listener may be handed a different Value object that shares the source, so the
        // control is found by comparing sources, not addresses.
        if (slider != nullptr && slider->getValueObject().refersToSameSourceAs (v))
        {
            on_slider_changed (slider);
            return;
        }

        if (combo != nullptr && combo->selection_value_to_hear().refersToSameSourceAs (v))
        {
            on_combo_changed (combo);
            return;
        }

        if (auto* button = dynamic_cast<MyTextButton*> (c);
            button != nullptr && button->getToggleStateValue().refersToSameSourceAs (v))
        {
            const int index = find_control_index (button);
            auto* set = get_parameters();
            auto* p = set != nullptr ? set->get_param (index) : nullptr;

            // A button stands for "not zero", and the parameter moves just when the two disagree.
            // Switching on at value 0 sends midi.max; a button that is on while the parameter
            // holds 5 sends nothing, so updating the button from the parameter does not echo back.
            if (p != nullptr && button->getToggleState() != (p->get_value() != 0))
                control_moved (index, button->getToggleState() ? p->midi.max : p->midi.min, false);
            return;
        }
    }
}

bool UIComponent_Section::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();

    if (code == 'C' || code == 'c')
    {
        process_menu (1);
        return true;
    }
    if (code == 'I' || code == 'i')
    {
        init_section();
        return true;
    }
    if (code == 'L' || code == 'l')
    {
        load_save_section (true);
        return true;
    }
    if (code == 'P' || code == 'p')
    {
        process_menu (2);
        return true;
    }
    if (code == 'R' || code == 'r')
    {
        // Shift is tested first, so Shift with Ctrl or Command counts as Shift.
        process_menu (mods.isShiftDown() ? 8 : mods.isCommandDown() || mods.isCtrlDown() ? 6 : 7);
        return true;
    }
    if (code == 'S' || code == 's')
    {
        load_save_section (false);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (auto* slider = dynamic_cast<MySlider*> (juce::Component::getCurrentlyFocusedComponent()))
        {
            const int step = mods.isShiftDown() ? slider_big_step : slider_step;
            slider->setValue (slider->getValue() + (code == juce::KeyPress::upKey ? step : -step),
                              juce::sendNotificationSync);
        }
        // The arrow keys are consumed even when no slider has the focus, so they do not travel on
        // to a parent component.
        return true;
    }

    return false;
}

//============================================================================== touch overlay
void UIComponent_Section::long_press_clicked (juce::Component* source)
{
    if (source == &title_label && touch_layout())
        show_touch_editor (true, false);
}

void UIComponent_Section::long_press_released (juce::Component* source)
{
    if (source == &title_label && touch_layout())
        show_touch_editor (false, false);
}

void UIComponent_Section::show_touch_editor (bool show, bool from_main)
{
    // The overlay obeys one source: the main window if touch_follows_main is set, else the
    // section's own long press and buttons. Calls from the other one are ignored.
    if (from_main != touch_follows_main)
        return;

    // During an A/B comparison the enabled record may belong to set_ab_compare, and a hold here
    // would overwrite it.
    if (!ab_on)
        hold_controls (show);

    const auto r = layout_header();
    const int m = overlay_kind == 2 || qdk_app::layout_phone.load() ? overlay_margin_small : overlay_margin;

    juce::FlexBox items;
    items.flexDirection = overlay_kind != 0 ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;

    auto place = [&] (MyTextButton& b)
    {
        items.items.add (juce::FlexItem (b).withFlex (1.0f).withMargin ((float) m));
        // The face is dimmed by the stored colour_dim: 0 keeps the table colour and 1 halves it.
        if (header_colour_index != -1)
            b.setColour (button_colour_id,
                         scaled (colour_table_entry (header_colour_index), 1.0f / (1.0f + colour_dim)));
        b.own_font_height = get_header_font_height();
        b.setWantsKeyboardFocus (false);
        b.toFront (false);
        b.setVisible (show);
    };

    if (!header_buttons_in_header)
        for (auto* b : custom_buttons)
            place (*b);

    auto global = qdk_app::global_app_state();
    if ((global == nullptr || !global->get_flag ("tablet_perform")) && !touch_layout())
        place (rand_button);

    juce::FlexBox outer;
    outer.flexDirection = juce::FlexBox::Direction::column;
    // Flex items refer to nested boxes instead of copying them, so items and filler have to exist
    // until performLayout has run.
    juce::FlexBox filler;

    if (desktop_colours || overlay_kind == 2)
    {
        outer.items.add (juce::FlexItem (items).withFlex (1.0f));
    }
    else if (overlay_kind == 0 || overlay_kind == 1)
    {
        // The buttons share the height equally with an empty filler and so take the upper half: 40
        // of 80 pixels. Without buttons the filler is alone.
        if (!items.items.isEmpty())
            outer.items.add (juce::FlexItem (items).withFlex (1.0f));
        outer.items.add (juce::FlexItem (filler).withFlex (1.0f));
    }

    outer.performLayout (r);

    // Raised after place() has brought the custom buttons forward, so the header's own buttons end
    // up above them.
    for (auto* b : {&ab_compare_button, &rand_button, &init_button, &reset_button})
        b->toFront (false);

    // With desktop colours the A/B button belongs to the header permanently, so the overlay does
    // not hide it.
    if (!desktop_colours)
        ab_compare_button.setVisible (show);

    for (auto* b : {&rand_button, &init_button, &reset_button})
        b->setVisible (show);
}

//============================================================================== sizes
int UIComponent_Section::get_header_height()
{
    return tablet_layout() ? tablet_header_height : desktop_header_height;
}

int UIComponent_Section::get_header_font_height()
{
    // Outside the tablet layout this is 0.8 of the header height, so 20 gives 16, and the button
    // width below follows as 2.5 times that, 40.
    return tablet_layout() ? tablet_header_font_height : (int) (header_font_ratio * (float) get_header_height());
}

int UIComponent_Section::get_header_button_width()
{
    if (tablet_layout())
        return vertical_header ? tablet_vertical_button_width : tablet_button_width;
    return (int) (button_width_ratio * (float) get_header_font_height());
}
} // namespace qdk_gui
