// Readers of the program's own files, offscreen, one case a command:
//     LoaderBench make-state-file FILE
//     LoaderBench state-file FILE [--rounds R]
// make-state-file writes a batch state file of 100,000 folders of one
// photograph each (a tree of 100 folders of 1,000) with the batch window's
// own writer. state-file reads it into a new work list R times (default 1),
// each from the call until it returned, and prints each time, then the
// minimum, median and maximum. Time the reading as a whole process too,
// over several runs after a warm-up (/usr/bin/time, or any timer of whole
// runs), so that the start-up and the list's end are counted. Settings and
// the program folder go to a scratch folder; C: is that folder, Z: the root.

#include "BenchEnvironment.h"
#include "BenchGlobals.h"

#include <Source/engine/VolumePath.h>
#include <Source/tools/BatchState.h>
#include <Source/tools/BatchWorkList.h>
#include <platform/HostPath.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int StateGroups = 100;
constexpr int StateFoldersPerGroup = 1000;

// C: on scratch, as the other benchmarks map it, and Z: on the root, where
// FILE lies.
void mapDrives(const fs::path &scratch)
{
    const fs::path mapFile = scratch / "drives.map";
    std::ofstream(mapFile) << "C:\t" << scratch.string() << "\tfixed\t1A2B-0001\tScratch\n"
                           << "Z:\t/\tfixed\t1A2B-0002\tRoot\n";
    qputenv("ZILO_DRIVE_MAP", QByteArray::fromStdString(mapFile.string()));
}

QString windowsPath(const char *hostPath)
{
    return QString::fromStdString(WindowsPathFromHost(fs::absolute(hostPath).string()));
}

// The list of the file: on C:, so that its volume is mounted as a user's is.
int makeStateFile(const char *file)
{
    TBatchWorkList list;
    CVolumeData *volume = list.FindOrAddVolume(VolumeTextOf(VolumePathFromDrivePath(CPath("C:\\"))));
    if (!volume) {
        std::fprintf(stderr, "no volume for C:\n");
        return 1;
    }
    for (int group = 0; group < StateGroups; ++group) {
        for (int index = 0; index < StateFoldersPerGroup; ++index) {
            CString relative;
            relative.Format("\\Photos\\G%03d\\F%04d\\", group, index);
            list.AddFile(list.AddFolder(*volume, relative), "p.jpg");
        }
    }
    return SaveStateFile(list, windowsPath(file)) ? 0 : 1;
}

int readStateFile(const char *file, int rounds)
{
    const QString path = windowsPath(file);
    std::vector<double> times;
    for (int round = 1; round <= rounds; ++round) {
        TBatchWorkList list;
        QElapsedTimer clock;
        clock.start();
        const bool whole = LoadStateFile(list, path);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        std::printf("round %d load-ms %.1f (%d folders%s)\n", round, times.back(), list.FolderTotal(),
                    whole ? "" : ", not whole");
        std::fflush(stdout);
    }
    std::sort(times.begin(), times.end());
    std::printf("load-ms min %.1f median %.1f max %.1f\n", times.front(), times[times.size() / 2], times.back());
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: LoaderBench make-state-file FILE | state-file FILE [--rounds R]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    int rounds = 1;
    if (argc == 5 && std::strcmp(argv[3], "--rounds") == 0)
        rounds = std::atoi(argv[4]);
    else if (argc != 3)
        return usage();
    if (rounds < 1)
        return usage();
    const QTemporaryDir scratchFolder;
    const fs::path scratch = scratchFolder.path().toStdString();
    PrepareBenchEnvironment(scratch);
    mapDrives(scratch);
    QApplication application(argc, argv);
    const TBenchGlobals globals;
    if (command == "make-state-file")
        return makeStateFile(argv[2]);
    if (command == "state-file")
        return readStateFile(argv[2], rounds);
    return usage();
}
