#pragma once

namespace qdk_app
{
/** The main window's construction options, as far as the pages read them. The application object
    owns the record for its whole life.
*/
struct MainGUI_Options
{
    /** 0: the tuning page stays empty; any other kind builds its rows and its preset bar. */
    int tuning_page_kind = 0;
    /** The octave printed for MIDI note 0; middle C is printed in this octave plus 5. */
    int note_zero_octave = -2;
    /** The range of a tuning row's fine value. */
    int tuning_fine_min = 0;
    int tuning_fine_max = 0;
};
} // namespace qdk_app
