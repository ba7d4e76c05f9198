/*
 * Tests for the thumbnail box's layout, record tracking and painting. Each test builds JPEG
 * records through the fixture, shows a TThumbBox at a fixed size and adds thumbnails. It then
 * compares the thumbnails' top-left corners and scroll ranges with hand-worked grids, or grabs the
 * client to see what was painted and decoded. The fixture's m_records and m_owner are shared by
 * every case of a test. That is why per-case owner state such as the shown list is cleared at the
 * end of each case.
 */
#include "ThumbBoxTestSupport.h"

#include "../ScopedPalette.h"

#include <Source/engine/ZiloOptions.h>
#include <platform/SystemMetrics.h>

#include <QCoreApplication>
#include <QImage>

#include <future>
#include <vector>

namespace {

// usableWidth is the client width the box must end up with, places are the expected top-left
// corners in list order, and scrollRanges holds the horizontal and vertical scroll bar ranges.
struct PlacementCase
{
    const char *name;
    int usableWidth;
    std::vector<QPoint> places;
    QSize scrollRanges;
};

// Thumbnails 101 wide and 109 high (82-pixel thumbnails with labels), spacing 10.
TEST_F(ThumbBoxTest, PlacesThumbnailsInRowsAcrossTheUsableWidth)
{
    // Worked from the 101-pixel width and spacing 10: columns fall at 10, 121 and 232. At 345 a
    // third fits, since 232 + 101 + 10 = 343 ≤ 345, but at 335 it does not and wraps. Rows fall at
    // 10 and 129 (10 + 109 + 10). The ranges end one spacing past the last edge: 232 + 101 + 10 =
    // 343 and 129 + 109 + 10 = 248.
    const PlacementCase cases[] = {
        {"three a row", 345, {{10, 10}, {121, 10}, {232, 10}, {10, 129}}, {343, 248}},
        {"two a row", 335, {{10, 10}, {121, 10}, {10, 129}, {121, 129}}, {232, 248}},
        {"narrower than one", 60, {{10, 10}, {10, 129}, {10, 248}, {10, 367}}, {121, 486}},
    };
    // The size option is set before the records are made; the mixed-size test relies on each
    // record taking the option in force when it is recorded.
    setFolderOption(TFolderOptions::ThumbnailSize, 82);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        record(name, 82, 82, true);
    for (const PlacementCase &placement : cases) {
        SCOPED_TRACE(placement.name);
        TThumbBox box(&m_owner);
        // The box's outer width adds both sunken edges, so the client is exactly usableWidth wide,
        // which the next line asserts before any place is compared.
        showBox(box, placement.usableWidth + 2 * GetSystemMetrics(SM_CXEDGE), 600);
        ASSERT_EQ(box.Client()->width(), placement.usableWidth);
        for (CThumbBitmap *made : m_records)
            box.AddThumbnail(made);
        // Fixes the framed, labelled size the expected places were worked from, so a change in
        // thumbnail metrics fails here rather than as a confusing place mismatch.
        ASSERT_EQ(box.Thumbnail(0)->Width(), 101);
        std::vector<QPoint> places;
        for (int index = 0; index < box.Count(); ++index)
            places.push_back(box.Thumbnail(index)->BoundsRect().topLeft());
        EXPECT_EQ(places, placement.places);
        EXPECT_EQ(QSize(box.HorzScrollBar()->Range(), box.VertScrollBar()->Range()), placement.scrollRanges);

        // A second layout pass must give the same places and ranges, so layout depends only on
        // width and thumbnails, not on earlier positions.
        box.Relayout();
        for (int index = 0; index < box.Count(); ++index)
            EXPECT_EQ(box.Thumbnail(index)->BoundsRect().topLeft(), placement.places[size_t(index)]) << index;
        EXPECT_EQ(QSize(box.HorzScrollBar()->Range(), box.VertScrollBar()->Range()), placement.scrollRanges);
        // Each added thumbnail was reported once to the owner; clearing keeps the shared owner's
        // list per case.
        EXPECT_EQ(m_owner.shown.size(), size_t(box.Count()));
        m_owner.shown.clear();
    }
}

// The places of a box's thumbnails, in list order.
static std::vector<QPoint> placesOf(const TThumbBox &box)
{
    std::vector<QPoint> places;
    for (int index = 0; index < box.Count(); ++index)
        places.push_back(box.Thumbnail(index)->BoundsRect().topLeft());
    return places;
}

// Thumbnails 101 wide and 109 high, spacing 10, three a row at first.
TEST_F(ThumbBoxTest, AResizeLaysTheThumbnailsOutAcrossTheNewWidthAtOnce)
{
    const struct
    {
        const char *name;
        // Either the relayout-on-resize flag or 0, so both behaviours run over the same five
        // records.
        int autoLayout;
        std::vector<QPoint> places;   // once the box is two thumbnails wide
    } cases[] = {
        {"re-laid when resized", TGeneralOptions::RelayWhenResized,
         {{10, 10}, {121, 10}, {10, 129}, {121, 129}, {10, 248}}},
        {"left as they were", 0, {{10, 10}, {121, 10}, {232, 10}, {10, 129}, {121, 129}}},
    };
    setFolderOption(TFolderOptions::ThumbnailSize, 82);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        record(name, 82, 82, true);
    const int edges = 2 * GetSystemMetrics(SM_CXEDGE);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GeneralOptions->SetInt(TGeneralOptions::AutoLayout, c.autoLayout);
        TThumbBox box(&m_owner);
        showBox(box, 345 + edges, 600);
        for (size_t index = 0; index < 4; ++index)
            box.AddThumbnail(m_records[index]);
        // At 235 usable width only two fit a row (232 + 101 + 10 = 343 > 235). With relayout the
        // first four regrid and the fifth lands at (10, 248); without it the first four keep their
        // three-a-row places and the fifth follows d at (121, 129).
        box.resize(235 + edges, 600);   // no event loop turn: the layout follows at once
        box.AddThumbnail(m_records[4]);   // one still to come during a load
        EXPECT_EQ(placesOf(box), c.places);
    }
}

TEST_F(ThumbBoxTest, TheOthersCloseUpWhenAThumbnailLeaves)
{
    const struct
    {
        const char *name;
        int autoLayout;
        // Without relayout, c and d keep (232, 10) and (10, 129), leaving b's slot at (121, 10)
        // empty.
        std::vector<QPoint> places;   // of a, c and d, once b has gone
    } cases[] = {
        {"re-laid when one is deleted", TGeneralOptions::RelayWhenDeleted, {{10, 10}, {121, 10}, {232, 10}}},
        {"left with a hole", 0, {{10, 10}, {232, 10}, {10, 129}}},
    };
    setFolderOption(TFolderOptions::ThumbnailSize, 82);
    const int edges = 2 * GetSystemMetrics(SM_CXEDGE);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GeneralOptions->SetInt(TGeneralOptions::AutoLayout, c.autoLayout);
        TThumbBox box(&m_owner);
        showBox(box, 345 + edges, 600);
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
            box.AddThumbnail(record(name, 82, 82, true));
        // Record b is marked stale from a worker thread, and get() waits for that before the box
        // is served. The removal arrives through the event queue, so ServeUntil pumps it until
        // three remain. sendPostedEvents then flushes any layout posted with it.
        CThumbBitmap *gone = box.Thumbnail(1)->GetThumbBitmap();
        std::async(std::launch::async, [gone] { gone->MarkStale(); }).get();
        ASSERT_TRUE(ServeUntil([&] { return box.Count() == 3; }));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(placesOf(box), c.places);
    }
}

TEST_F(ThumbBoxTest, KnowsTheRecordsThatItsOwnThumbnailsShow)
{
    CThumbBitmap *first = record("a.jpg", 64, 48, true);
    CThumbBitmap *second = record("b.jpg", 64, 48, true);
    TThumbBox box(&m_owner);
    TThumbBox elsewhere(&m_owner);
    TThumbnail *thumbnail = box.AddThumbnail(first);
    elsewhere.AddThumbnail(second);
    EXPECT_TRUE(box.ShowsRecord(first));
    EXPECT_FALSE(box.ShowsRecord(second)) << "shown by another box only";

    thumbnail->SetThumbBitmap(second);
    EXPECT_FALSE(box.ShowsRecord(first));
    EXPECT_TRUE(box.ShowsRecord(second));

    // A drag may keep the observer of a thumbnail that has gone.
    const std::shared_ptr<TThumbnailObserver> kept = thumbnail->Observer();
    delete thumbnail;
    EXPECT_FALSE(box.ShowsRecord(second));
    EXPECT_TRUE(elsewhere.ShowsRecord(second));
}

TEST_F(ThumbBoxTest, ThumbnailsOfMixedSizesNeverOverlap)
{
    // The 160 record is made before the option drops to 80, so the first thumbnail is the tallest
    // of its row and the others are smaller.
    setFolderOption(TFolderOptions::ThumbnailSize, 160);
    record("big.jpg", 160, 160, true);
    setFolderOption(TFolderOptions::ThumbnailSize, 80);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        record(name, 80, 80, true);
    TThumbBox box(&m_owner);
    showBox(box, 400, 600);
    for (CThumbBitmap *made : m_records)
        box.AddThumbnail(made);

    int bottom = 0;
    for (int index = 0; index < box.Count(); ++index) {
        const QRect bounds = box.Thumbnail(index)->BoundsRect();
        bottom = std::max(bottom, bounds.bottom() + 1);
        for (int other = 0; other < index; ++other)
            EXPECT_FALSE(bounds.intersects(box.Thumbnail(other)->BoundsRect())) << index << " meets " << other;
    }
    // Thumbnail 2 starts the second row, which must begin a spacing below the first row's tallest
    // member rather than below a smaller one.
    EXPECT_EQ(box.Thumbnail(2)->BoundsRect().top(), 10 + box.Thumbnail(0)->Height() + 10) << "below the tallest";
    // The vertical range reaches one spacing past the lowest bottom edge over all thumbnails.
    EXPECT_EQ(box.VertScrollBar()->Range(), bottom + 10);
}

TEST_F(ThumbBoxTest, PaintsAndDecodesOnlyTheThumbnailsInView)
{
    TThumbBox box(&m_owner);
    showPagesOfThumbnails(box);
    ASSERT_TRUE(box.VertScrollBar()->isVisible());

    const auto decoded = [&] {
        std::vector<int> indexes;
        for (int index = 0; index < box.Count(); ++index)
            if (box.Thumbnail(index)->GetThumbBitmap()->HasBitmap())
                indexes.push_back(index);
        return indexes;
    };
    const auto inView = [&] {
        std::vector<int> indexes;
        for (int index = 0; index < box.Count(); ++index)
            if (box.ThumbnailRect(box.Thumbnail(index)).intersects(box.Client()->rect()))
                indexes.push_back(index);
        return indexes;
    };
    // Grabbing forces a paint; afterwards the decoded set must equal the set whose rects meet the
    // client, and must be smaller than the whole list.
    box.Client()->grab();
    EXPECT_EQ(decoded(), inView());
    EXPECT_LT(decoded().size(), size_t(box.Count()));

    box.VertScrollBar()->SetPosition(box.VertScrollBar()->Range());
    const QImage image = box.Client()->grab().toImage();
    TThumbnail *last = box.Thumbnail(box.Count() - 1);
    EXPECT_TRUE(decoded().back() == box.Count() - 1);
    // The picture rect is in thumbnail coordinates, so it is shifted by the thumbnail's client
    // rect before its centre pixel is read from the grab.
    const QRect picture = last->GetImageRect(8, 80, 60).translated(box.ThumbnailRect(last).topLeft());
    EXPECT_TRUE(isPictureColour(image.pixelColor(picture.center()))) << "scrolled into view";

    box.DeleteAllThumbnails();
    // After all thumbnails go, resetting must hide the vertical bar and return its position to 0.
    box.ResetScrollBars();
    EXPECT_FALSE(box.VertScrollBar()->isVisible());
    EXPECT_EQ(box.VertScrollBar()->Position(), 0);
}

// The builders start on what a user sees: the records whose thumbnails
// painting decodes, at the top and scrolled to the end.
TEST_F(ThumbBoxTest, NamesTheRecordsOfTheThumbnailsInView)
{
    TThumbBox box(&m_owner);
    showPagesOfThumbnails(box);
    // Every bitmap is released first so that HasBitmap afterwards reflects only what this paint
    // decoded.
    const auto paintedRecords = [&] {
        for (CThumbBitmap *made : m_records)
            made->ReleaseBitmap();
        box.Client()->grab();
        std::vector<CThumbBitmap *> painted;
        for (CThumbBitmap *made : m_records)
            if (made->HasBitmap())
                painted.push_back(made);
        return painted;
    };
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "scrolled to the end" : "at the top");
        if (scrolled)
            box.VertScrollBar()->SetPosition(box.VertScrollBar()->Range());
        const std::vector<CThumbBitmap *> inView = box.RecordsInView();
        EXPECT_EQ(inView, paintedRecords());
        ASSERT_FALSE(inView.empty());
        // At the top the first record is in view and the last is not; scrolled to the end it is
        // the other way round.
        EXPECT_EQ(inView.front() == m_records.front(), !scrolled);
        EXPECT_EQ(inView.back() == m_records.back(), scrolled);
    }
}

// A user without the texture file still reads the state of each thumbnail:
// the default text colour is black.
TEST_F(ThumbBoxTest, WithoutItsTextureThePanelTakesTheDesktopsBaseColourUnderReadableText)
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(250, 245, 230));
    const ScopedApplicationPalette desktop(palette);
    // The texture points at a file that is not written, and a colour strength of 0 leaves the
    // desktop's base colour unmixed.
    PanelOptions->SetString(TPanelOptions::Texture, TestWindowsPath("Pics\\none.jpg"));
    PanelOptions->SetInt(TPanelOptions::ColourStrength, 0);
    TThumbBox box(&m_owner);
    showBox(box, 300, 200);
    // Passing false leaves the record pending, so the thumbnail draws state text instead of a
    // picture.
    TThumbnail *pending = box.AddThumbnail(record("a.jpg", 160, 120, false));
    const QImage image = box.Client()->grab().toImage();

    // The bottom-right corner lies outside the single thumbnail, so it shows the bare panel
    // ground.
    EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() - 5), QColor(250, 245, 230));
    int dark = 0;
    int pixels = 0;
    const QRect item = pending->BoundsRect();
    // Scans a strip near the top of the item, skipping its left 20 and right 4 pixels, and counts
    // pixels darker than lightness 80. Some must be dark for the text, but under a quarter of
    // them, so the ground stays light.
    for (int y = item.top() + 4; y < item.top() + 30; ++y) {
        for (int x = item.left() + 20; x < item.right() - 4; ++x, ++pixels)
            dark += image.pixelColor(x, y).lightness() < 80;
    }
    EXPECT_GT(dark, 10) << "the state text shows in black";
    EXPECT_LT(dark, pixels / 4) << "on a light ground";
}

} // namespace
