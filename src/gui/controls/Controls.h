#pragma once

// The value controls the look-and-feel draws: slider, note slider, combo boxes and their grid.
#include "gui/controls/MyCombo.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/NoteSlider.h"
#include "gui/controls/SelectionComponent.h"
