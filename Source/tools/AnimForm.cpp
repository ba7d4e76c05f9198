/*
 * Builds and runs the animation window, which steps through a list of thumbnail frames on a timer,
 * forwards or backwards, and shows the current frame centred in a paint box above a speed slider
 * and a three-panel status bar. Frames are kept as observers taken from each thumbnail. Every
 * change of frame goes through SetFrame, which clamps the index and calls redraw to refresh
 * command states, status text and the picture. Commands are QActions found by object name; each
 * one becomes a pop-up menu entry and, unless it is pop-up only, a toolbar button. The paint box's
 * events are handled in eventFilter, and the window's place is restored and saved only when the
 * program itself shows or hides the window.
 */
#include "AnimForm.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FileHandler.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/windows/WindowPlacement.h>
#include <lib/Helpers.h>
#include <lib/ProductInfo.h>
#include <lib/controls/AlignLayout.h>
#include <lib/controls/Dock.h>
#include <lib/controls/ToolbarButton.h>
#include <platform/MessageBox.h>

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// Indices of the four window-place entries in Options, in the order DefineOptions registers them
// in the constructor.
constexpr TWindowPlaceOptions AnimPlace{TAnimForm1::WindowX, TAnimForm1::WindowY, TAnimForm1::WindowWidth,
                                        TAnimForm1::WindowHeight};

// Section under which the window's settings are registered and stored.
const char AnimationSection[] = "Animation";
// Default window size, also used to centre the default position.
constexpr int DefaultWidth = 310;
constexpr int DefaultHeight = 252;

// A command: its object name, pop-up caption, hint and glyph; on the toolbar
// unless popupOnly.
struct TAnimCommand
{
    const char *name;
    const char *caption;
    const char *hint;
    // Toolbar icon; the pop-up-only entry passes SP_CustomBase and never reaches the toolbar.
    QStyle::StandardPixmap glyph;
    // Slot bound to the action's triggered signal; null for the commands whose lambdas are
    // connected after the loop in createCommands.
    void (TAnimForm1::*handler)();
    bool popupOnly = false;
};

} // namespace

TAnimForm1::TAnimForm1()
{
    setObjectName(QStringLiteral("AnimForm1"));
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Animation") + QString::fromUtf8(CaptionSuffix));
    // The default position centres the default size on the primary screen: on 1920x1080, X is
    // (1920-310)>>1 = 805 and Y is (1080-252)>>1 = 414.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    Options.SetRegistryKey(SettingsRoot);
    DefineOptions(Options, QString::fromLatin1(AnimationSection),
                  {{"Window X", (screen.width() - DefaultWidth) >> 1},
                   {"Window Y", (screen.height() - DefaultHeight) >> 1},
                   {"Window Width", DefaultWidth},
                   {"Window Height", DefaultHeight}});
    // Stored values replace the defaults before any control exists; the stored place itself is
    // applied later, in showEvent.
    Options.Load();
    createControls();
    createCommands();
    // Registers this window so that thumbnails which go are passed to RemoveThumbnail; the
    // destructor unregisters it.
    SetAnimationHooks(this);
    // There are no frames yet and m_frameIndex is -1, so this shows Empty and disables the
    // commands.
    redraw();
}

TAnimForm1::~TAnimForm1()
{
    // Unregisters only while the hooks still point at this window, so another registered window is
    // left in place.
    if (&Animation() == this)
        SetAnimationHooks(nullptr);
}

void TAnimForm1::createControls()
{
    auto *layout = new TAlignLayout(this);
    // The dock takes its place at the top of the layout.
    Dock1 = new TDock(this, dpTop);
    Dock1->setObjectName(QStringLiteral("Dock1"));

    PaintBox = new QWidget(this);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    // The frame paints every pixel: nothing is erased beneath it, so play never flickers.
    PaintBox->setAttribute(Qt::WA_OpaquePaintEvent);
    PaintBox->setAcceptDrops(true);
    // Drops and all other paint-box events come to eventFilter, which draws the frame and accepts
    // thumbnails.
    PaintBox->installEventFilter(this);

    // The speed bar lies over the paint box's bottom edge, right above the status bar.
    TrackBar = new QSlider(Qt::Horizontal, PaintBox);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    // Speed runs 0..100 and starts in the middle; once the bar moves, position 50 gives
    // (100-50)*3+1 = 151 ms.
    TrackBar->setRange(0, 100);
    TrackBar->setSingleStep(5);
    TrackBar->setPageStep(5);
    TrackBar->setValue(50);
    TrackBar->setToolTip(QStringLiteral("Speed"));

    auto *status = new QWidget(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto *panels = new QHBoxLayout(status);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(2);
    // Panel 0 shows the frame position, 1 the dimensions and 2 the file name; only the last one
    // stretches into spare width.
    for (int panel = 0; panel < 3; ++panel) {
        StatusPanels[panel] = new QLabel(status);
        StatusPanels[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        StatusPanels[panel]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels->addWidget(StatusPanels[panel], panel == 2 ? 1 : 0);
    }
    StatusPanels[0]->setMinimumWidth(70);
    StatusPanels[1]->setMinimumWidth(90);
    // Fixing the status bar's height leaves all vertical resizing to the paint box.
    status->setFixedHeight(status->sizeHint().height());
    layout->addWidget(status, alBottom);
    layout->addWidget(PaintBox, alClient);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TAnimForm1::Timer1Timer);
    // 1 ms at the right end, 301 ms at the left; the first 100 ms until the bar moves.
    connect(TrackBar, &QSlider::valueChanged, this,
            [this](int position) { Timer1->setInterval((100 - position) * 3 + 1); });
}

void TAnimForm1::createCommands()
{
    // Table order is the menu and toolbar order; the two entries without a handler get lambdas
    // after the loop.
    static const TAnimCommand commands[] = {
        {"FrameBackTool", "Frame Bac&k", "Frame Back|Shows the frame before.", QStyle::SP_ArrowLeft,
         &TAnimForm1::FrameBack},
        {"FrameAdvanceTool", "Frame A&dvance", "Frame Advance|Shows the next frame.", QStyle::SP_ArrowRight,
         &TAnimForm1::FrameAdvance},
        {"ReversePlayTool", "Re&verse Play", "Reverse Play|Plays the frames backwards.", QStyle::SP_MediaSeekBackward,
         &TAnimForm1::ReversePlay},
        {"StopTool", "Sto&p", "Stop|Stops playing.", QStyle::SP_MediaStop, &TAnimForm1::StopPlaying},
        {"PlayTool", "Pla&y", "Play|Plays the frames.", QStyle::SP_MediaPlay, &TAnimForm1::Play},
        {"OpenImageTool", "&Open Image", "Open Image|Opens the frame's image.", QStyle::SP_DialogOpenButton,
         &TAnimForm1::openImage},
        {"RemoveFrameTool", "&Remove Frame", "Remove Frame|Takes the frame out of the animation.",
         QStyle::SP_DialogCancelButton, nullptr},
        {"RemoveAllFramesTool", "Remove &All Frames", "Remove All Frames|Takes every frame out of the animation.",
         QStyle::SP_TrashIcon, &TAnimForm1::removeAllFrames},
        {"SaveAsMovieTool", "Save As &Movie...", "Save As Movie|Saves the frames as a movie.",
         QStyle::SP_DialogSaveButton, &TAnimForm1::saveAsMovie},
        {"RewindTool", "Re&wind", "Rewind|Shows the first frame.", QStyle::SP_MediaSkipBackward, nullptr},
        {"SelectThumbnail", "&Select Thumbnail", "", QStyle::SP_CustomBase, &TAnimForm1::selectThumbnail, true},
    };
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    for (const TAnimCommand &command : commands) {
        auto *action = new QAction(QString::fromLatin1(command.caption), this);
        action->setObjectName(QString::fromLatin1(command.name));
        PopupMenu->addAction(action);
        if (command.handler)
            connect(action, &QAction::triggered, this, command.handler);
    }
    // Removes only the first occurrence of the current frame's thumbnail; with no frames, Frame
    // gives null and RemoveThumbnail returns at once.
    connect(Command(QStringLiteral("RemoveFrameTool")), &QAction::triggered, this,
            [this] { RemoveThumbnail(Frame(m_frameIndex), false); });
    // With an empty list, SetFrame lowers 0 to -1.
    connect(Command(QStringLiteral("RewindTool")), &QAction::triggered, this, [this] { SetFrame(0); });
    for (const char *name : {"PlayTool", "StopTool", "ReversePlayTool"})
        Command(QString::fromLatin1(name))->setCheckable(true);
    // The window starts stopped, which matches the timer that has not been started.
    Command(QStringLiteral("StopTool"))->setChecked(true);

    // Bound once the actions are checkable, which puts their buttons in groups.
    Toolbar1 = new TDockToolbar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->SetCaption(QStringLiteral("Animation"));
    int groupIndex = 0;
    for (const TAnimCommand &command : commands) {
        // SelectThumbnail appears in the pop-up menu only.
        if (!command.popupOnly)
            AddToolbarEntry(Toolbar1, {command.name, Command(QString::fromLatin1(command.name)), command.hint, nullptr,
                                       command.glyph},
                            groupIndex);
    }
    LoopCheck = new QCheckBox(QStringLiteral("&Loop"), Toolbar1);
    LoopCheck->setObjectName(QStringLiteral("LoopCheck"));
    // With looping on, FrameAdvance and FrameBack wrap at the ends instead of stopping.
    LoopCheck->setChecked(true);
    LoopCheck->adjustSize();
    Toolbar1->ControlsChanged();
    Toolbar1->SetDockedTo(Dock1);
}

// ---- Frames --------------------------------------------------------------

void TAnimForm1::Animate(const std::vector<TThumbnail *> &thumbnails)
{
    // Play starts from frame 0 before the window is shown; showEvent then restores the stored
    // place.
    SetFrames(thumbnails);
    Play();
    show();
    raise();
    activateWindow();
}

void TAnimForm1::SetFrames(const std::vector<TThumbnail *> &thumbnails)
{
    // Frames hold the thumbnails' observers rather than raw pointers, and SetFrame(0) shows the
    // first frame, or -1 for an empty list.
    m_frames.clear();
    for (TThumbnail *thumbnail : thumbnails)
        m_frames.push_back(thumbnail->Observer());
    SetFrame(0);
}

TThumbnail *TAnimForm1::Frame(int index) const
{
    // Both -1 (no current frame) and indexes past the end give null, which callers treat as
    // nothing to show.
    return index >= 0 && index < FrameCount() ? m_frames[size_t(index)]->Thumbnail() : nullptr;
}

void TAnimForm1::SetFrame(int index)
{
    // Lowers only: with 5 frames SetFrame(7) gives 4, and with no frames any index gives -1.
    m_frameIndex = std::min(index, FrameCount() - 1);
    redraw();
}

void TAnimForm1::RemoveThumbnail(TThumbnail *thumbnail, bool all)
{
    if (!thumbnail)
        return;
    for (auto frame = m_frames.begin(); frame != m_frames.end();) {
        if ((*frame)->Thumbnail() != thumbnail) {
            ++frame;
            continue;
        }
        // erase returns the next element, so the scan goes on without skipping; SetFrame pulls the
        // index back inside the shorter list, e.g. 3 frames at index 2 losing the last leaves
        // index 1.
        frame = m_frames.erase(frame);
        SetFrame(m_frameIndex);
        if (!all)
            break;
    }
}

void TAnimForm1::dropThumbnails(const std::vector<TThumbnail *> &thumbnails)
{
    // An empty window has no current frame: the drop starts the list.
    const int index = std::max(m_frameIndex, 0);
    for (TThumbnail *thumbnail : thumbnails) {
        // Every thumbnail is inserted at the same index, so dropping A then B at index 2 gives
        // ..., B, A, old frame 2, and B is shown.
        m_frames.insert(m_frames.begin() + index, thumbnail->Observer());
        SetFrame(index);
    }
    // Focus comes to this window after a drop, so keys such as F4 reach it.
    activateWindow();
    setFocus();
}

void TAnimForm1::removeAllFrames()
{
    // Only an explicit Yes clears; any other answer keeps the frames.
    if (ShowMessageBox("Are you sure you want to remove all frames?", QuestionBoxFlags) == IDYES)
        SetFrames({});
}

// ---- Playing -------------------------------------------------------------

void TAnimForm1::Play()
{
    // Timer1Timer reads the direction on each tick.
    m_playReverse = false;
    Timer1->start();
    checkPlayTool(QStringLiteral("PlayTool"));
}

void TAnimForm1::ReversePlay()
{
    m_playReverse = true;
    Timer1->start();
    checkPlayTool(QStringLiteral("ReversePlayTool"));
}

void TAnimForm1::StopPlaying()
{
    Timer1->stop();
    checkPlayTool(QStringLiteral("StopTool"));
}

void TAnimForm1::checkPlayTool(const QString &checkedTool)
{
    for (const QString &tool : {QStringLiteral("PlayTool"), QStringLiteral("ReversePlayTool"), QStringLiteral("StopTool")})
        Command(tool)->setChecked(tool == checkedTool);
}

bool TAnimForm1::Playing() const
{
    // Play state is the timer's own state, so no separate flag has to be kept in step.
    return Timer1->isActive();
}

int TAnimForm1::TimerInterval() const
{
    return Timer1->interval();
}

void TAnimForm1::Timer1Timer()
{
    // With 0 or 1 frames there is nothing to step to, so the tools go back to Stop.
    if (FrameCount() < 2)
        StopPlaying();
    else if (m_playReverse)
        FrameBack();
    else
        FrameAdvance();
}

void TAnimForm1::FrameAdvance()
{
    // -1 means the list is empty; there is nothing to step.
    if (m_frameIndex < 0)
        return;
    // At the last frame, e.g. index 3 of 4, looping wraps to 0; otherwise play stops and the last
    // frame stays shown.
    if (m_frameIndex + 1 < FrameCount()) {
        SetFrame(m_frameIndex + 1);
    } else if (LoopCheck->isChecked()) {
        SetFrame(0);
    } else {
        StopPlaying();
        SetFrame(FrameCount() - 1);
    }
}

void TAnimForm1::FrameBack()
{
    if (m_frameIndex < 0)
        return;
    // Mirror of FrameAdvance: at frame 0, looping wraps to the last frame; otherwise play stops at
    // frame 0.
    if (m_frameIndex > 0) {
        SetFrame(m_frameIndex - 1);
    } else if (LoopCheck->isChecked()) {
        SetFrame(FrameCount() - 1);
    } else {
        StopPlaying();
        SetFrame(0);
    }
}

// ---- Commands ------------------------------------------------------------

QAction *TAnimForm1::Command(const QString &name) const
{
    // findChild searches the window's children by object name on every call.
    return findChild<QAction *>(name);
}

void TAnimForm1::UpdateCommandStates()
{
    enableCommands();
    // Runs on each tick; hiding once no browse window is left also stops play and saves the place
    // through hideEvent.
    if (isVisible() && Shell().BrowseWindows().empty())
        hide();
}

void TAnimForm1::enableCommands()
{
    // Every child action follows whether there are frames; Save As Movie also needs the movie
    // tool.
    const bool frames = !m_frames.empty();
    for (QAction *action : findChildren<QAction *>())
        action->setEnabled(frames);
    // The movie maker takes the frames once it is there.
    Command(QStringLiteral("SaveAsMovieTool"))->setEnabled(frames && ToolAvailable(Tool::Movie));
    LoopCheck->setEnabled(frames);
}

void TAnimForm1::openImage()
{
    // Does nothing without a current frame or when its thumbnail has no bitmap record.
    if (TThumbnail *thumbnail = Frame(m_frameIndex)) {
        if (CThumbBitmap *record = thumbnail->GetThumbBitmap())
            record->GetHandler().Open(OpenWith().firstApplication());
    }
}

void TAnimForm1::saveAsMovie()
{
    std::vector<TThumbnail *> frames;
    // Frames are passed in play order, starting at frame 0.
    for (int index = 0; index < FrameCount(); ++index)
        frames.push_back(Frame(index));
    RunToolOn(Tool::Movie, frames);
}

void TAnimForm1::selectThumbnail()
{
    // Nothing happens when there is no current frame.
    if (TThumbnail *thumbnail = Frame(m_frameIndex))
        thumbnail->SetSelected(true);
}

// ---- Showing -------------------------------------------------------------

void TAnimForm1::redraw()
{
    // Command states come first so that they match the frame list, then the status text, then a
    // repaint request that eventFilter serves later.
    enableCommands();
    updateStatus();
    PaintBox->update();
}

void TAnimForm1::updateStatus()
{
    TThumbnail *thumbnail = Frame(m_frameIndex);
    CThumbBitmap *record = thumbnail ? thumbnail->GetThumbBitmap() : nullptr;
    // With no frame, panel 0 reads Empty; a frame without a record still shows its position, but
    // with blank dimensions and name.
    if (!thumbnail) {
        StatusPanels[0]->setText(QStringLiteral("Empty"));
        StatusPanels[1]->clear();
        StatusPanels[2]->clear();
        return;
    }
    // The position is one-based: index 0 of 3 reads "1 of 3".
    StatusPanels[0]->setText(QStringLiteral("%1 of %2").arg(unsigned(m_frameIndex + 1)).arg(unsigned(FrameCount())));
    StatusPanels[1]->setText(record ? record->GetHandler().GetDimensionString().ToAnsiString() : QString());
    StatusPanels[2]->setText(record ? record->GetFullPath().GetFilePart().ToAnsiString() : QString());
}

void TAnimForm1::paintFrame()
{
    QPainter painter(PaintBox);
    painter.setPen(Qt::NoPen);
    // Everything the image does not cover is filled with the window colour, because the
    // opaque-paint attribute means nothing else clears it.
    painter.setBrush(palette().window());
    const CRect whole(0, 0, PaintBox->width(), PaintBox->height());
    TThumbnail *thumbnail = Frame(m_frameIndex);
    CThumbBitmap *record = thumbnail ? thumbnail->GetThumbBitmap() : nullptr;
    if (!record) {
        painter.drawRect(QRect(0, 0, PaintBox->width(), PaintBox->height()));
        return;
    }
    // Centred across the width and in the height left over after the speed bar and a 2-pixel gap:
    // a 100x80 image in a 300x240 box with a 20-pixel bar lands at x=100, y=(240-80-20-2)/2=69.
    const CSize size = record->GetThumbnailSize();
    const int x = (PaintBox->width() - size.cx) / 2;
    const int y = (PaintBox->height() - size.cy - TrackBar->height() - 2) / 2;
    // Only the area around the image is filled, so no pixel is painted twice.
    FillAround(&painter, whole, CRect(x, y, x + size.cx, y + size.cy));
    record->Draw(&painter, x, y);
}

void TAnimForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimized; only shows
    // made by the program restore the stored place.
    if (event->spontaneous())
        return;
    RestoreWindowPlace(*this, Options, AnimPlace);
    setFocus();
}

void TAnimForm1::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a hide made by the program stops play and saves the place and options; minimizing does
    // neither.
    if (event->spontaneous())
        return;
    StopPlaying();
    StoreWindowPlace(*this, Options, AnimPlace);
    Options.Save();
}

void TAnimForm1::keyPressEvent(QKeyEvent *event)
{
    // Plain F4 hides the window; with any modifier the key goes on to the base handler.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TAnimForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any other watched object go to the base filter.
    if (watched != PaintBox)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        // Returning true keeps QWidget's own painting from running for the paint box.
        paintFrame();
        return true;
    case QEvent::Resize: {
        // Keeps the speed bar along the paint box's bottom edge at its preferred height; returning
        // false lets the resize go on as usual.
        const int height = TrackBar->sizeHint().height();
        TrackBar->setGeometry(0, PaintBox->height() - height, PaintBox->width(), height);
        return false;
    }
    case QEvent::ContextMenu:
        // Command states are refreshed first, since the frames may have changed since the last
        // tick.
        UpdateCommandStates();
        PopupMenu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Only drags that carry this program's thumbnails are accepted; others fall through
        // unhandled. Enter and move events only accept, and the drop alone inserts frames.
        const TThumbnailDragObject *drag = TThumbnailDragObject::From(drop->mimeData());
        if (!drag)
            return false;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            dropThumbnails(drag->Thumbnails());
        return true;
    }
    default:
        return false;
    }
}
