#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// The temporary folder of the running test, removed when the test ends.
// ZILO_REGISTRY and ZILO_PROGRAM_FOLDER point inside it.
std::string TestHostFolder();
// A temporary folder that lasts as long as the test program, for what the
// process keeps from one test to the next. Made at the first call; the test
// main removes it when the tests end.
std::string TestProgramFolder();
// The same folder as a Windows path.
QString TestWindowsFolder();
// A Windows path for a name inside the test folder.
QString TestWindowsPath(const QString &name);

void WriteHostFile(const std::string &hostPath, const QByteArray &bytes);
QByteArray ReadHostFile(const std::string &hostPath);
bool HostFileExists(const std::string &hostPath);
// The Windows paths of the files in a folder of the test folder, as the
// program's listing of the folder gives them, in its order.
std::vector<std::string> ListedWindowsPaths(const QString &name);

// Writes a drive map file in the test folder, points ZILO_DRIVE_MAP at it and
// refreshes the drive table. One drive a line, fields separated by tabs:
// letter, host folder, type[,readonly][,source=//server/share], serial in hex,
// label[, free bytes, total bytes] (the format is in platform/DriveMap.h).
void WriteDriveMap(const QString &lines);

// A global of the program (a registration, a hook) that every test leaves as
// it found it, so that no test depends on the ones run before it. keep runs
// before each test and answers the check that runs after it, which puts the
// global back and answers whether the test had changed it; a change fails
// the test. Register at static initialisation, from a file of the test
// program that links the global's layer.
using GlobalCheck = std::function<bool()>;
bool KeepGlobal(const char *name, std::function<GlobalCheck()> keep);

// The test main's side: before and after each test.
void StartKeepingGlobals();
void CheckKeptGlobals();

// A new folder in $TMPDIR, else the system's temporary folder, named prefix and a random tail.
std::string MakeTemporaryFolder(const char *prefix);
// The test main's side: after the last test.
void RemoveTestProgramFolder();
