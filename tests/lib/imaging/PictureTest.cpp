/*
 * Tests CPicture's format guessing, its two factories, the mapping between save filter indexes and
 * extensions, save and load round trips, and how loads and saves fail. Each fixture file is
 * written into the test host folder and handed to CPicture through the Windows-style path that
 * pathOf makes, while hostOf names the same file for direct reading, writing and removal.
 * Detection fixtures are usually real encoder output, made by saving a small picture with a
 * writable kind through savedBytes. GIF and TIFF loading depends on the enabling file that
 * enableGifTiff writes, so tests that need those kinds call it before loading.
 */
#include <lib/imaging/Picture.h>

#include "../../DriveMapLines.h"
#include "../../TestSupport.h"
#include "../AviTestSupport.h"
#include "CodecTestSupport.h"

#include <lib/ProgressContext.h>
#include <lib/imaging/Bitmap.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

namespace {

// Passes the name through UTF-8 on both sides, so non-ASCII names such as the CJK name in
// SavesUnderTheLongestNames reach CPath intact.
CPath pathOf(const std::string &name)
{
    return CPath(TestWindowsPath(QString::fromStdString(name)).toUtf8().constData());
}

// The host filesystem path of the file that pathOf(name) addresses, used for direct reads, writes
// and removal.
std::string hostOf(const std::string &name)
{
    return TestHostFolder() + "/" + name;
}

// Lists only the entries directly in the folder, not recursively; tests compare the set before and
// after a save to show that no temporary or extra file was left behind.
std::set<std::string> namesIn(const std::string &hostFolder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(hostFolder))
        names.insert(entry.path().filename().string());
    return names;
}

// Gives the picture a copy of image as its buffer.
void fill(CPicture &picture, const RgbImage &image)
{
    // The array is not freed here; it is passed to SetBuffer. image.rgb is expected to hold width
    // * height * 3 bytes.
    auto *rgb = new unsigned char[image.rgb.size()];
    std::copy(image.rgb.begin(), image.rgb.end(), rgb);
    picture.SetBuffer(rgb);
    picture.width = image.width;
    picture.height = image.height;
}

// Reads width * height * 3 bytes, computing the product in 64 bits so that large pictures cannot
// overflow it; for example, 37 x 21 gives 2331 bytes. A picture with no buffer gives an empty
// vector.
Bytes pixelsOf(const CPicture &picture)
{
    if (!picture.buffer)
        return {};
    return Bytes(picture.buffer, picture.buffer + uint64_t(picture.width) * picture.height * 3);
}

// The bytes of a small picture saved by the kind of the filter index.
QByteArray savedBytes(int filterIndex)
{
    // Saves a 12 x 8 gradient under "fixture" plus the extension of the filter index, for example
    // "fixture.emf" for index 6, then reads the bytes back and removes the file.
    TProgressContext progress;
    std::unique_ptr<CPicture> picture(CPicture::New(filterIndex));
    fill(*picture, GradientImage(12, 8));
    const std::string name = "fixture" + std::string(CPicture::ExtFromFilterIndex(filterIndex).c_str());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(picture->SaveToFile(pathOf(name), progress));
    const QByteArray bytes = ReadHostFile(hostOf(name));
    std::filesystem::remove(hostOf(name));
    return bytes;
}

// The classic one-pixel GIF: a red pixel, two colours in the global table.
const QByteArray RedPixelGif = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                                          35);
const QByteArray TiffHeader = QByteArray("II\x2A\x00\x08\x00\x00\x00\x00\x00\x00\x00", 12);
const QByteArray PlaceableWmfHeader = QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0');

// The file is written empty, so only its presence can matter.
void enableGifTiff()
{
    WriteHostFile(TestHostFolder() + "/Program/" + GifTiffEnablingFileName, "");
}

} // namespace

// Content wins over extension: JPEG bytes named photo.bmp are guessed as JPEG. Targa is recognised
// only with a .tga extension in either case, AVI and JPEG by extension alone even when the content
// is not a picture, and text with a .txt extension or no extension is unknown.
TEST(CPicture, GuessPictureTypeTakesContentFirstThenExtension)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int type;
    };
    const QByteArray jpeg = savedBytes(2);
    // Kept in a variable because the same Targa bytes are reused under four names.
    const QByteArray targa = savedBytes(4);
    const Case cases[] = {
        {"photo.bmp", jpeg, ptJPG},
        {"photo.png", savedBytes(1), ptBMP},
        {"picture.png", savedBytes(3), ptPNG},
        {"picture.pcx", savedBytes(5), ptPCX},
        {"drawing.emf", savedBytes(6), ptEMF},
        {"drawing.wmf", PlaceableWmfHeader, ptWMF},
        {"anim.gif", RedPixelGif, ptGIF},
        {"scan.tif", TiffHeader, ptTIF},
        {"targa.tga", targa, ptTGA},
        {"targa.TGA", targa, ptTGA},
        {"targa.bin", targa, ptUnknown},
        {"targa.bmp", targa, ptUnknown},
        {"movie.avi", "RIFF", ptAVI},
        {"movie.AVI", "anything", ptAVI},
        {"text.jpg", "not a picture", ptJPG},
        {"text.JPEG", "not a picture", ptJPG},
        {"text.txt", "not a picture", ptUnknown},
        {"empty", "", ptUnknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its file and removes it again, so one case's file never affects the
        // next.
        WriteHostFile(hostOf(c.name), c.bytes);
        EXPECT_EQ(CPicture::GuessPictureType(pathOf(c.name)), c.type);
        std::filesystem::remove(hostOf(c.name));
    }
    // A missing file has only its extension to go by.
    EXPECT_EQ(CPicture::GuessPictureType(pathOf("gone.tga")), ptTGA);
    // PNG, unlike Targa, has no fallback on the extension alone, so a missing .png is unknown.
    EXPECT_EQ(CPicture::GuessPictureType(pathOf("gone.png")), ptUnknown);
}

// New(path) picks the class from the guessed type. WMF content gets no picture even though
// GuessPictureType reports ptWMF for it, and unrecognised text gets none either.
TEST(CPicture, NewMakesTheKindOfTheGuess)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const std::type_info *kind;   // null: no picture
    };
    const Case cases[] = {
        {"photo.bmp", savedBytes(2), &typeid(CPictureJPG)},
        {"photo.jpg", savedBytes(1), &typeid(CPictureBMP)},
        {"picture.png", savedBytes(3), &typeid(CPicturePNG)},
        {"picture.pcx", savedBytes(5), &typeid(CPicturePCX)},
        {"targa.tga", savedBytes(4), &typeid(CPictureTGA)},
        {"drawing.emf", savedBytes(6), &typeid(CPictureEMF)},
        {"anim.gif", RedPixelGif, &typeid(CPictureGIF)},
        {"scan.tif", TiffHeader, &typeid(CPictureTIF)},
        {"movie.avi", "RIFF", &typeid(CPictureAVI)},
        {"drawing.wmf", PlaceableWmfHeader, nullptr},
        {"text.txt", "not a picture", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteHostFile(hostOf(c.name), c.bytes);
        std::unique_ptr<CPicture> picture(CPicture::New(pathOf(c.name)));
        if (!c.kind) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        // typeid of a dereferenced polymorphic object gives its dynamic type, so this checks the
        // exact class rather than just a CPicture.
        EXPECT_EQ(typeid(*picture), *c.kind);
    }
}

// GIF and TIFF become loadable only once the enabling file exists; the other kinds answer the same
// before and after it. WMF is loadable here even though New(path) makes no picture for it.
TEST(CPicture, CanLoadOffersGifAndTiffOnlyWithTheEnablingFile)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool withoutEnabling;
        bool withEnabling;
    };
    const Case cases[] = {
        {"anim.gif", RedPixelGif, false, true},
        {"scan.tif", TiffHeader, false, true},
        {"picture.png", savedBytes(3), true, true},
        {"drawing.wmf", PlaceableWmfHeader, true, true},
        {"movie.avi", "RIFF", true, true},
        {"text.txt", "not a picture", false, false},
    };
    // All files are written before either pass, so both passes query the same files.
    for (const Case &c : cases)
        WriteHostFile(hostOf(c.name), c.bytes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPicture::CanLoad(pathOf(c.name)), c.withoutEnabling);
    }
    // Once written, the enabling file stays in place for the rest of this test.
    enableGifTiff();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPicture::CanLoad(pathOf(c.name)), c.withEnabling);
    }
}

// FilterIndexFromExt wants the leading dot and an exact match ignoring case; any other extension,
// including gif, tif, wmf, an empty one or ".bmpx", gives 7.
TEST(CPicture, FilterIndexesAndExtensions)
{
    const std::pair<const char *, int> fromExt[] = {
        {".bmp", 1}, {".BMP", 1}, {".jpg", 2}, {".jpeg", 2}, {".JPEG", 2}, {".jif", 2}, {".png", 3},
        {".tga", 4}, {".pcx", 5}, {".Pcx", 5}, {".emf", 6}, {".gif", 7}, {".tif", 7}, {".wmf", 7},
        {"bmp", 7},  {"", 7},     {".bmpx", 7},
    };
    for (const auto &[ext, index] : fromExt) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(CPicture::FilterIndexFromExt(ext), index);
    }
    // Indexes outside 1 to 6 give an empty extension.
    const std::pair<int, const char *> toExt[] = {
        {-1, ""}, {0, ""}, {1, ".bmp"}, {2, ".jpg"}, {3, ".png"}, {4, ".tga"}, {5, ".pcx"}, {6, ".emf"}, {7, ""}, {8, ""},
    };
    for (const auto &[index, ext] : toExt) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(CPicture::ExtFromFilterIndex(index).c_str(), ext);
        // Round trip: each index with an extension maps back to itself, and each empty extension
        // maps to 7; for example, 0 gives "" and then 7.
        EXPECT_EQ(CPicture::FilterIndexFromExt(CPicture::ExtFromFilterIndex(index)), *ext ? index : 7);
    }
}

// Only indexes 1 to 6 make a picture, and each one it makes can save; 0 and 7 make none.
TEST(CPicture, NewFromFilterIndexMakesTheSaveFormats)
{
    const std::pair<int, const std::type_info *> cases[] = {
        {0, nullptr},
        {1, &typeid(CPictureBMP)},
        {2, &typeid(CPictureJPG)},
        {3, &typeid(CPicturePNG)},
        {4, &typeid(CPictureTGA)},
        {5, &typeid(CPicturePCX)},
        {6, &typeid(CPictureEMF)},
        {7, nullptr},
    };
    for (const auto &[index, kind] : cases) {
        SCOPED_TRACE(index);
        std::unique_ptr<CPicture> picture(CPicture::New(index));
        if (!kind) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(typeid(*picture), *kind);
        EXPECT_TRUE(picture->canSave());
    }
}

// The six save formats appear in filter index order. The save filter ends with one extra "|", and
// the open filter adds an All Files entry and "||".
TEST(CPicture, FilterText)
{
    const std::string formats = "Windows Bitmap (*.bmp)|*.bmp|JPEG - JFIF compliant (*.jpg)|*.jpg|"
                                "Portable Network Graphics (*.png)|*.png|Targa (*.tga)|*.tga|PCX (*.pcx)|*.pcx|"
                                "Enhanced Windows Meta File (*.emf)|*.emf|";
    EXPECT_EQ(std::string(CPicture::Filter(true).c_str()), formats + "|");
    EXPECT_EQ(std::string(CPicture::Filter(false).c_str()), formats + "All Files (*.*)|*.*||");
}

// The lossless kinds use noise so that any changed byte shows, while JPEG uses a gradient and is
// allowed a mean error below 4. Every kind loads back at 24 bits.
TEST(CPicture, EachWritableKindSavesAndLoadsBack)
{
    struct Case
    {
        int filterIndex;
        int type;
        bool lossless;
        uint32_t bits;
    };
    const Case cases[] = {
        {1, ptBMP, true, 24},
        {2, ptJPG, false, 24},
        {3, ptPNG, true, 24},
        {4, ptTGA, true, 24},
        {5, ptPCX, true, 24},
    };
    TProgressContext progress;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filterIndex);
        const RgbImage image = c.lossless ? NoiseImage(37, 21) : GradientImage(37, 21);
        const CPath path = pathOf("saved" + std::string(CPicture::ExtFromFilterIndex(c.filterIndex).c_str()));
        std::unique_ptr<CPicture> saved(CPicture::New(c.filterIndex));
        fill(*saved, image);
        ASSERT_TRUE(saved->SaveToFile(path, progress));
        EXPECT_EQ(CPicture::GuessPictureType(path), c.type);

        // GetDimensions reports the size without decoding, so the measured picture keeps a null
        // buffer.
        std::unique_ptr<CPicture> measured(CPicture::New(path));
        ASSERT_NE(measured, nullptr);
        ASSERT_TRUE(measured->GetDimensions(path));
        EXPECT_EQ(measured->width, image.width);
        EXPECT_EQ(measured->height, image.height);
        EXPECT_EQ(measured->buffer, nullptr);

        std::unique_ptr<CPicture> loaded(CPicture::New(path));
        ASSERT_TRUE(loaded->LoadFromFile(path, progress));
        ASSERT_EQ(loaded->width, image.width);
        ASSERT_EQ(loaded->height, image.height);
        EXPECT_EQ(loaded->bits, c.bits);
        if (c.lossless)
            EXPECT_EQ(pixelsOf(*loaded), image.rgb);
        else
            EXPECT_LT(MeanError(pixelsOf(*loaded), image.rgb), 4.0);
    }
}

// A 64 x 32 metafile renders into a 256-pixel box keeping its 2:1 shape, so 256 x 128. The centre
// pixel reads back as 0x0000FF, with red in the low byte as in a Windows COLORREF.
TEST(CPicture, MetafileSavesAndRendersBack)
{
    TProgressContext progress;
    CPictureEMF saved;
    RgbImage red{64, 32, Bytes(64 * 32 * 3, 0)};
    // The first byte of each pixel is red, so setting every third byte from 0 makes the whole
    // image pure red.
    for (size_t i = 0; i < red.rgb.size(); i += 3)
        red.rgb[i] = 255;
    fill(saved, red);
    const CPath path = pathOf("drawing.emf");
    ASSERT_TRUE(saved.SaveToFile(path, progress));

    std::unique_ptr<CPicture> loaded(CPicture::New(path));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->LoadFromFile(path, progress));
    // Rendered into the 256-pixel box, keeping its shape.
    EXPECT_EQ(loaded->width, 256u);
    EXPECT_EQ(loaded->height, 128u);
    EXPECT_EQ(loaded->GetPixel(128, 64), 0x0000FFu);

    // Measuring without loading gives the same rendered size as loading.
    CPictureEMF measured;
    ASSERT_TRUE(measured.GetDimensions(path));
    EXPECT_EQ(measured.width, 256u);
    EXPECT_EQ(measured.height, 128u);
}

// Without the enabling file, a valid GIF is reported bad and loads nothing. After enableGifTiff
// the same file loads as one red pixel.
TEST(CPicture, GifLoadsOnlyWithTheEnablingFile)
{
    TProgressContext progress;
    const CPath path = pathOf("anim.gif");
    WriteHostFile(hostOf("anim.gif"), RedPixelGif);
    CPictureGIF refused;
    EXPECT_TRUE(refused.FileIsBad(path));
    EXPECT_FALSE(refused.LoadFromFile(path, progress));
    EXPECT_EQ(refused.buffer, nullptr);

    enableGifTiff();
    CPictureGIF picture;
    EXPECT_FALSE(picture.FileIsBad(path));
    ASSERT_TRUE(picture.LoadFromFile(path, progress));
    EXPECT_EQ(picture.width, 1u);
    EXPECT_EQ(picture.height, 1u);
    EXPECT_EQ(picture.GetPixel(0, 0), 0x0000FFu);
}

// GetDimensions reports 20 x 10 at 24 bits without decoding, and loading gives the pixels of frame
// 0 of the pattern.
TEST(CPicture, AviGivesItsFirstFrame)
{
    TProgressContext progress;
    WritePatternMovie("movie.avi", 20, 10, 3);
    const CPath path = pathOf("movie.avi");
    std::unique_ptr<CPicture> picture(CPicture::New(path));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->GetDimensions(path));
    EXPECT_EQ(picture->width, 20u);
    EXPECT_EQ(picture->height, 10u);
    EXPECT_EQ(picture->bits, 24u);
    ASSERT_TRUE(picture->LoadFromFile(path, progress));
    EXPECT_EQ(pixelsOf(*picture), PatternRgb(20, 10, 0));
}

// Covers all nine kinds. GIF and TIFF are enabled first, so any refusal comes from the file itself
// and not from the missing enabling file. Missing and junk files both fail, and no kind keeps a
// buffer afterwards.
TEST(CPicture, MissingOrUndecodableFilesLoadNothing)
{
    TProgressContext progress;
    enableGifTiff();
    WriteHostFile(hostOf("junk"), "not a picture at all");
    std::vector<std::unique_ptr<CPicture>> kinds;
    // New(index) makes a picture for each index from 1 to 6, as
    // NewFromFilterIndexMakesTheSaveFormats checks.
    for (int index = 1; index <= 6; ++index)
        kinds.emplace_back(CPicture::New(index));
    kinds.emplace_back(new CPictureGIF);
    kinds.emplace_back(new CPictureTIF);
    kinds.emplace_back(new CPictureAVI);
    for (const auto &picture : kinds) {
        SCOPED_TRACE(typeid(*picture).name());
        EXPECT_TRUE(picture->FileIsBad(pathOf("missing")));
        EXPECT_FALSE(picture->LoadFromFile(pathOf("missing"), progress));
        EXPECT_FALSE(picture->GetDimensions(pathOf("missing")));
        EXPECT_FALSE(picture->GetDimensions(pathOf("junk")));
        EXPECT_FALSE(picture->LoadFromFile(pathOf("junk"), progress));
        EXPECT_EQ(picture->buffer, nullptr);
    }
}

// The viewer's load gives, padding and all, the bitmap that the kind's
// decoded buffer makes; JPEG takes its own road there.
TEST(CPicture, LoadIntoBitmapGivesTheBitmapOfTheDecodedBuffer)
{
    TProgressContext progress;
    for (const int filterIndex : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(filterIndex);
        const CPath path = pathOf("into" + std::string(CPicture::ExtFromFilterIndex(filterIndex).c_str()));
        std::unique_ptr<CPicture> saved(CPicture::New(filterIndex));
        fill(*saved, NoiseImage(37, 21));
        ASSERT_TRUE(saved->SaveToFile(path, progress));

        std::unique_ptr<CPicture> decoded(CPicture::New(path));
        ASSERT_TRUE(decoded->LoadFromFile(path, progress));
        // The expected bitmap is built from the buffer that LoadFromFile decoded, so it holds the
        // same rows with the same padding.
        const CBitmap expected(decoded->buffer, CSize(37, 21));

        std::unique_ptr<CPicture> picture(CPicture::New(path));
        CBitmap bitmap;
        ASSERT_TRUE(picture->LoadIntoBitmap(path, bitmap));
        EXPECT_EQ(picture->width, 37u);
        EXPECT_EQ(picture->height, 21u);
        EXPECT_EQ(picture->bits, decoded->bits);
        // LoadIntoBitmap leaves no decoded buffer in the picture.
        EXPECT_EQ(picture->buffer, nullptr);
        ASSERT_FALSE(bitmap.IsEmpty());
        EXPECT_EQ(bitmap.Width(), 37);
        EXPECT_EQ(bitmap.Height(), 21);
        const size_t bytes = size_t(CBitmap::GetImageSize(CSize(37, 21)));
        // Compares GetImageSize bytes, padding included, and not just the visible pixels.
        EXPECT_EQ(Bytes(bitmap.GetBits(), bitmap.GetBits() + bytes), Bytes(expected.GetBits(), expected.GetBits() + bytes));
    }
}

// A truncated JPEG, junk and a missing file all fail, both on the JPEG road and on the buffer road
// that PNG takes.
TEST(CPicture, LoadIntoBitmapOfAFileThatDoesNotDecodeLeavesItEmpty)
{
    TProgressContext progress;
    CPictureJPG saved;
    fill(saved, NoiseImage(37, 21));
    ASSERT_TRUE(saved.SaveToFile(pathOf("whole.jpg"), progress));
    const QByteArray whole = ReadHostFile(hostOf("whole.jpg"));
    // Only the first half of a valid JPEG is kept, so the header is readable but decoding ends
    // early.
    WriteHostFile(hostOf("cut.jpg"), whole.left(whole.size() / 2));
    WriteHostFile(hostOf("junk.jpg"), "not a picture at all");
    for (const char *name : {"cut.jpg", "junk.jpg", "missing.jpg"}) {
        SCOPED_TRACE(name);
        CPictureJPG jpeg;
        CPicturePNG png;   // the road through the buffer
        for (CPicture *picture : {static_cast<CPicture *>(&jpeg), static_cast<CPicture *>(&png)}) {
            // The bitmap starts with content, so the later IsEmpty check shows that a failed load
            // clears it.
            CBitmap bitmap(saved.buffer, CSize(37, 21));
            EXPECT_FALSE(picture->LoadIntoBitmap(pathOf(name), bitmap));
            EXPECT_TRUE(bitmap.IsEmpty());
            EXPECT_EQ(picture->buffer, nullptr);
        }
    }
}

// A stop flag that is not set reads through; one that is set ends the load
// as a failure, JPEG by its source and the other kinds before they begin.
TEST(CPicture, LoadIntoBitmapEndsWhenStopped)
{
    TProgressContext progress;
    for (const int filterIndex : {2, 3}) {
        SCOPED_TRACE(filterIndex);
        const CPath path = pathOf("stop" + std::string(CPicture::ExtFromFilterIndex(filterIndex).c_str()));
        std::unique_ptr<CPicture> saved(CPicture::New(filterIndex));
        fill(*saved, NoiseImage(37, 21));
        ASSERT_TRUE(saved->SaveToFile(path, progress));
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(stopped);
            // The stop flag is read through a pointer; when it is set, the load returns false and
            // the bitmap stays empty. Each pass makes a new picture, so the first pass cannot
            // affect the second.
            const std::atomic<bool> stop{stopped};
            std::unique_ptr<CPicture> picture(CPicture::New(path));
            CBitmap bitmap;
            EXPECT_EQ(picture->LoadIntoBitmap(path, bitmap, &stop), !stopped);
            EXPECT_EQ(bitmap.IsEmpty(), stopped);
        }
    }
}

// GIF, TIFF and AVI have no writer. Their save fails even with a buffer, leaves the old file's
// contents unchanged, and adds no file.
TEST(CPicture, SaveOfAKindWithoutAWriterLeavesTheOldFile)
{
    TProgressContext progress;
    const std::unique_ptr<CPicture> kinds[] = {
        std::make_unique<CPictureGIF>(),
        std::make_unique<CPictureTIF>(),
        std::make_unique<CPictureAVI>(),
    };
    for (const auto &picture : kinds) {
        SCOPED_TRACE(typeid(*picture).name());
        fill(*picture, GradientImage(4, 4));
        WriteHostFile(hostOf("old"), "old contents");
        const std::set<std::string> before = namesIn(TestHostFolder());
        EXPECT_FALSE(picture->canSave());
        EXPECT_FALSE(picture->SaveToFile(pathOf("old"), progress));
        EXPECT_EQ(ReadHostFile(hostOf("old")), "old contents");
        EXPECT_EQ(namesIn(TestHostFolder()), before);
    }
}

TEST(CPicture, FailedWriterLeavesTheOldFileAndNoTemporaryFile)
{
    TProgressContext progress;
    // Wider than each format can record.
    const RgbImage tooWide = GradientImage(70000, 1);
    // JPEG, Targa and PCX writers fail on the too-wide image; the old file must keep its contents
    // and the folder its names, so no temporary file survives.
    for (int index : {2, 4, 5}) {
        SCOPED_TRACE(index);
        std::unique_ptr<CPicture> picture(CPicture::New(index));
        fill(*picture, tooWide);
        WriteHostFile(hostOf("old"), "old contents");
        const std::set<std::string> before = namesIn(TestHostFolder());
        EXPECT_FALSE(picture->SaveToFile(pathOf("old"), progress));
        EXPECT_EQ(ReadHostFile(hostOf("old")), "old contents");
        EXPECT_EQ(namesIn(TestHostFolder()), before);
    }
}

// A folder already at the target path makes the save fail; the folder is left in place and no file
// is added beside it.
TEST(CPicture, SaveOverAFolderFails)
{
    TProgressContext progress;
    std::filesystem::create_directory(hostOf("taken.png"));
    const std::set<std::string> before = namesIn(TestHostFolder());
    CPicturePNG picture;
    fill(picture, GradientImage(4, 4));
    EXPECT_FALSE(picture.SaveToFile(pathOf("taken.png"), progress));
    EXPECT_TRUE(std::filesystem::is_directory(hostOf("taken.png")));
    EXPECT_EQ(namesIn(TestHostFolder()), before);
}

// The drive map mounts the disc folder as a read-only drive E:, so a save there fails, and the
// existing file and the folder's contents stay as they were.
TEST(CPicture, SaveOnAReadOnlyDriveFails)
{
    TProgressContext progress;
    const std::string disc = hostOf("disc");
    std::filesystem::create_directory(disc);
    WriteHostFile(disc + "/photo.bmp", "old contents");
    WriteDriveMap(DriveMapLine("E:", disc, "cdrom,readonly", "1234-5678", "DISC"));
    CPictureBMP picture;
    fill(picture, GradientImage(4, 4));
    EXPECT_FALSE(picture.SaveToFile(CPath("E:\\photo.bmp"), progress));
    EXPECT_EQ(ReadHostFile(disc + "/photo.bmp"), "old contents");
    EXPECT_EQ(namesIn(disc), std::set<std::string>{"photo.bmp"});
}

// No fill, so the buffer is null; the save fails and the old file keeps its contents.
TEST(CPicture, SaveWithoutABufferTouchesNothing)
{
    TProgressContext progress;
    WriteHostFile(hostOf("old.png"), "old contents");
    CPicturePNG picture;
    EXPECT_FALSE(picture.SaveToFile(pathOf("old.png"), progress));
    EXPECT_EQ(ReadHostFile(hostOf("old.png")), "old contents");
}

// A successful save over an existing file leaves the folder's names unchanged, so the file is
// replaced with nothing left beside it, and it loads back as the new 5 x 3 pixels.
TEST(CPicture, SaveReplacesAnOldFile)
{
    TProgressContext progress;
    WriteHostFile(hostOf("old.bmp"), "old contents");
    const std::set<std::string> before = namesIn(TestHostFolder());
    CPictureBMP picture;
    fill(picture, NoiseImage(5, 3));
    ASSERT_TRUE(picture.SaveToFile(pathOf("old.bmp"), progress));
    EXPECT_EQ(namesIn(TestHostFolder()), before);
    CPictureBMP loaded;
    ASSERT_TRUE(loaded.LoadFromFile(pathOf("old.bmp"), progress));
    EXPECT_EQ(pixelsOf(loaded), NoiseImage(5, 3).rgb);
}

// The old file exists first, so this save replaces it under the long name; the unchanged names
// show nothing extra was created, and the file loads back at 6 x 4.
TEST(CPicture, SavesUnderTheLongestNames)
{
    TProgressContext progress;
    // 80 CJK characters of 3 bytes each and an extension: 244 bytes.
    const std::string name = QString(80, QChar(0x5199)).toStdString() + ".jpg";
    WriteHostFile(hostOf(name), "old contents");
    const std::set<std::string> before = namesIn(TestHostFolder());
    CPictureJPG picture;
    fill(picture, GradientImage(6, 4));
    ASSERT_TRUE(picture.SaveToFile(pathOf(name), progress));
    EXPECT_EQ(namesIn(TestHostFolder()), before);
    CPictureJPG loaded;
    ASSERT_TRUE(loaded.LoadFromFile(pathOf(name), progress));
    EXPECT_EQ(loaded.width, 6u);
    EXPECT_EQ(loaded.height, 4u);
}

namespace {

// A file rewritten to a larger picture between the decode and the query for
// its bits: the query reports a size the buffer was not made for.
class GrowingBMP : public CPictureBMP
{
public:
    // Changes what the query reports after the base answers: four times the width and height, and
    // 8 bits.
    bool GetDimensions(HIMGSRC source) override
    {
        const bool answer = CPictureBMP::GetDimensions(source);
        width *= 4;
        height *= 4;
        bits = 8;
        return answer;
    }
    using CPicture::GetDimensions;
};

} // namespace

// After LoadFromFile the picture keeps the decoded 6 x 5 size and pixels, while bits takes the 8
// that the overridden query reports.
TEST(CPicture, QueryAfterLoadingKeepsTheDecodedSize)
{
    TProgressContext progress;
    CPictureBMP saved;
    fill(saved, NoiseImage(6, 5));
    ASSERT_TRUE(saved.SaveToFile(pathOf("p.bmp"), progress));
    GrowingBMP picture;
    ASSERT_TRUE(picture.LoadFromFile(pathOf("p.bmp"), progress));
    EXPECT_EQ(picture.width, 6u);
    EXPECT_EQ(picture.height, 5u);
    EXPECT_EQ(picture.bits, 8u);
    EXPECT_EQ(pixelsOf(picture), NoiseImage(6, 5).rgb);
}

// Bytes run from 1 to 18, and the colour puts red in the low byte: (0,0) reads bytes 1, 2, 3 as
// 0x030201, and (2,1) starts at offset (1 * 3 + 2) * 3 = 15, reading 16, 17, 18 as 0x121110. Any x
// from 3 or y from 2, including UINT_MAX, gives 0, as does a picture with no buffer.
TEST(CPicture, GetPixelOutsideThePictureIsZero)
{
    CPictureBMP picture;
    RgbImage image{3, 2, Bytes(3 * 2 * 3)};
    for (size_t i = 0; i < image.rgb.size(); ++i)
        image.rgb[i] = uint8_t(i + 1);
    fill(picture, image);
    const struct
    {
        unsigned x, y;
        COLORREF colour;
    } cases[] = {
        {0, 0, 0x030201}, {2, 1, 0x121110}, {1, 1, 0x0F0E0D}, {3, 0, 0}, {0, 2, 0}, {3, 2, 0}, {UINT_MAX, 0, 0},
        {0, UINT_MAX, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(picture.GetPixel(c.x, c.y), c.colour);
    }
    CPictureBMP empty;
    EXPECT_EQ(empty.GetPixel(0, 0), 0u);
}

// A picture with no buffer averages to 0.
TEST(CPicture, GetAverageColour)
{
    CPictureBMP empty;
    EXPECT_EQ(empty.GetAverageColour(), 0u);

    CPictureBMP two;
    fill(two, RgbImage{2, 1, Bytes{10, 20, 31, 11, 21, 40}});
    // Each channel's mean is truncated: (10 + 11) / 2 = 10, (20 + 21) / 2 = 20, (31 + 40) / 2 =
    // 35.
    EXPECT_EQ(two.GetAverageColour(), COLORREF(10 | 20 << 8 | 35 << 16));

    // Enough white pixels that a 32-bit sum would overflow.
    CPictureBMP white;
    // 4200 * 4200 pixels * 255 = 4,498,200,000, which is more than 2^32, so the sum needs a type
    // wider than 32 bits.
    fill(white, RgbImage{4200, 4200, Bytes(size_t(4200) * 4200 * 3, 255)});
    EXPECT_EQ(white.GetAverageColour(), 0xFFFFFFu);
}

// The callback receives the image's size and returns the size wanted. JPEG then decodes at a
// reduced scale, other kinds decode whole, and fullWidth and fullHeight always report the image's
// own size; a missing file loads nothing and leaves them 0.
TEST(CPicture, ReducedLoadDecodesJpegSmallerAndAnswersTheImagesSize)
{
    TProgressContext progress;
    struct Case
    {
        const char *name;
        int filterIndex;          // the kind that writes the file; 0 for no file
        uint32_t width, height;   // the buffer's
        uint32_t fullWidth, fullHeight;
    };
    const Case cases[] = {
        // 80 x 60 wanted: 2/8 is the smallest scale at least twice that.
        {"reduced.jpg", 2, 160, 120, 640, 480},
        {"whole.png", 3, 640, 480, 640, 480},
        {"missing.jpg", 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.filterIndex != 0) {
            std::unique_ptr<CPicture> saved(CPicture::New(c.filterIndex));
            fill(*saved, GradientImage(640, 480));
            ASSERT_TRUE(saved->SaveToFile(pathOf(c.name), progress));
        }
        // The missing file cannot be guessed, so that case uses a plain JPEG picture.
        std::unique_ptr<CPicture> picture(c.filterIndex != 0 ? CPicture::New(pathOf(c.name)) : new CPictureJPG);
        uint32_t askedWidth = 0, askedHeight = 0;
        const bool loaded = picture->LoadReducedFromFile(pathOf(c.name), [&](uint32_t width, uint32_t height) {
            askedWidth = width;
            askedHeight = height;
            return CSize(80, 60);
        }, progress);
        EXPECT_EQ(loaded, c.filterIndex != 0);
        EXPECT_EQ(picture->fullWidth, c.fullWidth);
        EXPECT_EQ(picture->fullHeight, c.fullHeight);
        if (!loaded)
            continue;
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_EQ(picture->bits, 24u);
        // Only the JPEG case checks what the callback was given.
        if (c.filterIndex == 2) {
            EXPECT_EQ(askedWidth, 640u) << "asked with the image's own size";
            EXPECT_EQ(askedHeight, 480u);
        }
    }
}
