/*
 * Drives the synth page: which side panel is visible, how the page is laid out, whether its
 * sections hold edits, and what the patch name field shows. The calls that open, close or enlarge
 * a side panel store their flags first and end in enable(), which works out visibility from the
 * four flags together. Preset notifications write the name into the field without raising a
 * change, while Return or loss of focus sends the typed text on through on_text_changed. The main
 * window pointer may be null, and each use of it has a fallback or is skipped.
 */
#include "gui/panels/SynthMain_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/panels/StatusBar.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_gui
{
SynthMain_Base::SynthMain_Base (qdk_app::AudioApp_Interface* application, qdk_app::MainGUI_Interface* gui, int)
    : UIComponent_Paged (application, "SynthMain")
    , synth_gui (gui)
{
    patch_name_editor.setPasswordCharacter (0);
    patch_name_editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    patch_name_editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff202020));
    patch_name_editor.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffffffff));
    // The name is typed here, so the field takes the keyboard focus when clicked.
    patch_name_editor.setWantsKeyboardFocus (true);
    patch_name_editor.addListener (this);
    addAndMakeVisible (patch_name_editor);
    // Both panel pointers are still null here, so a page that creates its panels later needs
    // another enable() to set their visibility.
    enable();
}

SynthMain_Base::~SynthMain_Base()
{
    // The panels are destroyed while this object is still a complete page. The section pointers
    // are raw, so clearing the list deletes no section.
    patch_name_editor.removeListener (this);
    mod_panel.reset();
    macro_panel.reset();
    sections.clear();
}

qdk_app::AudioApp_Interface* SynthMain_Base::get_app()
{
    // The main window's application comes first; the page's own is used when there is no window or
    // the window returns null.
    if (synth_gui != nullptr)
        if (auto* found = synth_gui->get_app())
            return found;
    return UIComponent_Base::get_app();
}

qdk_app::AudioApp_Interface* SynthMain_Base::get_main_app()
{
    return synth_gui != nullptr ? synth_gui->get_app() : nullptr;
}

juce::uint32 SynthMain_Base::get_part_colour()
{
    auto* application = get_app();
    auto* state = application != nullptr ? application->get_app_state() : nullptr;

    // A part index outside the colour list gives 0. With four colours, part 3 is looked up and
    // part 4 gives 0.
    if (state == nullptr || !juce::isPositiveAndBelow (synth_part, state->colours.size()))
        return 0;

    return (juce::uint32) state->colours[synth_part];
}

void SynthMain_Base::update_dirty (bool flag)
{
    // Sections are asked with true whatever flag holds; flag only travels on to the main window.
    // The side panels do not count towards any_section_dirty.
    any_section_dirty = false;
    for (auto* section : sections)
        if (section != nullptr && section->is_section_dirty (true))
            any_section_dirty = true;

    if (synth_gui != nullptr)
        synth_gui->refresh_dirty (flag);
}

int SynthMain_Base::get_part (bool none_when_single)
{
    // The && binds tighter than the conditional. With one part and synth_part 0, true gives -1 and
    // false gives 0; with four parts both give 0.
    return none_when_single && get_part_count() == 1 ? -1 : synth_part;
}

int SynthMain_Base::get_part_count()
{
    return synth_gui != nullptr ? synth_gui->get_part_count() : 1;
}

bool SynthMain_Base::is_full_screen()
{
    return synth_gui != nullptr && synth_gui->is_full_screen();
}

void SynthMain_Base::post_command (int id)
{
    // The page may go before the message is delivered; postCommandMessage drops it then.
    postCommandMessage (id);
}

void SynthMain_Base::handleCommandMessage (int id)
{
    if (on_command)
        on_command (id);
}

void SynthMain_Base::set_macro_full (bool full)
{
    // The flag has to be stored before the call below, because enable() at its end reads it. Going
    // full also clears macro_shown and turns the single view off, so leaving full mode hides the
    // panel unless it has been shown again since.
    macro_full = full;
    if (full)
        show_macro_panel (false, -1, -1);
    else
        enable();
}

void SynthMain_Base::set_mod_full (bool full)
{
    mod_full = full;
    if (full)
        show_mod_panel (false, 0, -1);
    else
        enable();
}

void SynthMain_Base::show_macro_panel (bool show, int macro, int destination)
{
    // Without side_by_side the two panels share one place, so opening one closes the other.
    // Closing a panel leaves the other's flag alone.
    if (show && !side_by_side)
        mod_shown = false;

    macro_shown = show;

    if (macro_panel != nullptr)
    {
        // The layout hook runs first, then the view mode, then the selection, so an override of
        // the hook still sees the panel's previous mode and entry.
        layout_macro_panel (show, macro, destination);
        macro_panel->set_single (show);
        if (show && macro != -1)
            macro_panel->select_entry (macro, destination);
    }

    enable();
}

void SynthMain_Base::show_mod_panel (bool show, int option, int slot)
{
    if (show && !side_by_side)
        macro_shown = false;

    mod_shown = show;

    if (mod_panel != nullptr)
    {
        layout_mod_panel (show, option, slot);
        mod_panel->set_single (show);
        if (show && slot != -1)
        {
            mod_panel->select_entry (slot, -1);
            // Applied again after the selection, so the panel ends in single view even if its
            // select_entry changes the mode.
            mod_panel->set_single (show);
        }
    }

    enable();
}

void SynthMain_Base::layout_macro_panel (bool, int, int) {}
void SynthMain_Base::layout_mod_panel (bool, int, int) {}

void SynthMain_Base::enable()
{
    // Set once the pages are hidden for the macro panel, so that the modulation branch does not
    // hide them a second time.
    bool hidden = false;

    if (macro_panel != nullptr)
    {
        if (macro_full)
        {
            hide_pages (*this);
            hidden = true;
        }
        // A full panel suppresses the other one: with macro_full and mod_shown set, only the macro
        // panel is visible. With both full flags set neither is, so clear one before setting the
        // other.
        macro_panel->setVisible (!mod_full && (macro_full || macro_shown));
    }

    if (mod_panel != nullptr)
    {
        if (mod_full && !hidden)
            hide_pages (*this);
        mod_panel->setVisible (!macro_full && (mod_full || mod_shown));
    }
}

bool SynthMain_Base::is_page_dirty (bool flag)
{
    for (auto* section : sections)
        if (section != nullptr && section->is_section_dirty (flag))
            return true;

    // The side panels count only when flag is true; with false the answer rests on the sections
    // alone.
    if (flag)
    {
        if (macro_panel != nullptr && macro_panel->is_dirty (true))
            return true;
        if (mod_panel != nullptr && mod_panel->is_dirty (true))
            return true;
    }

    return false;
}

void SynthMain_Base::resize_sections()
{
    for (auto* section : sections)
        if (section != nullptr && section->follows_page_layout)
            section->resized();
}

void SynthMain_Base::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void SynthMain_Base::resized()
{
    // Before the page has a size there is nothing to divide up, and the layouts would work on an
    // empty area.
    if (getWidth() == 0 || getHeight() == 0)
        return;

    if (macro_panel != nullptr)
        layout_macro_panel (macro_shown, -1, -1);
    if (mod_panel != nullptr)
        layout_mod_panel (mod_shown, -1, -1);

    auto* application = get_app();
    auto* own_settings = application != nullptr ? application->get_app_state() : nullptr;
    const auto global = qdk_app::global_app_state();
    const bool new_resize = (global != nullptr && global->get_flag ("new_synthmain_resize")) ||
                            (own_settings != nullptr && own_settings->get_flag ("new_synthmain_resize"));

    // The side panels are laid out either way, but the page layouts below run only when the flag
    // is set in the global or the application's own state.
    if (!new_resize)
        return;

    const auto area = getLocalBounds();
    // Tablet is tested before phone, so it wins if both are set.
    if (qdk_app::layout_tablet.load())
        layout_tablet (area);
    else if (qdk_app::layout_phone.load())
        layout_phone (area, -1);
    else
        layout_desktop (area);
}

void SynthMain_Base::show_patch_name (const juce::String& name, bool use_name)
{
    // No notification is sent, so showing a preset's name is not taken for typing.
    patch_name_editor.setText (name, false);

    if (synth_gui != nullptr)
        if (auto* bar = dynamic_cast<StatusBar*> (synth_gui->get_status_bar()))
        {
            bar->name_label.setText (name, juce::dontSendNotification);
            bar->use_name = use_name;
        }
}

bool SynthMain_Base::preset_changed (int, int, const juce::String& name, bool, bool flag)
{
    show_patch_name (name, flag);
    return true;
}

bool SynthMain_Base::preset_name_changed (int, const juce::String& name)
{
    show_patch_name (name, false);
    return true;
}

//============================================================================== patch name
void SynthMain_Base::commit_patch_name()
{
    on_text_changed (&patch_name_editor);
}

void SynthMain_Base::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &patch_name_editor)
        commit_patch_name();
}

void SynthMain_Base::textEditorFocusLost (juce::TextEditor& editor)
{
    if (&editor == &patch_name_editor)
        commit_patch_name();
}

void SynthMain_Base::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    if (&editor != &patch_name_editor)
        return;

    // The text comes back from the parameter bound to the field, without a notification. If no
    // parameter is bound, the typed text stays.
    auto* set = get_parameters();
    const int index = find_control_index (&patch_name_editor);
    if (auto* p = set != nullptr && index >= 0 ? set->get_param (index) : nullptr)
        patch_name_editor.setText (p->get_text(), false);
}
} // namespace qdk_gui
