// The graphic envelope editor in a session as a person runs it: the built standalone program on a
// display of its own with the emulated instrument and a fresh home. Env 1's "BPM sync" is switched
// on with a click, then the attack handle of the editor is dragged sideways with the real pointer:
// the instrument hears the synchronised attack, the time the handle shows, and never the free
// attack time hidden behind it. Where the switch and the handle are comes from the same window
// built here, headless, by the same code at the same size and with the same values.

#include "app/AppState.h"
#include "editions/zorva/panels/Env.h"
#include "gui/main/MainGUI_Base.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using qdk_gui::EnvelopeDisplay;

/** What the test needs of the window as the program lays it out. */
struct Env_Geometry
{
    juce::Rectangle<int> editor;
    juce::Point<int> help_checkbox;
    juce::Point<int> sync_switch;                 ///< the centre of Env 1's "BPM sync" switch
    juce::Point<int> attack;                      ///< a point on the attack handle once the times follow the tempo
    juce::Rectangle<int> display;                 ///< the envelope editor's display
    juce::String free_nrpn, twin_nrpn, sync_nrpn; ///< log texts: "NRPN msb/lsb ch 1 = "
};

/** The settings that show the graphic envelope editor above the stage sliders. */
const char* const shown_editor_settings[] = {"show_env", "show_env_controls"};

/** Writes the settings file a program started on home reads, showing the envelope editor. */
bool write_settings (const juce::File& properties)
{
    juce::XmlElement xml ("PROPERTIES");
    for (const auto* key : shown_editor_settings)
    {
        auto* value = xml.createNewChildElement ("VALUE");
        value->setAttribute ("name", key);
        value->setAttribute ("val", 1);
    }
    return properties.getParentDirectory().createDirectory() && xml.writeTo (properties);
}

juce::String nrpn_text (const qdk_midi::Parameter& p)
{
    return "Emulated instrument: NRPN " + juce::String (p.midi.nrpn_msb) + "/" + juce::String (p.midi.nrpn_lsb) +
           " ch 1 = ";
}

/** How many lines at or after from contain text. */
int count_lines (const juce::StringArray& lines, const juce::String& text, int from)
{
    int count = 0;
    for (int at = from; (at = vx_test::StandaloneSession::find_line (lines, text, at)) >= 0; ++at)
        ++count;
    return count;
}

class EnvelopeSession : public vx_test::StandaloneProcessorFixture
{
protected:
    juce::String why;
    std::optional<Env_Geometry> fail (const juce::String& reason)
    {
        why = reason;
        return std::nullopt;
    }

    std::optional<Env_Geometry> find_geometry()
    {
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return fail ("no main window");

        auto* window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
        auto* set = app().get_parameters();
        if (window == nullptr || set == nullptr)
            return fail ("no window or parameter set");

        Env_Geometry g;
        g.editor = editor->getLocalBounds();
        auto& box = window->help_checkbox;
        g.help_checkbox = editor->getLocalArea (&box, box.getLocalBounds()).getCentre();

        auto* sync = set->find_param ("/env1/bpmsync");
        auto* free_time = set->find_param ("/env1/attack");
        auto* twin = set->find_param ("/env1/attacksync");
        if (sync == nullptr || free_time == nullptr || twin == nullptr || sync->control == nullptr)
            return fail ("no Env 1 sync switch or attack times");
        g.free_nrpn = nrpn_text (*free_time);
        g.twin_nrpn = nrpn_text (*twin);
        g.sync_nrpn = nrpn_text (*sync);

        auto* button = sync->control;
        const auto switch_bounds = editor->getLocalArea (button, button->getLocalBounds());
        auto* hit = editor->getComponentAt (switch_bounds.getCentre());
        if (!vx_test::shown_within (*button, *editor) || (hit != button && !button->isParentOf (hit)))
            return fail ("Env 1's sync switch is not shown uncovered");
        g.sync_switch = switch_bounds.getCentre();

        qdk_vx::Zorva::Env* env = nullptr;
        for (auto* c = button->getParentComponent(); c != nullptr && env == nullptr; c = c->getParentComponent())
            env = dynamic_cast<qdk_vx::Zorva::Env*> (c);
        if (env == nullptr)
            return fail ("the sync switch is not on an envelope panel");

        // The editor shows as the settings file written before the start asks, and the switch is on
        // as the click sets it: the editor draws the synchronised times from then on.
        for (const auto* key : shown_editor_settings)
            app().get_app_state()->set_setting (key, 1, false);
        window->refresh_part_pages();
        sync->set_val (1, true);
        vx_test::runMessageLoopFor (200);
        auto& d = env->envelope.display;
        if (!vx_test::shown_within (d, *editor) || !d.synced)
            return fail ("the envelope editor is not shown");
        d.update_geometry();
        const auto* stage = d.find_stage (EnvelopeDisplay::stage_attack);
        if (stage == nullptr)
            return fail ("the editor has no attack stage");

        // Inside the handle's square, right of the delay's handle, which lies at the bottom.
        const auto handle = d.handle_position (*stage) + juce::Point<int> (2, 2);
        g.attack = editor->getLocalPoint (&d, handle);
        g.display = editor->getLocalArea (&d, d.getLocalBounds());
        if (editor->getComponentAt (g.attack) != &d)
            return fail ("the attack handle is covered");
        return g;
    }
};
} // namespace

TEST_F (EnvelopeSession, WhileSyncedTheAttackHandleDragReachesTheInstrumentAsTheSyncTimeOnly)
{
    const auto geometry = find_geometry();
    ASSERT_TRUE (geometry.has_value()) << why;

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("env_sync_drag");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
    ASSERT_TRUE (write_settings (run.get_properties_file()));
    juce::String failure;
    const auto window = run.start_connected (geometry->help_checkbox, true, failure);
    ASSERT_NE (window, 0) << failure;
    const auto place = run.get_window_geometry (window);
    ASSERT_EQ (place.getWidth(), geometry->editor.getWidth()) << "the program's window is not the one built here";
    ASSERT_EQ (place.getHeight(), geometry->editor.getHeight());

    // "BPM sync" on, as a person clicks it. The instrument hears the switch when the window took
    // the click: a program still busy with its start may miss one, and only then is it clicked
    // again (a second click on a switch that took the first would turn it off again).
    const auto at_switch = place.getPosition() + geometry->sync_switch;
    const int before_click = run.get_log_lines().size();
    juce::StringArray lines;
    bool switched = false;
    for (int attempt = 0; attempt < 4 && !switched; ++attempt)
    {
        ASSERT_TRUE (run.click (at_switch));
        switched = run.wait_for_log ({geometry->sync_nrpn}, lines, 15000, before_click);
    }
    ASSERT_TRUE (switched) << "the sync switch took no click\n" << lines.joinIntoString ("\n");
    ASSERT_EQ (count_lines (run.get_log_lines(), geometry->sync_nrpn, before_click), 1)
        << "the sync switch took two clicks and is off again";
    EXPECT_TRUE (run.screenshot (window, "synced.png"));

    // The attack handle dragged to the right along its row: the first move sets the direction. A
    // drag the program missed is made again; the switch stays as it was.
    const int before_drag = run.get_log_lines().size();
    const auto handle = place.getPosition() + geometry->attack;
    bool heard_twin = false;
    for (int attempt = 0; attempt < 3 && !heard_twin; ++attempt)
    {
        ASSERT_TRUE (run.drag ({handle, handle.translated (8, 0), handle.translated (40, 0)}, 4));
        heard_twin = run.wait_for_log ({geometry->twin_nrpn}, lines, 15000, before_drag);
    }
    EXPECT_TRUE (run.screenshot (window, "after_drag.png"));
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();
    EXPECT_TRUE (heard_twin) << lines.joinIntoString ("\n");

    // From the drag on, the instrument heard the synchronised attack and nothing else until the quit
    // turned its notes off.
    const auto heard = vx_test::StandaloneSession::heard_from (run.get_log_lines(), before_drag);
    for (const auto& line : heard)
    {
        EXPECT_FALSE (line.contains (geometry->free_nrpn)) << "the hidden free attack time was sent: " << line;
        EXPECT_TRUE (line.contains (geometry->twin_nrpn))
            << "the attack handle dragged, but the instrument heard: " << line;
    }
    EXPECT_GT (heard.size(), 0);
}
