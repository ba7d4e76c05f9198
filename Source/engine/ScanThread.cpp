/*
 * Runs one folder's scan on a worker thread and loads its thumbnail records. TScanThread registers
 * itself in a TScanThreadList and takes a reference on its progress context. It then loads the
 * folder's browse file, or asks for a rescan when there is none, and polls the context for check,
 * rescan and save requests until it is terminated, running each through serve so that an error
 * becomes a warning. CThumbLoader's rescan lists the folder's included files, finds or creates a
 * record per file, then has TBuildAhead builders claim and build them, sending the window begin,
 * progress and end messages for each stage.
 */
#include "ScanThread.h"

#include "BrowseFile.h"
#include "BuildAhead.h"
#include "EngineGlobals.h"
#include "FileHandler.h"
#include "FolderOptions.h"
#include "ThumbBitmap.h"
#include "ThumbCache.h"
#include "ThumbProgressContext.h"
#include "UserMessages.h"

#include <lib/imaging/ImgLib.h>
#include <platform/Debug.h>
#include <platform/FileFind.h>
#include <platform/Files.h>
#include <platform/MemoryStatus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// How long the scan thread rests between two looks at the window's requests.
constexpr auto RequestPollInterval = std::chrono::milliseconds(150);
// UM_COUNT_PROGRESS after every this many image files.
constexpr int CountProgressStep = 100;

// The builder count a rescan asks for: one per core, but 0 where hardware_concurrency reports one
// core or cannot tell, when it returns 0.
int defaultBuilderCount()
{
    const int cores = int(std::thread::hardware_concurrency());
    return cores > 1 ? cores : 0;
}

// Shared by every scan thread; createRecords and buildRecords each read it once as they start.
std::atomic<int> s_builderCount{defaultBuilderCount()};

// The window receives the record's pointer as the message's LPARAM.
LPARAM recordParameter(CThumbBitmap *record)
{
    return reinterpret_cast<LPARAM>(record);
}

// The records the window showed in view when the build began, held until the
// builders have taken their order from them.
class TRecordsInView
{
public:
    // Takes over the references the context hands out with TakeRecordsInView; the destructor gives
    // back one per record.
    explicit TRecordsInView(CThumbProgressContext *context) : m_records(context->TakeRecordsInView()) {}
    ~TRecordsInView()
    {
        for (CThumbBitmap *record : m_records)
            record->Release();
    }
    TRecordsInView(const TRecordsInView &) = delete;
    TRecordsInView &operator=(const TRecordsInView &) = delete;

    const std::vector<CThumbBitmap *> &Records() const { return m_records; }

private:
    std::vector<CThumbBitmap *> m_records;   // one reference each
};

// IsFileIncluded for a file a folder listing found. A file whose cached
// thumbnail was built from it as it is now is not opened again: a rescan of
// a folder that did not change reads no file.
bool isListedFileIncluded(const CPath &path, const WIN32_FIND_DATAA &found)
{
    // The reference FindThumbBitmap returns is given back before IsFileIncluded is asked.
    CThumbBitmap *cached = FindThumbBitmap(path);
    const bool known = cached && cached->IsBuiltFrom(TFileHandler(path, found));
    if (cached)
        cached->Release();
    return IsFileIncluded(path, known);
}

} // namespace

void TScanThreadList::Add(TScanThread *thread)
{
    // Threads add and remove themselves from their own constructor and destructor, on different
    // threads, so every access takes m_lock.
    std::lock_guard lock(m_lock);
    m_threads.push_back(thread);
}

void TScanThreadList::Remove(TScanThread *thread)
{
    std::lock_guard lock(m_lock);
    std::erase(m_threads, thread);
}

int TScanThreadList::Count() const
{
    std::lock_guard lock(m_lock);
    return int(m_threads.size());
}

TScanThread::TScanThread(const CPath &folder, CScanThumbProgressContext *context, TScanThreadList *threadList,
                         TThreadPriority priority)
    : m_folder(folder), m_context(context), m_threadList(threadList)
{
    // The context's reference is held for the thread's whole life and given back in the
    // destructor.
    m_context->AddRef();
    m_context->SetThread(this);
    SetPriority(priority);
    m_threadList->Add(this);
    SetFreeOnTerminate(true);
    // Started last, once the context, priority, list entry and self-deletion are set.
    Resume();
}

TScanThread::~TScanThread()
{
    m_context->SetThread(nullptr);
    m_context->Release();
    m_threadList->Remove(this);
}

void TScanThread::SetBuilderCount(int count)
{
    // A negative count is stored as 0.
    s_builderCount = std::max(count, 0);
}

int TScanThread::BuilderCount()
{
    return s_builderCount;
}

void TScanThread::Execute()
{
    // The image library is set up on this thread before anything is decoded.
    InitImageLibrary();
    // A saved browse file gives the records without opening the images; without one, the first
    // turn of the loop runs a full rescan.
    if (GetBrowseFilePath(m_folder).GetFileExists())
        serve([this] { CBrowseFile(m_folder).Load(m_context); });
    else
        m_context->SetRescanRequest(true);
    // Requests are served in a fixed order each turn, check, then rescan, then save, so a save
    // taken in the same turn follows the rescan.
    while (!m_context->IsTerminated()) {
        // A request made while its work runs is kept for the next turn.
        // Checking thousands of files takes long: here, not on the window thread.
        if (const CScanThumbProgressContext::TCheck check = m_context->TakeCheckRequest())
            serve([this, check] {
                ThumbBitmapCache.CheckFolderUpToDate(m_folder, check == CScanThumbProgressContext::ForcedCheck);
            });
        if (m_context->TakeRescanRequest())
            serve([this] { CThumbLoader(m_folder).Load(m_context); });
        if (m_context->TakeSaveRequest()) {
            serve([this] { CBrowseFile(m_folder).Save(m_context); });
            // SaveDone is called even when the save raised, since serve catches the error.
            m_context->SaveDone();
        }
        // The requests are looked at again after RequestPollInterval, 150 ms, unless the thread is
        // terminated.
        m_context->RestUnlessTerminated(RequestPollInterval);
    }
    ImgClearJPGOutputText();
}

void TScanThread::serve(const std::function<void()> &request)
{
    // What the request's builders and streams freed leaves the process.
    struct TrimAfterwards
    {
        // Runs whether the request returned or raised.
        ~TrimAfterwards() { TrimWorkingSet(); }
    } trim;
    try {
        request();
    } catch (const std::exception &error) {
        // An error raised while the thread is being terminated is not shown.
        if (!m_context->IsTerminated())
            m_context->ReportText(error.what(), WarningBoxFlags);
    } catch (...) {
        if (!m_context->IsTerminated())
            m_context->ReportText("Unknown error", WarningBoxFlags);
    }
}

void CThumbLoader::Load(CThumbProgressContext *context)
{
    // Counted afresh for each rescan and reported with UM_LOADER_END.
    m_builtCount = 0;
    context->SetAborted(false);
    context->SetLoading(true);
    // Any error, whether from a window's handler or a build, gives back the records and clears
    // loading before it goes on to serve, which reports it.
    try {
        context->SendToOwner(UM_LOADER_BEGIN, 0, 0);
        if (!context->ShouldStop())
            createRecords(context, countFiles(context));
        if (!context->ShouldStop())
            buildRecords(context);
    } catch (...) {
        // A window's handler that raises ends the rescan, not its records.
        releaseRecords();
        context->SetLoading(false);
        throw;
    }
    // The loader's references end with the rescan; a record lives on only where something else
    // holds it.
    releaseRecords();
    context->SetLoading(false);
    context->SendToOwner(UM_LOADER_END, 0, m_builtCount);
    context->LoadComplete();
}

void CThumbLoader::releaseRecords()
{
    for (CThumbBitmap *record : m_records)
        record->Release();
    m_records.clear();
}

std::vector<CPath> CThumbLoader::countFiles(CThumbProgressContext *context)
{
    std::vector<CPath> files;
    context->SendToOwner(UM_COUNT_BEGIN, 0, 0);
    WIN32_FIND_DATAA found;
    // The pattern lists every entry; hidden, system and directory entries are skipped below.
    const HANDLE find = FindFirstFileA(m_folder.AppendFileName("*.*"), &found);
    // A failed FindFirstFileA gives an empty list, and UM_COUNT_END still goes out, with 0.
    for (bool more = find != INVALID_HANDLE_VALUE; more && !context->ShouldStop(); more = FindNextFileA(find, &found)) {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY))
            continue;
        CPath path = m_folder.AppendFileName(found.cFileName);
        if (!isListedFileIncluded(path, found))
            continue;
        files.push_back(path);
        // With CountProgressStep 100, progress is posted at 100, 200, 300 files and so on; the
        // final total comes with UM_COUNT_END.
        if (files.size() % CountProgressStep == 0)
            context->PostToOwner(UM_COUNT_PROGRESS, 0, LPARAM(files.size()));
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    context->SendToOwner(UM_COUNT_END, 0, LPARAM(files.size()));
    return files;
}

void CThumbLoader::createRecords(CThumbProgressContext *context, const std::vector<CPath> &files)
{
    // One entry per file, in the same order as files; an entry left empty passes null to
    // FindOrCreateThumbBitmap.
    const std::vector<std::optional<TImageHandler>> handlers =
        readUncachedHandlers(files, context, TScanThread::BuilderCount());
    context->SendToOwner(UM_CREATE_BEGIN, 0, LPARAM(files.size()));
    for (size_t index = 0; index < files.size() && !context->ShouldStop(); ++index) {
        // Each record comes with one reference, which m_records keeps until releaseRecords.
        CThumbBitmap *record = FindOrCreateThumbBitmap(files[index], handlers[index] ? &*handlers[index] : nullptr);
        m_records.push_back(record);
        context->PostToOwner(UM_RECORD_ADDED, 0, recordParameter(record), record);
    }
    context->SendToOwner(UM_CREATE_END, 0, 0);
}

void CThumbLoader::buildRecords(CThumbProgressContext *context)
{
    const LPARAM count = LPARAM(m_records.size());
    context->SendToOwner(UM_LOAD_BEGIN, 0, count);
    // TRecordsInView is a temporary, so its references last until the end of this full expression,
    // long enough for the builders' constructor to take its order from them.
    TBuildAhead builders(m_records, context, TScanThread::BuilderCount(), nullptr,
                         TRecordsInView(context).Records());
    for (size_t index = 0; index < m_records.size() && !context->ShouldStop(); ++index) {
        context->PostToOwner(UM_LOAD_PROGRESS, WPARAM(index), count);
        // When waitFor returns false the window is still told the record is loaded, but
        // ThumbnailDone and the built count are skipped.
        const bool claimed = builders.waitFor(index);
        CThumbBitmap *record = m_records[index];
        context->PostToOwner(UM_RECORD_LOADED, 0, recordParameter(record), record);
        if (!claimed)
            continue;
        context->ThumbnailDone(record);
        // Only a build that ended Loaded is counted; a failed one still goes to ThumbnailDone.
        if (record->GetState() == TThumbState::Loaded)
            ++m_builtCount;
    }
    context->SendToOwner(UM_LOAD_END, 0, 0);
}
