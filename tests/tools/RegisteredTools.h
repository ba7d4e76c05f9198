#pragma once

#include <Source/tools/RegisterTools.h>
#include <Source/tools/ThumbSettingsLink.h>
#include <Source/windows/ToolHost.h>

// The program's tools registered as at start-up for the life of the scope,
// and none after it, so that the next test starts without them.
class RegisteredTools
{
public:
    RegisteredTools() { RegisterTools(); }
    ~RegisteredTools()
    {
        for (size_t tool = 0; tool < ToolCount; ++tool)
            UnregisterTool(Tool(tool));
        SetThumbSettingsMaker(nullptr);
    }
    RegisteredTools(const RegisteredTools &) = delete;
    RegisteredTools &operator=(const RegisteredTools &) = delete;
};
