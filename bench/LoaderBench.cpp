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
// Settings and the program folder go to the scratch folder unless
// ZILO_REGISTRY and ZILO_PROGRAM_FOLDER are set.

#include "BenchEnvironment.h"
#include "BenchGlobals.h"

#include <Source/engine/VolumePath.h>
#include <Source/tools/BasketForm.h>
#include <Source/tools/BatchState.h>
#include <Source/tools/BatchWorkList.h>
#include <platform/HostPath.h>
#include <platform/ModalDialog.h>

#include <QApplication>
#include <QDialog>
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
            list.AddFile(list.AddFolder(*volume, relative), "p.jpg");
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
    MapScratchDrive(scratch);
    QApplication application(argc, argv);
    SetModalResponder([](QDialog &dialog) { dialog.reject(); });
    const TBenchGlobals globals;
    const int basket = basketLoad(rounds);
    return stateFileLoad(scratch, rounds) != 0 ? 1 : basket;
}
