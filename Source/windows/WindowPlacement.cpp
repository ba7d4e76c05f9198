/*
 * Places top-level windows. CascadedPlace steps a new window down and right past the top-left
 * corners of the shown windows of its own class, and goes back to the top left of the screen's
 * free area when it would leave it. RestoreWindowPlace and StoreWindowPlace read and write a
 * window's place, and its size when the width option is not None, as integer options that
 * TWindowPlaceOptions names.
 */
#include "WindowPlacement.h"

#include <lib/Options.h>
#include <platform/SystemMetrics.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

static bool covers(const QPoint &place, const std::vector<QPoint> &taken, int step)
{
    return std::any_of(taken.begin(), taken.end(), [&](const QPoint &corner) {
        // Both coordinates must lie within step: with step 20, corners (100,100) and (115,90)
        // collide.
        return std::abs(corner.x() - place.x()) < step && std::abs(corner.y() - place.y()) < step;
    });
}

QPoint CascadedPlace(const QRect &wanted, const std::vector<QPoint> &taken, int step, const QRect &area)
{
    QPoint place = wanted.topLeft();
    // With no positive step no corner can be within it, so the wanted place stands.
    if (step <= 0)
        return place;
    // Every place of the cascade is tried once at most: a screen full of
    // windows ends on the last place tried rather than going round for ever.
    const size_t tries = taken.size() + 1;
    for (size_t tried = 0; tried < tries && covers(place, taken, step); ++tried) {
        place += QPoint(step, step);
        // QRect's right and bottom are inclusive, hence the +1: in an area 1,920 wide, an 800-wide
        // window at x 1,140 reaches 1,940 and goes back to the top left.
        if (place.x() + wanted.width() > area.right() + 1 || place.y() + wanted.height() > area.bottom() + 1)
            place = area.topLeft();
    }
    return place;
}

QPoint CascadedPlace(const QWidget &window)
{
    std::vector<QPoint> taken;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        // Exact class only: a window of a derived or base class is not in the way.
        if (other != &window && other->isVisible() && other->metaObject() == window.metaObject())
            taken.push_back(other->geometry().topLeft());
    }
    // A window not yet on a screen is placed on the primary one.
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return CascadedPlace(window.geometry(), taken, GetSystemMetrics(SM_CYCAPTION), screen->availableGeometry());
}

void RestoreWindowPlace(QWidget &window, const TOptions &options, const TWindowPlaceOptions &place)
{
    const QPoint topLeft(options.GetInt(place.left), options.GetInt(place.top));
    // A window that keeps no size is only moved, keeping its current size.
    if (place.width == TWindowPlaceOptions::None) {
        window.move(topLeft);
        return;
    }
    window.setGeometry(QRect(topLeft, QSize(options.GetInt(place.width), options.GetInt(place.height))));
}

void StoreWindowPlace(const QWidget &window, TOptions &options, const TWindowPlaceOptions &place)
{
    // In these states the geometry is not the window's normal place, so the stored one is kept.
    if (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    options.SetInt(place.left, window.x());
    options.SetInt(place.top, window.y());
    if (place.width == TWindowPlaceOptions::None)
        return;
    options.SetInt(place.width, window.width());
    options.SetInt(place.height, window.height());
}
