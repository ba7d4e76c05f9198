#pragma once

#include <lib/Path.h>
#include <lib/String.h>
#include <platform/Messages.h>

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class CScanThumbProgressContext;
class CThumbBitmap;
class TFolderSpecificOptions;
class TNotifyThread;
class TScanThreadList;
class TThumbBox;

// What a folder session tells the window it serves, and asks of it. A browse
// window implements it; a test can stand in a view of its own. Window thread.
class FolderSessionView
{
public:
    enum ProgressMode { ProgressPosition, ProgressStep, ProgressMaximum };

    // Where the workers send their messages; the view hands them to the
    // session's Dispatch.
    virtual HWND Handle() const = 0;
    // The box that shows the folder's thumbnails.
    virtual TThumbBox &box() const = 0;
    virtual void SetStatus(const CString &text) = 0;
    // The caption's progress while images load; empty: the folder's caption.
    virtual void SetTitleProgress(const CString &text) = 0;
    virtual void SetProgress(ProgressMode mode, int value) = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // The window closes once its folder is left.
    virtual bool IsClosing() const = 0;
    // Once the folder is left for a close: closes the window, once.
    virtual void closeOnce() = 0;
    // The folder box turns red for a folder that does not exist.
    virtual void markMissingFolder(bool missing) = 0;
    // Moves the folder tree to folder without taking it for the user's choice.
    virtual void showInTree(const CPath &folder) = 0;
    // A switch is pending: the window takes no input until the folder is entered.
    virtual void switchPending() = 0;
    // The shown folder's write protection, caption and status panel.
    virtual void showFolderState() = 0;
    // After a switch: the selection status, the folder histories, and the
    // window enabled again.
    virtual void folderEntered() = 0;
    virtual void ApplySortOrder() = 0;
    // Checks the folder's cached records against their files, or with
    // rebuild forces every one to be built again.
    virtual void Update(bool rebuild) = 0;
    // The folder is being left: the timed save after a change is off.
    virtual void stopSaveTimer() = 0;
    // The folder changed on disk: its update waits until the changes settle.
    virtual void restartUpdateTimer() = 0;

protected:
    ~FolderSessionView() = default;
};

// The loading road of one browse window: the folder it shows and the one it
// is switching to, the scan thread and the folder watcher that serve the
// shown folder, the folder's options, the save request, and the workers'
// messages that report on all of them. A switch asks to leave the folder
// (saving it when the user says so), waits on the window's tick until the old
// folder's save and scan thread are over, and only then starts the new
// folder's, so that two scans never share the box. Owned by its window, which
// it updates through its view as the messages come. Window thread only.
class CFolderSession
{
public:
    explicit CFolderSession(FolderSessionView &view);
    ~CFolderSession();
    CFolderSession(const CFolderSession &) = delete;
    CFolderSession &operator=(const CFolderSession &) = delete;

    const CPath &Folder() const { return m_folder; }
    // The folder a pending switch goes to; empty when none is pending.
    const CPath &WantedFolder() const { return m_wantedFolder; }
    // Null while no folder is loaded.
    TFolderSpecificOptions *Options() const { return m_folderOptions; }
    CScanThumbProgressContext *Context() const { return m_scanContext; }

    // Asks to switch to path: refused for a path that is no folder, while a
    // switch is pending, and when the user keeps the folder. Leaves the tree
    // showing the folder the window is at or going to.
    void GoToFolder(const CPath &path);
    // Asks whether to save a modified folder (or to delete its browse file
    // when no thumbnail is left) and requests the save. False for Cancel, and
    // while its question is open: a second leave never stacks a second box.
    bool QueryCloseFolder();
    // The coordinator's tick: carries a pending switch or close on as far as
    // the old folder's save and scan thread allow.
    void TimerTick();
    void StartLoading();
    // Stops the watcher and the scan, empties the box and saves the folder's
    // options. The scan thread goes by itself soon after; a load's end still
    // waiting for its pause is dropped.
    void StopLoading();
    // StopLoading, then blocks until the scan thread has gone, for a moment
    // at most: for a window that closes or a folder about to be deleted.
    void StopLoadingAndWait();
    bool IsLoading() const;
    bool IsSaving() const;
    bool IsPaused() const;
    bool IsSavePending() const;
    bool HasScanThread() const;
    void CancelLoading();
    void RequestSave();
    void PauseLoading(bool pause);
    // 1 lowest to 5 highest.
    int ScanPriority() const { return m_scanPriority; }
    void SetScanPriority(int level);

    // The workers' messages; answers their results.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

private:
    // A load's end leaves the bar and the status as they are for a moment,
    // then runs finish; the window answers input meanwhile. An end that comes
    // while one waits runs the waiting finish first.
    void finishAfterPause(std::function<void()> finish);
    void runPausedFinish();
    void enterWantedFolder();
    void UMFolderChanged();
    void UMBrowseLoadEnd(bool success, const CString &path);
    void browseLoadFinished(bool success, const CString &path);
    void UMBrowseSaveEnd(bool success, const CString &path);
    void UMLoaderEnd();
    void UMCreateBegin(int count);
    void UMRecordAdded(CThumbBitmap *record);
    void UMLoadProgress(int index, int count);
    void UMGetThumbnailList(LPARAM list);
    // An error box raised by a worker's message waits until the handler has
    // returned, so that the worker is not held while the user reads it.
    void showErrorAfterHandler(const CString &text);

    FolderSessionView &m_view;
    QObject m_context;   // the session's own timed calls end with it
    CPath m_folder;
    CPath m_wantedFolder;
    bool m_asking = false;   // QueryCloseFolder's question is open
    int m_scanPriority = 2;
    std::unique_ptr<TScanThreadList> m_scanThreads;
    TNotifyThread *m_watcher = nullptr;                    // stops and frees itself
    TFolderSpecificOptions *m_folderOptions = nullptr;     // the options cache owns it
    CScanThumbProgressContext *m_scanContext = nullptr;    // one reference, released at the stop
    QTimer m_endPause;                          // single shot: the pause after a load's end
    std::function<void()> m_pausedFinish;       // what runs when it ends; empty when none waits
    QTimer m_stoppedScanPoll;                   // single shot: a switch looks again whether the stopped scan went
};
