/*
 * Tests TSplashForm1, a splash window that doubles as an About box. Each form is built from the
 * command-line arguments, the launcher folder and the credits form; it reads Splash.bmp from the
 * folder and picks about mode from the arguments. In splash mode Timer1 leads to Timer1Timer,
 * which starts Zilo from the folder and arms Timer2 for 5000 ms, or 200 ms after an error box, and
 * Timer2Timer hides the form; the tests call both handlers directly instead of waiting. The BMP
 * builders write headers and rows byte by byte, so ReadSplashBitmap is checked on bottom-up,
 * top-down, palette and run-length data and on damaged headers.
 */
#include "../FakeDesktop.h"
#include "../TestSupport.h"

#include <launcher/ContactForm.h>
#include <launcher/SplashForm.h>
#include <lib/ProductInfo.h>
#include <platform/HostPath.h>
#include <platform/MessageBox.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The message boxes shown while it lives: each answered with its default button.
class Boxes
{
public:
    // The responder captures this, so a Boxes must outlive every box it records; the destructor
    // clears the responder.
    Boxes()
    {
        SetMessageBoxResponder([this](const QString &text, const QString &caption, UINT type) {
            shown.push_back({text, caption, type});
            // DefaultMessageBoxAnswer picks the answer from the box type, so the code under test
            // takes the default button's path.
            return DefaultMessageBoxAnswer(type);
        });
    }
    ~Boxes() { SetMessageBoxResponder({}); }

    struct Box
    {
        QString text;
        QString caption;
        UINT type;
    };
    std::vector<Box> shown;
};

// A 24- or 32-bit BMP file of width x height whose row y (from the top) is
// colour(y), stored bottom-up or top-down.
QByteArray bmpFile(int width, int height, int bits, bool topDown, QRgb (*colour)(int y))
{
    // Rows are padded to four bytes: width 5 gives 15 bytes at 24 bits, rounded up to 16, and 20
    // at 32 bits, already aligned.
    const int pixelBytes = bits / 8;
    const int stride = (width * pixelBytes + 3) & ~3;
    QByteArray rows;
    for (int stored = 0; stored < height; ++stored) {
        // Bottom-up files store the last picture row first, so with height 4 stored row 0 holds y
        // = 3; top-down files store rows in picture order.
        const int y = topDown ? stored : height - 1 - stored;
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            // Bytes go blue, green, red; at 32 bits the fourth byte of each pixel stays zero.
            row[x * pixelBytes] = char(qBlue(colour(y)));
            row[x * pixelBytes + 1] = char(qGreen(colour(y)));
            row[x * pixelBytes + 2] = char(qRed(colour(y)));
        }
        rows += row;
    }
    // Pixel data starts at 54, the 14-byte file header plus the 40-byte info header, since no
    // palette follows.
    BITMAPFILEHEADER file{0x4D42, DWORD(54 + rows.size()), 0, 0, 54};
    // A negative height is how BMP marks top-down rows; the image size is the padded row bytes.
    BITMAPINFOHEADER info{40, width, topDown ? -height : height, 1, WORD(bits), BI_RGB, DWORD(rows.size()), 0, 0, 0, 0};
    QByteArray bytes(reinterpret_cast<const char *>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char *>(&info), sizeof info);
    return bytes + rows;
}

QRgb redOverBlue(int y)
{
    // Rows 0 and 1 are red and the rest blue, so a 4-row picture is red above and blue below.
    return y < 2 ? qRgb(220, 20, 30) : qRgb(10, 30, 210);
}

// A 5 x 4 BMP file of 4 or 8 bits with a palette of red and blue, whose two
// top rows are red and two bottom rows blue, stored bottom-up, uncompressed or
// run-length encoded (a run of the whole row, the row's end, the bitmap's end).
QByteArray paletteBmpFile(int bits, DWORD compression)
{
    constexpr int Width = 5;
    constexpr int Height = 4;
    // Palette index 0 is red and 1 is blue, matching redOverBlue row by row.
    const auto index = [](int y) { return char(y < 2 ? 0 : 1); };
    QByteArray rows;
    for (int stored = 0; stored < Height; ++stored) {
        const int y = Height - 1 - stored;
        if (compression == BI_RGB) {
            // Rows are padded to 32 bits; 5 pixels at 8 bits give (40 + 31) / 32 * 4 = 8 bytes.
            QByteArray row(int((Width * bits + 31) / 32 * 4), '\0');
            for (int x = 0; x < Width; ++x)
                row[x] = index(y);   // 8 bits only
            rows += row;
            continue;
        }
        // At 4 bits one byte carries two pixel indices, so the index fills both halves; at 8 bits
        // the byte is the index itself.
        const char value = bits == 4 ? char(index(y) << 4 | index(y)) : index(y);
        // One encoded run covers the whole row: a count of 5 and the value, then 0, 0 to end the
        // line.
        const char run[] = {char(Width), value, 0, 0};
        rows.append(run, sizeof run);
    }
    // 0, 1 ends the bitmap after the last row.
    const char end[] = {0, 1};
    if (compression != BI_RGB)
        rows.append(end, sizeof end);
    // RGBQUAD holds blue, green, red and a reserved byte, so entry 0 is (220, 20, 30) and entry 1
    // is (10, 30, 210), the colours of redOverBlue.
    const RGBQUAD palette[2] = {{30, 20, 220, 0}, {210, 30, 10, 0}};
    // The pixel offset skips both headers and the two 4-byte palette entries: 54 + 8 = 62.
    const DWORD offset = DWORD(54 + sizeof palette);
    BITMAPFILEHEADER file{0x4D42, DWORD(offset + rows.size()), 0, 0, offset};
    BITMAPINFOHEADER info{40, Width, Height, 1, WORD(bits), compression, DWORD(rows.size()), 0, 0, 2, 0};
    QByteArray bytes(reinterpret_cast<const char *>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char *>(&info), sizeof info);
    bytes.append(reinterpret_cast<const char *>(palette), sizeof palette);
    return bytes + rows;
}

class SplashFormTest : public ::testing::Test
{
protected:
    // The test's launcher folder, which Splash.bmp and Zilo go into.
    static CPath folder() { return CPath(CString(TestWindowsPath(QStringLiteral("Launcher")).toUtf8().constData())); }
    // The same folder as a host path, for writing Splash.bmp and the logging program and for
    // checking files there.
    static std::string hostFolder() { return TestHostFolder() + "/Launcher"; }

    // The folder must exist before a test writes into it.
    void SetUp() override { std::filesystem::create_directory(hostFolder()); }

    // One credits form shared by every splash a test builds.
    TContactForm1 m_credits;
};

// IsAboutCommandLine wants an argument equal to about in any position: -x about counts, while
// About, aboutx, --about and a path containing about do not.
TEST_F(SplashFormTest, AboutModeOnlyForAnArgumentThatIsTheWord)
{
    struct Case
    {
        QStringList arguments;
        bool about;
    };
    const Case cases[] = {
        {{"about"}, true},  {{"-x", "about"}, true}, {{}, false},         {{"About"}, false},
        {{"aboutx"}, false}, {{"--about"}, false},   {{"C:\\about\\Zilo"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(TSplashForm1::IsAboutCommandLine(c.arguments), c.about);
    }
    // Installed under a folder named about, the splash still starts the organiser.
    std::filesystem::create_directories(TestHostFolder() + "/about");
    // The folder's name is not an argument, so the splash arms Timer1 as usual.
    const TSplashForm1 splash({}, CPath(CString(TestWindowsPath("about").toUtf8().constData())), &m_credits);
    EXPECT_FALSE(splash.AboutMode);
    EXPECT_TRUE(splash.Timer1.isActive());
}

TEST_F(SplashFormTest, StartsTheOrganiserBesideItOnceAndClosesAfterFiveSeconds)
{
    // The program written there logs its arguments to started.log, so an empty log shows it ran
    // with none.
    FakeDesktop::writeLoggingProgram(hostFolder() + "/Zilo", hostFolder() + "/started.log");
    Boxes boxes;
    TSplashForm1 splash({}, folder(), &m_credits);
    splash.show();
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("ZILO Splash"));
    EXPECT_EQ(splash.Label1->text(), QString::fromUtf8(ProductName));
    EXPECT_EQ(splash.Label2->text(), QStringLiteral("V2.0 21st September 1999"));
    for (QWidget *aboutOnly : std::initializer_list<QWidget *>{splash.Label3, splash.Label4, splash.Label5,
                                                               splash.OKButton, splash.InfoButton})
        EXPECT_FALSE(aboutOnly->isVisible()) << aboutOnly->objectName().toStdString();
    ASSERT_TRUE(splash.Timer1.isActive());
    // Timer1 fires after 10 ms, and Timer2 is not armed until the start has been tried.
    EXPECT_EQ(splash.Timer1.interval(), 10);
    EXPECT_FALSE(splash.Timer2.isActive());

    // Running the handler directly stops Timer1, so the organiser is started once.
    splash.Timer1Timer();
    EXPECT_FALSE(splash.Timer1.isActive());
    EXPECT_EQ(FakeDesktop::waitForFile(hostFolder() + "/started.log"), QByteArray());   // started, no arguments
    EXPECT_TRUE(HostFileExists(hostFolder() + "/started.log"));
    EXPECT_TRUE(boxes.shown.empty());
    // After a successful start, with no box shown, Timer2 keeps the splash up for 5000 ms; its
    // handler hides the form and stops itself.
    ASSERT_TRUE(splash.Timer2.isActive());
    EXPECT_EQ(splash.Timer2.interval(), 5000);
    EXPECT_TRUE(splash.isVisible());
    splash.Timer2Timer();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.Timer2.isActive());
}

TEST_F(SplashFormTest, AFailedStartSaysSoAndClosesAfter200Ms)
{
    Boxes boxes;
    // Nothing runnable is in the folder, so the start fails.
    TSplashForm1 splash({}, folder(), &m_credits);   // no organiser in the folder
    splash.show();
    splash.Timer1Timer();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Unable to run ZILO.EXE"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Error"));
    // The box carries MB_TOPMOST along with the error icon and OK button.
    EXPECT_EQ(boxes.shown[0].type, MB_ICONERROR | MB_OK | MB_TOPMOST);
    ASSERT_TRUE(splash.Timer2.isActive());
    // After a failure Timer2 closes the splash after 200 ms instead of 5000.
    EXPECT_EQ(splash.Timer2.interval(), 200);
}

TEST_F(SplashFormTest, AClickClosesTheSplashButNotTheAboutBox)
{
    TSplashForm1 splash({}, folder(), &m_credits);
    splash.show();
    // In splash mode a click on the form hides it.
    splash.FormClick();
    EXPECT_FALSE(splash.isVisible());

    TSplashForm1 about({"about"}, folder(), &m_credits);
    about.show();
    // In about mode the form is not kept on top, Timer1 stays off so nothing is started, the
    // About-only controls show, a click on the form is ignored and only OK hides it.
    EXPECT_TRUE(about.AboutMode);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(about.Timer1.isActive());
    for (QWidget *aboutOnly : std::initializer_list<QWidget *>{about.Label3, about.Label4, about.Label5,
                                                               about.OKButton, about.InfoButton})
        EXPECT_TRUE(aboutOnly->isVisible()) << aboutOnly->objectName().toStdString();
    EXPECT_EQ(about.Label4->text(),
              QStringLiteral("This software is based in part on the work of the Independent JPEG Group"));
    EXPECT_EQ(about.InfoButton->text(), QStringLiteral("&Info..."));
    about.FormClick();
    EXPECT_TRUE(about.isVisible());
    about.OKButton->click();
    EXPECT_FALSE(about.isVisible());
}

// The About box credits each component to the maker that the credits
// window names for it.
TEST_F(SplashFormTest, TheAboutBoxAndTheCreditsNameOneMakerForEachComponent)
{
    TSplashForm1 about({QStringLiteral("about")}, folder(), &m_credits);
    // Each matching credits entry ends in the role in brackets; the maker is what remains after
    // chopping " (role)" off the end, and the About box's Label3 must name it.
    for (const char *component : {"caption bar", "docking toolbars"}) {
        SCOPED_TRACE(component);
        const QString role = QStringLiteral(" (%1)").arg(QString::fromLatin1(component));
        QString maker;
        for (const QLabel *entry : m_credits.EntryLabels) {
            if (entry->text().endsWith(role))
                maker = entry->text().chopped(role.size());
        }
        // An empty maker means no credits entry names that role.
        ASSERT_FALSE(maker.isEmpty());
        EXPECT_TRUE(about.Label3->text().contains(maker)) << about.Label3->text().toStdString();
    }
}

TEST_F(SplashFormTest, BottomUpAndTopDownPicturesAreDrawnUpright)
{
    // Four files, 24 or 32 bits, stored either way up; pixel (2, 0) must be red and (2, 3) blue
    // whatever the storage order.
    for (const bool topDown : {false, true}) {
        for (const int bits : {24, 32}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " top-down" : " bottom-up"));
            WriteHostFile(hostFolder() + "/Splash.bmp", bmpFile(5, 4, bits, topDown, redOverBlue));
            TSplashForm1 splash({}, folder(), &m_credits);
            EXPECT_EQ(splash.Picture().Width(), 5);
            EXPECT_EQ(splash.Picture().Height(), 4);
            const QImage shown = splash.grab().toImage();
            EXPECT_EQ(shown.pixel(2, 0), qRgb(220, 20, 30));
            EXPECT_EQ(shown.pixel(2, 3), qRgb(10, 30, 210));
            // (78, 78, 78) is the form's own background, shown outside the 5 x 4 picture.
            EXPECT_EQ(shown.pixel(20, 20), qRgb(78, 78, 78));   // beyond the picture, the background
        }
    }
}

// Pictures of a palette, plain or run-length encoded, are drawn as the
// program's own BMP reader reads them.
TEST_F(SplashFormTest, PalettePicturesAreDrawnToo)
{
    const struct
    {
        const char *what;
        int bits;
        DWORD compression;
    } rows[] = {{"8 bits", 8, BI_RGB}, {"8 bits run-length", 8, BI_RLE8}, {"4 bits run-length", 4, BI_RLE4}};
    // Plain 8-bit rows, 8-bit runs and 4-bit runs must each give the same red and blue rows; (5,
    // 0) and (0, 4) lie just past the right and bottom edges.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        WriteHostFile(hostFolder() + "/Splash.bmp", paletteBmpFile(row.bits, row.compression));
        TSplashForm1 splash({}, folder(), &m_credits);
        const QImage shown = splash.grab().toImage();
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(shown.pixel(x, 0), qRgb(220, 20, 30)) << x;
            EXPECT_EQ(shown.pixel(x, 3), qRgb(10, 30, 210)) << x;
        }
        EXPECT_EQ(shown.pixel(5, 0), qRgb(78, 78, 78));   // beyond the picture, the background
        EXPECT_EQ(shown.pixel(0, 4), qRgb(78, 78, 78));
    }
}

TEST_F(SplashFormTest, AFileWhoseHeadersDisagreeWithItsSizeGivesNoPicture)
{
    const QByteArray good = bmpFile(5, 4, 24, false, redOverBlue);
    CBitmap bitmap;
    // A good read first leaves a picture in bitmap, so each later empty result also shows that a
    // failed read clears what was there.
    TSplashForm1::ReadSplashBitmap(good, bitmap);
    ASSERT_FALSE(bitmap.IsEmpty());
    // Every shorter prefix, down to an empty array, must give no picture.
    for (qsizetype length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        TSplashForm1::ReadSplashBitmap(good.left(length), bitmap);
        EXPECT_TRUE(bitmap.IsEmpty());
    }
    struct Damage
    {
        const char *what;
        int offset;
        uint32_t value;
        int bytes;
    };
    // Each damage overwrites one header field in host byte order: 0 the signature, 10 the pixel
    // offset, 14 the info header size, 18 width, 22 height, 28 bits per pixel and 30 compression.
    // For example, a pixel offset of 60 makes the rows end six bytes past the file, and an info
    // size of 48 runs from 14 to 62, past the offset of 54.
    const Damage damages[] = {
        {"magic", 0, 0x4D41, 2},           {"rows past the end", 10, 60, 4},   {"header past the rows", 14, 48, 4},
        {"huge width", 18, 0x7FFFFFFF, 4}, {"zero width", 18, 0, 4},           {"zero height", 22, 0, 4},
        {"tall height", 22, 400000, 4},    {"header size", 14, 13, 4},         {"7 bits", 28, 7, 2},
        {"compressed", 30, BI_RLE8, 4},    {"lowest height", 22, 0x80000000u, 4},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.what);
        QByteArray bad = good;
        std::memcpy(bad.data() + damage.offset, &damage.value, size_t(damage.bytes));
        TSplashForm1::ReadSplashBitmap(bad, bitmap);
        EXPECT_TRUE(bitmap.IsEmpty());
    }

    // A file one byte short on disk leaves Picture empty, and the form shows its background where
    // the picture would be.
    WriteHostFile(hostFolder() + "/Splash.bmp", good.left(good.size() - 1));
    TSplashForm1 splash({}, folder(), &m_credits);
    EXPECT_TRUE(splash.Picture().IsEmpty());
    EXPECT_EQ(splash.grab().toImage().pixel(2, 0), qRgb(78, 78, 78));
}

TEST_F(SplashFormTest, WithoutAPictureTheSplashStillStartsAndCloses)
{
    // With no Splash.bmp the form still starts the organiser and arms the 5000 ms close.
    FakeDesktop::writeLoggingProgram(hostFolder() + "/Zilo", hostFolder() + "/started.log");
    TSplashForm1 splash({}, folder(), &m_credits);
    EXPECT_TRUE(splash.Picture().IsEmpty());
    splash.show();
    splash.Timer1Timer();
    FakeDesktop::waitForFile(hostFolder() + "/started.log");
    EXPECT_TRUE(HostFileExists(hostFolder() + "/started.log"));
    EXPECT_EQ(splash.Timer2.interval(), 5000);
}

} // namespace
