#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vx_gallery
{
/** One rendered panel with its caption. */
struct Panel_Tile
{
    juce::String caption;
    juce::Image image;
};

struct Panel_Section
{
    juce::String name;
    std::vector<Panel_Tile> tiles;
};

/** Paints a component with its children into an image of its size (transparent background). */
juce::Image paint (juce::Component& c);

/** The panel framework's sections of the gallery: built controls of each kind bound to the
    edition's parameters, a paged panel, the status bar and the colour picker's content.
*/
std::vector<Panel_Section> panel_sections();

/** The perform controls in their arrangements and the performance page in its modes. */
std::vector<Panel_Section> perform_sections();

/** The XY pads in one and two rows, compact, with ranges and with one axis. */
std::vector<Panel_Section> xy_sections();

/** The side panel's tabs. */
std::vector<Panel_Section> side_panel_sections();

/** The on-screen keyboard: piano view, pad grids, chord pop-ups, parts and hands. */
std::vector<Panel_Section> keyboard_sections();

/** The patch bar in each of its arrangements. */
std::vector<Panel_Section> patch_bar_sections();

/** The patch bar's transfers: progress windows and questions. */
std::vector<Panel_Section> transfer_sections();

/** The tuning page, the custom scale editor and the MIDI monitor. */
std::vector<Panel_Section> tuning_sections();

/** Section panels: the header layouts, the dirty mark, A/B compare, the menus, auto sections. */
std::vector<Panel_Section> section_panel_sections();

/** Envelope drawings of every type with their handles, special states and the bound editor. */
std::vector<Panel_Section> envelope_sections();

/** The edition's section base: an instance after a fetch, on the desktop and phone layouts. */
std::vector<Panel_Section> edition_base_sections();
/** Macro and modulation-slot grids and single views, and the V-Macro panels. */
std::vector<Panel_Section> macro_sections();
/** The virtual modulation page with its modulator, LFO and envelope panels. */
std::vector<Panel_Section> vmods_sections();

/** The oscillator and filter panels in their modes after a fetch, and the wave display's cases. */
std::vector<Panel_Section> osc_filter_sections();

/** The envelope and LFO panels in every mode they lay out differently. */
std::vector<Panel_Section> env_lfo_sections();

/** The mixer, amplifier, ring-noise, arpeggiator and voice panels after a fetch. */
std::vector<Panel_Section> mixer_sections();

/** The whole main window after a fetch, on the desktop and tablet layouts. */
std::vector<Panel_Section> main_window_sections();

/** The effect panels in every type, the mutators in every mode, the delay and the reverb. */
std::vector<Panel_Section> effects_sections();

/** The main window's page bar for each view and layout, and the pages it opens. */
std::vector<Panel_Section> selector_sections();

/** The preset browser on each source, the organiser, the scan folders and the favourites. */
std::vector<Panel_Section> browser_sections();

/** The settings page (desktop, connection states), the tablet settings page and the mapping host. */
std::vector<Panel_Section> setup_sections();

/** The randomiser's modes, the morph panel's two forms, the "Custom" page and the preset viewer. */
std::vector<Panel_Section> morph_sections();

/** The step editor, the motion page and the step-sequencer page with the tests' descriptions. */
std::vector<Panel_Section> sequence_sections();

/** The patch bar's file side: the audition panel with its file list, and the Load and Save menus. */
std::vector<Panel_Section> files_sections();
} // namespace vx_gallery
