#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/PanelBindings.h"
#include "editions/zorva/panels/SynthMain.h"
#include "gui/controls/LabeledControl.h"

#include <gtest/gtest.h>

#include <algorithm>

// The edition's macro and modulation panels as the synth page builds them: which rows every
// macro, assignment and slot edits, the assignment rows' look without a destination, the values
// the instrument may not set, and the compact and collapsed views.

namespace
{
using qdk_vx::Zorva::Macro;
using qdk_vx::Zorva::MacroAssignment;
using qdk_vx::Zorva::MacroTab;
using qdk_vx::Zorva::Mod;
using qdk_vx::Zorva::SynthMain;

class MacroModPanels : public vx_test::Edition_Panel_Test
{
protected:
    void SetUp() override
    {
        Edition_Panel_Test::SetUp();
        page = std::make_unique<SynthMain> (&z->app, &window);
        page->setSize (1700, 850);
    }

    void TearDown() override
    {
        page.reset();
        Edition_Panel_Test::TearDown();
    }

    qdk_vx::Zorva::Macros& macros() { return dynamic_cast<qdk_vx::Zorva::Macros&> (*page->macro_panel); }
    qdk_vx::Zorva::Mods& mods() { return dynamic_cast<qdk_vx::Zorva::Mods&> (*page->mod_panel); }
    Macro& macro (int k) { return dynamic_cast<Macro&> (*macros().rows[k - 1]); }
    MacroTab& tab (int k, int t) { return dynamic_cast<MacroTab&> (*macro (k).tabs[t]); }
    MacroAssignment& assignment (int k, int n) { return *tab (k, (n - 1) / 4).assignments[(n - 1) % 4]; }
    Mod& slot (int m) { return dynamic_cast<Mod&> (*mods().rows[m - 1]); }

    static juce::StringArray buttons (qdk_gui::UIComponent_Section& s)
    {
        juce::StringArray names;
        for (auto* b : s.custom_buttons)
            names.add (b->getButtonText());
        return names;
    }

    static juce::Component* control (qdk_gui::UIComponent_Section& s, const juce::String& suffix)
    {
        auto* c = qdk_vx::Zorva::control_of (s, suffix);
        EXPECT_NE (c, nullptr) << suffix;
        static juce::Component none;
        return c != nullptr ? c : &none;
    }

    static juce::StringArray bound_names (qdk_gui::UIComponent_Section& s)
    {
        juce::StringArray names;
        for (auto* p : s.parameters)
            names.add (p->name);
        return names;
    }

    vx_test::Fake_Window window;
    std::unique_ptr<SynthMain> page;
};

TEST_F (MacroModPanels, EveryMacroAssignmentAndSlotEditsItsOwnRows)
{
    ASSERT_EQ (macros().rows.size(), 8);
    ASSERT_EQ (mods().rows.size(), 32);
    EXPECT_EQ (macros().getName(), "Macros");
    EXPECT_EQ (mods().getName(), "Mods");

    for (int k = 1; k <= 8; ++k)
    {
        auto& m = macro (k);
        const auto K = juce::String (k);
        SCOPED_TRACE ("macro " + K);
        EXPECT_EQ (m.title, "Macro " + K);
        EXPECT_EQ (m.prefix, "/m" + K);
        EXPECT_EQ (m.section_id, 28 + k);
        ASSERT_EQ (m.tabs.size(), 2);

        for (int t = 0; t < 2; ++t)
        {
            EXPECT_EQ (tab (k, t).title, juce::String ("Dest ") + (char) ('A' + t));
            EXPECT_EQ (tab (k, t).section_id, 28 + k);
            ASSERT_EQ (tab (k, t).assignments.size(), 4);
        }

        for (int n = 1; n <= 8; ++n)
        {
            auto& a = assignment (k, n);
            const auto row = "/m" + K + "t" + juce::String (n);
            EXPECT_EQ (a.title, "D" + juce::String (n));
            EXPECT_EQ (a.prefix, row);
            EXPECT_EQ (a.assignment_index, n - 1);
            // The macro's id, as the model gives its rows: a section operation stays in the macro.
            EXPECT_EQ (a.section_id, 28 + k);
            EXPECT_EQ (a.preset_section_id, 29) << "named presets stay where they were stored";
            EXPECT_EQ (bound_names (a),
                       juce::StringArray (row + "/dest", row + "/button", row + "/depth", row + "/key"));
            for (auto* suffix : {"/dest", "/button", "/depth"})
                EXPECT_NE (qdk_vx::Zorva::control_of (a, suffix), nullptr) << suffix;
        }
    }

    for (int m = 1; m <= 32; ++m)
    {
        auto& s = slot (m);
        const auto row = "/mod" + juce::String (m);
        SCOPED_TRACE (row);
        EXPECT_EQ (s.title, "Mod " + juce::String (m));
        EXPECT_EQ (s.prefix, row);
        EXPECT_EQ (s.section_id, 36 + m);
        EXPECT_EQ (bound_names (s), juce::StringArray (row + "/source", row + "/dest", row + "/depth", row + "/key"));
        EXPECT_EQ (s.combo_width, SynthMain::mod_combo_width);
        EXPECT_EQ (s.header_button_width, SynthMain::mod_button_width);
    }
}

TEST_F (MacroModPanels, AssignmentRowsWithoutDestinationAreDimmedAndTheTabButtonsFollow)
{
    for (int n = 1; n <= 8; ++n)
        param ("/m3t" + juce::String (n) + "/dest").set_val (0);
    vx_test::runMessageLoopFor (20);

    auto& m = macro (3);
    ASSERT_EQ (buttons (m), juce::StringArray ("1-4", "5-8"));
    const auto plain = m.custom_buttons[0]->findColour (juce::TextButton::buttonColourId);
    EXPECT_EQ (m.custom_buttons[1]->findColour (juce::TextButton::buttonColourId), plain);

    for (int n = 1; n <= 8; ++n)
    {
        auto& a = assignment (3, n);
        EXPECT_EQ (a.outline_dim, MacroAssignment::dim_without_destination) << n;
        EXPECT_FALSE (control (a, "/button")->isEnabled()) << n;
        EXPECT_FALSE (control (a, "/depth")->isEnabled()) << n;
        EXPECT_TRUE (control (a, "/dest")->isEnabled()) << n;
    }
    EXPECT_FALSE (tab (3, 0).has_destination());
    EXPECT_FALSE (tab (3, 1).has_destination());

    // A destination for assignment 6 colours "5-8" only and lights its row.
    param ("/m3t6/dest").set_val (5);
    vx_test::runMessageLoopFor (20);
    EXPECT_TRUE (tab (3, 1).has_destination());
    EXPECT_FALSE (tab (3, 0).has_destination());
    EXPECT_EQ (m.custom_buttons[0]->findColour (juce::TextButton::buttonColourId), plain);
    EXPECT_NE (m.custom_buttons[1]->findColour (juce::TextButton::buttonColourId), plain);
    EXPECT_EQ (assignment (3, 6).outline_dim, 0.0f);
    EXPECT_TRUE (control (assignment (3, 6), "/depth")->isEnabled());
    EXPECT_EQ (assignment (3, 5).outline_dim, MacroAssignment::dim_without_destination);
}

TEST_F (MacroModPanels, TheInstrumentCannotSetTheDestinationWithWireValues768And769)
{
    // The wire codes run to 767 for the last destination; 768 and 769 would clear it.
    auto& dest = param ("/m2t1/dest");
    ASSERT_EQ (dest.value_to_midi (dest.midi.max, false, false), 767);
    auto* control = qdk_vx::Zorva::control_of (assignment (2, 1), "/dest");
    ASSERT_NE (control, nullptr);

    struct Case
    {
        int raw, expected;
    };
    for (const auto& c : {Case{767, dest.midi.max}, Case{768, 3}, Case{769, 3}, Case{770, 0}})
    {
        dest.set_val (3);
        // A controller value as the engine decoded it from the instrument's port.
        qdk_midi::MIDIProcessor::Decode_Result decoded;
        decoded.valid = decoded.nrpn = true;
        decoded.mapping_index = 0;
        decoded.value = c.raw;
        decoded.parameter = &dest;
        decoded.control = control;
        z->processor->apply_incoming_value (0, decoded, juce::MidiMessage::controllerEvent (1, 6, 0));
        vx_test::runMessageLoopFor (20);
        EXPECT_EQ (dest.get_value(), c.expected) << c.raw;
    }
}

TEST_F (MacroModPanels, InTheMixersPlaceOneCollapsedMacroAndOneCompactSlotOfferTheirSelectors)
{
    page->show_section ("/mixer", 3, true); // "Macro/Mod"
    ASSERT_TRUE (page->macro_panel->isVisible());
    ASSERT_TRUE (page->mod_panel->isVisible());
    EXPECT_EQ (page->macro_panel->getX(), page->mixer->getX());
    EXPECT_EQ (page->mod_panel->getRight(), page->mixer->getRight());
    EXPECT_NEAR (page->macro_panel->getWidth(), 2 * page->mod_panel->getWidth(), 4);

    auto& m = macro (1);
    EXPECT_TRUE (m.isVisible());
    EXPECT_FALSE (macro (2).isVisible());
    EXPECT_EQ (buttons (m), juce::StringArray ("Mixer"));
    EXPECT_TRUE (m.header_combo.isVisible());
    EXPECT_EQ (m.combo_width, Macro::selector_width);
    // Collapsed: the four assignments of the tab side by side, titles on the left.
    auto& t = tab (1, 0);
    EXPECT_EQ (t.assignments[0]->getY(), t.assignments[3]->getY());
    EXPECT_LT (t.assignments[0]->getRight(), t.assignments[1]->getX());
    EXPECT_TRUE (t.assignments[0]->title_left);

    auto& s = slot (1);
    ASSERT_TRUE (s.header_combo.isVisible());
    EXPECT_EQ (s.combo_width, Mod::selector_width);
    juce::StringArray numbers, expected;
    for (int i = 0; i < s.header_combo.getNumItems(); ++i)
        numbers.add (s.header_combo.getItemText (i));
    for (int i = 1; i <= 32; ++i)
        expected.add (juce::String (i));
    EXPECT_EQ (numbers, expected);
    EXPECT_FALSE (s.title_left);
    EXPECT_FALSE (slot (2).isVisible());

    // Another slot chosen in the selector takes the place.
    mods().select_entry (4, -1);
    EXPECT_TRUE (slot (5).isVisible());
    EXPECT_EQ (slot (5).header_combo.getSelectedItemIndex(), 4);

    // "Mixer" hides both side panels.
    m.custom_button_pressed (0, true);
    EXPECT_FALSE (page->macro_panel->isVisible());
    EXPECT_FALSE (page->mod_panel->isVisible());
    EXPECT_TRUE (page->mixer->isVisible());

    // Back in the grid: "1-4" / "5-8" with "1-4" on, two rows of two, no selector.
    EXPECT_EQ (buttons (m), juce::StringArray ("1-4", "5-8"));
    EXPECT_TRUE (m.custom_buttons[0]->getToggleState());
    EXPECT_FALSE (m.header_combo.isVisible());
    m.setSize (400, 300);
    EXPECT_EQ (t.assignments[0]->getY(), t.assignments[1]->getY());
    EXPECT_LT (t.assignments[1]->getY(), t.assignments[2]->getY());
    EXPECT_FALSE (t.assignments[0]->title_left);
    EXPECT_FALSE (slot (5).header_combo.isVisible());
    EXPECT_TRUE (slot (5).title_left);

    // In the grid of 32 over the page, a slot's title stops short of its A/B and Opt buttons.
    mods().setBounds (page->getLocalBounds());
    auto& first = slot (1);
    ASSERT_TRUE (first.isVisible());
    for (auto* b : {(juce::Component*) &first.ab_compare_button, (juce::Component*) &first.opt_button})
        if (b->isVisible() && b->getParentComponent() == &first)
            EXPECT_LE (first.title_label.getRight(), b->getX()) << b->getName();
}

TEST_F (MacroModPanels, ASlotIsAssignedWithSourceDestinationAndADepthOtherThanZero)
{
    auto& s = slot (7);
    auto* source = s.get_combo (0);
    auto* dest = s.get_combo (1);
    auto* depth = s.get_slider (2);
    ASSERT_TRUE (source != nullptr && dest != nullptr && depth != nullptr);
    source->setSelectedItemIndex (2, juce::sendNotificationSync);
    dest->setSelectedItemIndex (4, juce::sendNotificationSync);

    struct Case
    {
        int depth;
        bool assigned;
    };
    for (const auto& c : {Case{0, false}, Case{-1, true}, Case{20, true}})
    {
        depth->setValue (c.depth, juce::sendNotificationSync);
        EXPECT_EQ (s.has_depth(), c.assigned) << c.depth;
    }

    source->setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_FALSE (s.has_depth()) << "no source";
}
} // namespace
namespace
{
// The row under a macro's destinations holds the name and the position: every caption keeps to its
// own place, readable, and nothing reaches past the macro's edges, in the grid and collapsed.
TEST_F (MacroModPanels, TheMacroNameAndPositionRowKeepsItsCaptionsClear)
{
    auto& m = macro (1);
    auto* position = dynamic_cast<qdk_gui::LabeledControl*> (control (m, "/pos"));
    auto* name = control (m, "/name");
    ASSERT_NE (position, nullptr);

    auto in_macro = [&m] (juce::Component& c) { return m.getLocalArea (c.getParentComponent(), c.getBounds()); };
    auto check = [&] (const char* state)
    {
        SCOPED_TRACE (state);
        const auto whole = m.getLocalBounds();
        EXPECT_TRUE (whole.contains (in_macro (*name))) << in_macro (*name).toString();
        EXPECT_TRUE (whole.contains (in_macro (*position))) << in_macro (*position).toString();
        auto* slider = position->get_control();
        ASSERT_NE (slider, nullptr);
        EXPECT_GE (slider->getHeight(), 12);
        if (position->caption.isVisible())
        {
            EXPECT_FALSE (position->caption.getBounds().intersects (slider->getBounds()));
            EXPECT_GE ((float) position->caption.getHeight(), position->caption.getFont().getHeight());
            EXPECT_GE (position->caption.getWidth(),
                       position->caption.getFont().getStringWidth (position->caption.getText()));
        }
    };

    macros().setBounds (0, 0, 1000, 420); // the grid of eight
    ASSERT_TRUE (position->caption.isVisible());
    check ("grid");
    // Beside its slider, at the name's size.
    EXPECT_EQ (position->caption.getFont().getHeight(), 15.0f);

    page->show_section ("/mixer", 3, true); // collapsed in the mixer's place
    ASSERT_EQ (buttons (m), juce::StringArray ("Mixer"));
    check ("collapsed");
}
} // namespace

namespace
{
// The macro and modulation rows are bound while both panels are still hidden, on the second page of
// assignments too: each parameter knows its control on the page, as the incoming MIDI tables, the
// perform page and the XY pads' list of assignable rows need from the start.
TEST_F (MacroModPanels, TheRowsAreBoundBeforeThePanelsAreFirstShown)
{
    z->set->collect_assignables();
    const auto& offered = z->set->assignable_indices;

    struct Row
    {
        const char* path;
        bool offered; // the lists of destinations and sources are not offered to the pads
    };
    for (const auto& row : {Row{"/m1/pos", true}, Row{"/m4t2/dest", false}, Row{"/m8t8/depth", true},
                            Row{"/mod1/source", false}, Row{"/mod32/depth", true}})
    {
        SCOPED_TRACE (row.path);
        auto& p = param (row.path);
        ASSERT_NE (p.control, nullptr);
        EXPECT_TRUE (page->isParentOf (p.control));
        EXPECT_EQ (std::find (offered.begin(), offered.end(), p.index) != offered.end(), row.offered);
    }

    // Looked at last: asking for the panels must not be what builds them.
    EXPECT_FALSE (page->macro_panel->isVisible());
    EXPECT_FALSE (page->mod_panel->isVisible());
}

// What the instrument sends when its own panel changes a macro assignment or a modulation source
// reaches the rows the page shows, as it does for the depth beside them.
TEST_F (MacroModPanels, TheInstrumentsOwnEditsReachTheAssignmentsAndSlots)
{
    auto send = [this] (qdk_midi::Parameter& p, int value)
    {
        const auto bytes = nrpn_bytes (p, value);
        for (size_t i = 0; i + 2 < bytes.size(); i += 3)
            from_instrument (*z, {juce::MidiMessage (bytes[i], bytes[i + 1], bytes[i + 2])});
        vx_test::runMessageLoopFor (20);
    };

    auto& source = param ("/mod6/source");
    ASSERT_GT (source.midi.midi_values.size(), 3);

    struct Case
    {
        const char* path;
        int value;
    };
    for (const auto& c :
         {Case{"/m2t3/dest", 5}, Case{"/m2t3/button", 200}, Case{"/m2t3/depth", -100}, Case{"/mod6/source", 3}})
    {
        SCOPED_TRACE (c.path);
        auto& p = param (c.path);
        ASSERT_NE (p.get_value(), c.value);
        send (p, c.value);
        EXPECT_EQ (p.get_value(), c.value);
    }

    // The rows' controls show what arrived.
    z->set->refresh_controls (false);
    EXPECT_EQ (assignment (2, 3).get_combo (0)->getSelectedItemIndex(), 5);
    EXPECT_EQ (slot (6).get_combo (0)->getSelectedItemIndex(), 3);
}
} // namespace
