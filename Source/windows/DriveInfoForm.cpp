/*
 * A modal dialog that shows one drive's details, chosen from a combo of the drive table's letters:
 * a text listing, a pie of used against fillable space, and size labels. fillInfo is the single
 * refresh path. It reads the drive from DriveTable, stores used and fillable bytes for the pie,
 * rewrites labels and memo, and hands the type icons on. The combo, the Update button, F5 and each
 * show all call it. The two legend panels hold the pie colours, which are loaded from
 * ProgramOptions on show, saved on hide, and changed by left click or context menu. The pie is
 * painted from the form's event filter.
 */
#include "DriveInfoForm.h"

#include <Source/Glob.h>
#include <Source/engine/EngineGlobals.h>
#include <Source/engine/ZiloOptions.h>
#include <lib/Drive.h>
#include <lib/Shell.h>
#include <lib/WaitCursor.h>
#include <platform/Drives.h>
#include <platform/SystemMetrics.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <optional>

// The memo's height is set to show exactly this many lines; an available drive's listing has this
// many, and an unavailable one is padded to it.
static constexpr int MemoLineCount = 13;
static constexpr int MemoLineChars = 34;      // "Volume serial #: 1234ABCD" with room to spare
static constexpr int PieSide = 120;
static constexpr int PieShadowOffset = 4;
// The colour constants are COLORREF values, turned into QColor through ColourFromColorRef.
static constexpr COLORREF PieShadowColour = 0x808080;
static constexpr COLORREF DefaultUsedColour = 0xFF0000;
static constexpr COLORREF DefaultFreeColour = 0xFF00FF;
static constexpr int ColourPanelSide = 14;
static constexpr int DriveIconSide = 32;

// The printf attribute lets the compiler check each call's arguments against its format.
static QString formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
static QString formatted(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CString text;
    text.FormatV(format, arguments);
    va_end(arguments);
    return text.ToAnsiString();
}

static CString fileSize(uint64_t bytes)
{
    CString text;
    text.FormatFileSize(bytes);
    return text;
}

// The space the user can fill: what is used and what is left to the user,
// as df's Use% counts it; the superuser's reserve is left out.
static uint64_t fillableBytes(const CDrive &drive)
{
    uint64_t fillable = 0;
    // On overflow the sum saturates at UINT64_MAX instead of wrapping to a small total, which
    // PercentText would report as Full.
    if (__builtin_add_overflow(drive.usedBytes, drive.freeBytes, &fillable))
        return UINT64_MAX;
    return fillable;
}

// The letter of the drive that path lies on; for a share, the letter of the
// drive mapped to it, or none.
static char driveLetterOf(const CPath &path)
{
    // A local path gives its own letter, upper-cased. A share's root is queried for its volume
    // serial, and the drive table is searched for a drive with that serial; no table, a failed
    // query or no match gives '\0'.
    if (!path.GetIsShared())
        return char(std::toupper(static_cast<unsigned char>(path.GetDriveLetter())));
    const CString root = path.GetDrivePart() + "\\";
    DWORD serial = 0;
    if (!DriveTable || !GetVolumeInformationA(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return '\0';
    const std::optional<CDrive> drive = DriveTable->DriveFromSerial(serial);
    return drive ? drive->letter : '\0';
}

TDriveInfoForm1::TDriveInfoForm1(QWidget *owner, const CPath &path)
    : TModalForm1(owner)
    , DriveCombo(new QComboBox(this))
    , Memo(new QPlainTextEdit(this))
    , PiePaintBox(new QWidget(this))
    , PercentLabel(new QLabel(this))
    , UsedSpaceLabel(new QLabel(this))
    , FreeSpaceLabel(new QLabel(this))
    , CapacityLabel(new QLabel(this))
    , UsedPanel(makeColourPanel("UsedPanel"))
    , FreePanel(makeColourPanel("FreePanel"))
    , CopyBtn(new QToolButton(this))
    , OpenFolderBtn(new QToolButton(this))
    , UpdateBtn(new QToolButton(this))
    , IconLocal(makeDriveIcon("IconLocal", "drive-harddisk", QStyle::SP_DriveHDIcon))
    , IconRemote(makeDriveIcon("IconRemote", "network-server", QStyle::SP_DriveNetIcon))
    , IconRemovable(makeDriveIcon("IconRemovable", "drive-removable-media", QStyle::SP_DriveFDIcon))
    , IconCDROM(makeDriveIcon("IconCDROM", "media-optical", QStyle::SP_DriveCDIcon))
    , IconRAM(makeDriveIcon("IconRAM", "media-flash", QStyle::SP_DriveHDIcon))
    , IconFloppy(makeDriveIcon("IconFloppy", "media-floppy", QStyle::SP_DriveFDIcon))
    , CloseBtn(new QPushButton("Close", this))
{
    // The panels and icons are built through member helpers in the initialiser list with this as
    // parent; no drive data is read until showEvent.
    CWaitCursor waitCursor;
    setObjectName("DriveInfoForm1");
    setWindowTitle("Drive Information");
    DriveCombo->setObjectName("DriveCombo");
    Memo->setObjectName("Memo");
    PiePaintBox->setObjectName("PiePaintBox");
    PercentLabel->setObjectName("PercentLabel");
    UsedSpaceLabel->setObjectName("UsedSpaceLabel");
    FreeSpaceLabel->setObjectName("FreeSpaceLabel");
    CapacityLabel->setObjectName("CapacityLabel");
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setDefault(true);
    SetButtonResult(CloseBtn, mrOk);

    const struct
    {
        QToolButton *button;
        const char *name;
        const char *text;
        const char *hint;
        const char *themeIcon;
        QStyle::StandardPixmap standardIcon;
    } tools[] = {
        {CopyBtn, "CopyBtn", "Copy", "Copies all the displayed information to the clipboard", "edit-copy",
         QStyle::SP_FileDialogDetailedView},
        {OpenFolderBtn, "OpenFolderBtn", "Open Folder", "Opens an explorer window on this drive.", "folder-open",
         QStyle::SP_DirOpenIcon},
        {UpdateBtn, "UpdateBtn", "Update", "Updates the drive information", "view-refresh", QStyle::SP_BrowserReload},
    };
    for (const auto &tool : tools) {
        tool.button->setObjectName(tool.name);
        tool.button->setText(tool.text);
        tool.button->setToolTip(tool.hint);
        tool.button->setIcon(QIcon::fromTheme(tool.themeIcon, style()->standardIcon(tool.standardIcon)));
        tool.button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tool.button->setAutoRaise(true);
    }

    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics = Memo->fontMetrics();
    // Each side of the memo has a frame and a document margin, so the doubled sum is added to both
    // width and height.
    const int memoMargins = 2 * (Memo->frameWidth() + int(Memo->document()->documentMargin()));
    Memo->setFixedSize(metrics.averageCharWidth() * MemoLineChars + memoMargins,
                       metrics.lineSpacing() * MemoLineCount + memoMargins);
    // MemoLineCount - 1 breaks give MemoLineCount empty lines until fillInfo writes the listing.
    Memo->setPlainText(QString(MemoLineCount - 1, u'\n'));
    PiePaintBox->setFixedSize(PieSide, PieSide);
    PiePaintBox->installEventFilter(this);
    PercentLabel->setAlignment(Qt::AlignCenter);

    auto *updateAction = new QAction("&Update", this);
    updateAction->setShortcut(Qt::Key_F5);
    addAction(updateAction);
    // With ActionsContextMenu the Update action also appears on the form's right-click menu, and
    // F5 works while any child of the window has focus.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    const CString letters = DriveTable ? DriveTable->GetDriveLetters(-2) : CString();
    for (int index = 0; index < letters.GetLength(); ++index)
        DriveCombo->addItem(QString(QChar::fromLatin1(letters.GetAt(index))) + ':');
    if (!path.IsEmpty())
        DriveCombo->setCurrentIndex(DriveCombo->findText(QString(QChar::fromLatin1(driveLetterOf(path))) + ':'));

    // The signals are connected only after the initial selection, so choosing it does not call
    // fillInfo; showEvent does the first fill.
    connect(DriveCombo, &QComboBox::currentIndexChanged, this, &TDriveInfoForm1::DriveComboChange);
    connect(UpdateBtn, &QToolButton::clicked, this, &TDriveInfoForm1::UpdateBtnClick);
    connect(updateAction, &QAction::triggered, this, &TDriveInfoForm1::UpdateBtnClick);
    connect(CopyBtn, &QToolButton::clicked, this, &TDriveInfoForm1::CopyBtnClick);
    connect(OpenFolderBtn, &QToolButton::clicked, this, &TDriveInfoForm1::OpenFolderBtnClick);

    auto *top = new QHBoxLayout;
    top->addWidget(DriveCombo);
    // All six icons start hidden; fillInfo passes them to ShowDriveTypeImages with each drive.
    for (QLabel *icon : {IconLocal, IconRemote, IconRemovable, IconCDROM, IconRAM, IconFloppy})
        top->addWidget(icon);
    top->addStretch();
    for (QToolButton *tool : {CopyBtn, OpenFolderBtn, UpdateBtn})
        top->addWidget(tool);

    auto *legend = new QGridLayout;
    const struct
    {
        QFrame *panel;
        const char *caption;
        QLabel *size;
    } rows[] = {{UsedPanel, "Used space:", UsedSpaceLabel}, {FreePanel, "Free space:", FreeSpaceLabel},
                {nullptr, "Capacity:", CapacityLabel}};
    for (int row = 0; row < 3; ++row) {
        // The capacity row has no colour panel, which leaves its first cell empty.
        if (rows[row].panel)
            legend->addWidget(rows[row].panel, row, 0);
        legend->addWidget(new QLabel(rows[row].caption, this), row, 1);
        rows[row].size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        legend->addWidget(rows[row].size, row, 2);
    }
    auto *space = new QVBoxLayout;
    space->addWidget(PiePaintBox, 0, Qt::AlignHCenter);
    space->addWidget(PercentLabel);
    space->addLayout(legend);
    space->addStretch();

    auto *middle = new QHBoxLayout;
    middle->addWidget(Memo);
    middle->addLayout(space);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CloseBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A left click on the panel, caught by the form's event filter, opens the colour chooser, and the
// right-click menu offers the chooser or the default colour. Auto-filling the background is what
// makes the palette colour set by setPanelColour visible.
QFrame *TDriveInfoForm1::makeColourPanel(const char *name)
{
    auto *panel = new QFrame(this);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setFixedSize(ColourPanelSide, ColourPanelSide);
    panel->setAutoFillBackground(true);
    panel->setCursor(Qt::PointingHandCursor);
    panel->setToolTip("Change Colour");
    panel->installEventFilter(this);
    auto *choose = new QAction("&Choose Colour...", panel);
    auto *byDefault = new QAction("&Default Colour", panel);
    connect(choose, &QAction::triggered, this, [this, panel] { ChooseColour(panel); });
    connect(byDefault, &QAction::triggered, this, [this, panel] { DefaultColour(panel); });
    panel->addActions({choose, byDefault});
    panel->setContextMenuPolicy(Qt::ActionsContextMenu);
    return panel;
}

// standardPixmap is an int cast back to QStyle::StandardPixmap; the label starts hidden.
QLabel *TDriveInfoForm1::makeDriveIcon(const char *name, const char *themeName, int standardPixmap)
{
    auto *icon = new QLabel(this);
    icon->setObjectName(name);
    const QIcon fallback = style()->standardIcon(QStyle::StandardPixmap(standardPixmap));
    icon->setPixmap(QIcon::fromTheme(themeName, fallback).pixmap(DriveIconSide, DriveIconSide));
    icon->hide();
    return icon;
}

void TDriveInfoForm1::ShowFor(const CPath &driveOrShare)
{
    TDriveInfoForm1 form(nullptr, driveOrShare);
    form.ShowModal();
}

// Gives no text for zero fillable space, "Empty" and "Full" for the two ends, and otherwise a
// whole percentage. Used 1 of 1000 is 0.1, rounded up to 1% full; 995 of 1000 is 99.5, which
// rounds up to 100 and is clamped to 99% full.
CString TDriveInfoForm1::PercentText(uint64_t used, uint64_t fillable)
{
    if (fillable == 0)
        return CString();
    if (used == 0)
        return "Empty";
    if (used >= fillable)
        return "Full";
    // Rounded up, as df rounds; neither end may be shown for a drive that is not there yet.
    const long double share = static_cast<long double>(used) * 100 / static_cast<long double>(fillable);
    const int percent = std::clamp(int(std::ceil(share)), 1, 99);
    CString text;
    text.Format("%d%% full", percent);
    return text;
}

QStringList TDriveInfoForm1::InfoLines(const CDrive &drive, bool writeProtected)
{
    QStringList lines;
    lines << formatted("Type: %s", drive.GetTypeString().c_str());
    // An unavailable drive lists only type and status, padded with blank lines to MemoLineCount;
    // an available one lists exactly MemoLineCount lines.
    if (!drive.IsAvailable())
        lines << "Status: Unavailable";
    else
        lines << (writeProtected ? "Status: Write-protected" : "Status: Available");
    if (!drive.IsAvailable()) {
        while (lines.size() < MemoLineCount)
            lines << QString();
        return lines;
    }
    const uint64_t used = drive.usedBytes;
    const CString label = drive.volumeLabel.IsEmpty() ? CString("(empty)") : drive.volumeLabel;
    lines << formatted("Label: %s", label.c_str());
    lines << formatted("File System: %s", drive.fileSystemName.c_str());
    lines << formatted("Volume serial #: %08X", drive.serialNumber);
    lines << formatted("Used space: %s (%s)", fileSize(used).c_str(), PercentText(used, fillableBytes(drive)).c_str());
    lines << formatted("Free space: %s", fileSize(drive.freeBytes).c_str());
    lines << formatted("Capacity: %s", fileSize(drive.totalBytes).c_str());
    // Counts are unsigned: a large drive has 2^31 clusters and more.
    lines << formatted("Free clusters: %u", drive.freeClusters);
    lines << formatted("Total clusters: %u", drive.totalClusters);
    lines << formatted("Bytes per sector: %u", drive.bytesPerSector);
    lines << formatted("Sectors per cluster: %u", drive.sectorsPerCluster);
    // The 1ull factor makes the product unsigned long long before either count is multiplied, so
    // it cannot wrap at the counts' own width.
    const unsigned long long clusterBytes = 1ull * drive.bytesPerSector * drive.sectorsPerCluster;
    lines << formatted("Bytes per cluster: %llu", clusterBytes);
    return lines;
}

char TDriveInfoForm1::selectedLetter() const
{
    const QString entry = DriveCombo->currentText();
    return entry.isEmpty() ? '\0' : entry.at(0).toLatin1();
}

void TDriveInfoForm1::fillInfo()
{
    // Without a drive table a default CDrive is shown; write protection is asked only of an
    // available drive.
    const CDrive drive = DriveTable ? DriveTable->GetDrive(selectedLetter()) : CDrive();
    const bool writeProtected = drive.IsAvailable() && IsDriveWriteProtected(CPath(drive.letter));
    m_fillable = fillableBytes(drive);
    m_used = drive.usedBytes;
    PercentLabel->setText(PercentText(m_used, m_fillable).ToAnsiString());
    UsedSpaceLabel->setText(fileSize(m_used).ToAnsiString());
    FreeSpaceLabel->setText(fileSize(drive.freeBytes).ToAnsiString());
    CapacityLabel->setText(fileSize(drive.totalBytes).ToAnsiString());
    Memo->setPlainText(InfoLines(drive, writeProtected).join(u'\n'));
    // Moving the cursor to the start scrolls the memo back to its first line.
    Memo->moveCursor(QTextCursor::Start);
    ShowDriveTypeImages(IconFloppy, IconRemovable, IconLocal, IconRemote, IconCDROM, IconRAM, drive);
    PiePaintBox->update();
}

void TDriveInfoForm1::DriveComboChange()
{
    fillInfo();
}

void TDriveInfoForm1::UpdateBtnClick()
{
    {
        // The inner scope ends the wait cursor once the table is re-read and the view refilled,
        // before focus returns to the combo.
        CWaitCursor waitCursor;
        if (DriveTable)
            DriveTable->Update();
        fillInfo();
    }
    DriveCombo->setFocus();
}

void TDriveInfoForm1::CopyBtnClick()
{
    // Select all and copy put the whole listing on the clipboard; moving the cursor to the start
    // clears the selection again.
    Memo->selectAll();
    Memo->copy();
    Memo->moveCursor(QTextCursor::Start);
}

void TDriveInfoForm1::OpenFolderBtnClick()
{
    const CPath root(selectedLetter());
    const int result = OpenDocument(root, "");
    // A result of -1 or OpenDocumentReported shows no message; any other result is turned into a
    // shell error message.
    if (result == -1 || result == OpenDocumentReported)
        return;
    ShowMessageBox(CString(TShell::GetErrorMessage(result)), ErrorBoxFlags);
}

void TDriveInfoForm1::setPanelColour(QFrame *panel, const QColor &colour)
{
    (panel == UsedPanel ? m_usedColour : m_freeColour) = colour;
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    PiePaintBox->update();
}

void TDriveInfoForm1::ChooseColour(QFrame *panel)
{
    const QColor colour = QColorDialog::getColor(panel->palette().color(QPalette::Window), this);
    // A cancelled chooser returns an invalid colour, which leaves the panel as it was.
    if (colour.isValid())
        setPanelColour(panel, colour);
}

void TDriveInfoForm1::DefaultColour(QFrame *panel)
{
    setPanelColour(panel, ColourFromColorRef(panel == UsedPanel ? DefaultUsedColour : DefaultFreeColour));
}

void TDriveInfoForm1::showEvent(QShowEvent *event)
{
    TModalForm1::showEvent(event);
    // The stored colours are loaded at each show, before the first fill.
    if (ProgramOptions) {
        setPanelColour(UsedPanel, ColourFromColorRef(COLORREF(ProgramOptions->GetInt(TProgramOptions::UsedDiskColour))));
        setPanelColour(FreePanel, ColourFromColorRef(COLORREF(ProgramOptions->GetInt(TProgramOptions::FreeDiskColour))));
    }
    fillInfo();
}

void TDriveInfoForm1::hideEvent(QHideEvent *event)
{
    TModalForm1::hideEvent(event);
    // Each hide writes both colours back and saves the options, so a colour chosen here persists;
    // with no ProgramOptions nothing is kept.
    if (!ProgramOptions)
        return;
    ProgramOptions->SetInt(TProgramOptions::UsedDiskColour, int32_t(ColorRefFromColour(m_usedColour)));
    ProgramOptions->SetInt(TProgramOptions::FreeDiskColour, int32_t(ColorRefFromColour(m_freeColour)));
    ProgramOptions->Save();
}

bool TDriveInfoForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Paint events on the pie box are consumed here, since paintPie does all of its drawing.
    if (watched == PiePaintBox && event->type() == QEvent::Paint) {
        paintPie();
        return true;
    }
    // Only a left-button release on either colour panel opens the chooser; the right button is
    // left to the panel's context menu.
    const bool panelClicked = (watched == UsedPanel || watched == FreePanel) &&
                              event->type() == QEvent::MouseButtonRelease &&
                              static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (panelClicked) {
        ChooseColour(static_cast<QFrame *>(watched));
        return true;
    }
    return TModalForm1::eventFilter(watched, event);
}

void TDriveInfoForm1::paintPie()
{
    QPainter painter(PiePaintBox);
    painter.setRenderHint(QPainter::Antialiasing);
    // Odd sides give the circle a centre pixel.
    const int width = PiePaintBox->width() * 95 / 100 | 1;
    const int height = PiePaintBox->height() * 95 / 100 | 1;
    const QRect circle((PiePaintBox->width() - width) / 2, (PiePaintBox->height() - height) / 2, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColourFromColorRef(PieShadowColour));
    // The shadow, shifted by PieShadowOffset, is drawn first so that the outlined free disc covers
    // all but its lower-right edge.
    painter.drawEllipse(circle.translated(PieShadowOffset, PieShadowOffset));
    painter.setPen(SysColour(COLOR_BTNTEXT));
    painter.setBrush(m_freeColour);
    painter.drawEllipse(circle);
    // An empty drive, or one with no fillable space, shows only the free disc.
    if (m_fillable == 0 || m_used == 0)
        return;
    painter.setBrush(m_usedColour);
    // A full drive gets a whole used disc drawn over the free one.
    if (m_used >= m_fillable) {
        painter.drawEllipse(circle);
        return;
    }
    // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
    const int span = int(std::lround(static_cast<long double>(m_used) * 360 * 16 / static_cast<long double>(m_fillable)));
    painter.drawPie(circle, 0, span);
}
