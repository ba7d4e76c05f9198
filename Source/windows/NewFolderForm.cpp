/*
 * Asks for a new folder under a parent folder and creates it. The editable combo box holds the
 * recent-targets history and starts on the parent's path joined with NewFolderName. Every edit
 * recomputes the folder to create, shows it in the read-only field, and enables Create Folder only
 * for a legal name that does not exist yet. Ask runs the dialog and answers the created folder, or
 * an empty path on cancel. A short timer after showing selects just the name part of the text.
 */
#include "NewFolderForm.h"

#include "DialogParts.h"
#include "FolderBrowserForm.h"
#include "NamedControl.h"
#include "RecentTargets.h"

#include <Source/Glob.h>
#include <Source/engine/FileHandler.h>
#include <lib/WaitCursor.h>
#include <lib/controls/HistoryComboBox.h>

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// After the dialog is shown, when the combo box has settled its own selection.
constexpr int SelectNameDelayMs = 10;

TNewFolderForm1::TNewFolderForm1(QWidget *owner, const CPath &parent)
    : TModalForm1(owner)
    , GroupBox(NewControl<QGroupBox>(this, "GroupBox", QStringLiteral(" Name of new folder ")))
    , Combo(NewControl<THistoryComboBox>(GroupBox, "Combo"))
    , BrowseBtn(NewControl<QPushButton>(GroupBox, "BrowseBtn", QStringLiteral("&Browse...")))
    , FolderEdit(NewControl<QLineEdit>(this, "FolderEdit"))
    , ErrorLabel(NewControl<QLabel>(this, "ErrorLabel"))
    , OkButton(NewControl<QPushButton>(this, "OkButton", QStringLiteral("&Create Folder")))
    , CancelButton(NewControl<QPushButton>(this, "CancelButton", QStringLiteral("Cancel")))
    , DriveInfoButton(NewControl<QPushButton>(this, "DriveInfoButton", QStringLiteral("Drive &Info...")))
    , Timer1(NewControl<QTimer>(this, "Timer1"))
    , m_parent(parent)
{
    setObjectName(QStringLiteral("NewFolderForm1"));
    setWindowTitle(QStringLiteral("New Folder"));

    Combo->setEditable(true);
    Combo->setMinimumWidth(320);
    Combo->setInsertPolicy(QComboBox::NoInsert);
    FolderEdit->setReadOnly(true);
    FolderEdit->setFocusPolicy(Qt::NoFocus);
    QFont bold = ErrorLabel->font();
    bold.setBold(true);
    ErrorLabel->setFont(bold);
    OkButton->setDefault(true);
    Timer1->setSingleShot(true);
    Timer1->setInterval(SelectNameDelayMs);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(Combo, 1);
    nameRow->addWidget(BrowseBtn);
    auto *group = new QVBoxLayout(GroupBox);
    group->addLayout(nameRow);
    group->addWidget(FolderEdit);

    auto *left = new QVBoxLayout;
    left->addWidget(GroupBox);
    left->addWidget(ErrorLabel);
    left->addStretch(1);
    LayOutBesideButtonColumn(this, left, {OkButton, CancelButton}, DriveInfoButton);

    LoadRecentTargets(*Combo, false);
    const QString start = m_parent.AppendFileName(NewFolderName).ToAnsiString();
    Combo->setEditText(start);
    Combo->SelectItem(start);
    connect(Combo, &QComboBox::editTextChanged, this, &TNewFolderForm1::ComboChange);
    connect(BrowseBtn, &QPushButton::clicked, Combo, [this] { TFolderBrowserForm1::BrowseInto(Combo); });
    connect(OkButton, &QPushButton::clicked, this, &TNewFolderForm1::OkButtonClick);
    connect(DriveInfoButton, &QPushButton::clicked, this, &TNewFolderForm1::DriveInfoButtonClick);
    connect(Timer1, &QTimer::timeout, this, &TNewFolderForm1::Timer1Timer);
    SetButtonResult(CancelButton, mrCancel);
    // The starting text was set before editTextChanged was connected, so the preview, the error
    // and the button state are set here by hand.
    ComboChange();
}

CPath TNewFolderForm1::Ask(const CPath &parent)
{
    TNewFolderForm1 form(nullptr, parent);
    if (form.ShowModal() != mrOk)
        return CPath();
    return form.NewFolder();
}

// Finds where the name starts in text. When text begins with the parent's path and one backslash
// (case ignored), the name starts just past them; otherwise it starts at 0 and the whole text is
// the name. With parent C:\Pics, the text C:\pics\New gives 8 and D:\New gives 0.
int TNewFolderForm1::nameStart(const QString &text) const
{
    QString prefix = m_parent.ToAnsiString();
    if (!prefix.endsWith(u'\\'))
        prefix += u'\\';
    return text.startsWith(prefix, Qt::CaseInsensitive) ? int(prefix.size()) : 0;
}

void TNewFolderForm1::showEvent(QShowEvent *event)
{
    TModalForm1::showEvent(event);
    // The timer is single shot and is restarted on each showing, so it selects the name once per
    // show.
    Timer1->start();
}

void TNewFolderForm1::ComboChange()
{
    CWaitCursor wait;
    const QString text = Combo->currentText();
    const QString name = text.mid(nameStart(text));
    // Only a name that IsPlainFileName accepts becomes a folder under the parent. Anything else
    // leaves m_newFolder empty, which the checks below report as Illegal Name.
    m_newFolder = IsPlainFileName(CString(name)) ? m_parent.AppendFileName(CString(name)) : CPath();
    FolderEdit->setText(m_newFolder.ToAnsiString());

    QString error;
    if (m_newFolder.IsEmpty())
        error = QStringLiteral("Illegal Name");
    else if (m_newFolder.GetDirectoryExists())
        error = QStringLiteral("Folder Exists");
    ErrorLabel->setText(error);
    OkButton->setEnabled(error.isEmpty());
}

void TNewFolderForm1::OkButtonClick()
{
    // The folder is created here, before the dialog closes. On failure CreateTargetFolder has
    // already shown an error, and the dialog stays open.
    if (!CreateTargetFolder(m_newFolder))
        return;
    // Only a created folder joins the history. The history is saved at once, without the selection
    // and without first erasing the stored entries.
    Combo->AddToHistory(m_newFolder.ToAnsiString(), false);
    SaveRecentTargets(*Combo, false, false);
    SetModalResult(mrOk);
}

void TNewFolderForm1::DriveInfoButtonClick()
{
    ShowDriveInfo(m_parent);
}

// Typing then replaces the name and keeps the parent's path.
void TNewFolderForm1::Timer1Timer()
{
    const QString text = Combo->currentText();
    const int start = nameStart(text);
    // The selection runs from the end of the parent's prefix to the end of the text: with
    // C:\Pics\New Folder, it covers characters 8 onward.
    Combo->lineEdit()->setSelection(start, int(text.size()) - start);
}
