// The modified mark of the program's window: the Store buttons' colour, the "*" of the section
// headers, the discard prompt and the parameter set's dirty state tell the same story through
// every operation that loads, edits or stores the patch. Built as the standalone program builds
// itself, on the emulated instrument, headless.

#include "EmulatedProcessorFixture.h"
#include "app/AppState.h"
#include "editions/zorva/App.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "editions/zorva/SysexProtocol.h"
#include "editions/zorva/ZorvaMIDIProcessor.h"
#include "editions/zorva/ZorvaSysexProcessor.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/main/SubPanel.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/UIComponent_Section.h"
#include "library/Presets.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using qdk_gui::Presets_UI;

constexpr auto filter_cutoff = "/filters-filter1/cutoff";

class ModifiedMark : public vx_test::Emulated_Window_Test
{
protected:
    void SetUp() override
    {
        Emulated_Window_Test::SetUp();
        if (HasFatalFailure())
            return;
        set = window->get_parameters();
        ASSERT_NE (set, nullptr);
        processor = dynamic_cast<qdk_vx::Zorva::MIDIProcessor*> (zorva_app().get_midi_processor());
        ASSERT_NE (processor, nullptr);
        settle();
    }

    void TearDown() override
    {
        close_modals();
        Emulated_Window_Test::TearDown();
    }

    /** Waits until no transfer is running and what it posted has run. */
    void settle()
    {
        auto& sysex = processor->get_zorva_sysex();
        ASSERT_TRUE (devices.wait_until_idle (5000));
        ASSERT_TRUE (runUntil ([&sysex] { return sysex.get_busy() == 0; }, 10000));
        vx_test::runMessageLoopFor (100);
        ASSERT_TRUE (devices.wait_until_idle (5000));
        vx_test::runMessageLoopFor (50);
    }

    static void close_modals()
    {
        auto& modals = *juce::ModalComponentManager::getInstance();
        for (int i = modals.getNumModalComponents(); --i >= 0;)
            if (auto* c = modals.getModalComponent (i))
                c->exitModalState (0);
        vx_test::runMessageLoopFor (20);
    }

    /** The name dialog that is open, or null. */
    static qdk_app::VoxarelleDynamicAlertWindow* open_dialog()
    {
        auto& modals = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* w = dynamic_cast<qdk_app::VoxarelleDynamicAlertWindow*> (modals.getModalComponent (i)))
                return w;
        return nullptr;
    }

    /** Whether leaving the patch asks first; a prompt that opens is cancelled. */
    bool asks_to_discard()
    {
        auto answered = std::make_shared<bool> (false);
        bar->can_change_preset ([answered] (bool) { *answered = true; });
        if (*answered)
            return false;
        auto* prompt = Presets_UI::get_open_prompt();
        if (prompt == nullptr)
            return false;
        prompt->exitModalState (Presets_UI::discard_cancel);
        vx_test::runMessageLoopFor (20);
        return true;
    }

    /** The sections whose header shows the "*". */
    juce::StringArray starred_headers()
    {
        juce::StringArray starred;
        for (auto* s : window->get_sections())
            if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (s))
                if (section->title_label.getText().startsWith ("*"))
                    starred.add (section->title_label.getText());
        return starred;
    }

    /** The sections whose own parameters are edited but whose header shows no "*", and the other
        way round.
    */
    juce::StringArray headers_out_of_step()
    {
        juce::StringArray wrong;
        for (auto* s : window->get_sections())
            if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (s))
                if (section->title_label.getText().startsWith ("*") != section->is_section_dirty (true))
                    wrong.add (section->title_label.getText());
        return wrong;
    }

    /** Checks the four views of the edited state after an operation. */
    void expect_state (const juce::String& step, bool edited)
    {
        settle();
        SCOPED_TRACE (step.toStdString());
        EXPECT_EQ (set->update_dirty_state (false, nullptr), edited) << "the dirty state";
        EXPECT_EQ (bar->is_modified(), edited) << "the Store mark";
        EXPECT_EQ (bar->store_button.findColour (juce::TextButton::buttonColourId) ==
                       juce::Colour (Presets_UI::dirty_colour),
                   edited)
            << "the Store colour";
        EXPECT_EQ (starred_headers().isEmpty(), !edited) << starred_headers().joinIntoString (", ").toStdString();
        EXPECT_TRUE (headers_out_of_step().isEmpty()) << headers_out_of_step().joinIntoString (", ").toStdString();
        EXPECT_EQ (asks_to_discard(), edited) << "the discard prompt";
    }

    /** The parameter with the path as the panels show it. */
    qdk_midi::Parameter* shown_param (const juce::String& path)
    {
        for (auto* s : window->get_sections())
            if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (s))
                for (auto* p : section->parameters)
                    if (p != nullptr && p->path == path)
                        return p;
        return nullptr;
    }

    /** Moves the parameter's control to another value, as a user does. */
    void user_edit (const juce::String& path)
    {
        auto* p = shown_param (path);
        ASSERT_NE (p, nullptr) << path;
        ASSERT_NE (p->control, nullptr) << path << " has no control";
        auto* control = p->control;
        if (auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (control))
            control = labelled->get_control();
        if (auto* combo = dynamic_cast<juce::ComboBox*> (control))
        {
            // The next entry whose choice changes the value (entries and values need not match).
            const int n = combo->getNumItems();
            ASSERT_GT (n, 1);
            const int before = p->get_value();
            const int start = juce::jmax (0, combo->getSelectedItemIndex());
            for (int step = 1; step < n && p->get_value() == before; ++step)
                combo->setSelectedItemIndex ((start + step) % n, juce::sendNotificationSync);
            ASSERT_NE (p->get_value(), before) << path << " did not change";
        }
        else if (auto* slider = dynamic_cast<juce::Slider*> (control))
        {
            const auto range = slider->getRange();
            slider->setValue (slider->getValue() == range.getStart() ? range.getEnd() : range.getStart(),
                              juce::sendNotificationSync);
        }
        else
            FAIL() << path << " has a control of another kind: " << typeid (*p->control).name();
    }

    /** The section that shows the parameter. */
    qdk_gui::UIComponent_Section* section_of (const juce::String& path)
    {
        auto* p = shown_param (path);
        for (auto* s : window->get_sections())
            if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (s))
                if (section->parameters.contains (p))
                    return section;
        return nullptr;
    }

    /** Chooses the section menu's item with the caption, as a click in the menu does. */
    static void choose_in_section_menu (qdk_gui::UIComponent_Section& section, const juce::String& caption)
    {
        section.build_section_menu();
        for (juce::PopupMenu::MenuItemIterator it (section.section_menu); it.next();)
            if (it.getItem().text == caption)
            {
                section.process_menu (it.getItem().itemID);
                return;
            }
        FAIL() << "no " << caption << " in the section menu";
    }

    /** Chooses another patch in the name list; a discard prompt is answered with Ok. */
    void choose_patch (int index)
    {
        bar->name_combo.setSelectedItemIndex (index, juce::sendNotificationSync);
        if (auto* prompt = Presets_UI::get_open_prompt())
            prompt->exitModalState (Presets_UI::discard_ok);
        vx_test::runMessageLoopFor (50);
    }

    void store() { bar->store_menu_result (Presets_UI::store_item_current); }

    void rename (const juce::String& name)
    {
        bar->store_menu_result (Presets_UI::store_item_rename);
        auto* dialog = open_dialog();
        ASSERT_NE (dialog, nullptr);
        auto* editor_field = dialog->getTextEditor ("Patchname");
        ASSERT_NE (editor_field, nullptr);
        editor_field->setText (name);
        dialog->exitModalState (1);
        vx_test::runMessageLoopFor (50);
    }

    void rand()
    {
        auto& controls = window->side_panel->rand_controls;
        controls.buttonClicked (&controls.rand_button);
    }

    void fetch()
    {
        bar->fetch_patch (false, -1);
        if (auto* prompt = Presets_UI::get_open_prompt())
            prompt->exitModalState (Presets_UI::discard_ok);
        vx_test::runMessageLoopFor (50);
        settle();
    }

    qdk_midi::Parameters* set = nullptr;
    qdk_vx::Zorva::MIDIProcessor* processor = nullptr;
};
} // namespace

//==============================================================================
// One walk through what a musician does to a patch; after every step the mark on Store, the "*" on
// the headers, the question before leaving the patch and the set's dirty state agree.
TEST_F (ModifiedMark, TheMarkTheHeadersThePromptAndTheDirtyStateAgreeThroughEveryOperation)
{
    auto* filter = section_of (filter_cutoff);
    ASSERT_NE (filter, nullptr);

    struct Step
    {
        const char* name;
        std::function<void()> run;
        bool edited;
    };

    const std::vector<Step> steps{
        {"start-up with the instrument's patch fetched", [] {}, false},
        {"load A002", [this] { choose_patch (1); }, false},
        {"filter cutoff turned", [this] { user_edit (filter_cutoff); }, true},
        {"store", [this] { store(); }, false},
        {"Rand", [this] { rand(); }, true},
        {"Undo", [this] { window->side_panel->rand_controls.undo(); }, false},
        {"filter cutoff turned", [this] { user_edit (filter_cutoff); }, true},
        {"Store, Rename", [this] { rename ("My Lead"); }, false},
        {"Rand after the rename", [this] { rand(); }, true},
        {"store", [this] { store(); }, false},
        {"filter cutoff turned after the rename", [this] { user_edit (filter_cutoff); }, true},
        {"fetch", [this] { fetch(); }, false},
        {"section copied", [filter] { choose_in_section_menu (*filter, "Copy"); }, false},
        {"filter cutoff turned", [this] { user_edit (filter_cutoff); }, true},
        {"store", [this] { store(); }, false},
        {"section pasted", [filter] { choose_in_section_menu (*filter, "Paste"); }, true},
        {"load A001", [this] { choose_patch (0); }, false},
    };

    for (const auto& step : steps)
    {
        step.run();
        expect_state (step.name, step.edited);
    }
}

//==============================================================================
// The name list opens without a question, also on an edited patch; only choosing another patch
// asks. Cancelled, the list shows the loaded patch again and the edits stay; agreed, the chosen
// patch loads.
TEST_F (ModifiedMark, OnlyChoosingAnotherPatchAsksBeforeTheEditsGo)
{
    user_edit (filter_cutoff);
    settle();
    ASSERT_TRUE (bar->is_modified());
    const int loaded = bar->current_index;

    bar->name_combo.showPopup();
    vx_test::runMessageLoopFor (20);
    EXPECT_EQ (Presets_UI::get_open_prompt(), nullptr) << "opening the list asks nothing";
    EXPECT_EQ (qdk_gui::MultiCombo::get_open_grid_owner(), &bar->name_combo) << "the list is open";
    qdk_gui::MultiCombo::close_open_grid();

    bar->name_combo.setSelectedItemIndex (loaded, juce::sendNotificationSync);
    EXPECT_EQ (Presets_UI::get_open_prompt(), nullptr) << "the loaded patch chosen again";

    const int other = (loaded + 1) % bar->name_combo.getNumItems();
    bar->name_combo.setSelectedItemIndex (other, juce::sendNotificationSync);
    auto* prompt = Presets_UI::get_open_prompt();
    ASSERT_NE (prompt, nullptr) << "another patch chosen";
    prompt->exitModalState (Presets_UI::discard_cancel);
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (bar->current_index, loaded);
    EXPECT_EQ (bar->name_combo.getSelectedItemIndex(), loaded);
    EXPECT_TRUE (set->update_dirty_state (false, nullptr)) << "the edits stay";

    choose_patch (other);
    EXPECT_EQ (bar->current_index, other);
    expect_state ("the other patch loaded", false);

    // A step with "+" asks once, not again when its list moves.
    user_edit (filter_cutoff);
    settle();
    bar->inc_preset (false);
    prompt = Presets_UI::get_open_prompt();
    ASSERT_NE (prompt, nullptr);
    prompt->exitModalState (Presets_UI::discard_ok);
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (Presets_UI::get_open_prompt(), nullptr);
    EXPECT_EQ (bar->current_index, other + 1);
}

//==============================================================================
// A favourite made after the patch was renamed carries the new name.
TEST_F (ModifiedMark, AFavouriteTakesThePatchsCurrentName)
{
    rename ("My Lead");
    ASSERT_EQ (bar->current_name, "My Lead");

    window->side_panel->favourites.store (0, false);
    auto* favourites = dynamic_cast<qdk_midi::Presets*> (app().get_favourites());
    ASSERT_NE (favourites, nullptr);
    auto* favourite = favourites->get (0, false, true, false);
    ASSERT_NE (favourite, nullptr);
    EXPECT_EQ (favourite->get_name (false, true), "My Lead");
}

//==============================================================================
// An edit made while a fetch is on its way reaches the instrument after the instrument took the
// patch it sends: once the patch has arrived, the window still shows the edit, as the instrument
// holds it, and the patch counts as edited.
TEST_F (ModifiedMark, AnEditMadeWhileAFetchIsOnItsWayStaysInTheWindow)
{
    fetch();
    auto* p = shown_param (filter_cutoff);
    ASSERT_NE (p, nullptr);
    const int fetched = p->get_value();

    auto& synth = devices.get_synth();
    synth.set_late_delay_ms (400);
    synth.add_fault (qdk_platform::EmulatedZorvasynth::Fault::late_answer,
                     qdk_vx::Zorva::Protocol::cmd_transfer_packet);
    synth.clear_received();
    // Whatever the window thought of the patch before, the fetch goes ahead.
    app().get_app_state()->set_setting ("ignore_discard_changes", true, false);
    bar->fetch_patch (false, -1);
    app().get_app_state()->set_setting ("ignore_discard_changes", false, false);
    namespace P = qdk_vx::Zorva::Protocol;
    const auto asked = [&synth]
    {
        for (const auto& body : synth.get_received_bodies())
            if ((int) body.size() > P::body_code && body[(size_t) P::body_code] == P::cmd_fetch_patch)
                return true;
        return false;
    };
    ASSERT_TRUE (runUntil (asked, 2000)) << "the instrument was asked for its patch";

    user_edit (filter_cutoff);
    const int edited = p->get_value();
    ASSERT_NE (edited, fetched);
    auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (p->control);
    auto* slider = dynamic_cast<juce::Slider*> (labelled != nullptr ? labelled->get_control() : p->control);
    ASSERT_NE (slider, nullptr);
    const double shown = slider->getValue();
    ASSERT_TRUE (devices.wait_until_idle (2000));
    EXPECT_FALSE (synth.get_nrpns().empty()) << "the edit reached the instrument";

    settle();
    EXPECT_EQ (p->get_value(), edited) << "the fetched patch does not take the edit back";
    EXPECT_EQ (slider->getValue(), shown) << "the control shows the edit";
    expect_state ("after the fetch", true);
}
