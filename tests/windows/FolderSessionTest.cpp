#include "FileDialogTestSupport.h"
#include "../WindowThreadQueue.h"

#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/Thumbnail.h>
#include <Source/windows/FolderSession.h>
#include <platform/MessageBox.h>
#include <platform/Messages.h>
#include <platform/ModalDialog.h>
#include <platform/Thread.h>

#include <string>
#include <vector>

namespace {

// A view of the test's own: a thumbnail box with no window around it, a
// message window that hands the workers' messages to the session, and a log
// of what the session told it about its folder.
class RecordingView : public FolderSessionView, public ThumbBoxOwner
{
public:
    RecordingView()
        : m_box(this),
          m_window([this](UINT message, WPARAM wParam, LPARAM lParam) {
              return session.Dispatch(message, wParam, lParam);
          })
    {
    }

    HWND Handle() const override { return m_window.Handle(); }
    TThumbBox &box() const override { return m_box; }
    void SetStatus(const CString &text) override { status = text.c_str(); }
    void SetTitleProgress(const CString &) override {}
    void SetProgress(ProgressMode mode, int value) override
    {
        if (mode == ProgressPosition)
            progress = value;
    }
    bool IsModified() const override { return modified; }
    void SetModified(bool flag) override { modified = flag; }
    bool IsClosing() const override { return closing; }
    void closeOnce() override { log.push_back("closed"); }
    void markMissingFolder(bool missing) override { log.push_back(missing ? "missing" : "exists"); }
    void showInTree(const CPath &folder) override { tree = folder; }
    void switchPending() override { log.push_back("pending"); }
    // Two scans never share the box: the old folder's is gone before the new
    // folder shows.
    void showFolderState() override
    {
        log.push_back("state " + shown() + (session.HasScanThread() ? " beside a scan" : ""));
    }
    void folderEntered() override { log.push_back("entered " + shown()); }
    void ApplySortOrder() override { ++sorts; }
    void Update(bool) override {}
    void stopSaveTimer() override {}
    void restartUpdateTimer() override {}

    // The folders of the thumbnails in the box, each once, in box order.
    std::vector<CPath> boxFolders() const
    {
        std::vector<CPath> folders;
        for (int index = 0; index < m_box.Count(); ++index) {
            const CPath folder(m_box.Thumbnail(index)->GetThumbBitmap()->GetFullPath().GetDirPart());
            if (folders.empty() || folders.back() != folder)
                folders.push_back(folder);
        }
        return folders;
    }

    CFolderSession session{*this};
    std::vector<std::string> log;
    CPath tree;
    std::string status;
    int progress = -1;
    int sorts = 0;
    bool modified = false;
    bool closing = false;

private:
    std::string shown() const { return session.Folder().GetFilePart().c_str(); }

    mutable TThumbBox m_box;
    CMessageWindow m_window;
};

// The session as a browse window drives it, on real folders of C: whose scan
// threads run for real; the coordinator's tick is the test's.
class FolderSessionTest : public FileDialogTest
{
protected:
    void SetUp() override
    {
        FileDialogTest::SetUp();
        SetMessageBoxResponder([](const QString &text, const QString &, UINT) {
            ADD_FAILURE() << "unexpected box " << text.toStdString();
            return IDCANCEL;
        });
        FailUnansweredDialogs();
        view = std::make_unique<RecordingView>();
    }
    void TearDown() override
    {
        view->session.StopLoadingAndWait();
        EXPECT_TRUE(WaitForWorkerThreads(20000));
        view.reset();
        SetModalResponder({});
        SetMessageBoxResponder({});
        FileDialogTest::TearDown();
    }

    // Ticks until the session shows folder with count thumbnails and its load
    // is over, the pause after its end included.
    bool tickUntilLoaded(const CPath &folder, int count)
    {
        return ServeUntil([&] {
            view->session.TimerTick();
            return view->session.Folder() == folder && view->session.WantedFolder().IsEmpty()
                && !view->session.IsLoading() && view->box().Count() == count && view->status.empty()
                && view->sorts > 0;
        });
    }

    // The session on folder, loaded, its log cleared.
    void enter(const CPath &folder, int count)
    {
        view->session.GoToFolder(folder);
        ASSERT_TRUE(tickUntilLoaded(folder, count));
        view->log.clear();
        view->sorts = 0;
    }

    std::unique_ptr<RecordingView> view;
};

TEST_F(FolderSessionTest, ASwitchWaitsForTheTickThenLoadsTheFolder)
{
    const CPath first = pictureFolder("First", 3);
    CFolderSession &session = view->session;

    session.GoToFolder(first);
    EXPECT_EQ(view->log, (std::vector<std::string>{"exists", "pending"}));
    EXPECT_EQ(view->tree, first);
    EXPECT_EQ(session.WantedFolder(), first);
    EXPECT_TRUE(session.Folder().IsEmpty()) << "the switch waits for the tick";

    session.TimerTick();
    EXPECT_EQ(view->log, (std::vector<std::string>{"exists", "pending", "state First", "entered First"}));
    EXPECT_EQ(session.Folder(), first);
    EXPECT_TRUE(session.WantedFolder().IsEmpty());
    ASSERT_NE(session.Context(), nullptr);
    ASSERT_TRUE(tickUntilLoaded(first, 3));
    EXPECT_TRUE(view->modified) << "new thumbnails differ from the (missing) browse file";
    EXPECT_EQ(view->progress, 0);
    EXPECT_EQ(view->boxFolders(), std::vector<CPath>{first});
}

TEST_F(FolderSessionTest, AMissingFolderIsMarkedAndNotEntered)
{
    const CPath first = pictureFolder("First", 1);
    enter(first, 1);

    view->session.GoToFolder(windows("Gone"));
    EXPECT_EQ(view->log, std::vector<std::string>{"missing"});
    EXPECT_TRUE(view->session.WantedFolder().IsEmpty());
    EXPECT_EQ(view->tree, first);
}

// The first message of the first folder's scan is still waiting when the
// user asks for the second folder: the old scan stops before the new one
// starts, and none of its thumbnails reach the new folder's box.
TEST_F(FolderSessionTest, ASwitchDuringALoadStopsItBeforeTheNewFolderLoads)
{
    const CPath first = pictureFolder("First", 20);
    const CPath second = pictureFolder("Second", 2);
    CFolderSession &session = view->session;
    session.GoToFolder(first);
    session.TimerTick();
    view->log.clear();
    ModalScript noQuestion;
    BeforeQueuedCall switchNow([&] {
        EXPECT_TRUE(session.IsLoading());
        session.GoToFolder(second);
    });

    ASSERT_TRUE(ServeUntil([&] { return switchNow.ran(); }));
    EXPECT_EQ(session.WantedFolder(), second);
    ASSERT_TRUE(tickUntilLoaded(second, 2));
    EXPECT_EQ(view->log, (std::vector<std::string>{"exists", "pending", "state Second", "entered Second"}));
    EXPECT_TRUE(noQuestion.shown().empty()) << "nothing was loaded yet, so nothing to save";
    EXPECT_EQ(view->boxFolders(), std::vector<CPath>{second});
    EXPECT_EQ(view->tree, second);
    EXPECT_EQ(browseFileRecords(first), -1);
}

// Leaving a modified folder asks whether to save it; the answer decides
// whether its browse file is written and whether the switch happens.
TEST_F(FolderSessionTest, TheSaveQuestionDecidesTheSwitch)
{
    struct Case
    {
        const char *name;
        int answer;
        int savedRecords;   // -1: no browse file
        bool switches;
    };
    const Case cases[] = {
        {"Yes", mrYes, 3, true},
        {"No", mrNo, -1, true},
        {"Cancel", mrCancel, -1, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const CPath first = pictureFolder(QStringLiteral("%1/First").arg(test.name), 3);
        const CPath second = pictureFolder(QStringLiteral("%1/Second").arg(test.name), 2);
        view->modified = false;   // the case before leaves its folder unsaved
        enter(first, 3);
        ASSERT_TRUE(view->modified);

        ModalScript script({[&](QDialog &dialog) { dialog.done(test.answer); }});
        view->session.GoToFolder(second);
        EXPECT_EQ(script.shown(), std::vector<QString>{"SaveQueryForm1"});
        if (test.switches) {
            ASSERT_TRUE(tickUntilLoaded(second, 2));
            EXPECT_EQ(view->log, (std::vector<std::string>{"exists", "pending", "state Second", "entered Second"}));
        } else {
            for (int tick = 0; tick < 5; ++tick)
                view->session.TimerTick();
            EXPECT_EQ(view->log, std::vector<std::string>{"exists"});
            EXPECT_EQ(view->session.Folder(), first);
            EXPECT_TRUE(view->session.WantedFolder().IsEmpty());
            EXPECT_EQ(view->tree, first) << "the tree goes back to the folder kept";
            EXPECT_EQ(view->box().Count(), 3);
        }
        EXPECT_EQ(browseFileRecords(first), test.savedRecords);
    }
}

// A closing window is closed when its folder's scan has gone.
TEST_F(FolderSessionTest, AClosingViewClosesWhenTheScanHasGone)
{
    const CPath first = pictureFolder("First", 2);
    enter(first, 2);

    view->closing = true;
    view->session.CancelLoading();
    ASSERT_TRUE(ServeUntil([&] {
        view->session.TimerTick();
        return !view->log.empty();
    }));
    EXPECT_EQ(view->log, std::vector<std::string>{"closed"});
    EXPECT_FALSE(view->session.HasScanThread());
    EXPECT_EQ(view->box().Count(), 0) << "the box is emptied when the scan stops";
}

} // namespace
