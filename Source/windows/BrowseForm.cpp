/*
 * Runs one browse window: building its controls, laying out its panels by hand, and passing folder
 * switches and closing through its folder session. The constructor sets defaults for the window's
 * "Browser N" settings and loads them. createControls then builds the widgets, FormCreate applies
 * the settings and asks for the first folder, and FormDestroy writes everything back. The session
 * drives the window through the FolderSessionView callbacks here (showInTree, folderEntered,
 * closeOnce and the rest). Three timers delay work: a save 2.5 s after a change, a thumbnail
 * relayout after resizes, and a file-system update after bursts of changes.
 */
#include "BrowseForm.h"

#include "BrowseShell.h"
#include "ModalForm.h"
#include "ProgramWindowChrome.h"
#include "StartFolder.h"
#include "WindowPlacement.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/Memo.h>
#include <Source/engine/ShortcutListView.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/ThumbCache.h>
#include <Source/engine/ThumbProgressContext.h>
#include <Source/engine/ThumbSort.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/UserMessages.h>
#include <Source/engine/ZiloOptions.h>
#include <lib/Drive.h>
#include <lib/ProductInfo.h>
#include <lib/WaitCursor.h>
#include <lib/controls/AlignLayout.h>
#include <lib/controls/DirectoryTreeView.h>
#include <lib/controls/Dock.h>
#include <lib/controls/DockPositions.h>
#include <lib/controls/DropFile.h>
#include <lib/controls/GradientCaption.h>
#include <lib/controls/HistoryComboBox.h>
#include <lib/imaging/ImgLib.h>
#include <lib/SafeRegIniFile.h>
#include <platform/DeviceChange.h>
#include <platform/MessageBox.h>
#include <platform/ProgramFolder.h>
#include <platform/SystemMetrics.h>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace {

// The number of browse windows alive. The constructor's increment gives each new window its
// number, which picks its settings section, and the destructor's decrement takes it back off.
int s_windowCount = 0;

constexpr int HelpContext = 600;
// The thickness in pixels of both splitter bars. Each split subtracts it from the room, so the bar
// always stays inside its panel.
constexpr int SplitterSize = 4;
const QColor MissingFolderColour(0xDC, 0xDC, 0xFF);   // light red: 0x00DCDCFF in the system's order
// These names are the same for every window, so all browse windows load and save one shared folder
// history.
const char HistorySection[] = "Folders";
const char HistoryName[] = "History";

} // namespace

namespace {

// The window title: the folder's path followed by CaptionSuffix.
CString CaptionOf(const CPath &folder)
{
    return folder + CaptionSuffix;
}

} // namespace

// Window 2, for example, gets "Browser 2". The constructor defines the defaults there and
// FormDestroy saves into it.
CString BrowserSection(int windowNumber)
{
    CString section;
    section.Format("Browser %d", windowNumber);
    return section;
}

// m_window's handler forwards its messages to Dispatch. m_deviceChange registers that window's
// handle, so it relies on m_window being built first, which its declaration order gives.
TBrowseForm1::TBrowseForm1(const CPath &folder)
    : m_initialFolder(folder),
      m_session(*this),
      m_windowNumber(++s_windowCount),
      m_window([this](UINT message, WPARAM wParam, LPARAM lParam) { return Dispatch(message, wParam, lParam); }),
      m_deviceChange(std::make_unique<CDeviceChangeRegistration>(m_window.Handle()))
{
    setObjectName(QStringLiteral("BrowseForm1"));
    // The default rectangle is 80% of the primary screen, centred: 1920x1080 gives 1536x864 at
    // (192, 108).
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const int width = screen.width() * 80 / 100;
    const int height = screen.height() * 80 / 100;
    Options.SetRegistryKey(SettingsRoot);
    // The entries are listed in the same order as the Option enum, whose values the later GetInt
    // and SetInt calls pass. "V-Split" is per mille: 800 becomes a fraction of 0.8.
    DefineOptions(Options, BrowserSection(m_windowNumber).ToAnsiString(),
                  {{"V-Split", 800},
                   {"H-Split", 200},
                   {"Left", (screen.width() - width) / 2},
                   {"Top", (screen.height() - height) / 2},
                   {"Width", width},
                   {"Height", height},
                   {"Maximised", 0},
                   {"Folder", QString::fromStdString(ProgramFolder())},
                   {"Show Folder Panel", 1},
                   {"Show Status Bar", 1},
                   {"Show Hidden", 0},
                   {"Column 1", 70},
                   {"Column 2", 100},
                   {"Column 3", 100},
                   {"Shortcut Icons", 1}});
    // Stored values replace the defaults just defined; entries never saved keep them.
    Options.Load();

    // The controls must exist before FormCreate reads the settings into them, and the window is
    // shown only once both are done.
    createControls();
    FormCreate();
    show();
}

TBrowseForm1::~TBrowseForm1()
{
    // Runs before the count drops, while the window is still in the coordinator's list and its
    // settings section is still its own.
    FormDestroy();
    --s_windowCount;
    // The memo list is kept while the basket tool window is visible.
    if (!BrowseCoordinator().isToolWindowVisible(Tool::Basket))
        TMemoList::FreeAll();
}

QString TBrowseForm1::StatusText() const
{
    return StatusPanel->text();
}

void TBrowseForm1::createControls()
{
    // Off because closeEvent calls deleteLater itself, and only once a close has been accepted.
    setAttribute(Qt::WA_DeleteOnClose, false);
    TAlignLayout *layout = DressProgramWindow(*this, DockTop, "DockTop");
    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    layout->addWidget(BottomPanel, alBottom);
    DockBottom = new TDock(this, dpBottom);
    DockBottom->setObjectName(QStringLiteral("DockBottom"));
    DockLeft = new TDock(this, dpLeft);
    DockLeft->setObjectName(QStringLiteral("DockLeft"));
    DockRight = new TDock(this, dpRight);
    DockRight->setObjectName(QStringLiteral("DockRight"));
    ClientPanel = new QWidget(this);
    ClientPanel->setObjectName(QStringLiteral("ClientPanel"));
    layout->addWidget(ClientPanel, alClient);
    // Filtered so that a resize of the client panel lays out the panels again.
    ClientPanel->installEventFilter(this);

    // The folder toolbar: the history of folders, applied with Enter.
    ToolBar3 = new TDockToolbar(this);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->SetCaption(QStringLiteral("Folder"));
    ToolBar3->SetDockRow(1);
    ToolBar3->SetDockedTo(DockTop);
    FolderPanel = new QWidget(ToolBar3);
    FolderPanel->setObjectName(QStringLiteral("FolderPanel"));
    FolderLabel = new QLabel(QStringLiteral("Folder:"), FolderPanel);
    FolderLabel->setObjectName(QStringLiteral("FolderLabel"));
    ApplyButton = new QPushButton(QStringLiteral("Apply"), FolderPanel);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    connect(ApplyButton, &QPushButton::clicked, this, &TBrowseForm1::ApplyButtonClick);

    LeftPanel = new QWidget(ClientPanel);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    DirTreeView = new TDirectoryTreeView(LeftPanel);
    DirTreeView->setObjectName(QStringLiteral("DirTreeView"));
    // Direct connection because the slot answers through the allow reference; a queued call would
    // reach it after the tree had already read allow.
    connect(DirTreeView, &TDirectoryTreeView::OnDirOpening, this,
            [this](const QString &path, bool &allow, QTreeWidgetItem *) { DirTreeViewDirOpening(path, allow); },
            Qt::DirectConnection);
    connect(DirTreeView, &TDirectoryTreeView::OnDirOpened, this,
            [this](const QString &path, QTreeWidgetItem *) { DirTreeViewDirOpened(path); });
    VSplitter = new QWidget(LeftPanel);
    VSplitter->setObjectName(QStringLiteral("VSplitter"));
    VSplitter->setCursor(Qt::SplitVCursor);
    // The splitters are plain widgets; the filter turns their mouse events into drags.
    VSplitter->installEventFilter(this);
    WaitLabel = new QLabel(QStringLiteral("Please wait..."), LeftPanel);
    WaitLabel->setObjectName(QStringLiteral("WaitLabel"));
    WaitLabel->setAlignment(Qt::AlignCenter);
    WaitLabel->hide();
    HSplitter = new QWidget(ClientPanel);
    HSplitter->setObjectName(QStringLiteral("HSplitter"));
    HSplitter->setCursor(Qt::SplitHCursor);
    HSplitter->installEventFilter(this);
    RightPanel = new QWidget(ClientPanel);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    RightPanel->setAutoFillBackground(true);

    StatusPanel = new QLabel(BottomPanel);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this the label's minimum would be its text width, and long status text could widen
    // the window.
    StatusPanel->setMinimumWidth(1);
    HintPanel = new QLabel(BottomPanel);
    HintPanel->setObjectName(QStringLiteral("HintPanel"));
    HintPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ProgressBar = new QProgressBar(BottomPanel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedWidth(128);
    SetProgress(ProgressMaximum, 0);
    auto *status = new QHBoxLayout(BottomPanel);
    status->setContentsMargins(0, 2, 0, 0);
    status->setSpacing(2);
    status->addWidget(StatusPanel, 1);
    status->addWidget(HintPanel);
    status->addWidget(ProgressBar);

    SaveTimer = new QTimer(this);
    SaveTimer->setInterval(2500);
    connect(SaveTimer, &QTimer::timeout, this, &TBrowseForm1::SaveTimerTimer);
    ReLayTimer = new QTimer(this);
    ReLayTimer->setInterval(500);
    connect(ReLayTimer, &QTimer::timeout, this, &TBrowseForm1::ReLayTimerTimer);
    FileSystemUpdateTimer = new QTimer(this);
    FileSystemUpdateTimer->setInterval(500);
    connect(FileSystemUpdateTimer, &QTimer::timeout, this, &TBrowseForm1::FileSystemUpdateTimerTimer);

    // Dock resizes relayout only after FormCreate: placeTree and SetHSplit use ShortcutList, which
    // does not exist until then.
    for (TDock *dock : {DockTop, DockBottom, DockLeft, DockRight})
        connect(dock, &TDock::OnResize, this, [this](TDock *) {
            if (m_created)
                FormResize();
        });
}

void TBrowseForm1::FormCreate()
{
    // The hidden Apply button takes Enter in the folder box.
    ApplyButton->move(-100, 0);
    // SelectionPanelWidth comes from the form's header.
    HintPanel->setFixedWidth(SelectionPanelWidth);
    setWindowTitle(QString());

    // The shortcut list, with its columns and view from the settings.
    ShortcutList = new TShortcutListView(LeftPanel);
    ShortcutList->setObjectName(QStringLiteral("ShortcutList"));
    ShortcutList->installEventFilter(this);
    ShortcutList->Initialise(Options);
    connect(ShortcutList, &QTreeWidget::itemDoubleClicked, this, [this] { ShortcutListDblClick(); });

    // The folder box and its history.
    HistoryCombo = new THistoryComboBox(FolderPanel);
    HistoryCombo->setObjectName(QStringLiteral("HistoryCombo"));
    // At most 20 folders are remembered and 25 shown in the drop-down.
    HistoryCombo->SetCapacity(20);
    HistoryCombo->setMaxVisibleItems(25);
    HistoryCombo->installEventFilter(this);
    connect(HistoryCombo, qOverload<int>(&QComboBox::activated), this, [this] { HistoryComboPicked(); });
    connect(HistoryCombo, &QComboBox::currentTextChanged, this, [this] { HistoryComboChanged(); });
    // With no settings store the history starts empty and is never saved.
    if (SettingsStore)
        HistoryCombo->LoadState(*SettingsStore, HistorySection, HistoryName, false);
    // The folder panel is as tall as the taller of the combo and its label. The label sits 4 px in
    // and the combo starts just past the label's right edge.
    const int panelHeight = std::max(HistoryCombo->sizeHint().height(), FolderLabel->sizeHint().height());
    FolderLabel->setGeometry(4, 0, FolderLabel->sizeHint().width() + 4, panelHeight);
    HistoryCombo->move(FolderLabel->geometry().right() + 1, 0);
    FolderPanel->resize(360, panelHeight);
    ToolBar3->ControlsChanged();

    // The thumbnail box, then the commands that act on it.
    ThumbBox = new TThumbBox(this, RightPanel);
    ThumbBox->setObjectName(QStringLiteral("ThumbBox"));
    auto *right = new QVBoxLayout(RightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(ThumbBox);

    createCommands();
    createMenus();
    createToolbars();
    createChecks();
    createDrops();
    ReloadOpenWithMenu();

    // The window's place, size and state.
    setGeometry(Options.GetInt(Left), Options.GetInt(Top), Options.GetInt(Width), Options.GetInt(Height));
    move(CascadedPlace(*this));   // never exactly over another browse window
    if (Options.GetInt(Maximised) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);

    // The splitters.
    m_vSplitFraction = Options.GetInt(VSplit) * 0.001;
    SetHSplit(Options.GetInt(HSplit));

    // The toolbars where the user left them.
    LoadToolbarPositionsFromRegistry(this, SettingsRoot + u'\\' + Options.Section() + QStringLiteral("\\Toolbar State"));

    // The folder panel and the status bar, shown or not.
    LeftPanel->setVisible(Options.GetInt(ShowFolderPanel) != 0);
    // The splitter hides with the folder panel, and SetHSplit then gives the right panel the whole
    // width.
    HSplitter->setVisible(LeftPanel->isVisibleTo(ClientPanel));
    BottomPanel->setVisible(Options.GetInt(ShowStatusBar) != 0);

    // The coordinator's list of browse windows.
    BrowseCoordinator().AddBrowseWindow(*this);

    // Hidden folders in the tree, as the settings say.
    DirTreeView->SetShowHidden(Options.GetInt(ShowHidden) != 0);

    // The first folder: the one asked for, else the one the settings keep,
    // else the program folder.
    CPath folder = m_initialFolder;
    if (folder.IsEmpty())
        folder = CPath(CString(Options.GetString(Folder_)));
    if (!CheckFolderExists(folder))
        folder = CPath(CString(ProgramFolder().c_str()));
    // This only asks the session; the switch itself happens later, on the coordinator's tick.
    GoToFolder(folder);

    // Laid out once every control exists.
    m_created = true;
    // From here on, resize events and dock resizes lay the window out as well.
    FormResize();
}

void TBrowseForm1::FormDestroy()
{
    // The timers stop first so that no save, update or relayout fires during teardown, and the
    // scan thread is waited for before anything is saved.
    SaveTimer->stop();
    FileSystemUpdateTimer->stop();
    ReLayTimer->stop();
    m_session.StopLoadingAndWait();
    // Out of the coordinator's list; a busy batch shows when no browser is left.
    BrowseCoordinator().RemoveBrowseWindow(*this);
    // The toolbars' places and the shortcut list's columns.
    SaveToolbarPositionsToRegistry(this, SettingsRoot + u'\\' + Options.Section() + QStringLiteral("\\Toolbar State"));
    ShortcutList->SaveLayout(Options);
    // The window's place, panels and folder.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        const QRect bounds = geometry();
        Options.SetInt(Left, bounds.left());
        Options.SetInt(Top, bounds.top());
        Options.SetInt(Width, bounds.width());
        Options.SetInt(Height, bounds.height());
    }
    Options.SetInt(Maximised, (windowState() & Qt::WindowMaximized) ? 1 : 0);
    Options.SetInt(HSplit, HSplitter->x());
    // Saved back as per mille: a fraction of 0.65 is stored as 650.
    Options.SetInt(VSplit, int(m_vSplitFraction * 1000));
    Options.SetInt(ShowHidden, DirTreeView->ShowHidden() ? 1 : 0);
    Options.SetInt(ShowFolderPanel, LeftPanel->isVisibleTo(ClientPanel) ? 1 : 0);
    Options.SetInt(ShowStatusBar, BottomPanel->isVisibleTo(this) ? 1 : 0);
    Options.SetString(Folder_, ShownFolder().ToAnsiString());
    // The folder history, then the settings at once.
    if (SettingsStore)
        HistoryCombo->SaveState(*SettingsStore, HistorySection, HistoryName, false);
    Options.Save();
    // Called after the window has left the coordinator's list, so this window no longer counts as
    // open.
    BrowseCoordinator().QuitIfNoWindows();
}

// ---- Folder switching -------------------------------------------------------

void TBrowseForm1::markMissingFolder(bool missing)
{
    QPalette palette = HistoryCombo->palette();
    // Missing folders tint the box; otherwise the application's base colour comes back.
    palette.setColor(QPalette::Base, missing ? MissingFolderColour : QApplication::palette().color(QPalette::Base));
    HistoryCombo->setPalette(palette);
}

void TBrowseForm1::showInTree(const CPath &folder)
{
    // The guard makes DirTreeViewDirOpening allow the move and DirTreeViewDirOpened ignore the
    // tree's echo of it.
    TreeGuard guard(*this);
    DirTreeView->SetDirectory(folder.ToAnsiString());
}

void TBrowseForm1::BrowseTimerTick()
{
    UpdateCommandStates();
    ThumbBox->TimerTick();
    m_session.TimerTick();
}

// The flag lets closeEvent skip FormCloseQuery. A second call returns early, so close is never
// entered twice.
void TBrowseForm1::closeOnce()
{
    // The window is deleted at the next turn of the loop.
    if (m_closeAllowed)
        return;
    m_closeAllowed = true;
    close();
}

void TBrowseForm1::showFolderState()
{
    // Kept so the command states need not ask the file system on every tick.
    m_writeProtected = ::IsWriteProtected(ShownFolder());
    setWindowTitle(CaptionOf(ShownFolder()).ToAnsiString());
    updateStatusPanel();
}

// Re-enables the window that switchPending disabled, and records the folder in every window's
// history.
void TBrowseForm1::folderEntered()
{
    UpdateSelectionStatus();
    setEnabled(true);
    BrowseCoordinator().AddToFolderHistories(*this, ShownFolder());
    {
        // Blocked so that setting the text does not fire currentTextChanged, which would run
        // HistoryComboChanged and InfoImageClick.
        QSignalBlocker quiet(HistoryCombo);
        HistoryCombo->setEditText(ShownFolder().ToAnsiString());
    }
    if (SettingsStore)
        HistoryCombo->SaveState(*SettingsStore, HistorySection, HistoryName, false);
}

void TBrowseForm1::SetModified(bool modified)
{
    // Not only while loading: a change made after the load (a sort, a file
    // gone) would otherwise wait for the folder to be left, and a crash lose it.
    const bool autoSave = m_session.Options() && m_session.Options()->GetInt(TFolderOptions::AutoSave) != 0;
    // The timer is armed only while the session has a context, the change is a modification and
    // the folder's AutoSave is on. Any other call, SetModified(false) included, cancels a pending
    // save.
    if (m_session.Context() && modified && autoSave) {
        // Already running: the save comes 2.5 s after the first change, not the last.
        if (!SaveTimer->isActive())
            SaveTimer->start();
    } else {
        SaveTimer->stop();
    }
    BrowseCoordinator().SetFolderModified(*this, modified);
}

void TBrowseForm1::stopSaveTimer()
{
    SaveTimer->stop();
}

void TBrowseForm1::restartUpdateTimer()
{
    // Every file-system change restarts the 500 ms countdown, so a burst of changes leads to one
    // update, 500 ms after the last.
    FileSystemUpdateTimer->stop();
    FileSystemUpdateTimer->start();
}

void TBrowseForm1::SaveTimerTimer()
{
    // Stopped first so the save runs once. SetModified(false) then clears the flag here and with
    // the coordinator.
    SaveTimer->stop();
    m_session.RequestSave();
    SetModified(false);
}

void TBrowseForm1::FileSystemUpdateTimerTimer()
{
    // Returning without stopping keeps the timer firing every 500 ms, so the update is retried
    // once loading or saving has finished.
    if (!m_session.Options() || m_closing || IsLoading() || m_session.IsSaving() || m_session.IsSavePending())
        return;
    FileSystemUpdateTimer->stop();
    if (m_session.Options()->GetInt(TFolderOptions::AutoUpdate) != 0)
        Update(false);
}

void TBrowseForm1::ReLayTimerTimer()
{
    // A one-shot relayout; each restart within 500 ms pushes it back again.
    ReLayTimer->stop();
    ThumbBox->Relayout();
}

void TBrowseForm1::SetCaptionGradient(TGradEnabled mode)
{
    GradientCaption1->SetEnabled(mode);
}

void TBrowseForm1::ReloadShortcutList()
{
    ShortcutList->Reload();
}

void TBrowseForm1::AddToFolderHistory(const CPath &folder)
{
    // Blocked so that adding an entry cannot trigger HistoryComboChanged and apply a folder.
    QSignalBlocker quiet(HistoryCombo);
    HistoryCombo->AddToHistory(folder.ToAnsiString(), false);
}

void TBrowseForm1::ClearFolderHistory()
{
    QSignalBlocker quiet(HistoryCombo);
    HistoryCombo->clear();
    HistoryCombo->setEditText(ShownFolder().ToAnsiString());
}

// ---- Window events -----------------------------------------------------------

void TBrowseForm1::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery always answers false, so an ordinary close is refused here. The real close
    // comes later from closeOnce, once the session has finished with the folder.
    if (!m_closeAllowed && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // FormClose: the window goes.
    m_created = false;
    event->accept();
    deleteLater();
}

bool TBrowseForm1::FormCloseQuery()
{
    // If the session's query lets the folder go, the wind-down starts; the window itself stays
    // until closeOnce.
    if (m_session.QueryCloseFolder())
        BeginClosing();
    return false;
}

void TBrowseForm1::BeginClosing()
{
    m_session.CancelLoading();
    // m_closing makes FileSystemUpdateTimerTimer skip its update, and disabling the window stops
    // further commands.
    m_closing = true;
    setEnabled(false);
}

void TBrowseForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_created)
        FormResize();
}

void TBrowseForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The title is restored when the window leaves the minimised state, but only if a folder is
    // shown.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized) && !ShownFolder().IsEmpty())
        setWindowTitle(CaptionOf(ShownFolder()).ToAnsiString());
}

void TBrowseForm1::FormResize()
{
    const bool leftVisible = LeftPanel->isVisibleTo(ClientPanel);
    // The panel's visibility before the layout is remembered and restored at the end.
    LeftPanel->setVisible(true);
    // The docks and the status line are placed by the form's layout; the
    // client panel is the room between them.
    LeftPanel->move(0, 0);
    LeftPanel->resize(LeftPanel->width(), ClientPanel->height());
    placeTree();
    HSplitter->resize(SplitterSize, ClientPanel->height());
    // Re-applies the current split to the new width: x = 900 in a client 800 wide is clamped to
    // 796.
    SetHSplit(HSplitter->x());
    const QSize wait = WaitLabel->sizeHint();
    // The wait label is centred vertically over the tree.
    WaitLabel->setGeometry(0, (DirTreeView->height() - wait.height()) / 2, LeftPanel->width(), wait.height());
    LeftPanel->setVisible(leftVisible);
    if (GeneralOptions->GetInt(TGeneralOptions::AutoLayout) & TGeneralOptions::RelayWhenResized)
        ReLayTimer->start();
    // The info page stays centred in the right panel.
    if (m_infoPage && m_infoPage->isVisible())
        m_infoPage->move((RightPanel->width() - m_infoPage->width()) / 2, (RightPanel->height() - m_infoPage->height()) / 2);
}

void TBrowseForm1::placeTree()
{
    const int panelHeight = LeftPanel->height();
    // With a panel 600 high and a fraction of 0.8, the tree is 480 high, the bar lies at 480, and
    // the list fills 484 to 600, 116 high. A panel under 4 px gives the tree no height.
    const int treeHeight = std::clamp(int(panelHeight * m_vSplitFraction), 0, std::max(0, panelHeight - SplitterSize));
    DirTreeView->setGeometry(0, 0, LeftPanel->width(), treeHeight);
    VSplitter->setGeometry(0, treeHeight, LeftPanel->width(), SplitterSize);
    ShortcutList->setGeometry(0, treeHeight + SplitterSize, LeftPanel->width(), panelHeight - treeHeight - SplitterSize);
}

void TBrowseForm1::SetHSplit(int x)
{
    const int clientWidth = ClientPanel->width();
    // A split of 300 in a client 200 wide is clamped to 196; a negative x becomes 0.
    const int left = std::clamp(x, 0, std::max(0, clientWidth - SplitterSize));
    HSplitter->move(left, 0);
    LeftPanel->resize(left, LeftPanel->height());
    DirTreeView->resize(left, DirTreeView->height());
    VSplitter->resize(left, SplitterSize);
    ShortcutList->resize(left, ShortcutList->height());
    WaitLabel->resize(left, WaitLabel->height());
    if (HSplitter->isVisibleTo(ClientPanel))
        RightPanel->setGeometry(left + SplitterSize, 0, clientWidth - left - SplitterSize, ClientPanel->height());
    else
        RightPanel->setGeometry(0, 0, clientWidth, ClientPanel->height());
    const int panelWidth = folderPanelWidth();
    // Only a real width change resizes the combo and tells the toolbar, so repeated layouts cost
    // nothing.
    if (FolderPanel->width() != panelWidth) {
        FolderPanel->resize(panelWidth, FolderPanel->height());
        HistoryCombo->resize(panelWidth - HistoryCombo->x(), FolderPanel->height());
        ToolBar3->ControlsChanged();
    }
}

// The folder box takes the width that its row of the top or bottom dock leaves.
int TBrowseForm1::folderPanelWidth() const
{
    constexpr int FloatingWidth = 360;
    const int least = FolderLabel->width() + 120;
    const TDock *dock = ToolBar3->DockedTo();
    // Floating or on a side dock, the folder box is 360 wide, or the least width if that is
    // larger.
    if (!dock || dock->isVertical())
        return std::max(least, FloatingWidth);
    int others = 0;
    for (const TDockToolbar *bar : {ToolBar1, ToolBar2}) {
        if (bar->DockedTo() == dock && bar->DockRow() == ToolBar3->DockRow() && !bar->isHidden())
            others += bar->width();
    }
    // chrome is what ToolBar3 adds around the folder panel. A dock 1200 wide, ToolBar1 300 wide on
    // the same row and chrome of 20 give 1200 - 300 - 20 - 4 = 876.
    const int chrome = ToolBar3->width() - FolderPanel->width();
    return std::max(least, dock->width() - others - chrome - 4);
}

bool TBrowseForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ClientPanel && event->type() == QEvent::Resize && m_created) {
        FormResize();
        // Returns false so the client panel still handles its own resize.
        return false;
    }
    if (watched == HSplitter || watched == VSplitter) {
        const auto globalPos = [event] { return static_cast<QMouseEvent *>(event)->globalPosition().toPoint(); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_splitterDragging = true;
            // Global coordinates are used because the splitter moves under the mouse during the
            // drag, so positions relative to it would shift.
            m_splitterPress = globalPos();
            m_splitterStart = watched == HSplitter ? HSplitter->x() : VSplitter->y();
            return true;
        case QEvent::MouseMove:
            if (!m_splitterDragging)
                return false;
            if (watched == HSplitter) {
                SetHSplit(m_splitterStart + globalPos().x() - m_splitterPress.x());
            } else {
                // At least 1, so the division below never divides by zero.
                const int panelHeight = std::max(1, LeftPanel->height());
                const int top = std::clamp(m_splitterStart + globalPos().y() - m_splitterPress.y(), 0,
                                           std::max(0, panelHeight - SplitterSize));
                // A fraction is stored rather than a pixel offset so that the split keeps its
                // proportion when the window is resized: a bar at 300 in a panel 600 high gives
                // 0.5.
                m_vSplitFraction = double(top) / panelHeight;
                placeTree();
            }
            return true;
        case QEvent::MouseButtonRelease:
            m_splitterDragging = false;
            // The thumbnails take the room the split gave them.
            if (watched == HSplitter && (GeneralOptions->GetInt(TGeneralOptions::AutoLayout) & TGeneralOptions::RelayWhenResized))
                ReLayTimer->start();
            return true;
        default:
            return false;
        }
    }
    if (ThumbBox && watched == ThumbBox->Client()) {
        if (event->type() == QEvent::KeyPress)
            return thumbBoxKeyDown(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::ContextMenu) {
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            TThumbnail *under = ThumbBox->ThumbnailAtClientPoint(menuEvent->pos());
            (under && under->Selected() ? PopupMenu3 : PopupMenu4)->popup(menuEvent->globalPos());
            return true;
        }
    }
    if (watched == ShortcutList && event->type() == QEvent::KeyPress) {
        ShortcutListKeyDown(static_cast<QKeyEvent *>(event)->key());
        // Returns false so the list still handles the key itself.
        return false;
    }
    if (watched == HistoryCombo) {
        // While the combo has focus the hidden Apply button is the default. Losing focus also
        // drops a pick that has not been applied.
        if (event->type() == QEvent::FocusIn)
            ApplyButton->setDefault(true);
        else if (event->type() == QEvent::FocusOut) {
            ApplyButton->setDefault(false);
            m_applyPending = false;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ApplyButtonClick();
                // Enter is consumed here, so the combo does not also act on it.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TBrowseForm1::DirTreeViewDirOpening(const QString &, bool &allow)
{
    // The user may not pick another folder while a switch is pending; the
    // program's own moves of the tree always go.
    allow = m_session.WantedFolder().IsEmpty() || m_treeGuard > 0;
}

void TBrowseForm1::DirTreeViewDirOpened(const QString &path)
{
    // The program's own moves of the tree are not taken as the user choosing a folder.
    if (m_treeGuard > 0)
        return;
    InfoImageClick();
    GoToFolder(CPath(CString(path)));
}

void TBrowseForm1::ApplyButtonClick()
{
    const CPath path = TypedFolder(HistoryCombo->currentText());
    // Its answer is not used here: the switch is asked for either way.
    CheckFolderExists(path);
    GoToFolder(path);
}

void TBrowseForm1::UpOneLevelToolClick()
{
    // GetDirPart gives the folder that contains the shown folder.
    GoToFolder(ShownFolder().GetDirPart());
}

void TBrowseForm1::HistoryComboPicked()
{
    // A pick from the list is applied at once; typing only fires currentTextChanged and waits for
    // Enter or the Apply button.
    m_applyPending = true;
    HistoryComboChanged();
}

void TBrowseForm1::HistoryComboChanged()
{
    InfoImageClick();
    if (!m_applyPending)
        return;
    m_applyPending = false;
    ApplyButtonClick();
}

void TBrowseForm1::ShortcutListKeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return;
    ShortcutList->DeleteSelectedShortcut();
    // The other browse windows reload their lists so they match the deletion.
    BrowseCoordinator().ReloadShortcutLists(this);
}

void TBrowseForm1::ShortcutListDblClick()
{
    const CPath folder = ShortcutList->GetSelectedFolder();
    // A shortcut to a folder that no longer exists does nothing here.
    if (CheckFolderExists(folder))
        GoToFolder(folder);
}
