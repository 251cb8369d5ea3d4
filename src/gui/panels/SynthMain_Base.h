#pragma once

#include "app/Preset_Interface.h"
#include "gui/panels/ControlBuilder.h"
#include "gui/panels/SynthMain_Interface.h"
#include "gui/panels/UIComponent_Paged.h"

#include <memory>
#include <vector>

namespace qdk_app
{
class MainGUI_Interface;
}

namespace qdk_gui
{
/** What the synth page asks of its macro and modulation panels; both derive from it. */
class Side_Panel : public UIComponent_Base
{
public:
    using UIComponent_Base::UIComponent_Base;
    /** One entry at a time (beside the sections) or the whole panel. */
    virtual void set_single (bool single) { single_view = single; }
    /** Selects an entry (a macro and its destination page, a modulation slot). */
    virtual void select_entry (int entry, int sub) { juce::ignoreUnused (entry, sub); }

    bool single_view = false;
};

/** The synth page: every section panel of the instrument, an optional macro panel and modulation
    panel beside the sections or over the whole page, and the patch-name field. The edition's page
    derives from it, creates and places the sections and routes the sections' instance buttons.
*/
class SynthMain_Base : public UIComponent_Paged,
                       public SynthMain_Interface,
                       public juce::ComboBox::Listener,
                       public juce::TextEditor::Listener,
                       public qdk_app::Preset_Interface::Listener
{
public:
    SynthMain_Base (qdk_app::AudioApp_Interface* application, qdk_app::MainGUI_Interface* gui, int option);
    ~SynthMain_Base() override;

    //============================================================================== SynthMain_Interface
    qdk_app::AudioApp_Interface* get_app() override;
    qdk_app::AudioApp_Interface* get_main_app() override;
    void relayout() override { UIComponent_Base::relayout(); }
    juce::uint32 get_part_colour() override;
    void update_dirty (bool flag) override;
    int get_part (bool none_when_single) override;
    int get_part_count() override;
    void show_section (const juce::String&, int, bool) override {}
    void enable_page() override { enable(); }
    void resize_page() override { resized(); }
    void enable_self() override { SynthMain_Base::enable(); }
    bool is_visible() override { return isVisible(); }
    bool is_full_screen() override;
    void post_command (int id) override;
    void set_macro_full (bool full) override;
    void set_mod_full (bool full) override;
    void show_macro_panel (bool show, int macro, int destination) override;
    void show_mod_panel (bool show, int option, int slot) override;
    void set_enabled (bool enabled) override { setEnabled (enabled); }
    int get_page() override { return -1; }

    //============================================================================== own slots
    void show_page (int) override { enable(); }
    virtual bool is_page_dirty (bool flag);
    /** Lays out again the sections that follow the page's layout. */
    virtual void resize_sections();
    virtual void layout_desktop (juce::Rectangle<int>) {}
    virtual void layout_tablet (juce::Rectangle<int>) {}
    virtual void layout_phone (juce::Rectangle<int>, int) {}
    /** Hooks before a side panel changes. */
    virtual void layout_macro_panel (bool shown, int macro, int destination);
    virtual void layout_mod_panel (bool shown, int option, int slot);

    /** Shows and hides the side panels (and the pages under a full one). */
    void enable() override;

    //============================================================================== framework
    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void handleCommandMessage (int id) override;
    bool preset_changed (int kind, int index, const juce::String& name, bool, bool flag) override;
    bool preset_name_changed (int index, const juce::String& name) override;

    //============================================================================== patch name
    /** A typed name becomes the patch's name when the user presses Return or leaves the field;
        Escape puts back the name the patch has.
    */
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;

    /** The command id handed to the page's handler; the edition's page takes them over. */
    std::function<void (int)> on_command;

    qdk_app::MainGUI_Interface* synth_gui = nullptr;
    int synth_part = 0;
    juce::TextEditor patch_name_editor{"PatchName"};
    std::vector<UIComponent_Controls*> sections;
    bool any_section_dirty = false;
    bool macro_full = false, mod_full = false;
    bool macro_shown = false, mod_shown = false;
    bool side_by_side = false;
    std::unique_ptr<Side_Panel> macro_panel;
    std::unique_ptr<Side_Panel> mod_panel;

private:
    void show_patch_name (const juce::String& name, bool use_name);
    /** Hands the field's text to the parameter bound to it. */
    void commit_patch_name();
};
} // namespace qdk_gui
