/*
 * Reduces a bitmap to a compact gradient signature and compares two of them. The bitmap is
 * resampled to PixelsPerRow pixels per row, with a row count that keeps its aspect ratio. Each row
 * then becomes one byte whose bits record whether luminance rises between neighbouring pixels.
 * IsSimilar gives the share of differing bits as a percentage.
 */
#include "ImageSignature.h"

#include "ThumbBuild.h"

#include <lib/imaging/Bitmap.h>

#include <algorithm>
#include <bit>
#include <utility>

namespace {

int luminance(const uint8_t *rgb)
{
    // The weights expect red first, which is why FromBitmap swaps the channel order.
    return int(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]);
}

// Bit 7 for the first pair of pixels, bit 0 for the last.
uint8_t gradientByte(const uint8_t *row)
{
    uint8_t bits = 0;
    int previous = luminance(row);
    for (int x = 1; x < CImageSignature::PixelsPerRow; ++x) {
        const int current = luminance(row + x * 3);
        // Earlier pairs are shifted toward the high bits, and the cast keeps only the low 8 bits.
        bits = uint8_t(bits << 1 | (current > previous ? 1 : 0));
        previous = current;
    }
    return bits;
}

} // namespace

CImageSignature::CImageSignature(std::vector<uint8_t> rows) : m_rows(std::move(rows))
{
}

CImageSignature::~CImageSignature() = default;

std::unique_ptr<CImageSignature> CImageSignature::FromBitmap(const CBitmap &bitmap)
{
    // The bitmap's own size: a thumbnail may decode smaller than its record says.
    const int32_t width = bitmap.Width();
    const int32_t height = bitmap.Height();
    if (bitmap.IsEmpty() || width <= 0 || height <= 0)
        return nullptr;
    // The count is computed in 64 bits so height times PixelsPerRow cannot overflow. A 300 by 150
    // bitmap gets half as many rows as PixelsPerRow, and a very wide one still gets 1.
    const int32_t rowCount = int32_t(std::max<int64_t>(int64_t(height) * PixelsPerRow / width, 1));
    constexpr int RowBytes = PixelsPerRow * 3;
    std::vector<uint8_t> resampled(size_t(rowCount) * RowBytes);
    // The bitmap's rows are bottom-up blue, green, red: swapped and flipped to
    // top-down red, green, blue.
    ResampleRGB(bitmap.GetBits(), width, height, true, true, RowBytes, rowCount, PixelsPerRow, resampled.data(),
                CBitmap::GetBytesNextLine(width, 24));
    std::vector<uint8_t> rows(static_cast<size_t>(rowCount));
    for (int32_t row = 0; row < rowCount; ++row)
        rows[size_t(row)] = gradientByte(&resampled[size_t(row) * RowBytes]);
    return std::make_unique<CImageSignature>(std::move(rows));
}

bool CImageSignature::IsSimilar(const CImageSignature *other, int tolerance) const
{
    if (!other)
        return false;
    // Signatures of different heights are compared over the shorter one only.
    const size_t compared = std::min(m_rows.size(), other->m_rows.size());
    if (compared == 0)
        return false;
    int64_t differing = 0;
    for (size_t row = 0; row < compared; ++row)
        differing += std::popcount(unsigned(m_rows[row] ^ other->m_rows[row]));
    // For example, 4 rows give 32 bits; 3 differing bits give 3 * 100 / 32 = 9 in integer
    // division, so the signatures match when tolerance is at least 9.
    return differing * 100 / int64_t(compared * 8) <= tolerance;
}
