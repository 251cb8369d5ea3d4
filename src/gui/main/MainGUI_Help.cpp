// The window's help tips, the patch-name follow-up of a rename, the re-layout after an info or
// layout-mode change and the tint of the sections the randomiser and morph leave alone.

#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "app/Presets_Interface.h"
#include "app/ProcessFlags.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
constexpr auto ctrl = "CTRL";
// Highest section bit that show_excluded_controls accepts; labels registered with a bit below 0 or
// above this are left untinted.
constexpr int section_bit_limit = 127;
} // namespace

// Appends one tip at its unwrapped position; layout_help_items later moves it down for tips above
// that wrap. The count is a function static, so windows share it: a rebuild has to start with
// first = true and run through, or the numbers and rows carry on from the previous list.
void MainGUI_Base::add_help_line (const juce::String& text, bool first)
{
    // Numbered across the window's calls; the first tip starts the count again.
    static int counter = 0;
    if (first)
        counter = 0;

    // The offset is relative to get_help_origin(). The third tip finds counter at 2, so it reads
    // "3. ..." and sits at 2 * help_line_height.
    help_items.push_back ({juce::String (counter + 1) + ". " + text, 0, counter * help_line_height, false});
    ++counter;
    // layout_help_items and help_tips_bottom treat the first help_tip_rows entries as tips, so
    // this has to equal the number of numbered items at the front of help_items.
    help_tip_rows = counter;
}

// Rebuilds the whole list from the bank count, the edition's flags and whether the program runs as
// a plug-in. Numbers are given as tips are added, so leaving one out closes the gap by itself.
// flag_in adds the tip about controls shown in [ ].
void MainGUI_Base::build_help_text (bool flag_in)
{
    help_items.clear();
    help_tip_rows = 0;
    const juce::String c (ctrl);
    const bool several_banks = bank_count >= 2;

    add_help_line (
        "Settings can be located by selecting the FULL button and then selecting SETTINGS from the sub-menu.", true);
    if (!several_banks)
        add_help_line (
            "FETCH, UPLOAD & INIT operation in the patches section can be SHIFT-clicked for operation on all "
            "patches",
            false);
    else
        add_help_line (
            "FETCH, UPLOAD & INIT operation in the patches section can be SHIFT-clicked for operation on all "
            "patches, or " +
                c + "-clicked for operation on a bank.",
            false);
    add_help_line ("LOAD & SAVE operations in the patches section may have several alternatives - check out the "
                   "tooltips.",
                   false);
    add_help_line ("Patches can be renamed by SHIFT-clicking STORE or STORE TO.", false);
    add_help_line ("Start your journey by clicking SHIFT-FETCH to fetch the current state of your synth.", false);
    add_help_line ("There is a zoom bar at the top of the screen for scaling the UI to fit your screen.", false);
    add_help_line ("Holding " + c + " whilst adjusting a control allows for finer movements.", false);
    add_help_line ("Hover over a control and use the up/down arrows to alter the value. Hold SHIFT to move in larger "
                   "increments.",
                   false);
    if (flag ("has_control_rhm"))
        add_help_line ("Right click a control to map/unmap to XY and performance controls and for MIDI learn; right "
                       "click XY pads/custom controls for options.",
                       false);
    add_help_line (c + " clicking a section header will randomise dials.", false);
    add_help_line ("SHIFT clicking a section header will randomise all controls.", false);
    add_help_line ("Enable AUTO UPLOAD to upload patch changes to the synth whenever you STORE a patch.", false);
    if (flag_in)
        add_help_line ("Any controls surrounded in [ ] do not have real-time updates on the synth and will need to be "
                       "sent via the SEND button - or enable AUTO-SEND.",
                       false);
    if (bank_count > 1)
        add_help_line ("For STORE TO, the destination patch is selected using the upload/store to selector to the "
                       "right of UPLOAD.",
                       false);
    if (qdk_app::is_plugin())
        add_help_line ("Enable LOAD AT STARTUP in settings to restore the current state of your synth the next time "
                       "you load your set/project.",
                       false);
    else
        add_help_line ("Use the logo in the top-left corner of the editor to toggle full screen mode.", false);
    if (flag ("has_patch_browse"))
    {
        add_help_line ("In the Browser & Organiser, " + c +
                           "-click to add patch to selection, SHIFT-click to select range; right click on patches or "
                           "groups of patches for options.",
                       false);
        add_help_line ("In the Organiser, SHIFT-drag to copy patches, " + c + "-drag to insert.", false);
    }
    add_help_line ("Use the HELP button to toggle this display.", false);

    // The credits bypass add_help_line, so they get no number, stay outside help_tip_rows and
    // don't move when tips wrap. Subtracting the origin here cancels the origin added at layout,
    // which leaves them one help_line_height above the default height. They must stay last,
    // because tips are recognised by their index.
    if (credits_text.isNotEmpty())
        help_items.push_back ({credits_text, 0, get_default_height() - get_help_origin().y - help_line_height, false});
}

namespace
{
/** Breaks text between words into lines no wider than width; a single word wider than that keeps
    a line of its own.
*/
juce::StringArray wrap_words (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray words;
    words.addTokens (text, " ", "");
    // Drops the blank tokens that runs of spaces leave, so those runs collapse to one space when
    // the words are joined again.
    words.removeEmptyStrings();

    juce::StringArray lines;
    juce::String line;
    for (const auto& word : words)
    {
        const auto candidate = line.isEmpty() ? word : line + " " + word;
        // The test for a non-empty line keeps an overlong first word from putting a blank line
        // ahead of itself.
        if (line.isNotEmpty() && font.getStringWidthFloat (candidate) > width)
        {
            lines.add (line);
            line = word;
        }
        else
            line = candidate;
    }
    // Empty text still gives one blank line. Callers rely on at least one line, since they compute
    // lines.size() - 1 as the number of extra rows.
    if (line.isNotEmpty() || lines.isEmpty())
        lines.add (line);
    return lines;
}
} // namespace

// Turns help_items into wrapped lines with window positions, computed afresh on each call so that
// the result follows the current width. While the window has no width yet, help_item_width is
// used. The stored items stay unwrapped.
std::vector<MainGUI_Base::Help_Layout_Item> MainGUI_Base::layout_help_items()
{
    const juce::Font font (help_font_height);
    const auto origin = get_help_origin();
    std::vector<Help_Layout_Item> laid_out;
    int shift = 0;

    for (size_t i = 0; i < help_items.size(); ++i)
    {
        const auto& item = help_items[i];
        const bool numbered = (int) i < help_tip_rows;
        const int x = origin.x + item.x;
        // The full width where the window has room for it; a narrower window (the tablet's) wraps.
        const int width =
            juce::jlimit (1, help_item_width, getWidth() > 0 ? getWidth() - x - help_right_margin : help_item_width);

        Help_Layout_Item out;
        out.lines = wrap_words (item.text, font, (float) width);
        out.highlighted = item.highlighted;
        // help_item_height covers the first line; a tip of three lines adds 2 * help_line_height.
        const int height = help_item_height + (out.lines.size() - 1) * help_line_height;
        out.bounds = {x, origin.y + item.y + (numbered ? shift : 0), width, height};
        // Added after this tip's own bounds are set, so its extra lines push down only the tips
        // that follow. If tip 1 wraps to three lines, tip 1 stays put and tip 2 moves down by two
        // line heights.
        if (numbered)
            shift += (out.lines.size() - 1) * help_line_height;
        laid_out.push_back (out);
    }
    return laid_out;
}

// Returns the y just below the last tip, where layout() hangs the help checkbox. It counts one row
// per tip plus the extra wrapped lines and leaves the credits out: 15 tips of which two take two
// lines give 17 rows below the origin.
int MainGUI_Base::help_tips_bottom()
{
    int extra = 0;
    const auto laid_out = layout_help_items();
    for (size_t i = 0; i < laid_out.size() && (int) i < help_tip_rows; ++i)
        extra += (laid_out[i].lines.size() - 1) * help_line_height;
    return get_help_origin().y + help_tip_rows * help_line_height + extra;
}

//==============================================================================
bool MainGUI_Base::preset_name_changed (int index, const juce::String& name)
{
    if (status_bar == nullptr || app == nullptr)
        return false;

    auto* presets = app->get_current_presets();
    // A name for a patch other than the current one must not reach the status bar, which shows the
    // current patch only; false tells the caller that nothing was changed.
    if (presets == nullptr || index != app->get_current_program())
        return false;

    // Without a notification the label's listeners don't take this update for an edit by the user.
    status_bar->name_label.setText (name, juce::dontSendNotification);
    return true;
}

void MainGUI_Base::rename_item (int index, const juce::String& name)
{
    // The pane has already renamed patch index of the current collection: the status bar follows
    // when it is the current patch (whatever its number, 0 included), and the bar shows the
    // collection's names again, so that item index, not its neighbour, carries the new name.
    preset_name_changed (index, name);
    if (presets_ui != nullptr)
        presets_ui->refresh_names();
}

//==============================================================================
void MainGUI_Base::apply_info_mode()
{
    // JUCE calls resized() from setBounds only when the size really changes. A mode change can
    // leave the sizes alone, so the setup and preset panes are told to arrange their contents
    // again explicitly.
    layout();
    if (setup != nullptr)
        setup->resized();
    if (presets_ui != nullptr)
        presets_ui->resized();
    update_setup_controls();

    if (flag ("has_main_selector"))
    {
        auto process_settings = qdk_app::global_app_state();
        // A missing application state counts as info switched off, so the logo shows.
        const bool show_info = process_settings != nullptr && process_settings->get_flag ("show_info");
        logo_button.setVisible (!show_info);
    }
}

//==============================================================================
void MainGUI_Base::add_section_label (juce::Label* label, int section_bit)
{
    if (label == nullptr)
        return;
    // A label is recorded once. A second record made while the tint is on would store the tint as
    // the label's own colour.
    for (auto& entry : section_labels)
        if (entry.label == label)
            return;
    // The background is read now and is what show_excluded_controls restores later, so a label
    // needs its final colour before it is registered.
    section_labels.push_back ({label, section_bit, label->findColour (juce::Label::backgroundColourId), false});
}

// Tints the registered section labels by whether their section is excluded, or puts their own
// background back when on is false. Kind 1 reads the randomiser's sections, any other value the
// morph's.
void MainGUI_Base::show_excluded_controls (bool on, int kind)
{
    auto* set = get_parameters();
    if (set == nullptr)
        return;

    const auto& bits = kind == 1 ? set->random_sections : set->morph_sections;

    for (auto& entry : section_labels)
    {
        auto* label = entry.label.getComponent();
        // The component pointer is null once its label has been deleted; the entry stays in the
        // list and is passed over.
        if (label == nullptr || entry.section_bit < 0 || entry.section_bit > section_bit_limit)
            continue;

        // A section past the end of the list counts as included: with 10 entries, bit 12 gets
        // included_colour.
        const bool excluded = entry.section_bit < (int) bits.size() && bits[(size_t) entry.section_bit];
        entry.on = on;
        const auto background = on ? juce::Colour (excluded ? excluded_colour : included_colour) : entry.own_colour;
        label->setColour (juce::Label::backgroundColourId, background);
        if (!on)
            label->removeColour (juce::Label::outlineColourId);
        // Derived from the background just chosen, so the text stays readable on the tint and on
        // the restored colour alike.
        label->setColour (juce::Label::textColourId, MyTextButton::contrast_colour (background));
        label->repaint();
    }
}
} // namespace qdk_gui
