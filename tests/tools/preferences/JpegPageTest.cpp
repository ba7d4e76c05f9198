#include <Source/tools/preferences/JpegPage.h>

#include <gtest/gtest.h>

namespace {

TEST(JpegPageTexts, SliderAndPercentConversions)
{
    const struct
    {
        int position;
        int percent;
    } pairs[] = {{0, 0}, {1, 2}, {5, 10}, {25, 50}, {50, 100}};
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.position);
        EXPECT_EQ(JpegPercentFromPosition(p.position, TJpegPage::JpegTrackMaximum), p.percent);
        EXPECT_EQ(JpegPositionFromPercent(p.percent, TJpegPage::JpegTrackMaximum), p.position);
    }
    // An odd percent falls to the track's step below; out of range stays on the track.
    EXPECT_EQ(JpegPositionFromPercent(11, TJpegPage::JpegTrackMaximum), 5);
    EXPECT_EQ(JpegPositionFromPercent(250, TJpegPage::JpegTrackMaximum), 50);
    EXPECT_EQ(JpegPositionFromPercent(-3, TJpegPage::JpegTrackMaximum), 0);
}

} // namespace
