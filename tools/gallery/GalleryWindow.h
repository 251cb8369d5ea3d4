#pragma once

#include "GalleryInstrument.h"

#include "editions/zorva/MainGUI.h"

#include <functional>

namespace vx_gallery
{
/** The edition's window on a fresh edition with its views built, in the desktop or the tablet
    layout at the given size (0 keeps the window's own), prepared by the caller and painted. A
    picture wider than the contact sheet is scaled to its width.
*/
juce::Image paint_edition_window (bool tablet, int width, int height,
                                  const std::function<void (qdk_vx::Zorva::MainGUI&, Fetched_Edition&)>& prepare);
} // namespace vx_gallery
