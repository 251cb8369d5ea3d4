#pragma once

#include "gui/main/Setup.h"

namespace qdk_vx::Zorva
{
/** The Zorvasynth's settings page: the generic page with one MIDI channel row for the whole
    instrument, the program-change options and "Load at startup" in the plug-in.
*/
class Setup : public qdk_gui::Setup
{
public:
    explicit Setup (qdk_app::AudioApp_Interface* application);

    /** The page's options as this edition asks for them. */
    static Options make_options();
};
} // namespace qdk_vx::Zorva
