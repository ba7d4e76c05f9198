/*
 * Tests the thumbnail record cache: the bucket hash of file names, lookup without case, statistics
 * that count records in use apart, purging by the cleanup options, folder checks, renames,
 * standalone hashed lists, and the lock check on listing records. Records are made with new, which
 * leaves one reference with the caller. Release drops that reference, and a record whose count
 * reaches zero stays cached as unreferenced until a purge or a folder check removes it. Every
 * pointer returned by a find or create call carries a reference, so each test releases it before
 * ending.
 */
#include "ThumbTestSupport.h"

#include <Source/engine/ZiloOptions.h>

#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Each row gives the bucket HashFileName must return. The first three rows show that letter case
// and extension are ignored, so the same name in any case or with another extension shares a
// bucket.
TEST(ThumbCacheHash, BucketsByPathWithoutCaseOrExtension)
{
    const struct
    {
        const char *path;
        int bucket;
    } rows[] = {
        {"C:\\img001.jpg", 76},
        {"C:\\IMG001.JPG", 76},
        {"C:\\img001.png", 76},
        {"C:\\img002.jpg", 78},                  // a series lands in neighbouring buckets
        {"C:\\\xC3\xA9t\xC3\xA9.jpg", 5},        // bytes from 0x80 count as negative
        {"C:\\x99999999999999999999.jpg", 14},   // the digit run wraps at 32 bits
        {"C:\\a.b2\\c", 97},                     // a dot in a folder is no extension
        {"D:\\2024\\img7.jpg", 16},              // the first digit run counts
    };
    // The path is streamed so that a failing row names itself.
    for (const auto &row : rows)
        EXPECT_EQ(CThumbBitmapHashedList::HashFileName(row.path), row.bucket) << row.path;
}

using ThumbCacheTest = ThumbTest;

// count unreferenced records of folder, JPEG bytes each of the given size.
void makeRecords(int count, const char *folder, const std::vector<uint8_t> &jpeg = {})
{
    for (int index = 0; index < count; ++index) {
        CString path;
        path.Format("%s\\img%05d.jpg", folder, index);
        auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, CPath(path));
        // With no bytes the record is left unloaded. Otherwise it is claimed and ended as Loaded,
        // so its JPEG bytes count towards the memory statistics.
        if (!jpeg.empty()) {
            record->ClaimForLoading();
            record->EndLoading(TThumbState::Loaded, jpeg);
        }
        // Releasing the creator's reference leaves the record cached with a count of zero, the
        // state that purges act on.
        record->Release();
    }
}

TEST_F(ThumbCacheTest, LookupIgnoresCase)
{
    // The record is created under mixed case, and each lookup below differs only in letter case,
    // so each must return this same object.
    auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\Sunset.jpg");
    for (const char *path : {"c:\\pics\\sunset.jpg", "C:\\PICS\\SUNSET.JPG", "C:\\Pics\\Sunset.jpg"}) {
        CThumbBitmap *found = FindThumbBitmap(path);
        EXPECT_EQ(found, record) << path;
        if (found)
            found->Release();
    }
    // Another extension names another file, so no record is found, even though the bucket hash
    // ignores extensions.
    EXPECT_EQ(FindThumbBitmap("C:\\Pics\\Sunset.png"), nullptr);
    record->Release();
}

TEST_F(ThumbCacheTest, NamesInAnotherCaseOfTwoExistingFilesHaveARecordEach)
{
    // Two host files whose folders differ only in case exist side by side, with different
    // dimensions so they are distinct images.
    const CPath upper = writeJpegFile("Pics/a.jpg", 16, 12);
    const CPath lower = writeJpegFile("pics/a.jpg", 12, 16);
    CThumbBitmap *upperRecord = FindOrCreateThumbBitmap(upper);
    // Once both files exist, the lower-case path must not resolve to the upper-case file's record.
    EXPECT_EQ(FindThumbBitmap(lower), nullptr);
    CThumbBitmap *lowerRecord = FindOrCreateThumbBitmap(lower);
    EXPECT_NE(lowerRecord, upperRecord);
    EXPECT_EQ(lowerRecord->GetFullPath(), lower);
    for (CThumbBitmap *record : {upperRecord, lowerRecord}) {
        CThumbBitmap *found = FindThumbBitmap(record->GetFullPath());
        EXPECT_EQ(found, record) << record->GetFullPath().c_str();
        if (found)
            found->Release();
        record->Release();
    }
}

TEST_F(ThumbCacheTest, StatisticsCountRecordsInUseApart)
{
    makeRecords(3, "C:\\Pics", JpegBytes(8, 8));
    auto *held = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\held.jpg");
    // Worked example: there are four records of 256 bytes each, and three of them also hold the
    // 8x8 JPEG bytes. Only held is referenced and it has no bytes, so in-use memory is that one
    // record's 256.
    const TThumbStatistics totals = ThumbBitmapCache.GetStatistics();
    EXPECT_EQ(totals.all, 4);
    EXPECT_EQ(totals.inUse, 1);
    EXPECT_EQ(totals.inUseMemory, 256);
    EXPECT_EQ(totals.allMemory, 4 * 256 + 3 * int64_t(JpegBytes(8, 8).size()));
    held->Release();
}

TEST_F(ThumbCacheTest, TheKeptStatisticsAreThoseTheLastCountFound)
{
    makeRecords(3, "C:\\Pics", JpegBytes(8, 8));
    auto *held = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\held.jpg");
    // RefreshStatistics takes a count, and LastStatistics returns that stored count without
    // counting again.
    ThumbBitmapCache.RefreshStatistics();
    const TThumbStatistics kept = ThumbBitmapCache.LastStatistics();
    EXPECT_EQ(kept.all, 4);
    EXPECT_EQ(kept.inUse, 1);
    // A new record counts only from the next count on: reading counts nothing.
    auto *later = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\later.jpg");
    EXPECT_EQ(ThumbBitmapCache.LastStatistics().all, 4);
    // A purge by policy counts again, so later is now included: five records, with held and later
    // in use.
    ThumbBitmapCache.PurgeByPolicy();
    EXPECT_EQ(ThumbBitmapCache.LastStatistics().all, 5);
    EXPECT_EQ(ThumbBitmapCache.LastStatistics().inUse, 2);
    later->Release();
    held->Release();
}

// One case of the purge policy: the cleanup options to set, how many unreferenced records to make,
// and whether the purge should delete them.
struct PolicyRow
{
    int cleanupType;
    int objectThreshold;
    int memoryThresholdMegabytes;
    int unreferenced;   // records of 256 bytes each
    bool deletes;
};

TEST_F(ThumbCacheTest, PurgePolicyDeletesOnlyUnreferencedRecordsPastTheThresholds)
{
    // These rows are boundary cases. Against an object threshold of 500, 500 unreferenced records
    // stay and 501 go. 4096 records of 256 bytes make 1048576 bytes, exactly the 1 MiB threshold,
    // so they stay, while 4097 go.
    const PolicyRow rows[] = {
        {TCacheOptions::NeverDelete, 500, 1, 10, false},
        {7, 500, 1, 10, false},   // an unknown type deletes nothing
        {TCacheOptions::DeleteUnused, 500, 1, 10, true},
        {TCacheOptions::DeleteAboveObjectThreshold, 500, 1, 500, false},
        {TCacheOptions::DeleteAboveObjectThreshold, 500, 1, 501, true},
        {TCacheOptions::DeleteAboveMemoryThreshold, 500, 1, 4096, false},   // exactly 1 MiB
        {TCacheOptions::DeleteAboveMemoryThreshold, 500, 1, 4097, true},
    };
    for (const PolicyRow &row : rows) {
        CacheOptions->SetInt(TCacheOptions::CleanupType, row.cleanupType);
        CacheOptions->SetInt(TCacheOptions::ObjectThreshold, row.objectThreshold);
        CacheOptions->SetInt(TCacheOptions::MemoryThreshold, row.memoryThresholdMegabytes);
        makeRecords(row.unreferenced, "C:\\Pics");
        // held keeps its reference through the purge, so it must survive every row. It sits in
        // another folder from the unreferenced records.
        auto *held = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Other\\held.jpg");
        ThumbBitmapCache.PurgeByPolicy();
        // When the policy deletes, every unreferenced record goes and only held is left, hence a
        // count of 1.
        EXPECT_EQ(ThumbBitmapCache.Count(), row.deletes ? 1 : row.unreferenced + 1)
            << "type " << row.cleanupType << ", " << row.unreferenced << " unreferenced";
        CThumbBitmap *found = FindThumbBitmap("C:\\Other\\held.jpg");
        EXPECT_EQ(found, held) << "a record in use is never deleted";
        if (found)
            found->Release();
        held->Release();
        // Clearing the whole cache after held is released lets the next row make the same names
        // again from an empty cache.
        ThumbBitmapCache.Purge(true);
    }
}

TEST_F(ThumbCacheTest, PurgeDropsDecodedBitmapsUnlessTheyAreCached)
{
    for (const int cacheBitmaps : {0, 1}) {
        CacheOptions->SetInt(TCacheOptions::CacheBitmaps, cacheBitmaps);
        auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\a.jpg");
        // The claim succeeds on a fresh record, and EndLoading then stores a 1x1 JPEG as its
        // bytes.
        ASSERT_TRUE(record->ClaimForLoading());
        record->EndLoading(TThumbState::Loaded, JpegBytes(1, 1));
        // A browse-file record has no thumbnail size until it is read: give it one.
        record->ChangePath("C:\\Pics\\a.jpg");
        CBitmapObject *bitmap = record->GetBitmap();
        // GetBitmap hands back a reference, which is dropped at once so that only the record holds
        // the decoded bitmap when the purge runs.
        if (bitmap)
            bitmap->Release();
        ThumbBitmapCache.Purge(false);
        // When GetBitmap yields no bitmap there is nothing to keep. Otherwise the bitmap survives
        // Purge(false) only when Cache Bitmaps is 1.
        EXPECT_EQ(record->HasBitmap(), bitmap && cacheBitmaps) << "Cache Bitmaps " << cacheBitmaps;
        record->Release();
        // Purge(true) removes the record itself, so the next pass starts with an empty cache.
        ThumbBitmapCache.Purge(true);
    }
}

TEST_F(ThumbCacheTest, FolderCheckMarksGoneFilesOfThatFolderOnly)
{
    const CPath kept = writeJpegFile("Pics/kept.jpg", 8, 8);
    const CPath gone = writeJpegFile("Pics/gone.jpg", 8, 8);
    const CPath building = writeJpegFile("Pics/building.jpg", 8, 8);
    const CPath elsewhere = writeJpegFile("Other/gone.jpg", 8, 8);
    for (const CPath &path : {kept, gone, building, elsewhere})
        (new CThumbBitmap(CThumbBitmap::FromFile, path))->Release();
    CThumbBitmap *claimed = FindThumbBitmap(building);
    // Claiming building marks it as being loaded. The reference from FindThumbBitmap is kept until
    // the end of the test.
    ASSERT_TRUE(claimed->ClaimForLoading());
    for (const char *name : {"/Pics/gone.jpg", "/Pics/building.jpg", "/Other/gone.jpg"})
        fs::remove(TestHostFolder() + name);

    // The folder is named in upper case while the files were written under Pics, so the check has
    // to match the folder without case.
    ThumbBitmapCache.CheckFolderUpToDate(CPath(CString(TestWindowsPath("PICS"))), false);
    // Of the four records, only gone is removed. kept's file still exists, building is claimed,
    // and Other's gone.jpg lies in another folder even though its file was deleted too.
    EXPECT_EQ(ThumbBitmapCache.Count(), 3);
    EXPECT_EQ(FindThumbBitmap(gone), nullptr);
    for (const CPath &path : {kept, elsewhere}) {
        CThumbBitmap *found = FindThumbBitmap(path);
        EXPECT_NE(found, nullptr) << path.c_str();
        if (found)
            found->Release();
    }
    EXPECT_FALSE(claimed->GetDeleteWhenFree()) << "a record being built is left alone";
    // The claim is ended before the last reference is dropped.
    claimed->EndLoading(TThumbState::Failed);
    claimed->Release();
}

TEST_F(ThumbCacheTest, TheCachedRecordFollowsARenamedFile)
{
    const CPath path = writeJpegFile("Pics/a.jpg", 8, 8);
    auto *record = new CThumbBitmap(CThumbBitmap::FromFile, path);
    TFileHandler file(path);
    // After the rename through TFileHandler, the same record must carry the new path and be found
    // under it, while the old path finds nothing.
    ASSERT_TRUE(file.Rename("b.jpg"));
    EXPECT_STREQ(record->GetFullPath(), file.GetFullPath());
    CThumbBitmap *found = FindThumbBitmap(file.GetFullPath());
    EXPECT_EQ(found, record);
    if (found)
        found->Release();
    EXPECT_EQ(FindThumbBitmap(path), nullptr);
    record->Release();
}

TEST_F(ThumbCacheTest, ARenameOntoTheNameOfAGoneFileLeavesOneRecord)
{
    auto *gone = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\b.jpg");
    // b.jpg's record is now unreferenced and stands for a file that no longer exists.
    gone->Release();
    auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\a.jpg");
    // Renaming onto b.jpg must replace the old unreferenced record rather than leave two entries
    // under one name.
    RenameThumbBitmap("C:\\Pics\\a.jpg", "C:\\Pics\\b.jpg");
    EXPECT_EQ(ThumbBitmapCache.Count(), 1) << "the old record of b.jpg went";
    CThumbBitmap *found = FindThumbBitmap("C:\\Pics\\b.jpg");
    EXPECT_EQ(found, record);
    if (found)
        found->Release();
    record->Release();
}

TEST_F(ThumbCacheTest, AStaleRecordStillHeldIsNeverFoundAgain)
{
    // A window has not yet dropped b.jpg's record when a.jpg is renamed to b.jpg.
    auto *stale = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\b.jpg");
    auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\a.jpg");
    // stale still holds a reference, so it cannot be deleted, yet the rename must make record the
    // only entry for b.jpg.
    RenameThumbBitmap("C:\\Pics\\a.jpg", "C:\\Pics\\b.jpg");
    for (const char *path : {"C:\\Pics\\b.jpg", "c:\\pics\\B.JPG"}) {
        SCOPED_TRACE(path);
        CThumbBitmap *found = FindThumbBitmap(path);
        EXPECT_EQ(found, record);
        if (found)
            found->Release();
        // FindOrCreate must neither revive the stale record nor make a new one. It returns record
        // with a new reference.
        CThumbBitmap *foundOrMade = FindOrCreateThumbBitmap(path);
        EXPECT_EQ(foundOrMade, record);
        foundOrMade->Release();
    }
    // stale is no longer counted as cached, though it stays alive until its holder releases it.
    EXPECT_EQ(ThumbBitmapCache.Count(), 1);
    EXPECT_EQ(ThumbBitmapCache.CopyToList(), std::vector<CThumbBitmap *>{record});
    record->Release();   // the copy's reference
    stale->Release();    // the window lets go: the stale record is deleted
    // Deleting stale must leave record's entry in place.
    EXPECT_EQ(ThumbBitmapCache.Count(), 1);
    record->Release();
}

TEST_F(ThumbCacheTest, AListOfARunHoldsCachedRecordsOfItsOwn)
{
    auto *first = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\a.jpg");
    auto *second = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\b.jpg");
    // A hashed list kept apart from the global cache, holding a run of records.
    CThumbBitmapHashedList run;
    // Add takes over the reference that new gave, as the zero counts after ReleaseAll show.
    run.Add(first);
    run.Add(second);
    EXPECT_EQ(run.Count(), 2);
    CThumbBitmap *found = run.Find("c:\\pics\\B.JPG");
    EXPECT_EQ(found, second);
    // Find returns a reference of its own, which is dropped here.
    found->Release();
    // The run's references go, then its entries; the cache keeps both records.
    run.ReleaseAll();
    EXPECT_EQ(first->GetRefCount(), 0u);
    EXPECT_EQ(second->GetRefCount(), 0u);
    // RemoveAll only empties the run's entries. The records stay in the global cache as
    // unreferenced.
    run.RemoveAll();
    EXPECT_EQ(run.Count(), 0);
    EXPECT_EQ(run.Find("C:\\Pics\\a.jpg"), nullptr);
    EXPECT_EQ(ThumbBitmapCache.Count(), 2);
}

// A list whose records a test lists as a subclass would.
class TListedHashedList : public CThumbBitmapHashedList
{
public:
    using CThumbBitmapHashedList::records;
};

// Lists list's records while another thread holds its lock.
void listWhileAnotherThreadHolds(TListedHashedList &list)
{
    // Two one-shot signals: entered tells this thread that the holder has the lock, and done lets
    // the holder release it.
    std::promise<void> entered;
    std::promise<void> done;
    std::thread holder([&] {
        CSingleLock held(list.Lock());
        entered.set_value();
        done.get_future().wait();
    });
    entered.get_future().wait();
    // In a death-test child this call ends the process while the holder still has the lock. done
    // and join are reached only if records does not abort.
    list.records();
    done.set_value();
    holder.join();
}

TEST(ThumbCacheDeathTest, ListingRecordsWithoutTheLockEndsTheProgram)
{
    // The threadsafe style runs each death statement in a freshly started child process, which
    // matters because listWhileAnotherThreadHolds starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char *name;
        void (*list)(TListedHashedList &);
    } rows[] = {
        {"no thread holds it", [](TListedHashedList &list) { list.records(); }},
        {"another thread holds it", listWhileAnotherThreadHolds},
    };
    for (const auto &row : rows) {
        TListedHashedList list;
        // Both rows must abort with the lock-check message: in one the lock is held by no one, in
        // the other by a thread other than the caller.
        EXPECT_DEATH(row.list(list), "records called without the list's lock") << row.name;
    }
    TListedHashedList list;
    // With the calling thread holding the lock, listing succeeds, and a new list has no records.
    CSingleLock held(list.Lock());
    EXPECT_TRUE(list.records().empty());
}

} // namespace
