#pragma once

#include <QPoint>
#include <QRect>

#include <vector>

class QWidget;
class TOptions;

// Where a new top-level window whose bounds are wanted goes, so that it does
// not hide one of the windows whose top-left corners are taken: a corner
// within step of one of them, either way, counts as on top of it. The window
// moves down and right by step, as a desktop cascades its windows, and
// starts again at the top left of area when it would leave area's bottom or
// right. The wanted place when nothing covers it.
QPoint CascadedPlace(const QRect &wanted, const std::vector<QPoint> &taken, int step, const QRect &area);

// CascadedPlace for window, among the other shown top-level windows of its
// class, by the height of a caption, on its screen. Window thread.
QPoint CascadedPlace(const QWidget &window);

// The options that keep a tool window's place: its left and top and, for a
// window that keeps its size too, its width and height.
struct TWindowPlaceOptions
{
    static constexpr int None = -1;
    int left;
    int top;
    int width = None;
    int height = None;
};

// Gives window the place, and the size where it keeps one, that options hold.
void RestoreWindowPlace(QWidget &window, const TOptions &options, const TWindowPlaceOptions &place);
// Keeps window's place, and size, in options; nothing for a window that is
// minimised, maximised or full screen, whose place is the desktop's.
void StoreWindowPlace(const QWidget &window, TOptions &options, const TWindowPlaceOptions &place);
