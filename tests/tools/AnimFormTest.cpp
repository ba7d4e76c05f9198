/*
 * Tests for the animation tool window, TAnimForm1, in a fixture that registers it as the Animation
 * tool of a coordinator whose browse windows show real picture folders. Browse windows supply the
 * thumbnails, which the animation window takes as frames through commands, direct calls or a drop.
 * The tests read the window's state through its three status panels (position, size and depth,
 * file name), its commands and Playing. Steps are driven by calling Tick and Timer1Timer directly,
 * or by serving events until the real timer has advanced. They cover stepping, removing frames
 * when thumbnails go, the speed bar, drops, painting, docking, and hiding when F4 is pressed or
 * the last browse window closes.
 */
#include "../windows/BrowseFormTestSupport.h"
#include "../lib/controls/DockDrag.h"

#include <Source/engine/Thumbnail.h>
#include <Source/tools/AnimForm.h>
#include <lib/controls/Dock.h>
#include <lib/controls/ToolbarButton.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <memory>

namespace {

// The animation window as the program makes it: registered with a
// coordinator whose browse windows show real folders of C:.
class AnimFormTest : public BrowseFormTest
{
protected:
    void SetUp() override
    {
        BrowseFormTest::SetUp();
        // The tool is registered after the base set-up and unregistered after the base tear-down,
        // so the coordinator can make the window on demand.
        RegisterTool(Tool::Animation, {.window = [] { return std::make_unique<TAnimForm1>(); }});
    }
    void TearDown() override
    {
        BrowseFormTest::TearDown();
        UnregisterTool(Tool::Animation);
    }

    // Null if the coordinator has no Animation window or it is of another type.
    TAnimForm1 *animation() { return dynamic_cast<TAnimForm1 *>(coordinator->ToolWindow(Tool::Animation)); }

    // The first count thumbnails of a new folder's browse window.
    std::vector<TThumbnail *> thumbnails(int count, TBrowseForm1 **window = nullptr)
    {
        TBrowseForm1 *browser = open(pictureFolder(QStringLiteral("Pics"), count), count);
        if (window)
            *window = browser;
        std::vector<TThumbnail *> result;
        for (int index = 0; index < count; ++index)
            result.push_back(browser->ThumbBox->Thumbnail(index));
        return result;
    }

    static std::vector<TThumbnail *> frames(const TAnimForm1 *form)
    {
        std::vector<TThumbnail *> result;
        for (int index = 0; index < form->FrameCount(); ++index)
            result.push_back(form->Frame(index));
        return result;
    }
    // Panel 0 holds the position, as "n of m" or "Empty", panel 1 the frame's size and depth,
    // panel 2 its file name.
    static QString status(const TAnimForm1 *form, int panel) { return form->StatusPanels[panel]->text(); }

    static void drop(TAnimForm1 *form, const std::vector<TThumbnail *> &dragged)
    {
        // The drag enter goes first and must be accepted: Qt delivers a drop only to a widget that
        // accepted the enter.
        TThumbnailDragObject data(dragged);
        const QPointF centre(form->PaintBox->width() / 2.0, form->PaintBox->height() / 2.0);
        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->PaintBox, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->PaintBox, &event);
    }
};

TEST_F(AnimFormTest, TheBrowseWindowsAnimateCommandPlaysTheSelectionFromTheFirst)
{
    TBrowseForm1 *browser = nullptr;
    const std::vector<TThumbnail *> shown = thumbnails(5, &browser);
    TAnimForm1 *form = animation();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(status(form, 0), QStringLiteral("Empty"));
    // Tick brings the command states up to date, after which Play must still be disabled with no
    // frames.
    form->Tick();
    EXPECT_FALSE(form->Command(QStringLiteral("PlayTool"))->isEnabled()) << "nothing to play";

    browser->ThumbBox->ChangeSelection(TThumbBox::SelectAll);
    browser->UpdateCommandStates();
    QAction *command = browser->Command("AnimateSelection1");
    ASSERT_TRUE(command->isEnabled());
    EXPECT_EQ(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    // The command shows the window and plays from the first selected thumbnail, so the panels
    // describe frame 1 of 5.
    command->trigger();

    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Playing());
    EXPECT_EQ(frames(form), shown);
    EXPECT_EQ(status(form, 0), QStringLiteral("1 of 5"));
    EXPECT_EQ(status(form, 1), QStringLiteral("64x48 24-bit"));
    EXPECT_EQ(status(form, 2), QStringLiteral("p000.jpg"));
    form->Tick();
    EXPECT_TRUE(form->Command(QStringLiteral("PlayTool"))->isEnabled());
    // Save As Movie stays disabled while no Movie tool is registered.
    EXPECT_FALSE(form->Command(QStringLiteral("SaveAsMovieTool"))->isEnabled()) << "no movie maker yet";
    // The timer runs for real: play goes on without anyone stepping it.
    EXPECT_TRUE(ServeUntil([&] { return status(form, 0) == QStringLiteral("3 of 5"); }));
}

// Save As Movie hands the frames, in order, to the movie maker once it is
// registered; the browse window's Save As Movie hands it the selection.
TEST_F(AnimFormTest, SaveAsMovieHandsTheFramesToTheMovieMaker)
{
    TBrowseForm1 *browser = nullptr;
    const std::vector<TThumbnail *> shown = thumbnails(4, &browser);
    TAnimForm1 *form = animation();
    // Frames in an order other than the folder's, so the handed-over list shows the form keeps its
    // own order.
    form->SetFrames({shown[2], shown[0], shown[3]});
    std::vector<std::vector<TThumbnail *>> made;
    RegisterTool(Tool::Movie, {.thumbnails = [&made](const std::vector<TThumbnail *> &frames) {
                                   made.push_back(frames);
                                   return true;
                               }});
    form->Tick();
    QAction *save = form->Command(QStringLiteral("SaveAsMovieTool"));
    ASSERT_TRUE(save->isEnabled());
    save->trigger();

    browser->ThumbBox->ChangeSelection(TThumbBox::SelectAll);
    browser->UpdateCommandStates();
    QAction *command = browser->Command("SaveAsMovie1");
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    UnregisterTool(Tool::Movie);
    // The form hands over its three frames in their order, and the browse window its whole
    // selection in folder order.
    EXPECT_EQ(made, (std::vector<std::vector<TThumbnail *>>{{shown[2], shown[0], shown[3]}, shown}));
}

TEST_F(AnimFormTest, PlayStepsWrapsOrStopsByLoopAndDirection)
{
    const std::vector<TThumbnail *> shown = thumbnails(5);
    TAnimForm1 *form = animation();
    struct Case
    {
        int frames;
        bool loop;
        bool reverse;
        int steps;
        QString text;
        bool playing;
    };
    // Each case gives frames, loop, reverse, steps, the expected text and whether play goes on:
    // forward with loop, step 5 wraps from 5 to 1; without loop, step 5 stays on 5 and stops;
    // backward with loop, 1 step wraps from 1 to 5 and 3 steps reach 3.
    const Case cases[] = {
        {5, true, false, 0, "1 of 5", true},
        {5, true, false, 4, "5 of 5", true},
        {5, true, false, 5, "1 of 5", true},
        {5, false, false, 4, "5 of 5", true},
        {5, false, false, 5, "5 of 5", false},
        {5, false, false, 9, "5 of 5", false},
        {5, true, true, 1, "5 of 5", true},
        {5, true, true, 3, "3 of 5", true},
        {5, false, true, 1, "1 of 5", false},
        {2, true, false, 3, "2 of 2", true},
        {1, true, false, 1, "1 of 1", false},
        {0, true, false, 1, "Empty", false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << test.frames << " frames, loop " << test.loop << ", reverse "
                                        << test.reverse << ", " << test.steps << " steps");
        form->LoopCheck->setChecked(test.loop);
        form->Animate(std::vector<TThumbnail *>(shown.begin(), shown.begin() + test.frames));
        if (test.reverse)
            form->Command(QStringLiteral("ReversePlayTool"))->trigger();
        // The timer's ticks, as many as the timer would give while it runs.
        for (int step = 0; step < test.steps && form->Playing(); ++step)
            form->Timer1Timer();
        EXPECT_EQ(status(form, 0), test.text);
        EXPECT_EQ(form->Playing(), test.playing);
        // Stop is checked exactly when nothing plays.
        EXPECT_EQ(form->Command(QStringLiteral("StopTool"))->isChecked(), !test.playing);
    }
}

TEST_F(AnimFormTest, AThumbnailThatGoesLeavesEveryFrameItStandsIn)
{
    const std::vector<TThumbnail *> shown = thumbnails(3);
    TAnimForm1 *form = animation();
    TThumbnail *a = shown[0];
    TThumbnail *b = shown[1];
    TThumbnail *c = shown[2];
    form->Animate({a, b, a, c, a});
    form->SetFrame(4);
    // Deleting a thumbnail removes all three frames it stood in; the current frame 4 lies past the
    // new end of 2 and becomes the last, c.
    delete a;
    EXPECT_EQ(frames(form), (std::vector<TThumbnail *>{b, c}));
    EXPECT_EQ(status(form, 0), QStringLiteral("2 of 2")) << "the current frame was past the end";
    EXPECT_EQ(status(form, 2), QStringLiteral("p002.jpg"));

    // Remove Frame takes only the first occurrence of the current frame.
    form->Animate({b, c, b});
    // The current frame is 0, so of the two b frames only the first goes.
    form->Command(QStringLiteral("RemoveFrameTool"))->trigger();
    EXPECT_EQ(frames(form), (std::vector<TThumbnail *>{c, b}));
    EXPECT_EQ(status(form, 0), QStringLiteral("1 of 2"));

    form->Animate({b});
    form->Command(QStringLiteral("RemoveFrameTool"))->trigger();
    EXPECT_EQ(form->FrameCount(), 0);
    EXPECT_EQ(status(form, 0), QStringLiteral("Empty"));
    EXPECT_EQ(status(form, 1), QString());
    EXPECT_EQ(status(form, 2), QString());
    form->Tick();
    EXPECT_FALSE(form->Command(QStringLiteral("RemoveFrameTool"))->isEnabled());
    // With no frames left, Tick disables Remove Frame and the Loop box.
    EXPECT_FALSE(form->LoopCheck->isEnabled());
}

TEST_F(AnimFormTest, LeavingTheFolderEmptiesTheAnimation)
{
    TBrowseForm1 *browser = nullptr;
    const std::vector<TThumbnail *> shown = thumbnails(3, &browser);
    const CPath other = pictureFolder(QStringLiteral("Other"), 2);
    TAnimForm1 *form = animation();
    form->Animate(shown);
    browser->TakeModified(false);
    browser->GoToFolder(other);
    EXPECT_TRUE(waitShown(browser, other, 2));
    // Going to another folder removes the frames of the folder left, and a later timer tick does
    // not start play.
    EXPECT_EQ(form->FrameCount(), 0);
    EXPECT_EQ(status(form, 0), QStringLiteral("Empty"));
    form->Timer1Timer();
    EXPECT_FALSE(form->Playing());
}

TEST_F(AnimFormTest, TheSpeedBarSetsTheInterval)
{
    TAnimForm1 *form = animation();
    EXPECT_EQ(form->TimerInterval(), 100) << "until the bar first moves";
    EXPECT_EQ(form->TrackBar->value(), 50);
    // After the bar first moves the interval is (100 - position) * 3 + 1: 100 gives 1, 0 gives
    // 301, 50 gives 151, 95 gives 16; the first 100 does not follow this rule.
    const std::pair<int, int> positions[] = {{100, 1}, {0, 301}, {50, 151}, {95, 16}};
    for (const auto &[position, interval] : positions) {
        form->TrackBar->setValue(position);
        EXPECT_EQ(form->TimerInterval(), interval) << position;
    }
}

TEST_F(AnimFormTest, DroppedThumbnailsStandBeforeTheCurrentFrameTheLastOneCurrent)
{
    const std::vector<TThumbnail *> shown = thumbnails(4);
    TThumbnail *a = shown[0];
    TThumbnail *b = shown[1];
    TThumbnail *x = shown[2];
    TThumbnail *y = shown[3];
    TAnimForm1 *form = animation();
    form->show();
    struct Case
    {
        std::vector<TThumbnail *> before;
        int current;
        std::vector<TThumbnail *> after;
        QString text;
    };
    // Each dropped thumbnail is inserted at the current place and becomes current, so x, y dropped
    // before b of a, b give a, x, b and then a, y, x, b, with y second of 4.
    const Case cases[] = {
        {{}, -1, {y, x}, "1 of 2"},
        {{a, b}, 1, {a, y, x, b}, "2 of 4"},
        {{a, b}, 0, {y, x, a, b}, "1 of 4"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        form->SetFrames(test.before);
        form->SetFrame(test.current);
        ASSERT_EQ(form->FrameIndex(), test.current);
        drop(form, {x, y});
        EXPECT_EQ(frames(form), test.after);
        EXPECT_EQ(status(form, 0), test.text);
    }
}

TEST_F(AnimFormTest, RemoveAllFramesAsksFirst)
{
    const std::vector<TThumbnail *> shown = thumbnails(2);
    TAnimForm1 *form = animation();
    form->Animate(shown);
    // The same question comes for both answers; No keeps the frames and Yes removes them.
    for (int answer : {IDNO, IDYES}) {
        boxes.clear();
        boxAnswer = answer;
        form->Command(QStringLiteral("RemoveAllFramesTool"))->trigger();
        EXPECT_EQ(boxes, std::vector<QString>{"Are you sure you want to remove all frames?"});
    }
    EXPECT_EQ(form->FrameCount(), 0);
    EXPECT_EQ(status(form, 0), QStringLiteral("Empty"));
}

TEST_F(AnimFormTest, ThePictureIsCentredAboveTheSpeedBar)
{
    const std::vector<TThumbnail *> shown = thumbnails(1);
    TAnimForm1 *form = animation();
    form->Animate(shown);
    // Stopped, so the two grabs show a still picture.
    form->StopPlaying();
    ASSERT_TRUE(ServeUntil([&] { return form->PaintBox->width() > 100; }));
    const QImage picture = form->PaintBox->grab().toImage();
    form->SetFrames({});
    const QImage empty = form->PaintBox->grab().toImage();
    // A corner pixel gives the background, and the middle is taken in the room above the speed
    // bar.
    const QColor background = picture.pixelColor(1, 1);
    const CSize size = shown[0]->GetThumbBitmap()->GetThumbnailSize();
    const QPoint middle(form->PaintBox->width() / 2,
                        (form->PaintBox->height() - form->TrackBar->height() - 2) / 2);
    EXPECT_NE(picture.pixelColor(middle), background) << "the frame shows";
    // Three pixels left of the thumbnail's left edge is still background, so the picture is
    // centred and the rest is filled.
    EXPECT_EQ(picture.pixelColor(middle.x() - size.cx / 2 - 3, middle.y()), background) << "filled around it";
    EXPECT_EQ(empty.pixelColor(middle), background) << "no frame: all background";
}

// The toolbar is one of the program's docking toolbars: docked at the top
// above the picture, its buttons giving the commands; dragged off by its
// handle it floats and the picture takes the room, and dragged back over the
// dock it docks again.
TEST_F(AnimFormTest, TheToolbarDocksAndFloatsAsEveryWindowsDoes)
{
    const std::vector<TThumbnail *> shown = thumbnails(3);
    TAnimForm1 *form = animation();
    form->Animate(shown);
    form->StopPlaying();
    ASSERT_TRUE(ServeUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    TDockToolbar *toolbar = form->Toolbar1;
    EXPECT_EQ(toolbar->DockedTo(), form->Dock1);
    EXPECT_EQ(form->Dock1->y(), 0);
    EXPECT_GE(form->Dock1->height(), toolbar->height());
    EXPECT_EQ(form->PaintBox->y(), form->Dock1->height());
    // The Loop check box lies wholly within the docked toolbar.
    EXPECT_TRUE(toolbar->rect().contains(form->LoopCheck->geometry())) << "the Loop box stands whole on it";

    auto *play = toolbar->findChild<TToolbarButton *>(QStringLiteral("PlayTool"));
    ASSERT_TRUE(play);
    // The toolbar button gives the command and stays down while play goes on, coming up again when
    // play stops.
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(form->Playing());
    EXPECT_TRUE(play->Down());
    form->StopPlaying();
    EXPECT_FALSE(play->Down());

    const QPoint middle = form->PaintBox->mapToGlobal(form->PaintBox->rect().center());
    // Dragging by the handle onto the picture floats the toolbar, and the empty dock takes no
    // height.
    drag(toolbar, {5, 10}, {middle});
    EXPECT_EQ(toolbar->DockedTo(), nullptr);
    EXPECT_TRUE(toolbar->FloatParent()->isVisible());
    EXPECT_EQ(form->Dock1->height(), 0);
    EXPECT_EQ(form->PaintBox->y(), 0);

    // Dragging the floating window back over the dock docks it again, and the picture moves down
    // below the dock.
    drag(toolbar->FloatParent(), {20, 8}, {form->Dock1->mapToGlobal(QPoint(40, 0))});
    EXPECT_EQ(toolbar->DockedTo(), form->Dock1);
    EXPECT_FALSE(toolbar->FloatParent()->isVisible());
    EXPECT_EQ(form->PaintBox->y(), form->Dock1->height());
}

TEST_F(AnimFormTest, SelectThumbnailSelectsTheCurrentFrameInItsBrowseWindow)
{
    TBrowseForm1 *browser = nullptr;
    const std::vector<TThumbnail *> shown = thumbnails(3, &browser);
    TAnimForm1 *form = animation();
    form->Animate(shown);
    form->SetFrame(2);
    ASSERT_EQ(browser->ThumbBox->SelectedCount(), 0);
    // Only the thumbnail of the current frame, index 2, is selected in its browse window.
    form->Command(QStringLiteral("SelectThumbnail"))->trigger();
    EXPECT_TRUE(shown[2]->Selected());
    EXPECT_FALSE(shown[0]->Selected());
}

TEST_F(AnimFormTest, F4OrTheLastBrowseWindowGoingHidesTheWindowAndStopsPlay)
{
    TBrowseForm1 *browser = nullptr;
    const std::vector<TThumbnail *> shown = thumbnails(2, &browser);
    TAnimForm1 *form = animation();
    form->Animate(shown);
    form->Tick();
    EXPECT_TRUE(form->isVisible()) << "a browse window is there";
    // The key goes to the animation window, not to a browse window's F4.
    form->activateWindow();
    ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == form; }));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(form, &key);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Playing());

    form->Animate(shown);
    browser->TakeModified(false);
    browser->close();
    ASSERT_TRUE(ServeUntil([&] { return coordinator->BrowseForms().empty(); }));
    // Runs the deferred deletes, so the closed browse window's thumbnails are gone before the
    // frames are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(status(form, 0), QStringLiteral("Empty")) << "its thumbnails went with it";
    // After Tick the window stays hidden, since no browse window is left.
    form->Tick();
    EXPECT_FALSE(form->isVisible());
}

} // namespace
