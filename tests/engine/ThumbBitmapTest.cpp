/*
 * Tests for the thumbnail record CThumbBitmap and the shared byte buffer TSharedBytes. Each new
 * record starts with one reference held by its creator and is entered in ThumbBitmapCache, which
 * FindThumbBitmap searches without regard to case. A build claims a record with ClaimForLoading
 * and ends with EndLoading, which sets the resulting state, and a RecordingClient attached with
 * SetBitmap logs every notification code the record sends it. The TSharedBytes tests check that
 * slices keep their buffer alive, how much of a buffer its holders still cover, and a static flag
 * that reports a buffer once it has become mostly unheld.
 */
#include "ThumbTestSupport.h"

#include <QImage>
#include <QPainter>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One FitThumbnailSize case: the source width and height, the side of the square to fit into, and
// the size expected.
struct FitRow
{
    // Sixty-four-bit sizes let the table include sources whose width times the square side does
    // not fit in 32 bits.
    int64_t width, height;
    int size;
    CSize expected;
};

TEST(ThumbBitmapFit, FitsTheLongerSideIntoTheSquare)
{
    // Worked cases: 640x480 into 80 scales the longer side to 80 and the other to 480*80/640 = 60.
    // For 1x1000 the short side would be 0.08, yet the expected 1 shows it never drops to zero.
    // For 60000000x50000000, 50000000*80/60000000 is about 66.7, and the expected 66 shows the
    // result is truncated.
    const FitRow rows[] = {
        {1, 1000, 80, {1, 80}},
        {1000, 1, 80, {80, 1}},
        {500, 500, 80, {80, 80}},
        {640, 480, 80, {80, 60}},
        {480, 640, 80, {60, 80}},
        {0, 0, 80, {80, 80}},
        {-5, 10, 80, {8, 80}},
        // Products beyond 32 bits.
        {60000000, 50000000, 80, {80, 66}},
        {50000000, 2000000000, 120, {3, 120}},
    };
    // The streamed size names the failing row in the message.
    for (const FitRow &row : rows)
        EXPECT_EQ(CThumbBitmap::FitThumbnailSize(row.width, row.height, row.size), row.expected)
            << row.width << "x" << row.height;
}

TEST(ThumbBitmapFit, StateTexts)
{
    EXPECT_STREQ(CThumbBitmap::GetStateText(TThumbState::Loaded), "Loaded");
    EXPECT_STREQ(CThumbBitmap::GetStateText(TThumbState::Pending), "Pending");
    EXPECT_STREQ(CThumbBitmap::GetStateText(TThumbState::Failed), "Failed to load");
    EXPECT_STREQ(CThumbBitmap::GetStateText(TThumbState::Loading), "Loading");
    // A state value outside the four named ones yields an empty text rather than an error.
    EXPECT_STREQ(CThumbBitmap::GetStateText(TThumbState(7)), "");
}

using ThumbBitmapTest = ThumbTest;

TEST_F(ThumbBitmapTest, NewRecordForAFileIsPendingAtItsThumbnailSizeAndCached)
{
    const CPath path = writeJpegFile("Pics/wide.jpg", 640, 480);
    // A FromFile record reads the file's header at once: 640x480 gives an 80x60 thumbnail, and the
    // handler already knows the width. Build time stays -1 because no build has run.
    auto *record = new CThumbBitmap(CThumbBitmap::FromFile, path);
    EXPECT_EQ(record->GetState(), TThumbState::Pending);
    EXPECT_EQ(record->GetThumbnailSize(), CSize(80, 60));
    EXPECT_EQ(record->GetHandler().GetWidth(), 640);
    EXPECT_EQ(record->GetBuildTime(), -1);
    EXPECT_EQ(record->GetRefCount(), 1u);

    // An upper-cased copy of the path still finds the record, and the lookup adds a reference that
    // must be released separately.
    CThumbBitmap *found = FindThumbBitmap(CPath(CString(path.AsUpper())));
    EXPECT_EQ(found, record);
    found->Release();
    record->Release();
    // Unreferenced, the record stays cached until a purge.
    EXPECT_EQ(ThumbBitmapCache.Count(), 1);
    // A reference count of zero alone does not delete the record.
    EXPECT_EQ(record->GetRefCount(), 0u);
}

TEST_F(ThumbBitmapTest, ClaimHasOneWinnerUntilTheBuildEnds)
{
    auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\a.jpg");
    // The first claim moves the record to Loading. Later claims fail until EndLoading runs, and
    // they also fail once the record has been loaded.
    ASSERT_TRUE(record->ClaimForLoading());
    EXPECT_EQ(record->GetState(), TThumbState::Loading);
    EXPECT_FALSE(record->ClaimForLoading());
    record->EndLoading(TThumbState::Failed);
    EXPECT_EQ(record->GetState(), TThumbState::Failed);
    ASSERT_TRUE(record->ClaimForLoading()) << "a failed record may be built again";
    record->EndLoading(TThumbState::Loaded, JpegBytes(8, 8));
    EXPECT_FALSE(record->ClaimForLoading()) << "a loaded record is not built again";
    record->Release();
}

TEST_F(ThumbBitmapTest, ADropDuringTheBuildLeavesTheRecordPending)
{
    // Shows that ReleaseData while a build is running is postponed: EndLoading drops the new data
    // instead of keeping it. The record returns to Pending, its memory size falls back to 256, and
    // the client gets a single Changed notification.
    auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\a.jpg");
    RecordingClient client;
    client.SetBitmap(record);
    ASSERT_TRUE(record->ClaimForLoading());
    record->ReleaseData();
    EXPECT_EQ(record->GetState(), TThumbState::Loading) << "the builder still owns the record";
    record->EndLoading(TThumbState::Loaded, JpegBytes(8, 8));
    EXPECT_EQ(record->GetState(), TThumbState::Pending);
    EXPECT_EQ(record->GetMemorySize(), 256);
    EXPECT_EQ(client.codes(), std::vector<uint8_t>{CThumbBitmap::Changed});

    ASSERT_TRUE(record->ClaimForLoading());
    // EndLoading with Pending gives the claim back without a build.
    record->EndLoading(TThumbState::Pending);
    EXPECT_EQ(record->GetState(), TThumbState::Pending) << "a build given back unbuilt";
    // The client is detached before the last Release, so the client no longer holds the record.
    client.SetBitmap(nullptr);
    record->Release();
}

// Fixture whose records always come from a 640x480 file, so the thumbnail size is fixed at 80x60.
// The stored JPEG is given its own size, so a test can make it differ from the thumbnail.
class LoadedRecordTest : public ThumbTest
{
protected:
    // A loaded record of thumbnail size 80 x 60 with a JPEG of jpegWidth x jpegHeight.
    CThumbBitmap *loadedRecord(uint32_t jpegWidth, uint32_t jpegHeight)
    {
        auto *record = new CThumbBitmap(CThumbBitmap::FromFile, writeJpegFile("Pics/a.jpg", 640, 480));
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(record->ClaimForLoading());
        record->EndLoading(TThumbState::Loaded, JpegBytes(jpegWidth, jpegHeight));
        return record;
    }
};

TEST_F(LoadedRecordTest, BitmapIsDecodedOnceAndSharedByReference)
{
    CThumbBitmap *record = loadedRecord(80, 60);
    // GetBitmap decodes the stored JPEG on the first call. Later calls return the same object with
    // one more reference, and each returned reference must be released.
    CBitmapObject *bitmap = record->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Bitmap().Width(), 80);
    EXPECT_EQ(bitmap->Bitmap().Height(), 60);
    CBitmapObject *again = record->GetBitmap();
    EXPECT_EQ(again, bitmap);
    again->Release();
    // The reported size counts the decoded bitmap: more than 80*60*3 = 14400 bytes on top of the
    // 256.
    EXPECT_GT(record->GetMemorySize(), int64_t(256 + 80 * 60 * 3));

    // A purge drops the record's copy while a painter still holds its own.
    record->ReleaseBitmap();
    EXPECT_FALSE(record->HasBitmap());
    EXPECT_EQ(bitmap->Bitmap().Width(), 80);
    bitmap->Release();
    record->Release();
}

TEST_F(LoadedRecordTest, JpegLargerThanTheThumbnailIsRefused)
{
    // A stored JPEG wider or taller than 80x60, even by one pixel, is not decoded.
    for (const CSize jpeg : {CSize(81, 60), CSize(80, 61), CSize(4000, 3000)}) {
        CThumbBitmap *record = loadedRecord(uint32_t(jpeg.cx), uint32_t(jpeg.cy));
        EXPECT_EQ(record->GetBitmap(), nullptr) << jpeg.cx << "x" << jpeg.cy;
        record->Release();
        // The released record stays cached, so the cache is purged before the next loop makes a
        // record for the same file.
        ThumbBitmapCache.Purge(true);
    }
    CThumbBitmap *smaller = loadedRecord(40, 30);
    CBitmapObject *bitmap = smaller->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Bitmap().Width(), 40);
    bitmap->Release();
    smaller->Release();
}

// SaveJpegFile writes exactly the stored bytes. Once the data has been released it returns false,
// leaves an existing file as it was, and creates no new file.
TEST_F(LoadedRecordTest, SavesTheJpegBytesOnlyWhenThereAreSome)
{
    CThumbBitmap *record = loadedRecord(80, 60);
    // TestWindowsPath gives the Windows-style name of a file that lives under TestHostFolder on
    // the host.
    const CPath saved(CString(TestWindowsPath("saved.jpg")));
    ASSERT_TRUE(record->SaveJpegFile(saved));
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/saved.jpg").size(), qsizetype(JpegBytes(80, 60).size()));

    WriteHostFile(TestHostFolder() + "/kept.jpg", "old bytes");
    record->ReleaseData();
    EXPECT_FALSE(record->SaveJpegFile(CPath(CString(TestWindowsPath("kept.jpg")))));
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/kept.jpg"), QByteArray("old bytes"));
    EXPECT_FALSE(record->SaveJpegFile(CPath(CString(TestWindowsPath("none.jpg")))));
    EXPECT_FALSE(HostFileExists(TestHostFolder() + "/none.jpg"));
    record->Release();
}

// Draw at (10, 5) puts the 80x60 picture over x 10 to 89 and y 5 to 64. The centre sample is taken
// inside it, the white sample is taken to its left, and the label is searched for in rows 67 to
// 99, below the picture.
TEST_F(LoadedRecordTest, DrawPaintsTheThumbnailAndItsLabelBelow)
{
    CThumbBitmap *record = loadedRecord(80, 60);
    QImage canvas(120, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter is scoped so its painting has finished before the canvas pixels are read.
        QPainter painter(&canvas);
        painter.setPen(Qt::black);
        record->Draw(&painter, 10, 5);
    }
    const QColor centre = canvas.pixelColor(50, 35);
    EXPECT_NEAR(centre.red(), 200, 8);
    EXPECT_NEAR(centre.green(), 40, 8);
    EXPECT_EQ(canvas.pixelColor(5, 35), QColor(Qt::white)) << "nothing left of the thumbnail";
    bool labelPainted = false;
    for (int y = 67; y < 100 && !labelPainted; ++y) {
        for (int x = 10; x < 90 && !labelPainted; ++x)
            labelPainted = canvas.pixelColor(x, y) != QColor(Qt::white);
    }
    EXPECT_TRUE(labelPainted) << "the label \"a\" goes under the thumbnail";
    record->Release();
}

// The ten info lines come in a fixed label order. Dimensions and aspect ratio come from the
// 640x480 file, so 640/480 gives 1.333 at three decimals. GetInfoText puts a "File:" line first,
// joins lines with CRLF, and adds no final break.
TEST_F(LoadedRecordTest, InfoTextHasTenLabelledLinesAndNoFinalBreak)
{
    CThumbBitmap *record = loadedRecord(80, 60);
    TStringList lines;
    record->GetInfoLines(lines);
    const char *labels[] = {"Folder: ",       "Dimensions: ",     "Size: ",        "Modified: ",   "Memo: ",
                            "Avg Hue: ",      "Avg Saturation: ", "Avg Brightness: ", "Colour Temp: ", "Aspect Ratio: "};
    ASSERT_EQ(lines.Count(), 10);
    for (int index = 0; index < 10; ++index)
        EXPECT_TRUE(lines[index].startsWith(labels[index])) << lines[index].toStdString();
    EXPECT_EQ(lines[1].toStdString(), "Dimensions: 640x480 24-bit");
    EXPECT_EQ(lines[9], "Aspect Ratio: 1.333");
    const QString text = record->GetInfoText().ToAnsiString();
    EXPECT_TRUE(text.startsWith("File: a.jpg\r\nFolder: "));
    EXPECT_FALSE(text.endsWith("\n"));
    record->Release();
}

TEST_F(ThumbBitmapTest, StaleRecordGoesWithItsLastHolder)
{
    // No one holds this record, so marking it stale deletes it and removes it from the cache at
    // once.
    auto *unheld = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\a.jpg");
    unheld->Release();
    unheld->MarkStale();
    EXPECT_EQ(ThumbBitmapCache.Count(), 0) << "nobody held it: deleted at once";

    // This record is held by a client, so marking it stale sends the client Stale and takes the
    // record out of the cache and out of lookups. The record itself lives until the client lets
    // go.
    auto *held = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\b.jpg");
    RecordingClient client;
    client.SetBitmap(held);
    held->Release();
    held->MarkStale();
    EXPECT_EQ(client.codes(), std::vector<uint8_t>{CThumbBitmap::Stale});
    EXPECT_EQ(held->GetRefCount(), 1u) << "the client still holds it";
    EXPECT_EQ(FindThumbBitmap("C:\\Pics\\b.jpg"), nullptr) << "but no lookup finds it";
    EXPECT_EQ(ThumbBitmapCache.Count(), 0);
    // Deleted now: a leak would show in the sanitizer build.
    client.SetBitmap(nullptr);
}

// CheckUpToDate(false) compares the file with the record. An unchanged file leaves the state alone
// with no notification. A changed write time drops the record to Pending and sends Changed. A
// removed file makes the record stale and marks it for deletion once free.
TEST_F(ThumbBitmapTest, UpToDateCheckFollowsTheFile)
{
    const CPath path = writeJpegFile("Pics/a.jpg", 64, 64);
    auto *record = new CThumbBitmap(CThumbBitmap::FromFile, path);
    ASSERT_TRUE(record->ClaimForLoading());
    record->EndLoading(TThumbState::Loaded, JpegBytes(64, 64));
    RecordingClient client;
    client.SetBitmap(record);

    record->CheckUpToDate(false);
    EXPECT_EQ(record->GetState(), TThumbState::Loaded) << "unchanged file";
    EXPECT_TRUE(client.codes().empty());

    const fs::path host = TestHostFolder() + "/Pics/a.jpg";
    // Moving the write time back one hour is enough to count as a change; the time does not have
    // to be later.
    fs::last_write_time(host, fs::last_write_time(host) - std::chrono::hours(1));
    record->CheckUpToDate(false);
    EXPECT_EQ(record->GetState(), TThumbState::Pending) << "a changed time drops the thumbnail";
    EXPECT_EQ(client.codes(), std::vector<uint8_t>{CThumbBitmap::Changed});

    fs::remove(host);
    record->CheckUpToDate(false);
    EXPECT_EQ(client.codes().back(), CThumbBitmap::Stale);
    EXPECT_TRUE(record->GetDeleteWhenFree());
    EXPECT_EQ(FindThumbBitmap(path), nullptr) << "a stale record is never found again";
    record->Release();
    client.SetBitmap(nullptr);
}

TEST_F(ThumbBitmapTest, ExcludedOrForcedRecordsGoStale)
{
    const CPath excluded = writeJpegFile("Pics/tn_small.jpg", 8, 8);
    const CPath kept = writeJpegFile("Pics/kept.jpg", 8, 8);
    // One file is rejected by its name and one is forced with force = true; both records become
    // stale. Each record ends up deleted, so the cache is empty afterwards.
    for (const auto &[path, force] : {std::pair{excluded, false}, std::pair{kept, true}}) {
        auto *record = new CThumbBitmap(CThumbBitmap::FromFile, path);
        record->CheckUpToDate(force);
        EXPECT_TRUE(record->GetDeleteWhenFree()) << path.c_str();
        record->Release();
    }
    EXPECT_EQ(ThumbBitmapCache.Count(), 0);
}

TEST_F(ThumbBitmapTest, ChangedPathFilesTheRecordAnew)
{
    auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\old.jpg");
    RecordingClient client;
    client.SetBitmap(record);
    // ChangePath to the same path sends nothing.
    record->ChangePath("C:\\Pics\\old.jpg");
    EXPECT_TRUE(client.codes().empty()) << "the same path is no change";

    // The old path is matched without regard to case ("OLD"). The record takes the new path, sends
    // Changed, and can then be found only under the new path, again in any case.
    RenameThumbBitmap("C:\\Pics\\OLD.jpg", "C:\\Pics\\img042.jpg");
    EXPECT_STREQ(record->GetFullPath(), "C:\\Pics\\img042.jpg");
    EXPECT_EQ(client.codes(), std::vector<uint8_t>{CThumbBitmap::Changed});
    EXPECT_EQ(FindThumbBitmap("C:\\Pics\\old.jpg"), nullptr);
    CThumbBitmap *found = FindThumbBitmap("C:\\PICS\\IMG042.JPG");
    EXPECT_EQ(found, record);
    found->Release();

    // A change that differs only in case is still applied and stored exactly as given.
    record->ChangePath("C:\\Pics\\Img042.jpg");
    EXPECT_STREQ(record->GetFullPath(), "C:\\Pics\\Img042.jpg") << "a change of case is a change";
    client.SetBitmap(nullptr);
    record->Release();
}

// Attaching a client to the record it already holds adds no second reference and no second client
// entry. Switching to another record releases the first one and removes the client from its list.
TEST_F(ThumbBitmapTest, ClientSetTwiceToOneRecordKeepsItAsItWas)
{
    auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\a.jpg");
    RecordingClient client;
    client.SetBitmap(record);
    EXPECT_EQ(record->GetRefCount(), 2u);
    client.SetBitmap(record);
    EXPECT_EQ(record->GetRefCount(), 2u);
    EXPECT_EQ(record->Clients().Count(), 1);
    auto *other = new CThumbBitmap(CThumbBitmap::FromBrowseFile, "C:\\Pics\\b.jpg");
    client.SetBitmap(other);
    EXPECT_EQ(record->GetRefCount(), 1u);
    EXPECT_EQ(record->Clients().Count(), 0);
    EXPECT_EQ(client.GetBitmap(), other);
    client.SetBitmap(nullptr);
    other->Release();
    record->Release();
}

} // namespace

// The slice shares ownership of the buffer, so its bytes stay valid after the original object has
// gone.
TEST(SharedBytes, ASliceKeepsItsBufferAfterTheBufferGoes)
{
    TSharedBytes slice;
    {
        const TSharedBytes whole(std::vector<uint8_t>{1, 2, 3, 4, 5});
        slice = whole.Slice(1, 3);
    }
    ASSERT_EQ(slice.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(slice.data(), slice.data() + slice.size()), (std::vector<uint8_t>{2, 3, 4}));
}

// An empty slice holds no buffer at all: its BufferSize is 0, not the source's 1.
TEST(SharedBytes, NoBytesAreEmpty)
{
    EXPECT_TRUE(TSharedBytes().empty());
    EXPECT_TRUE(TSharedBytes(std::vector<uint8_t>{}).empty());
    EXPECT_TRUE(TSharedBytes(std::vector<uint8_t>{7}).Slice(0, 0).empty());
    EXPECT_EQ(TSharedBytes(std::vector<uint8_t>{7}).Slice(0, 0).BufferSize(), 0u);
}

// A buffer of ten bytes, gone once its slices are taken: whether what the
// slices (and their copies) hold leaves more than half of it held by nobody.
TEST(SharedBytes, ABufferIsMostlyUnheldWhenItsHoldersHoldLessThanHalf)
{
    // Each row's slices are taken from a ten-byte buffer whose whole object is then dropped. With
    // 5 of 10 bytes held the buffer is not mostly unheld, but with 4 of 10 it is. Two slices of 3
    // add up to 6. A copy counts again, so one 3-byte slice and its copy also make 6.
    struct Row
    {
        const char *name;
        std::vector<std::pair<size_t, size_t>> slices;   // offset, count
        bool copyFirst;                                  // the first slice is held twice
        bool mostlyUnheld;
    };
    const Row rows[] = {
        {"half", {{0, 5}}, false, false},
        {"less than half", {{0, 4}}, false, true},
        {"two slices make more than half", {{0, 3}, {5, 3}}, false, false},
        {"a copy holds as its original does", {{0, 3}}, true, false},
        {"one byte", {{9, 1}}, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TSharedBytes> held;
        {
            const TSharedBytes whole(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
            // While the whole object exists it holds all ten bytes.
            EXPECT_FALSE(whole.KeepsMostlyUnheldBuffer());
            for (const auto &[offset, count] : row.slices)
                held.push_back(whole.Slice(offset, count));
        }
        // The copy is made after the whole object has gone, so only slices and copies hold the
        // buffer.
        if (row.copyFirst)
            held.push_back(held.front());
        for (const TSharedBytes &bytes : held) {
            // Every slice reports the size of the full buffer, not the size of its own bytes.
            EXPECT_EQ(bytes.BufferSize(), 10u);
            EXPECT_EQ(bytes.KeepsMostlyUnheldBuffer(), row.mostlyUnheld);
        }
    }
}

TEST(SharedBytes, ABufferThatBecomesMostlyUnheldIsNoticedOnce)
{
    // Reading the flag clears it, so this first call discards anything left set by earlier tests.
    TSharedBytes::AnyBufferBecameMostlyUnheld();   // what earlier tests left
    TSharedBytes kept;
    {
        const TSharedBytes whole(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        kept = whole.Slice(0, 4);
        // The whole object still holds all ten bytes, so nothing has changed yet.
        EXPECT_FALSE(TSharedBytes::AnyBufferBecameMostlyUnheld());
    }
    // When the whole object goes, the buffer drops to 4 of 10 bytes held and the flag is set. The
    // next read finds it already cleared.
    EXPECT_TRUE(TSharedBytes::AnyBufferBecameMostlyUnheld());
    EXPECT_FALSE(TSharedBytes::AnyBufferBecameMostlyUnheld());
    // A buffer whose last holder lets go is freed: there is nothing to look for.
    kept = TSharedBytes();
    {
        const TSharedBytes own(std::vector<uint8_t>{1, 2, 3});
    }
    // A buffer whose last holder goes is freed, so it never sets the flag.
    EXPECT_FALSE(TSharedBytes::AnyBufferBecameMostlyUnheld());
}

TEST(SharedBytes, UnsharedBytesHaveABufferOfTheirOwn)
{
    TSharedBytes slice;
    TSharedBytes other;
    {
        const TSharedBytes whole(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        slice = whole.Slice(2, 3);
        other = whole.Slice(0, 1);
    }
    // The slice of 3 plus the other slice of 1 hold 4 of 10 bytes.
    ASSERT_TRUE(slice.KeepsMostlyUnheldBuffer());
    // Unshared copies just the slice's bytes into a new buffer of exactly that size.
    const TSharedBytes own = slice.Unshared();
    slice = TSharedBytes();
    EXPECT_EQ(own.BufferSize(), 3u);
    EXPECT_FALSE(own.KeepsMostlyUnheldBuffer());
    EXPECT_EQ(std::vector<uint8_t>(own.data(), own.data() + own.size()), (std::vector<uint8_t>{2, 3, 4}));
    // What the unshared bytes left behind is no longer held by them.
    EXPECT_TRUE(other.KeepsMostlyUnheldBuffer());
}
