/*
 * Shows one picture or movie in a window of its own, with a scrolling panel, a status bar and a
 * pop-up menu of edits whose shortcut keys also work on the window. For a still picture,
 * loadStillPicture reads only the header on the window thread, so the window takes its size at
 * once. A TStillLoadThread then decodes into a TStillLoad that the viewer and the worker share,
 * and posts StillPictureDecoded to the form's message window, whose handler takes the bitmap.
 * dropStillLoad marks a load the viewer no longer wants. All viewers share one TViewerOptions,
 * made by the first and freed by the last. Effects change m_bitmap in place, and saving encodes it
 * through a CPicture chosen by the file's extension.
 */
#include "ViewerForm.h"

#include "ViewerSettingsForm.h"

#include <Source/Glob.h>
#include <Source/engine/EngineGlobals.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbBuild.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/windows/ToolHost.h>
#include <lib/ProductInfo.h>
#include <lib/ProgressContext.h>
#include <lib/WaitCursor.h>
#include <lib/controls/DropFile.h>
#include <lib/controls/MediaWindow.h>
#include <lib/controls/NewScrollBox.h>
#include <lib/imaging/Bitmap.h>
#include <lib/imaging/Picture.h>
#include <platform/Debug.h>
#include <platform/FileDialog.h>
#include <platform/Messages.h>
#include <platform/SystemMetrics.h>
#include <platform/Thread.h>
#include <platform/Wallpaper.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <memory>

namespace {

// Drawn centred and word-wrapped in the paint box when there is neither a bitmap nor a decode
// under way.
constexpr char NotLoadedText[] = "Picture could not be loaded";
// The window a picture that could not be decoded leaves: room for the text.
constexpr int FailedPaintWidth = 160;
constexpr int FailedPaintHeight = 128;
// The border the layout leaves around the picture.
constexpr int PictureMargin = 4;
// The step of Home, End, Page Up and Page Down.
constexpr int ScrollPageStep = 32;
// Converts the preset angle for Rotate: 90 degrees times this is about 1.5708 radians.
constexpr double RadiansPerDegree = 0.017453292519943295;
// The worker has decoded the viewer's current TStillLoad: a load the viewer
// gave up is marked unwanted, and its message dropped before it is handled.
constexpr UINT StillPictureDecoded = WM_APP;

// The viewers' settings and how many viewers share them.
std::unique_ptr<TViewerOptions> s_options;
// The constructor's post-increment makes the first viewer, seeing 0, create and load s_options;
// the destructor frees it when the count returns to 0, so ViewerOptions() is null while no viewer
// is open.
int s_viewerCount = 0;

// Only these three extensions, compared without case, go to the media window: "clip.AVI" does,
// "clip.wmv" is tried as a still picture.
bool isMovie(const CPath &path)
{
    const CString ext = path.GetExtPart();
    return ext.CompareNoCase(".avi") == 0 || ext.CompareNoCase(".mpg") == 0 || ext.CompareNoCase(".mpeg") == 0;
}

} // namespace

// One file's picture, decoded by a worker for a viewer. The window thread
// makes it, from the file's header, and reads bitmap only once the worker's
// message has arrived.
struct TStillLoad
{
    // A copy of its own: the viewer may open another file and change m_path while the worker still
    // reads this one.
    CPath path;
    std::unique_ptr<CPicture> picture;   // the worker's from its start
    std::atomic<bool> unwanted{false};   // the viewer moved on or closed: the decode stops
    std::unique_ptr<CBitmap> bitmap;     // the worker's result; null when the file did not decode

    // Worker thread.
    void decode()
    {
        // Decoded into a local and moved in only on success, so a failed or stopped decode leaves
        // bitmap null, which stillPictureDecoded takes as failure.
        auto decoded = std::make_unique<CBitmap>();
        if (picture->LoadIntoBitmap(path, *decoded, &unwanted))
            bitmap = std::move(decoded);
    }
};

namespace {

// Decodes one still picture and posts it to its viewer. Frees itself when it
// ends; a result nobody wants any more is dropped unread and freed with the
// last reference to it.
class TStillLoadThread : public TThread
{
public:
    // The thread starts here and frees itself, so the caller's new keeps no pointer; the load is
    // shared, so either the viewer or the worker may let go of it first.
    TStillLoadThread(HWND viewer, std::shared_ptr<TStillLoad> load) : m_viewer(viewer), m_load(std::move(load))
    {
        SetFreeOnTerminate(true);
        Resume();
    }

protected:
    void Execute() override
    {
        InitImageLibrary();
        // A decode that raises has failed: the viewer still hears of it, and says so.
        try {
            // A decode that raises leaves bitmap null, like one that fails.
            m_load->decode();
        } catch (const std::exception &error) {
            OutputDebugStringA(error.what());
        }
        // The lambda holds its own reference, so the flag it reads is still there even when the
        // viewer has already dropped the load.
        PostMessageIf(m_viewer, StillPictureDecoded, 0, 0, [load = m_load] { return !load->unwanted; });
    }

private:
    // The handle of the viewer's message window (m_window), not of the form itself.
    const HWND m_viewer;
    const std::shared_ptr<TStillLoad> m_load;
};

// Opens the file's picture far enough to know its size and depth; null when
// it cannot be shown.
std::unique_ptr<CPicture> readHeader(const CPath &path)
{
    // A header of 0 by 0 counts as unshowable: no load starts and layOut falls back to the failure
    // size.
    std::unique_ptr<CPicture> picture(CPicture::New(path));
    if (!picture || picture->FileIsBad(path) || !picture->GetDimensions(path) || picture->width == 0
        || picture->height == 0)
        return nullptr;
    return picture;
}

} // namespace

// Null while no viewer is open.
TViewerOptions *ViewerOptions()
{
    return s_options.get();
}

// The picture, or the text of a picture that could not be loaded.
class TViewerPaintBox : public QWidget
{
public:
    explicit TViewerPaintBox(TViewerForm1 *viewer, QWidget *parent) : QWidget(parent), m_viewer(viewer) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter canvas(this);
        // PaintBox is sized to the picture by layOut, so painting at 0,0 fills it exactly.
        if (const CBitmap *bitmap = m_viewer->Bitmap()) {
            // The bitmap turns only what is exposed.
            canvas.setClipRegion(event->region());
            bitmap->Paint(&canvas, 0, 0, false, nullptr);
            return;
        }
        // The pixels are on their way: the background shows until they come.
        if (m_viewer->Loading())
            return;
        // Reached once the header could not be read or the decode gave no bitmap.
        canvas.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, NotLoadedText);
    }

private:
    TViewerForm1 *m_viewer;
};

TViewerForm1::TViewerForm1(const CPath &path) : QWidget(nullptr, Qt::Window)
{
    setObjectName("ViewerForm1");
    // Escape's close() therefore deletes the viewer and runs its destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);

    ScrollBox = new TNewScrollBox(this);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->SetPalette(&SharedPalette);
    const TButtonType buttons =
        GeneralOptions->GetInt(TGeneralOptions::ScrollButtonsTogether) ? btTogether : btSeparate;
    // Moving either bar moves the paint box, which is how the picture scrolls.
    for (TMyNewScrollBar *bar : {ScrollBox->HorzScrollBar(), ScrollBox->VertScrollBar()}) {
        bar->SetButtonType(buttons);
        connect(bar, &TNewScrollBar::OnChange, this, &TViewerForm1::placePaintBox);
    }
    QImage texture;
    LoadPanelTexture(CPath(CString(PanelOptions->GetString(TPanelOptions::Texture))), texture,
                     COLORREF(PanelOptions->GetInt(TPanelOptions::Colour)), 999999, 999999,
                     PanelOptions->GetInt(TPanelOptions::Greyscale) != 0,
                     PanelOptions->GetInt(TPanelOptions::FlipV) != 0, PanelOptions->GetInt(TPanelOptions::FlipH) != 0,
                     PanelOptions->GetInt(TPanelOptions::ColourStrength));
    ScrollBox->SetBitmap(QPixmap::fromImage(texture));
    PaintBox = new TViewerPaintBox(this, ScrollBox->Client());
    PaintBox->setObjectName("PaintBox");
    PaintBox->setAcceptDrops(false);   // the window takes the drops

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setObjectName("StatusPanel1");
    // Both panels share the bar's width; panel 0 gets the size text from layOut, and both are
    // cleared whenever a file opens.
    StatusBar->addWidget(StatusPanel0, 1);
    StatusBar->addWidget(StatusPanel1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox, 1);
    layout->addWidget(StatusBar);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // Each command's key is set on the action; an empty sequence, as for Set As Wallpaper, leaves
    // it on the menu only.
    addCommand("Flip &Horizontally", Qt::Key_H, &TViewerForm1::FlipHorizontally1Click);
    addCommand("Flip &Vertically", Qt::Key_V, &TViewerForm1::FlipVertically1Click);
    addCommand("&Negative", Qt::Key_N, &TViewerForm1::Negative1Click);
    addCommand("&Monochrome", Qt::Key_M, &TViewerForm1::Monochrome1Click);
    PopupMenu1->addSeparator();
    addCommand("&90\u00b0 Clockwise", Qt::Key_R, &TViewerForm1::Rotate901Click);
    addCommand("Prese&t Angle", Qt::Key_T, &TViewerForm1::PresetAngle1Click);
    PopupMenu1->addSeparator();
    addCommand("&Blur", Qt::Key_B, &TViewerForm1::Blur1Click);
    addCommand("&Sharpen", Qt::Key_S, &TViewerForm1::Sharpen1Click);
    addCommand("Br&ightness +", Qt::Key_I, &TViewerForm1::BrightnessUp1Click);
    // Ctrl with the same letter gives the lowering variant of brightness and contrast.
    addCommand("Bri&ghtness -", Qt::CTRL | Qt::Key_I, &TViewerForm1::BrightnessDown1Click);
    addCommand("&Contrast +", Qt::Key_C, &TViewerForm1::ContrastUp1Click);
    addCommand("C&ontrast -", Qt::CTRL | Qt::Key_C, &TViewerForm1::ContrastDown1Click);
    PopupMenu1->addSeparator();
    addCommand("Re&open", Qt::Key_O, &TViewerForm1::Reopen1Click);
    addCommand("&Save", Qt::CTRL | Qt::Key_S, &TViewerForm1::Save1Click);
    addCommand("Save &As...", Qt::Key_F12, &TViewerForm1::SaveAs1Click);
    addCommand("Set As &Wallpaper", QKeySequence(), &TViewerForm1::SetAsWallpaper1Click);
    PopupMenu1->addSeparator();
    addCommand("Se&ttings...", Qt::CTRL | Qt::Key_F10, &TViewerForm1::Settings1Click);
    ScrollBox->Client()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A movie has no pop-up menu: the scroll area it would pop up in is hidden.
    connect(ScrollBox->Client(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(ScrollBox->Client()->mapToGlobal(at)); });

    DropFile1 = new TDropFile(this);
    connect(DropFile1, &TDropFile::OnDropFile, this,
            [this](TDropFile *, const QString &file, const QString &, const QString &) {
                // A dropped file replaces whatever this viewer shows.
                OpenViewerFile(CPath(CString(file)));
            });

    // True only for the viewer that finds no other open.
    if (s_viewerCount++ == 0) {
        s_options = std::make_unique<TViewerOptions>();
        s_options->SetRegistryKey(SettingsRoot);
        s_options->Load();
    }
    Shell().AddViewer(this);
    // Made before OpenViewerFile at the end: loadStillPicture hands the worker this window's
    // handle.
    m_window = std::make_unique<CMessageWindow>(
        [this](UINT message, WPARAM wParam, LPARAM lParam) { return handleMessage(message, wParam, lParam); });

    // Shown a moment later, once it has its size.
    Timer1 = new QTimer(this);
    // One shot in effect: Timer1Timer stops it on its first tick.
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, &TViewerForm1::Timer1Timer);
    Timer1->start();

    OpenViewerFile(path);
}

TViewerForm1::~TViewerForm1()
{
    // No worker's message reaches the window from here on.
    m_window.reset();
    // Marks a pending decode unwanted so the worker can stop early; the worker's own reference
    // keeps the TStillLoad alive until it ends.
    dropStillLoad();
    Shell().RemoveViewer(this);
    if (--s_viewerCount == 0)
        s_options.reset();
}

// Added to the menu and to the window both, so enableCommands turns off the key along with the
// menu entry.
void TViewerForm1::addCommand(const char *caption, const QKeySequence &key, void (TViewerForm1::*handler)())
{
    QAction *action = PopupMenu1->addAction(caption);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, handler);
    addAction(action);   // the keys work without the menu
}

// Off while a movie plays: the effects and saves work only on a still bitmap.
void TViewerForm1::enableCommands(bool enabled)
{
    for (QAction *action : PopupMenu1->actions())
        action->setEnabled(enabled);
}

void TViewerForm1::Timer1Timer()
{
    // Stopping first makes the show happen once, after the constructor's layout has given the
    // window its size.
    Timer1->stop();
    show();
    activateWindow();
    setFocus();
}

void TViewerForm1::OpenViewerFile(const CPath &path)
{
    // Before m_path changes, so a decode of the previous file still running is marked unwanted.
    dropStillLoad();
    m_path = path;
    StatusPanel0->clear();
    StatusPanel1->clear();
    setWindowTitle((path.GetFilePart() + CaptionSuffix).ToAnsiString());
    // A movie before replaces the picture or the movie after it.
    delete MediaWindow;
    // A movie that fails to open falls through and is tried as a still picture.
    if (isMovie(path)) {
        MediaWindow = new TMediaWindow(this);
        MediaWindow->setObjectName("MediaWindow");
        if (MediaWindow->Open(path.ToAnsiString())) {
            // No still bitmap stays behind a movie, so effects and saves do nothing.
            m_bitmap.reset();
            ScrollBox->hide();
            StatusBar->hide();
            layout()->addWidget(MediaWindow);
            connect(MediaWindow, &TMediaWindow::SizeChanged, this, &TViewerForm1::fitMediaWindow);
            fitMediaWindow();
            enableCommands(false);
            return;
        }
        delete MediaWindow;
    }
    enableCommands(true);
    ScrollBox->show();
    StatusBar->show();
    loadStillPicture();
}

void TViewerForm1::fitMediaWindow()
{
    placeClient(MediaWindow->sizeHint(), MediaWindow->SizeWithin(clientRoom().size()));
}

void TViewerForm1::loadStillPicture()
{
    CWaitCursor wait;
    // The header's size is laid out at once and the decoded pixels arrive later; m_bits stays 0
    // when there is no header.
    dropStillLoad();
    m_bitmap.reset();
    m_bits = 0;
    if (std::unique_ptr<CPicture> picture = readHeader(m_path)) {
        m_bits = picture->bits;
        m_headerSize = QSize(int(picture->width), int(picture->height));
        m_load = std::make_shared<TStillLoad>();
        m_load->path = m_path;
        m_load->picture = std::move(picture);
        // Not kept: the thread frees itself when Execute ends.
        new TStillLoadThread(m_window->Handle(), m_load);
    }
    layOut();
    PaintBox->update();
}

void TViewerForm1::dropStillLoad()
{
    // Drops only the viewer's reference; the worker's copy keeps the load until it finishes.
    if (!m_load)
        return;
    m_load->unwanted = true;
    m_load.reset();
}

LRESULT TViewerForm1::handleMessage(UINT message, WPARAM, LPARAM)
{
    // Runs on the window thread; other messages are answered with 0.
    if (message == StillPictureDecoded)
        stillPictureDecoded();
    return 0;
}

void TViewerForm1::stillPictureDecoded()
{
    // With the load released and no bitmap, pictureSize turns empty, so layOut uses the 160 by 128
    // failure size and clears the status text.
    m_bitmap = std::move(m_load->bitmap);
    m_load.reset();
    if (!m_bitmap)
        m_bits = 0;
    layOut();
    PaintBox->update();
}

QSize TViewerForm1::pictureSize() const
{
    // The bitmap's size wins, as a rotation changes it; while decoding, the header's; else empty.
    if (m_bitmap)
        return QSize(m_bitmap->Width(), m_bitmap->Height());
    if (m_load)
        return m_headerSize;
    return QSize();
}

void TViewerForm1::layOut()
{
    const int statusHeight = StatusBar->sizeHint().height();
    const QSize picture = pictureSize();
    // For a 640x480 picture with a 20-pixel status bar, the client wanted is 644x504, bounded by
    // the screen's room; the status reads "640x480 24-bit", or "640x480" when the depth is 0.
    const int width = picture.isEmpty() ? FailedPaintWidth : picture.width();
    const int height = picture.isEmpty() ? FailedPaintHeight : picture.height();
    PaintBox->resize(width, height);
    // The scroll ranges are the picture's own size; the pages are set in updateScrollPages.
    ScrollBox->HorzScrollBar()->SetRange(width);
    ScrollBox->VertScrollBar()->SetRange(height);
    const QSize client(width + PictureMargin, height + PictureMargin + statusHeight);
    placeClient(client, client.boundedTo(clientRoom().size()));
    if (picture.isEmpty())
        StatusPanel0->clear();
    else if (m_bits >= 1)
        StatusPanel0->setText(QString::asprintf("%dx%d %u-bit", width, height, m_bits));
    else
        StatusPanel0->setText(QString::asprintf("%dx%d", width, height));
    updateScrollPages();
}

// Client and frame differ by the window manager's frame.
QMargins TViewerForm1::frameMargins() const
{
    // Each side's distance between the client rectangle and the window manager's frame.
    return QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                    frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
}

QRect TViewerForm1::clientRoom() const
{
    // A window without a screen yet is fitted to the primary screen.
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return shown->availableGeometry().marginsRemoved(frameMargins());
}

void TViewerForm1::placeClient(const QSize &wanted, const QSize &client)
{
    // Kept so moveEvent can tell when the frame has changed since this fit.
    m_fittedFrame = frameMargins();
    // A window that fits stays where it is (or where the window manager puts it).
    const QRect room = clientRoom();
    QPoint topLeft = geometry().topLeft();
    // Only an axis whose wanted size overflows the room moves to the room's edge: wanted width
    // 2000 in a room of 1900 puts x at the left edge, while the height keeps its place if it fits.
    if (wanted.width() > room.width())
        topLeft.setX(room.left());
    if (wanted.height() > room.height())
        topLeft.setY(room.top());
    if (topLeft == geometry().topLeft())
        resize(client);
    else
        setGeometry(QRect(topLeft, client));
}

void TViewerForm1::updateScrollPages()
{
    // Each page is the visible client size, so the bars know how much of the picture shows.
    ScrollBox->HorzScrollBar()->SetPage(ScrollBox->ClientRect().width());
    ScrollBox->VertScrollBar()->SetPage(ScrollBox->ClientRect().height());
    ScrollBox->SetClientShape();
    placePaintBox();
}

void TViewerForm1::placePaintBox()
{
    const QSize visible = ScrollBox->Client()->size();
    // Centred only when smaller than the visible area minus the margin: box 640 in 800 gives x 80;
    // box 798 in 800 gives 0 and scrolls.
    const int x = PaintBox->width() < visible.width() - PictureMargin ? (visible.width() - PaintBox->width()) / 2 : 0;
    const int y =
        PaintBox->height() < visible.height() - PictureMargin ? (visible.height() - PaintBox->height()) / 2 : 0;
    // The scroll positions shift the box left and up, which shows the picture's later part.
    PaintBox->move(x - ScrollBox->HorzScrollBar()->Position(), y - ScrollBox->VertScrollBar()->Position());
}

void TViewerForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new window size changes the visible area, so the pages and centring follow.
    updateScrollPages();
}

void TViewerForm1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The window manager frames the window once it shows: a fit made without
    // that frame may reach past the screen.
    if (frameMargins() == m_fittedFrame)
        return;
    if (MediaWindow)
        fitMediaWindow();
    else
        layOut();
}

void TViewerForm1::applyEffect(const std::function<void(CBitmap &)> &effect, bool resizes)
{
    // Nothing happens for a movie, a decode under way or a failed picture.
    if (!m_bitmap)
        return;
    CWaitCursor wait;
    effect(*m_bitmap);
    // Rotations pass true: the dimensions change, so the window, ranges and status text are laid
    // out again.
    if (resizes)
        layOut();
    PaintBox->update();
    ScrollBox->Invalidate();
}

void TViewerForm1::FlipHorizontally1Click()
{
    applyEffect([](CBitmap &bitmap) { bitmap.HFlip(); });
}

void TViewerForm1::FlipVertically1Click()
{
    applyEffect([](CBitmap &bitmap) {
        // The rows are taken as 24-bit and padded to GetBytesNextLine, as in Monochrome1Click.
        ImgVertFlipBuf(bitmap.GetBits(), uint32_t(CBitmap::GetBytesNextLine(bitmap.Width(), 24)),
                       uint32_t(bitmap.Height()));
    });
}

void TViewerForm1::Negative1Click()
{
    applyEffect([](CBitmap &bitmap) { bitmap.Negate(); });
}

void TViewerForm1::Monochrome1Click()
{
    // The rows are padded: convert each, as the library takes unpadded pixels.
    applyEffect([](CBitmap &bitmap) {
        const size_t stride = size_t(CBitmap::GetBytesNextLine(bitmap.Width(), 24));
        for (int32_t row = 0; row < bitmap.Height(); ++row)
            ImgRGBToGrayScale24(bitmap.GetBits() + size_t(row) * stride, uint32_t(bitmap.Width()), 1);
    });
}

void TViewerForm1::Rotate901Click()
{
    applyEffect([](CBitmap &bitmap) { bitmap.Rotate(0); }, true);
}

void TViewerForm1::PresetAngle1Click()
{
    // The option holds ten-thousandths of a degree: 900000 gives 90 degrees; uncovered corners
    // take the button face colour.
    const double degrees = s_options->GetInt(TViewerOptions::RotationAngle) / 10000.0;
    applyEffect([degrees](CBitmap &bitmap) { bitmap.Rotate(degrees * RadiansPerDegree, GetSysColor(COLOR_BTNFACE)); },
                true);
}

void TViewerForm1::Blur1Click()
{
    const int level = s_options->GetInt(TViewerOptions::BlurLevel);
    applyEffect([level](CBitmap &bitmap) { bitmap.Blur(level); });
}

void TViewerForm1::Sharpen1Click()
{
    const int level = s_options->GetInt(TViewerOptions::SharpenLevel);
    applyEffect([level](CBitmap &bitmap) { bitmap.Sharpen(level); });
}

void TViewerForm1::brightnessContrast(double brightness, double contrast)
{
    applyEffect([=](CBitmap &bitmap) { bitmap.ApplyBrightnessContrast(brightness, contrast); });
}

void TViewerForm1::BrightnessUp1Click()
{
    // The option is a percentage: 10 gives +0.10, and BrightnessDown1Click passes -0.10.
    brightnessContrast(0.01 * s_options->GetInt(TViewerOptions::Brightness), 0);
}

void TViewerForm1::BrightnessDown1Click()
{
    brightnessContrast(-0.01 * s_options->GetInt(TViewerOptions::Brightness), 0);
}

void TViewerForm1::ContrastUp1Click()
{
    brightnessContrast(0, 0.01 * s_options->GetInt(TViewerOptions::Contrast));
}

void TViewerForm1::ContrastDown1Click()
{
    brightnessContrast(0, -0.01 * s_options->GetInt(TViewerOptions::Contrast));
}

void TViewerForm1::Reopen1Click()
{
    // Reloads from the file, so every unsaved effect is lost.
    ProcessMessages();
    loadStillPicture();
}

void TViewerForm1::Save1Click()
{
    // Writes back to the file shown, asking first because it exists.
    SaveToPath(m_path);
}

void TViewerForm1::SaveAs1Click()
{
    if (!m_bitmap)
        return;
    TSaveDialog dialog;
    dialog.Filter = CPicture::Filter(false).c_str();
    dialog.FilterIndex = CPicture::FilterIndexFromExt(m_path.GetExtPart());
    // Before any Save As, the picture's own folder.
    const QString saveFolder = s_options->GetString(TViewerOptions::SaveFolder);
    // Once a Save As has been accepted, later ones start in its folder, even in other viewers.
    dialog.InitialDir = saveFolder.isEmpty() ? m_path.GetDirPart().c_str() : saveFolder.toStdString();
    dialog.FileName = m_path.GetFilePart().c_str();
    if (!dialog.Execute(this))
        return;
    const CPath chosen(dialog.FileName.c_str());
    // Remembered as soon as the dialog is accepted, even if the save then fails or is declined.
    s_options->SetString(TViewerOptions::SaveFolder, chosen.GetDirPart().ToAnsiString());
    s_options->Save();
    const CPath path = SaveAsPath(chosen, dialog.FilterIndex);
    if (!SaveToPath(path))
        return;
    m_path = path;
    setWindowTitle((path.GetFilePart() + CaptionSuffix).ToAnsiString());
}

CPath TViewerForm1::SaveAsPath(const CPath &chosen, int filterIndex)
{
    // If the JPEG entry gives ".jpg": "a" becomes "a.jpg", "a.JPG" stays, and "a.png" becomes
    // "a.png.jpg".
    const CString ext = CPicture::ExtFromFilterIndex(filterIndex);
    // "a.JPG" under the JPEG entry is a JPEG already.
    if (ext.IsEmpty() || chosen.GetExtPart().CompareNoCase(ext) == 0)
        return chosen;
    return CPath(chosen + ext);
}

bool TViewerForm1::SaveToPath(const CPath &path)
{
    if (!m_bitmap)
        return false;
    if (path.GetFileExists()) {
        CString question;
        question.Format("Do you want to overwrite '%s'?", path.c_str());
        // A declined overwrite answers false without the error box.
        if (ShowMessageBox(question, QuestionBoxFlags) != IDYES)
            return false;
    }
    ProcessMessages();
    CWaitCursor wait;
    // GIF, TIFF and the metafiles have no writer here: their index selects none.
    const std::unique_ptr<CPicture> picture(CPicture::New(CPicture::FilterIndexFromExt(path.GetExtPart())));
    bool saved = false;
    if (picture) {
        if (auto *jpeg = dynamic_cast<CPictureJPG *>(picture.get())) {
            jpeg->quality = uint32_t(JpegOptions->JpegQuality());
            jpeg->progressive = JpegOptions->GetInt(TJpegOptions::Encoding) != 0;
        }
        unsigned width = 0, height = 0;
        // NewRGB reports the bitmap's size through width and height, which the writer needs beside
        // the buffer.
        picture->SetBuffer(m_bitmap->NewRGB(width, height));
        picture->width = width;
        picture->height = height;
        TProgressContext progress;
        // A null buffer counts as a failed save.
        saved = picture->buffer && picture->SaveToFile(path, progress);
    }
    if (!saved)
        ShowMessageBox("Error while saving image", ErrorBoxFlags);
    return saved;
}

void TViewerForm1::SetAsWallpaper1Click()
{
    if (!m_bitmap)
        return;
    const CPath path = WallpaperPath();
    // An empty path means no wallpaper file can be placed, and nothing is done.
    if (path.IsEmpty())
        return;
    if (!m_bitmap->WriteBMP(path)
        || !SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char *>(path.c_str()), SPIF_UPDATEINIFILE))
        return;
    // The hint shows only when both the BMP and the system setting were written.
    ShowMessageBox(WallpaperHint, MB_ICONINFORMATION | MB_OK);
}

void TViewerForm1::Settings1Click()
{
    // The options are those all viewers share, so a change reaches each of them.
    TViewerSettingsForm1::ShowSettings(this, *s_options);
}

void TViewerForm1::keyPressEvent(QKeyEvent *event)
{
    TMyNewScrollBar *horizontal = ScrollBox->HorzScrollBar();
    TMyNewScrollBar *vertical = ScrollBox->VertScrollBar();
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Left:
        horizontal->SetPosition(horizontal->Position() - 1);
        return;
    case Qt::Key_Right:
        horizontal->SetPosition(horizontal->Position() + 1);
        return;
    case Qt::Key_Home:
        // Home and End scroll sideways by a page step rather than to the ends.
        horizontal->SetPosition(horizontal->Position() - ScrollPageStep);
        return;
    case Qt::Key_End:
        horizontal->SetPosition(horizontal->Position() + ScrollPageStep);
        return;
    case Qt::Key_Up:
        vertical->SetPosition(vertical->Position() - 1);
        return;
    case Qt::Key_Down:
        vertical->SetPosition(vertical->Position() + 1);
        return;
    case Qt::Key_PageUp:
        vertical->SetPosition(vertical->Position() - ScrollPageStep);
        return;
    case Qt::Key_PageDown:
        vertical->SetPosition(vertical->Position() + ScrollPageStep);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TViewerForm1::dragEnterEvent(QDragEnterEvent *event)
{
    // Only thumbnail drags are taken here; files dropped from elsewhere come through DropFile1.
    if (TThumbnailDragObject::From(event->mimeData()))
        event->acceptProposedAction();
}

void TViewerForm1::dropEvent(QDropEvent *event)
{
    const TThumbnailDragObject *drag = TThumbnailDragObject::From(event->mimeData());
    if (!drag)
        return;
    const std::vector<TThumbnail *> thumbnails = drag->Thumbnails();
    // Only the first thumbnail opens; if it has no bitmap record the whole drop is refused.
    if (thumbnails.empty() || !thumbnails.front()->GetThumbBitmap())
        return;
    event->acceptProposedAction();
    OpenViewerFile(thumbnails.front()->GetThumbBitmap()->GetFullPath());
}
