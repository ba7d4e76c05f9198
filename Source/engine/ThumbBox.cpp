/*
 * Lays out, paints and selects a scrolling grid of thumbnails, each normally showing one
 * CThumbBitmap record. An inner client widget passes its paint, pointer, drag and tooltip events
 * to the box. The box keeps the thumbnails in a list in display order and places them left to
 * right in rows through placeThumbnail, whose layout cursor (m_x, m_y, row height, columns) lasts
 * across calls so that AddThumbnail appends without a full relayout. Selection changes are
 * bracketed by BeginUpdate and EndUpdate, which merge repaints and tell the owner once at the
 * outermost end. Record notifications arrive as messages on a message window and either repaint or
 * delete the thumbnail, and drags either reorder this box into a saved custom order or move files
 * into another box's folder.
 */
#include "ThumbBox.h"

#include "EngineGlobals.h"
#include "FileHandler.h"
#include "FolderOptions.h"
#include "ThumbBuild.h"
#include "ThumbSort.h"
#include "Thumbnail.h"
#include "ZiloOptions.h"

#include <lib/WaitCursor.h>
#include <platform/StringList.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

// The inner panel: paints the thumbnails that the paint event exposes and
// hands its pointer and drag events to the box.
class TThumbBoxClient : public TNewScrollClient
{
public:
    // Drops and keyboard focus are enabled on this inner widget because it is the one that
    // receives them; the box does the handling.
    explicit TThumbBoxClient(TThumbBox *box) : TNewScrollClient(box), m_box(box)
    {
        setAcceptDrops(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Paint is given no event, so the exposed rectangle is kept here for it before the base
        // class paints.
        m_exposed = event->rect();
        TNewScrollClient::paintEvent(event);
    }
    void Paint(QPainter &canvas) override { m_box->paintThumbnails(canvas, m_exposed); }
    void resizeEvent(QResizeEvent *event) override
    {
        TNewScrollClient::resizeEvent(event);
        m_box->clientResized();
    }
    void mousePressEvent(QMouseEvent *event) override { m_box->clientMouseDown(event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_box->clientMouseMove(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_box->clientMouseUp(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { m_box->clientDoubleClick(event); }
    void dragEnterEvent(QDragEnterEvent *event) override { m_box->clientDragEnter(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { m_box->clientDragMove(event); }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_box->clientDragLeave(); }
    void dropEvent(QDropEvent *event) override { m_box->clientDrop(event); }
    bool event(QEvent *event) override
    {
        // Tooltip events are always consumed here: when no thumbnail is under the pointer, or
        // tooltips are off, any tooltip shown is hidden instead of being passed to the base class.
        if (event->type() == QEvent::ToolTip) {
            if (!m_box->clientToolTip(static_cast<QHelpEvent *>(event)->pos()))
                QToolTip::hideText();
            return true;
        }
        return TNewScrollClient::event(event);
    }

private:
    TThumbBox *m_box;   // the parent
    QRect m_exposed;    // of the paint under way
};

// Answers the safe way for a box made without an owner.
static ThumbBoxOwner NoOwner;

// The edge zone of auto-scroll and its step, in pixels.
constexpr int AutoScrollZone = 16;
constexpr int AutoScrollStep = 25;

// The message window turns each message into a call of handleMessage, which is how record
// notifications reach this box. The client must be set before ResetLayout, which reads its width.
TThumbBox::TThumbBox(ThumbBoxOwner *owner, QWidget *parent)
    : TNewScrollBox(parent),
      m_owner(owner ? owner : &NoOwner),
      m_window(std::make_unique<CMessageWindow>(
          [this](UINT message, WPARAM wParam, LPARAM lParam) { return handleMessage(message, wParam, lParam); }))
{
    SetClient(new TThumbBoxClient(this));
    const TButtonType buttons =
        GeneralOptions->GetInt(TGeneralOptions::ScrollButtonsTogether) ? btTogether : btSeparate;
    for (TMyNewScrollBar *bar : {HorzScrollBar(), VertScrollBar()}) {
        bar->SetButtonType(buttons);
        // A scroll moves the content under the info window, so the window is hidden and the whole
        // view repainted.
        connect(bar, &TNewScrollBar::OnChange, this, [this] {
            HideInfoWindow();
            Invalidate();
        });
    }
    ReloadPanelLook();
    ResetLayout();
}

TThumbBox::~TThumbBox()
{
    DeleteAllThumbnails();
}

void TThumbBox::joinList(TThumbnail *thumbnail)
{
    m_thumbnails.Add(thumbnail);
}

// Called as a thumbnail is deleted. It repaints the place the thumbnail leaves and clears the
// focus, range end and press pointers, which would otherwise point at a deleted thumbnail.
void TThumbBox::leaveList(TThumbnail *thumbnail)
{
    // Deleting all goes from the end: take the last without a search.
    if (Count() > 0 && m_thumbnails.Last() == thumbnail)
        m_thumbnails.Delete(Count() - 1);
    else
        m_thumbnails.Remove(thumbnail);
    InvalidateThumbnail(thumbnail);
    if (m_focus == thumbnail)
        m_focus = nullptr;
    if (m_rangeEnd == thumbnail)
        m_rangeEnd = nullptr;
    if (m_pressed == thumbnail)
        m_pressed = nullptr;
}

// Appends at the next free place of the current rows, carrying on the layout cursor instead of
// relaying everything, and widens the scroll ranges to cover it.
TThumbnail *TThumbBox::AddThumbnail(CThumbBitmap *record)
{
    auto *thumbnail = new TThumbnail(record, this);   // the list owns it
    placeThumbnail(thumbnail);
    setScrollRanges();
    InvalidateThumbnail(thumbnail);
    m_owner->ShowThumbnail(thumbnail);
    return thumbnail;
}

void TThumbBox::ResetLayout()
{
    // The layout cursor goes back to the top-left corner, one spacing in from each edge, and the
    // wrap width becomes the client's present width; the spacing is the owner folder's option.
    m_spacing = FolderOptionInt(m_owner->Folder(), TFolderOptions::ThumbnailSpacing);
    m_x = m_spacing;
    m_y = m_spacing;
    m_column = 0;
    m_maxColumns = 0;
    m_rowCount = 0;
    m_rowHeight = 0;
    m_right = 0;
    m_usableWidth = Client()->width();
}

void TThumbBox::Relayout()
{
    // Places every thumbnail again in list order, so the layout follows a reordered list as well
    // as a new width or spacing. With no thumbnails the scroll ranges are not set.
    ResetLayout();
    HideInfoWindow();
    for (int index = 0; index < Count(); ++index)
        placeThumbnail(Thumbnail(index));
    if (Count() > 0)
        setScrollRanges();
    Invalidate();
}

void TThumbBox::ResetScrollBars()
{
    for (TMyNewScrollBar *bar : {HorzScrollBar(), VertScrollBar()}) {
        bar->SetRange(0);
        bar->update();
    }
}

void TThumbBox::DeleteAllThumbnails()
{
    HideInfoWindow();
    // Deleting from the end lets each deletion take leaveList's fast path, and the loop ends
    // because each delete shrinks Count().
    while (Count() > 0)
        delete Thumbnail(Count() - 1);   // leaves the list
}

void TThumbBox::BeginUpdate()
{
    ++m_updateDepth;
}

void TThumbBox::EndUpdate()
{
    // Only the outermost EndUpdate paints: the gathered rectangle is repainted once and the owner
    // is told SelectionChanged, whether or not any selection changed.
    if (--m_updateDepth > 0)
        return;
    if (!m_pendingRepaint.isEmpty())
        Client()->update(m_pendingRepaint);
    m_pendingRepaint = QRect();
    m_owner->SelectionChanged();
}

// The next place in the rows. A row advances by its tallest thumbnail, so that
// thumbnails of different sizes never overlap; the very first never wraps.
void TThumbBox::placeThumbnail(TThumbnail *thumbnail)
{
    // Example with spacing 10, usable width 300 and thumbnails 100 wide: step is 110; the first
    // goes at x 10, the second at 120, and the third wraps because 230 + 110 exceeds 300. The wrap
    // test counts the trailing spacing.
    const int step = m_spacing + thumbnail->Width();
    if (m_rowCount == 0)
        m_rowCount = 1;
    // m_maxColumns is 0 only before the first placement since the last reset, so the very first
    // thumbnail stays in row one however wide it is.
    if (m_x + step > m_usableWidth && m_maxColumns > 0) {
        m_x = m_spacing;
        m_y += m_spacing + m_rowHeight;
        m_rowHeight = 0;
        m_column = 0;
        ++m_rowCount;
    }
    thumbnail->SetPlace(m_x, m_y);
    ++m_column;
    m_maxColumns = std::max(m_maxColumns, m_column);
    m_rowHeight = std::max(m_rowHeight, thumbnail->Height());
    m_right = std::max(m_right, m_x + thumbnail->Width());
    m_x += step;
}

// The content reaches from the origin to the far edges of the thumbnails
// placed, plus the spacing.
void TThumbBox::setScrollRanges()
{
    HorzScrollBar()->SetRange(m_right + m_spacing);
    VertScrollBar()->SetRange(m_y + m_rowHeight + m_spacing);
    updatePages();
}

void TThumbBox::updatePages()
{
    // A page is what the client shows at once, so the bars scroll through the content beyond it.
    HorzScrollBar()->SetPage(Client()->width());
    VertScrollBar()->SetPage(Client()->height());
}

QPoint TThumbBox::scrollOffset() const
{
    return QPoint(HorzScrollBar()->Position(), VertScrollBar()->Position());
}

QRect TThumbBox::ThumbnailRect(const TThumbnail *thumbnail) const
{
    // Content coordinates minus the scroll position give client coordinates.
    return thumbnail->BoundsRect().translated(-scrollOffset());
}

// Inside an update bracket the visible changes gather into one rectangle,
// repainted at its end: a selection of thousands is one paint, not one a
// thumbnail.
void TThumbBox::InvalidateThumbnail(TThumbnail *thumbnail)
{
    // Clipped to the client, so a thumbnail scrolled out of view costs no repaint.
    const QRect rect = ThumbnailRect(thumbnail) & Client()->rect();
    if (rect.isEmpty())
        return;
    if (m_updateDepth > 0)
        m_pendingRepaint |= rect;
    else
        Client()->update(rect);
}

void TThumbBox::ScrollThumbnailInView(TThumbnail *thumbnail)
{
    ScrollInView(ThumbnailRect(thumbnail));
}

// The band is drawn over the thumbnails by inverting a dotted outline.
void TThumbBox::paintThumbnails(QPainter &canvas, const QRect &exposed)
{
    // exposed is in client coordinates; moved into content coordinates it is compared with the
    // thumbnails' bounds, and the painter is translated the other way so that each thumbnail draws
    // at its content place.
    const QRect content = exposed.translated(scrollOffset());
    canvas.save();
    canvas.translate(-scrollOffset());
    // The options of the last folder met: a box shows one folder, mostly.
    CPath folder;
    TThumbDrawOptions options;
    bool looked = false;
    for (int index = 0; index < Count(); ++index) {
        TThumbnail *thumbnail = Thumbnail(index);
        if (!thumbnail->BoundsRect().intersects(content))
            continue;
        // A thumbnail without a record paints with the options last looked up, or with the
        // defaults when none were.
        if (const CThumbBitmap *record = thumbnail->GetThumbBitmap()) {
            CPath recordFolder = record->GetFolder();
            if (!looked || recordFolder != folder) {
                options = TThumbDrawOptions::ForFolder(recordFolder);
                folder = std::move(recordFolder);
                looked = true;
            }
        }
        thumbnail->Paint(canvas, options);
    }
    if (m_bandActive) {
        // The XOR drawing shows over any colour; the rectangle is drawn one pixel smaller so its
        // right and bottom edges stay inside the band.
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        canvas.setPen(QPen(Qt::white, 1, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        const QRect band = QRect(m_bandStart, m_bandEnd).normalized();
        canvas.drawRect(band.adjusted(0, 0, -1, -1));
    }
    canvas.restore();
}

void TThumbBox::invalidateBand()
{
    // Only the one-pixel outline ring is repainted, not the band's inside, because only the
    // outline is drawn.
    const QRect band = QRect(m_bandStart, m_bandEnd).normalized().translated(-scrollOffset());
    QRegion outline(band);
    outline -= band.adjusted(1, 1, -1, -1);
    Client()->update(outline);
}

void TThumbBox::deleteThumbnail(TThumbnail *thumbnail)
{
    // Deleting a selected thumbnail changes the selection, so the bracket makes EndUpdate tell the
    // owner; an unselected one is deleted without the bracket.
    const bool selected = thumbnail->Selected();
    if (selected)
        BeginUpdate();
    delete thumbnail;   // leaves the list
    if (selected)
        EndUpdate();
    if (GeneralOptions->GetInt(TGeneralOptions::AutoLayout) & TGeneralOptions::RelayWhenDeleted)
        requestRelayout();
}

// Many thumbnails leave at once when many files go: one layout serves them all.
void TThumbBox::requestRelayout()
{
    // The flag merges the requests made before the queued call runs, so one Relayout serves every
    // deletion made until the event loop gets to it.
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_relayoutPending = false;
            Relayout();
        },
        Qt::QueuedConnection);
}

// At once, not on the owner's timer: a window resized while it loads would
// otherwise place the thumbnails still to come across the old width.
void TThumbBox::clientResized()
{
    updatePages();
    // A relayout happens only when the width differs from the one the layout wrapped at; a height
    // change needs only new page sizes.
    if (Client()->width() != m_usableWidth
        && (GeneralOptions->GetInt(TGeneralOptions::AutoLayout) & TGeneralOptions::RelayWhenResized))
        Relayout();
}

std::vector<TThumbnail *> TThumbBox::GetSelected() const
{
    std::vector<TThumbnail *> selected;
    // In list order; the reserve uses the box's count of selected thumbnails.
    selected.reserve(size_t(m_selectedCount));
    for (int index = 0; index < Count(); ++index)
        if (Thumbnail(index)->Selected())
            selected.push_back(Thumbnail(index));
    return selected;
}

std::vector<TThumbnail *> TThumbBox::GetSelectedPingPong() const
{
    // Example: selected A B C D becomes A B C D C B, the inner items appended backwards, so a loop
    // through it runs back and forth without repeating the ends. Two or fewer are returned
    // unchanged.
    std::vector<TThumbnail *> sequence = GetSelected();
    if (sequence.size() >= 3)
        sequence.insert(sequence.end(), sequence.rbegin() + 1, sequence.rend() - 1);
    return sequence;
}

void TThumbBox::ChangeSelection(TSelectionChange mode)
{
    HideInfoWindow();
    BeginUpdate();
    for (int index = 0; index < Count(); ++index) {
        TThumbnail *thumbnail = Thumbnail(index);
        // SelectAll selects each thumbnail, InvertSelection flips each, and any other mode clears
        // each; the bracket makes it one repaint and one SelectionChanged.
        thumbnail->SetSelected(mode == SelectAll || (mode == InvertSelection && !thumbnail->Selected()));
    }
    EndUpdate();
    m_owner->UpdateSimilarReference();
}

void TThumbBox::deselectAll()
{
    // Skips the walk when nothing is selected. It has no update bracket of its own, so its callers
    // bracket it.
    if (m_selectedCount == 0)
        return;
    for (int index = 0; index < Count(); ++index)
        Thumbnail(index)->SetSelected(false);
}

void TThumbBox::SetAllCutMarks(bool cutMark)
{
    for (int index = 0; index < Count(); ++index)
        Thumbnail(index)->SetCutMark(cutMark);
}

void TThumbBox::OpenSelected()
{
    TStringList files;
    for (TThumbnail *thumbnail : GetSelected())
        if (CThumbBitmap *record = thumbnail->GetThumbBitmap())
            files.Add(record->GetFullPath().ToAnsiString());
    OpenFiles(files, RegisteredApplication);
}

bool TThumbBox::ShowsRecord(CThumbBitmap *record) const
{
    // A record's observers are its clients, and the list's lock keeps it still during the walk.
    // The record counts as shown here when one observer is a TThumbnailObserver whose thumbnail
    // belongs to this box.
    TClientList &clients = record->Clients();
    CSingleLock lock(clients.criticalSection());
    for (int index = 0; index < clients.Count(); ++index) {
        const auto *observer = dynamic_cast<const TThumbnailObserver *>(static_cast<CClient *>(clients[index]));
        if (observer && observer->Thumbnail() && observer->Thumbnail()->Box() == this)
            return true;
    }
    return false;
}

std::vector<TThumbnail *> TThumbBox::FindMatching(const std::function<bool(const TThumbnail &)> &accepts) const
{
    std::vector<TThumbnail *> matching;
    for (int index = 0; index < Count(); ++index)
        if (accepts(*Thumbnail(index)))
            matching.push_back(Thumbnail(index));
    return matching;
}

std::vector<CThumbBitmap *> TThumbBox::RecordsInView() const
{
    // The client's own rectangle, so the test is made in client coordinates through ThumbnailRect.
    const QRect view = Client()->rect();
    std::vector<CThumbBitmap *> records;
    for (const TThumbnail *thumbnail :
         FindMatching([&](const TThumbnail &candidate) { return ThumbnailRect(&candidate).intersects(view); })) {
        if (CThumbBitmap *record = thumbnail->GetThumbBitmap())
            records.push_back(record);
    }
    return records;
}

void TThumbBox::selectRange(int from, int to)
{
    // Selects both ends and everything between, whichever order they come in; nothing is
    // deselected.
    if (from > to)
        std::swap(from, to);
    for (int index = from; index <= to; ++index)
        Thumbnail(index)->SetSelected(true);
}

void TThumbBox::SelectRange(TThumbnail *target)
{
    if (Count() == 0)
        return;
    // Without a focus the range starts at the first thumbnail.
    if (!m_focus)
        setFocusThumbnail(Thumbnail(0));
    BeginUpdate();
    selectRange(IndexOfThumbnail(m_focus), IndexOfThumbnail(target));
    EndUpdate();
}

// The index change for a key: a row is columns thumbnails, a page four rows. KeyFirst and KeyLast
// step so far that the clamp in HandleKeyDown lands on index 0 or the last index; any other key
// steps 0.
static int keyStep(int direction, int columns)
{
    switch (direction) {
    case TThumbBox::KeyUp: return -columns;
    case TThumbBox::KeyDown: return columns;
    case TThumbBox::KeyLeft: return -1;
    case TThumbBox::KeyRight: return 1;
    case TThumbBox::KeyPageUp: return -4 * columns;
    case TThumbBox::KeyPageDown: return 4 * columns;
    case TThumbBox::KeyFirst: return -999999999;
    case TThumbBox::KeyLast: return 999999999;
    default: return 0;
    }
}

void TThumbBox::HandleKeyDown(int direction, bool extend)
{
    if (Count() == 0)
        return;
    // A row is taken as m_maxColumns thumbnails, the widest row placed so far.
    int step = keyStep(direction, m_maxColumns);
    // The first key with no focus only focuses and selects the first thumbnail: its step becomes
    // 0.
    if (!m_focus) {
        m_focus = Thumbnail(0);
        step = 0;
    }
    const auto stepped = [&](TThumbnail *from) {
        // Computed in 64 bits, so a large step cannot overflow before the clamp. Example with 5
        // columns: KeyUp from index 7 gives 2; KeyPageDown from 3 gives 23, clamped to Count() - 1
        // when fewer thumbnails exist.
        const int64_t index = int64_t(IndexOfThumbnail(from)) + step;
        return Thumbnail(int(std::clamp<int64_t>(index, 0, Count() - 1)));
    };
    BeginUpdate();
    if (!extend) {
        m_rangeEnd = nullptr;
        TThumbnail *focus = stepped(m_focus);
        // A step of 0 keeps the rest of the selection; any move leaves only the new focus
        // selected.
        if (step != 0)
            deselectAll();
        m_focus = focus;
        focus->SetSelected(true);
        Client()->setFocus();
        ScrollThumbnailInView(focus);
    } else {
        // With extend the focus stays as the anchor and m_rangeEnd is the end that moves; the
        // selection becomes exactly the range between them.
        if (!m_rangeEnd)
            m_rangeEnd = m_focus;
        deselectAll();
        m_rangeEnd = stepped(m_rangeEnd);
        selectRange(IndexOfThumbnail(m_focus), IndexOfThumbnail(m_rangeEnd));
        ScrollThumbnailInView(m_rangeEnd);
    }
    EndUpdate();
    Invalidate();
}

// Without add, thumbnails outside rect are deselected; with add they keep their state. Returns
// whether any thumbnail changed, and moves the focus to the first thumbnail in list order that
// rect touches.
bool TThumbBox::SelectInRect(const QRect &rect, bool add)
{
    bool changed = false;
    TThumbnail *first = nullptr;
    BeginUpdate();
    for (int index = 0; index < Count(); ++index) {
        TThumbnail *thumbnail = Thumbnail(index);
        const bool inside = thumbnail->BoundsRect().intersects(rect);
        if (inside && !first)
            first = thumbnail;
        if (inside == thumbnail->Selected() || (!inside && add))
            continue;
        thumbnail->SetSelected(inside);
        changed = true;
    }
    if (first)
        setFocusThumbnail(first);
    EndUpdate();
    return changed;
}

// A drop slot: the first thumbnail in list order whose left edge lies within spacing of x and
// whose height spans y, so a point in the gap before a thumbnail still finds it.
TThumbnail *TThumbBox::FindThumbnailAt(int x, int y, int spacing) const
{
    for (int index = 0; index < Count(); ++index) {
        const QRect &bounds = Thumbnail(index)->BoundsRect();
        if (std::abs(bounds.left() - x) <= spacing && bounds.top() <= y && y <= bounds.bottom())
            return Thumbnail(index);
    }
    return nullptr;
}

TThumbnail *TThumbBox::ThumbnailAtPoint(const QPoint &point) const
{
    for (int index = 0; index < Count(); ++index)
        if (Thumbnail(index)->BoundsRect().contains(point))
            return Thumbnail(index);
    return nullptr;
}

int64_t TThumbBox::GetTotalFileSize() const
{
    int64_t total = 0;
    for (int index = 0; index < Count(); ++index)
        if (CThumbBitmap *record = Thumbnail(index)->GetThumbBitmap())
            total += record->GetHandler().GetSize();
    return total;
}

int TThumbBox::GetTotalBuildTime() const
{
    // Summed in milliseconds in 64 bits, then truncated to whole seconds.
    int64_t milliseconds = 0;
    for (int index = 0; index < Count(); ++index)
        if (CThumbBitmap *record = Thumbnail(index)->GetThumbBitmap())
            milliseconds += record->GetBuildTime();
    return int(milliseconds / 1000);
}

void TThumbBox::TimerTick()
{
    // Each tick rereads the panel options, which does little when they are unchanged, and carries
    // on any drag auto-scroll.
    ReloadPanelLook();
    AutoScroll();
}

void TThumbBox::ReloadPanelLook()
{
    const int32_t colour = PanelOptions->GetInt(TPanelOptions::Colour);
    const int32_t strength = PanelOptions->GetInt(TPanelOptions::ColourStrength);
    const QString texture = PanelOptions->GetString(TPanelOptions::Texture);
    const bool flipH = PanelOptions->GetInt(TPanelOptions::FlipH) != 0;
    const bool flipV = PanelOptions->GetInt(TPanelOptions::FlipV) != 0;
    const bool greyscale = PanelOptions->GetInt(TPanelOptions::Greyscale) != 0;
    const bool same = colour == m_colour && strength == m_strength && texture == m_texture && flipH == m_flipH
                      && flipV == m_flipV && greyscale == m_greyscale;
    // Unchanged options reuse the texture already loaded; a null bitmap forces the first load.
    if (same && !Bitmap().isNull())
        return;
    m_colour = colour;
    m_strength = strength;
    m_texture = texture;
    m_flipH = flipH;
    m_flipV = flipV;
    m_greyscale = greyscale;
    QImage image;
    LoadPanelTexture(CPath(CString(texture)), image, COLORREF(colour), 999999, 999999, greyscale, flipV, flipH,
                     strength);
    SetBitmap(QPixmap::fromImage(image));
    Invalidate();
}

void TThumbBox::AutoScroll()
{
    // Only while a drag is over the client; m_dragPoint is in client coordinates.
    if (!m_dragOver)
        return;
    // Example with a client 400 wide: x 10 lies within 16 of the left edge and scrolls back 25
    // pixels a tick; x 390 exceeds 384 and scrolls forward 25; anything between scrolls nothing.
    const auto edgeStep = [](int at, int extent) {
        if (at < AutoScrollZone)
            return -AutoScrollStep;
        if (at > extent - AutoScrollZone)
            return AutoScrollStep;
        return 0;
    };
    if (const int step = edgeStep(m_dragPoint.x(), Client()->width()))
        HorzScrollBar()->SetPosition(HorzScrollBar()->Position() + step);
    if (const int step = edgeStep(m_dragPoint.y(), Client()->height()))
        VertScrollBar()->SetPosition(VertScrollBar()->Position() + step);
}

void TThumbBox::HideInfoWindow()
{
    delete m_infoWindow.data();
}

// The file name, the information lines after the first, and the state.
static QString infoWindowText(CThumbBitmap &record)
{
    TStringList lines;
    record.GetInfoLines(lines);
    // The first line of GetInfoLines gives way to the plain file name, and the state text is added
    // at the end.
    QStringList shown{record.GetHandler().GetName().ToAnsiString()};
    for (int line = 1; line < lines.Count(); ++line)
        shown << lines[line];
    shown << CThumbBitmap::GetStateText(record.GetState()).ToAnsiString();
    return shown.join(QLatin1Char('\n'));
}

void TThumbBox::ShowInfoWindow(TThumbnail *thumbnail)
{
    // Any old info window goes before a new one is made. Nothing is shown for a thumbnail without
    // a record or when the option is off.
    HideInfoWindow();
    CThumbBitmap *record = thumbnail->GetThumbBitmap();
    if (!record || !GeneralOptions->GetInt(TGeneralOptions::ShowThumbnailInfo))
        return;
    auto *window = new QLabel(infoWindowText(*record), Client(), Qt::ToolTip);
    window->setObjectName(QStringLiteral("InfoWindow"));
    window->setForegroundRole(QPalette::ToolTipText);
    window->setBackgroundRole(QPalette::ToolTipBase);
    window->setAutoFillBackground(true);
    window->setFrameStyle(QFrame::Box | QFrame::Plain);
    window->setMargin(3);
    window->adjustSize();
    const QRect place = ThumbnailRect(thumbnail);
    // The label is a top-level tooltip window, so its place is mapped to global coordinates: just
    // right of the thumbnail, level with its top.
    window->move(Client()->mapToGlobal(QPoint(place.right() + 1, place.top())));
    window->show();
    m_infoWindow = window;
}

void TThumbBox::MoveThumbnailsBefore(const std::vector<TThumbnail *> &dragged, TThumbnail *target)
{
    CWaitCursor hourglass;
    {
        CSingleLock lock(m_thumbnails.criticalSection());
        // Example: list A B C D E, dragging B and D before E: at is 4; B at 1 lowers it to 3 and
        // moves there, giving A C D B E with at 4; D at 2 lowers it to 3 again, giving A C B D E.
        // The dragged items end up before the target in drag order; items no longer listed, or a
        // missing target, are skipped.
        int at = IndexOfThumbnail(target);
        for (TThumbnail *thumbnail : dragged) {
            const int index = IndexOfThumbnail(thumbnail);
            if (index < 0 || at < 0)
                continue;
            if (index < at)
                --at;
            m_thumbnails.Move(index, at);
            ++at;
        }
    }
    const CPath folder = m_owner->Folder();
    // The new order becomes the folder's custom order: the sort property is switched to it and the
    // records are saved in the list's present order.
    if (TFolderSpecificOptions *options = TFolderSpecificOptionsCache::GetFolderOptions(folder)) {
        options->SetInt(TFolderOptions::SortProperty, CThumbSort::CustomOrder);
        options->Save();
        std::vector<CThumbBitmap *> records;
        records.reserve(size_t(Count()));
        for (int index = 0; index < Count(); ++index)
            if (CThumbBitmap *record = Thumbnail(index)->GetThumbBitmap())
                records.push_back(record);
        CThumbSort(folder).SaveCustomOrder(records);
    }
    m_owner->SortOrderChanged();
    Relayout();
    m_owner->SetModified(true);
}

void TThumbBox::MoveSelectedToFront()
{
    {
        CSingleLock lock(m_thumbnails.criticalSection());
        // The list's raw item array is partitioned in place under its lock; stable_partition keeps
        // the order within the selected group and within the rest.
        void **items = m_thumbnails.List();
        std::stable_partition(items, items + m_thumbnails.Count(),
                              [](void *item) { return static_cast<TThumbnail *>(item)->Selected(); });
    }
    Relayout();
}

// Pointer events of the inner panel.

void TThumbBox::clientMouseDown(QMouseEvent *event)
{
    // Event positions are in client coordinates; toContent turns them into content coordinates for
    // the hit test.
    const QPoint point = toContent(event->position().toPoint());
    if (TThumbnail *thumbnail = ThumbnailAtPoint(point)) {
        // The thumbnail gets the point relative to its own top-left corner. A left press is
        // remembered, in client coordinates, as the possible start of a drag.
        thumbnail->MouseDown(event->button(), event->modifiers(), point - thumbnail->BoundsRect().topLeft());
        if (event->button() == Qt::LeftButton) {
            m_pressed = thumbnail;
            m_pressPoint = event->position().toPoint();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    HideInfoWindow();
    // A left press on empty space starts a band: loading is paused and the wait cursor disabled
    // until clientMouseUp undoes both.
    m_bandActive = true;
    m_owner->PauseLoading(true);
    ++CWaitCursor::DisableCount;
    m_bandChanged = false;
    m_bandStart = m_bandEnd = point;
    invalidateBand();
}

void TThumbBox::clientMouseMove(QMouseEvent *event)
{
    if (m_bandActive) {
        // The old outline's area is repainted before the end moves and the new one's after, so
        // both the old and the new place of the band get repainted.
        invalidateBand();
        m_bandEnd = toContent(event->position().toPoint());
        // Ctrl adds to the selection instead of replacing it.
        const bool add = event->modifiers() & Qt::ControlModifier;
        if (SelectInRect(QRect(m_bandStart, m_bandEnd).normalized(), add))
            m_bandChanged = true;
        invalidateBand();
        return;
    }
    // A drag starts once the pointer has moved the platform's drag distance from the press with
    // the left button still down.
    if (m_pressed && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void TThumbBox::clientMouseUp(QMouseEvent *)
{
    // The press ends here whatever happens; only a band has more to undo.
    m_pressed = nullptr;
    if (!m_bandActive)
        return;
    invalidateBand();
    m_bandActive = false;
    --CWaitCursor::DisableCount;
    m_owner->PauseLoading(false);
    // The similar-image reference is updated only when the band changed the selection.
    if (m_bandChanged)
        m_owner->UpdateSimilarReference();
}

void TThumbBox::clientDoubleClick(QMouseEvent *event)
{
    // Opens the whole selection, not only the thumbnail clicked.
    if (ThumbnailAtPoint(toContent(event->position().toPoint())))
        OpenSelected();
}

bool TThumbBox::clientToolTip(const QPoint &point)
{
    TThumbnail *thumbnail = ThumbnailAtPoint(toContent(point));
    if (!thumbnail || !GeneralOptions->GetInt(TGeneralOptions::ShowTooltips))
        return false;
    QToolTip::showText(Client()->mapToGlobal(point), thumbnail->Hint(), Client(), ThumbnailRect(thumbnail));
    return true;
}

// The drag runs its own event loop: thumbnails deleted meanwhile drop out of
// the drag object, and the press is forgotten before it starts.
void TThumbBox::startDrag()
{
    m_pressed = nullptr;
    const std::vector<TThumbnail *> selected = GetSelected();
    if (selected.empty())
        return;
    auto *drag = new QDrag(Client());
    drag->setMimeData(new TThumbnailDragObject(selected));
    drag->exec(Qt::MoveAction);
}

bool TThumbBox::acceptsDrop(const QMimeData *data, const QPoint &point) const
{
    const TThumbnailDragObject *dragged = TThumbnailDragObject::From(data);
    if (!dragged)
        return false;
    // From another box any drop is accepted while this box shows a folder, as a move of the files
    // into it; from this box only a drop on a thumbnail's slot, as a reorder.
    if (dragged->SourceBox() != this)
        return !m_owner->Folder().IsEmpty();
    const QPoint content = point + scrollOffset();
    return FindThumbnailAt(content.x(), content.y(), m_spacing) != nullptr;
}

void TThumbBox::clientDragEnter(QDragEnterEvent *event)
{
    if (!TThumbnailDragObject::From(event->mimeData())) {
        event->ignore();
        return;
    }
    // m_dragOver lets AutoScroll act on the timer; it is cleared on leave and on drop.
    m_dragOver = true;
    m_dragPoint = event->position().toPoint();
    event->accept();
}

void TThumbBox::clientDragMove(QDragMoveEvent *event)
{
    m_dragPoint = event->position().toPoint();
    if (!acceptsDrop(event->mimeData(), m_dragPoint)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TThumbBox::clientDragLeave()
{
    m_dragOver = false;
}

void TThumbBox::clientDrop(QDropEvent *event)
{
    m_dragOver = false;
    const QPoint point = event->position().toPoint();
    if (!acceptsDrop(event->mimeData(), point)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const TThumbnailDragObject *dragged = TThumbnailDragObject::From(event->mimeData());
    // dragged is not null here, because acceptsDrop returned true only for a drag object.
    if (dragged->SourceBox() != this) {
        dragged->MoveToFolder(m_owner->Folder());
        return;
    }
    const QPoint content = point + scrollOffset();
    MoveThumbnailsBefore(dragged->Thumbnails(), FindThumbnailAt(content.x(), content.y(), m_spacing));
}

// A record's notification, resolved to its thumbnail or dropped when the
// thumbnail has gone. The message holds the observer while it runs.
LRESULT TThumbBox::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != UM_THUMBNAIL_NOTIFIED)
        return 0;
    // lParam carries the observer and wParam the notification; an observer whose thumbnail has
    // gone is ignored.
    const TThumbnailObserver *observer = reinterpret_cast<const TThumbnailObserver *>(lParam);
    if (!observer->Thumbnail())
        return 0;
    m_owner->ThumbnailChanged(observer->Thumbnail());
    // The owner may have deleted it meanwhile.
    TThumbnail *thumbnail = observer->Thumbnail();
    if (!thumbnail)
        return 0;
    // A Stale record loses its thumbnail in this box; a Changed one is repainted.
    if (wParam == CThumbBitmap::Stale)
        deleteThumbnail(thumbnail);
    else
        InvalidateThumbnail(thumbnail);
    return 0;
}
