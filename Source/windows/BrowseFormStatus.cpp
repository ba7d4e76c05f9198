// What the browse window shows of the folder's state: the status line, the
// selection, the progress and the information page; and its own messages.

#include "BrowseForm.h"

#include "BrowseShell.h"

#include <Source/Glob.h>
#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/ShortcutListView.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/ThumbProgressContext.h>
#include <Source/engine/ThumbSort.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/UserMessages.h>
#include <Source/engine/ZiloOptions.h>
#include <lib/Drive.h>
#include <lib/ProductInfo.h>
#include <lib/WaitCursor.h>
#include <lib/controls/DirectoryTreeView.h>
#include <lib/imaging/ImgLib.h>
#include <platform/SystemMetrics.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// Lists, in the order given and joined by ", ", the letters of the drives that have room for all
// the files. Each file is rounded up to whole clusters before the counts are summed: with
// 4096-byte clusters, files of 1 and 5000 bytes need 1 + 2 = 3 clusters, which fits a drive with 3
// free. An empty result means no drive fits.
CString CopyFitDrives(const std::vector<uint64_t> &fileSizes, const std::vector<CDrive> &drives)
{
    CString letters;
    for (const CDrive &drive : drives) {
        const uint64_t clusterSize = uint64_t(drive.bytesPerSector) * drive.sectorsPerCluster;
        // A drive that gave no geometry cannot be judged.
        if (!drive.exists || clusterSize == 0)
            continue;
        uint64_t clusters = 0;
        for (uint64_t size : fileSizes)
            clusters += (size + clusterSize - 1) / clusterSize;
        if (clusters > drive.freeClusters)
            continue;
        if (!letters.IsEmpty())
            letters += ", ";
        letters += CString(std::string(1, drive.letter).c_str());
    }
    return letters;
}

// Closing and device changes are handled here and answer 0; every other message goes to the
// session, whose result is returned.
LRESULT TBrowseForm1::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        close();
        return 0;
    case WM_DEVICECHANGE:
        WMDeviceChange();
        return 0;
    default:
        return m_session.Dispatch(message, wParam, lParam);
    }
}

// A device change can add or remove drives, so both the folder tree and the shortcut list are
// reloaded.
void TBrowseForm1::WMDeviceChange()
{
    rebuildTree();
    ShortcutList->Reload();
}

// Refreshes the thumbnail's size and hint, and scrolls it into view only while the AutoScroll
// option is on.
void TBrowseForm1::ShowThumbnail(TThumbnail *thumbnail)
{
    thumbnail->UpdateSizeAndHint();
    if (GeneralOptions->GetInt(TGeneralOptions::AutoScroll) != 0)
        ThumbBox->ScrollThumbnailInView(thumbnail);
}

void TBrowseForm1::ThumbnailChanged(TThumbnail *thumbnail)
{
    // A change that comes after the folder was left belongs to nobody here.
    if (!m_session.Context() || m_session.Context()->IsTerminated())
        return;
    ShowThumbnail(thumbnail);
    SetModified(true);
}

// Feeds the find-similar window a reference image only when exactly one thumbnail is selected and
// that window is open; a selected thumbnail with no bitmap record changes nothing.
void TBrowseForm1::UpdateSimilarReference()
{
    if (ThumbBox->SelectedCount() != 1)
        return;
    TToolForm *similar = BrowseCoordinator().ToolWindow(Tool::FindSimilar);
    if (!similar)
        return;
    if (CThumbBitmap *record = ThumbBox->GetSelected().front()->GetThumbBitmap())
        similar->SetReferenceImage(record->GetFullPath());
}

// ---- Status -------------------------------------------------------------------

void TBrowseForm1::SetStatus(const CString &text)
{
    m_statusText = text;
    // An empty text is replaced by a summary of the box, such as "1 image custom-sorted - size -
    // duration". The s is dropped only for a count of 1. A custom sort order is named even without
    // a folder, while any other order needs a shown folder and a non-blank description.
    if (text.IsEmpty()) {
        const int count = ThumbBox->Count();
        CString sorted;
        const int property = m_session.Options() ? m_session.Options()->GetInt(TFolderOptions::SortProperty) : -1;
        if (property == CThumbSort::CustomOrder) {
            sorted = "custom-sorted";
        } else if (!ShownFolder().IsEmpty()) {
            CString words;
            CString direction;
            CThumbSort(ShownFolder()).GetDescription(words, direction);
            if (!words.IsEmpty())
                sorted.Format("sorted by %s %s", words.c_str(), direction.c_str());
        }
        CString size;
        size.FormatFileSize(uint64_t(ThumbBox->GetTotalFileSize()));
        m_statusText.Format("%d image%s %s - %s - %s", count, count == 1 ? "" : "s", sorted.c_str(), size.c_str(),
                            FormatDuration(ThumbBox->GetTotalBuildTime()).c_str());
    }
    updateStatusPanel();
}

void TBrowseForm1::SetStatusHint(const CString &text)
{
    m_hintText = text;
    updateStatusPanel();
}

void TBrowseForm1::updateStatusPanel()
{
    // A hint, while one is set, hides the folder and status line; clearing it with an empty text
    // brings that line back. The folder gets " (RO)" when write-protected.
    if (!m_hintText.IsEmpty()) {
        StatusPanel->setText(m_hintText.ToAnsiString());
    } else {
        CString text;
        text.Format("%s%s - %s", ShownFolder().c_str(), m_writeProtected ? " (RO)" : "", m_statusText.c_str());
        StatusPanel->setText(text.ToAnsiString());
    }
    StatusPanel->repaint();
}

// Progress reaches the title only while the window is minimized; an empty text puts the folder
// title back.
void TBrowseForm1::SetTitleProgress(const CString &text)
{
    if (!(windowState() & Qt::WindowMinimized))
        return;
    setWindowTitle(text.IsEmpty() ? normalTitle() : text.ToAnsiString());
}

QString TBrowseForm1::normalTitle() const
{
    return CString(ShownFolder() + CaptionSuffix).ToAnsiString();
}

void TBrowseForm1::SetProgress(ProgressMode mode, int value)
{
    switch (mode) {
    case ProgressPosition:
        // Position and step are both clamped to the maximum: with a maximum of 10 at value 8, a
        // step of 5 gives 10.
        ProgressBar->setValue(std::min(value, ProgressBar->maximum()));
        break;
    case ProgressStep:
        ProgressBar->setValue(std::min(ProgressBar->value() + value, ProgressBar->maximum()));
        break;
    case ProgressMaximum:
        // Nothing to count leaves the bar empty, as a Windows bar is; Qt's
        // range 0..0 would be its busy bar, which never stops.
        ProgressBar->setRange(0, std::max(1, value));
        break;
    }
}

void TBrowseForm1::UpdateSelectionStatus()
{
    // Sizes are kept per file, not only as a total, because the drive fit rounds each file up to
    // whole clusters.
    std::vector<uint64_t> sizes;
    uint64_t total = 0;
    for (TThumbnail *thumbnail : ThumbBox->GetSelected()) {
        const uint64_t size = thumbnail->GetThumbBitmap()->GetHandler().GetSize();
        sizes.push_back(size);
        total += size;
    }
    CString formatted;
    formatted.FormatFileSize(total);
    CString text;
    text.Format("Selected: %d (%s) ", int(sizes.size()), formatted.c_str());
    // The fit is shown only for a non-empty selection with a drive table. All 26 letters are
    // offered, and CopyFitDrives skips those that do not exist. "drives" is plural when the letter
    // list holds a comma, that is, two or more letters.
    if (!sizes.empty() && DriveTable) {
        std::vector<CDrive> drives;
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            drives.push_back(DriveTable->GetDrive(letter));
        const CString letters = CopyFitDrives(sizes, drives);
        if (!letters.IsEmpty()) {
            CString fits;
            fits.Format("%s - Copy will fit on drive%s %s", text.c_str(), letters.Find(",") >= 0 ? "s" : "",
                        letters.c_str());
            text = fits;
        }
    }
    HintPanel->setText(text.ToAnsiString());
    HintPanel->setToolTip(text.ToAnsiString());
    // At least its own width, and never cut.
    const int needed = HintPanel->fontMetrics().horizontalAdvance(HintPanel->text()) + 2 * HintPanel->frameWidth() + 8;
    HintPanel->setFixedWidth(std::max(SelectionPanelWidth, needed));
}

// ---- Information page -------------------------------------------------------------

void TBrowseForm1::createInfoPage()
{
    // Built on the first Info1Click and kept. Every widget is a child of the page, which is a
    // child of RightPanel, so none is freed by hand. The Back button's object name is what
    // Info1Click uses to find it for focus.
    m_infoPage = new QWidget(RightPanel);
    m_infoPage->setObjectName(QStringLiteral("InfoPage"));
    auto *column = new QVBoxLayout(m_infoPage);
    auto *image = new QLabel(m_infoPage);
    image->setObjectName(QStringLiteral("InfoImage"));
    image->setText(QString::fromUtf8(ProductName));
    image->setAlignment(Qt::AlignCenter);
    QFont title = image->font();
    title.setPointSize(title.pointSize() * 2);
    title.setBold(true);
    image->setFont(title);
    auto *memo = new QTextEdit(m_infoPage);
    memo->setObjectName(QStringLiteral("InfoMemo"));
    memo->setReadOnly(true);
    memo->setPlainText(QStringLiteral("%1 %2\n%3\n\nReleased %4")
                           .arg(QString::fromUtf8(ProductName), QString::fromUtf8(ProductVersion),
                                QString::fromUtf8(CompanyName), QString::fromUtf8(ReleaseDate)));
    memo->setFixedSize(360, 120);
    std::string version;
    ImgGetVersion(&version);
    auto *library = new QLabel(QStringLiteral("Using imaging library %1").arg(QString::fromStdString(version)), m_infoPage);
    library->setObjectName(QStringLiteral("InfoLabel"));
    library->setAlignment(Qt::AlignCenter);
    auto *back = new QPushButton(QStringLiteral("&Back"), m_infoPage);
    back->setObjectName(QStringLiteral("InfoBackButton"));
    connect(back, &QPushButton::clicked, this, &TBrowseForm1::InfoImageClick);
    column->addWidget(image);
    column->addWidget(memo, 0, Qt::AlignHCenter);
    column->addWidget(library);
    column->addWidget(back, 0, Qt::AlignHCenter);
    m_infoPage->adjustSize();
}

// Swaps the thumbnails for the info page, centred from the panel's and page's current sizes, and
// tints the panel with the system info background; InfoImageClick undoes each step.
void TBrowseForm1::Info1Click()
{
    if (!m_infoPage)
        createInfoPage();
    ThumbBox->hide();
    QPalette palette = RightPanel->palette();
    palette.setColor(QPalette::Window, SysColour(COLOR_INFOBK));
    RightPanel->setPalette(palette);
    m_infoPage->move((RightPanel->width() - m_infoPage->width()) / 2, (RightPanel->height() - m_infoPage->height()) / 2);
    m_infoPage->show();
    m_infoPage->findChild<QPushButton *>(QStringLiteral("InfoBackButton"))->setFocus();
}

void TBrowseForm1::InfoImageClick()
{
    // Ignored when the page was never built or is already hidden, so the palette and thumb box are
    // restored only once.
    if (!m_infoPage || !m_infoPage->isVisible())
        return;
    m_infoPage->hide();
    RightPanel->setPalette(QPalette());
    ThumbBox->show();
}
