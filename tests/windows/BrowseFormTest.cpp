/*
 * Checks the browse window against real picture folders that the fixture makes on the host disk,
 * plus one plain table test of CopyFitDrives. The window is driven the way a user or a worker
 * would drive it: through GoToFolder, the Folder box, the tree, menu actions and messages sent to
 * its handle. Each test then reads back the session's wanted folder, the shown folder, the thumb
 * box, the status text, the browse file saved per folder (browseFileRecords, where -1 means no
 * file) and the texts of any message boxes collected in `boxes`. Modal dialogs are answered in
 * order by ModalScript lambdas. Where a test needs the pending switch to advance at a known
 * moment, it calls the coordinator's Timer1Timer tick directly.
 */
#include "BrowseFormTestSupport.h"

#include <Source/engine/ScanThread.h>
#include <Source/engine/ThumbSort.h>
#include <Source/engine/Thumbnail.h>
#include <lib/Drive.h>
#include <Source/engine/UserMessages.h>
#include <lib/ProductInfo.h>
#include <lib/controls/DirectoryTreeView.h>
#include <lib/controls/HistoryComboBox.h>
#include <platform/Messages.h>
#include <platform/ModalDialog.h>
#include <platform/ProgramFolder.h>
#include <platform/SystemMetrics.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

// open(first, 3) returns once three thumbnails are shown. The form starts modified because no
// browse file exists yet to match them. With AutoSave on, leaving the folder writes that file and
// shows no question.
TEST_F(BrowseFormTest, OpensTheFolderAndSavesItsBrowseFileWhenLeftWithAutoSave)
{
    const CPath first = pictureFolder("First", 3);
    const CPath second = pictureFolder("Second", 2);
    TBrowseForm1 *form = open(first, 3);
    EXPECT_EQ(form->windowTitle(), QString(CString(first + CaptionSuffix).ToAnsiString()));
    EXPECT_TRUE(form->IsModified()) << "new thumbnails differ from the (missing) browse file";
    // AutoSave is set only after the open, on the options of the session that is about to be left.
    form->Session().Options()->SetInt(TFolderOptions::AutoSave, 1);

    form->GoToFolder(second);
    ASSERT_TRUE(waitShown(form, second, 2));
    EXPECT_TRUE(boxes.empty()) << "AutoSave asks nothing";
    // There are three records, one for each picture that pictureFolder("First", 3) made.
    EXPECT_EQ(browseFileRecords(first), 3);
    EXPECT_EQ(form->DirTreeView->GetDirectory(), second.ToAnsiString());
    EXPECT_EQ(form->HistoryCombo->currentText(), second.ToAnsiString());
}

// A browse file the user moved elsewhere, leaving a link in its place:
// leaving the folder saves a regular browse file there and the moved file
// stays as it was.
TEST_F(BrowseFormTest, LeavingAFolderReplacesALinkInItsBrowseFilesPlace)
{
    const CPath first = pictureFolder("First", 3);
    const CPath second = pictureFolder("Second", 2);
    TBrowseForm1 *form = open(first, 3);
    // AutoSave is set again after each arrival at a folder (see also below), so that whichever
    // options the session now holds have it on when that folder is left.
    form->Session().Options()->SetInt(TFolderOptions::AutoSave, 1);
    form->GoToFolder(second);
    ASSERT_TRUE(waitShown(form, second, 2));
    form->Session().Options()->SetInt(TFolderOptions::AutoSave, 1);

    // Thumbnail.zilo in the folder is the browse file that browseFileRecords counts. host() turns
    // a path under the test root into a host file system path.
    const std::string browseFile = host("First/Thumbnail.zilo");
    const std::string moved = host("Elsewhere/own.zilo");
    std::filesystem::create_directories(host("Elsewhere"));
    // The browse file is moved away, and a symbolic link to the moved copy is left in its place.
    std::filesystem::rename(browseFile, moved);
    ASSERT_EQ(::symlink(moved.c_str(), browseFile.c_str()), 0);
    // The moved file's bytes are kept, so the last check can prove the save did not write through
    // the link.
    const QByteArray movedBytes = ReadHostFile(moved);
    // A fourth picture makes the folder differ from the three saved records. The count of 4 at the
    // end then tells the new file apart from the moved one.
    writeJpegFile(QStringLiteral("First/p003.jpg"), 64, 48);

    form->GoToFolder(first);
    ASSERT_TRUE(waitShown(form, first, 4));
    form->Session().Options()->SetInt(TFolderOptions::AutoSave, 1);
    form->GoToFolder(second);
    ASSERT_TRUE(waitShown(form, second, 2));
    EXPECT_TRUE(boxes.empty());
    // symlink_status does not follow links, so a regular file here means the link itself was
    // replaced.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(browseFile)));
    EXPECT_EQ(browseFileRecords(first), 4);
    EXPECT_EQ(ReadHostFile(moved), movedBytes);
}

// If Cancel is chosen in the save question, the switch is dropped: the shown folder, the tree, the
// enabled state and the thumbnails all stay as they were, and nothing is written.
TEST_F(BrowseFormTest, CancelInTheSaveQuestionKeepsTheFolderAndTheTree)
{
    const CPath first = pictureFolder("First", 2);
    const CPath second = pictureFolder("Second", 1);
    TBrowseForm1 *form = open(first, 2);
    ASSERT_TRUE(form->IsModified());
    // Each lambda answers one modal dialog in the order they appear. Here the only one, the save
    // question, is cancelled.
    ModalScript script({[](QDialog &dialog) { dialog.done(mrCancel); }});

    form->GoToFolder(second);
    // shown() lists the object names of the dialogs that appeared. The streamed state is printed
    // only if the check fails.
    ASSERT_EQ(script.shown(), std::vector<QString>{"SaveQueryForm1"}) << form->Session().WantedFolder().c_str() << " boxes " << boxes.size() << " autosave " << form->Session().Options()->GetInt(TFolderOptions::AutoSave);
    // Five coordinator ticks give any switch still pending the chance to run. After the cancel
    // none should, so the first folder stays.
    for (int tick = 0; tick < 5; ++tick)
        coordinator->Timer1Timer();
    EXPECT_EQ(form->ShownFolder(), first);
    EXPECT_TRUE(form->Session().WantedFolder().IsEmpty());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->DirTreeView->GetDirectory(), first.ToAnsiString());
    EXPECT_EQ(form->ThumbBox->Count(), 2);
    // -1 from browseFileRecords means the folder has no browse file.
    EXPECT_EQ(browseFileRecords(first), -1) << "nothing was saved";
}

// One Enter in the Folder box is one leave: whatever the answer, the
// question comes once.
TEST_F(BrowseFormTest, EnterInTheFolderBoxAsksOnce)
{
    // The Return key press is sent straight to the combo's line edit, as if typed there.
    const auto pressEnter = [](QWidget *edit) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    };
    const CPath first = pictureFolder("First", 2);
    const CPath second = pictureFolder("Second", 1);
    TBrowseForm1 *form = open(first, 2);
    ASSERT_TRUE(form->IsModified());
    // The window is activated and the combo focused before the key is sent, so the Enter arrives
    // as it would from a user.
    form->activateWindow();
    form->HistoryCombo->setFocus();
    form->HistoryCombo->setEditText(second.ToAnsiString());
    {
        // The first round cancels. The wanted folder is cleared again afterwards.
        ModalScript script({[](QDialog &dialog) { dialog.done(mrCancel); }});
        pressEnter(form->HistoryCombo->lineEdit());
        EXPECT_EQ(script.shown(), std::vector<QString>{"SaveQueryForm1"});
        EXPECT_TRUE(form->Session().WantedFolder().IsEmpty());
    }
    {
        // Another request while the question is open stacks no second box.
        ModalScript script({[&](QDialog &dialog) {
            form->GoToFolder(second);
            dialog.done(mrCancel);
        }});
        pressEnter(form->HistoryCombo->lineEdit());
        EXPECT_EQ(script.shown(), std::vector<QString>{"SaveQueryForm1"});
        EXPECT_TRUE(form->Session().WantedFolder().IsEmpty());
    }
    // The third round answers No. The switch goes ahead without saving.
    ModalScript script({[](QDialog &dialog) { dialog.done(mrNo); }});
    // The folder is typed again, so this Enter carries the second folder whatever the box held
    // after the cancels.
    form->HistoryCombo->setEditText(second.ToAnsiString());
    pressEnter(form->HistoryCombo->lineEdit());
    EXPECT_EQ(script.shown(), std::vector<QString>{"SaveQueryForm1"});
    ASSERT_TRUE(waitShown(form, second, 1));
    EXPECT_EQ(browseFileRecords(first), -1) << "No saved nothing";
}

// A folder whose pictures are all gone, but which still has a browse file, asks on leaving whether
// to delete that file. Yes removes it.
TEST_F(BrowseFormTest, AnEmptyFolderWithABrowseFileAsksToDeleteIt)
{
    const CPath first = pictureFolder("First", 1);
    const CPath second = pictureFolder("Second", 1);
    TBrowseForm1 *form = open(first, 1);
    // This first trip saves a browse file holding the single picture.
    form->Session().Options()->SetInt(TFolderOptions::AutoSave, 1);
    form->GoToFolder(second);
    ASSERT_TRUE(waitShown(form, second, 1));
    ASSERT_EQ(browseFileRecords(first), 1);

    // Back to the first folder, whose picture has gone meanwhile.
    form->Session().Options()->SetInt(TFolderOptions::AutoSave, 0);
    // TakeModified sets the flag that IsModified reads back. It is cleared here before going back.
    form->TakeModified(false);
    std::filesystem::remove(host("First/p000.jpg"));
    form->GoToFolder(first);
    // The browse file brings the picture back for a moment, until the
    // update after the load finds it gone.
    ASSERT_TRUE(ServeUntil([&] { return form->ShownFolder() == first && form->ThumbBox->Count() == 1; }));
    // Only the later update empties the box. The wait covers that update: a context exists,
    // loading has ended, the count is 0 and the status says "0 images".
    ASSERT_TRUE(ServeUntil([&] {
        return form->Session().Context() && !form->IsLoading() && form->ThumbBox->Count() == 0
            && form->StatusText().contains(QStringLiteral("0 images"));
    }));
    // AutoSave is off and the form is marked modified, so leaving must ask. boxAnswer makes the
    // fixture answer that box with Yes.
    form->Session().Options()->SetInt(TFolderOptions::AutoSave, 0);
    form->TakeModified(true);
    boxAnswer = IDYES;

    form->GoToFolder(second);
    ASSERT_EQ(boxes.size(), 1u);
    // There is exactly one box, and it names the folder.
    EXPECT_EQ(boxes[0], QStringLiteral("Do you want to delete the browse file for\n\n%1?").arg(first.ToAnsiString()));
    ASSERT_TRUE(waitShown(form, second, 1));
    EXPECT_EQ(browseFileRecords(first), -1) << "Yes deleted the browse file";
}

// While one switch is pending, a further request is dropped rather than queued.
TEST_F(BrowseFormTest, ASwitchRequestedWhileOneIsPendingIsIgnored)
{
    const CPath first = pictureFolder("First", 1);
    const CPath second = pictureFolder("Second", 2);
    const CPath third = pictureFolder("Third", 3);
    TBrowseForm1 *form = open(first, 1);
    // The form is unmarked, so the switch asks no question and stays pending until the coordinator
    // runs it.
    form->TakeModified(false);

    form->GoToFolder(second);
    EXPECT_EQ(form->Session().WantedFolder(), second);
    // The form is disabled from the request until the switch completes.
    EXPECT_FALSE(form->isEnabled()) << "no input until the switch is done";
    form->GoToFolder(third);
    // The request for the third folder left the wanted folder unchanged.
    EXPECT_EQ(form->Session().WantedFolder(), second);
    ASSERT_TRUE(waitShown(form, second, 2));
}

// Paths that cannot be opened never become the wanted folder. Only a missing folder changes the
// Folder box's base colour.
TEST_F(BrowseFormTest, PathsThatCannotBeOpenedAreRefused)
{
    const CPath first = pictureFolder("First", 1);
    TBrowseForm1 *form = open(first, 1);
    const QColor normal = form->HistoryCombo->palette().color(QPalette::Base);
    // A bare drive, a relative name and an empty string are each refused, and the box colour is
    // left alone.
    for (const char *path : {"C:", "Pictures", ""}) {
        form->GoToFolder(CPath(path));
        EXPECT_TRUE(form->Session().WantedFolder().IsEmpty()) << path;
    }
    EXPECT_EQ(form->HistoryCombo->palette().color(QPalette::Base), normal);

    // windows() gives the Windows form of a path under the test root. This folder does not exist.
    form->GoToFolder(windows("Missing"));
    EXPECT_TRUE(form->Session().WantedFolder().IsEmpty());
    EXPECT_EQ(form->HistoryCombo->palette().color(QPalette::Base), QColor(0xDC, 0xDC, 0xFF)) << "a missing folder is shown light red";

    // Asking for the folder already shown requests nothing and puts the box colour back.
    form->GoToFolder(first);
    EXPECT_TRUE(form->Session().WantedFolder().IsEmpty()) << "the shown folder again does nothing";
    EXPECT_EQ(form->HistoryCombo->palette().color(QPalette::Base), normal);
}

// A close while AutoSave is on keeps the window alive until the coordinator's tick has written the
// browse file. The form is destroyed only after that.
TEST_F(BrowseFormTest, AWindowClosedWhileItsFolderIsSavedGoesOnlyOnceTheFileIsWritten)
{
    const CPath first = pictureFolder("First", 4);
    TBrowseForm1 *form = open(first, 4);
    form->Session().Options()->SetInt(TFolderOptions::AutoSave, 1);
    // The value starts at -3, so a destroyed signal that never fired shows up as neither a record
    // count nor -1.
    int recordsAtDestruction = -3;
    // The handler reads the browse file at the moment of destruction. The check later asserts all
    // four records were already on disk by then.
    QObject::connect(form, &QObject::destroyed, [&] { recordsAtDestruction = browseFileRecords(first); });
    // A QPointer becomes null when its object is deleted, which is how the wait below sees the
    // form go.
    QPointer<TBrowseForm1> watched(form);

    form->close();
    EXPECT_TRUE(form->IsClosing());
    EXPECT_TRUE(watched) << "the close waits for the coordinator's tick";
    ASSERT_TRUE(ServeUntil([&] { return watched.isNull(); }));
    EXPECT_EQ(recordsAtDestruction, 4);
}

// A new window's number follows from how many windows exist, not from a freed slot. After closing
// window 2 of 3, the next window is numbered 3.
TEST_F(BrowseFormTest, WindowsAreNumberedByTheirCount)
{
    const CPath first = pictureFolder("First", 0);
    TBrowseForm1 *one = open(first, 0);
    TBrowseForm1 *two = open(first, 0);
    TBrowseForm1 *three = open(first, 0);
    EXPECT_EQ(one->WindowNumber(), 1);
    EXPECT_EQ(three->WindowNumber(), 3);
    two->close();
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().size() == 2; }));
    // Deferred deletes are delivered so the closed form is really gone before the next one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TBrowseForm1 *next = open(first, 0);
    EXPECT_EQ(next->WindowNumber(), 3);
    // The number also names the window's settings section.
    EXPECT_EQ(next->Options.Section(), QStringLiteral("Browser 3"));
}

// A message posted by a folder's worker before the switch must not add its record to the
// thumbnails of the next folder.
TEST_F(BrowseFormTest, AMessageOfTheOldFoldersWorkerNeverReachesTheNextFolder)
{
    const CPath first = pictureFolder("First", 1);
    const CPath second = pictureFolder("Second", 1);
    const CPath stray = writeJpegFile("Elsewhere/stray.jpg", 32, 32);
    TBrowseForm1 *form = open(first, 1);
    form->TakeModified(false);
    // An extra reference keeps the old context alive past the switch. It is released at the end.
    CScanThumbProgressContext *old = form->Session().Context();
    old->AddRef();
    // The record is for a picture outside both folders, so it could only reach the box through the
    // stray message.
    CThumbBitmap *record = FindOrCreateThumbBitmap(stray);

    // The old worker posts a record, and the window leaves the folder before
    // the message is handled.
    old->PostToOwner(UM_RECORD_ADDED, 0, LPARAM(record), record);
    form->GoToFolder(second);
    // One tick runs the switch. It stops the old scan and replaces the session's context.
    coordinator->Timer1Timer();
    EXPECT_TRUE(old->IsTerminated()) << "the tick stopped the old folder's scan";
    EXPECT_NE(form->Session().Context(), old);
    ASSERT_TRUE(waitShown(form, second, 1));
    // Delivering the posted events hands the stray message over after the new folder is shown. The
    // box still holds one thumbnail.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(form->ThumbBox->Count(), 1);
    // A message sent directly through the old context after the switch returns 0 and adds nothing.
    EXPECT_EQ(old->SendToOwner(UM_RECORD_ADDED, 0, LPARAM(record)), 0);
    EXPECT_EQ(form->ThumbBox->Count(), 1);
    for (int index = 0; index < form->ThumbBox->Count(); ++index)
        EXPECT_NE(form->ThumbBox->Thumbnail(index)->GetThumbBitmap(), record);
    // Each of the two references taken above is released here.
    record->Release();
    old->Release();
}

TEST_F(BrowseFormTest, TheStatusFollowsTheWorkersMessages)
{
    const CPath first = pictureFolder("First", 2);
    TBrowseForm1 *form = open(first, 2);
    const QString folder = first.ToAnsiString();
    struct Case
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        QString status;
    };
    // Each case gives a message, its wParam and lParam, and the expected status. UM_LOAD_PROGRESS
    // 4, 20 shows image 4+1 = 5 of 20 at 4*100/20 = 20%. With 0, 1 it shows image 1 of 1 at 0%.
    // UM_CREATE_BEGIN uses the singular for 1 image. The browse-file messages carry a C string
    // path in lParam.
    const Case cases[] = {
        {UM_LOAD_PROGRESS, 4, 20, folder + " - Loading image 5 of 20 (20%)..."},
        {UM_LOAD_PROGRESS, 0, 1, folder + " - Loading image 1 of 1 (0%)..."},
        {UM_COUNT_BEGIN, 0, 0, folder + " - Counting image files..."},
        {UM_COUNT_PROGRESS, 0, 300, folder + " - Counting image files... 300"},
        {UM_CREATE_BEGIN, 0, 1, folder + " - Creating thumbnails for 1 image..."},
        {UM_CREATE_BEGIN, 0, 7, folder + " - Creating thumbnails for 7 images..."},
        {UM_BROWSE_LOAD_BEGIN, 0, LPARAM("C:\\First\\Thumbnail.zilo"),
         folder + " - Loading browse file 'C:\\First\\Thumbnail.zilo'..."},
        {UM_BROWSE_SAVE_BEGIN, 0, LPARAM("C:\\First\\Thumbnail.zilo"),
         folder + " - Saving browse file 'C:\\First\\Thumbnail.zilo'..."},
    };
    for (const Case &test : cases) {
        SendMessage(form->Handle(), test.message, test.wParam, test.lParam);
        EXPECT_EQ(form->StatusText(), test.status) << test.message;
    }
    // A load progress over nothing changes nothing.
    SendMessage(form->Handle(), UM_LOAD_PROGRESS, 0, 0);
    EXPECT_EQ(form->StatusText(), cases[std::size(cases) - 1].status);

    // UM_CREATE_BEGIN with a count of 0 brings back the idle status, which gives the folder's own
    // image count.
    SendMessage(form->Handle(), UM_CREATE_BEGIN, 0, 0);
    EXPECT_TRUE(form->StatusText().startsWith(folder + " - 2 images sorted by ")) << form->StatusText().toStdString();
    // A status hint replaces the whole text.
    form->SetStatusHint("Opens a folder");
    EXPECT_EQ(form->StatusText(), QStringLiteral("Opens a folder"));
}

// A failed save keeps the modified flag set. Its message box appears only after the message
// handler has returned.
TEST_F(BrowseFormTest, AFailedSaveLeavesTheFolderModifiedAndReportsAfterTheHandler)
{
    const CPath first = pictureFolder("First", 1);
    TBrowseForm1 *form = open(first, 1);
    form->TakeModified(false);
    // wParam 0 with the path in lParam is the save-end case that reports a failure here.
    SendMessage(form->Handle(), UM_BROWSE_SAVE_END, 0, LPARAM("C:\\First\\Thumbnail.zilo"));
    EXPECT_TRUE(boxes.empty()) << "no box inside the worker's message";
    EXPECT_TRUE(form->IsModified()) << "the next switch asks again";
    // ServeUntil runs the event loop until the deferred box has been shown.
    ASSERT_TRUE(ServeUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, std::vector<QString>{"Failed to save browse file 'C:\\First\\Thumbnail.zilo'"});
}

// A record that another window on the same folder already shows is not added a second time, and
// sending it does not mark the form modified.
TEST_F(BrowseFormTest, ASecondWindowOnTheFolderAddsNoRecordTwice)
{
    const CPath first = pictureFolder("First", 2);
    TBrowseForm1 *one = open(first, 2);
    TBrowseForm1 *two = open(first, 2);
    two->TakeModified(false);
    CThumbBitmap *record = one->ThumbBox->Thumbnail(0)->GetThumbBitmap();
    SendMessage(two->Handle(), UM_RECORD_ADDED, 0, LPARAM(record));
    EXPECT_EQ(two->ThumbBox->Count(), 2);
    EXPECT_FALSE(two->IsModified());
    EXPECT_EQ(one->ThumbBox->Count(), 2);
}

// A first screen waits for its slowest thumbnail: while the scan thread
// starts on the first one, the builder starts on the costliest in view.
TEST_F(BrowseFormTest, TheBuilderStartsOnTheCostliestThumbnailInView)
{
    // There are five small pictures and one large 2000 by 1500 picture, p999.jpg, which sorts
    // last.
    const CPath folder = pictureFolder("Mixed", 5);
    writeJpegFile("Mixed/p999.jpg", 2000, 1500);
    // Made beforehand, so that their builds are watched from the start.
    std::vector<CThumbBitmap *> records;   // one reference each
    BuildStartLog log;
    for (const char *name : {"p000.jpg", "p001.jpg", "p002.jpg", "p003.jpg", "p004.jpg", "p999.jpg"}) {
        records.push_back(new CThumbBitmap(CThumbBitmap::FromFile, folder.AppendFileName(name)));
        log.watch(records.back());
    }
    CThumbBitmap *large = records.back();
    // The log's gate on the first build start is keyed to the large record.
    log.holdFirstStartUntil(large);
    // The builder count is set to one for this test. It is restored on scope exit, even when an
    // assertion returns early.
    struct OneBuilder
    {
        const int saved = TScanThread::BuilderCount();
        OneBuilder() { TScanThread::SetBuilderCount(1); }
        ~OneBuilder() { TScanThread::SetBuilderCount(saved); }
    } oneBuilder;

    TBrowseForm1 *form = open(folder, 6);
    const std::vector<CThumbBitmap *> inView = form->ThumbBox->RecordsInView();
    EXPECT_NE(std::ranges::find(inView, large), inView.end()) << "the large one is in view";
    const std::vector<CThumbBitmap *> starts = log.starts();
    ASSERT_EQ(starts.size(), 6u);
    // The scan thread takes the first thumbnail, while the single builder starts on the large one
    // in view. Either of them can start first.
    EXPECT_TRUE(starts[0] == large || starts[1] == large);
    for (CThumbBitmap *record : records)
        record->Release();
}

// Every file is rounded up to whole clusters of bytesPerSector * sectorsPerCluster bytes. Drives
// whose free clusters hold the whole set are listed, joined by ", ".
TEST(CopyFitTest, CountsWholeClustersOnEachDrive)
{
    auto drive = [](char letter, uint32_t bytesPerSector, uint32_t sectorsPerCluster, uint32_t freeClusters) {
        CDrive made;
        made.letter = letter;
        made.exists = true;
        made.bytesPerSector = bytesPerSector;
        made.sectorsPerCluster = sectorsPerCluster;
        made.freeClusters = freeClusters;
        return made;
    };
    struct Case
    {
        std::vector<uint64_t> sizes;
        std::vector<CDrive> drives;
        const char *letters;
    };
    // With 512 * 8 = 4096-byte clusters, 4097 bytes needs 2 clusters and 4096 bytes needs 1. Two
    // 1-byte files need 2 clusters. Zero bytes fits even with no free clusters. E's 32768-byte
    // cluster holds 4097 bytes in one, while D's does not. A drive with zero sector size takes
    // nothing.
    const Case cases[] = {
        {{4097}, {drive('A', 512, 8, 2)}, "A"},
        {{4097}, {drive('A', 512, 8, 1)}, ""},
        {{4096}, {drive('A', 512, 8, 1)}, "A"},
        {{1, 1}, {drive('A', 512, 8, 1)}, ""},
        {{0}, {drive('C', 512, 8, 0)}, "C"},
        {{4097}, {drive('C', 512, 8, 2), drive('D', 512, 8, 1), drive('E', 4096, 8, 1)}, "C, E"},
        {{10}, {drive('F', 0, 0, 100)}, ""},
    };
    for (const Case &test : cases)
        EXPECT_STREQ(CopyFitDrives(test.sizes, test.drives).c_str(), test.letters);
}

} // namespace

namespace {

// Three switch sources are covered: the tree, Apply on typed text, and Up One Level. Each one is
// followed to the shown folder.
TEST_F(BrowseFormTest, TheTreeTheHistoryAndUpOneLevelSwitchFolders)
{
    const CPath first = pictureFolder("Top/First", 1);
    const CPath second = pictureFolder("Top/Second", 2);
    TBrowseForm1 *form = open(first, 1);
    form->TakeModified(false);

    form->DirTreeView->SetDirectory(second.ToAnsiString());
    ASSERT_TRUE(waitShown(form, second, 2)) << "a folder picked in the tree opens";
    form->TakeModified(false);

    // The typed path ends in a backslash, which Apply drops.
    form->HistoryCombo->setEditText(first.ToAnsiString() + u'\\');
    form->ApplyButton->click();
    ASSERT_TRUE(waitShown(form, first, 1)) << "Apply opens the typed folder, its backslash dropped";
    EXPECT_GE(form->HistoryCombo->findText(second.ToAnsiString()), 0) << "every folder shown joins the history";
    form->TakeModified(false);

    // WM_USER is not a message the window handles. Sending it must not disturb the form before the
    // next step.
    SendMessage(form->Handle(), WM_USER, 0, 0);   // unknown messages are ignored
    form->UpOneLevelToolClick();
    // Top holds only the two subfolders and no pictures, so the box shows 0 thumbnails.
    ASSERT_TRUE(waitShown(form, windows("Top"), 0));
}

// A window created with an empty path opens the folder its settings remember. If that folder is
// gone, a box names it and the program folder opens.
TEST_F(BrowseFormTest, AWindowWithoutAFolderOpensTheOneItsSettingsKeep)
{
    const CPath kept = pictureFolder("Kept", 1);
    {
        TBrowseForm1 *form = open(kept, 1);
        form->TakeModified(false);
        form->close();
        ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(waitShown(new TBrowseForm1(CPath()), kept, 1));
    for (TBrowseForm1 *form : coordinator->BrowseForms())
        form->TakeModified(false);
    // The list is copied because closing a form can change the coordinator's list during the loop.
    for (TBrowseForm1 *form : std::vector<TBrowseForm1 *>(coordinator->BrowseForms()))
        form->close();
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The remembered folder is removed, so the next window without a folder has to fall back.
    std::filesystem::remove_all(host("Kept"));
    TBrowseForm1 *fallback = new TBrowseForm1(CPath());
    ASSERT_TRUE(ServeUntil([&] { return !fallback->ShownFolder().IsEmpty(); }));
    EXPECT_EQ(fallback->ShownFolder(), CPath(CString(ProgramFolder().c_str())));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Folder '%1' does not exist").arg(kept.ToAnsiString())})
        << "the folder that is not there is named before the program folder opens";
}

// The box naming the missing start folder is already there right after construction. The program
// folder shows up later.
TEST_F(BrowseFormTest, AStartFolderThatIsNotThereIsNamedAndTheProgramFolderOpens)
{
    const CPath missing = windows("Gone\\Away");
    TBrowseForm1 *form = new TBrowseForm1(missing);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Folder '%1' does not exist").arg(missing.ToAnsiString())});
    ASSERT_TRUE(ServeUntil([&] { return !form->ShownFolder().IsEmpty(); }));
    EXPECT_EQ(form->ShownFolder(), CPath(CString(ProgramFolder().c_str())));
}

// As a user types in the Folder box and presses Apply.
TEST_F(BrowseFormTest, TheFolderBoxTakesHostPathsAndNamesAFolderThatIsNotThere)
{
    const CPath first = pictureFolder("First", 1);
    const CPath second = pictureFolder("My Pics", 2);
    TBrowseForm1 *form = open(first, 1);
    form->TakeModified(false);
    const auto apply = [form](const QString &typed) {
        form->HistoryCombo->setEditText(typed);
        form->ApplyButton->click();
    };

    // A host path with a trailing slash opens the folder. The history then shows its Windows path.
    apply(QString::fromStdString(host("My Pics")) + u'/');
    ASSERT_TRUE(waitShown(form, second, 2)) << "a host path opens its folder";
    EXPECT_EQ(form->HistoryCombo->currentText(), second.ToAnsiString()) << "and shows as a Windows path";
    EXPECT_TRUE(boxes.empty());
    form->TakeModified(false);

    const struct
    {
        QString typed;
        CPath named;
    } missing[] = {
        {QString::fromStdString(host("Nowhere")), windows("Nowhere")},
        {windows("Nowhere\\Else").ToAnsiString() + u'\\', windows("Nowhere\\Else")},
    };
    // For each missing path, one box is shown, no switch is requested, the shown folder stays and
    // the box colour changes.
    for (const auto &row : missing) {
        SCOPED_TRACE(row.typed.toStdString());
        boxes.clear();
        apply(row.typed);
        EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Folder '%1' does not exist").arg(row.named.ToAnsiString())});
        EXPECT_TRUE(form->Session().WantedFolder().IsEmpty());
        EXPECT_EQ(form->ShownFolder(), second);
        EXPECT_EQ(form->HistoryCombo->palette().color(QPalette::Base), QColor(0xDC, 0xDC, 0xFF));
    }
}

// The default split, the splitter drags and the window size are saved when the window closes and
// restored by the next window.
TEST_F(BrowseFormTest, TheLayoutAndTheSplittersAreKeptInTheSettings)
{
    const CPath first = pictureFolder("First", 0);
    TBrowseForm1 *form = open(first, 0);
    form->resize(800, 600);
    QCoreApplication::processEvents();
    const QRect tree = form->DirTreeView->geometry();
    EXPECT_EQ(form->LeftPanel->width(), 200) << "the default split";
    // The tree takes 800/1000 of the left panel's height, in integer pixels. For example, a
    // 500-pixel panel gives a 400-pixel tree.
    EXPECT_EQ(tree.height(), form->LeftPanel->height() * 800 / 1000);
    // The right panel starts just past the splitter and reaches the last client pixel.
    EXPECT_EQ(form->RightPanel->geometry().left(), form->HSplitter->geometry().right() + 1);
    EXPECT_EQ(form->RightPanel->geometry().right(), form->ClientPanel->width() - 1);

    // Dragging the splitters as a hand would.
    auto drag = [](QWidget *splitter, QPoint by) {
        const QPoint from = splitter->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, from, splitter->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(splitter, &press);
        QMouseEvent move(QEvent::MouseMove, from + by, splitter->mapToGlobal(from + by), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(splitter, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, from + by, splitter->mapToGlobal(from + by), Qt::LeftButton, {}, {});
        QCoreApplication::sendEvent(splitter, &release);
    };
    // Dragging 60 to the right widens the 200-pixel default to 260.
    drag(form->HSplitter, QPoint(60, 0));
    EXPECT_EQ(form->LeftPanel->width(), 260);
    drag(form->VSplitter, QPoint(0, -100));
    EXPECT_EQ(form->DirTreeView->height(), tree.height() - 100);
    // Dragging -1000 is clamped to 0.
    drag(form->HSplitter, QPoint(-1000, 0));
    EXPECT_EQ(form->LeftPanel->width(), 0) << "the split stops at the window's edge";
    // Dragging 250 from 0 leaves 250, which is the width the next window must restore.
    drag(form->HSplitter, QPoint(250, 0));
    const int treeHeight = form->DirTreeView->height();
    const int panelHeight = form->LeftPanel->height();

    form->close();
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TBrowseForm1 *again = open(first, 0);
    again->resize(800, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(again->LeftPanel->width(), 250);
    // The tree's share of the panel is restored in proportion, within one pixel for rounding.
    EXPECT_NEAR(again->DirTreeView->height(), treeHeight * again->LeftPanel->height() / panelHeight, 1);
    EXPECT_EQ(again->size(), QSize(800, 600));
}

// New Browser opens a window with an empty folder: the one its own settings
// keep, the program folder for a window never seen before.
TEST_F(BrowseFormTest, ANewBrowserCascadesFromTheWindowsBeforeIt)
{
    const CPath first = pictureFolder("First", 1);
    TBrowseForm1 *form = open(first, 1);
    form->NewWindow1Click();
    ASSERT_EQ(coordinator->BrowseForms().size(), 2u);
    TBrowseForm1 *second = coordinator->BrowseForms().back();
    second->NewWindow1Click();
    ASSERT_EQ(coordinator->BrowseForms().size(), 3u);
    TBrowseForm1 *third = coordinator->BrowseForms().back();

    // Each new window is offset by one caption height, both right and down, from the window before
    // it.
    const int step = GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(second->pos(), form->pos() + QPoint(step, step)) << "never exactly on top of the first";
    EXPECT_EQ(third->pos(), form->pos() + QPoint(2 * step, 2 * step));
    EXPECT_EQ(second->size(), form->size());
    const CPath program(CString(ProgramFolder().c_str()));
    // Windows with no remembered folder open the program folder.
    EXPECT_TRUE(ServeUntil([&] { return second->ShownFolder() == program && third->ShownFolder() == program; }));
}

TEST_F(BrowseFormTest, AnEmptyFolderLeavesTheProgressBarEmptyAndStill)
{
    const CPath empty = pictureFolder("Empty", 0);
    TBrowseForm1 *form = open(empty, 0);
    ASSERT_TRUE(ServeUntil([&] { return form->StatusText().contains(QStringLiteral("0 images")); }));
    // A QProgressBar whose minimum and maximum are equal shows the busy animation, so the range
    // must not be empty here.
    EXPECT_GT(form->ProgressBar->maximum(), form->ProgressBar->minimum()) << "not the busy bar";
    EXPECT_EQ(form->ProgressBar->value(), form->ProgressBar->minimum());
}

// The title carries the load progress only while the window is minimised. It returns to plain
// after the load ends.
TEST_F(BrowseFormTest, TheTitleShowsTheProgressOnlyWhileMinimised)
{
    const CPath first = pictureFolder("First", 0);
    TBrowseForm1 *form = open(first, 0);
    const QString title = first.ToAnsiString() + QString::fromUtf8(CaptionSuffix);
    // Not minimised yet, so the title is unchanged.
    SendMessage(form->Handle(), UM_LOAD_PROGRESS, 4, 20);
    EXPECT_EQ(form->windowTitle(), title);

    form->showMinimized();
    ASSERT_TRUE(ServeUntil([&] { return form->isMinimized(); }));
    SendMessage(form->Handle(), UM_LOAD_PROGRESS, 4, 20);
    // Minimised, the progress 4 of 20 becomes "20% - <folder> - 5 of 20" ahead of the caption
    // suffix.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("20% - %1 - 5 of 20%2").arg(first.ToAnsiString(), QString::fromUtf8(CaptionSuffix)));
    SendMessage(form->Handle(), UM_LOADER_END, 0, 0);
    EXPECT_TRUE(ServeUntil([&] { return form->windowTitle() == title; })) << "after the pause at the end";
}

TEST_F(BrowseFormTest, AtTheEndOfALoadTheFullBarStaysAMomentWhileTheWindowAnswers)
{
    const CPath first = pictureFolder("First", 2);
    TBrowseForm1 *form = open(first, 2);
    const QString idle = first.ToAnsiString() + " - 2 images sorted by ";
    // The wait lets the open's own load end first, so its reset cannot interfere with the bar
    // below.
    ASSERT_TRUE(ServeUntil([&] { return form->StatusText().startsWith(idle); })) << "the load's own end is over";
    // The total is 4 and four records load, so the bar reaches 4.
    SendMessage(form->Handle(), UM_LOAD_BEGIN, 0, 4);
    for (int record = 0; record < 4; ++record)
        SendMessage(form->Handle(), UM_RECORD_LOADED, 0, 0);
    SendMessage(form->Handle(), UM_LOAD_PROGRESS, 3, 4);
    const QString loading = form->StatusText();
    ASSERT_EQ(form->ProgressBar->value(), 4);

    // At the loader's end, the full bar and the loading status are held for a moment before the
    // reset.
    SendMessage(form->Handle(), UM_LOADER_END, 0, 0);
    EXPECT_EQ(form->ProgressBar->value(), 4) << "the end is shown for a moment";
    EXPECT_EQ(form->StatusText(), loading);
    int barMeanwhile = -1;
    // A zero-delay timer runs only if the event loop keeps serving during the hold. It proves the
    // window stays responsive.
    QTimer::singleShot(0, form, [&] { barMeanwhile = form->ProgressBar->value(); });
    ASSERT_TRUE(ServeUntil([&] { return form->ProgressBar->value() == 0; }));
    EXPECT_EQ(barMeanwhile, 4) << "the window answered while the end was shown";
    // After the hold, the idle status returns.
    EXPECT_TRUE(form->StatusText().startsWith(idle)) << form->StatusText().toStdString();
}

// Info replaces the thumbnail box with a page whose label names the imaging library. Its back
// button restores the box.
TEST_F(BrowseFormTest, TheInformationPageTakesThePlaceOfTheThumbnails)
{
    const CPath first = pictureFolder("First", 1);
    TBrowseForm1 *form = open(first, 1);
    form->Info1Click();
    auto *page = form->findChild<QWidget *>("InfoPage");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(form->ThumbBox->isVisible());
    EXPECT_TRUE(form->findChild<QLabel *>("InfoLabel")->text().startsWith("Using imaging library "));
    form->findChild<QPushButton *>("InfoBackButton")->click();
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(form->ThumbBox->isVisible());
}

} // namespace

namespace {

// Removing a picture from disk while its folder is open removes its thumbnail once the file
// watcher reports the change.
TEST_F(BrowseFormTest, APictureDeletedWhileTheFolderIsOpenLeavesTheBox)
{
    const CPath first = pictureFolder("First", 3);
    TBrowseForm1 *form = open(first, 3);
    std::filesystem::remove(host("First/p001.jpg"));
    ASSERT_TRUE(ServeUntil([&] { return form->ThumbBox->Count() == 2; })) << "the watcher's change updates the box";
    for (int index = 0; index < form->ThumbBox->Count(); ++index)
        EXPECT_NE(form->ThumbBox->Thumbnail(index)->GetThumbBitmap()->GetHandler().GetName(), CPath("p001.jpg"));
}

TEST_F(BrowseFormTest, PicturesAddedWhileTheFolderWasClosedAppearWhenItOpens)
{
    const CPath first = pictureFolder("First", 2);
    TBrowseForm1 *form = open(first, 2);
    form->Session().Options()->SetInt(TFolderOptions::AutoSave, 1);
    form->close();
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(browseFileRecords(first), 2);
    // The thumbnail cache is emptied, so the reopened folder takes its records from the browse
    // file rather than from memory.
    ThumbBitmapCache.Purge(true);

    writeJpegFile("First/p100.jpg", 64, 48);
    TBrowseForm1 *again = open(first, 3);
    // The picture written after the save is missing from the browse file, so the reopened folder
    // is modified.
    EXPECT_TRUE(again->IsModified()) << "the new picture is not in the browse file yet";
    // The expected total is the sum of the sizes of all three files on disk, including the two
    // records that came from the browse file.
    int64_t bytes = 0;
    for (const char *name : {"First/p000.jpg", "First/p001.jpg", "First/p100.jpg"})
        bytes += int64_t(std::filesystem::file_size(host(name)));
    EXPECT_TRUE(ServeUntil([&] { return again->ThumbBox->GetTotalFileSize() == bytes; }))
        << "the pictures read from the browse file count their sizes too: " << again->ThumbBox->GetTotalFileSize();
}

} // namespace

namespace {

TEST_F(BrowseFormTest, ReloadBuildsEveryThumbnailAgainAndUpdateOnlyWhatChanged)
{
    const CPath first = pictureFolder("First", 3);
    TBrowseForm1 *form = open(first, 3);
    // A rescan is done when the context has no rescan request pending and nothing is loading.
    auto rescanDone = [&] {
        return ServeUntil([&] { return !form->Session().Context()->GetRescanRequest() && !form->IsLoading(); });
    };
    form->TakeModified(false);
    // Update(false) on an unchanged folder leaves the flag clear. Reload, by contrast, builds
    // every thumbnail again and sets it.
    form->Update(false);
    ASSERT_TRUE(rescanDone());
    EXPECT_FALSE(form->IsModified()) << "nothing changed on disk";

    form->Reload();
    ASSERT_TRUE(rescanDone());
    EXPECT_TRUE(ServeUntil([&] { return form->IsModified(); })) << "every thumbnail was built again";
    EXPECT_EQ(form->ThumbBox->Count(), 3);
}

TEST_F(BrowseFormTest, TheSortOrderOfTheFolderReordersTheThumbnailsAndKeepsTheSelection)
{
    const CPath first = pictureFolder("First", 3);
    TBrowseForm1 *form = open(first, 3);
    auto names = [&] {
        std::vector<std::string> found;
        for (int index = 0; index < form->ThumbBox->Count(); ++index)
            found.push_back(form->ThumbBox->Thumbnail(index)->GetThumbBitmap()->GetHandler().GetName().c_str());
        return found;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"p000.jpg", "p001.jpg", "p002.jpg"}));
    form->ThumbBox->Thumbnail(0)->SetSelected(true);
    form->TakeModified(false);

    // Sorting by file name with direction 1 gives the descending order shown in the status.
    form->Session().Options()->SetInt(TFolderOptions::SortProperty, CThumbSort::FileName);
    form->Session().Options()->SetInt(TFolderOptions::SortDirection, 1);
    form->ApplySortOrder();
    EXPECT_EQ(names(), (std::vector<std::string>{"p002.jpg", "p001.jpg", "p000.jpg"}));
    // p000 was selected at index 0. After reordering it sits at index 2 and keeps its selection.
    EXPECT_TRUE(form->ThumbBox->Thumbnail(2)->Selected()) << "the selection follows its picture";
    EXPECT_FALSE(form->ThumbBox->Thumbnail(0)->Selected());
    EXPECT_TRUE(form->IsModified());
    EXPECT_TRUE(form->StatusText().contains(QStringLiteral(" - 3 images sorted by file name descending - ")))
        << form->StatusText().toStdString();
}

} // namespace

namespace {

TEST_F(BrowseFormTest, ADamagedBrowseFileIsReportedOnceAfterItsMessage)
{
    const CPath first = pictureFolder("First", 0);
    // The file holds plain words instead of browse data, so its load fails.
    writeFile("First/Thumbnail.zilo", QByteArray("not a browse file at all, only some words"));
    TBrowseForm1 *form = open(first, 0);
    ASSERT_TRUE(ServeUntil([&] { return !boxes.empty(); }));
    // The remaining events are served after the first box, so a second report would be counted
    // too.
    QCoreApplication::processEvents();
    const QString text = QStringLiteral("Failed to load browse file '%1\\Thumbnail.zilo'").arg(first.ToAnsiString());
    // The text appears exactly once. On failure, the first box is printed.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), text), 1) << boxes.front().toStdString();
    // After the failed load, the empty folder's status reports 0 images.
    EXPECT_TRUE(ServeUntil([&] { return form->StatusText().contains(" - 0 images "); }))
        << form->StatusText().toStdString();
}

} // namespace
