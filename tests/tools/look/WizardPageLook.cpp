// Makes a page of the thumbnail wizard for a browser to show, in a world of
// its own: five photographs of C:\Holiday Pics whose names hold '&', '#', '%'
// and blanks, two across, thumbnails in the subfolder "my thumbs". Copies the
// world to FOLDER (given) and prints the page's path, for
//   chromium --headless --screenshot=shot.png "file://PAGE"

#include "../../engine/look/LookFolder.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/Memo.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbCache.h>
#include <Source/engine/VolumePath.h>
#include <Source/tools/ThumbnailWizard.h>
#include <lib/ProductInfo.h>
#include <lib/SafeRegIniFile.h>
#include <lib/imaging/ImgLib.h>
#include <platform/HostPath.h>

#include <QApplication>
#include <QLineEdit>
#include <QCheckBox>
#include <QProcess>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// A photograph-like JPEG picture: a sky and a field, a sun placed by index.
static std::vector<uint8_t> picture(int index, uint32_t width, uint32_t height)
{
    // Row-major RGB, three bytes per pixel; widening to size_t keeps width * height * 3 from
    // overflowing 32 bits.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t *pixel = &rgb[(size_t(y) * width + x) * 3];
            // The sun's centre moves right with index: at width 640, index 0 puts it at x = 91 and
            // index 4 at x = 457, always a quarter of the way down.
            const int dx = int(x) - int(width) * (index + 1) / 7;
            const int dy = int(y) - int(height) / 4;
            // The disc's squared radius is width * height / 80, so at 640 by 400 it is 3200, a
            // radius of about 56 pixels.
            const bool sun = dx * dx + dy * dy < int(width * height) / 80;
            // The lower third is field, its green rising with index from 120 to 200 so that no two
            // pictures are alike.
            const bool field = y > height * 2 / 3;
            // The sky fades from top to bottom, red from 60 to 160 and green from 120 to 200.
            pixel[0] = sun ? 250 : field ? 40 : uint8_t(60 + y * 100 / height);
            pixel[1] = sun ? 220 : field ? uint8_t(120 + index * 20) : uint8_t(120 + y * 80 / height);
            pixel[2] = sun ? 80 : field ? 30 : 230;
        }
    }
    // The output buffer is the raw size plus 4096 bytes of room; it is then cut to the length
    // ImgWriteRGBToJPG returns.
    std::vector<uint8_t> jpeg(rgb.size() + 4096);
    HIMGDEST destination = ImgOpenMemoryDest(jpeg.data(), uint32_t(jpeg.size()));
    jpeg.resize(ImgWriteRGBToJPG(destination, rgb.data(), width, height, 90, 0));
    ImgCloseDest(destination);
    return jpeg;
}

int main(int argc, char **argv)
{
    // Exactly one argument, the folder that receives the copy, is required; otherwise the exit
    // status is 2.
    if (argc != 2)
        return 2;
    QApplication application(argc, argv);
    QApplication::setApplicationName(ProductName);
    // A QTemporaryDir is removed when it goes out of scope, so the world must be copied out before
    // main returns.
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    PrepareLookFolder(folder, {"Holiday Pics"});
    InitGlobals();
    InitImageLibrary();
    const std::string pictures = folder.filePath("C/Holiday Pics").toStdString();
    const char *names[] = {"beach & sea #1.jpg", "50% sun.jpg", "say cheese.jpg", "hill.jpg", "last one.jpg"};
    std::vector<CThumbBitmap *> records;
    for (int index = 0; index < 5; ++index) {
        const std::string host = pictures + "/" + names[index];
        const std::vector<uint8_t> jpeg = picture(index, 640, 400);
        std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char *>(jpeg.data()),
                                                     std::streamsize(jpeg.size()));
        // Each record is built from the Windows form of the host path, as the engine sees it.
        auto *record = new CThumbBitmap(TImageHandler(CPath(WindowsPathFromHost(host).c_str()), true));
        const CSize size = record->GetThumbnailSize();
        // The record is claimed and then ended as Loaded with a picture drawn at its own thumbnail
        // size, so the wizard finds every thumbnail ready without building any.
        record->ClaimForLoading();
        record->EndLoading(TThumbState::Loaded, picture(index, uint32_t(size.cx), uint32_t(size.cy)));
        records.push_back(record);
    }
    const CPath input(WindowsPathFromHost(pictures).c_str());
    // Sets the wizard's "Across" value to 2 under the picture folder's settings section, giving
    // two thumbnails per row.
    SettingsStore->WriteInteger(QString(FolderSettingsSection(input, FoldersSection).ToAnsiString()) + "\\*TnWiz",
                                QStringLiteral("Across"), 2);
    int status = 0;
    {
        TThumbnailWizardForm1 wizard(nullptr, input, records);
        wizard.Edit2->setText("my thumbs");
        wizard.Edit5->setText("Sun, sea & \"sand\"");
        if (!wizard.FinishWizard())
            status = 1;
    }
    // Records, caches, options, memos and globals are all released or saved before the copy is
    // made.
    for (CThumbBitmap *record : records)
        record->Release();
    ThumbBitmapCache.Purge(true);
    TFolderSpecificOptionsCache::SaveAll();
    TMemoList::FreeAll();
    FreeGlobals();
    // The whole picture folder, thumbnails and page included, goes into the given folder; a failed
    // copy exits with 1.
    if (QProcess::execute("cp", {"-r", QString::fromStdString(pictures), QString::fromLocal8Bit(argv[1])}) != 0)
        return 1;
    // Prints the page's path inside the copy; the status is 1 if FinishWizard failed.
    std::printf("%s/Holiday Pics/holiday_pics.htm\n", argv[1]);
    return status;
}
