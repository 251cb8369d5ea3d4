// A session as a person runs it: the built standalone program on a display of its own, with the
// emulated instrument and a fresh home; it connects and fetches the edited patch, a knob is dragged
// with the real pointer, the instrument hears exactly that knob, and quitting leaves the auto-saved
// state on disk. The knob's place on the screen comes from the same window built here, headless, by
// the same code at the same size.

#include "editions/zorva/App.h"
#include "editions/zorva/MainGUI.h"
#include "editions/zorva/panels/Mixer.h"
#include "editions/zorva/panels/Mods.h"
#include "gui/main/MainGUI_Base.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "editions/zorva/SessionKnobs.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** A knob of the editor as the program shows it: its parameter, and its bounds in the editor. */
struct Knob
{
    juce::String path;
    int nrpn_msb = -1, nrpn_lsb = -1;
    int min_midi = 0;
    int drag_pixels = 0; ///< the drag that covers the knob's whole range
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> editor;
    juce::Point<int> help_checkbox; ///< where the first start's help is closed
};

using vx_test::knob_of;

juce::String hex (int byte)
{
    return juce::String::toHexString (byte).toUpperCase().paddedLeft ('0', 2);
}

class ProgramSession : public vx_test::StandaloneProcessorFixture
{
protected:
    /** The first knob, in parameter order, that the editor shows uncovered and that reaches the
        instrument as a plain NRPN.
    */
    std::optional<Knob> find_knob()
    {
        auto editor = make_editor();

        if (editor == nullptr)
            return std::nullopt;

        auto* set = app().get_parameters();
        if (!wait_for_main_window (editor) || set == nullptr)
            return std::nullopt;
        help_checkbox = checkbox_centre (*editor);

        for (int i = 0; i < set->size(); ++i)
        {
            auto* p = set->get_param (i);
            auto* slider = p != nullptr ? knob_of (p->control) : nullptr;

            if (slider == nullptr || slider->getSliderStyle() != juce::Slider::RotaryVerticalDrag ||
                p->midi.nrpn_msb < 0 || p->midi.nrpn_index != -1 || p->midi.min >= p->midi.max ||
                !vx_test::shown_within (*slider, *editor))
                continue;

            const auto bounds = editor->getLocalArea (slider, slider->getLocalBounds());
            auto* hit = editor->getComponentAt (bounds.getCentre());

            if (bounds.getWidth() < 10 || (hit != slider && !slider->isParentOf (hit)))
                continue;

            return Knob{p->path,
                        p->midi.nrpn_msb,
                        p->midi.nrpn_lsb,
                        p->value_to_midi (p->midi.min, false, false),
                        slider->getMouseDragSensitivity(),
                        bounds,
                        editor->getLocalBounds(),
                        help_checkbox};
        }

        return std::nullopt;
    }

    /** The logo button's bounds in the editor, and the editor's size, as the program lays them out. */
    std::optional<std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> find_logo()
    {
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return std::nullopt;

        auto* window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
        if (window == nullptr || !window->logo_button.isVisible())
            return std::nullopt;
        help_checkbox = checkbox_centre (*editor);

        return std::make_pair (editor->getLocalArea (&window->logo_button, window->logo_button.getLocalBounds()),
                               editor->getLocalBounds());
    }

    /** The centre of the help's "Don't show Help at startup" checkbox in the editor. */
    static juce::Point<int> checkbox_centre (qdk_audio_app::AudioProcessorEditor_Base& editor)
    {
        auto* window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor.get_main_gui());
        if (window == nullptr)
            return {};
        auto& box = window->help_checkbox;
        return editor.getLocalArea (&box, box.getLocalBounds()).getCentre();
    }

    /** The patch bar's "+" and Fetch, and the editor's bounds, as the program lays them out. */
    struct Patch_Bar
    {
        juce::Rectangle<int> next, fetch, editor;
    };

    std::optional<Patch_Bar> find_patch_bar()
    {
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return std::nullopt;

        auto* window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
        if (window == nullptr || window->presets_ui == nullptr)
            return std::nullopt;
        help_checkbox = checkbox_centre (*editor);

        auto& bar = *window->presets_ui;
        const auto next = clickable_area (*editor, bar.next_button), fetch = clickable_area (*editor, bar.fetch_button);
        if (!next || !fetch)
            return std::nullopt;
        return Patch_Bar{*next, *fetch, editor->getLocalBounds()};
    }

    /** A button's bounds in the editor when a click at its centre reaches it, none otherwise. */
    static std::optional<juce::Rectangle<int>> clickable_area (juce::Component& editor, juce::Component& c)
    {
        const auto bounds = editor.getLocalArea (&c, c.getLocalBounds());
        if (!vx_test::shown_within (c, editor) || bounds.getWidth() < 10 ||
            editor.getComponentAt (bounds.getCentre()) != &c)
            return std::nullopt;
        return bounds;
    }

    /** The side panel's Favourites tab, and once it shows, the first row's "+" and name, the patch
        bar's "+" and the editor's bounds, as the program lays them out.
    */
    struct Favourite_Row
    {
        juce::Rectangle<int> tab, store, name, next, editor;
    };

    std::optional<Favourite_Row> find_favourite_row()
    {
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return std::nullopt;

        auto* window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
        if (window == nullptr || window->presets_ui == nullptr || window->side_panel == nullptr)
            return std::nullopt;
        help_checkbox = checkbox_centre (*editor);

        auto& side = *window->side_panel;
        const auto tab = clickable_area (*editor, side.favourites_button);
        const auto next = clickable_area (*editor, window->presets_ui->next_button);
        if (!tab || !next)
            return std::nullopt;
        side.favourites_button.setToggleState (true, juce::dontSendNotification);
        side.buttonClicked (&side.favourites_button);
        vx_test::runMessageLoopFor (200);

        // The name of an empty slot shows but takes no click until a patch is stored in it.
        auto& row = *side.favourites.global_rows[0];
        const auto store = clickable_area (*editor, row.store_button);
        const auto name = editor->getLocalArea (&row.name_button, row.name_button.getLocalBounds());
        if (!store || !vx_test::shown_within (row.name_button, *editor) || name.getWidth() < 10)
            return std::nullopt;
        return Favourite_Row{*tab, *store, name, *next, editor->getLocalBounds()};
    }

    /** What a person clicks to choose modulation slot 1's source and destination, in the editor:
        the Mixer's "Macro/Mod", the slot's two boxes and, in the lists they open, the cells of the
        choices; and the numbers the instrument should hear for them.
    */
    struct Mod_Slot
    {
        juce::Rectangle<int> macro_mod, source, source_cell, dest, dest_cell, editor;
        int source_code = -1, dest_number = -1;
        juce::String why;
    };

    Mod_Slot find_mod_slot (const juce::String& source_text, const juce::String& dest_text)
    {
        Mod_Slot t;
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return t.why = "no window", t;

        auto* window = dynamic_cast<qdk_vx::Zorva::MainGUI*> (editor->get_main_gui());
        if (window == nullptr || window->synth_page.mixer == nullptr)
            return t.why = "not the edition's window", t;
        help_checkbox = checkbox_centre (*editor);
        auto area_of = [&editor] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };

        auto& page = window->synth_page;
        auto& mixer = *page.mixer;
        if (mixer.custom_buttons.size() < 4 || mixer.custom_buttons[3]->getButtonText() != "Macro/Mod")
            return t.why = "the Mixer has no \"Macro/Mod\"", t;
        const auto button = clickable_area (*editor, *mixer.custom_buttons[3]);
        if (!button)
            return t.why = "\"Macro/Mod\" takes no click", t;
        t.macro_mod = *button;

        // The page as the click leaves it (here the first start's help still covers the page).
        page.show_section ("/mixer", 3, true);
        vx_test::runMessageLoopFor (200);
        auto* mods = dynamic_cast<qdk_vx::Zorva::Mods*> (page.mod_panel.get());
        auto* slot = mods != nullptr && !mods->rows.isEmpty() ? mods->rows[0] : nullptr;
        auto* source = slot != nullptr ? slot->get_combo (0) : nullptr;
        auto* dest = slot != nullptr ? slot->get_combo (1) : nullptr;
        if (source == nullptr || dest == nullptr || !vx_test::shown_within (*source, *editor))
            return t.why = "slot 1's boxes do not show", t;

        auto cell_of = [&] (qdk_gui::MultiCombo& combo, const juce::String& text, juce::Rectangle<int>& box,
                            juce::Rectangle<int>& cell) -> int
        {
            box = area_of (combo);
            auto* hit = editor->getComponentAt (box.getCentre());
            if ((hit != &combo && !combo.isParentOf (hit)) || !combo.prepare_grid_popup())
                return -1;
            auto& grid = combo.get_grid();
            grid.setVisible (true);
            for (int i = 0; i < grid.get_cell_count(); ++i)
                if (auto* label = grid.get_cell (i, true); label != nullptr && label->getText() == text)
                {
                    cell = area_of (*label);
                    grid.setVisible (false);
                    return i;
                }
            grid.setVisible (false);
            return -1;
        };

        const int source_index = cell_of (*source, source_text, t.source, t.source_cell);
        const int dest_index = cell_of (*dest, dest_text, t.dest, t.dest_cell);
        if (source_index < 0 || dest_index < 0)
            return t.why = "no cell for a choice", t;

        auto* set = app().get_parameters();
        auto* source_p = set != nullptr ? set->find_param ("/mod1/source") : nullptr;
        auto* dest_p = set != nullptr ? set->find_param ("/mod1/dest") : nullptr;
        if (source_p == nullptr || dest_p == nullptr)
            return t.why = "no slot 1", t;
        // The numbers the choices stand for, as this window takes them (the section hears its
        // boxes as the program's window lets it once started).
        source->setSelectedItemIndex (source_index, juce::sendNotificationSync);
        slot->valueChanged (source->selection_value_to_hear());
        dest->setSelectedItemIndex (dest_index, juce::sendNotificationSync);
        slot->valueChanged (dest->selection_value_to_hear());
        t.source_code = source_p->value_to_midi (source_p->get_value(), false, false);
        t.dest_number = dest_p->value_to_midi (dest_p->get_value(), false, false);
        t.editor = editor->getLocalBounds();
        return t;
    }

    /** The patch bar's "+" and Store, the status bar's name and rating fields beside the bar, and
        the editor's bounds, as the program lays them out.
    */
    struct Status_Fields
    {
        juce::Rectangle<int> next, store, name, rating, editor;
        juce::String why;
    };

    Status_Fields find_status_fields()
    {
        Status_Fields t;
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return t.why = "no window", t;

        auto* window = dynamic_cast<qdk_vx::Zorva::MainGUI*> (editor->get_main_gui());
        if (window == nullptr || window->presets_ui == nullptr || window->status_bar == nullptr)
            return t.why = "not the edition's window", t;
        help_checkbox = checkbox_centre (*editor);
        if (window->get_user_presets() == nullptr)
            return t.why = "the Store menu offers no user list", t;

        auto& bar = *window->presets_ui;
        const auto next = clickable_area (*editor, bar.next_button), store = clickable_area (*editor, bar.store_button);
        if (!next || !store)
            return t.why = "\"+\" or Store takes no click", t;
        auto& status = *window->status_bar;
        for (auto* field : {(juce::Component*) &status.name_label, (juce::Component*) &status.rating_combo})
            if (!vx_test::shown_within (*field, *editor) || field->getWidth() < 20)
                return t.why = field->getName() + " does not show", t;

        t.next = *next;
        t.store = *store;
        t.name = editor->getLocalArea (&status.name_label, status.name_label.getLocalBounds());
        t.rating = editor->getLocalArea (&status.rating_combo, status.rating_combo.getLocalBounds());
        t.editor = editor->getLocalBounds();
        return t;
    }

    /** Whether the area of the picture holds text: pixels far brighter than the dark name field. */
    static bool area_shows_text (const juce::File& picture, juce::Rectangle<int> area)
    {
        constexpr float text_brightness = 0.5f;
        constexpr int text_pixels = 10;
        const auto image = juce::ImageFileFormat::loadFrom (picture);
        const auto inside = area.getIntersection (image.getBounds());
        int bright = 0;
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > text_brightness)
                    ++bright;
        return bright >= text_pixels;
    }

    /** Whether the area looks different in the two pictures (saved by the session's screenshot). */
    static bool area_differs (const juce::File& before, const juce::File& after, juce::Rectangle<int> area)
    {
        const auto a = juce::ImageFileFormat::loadFrom (before), b = juce::ImageFileFormat::loadFrom (after);
        if (!a.isValid() || !b.isValid())
            return false;
        const auto inside = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    }

    juce::Point<int> help_checkbox;

    /** A late second click of the start-up on the help's checkbox may have edited the control
        below it: the patch bar then asks before it drops the edits, and the question is answered
        with Return (Ok).
    */
    static void answer_discard_question_of (vx_test::StandaloneSession& run)
    {
        if (const auto question = run.wait_for_window ("Discard Changes - Patch", 3000); question != 0)
        {
            EXPECT_TRUE (run.answer (question, "Return", 15000));
        }
    }

    /** Starts the program and waits until it is connected with its window up; on a first start
        the help it opens is closed and the notice about the edit buffer that follows is answered.
    */
    juce::int64 start_connected (vx_test::StandaloneSession& run, bool first)
    {
        juce::String why;
        const auto window = run.start_connected (help_checkbox, first, why);
        if (window == 0)
            ADD_FAILURE() << why;
        return window;
    }

    /** start_connected, and the program's window checked to be the size of the one built here
        (editor): the window and its place on the screen, or window 0 after a failure. */
    std::pair<juce::int64, juce::Rectangle<int>> start_as_built (vx_test::StandaloneSession& run, bool first,
                                                                 juce::Rectangle<int> editor)
    {
        const auto window = start_connected (run, first);
        if (window == 0)
            return {0, {}};
        const auto geometry = run.get_window_geometry (window);
        if (geometry.getWidth() != editor.getWidth() || geometry.getHeight() != editor.getHeight())
        {
            ADD_FAILURE() << "the program's window is not the one built here: " << geometry.toString() << " against "
                          << editor.toString();
            return {0, {}};
        }
        return {window, geometry};
    }
};
} // namespace

TEST_F (ProgramSession, AKnobDraggedInTheRealWindowReachesTheInstrumentAsItsNrpnAndNothingElse)
{
    const auto knob = find_knob();
    ASSERT_TRUE (knob.has_value()) << "the editor shows no knob that sends an NRPN";

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("knob_drag");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);

    // Connected, and the edited patch fetched.
    juce::String why;
    const auto window = run.start_shown (why);
    ASSERT_NE (window, 0) << why;
    const auto geometry = run.get_window_geometry (window);
    ASSERT_EQ (geometry.getWidth(), knob->editor.getWidth()) << "the program's window is not the one built here";
    ASSERT_EQ (geometry.getHeight(), knob->editor.getHeight());

    // The first start opens the help over a dimmed, disabled page: it is closed first. Then it
    // tells once, in a message box, which slot stands in for the edit buffer; the message box holds
    // the input until it is answered, as a person answers it.
    ASSERT_TRUE (run.close_first_start (window, knob->help_checkbox, why)) << why;
    auto lines = run.get_log_lines();

    // Up past the top of the knob's range, then down past its bottom: whatever the fetched value,
    // the knob moves and ends at its minimum. Right after the message box the program may still be
    // busy with its start and miss a press: like a person, the test drags again when the knob did
    // not follow.
    const auto centre = geometry.getPosition() + knob->bounds.getCentre();
    const int reach = knob->drag_pixels + 40;
    const int before_drag = lines.size();
    const auto nrpn =
        "Emulated instrument: NRPN " + juce::String (knob->nrpn_msb) + "/" + juce::String (knob->nrpn_lsb) + " ch 1 = ";
    const auto at_min = nrpn + juce::String (knob->min_midi) + ":";
    constexpr int attempts = 5, answer_ms = 15000;
    bool followed = false;

    for (int attempt = 0; attempt < attempts && !followed; ++attempt)
    {
        ASSERT_TRUE (run.drag ({centre, centre.translated (0, -reach), centre.translated (0, reach)}, 12));
        followed = run.wait_for_log ({lines[before_drag - 1], at_min}, lines, answer_ms);
    }

    EXPECT_TRUE (followed) << knob->path << "\n" << lines.joinIntoString ("\n");
    EXPECT_TRUE (run.screenshot (window, "after_drag.png"));
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();

    // From the drag on, the instrument heard that knob's NRPN and nothing else until the quit
    // turned its notes off: no other parameter, no program change, no patch. (The start-up's fetch
    // may still be on its way when the drag begins: the instrument sends the patch, but changes
    // nothing. A busy start may have handled a second click on the help's checkbox after the help
    // closed, on the control below it: that edit comes before the drag's first message.)
    lines = run.get_log_lines();
    int heard = 0, last = -1;
    bool quitting = false;
    const int drag_start = vx_test::StandaloneSession::find_line (lines, nrpn, before_drag);
    ASSERT_GE (drag_start, 0) << knob->path << "\n" << lines.joinIntoString ("\n");

    for (int i = drag_start; i < lines.size(); ++i)
    {
        const auto& line = lines[i];

        if (!line.contains ("Emulated instrument: ") || line.contains ("Emulated instrument: sent slot") ||
            (heard == 0 && line.contains ("Emulated instrument: sending slot")))
            continue;

        if (line.contains ("Emulated instrument: CC 123 "))
        {
            quitting = true;
            continue;
        }

        EXPECT_FALSE (quitting) << "after the quit began: " << line;
        EXPECT_TRUE (line.contains (nrpn)) << knob->path << " dragged, but the instrument heard: " << line;
        ++heard;
        last = i;
    }

    ASSERT_GT (heard, 1) << knob->path;
    EXPECT_TRUE (quitting);
    EXPECT_TRUE (lines[last].contains (at_min)) << lines[last];

    // The first message of the drag selects the parameter and carries both data bytes.
    const int first = vx_test::StandaloneSession::find_line (lines, nrpn, before_drag);
    const auto selection = "B0 63 " + hex (knob->nrpn_msb) + " B0 62 " + hex (knob->nrpn_lsb) + " B0 06 ";
    EXPECT_TRUE (lines[first].contains (selection)) << lines[first];

    // On disk after the quit: the main bank's patches one file each, as the auto-save keeps them
    // (all written whole by the first start), never the whole-state file; the settings the start-up
    // command writes once it has run; the window's place.
    const auto patches = run.get_data_folder().getChildFile ("patches");
    EXPECT_EQ (patches.getNumberOfChildFiles (juce::File::findFiles, "Patch_*.xml"), qdk_vx::Zorva::App::os2_bank_size);

    for (const int slot : {0, qdk_vx::Zorva::App::os2_bank_size - 1})
    {
        const auto text = patches.getChildFile ("Patch_" + juce::String (slot) + ".xml").loadFileAsString();
        EXPECT_TRUE (text.contains ("<Patch index=\"" + juce::String (slot) + "\"") &&
                     text.trimEnd().endsWith ("</Voxarelle-ZorvaPatches>"))
            << slot << ": " << text;
    }

    EXPECT_FALSE (run.get_data_folder().getChildFile ("auto_save.xml").exists());
    EXPECT_FALSE (run.get_data_folder().getChildFile ("seq_auto_save.xml").exists());

    const auto properties = run.get_properties_file().loadFileAsString();
    for (const auto* written : {"name=\"last_version_run\" val=\"2.0.4\"", "name=\"default_skin_set\" val=\"1\"",
                                "name=\"skin\" val=\"4\"", "name=\"zorva_edit_preset_shown\" val=\"1\""})
        EXPECT_TRUE (properties.contains (written)) << written << "\n" << properties;

    EXPECT_TRUE (run.get_settings_file().loadFileAsString().contains ("windowX"));
}

// The modulation matrix as a person uses it in the real window: the Mixer's "Macro/Mod" brings up
// the slots, Mod 1's Source box opens its list and "LFO 3" is clicked, then its Dest box and
// "Osc 2/Wave Scan". The instrument hears both, each as an NRPN on the slot's source address. The
// places come from the window built here.
TEST_F (ProgramSession, ASlotsSourceAndDestinationChosenInTheRealWindowReachTheInstrument)
{
    const auto t = find_mod_slot ("LFO 3", "Osc 2/Wave Scan");
    ASSERT_TRUE (t.why.isEmpty()) << t.why;

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("mod_slot");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
    const auto [window, geometry] = start_as_built (run, true, t.editor);
    ASSERT_NE (window, 0) << run.get_program_output();
    const auto at = geometry.getPosition();

    auto click = [&run] (juce::Point<int> p)
    {
        juce::String ignored;
        return run.run_tool ({"xdotool", "mousemove", "--sync", juce::String (p.x), juce::String (p.y), "click", "1"},
                             ignored);
    };

    // Each choice is made again when a busy program missed a click: the list is closed with
    // Escape first when it stayed open.
    juce::StringArray lines;
    auto choose = [&] (juce::Rectangle<int> box, juce::Rectangle<int> cell, int number, const char* what)
    {
        const auto heard = "Emulated instrument: NRPN 62/0 ch 1 = " + juce::String (number) + ":";
        auto times_heard = [&]
        {
            lines = run.get_log_lines();
            int n = 0;
            for (const auto& line : lines)
                n += line.contains (heard) ? 1 : 0;
            return n;
        };
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            const int before = times_heard();
            if (!click (at + box.getCentre()))
                return false;
            juce::Thread::sleep (1500); // a long list is filled when it first opens
            click (at + cell.getCentre());
            if (runUntil ([&] { return times_heard() > before; }, 10000))
                return true;
            run.press_key (window, "Escape");
        }
        ADD_FAILURE() << what << " never reached the instrument\n" << lines.joinIntoString ("\n");
        return false;
    };

    // "Macro/Mod" once: where it stands, the slots show after it.
    ASSERT_TRUE (click (at + t.macro_mod.getCentre()));
    juce::Thread::sleep (500);
    EXPECT_TRUE (run.screenshot (window, "mod_panel.png"));

    EXPECT_TRUE (choose (t.source, t.source_cell, t.source_code, "the source"));
    EXPECT_TRUE (choose (t.dest, t.dest_cell, t.dest_number, "the destination"));
    EXPECT_TRUE (run.screenshot (window, "mod_slot.png"));
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();
}

// The program run twice on the same home: full screen, chosen in the first run with a click on the
// logo, is how the second run's window starts. The logo's place comes from the window built here.
TEST_F (ProgramSession, FullScreenChosenInOneRunIsHowTheNextRunStarts)
{
    const auto logo = find_logo();
    ASSERT_TRUE (logo.has_value()) << "the editor shows no logo";
    const auto [logo_bounds, editor_bounds] = *logo;

    const auto home = juce::File::createTempFile ("vx_window_state_home");
    struct Remove_Home
    {
        juce::File folder;
        ~Remove_Home() { folder.deleteRecursively(); }
    } remove_home{home};
    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("window_state");
    juce::Rectangle<int> full;

    {
        vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("first"), home);
        const auto window = start_connected (run, true);
        ASSERT_NE (window, 0) << run.get_program_output();

        const auto before = run.get_window_geometry (window);
        ASSERT_EQ (before.getWidth(), editor_bounds.getWidth()) << "the program's window is not the one built here";
        ASSERT_EQ (before.getHeight(), editor_bounds.getHeight());

        // A click on the logo: the window fills the screen. Right after the message box the program
        // may miss a press, so the test clicks again when nothing changed, as a person would.
        const auto at = before.getPosition() + logo_bounds.getCentre();
        for (int attempt = 0; attempt < 5 && full.getWidth() <= before.getWidth(); ++attempt)
        {
            // A press and a release one pixel on: the tool waits for each move to arrive, and a
            // move to where the pointer already is never arrives.
            ASSERT_TRUE (run.drag ({at, at.translated (1, 1)}, 1));
            runUntil (
                [&]
                {
                    full = run.get_window_geometry (window);
                    return full.getWidth() > before.getWidth();
                },
                10000);
        }
        ASSERT_GT (full.getWidth(), before.getWidth()) << run.get_program_output();
        ASSERT_GT (full.getHeight(), before.getHeight());
        EXPECT_TRUE (run.screenshot (window, "full_screen.png"));
        EXPECT_TRUE (run.quit());

        const auto properties = run.get_properties_file().loadFileAsString();
        EXPECT_TRUE (properties.contains ("name=\"full_screen\" val=\"1\"")) << properties;
    }

    {
        vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("second"), home);
        const auto window = start_connected (run, false);
        ASSERT_NE (window, 0) << run.get_program_output();

        juce::Rectangle<int> again;
        EXPECT_TRUE (runUntil (
            [&]
            {
                again = run.get_window_geometry (window);
                return again.getWidth() == full.getWidth() && again.getHeight() == full.getHeight();
            },
            30000))
            << "first run " << full.toString() << ", second run " << again.toString();
        EXPECT_TRUE (run.screenshot (window, "restarted.png"));
        EXPECT_TRUE (run.quit());
    }
}

// The patch bar as a person uses it in the real window: "+" loads the next patch, which the
// instrument receives in its edit slot; Fetch opens its menu, whose first item fetches the patch
// from the instrument. The buttons' places come from the window built here.
TEST_F (ProgramSession, ThePatchBarsPlusAndFetchInTheRealWindowReachTheInstrument)
{
    const auto bar = find_patch_bar();
    ASSERT_TRUE (bar.has_value()) << "the window shows no patch bar with \"+\" and Fetch a person can click";

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("patch_bar");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
    const auto [window, geometry] = start_as_built (run, true, bar->editor);
    ASSERT_NE (window, 0) << run.get_program_output();

    auto lines = run.get_log_lines();
    const int edit_line = vx_test::StandaloneSession::find_line (lines, "Edit patch: ");
    ASSERT_GE (edit_line, 0) << lines.joinIntoString ("\n");
    const auto edit_slot = lines[edit_line].fromLastOccurrenceOf ("Edit patch: ", false, false).trim();
    const auto click = [&] (juce::Rectangle<int> button)
    {
        const auto at = geometry.getPosition() + button.getCentre();
        return run.drag ({at, at.translated (1, 0)}, 1);
    };
    constexpr int attempts = 5, answer_ms = 15000;

    const auto answer_discard_question = [&] { answer_discard_question_of (run); };

    // "+": right after the start the program may miss a press, so the click comes again when the
    // instrument heard nothing, as a person would click again.
    bool stored = false;
    for (int attempt = 0; attempt < attempts && !stored; ++attempt)
    {
        const auto last = lines[lines.size() - 1];
        ASSERT_TRUE (click (bar->next));
        answer_discard_question();
        stored = run.wait_for_log ({last, "Emulated instrument: stored slot " + edit_slot}, lines, answer_ms);
    }
    EXPECT_TRUE (stored) << lines.joinIntoString ("\n") << "\n" << run.get_program_output();

    // Fetch: its menu opens over the window (taller than the button's tooltip); Down and Return
    // choose its first item, the patch shown, which the instrument sends.
    constexpr int menu_min_height = 60;
    bool fetched = false;
    for (int attempt = 0; attempt < attempts && !fetched; ++attempt)
    {
        lines = run.get_log_lines();
        const auto last = lines[lines.size() - 1];
        ASSERT_TRUE (click (bar->fetch));
        if (const auto menu = run.wait_for_other_window (window, menu_min_height, answer_ms); menu != 0)
        {
            run.press_key (menu, "Down");
            run.press_key (menu, "Return");
            answer_discard_question();
            fetched = run.wait_for_log ({last, "Emulated instrument: sending slot", "Emulated instrument: sent slot"},
                                        lines, answer_ms);
        }
    }
    EXPECT_TRUE (fetched) << lines.joinIntoString ("\n") << "\n" << run.get_program_output();

    EXPECT_TRUE (run.screenshot (window, "patch_bar.png"));
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();
}

// A favourite as a person keeps and recalls it in the real window: the side panel's Favourites tab,
// the first row's "+" stores the edited patch (the program writes its favourites file), the patch
// bar's "+" loads the next patch into the instrument's edit slot, and a click on the first row's
// name recalls the favourite, which the instrument receives as a patch again.
TEST_F (ProgramSession, AFavouriteStoredAndRecalledInTheSidePanelIsSentToTheInstrument)
{
    const auto row = find_favourite_row();
    ASSERT_TRUE (row.has_value()) << "the window shows no Favourites tab with a first row a person can click";

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("favourite");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
    const auto window = start_connected (run, true);
    ASSERT_NE (window, 0) << run.get_program_output();

    juce::StringArray lines;
    const auto click = [&] (juce::Rectangle<int> button)
    {
        const auto at = run.get_window_geometry (window).getPosition() + button.getCentre();
        return run.drag ({at, at.translated (1, 0)}, 1);
    };
    // A busy program may miss a click: each one comes again while what it does has not shown.
    constexpr int attempts = 5, answer_ms = 15000;

    // The tab: the window grows for the side panel.
    juce::Rectangle<int> now;
    for (int attempt = 0; attempt < attempts && now.getHeight() != row->editor.getHeight(); ++attempt)
    {
        ASSERT_TRUE (click (row->tab));
        runUntil (
            [&]
            {
                now = run.get_window_geometry (window);
                return now.getHeight() == row->editor.getHeight();
            },
            answer_ms);
    }
    ASSERT_EQ (now.getWidth(), row->editor.getWidth()) << "the program's window is not the one built here";
    ASSERT_EQ (now.getHeight(), row->editor.getHeight());

    // "+" of the first row.
    const auto favourites_file = run.get_data_folder().getChildFile ("favourites.xml");
    bool kept = false;
    for (int attempt = 0; attempt < attempts && !kept; ++attempt)
    {
        ASSERT_TRUE (click (row->store));
        kept = runUntil ([&] { return favourites_file.existsAsFile(); }, answer_ms);
    }
    ASSERT_TRUE (kept) << run.get_program_output();
    EXPECT_TRUE (run.screenshot (window, "favourite_kept.png"));

    // The patch bar's "+": the next patch goes to the instrument.
    const auto heard_patch_after = [&] (juce::Rectangle<int> button)
    {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            lines = run.get_log_lines();
            const auto last = lines[lines.size() - 1];
            if (!click (button))
                return false;
            answer_discard_question_of (run);
            if (run.wait_for_log ({last, "Emulated instrument: stored slot"}, lines, answer_ms))
                return true;
        }
        return false;
    };
    ASSERT_TRUE (heard_patch_after (row->next)) << lines.joinIntoString ("\n");

    // The first row's name: the favourite goes to the instrument.
    EXPECT_TRUE (heard_patch_after (row->name)) << lines.joinIntoString ("\n") << "\n" << run.get_program_output();
    EXPECT_TRUE (run.screenshot (window, "favourite_recalled.png"));
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();
}

// The status bar beside the patch bar's strip as a person sees it in the real window: "+" loads the
// next patch and its name shows there; Ctrl+3 rates it and the rating shows. Then the patch is
// stored into the user list under a new name (Store, "User", its first slot, a name typed into the
// dialog), and stored again in its own slot with "Store: ...": the auto-saved patch keeps its own
// name, and the user list's file holds the copy. The places come from the window built here.
TEST_F (ProgramSession, WhatPlaysIsNamedAndRatedAndAStoreIntoTheUserListLeavesThePatchsName)
{
    const auto t = find_status_fields();
    ASSERT_TRUE (t.why.isEmpty()) << t.why;

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("status_fields");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
    const auto [window, geometry] = start_as_built (run, true, t.editor);
    ASSERT_NE (window, 0) << run.get_program_output();

    const auto click = [&] (juce::Rectangle<int> button)
    {
        const auto at = run.get_window_geometry (window).getPosition() + button.getCentre();
        return run.drag ({at, at.translated (1, 0)}, 1);
    };
    const auto picture = [&] (const juce::String& name)
    {
        EXPECT_TRUE (run.screenshot (window, name + ".png"));
        return output.getChildFile (name + ".png");
    };
    // A busy program may miss a click or a key: each comes again while what it does has not shown.
    constexpr int attempts = 5, answer_ms = 15000;

    // "+": the next patch goes to the instrument, and its name shows beside the strip.
    juce::StringArray lines;
    const auto next_patch = [&]
    {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            lines = run.get_log_lines();
            const auto last = lines[lines.size() - 1];
            if (!click (t.next))
                return false;
            answer_discard_question_of (run);
            if (run.wait_for_log ({last, "Emulated instrument: stored slot"}, lines, answer_ms))
                return true;
        }
        return false;
    };
    // The first patch is named from the start; a change that only shows a blank field does not count.
    auto before = picture ("before_next");
    EXPECT_TRUE (runUntil (
        [&]
        {
            before = picture ("before_next");
            return area_shows_text (before, t.name);
        },
        answer_ms))
        << "the name field beside the strip is blank";
    ASSERT_TRUE (next_patch()) << lines.joinIntoString ("\n");
    EXPECT_TRUE (runUntil ([&] { return area_differs (before, picture ("after_next"), t.name); }, answer_ms))
        << "the name field beside the strip did not change";
    EXPECT_TRUE (area_shows_text (output.getChildFile ("after_next.png"), t.name))
        << "the name field beside the strip is blank";

    // Ctrl+3 (the focus is in the patch bar since the click): three stars show.
    before = picture ("before_rating");
    bool rated = false;
    for (int attempt = 0; attempt < attempts && !rated; ++attempt)
    {
        run.press_key (window, "ctrl+3");
        rated = runUntil ([&] { return area_differs (before, picture ("after_rating"), t.rating); }, 5000);
    }
    EXPECT_TRUE (rated) << "the rating field beside the strip did not change";

    // Store > User > the first slot, named "Lead X" in the dialog.
    constexpr int menu_min_height = 60;
    const auto user_folder = run.get_data_folder().getChildFile ("user");
    const auto user_list_holds_copy = [&]
    {
        for (const auto& f : user_folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
            if (f.loadFileAsString().contains ("Lead X"))
                return true;
        return false;
    };
    for (int attempt = 0; attempt < attempts && !user_list_holds_copy(); ++attempt)
    {
        ASSERT_TRUE (click (t.store));
        const auto menu = run.wait_for_other_window (window, menu_min_height, answer_ms);
        if (menu == 0)
            continue;
        // "User" is the menu's last entry; Right opens it on its first slot, which Return takes
        // once the sub-menu shows (a key that comes before would reach "User" itself).
        run.press_key (menu, "Up");
        run.press_key (menu, "Right");
        const auto slots = run.wait_for_other_window ({window, menu}, menu_min_height, answer_ms);
        if (slots == 0)
            continue;
        run.press_key (slots, "Return");
        const auto dialog = run.wait_for_other_window ({window, menu, slots}, menu_min_height, answer_ms);
        if (dialog == 0)
            continue;
        juce::String ignored;
        run.run_tool ({"xdotool", "key", "--window", juce::String (dialog), "ctrl+a"}, ignored);
        run.run_tool ({"xdotool", "type", "--window", juce::String (dialog), "--delay", "50", "Lead X"}, ignored);
        EXPECT_TRUE (run.answer (dialog, "Return", answer_ms));
        runUntil (user_list_holds_copy, answer_ms);
    }
    ASSERT_TRUE (user_list_holds_copy()) << run.get_program_output();

    // Store > "Store: ..." (the first entry): the patch is stored in its own slot and auto-saved.
    const auto patches = run.get_data_folder().getChildFile ("patches");
    const auto newest_patch_file = [&]
    {
        juce::File newest;
        for (const auto& f : patches.findChildFiles (juce::File::findFiles, false, "Patch_*.xml"))
            if (newest == juce::File() || f.getLastModificationTime() > newest.getLastModificationTime())
                newest = f;
        return newest;
    };
    const auto stored_before = newest_patch_file().getLastModificationTime();
    bool stored = false;
    for (int attempt = 0; attempt < attempts && !stored; ++attempt)
    {
        ASSERT_TRUE (click (t.store));
        if (const auto menu = run.wait_for_other_window (window, menu_min_height, answer_ms); menu != 0)
        {
            run.press_key (menu, "Down");
            run.press_key (menu, "Return");
            stored =
                runUntil ([&] { return newest_patch_file().getLastModificationTime() > stored_before; }, answer_ms);
        }
    }
    ASSERT_TRUE (stored) << run.get_program_output();
    const auto saved = newest_patch_file();
    EXPECT_FALSE (saved.loadFileAsString().contains ("Lead X"))
        << saved.getFileName() << " took the name of the copy in the user list";
    EXPECT_TRUE (run.screenshot (window, "stored.png"));
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();
}
