/*
 * A sunken frame that paints a QImage inside its contents rect, either tiled across it or as a
 * centred crop drawn at twice its size. setPicture stores the image and the mode and schedules a
 * repaint.
 */
#include "PicturePanel.h"

#include <QPainter>
#include <QPixmap>

TPicturePanel::TPicturePanel(QWidget *parent, const char *name) : QFrame(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::Sunken | QFrame::Panel);
    setAutoFillBackground(true);
}

void TPicturePanel::setPicture(const QImage &picture, bool tiled)
{
    m_picture = picture;
    m_tiled = tiled;
    update();
}

void TPicturePanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.setClipRect(inside);
    if (m_tiled) {
        painter.drawTiledPixmap(inside, QPixmap::fromImage(m_picture));
        return;
    }
    // The middle of the picture at twice its size, where the loss of each
    // quality step shows.
    const QSize shown = inside.size() / 2;
    // Centres a crop half the panel's size, which drawImage stretches to fill the panel. A 400×300
    // picture in a 180×180 inside gives a 90×90 crop at offset (155, 105).
    const QPoint offset((m_picture.width() - shown.width()) / 2, (m_picture.height() - shown.height()) / 2);
    painter.drawImage(inside, m_picture, QRect(offset, shown));
}
