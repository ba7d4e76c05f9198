/*
 * Drives the basket window, TBasketForm1, through the browse-form coordinator as a user would: it
 * reads the contents file on its first show and writes it back on every hide. The tests cover
 * duplicates, damaged files, in-place rename, sorting by header clicks, the four view styles,
 * searches, the refresh tick, drops, the clipboard, command states and the delete, properties and
 * browser commands. Message boxes are recorded in boxes and answered with boxAnswer, and modal
 * dialogs are answered by ModalScript. The helpers read cells through the details view's model,
 * click headers with real mouse events and send key presses.
 */
#include "../ScopedEnvironment.h"
#include "../windows/BrowseFormTestSupport.h"

#include <Source/engine/FileTransfer.h>
#include <Source/engine/SearchContext.h>
#include <Source/engine/Thumbnail.h>
#include <Source/tools/BasketForm.h>
#include <Source/windows/WindowDialogs.h>
#include <platform/Files.h>

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>

#include <memory>

namespace {

// A coordinator with the basket registered, as the program starts it, over
// real folders of C:; "Basket.zilb" lies in the test's program folder.
class BasketFormTest : public BrowseFormTest
{
protected:
    void SetUp() override
    {
        BrowseFormTest::SetUp();
        // basket() asks the coordinator for the Tool::Basket window, which this factory makes as a
        // TBasketForm1.
        RegisterTool(Tool::Basket, {.window = [] { return std::make_unique<TBasketForm1>(); }});
    }
    void TearDown() override
    {
        BrowseFormTest::TearDown();
        // Each test registers the tool afresh in SetUp.
        UnregisterTool(Tool::Basket);
    }

    // dynamic_cast gives null if the tool window is of another type; the first test asserts it is
    // not.
    TBasketForm1 *basket() { return dynamic_cast<TBasketForm1 *>(coordinator->ToolWindow(Tool::Basket)); }

    // BasketFilePath is a Windows path; its host path lets tests write and read the file's bytes
    // directly.
    static std::string basketFile() { return HostPathFromWindows(BasketFilePath().c_str()); }
    static void writeBasket(const QByteArray &bytes) { WriteHostFile(basketFile(), bytes); }
    // Builds the bytes the writer produces, UTF-8 with CR LF after each path, so one helper serves
    // both to seed the file and to state the expected contents.
    static QByteArray lines(const QStringList &paths)
    {
        QByteArray bytes;
        for (const QString &path : paths)
            bytes += path.toUtf8() + "\r\n";
        return bytes;
    }

    // The names in the rows, top to bottom, as the details view shows them.
    static QStringList shownNames(TBasketForm1 *form)
    {
        QStringList names;
        // Read through the details view's model, so the names follow whatever order the last sort
        // left.
        const QAbstractItemModel *model = form->ReportView->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, bcName).data().toString();
        return names;
    }
    static QString shown(TBasketForm1 *form, int row, int column)
    {
        return form->ReportView->model()->index(row, column).data().toString();
    }

    // A click on the details view's column header, as the user gives it.
    static void clickHeader(TBasketForm1 *form, int column)
    {
        QHeaderView *header = form->ReportView->header();
        // The middle of the column's section, in viewport coordinates, so the header maps the
        // click to that column.
        const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                           header->height() / 2);
        // A press then a release at the same point, with the left button held on the press only,
        // is what the header takes as a click that sorts.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, point, header->viewport()->mapToGlobal(point), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(header->viewport(), &event);
        }
    }

    static void press(QWidget *widget, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }

    // The in-place editor open on row; null when there is none.
    static QLineEdit *editor(TBasketForm1 *form, int row)
    {
        auto *edit = qobject_cast<QLineEdit *>(form->CurrentView()->indexWidget(form->Model->index(row, bcName)));
        // A hidden editor widget counts as none, so a non-null answer means the editor is open.
        return edit && edit->isVisible() ? edit : nullptr;
    }
};

TEST_F(BasketFormTest, TheFirstShowReadsTheFileAndEveryHideWritesWhatItShows)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    const CPath b = writeJpegFile("Pics/b.jpg", 80, 60);
    const QString gone = TestWindowsPath("Pics\\gone.jpg");
    const QString onDisc = "M:\\Photos\\x.jpg";   // M: is not there now
    // a is named twice in different case, gone was never written, and onDisc lies on an absent
    // drive.
    writeBasket(lines({a.ToAnsiString(), a.ToAnsiString().toUpper(), gone, onDisc, b.ToAnsiString()}));

    TBasketForm1 *form = basket();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->Loaded()) << "read only when first shown";
    form->show();
    EXPECT_TRUE(form->Loaded());
    // The second spelling of a, the missing file and the absent drive's line give no row.
    EXPECT_EQ(shownNames(form), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(shown(form, 1, bcFolder), TestWindowsPath("Pics"));
    // Dimensions show as width x height, then the bit depth.
    EXPECT_EQ(shown(form, 1, bcDimensions), QStringLiteral("80x60 24-bit"));
    EXPECT_TRUE(boxes.empty());

    form->hide();
    // Rows are written first in their order and the absent drive's line after them, which is why
    // onDisc moves to the end.
    EXPECT_EQ(ReadHostFile(basketFile()), lines({a.ToAnsiString(), b.ToAnsiString(), onDisc}))
        << "one line for the twice-named file, none for the vanished one, the disc's line kept";
}

TEST_F(BasketFormTest, LinesOfAnAbsentDriveAreKeptOnceWhateverTheirCase)
{
    // Case-blind repeats of x.jpg are dropped and the first spelling kept, so two lines remain in
    // their first order.
    writeBasket(lines({"M:\\Photos\\x.jpg", "m:\\PHOTOS\\X.JPG", "M:\\Photos\\y.jpg", "M:\\Photos\\x.jpg"}));
    TBasketForm1 *form = basket();
    form->show();
    form->hide();
    EXPECT_EQ(ReadHostFile(basketFile()), lines({"M:\\Photos\\x.jpg", "M:\\Photos\\y.jpg"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BasketFormTest, ADamagedFileIsKeptBesideOnceAndTheBasketIsSavedFromThenOn)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    const CPath b = writeJpegFile("Pics/b.jpg", 40, 30);
    const CPath c = writeJpegFile("Pics/c.jpg", 40, 30);
    // The middle line is not valid UTF-8, which the reader reports as damage while keeping the
    // good lines around it.
    const QByteArray damaged = lines({a.ToAnsiString()}) + "C:\\\xFF\xFE.jpg\r\n" + lines({b.ToAnsiString()});
    writeBasket(damaged);
    const std::string earlier = basketFile() + ".damaged";
    // An earlier copy holds ".damaged", so this one must go to ".damaged2" without touching it.
    WriteHostFile(earlier, "an earlier copy");

    TBasketForm1 *form = basket();
    form->show();
    EXPECT_EQ(shownNames(form), (QStringList{"a.jpg", "b.jpg"}));
    // One box tells the user, and the rows still load.
    EXPECT_EQ(boxes, std::vector<QString>{"Unable to load basket contents"});
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(ReadHostFile(earlier), QByteArray("an earlier copy"));
    EXPECT_EQ(ReadHostFile(basketFile() + ".damaged2"), damaged);
    EXPECT_EQ(ReadHostFile(basketFile()), lines({a.ToAnsiString(), b.ToAnsiString()})) << "saved at once";

    // Adds and removes are saved from then on, and the user is not told again.
    EXPECT_TRUE(form->AddFile(TImageHandler(c, true)));
    form->RemoveItem(form->FindItem(a));
    form->hide();
    EXPECT_EQ(ReadHostFile(basketFile()), lines({b.ToAnsiString(), c.ToAnsiString()}));
    // The second show gives neither a second box nor a ".damaged3" copy.
    form->show();
    EXPECT_EQ(shownNames(form), (QStringList{"b.jpg", "c.jpg"}));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(HostFileExists(basketFile() + ".damaged3"));
}

TEST_F(BasketFormTest, ANameWithALineBreakNeverSplitsALineOfTheFile)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    // The name holds a line break and no such file is written; PathOnly lets a handler exist for
    // it anyway.
    const CPath broken(CString(TestWindowsPath("Pics\\x\ny.jpg")));

    TBasketForm1 *form = basket();
    form->show();
    EXPECT_TRUE(form->AddFile(TImageHandler(a, true)));
    form->AddFile(TImageHandler(broken, PathOnly()));
    form->hide();
    // Only a's line is written, so the broken name neither splits a line nor makes the file read
    // as damaged.
    EXPECT_EQ(ReadHostFile(basketFile()), lines({a.ToAnsiString()}));
    EXPECT_FALSE(ReadBasketFile(BasketFilePath()).damaged);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BasketFormTest, AddingSelectedThumbnailsCountsTheOnesAlreadyThere)
{
    // Three pictures, opened in a browser window whose thumbnails supply the handlers.
    const CPath pics = pictureFolder("Three", 3);
    TBasketForm1 *form = basket();
    TBrowseForm1 *browser = open(pics, 3);
    struct Case
    {
        int alreadyThere;
        std::vector<QString> boxes;
    };
    // Each case puts some of the three in the basket first, then adds all three through the
    // browser's command: the box counts the ones already there, singular for one, and no box
    // appears when none were.
    const Case cases[] = {
        {2, {"2 duplicate items ignored"}},
        {1, {"1 duplicate item ignored"}},
        {0, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.alreadyThere);
        form->Model->Clear();
        for (int index = 0; index < test.alreadyThere; ++index)
            form->AddFile(browser->ThumbBox->Thumbnail(index)->GetThumbBitmap()->GetHandler());
        boxes.clear();
        browser->ThumbBox->ChangeSelection(TThumbBox::SelectAll);
        // The command's enabled state is recomputed after the selection changes.
        browser->UpdateCommandStates();
        QAction *command = browser->Command("AddToBasket1");
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        EXPECT_EQ(boxes, test.boxes);
        EXPECT_EQ(shownNames(form).size(), 3);
        // The command also shows the basket, in every case.
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(BasketFormTest, ColumnClicksSortUpThenDownAndANewColumnStartsUp)
{
    TBasketForm1 *form = basket();
    form->show();
    // Files are written with the given byte count, their size read with UpdateFileInfo, and square
    // dimensions set by hand, so no picture is decoded.
    auto add = [&](const QString &name, int bytes, int32_t width, int16_t bits) {
        const CPath path = writeFile(name, QByteArray(bytes, 'x'));
        TImageHandler file{path, PathOnly()};
        file.UpdateFileInfo();
        file.SetDimensions(width, width, bits);
        form->AddFile(file);
    };
    add("Pics/b.jpg", 300, 10, 24);
    add("Pics/C.jpg", 100, 4000, 8);
    add("Pics/a.jpg", 200, 20, 24);

    struct Step
    {
        int column;
        QStringList order;
    };
    // Sizes 100, 200 and 300 give C, a, b upward and a second click on size reverses them; name, a
    // new column, starts upward with a, b, C, so names compare regardless of case, since by code
    // 'C' comes before 'a'. On dimensions 10x10 b comes before 20x20 a, and the second click
    // reverses all three.
    const Step steps[] = {
        {bcSize, {"C.jpg", "a.jpg", "b.jpg"}},
        {bcSize, {"b.jpg", "a.jpg", "C.jpg"}},
        {bcName, {"a.jpg", "b.jpg", "C.jpg"}},
        // Bit depth first: the large 8-bit picture before the small 24-bit ones.
        {bcDimensions, {"C.jpg", "b.jpg", "a.jpg"}},
        {bcDimensions, {"a.jpg", "b.jpg", "C.jpg"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.column);
        clickHeader(form, step.column);
        EXPECT_EQ(shownNames(form), step.order);
    }
}

// Open goes to the program's own viewer, which keeps the paths it was asked to show.
class RecordingViewer : public ViewerHooks, public OpenWithHooks
{
public:
    RecordingViewer()
    {
        // Registers itself for both hooks for as long as it lives.
        SetViewerHooks(this);
        SetOpenWithHooks(this);
    }
    ~RecordingViewer() override
    {
        // The hooks are cleared so nothing calls this object once it is gone.
        SetViewerHooks(nullptr);
        SetOpenWithHooks(nullptr);
    }
    void openViewer(const CPath &path) override { opened << path.ToAnsiString(); }
    // Naming InternalViewerApplication as the first application is what routes Open to openViewer
    // here.
    CString firstApplication() const override { return InternalViewerApplication; }
    QStringList opened;
};

TEST_F(BasketFormTest, EnterInTheListOpensTheSelectedFiles)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    const CPath b = writeJpegFile("Pics/b.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    form->AddFile(TImageHandler(a, true));
    form->AddFile(TImageHandler(b, true));
    RecordingViewer viewer;
    form->SelectAll1Click();
    // Focus goes to the current view so the key reaches it.
    form->CurrentView()->setFocus();
    press(form->CurrentView(), Qt::Key_Return);
    // Both selected files are opened, in row order.
    EXPECT_EQ(viewer.opened, (QStringList{a.ToAnsiString(), b.ToAnsiString()}));
}

TEST_F(BasketFormTest, ARefusedNameInPlaceKeepsTheOldNameAndOpensTheEditorAgain)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    const CPath b = writeJpegFile("Pics/b.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    form->AddFile(TImageHandler(a, true));
    form->AddFile(TImageHandler(b, true));
    struct Case
    {
        const char *typed;
        const char *message;
    };
    // Each typed name breaks a different rule: it names the other row's file, has a folder part,
    // or holds a slash or a colon.
    const Case cases[] = {
        {"b.jpg", "A file with that name already exists"},
        {"..\\x.jpg", "Folder names are not allowed"},
        {"x/y.jpg", "Illegal character in name"},
        {"x:y.jpg", "Illegal character in name"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.typed);
        boxes.clear();
        // Opens the in-place editor on row 0's name.
        form->CurrentView()->edit(form->Model->index(0, bcName));
        QLineEdit *edit = editor(form, 0);
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromUtf8(test.typed));
        press(edit, Qt::Key_Return);
        ServeUntil([&] { return !boxes.empty(); });   // the editor commits once the key is handled
        EXPECT_EQ(boxes, std::vector<QString>{QString::fromUtf8(test.message)});
        ASSERT_TRUE(ServeUntil([&] { return editor(form, 0) != nullptr; })) << "the editor opens again";
        // The reopened editor holds the old name, and the file itself was not renamed.
        EXPECT_EQ(editor(form, 0)->text(), QStringLiteral("a.jpg"));
        EXPECT_EQ(shown(form, 0, bcName), QStringLiteral("a.jpg"));
        EXPECT_TRUE(a.GetFileExists());
        // Escape closes the editor before the next case opens it again.
        press(editor(form, 0), Qt::Key_Escape);
        ServeUntil([&] { return editor(form, 0) == nullptr; });
    }
    // The refused "..\x.jpg" created nothing in the folder above Pics.
    EXPECT_FALSE(CPath(CString(TestWindowsPath("x.jpg"))).GetFileExists());

    // A good name renames the file, and the row follows it in its place.
    boxes.clear();
    form->CurrentView()->edit(form->Model->index(0, bcName));
    ASSERT_NE(editor(form, 0), nullptr);
    editor(form, 0)->setText(QStringLiteral("c.jpg"));
    press(editor(form, 0), Qt::Key_Return);
    // The rename happens once events run, so ServeUntil waits until a.jpg is gone.
    EXPECT_TRUE(ServeUntil([&] { return !a.GetFileExists(); }));
    EXPECT_TRUE(boxes.empty());
    // The row keeps its place at the top, now with the new name.
    EXPECT_EQ(shownNames(form), (QStringList{"c.jpg", "b.jpg"}));
    EXPECT_NE(form->FindItem(windows("Pics/c.jpg")), nullptr);
    EXPECT_EQ(form->FindItem(a), nullptr);
}

TEST_F(BasketFormTest, TheFourViewStylesShowTheSameRowsAndTheStyleIsKept)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    form->AddFile(TImageHandler(a, true));
    struct Case
    {
        QAction *command;
        QWidget *shownView;
        QListView::ViewMode mode;
        QListView::Flow flow;
    };
    // Large icons is the icon view in icon mode; small icons and list share it in list mode,
    // flowing left to right and top to bottom; details switches the stack to the report view.
    const Case cases[] = {
        {form->LargeIcons1, form->IconView, QListView::IconMode, QListView::LeftToRight},
        {form->SmallIcons1, form->IconView, QListView::ListMode, QListView::LeftToRight},
        {form->List1, form->IconView, QListView::ListMode, QListView::TopToBottom},
        {form->Details1, form->ReportView, QListView::ListMode, QListView::TopToBottom},
    };
    for (const Case &test : cases) {
        QAction *command = test.command;
        SCOPED_TRACE(command->objectName().toStdString());
        command->trigger();
        EXPECT_TRUE(command->isChecked());
        EXPECT_EQ(form->ListView->currentWidget(), test.shownView);
        EXPECT_TRUE(test.shownView->isVisible());
        if (test.shownView == form->IconView) {
            EXPECT_EQ(form->IconView->viewMode(), test.mode);
            EXPECT_EQ(form->IconView->flow(), test.flow);
        }
        // Every style shows the same row through its own view.
        EXPECT_EQ(form->CurrentView()->model()->index(0, 0).data().toString(), QStringLiteral("a.jpg"));
    }
    EXPECT_EQ(form->SmallIcons1->shortcut(), QKeySequence(Qt::Key_F10));

    // List is chosen and the window hidden; a second form made directly shows the same style and
    // the same row, so both outlast the first window.
    form->List1->trigger();
    form->hide();
    TBasketForm1 again;
    again.show();
    EXPECT_EQ(again.GetViewStyle(), int(TBasketForm1::List));
    EXPECT_EQ(shownNames(&again), QStringList{"a.jpg"});
}

// A criterion that accepts one name exactly, and keeps what it was asked.
class ExactName : public CSearchContext
{
public:
    // Matches by exact CString equality and records every name it is given.
    explicit ExactName(const char *name) : m_name(name) {}
    bool MatchesFile(CString fileName) override
    {
        asked << fileName.ToAnsiString();
        return fileName == m_name;
    }
    QStringList asked;

private:
    CString m_name;
};

TEST_F(BasketFormTest, ASearchMatchesTheFileNameAndShowsTheBasket)
{
    const CPath inFolder = writeJpegFile("match/x.jpg", 40, 30);
    const CPath other = writeJpegFile("Pics/y.jpg", 40, 30);
    writeBasket(lines({inFolder.ToAnsiString(), other.ToAnsiString()}));
    TBasketForm1 *form = basket();

    ExactName criterion("x.jpg");
    criterion.clearSelection = true;
    // The basket was never shown, so ApplySearch reads the file before matching; it answers the
    // number of matches.
    EXPECT_EQ(form->ApplySearch(criterion), 1) << "the basket is read first";
    // Only file names are offered, never folders or full paths.
    EXPECT_EQ(criterion.asked, (QStringList{"x.jpg", "y.jpg"}));
    EXPECT_TRUE(form->isVisible());
    // The match is what becomes selected.
    EXPECT_EQ(form->SelectedPaths().ToStringList(), QStringList{inFolder.ToAnsiString()});

    ExactName none("match");
    // "match" names the folder of x.jpg, which is never offered.
    EXPECT_EQ(form->ApplySearch(none), 0) << "a folder's name is no file's";
}

TEST_F(BasketFormTest, RowsFollowRenamedFilesAndLeaveWithMissingOnes)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    const CPath b = writeJpegFile("Pics/b.jpg", 40, 30);
    const CPath c = writeJpegFile("Pics/c.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    for (const CPath &path : {a, b, c})
        form->AddFile(TImageHandler(path, true));

    TImageHandler file(b, false);
    // The rename goes through a separate handler, yet the basket row follows it.
    ASSERT_TRUE(file.Rename("renamed.jpg"));
    EXPECT_EQ(shownNames(form), (QStringList{"a.jpg", "renamed.jpg", "c.jpg"}));

    ASSERT_TRUE(DeleteFileA(a));
    // RemoveMissingItems on the shared basket drops the deleted file's row and leaves the others
    // in order.
    Basket().RemoveMissingItems();
    EXPECT_EQ(shownNames(form), (QStringList{"renamed.jpg", "c.jpg"}));
}

TEST_F(BasketFormTest, RemoveAllAsksOnlyWhenThereIsSomethingToRemove)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    // With no rows there is nothing to confirm, so no box appears.
    form->RemoveAll1Click();
    EXPECT_TRUE(boxes.empty());

    form->AddFile(TImageHandler(a, true));
    // The answer to the confirmation decides: no keeps the row, yes clears it.
    boxAnswer = IDNO;
    form->RemoveAll1Click();
    EXPECT_EQ(boxes, std::vector<QString>{"Are you sure you want to clear the basket?"});
    EXPECT_EQ(shownNames(form).size(), 1);
    boxAnswer = IDYES;
    form->RemoveAll1Click();
    EXPECT_TRUE(shownNames(form).isEmpty());
    EXPECT_TRUE(a.GetFileExists()) << "the files stay";
}

TEST_F(BasketFormTest, TheTickRefreshesFourRowsSoAChangeShowsWithinAQuarterOfTheRowsInTicks)
{
    TBasketForm1 *form = basket();
    form->show();
    std::vector<CPath> paths;
    for (int index = 0; index < 8; ++index) {
        paths.push_back(writeJpegFile(QStringLiteral("Pics/p%1.jpg").arg(index), 40, 30));
        form->AddFile(TImageHandler(paths.back(), true));
    }
    // Row 7 gets a memo and row 6 is rewritten as 64x48, both after being added.
    setMemo(paths[7], {"seen"});
    writeJpegFile("Pics/p6.jpg", 64, 48);
    form->Tick();
    EXPECT_EQ(shown(form, 7, bcMemo), QString()) << "the first tick reads rows 0 to 3";
    // The second tick reaches rows 4 to 7, so both changes show after two ticks over eight rows.
    form->Tick();
    EXPECT_EQ(shown(form, 7, bcMemo), QStringLiteral("seen"));
    EXPECT_EQ(shown(form, 6, bcDimensions), QStringLiteral("64x48 24-bit"));
}

TEST_F(BasketFormTest, ThumbnailsAndFilesDroppedOnTheListJoinIt)
{
    const CPath pics = pictureFolder("Dropped", 2);
    const CPath loose = writeJpegFile("Loose/z.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    TBrowseForm1 *browser = open(pics, 2);
    // A drop needs the drag enter accepted first; both events go to ListView and each must be
    // accepted.
    auto drop = [&](QMimeData *data) {
        const QPoint point(20, 20);
        QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->ListView, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(point), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->ListView, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    };

    // A drag object of the browser's second thumbnail joins as p001.jpg.
    TThumbnailDragObject thumbnails({browser->ThumbBox->Thumbnail(1)});
    drop(&thumbnails);
    EXPECT_EQ(shownNames(form), QStringList{"p001.jpg"});

    QMimeData files;
    // The URL carries a host path, yet the row is found by the Windows path, so the drop converts
    // between them.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(host("Loose/z.jpg")))});
    drop(&files);
    EXPECT_EQ(shownNames(form), (QStringList{"p001.jpg", "z.jpg"}));
    EXPECT_NE(form->FindItem(loose), nullptr);
}

TEST_F(BasketFormTest, CutMarksExactlyTheSelectedRowsAndCopyClearsTheMarks)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    const CPath b = writeJpegFile("Pics/b.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    form->AddFile(TImageHandler(a, true));
    form->AddFile(TImageHandler(b, true));
    // The cut flags of both rows, in row order.
    auto marks = [&] { return std::vector<bool>{form->Model->Item(0).cut, form->Model->Item(1).cut}; };
    auto clipboard = [] {
        // The list's first entry differs for cut and copy; the paths follow it.
        TZILOClipboardStringList list;
        EXPECT_TRUE(list.GetFromClipboard());
        return list.ToStringList();
    };

    // This stale mark on row 0 must be cleared by the next cut, which marks only the selected row
    // 1.
    form->Model->Item(0).cut = true;   // from an earlier cut
    form->IconView->selectionModel()->select(form->Model->index(1, 0), QItemSelectionModel::ClearAndSelect);
    form->Cut1Click();
    EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
    EXPECT_EQ(clipboard(), (QStringList{"ZILO X", b.ToAnsiString()}));

    // Copy clears every cut mark and puts its own marker before the same path.
    form->Copy1Click();
    EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
    EXPECT_EQ(clipboard(), (QStringList{"ZILO C", b.ToAnsiString()}));
}

TEST_F(BasketFormTest, CommandsFollowTheRowsAndTheSelection)
{
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    const CPath b = writeJpegFile("Pics/b.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    // These need a selection; the byRows commands need only rows.
    QAction *const bySelection[] = {form->Open1,   form->OpenBrowser1, form->Cut1,    form->Copy1,
                                    form->Delete1, form->CopyTo1,      form->MoveTo1, form->Remove1,
                                    form->Rename1, form->Properties1,  form->SelectNone1};
    QAction *const byRows[] = {form->SelectAll1, form->InvertSelection1, form->RemoveAll1};
    struct Case
    {
        int rows;
        bool selected;
    };
    // No rows, two rows unselected, and two rows all selected.
    for (const Case test : {Case{0, false}, Case{2, false}, Case{2, true}}) {
        // rows * 2 + selected gives each case its own trace number.
        SCOPED_TRACE(test.rows * 2 + test.selected);
        form->Model->Clear();
        if (test.rows > 0) {
            form->AddFile(TImageHandler(a, true));
            form->AddFile(TImageHandler(b, true));
        }
        if (test.selected)
            form->SelectAll1Click();
        form->UpdateCommandStates();
        for (const QAction *action : bySelection)
            EXPECT_EQ(action->isEnabled(), test.selected) << action->objectName().toStdString();
        for (const QAction *action : byRows)
            EXPECT_EQ(action->isEnabled(), test.rows > 0) << action->objectName().toStdString();
        EXPECT_TRUE(form->Close1->isEnabled());
        EXPECT_FALSE(form->Help1->isEnabled()) << "no help file";
        // Details is the checked style in each case.
        EXPECT_TRUE(form->Details1->isChecked());
    }
}

TEST_F(BasketFormTest, DeletedFilesLeaveTheBasketAndTheOthersStay)
{
    // The real window dialogs are registered so Delete shows its dialog to the script.
    RegisterWindowDialogs();
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", host("data"));   // the trash lies in the test folder
    const CPath a = writeJpegFile("Pics/a.jpg", 40, 30);
    const CPath b = writeJpegFile("Pics/b.jpg", 40, 30);
    const CPath c = writeJpegFile("Pics/c.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    for (const CPath &path : {a, b, c})
        form->AddFile(TImageHandler(path, true));
    auto answer = [](const char *button) {
        return [button](QDialog &dialog) { Child<QPushButton>(dialog, button)->click(); };
    };
    // a skipped, b deleted.
    ModalScript script({answer("SkipButton"), answer("DeleteButton")});
    // Rows 0 and 1 across all columns are selected; c is not.
    QItemSelection both(form->Model->index(0, 0), form->Model->index(1, BasketColumnCount - 1));
    form->IconView->selectionModel()->select(both, QItemSelectionModel::ClearAndSelect);
    form->Delete1Click();
    // One dialog per selected file.
    EXPECT_EQ(script.shown(), (std::vector<QString>{"DeleteForm1", "DeleteForm1"}));
    EXPECT_TRUE(a.GetFileExists());
    EXPECT_FALSE(b.GetFileExists());
    // Only the deleted file leaves the basket.
    EXPECT_EQ(shownNames(form), (QStringList{"a.jpg", "c.jpg"}));
    SetDialogHooks(nullptr);   // registered for this test only
}

TEST_F(BasketFormTest, PropertiesGoThroughTheSelectionUntilOneIsCancelled)
{
    const CPath a = writeShownPicture("Pics/a.jpg", 40, 30);
    const CPath b = writeShownPicture("Pics/b.jpg", 40, 30);
    const CPath c = writeShownPicture("Pics/c.jpg", 40, 30);
    TBasketForm1 *form = basket();
    form->show();
    for (const CPath &path : {a, b, c})
        form->AddFile(TImageHandler(path, true));
    form->SelectAll1Click();
    QStringList shownFiles;
    // Each answer records the path the dialog shows in its Edit box before pressing the button.
    auto answer = [&](const char *button) {
        return [&shownFiles, button](QDialog &dialog) {
            shownFiles << Child<QLineEdit>(dialog, "Edit")->text();
            Child<QPushButton>(dialog, button)->click();
        };
    };
    // Skip moves on from a; Cancel on b ends the run, so c is never shown and the third answer
    // goes unused.
    ModalScript script({answer("SkipBtn"), answer("CancelBtn"), answer("CancelBtn")});
    form->Properties1Click();
    EXPECT_EQ(shownFiles, (QStringList{a.ToAnsiString(), b.ToAnsiString()}));
}

TEST_F(BasketFormTest, OpenBrowserFindsTheWindowOnTheRowsFolderOrOpensOne)
{
    const CPath shownFolder = pictureFolder("Shown", 1);
    const CPath other = pictureFolder("Other", 1);
    TBrowseForm1 *browser = open(shownFolder, 1);
    TBasketForm1 *form = basket();
    form->show();
    // The row's folder is the one browser already shows.
    form->AddFile(TImageHandler(shownFolder.AppendFileName("p000.jpg"), true));
    form->SelectAll1Click();
    form->OpenBrowser1Click();
    EXPECT_EQ(coordinator->BrowseForms().size(), 1u) << "the window on the row's folder serves";

    // The second row's folder has no window, so selecting only it makes OpenBrowser1 open a new
    // one.
    form->AddFile(TImageHandler(other.AppendFileName("p000.jpg"), true));
    form->IconView->selectionModel()->select(form->Model->index(1, 0), QItemSelectionModel::ClearAndSelect);
    form->OpenBrowser1Click();
    ASSERT_EQ(coordinator->BrowseForms().size(), 2u);
    TBrowseForm1 *opened = coordinator->BrowseForms().back();
    EXPECT_NE(opened, browser);
    // The new window shows the other folder with its one picture.
    EXPECT_TRUE(waitShown(opened, other, 1));
}

TEST_F(BasketFormTest, HidingTheBasketEndsTheProgramWhenNoOtherWindowIsLeft)
{
    TBasketForm1 *form = basket();
    form->show();
    // terminated counts program ends; a shown basket counts as a window.
    coordinator->QuitIfNoWindows();
    EXPECT_EQ(terminated, 0) << "a shown basket keeps the program running";
    // Closing hides the basket, and with no window left the program ends.
    form->Close1Click();
    EXPECT_EQ(terminated, 1);
}

} // namespace
