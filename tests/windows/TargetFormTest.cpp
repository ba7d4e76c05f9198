/*
 * Tests TTargetForm1::Choose, the dialog that picks a folder to copy or move files to and
 * estimates the room they need there. Each test maps C: to the test folder and D: to its "d"
 * subfolder with chosen free bytes and writes sparse source files. It then runs Choose under a
 * ModalScript whose step reads the dialog into a Shown, or edits the Combo and clicks OK. Results
 * are checked on Choose's return value, on the folder it writes back, on the folders made on the
 * host, on the message boxes caught and on the "History 1" entry under RecentTargetsSection.
 */
#include "FileDialogTestSupport.h"

#include <Source/windows/FolderBrowserForm.h>
#include <Source/windows/RecentTargets.h>
#include <Source/windows/TargetForm.h>
#include <lib/Drive.h>
#include <lib/SafeRegIniFile.h>
#include <platform/StringList.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

// 1ULL keeps the shift in 64 bits, since sizes such as 3 * GB and 1000 * GB pass 32 bits.
constexpr uint64_t GB = 1ULL << 30;

// What the dialog showed, read while it was up.
struct Shown
{
    QString title;
    QString driveLabel;
    // For a drive letter the drive label shows and the share label is hidden; for a share path it
    // is the other way round.
    bool driveLabelShown = false;
    bool shareLabelShown = false;
    QString memo;
    QString okCaption;
    bool okEnabled = false;
};

// Takes every field in one pass while the dialog is up; Child adds a test failure for any named
// widget that is missing.
Shown read(QDialog &dialog)
{
    Shown shown;
    shown.title = dialog.windowTitle();
    shown.driveLabel = Child<QLabel>(dialog, "DriveLabel")->text();
    shown.driveLabelShown = Child<QLabel>(dialog, "DriveLabel")->isVisible();
    shown.shareLabelShown = Child<QLabel>(dialog, "ShareLabel")->isVisible();
    shown.memo = Child<QPlainTextEdit>(dialog, "SizeMemo")->toPlainText();
    shown.okCaption = Child<QPushButton>(dialog, "OkButton")->text();
    shown.okEnabled = Child<QPushButton>(dialog, "OkButton")->isEnabled();
    return shown;
}

// Formats through the same CString::FormatFileSize, so the expected memo text uses whatever units
// the program picks rather than a spelled-out size.
QString sizeText(uint64_t bytes)
{
    CString text;
    text.FormatFileSize(bytes);
    return text.ToAnsiString();
}

// files is only a pointer, so the list passed in must outlive the request and the Choose call.
// copy picks every caption, and actionCaption is what the OK button shows for an existing folder.
TargetFolderRequest requestFor(const TStrings &files, bool copy)
{
    TargetFolderRequest request;
    request.files = &files;
    request.copy = copy;
    request.caption = copy ? "Copy To Folder" : "Move To Folder";
    request.actionCaption = copy ? "&Copy" : "&Move";
    request.folderLabel = copy ? " Folder to copy to: " : " Folder to move to: ";
    return request;
}

class TargetFormTest : public FileDialogTest
{
protected:
    // C: is the test folder and D: its folder "d", with the free bytes given
    // (a "d" that is missing is a drive without its medium).
    void mapDrives(uint64_t freeOnC, uint64_t freeOnD, const QString &typeOfD = "fixed")
    {
        // "d" must exist for D: to have its medium; removing it later turns D: into a drive
        // without one.
        std::filesystem::create_directories(host("d"));
        // Total size is fixed at 1000 GB on both drives; only the free bytes change from test to
        // test.
        WriteDriveMap(DriveMapLine({"C:", QString::fromStdString(TestHostFolder()), "fixed", "0012ABCD", "System",
                                    QString::number(freeOnC), QString::number(1000 * GB)})
                      + DriveMapLine({"D:", QString::fromStdString(host("d")), typeOfD, "0034ABCD", "Data",
                                      QString::number(freeOnD), QString::number(1000 * GB)}));
        // Re-reads the map, so GetDrive and the dialog see this call's free bytes; the loops call
        // mapDrives once per case.
        DriveTable->Update();
    }

    // Product taken in 64 bits; for example 512 bytes by 8 sectors gives 4096.
    static uint64_t clusterBytes()
    {
        const CDrive drive = DriveTable->GetDrive('C');
        return uint64_t(drive.bytesPerSector) * drive.sectorsPerCluster;
    }

    // Files of the given sizes in "src" (sparse, so that gigabytes cost nothing).
    TStringList writeFiles(const std::vector<uint64_t> &sizes)
    {
        TStringList files;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const QString name = QString("src/%1.jpg").arg(i);
            // An empty file is made first, then resize_file extends it to the size, so three
            // gigabytes cost no disk writes.
            writeFile(name, QByteArray());
            std::filesystem::resize_file(host(name), sizes[i]);
            // The list holds each file's Windows form, named src/0.jpg, src/1.jpg and so on by
            // index.
            files.Add(windows(name).ToAnsiString());
        }
        return files;
    }

    // The dialog for files, started at target, as it shows; cancelled.
    static Shown showFor(const TStrings &files, bool copy, const QString &target)
    {
        Shown shown;
        ModalScript script({[&](QDialog &dialog) {
            shown = read(dialog);
            dialog.reject();
        }});
        CPath folder{CString(target)};
        // The step cancels, so Choose must return false; exactly one dialog, TargetForm1, may
        // appear.
        EXPECT_FALSE(TTargetForm1::Choose(requestFor(files, copy), folder));
        EXPECT_EQ(script.shown(), std::vector<QString>{"TargetForm1"});
        return shown;
    }
};

TEST_F(TargetFormTest, EstimatesWhetherTheFilesFit)
{
    mapDrives(0, 0);
    // Read once after mapping, since every expected size below is in clusters of C:.
    const uint64_t cluster = clusterBytes();
    // More than 1, so that cluster - 1 is a real free size below one cluster.
    ASSERT_GT(cluster, 1u);
    const QString onC = windows("Target").ToAnsiString();

    const struct
    {
        const char *name;
        bool copy;
        std::vector<uint64_t> sizes;
        QString target;
        uint64_t freeOnC, freeOnD;
        QString label;
        uint64_t required;   // bytes
    } cases[] = {
        {"a move within one drive needs no space", false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, onC, 0, 0, "", 10 * cluster},
        {"a copy within one drive does", true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, onC, 9 * cluster, 0,
         "Insufficient space on drive C", 10 * cluster},
        {"a move to another drive does", false, {1, 1}, "D:\\Target", 0, cluster, "Insufficient space on drive D",
         2 * cluster},
        {"one byte takes a whole cluster", true, {1}, "D:\\Target", 0, cluster - 1,
         "Insufficient space on drive D", cluster},
        {"a cluster's room is enough for one byte", true, {1}, "D:\\Target", 0, cluster, "", cluster},
        {"a byte more than a cluster takes two", true, {cluster + 1}, "d:\\target", 0, 2 * cluster, "",
         2 * cluster},
        {"sizes add up past 4 GB", true, {3 * GB, 3 * GB}, "D:\\Target", 0, 5 * GB,
         "Insufficient space on drive D", 6 * GB},
        {"and fit when there is room", true, {3 * GB, 3 * GB}, "D:\\Target", 0, 8 * GB, "", 6 * GB},
        {"a drive not there, whose clusters are unknown", true, {1}, "Q:\\Target", 0, 0, "Drive Q is unavailable",
         1},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        mapDrives(test.freeOnC, test.freeOnD);
        const TStringList files = writeFiles(test.sizes);
        const Shown shown = showFor(files, test.copy, test.target);
        EXPECT_EQ(shown.driveLabel, test.label);
        EXPECT_TRUE(shown.driveLabelShown);
        EXPECT_FALSE(shown.shareLabelShown);
        const int count = int(test.sizes.size());
        EXPECT_EQ(shown.memo, QString("%1 required at destination for %2 image%3")
                                  .arg(sizeText(test.required))
                                  .arg(count)
                                  .arg(count == 1 ? "" : "s"));
        EXPECT_TRUE(shown.okEnabled) << "a warning leaves the choice to the user";
        // Clears src so the next case starts with only its own files.
        std::filesystem::remove_all(host("src"));
    }
}

// A removable D: whose folder is gone reads as unavailable, and a type with "readonly" reads as
// write-protected, even with 100 GB free.
TEST_F(TargetFormTest, ADriveThatCannotTakeFilesSaysWhy)
{
    const struct
    {
        const char *typeOfD;
        bool medium;
        QString label;
    } cases[] = {
        {"removable", false, "Drive D is unavailable"},
        {"fixed,readonly", true, "Drive D is write-protected"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.typeOfD);
        mapDrives(0, 100 * GB, test.typeOfD);
        if (!test.medium)
            std::filesystem::remove_all(host("d"));
        // Updated again after the folder is removed, so the table sees D: without its medium.
        DriveTable->Update();
        const TStringList files = writeFiles({1});
        EXPECT_EQ(showFor(files, true, "D:\\Target").driveLabel, test.label);
    }
}

TEST_F(TargetFormTest, AShareCannotBeMeasured)
{
    mapDrives(0, 0);
    const TStringList files = writeFiles({1000, 23});
    // A share path shows the share label instead of a drive figure, and with no cluster size to
    // round by the sizes add to 1000 + 23 = 1023 bytes.
    const Shown shown = showFor(files, true, "\\\\server\\share\\Pics");
    EXPECT_FALSE(shown.driveLabelShown);
    EXPECT_TRUE(shown.shareLabelShown);
    EXPECT_EQ(shown.memo, "1023 bytes required at destination for 2 images") << "counted to the byte";
    EXPECT_TRUE(shown.okEnabled);
}

// With 100 GB free on both drives, space cannot be the cause: a name with no drive ("photos"), one
// with a drive but no root ("C:photos"), one with a root but no drive ("\\photos") and an empty
// text are all refused with OK disabled.
TEST_F(TargetFormTest, ARelativePathIsAnInvalidFolder)
{
    mapDrives(100 * GB, 100 * GB);
    const TStringList files = writeFiles({1});
    for (const char *text : {"photos", "C:photos", "\\photos", ""}) {
        SCOPED_TRACE(text);
        const Shown shown = showFor(files, true, text);
        EXPECT_EQ(shown.driveLabel, "Invalid Folder");
        EXPECT_TRUE(shown.memo.isEmpty());
        EXPECT_FALSE(shown.okEnabled);
    }
}

TEST_F(TargetFormTest, OkMakesAMissingFolderAndRemembersIt)
{
    mapDrives(100 * GB, 100 * GB);
    const TStringList files = writeFiles({1});
    const CPath existing = windows("Existing");
    std::filesystem::create_directories(host("Existing"));
    const CPath missing = windows("New/Sub");

    std::optional<Shown> before;
    ModalScript script({[&](QDialog &dialog) {
        // An existing folder gives OK the action caption; typing a missing path turns it into
        // "&Create Folder".
        EXPECT_EQ(read(dialog).okCaption, "&Copy") << "an existing folder";
        Child<QComboBox>(dialog, "Combo")->setEditText(missing.ToAnsiString());
        before = read(dialog);
        Child<QPushButton>(dialog, "OkButton")->click();
    }});
    CPath folder = existing;
    // OK must make both levels, New and Sub, write the path back into folder and store it as
    // History 1.
    ASSERT_TRUE(TTargetForm1::Choose(requestFor(files, true), folder));
    EXPECT_EQ(before->title, "Copy To Folder");
    EXPECT_EQ(before->okCaption, "&Create Folder");
    EXPECT_EQ(folder, missing.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(host("New/Sub")));
    EXPECT_EQ(SettingsStore->ReadString(RecentTargetsSection, "History 1", QString()), missing.ToAnsiString());

    // The next run starts at the last target.
    QString text;
    ModalScript again({[&](QDialog &dialog) {
        text = Child<QComboBox>(dialog, "Combo")->currentText();
        dialog.reject();
    }});
    // An empty start folder makes the dialog open with the latest history entry, even for a move
    // request.
    CPath none;
    EXPECT_FALSE(TTargetForm1::Choose(requestFor(files, false), none));
    EXPECT_EQ(text, missing.ToAnsiString());
}

// The folder it opens with shows selected, so that what the user types takes
// its place rather than running on from its end.
TEST_F(TargetFormTest, TheFolderShowsSelectedAndTypingReplacesIt)
{
    mapDrives(100 * GB, 100 * GB);
    const TStringList files = writeFiles({1});
    std::filesystem::create_directories(host("Last"));
    const CPath last = windows("Last");

    QString selected;
    QString typed;
    ModalScript script({[&](QDialog &dialog) {
        auto *combo = Child<QComboBox>(dialog, "Combo");
        // The whole start path shows as selected text, which is why one key press below replaces
        // it.
        selected = combo->lineEdit()->selectedText();
        typed = combo->currentText();
        QWidget *focus = dialog.focusWidget();
        dialog.reject();
        // An ASSERT inside the step only leaves the step, so if focus is wrong no key is sent and
        // typed keeps the combo text.
        ASSERT_TRUE(focus == combo || focus == combo->lineEdit()) << "the keys go to the folder";
        // A shifted D carrying the text "D"; with everything selected it replaces the path,
        // leaving just "D".
        QKeyEvent key(QEvent::KeyPress, Qt::Key_D, Qt::ShiftModifier, QStringLiteral("D"));
        QApplication::sendEvent(focus, &key);
        typed = combo->currentText();
    }});
    CPath folder = last;
    EXPECT_FALSE(TTargetForm1::Choose(requestFor(files, true), folder));
    EXPECT_EQ(selected, last.ToAnsiString());
    EXPECT_EQ(typed, QStringLiteral("D"));
}

// A host path is taken as the Folder box takes it: as the folder it names.
TEST_F(TargetFormTest, AHostPathNamesItsFolder)
{
    mapDrives(100 * GB, 100 * GB);
    const TStringList files = writeFiles({1});
    std::filesystem::create_directories(host("d/Existing"));
    const struct
    {
        const char *name;
        std::string typed;
        QString folder;
    } cases[] = {
        {"an existing folder on another drive", host("d/Existing"), "D:\\Existing"},
        {"a missing folder, made", host("New") + "/", windows("New").ToAnsiString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool okEnabled = false;
        ModalScript script({[&](QDialog &dialog) {
            Child<QComboBox>(dialog, "Combo")->setEditText(QString::fromStdString(c.typed));
            // Read before the click, since OK has to be enabled for a host path to be taken.
            okEnabled = Child<QPushButton>(dialog, "OkButton")->isEnabled();
            Child<QPushButton>(dialog, "OkButton")->click();
        }});
        CPath folder;
        EXPECT_TRUE(TTargetForm1::Choose(requestFor(files, false), folder));
        EXPECT_TRUE(okEnabled);
        EXPECT_EQ(folder.ToAnsiString(), c.folder);
        EXPECT_TRUE(folder.GetDirectoryExists());
        EXPECT_EQ(SettingsStore->ReadString(RecentTargetsSection, "History 1", QString()), c.folder);
    }
}

TEST_F(TargetFormTest, AFolderThatCannotBeMadeKeepsTheDialogOpen)
{
    mapDrives(100 * GB, 100 * GB);
    const TStringList files = writeFiles({1});
    // A file named blocker stands where the folder would go, so blocker\Sub cannot be made.
    writeFile("blocker", "a file where the folder should be");
    const CPath blocked = windows("blocker/Sub");
    MessageBoxScript boxes;
    bool stillOpen = false;
    ModalScript script({[&](QDialog &dialog) {
        Child<QPushButton>(dialog, "OkButton")->click();
        // Read before reject; a failed create must leave the dialog visible, and nothing is stored
        // in the history.
        stillOpen = dialog.isVisible();
        dialog.reject();
    }});
    CPath folder = blocked;
    EXPECT_FALSE(TTargetForm1::Choose(requestFor(files, true), folder));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QString("Failed to create folder '%1'").arg(blocked.ToAnsiString()));
    EXPECT_TRUE(SettingsStore->ReadString(RecentTargetsSection, "History 1", QString()).isEmpty());
}

TEST_F(TargetFormTest, AHistoryThatCannotBeSavedIsReportedAndTheFolderStillTaken)
{
    mapDrives(100 * GB, 100 * GB);
    const TStringList files = writeFiles({1});
    const CPath missing = windows("New");
    // Writes to "History 1" are refused, yet Choose still returns true and makes the folder, and
    // the failure shows as exactly one error box.
    RefusedRegistryWrites refused("History 1");
    MessageBoxScript boxes;
    ModalScript script({[](QDialog &dialog) { Child<QPushButton>(dialog, "OkButton")->click(); }});
    CPath folder = missing;
    EXPECT_TRUE(TTargetForm1::Choose(requestFor(files, true), folder));
    EXPECT_TRUE(std::filesystem::is_directory(host("New")));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].type, ErrorBoxFlags);
    EXPECT_FALSE(boxes.boxes()[0].text.isEmpty());
}

} // namespace

// Steps run in order: the target form first, then the folder browser that BrowseBtn opens. The
// browser's step runs nested inside the first step's click.
TEST_F(TargetFormTest, BrowseTakesTheChosenFolderIntoTheCombo)
{
    mapDrives(100 * GB, 100 * GB);
    const TStringList files = writeFiles({1});
    std::filesystem::create_directories(host("Existing/Inner"));
    const CPath inner = windows("Existing/Inner");
    QString startedAt;
    QString text;
    Shown after;
    ModalScript script;
    script.add([&](QDialog &dialog) {
        Child<QPushButton>(dialog, "BrowseBtn")->click();   // runs the next step
        text = Child<QComboBox>(dialog, "Combo")->currentText();
        after = read(dialog);
        dialog.reject();
    });
    script.add([&](QDialog &browser) {
        // The cast rests on the second dialog shown being the folder browser, which the shown()
        // check below confirms by name.
        auto &form = static_cast<TFolderBrowserForm1 &>(browser);
        startedAt = form.Folder().ToAnsiString();
        // Choosing Inner and pressing OK must put its path into the combo; the browser opened at
        // the combo's folder, Existing.
        form.SetFolder(inner);
        Child<QPushButton>(browser, "OKBtn")->click();
    });
    CPath folder = windows("Existing");
    EXPECT_FALSE(TTargetForm1::Choose(requestFor(files, true), folder));
    EXPECT_EQ(script.shown(), (std::vector<QString>{"TargetForm1", "FolderBrowserForm1"}));
    EXPECT_EQ(startedAt, windows("Existing").ToAnsiString());
    EXPECT_EQ(text, inner.ToAnsiString());
    // The estimate follows the new text, as if typed.
    EXPECT_EQ(after.okCaption, "&Copy");
    EXPECT_TRUE(after.okEnabled);
}
