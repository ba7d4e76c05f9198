/*
 * Tests ProgramFolder, the Windows form of the folder named by ZILO_PROGRAM_FOLDER or else of the
 * running program's folder, and RunningProgramFolder, which ignores that variable.
 * ScopedEnvironment changes the variable for one test; otherwise the folder set for the test run
 * applies.
 */
#include "../ScopedEnvironment.h"
#include "../TestSupport.h"

#include <platform/HostPath.h>
#include <platform/ProgramFolder.h>

#include <gtest/gtest.h>

#include <filesystem>

TEST(ProgramFolder, IsTheSetFolderWithoutATrailingBackslash)
{
    EXPECT_EQ(ProgramFolder(), WindowsPathFromHost(TestHostFolder() + "/Program"));
    ScopedEnvironment environment;
    // A trailing slash is dropped. The host root gives the bare Z: with no backslash.
    environment.set("ZILO_PROGRAM_FOLDER", TestHostFolder() + "/Program/");
    EXPECT_EQ(ProgramFolder(), WindowsPathFromHost(TestHostFolder() + "/Program"));
    environment.set("ZILO_PROGRAM_FOLDER", "/");
    EXPECT_EQ(ProgramFolder(), "Z:");
}

TEST(ProgramFolder, ARelativeSetFolderLiesBelowTheCurrentFolder)
{
    const std::filesystem::path current = std::filesystem::current_path();
    // The relative folder is resolved when ProgramFolder runs, so the current folder is changed
    // only around that call and put back before the check.
    std::filesystem::current_path(TestHostFolder());
    ScopedEnvironment environment;
    environment.set("ZILO_PROGRAM_FOLDER", "Program");
    const std::string folder = ProgramFolder();
    std::filesystem::current_path(current);
    EXPECT_EQ(folder, WindowsPathFromHost(TestHostFolder() + "/Program"));
}

TEST(ProgramFolder, IsTheRunningProgramsFolderWhenNoneIsSet)
{
    ScopedEnvironment environment;
    environment.unset("ZILO_PROGRAM_FOLDER");
    // /proc/self/exe links to the running binary, and its parent is the folder expected.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(ProgramFolder(), WindowsPathFromHost(program));
    EXPECT_NE(ProgramFolder().back(), '\\');
}

TEST(ProgramFolder, TheRunningProgramsFolderIgnoresTheSetOne)
{
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_NE(ProgramFolder(), WindowsPathFromHost(program));   // the test's own folder is set
    EXPECT_EQ(RunningProgramFolder(), WindowsPathFromHost(program));
    EXPECT_NE(RunningProgramFolder().back(), '\\');
}
