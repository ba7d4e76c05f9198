/*
 * Tests the basket's data layer beneath its window: reading and writing the contents file of one
 * Windows path per line, moving a damaged file aside, the case-blind name index, and the
 * TBasketModel table that holds the rows. The fixture maps each test name both to a host path, for
 * writing and inspecting files directly, and to the Windows path the code under test is given.
 * Model tests build handlers with dimensions set by hand, so sorting needs no real pictures, and
 * read rows back in their current order through captions.
 */
#include "../engine/ThumbTestSupport.h"
#include "../TestSupport.h"

#include <Source/tools/BasketData.h>
#include <platform/Exception.h>
#include <platform/HostPath.h>

#include <gtest/gtest.h>

#include <QItemSelectionModel>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

class BasketDataTest : public ThumbTest
{
protected:
    static std::string host(const QString &name) { return TestHostFolder() + "/" + name.toStdString(); }
    // The name is copied before its slashes become backslashes, since replace works in place and
    // name is const; the result names the same file as host(name), as the code under test sees it.
    static QString windows(const QString &name) { return TestWindowsPath(QString(name).replace(u'/', u'\\')); }

    // A file of the test folder holding size bytes; answers its Windows path.
    static QString writeSized(const QString &name, int size)
    {
        // Parent folders are made first so nested names such as Pics/a.jpg can be written.
        std::filesystem::create_directories(std::filesystem::path(host(name)).parent_path());
        // Filled with size copies of 'x', so the file is exactly size bytes; the sort test relies
        // on 10, 200 and 300 to order the size column.
        WriteHostFile(host(name), QByteArray(size, 'x'));
        return windows(name);
    }

    // A handler of path that knows its picture without reading it.
    static TImageHandler picture(const QString &path, int32_t width, int32_t height, int16_t bits)
    {
        TImageHandler file{CPath(CString(path)), PathOnly()};
        // These values are what the dimension column shows and sorts by, bit depth first.
        file.SetDimensions(width, height, bits);
        return file;
    }

    static void setMemo(const CPath &file, const QString &text)
    {
        // The text is split into lines here and stored as the memo of file; a refresh then shows
        // it in the memo column.
        TStringList lines;
        lines.SetText(text);
        CMemo(file).SetLines(lines);
    }

    static QStringList captions(const TBasketModel &model)
    {
        QStringList names;
        // Rows are read in model order, so the list follows the latest sort.
        for (int row = 0; row < model.Count(); ++row)
            names << model.Item(row).caption.ToAnsiString();
        return names;
    }
};

TEST_F(BasketDataTest, TheContentsFileGivesItsGoodLinesAndSaysWhenSomethingCouldNotBeRead)
{
    // "C:\" plus MaxBasketPathLength letters is three characters past the limit, so this line must
    // be dropped while the line before it survives.
    const QByteArray tooLong = "C:\\" + QByteArray(MaxBasketPathLength, 'n') + "\r\n";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList paths;
        bool damaged;
    };
    // Each case pairs raw bytes with the paths the reader must keep, in order, and whether it must
    // report damage: empty lines and any of the three line ends pass quietly, while relative
    // paths, control or forbidden characters, dot or empty folder names, bad UTF-8 and overlong
    // lines are dropped and mark the file damaged.
    const Case cases[] = {
        {"CR LF lines", "C:\\a.jpg\r\nC:\\Pics\\b.jpg\r\n", {"C:\\a.jpg", "C:\\Pics\\b.jpg"}, false},
        {"LF, CR and a last line without an end", "C:\\a.jpg\nC:\\b.jpg\rC:\\c.jpg", {"C:\\a.jpg", "C:\\b.jpg", "C:\\c.jpg"}, false},
        {"empty lines", "\r\n\r\nC:\\a.jpg\r\n\r\n", {"C:\\a.jpg"}, false},
        {"a share and another drive", "\\\\server\\share\\a.jpg\r\nM:\\b.jpg\r\n", {"\\\\server\\share\\a.jpg", "M:\\b.jpg"}, false},
        {"UTF-8 names", "C:\\Caf\xC3\xA9\\\xE2\x82\xAC.jpg\r\n", {QString::fromUtf8("C:\\Caf\xC3\xA9\\\xE2\x82\xAC.jpg")}, false},
        {"a relative line", "C:\\a.jpg\r\n..\\b.jpg\r\nC:\\c.jpg\r\n", {"C:\\a.jpg", "C:\\c.jpg"}, true},
        {"a control character", "C:\\a\tb.jpg\r\nC:\\c.jpg\r\n", {"C:\\c.jpg"}, true},
        {"a character Windows forbids", "C:\\a|b.jpg\r\nC:\\<img src=x onerror=alert(1)>\r\nC:\\c.jpg\r\n", {"C:\\c.jpg"}, true},
        {"a name of dots", "C:\\Pics\\..\\a.jpg\r\nC:\\.\\b.jpg\r\nC:\\c.jpg\r\n", {"C:\\c.jpg"}, true},
        {"an empty name", "C:\\Pics\\\\a.jpg\r\nC:\\c.jpg\r\n", {"C:\\c.jpg"}, true},
        {"bytes that are no UTF-8", "C:\\a\xFF\xFE.jpg\r\nC:\\c.jpg\r\n", {"C:\\c.jpg"}, true},
        {"a line longer than a path", "C:\\a.jpg\r\n" + tooLong, {"C:\\a.jpg"}, true},
        {"binary junk", QByteArray("\x00\x01\x02\x03", 4), {}, true},
    };
    const CPath file(CString(windows("Basket.zilb")));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The whole file is rewritten per case, so no case sees the bytes of the one before.
        WriteHostFile(host("Basket.zilb"), test.bytes);
        const TBasketFileContents contents = ReadBasketFile(file);
        EXPECT_EQ(contents.paths, test.paths);
        EXPECT_EQ(contents.damaged, test.damaged);
    }

    // With the file gone the reader gives no paths and no damage, as a first run would find.
    std::filesystem::remove(host("Basket.zilb"));
    const TBasketFileContents missing = ReadBasketFile(file);
    EXPECT_TRUE(missing.paths.isEmpty());
    EXPECT_FALSE(missing.damaged) << "no file is an empty basket";
}

TEST_F(BasketDataTest, AFileLargerThanTheLimitIsReadOnlyUpToItAndCountsAsDamaged)
{
    WriteHostFile(host("Basket.zilb"), "C:\\a.jpg\r\nC:\\b.jpg\r\n");
    // Sparse: the rest reads as zeros and takes no room.
    std::filesystem::resize_file(host("Basket.zilb"), uintmax_t(MaxBasketFileBytes) * 4);
    // The file is four times MaxBasketFileBytes; only its start is read, so the two real lines
    // come back and the cut-off reading is reported as damaged.
    const TBasketFileContents contents = ReadBasketFile(CPath(CString(windows("Basket.zilb"))));
    EXPECT_EQ(contents.paths, (QStringList{"C:\\a.jpg", "C:\\b.jpg"}));
    EXPECT_TRUE(contents.damaged);
}

TEST_F(BasketDataTest, TheContentsFileIsWrittenWholeThroughATemporaryFile)
{
    const CPath file(CString(windows("Basket.zilb")));
    WriteHostFile(host("Basket.zilb"), "old\r\n");
    // Recorded so the inode after the write can be compared with it.
    struct stat before {};
    ASSERT_EQ(::stat(host("Basket.zilb").c_str(), &before), 0);

    const QStringList paths = {"C:\\a.jpg", QString::fromUtf8("C:\\Caf\xC3\xA9\\b.jpg"), "M:\\c.jpg"};
    WriteBasketFile(file, paths);
    // Lines are UTF-8 and each one, the last included, ends with CR LF.
    EXPECT_EQ(ReadHostFile(host("Basket.zilb")), QByteArray("C:\\a.jpg\r\nC:\\Caf\xC3\xA9\\b.jpg\r\nM:\\c.jpg\r\n"));
    struct stat after {};
    ASSERT_EQ(::stat(host("Basket.zilb").c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(ReadBasketFile(file).paths, paths);

    // A target that cannot be replaced raises and leaves nothing behind.
    std::filesystem::create_directories(host("Folder.zilb"));
    EXPECT_THROW(WriteBasketFile(CPath(CString(windows("Folder.zilb"))), paths), Exception);
    EXPECT_TRUE(std::filesystem::is_directory(host("Folder.zilb")));
}

TEST_F(BasketDataTest, NoPathWritesALineTheReaderWouldCallDamaged)
{
    const CPath file(CString(windows("Basket.zilb")));
    const QStringList good = {"C:\\a.jpg", "M:\\b.jpg"};
    // The list covers each kind of line break, a tab, a forbidden character, a wildcard, a
    // relative name and a dot folder, each of which the reader would reject.
    const QString hostile[] = {"C:\\x\ny.jpg", "C:\\x\ry.jpg", "C:\\x\r\ny.jpg", "C:\\x\ty.jpg",
                               "C:\\a|b.jpg", "C:\\*", "x.jpg", "C:\\Pics\\..\\a.jpg"};
    for (const QString &path : hostile) {
        SCOPED_TRACE(path.toStdString());
        // Each bad path sits between two good ones; reading back only the good pair with no damage
        // shows the writer left the bad line out rather than writing it.
        WriteBasketFile(file, {good[0], path, good[1]});
        const TBasketFileContents contents = ReadBasketFile(file);
        EXPECT_EQ(contents.paths, good);
        EXPECT_FALSE(contents.damaged);
    }
}

TEST_F(BasketDataTest, ADamagedFileIsKeptBesideUnderTheFirstFreeName)
{
    const CPath file(CString(windows("Basket.zilb")));
    // ".damaged" is already taken, so the next free name is ".damaged2"; the call moves the file
    // there, answers that Windows path and leaves the earlier copy untouched.
    WriteHostFile(host("Basket.zilb.damaged"), "earlier");
    WriteHostFile(host("Basket.zilb"), "now");
    EXPECT_STREQ(KeepDamagedBasketFile(file).c_str(), windows("Basket.zilb.damaged2").toUtf8().constData());
    EXPECT_FALSE(std::filesystem::exists(host("Basket.zilb")));
    EXPECT_EQ(ReadHostFile(host("Basket.zilb.damaged")), QByteArray("earlier"));
    EXPECT_EQ(ReadHostFile(host("Basket.zilb.damaged2")), QByteArray("now"));

    // With every name taken the file stays where it is.
    for (int copy = 3; copy <= MaxDamagedBasketCopies; ++copy)
        WriteHostFile(host("Basket.zilb.damaged" + QString::number(copy)), "older");
    // Names ".damaged3" up to MaxDamagedBasketCopies are filled above; an empty answer is how the
    // caller learns no copy was made.
    WriteHostFile(host("Basket.zilb"), "again");
    EXPECT_TRUE(KeepDamagedBasketFile(file).IsEmpty());
    EXPECT_EQ(ReadHostFile(host("Basket.zilb")), QByteArray("again"));
}

TEST_F(BasketDataTest, TheIndexFilesAPathByItsNameAndFindsItWhateverTheCase)
{
    struct Case
    {
        const char *path;
        int bucket;
    };
    // The bucket is the sum of the name's characters after the last backslash or drive colon,
    // lower-cased, masked to its low six bits, so there are 64 buckets: 'a'+'.'+'j'+'p'+'g' is
    // 97+46+106+112+103 = 464, and 464 & 0x3F = 16. A path ending in a backslash has an empty name
    // and lands in bucket 0.
    const Case cases[] = {
        {"C:\\Pics\\a.jpg", ('a' + '.' + 'j' + 'p' + 'g') & 0x3F},
        {"C:\\PICS\\A.jpg", ('a' + '.' + 'j' + 'p' + 'g') & 0x3F},
        {"C:a.jpg", ('a' + '.' + 'j' + 'p' + 'g') & 0x3F},
        {"C:\\x\\", 0},
        // A UTF-8 name: its bytes, whatever they mean.
        {"C:\\\xC3\xA9", (int(static_cast<signed char>('\xC3')) + static_cast<signed char>('\xA9')) & 0x3F},
    };
    // The UTF-8 case shows bytes are added as signed chars: 0xC3 is -61 and 0xA9 is -87, summing
    // to -148, whose low six bits give 44.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(CBasketIndex::BucketOf(test.path), test.bucket);
    }

    CBasketIndex index;
    // The pointer is only compared in this test, so any distinct non-null address serves as a row.
    TBasketItem *row = reinterpret_cast<TBasketItem *>(&index);
    EXPECT_EQ(index.Find("C:\\Pics\\a.jpg"), nullptr);
    index.Add("C:\\Pics\\a.jpg", row);
    // Lookup ignores case in folder and name alike, yet compares the whole path, as the same name
    // in another folder shows next.
    EXPECT_EQ(index.Find("c:\\pics\\A.jpg"), row);
    EXPECT_EQ(index.Find("C:\\Other\\a.jpg"), nullptr) << "the same name in another folder";
    // Removal matches regardless of case too.
    index.Remove("C:\\PICS\\a.jpg");
    EXPECT_EQ(index.Find("C:\\Pics\\a.jpg"), nullptr);
    index.Add("C:\\Pics\\a.jpg", row);
    // Clear drops every entry at once.
    index.Clear();
    EXPECT_EQ(index.Find("C:\\Pics\\a.jpg"), nullptr);
}

TEST_F(BasketDataTest, APathAlreadyInTheBasketGivesNoSecondRow)
{
    const QString a = writeSized("Pics/a.jpg", 10);
    const QString b = writeSized("Pics/b.jpg", 20);
    TBasketModel model;
    // AddFiles answers how many handlers were turned away as already present: the third is a
    // again, so 1.
    EXPECT_EQ(model.AddFiles({picture(a, 4, 4, 24), picture(b, 4, 4, 24), picture(a, 4, 4, 24)}), 1);
    EXPECT_EQ(model.AddFiles({picture(QString(a).toUpper(), 4, 4, 24)}), 1) << "a path in other letters";
    EXPECT_EQ(captions(model), (QStringList{"a.jpg", "b.jpg"}));
    // Paths keeps each file's original spelling in row order.
    EXPECT_EQ(model.Paths(), (QStringList{a, b}));
    // FindItem answers the address of the row itself.
    EXPECT_EQ(model.FindItem(CString(b)), &model.Item(1));

    // Removing a row also takes its path out of the index, so a can be added again with no
    // duplicate counted.
    model.RemoveItems([](const TBasketItem &item) { return item.caption == "a.jpg"; });
    EXPECT_EQ(captions(model), (QStringList{"b.jpg"}));
    EXPECT_EQ(model.FindItem(CString(a)), nullptr) << "out of the index with its row";
    EXPECT_EQ(model.AddFiles({picture(a, 4, 4, 24)}), 0);
}

TEST_F(BasketDataTest, ARowShowsAllTheBitsOfAFilesSize)
{
    WriteHostFile(host("Big.avi"), "x");
    // 5 GiB plus 7 bytes is 5368709127, beyond 32 bits.
    constexpr uint64_t size = (uint64_t(5) << 30) + 7;   // sparse
    std::filesystem::resize_file(host("Big.avi"), size);
    const TImageHandler file(CPath(CString(windows("Big.avi"))), true);
    const TBasketItem item(file);
    EXPECT_EQ(item.data.size, size);
    CString expected;
    expected.FormatFileSize(size);
    // The size column's text matches FormatFileSize of the full 64-bit size; subItems is indexed
    // by column minus one.
    EXPECT_EQ(item.subItems[bcSize - 1], expected.ToAnsiString());
}

TEST_F(BasketDataTest, ColumnsSortTheirOwnWayAndSelectionsFollowTheirRows)
{
    const QString small = writeSized("s.jpg", 10);
    const QString big = writeSized("B.jpg", 300);
    const QString middle = writeSized("m.jpg", 200);
    TBasketModel model;
    // Bits first: the small 8-bit picture comes before the large 24-bit ones.
    model.AddFiles({picture(small, 100, 100, 24), picture(big, 5000, 5000, 8), picture(middle, 10, 10, 24)});
    // The selection model is tied to the model, so each sort must move its selected index along
    // with the row of B.jpg.
    QItemSelectionModel selection(&model);
    selection.select(model.index(1, 0), QItemSelectionModel::Select);   // B.jpg

    struct Case
    {
        int column;
        bool ascending;
        QStringList order;
    };
    // Sizes 10, 200 and 300 order s, m, B upward; names put B.jpg first upward; dimensions go by
    // bits first, so the 8-bit B.jpg leads, then 10x10 m.jpg before 100x100 s.jpg.
    const Case cases[] = {
        {bcSize, true, {"s.jpg", "m.jpg", "B.jpg"}},
        {bcSize, false, {"B.jpg", "m.jpg", "s.jpg"}},
        {bcName, true, {"B.jpg", "m.jpg", "s.jpg"}},
        {bcName, false, {"s.jpg", "m.jpg", "B.jpg"}},
        {bcDimensions, true, {"B.jpg", "m.jpg", "s.jpg"}},
        {bcDimensions, false, {"s.jpg", "m.jpg", "B.jpg"}},
    };
    for (const Case &test : cases) {
        // column * 2 + ascending gives each case its own trace number.
        SCOPED_TRACE(test.column * 2 + test.ascending);
        model.Sort(test.column, test.ascending);
        EXPECT_EQ(captions(model), test.order);
        const QModelIndexList selected = selection.selectedIndexes();
        // Only column 0 of row 1 was selected, so exactly one index remains, wherever the row
        // went.
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(model.Item(selected.front().row()).caption, CString("B.jpg"));
    }
}

TEST_F(BasketDataTest, TheRefreshVisitsEachRowInTurnAndShowsWhatChanged)
{
    const QString a = writeSized("a.jpg", 10);
    const QString b = writeSized("b.jpg", 10);
    const QString c = writeSized("c.jpg", 10);
    TBasketModel model;
    model.AddFiles({TImageHandler(CPath(CString(a)), true), TImageHandler(CPath(CString(b)), true),
                    TImageHandler(CPath(CString(c)), true)});
    // After adding, c.jpg grows to 5000 bytes and b.jpg gets a two-line memo, while a.jpg stays
    // unchanged.
    WriteHostFile(host("c.jpg"), QByteArray(5000, 'y'));
    setMemo(CPath(CString(b)), "a note\r\nof two lines");
    std::vector<int> changedRows;
    // Only the first index of each dataChanged is recorded, giving the row that changed.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&](const QModelIndex &first) { changedRows.push_back(first.row()); });

    // Each RefreshNextItem rechecks one row and signals only when it differs; RefreshIndex is 0
    // after the first call and again after the fourth, since the walk wraps after the last of
    // three rows.
    model.RefreshNextItem();
    EXPECT_EQ(model.RefreshIndex(), 0);
    EXPECT_TRUE(changedRows.empty()) << "a.jpg is as it was";
    model.RefreshNextItem();
    EXPECT_EQ(changedRows, std::vector<int>{1});
    // The memo's line break shows as two spaces in its one-line column.
    EXPECT_EQ(model.Item(1).subItems[bcMemo - 1], QStringLiteral("a note  of two lines"));
    model.RefreshNextItem();
    EXPECT_EQ(changedRows, (std::vector<int>{1, 2}));
    EXPECT_EQ(model.Item(2).data.size, 5000u);
    model.RefreshNextItem();
    EXPECT_EQ(model.RefreshIndex(), 0) << "round again";
}

} // namespace
