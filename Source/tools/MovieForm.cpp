/*
 * Runs a modal dialog that chooses where a movie built from a set of frames is saved, and how:
 * thumbnails or full images as the source, optional compression through a temporary folder, a
 * comment and a frame rate. The constructor lays out the controls, restores the file history and
 * the stored movie options, and starts a 50 ms timer. TempEditChange caches three flags for the
 * temporary folder: whether it is absolute, whether it exists and whether it is write protected.
 * Each tick reads those flags, advances a size estimate a few frames at a time, compares the
 * estimate with free disk space and decides whether Save is enabled. Save stores the history and
 * the options and ends the dialog with OK, and Choose then hands the chosen path to its caller.
 */
#include "MovieForm.h"

#include "MakeMovie.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/windows/FolderBrowserForm.h>
#include <Source/windows/NamedControl.h>
#include <lib/Drive.h>
#include <lib/SafeRegIniFile.h>
#include <lib/controls/HistoryComboBox.h>
#include <lib/controls/MediaWindow.h>
#include <platform/FileDialog.h>
#include <platform/ProgramFolder.h>
#include <platform/Registry.h>

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {

// The constructor loads FileCombo's history from this section and value, and SaveButtonClick
// writes it back there, so both places must use the same pair.
const QString HistorySection = QStringLiteral("Movie");
const QString HistoryName = QStringLiteral("History");

// The space check's steps per tick, so that images are counted a few at a time.
constexpr int CheckStepsPerTick = 4;

// The rate typed, or 0 when it is no number above 0.
int typedRate(const QLineEdit *edit)
{
    bool number = false;
    // Surrounding spaces are trimmed first. "12" gives 12, while "0", "-5", "abc" and an empty
    // field all give 0.
    const int rate = edit->text().trimmed().toInt(&number);
    return number && rate > 0 ? rate : 0;
}

// Turns a byte count into readable size text through CString::FormatFileSize, for the free and
// required figures in the status line.
CString fileSize(uint64_t bytes)
{
    CString text;
    text.FormatFileSize(bytes);
    return text;
}

} // namespace

TMovieForm1::TMovieForm1(QWidget *owner, const CMovieFrames &frames)
    : TModalForm1(owner)
    , FileGroup(NewControl<QGroupBox>(this, "FileGroup", QStringLiteral("Movie &File")))
    , FileCombo(NewControl<THistoryComboBox>(FileGroup, "FileCombo"))
    , BrowseButton(NewControl<QPushButton>(FileGroup, "BrowseButton", QStringLiteral("&Browse...")))
    , SourceGroup(NewControl<QGroupBox>(this, "SourceGroup", QStringLiteral("Frames From")))
    , ThumbsRadio(NewControl<QRadioButton>(SourceGroup, "ThumbsRadio", QStringLiteral("&Thumbnails")))
    , ImagesRadio(NewControl<QRadioButton>(SourceGroup, "ImagesRadio", QStringLiteral("&Images")))
    , CompressCheck(NewControl<QCheckBox>(this, "CompressCheck", QStringLiteral("&Compress")))
    , TempGroup(NewControl<QGroupBox>(this, "TempGroup", QStringLiteral("T&emporary Folder")))
    , TempEdit(NewControl<QLineEdit>(TempGroup, "TempEdit"))
    , TempButton(NewControl<QPushButton>(TempGroup, "TempButton", QStringLiteral("B&rowse...")))
    , TempStatus(NewControl<QLabel>(TempGroup, "TempStatus"))
    , StatusSign(NewControl<QLabel>(TempGroup, "StatusSign"))
    , CommentLabel(NewControl<QLabel>(this, "CommentLabel", QStringLiteral("Co&mment:")))
    , CommentEdit(NewControl<QLineEdit>(this, "CommentEdit"))
    , RateLabel(NewControl<QLabel>(this, "RateLabel", QStringLiteral("Frames &Per Second:")))
    , RateEdit(NewControl<QLineEdit>(this, "RateEdit"))
    , PreviewPanel(NewControl<QFrame>(this, "PreviewPanel"))
    , Preview(NewControl<TMediaWindow>(PreviewPanel, "Preview"))
    , SaveButton(NewControl<QPushButton>(this, "SaveButton", QStringLiteral("&Save")))
    , CancelButton(NewControl<QPushButton>(this, "CancelButton", QStringLiteral("Cancel")))
    , HelpButton(NewHelpButton("HelpButton"))
    , Timer(new QTimer(this))
    , m_frames(frames)
{
    // Every control was already created as a child in the initializer list; the rest of the
    // constructor only arranges them, fills them from the settings and wires their signals.
    setObjectName(QStringLiteral("MovieForm1"));
    setWindowTitle(QStringLiteral("Save As Movie"));

    // With NoInsert, typing a name never adds it to the list. Only AddToHistory in SaveButtonClick
    // grows the history.
    FileCombo->setEditable(true);
    FileCombo->setInsertPolicy(QComboBox::NoInsert);
    FileCombo->setMinimumWidth(340);
    auto *fileRow = new QHBoxLayout(FileGroup);
    fileRow->addWidget(FileCombo, 1);
    fileRow->addWidget(BrowseButton);

    auto *sources = new QVBoxLayout(SourceGroup);
    sources->addWidget(ThumbsRadio);
    sources->addWidget(ImagesRadio);

    // CheckMovieTarget reads this width to size the icon pixmaps it sets, so the icons come out 16
    // by 16.
    StatusSign->setFixedSize(16, 16);
    // Plain text, so a path or message that holds markup characters is shown exactly as typed.
    TempStatus->setTextFormat(Qt::PlainText);
    TempStatus->setWordWrap(true);
    auto *tempLayout = new QGridLayout(TempGroup);
    tempLayout->addWidget(TempEdit, 0, 0, 1, 2);
    tempLayout->addWidget(TempButton, 0, 2);
    tempLayout->addWidget(StatusSign, 1, 0, Qt::AlignTop);
    tempLayout->addWidget(TempStatus, 1, 1, 1, 2);
    tempLayout->setColumnStretch(1, 1);

    CommentLabel->setBuddy(CommentEdit);
    RateLabel->setBuddy(RateEdit);
    CommentEdit->setMaxLength(63);   // as long as a stream's name may be
    // Four characters cap the typed rate at 9999. The width allows five zeros plus padding, so the
    // widest rate fits.
    RateEdit->setMaxLength(4);
    RateEdit->setFixedWidth(RateEdit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    auto *fields = new QGridLayout;
    fields->addWidget(CommentLabel, 0, 0);
    fields->addWidget(CommentEdit, 0, 1, 1, 2);
    fields->addWidget(RateLabel, 1, 0);
    fields->addWidget(RateEdit, 1, 1);
    // Only column 2 stretches. The rate edit keeps its fixed width, while the comment edit spans
    // columns 1 and 2 and takes the spare room.
    fields->setColumnStretch(2, 1);

    auto *frameRow = new QHBoxLayout;
    frameRow->addWidget(SourceGroup);
    frameRow->addWidget(CompressCheck, 0, Qt::AlignBottom);
    frameRow->addStretch(1);

    auto *left = new QVBoxLayout;
    left->addWidget(FileGroup);
    left->addLayout(frameRow);
    left->addWidget(TempGroup);
    left->addLayout(fields);
    left->addStretch(1);

    PreviewPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The panel is 4 px larger than the 160 by 120 preview placed at 2,2, which leaves a 2 px
    // border for the sunken frame.
    PreviewPanel->setFixedSize(164, 124);
    Preview->setGeometry(2, 2, 160, 120);
    Preview->SetControlBarVisible(false);
    SaveButton->setDefault(true);
    auto *right = new QVBoxLayout;
    right->addWidget(PreviewPanel);
    right->addSpacing(8);
    right->addWidget(SaveButton);
    right->addWidget(CancelButton);
    right->addWidget(HelpButton);
    right->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // If no history is stored, Untitled.avi in the program folder is added, so the combo never
    // starts empty.
    FileCombo->LoadState(*SettingsStore, HistorySection, HistoryName, false);
    if (FileCombo->count() == 0)
        FileCombo->AddToHistory(CPath(CString(ProgramFolder().c_str())).AppendFileName("Untitled.avi").ToAnsiString(),
                                false);
    FileCombo->setCurrentIndex(0);
    (MovieOptions->GetInt(TMovieOptions::Thumbs) ? ThumbsRadio : ImagesRadio)->setChecked(true);
    CompressCheck->setChecked(MovieOptions->GetInt(TMovieOptions::Compress) != 0);
    TempEdit->setText(MovieOptions->GetString(TMovieOptions::Temp));
    CommentEdit->setText(MovieOptions->GetString(TMovieOptions::Comment));
    // A stored rate of 0 is shown as "0". typedRate rejects it, so Save stays disabled until a
    // positive rate is typed.
    RateEdit->setText(QString::number(MovieOptions->GetInt(TMovieOptions::FramesPerSecond)));

    connect(BrowseButton, &QPushButton::clicked, this, &TMovieForm1::BrowseButtonClick);
    connect(TempButton, &QPushButton::clicked, this, &TMovieForm1::TempButtonClick);
    connect(TempEdit, &QLineEdit::textChanged, this, &TMovieForm1::TempEditChange);
    // The two radios are exclusive, so any switch toggles ThumbsRadio either on or off. Its signal
    // alone is enough to catch both directions.
    connect(ThumbsRadio, &QRadioButton::toggled, this, &TMovieForm1::SourceChange);
    connect(SaveButton, &QPushButton::clicked, this, &TMovieForm1::SaveButtonClick);
    // Cancel ends the dialog with mrCancel, and none of the saving code in SaveButtonClick runs.
    SetButtonResult(CancelButton, mrCancel);
    connect(Timer, &QTimer::timeout, this, &TMovieForm1::TimerTick);

    // Movie.avi from the program folder plays in the preview when it opens. If it does not open,
    // IsOpen stays false and TimerTick never tries to replay it.
    if (Preview->Open(CPath(CString(ProgramFolder().c_str())).AppendFileName("Movie.avi").ToAnsiString()))
        Preview->Play();
    // Fills the folder flags and runs one tick right away, so the status and the Save button are
    // correct before the first timer tick.
    TempEditChange();
    TimerTick();
    Timer->start(50);
}

TMovieForm1::~TMovieForm1() = default;

// The dialog lives on the stack for the length of one modal run. target is written only when the
// result is mrOk; after a cancel it is left unchanged.
bool TMovieForm1::Choose(const CMovieFrames &frames, CPath &target)
{
    TMovieForm1 form(nullptr, frames);
    if (form.ShowModal() != mrOk)
        return false;
    target = form.Target();
    return true;
}

// An empty or blank combo gives an empty path, which SaveEnabled refuses.
CPath TMovieForm1::Target() const
{
    return CPath(CString(FileCombo->currentText().trimmed()));
}

// The save dialog starts from the current target. If it is cancelled, the typed text stays, and
// focus returns to the combo either way.
void TMovieForm1::BrowseButtonClick()
{
    TSaveDialog dialog;
    dialog.Filter = "AVI files (*.avi)|*.avi|All files (*.*)|*.*||";
    dialog.DefaultExt = "avi";
    dialog.FileName = Target().c_str();
    dialog.Options = ofPathMustExist;
    if (dialog.Execute(this))
        FileCombo->setEditText(QString::fromStdString(dialog.FileName));
    FileCombo->setFocus();
}

void TMovieForm1::TempButtonClick()
{
    CPath folder(CString(TempEdit->text()));
    // Calling setText fires textChanged, which runs TempEditChange, so the cached folder flags
    // follow a folder picked here.
    if (TFolderBrowserForm1::Browse(folder))
        TempEdit->setText(folder.ToAnsiString());
    TempEdit->setFocus();
}

// Runs on every keystroke. Each flag requires the one before it, so a relative path leaves all
// three false and the drive is never queried.
void TMovieForm1::TempEditChange()
{
    const CPath folder(CString(TempEdit->text().trimmed()));
    m_tempAbsolute = folder.GetIsAbsolute();
    m_tempExists = m_tempAbsolute && folder.GetDirectoryExists();
    m_tempWriteProtected = m_tempExists && IsWriteProtected(folder);
}

// Restarts the estimate at frame 0 with a zero total, so CheckMovieTarget recounts it for the
// newly chosen source.
void TMovieForm1::SourceChange()
{
    m_estimate = 0;
    m_estimateIndex = 0;
}

// Too little free space only makes CheckMovieTarget show a warning; it does not enter this test.
bool TMovieForm1::SaveEnabled() const
{
    return m_tempExists && !m_tempWriteProtected && !Target().IsEmpty() && typedRate(RateEdit) > 0;
}

void TMovieForm1::TimerTick()
{
    // Every 50 ms. The temporary folder can be edited only while Compress is checked. After
    // CheckStepsPerTick size steps, an image source is counted at up to 80 frames per second.
    const bool compress = CompressCheck->isChecked();
    TempEdit->setEnabled(compress);
    TempButton->setEnabled(compress);
    for (int step = 0; step < CheckStepsPerTick; ++step)
        CheckMovieTarget();
    SaveButton->setEnabled(SaveEnabled());
    // Makes the preview loop: once the clip stops, it is rewound and played again.
    if (Preview->IsOpen() && !Preview->IsPlaying()) {
        Preview->Seek(0);
        Preview->Play();
    }
}

void TMovieForm1::CheckMovieTarget()
{
    // While the path is not absolute, the estimate does not advance and no status is shown.
    if (!m_tempAbsolute) {
        TempStatus->hide();
        StatusSign->clear();
        return;
    }
    const int count = m_frames.Count();
    // m_estimateIndex from 0 to count minus 1 means counting is still going; -1 means done. With
    // zero frames, 0 is not below 0, so the index goes straight to -1 and the estimate stays 0.
    if (m_estimateIndex >= 0 && m_estimateIndex < count) {
        if (ThumbsRadio->isChecked()) {
            const CSize size = m_frames.Record(0).GetThumbnailSize();
            // The thumbnail source is counted in one step from the first record's thumbnail size.
            // For example, 160 by 120 with 100 frames gives 160*120*100*3 = 5,760,000 bytes. The
            // 64-bit casts come before the multiply so large counts cannot overflow int.
            m_estimate = uint64_t(size.cx) * uint64_t(size.cy) * uint64_t(count) * 3;
            m_estimateIndex = -1;
        } else {
            const TImageHandler image = m_frames.Record(m_estimateIndex).GetHandler();
            // Negative sizes count as 0. Each image adds width times height times 3 bytes to the
            // running total.
            m_estimate += uint64_t(std::max(image.GetWidth(), 0)) * uint64_t(std::max(image.GetHeight(), 0)) * 3;
            if (++m_estimateIndex >= count)
                m_estimateIndex = -1;
        }
    } else {
        m_estimateIndex = -1;
    }

    const CPath folder(CString(TempEdit->text().trimmed()));
    bool freeKnown = false;
    uint64_t freeBytes = 0;
    // Free space is read only for a non-shared path, through its drive letter. A shared path or no
    // DriveTable leaves freeKnown false, so the status reads "Cannot get" and counts as a problem.
    if (!folder.GetIsShared() && DriveTable) {
        const CDrive drive = DriveTable->GetDrive(folder.GetDriveLetter());
        freeKnown = drive.IsAvailable();
        freeBytes = drive.freeBytes;
    }
    CString status;
    if (m_tempWriteProtected)
        status.Format("Drive %c: is write protected", folder.GetDriveLetter());
    else if (!m_tempExists)
        status = "Folder does not exist";
    else
        status.Format("%s available disk space - approx. %s required",
                      freeKnown ? fileSize(freeBytes).c_str() : "Cannot get", fileSize(m_estimate).c_str());
    // An estimate of 5,760,000 bytes against 5,000,000 free counts as a problem, so the text turns
    // bold and the sign shows a warning. While images are still being counted, a problem can
    // appear partway through.
    const bool problem = m_tempWriteProtected || !m_tempExists || !freeKnown || m_estimate >= freeBytes;
    TempStatus->setText(status.ToAnsiString());
    QFont font = TempStatus->font();
    font.setBold(problem);
    TempStatus->setFont(font);
    TempStatus->show();

    // The check mark appears only when counting is done with no problem. While counting goes on
    // without a problem, the previous pixmap stays.
    const int signSize = StatusSign->width();
    if (!CompressCheck->isChecked())
        StatusSign->clear();
    else if (problem)
        StatusSign->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(signSize, signSize));
    else if (m_estimateIndex < 0)
        StatusSign->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(signSize, signSize));
}

void TMovieForm1::SaveButtonClick()
{
    // The states may have changed since the last tick.
    TempEditChange();
    // Returning here leaves the dialog open with nothing saved.
    if (!SaveEnabled())
        return;
    const CPath target = Target();
    // Any answer other than Yes leaves the dialog open, so another name can be chosen.
    if (target.GetFileExists()) {
        CString question;
        question.Format("Do you want to overwrite '%s'?", target.c_str());
        if (ShowMessageBox(question, QuestionBoxFlags) != IDYES)
            return;
    }
    FileCombo->AddToHistory(target.ToAnsiString(), true);
    // A registry failure only shows a message. The movie options are still saved afterwards, and
    // the dialog still ends with OK.
    try {
        TSafeRegIniFile::Transaction transaction(*SettingsStore);
        FileCombo->SaveState(*SettingsStore, HistorySection, HistoryName, false);
        transaction.Commit();
    } catch (const ERegistryException &error) {
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
    }
    MovieOptions->SetInt(TMovieOptions::Thumbs, ThumbsRadio->isChecked() ? 1 : 0);
    MovieOptions->SetInt(TMovieOptions::Compress, CompressCheck->isChecked() ? 1 : 0);
    // SaveEnabled has already checked the rate, so the value stored here is above 0.
    MovieOptions->SetInt(TMovieOptions::FramesPerSecond, typedRate(RateEdit));
    MovieOptions->SetString(TMovieOptions::Temp, TempEdit->text().trimmed());
    MovieOptions->SetString(TMovieOptions::Comment, CommentEdit->text());
    MovieOptions->Save();
    SetModalResult(mrOk);
}
