/*
 * Turns a list of browse records into a movie file. CMovieFrames holds a reference on each record
 * for the whole run. LoadMovieFrame makes one frame from a record's thumbnail or its image, fitted
 * onto black. WriteMovieFrames writes every step-th frame into the movie and reads the next frame
 * on a worker while the current one is written. MakeMovie hides the tool windows and shows the
 * movie dialog; then it writes straight to the target, or, when compression is set, writes a
 * temporary movie, lets the codec dialog try a sample of it, rewrites it in full and compresses it
 * into the target.
 */
#include "MakeMovie.h"

#include "MovieForm.h"
#include "MovieProgressForm.h"

#include <Source/Glob.h>
#include <Source/engine/EngineGlobals.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/windows/ToolHost.h>
#include <lib/controls/ProgressPanel.h>
#include <lib/imaging/Bitmap.h>
#include <lib/imaging/ImgLib.h>
#include <lib/imaging/Picture.h>
#include <platform/Files.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

CMovieFrames::CMovieFrames(const std::vector<TThumbnail *> &thumbnails)
{
    for (const TThumbnail *thumbnail : thumbnails) {
        // Null thumbnails and thumbnails with no record are skipped, so Count can be smaller than
        // the vector given.
        if (CThumbBitmap *record = thumbnail ? thumbnail->GetThumbBitmap() : nullptr) {
            record->AddRef();
            m_records.push_back(record);
        }
    }
}

CMovieFrames::CMovieFrames(const std::vector<CThumbBitmap *> &records)
{
    for (CThumbBitmap *record : records) {
        // Every record is kept and AddRef'd, so none may be null.
        record->AddRef();
        m_records.push_back(record);
    }
}

CMovieFrames::~CMovieFrames()
{
    // Releases the one reference each constructor took; copying is deleted, so no record is
    // released twice.
    for (CThumbBitmap *record : m_records)
        record->Release();
}

namespace {

// The size of an image of size from fitted into box, keeping its shape.
CSize fittedSize(CSize from, CSize box)
{
    // The smaller ratio wins so both sides fit: 400x300 into 160x160 gives scale 0.4 and 160x120.
    // The clamp keeps each side between 1 and the box's side.
    const double scale = std::min(double(box.cx) / from.cx, double(box.cy) / from.cy);
    return CSize(std::clamp(int(std::lround(from.cx * scale)), 1, int(box.cx)),
                 std::clamp(int(std::lround(from.cy * scale)), 1, int(box.cy)));
}

// rgb (top-down, from) scaled into the middle of a black frame of size box.
std::unique_ptr<CBitmap> fitFrame(const unsigned char *rgb, CSize from, CSize box)
{
    // An empty box (cx <= 0) or an exact size is copied without scaling.
    if (box.cx <= 0 || (from.cx == box.cx && from.cy == box.cy))
        return std::make_unique<CBitmap>(rgb, from);
    const CSize fitted = fittedSize(from, box);
    std::vector<unsigned char> scaled(size_t(fitted.cx) * size_t(fitted.cy) * 3);
    if (!ImgResizeRGB(rgb, uint32_t(from.cx), uint32_t(from.cy), scaled.data(), uint32_t(fitted.cx),
                      uint32_t(fitted.cy)))
        return nullptr;
    std::vector<unsigned char> frame(size_t(box.cx) * size_t(box.cy) * 3, 0);
    // For 160x120 in 160x160, left is 0 and top is 20, so rows 20 to 139 get the image and the
    // rest stay zero (black).
    const size_t left = size_t(box.cx - fitted.cx) / 2;
    const size_t top = size_t(box.cy - fitted.cy) / 2;
    const size_t row = size_t(fitted.cx) * 3;
    // Copied row by row because the frame's rows are longer than the scaled image's whenever left
    // is above 0.
    for (size_t y = 0; y < size_t(fitted.cy); ++y)
        std::memcpy(&frame[((top + y) * size_t(box.cx) + left) * 3], &scaled[y * row], row);
    return std::make_unique<CBitmap>(frame.data(), box);
}

std::unique_ptr<CBitmap> thumbnailFrame(CThumbBitmap &record, CSize box)
{
    CBitmapObject *object = record.GetBitmap();
    if (!object)
        return nullptr;
    const CBitmap &thumbnail = object->Bitmap();
    std::unique_ptr<CBitmap> frame;
    // A thumbnail already of the box's size keeps its own header and bits; any other size goes
    // through RGB and fitFrame.
    if (box.cx <= 0 || (thumbnail.Width() == box.cx && thumbnail.Height() == box.cy)) {
        frame = std::make_unique<CBitmap>(thumbnail.GetHeader(), thumbnail.GetBits());
    } else {
        unsigned width = 0, height = 0;
        const std::unique_ptr<unsigned char[]> rgb(thumbnail.NewRGB(width, height));
        // A failed RGB conversion leaves frame null, so LoadMovieFrame falls back to the image.
        if (rgb)
            frame = fitFrame(rgb.get(), CSize(int(width), int(height)), box);
    }
    // The object from GetBitmap is released on each path that got one.
    object->Release();
    return frame;
}

std::unique_ptr<CBitmap> imageFrame(CThumbBitmap &record, CSize box)
{
    const CPath path = record.GetFullPath();
    const std::unique_ptr<CPicture> picture(CPicture::New(path));
    if (!picture)
        return nullptr;
    TProgressContext progress;
    // An image larger than the frame need not be decoded at its full size.
    const bool loaded = box.cx > 0 ? picture->LoadReducedFromFile(
                                         path,
                                         [box](uint32_t width, uint32_t height) {
                                             // The decoder is asked for the fitted size; fitFrame
                                             // then fits whatever size was decoded into the box.
                                             return fittedSize(CSize(int(width), int(height)), box);
                                         },
                                         progress)
                                   : picture->LoadFromFile(path, progress);
    if (!loaded || !picture->buffer)
        return nullptr;
    return fitFrame(picture->buffer, CSize(int(picture->width), int(picture->height)), box);
}

} // namespace

std::unique_ptr<CBitmap> LoadMovieFrame(CThumbBitmap &record, bool useThumbnail, CSize size)
{
    std::unique_ptr<CBitmap> frame;
    // An empty frame counts as a failure too, so the image is tried next.
    if (useThumbnail)
        frame = thumbnailFrame(record, size);
    // A record not built yet has no thumbnail: its image stands in.
    if (!frame || frame->IsEmpty())
        frame = imageFrame(record, size);
    if (!frame || frame->IsEmpty())
        return nullptr;
    return frame;
}

int MovieSampleStep(int count)
{
    // 35 frames give a step of 3; any count under 20 gives 1.
    return std::max(count / 10, 1);
}

TAviResult WriteMovieFrames(CAviFile &avi, const CMovieFrames &frames, const CPath &path, TLinkPolicy links,
                            TProgress *progress, const MovieFrameSettings &settings, int step, int first)
{
    // A step below 1 would stop the loop from advancing.
    step = std::max(step, 1);
    // Empty until the first frame is read, so that frame loads at its own size and fixes the size
    // of every later one.
    CSize size;   // the first written frame's, which every frame takes
    bool open = false;
    TAviResult result = aviSuccess;
    // The next frame is read on a worker while this one is written.
    std::future<std::unique_ptr<CBitmap>> next;
    // size is captured by value when readAhead runs, which is only after the movie is open, so
    // workers always have the first frame's size.
    const auto readAhead = [&](int index) {
        if (index < frames.Count())
            next = std::async(std::launch::async, [&frames, index, &settings, size] {
                // Each worker sets up the image library on its own thread before it decodes.
                InitImageLibrary();
                return LoadMovieFrame(frames.Record(index), settings.useThumbnails, size);
            });
    };
    for (int index = std::max(first, 0); index < frames.Count() && result == aviSuccess; index += step) {
        // After the first read-ahead, each pass takes the worker's result; get leaves the future
        // empty, so the last index starts nothing new.
        std::unique_ptr<CBitmap> frame = next.valid()
                                             ? next.get()
                                             : LoadMovieFrame(frames.Record(index), settings.useThumbnails, size);
        // The first readable frame opens the movie with its header; open is set even when
        // OpenWrite fails, and that failure ends the loop.
        if (frame && !open) {
            result = avi.OpenWrite(path, frame->GetHeader(), settings.comment.c_str(), "DIB ", settings.rate, links);
            open = true;
            size = CSize(frame->Width(), frame->Height());
        }
        if (open)
            readAhead(index + step);
        // Unreadable frames are left out, yet each index still nudges the progress.
        if (frame && result == aviSuccess)
            result = avi.WriteFrame(frame->GetBits(), frame->GetHeader()->biSizeImage, nullptr);
        if (progress) {
            progress->Nudge();
            // A cancel is only noticed after a successful write.
            if (result == aviSuccess && progress->Cancelled)
                result = aviCancelled;
        }
    }
    if (next.valid())
        next.wait();
    if (result != aviSuccess) {
        // On any failure or cancel the partly written movie is discarded.
        avi.Discard();
        return result;
    }
    // No frame was ever read when the movie never opened.
    return open ? avi.Close() : aviReadFailed;
}

namespace {

// The compression's temporary movie: a file of a new name that it creates
// in folder, so that it deletes, whatever ends the run, only its own file.
class TemporaryMovie
{
public:
    explicit TemporaryMovie(const CPath &folder)
    {
        char name[MAX_PATH];
        // Unique 0 makes the call create a file of a new name; on failure m_path stays empty.
        if (GetTempFileNameA(folder.c_str(), "zil", 0, name) != 0)
            m_path = CPath(name);
    }
    ~TemporaryMovie()
    {
        // Runs on every return from compressMovie, so the temporary file never outlives it.
        if (!m_path.IsEmpty())
            DeleteFileA(m_path);
    }
    // Empty when no file could be made.
    const CPath &Path() const { return m_path; }

private:
    CPath m_path;
};

TAviResult compressMovie(CAviFile &avi, const CMovieFrames &frames, const CPath &target,
                         const MovieFrameSettings &settings, TMovieProgressForm1 &window)
{
    const TemporaryMovie temporary(CPath(CString(MovieOptions->GetString(TMovieOptions::Temp))));
    if (temporary.Path().IsEmpty())
        return aviOpenFailed;

    // A sample of the thumbnails, for the compression dialog to try its codecs on.
    MovieFrameSettings sample = settings;
    // The sample always uses thumbnails and skips frames, without progress, so the codec dialog
    // gets a movie quickly.
    sample.useThumbnails = true;
    TAviResult result = WriteMovieFrames(avi, frames, temporary.Path(), TLinkPolicy::ReplaceLinks, nullptr, sample,
                                         MovieSampleStep(frames.Count()), 0);
    if (result != aviSuccess)
        return result;
    AviStreamInfo stream;
    // The stream info that CompressDialog needs is read back from the sample; the file is closed
    // before it is rewritten.
    result = avi.OpenRead(temporary.Path());
    if (result == aviSuccess)
        result = avi.GetStreamInfo(&stream);
    avi.Close();
    if (result != aviSuccess)
        return result;
    AviCompressOptions options;
    // The other windows are disabled only while the dialog is up, and re-enabled whatever it
    // answers.
    Shell().DisableAllWindows();
    result = avi.CompressDialog(&options, &stream);
    Shell().EnableAllWindows();
    if (result != aviSuccess)
        return result;

    window.show();
    TProgress &progress = window.Progress();
    progress.SetIndex(0);
    progress.SetTotal(frames.Count());
    // The full movie replaces the sample in the same temporary file, now with the user's settings
    // and every frame.
    result = WriteMovieFrames(avi, frames, temporary.Path(), TLinkPolicy::ReplaceLinks, &progress, settings, 1, 0);
    if (result != aviSuccess)
        return result;
    progress.SetIndex(1);
    // One step a percent, and one at the end.
    progress.SetTotal(101);
    return avi.Compress(temporary.Path(), target, &options, &progress);
}

// The dialog, then the frames written and any failure shown.
void runMovie(CAviFile &avi, const CMovieFrames &frames)
{
    CPath target;
    if (!TMovieForm1::Choose(frames, target))
        return;
    MovieFrameSettings settings;
    settings.rate = MovieOptions->GetInt(TMovieOptions::FramesPerSecond);
    settings.useThumbnails = MovieOptions->GetInt(TMovieOptions::Thumbs) != 0;
    settings.comment = CString(MovieOptions->GetString(TMovieOptions::Comment));

    TMovieProgressForm1 window(target);
    TAviResult result;
    // Without compression the target is written directly, following any link there.
    if (MovieOptions->GetInt(TMovieOptions::Compress) != 0) {
        result = compressMovie(avi, frames, target, settings, window);
    } else {
        window.HideCompressionBar();
        window.show();
        window.Progress().SetIndex(0);
        window.Progress().SetTotal(frames.Count());
        result = WriteMovieFrames(avi, frames, target, TLinkPolicy::FollowLinks, &window.Progress(), settings, 1, 0);
    }
    window.hide();
    // A cancel is the user's choice and is not reported.
    if (result != aviSuccess && result != aviCancelled)
        ShowMessageBox(CString(CAviFile::GetErrorMessage(result)), WarningBoxFlags);
}

} // namespace

void MakeMovie(CAviFile &avi, const CMovieFrames &frames)
{
    // No frames: nothing is shown and the tool windows stay as they are.
    if (frames.Count() == 0)
        return;
    HideToolWindows();
    runMovie(avi, frames);
    RestoreToolWindows();
}

void MakeMovie(CAviFile &avi, const std::vector<TThumbnail *> &thumbnails)
{
    // The temporary CMovieFrames holds its references until the whole run returns.
    MakeMovie(avi, CMovieFrames(thumbnails));
}
