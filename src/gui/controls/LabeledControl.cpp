/*
 * Places a caption with one inner control and keeps the caption legible, coloured and marked.
 * Layout runs through resized(), which positions both parts, then widens the caption's border
 * around the marker boxes, then chooses the font; the order matters because the font is fitted to
 * the area the border leaves. Pointer events over the marker boxes come in through an overlay and
 * go on to the subclass's mapping part, if it has one. The subclasses at the end add the inner
 * slider or combo box and pass the parameter's calls to it.
 */
#include "gui/controls/LabeledControl.h"
#include "gui/controls/LegibleText.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"

namespace qdk_gui
{
namespace
{
constexpr juce::uint32 white = 0xffffffff;
} // namespace

LabeledControl::LabeledControl (const juce::String& name)
    : juce::Component (name)
{
    caption.set_name (name);
    // Added hidden; set_label_layout decides whether it shows.
    addChildComponent (caption);
    // Always on top: the subclasses add their inner control later.
    marker_zone.setAlwaysOnTop (true);
    addAndMakeVisible (marker_zone);
    marker_zone.setBounds (UIControl::map_box_hit_area());
}

LabeledControl::~LabeledControl()
{
    // Ends a flash that is still fading, so no tick reaches a control being torn down.
    stopTimer();
}

// Kind, width and colour index are stored even for a hidden caption; size, font and text are taken
// over only when it is shown.
void LabeledControl::set_label_layout (bool show, int kind, int width, int size, int font_height, int colour_index,
                                       const juce::String& label_name)
{
    label_kind = kind;
    label_width = width;
    caption_colour_index = colour_index;
    show_label = show;
    caption.setVisible (show);

    if (show)
    {
        // A font height given without a size also sets the caption's band: height 18 with size -1
        // makes the band 18, while height 18 with size 30 keeps 30.
        if (font_height != -1)
        {
            caption_font_height = font_height;
            if (size == -1)
                size = font_height;
        }
        if (size != -1)
            label_size = size;

        // A caption beside the control sits level with its middle.
        caption.setJustificationType (kind == 0 ? juce::Justification::centredTop : juce::Justification::centred);
        // White is set directly here because apply_caption_colour returns at once for -1.
        if (colour_index == -1)
            caption.setColour (juce::Label::textColourId, juce::Colour (white));
        else
            apply_caption_colour();
        caption.setText (getName(), juce::dontSendNotification);
        caption.setFont (juce::Font ((float) caption_font_height));
        if (label_name.isNotEmpty())
            caption.set_name (label_name);
    }
    // Called directly, since the framework calls it only when the bounds change and here just the
    // layout settings did.
    resized();
}

qdk_app::AudioApp_Interface* LabeledControl::find_app()
{
    // A control with a mapping part takes that part's answer, even a null one. Others ask their
    // ancestors, nearest first, and pass over a provider that has no app yet.
    if (auto* mapping = dynamic_cast<UIControl*> (this))
        return mapping->get_app();
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* provider = dynamic_cast<App_Provider*> (c))
            if (auto* app = provider->get_app())
                return app;
    return nullptr;
}

// Without an app state the caption keeps the colour it has; lookAndFeelChanged tries again. An
// index outside the state's colour list gives white.
void LabeledControl::apply_caption_colour()
{
    if (caption_colour_index == -1)
        return;
    auto* app = find_app();
    auto* state = app != nullptr ? app->get_app_state() : nullptr;
    if (state == nullptr)
        return;
    const auto& colours = state->colours;
    const auto colour = juce::isPositiveAndBelow (caption_colour_index, colours.size())
                            ? juce::Colour ((juce::uint32) colours[caption_colour_index])
                            : juce::Colour (white);
    caption.setColour (juce::Label::textColourId, colour);
}

void LabeledControl::lookAndFeelChanged()
{
    apply_caption_colour();
}

void LabeledControl::resized()
{
    auto* control = get_control();
    if (control == nullptr)
        return;
    if (!show_label)
    {
        control->setBounds (getLocalBounds());
        return;
    }

    juce::FlexBox box;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    juce::FlexItem caption_item (caption);
    // Caption and control share the space equally until the caption reaches its maximum, and the
    // control takes the rest. With a label size of 20, a height of 100 splits into 20 and 80, but
    // a height of 30 into 15 and 15.
    caption_item = caption_item.withFlex (1.0f, 1.0f, 0.0f);
    const juce::FlexItem control_item = juce::FlexItem (*control).withFlex (1.0f, 1.0f, 0.0f);

    switch (label_kind)
    {
        case 0:
            box.flexDirection = juce::FlexBox::Direction::column;
            caption_item = caption_item.withMaxHeight ((float) label_size);
            break;
        case 1:
            box.flexDirection = juce::FlexBox::Direction::row;
            caption_item = caption_item.withMaxWidth ((float) label_width);
            break;
        case 2:
            box.flexDirection = juce::FlexBox::Direction::row;
            caption_item = caption_item.withMaxWidth ((float) label_size);
            break;
        default:
            return; // an unknown kind leaves both where they are
    }
    box.items.add (caption_item);
    box.items.add (control_item);
    box.performLayout (getLocalBounds().toFloat());
    // The border comes first: fit_caption_font measures the text against the area inside it.
    keep_caption_clear_of_markers();
    fit_caption_font();
}

void LabeledControl::keep_caption_clear_of_markers()
{
    // A label's own border; a caption kept legible gives its sides to the text.
    const int side = legible_text::is_marked (caption) ? 1 : 5;
    const juce::BorderSize<int> plain (1, side, 1, side);
    auto border = plain;
    auto* mapping = mapping_part();
    const int markers_bottom = UIControl::mod_box_y_below_macro + UIControl::map_box_height;
    // A caption above its control spans the boxes' corner; one beside it keeps its own border. A
    // touch grid's cells are too narrow to give up the gap: there the caption keeps its reading size.
    if (mapping != nullptr && label_kind == 0 && caption.getY() < markers_bottom && !qdk_app::is_phone_or_tablet() &&
        mapping->may_show_map_boxes())
    {
        // The boxes' right edge plus the gap, in the caption's own coordinates: if that sum is 30
        // and the caption starts at x 4, the border must be 26. A border that is already wide
        // enough stays.
        const int clear = UIControl::map_box_x + UIControl::map_box_width + UIControl::map_box_gap - caption.getX();
        if (clear > border.getLeft())
        {
            border.setLeft (clear);
            border.setRight (clear);
        }
    }
    if (caption.getBorderSize() != border)
        caption.setBorderSize (border);
}

float LabeledControl::caption_fit (const juce::String& text) const
{
    const auto area = caption.getBorderSize().subtractedFrom (caption.getLocalBounds());
    const float set = juce::jmin ((float) caption_font_height, (float) caption.getHeight());
    const float width = (float) area.getWidth();

    // Squeezed text reads badly: the caption fits at its natural width.
    const float needed = juce::Font (set).getStringWidthFloat (text);
    // Scales the height by the share of the text that fits and rounds down: height 15, text 100
    // wide and 90 of room give 13.5, so 13. Empty text needs no width and returns the full height.
    return needed > width && needed > 0.0f ? std::floor (set * width / needed) : set;
}

// Starts from the height that fits on one line. A touch layout may then switch to the short name,
// and a caption marked legible on other layouts may use several lines instead.
void LabeledControl::fit_caption_font()
{
    // A caption keeps its set size where it fits; in a narrow or low cell it gets smaller rather
    // than being cut to "Attack C..." or drawn over its control.
    float height = caption_fit (caption.getText());

    // A crowded touch grid would shrink a long caption below reading size: its short name, where it
    // has one, reads better (the look-and-feel draws the name when the text does not fit).
    const bool touch = qdk_app::is_phone_or_tablet();
    const auto& short_name = caption.name;
    if (touch && height < (float) smallest_touch_caption_font && short_name.isNotEmpty() &&
        short_name != caption.getText())
        height = juce::jmax (height, caption_fit (short_name));

    // A caption kept legible wraps between words onto the lines its band holds rather than
    // shrinking to one line, and never goes below the floor: its set size where it fits, else the
    // largest size down to the floor, else its short name at the floor (which the look-and-feel
    // then draws).
    if (!touch && legible_text::is_marked (caption))
    {
        // Squeezed onto one line its letters would read smaller than its size.
        caption.setMinimumHorizontalScale (1.0f);
        const float floor = legible_text::floor_height();
        const auto area = caption.getBorderSize().subtractedFrom (caption.getLocalBounds());
        const auto fits = [&] (const juce::String& text, float h)
        {
            // A lower height can make room for another line: an area 32 high holds two lines at 15
            // and three from 10.5 down.
            const int lines = juce::jmax (1, (int) ((float) area.getHeight() / h));
            return text.isNotEmpty() && h <= (float) caption.getHeight() &&
                   legible_text::lines_needed (text, h, (float) area.getWidth()) <= lines;
        };
        constexpr float step = 0.5f;
        bool found = false;
        // Starts at the floor when the set height is below it, so a marked caption can come out
        // larger than its set size. The first height that fits is the largest, as the loop goes
        // down in half steps.
        for (float h = juce::jmax ((float) caption_font_height, floor); h >= floor && !found; h -= step)
            if (fits (caption.getText(), h))
            {
                height = h;
                found = true;
            }
        if (!found && fits (short_name, floor))
            height = floor;
    }

    // The lower limit also covers a caption with no width left, for which caption_fit gives 0.
    caption.setFont (juce::Font (juce::jmax ((float) smallest_caption_font, height)));
}

// The command id is the dirty flag itself: 0 clears the background and any other id tints it. A
// new command for this component would have to be told apart here first.
void LabeledControl::handleCommandMessage (int id)
{
    caption.setColour (juce::Label::backgroundColourId, juce::Colour (id != 0 ? dirty_colour : 0u));
    caption.repaint();
}

// On the message thread the mark changes at once. A posted message arrives later and is dropped if
// the control has been deleted by then.
void LabeledControl::post_dirty_mark (bool dirty)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleCommandMessage (dirty ? 1 : 0);
    else
        postCommandMessage (dirty ? 1 : 0);
}

// A second call during the fade starts again at full strength.
void LabeledControl::flash_control()
{
    flash_level = 1.0f;
    repaint();
    startTimer (flash_interval_ms);
}

// The tick that ends the fade must repaint too: at level 0 paintOverChildren draws nothing, which
// removes the last faint frame.
void LabeledControl::timerCallback()
{
    flash_level -= flash_step;
    if (flash_level < 0.0f)
    {
        flash_level = 0.0f;
        stopTimer();
    }
    repaint();
}

void LabeledControl::paintOverChildren (juce::Graphics& g)
{
    // The level becomes the frame's alpha, so 0.2 gives 51.
    const int alpha = juce::jlimit (0, 255, juce::roundToInt (flash_level * 255.0f));
    if (alpha == 0)
        return;
    g.setColour (juce::Colour (white).withAlpha ((juce::uint8) alpha));
    g.drawRect (getLocalBounds(), 1);
}

// The boxes are painted here, on the control itself; marker_zone above them only catches the
// pointer.
void LabeledControl::paint (juce::Graphics& g)
{
    if (auto* mapping = mapping_part())
        mapping->paint_map_boxes (g);
}

void LabeledControl::mouseMove (const juce::MouseEvent& e)
{
    if (auto* mapping = mapping_part())
        mapping->map_box_mouse_move (e);
}

void LabeledControl::mouseDown (const juce::MouseEvent& e)
{
    if (auto* mapping = mapping_part())
        mapping->map_box_mouse_down (e);
}

LabeledControl::Marker_Zone::Marker_Zone (LabeledControl& o)
    : owner (o)
{
}

// While no boxes show, the zone refuses the pointer, and clicks fall through to the caption or
// inner control beneath it.
bool LabeledControl::Marker_Zone::hitTest (int, int)
{
    auto* mapping = owner.mapping_part();
    return mapping != nullptr && mapping->shows_map_boxes();
}

void LabeledControl::Marker_Zone::mouseMove (const juce::MouseEvent& e)
{
    // The mapping part works in the owner's coordinates, so the event is converted before it is
    // passed on.
    owner.mouseMove (e.getEventRelativeTo (&owner));
}

// Once the pointer leaves the zone no further move over it would reset the highlighted box, so the
// hover is cleared here.
void LabeledControl::Marker_Zone::mouseExit (const juce::MouseEvent&)
{
    if (auto* mapping = owner.mapping_part())
        mapping->clear_map_box_hover();
}

void LabeledControl::Marker_Zone::mouseDown (const juce::MouseEvent& e)
{
    owner.mouseDown (e.getEventRelativeTo (&owner));
}

void LabeledControl::do_mapping_status_update (bool notify_main_window)
{
    // Read when the delay ends and not captured with the call, so the latest request decides.
    notify_main_gui = notify_main_window;
    juce::Component::SafePointer<LabeledControl> self (this);
    juce::Timer::callAfterDelay (mapping_update_delay_ms,
                                 [self]
                                 {
                                     if (self == nullptr)
                                         return;
                                     if (auto* mapping = self->mapping_part())
                                         mapping->update_map_flags (true);
                                     if (!self->notify_main_gui)
                                         return;
                                     // The main window is recognised by its component name, which
                                     // must therefore match main_gui_name. The nearest ancestor
                                     // with that name gets the command; a control outside such a
                                     // window posts nothing.
                                     for (auto* c = self->getParentComponent(); c != nullptr;
                                          c = c->getParentComponent())
                                         if (c->getName() == main_gui_name)
                                         {
                                             c->postCommandMessage (main_gui_refresh_command);
                                             break;
                                         }
                                 });
}

// Looks at the direct parent only: a component nested deeper inside a labelled control gets null.
LabeledControl* find_labeled_owner (juce::Component* component)
{
    return component != nullptr ? dynamic_cast<LabeledControl*> (component->getParentComponent()) : nullptr;
}

//==============================================================================
void Labelled_Slider_Base::set_mapping_selection (qdk_app::Mapping_Interface* target, int mode, bool selected)
{
    set_mapping_target (target, mode, selected);
    inner.set_mapping_target (target, mode, selected);
}

// The base is built before the slider member and may only keep the reference. The parameter is
// attached in the body, when both exist.
LabelSlider::LabelSlider (const juce::String& name, bool flag, qdk_midi::Parameter* p)
    : Labelled_Slider_Base (name, slider)
    , slider (name, flag)
{
    slider.set_parameter (p);
    addAndMakeVisible (slider);
}

LabelSlider::~LabelSlider() = default;

// Passes true where the base class passes false, so a changed destination on a knob also refreshes
// the main window's pages.
void LabelSlider::show_destination()
{
    do_mapping_status_update (true);
    repaint();
}

LabelMultiCombo::LabelMultiCombo (const juce::String& name)
    : LabeledControl (name)
    , combo (name)
{
    addAndMakeVisible (combo);
}

LabelMultiCombo::~LabelMultiCombo() = default;

// Takes no parameter, unlike LabelSlider: binding one is left to the code that creates the
// control.
LabelNoteSlider::LabelNoteSlider (const juce::String& name, bool flag, int extra_octave_offset)
    : Labelled_Slider_Base (name, slider)
    , slider (name, flag, extra_octave_offset)
{
    addAndMakeVisible (slider);
}

LabelNoteSlider::~LabelNoteSlider() = default;
} // namespace qdk_gui
