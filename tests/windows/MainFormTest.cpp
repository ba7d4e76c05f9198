/*
 * Tests of the coordinator, TMainForm1, on real browse windows opened by the fixture. They cover
 * the timer tick that purges the thumbnail cache by the cache options, CloseAll with its save
 * questions, and the windows that keep the program running: a shown basket tool window and
 * viewers. They also cover how a second start of the program is handed to this coordinator, the
 * nesting of disabling all windows, and the modified state and folder histories that the
 * coordinator passes to other windows. The coordinator's Terminate is replaced with a counter, so
 * the program's end is counted, not carried out.
 */
#include "BrowseFormTestSupport.h"

#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbCache.h>
#include <Source/engine/UserMessages.h>
#include <Source/engine/ZiloOptions.h>
#include <lib/ProductInfo.h>
#include <lib/controls/HistoryComboBox.h>
#include <platform/Messages.h>
#include <platform/ModalDialog.h>

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStringList>

namespace {

// A tool window as a later unit registers one: a plain window.
class PlainToolForm : public TToolForm
{
public:
    // The tool form owns its window as a member, so the window lives exactly as long as the form
    // the registration's factory makes.
    QWidget *Window() override { return &m_window; }

private:
    QWidget m_window;
};

class MainFormTest : public BrowseFormTest
{
protected:
    // The basket registration is removed after the base teardown, so a basket registered by
    // withShownBasket does not reach the next test.
    void TearDown() override
    {
        BrowseFormTest::TearDown();
        UnregisterTool(Tool::Basket);
    }

    // A new coordinator with a basket, which the settings show at start.
    void withShownBasket()
    {
        // The old coordinator goes first, so there is never more than one. The new one is built
        // after the tool registration and the option, and the test checks that it shows the basket
        // at start.
        coordinator.reset();
        RegisterTool(Tool::Basket, {.window = [] { return std::make_unique<PlainToolForm>(); }});
        ProgramOptions->SetInt(TProgramOptions::ShowBasket, 1);
        coordinator = std::make_unique<TMainForm1>();
        // Counting instead of quitting lets a test check how many times the program's end was
        // asked for, and that it was not asked for at all.
        coordinator->Terminate = [this] { ++terminated; };
    }

    // An unreferenced record in the cache; answers whether it is still there.
    CPath cachedRecord(const char *name)
    {
        const CPath path = writeJpegFile(QString::fromUtf8(name), 16, 16);
        // The record is looked up or made with a reference, which is released at once. It stays in
        // the cache with no references, which is what a purge of unused records may delete.
        FindOrCreateThumbBitmap(path)->Release();
        return path;
    }
    static bool isCached(const CPath &path)
    {
        // A record found here comes with a reference, which is released at once; after that the
        // pointer is only compared with null, not used.
        CThumbBitmap *record = FindThumbBitmap(path);
        if (record)
            record->Release();
        return record != nullptr;
    }
};

TEST_F(MainFormTest, TheTickPurgesTheCacheByItsPolicyEveryTenthTime)
{
    // One purge policy: the cleanup type and the two thresholds are written to the cache options,
    // and deleted says whether the case's unreferenced record should be gone after one purging
    // tick.
    struct Case
    {
        int cleanupType;
        int objectThreshold;
        int memoryThreshold;
        bool deleted;
    };
    // Each threshold turns the result: with an object threshold of 0 the record goes and with 1 it
    // stays, and with a memory threshold of 0 it goes and with 64 it stays. The cleanup type 7,
    // outside the named types, deletes nothing.
    const Case cases[] = {
        {TCacheOptions::NeverDelete, 0, 0, false},
        {TCacheOptions::DeleteUnused, 0, 0, true},
        {TCacheOptions::DeleteAboveObjectThreshold, 0, 0, true},
        {TCacheOptions::DeleteAboveObjectThreshold, 1, 0, false},
        {TCacheOptions::DeleteAboveMemoryThreshold, 0, 0, true},
        {TCacheOptions::DeleteAboveMemoryThreshold, 0, 64, false},
        {TCacheOptions::DeleteAboveMemoryThreshold, 0, 4096, false},   // 2^32 bytes: not 0 in 32 bits
        {7, 0, 0, false},
    };
    // Each case writes its own file, r0.jpg, r1.jpg and so on, so a record kept by one case is
    // never taken for the next case's record.
    int index = 0;
    for (const Case &test : cases) {
        CacheOptions->SetInt(TCacheOptions::CleanupType, test.cleanupType);
        CacheOptions->SetInt(TCacheOptions::ObjectThreshold, test.objectThreshold);
        CacheOptions->SetInt(TCacheOptions::MemoryThreshold, test.memoryThreshold);
        const CPath path = cachedRecord(qPrintable(QStringLiteral("r%1.jpg").arg(index++)));
        // With the purge count at 0, the next tick purges. The second part sets the count to 1,
        // and then nine ticks pass without a purge and the tenth one purges.
        TMainForm1::SetPurgeTicks(0);
        coordinator->Timer1Timer();
        EXPECT_EQ(!isCached(path), test.deleted) << "type " << test.cleanupType << " thresholds "
                                                 << test.objectThreshold << ", " << test.memoryThreshold;
        // Emptying the cache between cases keeps a record that an earlier case did not delete out
        // of the next case's object and memory thresholds.
        ThumbBitmapCache.Purge(true);
    }

    CacheOptions->SetInt(TCacheOptions::CleanupType, TCacheOptions::DeleteUnused);
    TMainForm1::SetPurgeTicks(1);
    const CPath path = cachedRecord("late.jpg");
    for (int tick = 1; tick < 10; ++tick)
        coordinator->Timer1Timer();
    EXPECT_TRUE(isCached(path)) << "ticks 1 to 9 purge nothing";
    coordinator->Timer1Timer();
    EXPECT_FALSE(isCached(path)) << "the tenth tick purges";
}

TEST_F(MainFormTest, CloseAllStopsAtTheFirstWindowThatCancels)
{
    const CPath folder = pictureFolder("Pictures", 1);
    std::vector<TBrowseForm1 *> forms;
    for (int index = 0; index < 3; ++index) {
        forms.push_back(open(folder, 1));
        forms.back()->TakeModified(true);
    }
    // The first window asked is answered No and the second Cancel; a third answer is never needed.
    ModalScript script({[](QDialog &dialog) { dialog.done(mrNo); }, [](QDialog &dialog) { dialog.done(mrCancel); }});

    coordinator->CloseAll();
    EXPECT_EQ(script.shown().size(), 2u) << "the third window is never asked";
    // Ticks and posted events give any close that was started time to happen. None may: all three
    // windows stay and none is closing, including the first, which was answered No.
    for (int tick = 0; tick < 3; ++tick)
        coordinator->Timer1Timer();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(coordinator->BrowseForms().size(), 3u);
    for (TBrowseForm1 *form : forms)
        EXPECT_FALSE(form->IsClosing());
}

// Each changed folder is asked about once: not again when its window closes,
// and what Yes saved is saved once.
TEST_F(MainFormTest, CloseAllAsksAboutEachChangedFolderOnce)
{
    const CPath kept = pictureFolder("Kept", 2);
    const CPath dropped = pictureFolder("Dropped", 1);
    open(kept, 2)->TakeModified(true);
    open(dropped, 1)->TakeModified(true);
    // Kept is answered Yes and Dropped No.
    ModalScript script({[](QDialog &dialog) { dialog.done(mrYes); }, [](QDialog &dialog) { dialog.done(mrNo); }});

    coordinator->CloseAll();
    // The windows close over later turns of the event loop, not inside CloseAll, so the test
    // serves events until every browse window has gone.
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
    // Each window then closes without a second question: the answers given during CloseAll hold
    // for the close.
    EXPECT_EQ(script.shown(), (std::vector<QString>{"SaveQueryForm1", "SaveQueryForm1"}));
    // Yes wrote Kept's browse file with its two records; No left Dropped with none, which
    // browseFileRecords reports as -1.
    EXPECT_EQ(browseFileRecords(kept), 2);
    EXPECT_EQ(browseFileRecords(dropped), -1);
    EXPECT_EQ(terminated, 1);
}

TEST_F(MainFormTest, CloseAllClosesEveryWindowAndEndsTheProgramRememberingTheBasket)
{
    withShownBasket();
    const CPath folder = pictureFolder("Pictures", 1);
    open(folder, 1);
    open(folder, 1);
    // Marking both windows unmodified means CloseAll has no save question to ask.
    for (TBrowseForm1 *form : coordinator->BrowseForms())
        form->TakeModified(false);
    coordinator->CloseAll();
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
    // CloseAll hides the basket, but its option stays 1, so the basket is shown at the next start.
    EXPECT_FALSE(coordinator->isToolWindowVisible(Tool::Basket));
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(ProgramOptions->GetInt(TProgramOptions::ShowBasket), 1) << "shown again at the next start";
}

TEST_F(MainFormTest, AShownBasketKeepsTheProgramRunningWithoutBrowseWindows)
{
    withShownBasket();
    ASSERT_TRUE(coordinator->isToolWindowVisible(Tool::Basket)) << "shown at start as the settings say";

    // An empty folder, so the opened window waits for a box of zero thumbnails.
    TBrowseForm1 *form = open(pictureFolder("Pictures", 0), 0);
    form->close();
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
    EXPECT_EQ(terminated, 0);

    // A second start now shows the basket.
    coordinator->ToolWindow(Tool::Basket)->Window()->showMinimized();
    // SendMessage delivers the activation at once, so the basket is restored before the check that
    // follows.
    SendMessage(coordinator->Handle(), UM_ACTIVATE_INSTANCE, 0, 0);
    EXPECT_FALSE(coordinator->ToolWindow(Tool::Basket)->Window()->isMinimized());

    coordinator->setToolWindowVisible(Tool::Basket, false);
    // Hiding the basket through the coordinator records its option as 0; with no window left,
    // QuitIfNoWindows then ends the program.
    coordinator->QuitIfNoWindows();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(ProgramOptions->GetInt(TProgramOptions::ShowBasket), 0);
}

// A viewer is a window of its own: the program ends only once the last one closes.
TEST_F(MainFormTest, AShownViewerKeepsTheProgramRunningUntilItCloses)
{
    auto viewer = std::make_unique<QWidget>();
    coordinator->AddViewer(viewer.get());
    viewer->show();
    TBrowseForm1 *form = open(pictureFolder("Pictures", 0), 0);
    form->close();
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
    // Pending events run first, so a quit that the last browse window's close had queued would
    // already be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(terminated, 0);

    viewer->hide();
    // The viewer is hidden and then removed; the end comes on a later turn of the event loop, so
    // the test serves events until it is counted.
    coordinator->RemoveViewer(viewer.get());
    EXPECT_TRUE(ServeUntil([&] { return terminated == 1; })) << "the last window went";
}

TEST_F(MainFormTest, ASecondStartRestoresTheFirstBrowseWindow)
{
    const CPath folder = pictureFolder("Pictures", 0);
    TBrowseForm1 *first = open(folder, 0);
    TBrowseForm1 *second = open(folder, 0);
    first->showMinimized();
    second->showMinimized();
    // Posting rather than sending means the restore happens only when the queue is served, as it
    // is for a real second start.
    ASSERT_TRUE(PostMessage(coordinator->Handle(), UM_ACTIVATE_INSTANCE, 0, 0));
    ASSERT_TRUE(ServeUntil([&] { return !first->isMinimized(); }));
    EXPECT_TRUE(second->isMinimized());
}

// The real program, started again on this test's settings, hands its start to
// this process's coordinator, which listens under the program title.
TEST_F(MainFormTest, ASecondStartOpensItsFolderOrBringsBackTheWindowThatShowsIt)
{
    const QString title = QCoreApplication::applicationName();
    const auto restoreTitle = qScopeGuard([&] { QCoreApplication::setApplicationName(title); });
    // The coordinator listens under the program title, so the application name is set to the
    // product name before a new coordinator is made, and the scope guard puts the old name back.
    QCoreApplication::setApplicationName(ProductName);
    coordinator.reset();
    coordinator = std::make_unique<TMainForm1>();
    coordinator->Terminate = [this] { ++terminated; };
    // Runs the program from the test executable's folder and waits for it to end. Exit code 0
    // means it handed its start to this coordinator instead of staying open itself.
    const auto secondStart = [](const QStringList &arguments) {
        QProcess second;   // the environment, and so the settings, are this test's
        second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/Zilo"), arguments);
        EXPECT_TRUE(ServeUntil([&] { return second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(second.exitCode(), 0);
    };
    const auto browseFile = [](const CPath &folder) {
        // The folder goes on the command line as browsefile= followed by its path with a trailing
        // backslash.
        return QStringList{QStringLiteral("browsefile=") + folder.ToAnsiString() + QLatin1Char('\\')};
    };
    TBrowseForm1 *first = open(pictureFolder("First", 1), 1);
    const CPath other = pictureFolder("Other", 2);

    secondStart(browseFile(other));
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().size() == 2; }));
    TBrowseForm1 *opened = coordinator->BrowseForms().back();
    EXPECT_TRUE(waitShown(opened, other, 2));

    // The folder named exactly and named in upper case both bring back the same window: no third
    // window opens.
    for (const CPath &named : {other, CPath(CString(other.ToAnsiString().toUpper()))}) {
        SCOPED_TRACE(named.c_str());
        opened->showMinimized();
        secondStart(browseFile(named));
        EXPECT_TRUE(ServeUntil([&] { return !opened->isMinimized(); })) << "the window that shows it comes back";
        EXPECT_EQ(coordinator->BrowseForms().size(), 2u);
    }

    first->showMinimized();
    secondStart({});
    EXPECT_TRUE(ServeUntil([&] { return !first->isMinimized(); })) << "a start without a folder restores the first";

    first->showMinimized();
    // For a folder that does not exist, the coordinator shows a message box naming it, restores
    // the first window and opens nothing.
    secondStart(browseFile(windows("Missing")));
    ASSERT_TRUE(ServeUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.back(), QStringLiteral("Folder '%1' does not exist").arg(windows("Missing").ToAnsiString()));
    EXPECT_TRUE(ServeUntil([&] { return !first->isMinimized(); })) << "and the first comes back";
    EXPECT_EQ(coordinator->BrowseForms().size(), 2u);
}

TEST_F(MainFormTest, DisablingNestsAndOnlyTheOutermostEnableRestores)
{
    const CPath folder = pictureFolder("Pictures", 0);
    TBrowseForm1 *form = open(folder, 0);
    TBrowseForm1 *other = open(folder, 0);
    form->activateWindow();
    ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == form; }));
    // The outer bracket begins while form is active, and the last check expects form to be active
    // again once the outermost bracket ends.
    coordinator->DisableAllWindows();
    // The inner bracket comes while another window is active (a shell dialog's owner).
    other->activateWindow();
    ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == other; }));
    coordinator->DisableAllWindows();
    EXPECT_FALSE(form->isEnabled());
    coordinator->EnableAllWindows();
    EXPECT_FALSE(form->isEnabled()) << "the inner bracket ended, the outer still holds";
    coordinator->EnableAllWindows();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == form; }))
        << "the window active before the outermost bracket is active again";
    // A third enable has no matching disable.
    coordinator->EnableAllWindows();
    EXPECT_TRUE(form->isEnabled()) << "an unmatched enable changes nothing";
}

TEST_F(MainFormTest, BroadcastsReachTheWindowsOfTheFolder)
{
    const CPath first = pictureFolder("First", 1);
    const CPath second = pictureFolder("Second", 1);
    TBrowseForm1 *one = open(first, 1);
    TBrowseForm1 *two = open(first, 1);
    TBrowseForm1 *other = open(second, 1);
    for (TBrowseForm1 *form : {one, two, other})
        form->TakeModified(false);

    // one and two show the same folder, so marking one as modified marks two as well, while other,
    // on the second folder, stays unmodified.
    one->SetModified(true);
    EXPECT_TRUE(one->IsModified());
    EXPECT_TRUE(two->IsModified());
    EXPECT_FALSE(other->IsModified());

    // The history entry added through one reaches all three windows, other's included; clearing
    // the histories leaves other's combo box empty but showing its own folder.
    coordinator->AddToFolderHistories(*one, windows("Third"));
    for (TBrowseForm1 *form : {one, two, other})
        EXPECT_GE(form->HistoryCombo->findText(windows("Third").ToAnsiString()), 0);
    coordinator->ClearFolderHistories(*one);
    EXPECT_EQ(other->HistoryCombo->count(), 0);
    EXPECT_EQ(other->HistoryCombo->currentText(), second.ToAnsiString());
}

} // namespace
