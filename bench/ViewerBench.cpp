// The internal viewer on one photograph, timed offscreen:
//     ViewerBench PHOTO.jpg
// (MakeBenchPhotos makes one: MakeBenchPhotos FOLDER 1 6000x4000.) It prints
// one line per figure with its limit beside it, each the median of five:
// - the floor: the bare full decode of the same file by libjpeg-turbo;
// - the viewer's load alone, from the file to the bitmap it paints, to set
//   beside the floor;
// - from making the viewer to the first paint that shows the picture,
//   against the floor plus 100 ms; the window shows itself at its first
//   timer tick, 250 ms after it is made, so a decode quicker than that is
//   measured against the tick plus 100 ms;
// - the window thread's longest step from making the viewer to that paint
//   (the longest gap between two firings of a 1 ms timer, with the thread's
//   CPU time in it), against 50 ms: the browse window answers meanwhile;
// - each effect with the repaint it causes, its minimum, median and maximum,
//   against 150 ms (flips, negative, monochrome, a quarter turn) or 600 ms
//   (blur, sharpen, brightness, contrast), and beside its peer: libvips doing
//   the same work on the same picture (below);
// - one key-scroll step with its repaint, against 16 ms.
// Settings and the program folder go to a scratch folder unless ZILO_REGISTRY
// and ZILO_PROGRAM_FOLDER are set.
//
// The peer is the `vips` command, where it is installed, with its own threads.
// To compare like with like:
// - the photograph is decoded once into vips' own format (.v, mapped from
//   disk as it stands), and each figure is the operation's time less that of
//   `vips copy` between the same images: what is left is the filter, with
//   the process start, the mapping and the passing on of the result taken
//   out;
// - each operation does our effect's arithmetic at the viewer's default
//   levels (5): the blur as one separable integer convolution with the mask
//   that our three box passes of radius 2 add up to (13 taps, 1 3 6 10 15 18
//   19 18 15 10 6 3 1 over 125), the sharpen as a 3 x 3 integer convolution
//   (centre 130, the rest -5, over 90: the pixel moved away from its
//   neighbourhood's mean by half its difference), the quarter turn rot d90,
//   the flips flip, the negative invert, brightness and contrast linear with
//   the same gain and offset, rounded to bytes. Monochrome has no peer: vips'
//   recomb answers floats, four times the bytes and other work.
// vips writes its result to standard output as PPM, which is thrown away, so
// no file is written; runs of the operation alternate with runs of copy, and
// the figure is the median of their differences, which holds when the
// machine's speed drifts. Our figures include the repaint.

#include "BenchEnvironment.h"
#include "StepWatch.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/tools/ViewerForm.h>
#include <lib/controls/NewScrollBox.h>
#include <lib/imaging/Bitmap.h>
#include <lib/imaging/Picture.h>
#include <platform/HostPath.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Runs = 5;
constexpr int PeerRuns = 9;   // more: a process's start is noisier than a call
constexpr double ShowDelayMs = 250;   // the viewer's Timer1

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The viewer's default blur and sharpen levels, which the peer's masks copy.
constexpr int DefaultBlurLevel = 5;
constexpr int DefaultSharpenLevel = 5;

double timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

double decodeFloor(const fs::path &photo)
{
    QFile file(QString::fromStdString(photo.string()));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray jpeg = file.readAll();
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colours = 0;
    tjDecompressHeader3(decoder, reinterpret_cast<const unsigned char *>(jpeg.constData()), jpeg.size(), &width,
                        &height, &subsampling, &colours);
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run)
        times.push_back(timed([&] {
            tjDecompress2(decoder, reinterpret_cast<const unsigned char *>(jpeg.constData()), jpeg.size(),
                          rgb.data(), width, 0, height, TJPF_RGB, 0);
        }));
    tjDestroy(decoder);
    return median(times);
}

// What the viewer does with the file before it paints: the header, then the
// pixels into the bitmap; -1 when the file does not load.
double loadToBitmap(const CPath &path)
{
    bool loaded = true;
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run)
        times.push_back(timed([&] {
            const std::unique_ptr<CPicture> picture(CPicture::New(path));
            CBitmap bitmap;
            loaded = loaded && picture && picture->GetDimensions(path) && picture->LoadIntoBitmap(path, bitmap);
        }));
    return loaded ? median(times) : -1;
}

// Notes the viewer's first paint that shows its picture, not the empty box
// shown while the picture is decoded.
class PicturePaint : public QObject
{
public:
    explicit PicturePaint(const TViewerForm1 &viewer) : m_viewer(viewer) {}
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_viewer.Bitmap())
            painted = true;
        return false;
    }

private:
    const TViewerForm1 &m_viewer;
};

void report(const char *figure, double ms, double limit)
{
    std::printf("%-28s %8.1f ms   limit %8.1f ms   %s\n", figure, ms, limit, ms <= limit ? "within" : "OVER");
}

// The one-dimensional mask that three box passes of radius add up to.
std::vector<int> tripleBoxMask(int radius)
{
    std::vector<int> mask{1};
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<int> wider(mask.size() + 2 * radius, 0);
        for (size_t i = 0; i < mask.size(); ++i)
            for (int k = 0; k <= 2 * radius; ++k)
                wider[i + k] += mask[i];
        mask = wider;
    }
    return mask;
}

// vips on the same photograph, decoded once into its own format in scratch.
class VipsPeer
{
public:
    VipsPeer(const fs::path &photo, const QString &scratch)
        : m_program(QStandardPaths::findExecutable(QStringLiteral("vips"))), m_in(scratch + "/photo.v"),
          m_scratch(scratch)
    {
        if (m_program.isEmpty() || !runVips({"copy", QString::fromStdString(photo.string()), m_in}))
            return;
        const int radius = std::max(1, DefaultBlurLevel / 2);
        const std::vector<int> blur = tripleBoxMask(radius);
        QString blurMask = QString("%1 1 %2 0\n").arg(blur.size()).arg(std::pow(2 * radius + 1, 3));
        for (int tap : blur)
            blurMask += QString::number(tap) + ' ';
        const int side = -DefaultSharpenLevel, centre = 90 + 8 * DefaultSharpenLevel;
        const QString sharpenMask =
            QString("3 3 90 0\n%1 %1 %1\n%1 %2 %1\n%1 %1 %1\n").arg(side).arg(centre);
        m_ready = writeScratch("blur.mat", blurMask + '\n') && writeScratch("sharpen.mat", sharpenMask);
    }

    bool isReady() const { return m_ready; }

    // The median, over runs that alternate with copy, of the operation's time
    // less copy's, in ms. Arguments ending in ".mat" name scratch files.
    double time(const QStringList &operation) const
    {
        QStringList arguments = operation;
        arguments.insert(1, m_in);
        arguments.insert(2, QStringLiteral(".ppm"));
        for (QString &argument : arguments)
            if (argument.endsWith(".mat"))
                argument = m_scratch + '/' + argument;
        const QStringList copy{"copy", m_in, ".ppm"};
        std::vector<double> differences;
        for (int run = 0; run < PeerRuns; ++run) {
            const double copyMs = timed([&] { runVips(copy); });
            differences.push_back(timed([&] { runVips(arguments); }) - copyMs);
        }
        return median(differences);
    }

private:
    // The result goes to standard output as PPM, raw bytes that are thrown
    // away: no file is written.
    bool runVips(const QStringList &arguments) const
    {
        QProcess vips;
        vips.setStandardOutputFile(QProcess::nullDevice());
        vips.start(m_program, arguments);
        return vips.waitForFinished(-1) && vips.exitStatus() == QProcess::NormalExit && vips.exitCode() == 0;
    }

    bool writeScratch(const char *name, const QString &text) const
    {
        QFile file(m_scratch + '/' + name);
        return file.open(QIODevice::WriteOnly) && file.write(text.toLatin1()) == text.size();
    }

    QString m_program, m_in, m_scratch;
    bool m_ready = false;
};

void reportEffect(const char *figure, std::vector<double> ms, double limit, double peer)
{
    std::sort(ms.begin(), ms.end());
    const double middle = median(ms);
    std::printf("%-28s %8.1f ms (%.1f-%.1f)   limit %8.1f ms   %s", figure, middle, ms.front(), ms.back(), limit,
                middle <= limit ? "within" : "OVER  ");
    if (peer > 0)
        std::printf("   vips %7.1f ms   %.2fx", peer, middle / peer);
    std::printf("\n");
}

int run(const fs::path &photo, const QString &scratch)
{
    const double floor = decodeFloor(photo);
    if (floor < 0) {
        std::fprintf(stderr, "ViewerBench: cannot read %s\n", photo.c_str());
        return 1;
    }
    std::printf("%-28s %8.1f ms\n", "floor: bare full decode", floor);
    const CPath path(CString(WindowsPathFromHost(photo.string()).c_str()));
    const double load = loadToBitmap(path);
    if (load < 0) {
        std::fprintf(stderr, "ViewerBench: the viewer's reader cannot load %s\n", photo.c_str());
        return 1;
    }
    std::printf("%-28s %8.1f ms\n", "load: file to bitmap", load);

    std::vector<double> opens;
    std::vector<double> openSteps;
    std::vector<double> openStepCpus;
    for (int run = 0; run < Runs; ++run) {
        TStepWatch watch;
        QElapsedTimer clock;
        watch.start();
        clock.start();
        auto *viewer = new TViewerForm1(path);
        PicturePaint paint(*viewer);
        viewer->PaintBox->installEventFilter(&paint);
        while (!paint.painted && (viewer->Loading() || viewer->Bitmap()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        opens.push_back(double(clock.nsecsElapsed()) / 1e6);
        watch.stop();
        openSteps.push_back(watch.longestWall());
        openStepCpus.push_back(watch.longestCpu());
        if (!viewer->Bitmap()) {
            std::fprintf(stderr, "ViewerBench: the viewer could not load %s\n", photo.c_str());
            return 1;
        }
        delete viewer;
    }
    report("open to first paint", median(opens), std::max(floor, ShowDelayMs) + 100);
    report("longest window step", median(openSteps), 50);
    std::printf("%-28s %8.1f ms\n", "  its CPU time", median(openStepCpus));

    TViewerForm1 viewer(path);
    viewer.show();
    while (viewer.Loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    struct Effect
    {
        const char *name;
        void (TViewerForm1::*command)();
        double limit;
        QStringList peer;   // the vips operation and its arguments after the two images; none for monochrome
    };
    // Contrast 0.05 stretches v to (v - 127.5) / 0.95 + 127.5. The space
    // keeps vips from taking the negative offset for an option.
    const double stretch = 1 / 0.95;
    const Effect effects[] = {
        {"flip horizontally", &TViewerForm1::FlipHorizontally1Click, 150, {"flip", "horizontal"}},
        {"flip vertically", &TViewerForm1::FlipVertically1Click, 150, {"flip", "vertical"}},
        {"negative", &TViewerForm1::Negative1Click, 150, {"invert"}},
        {"monochrome", &TViewerForm1::Monochrome1Click, 150, {}},
        {"90 degrees clockwise", &TViewerForm1::Rotate901Click, 150, {"rot", "d90"}},
        {"blur", &TViewerForm1::Blur1Click, 600, {"convsep", "blur.mat", "--precision", "integer"}},
        {"sharpen", &TViewerForm1::Sharpen1Click, 600, {"conv", "sharpen.mat", "--precision", "integer"}},
        {"brightness +", &TViewerForm1::BrightnessUp1Click, 600, {"linear", "1", "12.75", "--uchar"}},
        {"contrast +", &TViewerForm1::ContrastUp1Click, 600,
         {"linear", QString::number(stretch), QString(" %1").arg(127.5 - 127.5 * stretch), "--uchar"}},
    };
    const VipsPeer vips(photo, scratch);
    if (!vips.isReady())
        std::printf("no vips peer: the vips command is missing or failed\n");
    for (const Effect &effect : effects) {
        std::vector<double> times;
        for (int run = 0; run < Runs; ++run)
            times.push_back(timed([&] {
                (viewer.*effect.command)();
                viewer.PaintBox->repaint();
            }));
        const bool hasPeer = vips.isReady() && !effect.peer.isEmpty();
        reportEffect(effect.name, times, effect.limit, hasPeer ? vips.time(effect.peer) : 0);
    }
    std::vector<double> steps;
    TMyNewScrollBar *bar = viewer.ScrollBox->HorzScrollBar();
    for (int run = 0; run < Runs * 4; ++run)
        steps.push_back(timed([&] {
            bar->SetPosition(bar->Position() + 1);
            viewer.repaint();
        }));
    report("key-scroll step", median(steps), 16);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ViewerBench PHOTO.jpg\n");
        return 2;
    }
    const QTemporaryDir scratchFolder;
    PrepareBenchEnvironment(scratchFolder.path().toStdString());
    QApplication application(argc, argv);
    InitGlobals();
    InitImageLibrary();
    const int status = run(fs::absolute(argv[1]), scratchFolder.path());
    FreeGlobals();
    return status;
}
