#include "ThumbCache.h"

#include "EngineGlobals.h"
#include "FileHandler.h"
#include "ThumbBitmap.h"
#include "ZiloOptions.h"

#include <platform/Files.h>

#include <QtGlobal>

#include <algorithm>

CThumbBitmapCache ThumbBitmapCache;

// Taken before the cache's lock, never while holding it.
static CCriticalSection FindOrCreateLock;

static char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A hash of the ASCII-upper-cased bytes of path (FNV-1a): two paths that
// differ only in case share it.
static uint32_t caseBlindKey(const CPath &path)
{
    uint32_t key = 2166136261u;
    for (const char *c = path.c_str(); *c; ++c)
        key = (key ^ uint8_t(asciiUpper(*c))) * 16777619u;
    return key;
}

CThumbBitmapHashedList::CThumbBitmapHashedList()
{
    for (std::vector<Entry> &bucket : m_buckets)
        bucket.reserve(16);
}

CThumbBitmapHashedList::~CThumbBitmapHashedList() = default;

int CThumbBitmapHashedList::HashFileName(const CPath &path)
{
    const CString stem = path.Left(path.GetLength() - path.GetExtPart().GetLength());
    uint32_t sum = 0;
    for (const char *c = stem.c_str(); *c; ++c)
        sum += uint32_t(int32_t(static_cast<signed char>(asciiUpper(*c))));
    const char *digit = stem.c_str();
    while (*digit && !(*digit >= '0' && *digit <= '9'))
        ++digit;
    uint32_t number = 0;
    for (; *digit >= '0' && *digit <= '9'; ++digit)
        number = number * 10 + uint32_t(*digit - '0');
    return int((sum + number) % BucketCount);
}

void CThumbBitmapHashedList::Add(CThumbBitmap *record)
{
    const CPath path = record->GetFullPath();
    CSingleLock lock(m_lock);
    m_buckets[HashFileName(path)].push_back({record, std::string(path.c_str()), caseBlindKey(path)});
    ++m_count;
}

void CThumbBitmapHashedList::Remove(CThumbBitmap *record)
{
    const CPath path = record->GetFullPath();
    CSingleLock lock(m_lock);
    std::vector<Entry> &bucket = m_buckets[HashFileName(path)];
    const auto found = std::find_if(bucket.begin(), bucket.end(), [&](const Entry &entry) { return entry.record == record; });
    if (found == bucket.end())
        return;
    // The order within a bucket carries nothing (an exact match is looked
    // for whatever its place), so the last entry fills the gap.
    if (found != bucket.end() - 1)
        *found = std::move(bucket.back());
    bucket.pop_back();
    --m_count;
}

void CThumbBitmapHashedList::ReleaseAll()
{
    CSingleLock lock(m_lock);
    for (CThumbBitmap *record : records())
        record->Release();
}

CThumbBitmap *CThumbBitmapHashedList::Find(const CPath &path)
{
    const uint32_t key = caseBlindKey(path);
    CSingleLock lock(m_lock);
    CThumbBitmap *found = nullptr;
    for (const Entry &entry : m_buckets[HashFileName(path)]) {
        if (entry.pathKey != key || path.CompareNoCase(entry.path.c_str()) != 0)
            continue;
        found = entry.record;
        if (entry.path == path.c_str())
            break;   // an exact match outweighs one in another case
    }
    if (found)
        found->AddRef();
    return found;
}

void CThumbBitmapHashedList::RemoveAll()
{
    CSingleLock lock(m_lock);
    for (std::vector<Entry> &bucket : m_buckets)
        bucket.clear();
    m_count = 0;
}

std::vector<CThumbBitmap *> CThumbBitmapHashedList::CopyToList()
{
    CSingleLock lock(m_lock);
    std::vector<CThumbBitmap *> list = records();
    for (CThumbBitmap *record : list)
        record->AddRef();
    return list;
}

TThumbStatistics CThumbBitmapHashedList::GetStatistics()
{
    TThumbStatistics totals;
    CSingleLock lock(m_lock);
    for (const CThumbBitmap *record : records()) {
        const int64_t bytes = record->GetMemorySize();
        ++totals.all;
        totals.allMemory += bytes;
        if (record->GetRefCount() == 0)
            continue;
        ++totals.inUse;
        totals.inUseMemory += bytes;
    }
    return totals;
}

int CThumbBitmapHashedList::Count() const
{
    CSingleLock lock(m_lock);
    return m_count;
}

std::vector<CThumbBitmap *> CThumbBitmapHashedList::records() const
{
    // Listing without the lock would race every Add and Remove: a caller's
    // mistake, never one of the data.
    if (!m_lock.IsHeldByThisThread())
        qFatal("CThumbBitmapHashedList::records called without the list's lock");
    std::vector<CThumbBitmap *> all;
    all.reserve(size_t(m_count));
    for (const std::vector<Entry> &bucket : m_buckets) {
        for (const Entry &entry : bucket)
            all.push_back(entry.record);
    }
    return all;
}

CThumbBitmapCache::CThumbBitmapCache()
{
    SetThumbBitmapRegistry(this);
}

CThumbBitmapCache::~CThumbBitmapCache()
{
    SetThumbBitmapRegistry(nullptr);
}

// Under the cache's lock a count of 0 cannot change: only lookups, which take
// the lock, raise it from 0, and a last Release lowers it to 0 only under the
// lock, taking a record to be deleted out of the cache before it lets go.
void CThumbBitmapCache::Purge(bool deleteUnreferenced)
{
    const bool cacheBitmaps = CacheOptions && CacheOptions->GetInt(TCacheOptions::CacheBitmaps) != 0;
    CSingleLock lock(Lock());
    for (CThumbBitmap *record : records()) {
        if (!cacheBitmaps)
            record->ReleaseBitmap();
        if (deleteUnreferenced && record->GetRefCount() == 0)
            delete record;
    }
    // Only once the deletions are done does a buffer show how little of it is still held.
    if (!TSharedBytes::AnyBufferBecameMostlyUnheld())
        return;
    for (CThumbBitmap *record : records())
        record->LeaveSparseBuffer();
}

void CThumbBitmapCache::PurgeByPolicy()
{
    if (!CacheOptions)
        return;
    const TThumbStatistics totals = RefreshStatistics();
    const int64_t unreferenced = totals.all - totals.inUse;
    const int64_t unreferencedMemory = totals.allMemory - totals.inUseMemory;
    bool deleteUnreferenced = false;
    switch (CacheOptions->GetInt(TCacheOptions::CleanupType)) {
    case TCacheOptions::DeleteUnused:
        deleteUnreferenced = true;
        break;
    case TCacheOptions::DeleteAboveObjectThreshold:
        deleteUnreferenced = unreferenced > CacheOptions->GetInt(TCacheOptions::ObjectThreshold);
        break;
    case TCacheOptions::DeleteAboveMemoryThreshold:
        deleteUnreferenced = uint64_t(unreferencedMemory) > CacheOptions->MemoryThresholdBytes();
        break;
    default:
        break;
    }
    Purge(deleteUnreferenced);
}

TThumbStatistics CThumbBitmapCache::LastStatistics() const
{
    CSingleLock lock(m_statisticsLock);
    return m_lastStatistics;
}

TThumbStatistics CThumbBitmapCache::RefreshStatistics()
{
    const TThumbStatistics totals = GetStatistics();
    keepStatistics(totals);
    return totals;
}

void CThumbBitmapCache::keepStatistics(const TThumbStatistics &totals)
{
    CSingleLock lock(m_statisticsLock);
    m_lastStatistics = totals;
}

void CThumbBitmapCache::CheckFolderUpToDate(const CPath &folder, bool force)
{
    const std::vector<CThumbBitmap *> list = CopyToList();
    for (size_t index = 0; index < list.size(); ++index) {
        CThumbBitmap *record = list[index];
        if (index % 50 == 0)
            ProcessMessages();
        if (record->GetState() != TThumbState::Loading && record->GetFolder().CompareNoCase(folder) == 0)
            record->CheckUpToDate(force);
        record->Release();
    }
}

// Whether a record filed under other, which differs from path only in case,
// belongs to another file: where names have case, "/Pics" and "/pics" can
// both exist.
static bool namesAnotherFile(const CPath &path, const CPath &other)
{
    if (IsSameFile(path, other))
        return false;
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES && GetFileAttributesA(other) != INVALID_FILE_ATTRIBUTES;
}

CThumbBitmap *FindThumbBitmap(const CPath &path)
{
    CThumbBitmap *cached = ThumbBitmapCache.Find(path);
    if (!cached || cached->GetFullPath() == path.c_str() || !namesAnotherFile(path, cached->GetFullPath()))
        return cached;
    cached->Release();
    return nullptr;
}

void EnterThumbBitmapLock()
{
    FindOrCreateLock.Enter();
}

void LeaveThumbBitmapLock()
{
    FindOrCreateLock.Leave();
}

CThumbBitmap *FindOrCreateThumbBitmap(const CPath &path, const TImageHandler *file)
{
    if (CThumbBitmap *cached = FindThumbBitmap(path))
        return cached;
    const TImageHandler read = file ? *file : TImageHandler(path, true);
    std::lock_guard lock(FindOrCreateLock);
    if (CThumbBitmap *cached = FindThumbBitmap(path))
        return cached;
    return new CThumbBitmap(read);
}

void RenameThumbBitmap(const CPath &oldPath, const CPath &newPath)
{
    // Under the find-or-create lock no builder makes a record for newPath
    // meanwhile; one left there by a file that went before is stale.
    std::lock_guard lock(FindOrCreateLock);
    CThumbBitmap *record = FindThumbBitmap(oldPath);
    if (!record)
        return;
    CThumbBitmap *previous = FindThumbBitmap(newPath);
    if (previous && previous != record)
        previous->MarkStale();
    if (previous)
        previous->Release();
    record->ChangePath(newPath);
    record->Release();
}
