/*
 * The batch engine window: the user picks folders in a directory tree, adds their images to a work
 * list, saves and loads that list as state files, and runs a background engine that builds the
 * thumbnails while a log records each step. Adding runs in short slices on a zero-interval timer
 * so the window keeps answering input between them. A run gets a progress context handed to a new
 * engine, and the engine reports back through messages that WndProc turns into log lines, progress
 * and row states. Settings are read in the constructor, applied on each non-spontaneous show and
 * written back on each non-spontaneous hide, and UpdateEngineControls enables the commands from
 * the present state of adding, running, pausing and saving.
 */
#include "BatchForm.h"

#include "BatchLog.h"
#include "BatchState.h"
#include "BatchWorkList.h"

#include <Source/Glob.h>
#include <Source/engine/BatchEngine.h>
#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FileHandler.h>
#include <lib/ProductInfo.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/UserMessages.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/windows/FormCommand.h>
#include <Source/windows/ProgramWindowChrome.h>
#include <Source/windows/WindowPlacement.h>
#include <lib/Drive.h>
#include <lib/RecentFiles.h>
#include <lib/WaitCursor.h>
#include <lib/controls/AlignLayout.h>
#include <lib/controls/AnimControl.h>
#include <lib/controls/DirectoryTreeView.h>
#include <lib/controls/Dock.h>
#include <lib/controls/GradientCaption.h>
#include <lib/controls/ToolbarButton.h>
#include <platform/Exception.h>
#include <platform/FileDialog.h>
#include <platform/Menus.h>
#include <platform/MessageBox.h>

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The option indexes of the saved place: RestoreWindowPlace reads them before a show and
// StoreWindowPlace writes them on each hide.
constexpr TWindowPlaceOptions BatchPlace{TBatchForm1::WindowX, TBatchForm1::WindowY, TBatchForm1::WindowWidth,
                                         TBatchForm1::WindowHeight};

// The settings section every entry of this window is defined, loaded and saved under.
const char BatchSection[] = "Batch Engine";
// Pairs of label and pattern separated by bars, as the open and save dialogs take them.
const char StateFilter[] = "Batch Engine State Files (*.zile)|*.zile|All Files (*.*)|*.*";
// WithStateExtension compares a name's lower-cased extension with this and appends it when they
// differ, so it has to stay lower case.
const char StateExtension[] = ".zile";
// What the dialogs give a name typed without one, before they check it: the
// overwrite question and the must-exist check are about the file meant.
const char StateDefaultExt[] = "zile";
// An add's slice: long enough to list many entries, short enough that the
// window answers at once.
constexpr int AddSliceMs = 15;

// The toolbar's buttons, each giving the command it names.
const TToolbarEntry<QAction *TBatchForm1::*> Toolbar1Buttons[] = {
    {"OpenTool", &TBatchForm1::Open1, "Open|Loads a batch engine state file.", "document-open",
     QStyle::SP_DialogOpenButton},
    {"SaveTool", &TBatchForm1::Save1, "Save|Saves the work list in its state file.", "document-save",
     QStyle::SP_DialogSaveButton},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"AddTool", &TBatchForm1::Add1, "Add|Adds the images of the selected folder.", "list-add",
     QStyle::SP_FileDialogNewFolder},
    {"AddRecursiveTool", &TBatchForm1::AddRecursive1,
     "Add Recursive|Adds the images of the selected folder and all below it.",
     "folder-new", QStyle::SP_DirOpenIcon},
    {"RemoveTool", &TBatchForm1::Remove1, "Remove|Takes the selected item out of the list.", "list-remove",
     QStyle::SP_DialogCancelButton},
    {"RemoveAllTool", &TBatchForm1::RemoveAll1, "Remove All|Empties the list.", "edit-clear", QStyle::SP_TrashIcon},
    {"IgnoreTool", &TBatchForm1::Ignore1, "Ignore Existing Browse Files|Builds every thumbnail again.", "view-refresh",
     QStyle::SP_BrowserReload},
    {"StopAddingTool", &TBatchForm1::StopAdding1, "Stop Adding|Stops adding folders.", "process-stop",
     QStyle::SP_BrowserStop},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"SaveLogTool", &TBatchForm1::SaveLog1, "Save Log|Saves the log as a text file.", "document-save-as",
     QStyle::SP_DriveFDIcon},
    {"ClearLogTool", &TBatchForm1::ClearLog1, "Clear Log|Empties the log.", "edit-delete",
     QStyle::SP_DialogResetButton},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"OpenItemTool", &TBatchForm1::OpenItem1, "Open Item|Opens the selected folder or image.", "document-open-folder",
     QStyle::SP_DirLinkIcon},
    {"UpdateTool", &TBatchForm1::Update1, "Update|Finds the volumes in their drives again.", "view-refresh",
     QStyle::SP_BrowserReload},
    {"ExpandTool", &TBatchForm1::FullExpand1, "Full Expand|Opens every item of the list.", "zoom-in",
     QStyle::SP_ArrowDown},
    {"CollapseTool", &TBatchForm1::FullCollapse1, "Full Collapse|Closes every item of the list.", "zoom-out",
     QStyle::SP_ArrowUp},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"NewBrowserTool", &TBatchForm1::NewBrowser1, "New Browser|Opens a browse window.", "window-new",
     QStyle::SP_TitleBarNormalButton},
    {"HelpTool", &TBatchForm1::Help1, "Help|Shows the batch engine's help.", "help-contents",
     QStyle::SP_DialogHelpButton},
};

// The suffix for a counted word in log and status texts: a count of 1 gives none, 0 or 2 give "s".
const char *plural(int64_t count)
{
    return count == 1 ? "" : "s";
}

// Fills a printf-style pattern with a QString through CString; every pattern passed here holds one
// %s and nothing else to fill.
QString format(const char *pattern, const QString &value)
{
    CString text;
    text.Format(pattern, CString(value).c_str());
    return text.ToAnsiString();
}

// The engine's text messages carry a UTF-8 C string pointer in lParam; a null pointer gives an
// empty string rather than a crash.
QString textOf(LPARAM lParam)
{
    const char *text = reinterpret_cast<const char *>(lParam);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// The options are defined and loaded before anything reads them, and the controls are built before
// the commands because the menus attach to the log and the recent-file marker.
TBatchForm1::TBatchForm1()
{
    setObjectName(QStringLiteral("BatchForm1"));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The default place is half the primary screen, centred: a 1920×1080 screen gives a 960×540
    // window at (480, 270).
    const int width = screen.width() / 2;
    const int height = screen.height() / 2;
    Options.SetRegistryKey(SettingsRoot);
    DefineOptions(Options, QString::fromLatin1(BatchSection),
                  {{"Window X", (screen.width() - width) / 2},
                   {"Window Y", (screen.height() - height) / 2},
                   {"Window Width", width},
                   {"Window Height", height},
                   {"Maximised", 0},
                   {"Audio Feedback", 1},
                   {"Show Log", 1},
                   {"Priority", 3},
                   {"Log Initial Dir", QString()},
                   {"Open Initial Dir", QString()},
                   {"Save Initial Dir", QString()}});
    // Stored values replace the defaults just defined; entries never saved keep them.
    Options.Load();
    // Messages the engine sends to this message window arrive in WndProc, on the window thread.
    m_messages = std::make_unique<CMessageWindow>(
        [this](UINT message, WPARAM wParam, LPARAM lParam) { return WndProc(message, wParam, lParam); });
    // Until a state file is loaded or saved, the list is named "Untitled.zile" in the program
    // folder, and the caption shows "Untitled".
    m_stateFile = CPath::ExeFolder().AppendFileName("Untitled.zile").ToAnsiString();
    // The priority indexes m_priorityItems by m_priority - 1, so a stored 0 becomes 1 and a stored
    // 9 becomes 5.
    m_priority = std::clamp(Options.GetInt(Priority), 1, 5);

    createControls();
    try {
        // Open throws for a missing or unreadable clip; the size is fixed again afterwards to what
        // the control takes with the clip loaded.
        Animate1->Open(CPath::ExeFolder().AppendFileName("Engine.avi"));
        Animate1->setFixedSize(Animate1->size());
    } catch (const Exception &) {
        // A missing or damaged clip costs the animation, nothing more.
    }
    createCommands();
    createMenus();
    createToolbar();
    // An interval of 0 fires on each pass of the event loop, so slices follow one another with
    // input handled between them.
    m_addTimer.setInterval(0);
    connect(&m_addTimer, &QTimer::timeout, this, &TBatchForm1::addSlice);

    // FormCreate
    UpdateRecentList(QString());
    // Does nothing yet while the window is hidden; showEvent calls it again once the window is up.
    UpdateEngineControls();
}

TBatchForm1::~TBatchForm1()
{
    // The run is stopped through its context first, then the add timer before the scan it steps is
    // freed.
    StopEngine();
    m_addTimer.stop();
    m_scan.reset();
}

// ---- Building the window -----------------------------------------------------

void TBatchForm1::createControls()
{
    // A window of its own on the task bar.
    setWindowFlag(Qt::Window);
    // Fills DockBar and gives the aligned layout that the parts below are placed in by their
    // alignment.
    TAlignLayout *layout = DressProgramWindow(*this, DockBar, "DockBar");

    // The status bar and, above it, the progress bar and the buttons.
    auto *status = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    StatusBar1Panel0 = new QLabel(status);
    StatusBar1Panel0->setObjectName(QStringLiteral("StatusBar1Panel0"));
    StatusBar1Panel1 = new QLabel(status);
    StatusBar1Panel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    for (QLabel *panel : {StatusBar1Panel0, StatusBar1Panel1}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusLayout->addWidget(panel, 1);
    }
    // Fixed at one panel's height so the aligned layout never stretches the status row.
    status->setFixedHeight(StatusBar1Panel0->sizeHint().height());
    layout->addWidget(status, alBottom);

    auto *controls = new QWidget(this);
    auto *controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(4, 4, 4, 4);
    Animate1 = new TAnimControl(controls);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setFixedSize(Animate1->size());
    controlsLayout->addWidget(Animate1);
    ProgressBar1 = new QProgressBar(controls);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    controlsLayout->addWidget(ProgressBar1, 1);
    AudioCheckBox = new QCheckBox(QStringLiteral("&Audio feedback"), controls);
    AudioCheckBox->setObjectName(QStringLiteral("AudioCheckBox"));
    AudioCheckBox->setMinimumSize(AudioCheckBox->sizeHint());
    controlsLayout->addWidget(AudioCheckBox);
    Button1 = new QPushButton(QStringLiteral("&Start"), controls);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("&Pause"), controls);
    Button2->setObjectName(QStringLiteral("Button2"));
    CloseButton = new QPushButton(QStringLiteral("&Close"), controls);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    HelpButton = new QPushButton(QStringLiteral("&Help"), controls);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    // Button1 starts or stops a run and Button2 pauses or resumes it; both pick their action from
    // the present state when clicked.
    for (QPushButton *button : {Button1, Button2, CloseButton, HelpButton})
        controlsLayout->addWidget(button);
    controls->setFixedHeight(controls->sizeHint().height());
    layout->addWidget(controls, alBottom);
    // The aligned layout does not pass the row's own minimum on to the window.
    const QMargins margins = contentsMargins();
    // Without this the window could be narrowed until the buttons were clipped.
    setMinimumWidth(controls->minimumSizeHint().width() + margins.left() + margins.right());
    connect(Button1, &QPushButton::clicked, this, &TBatchForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TBatchForm1::Button2Click);
    connect(CloseButton, &QPushButton::clicked, this, &TBatchForm1::CloseButtonClick);
    // The help button shares the help command's handler, which does nothing.
    connect(HelpButton, &QPushButton::clicked, this, &TBatchForm1::HelpToolClick);

    // The folder tree and the work list side by side, the log below them.
    auto *panes = new QSplitter(Qt::Vertical, this);
    auto *trees = new QSplitter(Qt::Horizontal, panes);
    DirectoryTreeView1 = new TDirectoryTreeView(trees);
    DirectoryTreeView1->setObjectName(QStringLiteral("DirectoryTreeView1"));
    TreeView = new TBatchWorkList(trees);
    // Extra width goes to the work list, not the folder tree.
    trees->setStretchFactor(1, 1);
    m_logPanel = new QWidget(panes);
    auto *logLayout = new QVBoxLayout(m_logPanel);
    logLayout->setContentsMargins(0, 0, 0, 0);
    RichEdit1 = new TBatchLog(m_logPanel);
    logLayout->addWidget(RichEdit1);
    // The list pane takes three parts of spare height for each one the log takes.
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 1);
    layout->addWidget(panes, alClient);

    // A double-click acts as the Open Item command on the current row.
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] { OpenItemToolClick(); });
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // A volume row that becomes current has its counts refreshed, so the status bar's volume
        // text shows them when the controls update.
        if (TBatchWorkList::IsVolumeNode(current)) {
            if (CVolumeData *volume = TreeView->VolumeOfNode(current))
                TreeView->RefreshVolume(*volume);
        }
        UpdateEngineControls();
    });
    // Add and Add Recursive depend on an absolute folder being chosen in the tree.
    connect(DirectoryTreeView1, &QTreeWidget::currentItemChanged, this, [this] { UpdateEngineControls(); });
}

QAction *TBatchForm1::addCommand(const char *name, const char *caption, const char *key,
                                 void (TBatchForm1::*handler)())
{
    // Creates the window's action with its name, caption, shortcut and handler.
    return NewFormCommand(this, name, caption, key, handler);
}

// File menu items are TMenuItems so the recent-file helper can put its entries among them; a null
// name marks an item that gets no action set-up, shortcut or handler.
TMenuItem *TBatchForm1::addFileItem(const char *name, const char *caption, const char *key,
                                    void (TBatchForm1::*handler)())
{
    auto item = std::make_unique<TMenuItem>();
    item->SetCaption(QString::fromLatin1(caption));
    TMenuItem *added = item.get();
    File1->Add(std::move(item));
    if (!name)
        return added;
    QAction *action = added->Action();
    action->setObjectName(QString::fromLatin1(name));
    action->setParent(this);
    // An empty key string means the item has no shortcut.
    if (*key)
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
    // The item's click calls the member handler on this window.
    added->OnClick = [this, handler](TMenuItem *) { (this->*handler)(); };
    // Added to the window so the shortcut works while the menu is closed.
    addAction(action);
    return added;
}

void TBatchForm1::createCommands()
{
    File1 = std::make_unique<TMenuItem>();
    File1->SetCaption(QStringLiteral("&File"));
    Open1 = addFileItem("Open1", "&Open...", "Ctrl+O", &TBatchForm1::Open1Click)->Action();
    Save1 = addFileItem("Save1", "&Save", "Ctrl+S", &TBatchForm1::Save1Click)->Action();
    SaveAs1 = addFileItem("SaveAs1", "Save &As...", "F12", &TBatchForm1::SaveAs1Click)->Action();
    addFileItem(nullptr, "-", "", nullptr);
    // The disabled placeholder the recent-file helper lists files at; a click on an entry reaches
    // Recent1Click, which takes the file's path from the item's hint.
    RecentMarker = addFileItem(nullptr, "(No recent files)", "", nullptr);
    RecentMarker->Action()->setEnabled(false);
    RecentMarker->OnClick = [this](TMenuItem *item) { Recent1Click(item); };
    addFileItem(nullptr, "-", "", nullptr);
    Close1 = addFileItem("Close1", "&Close", "Ctrl+Shift+B", &TBatchForm1::CloseButtonClick)->Action();

    // Start and Stop share Button1Click, which stops a running engine and otherwise starts one.
    Start1 = addCommand("Start1", "&Start", "Ctrl+G", &TBatchForm1::Button1Click);
    Stop1 = addCommand("Stop1", "S&top", "Ctrl+Q", &TBatchForm1::Button1Click);
    // Pause and Resume share Button2Click, which flips the paused state.
    Pause1 = addCommand("Pause1", "&Pause", "Ctrl+P", &TBatchForm1::Button2Click);
    Resume1 = addCommand("Resume1", "&Resume", "Ctrl+R", &TBatchForm1::Button2Click);
    // One checked priority at a time; tag 0 is Highest and stands for priority 5.
    m_priorities = new QActionGroup(this);
    const char *const captions[] = {"H&ighest", "&Higher", "&Normal", "&Lower", "L&owest"};
    for (int tag = 0; tag < 5; ++tag) {
        auto *action = new QAction(QString::fromLatin1(captions[tag]), m_priorities);
        action->setObjectName(QStringLiteral("Priority%1").arg(5 - tag));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(QStringLiteral("Alt+%1").arg(5 - tag)));
        connect(action, &QAction::triggered, this, [this, tag] { PriorityMenu1Click(tag); });
        addAction(action);
        // Stored by priority - 1: tag 0 (Highest, Alt+5) goes to index 4, tag 4 (Lowest, Alt+1) to
        // index 0.
        m_priorityItems[size_t(4 - tag)] = action;
    }
    Add1 = addCommand("Add1", "&Add", "Ins", &TBatchForm1::AddToolClick);
    AddRecursive1 = addCommand("AddRecursive1", "Add &Recursive", "Shift+Ins", &TBatchForm1::AddRecursiveToolClick);
    Remove1 = addCommand("Remove1", "Re&move", "Del", &TBatchForm1::RemoveToolClick);
    RemoveAll1 = addCommand("RemoveAll1", "Remove &All", "Ctrl+Shift+Del", &TBatchForm1::RemoveAllToolClick);
    Ignore1 = addCommand("Ignore1", "&Ignore Existing Browse Files", "Ctrl+I", &TBatchForm1::Ignore1Click);
    // The engine learns whether this is checked by asking through UM_QUERY_IGNORE_BROWSE_FILES.
    Ignore1->setCheckable(true);
    StopAdding1 = addCommand("StopAdding1", "Stop Adding", "", &TBatchForm1::StopAddingToolClick);
    ShowLog1 = addCommand("ShowLog1", "&Show Log", "Ctrl+L", &TBatchForm1::ShowLog1Click);
    ShowLog1->setCheckable(true);
    SaveLog1 = addCommand("SaveLog1", "Save &As...", "Ctrl+Shift+S", &TBatchForm1::SaveLogToolClick);
    ClearLog1 = addCommand("ClearLog1", "&Clear", "Ctrl+K", &TBatchForm1::ClearLogToolClick);
    OpenItem1 = addCommand("OpenItem1", "&Open Item", "Ctrl+Shift+O", &TBatchForm1::OpenItemToolClick);
    Update1 = addCommand("Update1", "&Update", "F5", &TBatchForm1::UpdateToolClick);
    ShowToolbar1 = addCommand("Toolbar1", "&Toolbar", "", &TBatchForm1::Toolbar1Click);
    ShowToolbar1->setCheckable(true);
    FullExpand1 = addCommand("FullExpand1", "Full &Expand", "Ctrl+Shift+E", &TBatchForm1::ExpandToolClick);
    FullCollapse1 = addCommand("FullCollapse1", "Full &Collapse", "Ctrl+Shift+C", &TBatchForm1::CollapseToolClick);
    NewBrowser1 = addCommand("NewBrowser1", "&New Browser", "", &TBatchForm1::NewBrowserToolClick);
    // The help file is only named: both do nothing rather than fail.
    Contents1 = addCommand("Contents1", "&Contents", "", &TBatchForm1::HelpToolClick);
    Help1 = addCommand("Help1", "&Batch Engine", "F1", &TBatchForm1::HelpToolClick);
}

void TBatchForm1::createMenus()
{
    MainMenu1->addMenu(File1->Menu())->setText(File1->Caption());
    QMenu *engine = MainMenu1->addMenu(QStringLiteral("&Engine"));
    engine->setObjectName(QStringLiteral("Engine1"));
    AddToMenu(engine, {Start1, Stop1, Pause1, Resume1, nullptr});
    QMenu *priority = engine->addMenu(QStringLiteral("Pr&iority"));
    priority->addActions(m_priorities->actions());
    QMenu *folder = MainMenu1->addMenu(QStringLiteral("F&older"));
    folder->setObjectName(QStringLiteral("Folder1"));
    AddToMenu(folder, {Add1, AddRecursive1, nullptr, Remove1, RemoveAll1, nullptr, Ignore1});
    m_logMenu = MainMenu1->addMenu(QStringLiteral("&Log"));
    m_logMenu->setObjectName(QStringLiteral("Log1"));
    AddToMenu(m_logMenu, {ShowLog1, nullptr, SaveLog1, ClearLog1});
    QMenu *view = MainMenu1->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    AddToMenu(view, {OpenItem1, Update1, nullptr, ShowToolbar1, nullptr, FullExpand1, FullCollapse1});
    QMenu *help = MainMenu1->addMenu(QStringLiteral("&Help"));
    AddToMenu(help, {Contents1, Help1});
    // The menu bar is kept at one row's height within the aligned layout.
    MainMenu1->setFixedHeight(MainMenu1->sizeHint().height());

    // The log's own menu: hide it, save it, clear it.
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *logPopup = new QMenu(this);
    // Calls the Show Log toggle: the menu appears only over the visible log, so the toggle hides
    // it.
    QAction *hide = logPopup->addAction(QStringLiteral("&Hide"));
    connect(hide, &QAction::triggered, this, &TBatchForm1::ShowLog1Click);
    AddToMenu(logPopup, {SaveLog1, ClearLog1});
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
            [this, logPopup](const QPoint &point) { logPopup->popup(RichEdit1->viewport()->mapToGlobal(point)); });
}

void TBatchForm1::createToolbar()
{
    Toolbar1 = new TDockToolbar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->SetCaption(QStringLiteral("Batch Engine"));
    int groupIndex = 0;
    // Each table entry names a member action resolved against this window; the all-null entries
    // separate groups of buttons.
    FillToolbar(Toolbar1, Toolbar1Buttons, [this](QAction *TBatchForm1::*action) { return this->*action; }, groupIndex);
    Toolbar1->ControlsChanged();
    Toolbar1->SetDockedTo(DockBar);
}

void TBatchForm1::SetCaptionGradient(TGradEnabled mode)
{
    GradientCaption1->SetEnabled(mode);
}

// ---- Showing, hiding, closing ------------------------------------------------

void TBatchForm1::setVisible(bool visible)
{
    // The saved place is given while the window is still hidden. Given in
    // the show event, while the native window was being mapped, it could
    // leave the toolkit with a place the window was not at: the menus then
    // dropped from the screen's corner until the window was moved.
    if (visible && isHidden()) {
        // Only on a change from hidden to shown, so a repeated show does not move the window back.
        RestoreWindowPlace(*this, Options, BatchPlace);
        // Set after the place is restored, so leaving the maximised state goes back to the saved
        // place.
        if (Options.GetInt(Maximised) != 0)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    QWidget::setVisible(visible);
}

void TBatchForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows the system makes, such as restoring from minimised, leave the settings alone.
    if (event->spontaneous())
        return;
    // Also gives the priority to a run that is already going.
    SetPriority(Options.GetInt(Priority));
    m_logPanel->setVisible(Options.GetInt(ShowLog) != 0);
    AudioCheckBox->setChecked(Options.GetInt(AudioFeedback) != 0);
    UpdateEngineControls();
}

// Every programmatic hide, closing included, writes the place, the check boxes, the log's
// visibility and the priority.
void TBatchForm1::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    StoreWindowPlace(*this, Options, BatchPlace);
    Options.SetInt(Maximised, (windowState() & Qt::WindowMaximized) ? 1 : 0);
    Options.SetInt(AudioFeedback, AudioCheckBox->isChecked() ? 1 : 0);
    Options.SetInt(ShowLog, m_logPanel->isHidden() ? 0 : 1);
    Options.SetInt(Priority, m_priority);
    Options.Save();
    // Hiding this window may end the program when no other window is left.
    Shell().QuitIfNoWindows();
}

void TBatchForm1::closeEvent(QCloseEvent *event)
{
    // With no browse window left, the window is all the program shows of a
    // run: it stays until the run is stopped.
    if (IsBusy() && Shell().BrowseWindows().empty()) {
        ShowMessageBox("The Batch Engine is active. Please stop it before closing the window.", WarningBoxFlags);
        event->ignore();
        return;
    }
    event->accept();
}

void TBatchForm1::CloseButtonClick()
{
    close();
}

// ---- State files -------------------------------------------------------------

QString TBatchForm1::WithStateExtension(const QString &name)
{
    // "batch" becomes "batch.zile" and "batch.txt" becomes "batch.txt.zile"; a name already ending
    // in the state extension, in any case, is kept.
    const CString extension = CPath(CString(name)).GetExtPart();
    if (extension.AsLower() == StateExtension)
        return name;
    return name + QLatin1String(StateExtension);
}

void TBatchForm1::LoadState(const QString &path)
{
    CWaitCursor wait;
    m_stateFile = path;
    // The list is emptied and the drives and volumes read again before the file is read, so its
    // volumes are matched against the drives present now.
    TreeView->RemoveAll();
    UpdateToolClick();
    if (LoadStateFile(*TreeView, path)) {
        // A loaded file goes to the top of the recent list.
        UpdateRecentList(path);
    } else {
        // A list read in part is no copy of the file: Save must not write it over.
        m_stateFile = CPath::ExeFolder().AppendFileName("Untitled.zile").ToAnsiString();
    }
    UpdateEngineControls();
}

// When the save fails, the state file's name, the recent list and the caption stay as they were.
void TBatchForm1::SaveState(const QString &path)
{
    CWaitCursor wait;
    if (!SaveStateFile(*TreeView, path))
        return;
    m_stateFile = path;
    UpdateRecentList(path);
    UpdateEngineControls();
}

void TBatchForm1::UpdateRecentList(const QString &name)
{
    // The stored list is read first so entries written by other windows are kept; with an empty
    // name the menu is only rebuilt and nothing is written.
    ReadRecentList(RecentFiles);
    AddToRecentFiles(name, RecentMarker, &RecentFiles, MaxRecentStateFiles);
    if (!name.isEmpty())
        WriteRecentList(RecentFiles);
}

QString TBatchForm1::initialDir(Option option) const
{
    // The folder last used with that dialog, else the state file's folder, which is the program
    // folder until a file is named.
    const QString folder = Options.GetString(option);
    return folder.isEmpty() ? CPath(CString(m_stateFile)).GetDirPart().ToAnsiString() : folder;
}

void TBatchForm1::Open1Click()
{
    TOpenDialog dialog;
    dialog.Title = "Load Batch Engine State";
    dialog.Filter = StateFilter;
    dialog.InitialDir = initialDir(OpenInitialDir).toStdString();
    dialog.FileName = CPath(CString(m_stateFile)).GetFilePart().c_str();
    dialog.DefaultExt = StateDefaultExt;
    dialog.Options = ofFileMustExist | ofPathMustExist;
    if (!dialog.Execute(this))
        return;
    // The extension is added after the dialog, so picking "batch" loads "batch.zile".
    const QString path = WithStateExtension(QString::fromStdString(dialog.FileName));
    Options.SetString(OpenInitialDir, CPath(CString(path)).GetDirPart().ToAnsiString());
    LoadState(path);
}

void TBatchForm1::Save1Click()
{
    // Only a named file that already exists is saved over; an unsaved "Untitled" list goes through
    // Save As.
    if (!m_stateFile.isEmpty() && CPath(CString(m_stateFile)).GetFileExists())
        SaveState(m_stateFile);
    else
        SaveAs1Click();
}

void TBatchForm1::SaveAs1Click()
{
    TSaveDialog dialog;
    dialog.Title = "Save Batch Engine State";
    dialog.Filter = StateFilter;
    dialog.InitialDir = initialDir(SaveInitialDir).toStdString();
    dialog.FileName = CPath(CString(m_stateFile)).GetFilePart().c_str();
    dialog.DefaultExt = StateDefaultExt;
    dialog.Options = ofOverwritePrompt | ofPathMustExist;
    if (!dialog.Execute(this))
        return;
    const QString path = WithStateExtension(QString::fromStdString(dialog.FileName));
    Options.SetString(SaveInitialDir, CPath(CString(path)).GetDirPart().ToAnsiString());
    SaveState(path);
}

void TBatchForm1::Recent1Click(TMenuItem *item)
{
    // Ignored while a folder is being added or a run is going.
    if (IsBusy())
        return;
    // The load rebuilds the recent list, item included: it runs once the
    // menu's click has returned.
    QTimer::singleShot(0, this, [this, path = item->Hint()] {
        // Checked again when the timer fires, since a run could have started in between.
        if (!IsBusy())
            LoadState(path);
    });
}

// ---- Adding and removing -----------------------------------------------------

void TBatchForm1::ScanVolume(const CPath &folder, bool recursive)
{
    // An empty or relative path, as when no folder is chosen in the tree, starts nothing, and a
    // second add waits for the first to end.
    if (IsBusy() || !folder.GetIsAbsolute())
        return;
    // A stop asked for during an earlier add must not end this one.
    m_stopAdding = false;
    m_scan = std::make_unique<TBatchFolderScan>(*TreeView, folder, recursive);
    StatusBar1Panel0->setText(QStringLiteral("Scanning ") + folder.ToAnsiString());
    StatusBar1Panel1->clear();
    UpdateEngineControls();
    // From here addSlice steps the scan until it reports that nothing is left.
    m_addTimer.start();
}

void TBatchForm1::addSlice()
{
    if (!m_scan)
        return;
    // The request is passed to the scan before the step, so that step is where it ends.
    if (m_stopAdding)
        m_scan->Stop();
    const CPath before = m_scan->CurrentFolder();
    // Each step works for about AddSliceMs and returns false once the scan has ended.
    const bool more = m_scan->Step(AddSliceMs);
    // The status text is set only when the scan has moved to another folder.
    if (m_scan->CurrentFolder() != before.c_str())
        StatusBar1Panel0->setText(QStringLiteral("Scanning ") + m_scan->CurrentFolder().ToAnsiString());
    if (!more)
        endAdding();
}

void TBatchForm1::endAdding()
{
    m_addTimer.stop();
    // Read before the scan is freed: the message is for a scan that ran to its end and found no
    // new file, never for one the user stopped.
    const bool nothingNew = m_scan->NewFiles() == 0 && !m_scan->IsStopped() && !m_stopAdding;
    m_scan.reset();
    StatusBar1Panel0->clear();
    m_stopAdding = false;
    UpdateEngineControls();
    if (nothingNew)
        ShowMessageBox("No new images were added", MB_ICONINFORMATION | MB_OK);
    // The window comes to the front when the add ends, whether or not a message was shown.
    raise();
    activateWindow();
}

void TBatchForm1::AddToolClick()
{
    ScanVolume(CPath(CString(DirectoryTreeView1->GetDirectory())), false);
}

void TBatchForm1::AddRecursiveToolClick()
{
    ScanVolume(CPath(CString(DirectoryTreeView1->GetDirectory())), true);
}

void TBatchForm1::StopAddingToolClick()
{
    // Only raises the flag; the next slice passes it to the scan.
    m_stopAdding = true;
    UpdateEngineControls();
}

void TBatchForm1::RemoveToolClick()
{
    // The list does not change while a run or an add is going.
    if (IsBusy() || !TreeView->currentItem())
        return;
    TreeView->RemoveNode(TreeView->currentItem());
    UpdateEngineControls();
}

void TBatchForm1::RemoveAllToolClick()
{
    if (IsBusy())
        return;
    if (ShowMessageBox("Are you sure you want to clear the list of items to be processed?", QuestionBoxFlags) != IDYES)
        return;
    TreeView->RemoveAll();
    UpdateEngineControls();
}

void TBatchForm1::Ignore1Click()
{
    // The check's state is read by the engine when it asks; here only the controls are refreshed.
    UpdateEngineControls();
}

// ---- The run -----------------------------------------------------------------

bool TBatchForm1::IsPaused() const
{
    // False when no run is going, since the paused state lives in the run's context.
    return m_context && m_context->IsPaused();
}

void TBatchForm1::Button1Click()
{
    if (IsRunning())
        StopEngine();
    else
        StartEngine();
}

void TBatchForm1::StartEngine()
{
    // A second start while a run or an add is going is ignored.
    if (IsBusy())
        return;
    CWaitCursor wait;
    // Painting is held off while the volumes are refreshed and every file row's image is reset,
    // then the work list is built from the rows.
    TreeView->setUpdatesEnabled(false);
    TreeView->RefreshVolumes();
    TreeView->ResetFileImages();
    TreeView->setUpdatesEnabled(true);
    std::vector<CPath> files;
    TreeView->BuildWorkList(files);
    // An empty list starts no run and creates no context.
    if (files.empty()) {
        ShowMessageBox("There are no thumbnails to load", MB_ICONINFORMATION | MB_OK);
        return;
    }
    m_runClock.start();
    // -1 is no elapsed second, so the first estimate is shown at once.
    m_lastShownSecond = -1;
    // A save that a stopped run never finished must not keep Pause disabled.
    m_saving = false;
    m_context = new CBatchThumbProgressContext(Handle(), std::make_unique<TWorkerProgressContext>());
    // The engine is not kept here; the window reaches the run only through m_context.
    new TBatchEngine(std::move(files), m_context, TThreadPriority(m_priority));
    showAnimation();
    UpdateEngineControls();
    RichEdit1->setFocus();
}

void TBatchForm1::StopEngine()
{
    if (!m_context)
        return;
    // The context is told to end the run and then let go; with m_context null, the end report that
    // may still come logs nothing and endRun only resets the controls.
    m_context->Terminate(true);
    m_context->Release();
    m_context = nullptr;
    m_saving = false;
    // The engine's own ends are not delivered once it is stopped: the log
    // says so itself, for the folder in hand and for the run.
    if (!m_folderInHand.isEmpty())
        RichEdit1->AppendLogLine(format("Folder '%s' aborted", m_folderInHand));
    m_folderInHand.clear();
    RichEdit1->AppendLogLine(QStringLiteral("** Run Aborted **"));
    showAnimation();
    UpdateEngineControls();
}

void TBatchForm1::Button2Click()
{
    if (!m_context)
        return;
    // Flips the context's state; a run whose context is gone is left alone.
    m_context->SetPaused(!m_context->IsPaused());
    showAnimation();
    UpdateEngineControls();
}

void TBatchForm1::SetPriority(int priority)
{
    // Clamped to 1..5: 0 becomes 1 and 7 becomes 5, since the value indexes m_priorityItems.
    m_priority = std::clamp(priority, 1, 5);
    if (m_context)
        m_context->SetPriority(TThreadPriority(m_priority));
    UpdateEngineControls();
}

void TBatchForm1::PriorityMenu1Click(int tag)
{
    // Tag 0 (Highest) gives 5 and tag 4 (Lowest) gives 1.
    SetPriority(5 - tag);
}

bool TBatchForm1::runWasStopped() const
{
    // A missing context counts as stopped, so a folder's end report after a stop logs it as
    // aborted.
    return !m_context || m_context->IsTerminated() || m_context->HasFailed();
}

void TBatchForm1::endRun()
{
    if (m_context) {
        // The context is released and cleared here, at the run's end, as StopEngine does for a
        // stopped run.
        m_context->Release();
        m_context = nullptr;
    }
    m_saving = false;
    showAnimation();
    UpdateEngineControls();
}

void TBatchForm1::showAnimation()
{
    // Without a clip loaded, nothing plays.
    if (Animate1->FrameCount() == 0)
        return;
    const bool play = IsRunning() && !IsPaused();
    // Play is called only when not playing already, so the clip is not started over on each
    // refresh.
    if (play && !Animate1->IsPlaying())
        Animate1->Play(0, 0xFFFF, -1);
    else if (!play)
        Animate1->Stop();
}

LRESULT TBatchForm1::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UM_QUERY_AUDIO_FEEDBACK:
        // The box as it stands now, not as it was when the window last hid.
        return AudioCheckBox->isChecked() ? 1 : 0;
    case UM_QUERY_IGNORE_BROWSE_FILES:
        return Ignore1->isChecked() ? 1 : 0;
    case UM_RUN_BEGIN: {
        // The total comes in lParam and is capped to what the int range of the progress bar can
        // hold.
        ProgressBar1->setRange(0, int(std::min<LPARAM>(lParam, INT32_MAX)));
        ProgressBar1->setValue(0);
        const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
        RichEdit1->AppendLogLine(QStringLiteral("%1 Batch Engine Log - %2").arg(QString::fromUtf8(ProductName), date));
        return 0;
    }
    case UM_RUN_END:
        // A run that the window stopped has had its end line already.
        if (m_context)
            RichEdit1->AppendLogLine(runWasStopped() ? QStringLiteral("** Run Aborted **") : QStringLiteral("End of Run"));
        endRun();
        return 0;
    case UM_FOLDER_BEGIN:
        // The folder's name is kept so StopEngine can log it as aborted; the created count starts
        // over for each folder.
        m_folderInHand = textOf(lParam);
        m_createdInFolder = 0;
        RichEdit1->AppendLogLine(format("Folder '%s' begins", m_folderInHand));
        return 0;
    case UM_FOLDER_END: {
        m_folderInHand.clear();
        // The engine's count takes in records it found loaded in the cache,
        // which the log called "Already cached": only what the run built is new.
        const int64_t count = m_createdInFolder;
        CString line;
        if (count < 1)
            line = "No new thumbnails were created";
        else
            line.Format("%lld new thumbnail%s %s created", static_cast<long long>(count), plural(count),
                        count == 1 ? "was" : "were");
        RichEdit1->AppendLogLine(line.ToAnsiString());
        CString folder;
        // The two halves make "aborted" or "completed".
        folder.Format("Folder '%s' %sted", CString(textOf(lParam)).c_str(), runWasStopped() ? "abor" : "comple");
        RichEdit1->AppendLogLine(folder.ToAnsiString());
        return 0;
    }
    case UM_THUMBNAIL_STATUS: {
        const auto *record = reinterpret_cast<const CThumbBitmap *>(lParam);
        if (!record)
            return 0;
        TreeView->ShowRecordState(*record);
        const TThumbState state = record->GetState();
        // Only a record reported with a non-zero wParam and in the Loaded state counts as created
        // in this folder.
        if (wParam != 0 && state == TThumbState::Loaded)
            ++m_createdInFolder;
        const char *text = "Loaded OK";
        // A failure reads the same whatever wParam is; otherwise a zero wParam means the record
        // was in the browser or the cache, not built now.
        if (state == TThumbState::Failed)
            text = "** FAILED TO LOAD";
        else if (wParam == 0)
            text = state == TThumbState::Loading ? "Loading in browser" : "Already cached";
        CString line;
        line.Format("%s - '%s'", text, record->GetFullPath().c_str());
        RichEdit1->AppendLogLine(line.ToAnsiString());
        // Each record moves the progress bar by one.
        advanceProgress();
        return 0;
    }
    case UM_REPORT_TEXT:
        RichEdit1->AppendLogLine(textOf(lParam));
        return 0;
    case UM_BROWSE_LOAD_BEGIN:
        RichEdit1->AppendLogLine(format("Loading browse file '%s'...", textOf(lParam)));
        return 0;
    case UM_BROWSE_LOAD_END:
        RichEdit1->AppendLogLine(format(wParam ? "Loaded OK - Browse file '%s'" : "** FAILED TO LOAD - Browse file '%s'",
                                        textOf(lParam)));
        return 0;
    case UM_BROWSE_SAVE_BEGIN:
        // While the engine saves a browse file, Pause and Resume are disabled.
        m_saving = true;
        UpdateEngineControls();
        return 0;
    case UM_BROWSE_SAVE_END:
        RichEdit1->AppendLogLine(format(wParam ? "Saved OK - Browse file '%s'" : "** FAILED TO SAVE - Browse file '%s'",
                                        textOf(lParam)));
        m_saving = false;
        UpdateEngineControls();
        return 0;
    case UM_BROWSE_FILE_DELETED:
        RichEdit1->AppendLogLine(format("Browse file '%s' is empty - file deleted", textOf(lParam)));
        return 0;
    case UM_BROWSE_RECORD_READ:
        // Records read from a browse file show their state on their rows and move the bar as built
        // ones do.
        if (const auto *record = reinterpret_cast<const CThumbBitmap *>(lParam))
            TreeView->ShowRecordState(*record);
        advanceProgress();
        return 0;
    default:
        return 0;
    }
}

void TBatchForm1::advanceProgress()
{
    const int before = ProgressBar1->value();
    // The bar never goes past its maximum, even when records of files outside the list keep
    // arriving.
    ProgressBar1->setValue(std::min(before + 1, ProgressBar1->maximum()));
    // The caption's percentage follows the bar between the coordinator's ticks.
    const int64_t maximum = std::max(ProgressBar1->maximum(), 1);
    // Only when the whole percentage changes: with a maximum of 200 the caption changes every two
    // records, with 1000 every ten.
    if (int64_t(before) * 100 / maximum != int64_t(ProgressBar1->value()) * 100 / maximum)
        updateCaption();
}

// ---- The log -----------------------------------------------------------------

void TBatchForm1::ShowLog1Click()
{
    // Toggles the log pane; the menu's check mark follows through UpdateEngineControls.
    m_logPanel->setVisible(m_logPanel->isHidden());
    UpdateEngineControls();
}

void TBatchForm1::SaveLogToolClick()
{
    TSaveDialog dialog;
    dialog.Title = "Save Batch Log";
    dialog.FileName = "log.txt";
    dialog.DefaultExt = "txt";
    dialog.Filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
    dialog.InitialDir = Options.GetString(LogInitialDir).toStdString();
    dialog.Options = ofOverwritePrompt | ofPathMustExist;
    if (!dialog.Execute(this))
        return;
    const CPath path(dialog.FileName.c_str());
    const CPath folder(path.GetDirPart());
    // The folder is remembered even when the log cannot be written there.
    Options.SetString(LogInitialDir, folder.ToAnsiString());
    // A write-protected folder is reported before any attempt to write.
    if (IsWriteProtected(folder)) {
        CString message;
        message.Format("Folder '%s' is write-protected", folder.c_str());
        ShowMessageBox(message, ErrorBoxFlags);
        return;
    }
    try {
        // A failed write throws and is reported with the file's path; the log itself is kept.
        RichEdit1->SaveLog(path.ToAnsiString());
    } catch (const Exception &) {
        CString message;
        message.Format("Error while writing file '%s'", path.c_str());
        ShowMessageBox(message, ErrorBoxFlags);
    }
}

void TBatchForm1::ClearLogToolClick()
{
    if (ShowMessageBox("Are you sure you want to clear the log?", QuestionBoxFlags) != IDYES)
        return;
    RichEdit1->ClearLog();
    UpdateEngineControls();
}

// ---- View --------------------------------------------------------------------

void TBatchForm1::OpenItemToolClick()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    // A folder row opens its folder; a file row opens the file named by its text in its parent's
    // folder; a volume row does nothing.
    if (TBatchWorkList::IsFolderNode(node)) {
        const CPath folder = TreeView->FolderPathOf(node);
        if (!folder.IsEmpty())
            OpenDocument(folder, "");
        return;
    }
    if (!TBatchWorkList::IsFileNode(node))
        return;
    const CPath folder = TreeView->FolderPathOf(node->parent());
    if (folder.IsEmpty())
        return;
    TStringList files;
    files.Add(folder.AppendFileName(CString(node->text(0))).ToAnsiString());
    OpenFiles(files, CString());
}

void TBatchForm1::UpdateToolClick()
{
    // The drive table may not exist; the folder tree and the volumes are rebuilt either way.
    if (DriveTable)
        DriveTable->Update();
    DirectoryTreeView1->Rebuild();
    TreeView->RefreshVolumes();
    UpdateEngineControls();
}

void TBatchForm1::Toolbar1Click()
{
    // Toggles the toolbar; the menu's check mark follows through UpdateEngineControls.
    Toolbar1->setVisible(Toolbar1->isHidden());
    UpdateEngineControls();
}

void TBatchForm1::ExpandToolClick()
{
    TreeView->expandAll();
    // The current row is kept in sight after the tree opens or closes.
    if (TreeView->currentItem())
        TreeView->scrollToItem(TreeView->currentItem());
}

void TBatchForm1::CollapseToolClick()
{
    TreeView->collapseAll();
    if (TreeView->currentItem())
        TreeView->scrollToItem(TreeView->currentItem());
}

void TBatchForm1::NewBrowserToolClick()
{
    // An empty path opens a browse window without a folder given.
    Shell().OpenBrowser(CPath());
}

void TBatchForm1::HelpToolClick()
{
}

// ---- Control states ----------------------------------------------------------

void TBatchForm1::SetEngineButtons()
{
    // canStart needs at least one row and either no run or a paused one; nothing can start or stop
    // while a folder is being added.
    const bool adding = IsAdding();
    const bool paused = IsPaused();
    const bool canStart = TreeView->topLevelItemCount() > 0 && (!IsRunning() || paused);
    // Button1 reads Stop while a run is paused and Start otherwise.
    Button1->setText(paused ? QStringLiteral("&Stop") : QStringLiteral("&Start"));
    Button1->setEnabled(canStart && !adding);
    Button2->setText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    // Pause and Resume need a run, no browse file being saved and no add going.
    const bool canPause = IsRunning() && !m_saving && !adding;
    Button2->setEnabled(canPause);
    Start1->setEnabled(canStart && !adding && !IsRunning());
    Stop1->setEnabled(paused && !adding);
    Pause1->setEnabled(canPause && !paused);
    Resume1->setEnabled(canPause && paused);
}

void TBatchForm1::UpdateEngineControls()
{
    // A hidden window is not updated; showEvent calls this again once it is shown.
    if (!isVisible())
        return;
    if (DiskOptions)
        DirectoryTreeView1->SetEnableFloppyA(DiskOptions->GetInt(TDiskOptions::EnableFloppyA) != 0);
    if (DiskOptions)
        DirectoryTreeView1->SetEnableFloppyB(DiskOptions->GetInt(TDiskOptions::EnableFloppyB) != 0);
    SetEngineButtons();
    const bool adding = IsAdding();
    const bool idle = !IsRunning() && !adding;
    // While adding, every top-level menu but Help is disabled.
    for (QAction *menu : MainMenu1->actions()) {
        if (menu->menu() && menu->text() != QLatin1String("&Help"))
            menu->setEnabled(!adding);
    }
    FullExpand1->setEnabled(!adding);
    FullCollapse1->setEnabled(!adding);
    Ignore1->setEnabled(!adding);
    // Stop Adding is enabled from the start of an add until a stop has been asked for.
    StopAdding1->setEnabled(adding && !m_stopAdding);
    const bool folderChosen = CPath(CString(DirectoryTreeView1->GetDirectory())).GetIsAbsolute();
    Add1->setEnabled(idle && folderChosen);
    AddRecursive1->setEnabled(idle && folderChosen);
    QTreeWidgetItem *selected = TreeView->currentItem();
    OpenItem1->setEnabled(selected && !TBatchWorkList::IsVolumeNode(selected) && !adding);
    Open1->setEnabled(idle);
    Update1->setEnabled(idle);
    Save1->setEnabled(!adding);
    SaveAs1->setEnabled(!adding);
    Remove1->setEnabled(idle && selected);
    RemoveAll1->setEnabled(idle);
    const bool logged = RichEdit1->LinesWritten() > 0;
    SaveLog1->setEnabled(idle && logged);
    ClearLog1->setEnabled(idle && logged);
    ShowLog1->setChecked(!m_logPanel->isHidden());
    ShowToolbar1->setChecked(!Toolbar1->isHidden());
    // The check goes to the item of the present priority, index m_priority - 1.
    m_priorityItems[size_t(m_priority - 1)]->setChecked(true);
    // The audio box works only while audio feedback is turned on in the general options.
    AudioCheckBox->setEnabled(GeneralOptions && GeneralOptions->GetInt(TGeneralOptions::AudioFeedback) != 0 && !adding);
    // While adding, the status bar shows the folder being scanned, so it is not overwritten.
    if (!adding)
        UpdateProgressTexts();
    updateCaption();
}

void TBatchForm1::UpdateProgressTexts()
{
    // Without a run, the first panel shows the list's totals, empty when it has no image, and the
    // second the current volume's counts.
    if (!IsRunning()) {
        const int images = TreeView->ImageTotal();
        const int folders = TreeView->FolderTotal();
        CString total;
        if (images > 0)
            total.Format("Total: %d image%s in %d folder%s", images, plural(images), folders, plural(folders));
        StatusBar1Panel0->setText(total.ToAnsiString());
        CString volumeText;
        QTreeWidgetItem *selected = TreeView->currentItem();
        if (TBatchWorkList::IsVolumeNode(selected)) {
            if (const CVolumeData *volume = TreeView->VolumeOfNode(selected))
                volumeText.Format("%s: %d image%s in %d folder%s", volume->label.c_str(), volume->imageCount,
                                  plural(volume->imageCount), volume->folderCount, plural(volume->folderCount));
        }
        StatusBar1Panel1->setText(volumeText.ToAnsiString());
        return;
    }
    const int64_t position = ProgressBar1->value();
    // The first few records give too little to estimate from, so both panels are cleared.
    if (position < 6) {
        StatusBar1Panel0->clear();
        StatusBar1Panel1->clear();
        return;
    }
    const int64_t elapsed = m_runClock.elapsed() / 1000;
    // The estimate is shown at most once per elapsed second and is held while the run is paused.
    if (elapsed == m_lastShownSecond || IsPaused())
        return;
    m_lastShownSecond = elapsed;
    // Remaining time is the time so far scaled by the records left: at 100 of 1000 after 20
    // seconds, 900 × 20 / 100 gives 180 seconds.
    const int64_t remaining = (ProgressBar1->maximum() - position) * elapsed / position;
    if (remaining > 0)
        StatusBar1Panel0->setText(format("%s remaining", FormatDuration(int(std::min<int64_t>(remaining, INT32_MAX))).ToAnsiString()));
}

void TBatchForm1::updateCaption()
{
    CString caption;
    if (IsRunning()) {
        const int64_t maximum = std::max(ProgressBar1->maximum(), 1);
        // Records of files outside the list move the bar too: never past 100.
        const int64_t percent = std::min<int64_t>(int64_t(ProgressBar1->value()) * 100 / maximum, 100);
        caption.Format("%s - %lld%%%s", "Batch Engine", static_cast<long long>(percent), CaptionSuffix);
    } else {
        const CString name = CPath(CString(m_stateFile)).GetFilePart();
        const int dot = name.ReverseFind('.');
        // Without a run, the caption names the state file without its extension: "Untitled.zile"
        // gives "Batch Engine (Untitled)"; a name with no dot is shown whole.
        caption.Format("%s (%s)%s", "Batch Engine", (dot < 0 ? name : name.Left(dot)).c_str(), CaptionSuffix);
    }
    setWindowTitle(caption.ToAnsiString());
}
