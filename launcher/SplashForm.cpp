/*
 * Builds the launcher's splash window, or its About window, in code. In splash mode FormCreate
 * starts Timer1; after 10 ms Timer1Timer starts the organiser once and then starts Timer2, and
 * either Timer2's tick or a click closes the window. In About mode the notices and buttons are
 * shown, no timer runs, and OK, Escape, Return or Enter close the window. The picture is read from
 * Splash.bmp once into m_picture and painted over the grey background.
 */
#include "SplashForm.h"

#include "ContactForm.h"

#include <lib/ProductInfo.h>
#include <lib/Shell.h>
#include <lib/imaging/ImgLib.h>
#include <platform/Exception.h>
#include <platform/MessageBox.h>
#include <platform/Stream.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <cstdint>

namespace {

constexpr int ClientWidth = 600;
constexpr int ClientHeight = 328;
constexpr int StartDelayMs = 10;
// Both close delays count from the organiser's start in Timer1Timer, not from the moment the
// window was made.
constexpr int CloseDelayMs = 5000;
constexpr int FailedCloseDelayMs = 200;
// Far beyond any splash picture: a larger file is not read into memory.
constexpr int64_t MaxSplashBytes = 64 * 1024 * 1024;

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &place, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

} // namespace

bool TSplashForm1::IsAboutCommandLine(const QStringList &arguments)
{
    // The match is exact and case-sensitive, so "About" or "-about" leaves the window in splash
    // mode.
    return arguments.contains(QStringLiteral("about"));
}

void TSplashForm1::ReadSplashBitmap(const QByteArray &file, CBitmap &bitmap)
{
    // The imaging library's BMP reader checks the file against its own size.
    bitmap.DeleteBuffers();
    HIMGSRC source = ImgOpenMemorySource(file.constData(), uint32_t(file.size()));
    if (!source)
        return;
    uint32_t width = 0;
    uint32_t height = 0;
    HGLOBAL rgb = ImgReadBMPToRGB(source, &width, &height);
    ImgCloseSource(source);
    if (!rgb)
        return;
    // The RGB block from the reader is locked only for the BitmapFromRGB call and freed right
    // after it.
    bitmap.BitmapFromRGB(static_cast<const unsigned char *>(GlobalLock(rgb)), CSize(int32_t(width), int32_t(height)));
    GlobalUnlock(rgb);
    GlobalFree(rgb);
}

TSplashForm1::TSplashForm1(const QStringList &arguments, const CPath &folder, TContactForm1 *credits)
    : QWidget(nullptr, Qt::FramelessWindowHint), AboutMode(IsAboutCommandLine(arguments)), m_folder(folder),
      m_credits(credits)
{
    setObjectName(QStringLiteral("SplashForm1"));
    // Only the splash stays on top; the About window is an ordinary frameless window.
    if (!AboutMode)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(ClientWidth, ClientHeight);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(78, 78, 78));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);

    // The heights are the fonts' cells, internal leading included: the
    // letters themselves take about six sevenths.
    QFont large(QStringLiteral("Arial"));
    large.setPixelSize(24);
    Label1 = makeLabel(this, "Label1", QRect(212, 24, 376, 33), QString());
    Label1->setFont(large);
    QFont medium(QStringLiteral("Arial"));
    medium.setPixelSize(21);
    Label2 = makeLabel(this, "Label2", QRect(212, 72, 376, 33), QString());
    Label2->setFont(medium);
    // A click on the two titles is a click on the window.
    for (QLabel *title : {Label1, Label2})
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label3 = makeLabel(this, "Label3", QRect(320, 118, 268, 99),
                       QStringLiteral("Written by Morwen Astley with GCC and Qt 6. Imaging by libjpeg-turbo, "
                                      "libpng, libtiff and giflib. Docking toolbars and caption bar on Qt, "
                                      "by %1.")
                           .arg(QString::fromUtf8(ComponentsMaker)));
    Label3->setWordWrap(true);
    Label4 = makeLabel(this, "Label4", QRect(184, 298, 404, 31),
                       QStringLiteral("This software is based in part on the work of the Independent JPEG Group"));
    Label5 = makeLabel(this, "Label5", QRect(332, 216, 256, 77), QString());
    Label5->setWordWrap(true);
    // The notices in the small type of a dialog, so that the longest fits its line.
    QFont small = font();
    small.setPixelSize(11);
    for (QLabel *notice : {Label3, Label4, Label5})
        notice->setFont(small);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(8, 260, 70, 25);
    OKButton->setDefault(true);
    InfoButton = new QPushButton(QStringLiteral("&Info..."), this);
    InfoButton->setObjectName(QStringLiteral("InfoButton"));
    InfoButton->setGeometry(8, 292, 70, 25);
    // Hidden here; FormCreate shows them, and only in About mode.
    for (QWidget *aboutOnly : std::initializer_list<QWidget *>{Label3, Label4, Label5, OKButton, InfoButton})
        aboutOnly->setVisible(false);

    Timer1.setInterval(StartDelayMs);
    Timer2.setInterval(CloseDelayMs);
    connect(&Timer1, &QTimer::timeout, this, &TSplashForm1::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &TSplashForm1::Timer2Timer);
    connect(OKButton, &QPushButton::clicked, this, &TSplashForm1::OKButtonClick);
    connect(InfoButton, &QPushButton::clicked, this, &TSplashForm1::InfoButtonClick);
    // FormCreate needs the labels and timers set up above, so it runs last.
    FormCreate();
}

void TSplashForm1::FormCreate()
{
    setWindowTitle(QStringLiteral("ZILO Splash"));
    LoadSplashBitmap();
    Label1->setText(QString::fromUtf8(ProductName));
    Label2->setText(QStringLiteral("V%1 %2").arg(QString::fromUtf8(ProductVersion), QString::fromUtf8(ReleaseDate)));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres the window on the primary screen's work area. With a 1920 by 1040 area at the
    // origin, the centres are (959, 519) and (299, 163), so the top left lands at (660, 356).
    move(screen.center() - rect().center());
    if (AboutMode) {
        for (QWidget *aboutOnly : std::initializer_list<QWidget *>{Label3, Label5, Label4, OKButton, InfoButton})
            aboutOnly->setVisible(true);
        return;
    }
    Timer1.start();
}

void TSplashForm1::LoadSplashBitmap()
{
    // Any failure leaves no picture, and the background colour shows.
    try {
        TFileStream file(m_folder.AppendFileName("Splash.bmp").ToAnsiString(), fmOpenRead | fmShareDenyWrite);
        const int64_t size = file.Size();
        // An empty or oversized file is skipped before anything is allocated. The 64 MiB cap also
        // keeps the size within the int32_t passed to ReadBuffer.
        if (size <= 0 || size > MaxSplashBytes)
            return;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        file.ReadBuffer(bytes.data(), int32_t(size));
        ReadSplashBitmap(bytes, m_picture);
    } catch (const Exception &) {
        m_picture.DeleteBuffers();
    }
}

void TSplashForm1::paintEvent(QPaintEvent *)
{
    // With no picture, only the filled grey background and the labels show.
    if (m_picture.IsEmpty())
        return;
    QPainter canvas(this);
    m_picture.Paint(&canvas, 0, 0, true, nullptr);
}

void TSplashForm1::mousePressEvent(QMouseEvent *)
{
    FormClick();
}

void TSplashForm1::keyPressEvent(QKeyEvent *event)
{
    const bool answers = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return
                         || event->key() == Qt::Key_Enter;
    // In splash mode these keys pass on to QWidget and do not close the window.
    if (AboutMode && answers) {
        OKButtonClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSplashForm1::Timer1Timer()
{
    Timer1.stop();
    const CPath program = m_folder.AppendFileName("Zilo");
    // Any result other than -1 counts as a failed start. The error box appears, and the window
    // then closes after 200 ms instead of 5 s.
    if (TShell::OpenProgram(program.c_str(), "") != -1) {
        MessageBoxA(nullptr, "Unable to run ZILO.EXE", "Error", MB_ICONERROR | MB_OK | MB_TOPMOST);
        Timer2.setInterval(FailedCloseDelayMs);
    }
    Timer2.start();
}

void TSplashForm1::Timer2Timer()
{
    Timer2.stop();
    close();
}

void TSplashForm1::FormClick()
{
    // In splash mode a click closes the window at once through Timer2Timer; in About mode it does
    // nothing.
    if (!AboutMode)
        Timer2Timer();
}

void TSplashForm1::OKButtonClick()
{
    close();
}

void TSplashForm1::InfoButtonClick()
{
    // The credits window belongs to the caller, and without one Info does nothing.
    if (m_credits)
        m_credits->ShowModal();
}
