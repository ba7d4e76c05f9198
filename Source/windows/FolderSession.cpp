/*
 * Runs one browser window's folder: switching to another folder, starting and stopping the scan
 * thread and the change watcher, and turning the workers' messages into status, progress, title
 * and thumbnail updates on the view. A switch starts in GoToFolder, which asks about unsaved
 * changes and records m_wantedFolder. TimerTick then waits for any pending save and for every scan
 * thread to finish before enterWantedFolder loads the new folder. m_scanContext is shared with the
 * running scan thread and carries abort, pause and save requests to it. The end of a load stays on
 * screen for a short pause (m_endPause, m_pausedFinish) before the view is cleared.
 */
#include "FolderSession.h"

#include "SaveQueryForm.h"
#include "ToolHost.h"

#include <Source/engine/BrowseFile.h>
#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/NotifyThread.h>
#include <Source/engine/ScanThread.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/ThumbCache.h>
#include <Source/engine/ThumbProgressContext.h>
#include <Source/engine/ThumbSort.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/UserMessages.h>
#include <lib/ProductInfo.h>
#include <platform/MessageBox.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// How long the bar and status show a load's end before they are cleared.
constexpr int EndPauseMs = 200;
// How often a switch looks whether the stopped folder's scan thread went.
constexpr int StoppedScanPollMs = 5;
// The longest a closing window or a deleted folder waits for it.
constexpr int StoppedScanWaitMs = 500;

// Maps the 1 to 5 setting to a thread priority, clamping anything outside that range: 0 gives
// tpLowest, 3 gives tpNormal and 9 gives tpHighest.
TThreadPriority ThreadPriority(int scanPriority)
{
    constexpr TThreadPriority levels[] = {tpLowest, tpLower, tpNormal, tpHigher, tpHighest};
    return levels[std::clamp(scanPriority, 1, 5) - 1];
}

} // namespace

CFolderSession::CFolderSession(FolderSessionView &view)
    : m_view(view), m_scanThreads(std::make_unique<TScanThreadList>())
{
    m_endPause.setSingleShot(true);
    m_endPause.setInterval(EndPauseMs);
    // With m_context as the connection's context, the lambdas run in m_context's thread and are
    // disconnected when it is destroyed.
    QObject::connect(&m_endPause, &QTimer::timeout, &m_context, [this] { runPausedFinish(); });
    m_stoppedScanPoll.setSingleShot(true);
    m_stoppedScanPoll.setInterval(StoppedScanPollMs);
    QObject::connect(&m_stoppedScanPoll, &QTimer::timeout, &m_context, [this] { TimerTick(); });
}

CFolderSession::~CFolderSession() = default;

// A finish that is still waiting runs first, so a second end does not drop the first one's
// clean-up; the new finish then waits EndPauseMs.
void CFolderSession::finishAfterPause(std::function<void()> finish)
{
    runPausedFinish();
    m_pausedFinish = std::move(finish);
    m_endPause.start();
}

void CFolderSession::runPausedFinish()
{
    m_endPause.stop();
    // std::exchange clears m_pausedFinish before the call, so a finish runs at most once even if
    // it calls back into this object.
    if (const std::function<void()> finish = std::exchange(m_pausedFinish, nullptr))
        finish();
}

// Waits at most StoppedScanWaitMs, checking every millisecond or so, and returns as soon as no
// scan thread remains.
void CFolderSession::StopLoadingAndWait()
{
    StopLoading();
    // The window thread paints meanwhile, so that nobody sees a frozen window.
    QElapsedTimer clock;
    clock.start();
    while (HasScanThread() && clock.elapsed() < StoppedScanWaitMs) {
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QThread::msleep(1);
    }
}

// ---- Switching folders ---------------------------------------------------------

void CFolderSession::GoToFolder(const CPath &path)
{
    // Relative paths and paths of two characters or fewer are ignored; a folder that does not
    // exist is marked on the view but not entered.
    if (path.GetLength() <= 2 || !path.GetIsAbsolute())
        return;
    const bool exists = path.GetDirectoryExists();
    m_view.markMissingFolder(!exists);
    // While a switch is pending, further requests are refused until enterWantedFolder clears
    // m_wantedFolder.
    if (!exists || !m_wantedFolder.IsEmpty())
        return;
    m_view.showInTree(path);
    if (path == m_folder)
        return;
    // If the user refuses to close, the tree is put back on the current folder.
    if (!QueryCloseFolder()) {
        m_view.showInTree(m_folder);
        return;
    }
    // The old load is aborted, and TimerTick enters the new folder once the scan thread is gone.
    CancelLoading();
    m_wantedFolder = path;
    m_view.switchPending();
}

// Returns false while a question is already open, so a nested call cannot show a second one. With
// no changes or no folder options, the folder may close at once. Auto-save saves without asking.
// An empty box asks only if a browse file exists, offering to delete it, and Yes counts as saving.
// Otherwise the save query form decides, and Cancel keeps the folder open.
bool CFolderSession::QueryCloseFolder()
{
    m_view.stopSaveTimer();
    if (m_asking)
        return false;
    if (!m_view.IsModified() || !m_folderOptions)
        return true;
    // m_asking is put back on every return path.
    const QScopedValueRollback asking(m_asking, true);
    bool save = false;
    bool result = true;
    if (m_folderOptions->GetInt(TFolderOptions::AutoSave) != 0) {
        save = true;
    } else if (m_view.box().Count() == 0) {
        if (GetBrowseFilePath(m_folder).GetFileExists()) {
            CString question;
            question.Format("Do you want to delete the browse file for\n\n%s?", m_folder.c_str());
            const int answer = ShowMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
            save = answer == IDYES;
            result = answer != IDCANCEL;
        }
    } else {
        const int answer = TSaveQueryForm1::Ask(m_folder);
        save = answer == mrYes;
        result = answer != mrCancel;
    }
    // Saving aborts the load and asks the scan thread to save; IsSavePending then holds TimerTick
    // back until the save is done.
    if (save) {
        CancelLoading();
        RequestSave();
    }
    return result;
}

void CFolderSession::TimerTick()
{
    if (!m_view.IsClosing() && m_wantedFolder.IsEmpty())
        return;
    if (IsSavePending())
        return;
    // The load is stopped on the first tick; later ticks find m_scanContext cleared and only wait
    // for the thread.
    if (HasScanThread()) {
        if (m_scanContext)
            StopLoading();
        // Usually gone within a few milliseconds: then the switch need not
        // wait for the next tick.
        if (HasScanThread()) {
            m_stoppedScanPoll.start();
            return;
        }
    }
    if (m_view.IsClosing()) {
        m_view.closeOnce();
        return;
    }
    enterWantedFolder();
}

void CFolderSession::enterWantedFolder()
{
    // m_wantedFolder is cleared only after loading has started, so GoToFolder refuses new requests
    // until the new folder is set up.
    m_folder = m_wantedFolder;
    m_view.showFolderState();
    StartLoading();
    m_wantedFolder = CPath();
    m_view.folderEntered();
}

// ---- Loading ---------------------------------------------------------------------

void CFolderSession::StartLoading()
{
    m_view.SetModified(false);
    // The options come from the per-folder cache; StopLoading saves them and lets them go.
    m_folderOptions = TFolderSpecificOptionsCache::GetFolderOptions(m_folder);
    m_view.box().ResetLayout();
    m_view.box().ResetScrollBars();
    m_view.SetProgress(FolderSessionView::ProgressPosition, 0);
    m_scanContext = new CScanThumbProgressContext(m_view.Handle(), std::make_unique<TWorkerProgressContext>());
    // The thread's first work is always a load, which clears this at its end:
    // until the thread starts, the window must not read as done loading.
    m_scanContext->SetLoading(true);
    // The thread object is not kept here. The list passed in is what HasScanThread counts to tell
    // whether a scan thread is still running.
    new TScanThread(m_folder, m_scanContext, m_scanThreads.get(), ThreadPriority(m_scanPriority));
    bool failed = false;
    // If the watcher fails to start, it is deleted and the folder is browsed without change
    // notifications.
    m_watcher = new TNotifyThread(m_view.Handle(), m_folder, failed);
    if (failed) {
        delete m_watcher;
        m_watcher = nullptr;
    }
}

void CFolderSession::SetScanPriority(int level)
{
    m_scanPriority = std::clamp(level, 1, 5);
    if (m_scanContext)
        m_scanContext->SetPriority(ThreadPriority(m_scanPriority));
}

// Stops in this order: watcher, waiting end pause, scan context, thumbnails, options. The context
// pointer is cleared before Release, so nothing here touches it afterwards. The thread may still
// be running after this; callers wait on HasScanThread.
void CFolderSession::StopLoading()
{
    if (m_watcher) {
        m_watcher->Stop();
        m_watcher = nullptr;
    }
    m_endPause.stop();
    m_pausedFinish = nullptr;
    CScanThumbProgressContext *stopped = m_scanContext;
    if (stopped) {
        stopped->Terminate(true);
        m_scanContext = nullptr;
        stopped->Release();
        m_view.SetProgress(FolderSessionView::ProgressPosition, 0);
    }
    m_view.box().DeleteAllThumbnails();
    if (m_folderOptions) {
        m_folderOptions->Save();
        m_folderOptions = nullptr;
    }
}

// This query, like the three after it, is false when there is no scan context, as after
// StopLoading.
bool CFolderSession::IsLoading() const
{
    return m_scanContext && m_scanContext->IsLoading();
}

bool CFolderSession::IsSaving() const
{
    return m_scanContext && m_scanContext->IsSaving();
}

bool CFolderSession::IsPaused() const
{
    return m_scanContext && m_scanContext->IsPaused();
}

bool CFolderSession::IsSavePending() const
{
    return m_scanContext && m_scanContext->IsSavePending();
}

bool CFolderSession::HasScanThread() const
{
    return m_scanThreads->Count() > 0;
}

void CFolderSession::CancelLoading()
{
    if (m_scanContext)
        m_scanContext->SetAborted(true);
}

void CFolderSession::RequestSave()
{
    if (m_scanContext)
        m_scanContext->SetSaveRequest(true);
}

void CFolderSession::PauseLoading(bool pause)
{
    if (m_scanContext)
        m_scanContext->SetPaused(pause);
}

// ---- The workers' messages -------------------------------------------------------

LRESULT CFolderSession::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the four browse-file messages carry a path string in lParam; for the others lParam is a
    // count, an index or a record pointer and is never read as text.
    const CString path = lParam && (message == UM_BROWSE_LOAD_BEGIN || message == UM_BROWSE_LOAD_END
                                    || message == UM_BROWSE_SAVE_BEGIN || message == UM_BROWSE_SAVE_END)
                             ? CString(reinterpret_cast<const char *>(lParam))
                             : CString();
    CString text;
    switch (message) {
    case UM_QUERY_AUDIO_FEEDBACK:
        return 1;
    case UM_QUERY_IGNORE_BROWSE_FILES:
        return 0;
    case UM_FOLDER_CHANGED:
        UMFolderChanged();
        return 0;
    case UM_GET_THUMBNAIL_LIST:
        UMGetThumbnailList(lParam);
        return 1;
    case UM_BROWSE_LOAD_BEGIN:
        text.Format("Loading browse file '%s'...", path.c_str());
        m_view.SetStatus(text);
        return 0;
    case UM_BROWSE_LOAD_END:
        UMBrowseLoadEnd(wParam != 0, path);
        return 0;
    case UM_BROWSE_SAVE_BEGIN:
        text.Format("Saving browse file '%s'...", path.c_str());
        m_view.SetStatus(text);
        return 0;
    case UM_BROWSE_SAVE_END:
        UMBrowseSaveEnd(wParam != 0, path);
        return 0;
    case UM_BROWSE_READ_COUNT:
    case UM_BROWSE_WRITE_COUNT:
        m_view.SetProgress(FolderSessionView::ProgressMaximum, int(lParam));
        return 0;
    case UM_LOAD_BEGIN:
        // The scan context learns how many records fit in the view before the load begins.
        if (m_scanContext)
            m_scanContext->SetRecordsInView(m_view.box().RecordsInView());
        m_view.SetProgress(FolderSessionView::ProgressMaximum, int(lParam));
        return 0;
    case UM_BROWSE_RECORD_WRITTEN:
    case UM_RECORD_LOADED:
        m_view.SetProgress(FolderSessionView::ProgressStep, 1);
        return 0;
    case UM_BROWSE_RECORD_READ:
        // A record read from a browse file goes straight into the box and advances the bar by one.
        m_view.box().AddThumbnail(reinterpret_cast<CThumbBitmap *>(lParam));
        m_view.SetProgress(FolderSessionView::ProgressStep, 1);
        return 0;
    case UM_LOADER_END:
        UMLoaderEnd();
        return 0;
    case UM_COUNT_BEGIN:
        m_view.SetStatus("Counting image files...");
        return 0;
    case UM_COUNT_PROGRESS:
        text.Format("%s %d", "Counting image files...", int(lParam));
        m_view.SetStatus(text);
        return 0;
    case UM_CREATE_BEGIN:
        UMCreateBegin(int(lParam));
        return 0;
    case UM_CREATE_END:
        m_view.SetProgress(FolderSessionView::ProgressPosition, 0);
        return 0;
    case UM_RECORD_ADDED:
        UMRecordAdded(reinterpret_cast<CThumbBitmap *>(lParam));
        return 0;
    case UM_LOAD_PROGRESS:
        UMLoadProgress(int(wParam), int(lParam));
        return 0;
    default:
        return 0;
    }
}

void CFolderSession::UMFolderChanged()
{
    // Folder changes are ignored while SequentialRenameCount is above zero; otherwise the view's
    // update timer is restarted.
    if (SequentialRenameCount.load() > 0)
        return;
    m_view.restartUpdateTimer();
}

void CFolderSession::UMGetThumbnailList(LPARAM list)
{
    // lParam points to the caller's vector. Each pushed record gets an AddRef, so the caller holds
    // one reference for each record added.
    auto *records = reinterpret_cast<std::vector<CThumbBitmap *> *>(list);
    const TThumbBox &box = m_view.box();
    records->reserve(records->size() + size_t(box.Count()));
    for (int index = 0; index < box.Count(); ++index) {
        CThumbBitmap *record = box.Thumbnail(index)->GetThumbBitmap();
        record->AddRef();
        records->push_back(record);
    }
}

void CFolderSession::UMBrowseLoadEnd(bool success, const CString &path)
{
    // path is captured by value because the finish runs after this handler has returned.
    finishAfterPause([this, success, path] { browseLoadFinished(success, path); });
}

void CFolderSession::browseLoadFinished(bool success, const CString &path)
{
    m_view.SetStatus(CString());
    m_view.SetProgress(FolderSessionView::ProgressPosition, 0);
    m_view.SetTitleProgress(CString());
    if (!success) {
        CString text;
        text.Format("Failed to load browse file '%s'", path.c_str());
        m_view.SetStatus(text);
        showErrorAfterHandler(text);
    }
    // Re-sorts when the stored sort property or direction differs from the scan context's, and
    // always for a custom order.
    if (m_folderOptions && m_scanContext) {
        const int property = m_folderOptions->GetInt(TFolderOptions::SortProperty);
        if (property != m_scanContext->GetFileSortProperty()
            || m_folderOptions->GetInt(TFolderOptions::SortDirection) != m_scanContext->GetFileSortDirection()
            || property == CThumbSort::CustomOrder)
            m_view.ApplySortOrder();
    }
    // With AutoUpdate on, a browse-file load that was not stopped is followed by an update of the
    // view.
    if (m_scanContext && !m_scanContext->ShouldStop() && m_folderOptions
        && m_folderOptions->GetInt(TFolderOptions::AutoUpdate) != 0)
        m_view.Update(false);
}

void CFolderSession::UMBrowseSaveEnd(bool success, const CString &path)
{
    m_view.SetStatus(CString());
    m_view.SetProgress(FolderSessionView::ProgressPosition, 0);
    if (success)
        return;
    // The thumbnails still differ from the file: the next switch asks again.
    m_view.SetModified(true);
    CString text;
    text.Format("Failed to save browse file '%s'", path.c_str());
    showErrorAfterHandler(text);
}

void CFolderSession::UMLoaderEnd()
{
    finishAfterPause([this] {
        m_view.SetStatus(CString());
        m_view.SetProgress(FolderSessionView::ProgressPosition, 0);
        m_view.SetTitleProgress(CString());
        m_view.ApplySortOrder();
    });
}

void CFolderSession::UMCreateBegin(int count)
{
    m_view.SetProgress(FolderSessionView::ProgressPosition, 0);
    if (count <= 0) {
        m_view.SetStatus(CString());
        return;
    }
    CString text;
    text.Format("Creating thumbnails for %d image%s...", count, count == 1 ? "" : "s");
    m_view.SetStatus(text);
}

void CFolderSession::UMRecordAdded(CThumbBitmap *record)
{
    // A record already shown only advances the progress bar; a new one is added and marks the
    // folder modified.
    if (!m_view.box().ShowsRecord(record)) {
        m_view.box().AddThumbnail(record);
        m_view.SetModified(true);
    }
    m_view.SetProgress(FolderSessionView::ProgressStep, 1);
}

void CFolderSession::UMLoadProgress(int index, int count)
{
    // A count of zero or less shows nothing, which also keeps the percentage from dividing by
    // zero.
    if (count <= 0)
        return;
    // index is zero-based: index 49 of 200 shows "Loading image 50 of 200 (24%)". The 64-bit
    // product keeps index * 100 from overflowing int.
    const int percent = int(int64_t(index) * 100 / count);
    CString text;
    text.Format("Loading image %d of %d (%d%%)...", index + 1, count, percent);
    m_view.SetStatus(text);
    text.Format("%d%% - %s - %d of %d%s", percent, m_folder.c_str(), index + 1, count, CaptionSuffix);
    m_view.SetTitleProgress(text);
}

void CFolderSession::showErrorAfterHandler(const CString &text)
{
    // A zero-delay timer opens the box after the worker's message handler has returned, not inside
    // it.
    QTimer::singleShot(0, &m_context, [text] { ShowMessageBox(text, ErrorBoxFlags); });
}
