#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
/** The parts the on-screen keyboard plays (channel, name and colour of each) and which of its
    performance controls show. The number of parts is the number of channels.
*/
struct SynthPartsOptions
{
    juce::Array<int> channels{1};
    juce::StringArray names{"Synth 1"};
    /** Per part, an entry of the application's part colours; when empty, `colours` is used. */
    juce::Array<int> colour_indexes{0};
    juce::Array<juce::Colour> colours;
    bool show_mod_slider = true;
    bool show_bend_slider = true;
    bool show_aftertouch_slider = false;
    bool pad_aftertouch = false;
};

SynthPartsOptions synth_parts_options_init();

/** The cell grid of the preset browser and its two panes. Fields named spare are kept with the
    record but read by nothing.
*/
struct GridOptions
{
    /** Sets the pane grid's size; second_columns -1 takes columns. */
    GridOptions& grid_options_set_size (int columns_in, int rows_in, int second_columns_in);
    GridOptions& grid_options_assign (const GridOptions& other);
    void grid_options_destroy();

    juce::StringArray spare_list_1;
    int columns = 8;
    int second_columns = 8;
    int rows = 8;
    int organiser_columns = 8;
    int organiser_rows = 8;
    int spare_int_1 = 100;
    int spare_int_2 = 25;
    /** -1 keeps the grid's own font height. */
    int font_height = -1;
    int organiser_line_length = 9;
    int spare_int_3 = 16;
    bool has_categories = false;
    bool has_genres = false;
    bool spare_flag = false;
    juce::StringArray spare_list_2;
};

GridOptions grid_options_init();

/** What the performance mixer and each of its channel strips read. */
struct MixerOptions
{
    bool show_captions = false;
    /** Further sliders per strip, named "custom_0", "custom_1", ... */
    int custom_slider_count = 0;
    int level_min = 0;
    int level_max = 127;
    int spare_range_1_min = -64, spare_range_1_max = 63;
    int spare_range_2_min = 0, spare_range_2_max = 127;
    int spare_range_3_min = 0, spare_range_3_max = 127;
    juce::Array<juce::int64> spare_list_1;
    juce::Array<int> spare_list_2, spare_list_3;
};

MixerOptions mixer_options_init();
} // namespace qdk_gui
