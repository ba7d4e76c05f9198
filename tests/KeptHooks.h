#pragma once

#include "TestSupport.h"

// The interface registered with set when a test starts; after it, the check
// registers that one again. The safe answer that get reaches while none is
// registered is told apart by its address, taken at the first test, before
// any test has registered one.
template <typename Hooks>
std::function<GlobalCheck()> KeepHooks(Hooks &(*get)(), void (*set)(Hooks *))
{
    return [get, set] {
        static Hooks *const unregistered = &get();
        Hooks *const before = &get();
        return GlobalCheck([get, set, before] {
            if (&get() == before)
                return false;
            set(before == unregistered ? nullptr : before);
            return true;
        });
    };
}
