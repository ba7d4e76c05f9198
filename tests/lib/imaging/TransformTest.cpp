/*
 * Exercises ImgLib's transforms on packed 24-bit RGB buffers: row repacking, flips, channel swap,
 * grey scale, quarter turns and free rotation, blur, sharpen, brightness and contrast, and
 * resizing. The helpers in the anonymous namespace build an Image (size plus bytes), wrap the
 * calls that allocate or need an output buffer, and give byte-by-byte reference versions of blur
 * and sharpen. Most tests compare against hand-worked numbers. Others check properties such as
 * symmetry, inverse turns and flat images staying flat, or that bad arguments return false and
 * leave the buffer untouched. firstDifference keeps failures on large buffers down to one line.
 */
#include "RasterTestSupport.h"

#include <lib/imaging/ImgLib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace RasterTest;

namespace {

// A picture and its size; rgb is read as width × height × 3 bytes, row after row with no padding,
// which is how clampedByte and the test loops index it.
struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    Pixels rgb;
};

// A picture one letter a pixel, rows given top to bottom.
Image lettered(uint32_t width, const std::string &letters)
{
    // The height is letters.size() / width in integer division, so the letters must fill whole
    // rows and width must not be 0.
    return {width, uint32_t(letters.size() / width), PixelsFromLetters(letters)};
}

// A grey picture from its levels.
Image greys(uint32_t width, const std::vector<uint8_t> &levels)
{
    // Each level becomes three equal bytes, so the red channel alone gives the level back.
    Image image{width, uint32_t(levels.size() / width), {}};
    for (uint8_t level : levels)
        image.rgb.insert(image.rgb.end(), {level, level, level});
    return image;
}

Image flat(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    Image image{width, height, {}};
    // The pixel count is taken in size_t, so width × height cannot wrap in 32 bits.
    for (size_t i = 0; i < size_t(width) * height; ++i)
        image.rgb.insert(image.rgb.end(), {red, green, blue});
    return image;
}

std::vector<uint8_t> redChannel(const Pixels &rgb)
{
    std::vector<uint8_t> levels;
    // Steps three bytes at a time from offset 0, picking the red byte of each pixel; for grey
    // images that is the level.
    for (size_t i = 0; i < rgb.size(); i += 3)
        levels.push_back(rgb[i]);
    return levels;
}

// ImgRotateRGB returns a block of global memory and writes the turned size through the two
// pointers. The bytes are copied out and the block is freed here, so callers only ever hold the
// vector.
Image rotated(const Image &image, double angle, COLORREF background = 0)
{
    Image result;
    HGLOBAL block = ImgRotateRGB(image.rgb.data(), image.width, image.height, angle, background, &result.width,
                                 &result.height);
    // On failure the result keeps whatever sizes the call wrote and has no bytes.
    if (!block)
        return result;
    const auto *bytes = static_cast<const uint8_t *>(block);
    result.rgb.assign(bytes, bytes + size_t(result.width) * result.height * 3);
    GlobalFree(block);
    return result;
}

Image resized(const Image &image, uint32_t width, uint32_t height)
{
    // The output is filled with 0xEE first, so any byte the resize leaves unwritten shows up in
    // the comparison instead of passing as 0. EXPECT rather than ASSERT lets the helper still
    // return its buffer.
    Image result{width, height, Pixels(size_t(width) * height * 3, 0xEE)};
    EXPECT_TRUE(ImgResizeRGB(image.rgb.data(), image.width, image.height, result.rgb.data(), width, height));
    return result;
}

// A pixel's byte with the edge pixels standing for those beyond.
uint8_t clampedByte(const Image &image, const Pixels &pixels, int64_t x, int64_t y, int channel)
{
    // image.width - 1 is worked out in uint32_t before widening. Out-of-range coordinates repeat
    // the nearest edge: x = -2 reads column 0, and x = width + 1 reads column width - 1.
    x = std::clamp<int64_t>(x, 0, image.width - 1);
    y = std::clamp<int64_t>(y, 0, image.height - 1);
    return pixels[(size_t(y) * image.width + size_t(x)) * 3 + size_t(channel)];
}

// The blur as its comment describes it, one byte at a time: three box
// passes along the rows, then three down the columns, each rounded.
Pixels plainBlur(const Image &image, uint32_t amount)
{
    // Amounts 0 to 3 all give radius 1, window 3. Amount 5 gives radius 2, and 1000 gives radius
    // 500, a window of 1001 that clamping fills with repeated edge bytes. BlurProperties shows the
    // library copying at amount 0; this reference does not, and it is never called with 0.
    const int64_t radius = std::max<uint32_t>(1, amount / 2);
    const int64_t window = 2 * radius + 1;
    Pixels pixels = image.rgb;
    // Passes 0 to 2 run along the rows and passes 3 to 5 run down the columns.
    for (int pass = 0; pass < 6; ++pass) {
        const bool along = pass < 3;
        // Each pass reads a snapshot of the previous pass, so no sum takes in a byte this pass has
        // already written.
        const Pixels before = pixels;
        for (int64_t y = 0; y < image.height; ++y)
            for (int64_t x = 0; x < image.width; ++x)
                for (int channel = 0; channel < 3; ++channel) {
                    int64_t sum = 0;
                    for (int64_t k = -radius; k <= radius; ++k)
                        sum += along ? clampedByte(image, before, x + k, y, channel)
                                     : clampedByte(image, before, x, y + k, channel);
                    // Rounds half up: with window 3, a sum of 255 gives (255 + 1) / 3 = 85.
                    pixels[(size_t(y) * image.width + size_t(x)) * 3 + size_t(channel)] =
                        uint8_t((sum + window / 2) / window);
                }
    }
    return pixels;
}

// The sharpen as its comment describes it: each byte moved away from its
// 3 x 3 mean by amount / 10 times the difference, rounded half away from 0.
Pixels plainSharpen(const Image &image, uint32_t amount)
{
    // Reads only from image.rgb and writes to a fresh buffer, so every neighbourhood sees the
    // original bytes.
    Pixels pixels(image.rgb.size());
    for (int64_t y = 0; y < image.height; ++y)
        for (int64_t x = 0; x < image.width; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                int64_t sum = 0;
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dx = -1; dx <= 1; ++dx)
                        sum += clampedByte(image, image.rgb, x + dx, y + dy, channel);
                const int64_t centre = clampedByte(image, image.rgb, x, y, channel);
                // 9 × centre - sum is 9 times the distance from the 3 × 3 mean. Dividing amount
                // times that by 90 gives amount / 10 times the distance.
                const int64_t scaled = int64_t(amount) * (9 * centre - sum);
                // Adding 45 before dividing by 90 rounds the magnitude half up, and the sign is
                // applied afterwards. With scaled = -1350 the change is -(1395 / 90) = -15.
                const int64_t change = scaled >= 0 ? (scaled + 45) / 90 : -((-scaled + 45) / 90);
                pixels[(size_t(y) * image.width + size_t(x)) * 3 + size_t(channel)] =
                    uint8_t(std::clamp<int64_t>(centre + change, 0, 255));
            }
    return pixels;
}

// Where two pictures of one size first differ, or "none".
std::string firstDifference(const Pixels &actual, const Pixels &expected)
{
    // The three-iterator std::mismatch reads expected for as many bytes as actual has, so expected
    // must be at least as long.
    const auto [at, _] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (at == actual.end())
        return "none";
    const size_t index = size_t(at - actual.begin());
    return "byte " + std::to_string(index) + ": " + std::to_string(actual[index]) + " for "
           + std::to_string(expected[index]);
}

} // namespace

TEST(ImgTransform, CopyBufferPacksAndUnpacksRows)
{
    // Two rows of 6 pixel bytes, each padded to 8 with 0xAA.
    const Pixels padded = {1, 2, 3, 4, 5, 6, 0xAA, 0xAA, 7, 8, 9, 10, 11, 12, 0xAA, 0xAA};
    const Pixels packed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    Pixels out(12);
    // Going from 8-byte to 6-byte rows drops the padding.
    EXPECT_TRUE(ImgCopyBuffer(padded.data(), 8, 2, 6, out.data()));
    EXPECT_EQ(out, packed);

    Pixels back(16, 0xEE);
    // Going from 6-byte to 8-byte rows writes only the 6 pixel bytes of each row.
    EXPECT_TRUE(ImgCopyBuffer(packed.data(), 6, 2, 8, back.data()));
    EXPECT_EQ(back, Pixels({1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE})) << "padding left alone";

    // One buffer repacked in place, both ways.
    Pixels inPlace = padded;
    // Packing in place must read each row before an earlier row's write overlaps it.
    EXPECT_TRUE(ImgCopyBuffer(inPlace.data(), 8, 2, 6, inPlace.data()));
    EXPECT_EQ(Pixels(inPlace.begin(), inPlace.begin() + 12), packed);
    EXPECT_TRUE(ImgCopyBuffer(inPlace.data(), 6, 2, 8, inPlace.data()));
    // When rows are widened in place, only the pixel bytes are checked; the bytes in the gaps are
    // left from before.
    EXPECT_EQ(Pixels(inPlace.begin(), inPlace.begin() + 6), Pixels(packed.begin(), packed.begin() + 6));
    EXPECT_EQ(Pixels(inPlace.begin() + 8, inPlace.begin() + 14), Pixels(packed.begin() + 6, packed.end()));

    EXPECT_FALSE(ImgCopyBuffer(nullptr, 8, 2, 6, out.data()));
    EXPECT_FALSE(ImgCopyBuffer(padded.data(), 8, 2, 6, nullptr));
}

TEST(ImgTransform, VerticalFlipReversesRows)
{
    // Row counts 1 to 4 cover both odd counts, where the middle row stays put, and even ones.
    const struct { uint32_t rows; Pixels before, after; } cases[] = {
        {1, {1, 2}, {1, 2}},
        {2, {1, 2, 3, 4}, {3, 4, 1, 2}},
        {3, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 8, 5, 6, 3, 4, 1, 2}},
    };
    // Each case is taken by copy, so `before` can be flipped in place without touching the const
    // table.
    for (auto c : cases) {
        SCOPED_TRACE(c.rows);
        EXPECT_TRUE(ImgVertFlipBuf(c.before.data(), 2, c.rows));
        EXPECT_EQ(c.before, c.after);
    }
    EXPECT_FALSE(ImgVertFlipBuf(nullptr, 2, 2));
}

// A tall buffer is flipped in bands of row pairs on several threads: each
// row, on a band's edge or not, lands where a plain loop puts it.
TEST(ImgTransform, VerticalFlipOfManyRowsInBands)
{
    // An odd count and an even count, so both a fixed middle row and a clean split into row pairs
    // are covered.
    for (const uint32_t rows : {1001u, 1000u}) {
        SCOPED_TRACE(rows);
        constexpr uint32_t RowBytes = 301;
        const Pixels before = PatternPixels(RowBytes, rows);   // 3 x RowBytes a row, used as RowBytes
        // Only the first RowBytes × rows bytes are kept, so the buffer is exactly rows of
        // RowBytes.
        Pixels flipped(before.begin(), before.begin() + size_t(RowBytes) * rows);
        ASSERT_TRUE(ImgVertFlipBuf(flipped.data(), RowBytes, rows));
        Pixels expected;
        // Counts row down from rows - 1 to 0; testing `row-- > 0` stops before the unsigned value
        // wraps.
        for (uint32_t row = rows; row-- > 0;)
            expected.insert(expected.end(), before.begin() + size_t(row) * RowBytes,
                            before.begin() + size_t(row + 1) * RowBytes);
        EXPECT_EQ(firstDifference(flipped, expected), "none");
    }
}

TEST(ImgTransform, ChannelSwapAndHorizontalFlip)
{
    // The expected pictures are built from letters as well, so whole pixels are compared.
    Image image = lettered(3, "rgb" "wky");
    ASSERT_TRUE(ImgRGBToBGR(image.rgb.data(), 3, 2));
    EXPECT_EQ(image.rgb, lettered(3, "bgr" "wkc").rgb);

    image = lettered(3, "rgb" "wky");
    ASSERT_TRUE(ImgFlipHorizontalRGB(image.rgb.data(), 3, 2));
    EXPECT_EQ(image.rgb, lettered(3, "bgr" "ykw").rgb);

    // A 2-wide flip covers an even width; the 3-wide case above keeps its middle column in place.
    image = lettered(2, "rg" "bw");
    ASSERT_TRUE(ImgFlipHorizontalRGB(image.rgb.data(), 2, 2));
    EXPECT_EQ(image.rgb, lettered(2, "gr" "wb").rgb);
}

TEST(ImgTransform, GreyScaleUsesLumaWeights)
{
    const struct { uint8_t red, green, blue, grey; } cases[] = {
        {255, 0, 0, 76}, {0, 255, 0, 150}, {0, 0, 255, 29}, {255, 255, 255, 255}, {0, 0, 0, 0}, {10, 20, 30, 18},
        {128, 128, 128, 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.red) << ", " << int(c.green) << ", " << int(c.blue));
        Pixels pixel = {c.red, c.green, c.blue};
        ASSERT_TRUE(ImgRGBToGrayScale24(pixel.data(), 1, 1));
        EXPECT_EQ(pixel, Pixels({c.grey, c.grey, c.grey}));
    }
}

TEST(ImgTransform, QuickRotationCodes)
{
    // r g b        code 0, clockwise:   w r     code 2, anticlockwise:   b y     code 1:   y k w
    // w k y                             k g                              g k               b g r
    //                                   y b                              r w
    const struct { uint32_t code; uint32_t width; std::string letters; } cases[] = {
        {0, 2, "wr" "kg" "yb"},
        {1, 3, "ykw" "bgr"},
        {2, 2, "by" "gk" "rw"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The picture is rebuilt for each case because the turn rewrites the buffer.
        Image image = lettered(3, "rgb" "wky");
        // The call gets the size before the turn. Codes 0 and 2 leave a 2 wide by 3 high picture
        // in the same bytes.
        ASSERT_TRUE(ImgQuickRotateRGB(image.rgb.data(), 3, 2, c.code));
        EXPECT_EQ(image.rgb, lettered(c.width, c.letters).rgb);
    }

    Image image = lettered(3, "rgb" "wky");
    // Code 3 is refused, and the following check shows the buffer is left as it was.
    EXPECT_FALSE(ImgQuickRotateRGB(image.rgb.data(), 3, 2, 3));
    EXPECT_EQ(image.rgb, lettered(3, "rgb" "wky").rgb) << "unknown code leaves the image";
}

TEST(ImgTransform, QuickRotationsUndoEachOther)
{
    const Image original{5, 3, PatternPixels(5, 3)};
    Image image = original;
    ASSERT_TRUE(ImgQuickRotateRGB(image.rgb.data(), 5, 3, 0));
    // After the clockwise turn the picture is 3 wide and 5 high, so the undoing call is given that
    // size.
    ASSERT_TRUE(ImgQuickRotateRGB(image.rgb.data(), 3, 5, 2));
    EXPECT_EQ(image.rgb, original.rgb) << "clockwise then anticlockwise";

    // A half turn keeps the 5 × 3 size, so both calls pass it.
    ASSERT_TRUE(ImgQuickRotateRGB(image.rgb.data(), 5, 3, 1));
    ASSERT_TRUE(ImgQuickRotateRGB(image.rgb.data(), 5, 3, 1));
    EXPECT_EQ(image.rgb, original.rgb) << "two half turns";

    uint32_t width = 5, height = 3;
    for (int turn = 0; turn < 4; ++turn) {
        ASSERT_TRUE(ImgQuickRotateRGB(image.rgb.data(), width, height, 0));
        // Each quarter turn swaps the dimensions, and the next call needs the current ones.
        std::swap(width, height);
    }
    EXPECT_EQ(image.rgb, original.rgb) << "four quarter turns";
}

TEST(ImgTransform, RotationByAnAngleMatchesTheQuickTurns)
{
    const Image original{5, 3, PatternPixels(5, 3)};
    const struct { const char *name; double angle; uint32_t code; } cases[] = {
        {"quarter turn clockwise", std::numbers::pi / 2, 0},
        {"half turn", std::numbers::pi, 1},
        {"quarter turn anticlockwise", -std::numbers::pi / 2, 2},
        {"three quarters clockwise", 3 * std::numbers::pi / 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Image quick = original;
        ASSERT_TRUE(ImgQuickRotateRGB(quick.rgb.data(), 5, 3, c.code));
        const Image turned = rotated(original, c.angle);
        EXPECT_EQ(turned.width, c.code == 1 ? 5u : 3u);
        EXPECT_EQ(turned.height, c.code == 1 ? 3u : 5u);
        // Exact byte equality means right-angle turns by angle copy pixels with no blending.
        EXPECT_EQ(turned.rgb, quick.rgb);
    }
    // Zero and a full turn must keep both the size and every byte.
    for (double angle : {0.0, 2 * std::numbers::pi}) {
        const Image same = rotated(original, angle);
        EXPECT_EQ(same.width, 5u);
        EXPECT_EQ(same.height, 3u);
        EXPECT_EQ(same.rgb, original.rgb);
    }
}

TEST(ImgTransform, RotationByFortyFiveDegreesFillsTheCorners)
{
    // COLORREF packs red in the low byte: 0xFF0000 is blue.
    const Image turned = rotated(flat(10, 10, 255, 255, 255), std::numbers::pi / 4, 0xFF0000);
    ASSERT_EQ(turned.width, 15u);   // 10 x sqrt(2), rounded up
    ASSERT_EQ(turned.height, 15u);
    // Returns the three bytes of pixel (x, y) in the turned picture.
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t *p = &turned.rgb[(size_t(y) * turned.width + x) * 3];
        return Pixels(p, p + 3);
    };
    // The four corners lie outside the turned square and get the background.
    for (const auto &corner : {std::pair{0u, 0u}, {14u, 0u}, {0u, 14u}, {14u, 14u}})
        EXPECT_EQ(pixel(corner.first, corner.second), Pixels({0, 0, 255}));
    EXPECT_EQ(pixel(7, 7), Pixels({255, 255, 255}));
    EXPECT_EQ(pixel(7, 1), Pixels({255, 255, 255})) << "near a tip of the turned square";
    // The tip mixes white with the blue background. Red lands strictly between 0 and 255, while
    // blue stays 255 because both colours have full blue.
    const Pixels edge = pixel(7, 0);   // the tip itself, partly covered
    EXPECT_GT(edge[0], 0);
    EXPECT_LT(edge[0], 255);
    EXPECT_EQ(edge[2], 255);
}

TEST(ImgTransform, RotationRefusesBadArguments)
{
    const Pixels pixel = {1, 2, 3};
    // The over-limit case is 2^15 × 2^14 = 2^29 pixels backed by a single pixel, so it can only be
    // refused on its sizes.
    const struct { const char *name; const uint8_t *rgb; uint32_t width, height; double angle; } cases[] = {
        {"null image", nullptr, 1, 1, 0},
        {"no pixels", pixel.data(), 0, 1, 0},
        {"over the limit", pixel.data(), 1 << 15, 1 << 14, 0},
        {"not a number", pixel.data(), 1, 1, std::numeric_limits<double>::quiet_NaN()},
        {"infinite", pixel.data(), 1, 1, std::numeric_limits<double>::infinity()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes start at 9, so the test can see that a refusal writes 0 to both.
        uint32_t width = 9, height = 9;
        EXPECT_EQ(ImgRotateRGB(c.rgb, c.width, c.height, c.angle, 0, &width, &height), nullptr);
        EXPECT_EQ(width, 0u);
        EXPECT_EQ(height, 0u);
    }
}

TEST(ImgTransform, BlurHandWorked)
{
    // Radius 1 (amount 2), three passes: 255 spreads to 38, 57, 66, 57, 38
    // with each pass rounded; a single row is unchanged down the columns.
    Image image = greys(5, {0, 0, 255, 0, 0});
    Pixels out(image.rgb.size());
    ASSERT_TRUE(ImgBlurRGB(image.rgb.data(), 5, 1, out.data(), 2));
    // Traced through plainBlur: pass one gives 0, 85, 85, 85, 0, and pass two gives 28, 57, 85,
    // 57, 28. Pass three gives 38, 57, (57 + 85 + 57 + 1) / 3 = 66, 57, 38.
    EXPECT_EQ(redChannel(out), std::vector<uint8_t>({38, 57, 66, 57, 38}));
}

TEST(ImgTransform, BlurProperties)
{
    // Black 9 × 9 with the red byte of the centre pixel (4, 4) set to 255.
    const Image dot = [] {
        Image image = flat(9, 9, 0, 0, 0);
        image.rgb[(4 * 9 + 4) * 3] = 255;
        return image;
    }();
    // Starts above any byte value, so the first peak always passes the check below.
    int lastPeak = 256;
    for (uint32_t amount : {2u, 6u, 12u}) {
        SCOPED_TRACE(amount);
        Pixels out(dot.rgb.size());
        ASSERT_TRUE(ImgBlurRGB(dot.rgb.data(), 9, 9, out.data(), amount));
        const std::vector<uint8_t> red = redChannel(out);
        // Mirrored about the centre lines, highest at the centre, and lower for more blur.
        for (size_t y = 0; y < 9; ++y)
            for (size_t x = 0; x < 9; ++x) {
                EXPECT_EQ(red[y * 9 + x], red[y * 9 + (8 - x)]);
                EXPECT_EQ(red[y * 9 + x], red[(8 - y) * 9 + x]);
                EXPECT_LE(red[y * 9 + x], red[4 * 9 + 4]);
            }
        EXPECT_GT(red[4 * 9 + 3], 0) << "the dot spreads";
        // A wider radius must spread the dot further and lower its peak, so each amount is
        // compared with the one before.
        EXPECT_LT(red[4 * 9 + 4], lastPeak);
        lastPeak = red[4 * 9 + 4];
        // The green byte of the centre pixel started at 0 and must stay 0: red may not leak into
        // other channels.
        EXPECT_EQ(out[(4 * 9 + 4) * 3 + 1], 0) << "channels stay apart";
    }

    // Amount 0 copies; a flat image stays flat; in place gives the same as into another buffer.
    const Image pattern{7, 5, PatternPixels(7, 5)};
    Pixels copy(pattern.rgb.size());
    ASSERT_TRUE(ImgBlurRGB(pattern.rgb.data(), 7, 5, copy.data(), 0));
    EXPECT_EQ(copy, pattern.rgb);
    const Image grey = flat(6, 4, 10, 100, 200);
    Pixels blurred(grey.rgb.size());
    // Amount 50 gives a window far wider than 6 × 4, yet a flat image must come back unchanged.
    ASSERT_TRUE(ImgBlurRGB(grey.rgb.data(), 6, 4, blurred.data(), 50));
    EXPECT_EQ(blurred, grey.rgb);
    Pixels separate(pattern.rgb.size()), inPlace = pattern.rgb;
    ASSERT_TRUE(ImgBlurRGB(pattern.rgb.data(), 7, 5, separate.data(), 5));
    // Source and destination are the same buffer, so the filter must not read bytes it has already
    // overwritten.
    ASSERT_TRUE(ImgBlurRGB(inPlace.data(), 7, 5, inPlace.data(), 5));
    EXPECT_EQ(inPlace, separate);
}

TEST(ImgTransform, SharpenHandWorked)
{
    // [0, 90, 0]: the middle's 3 x 3 mean is 30, so it moves by amount / 10 x 60.
    const struct { uint32_t amount; std::vector<uint8_t> expected; } cases[] = {
        {0, {0, 90, 0}}, {5, {0, 120, 0}}, {10, {0, 150, 0}}, {100, {0, 255, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        const Image image = greys(3, {0, 90, 0});
        Pixels out(image.rgb.size());
        // The rows above and below clamp to the row itself, so the middle's 3 × 3 sum is 3 × 90 =
        // 270. Amount 100 moves it by 600, which clamps to 255; the ends move down and clamp to 0.
        ASSERT_TRUE(ImgSharpenRGB(image.rgb.data(), 3, 1, out.data(), c.amount));
        EXPECT_EQ(redChannel(out), c.expected);
    }

    const Image grey = flat(6, 4, 10, 100, 200);
    Pixels sharpened(grey.rgb.size());
    ASSERT_TRUE(ImgSharpenRGB(grey.rgb.data(), 6, 4, sharpened.data(), 80));
    EXPECT_EQ(sharpened, grey.rgb) << "a flat image has nothing to sharpen";

    const Image pattern{7, 5, PatternPixels(7, 5)};
    Pixels separate(pattern.rgb.size()), inPlace = pattern.rgb;
    ASSERT_TRUE(ImgSharpenRGB(pattern.rgb.data(), 7, 5, separate.data(), 8));
    ASSERT_TRUE(ImgSharpenRGB(inPlace.data(), 7, 5, inPlace.data(), 8));
    EXPECT_EQ(inPlace, separate);
}

// A picture large enough is blurred and sharpened in bands on several
// threads; every byte, on a band's edge or not, is what the plain loops give,
// into another buffer and in place alike.
TEST(ImgTransform, BlurAndSharpenMatchPlainLoopsAcrossBands)
{
    // The last three cases use windows wider than the picture, where almost every read is clamped
    // to an edge.
    const struct { const char *name; uint32_t width, height; std::vector<uint32_t> amounts; } cases[] = {
        {"odd sizes in several bands", 641, 203, {1, 5, 9}},
        {"one pixel wide", 1, 301, {2, 5, 1000}},
        {"one pixel high", 301, 1, {2, 5, 1000}},
        {"one pixel", 1, 1, {5, 1000}},
        {"a window past both ends", 5, 3, {5, 1000}},
    };
    // Blur and sharpen share the signature (source, width, height, destination, amount), so one
    // table drives both, each paired with its reference.
    const struct { const char *name; BOOL (*filter)(const uint8_t *, uint32_t, uint32_t, uint8_t *, uint32_t);
                   Pixels (*plain)(const Image &, uint32_t); } filters[] = {
        {"blur", ImgBlurRGB, plainBlur},
        {"sharpen", ImgSharpenRGB, plainSharpen},
    };
    for (const auto &c : cases) {
        const Image image{c.width, c.height, PatternPixels(c.width, c.height)};
        for (const auto &f : filters) {
            for (uint32_t amount : c.amounts) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << f.name << " " << amount);
                // The reference is worked out once per amount and compared with both the
                // separate-buffer and the in-place results.
                const Pixels expected = f.plain(image, amount);
                Pixels separate(image.rgb.size()), inPlace = image.rgb;
                ASSERT_TRUE(f.filter(image.rgb.data(), c.width, c.height, separate.data(), amount));
                ASSERT_TRUE(f.filter(inPlace.data(), c.width, c.height, inPlace.data(), amount));
                EXPECT_EQ(firstDifference(separate, expected), "none");
                EXPECT_EQ(firstDifference(inPlace, expected), "none");
            }
        }
    }
}

TEST(ImgTransform, BrightnessAndContrast)
{
    const std::vector<uint8_t> levels = {0, 64, 128, 192, 255};
    // Brightness ±0.2 shifts every level by 51: 64 becomes 115 or 13, clipped at 0 and 255.
    // Contrast -0.5 halves the distance from 128, so 0 becomes 64 and 192 becomes 160. Full
    // contrast sends levels below 128 to 0 and the rest to 255. The last case shows brightness
    // applied first, since 64 becomes 255 only after being raised past 128.
    const struct { const char *name; double brightness, contrast; std::vector<uint8_t> expected; } cases[] = {
        {"no change", 0, 0, {0, 64, 128, 192, 255}},
        {"full brightness is white", 1, 0, {255, 255, 255, 255, 255}},
        {"no brightness is black", -1, 0, {0, 0, 0, 0, 0}},
        {"past the limit is the limit", 3, 0, {255, 255, 255, 255, 255}},
        {"a fifth brighter", 0.2, 0, {51, 115, 179, 243, 255}},
        {"a fifth darker", -0.2, 0, {0, 13, 77, 141, 204}},
        {"no contrast is mid grey", 0, -1, {128, 128, 128, 128, 128}},
        {"half the contrast", 0, -0.5, {64, 96, 128, 160, 191}},
        {"full contrast is black and white", 0, 1, {0, 0, 255, 255, 255}},
        {"brighter, then full contrast", 0.3, 1, {0, 255, 255, 255, 255}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Image image = greys(5, levels);
        ASSERT_TRUE(ImgApplyBrightnessContrastToRGB(image.rgb.data(), 5, 1, c.brightness, c.contrast));
        EXPECT_EQ(redChannel(image.rgb), c.expected);
    }
    Image image = greys(5, levels);
    // A NaN brightness is refused, and the levels are checked to be left as they were.
    EXPECT_FALSE(ImgApplyBrightnessContrastToRGB(image.rgb.data(), 5, 1, std::nan(""), 0));
    EXPECT_EQ(redChannel(image.rgb), levels);
}

TEST(ImgTransform, ResizeHandWorked)
{
    // 3 x 3 to 2 x 2: each output pixel covers 1.5 x 1.5 input pixels, so the
    // corner takes 4/9, the edge neighbours 2/9 each and the centre 1/9.
    //   90   0 180
    //   45   9   0     ->   51 81
    //    0  36  72          19 41
    const Image square = greys(3, {90, 0, 180, 45, 9, 0, 0, 36, 72});
    // The top-left output is 4/9 × 90 + 2/9 × 0 + 2/9 × 45 + 1/9 × 9 = 40 + 0 + 10 + 1 = 51.
    // Bottom-right is 4/9 × 72 + 2/9 × 36 + 1/9 × 9 = 32 + 8 + 1 = 41.
    EXPECT_EQ(redChannel(resized(square, 2, 2).rgb), std::vector<uint8_t>({51, 81, 19, 41}));

    // Channels kept apart: green the complement, blue flat.
    Image mixed = square;
    for (size_t i = 0; i < mixed.rgb.size(); i += 3) {
        mixed.rgb[i + 1] = uint8_t(255 - mixed.rgb[i]);
        mixed.rgb[i + 2] = 7;
    }
    // The weights add to 1, so each green result is 255 minus its red: 255 - 81 = 174. A flat
    // channel stays 7.
    EXPECT_EQ(resized(mixed, 2, 2).rgb, Pixels({51, 204, 7, 81, 174, 7, 19, 236, 7, 41, 214, 7}));

    // Enlarging interpolates between pixel centres and holds the edges.
    EXPECT_EQ(redChannel(resized(greys(2, {0, 200}), 4, 1).rgb), std::vector<uint8_t>({0, 50, 150, 200}));
    EXPECT_EQ(redChannel(resized(greys(1, {0, 200}), 1, 4).rgb), std::vector<uint8_t>({0, 50, 150, 200}));

    // Halving averages 2 x 2 blocks.
    const Image four = greys(4, {0, 4, 8, 8, 0, 4, 8, 8, 100, 100, 40, 0, 100, 100, 0, 40});
    // The blocks average 0, 4, 0, 4 to 2; 8, 8, 8, 8 to 8; four 100s to 100; and 40, 0, 0, 40 to
    // 20.
    EXPECT_EQ(redChannel(resized(four, 2, 2).rgb), std::vector<uint8_t>({2, 8, 100, 20}));

    // One axis shrinks while the other grows.
    EXPECT_EQ(redChannel(resized(greys(4, {10, 30, 100, 200}), 2, 3).rgb),
              std::vector<uint8_t>({20, 150, 20, 150, 20, 150}));
}

TEST(ImgTransform, ResizeKeepsFlatImagesFlat)
{
    const struct { uint32_t fromWidth, fromHeight, toWidth, toHeight; } cases[] = {
        {7, 5, 3, 2}, {3, 2, 7, 5}, {640, 1, 1, 1}, {5, 300, 2, 17}, {1, 1, 3, 2}, {1000, 3, 7, 9}, {6, 6, 6, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromWidth << " x " << c.fromHeight << " to " << c.toWidth << " x "
                                        << c.toHeight);
        const Image from = flat(c.fromWidth, c.fromHeight, 0, 131, 255);
        EXPECT_EQ(resized(from, c.toWidth, c.toHeight).rgb, flat(c.toWidth, c.toHeight, 0, 131, 255).rgb);
    }
}

TEST(ImgTransform, ResizeAveragesLargeReductions)
{
    std::vector<uint8_t> ramp;
    double total = 0;
    for (int i = 0; i < 5000; ++i) {
        // Multiples of 7 taken mod 256 cycle through every byte value, so the true mean is known
        // and can be checked.
        ramp.push_back(uint8_t(i * 7 % 256));
        total += ramp.back();
    }
    const Image row = greys(5000, ramp);
    const int average = redChannel(resized(row, 1, 1).rgb)[0];
    // All 5000 pixels must count toward the single output pixel to within one level of their mean.
    EXPECT_NEAR(average, total / 5000, 1.0);
}

TEST(ImgTransform, ResizeRefusesBadArguments)
{
    Pixels in = PatternPixels(2, 2), out(12);
    EXPECT_FALSE(ImgResizeRGB(nullptr, 2, 2, out.data(), 2, 2));
    EXPECT_FALSE(ImgResizeRGB(in.data(), 2, 2, nullptr, 2, 2));
    EXPECT_FALSE(ImgResizeRGB(in.data(), 0, 2, out.data(), 2, 2));
    EXPECT_FALSE(ImgResizeRGB(in.data(), 2, 2, out.data(), 2, 0));
    // The output starts one pixel into the input's own bytes, so the call is refused.
    EXPECT_FALSE(ImgResizeRGB(in.data(), 2, 2, in.data() + 3, 1, 1)) << "output inside the input";
    // Refused before the buffers are touched: they hold 4 pixels.
    EXPECT_FALSE(ImgResizeRGB(in.data(), 1 << 15, 1 << 14, out.data(), 2, 2));
    // The target size 0xFFFFFFFF × 0xFFFFFFFF overflows once multiplied by three bytes.
    EXPECT_FALSE(ImgResizeRGB(in.data(), 2, 2, out.data(), 0xFFFFFFFF, 0xFFFFFFFF));
}

TEST(ImgTransform, InPlaceTransformsRefuseBadArguments)
{
    // std::function lets plain functions and lambdas that fix the extra arguments (code, amounts,
    // an output that is the input itself) share one three-argument form.
    const std::pair<const char *, std::function<BOOL(uint8_t *, uint32_t, uint32_t)>> transforms[] = {
        {"channel swap", ImgRGBToBGR},
        {"horizontal flip", ImgFlipHorizontalRGB},
        {"grey scale", ImgRGBToGrayScale24},
        {"quick rotation", [](uint8_t *rgb, uint32_t w, uint32_t h) { return ImgQuickRotateRGB(rgb, w, h, 0); }},
        {"brightness", [](uint8_t *rgb, uint32_t w, uint32_t h) { return ImgApplyBrightnessContrastToRGB(rgb, w, h, 0.5, 0); }},
        {"blur", [](uint8_t *rgb, uint32_t w, uint32_t h) { return ImgBlurRGB(rgb, w, h, rgb, 3); }},
        {"sharpen", [](uint8_t *rgb, uint32_t w, uint32_t h) { return ImgSharpenRGB(rgb, w, h, rgb, 3); }},
    };
    for (const auto &[name, transform] : transforms) {
        SCOPED_TRACE(name);
        Pixels pixel = {1, 2, 3};
        EXPECT_FALSE(transform(nullptr, 1, 1));
        EXPECT_FALSE(transform(pixel.data(), 0, 1));
        EXPECT_FALSE(transform(pixel.data(), 1, 0));
        // Sizes whose byte count overflows or passes the limit, refused before the pixel is touched.
        EXPECT_FALSE(transform(pixel.data(), 0xFFFFFFFF, 0xFFFFFFFF));
        EXPECT_FALSE(transform(pixel.data(), 1 << 15, 1 << 14));
        // The pixel still holding 1, 2, 3 shows that none of the refused calls wrote to it.
        EXPECT_EQ(pixel, Pixels({1, 2, 3}));
    }
}
