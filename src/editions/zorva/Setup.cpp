/*
 * Fixes the options the generic settings page starts with, for an instrument that uses one MIDI
 * channel.
 */
#include "editions/zorva/Setup.h"

namespace qdk_vx::Zorva
{
// Static, since the constructor calls it for the base's argument, before this object's base
// exists.
Setup::Options Setup::make_options()
{
    Options o;
    o.has_channel_rows = true;
    o.channel_rows_enabled = true;
    o.has_track_pc = true;
    o.has_track_pc_refresh = true;
    o.has_load_at_startup = true;
    o.unused_flag = false;
    o.has_auto_upload = false;
    o.has_auto_send = false;
    o.channel_row_count = 1;
    o.channel_row_captions = {"MIDI Ch"};
    o.channel_list = {1};
    return o;
}

Setup::Setup (qdk_app::AudioApp_Interface* application)
    : qdk_gui::Setup (application, make_options())
{
    track_pc_refresh.setButtonText ("Refresh after PC");
}
} // namespace qdk_vx::Zorva
