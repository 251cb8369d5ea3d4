/*
 * Draws an envelope as a row of stages and lets the user drag one square handle per stage.
 * set_type picks the stages; each paint recomputes their coordinates and slot widths from the
 * value fields, and hit tests and drags rely on the figures of the last paint. A drag turns the
 * mouse position back into a value and passes it to the listener without writing the field, so the
 * picture changes only once the owner writes the value and repaints. A desktop bubble names the
 * handles under the mouse.
 */
#include "gui/panels/EnvelopeDisplay.h"

#include "app/AppState.h"
#include "gui/controls/UIControl.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>

namespace qdk_gui
{
namespace
{
/** Stages of each type, left to right; index = type. */
const std::vector<int>& stages_of (int type)
{
    using D = EnvelopeDisplay;
    // `none` answers types outside 1 to 8. Both lists are static because the caller receives a
    // reference. In a new entry, a sustain must be followed by the release as the last stage,
    // since update_geometry gives the release the last slot.
    static const std::vector<int> none;
    static const std::vector<std::vector<int>> table{
        {},
        {D::stage_attack, D::stage_decay, D::stage_sustain, D::stage_release},
        {D::stage_attack, D::stage_hold, D::stage_decay},
        {D::stage_attack, D::stage_hold, D::stage_decay, D::stage_sustain, D::stage_release},
        {D::stage_attack, D::stage_attack_decay, D::stage_decay, D::stage_sustain, D::stage_release},
        {D::stage_attack, D::stage_decay},
        {D::stage_delay, D::stage_attack, D::stage_hold, D::stage_decay, D::stage_sustain, D::stage_release},
        {D::stage_delay, D::stage_attack, D::stage_decay, D::stage_sustain, D::stage_release},
        {D::stage_attack, D::stage_release},
    };
    return type >= 1 && type < (int) table.size() ? table[(size_t) type] : none;
}

/** Truncates toward zero like a plain cast, but keeps huge or invalid values from overflowing. */
int truncate_to_int (double v)
{
    // std::clamp would pass NaN through, and casting NaN to int is undefined, so it is caught
    // first. Infinities end up at the limits.
    if (std::isnan (v))
        return 0;
    return (int) std::clamp (v, -1.0e9, 1.0e9);
}

/** The end x of a time stage: as wide as its value's share of the slot. A zero maximum gives no width. */
int stage_end (int start, double value, double maximum, int slot)
{
    // With start 100, slot 50 and value 64 of 128 the stage ends at 125. A value above its maximum
    // runs past the slot; nothing limits it here.
    if (maximum == 0.0)
        return start;
    return truncate_to_int (value / maximum * slot + start);
}

// y grows downward, so a full level is 0 and an empty one is the height: 32 of 128 at height 100
// gives 75.
int level_y (double level, double maximum, int height)
{
    if (maximum == 0.0)
        return height;
    return truncate_to_int (height - level / maximum * height);
}

// Whole numbers print without decimals, 64.0 as "64". The bound of 1e15 keeps the cast well inside
// the int64 range, and infinities and NaN take the second path.
juce::String number_text (double v)
{
    if (std::isfinite (v) && v == std::floor (v) && std::abs (v) < 1.0e15)
        return juce::String ((juce::int64) v);
    return juce::String (v);
}
} // namespace

//==============================================================================
EnvelopeDisplay::PopupDisplayComponent::PopupDisplayComponent (EnvelopeDisplay* owner_in)
    : owner (owner_in)
{
}

// BubbleComponent::setPosition asks for this size, so it must depend on the current text and font:
// the text's width plus 18 pixels, and 1.6 times the font height.
void EnvelopeDisplay::PopupDisplayComponent::getContentSize (int& w, int& h)
{
    w = (int) std::ceil (font.getStringWidthFloat (text)) + 18;
    h = (int) (font.getHeight() * 1.6f);
}

void EnvelopeDisplay::PopupDisplayComponent::paintContent (juce::Graphics& g, int w, int h)
{
    g.setFont (font);
    g.setColour (juce::Colour (0xffffffff));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 1);
}

// The text is stored before setPosition, which measures it again through getContentSize; the
// bubble thus fits each new value during a drag.
void EnvelopeDisplay::PopupDisplayComponent::set_text (const juce::String& text_in)
{
    text = text_in;
    if (owner != nullptr)
        setPosition (owner);
    repaint();
}

void EnvelopeDisplay::PopupDisplayComponent::timerCallback()
{
    // Makes the timer fire once. Nothing may follow the reset below, as this object no longer
    // exists then.
    stopTimer();
    // The owner holds the bubble: releasing it there deletes this object, which the timer allows.
    if (owner != nullptr)
        owner->popup.reset();
}

//==============================================================================
EnvelopeDisplay::EnvelopeDisplay (qdk_midi::Parameters* parameters_in)
    : UIComponent_Base ("EnvelopeDisplay")
    , parameters (parameters_in)
{
    setInterceptsMouseClicks (true, false);
    set_type (type_none);
}

EnvelopeDisplay::~EnvelopeDisplay()
{
    // The bubble is a window of its own with a plain pointer to this component, so it goes first,
    // while its owner is still whole.
    popup.reset();
}

// The coordinates stay 0 until the next paint fills them in. An unknown type leaves no stages, so
// no curve or handle is drawn and no handle can be hit. Pointers returned earlier by find_stage or
// pick_stage become invalid here.
void EnvelopeDisplay::set_type (int type_in)
{
    type = type_in;
    stages.clear();

    for (int id : stages_of (type))
        stages.push_back ({id, 0, 0, 0, 0, 0.0f});
}

// Overwrites a stage in place and never adds one, which lets update_geometry call it while looping
// over the same vector.
void EnvelopeDisplay::set_stage (int id, int x0, int y0, int x1, int y1, float curve)
{
    for (auto& s : stages)
    {
        if (s.id == id)
        {
            s = {id, x0, y0, x1, y1, curve};
            return;
        }
    }
}

const EnvelopeDisplay::Stage* EnvelopeDisplay::find_stage (int id) const
{
    for (const auto& s : stages)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Only attack and attack decay can end at a level of their own, so only they have a level name.
juce::String EnvelopeDisplay::stage_name (int id, bool level)
{
    switch (id)
    {
        case stage_delay:
            return level ? "Unknown" : "Delay";
        case stage_attack:
            return level ? "Attack Level" : "Attack";
        case stage_attack_decay:
            return level ? "Attack Decay Level" : "Attack Decay";
        case stage_hold:
            return level ? "Unknown" : "Hold";
        case stage_decay:
            return level ? "Unknown" : "Decay";
        case stage_sustain:
            return level ? "Unknown" : "Sustain";
        case stage_release:
            return level ? "Unknown" : "Release";
        default:
            return "Unknown";
    }
}

juce::String EnvelopeDisplay::stage_path (int id)
{
    switch (id)
    {
        case stage_delay:
            return "/delay";
        case stage_attack:
            return "/attack";
        case stage_attack_decay:
            return "/adtime";
        case stage_hold:
            return "/hold";
        case stage_decay:
            return "/decay";
        case stage_sustain:
            return "/sustain";
        case stage_release:
            return "/release";
        default:
            return "Unknown";
    }
}

qdk_midi::Parameter* EnvelopeDisplay::stage_parameter (int id) const
{
    if (parameters == nullptr)
        return nullptr;
    // Sustain and attack decay have no synchronised twin and keep their plain path even while the
    // times follow the tempo.
    const bool has_twin =
        id == stage_delay || id == stage_attack || id == stage_hold || id == stage_decay || id == stage_release;
    return parameters->find_param (prefix + stage_path (id) + (synced && has_twin ? sync_suffix : ""));
}

juce::String EnvelopeDisplay::stage_value_text (int id, bool level) const
{
    double value = 0;
    switch (id)
    {
        case stage_delay:
            value = delay;
            break;
        case stage_attack:
            value = level ? attack_level : attack;
            break;
        case stage_attack_decay:
            value = level ? ad_level : ad_time;
            break;
        case stage_hold:
            value = hold;
            break;
        case stage_decay:
            value = decay;
            break;
        case stage_sustain:
            value = sustain;
            break;
        case stage_release:
            value = release;
            break;
        default:
            break;
    }

    // A parameter with named values shows the name, so value 2 gives the third one. An index
    // outside the names gives an empty text rather than a number.
    if (auto* p = stage_parameter (id); p != nullptr && !p->value_names.isEmpty())
    {
        const int index = truncate_to_int (value);
        return index >= 0 && index < p->value_names.size() ? p->value_names[index] : juce::String();
    }

    return number_text (value);
}

//============================================================================== geometry
void EnvelopeDisplay::update_geometry()
{
    // Leaves 2 pixels free on each side. Stage coordinates do not include this margin;
    // build_curve_path adds it back.
    draw_width = getWidth() - 4;
    draw_height = getHeight() - 4;

    const int k = (int) stages.size();
    if (k == 0)
        return;

    // Stages share the width equally: a display 404 wide with the four ADSR stages has slots of
    // 400 / 4 = 100, and its release starts at 300.
    const int slot = draw_width / k;
    const int H = draw_height;
    const bool has_sustain = find_stage (stage_sustain) != nullptr;
    const int release_start = (k - 1) * slot;
    // The limit keeps a sustain above its maximum from leaving the drawing at the top.
    const int sustain_y = std::max (0, level_y (sustain, sustain_max, H));
    const bool curved = type == DAHDSR;

    int x = 0, y = H;

    // Each stage starts where the one before it ended, so the loop depends on the left to right
    // order of the table.
    for (auto& s : stages)
    {
        int x1 = x, y1 = y;
        float curve = 0.0f;

        switch (s.id)
        {
            case stage_delay:
                // Each slot width is remembered, because mouseDrag must divide by the same width
                // the value was drawn with.
                delay_slot = slot;
                x1 = stage_end (x, delay, delay_max, slot);
                y1 = H;
                break;
            case stage_attack:
                attack_slot = slot;
                x1 = stage_end (x, attack, attack_max, slot);
                // The attack peaks at the top edge, except in the one type that has an attack
                // level of its own.
                y1 = type == A_AD_DSR ? level_y (attack_level, attack_level_max, H) : 0;
                curve = curved ? (float) attack_curve : 0.0f;
                break;
            case stage_attack_decay:
                ad_slot = slot;
                x1 = stage_end (x, ad_time, ad_time_max, slot);
                y1 = level_y (ad_level, ad_level_max, H);
                break;
            case stage_hold:
                hold_slot = slot;
                // Only x moves; y1 keeps the height reached before, so a hold is flat.
                x1 = stage_end (x, hold, hold_max, slot);
                break;
            case stage_decay:
                decay_slot = slot;
                x1 = stage_end (x, decay, decay_max, slot);
                // Without a sustain to land on, the decay falls to the bottom line.
                y1 = has_sustain ? sustain_y : H;
                curve = curved ? (float) decay_curve : 0.0f;
                break;
            case stage_sustain:
                sustain_slot = slot;
                // The sustain fills whatever the earlier stages left free. With slots of 100,
                // attack at 64 of 128 ends at 50 and decay at 32 of 128 ends at 75, so the sustain
                // runs from 75 to 300.
                x1 = release_start;
                y1 = sustain_y;
                break;
            case stage_release:
                release_slot = slot;
                // After a sustain the release starts at its fixed slot; without one it begins
                // where the previous stage ended.
                if (has_sustain)
                {
                    x = release_start;
                    y = sustain_y;
                }
                x1 = stage_end (x, release, release_max, slot);
                y1 = H;
                curve = curved ? (float) release_curve : 0.0f;
                break;
            default:
                break;
        }

        set_stage (s.id, x, y, x1, y1, curve);
        x = x1;
        y = y1;
    }
}

// The sustain's handle sits in the middle of its plateau: only its height can be dragged, and its
// end is where the release begins. The other handles mark the end of their stage.
juce::Point<int> EnvelopeDisplay::handle_position (const Stage& s) const
{
    if (s.id == stage_sustain)
        return {s.x0 + (s.x1 - s.x0) / 2, s.y0};
    return {s.x1, s.y1};
}

// The hit area is 16 pixels square and starts 4 pixels before the handle's corner, so a handle at
// x 50 accepts 46 to 61.
bool EnvelopeDisplay::handle_hit (const Stage& s, juce::Point<float> position) const
{
    const auto h = handle_position (s);
    const int px = truncate_to_int (position.x), py = truncate_to_int (position.y);
    return px >= h.x - 4 && px < h.x + 12 && py >= h.y - 4 && py < h.y + 12;
}

juce::Path EnvelopeDisplay::build_curve_path() const
{
    juce::Path path;
    if (stages.empty())
        return path;

    const int steps = quantise_steps;
    const float H = (float) draw_height;
    // Quantising needs at least two levels, since snap divides by steps - 1, and a height other
    // than 0, since it divides by H.
    const bool quantised = steps >= 2 && draw_height != 0;

    // Snaps a y in drawing coordinates to one of the quantising levels.
    auto snap = [&] (float y)
    {
        if (!quantised)
            return y;
        // With 5 steps and H 100, y 32 is level 0.7; times 4 that is 2.8, rounded to 3, which
        // comes back as y 27.
        const double r = std::round ((1.0 - (y - 2.0) / H) * (steps - 1));
        return (float) ((1.0 - r / (steps - 1)) * H + 2.0);
    };

    const auto& first = stages.front();
    path.startNewSubPath ((float) first.x0 + 2.0f, snap ((float) first.y0 + 2.0f));

    for (const auto& s : stages)
    {
        const bool curved = s.curve != 0.0f;

        if (!curved && !quantised)
        {
            path.lineTo ((float) s.x1 + 2.0f, (float) s.y1 + 2.0f);
            continue;
        }

        // An upright or flat stage needs only its end point, and a width of 0 would divide by zero
        // in the loop below.
        if (s.x1 == s.x0 || s.y1 == s.y0)
        {
            path.lineTo ((float) s.x1 + 2.0f, snap ((float) s.y1 + 2.0f));
            continue;
        }

        // A time above its maximum can push the decay past the release's start, so that the
        // sustain runs backwards. The pixel loop cannot cover a negative width, and a straight
        // stage gets its end point alone.
        if (s.x1 < s.x0)
        {
            if (!curved)
                path.lineTo ((float) s.x1 + 2.0f, snap ((float) s.y1 + 2.0f));
            continue;
        }

        const int width = s.x1 - s.x0;
        // Curve 0 gives exponent 1, a straight line. Curve 0.5 gives 4, so halfway along t is 1 -
        // 0.5^4, about 0.94, a fast start; -0.5 gives 0.25 and about 0.16 there, a slow one.
        const float exponent = std::pow (2.0f, 4.0f * s.curve);

        // One point per pixel, both ends included, so that t reaches exactly 1 and the next stage
        // joins without a gap.
        for (int j = 0; j <= width; ++j)
        {
            const float t = 1.0f - std::pow (1.0f - (float) j / (float) width, exponent);
            const float y = (float) s.y0 + 2.0f + (float) (s.y1 - s.y0) * t;
            path.lineTo ((float) (s.x0 + 2 + j), snap (y));
        }
    }

    // The outline starts and ends at the bottom, so closing it draws the base line and gives
    // fillPath the area under the curve.
    path.closeSubPath();
    return path;
}

//============================================================================== paint
bool EnvelopeDisplay::read_flag (const juce::String& key)
{
    // Missing settings and a key that was never stored both read as off.
    auto* settings = get_settings();
    return settings != nullptr && settings->has_setting (key) && (bool) settings->get_setting (key);
}

juce::Colour EnvelopeDisplay::handle_colour_for (const Stage& s, bool show_map)
{
    if (!show_map || parameters == nullptr)
        return juce::Colour (handle_colour);

    auto* p = stage_parameter (s.id);
    // Two ids of -1 mean there is no destination to map, so the handle keeps its normal colour
    // even while the map is shown.
    if (p == nullptr || (p->midi.dest_id == -1 && p->midi.dest_id2 == -1))
        return juce::Colour (handle_colour);

    if (parameters->is_macro_mapped (*p) || (parameters->has_mappings() && parameters->is_mod_mapped (*p)))
        return juce::Colour (handle_mapped_colour);

    return juce::Colour (handle_mappable_colour);
}

void EnvelopeDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (!background_colour.isTransparent())
        g.fillAll (background_colour);

    g.setColour (line_colour);
    g.drawRect (0, 0, w, h, 1);

    // Must come before the path and the handles are built, and it also refreshes what the mouse
    // methods use until the next paint.
    update_geometry();

    const auto c = isEnabled() ? line_colour : juce::Colour (disabled_colour);
    const auto path = build_curve_path();

    if (!path.isEmpty())
    {
        // The lower end of the gradient has a third of each colour channel, for example 90 becomes
        // 30, with the same alpha.
        const auto dark = juce::Colour ((juce::uint8) (c.getRed() / 3), (juce::uint8) (c.getGreen() / 3),
                                        (juce::uint8) (c.getBlue() / 3), c.getAlpha());
        g.setGradientFill (juce::ColourGradient (c, (float) w / 2.0f, 0.0f, dark, (float) w / 2.0f, (float) h, false));
        g.fillPath (path);
        g.setColour (c);
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    const bool show_map = read_flag ("show_macro_mod_map") && !read_flag ("show_env_controls");

    for (const auto& s : stages)
    {
        const auto at = handle_position (s);
        g.setColour (handle_colour_for (s, show_map));
        g.fillRect (at.x, at.y, handle_size, handle_size);
    }
}

//============================================================================== mouse
juce::String EnvelopeDisplay::hover_text (juce::Point<float> position) const
{
    // Two handles at one spot give a text such as "Attack: 0; Hold: 0 (SHIFT to drag)". The note
    // appears once, on the second handle, because pick_stage reaches no further. mouseMove
    // searches for "(SHIFT", so the wording must match there.
    juce::String text;
    bool shift_noted = false;

    for (const auto& s : stages)
    {
        if (!handle_hit (s, position))
            continue;

        const bool second = text.isNotEmpty();
        if (second)
            text << "; ";

        text << stage_name (s.id) << ": " << stage_value_text (s.id);

        if (second && !shift_noted)
        {
            text << " (SHIFT to drag)";
            shift_noted = true;
        }

        if (type == A_AD_DSR && (s.id == stage_attack || s.id == stage_attack_decay))
            text << "; " << stage_name (s.id, true) << ": " << stage_value_text (s.id, true) << " (VERTICAL drag)";
    }

    return text;
}

void EnvelopeDisplay::show_bubble (const juce::String& text)
{
    popup = std::make_unique<PopupDisplayComponent> (this);
    // A desktop window does not inherit this component's scale, so it is copied. Scale and
    // placement are set before set_text, which positions the bubble. Ignoring clicks keeps the
    // bubble from taking the mouse away from the handles.
    popup->setTransform (juce::AffineTransform::scale (juce::Component::getApproximateScaleFactorForComponent (this)));
    popup->setAlwaysOnTop (true);
    popup->setAllowedPlacement (juce::BubbleComponent::above);
    popup->setLookAndFeel (&getLookAndFeel());
    popup->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                         juce::ComponentPeer::windowIgnoresKeyPresses);
    popup->stopTimer();
    popup->set_text (text);
    popup->repaint();
    popup->setVisible (true);
}

void EnvelopeDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto text = hover_text (e.position);

    if (text.isEmpty())
    {
        // Off the handles the bubble goes at once; the delay applies only when the mouse leaves
        // the whole display.
        popup.reset();
        return;
    }

    // An existing bubble keeps its text: it changes only while a handle is dragged.
    if ((text.contains ("(SHIFT") || !read_flag ("show_env_controls")) && popup == nullptr)
        show_bubble (text);
}

// Handles overlap when a time is 0: with no hold, attack and hold share one spot, a plain press
// takes attack and SHIFT takes hold. SHIFT over a single handle still takes that one.
const EnvelopeDisplay::Stage* EnvelopeDisplay::pick_stage (juce::Point<float> position, bool shift) const
{
    const Stage* first = nullptr;
    const Stage* second = nullptr;

    for (const auto& s : stages)
    {
        if (!handle_hit (s, position))
            continue;
        if (first == nullptr)
            first = &s;
        else if (second == nullptr)
            second = &s;
    }

    return shift && second != nullptr ? second : first;
}

UIControl* EnvelopeDisplay::map_control_for (int id) const
{
    auto* p = stage_parameter (id);
    return p != nullptr ? dynamic_cast<UIControl*> (p->control) : nullptr;
}

void EnvelopeDisplay::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before the search, so a press that misses the handles cannot continue an earlier
    // drag.
    dragging = false;
    drag_stage = 0;
    const bool env_controls = read_flag ("show_env_controls");

    const auto* chosen = pick_stage (e.position, e.mods.isShiftDown());
    if (chosen == nullptr)
        return;

    if (e.mods.isLeftButtonDown())
    {
        dragging = true;
        // The id is kept instead of the pointer, because set_type may rebuild the stages before
        // the drag ends.
        drag_stage = chosen->id;
        drag_axis = 0;
    }
    else if (e.mods.isRightButtonDown() && !env_controls)
    {
        if (auto* control = map_control_for (chosen->id))
            control->show_map_rhm();
    }
}

void EnvelopeDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (listener == nullptr || !dragging || drag_stage == 0)
        return;

    const auto p = e.position;
    const bool inside_x = p.x > 0 && p.x < (float) getWidth();
    const bool inside_y = p.y > 0 && p.y < (float) getHeight();
    // Gives up only when the mouse is outside in both directions, so a sideways drag that slips
    // above the display goes on.
    if (!inside_x && !inside_y)
        return;

    // The first drag event only records the origin. The second fixes the axis until the button is
    // released: the same y means sideways (2), any other y means vertical (3).
    if (drag_axis == 0)
    {
        drag_origin = p;
        drag_axis = 1;
        return;
    }
    if (drag_axis == 1)
        drag_axis = p.y == drag_origin.y ? 2 : 3;

    const auto* stage = find_stage (drag_stage);
    if (stage == nullptr)
        return;

    const bool vertical = drag_axis == 3;
    // Copied from the stage, which is not used again once the listener runs.
    const int x0 = stage->x0;
    const int H = draw_height;

    // A display too narrow or too low to give a stage any room cannot turn a position into a
    // value: such a drag changes nothing rather than sending a made-up one.
    auto time = [&] (int slot, double maximum) -> std::optional<int>
    {
        if (p.x <= 0)
            return 0;
        if (slot <= 0)
            return std::nullopt;
        // Inverts stage_end: with x0 100, slot 50 and maximum 128, a mouse at x 125 gives 64.
        // Positions left of the stage give 0 and those past its slot give the maximum.
        return std::clamp (truncate_to_int ((p.x - x0) / slot * maximum), 0, truncate_to_int (maximum));
    };
    auto level = [&] (double maximum) -> std::optional<int>
    {
        if (p.y >= H)
            return 0;
        if (H <= 0)
            return std::nullopt;
        // Inverts level_y: at height 100 and maximum 128, a mouse at y 25 gives 96.
        return std::clamp (truncate_to_int ((H - p.y) / H * maximum), 0, truncate_to_int (maximum));
    };

    // A vertical drag edits the level when the owner has one; otherwise, or sideways, the time.
    auto level_else_time = [&] (std::optional<int> level_value, bool (Listener::*level_changed) (int),
                                std::optional<int> time_value, void (Listener::*time_changed) (int))
    {
        // The listener's own answer decides: if it refuses the level, the same event goes on to
        // edit the time. The result also picks the level or time wording for the bubble.
        if (vertical && level_value && (listener->*level_changed) (*level_value))
            return true;
        if (time_value)
            (listener->*time_changed) (*time_value);
        return false;
    };

    bool level_edit = false;

    switch (drag_stage)
    {
        case stage_delay:
            if (auto v = time (delay_slot, delay_max))
                listener->delay_changed (*v);
            break;
        case stage_attack:
            level_edit = level_else_time (level (attack_level_max), &Listener::attack_level_changed,
                                          time (attack_slot, attack_max), &Listener::attack_changed);
            break;
        case stage_attack_decay:
            level_edit = level_else_time (level (ad_level_max), &Listener::ad_level_changed,
                                          time (ad_slot, ad_time_max), &Listener::ad_time_changed);
            break;
        case stage_hold:
            if (auto v = time (hold_slot, hold_max))
                listener->hold_changed (*v);
            break;
        case stage_decay:
            if (auto v = time (decay_slot, decay_max))
                listener->decay_changed (*v);
            break;
        case stage_sustain:
            if (auto v = level (sustain_max))
                listener->sustain_changed (*v);
            break;
        case stage_release:
            if (auto v = time (release_slot, release_max))
                listener->release_changed (*v);
            break;
        default:
            break;
    }

    if (popup != nullptr)
    {
        // A countdown started by mouseExit would otherwise delete the bubble in the middle of the
        // drag. The text is read from the display's fields after the listener call, so it shows
        // the new value if the owner has written it by then.
        popup->stopTimer();
        popup->set_text (stage_name (drag_stage, level_edit) + ": " + stage_value_text (drag_stage, level_edit));
    }
}

void EnvelopeDisplay::mouseUp (const juce::MouseEvent&)
{
    // Axis 0 makes the next drag choose its direction afresh. The bubble stays until the mouse
    // moves off the handles or leaves.
    dragging = false;
    drag_stage = 0;
    drag_axis = 0;
}

void EnvelopeDisplay::mouseExit (const juce::MouseEvent&)
{
    // The bubble lingers for this time, and timerCallback then removes it.
    if (popup != nullptr)
        popup->startTimer (bubble_fade_ms);
}
} // namespace qdk_gui
