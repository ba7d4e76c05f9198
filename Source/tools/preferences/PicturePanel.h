#pragma once

#include <QFrame>
#include <QImage>

// A panel that paints a picture from its top left, tiled when asked, on the
// panel's colour; untiled, the middle of the picture at twice its size.
class TPicturePanel : public QFrame
{
public:
    TPicturePanel(QWidget *parent, const char *name);
    void setPicture(const QImage &picture, bool tiled);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    bool m_tiled = false;
};
