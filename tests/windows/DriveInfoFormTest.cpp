/*
 * Tests the drive information dialog against drives described by a test drive map. It covers the
 * percent text, the info lines built from a CDrive, and the dialog as shown for paths, shares, and
 * drives picked in its combo. The fixture writes the map before creating the globals, so the
 * program sees drives C: to G:. Dialog tests run ShowFor under a ModalScript whose step reads or
 * works the dialog's named children and then closes it, so ShowFor returns. The host drive test
 * compares the dialog with what df reports for the same file system.
 */
#include "ModalScript.h"

#include "../Source/GlobTestSupport.h"

#include <Source/engine/ZiloOptions.h>
#include <Source/windows/DriveInfoForm.h>
#include <lib/Drive.h>
#include <platform/Drives.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// 100 GiB, 107374182400 bytes: large enough that 1 byte used rounds up to 1% and HundredGB - 1
// used stays below Full.
constexpr uint64_t HundredGB = 100ull * 1024 * 1024 * 1024;

// Formats with the program's own FormatFileSize, so the expected texts match the dialog however it
// words sizes.
QString size(uint64_t bytes)
{
    CString text;
    text.FormatFileSize(bytes);
    return text.ToAnsiString();
}

// C: is the test folder with 1 byte used of 100 GB, D: a write-protected drive
// with 1 byte free, E: a drive without its medium, F: a share's drive that is
// half full, G: a folder whose figures come from its file system.
class DriveInfoFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"Protected", "Share", "Host"})
            std::filesystem::create_directories(TestHostFolder() + "/" + name);
        const QString hundred = QString::number(HundredGB);
        // Each line gives the letter, host folder, type flags, serial and label, then free bytes
        // and capacity. E: and G: give no figures; G:'s come from its file system.
        WriteDriveMap(
            DriveMapLine({"C:", QString::fromStdString(TestHostFolder()), "fixed", "0012ABCD", "System",
                          QString::number(HundredGB - 1), hundred}) +
            DriveMapLine({"D:", QString::fromStdString(TestHostFolder() + "/Protected"), "cdrom,readonly", "CD00CD00",
                          "", "1", hundred}) +
            DriveMapLine("E:", TestHostFolder() + "/NoMedium", "removable", "E0E0E0E0", "Card") +
            DriveMapLine({"F:", QString::fromStdString(TestHostFolder() + "/Share"), "remote,source=//srv/pics",
                          "5EED0001", "Pics", "500", "1000"}) +
            DriveMapLine("G:", TestHostFolder() + "/Host", "fixed", "60006000", "Host"));
        m_globals.emplace();
    }
    void TearDown() override { m_globals.reset(); }

    // The dialog for path as the user sees it once shown; closed with Close.
    struct Shown
    {
        QString entry;
        QStringList lines;
        QString percent, used, free, capacity;
    };
    static Shown showFor(const CPath &path)
    {
        Shown shown;
        // The script's single step runs while the dialog is modal; clicking CloseBtn ends it, so
        // ShowFor returns with shown filled in.
        ModalScript script({[&](QDialog &dialog) {
            shown = read(dialog);
            Child<QPushButton>(dialog, "CloseBtn")->click();
        }});
        TDriveInfoForm1::ShowFor(path);
        return shown;
    }
    static Shown read(QDialog &dialog)
    {
        return {Child<QComboBox>(dialog, "DriveCombo")->currentText(),
                Child<QPlainTextEdit>(dialog, "Memo")->toPlainText().split(u'\n'),
                Child<QLabel>(dialog, "PercentLabel")->text(),
                Child<QLabel>(dialog, "UsedSpaceLabel")->text(),
                Child<QLabel>(dialog, "FreeSpaceLabel")->text(),
                Child<QLabel>(dialog, "CapacityLabel")->text()};
    }
    // Optional, so SetUp can create the globals after the map is written and TearDown can drop
    // them before the next test writes its own map.
    std::optional<GlobalsScope> m_globals;
};

// What df says of the file system that holds hostFolder, in the dialog's
// words: sizes as the dialog writes them, and Use% ("46%").
struct DfFigures
{
    QString size, used, available, percent;
    bool operator==(const DfFigures &) const = default;
};

DfFigures dfOf(const std::string &hostFolder)
{
    QProcess df;
    df.start("df", {"-B1", "--output=size,used,avail,pcent", QString::fromStdString(hostFolder)});
    EXPECT_TRUE(df.waitForFinished()) << "df did not run";
    const QList<QByteArray> lines = df.readAllStandardOutput().trimmed().split('\n');
    // The last line is df's data row after its header; simplified collapses the padding so the
    // split yields the four columns.
    const QStringList fields = QString::fromUtf8(lines.last()).simplified().split(u' ');
    // Anything other than a header and one row of four fields fails the test and returns empty
    // figures, which will not match.
    if (lines.size() != 2 || fields.size() != 4) {
        ADD_FAILURE() << "df answered: " << lines.join('\n').toStdString();
        return {};
    }
    // -B1 makes df report bytes, so each size goes through the same formatting as the dialog; Use%
    // is kept as df wrote it.
    return {size(fields[0].toULongLong()), size(fields[1].toULongLong()), size(fields[2].toULongLong()), fields[3]};
}

} // namespace

TEST(DriveInfoPercent, RoundsUpAndKeepsEmptyAndFullForTheEnds)
{
    const struct
    {
        uint64_t used, capacity;
        const char *text;
    } cases[] = {
        {1, HundredGB, "1% full"},
        {HundredGB - 1, HundredGB, "99% full"},
        {0, HundredGB, "Empty"},
        {HundredGB, HundredGB, "Full"},
        {0, 0, ""},
        {1, 0, ""},
        {1, 3, "34% full"},   // rounded up, as df rounds
        {2, 3, "67% full"},
        {1, 2, "50% full"},
        {UINT64_MAX - 1, UINT64_MAX, "99% full"},
        {UINT64_MAX / 2, UINT64_MAX, "50% full"},
    };
    // Any share above zero rounds up: 1 of 3 is 33.3%, shown as 34, and 2 of 3 is 66.7%, shown as
    // 67. UINT64_MAX - 1 of UINT64_MAX stays "99% full", since only used equal to capacity is
    // Full. A zero capacity gives empty text.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.used << " of " << c.capacity);
        EXPECT_EQ(TDriveInfoForm1::PercentText(c.used, c.capacity), c.text);
    }
}

TEST(DriveInfoLines, CountsOf2To31AndMoreStayPositive)
{
    CDrive drive;
    drive.letter = 'G';
    drive.exists = drive.ready = true;
    drive.type = DRIVE_FIXED;
    drive.fileSystemName = "ext4";
    drive.serialNumber = 0x89ABCDEF;
    drive.totalBytes = 4000;
    drive.freeBytes = 1000;
    drive.usedBytes = 3000;
    // 0x80000000 and 0xFFFFFFFF must print as 2147483648 and 4294967295, not as negatives.
    drive.freeClusters = 0x80000000u;
    drive.totalClusters = 0xFFFFFFFFu;
    // 65536 × 65536 is 4294967296, which is past 32 bits, and the bytes-per-cluster line must show
    // it in full.
    drive.bytesPerSector = 65536;
    drive.sectorsPerCluster = 65536;
    // 3000 used of 4000 gives "75% full" on the used line.
    EXPECT_EQ(TDriveInfoForm1::InfoLines(drive, false),
              (QStringList{"Type: Local Disk", "Status: Available", "Label: (empty)", "File System: ext4",
                           "Volume serial #: 89ABCDEF", "Used space: " + size(3000) + " (75% full)",
                           "Free space: " + size(1000), "Capacity: " + size(4000), "Free clusters: 2147483648",
                           "Total clusters: 4294967295", "Bytes per sector: 65536", "Sectors per cluster: 65536",
                           "Bytes per cluster: 4294967296"}));
}

TEST(DriveInfoLines, AnUnavailableDriveShowsOnlyItsTypeAndStatus)
{
    CDrive drive;
    drive.letter = 'E';
    drive.exists = true;
    drive.type = DRIVE_REMOVABLE;
    drive.volumeLabel = "Card";
    drive.serialNumber = 0xE0E0E0E0;
    QStringList expected{"Type: Removable Disk", "Status: Unavailable"};
    // An unavailable drive still yields 13 lines, with the 11 after type and status left empty.
    while (expected.size() < 13)
        expected << QString();
    EXPECT_EQ(TDriveInfoForm1::InfoLines(drive, true), expected);
}

TEST_F(DriveInfoFormTest, ShowsTheDriveOfThePathWithItsSpace)
{
    // A lower-case path with folders below the root still resolves to drive C:.
    const Shown shown = showFor("c:\\Photos\\2001");
    EXPECT_EQ(shown.entry, "C:");
    ASSERT_EQ(shown.lines.size(), 13);
    EXPECT_EQ(shown.lines.mid(0, 3), (QStringList{"Type: Local Disk", "Status: Available", "Label: System"}));
    // The file system name comes from the host, so only the prefix is checked.
    EXPECT_TRUE(shown.lines[3].startsWith("File System: ")) << shown.lines[3].toStdString();
    EXPECT_EQ(shown.lines.mid(4, 4),
              (QStringList{"Volume serial #: 0012ABCD", "Used space: " + size(1) + " (1% full)",
                           "Free space: " + size(HundredGB - 1), "Capacity: " + size(HundredGB)}));
    EXPECT_EQ(shown.percent, "1% full");
    EXPECT_EQ(shown.used, size(1));
    EXPECT_EQ(shown.free, size(HundredGB - 1));
    EXPECT_EQ(shown.capacity, size(HundredGB));
}

TEST_F(DriveInfoFormTest, AWriteProtectedDriveAlmostFull)
{
    const Shown shown = showFor("D:");
    EXPECT_EQ(shown.entry, "D:");
    // D: is flagged readonly, so it shows as write-protected; 1 byte free of 100 GiB gives 99%,
    // not Full.
    EXPECT_EQ(shown.lines.mid(0, 3), (QStringList{"Type: CD-ROM Disc", "Status: Write-protected", "Label: (empty)"}));
    EXPECT_EQ(shown.percent, "99% full");
}

TEST_F(DriveInfoFormTest, AnUnavailableDriveLeavesTheRestEmpty)
{
    const Shown shown = showFor("E:\\");
    EXPECT_EQ(shown.entry, "E:");
    ASSERT_EQ(shown.lines.size(), 13);
    EXPECT_EQ(shown.lines[1], "Status: Unavailable");
    for (int line = 2; line < 13; ++line)
        EXPECT_EQ(shown.lines[line], "") << line;
    EXPECT_EQ(shown.percent, "");
}

TEST_F(DriveInfoFormTest, AShareShowsTheDriveMappedToIt)
{
    // The UNC path matches F:'s source=//srv/pics, so the combo shows F:; 500 free of 1000 gives
    // 50%.
    const Shown shown = showFor("\\\\srv\\pics");
    EXPECT_EQ(shown.entry, "F:");
    EXPECT_EQ(shown.lines[0], "Type: Network Connection");
    EXPECT_EQ(shown.percent, "50% full");
}

TEST_F(DriveInfoFormTest, ChoosingAnotherDriveAndCopying)
{
    Shown chosen;
    QString copied, memo;
    ModalScript script({[&](QDialog &dialog) {
        // Choosing D: in the combo refreshes the memo and labels, which are read straight after.
        Child<QComboBox>(dialog, "DriveCombo")->setCurrentText("D:");
        chosen = read(dialog);
        // Clearing first proves CopyBtn wrote the clipboard, rather than leaving text from before.
        QApplication::clipboard()->clear();
        Child<QToolButton>(dialog, "CopyBtn")->click();
        copied = QApplication::clipboard()->text();
        memo = Child<QPlainTextEdit>(dialog, "Memo")->toPlainText();
        dialog.reject();
    }});
    TDriveInfoForm1::ShowFor("C:");
    EXPECT_EQ(chosen.lines[0], "Type: CD-ROM Disc");
    EXPECT_EQ(chosen.percent, "99% full");
    EXPECT_EQ(copied, memo);
    EXPECT_TRUE(copied.startsWith("Type: CD-ROM Disc\nStatus: Write-protected\n"));
}

TEST_F(DriveInfoFormTest, ThePieShowsTheUsedShareInTheUsedColour)
{
    QImage pie;
    ModalScript script({[&](QDialog &dialog) {
        pie = Child<QWidget>(dialog, "PiePaintBox")->grab().toImage();
        dialog.reject();
    }});
    TDriveInfoForm1::ShowFor("F:");   // half full
    ASSERT_FALSE(pie.isNull());
    // A radius of 0.3 of the width samples well inside the circle, away from its edge and shadow.
    // Angles run anticlockwise with y flipped, so 90 is the top.
    const QPointF centre(pie.width() / 2.0, pie.height() / 2.0);
    const double radius = pie.width() * 0.3;
    const auto at = [&](double degrees) {
        const double angle = degrees * M_PI / 180;
        return pie.pixelColor(QPoint(int(centre.x() + radius * std::cos(angle)),
                                     int(centre.y() - radius * std::sin(angle))));
    };
    // Used is blue and free magenta by default; the used half is the upper one.
    EXPECT_EQ(at(90), QColor(0, 0, 255));
    EXPECT_EQ(at(45), QColor(0, 0, 255));
    EXPECT_EQ(at(270), QColor(255, 0, 255));
    EXPECT_EQ(at(225), QColor(255, 0, 255));
    // The shadow shows below and to the right of the circle.
    EXPECT_EQ(pie.pixelColor(pie.width() - 1, pie.height() / 2 + 4), QColor(0x80, 0x80, 0x80));
}

TEST_F(DriveInfoFormTest, ColoursComeFromAndGoBackToTheProgramOptions)
{
    ProgramOptions->SetInt(TProgramOptions::UsedDiskColour, 0x00FF00);
    ProgramOptions->SetInt(TProgramOptions::FreeDiskColour, 0x0000FF);
    QColor usedShown;
    ModalScript script({[&](QDialog &dialog) {
        usedShown = Child<QFrame>(dialog, "UsedPanel")->palette().color(QPalette::Window);
        // DefaultColour on FreePanel puts the free colour back to its default, 0xFF00FF, which
        // must then be read back from the options.
        static_cast<TDriveInfoForm1 &>(dialog).DefaultColour(Child<QFrame>(dialog, "FreePanel"));
        dialog.reject();
    }});
    TDriveInfoForm1::ShowFor("C:");
    EXPECT_EQ(usedShown, QColor(0, 255, 0));
    EXPECT_EQ(ProgramOptions->GetInt(TProgramOptions::UsedDiskColour), 0x00FF00);
    EXPECT_EQ(ProgramOptions->GetInt(TProgramOptions::FreeDiskColour), 0xFF00FF);
    // A fresh options object loaded from SettingsRoot shows that the colours reached the stored
    // settings, not just memory.
    TProgramOptions stored;
    stored.SetRegistryKey(SettingsRoot);
    stored.Load();
    EXPECT_EQ(stored.GetInt(TProgramOptions::UsedDiskColour), 0x00FF00);
    EXPECT_EQ(stored.GetInt(TProgramOptions::FreeDiskColour), 0xFF00FF);
}

// Used, free and capacity as df shows them for the same file system, whose
// reserve for the superuser is neither used nor free to the user.
TEST_F(DriveInfoFormTest, AHostDriveShowsTheFiguresOfDf)
{
    const std::string host = TestHostFolder() + "/Host";
    // Other programs write to the file system meanwhile: the dialog is
    // compared with df once df shows the same before and after it.
    DfFigures before, after;
    Shown shown;
    // Up to 20 tries; the loop stops at the first run in which df gave the same figures before and
    // after the dialog.
    for (int attempt = 0; attempt < 20; ++attempt) {
        before = dfOf(host);
        shown = showFor("G:");
        after = dfOf(host);
        if (before == after)
            break;
    }
    ASSERT_EQ(before, after) << "the file system kept changing";
    EXPECT_EQ(shown.used, after.used);
    // The dialog's free figure is df's available, not size minus used.
    EXPECT_EQ(shown.free, after.available);
    EXPECT_EQ(shown.capacity, after.size);
    // df rounds up to "100%" while a little is still free, which the dialog
    // shows as "99%": only a drive with nothing free is full.
    const QString percent = after.percent == "100%" ? QStringLiteral("99%") : after.percent;
    EXPECT_EQ(shown.percent, percent + " full");
    ASSERT_EQ(shown.lines.size(), 13);
    EXPECT_EQ(shown.lines.mid(5, 3), (QStringList{"Used space: " + after.used + " (" + percent + " full)",
                                                  "Free space: " + after.available, "Capacity: " + after.size}));
}
