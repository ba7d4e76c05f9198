/*
 * Tests for the batch window and its log. Each test writes photos under disc/ in the host test
 * folder and reaches them through the D: path it passes. It shows a form, adds a folder with
 * ScanVolume and waits for the add to end, then starts the engine and pumps Qt events until the
 * run ends. It checks log lines, tree marks, the caption and the buttons. Several tests pause the
 * engine and send the window's user messages by hand with SendMessage, reaching states that a real
 * run would only hit by timing. MessageBoxScript records message boxes and answers them, and
 * ModalScript drives the file dialogs.
 */
#include "BatchTestSupport.h"
#include "../lib/AviTestSupport.h"
#include "../windows/ModalScript.h"

#include <lib/ProductInfo.h>
#include <Source/engine/UserMessages.h>
#include <Source/tools/BatchForm.h>
#include <Source/tools/BatchLog.h>
#include <Source/tools/BatchState.h>
#include <lib/controls/AnimControl.h>
#include <platform/Menus.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

class BatchFormTest : public BatchTest
{
protected:
    // Lets the window's timers and the engine's messages run until done holds.
    template <typename Done>
    static bool runUntil(Done done)
    {
        // The clock bounds the wait: after 60000 ms it returns false, so the caller's ASSERT fails
        // instead of the test hanging.
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 60000)
                return false;
            // Each turn handles pending events for up to 10 ms, then checks done again.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    static void add(TBatchForm1 &form, const char *folder, bool recursive)
    {
        // ScanVolume only starts the add, which goes on in slices, so the helper waits for
        // IsAdding to turn false. An ASSERT failing in this void helper returns only from the
        // helper, and the test goes on.
        form.ScanVolume(CPath(folder), recursive);
        ASSERT_TRUE(runUntil([&] { return !form.IsAdding(); }));
    }

    static QStringList logLines(const TBatchForm1 &form)
    {
        QStringList lines;
        for (const QString &line : form.RichEdit1->toPlainText().split(u'\n'))
            lines << line.mid(line.indexOf(u' ') + 1);   // without the time
        return lines;
    }

    static QStringList recentCaptions(const TBatchForm1 &form)
    {
        QStringList captions;
        TMenuItem *file = form.File1.get();
        // Walks the File menu from the item after RecentMarker to the first "-" separator or the
        // menu's end. It collects each item's Hint, which holds the full path, rather than its
        // caption.
        for (int i = form.RecentMarker->MenuIndex() + 1; i < file->Count() && file->Items(i)->Caption() != "-"; ++i)
            captions << file->Items(i)->Hint();
        return captions;
    }
};

TEST_F(BatchFormTest, AddingTheSameTreeTwiceSaysThatNoNewImagesWereAdded)
{
    writePhotos("disc/Trip/Day1", 3);
    writePhotos("disc/Trip/Day2", 2);
    TBatchForm1 form;
    form.show();
    {
        MessageBoxScript boxes;
        add(form, "D:\\Trip", true);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // Day1 with 3 photos and Day2 with 2 give 5 images in 2 folders.
    EXPECT_EQ(form.StatusBar1Panel0->text(), "Total: 5 images in 2 folders");
    EXPECT_TRUE(form.Button1->isEnabled());
    MessageBoxScript boxes;
    add(form, "D:\\Trip", true);
    // The second add of the same tree finds nothing new: one box, and the total stays at 5.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "No new images were added");
    EXPECT_EQ(form.TreeView->ImageTotal(), 5);
}

TEST_F(BatchFormTest, StopAddingCanBePressedWhileATreeIsAddedAndEndsTheAdd)
{
    // 60 folders of 30 photos make 1800 files, enough that the add is still going after its first
    // slice.
    for (int folder = 0; folder < 60; ++folder)
        writePhotos("disc/Tree/F" + std::to_string(folder), 30);
    TBatchForm1 form;
    form.show();
    form.ScanVolume(CPath("D:\\Tree"), true);
    // True right after the call: the add does not finish inside ScanVolume.
    ASSERT_TRUE(form.IsAdding());
    QAction *stop = form.StopAdding1;
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(form.Add1->isEnabled());
    EXPECT_FALSE(form.Button1->isEnabled());
    // The window answers between slices: the press is taken while adding.
    ASSERT_TRUE(runUntil([&] { return form.TreeView->ImageTotal() > 0; }));
    ASSERT_TRUE(form.IsAdding());
    MessageBoxScript boxes;
    stop->trigger();
    // The action is disabled on the first trigger, so a second press does nothing.
    EXPECT_FALSE(stop->isEnabled()) << "pressed once";
    ASSERT_TRUE(runUntil([&] { return !form.IsAdding(); }));
    // Fewer than all 1800 images show that the stop cut the add short.
    EXPECT_LT(form.TreeView->ImageTotal(), 1800);
    EXPECT_TRUE(boxes.boxes().empty()) << "a stopped add is no empty add";
}

TEST_F(BatchFormTest, ARunBuildsEveryFolderLogsItAndMarksEveryFile)
{
    writePhotos("disc/Trip/Day1", 3);
    writePhotos("disc/Trip/Day2", 2);
    TBatchForm1 form;
    form.show();
    add(form, "D:\\Trip", true);
    form.StartEngine();
    ASSERT_TRUE(form.IsRunning());
    EXPECT_TRUE(form.windowTitle().startsWith("Batch Engine - ")) << form.windowTitle().toStdString();
    ASSERT_TRUE(runUntil([&] { return !form.IsRunning(); }));
    const QStringList lines = logLines(form);
    EXPECT_TRUE(lines.contains("Folder 'D:\\Trip\\Day1' begins"));
    EXPECT_TRUE(lines.contains("Loaded OK - 'D:\\Trip\\Day2\\p1.jpg'"));
    EXPECT_TRUE(lines.contains("3 new thumbnails were created"));
    EXPECT_TRUE(lines.contains("Folder 'D:\\Trip\\Day2' completed"));
    EXPECT_EQ(lines.last(), "End of Run");
    EXPECT_TRUE(HostFileExists(host("disc/Trip/Day1/Thumbnail.zilo")));
    EXPECT_TRUE(HostFileExists(host("disc/Trip/Day2/Thumbnail.zilo")));
    // Top item 0 is Trip. child(0) is Day1 and its child(2) is Day1's third file;
    // child(1)->child(0) is Day2's first file.
    for (QTreeWidgetItem *file : {form.TreeView->topLevelItem(0)->child(0)->child(2),
                                  form.TreeView->topLevelItem(0)->child(1)->child(0)})
        EXPECT_EQ(TBatchWorkList::ImageOf(file), biLoaded);
    // After the run the percentage leaves the title, which names no state file because none was
    // saved.
    EXPECT_EQ(form.windowTitle().toStdString(), std::string("Batch Engine (Untitled)") + CaptionSuffix);
    EXPECT_TRUE(form.SaveLog1->isEnabled());

    // A second run covers every file again, from the browse files now.
    form.RichEdit1->ClearLog();
    // This run finds the Thumbnail.zilo files that the first run wrote and loads them.
    form.StartEngine();
    ASSERT_TRUE(runUntil([&] { return !form.IsRunning(); }));
    EXPECT_TRUE(logLines(form).contains("Loading browse file 'D:\\Trip\\Day1\\Thumbnail.zilo'..."));
    EXPECT_TRUE(logLines(form).contains("No new thumbnails were created"));
}

// The log never says a thumbnail was created that it called cached.
TEST_F(BatchFormTest, ARerunThatIgnoresBrowseFilesCountsOnlyTheThumbnailsItBuilt)
{
    writePhotos("disc/Trip", 3);
    TBatchForm1 form;
    form.show();
    add(form, "D:\\Trip", false);
    form.StartEngine();
    ASSERT_TRUE(runUntil([&] { return !form.IsRunning(); }));
    EXPECT_TRUE(logLines(form).contains("3 new thumbnails were created"));

    // The cache holds the three built: the rerun finds them there.
    form.RichEdit1->ClearLog();
    // With Ignore1 checked the browse files are passed over, and the three thumbnails come from
    // the cache instead.
    form.Ignore1->setChecked(true);
    form.StartEngine();
    ASSERT_TRUE(runUntil([&] { return !form.IsRunning(); }));
    const QStringList lines = logLines(form);
    EXPECT_EQ(lines.filter(QRegularExpression("^Already cached - ")).size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("No new thumbnails were created")) << lines.join('\n').toStdString();
    // The pattern matches both "1 new thumbnail was created" and "N new thumbnails were created",
    // so no count line of either form is written.
    EXPECT_TRUE(lines.filter(QRegularExpression("^\\d+ new thumbnails? w(as|ere) created$")).isEmpty());
    EXPECT_TRUE(lines.contains("Saved OK - Browse file 'D:\\Trip\\Thumbnail.zilo'")) << "the browse file is written anew";
}

TEST_F(BatchFormTest, AStoppedRunLogsTheFolderItWasInAsAborted)
{
    writePhotos("disc/Trip", 2);
    TBatchForm1 form;
    form.show();
    add(form, "D:\\Trip", false);
    form.StartEngine();
    // With the engine paused, nothing it sends is handled before the stop. The folder's begin is
    // then delivered directly, with lParam pointing at the path string.
    form.Button2Click();   // the engine rests; the folder's begin is given by hand
    SendMessage(form.Handle(), UM_FOLDER_BEGIN, 0, reinterpret_cast<LPARAM>("D:\\Trip"));
    form.Button1Click();
    // 50 turns of up to 10 ms let any queued message arrive, so a second aborted line would show.
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QStringList lines = logLines(form);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{"Folder 'D:\\Trip' aborted", "** Run Aborted **"}))
        << lines.join('\n').toStdString();
    // The folder's aborted line appears once, just before the run's aborted line.
    EXPECT_EQ(lines.count("Folder 'D:\\Trip' aborted"), 1);
}

TEST_F(BatchFormTest, PauseIsUsableInARunAfterAStopDuringABrowseFileSave)
{
    writePhotos("disc/Trip", 2);
    TBatchForm1 form;
    form.show();
    add(form, "D:\\Trip", false);
    // A save began; the stop kept its end from arriving.
    SendMessage(form.Handle(), UM_BROWSE_SAVE_BEGIN, 0, 0);
    form.StartEngine();
    ASSERT_TRUE(form.IsRunning());
    EXPECT_TRUE(form.Button2->isEnabled());
    // Pause stays enabled despite the unmatched save begin; its text then toggles between Pause
    // and Resume while Stop keeps its text.
    EXPECT_EQ(form.Button2->text(), "&Pause");
    form.Button2Click();
    EXPECT_EQ(form.Button2->text(), "&Resume");
    EXPECT_EQ(form.Button1->text(), "&Stop");
    form.Button2Click();
    ASSERT_TRUE(runUntil([&] { return !form.IsRunning(); }));
}

TEST_F(BatchFormTest, TheCaptionStopsAtAHundredPercentWhenMoreRecordsArriveThanTheRunListed)
{
    writePhotos("disc/Trip", 2);
    TBatchForm1 form;
    form.show();
    add(form, "D:\\Trip", false);
    form.StartEngine();
    form.Button2Click();   // the engine waits; what it sent waits for the window's loop
    // lParam 2 is the number of files the run listed. The three records read afterwards exceed it,
    // which would be 150%, and the caption stops at 100%.
    SendMessage(form.Handle(), UM_RUN_BEGIN, 0, 2);
    // A browse file of the folder holds records of three files.
    for (int i = 0; i < 3; ++i)
        SendMessage(form.Handle(), UM_BROWSE_RECORD_READ, 0, 0);
    // Refreshes the caption at once instead of waiting for the window's timer.
    form.UpdateEngineControls();
    EXPECT_EQ(form.windowTitle().toStdString(), std::string("Batch Engine - 100%") + CaptionSuffix);
    // The run is stopped before the form goes out of scope.
    form.StopEngine();
}

TEST_F(BatchFormTest, StoppingARunEndsItAndTheWindowRefusesToCloseWhileItRuns)
{
    writePhotos("disc/Trip", 2);
    TBatchForm1 form;
    form.show();
    add(form, "D:\\Trip", false);
    form.StartEngine();
    form.Button2Click();   // paused, so that it is still running when closed
    {
        MessageBoxScript boxes;
        // close returns false while the paused run is active, and a box explains why.
        EXPECT_FALSE(form.close());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "The Batch Engine is active. Please stop it before closing the window.");
        EXPECT_TRUE(form.isVisible());
    }
    form.Button1Click();
    EXPECT_FALSE(form.IsRunning());
    // Nothing more comes from the stopped engine: the log ends with the stop.
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Pumping events first shows that nothing from the stopped engine lands after the abort line.
    EXPECT_EQ(logLines(form).last(), "** Run Aborted **");
    EXPECT_EQ(logLines(form).count("** Run Aborted **"), 1);
    EXPECT_TRUE(form.close());
}

TEST_F(BatchFormTest, TheAudioAnswerFollowsTheBoxAsItIsWhenAsked)
{
    TBatchForm1 form;
    form.show();
    form.AudioCheckBox->setChecked(true);
    // The answer is read from the box at the moment of the query: 1 when checked, 0 when not.
    EXPECT_EQ(SendMessage(form.Handle(), UM_QUERY_AUDIO_FEEDBACK, 0, 0), 1);
    form.AudioCheckBox->setChecked(false);
    EXPECT_EQ(SendMessage(form.Handle(), UM_QUERY_AUDIO_FEEDBACK, 0, 0), 0);
}

// However narrow the window is made, the row of the clip, the box and the
// buttons keeps them apart.
TEST_F(BatchFormTest, TheButtonRowNeverCrowdsTheAudioBox)
{
    TBatchForm1 form;
    // A width of 300 forces the button row to its narrowest.
    form.resize(300, form.height());
    form.show();
    // Lets the layout place the widgets before their geometry is read.
    QCoreApplication::processEvents();
    // Strictly less: the box's right edge stays left of the first button.
    EXPECT_LT(form.AudioCheckBox->geometry().right(), form.Button1->geometry().left());
    EXPECT_GE(form.AudioCheckBox->width(), form.AudioCheckBox->sizeHint().width());
}

TEST_F(BatchFormTest, TheRecentListDropsTheNinthAndMovesAReopenedOneToTheTop)
{
    writePhotos("disc/Trip", 1);
    TBatchForm1 form;
    form.show();
    add(form, "D:\\Trip", false);
    QStringList paths;
    // Nine saves against a list of eight: the list holds paths[8] down to paths[1], newest first,
    // and paths[0] is dropped.
    for (int i = 0; i < 9; ++i) {
        paths << QStringLiteral("C:\\state%1.zile").arg(i);
        form.SaveState(paths.last());
    }
    QStringList expected = paths.mid(1);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(recentCaptions(form), expected);

    // Chosen from the menu: the menu is built anew under the item chosen.
    TMenuItem *file = form.File1.get();
    // expected is paths 8,7,6,5,4,3,2,1, so paths[4] sits at index 4, the fifth item after the
    // marker.
    TMenuItem *fifth = file->Items(form.RecentMarker->MenuIndex() + 1 + int(expected.indexOf(paths[4])));
    ASSERT_EQ(fifth->Hint(), paths[4]);
    // Emptying the tree first makes a total of 1 proof that the chosen file was loaded.
    form.TreeView->RemoveAll();
    fifth->Action()->trigger();
    ASSERT_TRUE(runUntil([&] { return form.TreeView->ImageTotal() == 1; }));
    expected.removeAll(paths[4]);
    expected.prepend(paths[4]);
    // The reopened path moves to the top: 4,8,7,6,5,3,2,1.
    EXPECT_EQ(recentCaptions(form), expected);
    EXPECT_EQ(form.TreeView->ImageTotal(), 1);
    // Kept across windows.
    TBatchForm1 again;
    // A new form that was never shown reads the same list, so the list is kept outside each
    // window.
    EXPECT_EQ(recentCaptions(again), expected);
}

TEST_F(BatchFormTest, AFailedLoadGoesBackToUntitledSoThatSaveCannotOverwriteTheFile)
{
    writePhotos("disc/Trip", 2);
    TBatchForm1 form;
    form.show();
    add(form, "D:\\Trip", false);
    form.SaveState("C:\\work.zile");
    const QByteArray whole = ReadHostFile(host("work.zile"));
    // Cutting the last three bytes leaves a state file that cannot be fully read.
    WriteHostFile(host("work.zile"), whole.left(whole.size() - 3));
    MessageBoxScript boxes;
    form.LoadState("C:\\work.zile");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(form.TreeView->ImageTotal(), 2) << "what was read stays";
    // The state path goes back to Untitled.zile, so a later Save cannot write over the damaged
    // file.
    EXPECT_TRUE(form.StateFilePath().endsWith("Untitled.zile"));
    EXPECT_EQ(form.windowTitle().toStdString(), std::string("Batch Engine (Untitled)") + CaptionSuffix);
}

TEST_F(BatchFormTest, AStateFileNameGetsItsExtensionOnce)
{
    EXPECT_EQ(TBatchForm1::WithStateExtension("C:\\work"), "C:\\work.zile");
    // The extension check ignores case. Any other extension, such as .txt, gets .zile added after
    // it.
    EXPECT_EQ(TBatchForm1::WithStateExtension("C:\\work.ZILE"), "C:\\work.ZILE");
    EXPECT_EQ(TBatchForm1::WithStateExtension("C:\\work.txt"), "C:\\work.txt.zile");
}

// A name typed without its extension means the state file: the save dialog
// asks before replacing it, and the open dialog finds it.
TEST_F(BatchFormTest, TheStateDialogsTakeANameTypedWithoutItsExtensionForTheStateFile)
{
    writePhotos("disc/Trip", 2);
    TBatchForm1 form;
    form.show();
    add(form, "D:\\Trip", false);
    form.SaveState("C:\\trip.zile");
    const QByteArray saved = ReadHostFile(host("trip.zile"));
    const auto typeTrip = [](QDialog &dialog) {
        // Types the host path without an extension into the file dialog's name field.
        dialog.findChild<QLineEdit *>("fileNameEdit")->setText(QString::fromStdString(TestHostFolder() + "/trip"));
        dialog.accept();   // as OK does
    };
    form.TreeView->RemoveAll();
    {
        // IDNO answers the replace prompt, and the dialog stays open until the script rejects it.
        MessageBoxScript boxes({IDNO});
        // After No the dialog stays open: the user then cancels it.
        ModalScript script({[&](QDialog &dialog) {
            typeTrip(dialog);
            dialog.reject();
        }});
        form.SaveAs1Click();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, TestWindowsPath("trip.zile") + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(ReadHostFile(host("trip.zile")), saved) << "No leaves the file as it was";
        // No file named trip without an extension was written.
        EXPECT_FALSE(HostFileExists(host("trip")));
    }
    {
        MessageBoxScript boxes;
        ModalScript script({typeTrip});
        form.Open1Click();
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(form.StateFilePath(), TestWindowsPath("trip.zile"));
        EXPECT_EQ(form.TreeView->ImageTotal(), 2);
    }
}

TEST_F(BatchFormTest, TheClipPlaysWhileARunIsActiveAndAMissingOrDamagedClipOnlyCostsTheAnimation)
{
    writePhotos("disc/Trip", 2);
    struct Case
    {
        const char *name;
        // An empty value means a valid pattern clip is written, and "-" means the file is left
        // missing.
        QByteArray bytes;   // empty: the pattern clip; "-": no file
        bool plays;
    };
    QByteArray garbage(4096, '\x5A');
    // Filler bytes behind a RIFF signature make a file that starts like a clip but is not one.
    garbage.replace(0, 4, "RIFF");
    const Case cases[] = {{"good clip", {}, true}, {"no clip", "-", false}, {"damaged clip", garbage, false}};
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Removing the clip first keeps one case's file from carrying into the next.
        std::filesystem::remove(TestHostFolder() + "/Program/Engine.avi");
        if (entry.bytes.isEmpty())
            WritePatternMovie("Program/Engine.avi", 16, 16, 4);
        else if (entry.bytes != "-")
            WriteHostFile(TestHostFolder() + "/Program/Engine.avi", entry.bytes);
        TBatchForm1 form;
        form.show();
        add(form, "D:\\Trip", false);
        EXPECT_FALSE(form.Animate1->IsPlaying());
        form.StartEngine();
        ASSERT_TRUE(form.IsRunning());
        // Only the good clip plays. A missing or damaged clip still lets the run start.
        EXPECT_EQ(form.Animate1->IsPlaying(), entry.plays);
        form.Button2Click();
        // Pausing stops the clip and resuming restarts it. When the run ends, the clip stops.
        EXPECT_FALSE(form.Animate1->IsPlaying()) << "paused";
        form.Button2Click();
        EXPECT_EQ(form.Animate1->IsPlaying(), entry.plays);
        ASSERT_TRUE(runUntil([&] { return !form.IsRunning(); }));
        EXPECT_FALSE(form.Animate1->IsPlaying());
    }
}

// A name that holds a line break of any kind stays on its own line.
TEST(BatchLogTest, NoCharacterOfANameStartsALineOfItsOwn)
{
    const struct
    {
        const char *name;
        char16_t breaker;
    } cases[] = {
        {"line feed", u'\n'},           {"carriage return", u'\r'}, {"vertical tab", u'\v'},
        {"form feed", u'\f'},           {"delete", u'\x7f'},        {"next line", u'\x85'},
        {"C1 control", u'\x9b'},        {"line separator", u'\u2028'}, {"paragraph separator", u'\u2029'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TBatchLog log;
        // A quoted name holding a break followed by "End of Run". If the break started a line, the
        // log would end in a line that mimics the end marker.
        log.AppendLogLine(QStringLiteral("Loaded OK - 'a%1End of Run'").arg(QChar(c.breaker)));
        const QStringList lines = log.toPlainText().split(u'\n');
        ASSERT_EQ(lines.size(), 1);
        // The breaker becomes a single space, and the line keeps its time prefix.
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Loaded OK - 'a End of Run'"))) << lines[0].toStdString();
        // The text document also holds one block, so no paragraph break was inserted either.
        EXPECT_EQ(log.document()->blockCount(), 1);
    }
    // Letters beyond ASCII stay as they are.
    TBatchLog log;
    // Characters outside ASCII pass through unchanged.
    log.AppendLogLine(QStringLiteral("caf\u00e9 \u65e5\u672c"));
    EXPECT_TRUE(log.toPlainText().endsWith(QStringLiteral(" caf\u00e9 \u65e5\u672c")));
}

TEST(BatchLogTest, LinesHoldNoControlCharactersAndTheOldestGoPastTheCap)
{
    TBatchLog log;
    log.AppendLogLine("a\tb\nc");
    // The tab and the line feed each become a space.
    EXPECT_TRUE(log.toPlainText().endsWith(" a b c"));
    const QString long_(1000, u'x');
    // 300 lines of over 1000 characters each push the log past its cap.
    for (int i = 0; i < 300; ++i)
        log.AppendLogLine(QString::number(i) + long_);
    EXPECT_LE(log.document()->characterCount(), TBatchLog::MaxLogCharacters);
    EXPECT_TRUE(log.toPlainText().section(u'\n', -1).contains("299x"));
    // The leading space ties the match to the start of a line's text after its time, so the first
    // line of the loop is gone.
    EXPECT_FALSE(log.toPlainText().contains(" 0x"));
    // LinesWritten counts every appended line, 1 plus 300, including those dropped past the cap.
    EXPECT_EQ(log.LinesWritten(), 301);
}

} // namespace
