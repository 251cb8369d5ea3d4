// Editing the whole instrument or one part of a multi: the "Multi" switch, the part pages and
// the status bar's part name.
//
// One numbering throughout: a part is a 0-based page index (part_pages[i], part button i); the
// parameter paths of part i carry the set's part prefix followed by i + 1 ("/t1" is part 0).

#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "gui/browser/PresetBrowser.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
constexpr auto name_path = "/patch/name";
constexpr auto category_path = "/patch/category";
constexpr auto part_label_prefix = "Part: ";
constexpr int first_part_choice = 1;
} // namespace

/** The path of a parameter of part (a 0-based page index). */
static juce::String part_path (qdk_midi::Parameters& set, int part, const juce::String& path)
{
    return set.part_prefix + juce::String (part + 1) + path;
}

void MainGUI_Base::select_part (int part_index, bool remember, bool force)
{
    if (part_index == current_part && !force)
        return;

    auto* set = get_parameters();
    const int offset = first_part_offset();

    for (int i = 0; i < (int) part_pages.size(); ++i)
    {
        auto* page = part_pages[(size_t) i];
        page->setVisible (i == part_index && is_synth_view (view));
        if (i != part_index)
            continue;

        if (set != nullptr)
        {
            // The page's controls reach the parameters of its own part.
            if (offset != 0)
            {
                if (part_index < offset)
                    set->clear_name_suffix();
                else
                    set->set_name_suffix (part_index - offset + 1);
            }
            else if (part_pages.size() > 1)
            {
                set->set_name_suffix (part_index + 1);
            }
            set->update_dirty_state (false, nullptr);
        }
        page->enable_page();
    }

    if (remember)
        current_part = part_index;

    // The patch bar stores and sends the part that is being edited.
    if (presets_ui != nullptr)
        presets_ui->part_index = part_index;
}

void MainGUI_Base::set_edit_multi (bool multi, bool refresh)
{
    juce::ignoreUnused (refresh);

    // 1.
    if (multi == multi_mode)
        return;

    auto* set = get_parameters();
    auto* processor = get_midi_processor();

    // 2. The instrument hears which mode the editor is in; the parameter keeps its value.
    if (set != nullptr && processor != nullptr)
        if (auto* menu = set->find_param (menu_path))
            processor->output_param_cc (*menu, multi ? 1 : 0, multi ? 0 : current_part, false);

    // 3, 4.
    multi_mode = multi;
    if (multi)
    {
        current_part = remembered_part >= 0 ? remembered_part : first_part_choice;
        whole_synth_view = false;
        bar_part_buttons.assign (part_buttons.begin(), part_buttons.end());
    }
    else
    {
        remembered_part = current_part;
        current_part = 0;
        whole_synth_view = true;
        bar_part_buttons.clear();
    }

    // 5. The part label belongs to multi mode.
    if (status_bar != nullptr)
        status_bar->part_label.setVisible (multi);

    // 6.
    rebuild_selector();
    if (multi && current_part >= 0 && current_part < part_buttons.size())
        edition_selector->select (part_buttons[current_part]->getButtonText(), false, false);

    // 7. The settings record the mode and where the browser of that mode reads its patches.
    if (auto* state = settings())
    {
        state->multi_mode = multi ? 1 : 0;
        auto* db = app != nullptr ? (multi ? app->get_multi_browser_db() : app->get_browser_db()) : nullptr;
        state->browser_path = db != nullptr ? db->get_source() : juce::String();
    }

    // 8. The side panel's displays follow single-part editing.
    if (side_panel != nullptr)
        side_panel->single_part_display.fill (!multi);

    // 9, 10. The status bar, the current collection and the patch bar follow the mode.
    auto* main_bank = app != nullptr ? dynamic_cast<qdk_midi::Presets*> (app->get_presets()) : nullptr;
    auto* multi_bank = app != nullptr ? dynamic_cast<qdk_midi::Presets*> (app->get_second_presets()) : nullptr;
    if (multi)
    {
        // The part label and its category follow with show_part_name below.
        if (status_bar != nullptr)
            status_bar->name_label.setText (multi_caption, juce::dontSendNotification);
        if (app != nullptr)
            app->set_current_presets (app->get_second_presets());
        rebind_patch_bar (multi_bank);
        init_hook = [this] (std::function<void (int)> chosen)
        {
            // Part A, Part B, All: the box answers 1, 2, 0; the part is that minus one.
            auto options = juce::MessageBoxOptions()
                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                               .withTitle (initialise_title)
                               .withMessage (initialise_text)
                               .withButton ("Part A")
                               .withButton ("Part B")
                               .withButton ("All");
            juce::AlertWindow::showAsync (options,
                                          [chosen] (int result)
                                          {
                                              if (chosen)
                                                  chosen (result == 0 ? -1 : result - 1);
                                          });
        };
        if (presets_ui != nullptr)
            presets_ui->init_variant_hook = init_hook;
        select_part (current_part, true, true);
        show_part_name (current_part);
    }
    else
    {
        if (status_bar != nullptr)
        {
            status_bar->name_label.setText (single_caption, juce::dontSendNotification);
            if (auto* category = set != nullptr ? set->find_param (category_path) : nullptr)
                status_bar->category_combo.setSelectedId (category->get_value(), juce::dontSendNotification);
        }
        if (app != nullptr)
            app->set_current_presets (nullptr);
        rebind_patch_bar (main_bank);
        init_hook = nullptr;
        if (presets_ui != nullptr)
            presets_ui->init_variant_hook = nullptr;
        select_part (0, true, true);
    }

    // 11. The side panel's browser lists what belongs to the mode now in force.
    if (side_panel != nullptr && side_panel->browser.is_visible_state())
    {
        auto& browser = side_panel->browser;
        browser.update_filters (false);
        browser.resized();
        browser.setEnabled (true);
        browser.left_pane.refresh();
    }

    // 12.
    if (set != nullptr)
        set->update_dirty_state (true, nullptr);
    update_view();
}

void MainGUI_Base::rebind_patch_bar (qdk_midi::Presets* bank)
{
    if (presets_ui == nullptr || bank == nullptr)
        return;

    // The bar lists the bank with the window as the listener of its loads, from no patch chosen.
    presets_ui->set_presets (this, true, bank, -1, presets_ui->options, {}, false);
}

void MainGUI_Base::show_part_name (int part)
{
    auto* set = get_parameters();
    if (set == nullptr || status_bar == nullptr)
        return;

    if (auto* name = set->find_param (part_path (*set, part, name_path)))
        status_bar->part_label.setText (part_label_prefix + name->get_text(), juce::dontSendNotification);

    // A part without a category parameter leaves the combo as it was.
    if (auto* category = set->find_param (part_path (*set, part, category_path)))
        status_bar->category_combo.setSelectedId (category->get_value(), juce::dontSendNotification);
}
} // namespace qdk_gui
