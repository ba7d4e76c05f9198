/*
 * Plays a movie inside a widget with FFmpeg. Player reads the file through a stream-backed AVIO
 * reader limited to a few demuxers, decodes the best video stream on its own thread, paces frames
 * against a steady clock and converts each one to an RGB32 QImage. It hands each image to the
 * window thread through a queued takeFrame call. Sound packets met while demuxing go into a
 * bounded queue that a second thread decodes, converts to 16-bit stereo and writes to the sound
 * device. The window thread drives both threads only through flags under one mutex and condition
 * variable, and TMediaWindow wraps this with play and stop buttons and a millisecond position
 * slider.
 */
#include "MediaWindow.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <lib/AviIO.h>
#include <lib/Limits.h>
#include <platform/Exception.h>
#include <platform/Sound.h>
#include <platform/Stream.h>

#include <QHBoxLayout>
#include <QMetaObject>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Only these demuxers and only plain files: no content of a movie can make
// FFmpeg open another file or reach the network.
constexpr char AllowedFormats[] = "avi,mpeg,mpegts,mpegvideo";
// FFmpeg may open nothing but plain files.
constexpr char AllowedProtocols[] = "file";
// Sound packets read ahead of the sound thread; beyond this a packet is
// dropped, so that no stream can make the queue grow without bound.
constexpr size_t MaxQueuedSoundPackets = 1024;
// Matches the stereo layout the resampler is set to in openSound.
constexpr int SoundChannels = 2;

std::mutex s_deviceLock;
// Read by openSound, so a new device applies only to movies opened afterwards.
QByteArray s_soundDevice = "default";   // guarded by s_deviceLock

QByteArray soundDevice()
{
    std::lock_guard lock(s_deviceLock);
    return s_soundDevice;
}

// picture at its own size when it fits room, else scaled down to fit, its shape kept.
QSize fittedSize(const QSize &picture, const QSize &room)
{
    // A 640x480 picture stays as it is in 800x600 and becomes 320x240 in 320x320; expandedTo keeps
    // the room at least 1 by 1 when the space left is zero or negative.
    if (picture.width() <= room.width() && picture.height() <= room.height())
        return picture;
    return picture.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
}

} // namespace

// The open movie and the thread that decodes it. Until the thread starts,
// Open's thread uses the FFmpeg contexts; afterwards only the thread does.
class TMediaWindow::Player
{
public:
    explicit Player(TMediaWindow *window) : m_window(window) {}
    // Quit is set under the lock and both threads are woken, then joined, before any FFmpeg
    // context they use is freed; packets still queued are freed here too.
    ~Player()
    {
        {
            std::lock_guard lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_soundThread.joinable())
            m_soundThread.join();
        for (AVPacket *packet : m_soundPackets)
            av_packet_free(&packet);
        swr_free(&m_resampler);
        av_frame_free(&m_soundFrame);
        avcodec_free_context(&m_soundDecoder);
        sws_freeContext(m_scaler);
        av_frame_free(&m_decoded);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_decoder);
        avformat_close_input(&m_format);
    }

    // Every failure just returns false; whatever was already allocated stays in the members for
    // the destructor to free.
    bool open(const QString &fileName)
    {
        try {
            m_file = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
        } catch (const Exception &) {
            return false;
        }
        m_io = newAvioReader(*m_file);
        // No reader means no format context, so open fails.
        m_format = m_io ? avformat_alloc_context() : nullptr;
        if (!m_format)
            return false;
        m_format->pb = m_io.get();
        AVDictionary *options = nullptr;
        av_dict_set(&options, "format_whitelist", AllowedFormats, 0);
        av_dict_set(&options, "protocol_whitelist", AllowedProtocols, 0);
        const int opened = avformat_open_input(&m_format, nullptr, nullptr, &options);   // frees m_format on failure
        av_dict_free(&options);
        if (opened < 0 || avformat_find_stream_info(m_format, nullptr) < 0)
            return false;
        const AVCodec *codec = nullptr;
        // A negative index means the file has no usable video stream.
        m_streamIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (m_streamIndex < 0 || !codec)
            return false;
        m_stream = m_format->streams[m_streamIndex];
        const AVCodecParameters *parameters = m_stream->codecpar;
        // The product is taken in 64 bits so huge dimensions cannot overflow before the pixel cap
        // is checked.
        if (parameters->width <= 0 || parameters->height <= 0
            || uint64_t(parameters->width) * uint64_t(parameters->height) > MaxImagePixels)
            return false;
        m_decoder = avcodec_alloc_context3(codec);
        if (!m_decoder || avcodec_parameters_to_context(m_decoder, parameters) < 0)
            return false;
        m_decoder->thread_count = 0;   // as many as FFmpeg finds useful
        if (avcodec_open2(m_decoder, codec, nullptr) < 0)
            return false;
        m_decoded = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_decoded || !m_packet)
            return false;
        m_size = QSize(parameters->width, parameters->height);
        // Subtracted in frameTime so the first frame sits near time 0.
        m_start = m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0;
        computeLength();
        // The first frame shows before anything plays.
        if (!decodeNext())
            return false;
        // Published before the threads start, while this thread still owns the contexts; sound
        // packets read while decoding this first frame are not queued, as m_soundIndex is still
        // -1.
        publish();
        openSound();
        // The decoding thread starts idle, waiting for a play or a seek.
        m_thread = std::thread([this] { run(); });
        if (m_soundIndex >= 0)
            m_soundThread = std::thread([this] { runSound(); });
        return true;
    }

    bool hasSound() const { return m_soundIndex >= 0; }
    uint64_t soundFramesPlayed() const { return m_sound.FramesWritten(); }

    QSize size() const { return m_size; }
    int64_t length() const { return m_length; }
    int64_t frameCount() const { return m_frameCount; }

    // Window thread.
    void play()
    {
        {
            std::lock_guard lock(m_lock);
            // Playing after the end starts over from 0.
            if (m_atEnd)
                m_seekTo = 0;
            m_playing = true;
            // The clock restarts at the next frame, so time spent paused does not make every later
            // frame late.
            m_rebase = true;
        }
        m_wake.notify_all();
    }
    void stop()
    {
        {
            std::lock_guard lock(m_lock);
            m_playing = false;
            // Stopping drops the queued sound and what the device still holds.
            m_soundFlush = true;
        }
        m_wake.notify_all();
    }
    bool playing() const
    {
        std::lock_guard lock(m_lock);
        return m_playing;
    }
    void seek(int64_t milliseconds)
    {
        {
            std::lock_guard lock(m_lock);
            // For example seek(-5) becomes 0 and a seek past the end becomes Length().
            m_seekTo = std::clamp<int64_t>(milliseconds, 0, m_length);
            m_rebase = true;
            m_soundFlush = true;
        }
        m_wake.notify_all();
    }
    // The newest frame, once per frame published; false when none is new.
    bool takeFrame(QImage &frame, int64_t &time, bool &finished)
    {
        std::lock_guard lock(m_lock);
        // Each finish is reported only once.
        finished = std::exchange(m_finished, false);
        // With no new frame it still returns true when the movie has just finished, so the window
        // can emit Finished.
        if (m_latest.isNull())
            return finished;
        frame = std::move(m_latest);
        // Cleared so the next call sees nothing new until the next publish.
        m_latest = QImage();
        time = m_latestTime;
        return true;
    }

private:
    void computeLength()
    {
        // Length comes from the stream's duration in its time base, else from the container's in
        // AV_TIME_BASE units, else stays 0.
        const AVRational rate = av_guess_frame_rate(m_format, m_stream, nullptr);
        if (m_stream->duration != AV_NOPTS_VALUE && m_stream->duration > 0)
            m_length = av_rescale_q(m_stream->duration, m_stream->time_base, AVRational{1, 1000});
        else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
            m_length = av_rescale(m_format->duration, 1000, AV_TIME_BASE);
        if (m_stream->nb_frames > 0)
            m_frameCount = m_stream->nb_frames;
        else if (rate.num > 0 && rate.den > 0)
            m_frameCount = av_rescale(m_length, rate.num, int64_t(rate.den) * 1000);
    }

    // The next frame out of the decoder into m_decoded, feeding it packets
    // and draining its delay at the end; false at the end or on an error.
    bool decodeNext()
    {
        for (;;) {
            const int received = avcodec_receive_frame(m_decoder, m_decoded);
            if (received == 0)
                return true;
            // EAGAIN means the decoder needs more input; anything else, end of stream included,
            // ends decoding.
            if (received != AVERROR(EAGAIN))
                return false;
            // Once the flush packet is sent there is nothing left to read.
            if (m_drained)
                return false;
            const int read = av_read_frame(m_format, m_packet);
            if (read < 0) {
                m_drained = true;
                // The null packet makes the decoder give up its delayed frames before reporting
                // the end.
                avcodec_send_packet(m_decoder, nullptr);
                continue;
            }
            if (m_packet->stream_index == m_streamIndex)
                avcodec_send_packet(m_decoder, m_packet);   // a damaged packet is skipped
            else if (m_packet->stream_index == m_soundIndex && !m_seeking)
                queueSound();
            // m_packet is reused for every read; queueSound keeps its own clone.
            av_packet_unref(m_packet);
        }
    }

    int64_t frameTime() const
    {
        const int64_t stamp = m_decoded->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            return 0;
        // For example a stamp of 3600 in 1/90000 with start 0 gives 40 ms; frames stamped before
        // the start give 0.
        return std::max<int64_t>(av_rescale_q(stamp - m_start, m_stream->time_base, AVRational{1, 1000}), 0);
    }

    // Converts m_decoded and hands it to the window thread.
    void publish()
    {
        // A fresh image each time, since m_latest takes it by move; RGB32 matches BGRA output on a
        // little-endian machine.
        QImage image(m_size, QImage::Format_RGB32);
        // The cached context is reused while the decoded frame's size and format stay the same,
        // and the output is always scaled to m_size.
        m_scaler = sws_getCachedContext(m_scaler, m_decoded->width, m_decoded->height,
                                        AVPixelFormat(m_decoded->format), m_size.width(), m_size.height(),
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        // Without a converter the frame is dropped and the window is not told.
        if (!m_scaler)
            return;
        uint8_t *const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(m_scaler, m_decoded->data, m_decoded->linesize, 0, m_decoded->height, planes, strides);
        {
            std::lock_guard lock(m_lock);
            m_latest = std::move(image);
            // frameTime reads m_decoded, which only this thread touches once the threads run.
            m_latestTime = frameTime();
        }
        notifyWindow();
    }

    void notifyWindow()
    {
        // With m_window as context the queued call runs on the window's thread and is dropped if
        // the window is gone.
        QMetaObject::invokeMethod(m_window, [window = m_window] { window->takeFrame(); }, Qt::QueuedConnection);
    }

    void seekDecoder(int64_t milliseconds)
    {
        // For example 2000 ms in a 1/90000 time base with start 0 gives 180000.
        const int64_t target = m_start + av_rescale_q(milliseconds, AVRational{1, 1000}, m_stream->time_base);
        // The seek lands on a key frame at or before the target; the flush drops stale frames and
        // m_drained is cleared so reading resumes even after the end.
        av_seek_frame(m_format, m_streamIndex, target, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_decoder);
        m_drained = false;
        // From the key frame before it up to the frame at the time; the sound
        // of the frames passed over is not played.
        m_seeking = true;
        // Stops at the first frame at or past the target, which stays in m_decoded for publish.
        while (decodeNext()) {
            if (frameTime() >= milliseconds)
                break;
        }
        m_seeking = false;
    }

    // The first sound stream, its decoder and a conversion to 16-bit stereo
    // at its own rate, on the device; none of them when one cannot be had.
    void openSound()
    {
        const AVCodec *codec = nullptr;
        // Passing the video stream as related prefers the sound that belongs with it.
        const int index = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, m_streamIndex, &codec, 0);
        if (index < 0 || !codec)
            return;
        m_soundDecoder = avcodec_alloc_context3(codec);
        if (!m_soundDecoder || avcodec_parameters_to_context(m_soundDecoder, m_format->streams[index]->codecpar) < 0
            || avcodec_open2(m_soundDecoder, codec, nullptr) < 0 || m_soundDecoder->sample_rate <= 0)
            return closeSound();
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Input and output rates are the same; only the sample format and channel layout change.
        if (swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_S16, m_soundDecoder->sample_rate,
                                &m_soundDecoder->ch_layout, m_soundDecoder->sample_fmt, m_soundDecoder->sample_rate,
                                0, nullptr)
                < 0
            || swr_init(m_resampler) < 0)
            return closeSound();
        m_soundFrame = av_frame_alloc();
        if (!m_soundFrame || !m_sound.Open(unsigned(m_soundDecoder->sample_rate), SoundChannels, soundDevice().constData()))
            return closeSound();
        m_soundIndex = index;
    }

    void closeSound()
    {
        swr_free(&m_resampler);
        av_frame_free(&m_soundFrame);
        avcodec_free_context(&m_soundDecoder);
    }

    // Demuxing thread: hands the packet read to the sound thread.
    void queueSound()
    {
        std::lock_guard lock(m_lock);
        if (m_soundPackets.size() >= MaxQueuedSoundPackets)
            return;
        if (AVPacket *copy = av_packet_clone(m_packet))
            m_soundPackets.push_back(copy);
        // Wakes the sound thread to the new packet.
        m_wake.notify_all();
    }

    // Plays the queued sound while the movie plays, and to its end.
    void runSound()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] {
                // While paused, queued sound waits unless the movie has ended, so the tail still
                // plays; a flush is handled even while paused.
                return m_quit || m_soundFlush || ((m_playing || m_atEnd) && !m_soundPackets.empty());
            });
            if (m_quit)
                return;
            // Decoder flush and device drop run unlocked so the demuxing thread is not held up.
            if (std::exchange(m_soundFlush, false)) {
                for (AVPacket *packet : m_soundPackets)
                    av_packet_free(&packet);
                m_soundPackets.clear();
                lock.unlock();
                avcodec_flush_buffers(m_soundDecoder);
                m_sound.Drop();
                lock.lock();
                continue;
            }
            // Taken off the queue before unlocking so decoding runs without the lock.
            AVPacket *packet = m_soundPackets.front();
            m_soundPackets.pop_front();
            lock.unlock();
            playSound(packet);
            av_packet_free(&packet);
            lock.lock();
        }
    }

    void playSound(const AVPacket *packet)
    {
        if (avcodec_send_packet(m_soundDecoder, packet) < 0)
            return;   // a damaged packet is skipped
        while (avcodec_receive_frame(m_soundDecoder, m_soundFrame) == 0) {
            // An upper bound on the output samples, counting any the resampler still holds.
            const int room = swr_get_out_samples(m_resampler, m_soundFrame->nb_samples);
            if (room <= 0)
                continue;
            // Interleaved stereo: two int16 values per sample frame.
            m_samples.resize(size_t(room) * SoundChannels);
            uint8_t *out = reinterpret_cast<uint8_t *>(m_samples.data());
            const int converted = swr_convert(m_resampler, &out, room,
                                              const_cast<const uint8_t **>(m_soundFrame->extended_data),
                                              m_soundFrame->nb_samples);
            if (converted > 0)
                m_sound.Write(m_samples.data(), size_t(converted));
        }
    }

    void run()
    {
        // The lock is held except while decoding, seeking and publishing.
        std::unique_lock lock(m_lock);
        // clockStart and clockBase map frame times to wall time; both are reset at the first frame
        // after a play or a seek.
        Clock::time_point clockStart;
        int64_t clockBase = 0;
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || m_playing || m_seekTo >= 0; });
            if (m_quit)
                return;
            // A seek comes before playing; while paused it still decodes and publishes one frame
            // so the picture shows the new position.
            if (m_seekTo >= 0) {
                const int64_t target = std::exchange(m_seekTo, -1);
                m_atEnd = false;
                lock.unlock();
                seekDecoder(target);
                publish();
                lock.lock();
                continue;
            }
            lock.unlock();
            const bool decoded = decodeNext();
            lock.lock();
            // At the end playing stops, m_atEnd makes the next play start from 0, and the window
            // is told even though no new frame came.
            if (!decoded) {
                m_playing = false;
                m_atEnd = true;
                m_finished = true;
                lock.unlock();
                notifyWindow();
                lock.lock();
                continue;
            }
            const int64_t time = frameTime();
            if (std::exchange(m_rebase, false)) {
                clockStart = Clock::now();
                clockBase = time;
            }
            // For example with clockBase 1000 a frame at 1040 ms is due 40 ms after clockStart; a
            // late frame's time is already past and the wait returns at once.
            const Clock::time_point due = clockStart + std::chrono::milliseconds(time - clockBase);
            // A stop, a seek or the end interrupts the wait; the frame is
            // shown anyway unless a seek supersedes it.
            m_wake.wait_until(lock, due, [this] { return m_quit || !m_playing || m_seekTo >= 0; });
            if (m_quit)
                return;
            // The frame just decoded is dropped and the seek runs on the next pass.
            if (m_seekTo >= 0)
                continue;
            lock.unlock();
            publish();
            lock.lock();
        }
    }

    TMediaWindow *m_window;
    // Declared before m_io, so it is destroyed after the reader that uses it.
    std::unique_ptr<TStream> m_file;   // FFmpeg reads the movie through it
    AvioContextPtr m_io;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_decoder = nullptr;
    AVStream *m_stream = nullptr;   // owned by m_format
    AVFrame *m_decoded = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_scaler = nullptr;
    int m_streamIndex = -1;
    int64_t m_start = 0;
    // Set once the flush packet has gone to the decoder.
    bool m_drained = false;
    QSize m_size;
    int64_t m_length = 0;
    int64_t m_frameCount = 0;

    // Set only inside seekDecoder, on the decoding thread.
    bool m_seeking = false;

    // The sound: the decoding thread queues its packets, the sound thread
    // alone uses the rest.
    int m_soundIndex = -1;
    AVCodecContext *m_soundDecoder = nullptr;
    AVFrame *m_soundFrame = nullptr;
    SwrContext *m_resampler = nullptr;
    CSoundStream m_sound;
    // Reused between packets to hold the converted samples.
    std::vector<int16_t> m_samples;

    std::thread m_thread;
    std::thread m_soundThread;
    mutable std::mutex m_lock;        // guards what follows
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_playing = false;
    // True at first so the first frame played sets the clock.
    bool m_rebase = true;
    bool m_atEnd = false;
    bool m_finished = false;
    // -1 when no seek is pending.
    int64_t m_seekTo = -1;
    bool m_soundFlush = false;
    std::deque<AVPacket *> m_soundPackets;
    // Null when no frame is waiting for the window.
    QImage m_latest;
    int64_t m_latestTime = 0;
};

TMediaWindow::TMediaWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName("MediaWindow");
    PlayButton = new QToolButton(this);
    PlayButton->setObjectName("PlayButton");
    PlayButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    PlayButton->setToolTip("Play");
    StopButton = new QToolButton(this);
    StopButton->setObjectName("StopButton");
    StopButton->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    StopButton->setToolTip("Stop");
    PositionSlider = new QSlider(Qt::Horizontal, this);
    PositionSlider->setObjectName("PositionSlider");

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(PlayButton);
    bar->addWidget(StopButton);
    bar->addWidget(PositionSlider, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addLayout(bar);

    // The play button toggles between play and pause.
    connect(PlayButton, &QToolButton::clicked, this, [this] { IsPlaying() ? Stop() : Play(); });
    // Stop then rewind; the paused thread still publishes the frame at 0.
    connect(StopButton, &QToolButton::clicked, this, [this] {
        Stop();
        Seek(0);
    });
    connect(PositionSlider, &QSlider::sliderPressed, this, [this] { m_sliderHeld = true; });
    connect(PositionSlider, &QSlider::sliderReleased, this, [this] { m_sliderHeld = false; });
    // Seeks only while the user drags; the value set by updateControls has its signals blocked.
    connect(PositionSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_sliderHeld || PositionSlider->isSliderDown())
            Seek(value);
    });
    connect(PositionSlider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QSlider::SliderMove)
            QMetaObject::invokeMethod(this, [this] { Seek(PositionSlider->value()); }, Qt::QueuedConnection);
    });
    updateControls();
}

TMediaWindow::~TMediaWindow() = default;

bool TMediaWindow::Open(const QString &hostPath)
{
    // A failed open leaves the widget closed, not on the previous movie.
    Close();
    auto player = std::make_unique<Player>(this);
    if (!player->open(hostPath))
        return false;
    // Kept only on success; a failed Player is destroyed here, freeing its partial state.
    m_player = std::move(player);
    updateControls();
    updateGeometry();
    emit SizeChanged(sizeHint());
    return true;
}

void TMediaWindow::Close()
{
    if (!m_player)
        return;
    // Destroying the Player joins both of its threads.
    m_player.reset();
    m_frame = QImage();
    m_position = 0;
    m_painted = 0;
    updateControls();
    updateGeometry();
    update();
    emit SizeChanged(sizeHint());
}

bool TMediaWindow::IsOpen() const
{
    return m_player != nullptr;
}

void TMediaWindow::Play()
{
    if (m_player)
        m_player->play();
    updateControls();
}

void TMediaWindow::Stop()
{
    if (m_player)
        m_player->stop();
    updateControls();
}

bool TMediaWindow::IsPlaying() const
{
    return m_player && m_player->playing();
}

void TMediaWindow::Seek(int64_t milliseconds)
{
    if (m_player)
        m_player->seek(milliseconds);
}

QSize TMediaWindow::MovieSize() const
{
    return m_player ? m_player->size() : QSize();
}

int64_t TMediaWindow::Length() const
{
    return m_player ? m_player->length() : 0;
}

int64_t TMediaWindow::FrameCount() const
{
    return m_player ? m_player->frameCount() : 0;
}

int64_t TMediaWindow::Position() const
{
    return m_position;
}

int64_t TMediaWindow::FramesPainted() const
{
    return m_painted;
}

bool TMediaWindow::HasSound() const
{
    return m_player && m_player->hasSound();
}

uint64_t TMediaWindow::SoundFramesPlayed() const
{
    return m_player ? m_player->soundFramesPlayed() : 0;
}

void TMediaWindow::SetSoundDevice(const QString &device)
{
    std::lock_guard lock(s_deviceLock);
    s_soundDevice = device.toLocal8Bit();
}

QSize TMediaWindow::sizeHint() const
{
    return SizeWithin(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

QSize TMediaWindow::SizeWithin(const QSize &bound) const
{
    const QSize bar = m_controlBar ? layout()->sizeHint() : QSize(0, 0);
    // For example with bound 800x600 and a 30-pixel bar a 1024x768 movie fits 760x570, so the size
    // is 600 high and at least 760 wide.
    const QSize movie = fittedSize(MovieSize(), QSize(bound.width(), bound.height() - bar.height()));
    return QSize(std::max(movie.width(), bar.width()), movie.height() + bar.height()).boundedTo(bound);
}

void TMediaWindow::SetControlBarVisible(bool visible)
{
    m_controlBar = visible;
    for (QWidget *control : std::initializer_list<QWidget *>{PlayButton, StopButton, PositionSlider})
        control->setVisible(visible);
    updateGeometry();
    update();
}

int TMediaWindow::barHeight() const
{
    return m_controlBar ? layout()->sizeHint().height() : 0;
}

QRect TMediaWindow::pictureRect() const
{
    const QSize picture = fittedSize(m_frame.size(), QSize(width(), height() - barHeight()));
    // Centred across, aligned to the top, above the bar.
    return QRect(QPoint((width() - picture.width()) / 2, 0), picture);
}

void TMediaWindow::takeFrame()
{
    if (!m_player)
        return;
    bool finished = false;
    QImage frame;
    int64_t time = 0;
    // takeFrame can return true with no image when the movie only finished.
    if (m_player->takeFrame(frame, time, finished) && !frame.isNull()) {
        m_frame = std::move(frame);
        m_position = time;
        // repaint paints at once rather than later, before the count goes up.
        repaint(pictureRect());
        ++m_painted;
    }
    updateControls();
    if (finished)
        emit Finished();
}

void TMediaWindow::updateControls()
{
    const bool open = m_player != nullptr;
    PlayButton->setEnabled(open);
    StopButton->setEnabled(open);
    PositionSlider->setEnabled(open);
    PlayButton->setIcon(style()->standardIcon(IsPlaying() ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    PlayButton->setToolTip(IsPlaying() ? "Pause" : "Play");
    // The range is capped to what an int slider holds.
    PositionSlider->setRange(0, int(std::min<int64_t>(Length(), INT32_MAX)));
    if (!m_sliderHeld && !PositionSlider->isSliderDown()) {
        // Blocked so setting the value does not trigger a seek.
        const QSignalBlocker quiet(PositionSlider);
        PositionSlider->setValue(int(std::min<int64_t>(m_position, INT32_MAX)));
    }
}

void TMediaWindow::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    const QRect movie(QPoint(0, 0), QSize(width(), height() - barHeight()));
    // Black fills the area the picture leaves uncovered.
    canvas.fillRect(movie, Qt::black);
    if (m_frame.isNull())
        return;
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    canvas.drawImage(pictureRect(), m_frame);
}
