/*
 * Tests the dialog that moves a folder's browse file (TMoveBrowseForm1::ShowFor) by driving its
 * modal run through a ModalScript step. Each step reads or edits the dialog's named children, then
 * clicks Move or rejects. SetUp gives C: a Pics folder with its own browse file and presets the
 * remembered move target to the central browse-file folder. Results are checked on ShowFor's
 * return value, on the host files afterwards and on the message boxes MessageBoxScript catches.
 */
#include "DriveCTest.h"
#include "ModalScript.h"

#include "../Source/GlobTestSupport.h"

#include <Source/engine/BrowseFile.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/windows/MoveBrowseForm.h>

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <optional>

namespace {

// C: is the test folder; Pics has a browse file of its own, and the central
// browse-file folder is the program folder's Data.
class MoveBrowseFormTest : public DriveCTest
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(TestHostFolder() + "/Pics");
        // Pics gets its own browse file, so GetBrowseFilePath("C:\\Pics") starts out naming it;
        // "Elsewhere" is the absolute folder refused below.
        WriteHostFile(browseFile(), "thumbnails");
        makeDriveC({"Elsewhere"});
        // The move test types nothing and relies on this preset target.
        ProgramOptions->SetString(TProgramOptions::MoveBrowseFolder, central());
    }

    static std::string browseFile() { return TestHostFolder() + "/Pics/Thumbnail.zilo"; }
    // Read from DiskOptions on each call, so it reflects the options as SetUp left them.
    static QString central() { return DiskOptions->GetString(TDiskOptions::SpecialBrowseFolder); }
};

} // namespace

// Clearing the New box must disable both Move and Drive Info together, and any text again, even
// "C", enables both.
TEST_F(MoveBrowseFormTest, AnEmptyNewFolderDisablesMoveAndDriveInfo)
{
    ModalScript script({[](QDialog &dialog) {
        auto *newEdit = Child<QLineEdit>(dialog, "NewEdit");
        auto *move = Child<QPushButton>(dialog, "MoveBtn");
        auto *driveInfo = Child<QPushButton>(dialog, "DriveInfoBtn");
        EXPECT_TRUE(move->isEnabled());
        newEdit->clear();
        EXPECT_FALSE(move->isEnabled());
        EXPECT_FALSE(driveInfo->isEnabled());
        newEdit->setText("C");
        EXPECT_TRUE(move->isEnabled());
        EXPECT_TRUE(driveInfo->isEnabled());
        dialog.reject();
    }});
    // A reject makes ShowFor return false and leaves the browse file where it was.
    EXPECT_FALSE(TMoveBrowseForm1::ShowFor("C:\\Pics"));
    EXPECT_TRUE(HostFileExists(browseFile()));
}

TEST_F(MoveBrowseFormTest, MovesTheBrowseFileIntoTheCentralFolder)
{
    QString group, oldPath;
    ModalScript script({[&](QDialog &dialog) {
        group = Child<QGroupBox>(dialog, "GroupBox1")->title();
        oldPath = Child<QLineEdit>(dialog, "OldEdit")->text();
        Child<QPushButton>(dialog, "MoveBtn")->click();
    }});
    EXPECT_TRUE(TMoveBrowseForm1::ShowFor("C:\\Pics"));
    EXPECT_EQ(group, " Browse file for C:\\Pics ");
    EXPECT_EQ(oldPath, "C:\\Pics\\Thumbnail.zilo");
    // A real move takes the file out of Pics and points GetBrowseFilePath at the central folder.
    EXPECT_FALSE(HostFileExists(browseFile()));
    const CPath moved = GetBrowseFilePath("C:\\Pics");
    // The directory part is compared ignoring case, so a case difference between it and the option
    // does not fail the test.
    EXPECT_EQ(CPath(moved.GetDirPart()).CompareNoCase(CString(central())), 0) << moved.c_str();
    EXPECT_TRUE(moved.GetFileExists());
}

TEST_F(MoveBrowseFormTest, RefusesAFolderWhereTheBrowseFileWouldBeLost)
{
    const struct
    {
        const char *folder;
        const char *message;
    } cases[] = {
        {"photos", "Invalid Folder"},
        {"C:\\Elsewhere", "Browse files can only be moved to the browse file folder '"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        // Made inside the loop so each case counts only its own boxes.
        MessageBoxScript boxes;
        bool stayedOpen = false;
        ModalScript script({[&](QDialog &dialog) {
            Child<QLineEdit>(dialog, "NewEdit")->setText(c.folder);
            Child<QPushButton>(dialog, "MoveBtn")->click();
            // Read before reject, which hides the dialog; a refused Move must leave it visible.
            stayedOpen = dialog.isVisible();
            dialog.reject();
        }});
        EXPECT_FALSE(TMoveBrowseForm1::ShowFor("C:\\Pics"));
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        // startsWith because the second message goes on with the folder name after its quote.
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(c.message)) << boxes.boxes()[0].text.toStdString();
        EXPECT_TRUE(HostFileExists(browseFile()));
        EXPECT_EQ(GetBrowseFilePath("C:\\Pics"), "C:\\Pics\\Thumbnail.zilo");
        // The folder typed is kept for the next time, as the user left it.
        EXPECT_EQ(ProgramOptions->GetString(TProgramOptions::MoveBrowseFolder), c.folder);
    }
}
