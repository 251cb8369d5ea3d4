#pragma once

#include "gui/panels/UIComponent_AutoSection.h"
#include "gui/panels/UIComponent_Section.h"

namespace qdk_app
{
class AppState;
}

namespace qdk_vx::Zorva
{
/** The header metrics every panel of the Zorvasynth's synth page shares: a 30 px band with small
    text on every layout, wider buttons on touch layouts.
*/
struct Edition_Header
{
    static constexpr int height = 30;
    static constexpr int extra = 0;
    static constexpr int font_touch = 15, font_desktop = 11;
    /** On the desktop the section's title reads at least as large as the captions under it (14
        to 16 px): the buttons' small text would make it the faintest text of the panel. Touch
        layouts keep the buttons' size, which already reads beside their captions.
    */
    static constexpr int title_font_desktop = 18;
    static constexpr int button_width_touch = 40, button_width_desktop = 32;
    static constexpr juce::uint32 phone_button_colour = 0xff808080;

    static int font_height();
    static int title_font_height();
    static int button_width();
    /** On a touch layout the panels that take the mixer's place keep their buttons in the header
        band, where they already stand: the generic touch header would leave a second band empty.
    */
    static bool buttons_stay_in_header();
    /** Whether the instrument runs OS 2.0, which adds parameters and controls to several panels. */
    static bool read_os2 (qdk_app::AppState* settings);
    /** The phone layout's header: vertical, shown only with a title, with grey "A/B" and "Opt". */
    static void arrange_phone_header (qdk_gui::UIComponent_Section& section);
    /** The short form a touch layout draws where the title does not fit between the header's
        buttons, and on a touch layout a slimmer border around the title.
    */
    static void set_short_title (qdk_gui::UIComponent_Section& section, const juce::String& short_title);
    static constexpr int title_border_touch = 2;
    /** Gives a labelled control's caption this band, or with -1 the band it was built with; the
        control is laid out again when its band changes. Other components are left as they are.
    */
    static void set_caption_band (juce::Component* control, int band);
};

/** A section of the instrument that exists once on the synth page (arpeggiator, amplifier, mixer,
    effects and the like).
*/
class UIComponent_Section : public qdk_gui::UIComponent_Section
{
public:
    UIComponent_Section (qdk_gui::SynthMain_Interface& owner, const juce::String& prefix, const juce::String& title,
                         int section_id, qdk_gui::SectionOptions options);
    /** For a section that sits in a side panel rather than on the page itself (a macro's
        destination assignments): it reaches the set through the application object.
    */
    UIComponent_Section (qdk_app::AudioApp_Interface& application, const juce::String& prefix,
                         const juce::String& title, int section_id, qdk_gui::SectionOptions options);

    /** Reads the OS 2.0 flag and, on the phone layout, arranges the header. */
    void read_os2_flag();

    int get_header_height() override { return Edition_Header::height; }
    int get_header_extra() override { return Edition_Header::extra; }
    int get_header_font_height() override { return Edition_Header::font_height(); }
    int get_header_button_width() override { return Edition_Header::button_width(); }

    /** The default options with the A/B compare button hidden, as the arpeggiator, amplifier and
        ring-noise panels have them.
    */
    static qdk_gui::SectionOptions options_without_ab();

    /** Effect panels narrower than this on a touch layout stack their controls in three rows,
        where they are at least as high as the second (below it, three rows would leave knobs too
        small to touch: they keep four columns).
    */
    static constexpr int narrow_touch_width = 400, touch_rows_height = 185;
    /** Whether the panel is laid out for a finger in a cell too narrow for four columns and high
        enough for three rows.
    */
    bool is_narrow_touch() const;
    /** The three-row layout of a narrow effect panel: the selectors in the first row at their own
        height, then two rows of three knobs. The map gives the control of each of the eight cells
        (-1 for an empty one).
    */
    void layout_touch_rows (const qdk_gui::Cell_Map& cells);

    bool os2 = false;

protected:
    /** What a header button of a panel shown in the mixer's place asks of the page: the owner
        decides which panel comes to the front for this prefix, index and state.
    */
    void ask_owner_to_show (const juce::String& fixed_prefix, int index, bool state);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIComponent_Section)
};

/** A section with several instances sharing one place on the synth page (oscillators, filters,
    envelopes, LFOs, mutators). Instance i of prefix "/env" and title "Env" edits "/env" + (i + 1),
    is titled "Env " + (i + 1) and has the section id + i.
*/
class UIComponent_AutoSection : public qdk_gui::UIComponent_AutoSection
{
public:
    UIComponent_AutoSection (qdk_gui::SynthMain_Interface& owner, const juce::String& prefix, int instance_index,
                             int instance_count, const juce::String& title, int section_id,
                             qdk_gui::SectionOptions options);

    int get_header_height() override { return Edition_Header::height; }
    int get_header_extra() override { return Edition_Header::extra; }
    int get_header_font_height() override { return Edition_Header::font_height(); }
    int get_header_button_width() override { return Edition_Header::button_width(); }

    /** Brings the parameter's section to the front and flashes its control; a modulation slot's
        parameter opens the page's modulation panel at that slot instead.
    */
    void go_to_control (qdk_midi::Parameter& p) override;

    /** "Auto", "1" to "N" and a right-hand "Ex" that shows the whole group; while the synth page
        shows the group expanded, the single button "X" that closes that view.
    */
    void create_instance_buttons (bool relayout) override;

    bool os2 = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIComponent_AutoSection)
};
} // namespace qdk_vx::Zorva
