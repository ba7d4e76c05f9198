/*
 * Tests CBrowseFile, the reader and writer of a folder's Thumbnail.zilo browse file, along with
 * the free functions that choose, relocate and name browse files. FileBytes and browseFile build
 * each test file byte by byte, without the program's writer, and Layout records where the count,
 * each directory offset, the directory end and each block end lie, so a test can cut or overwrite
 * the file at exact places. The fixture's SetUp builds a progress context for an OwnerWindow on
 * the test thread. Load and Save then run on a worker, and the window collects every message they
 * send and answers the thumbnail-list request from its records. Records that a test makes live in
 * HeldRecords, and tests that load more than once purge ThumbBitmapCache between rounds so that
 * cached records do not stand in for what the file holds.
 */
#include <Source/engine/BrowseFile.h>

#include "../WindowThreadQueue.h"
#include "ThumbTestSupport.h"

#include <Source/engine/ThumbProgressContext.h>
#include <Source/engine/UserMessages.h>
#include <Source/engine/ZiloOptions.h>
#include <lib/Drive.h>
#include <lib/SafeRegIniFile.h>
#include <platform/Exception.h>
#include <platform/Messages.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// C: is the test folder; D:, where a test maps it, a read-only disc in its "Disc".
const CPath PicsFolder("C:\\Pics");
const CPath DiscFolder("D:\\Pics");

// Maps a drive path to its place on the host: Mid(3) drops the drive letter, colon and backslash.
// D: then goes under the Disc subfolder and any other letter under the test folder itself, so
// "D:\Pics\Thumbnail.zilo" becomes TestHostFolder() + "/Disc/Pics/Thumbnail.zilo".
std::string hostPathOf(const CPath &path)
{
    const std::string rest(CPath(path.Mid(3)).GetUnixPath().c_str());
    if (path.GetDriveLetter() == 'D')
        return TestHostFolder() + "/Disc/" + rest;
    return TestHostFolder() + "/" + rest;
}

// The Disc/Pics host folder is made before the map is written so that D:\Pics exists once mapped.
// The serials given to C: and D: are the ones that the stored folders in these tests start with
// ("0012ABCD\Pics", "0034CDEF\Pics"). Update makes DriveTable pick up the new map.
void mapReadOnlyDisc()
{
    std::filesystem::create_directories(TestHostFolder() + "/Disc/Pics");
    WriteDriveMap(DriveMapLine("C:", TestHostFolder(), "fixed", "0012ABCD", "System")
                  + DriveMapLine("D:", TestHostFolder() + "/Disc", "cdrom,readonly", "0034CDEF", "Disc"));
    DriveTable->Update();
}

// Reads the "Browse File" value under the folder's settings key, which is where a relocated browse
// file's path is recorded. The result is empty when nothing is recorded, and tests use isEmpty()
// to check that no relocation happened.
QString storedBrowseFile(const CPath &folder)
{
    return SettingsStore->ReadString(FolderRegistryKey(folder).ToAnsiString(), "Browse File", QString());
}

// Browse file bytes made from the format's tables, field by field, without
// the program's writer.
class FileBytes
{
public:
    // Every multi-byte field is built from this call, low byte first, so the file is little-endian
    // throughout.
    FileBytes &u8(uint8_t value)
    {
        m_bytes.append(char(value));
        return *this;
    }
    // u16(0x1234) appends 34 12, and u32 appends two such halves, low half first.
    FileBytes &u16(uint16_t value) { return u8(uint8_t(value)).u8(uint8_t(value >> 8)); }
    FileBytes &u32(uint32_t value) { return u16(uint16_t(value)).u16(uint16_t(value >> 16)); }
    // A length below 255 takes one byte. Anything longer is written as 0xFF and then a 32-bit
    // length, so a 300-byte name gives FF 2C 01 00 00. A name of exactly 255 bytes already takes
    // the long form.
    FileBytes &text(const QByteArray &text)
    {
        if (text.size() < 255)
            u8(uint8_t(text.size()));
        else
            u8(0xFF).u32(uint32_t(text.size()));
        m_bytes.append(text);
        return *this;
    }
    FileBytes &raw(const QByteArray &bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

// The fields of one record block in the order blockBytes writes them. The defaults are what the
// writer emits for a fresh pending record: build time 0xFFFFFFFF, which reads back as -1, and
// every colour statistic 0xFFFF.
struct Block
{
    uint8_t state = 1;
    uint16_t thumbWidth = 0;
    uint16_t thumbHeight = 0;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    uint16_t bits = 0;
    uint32_t timeLow = 0;
    uint32_t timeHigh = 0;
    uint32_t buildTime = 0xFFFFFFFF;
    uint16_t hue = 0xFFFF;
    uint16_t saturation = 0xFFFF;
    uint16_t brightness = 0xFFFF;
    uint16_t temperature = 0xFFFF;
    std::vector<uint8_t> jpeg;      // written when state is 0
    uint32_t extraJpegLength = 0;   // claimed beyond the bytes present
};

struct Entry
{
    QByteArray name;
    Block block;
};

// The fixed part is 35 bytes (1 + 2·2 + 2·4 + 2 + 3·4 + 4·2). A block of any state but 0 ends
// there, which is why every non-loaded block in these tests is 35 bytes long. A state-0 block adds
// a 32-bit JPEG length, which counts extraJpegLength beyond the bytes actually written, and then
// the bytes.
QByteArray blockBytes(const Block &block)
{
    FileBytes bytes;
    bytes.u8(block.state).u16(block.thumbWidth).u16(block.thumbHeight).u32(block.imageWidth).u32(block.imageHeight);
    bytes.u16(block.bits).u32(block.timeLow).u32(block.timeHigh).u32(block.buildTime);
    bytes.u16(block.hue).u16(block.saturation).u16(block.brightness).u16(block.temperature);
    if (block.state == 0) {
        bytes.u32(uint32_t(block.jpeg.size()) + block.extraJpegLength);
        bytes.raw(QByteArray(reinterpret_cast<const char *>(block.jpeg.data()), qsizetype(block.jpeg.size())));
    }
    return bytes.bytes();
}

// A browse file and where its parts lie.
struct Layout
{
    QByteArray bytes;
    qsizetype countPosition = 0;
    std::vector<qsizetype> offsetPositions;
    qsizetype directoryEnd = 0;
    std::vector<qsizetype> blockEnds;
};

// The layout is "ZILO", a 16-bit version, the stored folder as text, a 32-bit count, a sort
// property byte and a sort direction byte, then one directory entry per record (name text and a
// 32-bit block offset), then the blocks back to back in entry order. For fixture(): the header is
// 4 + 2 + 1 + 13 = 20 bytes, so countPosition is 20, and the directory starts at 26 and ends at 66
// after four 10-byte entries.
Layout browseFile(const QByteArray &storedFolder, const std::vector<Entry> &entries, uint8_t sortProperty = 4,
                  uint8_t sortDirection = 0, uint16_t version = 18)
{
    Layout layout;
    FileBytes header;
    header.raw("ZILO").u16(version).text(storedFolder);
    layout.countPosition = header.size();
    header.u32(uint32_t(entries.size())).u8(sortProperty).u8(sortDirection);
    qsizetype offset = header.size();
    // Offsets must be known before the blocks are laid out, so the directory size is summed first.
    // Each entry is counted as 1 + name + 4 bytes, which holds only for names under 255 bytes, and
    // every name used here is that short.
    for (const Entry &entry : entries)
        offset += 1 + entry.name.size() + 4;
    layout.directoryEnd = offset;
    FileBytes blocks;
    for (const Entry &entry : entries) {
        // The offset field follows the one length byte and the name.
        layout.offsetPositions.push_back(header.size() + 1 + entry.name.size());
        header.text(entry.name).u32(uint32_t(offset + blocks.size()));
        blocks.raw(blockBytes(entry.block));
        layout.blockEnds.push_back(offset + blocks.size());
    }
    layout.bytes = header.bytes() + blocks.bytes();
    return layout;
}

// Points the directory entry index at offset.
void setOffset(Layout &layout, size_t index, uint32_t offset)
{
    layout.bytes.replace(layout.offsetPositions[index], 4, FileBytes().u32(offset).bytes());
}

// Where entry index's block begins.
qsizetype blockStart(const Layout &layout, size_t index)
{
    // Blocks are written back to back, so each one after the first begins where the previous one
    // ended.
    return index == 0 ? layout.directoryEnd : layout.blockEnds[index - 1];
}

// Built once and shared, so that every test and every row compares against the same bytes.
const std::vector<uint8_t> &thumbJpeg()
{
    static const std::vector<uint8_t> jpeg = JpegBytes(40, 30);
    return jpeg;
}

// Four records with every field set: loaded, pending, failed, and one more
// pending, which a test claims for loading before it saves.
std::vector<Entry> fixtureEntries()
{
    // Each initializer follows Block's field order: state, thumbnail width and height, image width
    // and height, bits, the low and high halves of the modified time, build time, hue, saturation,
    // brightness, colour temperature, and JPEG bytes.
    return {
        {"a.jpg", {0, 40, 30, 400, 300, 24, 0x89ABCDEF, 0x01D2A3B4, 17, 1000, 2000, 3000, 4000, thumbJpeg()}},
        {"b.png", {1, 80, 60, 1600, 1200, 8, 5, 6, 0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, {}}},
        {"c.gif", {2, 0, 0, 0, 0, 0, 7, 8, 250, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, {}}},
        {"d.bmp", {1, 64, 64, 64, 64, 32, 9, 10, 0xFFFFFFFF, 1, 2, 3, 65535, {}}},
    };
}

// The sort bytes 7 and 1 differ from the 4 and 0 that a save writes from the folder's options. A
// load therefore shows that they were read, and a save shows that they were replaced.
Layout fixture(const QByteArray &storedFolder = "0012ABCD\\Pics")
{
    return browseFile(storedFolder, fixtureEntries(), 7, 1);
}

// One message as the owner window got it. The path is copied into a std::string on arrival, so
// tests can compare it after the load or save returns without reading lParam again.
struct Received
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string path;   // of the messages that carry one
};

// The messages whose lParam the window reads as a C string. Every other message records an empty
// path.
bool carriesPath(UINT message)
{
    return message == UM_BROWSE_LOAD_BEGIN || message == UM_BROWSE_LOAD_END || message == UM_BROWSE_SAVE_BEGIN
           || message == UM_BROWSE_SAVE_END || message == UM_BROWSE_FILE_DELETED;
}

// The owner window on the test's thread, which is the window thread: keeps
// what it receives and answers UM_GET_THUMBNAIL_LIST with records.
class OwnerWindow
{
public:
    // Every message is appended to received. For UM_GET_THUMBNAIL_LIST, lParam is the caller's
    // vector, and each record is AddRef'd before it is pushed, so the list holds its own reference
    // and the test's records can still be released by HeldRecords. That message returns 1 and all
    // others return 0.
    OwnerWindow()
        : m_window([this](UINT message, WPARAM wParam, LPARAM lParam) {
              received.push_back({message, wParam, lParam,
                                  carriesPath(message) ? reinterpret_cast<const char *>(lParam) : ""});
              if (message == UM_GET_THUMBNAIL_LIST) {
                  auto *list = reinterpret_cast<std::vector<CThumbBitmap *> *>(lParam);
                  for (CThumbBitmap *record : records) {
                      record->AddRef();
                      list->push_back(record);
                  }
                  return LRESULT(1);
              }
              return LRESULT(0);
          })
    {
    }

    HWND handle() const { return m_window.Handle(); }
    // Only the message ids, in arrival order, for comparison against a whole expected sequence.
    std::vector<UINT> messages() const
    {
        std::vector<UINT> messages;
        for (const Received &r : received)
            messages.push_back(r.message);
        return messages;
    }
    // The first message with that id, or null if none came. Later ones are not searched.
    const Received *find(UINT message) const
    {
        for (const Received &r : received)
            if (r.message == message)
                return &r;
        return nullptr;
    }

    std::vector<CThumbBitmap *> records;   // handed out, not held
    std::vector<Received> received;        // window thread only

private:
    CMessageWindow m_window;
};

// The progress context is reference-counted, so the unique_ptr releases its reference instead of
// deleting it.
struct ContextReference
{
    void operator()(CObject *context) const { context->Release(); }
};
using ContextPtr = std::unique_ptr<CThumbProgressContext, ContextReference>;

// Records made in a test, released at its end.
class HeldRecords
{
public:
    // Each record made here carries the test's one reference. Because a test declares this before
    // its CBrowseFile, the file goes out of scope first and the records are released after it.
    ~HeldRecords()
    {
        for (CThumbBitmap *record : m_records)
            record->Release();
    }
    CThumbBitmap *add(const CPath &path)
    {
        m_records.push_back(new CThumbBitmap(CThumbBitmap::FromBrowseFile, path));
        return m_records.back();
    }

private:
    std::vector<CThumbBitmap *> m_records;
};

// Goes through SaveJpegFile into thumb.jpg in the test folder and reads the file back. Every call
// overwrites that same file. An empty result means the save failed, which tests take as "no
// thumbnail".
QByteArray jpegOf(CThumbBitmap *record)
{
    const CPath path(CString(TestWindowsPath("thumb.jpg")));
    if (!record->SaveJpegFile(path))
        return QByteArray();
    return ReadHostFile(TestHostFolder() + "/thumb.jpg");
}

QByteArray asBytes(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// The owner window on this thread and a context for it; Load and Save run on
// a worker. Not run under ThreadSanitizer: every load and save reaches the
// window thread through Qt's queued calls (its messages, the hourglass of the
// write-protection probe), and ThreadSanitizer cannot follow Qt's own locking,
// which it now and then reports as a race.
class BrowseFileOnWorker : public ThumbTest
{
protected:
    // The Pics host folder exists before any test writes its browse file, and the context's owner
    // is the window served on this thread.
    void SetUp() override
    {
        ThumbTest::SetUp();
        std::filesystem::create_directories(TestHostFolder() + "/Pics");
        m_context.reset(new CThumbProgressContext(owner.handle(), nullptr));
    }
    // The context is released before the base TearDown runs, so no reference to it outlives the
    // test.
    void TearDown() override
    {
        m_context.reset();
        ThumbTest::TearDown();
    }

    CThumbProgressContext *context() const { return m_context.get(); }

    // Load and Save on a worker while this thread serves the owner window.
    bool load(CBrowseFile &file) { return RunOnWorker([&] { return file.Load(context()); }); }
    bool save(CBrowseFile &file) { return RunOnWorker([&] { return file.Save(context()); }); }

    // Every browse file is written under its folder's own name, Thumbnail.zilo.
    static void writeBrowseFile(const CPath &folder, const QByteArray &bytes)
    {
        WriteHostFile(hostPathOf(folder.AppendFileName("Thumbnail.zilo")), bytes);
    }

    OwnerWindow owner;

private:
    ContextPtr m_context;
};

} // namespace

// Five records cover each state the writer sees: loaded with bytes, pending (never claimed),
// failed, still claimed for loading, and loaded without bytes.
TEST_F(BrowseFileOnWorker, SavesTheTablesFieldByField)
{
    HeldRecords held;
    CThumbBitmap *loaded = held.add("C:\\Pics\\a.jpg");
    CThumbBitmap *pending = held.add("C:\\Pics\\b.jpg");
    CThumbBitmap *failed = held.add("C:\\Pics\\c.jpg");
    CThumbBitmap *loading = held.add("C:\\Pics\\d.jpg");
    ASSERT_TRUE(loaded->ClaimForLoading());
    loaded->EndLoading(TThumbState::Loaded, thumbJpeg());
    ASSERT_TRUE(failed->ClaimForLoading());
    failed->EndLoading(TThumbState::Failed);
    ASSERT_TRUE(loading->ClaimForLoading());
    CThumbBitmap *empty = held.add("C:\\Pics\\e.jpg");
    ASSERT_TRUE(empty->ClaimForLoading());
    empty->EndLoading(TThumbState::Loaded);
    // The owner hands the records out in this order, and the file's entries and the RECORD_WRITTEN
    // messages follow it.
    owner.records = {loaded, pending, failed, loading, empty};

    CBrowseFile file(PicsFolder);
    EXPECT_TRUE(save(file));
    // The claim on the loading record is ended only after the save, so the save sees the record
    // mid-load.
    loading->EndLoading(TThumbState::Pending);

    // Fresh records: no sizes or times, statistics not computed, build time
    // unknown; the record being loaded, and one loaded without bytes, are
    // written as pending.
    Block loadedBlock;
    loadedBlock.state = 0;
    loadedBlock.jpeg = thumbJpeg();
    Block failedBlock;
    failedBlock.state = 2;
    const Layout expected = browseFile(
        "0012ABCD\\Pics", {{"a.jpg", loadedBlock}, {"b.jpg", {}}, {"c.jpg", failedBlock}, {"d.jpg", {}}, {"e.jpg", {}}});
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/Pics/Thumbnail.zilo").toHex(), expected.bytes.toHex());

    // received[0] is the list request and [1] is SAVE_BEGIN. [2] is WRITE_COUNT with lParam 5. [3]
    // to [7] carry the records as lParam in list order, [8] is WRITE_DONE, and [9] is SAVE_END
    // with wParam 1 for success.
    std::vector<UINT> messages = {UM_GET_THUMBNAIL_LIST, UM_BROWSE_SAVE_BEGIN, UM_BROWSE_WRITE_COUNT};
    messages.insert(messages.end(), 5, UM_BROWSE_RECORD_WRITTEN);
    messages.insert(messages.end(), {UM_BROWSE_WRITE_DONE, UM_BROWSE_SAVE_END});
    ASSERT_EQ(owner.messages(), messages);
    EXPECT_EQ(owner.received[1].path, "C:\\Pics\\Thumbnail.zilo");
    EXPECT_EQ(owner.received[2].lParam, 5);
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(owner.received[3 + index].lParam, LPARAM(owner.records[index])) << index;
    EXPECT_EQ(owner.received[9].wParam, 1u);
    EXPECT_EQ(owner.received[9].path, "C:\\Pics\\Thumbnail.zilo");
    EXPECT_FALSE(context()->IsSaving());
}

// A full round trip: the fixture is read into records, written back by a second CBrowseFile, and
// loaded again after a cache purge.
TEST_F(BrowseFileOnWorker, ReadsEveryFieldAndWritesItBackUnchanged)
{
    const Layout layout = fixture();
    writeBrowseFile(PicsFolder, layout.bytes);
    {
        CBrowseFile file(PicsFolder);
        ASSERT_TRUE(load(file));
        ASSERT_EQ(file.Records().size(), 4u);
        EXPECT_EQ(context()->GetFileSortProperty(), 7);
        EXPECT_EQ(context()->GetFileSortDirection(), 1);
        EXPECT_FALSE(context()->IsLoading());

        CThumbBitmap *a = file.Records()[0];
        const TImageHandler handler = a->GetHandler();
        EXPECT_STREQ(handler.GetFullPath().c_str(), "C:\\Pics\\a.jpg");
        EXPECT_EQ(a->GetState(), TThumbState::Loaded);
        EXPECT_EQ(a->GetThumbnailSize().cx, 40);
        EXPECT_EQ(a->GetThumbnailSize().cy, 30);
        EXPECT_EQ(handler.GetWidth(), 400);
        EXPECT_EQ(handler.GetHeight(), 300);
        EXPECT_EQ(handler.GetBits(), 24);
        // The two 32-bit time fields of the block become the low and high halves of the handler's
        // modified time.
        EXPECT_EQ(handler.GetModified().dwLowDateTime, 0x89ABCDEFu);
        EXPECT_EQ(handler.GetModified().dwHighDateTime, 0x01D2A3B4u);
        EXPECT_EQ(a->GetBuildTime(), 17);
        EXPECT_EQ(a->GetAverageHue(), 1000);
        EXPECT_EQ(a->GetAverageSaturation(), 2000);
        EXPECT_EQ(a->GetAverageBrightness(), 3000);
        EXPECT_EQ(a->GetColourTemperature(), 4000);
        EXPECT_EQ(jpegOf(a), asBytes(thumbJpeg()));
        EXPECT_EQ(file.Records()[1]->GetState(), TThumbState::Pending);
        // A build time of 0xFFFFFFFF in the file reads back as -1.
        EXPECT_EQ(file.Records()[1]->GetBuildTime(), -1);
        EXPECT_EQ(file.Records()[2]->GetState(), TThumbState::Failed);
        EXPECT_EQ(file.Records()[3]->GetColourTemperature(), 65535);

        // received[0] is LOAD_BEGIN with the path and [1] is READ_COUNT with lParam 4. [2] to [5]
        // carry the records in file order, [6] is READ_DONE, and [7] is LOAD_END with wParam 1.
        const std::vector<UINT> messages = {UM_BROWSE_LOAD_BEGIN, UM_BROWSE_READ_COUNT,  UM_BROWSE_RECORD_READ,
                                            UM_BROWSE_RECORD_READ, UM_BROWSE_RECORD_READ, UM_BROWSE_RECORD_READ,
                                            UM_BROWSE_READ_DONE,  UM_BROWSE_LOAD_END};
        ASSERT_EQ(owner.messages(), messages);
        EXPECT_EQ(owner.received[0].path, "C:\\Pics\\Thumbnail.zilo");
        EXPECT_EQ(owner.received[1].lParam, 4);
        for (int index = 0; index < 4; ++index)
            EXPECT_EQ(owner.received[2 + index].lParam, LPARAM(file.Records()[index])) << index;
        EXPECT_EQ(owner.received[7].wParam, 1u);

        // A record being built when the save comes is written as pending.
        CThumbBitmap *d = file.Records()[3];
        // d is already pending in the fixture, so writing it as pending keeps its block identical
        // and lets the whole file be compared.
        ASSERT_TRUE(d->ClaimForLoading());
        owner.records = file.Records();
        // Only the save's messages are of interest from here, so the load's are dropped.
        owner.received.clear();
        CBrowseFile saved(PicsFolder);
        EXPECT_TRUE(save(saved));
        d->EndLoading(TThumbState::Pending);
        owner.records.clear();
    }
    // The sort bytes written are the folder's own options (4, 0).
    QByteArray expected = layout.bytes;
    // The sort property byte lies just after the 4-byte count, and the direction byte follows it.
    expected[layout.countPosition + 4] = 4;
    expected[layout.countPosition + 5] = 0;
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/Pics/Thumbnail.zilo").toHex(), expected.toHex());

    // Without the purge, the second load would reuse the cached records as they are (see
    // ACachedRecordIsUsedAsItIsAndItsBlockSkipped) rather than build them from the file.
    ThumbBitmapCache.Purge(true);
    ASSERT_EQ(ThumbBitmapCache.Count(), 0);
    CBrowseFile again(PicsFolder);
    ASSERT_TRUE(load(again));
    ASSERT_EQ(again.Records().size(), 4u);
    EXPECT_EQ(again.Records()[0]->GetState(), TThumbState::Loaded);
    EXPECT_EQ(jpegOf(again.Records()[0]), asBytes(thumbJpeg()));
    EXPECT_EQ(again.Records()[1]->GetState(), TThumbState::Pending);
    EXPECT_EQ(again.Records()[2]->GetState(), TThumbState::Failed);
    EXPECT_EQ(again.Records()[3]->GetState(), TThumbState::Pending);
}

TEST_F(BrowseFileOnWorker, EveryTruncationLoadsOnlyWhatIsWhole)
{
    const Layout layout = fixture();
    // Every prefix of the file, from empty to whole. Only the whole file loads successfully.
    for (qsizetype length = 0; length <= layout.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        writeBrowseFile(PicsFolder, layout.bytes.left(length));
        size_t whole = 0;
        // Before the directory is complete nothing counts. After that, each block that ends within
        // the prefix is whole. For the fixture, a prefix of 66 bytes, the directory end, gives 0
        // whole blocks, because a's block alone holds 39 bytes plus its JPEG.
        if (length >= layout.directoryEnd) {
            while (whole < layout.blockEnds.size() && layout.blockEnds[whole] <= length)
                ++whole;
        }
        {
            CBrowseFile file(PicsFolder);
            EXPECT_EQ(load(file), length == layout.bytes.size());
            EXPECT_EQ(file.Records().size(), whole);
            // The record whose block was cut is not left in the cache.
            EXPECT_EQ(ThumbBitmapCache.Count(), int(whole));
        }
        // Every load, failed or not, finishes with LOAD_END.
        ASSERT_EQ(owner.received.back().message, UINT(UM_BROWSE_LOAD_END));
        owner.received.clear();
        // The purge keeps records from this length from being reused at the next.
        ThumbBitmapCache.Purge(true);
    }
}

TEST_F(BrowseFileOnWorker, DamagedHeadersFailAndOtherVersionsReadNothing)
{
    const struct
    {
        const char *what;
        void (*damage)(Layout &layout);
        bool loaded;
        bool directoryRead;
    } rows[] = {
        {"bad magic", [](Layout &l) { l.bytes[0] = 'X'; }, false, false},
        {"version 17", [](Layout &l) { l.bytes[4] = 17; }, true, false},
        {"version 19", [](Layout &l) { l.bytes[4] = 19; }, true, false},
        {"huge count",
         [](Layout &l) { l.bytes.replace(l.countPosition, 4, QByteArray(4, char(0xFF))); }, false, false},
        {"count past the directory",
         [](Layout &l) { l.bytes.replace(l.countPosition, 4, QByteArray("\x00\x00\x00\x01", 4)); }, false,
         false},
        {"a zero offset",
         [](Layout &l) { l.bytes.replace(l.offsetPositions[2], 4, QByteArray(4, '\0')); }, false, false},
        {"an offset past the end",
         [](Layout &l) { l.bytes.replace(l.offsetPositions[0], 4, QByteArray(4, char(0x7F))); }, false, true},
        {"empty file", [](Layout &l) { l.bytes.clear(); }, false, false},
    };
    // A fresh fixture for each row, so only that row's damage is present.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Layout layout = fixture();
        row.damage(layout);
        writeBrowseFile(PicsFolder, layout.bytes);
        owner.received.clear();
        {
            CBrowseFile file(PicsFolder);
            EXPECT_EQ(load(file), row.loaded);
            EXPECT_TRUE(file.Records().empty());
            EXPECT_EQ(ThumbBitmapCache.Count(), 0);
        }
        // READ_COUNT is the sign that the directory was accepted.
        EXPECT_EQ(owner.find(UM_BROWSE_READ_COUNT) != nullptr, row.directoryRead);
        const Received *end = owner.find(UM_BROWSE_LOAD_END);
        ASSERT_NE(end, nullptr);
        // LOAD_END's wParam mirrors what Load returned.
        EXPECT_EQ(end->wParam, row.loaded ? 1u : 0u);
        EXPECT_EQ(end->path, "C:\\Pics\\Thumbnail.zilo");
    }

    // With no file at all, the load reports failure.
    std::filesystem::remove(TestHostFolder() + "/Pics/Thumbnail.zilo");
    CBrowseFile missing(PicsFolder);
    EXPECT_FALSE(load(missing));
}

TEST_F(BrowseFileOnWorker, SortBytesOutOfRangeLeaveTheContextsValues)
{
    const struct
    {
        uint8_t property;
        uint8_t direction;
        int32_t expectedProperty;
        int32_t expectedDirection;
    } rows[] = {
        {13, 1, 13, 1},
        {0, 0, 0, 0},
        {14, 1, 5, 1},
        {3, 2, 3, 0},
        {255, 255, 5, 0},
    };
    for (const auto &row : rows) {
        // Encodes the row as property·1000 + direction, for example 14001 for (14, 1).
        SCOPED_TRACE(int(row.property) * 1000 + row.direction);
        // A file with no entries still loads successfully and carries its sort bytes.
        writeBrowseFile(PicsFolder, browseFile("0012ABCD\\Pics", {}, row.property, row.direction).bytes);
        context()->SetFileSortProperty(5);
        context()->SetFileSortDirection(0);
        CBrowseFile file(PicsFolder);
        EXPECT_TRUE(load(file));
        EXPECT_EQ(context()->GetFileSortProperty(), row.expectedProperty);
        EXPECT_EQ(context()->GetFileSortDirection(), row.expectedDirection);
    }
}

TEST_F(BrowseFileOnWorker, StatesReadBackWithoutAnyStuck)
{
    Block emptyJpeg;
    emptyJpeg.state = 0;
    const struct
    {
        const char *what;
        uint8_t state;
        TThumbState expected;
    } rows[] = {
        {"pending", 1, TThumbState::Pending},
        {"failed", 2, TThumbState::Failed},
        {"loading", 3, TThumbState::Pending},
        {"unknown", 200, TThumbState::Pending},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The block ends the file: a JPEG length read for it would fail the load.
        Block block;
        block.state = row.state;
        writeBrowseFile(PicsFolder, browseFile("0012ABCD\\Pics", {{"a.jpg", block}}).bytes);
        {
            CBrowseFile file(PicsFolder);
            ASSERT_TRUE(load(file));
            ASSERT_EQ(file.Records().size(), 1u);
            EXPECT_EQ(file.Records()[0]->GetState(), row.expected);
        }
        ThumbBitmapCache.Purge(true);
    }
    // A loaded block with a JPEG length of 0 is read as pending, since there is no thumbnail to
    // show.
    writeBrowseFile(PicsFolder, browseFile("0012ABCD\\Pics", {{"a.jpg", emptyJpeg}}).bytes);
    CBrowseFile file(PicsFolder);
    ASSERT_TRUE(load(file));
    ASSERT_EQ(file.Records().size(), 1u);
    EXPECT_EQ(file.Records()[0]->GetState(), TThumbState::Pending) << "loaded without a thumbnail";
}

// c's block claims 3 + 0x7FFF0000 JPEG bytes, and d is dropped so that c's block is the last one
// in the file. The load fails, yet a and b stay in the list and the cache, and c is in neither.
TEST_F(BrowseFileOnWorker, AJpegRunningPastTheEndFailsKeepingTheRecordsBefore)
{
    std::vector<Entry> entries = fixtureEntries();
    entries[2].block.state = 0;
    entries[2].block.jpeg = {1, 2, 3};
    entries[2].block.extraJpegLength = 0x7FFF0000;
    entries.pop_back();
    writeBrowseFile(PicsFolder, browseFile("0012ABCD\\Pics", entries).bytes);
    CBrowseFile file(PicsFolder);
    EXPECT_FALSE(load(file));
    ASSERT_EQ(file.Records().size(), 2u);
    EXPECT_STREQ(file.Records()[1]->GetFullPath().c_str(), "C:\\Pics\\b.png");
    EXPECT_EQ(ThumbBitmapCache.Count(), 2);
    // FindThumbBitmap's result carries a reference, which is released if a record was found.
    CThumbBitmap *cut = FindThumbBitmap("C:\\Pics\\c.gif");
    EXPECT_EQ(cut, nullptr);
    if (cut)
        cut->Release();
    EXPECT_EQ(owner.received.back().wParam, 0u);
}

TEST_F(BrowseFileOnWorker, NamesThatLeaveTheFolderOrRepeatAreSkipped)
{
    // Of these names, "ok.jpg" is the only one inside the folder. "OK.JPG" and "Ok.jpg" are
    // skipped as repeats of it, which shows that names are matched without regard to case.
    const QByteArray names[] = {"..", ".", "", "..\\evil.jpg", "sub\\x.jpg", "sub/x.jpg", "D:x.jpg",
                                "ok.jpg", "OK.JPG", "Ok.jpg"};
    std::vector<Entry> entries;
    for (const QByteArray &name : names)
        entries.push_back({name, {}});
    writeBrowseFile(PicsFolder, browseFile("0012ABCD\\Pics", entries).bytes);
    CBrowseFile file(PicsFolder);
    ASSERT_TRUE(load(file));
    ASSERT_EQ(file.Records().size(), 1u);
    EXPECT_STREQ(file.Records()[0]->GetFullPath().c_str(), "C:\\Pics\\ok.jpg");
    EXPECT_EQ(ThumbBitmapCache.Count(), 1);
    const Received *count = owner.find(UM_BROWSE_READ_COUNT);
    ASSERT_NE(count, nullptr);
    // The count reported is the number of records kept after skipping, not the count stored in the
    // file.
    EXPECT_EQ(count->lParam, 1);
}

TEST_F(BrowseFileOnWorker, NamesNoFolderListingGivesAreSkipped)
{
    // Each name holds characters or forms that a folder listing never returns: control characters,
    // or any of < > | * ? ". Each is paired with "ok.jpg", and the load still succeeds with only
    // that record.
    const QByteArray hostile[] = {"<img src=x onerror=alert(1)>", "a\nb.jpg", "a\rb.jpg", "a|b.jpg", "*",
                                  "a\tb.jpg", "what?.jpg", "\"q\".jpg", "\x01.jpg"};
    for (const QByteArray &name : hostile) {
        SCOPED_TRACE(name.toStdString());
        writeBrowseFile(PicsFolder, browseFile("0012ABCD\\Pics", {{name, {}}, {"ok.jpg", {}}}).bytes);
        CBrowseFile file(PicsFolder);
        ASSERT_TRUE(load(file));
        std::vector<std::string> paths;
        for (const CThumbBitmap *record : file.Records())
            paths.push_back(record->GetFullPath().c_str());
        EXPECT_EQ(paths, std::vector<std::string>{"C:\\Pics\\ok.jpg"});
    }
}

// A failed record for the same file, spelled in a different case, is in the cache before the load.
// The load returns that object and ignores a's block: its state stays failed and its thumbnail
// width stays 0. The other entries are still read from their blocks.
TEST_F(BrowseFileOnWorker, ACachedRecordIsUsedAsItIsAndItsBlockSkipped)
{
    HeldRecords held;
    CThumbBitmap *cached = held.add("C:\\PICS\\A.JPG");
    ASSERT_TRUE(cached->ClaimForLoading());
    cached->EndLoading(TThumbState::Failed);
    writeBrowseFile(PicsFolder, fixture().bytes);
    CBrowseFile file(PicsFolder);
    ASSERT_TRUE(load(file));
    ASSERT_EQ(file.Records().size(), 4u);
    EXPECT_EQ(file.Records()[0], cached);
    EXPECT_EQ(cached->GetState(), TThumbState::Failed);
    EXPECT_EQ(cached->GetThumbnailSize().cx, 0);
    EXPECT_EQ(cached->GetRefCount(), 2u);   // the test's and the list's
    EXPECT_EQ(file.Records()[1]->GetThumbnailSize().cx, 80);
    // The cached record and the three that the load made.
    EXPECT_EQ(ThumbBitmapCache.Count(), 4);
}

// After the CBrowseFile and the file on disk are both gone, the held record still yields its JPEG
// and a bitmap, so the thumbnail bytes stay in memory with the record.
TEST_F(BrowseFileOnWorker, ThumbnailsReadOutliveTheLoadAndTheFile)
{
    writeBrowseFile(PicsFolder, fixture().bytes);
    CThumbBitmap *record = nullptr;
    {
        CBrowseFile file(PicsFolder);
        ASSERT_TRUE(load(file));
        ASSERT_EQ(file.Records().size(), 4u);
        record = file.Records()[0];
        record->AddRef();
    }
    std::filesystem::remove(hostPathOf(PicsFolder.AppendFileName("Thumbnail.zilo")));
    EXPECT_EQ(jpegOf(record), asBytes(thumbJpeg()));
    CBitmapObject *bitmap = record->GetBitmap();
    EXPECT_NE(bitmap, nullptr);
    if (bitmap)
        bitmap->Release();
    record->Release();
}

// Four loaded records read from one browse file, some of them kept by the
// test: once the file is gone, a purge deletes the others, and a kept
// thumbnail then shares the file's buffer only while the kept ones hold at
// least half of it; shared or not, it keeps its pixels.
TEST_F(BrowseFileOnWorker, APurgeLetsABrowseFileBufferGoOnceItsThumbnailsHoldLessThanHalf)
{
    // Four identical loaded blocks, so the share each record holds of the file's buffer is simply
    // the fraction of records kept.
    Block loaded;
    loaded.state = 0;
    loaded.thumbWidth = 40;
    loaded.thumbHeight = 30;
    loaded.jpeg = thumbJpeg();
    std::vector<Entry> entries;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        entries.push_back({name, loaded});
    const QByteArray bytes = browseFile("0012ABCD\\Pics", entries).bytes;
    const struct
    {
        const char *name;
        size_t kept;
        bool shared;
    } rows[] = {
        {"all kept", 4, true},
        {"three kept", 3, true},
        {"one kept", 1, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        writeBrowseFile(PicsFolder, bytes);
        std::vector<CThumbBitmap *> kept;
        {
            CBrowseFile file(PicsFolder);
            ASSERT_TRUE(load(file));
            ASSERT_EQ(file.Records().size(), 4u);
            // The first row.kept records get an extra reference before the CBrowseFile goes. Once
            // the file is removed, the purge can delete the rest.
            kept.assign(file.Records().begin(), file.Records().begin() + qsizetype(row.kept));
            for (CThumbBitmap *record : kept)
                record->AddRef();
        }
        std::filesystem::remove(hostPathOf(PicsFolder.AppendFileName("Thumbnail.zilo")));
        ThumbBitmapCache.Purge(true);
        EXPECT_EQ(ThumbBitmapCache.Count(), int(row.kept));
        for (CThumbBitmap *record : kept) {
            EXPECT_EQ(record->GetThumbnailBufferSize(), row.shared ? bytes.size() : qsizetype(thumbJpeg().size()));
            EXPECT_EQ(jpegOf(record), asBytes(thumbJpeg()));
            CBitmapObject *bitmap = record->GetBitmap();
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(bitmap->Bitmap().Width(), 40);
            // Both the bitmap reference from GetBitmap and the test's reference to the record are
            // given back, so the next purge empties the cache before the next row.
            bitmap->Release();
            record->Release();
        }
        ThumbBitmapCache.Purge(true);
    }
}

TEST_F(BrowseFileOnWorker, AFileMovedByHandWarnsAndItsRecordsJoinTheNewFolder)
{
    const struct
    {
        const char *what;
        CPath fileFolder;   // where the file lies
        CPath folder;       // the folder loaded
        const char *warning;
    } rows[] = {
        {"moved", "C:\\Moved", "C:\\Moved",
         "WARNING: Folder mismatch while loading browse file 'C:\\Moved\\Thumbnail.zilo':\n\n"
         "Folder in file:  'C:\\Pics'\n\nFolder expected: 'C:\\Moved'\n\n"
         "This is normal if the browse file has been moved manually or the folder has been renamed."},
        {"only the case differs", PicsFolder, "C:\\PICS", nullptr},
    };
    std::filesystem::create_directories(TestHostFolder() + "/Moved");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        writeBrowseFile(row.fileFolder, fixture().bytes);
        MessageBoxScript boxes;
        {
            CBrowseFile file(row.folder);
            ASSERT_TRUE(load(file));
            ASSERT_EQ(file.Records().size(), 4u);
            for (const CThumbBitmap *record : file.Records())
                EXPECT_STREQ(record->GetFolder().c_str(), row.folder.c_str());
        }
        const auto shown = boxes.boxes();
        if (!row.warning) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, row.warning);
            EXPECT_TRUE(shown[0].type & MB_ICONWARNING);
            EXPECT_TRUE(shown[0].onWindowThread);
        }
        ThumbBitmapCache.Purge(true);
    }
}

// The stored folder names a volume that the load does not find. The load still succeeds, with no
// records, after one prompt that allows forcing and one warning box, and the directory is never
// read.
TEST_F(BrowseFileOnWorker, AVolumeThatIsNotThereReadsAsNoRecords)
{
    MessageBoxScript boxes;
    ScriptedDialogs dialogs;
    writeBrowseFile(PicsFolder, fixture("DEADBEEF\\Pics").bytes);
    CBrowseFile file(PicsFolder);
    EXPECT_TRUE(load(file));
    EXPECT_TRUE(file.Records().empty());
    ASSERT_EQ(dialogs.prompts().size(), 1u);
    EXPECT_TRUE(dialogs.prompts()[0].allowForce);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Volume is not mounted");
    EXPECT_TRUE(boxes.boxes()[0].type & MB_ICONWARNING);
    EXPECT_EQ(owner.find(UM_BROWSE_READ_COUNT), nullptr);
}

// The owner hands out no records, so the save deletes the existing file and reports FILE_DELETED
// instead of writing.
TEST_F(BrowseFileOnWorker, AnEmptyListDeletesTheFile)
{
    writeBrowseFile(PicsFolder, fixture().bytes);
    CBrowseFile file(PicsFolder);
    EXPECT_TRUE(save(file));
    EXPECT_FALSE(HostFileExists(TestHostFolder() + "/Pics/Thumbnail.zilo"));
    const std::vector<UINT> messages = {UM_GET_THUMBNAIL_LIST, UM_BROWSE_FILE_DELETED};
    ASSERT_EQ(owner.messages(), messages);
    EXPECT_EQ(owner.received[1].path, "C:\\Pics\\Thumbnail.zilo");
}

TEST_F(BrowseFileOnWorker, ATerminatedSaveNeverDeletesTheFile)
{
    HeldRecords held;
    owner.records = {held.add("C:\\Pics\\a.jpg")};
    writeBrowseFile(PicsFolder, fixture().bytes);
    // With the context terminated before the save starts, the save fails without asking the owner
    // for records, sends nothing, and leaves the file as it was.
    context()->Terminate(true);
    CBrowseFile file(PicsFolder);
    EXPECT_FALSE(save(file));
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/Pics/Thumbnail.zilo"), fixture().bytes);
    EXPECT_TRUE(owner.received.empty());
}

TEST_F(BrowseFileOnWorker, ASaveThatNoWindowAnswersNeverDeletesTheFile)
{
    writeBrowseFile(PicsFolder, fixture().bytes);
    // A context with no window to answer the list request. Save runs directly on this thread,
    // fails, and leaves the file untouched.
    auto *orphan = new CThumbProgressContext(HWND(), nullptr);
    CBrowseFile file(PicsFolder);
    EXPECT_FALSE(file.Save(orphan));
    orphan->Release();
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/Pics/Thumbnail.zilo"), fixture().bytes);
}

// D: is read-only and the central folder is on D: as well, so neither the folder nor the
// relocation can take the file.
TEST_F(BrowseFileOnWorker, AFailedSaveKeepsTheOldFile)
{
    mapReadOnlyDisc();
    DiskOptions->SetString(TDiskOptions::SpecialBrowseFolder, "D:\\Central");
    const QByteArray old = fixture("0034CDEF\\Pics").bytes;
    writeBrowseFile(DiscFolder, old);
    HeldRecords held;
    owner.records = {held.add("D:\\Pics\\a.jpg")};
    MessageBoxScript boxes;
    CBrowseFile file(DiscFolder);
    EXPECT_FALSE(save(file));

    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/Disc/Pics/Thumbnail.zilo"), old);
    // Only the old browse file may remain in the folder. A second regular file there would be the
    // save's leftover temporary file.
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(TestHostFolder() + "/Disc/Pics"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "a temporary file was left";
    const Received *end = owner.find(UM_BROWSE_SAVE_END);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->wParam, 0u);
    EXPECT_EQ(end->path, "D:\\Pics\\Thumbnail.zilo");
    EXPECT_FALSE(context()->IsSaving());
    // The relocation could not help: its folder is on the disc too.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Folder 'D:\\Central' is write protected");
    EXPECT_TRUE(boxes.boxes()[0].onWindowThread);
    EXPECT_TRUE(storedBrowseFile(DiscFolder).isEmpty());
}

// A link planted as the folder's browse file, to a file outside or to none:
// the save puts a regular browse file in its place and never writes or makes
// what it points to.
TEST_F(BrowseFileOnWorker, ASaveReplacesALinkInTheBrowseFilesPlace)
{
    HeldRecords held;
    CThumbBitmap *loaded = held.add("C:\\Pics\\a.jpg");
    ASSERT_TRUE(loaded->ClaimForLoading());
    loaded->EndLoading(TThumbState::Loaded, thumbJpeg());
    owner.records = {loaded};
    const std::string hostPath = TestHostFolder() + "/Pics/Thumbnail.zilo";
    {
        CBrowseFile file(PicsFolder);
        ASSERT_TRUE(save(file));
    }
    const QByteArray whole = ReadHostFile(hostPath);
    const std::string outside = TestHostFolder() + "/Elsewhere";
    std::filesystem::create_directories(outside);
    WriteHostFile(outside + "/own.zilo", "the user's own bytes");
    const struct { const char *name; std::string linkTo; std::string target; QByteArray targetBytes; } cases[] = {
        {"to a file", outside + "/own.zilo", outside + "/own.zilo", "the user's own bytes"},
        {"dangling", "../Elsewhere/new.zilo", outside + "/new.zilo", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // symlink cannot create over an existing path, so the previous row's file is removed
        // first.
        std::filesystem::remove(hostPath);
        ASSERT_EQ(::symlink(c.linkTo.c_str(), hostPath.c_str()), 0);
        CBrowseFile file(PicsFolder);
        EXPECT_TRUE(save(file));
        // symlink_status does not follow links, so this checks that the path itself is now a
        // regular file and no longer a link.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(hostPath)));
        EXPECT_EQ(ReadHostFile(hostPath), whole);
        // The outside file keeps its own bytes, and the dangling link's target is never created.
        EXPECT_EQ(std::filesystem::exists(c.target), !c.targetBytes.isEmpty());
        if (!c.targetBytes.isEmpty()) {
            EXPECT_EQ(ReadHostFile(c.target), c.targetBytes);
        }
    }
}

TEST_F(BrowseFileOnWorker, ALoadMovesTheBrowseFileToTheCentralFolder)
{
    mapReadOnlyDisc();
    const struct
    {
        const char *what;
        CPath folder;
        int option;
        const char *storedFolder;
        // On the read-only disc the old file cannot be deleted and stays. On C: the move removes
        // it.
        bool oldFileStays;
    } rows[] = {
        {"read-only disc", DiscFolder, TDiskOptions::SpecialIfNetworkOrWriteProtected, "0034CDEF\\Pics", true},
        {"always central", PicsFolder, TDiskOptions::AlwaysSpecial, "0012ABCD\\Pics", false},
    };
    // The central folder, then eight uppercase hex digits, a decimal counter and ".zilo", the same
    // form that UniqueNamesHaveEightHexDigitsAndACounterAndLeaveRandAlone checks.
    const QRegularExpression centralName("^C:\\\\Central\\\\[0-9A-F]{8}\\d+\\.zilo$");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        DiskOptions->SetInt(TDiskOptions::SpecialBrowseFolderOption, row.option);
        DiskOptions->SetString(TDiskOptions::SpecialBrowseFolder, "C:\\Central");
        const QByteArray bytes = fixture(row.storedFolder).bytes;
        writeBrowseFile(row.folder, bytes);
        MessageBoxScript boxes;
        {
            CBrowseFile file(row.folder);
            ASSERT_TRUE(load(file));
            EXPECT_EQ(file.Records().size(), 4u);
        }
        // The new location is recorded in the folder's settings, and the file there holds the same
        // bytes that were written.
        const QString moved = storedBrowseFile(row.folder);
        EXPECT_TRUE(centralName.match(moved).hasMatch()) << moved.toStdString();
        EXPECT_EQ(ReadHostFile(hostPathOf(CPath(CString(moved)))), bytes);
        EXPECT_EQ(HostFileExists(hostPathOf(row.folder.AppendFileName("Thumbnail.zilo"))), row.oldFileStays);
        EXPECT_TRUE(boxes.boxes().empty());

        // Found there from now on, and not moved again.
        {
            CBrowseFile again(row.folder);
            ASSERT_TRUE(load(again));
            EXPECT_EQ(again.Records().size(), 4u);
            owner.records = again.Records();
            CBrowseFile saved(row.folder);
            EXPECT_TRUE(save(saved));
            owner.records.clear();
        }
        EXPECT_EQ(storedBrowseFile(row.folder), moved);
        const Received *begin = owner.find(UM_BROWSE_SAVE_BEGIN);
        ASSERT_NE(begin, nullptr);
        EXPECT_EQ(begin->path, moved.toStdString());
        owner.received.clear();
        ThumbBitmapCache.Purge(true);
    }
}

// Every one of the 200 entries points at the first block, and the file is cut right after that
// block. Only img0 is kept, and the thumbnails loaded add up to no more bytes than the file holds,
// so no block is read once per entry.
TEST_F(BrowseFileOnWorker, EntriesOnOneBlockHoldItsBytesOnce)
{
    // 200 entries, each pointing at the one block of a 100 kB thumbnail.
    Block shared;
    shared.state = 0;
    shared.thumbWidth = 40;
    shared.thumbHeight = 30;
    shared.jpeg.assign(100000, 0xAB);
    std::vector<Entry> entries;
    for (int index = 0; index < 200; ++index)
        entries.push_back({"img" + QByteArray::number(index) + ".jpg", index == 0 ? shared : Block()});
    Layout layout = browseFile("0012ABCD\\Pics", entries);
    for (size_t index = 0; index < entries.size(); ++index)
        setOffset(layout, index, uint32_t(layout.directoryEnd));
    // Cutting at the first block's end drops the 199 pending blocks that would otherwise follow
    // it.
    const QByteArray bytes = layout.bytes.left(layout.blockEnds[0]);
    writeBrowseFile(PicsFolder, bytes);

    CBrowseFile file(PicsFolder);
    EXPECT_TRUE(load(file));
    qsizetype jpegBytes = 0;
    for (CThumbBitmap *record : file.Records())
        jpegBytes += jpegOf(record).size();
    EXPECT_LE(jpegBytes, bytes.size());
    ASSERT_EQ(file.Records().size(), 1u);
    EXPECT_STREQ(file.Records()[0]->GetFullPath().c_str(), "C:\\Pics\\img0.jpg");
}

TEST_F(BrowseFileOnWorker, EntriesWhoseBlocksAreMisplacedAreSkipped)
{
    // A block hidden inside a's thumbnail, where b's offset may point.
    Block hidden;
    hidden.thumbWidth = 11;
    const QByteArray padding(8, 'x');
    // The hidden block is a full 35-byte pending block whose thumbnail width is 11, with 8 bytes
    // of padding on each side, stored as a's JPEG bytes.
    const QByteArray hiddenBytes = padding + blockBytes(hidden) + padding;
    std::vector<Entry> entries = fixtureEntries();
    entries[0].block.jpeg.assign(hiddenBytes.begin(), hiddenBytes.end());
    // a's JPEG starts 35 + 4 bytes into a's block, after the fixed fields and the length, and the
    // hidden block begins another 8 bytes in, after the padding.
    const qsizetype hiddenOffset = blockStart(browseFile("0012ABCD\\Pics", entries), 0) + 35 + 4 + padding.size();

    const struct
    {
        const char *what;
        void (*damage)(Layout &layout, qsizetype hiddenOffset);
        std::vector<const char *> names;   // of the records read
    } rows[] = {
        {"an offset used twice", [](Layout &l, qsizetype) { setOffset(l, 2, uint32_t(blockStart(l, 1))); },
         {"a.jpg", "b.png", "d.bmp"}},
        {"an offset into the header", [](Layout &l, qsizetype) { setOffset(l, 1, uint32_t(l.countPosition)); },
         {"a.jpg", "c.gif", "d.bmp"}},
        {"an offset into the directory",
         [](Layout &l, qsizetype) { setOffset(l, 3, uint32_t(l.offsetPositions[1])); }, {"a.jpg", "b.png", "c.gif"}},
        {"a block running into the next", [](Layout &l, qsizetype at) { setOffset(l, 1, uint32_t(at)); },
         {"b.png", "c.gif", "d.bmp"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Layout layout = browseFile("0012ABCD\\Pics", entries);
        row.damage(layout, hiddenOffset);
        writeBrowseFile(PicsFolder, layout.bytes);
        {
            CBrowseFile file(PicsFolder);
            EXPECT_TRUE(load(file));
            std::vector<std::string> names;
            for (const CThumbBitmap *record : file.Records())
                names.push_back(record->GetHandler().GetName().c_str());
            EXPECT_EQ(names, std::vector<std::string>(row.names.begin(), row.names.end()));
            EXPECT_EQ(ThumbBitmapCache.Count(), int(row.names.size()));
        }
        ThumbBitmapCache.Purge(true);
    }
    // The hidden block is what b reads when pointed at it.
    Layout layout = browseFile("0012ABCD\\Pics", entries);
    setOffset(layout, 1, uint32_t(hiddenOffset));
    writeBrowseFile(PicsFolder, layout.bytes);
    CBrowseFile file(PicsFolder);
    ASSERT_TRUE(load(file));
    ASSERT_FALSE(file.Records().empty());
    EXPECT_EQ(file.Records()[0]->GetThumbnailSize().cx, 11);
}

TEST_F(BrowseFileOnWorker, ThumbnailSizesBeyondTheOptionsAreBuiltAgain)
{
    constexpr uint16_t max = TFolderOptions::MaxThumbnailSize;
    const struct
    {
        uint16_t width;
        uint16_t height;
        bool loaded;
    } rows[] = {
        {max, 300, true}, {40, max, true}, {max + 1, 30, false}, {40, max + 1, false}, {65535, 65535, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        Block block;
        block.state = 0;
        block.thumbWidth = row.width;
        block.thumbHeight = row.height;
        block.jpeg = thumbJpeg();
        writeBrowseFile(PicsFolder, browseFile("0012ABCD\\Pics", {{"a.jpg", block}}).bytes);
        {
            CBrowseFile file(PicsFolder);
            ASSERT_TRUE(load(file));
            ASSERT_EQ(file.Records().size(), 1u);
            CThumbBitmap *record = file.Records()[0];
            EXPECT_EQ(record->GetState(), row.loaded ? TThumbState::Loaded : TThumbState::Pending);
            EXPECT_EQ(jpegOf(record).isEmpty(), !row.loaded);
            EXPECT_LE(record->GetThumbnailSize().cx, max);
            EXPECT_LE(record->GetThumbnailSize().cy, max);
        }
        ThumbBitmapCache.Purge(true);
    }
}

namespace {

// A browse file whose save refuses files above a limit of the test's choosing.
class LimitedBrowseFile : public CBrowseFile
{
public:
    using CBrowseFile::CBrowseFile;
    using CBrowseFile::saveWithin;
};

} // namespace

TEST_F(BrowseFileOnWorker, ASaveTheLoaderWouldRefuseFailsAndKeepsTheOldFile)
{
    HeldRecords held;
    CThumbBitmap *loaded = held.add("C:\\Pics\\a.jpg");
    ASSERT_TRUE(loaded->ClaimForLoading());
    loaded->EndLoading(TThumbState::Loaded, thumbJpeg());
    owner.records = {loaded, held.add("C:\\Pics\\b.jpg")};
    const std::string hostPath = TestHostFolder() + "/Pics/Thumbnail.zilo";
    {
        // A normal save of one loaded and one pending record gives the size, whole, that the
        // limits are set around.
        CBrowseFile file(PicsFolder);
        ASSERT_TRUE(save(file));
    }
    const QByteArray whole = ReadHostFile(hostPath);

    const QByteArray old = fixture().bytes;
    // One byte under that size, and a far smaller limit. Each must fail with a stop box and leave
    // the old fixture file unchanged.
    for (int64_t limit : {int64_t(whole.size()) - 1, int64_t(100)}) {
        SCOPED_TRACE(limit);
        writeBrowseFile(PicsFolder, old);
        owner.received.clear();
        MessageBoxScript boxes;
        LimitedBrowseFile file(PicsFolder);
        EXPECT_FALSE(RunOnWorker([&] { return file.saveWithin(context(), limit); }));
        EXPECT_EQ(ReadHostFile(hostPath), old);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text,
                  "Browse file 'C:\\Pics\\Thumbnail.zilo' was not saved: it would be too large to load");
        EXPECT_TRUE(boxes.boxes()[0].type & MB_ICONSTOP);
        const Received *end = owner.find(UM_BROWSE_SAVE_END);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->wParam, 0u);
        EXPECT_FALSE(context()->IsSaving());
    }
    // Neither refused save may leave a temporary file behind in the folder.
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(TestHostFolder() + "/Pics"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "a temporary file was left";

    // A file of exactly the limit is one the loader reads.
    LimitedBrowseFile file(PicsFolder);
    EXPECT_TRUE(RunOnWorker([&] { return file.saveWithin(context(), whole.size()); }));
    EXPECT_EQ(ReadHostFile(hostPath), whole);
}

TEST_F(BrowseFileOnWorker, ABrowseFileSettingThatNamesAnotherFileIsIgnored)
{
    DiskOptions->SetString(TDiskOptions::SpecialBrowseFolder, "C:\\Central");
    std::filesystem::create_directories(TestHostFolder() + "/Central");
    std::filesystem::create_directories(TestHostFolder() + "/Docs");
    const struct
    {
        const char *what;
        const char *value;
        const char *hostName;   // the file it names, below the test folder
    } rows[] = {
        {"another file in the folder", "C:\\Pics\\precious.txt", "Pics/precious.txt"},
        {"a file in another folder", "C:\\Docs\\precious.txt", "Docs/precious.txt"},
        {"another name in the central folder", "C:\\Central\\precious.txt", "Central/precious.txt"},
        {"climbing out of the central folder", "C:\\Central\\..\\Docs\\0123ABCD7.zilo", "Docs/0123ABCD7.zilo"},
        {"a central name in another folder", "C:\\Docs\\0123ABCD7.zilo", "Docs/0123ABCD7.zilo"},
    };
    const QString section = FolderRegistryKey(PicsFolder).ToAnsiString();
    HeldRecords held;
    CThumbBitmap *record = held.add("C:\\Pics\\a.jpg");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string victim = TestHostFolder() + "/" + row.hostName;
        WriteHostFile(victim, "precious");
        const auto expectUntouched = [&](const char *step) {
            EXPECT_EQ(ReadHostFile(victim), "precious") << step;
        };
        SettingsStore->WriteString(section, "Browse File", row.value);
        // With such a setting stored, the path still resolves to the folder's own Thumbnail.zilo.
        EXPECT_STREQ(GetBrowseFilePath(PicsFolder).c_str(), "C:\\Pics\\Thumbnail.zilo");

        owner.records = {record};
        CBrowseFile saved(PicsFolder);
        EXPECT_TRUE(save(saved));
        expectUntouched("save");
        EXPECT_TRUE(HostFileExists(TestHostFolder() + "/Pics/Thumbnail.zilo"));

        // A save with no records deletes the folder's browse file and must not delete the file
        // named by the setting.
        owner.records.clear();
        CBrowseFile emptied(PicsFolder);
        EXPECT_TRUE(save(emptied));
        expectUntouched("empty save");

        WriteHostFile(TestHostFolder() + "/Pics/Thumbnail.zilo", "browse file");
        MessageBoxScript boxes;
        // The relocation moves the folder's own file to a new central name, which it records in
        // place of the row's setting, and leaves the named file untouched.
        EXPECT_TRUE(MoveBrowseFileToCentralFolder(PicsFolder, "C:\\Central"));
        expectUntouched("relocation");
        const CPath moved(CString(storedBrowseFile(PicsFolder)));
        EXPECT_TRUE(IsCentralBrowseFile(moved)) << moved.c_str();
        EXPECT_EQ(ReadHostFile(hostPathOf(moved)), "browse file");
        EXPECT_TRUE(boxes.boxes().empty());
        // Removing the moved file lets the next row start with a fresh central folder.
        std::filesystem::remove(hostPathOf(moved));
    }
}

TEST_F(BrowseFileOnWorker, AFolderTheUserCannotWriteKeepsItsBrowseFileCentrally)
{
    DiskOptions->SetString(TDiskOptions::SpecialBrowseFolder, "C:\\Central");
    const CPath locked("C:\\Locked");
    const std::string lockedHost = TestHostFolder() + "/Locked";
    std::filesystem::create_directories(lockedHost);
    // 0555 leaves the folder readable but not writable. The save still succeeds without a message
    // box, and the file goes to the central folder, where a later load finds it.
    std::filesystem::permissions(lockedHost, std::filesystem::perms(0555));
    {
        HeldRecords held;
        CThumbBitmap *record = held.add("C:\\Locked\\a.jpg");
        ASSERT_TRUE(record->ClaimForLoading());
        record->EndLoading(TThumbState::Loaded, thumbJpeg());
        owner.records = {record};
        MessageBoxScript boxes;
        CBrowseFile file(locked);
        EXPECT_TRUE(save(file));
        owner.records.clear();
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_FALSE(HostFileExists(lockedHost + "/Thumbnail.zilo"));
    const CPath central(CString(storedBrowseFile(locked)));
    EXPECT_TRUE(IsCentralBrowseFile(central)) << central.c_str();
    EXPECT_TRUE(HostFileExists(hostPathOf(central)));

    ThumbBitmapCache.Purge(true);
    CBrowseFile again(locked);
    ASSERT_TRUE(load(again));
    ASSERT_EQ(again.Records().size(), 1u);
    EXPECT_EQ(again.Records()[0]->GetState(), TThumbState::Loaded);
    EXPECT_EQ(jpegOf(again.Records()[0]), asBytes(thumbJpeg()));
    // Write permission is restored so that the folder's entries can be removed when the test
    // folder is cleaned up.
    std::filesystem::permissions(lockedHost, std::filesystem::perms(0755));
}

using BrowseFile = ThumbTest;

TEST_F(BrowseFile, FailedMovesSayWhyAndChangeNothing)
{
    mapReadOnlyDisc();
    // A regular file named Blocker means C:\Blocker\Central can never be created as a folder.
    WriteHostFile(TestHostFolder() + "/Blocker", "a file, not a folder");
    std::filesystem::create_directories(TestHostFolder() + "/Pics");
    const struct
    {
        const char *what;
        CPath centralFolder;
        const char *message;
    } rows[] = {
        {"central folder on a read-only disc", "D:\\Central", "Folder 'D:\\Central' is write protected"},
        {"central folder cannot be made", "C:\\Blocker\\Central",
         "Failed to create browse file folder 'C:\\Blocker\\Central'"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The old file is rewritten before each row, so each row's failed move can be checked
        // against it.
        WriteHostFile(TestHostFolder() + "/Pics/Thumbnail.zilo", "old");
        MessageBoxScript boxes;
        EXPECT_FALSE(MoveBrowseFileToCentralFolder(PicsFolder, row.centralFolder));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, row.message);
        EXPECT_TRUE(storedBrowseFile(PicsFolder).isEmpty());
        EXPECT_EQ(ReadHostFile(TestHostFolder() + "/Pics/Thumbnail.zilo"), "old");
    }
}

TEST_F(BrowseFile, AFolderWithoutABrowseFileOnlyRecordsTheNewName)
{
    std::filesystem::create_directories(TestHostFolder() + "/Pics");
    MessageBoxScript boxes;
    // With no browse file to move, the central folder is still created and a name under it is
    // recorded, but no file is written there.
    EXPECT_TRUE(MoveBrowseFileToCentralFolder(PicsFolder, "C:\\Central"));
    EXPECT_TRUE(std::filesystem::is_directory(TestHostFolder() + "/Central"));
    const QString stored = storedBrowseFile(PicsFolder);
    EXPECT_TRUE(stored.startsWith("C:\\Central\\")) << stored.toStdString();
    EXPECT_FALSE(HostFileExists(hostPathOf(CPath(CString(stored)))));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(BrowseFile, UseCentralBrowseFolderByOption)
{
    mapReadOnlyDisc();
    std::filesystem::create_directories(TestHostFolder() + "/Net/Pics");
    std::filesystem::create_directories(TestHostFolder() + "/Pics");
    WriteDriveMap(DriveMapLine("C:", TestHostFolder(), "fixed", "0012ABCD", "System")
                  + DriveMapLine("D:", TestHostFolder() + "/Disc", "cdrom,readonly", "0034CDEF", "Disc")
                  + DriveMapLine("N:", TestHostFolder() + "/Net", "remote,source=//server/pics", "0056EF01", "Net"));
    DriveTable->Update();
    const struct
    {
        int option;
        CPath folder;
        bool central;
    } rows[] = {
        {0, "C:\\Pics", true},   {0, "D:\\Missing", true}, {1, "C:\\Pics", false},  {1, "D:\\Pics", true},
        {1, "N:\\Pics", false},  {1, "D:\\Missing", false}, {2, "C:\\Pics", false}, {2, "D:\\Pics", true},
        {2, "N:\\Pics", true},   {2, "\\\\server\\pics\\Pics", true},                {7, "D:\\Pics", true},
        {7, "N:\\Pics", false},
    };
    for (const auto &row : rows) {
        DiskOptions->SetInt(TDiskOptions::SpecialBrowseFolderOption, row.option);
        EXPECT_EQ(UseCentralBrowseFolder(row.folder), row.central) << row.option << " " << row.folder.c_str();
    }
}

TEST_F(BrowseFile, UniqueNamesHaveEightHexDigitsAndACounterAndLeaveRandAlone)
{
    // The value rand returns after srand(7) is noted, and then the seed is set again. If rand
    // afterwards gives that same value, making the two names did not draw from rand.
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    const QRegularExpression pattern("^C:\\\\Central\\\\[0-9A-F]{8}(\\d+)\\.zilo$");
    const QRegularExpressionMatch first = pattern.match(MakeUniqueBrowseFileName("C:\\Central").ToAnsiString());
    const QRegularExpressionMatch second = pattern.match(MakeUniqueBrowseFileName("C:\\Central").ToAnsiString());
    EXPECT_EQ(std::rand(), expected);
    ASSERT_TRUE(first.hasMatch());
    ASSERT_TRUE(second.hasMatch());
    // Group 1 is the decimal counter, and each new name takes the next value.
    EXPECT_EQ(second.captured(1).toUInt(), first.captured(1).toUInt() + 1);
}

TEST_F(BrowseFile, ReadBrowseFileFolderCases)
{
    ScriptedDialogs dialogs;
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *folder;   // null: raises
        const char *message;
    } rows[] = {
        {"good", fixture().bytes, "C:\\Pics", nullptr},
        {"version 17", browseFile("0012ABCD\\Pics", {}, 4, 0, 17).bytes, "",
         "Previous version's browse files cannot be loaded"},
        {"volume not there", fixture("DEADBEEF\\Pics").bytes, "", "Volume is not mounted"},
        {"bad magic", QByteArray("ZILX") + fixture().bytes.mid(4), nullptr, nullptr},
        {"cut in the folder", fixture().bytes.left(10), nullptr, nullptr},
        {"empty", QByteArray(), nullptr, nullptr},
    };
    const CPath path(CString(TestWindowsPath("Saved.zilo")));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        WriteHostFile(TestHostFolder() + "/Saved.zilo", row.bytes);
        MessageBoxScript boxes;
        if (!row.folder) {
            EXPECT_THROW(ReadBrowseFileFolder(path), Exception);
            EXPECT_TRUE(boxes.boxes().empty());
            continue;
        }
        EXPECT_STREQ(ReadBrowseFileFolder(path).c_str(), row.folder);
        if (!row.message) {
            EXPECT_TRUE(boxes.boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, row.message);
        EXPECT_TRUE(boxes.boxes()[0].type & MB_ICONWARNING);
    }
    // Only the volume row prompts, and its prompt does not allow forcing, unlike the prompt during
    // a load.
    ASSERT_EQ(dialogs.prompts().size(), 1u);
    EXPECT_FALSE(dialogs.prompts()[0].allowForce);
    // A path with no file behind it also throws.
    EXPECT_THROW(ReadBrowseFileFolder("C:\\Nowhere.zilo"), Exception);
}
