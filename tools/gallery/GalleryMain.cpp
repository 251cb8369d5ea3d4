// vx_gallery <folder>: renders every control in its main states into PNG files, one per section,
// plus a contact sheet gallery.png. Nothing is shown on screen; all painting goes into images.

#include "app/Mapping_Interface.h"
#include "audio_app/AudioApp_Base.h"
#include "audio_app/StartupPlaceholder.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "platform/DefaultMidiDevices.h"
#include "app/ProcessFlags.h"
#include "gui/controls/Controls.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/Radio.h"
#include "gui/controls/Selector_Base.h"
#include "params/Parameter.h"
#include "app/Skin.h"
#include "gui/controls/Spinner.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "platform/BareDisplaySupport.h"

#include "GalleryPanels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

using namespace qdk_gui;

namespace
{
// Pixel measures shared by tile_width and render. Each row keeps 16 pixels under its tallest image
// for captions: the text starts 1 pixel below its image and is 14 high, which leaves 1 pixel free.
constexpr int caption_height = 16;
constexpr float caption_font_height = 12.0f;
constexpr int tile_gap = 10;
// Width of each section's picture and of the contact sheet alike, so main can stack the bands at x
// = 0 without scaling them.
constexpr int sheet_width = 1100;
const juce::Colour page_colour (0xff2a2a2a);

/** One rendered control with its caption. */
struct Tile
{
    juce::String caption;
    juce::Image image;
};

/** A named group of tiles that becomes one PNG file and one band of the contact sheet. */
struct Section
{
    // Serves twice: render draws it as the band's title, and main derives the PNG's file name from
    // its letters and spaces.
    juce::String name;
    std::vector<Tile> tiles;

    // The other two overloads end here. A juce::Image is a counted handle to its pixels, so
    // storing it copies no picture.
    void add (const juce::String& caption, const juce::Image& image) { tiles.push_back ({caption, image}); }

    /** Paints the component (and its children) at its current size. */
    void add (const juce::String& caption, juce::Component& c)
    {
        // At least 1 x 1, since a JUCE image needs a positive size and a component may have none
        // yet. The image starts out transparent, so the page colour shows wherever the component
        // paints nothing.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        // The tile is a snapshot: once this returns, the caller may change the same component and
        // add it again, or destroy it, without touching the stored picture. The flag leaves the
        // component's own alpha out of account.
        c.paintEntireComponent (g, true);
        add (caption, image);
    }

    /** Paints with a function, for states a headless component cannot reach (hover, press). */
    void add (const juce::String& caption, int w, int h, const std::function<void (juce::Graphics&)>& paint)
    {
        // The size is used as given, without the lower limit of the component overload, so callers
        // pass positive numbers.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        // Runs at once, before add returns, so the callers' lambdas may capture locals by
        // reference.
        paint (g);
        add (caption, image);
    }

    /** A tile is as wide as its image or its caption, whichever is wider, so no caption is cut. */
    static int tile_width (const Tile& t)
    {
        // Measured at the same font height that render sets for captions; a change to one needs
        // the other. Rounding up and adding 2 keeps the last letter from being squeezed.
        const int text = (int) std::ceil (juce::Font (caption_font_height).getStringWidthFloat (t.caption)) + 2;
        // At least 90 and at most 1100 - 2 * 10 = 1080, the room between the two margins. A 30
        // pixel wide fader with a short caption therefore takes 90.
        return juce::jmin (sheet_width - 2 * tile_gap, juce::jmax (t.image.getWidth(), 90, text));
    }

    // Works in two passes, because the picture's height must be known before it can be created:
    // the first finds a position for each tile, the second draws. With no tiles the result is just
    // the title band, 32 + 0 + 16 + 10 = 58 high.
    juce::Image render() const
    {
        // Flow the tiles left to right, wrapping at the sheet width.
        int x = tile_gap, y = tile_gap + 22, row_height = 0;
        std::vector<juce::Point<int>> positions;
        for (const auto& t : tiles)
        {
            const int w = tile_width (t);
            // The second condition stops a wrap on an empty row, which would add a blank one.
            // Tiles 200 wide land at x = 10, 220, 430, 640 and 850; the sixth would start at 1060
            // and need 1060 + 200 + 10 = 1270, so it wraps.
            if (x + w + tile_gap > sheet_width && x > tile_gap)
            {
                x = tile_gap;
                // A row is as high as its tallest image plus caption and gap. After a first row
                // 120 high, y goes from 32 to 32 + 120 + 16 + 10 = 178.
                y += row_height + caption_height + tile_gap;
                row_height = 0;
            }
            positions.push_back ({x, y});
            x += w + tile_gap;
            // Updated after the wrap test, so a tile that starts a new row counts towards that row
            // and not the one before.
            row_height = juce::jmax (row_height, t.image.getHeight());
        }
        // The last row has not been added to y yet, as that happens on a wrap, so its height is
        // added here.
        const int height = y + row_height + caption_height + tile_gap;

        juce::Image sheet (juce::Image::ARGB, sheet_width, height, true);
        juce::Graphics g (sheet);
        g.fillAll (page_colour);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText (name, tile_gap, 4, sheet_width, 20, juce::Justification::centredLeft);
        g.setFont (caption_font_height);
        for (size_t i = 0; i < tiles.size(); ++i)
        {
            const auto& t = tiles[i];
            // Positions were pushed in tile order, one for each tile, so the same index fits both
            // lists.
            const auto p = positions[i];
            g.drawImageAt (t.image, p.x, p.y);
            g.setColour (juce::Colours::lightgrey);
            // The caption sits directly under its own image, not at the foot of the row, so it
            // stays next to a short tile beside a tall one. tile_width gives the same result as in
            // the first pass, as nothing it reads has changed.
            g.drawText (t.caption, p.x, p.y + t.image.getHeight() + 1, tile_width (t), caption_height - 2,
                        juce::Justification::centredLeft);
        }
        return sheet;
    }
};

// Painting only asks whether a selection target is set; nothing clicks here.
struct Ignoring_Target : qdk_app::Mapping_Interface
{
    bool control_selected (juce::Component*, MappingMode, int, int) override { return false; }
};

// Counts from 1 to n inclusive, so 3 gives "1", "2", "3"; zero or less gives an empty list.
juce::StringArray numbered_items (int n)
{
    juce::StringArray items;
    for (int i = 1; i <= n; ++i)
        items.add (juce::String (i));
    return items;
}

bool write_png (const juce::Image& image, const juce::File& file)
{
    // A juce::FileOutputStream opens an existing file at its end, so without this a second run
    // would append the new picture after the old one and readers would still see the old.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // Nothing is encoded if the file could not be opened. Either failure gives false, which main
    // counts.
    return out.openedOk() && png.writeImageToStream (image, out);
}

//==============================================================================
Section buttons (VoxarelleLookAndFeel& laf)
{
    Section s{"Buttons", {}};
    const juce::Colour colour (0xff3a6ea5);

    // The text is both the component's name and its caption. Callers own the button, and its size
    // is a default that some tiles change before painting.
    auto make = [&] (const juce::String& text)
    {
        auto b = std::make_unique<MyTextButton> (text);
        b->setButtonText (text);
        b->setColour (juce::TextButton::buttonColourId, colour);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffd08020));
        b->setSize (110, 30);
        return b;
    };

    auto plain = make ("Plain");
    s.add ("plain", *plain);

    auto toggled = make ("Toggled");
    toggled->setToggleState (true, juce::dontSendNotification);
    s.add ("toggled", *toggled);

    auto disabled = make ("Disabled");
    disabled->setEnabled (false);
    s.add ("disabled", *disabled);

    auto hovered = make ("Hovered");
    s.add ("hovered", 110, 30,
           [&] (juce::Graphics& g)
           {
               // The two flags are JUCE's "highlighted" and "down": a hover is true and false, a
               // press true and true. Calling the look-and-feel directly replaces the mouse state
               // that the button itself would have supplied.
               laf.drawButtonBackground (g, *hovered, colour, true, false);
               laf.drawButtonText (g, *hovered, true, false);
           });
    auto pressed = make ("Pressed");
    s.add ("pressed", 110, 30,
           [&] (juce::Graphics& g)
           {
               laf.drawButtonBackground (g, *pressed, colour, true, true);
               laf.drawButtonText (g, *pressed, true, true);
           });

    auto radio = make ("Radio on");
    radio->setRadioGroupId (1);
    radio->selected_outline = true;
    radio->setToggleState (true, juce::dontSendNotification);
    s.add ("selected outline", *radio);

    auto small = make ("Long caption");
    small->name = "Cap";
    small->setSize (40, 24);
    s.add ("short name 40x24", *small);

    auto left = make ("");
    left->getProperties().set ("left_arrow", true);
    left->setSize (30, 30);
    s.add ("left arrow", *left);
    auto right = make ("");
    right->getProperties().set ("right_arrow", true);
    right->setSize (30, 30);
    s.add ("right arrow", *right);
    auto right_off = make ("");
    right_off->getProperties().set ("right_arrow", true);
    right_off->setEnabled (false);
    right_off->setSize (30, 30);
    s.add ("arrow disabled", *right_off);

    // A row of three connected buttons, drawn side by side in one image.
    juce::Component row;
    // Declared before the array that owns the buttons, so the buttons are destroyed first and
    // leave a parent that still exists. The width is three buttons of 80.
    row.setSize (240, 30);
    juce::OwnedArray<MyTextButton> parts;
    for (int i = 0; i < 3; ++i)
    {
        // The array takes over the pointer that release gives up, and hands it back for the set-up
        // below.
        auto* b = parts.add (make ("Seg " + juce::String (i + 1)).release());
        b->setBounds (i * 80, 0, 80, 30);
        // A side is connected where it has a neighbour: the first button on the right, the middle
        // one on both sides, the last on the left.
        b->setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0) |
                              (i < 2 ? juce::Button::ConnectedOnRight : 0));
        row.addAndMakeVisible (b);
    }
    s.add ("connected edges", row);
    return s;
}

Section toggles()
{
    Section s{"Toggles and tick boxes", {}};
    const juce::Colour on (0xff4a90d9);

    auto make = [&] (const juce::String& text, bool state, bool enabled)
    {
        auto t = std::make_unique<juce::ToggleButton> (text);
        // Colour ids are plain keys in a component's colour table, so a toggle can carry one that
        // belongs to TextButton.
        t->setColour (juce::TextButton::buttonOnColourId, on);
        t->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        t->setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
        t->setToggleState (state, juce::dontSendNotification);
        t->setEnabled (enabled);
        t->setSize (130, 24);
        return t;
    };

    auto off = make ("Toggle off", false, true);
    s.add ("off", *off);
    auto ticked = make ("Toggle on", true, true);
    s.add ("on", *ticked);
    auto dis = make ("Disabled on", true, false);
    s.add ("disabled", *dis);

    auto square = make ("", true, true);
    square->getProperties().set ("square", true);
    square->setSize (30, 20);
    s.add ("square 30x20", *square);

    auto box = make ("", false, true);
    box->setSize (40, 40);
    s.add ("empty text 40x40", *box);

    auto big = make ("font_size 24", true, true);
    big->getProperties().set ("font_size", 24);
    big->setSize (180, 34);
    s.add ("font_size 24", *big);
    return s;
}

Section combos()
{
    Section s{"Combo boxes and labels", {}};

    auto make = []
    {
        auto c = std::make_unique<juce::ComboBox> ("combo");
        // Ids run from 1 to 3, because JUCE keeps id 0 for "nothing selected". The next line
        // therefore picks Sawtooth.
        c->addItemList ({"Sawtooth", "Square", "Triangle"}, 1);
        c->setSelectedId (1, juce::dontSendNotification);
        c->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff202020));
        c->setColour (juce::ComboBox::textColourId, juce::Colours::white);
        c->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff606060));
        c->setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
        c->setSize (150, 26);
        return c;
    };

    struct Mode
    {
        const char* name;
        bool phone, tablet;
    };
    // The layout flags are globals, so the combo is created, laid out and painted while its mode
    // is set, before the next turn changes them.
    for (auto mode : {Mode{"desktop", false, false}, Mode{"tablet", false, true}, Mode{"phone", true, false}})
    {
        qdk_app::layout_phone = mode.phone;
        qdk_app::layout_tablet = mode.tablet;
        auto c = make();
        c->resized(); // places the text with this layout's font
        s.add (juce::String ("combo ") + mode.name, *c);
    }
    // The last mode was the phone, so without this reset the rest of this section and the sections
    // after it would be drawn in the phone layout.
    qdk_app::layout_phone = false;
    qdk_app::layout_tablet = false;

    auto dis = make();
    dis->setEnabled (false);
    s.add ("combo disabled", *dis);

    auto multi = std::make_unique<MultiCombo> ("multi");
    multi->addItemList ({"Lowpass 24", "Bandpass"}, 1);
    multi->setSelectedId (1, juce::dontSendNotification);
    multi->set_name_label_text ("Filter");
    multi->show_name_label (15, 14);
    multi->getProperties().set ("font_size", 14);
    multi->setSize (150, 40);
    multi->resized();
    s.add ("MultiCombo label on top", *multi);

    auto label = std::make_unique<MyLabel> ("l", "Plain label");
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setSize (120, 24);
    s.add ("label", *label);

    auto outlined = std::make_unique<MyLabel> ("l", "Outlined");
    outlined->rounded_outline = true;
    outlined->setColour (juce::Label::textColourId, juce::Colours::white);
    outlined->setJustificationType (juce::Justification::centred);
    outlined->setSize (120, 28);
    s.add ("rounded outline", *outlined);

    auto vertical = std::make_unique<MyLabel> ("l", "Vertical");
    vertical->orientation = 1;
    vertical->setColour (juce::Label::textColourId, juce::Colours::white);
    vertical->setColour (juce::Label::outlineColourId, juce::Colour (0xff606060));
    vertical->setSize (24, 100);
    s.add ("vertical", *vertical);

    auto coloured = std::make_unique<MyLabel> ("l", "Highlight");
    set_label_colours (*coloured, juce::Colour (0xffe0c040));
    coloured->setSize (120, 24);
    s.add ("set_label_colours", *coloured);
    return s;
}

//==============================================================================
Section control_states()
{
    Section s{"Labels and buttons in their states", {}};
    const juce::Colour colour (0xff3a6ea5);
    auto make = [&] (const juce::String& text)
    {
        auto b = std::make_unique<MyTextButton> (text);
        b->set_colour (colour, true, 0.4f);
        b->setSize (110, 30);
        return b;
    };

    // Captions per modifier: the same button under each held modifier.
    const struct
    {
        const char* caption;
        int mods;
    } held[] = {{"no modifier", 0},
                {"Shift held", juce::ModifierKeys::shiftModifier},
                {"Ctrl held", juce::ModifierKeys::ctrlModifier},
                {"Shift+Ctrl held", juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier}};
    for (const auto& h : held)
    {
        // A fresh button for each row, so no caption or modifier carries over from the one before.
        auto b = make ("Copy");
        b->set_shift_text ("Copy all");
        b->set_ctrl_text ("Paste");
        b->set_shift_ctrl_text ("Swap");
        // No keys are pressed in this program, so the handler is called by hand with a made-up
        // modifier state. The captions are set first, so that it has something to choose from.
        b->modifierKeysChanged (juce::ModifierKeys (h.mods));
        s.add (h.caption, *b);
    }

    auto toggle = make ("Toggle");
    toggle->set_toggle ({"Off", "On"});
    toggle->setToggleState (true, juce::dontSendNotification);
    // The state above was set without notification, so the caption is refreshed by hand.
    toggle->refresh_caption();
    s.add ("toggle caption on", *toggle);

    auto options = make ("Options");
    options->set_options ({"Mono", "Poly", "Unison"}, nullptr, true);
    // The index counts from 0: 2 is "Unison", the third option.
    options->refresh_caption (2);
    s.add ("third option", *options);

    // Flashing at several levels of the shared phase: one button ticks the phase for all.
    {
        auto owner = make ("Flash");
        owner->set_flash (true, juce::Colour (0xffe04040));
        // Counts across all three targets, so the button gets 2 callbacks, then 3 more, then 5
        // more: 10 in all, not 17. Resetting it on each turn would move the shared phase too far.
        int ticks = 0;
        for (int target : {2, 5, 10})
        {
            while (ticks < target)
            {
                // The message loop is not running here, so the timer does not fire by itself; each
                // call stands for one tick.
                owner->timerCallback (MyTextButton::flash_timer_id);
                ++ticks;
            }
            s.add ("flash level " + juce::String (MyTextButton::get_flash_level(), 1), *owner);
        }
        owner->set_flash (false);
    }

    // Static, so it outlives the buttons that are given its address. Its answer does not matter,
    // as nothing is clicked.
    static Ignoring_Target ignoring_target;
    auto* target = &ignoring_target;
    const struct
    {
        const char* caption;
        int mode;
        bool selected;
    } mapped[] = {{"mapped, randomise, chosen", 1, true},
                  {"mapped, randomise, not chosen", 1, false},
                  {"mapped, other mode", 4, false}};
    for (const auto& m : mapped)
    {
        auto b = make ("Mapped");
        b->set_mapping_target (target, m.mode, m.selected);
        s.add (m.caption, *b);
        // Takes the pointer back before the button goes, so each button leaves the loop without a
        // mapping target.
        b->set_mapping_target (nullptr, 0, false);
    }

    auto label = [] (const juce::String& text, juce::Colour background)
    {
        auto l = std::make_unique<MyLabel> ("l", text, true);
        l->set_normal_colour (background, true);
        l->setJustificationType (juce::Justification::centred);
        l->setSize (120, 24);
        return l;
    };
    // This grey and the next are one step apart, 128 and 127 in each channel, so the pair shows
    // both sides of the change from black to white text that their captions name.
    auto grey = label ("on 0xff808080", juce::Colour (0xff808080));
    s.add ("luma: black text", *grey);
    auto darker = label ("on 0xff7f7f7f", juce::Colour (0xff7f7f7f));
    s.add ("luma: white text", *darker);
    auto hovered = label ("Hovered", juce::Colour (0xff3a6ea5));
    // A hand-made event stands in for the pointer: the label is both the event's component and its
    // originator, with no position, modifiers or movement. The handler runs directly, so the label
    // can be painted straight afterwards.
    hovered->mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0,
                                           hovered.get(), hovered.get(), {}, {}, {}, 1, false));
    s.add ("hover lightened", *hovered);
    auto rand = label ("Randomise", juce::Colour (0xff404040));
    rand->set_button_mode (nullptr, 5, 0, 0, 0, juce::Colour (0xff404040));
    rand->modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    s.add ("button mode 5, Shift held", *rand);

    // Touch layout: modifiers leave the captions alone.
    qdk_app::layout_tablet = true;
    auto touch = make ("Copy");
    touch->set_shift_text ("Copy all");
    touch->modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    s.add ("tablet, Shift held", *touch);
    // The flag is global; left on, it would turn the sections that follow into tablet layouts.
    qdk_app::layout_tablet = false;
    return s;
}

/** A slider without a text box in the gallery's colours. */
std::unique_ptr<MySlider> gallery_slider (juce::Slider::SliderStyle style, int w, int h, double value, double lo,
                                          double hi)
{
    auto sl = std::make_unique<MySlider> ("s");
    sl->setSliderStyle (style);
    sl->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The step of 1 keeps values whole. The range is set before the value, because JUCE limits a
    // value to the range in force at the time.
    sl->setRange (lo, hi, 1.0);
    // A two-value slider has a minimum and a maximum thumb but no single value, so the argument is
    // ignored for those styles and the caller sets both ends itself. The two-value tile passes 0
    // here and then sets 30 and 90.
    if (style != juce::Slider::TwoValueHorizontal && style != juce::Slider::TwoValueVertical)
        sl->setValue (value, juce::dontSendNotification);
    sl->setColour (juce::Slider::thumbColourId, juce::Colour (0xff4a90d9));
    sl->setColour (juce::Slider::trackColourId, juce::Colour (0xff505050));
    sl->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff4a90d9));
    sl->setSize (w, h);
    return sl;
}

Section linear_sliders()
{
    Section s{"Linear sliders", {}};
    const auto make = gallery_slider;

    // The style comes from the current skin, which is shared by the whole program. Each turn
    // therefore makes its skin current first, then creates and paints its sliders before the next
    // turn replaces it.
    for (int S = 0; S <= 3; ++S)
    {
        qdk_app::Skin skin;
        skin.slider_style = S;
        skin.make_current();
        auto h = make (juce::Slider::LinearHorizontal, 200, 20, 80, 0, 127);
        s.add ("horizontal S=" + juce::String (S), *h);
        auto v = make (juce::Slider::LinearVertical, 30, 120, 80, 0, 127);
        s.add ("vertical S=" + juce::String (S), *v);
        // A negative value in a range around zero, so the fill from the centre can be told apart
        // from one that starts at the left end.
        auto c = make (juce::Slider::LinearHorizontal, 200, 20, -30, -64, 64);
        c->centre_origin = 1;
        s.add ("centre origin S=" + juce::String (S), *c);
        auto d = make (juce::Slider::LinearHorizontal, 200, 20, 80, 0, 127);
        d->setEnabled (false);
        s.add ("disabled S=" + juce::String (S), *d);
    }
    // Back to a default skin, or the tiles below and the later sections would keep style 3.
    qdk_app::Skin().make_current();

    auto level = make (juce::Slider::LinearVertical, 30, 120, 60, 0, 127);
    level->level_line = true;
    level->level = 100;
    s.add ("level line white", *level);
    auto red = make (juce::Slider::LinearVertical, 30, 120, 60, 0, 127);
    // Differs from the white one in two settings: the level is at 127, the top of the range, and
    // level_colour is off.
    red->level_line = true;
    red->level = 127;
    red->level_colour = false;
    s.add ("level line red", *red);

    auto bar = make (juce::Slider::LinearBar, 200, 20, 90, 0, 127);
    s.add ("bar", *bar);
    auto centre_bar = make (juce::Slider::LinearBar, 200, 20, 40, -64, 64);
    centre_bar->centre_origin = 1;
    s.add ("centre-origin bar", *centre_bar);
    auto vbar = make (juce::Slider::LinearBarVertical, 30, 120, 40, -64, 64);
    vbar->centre_origin = 1;
    s.add ("centre-origin vertical bar", *vbar);

    auto two = make (juce::Slider::TwoValueHorizontal, 200, 24, 0, 0, 127);
    two->setMinAndMaxValues (30, 90, juce::dontSendNotification);
    s.add ("two-value", *two);
    auto three = make (juce::Slider::ThreeValueHorizontal, 200, 24, 60, 0, 127);
    three->setMinAndMaxValues (30, 90, juce::dontSendNotification);
    s.add ("three-value", *three);
    return s;
}

Section knobs (VoxarelleLookAndFeel&)
{
    Section s{"Rotary knobs", {}};
    auto make = [] (double value, double lo, double hi, int size = 64)
    {
        auto k = std::make_unique<MySlider> ("k");
        k->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        k->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        k->setRange (lo, hi, 1.0);
        k->setValue (value, juce::dontSendNotification);
        // Only the fill colour is set, as these knobs have no thumb or track colour of their own,
        // unlike those from gallery_slider.
        k->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff4a90d9));
        k->setSize (size, size);
        return k;
    };

    // Pairs each slider_style with the name its captions use. The big knob at the end of this
    // section takes style 2 from the same numbering.
    const std::pair<int, const char*> styles[] = {{-1, "default"}, {1, "dashed"}, {2, "drawable"}, {3, "arc"}};
    for (auto [S, name] : styles)
    {
        qdk_app::Skin skin;
        skin.slider_style = S;
        skin.make_current();
        auto k = make (90, 0, 127);
        s.add (juce::String (name) + " 90", *k);
        auto z = make (0, 0, 127);
        s.add (juce::String (name) + " 0", *z);
        auto d = make (90, 0, 127);
        d->setEnabled (false);
        s.add (juce::String (name) + " disabled", *d);
        // Values below, at and above zero, so the arc is seen going to the left, empty and going
        // to the right in the signed range -64 to 63.
        for (double v : {-50.0, 0.0, 40.0})
        {
            auto c = make (v, -64, 63);
            c->centre_origin = 1;
            s.add (juce::String (name) + " centre " + juce::String ((int) v), *c);
        }
        auto ring = make (100, 0, 127);
        ring->getProperties().set ("has_inner_ring", true);
        s.add (juce::String (name) + " inner ring", *ring);
    }
    // The sizes below are meant to show the default style, so the last style of the loop has to be
    // dropped first.
    qdk_app::Skin().make_current();

    for (int size : {24, 32, 48, 96})
    {
        auto k = make (70, 0, 127, size);
        s.add (juce::String (size) + " px", *k);
    }

    // The knob artwork at a size where its rim, face gradient and highlight show.
    qdk_app::Skin drawable;
    drawable.slider_style = 2;
    drawable.make_current();
    auto big = make (70, 0, 127, 160);
    s.add ("drawable 160 px", *big);
    qdk_app::Skin().make_current();
    return s;
}

Section windows (VoxarelleLookAndFeel& laf)
{
    Section s{"Alerts, tooltips, progress, spinner", {}};

    // createAlertWindow hands its caller a window to delete, hence the unique_ptr. It is painted
    // without being shown or run modally. The empty third button text goes with the button count
    // of 2.
    std::unique_ptr<juce::AlertWindow> alert (
        laf.createAlertWindow ("Store patch", "Overwrite the patch in slot 12?", "Store", "Cancel", {},
                               juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
    s.add ("alert (question asked, no icon)", *alert);

    s.add ("tooltip", 220, 40,
           [&] (juce::Graphics& g) { laf.drawTooltip (g, "Cutoff frequency of filter 1", 220, 40); });

    for (double p : {0.3, -1.0, 1.0})
    {
        // A ProgressBar keeps a reference to the number it shows, so it needs a variable that
        // lives as long as the bar; the loop's own copy could serve but is kept for the caption
        // and the drawing.
        double progress = p;
        juce::ProgressBar bar (progress);
        bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff202020));
        bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff4a90d9));
        bar.setSize (240, 20);
        // Drawn through the look-and-feel with p itself, as the bar would pick up its value on a
        // timer that does not run here. -1 lies outside 0 to 1, JUCE's way of saying that the
        // progress is unknown. The comparison with 0.3 is exact because both come from the same
        // literal.
        s.add ("progress " + juce::String (p, 1), 240, 20,
               [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 240, 20, p, p == 0.3 ? "30%" : ""); });
    }

    Spinner spinner (juce::Colours::white, 50);
    spinner.setSize (48, 48);
    s.add ("spinner", spinner);
    return s;
}

//==============================================================================
/** A knob with its value box, as panels build them. */
std::unique_ptr<MySlider> value_knob (const juce::String& name, double lo, double hi, double value)
{
    auto k = std::make_unique<MySlider> (name);
    k->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The value box takes 16 of the 96 pixels in height set below, which leaves the dial a square
    // of 80 x 80.
    k->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);
    k->setRange (lo, hi, 1.0);
    k->setValue (value, juce::dontSendNotification);
    k->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff4a90d9));
    k->setColour (juce::Slider::thumbColourId, juce::Colour (0xff4a90d9));
    k->setSize (80, 96);
    return k;
}

Section value_sliders()
{
    Section s{"Slider display modes", {}};
    struct Mode
    {
        const char* caption;
        int mode;
        double hi, value;
        bool force;
    };
    const Mode modes[] = {
        {"0 plain", 0, 127, 64, false},     {"0 fine (forced)", 0, 16383, 8202, true},
        {"1 fine", 1, 16383, 16383, false}, {"2 tenths", 2, 200, 125, false},
        {"3 split", 3, 127, 27, false},     {"4 split", 4, 127, 27, false},
        {"5 rest", 5, 127, 27, false},
    };
    std::vector<std::unique_ptr<MySlider>> keep;
    for (const auto& m : modes)
    {
        // Mode 2 alone gets a range that reaches below zero, -200 to 200; the others start at 0.
        auto k = value_knob ("k", m.mode == 2 ? -200 : 0, m.hi, m.value);
        k->display_mode = m.mode;
        k->force_fine_display = m.force;
        // value_knob set the value before the display mode was chosen, so the text has to be built
        // again for the new mode.
        k->updateText();
        s.add (m.caption, *k);
        keep.push_back (std::move (k));
    }

    auto named = value_knob ("k", 0, 3, 1);
    // Three names for the four values 0 to 3. Value 3 has no name, which the second tile uses to
    // show what appears past the end of the list.
    named->value_names = {"Off", "Low", "High"};
    named->updateText();
    s.add ("value names", *named);
    named->setValue (3, juce::dontSendNotification);
    named->updateText();
    s.add ("past the names", *named);

    auto labelled = value_knob ("Cutoff", 0, 127, 90);
    // 16 pixels taller than value_knob makes it, to give the name label room above a dial of the
    // usual size.
    labelled->setSize (80, 112);
    labelled->show_name_label (true);
    s.add ("name label", *labelled);

    juce::Component holder;
    holder.setSize (100, 100);
    auto choice = std::make_unique<MySlider> ("Wave");
    choice->setSliderStyle (juce::Slider::LinearHorizontal);
    choice->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    choice->setRange (0, 2, 1);
    choice->setSize (100, 60);
    holder.addAndMakeVisible (*choice);
    choice->show_name_label (true);
    // Must come before the combo's colour is set, as that line uses choice_combo. The range 0 to 2
    // gives one value for each of the three items.
    choice->set_choice_combo (true, &holder, {"Saw", "Square", "Sine"}, {}, -1, -1, -1);
    // Panels give the embedded combo their own dark background; the look-and-feel sets none.
    choice->choice_combo->setColour (juce::ComboBox::backgroundColourId, juce::Colour (MyCombo::default_background));
    // Sent synchronously, so that whatever follows the value has been updated before the next line
    // paints. An asynchronous notification would wait for a message loop that is not running.
    choice->setValue (1, juce::sendNotificationSync);
    s.add ("choice combo", *choice);

    // Declared before the knob, so it is still there when the knob is destroyed.
    Ignoring_Target target;
    auto mapped = value_knob ("k", 0, 127, 40);
    mapped->set_mapping_target (&target, 1, true);
    s.add ("mapped, chosen", *mapped);
    mapped->set_mapping_target (&target, 1, false);
    s.add ("mapped, not chosen", *mapped);
    // Without this the disabled tile would show the mapping look as well.
    mapped->set_mapping_target (nullptr, 0, false);
    mapped->setEnabled (false);
    s.add ("disabled", *mapped);
    return s;
}

/** A grid of 4 x 2 cells over the given items, on the given page. */
std::unique_ptr<SelectionComponent> gallery_grid (const juce::StringArray& items, int page,
                                                  SelectionComponent::Options o = {})
{
    // The options come in by value, so these two settings override the caller's without changing
    // its copy; the rest, such as multi_select or cell_height, are kept.
    o.auto_width = false;
    o.cell_width = 70;
    auto grid = std::make_unique<SelectionComponent> ("grid");
    // The order matters: the options decide the grid's width and height, which the next line
    // reads, and the page is chosen once the items are in.
    grid->apply_options (4, 2, items, o);
    grid->setSize (grid->get_grid_width(), grid->get_grid_height());
    grid->show_page (page);
    return grid;
}

Section combos_and_grids()
{
    Section s{"Combo boxes and selection grids", {}};
    juce::StringArray waves{"Saw", "Square", "Sine", "Triangle", "Noise", "Pulse"};
    SelectionComponent::Options fixed;
    // A fixed cell width keeps the grids the same size whatever the item texts are.
    fixed.auto_width = false;
    fixed.cell_width = 80;

    auto closed = std::make_unique<MultiCombo> ("Wave");
    // No popup parent is given, as this combo and the next are painted closed.
    closed->setup (nullptr, 3, 2, waves, fixed);
    closed->setSelectedItemIndex (2, juce::dontSendNotification);
    closed->setSize (150, 26);
    s.add ("multi-combo closed", *closed);

    auto labelled = std::make_unique<MultiCombo> ("Wave");
    labelled->setup (nullptr, 3, 2, waves, fixed);
    labelled->show_name_label_left (45, 14);
    labelled->name_label_width = 45;
    labelled->setSize (190, 26);
    labelled->resized();
    s.add ("label on the left", *labelled);

    for (bool at_edge : {false, true})
    {
        // The open grid needs a parent larger than the combo to appear in, so the tile is a
        // picture of the holder and not of the combo.
        juce::Component holder;
        holder.setSize (300, 150);
        MultiCombo combo ("Wave");
        holder.addAndMakeVisible (combo);
        // At the edge the combo ends at 180 + 110 = 290 of 300 and at 118 + 24 = 142 of 150. That
        // leaves 8 pixels below it, too few for the grid to open there.
        combo.setBounds (at_edge ? 180 : 10, at_edge ? 118 : 10, 110, 24);
        combo.setup (&holder, 3, 2, waves, fixed);
        combo.setSelectedItemIndex (3, juce::sendNotificationSync);
        combo.prepare_grid_popup();
        // Made visible by hand after its preparation, as no click opens it here.
        combo.get_grid().setVisible (true);
        s.add (at_edge ? "grid open at the bottom-right edge" : "grid open below", holder);
    }

    juce::StringArray patches;
    for (int i = 1; i <= 20; ++i)
        patches.add ("Patch " + juce::String (i));
    // Pages count from 0: 0, 2 and 3 are the first, third and last of the four in the captions.
    auto first = gallery_grid (patches, 0);
    first->set_selected_index (2, false);
    s.add ("20 items, page 1 of 4", *first);
    auto middle = gallery_grid (patches, 2);
    s.add ("page 3 of 4", *middle);
    auto last = gallery_grid (patches, 3);
    s.add ("last page", *last);

    SelectionComponent::Options list;
    list.multi_select = true;
    list.list_style = true;
    auto multi = gallery_grid (numbered_items (8), 0, list);
    // One flag for each item, in order: items 2, 3, 4 and 7 are chosen, which shows a run of
    // neighbours as well as one that stands alone.
    multi->set_selected_flags ({false, true, true, true, false, false, true, false});
    s.add ("list-style multi-selection", *multi);

    SelectionComponent::Options subs;
    subs.sub_labels = 1;
    subs.cell_height = 34;
    // "Noise" has no " : " in it, unlike the other three, so the tile also shows an item without a
    // second part.
    auto sub = gallery_grid ({"Osc 1 : Saw", "Osc 2 : Sine", "Noise", "Ring : Mod"}, 0, subs);
    sub->set_selected_index (1, false);
    s.add ("sub-labels", *sub);

    auto coloured = gallery_grid ({"Red", "Green", "Blue", "Amber"}, 0);
    coloured->set_callback (
        [] (const juce::StringArray&, int, int)
        {
            return juce::Array<juce::Colour> ({juce::Colour (0xffc03030), juce::Colour (0xff30a040),
                                               juce::Colour (0xff3050c0), juce::Colour (0xffe0a020)});
        });
    // The colours come from the callback, four for four items in the same order, so the refresh
    // follows once the callback is in place.
    coloured->refresh_from_source (true);
    coloured->set_selected_index (3, false);
    s.add ("item colours", *coloured);
    return s;
}

Section notes_and_lamps()
{
    Section s{"Note slider and activity lamp", {}};
    for (int note : {60, 61, 127, -1})
    {
        NoteSlider n ("note", false, 0);
        n.setSliderStyle (juce::Slider::LinearHorizontal);
        n.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 18);
        // The range starts one below MIDI note 0, which makes room for the -1 tile.
        n.setRange (-1, 127, 1);
        n.setValue (note, juce::dontSendNotification);
        n.setColour (juce::Slider::thumbColourId, juce::Colour (0xff4a90d9));
        n.setSize (180, 24);
        s.add ("note " + juce::String (note), n);
    }

    Indicator off, on;
    off.setSize (16, 16);
    on.setSize (16, 16);
    // Both lamps are painted straight after this, with no message loop in between that could run a
    // timer and put the lamp out.
    on.trigger();
    s.add ("lamp off", off);
    s.add ("lamp lit", on);
    return s;
}

Section labelled_controls()
{
    Section s{"Labelled controls", {}};
    auto knob = [] (LabelSlider& c)
    {
        // The control owns its inner slider, so a reference to it is set up in place.
        auto& k = c.get_slider_ref();
        k.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        k.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
        k.setRange (0, 127, 1);
        k.setValue (90, juce::dontSendNotification);
    };

    const struct
    {
        int kind;
        const char* caption;
        int w, h;
    } layouts[] = {{0, "caption above (kind 0)", 90, 100},
                   {1, "caption left, width (kind 1)", 200, 70},
                   {2, "caption left, size (kind 2)", 170, 70}};
    for (const auto& l : layouts)
    {
        LabelSlider c ("Cutoff", false, nullptr);
        knob (c);
        c.setSize (l.w, l.h);
        c.set_label_layout (true, l.kind, 80, l.kind == 2 ? 50 : 18, 15, -1, "");
        s.add (l.caption, c);
    }

    LabelSlider dirty ("Resonance", false, nullptr);
    knob (dirty);
    dirty.setSize (90, 100);
    dirty.set_label_layout (true, 0, 80, 18, 15, -1, "");
    dirty.show_dirty (true);
    s.add ("dirty", dirty);

    LabelSlider flashing ("Drive", false, nullptr);
    knob (flashing);
    flashing.setSize (90, 100);
    flashing.set_label_layout (true, 0, 80, 18, 15, -1, "");
    flashing.flash_control();
    s.add ("flash frame", flashing);
    // flash_control leaves a timer going; it is stopped once the frame is painted, so no later
    // tick reaches the control.
    flashing.stopTimer();

    LabelMultiCombo combo ("Wave");
    combo.get_combo().addItemList ({"Saw", "Square", "Noise"}, 1);
    combo.get_combo().setSelectedItemIndex (1, juce::dontSendNotification);
    combo.setSize (160, 26);
    combo.set_label_layout (true, 1, 50, -1, 14, -1, "");
    s.add ("labelled combo", combo);

    LabelNoteSlider note ("Split", false, 0);
    note.get_note_slider().setSliderStyle (juce::Slider::LinearHorizontal);
    note.get_note_slider().setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 18);
    note.get_note_slider().setRange (-1, 127, 1);
    note.get_note_slider().setValue (60, juce::dontSendNotification);
    note.setSize (220, 26);
    note.set_label_layout (true, 2, 50, 50, 14, -1, "");
    s.add ("labelled note slider", note);

    // The marker boxes in every state, enlarged four times so their colours show.
    const struct
    {
        bool dest, mapped, hovered;
        const char* caption;
    } markers[] = {{false, false, false, "marker: not a destination"},
                   {true, false, false, "marker: destination, unmapped"},
                   {true, true, false, "marker: mapped"},
                   {true, true, true, "marker: mapped, hovered"}};
    for (const auto& m : markers)
        s.add (m.caption, 48, 64,
               [&m] (juce::Graphics& g)
               {
                   g.fillAll (juce::Colours::black);
                   // Everything after this is in control units, four image pixels each, so the 48
                   // x 64 tile shows an area of 12 x 16. The black fill comes before it and covers
                   // the image in plain pixels.
                   g.addTransform (juce::AffineTransform::scale (4.0f));
                   g.setColour (UIControl::map_box_colour (m.dest, m.mapped, m.hovered));
                   g.fillRect (UIControl::map_box_x, UIControl::macro_box_y, UIControl::map_box_width,
                               UIControl::map_box_height);
                   // The lower box keeps one state, an unmapped destination, in all four tiles, so
                   // the upper one can be compared with it.
                   g.setColour (UIControl::map_box_colour (true, false, false));
                   g.fillRect (UIControl::map_box_x, UIControl::mod_box_y_below_macro, UIControl::map_box_width,
                               UIControl::map_box_height);
               });
    return s;
}

void add_radio_buttons (Radio& radio, const juce::StringArray& texts)
{
    // Call this before set_choices, as the sections below do: the weights there are shared out
    // over the buttons already added.
    for (const auto& t : texts)
    {
        auto* b = new MyTextButton (t);
        b->setButtonText (t);
        radio.add_button (b);
    }
}

Section radio_groups()
{
    Section s{"Radio groups", {}};
    Radio row ("Mode");
    add_radio_buttons (row, {"Off", "Low", "High"});
    row.set_choices (0, {{1.0f, 1.0f, 1.0f}}, {});
    row.setSize (240, 30);
    row.set_value (1, false);
    s.add ("one row", row);

    Radio weighted ("Mode");
    add_radio_buttons (weighted, {"Off", "Mid", "Max"});
    // One weight for each button: the middle one gets twice the width of either neighbour.
    weighted.set_choices (0, {{1.0f, 2.0f, 1.0f}}, {});
    weighted.show_caption (13, 30);
    weighted.set_on_colour (juce::Colour (0xffe0a020));
    weighted.setSize (240, 50);
    weighted.set_value (2, false);
    s.add ("caption, weights 1-2-1, on colour", weighted);

    Radio column ("Range");
    add_radio_buttons (column, {"16'", "8'", "4'", "2'"});
    column.set_choices (2, {{1.0f}}, {});
    column.setSize (70, 120);
    s.add ("column", column);

    Radio rows ("Shape");
    add_radio_buttons (rows, {"A", "B", "C", "D", "E"});
    // Each inner list is a row, 3 + 2 weights for the five buttons, and the last argument has one
    // equal entry for each of the two rows.
    rows.set_choices (0, {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f}}, {1.0f, 1.0f});
    rows.setSize (180, 60);
    rows.set_value (4, false);
    s.add ("two rows", rows);

    Ignoring_Target target;
    Radio mapped ("Mode");
    add_radio_buttons (mapped, {"Off", "Low", "High"});
    mapped.set_choices (0, {{1.0f, 1.0f, 1.0f}}, {});
    mapped.setSize (240, 30);
    mapped.set_mapping_target (&target, 1, true);
    s.add ("selection mode, chosen", mapped);
    mapped.set_mapping_target (&target, 1, false);
    s.add ("selection mode, not chosen", mapped);
    mapped.set_mapping_target (nullptr, 0, false);
    return s;
}

Section selectors()
{
    Section s{"Selector bar and touch grid", {}};
    Selector_Base bar (juce::Colour (0xff202020));
    std::vector<std::unique_ptr<MyTextButton>> entries;
    for (auto* text : {"Main", "Arp", "FX", "Mod", "Tuning"})
    {
        // A FlexItem refers to its component without owning it, so the buttons have to stay alive
        // in this vector while the bar lays them out. If the vector grows, it moves the pointers
        // and not the buttons, so earlier references stay valid.
        entries.push_back (std::make_unique<MyTextButton> (text));
        entries.back()->setButtonText (text);
        bar.add_entries (juce::FlexItem (*entries.back()).withFlex (1.0f).withMargin (2.0f), 1,
                         juce::Colour (0xff3a6ea5), 0, true);
    }
    bar.setSize (500, 36);
    bar.resized();
    // Entries are addressed by the names their buttons were constructed with, so these strings
    // must match the list above exactly.
    bar.select ("FX", false, false);
    bar.enable ("Tuning", false);
    s.add ("selector bar: FX chosen, Tuning disabled", bar);

    juce::Component holder;
    holder.setSize (620, 300);
    TouchSelectButton touch ("XY Patch");
    holder.addAndMakeVisible (touch);
    touch.setBounds (10, 10, 70, 30);
    touch.init_number_grid();
    // Added without being shown; it becomes visible below, after its entry is chosen and its
    // position prepared.
    holder.addChildComponent (touch.get_grid());
    touch.popup_parent = &holder;
    // The index counts from 0 and the numbers from 1, so index 12 goes with the caption "13".
    touch.get_grid().set_selected_index (12, false);
    touch.setButtonText ("13");
    touch.prepare_grid();
    touch.get_grid().setVisible (true);
    s.add ("touch selector button with its grid open", holder);
    return s;
}

/** The mapping host of the gallery's menu: three macros of which the second holds the knob. */
struct Gallery_Host : UIControl::Listener
{
    void map_to_xy (qdk_midi::Parameter*, bool, int, int, bool) override {}
    void map_to_custom (qdk_midi::Parameter*, int, bool) override {}
    void map_to_macro (qdk_midi::Parameter*, int, bool) override {}
    void map_to_mod (qdk_midi::Parameter*, int, bool) override {}
    void show_macro (int) override {}
    void show_mod (int, int) override {}
    void get_mappings (MappingInfo& out, qdk_midi::Parameter* p) override
    {
        // The lists run in parallel by macro index. At index 1 they give "Macro 2", value 64, the
        // asked parameter itself and mapped = true; the other two macros hold no parameter.
        out.macro_names = {"Macro 1", "Macro 2", "Macro 3"};
        out.macro_values = {"0", "64", "127"};
        out.macro_params = {nullptr, p, nullptr};
        out.macro_mapped = {false, true, false};
        out.global_xy_params.set (5, p);
    }
};

void menu_lines (const juce::PopupMenu& menu, const juce::String& indent, juce::StringArray& out)
{
    // Goes through one level of the menu; deeper levels come from the recursion below, which puts
    // a submenu's items right after its title, indented by four more spaces. Lines are added to
    // out, which is not cleared first.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.add (indent + "----");
        else if (item.subMenu != nullptr)
        {
            out.add (indent + item.text + " >");
            menu_lines (*item.subMenu, indent + "    ", out);
        }
        else
            out.add (indent + juce::String (item.itemID).paddedLeft (' ', 5) + "  " + item.text +
                     (item.isTicked ? "  [ticked]" : ""));
    }
}

Section mapping_menu()
{
    Section s{"Mapping menu", {}};
    // Parameter, host and knob are locals in this order, so the two things the knob points to
    // outlive it.
    qdk_midi::Parameter p ("/filter/cutoff");
    p.name = "Cutoff";
    p.midi.dest_id = 3;
    Gallery_Host host;
    MySlider knob ("Cutoff");
    knob.parameter = &p;
    knob.listener = &host;
    juce::StringArray lines;
    // If no menu is built, lines stays empty: per_column is then 0, the tile is 8 pixels high and
    // the drawing loop, which divides by per_column, does not run.
    if (auto built = knob.build_map_rhm())
        menu_lines (built->menu, {}, lines);

    // Two columns, so the whole menu fits the sheet.
    const int per_column = (lines.size() + 1) / 2;
    s.add ("items and ids of a macro destination's menu", 1060, 14 * per_column + 8,
           [&] (juce::Graphics& g)
           {
               g.fillAll (juce::Colour (0xff101010));
               g.setColour (juce::Colours::white);
               g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
               for (int i = 0; i < lines.size(); ++i)
                   g.drawText (lines[i], 6 + (i / per_column) * 530, 4 + (i % per_column) * 14, 524, 14,
                               juce::Justification::centredLeft);
           });
    return s;
}

/** An application object with nothing started: enough for the placeholder to read. */
class Gallery_App : public qdk_audio_app::AudioApp_Base
{
public:
    Gallery_App()
        : AudioApp_Base (nullptr, "2.0.4", new qdk_midi::Presets ("ZorvaPatches", "Patch", "Patches", 1, 1), 0,
                         new qdk_vx::Zorva::AppState (nullptr))
    {
    }

    std::unique_ptr<juce::LookAndFeel> create_look_and_feel (int) override
    {
        return std::make_unique<VoxarelleLookAndFeel>();
    }
    // This object gives out no presets and builds no window; it is there for what controls and
    // panels read from an application.
    std::unique_ptr<qdk_midi::Preset> create_preset (int, const juce::String&, bool) override { return nullptr; }
    void create_gui (bool) override {}
};

Section startup_placeholder()
{
    Section s{"Start-up placeholder", {}};

    {
        // In a block of its own, so this application object is gone before the one with a MIDI
        // processor is made.
        Gallery_App app;
        s.add ("no MIDI processor", *app.get_placeholder());
    }

    // The emulated instrument's ports, opened and marked connected by hand (no handshake runs here).
    qdk_platform::EmulatedSynthDevices devices;
    // The devices above are declared first and the application last, so they are taken down in
    // reverse: the application, then the scope, then the devices it refers to.
    qdk_platform::ScopedMidiDevices scoped (devices);
    Gallery_App app;
    app.set_midi_processor (new qdk_midi::MIDIProcessor (&app));
    auto* midi = app.get_midi_processor();
    midi->open_ports (0, qdk_platform::EmulatedZorvasynth::default_port_name, false);
    midi->open_output_by_name (0, qdk_platform::EmulatedZorvasynth::default_port_name, false);

    // A cast to a reference: if the placeholder were of another type, this would throw and not go
    // on with a null.
    auto& placeholder = dynamic_cast<qdk_audio_app::StartupPlaceholder&> (*app.get_placeholder());
    for (const auto& [state, caption] : {std::pair<int, const char*>{4, "handshake failed"}, {0, "connected"}})
    {
        midi->get_port (0)->set_state (state, false);
        // The same placeholder serves both tiles, so it has to take up the new port state before
        // it is painted again.
        placeholder.repaint_now();
        s.add (caption, placeholder);
    }

    // The ports are closed while the emulated devices still exist, as those leave scope when the
    // function returns.
    midi->close_input (0, false);
    midi->close_output (0, false);
    return s;
}

/** The five built-in skins as the application registers them (the image skin from the assets
    folder, else from its built-in copy): knobs and faders of each.
*/
Section skins()
{
    Section s{"Skins", {}};
    Gallery_App app;
    // Registers the skins that get_skin hands out below, so it must come first. It works on the
    // data folder, which is why main moves HOME before any section runs.
    app.init_data_folder_and_skins();

    const auto make = gallery_slider;

    for (int id = 0; id <= 4; ++id)
    {
        // Made current before the sliders are created and kept until they are painted; the call
        // after the loop puts the default back for later sections.
        app.get_skin (id).make_current();
        const auto name = "skin " + juce::String (id) + " ";
        const auto knob = juce::Slider::RotaryHorizontalVerticalDrag;

        for (double v : {0.0, 64.0, 127.0})
        {
            auto k = make (knob, 64, 64, v, 0, 127);
            s.add (name + juce::String ((int) v), *k);
        }
        auto off = make (knob, 100, 100, 90, 0, 127);
        off->setEnabled (false);
        s.add (name + "disabled 100 px", *off);
        auto bipolar = make (knob, 64, 64, -30, -64, 63);
        bipolar->centre_origin = 1;
        s.add (name + "centre -30", *bipolar);
        auto big = make (knob, 120, 120, 100, 0, 127);
        s.add (name + "120 px", *big);

        auto v = make (juce::Slider::LinearVertical, 40, 140, 80, 0, 127);
        s.add (name + "fader", *v);
        auto h = make (juce::Slider::LinearHorizontal, 180, 30, 80, 0, 127);
        s.add (name + "horizontal", *h);
        auto hd = make (juce::Slider::LinearHorizontal, 180, 30, 80, 0, 127);
        hd->setEnabled (false);
        s.add (name + "disabled", *hd);
    }

    qdk_app::Skin().make_current();
    return s;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit codes: 2 for a missing argument, 1 if the folder or the look-and-feel cannot be had or
    // a PNG fails, 0 if all were written.
    if (argc < 2)
    {
        std::cerr << "usage: vx_gallery <output folder>\n";
        return 2;
    }

    qdk_platform::prepare_bare_display();
    // Lives until main returns, so JUCE's message manager is there before the first component is
    // made and after the last is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;

    // A relative argument is taken from the working directory; an absolute path is used as it
    // stands.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    if (!folder.createDirectory())
    {
        std::cerr << "vx_gallery: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // The pictured program logs and keeps settings as it runs: under a home of its own beside the
    // pictures, never in the user's.
    const auto home = folder.getChildFile (".home");
    home.createDirectory();
    // Replaces any value already set, for this process alone. It has to happen before the first
    // application object is built, as that may look up its folders.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int failures = 0;
    {
        // The look-and-feel and colours the program itself makes, so that what the gallery shows
        // is what a person sees.
        Gallery_App program;
        auto* made = dynamic_cast<VoxarelleLookAndFeel*> (program.make_look_and_feel());
        // Null both when nothing was made and when it is of another type, as the sections call
        // Voxarelle's own drawing functions on it.
        if (made == nullptr)
        {
            std::cerr << "vx_gallery: the program made no look-and-feel\n";
            return 1;
        }
        auto& laf = *made;
        // Set before any section runs, because components without a look-and-feel of their own
        // fall back on the default.
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);

        // The order of the calls below is the order of the bands in the contact sheet. Each
        // section puts the shared layout flags and skin back to their defaults, so they do not
        // depend on one another.
        std::vector<Section> sections;
        sections.push_back (buttons (laf));
        sections.push_back (toggles());
        sections.push_back (combos());
        sections.push_back (control_states());
        sections.push_back (linear_sliders());
        sections.push_back (value_sliders());
        sections.push_back (combos_and_grids());
        sections.push_back (notes_and_lamps());
        sections.push_back (knobs (laf));
        sections.push_back (windows (laf));
        sections.push_back (labelled_controls());
        sections.push_back (radio_groups());
        sections.push_back (selectors());
        sections.push_back (mapping_menu());
        sections.push_back (startup_placeholder());
        sections.push_back (skins());

        // Each family of panels and pages renders its own sections.
        for (auto* family :
             {vx_gallery::panel_sections, vx_gallery::xy_sections, vx_gallery::side_panel_sections, vx_gallery::tuning_sections,
              vx_gallery::section_panel_sections, vx_gallery::envelope_sections, vx_gallery::edition_base_sections,
              vx_gallery::macro_sections, vx_gallery::vmods_sections, vx_gallery::osc_filter_sections,
              vx_gallery::env_lfo_sections, vx_gallery::mixer_sections, vx_gallery::effects_sections,
              vx_gallery::sequence_sections, vx_gallery::main_window_sections, vx_gallery::selector_sections,
              vx_gallery::browser_sections, vx_gallery::setup_sections, vx_gallery::patch_bar_sections,
              vx_gallery::transfer_sections, vx_gallery::files_sections, vx_gallery::morph_sections})
            for (auto& panels : family())
            {
                // The families use their own section type, so each one is copied tile by tile into
                // the type that render works on; the images share their pixels.
                Section s{panels.name, {}};
                for (auto& tile : panels.tiles)
                    s.add (tile.caption, tile.image);
                sections.push_back (s);
            }
        // The performance page and its perform controls.
        for (auto& panels : vx_gallery::perform_sections())
        {
            Section s{panels.name, {}};
            for (auto& tile : panels.tiles)
                s.add (tile.caption, tile.image);
            sections.push_back (s);
        }
        for (auto& panels : vx_gallery::keyboard_sections())
        {
            Section s{panels.name, {}};
            for (auto& tile : panels.tiles)
                s.add (tile.caption, tile.image);
            sections.push_back (s);
        }

        std::vector<juce::Image> bands;
        int total_height = 0;
        for (const auto& section : sections)
        {
            auto band = section.render();
            // Keeps letters and spaces only: "Macros: tablet layout" becomes
            // macros_tablet_layout.png. Digits and punctuation drop out, so two sections must
            // differ in their letters or the later one replaces the earlier one's file.
            const auto name = section.name.toLowerCase()
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyz ")
                                  .trim()
                                  .replaceCharacter (' ', '_');
            // A failed file is counted and the run goes on, so the other pictures and the contact
            // sheet are still produced.
            if (!write_png (band, folder.getChildFile (name + ".png")))
                ++failures;
            total_height += band.getHeight();
            bands.push_back (band);
        }

        // The bands are known by now, so the height is their sum; the lower limit of 1 keeps the
        // image valid if that sum were 0.
        juce::Image sheet (juce::Image::ARGB, sheet_width, juce::jmax (1, total_height), true);
        {
            // In a block of its own, so the drawing context is finished and released before the
            // sheet is written to disk.
            juce::Graphics g (sheet);
            int y = 0;
            for (const auto& band : bands)
            {
                g.drawImageAt (band, 0, y);
                y += band.getHeight();
            }
        }
        if (!write_png (sheet, folder.getChildFile ("gallery.png")))
            ++failures;

        // The default points to an object that the application made, so it is withdrawn before the
        // application goes out of scope on the next line.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    std::cout << "vx_gallery: wrote " << folder.getFullPathName() << (failures ? " with failures" : "") << "\n";
    return failures == 0 ? 0 : 1;
}
