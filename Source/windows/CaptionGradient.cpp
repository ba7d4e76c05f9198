#include "CaptionGradient.h"

#include <Source/Glob.h>
#include <Source/engine/ZiloOptions.h>

TGradEnabled CaptionGradientOption()
{
    return GeneralOptions->GetInt(TGeneralOptions::ShadedCaptions) != 0 ? geAlways : geNever;
}
