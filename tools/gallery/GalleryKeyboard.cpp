// The on-screen keyboard in the gallery: the piano view, the three pad grids with "Vel Sens" off
// and on, the chord pop-ups, two parts and the left-handed layout, on the desktop and the tablet.

#include "GalleryPanels.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "app/MainGUI_Interface.h"
#include "gui/perform/Keyboard.h"
#include "gui/perform/KeyboardParts.h"
#include "support/FakeAudioApp.h"

namespace vx_gallery
{
namespace
{
constexpr int keyboard_width = 1080, keyboard_height = 440;

/** Part colours as the application's colour table holds them. */
const juce::Array<int> part_colours{(int) 0xff2f7fbf, (int) 0xffbf6f2f};

/** The keyboard's owner for a picture: it finds the application object and plays nothing. */
struct Silent_Owner : qdk_gui::Keyboard::Listener, qdk_app::MainGUI_Interface
{
    // The application object is only pointed to and has to outlive the owner.
    explicit Silent_Owner (qdk_app::AudioApp_Interface* a)
        : app (a)
    {
    }
    qdk_app::AudioApp_Interface* get_app() override { return app; }
    // The note, controller and pressure calls are left empty, so a pad pressed for a picture sends
    // nothing.
    void send_note_on (int, int, int) override {}
    void send_note_off (int, int) override {}
    void send_pad_note_on (int, int, int) override {}
    void send_pad_note_off (int, int) override {}
    void send_controller (int, int, bool) override {}
    void send_pitch_bend (int, int) override {}
    void send_expression (int, int) override {}
    void send_aftertouch (int, int) override {}
    void send_poly_pressure (int, int, int) override {}
    void before_send() override {}

    qdk_app::AudioApp_Interface* app = nullptr;
};

/** A keyboard on its own application object, set up as the main window sets it up. */
struct Shown_Keyboard
{
    // The stored settings are written before the keyboard is built, so it starts with them as it
    // would with settings kept from an earlier session. An empty function leaves the defaults.
    Shown_Keyboard (int parts, const std::function<void (qdk_app::AppState&)>& stored,
                    qdk_gui::Keyboard::Mode mode = qdk_gui::Keyboard::keyboard_mode)
    {
        auto& settings = *app.get_app_state();
        settings.colours = part_colours;
        if (stored)
            stored (settings);

        keyboard = std::make_unique<qdk_gui::Keyboard> (&window, mode);
        keyboard->set_keyboard_config (vx_test::synth_parts (parts));
        keyboard->setSize (keyboard_width, keyboard_height);
    }

    // The order matters: the window takes the application's address and the keyboard takes the
    // window's, and destruction runs the other way round.
    vx_test::FakeAudioApp app;
    Silent_Owner window{&app};
    std::unique_ptr<qdk_gui::Keyboard> keyboard;
};

// One keyboard state to picture. "stored" runs on the settings before the keyboard exists,
// "prepare" on the finished keyboard, and either may be empty. The mode comes last so that most
// pictures can leave it out.
struct Picture
{
    juce::String caption;
    int parts = 1;
    std::function<void (qdk_app::AppState&)> stored;
    std::function<void (qdk_gui::Keyboard&)> prepare;
    qdk_gui::Keyboard::Mode mode = qdk_gui::Keyboard::keyboard_mode;
};

// Adds two tiles for a picture, desktop and then tablet. Each is made from a new keyboard, so what
// "prepare" presses or switches does not carry over to the next tile.
void add_modes (Panel_Section& section, const Picture& picture)
{
    struct Mode
    {
        const char* name;
        bool tablet;
    };
    for (auto mode : {Mode{"desktop", false}, Mode{"tablet", true}})
    {
        // The layout mode is fixed for a run: the keyboard reads it when it is built.
        qdk_app::layout_tablet = mode.tablet;
        Shown_Keyboard shown (picture.parts, picture.stored, picture.mode);
        if (picture.prepare)
            picture.prepare (*shown.keyboard);
        // The size has not changed since the keyboard was built, so JUCE would not lay it out
        // again by itself; this call places whatever "prepare" showed or hid.
        shown.keyboard->resized();
        section.tiles.push_back ({picture.caption + ", " + mode.name, paint (*shown.keyboard)});
    }
    // The flag belongs to the whole process, so it is put back for the sections that follow.
    qdk_app::layout_tablet = false;
}

/** Stored settings of a pad grid: the view, "Vel Sens", a scale and an octave. */
std::function<void (qdk_app::AppState&)> grid (int view, bool vel_sens, int scale = 1, int octave = 3)
{
    // Captures by value because the function is used after grid() has returned and its arguments
    // are gone.
    return [=] (qdk_app::AppState& s)
    {
        // The captions name the views: 1 is Iso, 2 is Piano and 3 is Root. The scale and octave
        // keys end in _0, and only that one entry is stored.
        s.set_setting ("keyboard_view_mode", view, false);
        s.set_setting ("keyboard_vel_sens", vel_sens, false);
        s.set_setting ("keyboard_scale_0", scale, false);
        s.set_setting ("keyboard_oct_0", octave, false);
    };
}

/** Two pads held, so the lit state shows. */
void press_two (qdk_gui::Keyboard& k)
{
    k.pad_pressed (57, 80);
    k.pad_pressed (50, 80);
    // The message loop does not run between the presses and the painting, so the timer would not
    // fire in time; its work is done by a direct call.
    k.timerCallback();
}
} // namespace

std::vector<Panel_Section> keyboard_sections()
{
    // Lives for the whole function, because the left-handed pictures write to the process-wide
    // settings. These are separate from the settings each Shown_Keyboard has on its own
    // application object.
    vx_test::ScopedGlobalAppState process_settings;
    std::vector<Panel_Section> sections;

    Panel_Section views{"Keyboard: piano view and pad grids", {}};
    add_modes (views, {"piano view (start)", 1, {}, {}});
    add_modes (views, {"Iso, \"Major\", octave 1, \"Vel Sens\" off", 1, grid (1, false), press_two});
    add_modes (views, {"Iso, \"Vel Sens\" on", 1, grid (1, true), press_two});
    add_modes (views, {"Piano, \"Vel Sens\" off", 1, grid (2, false), press_two});
    add_modes (views, {"Piano, \"Vel Sens\" on", 1, grid (2, true), {}});
    // Scale 18 is "Pent Minor" and 1 is the octave setting. No pads are pressed here, so the
    // picture shows the grid at rest.
    add_modes (views, {"Root, \"Pent Minor\", \"Vel Sens\" off", 1, grid (3, false, 18, 1), {}});
    add_modes (views, {"Root, \"Dorian\", \"Vel Sens\" on", 1, grid (3, true, 5, 2), press_two});
    sections.push_back (std::move (views));

    auto chords = [] (qdk_app::AppState& s)
    {
        // Starts from the Iso grid's settings by calling the function grid() returns at once, then
        // adds the chord settings on top.
        grid (1, false) (s);
        s.set_setting ("keyboard_chords", true, false);
        // Only slots 1 and 2 are given a chord. The setting names count slots from 1 while the
        // chord grid counts from 0, so "slot 3" in the captions is index 2 in the calls below.
        s.set_setting ("chord_1_index", 9, false);
        s.set_setting ("chord_2_index", 10, false);
        s.set_setting ("chord_2_inversion", 2, false);
    };
    Panel_Section chord{"Keyboard: chords, parts and hands", {}};
    // The synchronous notification makes the button's listeners run inside the call, so the page
    // is already open when resized() lays it out and the slot is chosen.
    add_modes (chord, {"chords on, \"ChordConfig\" open on slot 3", 1, chords,
                       [] (qdk_gui::Keyboard& k)
                       {
                           k.conf_button.setToggleState (true, juce::sendNotificationSync);
                           k.resized();
                           k.item_selected (&k.chord_grid, 2, {});
                       }});
    add_modes (chord, {"chords on, \"Latch\" on, \"ChordInv\" open on slot 3", 1, chords,
                       [] (qdk_gui::Keyboard& k)
                       {
                           k.latch_button.setToggleState (true, juce::sendNotificationSync);
                           k.resized();
                           k.chord_grid.set_selected_index (2, true);
                       }});
    add_modes (chord, {"piano view, chords on, two parts",
                       2,
                       [] (qdk_app::AppState& s) { s.set_setting ("keyboard_chords", true, false); },
                       {}});
    // Parts are counted from 0 in the grid, so index 1 is the second part.
    add_modes (chord, {"Iso, two parts, the second played", 2, grid (1, false),
                       [] (qdk_gui::Keyboard& k) { k.channels_grid.set_selected_index (1, true); }});

    // The hand is a process-wide setting, so it cannot go through the "stored" function, which
    // sees only the keyboard's own application settings. It has to be set before the keyboards are
    // built.
    qdk_app::global_app_state()->set_setting ("left_hand", "1", false);
    add_modes (chord, {"left-handed, Iso, chords on", 1, chords, press_two});
    add_modes (chord, {"left-handed, piano view", 1, {}, {}});
    // Without this the drum pads below would be pictured left-handed too.
    qdk_app::global_app_state()->set_setting ("left_hand", "0", false);
    sections.push_back (std::move (chord));

    Panel_Section drums{"Drum pads", {}};
    // Pad 3 repeating at 1/16, latched.
    const auto repeat_pad_three = [] (qdk_gui::Keyboard& k)
    {
        // Pads count from 0, so 2 is pad 3. The first press chooses the pad, then the rate and the
        // latch are set, and the second press is made with both in force. The release at the end
        // leaves the repeat to the latch.
        k.pad_pressed (2, 90);
        k.item_selected (&k.repeat_grid, 3, "1/16");
        k.latch_button.setToggleState (true, juce::sendNotificationSync);
        k.pad_pressed (2, 90);
        k.pad_released (2);
    };
    // The drum pictures ask for no synth parts and store no settings; the mode in the last place
    // makes the keyboard a drum pad.
    add_modes (drums, {"start", 0, {}, {}, qdk_gui::Keyboard::drum_pad_mode});
    add_modes (drums, {"pad 3 chosen, repeating 1/16 latched", 0, {}, repeat_pad_three,
                       qdk_gui::Keyboard::drum_pad_mode});
    // Pad 6 is index 5. It is pressed after the latched repeat is set up and not released, so it
    // is still held when the picture is painted.
    add_modes (drums, {"pad 6 held, pad 3 repeating 1/16 latched", 0, {},
                       [repeat_pad_three] (qdk_gui::Keyboard& k)
                       {
                           repeat_pad_three (k);
                           k.pad_pressed (5, 60);
                       },
                       qdk_gui::Keyboard::drum_pad_mode});
    // With "Select" on, pad 7 (index 6) is pressed and released before the rate and "Fixed" are
    // set, so that these go to pad 7 while pad 3 keeps its own repeat.
    add_modes (drums, {"\"Select\" on, pad 7 chosen (1/8, Fixed), pad 3 repeating", 0, {},
                       [repeat_pad_three] (qdk_gui::Keyboard& k)
                       {
                           repeat_pad_three (k);
                           k.select_button.setToggleState (true, juce::sendNotificationSync);
                           k.pad_pressed (6, 60);
                           k.pad_released (6);
                           k.item_selected (&k.repeat_grid, 2, "1/8");
                           k.fixed_button.setToggleState (true, juce::sendNotificationSync);
                       },
                       qdk_gui::Keyboard::drum_pad_mode});
    sections.push_back (std::move (drums));
    return sections;
}
} // namespace vx_gallery
