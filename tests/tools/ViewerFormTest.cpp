/*
 * Tests the picture viewer window: layout and painting of a picture, the effect keys, background
 * decoding on a worker thread, movies in a media window, saving in formats chosen by extension,
 * and the settings dialog that all viewers share. The fixture builds on the file-dialog test
 * support. It writes BMP and JPEG files of known pixels to the test folder, owns the viewers it
 * opens in m_viewers, and serves the window thread until a viewer's decode ends. Tests compare
 * each viewer's bitmap with the written or library-decoded pixels, and grab the paint box to see
 * what is on the screen. Scripted dialogs and message boxes answer for the user and record what
 * was shown.
 */
#include "../lib/AviTestSupport.h"
#include "../windows/FileDialogTestSupport.h"
#include "../Source/GlobTestSupport.h"
#include "../WindowThreadQueue.h"

#include <Source/Glob.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/tools/ViewerForm.h>
#include <Source/tools/ViewerSettingsForm.h>
#include <lib/controls/MediaWindow.h>
#include <lib/controls/NewScrollBox.h>
#include <lib/ProgressContext.h>
#include <lib/imaging/Bitmap.h>
#include <lib/imaging/Picture.h>
#include <platform/Thread.h>

#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The pixels of a picture, top-down RGB.
using Pixels = std::vector<unsigned char>;

// Not smooth: each byte is its index times 37 modulo 251, so neighbouring bytes differ and any
// flip or rotation changes the buffer. Bytes 0, 1, 2 are 0, 37, 74, and byte 7 is 259 mod 251 = 8.
// The size is computed in size_t so 3000 x 2000 x 3 does not overflow.
Pixels gradient(uint32_t width, uint32_t height)
{
    Pixels rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i * 37 % 251);
    return rgb;
}

Pixels pixelsOf(const CBitmap &bitmap)
{
    unsigned width = 0, height = 0;
    // NewRGB sets width and height and returns the buffer. A unique_ptr of array type owns it here
    // while it is copied.
    const std::unique_ptr<unsigned char[]> rgb(bitmap.NewRGB(width, height));
    return Pixels(rgb.get(), rgb.get() + size_t(width) * height * 3);
}

// Whether shown is the colour of the pattern movie's frame 0 (width x height)
// at (x, y), within what scaling and the conversion to the screen may blend.
bool showsMoviePixel(QRgb shown, int width, int height, int x, int y)
{
    // The expected frame is recomputed with PatternRgb and indexed row-major at 3 bytes per pixel.
    // Each shown channel may differ from it by at most 6.
    const Bytes rgb = PatternRgb(width, height, 0);
    const uint8_t *pixel = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return std::abs(qRed(shown) - pixel[0]) <= 6 && std::abs(qGreen(shown) - pixel[1]) <= 6
           && std::abs(qBlue(shown) - pixel[2]) <= 6;
}

// Viewers opened through open() live in m_viewers until TearDown.
class ViewerFormTest : public FileDialogTest
{
protected:
    void TearDown() override
    {
        // Viewers are destroyed before FileDialogTest::TearDown, so none outlives the state the
        // base fixture ends.
        m_viewers.clear();
        FileDialogTest::TearDown();
    }

    // A file of the test folder in Picture's format with the pixels; answers
    // its Windows path.
    template <typename Picture>
    static CPath writePicture(const QString &name, uint32_t width, uint32_t height, const Pixels &rgb)
    {
        Picture picture;
        // SetBuffer takes a raw pointer, so the pixels are copied into a new array first.
        auto *buffer = new unsigned char[rgb.size()];
        std::copy(rgb.begin(), rgb.end(), buffer);
        picture.SetBuffer(buffer);
        picture.width = width;
        picture.height = height;
        const CPath path(CString(TestWindowsPath(name)));
        TProgressContext progress;
        // EXPECT rather than ASSERT, so the path is still returned. A failed write then shows up
        // as a viewer without a picture.
        EXPECT_TRUE(picture.SaveToFile(path, progress));
        return path;
    }
    static CPath writeBmp(const QString &name, uint32_t width, uint32_t height, const Pixels &rgb)
    {
        return writePicture<CPictureBMP>(name, width, height, rgb);
    }
    static CPath writeJpeg(const QString &name, uint32_t width, uint32_t height, const Pixels &rgb)
    {
        return writePicture<CPictureJPG>(name, width, height, rgb);
    }

    // Shown and active, as the user meets it: its keys are the window's
    // shortcuts. Its picture has been decoded.
    TViewerForm1 &open(const CPath &path)
    {
        // The viewer is owned by m_viewers before it is shown, so it is destroyed even if an
        // expectation below fails.
        m_viewers.push_back(std::make_unique<TViewerForm1>(path));
        TViewerForm1 &viewer = *m_viewers.back();
        viewer.show();
        viewer.activateWindow();
        // Key clicks act as the window's shortcuts only once it is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&viewer));
        waitForPicture(viewer);
        return viewer;
    }

    // Serves the window thread until the viewer's worker has decoded its picture.
    static void waitForPicture(const TViewerForm1 &viewer)
    {
        // An EXPECT, so a decode that never ends fails the test without stopping the caller.
        EXPECT_TRUE(ServeUntil([&] { return !viewer.Loading(); }));
    }

    static void reopen(TViewerForm1 &viewer)
    {
        // Starts a fresh decode of the same file, which drops any applied effect, so the bitmap
        // can be read only after the wait.
        viewer.Reopen1Click();
        waitForPicture(viewer);
    }

    static void openFile(TViewerForm1 &viewer, const CPath &path)
    {
        viewer.OpenViewerFile(path);
        waitForPicture(viewer);
    }

    std::vector<std::unique_ptr<TViewerForm1>> m_viewers;
};

TEST_F(ViewerFormTest, ShowsThePictureWithItsSizeAndFlipsItUntilReopened)
{
    const Pixels rgb = gradient(3, 2);
    TViewerForm1 &viewer = open(writeBmp("a.bmp", 3, 2, rgb));
    // Width x height, then the bit depth.
    EXPECT_EQ(viewer.StatusPanel0->text(), "3x2 24-bit");
    EXPECT_EQ(viewer.windowTitle(), "a.bmp - Vantrel's Image Organiser");
    ASSERT_TRUE(viewer.Bitmap());
    EXPECT_EQ(pixelsOf(*viewer.Bitmap()), rgb);
    const QImage before = viewer.PaintBox->grab().toImage();
    // The top-left screen pixel equals the first three bytes of the buffer, so rows are drawn
    // top-down at 1:1.
    EXPECT_EQ(before.pixel(0, 0), qRgb(rgb[0], rgb[1], rgb[2]));

    // H flips left to right: screen pixel (x, y) shows what (2 - x, y) showed, so x = 0 now shows
    // the old x = 2.
    QTest::keyClick(&viewer, Qt::Key_H);
    const QImage flipped = viewer.PaintBox->grab().toImage();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(flipped.pixel(x, y), before.pixel(2 - x, y)) << x << "," << y;

    // O reopens the file, which restores the unflipped pixels on the screen as well.
    QTest::keyClick(&viewer, Qt::Key_O);
    waitForPicture(viewer);
    ASSERT_TRUE(viewer.Bitmap());
    EXPECT_EQ(pixelsOf(*viewer.Bitmap()), rgb);
    EXPECT_EQ(viewer.PaintBox->grab().toImage(), before);
}

// Each effect's key changes the picture; the rotations also its size and
// the size the status shows.
TEST_F(ViewerFormTest, EachEffectKeyChangesThePicture)
{
    struct Row
    {
        QKeyCombination key;
        const char *status;
    };
    // Every key keeps 6x4 except R, which turns the picture to 4x6. T is left out here because its
    // result depends on the angle setting.
    const Row rows[] = {
        {Qt::Key_H, "6x4 24-bit"}, {Qt::Key_V, "6x4 24-bit"},
        {Qt::Key_N, "6x4 24-bit"}, {Qt::Key_M, "6x4 24-bit"},
        {Qt::Key_R, "4x6 24-bit"}, {Qt::Key_B, "6x4 24-bit"},
        {Qt::Key_S, "6x4 24-bit"}, {Qt::Key_I, "6x4 24-bit"},
        {Qt::CTRL | Qt::Key_I, "6x4 24-bit"}, {Qt::Key_C, "6x4 24-bit"},
        {Qt::CTRL | Qt::Key_C, "6x4 24-bit"},
    };
    const Pixels rgb = gradient(6, 4);
    TViewerForm1 &viewer = open(writeBmp("e.bmp", 6, 4, rgb));
    for (const Row &row : rows) {
        SCOPED_TRACE(QKeySequence(row.key).toString().toStdString());
        // Each key acts on a freshly reopened copy, so effects do not accumulate across rows.
        reopen(viewer);
        QTest::keyClick(&viewer, row.key.key(), row.key.keyboardModifiers());
        EXPECT_NE(pixelsOf(*viewer.Bitmap()), rgb);
        EXPECT_EQ(viewer.StatusPanel0->text(), row.status);
    }
    // The preset angle of 45 degrees makes a larger picture.
    reopen(viewer);
    QTest::keyClick(&viewer, Qt::Key_T);
    EXPECT_GT(viewer.Bitmap()->Width(), 6);
    EXPECT_GT(viewer.Bitmap()->Height(), 4);
}

// The pixels the imaging library decodes from a JPEG file, top-down RGB.
Pixels decodedJpeg(const CPath &path)
{
    // Uses the imaging library's own JPEG reader, so comparisons need no knowledge of lossy
    // coding. A missing source or a failed read answers an empty vector.
    HIMGSRC source = ImgOpenFileSource(path.c_str());
    uint32_t width = 0, height = 0;
    HGLOBAL block = source ? ImgReadJPGToRGB(source, &width, &height) : nullptr;
    ImgCloseSource(source);
    if (!block)
        return {};
    // The returned block is locked to read its pixels and freed once they are copied.
    const auto *rgb = static_cast<const unsigned char *>(GlobalLock(block));
    Pixels pixels(rgb, rgb + size_t(width) * height * 3);
    GlobalFree(block);
    return pixels;
}

// Whether the grab shows one colour all over: nothing painted on the background.
bool isPlain(const QImage &shown)
{
    // Compares every pixel with the top-left one. Any difference means something was drawn.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != shown.pixel(0, 0))
                return false;
    return true;
}

// Before its pixels arrive the window has the picture's size and status from
// the file's header and paints nothing where the picture will be; then it
// paints the decoded pixels.
TEST_F(ViewerFormTest, AJpegIsLaidOutFromItsHeaderAndPaintedOnceDecoded)
{
    const CPath path = writeJpeg("p.jpg", 40, 30, gradient(40, 30));
    // Not shown and not waited on, so right after the constructor the decode is still running and
    // only the header's facts are known.
    TViewerForm1 viewer(path);
    EXPECT_TRUE(viewer.Loading());
    EXPECT_FALSE(viewer.Bitmap());
    EXPECT_EQ(viewer.StatusPanel0->text(), "40x30 24-bit");
    EXPECT_EQ(viewer.PaintBox->size(), QSize(40, 30));
    EXPECT_TRUE(isPlain(viewer.PaintBox->grab().toImage())) << "not the failure's text";

    waitForPicture(viewer);
    ASSERT_TRUE(viewer.Bitmap());
    EXPECT_EQ(pixelsOf(*viewer.Bitmap()), decodedJpeg(path));
    EXPECT_EQ(viewer.StatusPanel0->text(), "40x30 24-bit");
    EXPECT_EQ(viewer.PaintBox->size(), QSize(40, 30));
    const QImage shown = viewer.PaintBox->grab().toImage();
    const Pixels rgb = pixelsOf(*viewer.Bitmap());
    // Every pixel on the screen equals the decoded one exactly, so the paint box draws at 1:1 with
    // no blending.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const unsigned char *pixel = &rgb[(size_t(y) * 40 + size_t(x)) * 3];
            ASSERT_EQ(shown.pixel(x, y), qRgb(pixel[0], pixel[1], pixel[2])) << x << "," << y;
        }
}

// The window thread runs what is queued behind the viewer's making while a
// worker still decodes a large photograph.
TEST_F(ViewerFormTest, TheWindowThreadServesWhileALargePictureDecodes)
{
    // 3000x2000 is expected to take longer to decode than serving the one queued call below.
    const CPath path = writeJpeg("large.jpg", 3000, 2000, gradient(3000, 2000));
    ASSERT_TRUE(WaitForWorkerThreads(10000)) << "no decode of an earlier test runs";
    struct Seen
    {
        bool ran = false;
        bool loading = false;
        bool workerRuns = false;
    } seen;
    std::unique_ptr<TViewerForm1> viewer;
    // Queued before the viewer is made, so it runs at the first served event after the constructor
    // returns, by which time viewer is assigned.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            seen.ran = true;
            seen.loading = viewer && viewer->Loading() && !viewer->Bitmap();
            // WaitForWorkerThreads(0) answers at once, and false means a worker is still running.
            seen.workerRuns = !WaitForWorkerThreads(0);
        },
        Qt::QueuedConnection);
    viewer = std::make_unique<TViewerForm1>(path);
    ASSERT_TRUE(ServeUntil([&] { return seen.ran; }));
    EXPECT_TRUE(seen.loading);
    EXPECT_TRUE(seen.workerRuns) << "the decode was still under way";
    waitForPicture(*viewer);
    ASSERT_TRUE(viewer->Bitmap());
    EXPECT_EQ(viewer->Bitmap()->Width(), 3000);
}

// What the user does while a worker decodes, done just before its picture
// reaches the window: the stale picture is never shown, and a closed window
// is never touched.
TEST_F(ViewerFormTest, APictureDecodedForAFileNoLongerShownIsDropped)
{
    // What happens between the decode's end and its delivery: another file, the same file again, a
    // movie, or the window's deletion.
    enum class Then { OpenAnother, Reopen, OpenMovie, Close };
    const struct
    {
        const char *what;
        Then then;
    } rows[] = {{"another picture opened", Then::OpenAnother},
                {"reopened", Then::Reopen},
                {"a movie opened", Then::OpenMovie},
                {"the window closed", Then::Close}};
    const Pixels first = gradient(6, 4);
    // Reversed so the second picture's pixels cannot match the first's by chance.
    Pixels second = gradient(5, 3);
    std::reverse(second.begin(), second.end());
    const CPath firstPath = writeBmp("first.bmp", 6, 4, first);
    const CPath secondPath = writeBmp("second.bmp", 5, 3, second);
    WritePatternMovie("clip.avi", 48, 32, 5);
    const CPath moviePath(CString(TestWindowsPath("clip.avi")));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Raw new, so the Close row can delete the viewer inside the queued call. QPointer shows
        // afterwards whether it was deleted.
        auto *viewer = new TViewerForm1(firstPath);
        QPointer<TViewerForm1> alive(viewer);
        // The lambda runs just before the next queued call, which places the user's action right
        // before the finished decode is handled.
        BeforeQueuedCall meanwhile([&] {
            switch (row.then) {
            case Then::OpenAnother: viewer->OpenViewerFile(secondPath); break;
            case Then::Reopen: viewer->Reopen1Click(); break;
            case Then::OpenMovie: viewer->OpenViewerFile(moviePath); break;
            case Then::Close: delete viewer; break;
            }
        });
        ASSERT_TRUE(ServeUntil([&] { return meanwhile.ran(); }));
        // Every decode has ended and its message been served.
        ASSERT_TRUE(ServeUntil([&] { return WaitForWorkerThreads(0) && (!alive || !alive->Loading()); }));
        // One more pass, so anything posted by the last served message is handled before checking.
        QCoreApplication::processEvents();
        if (row.then == Then::Close) {
            EXPECT_FALSE(alive);
            continue;
        }
        ASSERT_TRUE(alive);
        // Owned from here, so the viewer is deleted at the end of its row.
        const std::unique_ptr<TViewerForm1> owned(viewer);
        switch (row.then) {
        case Then::OpenAnother:
            ASSERT_TRUE(viewer->Bitmap());
            // Only the second file's pixels are shown, never the first's, which finished decoding
            // first.
            EXPECT_EQ(pixelsOf(*viewer->Bitmap()), second);
            EXPECT_EQ(viewer->StatusPanel0->text(), "5x3 24-bit");
            break;
        case Then::Reopen:
            ASSERT_TRUE(viewer->Bitmap());
            EXPECT_EQ(pixelsOf(*viewer->Bitmap()), first);
            break;
        case Then::OpenMovie:
            EXPECT_FALSE(viewer->Bitmap());
            ASSERT_TRUE(viewer->MediaWindow);
            EXPECT_TRUE(viewer->ScrollBox->isHidden());
            // The window takes the media window's size and hides the scroll box, as with a movie
            // opened directly.
            EXPECT_EQ(viewer->size(), viewer->MediaWindow->sizeHint());
            break;
        case Then::Close: break;
        }
    }
}

// While the pixels are decoded the commands find no picture, as they find
// none in a file that did not load: nothing is changed, asked, saved or
// written, and the picture then arrives as the file holds it.
TEST_F(ViewerFormTest, TheCommandsDoNothingWhileThePictureDecodes)
{
    const CPath path = writeJpeg("d.jpg", 40, 30, gradient(40, 30));
    // The file's bytes before any command, to show that none of them rewrote it.
    const QByteArray file = ReadHostFile(TestHostFolder() + "/d.jpg");
    m_viewers.push_back(std::make_unique<TViewerForm1>(path));
    TViewerForm1 &viewer = *m_viewers.back();
    const QKeyCombination keys[] = {
        Qt::Key_H, Qt::Key_V, Qt::Key_N, Qt::Key_M, Qt::Key_R, Qt::Key_T, Qt::Key_B, Qt::Key_S,
        Qt::Key_I, Qt::CTRL | Qt::Key_I, Qt::Key_C, Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_S, Qt::Key_F12,
    };
    // Scripts with no answers. Any dialog or message box a command opened would be recorded and
    // caught below.
    ModalScript dialogs;
    MessageBoxScript boxes;
    for (const QKeyCombination key : keys) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ASSERT_TRUE(viewer.Loading()) << "the decode must still be under way";
        QTest::keyClick(&viewer, key.key(), key.keyboardModifiers());
        EXPECT_FALSE(viewer.Bitmap());
        // The paint box keeps the 40x30 size from the header throughout.
        EXPECT_EQ(viewer.PaintBox->size(), QSize(40, 30));
    }
    ASSERT_TRUE(viewer.Loading());
    // Saving, and setting the picture as wallpaper, find no picture while it decodes, so nothing
    // is written.
    EXPECT_FALSE(viewer.SaveToPath(CPath(CString(TestWindowsPath("copy.png")))));
    viewer.SetAsWallpaper1Click();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/d.jpg"), file);
    EXPECT_FALSE(std::filesystem::exists(TestHostFolder() + "/copy.png"));
    EXPECT_FALSE(WallpaperPath().GetFileExists());

    waitForPicture(viewer);
    ASSERT_TRUE(viewer.Bitmap());
    EXPECT_EQ(pixelsOf(*viewer.Bitmap()), decodedJpeg(path));
    EXPECT_EQ(viewer.StatusPanel0->text(), "40x30 24-bit");
}

// A file whose header reads but whose pixels do not is laid out at its size
// first, then, once its decode fails, as a file that does not decode at all.
TEST_F(ViewerFormTest, AFileThatDoesNotDecodeLeavesASmallWindowSayingSo)
{
    // cut.jpg holds the first half of a valid JPEG, so its header reads but its pixels do not.
    // bad.jpg has no header at all.
    const CPath whole = writeJpeg("whole.jpg", 64, 48, gradient(64, 48));
    const QByteArray jpeg = ReadHostFile(TestHostFolder() + "/whole.jpg");
    WriteHostFile(TestHostFolder() + "/cut.jpg", jpeg.left(jpeg.size() / 2));
    WriteHostFile(TestHostFolder() + "/bad.jpg", "not a picture");
    const struct
    {
        const char *name;
        bool headerReads;
    } rows[] = {{"bad.jpg", false}, {"cut.jpg", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_viewers.push_back(std::make_unique<TViewerForm1>(CPath(CString(TestWindowsPath(row.name)))));
        TViewerForm1 &viewer = *m_viewers.back();
        // Loading is true only where the header read and a decode was started.
        EXPECT_EQ(viewer.Loading(), row.headerReads);
        waitForPicture(viewer);
        EXPECT_FALSE(viewer.Bitmap());
        EXPECT_EQ(viewer.StatusPanel0->text(), "");
        // A failed file leaves a 160x128 paint box in a window 4 pixels wider and taller, plus the
        // status bar: 164 wide and 132 plus the bar high.
        EXPECT_EQ(viewer.width(), 164);
        EXPECT_EQ(viewer.height(), 132 + viewer.StatusBar->sizeHint().height());
        EXPECT_EQ(viewer.PaintBox->size(), QSize(160, 128));
        EXPECT_FALSE(isPlain(viewer.PaintBox->grab().toImage())) << "it says so";
        // The effects find nothing to change.
        QTest::keyClick(&viewer, Qt::Key_N);
        EXPECT_FALSE(viewer.Bitmap());
    }
}

TEST_F(ViewerFormTest, APictureWiderThanTheScreenOpensAtItsLeftEdgeAndAsWide)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // 200 pixels wider than the screen's work area.
    const uint32_t width = uint32_t(screen.width()) + 200;
    TViewerForm1 &viewer = open(writeBmp("wide.bmp", width, 40, gradient(width, 40)));
    // Moved away from the left edge, so the reopen must place it back at the edge.
    viewer.move(300, 100);
    reopen(viewer);
    EXPECT_EQ(viewer.frameGeometry().left(), screen.left());
    EXPECT_EQ(viewer.frameGeometry().width(), screen.width());
    EXPECT_EQ(viewer.y(), 100) << "it fits the screen's height";
    // The picture scrolls: Right moves it one pixel, End 32 more.
    const int start = viewer.PaintBox->x();
    QTest::keyClick(&viewer, Qt::Key_Right);
    // Right scrolls one pixel, and End scrolls 32 more, 33 from the start in all.
    EXPECT_EQ(viewer.PaintBox->x(), start - 1);
    QTest::keyClick(&viewer, Qt::Key_End);
    EXPECT_EQ(viewer.PaintBox->x(), start - 33);
}

// A movie plays in the media window, whatever the case of its extension; the
// next file opened in the viewer replaces it.
TEST_F(ViewerFormTest, AMoviePlaysInTheMediaWindowUntilAnotherFileOpens)
{
    // The upper-case extension shows that the extension's case is ignored when a movie is
    // recognised.
    WritePatternMovie("MVI_0001.AVI", 48, 32, 5, 24, 10);
    TViewerForm1 &viewer = open(CPath(CString(TestWindowsPath("MVI_0001.AVI"))));
    ASSERT_TRUE(viewer.MediaWindow);
    EXPECT_EQ(viewer.MediaWindow->MovieSize(), QSize(48, 32));
    EXPECT_EQ(viewer.MediaWindow->FrameCount(), 5);
    EXPECT_TRUE(viewer.ScrollBox->isHidden());
    EXPECT_EQ(viewer.size(), viewer.MediaWindow->sizeHint());
    EXPECT_FALSE(viewer.Bitmap());

    // QPointer, so the media window's deletion can be seen after the next file opens.
    QPointer<TMediaWindow> media = viewer.MediaWindow;
    openFile(viewer, writeBmp("after.bmp", 3, 2, gradient(3, 2)));
    EXPECT_FALSE(media) << "the movie's window is gone";
    EXPECT_FALSE(viewer.ScrollBox->isHidden());
    EXPECT_EQ(viewer.StatusPanel0->text(), "3x2 24-bit");
}

// A movie larger than the screen opens in a window that fits the screen's
// work area, and shows its whole picture scaled down with its shape kept, as
// it does in a window the user made smaller.
TEST_F(ViewerFormTest, AMovieLargerThanTheScreenIsScaledDownToFitIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int side = screen.width() + 200;
    WritePatternMovie("large.avi", side, side, 2);
    TViewerForm1 &viewer = open(CPath(CString(TestWindowsPath("large.avi"))));
    ASSERT_TRUE(viewer.MediaWindow);
    TMediaWindow &media = *viewer.MediaWindow;
    // A frame must have been painted before the media window is grabbed.
    ASSERT_TRUE(ServeUntil([&] { return media.FramesPainted() >= 1; }));
    // The part of the media window's height that is not the movie, since its size hint is the
    // movie's height plus this bar.
    const int barHeight = media.sizeHint().height() - side;

    const struct
    {
        const char *what;
        QSize resized;   // empty: as it opened
    } rows[] = {{"as it opens", QSize()}, {"made smaller", QSize(400, 500)}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.resized.isEmpty())
            viewer.resize(row.resized);
        // The media window follows the viewer's size through events, so the test serves until they
        // match.
        ASSERT_TRUE(ServeUntil([&] { return media.size() == viewer.size(); }));
        EXPECT_TRUE(screen.contains(viewer.frameGeometry())) << viewer.frameGeometry().width() << "x"
                                                             << viewer.frameGeometry().height();
        // Where the movie should be: the square scaled into the space above the bar, centred
        // across and at the top. A 400x500 window with bar b gives a 400x400 picture at x 0
        // whenever 500 - b is at least 400.
        const QSize picture = QSize(side, side).scaled(media.width(), media.height() - barHeight, Qt::KeepAspectRatio);
        const QRect place(QPoint((media.width() - picture.width()) / 2, 0), picture);
        const QImage shown = media.grab().toImage();
        // Each corner of the picture shows the movie's corner.
        const QPoint corners[] = {place.topLeft() + QPoint(1, 1), place.topRight() + QPoint(-1, 1),
                                  place.bottomLeft() + QPoint(1, -1), place.bottomRight() + QPoint(-1, -1)};
        for (const QPoint &at : corners) {
            // Each corner, one pixel inside, is mapped back to a movie pixel by scaling with side
            // over the shown size.
            const int x = (at.x() - place.left()) * side / picture.width();
            const int y = (at.y() - place.top()) * side / picture.height();
            EXPECT_TRUE(showsMoviePixel(shown.pixel(at), side, side, x, y))
                << at.x() << "," << at.y() << " shows " << std::hex << shown.pixel(at);
        }
    }
}

// While a movie shows, the viewer's command keys act on nothing: the window
// keeps its size, the movie stays, and no picture is loaded behind it.
TEST_F(ViewerFormTest, TheCommandKeysLeaveAMovieAlone)
{
    WritePatternMovie("clip.avi", 48, 32, 5);
    TViewerForm1 &viewer = open(CPath(CString(TestWindowsPath("clip.avi"))));
    ASSERT_TRUE(viewer.MediaWindow);
    const QSize size = viewer.size();
    const QKeyCombination keys[] = {
        Qt::Key_O, Qt::Key_H, Qt::Key_V, Qt::Key_N, Qt::Key_M, Qt::Key_R, Qt::Key_T, Qt::Key_B, Qt::Key_S,
        Qt::Key_I, Qt::CTRL | Qt::Key_I, Qt::Key_C, Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_S,
    };
    for (const QKeyCombination key : keys) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QTest::keyClick(&viewer, key.key(), key.keyboardModifiers());
        EXPECT_FALSE(viewer.Bitmap());
        EXPECT_EQ(viewer.size(), size);
        ASSERT_TRUE(viewer.MediaWindow);
        EXPECT_TRUE(viewer.MediaWindow->IsOpen());
        EXPECT_TRUE(viewer.ScrollBox->isHidden());
        EXPECT_EQ(viewer.StatusPanel0->text(), "");
    }
    // A picture opened after it has its commands again.
    openFile(viewer, writeBmp("next.bmp", 3, 2, gradient(3, 2)));
    // R turns the 3x2 picture to 2x3, so the commands work again.
    QTest::keyClick(&viewer, Qt::Key_R);
    EXPECT_EQ(viewer.StatusPanel0->text(), "2x3 24-bit");
}

TEST_F(ViewerFormTest, SaveAsAppendsTheChosenFormatsExtensionUnlessTheNameHasIt)
{
    struct Row
    {
        const char *chosen;
        int filterIndex;
        const char *written;
    };
    // Filter indices count from 1. Index 1 appends .bmp, 2 accepts .jpg in either case, 3 appends
    // .png even to a .jpg name, and 7 keeps the name as typed.
    const Row rows[] = {
        {"C:\\x.jpg", 3, "C:\\x.jpg.png"},
        {"C:\\x.JPG", 2, "C:\\x.JPG"},
        {"C:\\x.jpg", 2, "C:\\x.jpg"},
        {"C:\\x", 1, "C:\\x.bmp"},
        {"C:\\x.png", 7, "C:\\x.png"},   // All Files: the name as typed
    };
    for (const Row &row : rows)
        EXPECT_EQ(TViewerForm1::SaveAsPath(CPath(row.chosen), row.filterIndex).ToAnsiString(), row.written)
            << row.chosen << " under " << row.filterIndex;
}

// Save As under the PNG entry with a JPEG's name: the entry's extension is
// appended, the viewer takes the new name and the next Save As starts in its folder.
TEST_F(ViewerFormTest, SaveAsWritesTheChosenFormatAndTakesItsName)
{
    std::filesystem::create_directories(TestHostFolder() + "/Out");
    TViewerForm1 &viewer = open(writeBmp("v.bmp", 3, 2, gradient(3, 2)));
    QString startedIn;
    // Answers the one file dialog that Save As opens. It records the folder the dialog started in,
    // picks the PNG entry and types a name that ends in .jpg.
    ModalScript script({[&](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        startedIn = files.directory().absolutePath();
        auto *types = files.findChild<QComboBox *>("fileTypeCombo");
        types->setCurrentIndex(2);   // Portable Network Graphics
        // setCurrentIndex emits no activated signals, so both are emitted as a user's choice would
        // emit them.
        emit types->activated(2);
        emit types->textActivated(types->itemText(2));
        // The dialog shows the host's folders, so a typed path is the host's.
        files.findChild<QLineEdit *>("fileNameEdit")
            ->setText(QString::fromStdString(TestHostFolder() + "/Out/x.jpg"));
        dialog.accept();   // as OK does
    }});
    viewer.SaveAs1Click();
    EXPECT_EQ(startedIn.toStdString(), TestHostFolder()) << "the picture's own folder";
    EXPECT_EQ(CPicture::GuessPictureType(CPath(CString(TestWindowsPath("Out\\x.jpg.png")))), ptPNG);
    // Only the name with .png appended is written.
    EXPECT_FALSE(std::filesystem::exists(TestHostFolder() + "/Out/x.jpg"));
    EXPECT_EQ(viewer.Path().ToAnsiString(), TestWindowsPath("Out\\x.jpg.png"));
    EXPECT_EQ(viewer.windowTitle(), "x.jpg.png - Vantrel's Image Organiser");
    // The folder of the new name is stored as the one the next Save As starts in.
    EXPECT_EQ(ViewerOptions()->GetString(TViewerOptions::SaveFolder), TestWindowsPath("Out"));
}

TEST_F(ViewerFormTest, SavesInTheFormatOfTheExtensionAndAsksBeforeOverwriting)
{
    TViewerForm1 &viewer = open(writeBmp("s.bmp", 3, 2, gradient(3, 2)));
    const CPath png(CString(TestWindowsPath("s.jpg.png")));
    {
        MessageBoxScript boxes;
        // A new name: no overwrite question is asked.
        EXPECT_TRUE(viewer.SaveToPath(png));
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_EQ(CPicture::GuessPictureType(png), ptPNG);

    const QByteArray old = ReadHostFile(TestHostFolder() + "/s.jpg.png");
    // N changes the picture, so a save that overwrites differs from the old file.
    QTest::keyClick(&viewer, Qt::Key_N);
    {
        // IDNO answers the overwrite question, so the file must stay exactly as it was.
        MessageBoxScript boxes({IDNO});
        EXPECT_FALSE(viewer.SaveToPath(png));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Do you want to overwrite '" + TestWindowsPath("s.jpg.png") + "'?");
    }
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/s.jpg.png"), old);
    {
        MessageBoxScript boxes({IDYES});
        EXPECT_TRUE(viewer.SaveToPath(png));
    }
    EXPECT_NE(ReadHostFile(TestHostFolder() + "/s.jpg.png"), old);
}

TEST_F(ViewerFormTest, AFormatWithoutAWriterSaysSoAndWritesNothing)
{
    TViewerForm1 &viewer = open(writeBmp("g.bmp", 3, 2, gradient(3, 2)));
    // GIF, TIFF and WMF names have no writer: each gives one error box and no file.
    for (const char *name : {"g.gif", "g.tif", "g.wmf"}) {
        MessageBoxScript boxes;
        EXPECT_FALSE(viewer.SaveToPath(CPath(CString(TestWindowsPath(name)))));
        ASSERT_EQ(boxes.boxes().size(), 1u) << name;
        EXPECT_EQ(boxes.boxes()[0].text, "Error while saving image");
        EXPECT_FALSE(std::filesystem::exists(TestHostFolder() + "/" + name));
    }
}

TEST_F(ViewerFormTest, EscapeClosesTheWindow)
{
    // Not put in m_viewers, because Escape deletes it. QPointer observes the deletion.
    auto *viewer = new TViewerForm1(writeBmp("c.bmp", 3, 2, gradient(3, 2)));
    QPointer<TViewerForm1> alive(viewer);
    viewer->show();
    QTest::keyClick(viewer, Qt::Key_Escape);
    // The close completes through a deferred delete, which is handled only when such events are
    // sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

// What the settings dialog shows and keeps, the viewers sharing one set.
TEST_F(ViewerFormTest, TheSettingsDialogShowsAndClampsTheFiveSteps)
{
    TViewerForm1 &first = open(writeBmp("1.bmp", 3, 2, gradient(3, 2)));
    TViewerForm1 &second = open(writeBmp("2.bmp", 3, 2, gradient(3, 2)));
    TViewerOptions *options = ViewerOptions();
    ASSERT_TRUE(options);
    // The angle is stored in ten-thousandths of a degree: 125000 shows as 12.5000, and a typed 7.5
    // is kept as 75000.
    options->SetInt(TViewerOptions::RotationAngle, 125000);

    QStringList shown;
    // Runs the settings dialog from the first viewer, records what its five edits show, types one
    // value into each and presses OK.
    const auto settings = [&](std::vector<const char *> typed) {
        ModalScript script({[&](QDialog &dialog) {
            shown.clear();
            const char *names[] = {"BlurEdit", "SharpenEdit", "AngleEdit", "BrightnessEdit", "ContrastEdit"};
            for (size_t i = 0; i < 5; ++i) {
                auto *edit = Child<QLineEdit>(dialog, names[i]);
                shown << edit->text();
                edit->setText(typed[i]);
            }
            EXPECT_FALSE(Child<QPushButton>(dialog, "JpegButton")->isEnabled());
            Child<QPushButton>(dialog, "OkButton")->click();
        }});
        first.Settings1Click();
    };
    settings({"7", "3x", "7.5", "abc", "20"});
    // The levels with no stored value show 5. "3x" keeps its leading 3, and "abc" gives 0.
    EXPECT_EQ(shown, QStringList({"5", "5", "12.5000", "5", "5"}));
    EXPECT_EQ(options->GetInt(TViewerOptions::BlurLevel), 7);
    EXPECT_EQ(options->GetInt(TViewerOptions::SharpenLevel), 3);
    EXPECT_EQ(options->GetInt(TViewerOptions::RotationAngle), 75000);
    EXPECT_EQ(options->GetInt(TViewerOptions::Brightness), 0);
    EXPECT_EQ(options->GetInt(TViewerOptions::Contrast), 20);

    // Numbers no effect can use are kept within range, whatever their size.
    settings({"99999999999", "-4", "-1e9", "101", "2147483648"});
    // Blur, brightness and contrast are capped at 100, including 2147483648, one past the largest
    // int. Sharpen is held at 0 or above, and the angle at -10000 or above.
    EXPECT_EQ(options->GetInt(TViewerOptions::BlurLevel), 100);
    EXPECT_EQ(options->GetInt(TViewerOptions::SharpenLevel), 0);
    EXPECT_EQ(options->GetInt(TViewerOptions::RotationAngle), -10000);
    EXPECT_EQ(options->GetInt(TViewerOptions::Brightness), 100);
    EXPECT_EQ(options->GetInt(TViewerOptions::Contrast), 100);
    settings({"0", "0", "99999", "0", "0"});
    // The angle is capped at 3600000, which is 360 degrees.
    EXPECT_EQ(options->GetInt(TViewerOptions::RotationAngle), 3600000);
    EXPECT_EQ(ViewerOptions(), options) << "one set for every viewer";
    (void)second;
}

TEST_F(ViewerFormTest, EscapeLeavesTheSettingsAsTheyWere)
{
    TViewerForm1 &viewer = open(writeBmp("1.bmp", 3, 2, gradient(3, 2)));
    // Escape in the blur edit cancels the dialog, so ShowSettings answers false and the typed 9 is
    // not kept.
    ModalScript script({[](QDialog &dialog) {
        Child<QLineEdit>(dialog, "BlurEdit")->setText("9");
        QTest::keyClick(Child<QLineEdit>(dialog, "BlurEdit"), Qt::Key_Escape);
    }});
    EXPECT_FALSE(TViewerSettingsForm1::ShowSettings(&viewer, *ViewerOptions()));
    EXPECT_EQ(ViewerOptions()->GetInt(TViewerOptions::BlurLevel), 5);
}

TEST_F(ViewerFormTest, TheSettingsLiveFromTheFirstViewerToTheLast)
{
    // No settings object exists before the first viewer. It survives the first viewer's
    // destruction with its value, and is gone once the last viewer is destroyed.
    EXPECT_FALSE(ViewerOptions());
    open(writeBmp("1.bmp", 3, 2, gradient(3, 2)));
    open(writeBmp("2.bmp", 3, 2, gradient(3, 2)));
    ViewerOptions()->SetInt(TViewerOptions::BlurLevel, 9);
    m_viewers.erase(m_viewers.begin());
    ASSERT_TRUE(ViewerOptions());
    EXPECT_EQ(ViewerOptions()->GetInt(TViewerOptions::BlurLevel), 9);
    m_viewers.clear();
    EXPECT_FALSE(ViewerOptions());
}

} // namespace
