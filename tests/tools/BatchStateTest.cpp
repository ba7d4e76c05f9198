/*
 * Tests the batch engine's state file: saving a TBatchWorkList and loading it back, refusing
 * malformed files with a message box, capping how many volumes and folders a file may list,
 * keeping what was read before a truncation, failed saves that leave the old file alone, and
 * reading the recent-files list. The fixture writes pictures into host folders and scans them into
 * a list. Expected files are built by stateBytes: four magic bytes, a 32-bit version in host byte
 * order, then length-prefixed Latin-1 strings. Each test that checks messages sets up a
 * MessageBoxScript first, which records the boxes the code shows.
 */
#include "BatchTestSupport.h"

#include <Source/tools/BatchState.h>
#include <platform/StringList.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class BatchStateTest : public BatchTest
{
protected:
    // statePath is the Windows-style path handed to the code under test; stateHost names the same
    // file on the host, so a test can write or read its bytes directly.
    static QString statePath(const char *name) { return QStringLiteral("C:\\") + QString::fromLatin1(name); }
    static std::string stateHost(const char *name) { return host(name); }

    // Two volumes, three folders.
    static void fill(TBatchWorkList &list)
    {
        // Three, two and one pictures, six in all, which the round-trip test expects from
        // ImageTotal after loading.
        writePhotos("disc/Trip/Day1", 3);
        writePhotos("disc/Trip/Day2", 2);
        writePhotos("c/Home", 1);
        scan(list, "D:\\Trip", true);
        scan(list, "C:\\c\\Home", false);
    }

    // A state file's bytes: magic, version, then the strings (each shorter than 255).
    static QByteArray stateBytes(const char *magic, uint32_t version, const QStringList &strings)
    {
        QByteArray bytes(magic, 4);
        // The version is copied in the host's byte order, so on a little-endian host 2 becomes 02
        // 00 00 00, as the empty-list test expects.
        bytes.append(reinterpret_cast<const char *>(&version), 4);
        for (const QString &text : strings) {
            // One length byte from char(text.size()), so a string of 256 characters would wrap to
            // a length of 0; the comment above keeps callers below 255.
            bytes.append(char(text.size()));
            bytes.append(text.toLatin1());
        }
        return bytes;
    }
};

TEST_F(BatchStateTest, AnEmptyListIsNineBytes)
{
    TBatchWorkList list;
    ASSERT_TRUE(SaveStateFile(list, statePath("empty.zile")));
    // Magic, version 2 as four bytes, and one empty string that ends a volume list holding no
    // volumes.
    EXPECT_EQ(ReadHostFile(stateHost("empty.zile")), QByteArray("ZBES\x02\x00\x00\x00\x00", 9));
    ASSERT_TRUE(LoadStateFile(list, statePath("empty.zile")));
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST_F(BatchStateTest, AListComesBackAsItWasAndIsWrittenAgainByteForByte)
{
    TBatchWorkList list;
    fill(list);
    ASSERT_TRUE(SaveStateFile(list, statePath("work.zile")));
    const QByteArray saved = ReadHostFile(stateHost("work.zile"));
    // Each volume is its serial text, then each folder path followed by its names and an empty
    // string, then an empty string ending that volume's folders; the last empty string ends the
    // volumes, which is why three empty strings close the file.
    EXPECT_EQ(saved, stateBytes("ZBES", 2,
                                {"00DD1234", "\\Trip\\Day1\\", "p0.jpg", "p1.jpg", "p2.jpg", "", "\\Trip\\Day2\\",
                                 "p0.jpg", "p1.jpg", "", "", "0012ABCD", "\\c\\Home\\", "p0.jpg", "", "", ""}));

    TBatchWorkList loaded;
    MessageBoxScript boxes;
    ASSERT_TRUE(LoadStateFile(loaded, statePath("work.zile")));
    // A good file loads without showing any box.
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(outline(loaded), outline(list));
    EXPECT_EQ(loaded.ImageTotal(), 6);
    EXPECT_EQ(loaded.FolderTotal(), 3);
    ASSERT_TRUE(SaveStateFile(loaded, statePath("again.zile")));
    // Saving the loaded list gives the first file back byte for byte, so loading drops nothing the
    // format holds.
    EXPECT_EQ(ReadHostFile(stateHost("again.zile")), saved);
}

TEST_F(BatchStateTest, AVolumeThatIsNotMountedLoadsWithThePlaceholderDrive)
{
    // Serial 12345678 belongs to no volume in the test, so its folder is shown under the drive
    // "?:".
    WriteHostFile(stateHost("away.zile"), stateBytes("ZBES", 2, {"12345678", "\\Pics\\", "a.jpg", "", "", ""}));
    TBatchWorkList list;
    ASSERT_TRUE(LoadStateFile(list, statePath("away.zile")));
    EXPECT_EQ(outline(list), (QStringList{"Volume 12345678 (not mounted)", "  ?:\\Pics", "    a.jpg"}));
}

TEST_F(BatchStateTest, FoldersListedOutOfOrderLoadInOrder)
{
    // The same serial appears in two blocks: its folders merge under one volume row and come out
    // sorted as A, B, C whatever order the file gives.
    WriteHostFile(stateHost("unsorted.zile"), stateBytes("ZBES", 2,
                                                          {"12345678", "\\B\\", "b.jpg", "", "\\A\\", "a.jpg", "", "",
                                                           "12345678", "\\C\\", "c.jpg", "", "", ""}));
    TBatchWorkList list;
    ASSERT_TRUE(LoadStateFile(list, statePath("unsorted.zile")));
    EXPECT_EQ(outline(list), (QStringList{"Volume 12345678 (not mounted)", "  ?:\\A", "    a.jpg", "  ?:\\B",
                                          "    b.jpg", "  ?:\\C", "    c.jpg"}));
}

TEST_F(BatchStateTest, AFileThatIsNoStateFileIsRefusedWithItsMessage)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *message;   // %1: the path
    };
    // A wrong magic and version 1 each have a message of their own; every other fault, such as a
    // serial like "C:" or in lower case, a folder path not wrapped in backslashes or holding "..",
    // "?" or a control character, or a name holding a backslash or equal to "..", gives the read
    // error with the path filled in.
    const Case cases[] = {
        {"another magic", stateBytes("ZBEX", 2, {""}), "Not a batch engine state file"},
        {"version 1", stateBytes("ZBES", 1, {""}), "Old state files cannot be loaded"},
        {"no volume text", stateBytes("ZBES", 2, {"C:", "\\Pics\\", "", "", ""}), "Error while reading file '%1'"},
        {"lower-case serial", stateBytes("ZBES", 2, {"00dd1234", "", ""}), "Error while reading file '%1'"},
        {"folder climbing out", stateBytes("ZBES", 2, {"00DD1234", "\\..\\", "", "", ""}),
         "Error while reading file '%1'"},
        {"folder without its slashes", stateBytes("ZBES", 2, {"00DD1234", "Pics", "", "", ""}),
         "Error while reading file '%1'"},
        {"name holding a backslash", stateBytes("ZBES", 2, {"00DD1234", "\\Pics\\", "a\\b.jpg", "", "", ""}),
         "Error while reading file '%1'"},
        {"name that is a parent", stateBytes("ZBES", 2, {"00DD1234", "\\Pics\\", "..", "", "", ""}),
         "Error while reading file '%1'"},
        {"folder name with a forbidden character", stateBytes("ZBES", 2, {"00DD1234", "\\Pi?s\\", "", "", ""}),
         "Error while reading file '%1'"},
        {"folder name with a control character", stateBytes("ZBES", 2, {"00DD1234", "\\Trip\\D\x01y\\", "", "", ""}),
         "Error while reading file '%1'"},
        {"folder name that is a parent", stateBytes("ZBES", 2, {"00DD1234", "\\Trip\\..\\", "", "", ""}),
         "Error while reading file '%1'"},
        {"length past the end", QByteArray("ZBES\x02\x00\x00\x00\xff\xff\xff\xff\x7f", 13),
         "Error while reading file '%1'"},
    };
    // Each case starts with a fresh list and box script, so exactly one box is expected per file.
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        WriteHostFile(stateHost("bad.zile"), entry.bytes);
        TBatchWorkList list;
        MessageBoxScript boxes;
        EXPECT_FALSE(LoadStateFile(list, statePath("bad.zile")));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        // Compared as std::string so that a failing case prints both texts readably.
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  QString::fromLatin1(entry.message).arg(statePath("bad.zile")).toStdString());
    }
    TBatchWorkList list;
    MessageBoxScript boxes;
    // A file that does not exist gets the open message, not the read message.
    EXPECT_FALSE(LoadStateFile(list, statePath("missing.zile")));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Unable to open file '%1'").arg(statePath("missing.zile")));
}

// A file may list MaxStateFolders volumes and folders, and not one more; a
// folder named again counts again.
TEST_F(BatchStateTest, AFileListingMoreFoldersThanTheCapIsDamaged)
{
    // One volume, and its one folder named folderStrings times.
    const auto listing = [](int folderStrings) {
        // The header, one volume, its folder with a.jpg and the empty string ending its names.
        // Counting the volume, the file names folderStrings + 1 volumes and folders, so
        // MaxStateFolders - 1 folder strings sits exactly at the cap.
        QByteArray bytes = stateBytes("ZBES", 2, {"00DD1234", "\\Pics\\", "a.jpg", ""});
        // Length byte 6 is the length of "\\Pics\\"; the zero byte is the empty name list after
        // it.
        const QByteArray again = QByteArray(1, '\x06') + "\\Pics\\" + QByteArray(1, '\0');
        bytes.reserve(bytes.size() + qsizetype(folderStrings) * again.size() + 2);
        for (int i = 1; i < folderStrings; ++i)
            bytes += again;
        // The two zero bytes end the folders and then the volumes.
        return bytes + QByteArray(2, '\0');
    };
    const struct
    {
        const char *name;
        int folderStrings;
        bool whole;
    } cases[] = {
        {"at the cap", MaxStateFolders - 1, true},
        {"past the cap", MaxStateFolders, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteHostFile(stateHost("many.zile"), listing(c.folderStrings));
        TBatchWorkList list;
        MessageBoxScript boxes;
        EXPECT_EQ(LoadStateFile(list, statePath("many.zile")), c.whole);
        // Repeats of one folder merge into a single folder, and a file refused past the cap still
        // keeps the folder it read.
        EXPECT_EQ(list.FolderTotal(), 1);
        if (c.whole) {
            EXPECT_TRUE(boxes.boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Error while reading file '%1'").arg(statePath("many.zile")));
    }
}

TEST_F(BatchStateTest, ATruncatedFileKeepsWhatWasReadBeforeTheCut)
{
    TBatchWorkList list;
    fill(list);
    ASSERT_TRUE(SaveStateFile(list, statePath("work.zile")));
    const QByteArray whole = ReadHostFile(stateHost("work.zile"));
    int lastImages = 0;
    // Every prefix, from the empty file up to one byte short of the whole, must be refused with
    // the read message.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        WriteHostFile(stateHost("cut.zile"), whole.left(length));
        TBatchWorkList cut;
        MessageBoxScript boxes;
        EXPECT_FALSE(LoadStateFile(cut, statePath("cut.zile")));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Error while reading file '%1'").arg(statePath("cut.zile")));
        // Every name read stays, shows in the tree and counts.
        EXPECT_EQ(cut.topLevelItemCount(), int(cut.Volumes().size()));
        // The image count never drops as the cut moves later, and the last prefix, short only of
        // the final terminator, already holds all six.
        EXPECT_GE(cut.ImageTotal(), lastImages);
        lastImages = cut.ImageTotal();
    }
    EXPECT_EQ(lastImages, 6);
}

TEST_F(BatchStateTest, AFailedSaveSaysWhyAndLeavesTheOldFileAsItWas)
{
    TBatchWorkList list;
    fill(list);
    WriteHostFile(stateHost("work.zile"), "old state");
    {
        MessageBoxScript boxes;
        // FileSizeLimit makes the save fail partway through writing; the box script is scoped so
        // the check further down uses a fresh one.
        FileSizeLimit full(4);
        EXPECT_FALSE(SaveStateFile(list, statePath("work.zile")));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Error while writing file '%1'").arg(statePath("work.zile")));
    }
    // The old content is still there, so the failed save never wrote into the target itself.
    EXPECT_EQ(ReadHostFile(stateHost("work.zile")), "old state");
    const std::filesystem::directory_iterator files(host(""));
    // Exactly one directory entry whose name contains "work.zile" means the target and no leftover
    // file beside it.
    EXPECT_EQ(std::count_if(begin(files), end(files),
                            [](const auto &entry) { return entry.path().filename().string().find("work.zile") != std::string::npos; }),
              1) << "no temporary file is left behind";

    MessageBoxScript boxes;
    // The folder "Missing" does not exist, which gives the open-for-writing message rather than
    // the write error.
    EXPECT_FALSE(SaveStateFile(list, statePath("Missing\\work.zile")));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Unable to open file '%1' for writing").arg(statePath("Missing\\work.zile")));
}

TEST_F(BatchStateTest, TheRecentListKeepsItsGoodLinesAndNoMoreThanEight)
{
    QByteArray lines;
    for (int i = 0; i < 10; ++i)
        lines += "C:\\s" + QByteArray::number(i) + ".zile\r\n";
    // The first line is no path and is dropped; of the ten good lines only the first
    // MaxRecentStateFiles are kept, in file order, so index 0 is s0 and index 7 is s7.
    lines = "not a path\r\n" + lines;
    // ReadRecentList reads this file under the test host folder.
    WriteHostFile(TestHostFolder() + "/Program/Engine.txt", lines);
    TStringList files;
    ReadRecentList(files);
    ASSERT_EQ(files.Count(), MaxRecentStateFiles);
    EXPECT_EQ(files[0], "C:\\s0.zile");
    EXPECT_EQ(files[7], "C:\\s7.zile");
}

} // namespace
