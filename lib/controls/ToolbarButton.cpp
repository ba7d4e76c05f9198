/*
 * Draws toolbar buttons and separators and ties buttons to QAction objects. TButtonGlyph cuts a
 * strip into equal-width glyph cells and clears the key colour. When the strip has no cell for the
 * disabled state, it derives a disabled image from the first cell. Finished images are shared
 * between buttons through a process-wide cache of weak pointers. TToolbarButton turns mouse, hover
 * and menu events into a state, keeps at most one sibling per group index down, and paints face,
 * edge, arrow, glyph and caption from that state. Buttons and separators tell their TDockToolbar
 * when they appear, vanish or change size.
 */
#include "ToolbarButton.h"

#include "Dock.h"
#include "Edge.h"
#include <platform/Exception.h>
#include <platform/SystemMetrics.h>

#include <QAction>
#include <QEnterEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <map>
#include <tuple>

// ---- TButtonGlyph

void TButtonGlyph::SetGlyph(const QImage &strip)
{
    // The strip is converted once here, so ClearedOfKeyColour and disabledFrom read 32-bit ARGB
    // pixels. The images made from the old strip are dropped.
    m_strip = strip.convertToFormat(QImage::Format_ARGB32);
    forgetImages();
}

void TButtonGlyph::SetNumGlyphs(int count)
{
    // Clamped to the range 1 to 4, so 0 becomes 1 and 7 becomes 4, and GlyphSize never divides by
    // zero.
    m_numGlyphs = std::clamp(count, 1, 4);
    forgetImages();
}

void TButtonGlyph::forgetImages()
{
    // Dropping this glyph's shared pointers lets their cache entries expire once no other glyph
    // holds them.
    m_images = {};
}

QImage ClearedOfKeyColour(QImage image, QRgb key)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The whole ARGB value must match, and a matching pixel becomes fully transparent.
            if (line[x] == key)
                line[x] = 0;
        }
    }
    return image;
}

QRgb TButtonGlyph::TransparentColour() const
{
    return KeyColourOf(m_strip);
}

QSize TButtonGlyph::GlyphSize() const
{
    if (m_strip.isNull())
        return {};
    // Integer division: a 50-wide strip of 3 glyphs gives 16-wide cells and leaves the last 2
    // columns unused.
    return {m_strip.width() / m_numGlyphs, m_strip.height()};
}

QImage TButtonGlyph::glyphAt(int index) const
{
    const QSize size = GlyphSize();
    // The key colour comes from the whole strip, not from this cell.
    return ClearedOfKeyColour(m_strip.copy(index * size.width(), 0, size.width(), size.height()), TransparentColour());
}

// The glyph's drawn pixels that are neither white nor light grey, embossed:
// in the highlight colour one pixel right and down, then in the shadow colour
// in place. The older style draws them in the shadow colour alone.
QImage TButtonGlyph::disabledFrom(const QImage &up, bool oldDisabledStyle) const
{
    QImage shape(up.size(), QImage::Format_ARGB32);
    shape.fill(0);
    for (int y = 0; y < up.height(); ++y) {
        for (int x = 0; x < up.width(); ++x) {
            const QRgb pixel = up.pixel(x, y);
            // Alpha is forced to 255, so a partly transparent white or light grey pixel is skipped
            // as well.
            const QRgb opaque = pixel | 0xFF000000u;
            if (qAlpha(pixel) == 0 || opaque == qRgb(255, 255, 255) || opaque == qRgb(192, 192, 192))
                continue;
            // A black pixel and a dark grey one both become opaque in the mask, while transparent,
            // white and 192 grey pixels stay empty.
            shape.setPixel(x, y, 0xFF000000u);
        }
    }
    QImage image(up.size(), QImage::Format_ARGB32);
    image.fill(0);
    QPainter canvas(&image);
    auto paintShape = [&](const QPoint &offset, const QColor &colour) {
        QImage tinted = shape;
        QPainter tint(&tinted);
        // SourceIn keeps the mask's alpha and takes the fill colour, which turns the mask into a
        // solid shape in that colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), colour);
        tint.end();
        canvas.drawImage(offset, tinted);
    };
    // Highlight goes first, so the shadow drawn in place afterwards covers it where they overlap
    // and leaves highlight only on the lower-right rim. The shifted copy loses its last column and
    // row to the image bounds.
    if (!oldDisabledStyle)
        paintShape({1, 1}, SysColour(COLOR_BTNHIGHLIGHT));
    paintShape({0, 0}, SysColour(COLOR_BTNSHADOW));
    return image;
}

QImage TButtonGlyph::prepare(TButtonState state, bool oldDisabledStyle) const
{
    // A strip with a cell at the state's index uses that cell as drawn.
    if (int(state) < m_numGlyphs)
        return glyphAt(int(state));
    if (state == bsDisabled)
        return disabledFrom(glyphAt(0), oldDisabledStyle);
    // Any other state without its own cell reuses the first cell.
    return glyphAt(0);
}

const QImage &TButtonGlyph::Image(TButtonState state, bool oldDisabledStyle)
{
    static const QImage none;
    if (m_strip.isNull())
        return none;
    // Only a disabled image made from the up glyph depends on the style.
    const bool styled = state == bsDisabled && m_numGlyphs < 2;
    // Each state has one slot, and the reference lets the lookup below fill that slot in place.
    std::shared_ptr<const QImage> &image = m_images[size_t(state)];
    // m_oldDisabledStyle records the style the styled image was made in, so a call with the other
    // style drops the image and fetches it again.
    if (styled && m_oldDisabledStyle != oldDisabledStyle)
        image.reset();
    if (!image) {
        // The style is part of the key only for styled images, so other states share cache entries
        // whatever style is asked for. The maker runs only on a cache miss.
        image = TGlyphCache::Image({m_strip, m_numGlyphs, state, styled && oldDisabledStyle},
                                   [&] { return prepare(state, oldDisabledStyle); });
        if (styled)
            m_oldDisabledStyle = oldDisabledStyle;
    }
    // The reference stays valid while this slot holds the image, which is until the next SetGlyph,
    // SetNumGlyphs or style change.
    return *image;
}

// Entries by a hash of everything but the strip's pixels, which are compared
// in full: strips are a few glyphs of 16 by 16.
struct TGlyphCacheEntry
{
    QImage strip;
    std::weak_ptr<const QImage> image;
};
// One cache for the whole process, built on first use. Keys group strips by width, height, glyph
// count, state and style, so several different strips can share one key.
static std::multimap<std::tuple<int, int, int, int, bool>, TGlyphCacheEntry> &glyphCache()
{
    static std::multimap<std::tuple<int, int, int, int, bool>, TGlyphCacheEntry> cache;
    return cache;
}

std::shared_ptr<const QImage> TGlyphCache::Image(const Key &key, const std::function<QImage()> &make)
{
    auto &cache = glyphCache();
    const auto index = std::make_tuple(key.strip.width(), key.strip.height(), key.numGlyphs, int(key.state), key.oldDisabledStyle);
    auto [first, last] = cache.equal_range(index);
    // Expired entries met during the scan are erased along the way, so dead images are removed
    // only when their key is looked up again or when Count runs.
    for (auto it = first; it != last;) {
        if (it->second.image.expired()) {
            it = cache.erase(it);
            continue;
        }
        // QImage equality compares pixels, so two buttons given equal strips share one image.
        if (it->second.strip == key.strip)
            return it->second.image.lock();
        ++it;
    }
    auto image = std::make_shared<const QImage>(make());
    // The cache keeps only a weak pointer, so the image lives only as long as some caller holds
    // the returned shared pointer.
    cache.insert({index, {key.strip, image}});
    return image;
}

size_t TGlyphCache::Count()
{
    auto &cache = glyphCache();
    // Expired entries are pruned first, so the count covers only images still in use.
    std::erase_if(cache, [](const auto &entry) { return entry.second.image.expired(); });
    return cache.size();
}

// ---- TToolbarButton

// Tells the toolbar a button or separator sits on that its controls changed.
static void toolbarControlsChanged(QWidget *control)
{
    // Nothing happens when the parent is not a TDockToolbar or when there is no parent.
    if (auto *toolbar = qobject_cast<TDockToolbar *>(control->parentWidget()))
        toolbar->ControlsChanged();
}

static bool changesToolbarLayout(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Resize:
        // Showing, hiding or resizing changes the space the toolbar must give the control.
        return true;
    default:
        return false;
    }
}

TToolbarButton::TToolbarButton(QWidget *parent)
    : QWidget(parent)
{
    resize(23, 22);
    setAttribute(Qt::WA_Hover);
    // A button created on a toolbar announces itself at once.
    toolbarControlsChanged(this);
}

template <typename T> void TToolbarButton::setAndRepaint(T &field, T value)
{
    // There is no equality check, so every call repaints, even when the value is unchanged.
    field = value;
    update();
}

void TToolbarButton::SetAllowAllUp(bool value) { setAndRepaint(m_allowAllUp, value); }
void TToolbarButton::SetDisplayMode(TButtonDisplayMode value) { setAndRepaint(m_displayMode, value); }
void TToolbarButton::SetDropdownArrow(bool value) { setAndRepaint(m_dropdownArrow, value); }
void TToolbarButton::SetDropdownCombo(bool value) { setAndRepaint(m_dropdownCombo, value); }
void TToolbarButton::SetDropdownMenu(QMenu *menu) { setAndRepaint(m_dropdownMenu, menu); }
void TToolbarButton::SetCaption(const QString &value) { setAndRepaint(m_caption, value); }
void TToolbarButton::SetFlat(bool value) { setAndRepaint(m_flat, value); }
void TToolbarButton::SetLayout(TButtonLayout value) { setAndRepaint(m_layout, value); }
void TToolbarButton::SetMargin(int value) { setAndRepaint(m_margin, value); }
void TToolbarButton::SetOldDisabledStyle(bool value) { setAndRepaint(m_oldDisabledStyle, value); }
void TToolbarButton::SetOpaque(bool value) { setAndRepaint(m_opaque, value); }
void TToolbarButton::SetSpacing(int value) { setAndRepaint(m_spacing, value); }
void TToolbarButton::SetWordWrap(bool value) { setAndRepaint(m_wordWrap, value); }

void TToolbarButton::SetGroupIndex(int value)
{
    m_groupIndex = value;
    // Index 0 means ungrouped, and an ungrouped button cannot stay down.
    if (m_groupIndex == 0)
        m_down = false;
    else if (m_down)
        releaseGroupPeers();
    update();
}

void TToolbarButton::SetGlyph(const QImage &strip)
{
    m_glyph.SetGlyph(strip);
    update();
}

void TToolbarButton::SetNumGlyphs(int value)
{
    m_glyph.SetNumGlyphs(value);
    update();
}

void TToolbarButton::SetDown(bool value)
{
    // Ungrouped buttons ignore SetDown, and setting the current value again does nothing.
    if (m_groupIndex == 0 || value == m_down)
        return;
    m_down = value;
    if (m_down)
        releaseGroupPeers();
    update();
}

void TToolbarButton::releaseGroupPeers()
{
    if (!parentWidget())
        return;
    // Peers are only direct children of the same parent that have the same group index.
    for (auto *peer : parentWidget()->findChildren<TToolbarButton *>(Qt::FindDirectChildrenOnly)) {
        if (peer == this || peer->m_groupIndex != m_groupIndex || !peer->m_down)
            continue;
        // The field is set directly rather than through SetDown, so releasing a peer does not
        // start another round of releases.
        peer->m_down = false;
        peer->update();
    }
}

TButtonState TToolbarButton::State() const
{
    // The order sets priority: disabled wins over everything, then an open menu or a press held
    // over the push part reads down, then a grouped button left down reads exclusive, and only
    // then up. For example, a down group member that is being pressed reads bsDown.
    if (!isEnabled())
        return bsDisabled;
    if (m_menuOpen || (m_held && m_heldInside))
        return bsDown;
    if (m_down)
        return bsExclusive;
    return bsUp;
}

bool TToolbarButton::hasArrow() const
{
    return m_dropdownArrow && m_dropdownMenu;
}

QRect TToolbarButton::pushPart() const
{
    // In combo mode the rightmost ArrowPartWidth pixels form a separate arrow part; otherwise the
    // whole button is the push part.
    if (m_dropdownCombo && m_dropdownMenu)
        return rect().adjusted(0, 0, -ArrowPartWidth, 0);
    return rect();
}

bool TToolbarButton::onArrowPart(const QPoint &point) const
{
    // True only for a point inside the button but outside the push part.
    return m_dropdownCombo && m_dropdownMenu && rect().contains(point) && !pushPart().contains(point);
}

bool TToolbarButton::event(QEvent *event)
{
    // The base handles the event first, so the toolbar sees the new size or visibility.
    const bool handled = QWidget::event(event);
    if (changesToolbarLayout(event))
        toolbarControlsChanged(this);
    return handled;
}

void TToolbarButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // Without combo mode a dropdown menu opens from anywhere on the button. With combo mode it
    // opens only from the arrow part, and a press on the push part acts as a normal press.
    if (m_dropdownMenu && (!m_dropdownCombo || onArrowPart(event->position().toPoint()))) {
        openDropdown();
        return;
    }
    // m_heldInside starts true because the press landed on the push part.
    m_held = true;
    m_heldInside = true;
    update();
}

void TToolbarButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_held)
        return;
    const bool inside = pushPart().contains(event->position().toPoint());
    // The button repaints only when the pointer crosses the push part's edge, so dragging off
    // shows it up and dragging back shows it down.
    if (inside == m_heldInside)
        return;
    m_heldInside = inside;
    update();
}

void TToolbarButton::mouseReleaseEvent(QMouseEvent *event)
{
    // m_held is set only by an enabled left press, so releases of presses that opened the menu are
    // ignored too.
    if (event->button() != Qt::LeftButton || !m_held)
        return;
    m_held = false;
    update();
    // Releasing off the push part cancels the click.
    if (!pushPart().contains(event->position().toPoint()))
        return;
    // Grouped buttons toggle, except that a down button with AllowAllUp false stays down, as a
    // radio button does. Ungrouped buttons only click.
    if (m_groupIndex != 0 && (!m_down || m_allowAllUp))
        SetDown(!m_down);
    emit OnClick(this);
}

void TToolbarButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends press, release, double-click, release. Treating the double-click as another press
    // makes the second release a second click, or opens the menu again.
    if (event->button() == Qt::LeftButton && isEnabled())
        emit OnDblClick(this);
    mousePressEvent(event);
}

void TToolbarButton::enterEvent(QEnterEvent *)
{
    m_mouseInControl = true;
    update();
    emit OnMouseEnter(this);
}

void TToolbarButton::leaveEvent(QEvent *)
{
    m_mouseInControl = false;
    update();
    emit OnMouseExit(this);
}

// Opens the menu below the button, or beside it in a vertical dock (right of a
// left dock, left of a right dock). The menu is not modal here: no nested
// event loop runs while it is open.
void TToolbarButton::openDropdown()
{
    QMenu *menu = m_dropdownMenu;
    // By default the menu opens one pixel below the button's bottom-left corner.
    QPoint place = mapToGlobal(rect().bottomLeft() + QPoint(0, 1));
    auto *toolbar = qobject_cast<TDockToolbar *>(parentWidget());
    if (toolbar && toolbar->DockedTo() && toolbar->DockedTo()->Position() == dpLeft)
        place = mapToGlobal(rect().topRight() + QPoint(1, 0));
    else if (toolbar && toolbar->DockedTo() && toolbar->DockedTo()->Position() == dpRight)
        place = mapToGlobal(QPoint(-menu->sizeHint().width(), 0));
    // m_menuOpen holds the button down in State until the menu hides.
    m_menuOpen = true;
    update();
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // The connection removes itself on the first hide, so each popup adds only one connection
        // and they do not pile up.
        disconnect(menu, &QMenu::aboutToHide, this, nullptr);
        m_menuOpen = false;
        update();
    });
    menu->popup(place);
}

// A one-pixel frame: highlight top and left, shadow bottom and right, or the
// reverse.
static void paintThinEdge(QPainter &canvas, const QRect &rect, bool raised)
{
    const QColor light = SysColour(COLOR_BTNHIGHLIGHT);
    const QColor dark = SysColour(COLOR_BTNSHADOW);
    const QColor &topLeft = raised ? light : dark;
    const QColor &bottomRight = raised ? dark : light;
    // The top and left lines stop one pixel short, so the bottom-right colour owns the top-right
    // and bottom-left corner pixels. For a 23 by 22 rect, the top row covers x 0 to 21 and the
    // right column covers x 22 across all rows.
    canvas.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, topLeft);
    canvas.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, topLeft);
    canvas.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
    canvas.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
}

// An 8 by 8 checker of the face and highlight colours, made once per pair.
static const QBrush &ditherBrush()
{
    // The brush is kept in statics and rebuilt only when either system colour changes.
    static QBrush brush;
    static QRgb madeFor[2] = {0, 0};
    const QColor face = SysColour(COLOR_BTNFACE);
    const QColor light = SysColour(COLOR_BTNHIGHLIGHT);
    if (brush.style() == Qt::NoBrush || madeFor[0] != face.rgb() || madeFor[1] != light.rgb()) {
        QImage pattern(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                pattern.setPixel(x, y, ((x + y) % 2 ? light : face).rgb());
        }
        brush = QBrush(pattern);
        madeFor[0] = face.rgb();
        madeFor[1] = light.rgb();
    }
    return brush;
}

void TToolbarButton::paintFace(QPainter &canvas, TButtonState state) const
{
    // A flat grouped button left down, without the pointer over it, gets the checked dither. A
    // flat, non-opaque button otherwise leaves its background unpainted.
    if (m_flat && state == bsExclusive && !m_mouseInControl)
        canvas.fillRect(rect(), ditherBrush());
    else if (m_opaque || !m_flat)
        canvas.fillRect(rect(), SysColour(COLOR_BTNFACE));

    const bool pushed = state == bsDown || state == bsExclusive;
    auto paintPartEdge = [&](const QRect &part) {
        // A normal button gets a raised PaintEdge unless pushed. A flat one gets a thin sunken
        // edge when pushed, a thin raised edge when hovered while up, and no edge otherwise.
        if (!m_flat)
            PaintEdge(canvas, part, !pushed);
        else if (pushed)
            paintThinEdge(canvas, part, false);
        else if (m_mouseInControl && state == bsUp)
            paintThinEdge(canvas, part, true);
    };
    paintPartEdge(pushPart());
    // In combo mode the arrow part gets its own edge beside the push part.
    if (m_dropdownCombo && m_dropdownMenu)
        paintPartEdge(QRect(width() - ArrowPartWidth, 0, ArrowPartWidth, height()));
}

void TToolbarButton::paintArrow(QPainter &canvas, const QRect &area, TButtonState state) const
{
    const QColor colour = state == bsDisabled ? SysColour(COLOR_BTNSHADOW) : SysColour(COLOR_BTNTEXT);
    // A five-pixel-wide triangle, its top at half the height less 1.
    const int left = area.left() + (area.width() - 5) / 2;
    const int top = height() / 2 - 1;
    for (int row = 0; row < 3; ++row)
        canvas.fillRect(left + row, top + row, 5 - 2 * row, 1, colour);
}

void TToolbarButton::paintContent(QPainter &canvas, QRect area, TButtonState state)
{
    const bool showGlyph = m_displayMode != dmTextOnly && !m_glyph.Glyph().isNull();
    const bool showText = m_displayMode != dmGlyphOnly && !m_caption.isEmpty();
    const QSize glyphSize = showGlyph ? m_glyph.GlyphSize() : QSize(0, 0);
    const int textFlags = Qt::TextShowMnemonic | (m_wordWrap ? Qt::TextWordWrap : 0);
    // The text is measured in the area with the same flags it is drawn with, so word wrapping
    // affects its size.
    const QSize textSize = showText ? canvas.fontMetrics().boundingRect(area, textFlags, m_caption).size() : QSize(0, 0);
    // Spacing applies only when both the glyph and the text show.
    const int gap = showGlyph && showText ? m_spacing : 0;
    const bool across = m_layout == blGlyphLeft || m_layout == blGlyphRight;
    // Example: a 16 by 16 glyph, 30 by 13 text and spacing 4 give 50 by 16 side by side, or 30 by
    // 33 stacked.
    const QSize total = across ? QSize(glyphSize.width() + gap + textSize.width(), std::max(glyphSize.height(), textSize.height()))
                               : QSize(std::max(glyphSize.width(), textSize.width()), glyphSize.height() + gap + textSize.height());
    // Pressed content moves one pixel right and down.
    if (state == bsDown || state == bsExclusive)
        area.translate(1, 1);

    // Margin -1 centres the content; otherwise it stands Margin from the glyph's edge.
    QPoint origin((area.width() - total.width()) / 2, (area.height() - total.height()) / 2);
    // Any negative margin leaves the content centred on both axes. A non-negative margin sets only
    // the layout's axis, measured from the edge the glyph sits on. For example, a 60-wide area
    // with total 50 and blGlyphRight with margin 3 gives x 7, where centring would give 5.
    if (m_margin >= 0) {
        switch (m_layout) {
        case blGlyphLeft: origin.setX(m_margin); break;
        case blGlyphRight: origin.setX(area.width() - m_margin - total.width()); break;
        case blGlyphTop: origin.setY(m_margin); break;
        case blGlyphBottom: origin.setY(area.height() - m_margin - total.height()); break;
        }
    }
    origin += area.topLeft();
    QRect glyphRect(origin, glyphSize);
    QRect textRect(origin, textSize);
    // Within the total box each part is centred on the cross axis, and glyph and text are placed
    // in layout order with the gap between them.
    switch (m_layout) {
    case blGlyphLeft:
        glyphRect.moveTop(origin.y() + (total.height() - glyphSize.height()) / 2);
        textRect.moveTopLeft({origin.x() + glyphSize.width() + gap, origin.y() + (total.height() - textSize.height()) / 2});
        break;
    case blGlyphRight:
        textRect.moveTop(origin.y() + (total.height() - textSize.height()) / 2);
        glyphRect.moveTopLeft({origin.x() + textSize.width() + gap, origin.y() + (total.height() - glyphSize.height()) / 2});
        break;
    case blGlyphTop:
        glyphRect.moveLeft(origin.x() + (total.width() - glyphSize.width()) / 2);
        textRect.moveTopLeft({origin.x() + (total.width() - textSize.width()) / 2, origin.y() + glyphSize.height() + gap});
        break;
    case blGlyphBottom:
        textRect.moveLeft(origin.x() + (total.width() - textSize.width()) / 2);
        glyphRect.moveTopLeft({origin.x() + (total.width() - glyphSize.width()) / 2, origin.y() + textSize.height() + gap});
        break;
    }
    if (showGlyph)
        canvas.drawImage(glyphRect.topLeft(), m_glyph.Image(state, m_oldDisabledStyle));
    if (!showText)
        return;
    // Disabled text is embossed: highlight one pixel right and down, then shadow over it.
    if (state == bsDisabled) {
        canvas.setPen(SysColour(COLOR_BTNHIGHLIGHT));
        canvas.drawText(textRect.translated(1, 1), textFlags, m_caption);
        canvas.setPen(SysColour(COLOR_BTNSHADOW));
    } else
        canvas.setPen(SysColour(COLOR_BTNTEXT));
    canvas.drawText(textRect, textFlags, m_caption);
}

void TToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    const TButtonState state = State();
    paintFace(canvas, state);
    // Content sits 2 pixels inside the face edge.
    QRect content = rect().adjusted(2, 2, -2, -2);
    if (hasArrow()) {
        // A combo's arrow fills the arrow part; a plain dropdown arrow takes the rightmost 9
        // pixels.
        const int arrowWidth = m_dropdownCombo ? ArrowPartWidth : 9;
        const QRect arrowArea(width() - arrowWidth, 0, arrowWidth, height());
        // Only a non-combo arrow moves with a pressed button; a combo's arrow part has its own
        // edge and stays put.
        paintArrow(canvas, arrowArea.translated(state == bsDown && !m_dropdownCombo ? QPoint(1, 1) : QPoint()), state);
        // Content stops just before the arrow area.
        content.setRight(arrowArea.left() - 1);
    }
    paintContent(canvas, content, state);
}

// ---- TToolbarSep

TToolbarSep::TToolbarSep(QWidget *parent)
    : QWidget(parent)
{
    // A separator needs a toolbar parent, because paintEvent casts the parent to TDockToolbar
    // without checking.
    if (!qobject_cast<TDockToolbar *>(parent))
        throw Exception("TToolbarSep can only be placed on a TDockToolbar");
    // The separator starts m_sizeHorz wide and 22 high.
    resize(m_sizeHorz, 22);
    toolbarControlsChanged(this);
}

void TToolbarSep::SetBlank(bool value)
{
    m_blank = value;
    update();
}

void TToolbarSep::SetSizeHorz(int value)
{
    // The value is only stored and announced; the widget itself is not resized here.
    m_sizeHorz = value;
    toolbarControlsChanged(this);
}

void TToolbarSep::SetSizeVert(int value)
{
    m_sizeVert = value;
    toolbarControlsChanged(this);
}

bool TToolbarSep::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Unlike a button, a separator does not report resizes.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        toolbarControlsChanged(this);
    return handled;
}

// An etched line across the middle: shadow, then highlight beside it.
void TToolbarSep::paintEvent(QPaintEvent *)
{
    if (m_blank)
        return;
    QPainter canvas(this);
    auto *toolbar = static_cast<TDockToolbar *>(parentWidget());
    // A vertical toolbar gets a horizontal line across the separator's middle, and any other
    // orientation gets a vertical line.
    if (toolbar->Orientation() == toVertical) {
        const int y = height() / 2 - 1;
        canvas.fillRect(2, y, width() - 4, 1, SysColour(COLOR_BTNSHADOW));
        canvas.fillRect(2, y + 1, width() - 4, 1, SysColour(COLOR_BTNHIGHLIGHT));
        return;
    }
    const int x = width() / 2 - 1;
    canvas.fillRect(x, 2, 1, height() - 4, SysColour(COLOR_BTNSHADOW));
    canvas.fillRect(x + 1, 2, 1, height() - 4, SysColour(COLOR_BTNHIGHLIGHT));
}

void BindToolbarButton(TToolbarButton *button, QAction *action, const QString &hint, int &groupIndex)
{
    // The hint splits at the first '|': "Open|Opens a file" gives the tooltip "Open" and the
    // status tip "Opens a file". Without a '|', the status tip is empty.
    button->setToolTip(hint.section(u'|', 0, 0));
    button->setStatusTip(hint.section(u'|', 1));
    // A status tip the action already has is kept.
    if (action->statusTip().isEmpty())
        action->setStatusTip(button->statusTip());
    if (action->isCheckable()) {
        // Each checkable action gets a fresh group index from the shared counter, so its button
        // toggles on its own, and AllowAllUp lets it go back up.
        button->SetGroupIndex(++groupIndex);
        button->SetAllowAllUp(true);
    }
    QObject::connect(button, &TToolbarButton::OnClick, action, [action] {
        // A click on a disabled action does nothing.
        if (action->isEnabled())
            action->trigger();
    });
    auto follow = [button, action] {
        button->setEnabled(action->isEnabled());
        if (action->isCheckable())
            button->SetDown(action->isChecked());
    };
    QObject::connect(action, &QAction::changed, button, follow);
    // The button copies the action's enabled and checked state now and again on every change of
    // the action.
    follow();
}

QImage ToolbarGlyph(const char *themeIcon, QStyle::StandardPixmap fallback, const QStyle &style)
{
    constexpr int side = 16;
    QIcon icon;
    if (themeIcon) {
        // The theme icon comes first, then its "-symbolic" variant, then the style's standard
        // pixmap.
        icon = QIcon::fromTheme(QString::fromLatin1(themeIcon));
        if (icon.isNull())
            icon = QIcon::fromTheme(QString::fromLatin1(themeIcon) + QStringLiteral("-symbolic"));
    }
    if (icon.isNull())
        icon = style.standardIcon(fallback);
    // Drawn into a strip of a fixed size: on a high-density screen the icon's
    // pixmap has more pixels than the 16 by 16 the button lays out.
    QImage strip(2 * side, side, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter canvas(&strip);
    canvas.drawPixmap(0, 0, icon.pixmap(side, side, QIcon::Normal));
    canvas.drawPixmap(side, 0, icon.pixmap(side, side, QIcon::Disabled));
    canvas.end();
    // Converted to the non-premultiplied format SetGlyph works in.
    return strip.convertToFormat(QImage::Format_ARGB32);
}

void AddToolbarEntry(TDockToolbar *toolbar, const TToolbarEntry<QAction *> &entry, int &groupIndex)
{
    // An entry without a name becomes a separator, owned by the toolbar as its parent.
    if (!entry.name) {
        new TToolbarSep(toolbar);
        return;
    }
    // The button is owned by the toolbar as its Qt parent.
    auto *button = new TToolbarButton(toolbar);
    button->setObjectName(QString::fromLatin1(entry.name));
    button->SetDisplayMode(dmGlyphOnly);
    button->SetGlyph(ToolbarGlyph(entry.themeIcon, entry.fallback, *toolbar->style()));
    button->SetNumGlyphs(2);
    BindToolbarButton(button, entry.action, QString::fromLatin1(entry.hint), groupIndex);
}
