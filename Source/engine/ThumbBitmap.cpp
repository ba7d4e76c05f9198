/*
 * Builds, holds and serves one image file's thumbnail record. A builder claims the record with
 * ClaimForLoading, then MakeThumbnail decodes, shrinks and JPEG-encodes the file outside the
 * record's lock into a TThumbBuild. endBuild takes that result under m_lock and notifies the
 * record's clients; a ReleaseData during the build only sets a drop request that endClaim honours.
 * The JPEG bytes live in TSharedBytes, slices that share one buffer and count how much of it is
 * still held, and the decoded bitmap and image signature are made from them on demand. Records
 * file themselves in a process-wide registry, which does nothing until SetThumbBitmapRegistry
 * installs another.
 */
#include "ThumbBitmap.h"

#include "EngineGlobals.h"
#include "FolderOptions.h"
#include "ImageSignature.h"
#include "ThumbProgressContext.h"

#include <lib/Colour.h>
#include <lib/controls/ColourControl.h>
#include <lib/Palette.h>
#include <lib/imaging/ImgLib.h>
#include <lib/imaging/Picture.h>
#include <platform/Exception.h>
#include <platform/GlobalMemory.h>
#include <platform/Stream.h>

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

// What one MakeThumbnail made, for the record to take under its lock as the
// build ends. Pending (the default) gives the claim back with no data.
struct TThumbBuild
{
    // endClaim turns a Loading state, or any state after a drop request, into Pending.
    TThumbState state = TThumbState::Pending;
    int32_t buildTime = 0;   // milliseconds

    // The rest only for a loaded build.
    std::vector<uint8_t> jpeg;
    CSize thumbnailSize;
    TThumbColourStatistics statistics;
    int32_t imageWidth = 0;   // the image's own size, not the decoded one
    int32_t imageHeight = 0;
    int16_t bits = 0;
    uint32_t fileSize = 0;    // the file as it was when decoded
    FILETIME modified{};
};

namespace {

// Only FromBrowseFile gets a handler made from the path alone; every other mode gets the one built
// with true.
TImageHandler handlerFor(int mode, const CPath &path)
{
    if (mode == CThumbBitmap::FromBrowseFile)
        return TImageHandler(path, PathOnly{});
    return TImageHandler(path, true);
}

double fraction(uint16_t scaled)
{
    // Maps a stored 16-bit value onto 0..1: 65535 gives 1.0 and 32768 about 0.5.
    return scaled / 65535.0;
}

// The integer part, as the values are shown.
int truncated(double value)
{
    // trunc, not round: a hue of 359.9 degrees shows as 359.
    return int(std::trunc(value));
}

bool isStopping(const TWorkerProgressContext &hooks, const CThumbProgressContext *context)
{
    // A null context leaves the hooks alone to decide; with one, a terminated thread also stops
    // the build.
    return hooks.IsStopped() || (context && context->IsTerminated());
}

// Whether the file kept its size and time while it was read.
bool unchangedWhileRead(const TFileHandler &before, const TFileHandler &after)
{
    return before.GetSize() == after.GetSize() && CompareFileTime(&before.GetModified(), &after.GetModified()) == 0;
}

// The decoded picture at the thumbnail's size, by the folder's choice of a
// draft resize or a resample with sharpening.
std::vector<uint8_t> shrink(const CPicture &picture, CSize size, const CPath &folder)
{
    // A non-zero DraftThumbnails picks the draft resize; ThumbnailSharpness is passed on as it is
    // read.
    return ShrinkPicture(picture, size, FolderOptionInt(folder, TFolderOptions::DraftThumbnails) != 0,
                         FolderOptionInt(folder, TFolderOptions::ThumbnailSharpness));
}

// Decodes, shrinks and compresses file's image, telling hooks as each of the
// three is done. Pending when stopped, or when the file changed while it was
// read (it is still being written, and the next build gets it whole).
TThumbBuild buildThumbnail(const TImageHandler &file, TWorkerProgressContext &hooks,
                           const CThumbProgressContext *context)
{
    TThumbBuild build;
    const CPath path = file.GetFullPath();
    // A file no decoder takes ends as Failed at once, before its size and time are read.
    std::unique_ptr<CPicture> picture(CPicture::New(path));
    if (!picture) {
        build.state = TThumbState::Failed;
        return build;
    }
    const int32_t boxSize = FolderOptionInt(file.GetFolder(), TFolderOptions::ThumbnailSize);
    // The file's size and time before decoding, compared with a second reading taken after it.
    const TFileHandler before(path);
    // Lets LoadReducedFromFile ask for the box-fitted size of the dimensions it finds.
    const auto thumbnailSize = [boxSize](uint32_t width, uint32_t height) {
        return CThumbBitmap::FitThumbnailSize(width, height, boxSize);
    };
    const bool decoded = picture->LoadReducedFromFile(path, thumbnailSize, hooks);
    hooks.Nudge();
    // A stop leaves the state Pending, as does a file that changed while it was read.
    if (isStopping(hooks, context))
        return build;
    const TFileHandler after(path);
    if (!unchangedWhileRead(before, after))
        return build;
    // From here on, a return without data is a real failure.
    build.state = TThumbState::Failed;
    if (!decoded)
        return build;

    // Fitted from the full image dimensions, not the reduced decode: 4000x3000 in a 160 box gives
    // 160x120.
    const CSize size = CThumbBitmap::FitThumbnailSize(picture->fullWidth, picture->fullHeight, boxSize);
    const std::vector<uint8_t> rgb = shrink(*picture, size, file.GetFolder());
    hooks.Nudge();
    build.jpeg = EncodeJpegToMemory(rgb.data(), size);
    hooks.Nudge();
    // An empty encoding counts as Failed.
    if (build.jpeg.empty())
        return build;
    build.state = TThumbState::Loaded;
    build.thumbnailSize = size;
    // The statistics come from the shrunk RGB, cx*cy pixels counted in 64 bits.
    build.statistics = ThumbColourStatistics(rgb.data(), int64_t(size.cx) * size.cy);
    build.imageWidth = int32_t(picture->fullWidth);
    build.imageHeight = int32_t(picture->fullHeight);
    build.bits = int16_t(picture->bits);
    // Size and time come from the reading after decoding, which matched the one before.
    build.fileSize = after.GetSize();
    build.modified = after.GetModified();
    return build;
}

// Files nothing, so that records work before the cache is made.
class NoRegistry : public CThumbBitmapRegistry
{
public:
    // Every call does nothing, but Lock still gives a real critical section, so ChangePath and
    // CObject::Release can lock it.
    void Add(CThumbBitmap *) override {}
    void Remove(CThumbBitmap *) override {}
    CCriticalSection &Lock() override { return m_lock; }

private:
    CCriticalSection m_lock;
};

NoRegistry s_noRegistry;
std::atomic<CThumbBitmapRegistry *> s_registry{nullptr};

CThumbBitmapRegistry &registry()
{
    // Read once, so the test and the returned reference use the same pointer even if
    // SetThumbBitmapRegistry runs meanwhile.
    CThumbBitmapRegistry *registered = s_registry;
    return registered ? *registered : s_noRegistry;
}

} // namespace

// Set when a buffer still held comes to be mostly unheld.
static std::atomic<bool> SomeBufferBecameMostlyUnheld{false};

// One heap block shared by the TSharedBytes slices of it; it is freed when the last shared_ptr to
// it goes.
class TSharedBytes::Buffer
{
public:
    Buffer(std::unique_ptr<uint8_t[]> bytes, size_t size) : m_bytes(std::move(bytes)), m_size(size) {}

    const uint8_t *data() const { return m_bytes.get(); }
    size_t size() const { return m_size; }
    void hold(size_t count) { m_heldBytes += count; }
    void letGo(size_t count)
    {
        // fetch_sub returns the old total. For a 1000-byte buffer holding slices of 600 and 300
        // (900 held), letting go of the 600 leaves 300, under the mark of 500, and that crossing
        // raises the flag.
        const size_t before = m_heldBytes.fetch_sub(count);
        const size_t after = before - count;
        // A buffer let go by its last holder is freed: nothing to look for.
        if (after > 0 && isMostlyUnheld(after) && !isMostlyUnheld(before))
            SomeBufferBecameMostlyUnheld = true;
    }
    bool isMostlyUnheld() const { return isMostlyUnheld(m_heldBytes.load()); }

private:
    // m_size - m_size / 2 rounds the half up: for 7 bytes the mark is 4, so 3 held bytes count as
    // mostly unheld.
    bool isMostlyUnheld(size_t heldBytes) const { return heldBytes < m_size - m_size / 2; }

    const std::unique_ptr<uint8_t[]> m_bytes;
    const size_t m_size;
    std::atomic<size_t> m_heldBytes{0};   // the sizes of every TSharedBytes of this buffer, summed
};

TSharedBytes::TSharedBytes(const std::vector<uint8_t> &bytes)
{
    // An empty vector gives an empty value with no buffer.
    if (bytes.empty())
        return;
    // The bytes are copied into a buffer of their own; the caller's vector is left as it is.
    std::unique_ptr<uint8_t[]> own(new uint8_t[bytes.size()]);
    std::memcpy(own.get(), bytes.data(), bytes.size());
    *this = TSharedBytes(std::move(own), bytes.size());
}

TSharedBytes::TSharedBytes(std::unique_ptr<uint8_t[]> bytes, size_t size)
{
    // Zero size makes no buffer, so an empty value never holds one.
    if (size == 0)
        return;
    auto buffer = std::make_shared<Buffer>(std::move(bytes), size);
    *this = TSharedBytes(buffer, buffer->data(), size);
}

TSharedBytes::TSharedBytes(std::shared_ptr<Buffer> buffer, const uint8_t *data, size_t size)
    : m_buffer(std::move(buffer)), m_data(data), m_size(size)
{
    // Each slice adds its size to the buffer's held total, and its destructor takes it off again.
    m_buffer->hold(m_size);
}

TSharedBytes::TSharedBytes(const TSharedBytes &other)
    : m_buffer(other.m_buffer), m_data(other.m_data), m_size(other.m_size)
{
    if (m_buffer)
        m_buffer->hold(m_size);
}

// The moved-from value keeps no buffer, so its destructor lets go of nothing.
TSharedBytes::TSharedBytes(TSharedBytes &&other) noexcept
    : m_buffer(std::move(other.m_buffer)), m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0))
{
}

// Taken by value and swapped: the old contents leave with other, whose destructor lets go of their
// bytes.
TSharedBytes &TSharedBytes::operator=(TSharedBytes other) noexcept
{
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    return *this;
}

TSharedBytes::~TSharedBytes()
{
    if (m_buffer)
        m_buffer->letGo(m_size);
}

// The slice shares the buffer and adds count to its held total; a zero count gives an empty value
// without a buffer.
TSharedBytes TSharedBytes::Slice(size_t offset, size_t count) const
{
    if (count == 0)
        return TSharedBytes();
    return TSharedBytes(m_buffer, m_data + offset, count);
}

// Copies only this slice's bytes into a new buffer of exactly that size, so the old buffer's other
// bytes are no longer kept alive by it.
TSharedBytes TSharedBytes::Unshared() const
{
    return TSharedBytes(std::vector<uint8_t>(m_data, m_data + m_size));
}

bool TSharedBytes::KeepsMostlyUnheldBuffer() const
{
    return m_buffer && m_buffer->isMostlyUnheld();
}

size_t TSharedBytes::BufferSize() const
{
    return m_buffer ? m_buffer->size() : 0;
}

bool TSharedBytes::AnyBufferBecameMostlyUnheld()
{
    // exchange reads and clears the flag in one step, so each rise is seen by one caller.
    return SomeBufferBecameMostlyUnheld.exchange(false);
}

// Builds running side by side split the time: each share starts where the last one ended or at its
// own start, whichever is later. Two builds started at 0 that end at 100 ms and 150 ms get 100 and
// 50.
int32_t TBuildClock::Share(Clock::time_point started)
{
    std::lock_guard lock(m_lock);
    const Clock::time_point from = std::max(started, m_sharedUpTo);
    const auto share = std::chrono::floor<std::chrono::milliseconds>(Clock::now() - from);
    // The fraction left over goes to the next share, so none is lost.
    m_sharedUpTo = from + share;
    // Clamped so that a very long share still fits an int32_t.
    return int32_t(std::min<int64_t>(share.count(), INT32_MAX));
}

CThumbBitmap::CThumbBitmap(int mode, const CPath &path) : CThumbBitmap(handlerFor(mode, path), mode == FromFile)
{
}

CThumbBitmap::CThumbBitmap(const TImageHandler &file) : CThumbBitmap(file, true)
{
}

CThumbBitmap::CThumbBitmap(const TImageHandler &file, bool fitThumbnail) : m_handler(file)
{
    if (fitThumbnail) {
        const CSize size = FitThumbnailSize(m_handler.GetWidth(), m_handler.GetHeight(),
                                            FolderOptionInt(m_handler.GetFolder(), TFolderOptions::ThumbnailSize));
        m_thumbWidth = size.cx;
        m_thumbHeight = size.cy;
    }
    // Filed in the registry as soon as it is made.
    registry().Add(this);
}

CThumbBitmap::~CThumbBitmap()
{
    // Out of the cache first: the cache's lock comes before m_lock.
    registry().Remove(this);
    dropData();
}

// The longer side gets size and the shorter is scaled and truncated, neither below 1 and with
// dimensions below 1 taken as 1: 3000x4000 in 160 gives 120x160, and 1x10000 gives 1x160.
CSize CThumbBitmap::FitThumbnailSize(int64_t imageW, int64_t imageH, int size)
{
    imageW = std::max<int64_t>(imageW, 1);
    imageH = std::max<int64_t>(imageH, 1);
    int64_t width = size;
    int64_t height = size;
    if (imageW > imageH)
        height = imageH * size / imageW;
    else
        width = imageW * size / imageH;
    return CSize(int32_t(std::max<int64_t>(width, 1)), int32_t(std::max<int64_t>(height, 1)));
}

CString CThumbBitmap::GetStateText(TThumbState state)
{
    switch (state) {
    case TThumbState::Loaded: return "Loaded";
    case TThumbState::Pending: return "Pending";
    case TThumbState::Failed: return "Failed to load";
    case TThumbState::Loading: return "Loading";
    }
    // A value outside the four states gives an empty string.
    return CString();
}

bool CThumbBitmap::ClaimForLoading()
{
    // Loading means another builder has the record and Loaded means it is done; Pending and Failed
    // can be claimed, so a failed record is built again.
    CSingleLock lock(m_lock);
    const TThumbState state = m_state.load();
    if (state == TThumbState::Loading || state == TThumbState::Loaded)
        return false;
    m_state = TThumbState::Loading;
    // A drop asked for before this claim does not apply to the new build.
    m_dropRequested = false;
    return true;
}

bool CThumbBitmap::endClaim(TThumbState &state)
{
    // Must be called under m_lock while the record is Loading.
    if (m_state.load() != TThumbState::Loading) {
        InternalError(__FILE__, __func__, __LINE__);
        return false;
    }
    // A drop asked for during the build, or a build that reports Loading, leaves the record
    // Pending without data.
    if (m_dropRequested || state == TThumbState::Loading) {
        m_dropRequested = false;
        state = TThumbState::Pending;
    }
    // The old data goes in every case, before the new data is stored.
    dropData();
    return true;
}

// Ends a claim with JPEG bytes only; dimensions, build time and statistics are left as they are.
void CThumbBitmap::EndLoading(TThumbState state, std::vector<uint8_t> jpeg)
{
    {
        CSingleLock lock(m_lock);
        if (!endClaim(state))
            return;
        if (state == TThumbState::Loaded)
            m_jpeg = TSharedBytes(jpeg);
        m_state = state;
    }
    // Clients are notified after m_lock is let go.
    m_clients.NotifyClients(Changed);
}

void CThumbBitmap::endBuild(TThumbBuild &&build)
{
    {
        CSingleLock lock(m_lock);
        TThumbState state = build.state;
        if (!endClaim(state))
            return;
        // A Pending end records no build time.
        m_buildTime = state == TThumbState::Pending ? 0 : build.buildTime;
        if (state == TThumbState::Loaded) {
            m_jpeg = TSharedBytes(build.jpeg);
            m_handler.SetDimensions(build.imageWidth, build.imageHeight, build.bits);
            m_handler.SetSize(build.fileSize);
            m_handler.SetModified(build.modified);
            m_thumbWidth = build.thumbnailSize.cx;
            m_thumbHeight = build.thumbnailSize.cy;
            m_hue = build.statistics.hue;
            m_saturation = build.statistics.saturation;
            m_brightness = build.statistics.brightness;
            m_temperature = build.statistics.temperature;
        }
        m_state = state;
    }
    m_clients.NotifyClients(Changed);
}

void CThumbBitmap::MakeThumbnail(CThumbProgressContext *context, TBuildClock *clock)
{
    const auto started = std::chrono::steady_clock::now();
    TWorkerProgressContext plainHooks;
    // Without a context, a local TWorkerProgressContext is used.
    TWorkerProgressContext &hooks = context ? *context->GetProgressHooks() : plainHooks;
    TThumbBuild build;
    try {
        // Clients hear of the Loading state the claim set before the build starts.
        m_clients.NotifyClients(Changed);
        if (!isStopping(hooks, context))
            build = buildThumbnail(GetHandler(), hooks, context);
    } catch (...) {
        // The claim must end, or no thread would build the record again.
        build = TThumbBuild();
        build.state = TThumbState::Failed;
        endBuild(std::move(build));
        throw;
    }
    // Stopped, the build leaves nothing behind, not even a failure that a
    // browse file saved meanwhile would keep for a good image.
    if (isStopping(hooks, context))
        build = TThumbBuild();
    // With a clock, builds running side by side split the time (see Share); without one, each gets
    // its own elapsed milliseconds.
    build.buildTime =
        clock ? clock->Share(started)
              : int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                            .count());
    endBuild(std::move(build));
}

void CThumbBitmap::ReleaseData()
{
    CSingleLock lock(m_lock);
    // A build in progress is left alone: the request makes endClaim drop its result.
    if (m_state.load() == TThumbState::Loading) {
        m_dropRequested = true;
        return;
    }
    dropData();
    m_state = TThumbState::Pending;
}

// Hold m_lock (or be the destructor).
void CThumbBitmap::dropData()
{
    // Assigning an empty value lets go of this record's share of the JPEG buffer.
    m_jpeg = TSharedBytes();
    if (m_bitmap)
        m_bitmap->Release();
    m_bitmap = nullptr;
    m_signature.reset();
    // NotComputed marks the colour statistics unknown until a build sets them.
    m_hue = m_saturation = m_brightness = m_temperature = NotComputed;
}

void CThumbBitmap::ReleaseBitmap()
{
    CBitmapObject *bitmap;
    {
        CSingleLock lock(m_lock);
        // Taken out under the lock but released outside it.
        bitmap = std::exchange(m_bitmap, nullptr);
    }
    if (bitmap)
        bitmap->Release();
}

bool CThumbBitmap::HasBitmap() const
{
    CSingleLock lock(m_lock);
    return m_bitmap != nullptr;
}

CBitmapObject *CThumbBitmap::GetBitmap()
{
    CSingleLock lock(m_lock);
    // Decoded on first use and kept; each caller gets its own reference to release.
    if (!m_bitmap)
        m_bitmap = decodeBitmap();
    if (m_bitmap)
        m_bitmap->AddRef();
    return m_bitmap;
}

// Hold m_lock. The JPEG bytes may come from a browse file: one that claims a
// larger image than the record's thumbnail is refused before it is decoded.
CBitmapObject *CThumbBitmap::decodeBitmap() const
{
    if (m_jpeg.empty())
        return nullptr;
    HIMGSRC source = ImgOpenMemorySource(m_jpeg.data(), uint32_t(m_jpeg.size()));
    if (!source)
        return nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    HGLOBAL pixels = nullptr;
    // The dimensions are checked before any pixels are read: a record with a 160x120 thumbnail
    // refuses a JPEG that claims 161x120.
    const bool fits = ImgGetJPGDims(source, &width, &height, nullptr) && width >= 1 && height >= 1
                      && width <= uint32_t(m_thumbWidth.load()) && height <= uint32_t(m_thumbHeight.load());
    // Reading the dimensions moved the source, so it is rewound before the full read.
    if (fits && ImgSeek(source, 0, 0))
        pixels = ImgReadJPGToRGB(source, &width, &height);
    ImgCloseSource(source);
    if (!pixels)
        return nullptr;
    auto *bitmap = new CBitmapObject(static_cast<const unsigned char *>(GlobalLock(pixels)),
                                     CSize(int32_t(width), int32_t(height)));
    GlobalUnlock(pixels);
    GlobalFree(pixels);
    // An empty bitmap counts as a failed decode.
    if (!bitmap->Bitmap().IsEmpty())
        return bitmap;
    bitmap->Release();
    return nullptr;
}

std::shared_ptr<const CImageSignature> CThumbBitmap::GetSignature()
{
    CSingleLock lock(m_lock);
    // Only a Loaded record has a signature; the bitmap decoded for it is kept too.
    if (m_state.load() != TThumbState::Loaded)
        return nullptr;
    if (!m_signature) {
        if (!m_bitmap)
            m_bitmap = decodeBitmap();
        if (m_bitmap)
            m_signature = CImageSignature::FromBitmap(m_bitmap->Bitmap());
    }
    return m_signature;
}

TImageHandler CThumbBitmap::GetHandler() const
{
    CSingleLock lock(m_lock);
    return m_handler;
}

CPath CThumbBitmap::GetFullPath() const
{
    CSingleLock lock(m_lock);
    return m_handler.GetFullPath();
}

CPath CThumbBitmap::GetFolder() const
{
    CSingleLock lock(m_lock);
    return m_handler.GetFolder();
}

void CThumbBitmap::GetHSL(double &h, double &s, double &l) const
{
    // Read without m_lock, each value on its own.
    h = fraction(m_hue);
    s = fraction(m_saturation);
    l = fraction(m_brightness);
}

COLORREF CThumbBitmap::GetAverageColour() const
{
    double h, s, l, r, g, b;
    GetHSL(h, s, l);
    TColourBar::HSLtoRGB(h, s, l, r, g, b);
    const auto byte = [](double value) { return COLORREF(std::lround(ClampUnit(value) * 255)); };
    // COLORREF order puts red in the low byte and blue in the high; each channel is clamped to
    // 0..1 and rounded, so 0.5 gives 128.
    return byte(r) | byte(g) << 8 | byte(b) << 16;
}

int64_t CThumbBitmap::GetMemorySize() const
{
    CSingleLock lock(m_lock);
    // An estimate: the JPEG bytes plus 256 for the record, the bitmap's image plus 64 (or 24
    // without a header), and the signature's own size.
    int64_t bytes = int64_t(m_jpeg.size()) + 256;
    if (m_bitmap) {
        const BITMAPINFOHEADER *header = m_bitmap->Bitmap().GetHeader();
        bytes += header ? int64_t(header->biSizeImage) + 64 : 24;
    }
    if (m_signature)
        bytes += m_signature->GetMemorySize();
    return bytes;
}

int64_t CThumbBitmap::GetThumbnailBufferSize() const
{
    CSingleLock lock(m_lock);
    // The whole shared buffer, not just this record's slice.
    return int64_t(m_jpeg.BufferSize());
}

void CThumbBitmap::LeaveSparseBuffer()
{
    CSingleLock lock(m_lock);
    // A buffer mostly held by nothing else is left: this record copies its slice out, so the rest
    // can be freed once its other holders go.
    if (m_jpeg.KeepsMostlyUnheldBuffer())
        m_jpeg = m_jpeg.Unshared();
}

// Whether current shows the file that stored was taken from: the same time,
// and the same size where stored knows one.
static bool isSameFile(const TFileHandler &stored, const TFileHandler &current)
{
    // A stored size of 0, as a record read from a browse file has, matches any size.
    return CompareFileTime(&current.GetModified(), &stored.GetModified()) == 0
           && (stored.GetSize() == 0 || stored.GetSize() == current.GetSize());
}

bool CThumbBitmap::IsBuiltFrom(const TFileHandler &current) const
{
    // Only a Loaded record counts as built.
    return GetState() == TThumbState::Loaded && isSameFile(GetHandler(), current);
}

void CThumbBitmap::CheckUpToDate(bool force)
{
    const TImageHandler stored = GetHandler();
    const CPath path = stored.GetFullPath();
    TFileHandler current(path, PathOnly());
    // A forced check, a file whose information cannot be updated, or one no longer included makes
    // the record stale.
    if (force || !current.UpdateFileInfo() || !IsFileIncluded(path, IsBuiltFrom(current))) {
        MarkStale();
        return;
    }
    if (isSameFile(stored, current)) {
        // A record read from a browse file knows no size until now.
        if (stored.GetSize() != current.GetSize()) {
            CSingleLock lock(m_lock);
            m_handler.SetSize(current.GetSize());
        }
        return;
    }
    // A changed file drops the thumbnail back to Pending and tells the clients, so it can be
    // claimed and built again.
    ReleaseData();
    m_clients.NotifyClients(Changed);
}

void CThumbBitmap::MarkStale()
{
    // The extra reference keeps the record alive while its clients hear of it; the Release at the
    // end may then delete it.
    AddRef();
    // Out of every lookup at once, while windows may still hold it: a record
    // filed under its name meanwhile (a rename onto it) must be the one found.
    registry().Remove(this);
    m_clients.NotifyClients(Stale);
    SetDeleteWhenFree(true);
    Release();
}

void CThumbBitmap::ChangePath(const CPath &newPath)
{
    bool changed = false;
    {
        // The registry's lock spans the removal and the re-filing, so no lookup runs between them.
        CSingleLock cacheLock(registry().Lock());
        registry().Remove(this);
        {
            CSingleLock lock(m_lock);
            // A rename that changes only the case is a change too.
            changed = std::strcmp(m_handler.GetFullPath().c_str(), newPath.c_str()) != 0;
            if (changed)
                m_handler.SetPath(newPath);
        }
        registry().Add(this);
    }
    if (changed)
        m_clients.NotifyClients(Changed);
}

void CThumbBitmap::GetInfoLines(TStrings &lines) const
{
    const TImageHandler handler = GetHandler();
    TStringList columns;
    handler.AddSubItems(true, columns);
    double h, s, l;
    GetHSL(h, s, l);
    CString hue, saturation, brightness, temperature, aspect;
    hue.Format("%d\xC2\xB0", truncated(h * 360));
    saturation.Format("%d%%", truncated(s * 100));
    brightness.Format("%d%%", truncated(l * 100));
    // Maps 0..65535 onto -100..100 percent: 32768 gives 0 and 65535 gives 100.
    temperature.Format("%d%%", int(m_temperature.load()) * 200 / 65535 - 100);
    aspect.Format("%.3f", handler.GetAspectRatio());
    const char *labels[] = {"Folder: ", "Dimensions: ", "Size: ", "Modified: ", "Memo: "};
    // The first five columns are labelled in this order.
    for (int column = 0; column < 5; ++column)
        lines.Add(QString::fromUtf8(labels[column]) + columns[column]);
    lines.Add("Avg Hue: " + hue.ToAnsiString());
    lines.Add("Avg Saturation: " + saturation.ToAnsiString());
    lines.Add("Avg Brightness: " + brightness.ToAnsiString());
    lines.Add("Colour Temp: " + temperature.ToAnsiString());
    lines.Add("Aspect Ratio: " + aspect.ToAnsiString());
}

CString CThumbBitmap::GetInfoText() const
{
    TStringList lines;
    GetInfoLines(lines);
    // A File line first, then each line after a CRLF.
    QString text = "File: " + GetHandler().GetName().ToAnsiString();
    for (int index = 0; index < lines.Count(); ++index)
        text += "\r\n" + lines[index];
    return CString(text);
}

TThumbDrawOptions TThumbDrawOptions::ForFolder(const CPath &folder)
{
    TThumbDrawOptions options;
    options.label = FolderOptionInt(folder, TFolderOptions::LabelThumbnails) != 0;
    if (options.label)
        options.labelFormat = FolderOptionString(folder, TFolderOptions::LabelThumbnailsFormat);
    options.dithering = FolderOptionInt(folder, TFolderOptions::Dithering) != 0;
    return options;
}

void CThumbBitmap::Draw(QPainter *canvas, int x, int y)
{
    Draw(canvas, x, y, TThumbDrawOptions::ForFolder(GetFolder()));
}

void CThumbBitmap::Draw(QPainter *canvas, int x, int y, const TThumbDrawOptions &options)
{
    const CSize size = GetThumbnailSize();
    if (options.label) {
        // Centred under the thumbnail 2 pixels below it, and cut with an ellipsis when labelWidth
        // is set.
        QString label = GetHandler().ExpandPattern(options.labelFormat, nullptr, nullptr).ToAnsiString();
        const QFontMetrics metrics = canvas->fontMetrics();
        if (options.labelWidth > 0)
            label = metrics.elidedText(label, Qt::ElideRight, options.labelWidth);
        canvas->drawText(x + (size.cx - metrics.horizontalAdvance(label)) / 2, y + size.cy + 2 + metrics.ascent(),
                         label);
    }
    // The label is drawn even when no bitmap can be had.
    CBitmapObject *bitmap = GetBitmap();
    if (!bitmap)
        return;
    bitmap->Bitmap().Paint(canvas, x, y, options.dithering, const_cast<StdPalette *>(&SharedPalette));
    bitmap->Release();
}

bool CThumbBitmap::SaveJpegFile(const CPath &path) const
{
    // The lock is held through the write, so the bytes cannot be dropped meanwhile.
    CSingleLock lock(m_lock);
    if (m_jpeg.empty())
        return false;
    // Any Exception, from opening the file to Commit, gives false.
    try {
        TSafeFileStream file(path.ToAnsiString(), TLinkPolicy::ReplaceLinks);
        file.WriteBuffer(m_jpeg.data(), int32_t(m_jpeg.size()));
        file.Commit();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

bool CThumbBitmap::SaveAsBMP(const CPath &path, bool fullImage)
{
    // fullImage saves from the image file through the handler; otherwise the decoded thumbnail is
    // written.
    if (fullImage)
        return GetHandler().SaveImageAsBMP(path);
    CBitmapObject *bitmap = GetBitmap();
    if (!bitmap)
        return false;
    const bool written = bitmap->Bitmap().WriteBMP(path);
    bitmap->Release();
    return written;
}

// CObject::Release takes this lock before it decides on the last reference.
CCriticalSection *CThumbBitmap::RegistryLock()
{
    return &registry().Lock();
}

// Called by CObject::Release and FinalRelease before the record is deleted.
void CThumbBitmap::Unlink()
{
    registry().Remove(this);
}

void SetThumbBitmapRegistry(CThumbBitmapRegistry *registry)
{
    s_registry = registry;
}

void CThumbBitmapClient::Notify(uint8_t)
{
}

void CThumbBitmapClient::SetBitmap(CThumbBitmap *record)
{
    // The new reference is taken before the old one is given back, so a record set again is not
    // deleted in between.
    if (record) {
        record->AddRef();
        record->Clients().Add(this);
    }
    if (m_bitmap) {
        m_bitmap->Clients().Remove(this);
        m_bitmap->Release();
    }
    m_bitmap = record;
}
