/*
 * Tests sequential renaming at two levels. First it checks the naming helpers on their own:
 * CSeqPath building numbered names, CSeqNameTable answering lookups without regard to case, and
 * IsAcceptablePrefix. Then it drives the TSeqRenameForm1 dialog through a ModalScript whose step
 * inspects and answers the dialog while it is modal. The SeqRenameFormTest fixture writes files
 * into Pics, opens the dialog on them in a chosen order, and reads back the preview rows, the
 * error label and the Rename button. Later tests check the files on disk and their contents,
 * memos, shown message boxes, SequentialRenameCount, and which folders a recording ToolShell was
 * asked to update.
 */
#include "../WindowThreadQueue.h"
#include "../windows/FileDialogTestSupport.h"

#include <Source/engine/ThumbBox.h>
#include <Source/engine/Thumbnail.h>
#include <Source/tools/SeqRenameForm.h>
#include <Source/windows/ToolHost.h>
#include <lib/SafeRegIniFile.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <filesystem>

namespace {

// Each row checks how CSeqPath turns a prefix, start and width into names. The number is padded
// with zeros to at least width digits. The extension after the last dot is kept, or lowercased
// when lower is set. Each NextName call takes the next number.
TEST(SeqPath, NextNameTable)
{
    struct Row
    {
        const char *prefix;
        int start;
        int width;
        bool lower;
        std::vector<const char *> oldNames;
        std::vector<const char *> newNames;
    };
    // The third row shows the width: start 8 with width 1 gives x8, x9 and then x10, three
    // characters, so width only pads and never cuts. The last row pads 32767 to ten digits under
    // an empty prefix.
    const Row rows[] = {
        {"PIC", 1, 5, false, {"b.jpg", "a.png"}, {"PIC00001.jpg", "PIC00002.png"}},   // the order given decides
        {"  PIC ", 1, 5, false, {"a.jpg"}, {"PIC00001.jpg"}},                           // blanks trimmed
        {"x", 8, 1, false, {"a.jpg", "b.jpg", "c.jpg"}, {"x8.jpg", "x9.jpg", "x10.jpg"}}, // width is a minimum
        {"P", 1, 3, false, {"A.JPG"}, {"P001.JPG"}},
        {"P", 1, 3, true, {"A.JPG", "b.Tif"}, {"P001.jpg", "P002.tif"}},
        {"P", 0, 2, false, {"noext", "two.dots.Gif"}, {"P00", "P01.Gif"}},           // the last dot's extension
        {"", 32767, 10, false, {"a.bmp"}, {"0000032767.bmp"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.prefix);
        // A fresh CSeqPath for each row, so numbering restarts at that row's start.
        CSeqPath names(row.prefix, row.start, row.width);
        std::vector<std::string> made;
        for (const char *oldName : row.oldNames)
            made.push_back(names.NextName(oldName, row.lower).c_str());
        EXPECT_EQ(made, std::vector<std::string>(row.newNames.begin(), row.newNames.end()));
    }
}

TEST(SeqPath, NameTableFindsNamesWithoutCaseAndOnlyThem)
{
    CSeqNameTable table;
    table.Add("Photo.JPG");
    table.Add("b.png");
    EXPECT_TRUE(table.IsNameTaken("photo.jpg"));
    EXPECT_TRUE(table.IsNameTaken("B.PNG"));
    EXPECT_FALSE(table.IsNameTaken("photo.jpeg"));
    EXPECT_FALSE(table.IsNameTaken("png.b"));   // the same bucket, another name
    // Buckets ignore case, as ABC and abc show. A single letter lands in its character code modulo
    // 255, which for 'a' is 97.
    EXPECT_EQ(NameBucket("ABC"), NameBucket("abc"));
    EXPECT_EQ(NameBucket("a"), 'a' % 255);
}

// Refused prefixes contain a separator of either kind, a drive colon, a wildcard, a quote, an
// angle bracket, a pipe or a control character such as tab. The accepted ones show that dots (even
// ".."), blanks, hyphens and underscores pass when no separator follows them.
TEST(SeqPath, PrefixesThatLeadOutOfTheFolderAreRefused)
{
    for (const char *prefix : {"..\\", "\\", "sub\\", "a/b", "C:", "x*", "q?", "\"", "<", ">", "|", "tab\t"}) {
        SCOPED_TRACE(prefix);
        EXPECT_FALSE(IsAcceptablePrefix(prefix));
    }
    for (const char *prefix : {"PIC", "", "holiday 2024 ", "a.b", "..", "x-y_z"}) {
        SCOPED_TRACE(prefix);
        EXPECT_TRUE(IsAcceptablePrefix(prefix));
    }
}

// The dialog over files of Pics, answered by the test.
class SeqRenameFormTest : public FileDialogTest
{
protected:
    // What the dialog displayed at one moment, so it can be compared after the dialog has closed.
    struct Shown
    {
        std::vector<std::pair<std::string, std::string>> rows;   // old and new name
        QString error;
        bool renameEnabled = false;
    };

    // Rows are read in list order, with column 0 as the old name and column 1 as the new one.
    static Shown shown(QDialog &dialog)
    {
        Shown seen;
        auto *list = Child<QTreeWidget>(dialog, "ListView");
        for (int index = 0; index < list->topLevelItemCount(); ++index) {
            seen.rows.emplace_back(list->topLevelItem(index)->text(0).toStdString(),
                                   list->topLevelItem(index)->text(1).toStdString());
        }
        seen.error = Child<QLabel>(dialog, "ErrorLabel")->text();
        seen.renameEnabled = Child<QPushButton>(dialog, "RenameButton")->isEnabled();
        return seen;
    }

    // Opens the dialog on files (names in Pics), lets step act on it, and
    // answers its modal result.
    static int run(const std::vector<std::string> &files, const std::function<void(QDialog &)> &step)
    {
        std::vector<CPath> paths;
        for (const std::string &name : files)
            paths.push_back(pics(name));
        // The script is set up before ShowModal so that step can act while the dialog is modal.
        ModalScript script({step});
        TSeqRenameForm1 dialog(nullptr, paths);
        return dialog.ShowModal();
    }

    // Takes the snapshot and then rejects, so the dialog closes without renaming anything.
    static Shown showAndClose(const std::vector<std::string> &files)
    {
        Shown seen;
        run(files, [&](QDialog &dialog) {
            seen = shown(dialog);
            dialog.reject();
        });
        return seen;
    }

    static void clickRenameAll(QDialog &dialog) { Child<QPushButton>(dialog, "RenameButton")->click(); }
};

// B.PNG is passed first and gets PIC00001 even though a.jpg sorts before it. Its extension keeps
// its case because lowercasing is off.
TEST_F(SeqRenameFormTest, ThePreviewFollowsTheSelectionOrder)
{
    write("a.jpg");
    write("B.PNG");
    const Shown seen = showAndClose({"B.PNG", "a.jpg"});
    EXPECT_EQ(seen.rows, (std::vector<std::pair<std::string, std::string>>{{"B.PNG", "PIC00001.PNG"},
                                                                           {"a.jpg", "PIC00002.jpg"}}));
    EXPECT_EQ(seen.error, "");
    EXPECT_TRUE(seen.renameEnabled);
}

// The three selected files get PIC00001 to PIC00003. Each row then adds one unselected entry that
// may or may not stand in the way of those names.
TEST_F(SeqRenameFormTest, CollisionRules)
{
    struct Row
    {
        const char *name;
        std::vector<std::string> inFolder;   // beside the three selected
        QString error;
    };
    const Row rows[] = {
        {"an unselected name collides whatever its case", {"pic00003.JPG"}, "Collision"},
        {"an unselected name of another extension does not", {"PIC00003.png"}, ""},
        {"an unselected folder collides", {"PIC00002.jpg/"}, "Collision"},
        {"a temporary name in the way stops the run", {"Zilo$c.jpg"}, "A file named \"Zilo$...\" is in the way"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The folder is rebuilt for every row so that an entry from one row cannot affect the
        // next.
        std::filesystem::remove_all(TestHostFolder() + "/Pics");
        std::filesystem::create_directories(TestHostFolder() + "/Pics");
        for (const char *name : {"a.jpg", "PIC00001.jpg", "c.jpg"})   // a selected name never collides
            write(name);
        for (const std::string &name : row.inFolder) {
            // A trailing slash marks an entry to create as a folder rather than as a file.
            if (name.back() == '/')
                std::filesystem::create_directories(picsHost(name));
            else
                write(name);
        }
        const Shown seen = showAndClose({"a.jpg", "PIC00001.jpg", "c.jpg"});
        EXPECT_EQ(seen.error, row.error);
        // Rename is enabled exactly when the error label is empty.
        EXPECT_EQ(seen.renameEnabled, row.error.isEmpty());
    }
}

// PIC00001.JPG is itself selected and must become PIC00002.jpg while b.jpg takes PIC00001.jpg, a
// name equal to it apart from case. The test checks that contents and memos move with each file
// and that other.txt is untouched.
TEST_F(SeqRenameFormTest, RenameAllRenumbersInPlaceAndMemosFollow)
{
    write("b.jpg", "bee");
    write("PIC00001.JPG", "one");
    write("other.txt", "left alone");
    setMemo(pics("b.jpg"), {"the bee"});
    setMemo(pics("PIC00001.JPG"), {"the first"});
    std::vector<int> countsSeen;
    const int result = run({"b.jpg", "PIC00001.JPG"}, [&](QDialog &dialog) {
        // Recorded while the dialog is open; the counter must read 1 here and 0 once run returns.
        countsSeen.push_back(SequentialRenameCount.load());
        // With lowercasing on, .JPG becomes .jpg in both new names.
        Child<QCheckBox>(dialog, "LowercaseBox")->setChecked(true);   // the click validates again
        clickRenameAll(dialog);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(countsSeen, std::vector<int>{1});
    EXPECT_EQ(SequentialRenameCount.load(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"PIC00001.jpg", "PIC00002.jpg", "other.txt"}));
    EXPECT_EQ(ReadHostFile(picsHost("PIC00001.jpg")), "bee");
    EXPECT_EQ(ReadHostFile(picsHost("PIC00002.jpg")), "one");
    TMemoList::FreeAll();   // read back from the memo file
    EXPECT_EQ(memo(pics("PIC00001.jpg")), QStringList{"the bee"});
    EXPECT_EQ(memo(pics("PIC00002.jpg")), QStringList{"the first"});
}

TEST_F(SeqRenameFormTest, RenameAllValidatesAgainRatherThanTrustAStalePreview)
{
    write("a.jpg");
    write("b.jpg");
    write("x00002.jpg", "someone else's");
    MessageBoxScript boxes;
    struct Row
    {
        const char *prefix;
        QString error;
    };
    for (const Row &row : {Row{"x", "Collision"}, Row{"..\\up", "Illegal character in prefix"}}) {
        SCOPED_TRACE(row.prefix);
        // Each run starts from the prefix PIC so that the first preview is valid and Rename is
        // enabled, as the step checks.
        SettingsStore->WriteString("SeqRename", "Prefix", "PIC");
        const int result = run({"a.jpg", "b.jpg"}, [&](QDialog &dialog) {
            EXPECT_TRUE(Child<QPushButton>(dialog, "RenameButton")->isEnabled());
            Child<QLineEdit>(dialog, "PrefixEdit")->setText(row.prefix);   // the preview waits for its timer
            clickRenameAll(dialog);
            const Shown seen = shown(dialog);
            EXPECT_EQ(seen.error, row.error);
            EXPECT_FALSE(seen.renameEnabled);
            dialog.reject();
        });
        EXPECT_EQ(result, mrCancel);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg", "x00002.jpg"}));
    EXPECT_EQ(ReadHostFile(picsHost("x00002.jpg")), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(TestHostFolder() + "/up00001.jpg"));
    // Problems are reported in the error label, never in a box.
    EXPECT_TRUE(boxes.boxes().empty());
}

// The link at PIC00002.jpg makes the move of b.jpg to that name fail. The test expects every file
// back under its old name with its contents, b's memo intact, and two boxes: the failure itself,
// then the notice that nothing was renamed.
TEST_F(SeqRenameFormTest, AFailedSecondPhaseLosesNoFileAndLeavesNoTemporaryName)
{
    write("a.jpg", "A");
    write("b.jpg", "B");
    write("c.jpg", "C");
    setMemo(pics("b.jpg"), {"memo of b"});
    // A name that exists but is no file the folder lists: a link to nowhere.
    // The rename onto it fails, as onto any existing name.
    std::filesystem::create_symlink(TestHostFolder() + "/nowhere", picsHost("PIC00002.jpg"));
    MessageBoxScript boxes;
    const int result = run({"a.jpg", "b.jpg", "c.jpg"}, [&](QDialog &dialog) {
        EXPECT_TRUE(shown(dialog).renameEnabled);
        clickRenameAll(dialog);
        EXPECT_TRUE(shown(dialog).renameEnabled) << "the dialog stays open for another try";
        dialog.reject();
    });
    EXPECT_EQ(result, mrCancel);
    std::vector<std::string> left;
    // The folder is listed directly so that every leftover entry is counted, the link included.
    for (const auto &entry : std::filesystem::directory_iterator(TestHostFolder() + "/Pics"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the link and the three originals remain, so no temporary name is left behind.
    EXPECT_EQ(left, (std::vector<std::string>{"PIC00002.jpg", "a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(ReadHostFile(picsHost("a.jpg")), "A");
    EXPECT_EQ(ReadHostFile(picsHost("b.jpg")), "B");
    EXPECT_EQ(ReadHostFile(picsHost("c.jpg")), "C");
    TMemoList::FreeAll();
    EXPECT_EQ(memo(pics("b.jpg")), QStringList{"memo of b"});
    const std::vector<MessageBoxScript::Box> shownBoxes = boxes.boxes();
    ASSERT_EQ(shownBoxes.size(), 2u);
    EXPECT_TRUE(shownBoxes[0].text.startsWith("Failed to rename")) << shownBoxes[0].text.toStdString();
    EXPECT_EQ(shownBoxes[1].text, "The files were not renamed: each keeps its old name.");
}

// The coordinator's side: which folders it was asked to update.
class RecordingShell : public ToolShell
{
public:
    // Keeps each requested folder as a string, in call order.
    void UpdateFolderWindows(const CPath &folder) override { updated.push_back(folder.c_str()); }
    std::vector<std::string> updated;
};

// A browse window with a selection, as the tool sees it.
class SelectionBrowser : public ToolBrowser
{
public:
    const CPath &ShownFolder() const override { return m_folder; }
    // Hands the tool the test's thumbnails in the order they were pushed.
    std::vector<TThumbnail *> Selection() const override { return selection; }
    bool IsLoading() const override { return false; }
    int ApplySearch(CSearchContext &) override { return 0; }
    void GoToFolder(const CPath &) override {}
    void Reload() override {}
    void RepaintThumbnails() override {}

    std::vector<TThumbnail *> selection;

private:
    CPath m_folder;
};

// The folder windows must be updated only when a rename happened and only after the dialog closes.
// The renamed thumbnail must show its new name. The counter stays at 1 until pending events are
// served.
TEST_F(SeqRenameFormTest, TheWindowsOnTheFolderUpdateOnceAfterTheDialog)
{
    write("b.jpg");
    write("a.jpg");
    // Builds the thumbnail records that FindThumbBitmap looks up below.
    preview(pics("b.jpg"));
    preview(pics("a.jpg"));
    RecordingShell shell;
    SetToolShell(&shell);
    {
        TThumbBox box(nullptr);
        SelectionBrowser browser;
        for (const char *name : {"b.jpg", "a.jpg"}) {
            CThumbBitmap *record = FindThumbBitmap(pics(name));
            browser.selection.push_back(box.AddThumbnail(record));
            record->Release();
        }
        ModalScript cancel({[&](QDialog &dialog) {
            EXPECT_TRUE(shell.updated.empty());
            dialog.reject();
        }});
        // A cancelled dialog makes Show return false.
        EXPECT_FALSE(TSeqRenameForm1::Show(browser));
        EXPECT_TRUE(shell.updated.empty()) << "nothing renamed, nothing to update";
        ModalScript rename({[&](QDialog &dialog) {
            clickRenameAll(dialog);
            EXPECT_TRUE(shell.updated.empty()) << "no update while the dialog renames";
        }});
        EXPECT_TRUE(TSeqRenameForm1::Show(browser));
        // Thumbnail 0 held b.jpg, which was first in the selection and so became PIC00001.jpg.
        EXPECT_EQ(box.Thumbnail(0)->GetThumbBitmap()->GetFullPath().GetFilePart(), CString("PIC00001.jpg"));
    }
    SetToolShell(nullptr);
    // Checked after the box and browser are gone and the shell is detached: exactly one update,
    // for the Pics folder.
    EXPECT_EQ(shell.updated, std::vector<std::string>{folder().c_str()});
    EXPECT_EQ(names(), (std::vector<std::string>{"PIC00001.jpg", "PIC00002.jpg"}));
    EXPECT_EQ(SequentialRenameCount.load(), 1) << "the watchers' notices are still ignored";
    // Events are served until the counter reaches 0; ServeUntil must report that it got there.
    EXPECT_TRUE(ServeUntil([] { return SequentialRenameCount.load() == 0; }))
        << "the windows hear their folders again once the notices have settled";
}

} // namespace
