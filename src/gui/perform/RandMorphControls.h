#pragma once

// The side panel's randomiser and morph views, for the callers that take both at once.
#include "gui/perform/MorphControls.h"
#include "gui/perform/RandControls.h"
