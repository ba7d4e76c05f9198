/*
 * Tests the toolbar button's grouped down state, its press and drag tracking, its size, its glyph
 * strips and the shared glyph images, the separator's placement rule, where the dropdown menu
 * opens, and how a theme icon becomes a glyph. The helpers at the top send mouse events
 * synchronously, so a test can check a button's state right after each event, and they render
 * widgets onto a known background. Buttons owns one parent and records click order for the group
 * tests. TestIconTheme swaps the application's icon theme for its own lifetime and puts the
 * previous theme back when it is destroyed.
 */
#include <lib/controls/ToolbarButton.h>

#include <lib/controls/AlignLayout.h>
#include <lib/controls/Dock.h>
#include <platform/Exception.h>
#include <platform/SystemMetrics.h>

#include "../../TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

// Builds and sends one left-button mouse event at a widget-local point. sendEvent delivers it
// before returning, so the button's state can be checked on the next line.
void mouse(QWidget *widget, QEvent::Type type, QPoint at)
{
    // The button that caused the event: a move has none, while a press and a release are both
    // caused by the left button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // Buttons held once the event is handled: none after a release, otherwise the left one, so a
    // move reads as a drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press and a release at the same inside point, which the button should count as one click.
void click(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    mouse(widget, QEvent::MouseButtonPress, centre);
    mouse(widget, QEvent::MouseButtonRelease, centre);
}

// Fills the image with magenta first, so any pixel the widget leaves unpainted has a known colour
// instead of uninitialised memory.
QImage grab(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// Buttons on one parent that count their clicks.
struct Buttons
{
    // Each button's OnClick appends that button's index i, so clicks lists the buttons that fired,
    // in order. The button is the connection's context, so the connection ends when the button is
    // destroyed.
    explicit Buttons(int count, int groupIndex)
    {
        for (int i = 0; i < count; ++i) {
            auto *button = new TToolbarButton(&parent);
            button->SetGroupIndex(groupIndex);
            QObject::connect(button, &TToolbarButton::OnClick, button, [this, i](TToolbarButton *) { clicks.push_back(i); });
            buttons.push_back(button);
        }
    }

    // Down() of each button in creation order, for comparison against a vector literal.
    std::vector<bool> downs() const
    {
        std::vector<bool> states;
        for (const TToolbarButton *button : buttons)
            states.push_back(button->Down());
        return states;
    }

    // Owns the buttons through Qt parentage. The buttons vector only points at them.
    QWidget parent;
    std::vector<TToolbarButton *> buttons;
    std::vector<int> clicks;
};

} // namespace

// Group index 0 means no group. SetDown(true) is ignored, yet a click still fires OnClick, and the
// button comes back to bsUp.
TEST(ToolbarButton, DownIsIgnoredWithoutAGroup)
{
    Buttons set(2, 0);
    set.buttons[0]->SetDown(true);
    EXPECT_FALSE(set.buttons[0]->Down());
    click(set.buttons[0]);
    EXPECT_FALSE(set.buttons[0]->Down());
    EXPECT_EQ(set.clicks, std::vector<int>{0});
    EXPECT_EQ(set.buttons[0]->State(), bsUp);
}

// Within one group on one parent, clicking a button or calling SetDown on it puts that button down
// and every peer up. A down button reports bsExclusive.
TEST(ToolbarButton, GroupKeepsOneDownAmongPeersOnTheSameParent)
{
    Buttons set(3, 1);
    // Same group number on another parent in the same window: not a peer.
    auto *otherToolbar = new QWidget(&set.parent);
    // Its parent is otherToolbar, not set.parent, so although it shares group 1 it keeps its own
    // Down when the set changes.
    auto *stranger = new TToolbarButton(otherToolbar);
    stranger->SetGroupIndex(1);
    stranger->SetDown(true);

    click(set.buttons[0]);
    EXPECT_EQ(set.downs(), (std::vector<bool>{true, false, false}));
    click(set.buttons[2]);
    EXPECT_EQ(set.downs(), (std::vector<bool>{false, false, true}));
    // A programmatic SetDown moves the down button without firing OnClick, which is why clicks
    // holds only 0 and 2.
    set.buttons[1]->SetDown(true);
    EXPECT_EQ(set.downs(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(set.buttons[1]->State(), bsExclusive);
    EXPECT_TRUE(stranger->Down());
    EXPECT_EQ(set.clicks, (std::vector<int>{0, 2}));
}

// Clicking the down button again leaves it down but still fires OnClick. Once AllowAllUp is set,
// the same click brings it up, so no button in the group is down.
TEST(ToolbarButton, TheDownButtonComesUpOnlyWithAllowAllUp)
{
    Buttons set(2, 3);
    click(set.buttons[0]);
    click(set.buttons[0]);
    EXPECT_TRUE(set.buttons[0]->Down());
    EXPECT_EQ(set.clicks, (std::vector<int>{0, 0}));   // it still clicks

    set.buttons[0]->SetAllowAllUp(true);
    click(set.buttons[0]);
    EXPECT_EQ(set.downs(), (std::vector<bool>{false, false}));
}

// The button is 23 by 22, so x 40 and y 40 lie outside it. While the mouse is held, the state
// follows the pointer: bsDown inside and bsUp outside. A release outside gives no click and leaves
// the button up.
TEST(ToolbarButton, ReleaseOutsideGivesNoClick)
{
    Buttons set(1, 2);
    TToolbarButton *button = set.buttons[0];
    mouse(button, QEvent::MouseButtonPress, {5, 5});
    EXPECT_EQ(button->State(), bsDown);
    mouse(button, QEvent::MouseMove, {40, 5});
    EXPECT_EQ(button->State(), bsUp);   // held, but the pointer left it
    mouse(button, QEvent::MouseMove, {6, 6});
    EXPECT_EQ(button->State(), bsDown);
    mouse(button, QEvent::MouseMove, {6, 40});
    mouse(button, QEvent::MouseButtonRelease, {6, 40});
    EXPECT_TRUE(set.clicks.empty());
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(button->State(), bsUp);
}

// A button that was already down shows bsExclusive, not bsUp, while a held pointer is outside it.
// Releasing outside gives no click and keeps it down.
TEST(ToolbarButton, ReleaseOutsideKeepsADownButtonExclusive)
{
    Buttons set(1, 2);
    TToolbarButton *button = set.buttons[0];
    button->SetDown(true);
    mouse(button, QEvent::MouseButtonPress, {5, 5});
    mouse(button, QEvent::MouseMove, {60, 5});
    EXPECT_EQ(button->State(), bsExclusive);
    mouse(button, QEvent::MouseButtonRelease, {60, 5});
    EXPECT_TRUE(set.clicks.empty());
    EXPECT_EQ(button->State(), bsExclusive);
}

TEST(ToolbarButton, IsMadeAt23By22)
{
    QWidget parent;
    TToolbarButton button(&parent);
    EXPECT_EQ(button.size(), QSize(23, 22));
}

namespace {

const QRgb Key = qRgb(0, 128, 0);       // the strip's bottom-left pixel
const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Silver = qRgb(192, 192, 192);
// The same colour that grab fills with. In a glyph it is an ordinary opaque colour, because only
// the bottom-left pixel's colour is made transparent.
const QRgb Magenta = qRgb(255, 0, 255);

// A 4 by 4 glyph: row 0 black, white, silver, magenta; a magenta bottom-right
// corner; the rest the key colour.
QImage smallGlyph()
{
    QImage glyph(4, 4, QImage::Format_RGB32);
    glyph.fill(Key);
    glyph.setPixel(0, 0, Black);
    glyph.setPixel(1, 0, White);
    glyph.setPixel(2, 0, Silver);
    glyph.setPixel(3, 0, Magenta);
    glyph.setPixel(3, 3, Magenta);
    return glyph;
}

} // namespace

// TransparentColour is read from pixel (0, 3). Every pixel of that colour gets alpha 0 in the up
// image. The magenta corner at (3, 3) stays opaque even though it is also a corner.
TEST(ButtonGlyph, TheBottomLeftPixelIsTransparent)
{
    TButtonGlyph glyph;
    glyph.SetGlyph(smallGlyph());
    EXPECT_EQ(glyph.TransparentColour(), Key);
    const QImage up = glyph.Image(bsUp, false);
    EXPECT_EQ(qAlpha(up.pixel(0, 3)), 0);
    EXPECT_EQ(qAlpha(up.pixel(1, 3)), 0);
    EXPECT_EQ(up.pixel(3, 3), Magenta);
    EXPECT_EQ(up.pixel(0, 0), Black);
    EXPECT_EQ(up.pixel(3, 0), Magenta);   // magenta is an ordinary colour here
}

// In the disabled image, dark source pixels become the shadow colour and light ones disappear. A
// highlight is drawn one pixel right of and below each dark pixel: black (0, 0) puts one at (1,
// 1). Nothing is drawn at (2, 1), because its source (1, 0) is white.
TEST(ButtonGlyph, DisabledImageEmbossesTheDarkPixels)
{
    TButtonGlyph glyph;
    glyph.SetGlyph(smallGlyph());
    const QImage disabled = glyph.Image(bsDisabled, false);
    const QRgb shadow = SysColour(COLOR_BTNSHADOW).rgb();
    const QRgb light = SysColour(COLOR_BTNHIGHLIGHT).rgb();
    // Black and magenta are drawn in the shadow colour; white and silver not at all.
    EXPECT_EQ(disabled.pixel(0, 0), shadow);
    EXPECT_EQ(disabled.pixel(3, 0), shadow);
    EXPECT_EQ(qAlpha(disabled.pixel(2, 0)), 0);
    // The highlight one pixel right and down, where the shadow does not cover it.
    EXPECT_EQ(disabled.pixel(1, 1), light);
    EXPECT_EQ(qAlpha(disabled.pixel(2, 1)), 0);
    EXPECT_EQ(qAlpha(disabled.pixel(0, 1)), 0);

    // The second argument picks the older style, which has the shadow but no highlight.
    const QImage old = glyph.Image(bsDisabled, true);
    EXPECT_EQ(old.pixel(0, 0), shadow);
    EXPECT_EQ(qAlpha(old.pixel(1, 1)), 0);   // the older style has no highlight
}

// With four glyphs in a 16-wide strip, each glyph is 4 wide, and the states take slots in the
// order up, disabled, down, exclusive. With only two glyphs, the exclusive state falls back to
// slot 0. Pixel (1, 1) stays clear of the key pixel at (0, 3).
TEST(ButtonGlyph, StatesBeyondTheStripShowTheFirstGlyph)
{
    // Four glyphs of one colour each, and a key pixel bottom-left.
    const QRgb colours[4] = {qRgb(200, 0, 0), qRgb(0, 0, 200), qRgb(0, 200, 0), qRgb(200, 200, 0)};
    QImage strip(16, 4, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                strip.setPixel(i * 4 + x, y, colours[i]);
        }
    }
    // Key differs from all four colours, so none of the sampled pixels becomes transparent.
    strip.setPixel(0, 3, Key);
    TButtonGlyph glyph;
    glyph.SetGlyph(strip);
    glyph.SetNumGlyphs(4);
    EXPECT_EQ(glyph.Image(bsExclusive, false).pixel(1, 1), colours[3]);
    EXPECT_EQ(glyph.Image(bsDown, false).pixel(1, 1), colours[2]);
    glyph.SetGlyph(strip.copy(0, 0, 8, 4));
    glyph.SetNumGlyphs(2);
    EXPECT_EQ(glyph.Image(bsExclusive, false).pixel(1, 1), colours[0]);
    EXPECT_EQ(glyph.Image(bsDisabled, false).pixel(1, 1), colours[1]);
}

// Images are shared by pixel content: equal strips yield the same QImage address, different ones
// do not. The cache count shrinks as buttons let go, and it is back to its starting value once all
// three buttons are destroyed at the end of the scope.
TEST(ButtonGlyph, EqualStripsShareTheirImagesWhileAButtonHoldsThem)
{
    // Counts are taken relative to this value, so images held outside the test do not affect them.
    const size_t before = TGlyphCache::Count();
    {
        // Two windows' buttons with strips loaded apart but equal, and one other.
        auto first = std::make_unique<TButtonGlyph>();
        TButtonGlyph second;
        TButtonGlyph other;
        first->SetGlyph(smallGlyph());
        // A separately made image with the same pixels, which must still land on the same cached
        // image.
        second.SetGlyph(smallGlyph().convertToFormat(QImage::Format_RGB32));
        QImage different = smallGlyph();
        different.setPixel(2, 2, Black);
        other.SetGlyph(different);
        EXPECT_EQ(&first->Image(bsUp, false), &second.Image(bsUp, false));
        EXPECT_NE(&first->Image(bsUp, false), &other.Image(bsUp, false));
        // The two styles of a disabled image are two images.
        const QImage *disabled = &first->Image(bsDisabled, false);
        EXPECT_EQ(disabled, &second.Image(bsDisabled, false));
        EXPECT_NE(disabled, &second.Image(bsDisabled, true));
        // The shared up image, the other's, and the disabled image in each style.
        EXPECT_EQ(TGlyphCache::Count(), before + 4);
        // Only the first held the disabled image of the newer style now.
        first.reset();
        EXPECT_EQ(TGlyphCache::Count(), before + 3);
    }
    EXPECT_EQ(TGlyphCache::Count(), before);
}

// A 32 by 8 strip with four glyphs gives four 8-wide slots. Slots 0 to 2 are red and slot 3, the
// exclusive glyph, is blue. An up button shows red at its centre. Once it is down in a group, it
// shows blue, shifted one pixel.
TEST(ToolbarButton, ShowsItsStatesGlyph)
{
    QImage strip(32, 8, QImage::Format_RGB32);
    strip.fill(qRgb(200, 0, 0));
    for (int y = 0; y < 8; ++y) {
        for (int x = 24; x < 32; ++x)
            strip.setPixel(x, y, qRgb(0, 0, 200));   // the fourth glyph: exclusive
    }
    // The only pixel in the key colour, so transparency touches none of the sampled pixels.
    strip.setPixel(0, 7, Key);
    QWidget parent;
    TToolbarButton button(&parent);
    button.SetGlyph(strip);
    button.SetNumGlyphs(4);
    button.SetGroupIndex(1);
    const QPoint glyphCentre(button.width() / 2, button.height() / 2);
    EXPECT_EQ(grab(button).pixel(glyphCentre), qRgb(200, 0, 0));
    button.SetDown(true);
    // Pushed content moves one pixel right and down.
    EXPECT_EQ(grab(button).pixel(glyphCentre + QPoint(1, 1)), qRgb(0, 0, 200));
}

// An 8 by 8 glyph with a black square at 2 to 5. Disabled, the square's inside becomes the shadow
// colour, (6, 6) gets the highlight below and right of corner (5, 5), and (1, 1) is transparent,
// so the button face shows through.
TEST(ToolbarButton, DisabledButtonShowsTheEmbossedGlyph)
{
    QImage glyph(8, 8, QImage::Format_RGB32);
    glyph.fill(Key);
    for (int y = 2; y < 6; ++y) {
        for (int x = 2; x < 6; ++x)
            glyph.setPixel(x, y, Black);
    }
    QWidget parent;
    TToolbarButton button(&parent);
    button.SetGlyph(glyph);
    // The glyph is centred: (23 − 8) / 2 = 7 and (22 − 8) / 2 = 7, using integer division.
    const QPoint glyphOrigin((button.width() - 8) / 2, (button.height() - 8) / 2);
    EXPECT_EQ(grab(button).pixel(glyphOrigin + QPoint(3, 3)), Black);
    button.setEnabled(false);
    const QImage image = grab(button);
    EXPECT_EQ(image.pixel(glyphOrigin + QPoint(3, 3)), SysColour(COLOR_BTNSHADOW).rgb());
    EXPECT_EQ(image.pixel(glyphOrigin + QPoint(6, 6)), SysColour(COLOR_BTNHIGHLIGHT).rgb());
    EXPECT_EQ(image.pixel(glyphOrigin + QPoint(1, 1)), SysColour(COLOR_BTNFACE).rgb());
}

// Constructing a separator whose parent is not a TDockToolbar throws Exception. FAIL is reached
// only if nothing is thrown.
TEST(ToolbarSep, OnlyOnAToolbar)
{
    QWidget parent;
    try {
        TToolbarSep sep(&parent);
        FAIL() << "a separator on a plain widget";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), "TToolbarSep can only be placed on a TDockToolbar");
    }
}

// For each dock, a press alone opens the menu, synchronously. On a left dock it sits right against
// the button's right edge with the tops level. On a right dock its right edge touches the button's
// left edge. Otherwise it sits just below the button, left edges level.
TEST(ToolbarButton, DropdownMenuOpensBelowOrBesideTheButtonByItsDock)
{
    QWidget form;
    form.setGeometry(150, 100, 400, 300);
    new TAlignLayout(&form);
    TDock *docks[] = {new TDock(&form, dpTop), new TDock(&form, dpLeft), new TDock(&form, dpRight)};
    QMenu menu;
    menu.addAction(QStringLiteral("By name"));
    menu.addAction(QStringLiteral("By date"));
    auto *bar = new TDockToolbar(&form);
    auto *button = new TToolbarButton(bar);
    button->SetDropdownMenu(&menu);
    // Shows the form and handles pending events, so geometry and mapToGlobal reflect real
    // placement before the first press.
    form.show();
    QCoreApplication::processEvents();
    for (TDock *dock : docks) {
        SCOPED_TRACE(dock->Position());
        bar->SetDockedTo(dock);
        mouse(button, QEvent::MouseButtonPress, button->rect().center());
        ASSERT_TRUE(menu.isVisible());
        const QRect shown = menu.geometry();
        const QRect face(button->mapToGlobal(QPoint(0, 0)), button->size());
        switch (dock->Position()) {
        case dpLeft:   // to its right, tops level
            // QRect::topRight is x + width − 1, so adding 1 gives the first column past the
            // button, with no gap.
            EXPECT_EQ(shown.topLeft(), face.topRight() + QPoint(1, 0));
            break;
        case dpRight:   // to its left, by its right edge
            EXPECT_EQ(shown.right() + 1, face.left());
            EXPECT_EQ(shown.top(), face.top());
            break;
        default:   // below it
            EXPECT_EQ(shown.topLeft(), face.bottomLeft() + QPoint(0, 1));
            break;
        }
        // Hides the menu so that the next dock's isVisible check sees a fresh opening.
        menu.hide();
    }
}

namespace {

// A small icon theme of its own in the test folder, current while it lives:
// "zilo-plain" in red and, of "zilo-symbolic", only the symbolic form, in blue.
class TestIconTheme
{
public:
    // Writes an index.theme listing one fixed 16-pixel directory, plus two solid PNGs, then makes
    // this theme current. The member initialisers have already saved the previous search paths and
    // name for the destructor to restore.
    TestIconTheme()
    {
        const QString root = QString::fromStdString(TestHostFolder()) + QStringLiteral("/icons");
        const QString theme = root + QStringLiteral("/ZiloTest");
        QDir().mkpath(theme + QStringLiteral("/16x16/actions"));
        QFile index(theme + QStringLiteral("/index.theme"));
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=ZiloTest\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
        index.close();
        writeIcon(theme + QStringLiteral("/16x16/actions/zilo-plain.png"), Qt::red);
        // Only the "-symbolic" file exists for this name, so a plain theme lookup of
        // "zilo-symbolic" finds nothing.
        writeIcon(theme + QStringLiteral("/16x16/actions/zilo-symbolic-symbolic.png"), Qt::blue);
        QIcon::setThemeSearchPaths({root});
        QIcon::setThemeName(QStringLiteral("ZiloTest"));
    }
    ~TestIconTheme()
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setThemeName(m_name);
    }
    // Not copyable, so the previous theme is restored exactly once.
    TestIconTheme(const TestIconTheme &) = delete;
    TestIconTheme &operator=(const TestIconTheme &) = delete;

    // The icon of a glyph file written by the constructor.
    static QIcon fileIcon(const char *name)
    {
        // Loads the PNG by path, not through the theme, to give the pixels a correct lookup should
        // produce.
        return QIcon(QString::fromStdString(TestHostFolder()) + QStringLiteral("/icons/ZiloTest/16x16/actions/")
                     + QString::fromLatin1(name) + QStringLiteral(".png"));
    }

private:
    // An opaque 16 by 16 image in one colour. The ".png" extension selects the file format.
    static void writeIcon(const QString &path, Qt::GlobalColor colour)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
    }

    // Default member initialisers run before the constructor body, so these hold the settings in
    // force before the swap.
    const QStringList m_searchPaths = QIcon::themeSearchPaths();
    const QString m_name = QIcon::themeName();
};

// Converts to ARGB32, so both sides of each comparison have the same format and compare by pixels.
QImage asArgb(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// ToolbarGlyph returns a 32 by 16 strip: the normal 16-pixel icon on the left, the disabled one on
// the right. It takes the theme icon, then its symbolic form, and otherwise the style's standard
// icon, which is also used when the name is null.
TEST(ToolbarGlyph, TakesTheThemesGlyphItsSymbolicFormOrTheStyles)
{
    const TestIconTheme theme;
    const QStyle &style = *QApplication::style();
    const struct
    {
        const char *name;
        const char *themeIcon;
        QIcon expected;
    } rows[] = {
        {"in the theme", "zilo-plain", TestIconTheme::fileIcon("zilo-plain")},
        {"only its symbolic form in the theme", "zilo-symbolic", TestIconTheme::fileIcon("zilo-symbolic-symbolic")},
        {"not in the theme", "zilo-missing", style.standardIcon(QStyle::SP_TrashIcon)},
        {"no theme name", nullptr, style.standardIcon(QStyle::SP_TrashIcon)},
    };
    for (const auto &row : rows) {
        const QImage strip = ToolbarGlyph(row.themeIcon, QStyle::SP_TrashIcon, style);
        // Stops the test on a wrongly sized strip before copy reads regions that would not exist.
        ASSERT_EQ(strip.size(), QSize(32, 16)) << row.name;
        EXPECT_EQ(strip.copy(0, 0, 16, 16), asArgb(row.expected.pixmap(16, 16, QIcon::Normal))) << row.name;
        EXPECT_EQ(strip.copy(16, 0, 16, 16), asArgb(row.expected.pixmap(16, 16, QIcon::Disabled))) << row.name;
    }
}
