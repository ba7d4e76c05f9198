/*
 * Builds the Disk page and keeps its special browse-file folder off any drive listed as never
 * written to. Both edits feed DiskFolderChange: it checks that the folder is absolute, which
 * CanAccept reports. When the folder's drive is in the write-protect list, it masks that letter
 * out with MaskDriveLetter and warns. Tick flashes the folder edit for as long as the warning is
 * up.
 */
#include "DiskPage.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/windows/FolderBrowserForm.h>
#include <lib/Path.h>
#include <platform/Drives.h>

#include <QDateTime>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

bool MaskDriveLetter(QString &letters, char drive)
{
    // For example letters "CdC" with drive 'c' become "?d?" and the answer is true; drive '1'
    // leaves the letters alone and answers false.
    const QChar letter = QChar::fromLatin1(drive).toUpper();
    if (letter < u'A' || letter > u'Z')
        return false;
    bool found = false;
    for (QChar &c : letters) {
        if (c.toUpper() != letter)
            continue;
        c = u'?';
        found = true;
    }
    return found;
}

TDiskPage::TDiskPage(QWidget *parent, TOptionControls &controls) : TOptionPage(parent, controls)
{
    auto *layout = new QVBoxLayout(this);
    auto *folderGroup = new QGroupBox(" Special browse-file folder ", this);
    folderGroup->setObjectName("SpecialFolderGroupBox");
    auto *folderLayout = new QVBoxLayout(folderGroup);
    auto *folderRow = new QHBoxLayout;
    SpecialBrowseFolderEdit = addEdit(folderGroup, "SpecialBrowseFolderEdit", OptionControl::SpecialBrowseFolderEdit);
    SpecialBrowseButton = pushButton(folderGroup, "SpecialBrowseButton", "&Browse...");
    folderRow->addWidget(SpecialBrowseFolderEdit, 1);
    folderRow->addWidget(SpecialBrowseButton);
    folderLayout->addLayout(folderRow);
    folderLayout->addWidget(label(folderGroup, "UseSpecialLabel", "Keep browse files in this folder:"));
    QRadioButton *always = radio(folderGroup, "AlwaysRadio", "Al&ways");
    QRadioButton *writeProtected =
        radio(folderGroup, "WriteProtectedRadio", "Only if the folder is on a write-protected &volume");
    QRadioButton *network =
        radio(folderGroup, "NetworkRadio", "If the folder is on the &network or a write-protected volume");
    for (QRadioButton *button : {always, writeProtected, network})
        folderLayout->addWidget(button);
    addChoice(OptionControl::SpecialBrowseFolderChoice, {always, writeProtected, network});
    layout->addWidget(folderGroup);

    auto *drives = new QGroupBox(" Drives ", this);
    drives->setObjectName("DrivesGroupBox");
    auto *drivesLayout = new QGridLayout(drives);
    auto *protectLabel = label(drives, "WriteProtectLabel", "Never wri&te to these drives:");
    WriteProtectEdit = addEdit(drives, "WriteProtectEdit", OptionControl::WriteProtectEdit);
    protectLabel->setBuddy(WriteProtectEdit);
    drivesLayout->addWidget(protectLabel, 0, 0);
    drivesLayout->addWidget(WriteProtectEdit, 0, 1);
    drivesLayout->addWidget(addCheck(drives, "FloppyACheckBox", "Enable floppy A:", OptionControl::FloppyACheckBox),
                            1, 0, 1, 2);
    drivesLayout->addWidget(addCheck(drives, "FloppyBCheckBox", "Enable floppy B:", OptionControl::FloppyBCheckBox),
                            2, 0, 1, 2);
    layout->addWidget(drives);
    layout->addStretch();

    connect(SpecialBrowseButton, &QPushButton::clicked, this, &TDiskPage::SpecialBrowseButtonClick);
    connect(SpecialBrowseFolderEdit, &QLineEdit::textChanged, this, &TDiskPage::DiskFolderChange);
    // textEdited fires only for the user's typing, not for setText, so this upper-casing does not
    // call itself again; the cursor is put back because setText moves it.
    connect(WriteProtectEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int cursor = WriteProtectEdit->cursorPosition();
            WriteProtectEdit->setText(text.toUpper());
            WriteProtectEdit->setCursorPosition(cursor);
        }
    });
    // textChanged fires for setText too, so a letter restored after a conflict also runs the
    // check.
    connect(WriteProtectEdit, &QLineEdit::textChanged, this, &TDiskPage::DiskFolderChange);
}

CString TDiskPage::GetSpecialBrowseFolder() const
{
    return CString(SpecialBrowseFolderEdit->text());
}

void TDiskPage::SetSpecialBrowseFolder(const CString &folder)
{
    SpecialBrowseFolderEdit->setText(folder.ToAnsiString());
}

void TDiskPage::SpecialBrowseButtonClick()
{
    CPath folder(GetSpecialBrowseFolder());
    // Putting the chosen folder in the edit fires textChanged, so it is checked like a typed one.
    if (TFolderBrowserForm1::Browse(folder))
        SetSpecialBrowseFolder(folder);
}

void TDiskPage::DiskFolderChange()
{
    // The guard stops the re-entry that setText on WriteProtectEdit below would cause through
    // textChanged, and ignores edits while the warning is up.
    if (m_conflictShown)
        return;
    const CPath folder(CString(SpecialBrowseFolderEdit->text().trimmed()));
    // Spaces are trimmed for this check only. A relative folder makes the page invalid for OK, yet
    // the change is still marked.
    m_specialFolderValid = folder.GetIsAbsolute();
    markChanged();
    if (!m_specialFolderValid)
        return;
    const char drive = folder.GetDriveLetter();
    QString letters = WriteProtectEdit->text();
    // For example folder D:\Browse with write-protect list "CD" leaves "C?" and warns about drive
    // D; a list without D ends the check here.
    if (!MaskDriveLetter(letters, drive))
        return;
    m_conflictShown = true;
    CString message;
    message.Format("You cannot %s drive %c because it is used for storing browse files", "write-protect",
                   QChar::fromLatin1(drive).toUpper().toLatin1());
    // The masked list is set only after the message box closes, and the folder edit's colour goes
    // back to the base colour because Tick may have left it red.
    ShowMessageBox(message, WarningBoxFlags);
    WriteProtectEdit->setText(letters);
    setEditColour(SpecialBrowseFolderEdit, palette().color(QPalette::Base));
    m_conflictShown = false;
}

void TDiskPage::UpdateEnabledStates(bool)
{
    // GetLogicalDrives sets bit 0 for A: and bit 1 for B:, so a floppy check box is enabled only
    // when that drive exists.
    const DWORD drives = GetLogicalDrives();
    m_controls.widget(OptionControl::FloppyACheckBox)->setEnabled((drives & 1) != 0);
    m_controls.widget(OptionControl::FloppyBCheckBox)->setEnabled((drives & 2) != 0);
}

void TDiskPage::Tick(int)
{
    if (!m_conflictShown)
        return;
    // Bit 0x400 of the millisecond clock flips every 1024 ms, so the edit alternates between red
    // and the base colour about once a second.
    const bool on = (QDateTime::currentMSecsSinceEpoch() & 0x400) != 0;
    setEditColour(SpecialBrowseFolderEdit, on ? QColor(Qt::red) : palette().color(QPalette::Base));
}
