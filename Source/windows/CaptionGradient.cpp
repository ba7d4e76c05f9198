/*
 * Maps the ShadedCaptions option to always or never drawing gradient captions.
 */
#include "CaptionGradient.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/ZiloOptions.h>

TGradEnabled CaptionGradientOption()
{
    return GeneralOptions->GetInt(TGeneralOptions::ShadedCaptions) != 0 ? geAlways : geNever;
}
