// The JPEG reader on arbitrary bytes: its size query with a read reduced in
// the DCT, then with a whole read, then with a whole read into rows of its
// caller's, as the viewer's bitmap takes them. The reduced read's output is
// small, so that what libjpeg allocates for the whole image shows before our
// own pixels do.

#include "ImgReaderFuzz.h"

#include <vector>

namespace {

HGLOBAL readReduced(HIMGSRC source, uint32_t *width, uint32_t *height)
{
    uint32_t fullWidth = 0, fullHeight = 0;
    return ImgReadJPGToRGBReduced(source, 1, 1, width, height, &fullWidth, &fullHeight);
}

// Bottom-up rows in a buffer of the reader's asking; answers no block.
HGLOBAL readIntoRows(HIMGSRC source, uint32_t *width, uint32_t *height)
{
    std::vector<uint8_t> rows;
    const ImgRowAllocator allocate = [&rows](uint32_t rowWidth, uint32_t rowCount) {
        const ptrdiff_t stride = ptrdiff_t(rowWidth) * 3;
        rows.resize(size_t(stride) * rowCount);
        return ImgRowTarget{rows.data() + (ptrdiff_t(rowCount) - 1) * stride, -stride};
    };
    ImgReadJPGToBGRRows(source, allocate, width, height);
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzImageReader(data, size, ImgGetJPGDims, readReduced);
    FuzzImageReader(data, size, ImgGetJPGDims, ImgReadJPGToRGB);
    return FuzzImageReader(data, size, ImgGetJPGDims, readIntoRows);
}
