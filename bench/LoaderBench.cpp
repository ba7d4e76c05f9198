// Times the readers of the files the programs load before their windows show,
// offscreen, with settings of its own, and prints the minimum, median and
// maximum of ROUNDS rounds (10 unless given) of each case:
// - Deviva's start on an "Install.log" of 100,000 lines: the log read, its
//   checks, and the window built and shown (then closed at once).
//   LoaderBench [ROUNDS]

#include "BenchEnvironment.h"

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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int InstallLogLines = 100000;
constexpr int InstallLogFileTypes = 25000;
constexpr int InstallLogDirs = 10;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-52s min %8.1f ms  median %8.1f ms  max %8.1f ms\n", what, times.front(),
                times[times.size() / 2], times.back());
}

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
std::vector<double> timeInstallLog(const QString &folder, int rounds)
{
    QDir().mkpath(folder);
    const QString dest = QString::fromStdString(WindowsPathFromHost(folder.toStdString()));
    const QByteArray log = installLog(dest);
    if (log.size() > MaxSetupFileBytes) {
        std::fprintf(stderr, "the log of %lld bytes is over the limit\n", static_cast<long long>(log.size()));
        std::exit(1);
    }
    QFile file(folder + QStringLiteral("/Install.log"));
    if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
        std::exit(1);
    file.close();

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point start;
        double shownAfter = -1;
        SetModalResponder([&](QDialog &dialog) {
            shownAfter = millisecondsSince(start);
            dialog.reject();
        });
        start = Clock::now();
        RunDeviva(dest + QStringLiteral("\\Deviva"));
        if (shownAfter < 0) {
            std::fprintf(stderr, "Deviva's window did not show\n");
            std::exit(1);
        }
        times.push_back(shownAfter);
    }
    SetModalResponder({});
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir scratch;
    PrepareBenchEnvironment(scratch.path().toStdString());
    QApplication application(argc, argv);
    // A box would mean the log was refused: the bench says so and fails.
    SetMessageBoxResponder([](const QString &text, const QString &, UINT) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::exit(1);
        return IDOK;
    });
    report("Deviva's start, Install.log of 100,000 lines", timeInstallLog(scratch.filePath("Organiser"), rounds));
    return 0;
}
