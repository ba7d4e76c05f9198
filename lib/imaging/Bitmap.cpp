/*
 * Holds a picture as one heap block: a BITMAPINFOHEADER followed by bottom-up 24-bit
 * blue-green-red rows padded to four bytes, with m_header and m_bits pointing into it. Pictures
 * come in through allocate, either from top-down RGB buffers or from DIBs of 1 to 32 bits per
 * pixel, and allocate sizes the block and fills the header. Flip, negate and brightness/contrast
 * walk the rows in parallel bands through forEachRow. Quarter turns write a new block tile by
 * tile. Half turns, free rotation, blur and sharpen hand the pixels to imaging library functions.
 * Painting and writing read the block as it is.
 */
#include "Bitmap.h"

#include "ImgBands.h"
#include "ImgIO.h"
#include "ImgLib.h"

#include <platform/Exception.h>
#include <platform/Stream.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

// The one lock that filter takes around the library's blur and sharpen.
CCriticalSection CProtectIS::CS;

// Written to both resolution fields of every header that allocate makes.
constexpr LONG PixelsPerMetre = 2800;

int CBitmap::GetBytesNextLine(int width, int bitsPerPixel)
{
    // Rounds the row's bits up to a multiple of 32 and gives bytes: width 5 at 24 bits is 120
    // bits, (120 + 31) / 32 = 4 words, or 16 bytes, one of them padding. The product is taken in
    // 64 bits so a wide row cannot overflow before the division.
    return int((int64_t(width) * bitsPerPixel + 31) / 32 * 4);
}

int CBitmap::GetImageSize(CSize size)
{
    // Padded row bytes times rows, as allocate stores them.
    return GetBytesNextLine(size.cx, 24) * size.cy;
}

CBitmap::CBitmap(const unsigned char *rgb, CSize size)
{
    BitmapFromRGB(rgb, size);
}

CBitmap::CBitmap(const BITMAPINFOHEADER *header, const unsigned char *bits)
{
    BitmapFromDIB(header, bits);
}

CBitmap::~CBitmap()
{
    DeleteBuffers();
}

void CBitmap::DeleteBuffers()
{
    // Frees the block and clears both pointers into it, so IsEmpty, Width and Height see an empty
    // bitmap.
    m_block.reset();
    m_header = nullptr;
    m_bits = nullptr;
}

bool CBitmap::allocate(CSize size, bool cleared)
{
    // Any old picture goes first, so a refused size leaves the bitmap empty.
    DeleteBuffers();
    // Non-positive sides, and sizes the imaging library refuses, are rejected before the byte
    // count is multiplied out.
    if (size.cx <= 0 || size.cy <= 0 || !ImgSizeIsAcceptable(uint64_t(size.cx), uint64_t(size.cy)))
        return false;
    const size_t imageBytes = size_t(GetBytesNextLine(size.cx, 24)) * size_t(size.cy);
    const size_t blockBytes = sizeof(BITMAPINFOHEADER) + imageBytes;
    // The trailing () value-initialises the block to zero; without it the rows keep whatever the
    // memory held, which suits callers that write every byte.
    m_block.reset(cleared ? new unsigned char[blockBytes]() : new unsigned char[blockBytes]);
    // Header and rows share one block, so WriteBMP writes both in one piece and the two pointers
    // stay valid until the block is freed.
    m_header = reinterpret_cast<BITMAPINFOHEADER *>(m_block.get());
    // The rows follow the 40-byte header directly. The header written next has a positive height,
    // which marks the rows as bottom-up, and gives 24 bits with no compression.
    m_bits = m_block.get() + sizeof(BITMAPINFOHEADER);
    *m_header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size.cx, size.cy, 1, 24, BI_RGB, DWORD(imageBytes),
                                 PixelsPerMetre, PixelsPerMetre, 0, 0};
    return true;
}

// Source and target never overlap; saying so lets the compiler vectorise.
static void rgbRowToBgr(const unsigned char *__restrict source, unsigned char *__restrict target, size_t width)
{
    for (size_t x = 0; x < width; ++x) {
        target[3 * x] = source[3 * x + 2];
        target[3 * x + 1] = source[3 * x + 1];
        target[3 * x + 2] = source[3 * x];
    }
}

// Every byte is written once: a full-size photograph's rows are not cleared
// first only to be overwritten.
bool CBitmap::PrepareForPixels(CSize size)
{
    if (!allocate(size, false))
        return false;
    // At width 5 there are 15 pixel bytes in a 16-byte row, so one byte per row is zeroed here.
    const size_t pixelBytes = size_t(size.cx) * 3;
    const size_t stride = size_t(GetBytesNextLine(size.cx, 24));
    for (int32_t y = 0; y < size.cy; ++y)
        std::memset(m_bits + size_t(y) * stride + pixelBytes, 0, stride - pixelBytes);
    return true;
}

void CBitmap::BitmapFromRGB(const unsigned char *rgb, CSize size)
{
    if (!rgb || !PrepareForPixels(size))
        return;
    const size_t width = size_t(size.cx);
    const size_t stride = size_t(GetBytesNextLine(size.cx, 24));
    // Source row y, counted from the top, lands in stored row size.cy - 1 - y, which turns the
    // top-down buffer bottom-up.
    for (int32_t y = 0; y < size.cy; ++y)
        rgbRowToBgr(rgb + size_t(y) * width * 3, m_bits + size_t(size.cy - 1 - y) * stride, width);
}

static bool isDecodableDepth(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void CBitmap::BitmapFromDIB(const BITMAPINFOHEADER *header, const unsigned char *bits)
{
    DeleteBuffers();
    // INT32_MIN is refused because std::abs of it cannot be represented; a zero height has no
    // rows.
    if (!header || !bits || !isDecodableDepth(header->biBitCount) || header->biWidth <= 0 || header->biHeight == 0
        || header->biHeight == INT32_MIN)
        return;
    const CSize size(header->biWidth, std::abs(header->biHeight));
    if (!allocate(size))
        return;
    const WORD depth = header->biBitCount;
    // The palette sits right after the header, biSize bytes from its start.
    const auto *palette = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const unsigned char *>(header) + header->biSize);
    const uint32_t fullPalette = depth <= 8 ? 1u << depth : 0;
    // A biClrUsed of zero means the full palette for the depth, and a larger count is cut down to
    // it. Depths above 8 have no palette.
    const uint32_t paletteCount = header->biClrUsed > 0 ? std::min(header->biClrUsed, fullPalette) : fullPalette;
    // Source rows are padded to four bytes at their own depth: a 5-pixel row at 4 bits is 20 bits,
    // so it takes 4 bytes.
    const size_t sourceStride = size_t(GetBytesNextLine(size.cx, depth));
    const size_t targetStride = size_t(GetBytesNextLine(size.cx, 24));

    // The rows are kept bottom-up: a top-down source (negative height) is turned over.
    const bool topDown = header->biHeight < 0;
    for (int32_t row = 0; row < size.cy; ++row) {
        const unsigned char *source = bits + size_t(topDown ? size.cy - 1 - row : row) * sourceStride;
        unsigned char *target = m_bits + size_t(row) * targetStride;
        for (int32_t x = 0; x < size.cx; ++x, target += 3) {
            uint32_t index = 0;
            switch (depth) {
            // Bit 7 of each byte is the leftmost pixel: x = 10 reads bit 5 of byte 1.
            case 1: index = (source[x / 8] >> (7 - x % 8)) & 1; break;
            // The high nibble holds the even pixel and the low nibble the odd one.
            case 4: index = (x % 2 == 0) ? source[x / 2] >> 4 : source[x / 2] & 0x0F; break;
            case 8: index = source[x]; break;
            case 16: {
                // 5-5-5: each channel's 5 bits land in the top of its byte.
                const unsigned b0 = source[2 * x];
                // Little-endian: b0 holds blue in bits 0-4 and the low 3 bits of green; b1 holds
                // the high 2 bits of green and red. The value 0x7FFF (b0 0xFF, b1 0x7F) gives 248
                // in each channel, because the uint8_t cast drops bits shifted past the byte.
                const unsigned b1 = source[2 * x + 1];
                target[0] = uint8_t(b0 * 8);
                target[1] = uint8_t(((b1 * 64) + (b0 / 4)) & 0xF8);
                target[2] = uint8_t((b1 * 2) & 0xF8);
                continue;
            }
            case 24: std::memcpy(target, source + 3 * x, 3); continue;
            // The fourth byte of each 32-bit pixel is dropped.
            case 32: std::memcpy(target, source + 4 * x, 3); continue;
            }
            // An index past the palette paints black rather than reading beyond it.
            if (index < paletteCount) {
                // allocate cleared the target, so a skipped index is left black.
                target[0] = palette[index].rgbBlue;
                target[1] = palette[index].rgbGreen;
                target[2] = palette[index].rgbRed;
            }
        }
    }
}

unsigned char *CBitmap::NewRGB(unsigned &width, unsigned &height) const
{
    // Zeroed first so an empty bitmap answers 0 by 0 along with its null.
    width = 0;
    height = 0;
    if (IsEmpty())
        return nullptr;
    width = unsigned(Width());
    height = unsigned(Height());
    // Ownership passes to the caller as a raw buffer to be freed with delete[].
    return topDownRGB().release();
}

// The rows top-down without padding, in red-green-blue order.
std::unique_ptr<unsigned char[]> CBitmap::topDownRGB() const
{
    const size_t width = size_t(Width());
    const size_t height = size_t(Height());
    const size_t stride = size_t(GetBytesNextLine(Width(), 24));
    std::unique_ptr<unsigned char[]> packed(new unsigned char[width * height * 3]);
    for (size_t row = 0; row < height; ++row) {
        // Output row 0 is the last stored row.
        const unsigned char *source = m_bits + (height - 1 - row) * stride;
        unsigned char *target = packed.get() + row * width * 3;
        std::memcpy(target, source, width * 3);
        // Stored order is blue, green, red; swapping the first and third byte of each pixel gives
        // red, green, blue.
        for (size_t x = 0; x < width; ++x)
            std::swap(target[3 * x], target[3 * x + 2]);
    }
    return packed;
}

void CBitmap::Paint(QPainter *dc, int x, int y, bool, void *) const
{
    if (IsEmpty() || !dc)
        return;
    // Only the part that the painter's clip lets through is turned top-down
    // and drawn: a large picture in a small window costs what is seen.
    QRect area(x, y, Width(), Height());
    if (dc->hasClipping())
        area &= dc->clipBoundingRect().toAlignedRect();   // in logical coordinates
    if (area.isEmpty())
        return;
    // These are the offsets of the visible part inside the picture. Both are at least zero,
    // because area was cut from the picture's own rectangle.
    const int left = area.left() - x;
    const int top = area.top() - y;
    const size_t stride = size_t(GetBytesNextLine(Width(), 24));
    // BGR888 matches the stored byte order, so each row is copied without swapping.
    QImage visible(area.size(), QImage::Format_BGR888);
    for (int row = 0; row < area.height(); ++row) {
        // Worked example: a 1000 by 800 picture at (0, 0), clipped to (100, 50, 200 x 100), reads
        // stored row 800 - 1 - 50 = 749 first, starting at byte 300.
        const unsigned char *source = m_bits + size_t(Height() - 1 - (top + row)) * stride + size_t(left) * 3;
        std::memcpy(visible.scanLine(row), source, size_t(area.width()) * 3);
    }
    dc->drawImage(area.topLeft(), visible);
}

void CBitmap::CloseDrawDibHandle()
{
}

// Runs apply on each row, in bands of rows on several threads.
void CBitmap::forEachRow(const std::function<void(unsigned char *row)> &apply)
{
    if (IsEmpty())
        return;
    const size_t stride = size_t(GetBytesNextLine(Width(), 24));
    // Each band gets at least ImgMinBandBytes worth of rows, and at least one row. Rows are
    // independent, so the bands need no ordering.
    const std::vector<size_t> bands = ImgSplitBands(size_t(Height()), std::max<size_t>(1, ImgMinBandBytes / stride));
    ImgRunBands(bands, [&](size_t, size_t first, size_t end) {
        for (size_t row = first; row < end; ++row)
            apply(m_bits + row * stride);
    });
}

void CBitmap::HFlip()
{
    const int32_t width = Width();
    // Swaps 3-byte pixels from both ends inwards: width 5 swaps 0 with 4 and 1 with 3 and leaves 2
    // in place. The padding is untouched.
    forEachRow([width](unsigned char *line) {
        for (int32_t left = 0, right = width - 1; left < right; ++left, --right)
            std::swap_ranges(line + 3 * left, line + 3 * left + 3, line + 3 * right);
    });
}

void CBitmap::Negate()
{
    const size_t pixelBytes = size_t(Width()) * 3;
    forEachRow([pixelBytes](unsigned char *line) {
        // Only pixel bytes are inverted; the padding keeps its zeros.
        for (size_t i = 0; i < pixelBytes; ++i)
            line[i] = uint8_t(255 - line[i]);
    });
}

void CBitmap::Rotate(int code)
{
    // Any other code does nothing.
    if (IsEmpty() || code < 0 || code > 2)
        return;
    if (code != 1) {
        // Code 0 turns clockwise and code 2 anticlockwise, both written directly into a new block.
        turnQuarter(code == 0);
        return;
    }
    // The half turn works on a packed top-down copy, which the library turns in place; the rows
    // are then rebuilt from it.
    std::unique_ptr<unsigned char[]> rgb = topDownRGB();
    uint32_t width = uint32_t(Width());
    uint32_t height = uint32_t(Height());
    if (!ImgQuickRotateRGB(rgb.get(), width, height, uint32_t(code)))
        return;
    if (code != 1)
        std::swap(width, height);
    BitmapFromRGB(rgb.get(), CSize(int32_t(width), int32_t(height)));
}

// Straight from the old rows into the new, in tiles so that the column-wise
// reads stay in the cache, and in bands of tile rows on several threads: a
// large picture turns in one pass. The new rows are not cleared first: every
// pixel is written, and each row's padding zeroed.
void CBitmap::turnQuarter(bool clockwise)
{
    const int32_t width = Width();
    const int32_t height = Height();
    const size_t sourceStride = size_t(GetBytesNextLine(width, 24));
    // The old block stays alive until the function returns, because source points into it and
    // ImgRunBands joins every band before it returns.
    std::unique_ptr<unsigned char[]> oldBlock = std::move(m_block);
    const unsigned char *source = m_bits;
    m_header = nullptr;
    m_bits = nullptr;
    // The turned picture is height wide and width tall.
    if (!allocate(CSize(height, width), false)) {
        m_block = std::move(oldBlock);   // unchanged on failure
        // The pointers are rebuilt from the block's start, the same layout allocate uses.
        m_header = reinterpret_cast<BITMAPINFOHEADER *>(m_block.get());
        m_bits = m_block.get() + sizeof(BITMAPINFOHEADER);
        return;
    }
    const size_t targetStride = size_t(GetBytesNextLine(height, 24));
    constexpr int32_t Tile = 64;
    // Tiles are counted along the output's height, which is the old width: 130 rows make 3 tile
    // rows.
    const size_t tileRows = size_t(width + Tile - 1) / Tile;
    // A band spans enough tile rows to hold at least ImgMinBandBytes of output, and at least one
    // tile row.
    const size_t minimumTileRows = std::max<size_t>(1, ImgMinBandBytes / (Tile * targetStride));
    // Output pixel (x, y), top-down, comes from (y, height - 1 - x) turning
    // clockwise and from (width - 1 - y, x) turning anticlockwise.
    ImgRunBands(ImgSplitBands(tileRows, minimumTileRows), [&](size_t, size_t firstTileRow, size_t endTileRow) {
        // The picture's last tile row may be short, so both the band and the tile stop at width.
        const int32_t bandEnd = std::min(int32_t(endTileRow) * Tile, width);
        for (int32_t tileY = int32_t(firstTileRow) * Tile; tileY < bandEnd; tileY += Tile) {
            for (int32_t tileX = 0; tileX < height; tileX += Tile) {
                for (int32_t y = tileY; y < std::min(tileY + Tile, width); ++y) {
                    // Output row y, counted from the top, is stored at width - 1 - y because rows
                    // are kept bottom-up.
                    unsigned char *target = m_bits + size_t(width - 1 - y) * targetStride + size_t(tileX) * 3;
                    const int32_t sourceX = clockwise ? y : width - 1 - y;
                    for (int32_t x = tileX; x < std::min(tileX + Tile, height); ++x, target += 3) {
                        const int32_t sourceY = clockwise ? height - 1 - x : x;
                        // Source row sourceY, counted from the top, is likewise stored at height -
                        // 1 - sourceY.
                        const unsigned char *pixel =
                            source + size_t(height - 1 - sourceY) * sourceStride + size_t(sourceX) * 3;
                        target[0] = pixel[0];
                        target[1] = pixel[1];
                        target[2] = pixel[2];
                    }
                }
            }
            // Padding is zeroed per tile row by the band that owns those rows, so no two threads
            // write the same row.
            for (int32_t y = tileY; y < std::min(tileY + Tile, width); ++y)
                std::memset(m_bits + size_t(width - 1 - y) * targetStride + size_t(height) * 3, 0,
                            targetStride - size_t(height) * 3);
        }
    });
}

void CBitmap::Rotate(double angle, unsigned long background)
{
    if (IsEmpty())
        return;
    // The library works on a packed top-down RGB copy and answers a new global block with the
    // turned size.
    const std::unique_ptr<unsigned char[]> rgb = topDownRGB();
    uint32_t width = 0;
    uint32_t height = 0;
    HGLOBAL rotated = ImgRotateRGB(rgb.get(), uint32_t(Width()), uint32_t(Height()), angle, COLORREF(background),
                                   &width, &height);
    if (!rotated)
        return;
    // The rotated buffer is copied into new rows and then freed.
    BitmapFromRGB(static_cast<const unsigned char *>(GlobalLock(rotated)), CSize(int32_t(width), int32_t(height)));
    GlobalFree(rotated);
}

// In place on the padded rows: both filters treat every row and every
// channel alike, so the rows' order and the channels' make no difference.
void CBitmap::filter(int amount, bool (*apply)(const ImgRows &, uint32_t))
{
    // A negative amount does nothing.
    if (IsEmpty() || amount < 0)
        return;
    // The lock is held for the library call only, so blur and sharpen of different bitmaps never
    // run at the same time.
    CSingleLock lock(CProtectIS::CS);
    // The rows go to the library as they are stored: a pointer, the padded stride, and width and
    // height in pixels.
    apply({m_bits, size_t(GetBytesNextLine(Width(), 24)), uint32_t(Width()), uint32_t(Height())}, uint32_t(amount));
}

void CBitmap::Blur(int amount)
{
    filter(amount, ImgBlurRows);
}

void CBitmap::Sharpen(int amount)
{
    filter(amount, ImgSharpenRows);
}

// Row by row in place: every byte goes through the same table, whatever its
// channel or row.
void CBitmap::ApplyBrightnessContrast(double brightness, double contrast)
{
    if (IsEmpty())
        return;
    const uint32_t width = uint32_t(Width());
    // Each row is handed over as a one-row image of width pixels, so the padding bytes are never
    // touched and the bands run on separate threads.
    forEachRow([=](unsigned char *line) { ImgApplyBrightnessContrastToRGB(line, width, 1, brightness, contrast); });
}

bool CBitmap::WriteBMP(const CPath &path) const
{
    if (IsEmpty())
        return false;
    // biSizeImage already counts the padded rows.
    const DWORD imageBytes = m_header->biSizeImage;
    // The file header holds the BMP signature, the total file size, and the pixel data's start
    // right after the two headers, 14 + 40 = 54 bytes in.
    const BITMAPFILEHEADER fileHeader{0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + imageBytes),
                                      0, 0, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
    try {
        TSafeFileStream file(path.ToAnsiString(), TLinkPolicy::ReplaceLinks);
        file.WriteBuffer(&fileHeader, sizeof fileHeader);
        // Header and rows go out in one write because they are one block.
        file.WriteBuffer(m_block.get(), int32_t(sizeof(BITMAPINFOHEADER) + imageBytes));
        file.Commit();
        return true;
    } catch (const Exception &) {
        return false;
    }
}
