/*
 * Helpers that tests share: a temporary folder per test and one per test program, reading and
 * writing host files, listing a folder through the program's own find calls, writing a drive map,
 * and a list of kept globals. The test main hands each test's folder to SetTestHostFolder, then
 * calls StartKeepingGlobals before the test and CheckKeptGlobals after it. Those two walk the list
 * that KeepGlobal fills during static initialisation. The Windows path helpers derive their paths
 * from the host folder, so they need that folder set and the drive table able to map it.
 */
#include "TestSupport.h"

#include <platform/Drives.h>
#include <platform/FileFind.h>
#include <platform/Files.h>
#include <platform/HostPath.h>

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

static std::string g_testFolder;
static std::string g_programFolder;   // empty until asked for

namespace {

// One registered global: keep is called before each test and returns the check, which is stored
// here until the test ends.
struct KeptGlobal
{
    const char *name;
    std::function<GlobalCheck()> keep;
    GlobalCheck check = {};   // of the running test
};

// A function's own static: keepers register during static initialisation.
std::vector<KeptGlobal> &keptGlobals()
{
    static std::vector<KeptGlobal> globals;
    return globals;
}

} // namespace

bool KeepGlobal(const char *name, std::function<GlobalCheck()> keep)
{
    // Globals are kept and checked in the order they registered; the true return lets a
    // registration initialise a static bool.
    keptGlobals().push_back({name, std::move(keep)});
    return true;
}

void StartKeepingGlobals()
{
    for (KeptGlobal &global : keptGlobals())
        global.check = global.keep();
}

void CheckKeptGlobals()
{
    for (KeptGlobal &global : keptGlobals()) {
        // std::exchange takes the check out and leaves the slot empty, so each check, which also
        // puts the global back, runs once per test.
        if (std::exchange(global.check, nullptr)())
            ADD_FAILURE() << "the test left " << global.name << " changed";
    }
}

void SetTestHostFolder(const std::string &folder)
{
    g_testFolder = folder;
}

std::string TestHostFolder()
{
    return g_testFolder;
}

std::string MakeTemporaryFolder(const char *prefix)
{
    const char *temp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp overwrites the six X's in place, which
    // is why the string's own buffer is passed.
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + '/' + prefix + "XXXXXX";
    // Failing to make the folder aborts the whole process instead of failing a single test.
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

std::string TestProgramFolder()
{
    // Made lazily: a death test's child runs main again and never returns to remove it.
    if (g_programFolder.empty())
        g_programFolder = MakeTemporaryFolder("zilo-tests-");
    return g_programFolder;
}

void RemoveTestProgramFolder()
{
    if (g_programFolder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(g_programFolder, ignored);
    g_programFolder.clear();
}

QString TestWindowsFolder()
{
    // The host folder goes through the program's own path mapping, so the result depends on the
    // drive table in force.
    return QString::fromStdString(WindowsPathFromHost(g_testFolder));
}

QString TestWindowsPath(const QString &name)
{
    const QString folder = TestWindowsFolder();
    // A drive root ends in its backslash already.
    return folder.endsWith(u'\\') ? folder + name : folder + u'\\' + name;
}

void WriteHostFile(const std::string &hostPath, const QByteArray &bytes)
{
    QFile file(QString::fromStdString(hostPath));
    // A failed ASSERT only returns from this helper; callers wrap it in ASSERT_NO_FATAL_FAILURE
    // when they must stop.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << hostPath;
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadHostFile(const std::string &hostPath)
{
    QFile file(QString::fromStdString(hostPath));
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool HostFileExists(const std::string &hostPath)
{
    struct stat info;
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return ::lstat(hostPath.c_str(), &info) == 0;
}

std::vector<std::string> ListedWindowsPaths(const QString &name)
{
    const std::string folder = TestWindowsPath(name).toStdString();
    std::vector<std::string> paths;
    WIN32_FIND_DATAA found;
    // Lists through the program's find calls, not the host's, so the names come in the program's
    // order; directories are skipped.
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return paths;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            paths.push_back(folder + "\\" + found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return paths;
}

void WriteDriveMap(const QString &lines)
{
    const std::string map = g_testFolder + "/drives.map";
    WriteHostFile(map, lines.toUtf8());
    ::setenv("ZILO_DRIVE_MAP", map.c_str(), 1);
    // The result is discarded: the call is made so the drive table reads the map just written.
    GetLogicalDrives();
}
