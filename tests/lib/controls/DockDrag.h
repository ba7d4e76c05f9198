#pragma once

// Toolbars moved as a user moves them: a press, moves and a release with the
// mouse grabbed, on a form that the window system has put on the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <vector>

// Shows a form and lets the window system report it on the screen, as
// floating toolbars wait for that before they show.
inline void showOnScreen(QWidget &form)
{
    form.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.windowHandle()->isExposed());
}

// Drags with the left button from one point of widget to screen points. After
// the press the events go where a window system sends them: to the widget
// that grabbed the mouse.
inline void drag(QWidget *widget, QPoint from, const std::vector<QPoint> &to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), widget->mapToGlobal(QPointF(from)), Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(widget, &press);
    QWidget *receiver = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : widget;
    for (const QPoint &global : to) {
        QMouseEvent move(QEvent::MouseMove, QPointF(receiver->mapFromGlobal(global)), QPointF(global), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(receiver, &move);
    }
    const QPoint last = to.empty() ? widget->mapToGlobal(from) : to.back();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(receiver->mapFromGlobal(last)), QPointF(last), Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(receiver, &release);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

