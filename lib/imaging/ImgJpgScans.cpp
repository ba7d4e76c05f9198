#include "ImgJpgScans.h"

#include <cstring>

namespace {

constexpr uint8_t MarkerStart = 0xFF;
constexpr uint8_t StartOfImage = 0xD8;
constexpr uint8_t EndOfImage = 0xD9;
constexpr uint8_t StartOfScan = 0xDA;
constexpr size_t MaxComponentsInScan = 4;

bool isRestart(uint8_t marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Markers that stand alone, or that may only appear inside scan data.
bool isOutOfPlace(uint8_t marker)
{
    return marker == 0x00 || marker == 0x01 || marker == StartOfImage || isRestart(marker);
}

// Where the scan data from position on ends: at the first FF that is neither
// a stuffed byte nor a restart marker. size when the file ends first.
size_t scanDataEnd(const uint8_t *file, size_t size, size_t position)
{
    while (position + 1 < size) {
        const void *found = std::memchr(file + position, MarkerStart, size - 1 - position);
        if (!found)
            return size;
        position = size_t(static_cast<const uint8_t *>(found) - file);
        const uint8_t next = file[position + 1];
        if (next != 0x00 && !isRestart(next))
            return position;
        position += 2;
    }
    return size;
}

// A scan header (after its length) that codes only unwanted components'
// AC coefficients. header holds length bytes, at least one.
bool isDroppable(const uint8_t *header, size_t length, const ImgJpgComponentIds &dcOnly, bool *wellFormed)
{
    const size_t count = header[0];
    *wellFormed = count >= 1 && count <= MaxComponentsInScan && length == 4 + 2 * count;
    if (!*wellFormed)
        return false;
    const uint8_t spectralStart = header[1 + 2 * count];
    if (spectralStart == 0)
        return false;
    for (size_t index = 0; index < count; ++index) {
        if (!dcOnly.test(header[1 + 2 * index]))
            return false;
    }
    return true;
}

// Walks the markers from the start of image to the end of image, calling
// keep(begin, end) for each run of bytes that stays, in order and never
// behind a byte still to be read. False when the layout is unexpected.
template <typename Keep>
bool walkScans(const uint8_t *file, size_t size, const ImgJpgComponentIds &dcOnly, Keep keep)
{
    if (size < 4 || file[0] != MarkerStart || file[1] != StartOfImage)
        return false;
    size_t runStart = 0;
    size_t position = 2;
    for (;;) {
        if (position >= size || file[position] != MarkerStart)
            return false;
        // Any number of FF may pad a marker.
        while (position + 1 < size && file[position + 1] == MarkerStart)
            ++position;
        if (position + 1 >= size)
            return false;
        const uint8_t marker = file[position + 1];
        if (marker == EndOfImage) {
            keep(runStart, position + 2);
            return true;
        }
        if (isOutOfPlace(marker) || size - position < 4)
            return false;
        // The length counts its own two bytes.
        const size_t length = size_t(file[position + 2]) << 8 | file[position + 3];
        if (length < 2 || length > size - position - 2)
            return false;
        const size_t segmentEnd = position + 2 + length;
        if (marker != StartOfScan) {
            position = segmentEnd;
            continue;
        }
        if (length < 3)
            return false;
        bool wellFormed = false;
        const bool droppable = isDroppable(file + position + 4, length - 2, dcOnly, &wellFormed);
        if (!wellFormed)
            return false;
        const size_t dataEnd = scanDataEnd(file, size, segmentEnd);
        if (dataEnd >= size)
            return false;
        if (droppable) {
            keep(runStart, position);
            runStart = dataEnd;
        }
        position = dataEnd;
    }
}

} // namespace

size_t ImgJpgDropAcScans(uint8_t *file, size_t size, const ImgJpgComponentIds &dcOnly)
{
    // Checked whole first, so a file that turns out unexpected is left as it was.
    if (!file || !walkScans(file, size, dcOnly, [](size_t, size_t) {}))
        return 0;
    size_t written = 0;
    walkScans(file, size, dcOnly, [&](size_t begin, size_t end) {
        std::memmove(file + written, file + begin, end - begin);
        written += end - begin;
    });
    return written;
}
