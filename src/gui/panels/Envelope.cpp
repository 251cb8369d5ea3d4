/*
 * Connects the drawing of one envelope to the parameters under a path prefix. A parameter change
 * passes from its bound callback to the message thread, through a gate and into a field of
 * `display`, which is then repainted. A drag goes the other way: the display reports a value and
 * the slider of the matching parameter is moved, so that the change comes back by the first route.
 * set_type fixes the prefix and the bindings, so nothing is connected before it has run.
 */
#include "gui/panels/Envelope.h"

#include "gui/controls/LabeledControl.h"
#include "gui/controls/MySlider.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
// Asking creates no message manager as a side effect. Without one the answer is false.
bool on_message_thread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

/** The slider that edits a parameter: the inner slider of a labelled control, or the slider itself. */
juce::Slider* slider_of (juce::Component* control)
{
    // The control interface is tried first, because a labelled control need not be a slider
    // itself.
    if (auto* bound = dynamic_cast<qdk_midi::Parameter::Control_Interface*> (control))
        return bound->get_slider();
    return dynamic_cast<juce::Slider*> (control);
}
} // namespace

// Sustain (3) with value 100 gives 3 * 1024 + 100 = 3172. Attack level (5) with value 1024 needs
// the wide form: flag + 5 * 2^20 + 1024. Narrow ids end at 8 * 1024 + 1023 = 9215 and wide
// payloads stay below 9 * 2^20, so neither can disturb the flag's bit.
std::optional<int> Envelope::command_id (int code, int value)
{
    if (code < code_attack || code > code_delay || value < 0 || value >= wide_value_span)
        return std::nullopt;
    if (value < command_value_span)
        return code * command_value_span + value;
    return wide_command_flag + code * wide_value_span + value;
}

Envelope::Envelope (qdk_midi::Parameters* parameters_in)
    : UIComponent_Base ("Envelope")
    , display (parameters_in)
    , parameters (parameters_in)
{
    // The display keeps a plain pointer to its listener; as a member it cannot outlive this
    // envelope.
    display.listener = this;
}

Envelope::~Envelope() = default;

juce::String Envelope::path_of (const juce::String& suffix) const
{
    return prefix + suffix;
}

// Null stands for a missing parameter list as well as for an unknown path, and callers treat both
// as a stage without a parameter.
qdk_midi::Parameter* Envelope::find (const juce::String& suffix) const
{
    return parameters != nullptr ? parameters->find_param (path_of (suffix)) : nullptr;
}

// Without an owner the times count as free, not synchronised.
bool Envelope::synced() const
{
    return owner_listener != nullptr && owner_listener->is_synced();
}

// The gate is tested when a value arrives, not when it is bound. While synced, a change of
// "/attack" is dropped here and one of "/attacksync" gets through.
void Envelope::apply_value (Gate gate, const std::function<void (Envelope&, int)>& apply, int value)
{
    if ((gate == Gate::time && synced()) || (gate == Gate::sync && !synced()))
        return;
    apply (*this, value);
}

bool Envelope::bind (const juce::String& suffix, Gate gate, std::function<void (Envelope&, int)> apply)
{
    auto* p = find (suffix);
    if (p == nullptr)
        return false;

    juce::Component::SafePointer<Envelope> safe (this);

    // The parameter may run a copy of the callback after this envelope is gone, and may run it on
    // another thread: both are caught here.
    auto callback = [safe, gate, apply] (int value)
    {
        run_on_message_thread (safe, [gate, apply, value] (Envelope& e) { e.apply_value (gate, apply, value); });
        return true;
    };

    bindings.add (*p, callback, true);
    return true;
}

void Envelope::set_type (int type, const juce::String& prefix_in, int)
{
    // The prefix comes before the binding because find() builds its paths from it. display.synced
    // is only a snapshot of the owner's answer, so owner_listener must be set before this call.
    prefix = prefix_in;
    display.prefix = prefix_in;
    display.synced = synced();
    display.set_type (type);
    display.setVisible (true);
    addAndMakeVisible (display);

    // Owners call this again on every sync change: the earlier callbacks go first, so they do not
    // pile up on the parameters.
    bindings.clear();

    using D = EnvelopeDisplay;
    // A curve value of 32 becomes 0.5. The division must yield a double, since that type picks the
    // curve overload of update_env: the code tables overlap, and an int with code 0 would write
    // the attack time instead.
    auto value = [] (int code) { return [code] (Envelope& e, int v) { e.update_env (code, v); }; };
    auto curve = [] (int code) { return [code] (Envelope& e, int v) { e.update_env (code, (double) v / 64.0); }; };

    // Both twins write the same display field under one code; their gates are opposites, so just
    // one of them gets through at a time.
    auto bind_time = [&] (const char* suffix, const char* sync_suffix, int code)
    {
        bind (suffix, Gate::time, value (code));
        bind (sync_suffix, Gate::sync, value (code));
    };

    const bool adsr_family = type == D::ADSR || type == D::DAHDSR;

    if (type == D::DAHDSR)
        bind_time ("/delay", "/delaysync", code_delay);

    if (adsr_family)
    {
        bind_time ("/attack", "/attacksync", code_attack);
        bind ("/attackcurve", Gate::always, curve (curve_attack));
    }

    if (type == D::A_AD_DSR)
    {
        bind ("/attacklevel", Gate::always, value (code_attack_level));
        bind ("/adtime", Gate::always, value (code_ad_time));
        bind ("/adlevel", Gate::always, value (code_ad_level));
    }

    if (type == D::DAHDSR)
        bind_time ("/hold", "/holdsync", code_hold);

    if (adsr_family)
    {
        bind_time ("/decay", "/decaysync", code_decay);
        bind ("/decaycurve", Gate::always, curve (curve_decay));
        bind ("/sustain", Gate::always, value (code_sustain));
        bind_time ("/release", "/releasesync", code_release);
        bind ("/relcurve", Gate::always, curve (curve_release));
    }

    // The size is the same, but the new prefix may lead to other controls, which need their label
    // height set.
    resized();
}

//============================================================================== values
void Envelope::write_value (int code, int value)
{
    const double v = value;
    switch (code)
    {
        case code_attack:
            display.attack = v;
            break;
        case code_hold:
            display.hold = v;
            break;
        case code_decay:
            display.decay = v;
            break;
        case code_sustain:
            display.sustain = v;
            break;
        case code_release:
            display.release = v;
            break;
        case code_attack_level:
            display.attack_level = v;
            break;
        case code_ad_level:
            display.ad_level = v;
            break;
        case code_ad_time:
            display.ad_time = v;
            break;
        case code_delay:
            display.delay = v;
            break;
        default:
            return;
    }
    display.repaint();
}

void Envelope::write_curve (int curve_code, double value)
{
    switch (curve_code)
    {
        case curve_attack:
            display.attack_curve = value;
            break;
        case curve_decay:
            display.decay_curve = value;
            break;
        case curve_release:
            display.release_curve = value;
            break;
        default:
            return;
    }
    display.repaint();
}

// On the message thread the write is done before this returns. Otherwise getComponent() is asked
// only after the hop, because an envelope alive when the message was posted may be gone when it
// runs.
void Envelope::run_on_message_thread (juce::Component::SafePointer<Envelope> safe,
                                      std::function<void (Envelope&)> write)
{
    if (on_message_thread())
    {
        if (auto* self = safe.getComponent())
            write (*self);
        return;
    }

    juce::MessageManager::callAsync (
        [safe, write = std::move (write)]
        {
            if (auto* self = safe.getComponent())
                write (*self);
        });
}

// The safe pointer is made from `this` here, so a caller on another thread must know that the
// envelope still exists at the time of the call; it may go afterwards.
void Envelope::update_env (int code, int value)
{
    run_on_message_thread (this, [code, value] (Envelope& e) { e.write_value (code, value); });
}

void Envelope::update_env (int curve_code, double value)
{
    run_on_message_thread (this, [curve_code, value] (Envelope& e) { e.write_curve (curve_code, value); });
}

// Reverses command_id: 3172 / 1024 is code 3, with value 100 as the remainder. Negative ids are
// refused first, since division would turn them into negative codes and values.
void Envelope::handleCommandMessage (int id)
{
    if (id < 0)
        return;

    // For an id that is not negative, a set flag bit means it is at least as large as the flag, so
    // the rest cannot fall below 0. A rest of 5 * 2^20 + 1024 gives code 5 and value 1024.
    if ((id & wide_command_flag) != 0)
    {
        const int rest = id - wide_command_flag;
        update_env (rest / wide_value_span, rest % wide_value_span);
        return;
    }

    update_env (id / command_value_span, id % command_value_span);
}

//============================================================================== framework
void Envelope::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (tint_colour));
}

void Envelope::resized()
{
    display.setBounds (0, 0, getWidth(), getHeight());

    for (const auto* suffix : {"/delay", "/delaysync", "/attack", "/attacksync", "/attacklevel", "/holdsync", "/decay",
                               "/decaysync", "/adtime", "/adlevel", "/sustain", "/release", "/releasesync"})
    {
        auto* p = find (suffix);
        if (p == nullptr)
            continue;

        // The bound control is either the slider itself or a labelled control around one; a null
        // or other control fails both casts and is left alone.
        if (auto* slider = dynamic_cast<MySlider*> (p->control))
            slider->set_label_font_height (label_height);
        else if (auto* labelled = dynamic_cast<LabelSlider*> (p->control))
            labelled->get_slider_ref().set_label_font_height (label_height);
    }
}

//============================================================================== drags
bool Envelope::move_slider (const juce::String& suffix, int value)
{
    auto* p = find (suffix);
    if (p == nullptr)
        return false;

    // The slider's own listener (its panel) sends the move on like any slider move; the
    // parameter's callback then redraws the display.
    if (auto* slider = slider_of (p->control))
        slider->setValue ((double) value, juce::sendNotificationSync);

    return true;
}

void Envelope::move_time_slider (const juce::String& suffix, int value)
{
    // While the times follow the tempo the handle shows the synchronised twin, and its range: the
    // drag edits that twin and leaves the hidden free time as the user set it.
    move_slider (synced() ? suffix + EnvelopeDisplay::sync_suffix : suffix, value);
}

void Envelope::delay_changed (int value)
{
    move_time_slider ("/delay", value);
}

void Envelope::attack_changed (int value)
{
    move_time_slider ("/attack", value);
}

// False, when the envelope has no such parameter, turns the vertical drag into a time drag.
bool Envelope::attack_level_changed (int value)
{
    return move_slider ("/attacklevel", value);
}

// Bypasses move_time_slider because this time has no synchronised twin; it is bound with
// Gate::always.
void Envelope::ad_time_changed (int value)
{
    move_slider ("/adtime", value);
}

bool Envelope::ad_level_changed (int value)
{
    return move_slider ("/adlevel", value);
}

void Envelope::hold_changed (int value)
{
    move_time_slider ("/hold", value);
}

void Envelope::decay_changed (int value)
{
    move_time_slider ("/decay", value);
}

// A level does not follow the tempo, so the same slider is moved whether synced or not.
void Envelope::sustain_changed (int value)
{
    move_slider ("/sustain", value);
}

void Envelope::release_changed (int value)
{
    move_time_slider ("/release", value);
}
} // namespace qdk_gui
