/*
 * Implements a push, toggle and option button on top of the framework's text button, together with
 * two smaller variants that add selection or long-press handling to framework buttons. A press
 * runs through a fixed chain (host gesture, mapping menu, press callback, alternative click,
 * mapping selection, long press, state entry), and an early exit marks the release as consumed so
 * that no click follows. The resting caption is kept apart from the caption on show, which lets
 * hover and modifier keys swap it temporarily. Flashing buttons share one static phase, driven by
 * the timer of whichever button currently owns it.
 */
#include "gui/controls/MyTextButton.h"

#include "app/AppState.h"
#include "app/Mapping_Interface.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/MyLabel.h"

#include <algorithm>
#include <vector>

namespace qdk_gui
{
namespace
{
using Mapping = qdk_app::Mapping_Interface;

// The message id of the framework button's own posted click (triggerClick); it must still reach
// the button, or a posted click would be taken for one of our text-colour commands.
constexpr int framework_click_message_id = 0x2f3f4f99;

// Used by handleCommandMessage() for non-zero ids. The framework reads the value as ARGB, so the
// leading byte makes the colour half transparent.
constexpr juce::uint32 command_text_colour = 0x80800080;
// Divides the stored colour once flashing ends: a channel of 200 comes back as 142.
constexpr float flash_off_darkening = 1.4f;
constexpr float overlay_corner = 5.0f;
constexpr int no_overlay_mode = 6;
constexpr const char* trigger_up_and_down = "trigger_up_and_down";

// The level in hundredths, so that ten rises land exactly on the top: summed float tenths fall
// short of 1 and would take an eleventh tick.
constexpr int level_top = 100;
// The phase is asymmetric: ten ticks rise from 0 to 100, then three fall through 65 and 30 to 0,
// because 30 - 35 is clamped. A full cycle is 13 ticks, or 1.3 s at the 100 ms period.
constexpr int level_rise = 10;
constexpr int level_fall = 35;

/** The one flash phase of the program. Message thread only. */
struct Flash_State
{
    // Raw pointers that are not owned. A button must leave the list before it dies, since each
    // tick dereferences every entry.
    std::vector<MyTextButton*> buttons;
    // Not reset when the last button leaves, so the next flash climbs from whatever level was
    // left.
    int level = 0;
    bool rising = true;
    // True exactly while one button has owns_flash_timer set.
    bool timer_running = false;
};

Flash_State& flash_state()
{
    static Flash_State state;
    return state;
}

// Scales the colour channels and keeps alpha. The cast truncates and does not clamp, so the factor
// has to keep every channel within 0..255.
juce::Colour scaled_rgb (juce::Colour c, float factor)
{
    auto f = [factor] (juce::uint8 v) { return (juce::uint8) ((float) v * factor); };
    return juce::Colour (f (c.getRed()), f (c.getGreen()), f (c.getBlue()), c.getAlpha());
}
} // namespace

// The name doubles as the first resting caption, held in text so that temporary captions can be
// undone.
MyTextButton::MyTextButton (const juce::String& name)
    : juce::TextButton (name)
    , text (name)
{
    setWantsKeyboardFocus (true);
}

MyTextButton::MyTextButton (const juce::String& name, const juce::String& control_name)
    : MyTextButton (name)
{
    set_name (control_name);
}

MyTextButton::~MyTextButton()
{
    // The shared timer must never tick a destroyed button: leave the list and hand the timer on.
    leave_flash_list();
}

// Weighs the channels by perceived brightness and ignores alpha: pure green gives 0.587 and so
// black text, pure red gives 0.299 and so white. Exactly one half still counts as dark.
juce::Colour MyTextButton::contrast_colour (juce::Colour c)
{
    const float brightness = 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue();
    return brightness <= 0.5f ? juce::Colours::white : juce::Colours::black;
}

// Changes the resting caption, the one mouseExit() and released modifier keys return to.
// show_caption() alone changes only what is on display.
void MyTextButton::set_text (const juce::String& t)
{
    text = t;
    show_caption (t);
}

// The background colour tells the user that another caption exists. It is skipped on phones and
// tablets, where the hover and modifier handlers never show these captions. stored_colour is left
// alone, so ending a flash replaces this background.
void MyTextButton::set_shift_text (const juce::String& t)
{
    shift_text = t;
    if (!qdk_app::is_phone_or_tablet())
        setColour (buttonColourId, juce::Colour (alt_caption_button_colour));
}

void MyTextButton::set_ctrl_text (const juce::String& t)
{
    ctrl_text = t;
    if (!qdk_app::is_phone_or_tablet())
        setColour (buttonColourId, juce::Colour (alt_caption_button_colour));
}

void MyTextButton::set_shift_ctrl_text (const juce::String& t)
{
    shift_ctrl_text = t;
    if (!qdk_app::is_phone_or_tablet())
        setColour (buttonColourId, juce::Colour (alt_caption_button_colour));
}

// Chooses the most specific caption that is set. With Shift and Ctrl held the order is
// shift_ctrl_text, shift_text, ctrl_text, so a button with only a Ctrl caption still shows it
// while Shift is down too.
juce::String MyTextButton::caption_for (juce::ModifierKeys mods) const
{
    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown();
    if (shift)
    {
        if (ctrl && shift_ctrl_text.isNotEmpty())
            return shift_ctrl_text;
        if (shift_text.isNotEmpty())
            return shift_text;
    }
    if (ctrl && ctrl_text.isNotEmpty())
        return ctrl_text;
    return {};
}

// Makes the button two-state, with captions[0] for off and captions[1] for on. An empty list still
// leaves it toggling but removes the click handler, so the caption then stays as it is.
void MyTextButton::set_toggle (const juce::StringArray& captions)
{
    toggle_captions_active = true;
    setClickingTogglesState (true);
    toggle_captions = captions;

    if (captions.isEmpty())
    {
        onClick = nullptr;
        return;
    }

    show_caption (toggle_captions[getToggleState() ? 1 : 0]);
    // Reads the member list rather than a copy. The framework flips the toggle state before
    // calling onClick, so the caption matches the new state.
    onClick = [this] { show_caption (toggle_captions[getToggleState() ? 1 : 0]); };
}

// Turns the button into one that steps through a list of captions, one per click. The colours are
// applied before the comparison with the old list, so a repeated call can still recolour the
// button.
void MyTextButton::set_options (const juce::StringArray& options, std::function<void (int)> on_change,
                                bool apply_colour, std::function<bool (bool)> veto)
{
    toggle_captions_active = false;
    setClickingTogglesState (false);

    if (apply_colour)
    {
        setColour (buttonColourId, stored_colour);
        setColour (textColourOffId, contrast_colour (stored_colour));
    }

    // The same list again keeps the current option and callback.
    if (options == option_texts)
        return;

    option_texts = options;
    // A new list starts at its first option without calling on_change; only clicks report.
    option_index = 0;
    on_option = std::move (on_change);
    show_caption (options.isEmpty() ? juce::String() : options[0]);

    if (options.isEmpty())
    {
        onClick = nullptr;
        return;
    }

    onClick = [this, veto]
    {
        // The veto is asked before anything changes; when it returns false, the index, caption and
        // callback are all left alone.
        if (veto && !veto (getToggleState()))
            return;
        // Wraps at the end: with three options, index 2 goes to 3 % 3 = 0. The list cannot be
        // empty here, because setting an empty one removes this handler.
        option_index = (option_index + 1) % option_texts.size();
        show_caption (option_texts[option_index]);
        // Called last, so the listener already finds the new index and caption in place.
        if (on_option)
            on_option (option_index);
    };
}

// Without an application or its state, an earlier key stays in force.
void MyTextButton::set_state_key (qdk_app::AudioApp_Interface* application, const juce::String& key)
{
    if (application == nullptr || application->get_app_state() == nullptr)
        return;

    app = application;
    application->get_app_state()->reset_counter (key);
    state_key = key;
}

// Mirrors the press as 1 and the release as 0. Does nothing until set_state_key() has succeeded.
void MyTextButton::set_state_entry (int value)
{
    auto* application = state_key.isNotEmpty() ? get_app() : nullptr;
    if (application != nullptr && application->get_app_state() != nullptr)
        application->get_app_state()->set_counter_if_present (state_key, value);
}

void MyTextButton::set_colour (juce::Colour colour, bool darken_off, float amount)
{
    stored_colour = colour;
    // Makes the end of a flash restore a darkened colour. A caller that wants the full stored
    // colour back has to set the flag after this call.
    keep_stored_colour = false;
    setColour (buttonOnColourId, colour);
    setColour (textColourOnId, contrast_colour (colour));

    if (darken_off)
    {
        const auto off = scaled_rgb (colour, 1.0f / (1.0f + amount));
        setColour (buttonColourId, off);
        setColour (textColourOffId, contrast_colour (off));
    }
}

// Rewrites the resting caption from the lists. An index of -1 means the current toggle state;
// otherwise option texts take precedence over toggle captions. option_index is not moved.
void MyTextButton::refresh_caption (int index)
{
    if (toggle_captions.isEmpty() && option_texts.isEmpty())
        return;

    if (index != -1 && !option_texts.isEmpty())
    {
        set_text (option_texts[index]);
        return;
    }

    // An option button without toggle captions keeps its caption rather than going blank.
    if (toggle_captions.isEmpty())
        return;

    if (index == -1)
        index = getToggleState() ? 1 : 0;
    // Any index other than 0 selects the second caption.
    set_text (toggle_captions[index != 0 ? 1 : 0]);
}

void MyTextButton::set_flash (bool on, juce::Colour colour, float maximum, float scale)
{
    auto& state = flash_state();
    if (on)
    {
        // A repeated start keeps the running colour and strength; to change them, switch the flash
        // off first.
        if (flashing)
            return;
        if (!state.timer_running)
        {
            // The first flashing button starts the timer and so becomes its owner; later ones join
            // the phase already running.
            state.rising = true;
            start_flash_timer();
        }
        flash_alpha = scale;
        flash_level = maximum;
        flash_colour = colour;
        flashing = true;
        state.buttons.push_back (this);
        return;
    }

    // Leaves the list before restoring the colour, so that no later tick paints over it.
    leave_flash_list();

    // The default colour stands for "none given", which is why transparent black cannot be asked
    // for here.
    if (colour != juce::Colour())
        setColour (buttonColourId, colour);
    else if (keep_stored_colour)
        setColour (buttonColourId, stored_colour);
    else
        setColour (buttonColourId, scaled_rgb (stored_colour, 1.0f / flash_off_darkening));
}

// Harmless for a button that is not flashing: nothing is erased and no timer is owned.
void MyTextButton::leave_flash_list()
{
    auto& state = flash_state();
    auto& list = state.buttons;
    list.erase (std::remove (list.begin(), list.end(), this), list.end());
    flashing = false;

    if (!owns_flash_timer)
        return;

    // The ownership is given up before the next button takes over, and this button is already out
    // of the list, so front() is a different one. With an empty list the timer stays stopped until
    // the next set_flash().
    stopTimer (flash_timer_id);
    owns_flash_timer = false;
    state.timer_running = false;
    if (!list.empty())
        list.front()->start_flash_timer();
}

// Also called on another button during a hand-over, so the flags and the timer always belong to
// the same object.
void MyTextButton::start_flash_timer()
{
    owns_flash_timer = true;
    flash_state().timer_running = true;
    startTimer (flash_timer_id, flash_period_ms);
}

// Advances the shared phase once and then recolours every flashing button, which keeps them in
// step. Only the owner's timer calls it.
void MyTextButton::flash_tick()
{
    auto& state = flash_state();
    if (state.rising)
    {
        state.level += level_rise;
        if (state.level >= level_top)
        {
            state.level = level_top;
            state.rising = false;
        }
    }
    else
    {
        state.level -= level_fall;
        if (state.level <= 0)
        {
            state.level = 0;
            state.rising = true;
        }
    }

    const float level = (float) state.level / (float) level_top;
    for (auto* b : state.buttons)
    {
        const float v = level * b->flash_level;
        // Dividing by flash_level returns v to the 0..1 phase before flash_alpha scales it; the
        // check also avoids dividing by zero. At level 50 with maximum 1 and scale 0.8, e is 0.4
        // and the alpha becomes 102.
        const float e =
            (v < 0.0f || v > b->flash_level || b->flash_level <= 0.0f) ? 0.0f : v / b->flash_level * b->flash_alpha;
        const int a = e <= 0.0f ? 0 : (e >= 1.0f ? 255 : juce::roundToInt (e * 255.0f));
        // The computed alpha replaces the flash colour's own. The cast selects the 0..255 overload
        // of withAlpha() instead of the 0..1 float one.
        b->setColour (buttonColourId, b->flash_colour.withAlpha ((juce::uint8) a));
    }
}

float MyTextButton::get_flash_level()
{
    return (float) flash_state().level / (float) level_top;
}

int MyTextButton::get_flashing_count()
{
    return (int) flash_state().buttons.size();
}

// Both timer users share one id space, so flash_timer_id must stay distinct from the ids
// Touch_Base uses.
void MyTextButton::timerCallback (int id)
{
    if (id == flash_timer_id)
        flash_tick();
    else
        Touch_Base::timerCallback (id);
}

// Covers keys that were already held when the pointer arrived, for which modifierKeysChanged()
// brings no new event.
void MyTextButton::mouseEnter (const juce::MouseEvent& e)
{
    if (!qdk_app::is_phone_or_tablet())
        if (const auto caption = caption_for (e.mods); caption.isNotEmpty())
            show_caption (caption);
    juce::TextButton::mouseEnter (e);
}

void MyTextButton::mouseExit (const juce::MouseEvent& e)
{
    if (!qdk_app::is_phone_or_tablet())
        show_caption (text);
    juce::TextButton::mouseExit (e);
}

// Switches caption and mark while the pointer rests on the button. The mark follows the keys even
// when no caption applies to them.
void MyTextButton::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    if (!qdk_app::is_phone_or_tablet())
    {
        if (mods.isShiftDown() || mods.isCtrlDown())
        {
            if (const auto caption = caption_for (mods); caption.isNotEmpty())
                show_caption (caption);
            setColour (modifier_mark_colour_id, juce::Colour (modifier_mark_colour));
        }
        else
        {
            show_caption (text);
            setColour (modifier_mark_colour_id, juce::Colour());
        }
    }

    // This override replaces the framework's own hand-up, so it has to pass the change to the
    // parent itself.
    if (auto* parent = getParentComponent())
        parent->modifierKeysChanged (mods);
}

// The order of the steps matters: each early return keeps the later ones, and usually the
// framework button, from seeing the press.
void MyTextButton::mouseDown (const juce::MouseEvent& e)
{
    // Inside a plug-in host the next change of the bound parameter goes out as a user gesture.
    const bool in_plugin = qdk_app::host_is_vst || qdk_app::host_is_vst3 || qdk_app::host_is_au;
    if (in_plugin && e.mods.isLeftButtonDown() && parameter != nullptr)
    {
        parameter->host_gesture = true;
        parameter->host_gesture_once = true;
    }

    // The mapping menu; a radio group's member leaves it to its group, whose menu it covers.
    if (mappable && wants_map_menu (e.mods))
    {
        if (auto* parent = getParentComponent(); getRadioGroupId() != 0 && parent != nullptr)
        {
            // The parent expects its own coordinates: for a button at x = 40, a press at x = 5 is
            // passed on as x = 45.
            parent->mouseDown (e.getEventRelativeTo (parent));
        }
        else
        {
            show_map_rhm();
            juce::TextButton::mouseDown (e);
        }
        return;
    }

    mouse_down_position = e.position;
    fired = false;

    if (!qdk_app::is_phone_or_tablet())
        show_caption (text);

    // A toggling button reports the state this click would lead to, an ordinary one reports true
    // now and false from mouseUp().
    if (on_press)
        on_press (getClickingTogglesState() ? !getToggleState() : true);

    // An alternative click goes to the long-press listener; without one the press stays ordinary.
    if (!alt_keys.isEmpty() && long_press_listener != nullptr)
    {
        // Shift wins over the counters, but it is considered only when alt_keys has entries.
        if (e.mods.isShiftDown() && shift_action_key.isNotEmpty())
        {
            // The framework button never saw this press, so mouseUp() must not give it the
            // release.
            release_consumed = true;
            long_press_listener->alt_clicked (this, shift_action_key);
            return;
        }
        auto* application = get_app();
        // Keys are tried in list order, and the first whose counter is 1 takes the click.
        if (auto* state = application != nullptr ? application->get_app_state() : nullptr)
            for (const auto& key : alt_keys)
                if (state->get_counter (key) == 1)
                {
                    release_consumed = true;
                    long_press_listener->alt_clicked (this, key);
                    return;
                }
    }

    // In a selection mode the press chooses the button instead of clicking it; a radio group
    // chooses as a whole, so its member hands the press up.
    if (e.mods.isLeftButtonDown() && mapping_target != nullptr)
    {
        // Mode 0 reports one plain click and keeps no selection; the other modes flip the
        // selection and report its new value.
        if (mapping_mode == 0)
            mapping_target->control_selected (this, Mapping::plain_click, 0, 0);
        else if (auto* parent = getParentComponent(); getRadioGroupId() != 0 && parent != nullptr)
            parent->mouseDown (e.getEventRelativeTo (parent));
        else
        {
            mapping_selected = !mapping_selected;
            mapping_target->control_selected (this, (Mapping::MappingMode) mapping_mode, mapping_selected, 0);
            repaint();
        }
        release_consumed = true;
        return;
    }

    if (is_touch_active())
        start_long_press();

    if (state_key.isNotEmpty())
    {
        set_state_entry (1);
        // Posts an extra click at the press, besides the ordinary one at release. It arrives
        // through handleCommandMessage(), which has to let it through.
        if ((bool) getProperties()[trigger_up_and_down])
            triggerClick();
    }

    juce::TextButton::mouseDown (e);
}

void MyTextButton::mouseUp (const juce::MouseEvent& e)
{
    // Runs before the consumed check, so a callback that was told true at a press taken by an
    // alternative click or a selection still gets its false.
    if (on_press && !getClickingTogglesState())
        on_press (false);

    if (release_consumed)
    {
        // Cleared here so the flag swallows one release only. Such a press returned before setting
        // the state entry, so there is nothing to reset.
        release_consumed = false;
        return;
    }

    // Comes before the long-press check; otherwise a long press would leave the entry at 1.
    set_state_entry (0);

    if (is_touch_active() && finish_long_press())
        return;

    juce::TextButton::mouseUp (e);
}

void MyTextButton::mouseDrag (const juce::MouseEvent& e)
{
    start_drag_past_threshold (*this, e, mouse_down_position, drag_description);
    juce::TextButton::mouseDrag (e);
}

void MyTextButton::paint (juce::Graphics& g)
{
    juce::TextButton::paint (g);

    // Drawn after the button so the tint lies over its caption; mode 6 takes part in mapping
    // without a tint.
    if (mapping_target != nullptr && mapping_mode != no_overlay_mode)
    {
        g.setColour (get_overlay_colour());
        g.fillRoundedRectangle (getLocalBounds().toFloat(), overlay_corner);
    }
}

void MyTextButton::handleCommandMessage (int id)
{
    if (id == framework_click_message_id)
    {
        juce::TextButton::handleCommandMessage (id);
        return;
    }

    // Any other id is a colour command: 0 restores white, everything else selects the command
    // colour, for both toggle states.
    const auto colour = id != 0 ? juce::Colour (command_text_colour) : juce::Colours::white;
    setColour (textColourOffId, colour);
    setColour (textColourOnId, colour);
}

void MyTextButton::set_mapping_selected (bool selected)
{
    mapping_selected = selected;
    repaint();
}

// A notified change runs the click handler, so a set_toggle() caption follows. A silent one leaves
// the caption to refresh_caption().
void MyTextButton::set_value (int value, bool notify)
{
    setToggleState (value != 0, notify ? juce::sendNotification : juce::dontSendNotification);
}

// While a selection target is set, a left press never reaches the framework button, even when the
// parameter cannot be mapped and nothing is reported.
void MyToggleButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && mapping_target != nullptr)
    {
        if (mapping_mode == 0)
            mapping_target->control_selected (this, Mapping::plain_click, 0, 0);
        else if (parameter != nullptr && parameter->mappable)
        {
            mapping_selected = !mapping_selected;
            mapping_target->control_selected (this, (Mapping::MappingMode) mapping_mode, mapping_selected, 0);
            repaint();
        }
        mapping_click = true;
        return;
    }

    // Drops a mark left by a press whose release never arrived, which would otherwise swallow this
    // one.
    mapping_click = false;
    juce::ToggleButton::mouseDown (e);
}

void MyToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (mapping_click)
    {
        mapping_click = false;
        return;
    }
    juce::ToggleButton::mouseUp (e);
}

void MyToggleButton::paint (juce::Graphics& g)
{
    juce::ToggleButton::paint (g);

    if (mapping_target != nullptr && mapping_mode != no_overlay_mode)
    {
        // Fixed colours, and mode 9 is not dimmed here.
        const bool dim = (mapping_mode == 1 || mapping_mode == 2) && !mapping_selected;
        g.setColour (juce::Colour (dim ? 0xb0404040 : 0xa08080ff));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), overlay_corner);
    }
}

void MyImageButton::mouseDown (const juce::MouseEvent& e)
{
    if (is_touch_active())
        start_long_press();
    juce::ImageButton::mouseDown (e);
}

// A finished long press returns before the framework sees the release, so it does not also count
// as a click.
void MyImageButton::mouseUp (const juce::MouseEvent& e)
{
    if (is_touch_active() && finish_long_press())
    {
        fired = false;
        return;
    }
    juce::ImageButton::mouseUp (e);
}
} // namespace qdk_gui
