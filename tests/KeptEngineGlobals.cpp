// The engine's hooks into the windows, kept across the tests of every program
// that links the engine.

#include "KeptHooks.h"

#include <Source/engine/WindowHooks.h>

namespace {

[[maybe_unused]] const bool kept =
    KeepGlobal("the coordinator hooks", KeepHooks(&Coordinator, &SetCoordinatorHooks))
    && KeepGlobal("the dialog hooks", KeepHooks(&Dialogs, &SetDialogHooks))
    && KeepGlobal("the viewer hooks", KeepHooks(&Viewer, &SetViewerHooks))
    && KeepGlobal("the open-with hooks", KeepHooks(&OpenWith, &SetOpenWithHooks))
    && KeepGlobal("the basket hooks", KeepHooks(&Basket, &SetBasketHooks))
    && KeepGlobal("the animation hooks", KeepHooks(&Animation, &SetAnimationHooks));

} // namespace
