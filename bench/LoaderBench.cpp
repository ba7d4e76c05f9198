// Loaders timed on large files of their own making, offscreen:
//     LoaderBench [ROUNDS]
// Each loader's case is a function of its own that makes its file in the
// scratch folder, loads it ROUNDS times and prints the minimum, median and
// maximum with its goal beside them.
// - the basket: "Basket.zilb" of 100,000 lines, 90,000 paths on drives that
//   are not there now (discs taken out) and 10,000 of them again in other
//   case; each load by a new basket window, as at a start.
// - the batch state file: 100,000 folders of one photograph each (100 groups
//   of 1,000) written by the batch window's own writer; each load into a new
//   work list.
// - Deviva's start on an "Install.log" of 100,000 lines: the log read, its
//   checks, and the window built and shown (then closed at once).
// Settings and the program folder go to the scratch folder unless
// ZILO_REGISTRY and ZILO_PROGRAM_FOLDER are set.

#include "BenchEnvironment.h"
#include "BenchGlobals.h"

#include <Source/engine/VolumePath.h>
#include <Source/tools/BasketForm.h>
#include <Source/tools/BatchState.h>
#include <Source/tools/BatchWorkList.h>
#include <installer/SetupData.h>
#include <installer/UninstallForm.h>
#include <platform/HostPath.h>
#include <platform/MessageBox.h>
#include <platform/ModalDialog.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int DefaultRounds = 5;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void reportSpread(const char *what, std::vector<double> values, double goal)
{
    std::sort(values.begin(), values.end());
    std::printf("%-52s %9.2f ms min, %9.2f ms median, %9.2f ms max   (goal %g ms)\n", what, values.front(),
                values[values.size() / 2], values.back(), goal);
}

constexpr int BasketPaths = 90000;
constexpr int BasketRepeats = 10000;

// The basket's file: distinct paths on M: and N:, neither of which the
// scratch drive table has, then every ninth of them again upper-cased.
void writeBasketLines(const fs::path &file)
{
    std::ofstream basket(file, std::ios::binary);
    std::vector<std::string> paths;
    paths.reserve(BasketPaths);
    for (int index = 0; index < BasketPaths; ++index) {
        char path[64];
        std::snprintf(path, sizeof path, "%c:\\Disc %03d\\photo%05d.jpg", index % 2 ? 'M' : 'N', index % 500, index);
        paths.emplace_back(path);
        basket << path << "\r\n";
    }
    for (int index = 0; index < BasketRepeats; ++index) {
        std::string again = paths[size_t(index) * 9];
        std::transform(again.begin(), again.end(), again.begin(), [](char c) { return char(std::toupper(c)); });
        basket << again << "\r\n";
    }
}

int basketLoad(int rounds)
{
    const fs::path file = HostPathFromWindows(BasketFilePath().c_str());
    writeBasketLines(file);
    std::vector<double> loads;
    for (int round = 0; round < rounds; ++round) {
        TBasketForm1 form;
        const Clock::time_point start = Clock::now();
        form.LoadBasket();
        loads.push_back(msSince(start));
        if (!form.Loaded())
            return 1;
        if (round == rounds - 1)
            form.SaveBasket();
    }
    reportSpread("basket load, 100,000 lines of absent drives", loads, 500);
    // The save keeps each path once, whatever its case.
    std::ifstream saved(file, std::ios::binary);
    const auto lines = std::count(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>(), '\n');
    if (lines != BasketPaths) {
        std::fprintf(stderr, "the saved basket holds %ld lines, not %d\n", long(lines), BasketPaths);
        return 1;
    }
    return 0;
}

constexpr int StateGroups = 100;
constexpr int StateFoldersPerGroup = 1000;

bool writeStateFile(const QString &file)
{
    TBatchWorkList list;
    CVolumeData *volume = list.FindOrAddVolume(VolumeTextOf(VolumePathFromDrivePath(CPath("C:\\"))));
    if (!volume)
        return false;
    for (int group = 0; group < StateGroups; ++group) {
        for (int index = 0; index < StateFoldersPerGroup; ++index) {
            CString relative;
            relative.Format("\\Photos\\G%03d\\F%04d\\", group, index);
            list.AddFile(list.FindOrAddFolder(*volume, relative), "p.jpg");
        }
    }
    return SaveStateFile(list, file);
}

int stateFileLoad(const fs::path &scratch, int rounds)
{
    const QString file = QString::fromStdString(WindowsPathFromHost((scratch / "Work.zile").string()));
    if (!writeStateFile(file)) {
        std::fprintf(stderr, "the state file could not be written\n");
        return 1;
    }
    std::vector<double> loads;
    for (int round = 0; round < rounds; ++round) {
        TBatchWorkList list;
        const Clock::time_point start = Clock::now();
        const bool whole = LoadStateFile(list, file);
        loads.push_back(msSince(start));
        if (!whole || list.FolderTotal() < StateGroups * StateFoldersPerGroup) {
            std::fprintf(stderr, "the state file loaded %d folders\n", list.FolderTotal());
            return 1;
        }
    }
    reportSpread("state file load, 100,000 folders", loads, 500);
    return 0;
}

constexpr int InstallLogLines = 100000;
constexpr int InstallLogFileTypes = 25000;
constexpr int InstallLogDirs = 10;

// The log Setup writes for a kit of many files and file types, in dest (a
// Windows path), InstallLogLines lines in all.
QByteArray installLog(const QString &dest)
{
    QStringList lines = {QStringLiteral("Installation log for Bench Organiser - Do not edit or delete this file"),
                         QString(),
                         QStringLiteral("DestFolder=") + dest,
                         QStringLiteral("AppName=Bench Organiser"),
                         QStringLiteral("ShortAppName=BENCH"),
                         QStringLiteral("CompanyName=Bench Makers"),
                         QStringLiteral("ShortcutExe=%1\\Splash").arg(dest)};
    for (int n = 1; n <= InstallLogDirs; ++n)
        lines.append(QStringLiteral("Dir%1=%2\\d%1").arg(n).arg(dest));
    const int files = InstallLogLines - int(lines.size()) - 2 * InstallLogFileTypes - 1;
    for (int n = 1; n <= files; ++n)
        lines.append(QStringLiteral("File%1=%2\\f%1").arg(n).arg(dest));
    for (int n = 1; n <= InstallLogFileTypes; ++n) {
        lines.append(QStringLiteral("FilterExt%1=.b%1").arg(n));
        lines.append(QStringLiteral("FileTypeId%1=Bench.T%1").arg(n));
    }
    lines.append(QStringLiteral("File%1=%2\\Install.log").arg(files + 1).arg(dest));
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// Deviva started from folder (a host path) until its window shows, each round.
int installLogLoad(const fs::path &folder, int rounds)
{
    QDir().mkpath(QString::fromStdString(folder.string()));
    const QString dest = QString::fromStdString(WindowsPathFromHost(folder.string()));
    const QByteArray log = installLog(dest);
    if (log.size() > MaxSetupFileBytes) {
        std::fprintf(stderr, "the log of %lld bytes is over the limit\n", static_cast<long long>(log.size()));
        return 1;
    }
    QFile file(QString::fromStdString((folder / "Install.log").string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
        return 1;
    file.close();

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point start;
        double shownAfter = -1;
        SetModalResponder([&](QDialog &dialog) {
            shownAfter = msSince(start);
            dialog.reject();
        });
        start = Clock::now();
        RunDeviva(dest + QStringLiteral("\\Deviva"));
        if (shownAfter < 0) {
            std::fprintf(stderr, "Deviva's window did not show\n");
            return 1;
        }
        times.push_back(shownAfter);
    }
    reportSpread("Deviva's start, Install.log of 100,000 lines", times, 500);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : DefaultRounds;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: LoaderBench [ROUNDS]\n");
        return 2;
    }
    const QTemporaryDir scratchFolder;
    const fs::path scratch = scratchFolder.path().toStdString();
    PrepareBenchEnvironment(scratch);
    MapBenchDrives(scratch);
    QApplication application(argc, argv);
    SetModalResponder([](QDialog &dialog) { dialog.reject(); });
    // A box would mean a file was refused: the bench says so and fails.
    SetMessageBoxResponder([](const QString &text, const QString &, UINT) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::exit(1);
        return IDOK;
    });
    const TBenchGlobals globals;
    const int failures =
        basketLoad(rounds) + stateFileLoad(scratch, rounds) + installLogLoad(scratch / "Organiser", rounds);
    return failures == 0 ? 0 : 1;
}
