/*
 * A modal folder chooser: a directory tree above a label that shows the chosen path, with OK and
 * Cancel buttons. The tree and the form stay in step through SetFolder, which the tree also
 * reaches through DirTreeViewChange, while m_fromTree keeps the form from setting the tree again.
 * Browse opens the dialog at a given folder, runs it, and saves the window's placement whatever
 * the answer. It writes the folder back only on OK. Placement is read from and written to the
 * settings store when one exists.
 */
#include "FolderBrowserForm.h"

#include <Source/engine/EngineGlobals.h>
#include <lib/SafeRegIniFile.h>
#include <lib/controls/DirectoryTreeView.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Settings section that holds the window's position and size.
static constexpr char PlacementSection[] = "Folder Browser";
static constexpr int DefaultWidth = 300;
static constexpr int DefaultHeight = 400;

TFolderBrowserForm1::TFolderBrowserForm1(QWidget *owner, const CPath &startFolder)
    : TModalForm1(owner)
    , DirTreeView(new TDirectoryTreeView(this))
    , Label1(new QLabel(this))
    , OKBtn(new QPushButton("OK", this))
    , CancelBtn(new QPushButton("Cancel", this))
{
    setObjectName("FolderBrowserForm1");
    setWindowTitle("Browse for Folder");
    DirTreeView->setObjectName("DirTreeView");
    Label1->setObjectName("Label1");
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OKBtn->setObjectName("OKBtn");
    CancelBtn->setObjectName("CancelBtn");
    OKBtn->setDefault(true);
    SetButtonResult(OKBtn, mrOk);
    SetButtonResult(CancelBtn, mrCancel);
    connect(DirTreeView, &TDirectoryTreeView::OnDirOpened, this,
            [this](const QString &path) { DirTreeViewChange(path); });
    connect(DirTreeView, &QTreeWidget::itemDoubleClicked, this, &TFolderBrowserForm1::DirTreeViewDblClick);

    // The buttons keep their places at the right edge as the window is sized.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DirTreeView, 1);
    layout->addWidget(Label1);
    layout->addLayout(buttons);

    readPlacement();
    SetFolder(startFolder);
}

// Returns true and changes folder only on OK, or on a double-click that accepts; on cancel folder
// is left as it was.
bool TFolderBrowserForm1::Browse(CPath &folder)
{
    TFolderBrowserForm1 form(nullptr, folder);
    const bool chosen = form.ShowModal() == mrOk;
    form.writePlacement();
    if (chosen)
        folder = form.Folder();
    return chosen;
}

// Starts from the combo's edit text and writes the chosen folder back into it; focus returns to
// the combo either way.
void TFolderBrowserForm1::BrowseInto(QComboBox *combo)
{
    CPath folder = CString(combo->currentText());
    if (Browse(folder))
        combo->setEditText(folder.ToAnsiString());
    combo->setFocus();
}

// Accepts only paths longer than two characters that start with "\\" or have ":\" at positions 1
// and 2. For example, "C:\" (length 3) passes, while "C:" (length 2) and "Network" fail.
bool TFolderBrowserForm1::IsValidFolder(const CPath &path)
{
    if (path.GetLength() <= 2)
        return false;
    const CString start = path.Left(3);
    return start.Left(2) == "\\\\" || start.Mid(1, 2) == ":\\";
}

// OK follows the validity of the path, so selecting a node that is no folder leaves OK disabled.
void TFolderBrowserForm1::SetFolder(const CPath &path)
{
    m_folder = path;
    Label1->setText(path.ToAnsiString());
    OKBtn->setEnabled(IsValidFolder(path));
    // The tree reports the folder it reaches, in its own spelling, through
    // DirTreeViewChange.
    if (!m_fromTree)
        DirTreeView->SetDirectory(path.ToAnsiString());
}

// m_fromTree is raised around the call so that SetFolder does not send back to the tree the path
// the tree has just reported.
void TFolderBrowserForm1::DirTreeViewChange(const QString &path)
{
    m_fromTree = true;
    SetFolder(CPath(CString(path)));
    m_fromTree = false;
}

// Accepting rests on IsValidFolder, through the OK button's enabled state.
void TFolderBrowserForm1::DirTreeViewDblClick()
{
    // A node that is no folder (the computer, the network) only opens.
    if (OKBtn->isEnabled())
        SetModalResult(mrOk);
}

// By default the window sits an eighth of the primary screen in from its top left corner, at 300
// by 400; on a 1920 by 1080 screen that is (240, 135), and with no primary screen it is (0, 0).
// Each stored value overrides its own default.
void TFolderBrowserForm1::readPlacement()
{
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();
    int x = screen.width() / 8, y = screen.height() / 8, width = DefaultWidth, height = DefaultHeight;
    if (SettingsStore) {
        x = SettingsStore->ReadInteger(PlacementSection, "Window X", x);
        y = SettingsStore->ReadInteger(PlacementSection, "Window Y", y);
        width = SettingsStore->ReadInteger(PlacementSection, "Window Width", width);
        height = SettingsStore->ReadInteger(PlacementSection, "Window Height", height);
    }
    move(x, y);
    resize(width, height);
}

// Nothing is written for a maximized, minimized or full-screen window, so the stored normal
// geometry is not replaced by the size of those states.
void TFolderBrowserForm1::writePlacement() const
{
    if (!SettingsStore || isMaximized() || isMinimized() || isFullScreen())
        return;
    SettingsStore->WriteInteger(PlacementSection, "Window X", pos().x());
    SettingsStore->WriteInteger(PlacementSection, "Window Y", pos().y());
    SettingsStore->WriteInteger(PlacementSection, "Window Width", width());
    SettingsStore->WriteInteger(PlacementSection, "Window Height", height());
}
