/*
 * Tests CascadedPlace, which finds where a new window goes among points already taken, and
 * StoreWindowPlace and RestoreWindowPlace, which save and restore a window's geometry in the
 * TOptions entries a TWindowPlaceOptions list names. The cascade cases step by 19 within a
 * 1000×800 area. The placement cases start every option at Unset, so options that were not written
 * can be told apart.
 */
#include <Source/windows/WindowPlacement.h>

#include <lib/Options.h>

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

// A point on or near the wanted spot, such as (110, 70), pushes the window one step of 19 down and
// right. A free gap in the cascade is used before the end: (119, 99) when only (100, 80) and (138,
// 118) are taken.
TEST(CascadedPlace, StepsDownAndRightPastTheWindowsItWouldHide)
{
    const QRect area(0, 0, 1000, 800);
    const QRect wanted(100, 80, 600, 500);
    const struct
    {
        const char *name;
        std::vector<QPoint> taken;
        QPoint place;
    } cases[] = {
        {"nothing there", {}, {100, 80}},
        {"elsewhere", {{300, 300}}, {100, 80}},
        {"one on the spot", {{100, 80}}, {119, 99}},
        {"one nearly on the spot", {{110, 70}}, {119, 99}},
        {"two in a cascade", {{100, 80}, {119, 99}}, {138, 118}},
        {"a gap in the cascade", {{100, 80}, {138, 118}}, {119, 99}},
        // 100 + 19 * 16 = 404 passes 1000 - 600 on the right: back to the corner.
        {"out of room", {{100, 80}, {119, 99}, {138, 118}, {157, 137}, {176, 156}, {195, 175}, {214, 194},
                         {233, 213}, {252, 232}, {271, 251}, {290, 270}, {309, 289}, {328, 308}, {347, 327},
                         {366, 346}, {385, 365}, {404, 384}},
         {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CascadedPlace(wanted, c.taken, 19, area), c.place);
    }
}

// 41 columns by 31 rows, 1271 points 10 apart; the test asks only that the call ends with a place
// inside the area.
TEST(CascadedPlace, AScreenFullOfWindowsEndsTheSearch)
{
    std::vector<QPoint> taken;
    for (int y = 0; y <= 300; y += 10)
        for (int x = 0; x <= 400; x += 10)
            taken.emplace_back(x, y);
    const QPoint place = CascadedPlace(QRect(0, 0, 600, 500), taken, 19, QRect(0, 0, 1000, 800));
    EXPECT_TRUE(QRect(0, 0, 1000, 800).contains(place));
}

namespace {

// The values 0 to 3 serve as the option indices.
enum PlaceOption { Left, Top, Width, Height };
// No geometry used here produces this value, so an option still holding it was not written.
constexpr int Unset = -7;

// Options of a window's place, each holding Unset.
void clearPlace(TOptions &options)
{
    for (int option : {Left, Top, Width, Height})
        options.SetInt(option, Unset);
}

} // namespace

// A window in its normal state writes just the listed options, so Width and Height keep Unset when
// only Left and Top are listed. Minimised, maximised and full-screen windows write nothing, not
// even listed options.
TEST(WindowPlace, IsKeptOnlyForAWindowInItsOwnPlace)
{
    const struct
    {
        const char *name;
        Qt::WindowStates state;
        TWindowPlaceOptions place;
        int left, top, width, height;   // what the options hold afterwards
    } rows[] = {
        {"place only", Qt::WindowNoState, {Left, Top}, 30, 40, Unset, Unset},
        {"place and size", Qt::WindowNoState, {Left, Top, Width, Height}, 30, 40, 300, 200},
        {"minimised", Qt::WindowMinimized, {Left, Top, Width, Height}, Unset, Unset, Unset, Unset},
        {"maximised", Qt::WindowMaximized, {Left, Top, Width, Height}, Unset, Unset, Unset, Unset},
        {"full screen", Qt::WindowFullScreen, {Left, Top}, Unset, Unset, Unset, Unset},
    };
    for (const auto &row : rows) {
        QWidget window;
        window.setGeometry(30, 40, 300, 200);
        // The state is set on a window that is never shown.
        window.setWindowState(row.state);
        TOptions options;
        clearPlace(options);
        StoreWindowPlace(window, options, row.place);
        EXPECT_EQ(options.GetInt(Left), row.left) << row.name;
        EXPECT_EQ(options.GetInt(Top), row.top) << row.name;
        EXPECT_EQ(options.GetInt(Width), row.width) << row.name;
        EXPECT_EQ(options.GetInt(Height), row.height) << row.name;
    }
}

TEST(WindowPlace, ComesBackWithItsSizeWhereTheWindowKeepsOne)
{
    TOptions options;
    options.SetInt(Left, 30);
    options.SetInt(Top, 40);
    options.SetInt(Width, 300);
    options.SetInt(Height, 200);
    QWidget sized;
    sized.setGeometry(5, 5, 100, 80);
    // With Width and Height listed, the size comes back as 300×200 too.
    RestoreWindowPlace(sized, options, {Left, Top, Width, Height});
    EXPECT_EQ(sized.geometry(), QRect(30, 40, 300, 200));
    QWidget placed;
    placed.setGeometry(5, 5, 100, 80);
    // With only Left and Top listed, the window moves to 30, 40 but keeps its own 100×80.
    RestoreWindowPlace(placed, options, {Left, Top});
    EXPECT_EQ(placed.geometry(), QRect(30, 40, 100, 80));
}
