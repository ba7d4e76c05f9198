#pragma once

#include <lib/controls/GradientCaption.h>

// How the program's windows draw their caption bars, as the ShadedCaptions
// option asks. Needs the program's globals.
TGradEnabled CaptionGradientOption();
