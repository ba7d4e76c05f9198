// The windows' tool host, kept across the tests of every program that links
// the windows: the tools registered, the tool and browse shells and the count
// of running sequential renames.

#include "KeptHooks.h"

#include <Source/windows/BrowseShell.h>
#include <Source/windows/ToolHost.h>

#include <bitset>

namespace {

// Tests start with no tool registered, so a tool that a test left registered
// is unregistered again, which takes its hooks away too.
GlobalCheck keepTools()
{
    std::bitset<ToolCount> before;
    for (size_t index = 0; index < ToolCount; ++index)
        before[index] = ToolAvailable(Tool(index));
    return [before] {
        bool changed = false;
        for (size_t index = 0; index < ToolCount; ++index) {
            if (ToolAvailable(Tool(index)) == before[index])
                continue;
            changed = true;
            if (!before[index])
                UnregisterTool(Tool(index));
        }
        return changed;
    };
}

// A count left raised makes every browse window deaf to its folder's changes.
GlobalCheck keepRenameCount()
{
    const int before = SequentialRenameCount.load();
    return [before] { return SequentialRenameCount.exchange(before) != before; };
}

[[maybe_unused]] const bool kept = KeepGlobal("the tool registry", keepTools)
                                   && KeepGlobal("the tool shell", KeepHooks(&Shell, &SetToolShell))
                                   && KeepGlobal("the browse shell", KeepHooks(&BrowseCoordinator, &SetBrowseShell))
                                   && KeepGlobal("the count of running sequential renames", keepRenameCount);

} // namespace
