/*
 * Tests the TIFF reader, the reduced reader and the dimension query against fixture files written
 * with libtiff, comparing each decode with RGB rebuilt from the same samples. A TiffPage describes
 * one page; writePage turns it into one libtiff directory of strips, sample planes or tiles, and
 * writeTiff writes pages in order into a host file and returns its bytes. variants pairs layouts
 * with expected images and tolerances, and setTag patches a tag of the first directory to forge
 * damaged headers. The tests then cover layouts, multi-page and reduced-image files, truncation,
 * hostile headers, size bounds, missing arguments and the shared decode budget.
 */
#include "CodecTestSupport.h"
#include "DecodeBudgetTestSupport.h"

#include "../../TestSupport.h"

#include <lib/imaging/ImgDecodeBudget.h>
#include <lib/imaging/ImgLib.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <tiffio.h>

namespace {

// Both are handed to the shared Decode, QueryDimensions and truncation helpers, which run them
// against in-memory bytes.
const Reader tiffReader = ImgReadTIFFToRGB;
const DimensionQuery tiffDimensions = ImgGetTIFFDims;

// One page as libtiff should write it. samples holds the pixels row by row,
// contiguous, in the page's sample size: bytes for 8 bits, native 16-bit
// words for 16, rows padded to a byte for fewer.
struct TiffPage
{
    uint32_t width = 0;
    uint32_t height = 0;
    // The defaults describe an uncompressed, contiguous 8-bit RGB page with its first row at the
    // top, which is what rgbPage builds.
    uint16_t samplesPerPixel = 3;
    uint16_t bitsPerSample = 8;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint16_t extraSample = 0;        // EXTRASAMPLE_* of a fourth sample, 0 for none
    uint32_t tileSide = 0;           // 0: strips of 4 rows
    std::vector<uint16_t> colourMap; // red, then green, then blue entries
    uint32_t subfileType = 0;        // FILETYPE_* bits
    uint16_t subImageCount = 0;      // the pages written next become this page's SubIFDs
    Bytes samples;
};

// Bytes in one stored row, rounded up to a whole byte: 21 pixels of 8-bit RGB give (21*3*8+7)/8 =
// 63, and 16 one-bit pixels give (16+7)/8 = 2.
size_t rowBytesOf(const TiffPage &page)
{
    return (size_t(page.width) * page.samplesPerPixel * page.bitsPerSample + 7) / 8;
}

// Layout tags are all set before any scanline or tile is written, as libtiff fixes the layout at
// the first write.
void writePage(TIFF *tiff, const TiffPage &page)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.compression);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, page.planar);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, page.orientation);
    if (page.extraSample) {
        const uint16_t extra[1] = {page.extraSample};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (page.subfileType)
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, page.subfileType);
    // The zero offsets are placeholders; libtiff fills them in as it writes the next subImageCount
    // directories as this page's SubIFDs.
    if (page.subImageCount) {
        const std::vector<toff_t> offsets(page.subImageCount, 0);
        TIFFSetField(tiff, TIFFTAG_SUBIFD, page.subImageCount, offsets.data());
    }
    if (page.photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    // colourMap holds three equal runs, so 768 entries give 256 each, and the three pointers mark
    // where red, green and blue start.
    if (!page.colourMap.empty()) {
        const size_t entries = page.colourMap.size() / 3;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, page.colourMap.data(), page.colourMap.data() + entries,
                     page.colourMap.data() + 2 * entries);
    }
    // JPEGCOLORMODE_RGB lets the "jpeg" variant hand libtiff RGB rows under a YCbCr photometric
    // and have libtiff convert them.
    if (page.compression == COMPRESSION_JPEG) {
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    const size_t rowBytes = rowBytesOf(page);
    if (page.tileSide) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, page.tileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, page.tileSide);
        // Whole bytes per pixel, so this path expects samples of 8 bits or more: 3 for the tiled
        // 8-bit RGB variant.
        const size_t pixelBytes = size_t(page.samplesPerPixel) * page.bitsPerSample / 8;
        Bytes tile(size_t(page.tileSide) * page.tileSide * pixelBytes);
        // Tiles step across the page in tileSide squares and edge tiles are zero-padded past the
        // page: a 21x13 page with 16-pixel tiles writes tiles at left 0 and 16, the second holding
        // columns 16 to 20 and rows 0 to 12.
        for (uint32_t top = 0; top < page.height; top += page.tileSide) {
            for (uint32_t left = 0; left < page.width; left += page.tileSide) {
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = top; y < std::min(page.height, top + page.tileSide); ++y)
                    for (uint32_t x = left; x < std::min(page.width, left + page.tileSide); ++x)
                        std::copy_n(&page.samples[y * rowBytes + x * pixelBytes], pixelBytes,
                                    &tile[((y - top) * page.tileSide + (x - left)) * pixelBytes]);
                TIFFWriteTile(tiff, tile.data(), left, top, 0, 0);
            }
        }
    } else {
        // JPEG pages use 16-row strips, whole multiples of the JPEG block rows; the others use 4
        // rows, so a 13-row page ends in a one-row strip.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.compression == COMPRESSION_JPEG ? 16u : 4u);
        // Each plane row gathers one sample of every pixel, and all rows of sample 0 go out before
        // sample 1; the indexing assumes one byte per sample.
        if (page.planar == PLANARCONFIG_SEPARATE) {
            Bytes plane(page.width);
            for (uint16_t sample = 0; sample < page.samplesPerPixel; ++sample) {
                for (uint32_t y = 0; y < page.height; ++y) {
                    for (uint32_t x = 0; x < page.width; ++x)
                        plane[x] = page.samples[y * rowBytes + x * page.samplesPerPixel + sample];
                    TIFFWriteScanline(tiff, plane.data(), y, sample);
                }
            }
        } else {
            // The row is copied into a scratch buffer because the page is const and
            // TIFFWriteScanline takes a writable pointer.
            Bytes row(rowBytes);
            for (uint32_t y = 0; y < page.height; ++y) {
                std::copy_n(&page.samples[y * rowBytes], rowBytes, row.begin());
                TIFFWriteScanline(tiff, row.data(), y, 0);
            }
        }
    }
    // Ends this page's directory, so the next writePage call starts a new one.
    TIFFWriteDirectory(tiff);
}

// Every call writes the same host path, so each fixture replaces the previous one; if libtiff
// cannot open it, the failure is recorded and empty bytes are returned.
Bytes writeTiff(const std::vector<TiffPage> &pages)
{
    const std::string path = TestHostFolder() + "/fixture.tif";
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (!tiff)
        return {};
    for (const TiffPage &page : pages)
        writePage(tiff, page);
    // Closing flushes the file before it is read back whole.
    TIFFClose(tiff);
    const QByteArray bytes = ReadHostFile(path);
    return Bytes(bytes.begin(), bytes.end());
}

// Same size and seed give the same noise, so tests rebuild the expected pixels with
// NoiseImage(width, height, seed).
TiffPage rgbPage(uint32_t width, uint32_t height, uint32_t seed = 1)
{
    TiffPage page;
    page.width = width;
    page.height = height;
    page.samples = NoiseImage(width, height, seed).rgb;
    return page;
}

// Composites c at alpha a over white, rounded to nearest: c=100, a=128 gives (12800 + 32385 +
// 127)/255 = 177.
uint8_t overWhite(unsigned c, unsigned a)
{
    return uint8_t((c * a + 255u * (255u - a) + 127u) / 255u);
}

// Each pixel of the expected RGB from the page's samples of that pixel.
RgbImage expectedFrom(const TiffPage &page, const std::function<void(const uint8_t *, uint8_t *)> &convert)
{
    // pixelBytes is whole bytes, so pages of fewer than 8 bits build their expected image by hand
    // instead.
    RgbImage image{page.width, page.height, Bytes(size_t(page.width) * page.height * 3)};
    const size_t pixelBytes = size_t(page.samplesPerPixel) * page.bitsPerSample / 8;
    for (size_t i = 0; i < size_t(page.width) * page.height; ++i)
        convert(&page.samples[i * pixelBytes], &image.rgb[i * 3]);
    return image;
}

struct Variant
{
    std::string name;
    TiffPage page;
    RgbImage expected;
    // Largest per-channel difference from expected that the decode may show.
    int tolerance;
};

std::vector<Variant> variants()
{
    std::vector<Variant> list;
    // Odd sizes keep rows off strip and tile boundaries: 13 rows make three 4-row strips and one
    // of a single row.
    const uint32_t width = 21, height = 13;
    const RgbImage noise = NoiseImage(width, height);
    // Lossless codecs must reproduce the noise exactly, hence tolerance 0.
    for (const auto &[name, compression] : {std::pair{"none", COMPRESSION_NONE}, std::pair{"lzw", COMPRESSION_LZW},
                                            std::pair{"deflate", COMPRESSION_ADOBE_DEFLATE},
                                            std::pair{"packbits", COMPRESSION_PACKBITS}}) {
        TiffPage page = rgbPage(width, height);
        page.compression = uint16_t(compression);
        list.push_back({std::string("rgb ") + name, page, noise, 0});
    }
    {
        TiffPage page = rgbPage(width, height);
        page.planar = PLANARCONFIG_SEPARATE;
        list.push_back({"rgb planar", page, noise, 0});
    }
    {
        TiffPage page = rgbPage(width, height);
        page.tileSide = 16;
        list.push_back({"rgb tiled", page, noise, 0});
    }
    {
        // Bottom-left origin means the first stored row is the bottom one, so the reader must hand
        // back stored row 0 as output row 12.
        TiffPage page = rgbPage(width, height);
        page.orientation = ORIENTATION_BOTLEFT;
        RgbImage flipped = noise;
        for (uint32_t y = 0; y < height; ++y)
            std::copy_n(&noise.rgb[(height - 1 - y) * width * 3], width * 3, &flipped.rgb[y * width * 3]);
        list.push_back({"rgb bottom-up", page, flipped, 0});
    }
    {
        TiffPage page = rgbPage(width, height);
        page.samplesPerPixel = 1;
        page.photometric = PHOTOMETRIC_MINISBLACK;
        // Keeps the first width*height noise bytes as one grey sample a pixel.
        page.samples.resize(size_t(width) * height);
        list.push_back({"grey", page, expectedFrom(page, [](const uint8_t *s, uint8_t *p) { p[0] = p[1] = p[2] = s[0]; }), 0});
        // Same samples read as min-is-white, where 0 is white, so each expected value is 255 minus
        // the sample.
        page.photometric = PHOTOMETRIC_MINISWHITE;
        list.push_back({"grey min-is-white", page,
                        expectedFrom(page, [](const uint8_t *s, uint8_t *p) { p[0] = p[1] = p[2] = uint8_t(255 - s[0]); }), 0});
    }
    {
        TiffPage page = rgbPage(16, 3);
        page.samplesPerPixel = 1;
        page.bitsPerSample = 1;
        page.photometric = PHOTOMETRIC_MINISBLACK;
        page.samples = {0xA5, 0x0F, 0xFF, 0x00, 0x81, 0x7E};
        // Rows of 16 one-bit pixels take 2 bytes each, 6 bytes in all; pixel i is bit 7-(i%8) of
        // byte i/8, most significant first, so pixel 9 is mask 0x40 of byte 1, and a set bit is
        // white under min-is-black.
        RgbImage expected{16, 3, Bytes(16 * 3 * 3)};
        for (size_t i = 0; i < 16 * 3; ++i) {
            const bool set = page.samples[i / 8] & (0x80 >> (i % 8));
            std::fill_n(&expected.rgb[i * 3], 3, set ? 255 : 0);
        }
        list.push_back({"bilevel", page, expected, 0});
    }
    {
        TiffPage page = rgbPage(width, height);
        page.bitsPerSample = 16;
        // Twice the width of noise gives 6 bytes a pixel, three native 16-bit words; expected
        // scales them to 8 bits rounded, so 32768 gives 128 and 65535 gives 255, and tolerance 1
        // covers the reader's own rounding.
        page.samples = NoiseImage(width * 2, height).rgb;
        list.push_back({"rgb 16-bit", page, expectedFrom(page, [](const uint8_t *s, uint8_t *p) {
                            const auto *words = reinterpret_cast<const uint16_t *>(s);
                            for (int c = 0; c < 3; ++c)
                                p[c] = uint8_t(words[c] * 255.0 / 65535.0 + 0.5);
                        }), 1});
    }
    {
        TiffPage page = rgbPage(width, height);
        page.samplesPerPixel = 1;
        page.photometric = PHOTOMETRIC_PALETTE;
        page.samples.resize(size_t(width) * height);
        const RgbImage colours = NoiseImage(256, 1, 7);
        // Map entries are 16-bit, so each 8-bit colour times 257 spans the full range (255 gives
        // 65535); entry i of channel c sits at c*256+i.
        page.colourMap.resize(3 * 256);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                page.colourMap[c * 256 + i] = uint16_t(colours.rgb[i * 3 + c] * 257);
        list.push_back({"palette", page, expectedFrom(page, [colours](const uint8_t *s, uint8_t *p) {
                            std::copy_n(&colours.rgb[s[0] * 3], 3, p);
                        }), 0});
    }
    {
        TiffPage page = rgbPage(width, height);
        page.samplesPerPixel = 4;
        page.extraSample = EXTRASAMPLE_ASSOCALPHA;
        page.samples = NoiseImage(width * 4, height, 3).rgb;
        page.samples.resize(size_t(width) * height * 4);
        // Associated alpha means colours already scaled by alpha, so each colour is clamped to at
        // most its alpha; over white that is c + 255 - a, e.g. c=40, a=200 gives 95, never above
        // 255.
        for (size_t i = 0; i < page.samples.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                page.samples[i + c] = std::min(page.samples[i + c], page.samples[i + 3]);
        list.push_back({"rgba associated", page, expectedFrom(page, [](const uint8_t *s, uint8_t *p) {
                            for (int c = 0; c < 3; ++c)
                                p[c] = uint8_t(s[c] + 255 - s[3]);
                        }), 0});
        // Unassociated alpha takes fresh, unclamped noise and is composited with overWhite;
        // tolerance 1 allows for rounding.
        page.extraSample = EXTRASAMPLE_UNASSALPHA;
        page.samples = NoiseImage(width * 4, height, 4).rgb;
        page.samples.resize(size_t(width) * height * 4);
        list.push_back({"rgba unassociated", page, expectedFrom(page, [](const uint8_t *s, uint8_t *p) {
                            for (int c = 0; c < 3; ++c)
                                p[c] = overWhite(s[c], s[3]);
                        }), 1});
    }
    {
        TiffPage page = rgbPage(width, height);
        page.samplesPerPixel = 4;
        // Separated pages carry C, M, Y, K; expected RGB is (255-C)(255-K)/255 truncated, so K=255
        // gives black whatever C is.
        page.photometric = PHOTOMETRIC_SEPARATED;
        page.samples = NoiseImage(width * 4, height, 5).rgb;
        page.samples.resize(size_t(width) * height * 4);
        list.push_back({"cmyk", page, expectedFrom(page, [](const uint8_t *s, uint8_t *p) {
                            for (int c = 0; c < 3; ++c)
                                p[c] = uint8_t((255 - s[c]) * (255 - s[3]) / 255);
                        }), 1});
    }
    {
        // A smooth gradient suits lossy JPEG; tolerance 24 bounds the compression error.
        TiffPage page;
        page.width = 32;
        page.height = 32;
        page.samples = GradientImage(32, 32).rgb;
        page.compression = COMPRESSION_JPEG;
        page.photometric = PHOTOMETRIC_YCBCR;
        list.push_back({"jpeg", page, GradientImage(32, 32), 24});
    }
    return list;
}

// Finds tag in the first directory of a little-endian TIFF and makes it one
// LONG holding value.
void setTag(Bytes &file, uint16_t tag, uint32_t value)
{
    // Only little-endian files are handled; ASSERT returns from this void function on a big-endian
    // one.
    ASSERT_EQ(file[0], 'I');
    // Bytes 4 to 7 hold the first directory's offset; the directory starts with a 2-byte entry
    // count, then 12-byte entries of tag, type, count and value.
    const uint32_t directory = uint32_t(file[4]) | uint32_t(file[5]) << 8 | uint32_t(file[6]) << 16 | uint32_t(file[7]) << 24;
    const uint16_t count = uint16_t(file[directory] | file[directory + 1] << 8);
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + size_t(i) * 12;
        if (uint16_t(file[entry] | file[entry + 1] << 8) != tag)
            continue;
        // Type 4 is LONG in TIFF; with count 1 the value fits inline in the entry's last four
        // bytes.
        PutLittleEndian16(file, entry + 2, 4);
        PutLittleEndian32(file, entry + 4, 1);
        PutLittleEndian32(file, entry + 8, value);
        return;
    }
    // Reached only when the first directory lacks the tag.
    FAIL() << "no tag " << tag;
}

} // namespace

// Each variant is written alone and must decode within its tolerance, and the dimension query must
// agree, its bits being samples per pixel times bits per sample: 24 for RGB, 1 for bilevel, 48 for
// 16-bit RGB.
TEST(TiffCodec, EveryLayoutReadsAsRgb)
{
    for (const Variant &variant : variants()) {
        SCOPED_TRACE(variant.name);
        const Bytes file = writeTiff({variant.page});
        const auto decoded = Decode(tiffReader, file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, variant.page.width);
        EXPECT_EQ(decoded->height, variant.page.height);
        EXPECT_LE(MaxChannelDifference(*decoded, variant.expected), variant.tolerance);
        const Dimensions dimensions = QueryDimensions(tiffDimensions, file);
        EXPECT_TRUE(dimensions.answered);
        EXPECT_EQ(dimensions.width, variant.page.width);
        EXPECT_EQ(dimensions.height, variant.page.height);
        EXPECT_EQ(dimensions.bits, uint32_t(variant.page.samplesPerPixel) * variant.page.bitsPerSample);
    }
}

TEST(TiffCodec, ReadsTheFirstPage)
{
    // Two pages of different sizes and seeds; only the 8x6 first page may come back.
    const Bytes file = writeTiff({rgbPage(8, 6, 1), rgbPage(30, 30, 2)});
    const auto decoded = Decode(tiffReader, file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 8u);
    EXPECT_EQ(decoded->height, 6u);
    EXPECT_EQ(decoded->rgb, NoiseImage(8, 6, 1).rgb);
    const Dimensions dimensions = QueryDimensions(tiffDimensions, file);
    EXPECT_EQ(dimensions.width, 8u);
    EXPECT_EQ(dimensions.height, 6u);
}

// Each case gives the wanted size, then the size and seed of the page expected back. A reduced
// image is taken only when it is at least twice the wanted size both ways: 10x6 skips 16x12 since
// 16 is under 20, and 17x12 needs 34 wide, so it gets the full 64x48.
TEST(TiffCodec, ReducedDecodeTakesTheSmallestReducedImageAtLeastTwiceTheWantedSize)
{
    auto reduced = [](uint32_t width, uint32_t height, uint32_t seed) {
        TiffPage page = rgbPage(width, height, seed);
        page.subfileType = FILETYPE_REDUCEDIMAGE;
        return page;
    };
    TiffPage firstWithSubImages = rgbPage(64, 48, 1);
    firstWithSubImages.subImageCount = 2;
    // A FILETYPE_PAGE directory between reduced ones is another page, never a candidate.
    TiffPage otherPage = rgbPage(20, 20, 9);
    otherPage.subfileType = FILETYPE_PAGE;
    struct Layout
    {
        const char *name;
        std::vector<TiffPage> pages;
    };
    const Layout layouts[] = {
        {"reduced directories", {rgbPage(64, 48, 1), reduced(32, 24, 2), otherPage, reduced(16, 12, 3), reduced(30, 30, 4)}},
        {"SubIFDs", {firstWithSubImages, reduced(32, 24, 2), reduced(16, 12, 3), reduced(30, 30, 4)}},
    };
    struct Case
    {
        uint32_t wantedWidth, wantedHeight, width, height, seed;
    };
    const Case cases[] = {
        {8, 6, 16, 12, 3},
        {1, 1, 16, 12, 3},
        {0, 0, 16, 12, 3},
        {10, 6, 32, 24, 2},   // 16 is short of twice 10
        {16, 12, 32, 24, 2},
        {8, 13, 64, 48, 1},   // the square reduced image does not show the page
        {17, 12, 64, 48, 1},
        {200, 200, 64, 48, 1},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        const Bytes file = writeTiff(layout.pages);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "wanted " << c.wantedWidth << "x" << c.wantedHeight);
            HIMGSRC source = OpenBytes(file);
            uint32_t width = 0, height = 0, fullWidth = 0, fullHeight = 0;
            HGLOBAL block = ImgReadTIFFToRGBReduced(source, c.wantedWidth, c.wantedHeight, &width, &height, &fullWidth,
                                                    &fullHeight);
            // The source is closed before the block is checked, so the returned block must outlive
            // it.
            ImgCloseSource(source);
            ASSERT_NE(block, nullptr);
            // Whichever image is chosen, the full size reported is always the first page's.
            EXPECT_EQ(fullWidth, 64u);
            EXPECT_EQ(fullHeight, 48u);
            ASSERT_EQ(width, c.width);
            ASSERT_EQ(height, c.height);
            const auto *rgb = static_cast<const uint8_t *>(GlobalLock(block));
            EXPECT_EQ(Bytes(rgb, rgb + size_t(width) * height * 3), NoiseImage(width, height, c.seed).rgb);
            GlobalFree(block);
        }
        // The plain reader and the dimension query still see the first page.
        const auto decoded = Decode(tiffReader, file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 64u);
        EXPECT_EQ(QueryDimensions(tiffDimensions, file).width, 64u);
    }
}

TEST(TiffCodec, EveryTruncationFails)
{
    // Every prefix of a one-page file, uncompressed and LZW, must fail to decode.
    ExpectEveryTruncationFails(tiffReader, writeTiff({rgbPage(6, 5)}));
    TiffPage compressed = rgbPage(6, 5);
    compressed.compression = COMPRESSION_LZW;
    ExpectEveryTruncationFails(tiffReader, writeTiff({compressed}));

    TiffPage reduced = rgbPage(4, 3, 2);
    reduced.subfileType = FILETYPE_REDUCEDIMAGE;
    const Reader reducedReader = [](HIMGSRC source, uint32_t *width, uint32_t *height) {
        uint32_t fullWidth = 0, fullHeight = 0;
        // Wanting 2x1, the 4x3 reduced page is at least twice that, so a whole pyramid answers it.
        return ImgReadTIFFToRGBReduced(source, 2, 1, width, height, &fullWidth, &fullHeight);
    };
    // Cut after the first page, a file still holds that page whole: the
    // reduced decode then falls back to it, and never answers anything else.
    const Bytes pyramid = writeTiff({rgbPage(8, 6), reduced});
    ASSERT_EQ(Decode(reducedReader, pyramid)->rgb, NoiseImage(4, 3, 2).rgb);
    auto prefix = [&](size_t length) { return Bytes(pyramid.begin(), pyramid.begin() + std::ptrdiff_t(length)); };
    size_t firstPageEnd = 0;   // the shortest cut that still reads the first page
    // Finds the shortest prefix the plain reader accepts; the loop checks that one exists before
    // the file's own length.
    while (firstPageEnd < pyramid.size() && !Decode(tiffReader, prefix(firstPageEnd)))
        ++firstPageEnd;
    ASSERT_LT(firstPageEnd, pyramid.size());
    // Every shorter cut must fail, and every longer cut short of the whole file must give the full
    // 8x6 first page.
    for (size_t length = 0; length < pyramid.size(); ++length) {
        SCOPED_TRACE(length);
        const auto decoded = Decode(reducedReader, prefix(length));
        if (length < firstPageEnd) {
            EXPECT_FALSE(decoded);
            continue;
        }
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->rgb, NoiseImage(8, 6).rgb);
    }
}

TEST(TiffCodec, HostileHeadersFailCleanly)
{
    // A sound 6x5 file is the base; each case patches one tag of a copy and expects the decode to
    // fail.
    const Bytes good = writeTiff({rgbPage(6, 5)});
    ASSERT_TRUE(Decode(tiffReader, good));
    struct Case
    {
        const char *name;
        uint16_t tag;
        uint32_t value;
    };
    const Case cases[] = {
        {"zero width", TIFFTAG_IMAGEWIDTH, 0},
        {"zero height", TIFFTAG_IMAGELENGTH, 0},
        {"over the pixel limit", TIFFTAG_IMAGEWIDTH, 1u << 29},
        {"largest width", TIFFTAG_IMAGEWIDTH, 0xFFFFFFFF},
        {"strip past the end", TIFFTAG_STRIPOFFSETS, 0x7FFFFFF0},
        {"strip larger than the file", TIFFTAG_STRIPBYTECOUNTS, 0xFFFFFFF0},
        {"samples far beyond the data", TIFFTAG_SAMPLESPERPIXEL, 60000},
        {"unknown compression", TIFFTAG_COMPRESSION, 12345},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes hostile = good;
        setTag(hostile, c.tag, c.value);
        EXPECT_FALSE(Decode(tiffReader, hostile));
    }
    // The dimension query refuses what the reader would.
    for (uint32_t width : {0u, 1u << 29}) {
        Bytes hostile = good;
        setTag(hostile, TIFFTAG_IMAGEWIDTH, width);
        EXPECT_FALSE(QueryDimensions(tiffDimensions, hostile).answered);
    }
    // A directory offset past the end.
    Bytes lost = good;
    // Bytes 4 to 7 hold the first directory offset.
    PutLittleEndian32(lost, 4, 0x7FFFFFF0);
    EXPECT_FALSE(Decode(tiffReader, lost));
    EXPECT_FALSE(QueryDimensions(tiffDimensions, lost).answered);
}

TEST(TiffCodec, PageIsBoundedByWhatItsDataCouldFill)
{
    // Single-sample pages of all-zero samples, which compress to very little data.
    auto blankPage = [](uint32_t width, uint32_t height, uint16_t bits, uint16_t photometric, uint16_t compression) {
        TiffPage page;
        page.width = width;
        page.height = height;
        page.samplesPerPixel = 1;
        page.bitsPerSample = bits;
        page.photometric = photometric;
        page.compression = compression;
        page.samples.assign(rowBytesOf(page) * height, 0);
        return page;
    };
    struct Case
    {
        const char *name;
        TiffPage page;
        bool readable;
    };
    const Case cases[] = {
        {"blank grey page, Deflate", blankPage(2048, 2048, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE), true},
        {"blank grey page, LZW", blankPage(2048, 2048, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW), true},
        {"blank grey page, PackBits", blankPage(512, 512, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS), true},
        {"blank fax page, a bit a row", blankPage(16384, 1024, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = writeTiff({c.page});
        const auto decoded = Decode(tiffReader, file);
        EXPECT_EQ(decoded.has_value(), c.readable);
        EXPECT_EQ(QueryDimensions(tiffDimensions, file).answered, c.readable);
        if (decoded) {
            EXPECT_EQ(decoded->width, c.page.width);
            EXPECT_EQ(decoded->rgb, Bytes(decoded->rgb.size(), 0));
        }
    }

    // One strip of 72 bytes under a header claiming 16384 x 16384 pixels.
    Bytes vast = writeTiff({rgbPage(6, 4)});
    setTag(vast, TIFFTAG_IMAGEWIDTH, 16384);
    setTag(vast, TIFFTAG_IMAGELENGTH, 16384);
    setTag(vast, TIFFTAG_ROWSPERSTRIP, 16384);
    EXPECT_FALSE(QueryDimensions(tiffDimensions, vast).answered);
    EXPECT_FALSE(Decode(tiffReader, vast));
}

TEST(TiffCodec, RefusesMissingArguments)
{
    uint32_t width = 0, height = 0;
    // A null source is refused by both entry points.
    EXPECT_EQ(ImgReadTIFFToRGB(nullptr, &width, &height), nullptr);
    EXPECT_FALSE(ImgGetTIFFDims(nullptr, &width, &height, nullptr));
    // 64 bytes of one repeated value do not form a TIFF header, so decoding must fail.
    const Bytes garbage(64, 0x41);
    EXPECT_FALSE(Decode(tiffReader, garbage));
}

TEST(TiffCodec, AReadWaitsForThePageItHoldsAndGivesItBackWhenItFails)
{
    TiffPage page = rgbPage(20, 12);
    page.compression = COMPRESSION_ADOBE_DEFLATE;
    const Bytes good = writeTiff({page});
    // libtiff's raster: a word a pixel of the whole page.
    const uint64_t need = 20 * 12 * 4;
    Bytes damaged = good;
    // The first strip's data follows the 8-byte header: no deflate stream now.
    std::fill(damaged.begin() + 8, damaged.begin() + 24, 0xFF);
    const struct
    {
        const char *name;
        Bytes file;
        bool reads;
    } cases[] = {{"sound", good, true}, {"damaged strip", damaged, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // decoded starts opposite to the expected result, so the check after the call shows that
        // the decode actually ran and produced it.
        bool decoded = !c.reads;
        // With room for the whole raster the decode must not wait, and the budget must hold
        // nothing afterwards, whether it read or failed.
        EXPECT_FALSE(WaitsWithRoomFor(need, [&] { decoded = Decode(tiffReader, c.file).has_value(); }));
        EXPECT_EQ(decoded, c.reads);
        ASSERT_EQ(ImgDecodeBudget::shared().heldBytes(), 0u);
        decoded = !c.reads;
        // One byte short of the raster the decode must wait, and still reach the same result and
        // release everything it held.
        EXPECT_TRUE(WaitsWithRoomFor(need - 1, [&] { decoded = Decode(tiffReader, c.file).has_value(); }));
        EXPECT_EQ(decoded, c.reads);
        ASSERT_EQ(ImgDecodeBudget::shared().heldBytes(), 0u);
    }
}
