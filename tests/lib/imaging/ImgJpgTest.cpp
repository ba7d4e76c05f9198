/*
 * Tests the JPEG reader and writer: round trips at several sizes and flags, grey, CMYK and YCCK
 * files, reduced decodes at scale n/8, per-thread comment text, small memory destinations, a
 * reader of padded bottom-up BGR rows, and the refusal of truncated, damaged or oversized files.
 * Files come either from ImgWriteRGBToJPG or from writeWithLibjpeg, which applies the libjpeg
 * settings a LibjpegFixture names, and are checked against the source picture or against libjpeg's
 * own decode. Decodes of files on disk are also run through WaitsWithRoomFor, to find how many
 * bytes of coefficients they ask of the shared decode budget.
 */
#include "CodecTestSupport.h"
#include "DecodeBudgetTestSupport.h"

#include "../../TestSupport.h"

#include <lib/imaging/ImgDecodeBudget.h>
#include <lib/imaging/ImgLib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace {

// Fixed settings for tests that only need some valid file: quality 95 and flag 0, which the flag
// test shows writes a baseline frame.
uint32_t writeJpeg(HIMGDEST destination, const uint8_t *rgb, uint32_t width, uint32_t height)
{
    return ImgWriteRGBToJPG(destination, rgb, width, height, 95, 0);
}

// Binds quality and flag so Encode can call the writer with only a destination and pixels; both
// are captured by value, so the writer outlives this call.
Writer jpegWriter(uint32_t quality, uint32_t flag)
{
    return [=](HIMGDEST destination, const uint8_t *rgb, uint32_t width, uint32_t height) {
        return ImgWriteRGBToJPG(destination, rgb, width, height, quality, flag);
    };
}

const Reader jpegReader = ImgReadJPGToRGB;
const DimensionQuery jpegDimensions = ImgGetJPGDims;

// A picture whose colours change by at most 4 a pixel, so that chroma
// subsampling costs little even in tiny and narrow sizes.
RgbImage smoothImage(uint32_t width, uint32_t height)
{
    // Red rises 4 a column, green 1 a row and blue falls 2 a column, each clamped to 0..255; at x
    // = 60 red would reach 40 + 240 = 280 and stays at 255.
    RgbImage image{width, height, Bytes(size_t(width) * height * 3)};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t *pixel = &image.rgb[(size_t(y) * width + x) * 3];
            pixel[0] = uint8_t(std::min<uint32_t>(255, 40 + x * 4));
            pixel[1] = uint8_t(std::min<uint32_t>(255, 20 + y));
            // The inner min keeps the unsigned subtraction from wrapping once 2x passes 200, so
            // blue stays at 0 from x = 100 on.
            pixel[2] = uint8_t(std::min<uint32_t>(255, 200 - std::min<uint32_t>(x * 2, 200)));
        }
    }
    return image;
}

// Where a marker starts (at its FF), or npos.
size_t findMarker(const Bytes &bytes, uint8_t marker)
{
    // Returns the first match only. Within entropy-coded data an FF is followed only by 00 or a
    // restart marker, so the frame, scan and comment markers searched for are not confused with
    // scan bytes.
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == marker)
            return i;
    }
    return std::string::npos;
}

// A JPEG written straight through libjpeg, for the kinds our writer does not
// make: samples are given in the input colour space, components per pixel.
struct LibjpegFixture
{
    uint32_t width;
    uint32_t height;
    // Samples per pixel in samples, given to libjpeg as input_components.
    int components;
    J_COLOR_SPACE inputSpace;
    // jpeg_set_colorspace stores the file in this space, so RGB samples may be kept as YCbCr and
    // CMYK samples as YCCK.
    J_COLOR_SPACE fileSpace;
    // Row-major, width * components bytes a row, height rows, with no padding.
    Bytes samples;
    // A scan script the fixture does not own; it must stay alive until writeWithLibjpeg returns,
    // since libjpeg reads it while compressing.
    jpeg_scan_info *scans = nullptr;
    int scanCount = 0;
    bool progressive = false;   // the library's own progression
    unsigned restartInterval = 0;   // in MCUs
    int lumaSampling[2] = {0, 0};   // horizontal, vertical; 0 is the library's choice
    bool arithmetic = false;
};

// The order of the settings matters: jpeg_set_defaults reads the input colour space,
// jpeg_set_colorspace resets each component's sampling factors, and jpeg_simple_progression
// replaces any scan script set before it. Quality 100 keeps the loss from compression small.
Bytes writeWithLibjpeg(const LibjpegFixture &fixture)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // The standard error manager exits the process on a fatal libjpeg error, so a fixture libjpeg
    // rejects ends the whole run rather than one test.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows the buffer itself; its bytes are copied out and it is
    // freed only after compression is destroyed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = fixture.width;
    cinfo.image_height = fixture.height;
    cinfo.input_components = fixture.components;
    cinfo.in_color_space = fixture.inputSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, fixture.fileSpace);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Only luma's factors change, and only after jpeg_set_colorspace; chroma keeps 1x1, so luma
    // 1x1 makes 4:4:4 and luma 2x1 makes 4:2:2.
    if (fixture.lumaSampling[0]) {
        cinfo.comp_info[0].h_samp_factor = fixture.lumaSampling[0];
        cinfo.comp_info[0].v_samp_factor = fixture.lumaSampling[1];
    }
    cinfo.arith_code = fixture.arithmetic ? TRUE : FALSE;
    if (fixture.scans) {
        cinfo.scan_info = fixture.scans;
        cinfo.num_scans = fixture.scanCount;
    }
    if (fixture.progressive)
        jpeg_simple_progression(&cinfo);
    // Counted in MCUs, so 1 puts a restart marker after every MCU; 0 writes none.
    cinfo.restart_interval = fixture.restartInterval;
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(fixture.width) * fixture.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is non-const though compression only reads the row; next_scanline
        // picks the row it expects next.
        JSAMPROW row = const_cast<JSAMPLE *>(fixture.samples.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// The text of every comment marker in the file, in order.
std::string commentsOf(const Bytes &bytes)
{
    // Saves comment markers up to the largest segment, 0xFFFF, so no text is cut. Their texts are
    // joined without separators, which is why a text split over several markers reads back as one
    // string.
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
    // Reading the header stops at the first scan, so comment markers placed after it would not be
    // seen.
    jpeg_read_header(&cinfo, TRUE);
    std::string text;
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next)
        text.append(reinterpret_cast<const char *>(marker->data), marker->data_length);
    jpeg_destroy_decompress(&cinfo);
    return text;
}

// Halves or quarters a picture by averaging blocks, as the DCT scaling does.
RgbImage boxReduce(const RgbImage &image, uint32_t factor)
{
    // Integer division drops rows and columns that do not fill a whole block, and each sample is
    // the truncated mean of factor * factor samples: with factor 4, sixteen samples summing to
    // 2047 give 127.
    RgbImage reduced{image.width / factor, image.height / factor, {}};
    reduced.rgb.resize(size_t(reduced.width) * reduced.height * 3);
    for (uint32_t y = 0; y < reduced.height; ++y) {
        for (uint32_t x = 0; x < reduced.width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                unsigned sum = 0;
                for (uint32_t dy = 0; dy < factor; ++dy)
                    for (uint32_t dx = 0; dx < factor; ++dx)
                        sum += image.rgb[((size_t(y) * factor + dy) * image.width + x * factor + dx) * 3 + channel];
                reduced.rgb[(size_t(y) * reduced.width + x) * 3 + channel] = uint8_t(sum / (factor * factor));
            }
        }
    }
    return reduced;
}

} // namespace

// The 1x1, 17x9 and 3x200 cases are sizes that are not whole multiples of an 8 or 16 pixel MCU, so
// their edge blocks are padded when written and cropped when read.
TEST(JpegCodec, RoundTripKeepsSizeAndPixelsWithinTolerance)
{
    struct Case
    {
        uint32_t width, height, flag;
    };
    for (const Case &c : {Case{64, 48, 0}, Case{64, 48, 1}, Case{1, 1, 0}, Case{17, 9, 1}, Case{3, 200, 0}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " flag " << c.flag);
        const RgbImage image = smoothImage(c.width, c.height);
        const Bytes file = Encode(jpegWriter(95, c.flag), image);
        const auto decoded = Decode(jpegReader, file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_LT(MeanChannelDifference(*decoded, image), 2.0);
        EXPECT_LE(MaxChannelDifference(*decoded, image), 12);
        const Dimensions dimensions = QueryDimensions(jpegDimensions, file);
        EXPECT_TRUE(dimensions.answered);
        EXPECT_EQ(dimensions.width, c.width);
        EXPECT_EQ(dimensions.height, c.height);
    }
}

// 0xC0 is the baseline frame marker and 0xC2 the progressive one, so flag 1 chooses progressive
// coding.
TEST(JpegCodec, FlagChoosesProgressiveAndQualityIsClamped)
{
    const RgbImage image = GradientImage(40, 30);
    const Bytes baseline = Encode(jpegWriter(80, 0), image);
    const Bytes progressive = Encode(jpegWriter(80, 1), image);
    EXPECT_NE(findMarker(baseline, 0xC0), std::string::npos);
    EXPECT_EQ(findMarker(baseline, 0xC2), std::string::npos);
    EXPECT_NE(findMarker(progressive, 0xC2), std::string::npos);

    // Equal bytes show quality is clamped into 1..100: 0 writes what 1 writes, and 1000 what 100
    // writes.
    EXPECT_EQ(Encode(jpegWriter(0, 0), image), Encode(jpegWriter(1, 0), image));
    EXPECT_EQ(Encode(jpegWriter(1000, 0), image), Encode(jpegWriter(100, 0), image));
    // Noise has detail at every frequency, so lower quality must both shrink the file and raise
    // the error.
    const RgbImage noise = NoiseImage(40, 30);
    const Bytes low = Encode(jpegWriter(10, 0), noise);
    const Bytes high = Encode(jpegWriter(100, 0), noise);
    EXPECT_LT(low.size(), high.size());
    EXPECT_LT(MeanChannelDifference(*Decode(jpegReader, high), noise),
              MeanChannelDifference(*Decode(jpegReader, low), noise));
}

TEST(JpegCodec, GreyAndCmykFilesReadAsRgb)
{
    // Grey: a ramp, read back with equal channels.
    LibjpegFixture grey{32, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, Bytes(32 * 8)};
    // Each row ramps 0, 8, ... 248 over its 32 columns, so column x reads back near 8x in every
    // channel.
    for (size_t i = 0; i < grey.samples.size(); ++i)
        grey.samples[i] = uint8_t((i % 32) * 8);
    const auto greyImage = Decode(jpegReader, writeWithLibjpeg(grey));
    ASSERT_TRUE(greyImage);
    ASSERT_EQ(greyImage->width, 32u);
    for (size_t i = 0; i < greyImage->rgb.size(); i += 3) {
        EXPECT_EQ(greyImage->rgb[i], greyImage->rgb[i + 1]);
        EXPECT_EQ(greyImage->rgb[i], greyImage->rgb[i + 2]);
        EXPECT_NEAR(greyImage->rgb[i], (i / 3 % 32) * 8, 3);
    }

    // CMYK and YCCK with the Adobe marker libjpeg writes: inks stored
    // inverted, as Adobe's writers do. Each strip of 8 pixels is one colour.
    struct Ink
    {
        uint8_t c, m, y, k;
        uint8_t red, green, blue;
    };
    // Each entry is an ink amount, 255 meaning full ink, with the RGB it should read as: full
    // magenta and yellow make red, and black at 128 leaves mid grey near 127.
    const Ink inks[] = {{0, 255, 255, 0, 255, 0, 0}, {255, 0, 255, 0, 0, 255, 0}, {255, 255, 0, 0, 0, 0, 255},
                        {0, 0, 0, 0, 255, 255, 255}, {0, 0, 0, 255, 0, 0, 0},     {0, 0, 0, 128, 127, 127, 127}};
    const uint32_t stripWidth = 8;
    const uint32_t width = stripWidth * uint32_t(std::size(inks));
    for (J_COLOR_SPACE fileSpace : {JCS_CMYK, JCS_YCCK}) {
        SCOPED_TRACE(fileSpace == JCS_CMYK ? "CMYK" : "YCCK");
        LibjpegFixture cmyk{width, 8, 4, JCS_CMYK, fileSpace, Bytes(size_t(width) * 8 * 4)};
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const Ink &ink = inks[x / stripWidth];
                uint8_t *sample = &cmyk.samples[(size_t(y) * width + x) * 4];
                // Storing 255 minus the amount means a pixel with no ink is written as 255 in
                // every channel.
                sample[0] = uint8_t(255 - ink.c);
                sample[1] = uint8_t(255 - ink.m);
                sample[2] = uint8_t(255 - ink.y);
                sample[3] = uint8_t(255 - ink.k);
            }
        }
        const auto image = Decode(jpegReader, writeWithLibjpeg(cmyk));
        ASSERT_TRUE(image);
        for (size_t strip = 0; strip < std::size(inks); ++strip) {
            SCOPED_TRACE(strip);
            // Samples row 4 in the middle of each strip, away from the strip edges where block
            // coding blurs one colour into the next.
            const uint8_t *pixel = &image->rgb[(4 * size_t(width) + strip * stripWidth + stripWidth / 2) * 3];
            EXPECT_NEAR(pixel[0], inks[strip].red, 6);
            EXPECT_NEAR(pixel[1], inks[strip].green, 6);
            EXPECT_NEAR(pixel[2], inks[strip].blue, 6);
        }
    }
}

// The reader takes the smallest scale n/8 whose output is at least twice the wanted size on both
// sides, or the full size when none is. For 100x100, 3/8 gives width 240 but height 180, below
// 200, so 4/8 gives 320x240; for 160x10 the width alone needs 320, again 4/8.
TEST(JpegCodec, ReducedDecodeStaysAtLeastTwiceTheWantedSize)
{
    const RgbImage image = GradientImage(640, 480);
    const Bytes file = Encode(jpegWriter(90, 0), image);
    struct Case
    {
        uint32_t wantedWidth, wantedHeight;
        uint32_t width, height;   // what the smallest scale n/8 gives
    };
    const Case cases[] = {
        {80, 60, 160, 120},    // 2/8: exactly twice
        {81, 60, 240, 180},    // 3/8: 2/8 would be a pixel short in width
        {100, 100, 320, 240},  // the height decides
        {1, 1, 80, 60},        // 1/8 is the smallest scale
        {0, 0, 80, 60},
        {160, 10, 320, 240},
        {320, 240, 640, 480},  // twice is the full size
        {600, 600, 640, 480},  // nothing is twice: full size, never smaller
        {2000, 2000, 640, 480},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "wanted " << c.wantedWidth << "x" << c.wantedHeight);
        HIMGSRC source = OpenBytes(file);
        uint32_t width = 0, height = 0, fullWidth = 0, fullHeight = 0;
        HGLOBAL block = ImgReadJPGToRGBReduced(source, c.wantedWidth, c.wantedHeight, &width, &height, &fullWidth,
                                               &fullHeight);
        ImgCloseSource(source);
        ASSERT_NE(block, nullptr);
        // The block holds exactly the reduced pixels at 3 bytes each, with no row padding.
        EXPECT_EQ(GlobalSize(block), size_t(width) * height * 3);
        GlobalFree(block);
        EXPECT_EQ(fullWidth, 640u);
        EXPECT_EQ(fullHeight, 480u);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Whatever scale is chosen, the output never falls below the wanted size unless the
        // picture itself is smaller.
        EXPECT_GE(width, std::min(c.wantedWidth, 640u));
        EXPECT_GE(height, std::min(c.wantedHeight, 480u));
    }
}

// Asking for 128/factor by 64/factor makes twice that exactly the full size over factor, so the
// reader must use scale 8/factor/8 and its pixels are compared with a box average over the same
// blocks.
TEST(JpegCodec, ReducedDecodeShowsTheSamePicture)
{
    const RgbImage image = GradientImage(256, 128);
    const Bytes file = Encode(jpegWriter(95, 1), image);
    for (uint32_t factor : {2u, 4u, 8u}) {
        SCOPED_TRACE(factor);
        HIMGSRC source = OpenBytes(file);
        uint32_t width = 0, height = 0, fullWidth = 0, fullHeight = 0;
        HGLOBAL block = ImgReadJPGToRGBReduced(source, 128 / factor, 64 / factor, &width, &height, &fullWidth,
                                               &fullHeight);
        ImgCloseSource(source);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(width, 256 / factor);
        ASSERT_EQ(height, 128 / factor);
        const auto *rgb = static_cast<const uint8_t *>(GlobalLock(block));
        const RgbImage reduced{width, height, Bytes(rgb, rgb + size_t(width) * height * 3)};
        GlobalFree(block);
        EXPECT_LT(MeanChannelDifference(reduced, boxReduce(image, factor)), 3.0);
    }
}

// Comment text is kept per thread: ImgAddJPGOutputText appends, ImgClearJPGOutputText empties, and
// each JPEG written carries the calling thread's text in comment markers (0xFE), or none when the
// text is empty.
TEST(JpegCodec, CommentIsWrittenAndBelongsToItsThread)
{
    const RgbImage image = GradientImage(16, 16);
    ImgClearJPGOutputText();
    EXPECT_EQ(findMarker(Encode(writeJpeg, image), 0xFE), std::string::npos);

    ImgAddJPGOutputText("Taken at ");
    ImgAddJPGOutputText("the lake");
    Bytes file = Encode(writeJpeg, image);
    EXPECT_EQ(commentsOf(file), "Taken at the lake");
    EXPECT_TRUE(Decode(jpegReader, file));

    // More than one marker holds: the text is split over several.
    std::string longText(70000, 'x');
    longText += "end";
    ImgClearJPGOutputText();
    ImgAddJPGOutputText(longText.c_str());
    file = Encode(writeJpeg, image);
    EXPECT_EQ(commentsOf(file), longText);
    EXPECT_TRUE(Decode(jpegReader, file));

    std::string otherThreadBefore, otherThreadAfter;
    std::thread other([&] {
        ImgInitialize(0);
        // The new thread starts with empty text, not the main thread's, and its own text leaves
        // the main thread's unchanged, as the checks after the join show.
        otherThreadBefore = commentsOf(Encode(writeJpeg, image));
        ImgAddJPGOutputText("other thread");
        otherThreadAfter = commentsOf(Encode(writeJpeg, image));
    });
    other.join();
    EXPECT_EQ(otherThreadBefore, "");
    EXPECT_EQ(otherThreadAfter, "other thread");
    EXPECT_EQ(commentsOf(Encode(writeJpeg, image)), longText);
    ImgClearJPGOutputText();
    EXPECT_EQ(commentsOf(Encode(writeJpeg, image)), "");
}

TEST(JpegCodec, SmallMemoryDestinationAnswersZero)
{
    // A narrow thumbnail: its JPEG is larger than its raw pixels.
    const RgbImage image = NoiseImage(1, 64);
    Bytes bytes;
    // A 64 KiB buffer is room enough to learn the file's true size.
    const uint32_t size = WriteToMemory(writeJpeg, image, bytes, 1 << 16);
    ASSERT_GT(size, image.rgb.size());
    // Every capacity short of that size, from 0 to one byte short, answers 0 rather than a partial
    // length.
    for (size_t capacity : {size_t(0), size_t(1), size_t(2), image.rgb.size(), size_t(size - 1)}) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(WriteToMemory(writeJpeg, image, bytes, capacity), 0u);
    }
    EXPECT_EQ(WriteToMemory(writeJpeg, image, bytes, size), size);
}

// Every prefix must fail the full read and the reduced read, for a baseline file and a progressive
// one; the reduced reader is wrapped to the reader's signature and its full-size outputs dropped.
TEST(JpegCodec, EveryTruncationFails)
{
    const RgbImage image = GradientImage(16, 16);
    for (uint32_t flag : {0u, 1u}) {
        SCOPED_TRACE(flag);
        const Bytes file = Encode(jpegWriter(75, flag), image);
        ExpectEveryTruncationFails(jpegReader, file);
        ExpectEveryTruncationFails([](HIMGSRC source, uint32_t *width, uint32_t *height) {
            uint32_t fullWidth = 0, fullHeight = 0;
            return ImgReadJPGToRGBReduced(source, 4, 4, width, height, &fullWidth, &fullHeight);
        }, file);
    }
}

TEST(JpegCodec, DimensionQueryNeedsOnlyTheHeader)
{
    const Bytes file = Encode(writeJpeg, GradientImage(20, 10));
    const size_t scanStart = findMarker(file, 0xDA);
    ASSERT_NE(scanStart, std::string::npos);
    for (size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        const Dimensions dimensions = QueryDimensions(jpegDimensions, cut);
        // The header ends with the first scan's header.
        const size_t scanHeaderBytes = size_t(file[scanStart + 2]) << 8 | file[scanStart + 3];
        EXPECT_EQ(dimensions.answered, length >= scanStart + 2 + scanHeaderBytes);
        if (dimensions.answered) {
            EXPECT_EQ(dimensions.width, 20u);
            EXPECT_EQ(dimensions.height, 10u);
        }
    }
}

TEST(JpegCodec, HostileHeadersFailCleanly)
{
    const Bytes good = Encode(writeJpeg, GradientImage(16, 16));
    const size_t frame = findMarker(good, 0xC0);
    ASSERT_NE(frame, std::string::npos);
    // Frame header: FF C0, length (2), precision (1), height (2), width (2).
    struct Case
    {
        const char *name;
        uint16_t height, width;
    };
    for (const Case &c : {Case{"zero height", 0, 16}, Case{"zero width", 16, 0}, Case{"over the pixel limit", 65000, 65000},
                          Case{"largest side", 65535, 65535}}) {
        SCOPED_TRACE(c.name);
        Bytes hostile = good;
        // Only the frame's stated height and width change, big-endian; the scan data is still that
        // of the 16x16 picture. Zero sides and sizes past the pixel limit must be refused by the
        // full, dimension and reduced reads alike.
        hostile[frame + 5] = uint8_t(c.height >> 8);
        hostile[frame + 6] = uint8_t(c.height);
        hostile[frame + 7] = uint8_t(c.width >> 8);
        hostile[frame + 8] = uint8_t(c.width);
        EXPECT_FALSE(Decode(jpegReader, hostile));
        EXPECT_FALSE(QueryDimensions(jpegDimensions, hostile).answered);
        HIMGSRC source = OpenBytes(hostile);
        uint32_t width = 0, height = 0, fullWidth = 0, fullHeight = 0;
        EXPECT_EQ(ImgReadJPGToRGBReduced(source, 8, 8, &width, &height, &fullWidth, &fullHeight), nullptr);
        ImgCloseSource(source);
    }

    // A segment whose length runs past the end of the file.
    Bytes longSegment = good;
    // Bytes 4 and 5 are the length of the segment that follows the start-of-image marker, here
    // 65535, more than the file holds.
    longSegment[4] = 0xFF;
    longSegment[5] = 0xFF;
    EXPECT_FALSE(Decode(jpegReader, longSegment));

    // Garbage after a valid start of image.
    Bytes garbage{0xFF, 0xD8, 0xFF};
    // After FF D8 FF the filler gives no valid marker, so neither reader finds a frame.
    garbage.resize(4096, 0x5A);
    EXPECT_FALSE(Decode(jpegReader, garbage));
    EXPECT_FALSE(QueryDimensions(jpegDimensions, garbage).answered);
}

// One DC scan, then for each of 3 components and 63 AC coefficients a first pass and 10
// refinements: 1 + 3 * 63 * 11 = 2080 scans.
TEST(JpegCodec, FileWithTooManyScansFails)
{
    // A valid progressive file that refines every coefficient of each
    // component one bit at a time: thousands of scans over a tiny picture.
    LibjpegFixture fixture{8, 8, 3, JCS_RGB, JCS_YCbCr, GradientImage(8, 8).rgb};
    std::vector<jpeg_scan_info> scans;
    // Fields are component count, component indices, first and last coefficient, then the previous
    // and new bit position; this scan codes all three DC coefficients at full precision.
    scans.push_back(jpeg_scan_info{3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int component = 0; component < 3; ++component) {
        for (int coefficient = 1; coefficient < 64; ++coefficient) {
            // The first pass of one coefficient holds back its 10 low bits (Al 10).
            scans.push_back(jpeg_scan_info{1, {component, 0, 0, 0}, coefficient, coefficient, 0, 10});
            for (int bit = 10; bit > 0; --bit)
                scans.push_back(jpeg_scan_info{1, {component, 0, 0, 0}, coefficient, coefficient, bit, bit - 1});
        }
    }
    ASSERT_GT(scans.size(), 1000u);
    fixture.scans = scans.data();
    fixture.scanCount = int(scans.size());
    const Bytes file = writeWithLibjpeg(fixture);
    EXPECT_FALSE(Decode(jpegReader, file));
    // The header alone is still readable.
    EXPECT_TRUE(QueryDimensions(jpegDimensions, file).answered);
}

namespace {

// Where a file's first scan data starts: after the scan header.
size_t scanDataStart(const Bytes &file)
{
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value.
    const size_t scan = findMarker(file, 0xDA);
    EXPECT_NE(scan, std::string::npos);
    return scan + 2 + (size_t(file[scan + 2]) << 8 | file[scan + 3]);
}

// The file with its scan data from offset on replaced by the end of image.
Bytes cutAt(const Bytes &file, size_t offset)
{
    // Cutting at offset and appending the end-of-image marker gives a file whose structure ends
    // properly but whose scan stops short.
    Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(offset));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    return cut;
}

// Samples in the fixture's colour space that vary enough to fill the scans.
LibjpegFixture busyFixture(uint32_t width, uint32_t height, int components, J_COLOR_SPACE inputSpace,
                           J_COLOR_SPACE fileSpace)
{
    LibjpegFixture fixture{width, height, components, inputSpace, fileSpace, Bytes(size_t(width) * height * components)};
    // A fixed seed gives the same samples on every run; random bytes barely compress, so the scans
    // are long.
    std::mt19937 random(7);
    for (uint8_t &sample : fixture.samples)
        sample = uint8_t(random());
    return fixture;
}

} // namespace

// All kinds are cut short; only the progressive file also gets a bad code, and only the file with
// restart markers a marker out of turn.
TEST(JpegCodec, DamagedScanDataIsRefused)
{
    struct Kind
    {
        const char *name;
        LibjpegFixture fixture;
    };
    std::vector<Kind> kinds = {
        {"baseline", busyFixture(64, 64, 3, JCS_RGB, JCS_YCbCr)},
        {"CMYK", busyFixture(64, 64, 4, JCS_CMYK, JCS_CMYK)},
        {"progressive", busyFixture(64, 64, 3, JCS_RGB, JCS_YCbCr)},
        {"restart markers", busyFixture(64, 64, 3, JCS_RGB, JCS_YCbCr)},
    };
    // Indices follow the order of kinds above: 2 is progressive, 3 has restart markers.
    kinds[2].fixture.progressive = true;
    kinds[3].fixture.restartInterval = 1;
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Bytes good = writeWithLibjpeg(kind.fixture);
        ASSERT_TRUE(Decode(jpegReader, good));
        const size_t data = scanDataStart(good);
        // The middle of the scan data, so the damage lands well inside a scan.
        const size_t middle = data + (good.size() - data) / 2;

        struct Damage
        {
            const char *name;
            Bytes file;
        };
        std::vector<Damage> damages;
        // The first scan ends early at the end of image.
        damages.push_back({"scan cut short", cutAt(good, data + 40)});
        // Sixteen one bits are no Huffman code. (libjpeg-turbo's fast path
        // for sequential scans reads one as zero and says nothing; the
        // progressive decoder warns.)
        if (kind.fixture.progressive) {
            Bytes badCode = good;
            // FF 00 is a stuffed FF within scan data, so these four pairs give 32 one bits in a
            // row, more than the 16 that form no code.
            for (size_t i = middle; i < middle + 8; i += 2) {
                badCode[i] = 0xFF;
                badCode[i + 1] = 0x00;
            }
            damages.push_back({"bad code", badCode});
        }
        // A restart marker out of its turn: the decoder must skip data to resynchronise.
        if (kind.fixture.restartInterval) {
            Bytes lostRestart = good;
            size_t marker = middle;
            // Moves forward from the middle to the next restart marker, FF D0 to FF D7.
            while (!(lostRestart[marker] == 0xFF && (lostRestart[marker + 1] & 0xF8) == 0xD0))
                ++marker;
            // Adds 3 to its index modulo 8, so it no longer follows the restart before it: FF D2
            // becomes FF D5.
            lostRestart[marker + 1] = uint8_t(0xD0 | ((lostRestart[marker + 1] + 3) & 7));
            damages.push_back({"restart marker out of turn", lostRestart});
        }
        for (const Damage &damage : damages) {
            SCOPED_TRACE(damage.name);
            // Both the full and the reduced read must fail on every damage.
            EXPECT_FALSE(Decode(jpegReader, damage.file));
            HIMGSRC source = OpenBytes(damage.file);
            uint32_t width = 0, height = 0, fullWidth = 0, fullHeight = 0;
            EXPECT_EQ(ImgReadJPGToRGBReduced(source, 8, 8, &width, &height, &fullWidth, &fullHeight), nullptr);
            ImgCloseSource(source);
            // The header is whole: the size is still known.
            EXPECT_TRUE(QueryDimensions(jpegDimensions, damage.file).answered);
        }
    }
}

TEST(JpegCodec, StrayBytesBeforeAMarkerLoseNothing)
{
    const Bytes good = Encode(writeJpeg, GradientImage(32, 16));
    const auto expected = Decode(jpegReader, good);
    ASSERT_TRUE(expected);
    // Some writers pad between markers; libjpeg warns and reads on.
    Bytes padded = good;
    const size_t frame = findMarker(good, 0xC0);
    ASSERT_NE(frame, std::string::npos);
    // The three bytes go just before the frame marker's FF, so they sit between two segments.
    padded.insert(padded.begin() + std::ptrdiff_t(frame), {0x00, 0x12, 0x34});
    const auto decoded = Decode(jpegReader, padded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rgb, expected->rgb);
}

// A 2048x2048 picture of constant 0x80 codes to very few bytes, so a tiny file must still decode
// in full. The custom script codes DC alone and then every AC coefficient in one band.
TEST(JpegCodec, TheMostCompressibleFilesStillRead)
{
    // A blank picture is the least data a real file holds for its size. The
    // densest of all: a progressive DC scan of one bit a block, then one scan
    // of end-of-band runs for the rest.
    std::vector<jpeg_scan_info> densest = {jpeg_scan_info{1, {0, 0, 0, 0}, 0, 0, 0, 0},
                                           jpeg_scan_info{1, {0, 0, 0, 0}, 1, 63, 0, 0}};
    struct Case
    {
        const char *name;
        int components;
        J_COLOR_SPACE inputSpace, fileSpace;
        bool progressive;
        std::vector<jpeg_scan_info> *scans;
    };
    for (const Case &c : {Case{"grey baseline", 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, nullptr},
                          Case{"grey progressive", 1, JCS_GRAYSCALE, JCS_GRAYSCALE, true, nullptr},
                          Case{"colour progressive", 3, JCS_RGB, JCS_YCbCr, true, nullptr},
                          Case{"grey, one bit a block", 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, &densest}}) {
        SCOPED_TRACE(c.name);
        LibjpegFixture fixture{2048, 2048, c.components, c.inputSpace, c.fileSpace,
                               Bytes(size_t(2048) * 2048 * c.components, 0x80)};
        fixture.progressive = c.progressive;
        if (c.scans) {
            fixture.scans = c.scans->data();
            fixture.scanCount = int(c.scans->size());
        }
        const Bytes file = writeWithLibjpeg(fixture);
        const auto decoded = Decode(jpegReader, file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 2048u);
        EXPECT_EQ(decoded->height, 2048u);
        // Flat 0x80 input must read back within 2 of 0x80 in every channel.
        const auto [low, high] = std::minmax_element(decoded->rgb.begin(), decoded->rgb.end());
        EXPECT_GE(*low, 0x7E);
        EXPECT_LE(*high, 0x82);
    }
}

// One DC scan plus 63 coefficients of 11 passes each makes 694 scans, over a 1024x1024 picture of
// 128 * 128 = 16384 blocks.
TEST(JpegCodec, ManyScansOverABlankPictureFail)
{
    // Hundreds of scans refining a blank picture bit by bit: each costs a
    // few bytes and a pass over every block.
    std::vector<jpeg_scan_info> scans = {jpeg_scan_info{1, {0, 0, 0, 0}, 0, 0, 0, 0}};
    for (int coefficient = 1; coefficient < 64; ++coefficient) {
        scans.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, coefficient, coefficient, 0, 10});
        for (int bit = 10; bit > 0; --bit)
            scans.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, coefficient, coefficient, bit, bit - 1});
    }
    ASSERT_LT(scans.size(), 1000u);
    LibjpegFixture fixture{1024, 1024, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, Bytes(size_t(1024) * 1024, 0x80)};
    fixture.scans = scans.data();
    fixture.scanCount = int(scans.size());
    const Bytes file = writeWithLibjpeg(fixture);
    EXPECT_FALSE(Decode(jpegReader, file));
    EXPECT_TRUE(QueryDimensions(jpegDimensions, file).answered);
    // The same picture in the library's own progression reads.
    fixture.scans = nullptr;
    fixture.scanCount = 0;
    fixture.progressive = true;
    EXPECT_TRUE(Decode(jpegReader, writeWithLibjpeg(fixture)));
}

// A null destination, null pixels, a zero width or a width of 70000, past JPEG's largest side of
// 65535, each make the writer answer 0; the readers answer null and false for a null source.
TEST(JpegCodec, RefusesMissingArguments)
{
    const RgbImage image = GradientImage(4, 4);
    Bytes buffer(4096);
    HIMGDEST destination = ImgOpenMemoryDest(buffer.data(), uint32_t(buffer.size()));
    EXPECT_EQ(ImgWriteRGBToJPG(nullptr, image.rgb.data(), 4, 4, 90, 0), 0u);
    EXPECT_EQ(ImgWriteRGBToJPG(destination, nullptr, 4, 4, 90, 0), 0u);
    EXPECT_EQ(ImgWriteRGBToJPG(destination, image.rgb.data(), 0, 4, 90, 0), 0u);
    EXPECT_EQ(ImgWriteRGBToJPG(destination, image.rgb.data(), 70000, 1, 90, 0), 0u);
    ImgCloseDest(destination);
    uint32_t width = 0, height = 0;
    EXPECT_EQ(ImgReadJPGToRGB(nullptr, &width, &height), nullptr);
    EXPECT_FALSE(ImgGetJPGDims(nullptr, &width, &height, nullptr));
}

namespace {

// Blue-green-red rows as a bitmap keeps them: bottom-up, each padded to 4
// bytes, the padding left as allocate found it.
struct BgrRows
{
    Bytes bytes;
    // Negative when allocated: the first image row lies at the last row of bytes.
    ptrdiff_t stride = 0;
    int allocations = 0;

    // Each call counts itself, resizes bytes to the padded size and fills it with 0xEE, so padding
    // the reader writes can be told from padding it left.
    ImgRowAllocator allocator()
    {
        return [this](uint32_t width, uint32_t height) {
            ++allocations;
            // Rows round up to whole 4-byte units: 13 pixels are 39 bytes, padded to 40.
            stride = (ptrdiff_t(width) * 3 + 3) / 4 * 4;
            bytes.assign(size_t(stride) * height, 0xEE);
            // The target starts at the bottom row with a negative step, so image row 0 is stored
            // last, bottom-up.
            return ImgRowTarget{bytes.data() + (ptrdiff_t(height) - 1) * stride, -stride};
        };
    }
};

// ImgReadJPGToBGRRows answered as an rgb block, for the rgb reader's checks;
// padding written by the reader fails the read.
HGLOBAL readThroughBgrRows(HIMGSRC source, uint32_t *width, uint32_t *height)
{
    // rows keeps the allocator's buffer alive for the copy below.
    BgrRows rows;
    if (!ImgReadJPGToBGRRows(source, rows.allocator(), width, height))
        return nullptr;
    HGLOBAL block = GlobalAlloc(GPTR, size_t(*width) * *height * 3);
    auto *rgb = static_cast<uint8_t *>(GlobalLock(block));
    for (uint32_t y = 0; y < *height; ++y) {
        // Image row y is at buffer row height - 1 - y, undoing the bottom-up order.
        const uint8_t *row = rows.bytes.data() + (size_t(*height) - 1 - y) * size_t(rows.stride);
        // A padding byte no longer 0xEE means the reader wrote past the pixels; the block is freed
        // and the read refused.
        for (size_t padding = size_t(*width) * 3; padding < size_t(rows.stride); ++padding)
            if (row[padding] != 0xEE)
                return GlobalFree(block);
        for (uint32_t x = 0; x < *width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                rgb[(size_t(y) * *width + x) * 3 + size_t(channel)] = row[x * 3 + 2 - size_t(channel)];
    }
    return block;
}

} // namespace

// The rows reader gives each kind of file the rgb reader's very pixels, at
// widths whose rows need padding and at one that needs none.
TEST(JpegCodec, BgrRowsHoldTheRgbReadersPixels)
{
    // Samples step by 11, wrapping at 256, so the grey picture has sharp edges; 13 wide needs row
    // padding and the 4-wide baseline file needs none.
    LibjpegFixture grey{13, 7, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, Bytes(13 * 7)};
    for (size_t i = 0; i < grey.samples.size(); ++i)
        grey.samples[i] = uint8_t(i * 11);
    LibjpegFixture cmyk = busyFixture(13, 7, 4, JCS_CMYK, JCS_CMYK);
    LibjpegFixture ycck = busyFixture(13, 7, 4, JCS_CMYK, JCS_YCCK);
    const struct
    {
        const char *name;
        Bytes file;
    } files[] = {
        {"baseline, 13 wide", Encode(writeJpeg, NoiseImage(13, 7))},
        {"baseline, 4 wide", Encode(writeJpeg, NoiseImage(4, 9))},
        {"progressive", Encode(jpegWriter(90, 1), NoiseImage(13, 7))},
        {"grey", writeWithLibjpeg(grey)},
        {"CMYK", writeWithLibjpeg(cmyk)},
        {"YCCK", writeWithLibjpeg(ycck)},
    };
    // The rgb reader's output is the reference; the rows reader must match its size and every
    // byte.
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const auto expected = Decode(jpegReader, file.file);
        ASSERT_TRUE(expected);
        const auto read = Decode(readThroughBgrRows, file.file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->width, expected->width);
        EXPECT_EQ(read->height, expected->height);
        EXPECT_EQ(read->rgb, expected->rgb);
    }
}

// It fails where the rgb reader fails, and asks for no room for an image the
// file cannot fill or a size the readers refuse.
TEST(JpegCodec, BgrRowsFailWhereTheRgbReaderFails)
{
    const Bytes good = Encode(writeJpeg, GradientImage(16, 16));
    ExpectEveryTruncationFails(readThroughBgrRows, good);

    const size_t frame = findMarker(good, 0xC0);
    ASSERT_NE(frame, std::string::npos);
    // 0 and 65000 square are sizes the readers refuse, and 4000 square is more than the scan data
    // of a 16x16 picture can fill.
    for (const uint16_t side : {uint16_t(0), uint16_t(4000), uint16_t(65000)}) {
        SCOPED_TRACE(side);
        Bytes hostile = good;
        hostile[frame + 5] = uint8_t(side >> 8);
        hostile[frame + 6] = uint8_t(side);
        hostile[frame + 7] = uint8_t(side >> 8);
        hostile[frame + 8] = uint8_t(side);
        BgrRows rows;
        HIMGSRC source = OpenBytes(hostile);
        uint32_t width = 0, height = 0;
        EXPECT_FALSE(ImgReadJPGToBGRRows(source, rows.allocator(), &width, &height));
        ImgCloseSource(source);
        // The allocator counts its calls, so zero shows each refusal came before any room was
        // asked for.
        EXPECT_EQ(rows.allocations, 0);
    }

    // No room: the read fails rather than writing anywhere.
    HIMGSRC source = OpenBytes(good);
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(ImgReadJPGToBGRRows(source, [](uint32_t, uint32_t) { return ImgRowTarget(); }, &width, &height));
    ImgCloseSource(source);
}

namespace {

// The bytes as a file of the test folder; its Windows path.
QString writeTestFile(const char *name, const Bytes &bytes)
{
    WriteHostFile(TestHostFolder() + "/" + name, QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                                              qsizetype(bytes.size())));
    // The path handed back is the one ImgOpenFileSource is given, not the host path the bytes were
    // written to.
    return TestWindowsPath(QString::fromUtf8(name));
}

// Decodes the file whole or reduced: whether it gave a picture.
bool decodeFile(const QString &path, bool reduced)
{
    HIMGSRC source = ImgOpenFileSource(path.toUtf8().constData());
    uint32_t width = 0, height = 0, fullWidth = 0, fullHeight = 0;
    HGLOBAL block = reduced ? ImgReadJPGToRGBReduced(source, 8, 8, &width, &height, &fullWidth, &fullHeight)
                            : ImgReadJPGToRGB(source, &width, &height);
    ImgCloseSource(source);
    // The block is freed whether or not it is null; only whether one came back is answered.
    GlobalFree(block);
    return block != nullptr;
}

// Each component coded in a scan of its own, all coefficients at once: a
// sequential file that is not interleaved.
const jpeg_scan_info ComponentScans[] = {
    {1, {0, 0, 0, 0}, 0, 63, 0, 0},
    {1, {1, 0, 0, 0}, 0, 63, 0, 0},
    {1, {2, 0, 0, 0}, 0, 63, 0, 0},
};

} // namespace

// The need counts 64 coefficients of 2 bytes, 128 bytes, per 8x8 block: the colour files hold 60 +
// 15 + 15 = 90 blocks, 11520 bytes, and grey 54, 6912 bytes. Each decode, whole or reduced, must
// run with exactly that much room and wait with a byte less; the baseline file asks for nothing,
// so it is only checked to run.
TEST(JpegCodec, ADecodeWaitsForWhatLibjpegWillHoldBeyondItsOutput)
{
    struct Case
    {
        const char *name;
        Bytes file;
        uint64_t need;   // bytes of coefficients
    };
    // 70x45 at 4:2:0: luma 9x6 blocks padded to whole 2x2 MCUs, 10x6; each
    // chroma component 5x3. Grey: 9x6.
    LibjpegFixture grey = busyFixture(70, 45, 1, JCS_GRAYSCALE, JCS_GRAYSCALE);
    grey.progressive = true;
    LibjpegFixture separate = busyFixture(70, 45, 3, JCS_RGB, JCS_YCbCr);
    separate.scans = const_cast<jpeg_scan_info *>(ComponentScans);
    separate.scanCount = 3;
    const Case cases[] = {
        {"progressive colour", Encode(jpegWriter(90, 1), GradientImage(70, 45)), (60 + 15 + 15) * 128},
        {"progressive grey", writeWithLibjpeg(grey), 54 * 128},
        {"sequential, a scan per component", writeWithLibjpeg(separate), (60 + 15 + 15) * 128},
        {"baseline", Encode(jpegWriter(90, 0), GradientImage(70, 45)), 0},
    };
    for (const Case &c : cases) {
        const QString path = writeTestFile("need.jpg", c.file);
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (reduced ? ", reduced" : ", whole"));
            bool decoded = false;
            // With room for exactly the need the decode never waits; WaitsWithRoomFor holds the
            // rest of the shared budget meanwhile.
            EXPECT_FALSE(WaitsWithRoomFor(c.need, [&] { decoded = decodeFile(path, reduced); }));
            EXPECT_TRUE(decoded);
            if (c.need == 0)
                continue;
            decoded = false;
            // One byte short, it waits until the rest is given back and then still decodes.
            EXPECT_TRUE(WaitsWithRoomFor(c.need - 1, [&] { decoded = decodeFile(path, reduced); }));
            EXPECT_TRUE(decoded);
        }
    }
}

TEST(JpegCodec, ADamagedProgressiveFileGivesBackWhatItWaitedFor)
{
    const Bytes good = writeWithLibjpeg([] {
        LibjpegFixture fixture = busyFixture(64, 64, 3, JCS_RGB, JCS_YCbCr);
        fixture.progressive = true;
        return fixture;
    }());
    // 64x64 at 4:2:0: 8x8 luma blocks and 4x4 of each chroma component.
    const uint64_t need = (64 + 16 + 16) * 128;
    const size_t data = scanDataStart(good);
    Bytes badCode = good;
    // The same four stuffed FF bytes in the middle of the scan data as in the damage test above.
    for (size_t i = data + (good.size() - data) / 2, end = i + 8; i < end; i += 2) {
        badCode[i] = 0xFF;
        badCode[i + 1] = 0x00;
    }
    const struct
    {
        const char *name;
        Bytes file;
    } damages[] = {{"scan cut short", cutAt(good, data + 40)}, {"bad code", badCode}};
    for (const auto &damage : damages) {
        const QString path = writeTestFile("damaged.jpg", damage.file);
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(testing::Message() << damage.name << (reduced ? ", reduced" : ", whole"));
            // Starts true, so the check below shows the failed read set it false.
            bool decoded = true;
            // It waits: the header was read and the need asked for before the damage showed.
            EXPECT_TRUE(WaitsWithRoomFor(need - 1, [&] { decoded = decodeFile(path, reduced); }));
            EXPECT_FALSE(decoded);
            // With WaitsWithRoomFor's own share returned, nothing is left held, so the failed
            // decode gave back its need.
            ASSERT_EQ(ImgDecodeBudget::shared().heldBytes(), 0u);
        }
    }
}

namespace {

// The file decoded by libjpeg itself, whole and with its default settings, at
// scale n/8.
RgbImage libjpegDecode(const Bytes &file, unsigned numerator)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    // libjpeg scales by scale_num over scale_denom; with a denominator of 8 each numerator 1..8 is
    // one of the reader's scales.
    cinfo.scale_num = numerator;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    RgbImage image{cinfo.output_width, cinfo.output_height, {}};
    image.rgb.resize(size_t(image.width) * image.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Rows are 3 bytes a pixel and unpadded, as RgbImage holds them.
        JSAMPROW row = image.rgb.data() + size_t(cinfo.output_scanline) * image.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

// Copies the block's pixels and frees it, so the caller owns only the image; a null block becomes
// nullopt.
std::optional<RgbImage> readReducedFile(const QString &path, uint32_t wantedWidth, uint32_t wantedHeight)
{
    HIMGSRC source = ImgOpenFileSource(path.toUtf8().constData());
    uint32_t width = 0, height = 0, fullWidth = 0, fullHeight = 0;
    HGLOBAL block = ImgReadJPGToRGBReduced(source, wantedWidth, wantedHeight, &width, &height, &fullWidth,
                                           &fullHeight);
    ImgCloseSource(source);
    if (!block)
        return std::nullopt;
    const auto *rgb = static_cast<const uint8_t *>(GlobalLock(block));
    RgbImage image{width, height, Bytes(rgb, rgb + size_t(width) * height * 3)};
    GlobalFree(block);
    return image;
}

size_t differingBytes(const Bytes &a, const Bytes &b)
{
    // Differing sizes count as the larger size, so a size mismatch never reads as equal.
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

// Where each marker of a whole file starts; scan data holds no FF but
// stuffed bytes and restart markers.
std::vector<size_t> markerPositions(const Bytes &file)
{
    std::vector<size_t> positions;
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        const uint8_t next = file[i + 1];
        // Skips FF 00 (stuffed), FF FF (fill) and FF D0 to FF D7 (restart markers), leaving the
        // true markers, each scan's included, as segment starts.
        if (file[i] == 0xFF && next != 0x00 && next != 0xFF && (next & 0xF8) != 0xD0)
            positions.push_back(i);
    }
    return positions;
}

// Luma's AC coefficients in three bands, chroma's whole, then a refinement:
// not the library's progression.
const jpeg_scan_info BandedScans[] = {
    {3, {0, 1, 2, 0}, 0, 0, 0, 0},
    {1, {0, 0, 0, 0}, 1, 2, 0, 1},
    {1, {0, 0, 0, 0}, 3, 9, 0, 1},
    {1, {1, 0, 0, 0}, 1, 63, 0, 0},
    {1, {2, 0, 0, 0}, 1, 63, 0, 0},
    {1, {0, 0, 0, 0}, 10, 63, 0, 1},
    {1, {0, 0, 0, 0}, 1, 63, 1, 0},
};

LibjpegFixture progressiveFixture(uint32_t width, uint32_t height, int components)
{
    // Any component count other than 1 gives a colour file stored as YCbCr.
    LibjpegFixture fixture = components == 1 ? busyFixture(width, height, 1, JCS_GRAYSCALE, JCS_GRAYSCALE)
                                             : busyFixture(width, height, 3, JCS_RGB, JCS_YCbCr);
    fixture.progressive = true;
    return fixture;
}

// The file with two stray bytes before its first scan, which libjpeg skips.
Bytes withStrayBytes(Bytes file)
{
    const size_t scan = findMarker(file, 0xDA);
    // The two zero bytes go just before the first scan marker's FF.
    file.insert(file.begin() + std::ptrdiff_t(scan), {0x00, 0x00});
    return file;
}

} // namespace

// Every file is decoded by libjpeg at each scale n/8 for reference. Asking the reduced reader for
// half a reference size must land on one of the reference sizes and then match libjpeg's pixels
// byte for byte. The cases vary sampling, coding, restart markers and scan layout, with a baseline
// file last.
TEST(JpegCodec, AReducedDecodeGivesLibjpegsOwnPixelsAtEveryScale)
{
    struct Case
    {
        const char *name;
        Bytes file;
    };
    std::vector<Case> cases;
    LibjpegFixture fixture = progressiveFixture(203, 117, 3);
    cases.push_back({"4:2:0", writeWithLibjpeg(fixture)});
    cases.push_back({"4:2:0 with stray bytes", withStrayBytes(writeWithLibjpeg(fixture))});
    fixture.arithmetic = true;
    cases.push_back({"4:2:0 arithmetic", writeWithLibjpeg(fixture)});
    // The fixture changes one setting at a time and resets it, so each file differs from the 4:2:0
    // one only in the named way.
    fixture.arithmetic = false;
    fixture.restartInterval = 1;
    cases.push_back({"4:2:0 restart markers", writeWithLibjpeg(fixture)});
    fixture.restartInterval = 0;
    fixture.lumaSampling[0] = 1;
    fixture.lumaSampling[1] = 1;
    cases.push_back({"4:4:4", writeWithLibjpeg(fixture)});
    fixture.lumaSampling[0] = 2;
    // The vertical factor 1 stays from the 4:4:4 case, so luma 2x1 gives 4:2:2.
    cases.push_back({"4:2:2", writeWithLibjpeg(fixture)});
    cases.push_back({"grey", writeWithLibjpeg(progressiveFixture(203, 117, 1))});
    cases.push_back({"tiny", writeWithLibjpeg(progressiveFixture(13, 7, 3))});
    fixture = busyFixture(203, 117, 3, JCS_RGB, JCS_YCbCr);
    fixture.scans = const_cast<jpeg_scan_info *>(BandedScans);
    fixture.scanCount = int(std::size(BandedScans));
    cases.push_back({"banded scans", writeWithLibjpeg(fixture)});
    cases.push_back({"baseline", writeWithLibjpeg(busyFixture(203, 117, 3, JCS_RGB, JCS_YCbCr))});

    for (const Case &c : cases) {
        const QString path = writeTestFile("scales.jpg", c.file);
        std::vector<RgbImage> expected;
        for (unsigned numerator = 1; numerator <= 8; ++numerator)
            expected.push_back(libjpegDecode(c.file, numerator));
        for (const RgbImage &atScale : expected) {
            SCOPED_TRACE(testing::Message() << c.name << ", wanted half of " << atScale.width << "x" << atScale.height);
            // Twice half a reference size is at most that size, so its scale qualifies; the reader
            // may still choose a smaller scale that reaches it, hence the search by size below.
            const std::optional<RgbImage> image = readReducedFile(path, atScale.width / 2, atScale.height / 2);
            ASSERT_TRUE(image.has_value());
            // The smallest scale that gives this size is the one the reader chose.
            const auto chosen = std::find_if(expected.begin(), expected.end(), [&](const RgbImage &e) {
                return e.width == image->width && e.height == image->height;
            });
            ASSERT_NE(chosen, expected.end());
            EXPECT_EQ(differingBytes(image->rgb, chosen->rgb), 0u);
        }
    }
}

TEST(JpegCodec, ADamagedProgressiveFileReducedFailsOrShowsWhatItsWholeScansHold)
{
    const Bytes good = writeWithLibjpeg(progressiveFixture(203, 117, 3));
    const std::vector<size_t> markers = markerPositions(good);
    const auto readReduced = [](const Bytes &file) { return readReducedFile(writeTestFile("damaged.jpg", file), 1, 1); };
    // Wanting 1x1 selects 1/8, and libjpeg rounds 203 / 8 up to 26.
    ASSERT_EQ(readReduced(good)->width, 26u);   // 1/8

    // Cut anywhere after the header. A progressive file that ends between
    // scans shows what its scans hold; one that ends inside a scan must fail
    // or show what it would have ended before that scan.
    for (size_t offset = scanDataStart(good); offset < good.size(); offset += 97) {
        SCOPED_TRACE(offset);
        // A plain cut with no end-of-image marker is refused at every offset.
        EXPECT_FALSE(readReduced(Bytes(good.begin(), good.begin() + std::ptrdiff_t(offset))).has_value());
        const std::optional<RgbImage> image = readReduced(cutAt(good, offset));
        if (!image)
            continue;
        // upper_bound less one finds the last marker at or before the cut, where the segment it
        // falls in begins; cutting there ends the file between segments, and the damaged read must
        // show the same pixels.
        const size_t segment = *(std::upper_bound(markers.begin(), markers.end(), offset) - 1);
        const std::optional<RgbImage> before = readReduced(cutAt(good, segment));
        ASSERT_TRUE(before.has_value());
        EXPECT_EQ(differingBytes(image->rgb, before->rgb), 0u);
    }
    // Every scan header's length, wrong: libjpeg refuses it.
    for (const size_t scan : markers) {
        if (good[scan + 1] != 0xDA)
            continue;
        // A scan header is 6 bytes plus 2 per component, always even, so 7, 9 and 11 cannot be
        // right, 0 to 2 are too short for any header, and 0xFFFF runs past the file.
        for (const unsigned length : {0u, 1u, 2u, 7u, 9u, 11u, 0xFFFFu}) {
            SCOPED_TRACE(testing::Message() << "scan at " << scan << " of length " << length);
            Bytes file = good;
            file[scan + 2] = uint8_t(length >> 8);
            file[scan + 3] = uint8_t(length);
            EXPECT_FALSE(readReduced(file).has_value());
        }
    }
}
