#include "editions/zorva/panels/LFO.h"

#include "app/ProcessFlags.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr int controls_without_os2 = 78, controls_with_os2 = 80;
constexpr int step_editor_gap = 5;
constexpr float bottom_row_max_height = 20.0f, bottom_row_margin_top = 2.0f, quantize_margin_right = 2.0f;
/** On a touch layout the selectors stand two side by side in half of the panel, so that each keeps
    the height of a readable caption over a box wide enough for its longest choice ("Pulse 27%");
    the knobs, in two rows of three, keep the other half.
*/
constexpr float selectors_share_touch = 1.0f, knobs_share_touch = 1.0f, selectors_share = 1.0f, knobs_share = 4.0f;

bool on_message_thread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}
} // namespace

LFO::LFO (qdk_gui::SynthMain_Interface& owner_in, int instance_index)
    : UIComponent_AutoSection (owner_in, "/lfo", instance_index, instance_count, "LFO", section_id_first,
                               qdk_gui::auto_section_options_init())
{
    step_button.setButtonText ("S");

    add_controls (prefix, os2 ? controls_with_os2 : controls_without_os2);

    addChildComponent (step_button);
    addChildComponent (step_editor);

    step_editor.set_range (step_min, step_max);
    step_editor.panel.shade_by_height = false; // one opacity for every bar
    step_editor.add_listener (this);

    step_button.setClickingTogglesState (true);
    step_button.addListener (this);

    preset_section_id = section_id_first;

    // Beside the instance buttons of a tablet's narrower cell the title reads without its number,
    // which the lit instance button shows.
    Edition_Header::set_short_title (*this, "LFO");

    wave_parameter = get_parameter ("/wave");
    bpm_sync_parameter = get_parameter ("/bpmsync");
    num_steps_parameter = get_parameter ("/numsteps");

    // Held so that they go with the panel. The value callbacks check that the panel is still there:
    // a change made on another thread reaches them later, on the message thread.
    juce::Component::SafePointer<LFO> safe (this);
    auto bound = [safe] (bool (LFO::*fn) (int))
    { return [safe, fn] (int v) { return safe != nullptr ? (safe.getComponent()->*fn) (v) : true; }; };

    if (bpm_sync_parameter != nullptr)
        callbacks.add_value (*bpm_sync_parameter, bound (&LFO::bpm_sync_changed), true);
    if (wave_parameter != nullptr)
        callbacks.add_value (*wave_parameter, bound (&LFO::wave_changed), true);
    if (num_steps_parameter != nullptr)
        callbacks.add_value (*num_steps_parameter, bound (&LFO::num_steps_changed), true);

    for (int i = 0; i < step_count; ++i)
    {
        auto* p = get_parameter ("/step" + juce::String (i + 1));
        step_parameters[(size_t) i] = p;

        if (p == nullptr)
            continue;

        // The instrument's values, on the thread that decoded them. The set takes the callback off
        // before the panel goes and waits for a call under way, so this pointer stays good.
        callbacks.add_display (*p, [this, i] (int v) { return step_changed (i, v); });

        // Every other change of a step (a fetch, the section's Init, Rand or paste) and the
        // patch as it is now.
        callbacks.add_value (
            *p, [safe, i] (int v) { return safe != nullptr ? safe.getComponent()->step_changed (i, v) : true; }, true);
    }
}

LFO::~LFO()
{
    callbacks.clear();
    step_editor.remove_listener (this);
    step_button.removeListener (this);
}

juce::Component* LFO::control_for (const juce::String& key)
{
    auto* p = get_parameter (key);
    const int i = p != nullptr ? parameters.indexOf (p) : -1;
    return i >= 0 ? controls[i] : nullptr;
}

//============================================================================== commands
int LFO::step_command (int index, int value)
{
    return command_step_first + (step_max - step_min) / 2 + command_step_stride * index +
           juce::jlimit (step_min, step_max, value);
}

void LFO::send_command (int id)
{
    if (on_message_thread())
        handleCommandMessage (id);
    else
        postCommandMessage (id);
}

bool LFO::bpm_sync_changed (int value)
{
    synced = value != 0;
    send_command (command_enable);
    return true;
}

bool LFO::wave_changed (int value)
{
    step_wave = value == step_wave_value;
    step_mode = false;
    send_command (command_wave);
    return true;
}

bool LFO::num_steps_changed (int)
{
    send_command (command_step_count);
    return true;
}

bool LFO::step_changed (int index, int value)
{
    // The value is the step's own (-512 to 512), as the parameter stores it: it is not converted again.
    if (juce::isPositiveAndBelow (index, step_count))
        send_command (step_command (index, value));
    return true;
}

void LFO::refresh_steps()
{
    std::vector<int> values ((size_t) step_count, 0);
    for (int i = 0; i < step_count; ++i)
        if (auto* p = step_parameters[(size_t) i])
            values[(size_t) i] = juce::jlimit (step_min, step_max, p->get_value());
    for (int i = 0; i < step_count; ++i)
        step_editor.set_step (i, values[(size_t) i] - step_min);
}

void LFO::handleCommandMessage (int id)
{
    if (id >= command_step_first)
    {
        const int k = id - command_step_first;
        const int index = k / command_step_stride;

        if (index < step_count)
            step_editor.set_step (index, k % command_step_stride);
        return;
    }

    switch (id)
    {
        case command_enable:
            enable();
            return;

        case command_wave:
            step_button.setToggleState (false, juce::dontSendNotification);
            resized();
            enable();
            return;

        case command_step_count:
        {
            const int n = num_steps_parameter != nullptr ? num_steps_parameter->get_value() : 0;

            if (n != 0)
                step_editor.create_value_labels (n);

            // Only the first count, at construction, may bring value labels; later ones remove them.
            step_editor.labels_allowed = false;
            step_editor.resized();
            return;
        }

        default:
            // The section's own commands, its dirty refresh posted from the MIDI thread among them.
            UIComponent_AutoSection::handleCommandMessage (id);
            return;
    }
}

void LFO::enable()
{
    const bool in_steps = step_mode, sync = synced, wave = step_wave;

    auto show = [this] (const juce::String& key, bool visible)
    {
        if (auto* c = control_for (key))
            c->setVisible (visible);
    };

    for (auto* key : {"/delay", "/fadein", "/rate"})
        show (key, !sync && !in_steps);
    for (auto* key : {"/delaysync", "/fadeinsync", "/ratesync"})
        show (key, sync && !in_steps);
    for (auto* key : {"/phase", "/smooth", "/level"})
        show (key, !in_steps);

    // The step controls have no place of their own: the step editor stands in for them.
    for (int i = 1; i <= step_count; ++i)
        show ("/step" + juce::String (i), in_steps);

    step_button.setVisible (wave);
    show ("/numsteps", wave);
    step_editor.setVisible (in_steps);

    if (os2)
        show ("/semilock", wave);
}

void LFO::buttonClicked (juce::Button* button)
{
    UIComponent_AutoSection::buttonClicked (button);

    if (button == &step_button)
    {
        step_mode = step_button.getToggleState();
        resized();
        enable();
    }
}

void LFO::step_value_changed (qdk_gui::MultiSlider&, int index, int raw)
{
    step_moved (index, raw);
}

void LFO::step_moved (int index, int bar)
{
    if (!juce::isPositiveAndBelow (index, step_count))
        return;

    // The editor already shows the drag; the move takes the road of any control's move.
    if (auto* p = step_parameters[(size_t) index])
        control_moved (p->index, bar + step_min, true);
}

//============================================================================== layout
void LFO::resized()
{
    const auto content = layout_header();
    const bool wave = step_wave;

    auto item = [] (juce::Component* c)
    { return c != nullptr ? juce::FlexItem (*c).withFlex (1.0f) : juce::FlexItem().withFlex (1.0f); };

    juce::FlexBox bpm_row, knobs, left, steps_row, quantize_row, outer;
    knobs.flexDirection = juce::FlexBox::Direction::row;
    bpm_row.flexDirection = juce::FlexBox::Direction::row;
    steps_row.flexDirection = juce::FlexBox::Direction::row;
    quantize_row.flexDirection = juce::FlexBox::Direction::row;
    left.flexDirection = juce::FlexBox::Direction::column;
    outer.flexDirection = juce::FlexBox::Direction::row;

    bpm_row.items.add (item (control_for ("/bpmsync")));
    if (os2 && wave)
        bpm_row.items.add (item (control_for ("/semilock")));
    else if (!os2)
        bpm_row.items.add (item (control_for ("/oneshot")));

    const bool touch = qdk_app::is_phone_or_tablet();

    // Touch: the knobs in two rows of three, each wide enough for its caption.
    std::array<juce::FlexBox, 2> knob_rows;
    if (touch)
        knobs.flexDirection = juce::FlexBox::Direction::column;
    int k = 0;
    for (auto* key : {"/delay", "/fadein", "/rate", "/phase", "/smooth", "/level"})
    {
        if (touch)
            knob_rows[(size_t) (k++ / 3)].items.add (item (control_for (key)));
        else
            knobs.items.add (item (control_for (key)));
    }
    if (touch)
        for (auto& r : knob_rows)
            knobs.items.add (juce::FlexItem (r).withFlex (1.0f));

    // Touch: the wave beside the trigger sync, the quantise beside the one-shot switch.
    juce::FlexBox first_row;
    first_row.flexDirection = juce::FlexBox::Direction::row;
    if (touch)
    {
        first_row.items.add (item (control_for ("/wave")).withMargin ({0, quantize_margin_right, 0, 0}));
        first_row.items.add (item (control_for ("/trigsync")));
        left.items.add (juce::FlexItem (first_row).withFlex (1.0f));
    }
    else
        left.items.add (item (control_for ("/wave")));

    if (wave)
    {
        steps_row.items.add (item (control_for ("/numsteps")).withFlex (2.0f));
        steps_row.items.add (item (&step_button));
        left.items.add (juce::FlexItem (steps_row).withFlex (1.0f));
    }

    if (!touch)
        left.items.add (item (control_for ("/trigsync")).withFlex (wave || os2 ? 1.0f : 2.0f));

    const auto quantize = item (control_for ("/quantize")).withMargin ({0, quantize_margin_right, 0, 0});

    if (os2 && (wave || touch))
    {
        quantize_row.items.add (quantize);
        quantize_row.items.add (item (control_for ("/oneshot")));
        left.items.add (juce::FlexItem (quantize_row).withFlex (1.0f));
    }
    else if (os2)
    {
        left.items.add (quantize);
        left.items.add (item (control_for ("/oneshot")));
    }

    left.items.add (juce::FlexItem (bpm_row)
                        .withFlex (1.0f)
                        .withMaxHeight (bottom_row_max_height)
                        .withMargin ({bottom_row_margin_top, 0, 0, 0}));

    outer.items.add (juce::FlexItem (left).withFlex (touch ? selectors_share_touch : selectors_share));
    outer.items.add (juce::FlexItem (knobs).withFlex (touch ? knobs_share_touch : knobs_share));
    outer.performLayout (content);

    // On a touch layout the selectors keep a selector's height at the top of their cells, so that
    // their boxes draw their choices at the size of every other selector on the page.
    if (touch)
        for (auto* key : {"/wave", "/trigsync", "/quantize", "/oneshot"})
            if (auto* c = control_for (key))
                if (const int h = selector_height (*c); h > 0 && c->getHeight() > h)
                    c->setSize (c->getWidth(), h);

    // The tempo twins take their time controls' cells.
    for (const auto& [twin, time] :
         {std::pair ("/ratesync", "/rate"), std::pair ("/delaysync", "/delay"), std::pair ("/fadeinsync", "/fadein")})
        if (auto* t = control_for (twin))
            if (auto* c = control_for (time))
                t->setBounds (c->getBounds());

    // The step editor starts right of the selectors' column.
    int column_right = content.getX();
    for (auto* key : {"/wave", "/trigsync"})
        if (auto* c = control_for (key); c != nullptr && (touch || juce::String (key) == "/wave"))
            column_right = juce::jmax (column_right, c->getRight());
    const int x = column_right + step_editor_gap;
    step_editor.setBounds (x, content.getY(), juce::jmax (0, content.getRight() - x), content.getHeight());
    step_editor.panel.bar_colour = header_colour;
    step_editor.panel.recompute_bars();
    step_editor.panel.repaint();
}
} // namespace qdk_vx::Zorva
