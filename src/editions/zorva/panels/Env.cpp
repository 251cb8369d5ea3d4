#include "editions/zorva/panels/Env.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/LegibleText.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr int dahdsr = qdk_gui::EnvelopeDisplay::DAHDSR;
constexpr int controls_without_os2 = 23, controls_with_os2 = 24;
constexpr int second_envelope = 1;
constexpr int note_on_trigger = 1;
constexpr int legato_on = 1;
/** The trigger column's and the delay and quantise column's widths on a touch layout, against 1
    for every other column. */
constexpr float touch_trigger_column = 1.5f, touch_quantize_column = 1.3f;
/** On a touch layout a stage's slider against its curve's cell below it. */
constexpr float touch_stage_share = 2.5f;
/** On the desktop a stage's slider against its curve's cell: the curve's caption keeps a height it
    reads at where the window is scaled down.
*/
constexpr float desktop_stage_share = 3.0f;

/** Display maxima of the time stages: free-running times and tempo divisions. */
constexpr double delay_max_free = 127, stage_max_free = 128, stage_max_synced = 36, sustain_max = 1024;

/** Room the layout leaves between the editor and the sliders' cells. */
constexpr int editor_gap_alone = 2, editor_gap_above_strips = 52, editor_extra_width = 20;

const char* const time_keys[] = {"/delay", "/attack", "/hold", "/decay", "/release"};
const char* const sync_keys[] = {"/delaysync", "/attacksync", "/holdsync", "/decaysync", "/releasesync"};
const char* const free_stages[] = {"/delay", "/attack", "/hold", "/decay", "/sustain", "/release"};
const char* const synced_stages[] = {"/delaysync", "/attacksync", "/holdsync",
                                     "/decaysync", "/sustain",    "/releasesync"};

juce::Slider* slider_of (juce::Component* control)
{
    if (auto* bound = dynamic_cast<qdk_midi::Parameter::Control_Interface*> (control))
        return bound->get_slider();
    return dynamic_cast<juce::Slider*> (control);
}
} // namespace

Env::Env (qdk_gui::SynthMain_Interface& owner_in, int instance_index)
    : UIComponent_AutoSection (owner_in, "/env", instance_index, instance_count, "Env", section_id_first,
                               qdk_gui::auto_section_options_init())
    , envelope (get_parameters())
{
    add_controls (prefix, os2 ? controls_with_os2 : controls_without_os2);

    preset_section_id = section_id_first;
    follows_page_layout = true;
    // Beside the instance buttons of a tablet's cell the title reads without its number, which the
    // lit instance button shows.
    Edition_Header::set_short_title (*this, "Env");

    legato_parameter = get_parameter ("/legato");
    bpm_sync_parameter = get_parameter ("/bpmsync");

    addChildComponent (envelope);
    envelope.owner_listener = this;
    envelope.set_type (dahdsr, prefix, -1);

    // The panel's callbacks are held so that they go with it; each one checks that the panel is
    // still there, since a change made on another thread reaches them later, on the message thread.
    juce::Component::SafePointer<Env> safe (this);
    auto bound = [safe] (bool (Env::*fn) (int))
    { return [safe, fn] (int v) { return safe != nullptr ? (safe.getComponent()->*fn) (v) : true; }; };

    if (legato_parameter != nullptr)
        callbacks.add_value (*legato_parameter, bound (&Env::legato_changed), true);

    if (os2)
        if (auto* quantize = get_parameter ("/quantize"))
            callbacks.add_value (*quantize, bound (&Env::quantize_changed), true);

    if (bpm_sync_parameter != nullptr)
        callbacks.add_value (*bpm_sync_parameter, bound (&Env::bpm_sync_changed), true);

    // The second envelope is always started by the note: its first trigger is not the user's to change.
    if (instance_index == second_envelope)
        if (auto* trigger = dynamic_cast<qdk_gui::LabelMultiCombo*> (control_for ("/trig1")))
        {
            trigger->get_combo().setSelectedItemIndex (note_on_trigger, juce::dontSendNotification);
            trigger->get_combo().setEnabled (false);
        }
}

Env::~Env()
{
    callbacks.clear();
    envelope.owner_listener = nullptr;
}

juce::Component* Env::control_for (const juce::String& key)
{
    auto* p = get_parameter (key);
    const int i = p != nullptr ? parameters.indexOf (p) : -1;
    return i >= 0 ? controls[i] : nullptr;
}

int Env::bpm_sync_value()
{
    return bpm_sync_parameter != nullptr ? bpm_sync_parameter->get_value() : 0;
}

bool Env::is_synced()
{
    return bpm_sync_value() != 0;
}

int Env::quantise_levels (int value)
{
    // 1 to 8 give 257 down to 3 levels; anything else (0, or a value the list does not have)
    // draws smoothly rather than shifting by a negative count.
    return value >= 1 && value <= 8 ? (1 << (9 - value)) + 1 : 0;
}

//============================================================================== callbacks
bool Env::legato_changed (int value)
{
    if (auto* reset = control_for ("/reset"))
        reset->setEnabled (value != legato_on);
    return true;
}

bool Env::quantize_changed (int value)
{
    envelope.display.quantise_steps = quantise_levels (value);
    envelope.display.repaint();
    return true;
}

bool Env::bpm_sync_changed (int value)
{
    const bool synced = value != 0;

    for (auto* key : time_keys)
        if (auto* c = control_for (key))
            c->setVisible (!synced);

    for (auto* key : sync_keys)
        if (auto* c = control_for (key))
            c->setVisible (synced);

    auto& d = envelope.display;
    d.delay_max = synced ? stage_max_synced : delay_max_free;
    d.attack_max = d.hold_max = d.decay_max = d.release_max = synced ? stage_max_synced : stage_max_free;
    d.sustain_max = sustain_max;

    // Rebinding draws the synchronised or the free values; the editor drops its earlier bindings.
    envelope.set_type (dahdsr, prefix, -1);
    resized();
    return true;
}

void Env::post_fetch()
{
    UIComponent_AutoSection::post_fetch();
    envelope.set_type (dahdsr, prefix, -1);
}

void Env::layout_narrow_touch (std::vector<std::vector<float>> columns, juce::StringArray names,
                               std::vector<float> column_weights)
{
    // The last two columns are the trigger selectors' and the switches'; the stages come before.
    const auto switch_column = columns.back();
    const int switch_count = (int) switch_column.size(), trigger_count = (int) columns[columns.size() - 2].size();
    const int stage_count = names.size() - trigger_count - switch_count;
    const juce::StringArray stages (names.begin(), stage_count);
    const juce::StringArray trigger_names (names.begin() + stage_count, trigger_count);
    const juce::StringArray switch_names (names.begin() + stage_count + trigger_count, switch_count);
    columns.resize (columns.size() - 2);
    column_weights.resize (columns.size());

    // The trigger selectors stand side by side across the cell's foot, each wide enough for its
    // choice ("Mod in 1") beside its arrow, their boxes as low as in the wide layout's column; the
    // switches take a stage column's width beside the stages.
    auto area = layout_header();
    if (area.isEmpty())
        return;
    int trigger_height = 0;
    for (const auto& key : trigger_names)
        if (auto* c = dynamic_cast<qdk_gui::LabelMultiCombo*> (control_for ("/" + key)))
            trigger_height = juce::jmax (trigger_height, juce::jmin (selector_height (*c),
                                                                     c->get_combo().get_label_size() + narrow_trigger_box));
    auto triggers = area.removeFromBottom (juce::jmin (trigger_height, area.getHeight() / 2));
    area.removeFromBottom (narrow_row_gap);

    float stage_weight = 0.0f;
    for (auto w : column_weights)
        stage_weight += w;
    auto switches = area.removeFromRight (juce::roundToInt ((float) area.getWidth() / (stage_weight + 1.0f)));

    layout_grid_by_paths (columns, stages, column_weights, {10}, area);
    layout_grid_by_paths (std::vector<std::vector<float>> ((size_t) trigger_count, std::vector<float>{-1.0f}), trigger_names, {}, {},
                          triggers);
    layout_grid_by_paths ({switch_column}, switch_names, {}, {}, switches);
}

//============================================================================== look
void Env::show_line_colour()
{
    auto* settings = get_settings();
    const auto colour = settings != nullptr && !settings->colours.isEmpty()
                            ? juce::Colour ((juce::uint32) settings->colours[0])
                            : juce::Colour (default_line_colour);

    envelope.display.line_colour = colour;
    envelope.display.repaint();
}

void Env::lookAndFeelChanged()
{
    UIComponent_AutoSection::lookAndFeelChanged();
    show_line_colour();
}

void Env::resized()
{
    show_line_colour();

    const bool synced = is_synced();
    const bool touch = qdk_app::is_phone_or_tablet();
    // A stage over its curve (or the delay over the quantise switch). On a touch layout the curve
    // takes more of its column, so that its caption keeps a readable height over its slider.
    const std::vector<float> stage_and_curve =
        touch ? std::vector<float>{touch_stage_share, 1} : std::vector<float>{desktop_stage_share, 1};

    std::vector<std::vector<float>> columns;
    juce::StringArray names;

    if (os2)
    {
        columns.push_back (stage_and_curve);
        names.addArray ({"delay", "quantize"});
    }
    else
    {
        columns.push_back ({1});
        names.add ("delay");
    }

    columns.push_back (stage_and_curve);
    names.addArray ({"attack", "attackcurve"});
    columns.push_back ({1});
    names.add ("hold");
    columns.push_back (stage_and_curve);
    names.addArray ({"decay", "decaycurve"});
    columns.push_back ({1});
    names.add ("sustain");
    columns.push_back (stage_and_curve);
    names.addArray ({"release", "relcurve"});
    columns.push_back ({-1, -1, -1, -1});
    names.addArray ({"trig1", "trig2", "trig3", "trig4"});
    columns.push_back ({1, 1, 1, 1, 1});
    names.addArray ({"bpmsync", "legato", "loop", "free", "reset"});

    // On a touch layout the trigger selectors' column is wider, so that their choices read, and
    // the captions that do not fit the narrower stage columns take short names: the curves and the
    // quantise switch stand under the stage they belong to.
    std::vector<float> column_weights;
    if (touch)
    {
        column_weights.assign (columns.size(), 1.0f);
        column_weights[columns.size() - 2] = touch_trigger_column;
        // The quantise selector under the delay shows its choice whole.
        if (os2)
            column_weights[0] = touch_quantize_column;
        for (const auto& [key, short_name] :
             {std::pair{"/attackcurve", "Curve"}, std::pair{"/decaycurve", "Curve"}, std::pair{"/relcurve", "Curve"},
              std::pair{"/quantize", "Quant"}, std::pair{"/sustain", "Sus"}, std::pair{"/release", "Rel"},
              std::pair{"/releasesync", "Rel"}, std::pair{"/attack", "Att"}, std::pair{"/attacksync", "Att"},
              std::pair{"/decay", "Dec"}, std::pair{"/decaysync", "Dec"}})
            if (auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (control_for (key)))
                labelled->caption.set_name (short_name);
    }
    else
    {
        // On the desktop a curve's caption keeps a readable size, as its short name where its
        // column is too narrow for the whole caption: it stands under its stage.
        for (auto* key : {"/attackcurve", "/decaycurve", "/relcurve"})
            if (auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (control_for (key)))
            {
                qdk_gui::legible_text::mark (labelled->caption);
                labelled->caption.set_name ("Curve");
            }
    }

    if (touch && getWidth() < Zorva::UIComponent_Section::narrow_touch_width)
        layout_narrow_touch (columns, names, column_weights);
    else
        layout_grid_by_paths (columns, names, column_weights, {10});

    // The trigger selectors share their column's height: in the tall cells of the tablet's
    // three-row pages each stays as high as every other selector on the page, at the top of its share.
    for (auto* key : {"/trig1", "/trig2", "/trig3", "/trig4"})
        if (auto* c = qdk_app::is_phone_or_tablet() ? control_for (key) : nullptr)
            if (const int h = selector_height (*c); h > 0 && c->getHeight() > h)
                c->setSize (c->getWidth(), h);

    // The trigger selectors stand one on another: each caption's text keeps inside its border, clear
    // of the box above it, rather than filling the caption to its edge.
    for (auto* key : {"/trig1", "/trig2", "/trig3", "/trig4"})
        if (auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (control_for (key)))
        {
            auto& caption = labelled->caption;
            const int room = caption.getBorderSize().subtractedFrom (caption.getLocalBounds()).getHeight();
            if (room > 0 && caption.getFont().getHeight() > (float) room)
                caption.setFont (caption.getFont().withHeight ((float) room));
        }

    // Each tempo twin takes its time control's cell.
    for (size_t i = 0; i < std::size (time_keys); ++i)
        if (auto* twin = control_for (sync_keys[i]))
            if (auto* time = control_for (time_keys[i]))
                twin->setBounds (time->getBounds());

    // Every stage slider is as tall as the attack slider, also those without a curve below them.
    auto* attack = control_for ("/attack");
    const int r = attack != nullptr ? juce::jmax (0, attack->getHeight()) : 0;

    for (auto* key : {"/delay", "/hold", "/sustain", "/delaysync", "/holdsync"})
        if (auto* c = control_for (key))
            c->setSize (c->getWidth(), r);

    auto* settings = get_settings();
    const bool show_env = settings != nullptr && (bool) settings->get_setting_or ("show_env", false);
    const bool show_controls = settings != nullptr && (bool) settings->get_setting_or ("show_env_controls", false);

    std::vector<juce::Component*> stages;
    for (auto* key : synced ? synced_stages : free_stages)
        stages.push_back (control_for (key));

    const auto first = stages.front() != nullptr ? stages.front()->getBounds() : juce::Rectangle<int>();
    const int h = first.getHeight();

    if (h != 0)
    {
        const int editor_height = h - (show_controls ? editor_gap_above_strips : editor_gap_alone);

        for (auto* c : stages)
        {
            if (c == nullptr)
                continue;

            if (show_env && show_controls)
                c->setBounds (c->getX(), first.getY() + h - stage_strip_height, c->getWidth(), stage_strip_height);

            if (auto* slider = slider_of (c))
                slider->setSliderStyle (show_env ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);

            c->setVisible (!show_env || show_controls);
        }

        // Over the six stage columns. On a touch layout those columns are not all as wide as the
        // first: the editor ends with the release column rather than over the trigger selectors.
        int editor_width = 6 * first.getWidth() + editor_extra_width;
        if (touch && stages.back() != nullptr)
            editor_width = juce::jmax (0, stages.back()->getRight() - first.getX());
        envelope.setBounds (first.getX(), first.getY(), editor_width, editor_height);
        envelope.setInterceptsMouseClicks (false, true);
    }

    envelope.setVisible (show_env);

    // Each caption fits its own column; on a touch layout a row of captions in as many sizes as
    // columns looks ragged, so the stages' row, and the row of curves under it, read at one size.
    if (touch)
    {
        const auto& stage_keys = synced ? synced_stages : free_stages;
        equalise_caption_fonts ({std::begin (stage_keys), std::end (stage_keys)});
        equalise_caption_fonts ({"/quantize", "/attackcurve", "/decaycurve", "/relcurve"});
    }
}

void Env::equalise_caption_fonts (const std::vector<const char*>& keys)
{
    // The size each caption fits at with its own text, and with its short name where it has one
    // (the look-and-feel draws the short name where the text does not fit).
    std::vector<qdk_gui::LabeledControl*> row;
    float shortened = 0.0f;

    for (auto* key : keys)
        if (auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (control_for (key));
            labelled != nullptr && labelled->isVisible() && labelled->caption.isVisible() &&
            labelled->caption.getHeight() > 0)
        {
            const auto& caption = labelled->caption;
            const float long_fit = labelled->caption_fit (caption.getText());
            const float short_fit =
                caption.name.isNotEmpty() ? juce::jmax (long_fit, labelled->caption_fit (caption.name)) : long_fit;
            shortened = row.empty() ? short_fit : juce::jmin (shortened, short_fit);
            row.push_back (labelled);
        }

    // The row reads at the largest size every caption fits, each in its whole text where that fits
    // and else in its short name.
    const float size = shortened;

    for (auto* labelled : row)
        if (labelled->caption.getFont().getHeight() != size)
            labelled->caption.setFont (labelled->caption.getFont().withHeight (size));
}
} // namespace qdk_vx::Zorva
