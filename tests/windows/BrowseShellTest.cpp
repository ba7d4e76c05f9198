/*
 * Tests that a browse window with no coordinator does for itself what it would otherwise ask a
 * coordinator for, and that with a shell set it hands those requests to the shell instead. The
 * fixture answers every message box with Yes and records its text, and fails any modal dialog left
 * unanswered. open and closeUnsaved call the window's timer tick themselves, since no coordinator
 * drives it. RecordingShell turns each shell call into a string naming the window, so a test can
 * compare the exact order of calls.
 */
#include "FileDialogTestSupport.h"
#include "../WindowThreadQueue.h"

#include <Source/engine/ThumbBox.h>
#include <Source/windows/BrowseForm.h>
#include <Source/windows/BrowseShell.h>
#include <lib/controls/HistoryComboBox.h>
#include <platform/MessageBox.h>
#include <platform/ModalDialog.h>
#include <platform/Thread.h>

#include <QPointer>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Browse windows on real folders of C: with no coordinator, or with a shell
// of the test's own; the coordinator's tick is the test's.
class BrowseShellTest : public FileDialogTest
{
protected:
    void SetUp() override
    {
        FileDialogTest::SetUp();
        SetMessageBoxResponder([this](const QString &text, const QString &, UINT) {
            boxes.push_back(text);
            return IDYES;
        });
        FailUnansweredDialogs();
    }
    void TearDown() override
    {
        // Scan threads started by any window must end before the base teardown runs; 20000 is the
        // limit passed to WaitForWorkerThreads.
        EXPECT_TRUE(WaitForWorkerThreads(20000));
        SetModalResponder({});
        SetMessageBoxResponder({});
        FileDialogTest::TearDown();
    }

    // A window on folder, once it shows count thumbnails and its scan is idle.
    static TBrowseForm1 *open(const CPath &folder, int count)
    {
        auto *form = new TBrowseForm1(folder);
        EXPECT_TRUE(ServeUntil([&] {
            // Each pass of ServeUntil ticks the window by hand to move its scan along, because no
            // coordinator does it here.
            form->BrowseTimerTick();
            return form->ShownFolder() == folder && !form->IsLoading() && form->ThumbBox->Count() == count
                && form->isEnabled();
        }));
        return form;
    }
    // Closes form unsaved and waits until it has gone.
    static void closeUnsaved(TBrowseForm1 *form)
    {
        QPointer<TBrowseForm1> alive(form);
        // Clearing the modified flag first lets the close go ahead on a window with no unsaved
        // state.
        form->TakeModified(false);
        form->close();
        EXPECT_TRUE(ServeUntil([&] {
            if (alive)
                alive->BrowseTimerTick();
            // Deferred deletes are flushed on every pass, so the QPointer becomes null once the
            // window has actually been deleted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alive.isNull();
        })) << "the window did not close";
    }

    std::vector<QString> boxes;
};

// Without a coordinator, what a window asks for every window it does to itself.
TEST_F(BrowseShellTest, ALoneWindowIsTheOnlyWindow)
{
    const CPath first = pictureFolder("First", 2);
    TBrowseForm1 *form = open(first, 2);
    EXPECT_GE(form->HistoryCombo->findText(first.ToAnsiString()), 0) << "the folder entered joins the history";

    // Drops any modified state left over from opening; with no shell, SetModified then sets the
    // window's own flag, as IsModified shows.
    form->TakeModified(false);
    form->SetModified(true);
    EXPECT_TRUE(form->IsModified());

    // Clearing the history asks once through a message box, which the fixture answers Yes, and
    // then empties the combo.
    form->ClearFolderHistory1Click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form->HistoryCombo->count(), 0);
    closeUnsaved(form);
}

// A shell of the test's own sees what a window asks of the coordinator.
class RecordingShell : public BrowseShell
{
public:
    void AddBrowseWindow(TBrowseForm1 &form) override { calls.push_back(name(form) + " joins"); }
    void RemoveBrowseWindow(TBrowseForm1 &form) override { calls.push_back(name(form) + " leaves"); }
    void SetFolderModified(TBrowseForm1 &form, bool modified) override
    {
        calls.push_back(name(form) + (modified ? " modified" : " unmodified"));
    }
    void AddToFolderHistories(TBrowseForm1 &form, const CPath &folder) override
    {
        calls.push_back(name(form) + " history " + folder.GetFilePart().c_str());
    }
    void QuitIfNoWindows() override { calls.push_back("quit if none"); }

    std::vector<std::string> calls;

private:
    static std::string name(const TBrowseForm1 &form) { return form.objectName().toStdString(); }
};

TEST_F(BrowseShellTest, AWindowAsksItsShellForWhatConcernsEveryWindow)
{
    const CPath first = pictureFolder("First", 1);
    RecordingShell shell;
    SetBrowseShell(&shell);
    TBrowseForm1 *form = open(first, 1);
    // The shell's first call is the window joining; the name comes from objectName.
    EXPECT_EQ(shell.calls.front(), "BrowseForm1 joins");
    EXPECT_EQ(form->HistoryCombo->findText(first.ToAnsiString()), -1) << "the shell keeps the histories";
    EXPECT_NE(std::find(shell.calls.begin(), shell.calls.end(), "BrowseForm1 history First"), shell.calls.end());

    shell.calls.clear();
    form->SetModified(true);
    EXPECT_EQ(shell.calls, std::vector<std::string>{"BrowseForm1 modified"});
    // With a shell, SetModified only reports to it, and RecordingShell sets nothing, so the
    // window's own flag stays false.
    EXPECT_FALSE(form->IsModified()) << "the shell sets the flag of every window on the folder";

    shell.calls.clear();
    closeUnsaved(form);
    // Closing reports the window leaving and then asks the shell to quit if none remain, in that
    // order.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"BrowseForm1 leaves", "quit if none"}));
    // The shell is unset before the local RecordingShell goes out of scope.
    SetBrowseShell(nullptr);
}

} // namespace
