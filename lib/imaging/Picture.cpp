/*
 * Decodes image files into a 24-bit top-down RGB buffer, with one subclass per format that
 * supplies a dimension query, a reader and sometimes a writer, which the shared load, reduced-load
 * and save paths call. A load checks FileIsBad, opens a source, lets ReadImageFile set width and
 * height and return a global block, then takeBlock adopts that block as the buffer after checking
 * its size. SetBuffer frees either that block through m_block or a new[] array, so which one holds
 * the buffer decides how it is freed. Static helpers choose a subclass from file content,
 * extension or save-filter index, and build the dialog filter in the same order as SaveFormats.
 */
#include "Picture.h"

#include "Bitmap.h"
#include "ImgIO.h"
#include "ImgLib.h"
#include <lib/AviFile.h>
#include <lib/ProgressContext.h>
#include <platform/ProgramFolder.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

const char *const GifTiffEnablingFileName = "GifTiff.key";

namespace {

// The button-face colour of the system's colour table, behind rendered metafiles.
constexpr COLORREF ButtonFaceColour = 0xF0F0F0;
// The box a metafile is rendered into.
constexpr uint32_t MetafileBoxPixels = 256;

// One entry of the save dialog's filter. Filter, FilterIndexFromExt and ExtFromFilterIndex all
// index this table, while New(int) lists the same order by hand, so the two must change together.
struct SaveFormat
{
    const char *name;        // the filter's text before the pattern
    const char *extension;   // with its dot
};

// In filter order, from index 1.
constexpr std::array<SaveFormat, 6> SaveFormats = {{
    {"Windows Bitmap", ".bmp"},
    {"JPEG - JFIF compliant", ".jpg"},
    {"Portable Network Graphics", ".png"},
    {"Targa", ".tga"},
    {"PCX", ".pcx"},
    {"Enhanced Windows Meta File", ".emf"},
}};
// One past the six save formats: the filter's All Files entry, present when Filter is called with
// noAllFiles false.
constexpr int AllFilesFilterIndex = 7;

// Checked afresh on each call, so adding or removing the file takes effect without a restart.
bool gifTiffEnabled()
{
    return CPath(CString::MakeFullPath(ProgramFolder().c_str(), GifTiffEnablingFileName)).GetFileExists();
}

bool extensionIs(const CString &ext, const char *wanted)
{
    return ext.CompareNoCase(wanted) == 0;
}

} // namespace

CPicture::~CPicture()
{
    // Frees whichever storage holds the buffer, global block or new[] array.
    SetBuffer(nullptr);
}

bool CPicture::GetDimensions(const CPath &path)
{
    // Wraps the source query in an open and close, so a kind that overrides only the source
    // overload still answers for a path.
    HIMGSRC source = ImgOpenFileSource(path.c_str());
    if (!source)
        return false;
    const bool answer = GetDimensions(source);
    ImgCloseSource(source);
    return answer;
}

bool CPicture::GetDimensions(HIMGSRC)
{
    // The base kind knows no format: no size here, no decode below, no writer after that.
    return false;
}

HGLOBAL CPicture::ReadImageFile(HIMGSRC)
{
    return nullptr;
}

uint32_t CPicture::WriteImageFile(HIMGDEST) const
{
    return 0;
}

bool CPicture::FileIsBad(const CPath &path)
{
    return !path.GetFileExists();
}

// Relies on the reader having already set width and height: a 640 x 480 image needs 921,600 bytes,
// and a smaller block is freed rather than read past.
bool CPicture::takeBlock(HGLOBAL block)
{
    SetBuffer(nullptr);
    const uint64_t bytes = bufferBytes();
    if (bytes == 0 || GlobalSize(block) < bytes) {
        GlobalFree(block);
        return false;
    }
    // The block stays the buffer's storage; m_block records it so SetBuffer frees it by handle,
    // not with delete[].
    buffer = static_cast<unsigned char *>(GlobalLock(block));
    m_block = block;
    return true;
}

bool CPicture::LoadFromFile(const CPath &path, TProgressContext &)
{
    SetBuffer(nullptr);
    if (FileIsBad(path))
        return false;
    HIMGSRC source = ImgOpenFileSource(path.c_str());
    if (!source)
        return false;
    HGLOBAL block = ReadImageFile(source);
    ImgCloseSource(source);
    // A short block is freed by takeBlock and leaves buffer null, so the check below catches both
    // a failed read and a rejected block.
    if (block)
        takeBlock(block);
    if (!buffer)
        return false;
    // Only for the bits: the buffer was made for the decoded size, whatever
    // the file says now.
    const uint32_t decodedWidth = width;
    const uint32_t decodedHeight = height;
    // Its result is ignored: a failed query still leaves the load a success, with bits as the
    // query left them.
    GetDimensions(path);
    width = decodedWidth;
    height = decodedHeight;
    return true;
}

bool CPicture::LoadIntoBitmap(const CPath &path, CBitmap &bitmap, const std::atomic<bool> *stop)
{
    // Cleared first so every false answer leaves the bitmap empty.
    bitmap.DeleteBuffers();
    // Stop is looked at only here; once decoding starts these kinds run to the end.
    if (stop && *stop)
        return false;
    TProgressContext progress;
    try {
        if (LoadFromFile(path, progress))
            bitmap.BitmapFromRGB(buffer, CSize(int(width), int(height)));
    } catch (const std::bad_alloc &) {
        // too large to allocate: not loaded
    }
    // The bitmap now holds its own pixels, so the buffer is freed whether or not the copy worked.
    SetBuffer(nullptr);
    // Success is judged by the bitmap, so a failed conversion also answers false.
    return !bitmap.IsEmpty();
}

bool CPicture::LoadReducedFromFile(const CPath &path, const WantedSize &, TProgressContext &progress)
{
    const bool loaded = LoadFromFile(path, progress);
    // No reduction here: the full size is the buffer's size, or 0 by 0 after a failure.
    fullWidth = loaded ? width : 0;
    fullHeight = loaded ? height : 0;
    return loaded;
}

bool CPicture::loadReduced(const CPath &path, const WantedSize &wanted, ReducedReader read)
{
    SetBuffer(nullptr);
    // Reset first so any early return leaves a 0 by 0 full size.
    fullWidth = 0;
    fullHeight = 0;
    if (FileIsBad(path))
        return false;
    HIMGSRC source = ImgOpenFileSource(path.c_str());
    if (!source)
        return false;
    HGLOBAL block = nullptr;
    // The query sets the bits, and the image's size that the wanted size depends on.
    if (GetDimensions(source) && ImgSeek(source, 0, 0)) {
        const CSize size = wanted(width, height);
        // Negative wanted sizes become 0. The reader sets width and height to the reduced buffer
        // and the full size to the image's own.
        block = read(source, uint32_t(std::max(size.cx, 0)), uint32_t(std::max(size.cy, 0)), &width, &height,
                     &fullWidth, &fullHeight);
    }
    ImgCloseSource(source);
    if (!block)
        return false;
    // Checked against the reduced width and height the reader just set.
    return takeBlock(block);
}

bool CPicture::SaveToFile(const CPath &path, TProgressContext &) const
{
    // Tested before the destination is opened, so a refused save touches no file.
    if (!canSave() || !buffer || bufferBytes() == 0)
        return false;
    HIMGDEST destination = ImgOpenFileDest(path.c_str());
    if (!destination)
        return false;
    const uint32_t written = WriteImageFile(destination);
    // Puts the file in place only after a write that succeeded.
    const bool closed = ImgCloseDest(destination);
    // The destination is closed even after a failed write; a zero byte count still fails the save.
    return written != 0 && closed;
}

CPicture *CPicture::New(const CPath &path)
{
    // Codes 0 and 8 get no picture. GIF and TIFF pictures are made even without the enabling file;
    // their FileIsBad then refuses every load.
    switch (GuessPictureType(path)) {
    case ptBMP: return new CPictureBMP;
    case ptGIF: return new CPictureGIF;
    case ptTGA: return new CPictureTGA;
    case ptJPG: return new CPictureJPG;
    case ptPNG: return new CPicturePNG;
    case ptPCX: return new CPicturePCX;
    case ptTIF: return new CPictureTIF;
    case ptEMF: return new CPictureEMF;
    case ptAVI: return new CPictureAVI;
    default: return nullptr;
    }
}

CPicture *CPicture::New(int filterIndex)
{
    switch (filterIndex) {
    case 1: return new CPictureBMP;
    case 2: return new CPictureJPG;
    case 3: return new CPicturePNG;
    case 4: return new CPictureTGA;
    case 5: return new CPicturePCX;
    case 6: return new CPictureEMF;
    default: return nullptr;
    }
}

int CPicture::GuessPictureType(const CPath &path)
{
    // Indexed by the library's guess code, so a guess of 3 gives ptJPG; a guess past the end stays
    // unknown.
    static constexpr std::array<int, 9> FromContentGuess = {ptUnknown, ptBMP, ptGIF, ptJPG, ptPNG,
                                                            ptPCX,     ptTIF, ptWMF, ptEMF};
    int type = ptUnknown;
    if (HIMGSRC source = ImgOpenFileSource(path.c_str())) {
        const uint32_t guess = ImgGuessFileType(source);
        ImgCloseSource(source);
        if (guess < FromContentGuess.size())
            type = FromContentGuess[guess];
    }
    // Content wins: a .tga file whose content is guessed as BMP loads as BMP, and the extension is
    // used only when content gives nothing or the file cannot be opened.
    if (type != ptUnknown)
        return type;
    const CString ext = path.GetExtPart();
    if (extensionIs(ext, ".tga"))
        return ptTGA;
    if (extensionIs(ext, ".avi"))
        return ptAVI;
    if (extensionIs(ext, ".jpg") || extensionIs(ext, ".jpeg"))
        return ptJPG;
    return ptUnknown;
}

bool CPicture::CanLoad(const CPath &path)
{
    const int type = GuessPictureType(path);
    // GIF and TIFF count as loadable only while the enabling file is present.
    if (type == ptGIF || type == ptTIF)
        return gifTiffEnabled();
    return type != ptUnknown;
}

CString CPicture::Filter(bool noAllFiles)
{
    CString filter;
    for (const SaveFormat &format : SaveFormats) {
        const char *pattern = format.extension;
        // Each format adds text, pattern and bars, for example "Windows Bitmap (*.bmp)|*.bmp|".
        filter += format.name;
        filter += " (*";
        filter += pattern;
        filter += ")|*";
        filter += pattern;
        filter += "|";
    }
    if (!noAllFiles)
        filter += "All Files (*.*)|*.*|";
    // A second bar ends the whole filter string.
    filter += "|";
    return filter;
}

int CPicture::FilterIndexFromExt(const CString &ext)
{
    // The table holds only .jpg, so the other JPEG spellings are matched first and given index 2.
    if (extensionIs(ext, ".jpeg") || extensionIs(ext, ".jif"))
        return 2;
    for (size_t i = 0; i < SaveFormats.size(); ++i) {
        if (extensionIs(ext, SaveFormats[i].extension))
            return int(i) + 1;
    }
    return AllFilesFilterIndex;
}

CString CPicture::ExtFromFilterIndex(int filterIndex)
{
    if (filterIndex < 1 || filterIndex > int(SaveFormats.size()))
        return CString();
    // Indices count from 1, so 3 gives ".png", dot included.
    return CString(SaveFormats[size_t(filterIndex) - 1].extension);
}

COLORREF CPicture::GetPixel(unsigned x, unsigned y) const
{
    if (!buffer || x >= width || y >= height)
        return 0;
    // Computed in 64 bits so a large image's offset cannot wrap; with width 100, pixel (2, 1)
    // starts at byte 306.
    const unsigned char *pixel = buffer + (uint64_t(y) * width + x) * 3;
    return COLORREF(pixel[0]) | COLORREF(pixel[1]) << 8 | COLORREF(pixel[2]) << 16;
}

COLORREF CPicture::GetAverageColour() const
{
    // A null buffer counts as no pixels, whatever width and height say.
    const uint64_t pixelCount = buffer ? uint64_t(width) * height : 0;
    uint64_t sum[3] = {0, 0, 0};
    for (uint64_t i = 0; i < pixelCount; ++i) {
        for (int channel = 0; channel < 3; ++channel)
            sum[channel] += buffer[i * 3 + channel];
    }
    // At least 1 so an empty picture divides 0 by 1 and answers black; otherwise each mean rounds
    // down, so red values 10 and 15 give 12.
    const uint64_t divisor = std::max<uint64_t>(pixelCount, 1);
    return COLORREF(sum[0] / divisor) | COLORREF(sum[1] / divisor) << 8 | COLORREF(sum[2] / divisor) << 16;
}

void CPicture::SetBuffer(unsigned char *rgb)
{
    // GlobalFree answers null on success, so m_block is cleared and the next call deletes a new[]
    // buffer instead.
    if (m_block)
        m_block = GlobalFree(m_block);
    else
        delete[] buffer;
    buffer = rgb;
}

// Windows Bitmap

bool CPictureBMP::GetDimensions(HIMGSRC source)
{
    return ImgGetBMPDims(source, &width, &height, &bits) != 0;
}

HGLOBAL CPictureBMP::ReadImageFile(HIMGSRC source)
{
    return ImgReadBMPToRGB(source, &width, &height);
}

uint32_t CPictureBMP::WriteImageFile(HIMGDEST destination) const
{
    return ImgWriteRGBToBMP(destination, buffer, width, height);
}

// GIF

bool CPictureGIF::GetDimensions(HIMGSRC source)
{
    // The header query supplies only the bit depth; width and height come from the full decode
    // below.
    uint32_t queriedBits = 0;
    uint32_t queriedWidth = 0;
    uint32_t queriedHeight = 0;
    ImgGetGIFDims(source, &queriedWidth, &queriedHeight, &queriedBits);
    // A query that reports no depth keeps the earlier bits.
    if (queriedBits > 0)
        bits = queriedBits;
    // A file that does not decode has no size, whatever its header says.
    if (!ImgSeek(source, 0, 0))
        return false;
    HGLOBAL block = ReadImageFile(source);
    if (!block)
        return false;
    // Only the size the decode set is kept; its pixels are discarded.
    GlobalFree(block);
    return true;
}

HGLOBAL CPictureGIF::ReadImageFile(HIMGSRC source)
{
    return ImgReadGIFToRGB(source, &width, &height);
}

bool CPictureGIF::FileIsBad(const CPath &path)
{
    // A missing enabling file makes the file count as bad, so every load path refuses it.
    return CPicture::FileIsBad(path) || !gifTiffEnabled();
}

// Targa

bool CPictureTGA::GetDimensions(HIMGSRC source)
{
    return ImgGetTGADims(source, &width, &height, &bits) != 0;
}

HGLOBAL CPictureTGA::ReadImageFile(HIMGSRC source)
{
    return ImgReadTGAToRGB(source, &width, &height);
}

uint32_t CPictureTGA::WriteImageFile(HIMGDEST destination) const
{
    return ImgWriteRGBToTGA(destination, buffer, width, height);
}

// JPEG

bool CPictureJPG::GetDimensions(HIMGSRC source)
{
    uint32_t unused = 0;
    if (!ImgGetJPGDims(source, &width, &height, &unused))
        return false;
    // The bit count the query reports is discarded and 24 recorded.
    bits = 24;
    return true;
}

HGLOBAL CPictureJPG::ReadImageFile(HIMGSRC source)
{
    return ImgReadJPGToRGB(source, &width, &height);
}

uint32_t CPictureJPG::WriteImageFile(HIMGDEST destination) const
{
    return ImgWriteRGBToJPG(destination, buffer, width, height, quality, progressive ? 1 : 0);
}

namespace {

// A file source that reads nothing more once stop is set: its reader then
// fails as on a file cut short, rather than decode what nobody wants.
class StoppableSource : public ImgSourceObject
{
public:
    // Owns the wrapped source and closes it on destruction. The atomic is held by reference, so it
    // must outlive the wrapper.
    StoppableSource(HIMGSRC source, const std::atomic<bool> &stop) : m_source(source), m_stop(stop) {}
    ~StoppableSource() override { ImgCloseSource(m_source); }
    // Answering 0 bytes once stop is set makes the decoder see a truncated file; seeking and sizes
    // still pass through.
    size_t read(void *buffer, size_t count) override { return m_stop ? 0 : m_source->read(buffer, count); }
    bool seek(uint64_t position) override { return m_source->seek(position); }
    uint64_t position() const override { return m_source->position(); }
    uint64_t size() const override { return m_source->size(); }

private:
    HIMGSRC m_source;   // owned
    const std::atomic<bool> &m_stop;
};

} // namespace

// The rows go bottom-up into the bitmap in its own byte order: a photograph
// is neither copied nor converted after its decode.
bool CPictureJPG::LoadIntoBitmap(const CPath &path, CBitmap &bitmap, const std::atomic<bool> *stop)
{
    SetBuffer(nullptr);
    bitmap.DeleteBuffers();
    if (FileIsBad(path))
        return false;
    HIMGSRC source = ImgOpenFileSource(path.c_str());
    // Wrapped only when a stop flag was given.
    if (source && stop)
        source = new StoppableSource(source, *stop);
    if (!source)
        return false;
    // Called by the reader once the image's size is known. Allocation failure answers an empty
    // target instead of raising through the decoder.
    const ImgRowAllocator rows = [&bitmap](uint32_t rowWidth, uint32_t rowCount) {
        try {
            if (!bitmap.PrepareForPixels(CSize(int(rowWidth), int(rowCount))))
                return ImgRowTarget();
        } catch (const std::bad_alloc &) {
            return ImgRowTarget();   // too large to allocate: not loaded
        }
        const ptrdiff_t stride = CBitmap::GetBytesNextLine(int(rowWidth), 24);
        // Starts at the last bitmap row and steps back one stride, so the first decoded row, the
        // image's top, lands at the bottom of the bottom-up bitmap.
        return ImgRowTarget{bitmap.GetBits() + (ptrdiff_t(rowCount) - 1) * stride, -stride};
    };
    const bool loaded = ImgReadJPGToBGRRows(source, rows, &width, &height) != 0;
    ImgCloseSource(source);
    if (!loaded) {
        // A stop or decode error may leave a prepared, half-filled bitmap; it is cleared so
        // failure means empty.
        bitmap.DeleteBuffers();
        return false;
    }
    bits = 24;
    return true;
}

bool CPictureJPG::LoadReducedFromFile(const CPath &path, const WantedSize &wanted, TProgressContext &)
{
    // The shared reduced path with the JPEG reader that decodes at a reduced size.
    return loadReduced(path, wanted, ImgReadJPGToRGBReduced);
}

// PNG

bool CPicturePNG::GetDimensions(HIMGSRC source)
{
    return ImgGetPNGDims(source, &width, &height, &bits) != 0;
}

HGLOBAL CPicturePNG::ReadImageFile(HIMGSRC source)
{
    return ImgReadPNGToRGB(source, &width, &height);
}

uint32_t CPicturePNG::WriteImageFile(HIMGDEST destination) const
{
    return ImgWriteRGBToPNG(destination, buffer, width, height, 0, 0);
}

// PCX

bool CPicturePCX::GetDimensions(HIMGSRC source)
{
    return ImgGetPCXDims(source, &width, &height, &bits) != 0;
}

HGLOBAL CPicturePCX::ReadImageFile(HIMGSRC source)
{
    return ImgReadPCXToRGB(source, &width, &height);
}

uint32_t CPicturePCX::WriteImageFile(HIMGDEST destination) const
{
    return ImgWriteRGBToPCX(destination, buffer, width, height);
}

// TIFF

bool CPictureTIF::GetDimensions(HIMGSRC source)
{
    return ImgGetTIFFDims(source, &width, &height, &bits) != 0;
}

HGLOBAL CPictureTIF::ReadImageFile(HIMGSRC source)
{
    return ImgReadTIFFToRGB(source, &width, &height);
}

bool CPictureTIF::FileIsBad(const CPath &path)
{
    // A missing enabling file makes the file count as bad, so every load path refuses it.
    return CPicture::FileIsBad(path) || !gifTiffEnabled();
}

bool CPictureTIF::LoadReducedFromFile(const CPath &path, const WantedSize &wanted, TProgressContext &)
{
    // The shared reduced path with the TIFF reader that decodes at a reduced size.
    return loadReduced(path, wanted, ImgReadTIFFToRGBReduced);
}

// Enhanced metafile

bool CPictureEMF::GetDimensions(const CPath &path)
{
    // Width and height go in as the box and come back as the rendered size, so the size is known
    // only by rendering the whole metafile.
    width = MetafileBoxPixels;
    height = MetafileBoxPixels;
    HGLOBAL block = ImgReadMetafileToRGB(path.c_str(), &width, &height, ButtonFaceColour);
    if (!block)
        return false;
    GlobalFree(block);
    return true;
}

bool CPictureEMF::LoadFromFile(const CPath &path, TProgressContext &)
{
    SetBuffer(nullptr);
    // Reset on each load because the previous render overwrote width and height with its result.
    width = MetafileBoxPixels;
    height = MetafileBoxPixels;
    // Reads the path itself, skipping FileIsBad and the source layer; the button-face colour fills
    // the box behind the drawing.
    HGLOBAL block = ImgReadMetafileToRGB(path.c_str(), &width, &height, ButtonFaceColour);
    if (!block)
        return false;
    return takeBlock(block);
}

uint32_t CPictureEMF::WriteImageFile(HIMGDEST destination) const
{
    return ImgWriteRGBToEMF(destination, buffer, width, height);
}

// AVI

bool CPictureAVI::GetDimensions(const CPath &path)
{
    CAviFile avi;
    if (avi.OpenRead(path) != aviSuccess)
        return false;
    BITMAPINFOHEADER header{};
    // Frame 0's header gives the size; a non-positive width is refused.
    if (avi.GetFrameInfo(0, &header) != aviSuccess || header.biWidth <= 0)
        return false;
    width = uint32_t(header.biWidth);
    // A negative height marks a top-down frame, so its magnitude is the row count.
    height = uint32_t(std::abs(int64_t(header.biHeight)));
    bits = header.biBitCount;
    return true;
}

bool CPictureAVI::LoadFromFile(const CPath &path, TProgressContext &)
{
    SetBuffer(nullptr);
    CAviFile avi;
    if (avi.OpenRead(path) != aviSuccess)
        return false;
    unsigned char *rgb = nullptr;
    unsigned frameWidth = 0;
    unsigned frameHeight = 0;
    unsigned frameBits = 0;
    // Succeeds only when the frame read reports success and actually hands back pixels.
    const bool read = avi.ReadFrame(0, rgb, frameWidth, frameHeight, frameBits) == aviSuccess && rgb;
    avi.Close();
    if (!read)
        return false;
    width = frameWidth;
    height = frameHeight;
    bits = frameBits;
    // The frame's array becomes the buffer. m_block is null after the SetBuffer(nullptr) above, so
    // it will later be freed with delete[].
    SetBuffer(rgb);
    return true;
}
