/*
 * Tests for the docking toolbars. A Form builds a window with an align layout, docks and toolbars
 * of plain buttons. Some tests place toolbars straight through BeginArrange and EndArrange; others
 * drive them with the drags of DockDrag.h on a form that showOnScreen has put up, which every
 * dragging test calls first. The table tests check the bare rules of DropRowAt and
 * ChooseFloatShape apart from any widget, and the others check geometry, row numbers, dock
 * thickness and the floating window.
 */
#include "DockDrag.h"

#include <lib/controls/AlignLayout.h>
#include <lib/controls/Dock.h>
#include <lib/controls/ToolbarButton.h>
#include <platform/Exception.h>
#include <platform/SystemMetrics.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <climits>
#include <memory>
#include <vector>

namespace {

// A toolbar of n buttons is 17 + 23 n pixels long and 26 thick in a dock
// that allows dragging: 2 frame, 11 handle, the buttons, 2 trailing, 2 frame.
constexpr int barLength(int buttons) { return 17 + 23 * buttons; }
// The height of one horizontal row, so a top dock of k rows is expected at k times 26.
constexpr int RowThickness = 26;

// Owns the top-level window that every dock and toolbar of a test is parented to; the tests expect
// the layout to put the left dock below the top one as the top one grows.
struct Form
{
    explicit Form(int width = 400, int height = 300)
    {
        window.resize(width, height);
        window.move(100, 100);
        // The layout is not kept here; it is given the window as its parent.
        new TAlignLayout(&window);
    }

    // A new dock is empty, and the grow-and-shrink test expects it to start 0 thick.
    TDock *addDock(const QString &name, TDockPosition position)
    {
        auto *dock = new TDock(&window, position);
        dock->setObjectName(name);
        return dock;
    }

    // The toolbar is not docked yet: until SetDockedTo it lives in its FloatParent window, which
    // shows only once the form is shown.
    TDockToolbar *addToolbar(const QString &name, int buttons)
    {
        auto *toolbar = new TDockToolbar(&window);
        toolbar->setObjectName(name);
        toolbar->SetCaption(name);
        // Each button is 23 long across a horizontal row, which barLength counts on.
        for (int i = 0; i < buttons; ++i)
            new TToolbarButton(toolbar);
        return toolbar;
    }

    QWidget window;
};

// row and pos are what the toolbar stores before the arrange; expected is its top-left afterwards,
// whose x must also come back as DockPos, and expectedRow is the row number it ends up with.
struct BarCase
{
    int buttons;
    int row;
    int pos;
    QPoint expected;    // its place in the dock
    int expectedRow;
};

// dockLength becomes the form width, which the top dock spans; expectedThickness is the dock
// height after the arrange.
struct ArrangeCase
{
    const char *name;
    int dockLength;
    bool limitToOneRow;
    std::vector<BarCase> bars;
    int expectedThickness;
};

} // namespace

TEST(Dock, ArrangeToolbarsTable)
{
    // Worked numbers: barLength(2) is 63, so a bar asked for x = 10 is pushed to 63; rows 0 and 5
    // become 0 and 1; rows INT_MAX and -7 become 1 and 0 by their order; with one row, stored row
    // 3 joins row 0 after a bar of 40; two bars of 63 in a dock of 100 start at 100 - 126 = -26
    // and 37.
    const ArrangeCase cases[] = {
        {"an overlapping toolbar is pushed along", 400, false,
         {{2, 0, 0, {0, 0}, 0}, {1, 0, 10, {barLength(2), 0}, 0}, {1, 0, 300, {300, 0}, 0}}, RowThickness},
        {"same position one after the other", 400, false,
         {{1, 0, 50, {50, 0}, 0}, {1, 0, 50, {50 + barLength(1), 0}, 0}}, RowThickness},
        {"empty rows are removed", 400, false,
         {{1, 0, 0, {0, 0}, 0}, {1, 5, 0, {0, RowThickness}, 1}}, 2 * RowThickness},
        {"stored rows far apart keep their order", 400, false,
         {{1, INT_MAX, 0, {0, RowThickness}, 1}, {1, -7, 0, {0, 0}, 0}}, 2 * RowThickness},
        {"one-row limit", 400, true,
         {{1, 0, 0, {0, 0}, 0}, {1, 3, 0, {barLength(1), 0}, 0}}, RowThickness},
        {"at the end goes after the row's last toolbar", 400, false,
         {{1, 0, -1, {50 + barLength(1), 0}, 0}, {1, 0, 50, {50, 0}, 0}}, RowThickness},
        {"a row longer than the dock starts before it", 100, false,
         {{2, 0, 0, {100 - 2 * barLength(2), 0}, 0}, {2, 0, 0, {100 - barLength(2), 0}, 0}}, RowThickness},
    };
    for (const ArrangeCase &test : cases) {
        SCOPED_TRACE(test.name);
        Form form(test.dockLength);
        TDock *dock = form.addDock("Top", dpTop);
        dock->SetLimitToOneRow(test.limitToOneRow);
        std::vector<TDockToolbar *> bars;
        // The bars are docked between BeginArrange and EndArrange, so their stored rows and
        // positions are settled together; the pos -1 case depends on it, as its bar only ends up
        // after the one at 50 (50 + 40 = 90) once both are known.
        dock->BeginArrange();
        for (const BarCase &bar : test.bars) {
            TDockToolbar *toolbar = form.addToolbar(QStringLiteral("Bar%1").arg(bars.size()), bar.buttons);
            toolbar->SetDockRow(bar.row);
            toolbar->SetDockPos(bar.pos);
            // Row and position are set before docking so the dock takes them when the bar joins.
            toolbar->SetDockedTo(dock);
            bars.push_back(toolbar);
        }
        dock->EndArrange();
        for (size_t i = 0; i < bars.size(); ++i) {
            SCOPED_TRACE(i);
            // A horizontal bar keeps its own size, barLength by 26; only its place changes.
            EXPECT_EQ(bars[i]->geometry(), QRect(test.bars[i].expected, QSize(barLength(test.bars[i].buttons), RowThickness)));
            EXPECT_EQ(bars[i]->DockRow(), test.bars[i].expectedRow);
            EXPECT_EQ(bars[i]->DockPos(), test.bars[i].expected.x());
        }
        EXPECT_EQ(dock->height(), test.expectedThickness);
    }
}

TEST(Dock, GrowsAndShrinksWithItsRowsAndTheFormFollows)
{
    Form form;
    TDock *top = form.addDock("Top", dpTop);
    TDock *left = form.addDock("Left", dpLeft);
    EXPECT_EQ(top->height(), 0);
    top->SetFixAlign(true);
    // With SetFixAlign an empty dock keeps 1 pixel instead of 0.
    EXPECT_EQ(top->height(), 1);

    TDockToolbar *bar = form.addToolbar("Bar", 3);
    bar->SetDockedTo(top);
    EXPECT_EQ(top->height(), RowThickness);
    EXPECT_EQ(left->geometry().top(), RowThickness);

    // Vertical: as wide as the widest button, its length down the dock.
    bar->SetDockedTo(left);
    EXPECT_EQ(bar->Orientation(), toVertical);
    EXPECT_EQ(left->width(), 27);
    // Docked on the left the buttons run 22 each down the dock, so three give 17 + 66 = 83 long,
    // and the bar is 27 wide.
    EXPECT_EQ(bar->size(), QSize(27, 17 + 3 * 22));
    // The top dock drops back to its 1 fixed pixel, and the left dock moves up to match it.
    EXPECT_EQ(top->height(), 1);
    EXPECT_EQ(left->geometry().top(), 1);

    bar->hide();
    // A hidden toolbar no longer counts, and the left dock, without SetFixAlign, goes back to 0.
    EXPECT_EQ(left->width(), 0);
}

TEST(Dock, InsertingAndRemovingTellsTheDock)
{
    Form form;
    TDock *dock = form.addDock("Top", dpTop);
    std::vector<std::pair<bool, TDockToolbar *>> events;
    QObject::connect(dock, &TDock::OnInsertRemoveBar, dock,
                     [&](TDock *, bool inserting, TDockToolbar *bar) { events.push_back({inserting, bar}); });
    TDockToolbar *bar = form.addToolbar("Bar", 1);
    bar->SetDockedTo(dock);
    // Docking again to the same dock must not send a second insert, so exactly one true and one
    // false are expected.
    bar->SetDockedTo(dock);
    bar->SetDockedTo(nullptr);
    EXPECT_EQ(events, (std::vector<std::pair<bool, TDockToolbar *>>{{true, bar}, {false, bar}}));
    EXPECT_EQ(bar->Orientation(), toFloating);
    // Undocked, the toolbar floats and is moved into its FloatParent window.
    EXPECT_EQ(bar->parentWidget(), bar->FloatParent());
}

TEST(Dock, RefusesWhatTheLibraryRefuses)
{
    QWidget form;
    QWidget child(&form);
    // Returns the message of the Exception thrown, or an empty string when nothing is thrown, so a
    // missing refusal fails the comparison.
    auto message = [](auto make) {
        try {
            make();
        } catch (const Exception &error) {
            return error.Message();
        }
        return QString();
    };
    // A child of a child widget is not a form, so both kinds are refused.
    EXPECT_EQ(message([&] { TDock dock(&child); }), "TDock must be owned by a form");
    EXPECT_EQ(message([&] { TDockToolbar bar(&child); }), "TDockToolbar must be owned by a form");
    TDock dock(&form);
    TDockToolbar bar(&form);
    bar.SetDockedTo(&dock);
    EXPECT_EQ(message([&] { dock.SetPosition(dpLeft); }), "Cannot change Position of a TDock if it already contains controls");
    // The FloatParent of a toolbar is refused as a parent for a dock.
    EXPECT_EQ(message([&] { TDock inner(bar.FloatParent()); }), "A TDock control cannot be placed inside a TDockToolbar or another TDock");
    form.show();
    EXPECT_EQ(message([&] { dock.hide(); }), "Cannot hide a TDock");
    // The refused hide leaves the dock shown.
    EXPECT_TRUE(dock.isVisible());
}

TEST(Dock, BackgroundTilesWithItsKeyColourSeeThroughWhenAsked)
{
    Form form(200, 100);
    TDock *dock = form.addDock("Top", dpTop);
    dock->SetFixAlign(true);
    TDockToolbar *bar = form.addToolbar("Bar", 1);
    bar->SetDockedTo(dock);
    // A 4 by 4 tile of key colour with a single ink pixel at (1, 1).
    QImage tile(4, 4, QImage::Format_RGB32);
    const QRgb key = qRgb(255, 0, 255);
    const QRgb ink = qRgb(0, 0, 200);
    tile.fill(key);
    tile.setPixel(1, 1, ink);
    dock->SetBackground(tile);
    showOnScreen(form.window);
    // Right of the toolbar, where the dock shows through.
    const int x = bar->width() + 8;
    // Grabbed anew on each call so that a read after SetBackgroundTransparent sees the new
    // drawing.
    auto pixel = [&](int px, int py) { return dock->grab().toImage().pixel(px, py); };
    EXPECT_EQ(pixel(x + 1, 1), ink);
    EXPECT_EQ(pixel(x, 0), key);
    dock->SetBackgroundTransparent(true);
    EXPECT_EQ(pixel(x + 1, 1), ink);
    // Transparent, the key pixels show the button face colour instead, while the ink stays.
    EXPECT_EQ(pixel(x, 0), SysColour(COLOR_BTNFACE).rgb());
}

TEST(Dock, DropRowRuleTable)
{
    // Rows 26 and 30 thick start at 0 and 26, and the last one ends at 56.
    const std::vector<int> rows{26, 30};
    struct Case { int edge; TDropRow expected; };
    // An edge within 5 of a row boundary makes a new row there: 0 to 5 for 0, 21 to 31 for 26, and
    // from 51 for 56; -40 and 500 show that both ends are open.
    const Case cases[] = {
        {-40, {0, true}}, {0, {0, true}}, {5, {0, true}},        // at the first row's start: a new first row
        {6, {0, false}}, {20, {0, false}},                      // inside the first row
        {21, {1, true}}, {26, {1, true}}, {31, {1, true}},       // within 5 of the second row's start
        {32, {1, false}}, {50, {1, false}},
        {51, {2, true}}, {500, {2, true}},                      // past the last row
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.edge);
        const TDropRow drop = DropRowAt(rows, test.edge);
        EXPECT_EQ(drop.row, test.expected.row);
        EXPECT_EQ(drop.newRow, test.expected.newRow);
    }
    // With no rows at all, any edge makes a new row.
    EXPECT_TRUE(DropRowAt({}, 0).newRow);
}

TEST(Dock, DraggingMovesAToolbarBetweenRowsDocksAndFloating)
{
    Form form;
    TDock *top = form.addDock("Top", dpTop);
    TDock *left = form.addDock("Left", dpLeft);
    TDockToolbar *a = form.addToolbar("A", 2);
    TDockToolbar *b = form.addToolbar("B", 2);
    a->SetDockedTo(top);
    b->SetDockedTo(top);
    showOnScreen(form.window);
    // b sits after a's 63 pixels in row 0.
    ASSERT_EQ(b->geometry().topLeft(), QPoint(barLength(2), 0));

    // Grabbed by its handle and dropped with its top edge 4 pixels from the
    // row's end (22 of 26): a new row.
    const QPoint handle(5, 10);
    // The last move puts the top edge at 32 - 10 = 22 and the left edge at 60 - 5 = 55, hence row
    // 1 at x 55, and the dock grows to two rows.
    drag(b, handle, {top->mapToGlobal(QPoint(60, 20)), top->mapToGlobal(QPoint(60, 32))});
    EXPECT_EQ(b->DockedTo(), top);
    EXPECT_EQ(b->DockRow(), 1);
    EXPECT_EQ(b->geometry().topLeft(), QPoint(55, RowThickness));
    EXPECT_EQ(top->height(), 2 * RowThickness);

    // Onto the left dock.
    drag(b, handle, {left->mapToGlobal(QPoint(0, 120))});
    EXPECT_EQ(b->DockedTo(), left);
    // Leaving the top dock empties its second row, which is removed.
    EXPECT_EQ(top->height(), RowThickness);

    // Ctrl held: no docking, even over a dock.
    drag(b, {5, 5}, {top->mapToGlobal(QPoint(200, 10))}, Qt::ControlModifier);
    EXPECT_EQ(b->DockedTo(), nullptr);
    EXPECT_TRUE(b->FloatParent()->isVisible());
    // b was the left dock's only toolbar, so that dock goes back to 0 wide.
    EXPECT_EQ(left->width(), 0);

    // A press and release without a move leaves it alone; a double-click on the title docks it first in its default dock.
    const QPoint floatPos = b->FloatParent()->pos();
    drag(b->FloatParent(), {20, 8}, {});
    EXPECT_EQ(b->FloatParent()->pos(), floatPos);
    b->SetDefaultDock(top);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(20, 8), b->FloatParent()->mapToGlobal(QPointF(20, 8)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b->FloatParent(), &doubleClick);
    EXPECT_EQ(b->DockedTo(), top);
    // Docking first at 0 pushes a along to 63 in the same row.
    EXPECT_EQ(b->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(a->geometry().topLeft(), QPoint(barLength(2), 0));
    EXPECT_FALSE(b->FloatParent()->isVisible());
}

TEST(Dock, CtrlPressedDuringADragSwitchesDockingOffAndOn)
{
    Form form;
    TDock *top = form.addDock("Top", dpTop);
    TDockToolbar *a = form.addToolbar("A", 2);
    TDockToolbar *b = form.addToolbar("B", 2);
    a->SetDockedTo(top);
    b->SetDockedTo(top);
    showOnScreen(form.window);
    // Sends one mouse event to the toolbar itself, with the button shown as held except on the
    // release.
    auto send = [](QWidget *to, QEvent::Type type, QPoint global) {
        QMouseEvent event(type, QPointF(to->mapFromGlobal(global)), QPointF(global), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    };
    // The keys go to whatever has the focus, here another window.
    QWidget focus;
    auto ctrl = [&](QEvent::Type type) {
        QKeyEvent key(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(&focus, &key);
    };
    // Ctrl pressed and released again: docked.
    send(b, QEvent::MouseButtonPress, b->mapToGlobal(QPoint(5, 10)));
    send(b, QEvent::MouseMove, top->mapToGlobal(QPoint(200, 10)));
    ctrl(QEvent::KeyPress);
    ctrl(QEvent::KeyRelease);
    send(b, QEvent::MouseButtonRelease, top->mapToGlobal(QPoint(200, 10)));
    EXPECT_EQ(b->DockedTo(), top);
    // Ctrl pressed and released before the drop leaves docking on: the handle grabbed at x 5 gives
    // 200 - 5 = 195.
    EXPECT_EQ(b->geometry().topLeft(), QPoint(195, 0));
    // Ctrl held at the release: floating.
    send(b, QEvent::MouseButtonPress, b->mapToGlobal(QPoint(5, 10)));
    send(b, QEvent::MouseMove, top->mapToGlobal(QPoint(250, 10)));
    ctrl(QEvent::KeyPress);
    send(b, QEvent::MouseButtonRelease, top->mapToGlobal(QPoint(250, 10)));
    EXPECT_EQ(b->DockedTo(), nullptr);
    // Floating at the release must still end the mouse grab.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(Dock, FloatingWindowFollowsTheFormAndItsCloseButton)
{
    Form form;
    TDockToolbar *bar = form.addToolbar("Bar", 2);
    int closes = 0;
    QObject::connect(bar, &TDockToolbar::OnClose, bar, [&] { ++closes; });
    TFloatParent *window = bar->FloatParent();
    EXPECT_FALSE(window->isVisible());
    showOnScreen(form.window);
    EXPECT_TRUE(window->isVisible());
    // The window fits content of two buttons plus 4 + 8 across and 4 + 22 down.
    EXPECT_EQ(window->size(), TFloatParent::SizeFor(QSize(4 + 8 + 2 * 23, 4 + 22)));
    form.window.hide();
    // The floating window hides with the form and shows again with it.
    EXPECT_FALSE(window->isVisible());
    showOnScreen(form.window);

    // Released away from the button: nothing; over it: hidden, then OnClose.
    const QPoint button = window->CloseButtonRect().center();
    // The release is away from the close button, so the press on it does nothing.
    drag(window, button, {window->mapToGlobal(QPoint(2, 30))});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closes, 0);
    drag(window, button, {window->mapToGlobal(button)});
    EXPECT_FALSE(window->isVisible());
    // Over the button the window hides, the bar is hidden too, and OnClose comes exactly once.
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(closes, 1);
}

TEST(Dock, FloatingLinesWrapAtFloatRightX)
{
    Form form;
    TDockToolbar *bar = form.addToolbar("Bar", 4);
    auto *sep = new TToolbarSep(bar);
    sep->SetSizeHorz(8);
    for (int i = 0; i < 2; ++i)
        new TToolbarButton(bar);
    // One line: 4 + 4, six buttons, the separator of 8 and 4 trailing, 158 wide.
    EXPECT_EQ(bar->size(), QSize(4 + 4 + 6 * 23 + 8 + 4, 4 + 22));
    // Room for four buttons a line: the separator falls at the wrap and is not shown.
    bar->SetFloatRightX(2 + 4 + 4 * 23);
    EXPECT_EQ(bar->size(), QSize(4 + 4 + 4 * 23 + 4, 4 + 2 * 22));
    EXPECT_TRUE(sep->geometry().isEmpty());
    EXPECT_EQ(bar->FloatParent()->size(), TFloatParent::SizeFor(bar->size()));
    bar->SetFloatRightX(-20);
    // A negative right x is kept as 0.
    EXPECT_EQ(bar->FloatRightX(), 0);
}

TEST(Dock, KeepOnWorkAreaBringsAWindowBack)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect inside(area.topLeft() + QPoint(10, 10), QSize(50, 40));
    EXPECT_EQ(KeepOnWorkArea(inside), inside);
    // Far left, past the bottom-right corner, and far away in both directions: each is moved onto
    // the work area of the primary screen at its own size.
    for (const QPoint &corner : {QPoint(-5000, 20), QPoint(area.right() - 10, area.bottom() - 5), QPoint(40000, -40000)}) {
        SCOPED_TRACE(corner.x());
        const QRect placed = KeepOnWorkArea(QRect(corner, QSize(50, 40)));
        EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
        EXPECT_EQ(placed.size(), QSize(50, 40));
    }
}

TEST(Dock, FloatingShapesRunFromOneLineToTheNarrowest)
{
    Form form;
    TDockToolbar *bar = form.addToolbar("Bar", 6);
    // Six buttons of 23 after 2 frame and 4 leading: one line is 150 wide.
    // Tight wraps hold n buttons a line at 6 + 23 n; of each height the narrowest stays.
    struct Shape { int wrap; QSize size; };
    // Wraps of 75, 52 and 29 hold 3, 2 and 1 buttons a line; lines are 22 high each plus 4, so 2,
    // 3 and 6 lines give 48, 70 and 136. Four or five a line also make two lines, 98 and 121 wide,
    // and are left out for 75.
    const Shape expected[] = {{0, {150, 26}}, {75, {81, 48}}, {52, {58, 70}}, {29, {35, 136}}};
    const std::vector<TFloatShape> shapes = bar->FloatShapes();
    ASSERT_EQ(shapes.size(), std::size(expected));
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shapes[i].wrapWidth, expected[i].wrap);
        EXPECT_EQ(shapes[i].size, expected[i].size);
    }
}

TEST(Dock, ChooseFloatShapeTable)
{
    struct Case { std::vector<int> extents; size_t current; int wanted; size_t expected; };
    // extents are the lengths of the shapes along the pulled edge, current the shape shown, wanted
    // where the pointer is; the result is the index of the shape to show.
    const Case cases[] = {
        {{100, 80, 60, 30}, 0, 95, 0},     // inside the dead zone of 12
        {{100, 80, 60, 30}, 0, 88, 0},
        {{100, 80, 60, 30}, 0, 87, 0},     // shrinking: only once the next shape is passed
        {{100, 80, 60, 30}, 0, 80, 1},
        {{100, 80, 60, 30}, 0, 50, 2},
        {{100, 80, 60, 30}, 0, 10, 3},
        {{100, 80, 60, 30}, 2, 72, 2},
        {{100, 80, 60, 30}, 2, 73, 1},     // growing: at once, the smallest reaching the pointer
        {{100, 80, 60, 30}, 2, 200, 0},    // past every shape: the widest
        {{26, 48, 70, 136}, 1, 80, 3},
        {{50, 45}, 0, 46, 0},              // the dead zone narrowed to 4 by a shape 5 away
        {{50, 45}, 0, 45, 1},
        {{50}, 0, 10, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(::testing::Message() << test.current << " to " << test.wanted);
        EXPECT_EQ(ChooseFloatShape(test.extents, test.current, test.wanted), test.expected);
    }
}

TEST(Dock, ResizingAFloatingToolbarByItsFrameWrapsIt)
{
    Form form;
    TDockToolbar *bar = form.addToolbar("Bar", 6);
    showOnScreen(form.window);
    TFloatParent *window = bar->FloatParent();
    const QRect start = window->geometry();
    // The thickness of the floating window's frame, used to press inside its bottom edge.
    const int frame = TFloatParent::FrameWidth();

    // The right edge pulled in to about three buttons a line: two lines, the left edge kept.
    const QPoint rightEdge(window->width() - 1, window->height() / 2);
    // Pulled in 70 of the 150: the tightest wrap with room is three buttons, 75, so the shape is
    // 81 by 48.
    drag(window, rightEdge, {window->mapToGlobal(rightEdge) - QPoint(40, 0), window->mapToGlobal(rightEdge) - QPoint(70, 0)});
    EXPECT_EQ(bar->FloatRightX(), 75);
    EXPECT_EQ(bar->size(), QSize(81, 48));
    // Shrinking from the right keeps the window's top-left.
    EXPECT_EQ(window->geometry(), QRect(start.topLeft(), TFloatParent::SizeFor(QSize(81, 48))));

    // The left edge pulled out again to one line: the right edge stays.
    const QRect wrapped = window->geometry();
    const QPoint leftEdge(0, window->height() / 2);
    drag(window, leftEdge, {window->mapToGlobal(leftEdge) - QPoint(30, 0)});
    EXPECT_EQ(bar->FloatRightX(), 0);
    // Pulled from the left, the right edge stays where it was and the window regains its one-line
    // width.
    EXPECT_EQ(window->geometry().right(), wrapped.right());
    EXPECT_EQ(window->width(), start.width());

    // The bottom edge pulled down by a few pixels: inside the dead zone, nothing changes.
    const QPoint bottomEdge(window->width() / 2, window->height() - frame / 2 - 1);
    // 8 is within the dead zone of 12, so the size stays.
    drag(window, bottomEdge, {window->mapToGlobal(bottomEdge) + QPoint(0, 8)});
    EXPECT_EQ(bar->FloatRightX(), 0);
    EXPECT_EQ(window->size(), start.size());
    // Well down: the next taller shape.
    drag(window, bottomEdge, {window->mapToGlobal(bottomEdge) + QPoint(0, 20)});
    // Down by 20 wants 46, and 48 is the first taller shape that reaches it.
    EXPECT_EQ(bar->size(), QSize(81, 48));
    // The window keeps the right edge of the wrapped window, so its x moves with that edge.
    EXPECT_EQ(window->pos(), wrapped.topLeft() - QPoint(wrapped.right() - window->geometry().right(), 0));
}
