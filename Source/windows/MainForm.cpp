/*
 * Coordinator for the program's windows: a hidden, off-screen form that makes the tool windows and
 * keeps the lists of browse windows and viewers. It relays settings, hints, histories, cut marks
 * and modified marks to the windows that need them. A 100 ms tick drives each browse window's
 * tick, the tools' ticks and a cache purge every tenth tick. A second start's folder arrives
 * through the instance window's WM_COPYDATA and opens or raises a browse window for it. Closing
 * the form only asks each browse window to leave its folder; the program ends when no browse
 * window, visible viewer or visible Basket or Batch window is left.
 */
#include "MainForm.h"

#include "BrowseForm.h"
#include "CaptionGradient.h"
#include "ModalForm.h"
#include "StartFolder.h"

#include <Source/Glob.h>
#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FileTransfer.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/Memo.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/ThumbCache.h>
#include <Source/engine/UserMessages.h>
#include <Source/engine/ZiloOptions.h>
#include <lib/Drive.h>
#include <lib/WaitCursor.h>
#include <platform/CommandLine.h>
#include <platform/Debug.h>
#include <platform/Exception.h>
#include <platform/Instance.h>

#include <QApplication>
#include <QCloseEvent>
#include <QStatusTipEvent>
#include <QTimer>

#include <algorithm>

// The folder named on the command line at start; empty when none is named or the start file is
// damaged.
CPath StartFolder;

namespace {

// Counts coordinator ticks modulo 10; the thumbnail cache is purged on a tick that reads 0.
unsigned s_purgeTicks = 0;   // always below 10

// The order in which the coordinator makes the tool windows, and the reverse
// of the order in which it deletes them.
constexpr Tool CreationOrder[] = {Tool::Finder, Tool::FindSimilar, Tool::Animation, Tool::Batch, Tool::Basket};
constexpr Tool DeletionOrder[] = {Tool::FindSimilar, Tool::Finder, Tool::Batch, Tool::Basket, Tool::Animation};

} // namespace

// Takes ticks modulo 10: 23 sets the counter to 3, so the ticks read 3 to 9 and then 0, and the
// eighth tick purges.
void TMainForm1::SetPurgeTicks(unsigned ticks)
{
    s_purgeTicks = ticks % 10;
}

// m_window routes its messages to Dispatch, so activate requests and a second start's WM_COPYDATA
// reach this form.
TMainForm1::TMainForm1()
    : m_window([this](UINT message, WPARAM wParam, LPARAM lParam) { return Dispatch(message, wParam, lParam); })
{
    // FormCreate
    hide();
    setWindowTitle(QCoreApplication::applicationName());
    // Hidden and placed off screen; the user works in the browse and tool windows.
    move(-1000, 0);
    // The destructor clears these three registrations in the reverse order.
    SetCoordinatorHooks(this);
    SetToolShell(this);
    SetBrowseShell(this);

    for (Tool tool : CreationOrder)
        m_toolForms[size_t(tool)] = MakeToolWindow(tool);
    // Only Batch and Basket can be shown at start, each when its saved option is nonzero;
    // SaveToolWindowVisibility writes the same two options.
    const std::pair<Tool, TProgramOptions::Option> shownAtStart[] = {
        {Tool::Batch, TProgramOptions::ShowBatch}, {Tool::Basket, TProgramOptions::ShowBasket}};
    for (auto [kind, option] : shownAtStart) {
        if (ProgramOptions->GetInt(option) != 0)
            setToolWindowVisible(kind, true);
    }

    // The filter sees every object's events in the application, so hints from any window can be
    // held back or spread.
    qApp->installEventFilter(this);
    // Each time the application becomes active, modal forms are brought to the top, until
    // removeApplicationHooks clears m_hooksInstalled.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (m_hooksInstalled && state == Qt::ApplicationActive)
            FormActivate();
    });
    m_hooksInstalled = true;

    try {
        // m_instance stays null when the constructor throws, and second starts are then not
        // received.
        m_instance = std::make_unique<CInstanceWindow>(MainFormClassName, qPrintable(windowTitle()), Handle());
    } catch (const Exception &error) {
        // Another instance is starting at this moment: this one runs on its own.
        OutputDebugStringA(qPrintable(QStringLiteral("Zilo: no single instance: %1").arg(error.Message())));
    }

    // A damaged start file shows its error box here, before the tick starts.
    StartFolder = startFolderOf(GetCommandLineA());

    // Timer1Timer stops and restarts the timer, so the 100 ms are counted from the end of each
    // tick.
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TMainForm1::Timer1Timer);
    Timer1->start();
}

// The tick is stopped first, so that no tick runs against windows being torn down.
TMainForm1::~TMainForm1()
{
    // FormDestroy
    Timer1->stop();
    removeApplicationHooks();
    for (Tool tool : DeletionOrder)
        m_toolForms[size_t(tool)].reset();
    // A tool registered after the start made its window on first use.
    for (std::unique_ptr<TToolForm> &window : m_toolForms)
        window.reset();
    // Walks a copy, as a viewer being deleted may remove itself from m_viewers.
    for (QWidget *viewer : std::vector<QWidget *>(m_viewers))
        delete viewer;
    m_viewers.clear();
    // Memos, the thumbnail cache, the file clipboard and all folder options are released or saved
    // before the shells are cleared.
    TMemoList::FreeAll();
    ThumbBitmapCache.Purge(true);
    ClearFileClipboard();
    TFolderSpecificOptionsCache::SaveAll();
    m_browseForms.clear();
    SetBrowseShell(nullptr);
    SetToolShell(nullptr);
    SetCoordinatorHooks(nullptr);
}

// A damaged start file is reported, and leaves the start folder empty.
CPath TMainForm1::startFolderOf(const CString &commandLine)
{
    try {
        return StartFolderFromCommandLine(commandLine);
    } catch (const Exception &error) {
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
        return CPath();
    }
}

// UM_ACTIVATE_INSTANCE raises the first window and answers 0; WM_COPYDATA answers with
// takeSecondStart's result; any other message gets 0.
LRESULT TMainForm1::Dispatch(UINT message, WPARAM, LPARAM lParam)
{
    if (message == UM_ACTIVATE_INSTANCE)
        RestoreFirstWindow();
    if (message == WM_COPYDATA)
        return takeSecondStart(*reinterpret_cast<const COPYDATASTRUCT *>(lParam));
    return 0;
}

// The second start waits for this answer: the folder opens once the window
// thread is free, so that no box it may show holds that start up.
LRESULT TMainForm1::takeSecondStart(const COPYDATASTRUCT &copy)
{
    // Only copies tagged UM_ACTIVATE_INSTANCE are taken; any other copy answers 0 and opens
    // nothing.
    if (copy.dwData != UM_ACTIVATE_INSTANCE)
        return 0;
    // The bytes are copied out because a WM_COPYDATA buffer is only valid while the message is
    // handled; the delayed call captures the copy.
    const CString argument(QByteArray(static_cast<const char *>(copy.lpData), qsizetype(copy.cbData)).constData());
    QTimer::singleShot(0, this, [this, argument] { ShowSecondStart(argument); });
    return 1;
}

void TMainForm1::ShowSecondStart(const CString &argument)
{
    // The argument is parsed like a command line; an empty, damaged or missing folder only brings
    // the first window forward.
    const CPath folder = startFolderOf(argument);
    if (folder.IsEmpty() || !CheckFolderExists(folder)) {
        RestoreFirstWindow();
        return;
    }
    // Names match without case, as the drives' names do.
    const auto showing = std::find_if(m_browseForms.begin(), m_browseForms.end(),
                                      [&](TBrowseForm1 *form) { return form->ShownFolder().CompareNoCase(folder) == 0; });
    // A window already showing the folder is raised instead of opening a second one; only the
    // first match is raised.
    if (showing != m_browseForms.end()) {
        bringToFront(*showing);
        return;
    }
    bringToFront(new TBrowseForm1(folder));   // frees itself when closed
}

void TMainForm1::removeApplicationHooks()
{
    // Both QuitIfNoWindows and the destructor call this; the flag makes the second call do
    // nothing.
    if (!m_hooksInstalled)
        return;
    m_hooksInstalled = false;
    qApp->removeEventFilter(this);
}

bool TMainForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Status tips and tooltips both count as hints; m_disableDepth counts nested DisableAllWindows
    // calls.
    const bool hint = event->type() == QEvent::StatusTip || event->type() == QEvent::ToolTip;
    // Hints are off while every window is disabled.
    if (hint && m_disableDepth > 0)
        return true;
    // The hint of whatever the pointer rests on reaches every status line.
    if (event->type() == QEvent::StatusTip && watched->isWidgetType())
        ApplicationHint(static_cast<QStatusTipEvent *>(event)->tip());
    // The base filter lets the event through, so the watched widget still gets its own status tip.
    return QWidget::eventFilter(watched, event);
}

void TMainForm1::ApplicationHint(const QString &hint)
{
    // Only browse windows' status lines take the hint; tool windows are not told.
    for (TBrowseForm1 *form : m_browseForms)
        form->SetStatusHint(CString(hint));
}

void TMainForm1::FormActivate()
{
    BringModalFormsToTop();
}

void TMainForm1::AddBrowseWindow(TBrowseForm1 &form)
{
    m_browseForms.push_back(&form);
}

void TMainForm1::RemoveBrowseWindow(TBrowseForm1 &form)
{
    // When the last browse window goes while a batch is busy, the Batch window is shown, which
    // also keeps QuitIfNoWindows from ending the program.
    std::erase(m_browseForms, &form);
    TToolForm *batch = madeToolWindow(Tool::Batch);
    if (m_browseForms.empty() && batch && batch->IsBusy())
        batch->Window()->setVisible(true);
}

std::vector<TBrowseForm1 *> TMainForm1::WindowsInFolder(TBrowseForm1 &, const CPath &folder) const
{
    // The asking window is not excluded: it is listed too when its own folder passes IsInFolder.
    std::vector<TBrowseForm1 *> inside;
    for (TBrowseForm1 *form : m_browseForms) {
        if (IsInFolder(form->ShownFolder(), folder))
            inside.push_back(form);
    }
    return inside;
}

void TMainForm1::AddViewer(QWidget *viewer)
{
    m_viewers.push_back(viewer);
}

void TMainForm1::RemoveViewer(QWidget *viewer)
{
    std::erase(m_viewers, viewer);
    // Once the viewer has gone: it may have been the last window. Not while
    // the coordinator itself goes, which cancels the call.
    QTimer::singleShot(0, this, &TMainForm1::QuitIfNoWindows);
}

std::vector<ToolBrowser *> TMainForm1::BrowseWindows() const
{
    return std::vector<ToolBrowser *>(m_browseForms.begin(), m_browseForms.end());
}

void TMainForm1::OpenBrowser(const CPath &folder)
{
    new TBrowseForm1(folder);   // frees itself when closed
}

// Only looks: null for a tool whose window has not been made, whereas ToolWindow makes it on
// demand.
TToolForm *TMainForm1::madeToolWindow(Tool tool) const
{
    return m_toolForms[size_t(tool)].get();
}

TToolForm *TMainForm1::ToolWindow(Tool tool)
{
    std::unique_ptr<TToolForm> &window = m_toolForms[size_t(tool)];
    if (!window)
        window = MakeToolWindow(tool);
    return window.get();
}

// False both for a hidden window and for one never made.
bool TMainForm1::isToolWindowVisible(Tool tool) const
{
    TToolForm *window = madeToolWindow(tool);
    return window && window->Window()->isVisible();
}

void TMainForm1::setToolWindowVisible(Tool tool, bool visible)
{
    if (TToolForm *window = madeToolWindow(tool))
        window->Window()->setVisible(visible);
}

void TMainForm1::Timer1Timer()
{
    Timer1->stop();
    // Floppy options are applied on every tick, so a changed setting takes effect by the next
    // tick.
    DriveTable->SetEnableFloppies(DiskOptions->GetInt(TDiskOptions::EnableFloppyA) != 0,
                                  DiskOptions->GetInt(TDiskOptions::EnableFloppyB) != 0);
    // A window may leave the list during its tick.
    for (size_t index = 0; index < m_browseForms.size(); ++index)
        m_browseForms[index]->BrowseTimerTick();
    // Finder gets no tick; the other four tick only once their windows exist.
    for (Tool kind : {Tool::Animation, Tool::Basket, Tool::Batch, Tool::FindSimilar}) {
        if (TToolForm *tool = madeToolWindow(kind))
            tool->Tick();
    }
    PurgeCacheByPolicy();
    Timer1->start();
}

void TMainForm1::PurgeCacheByPolicy()
{
    // The counter is read before it advances, so the purge runs on the first tick and then every
    // tenth: ticks 0, 10, 20 and so on.
    const unsigned tick = s_purgeTicks;
    s_purgeTicks = (s_purgeTicks + 1) % 10;
    if (tick == 0)
        ThumbBitmapCache.PurgeByPolicy();
}

void TMainForm1::RefreshWindows(QWidget *skip, bool keepTree)
{
    // Walks a copy, since a refresh may change the list; skip leaves out one window, and null
    // leaves out none.
    for (TBrowseForm1 *form : std::vector<TBrowseForm1 *>(m_browseForms)) {
        if (form != skip)
            form->RefreshAfterSettings(keepTree);
    }
}

void TMainForm1::RefreshBrowseWindows(TBrowseForm1 &, bool keepTree)
{
    // The asking window is refreshed too, as skip is null.
    RefreshWindows(nullptr, keepTree);
}

void TMainForm1::UpdateCaptionBars()
{
    const TGradEnabled mode = CaptionGradientOption();
    for (TBrowseForm1 *form : m_browseForms)
        form->SetCaptionGradient(mode);
    // Of the tools, only the Basket and Batch windows take the caption gradient.
    for (Tool kind : {Tool::Basket, Tool::Batch}) {
        if (TToolForm *tool = madeToolWindow(kind))
            tool->SetCaptionGradient(mode);
    }
}

void TMainForm1::ReloadShortcutLists(QWidget *skip)
{
    for (TBrowseForm1 *form : m_browseForms) {
        if (form != skip)
            form->ReloadShortcutList();
    }
}

void TMainForm1::UpdateFolderWindows(const CPath &folder)
{
    // Paths are compared exactly here, unlike ShowSecondStart's case-blind match; each window
    // showing folder checks its records again without forcing a rebuild.
    for (TBrowseForm1 *form : std::vector<TBrowseForm1 *>(m_browseForms)) {
        if (form->ShownFolder() == folder)
            form->Update(false);
    }
}

void TMainForm1::FileRenamed(const CPath &oldPath, const CPath &newPath)
{
    // The base hooks' rename handling runs first, then the basket renames its entry, both under a
    // wait cursor.
    CWaitCursor wait;
    CoordinatorHooks::FileRenamed(oldPath, newPath);
    Basket().RenameItem(oldPath, newPath);
}

void TMainForm1::ClearCutMarks()
{
    for (TBrowseForm1 *form : m_browseForms)
        form->ThumbBox->SetAllCutMarks(false);
}

void TMainForm1::ReloadOpenWithMenus()
{
    for (TBrowseForm1 *form : m_browseForms)
        form->ReloadOpenWithMenu();
    if (TToolForm *basket = madeToolWindow(Tool::Basket))
        basket->ReloadOpenWithMenu();
}

void TMainForm1::SetFolderModified(TBrowseForm1 &asking, bool modified)
{
    const CPath folder = asking.ShownFolder();
    // Every window on the asking window's folder, the asker included, takes the new state, so that
    // windows sharing a folder agree.
    for (TBrowseForm1 *form : m_browseForms) {
        if (form->ShownFolder() == folder)
            form->TakeModified(modified);
    }
}

void TMainForm1::AddToFolderHistories(TBrowseForm1 &, const CPath &folder)
{
    for (TBrowseForm1 *form : m_browseForms)
        form->AddToFolderHistory(folder);
}

void TMainForm1::ClearFolderHistories(TBrowseForm1 &)
{
    for (TBrowseForm1 *form : m_browseForms)
        form->ClearFolderHistory();
}

void TMainForm1::setToolWindowsEnabled(bool enabled)
{
    for (Tool kind : {Tool::Animation, Tool::Batch, Tool::Basket}) {
        if (TToolForm *tool = madeToolWindow(kind))
            tool->Window()->setEnabled(enabled);
    }
}

void TMainForm1::DisableAllWindows()
{
    // Nested: only the first call records the active window and disables; later calls only raise
    // the count. Two calls followed by one EnableAllWindows leave everything disabled.
    if (m_disableDepth++ > 0)
        return;
    // Remembered so that the matching EnableAllWindows can give focus back to it.
    m_activeWindow = QApplication::activeWindow();
    setToolWindowsEnabled(false);
    for (TBrowseForm1 *form : m_browseForms)
        form->setEnabled(false);
}

void TMainForm1::EnableAllWindows()
{
    // An enable without a matching disable, at depth 0, does nothing, so the count never drops
    // below 0.
    if (m_disableDepth == 0 || --m_disableDepth > 0)
        return;
    // A window whose folder switch is pending stays disabled until the switch.
    for (TBrowseForm1 *form : m_browseForms)
        form->setEnabled(form->Session().WantedFolder().IsEmpty());
    setToolWindowsEnabled(true);
    if (m_activeWindow)
        m_activeWindow->activateWindow();
    m_activeWindow = nullptr;
}

bool TMainForm1::CanCloseBatchWindow() const
{
    TToolForm *batch = madeToolWindow(Tool::Batch);
    // A busy batch window may close only while some browse window remains; an idle or unmade one
    // may always close.
    return !m_browseForms.empty() || !batch || !batch->IsBusy();
}

void TMainForm1::SaveToolWindowVisibility()
{
    ProgramOptions->SetInt(TProgramOptions::ShowBatch, isToolWindowVisible(Tool::Batch));
    ProgramOptions->SetInt(TProgramOptions::ShowBasket, isToolWindowVisible(Tool::Basket));
    // Marks the visibility as saved, so that QuitIfNoWindows does not overwrite it after CloseAll
    // has hidden the tools.
    m_visibilitySaved = true;
}

void TMainForm1::QuitIfNoWindows()
{
    // The program ends only when no Basket or Batch window is visible, no viewer is visible and no
    // browse window is open.
    if (isToolWindowVisible(Tool::Basket) || isToolWindowVisible(Tool::Batch))
        return;
    if (std::ranges::any_of(m_viewers, [](const QWidget *viewer) { return viewer->isVisible(); }))
        return;
    if (!m_browseForms.empty())
        return;
    if (!m_visibilitySaved)
        SaveToolWindowVisibility();
    removeApplicationHooks();
    Terminate();
}

void TMainForm1::RestoreFirstWindow()
{
    QWidget *window = nullptr;
    // The first browse window is preferred, then the Basket window, then the Batch window; when
    // there is none of these, nothing is raised.
    if (!m_browseForms.empty())
        window = m_browseForms.front();
    else if (isToolWindowVisible(Tool::Basket))
        window = madeToolWindow(Tool::Basket)->Window();
    else if (isToolWindowVisible(Tool::Batch))
        window = madeToolWindow(Tool::Batch)->Window();
    if (window)
        bringToFront(window);
}

void TMainForm1::bringToFront(QWidget *window)
{
    // Clears only the minimized flag, so a maximized or full-screen state is kept.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void TMainForm1::CloseAll()
{
    // Stops at the first window whose user cancels; nothing is then hidden or closed, and windows
    // asked before it keep their answers.
    for (TBrowseForm1 *form : std::vector<TBrowseForm1 *>(m_browseForms)) {
        if (!form->Session().QueryCloseFolder())
            return;
    }
    // Saved before the tools are hidden, so that the options record which windows were showing.
    SaveToolWindowVisibility();
    for (Tool kind : {Tool::Animation, Tool::Basket, Tool::Batch, Tool::Finder, Tool::FindSimilar})
        setToolWindowVisible(kind, false);
    // Each has been asked once; a second question would ask again after No
    // and save again after Yes.
    for (TBrowseForm1 *form : m_browseForms)
        form->BeginClosing();
}

void TMainForm1::closeEvent(QCloseEvent *event)
{
    // FormClose: the coordinator stays.
    CloseAll();
    // The close is always refused: it only starts closing the browse windows, and the program ends
    // later, through QuitIfNoWindows, if at all.
    event->ignore();
}
