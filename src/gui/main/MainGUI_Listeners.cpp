// What the window's panels report to it: the status bar's zoom, category, genre, rating and help,
// the parameter the user touched, the patch shortcuts of the computer keyboard and the help overlay.

#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "library/BrowserDB.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "params/Parameter.h"
#include "gui/panels/UIComponent_Section.h"

namespace qdk_gui
{
namespace
{
constexpr auto skip_help_key = "skip_help_at_startup";
constexpr int no_rating = -1;

qdk_midi::Presets* current_collection (qdk_app::AudioApp_Interface* app)
{
    return app != nullptr ? dynamic_cast<qdk_midi::Presets*> (app->get_current_presets()) : nullptr;
}

qdk_midi::Preset* current_patch (qdk_app::AudioApp_Interface* app)
{
    auto* presets = current_collection (app);
    return presets != nullptr ? presets->get_current (false) : nullptr;
}
} // namespace

//============================================================================== status bar
void MainGUI_Base::zoom_changed (float)
{
    // The slider's value is read when the command runs; a window gone by then hears nothing.
    post_command (command_zoom);
}

void MainGUI_Base::category_changed (int index)
{
    set_category_or_genre (false, index);
}

void MainGUI_Base::genre_changed (int index)
{
    set_category_or_genre (true, index);
}

void MainGUI_Base::set_category_or_genre (bool genre, int index)
{
    // With the browser's own lists the patch takes the choice as an attribute, for every patch of
    // its name; otherwise the patch's parameter holds it (when the edition has one).
    auto* db = app != nullptr ? app->get_browser_db() : nullptr;
    const bool own_list = db != nullptr && (genre ? db->get_use_user_genre() : db->get_use_user_category());

    if (flag ("has_patch_browse") && own_list)
    {
        if (auto* patch = current_patch (app))
        {
            if (genre)
                patch->set_genre (index, false, true, true);
            else
                patch->set_category (index, false, true, true);
        }
        return;
    }

    auto* presets = current_collection (app);
    auto* set = get_parameters();
    const auto path = presets == nullptr ? juce::String()
                      : genre            ? presets->get_genre_path()
                                         : presets->get_category_path();
    if (auto* p = set != nullptr && path.isNotEmpty() ? set->find_param (path) : nullptr)
        p->set_val (index, true);
}

void MainGUI_Base::rating_changed (int rating)
{
    if (auto* patch = current_patch (app))
        patch->set_rating (rating, true, true);
}

void MainGUI_Base::help_toggled (bool on)
{
    // A test build keeps its help for the final release.
    if (qdk_app::release_stage.load() != 0)
        return;

    help_mode = on;

    if (!setting_on (skip_help_key))
    {
        help_checkbox.setVisible (on);
        help_checkbox.toFront (false);
    }

    // The page steps back behind the help texts until the help is closed.
    const bool dim = on;

    if (auto* page = dynamic_cast<juce::Component*> (get_current_part_page()))
    {
        auto* effect = dim ? &alpha_effect : nullptr;
        if (page->getComponentEffect() != effect)
        {
            page->setComponentEffect (effect);
            page->repaint();
        }
        page->setEnabled (!dim);
    }

    if (edition_selector != nullptr)
        edition_selector->setEnabled (!dim);

    update_view();
    repaint();
}

juce::Point<int> MainGUI_Base::get_help_origin()
{
    return {get_left_margin() + help_item_indent, page_area.isEmpty() ? status_bar_height : page_area.getY()};
}

void MainGUI_Base::paintOverChildren (juce::Graphics& g)
{
    if (!help_mode)
        return;

    g.setFont (help_font_height);
    for (const auto& item : layout_help_items())
    {
        g.setColour (juce::Colour (item.highlighted ? help_highlight_colour : help_colour));
        for (int i = 0; i < item.lines.size(); ++i)
            g.drawText (item.lines[i], item.bounds.getX(), item.bounds.getY() + i * help_line_height,
                        item.bounds.getWidth(), help_item_height, juce::Justification::centredLeft, false);
    }
}

//============================================================================== parameters
void MainGUI_Base::parameter_changed (qdk_midi::Parameter* parameter)
{
    if (parameter == nullptr)
        return;

    // Only the section of the parameter's own group may follow it: the instances of a group share
    // their base prefix ("/env4/..." starts with "/env" too), so handing the change to every
    // section would let the last one win. Every change passes here: the pages are walked in place,
    // nothing is gathered.
    const int group = parameter->group_order;

    if (group == -1)
        return;

    for (auto* page : part_pages)
        for (auto* section : page->sections)
            if (auto* s = dynamic_cast<UIComponent_Section*> (section); s != nullptr && s->section_id == group)
            {
                s->follow_parameter (*parameter);
                return;
            }
}

//============================================================================== computer keyboard
namespace
{
/** Up and Down (Shift: ten steps at a time) move the slider or list box under the pointer by one
    step, as a drag would; false for other keys or when no control of the window is under it.
*/
bool step_hovered_control (juce::Component& window, const juce::KeyPress& key)
{
    constexpr int shift_steps = 10;
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey)
        return false;
    const auto mods = key.getModifiers().withoutMouseButtons();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const int direction = code == juce::KeyPress::upKey ? 1 : -1;
    const int steps = mods.isShiftDown() ? shift_steps : 1;

    // The control under the pointer, or the one that holds the part under it (a knob's label).
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (under == nullptr || !window.isParentOf (under))
        return false;

    for (auto* c = under; c != nullptr && c != &window; c = c->getParentComponent())
    {
        if (!c->isEnabled() || !c->isShowing())
            return false;

        if (auto* slider = dynamic_cast<juce::Slider*> (c))
        {
            const auto range = slider->getRange();
            double step = slider->getInterval();
            if (step <= 0.0)
                step = range.getLength() / 100.0;
            if (step <= 0.0)
                return false;
            slider->setValue (
                juce::jlimit (range.getStart(), range.getEnd(), slider->getValue() + direction * steps * step),
                juce::sendNotificationSync);
            return true;
        }

        if (auto* combo = dynamic_cast<juce::ComboBox*> (c))
        {
            const int count = combo->getNumItems();
            if (count <= 0)
                return false;
            const int index = juce::jlimit (0, count - 1, combo->getSelectedItemIndex() + direction * steps);
            if (index != combo->getSelectedItemIndex())
                combo->setSelectedItemIndex (index, juce::sendNotificationSync);
            return true;
        }
    }

    return false;
}
} // namespace

bool MainGUI_Base::keyPressed (const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    auto* presets = presets_ui != nullptr ? presets_ui->presets : nullptr;

    // The patch bar steps through its collection (it asks before an edited patch is dropped); a bar
    // bound to none leaves the keys to others.
    if (presets != nullptr && (c == '=' || c == '+'))
        return presets_ui->inc_preset (c == '+'), true;
    if (presets != nullptr && (c == '-' || c == '_'))
        return presets_ui->dec_preset (c == '_'), true;

    if (key.getModifiers().isCtrlDown())
    {
        const int code = key.getKeyCode();
        if (code >= '0' && code <= '5')
        {
            // Ctrl+1 is one star (0) up to Ctrl+5, five stars (4); Ctrl+0 takes the rating away.
            const int rating = code == '0' ? no_rating : code - '1';
            rating_changed (rating);
            if (status_bar != nullptr)
                status_bar->set_rating (rating);
            return true;
        }
    }

    return step_hovered_control (*this, key);
}

} // namespace qdk_gui
