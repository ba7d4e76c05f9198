/*
 * Finds the program's folder as a Windows path. The host folder comes from ZILO_PROGRAM_FOLDER
 * when it is set and not empty, or else from the running executable; either way it passes through
 * WindowsPathFromHost and loses any trailing backslashes.
 */
#include "ProgramFolder.h"

#include "HostPath.h"

#include <cstdlib>
#include <filesystem>

static std::string hostRunningFolder()
{
    std::error_code error;
    // When /proc/self/exe cannot be read, the current folder stands in for the executable's
    // folder.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error).string();
    return program.parent_path().string();
}

static std::string windowsFolder(const std::string &hostFolder)
{
    std::string folder = WindowsPathFromHost(hostFolder);
    // Every trailing backslash goes, so a drive root such as "Z:\" comes out as "Z:".
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

std::string ProgramFolder()
{
    const char *folder = std::getenv("ZILO_PROGRAM_FOLDER");
    if (!folder || !*folder)
        return windowsFolder(hostRunningFolder());
    // A relative folder is one below the folder the program was started in.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    // If the folder cannot be made absolute, the variable's text is used as it stands.
    return windowsFolder(error ? std::string(folder) : absolute.string());
}

std::string RunningProgramFolder()
{
    return windowsFolder(hostRunningFolder());
}
