// The keyboard page in a session as a person runs it: the built standalone program on a display of
// its own with the emulated instrument and a fresh home whose settings offer the page on the desktop
// ("Perform"). The bar's "Keys" opens the page with a click, a click on the piano gives it the
// keyboard focus, and a key of the computer keyboard typed on the display plays its note on the
// instrument: a note-on and then, on release, the note with velocity 0; no other note reaches it.
// Where the button and the piano are, and the bytes the note must reach the instrument as, come
// from the same window built here, headless, by the same code at the same size.

#include "app/AppState.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/perform/Keyboard.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using qdk_gui::MainGUI_Base;

/** The desktop's "Perform" option, which offers the keyboard and drum-pad pages in the bar. */
constexpr auto perform_option = "desktop_touch";
/** The keyboard page's view: 1 is the pad grid in its first layout. */
constexpr auto pad_grid_key = "keyboard_view_mode";

/** "a", the first key of the piano's computer-keyboard octave: C of octave 6. */
constexpr auto computer_key = "a";
constexpr int computer_key_note = 72;

/** What the test needs of the window as the program lays it out with the option set. */
struct Keys_Geometry
{
    juce::Rectangle<int> editor;      ///< the window's size on the synth page
    juce::Rectangle<int> keys_button; ///< the bar's "Keys"
    juce::Rectangle<int> keys_editor; ///< the window's size on the keyboard page
    juce::Point<int> piano_key;       ///< a white key of the piano away from the computer keys' octave
    int piano_key_note = -1;
    juce::Point<int> help_checkbox;
    std::vector<juce::uint8> note_on, note_off; ///< the bytes the computer key must reach the instrument as
};

juce::String hex (const std::vector<juce::uint8>& bytes)
{
    return juce::String::toHexString (bytes.data(), (int) bytes.size()).toUpperCase();
}

/** The first line at or after from that the instrument reports with these raw bytes, -1 for none. */
int find_report (const juce::StringArray& lines, const std::vector<juce::uint8>& bytes, int from)
{
    const auto tail = ": " + hex (bytes);
    for (int i = juce::jmax (0, from); i < lines.size(); ++i)
        if (lines[i].contains ("Emulated instrument: ") && lines[i].trimEnd().endsWith (tail))
            return i;
    return -1;
}

/** The notes the instrument reports from line from on, as "note ch channel = velocity". */
juce::StringArray notes_heard (const juce::StringArray& lines, int from)
{
    juce::StringArray notes;
    const juce::String prefix = "Emulated instrument: Note ";
    for (int i = juce::jmax (0, from); i < lines.size(); ++i)
        if (lines[i].contains (prefix))
            notes.add (lines[i].fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf (":", false, false));
    return notes;
}

class KeyboardSession : public vx_test::StandaloneProcessorFixture
{
protected:
    juce::String why;
    std::optional<Keys_Geometry> fail (const juce::String& reason)
    {
        why = reason;
        return std::nullopt;
    }

    std::optional<Keys_Geometry> find_geometry()
    {
        auto* state = app().get_app_state();
        if (state == nullptr)
            return fail ("no settings object");
        state->set_setting (perform_option, 1, false);

        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return fail ("no main window");
        auto* window = dynamic_cast<MainGUI_Base*> (editor->get_main_gui());
        if (window == nullptr)
            return fail ("no main window");

        Keys_Geometry g;
        g.editor = editor->getLocalBounds();
        auto& box = window->help_checkbox;
        g.help_checkbox = editor->getLocalArea (&box, box.getLocalBounds()).getCentre();

        auto& keys_button = *window->bar_buttons[MainGUI_Base::bar_keys];
        g.keys_button = editor->getLocalArea (&keys_button, keys_button.getLocalBounds());
        if (!vx_test::shown_within (keys_button, *editor) || g.keys_button.getWidth() < 10 ||
            editor->getComponentAt (g.keys_button.getCentre()) != &keys_button)
            return fail ("the bar offers no \"Keys\" a person can click with the option set");

        window->set_view (MainGUI_Base::view_keyboard);
        vx_test::runMessageLoopFor (300);
        auto* page = dynamic_cast<qdk_gui::Keyboard*> (window->keyboard.get());
        if (page == nullptr || !vx_test::shown_within (page->keyboard_component, *editor))
            return fail ("the keyboard page shows no piano");
        g.keys_editor = editor->getLocalBounds();

        // A white key in the lower half of the piano (where no black key covers it), well away from
        // the computer keys' note so that the two are told apart.
        auto& piano = page->keyboard_component;
        const auto area = piano.getLocalBounds();
        const auto covers = [&piano] (juce::Component* hit) { return hit == &piano || piano.isParentOf (hit); };
        for (int note = piano.getLowestVisibleKey() + 1; note < 128 && g.piano_key_note < 0; ++note)
        {
            const auto key = piano.getRectangleForKey (note);
            const auto at = juce::Point<float> (key.getCentreX(), key.getBottom() - key.getHeight() / 6.0f).toInt();
            if (!juce::MidiMessage::isMidiNoteBlack (note) && std::abs (note - computer_key_note) > 12 &&
                area.reduced (piano.getScrollButtonWidth(), 0).contains (at) &&
                covers (editor->getComponentAt (editor->getLocalPoint (&piano, at))))
            {
                g.piano_key = editor->getLocalPoint (&piano, at);
                g.piano_key_note = note;
            }
        }
        if (g.piano_key_note < 0)
            return fail ("no white key of the piano a person can click in " +
                         editor->getLocalArea (&piano, area).toString());

        // The bytes as the window's keyboard operations make them: the part's channel, the note, and
        // the piano's fixed velocity or the full one a computer key plays with.
        auto* part = page->current();
        if (part == nullptr)
            return fail ("the keyboard page has no part");
        const auto status = (juce::uint8) MainGUI_Base::status_byte (0x90, window->channel_for_part (part->channel));
        const int velocity = page->fixed_button.getToggleState() ? (int) page->vel_slider.getValue() : 127;
        g.note_on = {status, (juce::uint8) computer_key_note, (juce::uint8) juce::jlimit (1, 127, velocity)};
        g.note_off = {status, (juce::uint8) computer_key_note, 0};
        return g;
    }

    /** Where "Pad Latch" and a pad of the grid are, in the window on the keyboard page as the
        program shows it with the pad grid chosen, and the pad's note.
    */
    struct Pad_Geometry
    {
        juce::Rectangle<int> editor, keys_button, latch_area;
        juce::Point<int> help_checkbox, latch_button, pad;
        int pad_note = -1;
    };

    std::optional<Pad_Geometry> find_pad_geometry()
    {
        auto* state = app().get_app_state();
        if (state == nullptr)
            return std::nullopt;
        state->set_setting (perform_option, 1, false);
        state->set_setting (pad_grid_key, 1, false);

        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return std::nullopt;
        auto* window = dynamic_cast<MainGUI_Base*> (editor->get_main_gui());
        if (window == nullptr)
            return std::nullopt;

        Pad_Geometry g;
        g.editor = editor->getLocalBounds();
        g.help_checkbox =
            editor->getLocalArea (&window->help_checkbox, window->help_checkbox.getLocalBounds()).getCentre();
        auto& keys_button = *window->bar_buttons[MainGUI_Base::bar_keys];
        g.keys_button = editor->getLocalArea (&keys_button, keys_button.getLocalBounds());

        window->set_view (MainGUI_Base::view_keyboard);
        vx_test::runMessageLoopFor (300);
        auto* page = dynamic_cast<qdk_gui::Keyboard*> (window->keyboard.get());
        if (page == nullptr || !vx_test::shown_within (page->pad_latch_button, *editor))
            return std::nullopt;
        const auto clickable = [&] (juce::Component& c) -> std::optional<juce::Point<int>>
        {
            const auto at = editor->getLocalArea (&c, c.getLocalBounds()).getCentre();
            if (editor->getComponentAt (at) != &c)
                return std::nullopt;
            return at;
        };
        const auto latch = clickable (page->pad_latch_button);
        if (!latch)
            return std::nullopt;
        g.latch_button = *latch;
        g.latch_area = editor->getLocalArea (&page->pad_latch_button, page->pad_latch_button.getLocalBounds());
        for (int i = 0; i < qdk_gui::Keyboard::pad_count && g.pad_note < 0; ++i)
        {
            auto* pad = page->get_pad (i);
            const auto at = pad != nullptr && pad->isVisible() && pad->note >= 0 ? clickable (*pad) : std::nullopt;
            if (at)
            {
                g.pad = *at;
                g.pad_note = pad->note;
            }
        }
        if (g.pad_note < 0)
            return std::nullopt;
        return g;
    }
};

/** Writes a settings file for a program's first start that holds only the keys' values. */
bool store_settings (const juce::File& properties, const juce::StringPairArray& values)
{
    juce::XmlElement root ("PROPERTIES");
    for (const auto& key : values.getAllKeys())
    {
        auto* entry = root.createNewChildElement ("VALUE");
        entry->setAttribute ("name", key);
        entry->setAttribute ("val", values[key]);
    }
    return properties.getParentDirectory().createDirectory() && root.writeTo (properties);
}

bool store_setting (const juce::File& properties, const juce::String& key, const juce::String& value)
{
    juce::StringPairArray values;
    values.set (key, value);
    return store_settings (properties, values);
}

/** How often the instrument reports the note from line from on: switched on, or (velocity 0) off. */
int times_heard (const juce::StringArray& lines, int note, bool on, int from)
{
    int count = 0;
    for (const auto& heard : notes_heard (lines, from))
        if (heard.getIntValue() == note && (heard.fromLastOccurrenceOf ("= ", false, false).getIntValue() > 0) == on)
            ++count;
    return count;
}
} // namespace

TEST_F (KeyboardSession, AComputerKeyOnTheRealWindowsKeyboardPagePlaysTheNoteOnTheInstrument)
{
    const auto geometry = find_geometry();
    ASSERT_TRUE (geometry.has_value()) << why;

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("computer_key");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
    ASSERT_TRUE (store_setting (run.get_properties_file(), perform_option, "1"));
    juce::String failure;
    const auto window = run.start_connected (geometry->help_checkbox, true, failure);
    ASSERT_NE (window, 0) << failure;
    const int connected = run.get_log_lines().size();

    const auto place = run.get_window_geometry (window);
    ASSERT_EQ (place.getWidth(), geometry->editor.getWidth()) << "the program's window is not the one built here";
    ASSERT_EQ (place.getHeight(), geometry->editor.getHeight());
    ASSERT_TRUE (run.get_properties_file().loadFileAsString().contains ("name=\"desktop_touch\" val=\"1\""))
        << "the start dropped the option\n"
        << run.get_properties_file().loadFileAsString();

    const auto click = [&] (juce::Point<int> in_window)
    {
        const auto at = run.get_window_geometry (window).getPosition() + in_window;
        // A press and a release one pixel on: the tool waits for each move to arrive.
        return run.drag ({at, at.translated (1, 0)}, 1);
    };
    constexpr int attempts = 5, answer_ms = 15000;

    // "Keys": the page is shown once the piano's white key is drawn where the test will click it
    // (pictured). A busy program may miss a click: it comes again.
    const auto piano_shown = [&]
    {
        if (!run.screenshot (window, "keyboard_page.png"))
            return false;
        const auto shot = juce::ImageFileFormat::loadFrom (run.get_output_folder().getChildFile ("keyboard_page.png"));
        // A patch of the key, not a pixel: a caption of the synth page may be as bright.
        const auto patch = juce::Rectangle<int> (9, 9).withCentre (geometry->piano_key);
        if (!shot.getBounds().contains (patch))
            return false;
        for (int y = patch.getY(); y < patch.getBottom(); ++y)
            for (int x = patch.getX(); x < patch.getRight(); ++x)
                if (shot.getPixelAt (x, y).getBrightness() < 0.8f)
                    return false;
        return true;
    };
    bool shown = false;
    for (int attempt = 0; attempt < attempts && !shown; ++attempt)
    {
        ASSERT_TRUE (click (geometry->keys_button.getCentre()));
        shown = vx_test::runMessageLoopUntil (piano_shown, answer_ms);
    }
    ASSERT_TRUE (shown) << "\"Keys\" did not show the keyboard page";
    const auto now = run.get_window_geometry (window);
    EXPECT_EQ (now.getWidth(), geometry->keys_editor.getWidth());
    EXPECT_EQ (now.getHeight(), geometry->keys_editor.getHeight());

    // A click on a white key of the piano gives the piano the keyboard focus (and plays that key);
    // then the computer key, pressed and released as a person types it. A busy program may handle
    // the click late: the key is typed again while the instrument heard nothing of it.
    auto lines = run.get_log_lines();
    const int before_keys = lines.size();
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt)
    {
        ASSERT_TRUE (click (geometry->piano_key));
        juce::Thread::sleep (500);
        juce::String ignored;
        ASSERT_TRUE (run.run_tool ({"xdotool", "key", "--delay", "150", computer_key}, ignored));
        heard = vx_test::runMessageLoopUntil (
            [&]
            {
                lines = run.get_log_lines();
                const int on = find_report (lines, geometry->note_on, before_keys);
                return on >= 0 && find_report (lines, geometry->note_off, on + 1) >= 0;
            },
            answer_ms);
    }
    EXPECT_TRUE (run.screenshot (window, "after_key.png"));
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();

    // The key's note-on, as the window's keyboard operations make it, and after it the same note
    // with velocity 0; the key sounds only once per press.
    lines = run.get_log_lines();
    const int on = find_report (lines, geometry->note_on, before_keys);
    EXPECT_TRUE (heard && on >= 0) << "the instrument never heard " << hex (geometry->note_on) << " for \""
                                   << computer_key << "\"\n"
                                   << lines.joinIntoString ("\n", before_keys);
    if (on >= 0)
    {
        const int off = find_report (lines, geometry->note_off, on + 1);
        EXPECT_GE (off, 0) << "no release " << hex (geometry->note_off) << " after the key's note-on\n"
                           << lines.joinIntoString ("\n", on);
        const int again = find_report (lines, geometry->note_on, on + 1);
        EXPECT_TRUE (again < 0 || again > off) << "a second note-on before the release\n" << lines[again];
    }

    // Nothing else sounded: only the clicked piano key and the typed key, from the start on.
    const auto ours = [&] (const juce::String& note)
    {
        const int number = note.getIntValue();
        return number == geometry->piano_key_note || number == computer_key_note;
    };
    for (const auto& note : notes_heard (lines, connected))
        EXPECT_TRUE (ours (note)) << "the instrument heard a note nobody played: " << note << "\n"
                                  << lines.joinIntoString ("\n", connected);
}

// "Pad Latch" on the pad grid, clicked on the real window: a click (press and release) latches a
// pad, whose note the instrument then holds; a second click lets it go and the note ends.
TEST_F (KeyboardSession, ALatchedPadHoldsItsNoteAfterTheReleaseUntilItIsClickedAgain)
{
    const auto geometry = find_pad_geometry();
    ASSERT_TRUE (geometry.has_value()) << "no \"Pad Latch\" or pad a person can click on the keyboard page";

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("pad_latch");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
    juce::StringPairArray settings;
    settings.set (perform_option, "1");
    settings.set (pad_grid_key, "1");
    ASSERT_TRUE (store_settings (run.get_properties_file(), settings));
    juce::String failure;
    const auto window = run.start_connected (geometry->help_checkbox, true, failure);
    ASSERT_NE (window, 0) << failure;
    ASSERT_EQ (run.get_window_geometry (window).getWidth(), geometry->editor.getWidth())
        << "the program's window is not the one built here";

    const auto click = [&] (juce::Point<int> in_window)
    {
        const auto at = run.get_window_geometry (window).getPosition() + in_window;
        return run.drag ({at, at.translated (1, 0)}, 1);
    };
    constexpr int attempts = 5, answer_ms = 15000;

    // "Keys", then "Pad Latch" (pictured lit), then the pad.
    const auto picture = [&] (const juce::String& name)
    {
        EXPECT_TRUE (run.screenshot (window, name));
        return juce::ImageFileFormat::loadFrom (run.get_output_folder().getChildFile (name));
    };
    // Its background, beside the caption, changes when it is switched on.
    const auto latch_colour = [&]
    {
        const auto at = geometry->latch_area.getCentre().withX (geometry->latch_area.getX() + 3);
        return picture ("latch.png").getPixelAt (at.x, at.y);
    };
    // A click comes again only when what it does has not shown in a long wait: a late second click
    // on a toggle would undo the first.
    const auto click_until_changed = [&] (juce::Point<int> at)
    {
        const auto before = latch_colour();
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            if (!click (at))
                return false;
            if (vx_test::runMessageLoopUntil ([&] { return latch_colour() != before; }, answer_ms))
                return true;
        }
        return false;
    };
    ASSERT_TRUE (click_until_changed (geometry->keys_button.getCentre())) << "\"Keys\" did not show the page";
    juce::Thread::sleep (500);
    const bool lit = click_until_changed (geometry->latch_button);
    ASSERT_TRUE (lit) << "\"Pad Latch\" did not switch on";

    // One click, its press and release: the note starts and is not released.
    const int before = run.get_log_lines().size();
    juce::StringArray lines;
    const auto heard = [&] (bool on)
    {
        lines = run.get_log_lines();
        return times_heard (lines, geometry->pad_note, on, before);
    };
    ASSERT_TRUE (click (geometry->pad));
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([&] { return heard (true) > 0; }, answer_ms))
        << "the latched pad's note " << geometry->pad_note << " did not sound\n"
        << lines.joinIntoString ("\n", before);
    juce::Thread::sleep (2000);
    EXPECT_EQ (heard (true), 1) << lines.joinIntoString ("\n", before);
    EXPECT_EQ (heard (false), 0) << "the release ended the latched note\n" << lines.joinIntoString ("\n", before);

    // Clicked again, the pad is let go: its note ends, and no other starts.
    ASSERT_TRUE (click (geometry->pad));
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([&] { return heard (false) > 0; }, answer_ms))
        << "the note did not end when the pad was let go\n"
        << lines.joinIntoString ("\n", before);
    EXPECT_EQ (heard (true), 1) << lines.joinIntoString ("\n", before);
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();
}
