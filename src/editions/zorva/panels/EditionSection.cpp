/*
 * Gives the edition's panels their shared header look, OS 2.0 flag and touch layout on top of the
 * generic section classes. Edition_Header holds the common rules as static functions, because the
 * two section classes here do not derive from each other and both must apply them. Each
 * constructor lets its generic base finish, then reads the flag from the settings and arranges the
 * header, so a derived panel can already choose its controls by os2 in its own constructor body.
 * Requests to bring another panel forward go through the owner.
 */
#include "editions/zorva/panels/EditionSection.h"

#include "editions/zorva/panels/SynthMain.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/panels/SynthMain_Interface.h"
#include "params/Parameter.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr const char* os2_flag = "os_2.0";
constexpr const char* modulation_base = "/mod";
} // namespace

//==============================================================================
int Edition_Header::font_height()
{
    return qdk_app::is_phone_or_tablet() ? font_touch : font_desktop;
}

int Edition_Header::title_font_height()
{
    return qdk_app::is_phone_or_tablet() ? font_touch : title_font_desktop;
}

int Edition_Header::button_width()
{
    return qdk_app::is_phone_or_tablet() ? button_width_touch : button_width_desktop;
}

bool Edition_Header::buttons_stay_in_header()
{
    return qdk_app::is_phone_or_tablet();
}

bool Edition_Header::read_os2 (qdk_app::AppState* settings)
{
    // Without settings the answer is false, so panels such as Arp then build their smaller set of
    // controls.
    return settings != nullptr && settings->get_flag (os2_flag);
}

// The title's font is set on every layout; all that follows the early return applies to the phone
// layout alone.
void Edition_Header::arrange_phone_header (qdk_gui::UIComponent_Section& section)
{
    // The title's font was set while the generic section was being built, when only its own
    // metrics could be asked; it is the edition's from here on.
    section.title_label.setFont (juce::Font ((float) title_font_height(), juce::Font::plain));

    if (!qdk_app::layout_phone.load())
        return;

    section.desktop_colours = false;
    for (auto* b : {&section.ab_compare_button, &section.opt_button})
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (phone_button_colour));

    const bool titled = section.title.isNotEmpty();
    section.has_header = titled;
    section.vertical_header = true;
    section.title_label.setVisible (titled);
}

void Edition_Header::set_caption_band (juce::Component* control, int band)
{
    static const juce::Identifier own_band ("own_caption_band");
    auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (control);
    if (labelled == nullptr)
        return;
    auto& properties = control->getProperties();
    // The built-in band is saved once, before the first change, in the control's own properties.
    // With a label_size of 16, a call with 24 stores 16 and applies 24; a later call with -1 (or
    // 0) finds the stored 16 and restores it.
    if (!properties.contains (own_band))
        properties.set (own_band, labelled->label_size);
    const int wanted = band > 0 ? band : (int) properties[own_band];
    if (labelled->label_size != wanted)
    {
        labelled->label_size = wanted;
        // Called directly because the control's bounds have not changed, so JUCE would not lay it
        // out again by itself.
        labelled->resized();
    }
}

void Edition_Header::set_short_title (qdk_gui::UIComponent_Section& section, const juce::String& short_title)
{
    // The label's text stays the full title; the short form travels in the label's name.
    section.title_label.set_name (short_title);
    if (qdk_app::is_phone_or_tablet())
        section.title_label.setBorderSize ({1, title_border_touch, 1, title_border_touch});
}

//==============================================================================
UIComponent_Section::UIComponent_Section (qdk_gui::SynthMain_Interface& owner_in, const juce::String& prefix_in,
                                          const juce::String& title_in, int section_id_in,
                                          qdk_gui::SectionOptions options_in)
    : qdk_gui::UIComponent_Section (owner_in, prefix_in, title_in, section_id_in, options_in)
{
    read_os2_flag();
}

UIComponent_Section::UIComponent_Section (qdk_app::AudioApp_Interface& application, const juce::String& prefix_in,
                                          const juce::String& title_in, int section_id_in,
                                          qdk_gui::SectionOptions options_in)
    : qdk_gui::UIComponent_Section (application, prefix_in, title_in, section_id_in, options_in)
{
    read_os2_flag();
}

void UIComponent_Section::read_os2_flag()
{
    os2 = Edition_Header::read_os2 (get_settings());
    Edition_Header::arrange_phone_header (*this);
}

qdk_gui::SectionOptions UIComponent_Section::options_without_ab()
{
    // A copy of the defaults is changed and returned. Being static, this can be called in a
    // derived constructor's initialiser list, before the section exists.
    auto o = qdk_gui::auto_section_options_init();
    o.ab_button = false;
    return o;
}

bool UIComponent_Section::is_narrow_touch() const
{
    // The width limit is exclusive and the height limit inclusive: 399 by 185 takes three rows,
    // 400 by 185 or 399 by 184 does not.
    return qdk_app::is_phone_or_tablet() && getWidth() < narrow_touch_width && getHeight() >= touch_rows_height;
}

void UIComponent_Section::layout_touch_rows (const qdk_gui::Cell_Map& cells)
{
    // The selectors' row is as high as its highest selector; the knobs share the rest.
    int selectors = 0;
    // Only the first two cells of the map belong to the selectors' row. An empty cell (-1) or an
    // index beyond the controls fails the range check and adds no height.
    for (size_t i = 0; i < 2 && i < cells.size(); ++i)
        if (juce::isPositiveAndBelow (cells[i], controls.size()) && controls[cells[i]] != nullptr)
            selectors = juce::jmax (selectors, selector_height (*controls[cells[i]]));

    const auto area = layout_header();
    // The row weights are relative to one knob row. With 250 px below the header and selectors 50
    // px high, a knob row is 100 px and the first weight 0.5, so 0.5 : 1 : 1 gives 50, 100 and 100
    // px. The lower bounds keep the division valid when the selectors fill the area, and the first
    // weight positive when there are none.
    const float knob_row = juce::jmax (1.0f, (float) (area.getHeight() - selectors) / 2.0f);
    const float first = juce::jmax (0.1f, (float) selectors / knob_row);

    layout_grid (0, {{1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}, {first, 1.0f, 1.0f}, cells);
}

void UIComponent_Section::ask_owner_to_show (const juce::String& fixed_prefix, int index, bool state)
{
    if (owner != nullptr)
        owner->show_section (fixed_prefix, index, state);
}

//==============================================================================
UIComponent_AutoSection::UIComponent_AutoSection (qdk_gui::SynthMain_Interface& owner_in, const juce::String& prefix_in,
                                                  int instance_index, int instance_count_in,
                                                  const juce::String& title_in, int section_id_in,
                                                  qdk_gui::SectionOptions options_in)
    : qdk_gui::UIComponent_AutoSection (owner_in, prefix_in, instance_index, instance_count_in, title_in, section_id_in,
                                        options_in)
{
    // The same two steps as UIComponent_Section::read_os2_flag(), which this class does not
    // inherit; a change to one belongs in the other.
    os2 = Edition_Header::read_os2 (get_settings());
    Edition_Header::arrange_phone_header (*this);
}

void UIComponent_AutoSection::go_to_control (qdk_midi::Parameter& p)
{
    // The page knows its sections by the derived names ("/env3"), not the declared paths
    // ("/envs-env3") the table registers.
    const auto request = instance_of_path (p.name.isNotEmpty() ? p.name : p.path);

    if (owner != nullptr)
    {
        // A modulation slot lives in the page's modulation panel, not in a section of its own.
        if (request.prefix == modulation_base)
            owner->show_mod_panel (true, p.midi.link_key, request.instance);
        else
            owner->show_section (request.prefix, request.instance, true);
    }

    // The flash comes after the owner has been asked to show the place, and it also happens when
    // there is no owner.
    flash_control (p);
}

void UIComponent_AutoSection::create_instance_buttons (bool relayout)
{
    // An owner that is not a SynthMain gives null here and so gets the ordinary instance buttons,
    // as does a prefix that belongs to no group.
    auto* page = dynamic_cast<SynthMain*> (owner);
    const auto group = SynthMain::group_of (base_prefix);

    if (page != nullptr && group.has_value() && page->is_expanded (*group))
    {
        set_header_buttons (juce::StringArray ("X"), relayout, {}, true, false, -1);
        return;
    }

    // The generic buttons are made with relayout off; the caller's value goes with the last call,
    // once "Ex" is added too.
    qdk_gui::UIComponent_AutoSection::create_instance_buttons (false);
    set_header_buttons_right (juce::StringArray ("Ex"), relayout);
}
} // namespace qdk_vx::Zorva
