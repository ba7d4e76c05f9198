/*
 * Keeps a client widget and two TMyNewScrollBar children in step inside one box. applyBorder sets
 * the contents margins, PositionScrollBars puts the bars along the right and bottom of ClientRect,
 * and SetClientShape gives the client what the visible bars leave. Border and corner style
 * changes, bar visibility changes and resizes all run these steps again. The client paints the
 * box's bitmap as its background and passes wheel turns to a bar. Moving bars to bring a rectangle
 * into view is the only scrolling the box does itself.
 */
#include "NewScrollBox.h"

#include "Edge.h"

#include <platform/SystemMetrics.h>

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

TNewScrollClient::TNewScrollClient(TNewScrollBox *box)
    : QWidget(box)
    , m_box(box)
{
    // A click focuses the client, and the box forwards keyboard focus to it as its focus proxy.
    setFocusPolicy(Qt::ClickFocus);
    // Painting covers every pixel, so nothing is erased first (no flicker).
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const StdPalette *TNewScrollClient::GetPalette() const
{
    return m_box->GetPalette();
}

void TNewScrollClient::Paint(QPainter &)
{
}

void TNewScrollClient::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    const QPixmap &bitmap = m_box->Bitmap();
    // The tiles start at the client's own top-left corner.
    if (bitmap.width() >= 1 && bitmap.height() >= 1)
        canvas.drawTiledPixmap(rect(), bitmap);
    else
        canvas.fillRect(rect(), palette().color(QPalette::Window));
    Paint(canvas);
}

void TNewScrollClient::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // Ties go to the vertical bar: a diagonal turn of (120, 120) moves the vertical bar.
    const bool sideways = std::abs(angle.x()) > std::abs(angle.y());
    TNewScrollBar *bar = sideways ? m_box->HorzScrollBar() : m_box->VertScrollBar();
    // The accepted flag follows WheelScroll's result, and an ignored wheel event goes on to the
    // parent widget, as Qt does.
    event->setAccepted(bar->WheelScroll(sideways ? angle.x() : angle.y(), event->modifiers()));
}

TMyNewScrollBar::TMyNewScrollBar(TNewScrollBox *box, TScrollBarKind kind)
    : TNewScrollBar(box)
    , m_box(box)
{
    SetKind(kind);
}

void TMyNewScrollBar::ShowScrollBar(bool show)
{
    m_box->ShowScrollBar(Kind(), show);
}

void TMyNewScrollBar::SetPosition(int value)
{
    // Clamping comes before the comparison, so a request beyond the range when the bar already
    // sits at that end changes nothing and repaints nothing.
    value = ClampPos(value);
    if (value == Position())
        return;
    TNewScrollBar::SetPosition(value);
    // repaint, unlike update, draws the bar at once, before the caller goes on.
    repaint();
}

TNewScrollBox::TNewScrollBox(QWidget *parent)
    : QWidget(parent)
    , m_client(new TNewScrollClient(this))
    , m_vertScrollBar(new TMyNewScrollBar(this, sbVertical))
    , m_horzScrollBar(new TMyNewScrollBar(this, sbHorizontal))
{
    m_vertScrollBar->setObjectName(QStringLiteral("VertScrollBar"));
    m_horzScrollBar->setObjectName(QStringLiteral("HorzScrollBar"));
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_client);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The parts are laid out from this starting size right away instead of waiting for a resize
    // event.
    resize(128, 128);
    applyBorder();
    layOut();
}

// The sunken edge of a single border lies outside the client area.
void TNewScrollBox::applyBorder()
{
    const bool single = m_borderStyle == bsSingle;
    const int edgeX = single ? GetSystemMetrics(SM_CXEDGE) : 0;
    const int edgeY = single ? GetSystemMetrics(SM_CYEDGE) : 0;
    // The margins shrink contentsRect, which is ClientRect, so the bars and the client sit inside
    // the edge that Paint draws over the full rect.
    setContentsMargins(edgeX, edgeY, edgeX, edgeY);
}

void TNewScrollBox::layOut()
{
    PositionScrollBars();
    SetClientShape();
}

void TNewScrollBox::SetClient(TNewScrollClient *client)
{
    delete m_client;   // the box owns its client
    m_client = client;
    // Qt hides a widget whose parent changes, so the new client is shown again after setParent.
    m_client->setParent(this);
    m_client->show();
    // The focus proxy pointed at the deleted client and must follow the new one.
    setFocusProxy(m_client);
    SetClientShape();
}

void TNewScrollBox::SetCornerStyle(TCornerStyle value)
{
    if (value == m_cornerStyle)
        return;
    m_cornerStyle = value;
    // Bars go first because SetClientShape reads their widths and heights.
    PositionScrollBars();
    SetClientShape();
    update();
}

void TNewScrollBox::SetBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    applyBorder();
    layOut();
    update();
}

void TNewScrollBox::SetBitmap(const QPixmap &bitmap)
{
    m_bitmap = bitmap;
    Invalidate();
    update();
}

void TNewScrollBox::ShowScrollBar(TScrollBarKind kind, bool show)
{
    TMyNewScrollBar *bar = kind == sbVertical ? m_vertScrollBar : m_horzScrollBar;
    // Nothing happens if the bar is already in the requested state, so the box is not laid out
    // again.
    if (bar->isHidden() != show)
        return;
    bar->setVisible(show);
    SetClientShape();
    PositionScrollBars();
}

void TNewScrollBox::Invalidate()
{
    m_client->update();
}

// How far to move a bar so that [start, end) shows within [0, visible): the
// least that brings its far end in, but never past its near end.
static int scrollIntoView(int start, int end, int visible)
{
    // Examples with visible 100: [-10, 40) returns -10; [20, 120) returns 20, bringing its end to
    // the edge; [50, 180) is 130 wide, so end becomes 150 and the result is 50, putting its start
    // at 0; [10, 90) returns 0.
    if (start < 0)
        return start;
    if (end <= visible)
        return 0;
    if (end - start > visible)
        end = visible + start;
    return end - visible;
}

void TNewScrollBox::ScrollInView(QWidget *control)
{
    // Mapping through global coordinates gives client-area coordinates for a control nested at any
    // depth.
    const QPoint topLeft = m_client->mapFromGlobal(control->mapToGlobal(QPoint(0, 0)));
    ScrollInView(QRect(topLeft, control->size()));
}

void TNewScrollBox::ScrollInView(const QRect &rect)
{
    // Against the client area, not the box: a bar covers what lies under it.
    const int dx = scrollIntoView(rect.left(), rect.left() + rect.width(), m_client->width());
    const int dy = scrollIntoView(rect.top(), rect.top() + rect.height(), m_client->height());
    // SetPosition clamps, so a move past a bar's range stops at that end.
    if (dx != 0)
        m_horzScrollBar->SetPosition(m_horzScrollBar->Position() + dx);
    if (dy != 0)
        m_vertScrollBar->SetPosition(m_vertScrollBar->Position() + dy);
}

void TNewScrollBox::SetClientShape()
{
    const QRect area = ClientRect();
    // A hidden bar takes no room. For example, a 100 by 80 area with both 16-pixel bars shown
    // gives an 84 by 64 client.
    const int width = area.width() - (m_vertScrollBar->isHidden() ? 0 : m_vertScrollBar->width());
    const int height = area.height() - (m_horzScrollBar->isHidden() ? 0 : m_horzScrollBar->height());
    // Clamping at zero keeps a box smaller than its bars from giving the client a negative size.
    m_client->setGeometry(area.left(), area.top(), std::max(width, 0), std::max(height, 0));
    m_client->update();
}

void TNewScrollBox::PositionScrollBars()
{
    m_vertScrollBar->AutoSize();
    m_horzScrollBar->AutoSize();
    const QRect area = ClientRect();
    const int vertWidth = m_vertScrollBar->width();
    const int horzHeight = m_horzScrollBar->height();
    // The corner square belongs to the vertical bar unless the horizontal one has it.
    const int cornerHeight = m_cornerStyle == csVertical || m_horzScrollBar->isHidden() ? 0 : horzHeight;
    const int cornerWidth = m_cornerStyle == csHorizontal || m_vertScrollBar->isHidden() ? 0 : vertWidth;
    m_vertScrollBar->setGeometry(area.left() + area.width() - vertWidth, area.top(), vertWidth,
                                 std::max(area.height() - cornerHeight, 0));
    m_horzScrollBar->setGeometry(area.left(), area.top() + area.height() - horzHeight,
                                 std::max(area.width() - cornerWidth, 0), horzHeight);
}

void TNewScrollBox::Paint(QPainter &canvas)
{
    if (m_borderStyle == bsSingle)
        PaintEdge(canvas, rect(), false);
    // With either bar hidden there is no corner square to paint.
    if (m_vertScrollBar->isHidden() || m_horzScrollBar->isHidden())
        return;
    const QRect area = ClientRect();
    // The corner runs from just past the client's bottom-right to the area's bottom-right, which
    // with both bars shown is the square the bars leave.
    const QRect corner(m_client->geometry().bottomRight() + QPoint(1, 1), area.bottomRight());
    if (m_cornerStyle != csColor && m_cornerStyle != csBitmap)
        return;   // a bar covers the corner
    // Under the bitmap too, in case it is smaller than the corner.
    canvas.fillRect(corner, palette().color(QPalette::Window));
    if (m_cornerStyle == csBitmap) {
        // The clip keeps a bitmap larger than the corner from spilling over the bars.
        canvas.setClipRect(corner);
        canvas.drawPixmap(corner.topLeft(), m_bitmap);
    }
}

void TNewScrollBox::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    Paint(canvas);
}

void TNewScrollBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The base handles the event first, then bars and client are fitted to the new size.
    layOut();
}
