/*
 * Runs the target folder dialog of a copy or move. The editable history combo holds the folder,
 * and each edit runs ComboChange, which relabels OK as "&Create Folder" when the typed folder is
 * missing and then calls EstimateSpace. EstimateSpace totals the files in whole clusters of the
 * target drive through spaceNeeded, and asks driveProblem whether that drive is unavailable,
 * write-protected or too full; a share gets a label instead of that check. OK creates a missing
 * folder, records it among the recent targets and closes with mrOk, which Choose turns into the
 * chosen folder.
 */
#include "TargetForm.h"

#include "DialogParts.h"
#include "FolderBrowserForm.h"
#include "NamedControl.h"
#include "RecentTargets.h"
#include "StartFolder.h"

#include <Source/Glob.h>
#include <Source/engine/EngineGlobals.h>
#include <lib/Drive.h>
#include <lib/WaitCursor.h>
#include <lib/controls/HistoryComboBox.h>
#include <platform/FileFind.h>
#include <platform/StringList.h>

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// What the files take on the target drive; 64 bits throughout, since a few
// large files pass 4 GB.
struct SpaceNeed
{
    // Shown in SizeMemo; counts files that a move within the drive leaves where they are.
    uint64_t totalBytes = 0;       // every file, in whole clusters
    uint64_t neededClusters = 0;   // those that must fit: a move within the drive takes none
    int count = 0;
};

} // namespace

// The file's size in bytes; 0 when it is not found.
static uint64_t fileBytes(const CPath &path)
{
    // FindFirstFileA reads the size from the directory entry without opening the file; the handle
    // is closed only when the search found it.
    WIN32_FIND_DATAA found;
    const HANDLE find = FindFirstFileA(path, &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(find);
    // Joins the two 32-bit halves: high 1 and low 5 give 4,294,967,301 bytes.
    return uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
}

// targetDrive: the target's drive letter, upper case; 0 for a share.
static SpaceNeed spaceNeeded(const TStrings *files, bool copy, char targetDrive, uint64_t clusterBytes)
{
    SpaceNeed need;
    // A null list skips the loop, leaving count 0, so EstimateSpace prints no size.
    for (int i = 0; files && i < files->Count(); ++i) {
        const CPath file{CString((*files)[i])};
        const uint64_t bytes = fileBytes(file);
        // Rounds up to whole clusters: 5,000 bytes with 4,096-byte clusters give 1 + 1 = 2
        // clusters, 8,192 bytes; an empty or missing file takes none.
        const uint64_t clusters = bytes / clusterBytes + (bytes % clusterBytes != 0);
        // A move whose file already has the target's drive letter is left out of the clusters that
        // must fit; a copy always needs them.
        if (copy || file.GetDriveLetter() != targetDrive)
            need.neededClusters += clusters;
        need.totalBytes += clusters * clusterBytes;
        ++need.count;
    }
    return need;
}

static uint64_t clusterBytesOf(const CDrive &drive)
{
    const uint64_t bytes = uint64_t(drive.bytesPerSector) * drive.sectorsPerCluster;
    // A drive that reports no sector or cluster size counts as 1-byte clusters, so the divisions
    // in spaceNeeded and driveProblem never divide by zero.
    return bytes ? bytes : 1;
}

// Why the files cannot go to target on drive; empty when they can.
static CString driveProblem(const CDrive &drive, const CPath &target, const SpaceNeed &need)
{
    CString text;
    // Checks in order and reports only the first that fails; space is weighed only on a drive that
    // is present, ready and writable.
    if (!drive.exists || !drive.ready)
        text.Format("Drive %c is unavailable", drive.letter);
    else if (IsWriteProtected(target))
        text.Format("Drive %c is write-protected", drive.letter);
    else if (drive.freeBytes / clusterBytesOf(drive) < need.neededClusters)
        text.Format("Insufficient space on drive %c", drive.letter);
    return text;
}

TTargetForm1::TTargetForm1(QWidget *owner, const TargetFolderRequest &request, const CPath &startFolder)
    : TModalForm1(owner)
    , GroupBox(NewControl<QGroupBox>(this, "GroupBox", request.folderLabel.ToAnsiString()))
    , Combo(NewControl<THistoryComboBox>(GroupBox, "Combo"))
    , BrowseBtn(NewControl<QPushButton>(GroupBox, "BrowseBtn", QStringLiteral("&Browse...")))
    , TargetIcon(NewControl<QLabel>(this, "TargetIcon"))
    , DriveLabel(NewControl<QLabel>(this, "DriveLabel"))
    , ShareLabel(NewControl<QLabel>(this, "ShareLabel",
                                    QStringLiteral("Unable to determine if the target has sufficient free space")))
    , SizeMemo(NewControl<QPlainTextEdit>(this, "SizeMemo"))
    , OkButton(NewControl<QPushButton>(this, "OkButton", request.actionCaption.ToAnsiString()))
    , CancelButton(NewControl<QPushButton>(this, "CancelButton", QStringLiteral("Cancel")))
    , HelpButton(NewHelpButton("HelpButton"))
    , DriveInfoButton(NewControl<QPushButton>(this, "DriveInfoButton", QStringLiteral("Drive &Info...")))
    , m_files(request.files)
    , m_copy(request.copy)
    , m_okCaption(request.actionCaption)
{
    setObjectName(QStringLiteral("TargetForm1"));
    setWindowTitle(request.caption.ToAnsiString());

    Combo->setEditable(true);
    Combo->setMinimumWidth(320);
    Combo->setInsertPolicy(QComboBox::NoInsert);
    OkButton->setDefault(true);
    TargetIcon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(32, 32));
    TargetIcon->setAlignment(Qt::AlignTop);
    QFont bold = DriveLabel->font();
    bold.setBold(true);
    DriveLabel->setFont(bold);
    SizeMemo->setReadOnly(true);
    SizeMemo->setFrameStyle(QFrame::NoFrame);
    SizeMemo->viewport()->setAutoFillBackground(false);
    SizeMemo->setFixedHeight(SizeMemo->fontMetrics().lineSpacing() * 2 + 8);
    SizeMemo->setFocusPolicy(Qt::NoFocus);

    auto *folderRow = new QHBoxLayout(GroupBox);
    folderRow->addWidget(Combo, 1);
    folderRow->addWidget(BrowseBtn);

    auto *estimate = new QVBoxLayout;
    estimate->addWidget(DriveLabel);
    estimate->addWidget(ShareLabel);
    estimate->addWidget(SizeMemo);
    estimate->addStretch(1);
    auto *details = new QHBoxLayout;
    details->addWidget(TargetIcon, 0, Qt::AlignTop);
    details->addLayout(estimate, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(GroupBox);
    left->addLayout(details, 1);
    LayOutBesideButtonColumn(this, left, {OkButton, CancelButton, HelpButton}, DriveInfoButton);

    LoadRecentTargets(*Combo, true);
    // An empty startFolder leaves the combo as LoadRecentTargets filled it.
    if (!startFolder.IsEmpty()) {
        Combo->setEditText(startFolder.ToAnsiString());
        Combo->SelectItem(startFolder.ToAnsiString());
    }
    // Connected after the start text is set, so setting it does not run ComboChange; it runs once
    // explicitly at the end instead.
    connect(Combo, &QComboBox::editTextChanged, this, &TTargetForm1::ComboChange);
    connect(BrowseBtn, &QPushButton::clicked, Combo, [this] { TFolderBrowserForm1::BrowseInto(Combo); });
    connect(OkButton, &QPushButton::clicked, this, &TTargetForm1::OkButtonClick);
    connect(DriveInfoButton, &QPushButton::clicked, this, &TTargetForm1::DriveInfoButtonClick);
    // Only Cancel closes directly; OK closes through OkButtonClick, once the folder exists.
    SetButtonResult(CancelButton, mrCancel);
    ComboChange();
}

bool TTargetForm1::Choose(const TargetFolderRequest &request, CPath &folder)
{
    TTargetForm1 form(nullptr, request, folder);
    // folder stays untouched unless the dialog ends with mrOk.
    if (form.ShowModal() != mrOk)
        return false;
    folder = form.Folder();
    return true;
}

CPath TTargetForm1::Folder() const
{
    // Parses the combo's current text on each call; nothing is cached, so every caller sees the
    // latest edit.
    return TypedFolder(Combo->currentText());
}

void TTargetForm1::setVisible(bool visible)
{
    TModalForm1::setVisible(visible);
    if (!visible)
        return;
    // After the dialog's own showing: typing takes the folder's place rather
    // than running on from its end.
    Combo->setFocus();
    Combo->lineEdit()->selectAll();
}

void TTargetForm1::ComboChange()
{
    // The existence check and the size of every file touch the disk, which can take a while.
    CWaitCursor wait;
    const CPath folder = Folder();
    // An empty folder is not called missing, so OK keeps its own caption.
    const bool missing = !folder.IsEmpty() && !folder.GetDirectoryExists();
    OkButton->setText(missing ? QStringLiteral("&Create Folder") : m_okCaption.ToAnsiString());
    EstimateSpace();
}

void TTargetForm1::EstimateSpace()
{
    const CPath folder = Folder();
    // A folder that is not absolute cannot be placed on a drive: OK is disabled and only "Invalid
    // Folder" shows.
    const bool valid = folder.GetIsAbsolute();
    const bool shared = valid && folder.GetIsShared();
    DriveLabel->clear();
    SizeMemo->clear();
    DriveLabel->setVisible(!shared);
    ShareLabel->setVisible(shared);
    OkButton->setEnabled(valid);
    if (!valid) {
        DriveLabel->setText(QStringLiteral("Invalid Folder"));
        return;
    }

    SpaceNeed need;
    if (shared) {
        // A share's cluster size and free space are unknown: 1-byte clusters make totalBytes the
        // plain sum of the sizes, and no problem is looked for.
        need = spaceNeeded(m_files, m_copy, 0, 1);
    } else {
        const CDrive drive = DriveTable->GetDrive(folder.GetDriveLetter());
        need = spaceNeeded(m_files, m_copy, drive.letter, clusterBytesOf(drive));
        // An empty text when nothing is wrong leaves DriveLabel blank.
        DriveLabel->setText(driveProblem(drive, folder, need).ToAnsiString());
    }
    if (need.count == 0)
        return;
    CString size;
    size.FormatFileSize(need.totalBytes);
    CString text;
    // One file reads "1 image", three read "3 images".
    text.Format("%s required at destination for %d image%s", size.c_str(), need.count, need.count == 1 ? "" : "s");
    SizeMemo->setPlainText(text.ToAnsiString());
}

void TTargetForm1::OkButtonClick()
{
    const CPath folder = Folder();
    // When the folder cannot be created the dialog stays open, with nothing added to the history.
    if (!folder.GetDirectoryExists() && !CreateTargetFolder(folder))
        return;
    Combo->AddToHistory(folder.ToAnsiString(), true);
    SaveRecentTargets(*Combo, true, true);
    SetModalResult(mrOk);
}

void TTargetForm1::DriveInfoButtonClick()
{
    ShowDriveInfo(Folder());
    // Refreshes the estimate with the drive's figures once the drive info box has closed.
    EstimateSpace();
}
