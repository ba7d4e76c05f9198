/*
 * Tests the batch engine, which builds thumbnails for a list of image files folder by folder and
 * writes each folder's Thumbnail.zilo browse file. A test creates a TBatchEngine over the files
 * with a CBatchThumbProgressContext that posts to BatchOwner's message window; BatchOwner records
 * every message, answers the ignore-browse-files query and can stop or pause the run. The test
 * then serves messages until the context's reference count is back to the test's single reference,
 * meaning the engine has let go, and checks the message sequence and what storedRecords reads back
 * from each folder's file. The shared thumbnail cache is purged around those reads so that records
 * come from the file itself.
 */
#include "ThumbTestSupport.h"

#include "../WindowThreadQueue.h"

#include <Source/engine/BatchEngine.h>
#include <Source/engine/BrowseFile.h>
#include <Source/engine/BuildAhead.h>
#include <Source/engine/ScanThread.h>
#include <Source/engine/UserMessages.h>
#include <platform/Messages.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// One message as the window received it, with lParam decoded according to its id.
struct Message
{
    UINT id;
    WPARAM wParam;
    std::string text;               // the folder or log text of the batch messages
    CThumbBitmap *record = nullptr; // UM_THUMBNAIL_STATUS's, not held
};

// The batch window as the engine sees it: answers the ignore question as
// told, allows no sounds, keeps no records and writes every message down.
class BatchOwner
{
public:
    // Releases only the reference start or startStopped created; the engine's own references are
    // not touched here.
    ~BatchOwner()
    {
        if (m_context)
            m_context->Release();
    }

    // Starts a run over files and keeps a reference of its own on the
    // context, to learn when the engine has let go of it.
    void start(const std::vector<CPath> &files)
    {
        // The engine is not kept: it frees itself when it ends, and the context's reference count
        // is the only sign of that.
        m_context = new CBatchThumbProgressContext(m_window.Handle(), std::make_unique<TWorkerProgressContext>());
        new TBatchEngine(files, m_context, tpNormal);
    }
    // Start pressed and Stop at once, before the engine's thread runs.
    void startStopped(const std::vector<CPath> &files)
    {
        m_context = new CBatchThumbProgressContext(m_window.Handle(), std::make_unique<TWorkerProgressContext>());
        // The stop is set before the engine exists, so its thread can only ever see a stopped run.
        m_context->Terminate(true);
        new TBatchEngine(files, m_context, tpNormal);
    }
    // Serves until the engine has ended and freed itself.
    bool serveUntilEnded()
    {
        // A count of 1 leaves only m_context's reference, so the engine and everything it passed
        // the context to have released theirs; false means the wait gave up.
        return ServeUntil([&] { return m_context->GetRefCount() == 1; });
    }
    // What the window's Stop does before it lets go of the run.
    void stop() { m_context->Terminate(true); }
    void pause(bool paused) { m_context->SetPaused(paused); }

    // The ids of the messages, from the first of the batch's own, with the
    // browse files' own reports left out.
    std::vector<UINT> batchIds() const
    {
        std::vector<UINT> ids;
        for (const Message &message : messages) {
            // Assumes the batch's own ids form one range from UM_RUN_BEGIN to UM_REPORT_TEXT; the
            // browse load, save and ignore-query ids fall outside it, which is why the first
            // test's expected list has none of them.
            if (message.id >= UM_RUN_BEGIN && message.id <= UM_REPORT_TEXT)
                ids.push_back(message.id);
        }
        return ids;
    }
    std::vector<const Message *> all(UINT id) const
    {
        // The pointers point into messages and stay valid only until another message is pushed.
        std::vector<const Message *> found;
        for (const Message &message : messages) {
            if (message.id == id)
                found.push_back(&message);
        }
        return found;
    }
    int count(UINT id) const { return int(all(id).size()); }

    std::vector<Message> messages;
    bool ignoreBrowseFiles = false;
    std::function<void(const Message &)> onMessage;

private:
    // The folder and report texts are C strings that are only read during the call, so they are
    // copied; run begin and end carry a number, the count of files given, kept as text.
    LRESULT handle(UINT id, WPARAM wParam, LPARAM lParam)
    {
        Message message{id, wParam, {}};
        if (id == UM_FOLDER_BEGIN || id == UM_FOLDER_END || id == UM_REPORT_TEXT)
            message.text = reinterpret_cast<const char *>(lParam);
        if (id == UM_THUMBNAIL_STATUS)
            message.record = reinterpret_cast<CThumbBitmap *>(lParam);
        if (id == UM_RUN_BEGIN || id == UM_RUN_END)
            message.text = std::to_string(lParam);
        messages.push_back(message);
        if (onMessage)
            onMessage(messages.back());
        // Only the ignore question gets a non-zero answer, and only when ignoreBrowseFiles is set.
        return id == UM_QUERY_IGNORE_BROWSE_FILES && ignoreBrowseFiles ? 1 : 0;
    }

    CMessageWindow m_window{[this](UINT id, WPARAM wParam, LPARAM lParam) { return handle(id, wParam, lParam); }};
    CBatchThumbProgressContext *m_context = nullptr;   // the test's own reference
};

// A browse file's records as a folder's scan would read them, in file order.
struct StoredRecord
{
    std::string name;
    TThumbState state;
    int width;   // of the image
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of records.
    bool operator==(const StoredRecord &) const = default;
};

// gtest finds this printer by argument-dependent lookup and uses it to show records when a
// comparison fails.
void PrintTo(const StoredRecord &record, std::ostream *out)
{
    *out << record.name << " state " << int(record.state) << " width " << record.width;
}

class BatchEngineTest : public ThumbTest
{
protected:
    void TearDown() override
    {
        // Puts back the builder count read at construction, since some tests set 4 or 2 builders.
        TScanThread::SetBuilderCount(m_builders);
        ThumbTest::TearDown();
    }

    static CPath folder(const QString &name) { return CPath(CString(TestWindowsPath(name))); }
    static CPath image(const QString &name, uint32_t width = 16, uint32_t height = 12)
    {
        // Defaults to 16 by 12; several tests check the stored width, such as 21 for a1 in the
        // first test.
        return writeJpegFile(name, width, height);
    }

    // Reads the folder's browse file with a cache of its own, as a window
    // opening the folder after a restart would.
    static std::vector<StoredRecord> storedRecords(const CPath &folder)
    {
        // Purged first so Load reads the file instead of finding the records the run left in the
        // cache, and purged again afterwards for the next read.
        ThumbBitmapCache.Purge(true);
        std::vector<StoredRecord> stored;
        CMessageWindow window([](UINT, WPARAM, LPARAM) { return LRESULT(0); });
        auto *context = new CThumbProgressContext(window.Handle(), nullptr);
        {
            // The inner scope destroys the browse file before the wait, so it holds no records
            // while their posted messages are served.
            CBrowseFile browseFile(folder);
            EXPECT_TRUE(browseFile.Load(context));
            for (const CThumbBitmap *record : browseFile.Records())
                stored.push_back({std::string(record->GetHandler().GetName().c_str()), record->GetState(),
                                  int(record->GetHandler().GetWidth())});
        }
        // The records read are posted to the window: serve them.
        EXPECT_TRUE(ServeUntil([&] { return context->GetRefCount() == 1; }));
        // Released last, once the only reference left is the test's.
        context->Release();
        ThumbBitmapCache.Purge(true);
        return stored;
    }

    static bool browseFileExists(const CPath &folder) { return GetBrowseFilePath(folder).GetFileExists(); }

    // Runs the engine over files to its end.
    static void run(BatchOwner &owner, const std::vector<CPath> &files)
    {
        owner.start(files);
        ASSERT_TRUE(owner.serveUntilEnded()) << "the run did not end";
    }

    // Read when the fixture is constructed, before any test body can change the count.
    const int m_builders = TScanThread::BuilderCount();
};

// The first run writes A with a1 at width 21 and B with b0 and b1. The second run finds a1 and B's
// files already stored, so it builds only a2 and a0, in list order, and A's end reports 2 while
// B's reports 0. The run begin and end carry 5, the number of files given.
TEST_F(BatchEngineTest, TwoFoldersKeepTheirBrowseFilesRecordsAndAddTheNewOnesInOrder)
{
    const CPath a1 = image("A/a1.jpg", 21);
    const CPath b0 = image("B/b0.jpg"), b1 = image("B/b1.jpg");
    {
        BatchOwner first;
        ASSERT_NO_FATAL_FAILURE(run(first, {a1, b0, b1}));
    }
    ASSERT_EQ(storedRecords(folder("A")).size(), 1u);
    // B's bytes are kept so the test can show that the second run leaves the file untouched.
    const QByteArray bBefore = ReadHostFile(TestHostFolder() + "/B/Thumbnail.zilo");
    ASSERT_FALSE(bBefore.isEmpty());
    // a1 changes on disk: its old record stays as the browse file holds it.
    image("A/a1.jpg", 23);
    const CPath a0 = image("A/a0.jpg", 20), a2 = image("A/a2.jpg", 22);

    BatchOwner owner;
    ASSERT_NO_FATAL_FAILURE(run(owner, {a2, a0, a1, b0, b1}));

    const std::vector<UINT> expected = {
        UM_RUN_BEGIN,        UM_FOLDER_BEGIN, UM_THUMBNAIL_STATUS, UM_THUMBNAIL_STATUS, UM_FOLDER_END,
        UM_FOLDER_BEGIN,     UM_FOLDER_END,   UM_RUN_END,
    };
    EXPECT_EQ(owner.batchIds(), expected);
    const auto statuses = owner.all(UM_THUMBNAIL_STATUS);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0]->record->GetFullPath(), a2);
    EXPECT_EQ(statuses[1]->record->GetFullPath(), a0);
    EXPECT_EQ(statuses[0]->wParam, 1u) << "built by this run";
    const auto begins = owner.all(UM_FOLDER_BEGIN), ends = owner.all(UM_FOLDER_END);
    ASSERT_EQ(begins.size(), 2u);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(begins[0]->text, folder("A").c_str());
    EXPECT_EQ(ends[0]->text, folder("A").c_str());
    EXPECT_EQ(ends[0]->wParam, 2u) << "new thumbnails of A";
    EXPECT_EQ(begins[1]->text, folder("B").c_str());
    EXPECT_EQ(ends[1]->wParam, 0u);
    EXPECT_EQ(owner.all(UM_RUN_BEGIN)[0]->text, "5");
    EXPECT_EQ(owner.all(UM_RUN_END)[0]->text, "5");
    EXPECT_EQ(owner.count(UM_QUERY_IGNORE_BROWSE_FILES), 2) << "asked once per folder";
    EXPECT_EQ(owner.count(UM_BROWSE_LOAD_END), 2);
    EXPECT_EQ(owner.count(UM_BROWSE_SAVE_END), 1) << "B had nothing new and is not written again";

    const std::vector<StoredRecord> storedA = {
        {"a0.jpg", TThumbState::Loaded, 20},
        {"a1.jpg", TThumbState::Loaded, 21},
        {"a2.jpg", TThumbState::Loaded, 22},
    };
    EXPECT_EQ(storedRecords(folder("A")), storedA) << "the folder's sort order, by name";
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/B/Thumbnail.zilo"), bBefore);
}

// A link planted as a folder's browse file, to a file outside or to none:
// the run writes a regular browse file in its place and never writes or
// makes what it points to.
TEST_F(BatchEngineTest, ABrowseFileLinkIsReplacedAndItsTargetKept)
{
    const std::string outside = TestHostFolder() + "/Elsewhere";
    std::filesystem::create_directories(outside);
    WriteHostFile(outside + "/own.zilo", "the user's own bytes");
    // A links by absolute path to an existing file; B links by relative path to a file that does
    // not exist. An empty targetBytes means the target must still not exist after the run.
    const struct { const char *folder; std::string linkTo; std::string target; QByteArray targetBytes; } cases[] = {
        {"A", outside + "/own.zilo", outside + "/own.zilo", "the user's own bytes"},
        {"B", "../Elsewhere/new.zilo", outside + "/new.zilo", {}},
    };
    std::vector<CPath> files;
    for (const auto &c : cases) {
        files.push_back(image(QStringLiteral("%1/a0.jpg").arg(c.folder), 20));
        ASSERT_EQ(::symlink(c.linkTo.c_str(), (TestHostFolder() + "/" + c.folder + "/Thumbnail.zilo").c_str()), 0);
    }
    BatchOwner owner;
    ASSERT_NO_FATAL_FAILURE(run(owner, files));

    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string browseFile = TestHostFolder() + "/" + c.folder + "/Thumbnail.zilo";
        // symlink_status does not follow the link, so this checks that the link itself has become
        // a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(browseFile)));
        EXPECT_EQ(storedRecords(folder(c.folder)), (std::vector<StoredRecord>{{"a0.jpg", TThumbState::Loaded, 20}}));
        // For A the outside file must survive with its bytes; for B the run must not have made the
        // file the link named.
        EXPECT_EQ(std::filesystem::exists(c.target), !c.targetBytes.isEmpty());
        if (!c.targetBytes.isEmpty()) {
            EXPECT_EQ(ReadHostFile(c.target), c.targetBytes);
        }
    }
}

// The purge makes sure a0 is not served from the cache, and ignoring the browse file makes the run
// build a0 again, so both files get statuses and A's end reports 2.
TEST_F(BatchEngineTest, IgnoringBrowseFilesBuildsEveryFileAgain)
{
    const CPath a0 = image("A/a0.jpg");
    {
        BatchOwner first;
        ASSERT_NO_FATAL_FAILURE(run(first, {a0}));
    }
    ThumbBitmapCache.Purge(true);
    const CPath a1 = image("A/a1.jpg");
    BatchOwner owner;
    owner.ignoreBrowseFiles = true;
    ASSERT_NO_FATAL_FAILURE(run(owner, {a0, a1}));
    EXPECT_EQ(owner.count(UM_BROWSE_LOAD_BEGIN), 0) << "the old browse file is not read";
    EXPECT_EQ(owner.count(UM_THUMBNAIL_STATUS), 2);
    EXPECT_EQ(owner.all(UM_FOLDER_END)[0]->wParam, 2u);
    EXPECT_EQ(storedRecords(folder("A")).size(), 2u);
}

// With no files there is no folder begin, only one folder end with empty text and 0, and the run
// begin carries 0.
TEST_F(BatchEngineTest, ARunOfNoFilesEndsAnEmptyFolderAndWritesNothing)
{
    BatchOwner owner;
    ASSERT_NO_FATAL_FAILURE(run(owner, {}));
    EXPECT_EQ(owner.batchIds(), (std::vector<UINT>{UM_RUN_BEGIN, UM_FOLDER_END, UM_RUN_END}));
    EXPECT_EQ(owner.all(UM_FOLDER_END)[0]->wParam, 0u);
    EXPECT_EQ(owner.all(UM_FOLDER_END)[0]->text, "");
    EXPECT_EQ(owner.all(UM_RUN_BEGIN)[0]->text, "0");
}

// A file that fails is still claimed and built, so its status reports 1, but a failed record is
// not counted as new and nothing is saved.
TEST_F(BatchEngineTest, AFolderWhoseFilesAllFailIsNotWritten)
{
    std::filesystem::create_directories(TestHostFolder() + "/A");
    WriteHostFile(TestHostFolder() + "/A/bad.jpg", "not a picture");
    BatchOwner owner;
    ASSERT_NO_FATAL_FAILURE(run(owner, {folder("A").AppendFileName("bad.jpg")}));
    const auto statuses = owner.all(UM_THUMBNAIL_STATUS);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0]->wParam, 1u) << "claimed and built, if failed";
    EXPECT_EQ(statuses[0]->record->GetState(), TThumbState::Failed);
    EXPECT_EQ(owner.all(UM_FOLDER_END)[0]->wParam, 0u);
    EXPECT_EQ(owner.count(UM_BROWSE_SAVE_BEGIN), 0);
    EXPECT_FALSE(browseFileExists(folder("A")));
}

// Forty files in A and one in B; the stop comes from inside the handler of the third status, while
// the engine is still in A.
TEST_F(BatchEngineTest, AStopPartWayStillSavesTheFolderAndReturnsEveryReference)
{
    std::vector<CPath> files;
    for (int index = 0; index < 40; ++index)
        files.push_back(image(QString("A/a%1.jpg").arg(index, 2, 10, QChar('0'))));
    files.push_back(image("B/b0.jpg"));
    BatchOwner owner;
    size_t messagesAtStop = 0;
    owner.onMessage = [&](const Message &message) {
        // count already includes this message, since handle pushes it before calling onMessage.
        if (message.id == UM_THUMBNAIL_STATUS && owner.count(UM_THUMBNAIL_STATUS) == 3) {
            owner.stop();
            // Any message that arrived after the stop would make messages grow past this size.
            messagesAtStop = owner.messages.size();
        }
    };
    ASSERT_NO_FATAL_FAILURE(run(owner, files));

    EXPECT_EQ(owner.messages.size(), messagesAtStop) << "nothing reaches the window after the stop";
    const std::vector<StoredRecord> stored = storedRecords(folder("A"));
    EXPECT_GE(stored.size(), 3u) << "the folder in hand is written";
    // files.size() - 1 is 40, the number of files in A.
    EXPECT_LT(stored.size(), files.size() - 1) << "the run ended early";
    for (const StoredRecord &record : stored)
        EXPECT_EQ(record.state, TThumbState::Loaded) << record.name;
    EXPECT_FALSE(browseFileExists(folder("B")));
    // An inUse of 0 shows that every reference the run took on a record was released.
    EXPECT_EQ(ThumbBitmapCache.GetStatistics().inUse, 0) << "every record let go";
}

// A run that ignores the browse files and is stopped part-way holds only
// what it built: that replaces the old file only when it names every record
// the old one did.
TEST_F(BatchEngineTest, AStoppedFolderKeepsItsBrowseFileUnlessTheNewOneHoldsEveryOldRecord)
{
    // Whole: the old file holds all 40 and the stop after 3 builds far fewer, so the old file
    // stays. Small: the old file holds a00 and a01 only, and a stop after 5 has built them and
    // more, so the new file replaces it.
    const struct
    {
        const char *folder;
        int oldRecords;   // the first files of the folder, in the old browse file
        int stopAfter;    // statuses before the stop
        bool kept;
    } cases[] = {
        {"Whole", 40, 3, true},
        {"Small", 2, 5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<CPath> files;
        for (int index = 0; index < 40; ++index)
            files.push_back(image(QString("%1/a%2.jpg").arg(c.folder).arg(index, 2, 10, QChar('0'))));
        {
            BatchOwner first;
            // The first run covers only the first oldRecords files, which makes the old browse
            // file.
            ASSERT_NO_FATAL_FAILURE(run(first, std::vector<CPath>(files.begin(), files.begin() + c.oldRecords)));
        }
        ASSERT_EQ(storedRecords(folder(c.folder)).size(), size_t(c.oldRecords));
        const std::string browseFile = TestHostFolder() + "/" + c.folder + "/Thumbnail.zilo";
        const QByteArray before = ReadHostFile(browseFile);

        BatchOwner owner;
        owner.ignoreBrowseFiles = true;
        owner.onMessage = [&](const Message &message) {
            if (message.id == UM_THUMBNAIL_STATUS && owner.count(UM_THUMBNAIL_STATUS) == c.stopAfter)
                owner.stop();
        };
        ASSERT_NO_FATAL_FAILURE(run(owner, files));
        if (c.kept) {
            EXPECT_EQ(ReadHostFile(browseFile), before) << "the whole file stays";
            // A kept file needs no further checks, so the loop moves on to the next case.
            continue;
        }
        const std::vector<StoredRecord> stored = storedRecords(folder(c.folder));
        EXPECT_GE(stored.size(), size_t(c.stopAfter)) << "what the run built replaces the file";
        EXPECT_LT(stored.size(), files.size()) << "the run ended early";
    }
    EXPECT_EQ(ThumbBitmapCache.GetStatistics().inUse, 0) << "every record let go";
}

// A run stopped before its thread starts posts nothing at all, not even UM_RUN_BEGIN, and writes
// no browse file.
TEST_F(BatchEngineTest, ARunStoppedBeforeItsThreadStartsDoesNothing)
{
    const CPath a0 = image("A/a0.jpg");
    BatchOwner owner;
    owner.startStopped({a0});
    ASSERT_TRUE(owner.serveUntilEnded());
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_FALSE(browseFileExists(folder("A")));
}

// On the host these are two folders, 30 and 10 pixels wide, so each gets its own record and its
// own browse file.
TEST_F(BatchEngineTest, FoldersWhoseNamesDifferInCaseAreTwoFolders)
{
    const CPath upper = image("Pics/a.jpg", 30, 20);
    const CPath lower = image("pics/a.jpg", 10, 20);
    BatchOwner owner;
    ASSERT_NO_FATAL_FAILURE(run(owner, {upper, lower}));
    EXPECT_EQ(owner.count(UM_FOLDER_BEGIN), 2);
    const auto statuses = owner.all(UM_THUMBNAIL_STATUS);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_NE(statuses[0]->record, statuses[1]->record);
    EXPECT_EQ(statuses[1]->record->GetFullPath(), lower);
    EXPECT_TRUE(HostFileExists(TestHostFolder() + "/pics/Thumbnail.zilo"));
    EXPECT_EQ(storedRecords(folder("Pics")), (std::vector<StoredRecord>{{"a.jpg", TThumbState::Loaded, 30}}));
    EXPECT_EQ(storedRecords(folder("pics")), (std::vector<StoredRecord>{{"a.jpg", TThumbState::Loaded, 10}}));
}

// The test claims busy itself, standing in for a browse window's scan; the engine skips building
// it, reporting 0 for it and 1 new for the folder, yet stores it as Pending.
TEST_F(BatchEngineTest, ARecordABrowseWindowIsBuildingIsStoredPending)
{
    const CPath busy = image("A/busy.jpg"), free = image("A/free.jpg");
    CThumbBitmap *building = FindOrCreateThumbBitmap(busy);
    ASSERT_TRUE(building->ClaimForLoading()) << "a browse window's scan builds it";
    BatchOwner owner;
    ASSERT_NO_FATAL_FAILURE(run(owner, {busy, free}));
    const auto statuses = owner.all(UM_THUMBNAIL_STATUS);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0]->wParam, 0u) << "the engine did not build it";
    EXPECT_EQ(owner.all(UM_FOLDER_END)[0]->wParam, 1u);
    // Ends the test's claim and drops the reference FindOrCreateThumbBitmap gave it, before
    // storedRecords purges the cache.
    building->EndLoading(TThumbState::Pending);
    building->Release();
    EXPECT_EQ(storedRecords(folder("A")), (std::vector<StoredRecord>{
                                              {"busy.jpg", TThumbState::Pending, 16},
                                              {"free.jpg", TThumbState::Loaded, 16},
                                          }));
}

// Four builders over three folders of eight files named img7 down to img0, so list order is the
// reverse of name order; statuses must still come folder by folder in list order, every one built
// by the run.
TEST_F(BatchEngineTest, FoldersBuiltOnEveryCoreAreReportedFolderByFolderInListOrder)
{
    TScanThread::SetBuilderCount(4);
    std::vector<CPath> files;
    for (const char *name : {"A", "B", "C"}) {
        for (int index = 0; index < 8; ++index)
            files.push_back(image(QString("%1/img%2.jpg").arg(name).arg(7 - index)));
    }
    BatchOwner owner;
    ASSERT_NO_FATAL_FAILURE(run(owner, files));
    std::vector<UINT> expected = {UM_RUN_BEGIN};
    for (int folder = 0; folder < 3; ++folder) {
        expected.push_back(UM_FOLDER_BEGIN);
        expected.insert(expected.end(), 8, UM_THUMBNAIL_STATUS);
        expected.push_back(UM_FOLDER_END);
    }
    expected.push_back(UM_RUN_END);
    EXPECT_EQ(owner.batchIds(), expected);
    const auto statuses = owner.all(UM_THUMBNAIL_STATUS);
    ASSERT_EQ(statuses.size(), files.size());
    for (size_t index = 0; index < files.size(); ++index) {
        EXPECT_EQ(statuses[index]->record->GetFullPath(), files[index]) << index;
        EXPECT_EQ(statuses[index]->record->GetState(), TThumbState::Loaded) << index;
        EXPECT_EQ(statuses[index]->wParam, 1u) << index;
    }
    for (const Message *end : owner.all(UM_FOLDER_END))
        EXPECT_EQ(end->wParam, 8u) << end->text;
    for (const char *name : {"A", "B", "C"})
        EXPECT_EQ(storedRecords(folder(name)).size(), 8u) << name;
}

// 32770 records, which is more than a signed sixteen-bit value holds, must all be counted in the
// folder end's wParam.
TEST_F(BatchEngineTest, AFolderEndCountsPastWhatSixteenBitsHold)
{
    // Records the cache holds loaded already count as new and need no file.
    const int count = 32768 + 2;
    const std::vector<uint8_t> jpeg = JpegBytes(4, 3);
    std::vector<CPath> files;
    for (int index = 0; index < count; ++index) {
        // Names are padded to five digits, img00000 to img32769.
        files.push_back(folder("A").AppendFileName(QString("img%1.jpg").arg(index, 5, 10, QChar('0')).toUtf8()));
        auto *record = new CThumbBitmap(CThumbBitmap::FromBrowseFile, files.back());
        record->ClaimForLoading();
        record->EndLoading(TThumbState::Loaded, jpeg);
        record->Release();
    }
    // Only the folder is made on disk; no image files are written, since the cached records stand
    // in for them.
    std::filesystem::create_directories(TestHostFolder() + "/A");
    BatchOwner owner;
    // Set so that no browse file is looked for and every cached record is counted.
    owner.ignoreBrowseFiles = true;
    ASSERT_NO_FATAL_FAILURE(run(owner, files));
    ASSERT_EQ(owner.count(UM_FOLDER_END), 1);
    EXPECT_EQ(owner.all(UM_FOLDER_END)[0]->wParam, WPARAM(count));
}

TEST_F(BatchEngineTest, APausedRunBuildsNothingMoreUntilItResumes)
{
    std::vector<CPath> files;
    // Two builders and enough large files that they cannot finish them all
    // before the pause.
    TScanThread::SetBuilderCount(2);
    // 160 images of 640 by 480 split between two builders, so the pause lands well before the end.
    for (int index = 0; index < 160; ++index)
        files.push_back(image(QString("A/a%1.jpg").arg(index, 3, 10, QChar('0')), 640, 480));
    BatchOwner owner;
    owner.onMessage = [&](const Message &message) {
        if (message.id == UM_THUMBNAIL_STATUS && owner.count(UM_THUMBNAIL_STATUS) == 2)
            owner.pause(true);
    };
    // Counts Loaded records across the whole cache and releases each reference CopyToList handed
    // out.
    const auto loadedRecords = [] {
        int loaded = 0;
        for (CThumbBitmap *record : ThumbBitmapCache.CopyToList()) {
            loaded += record->GetState() == TThumbState::Loaded;
            record->Release();
        }
        return loaded;
    };
    owner.start(files);
    ASSERT_TRUE(ServeUntil([&] { return owner.count(UM_THUMBNAIL_STATUS) == 2; }));
    // The builds under way when the pause came may still end.
    EXPECT_FALSE(ServeUntil([&] { return owner.count(UM_THUMBNAIL_STATUS) > 2; }, std::chrono::milliseconds(300)));
    // Taken after the first quiet window, once builds already under way have had time to finish.
    const int loadedWhilePaused = loadedRecords();
    EXPECT_FALSE(ServeUntil([&] { return owner.count(UM_THUMBNAIL_STATUS) > 2; }, std::chrono::milliseconds(300)));
    EXPECT_EQ(loadedRecords(), loadedWhilePaused) << "nothing is built while paused";
    // Fewer than 160 loaded shows that the pause landed before the run could finish.
    EXPECT_LT(loadedWhilePaused, int(files.size()));

    owner.pause(false);
    ASSERT_TRUE(owner.serveUntilEnded());
    EXPECT_EQ(owner.count(UM_THUMBNAIL_STATUS), int(files.size()));
    // After the resume, every one of the 160 files is reported and counted in the folder end.
    EXPECT_EQ(owner.all(UM_FOLDER_END)[0]->wParam, files.size());
}

// The threads of this process at the nice value.
int threadsAtNice(int nice)
{
    int threads = 0;
    // Each entry under /proc/self/task is one thread of this process, and its stat file holds one
    // line.
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The last ')' closes the thread's name, which may itself contain ')', so the search runs
        // from the end.
        if (line.rfind(')') == std::string::npos)
            continue;   // the thread ended meanwhile
        // Skips ") " so that the fields start at the state; index 16 of those is the nice value.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
        // The size check skips a line cut short; a bool added to the int counts as 0 or 1.
        threads += values.size() > 16 && std::stoi(values[16]) == nice;
    }
    return threads;
}

// A worker that is never started: its priority is only a level to follow.
class IdleWorker : public TThread
{
protected:
    void Execute() override {}
};

// A paused pool of four builders follows the worker's priority: when the worker is set to
// tpLowest, four more threads must reach nice 10, and the records stay Pending because nothing is
// built while paused.
TEST_F(BatchEngineTest, ARunsBuildersTakeOnItsPriorityEvenWhilePaused)
{
    std::vector<CThumbBitmap *> records;
    for (int index = 0; index < 8; ++index)
        records.push_back(new CThumbBitmap(CThumbBitmap::FromBrowseFile,
                                           folder("A").AppendFileName(QString("a%1.jpg").arg(index).toUtf8())));
    CMessageWindow window([](UINT, WPARAM, LPARAM) { return LRESULT(0); });
    auto *context = new CBatchThumbProgressContext(window.Handle(), nullptr);
    context->SetPaused(true);
    IdleWorker worker;
    // The threads already at nice 10 are counted first, so only the pool's four are compared.
    const int before = threadsAtNice(10);
    {
        TBuildAhead pool(records, context, 4, &worker);
        worker.SetPriority(tpLowest);
        EXPECT_TRUE(ServeUntil([&] { return threadsAtNice(10) == before + 4; })) << "every builder at the lowest level";
        // The stop is set before the pool is destroyed at the closing brace.
        context->Terminate(true);
    }
    // No engine took part, so the test's reference is the last one on this context.
    context->Release();
    for (CThumbBitmap *record : records) {
        EXPECT_EQ(record->GetState(), TThumbState::Pending) << "nothing built while paused";
        record->Release();
    }
}

TEST_F(BatchEngineTest, AReportedTextGoesToTheRunLog)
{
    std::vector<std::string> texts;
    CMessageWindow window([&](UINT id, WPARAM, LPARAM lParam) {
        if (id == UM_REPORT_TEXT)
            texts.push_back(reinterpret_cast<const char *>(lParam));
        return LRESULT(0);
    });
    auto *context = new CBatchThumbProgressContext(window.Handle(), nullptr);
    // On a batch context, even text given warning box flags only posts UM_REPORT_TEXT to the
    // window.
    context->ReportText("Disk full", WarningBoxFlags);
    context->Release();
    EXPECT_EQ(texts, std::vector<std::string>{"Disk full"}) << "no message box";
}

} // namespace
