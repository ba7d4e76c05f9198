#pragma once

#include "ThumbBitmap.h"

#include <lib/Path.h>
#include <lib/String.h>
#include <platform/CriticalSection.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TImageHandler;

// The four totals of a hashed list; memory in bytes as records count it.
struct TThumbStatistics
{
    int64_t inUse = 0;         // records with a reference
    int64_t all = 0;
    int64_t inUseMemory = 0;
    int64_t allMemory = 0;
};

// Thumbnail records by full path (case-blind), in 127 buckets. Holds no
// references. A record enters the global cache in its constructor and leaves
// it in its destructor; other lists (a batch run's) hold records that are
// also in the cache, filed under their path when they were added. Any thread.
class CThumbBitmapHashedList : public CThumbBitmapRegistry
{
public:
    static constexpr int BucketCount = 127;

    CThumbBitmapHashedList();
    ~CThumbBitmapHashedList() override;

    // The bucket of a path: the ASCII-upper-cased bytes of the path less its
    // extension summed as signed bytes, plus the first run of decimal digits
    // read as a number, all modulo 2^32, then modulo 127. Names in series
    // (img001, img002) fall into neighbouring buckets.
    static int HashFileName(const CPath &path);

    void Add(CThumbBitmap *record) override;
    // Nothing for a record that is not in the list under its present path.
    void Remove(CThumbBitmap *record) override;
    // Releases one reference of every record.
    virtual void ReleaseAll();
    // The record of path with a reference for the caller, or null. One filed
    // under exactly path comes before one filed under it in another case.
    virtual CThumbBitmap *Find(const CPath &path);
    // Takes every record out, releasing nothing.
    void RemoveAll();
    // Every record with a reference each, for the caller to release.
    std::vector<CThumbBitmap *> CopyToList();
    TThumbStatistics GetStatistics();
    int Count() const;

    // Taken first of the record locks (see CThumbBitmap).
    CCriticalSection &Lock() override { return m_lock; }

protected:
    // Every record, no references taken. Hold the lock: called without it,
    // the program ends with a message.
    std::vector<CThumbBitmap *> records() const;

private:
    struct Entry
    {
        CThumbBitmap *record;
        std::string path;    // as it was filed; moved, never copied, as a bucket grows
        uint32_t pathKey;    // caseBlindKey(path): a bucket holds many paths, compared whole only on a match
    };

    mutable CCriticalSection m_lock;   // guards everything below
    int32_t m_count = 0;
    std::array<std::vector<Entry>, BucketCount> m_buckets;
};

// The process-wide cache of the organiser's records.
class CThumbBitmapCache : public CThumbBitmapHashedList
{
public:
    // Every record is filed here from the cache's making to its end.
    CThumbBitmapCache();
    ~CThumbBitmapCache() override;

    // Drops decoded bitmaps unless the Cache option "Cache Bitmaps" is on,
    // and with deleteUnreferenced deletes every record without a reference.
    // Then each record left gives up a browse file's buffer that it shares
    // when most of the buffer is held by nobody (LeaveSparseBuffer), so that
    // after a purge no buffer stays alive whose thumbnails hold less than half of it.
    virtual void Purge(bool deleteUnreferenced);
    // The coordinator's regular clean-up: Purge, deleting unreferenced
    // records as the Cache option "Cleanup Type" decides. Nothing before the
    // option groups exist.
    void PurgeByPolicy();
    // Any thread: CheckUpToDate(force) on every record of folder that is
    // not being built; on the window thread the windows are repainted every
    // 50 records. The lock is held only while the records are listed.
    void CheckFolderUpToDate(const CPath &folder, bool force);

    // The totals that the last PurgeByPolicy or RefreshStatistics counted,
    // all 0 before either ran: nothing is counted, so a window may ask on
    // every tick however many records there are.
    TThumbStatistics LastStatistics() const;
    // Counts the totals now and keeps them for LastStatistics.
    TThumbStatistics RefreshStatistics();

private:
    void keepStatistics(const TThumbStatistics &totals);

    // Guards m_lastStatistics. Taken alone, never with another lock held.
    mutable CCriticalSection m_statisticsLock;
    TThumbStatistics m_lastStatistics;
};

extern CThumbBitmapCache ThumbBitmapCache;

// The cached record of path with a reference for the caller, or null. A
// record of the path in another case is taken, unless the two paths name two
// different existing files (where names have case, "/Pics" and "/pics" can
// both exist); only then are the files looked at.
CThumbBitmap *FindThumbBitmap(const CPath &path);
// The find-or-create lock: held from a lookup to the creation of the record
// when it was missing, so that one file never gets two records. Taken before
// the cache's lock.
void EnterThumbBitmapLock();
void LeaveThumbBitmapLock();
// The cached record of path, as FindThumbBitmap finds it, with a reference
// for the caller, or a new one (mode FromFile) when there is none. The file's
// header is read before the find-or-create lock is taken, or file is taken as
// read, so that the lock covers only the lookup and the creation.
CThumbBitmap *FindOrCreateThumbBitmap(const CPath &path, const TImageHandler *file = nullptr);
// Moves the cached record of oldPath, if any, to newPath; a record cached
// for newPath before is marked stale.
void RenameThumbBitmap(const CPath &oldPath, const CPath &newPath);
